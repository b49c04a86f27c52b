// The world container and its render passes.

#include "Orvane/World.h"

FRAMESTATE FrameState;
