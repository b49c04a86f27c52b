#!/usr/bin/env bash
# scripts/run.sh keeps its servers up while a launcher or client of its game
# folder runs, whoever started it and by whatever path: folder_programs_running.
# Usage: folder_programs_test.sh SOURCE_DIR
set -uo pipefail
source "$1/scripts/folder-programs.sh"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/game" "$work/elsewhere"
ln -s "$work/game" "$work/link"
sleeper=$(command -v sleep)
# Waits (at most 30 s) until the process runs the named executable.
started() {
  local pid=$1 name=$2
  for _ in $(seq 300); do
    case "$(readlink "/proc/$pid/exe" 2>/dev/null)" in */"$name") return 0 ;; esac
    sleep 0.1
  done
  fail "$name did not start"
}
# Stands in for a program of the folder: sleep under the program's name.
program() {
  local dir=$1 name=$2 from=$3
  cp "$sleeper" "$dir/$name"
  (cd "$from" && exec "./$name" 30) &
  pids+=($!)
  started $! "$name"
}
stop_all() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  pids=()
}

folder_programs_running "$work/game" && fail "a program runs before any was started"

# A client started from the folder by a person, seen through the folder's own
# path and through a symbolic link to it.
program "$work/game" Brenmoorclient.exe "$work/link"
folder_programs_running "$work/game" || fail "a client started through a link is not seen"
folder_programs_running "$work/link" || fail "a client is not seen through the link's path"
stop_all
folder_programs_running "$work/game" && fail "a client that ended is still seen"

# The launcher counts too (its Play starts the client).
program "$work/game" Vornhal.exe "$work/game"
folder_programs_running "$work/game" || fail "the launcher is not seen"
stop_all

# A client whose file a rebuild replaced while it ran.
program "$work/game" Brenmoorclient.exe "$work/game"
rm "$work/game/Brenmoorclient.exe"
cp "$sleeper" "$work/game/Brenmoorclient.exe"
folder_programs_running "$work/game" || fail "a client whose file was replaced is not seen"
stop_all

# Another folder's client, and another program in this folder, do not count.
program "$work/elsewhere" Brenmoorclient.exe "$work/elsewhere"
cp "$sleeper" "$work/game/otro"
(cd "$work/game" && exec ./otro 30) &
pids+=($!)
started $! otro
folder_programs_running "$work/game" && fail "another folder's client or another program counts"
stop_all

[ "$failures" -eq 0 ] && echo "passed" && exit 0
exit 1
