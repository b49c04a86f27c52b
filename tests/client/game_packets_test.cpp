// Game packets on the wire: each family's golden bytes both ways (a record
// writes exactly the table's bytes, and the table's bytes read back into the
// same record), and malformed packets refused with their reason.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/net/GameNetworkPackets/GamePackets.h"
#include "hex_bytes.h"

namespace {

namespace S = ServerGamePacket;
namespace C = ClientGamePacket;

// Names the side that sends a packet. An id has a meaning only together with its direction:
// S::KICKED is a known packet from the server, but the same id from a client is refused as
// UnknownId.
enum Dir { kServer, kClient };

// One row of the golden table: a record and the exact bytes it must have on the wire. The two
// std::function members hide the record's type, so rows of different packet types can stand in one
// vector and be run by one loop.
struct Golden {
    const char* name;
    Dir dir;
    WORD id;
    std::string hex;
    // Appends nothing of its own: it passes on the writer's verdict, and the test compares the
    // bytes left in the vector with hex.
    std::function<PacketResult(std::vector<BYTE>&)> write;
    // Reads the bytes and writes the record again.
    std::function<PacketResult(const std::vector<BYTE>&, std::vector<BYTE>&)> reread;
    // Zero means the length is exact, so the test demands that each shorter prefix and the packet
    // with one byte more are both refused.
    int open = 0;  // kOpenPrefix: a shorter packet can be whole; kOpenEnd: a longer one can
};

// Separate bits, so a row can carry both with |, as the raw boxes row does, and the test can ask
// for each with &.
constexpr int kOpenPrefix = 1, kOpenEnd = 2;

// Builds a row from a record, deducing T from it. T must be copyable, since the write function
// keeps a copy, and default-constructible, since the reread function starts from a blank record.
template <class T>
Golden G(const char* name, Dir dir, WORD id, T record, std::string hex, int open = 0) {
    // The record is captured by value, so it outlives the call. That copy does not extend to
    // memory the record merely points to: texts and byte blocks must live as long as the row.
    return {name, dir, id, std::move(hex),
            [record](std::vector<BYTE>& out) { return WritePacket(record, out); },
            [](const std::vector<BYTE>& in, std::vector<BYTE>& out) {
                T back;
                // The record may point into the input bytes, as the surname of a player status
                // does, so it is written out again here, while the input is still alive.
                const PacketResult r = ReadPacket(in.data(), in.size(), back);
                // The writer's verdict is dropped and the reader's is returned. A record that
                // cannot be written still shows up, because the test compares the bytes in out
                // with the golden ones.
                WritePacket(back, out);
                return r;
            },
            open};
}

// A clan header is 41 bytes: a u32 id, a 24-byte name field, one byte, and three u32. "00*18"
// stands for eighteen zero bytes, so "Lobos" (5), its NUL (1) and the padding (18) fill the 24.
// Several clan rows are built on this string, so a change here must be matched in Clan().
const std::string kClanHex = "01 00 00 00 4c 6f 62 6f 73 00 00*18 03 0a 00 00 00 01 00 00 00 03 00 00 00";
// The record that must write exactly kClanHex; the 3, 10, 1, 3 after the name are its last 13
// bytes, one byte and three u32.
ClanHeader Clan() {
    ClanHeader c{1, "Lobos", 3, 10, 1, 3};
    return c;
}
// A nick entry has no fixed size: a u32, two single bytes, then the nick up to its NUL. "Ana"
// makes 4 + 2 + 4 = 10 bytes.
const std::string kAnaHex = "01 00 00 00 00 01 41 6e 61 00";
const NickEntry kAna{1, 0, 1, "Ana"};
// zlib's bytes for "abc" at the default level.
const std::string kBlobAbc = "03 00 00 00 0b 00 00 00 78 9c 4b 4c 4a 06 00 02 4d 01 27";

// Builds the rows afresh on each call. Values are chosen so that a swapped field or byte order
// changes the bytes, such as 0xAABBCCDD or 0x01020304.
std::vector<Golden> GoldenTable() {
    // These arrays are static because the records keep pointers to them and the rows' functions
    // run after this function has returned; as plain locals they would dangle. The bytes here are
    // the 11 stream bytes that follow the two sizes in kBlobAbc.
    static const BYTE kAbcPacked[] = {0x78, 0x9c, 0x4b, 0x4c, 0x4a, 0x06, 0x00, 0x02, 0x4d, 0x01, 0x27};
    static const BYTE kRecordBytes[] = {1, 2};
    static const BYTE kOpaque[] = {1, 2, 3};
    static const BYTE kGive[12] = {1, 0, 0, 0, 2, 0, 3, 0, 0, 0, 0, 0};
    // Cleared first, so the fields not set below are written as zeros.
    PlayerVarsPacket vars{};
    vars.statPoints = 1;
    // Gives 10 to 15, each written as a little-endian WORD: 0a 00 up to 0f 00.
    for (int i = 0; i < 6; ++i) vars.attributes[i] = static_cast<WORD>(10 + i);
    vars.skillPoints = 2;
    // Only the last skill is set, so the bytes show the length of the array: 31 empty skills of
    // two bytes give the "00*62", then 0x0102 ends the packet as 02 01.
    vars.skills[31] = 0x0102;
    FixedBlock<25> attack{};
    // Each byte holds its own index, so a lost, repeated or shifted byte shows at its place.
    for (int i = 0; i < 25; ++i) attack.bytes[i] = static_cast<BYTE>(i);
    // The eleven aspect bytes count from 0 to 10 behind the u32 id, which makes a packet of 4 + 11
    // = 15 bytes.
    AspectChangePacket aspect{2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    // Marks the first and last of the 16 head bytes. The clan ids follow without a count and run
    // to the end of the packet, so cutting off whole ids still leaves a valid packet; that is why
    // its row is kOpenPrefix. One byte more is not a whole id and is refused, so it is not
    // kOpenEnd.
    ClanChangeParamsPacket clanParams{};
    clanParams.head[0] = 0xAA;
    clanParams.head[15] = 0xBB;
    clanParams.clans = {7, 8};

    // Numbers are little-endian and floats are four IEEE bytes: in the first row 7 is 07 00 00 00,
    // room 3 is 03 00, 1.0f is 00 00 80 3f and -2.5f is 00 00 20 c0, 19 bytes with the mode. Lists
    // are led by their count, a u32 for friends and a WORD for bank objects. A new row needs an
    // open flag whenever its reader accepts other lengths, or the length checks in the test will
    // fail.
    return {
        G("movement relayed", kServer, S::ROOMMOVEMENT, MovementRecord{7, 3, 1.0f, 0.0f, -2.5f, 1},
          "07 00 00 00 03 00 00 00 80 3f 00 00 00 00 00 00 20 c0 01"),
        G("movement by the server", kServer, S::PLAYERMOVEMENT, MovementRecord{7, 3, 1.0f, 0.0f, -2.5f, 1},
          "07 00 00 00 03 00 00 00 80 3f 00 00 00 00 00 00 20 c0 01"),
        G("movement sent", kClient, C::ROOMMOVEMENT, MovementRecord{2, 1, 0.0f, 0.0f, 0.5f, 0},
          "02 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 3f 00"),
        G("no payload", kServer, S::KICKED, NoPayload{}, ""),
        G("room text", kServer, S::ROOMSTRING, TextPacket{"hola"}, "68 6f 6c 61 00"),
        G("empty text", kClient, C::RAWCOMMAND, TextPacket{""}, "00"),
        G("three texts follow each other", kServer, S::PRIVATESTRING, PrivateTextPacket{"a", "", "b"},
          "61 00 00 62 00"),
        G("nick and text", kClient, C::SERVERSTRING, NickTextPacket{"Ana", "hola"}, "41 6e 61 00 68 6f 6c 61 00"),
        // Written in its short form; padded up to its 31 bytes it reads the same (below).
        G("player status", kServer, S::PLAYERSTATUS, PlayerStatusPacket{0x10, 2, 0x97, -1, 0x1234, 5, 0, "Ruiz"},
          "10 00 00 00 02 00 97 ff ff ff ff 34 12 05 00 52 75 69 7a 00", kOpenEnd),
        G("exit door", kServer, S::GC_EXITDOOR, ExitDoorPacket{0x0102, 250}, "02 01 00 00 fa"),
        G("server params", kServer, S::SERVERPARAMS, ServerParamsPacket{0x01020304, 50, 120, 2000, 1, 2, 600, 20, 3, 30},
          "04 03 02 01 32 00 78 00 d0 07 00 00 01 00 00 00 02 00 00 00 58 02 14 00 03 00 1e 00"),
        G("object added", kServer, S::OBJECTADDED, ObjectAddedPacket{{5, 2, 0xAABBCCDD}},
          "05 00 02 00 00 00 dd cc bb aa"),
        G("variable changed", kServer, S::VARCHANGED, VarChangePacket{9, 1}, "09 00 00 00 01 00 00 00"),
        G("boxes as they are", kServer, S::BOXESINFO, BoxesInfoPacket{0, 0, {}, kRecordBytes, 2},
          "00 00 00 00 00 01 02", kOpenPrefix | kOpenEnd),
        G("boxes packed", kServer, S::BOXESINFO, BoxesInfoPacket{0, 1, {3, 11, kAbcPacked}, nullptr, 0},
          "00 00 00 00 01 " + kBlobAbc),
        G("info blob", kServer, S::OBJECTSINFO, InfoBlob{3, 11, kAbcPacked}, kBlobAbc),
        G("server event", kServer, S::SERVEREVENT, ServerEventPacket{5}, "05 00", kOpenEnd),
        G("bot enters", kServer, S::BOTENTERSROOM, BotEntersPacket{0x11, 4, 1, 0x22, 7},
          "11 00 00 00 04 00 01 22 00 00 00 07 00"),
        G("bot moves", kServer, S::BOTMOVESINROOM, BotMovesPacket{1, 0.0f, 0.0f, 1.0f, 90.0f, 1},
          "01 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3f 00 00 b4 42 01"),
        G("bot leaves", kServer, S::BOTLEAVESROOM, ExitDoorPacket{1, 2}, "01 00 00 00 02"),
        G("box action", kServer, S::GAMECOM_ACTION, GameComActionPacket{2, 1, 3, 0x0100}, "02 00 00 00 01 03 00 01"),
        G("player vars", kServer, S::SETPLAYERVARS, vars,
          "01 00 0a 00 0b 00 0c 00 0d 00 0e 00 0f 00 02 00 00*62 02 01"),
        G("player vars sent", kClient, C::SETPLAYERVARS, vars,
          "01 00 0a 00 0b 00 0c 00 0d 00 0e 00 0f 00 02 00 00*62 02 01"),
        G("nick entry", kServer, S::AGENDAPLAYERADDED, NickEntryPacket{{0x01000000, 2, 1, "Ana"}},
          "00 00 00 01 02 01 41 6e 61 00"),
        G("account and slot", kServer, S::CLAN_LEADERCHANGED, AccountSlotPacket{5, 1}, "05 00 00 00 01"),
        G("friends", kServer, S::FRIENDPLAYERSLIST, FriendsListPacket{{{1, 0, 1, 0, "A"}, {2, 1, 0, 1, ""}}},
          "02 00 00 00 01 00 00 00 00 01 00 41 00 02 00 00 00 01 00 01 00"),
        G("one id", kServer, S::BOTLEFT, U32Packet{42}, "2a 00 00 00"),
        G("bank opened", kServer, S::BANKOPENED, BankOpenedPacket{100, {{3, 4, 0}}},
          "64 00 00 00 01 00 03 00 04 00 00 00 00 00 00 00"),
        G("bank destroy", kServer, S::BANKDESTROY, BankDestroyPacket{3, 2}, "03 00 02 00 00 00"),
        G("players of a host", kServer, S::MULTICHATOPENED, PlayerListPacket{9, {2, 3}},
          "09 00 00 00 02 00 02 00 00 00 03 00 00 00"),
        G("multichat closed", kServer, S::MULTICHATCLOSED, MultiChatClosedPacket{9, 1}, "09 00 00 00 01 00"),
        G("player text", kServer, S::MULTICHATSTRING, PlayerTextPacket{2, "hola"}, "02 00 00 00 68 6f 6c 61 00"),
        G("market opened", kServer, S::PRIVATEMARKETOPENED, MarketOpenedPacket{9, {2}, {{2, 9, 5, 1, 0}}},
          "09 00 00 00 01 00 01 00 02 00 00 00 02 00 00 00 09 00 00 00 05 00 01 00 00 00 00 00 00 00"),
        G("market offer", kServer, S::MARKETOBJECTPLACED, MarketOfferPacket{{2, 9, 5, 1, 0}},
          "02 00 00 00 09 00 00 00 05 00 01 00 00 00 00 00 00 00"),
        G("bet result", kServer, S::MULTIBETRESULT, BetResultPacket{{{2, 5}, {3, 7}}},
          "02 00 02 00 00 00 05 00 03 00 00 00 07 00"),
        G("clan created", kServer, S::CLAN_CREATED, ClanCreatedPacket{Clan()}, kClanHex),
        G("clan info", kServer, S::CLAN_INFO, ClanInfoPacket{Clan(), {kAna}, {7}, {}},
          kClanHex + " 01 00 00 00 01 00 00 00 " + kAnaHex + " 07 00 00 00"),
        G("clan params", kServer, S::CLAN_PARAMSCHANGED, ClanParamsPacket{10, 1, 3, {7}, {8}},
          "0a 00 00 00 01 00 00 00 03 00 00 00 01 00 01 00 07 00 00 00 08 00 00 00"),
        G("clan invite chat", kServer, S::CLANINVITECHATOPENED, ClanInviteChatPacket{9, Clan(), {2}, {kAna}},
          "09 00 00 00 01 00 " + kClanHex + " 01 00 00 00 02 00 00 00 " + kAnaHex),
        G("combat event", kServer, S::ATTACKDONE, attack,
          "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18"),
        G("bot status", kServer, S::BOTSTATUS, BotStatusPacket{5, 0, 24, 0xFFFF, 1, 0, 0x10, 2},
          "05 00 00 00 00 00 18 ff ff 01 00 10 00 00 00 02 00"),
        G("aspect change", kServer, S::PLAYERCHANGESASPECT, aspect, "02 00 00 00 00 01 02 03 04 05 06 07 08 09 0a"),
        G("worn object", kServer, S::REMOVEDWEARLEGS, ObjectTypePacket{5}, "05 00"),
        G("supply opened", kServer, S::SUPPLYOPENED, SupplyOpenedPacket{0, 4, 50, {{1, 50, 0}}},
          "00 00 00 00 04 00 32 00 00 00 01 00 01 00 32 00 00 00 00 00 00 00"),
        G("supply closed", kServer, S::SUPPLYCLOSED, SupplyClosedPacket{0, 0xFFFF}, "00 00 00 00 ff ff"),
        G("supply result", kServer, S::GOTOBJECTSFROMSUPPLY, SupplyResultPacket{0, 4, 2, 40, 0xFFFE, {{5, 1, 0}}},
          "00 00 00 00 04 00 02 00 00 00 28 00 00 00 fe ff 01 00 05 00 01 00 00 00 00 00 00 00"),
        G("supply denied", kServer, S::SUPPLYDENIED, SupplyDeniedPacket{0, 4, 3}, "00 00 00 00 04 00 03"),
        G("skill changed", kServer, S::SKILLCHANGED, SkillChangePacket{31, 300}, "1f 2c 01"),
        G("character values", kServer, S::CHARACTERVALUES, CharacterValuesPacket{90, 1, 0, 7, 2},
          "5a 00 00 00 01 00 00 00 00 00 00 00 07 00 02"),
        G("animation", kServer, S::PLAYANIMATION, PlayAnimationPacket{54, 2}, "36 00 02 00 00 00"),
        G("animation sent", kClient, C::PLAYANIMATION, PlayAnimationPacket{0, 9}, "00 00 09 00 00 00"),
        G("mob object", kServer, S::MOBGAVEOBJECT, MobObjectPacket{0, 5, 3}, "00 00 00 00 05 00 00 00 03 00"),
        G("mob text", kServer, S::MOBNOTICED, MobPacket{0, 5}, "00 00 00 00 05 00 00 00"),
        G("read elsewhere", kServer, S::PLAYERINFO, OpaqueBlock<>{kOpaque, 3}, "01 02 03", kOpenPrefix | kOpenEnd),
        G("initial params", kClient, C::INITIALPARAMS, InitialParamsPacket{1.0f, 2.0f, 3.0f, 0.5f, 3, 1},
          "00 00 80 3f 00 00 00 40 00 00 40 40 00 00 00 3f 03 00 01"),
        G("turn done", kClient, C::TURNDONE, TurnDonePacket{1.0f, 0.0f, -2.0f, 0.5f, 0x0506},
          "00 00 80 3f 00 00 00 00 00 00 00 c0 00 00 00 3f 06 05"),
        G("pass door", kClient, C::PASSDOOR, BytePacket{kDoorPlaceMe}, "ff"),
        G("close multichat", kClient, C::CLOSEMULTICHAT, CloseMultiChatPacket{9}, "09 00 00 00 01 00"),
        G("say multichat", kClient, C::SAYMULTICHAT, PlayerTextPacket{9, "a"}, "09 00 00 00 61 00"),
        G("join fight", kClient, C::JOINFIGHT, JoinFightPacket{0x1234, 2}, "34 12 02"),
        G("clan change params", kClient, C::CLAN_CHANGEPARAMS, clanParams,
          "aa 00*14 bb 07 00 00 00 08 00 00 00", kOpenPrefix),
        G("give objects", kClient, C::GIVEOBJECTSTOSUPPLY, OpaqueBlock<12>{kGive, 12},
          "01 00 00 00 02 00 03 00 00 00 00 00", kOpenEnd),
        G("mob notice", kClient, C::MOBNOTICE, U32Packet{5}, "05 00 00 00"),
    };
}

// Checks bytes the way a receiver does, by direction and id alone, without naming the record type.
// The verdict is stored on both paths, so callers may pass an uninitialised result and may use
// either it or the returned bool.
bool CheckById(Dir dir, WORD id, const std::vector<BYTE>& bytes, PacketResult* result) {
    *result = dir == kServer ? CheckServerPacket(id, bytes.data(), bytes.size())
                             : CheckClientPacket(id, bytes.data(), bytes.size());
    return *result == PacketResult::Ok;
}

// Takes each row through the typed writer, the typed reader, the check by id and the rewrite by
// id, then tries wrong lengths. An ASSERT that fails ends the whole test, leaving later rows
// untried, while a failed EXPECT goes on.
TEST(GamePacketsTest, EveryFamilyWritesAndReadsItsGoldenBytes) {
    for (const Golden& g : GoldenTable()) {
        // All rows run through the same lines, so the name in the trace is what tells which packet
        // failed.
        SCOPED_TRACE(g.name);
        const std::vector<BYTE> golden = Hex(g.hex);
        std::vector<BYTE> written;
        // Nothing after this is worth comparing if the record was refused, so this one is an
        // ASSERT.
        ASSERT_EQ(g.write(written), PacketResult::Ok);
        // Compared as hex text, so a mismatch prints as bytes that can be held against the table.
        EXPECT_EQ(ToHex(written), ToHex(golden)) << "write";
        std::vector<BYTE> again;
        EXPECT_EQ(g.reread(golden, again), PacketResult::Ok);
        EXPECT_EQ(ToHex(again), ToHex(golden)) << "read back";
        PacketResult byId;
        EXPECT_TRUE(CheckById(g.dir, g.id, golden, &byId)) << "id " << g.id << ": " << PacketResultName(byId);
        // The lookup gives a pointer that is null for an unknown id, so it is asserted before it
        // is used.
        const GamePacketSpec* spec = g.dir == kServer ? FindServerPacket(g.id) : FindClientPacket(g.id);
        ASSERT_NE(spec, nullptr);
        std::vector<BYTE> relayed;
        // Reads and writes through the table's own function, where the record type is known only
        // to the table. This catches an id tied to the wrong record even when the typed reader and
        // writer above are right.
        EXPECT_EQ(spec->rewrite(golden.data(), golden.size(), relayed), PacketResult::Ok);
        EXPECT_EQ(ToHex(relayed), ToHex(golden)) << "read and written again by id";
        // Tries each proper prefix, from no bytes to one byte short: the 5-byte exit door is tried
        // at 0 to 4. A packet without payload has no prefix, so the loop does not run, and
        // kOpenPrefix skips it through the condition.
        for (std::size_t n = 0; !(g.open & kOpenPrefix) && n < golden.size(); ++n) {
            const std::vector<BYTE> prefix(golden.begin(), golden.begin() + n);
            PacketResult r;
            EXPECT_FALSE(CheckById(g.dir, g.id, prefix, &r)) << "prefix of " << n << " bytes";
        }
        // The extra byte is a zero, so after a text it comes as a second NUL and must be refused
        // too, not taken as padding. The player status does allow padding up to its block size,
        // hence its kOpenEnd.
        std::vector<BYTE> longer = golden;
        longer.push_back(0);
        PacketResult r;
        if (!(g.open & kOpenEnd)) {
            EXPECT_FALSE(CheckById(g.dir, g.id, longer, &r)) << "one byte more";
        }
    }
}

// Looks at the fields themselves after a read, which the round trip above sees only as bytes, and
// at what readers do with padding and trailing bytes.
TEST(GamePacketsTest, ReadFieldsAreTheTableFields) {
    const std::vector<BYTE> move = Hex("07 00 00 00 03 00 00 00 80 3f 00 00 00 00 00 00 20 c0 01");
    MovementRecord m;
    ASSERT_EQ(ReadPacket(move.data(), move.size(), m), PacketResult::Ok);
    EXPECT_EQ(m.playerId, 7u);
    EXPECT_EQ(m.roomId, 3);
    // The room is a WORD straight after the u32 player id, so the first float starts at offset 6,
    // unaligned.
    EXPECT_EQ(m.x, 1.0f);
    EXPECT_EQ(m.z, -2.5f);
    EXPECT_EQ(m.mode, 1);

    const std::vector<BYTE> status = Hex("10 00 00 00 02 00 97 ff ff ff ff 34 12 05 00 52 75 69 7a 00");
    PlayerStatusPacket s;
    ASSERT_EQ(ReadPacket(status.data(), status.size(), s), PacketResult::Ok);
    // The status byte is 0x97, which is 0x80 + 0x17: the low seven bits give 23 and the top bit is
    // a flag of its own.
    EXPECT_EQ(s.status & 0x7f, 23);
    EXPECT_TRUE(s.status & 0x80) << "link down";
    EXPECT_EQ(s.marker, -1);
    EXPECT_EQ(s.actionId, 0x1234);
    EXPECT_STREQ(s.surname, "Ruiz");
    // Compares addresses, not characters. The fields before the surname take 4 + 2 + 1 + 4 + 2 + 1
    // + 1 = 15 bytes. Since the reader copies nothing, the payload must outlive the record.
    EXPECT_EQ(s.surname, reinterpret_cast<const char*>(status.data()) + 15) << "texts point into the payload";
    // The same block at its fixed 31 bytes, the surname's field padded after
    // its NUL (with zeros, or anything), and a block all zeros.
    for (const char* padded : {"10 00 00 00 02 00 97 ff ff ff ff 34 12 05 00 52 75 69 7a 00 00*11",
                               "10 00 00 00 02 00 97 ff ff ff ff 34 12 05 00 52 75 69 7a 00 5a*11"}) {
        // The short form is 20 bytes and eleven more make 31. The second string pads with 5a, so
        // the surname must end at its NUL whatever follows it.
        const std::vector<BYTE> bytes = Hex(padded);
        ASSERT_EQ(bytes.size(), PlayerStatusPacket::kBlockSize);
        PlayerStatusPacket p;
        ASSERT_EQ(ReadPacket(bytes.data(), bytes.size(), p), PacketResult::Ok) << padded;
        EXPECT_EQ(p.actionId, 0x1234);
        EXPECT_STREQ(p.surname, "Ruiz");
    }
    // Reads into the record that held "Ruiz" before, so the empty surname also shows that a read
    // replaces the old text. A zero first byte in the field is a valid empty text, not a missing
    // one.
    const std::vector<BYTE> zeros(PlayerStatusPacket::kBlockSize, 0);
    ASSERT_EQ(ReadPacket(zeros.data(), zeros.size(), s), PacketResult::Ok);
    EXPECT_STREQ(s.surname, "");

    // The middle text is only its NUL, which must count as a text of its own; skipping it would
    // put "b" in the receiver.
    const std::vector<BYTE> texts = Hex("61 00 00 62 00");
    PrivateTextPacket t;
    ASSERT_EQ(ReadPacket(texts.data(), texts.size(), t), PacketResult::Ok);
    EXPECT_STREQ(t.sender, "a");
    EXPECT_STREQ(t.receiver, "");
    EXPECT_STREQ(t.text, "b");

    // Only the first two of the four bytes belong to the record. The event packet is open at its
    // end, so ff ee is accepted and ignored.
    const std::vector<BYTE> event = Hex("05 00 ff ee");
    ServerEventPacket e;
    EXPECT_EQ(ReadPacket(event.data(), event.size(), e), PacketResult::Ok) << "further bytes are not read";
    EXPECT_EQ(e.event, 5);

    // Both counts come before both lists: host 9, one player, one offer, then player 2, then the
    // offer's 18 bytes, 30 bytes in all. Reading the second count after the players would go wrong
    // here.
    const std::vector<BYTE> market =
        Hex("09 00 00 00 01 00 01 00 02 00 00 00 02 00 00 00 09 00 00 00 05 00 01 00 00 00 00 00 00 00");
    MarketOpenedPacket mk;
    ASSERT_EQ(ReadPacket(market.data(), market.size(), mk), PacketResult::Ok);
    // The sizes are asserted first because the lines below index the lists.
    ASSERT_EQ(mk.players.size(), 1u);
    ASSERT_EQ(mk.offers.size(), 1u);
    EXPECT_EQ(mk.offers[0].type, 5);
    EXPECT_EQ(mk.offers[0].count, 1u);
}

// The character definition, laid out by offsets as the table gives them.
TEST(GamePacketsTest, PlayerDefinitionHasItsOffsets) {
    // Starts from zeros, and each field set below gets a value that can be told apart in the
    // bytes. For arrays it is mostly the last element, as in worn[6] or attributes[5], since its
    // offset depends on the size of each element before it.
    PlayerDefinitionPacket d{};
    d.record30[0] = 0x30;
    d.aspect[0] = 1;
    d.aspect[10] = 0xA;
    d.maxHitPoints = 100;
    d.hitPoints = 90;
    d.money = 0x01020304;
    d.characterIndex = 2;
    d.clanLeadership = -1.0f;
    d.statPoints = 3;
    d.accountId = 0xCAFE;
    d.classIndex = 4;
    d.attributes[5] = 0x0606;
    d.experience = 1.0f;
    d.serverId = 7;
    d.worn[6] = {0x77, 1, 2};
    std::strcpy(d.nick, "Alba");
    d.skills[0] = 0x0101;
    d.garments[1] = {0x88, 1, 0};
    d.record312 = 0x0312;
    d.record336 = 0x36;
    d.record274 = 0x274;

    std::vector<BYTE> empty;
    ASSERT_EQ(WritePacket(d, empty), PacketResult::Ok);
    // 322 bytes is the smallest definition: 318 bytes of fixed fields and two WORD counts, both
    // zero.
    EXPECT_EQ(empty.size(), 322u) << "empty lists";

    // Each object is 10 bytes, a WORD type, a u32 count and a u32 value, so one in each list makes
    // 322 + 10 + 10 = 342.
    d.inventory = {{0x10, 2, 0}};
    d.listB = {{0x20, 1, 5}};
    // Starts as zeros, so any byte that no patch covers must be written as zero.
    std::vector<BYTE> expected(342, 0);
    struct Patch {
        std::size_t offset;
        const char* hex;
    };
    // Offsets count from the start of the packet. The "2a 00" at 0 is no field of the record; the
    // writer puts it there and the reader insists on it. Offsets of array elements follow from
    // their size: attributes start at 59, so attributes[5] is at 59 + 5 * 2 = 69, and the nick at
    // 185 has 16 bytes before the skills at 201.
    const Patch patches[] = {
        {0, "2a 00"}, {2, "30"}, {13, "01"}, {23, "0a"}, {24, "64 00 00 00"}, {28, "5a 00 00 00"},
        {32, "04 03 02 01"}, {40, "02"}, {45, "00 00 80 bf"}, {49, "03 00"}, {54, "fe ca 00 00"}, {58, "04"},
        {69, "06 06"}, {71, "00 00 80 3f"}, {83, "07 00 00 00"}, {175, "77 00 01 00 00 00 02 00 00 00"},
        {185, "41 6c 62 61 00"}, {201, "01 01"}, {275, "88 00 01 00 00 00"}, {285, "12 03"}, {289, "36"},
        {314, "74 02 00 00"}, {318, "01 00 01 00"}, {322, "10 00 02 00 00 00"}, {332, "20 00 01 00 00 00 05 00"},
    };
    // Nothing checks the range here, so each patch must end within the 342 bytes; the last starts
    // at 332 and is 10 long.
    for (const Patch& p : patches) {
        const std::vector<BYTE> bytes = Hex(p.hex);
        std::copy(bytes.begin(), bytes.end(), expected.begin() + p.offset);
    }
    std::vector<BYTE> written;
    ASSERT_EQ(WritePacket(d, written), PacketResult::Ok);
    EXPECT_EQ(ToHex(written), ToHex(expected));

    // Reads the hand-made bytes, not the written ones, so the reader is tested independently of
    // the writer.
    PlayerDefinitionPacket back;
    ASSERT_EQ(ReadPacket(expected.data(), expected.size(), back), PacketResult::Ok);
    EXPECT_STREQ(back.nick, "Alba");
    EXPECT_EQ(back.accountId, 0xCAFEu);
    EXPECT_EQ(back.clanLeadership, -1.0f);
    ASSERT_EQ(back.inventory.size(), 1u);
    ASSERT_EQ(back.listB.size(), 1u);
    EXPECT_EQ(back.listB[0].value, 5u);
    EXPECT_EQ(CheckClientPacket(C::PLAYERDEFINITION, expected.data(), expected.size()), PacketResult::Ok);
}

// Each case breaks one rule and names the exact reason expected, so a packet refused for another
// fault than the intended one fails the test.
TEST(GamePacketsTest, MalformedPacketsAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        Dir dir;
        DWORD id;
        std::string hex;
        PacketResult result;
    };
    // Two marker bytes and 316 zeros make 318, the offset of the counts, so a case only adds the
    // counts and whatever list bytes it wants to cut.
    const std::string def = "2a 00 00*316 ";  // a definition's fixed part up to its two counts
    // Lengths are worked out to hit one rule. A movement is 19 bytes, so 6 + 12 is one short and 6
    // + 14 one long. Character index 3 sits at 2 + 38 = 40, and 281 zeros keep the definition at
    // its valid 322. The blob size 01 00 00 01 is 0x01000001, one above 16 MiB. A list that does
    // not fit its count is BadCount, not Short, while a nick cut inside a list is NoNul. Editing a
    // case must keep the other rules satisfied, or another reason may be reported.
    const Case cases[] = {
        {"movement a byte short", kServer, S::ROOMMOVEMENT, "07 00 00 00 03 00 00*12", PacketResult::Short},
        {"movement a byte long", kServer, S::PLAYERMOVEMENT, "07 00 00 00 03 00 00*14", PacketResult::Long},
        {"empty packet that needs a text", kServer, S::ROOMSTRING, "", PacketResult::NoNul},
        {"text without its NUL", kServer, S::SERVERMESSAGE, "24 61 62 63", PacketResult::NoNul},
        {"second text missing", kServer, S::SERVERSTRING, "41 00", PacketResult::NoNul},
        {"third text without NUL", kServer, S::PRIVATESTRING, "61 00 62 00 63", PacketResult::NoNul},
        {"status surname without NUL", kServer, S::PLAYERSTATUS, "10 00 00 00 02 00 00*9 52 75", PacketResult::NoNul},
        {"status block padded past its 31 bytes", kServer, S::PLAYERSTATUS, "10 00 00 00 02 00 00*26",
         PacketResult::Long},
        {"status surname filling its field without NUL", kServer, S::PLAYERSTATUS, "10 00 00 00 02 00 00*9 41*16",
         PacketResult::NoNul},
        {"no payload, one byte", kServer, S::KICKED, "00", PacketResult::Long},
        {"bank count above its entries", kServer, S::BANKOPENED, "64 00 00 00 02 00 03 00 04 00 00 00 00 00 00 00",
         PacketResult::BadCount},
        {"bank count 65535", kServer, S::BANKOPENED, "00 00 00 00 ff ff", PacketResult::BadCount},
        {"friends count 2^32-1", kServer, S::FRIENDPLAYERSLIST, "ff ff ff ff 01 00 00 00 00 01 00 41 00",
         PacketResult::BadCount},
        {"friend nick without NUL", kServer, S::FRIENDPLAYERSLIST, "01 00 00 00 01 00 00 00 00 01 00 41 42",
         PacketResult::NoNul},
        {"market offers beyond the packet", kServer, S::MULTIBETOPENED, "09 00 00 00 00 00 05 00 00*20",
         PacketResult::BadCount},
        {"players count beyond the packet", kServer, S::PRIVATECHATOPENED, "09 00 00 00 03 00 02 00 00 00",
         PacketResult::BadCount},
        {"a market naming a player three times", kServer, S::PRIVATEMARKETOPENED,
         "09 00 00 00 03 00 00 00 02 00 00 00 02 00 00 00 02 00 00 00", PacketResult::BadValue},
        {"a bet listing its host among its players", kServer, S::MULTIBETOPENED, "09 00 00 00 01 00 00 00 09 00 00 00",
         PacketResult::BadValue},
        {"a multichat naming a player twice", kServer, S::MULTICHATOPENED, "09 00 00 00 02 00 03 00 00 00 03 00 00 00",
         PacketResult::BadValue},
        {"a clan invitation naming a player twice", kServer, S::CLANINVITECHATOPENED,
         "09 00 00 00 02 00 " + kClanHex + " 00 00 00 00 03 00 00 00 03 00 00 00", PacketResult::BadValue},
        {"bet rolls cut", kServer, S::MULTIBETRESULT, "02 00 02 00 00 00 05 00 03 00", PacketResult::BadCount},
        {"clan name fills its field", kServer, S::CLAN_CREATED, "01 00 00 00 41*24 03 00*12", PacketResult::NoNul},
        {"clan member count too high", kServer, S::CLAN_INFO, kClanHex + " 10 00 00 00 00 00 00 00 " + kAnaHex,
         PacketResult::BadCount},
        {"clan member nick cut", kServer, S::CLAN_JOINEDTOCLAN, kClanHex + " 01 00 00 00 00 00 00 00 01 00 00 00 00 01 41",
         PacketResult::NoNul},
        {"clan ids after the members cut", kServer, S::CLAN_INFO, kClanHex + " 00 00 00 00 02 00 00 00 07 00 00 00",
         PacketResult::BadCount},
        {"supply objects cut", kServer, S::SUPPLYOPENED, "00 00 00 00 04 00 32 00 00 00 01 00 01 00 32",
         PacketResult::BadCount},
        {"animation index 55", kServer, S::PLAYANIMATION, "37 00 02 00 00 00", PacketResult::BadValue},
        {"animation index 65535 sent", kClient, C::PLAYANIMATION, "ff ff 02 00 00 00", PacketResult::BadValue},
        {"skill index 32", kServer, S::SKILLCHANGED, "20 01 00", PacketResult::BadValue},
        {"combat event short", kServer, S::ATTACKDONE, "00*24", PacketResult::Short},
        {"combat event long", kServer, S::EXP, "00*21", PacketResult::Long},
        {"server event short", kServer, S::SERVEREVENT, "05", PacketResult::Short},
        {"blob unpacked size 0", kServer, S::OBJECTSINFO, "00 00 00 00 01 00 00 00 00", PacketResult::BadValue},
        {"blob packed size 0", kServer, S::BOTSINFO, "01 00 00 00 00 00 00 00", PacketResult::BadValue},
        {"blob packed size past the end", kServer, S::MAPINFO, "03 00 00 00 0c 00 00 00 78 9c 4b 4c 4a 06 00 02 4d 01 27",
         PacketResult::Short},
        {"blob bytes after the packed size", kServer, S::SUPPLIESINFO, kBlobAbc + " 00", PacketResult::Long},
        {"blob unpacked above 16 MiB", kServer, S::OBJECTSINFO, "01 00 00 01 01 00 00 00 00", PacketResult::TooLarge},
        {"packed boxes cut", kServer, S::BOXESINFO, "00 00 00 00 01 03 00 00 00 0b 00 00 00 78 9c",
         PacketResult::Short},
        {"definition a byte short", kClient, C::PLAYERDEFINITION, "2a 00 00*319", PacketResult::Short},
        {"definition marker", kClient, C::PLAYERDEFINITION, "2b 00 00*320", PacketResult::BadValue},
        {"definition character index 3", kClient, C::PLAYERDEFINITION, "2a 00 00*38 03 00*281", PacketResult::BadValue},
        {"definition nick fills its field", kClient, C::PLAYERDEFINITION, "2a 00 00*183 41*16 00*121",
         PacketResult::NoNul},
        {"definition inventory count without objects", kClient, C::PLAYERDEFINITION, def + "01 00 00 00",
         PacketResult::BadCount},
        {"definition list B cut", kClient, C::PLAYERDEFINITION, def + "00 00 01 00 00*9", PacketResult::BadCount},
        {"clan parameters not whole ids", kClient, C::CLAN_CHANGEPARAMS, "00*18", PacketResult::BadCount},
        {"give objects under 12 bytes", kClient, C::GIVEOBJECTSTOSUPPLY, "00*11", PacketResult::Short},
        {"server id 0 is not sent", kServer, 0, "", PacketResult::UnknownId},
        {"ignored server id 230", kServer, 230, "", PacketResult::UnknownId},
        {"server id above 231", kServer, 232, "00", PacketResult::UnknownId},
        {"largest id", kServer, 9999, "", PacketResult::UnknownId},
        {"id past the family", kServer, 0xFFFFFFFF, "", PacketResult::UnknownId},
        {"server-only id from a client", kClient, S::KICKED, "", PacketResult::UnknownId},
        {"client id 1", kClient, 1, "", PacketResult::UnknownId},
    };
    for (const Case& c : cases) {
        const std::vector<BYTE> bytes = Hex(c.hex);
        PacketResult r;
        // The returned bool is dropped, since r holds the reason that is compared. EXPECT lets the
        // remaining cases run after a mismatch.
        CheckById(c.dir, c.id, bytes, &r);
        EXPECT_EQ(r, c.result) << c.name << ": " << PacketResultName(r);
    }
}

// Writers hold to the same limits as the readers above and give the same reasons, so a record that
// could not be read back is not sent.
TEST(GamePacketsTest, WritersRefuseWhatTheWireCannotCarry) {
    std::vector<BYTE> out;
    // 65536 is the first count a WORD cannot hold; cut to 16 bits it would become 0 and the list
    // would be lost without a sign.
    BankOpenedPacket bank{0, std::vector<GameObjectEntry>(0x10000)};
    EXPECT_EQ(WritePacket(bank, out), PacketResult::BadCount) << "a u16 count of 65536";
    // A refusal leaves nothing behind in the output, so no half-written packet can be sent by
    // mistake.
    EXPECT_TRUE(out.empty());
    ClanCreatedPacket clan{};
    // Fills the whole name field, leaving no room for the NUL that a reader needs to find the end
    // of the name.
    std::memset(clan.clan.name, 'x', sizeof clan.clan.name);
    EXPECT_EQ(WritePacket(clan, out), PacketResult::NoNul);
    // 55 is the first index refused; the golden table writes 54. In the same way the next line
    // uses 32, where 31 is the last skill accepted.
    EXPECT_EQ(WritePacket(PlayAnimationPacket{55, 0}, out), PacketResult::BadValue);
    EXPECT_EQ(WritePacket(SkillChangePacket{32, 0}, out), PacketResult::BadValue);
    // The host must not be among its players; here 9 is the host and also the second player.
    EXPECT_EQ(WritePacket(MarketOpenedPacket{9, {2, 9}, {}}, out), PacketResult::BadValue) << "the host twice";
    EXPECT_EQ(WritePacket(InfoBlob{3, 11, nullptr}, out), PacketResult::BadValue) << "sizes without bytes";
    EXPECT_EQ(WritePacket(InfoBlob{0, 0, nullptr}, out), PacketResult::BadValue) << "a blob of nothing";
}

// Unpacks a good blob, then the same stream under false sizes, then a broken stream. The stated
// size must match what the stream yields exactly, in both directions.
TEST(GamePacketsTest, InfoBlobsUnpackWithinTheirStatedSize) {
    const std::string text = "rooms, objects and bots";
    // The result already carries the two sizes in front of the stream, so it can be read as a
    // packet straight away.
    const std::vector<BYTE> packed = PackInfoBlob(reinterpret_cast<const BYTE*>(text.data()), text.size());
    InfoBlob blob;
    // The blob points into packed rather than owning the stream, so packed has to stay alive
    // through the cases below.
    ASSERT_EQ(ReadPacket(packed.data(), packed.size(), blob), PacketResult::Ok);
    std::vector<BYTE> out;
    ASSERT_EQ(UnpackInfoBlob(blob, out), PacketResult::Ok);
    EXPECT_EQ(std::string(out.begin(), out.end()), text);

    struct Case {
        const char* name;
        DWORD unpackedSize;
        std::size_t packedBytes;  // of the good stream
        PacketResult result;
    };
    // The text is 23 bytes, so the first two cases state 22 and 24. Cutting 3 bytes takes away
    // part of the 4-byte checksum that ends a zlib stream. Deflate grows data at most about 1032
    // times, so a larger claim cannot be true: for an 11-byte stream the formula would give 1032 *
    // 11 + 1032 = 12384. The last two cases expect TooLarge although the stream itself is good, so
    // the stated size is judged ahead of its contents.
    const Case cases[] = {
        {"states one byte fewer", static_cast<DWORD>(text.size() - 1), blob.packedSize, PacketResult::Corrupt},
        {"states one byte more", static_cast<DWORD>(text.size() + 1), blob.packedSize, PacketResult::Corrupt},
        {"stream cut", static_cast<DWORD>(text.size()), blob.packedSize - 3, PacketResult::Corrupt},
        {"more than zlib can grow the bytes", 1032u * blob.packedSize + 1032u, blob.packedSize,
         PacketResult::TooLarge},
        {"above the limit", kMaxInfoBlobSize + 1, blob.packedSize, PacketResult::TooLarge},
    };
    for (const Case& c : cases) {
        // Only the two sizes are false; the stream pointer is still the good one, so the verdict
        // comes from the sizes alone.
        InfoBlob bad{c.unpackedSize, static_cast<DWORD>(c.packedBytes), blob.packed};
        EXPECT_EQ(UnpackInfoBlob(bad, out), c.result) << c.name;
        // On the first case out still holds the good text from above, so this shows that a failed
        // unpack clears the vector and does not leave old or partial data.
        EXPECT_TRUE(out.empty()) << c.name;
    }
    // 78 9c is a valid zlib header, so the fault is found only in the data: the low three bits of
    // ff announce a final block of the reserved type, which no decoder accepts.
    std::vector<BYTE> garbage = {0x78, 0x9c, 0xff, 0xff, 0xff};
    InfoBlob corrupt{10, static_cast<DWORD>(garbage.size()), garbage.data()};
    EXPECT_EQ(UnpackInfoBlob(corrupt, out), PacketResult::Corrupt);
}

// Every reader of both tables on every length of noise: a verdict, never a
// read past the payload (the sanitizers watch).
TEST(GamePacketsTest, EveryReaderTakesNoiseOfEveryLength) {
    std::vector<BYTE> noise(400);
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    unsigned seed = 12345;
    for (BYTE& b : noise) {
        // A linear congruential step; unsigned overflow wraps and is well defined. The byte is
        // taken from bits 16 to 23 because the low bits of such a generator repeat after very few
        // steps.
        seed = seed * 1103515245 + 12345;
        b = static_cast<BYTE>(seed >> 16);
    }
    // Goes through the tables themselves, so a packet added to either one is covered here without
    // a new line in this test.
    for (const auto table : {&ServerPacketTable, &ClientPacketTable}) {
        std::size_t count = 0;
        const GamePacketSpec* specs = table(&count);
        for (std::size_t i = 0; i < count; ++i) {
            // Takes each length from 0 to 63, where most fixed layouts end, then steps of 37 from
            // 64 to 397. The last three, 323, 360 and 397, are longer than the 322 bytes of the
            // smallest player definition.
            for (std::size_t n = 0; n <= noise.size(); n += (n < 64 ? 1 : 37)) {
                // Exactly n bytes on the heap, so a read past them is seen.
                std::vector<BYTE> exact(noise.begin(), noise.begin() + n);
                // The verdict is ignored, since noise may happen to be valid; what counts is that
                // the call returns without a bad read. At length 0 the pointer may be null, so a
                // reader must look at the size before it touches the bytes.
                specs[i].check(exact.data(), exact.size());
            }
            // The first entry has no neighbour before it. Strictly less also rules out the same id
            // standing twice in one table.
            if (i) {
                EXPECT_LT(specs[i - 1].id, specs[i].id) << "tables are in id order";
            }
        }
    }
}

}  // namespace
