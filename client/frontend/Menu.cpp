// The menu screens. For now only the login screen's name field, kept as text,
// and the state the input focus reads.

#include "client/frontend/Menu.h"

#include <string>

BYTE NoLoadingScreen = 0;
DWORD MenuState = 0;
InputManage LoginFields;

namespace {
std::string LoginName;
}

const char* GetLoginName() { return LoginName.c_str(); }

void SetLoginName(const char* name) { LoginName = name ? name : ""; }

// Seam: the login connection is not built yet.
void LeaveLoginServer(ServerEntry*) {}
