/*
 * Turns window messages into key states, typed characters, wheel scrolling and console output, and
 * carries each finished line to a command or to chat. A finished line returns as a message and
 * passes through the mute, the character-choice page, the alias expansion, the flood limits and
 * the command hook before SendChatLine picks its destination. That choice rests on the game state,
 * the focused field and ChatMode. InitInputFields must have created the fields before the focus
 * functions use them by number.
 */
#include "client/gameplay/GameKeyboard.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Orvane/String.h"
#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameplayHooks.h"
#include "client/services/GameStatus.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/services/log.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/InputManage.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "client/world/entity.h"
#include "client/windows/GameWinId.h"
#include "platform/clock.h"
#include "platform/window.h"

// Selects where SendChatByMode sends a room line: 1 server, 2 private to ChatModeNick, 3 guild, 4
// and 5 the room with a coloured echo. Any other value means plain room chat.
BYTE ChatMode = 0;
char ChatModeNick[32] = {};
// The hooks start out null, and each is tested before it is called.
KeyboardConsoleHooks KeyboardConsole = {};

namespace {

constexpr UINT kTypedLine = 1324;
constexpr UINT kCharacterChoiceLine = 1338;
constexpr BYTE kConsoleKey = 186;  // 'º'
constexpr int kLineSize = 512;

// The flood limits: a line repeated within 5 s is refused; the fourth line
// within 5 s mutes the player for 120 s.
constexpr DWORD kRepeatWait = 5000;
// The count is judged at the fourth typed line: up to 5 s after the first it mutes, up to 8 s it
// restarts the window part-filled, and later it clears the count.
constexpr DWORD kCountWindow = 5000;
constexpr DWORD kCountRestart = 8000;
constexpr DWORD kMuteTime = 120000;

struct FloodState {
    char lastLine[kLineSize] = "";
    // Holds the time of the last accepted line, and at a mute the moment it began, from which
    // MuteRefuses measures the 120 s. Zero means not set.
    DWORD lastTime = 0;
    BYTE muted = 0;
    BYTE count = 0;
    DWORD countStart = 0;
};
FloodState Flood;

// The character choice's chat page is open (false without its hook).
bool CharacterChatPageOpen() { return NetGame.chatPageOpen && NetGame.chatPageOpen(); }

// The field of the current front-end screen that takes the keyboard, null when none.
InputManage* ScreenField() { return GameplayUp.screenField ? GameplayUp.screenField() : nullptr; }

struct FieldSpec {
    int x, y, width, maxLength, type, font, flags, extra;
};

struct Rgb {
    int r, g, b;
};
// Indexed by ChatMode, so GetChatModeColour must keep the index below 6.
constexpr Rgb kChatModeColours[6] = {{200, 200, 200}, {0, 180, 0}, {184, 148, 148},
                                     {0, 148, 252},   {0, 250, 0}, {250, 0, 0}};

// Every run of blanks becomes one blank.
void SqueezeBlanks(char* line) {
    // Works in place, since the write position never passes the read position. A blank is skipped
    // when the last character written is one too, so "a   b" becomes "a b" and a leading run
    // shrinks to one blank.
    char* out = line;
    for (const char* p = line; *p; ++p)
        if (!(*p == ' ' && out > line && out[-1] == ' ')) *out++ = *p;
    *out = 0;
}

// The own character's name from the character record, cut at the record's end.
const char* OwnNick() {
    // Static, so the returned pointer stays valid but the next call rewrites its text.
    static char nick[sizeof ClientCharacter];
    std::snprintf(nick, sizeof nick, "%.*s", static_cast<int>(sizeof ClientCharacter - 3),
                  reinterpret_cast<const char*>(ClientCharacter + 2));
    return nick;
}

void Echo(int channel, const char* text) {
    // The text goes in as an argument and not as the format, so a percent sign typed by a player
    // is printed as it is.
    ChatPrintf(channel, "%s", text);
    ChatLog("%s", text);
}

// A line the player typed in a room is also spoken by the player's character.
void EchoRoomLine(const char* line) {
    Echo(6, FormatChatLine(OwnNick(), line));
}

// A muted player's typed line is refused until the mute has run out.
bool MuteRefuses(bool typed) {
    if (!Flood.muted || !typed) return false;
    // The subtraction is unsigned and still holds when the tick count wraps. When the mute ends
    // the count is cleared too, otherwise the next line could mute again at once.
    if (Flood.lastTime && GetTickCount() - Flood.lastTime > kMuteTime) {
        Flood.muted = 0;
        Flood.count = 0;
        return false;
    }
    ConsolePrintf("%s", GetText(1010));
    return true;
}

// The repeat and count limits of a finished line; false when it is refused.
bool PassesFloodLimits(const char* line, bool typed) {
    const DWORD now = GetTickCount();
    if (StrEqualNoCase(line, Flood.lastLine)) {
        if (Flood.lastTime == 0) Flood.lastTime = now;
        const DWORD elapsed = now - Flood.lastTime;
        if (elapsed < kRepeatWait) {
            // After 1500 ms the wait shown is (5000 - 1500) / 1000 = 3 seconds. In the last second
            // this gives 0, and a text without a number is used.
            const int seconds = static_cast<int>((kRepeatWait - elapsed) / 1000);
            if (seconds)
                ConsolePrintf(GetFormat(1011, "%d"), seconds);
            else
                ConsolePrintf("%s", GetText(1012));
            // lastTime is left alone, so repeating a refused line does not lengthen the wait.
            return false;
        }
        Flood.lastTime = now;
    }
    if (typed) {
        if (Flood.count == 0) Flood.countStart = now;
        ++Flood.count;
        // Four different lines at 0, 1, 2 and 3 s mute at the fourth, with 3000 ms elapsed. Had it
        // come at 6 s, the window would restart there with a count of 2, and the second line after
        // it would be judged again.
        if (Flood.count > 3) {
            const DWORD elapsed = now - Flood.countStart;
            if (elapsed <= kCountWindow) {
                Flood.muted = 1;
                // Marks the start of the mute. FinishedLine returns on the refusal and does not
                // overwrite it.
                Flood.lastTime = now;
                ConsolePrintf("%s", GetText(1010));
                return false;
            }
            if (elapsed <= kCountRestart) {
                Flood.countStart = now;
                Flood.count = 2;
            } else {
                Flood.count = 0;
            }
        }
    }
    return true;
}

// Takes ownership of the posted string and frees it right after copying, so the early returns
// below cannot leak it. The copy is cut at 511 characters.
void FinishedLine(char* posted, bool typed) {
    char line[kLineSize];
    std::snprintf(line, sizeof line, "%s", posted ? posted : "");
    std::free(posted);
    SqueezeBlanks(line);
    if (MuteRefuses(typed)) return;
    if (game_status == INFO_MODELOS && CharacterChatPageOpen()) {
        char* copy = CopyString(line);
        // On success the copy belongs to the receiver of the message; if posting fails it is freed
        // here. These lines skip the flood limits and the commands.
        if (copy && !NotifyGame(kCharacterChoiceLine, reinterpret_cast<WPARAM>(copy), 0, 0)) std::free(copy);
        return;
    }
    char run[kLineSize];
    if (char* alias = KeyboardConsole.expandAlias ? KeyboardConsole.expandAlias(line) : nullptr) {
        std::snprintf(run, sizeof run, "%s", alias);
        // An expansion is a heap string handed over to this function.
        std::free(alias);
    } else {
        std::snprintf(run, sizeof run, "%s", line);
    }
    // The limits look at the line as typed, not its expansion, and the line is remembered only
    // after it has passed.
    if (!PassesFloodLimits(line, typed)) return;
    std::snprintf(Flood.lastLine, sizeof Flood.lastLine, "%s", line);
    Flood.lastTime = GetTickCount();
    const int ran = KeyboardConsole.executeCommand ? KeyboardConsole.executeCommand(run, typed ? 0 : 1) : 0;
    // A result of 0 means the line was no command, and the original text, not the expansion, goes
    // out as chat.
    if (ran == 0) SendChatLine(line);
}

}  // namespace

DWORD KeyboardInputProc(HWND, UINT message, WPARAM wParam, DWORD_PTR data, DWORD) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // The key tables are indexed by wParam, so codes from 256 up are kept out.
        if (wParam < 256) {
            // Held keys repeat this message. Only the first one sets KeyHit and counts the key as
            // held.
            if (!KeyDown[wParam]) {
                KeyHit[wParam] = 1;
                ++KeysHeld;
            }
            KeyDown[wParam] = 1;
        }
        if (message == WM_KEYDOWN) ProcessChatKey();
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (wParam < 256) KeyDown[wParam] = KeyHit[wParam] = 0;
        // Stops at zero, since a release can arrive for a key whose press was never seen here.
        if (KeysHeld > 0) --KeysHeld;
        return 0;
    case WM_CHAR:
        if (static_cast<BYTE>(wParam) == kConsoleKey) {
            if (ConsoleOpen)
                CloseConsole();
            else
                OpenConsole();
        } else {
            TypeChatChar(static_cast<BYTE>(wParam));
        }
        return 1;
    case WM_MOUSEWHEEL: {
        // The wheel distance is signed in the high word: 0xFF88 must be read as -120, hence the
        // cast to short.
        const int delta = static_cast<short>(HIWORD(wParam));
        if (delta > 0) WheelScrollUp(delta);
        if (delta < 0) WheelScrollDown(delta);
        return 0;
    }
    case NETMSG_CONNECTEDTOSERVER:
        OwnPlayerId = static_cast<DWORD>(wParam);
        return 1;
    case NETMSG_CONSOLEOUTPUT:
        if (!data)
            AbortGame("BIG CRASH",
                      "ZRN Library tried to give a (NULL) NETMSG_CONSOLEOUTPUT.\nPlease contact technical support.");
        PrintNetConsoleOutput(reinterpret_cast<const char*>(data));
        return 0;
    case kTypedLine:
        // wParam must carry a heap string, which FinishedLine frees. A nonzero data marks a line
        // the player did not type: it escapes the mute and the count, but not the repeat limit.
        FinishedLine(reinterpret_cast<char*>(wParam), data == 0);
        return 0;
    default: return 1;
    }
}

// Without a connection the line is only shown in the console. Otherwise the focused field decides:
// 0 and 1 follow the game state, 2 and 3 go to the multi chat, and with any other focus nothing is
// sent.
void SendChatLine(const char* line) {
    if (!line) return;
    if (GetSessionState(GameConnection) != SESSION_CONNECTED) {
        ConsolePrint(GetFormat(116, "%s"), line);
        return;
    }
    const int focus = GameInput.GetFocus();
    if (focus == 0 || focus == 1) {
        ChatPartnerId = OwnPlayerId;
        switch (game_status) {
        case BRENMOOR:
            // A nonzero return means the chat mode has already sent and echoed the line, so the
            // plain room path is skipped.
            if (SendChatByMode(line)) break;
            SendRoomText(line);
            EchoRoomLine(line);
            // The character speaks the line only while its Status is 0.
            if (ClientEntity && ClientEntity->Status == 0) SpeakEntity(ClientEntity, line);
            break;
        case AJEDREZ:
        case DAMAS:
            if (GameplayUp.boardGameChat) GameplayUp.boardGameChat(line);
            EchoRoomLine(line);
            break;
        case MUS:
        case POKER:
            if (GameplayUp.cardTableChat) GameplayUp.cardTableChat(line);
            EchoRoomLine(line);
            break;
        case COMBATE: SendFightChat(line); break;
        default: break;
        }
    } else if (focus == 2 || focus == 3) {
        SendMultiChatString(line);
    }
}

// Sends the line by ChatMode and echoes it locally. Returns 0 without sending for mode 0 or an
// unknown mode, which leaves the line to the caller.
BYTE SendChatByMode(const char* line) {
    char echo[1024];
    switch (ChatMode) {
    case 1:
        SendServerChatText(line, nullptr);
        std::snprintf(echo, sizeof echo, GetFormat(117, "%s"), line);
        Echo(0, echo);
        return 1;
    case 2:
        SendPrivateMessage(ChatModeNick, line);
        std::snprintf(echo, sizeof echo, GetFormat(118, "%s %s"), ChatModeNick, line);
        Echo(0, echo);
        return 1;
    case 3:
        SendGuildString(line, nullptr);
        std::snprintf(echo, sizeof echo, GetFormat(119, "%s"), line);
        Echo(0, echo);
        return 1;
    case 4:
    case 5:
        SendRoomText(line);
        std::snprintf(echo, sizeof echo, ChatMode == 4 ? "#f%s" : "#d%s", FormatChatLine(OwnNick(), line));
        Echo(6, echo);
        return 1;
    default: return 0;
    }
}

void InitInputFields() {
    // A font that is not loaded counts as height 0. Chat lines sit on the bottom edge: with a
    // height of 14, 477 - 14 puts the first room line at y 463.
    const int lh = FontOf(1) ? FontOf(1)->lineHeight : 0;
    // The position in this table is the field number used by SetFocus and SetText, so the order
    // must not change. Field 5 takes 6 characters for money amounts, and field 6 takes 2 for other
    // amounts.
    const FieldSpec fields[8] = {
        {4, 0, 630, 256, 0, 1, 0, 1},         {2, 477 - lh, 625, 256, 0, 1, 0, 1},
        {22, 193, 464, 256, 0, 1, 0, 1},      {20, 475 - lh, 464, 256, 0, 1, 0, 1},
        {158, 81, 179, 20, 0, 13, 3, 0},      {100, 98, 120, 6, 1, 24, 3, 0},
        {100, 98, 120, 2, 1, 24, 3, 0},       {511, 98, 88, 12, 2, 20, 3, 0},
    };
    GameInput.Create(8);
    for (int i = 0; i < 8; ++i) {
        const FieldSpec& f = fields[i];
        GameInput.SetField(i, f.x, f.y, f.width, f.maxLength, f.type, f.font, static_cast<WORD>(f.flags),
                           static_cast<BYTE>(f.extra));
    }
}

void PlaceWindowChatLine(int, int windowType) {
    const int lh = FontOf(1) ? FontOf(1)->lineHeight : 0;
    int x, y, width;
    switch (windowType) {
    case 4: x = 20, y = 475 - lh, width = 464; break;
    case 5: x = 20, y = 476 - lh, width = 464; break;
    case 6: x = 157, y = 475 - lh, width = 464; break;
    case 9: x = 150, y = 454, width = 454; break;
    case 10: x = 20, y = 475 - lh, width = 464; break;
    case 12: x = 151, y = 466 - lh, width = 454; break;
    case 13: x = 157, y = 475 - lh, width = 464; break;
    default: return;
    }
    char typed[kInputLineSize];
    // What the player has typed is copied before the field moves and put back afterwards, so
    // moving the line does not lose it. An unlisted window type returns earlier and leaves the
    // field where it was.
    std::snprintf(typed, sizeof typed, "%s", InputLine.text);
    GameInput.MoveFocusedField(3, x, y, width, 1);
    if (typed[0]) GameInput.SetText(3, typed);
}

// Drops the old focus first, so a state without a case here ends with no focused field unless an
// amount window is open.
void SetInputFocusForState() {
    GameInput.KillFocus();
    switch (game_status) {
    case BRENMOOR: GameInput.SetFocus(IsInMultiChat() ? 2 : 1, 1); break;
    case AJEDREZ:
    case DAMAS:
    case MUS:
    case POKER:
    case COMBATE: GameInput.SetFocus(1, 1); break;
    case GENERADOR:
    case MENU:
    case CREAR_NUEVA_CUENTA:
        // The front-end screen's field (the generator's name page, the login screen, the new account).
        if (InputManage* field = ScreenField()) field->SetFocus(0, 1);
        break;
    case AUX_LOOP:
        switch (AuxWindowType) {
        case AUXWIN_CLAN_CREATE: GameInput.SetFocus(4, 1); break;
        case AUXWIN_AGENDA:
            if (ChatMode == 2)
                GameInput.SetFocus(7, 1);
            else
                PlaceWindowChatLine(9, 12);
            break;
        case AUXWIN_TRADE:
        case AUXWIN_BANK:
        case AUXWIN_SHOP:
        case AUXWIN_CLAN_INVITE:
        case AUXWIN_BET:
        case AUXWIN_SUPPLY: PlaceWindowChatLine(9, static_cast<int>(AuxWindowType)); break;
        default: break;
        }
        break;
    case INFO_MODELOS:
        if (CharacterChatPageOpen() && GameplayUp.enableCharacterChatInput) GameplayUp.enableCharacterChatInput();
        break;
    default: break;
    }
    // Checked after the state's own choice, so an open amount window takes the keyboard from it.
    // The money window wins if both are open.
    if (FindWin(kMoneyAmountWin))
        GameInput.SetFocus(5, 1);
    else if (FindWin(kAmountWin))
        GameInput.SetFocus(6, 1);
}

void ClearInputFocusForState() {
    // The current front-end screen's field (the generator's name page, the login screen, the new account).
    if (InputManage* field = ScreenField()) field->KillFocus();
}

void FocusChatInput() { GameInput.SetFocus(0, 0); }

WORD GetChatModeColour() {
    const int focus = GameInput.GetFocus();
    Rgb c = kChatModeColours[0];
    // Only room chat shows the mode's colour. Other states, other fields and modes beyond the
    // table use the first colour.
    if (game_status == BRENMOOR && (focus == 0 || focus == 1) && ChatMode < 6) c = kChatModeColours[ChatMode];
    return Rgb16(c.r, c.g, c.b);
}

// Assigning a fresh state also lifts a running mute and forgets the last line.
void ResetFloodLimits() { Flood = FloodState{}; }

void PrintNetConsoleOutput(const char* text) { WinListPrintf(kConsoleWin, "%s", text ? text : ""); }
