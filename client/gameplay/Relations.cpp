// Relations and chat filters. For now only the filter bytes.

#include "client/gameplay/Relations.h"

BYTE ChatIgnore = 0;
BYTE EventIgnore = 0;
