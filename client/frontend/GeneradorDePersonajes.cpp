// The generator's screen; the catalogue, the appearance code, the bots and
// the labels are in the files of GeneradorDePersonajes/.

#include "client/frontend/GeneradorDePersonajes.h"

#include "client/kernel/Brenmoor.h"

DWORD GeneradorPage = 0;
InputManage GeneradorNameField;

BYTE EndGeneradorFlag = 0;

// Seams: the generator's screen is not built yet.
int InitGeneradorDePersonajes() { return 1; }
int FrameGenerador() { return UnbuiltScreenFrame("GENERADOR"); }
int EndGenerador() { return 1; }
