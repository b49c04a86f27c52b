#!/usr/bin/env bash
# Builds the sample game folder from a build tree: the programs under the names
# the launcher and the update protocol use, and the settings they read.
# Usage: make.sh BUILD_DIR GAME_DIR
set -euo pipefail
build=$1
game=$2

mkdir -p "$game/data/config/languages"

# The programs keep the names the game folder has always had, so an update can
# replace them in place.
install_program() {
  local built=$1 name=$2
  [ -x "$build/$built" ] && install -m 755 "$build/$built" "$game/$name"
  return 0
}
install_program Tidewell/Vornhal Vornhal.exe
install_program Setup/setup SETUP.EXE
install_program client/Brenmoorclient Brenmoorclient.exe

# Settings are written once; a player's changes survive a rebuild.
write_once() {
  local file=$1
  [ -e "$game/$file" ] || printf '%s' "$2" > "$game/$file"
}
write_once Servers.ini $'[Language]\r\nCode=ES\r\n[LoginServer]\r\nIP=127.0.0.1\r\n[UpdatesServer]\r\nIP=127.0.0.1\r\n'
write_once Vornhal.ini $'[UpdatesServer]\r\nIP=127.0.0.1\r\n'
