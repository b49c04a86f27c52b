// The game protocol's message procedure driven as the network library drives
// it: notifications and packet blocks through the chain, packets the client
// sends caught at GamePacketSinkHook. The connection's opening, what each
// packet family changes, malformed packets dropped with their log line, the
// session's end through UpdateNetState to the disconnected screen, and the
// link monitor's screen on a test clock.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Orvane/Memory.h"
#include "ZRN2Library/ZRN2.h"
#include "client/frontend/Menu.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/CardTable.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetwork/GameProc.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPing.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/GameWinId.h"
#include "client/windows/ItemLists.h"
#include "item_list_view.h"
#include "client/world/entity.h"
#include "game_room.h"
#include "hex_bytes.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/testing.h"
#include "window_events.h"

namespace {

constexpr DWORD kSession = 91;
constexpr DWORD kOwnId = 0x11223344;
constexpr DWORD kBo = 7, kCy = 8;

struct Sent {
    UINT request;
    WORD type;
    std::string hex;
};
std::vector<Sent> Wire;
bool InArena = false;

void Catch(UINT request, WORD type, const BYTE* data, std::size_t size) {
    Wire.push_back({request, type, ToHex(std::vector<std::uint8_t>(data, data + size))});
}

using game_room::ReadFile;

std::string Format(int text, const char* conversions, const char* a, const char* b = "") {
    char line[1024];
    std::snprintf(line, sizeof line, GetFormat(text, conversions), a, b);
    return line;
}

class GameProcTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        plat::SetTestClock(500000);
        DebugLogFlag = 1;
        OpenChatWin();
        game_room::Connect(kSession, kOwnId);
        OwnPlayerId = kOwnId;
        Wire.clear();
        GamePacketSinkHook = Catch;
        InArena = false;
        GameComWorld = DefaultGameComWorld();
        GameComWorld.inCombatWorld = [](const ENTITY*) { return InArena; };
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        std::memcpy(ClientCharacter + 2, "Ana", 4);
        game_status = BRENMOOR;
        NetState = NETSTATE_NORMAL;
        CurrentRoomId = 0x0506;
        ClientEntity = game_room::NewEntity();
        AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr);
    }
    void TearDown() override {
        for (NetPlayerRecord* r : records_) delete r;
        game_room::Clear();
        FreeFirstRoomData();
        ClearInv();
        GameComWorld = DefaultGameComWorld();
        GamePacketSinkHook = nullptr;
        NetState = NETSTATE_NONE;
        game_status = MENU;
        Camping = 0;
        DisconnectText[0] = 0;
        HiddenCancelTick = 0;
        ServerName[0] = 0;
        PingTime = 2000;
        LinkProblemsTime = 50000;
        LinkDroppedTime = 120000;
        LinkSilence = 0;
        DebugLogFlag = 0;
        plat::UseRealClock();
        WindowSetTest::TearDown();
    }

    // A player of the room as the registry and the room loading leave it.
    PlayerCom* AddPlayer(DWORD id, const char* nick) {
        records_.push_back(game_room::AddPlayer(kSession, id, nick, true));
        return GetPlayerCom(records_.back()->entity);
    }
    static PlayerCom* AddMob(DWORD serverId) { return game_room::AddMob(serverId); }

    // A packet from the server (or relayed for a player) as the library posts it.
    static void Packet(WORD type, const std::string& hex, DWORD sender = kNetServerPlayerId,
                       UINT message = NETMSG_SERVERPACKET) {
        const std::vector<std::uint8_t> payload = Hex(hex);
        game_room::PostPacket(kSession, type, std::vector<BYTE>(payload.begin(), payload.end()), sender, message);
    }
    // A packet from whoever sends it: room chat, walks and gestures relayed
    // for the player they name (Bo unless a walk names another), anything
    // else from the server.
    static void FromItsSender(WORD type, const std::string& hex) {
        if (type != 3 && type != 10 && type != 221) return Packet(type, hex);
        const std::vector<std::uint8_t> bytes = Hex(hex);
        const DWORD walker = type == 10 && bytes.size() >= 4 ? bytes[0] | bytes[1] << 8 : kBo;
        Packet(type, hex, walker, NETMSG_ROOMPACKET);
    }
    static void Notify(UINT message, WPARAM wParam, DWORD_PTR data = 0) {
        DispatchNetMessage(nullptr, message, wParam, reinterpret_cast<LPARAM>(new NetMsgRecord{data, kSession}));
    }

    // The chat window's lines printed since the last call.
    std::vector<std::string> NewChatLines() { return game_room::NewListLines(2, seen_); }
    // The debug log's lines written since the last call.
    std::string NewLog() { return game_room::NewFileText("networkdebug.txt", logSeen_); }

    std::vector<NetPlayerRecord*> records_;
    int seen_ = 0;
    std::size_t logSeen_ = 0;
};

// A line of chat channel 0 as the chat window keeps it (with its marker).

DWORD RecordU32(std::size_t at) {
    return ClientCharacter[at] | ClientCharacter[at + 1] << 8 | ClientCharacter[at + 2] << 16 |
           static_cast<DWORD>(ClientCharacter[at + 3]) << 24;
}
WORD RecordU16(std::size_t at) { return static_cast<WORD>(ClientCharacter[at] | ClientCharacter[at + 1] << 8); }

TEST_F(GameProcTest, TheConnectionSendsTheDefinitionAndPlaceMeAndWritesTheChatLogHeader) {
    std::snprintf(ServerName, sizeof ServerName, "NORTE");
    std::snprintf(DisconnectText, sizeof DisconnectText, "old");
    // A character with fields at the record's offsets, one inventory object and one object of list B.
    ClientCharacter[1] = 0xEE;  // not sent
    std::memcpy(ClientCharacter + 14, "Sur", 4);
    for (int i = 0; i < 11; ++i) ClientCharacter[41 + i] = static_cast<BYTE>(i + 1);
    ClientCharacter[56] = 0x64;
    ClientCharacter[64] = 3;
    ClientCharacter[101] = 9;
    ClientCharacter[120] = 0x21;  // worn head: object 0x21, one unit
    ClientCharacter[122] = 1;
    ClientCharacter[210] = 7;     // the first skill
    ClientCharacter[336] = 0x5A;
    AccountId = 0x0A0B0C0D;
    SelectedSlot = 1;
    CharacterSlots[1].listB = {{0x0102, 3, 4}};
    AddInv(0x0031, 2, 5);

    Notify(NETMSG_CONNECTEDTOSERVER, 0x01020304, 0);
    EXPECT_EQ(OwnPlayerId, 0x01020304u);
    EXPECT_STREQ(DisconnectText, "");
    EXPECT_EQ(FirstRoomFlag, 1);
    ASSERT_EQ(Wire.size(), 2u);
    EXPECT_EQ(Wire[0].request, static_cast<UINT>(NETCMD_SENDSERVER));
    EXPECT_EQ(Wire[0].type, 0);
    const std::vector<std::uint8_t> definition = Hex(Wire[0].hex);
    ASSERT_EQ(definition.size(), 322u + 10 + 10);
    const struct {
        std::size_t at;
        const char* hex;
    } fields[] = {
        {0, "2a 00"},
        {13, "01 02 03 04 05 06 07 08 09 0a 0b"},
        {28, "64 00 00 00"},
        {40, "01"},                    // the selected slot
        {54, "0d 0c 0b 0a"},           // the account
        {58, "03"},                    // class
        {83, "09 00 00 00"},           // the game server
        {115, "21 00 01 00 00 00 00 00 00 00"},
        {185, "53 75 72 00"},
        {201, "07 00"},
        {289, "5a"},
        {318, "01 00 01 00"},          // one inventory object, one of list B
        {322, "31 00 02 00 00 00 05 00 00 00 02 01 03 00 00 00 04 00 00 00"},
    };
    std::vector<std::uint8_t> expected(definition.size(), 0);
    for (const auto& f : fields) {
        const std::vector<std::uint8_t> bytes = Hex(f.hex);
        std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<long>(f.at));
    }
    EXPECT_EQ(Wire[0].hex, ToHex(expected));
    EXPECT_EQ(Wire[1].type, 6);
    EXPECT_EQ(Wire[1].hex, "ff ");

    // The header: a blank line, then text 954 with the server, the Spanish date and the time.
    const std::string log = ReadFile("logchat.txt");
    ASSERT_EQ(log.rfind(" \r\n--- NORTE, ", 0), 0u) << log;
    EXPECT_NE(log.find(" a las "), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - 6), " ---\r\n");
    CharacterSlots[1].listB.clear();
    SelectedSlot = 0;
    AccountId = 0;
}

TEST_F(GameProcTest, ServerPacketsChangeTheClientsState) {
    PlayerCom* bo = AddPlayer(kBo, "Bo");
    PlayerCom* mob = AddMob(0x55);
    const struct Case {
        const char* what;
        WORD type;
        const char* hex;
        std::function<void()> check;
    } cases[] = {
        {"server parameters", 22,
         "10 00 00 00 1e 00 3c 00 e8 03 00 00 02 00 00 00 03 00 00 00 2c 01 04 00 05 00 06 00",
         [] {
             EXPECT_NE(FirstRoomData, nullptr);
             EXPECT_EQ(ServerTimeBase, 16u);
             EXPECT_EQ(ServerTimeTick, 500000u);
             EXPECT_EQ(LinkProblemsTime, 30000u);
             EXPECT_EQ(LinkDroppedTime, 60000u);
             EXPECT_EQ(PingTime, 1000u);
             EXPECT_EQ(Var1, 2u);
             EXPECT_EQ(Var2, 3u);
             EXPECT_EQ(CampingSeconds, 300);
             EXPECT_EQ(BaseBankSize, 4);
             EXPECT_EQ(MaxBankBags, 5);
             EXPECT_EQ(BankWindowBags, 5);
             EXPECT_EQ(CombatTurnSeconds, 6);
         }},
        {"player values", 39, "01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 00*62 09 00",
         [] {
             EXPECT_EQ(RecordU16(115), 1);
             EXPECT_EQ(RecordU16(65), 2);
             EXPECT_EQ(RecordU16(75), 7);
             EXPECT_EQ(RecordU16(117), 8);
             EXPECT_EQ(RecordU16(272), 9);
         }},
        {"one skill", 219, "03 02 01", [] { EXPECT_EQ(RecordU16(216), 0x0102); }},
        {"character values", 220, "0a 00 00 00 0b 00 00 00 0c 00 00 00 0d 00 0e",
         [] {
             EXPECT_EQ(RecordU32(56), 10u);
             EXPECT_EQ(RecordU32(278), 11u);
             EXPECT_EQ(RecordU32(274), 12u);
             EXPECT_EQ(RecordU16(334), 13);
             EXPECT_EQ(ClientCharacter[336], 14);
         }},
        {"an object added", 23, "40 00 02 00 00 00 09 00 00 00",
         [] {
             ASSERT_NE(Inv(0x40), nullptr);
             EXPECT_EQ(Inv(0x40)->count, 2u);
         }},
        {"worn on the head", 182, "40 00",
         [] {
             EXPECT_EQ(RecordU16(120), 0x40);
             EXPECT_EQ(RecordU32(126), 9u);
             EXPECT_EQ(Inv(0x40)->count, 1u);
         }},
        {"a removal of another object", 186, "41 00", [] { EXPECT_EQ(RecordU16(120), 0x40); }},
        {"a removal of nothing", 186, "00 00", [] { EXPECT_EQ(RecordU16(120), 0x40); }},
        {"taken off the head", 186, "40 00",
         [] {
             EXPECT_EQ(RecordU16(120), 0);
             EXPECT_EQ(Inv(0x40)->count, 2u);
         }},
        {"hidden", 227, "", [] { EXPECT_EQ(HiddenCancelTick, 0u); }},
        {"found", 228, "", [] { EXPECT_EQ(HiddenCancelTick, 500000u); }},
        {"room movement", 10, "07 00 00 00 06 05 00 00 80 3f 00 00 00 00 00 00 00 c0 01",
         [bo] {
             ASSERT_EQ(bo->count, 1u);
             EXPECT_EQ(bo->head->type, GC_GOTO3D);
             EXPECT_EQ(bo->head->subId, MC_GOTOROOM);
             EXPECT_EQ(reinterpret_cast<Goto3DData*>(bo->head->data)->z, -2.0f);
             EXPECT_EQ(bo->available, 1);
             CleanGameComsStack(bo);
         }},
        {"server movement", 11, "07 00 00 00 06 05 00 00 80 3f 00 00 00 00 00 00 00 c0 03",
         [bo] {
             ASSERT_EQ(bo->count, 1u);
             EXPECT_EQ(bo->head->subId, MC_GOTOUSEDIST);
             CleanGameComsStack(bo);
         }},
        {"a mob walks", 36, "55 00 00 00 00 00 80 3f 00 00 00 00 00 00 00 40 00 00 b4 42 00",
         [mob] {
             ASSERT_EQ(mob->count, 1u);
             EXPECT_EQ(mob->head->subId, MC_GOTOMOB);
             CleanGameComsStack(mob);
         }},
        {"a mob walks and turns to 90", 36, "55 00 00 00 00 00 80 3f 00 00 00 00 00 00 00 40 00 00 b4 42 01",
         [mob] {
             ASSERT_EQ(mob->count, 2u);
             EXPECT_EQ(mob->head->next->type, GC_ORIENT);
             EXPECT_NEAR(*reinterpret_cast<float*>(mob->head->next->data), 1.5707964f, 1e-6f);
             CleanGameComsStack(mob);
         }},
        {"a turn passed in a fight", 134, "01 02 03 04 05 06",
         [] {
             ASSERT_EQ(ClientPlayerCom->count, 1u);
             EXPECT_EQ(ClientPlayerCom->head->type, 31);
             EXPECT_EQ(ClientPlayerCom->head->callback, CombatEvent_CALLBACK);
             EXPECT_EQ(std::memcmp(reinterpret_cast<void*>(ClientPlayerCom->head->data), "\1\2\3\4\5\6", 6), 0);
             CleanGameComsStack(ClientPlayerCom);
         }},
        {"an attack waits for its turn", 132, "00*25",
         [] {
             ASSERT_EQ(ClientPlayerCom->count, 1u);
             EXPECT_EQ(ClientPlayerCom->head->type, 32);
             EXPECT_EQ(ClientPlayerCom->head->ready, 0);
             CleanGameComsStack(ClientPlayerCom);
         }},
        {"the player's status", 4, "07 00 00 00 06 05 17 ff ff ff ff 09 00 00 00 56 6f 6e 00",
         [bo] {
             EXPECT_EQ(bo->player->status, 0x17);
             EXPECT_EQ(bo->player->actionId, 9);
             EXPECT_EQ(bo->player->marker, -1);
             EXPECT_STREQ(bo->player->surname, "Von");
         }},
        {"a status for another room", 4, "07 00 00 00 07 05 00 00 00 00 00 00 00 00 00 00",
         [bo] { EXPECT_EQ(bo->player->status, 0x17); }},
        // The block at its fixed 31 bytes: the surname's field padded after its NUL.
        {"the player's status padded", 4, "07 00 00 00 06 05 16 00 00 00 00 05 00 00 00 52 75 69 7a 00 ee*11",
         [bo] {
             EXPECT_EQ(bo->player->status, 0x16);
             EXPECT_EQ(bo->player->actionId, 5);
             EXPECT_STREQ(bo->player->surname, "Ruiz");
         }},
        {"a zero-filled status block", 4, "07 00 00 00 06 05 00*25",
         [bo] {
             EXPECT_EQ(bo->player->status, 0);
             EXPECT_EQ(bo->player->actionId, 0);
         }},
        {"the session ends", 20, "", [] { EXPECT_STREQ(DisconnectText, GetText(383)); }},
        {"the session ends for a restart", 21, "", [] { EXPECT_STREQ(DisconnectText, GetText(384)); }},
    };
    for (const Case& c : cases) {
        FromItsSender(c.type, c.hex);
        c.check();
        if (::testing::Test::HasFailure()) ADD_FAILURE() << c.what;
    }
    EXPECT_EQ(NetState, NETSTATE_LOST);
}

// The open inventory panel follows the worn objects at once: the piece put on
// leaves its line (no line keeps the freed entry), the piece taken off comes
// back, and a stack of two keeps its line with one unit.
TEST_F(GameProcTest, WearingAndTakingOffChangeTheOpenInventoryPanel) {
    AddInv(0x40, 1, 9);
    AddInv(0x41, 2, 0);
    WindowRec* panel = CreateWin(NewWindowDesc(kInventoryPanel, 0, 40, 135, 360, GameWinEvent), nullptr);
    auto* d = new ListBoxDesc{};
    d->type = 2;
    d->width = 134;
    d->height = 150;
    d->lineHeight = 50;
    ListBox* lb = CreateListBox(panel, d);
    ASSERT_NE(lb, nullptr);
    InvItem* money = nullptr;
    DWORD moneyCount = 0;
    NewInvItem(&money, &moneyCount, 1, 0, 40);
    ListBoxAddItem(lb, reinterpret_cast<DWORD_PTR>(money), 0);
    for (InvItem* i = InventoryItems; i; i = i->next) ListBoxAddItem(lb, reinterpret_cast<DWORD_PTR>(i), 0);
    RenderListBox(lb, 1);
    // The panel's lines after the money line, each the live entry of its id.
    const auto shown = [&] {
        std::vector<ItemLine> lines;
        const ListBoxItem* line = lb->items;
        EXPECT_EQ(line ? reinterpret_cast<const InvItem*>(line->data) : nullptr, money);
        for (line = line ? line->next : nullptr; line; line = line->next) {
            const auto* entry = reinterpret_cast<const InvItem*>(line->data);
            const InvItem* live = nullptr;
            for (const InvItem* i = InventoryItems; i; i = i->next)
                if (i == entry) live = i;
            if (!live) {
                ADD_FAILURE() << "a line keeps an entry the inventory no longer holds";
                return lines;
            }
            lines.push_back({live->id, live->count, live->extra});
        }
        return lines;
    };
    const struct {
        const char* what;
        WORD type;
        const char* hex;
        std::vector<ItemLine> lines;
    } cases[] = {
        {"the helmet put on", 182, "40 00", {{0x41, 2, 0}}},
        {"one of two put on", 183, "41 00", {{0x41, 1, 0}}},
        {"the helmet taken off", 186, "40 00", {{0x41, 1, 0}, {0x40, 1, 9}}},
        {"the other taken off", 187, "41 00", {{0x41, 2, 0}, {0x40, 1, 9}}},
    };
    for (const auto& c : cases) {
        Packet(c.type, c.hex);
        EXPECT_EQ(shown(), c.lines) << c.what;
        EXPECT_EQ(Lines(InventoryItems), c.lines) << c.what;
    }
    CloseWin(panel);
    FreeInvItemList(&money, &moneyCount);
}

TEST_F(GameProcTest, ChatAndTextsReachTheChatTheLogAndTheConsole) {
    AddPlayer(kBo, "Bo");
    PlayerCom* mob = AddMob(0x55);
    (void)mob;
    const std::string textLine = Format(386, "%s %s", "Cy", "hola a todos");
    const struct {
        const char* what;
        GameStatus status;
        WORD type;
        const char* hex;
        std::vector<std::string> chat;
        bool logged;
    } cases[] = {
        {"room text", BRENMOOR, 3, "68 6f 6c 61 00", {"#a<Bo> hola"}, true},
        {"room text in a menu", MENU, 3, "68 6f 6c 61 00", {}, false},
        {"server text", MENU, 16, "43 79 00 68 6f 6c 61 20 61 20 74 6f 64 6f 73 00", {textLine}, true},
        {"private text", BRENMOOR, 14, "43 79 00 41 6e 61 00 79 6f 00", {Ch0(Format(388, "%s %s", "Cy", "yo"))}, true},
        {"server message", BRENMOOR, 8, "61 76 69 73 6f 00", {Ch0("#l[MENSAJE DESDE EL SERVIDOR] #naviso")}, true},
        {"notice 387", BRENMOOR, 15, "61 00", {Ch0(Format(387, "%s", "a"))}, false},
        {"notice 847 upper-cased", BRENMOOR, 231, "7a 00", {Ch0(Format(847, "%s", "Z"))}, false},
        {"a mob noticed the player", BRENMOOR, 224, "00 00 00 00 55 00 00 00", {}, false},
    };
    for (const auto& c : cases) {
        game_status = c.status;
        const std::string before = ReadFile("logchat.txt");
        FromItsSender(c.type, c.hex);
        const std::vector<std::string> chat = NewChatLines();
        if (c.type == 224) {
            // The mob's name is unknown without its NPC type: the line names nobody, the answer goes out.
            ASSERT_EQ(Wire.size(), 1u);
            EXPECT_EQ(Wire[0].type, 146);
            EXPECT_EQ(Wire[0].hex, "55 00 00 00 ");
            continue;
        }
        EXPECT_EQ(chat, c.chat) << c.what;
        EXPECT_EQ(ReadFile("logchat.txt") != before, c.logged) << c.what;
    }
    EXPECT_EQ(ChatSenderId, kBo);
    EXPECT_NE(ReadFile("logchat.txt").find(textLine), std::string::npos);

    // A text longer than the chat's 511 characters is cut to them.
    Packet(16, "43 79 00 78*600 00");
    const std::string cut = Format(386, "%s %s", "Cy", std::string(511, 'x').c_str());
    EXPECT_NE(ReadFile("logchat.txt").find(cut + "\r\n"), std::string::npos);
}

TEST_F(GameProcTest, MalformedPacketsAreDroppedWithTheirLogLine) {
    PlayerCom* bo = AddPlayer(kBo, "Bo");
    AddMob(0x55);
    const struct {
        const char* what;
        WORD type;
        const char* hex;
        const char* log;  // null: dropped without a line
    } cases[] = {
        {"short parameters", 22, "00*27", "Packet 22 SERVERPARAMS dropped: short"},
        {"long parameters", 22, "00*29", "Packet 22 SERVERPARAMS dropped: long"},
        {"room text without its NUL", 3, "68 6f 6c 61", "Packet 3 ROOMSTRING dropped: text without its NUL"},
        {"a supply of five objects holding none", 203, "00 00 00 00 01 00 00 00 00 00 05 00",
         "Packet 203 SUPPLYOPENED dropped: bad count"},
        {"skill 32", 219, "20 01 00", "Packet 219 SKILLCHANGED dropped: value out of range"},
        {"animation 55", 221, "37 00 07 00 00 00", "Packet 221 PLAYANIMATION dropped: value out of range"},
        {"movement cut", 10, "07 00 00 00 06 05 00 00 80 3f", "Packet 10 ROOMMOVEMENT dropped: short"},
        {"movement of nobody", 10, "09 00 00 00 06 05 00*12 01", "Movement of unknown player <9>"},
        {"a status of another room", 4, "07 00 00 00 07 05 00*9 00",
         "Discarded PLAYERSTATUS, invalid room (Current=1286, packet=1287)"},
        {"a status of nobody", 4, "09 00 00 00 06 05 00*9 00", "No Player at PLAYERSTATUS packet from Server"},
        {"an exit through no door", 9, "07 00 00 00 03", "No doorindex at GAMECOM_EXITDOOR: 3"},
        {"an exit of nobody", 9, "09 00 00 00 03", "No player at (packet) GAMECOM_EXITDOOR"},
        {"a mob nobody knows", 36, "56 00 00 00 00*17", "Can't resolve id[86] for BOTMOVESINROOM message"},
        {"a mob status of nobody", 143, "56 00 00 00 00*13", "BOTSTATUS failed: can't resolve mob, id[86]"},
        {"an attack cut short", 132, "00*24", "Packet 132 ATTACKDONE dropped: short"},
        {"a turn too long", 134, "00*7", "Packet 134 FIGHTTURNPASSED dropped: long"},
        {"a worn object cut", 183, "40", "Packet 183 CURRENTCHESTARMOR dropped: short"},
        {"an object use cut", 167, "66 00 02 00 00", "Packet 167 ITEMUSED dropped: short"},
        {"an object use too long", 167, "66 00 02 00 00 00 00", "Packet 167 ITEMUSED dropped: long"},
        {"an info blob cut", 28, "00 00 00 00 01 05 00 00 00 09 00 00 00 78", "Packet 28 BOXESINFO dropped: short"},
        {"unknown id 230", 230, "01 02", "Packet 230 ignored"},
        {"unknown id 232", 232, "", "Packet 232 ignored"},
        {"unknown id 40000", 40000, "00", "Packet 40000 ignored"},
    };
    NewLog();
    for (const auto& c : cases) {
        FromItsSender(c.type, c.hex);
        const std::string log = NewLog();
        EXPECT_NE(log.find(c.log), std::string::npos) << c.what << ": " << log;
    }
    // Nothing of them reached the client's state.
    EXPECT_EQ(FirstRoomData, nullptr);
    EXPECT_EQ(bo->count, 0u);
    EXPECT_EQ(ClientPlayerCom->count, 0u);
    EXPECT_EQ(bo->player->status, 0);
    EXPECT_TRUE(NewChatLines().empty());
    EXPECT_EQ(NetState, NETSTATE_NORMAL);
    // A room text outside the world is dropped without a line.
    game_status = COMBATE;
    Packet(3, "68 6f 6c 61", kBo, NETMSG_ROOMPACKET);
    EXPECT_EQ(NewLog().find("ROOMSTRING"), std::string::npos);
}

// One route for every game packet: its id's handler in the table. The upper
// floors' handlers are in it from the start-up and run behind the size check;
// an id without a handler, or beyond the table, is ignored.
TEST_F(GameProcTest, EachPacketGoesToItsIdsHandlerInTheTable) {
    namespace S = ServerGamePacket;
    for (WORD id : {S::FRIENDPLAYERSLIST, S::MULTICHATJOINED, S::CLAN_INFO, S::BANKOPENED, S::GOTOBJECTSFROMSUPPLY})
        EXPECT_NE(GetGamePacketHandler(id), nullptr) << id;
    static std::vector<std::pair<DWORD, DWORD>> seen;  // sender, payload size
    seen.clear();
    const GamePacketHandler joined = GetGamePacketHandler(S::MULTICHATJOINED);
    const GamePacketHandler note = [](DWORD sender, const NetPacketBlock* b) { seen.push_back({sender, b->size}); };
    SetGamePacketHandler(230, note);
    SetGamePacketHandler(S::MULTICHATJOINED, note, true);
    SetGamePacketHandler(40000, note);
    NewLog();
    Packet(230, "01 02");
    Packet(S::MULTICHATJOINED, "01 02");  // short: the check drops it
    Packet(S::MULTICHATJOINED, "07 00 00 00");
    Packet(40000, "00");
    const std::string log = NewLog();
    SetGamePacketHandler(230, nullptr);
    SetGamePacketHandler(S::MULTICHATJOINED, joined, true);
    EXPECT_EQ(seen, (std::vector<std::pair<DWORD, DWORD>>{{kNetServerPlayerId, 2}, {kNetServerPlayerId, 4}}));
    EXPECT_NE(log.find("Packet 72 MULTICHATJOINED dropped: short"), std::string::npos) << log;
    EXPECT_NE(log.find("Packet 40000 ignored"), std::string::npos) << log;
    Packet(230, "");
    EXPECT_NE(NewLog().find("Packet 230 ignored"), std::string::npos);
}

// What another player's packet could change: the character record, the
// session's state and texts, the chat, the windows, the inventory, the actors
// and their commands, and what the client sends.
struct ClientState {
    std::vector<BYTE> character;
    int netState, status, windows, actors, commands;
    std::string disconnect;
    bool inventory, firstRoom;
    DWORD hidden, chatSender;

    static ClientState Now() {
        ClientState s{std::vector<BYTE>(ClientCharacter, ClientCharacter + sizeof ClientCharacter),
                      NetState, game_status, ZWinCount, 0, 0, DisconnectText, Inv(0) != nullptr,
                      FirstRoomData != nullptr, HiddenCancelTick, ChatSenderId};
        for (PlayerCom* a = PlayerComList; a; a = a->next) {
            ++s.actors;
            s.commands += static_cast<int>(a->count);
        }
        return s;
    }
    bool operator==(const ClientState&) const = default;
};

// The smallest payload of zeros the server's packet of that id reads, so that
// the server's copy of it would be acted on.
std::vector<BYTE> ZeroPayload(WORD id) {
    for (std::size_t n = 0; n <= 400; ++n) {
        std::vector<BYTE> zeros(n);
        if (CheckServerPacket(id, zeros.data(), n) == PacketResult::Ok) return zeros;
    }
    return std::vector<BYTE>(8);
}

// A hostile player in the room sends every packet only the server may send,
// as a room packet, as a packet to this player (guaranteed or not) and in the
// server's family: each is dropped with its line, nothing changes and the
// game goes on. The packets a player may send (room chat, walks, gestures and
// relayed box uses) are taken only in the room family and only for their
// sender.
TEST_F(GameProcTest, AnotherPlayerCanSendOnlyWhatPlayersSend) {
    AddPlayer(kBo, "Bo");
    AddPlayer(kCy, "Cy");
    AddMob(0x55);
    // Values that a forged SETPLAYERVARS or the like would overwrite.
    for (std::size_t i = 60; i < sizeof ClientCharacter; ++i) ClientCharacter[i] = static_cast<BYTE>(0x5a + i);
    std::size_t count = 0;
    const GamePacketSpec* table = ServerPacketTable(&count);
    const struct {
        UINT message;
        bool playersSend;  // the room chat, walks, gestures and box uses are taken in this family
    } families[] = {{NETMSG_ROOMPACKET, true},     {NETMSG_ROOMPACKET_NG, true},    {NETMSG_PLAYERPACKET, false},
                    {NETMSG_PLAYERPACKET_NG, false}, {NETMSG_SERVERPACKET, false},  {NETMSG_SERVERPACKET_NG, false}};
    NewLog();
    int dropped = 0;
    for (const auto& family : families)
        for (std::size_t i = 0; i < count; ++i) {
            const WORD id = table[i].id;
            const bool peers = id == 3 || id == 10 || id == 38 || id == 221;
            if (family.playersSend && peers) continue;
            const ClientState before = ClientState::Now();
            const std::vector<BYTE> payload = ZeroPayload(id);
            game_room::PostPacket(kSession, id, payload, kBo, family.message);
            const std::string log = NewLog();
            SCOPED_TRACE("packet " + std::to_string(id) + " in family " + std::to_string(family.message));
            EXPECT_NE(log.find("Packet " + std::to_string(id) + " " + table[i].name + " from player <7> dropped"),
                      std::string::npos)
                << log;
            EXPECT_TRUE(ClientState::Now() == before);
            EXPECT_TRUE(NewChatLines().empty());
            EXPECT_TRUE(Wire.empty());
            ++dropped;
        }
    EXPECT_EQ(dropped, static_cast<int>(6 * count - 2 * 4));
    EXPECT_EQ(NetState, NETSTATE_NORMAL);

    // What players send, relayed for the player it names; for another it is dropped.
    PlayerCom* bo = GetPlayerCom(GetNetPlayerRecord(kBo)->entity);
    const struct {
        const char* what;
        WORD type;
        const char* hex;
        DWORD sender;
        int commands;  // queued on Bo's actor
        const char* log;
    } relayed[] = {
        {"Bo's walk", 10, "07 00 00 00 06 05 00 00 80 3f 00 00 00 00 00 00 00 c0 01", kBo, 1, nullptr},
        {"Bo's walk sent by Cy", 10, "07 00 00 00 06 05 00 00 80 3f 00 00 00 00 00 00 00 c0 01", kCy, 0,
         "Packet 10 ROOMMOVEMENT from player <8> names player <7>: dropped"},
        {"Bo's box use sent by Cy", 38, "07 00 00 00 00 00 00 00", kCy, 0,
         "Packet 38 GAMECOM_ACTION from player <8> names player <7>: dropped"},
        {"the server's walk for Bo", 11, "07 00 00 00 06 05 00 00 80 3f 00 00 00 00 00 00 00 c0 03",
         kNetServerPlayerId, 1, nullptr},
    };
    for (const auto& r : relayed) {
        Packet(r.type, r.hex, r.sender, r.type == 11 ? NETMSG_SERVERPACKET : NETMSG_ROOMPACKET);
        EXPECT_EQ(static_cast<int>(bo->count), r.commands) << r.what;
        const std::string log = NewLog();
        if (r.log) {
            EXPECT_NE(log.find(r.log), std::string::npos) << r.what << ": " << log;
        }
        CleanGameComsStack(bo);
    }
    // Bo's chat line reaches the chat as Bo's.
    Packet(3, "68 6f 6c 61 00", kBo, NETMSG_ROOMPACKET_NG);
    EXPECT_EQ(NewChatLines(), std::vector<std::string>{"#a<Bo> hola"});
}

TEST_F(GameProcTest, EdgeCasesOfTheWorldPackets) {
    PlayerCom* bo = AddPlayer(kBo, "Bo");
    // A fighting player is only made available; it does not walk in the room.
    InArena = true;
    bo->available = 0;
    Packet(10, "07 00 00 00 06 05 00 00 80 3f 00 00 00 00 00 00 00 c0 01", kBo, NETMSG_ROOMPACKET);
    EXPECT_EQ(bo->count, 0u);
    EXPECT_EQ(bo->available, 1);
    InArena = false;

    // The server's exit through a door naming the client itself: its own figure stays.
    NewLog();
    Packet(9, "44 33 22 11 01");
    EXPECT_NE(NewLog().find("GAMECOM_EXITDOOR of the client itself ignored"), std::string::npos);
    EXPECT_EQ(ClientPlayerCom->count, 0u);

    // A player announced twice keeps its one record; one the session does not
    // know gets none (and nothing leaks).
    NetPlayerRecord* first = GetNetPlayerRecord(kBo);
    CreateNetPlayerRecord(kBo);
    EXPECT_EQ(GetNetPlayerRecord(kBo), first);
    CreateNetPlayerRecord(0x999);
    EXPECT_EQ(GetNetPlayerRecord(0x999), nullptr);
    EXPECT_NE(NewLog().find("Player <2457> is not in the session: no record"), std::string::npos);

    // The client itself announced before its own record exists gets none (a
    // record made then was lost when the own record took its place); once the
    // own record exists, its id takes that one.
    ASSERT_EQ(ClientNetPlayer, nullptr);
    const auto announceSelf = [] {
        auto* block = static_cast<NetPlayerBlock*>(std::calloc(1, sizeof(NetPlayerBlock)));
        block->name = static_cast<char*>(std::malloc(4));
        std::memcpy(block->name, "Ana", 4);
        Notify(NETMSG_PLAYERENTERED, kOwnId, reinterpret_cast<DWORD_PTR>(block));
    };
    announceSelf();
    EXPECT_EQ(GetNetPlayerRecord(kOwnId), nullptr);
    EXPECT_NE(NewLog().find("The client itself entered before its own record was made"), std::string::npos);
    NetPlayerRecord own{kOwnId, "Ana", ClientEntity};
    ClientNetPlayer = &own;
    announceSelf();
    EXPECT_EQ(GetNetPlayerRecord(kOwnId), &own);
    ClientNetPlayer = nullptr;

    // KICKED: while camping the kick ends the camping without a text.
    const struct {
        BYTE camping;
        std::string text;
    } kicks[] = {{1, ""}, {0, GetText(845)}};
    for (const auto& k : kicks) {
        NetState = NETSTATE_NORMAL;
        Camping = k.camping;
        std::snprintf(DisconnectText, sizeof DisconnectText, "before");
        Packet(2, "");
        EXPECT_EQ(DisconnectText, k.text);
        EXPECT_EQ(NetState, NETSTATE_LOST);
    }
    Camping = 0;

    // A refused door: the room change is cleared and a pending pass-door command finishes.
    ExitingRoom = 1;
    GameCom* pass = NewGameCom(GC_SEND_PASSDOOR, 1, 0);
    ASSERT_TRUE(AddGameCom(ClientEntity, pass, nullptr));
    Packet(7, "");
    EXPECT_EQ(ExitingRoom, 0);
    EXPECT_EQ(NewChatLines(), std::vector<std::string>{Ch0(GetText(381))});

    // A ping reply and the end of an event's sample.
    Notify(NETMSG_PINGANSWER, 120);
    EXPECT_EQ(LastPing, 120u);
    EXPECT_EQ(LastPingTick, 500000u);
    NewLog();
    DispatchNetMessage(nullptr, EVENT_ENDSAMPLEEVENT, 0, 0);
    EXPECT_NE(NewLog().find("Unexpected EVENT_ENDSAMPLEEVENT"), std::string::npos);
}

TEST_F(GameProcTest, TheLibrarysSessionEndsSetTheirTexts) {
    const struct {
        UINT message;
        std::string text;
    } cases[] = {
        {NETMSG_CONNECTFAILED, GetText(139)},
        {NETMSG_SESSIONLOST, GetText(141)},
        {NETMSG_UNKNOWNLEAVE, "kept"},
    };
    for (const auto& c : cases) {
        NetState = NETSTATE_NORMAL;
        std::snprintf(DisconnectText, sizeof DisconnectText, "kept");
        Notify(c.message, kSession);
        EXPECT_EQ(DisconnectText, c.text) << c.message;
        EXPECT_EQ(NetState, NETSTATE_LOST) << c.message;
    }
}

TEST_F(GameProcTest, ALostSessionEndsInTheDisconnectedScreen) {
    // KICKED: the session still runs, so the first update closes it.
    Packet(2, "");
    ASSERT_EQ(NetState, NETSTATE_LOST);
    UpdateNetState();
    EXPECT_EQ(game_status, BRENMOOR);
    // The library reports the session closed: the world ends, the disconnected screen follows.
    Notify(NETMSG_SESSIONCLOSED, kSession);
    EndWorldLoop = 0;
    RoomRunning = 1;
    UpdateNetState();
    EXPECT_EQ(game_status, DESCONECTADO);
    EXPECT_EQ(EndWorldLoop, 1);
    EXPECT_EQ(RoomRunning, 0);
    EXPECT_EQ(ConnectionDone, 0);
    EXPECT_EQ(ClientEntity, nullptr);

    DisconnectDone = 0;
    EXPECT_STREQ(DisconnectText, GetText(845));
    EXPECT_EQ(FrameDisconnected(), 1);
    KeyHit[VK_ESCAPE] = 1;
    EXPECT_EQ(FrameDisconnected(), 0);
    EXPECT_EQ(game_status, SALIR_DE_JUEGO);
    EXPECT_EQ(EndDisconnected(), 1);

    // An empty text goes straight back to the login server.
    DisconnectText[0] = 0;
    DisconnectDone = 0;
    game_status = DESCONECTADO;
    EXPECT_EQ(FrameDisconnected(), 0);
    EXPECT_EQ(game_status, LOGIN_CONEXION);
    EndWorldLoop = 0;
}

TEST_F(GameProcTest, ALostLinkLeavesEachScreenFirst) {
    const struct {
        GameStatus status;
        DWORD menuState;
        GameStatus statusAfter;
        BYTE* flag;
    } cases[] = {
        {AJEDREZ, 0, BRENMOOR, &EndADFlag},
        {DAMAS, 0, BRENMOOR, &EndADFlag},
        {MUS, 0, BRENMOOR, &EndMusFlag},
        {POKER, 0, BRENMOOR, &EndMusFlag},
        {MENU, 4, BRENMOOR, &MenuDone},
        {MENU, 2, MENU, nullptr},
        {AUX_LOOP, 0, BRENMOOR, &EndAuxLoopFlag},
        {COMBATE, 0, BRENMOOR, &Combat.EndCombateFlag},
        {INFO_MODELOS, 0, INFO_MODELOS, nullptr},
    };
    for (const auto& c : cases) {
        NetState = NETSTATE_LOST;
        game_status = c.status;
        MenuState = c.menuState;
        if (c.flag) *c.flag = 0;
        UpdateNetState();
        EXPECT_EQ(game_status, c.statusAfter) << c.status;
        if (c.flag) {
            EXPECT_EQ(*c.flag, 1) << c.status;
            *c.flag = 0;
        }
    }
    MenuState = 0;
    // Lost while connecting: the connect ends and the disconnected screen follows.
    ResetNetRegistry();
    GameProcIds[0] = RegisterProc(ClientGameProc);
    game_status = CONEXION;
    ConnectionDone = 0;
    UpdateNetState();
    EXPECT_EQ(game_status, DESCONECTADO);
    EXPECT_EQ(ConnectionDone, 1);
    ConnectionDone = 0;
}

TEST_F(GameProcTest, TheLinkMonitorDrivesTheUpdateOnATestClock) {
    InitializePing();
    Packet(22, "10 00 00 00 0a 00 14 00 e8 03 00 00 00*16");  // problems after 10 s, lost after 20 s
    ASSERT_EQ(PingRunning, 1);
    PlayerCom* bo = AddPlayer(kBo, "Bo");
    GameCom* walk = NewGameCom(100, 1, 0);
    ASSERT_TRUE(AddGameCom(bo->entity, walk, nullptr));
    const struct {
        DWORD advance;
        bool reply;
        bool escape;
        int state;
        const char* countdown;  // the text of the countdown while state 6
    } steps[] = {
        {0, false, false, 3, nullptr},
        {10000, false, false, 3, nullptr},
        {1, false, false, 6, "9"},
        {8999, false, false, 6, "1"},
        {0, true, false, 3, nullptr},  // a reply: back to normal
        {10001, false, false, 6, "9"},
        {9999, false, false, 6, "0"},  // no second left: the lost text, still state 6
        {0, false, true, 2, nullptr},  // Escape held gives up
    };
    for (const auto& s : steps) {
        plat::AdvanceTestClock(s.advance);
        if (s.reply) Notify(NETMSG_PINGANSWER, 40);
        Notify(NETMSG_PINGSENT, kSession);
        KeyDown[VK_ESCAPE] = s.escape;
        if (NetState == NETSTATE_PROBLEMS) {
            char line[256];
            const int left = std::atoi(s.countdown ? s.countdown : "0");
            std::snprintf(line, sizeof line, GetFormat(left ? 154 : 140, "%d"), left);
            EXPECT_STREQ(LinkCountdownText(), line) << "silence " << LinkSilence;
        }
        UpdateNetState();
        EXPECT_EQ(NetState, s.state) << "silence " << LinkSilence;
    }
    KeyDown[VK_ESCAPE] = 0;
    // The actors' commands ran only while the link was normal.
    EXPECT_EQ(bo->count, 0u);
    ShutdownPing();
}

}  // namespace

namespace {

TEST_F(GameProcTest, TheConnectingScreenAndTheServerItConnectsTo) {
    // A game master connects to the server chosen in the list, not the character's own.
    ClientCharacter[101] = 0x0F;
    ClientCharacter[102] = 0x27;
    ChosenServerId = 42;
    const struct {
        BYTE gameMaster;
        DWORD id;
    } cases[] = {{0, 0x270F}, {1, 42}};
    for (const auto& c : cases) {
        GameMasterAccount = c.gameMaster;
        EXPECT_EQ(GameServerIdToConnect(), c.id);
    }
    GameMasterAccount = 0;
    ChosenServerId = 0;

    // The connecting screen stays until the first room ends it; Escape gives up.
    game_status = CONEXION;
    NetState = NETSTATE_LOADING;
    ConnectionDone = 0;
    std::snprintf(ConnectingTexts[1], sizeof ConnectingTexts[1], "NORTE");
    EXPECT_EQ(FrameConexion(), 1);
    EXPECT_EQ(NetState, NETSTATE_LOADING);
    KeyHit[VK_ESCAPE] = 1;
    EXPECT_EQ(FrameConexion(), 1);
    EXPECT_EQ(KeyHit[VK_ESCAPE], 0);
    EXPECT_EQ(NetState, NETSTATE_LOST);
    ConnectionDone = 1;
    EXPECT_EQ(FrameConexion(), 0);
    EXPECT_STREQ(ConnectingTexts[1], "");
    ConnectionDone = 0;
}

}  // namespace
