// Seam: no inventory until the game protocol is built.

#include "client/windows/ItemLists.h"

bool HasInventoryObject(WORD, WORD) { return false; }

void FreeInvItemList() {}
void FreeOfferList() {}
void FreeCatalogList() {}
void AddInvItemCopy(WORD, DWORD, DWORD) {}
