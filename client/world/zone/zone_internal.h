#pragma once
// What the zone's source files share and no other module uses.

// Draws the zone's loading progress: m of 2n + 3 parts of the current loading step.
void DrawZoneProgress(int n, int m, int present);
