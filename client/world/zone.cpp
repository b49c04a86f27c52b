// The zone. For now only the load modes and the depth-mesh quality level.

#include "client/world/zone.h"

int ImageLoadMode = 1;
int DepthLoadMode = 1;
int VectorizeQuality = 1;

void SetVectorizeQuality(int level) {
    if (level >= 1 && level <= 7) VectorizeQuality = level;
}

const char* GetCurZoneName() { return nullptr; }
