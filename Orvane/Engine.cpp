// The engine's global objects are owned here rather than by static construction,
// whose order across files is unspecified: the library must exist before any
// world or material asks for it, and must outlive the render object's frame.

#include "Orvane/Engine.h"

#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Render.h"
#include "Orvane/World.h"

namespace {

constexpr const char* kModule = "Orvane/Engine";

RENDER* Render = nullptr;

}  // namespace

int EngineStartup() {
    if (DefaultMatLibPtr && Render) return 1;
    LogPrintf("\nEngineStartup () --> Creando objetos globales del engine");
    if (!DefaultMatLibPtr) DefaultMatLibPtr = MemNew<MATLIB>(kModule, __LINE__);
    if (!DefaultMatLibPtr) {
        LogPrintf("\nERROR: EngineStartup, no memory for the material library");
        return 0;
    }
    Render = MemNew<RENDER>(kModule, __LINE__);
    if (!Render) {
        LogPrintf("\nERROR: EngineStartup, no memory for the render object");
        EngineShutdown();
        return 0;
    }
    CurrentRender = Render;
    return 1;
}

void EngineShutdown() {
    if (!DefaultMatLibPtr && !Render) return;
    LogPrintf("\nEngineShutdown () --> Destruyendo objetos globales del engine");
    if (Render) {
        Render->Delete();
        MemDelete(Render);  // clears CurrentRender when it is this object
        Render = nullptr;
    }
    // Every world that still points at the library loses it, so that none uses
    // or deletes it once freed; a later start-up's Init gives them the new one.
    WORLD::ForgetMaterialLibrary(DefaultMatLibPtr);
    MemDelete(DefaultMatLibPtr);
    DefaultMatLibPtr = nullptr;
    WORLD::FreeLists();
}

RENDER* EngineRender() { return Render; }
