#!/usr/bin/env bash
# Runs games on Mur3D's game object in Debian's Chromium (headless, real WebGL through SwiftShader)
# with the renderer forced by the hash, as the page host's checks run them: a small game (game.html)
# in WebGL and in 2D, the new-game 3D page in WebGL, and the test of the box with a real renderer
# (bench.html). The new-game page is the one the build makes from the maker's template
# (build/tests/engines/template3d.html). Prints the pages' lines; exits non-zero when a check
# fails or a page gives no result.
#   tools/in-root tests/engines/browser/run_game.sh [new-game page]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
status=0
template=${1:-$here/../../../build/tests/engines/template3d.html}
for page in "$here/bench.html" "$here/game.html#gl" "$here/game.html#flat" "$template#gl"; do
  echo "== ${page##*/}"
  node "$here/run_page.cjs" "file://$page" 60 || status=1
done
exit $status
