#!/usr/bin/env bash
# Records how a real browser answers the cases of browser_cases.js: runs make_browser_answers.html in
# Debian's headless Chromium inside the build root and writes browser_answers.js beside this script.
#   tests/page/make_browser_answers.sh      (from the top of the checkout)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/../support/record_browser_answers.sh" "$here/make_browser_answers.html" "$here/browser_answers.js" \
  BROWSER_ANSWERS make_browser_answers.sh
