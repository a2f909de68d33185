#!/usr/bin/env bash
# tools/run from a user's own folders, as root with no display and SUDO_UID/SUDO_GID naming an
# unprivileged user (as sudo leaves them): paths outside the checkout and the temporary folder,
# absolute and relative to the working folder, in the host's /var and refused in the root's own;
# the program's Kestrune/ in HOME, and HOMEs it can't use; every file it writes owned by that
# user; no runtime-folder or sound-card complaints, with and without a display; signals to
# tools/run ending all it started. tools/test runs it on the host after the build.
#
#   tests/tools/run_test.sh [WORDS]   only the cases whose description holds WORDS
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
user=65534
only=${1:-}
say() { echo "tools_run: $*"; }
[ "$(id -u)" = 0 ] || { say "skipped (it plays sudo, so it needs root)"; exit 0; }
if ! setpriv "--reuid=$user" "--regid=$user" --clear-groups test -r "$top/build/kestrune"; then
  say "skipped: uid $user can't read $top/build/kestrune"
  exit 0
fi

work=$(mktemp -d /var/tmp/kestrune-run-test.XXXXXX)
# A folder of the host's own /var, beside the build root's folders there.
host_var=$(mktemp -d /var/kestrune-run-test.XXXXXX)
# The test's own notes, root's.
notes=$(mktemp -d /tmp/kestrune-run-test-notes.XXXXXX)
display_server=""
# shellcheck disable=SC2317  # called by the trap
clean_up() {
  if [ -n "$display_server" ]; then kill "$display_server" 2>/dev/null || true; fi
  rm -rf "$work" "$host_var" "$notes"
}
trap clean_up EXIT
mkdir "$work/home" "$work/read-only-home" "$work/tmp"
chown -R "$user:$user" "$work" "$host_var"
chmod 0555 "$work/read-only-home"
cd "$work"
# TMPDIR holds what xvfb-run and tools/headless make, so that what they leave shows.
export HOME=$work/home SUDO_UID=$user SUDO_GID=$user TMPDIR=$work/tmp
unset SUDO_USER DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR XAUTHORITY SDL_AUDIO_DRIVER PULSE_SERVER

# An X server of the test's own, as a desktop without a sound server would have.
"$top/tools/in-root" Xvfb -displayfd 9 -nolisten tcp -screen 0 1280x720x24 9>"$notes/display" >/dev/null 2>&1 &
display_server=$!
for _ in $(seq 300); do [ -s "$notes/display" ] && break; sleep 0.1; done
display=:$(cat "$notes/display")

# What the system names as the user's home, which `env -u HOME` must fall back on.
account_home=$(getent passwd "$user" | cut -d: -f6)
if [ -d "$account_home" ]; then no_home='0|exports-no-home/*/index.html|'; else no_home="fails||HOME: $account_home"; fi
root=${KESTRUNE_ROOT:-/var/cache/kestrune/root}
play=(--game first-game --hash gl --size 320x180 --after 1)

# what is done | 0, or fails | the files it must leave (globs from the working folder; !path: must
# not be there) | a text its output must hold | the command, its words expanded when it runs
# shellcheck disable=SC2016
cases=(
  'a games folder made by a relative path|0|games/first-game/index.html||"$top/tools/in-root" --as-user "$top/build/kestrune-default-game" games'
  'a game played by absolute paths, its shot by a relative one|0|shot.png home/Kestrune/first-game.kept||"$top/tools/run" --games "$work/games" "${play[@]}" --shot shot.png'
  'an export by relative paths|0|exports/*/index.html||"$top/tools/run" --export web --from games --id first-game --to exports'
  "an export into the host's /var lands there|0|$host_var/exports/*/index.html||\"\$top/tools/run\" --export web --from games --id first-game --to \"\$host_var/exports\""
  "an export into the root's /var/lib is refused, nothing made there|fails|!$root/var/lib/kestrune-run-test|is in /var/lib, which the program sees from the build root|\"\$top/tools/run\" --export web --from games --id first-game --to /var/lib/kestrune-run-test"
  'a desktop without a sound server or card plays silently, saying so once|0|shot-desktop.png|plays without sound|DISPLAY=$display "$top/tools/run" --games games "${play[@]}" --shot shot-desktop.png'
  "a read-only HOME: the kept values can't be saved, and why|0|shot-read-only.png|read-only-home/Kestrune: Permission denied|HOME=\$work/read-only-home \"\$top/tools/run\" --games games \"\${play[@]}\" --shot shot-read-only.png"
  "a HOME under a top folder this machine lacks is refused|fails||which this machine doesn't have|HOME=/kestrune-run-test-none/home \"\$top/tools/run\" --games games \"\${play[@]}\" --shot x.png"
  "no HOME: the one the user's account names|$no_home|env -u HOME \"\$top/tools/run\" --export web --from games --id first-game --to exports-no-home"
)
failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r what rc files text command <<<"$entry"
  [[ $what == *"$only"* ]] || continue
  problem="" status=0
  output=$(eval "$command" 2>&1) || status=$?
  if [ "$rc" = 0 ] && [ "$status" != 0 ]; then
    problem="it failed"
  elif [ "$rc" != 0 ] && [ "$status" = 0 ]; then
    problem="it didn't fail"
  elif grep -E 'XDG_RUNTIME_DIR|ALSA|unbound variable' <<<"$output" >/dev/null; then
    problem="it complained"
  elif ! grep -F -- "$text" <<<"$output" >/dev/null; then
    problem="it didn't say \"$text\""
  else
    for file in $files; do
      if [[ $file == !* ]]; then
        [ ! -e "${file#!}" ] || problem="$problem ${file#!} is there;"
      else
        [ -e "$file" ] || problem="$problem no $file;"
      fi
    done
  fi
  if [ -n "$problem" ]; then
    say "FAILED: $what: $problem"
    echo "$output" | tail -n 20
    failed=1
  fi
done

# The processes a run started (they carry its mark), by id and name.
marked() {
  local environ
  # Processes that end meanwhile make grep answer 2.
  { grep -lzx "KESTRUNE_RUN_TEST=$1" /proc/[0-9]*/environ 2>/dev/null || true; } | while read -r environ; do
    environ=${environ%/environ}
    echo "${environ#/proc/} $(cat "$environ/comm" 2>/dev/null)"
  done
}
# A signal to tools/run's own process while the game plays ends the program as its close does
# and leaves no process, X server or folder behind. Job control lets a script's INT through.
signal_cases=('TERM|' 'INT|' 'HUP|' 'TERM|with a display')
[ -d games/first-game ] || "$top/tools/in-root" --as-user "$top/build/kestrune-default-game" games >/dev/null
for entry in "${signal_cases[@]}"; do
  IFS='|' read -r signal desktop <<<"$entry"
  what="$signal to tools/run ${desktop:-without a display}"
  [[ $what == *"$only"* ]] || continue
  mark=$work/$signal-${desktop:+desktop}
  set -m
  if [ -n "$desktop" ]; then
    DISPLAY=$display KESTRUNE_RUN_TEST=$mark "$top/tools/run" --games games "${play[@]}" >"$notes/signal.out" 2>&1 &
  else
    KESTRUNE_RUN_TEST=$mark "$top/tools/run" --games games "${play[@]}" >"$notes/signal.out" 2>&1 &
  fi
  run=$!
  set +m
  problem=""
  for _ in $(seq 1200); do marked "$mark" | grep -q ' kestrune$' && break; sleep 0.1; done
  if ! marked "$mark" | grep -q ' kestrune$'; then problem="the program never started"; fi
  sleep 2  # the game playing
  kill -s "$signal" "$run" 2>/dev/null || problem="$problem tools/run had ended before the signal;"
  # The close itself takes two seconds at most; a loaded machine gets more.
  for _ in $(seq 100); do [ -z "$(marked "$mark")" ] && break; sleep 0.1; done
  left=$(marked "$mark")
  [ -z "$left" ] || problem="$problem left running: $(echo "$left" | tr '\n' ' ');"
  wait "$run" 2>/dev/null || true
  leftovers=$(find "$work/tmp" -mindepth 1 -maxdepth 1)
  [ -z "$leftovers" ] || problem="$problem left behind: $leftovers;"
  if [ -n "$problem" ]; then
    say "FAILED: $what: $problem"
    tail -n 20 "$notes/signal.out"
    failed=1
    for process in $(echo "$left" | cut -d' ' -f1); do kill -KILL "$process" 2>/dev/null || true; done
  fi
done

strangers=$(find "$work" "$host_var" ! -user "$user")
if [ -n "$strangers" ]; then
  say "FAILED: files not owned by uid $user:"
  echo "$strangers"
  failed=1
fi
[ "$failed" = 0 ] && say "passed"
exit $failed
