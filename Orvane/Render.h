#pragma once
// The render configuration and frame driver: the list of render steps that
// draws one frame of a world, the switches of what to draw and with which device
// states, the vertex buffer manager and the device's 128 hardware light slots.

#include "Orvane/Containers.h"
#include "Orvane/Modulate.h"
#include "Orvane/Vector.h"
#include "platform/d3d.h"

class CVBManager;
struct WORLD;

class RENDER {
public:
    static constexpr int kLights = 128;
    enum LightMark : BYTE { kFree = 0, kEnabled = 1, kDisabled = 2 };

    RENDER();
    ~RENDER();
    RENDER(const RENDER&) = delete;
    RENDER& operator=(const RENDER&) = delete;

    int Init();
    int Run(WORLD* target);
    void SetupGeometry(DWORD word);
    void AddGeometry(DWORD bits) { SetupGeometry(geometry | bits); }
    void SetupRender(DWORD word);
    void AddRender(DWORD bits) { SetupRender(caps | bits); }
    void SetCullMode(int mode);
    void PutConfigure();
    void SetShadeMode(DWORD mode);
    void SetFillMode(DWORD mode);

    int SetLight(const COLOR& diffuse, const COLOR& ambient, const COLOR& specular, const VECTOR& direction);
    int SetPointLight(const COLOR& diffuse, const COLOR& ambient, const COLOR& specular, const VECTOR& position,
                      float range, float attenuation0, float attenuation1, float attenuation2);
    int SetSpotLight(const COLOR& diffuse, const COLOR& ambient, const COLOR& specular, const VECTOR& position,
                     const VECTOR& direction, float theta, float phi, float range, float falloff, float attenuation0,
                     float attenuation1, float attenuation2);
    void EnableLight(int slot);
    void DisableLight(int slot);
    void DeleteLight(int slot);
    void DeleteLights();
    void GetLight(int slot, D3DLIGHT7* out);
    void UpdateLight(int slot, D3DLIGHT7* light);
    int IsLightUsed(int slot) const { return Slot(slot) && lightMarks[slot] != kFree ? 1 : 0; }
    int IsLightEnabled(int slot) const { return Slot(slot) && lightMarks[slot] == kEnabled ? 1 : 0; }
    void SetAmbient(float a, float r, float g, float b);
    void SetMaterial(D3DMATERIAL7* material);
    void PutDefaultMaterial();
    void SetTransform(const MATRIX& matrix, int which);
    void Delete();

    WORLD* world = nullptr;  // the world the game renders with it (Run is given it)
    DWORD geometry = 0;
    DWORD geometrySwitch[9] = {};
    DWORD clear = 0, clearColour = 0;
    DWORD skip[2] = {};
    DWORD fog = 1;
    DWORD flip = 0;
    DWORD caps = 0;
    DWORD capsSwitch[13] = {};  // bit 0 Z-buffer, 1 perspective, 2 dither, 5 specular, 6/7 linear mag/min, 10 mip, 12 linear mip
    int cullMode = 1;           // 0 none, 1 counter-clockwise, 2 clockwise
    DWORD configChanged = 0;
    DWORD shadeMode = D3DSHADE_GOURAUD, fillMode = D3DFILL_SOLID;
    BYTE lightMarks[kLights] = {};
    int lightCount = 0, lightRing = 0;
    MODLIST steps;
    CVBManager* vertexBuffers = nullptr;
    MATRIX transforms[3];

private:
    static bool Slot(int slot) { return slot >= 0 && slot < kLights; }
    int AddLight(D3DLIGHT7& light);
};

extern RENDER* CurrentRender;
extern DWORD CullModeCache;  // 65535: the next valid mode is sent whatever it is

int CreateMODEng3D(MODLIST* list);
void MakeD3DMaterial(D3DMATERIAL7* out, const COLOR& colour, const COLOR& emissive);
void MakeD3DMaterialFull(D3DMATERIAL7* out, const COLOR& ambient, const COLOR& diffuse, const COLOR& emissive);
