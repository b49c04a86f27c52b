#pragma once
// The hot-zone window (40): who takes part in a shared activity of the room,
// one owner-drawn line per actor with its figure and name (in a fight its
// team's colour, and a line to join each empty team of the first two), the
// counter, the activity's capacity and the join button.

#include <cstddef>
#include <span>

#include "platform/types.h"

struct ActionZone;
struct BLOCK;
struct ENTITY;
struct GameWinRow;
struct ListBox;
struct ListBoxItem;
struct WindowRec;

// One line: the actor's entity (null for a join line or an empty entry) and
// its code: the team in a fight, 0 outside fights, 100 + team for the line
// that invites to join an empty team.
struct HotZoneEntry {
    ENTITY* entity = nullptr;
    BYTE code = 0;
};
constexpr BYTE kJoinLineCode = 100;
// A fight lists at most this many members of each of its four teams.
constexpr int kHotZoneTeams = 4, kHotZoneTeamMembers = 17;

struct HotZoneWinData {
    ActionZone* zone = nullptr;
    int team = -1;                // the selected team (-1 none)
    BYTE red = 0, green = 0, blue = 0;  // the selection bar's colour
    BYTE count = 0;               // entries in lines
    HotZoneEntry* lines = nullptr;  // heap, owned
};
// -- One window: the data of window 40 while it is open --
extern HotZoneWinData HotZoneWindow;

// Opens window 40 for the hot zone (nothing while it is open); a missing
// background ends the game.
void OpenHotZoneWin(ActionZone* zone);
// The zone window 40 shows (null when it is closed).
ActionZone* HotZoneWindowZone();
// Rebuilds the entries of the list from the room's actors of the zone. The
// entry count is the zone's involved count (plus the join lines of a fight),
// bounded by kMaxPlayerComs and what one byte counts.
void ComposeHotZoneList(ListBox* listBox, ActionZone* zone);
// The game network's update of the zone: the open window's list again.
void RefreshHotZoneWin(ActionZone* zone);
// The click on a line of a fight: the selected team and the bar's colour.
void SelectHotZoneTeam(ListBox* listBox, ListBoxItem* item);
// The window's own drawing each frame (the counter, the capacity, the join bar).
void DrawHotZoneWin(WindowRec* window);
// A line's text part into its surface (the item's image).
void DrawHotZoneEntryText(ListBox* listBox, ListBoxItem* item);
// A line's figure part on the screen at x, y.
void DrawHotZoneEntryFigure(ListBox* listBox, ListBoxItem* item, int x, int y);
// The whole owner-draw of a line: the text part, then the figure part at x, y.
void DrawHotZoneEntry(ListBox* listBox, ListBoxItem* item, int x, int y);
// The window is destroyed: its line array is freed.
void FreeHotZoneLines(WindowRec* window);
// The join button: the walk to the zone's host and the join with the chosen team.
void JoinChosenHotZone(WindowRec* window);
// The rows of window 40's list for the game windows' handler.
std::span<const GameWinRow> HotZoneWinRows();
