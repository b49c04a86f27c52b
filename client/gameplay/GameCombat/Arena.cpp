// The arena of a fight: the arena table by room, the arena zone with its four
// sides of 16 slots, the fighters' entities moved into the combat world and
// back, the hen of a fighter who left, the combat camera, the turn marker, the
// rising numbers, the name labels, the buff particles and the scene's frame.

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Lights.h"
#include "Orvane/Object.h"
#include "Orvane/Render.h"
#include "Orvane/SkinnedComplex.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "Orvane/World.h"
#include "client/gameplay/GameCombat.h"
#include "client/world/StateLoop.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkNPC.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/HoverText.h"
#include "client/toolkit/TextLabel.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/services/settings.h"
#include "Orvane/AppFrame.h"
#include "Orvane/ComplexQln.h"
#include "Orvane/Memory.h"
#include "client/world/WorldHooks.h"
#include "client/world/blood.h"
#include "client/world/effects.h"
#include "client/world/entity.h"
#include "client/world/fx.h"
#include "client/world/particle.h"
#include "client/world/sys_entity.h"
#include "client/world/zone.h"
#include "engine3D/Detail.h"
#include "platform/rand.h"

// Compared by address, not by text: DropCombatArenaForRoom keeps the arena zone only while this is
// the very pointer GetCombatArenaForRoom returns. Point it only at a string that lives as long as
// the table.
const char* CombatArenaName = nullptr;

namespace {

constexpr float kPi = 3.14159265f, kFullCircle = 6.2831853f;

// ---- The arena table ----
struct CombatArenaEntry {
    // Both strings are the entry's own copies, released by FreeCombatArenaTable. Two rooms of one
    // arena therefore hold equal names at different addresses.
    char* room = nullptr;
    char* arena = nullptr;
    BYTE used = 0;
    CombatArenaEntry* next = nullptr;
};
CombatArenaEntry* ArenaHead = nullptr;
CombatArenaEntry* ArenaTail = nullptr;
const char kDefaultArena[] = "COMBATEVISITAS";

// One arena and the rooms that fight in it. InitCombatArenaTable splits the list at the blanks, so
// a room name cannot contain one.
struct ArenaGroup {
    const char* arena;
    const char* rooms;  // blank-separated
};
const ArenaGroup kArenaGroups[] = {
    {"COMBATEENFERMERIA", "Salacamas Enfermeria Morgue"},
    {"COMBATEPASILLOENFERMERIA", "Corredor Corredor_b"},
    {"COMBATEWC", "WCEnfermeria WCseguridad Aseos salafuncionarioswc Aseos_B wcbooking"},
    {"COMBATEPASILLOSEGURIDAD", "corredorguardias PasilloComedor_a PasilloComedor_b corredortalleres pasilloa"},
    {"COMBATEOFICINAS", "jefeseguridad personalseguridad salacamaras"},
    {"COMBATEDESPACHOS", "salatv Registro Recepcion Oficina Despacho Pasillo"},
    {"COMBATEGIMNASIO", "Gimnasio"},
    {"COMBATEVISITAS",
     "Visitas_a Visitas_b Visitas_c lavanderia Capilla PasilloCapilla corredorbasurero entradaa proyeccion "
     "pasillocine salafuncionarios pasillosalafuncionarios salafuncionariostrastos locutorio pasilloazotea "
     "recreo_p pasilloeconomato cuerpodeguardiaa cuerpodeguardiab"},
    {"COMBATECOMEDOR", "Comedor recreo_a recreo_b"},
    {"COMBATEPASILLOLAVANDERIA", "pasillolavanderia SotanoA SotanoB SotanoC SotanoD SotanoE escaleraazotea algibe"},
    {"COMBATECOCINA", "Cocina Limpieza"},
    {"COMBATECAMARA", "Antecamara Camara"},
    {"COMBATEBIBLIOTECA", "Biblioteca"},
    {"COMBATECARPINTERIA", "Taller"},
    {"COMBATEALFARERIA", "alfareria"},
    {"COMBATEMECANICOS", "mecanicos"},
    {"COMBATEALMACEN", "trastostaller Al_almacen"},
    {"COMBATEPATIO", "Patio_A Patio_B"},
    {"COMBATERECREO2", "Al_pasillo Recreo2_P Recreo2_B economato"},
    {"COMBATEPABELLON", "Pabellon"},
    {"COMBATEPASILLOCALABOZO",
     "pasillocalabozo_a calabozo_A calabozo_B calabozo_C calabozo_D calabozo_E calabozo_f calabozo_g calabozo_h "
     "calabozo_i calabozo_j calabozo_k pasillocalabozo_b pasillocalabozo_c"},
    {"COMBATEDEXTERIOR", "basurero distribuidorexterior patioazotea"},
    {"COMBATESALAMAQUINAS", "salamaquinas"},
    {"COMBATEALCANTARILLAS", "alcantarillas"},
    {"COMBATECINE", "pantalla"},
    {"COMBATEAZOTEA", "azotea"},
    {"COMBATEAUTOCARES", "patioentrada patioautocares"},
    {"COMBATEPASILLOENTRADA", "pasilloentrada_a pasilloentrada_b pasilloentrada_c"},
    {"COMBATEBOOKING", "nbooking"},
    {"COMBATEDUCHAS", "nduchasbooking"},
};

// ---- The start-up models ----
COMPLEX* BloodModels[5] = {};
COMPLEX* HenTemplate = nullptr;
COMPLEX* ShadowTemplate = nullptr;
ANIMATION* HenAnimation = nullptr;
// Made by LoadCombatFX at the start of a fight and destroyed by FreeCombatFX, unlike the models
// above, which are loaded once by LoadCombatModels.
Fx* TurnMarker = nullptr;
int CombatLightSlot = -1;

// Does not return, so callers go on without a fallback once the failed condition has been tested.
[[noreturn]] void Fatal115(const char* where) { AbortGame(GetText(6), GetFormat(115, "%s"), where); }
[[noreturn]] void Fatal14(const char* file) { AbortGame(GetText(6), GetFormat(14, "%s"), file); }

bool ValidRecord(int record) { return record >= 0 && record < kFighterRecords; }

// Null for a team that has no side yet or a slot outside 0 to 15. The getters rely on this, while
// the setters write to side 0 when the team has no side.
TeamSlot* SlotOf(int team, int slot) {
    const int side = SideOfTeam(team);
    if (side < 0 || slot < 0 || slot >= kSideSlots) return nullptr;
    return &Combat.CombatTeamSlots[side][slot];
}

void CopyPoint(float* out, const float* in) {
    out[0] = in[0], out[1] = in[1], out[2] = in[2];
}
void SetUnset(float* out) { out[0] = out[1] = out[2] = kCombatUnset; }

// Enters a team into the first unused side; -1 when every side is taken.
int EnterTeam(int team) {
    // A team that already has a side keeps it, so entering it again changes nothing. With
    // TeamOrder at {2, 255, 255, 255}, team 2 gives side 0 again, while team 0 takes side 1.
    const int side = SideOfTeam(team);
    if (side >= 0) return side;
    for (int s = 0; s < kCombatSides; ++s)
        if (Combat.TeamOrder[s] == 255) {
            Combat.TeamOrder[s] = static_cast<BYTE>(team);
            return s;
        }
    return -1;
}

// A fighter's team and a free slot on its side (fatal without either, named by where).
int TakeSlot(int record, const char* where) {
    // FighterTeam gives -1 for a free record, which ends the game here. The team has to be entered
    // before FindFreeSlot, which finds nothing for a team without a side.
    const int team = FighterTeam(record);
    if (team < 0 || team > 3 || EnterTeam(team) < 0) Fatal115(where);
    const int slot = FindFreeSlot(team);
    if (slot < 0) Fatal115(where);
    // The slot and the record point at each other from here on. Code that gives a slot up must
    // clear both, as RemoveFighterEntity and ReleaseFighterSlotOfEntity do.
    SetSlotFighter(team, slot, record);
    CombatPlayers[record].arenaSlot = slot;
    return team;
}

void MoveModel(COMPLEX* model, WORLD* world) {
    // A model already in the target world is left alone, so it is not added to that world twice. A
    // null world only takes the model out of the one it is in.
    if (!model || model->world == world) return;
    if (model->world) model->world->RemoveComplex(model);
    if (world) world->AddComplex(model);
}

void PlaceEntity(ENTITY* e, const float* p) {
    // The entity and its model each hold a position, and FloorY holds the height it stands on. All
    // three change together so that the entity does not stay at the floor height of the place it
    // left.
    e->position = VECTOR(p[0], p[1], p[2]);
    if (e->model) e->model->position = e->position;
    e->FloorY = p[1];
}

float Length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// A skinned model loaded into a world (shown or not by the flags); null when it does not load.
COMPLEX* LoadSkinned(WORLD* world, const char* path, std::uint32_t flags) {
    // The model joins the world only after its file has loaded, so a failed load can delete it at
    // once without removing it from anywhere.
    if (!world) return nullptr;
    auto* model = MemNew<SKINNEDCOMPLEX>("GameCombat", __LINE__);
    if (!model) return nullptr;
    if (!model->Load(path, flags)) {
        MemDelete(model);
        return nullptr;
    }
    world->AddComplex(model);
    return model;
}

// Only forgets the pointers; nothing is deleted here. LoadCombatModels calls it first so that no
// pointer of an earlier load remains if a later step fails.
void FreeCombatModels() {
    for (COMPLEX*& m : BloodModels) m = nullptr;
    HenTemplate = ShadowTemplate = nullptr;
    HenAnimation = nullptr;
}

}  // namespace

// ---- Teams and slots ----

int SideOfTeam(int team) {
    // Keeps -1 (a free record) and 255 (an unused side) from being looked up; without the range
    // check, 255 would match the first unused side as if it were a team.
    if (team < 0 || team > 4) return -1;
    for (int s = 0; s < kCombatSides; ++s)
        if (Combat.TeamOrder[s] == team) return s;
    return -1;
}

void SetSlotFighter(int team, int slot, int record) {
    // A team without a side falls back to side 0. Code that clears a slot therefore first checks
    // with GetSlotFighter that the record really holds it; otherwise it could empty another team's
    // slot.
    const int side = SideOfTeam(team) < 0 ? 0 : SideOfTeam(team);
    if (slot >= 0 && slot < kSideSlots) Combat.CombatTeamSlots[side][slot].fighter = record;
}
int GetSlotFighter(int team, int slot) {
    const TeamSlot* s = SlotOf(team, slot);
    return s ? s->fighter : -1;
}
void SetSlotPosition(int team, int slot, const float* p) {
    const int side = SideOfTeam(team) < 0 ? 0 : SideOfTeam(team);
    if (slot >= 0 && slot < kSideSlots) CopyPoint(Combat.CombatTeamSlots[side][slot].position, p);
}
void GetSlotPosition(int team, int slot, float* out) {
    const TeamSlot* s = SlotOf(team, slot);
    if (s) CopyPoint(out, s->position);
    else SetUnset(out);
}
void SetSlotLookPoint(int team, int slot, const float* p) {
    const int side = SideOfTeam(team) < 0 ? 0 : SideOfTeam(team);
    if (slot >= 0 && slot < kSideSlots) CopyPoint(Combat.CombatTeamSlots[side][slot].lookPoint, p);
}
void GetSlotLookPoint(int team, int slot, float* out) {
    const TeamSlot* s = SlotOf(team, slot);
    if (s) CopyPoint(out, s->lookPoint);
    else SetUnset(out);
}
// The lowest free slot wins, so fighters fill a side in the order they are inserted, and a slot
// given up is the first to be used again if none below it is free.
int FindFreeSlot(int team) {
    const int side = SideOfTeam(team);
    if (side < 0) return -1;
    for (int n = 0; n < kSideSlots; ++n)
        if (Combat.CombatTeamSlots[side][n].fighter == -1) return n;
    return -1;
}

void InitSlotsCombat3D(ZONE* zone) {
    for (int s = 0; s < kCombatSides; ++s)
        for (int n = 0; n < kSideSlots; ++n) {
            // All slots are emptied as well as placed, so this has to run before any fighter is
            // inserted; a later call would lose who stands where.
            TeamSlot& slot = Combat.CombatTeamSlots[s][n];
            slot.fighter = -1;
            SetUnset(slot.position);
            SetUnset(slot.lookPoint);
            char name[8], look[8];
            // Side 0, slot 0 reads dummies "A01" and "A_01"; side 3, slot 15 reads "D16" and
            // "D_16". The first is where the fighter stands, the second what it looks at.
            std::snprintf(name, sizeof name, "%c%02d", 'A' + s, n + 1);
            std::snprintf(look, sizeof look, "%c_%02d", 'A' + s, n + 1);
            const DUMMY* at = zone && zone->scene ? zone->scene->FindDummy(name) : nullptr;
            const DUMMY* to = zone && zone->scene ? zone->scene->FindDummy(look) : nullptr;
            // Each of the 64 slots needs both of its dummies. An arena scene that lacks a single
            // one ends the game, even if the fight would never fill that slot.
            if (!at || !to) Fatal115("InitSlotsCombat3D");
            const float p[3] = {at->position.x, at->position.y, at->position.z};
            const float q[3] = {to->position.x, to->position.y, to->position.z};
            CopyPoint(slot.position, p);
            CopyPoint(slot.lookPoint, q);
        }
}

// ---- The arena table ----

void AddCombatArena(const char* room, const char* arena) {
    if (!room || !arena) return;
    auto* entry = new CombatArenaEntry;
    entry->room = StrDup(room);
    entry->arena = StrDup(arena);
    // Entries are appended, which matters because the lookup returns the first match: of two
    // entries for one room, the one added earlier counts.
    if (ArenaTail) ArenaTail->next = entry;
    else ArenaHead = entry;
    ArenaTail = entry;
}

void InitCombatArenaTable() {
    // Empties the table first, so a second call rebuilds it rather than doubling it.
    FreeCombatArenaTable();
    for (const ArenaGroup& g : kArenaGroups) {
        const char* p = g.rooms;
        while (*p) {
            const char* end = std::strchr(p, ' ');
            // The length runs to the next blank, or to the end of the string for the last name.
            // "Antecamara Camara" gives 10 characters, then skips the blank and gives 6.
            const std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
            // Room for 39 characters and the terminator. A longer name added to the groups would
            // be cut here and then never match its room.
            char room[40] = {};
            std::snprintf(room, sizeof room, "%.*s", static_cast<int>(n), p);
            AddCombatArena(room, g.arena);
            p += n;
            while (*p == ' ') ++p;
        }
    }
}

void FreeCombatArenaTable() {
    while (ArenaHead) {
        CombatArenaEntry* next = ArenaHead->next;
        StrFree(&ArenaHead->room);
        StrFree(&ArenaHead->arena);
        delete ArenaHead;
        ArenaHead = next;
    }
    ArenaTail = nullptr;
    // The name may point into an entry just deleted, so it must not outlive the table.
    CombatArenaName = nullptr;
}

const char* GetCombatArenaForRoom(const char* room) {
    if (!room) return kDefaultArena;
    for (CombatArenaEntry* e = ArenaHead; e; e = e->next)
        if (strcasecmp(e->room, room) == 0) {
            e->used = 1;
            return e->arena;
        }
    // The shared array is returned, not a copy, so two rooms missing from the table get the same
    // pointer and count as the same arena in DropCombatArenaForRoom.
    return kDefaultArena;
}

void DropCombatArenaForRoom(const char* loadName) {
    // The zone survives only when the new room leads to the same table entry, or when both rooms
    // use the default. Another room with the same arena name has its own copy of it, so the zone
    // is dropped and loaded again at the next fight.
    if (!CombatZone || GetCombatArenaForRoom(loadName) == CombatArenaName) return;
    // The zone is deleted with its own world active. Afterwards the main world becomes the active
    // one, whichever was active before the call.
    ActiveWorld = &CombatWorld;
    delete CombatZone;
    CombatZone = nullptr;
    CombatArenaName = nullptr;
    ActiveWorld = &BrenmoorWorld;
}

// ---- The arena zone ----

int ReloadCombatZone(const char* arena) {
    // Kept for the failure path only. On success the combat world stays active and the new zone
    // stays current, so the caller has to switch back itself.
    WORLD* keep = ActiveWorld;
    ActiveWorld = &CombatWorld;
    ZONE* room = CurZone;
    delete CombatZone;
    CombatZone = new ZONE;
    const int ok = CombatZone->LoadZone("Combate", ZONE_SKIP_DOORS, arena, 1);
    if (!ok) {
        delete CombatZone;
        CombatZone = nullptr;
        CurZone = room;
        ActiveWorld = keep;
        return 0;
    }
    // This zone was not chosen through the table. With a null name the comparison in
    // DropCombatArenaForRoom cannot match, so the next room load deletes the zone.
    CombatArenaName = nullptr;
    CurZone = CombatZone;
    CombatZone->SetZoneCamera(0);
    return 1;
}

// ---- Start-up models ----

void LoadCombatModels() {
    WORLD* keep = ActiveWorld;
    // Made active for the loads and put back at the end, so start-up continues in the world it was
    // in.
    ActiveWorld = &CombatWorld;
    FreeCombatModels();
    char path[64];
    for (int i = 0; i < 5; ++i) {
        std::snprintf(path, sizeof path, "%sSANGRE%d.QLN", "GFX\\FX\\", i + 1);
        BloodModels[i] = CombatWorld.LoadComplex(path, 0);
        if (!BloodModels[i]) Fatal14(path);
        // Bit 0 is cleared on the loaded models so that they are not shown in the arena
        // themselves; CreateFighterHen sets the same bit on the hen and shadow it makes.
        BloodModels[i]->flags &= ~1u;
    }
    const char kHen[] = "data\\bots\\gallina.qln";
    HenTemplate = LoadSkinned(&CombatWorld, kHen, 0x200);
    if (!HenTemplate) Fatal14(kHen);
    HenTemplate->flags &= ~1u;
    std::snprintf(path, sizeof path, "%sSHADOW.QLN", "GFX\\FX\\");
    ShadowTemplate = CombatWorld.LoadComplex(path, 0);
    // The shadow may be missing, and its pointer then stays null, whereas a missing blood model,
    // hen or hen animation ends the game.
    if (ShadowTemplate) ShadowTemplate->flags &= ~1u;
    const char kHenAnimation[] = "data\\animaciones\\gallinanim.qln";
    HenAnimation = LoadQLNAnimation(&CombatWorld, kHenAnimation);
    if (!HenAnimation) Fatal14(kHenAnimation);
    // The arena light; its hardware slot lights the characters until the
    // main world's start-up sets its own.
    if (LIGHT* light = CombatWorld.AddLight(150.0f, -240.0f, -300.0f)) light->SetColor(200, 200, 200, 1.0f);
    // Without a renderer both slot numbers keep their values. The position is the same as that of
    // the world light added just above.
    if (RENDER* render = CurrentRender) {
        CombatLightSlot = render->SetLight(COLOR(0.9f, 0.9f, 0.9f, 1.0f), COLOR(0.1f, 0.1f, 0.1f, 1.0f),
                                           COLOR(0.1f, 0.1f, 0.1f, 1.0f), VECTOR(150.0f, -240.0f, -300.0f));
        CharacterLightSlot = CombatLightSlot;
    }
    ActiveWorld = keep;
}

// ---- Building the scene ----

void InitCombat3D() {
    // Clears held buttons and pending clicks, so that the click which led into the fight is not
    // taken as the first choice on the combat screen.
    MouseState.LeftDown = MouseState.RightDown = 0;
    MouseState.LeftClick = MouseState.RightClick = 0;
    SetMouseCursor(0, 0, 0);
    Combat.LocalKnockedOut = 0;
    FreeHeadMarkers();
    // The room's zone, camera, world and light slot are noted before anything below replaces them.
    // FreeCombat3D needs them to put the room back, so no switch may move above these lines.
    Combat.CombatRoomZone = CurZone;
    Combat.CombatRoomCamera = CurZone ? CurZone->currentCamera : -1;
    Combat.CombatRoomWorld = ActiveWorld;
    Combat.CombatRoomLightSlot = CharacterLightSlot;
    ActiveWorld = &CombatWorld;
    if (CurrentRender) CurrentRender->world = &CombatWorld;
    if (CurrentVideo)
        CurrentVideo->SetViewport(0, 0, static_cast<float>(CurrentVideo->renderWidth),
                                  static_cast<float>(CurrentVideo->renderHeight), 25.0f, 7000.0f);
    // An arena left loaded by an earlier fight is used again as it is. DropCombatArenaForRoom has
    // already removed it if the room has changed to another entry.
    if (!CombatZone) {
        const char* room = Combat.CombatRoomZone ? Combat.CombatRoomZone->name : nullptr;
        const char* arena = room ? GetCombatArenaForRoom(room) : nullptr;
        // The lookup itself falls back to the default arena, so this is reached only when there is
        // no current zone or it has no name.
        if (!arena) Fatal115("InitCombat3D");
        CombatZone = new ZONE;
        if (!CombatZone->LoadZone("Combate", ZONE_SKIP_DOORS, arena, 1)) Fatal14("Combate.QLN");
        CombatArenaName = arena;
    }
    CurZone = CombatZone;
    CombatZone->bgColour = 0x323246;
    CombatZone->flags |= 1;
    // Selected before InitCombatCamera further down, which takes its start and end points from the
    // combat world's current camera.
    CombatZone->SetZoneCamera(0);
    InitSlotsCombat3D(CombatZone);
    LoadCombatFX();
    for (BLOCK*& image : Combat.CombatImages) image = nullptr;
    InitCombatInterface();
    ResetCombatOptionMarks();
    InitCombatCamera();
    // Must be set before the fighters go in, because InsertEntityInCombat3D does nothing for an
    // ordinary entity while it is 0. The slots must be read by then too.
    Combat.CombatRunning = 1;
    InsertAllFighters();
}

void InsertAllFighters() {
    // The local player goes first, so if no side has been taken yet, the local team gets side 0.
    // The others follow in record order, and records without an entity are left out.
    InsertEntityInCombat3D(kLocalFighter, 0);
    for (int i = 0; i < kLocalFighter; ++i)
        if (CombatPlayers[i].entity) InsertEntityInCombat3D(i, 0);
}

void InsertEntityInCombat3D(int record, BYTE knockedOut) {
    if (!ValidRecord(record)) return;
    CombatPlayer& f = CombatPlayers[record];
    // Entities made for the fight have no place in a room to remember and take the shorter path.
    // The knockedOut argument has an effect only there.
    if (f.created) return CreateEntityInCombat3D(record, knockedOut);
    if (record == kLocalFighter) {
        f.entity = ClientEntity;
        // The local player is always placed with the joining flag, whatever the record held.
        f.joinFlag = 1;
    }
    ENTITY* e = f.entity;
    const int team = FighterTeam(record);
    // The team gets its side even when the checks below stop the insertion, so a fighter whose
    // entity is missing still reserves a side for its team.
    if (team < 0 || team > 3 || EnterTeam(team) < 0) Fatal115("InsertEntityInCombat3D");
    // An entity whose model is already in the combat world is left alone. Without that test a
    // second call would take a second slot and overwrite the saved room position with one in the
    // arena.
    if (!e || ActiveWorld != &CombatWorld || !Combat.CombatRunning || (e->model && e->model->world == &CombatWorld))
        return;
    EnsurePlayerComLabel(e->actor);
    // Saved before the move, since RemoveFighterEntity puts the entity back at exactly this point.
    f.roomPosition[0] = e->position.x, f.roomPosition[1] = e->position.y, f.roomPosition[2] = e->position.z;
    MoveEntityToWorld(e, &CombatWorld);
    TakeSlot(record, "InsertEntityInCombat3D");
    // Old commands and movement are dropped before CombatActionJoin. In the other order the
    // cleaning could take away the command that brings the fighter to its slot.
    if (e->actor) CleanGameComsStack(e->actor);
    StopEntity(e);
    e->zoneWalk = 0;
    e->flags &= ~(TOANGLE | TOPLANE);
    float at[3], look[3];
    GetSlotPosition(team, f.arenaSlot, at);
    GetSlotLookPoint(team, f.arenaSlot, look);
    CombatActionJoin(e, at[0], at[1], at[2], look[0], look[1], look[2], f.joinFlag);
    // Used up by this arrival, so a later insertion of the same record does not play the joining
    // animation again.
    f.joinFlag = 0;
}

void CreateEntityInCombat3D(int record, BYTE knockedOut) {
    if (!ValidRecord(record)) return;
    CombatPlayer& f = CombatPlayers[record];
    // The slot is taken even when the record has no entity, so the place is kept for it. There is
    // no check of the active world here, unlike in InsertEntityInCombat3D.
    const int team = TakeSlot(record, "CreateEntityInCombat3D");
    if (ENTITY* e = f.entity) {
        MoveEntityToWorld(e, &CombatWorld);
        float at[3], look[3];
        GetSlotPosition(team, f.arenaSlot, at);
        GetSlotLookPoint(team, f.arenaSlot, look);
        // Placed directly rather than through a queued command. The position has to be set before
        // the turn, because FaceEntityTowards works out the angle from where the entity stands.
        PlaceEntity(e, at);
        FaceEntityTowards(e, look);
        if (e->model) e->model->flags |= 1u;
        if (knockedOut) {
            f.knockedOut = 1;
            if (e->actor) ResetMobPose(e->actor);
        }
    }
    f.joinFlag = 0;
    f.created = 1;
}

// ---- Taking fighters out ----

void DestroyFighterEntity(int record) {
    if (!ValidRecord(record)) return;
    CombatPlayer& f = CombatPlayers[record];
    if (ENTITY* e = f.entity) {
        // Back to the main world first, so that the destroy command finds its models there and not
        // in the arena. The record keeps its pointer; RemoveFighterEntity clears it.
        MoveEntityToWorld(e, &BrenmoorWorld);
        NewGC_DESTROY(e);
    }
}

void RemoveFighterEntity(int record) {
    if (!ValidRecord(record)) return;
    CombatPlayer& f = CombatPlayers[record];
    ENTITY* e = f.entity;
    if (f.created) {
        // Made only for the fight, so there is no room position to go back to: it is destroyed.
        DestroyFighterEntity(record);
    } else if (e && ActiveWorld == &CombatWorld && e->model && e->model->world == &CombatWorld) {
        EnsurePlayerComLabel(e->actor);
        const bool own = record == kLocalFighter;
        // A pending destroy command of another fighter must not be cleaned away, or the entity
        // would stay in the room. The local player's commands are kept when it was knocked out.
        if ((own && !f.knockedOut) || (!own && !FindGameCom(e, GC_DESTROY))) {
            if (e->actor) CleanGameComsStack(e->actor);
            StopEntity(e);
        }
        MoveEntityToWorld(e, &BrenmoorWorld);
        PlaceEntity(e, f.roomPosition);
        StopEntity(e);
        if (f.knockedOut && !own) {
            if (e->actor && !e->actor->player) {
                // A fallen mob stays lying where it stood, turned at random
                // (the stop above stood it up again).
                ResetMobPose(e->actor);
            } else {
                // A fallen player other than the local one is destroyed, as is an entity without
                // an actor. Only mobs stay lying in the room.
                NewGC_DESTROY(e);
            }
        }
    }
    const int team = FighterTeam(record);
    // The slot is emptied only if it still names this record. This also covers a record already
    // freed: its team is -1, GetSlotFighter gives -1, and no slot is touched.
    if (f.arenaSlot >= 0 && GetSlotFighter(team, f.arenaSlot) == record) SetSlotFighter(team, f.arenaSlot, -1);
    f.arenaSlot = -1;
    f.entity = nullptr;
}

void RemoveAllFighterEntities() {
    RemoveFighterEntity(kLocalFighter);
    for (int i = 0; i < kLocalFighter; ++i) RemoveFighterEntity(i);
    for (int i = 0; i < kFighterRecords; ++i) {
        CombatPlayer& f = CombatPlayers[i];
        // Hens and shadows belong to their record and are deleted here, after being taken out of
        // whichever world holds them.
        for (COMPLEX* model : {f.hen, f.henShadow}) {
            if (!model) continue;
            if (model->world) model->world->RemoveComplex(model);
            MemDelete(model);
        }
        f.hen = f.henShadow = nullptr;
        // Cleared only in this second pass, because RemoveFighterEntity reads it above to choose
        // between destroying an entity and sending it back.
        f.created = 0;
        f.knockedOut = 0;
        f.joinFlag = 0;
        f.arenaSlot = -1;
    }
    // For each actor with a host status, the other actors with the same action id get a short
    // disable command. The high bit of a player's status is masked off first, since it is a
    // separate mark tested below.
    for (PlayerCom* a = FirstPlayerCom(); a; a = NextPlayerCom(a)) {
        const int status = a->player ? a->player->status & 0x7f : a->mob ? a->mob->botStatus : 0;
        if (!IsHostStatus(status)) continue;
        const WORD action = a->player ? a->player->actionId : a->mob ? a->mob->actionId : 0;
        for (PlayerCom* b = FirstPlayerCom(); b; b = NextPlayerCom(b)) {
            const WORD other = b->player ? b->player->actionId : b->mob ? b->mob->actionId : 0;
            if (b == a || other != action || !b->entity) continue;
            if (b->player && (b->player->status & 0x80) && !FindActionZone(action)) b->entity->Status = 7;
            NewGC_DISABLE(b->entity, 0.1f);
        }
    }
}

void ReleaseFighterSlotOfEntity(ENTITY* entity) {
    if (!entity) return;
    // Goes through all the records without stopping at the first match, so no record is left
    // pointing at an entity that is about to be deleted. No commands are queued, for the same
    // reason.
    for (int i = 0; i < kFighterRecords; ++i) {
        CombatPlayer& f = CombatPlayers[i];
        if (f.entity != entity) continue;
        const int team = FighterTeam(i);
        if (f.arenaSlot >= 0 && GetSlotFighter(team, f.arenaSlot) == i) SetSlotFighter(team, f.arenaSlot, -1);
        f.arenaSlot = -1;
        f.entity = nullptr;
    }
    if (entity->model && entity->model->world == &CombatWorld) MoveEntityToWorld(entity, &BrenmoorWorld);
}

int FindFighterByEntity(const ENTITY* entity) {
    if (!entity) return -1;
    // The local player's record 64 is not searched, so its entity gives -1. Callers must treat the
    // local player separately.
    for (int i = 0; i < kLocalFighter; ++i)
        if (CombatPlayers[i].used() && CombatPlayers[i].entity == entity) return i;
    return -1;
}

void FaceEntityTowards(ENTITY* entity, const float* point) {
    if (!entity || !point || point[0] == kCombatUnset) return;
    // atan2 gives -pi to pi, so adding pi gives 0 to a full circle, and the loops bring the upper
    // end back to 0. For a point straight ahead along z the result is pi.
    float a = std::atan2(point[0] - entity->position.x, point[2] - entity->position.z) + kPi;
    while (a >= kFullCircle) a -= kFullCircle;
    while (a < 0) a += kFullCircle;
    TurnEntityTo(entity, a, 1);
}

void MoveEntityToWorld(ENTITY* entity, WORLD* world) {
    if (!entity) return;
    // The body and both shadows must change world together, or a shadow would be left behind in
    // the world the entity came from. Missing ones are skipped.
    MoveModel(entity->model, world);
    MoveModel(entity->shadow, world);
    MoveModel(entity->skeletonShadow, world);
}

void CreateFighterHen(int record) {
    if (!ValidRecord(record)) return;
    CombatPlayer& f = CombatPlayers[record];
    const int team = FighterTeam(record);
    float at[3], look[3];
    // The hen stands where the fighter stood, so the record must still hold its slot. Called after
    // RemoveFighterEntity has set arenaSlot to -1, this finds an unset point and makes nothing.
    GetSlotPosition(team, f.arenaSlot, at);
    GetSlotLookPoint(team, f.arenaSlot, look);
    if (at[0] == kCombatUnset) return;
    // Loaded from its file with bit 0 set, giving each hen its own position and animation state.
    // Only the animation itself is shared.
    COMPLEX* hen = LoadSkinned(ActiveWorld, "data\\bots\\gallina.qln", 0x200 | 1);
    if (!hen) Fatal14("data\\bots\\gallina.qln");
    float heading = std::atan2(look[0] - at[0], look[2] - at[2]);
    if (heading < 0) heading += kFullCircle;
    const float a = ClientEntity && ClientEntity->model ? ClientEntity->model->angles.x : 0.0f;
    hen->position = VECTOR(at[0], at[1], at[2]);
    hen->SetRotation(a, heading, a);
    if (HenAnimation && hen->animState) SetAnimation(*hen->animState, HenAnimation, -1);
    char path[64];
    std::snprintf(path, sizeof path, "%sSHADOW.QLN", "GFX\\FX\\");
    COMPLEX* shadow = ActiveWorld ? ActiveWorld->LoadComplex(path, 0) : nullptr;
    if (shadow) {
        shadow->position = hen->position;
        shadow->flags |= 1u;
        SetModelBlending(shadow, 4);
        shadow->ClearObjectFlags();
        for (OBJECT* o = shadow->objects; o; o = o->next) {
            o->SetColor(COLOR(0, 1, 1, 1));
            o->SetEmissive(COLOR(1, 1, 1, 1));
        }
        shadow->SetColorKey(1);
    }
    if (StateLoop.setShadowColorKeys) StateLoop.setShadowColorKeys();
    // The record owns both models from here, until RemoveAllFighterEntities deletes them.
    f.hen = hen;
    f.henShadow = shadow;
}

// ---- The camera ----

void InitCombatCamera() {
    CAMERA* c = CombatWorld.currentCamera;
    if (!c) return;
    CombatCameraState& s = Combat.CombatCamera;
    // The first call saves the camera's position and later ones put it back there, so a zoom or
    // pan from an earlier fight does not become the new starting point.
    if (s.saved[0] == kCombatUnset) s.saved[0] = c->position.x, s.saved[1] = c->position.y, s.saved[2] = c->position.z;
    else c->position = VECTOR(s.saved[0], s.saved[1], s.saved[2]);
    CopyPoint(s.point, s.saved);
    const float t[3] = {c->target.x, c->target.y, c->target.z};
    s.pan[0] = s.pan[1] = s.pan[2] = 0;
    for (int i = 0; i < 3; ++i) {
        // The near end lies 31 percent of the way to the target. With the camera at 0 and the
        // target at 100 on an axis, it is 100 - 69 = 31, and a step is 0.31, so about a hundred
        // steps cover the way.
        s.nearEnd[i] = t[i] - 0.69f * (t[i] - s.point[i]);
        s.farEnd[i] = s.point[i];
        s.step[i] = 0.01f * (s.nearEnd[i] - s.point[i]);
    }
}

void MoveCombatCamera(int direction) {
    CAMERA* c = CombatWorld.currentCamera;
    if (!c) return;
    CombatCameraState& s = Combat.CombatCamera;
    // Anything closer to an end than two steps jumps onto it. Past the end the distance is one
    // step, which also jumps back, so repeated calls at either end neither drift nor overshoot.
    const float twoSteps = 2.0f * Length(s.step);
    float d[3];
    if (direction == 1) {
        for (int i = 0; i < 3; ++i) s.point[i] += s.step[i], d[i] = s.nearEnd[i] - s.point[i];
        if (Length(d) < twoSteps) CopyPoint(s.point, s.nearEnd);
    } else if (direction == 2) {
        for (int i = 0; i < 3; ++i) s.point[i] -= s.step[i], d[i] = s.farEnd[i] - s.point[i];
        if (Length(d) < twoSteps) CopyPoint(s.point, s.farEnd);
    }
    // The pan is added only to the camera's position, never to the point, so zooming keeps the pan
    // and the ends stay where InitCombatCamera put them.
    c->position = VECTOR(s.point[0] + s.pan[0], s.point[1] + s.pan[1], s.point[2] + s.pan[2]);
}

void ApplyCombatCameraPan() {
    CAMERA* c = CombatWorld.currentCamera;
    if (!c) return;
    const CombatCameraState& s = Combat.CombatCamera;
    c->position = VECTOR(s.point[0] + s.pan[0], s.point[1] + s.pan[1], s.point[2] + s.pan[2]);
}

// ---- Effects and the frame ----

void LoadCombatFX() {
    // One marker is enough for a fight, so a second call keeps the existing one. A marker without
    // its model ends the game.
    if (TurnMarker) return;
    auto* fx = MemNew<Fx>("combat", __LINE__);
    char path[64];
    std::snprintf(path, sizeof path, "%sMARCAS.QLN", "GFX\\FX\\");
    if (!fx || !fx->AttachModelByName(path) || !fx->model) Fatal115("LoadCombatFX");
    fx->SetSpin(VECTOR(0, 2.094395f, 0));
    fx->SetDepthFade(3400.0f);
    fx->owner = &TurnMarker;
    COMPLEX* m = fx->model;
    m->ClearObjectFlags();
    for (OBJECT* o = m->objects; o; o = o->next) {
        o->SetColor(COLOR(0, 1, 1, 1));
        o->SetEmissive(COLOR(1, 1, 1, 1));
        o->SetBlending(2);
    }
    m->SetColorKey(1);
    TurnMarker = fx;
}

void FreeCombatFX() {
    if (TurnMarker) MemDelete(TurnMarker);
    TurnMarker = nullptr;
}

void UpdateCombatMarks() {
    // Between turns TurnFighter may be -1; the marker then stays where it was, as it does when the
    // fighter has no entity.
    if (TurnMarker && TurnMarker->model && ValidRecord(Combat.TurnFighter)) {
        if (ENTITY* e = CombatPlayers[Combat.TurnFighter].entity)
            TurnMarker->model->position = VECTOR(e->position.x, e->position.y + 3.7f, e->position.z);
    }
    // A fade's effect loops its keys: the arrival's fade ends once it has run its second.
    for (CombatPlayer& f : CombatPlayers)
        if (f.entity && f.entity->fadeEffect && f.entity->fadeEffect->wrapped) EndEntityFade(f.entity);
}

void UpdateCombatEffects() {
    // The callers run this after the entities have moved, so the marker takes this frame's
    // position and the effects are updated with it in place.
    UpdateCombatMarks();
    UpdateAllFx();
    UpdateParticleSystems();
    PurgeParticleSystems();
    UpdateBloodSplats();
}

void CombatSceneFrame() {
    // Set again each frame, because the updates and drawing below work on the active world and
    // other code may have changed it.
    ActiveWorld = &CombatWorld;
    if (CurrentRender) CurrentRender->world = &CombatWorld;
    // Losing the focus ends the game only in full screen. In a window the frame goes on, and lost
    // surfaces wait to be restored until the program is active again.
    if (!AppActive && !Windowed) AbortGame(GetText(1), "%s", GetText(24));
    if (AppActive && SurfacesLost) {
        ClientDebugLog("Restoring Game from LostSFC");
        if (StateLoop.restoreLostSurfaces) StateLoop.restoreLostSurfaces();
    }
    if (ZONE* zone = GetCurZone()) zone->UpdateZoneFrame();
    if (StateLoop.drawRoomView) StateLoop.drawRoomView();
    UpdateEntityPlanes();
    UpdateEntities();
    if (LIGHT* light = CombatWorld.lightHead) {
        // Only the first directional light is set; the break leaves any others as they are.
        for (LIGHT* l = light; l; l = l->next)
            if (l->type == LT_DIRECTIONAL) {
                l->SetPosition(1284.0f, -944.0f, 401.0f);
                l->SetColor(255, 220, 180, 1.0f);
                break;
            }
    }
    UpdateCombatEffects();
    if (StateLoop.renderRoomWorld) StateLoop.renderRoomWorld();
    DrawHoverText();
}

// ---- Head markers ----

void AddHeadMarker(ENTITY* entity, int value, BYTE kind, WORD flags) {
    if (!entity) return;
    auto* m = new HeadMarker;
    const VECTOR head = GetEntityHeadPosition(entity);
    // The head position is copied once, so the number rises from where the entity was hit and does
    // not follow it, and it outlives the entity.
    m->head[0] = head.x, m->head[1] = head.y, m->head[2] = head.z;
    m->value = value;
    m->kind = kind;
    m->flags = flags;
    m->font = value < 0 ? 27 : 24;
    if (!Combat.HeadMarkers) {
        Combat.HeadMarkers = m;
        // The head's prev names the last entry, so adding takes no walk, while the last entry's
        // next stays null. A single marker is its own prev.
        m->prev = m;
    } else {
        HeadMarker* last = Combat.HeadMarkers->prev;
        last->next = m;
        m->prev = last;
        Combat.HeadMarkers->prev = m;
    }
}

void RemoveHeadMarker(HeadMarker* m) {
    if (!m || !Combat.HeadMarkers) return;
    if (m == Combat.HeadMarkers) {
        Combat.HeadMarkers = m->next;
        // The new head takes over the link to the last entry. When the old head was the only one,
        // the list is simply empty.
        if (Combat.HeadMarkers) Combat.HeadMarkers->prev = m->prev;
    } else {
        m->prev->next = m->next;
        if (m->next) m->next->prev = m->prev;
        else Combat.HeadMarkers->prev = m->prev;
    }
    delete m;
}

void FreeHeadMarkers() {
    while (Combat.HeadMarkers) RemoveHeadMarker(Combat.HeadMarkers);
}

int CountHeadMarkers() {
    int n = 0;
    for (HeadMarker* m = Combat.HeadMarkers; m; m = m->next) ++n;
    return n;
}

void UpdateHeadMarkers(float dt) {
    for (HeadMarker* m = Combat.HeadMarkers; m;) {
        // Read before the marker can be deleted below.
        HeadMarker* next = m->next;
        // Each frame covers its share of the remaining way, which makes an even rise of 50 a
        // second. With dt 0.5 and 2 seconds left, f is 0.25 and the rise 25; next, with 1.5 left,
        // f is a third of the remaining 75, so 50. A dt that reaches the time left removes the
        // marker.
        const float f = m->timeLeft > 0 ? dt / m->timeLeft : 1.0f;
        if (f < 1.0f) {
            m->rise += f * (100.0f - m->rise);
            m->timeLeft -= dt;
        } else {
            RemoveHeadMarker(m);
        }
        m = next;
    }
}

void DrawHeadMarkers() {
    CAMERA* camera = CombatWorld.currentCamera;
    if (!camera || !BackBlock) return;
    for (const HeadMarker* m = Combat.HeadMarkers; m; m = m->next) {
        float sx = 0, sy = 0;
        camera->ProjectXY(VECTOR(m->head[0], m->head[1], m->head[2]), &sx, &sy);
        char text[16];
        std::snprintf(text, sizeof text, "%d", m->value);
        const int x = static_cast<int>(sx) - GetTextWidth(m->font, text) / 2;
        // Starts 50 pixels below the projected head and ends 50 above it as the rise goes from 0
        // to 100.
        int y = static_cast<int>(sy) + 50 - static_cast<int>(m->rise);
        UseFontOwnColours(m->font, text);
        PrintFontTextShadow(m->font, BackBlock, x, y, text, 0, 1);
        y += GetFontLineHeight(m->font);
        // Holds y by reference, so each line drawn moves the next one down. Kind 11 with flag 1
        // gives the number, then text 759, then text 761.
        const auto line = [&](int id) {
            const char* t = GetText(id);
            SetFontColour(25, t, Rgb16(250, 50, 50));
            PrintFontTextShadow(25, BackBlock, static_cast<int>(sx) - GetTextWidth(25, t) / 2, y, t, 1, 1);
            y += GetFontLineHeight(25);
        };
        if (m->kind == 10) line(758);
        if (m->kind == 11) line(759);
        if (m->kind == 13) line(760);
        if (m->flags & 1) line(761);
        if (m->flags & 8) line(762);
        if (m->flags & 2) line(763);
        if (m->flags & 4) line(764);
        if (m->flags & 16) line(765);
        if (m->flags & 64) line(766);
        // Text 758 also belongs to kind 10, so the flag adds it only for other kinds and it does
        // not appear twice.
        if ((m->flags & 32) && m->kind != 10) line(758);
    }
}

// ---- Labels and particles ----

void EnsurePlayerComLabel(PlayerCom* actor) {
    if (!actor) return;
    if (actor->mob) {
        // A mob's label is made once and then kept; a player's is updated on each call.
        if (actor->label || !actor->mob->info || !actor->mob->info->name) return;
        const char* name = actor->mob->info->name;
        // Leaves out the first word: "el perro" becomes "perro". A name without a blank is used
        // whole.
        if (const char* blank = std::strchr(name, ' ')) name = blank + 1;
        actor->label = CreateTextTexture(name, 25, Rgb16(180, 180, 196), 1);
    } else if (actor->player) {
        UpdatePlayerComLabel(actor);
    }
}

namespace {
// A label centred on the projected head point through the combat camera,
// its own height above it (the client's own 10 pixels higher).
void DrawHeadLabel(BLOCK* label, const VECTOR& head, bool own) {
    CAMERA* camera = CombatWorld.currentCamera;
    if (!label || !label->surface || !camera || !BackBlock || !BackBlock->surface) return;
    float sx = 0, sy = 0;
    camera->ProjectXY(head, &sx, &sy);
    const int x = static_cast<int>(sx) - label->width / 2;
    const int y = static_cast<int>(sy) - label->height - (own ? 10 : 0);
    BlitClipped(label->surface, BackBlock->surface, 0, 0, label->width, label->height, x, y, 1);
}

// The hen's head: its "bip01 head" vertex group 35 units up.
bool HenHead(const COMPLEX* hen, VECTOR* out) {
    if (!hen || hen->classId != kClassSkinned) return false;
    const VertexGroup* g = static_cast<const SKINNEDCOMPLEX*>(hen)->FindVertexGroup("bip01 head");
    if (!g) return false;
    *out = g->currentMatrix.Translation();
    out->y += 35.0f;
    return true;
}
}  // namespace

void DrawEntityNameLabel(ENTITY* entity) {
    if (!entity || !entity->actor) return;
    DrawHeadLabel(entity->actor->label, GetEntityHeadPosition(entity), entity == ClientEntity);
}

void DrawFighterNameLabel(int record) {
    if (!ValidRecord(record)) return;
    const CombatPlayer& f = CombatPlayers[record];
    VECTOR head;
    if (f.entity) head = GetEntityHeadPosition(f.entity);
    else if (!HenHead(f.hen, &head)) return;
    DrawHeadLabel(f.nameTexture, head, f.entity && f.entity == ClientEntity);
}

void DrawFighterNameLabels() {
    for (int i = 0; i < kFighterRecords; ++i) {
        const CombatPlayer& f = CombatPlayers[i];
        // Fighters on their feet use their actor's label. Fallen ones and hens use the record's
        // own texture, and when that is missing DrawHeadLabel draws nothing.
        if (f.entity && !f.knockedOut) DrawEntityNameLabel(f.entity);
        else if (f.entity || f.hen) DrawFighterNameLabel(i);
    }
}

void LaunchBuffParticles(ENTITY* entity, int kind) {
    if (!entity || (kind != 2 && kind != 3)) return;
    auto* ps = MemNew<ParticleSystem>("buff", __LINE__);
    if (!ps) return;
    char path[64];
    std::snprintf(path, sizeof path, "%s%s", "GFX\\TEXTURAS\\", kind == 2 ? "PARTICLEBUFFGOOD.TGA" : "PARTICLEBUFFBAD.TGA");
    ps->SetTextureByName(path, 2);
    const float height = entity->model ? entity->model->size.y : 0.0f;
    ps->origin = VECTOR(entity->position.x, entity->position.y + 0.75f * height, entity->position.z);
    ps->azimuth = static_cast<float>(plat::rand() % 359) * kPi / 180.0f;
    ps->azimuthVar = kPi;
    // Gives 100 to 190 in tens, so the speed is 50 to 95 and its variation half of that.
    const float speed = static_cast<float>((plat::rand() % 10 + 10) * 10);
    ps->speed = speed / 2.0f;
    ps->speedVar = speed / 4.0f;
    ps->elevation = 1.2f, ps->elevationVar = 0.3f;
    ps->gravity = VECTOR(0, 40.0f, 0);
    ps->maxParticles = 60;
    ps->rate = 0.6f, ps->rateVar = 0.2f;
    ps->life = 1.2f, ps->lifeVar = 0.3f;
    ps->size = 3.0f;
    ps->blendMode = 4;
    ps->mode = PARTICLE_BURST;
    // Only a failed creation is deleted here; a running system is left to UpdateParticleSystems
    // and PurgeParticleSystems.
    if (!ps->Create(CurrentRender ? CurrentRender->vertexBuffers : nullptr)) MemDelete(ps);
}

// Text 40 wide in a width of 100 starts at 30. Text wider than the space gives a negative x, so it
// sticks out on both sides.
int GetCenteredTextX(int font, const char* text, int width) { return (width - GetTextWidth(font, text)) / 2; }
