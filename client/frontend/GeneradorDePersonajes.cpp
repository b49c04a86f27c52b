#include "client/frontend/GeneradorDePersonajes.h"

#include "client/kernel/Brenmoor.h"

DWORD GeneradorPage = 0;
InputManage GeneradorNameField;

// Seam: the appearance code is not built yet.
void SendChangeAspect(int, int) {}

BYTE EndGeneradorFlag = 0;

// Seams: the generator's screen is not built yet.
int InitGeneradorDePersonajes() { return 1; }
int FrameGenerador() { return UnbuiltScreenFrame("GENERADOR"); }
int EndGenerador() { return 1; }

// Seams: the generator's data is loaded when the generator is built.
void LoadGeneradorTFF() {}
void LoadBaseLayerImages() {}
bool AddGeneratorBodyPaths() { return true; }
bool CargarListaPresas() { return true; }
bool CargarModelosMendas() { return true; }
void RemoveGeneratorBodyPaths() {}
void FreeModelosMendas() {}
void FreeModelosPibas() {}
void LoadAnimsAtribs() {}

CAMERA* FaceCamera = nullptr;
