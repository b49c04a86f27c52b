#include "client/frontend/NuevaCuenta.h"

InputManage NewAccountFields;
