#!/usr/bin/env bash
# Records the boxes a real browser lays out for browser_cases.js: runs make_browser_boxes.html in
# Debian's headless Chromium inside the build root, in a 1280 x 720 window, and writes
# browser_boxes.js beside this script.
#   tests/overlay/make_browser_boxes.sh      (from the top of the checkout)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../.." && pwd)
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
"$top/tests/support/dump_dom.sh" "$here/make_browser_boxes.html" --hide-scrollbars --window-size=1280,720 >"$profile/dom.html"
python3 - "$profile/dom.html" "$here/browser_boxes.js" <<'PY'
import html, json, re, sys
dom = open(sys.argv[1], encoding="utf-8").read()
found = re.search(r'<pre id="answers">(.*?)</pre>', dom, re.S)
if not found:
    sys.exit("no boxes in the dumped page")
data = json.loads(html.unescape(found.group(1)))
with open(sys.argv[2], "w", encoding="utf-8") as out:
    out.write("// Made by make_browser_boxes.sh: the border boxes (x, y, width, height) that\n")
    out.write("// " + data["browser"] + "\n")
    out.write("// lays out for browser_cases.js in a " + "x".join(map(str, data["size"])) + " window. Do not edit; make it again.\n")
    out.write("this.BROWSER_BOXES = " + json.dumps({"size": data["size"], "boxes": data["boxes"]}) + ";\n")
PY
echo "wrote $here/browser_boxes.js"
