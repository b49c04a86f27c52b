// The catalogue every character is built from, loaded once at start-up: the
// animation attributes, the face bases, the body layers named in HGen.INI and
// MGen.INI, the model-set lists of both sexes with their clothes choices, the
// face camera and the figure model.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/ComplexQln.h"
#include "Orvane/Ident.h"
#include "Orvane/Memory.h"
#include "Orvane/SkinnedComplex.h"
#include "Orvane/String.h"
#include "Orvane/World.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/frontend/GeneradorDePersonajes/internal.h"
#include "client/services/Program.h"
#include "client/toolkit/LoadingScreen.h"
#include "client/services/settings.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/services/random.h"
#include "client/services/textfile.h"
#include "platform/profile.h"

// Reads the ini lists and base files into global arrays that the rest of the character code
// indexes by number. IniSection hands out a section's lines one by one, and the list readers take
// a count first and then the entries. Clothes layers must be loaded before the model-set lists,
// because each set's choices are pointers into the layer arrays. Model files are not read with the
// lists: a set starts as a name, and LoadModelSetFiles brings in its head and three bodies later.
AnimAttrib AnimAttribs[kAnimSlotCount];

ModelAnimSet* ModelosH = nullptr;
DWORD ModelosHCount = 0;
AspectClothes* AspectsH = nullptr;
ModelAnimSet* ModelosM = nullptr;
DWORD ModelosMCount = 0;
AspectClothes* AspectsM = nullptr;
CAMERA* FaceCamera = nullptr;
COMPLEX* FigureModel = nullptr;

Base BaseFacesH[8];
Base BaseFacesM[20];
bmp CapasH0[8];
bmp CapasM0[20];
bmp* CapasH1 = nullptr;
DWORD CapasH1Count = 0;
bmp* CapasH2 = nullptr;
DWORD CapasH2Count = 0;
bmp* CapasM1 = nullptr;
DWORD CapasM1Count = 0;
bmp* CapasM2 = nullptr;
DWORD CapasM2Count = 0;

namespace {

constexpr char kConfigFolder[] = "DATA\\CONFIG\\";
constexpr char kGeneratorFolder[] = "DATA\\GENERADOR DE PERSONAJES\\";
constexpr char kModelFolder[] = "DATA\\GENERADOR DE PERSONAJES\\MODELOS\\";

// The ini file of a sex: BaseDir + "DATA\CONFIG\" + HGen.INI or MGen.INI.
void GenIniPath(bool male, char* path, std::size_t size) {
    std::snprintf(path, size, "%s%s%s", BaseDir, kConfigFolder, male ? "HGen.INI" : "MGen.INI");
}

// Frees a heap array of layer images.
void FreeLayers(bmp*& layers, DWORD& count) {
    // The list1 and list2 entries of AspectClothes point into these arrays, so they must not be
    // used once the array is gone.
    delete[] layers;
    layers = nullptr;
    count = 0;
}

// Reads a CAPAS section into a new array of named images: the count, then one
// "tag-file" line per image naming folder + the text after the first '-'.
void LoadLayerList(const char* ini, const char* section, const char* folder, bmp*& layers, DWORD& count) {
    FreeLayers(layers, count);
    IniSection lines(section, ini);
    const int n = lines.NextInt();
    if (n < 0 || n > kMaxListEntries) {
        ClientDebugLog("#dWARNING #aSection [%s] counts %d layers; none taken", section, n);
        // An empty array rather than null: ReadGenLayers takes a null pointer to mean that the
        // layers were not loaded, and refuses to read any choices.
        layers = new bmp[0];
        return;
    }
    layers = new bmp[static_cast<std::size_t>(n)];
    // The count is fixed before the names are read, so a bad line leaves an unnamed image in its
    // place and later images keep their index.
    count = static_cast<DWORD>(n);
    for (int i = 0; i < n; ++i) {
        const char* line = lines.Next();
        if (!line) {
            ClientDebugLog("#dWARNING #aSection [%s] names %d of %d layers", section, i, n);
            break;
        }
        // Only the first dash separates, so "7-a-b.bmp" names the file "a-b.bmp". The text before
        // it is not checked against the position i.
        const char* dash = std::strchr(line, '-');
        if (!dash || !dash[1]) {
            ClientDebugLog("#dWARNING #aSection [%s] line <%s> names no file", section, line);
            continue;
        }
        char path[300];
        std::snprintf(path, sizeof path, "%s%s", folder, dash + 1);
        layers[i].SetName(path);
    }
}

bool LoadCapas(bool male) {
    char ini[400];
    GenIniPath(male, ini, sizeof ini);
    char path[300];
    const int bases = male ? 8 : 20;
    bmp* layer0 = male ? CapasH0 : CapasM0;
    for (int i = 0; i < bases; ++i) {
        // Men's files are numbered from 0 and women's from 1: CapasH0[0] is CapaH0_0.bmp, while
        // CapasM0[0] is CapaM0_1.bmp and CapasM0[19] is CapaM0_20.bmp.
        std::snprintf(path, sizeof path, "%sCAPAS0\\%s%d.bmp", kGeneratorFolder, male ? "CapaH0_" : "CapaM0_",
                      male ? i : i + 1);
        layer0[i].SetName(path);
    }
    char folder1[128], folder2[128];
    std::snprintf(folder1, sizeof folder1, "%sCAPAS1\\", kGeneratorFolder);
    std::snprintf(folder2, sizeof folder2, "%sCAPAS2\\", kGeneratorFolder);
    LoadLayerList(ini, "CAPAS_1", folder1, male ? CapasH1 : CapasM1, male ? CapasH1Count : CapasM1Count);
    LoadLayerList(ini, "CAPAS_2", folder2, male ? CapasH2 : CapasM2, male ? CapasH2Count : CapasM2Count);
    return true;
}

// One clothes list of a set: section "<prefix><name>": the count, then a line of
// comma-separated indices (-1 none). False at an index outside the layers.
bool ReadLayerChoices(const char* ini, const char* prefix, const char* name, bmp* layers, DWORD layerCount,
                      DWORD& count, DWORD& current, bmp**& list) {
    char section[300];
    std::snprintf(section, sizeof section, "%s%s", prefix, name);
    IniSection lines(section, ini);
    int n = lines.NextInt();
    if (n < 0 || n > kMaxListEntries) {
        ClientDebugLog("#dWARNING #aSection [%s] counts %d choices; none taken", section, n);
        n = 0;
    }
    delete[] list;
    count = static_cast<DWORD>(n);
    // The trailing () sets every entry to null, so choices that are never reached, because the
    // line is short or broken, mean no layer.
    list = new bmp*[static_cast<std::size_t>(n)]();
    // The choice is drawn whatever happens next, so a broken list keeps the sequence.
    current = n > 0 ? RandomByte() % count : 0;
    const char* line = lines.Next();
    const char* p = line ? line : "";
    // With enough layers, "0, 3,-1,12" gives layer 0, layer 3, no layer and layer 12. Runs of
    // commas are skipped as one, so "1,,2" holds two choices, not three.
    for (int i = 0; i < n; ++i) {
        while (*p == ' ' || *p == '\t' || *p == ',') ++p;
        if (!*p) {
            ClientDebugLog("#dWARNING #aSection [%s] lists %d of %d choices", section, i, n);
            break;
        }
        char* end = nullptr;
        // strtol sets errno when a number overflows but does not clear it on success, so an old
        // error would otherwise reject a good index.
        errno = 0;
        const long index = std::strtol(p, &end, 10);
        if (end == p || errno || index < -1 || index >= static_cast<long>(layerCount)) {
            ClientDebugLog("#dWARNING #aSection [%s] choice %d is not a layer", section, i);
            return false;
        }
        // A pointer into the shared layer array, not a copy. The set owns only the list of
        // pointers, and the layers must outlive it.
        list[i] = index < 0 ? nullptr : &layers[index];
        p = end;
        while (*p && *p != ',') ++p;
    }
    return true;
}

bool ReadGenLayers(bool male, const char* name, AspectClothes* aspect) {
    bmp* layers1 = male ? CapasH1 : CapasM1;
    bmp* layers2 = male ? CapasH2 : CapasM2;
    // Fails when the sex's layers have not been loaded, so LoadCapas has to run before the set
    // lists are read.
    if (!layers1 || !layers2 || !aspect || !name) return false;
    char ini[400];
    GenIniPath(male, ini, sizeof ini);
    // The second list is read only when the first one is sound.
    if (!ReadLayerChoices(ini, "Capa1_", name, layers1, male ? CapasH1Count : CapasM1Count, aspect->count1,
                          aspect->current1, aspect->list1))
        return false;
    return ReadLayerChoices(ini, "Capa2_", name, layers2, male ? CapasH2Count : CapasM2Count, aspect->count2,
                            aspect->current2, aspect->list2);
}

// A sex's model-set list: the section's count, then one set name a line.
void LoadSetList(bool male) {
    char ini[400];
    GenIniPath(male, ini, sizeof ini);
    IniSection lines(male ? "PRESOS" : "PRESAS", ini);
    int n = lines.NextInt();
    if (n < 0 || n > kMaxListEntries) {
        ClientDebugLog("#dWARNING #aSection [%s] counts %d model sets; none taken", male ? "PRESOS" : "PRESAS", n);
        n = 0;
    }
    ModelAnimSet*& sets = male ? ModelosH : ModelosM;
    AspectClothes*& aspects = male ? AspectsH : AspectsM;
    DWORD& count = male ? ModelosHCount : ModelosMCount;
    // The old arrays are overwritten without being freed, so callers run FreeSetList first.
    sets = new ModelAnimSet[static_cast<std::size_t>(n)];
    aspects = new AspectClothes[static_cast<std::size_t>(n)];
    count = static_cast<DWORD>(n);
    for (int i = 0; i < n; ++i) {
        const char* name = lines.Next();
        if (!name) {
            ClientDebugLog("#dWARNING #aModel set list names %d of %d sets", i, n);
            // A missing name still makes a set, which keeps count true and leaves sets and aspects
            // matched index by index.
            name = "";
        }
        InitModelAnimSet(name, &sets[i]);
        // The result is not needed: a set with a broken clothes section stays in the list, so the
        // numbers of the sets after it do not shift.
        ReadGenLayers(male, name, &aspects[i]);
    }
}

// withLayers is false when the list is only being reloaded, because the new sets will point into
// the same layer arrays. When the layers go too, the lists pointing into them are deleted first.
void FreeSetList(bool male, bool withLayers) {
    ModelAnimSet*& sets = male ? ModelosH : ModelosM;
    AspectClothes*& aspects = male ? AspectsH : AspectsM;
    DWORD& count = male ? ModelosHCount : ModelosMCount;
    for (DWORD i = 0; sets && i < count; ++i) FreeModelAnimSet(&sets[i]);
    delete[] sets;
    sets = nullptr;
    for (DWORD i = 0; aspects && i < count; ++i) {
        delete[] aspects[i].list1;
        delete[] aspects[i].list2;
    }
    delete[] aspects;
    aspects = nullptr;
    // Cleared only here, since both loops above need the old count.
    count = 0;
    if (!withLayers) return;
    if (male) {
        FreeLayers(CapasH1, CapasH1Count);
        FreeLayers(CapasH2, CapasH2Count);
    } else {
        FreeLayers(CapasM1, CapasM1Count);
        FreeLayers(CapasM2, CapasM2Count);
    }
}

}  // namespace

// ---- Sections of an ini file --------------------------------------------------------------

IniSection::IniSection(const char* section, const char* file, DWORD size) {
    // A caller may ask for less than the whole buffer, as LoadAnimsAtribs does with 256, but never
    // gets more than it holds.
    if (size > sizeof buffer_) size = sizeof buffer_;
    buffer_[0] = buffer_[1] = 0;
    GetPrivateProfileSectionA(section, buffer_, size, file);
    // The section arrives as strings that each end in a zero, with one more zero after the last.
    // Forcing the final two bytes to zero makes Next stop inside the buffer even when the text was
    // cut short.
    buffer_[sizeof buffer_ - 1] = buffer_[sizeof buffer_ - 2] = 0;
}

// For "2", "a-x.bmp", "b-y.bmp" the position goes 0, 2, 10. At the end it stays put, so further
// calls keep returning null. The line points into buffer_ and lasts only as long as the
// IniSection.
const char* IniSection::Next() {
    if (!buffer_[at_]) return nullptr;
    const char* line = buffer_ + at_;
    at_ += std::strlen(line) + 1;
    return line;
}

int IniSection::NextInt() {
    const char* line = Next();
    if (!line) return 0;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(line, &end, 10);
    // A missing line or one without a number reads as 0, an empty list. Overflow or a value far
    // outside the limit reads as -1. Values up to one past the limit come back unchanged, so
    // callers must still check against kMaxListEntries.
    if (end == line || errno || v < -kMaxListEntries - 1 || v > kMaxListEntries + 1) return end == line ? 0 : -1;
    return static_cast<int>(v);
}

// ---- Animation attributes ----------------------------------------------------------------

void LoadAnimsAtribs() {
    // Slots without a section keep these defaults, with used at 0, and LoadAnimationModel then
    // leaves the animation's own blend values alone.
    for (AnimAttrib& a : AnimAttribs) a = AnimAttrib{};
    char file[64];
    std::snprintf(file, sizeof file, "%sanimsatribs.txt", kConfigFolder);
    for (int slot = 0; slot < kAnimSlotCount; ++slot) {
        IniSection lines(EntityAnimNames[slot], file, 256);
        const char* first = lines.Next();
        if (!first) continue;
        char line[256];
        // The words are split from a copy, so the section's buffer is left as it was read.
        std::snprintf(line, sizeof line, "%s", first);
        WordList words;
        SplitWords(line, words);
        AnimAttrib& a = AnimAttribs[slot];
        // Position decides the meaning: words 1, 5, 7, 9, 1, 0 give value1 1, value2 5, value3 7,
        // switch1 on and switch2 off. The fourth word is skipped, and a line may stop early,
        // leaving the remaining fields at their defaults.
        for (std::size_t p = 0; p < words.words.size(); ++p) {
            a.used = 1;
            const long v = std::strtol(words.words[p].c_str(), nullptr, 10);
            // long can be wider than 32 bits, so the value is clamped before it is narrowed and
            // cannot wrap to another number.
            const auto value = static_cast<std::int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
            if (p == 0) a.value1 = value;
            else if (p == 1) a.value2 = value;
            else if (p == 2) a.value3 = value;
            else if (p == 4) a.switch1 = value != 0;
            else if (p == 5) a.switch2 = value != 0;
        }
        FreeWords(words);
    }
}

// ---- Face bases and body layers ----------------------------------------------------------

void LoadBaseFaces() {
    char path[200];
    for (int i = 0; i < 8; ++i) {
        // The files count from 1 and the array from 0, so BaseFacesH[0] comes from Cara1.bmp. A
        // face that does not load ends the game.
        std::snprintf(path, sizeof path, "%sCARASBASE\\Cara%d.bmp", kGeneratorFolder, i + 1);
        if (!BaseFacesH[i].Load(path)) AbortGame(path, "%s", GetText(30));
    }
}

void LoadBaseWFaces() {
    char path[200];
    for (int i = 0; i < 20; ++i) {
        std::snprintf(path, sizeof path, "%sCARASBASE\\BaseW%d.bmp", kGeneratorFolder, i + 1);
        if (!BaseFacesM[i].Load(path)) AbortGame(path, "%s", GetText(30));
    }
}

bool LoadCapasHombre() { return LoadCapas(true); }
bool LoadCapasMujer() { return LoadCapas(false); }

// Has to come before CargarListaPresas and CargarModelosMendas, whose sets take pointers into
// these layers. Calling it again replaces the CAPAS_1 and CAPAS_2 arrays, so the set lists must
// then be read again too.
bool LoadBaseLayerImages() {
    LoadCapasHombre();
    LoadCapasMujer();
    return true;
}

bool AddGeneratorBodyPaths() {
    char path[200];
    for (const char* body : {"Cuerpos Hombres", "Cuerpos Mujeres"}) {
        std::snprintf(path, sizeof path, "%sModelos\\%s\\", kGeneratorFolder, body);
        // A failure on the second folder leaves the first one in the search path;
        // RemoveGeneratorBodyPaths takes out both.
        if (!SearchPath.Add(path)) return false;
    }
    return true;
}

void RemoveGeneratorBodyPaths() {
    char path[200];
    for (const char* body : {"Cuerpos Hombres", "Cuerpos Mujeres"}) {
        std::snprintf(path, sizeof path, "%sModelos\\%s\\", kGeneratorFolder, body);
        SearchPath.Remove(path);
    }
}

bool ReadHGenLayers(const char* name, AspectClothes* aspect) { return ReadGenLayers(true, name, aspect); }
bool ReadMGenLayers(const char* name, AspectClothes* aspect) { return ReadGenLayers(false, name, aspect); }

bool CargarListaPresas() {
    FreeSetList(false, false);
    LoadSetList(false);
    return true;
}

bool CargarModelosMendas() {
    ClientDebugLog("%s", "\n Creando camara para DRAWFACECAMERA");
    char path[200];
    std::snprintf(path, sizeof path, "%sheadcamera.QLN", kModelFolder);
    if (ActiveWorld) ActiveWorld->LoadComplex(path, ModelLoadFlags);
    CAMERA* camera = ActiveWorld ? ActiveWorld->FindCamera("Cabezas") : nullptr;
    // camera is also null when there is no ActiveWorld, so both cases end here, before ActiveWorld
    // is used below.
    if (!camera) AbortGame(GetText(6), GetFormat(115, "%s"), "CargarModelosMendas");
    // The camera is taken out of the world because FaceCamera owns it from here on and frees it
    // with MemDelete.
    ActiveWorld->RemoveCamera(camera);
    if (FaceCamera) MemDelete(FaceCamera);
    FaceCamera = camera;

    std::snprintf(path, sizeof path, "%sfiguremodel.QLN", kModelFolder);
    if (FigureModel) MemDelete(FigureModel);
    // LoadAnimationModel passes this model to SetupMov, so it has to exist before the first
    // animation is loaded; otherwise that step is skipped for the animation.
    FigureModel = MemNew<COMPLEX>(__FILE__, __LINE__);
    if (!FigureModel || !FigureModel->Load(path, ModelLoadFlags | 0x40DF)) AbortGame(GetText(6), GetFormat(14, "%s"), path);

    FreeSetList(true, false);
    LoadSetList(true);
    return true;
}

void FreeModelosMendas() {
    FreeSetList(true, true);
    if (FigureModel) MemDelete(FigureModel);
    FigureModel = nullptr;
    if (FaceCamera) MemDelete(FaceCamera);
    FaceCamera = nullptr;
}

void FreeModelosPibas() { FreeSetList(false, true); }

// ---- Model sets ----------------------------------------------------------------------------

int InitModelAnimSet(const char* name, ModelAnimSet* set) {
    if (!name || !set) return 0;
    // The set must already hold valid or null pointers, as they are freed here. name must not be
    // the set's own name, which would be gone before it is copied.
    FreeModelAnimSet(set);
    set->name = StrDup(name);
    return 1;
}

// The first body stands for the whole set. A refused set has none, so code that loads on first use
// will try it again.
bool IsModelAnimSetLoaded(const ModelAnimSet* set) { return set && set->lod[0]; }

void FreeModelAnimSet(ModelAnimSet* set) {
    if (!set) return;
    for (SKINNEDCOMPLEX*& body : set->lod) {
        if (body) MemDelete(body);
        body = nullptr;
    }
    if (set->head) MemDelete(set->head);
    set->head = nullptr;
    // Only forgotten, not freed: the animations belong to ModelWorld and other sets hold the same
    // pointers.
    for (ANIMATION*& a : set->anims) a = nullptr;
    set->animsLoaded = 0;
    StrFree(&set->name);
}

namespace {

// A model set whose file is there but whose materials the library cannot
// hold: the set stays unloaded (its figures are not made) and the game goes on.
void RefuseModelSet(ModelAnimSet* set, const char* path) {
    ClientDebugLog("#dERROR #aModel <%s> refused: the material library is full", path);
    // The name is set aside because FreeModelAnimSet would free it, and later loads build their
    // file paths from it.
    char* keep = set->name;
    set->name = nullptr;
    FreeModelAnimSet(set);
    set->name = keep;
}

}  // namespace

void LoadModelSetFiles(const char* folder, const char* name, ModelAnimSet* set, int index, int count,
                       bool showProgress, bool bot) {
    if (!set) return;
    if (!set->name && name) set->name = StrDup(name);
    // A name already in the set wins over the argument. For a set named X the files are
    // XCabeza.qln, X_0.QLN, X_1.QLN and X_2.QLN.
    const char* setName = set->name ? set->name : "";
    for (ANIMATION*& a : set->anims) a = nullptr;
    // Makes GetModelAnimSet fill the slots again on the next request.
    set->animsLoaded = 0;
    const std::uint32_t flags = ModelLoadFlags | 0x405F;
    char path[300];
    std::snprintf(path, sizeof path, "%s%sCabeza.qln", folder, setName);
    if (set->head) MemDelete(set->head);
    set->head = COMPLEX::Create(path, flags);
    if (!set->head) {
        // A full material library is tested first, as it refuses the set instead of ending the
        // game. Otherwise a player set must have its head, while a bot goes on without one.
        if (QlnMaterialLibraryFull) return RefuseModelSet(set, path);
        if (!bot) AbortGame(GetText(6), GetFormat(14, "%s"), path);
        ClientDebugLog("#dWARNING #aModel <%s> has no head", setName);
    }
    // Keeps the progress division below from dividing by zero.
    if (count < 1) count = 1;
    for (int level = 0; level < 3; ++level) {
        std::snprintf(path, sizeof path, "%s%s_%d.QLN", folder, setName, level);
        if (set->lod[level]) MemDelete(set->lod[level]);
        set->lod[level] = MemNew<SKINNEDCOMPLEX>(__FILE__, __LINE__);
        if (!set->lod[level] || !set->lod[level]->Load(path, flags)) {
            // A body that could not even be allocated is not a library problem, so it goes on to
            // AbortGame. Unlike the head, a missing body ends the game for bots too.
            if (set->lod[level] && QlnMaterialLibraryFull) return RefuseModelSet(set, path);
            AbortGame(GetText(6), GetFormat(14, "%s"), path);
        }
        if (showProgress) {
            const int t = LoadingTotal > 0 ? LoadingTotal : 1;
            // In thousandths of the whole load. With LoadingTotal 5, LoadingStep 2, count 4 and
            // index 1, a player set at level 2 gives 400 + 5000 / 60 = 483. A bot set gives 400 +
            // 3000 / 60 = 450 at all three levels, so its bar moves only from set to set.
            const int progress = LoadingStep * 1000 / t +
                                 (bot ? index * 3000 : (index * 3 + level) * 1000) / (t * count * 3);
            DrawLoadingScreen(LoadingImage, nullptr, GetText(13), 6, 320, 410, 1, progress, 1);
        }
    }
}

void LoadHeadModelSet(const char* name, ModelAnimSet* set, int index, int count, bool showProgress) {
    LoadModelSetFiles(kModelFolder, name, set, index, count, showProgress, false);
}
