// Placeholder bodies, replaced as these pieces are built.

#include "client/windows/ObjectCategories.h"

const char* ObjectCategoryName(int) { return ""; }
const char* ObjectSubtypeName(DWORD) { return ""; }
void DrawQuestLine(ListBox*, ListBoxItem*, BLOCK*, int, int) {}
void OnQuestLineClick(ListBox*, ListBoxItem*) {}
void RequestSupplyItem(ListBox*, ListBoxItem*) {}
void DrawStatusIcons() {}
