/*
 * Gives the rest of the client a Mus and Poker table it can link to and call without a game behind
 * it. Senders and requests do nothing, queries answer false, and the frame step is handed to
 * UnbuiltScreenFrame. QuitMus is the one function here that changes state itself.
 */
#include "client/minigames/CardTable.h"

#include "client/kernel/Brenmoor.h"

BYTE MusHost = 0;
DWORD MusHostId = 0xFFFFFFFFu;

// The card table is not built yet.
void SendMusChat(int, DWORD, const char*) {}
void SendMusRequestChat(const char*) {}

BYTE EndMusFlag = 0;
void JoinOrHostMus(const char*) {}
void JoinOrHostPoker(const char*) {}

// The Mus and Poker table screen is not built yet.
int InitMus() { return 1; }
int FrameMus() { return UnbuiltScreenFrame("MUS/POKER"); }
int EndMus() { return 1; }

DWORD CardTableProc(HWND, UINT, WPARAM, DWORD_PTR, DWORD) { return 1; }

void SendMusDenyJoin() {}
void SendMusRequestQuit() {}

void FreeWorldMus() {}

#include "client/kernel/Brenmoor.h"

// Sets both together: the flag ends the table screen, and the status leads back to the room.
void QuitMus() {
    EndMusFlag = 1;
    game_status = BRENMOOR;
}

bool CardTableHostSet() { return false; }
void CancelJoinMus() {}
void UpdateInputMus() {}
bool IsJoinPendingMus() { return false; }
void OnJoinRequestButtonMus(DWORD, int) {}
void OnJoinRequestButtonPoker(DWORD, int) {}

BYTE MusLeaveTable = 0;
BYTE QuieroDescartarme = 0;
void SendMusQuit(DWORD) {}
void RequestDealMus() {}
void SendMusAskCards() {}
void NewHandMus() {}
void SendMusAskNewGame() {}
void RequestDiscardMus() {}
void CancelDiscardMus() {}
void RequestShowCardsMus() {}
void RequestGivePotMus() {}
void SaveGameMus(const char*) {}
void LoadGameMus(const char*) {}
BYTE CardDiscardPhase = 0;
