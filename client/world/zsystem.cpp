// The z-buffer system. For now only the block kind in force.

#include "client/world/zsystem.h"

int ZBufferBlockKind = IDBLOCKZBUFFER;
