/*
 * Checks the login payload formats without a network. Builders produce wire bytes, parsers read
 * them back, and the results are compared with the input and with fixed offsets. The same bytes
 * are then cut short or given false counts and sizes, which the parsers must refuse. The tests
 * share no state; the prefix helper takes any parser wrapped as a callable on a pointer and a
 * size.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "WQBLibrary/LoginPackets.h"
#include "common/ByteReader.h"
#include "common/ZBlock.h"
#include "login_records.h"
#include "platform/byteorder.h"

namespace {

// Every proper prefix of a valid payload must be refused, and nothing may read
// past it (the sanitizers watch each prefix in its own exact-size buffer).
template <typename Parse>
void ExpectEveryPrefixRefused(const std::vector<std::uint8_t>& full, Parse parse) {
    // Starts at 0, so the parser also meets an empty buffer, whose data pointer may be null.
    for (std::size_t n = 0; n < full.size(); ++n) {
        std::vector<std::uint8_t> cut(full.begin(), full.begin() + n);
        EXPECT_FALSE(parse(cut.data(), cut.size())) << "prefix " << n << " of " << full.size();
    }
    // The uncut payload must parse; otherwise a parser that refuses everything would pass the loop
    // above.
    EXPECT_TRUE(parse(full.data(), full.size()));
}

}  // namespace

TEST(LoginPackets, AccountDataWithMixedListLengths) {
    AccountData sent = LoginMakeAccount(4242);
    // The size is 4 + 1011 + 80 = 1095 bytes, with the list entries starting at offset 1015.
    std::vector<std::uint8_t> wire = BuildAccountData(sent);
    // u32 + three records + (3 + 0 + 1) + (0 + 0 + 4) entries of 10 bytes.
    ASSERT_EQ(wire.size(), 4 + 3 * 337 + 8 * 10u);
    // List entries follow the records: list A of 0, 1, 2 then list B of 0, 1, 2.
    EXPECT_EQ(plat::LoadU16(wire.data() + 4 + 3 * 337), 10);        // record 0, list A, entry 0
    // Record 0 has three list A entries and record 1 none, so record 2 begins 30 bytes in. Its
    // single list A entry then puts list B at 40, since the B lists of records 0 and 1 are empty.
    EXPECT_EQ(plat::LoadU16(wire.data() + 4 + 3 * 337 + 30), 30);   // record 2, list A, entry 0
    EXPECT_EQ(plat::LoadU16(wire.data() + 4 + 3 * 337 + 40), 130);  // record 2, list B, entry 0

    AccountData got;
    ASSERT_TRUE(ParseAccountData(wire.data(), wire.size(), got));
    EXPECT_EQ(got.account, 4242u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got.characters[i].bytes, sent.characters[i].bytes) << i;
        EXPECT_EQ(got.characters[i].listA, sent.characters[i].listA) << i;
        EXPECT_EQ(got.characters[i].listB, sent.characters[i].listB) << i;
    }
    EXPECT_EQ(LoginRecordName(got.characters[2]), "Bruno");

    // The cuts fall in the id, in the records and in the list entries, so each part's length check
    // is exercised.
    ExpectEveryPrefixRefused(wire, [](const std::uint8_t* p, std::size_t n) {
        AccountData a;
        return ParseAccountData(p, n, a);
    });
}

TEST(LoginPackets, AccountDataCountsBeyondThePayloadAreRefused) {
    AccountData a = LoginMakeAccount(1);
    std::vector<std::uint8_t> wire = BuildAccountData(a);
    // The 4 skips the account id. At 10 bytes an entry the claim needs 655350 bytes, far more than
    // the payload has.
    plat::StoreU16(wire.data() + 4 + CharacterRecord::kListBCount, 0xFFFF);  // record 0 claims 65535 entries
    AccountData got;
    EXPECT_FALSE(ParseAccountData(wire.data(), wire.size(), got));
}

TEST(LoginPackets, NewCharacterCarriesListAOnly) {
    NewCharacter sent;
    sent.slot = 2;
    sent.record = LoginMakeCharacter("Carla", 2, 0, 50);
    std::vector<std::uint8_t> wire = BuildNewCharacter(sent);
    // One slot byte and a 337-byte record make 338; the two list A entries add 20.
    ASSERT_EQ(wire.size(), 338 + 20u);
    NewCharacter got;
    ASSERT_TRUE(ParseNewCharacter(wire.data(), wire.size(), got));
    EXPECT_EQ(got.slot, 2);
    EXPECT_EQ(got.record.listA, sent.record.listA);

    // A count for list B, whose entries are never sent, is cleared so the
    // record does not promise entries it lacks.
    plat::StoreU16(wire.data() + 1 + CharacterRecord::kListBCount, 9);
    ASSERT_TRUE(ParseNewCharacter(wire.data(), wire.size(), got));
    EXPECT_TRUE(got.record.listB.empty());
    // The count is cleared in the raw record bytes as well, so code that reads bytes directly
    // agrees with the empty vector.
    EXPECT_EQ(plat::LoadU16(got.record.bytes.data() + CharacterRecord::kListBCount), 0);

    wire[0] = 3;  // there are three slots
    EXPECT_FALSE(ParseNewCharacter(wire.data(), wire.size(), got));
    // A valid slot is put back because the helper also expects the full payload to parse. The list
    // B count of 9 is still in wire and does not prevent that.
    wire[0] = 2;
    ExpectEveryPrefixRefused(wire, [](const std::uint8_t* p, std::size_t n) {
        NewCharacter c;
        return ParseNewCharacter(p, n, c);
    });
}

TEST(LoginPackets, ListsOfChannelsServersAndFilesAreBounded) {
    std::vector<std::uint8_t> channels = BuildChannels({{1, "General"}, {9, "Comercio"}});
    // The value 300 does not fit in one byte, so a parser that read only 8 bits would fail below.
    // The second server has empty strings and must still count as an entry.
    std::vector<std::uint8_t> servers = BuildServers({{5, {1, 300, "Brenmoor I", "10.0.0.5"}}, {6, {0, 0, "", ""}}});
    std::vector<std::uint8_t> files = BuildFileList({{"Data\\X.dat.qpk", 10, 2, 3, 40}, {"a.txt", 1, 0, 0x61, 1}});
    std::vector<std::uint8_t> header = BuildFileHeader({10, 2, 3, 40, 0, "Data\\X.dat.qpk"});

    std::vector<ChannelEntry> c;
    ASSERT_TRUE(ParseChannels(channels.data(), channels.size(), c));
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[1].id, 9);
    EXPECT_EQ(c[1].name, "Comercio");
    std::vector<LoginServerEntry> s;
    ASSERT_TRUE(ParseServers(servers.data(), servers.size(), s));
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].info.address, "10.0.0.5");
    EXPECT_EQ(s[0].info.value, 300u);
    std::vector<FileListEntry> f;
    ASSERT_TRUE(ParseFileList(files.data(), files.size(), f));
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].name, "Data\\X.dat.qpk");
    EXPECT_EQ(f[1].c, 0x61u);

    ExpectEveryPrefixRefused(channels, [](const std::uint8_t* p, std::size_t n) {
        std::vector<ChannelEntry> out;
        return ParseChannels(p, n, out);
    });
    ExpectEveryPrefixRefused(servers, [](const std::uint8_t* p, std::size_t n) {
        std::vector<LoginServerEntry> out;
        return ParseServers(p, n, out);
    });
    ExpectEveryPrefixRefused(files, [](const std::uint8_t* p, std::size_t n) {
        std::vector<FileListEntry> out;
        return ParseFileList(p, n, out);
    });
    ExpectEveryPrefixRefused(header, [](const std::uint8_t* p, std::size_t n) {
        FileHeader out;
        return ParseFileHeader(p, n, out);
    });
}

TEST(LoginPackets, FileListCountMustMatchTheBlock) {
    std::vector<std::uint8_t> files = BuildFileList({{"a.txt", 1, 0, 0, 1}});
    std::vector<FileListEntry> f;
    struct Case {
        std::uint32_t n;
        bool ok;
    } cases[] = {{1, true}, {2, false}, {0xFFFFFFFF, false}, {0, true}};
    for (const Case& c : cases) {
        // Overwrites only the count at the front; the packed block behind it still holds one
        // entry. A count of 0 is accepted although that entry is then left unread.
        plat::StoreU32(files.data(), c.n);
        EXPECT_EQ(ParseFileList(files.data(), files.size(), f), c.ok) << c.n;
        // f is reused, so this also shows that old entries are dropped: after the accepted count
        // of 1, the refused count of 2 must leave it empty.
        EXPECT_EQ(f.size(), c.ok ? c.n : 0u) << c.n;
    }
}

TEST(LoginPackets, SmallPayloads) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> payload;
        // The payload is a flag byte, a little-endian 32-bit size and the data. The second case
        // claims 4 bytes where 3 follow.
        bool ok;
    } available[] = {
        {"flag and data", {1, 3, 0, 0, 0, 'a', 'b', 'c'}, true},
        {"size beyond payload", {1, 4, 0, 0, 0, 'a', 'b', 'c'}, false},
        {"no size", {1}, false},
    };
    for (const Case& c : available) {
        std::uint8_t flag = 0;
        std::vector<std::uint8_t> data;
        EXPECT_EQ(ParseAvailableServers(c.payload.data(), c.payload.size(), flag, data), c.ok) << c.what;
    }
    const std::uint8_t text[] = {'h', 'o', 'l', 'a'};
    EXPECT_EQ(PayloadText(text, sizeof text), "hola");  // no NUL: stops at the payload's end
    const std::uint8_t nul[] = {'h', 0, 'x'};
    EXPECT_EQ(PayloadText(nul, sizeof nul), "h");

    std::string list = "offences";
    ByteWriter w;
    w.u32(7);
    std::vector<std::uint8_t> block = PackZBlock(list.data(), list.size());
    w.bytes(block.data(), block.size());
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(ParseOffencesList(w.data().data(), w.data().size(), out));
    EXPECT_EQ(std::string(out.begin(), out.end()), list);
    // Losing one byte from the end of the packed block is enough for the whole list to be refused.
    w.data().pop_back();
    EXPECT_FALSE(ParseOffencesList(w.data().data(), w.data().size(), out));
}

TEST(LoginPackets, LoginBlockIsScrambledByPlayer) {
    // sizeof creds counts both NULs: 7 + 1 + 7 + 1 = 16, so the block below is 20 bytes with its
    // 4-byte header.
    const char creds[] = "usuario\0secreto";
    auto* p = reinterpret_cast<const std::uint8_t*>(creds);
    std::vector<std::uint8_t> block = BuildLoginBlock(creds, sizeof creds, 0x11223344, 77);
    ASSERT_EQ(block.size(), 4 + sizeof creds);
    EXPECT_EQ(plat::LoadU16(block.data()), 42);
    EXPECT_EQ(plat::LoadU16(block.data() + 2), sizeof creds);
    // The password does not travel in the clear.
    EXPECT_EQ(std::search(block.begin(), block.end(), p + 8, p + 15), block.end());
    // Another player id gives another block; the right one gives the data back.
    EXPECT_NE(BuildLoginBlock(creds, sizeof creds, 0x11223344, 78), block);
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(ParseLoginBlock(block.data(), block.size(), 0x11223344, 77, back));
    EXPECT_EQ(back, std::vector<std::uint8_t>(p, p + sizeof creds));
    // 65536 is one more than a 16-bit size can hold. creds has only 16 bytes, so the length must
    // be refused before anything is read from it.
    EXPECT_TRUE(BuildLoginBlock(creds, 0x10000, 1, 1).empty());  // does not fit the size field
}

TEST(LoginPackets, CreateCharPacketLayout) {
    std::uint8_t rec[kNewCharRecordSize] = {};
    std::memcpy(rec, "Dolores", 7);
    // Each byte after the name holds its own index, so a field copied from the wrong place shows a
    // wrong value.
    for (std::size_t i = 12; i < kNewCharRecordSize; ++i) rec[i] = static_cast<std::uint8_t>(i);
    std::vector<std::uint8_t> pkt = BuildCreateCharPacket(rec, sizeof rec);
    ASSERT_EQ(pkt.size(), kCreateCharPacketSize);
    EXPECT_STREQ(reinterpret_cast<const char*>(pkt.data()), "Dolores");
    EXPECT_EQ(pkt[31], 0);
    struct Field {
        // Each of these fields moves up by 20, because the 12-byte name gets 32 bytes in the
        // packet. The slot at record byte 23, for example, lands at packet byte 43.
        std::size_t packet, record, width;
    } fields[] = {{32, 12, 4}, {36, 16, 4}, {40, 20, 2}, {42, 22, 1}, {43, 23, 1},
                  {44, 24, 4}, {48, 28, 1}, {49, 29, 1}, {50, 30, 12}};
    for (const Field& f : fields)
        EXPECT_EQ(std::memcmp(pkt.data() + f.packet, rec + f.record, f.width), 0) << f.packet;
    // A name that fills its whole 12-byte field stays within it.
    std::memset(rec, 'N', 12);
    pkt = BuildCreateCharPacket(rec, sizeof rec);
    // The record has no NUL after the name here, as byte 12 holds the value 12. The text ends
    // after 12 letters only if the packet's wider name area is zero behind them.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pkt.data())), std::string(12, 'N'));
    // A record one byte short gives an empty packet instead of a partly filled one.
    EXPECT_TRUE(BuildCreateCharPacket(rec, kNewCharRecordSize - 1).empty());
}
