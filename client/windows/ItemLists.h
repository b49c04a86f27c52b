#pragma once
// The item lists of the game windows. Until they are built this module
// answers what the console asks of the inventory.

#include "platform/types.h"

// True when the inventory holds an object whose id lies in lo..hi.
bool HasInventoryObject(WORD lo, WORD hi);
