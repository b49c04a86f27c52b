// Slide-out panels: only the count of open panels so far; each placeholder is marked as a seam.

#include "client/gameplay/Panels.h"

int OpenPanelCount = 0;

void OpenPanel(int) { ++OpenPanelCount; }

int ClosePanel() {
    if (OpenPanelCount == 0) return 0;
    --OpenPanelCount;
    return 1;
}

void UpdatePanels() {}
void DrawPanels() {}
