#pragma once
// What a game server puts in its rooms besides the players: the object types,
// the NPC types,
// the supplies, and per room its variables, vendors, mobs and boxes; with the
// writers of their tables (BOTSINFO, SUPPLIESINFO unpacked, the boxes record
// of BOXESINFO, the mob list of a room's data) in the layouts the client
// reads. The stand-in game server sends them; tests build fixtures with them.
// SampleRoomContent() is the content of the sample game folder.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

// An object type of OBJECTSINFO, with the meanings the game gives its fields.
// Its picture is DATA\OBJETOS\<graphic>.PCX (tools/objectart draws one for
// every type of the sample catalogue).
struct StandInObjectType {
    WORD id = 0;
    std::string name;     // article first: the short name leaves out the first word
    std::string graphic;  // the picture's name without ".PCX"
    BYTE objectClass = 0;
    BYTE requiredLevel = 0;
    BYTE secondValue = 0;  // the fight's action-point cost
    BYTE kind = 0;
    std::int32_t modifier = 0;  // a consumable's amount, a bag's capacity, a book's number
    DWORD basePrice = 0;
    BYTE weight = 0;        // tenths for classes 3 and 5 and with flag bit 2
    WORD companion = 0;     // the ammunition (or other object) that goes with it
    WORD breakage = 0;      // a percentage; 1000 on a fight object counted by its own number
    BYTE weaponKind = 0;    // class 1: 1 shooting, 2 cutting, 3 blunt; armour: its protection kind
    BYTE flags = 0;         // bit 0 unique, bit 1 not storable or sellable, bit 2 weight in tenths
    WORD classMask = 0xffff;
    std::vector<std::pair<BYTE, DWORD>> modifiers;  // {stat, value}: 1..99 attribute + 1, 100.. skill + 100
};

// Object classes and the slots that wear them.
namespace standin_object {
constexpr WORD kMoney = 1;
constexpr BYTE kWeapon = 1, kChemical = 2, kFood = 3, kOwnAmmunitionChemical = 4, kBag = 7, kGameSet = 8,
               kBook = 17, kAmmunition = 18, kQuestObject = 19;
constexpr BYTE kLegs = 10, kChest = 11, kHead = 12, kFeet = 13, kArms = 14, kHands = 15, kWaist = 16,
               kShirt = 20, kTrousers = 21;
constexpr BYTE kFlagUnique = 1, kFlagNotStorable = 2, kFlagTenths = 4;
}  // namespace standin_object

// The sample catalogue: money (1), weapons of the three kinds and of the two
// chemical classes, ammunition, a piece for each of the nine worn slots, a bag,
// a book, consumables, the game sets 93 to 96 and unique objects; every object
// the sample characters carry (101 and 102) and the supplies hold (2).
const std::vector<StandInObjectType>& SampleObjectCatalogue();
// The type of that id in a catalogue, or null.
const StandInObjectType* FindObjectType(const std::vector<StandInObjectType>& catalogue, WORD id);
// OBJECTSINFO unpacked: the graphic names (each once), then the records.
std::vector<BYTE> WriteObjectsInfo(const std::vector<StandInObjectType>& catalogue);

// An NPC type of BOTSINFO: its aspect id, the model set it is drawn with
// (DATA\BOTS\<model>_0..2.QLN), its name, level, aggression kind (0..5) and
// the service it offers (0 none, 37 the clan registrar's).
struct StandInNPCType {
    WORD aspectId = 0;
    std::string model;
    std::string name;
    BYTE level = 0;
    BYTE aggression = 0;
    WORD service = 0;
};

// An object a supply holds, with its components (id, amount).
struct StandInSupplyObject {
    WORD objectId = 0;
    std::string name;
    std::vector<std::pair<WORD, DWORD>> components;
    // A quest's supplies text (counted from 1; value 30 of the record), 0 none.
    WORD textId = 0;
};
// A supply of SUPPLIESINFO (type 0 shop, 1 quest, 2 combinator, 3 container,
// 4 store), with the money the server gives when it opens.
struct StandInSupply {
    WORD id = 0;
    std::string name;
    BYTE type = 0;
    WORD vendorTextId = 0;
    DWORD money = 0;
    std::vector<StandInSupplyObject> objects;
};

// A variable pair of a box: a condition (variable equals value) or what an
// action sets.
using StandInVarValue = std::pair<DWORD, DWORD>;
struct StandInBoxAction {
    std::vector<StandInVarValue> vars;  // at most 3
    WORD objectId = 0;                  // 0: done with no object
    float usePoint[3] = {0, 0, 0};      // where the player stands to use it; 0, 0, 0: found from the screen
};
// A box's animation: its strip in GFX\ANIM2D, frames of frameWidth x
// frameHeight side by side, played in sequence at speed, drawn at (x, y).
struct StandInBoxAnim {
    std::string strip;
    BYTE speed = 0;
    std::int32_t x = 0, y = 0;
    BYTE frames = 0;
    std::int32_t frameWidth = 0, frameHeight = 0;
    std::vector<BYTE> sequence;
};
struct StandInBoxRect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};
struct StandInPoint {
    float x = 0, y = 0;
};
// A box of a camera view: active always, or while its conditions (at most 3,
// all of them) hold. Its screen area is its outline when it has one (the
// client then tests the pointer against the outline only), else its rect.
struct StandInBox {
    std::string name;
    BYTE layer = 0;
    std::optional<StandInBoxRect> rect;
    std::vector<StandInVarValue> conditions;
    std::vector<StandInBoxAction> actions;
    std::optional<StandInBoxAnim> anim;
    std::vector<StandInPoint> outline = {};  // at most 255 points
};

// A mob of a room's data (1053) or entering by the script.
struct StandInMob {
    DWORD id = 0;
    WORD aspectId = 0;
    BYTE botStatus = 0;  // 24: a corpse
    float x = 0, y = 0, z = 0, heading = 0;  // heading in degrees
    DWORD lootUniqueId = 0;
    WORD lootSupplyId = 0;
};
// A vendor of a room's block.
struct StandInVendor {
    WORD id = 0;
    std::string name;
    WORD aspectId = 0;
    float x = 0, y = 0, z = 0, heading = 0;
    BYTE status = 0;
    DWORD uniqueSupplyId = 0;
    WORD supplyId = 0;
};

// What one room holds.
struct StandInRoomContent {
    DWORD mapId = 0;
    std::vector<StandInVarValue> vars;  // the room's variables and their first values
    std::vector<StandInVendor> vendors;
    std::vector<StandInMob> mobs;
    std::vector<std::vector<StandInBox>> cameras;  // the box lists, camera by camera
};

struct StandInContent {
    DWORD supplyVar = 9000;  // SERVERPARAMS Var1: a box action on it opens a supply
    std::vector<StandInNPCType> npcTypes;
    std::vector<StandInSupply> supplies;
    std::vector<StandInRoomContent> rooms;

    const StandInRoomContent* Room(DWORD mapId) const;
    const StandInSupply* Supply(WORD id) const;
};

// The sample game folder's content: the vendors "tendero Aldo" and "herrero
// Tomás" and the mobs of CELDA_A, its boxes "TAQUILLA", "cofre", "yunque",
// "tablon" and "palanca", and their supplies; the clans' registrar "el
// escribano Berto" in PASILLO.
StandInContent SampleRoomContent();

// BOTSINFO unpacked: the model names, the NPC names, the records.
std::vector<BYTE> WriteBotsInfo(const std::vector<StandInNPCType>& types);
// SUPPLIESINFO unpacked.
std::vector<BYTE> WriteSuppliesInfo(const std::vector<StandInSupply>& supplies);
// The boxes record of BOXESINFO (what follows its packed flag, unpacked).
std::vector<BYTE> WriteBoxesRecord(const std::vector<std::vector<StandInBox>>& cameras);
// The mob list of a room's data (notification 1053).
std::vector<BYTE> WriteRoomMobs(const std::vector<StandInMob>& mobs);
