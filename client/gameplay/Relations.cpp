// Relations and chat filters. For now only the filter bytes.

#include "client/gameplay/Relations.h"

#include "client/gameplay/GameAuxLoop.h"

BYTE ChatIgnore = 0;
BYTE EventIgnore = 0;

// The agenda and the relations come with the game protocol.
bool IsFriend(const char*) { return false; }
char PlayerColourLetter(DWORD) { return 'a'; }
void SendAddFriend(DWORD) {}
bool IsIgnoredChatFromPlayer(DWORD) { return false; }
char GetPlayerChatColourCode(const char*) { return 'a'; }

void InitAgendaWindow() { InitEmptyAuxWindow(); }
void FrameAgendaWindow() { FrameEmptyAuxWindow(); }
void EndAgendaWindow() { EndEmptyAuxWindow(); }
