// A character's 11-byte appearance turned into what the world draws: a clone
// of its body for a level of detail dressed with a composed face and a
// composed clothes texture, shared through the material library by name.

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Orvane/AppFrame.h"
#include "Orvane/Complex.h"
#include "Orvane/Containers.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Object.h"
#include "Orvane/SkinnedComplex.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "Orvane/World.h"
#include "ZRN2Library/ZRN2.h"
#include "client/world/WorldHooks.h"
#include "engine3D/Detail.h"
#include "client/frontend/Cara.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/frontend/GeneradorDePersonajes/internal.h"
#include "client/services/settings.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/services/log.h"
#include "client/windows/ChatWindow.h"
#include "client/world/entity.h"
#include "platform/profile.h"

namespace {

constexpr char kTrajesFolder[] = "DATA\\GENERADOR DE PERSONAJES\\TRAJES\\";
constexpr DWORD kIdleClothesMs = 300000;

bool IsMale(const BYTE* aspect) { return aspect[0] != 0; }

ModelAnimSet* PlayerSets(bool male, DWORD* count) {
    *count = male ? ModelosHCount : ModelosMCount;
    return male ? ModelosH : ModelosM;
}

// The player model set of byte 10 (null when the list has no such entry).
ModelAnimSet* PlayerSetOf(const BYTE* aspect, AspectClothes** clothes = nullptr) {
    DWORD count = 0;
    ModelAnimSet* sets = PlayerSets(IsMale(aspect), &count);
    if (!sets || aspect[10] >= count) return nullptr;
    if (clothes) {
        AspectClothes* list = IsMale(aspect) ? AspectsH : AspectsM;
        *clothes = list ? &list[aspect[10]] : nullptr;
    }
    return &sets[aspect[10]];
}

// The clothes layers named in the trajes ini, kept by file so their pixels can
// be freed and loaded again like the other clothes images.
std::map<std::string, std::unique_ptr<bmp>>& TrajesImages() {
    static std::map<std::string, std::unique_ptr<bmp>> images;
    return images;
}

// The layer of a clothes byte of 200 or more: key "Capa<list>_<byte>" of the
// set's section in the sex's trajes ini; "-" or no key gives none.
bmp* TrajesLayer(const BYTE* aspect, int list, BYTE value) {
    const ModelAnimSet* set = PlayerSetOf(aspect);
    if (!set || !set->name) return nullptr;
    char file[64], key[32], name[256];
    std::snprintf(file, sizeof file, "DATA\\CONFIG\\%s", IsMale(aspect) ? "trajes2.ini" : "trajesm2.ini");
    std::snprintf(key, sizeof key, "Capa%d_%d", list, value);
    GetPrivateProfileStringA(set->name, key, "-", name, sizeof name, file);
    if (name[0] == '-' || name[0] == 0) return nullptr;
    const std::string path = std::string(kTrajesFolder) + name;
    std::unique_ptr<bmp>& image = TrajesImages()[path];
    if (!image) {
        image = std::make_unique<bmp>();
        image->SetName(path.c_str());
    }
    return image.get();
}

// The layer of clothes list 1 or 2 for the aspect's byte 8 or 9.
bmp* ClothesLayer(const BYTE* aspect, int list) {
    const BYTE value = aspect[list == 1 ? 8 : 9];
    if (value >= kTrajesClothes) return TrajesLayer(aspect, list, value);
    AspectClothes* clothes = nullptr;
    if (!PlayerSetOf(aspect, &clothes) || !clothes) return nullptr;
    const DWORD count = list == 1 ? clothes->count1 : clothes->count2;
    bmp** layers = list == 1 ? clothes->list1 : clothes->list2;
    return layers && value < count ? layers[value] : nullptr;
}

// A new material named name holding image (24-bit) scaled into a mip-mapped
// texture of size x size, inserted into world's library; its slot or -1.
// The names of the textures composed into each world's library.
std::vector<std::pair<WORLD*, std::string>>& ComposedNames() {
    static std::vector<std::pair<WORLD*, std::string>> names;
    return names;
}

int InsertComposedTexture(WORLD* world, const char* name, const bmp* image, int size) {
    if (!image || !image->pixels) return -1;
    auto* block = new BLOCK;
    int depth = 16;
    if (!block->New(size, size, &depth, BF_TEXTURE | BF_MIPMAP)) {
        delete block;
        ClientDebugLog("#dWARNING #aNo texture for <%s>", name);
        return -1;
    }
    image->BlitTo(block);
    const SmartPtr<BLOCK> texture(block);
    MATERIAL* material = MemNew<MATERIAL>(__FILE__, __LINE__);
    if (!material) return -1;
    const SmartPtr<MATERIAL> handle(material);
    material->name = StrDup(name);
    material->SetTexture(texture);
    const int slot = world->InsertMaterial(handle);
    if (slot >= 0) ComposedNames().emplace_back(world, name);
    return slot;
}

}  // namespace

bool ComposeAspectFace(const BYTE* aspect, FaceTexture& face) {
    const bool male = IsMale(aspect);
    const ModelAnimSet* set = PlayerSetOf(aspect);
    bool composed;
    if (male) {
        const bool bald = set && set->name && StrEqualNoCase(set->name, "CuerpoHombreN1");
        composed = face.ComposeFaceTexture(&BaseFacesH[aspect[3]], bald ? nullptr : &PelosMendas[aspect[5]],
                                           aspect[6] == 4 ? nullptr : &CejasMendas[aspect[6]],
                                           aspect[4] == 6 ? nullptr : &BarbasMendas[aspect[4]], nullptr,
                                           &GamasPelos[aspect[7]]);
    } else {
        composed = face.ComposeFaceTexture(&BaseFacesM[aspect[3]], &PelosPibas[aspect[5]],
                                           aspect[6] == 5 ? nullptr : &CejasPibas[aspect[6]], nullptr,
                                           aspect[4] == 7 ? nullptr : &Maquillaje[aspect[4]], &GamasPelos[aspect[7]]);
    }
    return composed;
}

bool ComposeAspectClothes(const BYTE* aspect, ClothesTexture& clothes) {
    bmp* base = IsMale(aspect) ? &CapasH0[aspect[3]] : &CapasM0[aspect[3]];
    return clothes.ComposeClothesTexture(base, ClothesLayer(aspect, 1), ClothesLayer(aspect, 2));
}

namespace {

int ComposeFace(const BYTE* aspect, WORLD* world, const char* name) {
    FaceTexture face;
    if (!ComposeAspectFace(aspect, face)) {
        ClientDebugLog("#dWARNING #aFace <%s> not composed", name);
        return -1;
    }
    return InsertComposedTexture(world, name, face.image, 128 >> TextureShift);
}

int ComposeClothes(const BYTE* aspect, WORLD* world, const char* name) {
    ClothesTexture clothes;
    if (!ComposeAspectClothes(aspect, clothes)) {
        ClientDebugLog("#dWARNING #aClothes <%s> not composed", name);
        return -1;
    }
    return InsertComposedTexture(world, name, clothes.image, 256 >> TextureShift);
}

// The slot of a composed texture, made when no material has its name yet.
int ComposedSlot(WORLD* world, const char* name, int (*compose)(const BYTE*, WORLD*, const char*),
                 const BYTE* aspect) {
    const int slot = world->FindMaterialIndex(name);
    return slot >= 0 ? slot : compose(aspect, world, name);
}

}  // namespace

// Puts slot in place of every material of the model named placeholder (each
// loaded model has placeholder materials of its own, so they are found by name).
void ReplacePlaceholder(COMPLEX* model, WORLD* world, const char* placeholder, int slot) {
    MATLIB* library = world ? world->materialLibrary : nullptr;
    if (slot < 0 || !model || !library) return;
    for (OBJECT* o = model->objects; o; o = o->next) {
        for (int s = 0; s < o->subObjectCount; ++s) {
            const int from = o->slots[s].materialNumber;
            if (from == slot || from < 0 || from >= MATLIB::kSlots) continue;
            const MATERIAL* m = library->slots[from].Get();
            if (m && m->name && StrEqualNoCase(m->name, placeholder)) model->TestObjects(from, slot);
        }
    }
}

namespace {

COMPLEX* CloneBody(ModelAnimSet* set, int lod) {
    if (!set || !set->lod[lod]) return nullptr;
    return set->lod[lod]->Clone();
}

// Loads a player set on first use; false when there is no such set.
ModelAnimSet* LoadedPlayerSet(const BYTE* aspect) {
    ModelAnimSet* set = PlayerSetOf(aspect);
    if (set && !IsModelAnimSetLoaded(set)) LoadHeadModelSet(set->name, set, 0, 1, false);
    return set;
}

// The bot set of a special aspect's byte 9, loaded on first use; null when the
// byte names no bot set.
ModelAnimSet* SpecialSet(const BYTE* aspect) {
    if (!BotModelSets || aspect[9] >= BotModelSetCount) return nullptr;
    ModelAnimSet* set = &BotModelSets[aspect[9]];
    if (!IsModelAnimSetLoaded(set)) LoadBotModel(set->name, set, 0, 1, false);
    return set;
}

void ReleaseImages(bmp* const* images, std::size_t count, bool idleOnly) {
    const DWORD now = GetTimer();
    for (std::size_t i = 0; i < count; ++i) {
        bmp* b = images[i];
        if (!b || !b->pixels) continue;
        if (idleOnly && (b->uses != 0 || now - b->releaseTime <= kIdleClothesMs)) continue;
        b->Free();
    }
}

// Runs f on every clothes image: the bases, both lists of both sexes and the trajes layers.
template <class F>
void ForEachClothesGroup(F f) {
    bmp* h0[8];
    bmp* m0[20];
    for (int i = 0; i < 8; ++i) h0[i] = &CapasH0[i];
    for (int i = 0; i < 20; ++i) m0[i] = &CapasM0[i];
    f(h0, 8);
    f(m0, 20);
    for (auto [layers, count] : {std::pair{CapasH1, CapasH1Count}, std::pair{CapasH2, CapasH2Count},
                                 std::pair{CapasM1, CapasM1Count}, std::pair{CapasM2, CapasM2Count}}) {
        for (DWORD i = 0; layers && i < count; ++i) {
            bmp* one = &layers[i];
            f(&one, 1);
        }
    }
    for (auto& [name, image] : TrajesImages()) {
        bmp* one = image.get();
        f(&one, 1);
    }
}

}  // namespace

namespace {

// Brings every byte into its range; false when one was out of it.
bool CorrectAspect(BYTE* aspect) {
    const bool male = IsMale(aspect);
    bool bad = false;
    auto limit = [&](int byte, int highest) {
        if (aspect[byte] > highest) {
            aspect[byte] = static_cast<BYTE>(highest);
            bad = true;
        }
    };
    DWORD sets = 0;
    PlayerSets(male, &sets);
    limit(10, sets > 0 ? static_cast<int>(sets) - 1 : 0);
    limit(3, male ? 7 : 19);
    limit(7, kHairPalettes - 1);
    limit(4, male ? 6 : 7);
    limit(5, 6);
    limit(6, male ? 4 : 5);
    AspectClothes* clothes = nullptr;
    PlayerSetOf(aspect, &clothes);
    const DWORD count1 = clothes ? clothes->count1 : 0, count2 = clothes ? clothes->count2 : 0;
    // A model without clothes-1 choices keeps byte 0 (no layer).
    if (aspect[8] < kTrajesClothes && aspect[8] >= count1 && !(count1 == 0 && aspect[8] == 0)) {
        aspect[8] = static_cast<BYTE>(count1 > 0 ? count1 - 1 : 0);
        bad = true;
    }
    if (aspect[9] < kTrajesClothes && aspect[9] >= count2 && aspect[8] != kSpecialAspect)
        aspect[9] = static_cast<BYTE>(count2 > 0 ? count2 - 1 : 0);
    return !bad;
}

}  // namespace

bool ValidateAspect(BYTE* aspect) {
    if (!aspect) AbortGame(GetText(6), "%s", "NULL PLAYERASPECT");
    const bool bad = !CorrectAspect(aspect);
    if (bad) {
        ConsolePrintf(" #n%s.", GetText(947));
        OpenConsole();
    }
    return !bad;
}

// The digits run together, so a woman's face base (up to 19) takes two digits
// (else base 11 with colour 1 and base 1 with colour 11 would share a name);
// the model set drawn without hair has faces of its own.
void AspectFaceName(const BYTE* aspect, char* name) {
    const ModelAnimSet* set = PlayerSetOf(aspect);
    const bool bald = IsMale(aspect) && set && set->name && StrEqualNoCase(set->name, "CuerpoHombreN1");
    std::snprintf(name, 64, IsMale(aspect) ? "Cara%s%d%d%d%d%d%s" : "Cara%s%02d%d%d%d%d%s",
                  IsMale(aspect) ? "Chico" : "Chica", aspect[3], aspect[5], aspect[6], aspect[4], aspect[7],
                  bald ? "N" : "");
}

void AspectClothesName(const BYTE* aspect, char* name) {
    if (aspect[8] < kTrajesClothes && aspect[9] < kTrajesClothes) {
        std::snprintf(name, 64, "Ropa%s_%d_%d_%d", IsMale(aspect) ? "Chico" : "Chica", aspect[3], aspect[8], aspect[9]);
        return;
    }
    const ModelAnimSet* set = PlayerSetOf(aspect);
    std::snprintf(name, 64, "%.40s_%d_%d_%d", set && set->name ? set->name : "", aspect[3], aspect[8], aspect[9]);
}

ModelAnimSet* AspectModelSet(const BYTE* aspect) {
    if (!aspect) return nullptr;
    if (aspect[8] == kSpecialAspect && BotModelSetCount > 0) return SpecialSet(aspect);
    return PlayerSetOf(aspect);
}

void DressHeadFromAspect(const BYTE* aspect, COMPLEX* model, WORLD* world) {
    if (!aspect || !model) return;
    if (!world) world = &BrenmoorWorld;
    // The layers are indexed by the bytes: a caller's unchecked aspect is checked here (silently).
    BYTE checked[kAspectSize];
    std::memcpy(checked, aspect, kAspectSize);
    CorrectAspect(checked);
    char face[64], clothes[64];
    AspectFaceName(checked, face);
    AspectClothesName(checked, clothes);
    const int faceSlot = ComposedSlot(world, face, ComposeFace, checked);
    const int clothesSlot = ComposedSlot(world, clothes, ComposeClothes, checked);
    ReplacePlaceholder(model, world, "Ropa", clothesSlot);
    ReplacePlaceholder(model, world, "Cara", faceSlot);
}

COMPLEX* CreateSpecialAspectHead(BYTE* aspect, int lod) {
    if (!aspect || lod < 0 || lod > 2) return nullptr;
    if (BotModelSetCount > 0) {
        if (ModelAnimSet* bot = SpecialSet(aspect)) return CloneBody(bot, lod);
        // A server naming a bot we do not have gets the player's own body, not an end of the game.
        ClientDebugLog("#dWARNING #aSpecial aspect %d out of range (%u bots)", aspect[9],
                       static_cast<unsigned>(BotModelSetCount));
    }
    return CloneBody(LoadedPlayerSet(aspect), lod);
}

COMPLEX* CreateHeadFromAspect(BYTE* aspect, int lod, WORLD* world) {
    if (!aspect || lod < 0 || lod > 2) return nullptr;
    ValidateAspect(aspect);
    if (aspect[8] == kSpecialAspect) return CreateSpecialAspectHead(aspect, lod);
    COMPLEX* clone = CloneBody(LoadedPlayerSet(aspect), lod);
    if (!clone) {
        ClientDebugLog("#dWARNING #aNo model set %d for an aspect", aspect[10]);
        return nullptr;
    }
    DressHeadFromAspect(aspect, clone, world);
    clone->flags |= COMPLEX_ACTIVE;
    return clone;
}

namespace {

// A clone of a set's head in BrenmoorWorld, grey, left to the actor's own drawing.
COMPLEX* CloneHead(const ModelAnimSet* set) {
    if (!set || !set->head) return nullptr;
    COMPLEX* head = set->head->Clone();
    if (!head) return nullptr;
    BrenmoorWorld.AddComplex(head);
    COLOR grey;
    grey.r = grey.g = grey.b = 0.6f;
    grey.a = 1.0f;
    head->SetColor(&grey);
    head->flags &= ~COMPLEX_ACTIVE;
    return head;
}

}  // namespace

COMPLEX* CreateSetHeadModel(ModelAnimSet* set, const char* who) {
    COMPLEX* head = CloneHead(set);
    if (!head)
        ClientDebugLog("#dWARNING #aCan't create head model for <%s> (model <%s>)", who ? who : "",
                       set && set->name ? set->name : "");
    return head;
}

COMPLEX* CreateAspectHeadModel(const BYTE* aspect) {
    if (!aspect) return nullptr;
    const bool special = aspect[8] == kSpecialAspect;
    COMPLEX* head = CloneHead(special ? SpecialSet(aspect) : PlayerSetOf(aspect));
    if (!head) return nullptr;
    if (!special) {
        char name[64];
        AspectClothesName(aspect, name);
        ReplacePlaceholder(head, &BrenmoorWorld, "Ropa", BrenmoorWorld.FindMaterialIndex(name));
        AspectFaceName(aspect, name);
        ReplacePlaceholder(head, &BrenmoorWorld, "Cara", BrenmoorWorld.FindMaterialIndex(name));
    }
    return head;
}

void AddPlayerHead(PlayerCom* actor) {
    if (!actor) return ClientDebugLog("%s", "#dNULL playercom at AddPlayerHead");
    if (!actor->entity) return ClientDebugLog("%s", "#dNULL entity at playercom at AddPlayerHead");
    // A head the actor still holds goes first, so a second call does not leak it.
    RemoveActorModel(actor);
    actor->model = CreateAspectHeadModel(actor->entity->aspect);
}

void ChangeAspectClothes(BYTE* aspect, BYTE clothes1, BYTE clothes2, COMPLEX* const* models, int modelCount) {
    if (!aspect) return;
    char oldName[64], newName[64];
    AspectClothesName(aspect, oldName);
    aspect[8] = clothes1;
    aspect[9] = clothes2;
    // The server's bytes index the model's lists: they are checked like any aspect.
    ValidateAspect(aspect);
    AspectClothesName(aspect, newName);
    const int slot = ComposedSlot(&BrenmoorWorld, newName, ComposeClothes, aspect);
    const int old = BrenmoorWorld.FindMaterialIndex(oldName);
    if (slot < 0 || old < 0 || old == slot) return;
    for (int i = 0; i < modelCount; ++i)
        if (models[i]) models[i]->TestObjects(old, slot);
}

void ChangePlayerClothes(ENTITY* entity, BYTE clothes1, BYTE clothes2) {
    if (!entity) return;
    COMPLEX* models[4] = {};
    int count = 0;
    if (entity->model && IsCharacterKind(entity->kind)) {
        for (COMPLEX* level = entity->model->levelHead; level && count < 3; level = level->nextLevel) models[count++] = level;
    } else if (entity->model) {
        models[count++] = entity->model;
    }
    if (entity->actor && entity->actor->model) models[count++] = entity->actor->model;
    ChangeAspectClothes(entity->aspect, clothes1, clothes2, models, count);
}

void SendChangeAspect(int clothes1, int clothes2) {
    const ENTITY* own = ClientEntity;
    if (!own) return;
    // The numbers come from a list line's text: only bytes go on the wire.
    if (clothes1 < 0 || clothes1 > 255 || clothes2 < 0 || clothes2 > 255)
        return ClientDebugLog("#dERROR #aChangeAspect %d, %d out of range: not sent", clothes1, clothes2);
    if (own->aspect[8] == clothes1 && own->aspect[9] == clothes2) return;
    std::vector<BYTE> aspect(own->aspect, own->aspect + kAspectSize);
    aspect[8] = static_cast<BYTE>(clothes1);
    aspect[9] = static_cast<BYTE>(clothes2);
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::NEWASPECT, aspect);
    ConsolePrint("ChangeAspect sent");
}

void ReleaseFaceImages() {
    auto& names = ComposedNames();
    MATLIB* library = BrenmoorWorld.materialLibrary;
    for (auto it = names.begin(); it != names.end();) {
        if (it->first != &BrenmoorWorld) {
            ++it;
            continue;
        }
        if (library) library->Remove(BrenmoorWorld.FindMaterialIndex(it->second.c_str()));
        it = names.erase(it);
    }
}

void ReleaseAspectImages(const BYTE* aspect) {
    ReleaseIdleClothesImages();
    if (!aspect) return;
    const bool male = IsMale(aspect);
    const int bases = male ? 8 : 20;
    if (aspect[3] < bases) (male ? CapasH0 : CapasM0)[aspect[3]].Release();
    if (aspect[8] == kSpecialAspect) return;
    // The images dressing took, through the model's lists.
    for (int list = 1; list <= 2; ++list)
        if (aspect[list == 1 ? 8 : 9] < kTrajesClothes)
            if (bmp* layer = ClothesLayer(aspect, list)) layer->Release();
}

void ReleaseIdleClothesImages() {
    if (!MantenerCapas) return;
    ForEachClothesGroup([](bmp* const* images, std::size_t count) { ReleaseImages(images, count, true); });
}

void ReleaseClothesImages() {
    ForEachClothesGroup([](bmp* const* images, std::size_t count) { ReleaseImages(images, count, false); });
}
