// The room parameters the server sends between rooms: the door name, the
// place and the cell of the room, the room's variables and vendors, the load
// queued behind the client's door walk or at once, and blocks that are
// dropped whole when they are not exactly a room block.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Orvane/Memory.h"
#include "client/gameplay/GameDoors.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkPackets.h"
#include "client/world/entity.h"
#include "client_fixture.h"
#include "hex_bytes.h"

namespace {

// The sample map: the cell and the corridor, and a module hall.
MapInfoTable SampleMap() {
    // Maps 2 and 3 share the load name PASILLO and differ in their shown name: "Modulo 3N" is what
    // later makes a room count as a module. Only map 1 has 1 in its fourth field, the value
    // RoomInterfaceFlag is expected to take.
    return {{
        {1, "Celda A", "CELDA_A", 1, {{2, "p1", 0}}},
        {2, "Pasillo", "PASILLO", 0, {{1, "p1", 0}}},
        {3, "Modulo 3N", "PASILLO", 0, {}},
    }};
}

// Fields not set here stay zero or empty, so the block has no variables and no vendors, and a door
// code of 254 puts the player at the origin unless the caller fills in the position.
RoomParamsBlock Params(BYTE doorCode, DWORD roomId, DWORD mapId) {
    RoomParamsBlock p{};
    p.doorCode = doorCode;
    p.serverTime = 3600;
    p.accessMask = 0xff;
    p.roomId = roomId;
    p.mapId = mapId;
    return p;
}

std::vector<BYTE> Bytes(const RoomParamsBlock& p) {
    std::vector<BYTE> out;
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void.
    EXPECT_EQ(WritePacket(p, out), PacketResult::Ok);
    return out;
}

// A room with two variables and one vendor.
RoomParamsBlock Furnished(BYTE doorCode, DWORD roomId, DWORD mapId) {
    RoomParamsBlock p = Params(doorCode, roomId, mapId);
    p.vars = {{7, 1}, {8, 2}};
    // The tests read back 12 as the vendor's id, 90 as its heading, 555 as the unique supply id
    // and 66 as the supply id.
    p.vendors = {{12, 10.0f, 0.0f, 20.0f, 90.0f, 300, 0, 0, 555, 66, "Tendero"}};
    return p;
}

// Lists the commands from the head of the queue on; an entity without an actor gives an empty
// list, the same as an empty queue.
std::vector<WORD> QueueTypes(const ENTITY* e) {
    std::vector<WORD> types;
    const PlayerCom* actor = GetPlayerCom(e);
    for (const GameCom* c = actor ? actor->head : nullptr; c; c = c->next) types.push_back(c->type);
    return types;
}

// Each test starts with the sample map received and one actor, the client's, so a PlayerComCount
// of 1 means that no vendor exists. No test here runs the command queue: they look at what a
// message left in it.
class RoomParamsTest : public ClientFolderTest {
protected:
    void SetUp() override {
        ClientFolderTest::SetUp();
        std::vector<BYTE> table;
        ASSERT_EQ(WritePacket(SampleMap(), table), PacketResult::Ok);
        // The map goes in through the client's own message handler. Room blocks name their map by
        // id, and a block with an id that is not in this table is dropped.
        const std::vector<BYTE> payload = PackInfoBlob(table.data(), table.size());
        ASSERT_EQ(LeechMapInfoPacket(payload.data(), static_cast<DWORD>(payload.size())), 1);
        ClientEntity = MemNew<ENTITY>("room_params_test", __LINE__);
        ASSERT_NE(AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr), nullptr);
        FirstRoomFlag = 0;
        NetState = NETSTATE_NORMAL;
    }
    void TearDown() override {
        // Reset reads ClientPlayerCom, so it has to run before the actors are removed.
        Reset();
        RemoveAllPlayerComs();
        FreeRoomBoxCache();
        FreeMapInfo();
        // Takes back the inFight hook that the door test replaces.
        GameComWorld = DefaultGameComWorld();
        NetState = NETSTATE_NONE;
        ClientFolderTest::TearDown();
    }
    // Back to a client standing in its room, nothing queued.
    void Reset() {
        CleanGameComsStack(ClientPlayerCom);
        while (ClientPlayerCom->next) RemovePlayerCom(ClientPlayerCom->next);
        if (DataRoomToStack) {
            // A load held back by a fight is in no queue, so cleaning the stack does not reach it.
            // It is wrapped in a load command and discarded the way a queued one would be.
            GameCom* c = NewGameCom(GC_LOADROOM, 1, 0);
            c->data = reinterpret_cast<std::uintptr_t>(DataRoomToStack);
            c->callback = GameComLoadRoom;
            DiscardGameCom(c);
            DataRoomToStack = nullptr;
        }
        RoomLoadingFlag = BedFlag = RoomIsCell = RoomIsModule = 0;
        pNewRoom = nullptr;
    }
    // This roomId is the room's number, which ends up in the load record. The roomId inside the
    // block is another value, the one that carries the cell's place.
    static void Send(WORD roomId, const std::vector<BYTE>& bytes) {
        NetMsg_RoomParams(roomId, bytes.data(), static_cast<DWORD>(bytes.size()));
    }
    // The command keeps its record as an integer in data, and the pointer is good only while the
    // command is queued: do not use it after Reset or a cleaned stack.
    static const FirstRoomRecord* QueuedLoad() {
        const GameCom* c = FindGameCom(ClientEntity, GC_LOADROOM);
        return c ? reinterpret_cast<const FirstRoomRecord*>(c->data) : nullptr;
    }
};

TEST_F(RoomParamsTest, TheDoorCodeNamesTheDummyAndACellRoomIdGivesItsPlace) {
    struct Case {
        BYTE code;
        DWORD roomId;
        const char* door;
        BYTE bed, cell, block, module, floor, cellIndex;
    };
    // Worked place: 0x800001E5 less one leaves 0x1E4, in binary 1 11 10 0100, which reads as block
    // 1, module 3, floor 2, cell 4. In the same way 0x122 is 1 00 10 0010: block 1, module 0,
    // floor 2, cell 2. The bed flag needs both a cell and the door code 255: code 255 in a plain
    // room leaves it 0, and so does door 7 in a cell.
    const Case cases[] = {
        {1, 5, "p1", 0, 0, 0, 0, 0, 0},
        {249, 5, "p249", 0, 0, 0, 0, 0, 0},
        {250, 5, "pn", 0, 0, 0, 0, 0, 0},
        {253, 5, "po", 0, 0, 0, 0, 0, 0},
        {255, 5, "start", 0, 0, 0, 0, 0, 0},
        // Exactly 0x80000000 is no cell; above it v = id - 1 gives the place.
        {255, 0x80000000u, "start", 0, 0, 0, 0, 0, 0},
        {255, 0x80000123u, "start", 1, 1, 1, 0, 2, 2},
        {7, 0x800001E5u, "p7", 0, 1, 1, 3, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.door) + " " + std::to_string(c.roomId));
        Reset();
        Send(4, Bytes(Params(c.code, c.roomId, 1)));
        const FirstRoomRecord* load = QueuedLoad();
        ASSERT_NE(load, nullptr);
        EXPECT_STREQ(load->doorName, c.door);
        EXPECT_STREQ(load->loadName, "CELDA_A");
        EXPECT_EQ(load->roomId, 4);
        EXPECT_EQ(load->explicitPosition, 0);
        EXPECT_EQ(BedFlag, c.bed);
        EXPECT_EQ(RoomIsCell, c.cell);
        // Reset does not clear the place, so after a row with a cell these values may be left over
        // and mean nothing for a plain room.
        if (c.cell) {
            EXPECT_EQ(RoomBlock, c.block);
            EXPECT_EQ(RoomModule, c.module);
            EXPECT_EQ(RoomFloor, c.floor);
            EXPECT_EQ(RoomCell, c.cellIndex);
        }
        EXPECT_EQ(RoomLoadingFlag, 1);
        EXPECT_EQ(RoomInterfaceFlag, 1) << "the map record's interface flag";
        EXPECT_EQ(ServerTimeBase, 3600u);
    }
}

TEST_F(RoomParamsTest, AnExplicitPositionTheVariablesAndTheVendorsAreKept) {
    // Door code 254 names no dummy: the block's own position and heading are used, and the door
    // name stays empty.
    RoomParamsBlock p = Furnished(254, 9, 3);
    p.x = 1.5f, p.y = 2.0f, p.z = -3.0f, p.heading = 270.0f;
    Send(9, Bytes(p));
    const FirstRoomRecord* load = QueuedLoad();
    ASSERT_NE(load, nullptr);
    EXPECT_STREQ(load->doorName, "");
    EXPECT_EQ(load->explicitPosition, 1);
    EXPECT_EQ(load->x, 1.5f);
    EXPECT_EQ(load->z, -3.0f);
    EXPECT_EQ(load->heading, 270.0f) << "degrees, as received";
    ASSERT_NE(pNewRoom, nullptr);
    EXPECT_EQ(pNewRoom->isNew, 1);
    ASSERT_EQ(pNewRoom->varCount, 2);
    EXPECT_EQ(pNewRoom->vars[1].var, 8u);
    EXPECT_EQ(pNewRoom->vars[1].value, 2u);
    EXPECT_EQ(RoomIsModule, 1) << "Modulo 3N";
    EXPECT_EQ(RoomBlock, 3);
    EXPECT_EQ(RoomModule, 0);
    PlayerCom* vendor = GetVendorPlayerCom(12);
    ASSERT_NE(vendor, nullptr);
    EXPECT_EQ(vendor->entity, nullptr) << "its entity comes at room ready";
    EXPECT_STREQ(vendor->vendor->name, "Tendero");
    EXPECT_EQ(vendor->vendor->supplyId, 66);
    EXPECT_EQ(vendor->vendor->uniqueSupplyId, 555u);
    EXPECT_EQ(vendor->vendor->heading, 90.0f);

    // The same room again is cached: its variables are replaced.
    CleanGameComsStack(ClientPlayerCom);
    p.vars = {{9, 4}};
    // The block still carries vendor 12, so a count of 2 below means the client and one vendor;
    // had the first visit's actor stayed as well, it would be 3.
    Send(9, Bytes(p));
    ASSERT_NE(pNewRoom, nullptr);
    EXPECT_EQ(pNewRoom->isNew, 0);
    EXPECT_EQ(NetRoomCount, 1u);
    ASSERT_EQ(pNewRoom->varCount, 1);
    EXPECT_EQ(pNewRoom->vars[0].value, 4u);
    // The vendors of the first visit, still without entity, give way to the new ones;
    // the room's load keeps them for their entities.
    EXPECT_EQ(PlayerComCount, 2);
    RemoveAllOtherPlayerComs();
    EXPECT_EQ(PlayerComCount, 2);
}

TEST_F(RoomParamsTest, TheAnswerToADoorRequestOpensAndClosesTheDoorBeforeTheLoad) {
    GameCom* pass = NewGameCom(GC_SEND_PASSDOOR, 1, 0);
    pass->data = 0;
    ASSERT_TRUE(AddGameCom(ClientEntity, pass, SendPassDoor_CALLBACK));
    // Marks the door request as the command in progress. The answer only flags it as finished, so
    // it is still at the head of the queue, before the three new commands.
    ClientPlayerCom->running = 1;
    Send(2, Bytes(Params(1, 2, 2)));
    EXPECT_EQ(QueueTypes(ClientEntity), (std::vector<WORD>{GC_SEND_PASSDOOR, GC_OPENDOOR, GC_CLOSEDOOR, GC_LOADROOM}));
    EXPECT_EQ(ClientPlayerCom->finished, 1) << "the server's answer ends the door request";
    const GameCom* close = FindGameCom(ClientEntity, GC_CLOSEDOOR);
    // The door number 0 comes from the pass request. That command holds the number itself in data,
    // while the closing command holds a pointer to a record.
    EXPECT_EQ(reinterpret_cast<const CloseDoorData*>(close->data)->door, 0);

    // A teleport queues the load alone; during a fight it waits for the client's death.
    Reset();
    Send(2, Bytes(Params(1, 2, 2)));
    EXPECT_EQ(QueueTypes(ClientEntity), (std::vector<WORD>{GC_LOADROOM}));
    Reset();
    GameComWorld.inFight = [] { return true; };
    Send(2, Bytes(Params(1, 2, 2)));
    EXPECT_TRUE(QueueTypes(ClientEntity).empty());
    // The record waits outside the queue, and the Reset in TearDown discards it.
    ASSERT_NE(DataRoomToStack, nullptr);
    EXPECT_STREQ(DataRoomToStack->loadName, "PASILLO");
}

TEST_F(RoomParamsTest, ARoomReadyBeforeTheLoadWaitsForIt) {
    Send(2, Bytes(Params(1, 2, 2)));
    ASSERT_NE(QueuedLoad(), nullptr);
    // Nothing has run the queue yet, so this message arrives while the load is still pending.
    NetMsg_RoomReady(2);
    // Nothing of the ready ran: the room is still loading, its record not active.
    EXPECT_EQ(RoomLoadingFlag, 1);
    EXPECT_EQ(ActiveNetRoom, nullptr);
    EXPECT_NE(QueuedLoad(), nullptr) << "the load stays queued";
}

TEST_F(RoomParamsTest, MalformedBlocksAreDroppedWithNothingKept) {
    const std::vector<BYTE> valid = Bytes(Furnished(1, 5, 1));
    // Offsets: door 0, unused 1, time 2, mask 6, vendors 7, variables 8, room id 10, map id 14.
    auto patched = [&](std::size_t at, std::vector<BYTE> bytes) {
        // Overwrites bytes in place and keeps the length, so a patched count disagrees with the
        // data that follows it.
        std::vector<BYTE> b = valid;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    std::vector<BYTE> spawnNaN = Bytes(Params(254, 5, 1));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With door code 254 the position starts at offset 6, right after the time, so this replaces
    // x.
    std::memcpy(&spawnNaN[6], &nan, 4);
    std::vector<BYTE> longer = valid;
    longer.push_back(0);
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    };
    // The cuts follow from the layout. Twelve bytes end two bytes into the room id at 10. The
    // fixed part is 18 bytes and the two variables take 8 each, so 18 + 16 + 10 ends ten bytes
    // into the vendor record. The patched count e8 03 is little-endian for 1000 variables.
    const Case cases[] = {
        {"empty", {}},
        {"cut in the room id", std::vector<BYTE>(valid.begin(), valid.begin() + 12)},
        {"cut in a vendor record", std::vector<BYTE>(valid.begin(), valid.begin() + 18 + 16 + 10)},
        {"a byte after the names", longer},
        {"variable count past the block", patched(8, {0xe8, 0x03})},
        {"vendor count past the block", patched(7, {9})},
        {"a vendor name without its NUL", std::vector<BYTE>(valid.begin(), valid.end() - 1)},
        {"an unknown map id", Bytes(Params(1, 5, 99))},
        {"a spawn position that is no number", spawnNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Send(5, c.bytes);
        EXPECT_EQ(QueuedLoad(), nullptr);
        // One actor is the client alone. The vendor's record comes before some of the errors, such
        // as the extra last byte, so the block must be checked to its end before an actor is made.
        EXPECT_EQ(PlayerComCount, 1) << "no vendor actor";
        EXPECT_EQ(pNewRoom, nullptr);
        EXPECT_EQ(NetRoomCount, 0u);
        EXPECT_EQ(RoomLoadingFlag, 0) << "the old room goes on";
    }
    // A length of 20 with no data behind it must be dropped as well.
    NetMsg_RoomParams(5, nullptr, 20);
    EXPECT_EQ(QueuedLoad(), nullptr);
}

}  // namespace
