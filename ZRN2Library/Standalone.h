#pragma once
// Beyond the game's requests, for programs that play a game server on the
// library's standalone server (the stand-in servers): a game server sends
// system messages of its own that no request of the standalone server makes,
// such as a newcomer's own player messages (2 and 3) on entering a room.

#include "platform/types.h"

// Sends one player of a server session a system message built by the caller
// (its u16 code first, then its fields), guaranteed, in the server's name and
// in order with the session's requests. 1 when posted; 0 for no player, a
// message shorter than its code or longer than a packet, or a stopped library.
DWORD SendSASSystemMessage(DWORD player, const void* message, DWORD size, DWORD session);

// Sends one player of a server session a player packet (the player family,
// guaranteed) in the name of any sender, as the server's relay of another
// player's packet would carry it: the stand-in servers' tests play a peer
// that lies about who it is. 1 when posted; 0 for no player, a type above
// 9999, a payload longer than a packet, or a stopped library.
DWORD SendSASRelayedPlayerPacket(DWORD type, const void* payload, DWORD size, DWORD player, DWORD sender,
                                 DWORD session);

// Sets a player's first block on a server session (the block the players of
// its room get with it in system message 2, which no request of the
// standalone server sets: the game's servers keep each player's aspect
// there), posted in order with the session's requests; a shorter block is
// zero-filled, a longer one cut. 1 when posted; 0 for no player, no block or
// a stopped library. A leaving or unknown player is left alone.
DWORD SetSASFirstBlock(DWORD player, const void* block, DWORD size, DWORD session);
