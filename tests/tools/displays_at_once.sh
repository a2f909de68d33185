#!/usr/bin/env bash
# Starts N commands under tools/headless at once, each asking its display's size; fails unless
# every one of them got a display it may use.
set -u
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
runs=()
for _ in $(seq "$1"); do
  "$top/tools/headless" xdotool getdisplaygeometry &
  runs+=($!)
done
failed=0
for run in "${runs[@]}"; do wait "$run" || failed=$((failed + 1)); done
if [ "$failed" != 0 ]; then echo "$failed of $1 runs had no display"; exit 1; fi
