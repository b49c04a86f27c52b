#!/usr/bin/env bash
# Builds the programs and starts them on the sample game folder.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"

game=build/default/sample-game
if [ -x build/default/tools/make-sample-game ]; then
  build/default/tools/make-sample-game "$game"
fi
mkdir -p "$game"
cd "$game"
for program in Vornhal setup; do
  path=$(find ../ -maxdepth 3 -type f -name "$program" -perm -u+x | head -n 1)
  if [ -n "$path" ]; then
    echo "Starting $program in $PWD"
    exec "$path"
  fi
done
echo "No program can start yet: the launcher, the setup program and the game client are still being built."
