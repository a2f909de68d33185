#!/usr/bin/env bash
# Records how a real browser answers the cases of browser_cases.js: runs make_browser_answers.html in
# Debian's headless Chromium inside the build root and writes browser_answers.js beside this script.
#   tests/page/make_browser_answers.sh      (from the top of the checkout)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../.." && pwd)
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
"$top/tests/support/dump_dom.sh" "$here/make_browser_answers.html" >"$profile/dom.html"
python3 - "$profile/dom.html" "$here/browser_answers.js" <<'PY'
import html, json, re, sys
dom = open(sys.argv[1], encoding="utf-8").read()
found = re.search(r'<pre id="answers">(.*?)</pre>', dom, re.S)
if not found:
    sys.exit("no answers in the dumped page")
data = json.loads(html.unescape(found.group(1)))
with open(sys.argv[2], "w", encoding="utf-8") as out:
    out.write("// Made by make_browser_answers.sh: how " + data["browser"] + "\n")
    out.write("// answers the cases of browser_cases.js. Do not edit; make it again.\n")
    out.write("this.BROWSER_ANSWERS = " + json.dumps(data["answers"], ensure_ascii=True, indent=1) + ";\n")
PY
echo "wrote $here/browser_answers.js"
