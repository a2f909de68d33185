#!/usr/bin/env bash
# tools/run from a user's own folders, as root with no display and SUDO_UID/SUDO_GID naming an
# unprivileged user (as sudo leaves them): paths outside the checkout and the temporary folder,
# absolute and relative to the working folder, in the host's /var and refused in the root's own;
# the program's Kestrune/ in HOME, and HOMEs it can't use; every file it writes owned by that
# user; no runtime-folder or sound-card complaints, with and without a display; signals to
# tools/run (or its process group, or a crash of the program) ending all it started, with the
# status a signal gives. Every wait is bounded: a case that can't finish says so and the run goes
# on. tools/test runs it on the host after the build.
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
# A crash a case causes leaves no core file among the user's.
ulimit -c 0
# TMPDIR holds what tools/headless makes, so that what it leaves shows.
export HOME=$work/home SUDO_UID=$user SUDO_GID=$user TMPDIR=$work/tmp
unset SUDO_USER DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR XAUTHORITY SDL_AUDIO_DRIVER PULSE_SERVER

# An X server of the test's own, as a desktop without a sound server would have.
"$top/tools/in-root" Xvfb -displayfd 9 -nolisten tcp -screen 0 1280x720x24 9>"$notes/display" >/dev/null 2>&1 &
display_server=$!
for _ in $(seq 300); do [ -s "$notes/display" ] && break; sleep 0.1; done
if [ ! -s "$notes/display" ]; then
  say "FAILED: the test's own X server didn't start within 30 s, so the cases with a display can't run"
  exit 1
fi
display=:$(cat "$notes/display")

# Whether the process is still there, waited for at most the seconds given, a tenth at a time.
still_there_after() {
  local tenths=$(($2 * 10))
  while [ "$tenths" -gt 0 ]; do
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
    tenths=$((tenths - 1))
  done
  kill -0 "$1" 2>/dev/null
}

# What the system names as the user's home, which `env -u HOME` must fall back on.
account_home=$(getent passwd "$user" | cut -d: -f6)
if [ -d "$account_home" ]; then no_home='0|exports-no-home/*/index.html|'; else no_home="fails||HOME: $account_home"; fi
root=${KESTRUNE_ROOT:-/var/cache/kestrune/root}
play=(--game first-game --hash gl --size 320x180 --after 1)

# what is done | 0, fails, or the status it must end with | the files it must leave (globs from
# the working folder; !path: must not be there) | a text its output must hold (!text: must not
# hold; last:text: its last line must hold) | the command, its words expanded when it runs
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
  "an export into a folder of /var this machine lacks is refused, saying so|fails|!/var/kestrune-run-test-none|this machine has no /var/kestrune-run-test-none|\"\$top/tools/run\" --export web --from games --id first-game --to /var/kestrune-run-test-none/web"
  "a HOME in a folder of /var this machine lacks is refused|fails|!/var/kestrune-run-test-none|which this machine doesn't have|HOME=/var/kestrune-run-test-none/home \"\$top/tools/run\" --games games \"\${play[@]}\" --shot x.png"
  "a read-only HOME on the first run: one sentence|fails||last:read-only-home/Kestrune/games: Permission denied|HOME=\$work/read-only-home \"\$top/tools/run\""
  "a read-only HOME on the first run with a display: one sentence|fails||last:read-only-home/Kestrune/games: Permission denied|HOME=\$work/read-only-home DISPLAY=\$display \"\$top/tools/run\""
  'a refused export kind makes nothing|fails|!zip-out|--export zip? (app or web)|"$top/tools/run" --export zip --from games --id first-game --to zip-out'
  'an export without its folder names what is missing|fails||last:--export needs --to <folder>|"$top/tools/run" --export web --from games --id first-game'
  'the usage needs no sound line|0||!plays without sound|DISPLAY=$display "$top/tools/run" --help'
  'a game that is not there: the error is the last line|fails||last:games/nosuch/index.html: No such file or directory|"$top/tools/run" --games games --game nosuch --size 320x180'
  'a game without --games: how to name its folder, and where the first game is|fails||last:name one with --games <folder> (tools/run makes its first game in '"$work"'/home/Kestrune/games)|"$top/tools/run" --game first-game --size 320x180'
  'a program built already: no build said|0||!building the program|"$top/tools/run" --help'
  'without a display a run says once that it runs unseen, and how to see it|fails||no display here: the program runs unseen|"$top/tools/run" --games games --game nosuch --size 320x180'
  'a command that crashes under the private X server ends with its status|139|||"$top/tools/in-root" --as-user "$top/tools/headless" /bin/sh -c "kill -SEGV \$\$"'
  'runs without a display started together each get one of their own|0|||"$top/tools/in-root" --as-user "$top/tests/tools/displays_at_once.sh" 12'
)
failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r what rc files text command <<<"$entry"
  [[ $what == *"$only"* ]] || continue
  problem="" status=0
  # In a process group of its own, so that a case that never ends can be ended whole.
  set -m
  (eval "$command") </dev/null >"$notes/case.out" 2>&1 &
  case_run=$!
  set +m
  if still_there_after "$case_run" 120; then
    kill -KILL -- "-$case_run" 2>/dev/null || true
    problem="it never ended within 120 s;"
  fi
  wait "$case_run" 2>/dev/null || status=$?
  output=$(cat "$notes/case.out")
  if [ -n "$problem" ]; then
    :  # ended by force: its status says nothing
  elif [ "$rc" = 0 ] && [ "$status" != 0 ]; then
    problem="it failed ($status)"
  elif [ "$rc" != 0 ] && [ "$status" = 0 ]; then
    problem="it didn't fail"
  elif [[ $rc =~ ^[0-9]+$ ]] && [ "$status" != "$rc" ]; then
    problem="it ended with $status, not $rc"
  elif grep -E 'XDG_RUNTIME_DIR|ALSA|unbound variable' <<<"$output" >/dev/null; then
    problem="it complained"
  elif [[ $text == '!'* ]] && grep -F -- "${text#!}" <<<"$output" >/dev/null; then
    problem="it said \"${text#!}\""
  elif [[ $text == last:* ]] && ! tail -n 1 <<<"$output" | grep -F -- "${text#last:}" >/dev/null; then
    problem="its last line didn't say \"${text#last:}\""
  elif [[ $text != '!'* && $text != last:* ]] && ! grep -F -- "$text" <<<"$output" >/dev/null; then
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
  leftovers=$(find "$work/tmp" -mindepth 1 -maxdepth 1)
  if [ -n "$leftovers" ]; then
    problem="$problem left behind: $leftovers;"
    rm -rf "$work/tmp"/* "$work/tmp"/.[!.]*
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
# The id of the marked process named $2 (the program unless named), once it runs (awk reads all
# that marked writes, so that no pipeline dies of a pipe closed early).
marked_program() { marked "$1" | awk -v name="${2:-kestrune}" '$2 == name { id = $1 } END { print id }'; }
# A signal while the game plays ends the program as its close does and leaves no process, X
# server or folder behind: sent to tools/run's own process or its process group, or SEGV to the
# program (a crash). tools/run starts with every signal's default handling, whatever this test
# inherited (a nohup or a background job leaves INT or HUP ignored), in a session and process
# group of its own. Without options tools/run plays the first game until its shot; a signal
# before the shot ends tools/run as the signal would have, and no shot is said. On every road
# tools/run ends as its signal would have (128 and its number), and with a crash's own status.
# While tools/run prepares, the signal ends the step with all it started: "preparing" starts it
# with a build root of the test's own whose lock the test holds, so that making it waits (in
# flock), and the signal goes then.
# the signal | how tools/run is started (options, first, desktop, preparing) | where it goes
# (process, group, program)
signal_cases=('INT|first|process' 'INT|first|group' 'TERM|first|process' 'SEGV|first|program' 'INT|options|process'
  'TERM|options|process' 'HUP|options|process' 'TERM|desktop|process' 'INT|desktop|group' 'TERM|preparing|process')
[ -d games/first-game ] || "$top/tools/in-root" --as-user "$top/build/kestrune-default-game" games >/dev/null
signals_can_run=1
if ! env --default-signal true 2>/dev/null; then
  say "the signal cases can't run: this env can't start a command with the signals' default handling"
  signals_can_run=0
fi
for entry in "${signal_cases[@]}"; do
  IFS='|' read -r signal how to <<<"$entry"
  what="$signal to tools/run's $to, tools/run with $how"
  [[ $what == *"$only"* ]] || continue
  [ "$signals_can_run" = 1 ] || continue
  mark=$work/$signal-$how-$to
  started=(env --default-signal "KESTRUNE_RUN_TEST=$mark")
  case "$how" in
    options) started+=("$top/tools/run" --games games "${play[@]}") ;;
    desktop) started+=("DISPLAY=$display" "$top/tools/run" --games games "${play[@]}") ;;
    first) started+=("HOME=$work/first-$signal-$to" "$top/tools/run") ;;
    preparing) started+=(KESTRUNE_NATIVE=0 "KESTRUNE_ROOT=$notes/held-root/root" "$top/tools/run") ;;
  esac
  if [ "$how" = first ]; then
    mkdir "$work/first-$signal-$to"
    chown "$user:$user" "$work/first-$signal-$to"
  fi
  waited_for=kestrune
  if [ "$how" = preparing ]; then
    mkdir -p "$notes/held-root"
    exec 8>"$notes/held-root/root.lock"
    flock 8
    waited_for=flock
  fi
  setsid "${started[@]}" >"$notes/signal.out" 2>&1 8>&- &
  run=$!
  problem="" status=""
  program=""
  for _ in $(seq 1200); do
    program=$(marked_program "$mark" "$waited_for")
    [ -z "$program" ] || break
    kill -0 "$run" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$program" ]; then
    problem="the program never started within 120 s, so the signal wasn't sent;"
  else
    sleep 1  # the game playing, its shot (at 5 s) still to come
    case "$to" in
      process) kill -s "$signal" "$run" 2>/dev/null || problem="tools/run had ended before the signal;" ;;
      group) kill -s "$signal" -- "-$run" 2>/dev/null || problem="tools/run had ended before the signal;" ;;
      program) kill -s "$signal" "$program" 2>/dev/null || problem="the program had ended before the signal;" ;;
    esac
  fi
  # The close itself takes two seconds at most; a loaded machine gets more.
  if still_there_after "$run" 120; then
    problem="$problem tools/run never ended;"
    kill -KILL -- "-$run" 2>/dev/null || true
  else
    wait "$run" 2>/dev/null || status=$?
    status=${status:-0}
  fi
  for _ in $(seq 100); do [ -z "$(marked "$mark")" ] && break; sleep 0.1; done
  left=$(marked "$mark")
  [ -z "$left" ] || problem="$problem left running: $(echo "$left" | tr '\n' ' ');"
  leftovers=$(find "$work/tmp" -mindepth 1 -maxdepth 1)
  [ -z "$leftovers" ] || problem="$problem left behind: $leftovers;"
  if [ -n "$program" ] && [ -n "$status" ]; then
    # Its own signal ends tools/run as the signal would; the program's crash, with the crash's status.
    want=$((128 + $(kill -l "$signal")))
    [ "$status" = "$want" ] || problem="$problem it ended with $status, not $want;"
    if grep -F "the shot is" "$notes/signal.out" >/dev/null; then problem="$problem it said a shot was written;"; fi
  fi
  if [ -n "$problem" ]; then
    say "FAILED: $what: $problem"
    tail -n 20 "$notes/signal.out"
    failed=1
    for process in $(echo "$left" | cut -d' ' -f1); do kill -KILL "$process" 2>/dev/null || true; done
    rm -rf "$work/tmp"/* "$work/tmp"/.[!.]*
  fi
  # The held root's lock goes only now: a step left running would go on to make that root.
  exec 8>&-
done

strangers=$(find "$work" "$host_var" ! -user "$user")
if [ -n "$strangers" ]; then
  say "FAILED: files not owned by uid $user:"
  echo "$strangers"
  failed=1
fi
[ "$failed" = 0 ] && say "passed"
exit $failed
