// The login lists: servers, channels, names and clans in their linked-list
// convention, the class table and the block lists read from the login
// server's blocks.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/net/GameNetworkConnect.h"
#include "login_accounts.h"
#include "platform/byteorder.h"

namespace {

// Head's prev is the tail, the tail's next is null, prev and next agree, and
// the count is the number of records. The ids in order.
template <typename Record>
std::vector<DWORD> CheckedIds(Record* head, DWORD count) {
    // Each expectation here is non-fatal, so the ids come back even from a list with broken links,
    // and the caller's comparison still shows which records remain.
    std::vector<DWORD> ids;
    Record* last = nullptr;
    for (Record* r = head; r; r = r->next) {
        // The head has no predecessor in the walk, so its prev is checked only after the loop,
        // when last has reached the tail. For a single record that means head->prev must point to
        // the head itself.
        if (last) {
            EXPECT_EQ(r->prev, last);
        }
        ids.push_back(r->id);
        last = r;
    }
    if (head) {
        EXPECT_EQ(head->prev, last);
    }
    EXPECT_EQ(ids.size(), count);
    return ids;
}

// Servers, channels, classes and block lists are globals that outlive a test, so they are emptied
// after each one. Name and clan lists hang from a head local to the test, which has to free them
// itself.
class LoginListsTest : public ::testing::Test {
protected:
    void TearDown() override {
        FreeServerList();
        FreeChannelList();
        FreeClassInfo();
        FreeBlockLists();
    }
};

TEST_F(LoginListsTest, RemovingARecordKeepsTheHeadTailLinks) {
    struct Case {
        DWORD records, removed;
        std::vector<DWORD> left;
    };
    const Case cases[] = {
        {1, 0, {}},           // the only record
        {3, 2, {0, 1}},       // the tail
        {3, 0, {1, 2}},       // the head
        {3, 1, {0, 2}},       // the middle
        {3, 7, {0, 1, 2}},    // an id not listed
    };
    // For {3, 1}, ids 0, 1 and 2 are added, 1 is removed, and the walk must give 0, 2 with a count
    // of 2. For {3, 7} nothing matches, so neither the links nor the count may change.
    for (const Case& c : cases) {
        NickRecord* head = nullptr;
        DWORD count = 0;
        for (DWORD i = 0; i < c.records; ++i) AddNameToList(head, count, ("n" + std::to_string(i)).c_str(), i);
        RemoveNameById(head, count, c.removed);
        EXPECT_EQ(CheckedIds(head, count), c.left) << c.records << " remove " << c.removed;
        FreeNickList(head, count);
        EXPECT_EQ(head, nullptr);
        EXPECT_EQ(count, 0u);
    }
    // Removing a null record from an empty list must leave the unsigned count at 0 instead of
    // wrapping it round.
    NickRecord* empty = nullptr;
    DWORD none = 0;
    RemoveNickRecord(empty, none, nullptr);
    EXPECT_EQ(none, 0u);
}

TEST_F(LoginListsTest, NamesAreFoundWithoutCaseAndBySlot) {
    NickRecord* head = nullptr;
    DWORD count = 0;
    // Two records share id 7 and differ only in their slots, 0 and 2, so an id alone does not
    // identify a record in this list.
    AddNickToList(head, count, 7, 0, "ARIADNA", 1);
    AddNickToList(head, count, 7, 2, "Bruno", 0);
    AddNameToList(head, count, "un nombre demasiado largo", 9);
    EXPECT_EQ(FindNickInList(head, "ariadna"), head);
    // Records are appended, so the second one added is head->next.
    EXPECT_EQ(FindNameInList(head, "BRUNO"), head->next);
    EXPECT_EQ(FindNickInList(head, nullptr), nullptr);
    EXPECT_EQ(FindNickInListById(head, 7, 2), head->next);
    EXPECT_EQ(FindNickInListById(head, 7, 1), nullptr);
    EXPECT_STREQ(FindNameById(head, 9)->nick, "un nombre demas");  // 15 characters
    // Only the record in slot 2 goes. The other record with id 7 stays, which is why 7 is still
    // among the ids.
    RemoveNickById(head, count, 7, 2);
    EXPECT_EQ(CheckedIds(head, count), (std::vector<DWORD>{7, 9}));
    FreeClanMemberList(head, count);
    EXPECT_EQ(count, 0u);
}

TEST_F(LoginListsTest, ServersCutTheirTextsAndMendTheirKind) {
    // Both texts are longer than a server record keeps: 100 characters are cut to 63 and 300 to
    // 255.
    const std::string longName(100, 'n'), longAddress(300, 'a');
    struct Case {
        BYTE kind;
        bool kept;
    };
    // Kinds 2 and 8 are the edges of what is kept. A kind outside them is replaced by one from 2
    // to 7, so 8 is accepted when given but is not expected as a replacement.
    const Case cases[] = {{2, true}, {5, true}, {8, true}, {0, false}, {1, false}, {9, false}, {255, false}};
    DWORD id = 1;
    for (const Case& c : cases) {
        ServerEntry* s = AddServer(longName.c_str(), longAddress.c_str(), c.kind, id++, 77);
        if (c.kept)
            EXPECT_EQ(s->kind, c.kind);
        else
            EXPECT_TRUE(s->kind >= 2 && s->kind <= 7) << int(c.kind) << " became " << int(s->kind);
        EXPECT_EQ(std::strlen(s->name), 63u);
        EXPECT_EQ(std::strlen(s->address), 255u);
        EXPECT_EQ(s->value, 77u);
    }
    AddServer("Brenmoor I", "127.0.0.1", 3, 500, 0);
    EXPECT_EQ(FindServerByName("BRENMOOR i"), FindServerById(500));
    RemoveServer(500);
    EXPECT_EQ(FindServerById(500), nullptr);
    EXPECT_EQ(CheckedIds(ServerList, ServerCount).size(), std::size(cases));
}

TEST_F(LoginListsTest, ChannelsRefuseNamelessAndRepeatedIds) {
    EXPECT_NE(AddChannelToList("General", 1), nullptr);
    // A refused channel must not use up its id: id 2 fails here for want of a name and is accepted
    // below with one.
    EXPECT_EQ(AddChannelToList(nullptr, 2), nullptr);
    EXPECT_EQ(AddChannelToList("Otro", 1), nullptr);
    EXPECT_NE(AddChannelToList("Comercio y mucho más que comercio", 2), nullptr);
    EXPECT_STREQ(FindChannelById(2)->name, "Comercio y mucho más que comerc");  // 31 characters
    EXPECT_EQ(FindChannelByName("GENERAL"), ChannelList);
    // The current channel is a pointer into the list, so removing its record has to clear it or it
    // would dangle.
    CurrentChannel = FindChannelById(1);
    RemoveChannel(1);
    EXPECT_EQ(CurrentChannel, nullptr) << "the current channel is forgotten with its record";
    EXPECT_EQ(CheckedIds(ChannelList, ChannelCount), (std::vector<DWORD>{2}));
}

TEST_F(LoginListsTest, ClansOwnTheirNames) {
    ClanRecord* head = nullptr;
    DWORD count = 0;
    AddClanToList(head, count, 4, "Los Grises", 1);
    // Unlike a channel, a clan without a name is accepted, so freeing the list has to cope with a
    // null name.
    AddClanToList(head, count, 5, nullptr, 0);
    AddClanToList(head, count, 6, "Hermandad", 0);
    EXPECT_STREQ(FindClanInList(head, 6)->name, "Hermandad");
    RemoveClanById(head, count, 4);
    EXPECT_EQ(CheckedIds(head, count), (std::vector<DWORD>{5, 6}));
    FreeClanList(head, count);  // the sanitizer sees a name left behind
    EXPECT_EQ(head, nullptr);
}

LoginDataBlock Block(std::vector<std::uint8_t> bytes) { return LoginDataBlock{std::move(bytes)}; }

TEST_F(LoginListsTest, TheClassTableOfTheStandInServerReadsWhole) {
    const StandInClassTable sample = SampleClassTable();
    const LoginDataBlock block = Block(BuildClassTable(sample));
    LeechClassInfoPacket(&block);
    // These counts are asserted, not just expected, because the lines below index the tables and
    // would read past the end of a short one.
    ASSERT_EQ(ClassCount, 3u);
    ASSERT_EQ(StatNameCount, 6u);
    ASSERT_EQ(SkillNameCount, 2u);
    EXPECT_EQ(StatNames[5], "Carisma");
    EXPECT_EQ(SkillNames[1], "Sigilo");
    // A second argument of 1 picks the masculine name and 0 the feminine one.
    EXPECT_STREQ(ClassName(1, 1), "Ladrón");
    EXPECT_STREQ(ClassName(1, 0), "Ladrona");
    EXPECT_STREQ(ClassName(3, 1), "") << "an index past the table";
    EXPECT_EQ(ClassTable[2].stats[3].first, 14);
    EXPECT_EQ(ClassTable[2].stats[3].second, 18);
    EXPECT_EQ(ClassTable[0].skills[0].third, 1);
    FreeClassInfo();
    EXPECT_EQ(ClassCount + StatNameCount + SkillNameCount, 0u);
}

TEST_F(LoginListsTest, FirstValuesOfPairsMapNoneAndTwoHundredFifty) {
    StandInClassTable t;
    t.statNames = {"a", "b", "c"};
    t.skillNames = {"s"};
    t.classes = {{"M", "F", "", {{250, 250}, {255, 7}, {12, 255}}, {{{250, 250, 250, 250}}}}};
    const LoginDataBlock block = Block(BuildClassTable(t));
    LeechClassInfoPacket(&block);
    ASSERT_EQ(ClassTable.size(), 1u);
    const auto& s = ClassTable[0].stats;
    // Only the first value of a pair is translated: 250 becomes 230, 255 becomes 0xFFFF, and 12
    // stays as it is. The second value keeps its raw byte, even 250 or 255.
    EXPECT_EQ(s[0].first, 230);
    EXPECT_EQ(s[0].second, 250);
    EXPECT_EQ(s[1].first, 0xFFFF);
    EXPECT_EQ(s[1].second, 7);
    EXPECT_EQ(s[2].first, 12);
    EXPECT_EQ(s[2].second, 255);
    // A skill follows the same rule over four values: the first 250 becomes 230, the other three
    // stay 250.
    const ClassSkillEntry k = ClassTable[0].skills[0];
    EXPECT_EQ(k.first, 230);
    EXPECT_EQ(k.second, 250);
    EXPECT_EQ(k.third, 250);
    EXPECT_EQ(k.fourth, 250);
    EXPECT_EQ(ClassTable[0].description, "") << "length 0 is no text";
}

TEST_F(LoginListsTest, ATextWithoutItsNulIsCutAndAShortTableIsDropped) {
    // One class, no names: "abcd" given length 4 without a NUL keeps "abc".
    std::vector<std::uint8_t> bytes = {1, 0, 0, 4, 'a', 'b', 'c', 'd', 2, 'F', 0, 0};
    // The zeros give the rest of the class entry enough bytes, so only the missing NUL is under
    // test and the table is not dropped as short.
    bytes.insert(bytes.end(), 20, 0);
    const LoginDataBlock block = Block(bytes);
    LeechClassInfoPacket(&block);
    ASSERT_EQ(ClassCount, 1u);
    EXPECT_EQ(ClassTable[0].male, "abc");
    EXPECT_EQ(ClassTable[0].female, "F");

    // Every shorter cut of a whole table leaves no table at all.
    const std::vector<std::uint8_t> whole = BuildClassTable(SampleClassTable());
    // The class read above is still loaded when the empty cut, n = 0, is read, so a failed read
    // must also clear the earlier table.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const LoginDataBlock cut = Block({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)});
        LeechClassInfoPacket(&cut);
        ASSERT_EQ(ClassCount, 0u) << n;
        ASSERT_TRUE(ClassTable.empty() && StatNames.empty()) << n;
    }
}

TEST_F(LoginListsTest, BlockListsNameTheirServersAndStopAtAShortEntry) {
    // The entry for id 5 takes its name from the server list, so the server is added before the
    // block is read.
    AddServer("Brenmoor I", "127.0.0.1", 2, 5, 0);
    std::vector<std::uint8_t> bytes;
    auto entry = [&](std::uint32_t server, std::vector<std::uint16_t> blocks) {
        // An offset is kept instead of a pointer because resize may move the buffer.
        const std::size_t at = bytes.size();
        bytes.resize(at + 5);
        plat::StoreU32(bytes.data() + at, server);
        bytes[at + 4] = static_cast<std::uint8_t>(blocks.size());
        // Each value is written low byte first, so 300 becomes 0x2C, 0x01. An entry is four bytes
        // of server id, one byte of count and two per value: 11 bytes for the first.
        for (std::uint16_t b : blocks) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(b), std::uint8_t(b >> 8)});
    };
    entry(5, {1, 2, 300});
    entry(9, {});
    const LoginDataBlock block = Block(bytes);
    LeechBlockListsInfoPacket(&block, 2);
    ASSERT_EQ(BlockListCount, 2u);
    EXPECT_EQ(BlockLists[0].serverName, "Brenmoor I");
    EXPECT_EQ(BlockLists[0].blocks, (std::vector<WORD>{1, 2, 300}));
    // No server has id 9, so the entry is kept under this placeholder text.
    EXPECT_EQ(BlockLists[1].serverName, "(null)");

    // A count above what the block holds keeps the whole entries only.
    entry(5, {4, 5});
    // The last byte belongs to the value 5, so the third entry is incomplete and reading stops
    // there despite the count of 200. A result of 2 also shows that a new read replaces the old
    // lists instead of adding to them.
    const LoginDataBlock cut = Block({bytes.begin(), bytes.end() - 1});
    LeechBlockListsInfoPacket(&cut, 200);
    EXPECT_EQ(BlockListCount, 2u);
}

TEST_F(LoginListsTest, AMissingBlockEndsTheGame) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The call runs in a child process, so its exit does not end the test run. The last argument
    // is matched against the child's error output, which must name the function.
    EXPECT_EXIT(LeechClassInfoPacket(nullptr), ::testing::ExitedWithCode(1), "LeechClassInfoPacket");
    EXPECT_EXIT(LeechBlockListsInfoPacket(nullptr, 1), ::testing::ExitedWithCode(1), "LeechBlockListsInfoPacket");
}

}  // namespace
