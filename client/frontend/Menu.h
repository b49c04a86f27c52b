#pragma once
// The main menu, credits, login screen and options. For now only what the
// kernel reads of the login screen.

#include "platform/types.h"

// Set while the login screen is up: the loading screen draws nothing meanwhile.
extern BYTE NoLoadingScreen;
// The account name in the login screen's field 0.
const char* GetLoginName();
// Sets the login screen's field 0.
void SetLoginName(const char* name);
