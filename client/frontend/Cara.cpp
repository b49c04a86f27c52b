#include "client/frontend/Cara.h"

// Seam: the layers are not built yet.
void InitAlphaTable() {}
void ReleaseFaceImages() {}
