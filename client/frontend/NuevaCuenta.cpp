#include "client/frontend/NuevaCuenta.h"

#include "client/kernel/Brenmoor.h"

InputManage NewAccountFields;

BYTE EndNuevaCuentaFlag = 0;

// Seams: the new-account screen is not built yet.
int InitNuevaCuenta() { return 1; }
int FrameNuevaCuenta() { return UnbuiltScreenFrame("CREAR_NUEVA_CUENTA"); }
int EndNuevaCuenta() { return 1; }
