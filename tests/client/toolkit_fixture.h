#pragma once
// A client test on the headless screen: a temporary game folder, the video
// system at 640 x 480 x 16, a pack set through which the folder's loose files
// are found, the window hook that hands window messages to the registered
// procedures, and every piece of toolkit, font, input and mouse state put back
// as at program start after the test.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/types.h"
#include "video_session.h"

struct BLOCK;

// Glyph widths of the fixture fonts (before the game widens the blank by 3).
int FixtureGlyphWidth(int font, int c);
// Line height of the fixture fonts.
int FixtureLineHeight(int font);
// The fixture font sheet of a font number (all 29 fonts are fixtures).
std::string FixtureFontPcx(int font);

class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts video on a 5:5:5 display instead (call first in the test).
    void Use555();
    // Loads the sample folder's Spanish texts (done by SetUp).
    void LoadSampleTexts();
    // Writes the 29 fixture fonts into the game folder and loads them.
    void LoadFixtureFonts();
    // Copies the sample folder's interface pictures (made by uiart) into the game folder.
    void WriteSampleArt();
    // Writes a file below the game folder.
    void Write(const std::string& name, const std::string& bytes) { video_->folder().Write(name, bytes); }

    // Window messages as the platform delivers them, through the window hook.
    void Pump();
    void MoveMouse(int x, int y);
    void LeftButton(bool down);
    void RightButton(bool down);
    void Key(unsigned vk, bool down, const char* text = nullptr);
    // Moves there, then presses and lets go of the left button, a frame each.
    void Click(int x, int y);
    // The same, each frame the screen's own (a modal window's frame, say):
    // pump, `frame`, and the end of the frame as the engine ends it.
    void Click(int x, int y, void (*frame)());
    // A key pressed and let go, a frame (as above) each.
    void PressKey(unsigned vk, void (*frame)());
    // One frame of the toolkit: pump, then the mouse and drawing pass.
    void Frame();
    // One frame of a screen: pump, its frame, the end of the frame.
    void Frame(void (*frame)());

    std::optional<VideoSession> video_;
};

// Copies the sample folder's interface pictures (made by uiart) into a game folder.
void WriteSampleArtTo(const TempGameFolder& folder);
// Hands window messages to the registered procedures, as the kernel's start-up does.
LRESULT HookToChain(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Puts the client's global state back as at program start.
void ResetClientState();
// What ResetClientState puts back of the game floor: set by the game-floor
// test program (game_floor_state.cpp), null in the toolkit's and the world's.
extern void (*ResetGameFloorState)();
// One pixel of a block.
WORD PixelOf(BLOCK* block, int x, int y);
// Writes the 640 x 480 back buffer as a 24-bit BMP file, to look at a frame.
void DumpBackBuffer(const std::string& path);
// A checksum (FNV-1a) of a block's pixels, row by row.
std::uint32_t ChecksumOf(BLOCK* block);
// Counts the pixels of a rectangle of a block that have a colour.
int CountColour(BLOCK* block, int x, int y, int w, int h, WORD colour);
