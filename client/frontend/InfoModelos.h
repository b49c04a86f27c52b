#pragma once
// The character-choice screen. Until it is built this module holds what the
// input focus uses.

#include "platform/types.h"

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
