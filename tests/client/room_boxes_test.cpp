// Room boxes read from BOXESINFO records made by the packet writer: layers and
// the late pass, kinds and actions, every bounded count and strip name of a
// malformed record refused whole; the room variables that switch the boxes,
// their changes and the toggles of another player's box action.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/gameplay/GameKeyboard.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "hex_bytes.h"
#include "platform/clock.h"
#include "platform/testing.h"

namespace {

struct ActionSpec {
    std::vector<std::pair<DWORD, DWORD>> vars;
    WORD object = 0;
    bool extra = false;
};
struct AnimSpec {
    const char* strip = "puerta.pcx";
    std::vector<BoxRect> frames = {{0, 0, 8, 8}, {8, 0, 8, 8}};
    std::vector<BYTE> sequence = {0, 1, 1, 0};
};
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

void WriteBox(PacketWriter& w, const BoxSpec& b) {
    w.netString(b.name);
    w.u8(b.layer);
    w.u8(static_cast<BYTE>(b.pointCount >= 0 ? b.pointCount : static_cast<int>(b.points.size())));
    for (const BoxPoint& p : b.points) { w.f32(p.x); w.f32(p.y); }
    w.u8(b.rect);
    if (b.rect) { w.i32(10); w.i32(20); w.i32(30); w.i32(40); }
    w.u8(b.kind);
    if (b.kind == 2) {
        w.u8(7);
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
            if (i + 1 < b.conditions.size()) w.u8(i < b.ops.size() ? b.ops[i] : 0);
        }
        w.u32(1); w.u8(2); w.u8(3); w.u32(4);
        w.u8(static_cast<BYTE>(b.group2Count >= 0 ? b.group2Count : static_cast<int>(b.group2.size())));
        for (auto [v, x] : b.group2) { w.u32(v); w.u32(x); }
    }
    w.u8(static_cast<BYTE>(b.actions.size()));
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
    const char* strip = b.anim ? b.animSpec.strip : nullptr;
    w.netString(strip);
    if (!b.anim) return;
    const AnimSpec& a = b.animSpec;
    w.u8(10); w.u8(0); w.i32(100); w.i32(200);
    w.u8(static_cast<BYTE>(b.frameCount >= 0 ? b.frameCount : static_cast<int>(a.frames.size())));
    for (const BoxRect& r : a.frames) { w.i32(r.x); w.i32(r.y); w.i32(r.width); w.i32(r.height); }
    w.u16(static_cast<WORD>(b.sequenceLength >= 0 ? b.sequenceLength : static_cast<int>(a.sequence.size())));
    for (BYTE s : a.sequence) w.u8(s);
}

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
    explicit BoxRoom(std::vector<RoomVar> v) : vars(std::move(v)) {
        room.vars = vars.data();
        room.varCount = static_cast<WORD>(vars.size());
        ActiveNetRoom = &room;
    }
    ~BoxRoom() {
        FreeCameraBoxes(room.cameras, room.cameraCount);
        ActiveNetRoom = nullptr;
    }
    void Load(const std::vector<BYTE>& record) { LeechBoxesInfoPacket(record.data(), static_cast<DWORD>(record.size()), &room); }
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
    r.Load(Record({{chest, one, two, other}}));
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
    for (BYTE k : {1, 2}) {
        RoomBox& plain = r.Box(0, k);
        EXPECT_EQ(plain.kind, k);
        EXPECT_EQ(plain.actionCount, 1);
        EXPECT_EQ(plain.actions[0].objectId, 0);
        EXPECT_EQ(plain.actions[0].varCount, 0);
    }
    EXPECT_EQ(r.Box(0, 1).value, 77u);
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
        CameraBoxes* cameras = reinterpret_cast<CameraBoxes*>(1);
        BYTE count = 9;
        const std::vector<BYTE> bytes = Record({{good}, {good, bad}});
        EXPECT_EQ(ReadBoxesRecord(bytes.data(), bytes.size(), &cameras, &count), c.result) << c.what;
        EXPECT_EQ(cameras, nullptr) << c.what;
        EXPECT_EQ(count, 0) << c.what;
    }
}

TEST(RoomBoxes, EveryCutOfARecordIsRefusedAndTrailingBytesToo) {
    BoxSpec full;
    full.points = {{1, 1}};
    full.conditions = {{1, 1}, {2, 2}};
    full.ops = {2};
    full.group2 = {{3, 3}};
    full.actions = {{{{1, 0xffff}}, 4, true}};
    full.anim = true;
    std::vector<BYTE> bytes = Record({{full, Layered(0xff, "z")}});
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
    r.Load(Record({{bad}}));
    EXPECT_EQ(r.room.cameraCount, 0);
    EXPECT_EQ(r.room.cameras, nullptr);
    LeechBoxesInfoPacket(nullptr, 0, nullptr);  // no room awaits: dropped
}

TEST(RoomBoxes, GameFolderNames) {
    const std::pair<const char*, bool> cases[] = {
        {"puerta.pcx", true}, {"sub\\puerta.pcx", true}, {"a/b.pcx", true}, {"..x.pcx", true},
        {"", false}, {nullptr, false}, {"..", false}, {".", false}, {"a\\..\\..\\b", false},
        {"\\abs.pcx", false}, {"/abs", false}, {"C:x", false}, {"a\\\\b", false}, {"a\\", false},
    };
    for (auto [name, ok] : cases) EXPECT_EQ(IsGameFolderName(name), ok) << (name ? name : "(null)");
}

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
    r.Load(Record({boxes}));
    ASSERT_EQ(r.room.cameraCount, 1);
    for (WORD i = 0; i < std::size(cases); ++i) EXPECT_EQ(r.Box(0, i).active, cases[i].active) << cases[i].what;
}

TEST(BoxVariables, ChangesAndTogglesReactivateTheBoxes) {
    BoxSpec lever = Conditional({{1, 1}}, {});
    lever.actions = {{{{1, 0}}, 0, false}, {{{1, 0xffff}}, 3, false}};
    BoxRoom r({{1, 0}, {2, 7}});
    r.Load(Record({{lever}}));
    RoomBox& b = r.Box(0, 0);
    EXPECT_EQ(b.active, 0);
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
std::vector<SentPacket> Sent;

struct BoxActions : ::testing::Test {
    BoxActions() {
        plat::SetTestClock(100000);
        GamePacketSinkHook = [](UINT, WORD type, const BYTE* data, std::size_t size) {
            Sent.push_back({type, std::vector<std::uint8_t>(data, data + size)});
        };
        OwnPlayerId = 0x01020304;
        ServerVar1 = 900;
        Sent.clear();
    }
    ~BoxActions() override {
        GamePacketSinkHook = nullptr;
        plat::UseRealClock();
        TaquillaTime = 0;
        ServerVar1 = 0;
        FreeSuppliesInfo();
    }
};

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
    EXPECT_EQ(Sent[0].bytes, Hex("05 00 00 00 01 00 00 00 26 00 00 00 08 00 04 03 02 01 00 01 00 00"));
    EXPECT_EQ(Sent[1].bytes, Hex("06 00 00 00 00 00 00 00 26 00 00 00 08 00 04 03 02 01 01 00 00 00"));
    EXPECT_EQ(Sent[2].bytes, Hex("06 00 00 00 2a 00 00 00 26 00 00 00 08 00 04 03 02 01 01 02 00 00"));
}

TEST_F(BoxActions, TheTicketOfficeAsksForTheBank300MsAfterItsBoxUse) {
    BoxRoom r({{5, 0}});
    r.Load(Record({{WithAction("Taquilla", 5, 0), WithAction("TAQUILLA", 5, 1)}}));
    ExecuteUsarBox(&r.Box(0, 0));
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].type, 26);
    EXPECT_EQ(TaquillaBox, &r.Box(0, 0));
    EXPECT_EQ(TaquillaTime, 100000u);
    const std::pair<DWORD, DWORD> steps[] = {{150, 100000}, {150, 100000}, {1, 0}};
    for (auto [advance, pending] : steps) {
        plat::AdvanceTestClock(advance);
        OpenTaquilla(0);
        EXPECT_EQ(TaquillaTime, pending) << advance;
    }
    // A value other than 0: the bank at once, no box use.
    TaquillaTime = 7;
    ExecuteUsarBox(&r.Box(0, 1));
    EXPECT_EQ(TaquillaTime, 0u);
    EXPECT_EQ(Sent.size(), 1u);
}

TEST_F(BoxActions, SupplyBoxesOpenOnTheServerOrAreSearched) {
    // Supply 3 has an object with components, supply 4 one without, supply 5 none.
    CreateSupplyInfo(3);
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
    EXPECT_EQ(Sent[0].bytes, Hex("09 03 00 00"));
    EXPECT_EQ(Sent[1].bytes, Hex("0b 03 00 00"));
}

}  // namespace
