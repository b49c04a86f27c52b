/*
 * Puts the client's global state, video and texts into a known condition around each toolkit test,
 * then drives the client with synthetic input and reads pixels back. SetUp clears the globals
 * before it starts video and loads the texts; TearDown clears them again while video still exists.
 * The input helpers hand an event to the platform layer and pump the message queue, and a frame
 * step then lets the client act on it. Font sheets are generated from simple formulas, so a test
 * can work out text sizes for itself.
 */
#include "toolkit_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Orvane/AppFrame.h"
#include "Orvane/Ident.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/InputManage.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "platform/cp1252.h"
#include "platform/input.h"
#include "platform/testing.h"
#include "tools/uiart/UiArt.h"
#include "texture_writer.h"

// Widths depend on both font and character, so a mix-up of either changes a measured text. 'A'
// (65) in font 1 is 1 + 1 + 1 = 3 wide; the range is 1 to 5, and character 221 is 1 wide in every
// font.
int FixtureGlyphWidth(int font, int c) {
    if (c == 221) return 1;
    return 1 + (c % 4) + (font % 2);
}

int FixtureLineHeight(int font) { return 7 + font % 3; }

std::string FixtureFontPcx(int font) {
    std::vector<uiart::Glyph> glyphs(256);
    const int height = FixtureLineHeight(font);
    for (int c = 0; c < 256; ++c) {
        uiart::Glyph& g = glyphs[static_cast<std::size_t>(c)];
        g.width = FixtureGlyphWidth(font, c);
        // Lower-case letters start two rows down and are two rows shorter, so they end on the same
        // row as the others.
        const bool lower = c >= 'a' && c <= 'z';
        g.top = lower ? 2 : 0;
        g.height = lower ? height - 2 : height;
        g.ink.assign(static_cast<std::size_t>(g.width) * g.height, 0);
        if (c == 0 || c == ' ') continue;  // cell colour only (char 0 gives the sheet its cell colour)
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                // Fonts 4 and 5 keep two colours of their own; the others are one colour.
                const std::uint32_t ink = (font == 4 || font == 5) ? (y % 2 ? 0x00C0FF : 0xFFC000) : 0xF0F0F0;
                g.ink[static_cast<std::size_t>(y) * g.width + x] = ink;
            }
    }
    return uiart::EncodePcx(uiart::BuildFontSheet(glyphs, 0x203040, 0xFF00FF));
}

// Stays null unless a test program sets it; ResetClientState then calls it as its last step.
void (*ResetGameFloorState)() = nullptr;

LRESULT HookToChain(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DispatchNetMessage(window, message, wParam, lParam);
}

namespace {

// Game paths use backslashes, which are turned into slashes for the file system: "DATA\FONTS\" and
// "a.pcx" give "DATA/FONTS/a.pcx".
std::string GamePath(const char* folder, const char* file) {
    std::string path = std::string(folder) + file;
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

}  // namespace

// Runs before video starts and again before it is dropped, so each step must cope with a client
// that has nothing loaded. It also empties PackSet and clears WindowHook, which is why SetUp sets
// both only afterwards.
void ResetClientState() {
    CloseAllWins();
    FreeWinBitmaps();
    FreeMouse();
    GameInput.Clear();
    EnableTextInput(0, 1, 630, 0, 460, 1, 500, 0, 0);
    InputLine = TextInputLine{};
    InputLine.maxLength = 500;
    InputLine.chatLine = 1;
    while (RecentNames) RemoveRecentName(RecentNames);
    HistoryCursor = 9;
    SavedEditLine[0] = 0;
    FreeFonts();
    std::memset(KeyDown, 0, sizeof KeyDown);
    std::memset(KeyHit, 0, sizeof KeyHit);
    KeysHeld = 0;
    MouseState = {};
    BusyCursor = 0;
    ResetNetRegistry();
    KeyboardProcId = 0;
    MouseProcId = 0;
    SearchPath.Remove("DATA\\FONTS\\");
    PackSet.Clear();
    LanMessages.clear();
    ResetClipRect();
    PixelFormat16 = 565;
    Trans2D = 0;
    ConsoleOpen = 0;
    ConsoleSlideState = 0;
    DebugLogFlag = 0;
    WindowHook = nullptr;
    plat::ResetInputState();
    if (ResetGameFloorState) ResetGameFloorState();
}

void ToolkitTest::SetUp() {
    ResetClientState();
    video_.emplace();
    ASSERT_TRUE(video_->started());
    PackSet.Add("LOOSE");  // no such archive: the set still opens loose files
    WindowHook = HookToChain;
    LoadSampleTexts();
}

void ToolkitTest::LoadSampleTexts() {
    const std::filesystem::path source(SAMPLE_TEXTS);
    std::ifstream in(source, std::ios::binary);
    const std::string utf8((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(utf8.empty()) << source;
    // The sample is kept in UTF-8, but the client's copy must be in code page 1252. It has to be
    // in the game folder before LoadLanguage looks for it.
    Write("DATA/CONFIG/LANGUAGES/ES_Lan_Messages.txt", plat::Utf8ToCp1252(utf8));
    LoadLanguage();
}

void ToolkitTest::TearDown() {
    ResetClientState();
    video_.reset();
}

// Replaces the video object with a 555 one. The archive entry and the texts are set up again for
// it, so call this before making anything that depends on video.
void ToolkitTest::Use555() {
    video_.reset();
    video_.emplace(false, true);
    ASSERT_TRUE(video_->started());
    PackSet.Add("LOOSE");
    LoadSampleTexts();
}

void ToolkitTest::LoadFixtureFonts() {
    for (int i = 0; i < kFontCount; ++i) {
        const uiart::FontSpec& spec = uiart::SampleFonts()[static_cast<std::size_t>(i)];
        // Font 28 gets the sheet of font 25, so its widths are those of FixtureGlyphWidth(25, c),
        // one more than the formula gives for 28. The line height is 8 for both.
        Write(GamePath(spec.folder, spec.file), FixtureFontPcx(i == 28 ? 25 : i));
    }
    // Every sheet must be on disk before this call; the count then shows that none was left out.
    InitializeFonts();
    ASSERT_EQ(FontCount, kFontCount);
}

void WriteSampleArtTo(const TempGameFolder& folder) {
    const std::filesystem::path root(SAMPLE_ART_DIR);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // Keeps each file's path relative to the sample folder, so the game folder gets the same
        // tree.
        folder.Write(std::filesystem::relative(entry.path(), root).string(),
                     std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
}

void ToolkitTest::WriteSampleArt() { WriteSampleArtTo(video_->folder()); }

void ToolkitTest::Pump() {
    MSG msg;
    // Runs until the queue is empty, which includes messages posted by the handlers along the way.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void ToolkitTest::MoveMouse(int x, int y) {
    plat::MouseMoveInput(MainWindow, x, y);
    Pump();
}

void ToolkitTest::LeftButton(bool down) {
    // The button acts at the last known mouse position, so move the mouse first.
    plat::MouseButtonInput(MainWindow, plat::MouseButton::Left, down, MouseState.X, MouseState.Y);
    Pump();
}

void ToolkitTest::RightButton(bool down) {
    plat::MouseButtonInput(MainWindow, plat::MouseButton::Right, down, MouseState.X, MouseState.Y);
    Pump();
}

void ToolkitTest::Key(unsigned vk, bool down, const char* text) {
    plat::KeyInput(MainWindow, vk, down, text);
    Pump();
}

// Move, press and release each get a frame of their own, so the client sees the pointer arrive
// before the button changes and never gets press and release in one frame.
void ToolkitTest::Click(int x, int y) {
    MoveMouse(x, y);
    Frame();
    LeftButton(true);
    Frame();
    LeftButton(false);
    Frame();
}

void ToolkitTest::Click(int x, int y, void (*frame)()) {
    MoveMouse(x, y);
    Frame(frame);
    LeftButton(true);
    Frame(frame);
    LeftButton(false);
    Frame(frame);
}

void ToolkitTest::PressKey(unsigned vk, void (*frame)()) {
    Key(vk, true);
    Frame(frame);
    Key(vk, false);
    Frame(frame);
}

void ToolkitTest::Frame() {
    Pump();
    ProcessWinMouse();
    MouseFrameDone();
}

// The given function takes the place of ProcessWinMouse, so it has to handle the mouse itself if
// the test relies on that.
void ToolkitTest::Frame(void (*frame)()) {
    Pump();
    frame();
    MouseFrameDone();
}

WORD PixelOf(BLOCK* block, int x, int y) {
    DDSURFACEDESC2 d{};
    auto* base = static_cast<BYTE*>(SFCLock(block->surface, &d));
    // A failed lock also gives 0, which looks the same as a black pixel.
    if (!base) return 0;
    const WORD p = reinterpret_cast<WORD*>(base + y * d.lPitch)[x];
    SFCUnlock(block->surface);
    return p;
}

std::uint32_t ChecksumOf(BLOCK* block) {
    DDSURFACEDESC2 d{};
    auto* base = static_cast<BYTE*>(SFCLock(block->surface, &d));
    if (!base) return 0;
    std::uint32_t h = 2166136261u;
    for (int y = 0; y < block->height; ++y) {
        const BYTE* row = base + y * d.lPitch;
        // Hashes only the width * 2 bytes of real pixels, so padding at the end of a row cannot
        // alter the result.
        for (int i = 0; i < block->width * 2; ++i) h = (h ^ row[i]) * 16777619u;
    }
    SFCUnlock(block->surface);
    return h;
}

int CountColour(BLOCK* block, int x, int y, int w, int h, WORD colour) {
    DDSURFACEDESC2 d{};
    auto* base = static_cast<BYTE*>(SFCLock(block->surface, &d));
    if (!base) return 0;
    int n = 0;
    for (int py = y; py < y + h; ++py)
        for (int px = x; px < x + w; ++px) n += reinterpret_cast<WORD*>(base + py * d.lPitch)[px] == colour;
    SFCUnlock(block->surface);
    return n;
}

void DumpBackBuffer(const std::string& path) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const WORD p = PixelOf(BackBlock, x, y);
            // Unpacks 5-6-5 regardless of PixelFormat16 and moves each channel to the top of its
            // byte: white 0xFFFF becomes 0xF8FCF8.
            pixels.push_back(static_cast<std::uint32_t>(((p >> 11) & 31) << 19 | ((p >> 5) & 63) << 10 | (p & 31) << 3));
        }
    std::ofstream(path, std::ios::binary) << WriteBmp24(640, 480, pixels);
}
