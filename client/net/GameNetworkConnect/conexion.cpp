// The game-server connection: game_status 7 (CONEXION) connects and waits on
// the connecting screen for the first room, UpdateNetState acts on the net
// state every frame, and game_status 15 shows why the session ended.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/services/GameStatus.h"
#include "client/services/log.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/world/StateLoop.h"
#include "client/services/settings.h"
#include "client/services/kernelvornhal.h"
#include "client/services/textfile.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPing.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/Tolvark2D.h"
#include "platform/input.h"

// Starts a game-server session, watches it frame by frame and tears it down. InitConexion sends
// the connect request, and FrameConexion repeats until ConnectionDone is set. Each of its frames
// calls UpdateNetState, which branches on NetState; once that reads lost, HandleLostLink asks for
// the session to be closed, waits over further frames until it reads as ended, then moves
// game_status to DESCONECTADO. FrameDisconnected shows the reason and leads back to the login or
// out of the game. GameConnection, game_status and the two Done flags carry the progress between
// frames.
char ServerName[64] = "";
char ServerAddress[256] = "";
DWORD ChosenServerId = 0;
BYTE ConnectionDone = 0, DisconnectDone = 0;

namespace {

// The session's block sizes: each player's definition block (which the log
// calls the protocol version) and its aspect block.
constexpr DWORD kDefinitionBlockSize = 42;
constexpr DWORD kAspectBlockSize = 11;
constexpr std::size_t kRecordServerId = 101;

// Upper-cases a Windows-1252 text in place (letters of both halves).
void UpperCp1252(char* text) {
    // The bytes are read as unsigned because plain char may be signed, and the comparisons from
    // 0x9A up would then fail.
    for (auto* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
        const unsigned char c = *p;
        // Lower and upper case lie 0x20 apart here, so 0xE9 becomes 0xC9; 0xF7 is the division
        // sign, not a letter, and stays.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) *p = static_cast<unsigned char>(c - 0x20);
        else if (c == 0x9A || c == 0x9C || c == 0x9E) *p = static_cast<unsigned char>(c - 0x10);
        else if (c == 0xFF) *p = 0x9F;
    }
}

// Clears the hit as it reports it, so one key press is acted on once and not again by a later
// check.
bool TakeKey(int key) {
    if (!KeyHit[key]) return false;
    KeyHit[key] = 0;
    return true;
}

void FillBlack() {
    if (BackBlock && BackBlock->surface) FillRect(BackBlock->surface, 0, 0, 640, 480, 0);
}

// Centres on x = 320, the middle of the 640-pixel screen: a text 101 pixels wide starts at 320 -
// 50 = 270.
void Centred(int font, int y, const char* text) {
    if (!BackBlock) return;
    UseFontOwnColours(font, text);
    PrintFontTextShadow(font, BackBlock, 320 - GetTextWidth(font, text) / 2, y, text, 1, 1);
}

// The link-problems screen: the seconds left before the link counts as lost.
void DrawLinkProblems() {
    FillBlack();
    Centred(15, 213, GetText(153));
    Centred(20, 243, LinkCountdownText());
    Centred(20, 260, GetText(155));
    // Tests whether the key is held and clears nothing, unlike TakeKey.
    if (KeyDown[VK_ESCAPE]) SetNetState(NETSTATE_LOST);
}

// A lost link: the running screen is left so that the world (or the connect)
// ends the game and shows the disconnected screen.
void HandleLostLink() {
    FillBlack();
    switch (game_status) {
    case BRENMOOR:
    case CONEXION: {
        // This branch is passed through on several frames: a session still open gets a close
        // request, a leaving one just shows text 143, and only an ended one lets the game be freed
        // and the status change.
        const DWORD state = GetSessionState(GameConnection);
        if (state == SESSION_UNKNOWN || state == SESSION_CONNECTFAILED || state == SESSION_CLOSED ||
            state == SESSION_LOST) {
            // Noted before freeMainGame runs and game_status is overwritten, since only the
            // connecting screen waits on ConnectionDone.
            const bool connecting = game_status == CONEXION;
            if (StateLoop.freeMainGame) StateLoop.freeMainGame();
            EndWorldLoop = 1;
            RoomRunning = 0;
            if (connecting) ConnectionDone = 1;
            game_status = DESCONECTADO;
        } else if (state == SESSION_LEAVING) {
            Centred(15, 215, GetText(143));
        } else {
            CloseGameConnection();
        }
        break;
    }
    default:
        if (NetGame.leaveScreenForLostLink) NetGame.leaveScreenForLostLink();
        break;
    }
}

}  // namespace

const char* LinkCountdownText() {
    static char line[256];
    // The comparison keeps the unsigned subtraction from wrapping once the silence passes the
    // limit. Division drops part seconds: with a limit of 10000 and a silence of 7500 it gives 2,
    // and under 1000 left it gives 0, which selects text 140.
    const DWORD left = LinkSilence < LinkDroppedTime ? (LinkDroppedTime - LinkSilence) / 1000 : 0;
    std::snprintf(line, sizeof line, GetFormat(left == 0 || LinkSilence > LinkDroppedTime ? 140 : 154, "%d"),
                  static_cast<int>(left));
    return line;
}

DWORD GameServerIdToConnect() {
    if (GameMasterAccount) return ChosenServerId;
    // Builds the id from four bytes, lowest first: 34 12 00 00 in hex gives 0x1234. The top byte
    // is cast to DWORD before the shift so that it cannot run into the sign bit of an int.
    return ClientCharacter[kRecordServerId] | ClientCharacter[kRecordServerId + 1] << 8 |
           ClientCharacter[kRecordServerId + 2] << 16 | static_cast<DWORD>(ClientCharacter[kRecordServerId + 3]) << 24;
}

bool InitializeNetworkSys() {
    ClientDebugLog("InitializeNetworkSys()");
    if (StateLoop.initGameProcs) StateLoop.initGameProcs();
    // The range test must come before the slot is indexed. A slot whose first byte is 0 leaves
    // ClientCharacter as it was. The copy has to precede GameServerIdToConnect and the nick below,
    // which both read it.
    if (SelectedSlot >= 0 && SelectedSlot < static_cast<int>(CharacterRecord::kSlots) &&
        CharacterSlots[SelectedSlot].bytes[0])
        std::memcpy(ClientCharacter, CharacterSlots[SelectedSlot].bytes.data(), sizeof ClientCharacter);
    ClientDebugLog("#n[][][] #aConnecting to #n%s #ausing ProtocolVersion #n%d", ServerAddress,
                   static_cast<int>(kDefinitionBlockSize));
    const DWORD serverId = GameServerIdToConnect();
    char nick[13];
    // The precision stops the read after 12 bytes even if the name in the record has no NUL there;
    // the thirteenth byte of nick is for the terminator.
    std::snprintf(nick, sizeof nick, "%.*s", 12, reinterpret_cast<const char*>(ClientCharacter + 2));
    GameConnection = NetworkCommand(NETCMD_CONNECT, reinterpret_cast<DWORD_PTR>(ServerAddress),
                                    reinterpret_cast<DWORD_PTR>(nick), kDefinitionBlockSize, kAspectBlockSize,
                                    serverId, ClientPort);
    return true;
}

// ---- game_status CONEXION ----

int InitConexion() {
    std::free(MotdText);
    // Nulled so that a later free or test of MotdText does not meet the released block.
    MotdText = nullptr;
    ClientDebugLog("InitConexión...");
    InitializeNetworkSys();
    if (NetGame.setLoginLayout) NetGame.setLoginLayout(2);
    UpperCp1252(ServerName);
    std::snprintf(ConnectingTexts[0], sizeof ConnectingTexts[0], "%s %s", GetText(971), ServerName);
    std::snprintf(ConnectingTexts[1], sizeof ConnectingTexts[1], GetFormat(972, "%s"), ServerName);
    ShowMouseCursor(0);
    return 1;
}

int FrameConexion() {
    DrawConnectingScreen(NetGame.loginLayout ? NetGame.loginLayout() : 0);
    if (TakeKey(VK_ESCAPE)) SetNetState(NETSTATE_LOST);
    // Runs after the connecting screen is drawn, so the link screens paint over it, and before the
    // ConnectionDone test, so a link that ends here leaves the loop in this same frame.
    UpdateNetState();
    ProcessWinMouse();
    if (ConsoleOpen && IsTextInputActive()) DrawTextInput(0);
    if (ConnectionDone) {
        ClearConnectingTexts();
        return 0;
    }
    return 1;
}

int EndConexion() { return 1; }

void CloseGameConnection() {
    StopPing();
    const DWORD state = GetSessionState(GameConnection);
    // NETCMD_LEAVE2 is kept for a connect that has not completed; outside CONEXION the session is
    // left with NETCMD_LEAVE whatever its state.
    if (state == SESSION_CONNECTED || game_status != CONEXION) {
        NetConsolePrintf("%s", GetText(143));
        NetConsolePrintf("NetStatus[%u]", static_cast<unsigned>(state));
        NetworkCommand(NETCMD_LEAVE, GameConnection);
    } else {
        NetworkCommand(NETCMD_LEAVE2, GameConnection);
    }
}

void UpdateNetState() {
    switch (NetState) {
    case NETSTATE_NORMAL:
        UpdatePlayerComs();
        if (TakeKey(VK_MULTIPLY) && NetGame.takeScreenshot) NetGame.takeScreenshot();
        break;
    case NETSTATE_PROBLEMS: DrawLinkProblems(); break;
    case NETSTATE_LOST: HandleLostLink(); break;
    default: break;
    }
}

// ---- game_status DESCONECTADO: the disconnected screen ----

int FrameDisconnected() {
    // Both keys are taken before the test, because a short-circuit would leave the second hit
    // pending when both were pressed.
    const bool space = TakeKey(VK_SPACE), enter = TakeKey(VK_RETURN);
    if (space || enter) {
        DisconnectDone = 1;
        ReturnToLogin();
    }
    if (TakeKey(VK_ESCAPE)) {
        DisconnectDone = 1;
        game_status = SALIR_DE_JUEGO;
    }
    FillBlack();
    if (!DisconnectText[0]) {
        // With no reason to show, the screen goes straight back to the login, unless a key above
        // has already decided where to go.
        if (!DisconnectDone) ReturnToLogin();
        DisconnectDone = 1;
    } else {
        const int h13 = GetFontLineHeight(13), h20 = GetFontLineHeight(20);
        // With line heights of 20 for font 13 and 16 for font 20, the three lines start at 225,
        // 245 and 261.
        const int y = (480 - h13) / 2 - 5;
        Centred(13, y, DisconnectText);
        Centred(20, y + h13, GetText(567));
        Centred(20, y + h13 + h20, GetText(568));
    }
    ProcessWinMouse();
    DrawMouseCursor();
    return DisconnectDone ? 0 : 1;
}

int EndDisconnected() {
    if (game_status == SALIR_DE_JUEGO) {
        FillBlack();
        PresentFrame();
    }
    return 1;
}

DWORD FindPlayerIdByName(const char* name) {
    if (!name || !GameConnection) return 0;
    // The id array belongs to this function and is freed below; it may be null, which the loop
    // tests and free accepts.
    DWORD* ids = GetPlayerIds(GameConnection);
    const DWORD count = GetPlayerCount(GameConnection);
    DWORD found = 0;
    for (DWORD i = 0; ids && i < count && !found; ++i)
        if (EqualsNoCase(GetPlayerName(ids[i], GameConnection), name)) found = ids[i];
    std::free(ids);
    return found;
}
