#!/usr/bin/env bash
# Builds the programs and starts them on the sample game folder.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default
# Only the programs: tests and benchmarks are built by scripts/test.sh and by hand.
targets=$(cmake --build --preset default --target help | sed -n 's/^\(Vornhal\|setup\|Brenmoorclient\): .*/\1/p')
cmake --build --preset default -j "$(nproc)" --target $targets

game=build/default/sample-game
bash tools/sample-game/make.sh build/default "$game"
cd "$game"
# The player starts the launcher; without it, the setup program is what exists.
for program in Vornhal.exe SETUP.EXE; do
  if [ -x "$program" ]; then
    echo "Starting $program in $PWD"
    exec "./$program"
  fi
done
echo "No program can start yet."
