// The nine equipment slots: each slot's wear and remove request on the wire,
// the level check, the slot's class check, and the bonuses of worn armour.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/gameplay/GameObjects.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/services/log.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/WornEquipment.h"
#include "game_room.h"
#include "hex_bytes.h"
#include "object_table.h"
#include "platform/byteorder.h"
#include "window_events.h"

namespace {

using object_table::Type;



// One slot with its two request functions. The offset is where the slot's object id is set in the
// character record, and the packet numbers are those that start a captured line. Offsets from 292
// up are the two clothing slots, whose log names go without the ARMOR suffix.
struct SlotCase {
    const char* name;
    std::size_t at;
    WORD id;  // an object of the slot's class
    void (*wear)(WORD);
    void (*remove)();
    WORD wearPacket, removePacket;
};
// Objects 0x110 + n of class 10..16, 20, 21: one per slot.
const SlotCase kSlots[] = {
    {"HEAD", 120, 0x112, SendPutHeadArmor, SendRemoveHeadArmor, 174, 178},
    {"CHEST", 130, 0x111, SendPutChestArmor, SendRemoveChestArmor, 175, 179},
    {"LEGS", 140, 0x110, SendPutLegsArmor, SendRemoveLegsArmor, 176, 180},
    {"FEET", 150, 0x113, SendPutFeetArmor, SendRemoveFeetArmor, 177, 181},
    {"ARMS", 160, 0x114, SendPutArmsArmor, SendRemoveArmsArmor, 190, 191},
    {"HANDS", 170, 0x115, SendPutHandsArmor, SendRemoveHandsArmor, 194, 195},
    {"WAIST", 180, 0x116, SendPutWaistArmor, SendRemoveWaistArmor, 198, 199},
    {"WEARCHEST", 292, 0x11A, SendPutWearChest, SendRemoveWearChest, 211, 213},
    {"WEARLEGS", 302, 0x11B, SendPutWearLegs, SendRemoveWearLegs, 215, 217},
};

class WornEquipmentTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        // The log file that NewLog reads is only of use with this flag on; TearDown switches it
        // off again.
        DebugLogFlag = 1;
        OpenChatWin();
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        // The pairs at the end of a row are modifiers, a kind and an amount. Kind 1 + n raises
        // attribute n and kind 100 + n raises skill n: {6, 9} gives 9 to attribute 5, {101, 5}
        // gives 5 to skill 1. Kind 0 is an empty place. The fifth value is the level the object
        // needs.
        object_table::Load({
            {0x110, "unas grebas", 10, 0, 4, 0, 1, 0, 0xFFFF, {{1, 2}}},
            {0x111, "una coraza", 11, 0, 5, 0, 1, 0, 0xFFFF, {{1, 3}, {1, 40}, {101, 5}}},
            {0x112, "un yelmo", 12, 0, 1, 0, 1, 0, 0xFFFF, {{0, 0}, {2, 7}}},
            {0x113, "unas botas", 13, 0, 1, 0, 1, 0, 0xFFFF, {{100, 4}, {1, 1}}},
            {0x114, "unos brazales", 14},
            {0x115, "unos guantes", 15, 0, 1, 0, 1, 0, 0xFFFF, {{101, 6}}},
            {0x116, "un cinto", 16, 0, 1, 0, 1, 0, 0xFFFF, {{6, 9}}},
            {0x11A, "una camisa", 20, 0, 1, 0, 1, 0, 0xFFFF, {{1, 50}, {101, 50}}},
            {0x11B, "unas calzas", 21, 0, 1, 0, 1, 0, 0xFFFF, {{1, 60}}},
        });
        object_table::SetCharacter(0, 1, 4);
        SentWire.clear();
        GamePacketSinkHook = CatchHex;
        // Both readers return only what came since their last call, so reading once here drops the
        // lines that the setup produced.
        NewChat();
        NewLog();
    }
    void TearDown() override {
        // Unhooked before the base class takes the rest down, so that nothing sent from then on
        // lands in SentWire.
        GamePacketSinkHook = nullptr;
        FreeObjectTypes();
        DebugLogFlag = 0;
        WindowSetTest::TearDown();
    }
    std::vector<std::string> NewChat() { return game_room::NewListLines(2, chatSeen_); }
    std::string NewLog() { return game_room::NewFileText("networkdebug.txt", logSeen_); }
    int chatSeen_ = 0;
    std::size_t logSeen_ = 0;
};

TEST_F(WornEquipmentTest, EachSlotSendsItsWearRequestWithTheIdWhateverTheObjectsClass) {
    // Level 9 is above what any object in the table needs, so the level check cannot hide a
    // request.
    object_table::SetCharacter(0, 1, 9);
    for (const SlotCase& s : kSlots) {
        SentWire.clear();
        s.wear(s.id);
        // 0x114 belongs to the arms slot, so that slot takes 0x115 as its foreign object.
        const WORD other = s.id == 0x114 ? 0x115 : 0x114;  // an object of another class goes too
        s.wear(other);
        char first[64], second[64];
        // The id goes low byte first: the helmet 0x112 is expected as "174: 12 01".
        std::snprintf(first, sizeof first, "%u: %02x %02x", s.wearPacket, s.id & 0xFF, s.id >> 8);
        std::snprintf(second, sizeof second, "%u: %02x %02x", s.wearPacket, other & 0xFF, other >> 8);
        EXPECT_EQ(SentLines(), (std::vector<std::string>{first, second})) << s.name;
        const std::string log = NewLog();
        const std::string suffix = s.at >= 292 ? "" : "ARMOR";
        EXPECT_NE(log.find(std::string("Petición PUT") + s.name + suffix + " con " + ObjectInfo[s.id].name),
                  std::string::npos)
            << log;
    }
    EXPECT_TRUE(NewChat().empty()) << "the caller prints the message";
}

// A higher level passes as well: the test above wears objects needing 4 and 5 at level 9. What is
// refused is a level below the requirement and an id without an object. All cases go through the
// legs request, even the chest object 0x111, since wearing does not check the class.
TEST_F(WornEquipmentTest, WearingChecksTheLevelOnlyAnEqualLevelPassesAndAnUnknownIdSendsNothing) {
    struct Case {
        WORD id;
        BYTE level;
        bool sent;
    } const cases[] = {
        {0x110, 4, true},   // required 4 at level 4
        {0x110, 3, false},  // one level short
        {0x111, 4, false},  // required 5
        {0x111, 5, true},
        {0x117, 9, false},  // no such object
        {0, 9, false},
    };
    for (const Case& c : cases) {
        object_table::SetCharacter(0, 1, c.level);
        SentWire.clear();
        SendPutLegsArmor(c.id);
        EXPECT_EQ(SentWire.size(), c.sent ? 1u : 0u) << c.id << " at level " << int{c.level};
    }
}

TEST_F(WornEquipmentTest, RemovingNeedsAnObjectOfTheSlotsClassAndPrintsItsName) {
    for (const SlotCase& s : kSlots) {
        object_table::SetSlot(s.at, s.id);
        SentWire.clear();
        s.remove();
        // Nothing follows the colon because a remove request has no payload; the packet number
        // alone names the slot.
        EXPECT_EQ(SentLines(), (std::vector<std::string>{std::to_string(s.removePacket) + ": "})) << s.name;
        const std::string name = ObjectInfo[s.id].name;
        EXPECT_EQ(NewChat(), (std::vector<std::string>{Ch0("Te quitas " + name + ".")})) << s.name;
        const std::string suffix = s.at >= 292 ? "" : "ARMOR";
        EXPECT_NE(NewLog().find(std::string("Petición REMOVE") + s.name + suffix), std::string::npos) << s.name;
        // An empty slot, and a slot holding an object of another class, send nothing.
        object_table::SetSlot(s.at, 0);
        s.remove();
        // The helmet stands in as the wrong object, except in the head slot, where the belt does.
        object_table::SetSlot(s.at, s.id == 0x112 ? 0x116 : 0x112);
        s.remove();
        object_table::SetSlot(s.at, 0);
        // Still the one request from the valid removal: the two refused calls added none.
        EXPECT_EQ(SentWire.size(), 1u) << s.name;
        EXPECT_TRUE(NewChat().empty()) << s.name;
    }
}

TEST_F(WornEquipmentTest, WornArmourAddsItsFirstModifierShirtAndTrousersNeverCount) {
    // Every slot holds its object.
    for (const SlotCase& s : kSlots) object_table::SetSlot(s.at, s.id);
    struct Case {
        WORD id;
        BYTE attribute, skill;
        DWORD stat, skillBonus;
    } const cases[] = {
        {0x111, 0, 1, 3, 5},  // two modifiers of attribute 0: the first counts
        {0x113, 0, 0, 1, 4},
        {0x116, 5, 0, 9, 0},
        {0x11A, 0, 1, 50, 50},  // the shirt's own bonus
        {0, 0, 0, 0, 0},
        {0xFFFF, 0, 0, 0, 0},   // past the table
    };
    // These two look up one object by its id, whether or not it is worn, so the shirt's 50 is
    // found here although the sums further down leave it out. Id 0 and an id past the table give
    // 0.
    for (const Case& c : cases) {
        EXPECT_EQ(GetObjectStatBonus(c.id, c.attribute), c.stat) << c.id;
        EXPECT_EQ(GetObjectSkillBonus(c.id, c.skill), c.skillBonus) << c.id;
    }
    EXPECT_EQ(GetObjectStatBonus(0x112, 1), 7u) << "the second modifier when the first is empty";
    // Legs 2, chest 3, feet 1: the shirt's 50 and the trousers' 60 are not added.
    EXPECT_EQ(SumWornStatBonus(0), 6u);
    EXPECT_EQ(SumWornSkillBonus(1), 11u);  // chest 5, hands 6
    // Only the boots raise skill 0, by their first modifier {100, 4}.
    EXPECT_EQ(SumWornSkillBonus(0), 4u);
    EXPECT_TRUE(IsObjectEquipped(0x112));
    EXPECT_TRUE(IsObjectEquipped(0x116));
    EXPECT_FALSE(IsObjectEquipped(0x11A)) << "the worn shirt";
    EXPECT_FALSE(IsObjectEquipped(0x11B)) << "the worn trousers";
    object_table::SetSlot(120, 0);
    // The slot now holds 0, so a plain comparison of ids would match; id 0 has to be refused.
    EXPECT_FALSE(IsObjectEquipped(0)) << "an empty slot wears nothing";
    // The check used for mob aggression follows the same rule: worn armour counts, the worn shirt
    // does not.
    EXPECT_TRUE(MobAggressionWorld.wearsObject(0x113));
    EXPECT_FALSE(MobAggressionWorld.wearsObject(0x11A));
}

TEST_F(WornEquipmentTest, BaseAttributesComeFromTheirRecordOffsets) {
    // Indexed by attribute number; the offsets are not in rising order. The values 100 to 105 are
    // all different, so two swapped offsets would show.
    const std::size_t at[6] = {67, 75, 73, 71, 69, 65};
    for (int i = 0; i < 6; ++i) plat::StoreU16(ClientCharacter + at[i], static_cast<WORD>(100 + i));
    plat::StoreU32(ClientCharacter + 52, 123456);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(GetPlayerStat(static_cast<BYTE>(i)), 100 + i) << i;
    // Number 6 is read as 32 bits from offset 52; 123456 would not fit the 16 bits of the others.
    // Numbers from 7 up have no field and give 0.
    EXPECT_EQ(GetPlayerStat(6), 123456);
    EXPECT_EQ(GetPlayerStat(7), 0);
    EXPECT_EQ(GetPlayerStat(255), 0);
}

}  // namespace
