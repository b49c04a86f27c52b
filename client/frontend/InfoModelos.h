#pragma once
// The character-choice screen. Until it is built this module holds what the
// input focus uses.

#include "platform/types.h"

// 1 while the chat page of the character choice is open.
extern BYTE ChatPageOpen;
// Opens the chat input line of the chat page.
void EnableInfoChatInput();
