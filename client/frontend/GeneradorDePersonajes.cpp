#include "client/frontend/GeneradorDePersonajes.h"

DWORD GeneradorPage = 0;
InputManage GeneradorNameField;

// Seam: the appearance code is not built yet.
void SendChangeAspect(int, int) {}
