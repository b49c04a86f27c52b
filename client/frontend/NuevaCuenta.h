#pragma once
// The new-account screen. Until it is built this module holds the field the
// input focus gives the keyboard to.

#include "client/toolkit/InputManage.h"

extern InputManage NewAccountFields;
