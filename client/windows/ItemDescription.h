#pragma once
// The description box of an object, drawn on the back buffer next to the
// object under the pointer.

#include "platform/types.h"

// Draws the box with its top-left corner at x, y (0, 0: the default place
// beside the HUD). The flag is not read.
void DescribeItem(WORD objectId, int x, int y, BYTE flag);

// Where the last description box was drawn, for the screen report (which clears drawn each frame).
struct ItemDescriptionPlace {
    WORD objectId;
    int x, y, w, h;
    BYTE drawn;
};
extern ItemDescriptionPlace ItemDescriptionDrawn;
