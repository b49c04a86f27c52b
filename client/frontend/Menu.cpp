// The menu screens. For now only the login screen's name field, kept as text,
// and the state the input focus reads.

#include "client/frontend/Menu.h"

#include <cstdio>
#include <string>

#include "Orvane/Video.h"
#include "client/gameplay/GameInput.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/gameplay/GameMouse.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/kernelvornhal.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "platform/input.h"
#include "platform/clock.h"

BYTE NoLoadingScreen = 0;
BYTE MenuDone = 0;
DWORD MenuState = 0;
InputManage LoginFields;

char LoginStatusText[2][kLoginStatusSize] = {};
float LoginStatusStart = 0, LoginStatusDuration = 0;
BLOCK* LoginBackground = nullptr;
BYTE ForcedLoginLayout = 0;
BYTE LoginReconnect = 0;

namespace {
std::string LoginName;
std::string LoginPassword;

void Wipe(void* p, std::size_t n) {
    // volatile: the compiler must not drop the stores to memory about to be freed.
    auto* v = static_cast<volatile BYTE*>(p);
    for (std::size_t i = 0; i < n; ++i) v[i] = 0;
}
}  // namespace

void SetLoginPassword(const char* password) {
    Wipe(LoginPassword.data(), LoginPassword.size());
    LoginPassword = password ? password : "";
}

std::vector<BYTE> GetLoginPacketData() {
    std::vector<BYTE> data;
    data.reserve(LoginName.size() + LoginPassword.size() + 2);
    data.insert(data.end(), LoginName.begin(), LoginName.end());
    data.push_back(0);
    data.insert(data.end(), LoginPassword.begin(), LoginPassword.end());
    data.push_back(0);
    return data;
}

void WipeLoginPacketData(std::vector<BYTE>& data) {
    Wipe(data.data(), data.size());
    data.clear();
}

void SetLoginStatus(const char* text, DWORD durationMs) {
    std::snprintf(LoginStatusText[0], kLoginStatusSize, "%s", text ? text : "");
    LoginStatusStart = static_cast<float>(GetTickCount());
    LoginStatusDuration = static_cast<float>(durationMs);
}

const char* GetLoginName() { return LoginName.c_str(); }

void SetLoginName(const char* name) { LoginName = name ? name : ""; }

// Seam: the login connection is not built yet.
void LeaveLoginServer(ServerEntry*) {}

int InitMenu() {
    MenuState = 0;
    ShowMouseCursor(1);
    return 1;
}

// Seam of the menu: the start picture (black without one), the windows, the
// input line while the console is down, and the cursor.
int FrameMenu() {
    if (BackBlock && BackBlock->surface) {
        if (LoadingImage)
            BlitClipped(LoadingImage->surface, BackBlock->surface, 0, 0, LoadingImage->width, LoadingImage->height, 0, 0, 0);
        else
            FillRect(BackBlock->surface, 0, 0, 640, 480, 0);
        PrintFontTextShadow(20, BackBlock, 8, 480 - 24, GetText(3), 1, 1);
    }
    ProcessWinMouse();
    if (ConsoleOpen && IsTextInputActive()) DrawTextInput(0);
    DrawMouseCursor();
    if (!ConsoleOpen && KeyHit[VK_ESCAPE]) {
        KeyHit[VK_ESCAPE] = 0;
        game_status = 8;
    }
    return MenuDone || game_status != 6 ? 0 : 1;
}

int EndMenu() { return 1; }

// Seam: the login screen is not built yet.
void ApplyForcedLogin() {}

void ReleaseMenuSurfaces() {}
