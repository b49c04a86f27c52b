// One pass per end point and axis: the first end moves onto the sides it lies
// beyond, then the second end along the segment from the moved first end.
// There is no second rejection: a segment that misses the rectangle near a
// corner comes back with ends outside it.

#include "Orvane/Clip.h"

#include "Orvane/Video.h"

namespace {

// The point of the segment (x0, y0)-(x1, y1) whose x (or y) equals bound.
void OnSide(float x0, float y0, float x1, float y1, bool alongX, float bound, float* x, float* y) {
    const float t = alongX ? (bound - x0) / (x1 - x0) : (bound - y0) / (y1 - y0);
    *x = x0 + t * (x1 - x0);
    *y = y0 + t * (y1 - y0);
}

}  // namespace

int ClipLine2D(float* x0, float* y0, float* x1, float* y1) {
    const float L = ViewLeft, T = ViewTop, R = ViewRight, B = ViewBottom;
    if ((*x0 < L && *x1 < L) || (*x0 > R && *x1 > R) || (*y0 < T && *y1 < T) || (*y0 > B && *y1 > B)) return 0;
    if (*x0 < L || *x0 > R) OnSide(*x0, *y0, *x1, *y1, true, *x0 < L ? L : R, x0, y0);
    if (*y0 < T || *y0 > B) OnSide(*x0, *y0, *x1, *y1, false, *y0 < T ? T : B, x0, y0);
    if (*x1 < L || *x1 > R) OnSide(*x0, *y0, *x1, *y1, true, *x1 < L ? L : R, x1, y1);
    if (*y1 < T || *y1 > B) OnSide(*x0, *y0, *x1, *y1, false, *y1 < T ? T : B, x1, y1);
    return 1;
}

int ClipPoints2D(POINT2D* a, POINT2D* b) { return ClipLine2D(&a->x, &a->y, &b->x, &b->y); }
