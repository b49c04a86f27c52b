// Room boxes read from BOXESINFO records made by the packet writer: layers and
// the late pass, kinds and actions, every bounded count and strip name of a
// malformed record refused whole; the room variables that switch the boxes,
// their changes and the toggles of another player's box action; the boxes'
// animations cut from their strips, played on a test clock, released and
// restored, and the per-frame passes that draw them and find the hovered box.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "client/toolkit/LoadingScreen.h"
#include "client/services/kernelvornhal.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "client/world/zone.h"
#include "tools/fxart/FxArt.h"
#include "toolkit_fixture.h"

#include "client/gameplay/GameKeyboard.h"
#include "client/toolkit/GameMouse.h"
#include "client/kernel/Brenmoor.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "hex_bytes.h"
#include "platform/clock.h"
#include "platform/testing.h"

namespace {

// One action as WriteBox puts it in the record: pairs of variable and value, the object it answers
// to, and extra, which adds a word and four dwords. When a box use is sent, a value of 0xffff goes
// out as the variable's toggled value, while 42 goes out as 42.
struct ActionSpec {
    std::vector<std::pair<DWORD, DWORD>> vars;
    WORD object = 0;
    bool extra = false;
};
// The defaults agree with each other: the sequence names only frames 0 and 1 of the two given. No
// test here writes a puerta.pcx, so one that keeps the default strip has to parse the record
// without loading it.
struct AnimSpec {
    const char* strip = "puerta.pcx";
    std::vector<BoxRect> frames = {{0, 0, 8, 8}, {8, 0, 8, 8}};
    std::vector<BYTE> sequence = {0, 1, 1, 0};
    BYTE speed = 10;
    std::int32_t x = 100, y = 200;
};
// Untouched, this is a well-formed box of kind 0 with a rectangle, no conditions and no actions,
// so a test changes only the part it is about. The name and the strip are borrowed pointers; the
// callers pass literals.
struct BoxSpec {
    const char* name = "palanca";
    BYTE layer = 0;
    std::vector<BoxPoint> points;
    bool rect = true;
    BYTE kind = 0;
    bool always = false;
    std::vector<std::pair<DWORD, DWORD>> conditions;
    std::vector<BYTE> ops;
    std::vector<std::pair<DWORD, DWORD>> group2;
    std::vector<ActionSpec> actions;
    bool anim = false;
    AnimSpec animSpec;
    // Counts written as given instead of the lists' sizes (malformed records).
    int conditionCount = -1, group2Count = -1, pointCount = -1, frameCount = -1, sequenceLength = -1;
};

// Field order and widths must match what ReadBoxesRecord takes. The record forks at the kind byte:
// kind 2 ends after a byte and six dwords, kind 1 after one dword, and only the other kinds go on
// to conditions, actions and animation. Conditions or actions set on a spec of kind 1 or 2 are
// therefore never written.
void WriteBox(PacketWriter& w, const BoxSpec& b) {
    w.netString(b.name);
    w.u8(b.layer);
    // A given count replaces only the number, not the list: pointCount 200 with no points
    // announces 200 points, and the reader meets the rest of the record in their place. The cast
    // keeps the low byte, so a given count must stay within 255.
    w.u8(static_cast<BYTE>(b.pointCount >= 0 ? b.pointCount : static_cast<int>(b.points.size())));
    for (const BoxPoint& p : b.points) { w.f32(p.x); w.f32(p.y); }
    w.u8(b.rect);
    if (b.rect) { w.i32(10); w.i32(20); w.i32(30); w.i32(40); }
    w.u8(b.kind);
    if (b.kind == 2) {
        w.u8(7);
        // Six different values tell the slots apart when read back: kind2Words[5] must be 6.
        for (DWORD k = 1; k <= 6; ++k) w.u32(k);
        return;
    }
    w.u32(77);
    if (b.kind == 1) return;
    w.u8(b.always);
    if (!b.always) {
        w.u8(static_cast<BYTE>(b.conditionCount >= 0 ? b.conditionCount : static_cast<int>(b.conditions.size())));
        for (std::size_t i = 0; i < b.conditions.size(); ++i) {
            w.u32(b.conditions[i].first);
            w.u32(b.conditions[i].second);
            // An operator byte stands between two neighbours and none follows the last condition,
            // so n conditions carry n - 1 operators. One left out of ops is written as 0: three
            // conditions with ops {1} give 1, 0.
            if (i + 1 < b.conditions.size()) w.u8(i < b.ops.size() ? b.ops[i] : 0);
        }
        w.u32(1); w.u8(2); w.u8(3); w.u32(4);
        w.u8(static_cast<BYTE>(b.group2Count >= 0 ? b.group2Count : static_cast<int>(b.group2.size())));
        for (auto [v, x] : b.group2) { w.u32(v); w.u32(x); }
    }
    w.u8(static_cast<BYTE>(b.actions.size()));
    // This byte exists only when there is an action; written after a count of 0, it would shift
    // the fields behind it. The reader keeps it as preActionByte.
    if (!b.actions.empty()) w.u8(9);
    for (const ActionSpec& a : b.actions) {
        w.u8(static_cast<BYTE>(a.vars.size()));
        for (auto [v, x] : a.vars) { w.u32(v); w.u32(x); }
        w.u16(a.object);
        w.u32(5); w.u32(6);
        w.u8(a.extra);
        if (a.extra) { w.u16(1); for (int k = 0; k < 4; ++k) w.u32(2); }
        w.f32(0); w.f32(0); w.f32(0);
    }
    // A null strip name says that the box has no animation, and it is then the last field of the
    // box.
    const char* strip = b.anim ? b.animSpec.strip : nullptr;
    w.netString(strip);
    if (!b.anim) return;
    const AnimSpec& a = b.animSpec;
    w.u8(a.speed); w.u8(0); w.i32(a.x); w.i32(a.y);
    w.u8(static_cast<BYTE>(b.frameCount >= 0 ? b.frameCount : static_cast<int>(a.frames.size())));
    for (const BoxRect& r : a.frames) { w.i32(r.x); w.i32(r.y); w.i32(r.width); w.i32(r.height); }
    // The sequence length takes 16 bits where the frame count takes 8, which is why a test can
    // claim 60000 steps but only 250 frames.
    w.u16(static_cast<WORD>(b.sequenceLength >= 0 ? b.sequenceLength : static_cast<int>(a.sequence.size())));
    for (BYTE s : a.sequence) w.u8(s);
}

// A byte with the number of cameras, then for each camera a word with its number of boxes and the
// boxes themselves. A camera without boxes still takes its two bytes, so {{}, {}} gives 2, 0, 0,
// 0, 0.
std::vector<BYTE> Record(const std::vector<std::vector<BoxSpec>>& cameras) {
    PacketWriter w;
    w.u8(static_cast<BYTE>(cameras.size()));
    for (const auto& boxes : cameras) {
        w.u16(static_cast<WORD>(boxes.size()));
        for (const BoxSpec& b : boxes) WriteBox(w, b);
    }
    return w.bytesOut();
}

BoxSpec Layered(BYTE layer, const char* name) {
    BoxSpec b;
    b.layer = layer;
    b.name = name;
    return b;
}

// A room of the cache with its variables, made active.
struct BoxRoom {
    NetRoom room{};
    std::vector<RoomVar> vars;
    // The room borrows the storage of vars, and ActiveNetRoom points at the member room. Copying
    // or moving a BoxRoom, or resizing vars, would leave these pointers on the old object, so it
    // is built in place and stays there.
    explicit BoxRoom(std::vector<RoomVar> v) : vars(std::move(v)) {
        room.vars = vars.data();
        room.varCount = static_cast<WORD>(vars.size());
        ActiveNetRoom = &room;
    }
    // Frees the cameras that Load or Read put into the room; the variables belong to the vector.
    // ActiveNetRoom is cleared whichever room it names at that moment, so a test with two rooms
    // cannot count on it after one is gone.
    ~BoxRoom() {
        FreeCameraBoxes(room.cameras, room.cameraCount);
        ActiveNetRoom = nullptr;
    }
    void Load(const std::vector<BYTE>& record) { LeechBoxesInfoPacket(record.data(), static_cast<DWORD>(record.size()), &room); }
    // The record read into the room without loading its animation strips.
    void Read(const std::vector<BYTE>& record) {
        // Inside this method a failed ASSERT_EQ returns only from Read, not from the test. The
        // caller still has to check cameraCount before it touches a box.
        ASSERT_EQ(ReadBoxesRecord(record.data(), record.size(), &room.cameras, &room.cameraCount), PacketResult::Ok);
        ActivateRoomBoxes(&room);
    }
    // The indexes are not checked and go into boxes, the array that holds the boxes, not into
    // sorted, whose order depends on the layers.
    RoomBox& Box(BYTE c, WORD i) { return room.cameras[c].boxes[i]; }
};

TEST(RoomBoxes, LayersSortAndTheLatePassStartsAtTheFirstLayer255) {
    BoxRoom r({});
    r.Load(Record({{Layered(5, "a"), Layered(0xff, "late1"), Layered(1, "b"), Layered(5, "c"), Layered(0xff, "late2")},
                   {},
                   {Layered(3, "x")}}));
    ASSERT_EQ(r.room.cameraCount, 3);
    const CameraBoxes& c0 = r.room.cameras[0];
    std::string order;
    // Layers 5, 255, 1, 5, 255 sort to 1, 5, 5, 255, 255. Equal layers keep the order of the
    // record, so a stays before c and late1 before late2, and the first 255 stands at index 3.
    for (WORD i = 0; i < c0.count; ++i) order += std::string(c0.sorted[i]->name) + " ";
    EXPECT_EQ(order, "b a c late1 late2 ");
    EXPECT_EQ(c0.lateIndex, 3);
    EXPECT_EQ(r.room.cameras[1].count, 0);
    EXPECT_EQ(r.room.cameras[1].lateIndex, 0);
    EXPECT_EQ(r.room.cameras[2].lateIndex, 1);  // no late box: the count
}

TEST(RoomBoxes, KindsActionsPolygonAndAnimationAreKept) {
    BoxSpec chest;
    chest.points = {{1, 2}, {3, 4}, {5, 6}};
    // The objects 12, 0 and 40 are in no order, so finding an action has to compare object ids and
    // cannot go by position. The three pairs of the last action fill an action to its limit; a
    // fourth is refused in the malformed records below.
    chest.actions = {{{{7, 1}}, 12, true}, {{{7, 0xffff}}, 0, false}, {{{8, 2}, {9, 3}, {10, 4}}, 40, false}};
    chest.anim = true;
    BoxSpec one;
    one.kind = 1;
    BoxSpec two;
    two.kind = 2;
    BoxSpec other;
    other.kind = 9;  // any other kind reads as kind 0
    other.always = true;
    BoxRoom r({});
    // Read and not Load: there is no puerta.pcx for this test, and a strip that cannot be found
    // ends the process.
    r.Read(Record({{chest, one, two, other}}));
    ASSERT_EQ(r.room.cameraCount, 1);
    RoomBox& b = r.Box(0, 0);
    EXPECT_EQ(b.pointCount, 3);
    EXPECT_EQ(b.points[2].y, 6.0f);
    EXPECT_EQ(b.rect.width, 30);
    EXPECT_EQ(b.actionCount, 3);
    EXPECT_EQ(b.preActionByte, 9);
    for (WORD object : {12, 0, 40}) {
        const BoxUsar* a = FindBoxAction(&b, object);
        ASSERT_NE(a, nullptr) << object;
        EXPECT_EQ(a->objectId, object);
    }
    EXPECT_EQ(FindBoxAction(&b, 13), nullptr);
    EXPECT_EQ(FindBoxAction(&b, 40)->vars[2], 10u);
    ASSERT_NE(b.anim, nullptr);
    EXPECT_STREQ(b.anim->strip, "puerta.pcx");
    EXPECT_EQ(b.anim->frameCount, 2);
    EXPECT_EQ(b.anim->sequenceLength, 4u);
    // Each plain box stands at the index equal to its kind. The record gives these kinds no action
    // list, yet they come out with one empty action for object 0, so code that looks at actions[0]
    // always has one to read.
    for (BYTE k : {1, 2}) {
        RoomBox& plain = r.Box(0, k);
        EXPECT_EQ(plain.kind, k);
        EXPECT_EQ(plain.actionCount, 1);
        EXPECT_EQ(plain.actions[0].objectId, 0);
        EXPECT_EQ(plain.actions[0].varCount, 0);
    }
    EXPECT_EQ(r.Box(0, 1).value, 77u);
    // Kind 2 has no value dword in the record, and the field reads as all ones instead of 0.
    EXPECT_EQ(r.Box(0, 2).value, 0xffffffffu);
    EXPECT_EQ(r.Box(0, 2).kind2Words[5], 6u);
    EXPECT_EQ(r.Box(0, 3).kind, 0);
    EXPECT_EQ(r.Box(0, 3).actionCount, 1);  // no actions: one empty
    EXPECT_EQ(r.Box(0, 3).active, 1);
}

TEST(RoomBoxes, MalformedRecordsAreRefusedWhole) {
    struct Case {
        const char* what;
        void (*spoil)(BoxSpec&);
        PacketResult result;
    };
    // BadCount means that a count promises more than the bytes left can hold. BadValue means that
    // the bytes are there but break a rule: more than three entries in a group, a strip name
    // outside the game folder, or a sequence step without its frame. For example the sequence {0,
    // 2} names frame 2 while the two default frames are 0 and 1.
    const Case cases[] = {
        {"four conditions", [](BoxSpec& b) { b.conditions = {{1, 1}, {2, 2}, {3, 3}, {4, 4}}; b.ops = {1, 1, 1}; },
         PacketResult::BadValue},
        {"second group of four", [](BoxSpec& b) { b.group2 = {{1, 1}, {2, 2}, {3, 3}, {4, 4}}; }, PacketResult::BadValue},
        {"an action setting four variables", [](BoxSpec& b) { b.actions = {{{{1, 1}, {2, 2}, {3, 3}, {4, 4}}, 0, false}}; },
         PacketResult::BadValue},
        {"points past the end", [](BoxSpec& b) { b.pointCount = 200; }, PacketResult::BadCount},
        {"frames past the end", [](BoxSpec& b) { b.anim = true; b.frameCount = 250; }, PacketResult::BadCount},
        {"sequence past the end", [](BoxSpec& b) { b.anim = true; b.sequenceLength = 60000; }, PacketResult::BadCount},
        {"sequence naming a missing frame", [](BoxSpec& b) { b.anim = true; b.animSpec.sequence = {0, 2}; },
         PacketResult::BadValue},
        {"a sequence with no frames", [](BoxSpec& b) { b.anim = true; b.animSpec.frames = {}; },
         PacketResult::BadValue},
        {"strip leaving its folder", [](BoxSpec& b) { b.anim = true; b.animSpec.strip = "..\\..\\x.pcx"; },
         PacketResult::BadValue},
        {"strip with a drive", [](BoxSpec& b) { b.anim = true; b.animSpec.strip = "C:x.pcx"; }, PacketResult::BadValue},
        {"strip from the root", [](BoxSpec& b) { b.anim = true; b.animSpec.strip = "/etc/x"; }, PacketResult::BadValue},
    };
    for (const Case& c : cases) {
        BoxSpec bad;
        c.spoil(bad);
        BoxSpec good = Layered(1, "good");
        good.anim = true;
        // The pointer 1 and the count 9 are marks that are never dereferenced. They show that a
        // refusal writes null and 0 itself and does not merely leave the caller's variables alone.
        CameraBoxes* cameras = reinterpret_cast<CameraBoxes*>(1);
        BYTE count = 9;
        // The spoilt box comes last, behind good boxes with animations on two cameras. By then the
        // reader has built records that it must give back when it refuses, so a leak on that path
        // can show.
        const std::vector<BYTE> bytes = Record({{good}, {good, bad}});
        EXPECT_EQ(ReadBoxesRecord(bytes.data(), bytes.size(), &cameras, &count), c.result) << c.what;
        EXPECT_EQ(cameras, nullptr) << c.what;
        EXPECT_EQ(count, 0) << c.what;
    }
}

TEST(RoomBoxes, EveryCutOfARecordIsRefusedAndTrailingBytesToo) {
    // One box with all the optional parts of kind 0: polygon, rectangle, both condition groups, an
    // action with its extra block and an animation. The cuts below thus fall inside and between
    // the fields of each part.
    BoxSpec full;
    full.points = {{1, 1}};
    full.conditions = {{1, 1}, {2, 2}};
    full.ops = {2};
    full.group2 = {{3, 3}};
    full.actions = {{{{1, 0xffff}}, 4, true}};
    full.anim = true;
    std::vector<BYTE> bytes = Record({{full, Layered(0xff, "z")}});
    // Runs from 0 bytes to one less than the full record, so the empty record counts as a cut too.
    // Each refusal must leave cameras null, or what was built so far would leak on each turn of
    // the loop.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        CameraBoxes* cameras = nullptr;
        BYTE count = 0;
        EXPECT_NE(ReadBoxesRecord(bytes.data(), n, &cameras, &count), PacketResult::Ok) << n;
        EXPECT_EQ(cameras, nullptr);
    }
    bytes.push_back(0);
    CameraBoxes* cameras = nullptr;
    BYTE count = 0;
    EXPECT_EQ(ReadBoxesRecord(bytes.data(), bytes.size(), &cameras, &count), PacketResult::Long);
    // Counts the record cannot hold are refused before anything is allocated.
    const std::vector<BYTE> manyBoxes = {1, 0xff, 0xff, 0};
    // One camera claims 0xffff boxes with a single byte left. Below, 255 cameras are claimed with
    // two bytes left, which is room for the box count of just one.
    EXPECT_EQ(ReadBoxesRecord(manyBoxes.data(), manyBoxes.size(), &cameras, &count), PacketResult::BadCount);
    const std::vector<BYTE> manyCameras = {0xff, 0, 0};
    EXPECT_EQ(ReadBoxesRecord(manyCameras.data(), manyCameras.size(), &cameras, &count), PacketResult::BadCount);
}

TEST(RoomBoxes, ABrokenRecordLeavesTheRoomWithoutBoxes) {
    BoxRoom r({});
    r.Load(Record({{Layered(1, "a")}}));
    ASSERT_EQ(r.room.cameraCount, 1);
    BoxSpec bad;
    bad.pointCount = 99;
    // The refused record does not leave the earlier boxes in place: box a is gone too, and the
    // room ends with no cameras at all.
    r.Load(Record({{bad}}));
    EXPECT_EQ(r.room.cameraCount, 0);
    EXPECT_EQ(r.room.cameras, nullptr);
    LeechBoxesInfoPacket(nullptr, 0, nullptr);  // no room awaits: dropped
}

// Releasing a box: its animation with the frames that were made (a frame
// left null is skipped), its arrays whatever their counts say, every pointer
// cleared, so that a second release does nothing (the leak and double-free
// checks of the asan build watch both).
TEST(RoomBoxes, ReleasingABoxClearsWhatItFreedAndASecondReleaseIsHarmless) {
    auto frame = [] {
        auto* b = new BLOCK();
        int depth = 16;
        b->New(4, 4, &depth, BF_SYSTEMMEMORY);
        return b;
    };
    // The box lives on the stack, so FreeBoxRecord may free only what the box points to, never the
    // box. The names come from StrDup and the arrays from new[], because the release takes
    // ownership of them all.
    RoomBox box{};
    box.name = StrDup("cofre");
    box.actionCount = 0;  // a count of 0 with an array still holds the array
    box.actions = new BoxUsar[1]{};
    box.pointCount = 2;
    box.points = new BoxPoint[2]{};
    box.active = 1;
    auto* anim = new BoxAnim{};
    anim->strip = StrDup("cofre.pcx");
    anim->frameCount = 3;
    anim->frames = new BLOCK*[3]{frame(), nullptr, frame()};
    anim->rects = new BoxRect[3]{};
    anim->sequence = new BYTE[2]{0, 2};
    anim->sequenceLength = 2;
    box.anim = anim;
    FreeBoxRecord(&box);
    EXPECT_EQ(box.anim, nullptr);
    EXPECT_EQ(box.name, nullptr);
    EXPECT_EQ(box.actions, nullptr);
    EXPECT_EQ(box.points, nullptr);
    EXPECT_EQ(box.pointCount, 0);
    EXPECT_EQ(box.active, 0);
    FreeBoxRecord(&box);
    FreeBoxRecord(nullptr);

    // Without an animation the contents' release still clears the flag.
    RoomBox bare{};
    bare.active = 1;
    FreeBoxContents(&bare);
    EXPECT_EQ(bare.active, 0);
}

TEST(RoomBoxes, GameFolderNames) {
    // The results follow whole path parts, split at either slash: a part that is empty, one dot or
    // two dots is refused, which covers a leading, doubled or trailing slash as well, and so is a
    // drive colon. The name ..x.pcx passes, since its only part is more than two dots.
    const std::pair<const char*, bool> cases[] = {
        {"puerta.pcx", true}, {"sub\\puerta.pcx", true}, {"a/b.pcx", true}, {"..x.pcx", true},
        {"", false}, {nullptr, false}, {"..", false}, {".", false}, {"a\\..\\..\\b", false},
        {"\\abs.pcx", false}, {"/abs", false}, {"C:x", false}, {"a\\\\b", false}, {"a\\", false},
    };
    for (auto [name, ok] : cases) EXPECT_EQ(IsGameFolderName(name), ok) << (name ? name : "(null)");
}

// A condition holds when its variable equals the given value, and ops[i] joins conditions i and i
// + 1: 0 ignores what follows, 1 is AND, 2 is OR.
BoxSpec Conditional(std::vector<std::pair<DWORD, DWORD>> conditions, std::vector<BYTE> ops) {
    BoxSpec b;
    b.conditions = std::move(conditions);
    b.ops = std::move(ops);
    return b;
}

TEST(BoxVariables, ConditionsAndOperatorsSwitchTheBoxes) {
    // Variables 1 = 1, 2 = 0, 3 = 1.
    struct Case {
        const char* what;
        std::vector<std::pair<DWORD, DWORD>> conditions;
        std::vector<BYTE> ops;
        BYTE active;
    };
    // With mixed operators the third condition does not count. In "OR then AND" the terms are
    // false, true, false: the first two give 1, while taking the third in would give 0. In "AND
    // then OR" they are true, false, true: the first two give 0, while the third would make it 1.
    // The values are picked so that each wrong reading gives the other result.
    const Case cases[] = {
        {"no condition", {}, {}, 1},
        {"one true", {{1, 1}}, {}, 1},
        {"one false", {{2, 1}}, {}, 0},
        {"variable 0 counts as true", {{0, 5}}, {}, 1},
        {"an unknown variable reads 0", {{99, 0}}, {}, 1},
        {"two, operator 0: first only", {{1, 1}, {2, 1}}, {0}, 1},
        {"two AND", {{1, 1}, {2, 1}}, {1}, 0},
        {"two OR", {{2, 1}, {1, 1}}, {2}, 1},
        {"three AND", {{1, 1}, {3, 1}, {2, 0}}, {1, 1}, 1},
        {"three AND, one false", {{1, 1}, {3, 0}, {2, 0}}, {1, 1}, 0},
        {"three OR", {{1, 0}, {3, 0}, {2, 0}}, {2, 2}, 1},
        {"three OR, none", {{1, 0}, {3, 0}, {2, 1}}, {2, 2}, 0},
        {"OR then AND: first two OR", {{1, 0}, {3, 1}, {2, 1}}, {2, 1}, 1},
        {"AND then OR: first two AND", {{1, 1}, {3, 0}, {2, 0}}, {1, 2}, 0},
    };
    std::vector<BoxSpec> boxes;
    for (const Case& c : cases) boxes.push_back(Conditional(c.conditions, c.ops));
    BoxRoom r({{1, 1}, {2, 0}, {3, 1}});
    // All the cases go into one camera in the order of the table, so box i answers for cases[i].
    r.Load(Record({boxes}));
    ASSERT_EQ(r.room.cameraCount, 1);
    for (WORD i = 0; i < std::size(cases); ++i) EXPECT_EQ(r.Box(0, i).active, cases[i].active) << cases[i].what;
}

TEST(BoxVariables, ChangesAndTogglesReactivateTheBoxes) {
    BoxSpec lever = Conditional({{1, 1}}, {});
    // The box is active while variable 1 equals 1, so each change of the variable shows in
    // b.active at once. The action for object 0 names the value 0, the one for object 3 asks for a
    // toggle.
    lever.actions = {{{{1, 0}}, 0, false}, {{{1, 0xffff}}, 3, false}};
    BoxRoom r({{1, 0}, {2, 7}});
    r.Load(Record({{lever}}));
    RoomBox& b = r.Box(0, 0);
    EXPECT_EQ(b.active, 0);
    // A toggle gives 1 for 0 and 0 for any other value here: variable 2 holds 7 and gives 0, not 6
    // or -7. A variable that the room lacks gives 0xffffffff, which callers can tell from both
    // results.
    EXPECT_EQ(GetToggledValue(1), 1u);
    EXPECT_EQ(GetToggledValue(2), 0u);
    EXPECT_EQ(GetToggledValue(5), 0xffffffffu);
    ChangingVar(1, 1);  // packet 27
    EXPECT_EQ(GetValFor(&r.room, 1), 1u);
    EXPECT_EQ(b.active, 1);
    ChangingVar(1, 1);  // already: stays
    EXPECT_EQ(b.active, 1);
    ChangingVar(9, 1);  // unknown variable: dropped
    EXPECT_EQ(r.vars[0].value, 1u);
    // Another player's use toggles the local copy whatever the action sets.
    InsertActionOnStack(nullptr, 0, 0, 0);
    EXPECT_EQ(r.vars[0].value, 0u);
    EXPECT_EQ(b.active, 0);
    InsertActionOnStack(nullptr, 0, 0, 3);
    EXPECT_EQ(r.vars[0].value, 1u);
    // Unknown box or object: nothing changes.
    for (auto [camera, box, object] : {std::tuple<BYTE, BYTE, WORD>{1, 0, 0}, {0, 1, 0}, {0, 0, 99}, {0xff, 0xff, 0}}) {
        InsertActionOnStack(nullptr, camera, box, object);
        EXPECT_EQ(r.vars[0].value, 1u);
    }
    BYTE camera = 0, index = 0;
    FindBoxIndexes(&b, &camera, &index);
    EXPECT_EQ(camera, 0);
    EXPECT_EQ(index, 0);
    RoomBox stranger{};
    FindBoxIndexes(&stranger, &camera, &index);
    EXPECT_EQ(camera, 0xff);
    EXPECT_EQ(index, 0xff);
    EXPECT_EQ(GetBoxByIndexes(0, 0), &b);
    EXPECT_EQ(GetBoxByIndexes(0, 1), nullptr);
    EXPECT_EQ(GetBoxByIndexes(1, 0), nullptr);
}

TEST(BoxVariables, NoActiveRoomDropsChanges) {
    // Without a room each call has its own quiet answer: changes are dropped, a toggle gives
    // 0xffffffff, a box is null, and a value reads 0, the same as for an unknown variable.
    ActiveNetRoom = nullptr;
    ChangingVar(1, 1);
    InsertActionOnStack(nullptr, 0, 0, 0);
    EXPECT_EQ(GetToggledValue(1), 0xffffffffu);
    EXPECT_EQ(GetBoxByIndexes(0, 0), nullptr);
    EXPECT_EQ(GetValFor(nullptr, 1), 0u);
}

struct SentPacket {
    WORD type;
    std::vector<std::uint8_t> bytes;
};
// The hook's lambda captures nothing, so the list it fills has to live outside the fixture. It
// outlasts each test, and the fixture therefore empties it before the next.
std::vector<SentPacket> Sent;

struct BoxActions : ::testing::Test {
    // The player id has four different bytes, so its place and byte order can be seen in a packet:
    // 0x01020304 goes out as 04 03 02 01. Var1 is set to 900, which makes actions on variable 900
    // go to the supplies instead of being ordinary box uses.
    BoxActions() {
        plat::SetTestClock(100000);
        GamePacketSinkHook = [](UINT, WORD type, const BYTE* data, std::size_t size) {
            Sent.push_back({type, std::vector<std::uint8_t>(data, data + size)});
        };
        OwnPlayerId = 0x01020304;
        Var1 = 900;
        Sent.clear();
    }
    ~BoxActions() override {
        GamePacketSinkHook = nullptr;
        plat::UseRealClock();
        TaquillaTime = 0;
        Var1 = 0;
        FreeSuppliesInfo();
    }
};

// An action for object 0 with two pairs. The second pair has variable 0 and only its value
// matters: for a supply box it is the number that the packet carries.
BoxSpec WithAction(const char* name, DWORD var, DWORD value, DWORD second = 0) {
    BoxSpec b;
    b.name = name;
    b.always = true;
    b.actions = {{{{var, value}, {0, second}}, 0, false}};
    return b;
}

TEST_F(BoxActions, BoxUseCarriesTheValueOrTheToggleAndTheRoomRecord) {
    BoxRoom r({{5, 0}, {6, 1}});
    r.Load(Record({{Layered(0, "x"), WithAction("lever", 5, 0xffff)}, {WithAction("b", 6, 0xffff), WithAction("c", 7, 0xffff),
                    WithAction("d", 6, 42)}}));
    SendMSG_ChangeVarAction(&r.Box(0, 1), 0);
    SendMSG_ChangeVarAction(&r.Box(1, 0), 0);
    SendMSG_ChangeVarAction(&r.Box(1, 1), 0);  // variable 7 unknown: nothing sent
    SendMSG_ChangeVarAction(&r.Box(1, 2), 0);
    SendMSG_ChangeVarAction(&r.Box(1, 2), 5);  // no action for object 5
    RoomBox stranger{};
    SendMSG_ChangeVarAction(&stranger, 0);
    ASSERT_EQ(Sent.size(), 3u);
    for (const SentPacket& p : Sent) EXPECT_EQ(p.type, 26);
    // The first dword is the variable and the second its new value; after the player's id come the
    // camera and the box. Packet 0 toggles variable 5 from 0 to 1 at camera 0, box 1. Packet 1
    // toggles variable 6 from 1 to 0 at camera 1, box 0. Packet 2 carries 42, or 2a, as given,
    // from camera 1, box 2.
    EXPECT_EQ(Sent[0].bytes, Hex("05 00 00 00 01 00 00 00 26 00 00 00 08 00 04 03 02 01 00 01 00 00"));
    EXPECT_EQ(Sent[1].bytes, Hex("06 00 00 00 00 00 00 00 26 00 00 00 08 00 04 03 02 01 01 00 00 00"));
    EXPECT_EQ(Sent[2].bytes, Hex("06 00 00 00 2a 00 00 00 26 00 00 00 08 00 04 03 02 01 01 02 00 00"));
}

TEST_F(BoxActions, TheTicketOfficeAsksForTheBank300MsAfterItsBoxUse) {
    BoxRoom r({{5, 0}});
    // The box is known by its name in either case, and the value of its action picks the path: 0
    // sends the box use and starts the wait, 1 asks for the bank directly.
    r.Load(Record({{WithAction("Taquilla", 5, 0), WithAction("TAQUILLA", 5, 1)}}));
    ExecuteUsarBox(&r.Box(0, 0));
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].type, 26);
    EXPECT_EQ(TaquillaBox, &r.Box(0, 0));
    EXPECT_EQ(TaquillaTime, 100000u);
    // The wait ends only when more than 300 ms have passed: at 100150 and at exactly 100300 the
    // time is still pending, at 100301 the request goes out. TaquillaTime then returns to 0, so
    // later passes do not ask again.
    const std::pair<DWORD, DWORD> steps[] = {{150, 100000}, {150, 100000}, {1, 0}};
    for (auto [advance, pending] : steps) {
        plat::AdvanceTestClock(advance);
        OpenTaquilla(0);
        EXPECT_EQ(TaquillaTime, pending) << advance;
    }
    // Once the time passed, the bank is asked for (55).
    ASSERT_EQ(Sent.size(), 2u);
    EXPECT_EQ(Sent[1].type, 55);
    // A value other than 0: the bank at once, no box use.
    TaquillaTime = 7;
    ExecuteUsarBox(&r.Box(0, 1));
    EXPECT_EQ(TaquillaTime, 0u);
    ASSERT_EQ(Sent.size(), 3u);
    EXPECT_EQ(Sent[2].type, 55);
}

TEST_F(BoxActions, SupplyBoxesOpenOnTheServerOrAreSearched) {
    // Supply 3 has an object with components, supply 4 one without, supply 5 none.
    CreateSupplyInfo(3);
    // The calls build on each other: an object goes to the supply made last and a component to the
    // object made last, so their order decides what each supply holds.
    CreateSupplyObject(1);
    AddSupplyComponent(2);
    CreateSupplyInfo(4);
    CreateSupplyObject(1);
    CreateSupplyInfo(5);
    BoxRoom r({});
    r.Load(Record({{WithAction("cofre", 900, 3, 777), WithAction("arca", 900, 4, 778), WithAction("saco", 900, 5, 779),
                    WithAction("nada", 900, 6, 780), WithAction("pared", 11, 0)}}));
    for (WORD i = 0; i < 5; ++i) ExecuteUsarBox(&r.Box(0, i));
    ExecuteUsarBox(nullptr);
    ASSERT_EQ(Sent.size(), 2u);
    EXPECT_EQ(Sent[0].type, 202);
    // The packet carries the second value of the action: 777 is 0x309, or 09 03, and 779 is 0x30b,
    // or 0b 03. So supply 3 with components and supply 5 without an object are asked for. Supply
    // 4, whose object is empty, the unknown supply 6 and the box on variable 11 send nothing.
    EXPECT_EQ(Sent[0].bytes, Hex("09 03 00 00"));
    EXPECT_EQ(Sent[1].bytes, Hex("0b 03 00 00"));
}


// ---- Animations and the per-frame passes ----

// The sample lever: four 32 x 48 frames of the sample strip, at (300, 200).
BoxSpec Lever(const char* name = "palanca", BYTE layer = 0) {
    BoxSpec b = Layered(layer, name);
    b.always = true;
    b.anim = true;
    b.animSpec.strip = "palanca.pcx";
    b.animSpec.frames.clear();
    // The frames lie side by side in the strip: frame 3 starts at 3 * 32 = 96 and ends at 128, the
    // strip's right edge.
    for (int f = 0; f < fxart::kLeverFrames; ++f)
        b.animSpec.frames.push_back({f * fxart::kLeverFrameWidth, 0, fxart::kLeverFrameWidth, fxart::kLeverFrameHeight});
    // Six steps over four frames, there and back, with neither end shown twice in a row. At speed
    // 6 one turn takes one second.
    b.animSpec.sequence = {0, 1, 2, 3, 2, 1};
    b.animSpec.speed = 6;
    b.animSpec.x = 300;
    b.animSpec.y = 200;
    return b;
}

constexpr WORD kFill = 0x001F;  // the back buffer before a pass: blue

class BoxAnimTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        // The clock must not start at 0, because a lastTime of 0 means that an animation has not
        // played yet.
        plat::SetTestClock(5000);
        Write("GFX/ANIM2D/palanca.pcx", fxart::LeverStrip());
        zone_.currentCamera = 0;
        CurZone = &zone_;
        // With the flag at 1, loading a room's boxes leaves the loading progress alone. The tests
        // about progress or about changing rooms set it to 0 themselves.
        FirstRoomFlag = 1;
        BoxesFailureReported = 0;
    }
    void TearDown() override {
        // The room goes first, while the video that holds its frame surfaces still exists; the
        // base class takes that down last. HoveredBox may point into the freed room, so it is
        // cleared too.
        room_.reset();
        CurZone = nullptr;
        FirstRoomFlag = 0;
        HoveredBox = nullptr;
        LoadingStep = 0;
        LoadingTotal = 1;
        plat::UseRealClock();
        ToolkitTest::TearDown();
    }
    BoxRoom& Room(const std::vector<std::vector<BoxSpec>>& cameras) {
        // Built in place, because ActiveNetRoom keeps the address of the room inside. A second
        // call destroys the previous room first, so a reference from an earlier call is no longer
        // valid after it.
        room_.emplace(std::vector<RoomVar>{});
        room_->Load(Record(cameras));
        return *room_;
    }
    static void ClearBack() { FillRect(BackBlock->surface, 0, 0, 640, 480, kFill); }
    // Both passes of a frame, the pointer at x, y; the name of the hovered box after each.
    static std::pair<std::string, std::string> Passes(int x, int y) {
        MouseState.X = x;
        MouseState.Y = y;
        // The early pass starts the search anew, so a box hovered in the last frame does not
        // linger. The late pass replaces its result only on a hit of its own; otherwise the early
        // box stays. No hovered box and a hovered box without a name both read as "-".
        OpenTaquilla(0);
        const std::string early = HoveredBox && HoveredBox->name ? HoveredBox->name : "-";
        OpenTaquilla(1);
        return {early, HoveredBox && HoveredBox->name ? HoveredBox->name : "-"};
    }
    ZONE zone_;
    std::optional<BoxRoom> room_;
};

// The strip pixel of frame f at x, y as the 5:6:5 back buffer holds it, or -1 where magenta.
int StripPixel(const std::vector<std::uint32_t>& strip, int f, int x, int y) {
    // The strip is one image stored row by row, so a row step is the whole strip's width and not a
    // frame's. Pixel 5, 1 of frame 2 is at 1 * kLeverStripWidth + 2 * 32 + 5.
    const std::uint32_t c = strip[static_cast<std::size_t>(y) * fxart::kLeverStripWidth + f * fxart::kLeverFrameWidth + x];
    return c == 0xFF00FF ? -1 : ColorTo565(c);
}

// How many pixels of the 32 x 48 area at (300, 200) differ from frame f drawn over the fill.
int FrameMismatches(int f) {
    const std::vector<std::uint32_t> strip = fxart::LeverStripPixels();
    int wrong = 0;
    for (int y = 0; y < fxart::kLeverFrameHeight; ++y)
        for (int x = 0; x < fxart::kLeverFrameWidth; ++x) {
            const int want = StripPixel(strip, f, x, y);
            // A magenta pixel must show the fill, so the caller has to clear the back buffer
            // before drawing. A result of 0 then means that frame f was drawn and that nothing
            // else touched the area.
            if (PixelOf(BackBlock, 300 + x, 200 + y) != (want < 0 ? kFill : want)) ++wrong;
        }
    return wrong;
}

TEST_F(BoxAnimTest, TheLatePassDrawsAndHoversLayer255AfterTheOthers) {
    // Two rectangle boxes over the same place (10..39, 20..59), each with a lever
    // at its own position; the late one of layer 255 is listed first.
    BoxSpec late = Lever("tarde", kLateBoxLayer);
    late.animSpec.x = 400;
    BoxSpec early = Lever("pronto", 3);
    BoxRoom& r = Room({{late, early}});
    ASSERT_EQ(r.room.cameras[0].lateIndex, 1);
    struct Case {
        int x, y;
        const char* early;
        const char* late;
    };
    // The rectangle starts at 10, 20 and is 30 wide and 40 high. Its far edges are outside: 39, 59
    // is the last point that hits, while x = 10 + 30 = 40 and y = 20 + 40 = 60 miss.
    const Case cases[] = {
        {10, 20, "pronto", "tarde"}, {39, 59, "pronto", "tarde"}, {40, 20, "-", "-"},
        {10, 60, "-", "-"},          {9, 30, "-", "-"},
    };
    for (const Case& c : cases) {
        const auto [e, l] = Passes(c.x, c.y);
        EXPECT_EQ(e, c.early) << c.x << "," << c.y;
        EXPECT_EQ(l, c.late) << c.x << "," << c.y;
    }
    // Drawing: the early pass draws only the early lever, the late pass the other.
    ClearBack();
    OpenTaquilla(0);
    EXPECT_EQ(FrameMismatches(0), 0);
    // Pixel 16, 42 belongs to the solid part of the lever's first frame, so it can change only
    // when the late lever is drawn. A magenta pixel would keep the fill either way and prove
    // nothing.
    EXPECT_EQ(PixelOf(BackBlock, 400 + 16, 200 + 42), kFill) << "the late lever waits for the late pass";
    OpenTaquilla(1);
    EXPECT_NE(PixelOf(BackBlock, 400 + 16, 200 + 42), kFill);
}

TEST_F(BoxAnimTest, HoverByPolygonOnlyWhenThereIsOneAndOnlyTheCurrentCameraNamedActiveBoxes) {
    BoxSpec both = Layered(0, "ambos");  // rectangle 10..39 x 20..59 and a square polygon
    both.points = {{200, 200}, {260, 200}, {260, 260}, {200, 260}};
    BoxSpec nameless = Layered(0, nullptr);
    nameless.rect = true;
    // An unknown variable reads 0, and 0 is not 1, so the condition fails in this room, which has
    // no variables.
    BoxSpec off = Conditional({{77, 1}}, {});  // variable 77 unknown: never active
    off.name = "apagada";
    BoxSpec elsewhere = Lever("otra");  // same rectangle on camera 2, with a lever
    BoxRoom& r = Room({{}, {both, nameless, off}, {elsewhere}});
    zone_.currentCamera = 1;
    EXPECT_EQ(r.room.cameras[0].lateIndex, 0);
    struct Case {
        int x, y;
        const char* hovered;
    };
    // The point 20, 30 lies in the rectangles of all three boxes of camera 1 and still gives "-":
    // ambos goes by its polygon, apagada is inactive, and the third has no name to give.
    const Case cases[] = {
        {20, 30, "-"},        // inside the rectangle only: the polygon decides
        {230, 230, "ambos"},  // inside the polygon
        {300, 300, "-"},
    };
    ClearBack();
    for (const Case& c : cases) EXPECT_EQ(Passes(c.x, c.y).second, c.hovered) << c.x << "," << c.y;
    // The lever of another camera plays without being drawn.
    EXPECT_NE(r.Box(2, 0).anim->lastTime, 0u);
    EXPECT_EQ(CountColour(BackBlock, 300, 200, 32, 48, kFill), 32 * 48);
    zone_.currentCamera = 2;
    EXPECT_EQ(Passes(20, 30).second, "otra");
    EXPECT_EQ(FrameMismatches(0), 0);
    zone_.currentCamera = 0;  // a camera with no boxes
    EXPECT_EQ(Passes(20, 30).second, "-");
}

TEST_F(BoxAnimTest, TheFrameClockAdvancesBySpeedPerSecondAndWrapsAtTheSequence) {
    BoxRoom& r = Room({{Lever()}});
    BoxAnim* anim = r.Box(0, 0).anim;
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(anim->frames, nullptr);
    EXPECT_EQ(anim->lastTime, 0u);
    // Speed 6: six frames a second over the sequence 0 1 2 3 2 1.
    struct Step {
        DWORD advance;
        float frame;
        int shown;  // the strip frame on the screen after drawing at the step
    };
    // A step adds milliseconds * 6 / 1000: 500 ms add 3, the next 250 ms make 4.5, and 250 more
    // make 6, which is the sequence length and wraps to 0. What shows is the sequence entry at the
    // whole part of the position before the step, so 4.5 shows entry 4, strip frame 2. The 2000 ms
    // step adds 12, two turns, and leaves 0.6.
    const Step steps[] = {
        {0, 0.0f, 0},    // the first play: the last time becomes now
        {500, 3.0f, 0},  // drawn before advancing: frame 0 shows, then 3
        {250, 4.5f, 3},
        {250, 0.0f, 2},  // 6: wraps to 0
        {1100, 0.6f, 0},
        {2000, 0.6f, 0},  // whole turns vanish
    };
    for (const Step& s : steps) {
        plat::AdvanceTestClock(s.advance);
        ClearBack();
        OpenTaquilla(0);
        EXPECT_EQ(anim->lastTime, timeGetTime()) << s.advance;
        EXPECT_NEAR(anim->frame, s.frame, 1e-3) << s.advance;
        EXPECT_EQ(FrameMismatches(s.shown), 0) << s.advance;
    }
    // A long pause wraps in one step, and a last time of 0 restarts the clock.
    plat::AdvanceTestClock(3600u * 1000u);
    // An hour at speed 6 is 21600 steps, or 3600 turns. Taking off just one turn per pass would
    // leave the position far beyond the sequence and the next draw reading past its end.
    OpenTaquilla(0);
    EXPECT_LT(anim->frame, 6.0f);
    anim->lastTime = 0;
    const float before = anim->frame;
    plat::AdvanceTestClock(700);
    OpenTaquilla(0);
    // With a valid last time, 700 ms would add 4.2. After a last time of 0 the pass only sets the
    // clock, so the position has to be exactly what it was.
    EXPECT_EQ(anim->frame, before);
    EXPECT_EQ(anim->lastTime, timeGetTime());
}

TEST_F(BoxAnimTest, FramesAreTheStripsRectanglesWithMagentaAsTheKey) {
    BoxRoom& r = Room({{Lever()}});
    BoxAnim* anim = r.Box(0, 0).anim;
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->stripBlock, nullptr) << "the strip is deleted once cut";
    for (int f = 0; f < fxart::kLeverFrames; ++f) {
        ASSERT_NE(anim->frames[f], nullptr);
        EXPECT_EQ(anim->frames[f]->width, 32);
        EXPECT_EQ(anim->frames[f]->height, 48);
        anim->frame = static_cast<float>(f);  // sequence 0 1 2 3: the frame itself
        // The last time is set to now so that no time has passed and the position set by hand
        // holds. It must not be 0 either, which would mean a first play.
        anim->lastTime = timeGetTime();
        ClearBack();
        DrawBoxAnim(&r.Box(0, 0), 1);
        EXPECT_EQ(FrameMismatches(f), 0) << f;
    }
    // Not drawn when asked not to, nor with an empty sequence; the clock still runs.
    ClearBack();
    DrawBoxAnim(&r.Box(0, 0), 0);
    // With a length of 0 there is no entry to look up, so the draw has to stop before it indexes
    // the sequence. The real length is put back afterwards, because the array itself is still
    // there.
    anim->sequenceLength = 0;
    DrawBoxAnim(&r.Box(0, 0), 1);
    anim->sequenceLength = 6;
    EXPECT_EQ(CountColour(BackBlock, 300, 200, 32, 48, kFill), 32 * 48);
}

TEST_F(BoxAnimTest, ReleaseThenRestoreGivesTheSameFrames) {
    // The box sin has no animation, so release and restore both have to pass over it. The other
    // camera carries a lever as well, to show that they cover more than the current camera.
    BoxRoom& r = Room({{Lever(), Layered(0, "sin")}, {Lever("otra")}});
    const auto sums = [&] {
        std::vector<std::uint32_t> out;
        for (BYTE c = 0; c < 2; ++c)
            for (int f = 0; f < fxart::kLeverFrames; ++f) out.push_back(ChecksumOf(r.Box(c, 0).anim->frames[f]));
        return out;
    };
    const std::vector<std::uint32_t> before = sums();
    // Release drops the frame surfaces but keeps the strip name, the rectangles and the sequence.
    // That is all that restoring needs to load the strip and cut it again without a new packet
    // from the server.
    ReleaseRoomBoxAnims(&r.room);
    for (BYTE c = 0; c < 2; ++c) {
        ASSERT_NE(r.Box(c, 0).anim, nullptr) << "the record stays";
        EXPECT_EQ(r.Box(c, 0).anim->frames, nullptr);
        EXPECT_EQ(r.Box(c, 0).anim->rects[3].x, 96);
    }
    OpenTaquilla(0);  // released animations are left alone
    EXPECT_EQ(r.Box(0, 0).anim->lastTime, 0u);
    LoadingTotal = 6;
    LoadingStep = 2;
    RestoreRoomBoxAnims(&r.room);
    // One step for the whole room, from 2 to 3, although two animations were cut. Unlike loading a
    // record, restoring counts its step even with FirstRoomFlag at 1.
    EXPECT_EQ(LoadingStep, 3);
    EXPECT_EQ(sums(), before);
    RestoreRoomBoxAnims(&r.room);  // twice: the old frames are freed, not leaked
    EXPECT_EQ(sums(), before);
}

TEST_F(BoxAnimTest, ALaterRoomsBoxesAdvanceTheLoadingProgressOneStep) {
    // The record of the first room leaves the step at 2, that of a later room moves it to 3. Both
    // progress values are set again on each turn, so the second case does not build on the first.
    const std::pair<BYTE, int> cases[] = {{1, 2}, {0, 3}};  // first-room flag, step after
    for (auto [first, step] : cases) {
        FirstRoomFlag = first;
        LoadingTotal = 6;
        LoadingStep = 2;
        BoxRoom& r = Room({{Lever()}});
        EXPECT_EQ(LoadingStep, step) << int{first};
        EXPECT_NE(r.Box(0, 0).anim->frames, nullptr);
        room_.reset();
    }
}

TEST_F(BoxAnimTest, RoomReadyReleasesTheRoomLeftAndRestoresACachedRoomEntered) {
    struct Case {
        const char* what;
        BYTE isNew;
        bool restored;
    };
    const Case cases[] = {
        {"a cached room gets its frames back", 0, true},
        {"a new room's frames came with its boxes", 1, false},
    };
    for (const Case& c : cases) {
        // The room to enter is built before the one to leave, because each BoxRoom makes itself
        // the active room: Room below has to come last for left to be active when the message
        // arrives. The pointer keeps its address fixed for pNewRoom.
        auto entered = std::make_unique<BoxRoom>(std::vector<RoomVar>{});
        entered->Load(Record({{Lever()}}));
        ReleaseRoomBoxAnims(&entered->room);  // as when it was left before
        entered->room.isNew = c.isNew;
        BoxRoom& left = Room({{Lever("izquierda")}});
        ASSERT_NE(left.Box(0, 0).anim->frames, nullptr);
        FirstRoomFlag = 0;
        pNewRoom = &entered->room;
        NetMsg_RoomReady(7);
        EXPECT_EQ(ActiveNetRoom, &entered->room) << c.what;
        EXPECT_EQ(left.Box(0, 0).anim->frames, nullptr) << c.what;
        // Both rooms come in with their frames released by hand. For isNew 1 they must stay null,
        // which shows that the message did not cut them a second time; only a cached room is
        // restored.
        EXPECT_EQ(entered->Box(0, 0).anim->frames != nullptr, c.restored) << c.what;
        // Cleared before entered is destroyed, since pNewRoom would otherwise point at a freed
        // room on the next turn.
        pNewRoom = nullptr;
        RoomRunning = 0;
        room_.reset();
        entered.reset();
    }
}

TEST_F(BoxAnimTest, AMissingStripEndsTheGame) {
    const auto missing = [] {
        BoxSpec b = Lever();
        b.animSpec.strip = "nada.pcx";
        return b;
    }();
    // This file exists but is no image, and it ends the game with the same message as a file that
    // is not there.
    Write("GFX/ANIM2D/roto.pcx", "no es una imagen");
    BoxSpec broken = Lever();
    broken.animSpec.strip = "roto.pcx";
    // EXPECT_EXIT runs its statement in a child process, so the exit and the half-loaded room stay
    // there and this test goes on with its own state. A good lever beside the bad one does not
    // keep the game alive.
    EXPECT_EXIT(Room({{Lever(), missing}}), ::testing::ExitedWithCode(1),
                "ABORT! Error: No se encuentra el archivo nada.pcx");
    EXPECT_EXIT(Room({{broken}}), ::testing::ExitedWithCode(1), "ABORT! Error: No se encuentra el archivo roto.pcx");
    // On a return to a cached room: a strip gone since, and a record without strip name.
    BoxRoom& r = Room({{Lever()}});
    ReleaseRoomBoxAnims(&r.room);
    EXPECT_EXIT(
        {
            std::filesystem::remove(video_->folder().game() / "GFX/ANIM2D/palanca.pcx");
            RestoreRoomBoxAnims(&r.room);
        },
        ::testing::ExitedWithCode(1), "ABORT! Error: No se encuentra el archivo palanca.pcx");
    EXPECT_EXIT(
        {
            StrFree(&r.Box(0, 0).anim->strip);
            RestoreRoomBoxAnims(&r.room);
        },
        ::testing::ExitedWithCode(1), "ABORT! Error: Error en los datos del servidor \\(ReAllocateClientRoom\\)");
}

TEST_F(BoxAnimTest, FrameRectanglesOutsideTheStripDropTheAnimation) {
    // The strip is 128 x 48, so 97 + 32 = 129 and 1 + 48 = 49 both run past it. The extreme values
    // are for checks that add first: INT_MAX + 32 overflows, and INT_MIN + INT_MAX is -1, which
    // looks smaller than 128 although the rectangle starts far to the left.
    const BoxRect kHostile[] = {
        {-1, 0, 32, 48}, {0, -1, 32, 48}, {97, 0, 32, 48}, {0, 1, 32, 48},      {0, 0, 0, 48},
        {0, 0, 32, 0},   {0, 0, -5, 48},  {INT_MAX, 0, 32, 48}, {0, INT_MAX, 1, 1}, {INT_MIN, 0, INT_MAX, 48},
    };
    std::vector<BoxSpec> boxes;
    for (const BoxRect& bad : kHostile) {
        BoxSpec b = Lever();
        // Only the second of four frames is spoilt, and still the whole animation goes: the
        // sequence would otherwise name a frame that was never cut. The box itself stays, and so
        // do its neighbours.
        b.animSpec.frames[1] = bad;
        boxes.push_back(b);
    }
    boxes.push_back(Lever("buena"));
    BoxRoom& r = Room({boxes});
    for (WORD i = 0; i < std::size(kHostile); ++i) EXPECT_EQ(r.Box(0, i).anim, nullptr) << i;
    ASSERT_NE(r.Box(0, std::size(kHostile)).anim, nullptr);
    OpenTaquilla(0);  // the boxes without animation still run
    // The size bounds, on a large strip: a frame within the screen, all frames within eight screens.
    struct Case {
        std::vector<BoxRect> frames;
        bool inside;
    };
    // Eight frames of 640 x 480 make 2457600 pixels and just pass; a ninth makes 2764800 and is
    // refused, even though each frame alone is within the screen and the strip.
    const Case cases[] = {
        {{{0, 0, 640, 480}}, true},
        {{{0, 0, 641, 10}}, false},
        {{{0, 0, 10, 481}}, false},
        {std::vector<BoxRect>(8, {0, 0, 640, 480}), true},
        {std::vector<BoxRect>(9, {0, 0, 640, 480}), false},
        {{}, true},
    };
    for (const Case& c : cases) {
        BoxAnim anim{};
        std::vector<BoxRect> rects = c.frames;
        anim.frameCount = static_cast<BYTE>(rects.size());
        // The animation only borrows the vector's storage, so it must not be handed to
        // FreeBoxRecord, which would delete the array.
        anim.rects = rects.data();
        EXPECT_EQ(BoxAnimFramesInside(&anim, 4000, 4000), c.inside) << rects.size();
    }
}

TEST_F(BoxAnimTest, AFrameSmallerThanTheFirstIsDrawnWithinItsOwnSurface) {
    BoxSpec b = Lever();
    // The piece ends at 40 + 8 = 48, the strip's bottom edge, so it passes the bounds check and is
    // cut. Position 1 of the sequence shows this frame.
    b.animSpec.frames[1] = {16, 40, 8, 8};  // a piece of the first frame's plate
    BoxRoom& r = Room({{b}});
    BoxAnim* anim = r.Box(0, 0).anim;
    ASSERT_NE(anim, nullptr);
    anim->frame = 1;
    anim->lastTime = timeGetTime();
    ClearBack();
    DrawBoxAnim(&r.Box(0, 0), 1);
    const std::vector<std::uint32_t> strip = fxart::LeverStripPixels();
    int wrong = 0, drawn = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 32; ++x) {
            // Only the 8 x 8 corner may change, with pixels taken from 16, 40 onwards in the
            // strip. Drawing with the first frame's 32 x 48 would read beyond the small surface
            // and leave marks in the rest of the area.
            const int piece = x < 8 && y < 8 ? StripPixel(strip, 0, 16 + x, 40 + y) : -1;
            drawn += piece >= 0;
            if (PixelOf(BackBlock, 300 + x, 200 + y) != (piece < 0 ? kFill : piece)) ++wrong;
        }
    // Were the piece all magenta, the comparison would pass with nothing drawn; this count rules
    // that out.
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(wrong, 0);
}

TEST_F(BoxAnimTest, ABrokenBoxListIsReportedOnceASession) {
    BoxRoom& r = Room({{Layered(0, "a"), Layered(0, "b")}});
    // A gap in the sorted list stands for a broken room. The pass stops there and opens the
    // console instead of following the null pointer.
    r.room.cameras[0].sorted[1] = nullptr;
    ConsoleOpen = 0;
    MouseState.X = 20;
    MouseState.Y = 30;
    OpenTaquilla(0);
    EXPECT_EQ(BoxesFailureReported, 1);
    EXPECT_EQ(ConsoleOpen, 1);
    EXPECT_EQ(HoveredBox, &r.Box(0, 0)) << "the boxes before the gap are done";
    ConsoleOpen = 0;
    // The gap is still there, but BoxesFailureReported is already 1, so the console stays closed.
    // Without the flag it would open again on each frame.
    OpenTaquilla(0);
    EXPECT_EQ(ConsoleOpen, 0);
    // The list is made whole again before the cache is freed. Freeing the cache also resets the
    // flag, so a failure after that is reported anew.
    r.room.cameras[0].sorted[1] = &r.Box(0, 1);
    FreeRoomBoxCache();
    EXPECT_EQ(BoxesFailureReported, 0);
}

}  // namespace
