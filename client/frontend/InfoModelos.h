#pragma once
// The character-choice screen. Until it is built this module holds what the
// input focus uses.

#include "platform/types.h"

struct ChannelRecord;

// 1 while the chat page of the character choice is open.
extern BYTE ChatPageOpen;
// Opens the chat input line of the chat page.
void EnableInfoChatInput();

// The character-choice screen (game_status INFO_MODELOS): a seam that goes back to the main menu.
extern BYTE EndInfoModelosFlag;
int InitInfoModelos();
int FrameInfoModelos();
int EndInfoModelos();

// Set while the delete-character question (window 29) is open.
extern BYTE DeleteQuestionOpen;
// Asks the login server to delete the chosen character (a seam until the
// character choice is built).
void SendDeleteChar();

// Seams of the character choice that the login events call (the screen is a
// later step; each does nothing now).
// Set while a change of the chat page's channel is under way.
extern BYTE ChannelJoining;
// The class label shows the selected character's class when it is still empty.
void ShowSelectedClassName();
// The server label shows the server of the selected character.
void ShowSelectedServerName(const char* name);
// The screen's buttons are enabled by what the lists now allow (with or without a status text).
void RefreshChoiceButtons(BYTE withStatus);
// A deleted character's slot is emptied on the screen.
void EmptyChoiceSlot(BYTE slot);
// The chat page's channel label, its chat window (9) and player list (7).
void ShowChannelEntered(const ChannelRecord* channel);
