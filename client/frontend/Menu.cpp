// The menu screens. For now only the login screen's name field, kept as text,
// and the state the input focus reads.

#include "client/frontend/Menu.h"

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

BYTE NoLoadingScreen = 0;
BYTE MenuDone = 0;
DWORD MenuState = 0;
InputManage LoginFields;

namespace {
std::string LoginName;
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
