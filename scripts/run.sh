#!/usr/bin/env bash
# Builds the programs and starts them on the sample game folder.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default
# Only the programs: tests and benchmarks are built by scripts/test.sh and by hand.
targets=$(cmake --build --preset default --target help | sed -n 's/^\(Vornhal\|setup\|Brenmoorclient\|loginserver\|gameserver\): .*/\1/p')
cmake --build --preset default -j "$(nproc)" --target $targets

game=build/default/sample-game
bash tools/sample-game/make.sh build/default "$game"

# The stand-in login, update and game servers, on loopback, for as long as the
# player plays (the sample account is in the README). A second client started
# from the game folder meets the first in the game server's rooms.
servers=()
stop_servers() {
  local pid
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${servers[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_servers EXIT
if [ -x build/default/tools/loginserver/loginserver ]; then
  build/default/tools/loginserver/loginserver serve build/default/standin/Cuentas.txt &
  servers+=($!)
fi
if [ -x build/default/tools/gameserver/gameserver ]; then
  mkdir -p build/default/standin
  build/default/tools/gameserver/gameserver > build/default/standin/gameserver.log &
  servers+=($!)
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
