#include "room_content.h"

#include "client/net/GameNetworkPackets/PacketIO.h"

namespace {

constexpr BYTE kConditionAnd = 1;

// The NUL-terminated names of a table, in first-seen order, and an entry's index.
WORD NameIndex(std::vector<std::string>& names, const std::string& name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<WORD>(i);
    names.push_back(name);
    return static_cast<WORD>(names.size() - 1);
}

void WriteNames(PacketWriter& w, const std::vector<std::string>& names) {
    w.u16(static_cast<WORD>(names.size()));
    for (const std::string& n : names) w.netString(n.c_str());
}

// Variable pairs; ops between them (conditions) when asked.
void WritePairs(PacketWriter& w, const std::vector<StandInVarValue>& pairs, bool ops) {
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        w.u32(pairs[i].first);
        w.u32(pairs[i].second);
        if (ops && i + 1 < pairs.size()) w.u8(kConditionAnd);
    }
}

void WriteBox(PacketWriter& w, const StandInBox& box) {
    w.netString(box.name.c_str());
    w.u8(box.layer);
    w.u8(0);  // no outline points
    w.u8(box.rect ? 1 : 0);
    if (box.rect) {
        w.i32(box.rect->x);
        w.i32(box.rect->y);
        w.i32(box.rect->width);
        w.i32(box.rect->height);
    }
    w.u8(0);            // an ordinary box
    w.u32(0xffffffff);  // no value
    w.u8(box.conditions.empty() ? 1 : 0);
    if (!box.conditions.empty()) {
        w.u8(static_cast<BYTE>(box.conditions.size()));
        WritePairs(w, box.conditions, true);
        w.u32(0);  // no second group
        w.u8(0);
        w.u8(0);
        w.u32(0);
        w.u8(0);
    }
    w.u8(static_cast<BYTE>(box.actions.size()));
    if (!box.actions.empty()) w.u8(0);
    for (const StandInBoxAction& a : box.actions) {
        w.u8(static_cast<BYTE>(a.vars.size()));
        WritePairs(w, a.vars, false);
        w.u16(a.objectId);
        w.u32(0);
        w.u32(0);
        w.u8(0);  // no extra values
        for (int i = 0; i < 3; ++i) w.f32(0.0f);  // used from the screen
    }
    if (!box.anim) {
        w.u8(0);  // no strip
        return;
    }
    const StandInBoxAnim& anim = *box.anim;
    w.netString(anim.strip.c_str());
    w.u8(anim.speed);
    w.u8(0);
    w.i32(anim.x);
    w.i32(anim.y);
    w.u8(anim.frames);
    for (BYTE f = 0; f < anim.frames; ++f) {
        w.i32(f * anim.frameWidth);
        w.i32(0);
        w.i32(anim.frameWidth);
        w.i32(anim.frameHeight);
    }
    w.u16(static_cast<WORD>(anim.sequence.size()));
    for (BYTE frame : anim.sequence) w.u8(frame);
}

}  // namespace

const StandInRoomContent* StandInContent::Room(DWORD mapId) const {
    for (const StandInRoomContent& r : rooms)
        if (r.mapId == mapId) return &r;
    return nullptr;
}

const StandInSupply* StandInContent::Supply(WORD id) const {
    for (const StandInSupply& s : supplies)
        if (s.id == id) return &s;
    return nullptr;
}

StandInContent SampleRoomContent() {
    StandInContent c;
    const DWORD var1 = c.supplyVar;
    c.npcTypes = {
        // Article first: a mob's label leaves out the first word of its name.
        {500, "Lobo", "un lobo gris", 3, 5},  // attacks whoever it sees
        {501, "Tendero", "tendero Aldo", 1, 0},
    };
    const StandInSupplyObject sword{2, "espada", {{2, 1}}};  // object type 1 is money
    c.supplies = {
        {1, "cofre", 3, 0, 25, {sword}},
        {2, "tienda de Aldo", 0, 1, 0, {{2, "espada", {}}}},
        {3, "botín", 3, 0, 10, {sword}},
    };
    StandInRoomContent cell;
    cell.mapId = 1;
    cell.vars = {{100, 1}, {101, 1}};
    // Where the start point's camera shows each whole, with no label over
    // another figure: that camera shows a standing figure whole only about as
    // far off as the start point (nearer, its feet go under the chat panel;
    // farther, its head over the top edge). The vendor stands beside the start
    // point, by the stool, facing it.
    cell.vendors = {{1, "tendero Aldo", 501, 73.0f, 0.0f, -76.0f, 135.0f, 0, 2002, 2}};
    cell.mobs = {
        // In the back corner, facing the start point.
        {7001, 500, 0, 180.0f, 0.0f, 130.0f, 40.0f, 3003, 3},
        // Before the bunk's ramp: a corpse lies turned at random, and its label
        // stays off the others' figures whichever way it lies.
        {7002, 500, 24, -10.0f, 0.0f, 44.0f, 0.0f, 3004, 3},
    };
    StandInBox taquilla{"TAQUILLA", 0, StandInBoxRect{40, 120, 80, 100}, {}, {{{{100, 0}}, 0}}, std::nullopt};
    StandInBox cofre{"cofre", 0, StandInBoxRect{420, 300, 60, 40}, {}, {{{{var1, 1}, {0, 1001}}, 0}},
                     std::nullopt};
    StandInBox palanca{"palanca", 0, StandInBoxRect{300, 200, 32, 48}, {{101, 1}}, {{{{101, 0xffff}}, 0}},
                       StandInBoxAnim{"palanca.pcx", 6, 300, 200, 4, 32, 48, {0, 1, 2, 3, 2, 1}}};
    cell.cameras = {{taquilla, cofre, palanca}, {}};
    c.rooms = {cell};
    return c;
}

std::vector<BYTE> WriteBotsInfo(const std::vector<StandInNPCType>& types) {
    std::vector<std::string> models, names;
    std::vector<std::pair<WORD, WORD>> indexes;
    for (const StandInNPCType& t : types) indexes.emplace_back(NameIndex(models, t.model), NameIndex(names, t.name));
    PacketWriter w;
    WriteNames(w, models);
    WriteNames(w, names);
    w.u32(static_cast<DWORD>(types.size()));
    for (std::size_t i = 0; i < types.size(); ++i) {
        const StandInNPCType& t = types[i];
        w.u16(t.aspectId);
        w.u16(indexes[i].first);
        w.u16(indexes[i].second);
        w.u8(0);
        for (int v = 0; v < 7; ++v) w.u32(v == 5 ? t.level : 0);  // the sixth value holds the level
        w.u8(t.aggression);
        w.u16(0);  // no entries
        w.u16(0);
        w.u16(0);  // no pacifying object
        w.u16(0);
        w.u8(0);
        w.u16(0);
    }
    return w.bytesOut();
}

std::vector<BYTE> WriteSuppliesInfo(const std::vector<StandInSupply>& supplies) {
    PacketWriter w;
    w.u16(0);
    w.u16(static_cast<WORD>(supplies.size()));
    for (const StandInSupply& s : supplies) {
        w.u16(s.id);
        w.netString(s.name.c_str());
        for (int i = 0; i < 3; ++i) w.u8(0);  // no opening hours
        w.u8(s.type);
        w.u16(s.vendorTextId);
        w.u8(0);
        w.u8(0);
        w.u16(0);
        w.u16(static_cast<WORD>(s.objects.size()));
        for (const StandInSupplyObject& o : s.objects) {
            w.u16(o.objectId);
            for (int i = 0; i < 6; ++i) w.u8(0);  // required level 0
            w.netString(o.name.c_str());
            w.u16(0);
            w.u16(0xffff);  // every class
            w.u16(0);
            w.u16(0);
            w.u8(0);
            w.u16(static_cast<WORD>(o.components.size()));
            for (const auto& [id, amount] : o.components) {
                w.u16(id);
                w.u32(amount);
            }
            w.u16(0);  // no extras
        }
    }
    return w.bytesOut();
}

std::vector<BYTE> WriteBoxesRecord(const std::vector<std::vector<StandInBox>>& cameras) {
    PacketWriter w;
    w.u8(static_cast<BYTE>(cameras.size()));
    for (const std::vector<StandInBox>& camera : cameras) {
        w.u16(static_cast<WORD>(camera.size()));
        for (const StandInBox& box : camera) WriteBox(w, box);
    }
    return w.bytesOut();
}

std::vector<BYTE> WriteRoomMobs(const std::vector<StandInMob>& mobs) {
    PacketWriter w;
    w.u16(static_cast<WORD>(mobs.size()));
    for (const StandInMob& m : mobs) {
        w.u32(m.id);
        w.u16(m.aspectId);
        w.u16(0);  // in no activity
        w.u8(0);
        w.u8(0);
        w.u8(m.botStatus);
        w.f32(m.x);
        w.f32(m.y);
        w.f32(m.z);
        w.f32(m.heading);
        w.u32(m.lootUniqueId);
        w.u16(m.lootSupplyId);
    }
    return w.bytesOut();
}
