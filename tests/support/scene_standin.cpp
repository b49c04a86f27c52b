// STAND-IN; see scene_standin.h.

#include "scene_standin.h"

#include "Orvane/Containers.h"

void SmartPtrRelease<MATERIAL>::Destroy(MATERIAL* material) { MemFree(material); }

#include "Orvane/World.h"

IDirectDrawSurface7* MaterialSurface(const MATERIAL*) { return nullptr; }
