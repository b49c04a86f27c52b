// The bots' model sets and the animation sets shared by every model set.

#include <cstdio>
#include <cstring>
#include <string>

#include "Orvane/Complex.h"
#include "Orvane/ComplexQln.h"
#include "Orvane/Object.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "Orvane/World.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/frontend/GeneradorDePersonajes/internal.h"
#include "client/services/log.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/world/StateLoop.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetworkNPC.h"
#include "client/toolkit/Tolvark2D.h"

// Holds the bots' model sets and fills animation slots on first use, for bot and player sets
// alike. GetModelAnimSet runs LoadModelAnimations once for a set, which asks LoadAnimationModel
// for each slot; that looks in ModelWorld by name first, so all sets share one copy of an
// animation. AnimAttribs and FigureModel must be ready before the first animation is loaded,
// because they are applied only when its file is read.
ModelAnimSet* BotModelSets = nullptr;
DWORD BotModelSetCount = 0;
ModelAnimSet ActionBotSets[kActionBotCount];
void (*PrepareTurnAnimations)(ANIMATION*, ANIMATION*) = nullptr;

namespace {

constexpr char kBotFolder[] = "DATA\\BOTS\\";
constexpr const char* kActionBotNames[kActionBotCount] = {"ChatA1",     "ChatB1",     "CombateA1", "CombateB1",
                                                          "ComercioA1", "ComercioB1", "JugarA1",   "JugarB1"};


}  // namespace

void LoadBotModel(const char* name, ModelAnimSet* set, int index, int count, bool showProgress) {
    LoadModelSetFiles(kBotFolder, name, set, index, count, showProgress, true);
}

void LoadActionBotModels() {
    for (int i = 0; i < kActionBotCount; ++i) LoadBotModel(kActionBotNames[i], &ActionBotSets[i], i + 1, 8, false);
}

void FreeBotModels() {
    // FreeModelAnimSet reaches the bodies, head and name through each set, so it runs before the
    // array goes. ActionBotSets is a fixed array and only its contents are freed.
    for (DWORD i = 0; BotModelSets && i < BotModelSetCount; ++i) FreeModelAnimSet(&BotModelSets[i]);
    delete[] BotModelSets;
    BotModelSets = nullptr;
    BotModelSetCount = 0;
    for (ModelAnimSet& set : ActionBotSets) FreeModelAnimSet(&set);
}

void CreateHeadModel(PlayerCom* actor) {
    if (!actor) return;
    const NPCInfo* info = actor->mob ? actor->mob->info : actor->vendor ? actor->vendor->info : nullptr;
    const NPCType* type = GetNPCType(info);
    const char* name = GetPlayerComName(actor);
    // An actor that has its head already keeps it.
    if (actor->model) return;
    // Without a type the set is null; CreateSetHeadModel then logs and returns null, and the game
    // ends below.
    actor->model = CreateSetHeadModel(type ? type->modelSet : nullptr, name);
    if (!actor->model)
        AbortGame("ERROR", "Can't create head model for\n%s\n\nPlease make a screenshot and report this bug",
                  name ? name : "");
}

ANIMATION** GetModelAnimSet(ModelAnimSet* set) {
    if (!set || !set->name) return nullptr;
    if (!set->animsLoaded) {
        LoadModelAnimations(set->name, set->anims);
        // Marked even when some slots stayed null, so a missing file is not tried again until
        // LoadModelSetFiles or FreeModelAnimSet clears the mark.
        set->animsLoaded = 1;
    }
    return set->anims;
}

ANIMATION** GetAspectAnimSet(int index, bool male) {
    ModelAnimSet* sets = male ? ModelosH : ModelosM;
    const DWORD count = male ? ModelosHCount : ModelosMCount;
    if (!sets || index < 0 || static_cast<DWORD>(index) >= count) return nullptr;
    return GetModelAnimSet(&sets[index]);
}

// The set name is ignored: slot i takes the animation named EntityAnimNames[i] whatever the set. A
// slot that fails is left null and the rest still load.
int LoadModelAnimations(const char*, ANIMATION** slots) {
    if (!slots) return 0;
    int loaded = 0;
    for (int i = 0; i < kAnimSlotCount; ++i) {
        slots[i] = LoadAnimationModel(EntityAnimNames[i], i);
        if (slots[i]) ++loaded;
        else ClientDebugLog("#dWARNING #aCan't load Model Animation <%s>", EntityAnimNames[i]);
    }
    if (PrepareTurnAnimations) PrepareTurnAnimations(slots[kAnimTurnLeft], slots[kAnimTurnRight]);
    return loaded;
}

ANIMATION* LoadAnimationModel(const char* name, int slot) {
    if (!name) return nullptr;
    if (ANIMATION* known = ModelWorld.FindAnimation(name)) return known;
    char path[200];
    std::snprintf(path, sizeof path, "DATA\\ANIMACIONES\\%s.qln", name);
    ANIMATION* animation = LoadQLNAnimation(&ModelWorld, path);
    if (!animation) return nullptr;
    StrFree(&animation->name);
    // Stored under the plain name, since that is what the FindAnimation call above looks for on
    // the next request.
    animation->name = StrDup(name);
    std::uint32_t options = 0x15;
    if (slot >= 0 && slot < kAnimSlotCount) {
        const AnimAttrib& a = AnimAttribs[slot];
        if (a.used) {
            animation->interruptible = a.value1;
            animation->blendInFrames = a.value2;
            animation->blendOutFrames = a.value3;
            animation->blendSwitch = a.value2 != 0 || a.value3 != 0;
        }
        if (a.switch1) options |= 0x5400;
        if (a.switch2) options |= 0x58000;
    }
    if (FigureModel) SetupMov(animation, options, FigureModel, nullptr);
    // Runs once per animation, as a known one returns early above. A count of 30 becomes 29, and
    // frameCountF follows it as 29.0.
    if (animation->frameCount > 0) --animation->frameCount;
    animation->frameCountF = static_cast<float>(animation->frameCount);
    return animation;
}

