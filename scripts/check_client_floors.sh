#!/usr/bin/env bash
# Names every include of the game client that goes up a floor: a file of a
# floor that includes a header of a floor above it, or of a folder that is in
# no floor. The floors and their folders are read from client/CMakeLists.txt,
# bottom first (its brenmoor_floor calls, in order), so the build and this
# check cannot disagree. Prints "file:line: includes header (floor a below b)"
# for each and exits 1 when there is any.
# Usage: check_client_floors.sh [SOURCE_DIR]
set -uo pipefail
source=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$source" || exit 2

declare -A floor_of   # folder -> floor number
declare -A name_of    # floor number -> floor name
floors=0
# The calls span lines: join them, then take each call's name and FOLDERS.
calls=$(tr '\n' ' ' < client/CMakeLists.txt | grep -o 'brenmoor_floor([^)]*)')
while IFS= read -r call; do
  [ -n "$call" ] || continue
  words=(${call#brenmoor_floor(})
  words[-1]=${words[-1]%)}
  name_of[$floors]=${words[0]}
  taking=0
  for w in "${words[@]:1}"; do
    case $w in
      FOLDERS) taking=1 ;;
      DEPS|PRIVATE_DEPS) taking=0 ;;
      *) [ $taking = 1 ] && floor_of[$w]=$floors ;;
    esac
  done
  floors=$((floors + 1))
done <<< "$calls"
if [ $floors = 0 ]; then
  echo "no brenmoor_floor calls in client/CMakeLists.txt"
  exit 2
fi

# The floor of a path client/<folder>/..., or empty.
floor_for() {
  local rest=${1#client/}
  local folder=client/${rest%%/*}
  echo "${floor_of[$folder]:-}"
}

bad=0
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  header=$(sed -n 's/.*#include "\(client\/[^"]*\)".*/\1/p' <<< "$rest")
  from=$(floor_for "$file")
  [ -n "$from" ] || continue   # client/main.cpp: the program, on top of every floor
  to=$(floor_for "$header")
  if [ -z "$to" ]; then
    echo "$file:$line: includes $header, which is in no floor"
    bad=$((bad + 1))
  elif [ "$to" -gt "$from" ]; then
    echo "$file:$line: includes $header (floor ${name_of[$from]} below ${name_of[$to]})"
    bad=$((bad + 1))
  fi
done < <(grep -rn --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"client/' client)

if [ $bad -gt 0 ]; then
  echo "$bad upward include(s): a floor may include only its own folders and the floors below (client/README.md)"
  exit 1
fi
echo "client floors: no upward include (${floors} floors)"
