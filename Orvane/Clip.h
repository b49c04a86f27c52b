#pragma once
// Clipping of 2D segments to the engine's view rectangle (ViewLeft, ViewTop,
// ViewRight, ViewBottom), used for projected 3D lines.

// Clips the segment in place; 0 when both ends lie beyond one side (points
// unchanged), else 1. A point on a side is inside.
int ClipLine2D(float* x0, float* y0, float* x1, float* y1);

struct POINT2D { float x, y; };
int ClipPoints2D(POINT2D* a, POINT2D* b);
