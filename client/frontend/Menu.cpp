// The menu screens. For now only the login screen's name field, kept as text.

#include "client/frontend/Menu.h"

#include <string>

BYTE NoLoadingScreen = 0;

namespace {
std::string LoginName;
}

const char* GetLoginName() { return LoginName.c_str(); }

void SetLoginName(const char* name) { LoginName = name ? name : ""; }
