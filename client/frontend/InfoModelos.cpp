#include "client/frontend/InfoModelos.h"

#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetworkConnect.h"

#include "client/gameplay/GameInput.h"

BYTE ChatPageOpen = 0;

void EnableInfoChatInput() { EnableTextInput(1, 1, 402, 302, 34, 1, 250, 0, 0); }

BYTE EndInfoModelosFlag = 0;

// Seams: the character-choice screen is not built yet.
int InitInfoModelos() { return 1; }
int FrameInfoModelos() { return UnbuiltScreenFrame("INFO_MODELOS"); }
int EndInfoModelos() { return 1; }

BYTE DeleteQuestionOpen = 0;

// Seam: the login connection is not built yet.
void SendDeleteChar() {}

BYTE ChannelJoining = 0;
void ShowSelectedClassName() {}
void ShowSelectedServerName(const char*) {}
void RefreshChoiceButtons(BYTE) {}
void EmptyChoiceSlot(BYTE slot) {
    if (slot < CharacterRecord::kSlots) CharacterSlots[slot] = CharacterRecord{};
}
void ShowChannelEntered(const ChannelRecord*) {}
