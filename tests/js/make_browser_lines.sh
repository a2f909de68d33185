#!/usr/bin/env bash
# Prints where headless Chromium places the uncaught errors of tests/fixtures/pages/lines (the
# page's own script starts within a line, several lines down), for each way the page throws:
# one line per way, its [line, column] pairs frame by frame. script_lines_test.cpp holds them.
#   tests/js/make_browser_lines.sh
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
page=$top/tests/fixtures/pages/lines/index.html
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
"$top/tools/in-root" chromium --version 2>/dev/null
for way in load frame key; do
  dom=$("$top/tools/in-root" chromium --headless --no-sandbox --disable-gpu --disable-background-networking \
    --disable-component-update --disable-sync --no-first-run --allow-file-access-from-files \
    --user-data-dir="$profile" --virtual-time-budget=2000 --dump-dom "file://$page#$way" 2>/dev/null)
  echo "$way $(grep -o '<pre id="answers">.*</pre>' <<<"$dom" | sed 's/<[^>]*>//g')"
done
