#!/usr/bin/env bash
# tools/run from a user's own folders, as root with no display and SUDO_UID/SUDO_GID naming an
# unprivileged user (as sudo leaves them): paths outside the checkout and the temporary folder,
# absolute and relative to the working folder; the program's Kestrune/ in HOME; every file it
# writes owned by that user; no runtime-folder or sound-card complaints. tools/test runs it on
# the host after the build.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
user=65534
say() { echo "tools_run: $*"; }
[ "$(id -u)" = 0 ] || { say "skipped (it plays sudo, so it needs root)"; exit 0; }
if ! setpriv "--reuid=$user" "--regid=$user" --clear-groups test -r "$top/build/kestrune"; then
  say "skipped: uid $user can't read $top/build/kestrune"
  exit 0
fi

work=$(mktemp -d /var/tmp/kestrune-run-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
chown -R "$user:$user" "$work"
cd "$work"
export HOME=$work/home SUDO_UID=$user SUDO_GID=$user
unset SUDO_USER DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR XAUTHORITY SDL_AUDIO_DRIVER

# what is done | the files it must leave (globs, from the working folder) | the command
cases=(
  'a games folder made by a relative path|games/first-game/index.html|"$top/tools/in-root" --as-user "$top/build/kestrune-default-game" games'
  'a game played by absolute paths, its shot by a relative one|shot.png home/Kestrune/first-game.kept|"$top/tools/run" --games "$work/games" --game first-game --hash gl --size 320x180 --shot shot.png --after 1'
  'an export by relative paths|exports/*/index.html|"$top/tools/run" --export web --from games --id first-game --to exports'
)
failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r what files command <<<"$entry"
  problem=""
  if ! output=$(eval "$command" 2>&1); then
    problem="it failed"
  elif grep -E 'XDG_RUNTIME_DIR|ALSA' <<<"$output" >/dev/null; then
    problem="it complained"
  else
    for file in $files; do
      [ -e "$file" ] || problem="$problem no $file;"
    done
  fi
  if [ -n "$problem" ]; then
    say "FAILED: $what: $problem"
    echo "$output" | tail -n 20
    failed=1
  fi
done
strangers=$(find "$work" ! -user "$user")
if [ -n "$strangers" ]; then
  say "FAILED: files not owned by uid $user:"
  echo "$strangers"
  failed=1
fi
[ "$failed" = 0 ] && say "passed"
exit $failed
