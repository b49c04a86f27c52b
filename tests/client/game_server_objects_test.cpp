// The stand-in game server's objects, through a link that records what it
// sends: the catalogue of OBJECTSINFO, the inventory and worn objects taken
// from a player's definition, and the answers to object use (166), loss (24),
// wearing and removing (174 to 217) and taking from a corpse's loot (206),
// each case a sequence of client packets against the exact packets answered.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "game_server.h"

namespace {

constexpr DWORD kAna = 2;

std::vector<BYTE> Hex(const std::string& text) {
    std::vector<BYTE> out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<BYTE>(std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}

struct Sent {
    WORD type;
    std::vector<BYTE> bytes;
    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Sent& s) {
    os << s.type << ":";
    for (BYTE b : s.bytes) os << ' ' << std::hex << (b >> 4) << (b & 15) << std::dec;
    return os;
}

class RecordingLink : public GameServerLink {
public:
    std::vector<Sent> sent;  // server-family packets to the player
    std::vector<std::string> lines;
    DWORD clock = 0;

    void Report(const std::string& line) override { lines.push_back(line); }
    DWORD Now() override { return clock; }
    WORD AddRoom(const std::string&, const std::vector<BYTE>&) override { return ++rooms; }
    void SetRoomMobs(WORD, const std::vector<BYTE>&) override {}
    void SendServer(DWORD, WORD type, const std::vector<BYTE>& payload) override { sent.push_back({type, payload}); }
    void SendRoom(WORD, WORD, DWORD, const std::vector<BYTE>&) override {}
    void SendSystem(DWORD, const std::vector<BYTE>&) override {}
    void OfferRoom(DWORD, WORD, const std::vector<BYTE>&) override {}
    void SetDefinition(DWORD, const std::vector<BYTE>&) override {}
    void EnterRoom(DWORD, WORD) override {}
    void LeaveRoom(DWORD) override {}
    void Kick(DWORD) override {}
    void Remove(DWORD) override {}

private:
    WORD rooms = 0;
};

// Ana's character: class 1, 250 coins, 60 of 100 hit points, field 278 at 400,
// capacity 120, field 336 at 7.
PlayerDefinitionPacket Character(std::vector<GameObjectEntry> inventory, BYTE classIndex = 1) {
    PlayerDefinitionPacket def{};
    std::strcpy(def.nick, "Ana");
    def.maxHitPoints = 100;
    def.hitPoints = 60;
    def.money = 250;
    def.classIndex = classIndex;
    def.record278 = 400;
    def.record334 = 120;
    def.record336 = 7;
    def.inventory = std::move(inventory);
    return def;
}

// A session with Ana defined (and, with content, in CELDA_A); what was sent
// up to then is cleared.
struct Session {
    GameServerScript script;
    RecordingLink link;
    std::unique_ptr<GameServerSession> server;

    explicit Session(const PlayerDefinitionPacket& def, bool inRoom = false) {
        if (inRoom) script.content = SampleRoomContent();
        server = std::make_unique<GameServerSession>(script, link);
        server->Start();
        server->Joined(kAna, "Ana", 0x7F000001);
        std::vector<BYTE> bytes;
        EXPECT_EQ(WritePacket(def, bytes), PacketResult::Ok);
        Send(ClientGamePacket::PLAYERDEFINITION, bytes);
        if (inRoom) {
            Send(ClientGamePacket::PASSDOOR, {255});
            std::vector<BYTE> initial;
            WritePacket(InitialParamsPacket{40, 0, -40, 0, 1, 1}, initial);
            Send(ClientGamePacket::INITIALPARAMS, initial);
        }
        link.sent.clear();
    }
    void Send(WORD type, const std::vector<BYTE>& payload) {
        server->ServerPacket(kAna, type, payload.data(), static_cast<DWORD>(payload.size()));
    }
    bool Reported(const std::string& line) const {
        for (const std::string& l : link.lines)
            if (l == line) return true;
        return false;
    }
};

struct Step {
    WORD type;
    const char* payload;
};
struct Answer {
    WORD type;
    const char* payload;
};
struct Case {
    const char* name;
    std::vector<GameObjectEntry> inventory;
    std::vector<Step> steps;
    std::vector<Answer> answers;  // every packet sent, in order
    const char* report;           // a line that must have been reported
    BYTE classIndex = 1;
    GameObjectEntry wornHead = {};
};

void RunCases(const std::vector<Case>& cases, bool inRoom) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerDefinitionPacket def = Character(c.inventory, c.classIndex);
        def.worn[0] = c.wornHead;
        Session s(def, inRoom);
        for (const Step& step : c.steps) s.Send(step.type, Hex(step.payload));
        std::vector<Sent> expected;
        for (const Answer& a : c.answers) expected.push_back({a.type, Hex(a.payload)});
        EXPECT_EQ(s.link.sent, expected);
        // Whatever the server sends, the client's reader takes.
        for (const Sent& sent : s.link.sent)
            EXPECT_EQ(CheckServerPacket(sent.type, sent.bytes.data(), sent.bytes.size()), PacketResult::Ok) << sent.type;
        if (c.report) {
            EXPECT_TRUE(s.Reported(c.report)) << "no line \"" << c.report << "\"";
            if (!s.Reported(c.report))
                for (const std::string& l : s.link.lines) std::printf("  reported: %s\n", l.c_str());
        }
    }
}

namespace C = ClientGamePacket;
namespace S = ServerGamePacket;

TEST(GameServerObjectsTest, TheCatalogueIsOneTableWithEveryObjectTheSampleNeeds) {
    const std::vector<StandInObjectType>& catalogue = SampleObjectCatalogue();
    const std::vector<BYTE> info = WriteObjectsInfo(catalogue);
    ObjectInfoEntry* table = nullptr;
    WORD count = 0;
    ObjectTypesReport report;
    ASSERT_EQ(BuildObjectTypes(info.data(), info.size(), &table, &count, &report), ObjectTypesResult::Ok);
    EXPECT_EQ(report.records, catalogue.size());
    std::set<std::string> graphics;
    std::set<BYTE> classes;
    for (const StandInObjectType& t : catalogue) {
        SCOPED_TRACE(t.id);
        ASSERT_LT(t.id, count);
        const ObjectInfoEntry& e = table[t.id];
        EXPECT_EQ(e.id, t.id);
        EXPECT_EQ(e.name, t.name);
        EXPECT_EQ(std::string(e.imageName), t.graphic + ".PCX");
        EXPECT_EQ(e.objectClass, t.objectClass);
        EXPECT_EQ(e.value, static_cast<DWORD>(t.modifier));
        EXPECT_EQ(e.byte36, t.weight);
        EXPECT_EQ(e.ammunitionId, t.companion);
        EXPECT_EQ(e.value40, t.breakage);
        EXPECT_EQ(e.byte44, t.weaponKind);
        EXPECT_EQ(e.flags, t.flags);
        EXPECT_EQ(e.allowedClasses, t.classMask);
        // An article first: the short name is what follows the first blank.
        if (t.id != 1) {
            EXPECT_NE(t.name.find(' '), std::string::npos);
        }
        EXPECT_TRUE(graphics.insert(t.graphic).second) << "one picture per type";
        classes.insert(t.objectClass);
        if (t.objectClass == standin_object::kBook) {
            EXPECT_NE(t.modifier, 0) << "a book needs its number";
        }
        if (t.companion) {
            EXPECT_NE(FindObjectType(catalogue, t.companion), nullptr);
        }
    }
    FreeObjectTypes(table, count);
    // Money, the carried objects (101, 102), the supplies' sword, the game sets.
    for (WORD id : {1, 2, 93, 94, 95, 96, 101, 102}) EXPECT_NE(FindObjectType(catalogue, id), nullptr) << id;
    for (BYTE cls : {1, 2, 3, 4, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21}) EXPECT_TRUE(classes.count(cls)) << +cls;
    std::set<BYTE> weaponKinds;
    bool unique = false;
    for (const StandInObjectType& t : catalogue) {
        if (t.objectClass == standin_object::kWeapon) weaponKinds.insert(t.weaponKind);
        unique = unique || (t.flags & standin_object::kFlagUnique);
    }
    EXPECT_EQ(weaponKinds, (std::set<BYTE>{1, 2, 3}));
    EXPECT_TRUE(unique);
}

TEST(GameServerObjectsTest, UseConsumesAConsumableAndAnswersWithItsEffect) {
    const std::vector<GameObjectEntry> bag = {{102, 5, 0x77}, {93, 1, 0}, {101, 1, 0}, {104, 2, 0}, {106, 1, 0}};
    RunCases({
        {"three healing potions heal up to the maximum", bag, {{C::OBJECT166, "6600 03000000 77000000"}},
         {{S::ITEMUSED, "6600 03000000"}, {S::CHARACTERVALUES, "64000000 90010000 00000000 7800 07"}},
         "use Ana 102 3"},
        {"one potion heals by its amount", bag, {{C::OBJECT166, "6600 01000000 00000000"}},
         {{S::ITEMUSED, "6600 01000000"}, {S::CHARACTERVALUES, "50000000 90010000 00000000 7800 07"}}, nullptr},
        {"the units are gone once used", bag,
         {{C::OBJECT166, "6600 04000000 00000000"}, {C::OBJECT166, "6600 02000000 00000000"}},
         {{S::ITEMUSED, "6600 04000000"}, {S::CHARACTERVALUES, "64000000 90010000 00000000 7800 07"}},
         "use Ana 102 2 refused: amount"},
        {"an antidote lowers field 278 by ten times its amount", bag, {{C::OBJECT166, "6800 02000000 00000000"}},
         {{S::ITEMUSED, "6800 02000000"}, {S::CHARACTERVALUES, "3c000000 c8000000 00000000 7800 07"}}, nullptr},
        {"an elixir sets field 274", bag, {{C::OBJECT166, "6a00 01000000 00000000"}},
         {{S::ITEMUSED, "6a00 01000000"}, {S::CHARACTERVALUES, "3c000000 90010000 01000000 7800 07"}}, nullptr},
        {"a game set is named back and kept", bag,
         {{C::OBJECT166, "5d00 01000000 00000000"}, {C::OBJECT166, "5d00 01000000 00000000"}},
         {{S::ITEMUSED, "5d00 01000000"}, {S::ITEMUSED, "5d00 01000000"}}, "use Ana 93 1 game set"},
        {"more than held", bag, {{C::OBJECT166, "6600 06000000 00000000"}}, {}, "use Ana 102 6 refused: amount"},
        {"no units", bag, {{C::OBJECT166, "6600 00000000 00000000"}}, {}, "use Ana 102 0 refused: amount"},
        {"an object not held", bag, {{C::OBJECT166, "6700 01000000 00000000"}}, {}, "use Ana 103 1 refused: not held"},
        {"an id the catalogue lacks", bag, {{C::OBJECT166, "e703 01000000 00000000"}}, {},
         "use Ana 999 1 refused: unknown object"},
        {"a helmet is worn, not used", bag, {{C::OBJECT166, "6500 01000000 00000000"}}, {},
         "use Ana 101 1 refused: not usable"},
        {"a short request is dropped", bag, {{C::OBJECT166, "6600 01000000 000000"}}, {}, "packet Ana 166 short"},
    }, false);
}

TEST(GameServerObjectsTest, LossTakesTheUnitsAndAnswersNothing) {
    const std::vector<GameObjectEntry> bag = {{102, 5, 0}};
    RunCases({
        {"two of five are lost", bag,
         {{C::PLAYERLOSTOBJECT, "6600 02000000 00000000"}, {C::OBJECT166, "6600 04000000 00000000"}}, {},
         "use Ana 102 4 refused: amount"},
        {"losing more than held loses them all", bag,
         {{C::PLAYERLOSTOBJECT, "6600 0a000000 00000000"}, {C::OBJECT166, "6600 01000000 00000000"}}, {},
         "use Ana 102 1 refused: not held"},
        {"money is not lost this way", bag, {{C::PLAYERLOSTOBJECT, "0100 0a000000 00000000"}}, {},
         "lost Ana 1 10 refused: unknown object"},
        {"an object not held", bag, {{C::PLAYERLOSTOBJECT, "6500 01000000 00000000"}}, {},
         "lost Ana 101 1 refused: not held"},
        {"a long request is dropped", bag, {{C::PLAYERLOSTOBJECT, "6600 01000000 00000000 00"}}, {},
         "packet Ana 24 long"},
    }, false);
}

TEST(GameServerObjectsTest, WearingAndRemovingMoveOneUnitBetweenTheInventoryAndItsSlot) {
    const std::vector<GameObjectEntry> bag = {{101, 1, 9}, {110, 1, 0}, {111, 1, 0}, {112, 1, 0}, {113, 1, 0},
                                              {114, 1, 0}, {115, 1, 0}, {116, 1, 0}, {117, 1, 0}, {118, 1, 0}};
    RunCases({
        {"every slot wears its piece and gives it back", bag,
         {{C::PUTHEADARMOR, "6500"}, {C::PUTCHESTARMOR, "6e00"}, {C::PUTLEGSARMOR, "6f00"}, {C::PUTFEETARMOR, "7000"},
          {C::PUTARMSARMOR, "7100"}, {C::PUTHANDSARMOR, "7200"}, {C::PUTWAISTARMOR, "7300"}, {C::PUTWEARCHEST, "7400"},
          {C::PUTWEARLEGS, "7500"}, {C::REMOVEHEADARMOR, ""}, {C::REMOVECHESTARMOR, ""}, {C::REMOVELEGSARMOR, ""},
          {C::REMOVEFEETARMOR, ""}, {C::REMOVEARMSARMOR, ""}, {C::REMOVEHANDSARMOR, ""}, {C::REMOVEWAISTARMOR, ""},
          {C::REMOVEWEARCHEST, ""}, {C::REMOVEWEARLEGS, ""}},
         {{182, "6500"}, {183, "6e00"}, {184, "6f00"}, {185, "7000"}, {192, "7100"}, {196, "7200"}, {200, "7300"},
          {212, "7400"}, {216, "7500"}, {186, "6500"}, {187, "6e00"}, {188, "6f00"}, {189, "7000"}, {193, "7100"},
          {197, "7200"}, {201, "7300"}, {214, "7400"}, {218, "7500"}},
         "remove Ana trousers 117"},
        {"a removed piece can be worn again", bag, {{C::PUTHEADARMOR, "6500"}, {C::REMOVEHEADARMOR, ""}, {C::PUTHEADARMOR, "6500"}},
         {{182, "6500"}, {186, "6500"}, {182, "6500"}}, nullptr},
        {"the one unit is on the head, none is left to wear", bag, {{C::PUTHEADARMOR, "6500"}, {C::PUTHEADARMOR, "6500"}},
         {{182, "6500"}}, "wear Ana head 101 refused: not held"},
        {"a chest piece does not go on the head", bag, {{C::PUTHEADARMOR, "6e00"}}, {},
         "wear Ana head 110 refused: not for this slot"},
        {"a helmet for another class", bag, {{C::PUTHEADARMOR, "7600"}}, {}, "wear Ana head 118 refused: class"},
        {"an object not held", {}, {{C::PUTHEADARMOR, "6500"}}, {}, "wear Ana head 101 refused: not held"},
        {"an unknown object", bag, {{C::PUTWAISTARMOR, "0000"}}, {}, "wear Ana waist 0 refused: unknown object"},
        {"an empty slot gives nothing back", bag, {{C::REMOVELEGSARMOR, ""}}, {}, "remove Ana legs refused: nothing worn"},
        {"the worn piece of the definition comes back first when another goes on", {{118, 1, 0}},
         {{C::PUTHEADARMOR, "7600"}, {C::REMOVEHEADARMOR, ""}}, {{186, "6500"}, {182, "7600"}, {186, "7600"}}, nullptr, 0,
         {101, 1, 4}},
        {"a worn piece of another slot's class is left out of the definition", bag, {{C::REMOVEHEADARMOR, ""}}, {},
         "definition Ana worn 110 left out", 1, {110, 1, 0}},
        {"a wear request without its id is dropped", bag, {{C::PUTHEADARMOR, "65"}}, {}, "packet Ana 174 short"},
        {"a remove request with bytes is dropped", bag, {{C::PUTHEADARMOR, "6500"}, {C::REMOVEHEADARMOR, "00"}},
         {{182, "6500"}}, "packet Ana 178 long"},
    }, false);
}

TEST(GameServerObjectsTest, TakingFromACorpsesLootMovesItIntoTheInventoryUntilNothingIsLeft) {
    // The corpse 7002 of CELDA_A (unique 3004): one sword and 10 coins.
    const char* kOpenCorpse = "bc0b0000";
    const char* kLootOpened = "bc0b0000 ffff 0a000000 0100 0200 01000000 00000000";
    RunCases({
        {"the sword, then the coins, then nothing", {},
         {{C::OPENSUPPLY, kOpenCorpse}, {C::REQUESTOBJECTFROMSUPPLY, "0200 01000000 00000000"},
          {C::REQUESTOBJECTFROMSUPPLY, "0100 0a000000 00000000"}, {C::REQUESTOBJECTFROMSUPPLY, "0200 01000000 00000000"}},
         {{S::SUPPLYOPENED, kLootOpened},
          {S::GOTOBJECTSFROMSUPPLY, "00000000 ffff 02000000 fa000000 0000 0100 0200 01000000 00000000"},
          {S::GOTOBJECTSFROMSUPPLY, "00000000 ffff 02000000 04010000 0000 0100 0100 0a000000 00000000"},
          {S::GOTOBJECTSFROMSUPPLY, "00000000 ffff 02000000 04010000 f8ff 0000"}},
         "take Ana 2 1 took 0"},
        {"more coins than the loot holds give what it holds", {},
         {{C::OPENSUPPLY, kOpenCorpse}, {C::REQUESTOBJECTFROMSUPPLY, "0100 e8030000 00000000"}},
         {{S::SUPPLYOPENED, kLootOpened},
          {S::GOTOBJECTSFROMSUPPLY, "00000000 ffff 02000000 04010000 0000 0100 0100 0a000000 00000000"}}, nullptr},
        {"the taken sword is the player's", {},
         {{C::OPENSUPPLY, kOpenCorpse}, {C::REQUESTOBJECTFROMSUPPLY, "0200 01000000 00000000"},
          {C::CLOSESUPPLY, ""}, {C::PUTHEADARMOR, "0200"}, {C::PLAYERLOSTOBJECT, "0200 01000000 00000000"}},
         {{S::SUPPLYOPENED, kLootOpened},
          {S::GOTOBJECTSFROMSUPPLY, "00000000 ffff 02000000 fa000000 0000 0100 0200 01000000 00000000"},
          {S::SUPPLYCLOSED, "00000000 ffff"}},
         "lost Ana 2 1"},
        {"an emptied loot opens no more", {},
         {{C::OPENSUPPLY, kOpenCorpse}, {C::REQUESTOBJECTFROMSUPPLY, "0200 01000000 00000000"},
          {C::REQUESTOBJECTFROMSUPPLY, "0100 0a000000 00000000"}, {C::CLOSESUPPLY, ""}, {C::OPENSUPPLY, kOpenCorpse}},
         {{S::SUPPLYOPENED, kLootOpened},
          {S::GOTOBJECTSFROMSUPPLY, "00000000 ffff 02000000 fa000000 0000 0100 0200 01000000 00000000"},
          {S::GOTOBJECTSFROMSUPPLY, "00000000 ffff 02000000 04010000 0000 0100 0100 0a000000 00000000"},
          {S::SUPPLYCLOSED, "00000000 ffff"}, {S::SUPPLYDENIED, "bc0b0000 ffff 00"}},
         "opensupply Ana 3004 denied"},
        {"a loot half taken opens with what is left", {},
         {{C::OPENSUPPLY, kOpenCorpse}, {C::REQUESTOBJECTFROMSUPPLY, "0200 01000000 00000000"}, {C::CLOSESUPPLY, ""},
          {C::OPENSUPPLY, kOpenCorpse}},
         {{S::SUPPLYOPENED, kLootOpened},
          {S::GOTOBJECTSFROMSUPPLY, "00000000 ffff 02000000 fa000000 0000 0100 0200 01000000 00000000"},
          {S::SUPPLYCLOSED, "00000000 ffff"}, {S::SUPPLYOPENED, "bc0b0000 ffff 0a000000 0000"}},
         nullptr},
        {"without an open supply", {}, {{C::REQUESTOBJECTFROMSUPPLY, "0200 01000000 00000000"}}, {},
         "take Ana 2 1 refused: no supply open"},
        {"from the anvil's box, which is not a loot", {},
         {{C::OPENSUPPLY, "ed030000"}, {C::REQUESTOBJECTFROMSUPPLY, "0200 01000000 00000000"}},
         {{S::SUPPLYOPENED, "ed030000 0400 00000000 0000"}}, "supply Ana 4 refused: nothing to take"},
        {"no units", {}, {{C::OPENSUPPLY, kOpenCorpse}, {C::REQUESTOBJECTFROMSUPPLY, "0200 00000000 00000000"}},
         {{S::SUPPLYOPENED, kLootOpened}}, "take Ana 2 0 refused: amount"},
        {"an object the catalogue lacks", {},
         {{C::OPENSUPPLY, kOpenCorpse}, {C::REQUESTOBJECTFROMSUPPLY, "e703 01000000 00000000"}},
         {{S::SUPPLYOPENED, kLootOpened}}, "take Ana 999 1 refused: unknown object"},
        {"a short request is dropped", {}, {{C::OPENSUPPLY, kOpenCorpse}, {C::REQUESTOBJECTFROMSUPPLY, "0200 01"}},
         {{S::SUPPLYOPENED, kLootOpened}}, "packet Ana 206 short"},
    }, true);
}

TEST(GameServerObjectsTest, TheDefinitionsObjectsTheCatalogueLacksAreLeftOut) {
    Session s(Character({{102, 2, 0}, {999, 1, 0}, {1, 50, 0}, {101, 0, 0}, {102, 1, 0}}));
    EXPECT_TRUE(s.Reported("definition Ana object 999 left out"));
    EXPECT_TRUE(s.Reported("definition Ana object 1 left out"));
    EXPECT_TRUE(s.Reported("definition Ana object 101 left out"));
    // The two entries of 102 are one of three units.
    s.Send(ClientGamePacket::OBJECT166, Hex("6600 03000000 00000000"));
    EXPECT_TRUE(s.Reported("use Ana 102 3"));
}

}  // namespace
