// Status icons, the local player's markers, character fades and the per-frame
// effect step.

#include "client/world/effects.h"

#include <cstdio>

#include "Orvane/AppFrame.h"
#include "Orvane/Complex.h"
#include "Orvane/Material.h"
#include "Orvane/Login.h"
#include "Orvane/Memory.h"
#include "Orvane/Object.h"
#include "Orvane/SkinnedComplex.h"
#include "Orvane/Sprite3D.h"
#include "Orvane/World.h"
#include "client/services/settings.h"
#include "client/world/WorldHooks.h"
#include "client/world/blood.h"
#include "client/world/entity.h"
#include "client/world/fx.h"
#include "client/world/particle.h"
#include "engine3D/Detail.h"
#include "platform/window.h"

SPRITE3D* StatusIconSprites[kStatusIconSlots] = {};
Fx* MarksFx = nullptr;
Fx* ClickFx = nullptr;
Fx* FightFx = nullptr;
COMPLEX* ArrowModel = nullptr;
Fx* StarFx = nullptr;
std::uint32_t RunKeepPeriod = 400;

namespace {

const char kFxFolder[] = "GFX\\FX\\";
// Slot 0 has no file, so LoadStatusIcons starts at 1. Each string is itself the format, and its %s
// takes the effects folder.
const char* const kIconFiles[kStatusIconSlots] = {
    nullptr, "%sCOMIDA.BMP", "%sJUGAR.BMP", "%sPELEA.BMP", "%sHABLAR.BMP", "%sINFORMACION.BMP", "%sALARMA.BMP",
    "%sDESCONECTAR.BMP",
};
constexpr float kIconWidth = 41.0f, kIconHeight = 30.0f;

void FxPath(char (&path)[64], const char* file) {
    std::snprintf(path, sizeof path, "%s%s", kFxFolder, file);
}

// A marker's look: object flags cleared, full ambient, the colour (a, r, g, b),
// blending mode, the colour key.
void SetMarkerLook(COMPLEX* m, float a, float r, float g, float b, int blending, bool colourKey) {
    m->ClearObjectFlags();
    const COLOR ambient(1, 1, 1, 0);
    m->SetEmissive(&ambient);
    // The arguments put alpha first while COLOR takes it last, hence the new order here. Passing
    // false for colourKey leaves the model's key as it was.
    const COLOR colour(r, g, b, a);
    m->SetColor(&colour);
    m->SetBlending(blending);
    if (colourKey) m->SetColorKey(1);
}

void Show(COMPLEX* m, bool on) {
    if (on) m->flags |= COMPLEX_ACTIVE;
    else m->flags &= ~COMPLEX_ACTIVE;
}

void PlaceAtPlayer(COMPLEX* m) {
    if (ClientEntity) m->position = ClientEntity->position;
}

// A new effect on a file of the effects folder kept in *slot; null (with no
// effect left behind) when it cannot be made.
Fx* NewMarkerFx(Fx** slot, const char* file) {
    auto* fx = MemNew<Fx>("effects", __LINE__);
    if (!fx) return nullptr;
    char path[64];
    FxPath(path, file);
    if (!fx->AttachModelByName(path)) {
        MemDelete(fx);
        return nullptr;
    }
    *slot = fx;
    // owner holds the address of the caller's pointer, so that pointer must outlive the effect or
    // owner must be changed in time, as CreateStarEffect does for its local.
    fx->owner = slot;
    return fx;
}

// The part of a model that is drawn: a level-of-detail model's current level.
COMPLEX* VisiblePart(COMPLEX* model) {
    // Models of other classes are their own visible part. A level-of-detail model with no current
    // band has none, and PartColour then answers false.
    if (!model || model->classId != kClassDetail) return model;
    const auto* d = static_cast<DETAIL*>(model);
    return d->currentBand ? d->currentBand->model : nullptr;
}

// The colour of the visible part; false when it has neither vertex group nor object.
bool PartColour(COMPLEX* part, COLOR* out) {
    if (!part) return false;
    if (part->classId == kClassSkinned) {
        const auto* s = static_cast<SKINNEDCOMPLEX*>(part);
        if (!s->vertexGroups || s->vertexGroupCount <= 0) return false;
        const VertexGroup& g = s->vertexGroups[0];
        *out = COLOR(g.colourR, g.colourG, g.colourB, g.colourA);
        return true;
    }
    if (!part->objects) return false;
    *out = part->objects->color;
    return true;
}

}  // namespace

// A double click time of 500 gives 510; 0 counts as 400 and gives 410.
std::uint32_t RunKeepPeriodFor(std::uint32_t doubleClickTime) {
    return (doubleClickTime ? doubleClickTime : 400) + 10;
}

bool LoadStatusIcons() {
    StatusIconSprites[0] = nullptr;
    for (int k = 1; k < kStatusIconSlots; ++k) {
        char path[64];
        std::snprintf(path, sizeof path, kIconFiles[k], kFxFolder);
        SPRITE3D* s = BrenmoorWorld.AddSprite3D(path, 2);
        if (s && !(s->material && s->material->texture)) {
            // The picture did not load: that kind shows nothing.
            LogPrintf("\nStatus icon %s not loaded", path);
            BrenmoorWorld.RemoveSprite3D(s);
            MemDelete(s);
            s = nullptr;
        }
        StatusIconSprites[k] = s;
        if (!s) continue;
        s->SetSize(kIconWidth, kIconHeight);
        // Hidden here, since UpdateEntityStatusIcon only borrows the material for a sprite of the
        // entity's own.
        s->flags &= ~SPR_VISIBLE;
    }
    return true;
}

void FreeStatusIcons() {
    for (SPRITE3D*& s : StatusIconSprites) {
        if (!s) continue;
        BrenmoorWorld.RemoveSprite3D(s);
        MemDelete(s);
        s = nullptr;
    }
}

void UpdateEntityStatusIcon(ENTITY* e) {
    if (!e || !(WorldGame.inMainWorld && WorldGame.inMainWorld())) return;
    const int k = e->StatusIcon;
    // Slot 0, an index out of range and a picture that failed to load all end as no picture, which
    // hides the entity's sprite instead of leaving an old icon up.
    const SPRITE3D* icon = k >= 0 && k < kStatusIconSlots ? StatusIconSprites[k] : nullptr;
    const bool hasPicture = icon && icon->material;
    // The entity's sprite is made the first time there is a picture to show and then kept; a later
    // kind only swaps its material.
    if (!e->iconSprite && hasPicture) {
        SPRITE3D* s = BrenmoorWorld.AddSprite3DByMaterial(icon->material);
        if (s) {
            s->SetSize(kIconWidth, kIconHeight);
            s->SetScreenLimits(kIconWidth * 0.5f, kIconHeight * 0.5f, kIconWidth, kIconHeight);
            e->iconSprite = s;
        }
    }
    SPRITE3D* s = e->iconSprite;
    if (!s) return;
    if (e->model && e->model->visible && hasPicture) {
        s->SetMaterial(icon->material);
        s->position = GetEntityHeadPosition(e);
        s->position.y += 12.0f;
        s->flags |= SPR_VISIBLE;
    } else {
        s->flags &= ~SPR_VISIBLE;
    }
}

bool LoadClickMarkers() {
    RunKeepPeriod = RunKeepPeriodFor(GetDoubleClickTime());
    if (!NewMarkerFx(&MarksFx, "MARCAS.QLN")) return false;
    MarksFx->SetSpin(VECTOR(0, 2.0943952f, 0));
    MarksFx->SetDepthFade(3400.0f);
    SetMarkerLook(MarksFx->model, 1, 1, 1, 1, 2, true);
    PlaceAtPlayer(MarksFx->model);

    if (!NewMarkerFx(&ClickFx, "CLICK.QLN")) return false;
    ClickFx->SetColorRate(0, -2.0f, -2.0f, -2.0f);
    ClickFx->SetScaleMotion(VECTOR(-1.6f, -1.6f, -1.6f), VECTOR(0.000001f, 0.000001f, 0.000001f),
                            VECTOR(100, 100, 100));
    ClickFx->flags |= FX_ONESHOT;
    SetMarkerLook(ClickFx->model, 1, 1, 1, 1, 2, true);
    // The click and fight markers start hidden, and UpdateEffects does not place or show them
    // itself; it does so for the marks and the arrow alone.
    Show(ClickFx->model, false);
    PlaceAtPlayer(ClickFx->model);

    if (!NewMarkerFx(&FightFx, "FIGHT.QLN")) return false;
    SetMarkerLook(FightFx->model, 1, 1, 1, 1, 2, true);
    Show(FightFx->model, false);
    PlaceAtPlayer(FightFx->model);

    char path[64];
    FxPath(path, "ARROW.QLN");
    ArrowModel = BrenmoorWorld.LoadComplex(path, ModelLoadFlags);
    if (!ArrowModel) return false;
    SetMarkerLook(ArrowModel, 0.4f, 0.5f, 0.5f, 0.5f, 2, false);
    PlaceAtPlayer(ArrowModel);
    return true;
}

void UpdateEffects() {
    // Without a local player nothing below runs: effects, particles and blood splats stand still
    // too, not just the markers.
    if (!ClientEntity) return;
    VECTOR p = ClientEntity->position;
    p.y += EntityModelLift;  // the floor lift of the markers
    const bool shown = ClientEntity->model && (ClientEntity->model->flags & COMPLEX_ACTIVE);
    for (COMPLEX* m : {ArrowModel, MarksFx ? MarksFx->model : nullptr}) {
        if (!m) continue;
        Show(m, shown);
        m->position = p;
    }
    UpdateAllFx();
    UpdateParticleSystems();
    PurgeParticleSystems();
    // The splats come after UpdateAllFx, so whatever it does to an effect's limitReached is acted
    // on in the same frame.
    UpdateBloodSplats();
}

void RemoveEntityFx(ENTITY* e) {
    if (!e || !e->fadeEffect) return;
    Fx* fx = e->fadeEffect;
    fx->model = nullptr;  // the character's model stays the character's
    MemDelete(fx);
    e->fadeEffect = nullptr;
}

void EndEntityFade(ENTITY* e) {
    if (!e) return;
    RemoveEntityFx(e);
    if (!e->model) return;
    // Undoes the blending and the depth limit StartModelAlphaFade set. The colour is left alone,
    // so the alpha a fade has reached stays until SetEntityAlpha or another fade changes it.
    SetModelBlending(e->model, 0);
    e->model->depthWriteAlphaLimit = 255.0f;
}

void FadeEntityAlpha(ENTITY* e, float target, float seconds) {
    if (!e) return;
    // The old fade goes first, so a character has at most one here. The model's colour is not
    // reset, and the new fade starts from the alpha it finds.
    RemoveEntityFx(e);
    auto* fx = MemNew<Fx>("effects", __LINE__);
    if (!fx) return;
    StartModelAlphaFade(e->model, fx, target, seconds);
    if (!fx->model) {
        // Nothing to fade: no effect is kept.
        MemDelete(fx);
        return;
    }
    fx->borrowsModel = 1;
    e->fadeEffect = fx;
    fx->owner = &e->fadeEffect;
}

void StartModelAlphaFade(COMPLEX* model, Fx* fx, float target, float seconds) {
    if (!model || !fx) return;
    COLOR c;
    // A visible part with no object or vertex group has no colour to start from.
    if (!PartColour(VisiblePart(model), &c)) return;
    if (!fx->AttachModel(model)) return;
    // With seconds 1 the keys fall at 0, 0.1, 1.1 and 2.1, and the time passed with them is 1.25:
    // the colour holds for 0.1, moves to the target alpha by 1.1, and the last key only repeats
    // it.
    const FxKey keys[4] = {
        {0.0f, c.r, c.g, c.b, c.a},
        {0.1f, c.r, c.g, c.b, c.a},
        {0.1f + seconds, c.r, c.g, c.b, target},
        {1.1f + seconds, c.r, c.g, c.b, target},
    };
    fx->SetTimedKeys(keys, 4, seconds + 0.25f);
    fx->flags |= FX_ONESHOT;
    model->flags |= COMPLEX_ACTIVE;
    model->depthWriteAlphaLimit = 153.0f;
    SetModelBlending(model, 3);
}

// Sets the alpha of the level now drawn and keeps its red, green and blue, which are read back
// first. A part with no colour to read is left as it is.
void SetEntityAlpha(ENTITY* e, float alpha) {
    if (!e) return;
    COMPLEX* part = VisiblePart(e->model);
    COLOR c;
    if (!PartColour(part, &c)) return;
    c.a = alpha;
    part->SetColor(&c);
}

void SetModelBlending(COMPLEX* model, int mode) {
    if (!model) return;
    // Each level gets the mode, not just the current one, so a change of level during a fade keeps
    // the blending.
    if (model->classId == kClassDetail) {
        for (COMPLEX* l = static_cast<DETAIL*>(model)->levelHead; l; l = l->nextLevel) l->SetBlending(mode);
        return;
    }
    model->SetBlending(mode);
}

Fx* CreateStarEffect(const VECTOR& position) {
    Fx* fx = nullptr;
    if (!NewMarkerFx(&fx, "ESTRELLA.QLN")) return nullptr;
    fx->flags |= FX_ONESHOT;
    fx->SetSpin(VECTOR(0, 2.0943952f, 0));
    SetMarkerLook(fx->model, 0.5f, 0.5f, 0.5f, 0.5f, 2, true);
    Show(fx->model, true);
    fx->model->position = position;
    // An older star is not deleted here, but its owner is cleared so that it no longer refers to
    // StarFx, which is about to hold the new one.
    if (StarFx) StarFx->owner = nullptr;
    StarFx = fx;
    // NewMarkerFx made owner point to the local fx; it must move to the global before the return,
    // or it would point into a dead stack frame.
    fx->owner = &StarFx;
    return fx;
}
