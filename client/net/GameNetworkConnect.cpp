// The login-server conversation: the LOGIN_CONEXION screen, the login events
// and the connecting screen. The lists live in GameNetworkConnect/lists.cpp.

#include "client/toolkit/LoadingScreen.h"
#include "client/net/GameNetworkConnect.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Orvane/AppFrame.h"
#include "Orvane/Video.h"
#include "WQBLibrary/Login.h"
#include "WQBLibrary/LoginEvents.h"
#include "ZRN2Library/ZRN2.h"
#include "client/services/GameStatus.h"
#include "client/services/log.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/services/Program.h"
#include "client/services/settings.h"
#include "client/services/kernelvornhal.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/net/GameNetwork.h"
#include "platform/input.h"
#include "client/toolkit/Tolvark2D.h"
#include "platform/byteorder.h"
#include "platform/profile.h"

// Progress of the login conversation: 0 idle, 1 once InitializeLoginNetworkSys has found an
// address, 2 accepted, 3 rejected or kicked. ClientLoginProc acts on a connect or a failed connect
// only in state 1, and OnDisconnected reads 3 to learn that the player has already been told why.
DWORD LoginState = 0;
// In mode 0 InitializeLoginNetworkSys sends the connect command and the connected event goes on to
// send the credentials. Mode 2 makes OnDisconnected hand over the chosen character's objects and
// go on to CONEXION instead of the menu.
DWORD LoginConnectMode = 0;
BYTE LoginScreenDone = 0;
BYTE LoginServerMissing = 0;
// Holds "#" when Servers.INI names no address, because that is the default passed to the profile
// read.
char LoginServerAddress[512] = "";
// LoginWaitTime doubles as a flag: 0 means the wait for a missing server address has not begun.
float LoginWaitStart = 0, LoginWaitTime = 0;
CharacterRecord CharacterSlots[CharacterRecord::kSlots];
DWORD AccountId = 0;
int SelectedSlot = 0;
BYTE GameMasterAccount = 0;
// Owned heap text released with std::free; null means there is no message. StoreMotd replaces it.
char* MotdText = nullptr;
BYTE MotdChanged = 0;
char ConnectingTexts[kConnectingTextCount][kConnectingTextSize] = {};
BLOCK* ConnectingImage = nullptr;
// Number of leading characters of the address line left in the base font; the rest is drawn over
// in the second font, which gives the moving sweep.
WORD SweepPos = 0;
DWORD SweepTick = 0;

DWORD GameConnection = 0;
BYTE ClientCharacter[337] = {};

namespace {

constexpr char kConnectingImage[] = "data\\nuevo\\nuevocargando.pcx";
constexpr DWORD kStatusMs = 30000;
constexpr std::size_t kMotdMax = 512;
// Byte offsets into a character record's raw bytes. Both are odd, so the values are read through
// plat::LoadU32 and not through a cast pointer.
constexpr std::size_t kServerIdAt = 101;
constexpr std::size_t kClanIdAt = 81;

// 0 means the procedure is not registered; InitializeLoginNetworkSys registers only then, so
// repeated starts do not register it twice.
DWORD LoginProcId = 0;

// The character choice's chat page window.
constexpr int kChatPageWindow = 9;

// What the login conversation asks of the front-end screens and their windows (the game's hooks).
void SetMenuState(DWORD state) {
    // This wrapper and those below accept an unset hook: the actions then do nothing, and the
    // queries answer false or 0.
    if (NetGame.setMenuState) NetGame.setMenuState(state);
}
void SetLoginStatus(const char* text, DWORD durationMs) {
    if (NetGame.setLoginStatus) NetGame.setLoginStatus(text, durationMs);
}
void EndScreen(GameStatus status) {
    if (NetGame.endScreen) NetGame.endScreen(status);
}
void OpenNoticeWin(const char* text) {
    if (NetGame.noticeWin) NetGame.noticeWin(text);
}
bool ChatPageOpen() { return NetGame.chatPageOpen && NetGame.chatPageOpen(); }
bool ChannelJoining() { return NetGame.channelJoining && NetGame.channelJoining(); }
void RefreshChoiceButtons(BYTE withStatus) {
    if (NetGame.refreshChoiceButtons) NetGame.refreshChoiceButtons(withStatus);
}
void RebuildServerWins() {
    if (NetGame.rebuildServerWins) NetGame.rebuildServerWins();
}
BYTE LoginLayout() { return NetGame.loginLayout ? NetGame.loginLayout() : 0; }

// The character-choice slot a message names, or -1 (logged) when it names none.
int CheckedSlot(unsigned slot, const char* message) {
    // The parameter is unsigned, so a negative number cast to it becomes very large (-1 becomes
    // 4294967295) and fails this one comparison too. Callers must test for -1 before they index
    // CharacterSlots.
    if (slot < CharacterRecord::kSlots) return static_cast<int>(slot);
    ClientDebugLog("%s: slot %u is not a character slot; dropped", message, slot);
    return -1;
}

void NormalCursor() {
    SetMouseCursor(0, 0, 0);
    ShowMouseCursor(1);
}

// Back to the login screen.
void BackToLogin() {
    LoginScreenDone = 1;
    game_status = MENU;
    SetMenuState(3);
}

void SendDisconnect() {
    LoginCommand(LOGINCMD_DISCONNECT);
    ClientDebugLog("Sent LOGINMSG_DISCONNECT");
}

}  // namespace

// The end of one login, at the login server's disconnect (OnDisconnected) and
// at a connect it refused (ConnectFailed): the login lists (channels with the
// current one, the channel's players, servers, block lists), the object lists
// of the account's character records (the records stay for the game server's
// connect), then the login library and its message procedure.
void FreeLogin() {
    FreeChannelList();
    FreeNickList(ChannelPlayers, ChannelPlayerCount);
    FreeServerList();
    FreeBlockLists();
    for (CharacterRecord& r : CharacterSlots) {
        // The stored count in the raw bytes is zeroed together with the list, so that the record
        // does not claim objects it no longer holds.
        if (r.listA.empty()) continue;
        r.listA.clear();
        plat::StoreU16(r.bytes.data() + CharacterRecord::kListACount, 0);
    }
    ShutdownLoginNetworkSys();
}

namespace {

// Unlike OnDisconnected, this path runs with no connection made, so it shows a notice window,
// resets the state itself and then frees the login. It is called from ClientLoginProc, which
// FreeLogin unregisters while that call is still running.
void ConnectFailed(int noticeText) {
    OpenNoticeWin(GetText(noticeText));
    NormalCursor();
    LoginState = 0;
    FreeLogin();
    BackToLogin();
}

// A null text gives an empty string. The cast to unsigned char is needed because toupper is
// undefined for negative values, which accented letters can have where char is signed.
std::string Upper(const char* text) {
    std::string out(text ? text : "");
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Null clears the line and a longer text is cut to the buffer. The line index is not checked, so
// callers must stay below kConnectingTextCount.
void SetConnectingText(int line, const char* text) {
    std::snprintf(ConnectingTexts[line], kConnectingTextSize, "%s", text ? text : "");
}

// Takes a copy, so the caller still frees its own text. MotdChanged is raised only when a message
// replaces one already held: the first message does not raise it, nor does one that follows an
// empty message, since the empty one set MotdText to null.
void StoreMotd(const char* text) {
    if (!text || !*text) {
        std::free(MotdText);
        MotdText = nullptr;
        ClientDebugLog("#rEmpty MOTD");
        return;
    }
    ClientDebugLog("#rMOTD received <%s>", text);
    char formatted[kMotdMax];
    // The "#n" prefix and the terminator use 3 of the 512 bytes, so up to 509 characters of the
    // message are kept and the rest is cut.
    std::snprintf(formatted, sizeof formatted, "#n%s", text);
    if (MotdText) {
        MotdChanged = 1;
        std::free(MotdText);
    }
    MotdText = CopyString(formatted);
}

void OnLoginAccepted(const AccountData& account) {
    LoginState = 2;
    for (std::size_t i = 0; i < CharacterRecord::kSlots; ++i) CharacterSlots[i] = account.characters[i];
    AccountId = account.account;
    // Read as signed so that the stored values 0xFFFFFFFF and 0xFFFFFFFE compare as -1 and -2, the
    // two that mark a GameMaster account. Only the first slot's record is examined.
    const auto clan = static_cast<std::int32_t>(plat::LoadU32(CharacterSlots[0].bytes.data() + kClanIdAt));
    GameMasterAccount = clan == -1 || clan == -2;
    if (GameMasterAccount) ClientDebugLog("#fLogged in using a GameMaster account");
    // Makes FrameLoginConexion return 0, while game_status already names the character choice as
    // the next screen.
    LoginScreenDone = 1;
    game_status = INFO_MODELOS;
}

void OnLoginRejected(unsigned reason) {
    SendDisconnect();
    // State 3 makes the disconnect that follows print a chat line and leave the menu state and
    // login status alone.
    LoginState = 3;
    // Indexed by the reason, 0 to 4: reasons 0 and 1 share text 906, and reason 3 gives 907. A
    // reason beyond the table, other than kRejectBadAccountData, opens no notice but still returns
    // to the login screen.
    static const int kReasonText[] = {906, 906, 564, 907, 566};
    if (reason < sizeof kReasonText / sizeof kReasonText[0]) {
        OpenNoticeWin(GetText(kReasonText[reason]));
    } else if (reason == kRejectBadAccountData) {
        // The library could not read the account the server sent.
        char text[256];
        std::snprintf(text, sizeof text, GetFormat(115, "%s"), "LOGINMSG_LOGINACCEPTED");
        OpenNoticeWin(text);
    }
    BackToLogin();
}

// Sets the menu as the destination first, then lets mode 2 override it with CONEXION when the
// selected slot is valid. FreeLogin comes last because the steps before it still use the character
// records.
void OnDisconnected() {
    if (LoginState == 3) {
        NetChatPrintf(0, "%s", GetText(143));
    } else {
        // Reached when no rejection or kick came before, so the player has to be told here that
        // the connection ended.
        SetMenuState(LoginConnectMode == 0 ? 3 : 0);
        SetLoginStatus(GetText(162), kStatusMs);
    }
    game_status = MENU;
    LoginScreenDone = 1;
    EndScreen(INFO_MODELOS);
    EndScreen(CREAR_NUEVA_CUENTA);
    EndScreen(GENERADOR);
    LoginState = 0;
    // Leaving for a game server: the chosen character's objects go with it.
    if (LoginConnectMode == 2 && SelectedSlot >= 0 && SelectedSlot < static_cast<int>(CharacterRecord::kSlots)) {
        // Must run before FreeLogin, which clears listA in the character records; afterwards there
        // would be nothing left to hand over.
        if (NetGame.takeCharacterObjects) NetGame.takeCharacterObjects(CharacterSlots[SelectedSlot].listA);
        EndScreen(INFO_MODELOS);
        game_status = CONEXION;
    }
    FreeLogin();
}

void OnServerAdded(DWORD id, const ServerInfo& info) {
    ClientDebugLog("Received LOGINMSG_SERVERADDED <%s> <%s> (%d)", info.name.c_str(), info.address.c_str(),
                   static_cast<int>(id));
    // The server enters the list before the buttons and server windows are refreshed, so those
    // hooks run with the new entry in place.
    AddServer(info.name.c_str(), info.address.c_str(), info.kind, id, info.value);
    if (game_status == INFO_MODELOS && SelectedSlot >= 0 && SelectedSlot < static_cast<int>(CharacterRecord::kSlots) &&
        plat::LoadU32(CharacterSlots[SelectedSlot].bytes.data() + kServerIdAt) == id)
        if (NetGame.showSelectedServerName) NetGame.showSelectedServerName(info.name.c_str());
    RefreshChoiceButtons(0);
    RebuildServerWins();
}

// A count of 0 sends a GameMaster account to GENERADOR and gives other accounts a status text. Any
// other count reads the block lists before CREAR_NUEVA_CUENTA becomes the current screen. The
// block stays the caller's to release.
void OnAvailableServers(unsigned count, const LoginDataBlock* block) {
    ClientDebugLog("Received LOGINMSG_AVAILABLESERVERS (%d)", static_cast<int>(count));
    if (count == 0) {
        if (GameMasterAccount) {
            EndScreen(INFO_MODELOS);
            game_status = GENERADOR;
            if (NetGame.generadorFirstPage) NetGame.generadorFirstPage();
        } else {
            SetLoginStatus(GetText(180), kStatusMs);
        }
    } else {
        LeechBlockListsInfoPacket(block, count);
        EndScreen(INFO_MODELOS);
        game_status = CREAR_NUEVA_CUENTA;
    }
    NormalCursor();
}

// Chat lines of the login room go to the console, and to the chat page's
// window while it is open and no channel change runs.
void ChatPageLine(const char* line) {
    // The line holds text from other players, so it is passed as an argument to "%s"; used as the
    // format itself, a percent sign in it would be interpreted.
    NetChatPrintf(0, "%s", line);
    if (ChatPageOpen() && !ChannelJoining()) WinListPrintf(kChatPageWindow, "%s", line);
}

}  // namespace

// ---- Start and end -------------------------------------------------------------------------

bool InitializeLoginNetworkSys() {
    // Returns false when no server address is configured. The library is initialised and the
    // procedure registered by then, so ShutdownLoginNetworkSys is still needed after a false
    // result.
    ClientDebugLog("Initializing LoginNetworkSys");
    InitLoginSystem();
    if (!LoginProcId) LoginProcId = RegisterProc(ClientLoginProc);
    char path[512];
    // The game folder (a bare name would be the Windows folder's).
    std::snprintf(path, sizeof path, "%sServers.INI", BaseDir[0] ? BaseDir : ".\\");
    GetPrivateProfileStringA("LoginServer", "IP", "#", LoginServerAddress, sizeof LoginServerAddress, path);
    // Only the first character is tested, so a configured value that begins with '#' also counts
    // as missing.
    if (LoginServerAddress[0] == '#') {
        LoginServerMissing = 1;
        SetLoginStatus(GetText(156), 0);
        DrawCaption(LoadingImage, nullptr, NetGame.loginStatusLine ? NetGame.loginStatusLine() : "", 6, 320, 410, 1, 1);
        return false;
    }
    LoginServerMissing = 0;
    // Other modes send no connect command from here, yet the state still becomes 1 below.
    if (LoginConnectMode == 0) {
        LoginCommand(LOGINCMD_CONNECT, reinterpret_cast<DWORD_PTR>(NetGame.loginName ? NetGame.loginName() : ""),
                     reinterpret_cast<DWORD_PTR>(LoginServerAddress), ClientPort);
        ClientDebugLog("Sent LOGINCMD_CONNECT");
    }
    LoginState = 1;
    return true;
}

void ShutdownLoginNetworkSys() {
    if (LoginProcId) UnregisterProc(LoginProcId);
    // Cleared so that the next InitializeLoginNetworkSys registers the procedure again.
    LoginProcId = 0;
    ShutdownLoginSystem();
}

int InitLoginConexion() {
    ClientDebugLog("InitLoginConexión()...");
    // The result is not needed here: a missing address leaves LoginServerMissing set, and
    // FrameLoginConexion acts on that.
    InitializeLoginNetworkSys();
    ClearConnectingTexts();
    SetConnectingText(0, GetText(NetGame.loginReconnect && NetGame.loginReconnect() ? 900 : 901));
    char line[kConnectingTextSize];
    if (ClientPort)
        std::snprintf(line, sizeof line, GetFormat(902, "%s:%u"), LoginServerAddress, static_cast<unsigned>(ClientPort));
    else
        std::snprintf(line, sizeof line, GetFormat(903, "%s"), LoginServerAddress);
    SetConnectingText(1, line);
    ShowMouseCursor(0);
    return 1;
}

// Returns 1 to keep the screen running and 0 to end it. It ends when LoginScreenDone is set by a
// login event, or when the wait for a missing address runs out.
int FrameLoginConexion() {
    if (LoginServerMissing) {
        const float now = static_cast<float>(GetTimer());
        // The first frame without an address starts the wait. Started at 12000, it ends on the
        // first frame whose timer is above 17000; the time is then set back to 0 so that a later
        // visit starts a new wait.
        if (LoginWaitTime == 0) {
            LoginWaitTime = 5000;
            LoginWaitStart = now;
        }
        if (now > LoginWaitStart + LoginWaitTime) {
            LoginWaitTime = 0;
            game_status = MENU;
            SetMenuState(3);
            return 0;
        }
    }
    DrawConnectingScreen(LoginLayout());
    if (KeyHit[VK_ESCAPE]) {
        // Consumed here so that one press sends one abort command and not one per frame.
        KeyHit[VK_ESCAPE] = 0;
        LoginCommand(LOGINCMD_ABORTUPDATE);
    }
    return LoginScreenDone ? 0 : 1;
}

int EndLoginConexion() {
    // Both pointers are nulled after the release, so a second call does nothing and
    // DrawConnectingScreen loads its picture again when it next needs it.
    if (LoadingImage) FreeBlock(LoadingImage);
    LoadingImage = nullptr;
    if (ConnectingImage) FreeBlock(ConnectingImage);
    ConnectingImage = nullptr;
    return 1;
}

void ReturnToLogin() {
    // With ForceLogin empty the client reconnects at once in mode 0; otherwise it goes to the menu
    // and the connection mode stays as it was.
    if (!ForceLogin[0]) {
        game_status = LOGIN_CONEXION;
        LoginConnectMode = 0;
        if (NetGame.markLoginReconnect) NetGame.markLoginReconnect();
        Camping = 0;
        CampingStart = 0;
    } else {
        game_status = MENU;
        SetMenuState(3);
    }
}

// ---- The login events ------------------------------------------------------------------------

DWORD ClientLoginProc(HWND, UINT message, WPARAM wParam, DWORD_PTR data, DWORD) {
    // Pointers carried by the events belong to this procedure: plain texts are released with
    // std::free and structures are taken into a unique_ptr. A new case or early return must keep
    // to that, also when the event itself is ignored.
    const auto lParam = static_cast<LPARAM>(data);
    switch (message) {
    case LOGINMSG_CHANNEL: {
        auto* name = reinterpret_cast<char*>(wParam);
        AddChannelToList(name, static_cast<WORD>(lParam));
        std::free(name);
        return 1;
    }
    case LOGINMSG_CHANNELREMOVED: RemoveChannel(static_cast<DWORD>(wParam)); return 1;
    case LOGINMSG_PLAYERADDED: {
        auto* name = reinterpret_cast<char*>(wParam);
        // With the chat page closed the name is not recorded, only freed. While a channel change
        // runs, names are added without an announcement or a sort for each.
        if (ChatPageOpen() && name) {
            AddNameToList(ChannelPlayers, ChannelPlayerCount, name, static_cast<DWORD>(lParam));
            if (NetGame.chatPageAddPlayer) NetGame.chatPageAddPlayer(name);
            if (!ChannelJoining()) {
                WinListPrintf(kChatPageWindow, GetFormat(167, "%s"), name);
                if (NetGame.sortChatPagePlayers) NetGame.sortChatPagePlayers();
            }
        }
        std::free(name);
        return 1;
    }
    case LOGINMSG_PLAYERREMOVED: {
        const auto id = static_cast<DWORD>(wParam);
        // The record is looked up and its nick used before RemoveNameById, which takes the entry
        // out of the list.
        if (NickRecord* r = FindNameById(ChannelPlayers, id); r && ChatPageOpen()) {
            if (NetGame.chatPageRemovePlayer) NetGame.chatPageRemovePlayer(r->nick);
            if (!ChannelJoining()) WinListPrintf(kChatPageWindow, GetFormat(168, "%s"), r->nick);
        }
        // Runs whether or not the chat page is open, so the list does not keep a player who has
        // left.
        RemoveNameById(ChannelPlayers, ChannelPlayerCount, id);
        return 1;
    }
    case LOGINMSG_ROOMCHAT: {
        auto* text = reinterpret_cast<char*>(lParam);
        const char* sender = GetLoginPlayerName(static_cast<DWORD>(wParam));
        char line[1024];
        std::snprintf(line, sizeof line, "<%s> %s", sender ? sender : "", text ? text : "");
        ChatPageLine(line);
        std::free(text);
        return 1;
    }
    case LOGINMSG_SYSTEMTEXT: {
        auto* text = reinterpret_cast<char*>(wParam);
        char line[1024];
        std::snprintf(line, sizeof line, "#l[%s] #a%s", GetText(974), text ? text : "");
        ChatPageLine(line);
        std::free(text);
        return 1;
    }
    case LOGINMSG_CONNECTED: {
        // A connect event that arrives in another state or mode is ignored, so credentials are
        // sent only for a login this client is waiting on.
        if (LoginState != 1 || LoginConnectMode != 0) return 1;
        const std::string host = Upper(LoginServerAddress);
        char line[kConnectingTextSize];
        // The port is named only when the settings choose one, as while connecting.
        if (ClientPort)
            std::snprintf(line, sizeof line, GetFormat(905, "%s:%u"), host.c_str(), static_cast<unsigned>(ClientPort));
        else
            std::snprintf(line, sizeof line, GetFormat(904, "%s"), host.c_str());
        SetConnectingText(1, line);
        SetConnectingText(2, GetText(561));
        // Drawn and presented at once, so the new step is on screen before the login command is
        // issued.
        DrawConnectingScreen(LoginLayout());
        PresentFrame();
        std::vector<BYTE> credentials = NetGame.loginPacketData ? NetGame.loginPacketData() : std::vector<BYTE>{};
        // The command receives a pointer into this vector, so the wipe hook may run only after the
        // call returns.
        LoginCommand(LOGINCMD_DOLOGIN, reinterpret_cast<DWORD_PTR>(credentials.data()), credentials.size());
        if (NetGame.wipeLoginPacketData) NetGame.wipeLoginPacketData(credentials);
        ClientDebugLog("Sent LOGINCMD_DOLOGIN");
        return 1;
    }
    case LOGINMSG_DISCONNECTED: OnDisconnected(); return 1;
    case LOGINMSG_CONNECTIONFAILED:
        // A failure reported after the login has moved on is ignored; otherwise it would free the
        // lists of a login in progress.
        if (LoginState != 1) return 1;
        NetChatPrintf(0, "%s", GetText(163));
        ConnectFailed(562);
        return 1;
    case LOGINMSG_SERVERLOCKED: ConnectFailed(973); return 1;
    case LOGINMSG_LOGINACCEPTED: {
        std::unique_ptr<AccountData> account(reinterpret_cast<AccountData*>(wParam));
        if (account) OnLoginAccepted(*account);
        return 1;
    }
    case LOGINMSG_LOGINREJECTED: OnLoginRejected(static_cast<unsigned>(wParam)); return 1;
    case LOGINMSG_CHARCREATED: {
        std::unique_ptr<NewCharacter> created(reinterpret_cast<NewCharacter*>(wParam));
        // The slot is checked before it is used as an index. A dropped message still releases its
        // record through the unique_ptr.
        if (!created || CheckedSlot(created->slot, "LOGINMSG_CHARCREATED") < 0) return 1;
        CharacterSlots[created->slot] = std::move(created->record);
        game_status = INFO_MODELOS;
        EndScreen(GENERADOR);
        NormalCursor();
        return 1;
    }
    case LOGINMSG_CHARDELETED: {
        const int slot = CheckedSlot(static_cast<unsigned>(wParam), "LOGINMSG_CHARDELETED");
        // Only the hook is told; this case does not change CharacterSlots itself.
        if (slot >= 0 && NetGame.emptyChoiceSlot) NetGame.emptyChoiceSlot(static_cast<BYTE>(slot));
        return 1;
    }
    case LOGINMSG_CHARERROR:
        SetLoginStatus(GetText(160), kStatusMs);
        NormalCursor();
        return 1;
    case LOGINMSG_ENTEREDINROOM: {
        ChannelRecord* channel = FindChannelById(static_cast<DWORD>(wParam));
        if (!channel || !ChatPageOpen()) return 1;
        // Points at the entry inside the channel list, not at a copy, so it is valid only as long
        // as that entry is.
        CurrentChannel = channel;
        if (NetGame.channelEntered) NetGame.channelEntered(channel);
        return 0;
    }
    case LOGINMSG_SERVERADDED: {
        std::unique_ptr<ServerInfo> info(reinterpret_cast<ServerInfo*>(lParam));
        if (info) OnServerAdded(static_cast<DWORD>(wParam), *info);
        return 1;
    }
    case LOGINMSG_SERVERREMOVED:
        ClientDebugLog("Received LOGINMSG_SERVERREMOVED (%d)", static_cast<int>(wParam));
        RemoveServer(static_cast<DWORD>(wParam));
        RefreshChoiceButtons(1);
        RebuildServerWins();
        return 1;
    case LOGINMSG_AVAILABLESERVERS: {
        std::unique_ptr<LoginDataBlock> block(reinterpret_cast<LoginDataBlock*>(lParam));
        // The count is the low byte of wParam, so it lies between 0 and 255.
        OnAvailableServers(static_cast<BYTE>(wParam), block.get());
        return 1;
    }
    case LOGINMSG_ROOMDATA: std::free(reinterpret_cast<char*>(wParam)); return 0;
    // The library's status lines and renamed players are not shown here, but
    // their texts are the receiver's to free; no later procedure sees them.
    case UPDATEMSG_STATUS:
    case LOGINMSG_PLAYERNAMECHANGED: FreeLoginEventData(message, wParam, lParam); return 0;
    case LOGINMSG_KICKED:
        SetLoginStatus(GetText(166), kStatusMs);
        // With state 3 the coming disconnect is written to chat; in another state OnDisconnected
        // would replace the kick text with its own status.
        LoginState = 3;
        NormalCursor();
        SendDisconnect();
        return 1;
    case LOGINMSG_OFFENCESLIST: {
        std::unique_ptr<LoginDataBlock> block(reinterpret_cast<LoginDataBlock*>(wParam));
        LeechClassInfoPacket(block.get());
        RefreshChoiceButtons(0);
        return 1;
    }
    case LOGINMSG_TEXT: {
        auto* text = reinterpret_cast<char*>(wParam);
        StoreMotd(text);
        std::free(text);
        return 1;
    }
    default: return 1;
    }
}

// ---- The connecting screen ---------------------------------------------------------------------

void ClearConnectingTexts() {
    for (auto& line : ConnectingTexts) line[0] = 0;
    // A zero tick makes the sweep due for a step on the next drawing; SweepPos keeps its value.
    SweepTick = 0;
}

namespace {

void Centred(int font, int y, const char* text) {
    UseFontOwnColours(font, text);
    // 320 is the middle of the 640-pixel screen: a text 100 pixels wide starts at x 270.
    PrintFontTextShadow(font, BackBlock, 320 - GetTextWidth(font, text) / 2, y, text, 1, 1);
}

}  // namespace

void DrawConnectingScreen(BYTE layout) {
    if (!BackBlock || !BackBlock->surface) return;
    const WORD key = Rgb16(8, 8, 8);
    BLOCK* background = NetGame.loginBackground ? NetGame.loginBackground() : nullptr;
    if (background && background->surface) {
        SetColorKey(background->surface, key);
        BlitClipped(background->surface, BackBlock->surface, 0, 0, 640, 480, 0, 0, 1);
    } else {
        // Loaded on first use and kept between frames; EndLoginConexion releases it.
        if (!ConnectingImage) {
            ConnectingImage = LoadBlock(kConnectingImage, 16);
            if (!ConnectingImage) AbortGame("ERROR", "%s", "Can't load nuevocargando.pcx");
        }
        FillRect(BackBlock->surface, 0, 0, 640, 480, key);
        SetColorKey(ConnectingImage->surface, key);
        BlitClipped(ConnectingImage->surface, BackBlock->surface, 0, 0, ConnectingImage->width,
                    ConnectingImage->height, 320 - ConnectingImage->width / 2, 0, 1);
    }
    int y = 0;
    if (layout == 0) {
        DrawFrame(165, 298, 310, 98, 0, 0, 0, 86, 3);
        y = 311;
    } else if (layout == 1 || layout == 2) {
        y = 400;
    }
    if (ConnectingTexts[1][0]) {
        Centred(25, y - 9, GetText(970));
        Centred(15, y, ConnectingTexts[0]);
        y += 24;
    }
    if (!ConnectingTexts[2][0]) {
        const std::string line = Upper(ConnectingTexts[1]);
        const int x = 320 - GetTextWidth(18, line.c_str()) / 2;
        UseFontOwnColours(18, line.c_str());
        PrintFontTextShadow(18, BackBlock, x, y, line.c_str(), 1, 1);
        const DWORD now = GetTimer();
        // Unsigned subtraction keeps the interval right even when the timer wraps past zero.
        if (now - SweepTick > 30) {
            SweepTick = now;
            // For a line of three characters the position runs 0, 1, 2, 3 and back to 0. At 0 and
            // at 3 only the base font shows.
            if (++SweepPos > line.size()) SweepPos = 0;
        }
        // The position outlives the text it was counted on, so it may exceed a newer, shorter
        // line; this test also keeps the index below within the string.
        if (SweepPos && SweepPos <= line.size()) {
            // With SweepPos 2 and the line "ABCD", the overlay "CD" starts where "AB" ends in font
            // 18, so the overlay follows the base text.
            int sx = x + GetTextWidth(18, line.substr(0, SweepPos).c_str());
            if (line[SweepPos - 1] == ' ') sx += 1 + GetTextWidth(20, " ");
            UseFontOwnColours(20, line.c_str() + SweepPos);
            PrintFontTextShadow(20, BackBlock, sx, y, line.c_str() + SweepPos, 1, 1);
        }
        return;
    }
    // Finds the last filled line, which is drawn in font 18 as the current step; the ones before
    // it use font 21.
    int last = 1;
    for (int i = 2; i < kConnectingTextCount; ++i)
        if (ConnectingTexts[i][0]) last = i;
    for (int i = 1; i <= last; ++i, y += 14) {
        // A blank line between filled ones draws nothing but still takes its 14 pixels, because
        // the loop header advances y on continue too.
        if (!ConnectingTexts[i][0]) continue;
        Centred(i == last ? 18 : 21, y, Upper(ConnectingTexts[i]).c_str());
    }
    SweepTick = 0;
}
