#pragma once
// The new-account screen. Until it is built this module holds the field the
// input focus gives the keyboard to.

#include "platform/types.h"

#include "client/toolkit/InputManage.h"

extern InputManage NewAccountFields;

// The new-account screen (game_status CREAR_NUEVA_CUENTA): a seam that goes back to the main menu.
extern BYTE EndNuevaCuentaFlag;
int InitNuevaCuenta();
int FrameNuevaCuenta();
int EndNuevaCuenta();
