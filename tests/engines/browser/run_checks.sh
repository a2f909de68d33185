#!/usr/bin/env bash
# Runs the Mur3D checks in Debian's Chromium (headless, WebGL through SwiftShader) and prints their
# lines; exits non-zero when a check fails or the page gives no result.
#   tools/in-root tests/engines/browser/run_checks.sh
# scene.html and scene_water.html are scenes to look at rather than check: take a picture with
#   chromium --headless --no-sandbox --use-angle=swiftshader --enable-unsafe-swiftshader \
#     --user-data-dir=$(mktemp -d) --window-size=480,270 --screenshot=out.png file://$PWD/scene.html
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
out=$(timeout 60 chromium --headless --no-sandbox --use-angle=swiftshader --enable-unsafe-swiftshader \
  --disable-background-networking --disable-component-update --disable-sync --no-first-run \
  --disable-gpu-sandbox --user-data-dir="$profile" --dump-dom "file://$here/check.html" 2>/dev/null)
result=$(printf '%s\n' "$out" | sed -n '/<pre id="out">/,/<\/pre>/p' | sed -e 's/<[^>]*>//g' -e 's/&amp;/\&/g' \
  -e 's/&lt;/</g' -e 's/&gt;/>/g')
printf '%s\n' "$result"
printf '%s\n' "$result" | grep -Eq '^[0-9]+ passed, 0 failed$'
