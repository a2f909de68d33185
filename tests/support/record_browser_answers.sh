#!/usr/bin/env bash
# Records how a real browser answers a table of cases: loads PAGE.html in headless Chromium (it
# writes its answers as JSON into <pre id="answers">) and writes them to OUT.js as
# `this.VARIABLE = ...;`, with a header naming the browser and the script that made it.
#   tests/support/record_browser_answers.sh PAGE.html OUT.js VARIABLE MADE_BY
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
page=$1 out=$2 variable=$3 made_by=$4
dom=$(mktemp)
trap 'rm -f "$dom"' EXIT
"$here/dump_dom.sh" "$page" >"$dom"
python3 - "$dom" "$out" "$variable" "$made_by" <<'PY'
import html, json, re, sys
dom_path, out_path, variable, made_by = sys.argv[1:5]
dom = open(dom_path, encoding="utf-8").read()
found = re.search(r'<pre id="answers">(.*?)</pre>', dom, re.S)
if not found:
    sys.exit("no answers in the dumped page")
data = json.loads(html.unescape(found.group(1)))
with open(out_path, "w", encoding="utf-8") as out:
    out.write("// Made by " + made_by + ": how " + data["browser"] + "\n")
    out.write("// answers the cases of browser_cases.js. Do not edit; make it again.\n")
    out.write("this." + variable + " = " + json.dumps(data["answers"], ensure_ascii=True, indent=1) + ";\n")
PY
echo "wrote $out"
