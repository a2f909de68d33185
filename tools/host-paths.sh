# shellcheck shell=bash
# What tools/in-root, tools/host-view and tools/run share about running a command for the user
# on the host's own paths: whether the build root is used at all, which of the root's folders
# stand in for the host's while it is, and the user's runtime folder. Sourced, not run.

kestrune_root=${KESTRUNE_ROOT:-/var/cache/kestrune/root}

host_has_packages() {
  [ -f /usr/include/webgpu/webgpu.h ] && [ -f /usr/include/qjs/quickjs.h ] \
    && [ -f /usr/include/SDL3/SDL.h ] && command -v cmake >/dev/null && command -v ninja >/dev/null
}

# Whether commands run in the build root rather than natively: KESTRUNE_NATIVE=1 or 0 says so;
# otherwise the root is used when it is there or the host lacks the libraries.
uses_root() {
  if [ -n "${KESTRUNE_NATIVE:-}" ]; then [ "$KESTRUNE_NATIVE" != 1 ]; return; fi
  [ -f "$kestrune_root/.kestrune-packages" ] || ! host_has_packages
}

# The root's folders that a command run for the user sees in place of the host's: the programs,
# libraries and settings it runs with (top folders), and the package state and caches they read
# (in /var). /usr/local is the host's all the same. Every other path is the host's own, but for
# /run, which holds only the desktop's runtime folders (/run/user) and drives (/run/media).
root_top_folders=(bin etc lib lib32 lib64 libx32 sbin usr)
root_var_folders=(cache lib)

# The root's folder an absolute, resolved path lies in ("/usr", "/var/lib", "/run"); nothing
# when the path is the host's.
root_folder_of() {
  local path=$1 folder
  case "$path" in
    /usr/local | /usr/local/* | /run/user | /run/user/* | /run/media | /run/media/*) return 0 ;;
  esac
  for folder in "${root_top_folders[@]/#//}" "${root_var_folders[@]/#//var/}" /run; do
    case "$path" in "$folder" | "$folder"/*) echo "$folder"; return 0 ;; esac
  done
}

# Why the path $1, in the root's folder $2, can't be the host's: a clause for a sentence.
root_folder_cause() {
  if [ "$2" = /run ]; then
    echo "$1 is in /run, of which the program sees only the desktop's runtime folders (/run/user) and drives (/run/media)"
  else
    echo "$1 is in $2, which the program sees from the build root (its programs take /bin, /etc, /lib, /sbin, /usr but /usr/local, /var/cache and /var/lib from there)"
  fi
}

# The host's folder that the absolute, resolved path $1 lies in and the host lacks, where the view
# of the host (tools/host-view) makes nothing: a top folder ("/srv") or one of /var ("/var/www").
# Nothing when the host has it.
missing_host_folder() {
  local rest=${1#/} folder
  folder=/${rest%%/*}
  if [ "$folder" = /var ] && [[ $rest == var/* ]]; then
    rest=${rest#var/}
    folder=/var/${rest%%/*}
  fi
  [ -e "$folder" ] || echo "$folder"
}

# The user's own runtime folder: XDG_RUNTIME_DIR when it belongs to the user, else
# /run/user/UID; nothing when neither is a folder of the user's.
user_runtime_folder() {
  local uid=$1 folder
  for folder in "${XDG_RUNTIME_DIR:-}" "/run/user/$uid"; do
    if [ -n "$folder" ] && [ -d "$folder" ] && [ "$(stat -c %u "$folder")" = "$uid" ]; then
      echo "$folder"
      return 0
    fi
  done
}
