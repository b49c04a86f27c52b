// The arena of a fight without its scene: the arena table and the room
// loading's drop of a kept arena, the sides and slots, the combat camera's
// zoom, the rising numbers, the options wheel's pages, mask and marks, the
// fight-event and fight-animation commands with the attack and effect
// sequences, the release of a leaving character's place and the thefts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Orvane/Camera.h"
#include "Orvane/Memory.h"
#include "Orvane/Object.h"
#include "Orvane/String.h"
#include "Orvane/World.h"
#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/world/WorldHooks.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/ItemLists.h"
#include "client/world/entity.h"
#include "client/world/zone.h"
#include "platform/byteorder.h"
#include "window_events.h"

namespace {

// A used record of the fighter table with its team and hit points.
void SetFighter(int record, int team, int hitPoints, int maxHitPoints) {
    // Writes the table entry alone and leaves the entity and arena slot as they are, so a test can
    // change the hit points of a fighter who already has a place.
    CombatPlayer& f = CombatPlayers[record];
    f.entry.slot = static_cast<BYTE>(record);
    f.entry.team = static_cast<BYTE>(team);
    f.entry.hitPoints = hitPoints;
    f.entry.maxHitPoints = maxHitPoints;
}

// Every record free and no team on a side.
void ClearFighters() {
    ResetFightState();
    // 255 and not 0, because 0 is a real team and would occupy a side.
    for (BYTE& t : Combat.TeamOrder) t = 255;
}

}  // namespace

namespace {

// ---- The arena table ----

TEST(CombatArenaTableTest, RoomsFindTheirArenaIgnoringCaseAndEveryOtherRoomTheDefault) {
    // Names are compared whole, apart from case: "Patio_A " with a trailing blank and the empty
    // string both fall back to the default.
    InitCombatArenaTable();
    const struct {
        const char* room;
        const char* arena;
    } cases[] = {
        {"PATIO_A", "COMBATEPATIO"},           {"salacamas", "COMBATEENFERMERIA"},
        {"Morgue", "COMBATEENFERMERIA"},       {"calabozo_K", "COMBATEPASILLOCALABOZO"},
        {"RECREO2_B", "COMBATERECREO2"},       {"nduchasbooking", "COMBATEDUCHAS"},
        {"cuerpodeguardiab", "COMBATEVISITAS"}, {"Taller", "COMBATECARPINTERIA"},
        {"CELDA_A", "COMBATEVISITAS"},         {"", "COMBATEVISITAS"},
        {"Patio_A ", "COMBATEVISITAS"},
    };
    for (const auto& c : cases) EXPECT_STREQ(GetCombatArenaForRoom(c.room), c.arena) << c.room;
    EXPECT_STREQ(GetCombatArenaForRoom(nullptr), "COMBATEVISITAS");
    // Each entry gives its own copy: the same room the same, another room of
    // the same scene a different one; the default is one shared text.
    EXPECT_EQ(GetCombatArenaForRoom("patio_a"), GetCombatArenaForRoom("Patio_A"));
    // This compares addresses, not texts. Room loading relies on it to tell two entries of one
    // scene apart, so letting entries share their strings would make it keep an arena it now
    // drops.
    EXPECT_NE(GetCombatArenaForRoom("Patio_A"), GetCombatArenaForRoom("Patio_B"));
    EXPECT_EQ(GetCombatArenaForRoom(nullptr), GetCombatArenaForRoom("nowhere"));
    FreeCombatArenaTable();
    EXPECT_STREQ(GetCombatArenaForRoom("Patio_A"), "COMBATEVISITAS") << "an empty table gives the default";
}

TEST(CombatArenaTableTest, RoomLoadingKeepsTheArenaOnlyForTheSameEntry) {
    InitCombatArenaTable();
    const struct {
        const char* loaded;
        const char* next;
        bool kept;
    } cases[] = {
        {"Patio_A", "PATIO_A", true},
        {"Patio_A", "Patio_B", false},  // another entry of the same scene
        {"Gimnasio", "Comedor", false},
        {"CELDA_A", "CELDA_B", true},   // both the shared default
        {"CELDA_A", "PASILLO", false},  // "Pasillo" has an entry of its own
    };
    for (const auto& c : cases) {
        // An empty zone takes the place of a loaded arena. Together with the name pointer below it
        // is the state a finished fight leaves for the next room loading.
        CombatZone = new ZONE;
        // The pointer has to come from the table lookup and not from a literal, since the drop
        // decides by entry and not by text.
        CombatArenaName = GetCombatArenaForRoom(c.loaded);
        DropCombatArenaForRoom(c.next);
        EXPECT_EQ(CombatZone != nullptr, c.kept) << c.loaded << " then " << c.next;
        EXPECT_EQ(ActiveWorld, &BrenmoorWorld);
        // Frees the zone in the kept cases; after a drop the pointer is null and the delete does
        // nothing.
        delete CombatZone;
        CombatZone = nullptr;
    }
    CurZone = nullptr;
    FreeCombatArenaTable();
}

// ---- Sides and slots ----

class CombatSlotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearFighters();
        for (auto& side : Combat.CombatTeamSlots)
            for (TeamSlot& s : side) s = TeamSlot{};
    }
    // The arena state is global, so it is emptied again for the tests that follow, whatever this
    // one put on the sides.
    void TearDown() override { SetUp(); }
};

TEST_F(CombatSlotsTest, TeamsFindTheirSideThroughTheTeamOrderAndAbsentTeamsGiveUnset) {
    // The index is the side and the value the team: team 2 stands on side 0 and team 0 on side 1.
    // Teams 1 and 5 are on no side.
    Combat.TeamOrder[0] = 2, Combat.TeamOrder[1] = 0;
    EXPECT_EQ(SideOfTeam(2), 0);
    EXPECT_EQ(SideOfTeam(0), 1);
    EXPECT_EQ(SideOfTeam(1), -1);
    EXPECT_EQ(SideOfTeam(5), -1);
    const float p[3] = {1, 2, 3};
    // The first argument is a team, not a side, so with the order above this goes to slot 4 of
    // side 1.
    SetSlotPosition(0, 4, p);
    float out[3];
    GetSlotPosition(0, 4, out);
    EXPECT_EQ(out[2], 3.0f);
    GetSlotPosition(1, 4, out);
    EXPECT_EQ(out[0], kCombatUnset) << "a team without a side";
    GetSlotLookPoint(0, 16, out);
    EXPECT_EQ(out[0], kCombatUnset) << "a slot past the side";
    SetSlotPosition(3, 5, p);  // no side: written to side 0
    // Read straight from the array, because the getter would answer "unset" for team 3, which has
    // no side.
    EXPECT_EQ(Combat.CombatTeamSlots[0][5].position[1], 2.0f);
    EXPECT_EQ(GetSlotFighter(1, 0), -1);
    for (int n = 0; n < 3; ++n) SetSlotFighter(2, n, n);
    // Slots 0 to 2 of that side were just taken, so 3 is the first free one. For a team without a
    // side the answer is -1.
    EXPECT_EQ(FindFreeSlot(2), 3);
    EXPECT_EQ(FindFreeSlot(1), -1);
}

TEST_F(CombatSlotsTest, ASeventeenthFighterOnASideAndAFifthTeamEndTheGame) {
    Combat.TeamOrder[0] = 0;
    // Fills the whole side, so that the fighter created next finds no slot left.
    for (int n = 0; n < kSideSlots; ++n) SetSlotFighter(0, n, n);
    SetFighter(20, 0, 10, 10);
    // The call runs in a child process. The test's own state is untouched by the exit, and the
    // next check can go on from it.
    EXPECT_EXIT(CreateEntityInCombat3D(20, 0), ::testing::ExitedWithCode(1), "CreateEntityInCombat3D");
    // Now all four sides have a team, so team 4 cannot be given one.
    Combat.TeamOrder[1] = 1, Combat.TeamOrder[2] = 2, Combat.TeamOrder[3] = 3;
    SetFighter(21, 4, 10, 10);
    EXPECT_EXIT(CreateEntityInCombat3D(21, 0), ::testing::ExitedWithCode(1), "CreateEntityInCombat3D");
}

// ---- The camera ----

TEST(CombatCameraTest, ZoomSnapsToItsEndsAndEveryFightStartsFromTheFirstFightsPosition) {
    // The state remembers the position of the first fight's camera, so it has to be empty at the
    // start and again at the end, or it would carry over between tests.
    Combat.CombatCamera = CombatCameraState{};
    CAMERA* camera = CombatWorld.NewCamera(VECTOR(0, 600, -1000), VECTOR(0, 0, 0));
    ASSERT_NE(camera, nullptr);
    CombatWorld.SetCamera(camera);
    InitCombatCamera();
    // Taken after InitCombatCamera, as the far end that zooming out must return to.
    const VECTOR first = camera->position;
    // The camera looks at the origin, so the near end is 0.69 of its starting position: y 414 and
    // z -690.
    const float nearEnd[3] = {0, 0.69f * 600, 0.69f * -1000};  // T - 0.69 (T - P)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(Combat.CombatCamera.nearEnd[i], nearEnd[i], 0.01f);
    // 99 steps already reach the end exactly, since the last stretch is snapped; the extra step
    // afterwards must not go past it.
    for (int i = 0; i < 99; ++i) MoveCombatCamera(1);
    EXPECT_EQ(camera->position.y, Combat.CombatCamera.nearEnd[1])
        << "a step from two steps before lands on the near end";
    MoveCombatCamera(1);
    EXPECT_EQ(camera->position.z, Combat.CombatCamera.nearEnd[2]);
    // More steps than the whole way takes, so the camera has to be held at the far end and match
    // it exactly.
    for (int i = 0; i < 150; ++i) MoveCombatCamera(2);
    EXPECT_EQ(camera->position.y, first.y);
    EXPECT_EQ(camera->position.z, first.z);
    MoveCombatCamera(1);
    // Moves the camera away to show that the second InitCombatCamera takes the remembered position
    // and not the present one.
    camera->position = VECTOR(5, 5, 5);
    InitCombatCamera();
    EXPECT_EQ(camera->position.y, first.y) << "the next fight starts where the first one did";
    CombatWorld.DeleteCameras();
    // DeleteCameras frees the camera this pointer refers to, so it is cleared before the next call
    // looks at it.
    CombatWorld.currentCamera = nullptr;
    MoveCombatCamera(1);  // nothing without a camera
    Combat.CombatCamera = CombatCameraState{};
}

// ---- Head markers ----

TEST(HeadMarkerTest, NumbersRiseForTwoSecondsInTheirFontAndLeaveTheListWhole) {
    ENTITY e;
    e.position = VECTOR(10, 0, 20);
    AddHeadMarker(&e, -5, 0, 0);
    AddHeadMarker(&e, 7, 10, 1);
    AddHeadMarker(&e, 3, 0, 0);
    // Without an entity no marker is made, which is why the count below is 3.
    AddHeadMarker(nullptr, 9, 0, 0);
    ASSERT_EQ(CountHeadMarkers(), 3);
    EXPECT_EQ(Combat.HeadMarkers->font, 27);
    EXPECT_EQ(Combat.HeadMarkers->next->font, 24);
    // Takes out the middle of three, so both neighbours have to be joined again.
    RemoveHeadMarker(Combat.HeadMarkers->next);
    EXPECT_EQ(Combat.HeadMarkers->next->value, 3);
    // The first marker's prev leads to the last, which lets new ones be added at the end without a
    // walk through the list.
    EXPECT_EQ(Combat.HeadMarkers->prev->value, 3) << "the first keeps the last";
    UpdateHeadMarkers(1.0f);
    // One second raises a number by 50 and leaves 1 of its 2 seconds; the next update uses up the
    // rest and removes both markers.
    EXPECT_FLOAT_EQ(Combat.HeadMarkers->rise, 50.0f);
    EXPECT_FLOAT_EQ(Combat.HeadMarkers->timeLeft, 1.0f);
    UpdateHeadMarkers(1.0f);
    EXPECT_EQ(CountHeadMarkers(), 0) << "gone after 2 seconds";
    AddHeadMarker(&e, 1, 0, 0);
    FreeHeadMarkers();
    EXPECT_EQ(Combat.HeadMarkers, nullptr);
}

// ---- The options wheel ----

TEST(CombatWheelTest, MaskValuesComeFromTheRedByteWrappingBelow64) {
    // The pairs follow one rule: 0 stays 0, otherwise 64 is taken off within a byte, the rest
    // divided by 8 and 1 added. 111 - 64 = 47 gives 5 and so 6; 32 - 64 wraps to 224, which gives
    // 28 and so 29.
    const struct {
        int red, value;
    } cases[] = {{0, 0}, {64, 1}, {72, 2}, {104, 6}, {111, 6}, {32, 29}, {255, 24}};
    for (const auto& c : cases) EXPECT_EQ(CombatMaskValue(static_cast<BYTE>(c.red)), c.value) << c.red;
}

class CombatWheelPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A mask of one row: pixel k names place k (0 outside, 7 a stray value).
        for (int k = 0; k < 10; ++k) mask_[k] = static_cast<BYTE>(k);
        // The image array is full of null pointers. Init accepts that; what it refuses is a
        // missing array.
        ASSERT_TRUE(panel_.Init(mask_, 10, 1, images_));
        // Entries 1 to 7 are filled and entry 0 stays zeroed, so the bare hand, id 0, has no
        // object class.
        ObjectInfoCount = 8;
        ObjectInfo = new ObjectInfoEntry[ObjectInfoCount]{};
        for (WORD id = 1; id < ObjectInfoCount; ++id) {
            ObjectInfo[id].id = id;
            ObjectInfo[id].name = CopyString("objeto");
            ObjectInfo[id].imageName = CopyString("OBJETO.PCX");
            // Ids 1 to 4 are weapons, 5 to 7 belong to the chemistry page; RemoveObject picks the
            // page by this class.
            ObjectInfo[id].objectClass = id < 5 ? 1 : 2;
        }
    }
    void TearDown() override {
        panel_.Clear();
        // CopyString's texts are released with free and the table with delete[]. The null texts of
        // entry 0 are harmless to free.
        for (WORD i = 0; i < ObjectInfoCount; ++i) std::free(ObjectInfo[i].name), std::free(ObjectInfo[i].imageName);
        delete[] ObjectInfo;
        ObjectInfo = nullptr;
        ObjectInfoCount = 0;
    }
    static CommandOption Command(WORD id) {
        CommandOption o;
        o.id = id;
        return o;
    }
    static ObjectOption Object(WORD id) {
        ObjectOption o;
        o.id = id;
        return o;
    }
    BYTE mask_[10] = {};
    BLOCK* images_[kCombatImages] = {};
    CombatInterfaceOptionsClass panel_;
};

TEST_F(CombatWheelPanelTest, InitRefusesAMissingMaskOrImagesAndOpenKeepsTheWheelOnTheScreen) {
    CombatInterfaceOptionsClass other;
    EXPECT_FALSE(other.Init(nullptr, 10, 1, images_));
    EXPECT_FALSE(other.Init(mask_, 10, 1, nullptr));
    EXPECT_FALSE(other.Init(mask_, 0, 1, images_));
    // Open has to refuse until Init has succeeded.
    EXPECT_FALSE(other.Open(1, 100, 100)) << "not initialised";
    ASSERT_TRUE(other.Init(mask_, 122, 148, images_));
    EXPECT_EQ(other.places[5][1], 106);
    const struct {
        int x, y, left, top;
    } cases[] = {{10, 10, 0, 0}, {639, 479, 518, 332}, {320, 240, 259, 166}, {61, 74, 0, 0}};
    // The wheel is centred on the point and then held on a 640 by 480 screen. With 122 by 148, the
    // point 320,240 gives 320 - 61 = 259 and 240 - 74 = 166; 639,479 is held back to 640 - 122 =
    // 518 and 480 - 148 = 332.
    for (const auto& c : cases) {
        ASSERT_TRUE(other.Open(2, c.x, c.y));
        EXPECT_EQ(other.left, c.left) << c.x;
        EXPECT_EQ(other.top, c.top) << c.y;
        EXPECT_EQ(other.page, 2);
    }
}

// Pages 1 to 4 hold commands, weapons, chemistry and specials. A weapon given twice is listed
// once, while a command given twice is listed twice.
TEST_F(CombatWheelPanelTest, WeaponsAreKeptOnceCommandsTwiceAndRemovalFollowsTheObjectsClass) {
    panel_.AddWeapon(Object(0));
    panel_.AddWeapon(Object(3));
    panel_.AddWeapon(Object(3));
    panel_.AddChemical(Object(6));
    panel_.AddCommand(Command(5));
    panel_.AddCommand(Command(5));
    EXPECT_EQ(panel_.AddSpecial(Command(1000)), 1);
    EXPECT_EQ(panel_.GetCount(2), 2);
    EXPECT_EQ(panel_.GetCount(1), 2);
    // A page that does not exist counts as empty, and marking on one, as with page 9 below, is
    // ignored.
    EXPECT_EQ(panel_.GetCount(7), 0);
    panel_.RemoveObject(6);
    EXPECT_EQ(panel_.GetCount(3), 0) << "class 2 leaves the chemistry page";
    panel_.RemoveObject(0);
    EXPECT_EQ(panel_.GetCount(2), 2) << "the bare hand has no object class";
    panel_.RemoveObject(3);
    EXPECT_EQ(panel_.GetCount(2), 1);
    panel_.MarkUsed(2, 0);
    panel_.MarkUsed(9, 0);
    // The mask is 10 wide, so opening at x 5 puts its left edge at 0. Screen x is then the mask
    // pixel, and with it the place number.
    ASSERT_TRUE(panel_.Open(2, 5, 0));
    // Place 1 shows the first entry of the page, here the bare hand, the one weapon left after the
    // removals.
    OptionHit hit = panel_.HitTest(1, 0);
    EXPECT_EQ(hit.id, 0);
    EXPECT_EQ(hit.used, 1);
    panel_.ClearMarks();
    EXPECT_EQ(panel_.HitTest(1, 0).used, 0);
}

TEST_F(CombatWheelPanelTest, SixEntriesShowSixIconsAndASeventhTurnsPlaceSixIntoTheScroll) {
    for (WORD id : {1000, 1001, 11, 13, 16, 20}) panel_.AddSpecial(Command(id));
    ASSERT_TRUE(panel_.Open(4, 5, 0));
    const struct {
        int x;
        int page, id, place;
    } six[] = {{0, 0, 0, 0}, {1, 4, 1000, 1}, {6, 4, 20, 6}, {7, 0, 0, 0}, {-1, 0, 0, 0}, {12, 0, 0, 0}};
    // Pixel 0 is outside the wheel, 7 is a value without a place, and -1 and 12 lie off the mask;
    // each gives an empty hit.
    for (const auto& c : six) {
        const OptionHit h = panel_.HitTest(c.x, 0);
        EXPECT_EQ(h.page, c.page) << c.x;
        EXPECT_EQ(h.id, c.id) << c.x;
        EXPECT_EQ(h.place, c.place) << c.x;
    }
    panel_.AddSpecial(Command(21));
    EXPECT_EQ(panel_.HitTest(6, 0).page, 0) << "place 6 is the scroll icon";
    // The second argument is the click. On the scroll icon it moves the list on by one and returns
    // no entry.
    EXPECT_EQ(panel_.HoverEntry(6, true).page, 0);
    EXPECT_EQ(panel_.HitTest(1, 0).id, 1001) << "one click scrolls by one";
    // With the click above this makes seven, one for each entry, so the list is back at its start.
    for (int i = 0; i < 6; ++i) panel_.HoverEntry(6, true);
    EXPECT_EQ(panel_.HitTest(1, 0).id, 1000) << "after the last comes the first";
    // While scrolling, five places show entries; the fifth of the original order is 16.
    EXPECT_EQ(panel_.HitTest(5, 0).id, 16);
}

// The marks of a new turn from the character's skills and the turn flags.
class CombatMarksTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        // A small mask in memory lets the options initialise without a mask file. It is handed
        // over to Combat, and FreeCombatInterface releases it in TearDown.
        Combat.CombatMask = new BYTE[4]{};
        Combat.CombatMaskWidth = 2, Combat.CombatMaskHeight = 2;
        Skill(11, 0);
        Skill(13, 5);
        // All bits set reads as -1 in a signed 16-bit value, to show that a negative skill is
        // forbidden as 0 is.
        Skill(16, 0xFFFF);
        Skill(17, 3);
        // Comes after the skills and the mask are set, because the wheel is filled from them.
        InitCombatInterfaceOptions();
        ASSERT_TRUE(CombatInterfaceOptions.initialised);
    }
    void TearDown() override {
        FreeCombatInterface();
        Combat.WeaponsBlocked = Combat.EscapeBlocked = 0;
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
    }
    // Skills are 16-bit values starting at byte 210 of the character: skill 11 lies at 210 + 22 =
    // 232.
    static void Skill(int n, WORD value) { plat::StoreU16(ClientCharacter + 210 + 2 * n, value); }
    // Looks an entry up by id and returns its mark. It leaves the wheel on the page it was asked
    // about, and it fits pages 1 and 4 only, whose entries are CommandOption.
    static bool Used(int page, int id) {
        for (int k = 0; k < CombatInterfaceOptions.GetCount(page); ++k) {
            CombatInterfaceOptions.page = page;
            const auto* c = static_cast<const CommandOption*>(CombatInterfaceOptions.EntryAt(page, k));
            if (c && c->id == id) return c->used;
        }
        // A missing entry fails the test here, since the false below would otherwise pass for an
        // unmarked one.
        ADD_FAILURE() << "no entry " << id << " on page " << page;
        return false;
    }
};

TEST_F(CombatMarksTest, ATurnMarksWhatTheSkillsAndFlagsForbid) {
    EXPECT_EQ(CombatInterfaceOptions.GetCount(1), 5);
    EXPECT_EQ(CombatInterfaceOptions.GetCount(2), 1) << "the bare hand";
    EXPECT_EQ(CombatInterfaceOptions.GetCount(4), 5);
    const struct {
        BYTE weapons, escape;
        std::vector<std::pair<int, bool>> marks;  // page 1 and 4 ids, page 4 from 1000 on or the skills
    } cases[] = {
        {0, 0, {{5, false}, {6, true}, {2, false}, {3, true}, {4, false}}},
        {1, 0, {{2, true}, {5, false}}},
        {0, 1, {{6, true}, {2, false}}},
    };
    for (const auto& c : cases) {
        // The flags are read when the marks are reset, so they have to be set first.
        Combat.WeaponsBlocked = c.weapons, Combat.EscapeBlocked = c.escape;
        ResetCombatOptionMarks();
        EXPECT_EQ(Combat.FirstActionPending, 1);
        EXPECT_EQ(Combat.LastEnemyWeapon, -1);
        for (const auto& [id, used] : c.marks) EXPECT_EQ(Used(1, id), used) << "page 1 id " << id;
        EXPECT_EQ(Used(4, 11), true) << "skill 11 is 0";
        EXPECT_EQ(Used(4, 13), false) << "skill 13 is 5";
        EXPECT_EQ(Used(4, 16), true) << "skill 16 is -1";
        // The special with id 1000 depends on the escape flag alone: marked while escape is
        // blocked, free otherwise.
        EXPECT_EQ(Used(4, 1000), c.escape == 1);
    }
}

// ---- Fight-event and fight-animation commands ----

class CombatEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearFighters();
        for (auto& side : Combat.CombatTeamSlots)
            for (TeamSlot& s : side) s = TeamSlot{};
        for (int i = 0; i < kEntityAnimSlots; ++i) {
            // The animation points into this string, so names_ has to live as long as anims_ and
            // must not be changed afterwards.
            names_[i] = "anim" + std::to_string(i);
            anims_[i].name = names_[i].data();
            anims_[i].frameCount = 20;
        }
        // Comes after ClearFighters, which empties the sides; without teams on them the fighters
        // below would get no slots of their own.
        Combat.TeamOrder[0] = 0, Combat.TeamOrder[1] = 1;
        attacker_ = Fighter(kLocalFighter, 0, 0, 40);
        target_ = Fighter(16, 1, 0, 40);
        other_ = Fighter(17, 1, 1, 40);
        ClientEntity = attacker_;
        Combat.CombatRunning = 1;
    }
    void TearDown() override {
        FreeRoom(RoomActors::All);
        while (EntityList.head) DeleteEntity(EntityList.head);
        ClientEntity = nullptr;
        for (auto& side : Combat.CombatTeamSlots)
            for (TeamSlot& s : side) s = TeamSlot{};
        ClearFighters();
        // These texts belong to names_, so the pointers are taken away before the animations are
        // destroyed.
        for (ANIMATION& a : anims_) a.name = nullptr;
        Combat.CombatRunning = 0;
        Combat.FightOver = 0;
        ClearFighters();
        FreeHeadMarkers();
    }

    // Makes a mob entity with a place in the arena and ties entity, fighter record and slot
    // together. The entity is linked into EntityList, from which TearDown deletes it; the
    // animation set is shared by all fighters.
    ENTITY* Fighter(int record, int team, int slot, int hp) {
        ENTITY* e = MemNew<ENTITY>("combat_test", __LINE__);
        LinkEntity(e);
        e->animSet = slots_;
        for (int i = 0; i < kEntityAnimSlots; ++i) slots_[i] = &anims_[i];
        AddPlayerCom(e, PLAYERCOM_MOB, nullptr);
        SetFighter(record, team, hp, 40);
        CombatPlayers[record].entity = e;
        CombatPlayers[record].arenaSlot = slot;
        SetSlotFighter(team, slot, record);
        // x is 100 times the record, so the facing printed by Queued tells who is being faced:
        // 1600 is record 16, 1700 record 17 and 6400 the local fighter.
        const float p[3] = {static_cast<float>(100 * record), 0, static_cast<float>(10 * team)};
        SetSlotPosition(team, slot, p);
        return e;
    }

    // The fight animations queued on an entity: "number flags wait sound marker face-x" each.
    std::vector<std::string> Queued(const ENTITY* e) {
        std::vector<std::string> out;
        for (GameCom* c = e->actor->head; c; c = c->next) {
            // This command does not carry FightAniData, so it has to be caught before its data is
            // read as such.
            if (c->type == GC_KEEPDEAD) {
                out.push_back("keepdead");
                continue;
            }
            const auto* d = reinterpret_cast<const FightAniData*>(c->data);
            // The number is the animation's index in anims_, found by pointer difference; it works
            // because slots_[i] points to anims_[i].
            const int n = static_cast<int>(d->animation - anims_);
            char line[96];
            std::snprintf(line, sizeof line, "%d %d %d %d %d %g", n, static_cast<int>(d->playFlags), d->wait,
                          d->soundSet, d->markerValue, static_cast<double>(d->face[0]));
            out.emplace_back(line);
        }
        return out;
    }

    ANIMATION anims_[kEntityAnimSlots];
    std::string names_[kEntityAnimSlots];
    ANIMATION* slots_[kEntityAnimSlots] = {};
    ENTITY* attacker_ = nullptr;
    ENTITY* target_ = nullptr;
    ENTITY* other_ = nullptr;
};

TEST_F(CombatEventsTest, AnAttackResultWaitsForTheArenaAndTheEndOfTheFightLetsEverythingRun) {
    for (BYTE running : {0, 1})
        for (BYTE over : {0, 1}) {
            GameCom* c = NewGameCom(32, 0, 0);
            // Allocated with calloc because the callback itself frees the payload on DESTROY and
            // sets data to 0.
            c->data = reinterpret_cast<std::uintptr_t>(std::calloc(25, 1));
            Combat.CombatRunning = running, Combat.FightOver = over;
            // Waiting ends when the fight runs or is over; only with both flags at 0 does the
            // command have to hold back.
            EXPECT_EQ(CombatEvent_CALLBACK(nullptr, c, GCS_WAITING), running || over ? 1 : 0);
            EXPECT_EQ(CombatEvent_CALLBACK(nullptr, c, GCS_START), 1);
            EXPECT_EQ(CombatEvent_CALLBACK(nullptr, c, GCS_RUNNING), 1);
            EXPECT_EQ(CombatEvent_CALLBACK(nullptr, c, GCS_DESTROY), 0);
            EXPECT_EQ(c->data, 0u) << "the payload is freed";
            // The payload is already gone by now, so this disposes of the bare command.
            DiscardGameCom(c);
        }
}

TEST_F(CombatEventsTest, BlowsPlayTheirSequencesByResult) {
    // The bare hand: the attacker faces the damaged fighter's slot (x 1600),
    // the damaged fighter the attacker's (x 6400).
    const std::string a = "6400";
    const struct {
        const char* what;
        // The hit points are those left after the blow: 40 - 12 = 28 for the hit, and 0 for the
        // blow that kills.
        int damage, targetHp;
        std::vector<std::string> attacker, damaged;
    } cases[] = {
        {"a dodge: no marker", 0, 40, {"29 1 1 -1 0 1600"}, {"31 1 1 7 0 " + a}},
        {"a hit: the marker at frame 10", 12, 28, {"29 1 1 -1 0 1600"}, {"30 1 1 0 -12 " + a}},
        {"a death: no wait, then held dead", 12, 0, {"29 1 1 -1 0 1600"}, {"32 -1 0 0 -12 " + a, "keepdead"}},
    };
    for (const auto& c : cases) {
        // The sequence is chosen from the damage and the hit points in the table, so the table is
        // set before the blow is played.
        SetFighter(16, 1, c.targetHp, 40);
        PlayAttackAnimations(kLocalFighter, 16, 0, c.damage, 0, 0, 0, 16);
        EXPECT_EQ(Queued(attacker_), c.attacker) << c.what;
        EXPECT_EQ(Queued(target_), c.damaged) << c.what;
        // Both queues are emptied, or the next case would find these animations in front of its
        // own.
        CleanGameComsStack(attacker_->actor);
        CleanGameComsStack(target_->actor);
    }
}

TEST_F(CombatEventsTest, MedicineOnOneselfAndOnAnotherAndEffectsFaceEachOther) {
    ObjectInfoCount = 4;
    ObjectInfo = new ObjectInfoEntry[ObjectInfoCount]{};
    ObjectInfo[3].id = 3;
    ObjectInfo[3].name = CopyString("venda");
    ObjectInfo[3].imageName = CopyString("VENDA.PCX");
    ObjectInfo[3].objectClass = 2;
    ObjectInfo[3].kind = 1;
    // What the medicine restores; it comes back as the marker value 15 on whoever receives it.
    ObjectInfo[3].value = 15;
    PlayAttackAnimations(kLocalFighter, kLocalFighter, 3, 0, 0, 0, 0, kLocalFighter);
    EXPECT_EQ(Queued(attacker_), std::vector<std::string>{"45 1 1 -1 15 6400"});
    CleanGameComsStack(attacker_->actor);
    // Given to another, the giver plays 46 without a number and the receiver 47 with it; used on
    // oneself, a single animation does both.
    PlayAttackAnimations(kLocalFighter, 16, 3, 0, 0, 0, 0, 16);
    EXPECT_EQ(Queued(attacker_), std::vector<std::string>{"46 1 1 -1 0 1600"});
    EXPECT_EQ(Queued(target_), std::vector<std::string>{"47 1 1 -1 15 6400"});
    CleanGameComsStack(attacker_->actor);
    CleanGameComsStack(target_->actor);
    // The field is unsigned, but a value like this is read back as -3: it picks animation 48 and a
    // negative marker.
    ObjectInfo[3].value = static_cast<DWORD>(-3);
    PlayAttackAnimations(kLocalFighter, 16, 3, 0, 0, 0, 0, 16);
    EXPECT_EQ(Queued(target_), std::vector<std::string>{"48 1 1 -1 -3 6400"}) << "a harmful one";
    CleanGameComsStack(attacker_->actor);
    CleanGameComsStack(target_->actor);

    PlayEffectAnimations(kLocalFighter, 16, 4, 0, 0);
    EXPECT_EQ(Queued(attacker_), std::vector<std::string>{"37 1 1 -1 0 1600"});
    EXPECT_EQ(Queued(target_), std::vector<std::string>{"38 1 1 1 0 6400"});
    CleanGameComsStack(attacker_->actor);
    CleanGameComsStack(target_->actor);
    SetFighter(16, 1, 0, 40);
    // With 0 hit points left the effect's damage of 6 ends in a death, so the fighter is held dead
    // afterwards.
    PlayEffectAnimations(16, 16, 14, 6, 0);
    EXPECT_EQ(Queued(target_), (std::vector<std::string>{"44 -1 0 -1 -6 2.14745e+09", "keepdead"}));
    CleanGameComsStack(target_->actor);
    SetFighter(16, 1, 9, 40);
    PlayEffectAnimations(16, 16, 14, 6, 0);
    EXPECT_TRUE(Queued(target_).empty());
    // The number is added at once and not queued with an animation, so it is counted in the marker
    // list.
    EXPECT_EQ(CountHeadMarkers(), 1) << "damage over time with hit points left: only a number";
    for (WORD i = 0; i < ObjectInfoCount; ++i) std::free(ObjectInfo[i].name), std::free(ObjectInfo[i].imageName);
    delete[] ObjectInfo;
    ObjectInfo = nullptr;
    ObjectInfoCount = 0;
}

TEST_F(CombatEventsTest, AWeaponWithoutAnAnimationSetAndAnEntityWithoutModelPlayNothing) {
    ObjectInfoCount = 3;
    ObjectInfo = new ObjectInfoEntry[ObjectInfoCount]{};
    ObjectInfo[2].id = 2;
    ObjectInfo[2].name = CopyString("palo");
    ObjectInfo[2].imageName = CopyString("PALO.PCX");
    ObjectInfo[2].objectClass = 1;
    // No animation set goes with 7, so neither fighter gets anything queued; with 2, further down,
    // the same weapon plays 33 and 34.
    ObjectInfo[2].byte44 = 7;
    PlayAttackAnimations(kLocalFighter, 16, 2, 5, 0, 0, 0, 16);
    EXPECT_TRUE(Queued(attacker_).empty());
    ObjectInfo[2].byte44 = 2;
    ObjectInfo[2].byte45 = 40;  // past the 19 sound sets
    // The blow is aimed at fighter 17 but damages 16. Both then face 1700, and the damage marker
    // goes to 16.
    PlayAttackAnimations(kLocalFighter, 16, 2, 5, 0, 0, 0, 17);
    EXPECT_EQ(Queued(attacker_), std::vector<std::string>{"33 1 1 -1 0 1700"}) << "faces the target's slot";
    EXPECT_EQ(Queued(target_), std::vector<std::string>{"34 1 1 -1 -5 1700"}) << "faces the target, no sound";
    CombatAni(nullptr, 29, 1, nullptr, -1, 0, 0, 0, 0, 1, 1);
    target_->animSet = nullptr;
    CombatAni(target_, 29, 1, nullptr, -1, 0, 0, 0, 0, 1, 1);
    CombatAni(attacker_, 99, 1, nullptr, -1, 0, 0, 0, 0, 1, 1);
    // The one entry on each side is left from the blow above, so the calls without an entity,
    // without an animation set and with number 99 added nothing.
    EXPECT_EQ(Queued(target_).size(), 1u);
    EXPECT_EQ(Queued(attacker_).size(), 1u);
    for (WORD i = 0; i < ObjectInfoCount; ++i) std::free(ObjectInfo[i].name), std::free(ObjectInfo[i].imageName);
    delete[] ObjectInfo;
    ObjectInfo = nullptr;
    ObjectInfoCount = 0;
}

TEST_F(CombatEventsTest, ALeavingCharacterGivesItsPlaceBack) {
    PlayerCom* mob = target_->actor;
    MobData* data = mob->mob;
    // Set to values other than zero so that the reset can be seen.
    data->botStatus = 16;
    data->actionId = 77;
    data->statusByte = 3;
    ReleaseEntityPlace(mob);
    EXPECT_EQ(data->botStatus, 0);
    EXPECT_EQ(data->actionId, 0);
    EXPECT_EQ(data->statusByte, 0);
    EXPECT_EQ(data->corpse, 1);
    // The character does not vanish at once: its removal is queued as commands, and until they run
    // it counts as a corpse.
    EXPECT_NE(FindGameCom(target_, GC_DESTROY), nullptr);
    EXPECT_NE(FindGameCom(target_, GC_DISABLE), nullptr);
    ReleaseEntityPlace(nullptr);
}

// ---- Thefts ----

class StealTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        OpenChatWin();
        OwnPlayerId = kOwn;
        ObjectInfoCount = 6;
        ObjectInfo = new ObjectInfoEntry[ObjectInfoCount]{};
        // Only these two objects exist. Id 1 is money, and the zeroed entry 4 serves as the
        // unknown object among the dropped packets.
        for (WORD id : {1, 5}) {
            ObjectInfo[id].id = id;
            ObjectInfo[id].name = CopyString(id == 1 ? "monedas" : "una navaja");
            ObjectInfo[id].imageName = CopyString("NAVAJA.PCX");
        }
    }
    void TearDown() override {
        CloseAllWins();
        FreeGameItemLists();
        for (WORD i = 0; i < ObjectInfoCount; ++i) std::free(ObjectInfo[i].name), std::free(ObjectInfo[i].imageName);
        delete[] ObjectInfo;
        ObjectInfo = nullptr;
        ObjectInfoCount = 0;
        OwnPlayerId = 0;
        WindowSetTest::TearDown();
    }
    // Lays out the 18 bytes of the packet: thief at 0, victim at 4, object at 8, count at 10 and
    // one more 32-bit value at 14.
    static std::string Stolen(DWORD thief, DWORD victim, WORD id, DWORD count) {
        std::string s(18, '\0');
        plat::StoreU32(s.data(), thief);
        plat::StoreU32(s.data() + 4, victim);
        plat::StoreU16(s.data() + 8, id);
        plat::StoreU32(s.data() + 10, count);
        plat::StoreU32(s.data() + 14, 9);
        return s;
    }
    // The size is given apart from the text, so a packet can be announced as too short while its
    // bytes are all there.
    static void Send(void (*handler)(const BYTE*, DWORD), const std::string& s, std::size_t size) {
        handler(reinterpret_cast<const BYTE*>(s.data()), static_cast<DWORD>(size));
    }
    // Returns the whole chat, not just what is new, so the checks compare line counts before and
    // after. A closed chat gives an empty list.
    static std::vector<std::string> ChatLines() {
        std::vector<std::string> lines;
        WindowRec* chat = FindWin(2);
        for (ListBoxItem* i = chat && chat->listBoxes ? chat->listBoxes->items : nullptr; i; i = i->next)
            lines.emplace_back(reinterpret_cast<const char*>(i->data));
        return lines;
    }
    // An object that is not in the inventory counts as 0, the same as one that was never there.
    static DWORD Count(WORD id) {
        const InvItem* item = FindInvItem(InventoryItems, id);
        return item ? item->count : 0;
    }
    static constexpr DWORD kOwn = 41, kOther = 42;
};

TEST_F(StealTest, AStolenStackMovesFromTheVictimToTheThiefAndMoneyOrBadPacketsChangeNothing) {
    Send(NetMsg_ObjectStolen, Stolen(kOwn, kOther, 5, 5), 18);
    EXPECT_EQ(Count(5), 5u);
    ASSERT_EQ(ChatLines().size(), 1u);
    Send(NetMsg_ObjectStolen, Stolen(kOwn, kOther, 5, 1), 18);
    EXPECT_EQ(Count(5), 6u);
    // Now the own player is the victim, so 6 - 4 leaves 2, the number the dropped packets below
    // must not change.
    Send(NetMsg_ObjectStolen, Stolen(kOther, kOwn, 5, 4), 18);
    EXPECT_EQ(Count(5), 2u) << "the victim loses what was taken";
    const struct {
        const char* what;
        std::string bytes;
        std::size_t size;
    } dropped[] = {
        {"money gives the thief nothing", Stolen(kOwn, kOther, 1, 50), 18},
        {"a short packet", Stolen(kOwn, kOther, 5, 5), 17},
        {"an unknown object", Stolen(kOwn, kOther, 4, 5), 18},
        {"an object past the table", Stolen(kOwn, kOther, 900, 5), 18},
        {"neither thief nor victim", Stolen(kOther, kOther + 1, 5, 5), 18},
    };
    for (const auto& d : dropped) {
        // Counted anew for each packet, so a line written by one does not make the later ones fail
        // too.
        const std::size_t lines = ChatLines().size();
        Send(NetMsg_ObjectStolen, d.bytes, d.size);
        EXPECT_EQ(Count(5), 2u) << d.what;
        EXPECT_EQ(Count(1), 0u) << d.what;
        EXPECT_EQ(ChatLines().size(), lines) << d.what;
    }
    std::string ids(8, '\0');
    plat::StoreU32(ids.data(), kOwn);
    plat::StoreU32(ids.data() + 4, kOther);
    std::size_t lines = ChatLines().size();
    Send(NetMsg_FailedToSteal, ids, 8);
    Send(NetMsg_StealNotice, ids, 8);
    // One byte short of the two ids, and the next one shorter still; neither may add a line, so
    // the total grows by two.
    Send(NetMsg_FailedToSteal, ids, 7);
    Send(NetMsg_StealNotice, ids, 3);
    EXPECT_EQ(ChatLines().size(), lines + 2);
    // The first id is no longer the own player's and neither is the second, so the notice concerns
    // others.
    plat::StoreU32(ids.data(), kOther + 5);
    Send(NetMsg_StealNotice, ids, 8);
    EXPECT_EQ(ChatLines().size(), lines + 2) << "a notice for another player";
}

}  // namespace

namespace {

// The wheel's mask file: sizes bounded before they size the buffer, a short
// file refused; both end the game as a missing file does.
class CombatMaskFileTest : public WindowSetTest {
protected:
    // The file is width and height, then the mask. The number of bytes is given separately, so it
    // can disagree with the size.
    void WriteMask(std::uint32_t w, std::uint32_t h, std::size_t bytes) {
        std::string s(8, '\0');
        plat::StoreU32(s.data(), w);
        plat::StoreU32(s.data() + 4, h);
        s.append(bytes, '\x01');
        Write("DATA/NUEVO/INTERFACECOMBATE/RuedaCombate.dat", s);
    }
    void TearDown() override {
        FreeCombatInterface();
        WindowSetTest::TearDown();
    }
};

TEST_F(CombatMaskFileTest, AWellMadeMaskLoadsAndBadSizesOrAShortFileEndTheGame) {
    WriteMask(3, 2, 6);
    LoadCombatMask();
    ASSERT_NE(Combat.CombatMask, nullptr);
    EXPECT_EQ(Combat.CombatMaskWidth, 3);
    EXPECT_EQ(Combat.CombatMaskHeight, 2);
    // The last of the 3 * 2 = 6 bytes, so the mask was read to its end.
    EXPECT_EQ(Combat.CombatMask[5], 1);
    // One byte missing, a width of zero, sizes far too large, and 0x10000 by 0x10000: that product
    // is 2^32, which wraps to 0 in 32 bits, so checking the product alone would accept the empty
    // file.
    const struct {
        std::uint32_t w, h;
        std::size_t bytes;
    } bad[] = {{3, 2, 5}, {0, 2, 0}, {5000, 5000, 16}, {0x10000, 0x10000, 0}};
    for (const auto& b : bad) {
        WriteMask(b.w, b.h, b.bytes);
        // Each load runs in a child process and must end it with a message naming the file, while
        // the mask loaded above stays in place here.
        EXPECT_EXIT(LoadCombatMask(), ::testing::ExitedWithCode(1), "RuedaCombate") << b.w << "x" << b.h;
    }
}

}  // namespace
