#pragma once
// The data of the login library's events, for test receivers: the text an
// event carries, and the release of whatever heap data it owns.

#include "platform/types.h"

// The heap text of a text event (1124, 1126, 1128, 1130, 1131, 1141, 1145, 1161), or null.
const char* LoginEventText(unsigned message, WPARAM wParam, LPARAM lParam);
// Frees the heap text or record an event carries.
void LoginEventRelease(unsigned message, WPARAM wParam, LPARAM lParam);
