#!/usr/bin/env bash
# Builds the programs and starts them on the sample game folder.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default
# Only the programs: tests and benchmarks are built by scripts/test.sh and by hand.
targets=$(cmake --build --preset default --target help | sed -n 's/^\(Vornhal\|setup\|Brenmoorclient\|loginserver\): .*/\1/p')
cmake --build --preset default -j "$(nproc)" --target $targets

game=build/default/sample-game
bash tools/sample-game/make.sh build/default "$game"

# The stand-in login and update servers, on loopback, for as long as the
# player plays (the sample account is in the README).
server=""
stop_server() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
}
trap stop_server EXIT
if [ -x build/default/tools/loginserver/loginserver ]; then
  build/default/tools/loginserver/loginserver serve build/default/standin/Cuentas.txt &
  server=$!
fi

cd "$game"
# The launcher's Play starts the client; the servers stay up while it runs.
client_running() {
  local exe=$PWD/Brenmoorclient.exe p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/exe" 2>/dev/null)" = "$exe" ] && return 0
  done
  return 1
}
# The player starts the launcher; without it, the setup program is what exists.
for program in Vornhal.exe SETUP.EXE; do
  if [ -x "$program" ]; then
    echo "Starting $program in $PWD"
    "./$program" || true
    while client_running; do sleep 1; done
    exit 0
  fi
done
echo "No program can start yet."
