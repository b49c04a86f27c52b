#!/usr/bin/env bash
# Builds the programs, the tools and the sample game folder, then starts the
# stand-in servers and the launcher on that folder.
#
#   scripts/run.sh              build, make the folder, play
#   scripts/run.sh --no-start   build and make the folder only (no display
#                               needed; the test command runs this step)
set -euo pipefail
cd "$(dirname "$0")/.."
start=1
for arg in "$@"; do
  case "$arg" in
    --no-start) start=0 ;;
    *) echo "usage: scripts/run.sh [--no-start]" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh
cmake --preset default
# Every target the sample folder needs, from the one list that make.sh runs
# its tools from (tests and benchmarks are built by scripts/test.sh).
list=tools/sample-game/targets.txt
targets=$(awk '$1 !~ /^#/ && NF >= 3 { print $2 }' "$list")
cmake --build --preset default -j "$(nproc)" --target $targets

build=build/default
game=$build/sample-game
bash tools/sample-game/make.sh "$build" "$game"
for program in $(awk '$1 == "program" { print $4 }' "$list"); do
  if [ ! -x "$game/$program" ]; then
    echo "run.sh: $game/$program is missing" >&2
    exit 1
  fi
done
echo "The sample game folder is ready: $game"
[ "$start" = 1 ] || exit 0

# The stand-in login, update and game servers, on loopback, for as long as a
# program of the folder runs (the sample account is in the README).
mkdir -p "$build/standin"
servers=()
stop_servers() {
  local pid
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${servers[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_servers EXIT
# Starts a server with its output in a log and waits for its line saying it
# listens; a server that ends first (its port taken) stops the script.
start_server() {
  local log=$1 ready=$2
  shift 2
  "$@" > "$log" 2>&1 &
  local pid=$!
  servers+=("$pid")
  for _ in $(seq 600); do
    if grep -q "$ready" "$log"; then return 0; fi
    if ! kill -0 "$pid" 2>/dev/null; then
      cat "$log" >&2
      echo "run.sh: ${1##*/} did not start (another run's server on its port?)" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "run.sh: ${1##*/} did not say it listens; its log is $log" >&2
  exit 1
}
start_server "$build/standin/loginserver.log" "^loginserver: .* on UDP" \
  "$build/tools/loginserver/loginserver" serve "$build/standin/Cuentas.txt"
start_server "$build/standin/gameserver.log" "^ready " "$build/tools/gameserver/gameserver"

source scripts/folder-programs.sh
folder=$(cd "$game" && pwd)
cd "$game"
echo "Starting Vornhal.exe in $PWD"
./Vornhal.exe || true
# The launcher's Play starts the client, and a person may start more clients
# from the folder: the servers stay up while any of them runs.
while folder_programs_running "$folder"; do sleep 1; done
