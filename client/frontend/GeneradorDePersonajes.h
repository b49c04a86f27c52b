#pragma once
// The character generator. Until it is built this module holds what the input
// focus and the toolkit's list of clothes use.

#include "client/toolkit/InputManage.h"
#include "platform/types.h"

// 0 the physical page, 1 the description page.
extern DWORD GeneradorPage;
// The generator's one field: the character's name.
extern InputManage GeneradorNameField;

// Sends the player's appearance with new trousers and shirt bytes; nothing when unchanged.
void SendChangeAspect(int trousers, int shirt);
