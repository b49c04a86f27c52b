// The world interface on a test clock: the click detector's timing, clicks on
// the floor and on room boxes, the top bar, the movement mode that health and
// load allow, the level-difference texts, the actors' hover texts, joining a
// hot zone and its label, drawn and compared with a stored checksum.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "client/gameplay/GameInterface.h"
#include "client/gameplay/GameObjects.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/HoverText.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinId.h"
#include "client/windows/ItemLists.h"
#include "client/world/entity.h"
#include "game_room.h"
#include "hex_bytes.h"
#include "object_table.h"
#include "platform/byteorder.h"
#include "platform/input.h"
#include "platform/testing.h"
#include "toolkit_fixture.h"
#include "window_events.h"

namespace {

// The room is joined under this session and id; players a test adds use the same session with ids
// from 2000 up, so they do not collide with the own player.
constexpr DWORD kSession = 7, kOwnId = 1000;
// Frame times in the click tables are offsets added to this value, so a frame at 223 runs with the
// clock at 100223.
constexpr DWORD kStart = 100000;

class GameInterfaceTest : public WindowSetTest {
protected:
    // The order matters: the room is connected and ClientEntity made before AddPlayerCom is given
    // that entity, and the packet hook goes in after SentWire is cleared. NewChat and NewLog come
    // last, with their results dropped, to move the read marks past whatever the set-up wrote, so
    // a test sees just its own lines.
    void SetUp() override {
        WindowSetTest::SetUp();
        DebugLogFlag = 1;
        OpenChatWin();
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        // One object type, id 2, of weight 10; the movement test builds its loads from it.
        object_table::Load({{2, "una piedra", 0, 0, 1, 0, 10}});
        game_room::Connect(kSession, kOwnId);
        ClientEntity = game_room::NewEntity();
        ClientEntity->NetPos = {10, 0, 20};
        own_ = AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr);
        ClientPlayerCom = own_;
        game_status = BRENMOOR;
        plat::SetTestClock(kStart);
        SentWire.clear();
        GamePacketSinkHook = CatchHex;
        ResetInterface();
        NewChat();
        NewLog();
    }
    // Releases what hangs on the pointer (label, hover text, hovered box, picked entity) before
    // game_room::Clear takes the room away. The clock goes back to real time before the base
    // fixture tears down.
    void TearDown() override {
        FreeHotZoneLabel();
        SetHoverText(nullptr);
        HoveredBox = nullptr;
        ResetInterface();
        GamePacketSinkHook = nullptr;
        FreeInvItemList(&InventoryItems, &InventoryItemCount);
        RemoveAllActionZones();
        game_room::Clear();
        // The fixture owns the records collected by AddPlayer. They are deleted after the room has
        // been cleared, and the vector is emptied so that it keeps no freed pointer.
        for (NetPlayerRecord* r : records_) delete r;
        records_.clear();
        FreeObjectTypes();
        SetBusyCursor(0);
        game_status = MENU;
        DebugLogFlag = 0;
        plat::UseRealClock();
        WindowSetTest::TearDown();
    }
    // Puts the shared interface globals back to the room mode with no action, no half-made click
    // and nothing picked. Tests also call it between the cases of a table. It leaves the clock,
    // the busy cursor and SentWire alone, so a case that changes those must restore them itself.
    static void ResetInterface() {
        InterfaceMode = LastInterfaceMode = 1;
        InterfaceAction = IA_NONE;
        ActionOption = 0;
        ClickDetector = {};
        LastPickKind = PICK_NONE;
        PickedEntity = nullptr;
        PickedDoorId = 0;
        MouseState = {};
    }
    // The pointer and the buttons as the mouse procedure leaves them for a frame.
    static void Pointer(int x, int y, bool left, bool dbl = false, bool right = false) {
        // The whole and the float coordinates are written together so that code reading either
        // pair sees the same point.
        MouseState.X = x;
        MouseState.Y = y;
        MouseState.FX = static_cast<float>(x);
        MouseState.FY = static_cast<float>(y);
        // Down and Click get the same value, so a held button shows both as set in every frame
        // until a frame passes false. The release is therefore a frame of its own in the click
        // tables.
        MouseState.LeftDown = MouseState.LeftClick = left;
        MouseState.LeftDouble = dbl;
        MouseState.RightDown = MouseState.RightClick = right;
    }
    // chatSeen_ marks how far list 2 has been read, so a call returns the lines added since the
    // last one. Calling it and ignoring the result discards what came before a step.
    std::vector<std::string> NewChat() { return game_room::NewListLines(2, chatSeen_); }
    std::string NewLog() { return game_room::NewFileText("networkdebug.txt", logSeen_); }
    // The walks sent (room packet 10).
    static int Walks() {
        int n = 0;
        // The comparison counts as 1 or 0, so packets of other types add nothing to the sum.
        for (const SentHex& s : SentWire) n += s.type == 10;
        return n;
    }

    // A player of the room, its record freed after the test.
    NetPlayerRecord* AddPlayer(DWORD session, DWORD id, const char* nick, bool withEntity) {
        // Room packets and hover texts need the actor as well as the record; withEntity asks for
        // the entity through which GetPlayerCom finds it.
        records_.push_back(game_room::AddPlayer(session, id, nick, withEntity));
        return records_.back();
    }

    // The same actor as ClientPlayerCom; the tests use it to empty the queue of commands that a
    // click leaves behind.
    PlayerCom* own_ = nullptr;
    std::vector<NetPlayerRecord*> records_;
    int chatSeen_ = 0;
    std::size_t logSeen_ = 0;
};

// A room box of a name whose one action sets variable 100 to 1, used from 50, 0, 0.
struct UsableBox {
    // Ties the three members together: the box points to the name and to the action in this same
    // object. It must therefore outlive every use of the box, HoveredBox included. A name longer
    // than 31 characters is cut by snprintf.
    explicit UsableBox(const char* boxName) {
        std::snprintf(name, sizeof name, "%s", boxName);
        action.varCount = 1;
        action.vars[0] = 100;
        action.values[0] = 1;
        // Just the first coordinate is set; the others stay 0 from the member's initialiser.
        action.use[0] = 50;
        box.name = name;
        box.actionCount = 1;
        box.actions = &action;
    }
    // A copy would hold a box still pointing to the name and action of the object it was copied
    // from, so copying is ruled out.
    UsableBox(const UsableBox&) = delete;
    UsableBox& operator=(const UsableBox&) = delete;
    char name[32];
    BoxUsar action{};
    RoomBox box{};
};

// One frame of a click table: the clock moves on, the pointer and buttons are set.
struct ClickFrame {
    DWORD at;  // ms since the first frame
    bool left, dbl, right;
    // Compared in the detector's own test. The floor and box tables leave it 0 even in the frame
    // where their click fires, as they check the effect of the click instead.
    BYTE code;  // the click that fires this frame
};

TEST_F(GameInterfaceTest, TheClickDetectorFiresSingleDoubleAndRightClicksOnTheirTimes) {
    struct Case {
        const char* what;
        std::vector<ClickFrame> frames;
    } cases[] = {
        {"a quick click fires 222 ms after its press, not before",
         {{0, true, false, false, 0}, {50, false, false, false, 0}, {100, false, false, false, 0},
          {222, false, false, false, 0}, {223, false, false, false, CLICK_SINGLE}, {300, false, false, false, 0}}},
        {"two presses 150 ms apart: one double click at the second release",
         {{0, true, false, false, 0}, {50, false, false, false, 0}, {150, true, true, false, 0},
          {200, false, false, false, CLICK_DOUBLE}, {400, false, false, false, 0}, {800, false, false, false, 0}}},
        {"a press held 500 ms: a single click once released",
         {{0, true, false, false, 0}, {300, true, false, false, 0}, {500, false, false, false, 0},
          {516, false, false, false, CLICK_SINGLE}, {600, false, false, false, 0}}},
        {"the right button fires at its release",
         {{0, false, false, true, 0}, {40, false, false, true, 0}, {80, false, false, false, CLICK_RIGHT},
          {120, false, false, false, 0}}},
    };
    // The detector carries its press from frame to frame, so it is emptied and the clock set back
    // before each case. Every frame is checked, including the quiet ones: after the double click
    // at 200 ms, the frames at 400 and 800 prove that no late single click follows.
    for (const Case& c : cases) {
        ClickDetector = {};
        plat::SetTestClock(kStart);
        for (const ClickFrame& f : c.frames) {
            plat::SetTestClock(kStart + f.at);
            // The pointer drifts down one pixel per 100 ms, so the held press goes from y 200 to y
            // 205 by the frame at 516 and must still count as a click.
            Pointer(300, 200 + static_cast<int>(f.at / 100), f.left, f.dbl, f.right);
            EXPECT_EQ(DetectInterfaceClick(), f.code) << c.what << " at " << f.at;
        }
    }
}

TEST_F(GameInterfaceTest, APressTimeBeforeTheTickCountWrapsStillCountsItsDelay) {
    // The tick count is 32 bits wide and this press comes 256 ms before it wraps. The elapsed time
    // has to be the unsigned difference: 0x30 - 0xFFFFFF00 gives 0x130, or 304. Comparing the
    // clock with press plus delay would fail, since 0x30 is far below 0xFFFFFFDE.
    plat::SetTestClock(0xFFFFFF00u);
    Pointer(10, 100, true);
    EXPECT_EQ(DetectInterfaceClick(), CLICK_NONE);
    Pointer(10, 100, false);
    EXPECT_EQ(DetectInterfaceClick(), CLICK_NONE);
    // Still before the wrap and 100 ms after the press, which is short of the 222 ms a single
    // click waits.
    plat::SetTestClock(0xFFFFFF00u + 100);
    EXPECT_EQ(DetectInterfaceClick(), CLICK_NONE);
    plat::SetTestClock(0x00000030u);  // wrapped: 304 ms after the press
    EXPECT_EQ(DetectInterfaceClick(), CLICK_SINGLE);
}

// Frames of UpdateMousePicking in an empty room view: a click goes to the floor
// and the walk is sent towards the point of the release.
TEST_F(GameInterfaceTest, AFloorClickWalksAfterItsDelayAndABusyCursorLosesIt) {
    struct Case {
        const char* what;
        // Shows the busy cursor during the second frame alone, after the press and before the
        // click would fire.
        bool busyMidway;
        // The action chosen beforehand, -1 for none. With an action chosen a left click on the
        // floor leaves it as it was, while a right click drops it.
        int action;
        std::vector<ClickFrame> frames;
        int walks;
        int actionAfter;
    } cases[] = {
        {"press and release within 100 ms", false, -1,
         {{0, true, false, false, 0}, {60, false, false, false, 0}, {200, false, false, false, 0},
          {230, false, false, false, 0}},
         1, -1},
        {"a busy cursor drops a half-made click", true, -1,
         {{0, true, false, false, 0}, {60, false, false, false, 0}, {230, false, false, false, 0},
          {400, false, false, false, 0}},
         0, -1},
        {"a right click with the fight action chosen cancels it without walking", false, 2,
         {{0, false, false, true, 0}, {60, false, false, false, 0}, {300, false, false, false, 0}}, 0, -1},
        {"a left click with an action chosen does not walk", false, 3,
         {{0, true, false, false, 0}, {60, false, false, false, 0}, {300, false, false, false, 0}}, 0, 3},
    };
    for (const Case& c : cases) {
        ResetInterface();
        SentWire.clear();
        // Set after ResetInterface, which would otherwise wipe the chosen action.
        InterfaceAction = InterfaceActionKind(c.action);
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            const ClickFrame& f = c.frames[i];
            plat::SetTestClock(kStart + f.at);
            // Each frame has its own y, so the stored point tells which frame it came from: the
            // press is at 300, the release at 301 and the frame that fires the walk at 303.
            Pointer(320, 300 + static_cast<int>(i), f.left, f.dbl, f.right);
            SetBusyCursor(c.busyMidway && i == 1);
            UpdateMousePicking();
        }
        SetBusyCursor(0);
        EXPECT_EQ(Walks(), c.walks) << c.what;
        EXPECT_EQ(InterfaceAction, c.actionAfter) << c.what;
        // The click's point is checked where a walk was sent; in the other cases there is no walk
        // whose target could be wrong.
        if (c.walks) {
            EXPECT_EQ(ClickDetector.y, 301.0f) << c.what << ": the point of the release";
        }
    }
}

TEST_F(GameInterfaceTest, ThePointerInTheTopBarSwitchesToThePanels) {
    // Mode 2 is the panels and mode 1 the room. The bar takes in rows 0 to 27, and row 28 is the
    // first that belongs to the room.
    for (const auto& [y, mode] : {std::pair{27, 2}, std::pair{28, 1}, std::pair{0, 2}}) {
        ResetInterface();
        Pointer(300, y, false);
        UpdateMousePicking();
        EXPECT_EQ(InterfaceMode, mode) << "y " << y;
    }
    ResetInterface();
    // Under a busy cursor the bar does not react: y 10 lies inside it, yet IsOverTopBar answers 0
    // and the mode stays at the 1 set by ResetInterface.
    SetBusyCursor(1);
    Pointer(300, 10, false);
    EXPECT_EQ(IsOverTopBar(), 0);
    EXPECT_EQ(InterfaceMode, 1);
}

// Escape first leaves the action chosen on the HUD (the pointer in the room,
// nothing walks); only with none chosen does it offer the camp window.
TEST_F(GameInterfaceTest, EscapeLeavesTheChosenActionBeforeItOffersTheCampWindow) {
    // The three actions 2, 3 and 4 and also 0 count as chosen; 0 is a real action here and must
    // not be taken for none, which is -1.
    for (int action : {2, 3, 4, 0}) {
        SCOPED_TRACE(action);
        ResetInterface();
        InterfaceAction = InterfaceActionKind(action);
        for (int press = 0; press < 2; ++press) {
            // The update clears the key once it has acted on it, so each of the two presses has to
            // set it anew. The first press drops the action, the second finds none and opens the
            // window.
            KeyHit[VK_ESCAPE] = 1;
            Pointer(300, 300, false);
            UpdateMousePicking();
            EXPECT_EQ(KeyHit[VK_ESCAPE], 0) << "the key is taken";
            EXPECT_EQ(InterfaceAction, -1);
            EXPECT_EQ(FindWin(kCampWin) != nullptr, press == 1) << "press " << press;
        }
        // The window has to go before the next action is tried, or the check that the first press
        // opens nothing would find the one left from this round.
        if (WindowRec* camp = FindWin(kCampWin)) CloseWin(camp);
        EXPECT_EQ(Walks(), 0);
    }
}

// A box under the pointer: its name upper-cased as the hover text (the box's
// own name is left alone), and a click uses the box, walking to it.
TEST_F(GameInterfaceTest, AClickedRoomBoxIsUsedAndNamedInUpperCase) {
    UsableBox used("cofre viejo");
    RoomBox& box = used.box;
    const char* name = used.name;
    // The pointer's box is set by hand, and it lives on this test's stack, so HoveredBox must be
    // cleared before the test returns.
    HoveredBox = &box;
    Pointer(200, 200, false);
    UpdateMousePicking();
    EXPECT_STREQ(HoverTextStore, "COFRE VIEJO");
    EXPECT_STREQ(name, "cofre viejo");
    EXPECT_EQ(HoverAnimated, 1);
    // Press at 0, release at 50, and a frame at 240, past the 222 ms wait, in which the single
    // click fires.
    for (const ClickFrame& f : std::vector<ClickFrame>{{0, true, false, false, 0}, {50, false, false, false, 0},
                                                       {240, false, false, false, 0}}) {
        plat::SetTestClock(kStart + f.at);
        Pointer(200, 200, f.left);
        // Set again for each frame so that the test does not depend on whether an update leaves it
        // in place.
        HoveredBox = &box;
        UpdateMousePicking();
    }
    // Using the box queues an action command on the own actor instead of sending the floor's walk
    // packet, so the proof is the command found here together with a walk count of 0.
    EXPECT_NE(FindGameCom(ClientEntity, GC_EXEACTION), nullptr) << "the walk to the box's use point";
    EXPECT_EQ(Walks(), 0) << "no floor walk";
    EXPECT_EQ(LastPickKind, PICK_BOX);
    HoveredBox = nullptr;
    // Drops the queued command while the box it came from still exists.
    CleanGameComsStack(own_);
}

TEST_F(GameInterfaceTest, TheMovementModeFollowsHealthLoadAndTheSpeedFlag) {
    struct Case {
        const char* what;
        DWORD hp, maxHp;
        DWORD stones;  // of weight 10
        WORD capacity;
        DWORD speed;
        BYTE requested;
        // By the case names, 1 is walking, 3 running, 16 running fast and 31 dragging.
        WORD mode;
        int text;  // said once, 0 none
    } cases[] = {
        {"light and healthy: the requested walk", 100, 100, 1, 100, 0, 1, 1, 0},
        {"light and healthy: the requested run", 100, 100, 1, 100, 0, 3, 3, 0},
        {"the speed flag runs fast", 100, 100, 1, 100, 1, 1, 16, 0},
        {"below half health drags", 49, 100, 0, 100, 0, 3, 31, 1013},
        {"half health exactly walks as asked", 50, 100, 0, 100, 0, 3, 3, 0},
        {"over the capacity walks", 100, 100, 11, 100, 0, 3, 1, 1014},
        {"over the capacity with the speed flag runs", 100, 100, 11, 100, 1, 1, 3, 0},
        {"2.5 times the capacity drags", 100, 100, 25, 100, 0, 3, 31, 1015},
        {"2.5 times the capacity with the speed flag walks", 100, 100, 25, 100, 1, 3, 1, 1014},
    };
    for (const Case& c : cases) {
        // The character is a raw block of bytes read at fixed offsets: 56 holds the health, 52 its
        // maximum, 334 the capacity as a 16-bit value and 274 the speed flag.
        plat::StoreU32(ClientCharacter + 56, c.hp);
        plat::StoreU32(ClientCharacter + 52, c.maxHp);
        plat::StoreU16(ClientCharacter + 334, c.capacity);
        plat::StoreU32(ClientCharacter + 274, c.speed);
        FreeInvItemList(&InventoryItems, &InventoryItemCount);
        // Each stone weighs 10, so against a capacity of 100 eleven make 110 and just overload,
        // and 25 make 250, exactly 2.5 times, which already counts as the heavier stage. The speed
        // flag lifts the result one step: walk becomes run, and drag becomes walk.
        if (c.stones) NewInvItem(&InventoryItems, &InventoryItemCount, 2, 0, c.stones);
        // Drops older lines so that the warning found afterwards comes from this call.
        NewChat();
        // The two kinds passed differ here, which lets the warning through. The second call below
        // passes the same kind twice and must give the same mode in silence, so repeated clicks do
        // not fill the chat.
        EXPECT_EQ(GetPlayerMoveMode(c.requested, PICK_FLOOR, PICK_DOOR), c.mode) << c.what;
        const std::vector<std::string> said = NewChat();
        // Ch0 gives the expected text the form in which the chat list returns its lines.
        if (c.text) EXPECT_EQ(said, std::vector<std::string>{Ch0(GetText(c.text))}) << c.what;
        else EXPECT_TRUE(said.empty()) << c.what;
        // The same kind of thing clicked again: no warning.
        EXPECT_EQ(GetPlayerMoveMode(c.requested, PICK_FLOOR, PICK_FLOOR), c.mode) << c.what;
        EXPECT_TRUE(NewChat().empty()) << c.what;
    }
    EXPECT_FALSE(IsPlayerBelowHalfHealth(nullptr));
    // With health 1 against the maximum of 100 left by the last case, the own entity would be
    // below half. The false answer for a new entity therefore comes from its not being the own
    // one.
    plat::StoreU32(ClientCharacter + 56, 1);
    EXPECT_FALSE(IsPlayerBelowHalfHealth(game_room::NewEntity())) << "only the own entity";
}

TEST_F(GameInterfaceTest, TheLevelDifferenceIsSignedWithItsTextAndColour) {
    struct Case {
        BYTE own, other;
        int text;
        char letter;
    } cases[] = {
        {10, 3, 371, 'f'},  {10, 4, 371, 'f'},  {10, 5, 375, 'j'}, {10, 7, 375, 'j'}, {10, 8, 374, 'j'},
        {10, 9, 374, 'j'},  {10, 10, 373, 'r'}, {10, 11, 376, 'n'}, {10, 12, 376, 'n'}, {10, 13, 377, 'n'},
        {10, 15, 377, 'n'}, {10, 16, 372, 'd'}, {255, 0, 371, 'f'}, {0, 255, 372, 'd'},
    };
    // The difference is the other level less the own one: -6 or lower gives 371, -5 to -3 gives
    // 375, -2 and -1 give 374, 0 gives 373, 1 and 2 give 376, 3 to 5 give 377, and 6 or more gives
    // 372. The pairs with 255 need a signed difference wider than a byte: 0 - 255 kept in a byte
    // would wrap to 1 and read as slightly stronger.
    for (const Case& c : cases) {
        EXPECT_EQ(GetLevelDifferenceText(c.own, c.other), c.letter) << int(c.own) << " vs " << int(c.other);
        // The call returns the letter and leaves the text in this global, so it has to be read
        // before the next call replaces it.
        EXPECT_STREQ(LevelDifferenceText, GetText(c.text)) << int(c.own) << " vs " << int(c.other);
    }
}

// The hover texts of the actors by their kind and the chosen action: the
// language text given the name, upper-cased in a copy.
TEST_F(GameInterfaceTest, AnActorsHoverTextFollowsTheChosenAction) {
    NetPlayerRecord* bea = AddPlayer(kSession, 2000, "bea", true);
    PlayerCom* player = GetPlayerCom(bea->entity);
    ASSERT_NE(player, nullptr);
    // A heap copy is handed to the actor's data and the test does not free it; a string literal
    // would not do for a field that holds an allocated name.
    player->player->nick = strdup("bea");
    auto* vendorData = new VendorData;
    vendorData->name = strdup("tendero Aldo");
    PlayerCom* vendor = AddPlayerCom(game_room::NewEntity(), PLAYERCOM_VENDOR, vendorData);
    struct Case {
        PlayerCom* actor;
        // The option picks the variant within an action: action 1 has texts for options 0, 1 and
        // 2, while action 5 has them for 1 and 2 and none for 0.
        int action, option;
        int text;  // 0 none
    } cases[] = {
        {player, -1, 0, 0},  {player, 0, 1, 120}, {player, 0, 2, 121}, {player, 1, 0, 122}, {player, 1, 1, 123},
        {player, 1, 2, 124}, {player, 2, 0, 127}, {player, 3, 0, 128}, {player, 4, 0, 126}, {player, 5, 1, 125},
        {player, 5, 2, 537}, {player, 5, 0, 0},   {vendor, -1, 0, 122}, {vendor, 1, 0, 122}, {vendor, 2, 0, 127},
        {vendor, 3, 0, 128}, {vendor, 4, 0, 0},
    };
    // Copied into a string before the loop. Keeping just the pointer would compare the text with
    // itself and miss an upper-casing done in place.
    const std::string shared = GetText(122);
    for (const Case& c : cases) {
        // Clears the text of the case before, so that a case expecting none cannot pass or fail on
        // a leftover.
        SetHoverText(nullptr);
        InterfaceAction = InterfaceActionKind(c.action);
        ActionOption = c.option;
        const char* name = GetPlayerComName(c.actor);
        SetPickHoverText(name, c.actor->kind, c.actor);
        std::string expected;
        if (c.text) {
            char text[1100];
            std::snprintf(text, sizeof text, GetFormat(c.text, "%s"), name);
            char upper[1100];
            // The name is put in first and the whole sentence upper-cased after, so the name comes
            // out in capitals too.
            CopyUpperSpanish(upper, sizeof upper, text);
            expected = upper;
        }
        // A null HoverSurface counts as no text, whatever HoverTextStore still holds.
        EXPECT_EQ(std::string(HoverSurface ? HoverTextStore : ""), expected) << name << " " << c.action << "/" << c.option;
    }
    EXPECT_EQ(GetText(122), shared) << "the language text itself is never upper-cased";
}

TEST_F(GameInterfaceTest, JoiningAHotZoneGoesByItsActivity) {
    NetPlayerRecord* host = AddPlayer(kSession, 2000, "bea", true);
    PlayerCom* hostActor = GetPlayerCom(host->entity);
    ASSERT_NE(hostActor, nullptr);
    hostActor->player->nick = strdup("bea");
    // The actor's action id matches the id of the zone added below, which ties the host to it.
    hostActor->player->actionId = 77;
    ActionZone* zone = AddActionZone(77);
    ASSERT_NE(zone, nullptr);
    zone->first = hostActor;
    // Kind 16 is joined by the zone's id, where 4d 00 is 77 as a little-endian word. Kinds 14, 20
    // and 18 are opened with the host's id instead, d0 07 00 00 being 2000. Kind 3 sends nothing
    // and leaves an error in the log.
    struct Case {
        BYTE kind;
        std::vector<std::string> sent;
        const char* log;
    } cases[] = {
        {16, {"122: 4d 00 01"}, nullptr},
        {14, {"77: d0 07 00 00"}, "Sent OPENPRIVATEMARKET bea (2000)"},
        {20, {"85: d0 07 00 00"}, "Sent OPENMULTIBET bea (2000)"},
        {18, {"114: d0 07 00 00"}, "Sent OPENCLANINVITECHAT bea (2000)"},
        {3, {}, "#dERROR #aUnexpected HOST type resolving actionzone"},
    };
    for (const Case& c : cases) {
        SentWire.clear();
        NewLog();
        // The zone and its host have to agree on the activity, so both are changed for each case.
        zone->kind = c.kind;
        hostActor->player->status = c.kind;
        JoinHotZone(zone, 1);
        EXPECT_EQ(SentLines(), c.sent) << int(c.kind);
        if (c.log) {
            EXPECT_NE(NewLog().find(c.log), std::string::npos) << int(c.kind);
        }
    }
    // A null zone is logged and refused rather than followed.
    JoinHotZone(nullptr, 0);
    EXPECT_NE(NewLog().find("Tried to join an invalid HotZone"), std::string::npos);
}

// The label of a fight's hot zone beside the pointer: its members with their
// side's marker, framed in white on a dark backing; a count from the server
// larger than the room's actors is held to a screenful.
TEST_F(GameInterfaceTest, TheHotZoneLabelListsTheMembersAndIsDrawnBesideThePointer) {
    ActionZone* zone = AddActionZone(77);
    ASSERT_NE(zone, nullptr);
    zone->kind = 16;
    zone->involved = 3;
    const char* nicks[] = {"bea", "carlos", "dora"};
    for (int i = 0; i < 3; ++i) {
        NetPlayerRecord* r = AddPlayer(kSession, 2000 + static_cast<DWORD>(i), nicks[i], true);
        PlayerCom* a = GetPlayerCom(r->entity);
        a->player->nick = strdup(nicks[i]);
        a->player->actionId = 77;
        // The byte gives the member's side: bea is on 0, carlos on 1 and dora on 2.
        a->player->statusByte = static_cast<BYTE>(i);
    }
    // The zone is shown in the room through an actor of its own, whose data points back to the
    // zone; the label is built from that actor, not from a member.
    auto* bot = new ActionBotData;
    bot->zone = zone;
    bot->actionId = 77;
    PlayerCom* marker = AddPlayerCom(game_room::NewEntity(), PLAYERCOM_ACTIONBOT, bot);
    zone->first = marker;
    CreateHotZoneLabel(marker);
    ASSERT_NE(HotZoneLabel, nullptr);
    // Three members and one line more, at 14 pixels each, plus 10 for the edges: 66.
    EXPECT_EQ(HotZoneLabel->height, 4 * 14 + 10);
    EXPECT_EQ(PixelOf(HotZoneLabel, 0, 0), Rgb16(252, 252, 252));
    EXPECT_GT(CountColour(HotZoneLabel, 4, 20, 7, 7, Rgb16(252, 0, 0)), 0) << "side 0 red";
    EXPECT_GT(CountColour(HotZoneLabel, 4, 33, 7, 7, Rgb16(0, 0, 252)), 0) << "side 1 blue";

    // Drawn beside the pointer near the left edge: it starts at x 0.
    PickedEntity = marker->entity;
    // The whole buffer gets a known colour first, because the checksum below covers every pixel
    // and not just the label's.
    FillSurface(BackBlock->surface, Rgb16(40, 90, 40));
    MouseState.X = 20;
    MouseState.Y = 200;
    SetMouseCursor(0, 0, 0);
    DrawHoverText();
    EXPECT_EQ(PixelOf(BackBlock, 0, 200), Rgb16(252, 252, 252));
    if (const char* out = std::getenv("HOTZONE_LABEL_BMP")) DumpBackBuffer(out);
    // Run with HOTZONE_LABEL_BMP=<file> to look at the frame when this changes.
    EXPECT_EQ(ChecksumOf(BackBlock), 0x35a58e8du);

    // Without the limit the label would be 5001 * 14 + 10 = 70024 pixels high. The count is the
    // server's, so it must be held before a surface is made from it.
    zone->involved = 5000;
    CreateHotZoneLabel(marker);
    ASSERT_NE(HotZoneLabel, nullptr);
    EXPECT_EQ(HotZoneLabel->height, (kMaxHotZoneLabelLines + 1) * 14 + 10);
    PickedEntity = nullptr;
}

// A click on an actor by its kind and the chosen action: the action queued
// (walked to and carried out by the client actions), a refusal on the chat,
// or nothing.
TEST_F(GameInterfaceTest, AClickOnAnActorQueuesTheChosenAction) {
    NetPlayerRecord* bea = AddPlayer(kSession, 2000, "bea", true);
    PlayerCom* player = GetPlayerCom(bea->entity);
    ASSERT_NE(player, nullptr);
    player->player->nick = strdup("bea");
    auto* vendorData = new VendorData;
    vendorData->name = strdup("tendero Aldo");
    PlayerCom* vendor = AddPlayerCom(game_room::NewEntity(), PLAYERCOM_VENDOR, vendorData);
    PlayerCom* wolf = game_room::AddMob(7001);
    ASSERT_NE(wolf, nullptr);
    // NPCs whose type offers a service: the clan registrar (37) and another.
    NPCInfo registrarType, otherType;
    registrarType.service = 37;
    otherType.service = 12;
    PlayerCom* registrar = game_room::AddMob(7101);
    PlayerCom* serving = game_room::AddMob(7102);
    ASSERT_TRUE(registrar && serving);
    registrar->mob->info = &registrarType;
    serving->mob->info = &otherType;
    struct Case {
        const char* what;
        PlayerCom* actor;
        int action, option;
        BYTE noFight;
        // The kind of the queued action. Service 37 leads to 5003, another service to 5002, and a
        // mob without a service gets none.
        WORD queued;  // 0 none
        const char* name;
        int chatText;  // 0 none
    } cases[] = {
        {"a player with no action: nothing", player, -1, 0, 0, 0, nullptr, 0},
        {"multichat", player, 0, 1, 0, 10, "bea", 0},
        {"private chat", player, 0, 2, 0, 12, "bea", 0},
        {"trade", player, 1, 1, 0, 14, "bea", 0},
        {"bet", player, 1, 2, 0, 20, "bea", 0},
        {"fight", player, 2, 0, 0, 16, "bea", 0},
        {"fight where fights are refused", player, 2, 0, 1, 0, nullptr, 543},
        {"act (steal)", player, 3, 0, 0, 5000, "bea", 0},
        {"clan invitation", player, 5, 1, 0, 18, "bea", 0},
        {"a vendor with no action: its supply", vendor, -1, 0, 0, 5002, nullptr, 0},
        {"fight a vendor", vendor, 2, 0, 0, 0, nullptr, 502},
        {"steal from a vendor", vendor, 3, 0, 0, 0, nullptr, 844},
        {"fight a mob", wolf, 2, 0, 0, 16, nullptr, 0},
        {"steal from a mob", wolf, 3, 0, 0, 5001, nullptr, 0},
        {"a mob with no action and no service: nothing", wolf, -1, 0, 0, 0, nullptr, 0},
        {"the clan registrar: the clan window", registrar, -1, 0, 0, 5003, nullptr, 0},
        {"an NPC of another service: its supply", serving, -1, 0, 0, 5002, nullptr, 0},
    };
    for (const Case& c : cases) {
        // Empties the queue first, since FindGameCom would otherwise find the command of the case
        // before.
        CleanGameComsStack(own_);
        NewChat();
        InterfaceAction = InterfaceActionKind(c.action);
        ActionOption = c.option;
        RoomInterfaceFlag = c.noFight;
        // Calls the click's handler directly, past the detector and its delay, so the clock plays
        // no part here.
        ProcessInterfaceClick(CLICK_SINGLE, PICK_ACTOR, {c.actor, 0, nullptr});
        const GameCom* command = FindGameCom(ClientEntity, GC_EXEACTION);
        const auto* data = command ? reinterpret_cast<const ExeActionData*>(command->data) : nullptr;
        // No queued command reads as kind 0, which lets one check cover both the cases that queue
        // and those that do nothing.
        EXPECT_EQ(data ? data->kind : 0, c.queued) << c.what;
        if (data) {
            EXPECT_EQ(data->target, c.actor->entity) << c.what;
            // A null name and an empty one are treated alike on both sides.
            EXPECT_STREQ(data->name ? data->name : "", c.name ? c.name : "") << c.what;
        }
        const std::vector<std::string> chat = NewChat();
        // The chat is compared just for the cases that name a refusal.
        if (c.chatText) {
            EXPECT_EQ(chat, std::vector<std::string>{Ch0(GetText(c.chatText))}) << c.what;
        }
    }
    // Neither the set-up nor the tear-down touches this flag, so the test puts it back itself.
    RoomInterfaceFlag = 0;
    CleanGameComsStack(own_);
    // The mobs outlive this function and are cleared in the tear-down; their type pointers must
    // not be left aimed at the two locals.
    registrar->mob->info = serving->mob->info = nullptr;
}

}  // namespace
