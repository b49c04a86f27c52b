#pragma once
// The HUD of the main world: seven slide-out panels (the main bar, the talk,
// trade and clan menus under it, the board-game and card-table bars and the
// mini-games' save and load panel) built from Menu2.INI, what their buttons
// do, the side panels under the bar (inventory 5, equipment 6, the player
// list 11), the chat window kept below them, and the room label with its
// company icon. The panels' run time (sliding, hover, drawing) is Panels.

#include "platform/types.h"

struct BLOCK;
struct CheckButton;
struct ListBox;
struct InvItem;

// ---- The panels ----
// An extra image drawn with a panel, in screen coordinates.
struct PanelImage {
    BYTE shown;
    std::int32_t homeX, homeY;  // where it was placed when the panel was built
    std::int32_t x, y;          // where it is drawn now
    BLOCK* image;               // owned by the panel
};

constexpr int kPanelImageMax = 16;
constexpr int kHudPanelSlots = 8;  // panels 1 to 7; slot 0 stays empty

struct SlidePanel {
    BYTE shown;    // on screen
    BYTE open;     // active; cleared, the run time closes the panel
    BYTE settled;  // the slide-in is over: the buttons react
    BYTE sliding;
    DWORD mode;    // OpenPanel's mode (panel 7: 1 save, 2 load)
    DWORD previous, openArg, parent, child, link;  // kept by the run time
    std::int32_t x, y, width, height;
    BLOCK* background;
    BLOCK* background2;  // the Poker bar of panel 6, else null
    PanelImage images[kPanelImageMax];  // the first entry without an image ends the list
    CheckButton* buttons;  // new[] array
    std::int32_t buttonCount;
    std::int32_t current;  // the button under the pointer, -1 none
};

// -- One game: built by BuildHud at the main game's start, freed by FreeHud --
extern SlidePanel* SlidePanels[kHudPanelSlots];
// The side panel's tab images: row 0 equipment, row 1 information; states
// normal, lit, pressed; their captions printed in.
extern BLOCK* SidePanelTabImages[2][3];

// The images of panel 1.
enum HudBarImage { kLeftBarImage = 0, kSidePanelSurface = 1, kSilhouetteImage = 2, kInventoryGridImage = 3, kRightBarImage = 4 };
// Panel 1's buttons: 0..6 the actions, 7 the inventory, 8 the room label.
constexpr int kHudBarButtons = 9;
constexpr int kInventoryButton = 7, kRoomLabelButton = 8;

// Builds the seven panels and the tab images, then opens panel 1. A missing
// image ends the game (texts 6 and 14).
void BuildHud();
void FreeHud();
// The panels' button images and backgrounds after lost surfaces.
void RestoreHudSurfaces();
// The height of a panel's background, 0 when it is not built.
int HudPanelHeight(int panel);
// Panel 1's button n set to a state; nothing for a missing panel or button.
void SetBarButtonNormal(int panel, int n);
void ResetBarButton(int panel, int n);
void SetBarButtonDisabled(int panel, int n);
void SetBarButtonLit(int panel, int n);
// The game windows' per-frame hook of the main world: nothing to do each frame.
void GameWindowsFrame();

// ---- The buttons ----
// The click on the current panel's current button (reported by the run time).
void HudBarButtonClick();
// The side windows closed (their flags cleared) and reopened by their flags.
void CloseHudPanels();
void ReopenHudPanels();
// The world's HUD windows around the main world's frame loop: hidden when it
// ends (the chat stays for a fight), shown before it starts.
void HideWorldHud();
void ShowWorldHud();
// At the end of the main game: the side windows and every game window 2..69.
void CloseGameWindows();
// The HUD's windows when the main game ends.
void CloseHudWindows();

// ---- The side panels ----
// -- One game: the open flags and money line cleared by CloseGameWindows --
extern BYTE InventoryPanelOpen, PlayerListOpen, EquipmentPanelOpen;
// The chat window's top before a side panel pushed it down (0 none).
extern int SavedChatWinTop;
void OpenInventoryPanel();
// The inventory panel's money line while it is open (else null), for the screen report.
const InvItem* InventoryPanelMoneyLine();
void CloseInventoryPanel();
// The inventory panel's list box (money line first, then the inventory), or
// null while the panel is closed: a change of the inventory passes it on so
// the open panel shows the change at once.
ListBox* InventoryPanelListBox();
void OpenEquipmentPanel();
void CloseEquipmentPanel();
void ToggleInventoryPanel();
// Only while the inventory panel is open.
void ToggleEquipmentPanel();
void TogglePlayerListWin();
// Each frame of the panels: the chat window below the open side panels.
void PushChatBelowPanels();
// After a side panel closed: the chat window back where it was.
void RestoreChatWinTop();
// At the HUD's end (FreeHud): the window icon entry of window 5's tab, which
// the tab images borrow, gets its own images back; the panel's money line goes.
void ReleaseSidePanels();

// ---- The room label ----
struct NetRoom;
// The name of a room into the room name: "(NULL)" for none, text 264 for an
// exterior, 265 for an interior, the name in upper case, else text 266.
const char* BuildRoomTitle(const NetRoom* room);
// The current room's name on the room label and, unless entered silently, the chat.
void UpdateRoomTitle();
// The same two by the names the room label's own code gives them.
inline const char* ComposeRoomName(const NetRoom* room) { return BuildRoomTitle(room); }
inline void ShowRoomName() { UpdateRoomTitle(); }
// -- One room in name: counted up and down by UpdateRoomCompanyIcon, nothing
// resets it --
extern int RoomPlayerCount;
// One player more (entered) or less: the alone or company icon on the bar.
void UpdateRoomCompanyIcon(BYTE entered);
// The name the last BuildRoomTitle composed.
const char* RoomName();

// ---- What the panels' buttons choose and which panel is current ----
// -- One game: reset by ResetMainGameState --
// The action chosen for the next click on an actor: none, chat, deal, fight,
// act, examine, clan and follow (the HUD's buttons in order); and its option.
enum InterfaceActionKind : int {
    IA_NONE = -1,
    IA_CHAT = 0,
    IA_DEAL = 1,
    IA_FIGHT = 2,
    IA_ACT = 3,
    IA_EXAMINE = 4,
    IA_CLAN = 5,
};
extern InterfaceActionKind InterfaceAction;
// The option of that action (chat: 1 multichat, 2 private; deal: 0 plain,
// 1 trade, 2 bet; clan: 1 clan chat, 2 follow).
extern int ActionOption;
// -- One game: reset by ResetPanelState (ResetMainGameState) --
// The current panel (1 to 7; 0 and null for none).
extern int CurrentPanelNumber;
extern SlidePanel* CurrentPanel;
// The slot 0..7 chosen in panel 7, kept between openings: the one framed,
// checked by the load mode and saved to or loaded from.
extern BYTE SelectedSaveSlot;
