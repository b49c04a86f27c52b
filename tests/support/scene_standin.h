#pragma once
// STAND-IN until the scene code includes the real headers: the engine's math
// module and the 3D device header are on main now, so this only forwards to them.

#include "Orvane/Vector.h"
#include "Orvane/math3d.h"
#include "platform/d3d.h"
