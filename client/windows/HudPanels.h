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
// The inventory panel (window 5) and the player list (window 11) opened or closed.
// Seam (owner: HudPanels): does nothing.
void ToggleInventoryPanel();
// Seam (owner: HudPanels): does nothing.
void TogglePlayerListWin();
// The room's name as the room label shows it.
// Seam (owner: HudPanels): the active room's title (BuildRoomTitle).
const char* RoomName();
