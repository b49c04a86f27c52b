#pragma once
// The slide-out panels of the world's interface. Until they are built this
// module counts the open panels for the state loop.

// -- One game: the panels closed by FreeMainGame, the count reset by
// ResetMainGameState --
// Panels open (0 none).
extern int OpenPanelCount;
// The current panel's number (0 none) and record (null for none).
struct SlidePanel;
extern int CurrentPanelNumber;
extern SlidePanel* CurrentPanel;

// Opens panel n (1 the first) in a mode (the save and load panel: 1 save, 2 load).
// Seam (owner: Panels): counts one open panel more.
void OpenPanel(int n, unsigned mode = 0);
// Closes the last opened panel; 0 when none was open.
// Seam (owner: Panels): counts one open panel less; 0 when none was open.
int ClosePanel();
// Takes a panel off the screen and releases what its opening loaded.
// Seam (owner: Panels): does nothing.
void FreePanelTree(int n);
// The panels' own frame step while the pointer drives them (mode 2).
// Seam (owner: Panels): does nothing.
void UpdatePanels();
// Draws every shown panel.
// Seam (owner: Panels): does nothing.
void DrawPanels();
