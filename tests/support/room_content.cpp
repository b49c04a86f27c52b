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
    w.u8(static_cast<BYTE>(box.outline.size()));
    for (const StandInPoint& p : box.outline) {
        w.f32(p.x);
        w.f32(p.y);
    }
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
        for (float v : a.usePoint) w.f32(v);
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

const std::vector<StandInObjectType>& SampleObjectCatalogue() {
    using namespace standin_object;
    // Names in Windows-1252, as the client shows them.
    static const std::vector<StandInObjectType> catalogue = [] {
        std::vector<StandInObjectType> c;
        auto add = [&c](WORD id, const char* name, const char* graphic, BYTE cls) -> StandInObjectType& {
            StandInObjectType t;
            t.id = id;
            t.name = name;
            t.graphic = graphic;
            t.objectClass = cls;
            c.push_back(t);
            return c.back();
        };
        auto weapon = [&](WORD id, const char* name, const char* graphic, BYTE weaponKind, BYTE level, BYTE cost,
                          std::int32_t damage, DWORD price, BYTE weight, WORD ammunition, WORD breakage) {
            StandInObjectType& t = add(id, name, graphic, kWeapon);
            t.requiredLevel = level;
            t.secondValue = cost;
            t.kind = 1;
            t.modifier = damage;
            t.basePrice = price;
            t.weight = weight;
            t.companion = ammunition;
            t.breakage = breakage;
            t.weaponKind = weaponKind;
        };
        auto armour = [&](WORD id, const char* name, const char* graphic, BYTE cls, std::int32_t protection,
                          BYTE weight, std::vector<std::pair<BYTE, DWORD>> modifiers) -> StandInObjectType& {
            StandInObjectType& t = add(id, name, graphic, cls);
            t.requiredLevel = 1;
            t.kind = 5;
            t.modifier = protection;
            t.basePrice = 10u * weight + 5;
            t.weight = weight;
            t.breakage = protection ? 5 : 0;
            t.weaponKind = protection ? 1 : 0;
            t.modifiers = std::move(modifiers);
            return t;
        };
        auto consumable = [&](WORD id, const char* name, const char* graphic, BYTE cls, BYTE kind,
                              std::int32_t amount, DWORD price, BYTE weight) -> StandInObjectType& {
            StandInObjectType& t = add(id, name, graphic, cls);
            t.kind = kind;
            t.modifier = amount;
            t.basePrice = price;
            t.weight = weight;
            return t;
        };
        add(kMoney, "unas monedas", "monedas", 0);
        weapon(2, "una espada", "espada", 2, 1, 3, 8, 40, 6, 0, 5);
        weapon(3, "una ballesta", "ballesta", 1, 2, 4, 10, 90, 5, 4, 3);
        weapon(5, "una maza", "maza", 3, 1, 4, 9, 35, 8, 0, 4);
        StandInObjectType& bolts = add(4, "unos virotes", "virotes", kAmmunition);
        bolts.basePrice = 1;
        bolts.weight = 1;
        bolts.flags = kFlagTenths;
        // Fight objects counted by their own number.
        consumable(6, "un frasco de \xe1" "cido", "frasco_acido", kChemical, 2, 12, 30, 2).breakage = 1000;
        consumable(7, "unas bombas de humo", "bombas_humo", kOwnAmmunitionChemical, 2, 5, 15, 2).secondValue = 2;
        // The game sets host their table when used.
        add(93, "un tablero de ajedrez", "ajedrez", kGameSet).weight = 3;
        add(94, "una baraja de p\xf3quer", "baraja_poquer", kGameSet).weight = 1;
        add(95, "un tablero de damas", "damas", kGameSet).weight = 3;
        add(96, "una baraja de mus", "baraja_mus", kGameSet).weight = 1;
        // Worn on the head: the sample characters carry one.
        armour(101, "un casco de cuero", "casco_cuero", kHead, 2, 3, {{1, 1}});
        consumable(102, "una poci\xf3n de salud", "pocion_salud", kFood, 1, 20, 12, 3);
        consumable(103, "un pan de centeno", "pan", kFood, 1, 5, 2, 4);
        consumable(104, "un ant\xed" "doto", "antidoto", kFood, 4, 10, 20, 2);
        consumable(105, "una infusi\xf3n de ortiga", "infusion", kFood, 11, 5, 8, 2);
        consumable(106, "un elixir de rapidez", "elixir", kOwnAmmunitionChemical, 13, 1, 60, 2);
        consumable(107, "un t\xf3nico", "tonico", kOwnAmmunitionChemical, 1, 15, 25, 2).requiredLevel = 2;
        armour(110, "un peto de cuero", "peto", kChest, 4, 8, {{3, 1}});
        armour(111, "unas grebas de cuero", "grebas", kLegs, 2, 4, {});
        armour(112, "unas botas de viaje", "botas", kFeet, 1, 3, {{100, 2}});
        armour(113, "unos brazales de cuero", "brazales", kArms, 1, 2, {});
        armour(114, "unos guantes de cuero", "guantes", kHands, 1, 1, {{101, 1}});
        armour(115, "un cintur\xf3n ancho", "cinturon", kWaist, 1, 1, {});
        armour(116, "una camisa de lino", "camisa", kShirt, 0, 2, {{2, 1}});
        armour(117, "unos pantalones de lino", "pantalones", kTrousers, 0, 2, {});
        // Only for class 0, from level 5.
        StandInObjectType& helm = armour(118, "un yelmo de hierro", "yelmo", kHead, 5, 9, {{1, 2}, {1, 7}});
        helm.requiredLevel = 5;
        helm.weaponKind = 2;
        helm.classMask = 0x0001;
        consumable(120, "una bolsa de cuero", "bolsa", kBag, 14, 50, 15, 1);
        consumable(121, "un libro de viaje", "libro", kBook, 0, 1, 10, 2);
        StandInObjectType& ring = add(130, "un anillo del rey", "anillo", kQuestObject);
        ring.flags = kFlagUnique | kFlagNotStorable;
        ring.weight = 1;
        StandInObjectType& key = add(131, "una llave de la celda", "llave", kQuestObject);
        key.flags = kFlagUnique;
        key.weight = 1;
        return c;
    }();
    return catalogue;
}

const StandInObjectType* FindObjectType(const std::vector<StandInObjectType>& catalogue, WORD id) {
    for (const StandInObjectType& t : catalogue)
        if (t.id == id) return &t;
    return nullptr;
}

std::vector<BYTE> WriteObjectsInfo(const std::vector<StandInObjectType>& catalogue) {
    std::vector<std::string> graphics;
    std::vector<WORD> indexes;
    for (const StandInObjectType& t : catalogue) indexes.push_back(NameIndex(graphics, t.graphic));
    PacketWriter w;
    WriteNames(w, graphics);
    w.u32(static_cast<DWORD>(catalogue.size()));
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const StandInObjectType& t = catalogue[i];
        w.u16(t.id);
        w.netString(t.name.c_str());
        w.u16(indexes[i]);
        w.u8(t.objectClass);
        w.u8(t.requiredLevel);
        w.u8(t.secondValue);
        w.u8(t.kind);
        w.i32(t.modifier);
        w.u32(t.basePrice);
        w.u8(t.weight);        // byte 36
        w.u16(t.companion);    // the ammunition id
        w.u16(t.breakage);     // value 40
        w.u16(0);              // value 42
        w.u8(t.flags);
        w.u16(t.classMask);
        w.u8(0);               // byte 45
        w.u8(t.weaponKind);    // byte 44
        w.u8(static_cast<BYTE>(t.modifiers.size()));
        for (const auto& [stat, value] : t.modifiers) {
            w.u8(stat);
            w.u32(value);
        }
    }
    return w.bytesOut();
}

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
        {502, "Mercader1", "el escribano Berto", 5, 0, 37},  // keeps the register of the clans
        {503, "Mercader1", "herrero Tomás", 1, 0},
    };
    const StandInSupplyObject sword{2, "espada", {{2, 1}}};  // object type 1 is money
    c.supplies = {
        // A chest keeps what players put in it: a store, opened as a container.
        {1, "cofre", 4, 0, 25, {sword}},
        {2, "tienda de Aldo", 0, 1, 0, {{2, "espada", {}}}},
        {3, "botín", 3, 0, 10, {sword}},
    };
    StandInRoomContent cell;
    cell.mapId = 1;
    cell.vars = {{100, 1}, {101, 1}};
    // Where the start point's camera shows each whole, with no label over
    // another figure: that camera shows a standing figure whole only about as
    // far off as the start point (nearer, its feet go under the chat panel;
    // farther, its head over the top edge). The vendor stands by the east
    // wall right of the door, facing the start point: the start point's
    // camera shows him whole beside the door, clear of the corpse's label
    // however the corpse lies, and the other camera, whose lens is just
    // beside him, does not show him (by the stool he stood before that lens
    // and hid the anvil).
    cell.vendors = {{1, "tendero Aldo", 501, 180.0f, 0.0f, -90.0f, 110.0f, 0, 2002, 2}};
    cell.mobs = {
        // In the back corner, facing the start point.
        {7001, 500, 0, 180.0f, 0.0f, 130.0f, 40.0f, 3003, 3},
        // Left of the bunk's ramp: a corpse lies turned at random, reaching up
        // to 96 ahead of its place, and stays above the chat panel with its
        // label off the others' figures whichever way it lies.
        {7002, 500, 24, -56.0f, 0.0f, 60.0f, 0.0f, 3004, 3},
    };
    // The boxes lie on camera A's picture over the furniture of their names
    // (tools/sample-game/rooms/CELDA_A.room): each outline is the outline of
    // the furniture as that camera shows it, and the player uses each from the
    // floor before it.
    const auto box = [](const char* name, std::vector<StandInBoxAction> actions, std::vector<StandInPoint> outline) {
        StandInBox b;
        b.name = name;
        b.actions = std::move(actions);
        b.outline = std::move(outline);
        return b;
    };
    const StandInBox taquilla = box("TAQUILLA", {{{{100, 0}}, 0, {-150.0f, 0.0f, 20.0f}}},
                                    {{170, 135}, {208, 129}, {239, 191}, {242, 240}, {196, 259}, {186, 251}, {173, 204}});
    const StandInBox cofre = box("cofre", {{{{var1, 1}, {0, 1001}}, 0, {-85.0f, 0.0f, -60.0f}}},
                                 {{135, 265}, {170, 251}, {176, 254}, {189, 266}, {194, 272}, {200, 306}, {167, 322},
                                  {161, 318}, {149, 304}, {137, 272}});
    StandInBox palanca{"palanca", 0, StandInBoxRect{300, 200, 32, 48}, {{101, 1}}, {{{{101, 0xffff}}, 0}},
                       StandInBoxAnim{"palanca.pcx", 6, 300, 200, 4, 32, 48, {0, 1, 2, 3, 2, 1}}};
    cell.cameras = {{taquilla, cofre, palanca}, {}};
    // Shops, quests and combining: the shop also sells a mace and rye bread;
    // an anvil turns two health potions into a tonic; the smith in the
    // corridor asks for a leather helmet and gives a leather bag (a quest is
    // given by a character: its window bears the quester's name). The notice
    // board over the bunk only shows its name.
    c.supplies[1].objects.push_back({5, "maza", {}});
    c.supplies[1].objects.push_back({103, "pan de centeno", {}});
    c.supplies.push_back({4, "yunque", 2, 5, 0, {{107, "tónico", {{102, 2}}}}});
    c.supplies.push_back({5, "encargos del herrero", 1, 3, 0, {{120, "Un casco para el herrero", {{101, 1}}, 3}}});
    cell.cameras[0].push_back(box("yunque", {{{{var1, 4}, {0, 1005}}, 0, {-55.0f, 0.0f, -30.0f}}},
                                  {{248, 265}, {258, 261}, {282, 277}, {283, 291}, {282, 307}, {266, 317}, {254, 307}}));
    cell.cameras[0].push_back(box("tablon", {}, {{295, 109}, {341, 117}, {339, 179}, {297, 166}}));
    StandInRoomContent corridor;
    corridor.mapId = 2;
    // Before the stone bench, facing the door from the cell, where the
    // corridor's first camera shows him whole.
    corridor.vendors = {{2, "herrero Tomás", 503, -40.0f, 0.0f, -50.0f, 123.0f, 0, 1006, 5}};
    // The clans' registrar stands by the bench too, a step aside.
    corridor.mobs = {{7101, 502, 0, -10.0f, 0.0f, -25.0f, 135.0f, 0, 0}};
    c.rooms = {cell, corridor};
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
        w.u16(t.service);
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
            w.u16(o.textId);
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
