// The game actions: the whois request and its answers (good and malformed),
// following a clan member step by step, the timed actions on a test clock
// (their timing, the bar's fill, the requests they end with, a target that
// moves away, a tick count that wraps), the clan question's packets, the
// worn armour's sum, and the time bar's frame.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameInterface.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/gameplay/Relations.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/AmountWin.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameActions.h"
#include "client/world/entity.h"
#include "engine3D/Detail.h"
#include "game_room.h"
#include "hex_bytes.h"
#include "platform/byteorder.h"
#include "platform/testing.h"
#include "window_events.h"

namespace {

// Bo is added to the room by SetUp. Cy gets no player record, so kCy stands for an id that the
// room does not know.
constexpr DWORD kSession = 93;
constexpr DWORD kOwnId = 0x0A000001, kBo = 0x0A000002, kCy = 0x0A000003;
// The first two index the small ObjectInfo table built in SetUp; 900 lies beyond its ten entries
// and so has no name or value.
constexpr WORD kHelmet = 3, kBoots = 4, kUnknownObject = 900;

// A whois answer: id, class, experience, the seven worn slots and the text.
std::vector<BYTE> WhoisAnswer(DWORD id, BYTE cls, float experience, std::vector<WORD> slots, const char* text) {
    // Slots that the caller leaves out stay 0, which means nothing worn.
    std::vector<BYTE> out(kWhoisTextAt, 0);
    plat::StoreU32(out.data(), id);
    out[kWhoisClassAt] = cls;
    std::memcpy(out.data() + kWhoisExperienceAt, &experience, 4);
    for (std::size_t i = 0; i < slots.size() && i < kWhoisSlotCount; ++i)
        plat::StoreU16(out.data() + kWhoisSlotsAt + i * kWhoisSlotSize, slots[i]);
    // An empty text still adds its terminating zero, and the handler insists on that byte; a null
    // text would leave it out.
    if (text) out.insert(out.end(), text, text + std::strlen(text) + 1);
    return out;
}

// Declared apart from its definition because GCC does not accept the format attribute in this
// place on a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // Longer results are cut to 1023 characters by vsnprintf.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// What the own walk of a follow step asked for.
struct Walk {
    float x, y, z;
    int mode;
    DWORD flags;
    // Copies of the globals GoArrivalRadius and GoStopDistance as they stood when the walk was
    // asked for.
    float radius, stop;
};
// The functions installed in GameComWorld capture nothing, so they record into these two globals,
// which SetUp resets for each test.
std::vector<Walk> Walks;
int MovementsSent = 0;

// Sets up a connected room with the own player Ana and one other player, Bo, plus small class and
// object tables. Tests call an action or post a server packet and then look at three outlets: the
// packets caught in SentWire, new chat lines, and new lines of the network log. Much of this state
// is global, so TearDown has to put back what SetUp and the tests changed.
class GameActionsTest : public WindowSetTest {
protected:
    void SetUp() override {
        WindowSetTest::SetUp();
        DebugLogFlag = 1;
        OpenChatWin();
        game_room::Connect(kSession, kOwnId);
        OwnPlayerId = kOwnId;
        SentWire.clear();
        // From here on sent packets are caught, and SentLines gives them as the packet number in
        // decimal followed by the payload bytes in hex. Ids appear low byte first: kBo reads 02 00
        // 00 0a.
        GamePacketSinkHook = CatchHex;
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        // Four bytes, so the terminating zero is copied with the name.
        std::memcpy(ClientCharacter + 2, "Ana", 4);
        ClientEntity = game_room::NewEntity();
        ClientPlayerCom = AddPlayerCom(ClientEntity, PLAYERCOM_PLAYER, nullptr);
        bo_ = game_room::AddPlayer(kSession, kBo, "Bo", true);
        // Valid classes are 0 and 1, which makes 2 the first class outside the table for the whois
        // test.
        ClassTable.resize(2);
        ClassTable[0].female = "guerrera";
        ClassTable[0].male = "guerrero";
        ClassTable[1].female = "ladrona";
        ClassTable[1].male = "ladrón";
        ObjectInfoCount = 10;
        // The braces zero every entry, so ids that are not filled in below have null names, which
        // TearDown can pass to free.
        ObjectInfo = new ObjectInfoEntry[ObjectInfoCount]{};
        Object(kHelmet, "un yelmo", "YELMO.PCX", 4);
        Object(kBoots, "unas botas", "BOTAS.PCX", 2);
        Object(5, "una camisa", "CAMISA.PCX", 9);
        savedWorld_ = GameComWorld;
        Walks.clear();
        MovementsSent = 0;
        seen_ = 0;
        // Both results are dropped on purpose: the calls move the read positions past what SetUp
        // and earlier tests wrote, so a test sees only its own lines.
        NewChat();
        NewLog();
    }
    void TearDown() override {
        // Comes first because a running action refers to its target entity, and the entities go
        // away further down.
        StopClientAction();
        FollowedPlayer = 0;
        GameComWorld = savedWorld_;
        ClassTable.clear();
        // The count is the bound of this loop, so it may only be set to 0 after the strings are
        // freed.
        for (WORD i = 0; i < ObjectInfoCount; ++i) {
            std::free(ObjectInfo[i].name);
            std::free(ObjectInfo[i].imageName);
        }
        delete[] ObjectInfo;
        ObjectInfo = nullptr;
        ObjectInfoCount = 0;
        FreeSocialLists();
        ChatPartnerId = 0;
        PendingWinAction = 0;
        // Can still hold the address of a record on the finished test's stack.
        FriendToRemove = nullptr;
        delete bo_;
        ClientNetPlayer = nullptr;
        ClientPlayerCom = nullptr;
        ClientEntity = nullptr;
        game_room::Clear();
        std::memset(ClientCharacter, 0, sizeof ClientCharacter);
        GamePacketSinkHook = nullptr;
        SentWire.clear();
        plat::SetTestClock(0);
        DebugLogFlag = 0;
        WindowSetTest::TearDown();
    }
    static void Object(WORD id, const char* name, const char* image, DWORD value) {
        ObjectInfo[id].id = id;
        // The strings are copied to the heap because TearDown frees each of them.
        ObjectInfo[id].name = CopyString(name);
        ObjectInfo[id].imageName = CopyString(image);
        ObjectInfo[id].value = value;
    }
    // Returns what was added since the previous call and moves seen_ on, so each line is reported
    // once. NewLog does the same for the log file with logSeen_.
    std::vector<std::string> NewChat() { return game_room::NewListLines(2, seen_); }
    std::string NewLog() { return game_room::NewFileText("networkdebug.txt", logSeen_); }
    // An empty DETAIL is enough: the whois answer only needs the figure to have a model before it
    // prints.
    void GiveModel(ENTITY* e) { e->model = MemNew<DETAIL>("game_actions_test", __LINE__); }

    NetPlayerRecord* bo_ = nullptr;
    GameComWorldHooks savedWorld_{};
    int seen_ = 0;
    std::size_t logSeen_ = 0;
};

// ---- Whois ----

TEST_F(GameActionsTest, WhoisRequestsGoOutForPlayersOfTheRoomOnly) {
    SendWhoisRequest(0);
    SendWhoisRequest(0xFFFFFFFFu);
    WhoisByName("Nadie");
    EXPECT_TRUE(SentLines().empty());
    EXPECT_NE(NewLog().find("No se ha encontrado"), std::string::npos);
    WhoisByName("Bo");
    // This id goes out although no record exists for it, so only the lookup by name depends on the
    // players of the room. The ids 0 and 0xFFFFFFFF are refused before sending.
    SendWhoisRequest(kCy);
    EXPECT_EQ(SentLines(), (std::vector<std::string>{"49: 02 00 00 0a", "49: 03 00 00 0a"}));
}

TEST_F(GameActionsTest, WhoisAnswersArePrintedOrDroppedWithALogLine) {
    // The call returns the letter and also leaves its text in the global LevelDifferenceText, so
    // it must run before the next line copies that text.
    const char letter = GetLevelDifferenceText(static_cast<BYTE>(ClientLevel()), LevelFromExperience(400));
    const std::string level = LevelDifferenceText;
    // The slots hold 3, 0, 900 and 4. The empty one and the unknown object are skipped without
    // leaving a stray comma.
    const std::string worn = std::string(GetText(942)) + "un yelmo, unas botas";
    const char mark = static_cast<char>(221);
    const std::string withText = Format(GetFormat(943, "%c%c%s%s%s%s%c%s%s"), letter, mark, "Bo", "ladrón", "o",
                                        "en la plaza", letter, level.c_str(), worn.c_str());
    const std::string plain =
        Format(GetFormat(944, "%c%c%s%s%s%s"), letter, mark, "Bo", "ladrón", level.c_str(), worn.c_str());
    // With nothing valid worn even the heading, text 942, is left out. The class name is the
    // female one, as that case sets male to false.
    const std::string bare = Format(GetFormat(944, "%c%c%s%s%s%s"), letter, mark, "Bo", "ladrona", level.c_str(), "");
    // Level 2 is 400 experience points.
    const std::vector<WORD> slots = {kHelmet, 0, kUnknownObject, kBoots};
    struct Case {
        const char* what;
        std::vector<BYTE> payload;
        bool model, male;
        std::vector<std::string> chat;  // lines printed
        DWORD partner;                  // the chat window's partner after it
        const char* log;                // a line logged, or null
        const char* wrapsAt = nullptr;  // the chat window wraps the line before this text, in colour a
    } cases[] = {
        {"answer with a text", WhoisAnswer(kBo, 1, 400, slots, "en la plaza"), true, true, {withText}, kBo, nullptr,
         "unas botas"},
        {"answer without a text", WhoisAnswer(kBo, 1, 400, slots, ""), true, true, {plain}, kBo, nullptr},
        {"nothing valid worn: no equipment line", WhoisAnswer(kBo, 1, 400, {0, kUnknownObject}, ""), true, false,
         {bare}, kBo, nullptr},
        {"figure not loaded: the partner only", WhoisAnswer(kBo, 1, 400, slots, "x"), false, true, {}, kBo, nullptr},
        {"a player not in the room", WhoisAnswer(kCy, 1, 400, slots, ""), true, true, {}, 0, nullptr},
        {"short of the text", std::vector<BYTE>(115, 0), true, true, {}, 0, "PLAYERINFO of 115 bytes dropped"},
        {"a text without its end", [&] {
             std::vector<BYTE> p = WhoisAnswer(kBo, 1, 400, slots, "abc");
             // Takes off the terminating zero, so the payload ends in the bare letters abc.
             p.pop_back();
             return p;
         }(), true, true, {}, 0, "text without its end dropped"},
        {"a class outside the table", WhoisAnswer(kBo, 2, 400, slots, ""), true, true, {}, 0, "class 2 dropped"},
    };
    for (const Case& c : cases) {
        // Reset for each case, so a 0 afterwards shows that a dropped answer did not change the
        // partner either.
        ChatPartnerId = 0;
        // Each case starts from a figure without a model; the one from the case before is freed
        // here, since GiveModel simply overwrites the pointer.
        MemDelete(bo_->entity->model);
        bo_->entity->model = nullptr;
        if (c.model) GiveModel(bo_->entity);
        // A first aspect value of 1 selects the male class name, 0 the female one.
        bo_->entity->aspect[0] = c.male ? 1 : 0;
        NewChat();
        NewLog();
        game_room::PostPacket(kSession, ServerGamePacket::PLAYERINFO, c.payload);
        std::vector<std::string> expected;
        for (const std::string& line : c.chat) expected.push_back(Ch0(line));
        // The long line arrives as two chat entries. The expected text is cut right before "unas
        // botas", and the second part starts with the colour code #a because a wrapped line
        // repeats its colour.
        if (c.wrapsAt && !expected.empty()) {
            const std::size_t at = expected.back().find(c.wrapsAt);
            ASSERT_NE(at, std::string::npos) << c.what;
            const std::string rest = "#a" + expected.back().substr(at);
            expected.back().resize(at);
            expected.push_back(rest);
        }
        EXPECT_EQ(NewChat(), expected) << c.what;
        EXPECT_EQ(ChatPartnerId, c.partner) << c.what;
        // Cases with a null log make no claim about what is logged.
        if (c.log) {
            EXPECT_NE(NewLog().find(c.log), std::string::npos) << c.what;
        }
    }
}

// ---- Following ----

TEST_F(GameActionsTest, FollowingAClanMemberStepByStep) {
    // Both are clan members, but only Bo has a player record in the room, which separates the
    // third row from the fourth.
    AddNickToList(ClanMembers, ClanMemberCount, 7, 0, "Bo", 1);
    AddNickToList(ClanMembers, ClanMemberCount, 8, 0, "Cy", 1);
    ClientNetPlayer = GetNetPlayerRecord(kOwnId);
    // Builds an expected chat line from a text number and the name in its chat colour: 569 for
    // someone outside the clan, 72 for a member who is elsewhere, 570 for a start and 571 for a
    // stop.
    const auto said = [](int text, const char* name) {
        return Ch0(Format(GetFormat(text, "%c%s"), GetPlayerChatColourCode(name), name));
    };
    struct Step {
        const char* name;              // followed; null: stop
        std::vector<std::string> chat;
        DWORD followed;
    } steps[] = {
        {"Ana", {}, 0},                    // oneself: nothing
        {"Zed", {said(569, "Zed")}, 0},    // not of the clan
        {"Cy", {said(72, "Cy")}, 0},       // of the clan, in another room
        {"Bo", {said(570, "Bo")}, kBo},
        {nullptr, {said(571, "Bo")}, 0},
        {nullptr, {}, 0},                  // nobody followed: nothing
    };
    // The rows depend on their order: the fifth stops the follow that the fourth began, and the
    // sixth finds nothing left to stop.
    for (const Step& s : steps) {
        NewChat();
        if (s.name) StartFollowPlayer(s.name);
        else StopFollowPlayer();
        EXPECT_EQ(NewChat(), s.chat) << (s.name ? s.name : "stop");
        EXPECT_EQ(FollowedPlayer, s.followed) << (s.name ? s.name : "stop");
        EXPECT_EQ(IsFollowingPlayer(), s.followed != 0);
    }
    // FollowedPlayer is 0 at this point, so a plain comparison would say yes; id 0 must not count
    // as a followed player.
    EXPECT_FALSE(IsFollowedPlayer(0));
    StartFollowPlayer("Bo");
    EXPECT_TRUE(IsFollowedPlayer(kBo));
    EXPECT_FALSE(IsFollowedPlayer(kCy));
}

TEST_F(GameActionsTest, AFollowStepWalksTheOwnFigureThereAndTellsTheRoom) {
    // Stands in for the real walk. It reads the two distance globals at the moment of the call,
    // which shows whether they were reset before walking and not merely afterwards.
    GameComWorld.go = [](ENTITY*, float x, float y, float z, int mode, DWORD flags) {
        Walks.push_back({x, y, z, mode, flags, GoArrivalRadius, GoStopDistance});
    };
    GameComWorld.sendClientMovement = [](const ENTITY*) { ++MovementsSent; };
    // Puts a command on the own stack, and the next line marks it as running and finished, so that
    // the clearing checked at the end has something to clear.
    ASSERT_TRUE(AddGameCom(ClientEntity, NewGameCom(GC_ORIENT, 1, 0), [](PlayerCom*, GameCom*, int) -> BYTE { return 1; }));
    ClientPlayerCom->running = ClientPlayerCom->finished = 1;
    // Values left from some earlier walk. A follow step must not inherit them, hence the zeros
    // expected below.
    GoArrivalRadius = 45.0f;
    GoStopDistance = 12.0f;
    ClientFollowGo(RUN, 10.0f, 1.0f, -20.0f);
    // Ends the test if no walk was recorded, because the next lines index the first element.
    ASSERT_EQ(Walks.size(), 1u);
    EXPECT_EQ(Walks[0].x, 10.0f);
    EXPECT_EQ(Walks[0].z, -20.0f);
    EXPECT_EQ(Walks[0].mode, RUN);
    EXPECT_EQ(Walks[0].flags, 102u);
    EXPECT_EQ(Walks[0].radius, 0.0f);
    EXPECT_EQ(Walks[0].stop, 0.0f);
    EXPECT_EQ(MovementsSent, 1);
    EXPECT_EQ(ClientPlayerCom->head, nullptr) << "the own command stack is emptied";
    EXPECT_EQ(ClientPlayerCom->running, 0);
    EXPECT_EQ(ClientPlayerCom->finished, 0);
}

// ---- Timed actions ----

TEST_F(GameActionsTest, ActionDurationsBySkill) {
    const struct {
        int skill;
        float seconds;
    } cases[] = {{-1, 10}, {0, 10}, {125, 6.5f}, {200, 4.4f}, {250, 3}, {500, -4}};
    // The time is 10 - 0.028 x skill seconds: 125 gives 10 - 3.5 = 6.5 and 200 gives 10 - 5.6 =
    // 4.4. A skill of -1 counts as 0. There is no lower bound, so 500 gives -4.
    for (const auto& c : cases) EXPECT_NEAR(ActionDuration(c.skill), c.seconds, 1e-4) << c.skill;
}

TEST_F(GameActionsTest, ATheftFillsTheBarOnTheClockAndEndsWithItsRequest) {
    plat::StoreU16(ClientCharacter + 254, 125);  // 6.5 s
    PlayerCom* mob = game_room::AddMob(0x01020304);
    // This is 4096 ms before the 32-bit count overflows, so the steps at 6500 and 6501 fall after
    // the wrap. Elapsed time has to come from an unsigned subtraction, which stays right across
    // it.
    const DWORD start = 0xFFFFF000u;  // the tick count wraps during the action
    struct Step {
        DWORD at;  // ms after the start
        // The fill is 218 x elapsed / 6500 rounded down: 1000 ms gives 33.5, so 33, and 3250 ms
        // gives 109. At exactly 6500 ms the bar is full and the action still runs; it ends one
        // millisecond later and the fill returns to 0.
        BYTE fill;
        bool running;
    } steps[] = {{0, 0, true}, {1000, 33, true}, {3250, 109, true}, {6500, 218, true}, {6501, 0, false}};
    // Both thefts share the skill and the timing, and differ only in the request sent at the end.
    for (BYTE kind : {kTimedStealPlayer, kTimedStealMob}) {
        plat::SetTestClock(start);
        SentWire.clear();
        NewLog();
        StartClientAction(kind, kind == kTimedStealPlayer ? bo_->entity : mob->entity);
        for (const Step& s : steps) {
            plat::SetTestClock(start + s.at);
            UpdateSupplyTimeBar();
            EXPECT_EQ(ClientActionKind != 0, s.running) << int(kind) << " at " << s.at;
            EXPECT_EQ(ClientActionFill, s.fill) << int(kind) << " at " << s.at;
            if (s.running) {
                EXPECT_EQ(ClientActionMillis, 6500u);
                EXPECT_NE(ClientActionBar, nullptr) << "the bar is loaded while the action runs";
            }
        }
        // Ending the action also lets go of the bar picture.
        EXPECT_EQ(ClientActionBar, nullptr);
        if (kind == kTimedStealMob) {
            // The payload is the mob's id 0x01020304, low byte first.
            EXPECT_EQ(SentLines(), (std::vector<std::string>{"222: 04 03 02 01"}));
        } else {
            EXPECT_EQ(SentLines(), (std::vector<std::string>{"161: 02 00 00 0a"}));
        }
    }
}

TEST_F(GameActionsTest, ABoxSearchTakesTwiceItsSkillAndOpensTheSupply) {
    plat::StoreU16(ClientCharacter + 73, 100);  // 2 x 100: 4.4 s
    BoxUsar action{};
    action.values[0] = 11;
    // This second value is what the request carries: 2002 is 0x7D2, sent as d2 07 00 00.
    action.values[1] = 2002;
    RoomBox boxes[1]{};
    RoomBox& box = boxes[0];
    box.actions = &action;
    box.actionCount = 1;
    CameraBoxes camera{};
    camera.count = 1;
    camera.boxes = boxes;
    NetRoom room{};
    room.cameraCount = 1;
    room.cameras = &camera;
    // The search is checked against the boxes of this room, so it must be in place before the
    // first update.
    ActiveNetRoom = &room;
    // A box that is not the running room's stops the search.
    RoomBox stranger{};
    StartClientSearch(&stranger);
    UpdateSupplyTimeBar();
    EXPECT_EQ(ClientActionKindNow(), 0);
    plat::SetTestClock(1000);
    StartClientSearch(&box);
    EXPECT_EQ(ClientActionKindNow(), kTimedBoxSearch);
    UpdateSupplyTimeBar();
    EXPECT_EQ(ClientActionMillis, 4400u);
    // Exactly 4400 ms is not yet past the end, so nothing is sent; 4401 ms is.
    plat::SetTestClock(1000 + 4400);
    UpdateSupplyTimeBar();
    EXPECT_TRUE(SentLines().empty());
    plat::SetTestClock(1000 + 4401);
    UpdateSupplyTimeBar();
    EXPECT_EQ(SentLines(), (std::vector<std::string>{"202: d2 07 00 00"}));
    EXPECT_EQ(ClientActionKindNow(), 0);
    // A skill that makes the time negative is done in the next frame.
    plat::StoreU16(ClientCharacter + 73, 250);
    SentWire.clear();
    StartClientSearch(&box);
    // Twice 250 is a skill of 500, which gives 10 - 14 = -4 seconds. The clock does not move
    // between these calls, yet the search ends, and two updates still send only one request.
    UpdateSupplyTimeBar();
    UpdateSupplyTimeBar();
    EXPECT_EQ(SentLines(), (std::vector<std::string>{"202: d2 07 00 00"}));
    // The room and its boxes are locals of this test, so the global must not keep pointing at
    // them.
    ActiveNetRoom = nullptr;
}

TEST_F(GameActionsTest, ATargetThatMovesOrActsBreaksTheAction) {
    PlayerCom* mob = game_room::AddMob(9);
    // Static storage, because the mob still refers to this name and its record when TearDown
    // clears the room. The chat line is expected to show it with a capital, as "Lobo gris".
    static char wolf[] = "lobo gris";
    static NPCInfo wolfInfo{};
    wolfInfo.name = wolf;
    mob->mob->info = &wolfInfo;
    PlayerCom* bo = GetPlayerCom(bo_->entity);
    ASSERT_NE(bo, nullptr);
    struct Case {
        BYTE kind;
        ENTITY* target;
        // Either of two things breaks the action: a target status that means moving, or a non-zero
        // actionId on a target that stands still.
        int status;
        WORD action;
        std::vector<std::string> chat;
    } cases[] = {
        {kTimedStealPlayer, bo_->entity, WALK, 0, {Ch0(Format(GetFormat(273, "%s"), "Bo"))}},
        {kTimedStealPlayer, bo_->entity, STOP, 44, {Ch0(Format(GetFormat(273, "%s"), "Bo"))}},
        {kTimedStealMob, mob->entity, RUN, 0, {Ch0(Format(GetFormat(273, "%s"), "Lobo gris"))}},
        {kTimedStealPlayer, bo_->entity, SPEAK, 0, {}},  // speaking does not break it
    };
    for (const Case& c : cases) {
        StopClientAction();
        // The target is put back at rest before the start, so that only the change made after the
        // first update can break the action.
        c.target->Status = STOP;
        bo->player->actionId = 0;
        StartClientAction(c.kind, c.target);
        // An update with the target at rest, which must leave the action running; the chat is then
        // emptied so that later lines come from the change alone.
        UpdateSupplyTimeBar();
        NewChat();
        c.target->Status = c.status;
        bo->player->actionId = c.action;
        UpdateSupplyTimeBar();
        EXPECT_EQ(NewChat(), c.chat) << c.status << " " << c.action;
        // A chat message and the end of the action go together: a case that expects no line
        // expects the action to be still running.
        EXPECT_EQ(ClientActionKindNow() != 0, c.chat.empty());
    }
}

// The bar half full with its label, in the middle of the screen.
TEST_F(GameActionsTest, TheTimeBarIsDrawnWithItsLabelAndFill) {
    plat::StoreU16(ClientCharacter + 254, 250);  // 3 s
    plat::SetTestClock(5000);
    StartClientAction(kTimedStealPlayer, bo_->entity);
    // Gives the background one known colour, so that the checksum at the end does not depend on
    // what was drawn before.
    FillSurface(BackBlock->surface, Rgb16(40, 60, 40));
    // Starts the timing and loads the bar. The second update comes 1500 of 3000 ms later and fills
    // 218 / 2 = 109 columns.
    UpdateSupplyTimeBar();
    plat::SetTestClock(6500);
    UpdateSupplyTimeBar();
    EXPECT_EQ(ClientActionFill, 109);
    BLOCK* bar = ClientActionBar;
    ASSERT_NE(bar, nullptr);
    const int x = 320 - bar->width / 2;
    EXPECT_EQ(CountColour(BackBlock, x + 11, 240 + 34, 109, 16, Rgb16(255, 0, 0)), 109 * 16);
    // The other half of the 218 columns must hold no red at all.
    EXPECT_EQ(CountColour(BackBlock, x + 11 + 109, 240 + 34, 218 - 109, 16, Rgb16(255, 0, 0)), 0);
    if (const char* out = std::getenv("TIME_BAR_BMP")) DumpBackBuffer(out);
    // Run with TIME_BAR_BMP=<file> to look at the frame when this changes.
    EXPECT_EQ(ChecksumOf(BackBlock), 0xfea5b51au);
}

// ---- Clan question and armour ----

TEST_F(GameActionsTest, ClanQuestionActionsSendTheirPacketsOnYesOnly) {
    AccountId = 0x11223344;
    SelectedSlot = 2;
    NickRecord friendRecord{"Cy", 0x55667788, 1, 0, 0, 0, nullptr, nullptr};
    FriendToRemove = &friendRecord;
    // Control 7 is yes and 8 is no. Numbers go out low byte first: action 12 sends the account
    // 0x11223344 and slot 2 as 44 33 22 11 02, action 15 the friend's id 0x55667788 and then 1,
    // and action 13 an empty payload.
    const struct {
        DWORD action;
        int control;
        std::vector<std::string> sent;
    } cases[] = {
        {12, 8, {}},  // "no"
        {12, 7, {"98: 44 33 22 11 02"}},
        {13, 7, {"93: "}},
        {15, 7, {"42: 88 77 66 55 01"}},
        {11, 7, {}},  // no member chosen in the clan windows yet
        {14, 7, {}},
        {16, 7, {}},
    };
    for (const auto& c : cases) {
        SentWire.clear();
        PendingWinAction = c.action;
        SendClanAction(c.control);
        std::vector<std::string> expected;
        for (const std::string& s : c.sent) expected.push_back(s);
        EXPECT_EQ(SentLines(), expected) << c.action << " " << c.control;
    }
    // The log shows the friend's id in decimal: 1432778632 is 0x55667788.
    EXPECT_NE(NewLog().find("Sent REMOVEFRIENDPLAYER <Cy> (1432778632 - 1)"), std::string::npos);
    // TearDown does not reset these two, so the test does it itself.
    AccountId = 0;
    SelectedSlot = 0;
}

TEST_F(GameActionsTest, TheArmourSumLeavesOutTheShirtAndTrousers) {
    plat::StoreU16(ClientCharacter + 120, kHelmet);  // head
    plat::StoreU16(ClientCharacter + 150, kBoots);   // feet
    plat::StoreU16(ClientCharacter + 170, kUnknownObject);
    plat::StoreU16(ClientCharacter + 292, 5);        // the shirt
    plat::StoreU16(ClientCharacter + 302, 5);        // the trousers
    // Helmet 4 plus boots 2. The unknown object adds nothing, and counting the shirt or the
    // trousers would add 9 for each.
    EXPECT_EQ(SumWornArmorValue(), 6);
}

}  // namespace
