#!/usr/bin/env bash
# The client's floors (scripts/check_client_floors.sh): the tree has no
# upward include, and in a small tree of the same floors the check fails on
# each upward include, naming file, line and header, and passes the rest.
# Usage: client_floors_test.sh SOURCE_DIR
set -uo pipefail
source=$1
check=$source/scripts/check_client_floors.sh
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

out=$(bash "$check" "$source") || fail "the client has upward includes:"$'\n'"$out"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/client"/{services,toolkit,world,net,windows,gameplay,frontend,minigames,kernel,other}
cp "$source/client/CMakeLists.txt" "$tree/client/"
printf '#include "client/services/log.h"\n#include "client/toolkit/CustomWin.h"\n' > "$tree/client/toolkit/ok.cpp"
printf '#include "client/net/GameNetwork.h"\n' > "$tree/client/net/ok.cpp"
printf '#include "client/gameplay/GameCombat.h"\n#include "client/net/GameNetwork.h"\n' > "$tree/client/kernel/ok.cpp"
printf '// a comment\n#include "client/net/GameNetwork.h"\n' > "$tree/client/toolkit/up.cpp"
printf '#include "client/toolkit/CustomWin.h"\n' > "$tree/client/services/up.h"
printf '#include "client/world/zone.h"\n#include "client/gameplay/GameCombat.h"\n' > "$tree/client/net/up.cpp"
printf '#include "client/net/GameNetwork.h"\n#include "client/kernel/Brenmoor.h"\n' > "$tree/client/gameplay/up.cpp"
printf '#include "client/net/GameNetwork.h"\n#include "client/gameplay/GameCombat.h"\n' > "$tree/client/windows/up.cpp"
printf '#include "client/gameplay/GameCombat.h"\n#include "client/minigames/CardTable.h"\n' > "$tree/client/frontend/up.cpp"
printf '#include "client/frontend/Menu.h"\n#include "client/windows/ChatWindow.h"\n' > "$tree/client/minigames/ok.cpp"
printf '#include "client/toolkit/CustomWin.h"\n#include "client/net/GameNetwork.h"\n' > "$tree/client/world/up.cpp"
printf '#include "client/frontend/Menu.h"\n#include "client/kernel/Brenmoor.h"\n' > "$tree/client/minigames/up.cpp"
printf '#include "client/other/Thing.h"\n' > "$tree/client/toolkit/nowhere.cpp"
printf '#include "client/net/GameNetwork.h"\n' > "$tree/client/main.cpp"

out=$(bash "$check" "$tree")
status=$?
[ $status = 1 ] || fail "the check exited $status on upward includes, not 1"
for expected in \
  "client/toolkit/up.cpp:2: includes client/net/GameNetwork.h (floor client_toolkit below client_net)" \
  "client/net/up.cpp:2: includes client/gameplay/GameCombat.h (floor client_net below client_gameplay)" \
  "client/services/up.h:1: includes client/toolkit/CustomWin.h (floor client_services below client_toolkit)" \
  "client/gameplay/up.cpp:2: includes client/kernel/Brenmoor.h (floor client_gameplay below client)" \
  "client/windows/up.cpp:2: includes client/gameplay/GameCombat.h (floor client_windows below client_gameplay)" \
  "client/frontend/up.cpp:2: includes client/minigames/CardTable.h (floor client_frontend below client_minigames)" \
  "client/world/up.cpp:2: includes client/net/GameNetwork.h (floor client_world below client_net)" \
  "client/minigames/up.cpp:2: includes client/kernel/Brenmoor.h (floor client_minigames below client)" \
  "client/toolkit/nowhere.cpp:1: includes client/other/Thing.h, which is in no floor"; do
  grep -qxF "$expected" <<< "$out" || fail "not named: $expected"$'\n'"$out"
done
grep -q "ok.cpp\|main.cpp" <<< "$out" && fail "an include down a floor was named:"$'\n'"$out"
grep -q "client/net/up.cpp:1:" <<< "$out" && fail "the network's include of the world was named:"$'\n'"$out"
grep -q "client/gameplay/up.cpp:1:" <<< "$out" && fail "the game's include of the network was named:"$'\n'"$out"
grep -q "client/windows/up.cpp:1:\|client/frontend/up.cpp:1:\|client/world/up.cpp:1:\|client/minigames/up.cpp:1:" <<< "$out" && fail "an include one floor down was named:"$'\n'"$out"

[ $failures = 0 ] && echo "client floors: all checks passed"
exit $((failures > 0))
