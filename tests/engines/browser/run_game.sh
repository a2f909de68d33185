#!/usr/bin/env bash
# Runs games on Mur3D's game object in Debian's Chromium (headless, real WebGL through SwiftShader)
# with WebGL forced by the hash, as the page host's checks run them: a small game (game.html) and
# the new-game 3D page (template3d.html). Prints the pages' lines; exits non-zero when a check
# fails or a page gives no result.
#   tools/in-root tests/engines/browser/run_game.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
status=0
for page in game.html template3d.html; do
  echo "== $page"
  node "$here/run_page.cjs" "file://$here/$page#gl" 60 || status=1
done
exit $status
