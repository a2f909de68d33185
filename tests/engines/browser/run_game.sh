#!/usr/bin/env bash
# Runs games on Mur3D's game object in Debian's Chromium (headless, real WebGL through SwiftShader)
# with the renderer forced by the hash, as the page host's checks run them: a small game (game.html)
# in WebGL and in 2D, the new-game 3D page (template3d.html) in WebGL, and the test of the box
# with a real renderer (bench.html). Prints the pages' lines; exits non-zero when a check
# fails or a page gives no result.
#   tools/in-root tests/engines/browser/run_game.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
status=0
for page in bench.html game.html#gl game.html#flat template3d.html#gl; do
  echo "== $page"
  node "$here/run_page.cjs" "file://$here/$page" 60 || status=1
done
exit $status
