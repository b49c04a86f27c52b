// Render steps and device configuration. Device states go out only when the
// configuration is marked changed; the cull mode and the blend mode also
// through their engine-wide caches.

#include "Orvane/Render.h"

#include "Orvane/Lights.h"
#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/VBManager.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"

// Draws a frame as a fixed list of steps and keeps the Direct3D device's states, lights, materials
// and transforms in line with the RENDER object's settings. The constructor fills the list and the
// default switches, Init attaches the vertex buffer manager to the device, and Run publishes the
// world and the renderer in globals before running the steps, which take no arguments and find
// both there. Setup calls only record their settings; PutConfigure, the second step, sends them
// before anything is drawn. Lights live in numbered slots whose marks tell free, enabled and
// disabled apart.
RENDER* CurrentRender = nullptr;
// 65535 matches none of the modes 0..2, so the first valid mode is sent to the device.
DWORD CullModeCache = 65535;

namespace {

constexpr const char* kModule = "Orvane/Render";

D3DCOLORVALUE Value(const COLOR& c) { return {c.r, c.g, c.b, c.a}; }

// A light of the type with the three colours (alpha 0).
D3DLIGHT7 LightOf(D3DLIGHTTYPE type, const COLOR& diffuse, const COLOR& ambient, const COLOR& specular) {
    D3DLIGHT7 l{};
    l.dltType = type;
    l.dcvDiffuse = {diffuse.r, diffuse.g, diffuse.b, 0};
    l.dcvAmbient = {ambient.r, ambient.g, ambient.b, 0};
    l.dcvSpecular = {specular.r, specular.g, specular.b, 0};
    return l;
}

// ---- The render steps -------------------------------------------------------------------

void StepInit() {
    if (ActiveWorld) ActiveWorld->BeginRender();
}
void StepConfigure() {
    if (CurrentRender) CurrentRender->PutConfigure();
}
void StepClear() {
    RENDER* r = CurrentRender;
    // The clear is left out only when both skip flags are set; one alone does not suppress it.
    if (!r || !r->clear || (r->skip[0] && r->skip[1]) || !CurrentVideo) return;
    IDirectDrawSurface7* s = CurrentVideo->backBlock.surface ? CurrentVideo->backBlock.surface
                                                              : CurrentVideo->frontBlock.surface;
    if (s) SFCClear(s, r->clearColour);
}
void StepLights() {
    RENDER* r = CurrentRender;
    // Switches 2, 3 and 4 are bits of the SetupGeometry word; any one of them is enough to run the
    // lights.
    if (r && ActiveWorld && (r->geometrySwitch[2] || r->geometrySwitch[3] || r->geometrySwitch[4]))
        ActiveWorld->RenderLights();
}
void StepFlares() {
    if (ActiveWorld) ActiveWorld->RenderFlares();
}
void StepComplexes() {
    if (ActiveWorld) ActiveWorld->RenderComplexes();
}
void StepLines() {
    if (ActiveWorld) ActiveWorld->RenderLines3D();
}
void StepNothing() {}
void StepAnimatedMaterials() {
    if (ActiveWorld) ActiveWorld->ProcessAnimatedMaterials();
}
void StepSprites() {
    if (ActiveWorld) ActiveWorld->RenderSprites3D();
}
void StepAlpha() {
    if (ActiveWorld) ActiveWorld->RenderAlphaObjects();
}
void StepEnd() {
    if (ActiveWorld) ActiveWorld->EndRender();
}
void StepFlip() {
    RENDER* r = CurrentRender;
    if (!r || !r->flip || !CurrentVideo || !CurrentVideo->backBlock.surface) return;
    // A window cannot exchange its surfaces, so the back buffer is copied into presentRect of the
    // front one; full screen flips them instead.
    if (!CurrentVideo->fullScreen) {
        if (CurrentVideo->frontBlock.surface)
            CurrentVideo->frontBlock.surface->Blt(&CurrentVideo->presentRect, CurrentVideo->backBlock.surface, nullptr,
                                                  DDBLT_WAIT, nullptr);
    } else {
        SFCFlip(CurrentVideo->frontBlock.surface);
    }
}

}  // namespace

int CreateMODEng3D(MODLIST* list) {
    LogPrintf("\nCreateMODEng3D () --> Generando lista de pasos del engine 3D");
    // The order is the drawing order. Configuration precedes all drawing, and alpha-blended
    // objects follow the complexes because blending needs the pixels behind them to be there
    // already. The flip stays last, so that it shows a finished frame.
    static const struct { const char* name; void (*function)(); } kSteps[] = {
        {"Init Render", StepInit},
        {"Put Configure", StepConfigure},
        {"Clear Screen", StepClear},
        {"Render Lights", StepLights},
        {"Render Complexes", StepComplexes},
        {"Render Lines3D", StepLines},
        {"Sort List", StepNothing},
        {"Draw", StepNothing},
        {"Process animated materials", StepAnimatedMaterials},
        {"Render Sprites3D", StepSprites},
        {"Render alpha-blending objects", StepAlpha},
        {"Render Flare", StepFlares},
        {"Render Bitmaps", nullptr},
        {"End Render", StepEnd},
        {"Flip Screen", StepFlip},
    };
    list->NewId();
    for (const auto& s : kSteps) list->Add(s.name, s.function);
    return 1;
}

void MakeD3DMaterialFull(D3DMATERIAL7* out, const COLOR& ambient, const COLOR& diffuse, const COLOR& emissive) {
    *out = D3DMATERIAL7{};
    out->diffuse = Value(diffuse);
    out->ambient = Value(ambient);
    out->specular = {1, 1, 1, 1};
    out->emissive = Value(emissive);
    out->power = 0.0f;
}

void MakeD3DMaterial(D3DMATERIAL7* out, const COLOR& colour, const COLOR& emissive) {
    MakeD3DMaterialFull(out, COLOR(1, 1, 1, 1), colour, emissive);
}

// ---- RENDER -----------------------------------------------------------------------------

RENDER::RENDER() {
    LogPrintf("\nRENDER::RENDER (void) --> object C O N S T R U C T O R");
    CreateMODEng3D(&steps);
    // 0x1FF turns all nine geometry switches on. 0xCF sets caps bits 0 to 3, 6 and 7: depth
    // buffer, perspective correction, dithering and linear min and mag filters are on, while
    // specular and mipmapping stay off.
    SetupGeometry(0x1FF);
    SetupRender(0xCF);
}

RENDER::~RENDER() {
    // A global object dies after the platform's statics: only release what is left.
    if (vertexBuffers) Delete();
    // The steps read this global, so it must not outlive the object.
    if (CurrentRender == this) CurrentRender = nullptr;
}

int RENDER::Init() {
    CurrentRender = this;
    // A repeated call keeps the existing manager and only attaches it again, which lets it take up
    // a new device.
    if (!vertexBuffers) {
        vertexBuffers = MemNew<CVBManager>(kModule, __LINE__);
        if (!vertexBuffers) return 0;
    }
    vertexBuffers->Attach(D3DObject, D3DDevice);
    return 1;
}

int RENDER::Run(WORLD* target) {
    // A null target keeps the world of the previous run.
    if (target) ActiveWorld = target;
    CurrentRender = this;
    steps.Run();
    return 1;
}

void RENDER::SetupGeometry(DWORD word) {
    LogPrintf("\nRENDER::SetupGeometry () --> Configurando geometria a renderizar");
    CurrentRender = this;
    geometry = word;
    // Bit i drives switch i, so 0x1C turns on 2, 3 and 4 alone. No change mark is needed, since
    // the steps read these switches directly.
    for (int i = 0; i < 9; ++i) geometrySwitch[i] = (word >> i) & 1;
}

void RENDER::SetupRender(DWORD word) {
    LogPrintf("\nRENDER::SetupRender () --> Configurando caps para el render");
    CurrentRender = this;
    caps = word;
    for (int i = 0; i < 13; ++i) capsSwitch[i] = (word >> i) & 1;
    // Without this mark PutConfigure would skip the new switches; they reach the device the next
    // time it runs.
    configChanged = 1;
}

void RENDER::SetCullMode(int mode) {
    cullMode = mode;
    configChanged = 1;
}

void RENDER::PutConfigure() {
    CurrentRender = this;
    IDirect3DDevice7* d = D3DDevice;
    // Returning before the mark is cleared keeps the configuration pending until a device exists.
    if (!d) return;
    const bool changed = configChanged != 0;
    if (changed) {
        LogPrintf("\nRENDER::PutConfigure () --> SetRenderState");
        PutDefaultMaterial();
        static const DWORD kCull[3] = {D3DCULL_NONE, D3DCULL_CCW, D3DCULL_CW};
        if (cullMode >= 0 && cullMode <= 2) {
            // Code that sets the device's cull mode elsewhere must update this cache too, or a
            // needed change would be skipped here.
            if (CullModeCache != static_cast<DWORD>(cullMode)) {
                d->SetRenderState(D3DRENDERSTATE_CULLMODE, kCull[cullMode]);
                CullModeCache = static_cast<DWORD>(cullMode);
            }
        } else {
            // A mode outside 0..2 leaves the device as it is and forgets the cached value, so the
            // next valid mode is certain to be sent.
            CullModeCache = 65535;
        }
        d->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
        // Colour is texture times vertex colour, for example 0.5 * 0.8 = 0.4. Alpha comes from the
        // vertex alone: SELECTARG2 ignores the texture argument, which only matters once another
        // alpha operation is set.
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
        if (capsSwitch[0]) {
            // LESSEQUAL lets a second pass over the same geometry pass the depth test at equal
            // depth.
            d->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
            d->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
            d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
        } else {
            d->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
            d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
        }
        d->SetTextureStageState(0, D3DTSS_MINFILTER, capsSwitch[7] ? D3DTFN_LINEAR : D3DTFN_POINT);
        d->SetTextureStageState(0, D3DTSS_MAGFILTER, capsSwitch[6] ? D3DTFG_LINEAR : D3DTFG_POINT);
        // Bit 10 switches mipmapping on and bit 12 then blends between levels: 0x400 gives point,
        // 0x1400 linear, and bit 12 alone none.
        d->SetTextureStageState(0, D3DTSS_MIPFILTER,
                                !capsSwitch[10] ? D3DTFP_NONE : capsSwitch[12] ? D3DTFP_LINEAR : D3DTFP_POINT);
        d->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, capsSwitch[1]);
        d->SetRenderState(D3DRENDERSTATE_DITHERENABLE, capsSwitch[2]);
        d->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, capsSwitch[5]);
        MATLIB* lib = ActiveWorld && ActiveWorld->materialLibrary ? ActiveWorld->materialLibrary : nullptr;
        if (lib && lib->slots[0].Get() && lib->slots[0]->surface) BindTexture(lib->slots[0]->surface);
    }
    FOG* worldFog = RenderFog;
    // Fog values are sent when either the configuration or the fog itself changed, and the fog's
    // own mark is then cleared. If fog is wanted but RenderFog is null, neither branch runs and
    // the device keeps its fog state.
    if (FrameState.fogOn && fog && worldFog && (changed || worldFog->changed)) {
        d->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
        d->SetRenderState(D3DRENDERSTATE_FOGCOLOR, worldFog->colour);
        d->SetRenderState(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE);
        worldFog->changed = 0;
    } else if (!(FrameState.fogOn && fog) && changed) {
        d->SetRenderState(D3DRENDERSTATE_FOGENABLE, FALSE);
        d->SetRenderState(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE);
    }
    configChanged = 0;
}

void RENDER::SetShadeMode(DWORD mode) {
    // The remembered mode spares the device a call when nothing changes, so the shade mode should
    // be changed through this method only.
    if (mode == shadeMode) return;
    shadeMode = mode;
    if (D3DDevice) D3DDevice->SetRenderState(D3DRENDERSTATE_SHADEMODE, mode);
}

void RENDER::SetFillMode(DWORD mode) {
    if (mode == fillMode) return;
    fillMode = mode;
    if (D3DDevice) D3DDevice->SetRenderState(D3DRENDERSTATE_FILLMODE, mode);
}

int RENDER::AddLight(D3DLIGHT7& light) {
    // The ring index can equal kLights after the last slot was handed out, so it is wrapped before
    // it is used as an index.
    if (lightRing > kLights - 1) lightRing = 0;
    int wraps = 0;
    // The search may start in the middle, so a single wrap would miss the slots before the start.
    // Stopping at the second wrap guarantees that every slot was looked at before the call fails.
    while (lightMarks[lightRing] != kFree && wraps < 2) {
        if (++lightRing > kLights - 1) lightRing = 0, ++wraps;
    }
    if (wraps >= 2) {
        LogPrintf("Error: Imposible crear luz, demasiadas luces");
        return -1;
    }
    const int slot = lightRing;
    if (!D3DDevice || FAILED(D3DDevice->SetLight(static_cast<DWORD>(slot), &light)) ||
        FAILED(D3DDevice->LightEnable(static_cast<DWORD>(slot), TRUE))) {
        LogPrintf("RENDER::SetLight : Error de DirectX poniendo la luz\n");
        return -1;
    }
    // The slot is marked only after both device calls succeeded; after a failure it stays free and
    // the next call tries it again. The returned slot is the handle for the other light methods.
    lightMarks[slot] = kEnabled;
    ++lightCount;
    ++lightRing;
    return slot;
}

// Each call takes a new slot; to change an existing light, use UpdateLight with its slot.
int RENDER::SetLight(const COLOR& diffuse, const COLOR& ambient, const COLOR& specular, const VECTOR& direction) {
    D3DLIGHT7 l = LightOf(D3DLIGHT_DIRECTIONAL, diffuse, ambient, specular);
    l.dvDirection = {direction.x, direction.y, direction.z};
    return AddLight(l);
}

int RENDER::SetPointLight(const COLOR& diffuse, const COLOR& ambient, const COLOR& specular, const VECTOR& position,
                          float range, float a0, float a1, float a2) {
    D3DLIGHT7 l = LightOf(D3DLIGHT_POINT, diffuse, ambient, specular);
    l.dvPosition = {position.x, position.y, position.z};
    l.dvRange = range;
    l.dvAttenuation0 = a0, l.dvAttenuation1 = a1, l.dvAttenuation2 = a2;
    return AddLight(l);
}

int RENDER::SetSpotLight(const COLOR& diffuse, const COLOR& ambient, const COLOR& specular, const VECTOR& position,
                         const VECTOR& direction, float theta, float phi, float range, float falloff, float a0, float a1,
                         float a2) {
    // Direct3D expects both cone angles in radians, with theta, the inner cone, no larger than
    // phi, the outer one.
    D3DLIGHT7 l = LightOf(D3DLIGHT_SPOT, diffuse, ambient, specular);
    l.dvPosition = {position.x, position.y, position.z};
    l.dvDirection = {direction.x, direction.y, direction.z};
    l.dvTheta = theta, l.dvPhi = phi, l.dvRange = range, l.dvFalloff = falloff;
    l.dvAttenuation0 = a0, l.dvAttenuation1 = a1, l.dvAttenuation2 = a2;
    return AddLight(l);
}

void RENDER::EnableLight(int slot) {
    if (!Slot(slot) || lightMarks[slot] == kFree || lightMarks[slot] == kEnabled || !D3DDevice) return;
    D3DDevice->LightEnable(static_cast<DWORD>(slot), TRUE);
    lightMarks[slot] = kEnabled;
}

void RENDER::DisableLight(int slot) {
    // A disabled light keeps its slot and still counts in lightCount, so EnableLight can bring it
    // back without setting it again.
    if (!Slot(slot) || lightMarks[slot] == kFree || lightMarks[slot] == kDisabled || !D3DDevice) return;
    D3DDevice->LightEnable(static_cast<DWORD>(slot), FALSE);
    lightMarks[slot] = kDisabled;
}

void RENDER::DeleteLight(int slot) {
    // Leaving on a free slot keeps lightCount right when a light is deleted twice.
    if (!Slot(slot) || lightMarks[slot] == kFree) return;
    if (D3DDevice) D3DDevice->LightEnable(static_cast<DWORD>(slot), FALSE);
    lightMarks[slot] = kFree;
    --lightCount;
}

void RENDER::DeleteLights() {
    if (!D3DDevice) {
        LogPrintf("\nERROR: <Render> DeleteLights, don't exist D3DDev");
        return;
    }
    for (int i = 0; i < kLights; ++i) DeleteLight(i);
    // Resetting the ring makes the next light start at slot 0.
    lightCount = lightRing = 0;
}

void RENDER::GetLight(int slot, D3DLIGHT7* out) {
    if (IsLightUsed(slot) && out && D3DDevice) D3DDevice->GetLight(static_cast<DWORD>(slot), out);
}

void RENDER::UpdateLight(int slot, D3DLIGHT7* light) {
    if (IsLightUsed(slot) && light && D3DDevice) D3DDevice->SetLight(static_cast<DWORD>(slot), light);
}

void RENDER::SetAmbient(float a, float r, float g, float b) {
    // The fraction is cut off and only the low 8 bits are kept: 0.5 becomes 127, but 1.1 gives 280
    // and wraps to 24, so components must lie in 0..1.
    auto byte = [](float v) { return static_cast<DWORD>(static_cast<int>(v * 255.0f)) & 255; };
    if (D3DDevice)
        D3DDevice->SetRenderState(D3DRENDERSTATE_AMBIENT, (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b));
}

void RENDER::SetMaterial(D3DMATERIAL7* material) {
    if (D3DDevice && material) D3DDevice->SetMaterial(material);
}

void RENDER::PutDefaultMaterial() {
    D3DMATERIAL7 m{};
    m.diffuse = m.ambient = m.specular = {1, 1, 1, 1};
    m.emissive = {0, 0, 0, 0};
    if (D3DDevice) D3DDevice->SetMaterial(&m);
}

void RENDER::SetTransform(const MATRIX& matrix, int which) {
    static const struct { D3DTRANSFORMSTATETYPE type; const char* failure; } kWhich[3] = {
        {D3DTRANSFORMSTATE_WORLD, "Fallo en SetTransform(WORLD_TRANSFORM...\n"},
        {D3DTRANSFORMSTATE_VIEW, "Fallo en SetTransform(VIEW_TRANSFORM...\n"},
        {D3DTRANSFORMSTATE_PROJECTION, "Fallo en SetTransform(PROJECTION_TRANSFORM...\n"},
    };
    if (which < 0 || which > 2) {
        LogPrintf("Transformacion desconocida en RENDER::SetTransform\n");
        return;
    }
    // The copy is stored before the device is asked, so it holds the new matrix even when the call
    // fails or there is no device.
    transforms[which] = matrix;
    D3DMATRIX m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.m[i][j] = matrix.m[i][j];
    if (!D3DDevice || FAILED(D3DDevice->SetTransform(kWhich[which].type, &m))) LogPrintf("%s", kWhich[which].failure);
}

void RENDER::Delete() {
    LogPrintf("\nRENDER::Delete () --> Destruyendo objeto RENDER");
    // Unbinding makes the device let go of the texture, and clearing BoundTexture keeps the record
    // in step with it.
    if (D3DDevice && BoundTexture) {
        D3DDevice->SetTexture(0, nullptr);
        BoundTexture = nullptr;
    }
    DeleteLights();
    if (vertexBuffers) {
        vertexBuffers->Release();
        MemDelete(vertexBuffers);
        // The null pointer keeps the destructor from deleting again and lets a later Init create a
        // new manager.
        vertexBuffers = nullptr;
    }
}
