// STAND-IN definitions; see scene_standin.h.

#include "scene_standin.h"

#include "Orvane/Containers.h"

// Materials are not made by the scene tests yet; the real release runs the
// material's destructor.
void SmartPtrRelease<MATERIAL>::Destroy(MATERIAL* material) { MemFree(material); }
