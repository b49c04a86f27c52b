# shellcheck shell=bash
# Sourced by scripts/run.sh (and its test): which of a game folder's programs run.
#
# folder_programs_running DIR
#   true while the launcher (Vornhal.exe) or a game client (Brenmoorclient.exe)
#   of the game folder DIR runs, whoever started it: the launcher's Play, or a
#   person from the folder itself. A program counts when its executable is the
#   folder's file, by device and inode (so a path through a symbolic link
#   counts too), or when it runs in the folder under that name (an executable
#   replaced by a rebuild while it ran shows as "... (deleted)").
folder_programs_running() {
  local dir=$1 p exe name
  for p in /proc/[0-9]*; do
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    name=${exe##*/}
    name=${name% (deleted)}
    case "$name" in Vornhal.exe|Brenmoorclient.exe) ;; *) continue ;; esac
    if [ "$p/exe" -ef "$dir/$name" ] || [ "$p/cwd" -ef "$dir" ]; then
      return 0
    fi
  done
  return 1
}
