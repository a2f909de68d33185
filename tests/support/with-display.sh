#!/usr/bin/env bash
# Runs a command with a private X server of its own. The server takes a display number no other
# server holds (-displayfd): a number picked from the lock files, as `xvfb-run -a` picks it, races
# with servers starting and ending beside it, and a test can then meet another server that turns
# it away. The server ends with this script, however the script ends.
set -u
exec 4< <(exec setpriv --pdeathsig KILL Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp \
  3>&1 1>/dev/null 2>&1)
server=$!
display=""
read -r display <&4
exec 4<&-
if [ -z "$display" ]; then
  echo "with-display: Xvfb didn't start" >&2
  exit 1
fi
DISPLAY=":$display" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
