# shellcheck shell=bash
# Passing TERM, INT and HUP on, for the scripts of tools/ that must outlive a command they start
# rather than exec it: a shell ended by one of them while it waits would leave its command
# running with no parent. Sourced, not run.

# The last of TERM, INT and HUP that came (its name), for whoever must end as it would have.
close_signal=""
# Whether a handler ran since wait_for_child last began a wait.
handler_ran=0

# Has TERM, INT and HUP call the function $1 with the signal's name instead of ending the shell.
on_close_signals() {
  local signal
  for signal in TERM INT HUP; do
    # shellcheck disable=SC2064  # the handler's words are fixed here, once
    trap "handler_ran=1 close_signal=$signal; $1 $signal" "$signal"
  done
}

# Waits until the child $1 has ended, whatever signals come meanwhile; gives its status.
wait_for_child() {
  local status=0 again
  handler_ran=0
  wait "$1" || status=$?
  # A status past 128 is the child's death by a signal, or a trapped signal that cut the wait
  # short: only after a handler ran is the wait made again, which then gives the child's status
  # (or 127 where bash no longer knows the child, whose status is then the one first given).
  while [ "$status" -gt 128 ] && [ "$handler_ran" = 1 ]; do
    handler_ran=0
    again=0
    wait "$1" 2>/dev/null || again=$?
    [ "$again" = 127 ] && break
    status=$again
  done
  return "$status"
}

# The command run_passing_signals waits for (none between commands), and whether the signals go
# to its whole process group.
passing_to=""
passing_to_group=0
# shellcheck disable=SC2317  # called by the traps
pass_to_child() {
  [ -n "$passing_to" ] || return 0
  if [ "$passing_to_group" = 1 ]; then
    kill -s "$1" -- "-$passing_to" 2>/dev/null || true
  else
    kill -s "$1" "$passing_to" 2>/dev/null || true
  fi
}

# Runs the command as a child and passes the signals on to it, so that the shell ends once the
# command has ended as it does by itself; gives the command's status. The command runs in a
# process group of its own under job control: a shell without it starts a background command with
# INT ignored, which the command could never undo; a signal to the shell's group reaches it
# through the shell alone.
run_passing_signals() {
  passing_to=""
  on_close_signals pass_to_child
  set -m
  "$@" &
  passing_to=$!
  set +m
  # A signal that came before the command was started.
  if [ -n "$close_signal" ]; then pass_to_child "$close_signal"; fi
  local status=0
  wait_for_child "$passing_to" || status=$?
  passing_to=""
  return "$status"
}

# Runs the command as run_passing_signals does, but passes the signals to its whole process group,
# as a terminal's Ctrl-C reaches the command in its foreground: for a command that runs others
# without passing the signals on itself (a script that waits for its own commands).
run_passing_signals_to_group() {
  local status=0
  passing_to_group=1
  run_passing_signals "$@" || status=$?
  passing_to_group=0
  return "$status"
}

# Ends the shell as the signal $1 would have (its status 128 and the signal's number where the
# shell was started with the signal ignored).
end_as_signal() {
  trap - "$1"
  kill -s "$1" "$$"
  exit $((128 + $(kill -l "$1")))
}
