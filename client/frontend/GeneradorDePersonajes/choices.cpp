// The generator's choices: how each button of the physical page changes the
// looks of the character being made, the face and clothes composed from
// them, the body and head rebuilt, the idle animation, the page switch, the
// description page's profile and attribute panel, and the create request.

#include <cctype>
#include <cstdio>
#include <cstring>

#include "KVDLibrary/KVD.h"
#include "Orvane/Complex.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Object.h"
#include "Orvane/SkinnedComplex.h"
#include "Orvane/Video.h"
#include "Orvane/World.h"
#include "WQBLibrary/Login.h"
#include "WQBLibrary/LoginTypes.h"
#include "client/frontend/Cara.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/frontend/GeneradorDePersonajes/internal.h"
#include "client/frontend/Menu.h"
#include "client/gameplay/GameCombat.h"
#include "client/services/log.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/windows/GameSound.h"
#include "client/services/kernelvornhal.h"
#include "client/services/random.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/world/fading.h"
#include "client/windows/GameWinId.h"
#include "platform/byteorder.h"
#include "platform/rand.h"

// Turns button numbers into looks: one set of choices is kept per sex, and the clothes choices are
// kept per model. A press goes through UpdateGeneratorModel, where OnGeneratorChoice changes the
// choices, marks what is dirty and composes the textures, which are then copied to the material
// surfaces before the models are cloned again. GenModelDirty outlives that call, so that
// UpdateGeneradorIdle can carry the old body's animation over to the new one. The aspect bytes
// made by BuildAspectFromChoices feed both the texture composers and the create record, and
// loading a stored character reads the same layout back.
DWORD NewCharServerId = 0;
BYTE NewCharBlock = 0;

namespace {

// The animation and frame of the body about to be destroyed. The pointer is borrowed, so it is
// forgotten, never freed, here.
ANIMATION* GenSavedAnim = nullptr;
float GenSavedFrame = 0;
FaceTexture GenFaceTexture;
ClothesTexture GenClothesTexture;

// The number of values of each choice: man, woman.
struct ChoiceRanges {
    // Counts, not highest values: a choice is valid from 0 to count - 1.
    DWORD face, hair, colour, eyebrows, beard;
};
constexpr ChoiceRanges kManRanges{8, 7, 41, 5, 7};
// The fifth value is the beard slot, which for a woman holds the makeup: the same field and
// buttons serve both, and only the caption changes.
constexpr ChoiceRanges kWomanRanges{20, 7, 41, 6, 8};

// Returns a reference into Generador, so changes land in the shown sex's own set and the other sex
// keeps its choices.
GeneratorChoices& Current() { return Generador.GeneradorIsMale ? Generador.GenChoicesH : Generador.GenChoicesM; }
const ChoiceRanges& Ranges(bool male) { return male ? kManRanges : kWomanRanges; }
DWORD ModelCount(bool male) { return male ? ModelosHCount : ModelosMCount; }
ModelAnimSet* ModelSets(bool male) { return male ? ModelosH : ModelosM; }

// The clothes choices of the current sex's current model; null without one.
AspectClothes* CurrentClothes() {
    const bool male = Generador.GeneradorIsMale != 0;
    AspectClothes* list = male ? AspectsH : AspectsM;
    const DWORD model = Current().model;
    return list && model < ModelCount(male) ? &list[model] : nullptr;
}

// One step up or down, wrapping over count values; a choice outside the range starts again from 0.
void Step(DWORD& choice, bool up, DWORD count) {
    // Without this test a step down from 0 would give count - 1, which wraps to the largest DWORD.
    if (count == 0) {
        choice = 0;
        return;
    }
    // With 8 values, 7 steps up to 0 and 0 steps down to 7. A stray 9 first becomes 0, so up gives
    // 1 and down gives 7.
    if (choice >= count) choice = 0;
    if (up)
        choice = choice + 1 >= count ? 0 : choice + 1;
    else
        choice = choice == 0 ? count - 1 : choice - 1;
}

// A random byte modulo count (0 for no values: nothing to divide by).
DWORD RandomBelow(DWORD count) { return count ? RandomByte() % count : 0; }

// Leaves the clothes alone, because their counts depend on the model drawn here. Callers follow it
// with RandomClothes, which looks up the current sex, so male must match GeneradorIsMale by then.
void RandomizeSex(bool male, GeneratorChoices& c) {
    const ChoiceRanges& r = Ranges(male);
    c.colour = RandomBelow(r.colour);
    if (male) {
        // The mask gives 0 to 7, exactly the 8 faces of kManRanges; it must change if that count
        // does.
        c.face = RandomByte() & 7;
        c.beard = RandomBelow(r.beard);
        c.eyebrows = RandomBelow(r.eyebrows);
    } else {
        c.face = RandomBelow(r.face);
        c.eyebrows = RandomBelow(r.eyebrows);
        // The same mask fits the 8 beard-slot values of kWomanRanges.
        c.beard = RandomByte() & 7;
    }
    c.hair = RandomBelow(r.hair);
    c.model = RandomBelow(ModelCount(male));
}

// Every choice back inside its range (a model list of 0 leaves the model at 0).
void ClampChoices(bool male, GeneratorChoices& c) {
    const ChoiceRanges& r = Ranges(male);
    const DWORD model = ModelCount(male);
    // Values and counts pair up by position, so a new choice needs the same place in both arrays
    // and a larger loop bound.
    DWORD* values[6] = {&c.face, &c.hair, &c.colour, &c.eyebrows, &c.beard, &c.model};
    const DWORD counts[6] = {r.face, r.hair, r.colour, r.eyebrows, r.beard, model};
    for (int i = 0; i < 6; ++i)
        if (*values[i] >= counts[i]) *values[i] = 0;
}

// A count of 0 also gives 0, since any unsigned value is at least 0.
void ClampClothes(AspectClothes* a) {
    if (!a) return;
    if (a->current1 >= a->count1) a->current1 = 0;
    if (a->current2 >= a->count2) a->current2 = 0;
}

void SetSex(bool male) {
    Generador.GeneradorIsMale = male ? 1 : 0;
    // The other sex has its own choices and models, so nothing composed or cloned so far can be
    // kept.
    Generador.GenFaceDirty = Generador.GenClothesDirty = Generador.GenModelDirty = 1;
}

// Composes only into the images held in this file; UpdateGeneratorModel copies them to the
// surfaces. Building the aspect also clamps the stored choices.
void ComposeDirty() {
    BYTE aspect[kAspectSize];
    BuildAspectFromChoices(aspect);
    if (Generador.GenFaceDirty && !ComposeAspectFace(aspect, GenFaceTexture))
        ClientDebugLog("%s", "#dWARNING #aThe generator's face was not composed");
    if (Generador.GenClothesDirty && !ComposeAspectClothes(aspect, GenClothesTexture))
        ClientDebugLog("%s", "#dWARNING #aThe generator's clothes were not composed");
    // The caption follows the sex here because SetSex marks face and clothes dirty, which brings
    // control to this function.
    if (MenuButtons[17].kind)
        MenuButtons[17].SetText(Generador.GeneradorIsMale ? Generador.GenBeardCaption : Generador.GenMakeupCaption, 6,
                                -1);
}

// Takes the pointer by reference so that the caller's own variable becomes null. The model leaves
// the world before it is freed, or the world would keep a dangling pointer.
void DestroyModel(COMPLEX*& model) {
    if (!model) return;
    Generador.GeneradorWorld.RemoveComplex(model);
    MemDelete(model);
    model = nullptr;
}

void RebuildModels() {
    if (Generador.GeneradorBody) {
        // Must be read before DestroyModel, as the animation state is reached through the old
        // body.
        GenSavedAnim = Generador.GeneradorBody->animState->animation;
        GenSavedFrame = Generador.GeneradorBody->animState->current;
    }
    DestroyModel(Generador.GeneradorBody);
    DestroyModel(Generador.GeneradorHead);
    const bool male = Generador.GeneradorIsMale != 0;
    const DWORD model = Current().model;
    // From here on an early return leaves both body and head null, so users of GeneradorBody have
    // to test it.
    if (model >= ModelCount(male) || !ModelSets(male)) return;
    ModelAnimSet* set = &ModelSets(male)[model];
    // Model sets are loaded on first use; a set already loaded is only cloned.
    if (!IsModelAnimSetLoaded(set)) LoadHeadModelSet(set->name, set, 0, 1, false);
    if (!set->lod[0]) return;
    // Clones go into the world, not the set's own models, because DestroyModel later frees them
    // and the set must stay usable for the next rebuild.
    Generador.GeneradorBody = set->lod[0]->Clone();
    Generador.GeneradorHead = set->head ? set->head->Clone() : nullptr;
    // An index of -1 stands for no material; the clothes index below works the same way.
    const int face =
        Generador.GenFaceMaterial ? Generador.GeneradorWorld.IndexOfMaterial(Generador.GenFaceMaterial) : -1;
    const int clothes =
        Generador.GenClothesMaterial ? Generador.GeneradorWorld.IndexOfMaterial(Generador.GenClothesMaterial) : -1;
    for (COMPLEX* m : {Generador.GeneradorBody, Generador.GeneradorHead}) {
        if (!m) continue;
        Generador.GeneradorWorld.AddComplex(m);
        // Both names are tried on body and head alike, so either model may carry either
        // placeholder.
        ReplacePlaceholder(m, &Generador.GeneradorWorld, "Ropa", clothes);
        ReplacePlaceholder(m, &Generador.GeneradorWorld, "Cara", face);
    }
    if (Generador.GeneradorBody) {
        Generador.GeneradorBody->flags |= 0x300;
        if (Generador.GeneradorSpot) Generador.GeneradorBody->position = Generador.GeneradorSpot->position;
    }
}

// The body's six idle animations: slots 0 to 5 of its model set.
ANIMATION* IdleAnimation(int k) {
    // Null means that the set is not there, k is outside 0 to 5 or the slot is empty; the caller
    // then leaves the body as it is.
    ANIMATION** anims = GetAspectAnimSet(static_cast<int>(Current().model), Generador.GeneradorIsMale != 0);
    return anims && k >= 0 && k < 6 ? anims[k] : nullptr;
}

// The row of the panel whose value a record value takes: pairs 5, 0, 4, 3, 2, 1 are rows 0, 1, 3, 2, 4, 5.
constexpr int kPanelPairs[6] = {5, 0, 3, 4, 2, 1};
// Record value i takes the base of pair kRecordPairs[i] and the points of row kRecordRows[i]. The
// tables must agree: kPanelPairs[kRecordRows[i]] equals kRecordPairs[i]. For i = 2 the row is 3,
// and panel row 3 shows pair 4. Otherwise the record would differ from what the panel shows.
constexpr int kRecordPairs[6] = {5, 0, 4, 3, 2, 1};
constexpr int kRecordRows[6] = {0, 1, 3, 2, 4, 5};

}  // namespace

// ---- Choices --------------------------------------------------------------------------------------

void OnGeneratorChoice(int button) {
    // After the call the flags describe this button alone, and UpdateGeneratorModel relies on that
    // to copy and rebuild only what changed.
    Generador.GenFaceDirty = Generador.GenClothesDirty = Generador.GenModelDirty = 0;
    if (button == 1 || button == kShowLoadedMan) SetSex(true);
    if (button == 2 || button == kShowLoadedWoman) SetSex(false);
    if (button == kRandomLooks) {
        RandomizeChoices();
        Generador.GenFaceDirty = Generador.GenClothesDirty = Generador.GenModelDirty = 1;
    }
    // Taken only after the sex may have changed above; taken earlier, c would refer to the other
    // sex's choices.
    const bool male = Generador.GeneradorIsMale != 0;
    GeneratorChoices& c = Current();
    const ChoiceRanges& r = Ranges(male);
    switch (button) {
    case 3:
    case 4:
        Step(c.face, button == 4, r.face);
        Generador.GenFaceDirty = Generador.GenClothesDirty = 1;
        break;
    case 6:
    case 7: Step(c.hair, button == 7, r.hair); Generador.GenFaceDirty = 1; break;
    case 9:
    case 10: Step(c.colour, button == 10, r.colour); Generador.GenFaceDirty = 1; break;
    case 12:
    case 13: Step(c.eyebrows, button == 13, r.eyebrows); Generador.GenFaceDirty = 1; break;
    case 15:
    case 16: Step(c.beard, button == 16, r.beard); Generador.GenFaceDirty = 1; break;
    case 18:
    case 19:
        Step(c.model, button == 19, ModelCount(male));
        // Clothes are kept per model, so a new model brings its own clothes choices and needs a
        // new texture.
        Generador.GenClothesDirty = Generador.GenModelDirty = 1;
        if (male) Generador.GenFaceDirty = 1;  // the bald model has no hair layer
        break;
    case 21: PrevClothes(1); Generador.GenClothesDirty = 1; break;
    case 22: NextClothes(1); Generador.GenClothesDirty = 1; break;
    case 24: PrevClothes(2); Generador.GenClothesDirty = 1; break;
    case 25: NextClothes(2); Generador.GenClothesDirty = 1; break;
    case 27:
        // Has to come before RandomClothes, which draws within the counts of the model chosen
        // here.
        RandomizeSex(male, c);
        RandomClothes(1);
        RandomClothes(2);
        Generador.GenFaceDirty = Generador.GenClothesDirty = Generador.GenModelDirty = 1;
        break;
    default: break;
    }
    // GenModelDirty needs no test, since each branch that sets it sets GenClothesDirty too. An
    // unknown button leaves all three at 0 and composes nothing.
    if (Generador.GenFaceDirty || Generador.GenClothesDirty) ComposeDirty();
}

void RandomizeChoices() {
    const BYTE sex = Generador.GeneradorIsMale;
    for (bool male : {true, false}) {
        // Current and RandomClothes find their data through this flag, so it is switched for each
        // pass to fill both sexes.
        Generador.GeneradorIsMale = male ? 1 : 0;
        RandomizeSex(male, Current());
        RandomClothes(1);
        RandomClothes(2);
    }
    Generador.GeneradorIsMale = sex;
    // The low bit picks the sex shown: 1 for man, 0 for woman.
    Generador.GeneradorIsMale = static_cast<BYTE>(RandomByte() & 1);
}

namespace {

// Clothes choice 1 or 2 of the current model one step up or down.
void StepClothes(int which, bool up) {
    // Any value of which other than 1 means the second choice. Without a clothes list nothing
    // moves.
    AspectClothes* a = CurrentClothes();
    if (!a) return;
    DWORD& current = which == 1 ? a->current1 : a->current2;
    Step(current, up, which == 1 ? a->count1 : a->count2);
}

}  // namespace

void NextClothes(int which) { StepClothes(which, true); }
void PrevClothes(int which) { StepClothes(which, false); }

void RandomClothes(int which) {
    AspectClothes* a = CurrentClothes();
    if (!a) return;
    if (which == 1)
        a->current1 = RandomBelow(a->count1);
    else
        a->current2 = RandomBelow(a->count2);
}

void UpdateGeneratorModel(int button) {
    // Pressing the sex already shown does nothing, not even a click sound. kShowLoadedMan and
    // kShowLoadedWoman are not caught here, so they can force a full refresh after a character is
    // loaded.
    if (button < 0 || (button == 1 && Generador.GeneradorIsMale) || (button == 2 && !Generador.GeneradorIsMale)) return;
    PlayMenuSample(MenuClickSample);
    OnGeneratorChoice(button);
    // Either side may be missing: the surface if it was not created, the image if nothing has been
    // composed.
    if (Generador.GenFaceDirty && Generador.GenFaceSurface && GenFaceTexture.image)
        GenFaceTexture.image->BlitTo(Generador.GenFaceSurface);
    if (Generador.GenClothesDirty && Generador.GenClothesSurface && GenClothesTexture.image)
        GenClothesTexture.image->BlitTo(Generador.GenClothesSurface);
    // The flag stays set after the rebuild; UpdateGeneradorIdle clears it once it has dealt with
    // the new body.
    if (Generador.GenModelDirty) RebuildModels();
}

void BuildAspectFromChoices(BYTE* aspect) {
    if (!aspect) return;
    const bool male = Generador.GeneradorIsMale != 0;
    GeneratorChoices& c = Current();
    // Clamping writes back into Generador, not just into the aspect. It comes before
    // CurrentClothes because the model must be in range to find its clothes.
    ClampChoices(male, c);
    AspectClothes* clothes = CurrentClothes();
    ClampClothes(clothes);
    aspect[0] = Generador.GeneradorIsMale;
    aspect[1] = static_cast<BYTE>(Generador.BadgeNumber);
    // The badge is stored low byte first: 12345 becomes 57 and 48, as 48 * 256 + 57 = 12345. Only
    // the low 16 bits fit.
    aspect[2] = static_cast<BYTE>(Generador.BadgeNumber >> 8);
    aspect[3] = static_cast<BYTE>(c.face);
    aspect[4] = static_cast<BYTE>(c.beard);
    aspect[5] = static_cast<BYTE>(c.hair);
    aspect[6] = static_cast<BYTE>(c.eyebrows);
    aspect[7] = static_cast<BYTE>(c.colour);
    aspect[8] = clothes ? static_cast<BYTE>(clothes->current1) : 0;
    aspect[9] = clothes ? static_cast<BYTE>(clothes->current2) : 0;
    aspect[10] = static_cast<BYTE>(c.model);
}

// Changes only the name field, badge, profile and choices. The textures and models keep showing
// the old looks until UpdateGeneratorModel runs with a button that marks them dirty.
bool LoadCharacterIntoGenerator() {
    if (SelectedSlot < 0 || SelectedSlot >= static_cast<int>(CharacterRecord::kSlots)) return false;
    const CharacterRecord& record = CharacterSlots[SelectedSlot];
    // A record whose first byte is 0 counts as an empty slot.
    if (!record.bytes[0]) return false;
    // One byte longer than what is copied and zeroed, so the name is terminated even when all 11
    // bytes are used.
    char name[12] = {};
    std::memcpy(name, record.bytes.data() + 2, 11);
    GeneradorNameField.SetText(kGeneradorNameField, name);
    // A stored aspect is checked before its bytes index the generator's tables.
    BYTE aspect[kAspectSize];
    std::memcpy(aspect, record.bytes.data() + 41, kAspectSize);
    // The plates show the stored character's own badge.
    Generador.BadgeNumber = static_cast<DWORD>(aspect[1] | aspect[2] << 8);
    SplitDigits5(Generador.BadgeNumber, Generador.BadgeDigits);
    // When aspect[8] is the special value, the || skips ValidateAspect; the clamps below still
    // bring the choices into range.
    if (aspect[8] == kSpecialAspect || !ValidateAspect(aspect))
        ClientDebugLog("%s", "#dWARNING #aThe stored character's looks were corrected for the generator");
    // The sex comes first, because Current and CurrentClothes choose their data by it.
    Generador.GeneradorIsMale = aspect[0] != 0 ? 1 : 0;
    GeneratorChoices& c = Current();
    c.face = aspect[3];
    c.beard = aspect[4];
    c.hair = aspect[5];
    c.eyebrows = aspect[6];
    c.colour = aspect[7];
    c.model = aspect[10];
    // The model must be in range before CurrentClothes uses it as an index.
    ClampChoices(Generador.GeneradorIsMale != 0, c);
    if (AspectClothes* clothes = CurrentClothes()) {
        clothes->current1 = aspect[8];
        clothes->current2 = aspect[9];
        ClampClothes(clothes);
    }
    Generador.ChosenProfile = record.bytes[64];
    return true;
}

// Gives 0 for a profile or pair outside the tables. The negative test stands before the cast,
// which would turn -1 into a huge index.
int ChosenStatBase(int pair) {
    if (Generador.ChosenProfile < 0 || static_cast<std::size_t>(Generador.ChosenProfile) >= ClassTable.size()) return 0;
    const ClassInfo& info = ClassTable[static_cast<std::size_t>(Generador.ChosenProfile)];
    return pair >= 0 && static_cast<std::size_t>(pair) < info.stats.size() ? info.stats[pair].first : 0;
}

// Layout: name 0 to 11, aspect from 12, slot 23, server id 24 to 27, block 28, profile 29, and six
// 16-bit attributes from 30 to 41. The buffer must hold kNewCharRecordSize bytes.
void BuildNewCharRecord(BYTE* record) {
    std::memset(record, 0, kNewCharRecordSize);
    const char* name = GeneradorNameField.GetText(kGeneradorNameField);
    // At most 11 characters are copied, so byte 11 keeps the zero from memset and ends the name.
    if (name) std::strncpy(reinterpret_cast<char*>(record), name, 11);
    BuildAspectFromChoices(record + 12);
    // A slot outside 0 to 2 is sent as 0.
    record[23] = static_cast<BYTE>(SelectedSlot >= 0 && SelectedSlot < 3 ? SelectedSlot : 0);
    // For a game master account the server id and block stay 0.
    if (!GameMasterAccount) {
        plat::StoreU32(record + 24, NewCharServerId);
        record[28] = NewCharBlock;
    }
    record[29] = static_cast<BYTE>(Generador.ChosenProfile);
    // For i = 2, the base of pair 4 plus the points of row 3 goes to bytes 34 and 35.
    for (int i = 0; i < 6; ++i)
        plat::StoreU16(record + 30 + 2 * i,
                       static_cast<WORD>(ChosenStatBase(kRecordPairs[i]) + Generador.AssignedPoints[kRecordRows[i]]));
}

void SendCreateChar() {
    BYTE record[kNewCharRecordSize];
    BuildNewCharRecord(record);
    LoginCommand(LOGINCMD_CREATECHAR, reinterpret_cast<DWORD_PTR>(record), kNewCharRecordSize);
    ClientDebugLog("%s", "Sent LOGINCMD_CREATECHAR");
    SetLoginStatus(GetText(203), 0);
    SetMouseCursor(1, 1, 1);
}

// Writes exactly five bytes, highest digit first and padded with zeros: 123 gives 0 0 1 2 3, and
// 1234567 is cut to 12345.
void SplitDigits5(DWORD number, BYTE* digits) {
    if (!digits) return;
    while (number > 99999) number /= 10;  // a longer number keeps its first five digits
    for (int i = 4; i >= 0; --i) {
        digits[i] = static_cast<BYTE>(number % 10);
        number /= 10;
    }
}

void CreateNameField() {
    // The field is created once per run of the program; later calls return at once.
    static bool created = false;
    if (created) return;
    created = true;
    GeneradorNameField.Create(1);
    GeneradorNameField.SetField(kGeneradorNameField, 170, 263, 170, 10, 2, 5, 3, 0);
}

// ---- The body's animation, the pages, the panel ----------------------------------------------------

void UpdateGeneradorIdle() {
    if (!Generador.GeneradorBody) return;
    AnimState& s = *Generador.GeneradorBody->animState;
    // After a rebuild the new body takes up the saved animation at its saved frame, so changing a
    // model does not restart the movement. With nothing saved, the flag is just cleared and the
    // next call picks an idle.
    if (Generador.GenModelDirty) {
        if (GenSavedAnim && GenSavedAnim->frameCount > 0) {
            s.Play(GenSavedAnim, 0, GenSavedAnim->frameCount - 1, 0);
            s.SetFrame(GenSavedFrame);
            UpdateAnimation(s);
        }
        Generador.GenModelDirty = 0;
        return;
    }
    // A running animation is left to finish; a new one is drawn only when none is set or the last
    // has ended.
    if (s.animation && !s.ended) return;
    const int r = plat::rand() % 2000;
    // Of the 2000 values, slot 0 gets 701, slot 1 300, slot 2 500, slot 3 400, slot 4 50 and slot
    // 5 49, so the last two are rare, about 2.5% each.
    const int k = r > 1950 ? 5 : r > 1900 ? 4 : r > 1500 ? 3 : r > 1000 ? 2 : r > 700 ? 1 : 0;
    if (ANIMATION* idle = IdleAnimation(k)) SetAnimation(s, idle, 0);
}

void SetGeneradorPage(DWORD page) {
    if (WindowRec* w = FindWin(kSkillListWin)) CloseWin(w);
    // Compared before GeneradorPage is overwritten below, while it still holds the page being
    // left.
    if (Generador.GeneradorPage == 1 && page != 1) GeneradorNameField.KillFocus();
    Generador.GeneradorPage = page;
    if (page == 0) {
        LoadGenFisicoPage();
    } else {
        GeneradorNameField.SetFocus(kGeneradorNameField, 1);
        LoadGenDescPage();
    }
    // The new page is drawn whole into the back block and then faded in. The idle update comes
    // before the scene so that a body without an animation has one when it is drawn.
    if (BackBlock && BackBlock->surface) {
        if (MenuBackground) BlitClipped(MenuBackground->surface, BackBlock->surface, 0, 0, 640, 480, 0, 0, 0);
        DrawButtons();
        UpdateGeneradorIdle();
        DrawGeneradorScene();
        if (page == 1) GeneradorNameField.Draw();
        FadeSurface(BackBlock, 0.4f);
    }
    // The hovered index belonged to the buttons of the page just left.
    HoveredButton = -1;
    SetMouseCursor(0, 0, 0);
    LoginStatusText[0][0] = 0;
    LoginStatusDuration = 0;
}

// Also resets the attribute points, so each call discards what the player had assigned.
void RefreshProfileLabel() {
    const int count = static_cast<int>(ClassTable.size());
    // A profile taken from a stored character is not checked on loading; here it falls back to 0.
    // With an empty class table the label is blank.
    if (Generador.ChosenProfile < 0 || Generador.ChosenProfile >= count) Generador.ChosenProfile = 0;
    char name[64] = {};
    if (count > 0) {
        const ClassInfo& info = ClassTable[static_cast<std::size_t>(Generador.ChosenProfile)];
        std::snprintf(name, sizeof name, "%s", (Generador.GeneradorIsMale ? info.male : info.female).c_str());
        // The cast matters for accented letters: tolower is undefined for a negative char.
        for (char* p = name; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    if (MenuButtons[3].kind == 3) MenuButtons[3].SetText(name, 5, -1);
    Generador.FreePoints = kGeneradorPoints;
    for (DWORD& p : Generador.AssignedPoints) p = 0;
    OpenSkillListWindow(89, 327);
}

void DrawGenDescPanel() {
    if (!BackBlock) return;
    static const int kBarY[6] = {106, 127, 147, 168, 189, 211};
    static const int kTextY[6] = {104, 125, 145, 166, 187, 209};
    auto drawRow = [](int value, int barY, int textY, bool given) {
        // The bar is the image scaled to value / 30 of its width: 15 on a 60-pixel image draws 30
        // pixels. Multiplying first keeps the integer division from rounding small values to 0.
        if (Generador.StatBarImage && value > 0)
            Generador.StatBarImage->DrawScaled(248, barY, value * Generador.StatBarImage->width / 30,
                                               Generador.StatBarImage->height, BackBlock, 1);
        char text[16];
        std::snprintf(text, sizeof text, "%d", value);
        SetFontColour(25, text, given ? Rgb16(100, 255, 0) : Rgb16(225, 225, 225));
        // Centres the number on x = 292: a text 20 pixels wide starts at 282.
        PrintFontText(25, BackBlock, static_cast<int>(292 - GetTextWidth(25, text) * 0.5f), textY, text, 1, 0);
    };
    // A row shows the base of its pair plus its assigned points, and turns green once it has
    // points of its own.
    for (int row = 0; row < 6; ++row)
        drawRow(ChosenStatBase(kPanelPairs[row]) + static_cast<int>(Generador.AssignedPoints[row]), kBarY[row],
                kTextY[row], Generador.AssignedPoints[row] != 0);
    drawRow(static_cast<int>(Generador.FreePoints), 241, 239, false);
}

// Copies the images kept in this file back without composing them again. The library is restored
// first, so that the surfaces are ready to take the copy.
void RestoreGeneradorSurfaces() {
    if (Generador.GeneradorWorld.materialLibrary) Generador.GeneradorWorld.materialLibrary->Restore();
    if (Generador.GenFaceSurface && GenFaceTexture.image) GenFaceTexture.image->BlitTo(Generador.GenFaceSurface);
    if (Generador.GenClothesSurface && GenClothesTexture.image)
        GenClothesTexture.image->BlitTo(Generador.GenClothesSurface);
}

void ReleaseGeneradorTextures() {
    GenClothesTexture.Release();
    GenFaceTexture.Release();
    // Cleared so that a later rebuild cannot play an animation remembered from before.
    GenSavedAnim = nullptr;
}
