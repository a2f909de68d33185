#!/usr/bin/env bash
# Loads a page in Debian's headless Chromium inside the build root and prints the document as the
# page's scripts left it. The make_browser_* scripts use it to record how a real browser answers.
#   tests/support/dump_dom.sh PAGE.html [more chromium flags...] > dom.html
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
page=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
"$top/tools/in-root" chromium --headless --no-sandbox --disable-gpu --disable-background-networking \
  --disable-component-update --disable-sync --no-first-run --allow-file-access-from-files \
  --user-data-dir="$profile" "$@" --dump-dom "file://$page" 2>/dev/null
