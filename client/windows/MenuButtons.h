#pragma once
// The shared screen buttons of every full-screen screen and window panel, and
// the readers of the "Menu2.INI" layout sections.

#include <vector>

#include "client/toolkit/CheckButton.h"
#include "platform/types.h"

struct SAMPLE;

// ---- Screen buttons and Menu2.INI ----------------------------------------------------------------

constexpr int kMenuButtonMax = 40;
// -- One screen: the running screen's buttons, reset by ResetMenuButtons when it closes --
// The shared buttons: entries 0 .. MenuButtonCount - 1 are drawn and tested.
extern CheckButton MenuButtons[kMenuButtonMax];
extern DWORD MenuButtonCount;
// The entry under the pointer, -1 none.
extern int HoveredButton;

// Draws the active entries onto the back buffer (scrolling labels move).
void DrawButtons();
// The hover test; setCursor lets it change the mouse cursor.
void UpdateButtonsHover(BYTE setCursor);
// Resets every entry, count 0, nothing hovered.
void ResetMenuButtons();

// A section of Menu2.INI read whole, cut to its buffer size: NUL-ended lines
// followed by an empty line; always ends with two NULs past the read size.
struct MenuSection {
    std::vector<char> bytes;
};
// Reads a section of an ini file into a buffer of size bytes.
MenuSection ReadIniSection(const char* path, const char* section, DWORD size);
// Reads a section of "DATA\CONFIG\Menu2.INI" into a buffer of size bytes
// (a longer section loses its last lines).
MenuSection ReadMenuSection(const char* section, DWORD size);
// The line at offset (offset moves past it); "" at or past the section's end.
const char* GetSectionString(const MenuSection& section, DWORD& offset);
// The line at offset as an optionally signed decimal (0 when none).
int GetSectionInt(const MenuSection& section, DWORD& offset);
// A layout of four lines (name, x, y, align); returns the name.
const char* ReadButtonLayout(const MenuSection& section, DWORD& offset, int& x, int& y, int& align);

// Plays a sample when it is loaded.
void PlayMenuSample(SAMPLE* sample);
