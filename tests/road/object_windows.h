#pragma once
// The modal object windows on the road (the shop, the market and the bet,
// the bank): a row of their lists clicked, the amount window that opens
// filled and accepted, and the amounts their lists show.

#include "road.h"

#include <functional>
#include <string>

// The amount windows of one object and of money, and their accept control.
constexpr unsigned long kAmountWindow = 31, kMoneyAmountWindow = 30, kAmountAccept = 13;
// The game states of the room and of the modal object windows.
constexpr int kRoomState = 0, kObjectWindowsState = 9;
// The HUD bar (panel 1), its trade button and its inventory button; the trade menu (panel 3).
constexpr int kHudBar = 1, kTradeButton = 1, kInventoryButton = 7, kTradeMenu = 3;
// The inventory side panel of the room.
constexpr unsigned long kInventoryPanel = 5;

// The first row of a window whose text holds `part`, or null.
const ScreenReport::Row* RowWith(const ScreenReport& r, unsigned long window, const std::string& part);
// The row points into the report: never into a temporary one.
const ScreenReport::Row* RowWith(ScreenReport&& r, unsigned long window, const std::string& part) = delete;
// The lines a window's lists show (list, index, place, text), for failure
// messages and to see a list change.
std::string RowsText(const ScreenReport& r, unsigned long window);
// Whether a report shows what `ok` asks of a list once the wheel over the
// list scrolls it down as far as needed (lists show a few of the objects:
// what comes last lies below); afterwards the wheel takes it back to its top.
bool ScrolledListShows(const RoadPlayer& player, unsigned long list, const std::function<bool(const ScreenReport&)>& ok);
// The amount a row shows ("<name> x<n>"), or -1.
long AmountOf(const ScreenReport::Row& row);
// True when a window's list shows an object (a part of its name) with that amount.
bool Shows(const ScreenReport& r, unsigned long window, const std::string& part, long amount);

// A click on the row of an object in a window's list, the amount window that
// opens (its field emptied and `amount` typed, when it is not 0), a
// screenshot `shot` and the accept; then the server's line `said` (a line
// holding it, counted from before the click). With `escapeFirst` the first
// amount window is closed by Escape, which must send nothing.
void PlaceAmount(RoadPlayer& player, const ServerLog& log, unsigned long window, const std::string& object, long amount,
                 const std::string& said, const char* shot, bool escapeFirst = false);
// The game server's lines of a player, less the mobs' notices and their
// answers (which come every few seconds), for failure messages.
std::string PlayerLines(const StandInServers& servers, const std::string& nick);
// A shared screen button (panel 0) or a slide-out panel's button clicked once
// the client has seen the pointer on it (it shows its pointer-over state):
// a press in the frame that hands the pointer to the panels would be lost.
void ClickButton(RoadPlayer& player, int panel, int index, const char* what);
// The inventory side panel opened with the HUD bar's button.
void OpenTheInventoryPanel(RoadPlayer& player);
