#!/usr/bin/env bash
# Runs the Mur3D checks in Debian's Chromium (headless, WebGL through SwiftShader) and prints their
# lines; exits non-zero when a check fails or the page gives no result.
#   tests/engines/browser/run_checks.sh            (inside the build root: tools/in-root ...)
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
