#!/usr/bin/env bash
# Runs a small game on Mur3D's game object in Debian's Chromium (headless, real WebGL through
# SwiftShader) with WebGL forced by the hash, as the page host's checks run it, and prints the
# page's lines; exits non-zero when a check fails or the page gives no result.
#   tools/in-root tests/engines/browser/run_game.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exec node "$here/run_page.cjs" "file://$here/game.html#gl" 60
