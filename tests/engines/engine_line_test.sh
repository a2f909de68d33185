#!/usr/bin/env bash
# tools/engine-line against the joined engines the build made: every line it maps (the first, one
# in each source file, the last) reads in its source file exactly as in the joined script, and a
# log's "mur3d.js:N:M" gets its source after it.
#   tests/engines/engine_line_test.sh <build/engines>
set -euo pipefail
engines=$1
tool=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/tools/engine-line
failed=0
for engine in mur3d mur2d; do
  joined="$engines/$engine.js"
  total=$(wc -l <"$joined")
  lines=(1 $(seq 97 311 "$total") "$total")
  mapped=($("$tool" "${lines[@]/#/$engine.js:}"))
  for i in "${!lines[@]}"; do
    line=${lines[$i]} at=${mapped[$i]}
    source=${at%:*} source_line=${at##*:}
    if [ "$(sed -n "${line}p" "$joined")" != "$(sed -n "${source_line}p" "$(dirname "$tool")/../$source")" ]; then
      echo "$engine.js:$line mapped to $at, which reads otherwise" >&2
      failed=1
    fi
  done
done
said=$(echo "TypeError: not a function at mur3d.js:1:9" | "$tool")
[ "$said" = "TypeError: not a function at mur3d.js:1:9 (src/engines/mur3d/01_start.js:2)" ] || {
  echo "a log line came out as: $said" >&2
  failed=1
}
exit $failed
