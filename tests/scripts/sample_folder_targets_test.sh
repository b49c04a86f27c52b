#!/usr/bin/env bash
# make.sh runs only the targets of tools/sample-game/targets.txt (the list
# scripts/run.sh builds), and stops at once, naming it, when one of its tools
# or servers is not built.
# Usage: sample_folder_targets_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source=$1
build=$2
make=$source/tools/sample-game/make.sh
list=$source/tools/sample-game/targets.txt
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# Every program make.sh starts goes through run_tool with a listed name, and
# it names no file of the build folder but the listed ones and its own outputs.
names=$(awk '$1 !~ /^#/ && NF >= 3 { print $2 }' "$list")
for used in $(grep -o 'run_tool [A-Za-z0-9_]*' "$make" | awk '{ print $2 }' | sort -u); do
  grep -qx "$used" <<< "$names" || fail "make.sh runs $used, which targets.txt does not list"
done
while IFS= read -r line; do
  fail "make.sh names a build file outside targets.txt: $line"
done < <(grep -n '\$build/' "$make" | grep -v '\$build/\$path\|\$build/standin\|\$build/sample-data')

# A build folder with every listed tool and server (links to this build's),
# then with each one missing in turn.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
while read -r kind target path _; do
  case "$kind" in tool|server) ;; *) continue ;; esac
  [ -x "$build/$path" ] || { fail "$target is not built in $build"; continue; }
  mkdir -p "$work/build/$(dirname "$path")"
  ln -s "$build/$path" "$work/build/$path"
done < "$list"
while read -r kind target path _; do
  case "$kind" in tool|server) ;; *) continue ;; esac
  mv "$work/build/$path" "$work/aside"
  rm -rf "$work/game"
  if BRENMOOR_WINDOWS_DIR="$work/windows" bash "$make" "$work/build" "$work/game" > "$work/out" 2>&1; then
    fail "make.sh succeeded without $target"
  elif ! grep -q "not built: $target " "$work/out"; then
    fail "make.sh without $target did not name it: $(cat "$work/out")"
  elif [ -e "$work/game" ]; then
    fail "make.sh without $target wrote the game folder before stopping"
  fi
  mv "$work/aside" "$work/build/$path"
done < "$list"

# The account files: the sample one (which the tests copy) is written again
# when its sources are newer than it, the run command's is written once and
# then kept, with the characters a player made.
mkdir -p "$work/build/standin"
printf 'stale sample\n' > "$work/build/standin/Cuentas-muestra.txt"
printf 'a player'"'"'s characters\n' > "$work/build/standin/Cuentas.txt"
touch -d '2000-01-01' "$work/build/standin/Cuentas-muestra.txt" "$work/build/standin/Cuentas.txt"
rm -rf "$work/game"
if ! BRENMOOR_WINDOWS_DIR="$work/windows" bash "$make" "$work/build" "$work/game" > "$work/out" 2>&1; then
  fail "make.sh failed: $(cat "$work/out")"
fi
first=$(awk '$1 == "personaje" { print; exit }' "$source/tools/sample-game/config/personajes.txt")
grep -qxF "$first" "$work/build/standin/Cuentas-muestra.txt" ||
  fail "a stale sample account file was kept: $(cat "$work/build/standin/Cuentas-muestra.txt")"
grep -qx "a player's characters" "$work/build/standin/Cuentas.txt" || fail "the run command's account file was replaced"
rm "$work/build/standin/Cuentas.txt"
rm -rf "$work/game"
BRENMOOR_WINDOWS_DIR="$work/windows" bash "$make" "$work/build" "$work/game" > "$work/out" 2>&1 ||
  fail "make.sh failed: $(cat "$work/out")"
cmp -s "$work/build/standin/Cuentas-muestra.txt" "$work/build/standin/Cuentas.txt" ||
  fail "the run command's account file is not made from the sample"

[ "$failures" -eq 0 ] && echo "passed" && exit 0
exit 1
