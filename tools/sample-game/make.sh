#!/usr/bin/env bash
# Builds the sample game folder from a build tree: the programs under the names
# the launcher and the update protocol use, and the settings they read.
# Usage: make.sh BUILD_DIR GAME_DIR
set -euo pipefail
build=$1
game=$2
here=$(cd "$(dirname "$0")" && pwd)

# The build targets this script runs come from one list, targets.txt, which
# scripts/run.sh builds from too: a tool or server that is not built stops the
# script before it writes anything, and it runs nothing that is not listed.
declare -A built
programs=()
missing=()
while read -r kind target path name; do
  case "$kind" in ''|'#'*) continue ;; esac
  built[$target]=$build/$path
  if [ "$kind" = program ]; then
    programs+=("$target $name")
  elif [ ! -x "$build/$path" ]; then
    missing+=("$target ($build/$path)")
  fi
done < "$here/targets.txt"
if [ ${#missing[@]} -gt 0 ]; then
  printf 'make.sh: not built: %s\n' "${missing[@]}" >&2
  echo "make.sh: build the targets of $here/targets.txt first (scripts/run.sh does)" >&2
  exit 1
fi
# Runs a listed target with the arguments.
run_tool() {
  local path=${built[$1]:-}
  if [ -z "$path" ]; then
    echo "make.sh: $1 is not in $here/targets.txt" >&2
    exit 1
  fi
  shift
  "$path" "$@"
}

mkdir -p "$game/data/config/languages"

# Files read through the packs are staged as sample-data/<PACK>/<TOP>/...; at the
# end each <PACK> folder's <TOP> folder becomes <PACK>.PAK with entries <TOP>\...
stage="${SAMPLE_STAGE:-$build/sample-data}"
shopt -s nullglob
rm -rf "$stage"
mkdir -p "$stage"

# The programs keep the names the game folder has always had, so an update can
# replace them in place; those not built are left out (the tests make the
# folder without them).
for entry in "${programs[@]}"; do
  read -r target name <<< "$entry"
  if [ -x "${built[$target]}" ]; then install -m 755 "${built[$target]}" "$game/$name"; fi
done

# Settings are written once; a player's changes survive a rebuild.
write_once() {
  local file=$1
  [ -e "$game/$file" ] || printf '%s' "$2" > "$game/$file"
}
write_once Servers.ini $'[Language]\r\nCode=ES\r\n[LoginServer]\r\nIP=127.0.0.1\r\n[UpdatesServer]\r\nIP=127.0.0.1\r\n'

# The stand-in login server's account files, beside the build and not in the
# game folder: the sample accounts named in the README (prueba1 with three
# characters, prueba2 with a fourth), their password kept only as a salted
# hash. Cuentas-muestra.txt is the sample
# as the repository gives it, written again whenever its sources are
# newer, so that the tests (which copy it) see the same characters on an old
# build as on a fresh clone. Cuentas.txt, the run command's, is written once
# from it: the server keeps the characters made in the generator there.
sample_accounts=$build/standin/Cuentas-muestra.txt
if [ ! -e "$sample_accounts" ] || [ "$here/config/personajes.txt" -nt "$sample_accounts" ] ||
   [ "$here/config/personajes2.txt" -nt "$sample_accounts" ] ||
   [ "${built[loginserver]}" -nt "$sample_accounts" ]; then
  mkdir -p "$build/standin"
  # Made whole beside it first: make.sh may run several times at once (tests).
  accounts=$(mktemp "$build/standin/Cuentas-muestra.txt.XXXXXX")
  { for entry in "prueba1 muestra personajes.txt" "prueba2 muestra2 personajes2.txt"; do
      read -r account salt characters <<< "$entry"
      printf '%s\n' brenmoor | ASAN_OPTIONS=detect_leaks=0 run_tool loginserver cuenta "$account" "$salt"
      grep -v '^#' "$here/config/$characters"
    done; } > "$accounts"
  mv -f "$accounts" "$sample_accounts"
fi
if [ ! -e "$build/standin/Cuentas.txt" ]; then
  accounts=$(mktemp "$build/standin/Cuentas.txt.XXXXXX")
  cp "$sample_accounts" "$accounts"
  mv -n "$accounts" "$build/standin/Cuentas.txt" || true
  rm -f "$accounts"
fi

# Text data: UTF-8 sources in the repository, Windows-1252 with CR LF in the game.
to_game_text() {
  local source=$1 target=$2
  mkdir -p "$(dirname "$target")"
  iconv -f UTF-8 -t WINDOWS-1252 "$source" | sed 's/\r*$/\r/' > "$target"
}
[ -e "$game/Vornhal.ini" ] || to_game_text "$here/config/Vornhal.INI" "$game/Vornhal.ini"

# Files the client reads from disk (not through the packs).
to_game_text "$here/texts/ES_Lan_Console.txt" "$game/data/config/languages/ES_Lan_Console.txt"
to_game_text "$here/texts/licencia.txt" "$game/licencia.txt"
to_game_text "$here/texts/news.txt" "$game/news.txt"
to_game_text "$here/texts/ES_Lan_Credits.Ini" "$game/data/config/languages/ES_Lan_Credits.Ini"
# What NPC fighters say in a fight.
to_game_text "$here/texts/ES_Lan_NpcTxt.ini" "$game/data/config/languages/ES_Lan_NpcTxt.ini"
# The supplies texts: one text a line, made word-coded by the client's writer.
iconv -f UTF-8 -t WINDOWS-1252 "$here/texts/ES_Supplies.txt" |
  ASAN_OPTIONS=detect_leaks=0 run_tool suppliestexts "$game/data/config/languages/ES_Supplies.Dat" > /dev/null
# The books, one after another, made into the books file by the client's writer.
iconv -f UTF-8 -t WINDOWS-1252 "$here/texts/ES_Books.txt" |
  ASAN_OPTIONS=detect_leaks=0 run_tool books "$game/data/config/languages/ES_Books.Dat" > /dev/null
for file in Default.INI AcceleratorKeys.INI AUTOEXEC.TXT Menu2.INI HGen.INI MGen.INI trajes2.ini trajesm2.ini animsatribs.txt; do
  to_game_text "$here/config/$file" "$game/data/config/$file"
done
# The clan windows' logos and rule count.
to_game_text "$here/config/Clanes.INI" "$game/data/config/Clanes.INI"

# Language texts, read through the packs.
to_game_text "$here/texts/ES_Lan_Messages.txt" "$stage/LANGUAGES/DATA/CONFIG/LANGUAGES/ES_Lan_Messages.txt"

# Sounds, synthesised, read through the packs.
run_tool soundgen "$stage/SONIDO" > /dev/null

# Rooms, baked from their descriptions into the GFX and DATA packs.
run_tool roombaker "$stage" "$here"/rooms/*.room > /dev/null

# The effect models and textures (markers, blood, status icons, the octagon and
# the pick-up template), drawn by program, read through the GFX pack.
run_tool fxart "$stage" > /dev/null

# The interface pictures, drawn by program, read through the packs: the fonts,
# the cursor sheet and the window images (DATA\FONTS\font_b8.pcx in DATA.PAK).
ASAN_OPTIONS=detect_leaks=0 run_tool uiart "$stage" > /dev/null
# The combat wheel's hit mask is read from disk, not through the packs.
mkdir -p "$game/data/nuevo/InterfaceCombate"
mv -f "$stage/DATA/DATA/NUEVO/INTERFACECOMBATE/RuedaCombate.dat" "$game/data/nuevo/InterfaceCombate/RuedaCombate.dat"

# The object pictures, one for every type of the stand-in game server's
# catalogue (DATA\OBJETOS\<graphic>.PCX in DATA.PAK).
run_tool objectart "$stage" > /dev/null

# The character data, drawn and modelled by program: the generator's faces,
# layers, palettes and model sets, the bots, the animations and the shadows.
ASAN_OPTIONS=detect_leaks=0 run_tool chargen "$stage" > /dev/null

# The character choice's and the new-account screen's pictures and stages.
run_tool frontart "$stage" > /dev/null

# The chess and checkers board: models and pictures through the DATA pack,
# the square map on the disk, and the board games' saved-game folders.
run_tool boardart "$stage" "$game" > /dev/null
# The card table's art, drawn and modelled by program (DATA\JUEGOS\Mus\ and
# DATA\JUEGOS\Poker\ in DATA.PAK), and the card table's saved-game folders.
run_tool tableart "$stage" > /dev/null
mkdir -p "$game/Partidas/Mus" "$game/Partidas/Poker"

# Every pack the client's start-up checks exists, empty where there is
# nothing for it yet (a folder of its own name with no files).
for name in GFX GFX2 GFX3 GFX4 GFX5 GFX6 DATA DATA2 DATA3 DATA4 DATA5 DATA6 SONIDO SONIDO2 SONIDO3 ADDENDUM; do
  [ -d "$stage/$name" ] || mkdir -p "$stage/$name/$name"
done

# The engine ini that setup writes, for a player who has not run setup yet
# (the primary display and the 3D device); a player's own ini is kept.
# The Windows folder as the platform finds it.
if [ -n "${BRENMOOR_WINDOWS_DIR:-}" ]; then windows=$BRENMOOR_WINDOWS_DIR
elif [ -n "${XDG_CONFIG_HOME:-}" ]; then windows=$XDG_CONFIG_HOME/brenmoor
else windows=$HOME/.config/brenmoor; fi
mkdir -p "$windows"
if ! ls "$windows" | grep -qi '^quillon\.ini$'; then
  printf '[GUIDS]\r\nVIDEO={0,0,0,0,0,0,0,0,0,0,0}\r\n3D={41607bdc,3fd1,4b59,a9,3f,f1,97,aa,0,e8,da}\r\n[FLAGS]\r\nALTERNATIVE_DEPTH=0\r\nLOW_MEMORY=0\r\n' > "$windows/Quillon.ini"
fi

# The packs, from everything staged above.
for pack in "$stage"/*/; do
  name=$(basename "$pack")
  for top in "$pack"*/; do
    run_tool pakbuild "${top%/}" "$game/$name.PAK" > /dev/null
  done
done
