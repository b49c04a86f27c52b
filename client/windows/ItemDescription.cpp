// Placeholder body, replaced as the description box is built.

#include "client/windows/ItemDescription.h"

void DescribeItem(WORD, int, int, BYTE) {}
