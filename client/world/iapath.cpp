// The path finder. For now only its parameters and a truncation that keeps the end.

#include "client/world/iapath.h"

PathFindParamsRecord PathFindParams;

int PathFindTruncate() {
    const PathFindParamsRecord& p = PathFindParams;
    if (!p.mask || p.width < 1 || p.height < 1) return 1;
    return 0;
}

void InitPathFinder() {}
void FreePathFinder() {}
