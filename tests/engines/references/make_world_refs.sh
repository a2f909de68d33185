#!/usr/bin/env bash
# Records how independent software answers the world-building cases, once, into
# tests/engines/js/world_refs.js (read by kit_test.js and world_test.js): the npm packages
# monotone-convex-hull-2d, cardinal-spline-js and d3-contour at pinned versions, and a Python
# version of the land's corner hash. Run again after changing the cases, on a machine whose npm
# reaches the registry (it needs node, npm and python3):
#   tests/engines/references/make_world_refs.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
npm install --silent --no-audit --no-fund --prefix "$work" \
  monotone-convex-hull-2d@1.0.1 cardinal-spline-js@2.3.10 d3-contour@4.0.3 >/dev/null
python3 "$here/corner_hash.py" >"$work/hashes.json"
NODE_PATH="$work/node_modules" node "$here/world_refs.mjs" "$work" >"$top/tests/engines/js/world_refs.js"
echo "wrote tests/engines/js/world_refs.js"
