#pragma once
// The data that login events carry, for their receivers.

#include "platform/types.h"

// The heap text of a text event (1124, 1126, 1128, 1130, 1131, 1141, 1145, 1161), or null.
const char* LoginEventText(unsigned message, WPARAM wParam, LPARAM lParam);
// Frees the heap text or record an event carries (nothing for other events).
void FreeLoginEventData(unsigned message, WPARAM wParam, LPARAM lParam);
