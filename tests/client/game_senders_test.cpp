// What the client's state and chat senders put on the wire, byte by byte, and
// the busy state, net state and door codes around them.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "Orvane/Memory.h"
#include "ZRN2Library/ZRN2.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/ConsoleCommand.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkPackets.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/world/entity.h"
#include "hex_bytes.h"

namespace {

// Runs the client's senders against a recording sink and compares each captured request, type and
// payload with literal expected bytes. The fixture points GamePacketSinkHook at Catch, which
// appends to Wire, and puts the shared client globals into a known state before a test body runs.
// Tests then change a global or two, call a sender and look at Wire, so an empty Wire means the
// request was refused or dropped. Table tests reset between rows, because both Wire and the client
// globals outlive a single call. Later tests also build entities with an actor and read the
// commands queued on them.
void SetExperience(float experience) { std::memcpy(ClientCharacter + 77, &experience, sizeof experience); }

struct Sent {
    UINT request;
    WORD type;
    std::string hex;
};
// Catch is a free function with no fixture to write to, so packets collect in this global. Packets
// pile up across calls until something clears it, and several tests rely on that to count sends.
std::vector<Sent> Wire;

// The payload is turned into text during the call, so a record does not depend on the sender's
// buffer afterwards. A packet without payload still gets an entry, with empty hex, which keeps it
// distinct from nothing sent.
void Catch(UINT request, WORD type, const BYTE* data, std::size_t size) {
    Wire.push_back({request, type, ToHex(std::vector<std::uint8_t>(data, data + size))});
}

class SendersTest : public ::testing::Test {
protected:
    // Also called by hand at the start of each row in the busy test. It does not touch
    // ClientEntity, ClanName or the multichat list, so tests that set those have to deal with them
    // themselves.
    void SetUp() override {
        Wire.clear();
        GamePacketSinkHook = Catch;
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        // Four bytes, so the terminator is copied too. The nick sits at offset 2 of the record and
        // comes back as 41 6e 61 00 at the head of the chat payloads.
        std::memcpy(ClientCharacter + 2, "Ana", 4);
        // Every byte differs, so a swapped byte order would show: this id goes out as 04 03 02 01
        // and the room below as 06 05.
        OwnPlayerId = 0x01020304;
        CurrentRoomId = 0x0506;
        ActionBusyToDo = 0;
        ClientStandBy = ExitingRoom = 0;
        // Assigned directly, because SetNetState ignores a return to normal once the state is
        // NETSTATE_LOST.
        NetState = NETSTATE_NONE;
    }
    void TearDown() override {
        // The fixture owns this record, so a test that sets it must allocate it with new. Deleting
        // null is harmless for tests that never do.
        delete ClientNetPlayer;
        ClientNetPlayer = nullptr;
        GamePacketSinkHook = nullptr;
        RemoveAllPlayerComs();
        NetState = NETSTATE_NONE;
        ActionBusyToDo = 0;
        Camping = 0;
    }
};

TEST_F(SendersTest, GoldenBytesOfTheSenders) {
    struct Case {
        const char* what;
        std::function<void()> send;
        UINT request;
        WORD type;
        // Numbers are lowest byte first and texts keep their final zero. In the finished turn,
        // 1.0f is 00 00 80 3f, -2.0f is 00 00 00 c0, and room 0x0506 ends the payload as 06 05. A
        // second word is joined with a space (20), and a null or empty one adds no space.
        const char* hex;
    } cases[] = {
        {"room text", [] { SendRoomText("hi"); }, NETCMD_SENDROOM, 3, "68 69 00"},
        {"server text, no word", [] { SendServerChatText("hello", ""); }, NETCMD_SENDSERVER, 16,
         "41 6e 61 00 68 65 6c 6c 6f 00"},
        {"server text with its word", [] { SendServerChatText("hello", "there"); }, NETCMD_SENDSERVER, 16,
         "41 6e 61 00 68 65 6c 6c 6f 20 74 68 65 72 65 00"},
        {"private message", [] { SendPrivateMessage("Bo", "yo"); }, NETCMD_SENDSERVER, 14,
         "41 6e 61 00 42 6f 00 79 6f 00"},
        {"guild text alone", [] { SendGuildString("ab", nullptr); }, NETCMD_SENDSERVER, 168, "61 62 00"},
        {"guild text and word", [] { SendGuildString("ab", "c"); }, NETCMD_SENDSERVER, 168, "61 62 20 63 00"},
        {"server command", [] { SendServerText("who"); }, NETCMD_SENDSERVER, 17, "77 68 6f 00"},
        {"raw command", [] { SendRawCommand("goto 7"); }, NETCMD_SENDSERVER, 157, "67 6f 74 6f 20 37 00"},
        {"desire", [] { SendMSG_SETDESIRE(9); }, NETCMD_SENDSERVER, 153, "09"},
        {"steal from a mob", [] { SendMSG_STEALBOT(0x0a0b0c0d); }, NETCMD_SENDSERVER, 222, "0d 0c 0b 0a"},
        {"leave hidden", [] { SendLeaveHidden(); }, NETCMD_SENDSERVER, 229, ""},
        {"place me", [] { SendMSG_PASSDOOR(0xff); }, NETCMD_SENDSERVER, 6, "ff"},
        {"finished turn", [] { SendTurnDone(1.0f, 0.0f, -2.0f, 0.5f); }, NETCMD_SENDSERVER, 165,
         "00 00 80 3f 00 00 00 00 00 00 00 c0 00 00 00 3f 06 05"},
        {"room movement", [] { SendClientMovement(1.0f, 2.0f, 3.0f); }, NETCMD_SENDROOM, 10,
         "04 03 02 01 06 05 00 00 80 3f 00 00 00 40 00 00 40 40 00"},
        {"initial parameters", [] { SendMSG_INITIALPARAMS(0x0708, 1.0f, 2.0f, 3.0f, 0.5f); }, NETCMD_SENDSERVER, 5,
         "00 00 80 3f 00 00 00 40 00 00 40 40 00 00 00 3f 08 07 00"},
        {"the own record's nick", [] { std::memcpy(ClientNetPlayer->nick, "Bea", 4); SendServerChatText("x", nullptr); },
         NETCMD_SENDSERVER, 16, "42 65 61 00 78 00"},
        {"gesture at a player", [] { SendRoomGesture(50, 0x0a0b0c0d); }, NETCMD_SENDROOM, 221, "32 00 0d 0c 0b 0a"},
        {"hide", [] { SendHideRequest(); }, NETCMD_SENDSERVER, 226, ""},
    };
    // The lambdas read this pointer only when they run, so creating it after the table is fine.
    // One row renames the record to Bea and nothing renames it back, so rows expecting Ana in
    // their payload must stay above that one.
    ClientNetPlayer = new NetPlayerRecord{OwnPlayerId, "Ana", nullptr};
    for (const Case& c : cases) {
        Wire.clear();
        c.send();
        // An assertion rather than an expectation, since the lines below index Wire[0].
        ASSERT_EQ(Wire.size(), 1u) << c.what;
        EXPECT_EQ(Wire[0].request, c.request) << c.what;
        EXPECT_EQ(Wire[0].type, c.type) << c.what;
        // The expected text goes through Hex and back through ToHex, so its spacing need not match
        // what ToHex prints. Rows with no payload are compared with an empty string.
        EXPECT_EQ(Wire[0].hex, Hex(c.hex).empty() ? std::string() : ToHex(Hex(c.hex))) << c.what;
    }
}

TEST_F(SendersTest, BusyRequestsAndTheirRefusals) {
    struct Case {
        const char* what;
        std::function<void()> before;
        int reason;
        // The reason left in ActionBusyToDo. It is separate from the packet: the vendor row leaves
        // 6 pending without sending, while a refusal keeps whatever was there before, 0 or the
        // earlier 6.
        int pendingAfter;
        bool sent;
    } cases[] = {
        {"options", [] {}, 3, 3, true},
        {"agenda", [] {}, 5, 5, true},
        {"vendor: pending, nothing sent", [] {}, 6, 6, false},
        {"standing by", [] { ClientStandBy = 1; }, 3, 0, false},
        {"leaving the room", [] { ExitingRoom = 1; }, 3, 0, false},
        {"another pending", [] { ActionBusyToDo = 6; }, 3, 6, false},
        {"clan information without a clan", [] {}, 1, 0, false},
        {"a clan below level 5", [] {}, 2, 0, false},
        {"a clan at level 5 (2000 experience)", [] { SetExperience(2000.0f); }, 2, 2, true},
        {"a clan just below level 5", [] { SetExperience(1999.0f); }, 2, 0, false},
    };
    for (const Case& c : cases) {
        // Without a fresh state, the reason left pending by one row would refuse the next. It also
        // zeroes the experience and clan id, which is why the plain clan rows are refused while
        // 2000 experience passes and 1999 does not.
        SetUp();
        c.before();
        SetClientBusy(c.reason, 7);
        EXPECT_EQ(ActionBusyToDo, c.pendingAfter) << c.what;
        // Only the last packet is examined, and the empty check has to come first because back()
        // on an empty vector is undefined.
        const bool busySent = !Wire.empty() && Wire.back().type == 154;
        EXPECT_EQ(busySent, c.sent) << c.what;
    }
    // Available again: packet 156 only when the server is told.
    for (bool tell : {true, false}) {
        SetUp();
        ActionBusyToDo = 3;
        SetClientNotBusy(tell);
        // The pending reason is dropped in both cases; the flag decides only whether a packet goes
        // out.
        EXPECT_EQ(ActionBusyToDo, 0);
        EXPECT_EQ(Wire.size(), tell ? 1u : 0u);
        if (tell) {
            EXPECT_EQ(Wire[0].type, 156);
        }
    }
}

TEST_F(SendersTest, ABusyOwnStatusRefusesAnotherBusyRequest) {
    ClientEntity = MemNew<ENTITY>("test", __LINE__);
    PlayerCom* own = AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr);
    ASSERT_NE(own, nullptr);
    // 1 and 23 count as busy while 0, 24 and 25 below do not. The high bit is ignored: 0x80 | 23
    // is 151 but is judged as 23.
    for (BYTE status : {BYTE(1), BYTE(23), BYTE(0x80 | 23)}) {
        own->player->status = status;
        EXPECT_TRUE(ClientBusyStatus()) << int(status);
        // Nothing is pending after SetUp, so the refusal comes from the status alone.
        SetClientBusy(3);
        EXPECT_TRUE(Wire.empty()) << int(status);
    }
    for (BYTE status : {BYTE(0), BYTE(24), BYTE(25)}) {
        own->player->status = status;
        EXPECT_FALSE(ClientBusyStatus()) << int(status);
    }
}

TEST_F(SendersTest, NetStateTwoIsFinalAndCampingCancelsOnce) {
    SetNetState(NETSTATE_PROBLEMS);
    SetNetState(NETSTATE_LOST);
    EXPECT_EQ(NetState, NETSTATE_LOST);
    // Leaving NETSTATE_LOST is what must fail here; the earlier step from problems to lost is
    // allowed.
    SetNetState(NETSTATE_NORMAL);
    EXPECT_EQ(NetState, NETSTATE_LOST);
    SetNetState(NETSTATE_LOST);
    EXPECT_EQ(NetState, NETSTATE_LOST);

    CancelCamping();
    EXPECT_TRUE(Wire.empty()) << "not camping: nothing sent";
    Camping = 1;
    // A nonzero start time, so the check below can tell that cancelling resets it along with the
    // flag.
    CampingStart = 5;
    CancelCamping();
    ASSERT_EQ(Wire.size(), 1u);
    EXPECT_EQ(Wire[0].type, 172);
    EXPECT_EQ(Camping, 0);
    EXPECT_EQ(CampingStart, 0u);
}

TEST_F(SendersTest, DoorCodesOfDummyNames) {
    // The prefix p is taken in either case, followed by a number or one of four letters, which map
    // to 250 to 253. Another prefix, a bare p, an unknown letter and a null name all give -1.
    const std::pair<const char*, int> names[] = {{"p12", 12}, {"P7", 7},  {"pn", 250}, {"pS", 251}, {"pe", 252},
                                                 {"PO", 253}, {"x12", -1}, {"p", -1},   {"pq", -1},  {nullptr, -1}};
    for (const auto& [name, code] : names) EXPECT_EQ(DoorCodeOfName(name), code) << (name ? name : "null");
    EXPECT_EQ(GetDoorIndexFromCode(0), -1);
    EXPECT_EQ(GetDoorIndexFromCode(12), -1) << "no zone, no door";
}

TEST_F(SendersTest, MultichatLinesGoToTheOpenMultichatOnly) {
    SendMultiChatString("hola");
    EXPECT_TRUE(Wire.empty()) << "no multichat: text 897 only";
    // The first name added acts as host, and its id leads the packet: 0x11223344 becomes 44 33 22
    // 11, then the text with its zero. The own player is second, so using the own id instead would
    // be noticed.
    AddNameToList(ActivityPlayers, ActivityPlayerCount, "Bo", 0x11223344);
    AddNameToList(ActivityPlayers, ActivityPlayerCount, "Ana", OwnPlayerId);
    SendMultiChatString(nullptr);
    EXPECT_TRUE(Wire.empty());
    SendMultiChatString("hola");
    ASSERT_EQ(Wire.size(), 1u);
    EXPECT_EQ(Wire[0].request, static_cast<UINT>(NETCMD_SENDSERVER));
    EXPECT_EQ(Wire[0].type, 74);
    EXPECT_EQ(Wire[0].hex, ToHex(Hex("44 33 22 11 68 6f 6c 61 00"))) << "the host's id names the multichat";
    // TearDown does not empty this list, and a leftover entry would make the multichat look open
    // to a later test.
    FreeNickList(ActivityPlayers, ActivityPlayerCount);
}

TEST_F(SendersTest, CampAndClothesRequestsCarryTheOwnEntity) {
    SendCampHere();
    SendChangeAspect(255, 3);
    EXPECT_TRUE(Wire.empty()) << "no own entity: nothing";
    ClientEntity = MemNew<ENTITY>("test", __LINE__);
    ClientEntity->position = {1.0f, 2.0f, 3.0f};
    ClientEntity->heading = 0.5f;
    // The requests replace the tail of these bytes: SendChangeAspect(255, 3) turns 05 07 00 into
    // ff 03 00 and leaves the first eight as they are. Asking for 5 and 7 matches what is worn, so
    // nothing goes out.
    const BYTE aspect[11] = {0x01, 0x34, 0x12, 0x02, 0x06, 0x03, 0x01, 0x0d, 0x05, 0x07, 0x00};
    std::memcpy(ClientEntity->aspect, aspect, sizeof aspect);
    struct Case {
        const char* what;
        std::function<void()> send;
        WORD type;
        const char* hex;  // null: nothing sent
    } cases[] = {
        {"camp here", [] { SendCampHere(); }, 170, "00 00 80 3f 00 00 00 40 00 00 40 40 00 00 00 3f"},
        {"a special aspect", [] { SendChangeAspect(255, 3); }, 159, "01 34 12 02 06 03 01 0d ff 03 00"},
        {"other clothes", [] { SendChangeAspect(5, 8); }, 159, "01 34 12 02 06 03 01 0d 05 08 00"},
        {"the clothes worn", [] { SendChangeAspect(5, 7); }, 0, nullptr},
        {"a number past a byte", [] { SendChangeAspect(256, 7); }, 0, nullptr},
        {"a negative number", [] { SendChangeAspect(255, -1); }, 0, nullptr},
    };
    for (const Case& c : cases) {
        Wire.clear();
        c.send();
        if (!c.hex) {
            EXPECT_TRUE(Wire.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(Wire.size(), 1u) << c.what;
        EXPECT_EQ(Wire[0].request, static_cast<UINT>(NETCMD_SENDSERVER)) << c.what;
        EXPECT_EQ(Wire[0].type, c.type) << c.what;
        EXPECT_EQ(Wire[0].hex, ToHex(Hex(c.hex))) << c.what;
    }
    // The rows depend on this too: had an earlier request altered the entity, the row asking for
    // the clothes worn would no longer match them.
    EXPECT_EQ(0, std::memcmp(ClientEntity->aspect, aspect, sizeof aspect)) << "the server's answer changes the aspect";
    // No actor was attached to this entity, so the test deletes it itself and clears the global.
    DeleteEntity(ClientEntity);
    ClientEntity = nullptr;
}

TEST_F(SendersTest, HideCommandInputsFromTheRecordAndTheOwnActor) {
    EXPECT_EQ(GetHidingField(), 0);
    EXPECT_FALSE(IsPlayerIdle()) << "no own entity";
    EXPECT_EQ(PlayerStateByte(), 0) << "no own actor";
    // The two bytes form a signed 16-bit number, low byte first: ff ff reads as -1 and 00 80 as
    // -32768, which an unsigned read would give as 65535 and 32768.
    for (const auto& [low, high, field] : {std::tuple{0xff, 0xff, -1}, std::tuple{0x05, 0x00, 5}, std::tuple{0x00, 0x80, -32768}}) {
        ClientCharacter[334] = static_cast<BYTE>(low);
        ClientCharacter[335] = static_cast<BYTE>(high);
        EXPECT_EQ(GetHidingField(), field);
    }
    std::snprintf(ClanName, sizeof ClanName, "%s", "Lobos");
    EXPECT_STREQ(GetGroupName(), "") << "no clan id: no group";
    // One nonzero byte of the clan id is enough for the name set above to be returned.
    ClientCharacter[81] = 7;
    EXPECT_STREQ(GetGroupName(), "Lobos");
    ClanName[0] = 0;

    ClientEntity = MemNew<ENTITY>("test", __LINE__);
    PlayerCom* own = AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr);
    ASSERT_NE(own, nullptr);
    ClientEntity->Status = STOP;
    EXPECT_TRUE(IsPlayerIdle());
    ClientEntity->Status = WALK;
    EXPECT_FALSE(IsPlayerIdle()) << "walking";
    ClientEntity->Status = STOP;
    // The status is back at STOP, so only the queued command can make the player count as not
    // idle.
    NewGC_ORIENT(ClientEntity, 1.0f);
    EXPECT_FALSE(IsPlayerIdle()) << "a command queued";
    own->player->status = 0x80 | 25;
    EXPECT_EQ(PlayerStateByte(), 25) << "the link bit is not the state";
}

TEST_F(SendersTest, AGestureTurnsToItsTargetAndQueuesTheAnimation) {
    ClientEntity = MemNew<ENTITY>("test", __LINE__);
    ASSERT_NE(AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr), nullptr);
    ANIMATION* slots[kEntityAnimSlots] = {};
    slots[52] = reinterpret_cast<ANIMATION*>(&slots);  // a stand-in nothing reads
    ClientEntity->animSet = slots;
    GameComWorldHooks saved = GameComWorld;
    // These replacements ignore the animation they are given, which matters because slot 52 holds
    // an address that is not an ANIMATION. The saved hooks go back at the end, since GameComWorld
    // is shared.
    GameComWorld.animationSetting = [](const ANIMATION*) { return 0; };
    GameComWorld.restoreAnimationSetting = [](ANIMATION*, int) {};
    GameComWorld.animationName = [](const ANIMATION*) { return ""; };
    SendRoomGesture(26, OwnPlayerId);
    EXPECT_EQ(FindGameCom(ClientEntity, GC_ANI), nullptr) << "no animation in that slot: only sent";
    SendRoomGesture(52, OwnPlayerId);
    EXPECT_NE(FindGameCom(ClientEntity, GC_ANI), nullptr);
    // One past the last valid index. The two packets counted below are those of gestures 26 and
    // 52.
    SendRoomGesture(kEntityAnimSlots, OwnPlayerId);
    EXPECT_EQ(Wire.size(), 2u) << "an index past the set is refused by its record";
    // slots is a local array while the entity outlives the test body, so the pointer is dropped
    // before the array goes away.
    ClientEntity->animSet = nullptr;
    GameComWorld = saved;
}

TEST_F(SendersTest, OrientToEntityFacesTheTarget) {
    constexpr float kPi = 3.14159265f;
    ENTITY* self = MemNew<ENTITY>("test", __LINE__);
    ENTITY* target = MemNew<ENTITY>("test", __LINE__);
    PlayerCom* actor = AddPlayerCom(self, PLAYERCOM_PLAYER, nullptr);
    ASSERT_NE(actor, nullptr);
    self->position = {10.0f, 0.0f, 20.0f};
    const struct {
        // The headings equal pi + atan2(dx, dz), brought back to 0 where that reaches a full turn.
        // For (1, 0) it is pi + pi/2 = 1.5 pi; for (3, 3) it is pi + pi/4 = 1.25 pi. A target on
        // the same spot gives pi.
        float dx, dz, heading;
    } cases[] = {{0, 1, kPi}, {1, 0, 1.5f * kPi}, {0, -1, 0}, {-1, 0, 0.5f * kPi}, {0, 0, kPi}, {3, 3, 1.25f * kPi}};
    for (const auto& c : cases) {
        // Emptied first, so the command found below is this row's and not one left by the row
        // before.
        CleanGameComsStack(actor);
        // The target stands 5 higher in every row, which must not affect the heading.
        target->position = {10.0f + c.dx, 5.0f, 20.0f + c.dz};
        OrientToEntity(self, target);
        const GameCom* orient = FindGameCom(self, GC_ORIENT);
        ASSERT_NE(orient, nullptr) << c.dx << " " << c.dz;
        EXPECT_NEAR(*reinterpret_cast<const float*>(orient->data), c.heading, 1e-5f) << c.dx << " " << c.dz;
    }
    CleanGameComsStack(actor);
    // The queue was just emptied, so any orient command found afterwards would come from one of
    // these two calls with a null entity.
    OrientToEntity(self, nullptr);
    OrientToEntity(nullptr, target);
    EXPECT_EQ(FindGameCom(self, GC_ORIENT), nullptr);
    DeleteEntity(target);  // the own one goes with its actor
}

TEST_F(SendersTest, TextsTooLongForAPacketAreNotSent) {
    // Such a text is dropped whole, not cut to fit. The single check below covers the null command
    // too, because Wire is not cleared in between.
    const std::string huge(130000, 'a');
    SendRoomText(huge.c_str());
    SendRawCommand(nullptr);
    EXPECT_TRUE(Wire.empty());
}

}  // namespace
