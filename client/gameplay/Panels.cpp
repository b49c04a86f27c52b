// Slide-out panels: only the count of open panels so far; each placeholder is marked as a seam.

#include "client/gameplay/Panels.h"

int OpenPanelCount = 0;
int CurrentPanelNumber = 0;
SlidePanel* CurrentPanel = nullptr;

void OpenPanel(int, unsigned) { ++OpenPanelCount; }

int ClosePanel() {
    if (OpenPanelCount == 0) return 0;
    --OpenPanelCount;
    return 1;
}

void FreePanelTree(int) {}
void UpdatePanels() {}
void DrawPanels() {}
