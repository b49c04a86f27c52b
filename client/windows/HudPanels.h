#pragma once
// The HUD panels of the main world. Until they are built this module shows and
// hides the windows the world screen keeps: the chat window (2) and the
// multichat window (10); the HUD's start, end and per-frame calls are placeholders, each marked below.

#include "platform/types.h"

// Shows windows 2 and 10 when they exist.
void ShowWorldHud();
// Hides window 10, and window 2 unless keepChat (a fight keeps the chat).
void HideWorldHud(bool keepChat);

// The HUD's panels and windows, built when the main game starts and freed at
// its end; restored after lost surfaces.
// Seam (owner: HudPanels): does nothing.
void BuildHud();
// Seam (owner: HudPanels): does nothing.
void FreeHud();
// Seam (owner: HudPanels): does nothing.
void CloseHudWindows();
// Seam (owner: HudPanels): does nothing.
void RestoreHudSurfaces();
// The game windows' per-frame hook of the main world.
// Seam (owner: HudPanels): does nothing.
void GameWindowsFrame();

// The height of a HUD panel (1 the main one).
// Seam (owner: HudPanels): returns 0.
int HudPanelHeight(int panel);

// ---- The room's title and company ----
struct NetRoom;
// The title of a room ("(NULL)" for none), a static buffer.
// Seam (owner: HudPanels): the map's display name in upper case, text 266 when empty.
const char* BuildRoomTitle(const NetRoom* room);
// The title of the room entered onto the HUD and the chat.
// Seam (owner: HudPanels): does nothing.
void UpdateRoomTitle();
// -- One room in name: counted up and down by UpdateRoomCompanyIcon, nothing
// resets it --
// One player more (entered) or less in the room; the count of the panel's icon.
extern int RoomPlayerCount;

// Seam (owner: HudPanels): counts the players in RoomPlayerCount.
void UpdateRoomCompanyIcon(BYTE entered);

// ---- The inventory and equipment panels ----
// The equipment panel (window 6) opened beside the inventory panel, or closed.
// Seam (owner: HudPanels): does nothing.
void ToggleEquipmentPanel();
// The room's name as the room label shows it.
// Seam (owner: HudPanels): the active room's title (BuildRoomTitle).
const char* RoomName();

// ---- The slide-out panels' records (the panel runtime, Panels, runs them) ----
struct BLOCK;
struct CheckButton;
// An extra image drawn with a panel, at screen coordinates.
struct PanelImage {
    BYTE shown;
    int homeX, homeY;  // where the panel was built with it
    int x, y;          // where it is drawn
    BLOCK* image;      // owned by the panel
};
constexpr int kPanelImageCount = 16;
// One slide-out panel: 1 the main bar, 2 to 4 its menus, 5 and 6 the
// mini-games' bars, 7 the save and load panel.
struct SlidePanel {
    BYTE shown;     // on screen
    BYTE open;      // cleared: the runtime closes the panel
    BYTE settled;   // the slide-in has finished; the buttons react
    BYTE sliding;   // sliding in
    DWORD mode;     // panel 7: 1 save, 2 load
    DWORD previous; // the panel current when this one opened
    DWORD openArg, parent, child, link;  // always 0
    int x, y, width, height;
    BLOCK* background;
    BLOCK* background2;  // panel 6: the Poker bar
    PanelImage images[kPanelImageCount];  // the first without an image ends the list
    CheckButton* buttons;
    int buttonCount;
    int current;    // the button under the pointer, -1 none
};
constexpr int kSlidePanelCount = 8;
// -- One game: built by BuildHud, freed by FreeHud --
// The panels by number (entry 0 stays null).
extern SlidePanel* SlidePanels[kSlidePanelCount];
// A bar button's state set: 0 normal (Normal, Reset), 2 disabled, 3 selected;
// nothing for a missing panel or an index out of range.
// Seam (owner: HudPanels): sets the state when the panel and the button exist.
void SetBarButtonNormal(int panel, int n);
// Seam (owner: HudPanels): sets the state when the panel and the button exist.
void ResetBarButton(int panel, int n);
// Seam (owner: HudPanels): sets the state when the panel and the button exist.
void SetBarButtonDisabled(int panel, int n);
// Seam (owner: HudPanels): sets the state when the panel and the button exist.
void SetBarButtonLit(int panel, int n);
// Acts on the current button of the current panel.
// Seam (owner: HudPanels): does nothing.
void HudBarButtonClick();
// The side windows closed when panel 1 closes, reopened when it opens.
// Seam (owner: HudPanels): does nothing.
void CloseHudPanels();
// Seam (owner: HudPanels): does nothing.
void ReopenHudPanels();
// Keeps the chat window below the open side panels.
// Seam (owner: HudPanels): does nothing.
void PushChatBelowPanels();
// -- One game: the side windows' open flags, cleared when they close --
// The inventory panel (window 5) and the equipment panel (window 6) beside it.
extern BYTE InventoryPanelOpen;
extern BYTE EquipmentPanelOpen;
