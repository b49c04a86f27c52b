// The login-server conversation as the client sees it: every login event
// handed to ClientLoginProc, the LOGIN_CONEXION screen without a configured
// server, and the whole road against the stand-in login server in another
// process.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "WQBLibrary/Login.h"
#include "WQBLibrary/LoginPackets.h"
#include "ZRN2Library/ZRN2.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/frontend/InfoModelos.h"
#include "client/frontend/Menu.h"
#include "client/toolkit/GameInput.h"
#include "client/kernel/Brenmoor.h"
#include "client/services/kernelvornhal.h"
#include "client/services/settings.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/CustomWin.h"
#include "login_accounts.h"
#include "login_server.h"
#include "pcx_writer.h"
#include "platform/byteorder.h"
#include "platform/testing.h"
#include "toolkit_fixture.h"

namespace {

// The login conversation keeps its state in globals, so this runs both before and after each test.
// Lists and texts that own memory are freed, and the rest goes back to zero.
void ResetLoginConnection() {
    FreeServerList();
    FreeChannelList();
    FreeNickList(ChannelPlayers, ChannelPlayerCount);
    FreeClassInfo();
    FreeBlockLists();
    for (CharacterRecord& r : CharacterSlots) r = CharacterRecord{};
    std::free(MotdText);
    // The pointer must be nulled after the free, because this function runs again at the end of
    // the test and would free the same text twice.
    MotdText = nullptr;
    MotdChanged = 0;
    LoginState = LoginConnectMode = 0;
    LoginScreenDone = LoginServerMissing = GameMasterAccount = 0;
    LoginWaitStart = LoginWaitTime = 0;
    SelectedSlot = 0;
    ChatPageOpen = ChannelJoining = 0;
    MenuState = 0;
    std::memset(LoginStatusText, 0, sizeof LoginStatusText);
    LoginStatusDuration = 0;
    ClearConnectingTexts();
}

// These tests need no network: Send hands an event straight to ClientLoginProc, and the test then
// reads the globals, windows and status texts that the event changed.
class LoginEventsTest : public ToolkitTest {
protected:
    void SetUp() override {
        // The base fixture comes first because Write needs the game folder it prepares.
        ToolkitTest::SetUp();
        ResetLoginConnection();
        LoadFixtureFonts();
        Write("data/nuevo/nuevocargando.pcx", WritePcx24(64, 32, std::vector<std::uint32_t>(64 * 32, 0x305070)));
    }
    void TearDown() override {
        ResetLoginConnection();
        // A test may have put in a test clock, which must not stay for the tests that follow.
        plat::UseRealClock();
        ToolkitTest::TearDown();
    }
    // Depending on the message, the heap object or text travels in wParam or in lParam. The tests
    // do not free what they pass here, because the client takes it over.
    static DWORD Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ClientLoginProc(nullptr, message, wParam, static_cast<DWORD_PTR>(lParam), 0);
    }
    static CharacterRecord Named(const char* name) {
        return MakeStandInCharacter({0, name, 1, 0, 0, 5});
    }
};

TEST_F(LoginEventsTest, TheAcceptedAccountFillsTheSlotsAndMarksGameMasters) {
    struct Case {
        std::int32_t clan0, clan1;
        BYTE gameMaster;
    };
    // Only the first character decides: a negative value there marks a game master, while a
    // negative value in the second character does not.
    const Case cases[] = {{-2, 0, 1}, {-1, 7, 1}, {0, -2, 0}, {5, -1, 0}};
    for (const Case& c : cases) {
        LoginState = 1;
        auto* account = new AccountData;
        account->account = 4242;
        account->characters[0] = Named("Ariadna");
        account->characters[1] = Named("Bruno");
        // The value is a 32-bit number at byte 81 of the record, so the signed case is stored
        // through its unsigned form.
        plat::StoreU32(account->characters[0].bytes.data() + 81, static_cast<std::uint32_t>(c.clan0));
        plat::StoreU32(account->characters[1].bytes.data() + 81, static_cast<std::uint32_t>(c.clan1));
        Send(LOGINMSG_LOGINACCEPTED, reinterpret_cast<WPARAM>(account));
        EXPECT_EQ(GameMasterAccount, c.gameMaster) << c.clan0 << " " << c.clan1;
        EXPECT_EQ(LoginState, 2u);
        EXPECT_EQ(game_status, INFO_MODELOS);
        EXPECT_EQ(AccountId, 4242u);
        EXPECT_STREQ(reinterpret_cast<const char*>(CharacterSlots[1].bytes.data() + 2), "Bruno");
        EXPECT_EQ(CharacterSlots[0].listA.size(), 2u);
        // The account named only two characters; a first byte of 0 marks the third slot as empty.
        EXPECT_EQ(CharacterSlots[2].bytes[0], 0);
    }
}

TEST_F(LoginEventsTest, ARejectionShowsItsNoticeByReasonAndGoesBackToTheLogin) {
    // Reasons 0 to 4 and the bad account data have a notice of their own. Others, such as 5 and
    // 200, open no window but still lead back to the login screen.
    const struct {
        unsigned reason;
        bool notice;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, true}, {5, false}, {200, false},
                 {kRejectBadAccountData, true}};
    for (const auto& c : cases) {
        // Window 58 from the previous reason would otherwise be taken for this one's.
        CloseAllWins();
        LoginState = 1;
        game_status = LOGIN_CONEXION;
        Send(LOGINMSG_LOGINREJECTED, c.reason);
        EXPECT_EQ(FindWin(58) != nullptr, c.notice) << c.reason;
        EXPECT_EQ(LoginState, 3u);
        EXPECT_EQ(game_status, MENU);
        EXPECT_EQ(MenuState, 3u);
        EXPECT_EQ(LoginScreenDone, 1);
    }
}

// Once connected, the connecting box names the client's port only when the
// settings choose one (as the line before the connection does): with none
// (0) the system picks it, and "puerto 0" would be no port at all.
TEST_F(LoginEventsTest, TheConnectedLineNamesTheClientPortOnlyWhenOneIsSet) {
    const struct {
        std::uint32_t port;
        const char* line;
    } cases[] = {{0, "Conectado con 127.0.0.1"}, {4321, "Conectado con 127.0.0.1 (puerto 4321)"}};
    // ResetLoginConnection does not touch the client port, so the test keeps the old value and
    // puts it back itself.
    const std::uint32_t kept = ClientPort;
    std::snprintf(LoginServerAddress, sizeof LoginServerAddress, "127.0.0.1");
    for (const auto& c : cases) {
        ClientPort = c.port;
        LoginState = 1;
        LoginConnectMode = 0;
        Send(LOGINMSG_CONNECTED);
        EXPECT_STREQ(ConnectingTexts[1], c.line) << c.port;
    }
    ClientPort = kept;
}

// Texts the client does not show are still its to free (a leak under LSan
// otherwise), and no later procedure gets the freed pointer.
TEST_F(LoginEventsTest, StatusAndRenameTextsAreFreed) {
    // The status text travels in wParam and the new name in lParam, so the two calls cover both
    // places a text to be freed can arrive in.
    EXPECT_EQ(Send(UPDATEMSG_STATUS, reinterpret_cast<WPARAM>(strdup("Comprobando actualizaciones..."))), 0u);
    EXPECT_EQ(Send(LOGINMSG_PLAYERNAMECHANGED, 7, reinterpret_cast<LPARAM>(strdup("Ariadna"))), 0u);
    EXPECT_EQ(Send(UPDATEMSG_STATUS), 0u) << "a null text";
}

TEST_F(LoginEventsTest, CreatedAndDeletedCharactersNameASlotThatIsChecked) {
    // The middle slot is taken beforehand to show that creations in other slots, valid or not,
    // leave it alone.
    CharacterSlots[1] = Named("Viejo");
    const struct {
        BYTE slot;
        bool stored;
    } created[] = {{0, true}, {2, true}, {3, false}, {255, false}};
    // There are three slots, so 2 is the last valid one. Records for 3 and 255 are dropped and the
    // generator stays on screen.
    for (const auto& c : created) {
        game_status = GENERADOR;
        auto* record = new NewCharacter;
        record->slot = c.slot;
        record->record = Named("Nuevo");
        Send(LOGINMSG_CHARCREATED, reinterpret_cast<WPARAM>(record));
        EXPECT_EQ(game_status, c.stored ? INFO_MODELOS : GENERADOR) << int(c.slot);
        if (c.stored) {
            EXPECT_STREQ(reinterpret_cast<const char*>(CharacterSlots[c.slot].bytes.data() + 2), "Nuevo");
        }
    }
    EXPECT_STREQ(reinterpret_cast<const char*>(CharacterSlots[1].bytes.data() + 2), "Viejo");
    Send(LOGINMSG_CHARDELETED, 3);
    // This value becomes -1 when read as a signed 32-bit number, so a check against the upper
    // bound alone would not be enough in that form.
    Send(LOGINMSG_CHARDELETED, 0xFFFFFFFF);
    EXPECT_EQ(CharacterSlots[1].bytes[0], 1) << "a slot past the three deletes nothing";
    Send(LOGINMSG_CHARDELETED, 1);
    EXPECT_EQ(CharacterSlots[1].bytes[0], 0);
}

TEST_F(LoginEventsTest, TheMessageOfTheDayIsPrefixedCutAndMarkedWhenReplaced) {
    Send(LOGINMSG_TEXT, reinterpret_cast<WPARAM>(CopyString("Hola")));
    EXPECT_STREQ(MotdText, "#nHola");
    EXPECT_EQ(MotdChanged, 0) << "the first message of a session";
    // With the two characters of the prefix the text would be 602 long; it is cut to 511, which
    // leaves 509 of the 600 letters.
    Send(LOGINMSG_TEXT, reinterpret_cast<WPARAM>(CopyString(std::string(600, 'm').c_str())));
    EXPECT_EQ(MotdChanged, 1);
    EXPECT_EQ(std::strlen(MotdText), 511u);
    // An empty message removes the stored one instead of leaving a bare prefix, and a null pointer
    // is accepted in the same way.
    Send(LOGINMSG_TEXT, reinterpret_cast<WPARAM>(CopyString("")));
    EXPECT_EQ(MotdText, nullptr);
    Send(LOGINMSG_TEXT, 0);
    EXPECT_EQ(MotdText, nullptr);
}

TEST_F(LoginEventsTest, AvailableServersOpenTheNewAccountOrTheGenerator) {
    game_status = INFO_MODELOS;
    // No blocks and an ordinary account: the client stays where it is and shows text 180.
    Send(LOGINMSG_AVAILABLESERVERS, 0, 0);
    EXPECT_EQ(game_status, INFO_MODELOS);
    EXPECT_STREQ(LoginStatusText[0], GetText(180));
    EXPECT_EQ(LoginStatusDuration, 30000.0f);

    GameMasterAccount = 1;
    // The page is set to 1 so that its return to 0 on entering the generator can be seen.
    Generador.GeneradorPage = 1;
    Send(LOGINMSG_AVAILABLESERVERS, 0, 0);
    EXPECT_EQ(game_status, GENERADOR) << "a game master goes straight to the generator";
    EXPECT_EQ(Generador.GeneradorPage, 0u);

    game_status = INFO_MODELOS;
    // The bytes are a 32-bit 5, a count of 2, and the two 16-bit numbers 1 and 2, all low byte
    // first. The message's wParam gives the number of such blocks, here 1.
    auto* block = new LoginDataBlock{{5, 0, 0, 0, 2, 1, 0, 2, 0}};
    Send(LOGINMSG_AVAILABLESERVERS, 1, reinterpret_cast<LPARAM>(block));
    EXPECT_EQ(game_status, CREAR_NUEVA_CUENTA);
    ASSERT_EQ(BlockListCount, 1u);
    EXPECT_EQ(BlockLists[0].blocks, (std::vector<WORD>{1, 2}));
}

TEST_F(LoginEventsTest, ServersAddedAndRemovedKeepTheList) {
    // The record is allocated with new and handed over with the event; the server's id, 5, travels
    // apart from it in wParam.
    auto* info = new ServerInfo{9, 100, "Brenmoor I", "127.0.0.1"};
    Send(LOGINMSG_SERVERADDED, 5, reinterpret_cast<LPARAM>(info));
    ServerEntry* s = FindServerById(5);
    ASSERT_NE(s, nullptr);
    // The kind is checked only against the range 2 to 7, because no particular value is promised.
    EXPECT_TRUE(s->kind >= 2 && s->kind <= 7);
    EXPECT_STREQ(s->address, "127.0.0.1");
    Send(LOGINMSG_SERVERREMOVED, 5);
    EXPECT_EQ(ServerCount, 0u);
}

TEST_F(LoginEventsTest, ChannelPlayersAndRoomsOnlyWhileTheChatPageIsOpen) {
    Send(LOGINMSG_CHANNEL, reinterpret_cast<WPARAM>(CopyString("General")), 1);
    Send(LOGINMSG_CHANNEL, reinterpret_cast<WPARAM>(CopyString("General")), 1);  // refused
    EXPECT_EQ(ChannelCount, 1u);
    Send(LOGINMSG_PLAYERADDED, reinterpret_cast<WPARAM>(CopyString("Ana")), 30);
    // The text passed in is still the client's to free, although the player is not listed.
    EXPECT_EQ(ChannelPlayerCount, 0u) << "the chat page is closed";
    // A result of 1 means the entry was not acted on, either because the page is closed or,
    // further down, because the channel is unknown. 0 means the channel was entered.
    EXPECT_EQ(Send(LOGINMSG_ENTEREDINROOM, 1), 1u);
    EXPECT_EQ(CurrentChannel, nullptr);

    ChatPageOpen = 1;
    ChannelJoining = 1;
    EXPECT_EQ(Send(LOGINMSG_ENTEREDINROOM, 9), 1u) << "an unknown channel";
    EXPECT_EQ(Send(LOGINMSG_ENTEREDINROOM, 1), 0u);
    EXPECT_EQ(CurrentChannel, FindChannelById(1));
    // Entering the channel also ends the wait for it, which the test began by setting
    // ChannelJoining.
    EXPECT_EQ(ChannelJoining, 0);
    Send(LOGINMSG_PLAYERADDED, reinterpret_cast<WPARAM>(CopyString("Ana")), 30);
    Send(LOGINMSG_PLAYERADDED, reinterpret_cast<WPARAM>(CopyString("Bea")), 31);
    // The search ignores case: \"ana\" finds \"Ana\".
    EXPECT_NE(FindNickInList(ChannelPlayers, "ana"), nullptr);
    Send(LOGINMSG_PLAYERREMOVED, 30);
    // Nobody has the id 99, so this removal changes nothing and Bea remains the one player.
    Send(LOGINMSG_PLAYERREMOVED, 99);
    EXPECT_EQ(ChannelPlayerCount, 1u);
    // Chat and system texts are handed over too, so these calls also exercise their release.
    Send(LOGINMSG_ROOMCHAT, 31, reinterpret_cast<LPARAM>(CopyString("buenas")));
    Send(LOGINMSG_SYSTEMTEXT, reinterpret_cast<WPARAM>(CopyString("aviso")));
    EXPECT_EQ(Send(LOGINMSG_ROOMDATA, reinterpret_cast<WPARAM>(CopyString("sala"))), 0u);
}

TEST_F(LoginEventsTest, TheEndOfTheSessionLeadsToTheGameServerOrBackToTheLogin) {
    // Leaving for a game server: the chosen character's list A goes to the
    // inventory and every list A is let go.
    AddServer("Brenmoor I", "127.0.0.1", 2, 5, 0);
    CharacterSlots[0] = Named("Ariadna");
    CharacterSlots[2] = Named("Bruno");
    SelectedSlot = 2;
    LoginState = 3;
    // State 3 with connect mode 2 is the combination that turns the end of the session into a move
    // to the game server. With state 1 and mode 0, as below, the same message leads back to the
    // menu.
    LoginConnectMode = 2;
    Send(LOGINMSG_DISCONNECTED);
    EXPECT_EQ(game_status, CONEXION);
    EXPECT_EQ(LoginState, 0u);
    EXPECT_EQ(ServerCount, 0u);
    for (const CharacterRecord& r : CharacterSlots) {
        EXPECT_TRUE(r.listA.empty());
        // The list's length is also stored inside the record's bytes and has to fall to 0 together
        // with the vector, or the two would disagree.
        EXPECT_EQ(plat::LoadU16(r.bytes.data() + CharacterRecord::kListACount), 0);
    }
    EXPECT_EQ(CharacterSlots[2].bytes[0], 1) << "the records stay for the game session";

    // Dropped by the server while logging in.
    LoginState = 1;
    LoginConnectMode = 0;
    Send(LOGINMSG_DISCONNECTED);
    EXPECT_EQ(game_status, MENU);
    EXPECT_EQ(MenuState, 3u);
    // Text 162 tells the player about the lost connection, since no window is checked for here.
    EXPECT_STREQ(LoginStatusText[0], GetText(162));
}

// Both ends of a login, the session's end and a connect the server refused,
// let go of everything the login server sent.
TEST_F(LoginEventsTest, EveryEndOfALoginFreesItsListsAndRecordLists) {
    // Each round fills all the lists again, because the message before it has just emptied them.
    for (UINT message : {LOGINMSG_DISCONNECTED, LOGINMSG_CONNECTIONFAILED, LOGINMSG_SERVERLOCKED}) {
        SCOPED_TRACE(message);
        CloseAllWins();
        AddServer("Brenmoor I", "127.0.0.1", 2, 5, 0);
        ASSERT_NE(AddChannelToList("General", 1), nullptr);
        // The current channel points into the channel list, so it must be cleared when that list
        // is freed or it would be left dangling.
        CurrentChannel = ChannelList;
        AddNameToList(ChannelPlayers, ChannelPlayerCount, "ana", 3);
        const LoginDataBlock block{{5, 0, 0, 0, 2, 1, 0, 2, 0}};
        LeechBlockListsInfoPacket(&block, 1);
        CharacterSlots[1] = Named("Bruno");
        // Without this check the expectation of an empty list at the end could pass for a record
        // that never had one.
        ASSERT_FALSE(CharacterSlots[1].listA.empty());
        LoginState = 1;
        LoginConnectMode = 0;
        game_status = LOGIN_CONEXION;
        Send(message);
        EXPECT_EQ(ServerCount, 0u);
        EXPECT_EQ(ServerList, nullptr);
        EXPECT_EQ(ChannelCount, 0u);
        EXPECT_EQ(CurrentChannel, nullptr);
        EXPECT_EQ(ChannelPlayerCount, 0u);
        EXPECT_EQ(ChannelPlayers, nullptr);
        EXPECT_EQ(BlockListCount, 0u);
        EXPECT_TRUE(BlockLists.empty());
        EXPECT_TRUE(CharacterSlots[1].listA.empty());
        EXPECT_EQ(plat::LoadU16(CharacterSlots[1].bytes.data() + CharacterRecord::kListACount), 0);
        EXPECT_EQ(CharacterSlots[1].bytes[0], 1) << "the record stays";
    }
}

TEST_F(LoginEventsTest, ConnectionFailuresAndLockedServersReturnToTheLogin) {
    for (UINT message : {LOGINMSG_CONNECTIONFAILED, LOGINMSG_SERVERLOCKED}) {
        // The notice of the previous message is closed first, so that the window found below is
        // new.
        CloseAllWins();
        LoginState = 1;
        game_status = LOGIN_CONEXION;
        Send(message);
        EXPECT_NE(FindWin(58), nullptr) << message;
        EXPECT_EQ(LoginState, 0u);
        EXPECT_EQ(game_status, MENU);
        EXPECT_EQ(MenuState, 3u);
    }
    // With LoginState 0 no attempt is under way, so a late failure must not pull the player out of
    // the character screen.
    LoginState = 0;
    game_status = INFO_MODELOS;
    Send(LOGINMSG_CONNECTIONFAILED);
    EXPECT_EQ(game_status, INFO_MODELOS) << "a failure outside a connection attempt changes nothing";
}

TEST_F(LoginEventsTest, WithoutALoginServerTheScreenWaitsFiveSecondsAndSendsNothing) {
    // A # in place of the address is how this test leaves the login server unconfigured.
    Write("Servers.INI", "[LoginServer]\r\nIP=#\r\n");
    plat::SetTestClock(1000);
    ASSERT_EQ(InitLoginConexion(), 1);
    EXPECT_EQ(LoginServerMissing, 1);
    EXPECT_EQ(LoginState, 0u) << "no connection is attempted";
    EXPECT_STREQ(LoginStatusText[0], GetText(156));
    EXPECT_EQ(FrameLoginConexion(), 1);
    // The clock goes from 1000 to 5900, 4.9 seconds into the wait, and the screen is still kept.
    // The next step makes it 5.1 seconds, and the frame returns 0 to end the screen.
    plat::AdvanceTestClock(4900);
    EXPECT_EQ(FrameLoginConexion(), 1);
    plat::AdvanceTestClock(200);
    EXPECT_EQ(FrameLoginConexion(), 0);
    EXPECT_EQ(game_status, MENU);
    EXPECT_EQ(MenuState, 3u);
    EndLoginConexion();
    ShutdownLoginNetworkSys();
}

// ---- Against the stand-in login server ----------------------------------------------------------

class LoginRoadTest : public LoginEventsTest {
protected:
    // Pumps the window's messages (the login events reach ClientLoginProc
    // through the network library's chain) until done holds.
    bool PumpUntil(const std::function<bool()>& done) {
        LoginTestWindow* w = window_.get();
        return w->PumpUntil(done, 20000);
    }
    void StartClient(int serverNumber) {
        // The window must exist before the network starts, because the start command takes its
        // handle and the login events arrive through its messages.
        window_ = std::make_unique<LoginTestWindow>();
        ASSERT_TRUE(NetworkCommand(NETCMD_START, reinterpret_cast<DWORD_PTR>(window_->hwnd())));
        // Both arguments are the same number, which leaves the client just the server this test
        // started to choose from.
        GetLoginClient().SetServerNumbers(serverNumber, serverNumber);
        Write("Servers.INI", "[LoginServer]\r\nIP=127.0.0.1\r\n");
    }
    void TearDown() override {
        // The login connection is closed first, then the network library, and only then is the
        // window destroyed, since both still use it. The window is null if the test stopped before
        // StartClient.
        ShutdownLoginNetworkSys();
        if (window_) NetworkCommand(NETCMD_SHUTDOWN);
        window_.reset();
        LoginEventsTest::TearDown();
    }
    // One login with the typed name and password; true once LOGIN_CONEXION ended.
    bool Login(const char* name, const char* password) {
        SetLoginName(name);
        SetLoginPassword(password);
        // A previous login leaves this flag set, and the wait below would then end at once with
        // the old result.
        LoginScreenDone = 0;
        LoginConnectMode = 0;
        game_status = LOGIN_CONEXION;
        InitLoginConexion();
        // The flag is set for refusals as well as for acceptance, so callers look at game_status
        // to learn which it was.
        return PumpUntil([] { return LoginScreenDone != 0; });
    }
    std::unique_ptr<LoginTestWindow> window_;
};

TEST_F(LoginRoadTest, RefusedThenAcceptedThenCharactersMadeAndDeleted) {
    LoginScript script;
    std::string error;
    // Slots 0 and 2 are filled and slot 1 is left free for the character created later.
    ASSERT_TRUE(ParseAccountFile("cuenta prueba1 " + HashLoginPassword("secreto1", "sal") +
                                     "\npersonaje 0 Aldric 1 0 1500 5\npersonaje 2 Brisa 0 1 300 5\n",
                                 script.accounts, error))
        << error;
    script.classTable = BuildClassTable(SampleClassTable());
    LoginServerProcess server;
    ASSERT_TRUE(server.Start(script));
    StartClient(server.serverNumber());

    // The wrong password must leave the client able to log in again, which the second login checks
    // with the same server and window.
    ASSERT_TRUE(Login("prueba1", "incorrecta"));
    EXPECT_EQ(game_status, MENU);
    EXPECT_EQ(MenuState, 3u);
    EXPECT_NE(FindWin(58), nullptr) << "the refusal is shown";
    // A refusal leaves LoginState at 3 until the server's disconnection arrives. Starting again
    // before that would let the old session's end disturb the new login.
    ASSERT_TRUE(PumpUntil([] { return LoginState == 0; })) << "the refused session ends";
    CloseAllWins();

    ASSERT_TRUE(Login("prueba1", "secreto1"));
    ASSERT_EQ(game_status, INFO_MODELOS);
    EXPECT_EQ(LoginState, 2u);
    EXPECT_STREQ(reinterpret_cast<const char*>(CharacterSlots[0].bytes.data() + 2), "Aldric");
    EXPECT_EQ(CharacterSlots[1].bytes[0], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(CharacterSlots[2].bytes.data() + 2), "Brisa");
    // The servers, classes, message and channels are not guaranteed to be there at the moment of
    // acceptance, so the test waits for all four before it reads any of them.
    ASSERT_TRUE(PumpUntil([] { return ServerCount == 1 && ClassCount == 3 && MotdText && ChannelCount == 2; }));
    EXPECT_STREQ(FindServerById(5)->name, "Brenmoor I");
    EXPECT_STREQ(ClassName(CharacterSlots[2].bytes[64], CharacterSlots[2].bytes[41]), "Ladrona");

    // A new character: the servers where it may live, then the record.
    LoginCommand(LOGINCMD_GETAVAILABLESERVERS, 1);
    // The client asks and the answer arrives as a message, so the change of screen is what shows
    // that the blocks have been received.
    ASSERT_TRUE(PumpUntil([] { return game_status == CREAR_NUEVA_CUENTA; }));
    EXPECT_EQ(BlockListCount, 1u);
    // The record starts out all zero, so the five letters copied into it are already followed by a
    // terminator.
    std::vector<std::uint8_t> record(kNewCharRecordSize, 0);
    std::memcpy(record.data(), "Corvo", 5);
    // Slot 1 lies between Aldric and Brisa, and the new name is looked for there once the server
    // has confirmed it.
    record[23] = 1;  // the slot
    LoginCommand(LOGINCMD_CREATECHAR, reinterpret_cast<DWORD_PTR>(record.data()), record.size());
    ASSERT_TRUE(PumpUntil([] { return game_status == INFO_MODELOS; }));
    EXPECT_STREQ(reinterpret_cast<const char*>(CharacterSlots[1].bytes.data() + 2), "Corvo");

    LoginCommand(LOGINCMD_DELETECHAR, 0);
    // The slot is emptied by the server's confirmation, not by the command itself, hence the wait.
    ASSERT_TRUE(PumpUntil([] { return CharacterSlots[0].bytes[0] == 0; }));

    // Leaving for the game server.
    SelectedSlot = 2;
    // These are the values the disconnection handler reads to go on to the game server instead of
    // the menu.
    LoginState = 3;
    LoginConnectMode = 2;
    LoginCommand(LOGINCMD_DISCONNECT);
    ASSERT_TRUE(PumpUntil([] { return game_status == CONEXION; }));
}

// A server whose account data does not read: the client shows a refusal and
// goes back to the login screen instead of waiting on the account check.
TEST_F(LoginRoadTest, AnAccountThatDoesNotReadIsARefusal) {
    LoginScript script;
    std::string error;
    ASSERT_TRUE(ParseAccountFile("cuenta prueba1 " + HashLoginPassword("secreto1", "sal") +
                                     "\npersonaje 0 Aldric 1 0 1500 5\n",
                                 script.accounts, error))
        << error;
    std::vector<std::uint8_t> account = BuildAccountData(script.accounts["prueba1"].data);
    // The data is well formed up to the last 5 bytes, so the reader runs out only near the end,
    // after characters may already have been read.
    account.resize(account.size() - 5);
    // The login itself is valid, but the server answers it with this shortened packet in place of
    // its usual replies.
    script.loginAnswerOverride = {{PKT_ACCOUNTDATA, account}};
    LoginServerProcess server;
    ASSERT_TRUE(server.Start(script));
    StartClient(server.serverNumber());

    ASSERT_TRUE(Login("prueba1", "secreto1")) << "the client still waits on the account check";
    EXPECT_EQ(game_status, MENU);
    EXPECT_EQ(MenuState, 3u);
    EXPECT_NE(FindWin(58), nullptr) << "the refusal is shown";
    // Aldric's record comes before the cut, so an empty slot shows that a partly read account is
    // not copied into the slots.
    EXPECT_EQ(CharacterSlots[0].bytes[0], 0) << "nothing of the broken account is kept";
    ASSERT_TRUE(PumpUntil([] { return LoginState == 0; })) << "the refused session ends";
}

}  // namespace
