// STAND-IN definitions; see scene_standin.h. (Nothing is left to stand in for.)

#include "scene_standin.h"
