#pragma once
// The run time of the slide-out panels (the records are HudPanels'): which
// panel is current, the game bars sliding in and out with the pointer, the
// buttons under the pointer, presses and releases turned into clicks, the
// drawing of every shown panel and the slots of the save and load panel.

#include "client/windows/HudPanels.h"  // CurrentPanel, CurrentPanelNumber, SelectedSaveSlot
#include "platform/types.h"

struct BLOCK;
struct SlidePanel;
struct CheckButton;

// -- One game: reset by ResetPanelState (ResetMainGameState) --
// The interface mode in force when the panels took the pointer.
extern int SavedInterfaceMode;
// The current button of the previous frame (-1 none).
extern int PanelPressedButton;
// The save and load panel follows the pointer.
extern BYTE PanelDragging;
// The save and load panel's title and the frame around its chosen slot (0 to 7).
extern BLOCK* SaveLoadTitleImage;
extern BLOCK* SaveLoadSelectionImage;

// Opens panel n (1 to 7) in a mode (panel 7: 1 save, 2 load); 0 makes no
// panel current. Returns 0 for a number above 7, which changes nothing.
BYTE OpenPanel(DWORD n, DWORD mode = 0);
// Closes the current panel (the previous one becomes current again); 0 when
// no panel was current.
int ClosePanel();
// Closes panels while one above the main bar is current.
void CloseAllPanels();
// Panel n leaves the screen (its save and load title is released).
void FreePanelTree(DWORD n);
// The panels' frame while the pointer drives them: hotkeys, input, hover,
// slide, cursor, drawing.
void UpdatePanels();
// Draws every shown panel on the back buffer.
void DrawPanels();
// The state of the runtime back to no panel (a new game).
void ResetPanelState();

// -- The program: a hook, null in the game (tests set it) --
// Called with the panel and button before each click is acted on.
extern void (*PanelClickObserver)(int panel, int button);

// ---- Pieces the tests drive ----
// The rectangle a button is hit in: left, top, width, height.
struct PanelButtonRect {
    int x, y, w, h;
};
PanelButtonRect PanelButtonHitRect(const SlidePanel& panel, const CheckButton& button);
// The save and load setup of panel 7: title, images (fatal when missing),
// slot labels from the saved games, the action button's state.
void SetupSaveLoadPanel(SlidePanel& panel, DWORD mode);
// The file of a save slot for the current mini-game (empty outside one).
void SaveSlotPath(int slot, char* out, unsigned size);
// Longest slot description shown (bytes, without the NUL).
constexpr unsigned kSlotDescriptionMax = 63;
