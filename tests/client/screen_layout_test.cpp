// The front-end screens as a new player sees them, read from what the client
// really draws: the licence, the main menu, the credits, the options, the
// login, the character choice, the new-account screen and both pages of the
// character generator. Every text drawn (on the screen or on an image that
// reaches it) and every image button is followed to the screen; on each
// screen no two of them may cover each other or run over a frame drawn in
// the screen's picture, and each text must be drawn in one colour. Each screen's frame is kept as a PNG under the build's
// test-artefacts/front-end-screens folder for a person to look at.

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "WQBLibrary/Login.h"
#include "WQBLibrary/LoginClient.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/frontend/InfoModelos.h"
#include "client/frontend/Menu.h"
#include "client/frontend/NuevaCuenta.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/ConsoleCommand.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/DrawWatch.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/ChatWindow.h"
#include "client/world/fading.h"
#include "Orvane/AppFrame.h"
#include "Orvane/Login.h"
#include "block_pixels.h"
#include "login_accounts.h"
#include "platform/input.h"
#include "platform/rand.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "road_script.h"
#include "sample_game.h"

namespace {

struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 first outside
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    void Add(const Box& b) {
        if (b.Empty()) return;
        if (Empty()) {
            *this = b;
            return;
        }
        x0 = std::min(x0, b.x0), y0 = std::min(y0, b.y0), x1 = std::max(x1, b.x1), y1 = std::max(y1, b.y1);
    }
    Box Cut(const Box& b) const {
        return {std::max(x0, b.x0), std::max(y0, b.y0), std::min(x1, b.x1), std::min(y1, b.y1)};
    }
    Box Moved(int dx, int dy) const { return {x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }
    std::string Str() const {
        return "(" + std::to_string(x0) + "," + std::to_string(y0) + ")-(" + std::to_string(x1) + "," +
               std::to_string(y1) + ")";
    }
};

// A text as drawn on a surface: the box of its glyphs' ink and the colours its glyphs had.
struct DrawnText {
    std::string text;
    Box ink;
    std::set<WORD> colours;
    bool markup = false;
    // The screen pixels of its letters when it was drawn straight on the
    // screen (offset y * 640 + x), with the glyph's pixel value.
    std::vector<std::pair<std::size_t, std::uint16_t>> letters;
};

// The ink box of a glyph inside its cell (empty for a glyph without ink).
Box GlyphInk(int font, int c) {
    static std::map<int, Box> cache;
    const int key = font * 256 + c;
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    const BitmapFont& f = Fonts[font];
    Box ink;
    // The surface's own lock: the toolkit's lock helpers keep one lock state for the program.
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (f.surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) == DD_OK) {
        const int w = static_cast<int>(desc.dwWidth), h = static_cast<int>(desc.dwHeight);
        for (int y = 0; y < f.glyphHeight[c]; ++y)
            for (int x = 0; x < f.glyphWidth[c]; ++x) {
                const int px = f.glyphX[c] + x, py = f.glyphY[c] + y;
                if (px < w && py < h && GetPixel16(desc.lpSurface, px, py, static_cast<int>(desc.lPitch)) != 0)
                    ink.Add({x, y, x + 1, y + 1});
            }
        f.surface->Unlock(nullptr);
    }
    return cache[key] = ink;
}

// Follows texts to the screen through the blits that carry them.
class LayoutWatcher : public DrawWatcher {
public:
    void TextBegin(IDirectDrawSurface7* target, const char* text) override {
        if (depth_++ == 0) {
            current_ = DrawnText{text ? text : "", {}, {}, HasColourMarkup(text) != 0, {}};
            target_ = target;
        }
    }
    void TextEnd() override {
        if (--depth_ > 0) return;
        if (!current_.ink.Empty() && target_ && !IsBand(target_)) Texts(target_).push_back(current_);
        target_ = nullptr;
    }
    void Blit(IDirectDrawSurface7* src, IDirectDrawSurface7* dst, int sx, int sy, int w, int h, int dx,
              int dy) override {
        if (IsBand(src) || IsBand(dst)) return;
        dst_ = dst;
        if (depth_ > 0 && dst == target_ && Glyph(src, sx, sy, w, h, dx, dy)) return;
        const auto from = items_.find(src);
        if (from == items_.end() || from->second.empty()) {
            // A picture without texts (a window's background) hides the texts it covers whole.
            if (depth_ == 0) Fill(dst, dx, dy, w, h);
            return;
        }
        if (src == dst) return;
        const Box part{sx, sy, sx + w, sy + h};
        std::vector<DrawnText>& to = Texts(dst);
        for (const DrawnText& t : from->second) {
            const Box cut = t.ink.Cut(part);
            if (cut.Empty()) continue;
            DrawnText moved = t;
            moved.ink = cut.Moved(dx - sx, dy - sy);
            to.push_back(moved);
        }
    }
    void Fill(IDirectDrawSurface7* target, int x, int y, int w, int h) override {
        const auto it = items_.find(target);
        if (it == items_.end()) return;
        const Box filled{x, y, x + w, y + h};
        std::erase_if(it->second, [&](const DrawnText& t) {
            const Box inside = t.ink.Cut(filled);
            return inside.x0 == t.ink.x0 && inside.y0 == t.ink.y0 && inside.x1 == t.ink.x1 && inside.y1 == t.ink.y1;
        });
    }
    void Button(int kind, int x, int y, int w, int h) override {
        if (kind == 2) buttons_.push_back({x, y, x + w, y + h});
    }
    void Shade(int x, int y, int w, int h) override { shades_.push_back({x, y, x + w, y + h}); }

    // A new frame of the screen.
    void StartFrame() {
        items_[BackBlock->surface].clear();
        buttons_.clear();
        shades_.clear();
    }
    std::vector<DrawnText> ScreenTexts() { return items_[BackBlock->surface]; }
    const std::vector<Box>& ImageButtons() const { return buttons_; }
    const std::vector<Box>& Shades() const { return shades_; }

private:
    // The texts on a surface. The surface is kept alive from then on, so that
    // a surface made later cannot take its address and seem to hold its texts.
    std::vector<DrawnText>& Texts(IDirectDrawSurface7* s) {
        if (held_.insert(s).second) s->AddRef();
        return items_[s];
    }

    static bool IsBand(IDirectDrawSurface7* s) { return TextShadowBand && s == TextShadowBand->surface; }

    // A blit from a font's glyph surface adds the glyph's ink and colour to the text being drawn.
    bool Glyph(IDirectDrawSurface7* src, int sx, int sy, int w, int h, int dx, int dy) {
        for (int font = 0; font < FontCount; ++font) {
            const BitmapFont& f = Fonts[font];
            if (f.surface != src) continue;
            for (int c = 0; c < kGlyphCount; ++c) {
                if (sx < f.glyphX[c] || sx >= f.glyphX[c] + f.glyphWidth[c] || sy < f.glyphY[c] ||
                    sy >= f.glyphY[c] + f.glyphHeight[c])
                    continue;
                const Box ink = GlyphInk(font, c).Moved(f.glyphX[c], f.glyphY[c]).Cut({sx, sy, sx + w, sy + h});
                if (ink.Empty()) return true;
                current_.ink.Add(ink.Moved(dx - sx, dy - sy));
                current_.colours.insert(font == 4 || font == 5 ? 0 : f.glyphColour[c]);
                if (BackBlock && dst_ == BackBlock->surface) Letters(src, ink, dx - sx, dy - sy);
                return true;
            }
            return true;
        }
        return false;
    }

    // The glyph's ink pixels inside the box (glyph surface coordinates), as
    // they land on the screen moved by (mx, my).
    void Letters(IDirectDrawSurface7* glyphs, const Box& box, int mx, int my) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        if (glyphs->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return;
        for (int y = box.y0; y < box.y1; ++y)
            for (int x = box.x0; x < box.x1; ++x) {
                const WORD p = GetPixel16(desc.lpSurface, x, y, static_cast<int>(desc.lPitch));
                const int tx = x + mx, ty = y + my;
                if (p != 0 && tx >= 0 && ty >= 0 && tx < 640 && ty < 480)
                    current_.letters.push_back({static_cast<std::size_t>(ty) * 640 + tx, p});
            }
        glyphs->Unlock(nullptr);
    }

    int depth_ = 0;
    IDirectDrawSurface7* dst_ = nullptr;
    IDirectDrawSurface7* target_ = nullptr;
    DrawnText current_;
    std::map<IDirectDrawSurface7*, std::vector<DrawnText>> items_;
    std::vector<Box> buttons_;
    std::vector<Box> shades_;  // the shaded boxes drawn over the screen
    std::set<IDirectDrawSurface7*> held_;
};

LayoutWatcher* Watcher = nullptr;

// ---- PNG ---------------------------------------------------------------------------------------

void PutU32(std::string& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>(v >> s));
}
void Chunk(std::string& out, const char* type, const std::string& data) {
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    PutU32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// The back buffer as a PNG file.
void SaveFramePng(const std::filesystem::path& file) {
    const std::vector<std::uint16_t> pixels = BlockPixels(BackBlock);
    if (pixels.size() != 640u * 480u) return;
    std::string raw;
    for (int y = 0; y < 480; ++y) {
        raw.push_back(0);
        for (int x = 0; x < 640; ++x) {
            const std::uint16_t p = pixels[static_cast<std::size_t>(y) * 640 + x];
            raw.push_back(static_cast<char>((p >> 11 & 31) << 3));
            raw.push_back(static_cast<char>((p >> 5 & 63) << 2));
            raw.push_back(static_cast<char>((p & 31) << 3));
        }
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 6);
    packed.resize(size);
    std::string png = "\x89PNG\r\n\x1a\n", header;
    PutU32(header, 640);
    PutU32(header, 480);
    header += std::string("\x08\x02\x00\x00\x00", 5);
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", "");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << png;
}

std::filesystem::path Shots() { return BuildFolder() / "test-artefacts" / "front-end-screens"; }

// ---- The checks --------------------------------------------------------------------------------

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The straight outlines of the screen's picture (the frames of its panels):
// runs of at least 16 pixels of one colour, one pixel thick, unlike the pixels
// on both sides of the run. Each pixel of the 640 x 480 screen: 1 on a run
// along x, 2 on a run along y (or both).
struct Outlines {
    std::vector<std::uint8_t> on;
    std::vector<std::uint16_t> picture, frame;
    // Whether the outline at (x, y) of direction bit d still shows as a line
    // in the frame: its pixel there unlike the frame's pixels on both sides.
    bool Shows(int x, int y, std::uint8_t d) const {
        if (x < 1 || y < 1 || x >= 639 || y >= 479) return false;
        const auto f = [&](int fx, int fy) { return frame[static_cast<std::size_t>(fy) * 640 + fx]; };
        const std::uint16_t c = f(x, y);
        return (on[static_cast<std::size_t>(y) * 640 + x] & d) &&
               (d == 1 ? f(x, y - 1) != c && f(x, y + 1) != c : f(x - 1, y) != c && f(x + 1, y) != c);
    }
};

Outlines PictureOutlines() {
    Outlines o;
    o.on.assign(640u * 480u, 0);
    if (!MenuBackground) return o;
    o.picture = BlockPixels(MenuBackground);
    o.frame = BlockPixels(BackBlock);
    if (o.picture.size() != o.on.size() || o.frame.size() != o.on.size()) return o;
    const auto at = [&](int x, int y) { return o.picture[static_cast<std::size_t>(y) * 640 + x]; };
    constexpr int kRun = 16;
    const std::uint16_t key = Rgb16(255, 0, 255);  // the pictures' transparent colour
    // Rows (along x) and then columns (along y) of the screen.
    for (const bool rows : {true, false}) {
        const int length = rows ? 640 : 480, lines = rows ? 480 : 640;
        const auto px = [&](int i, int line) { return rows ? at(i, line) : at(line, i); };
        const auto mark = [&](int i, int line) {
            o.on[static_cast<std::size_t>(rows ? line * 640 + i : i * 640 + line)] |= rows ? 1 : 2;
        };
        for (int line = 1; line + 1 < lines; ++line) {
            const auto thin = [&](int i) {
                const std::uint16_t c = px(i, line);
                return c != key && px(i, line - 1) != c && px(i, line + 1) != c;
            };
            for (int i = 0; i < length;) {
                if (!thin(i)) {
                    ++i;
                    continue;
                }
                int end = i + 1;
                while (end < length && thin(end) && px(end, line) == px(i, line)) ++end;
                if (end - i >= kRun)
                    for (int k = i; k < end; ++k) mark(k, line);
                i = end;
            }
        }
    }
    return o;
}

// Where an outline of the picture runs into the box and shows beside it in
// the frame (one under a window drawn over the picture does not count); an
// empty string when none does.
std::string OutlineIn(const Outlines& o, const Box& box) {
    if (o.frame.empty()) return "";
    for (int y = std::max(box.y0, 0); y < std::min(box.y1, 480); ++y)
        for (int x = std::max(box.x0, 0); x < std::min(box.x1, 640); ++x) {
            const std::uint8_t d = o.on[static_cast<std::size_t>(y) * 640 + x];
            if (((d & 1) && (o.Shows(box.x0 - 1, y, 1) || o.Shows(box.x1, y, 1))) ||
                ((d & 2) && (o.Shows(x, box.y0 - 1, 2) || o.Shows(x, box.y1, 2))))
                return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    return "";
}

// The faults of the frame just drawn, one a line; empty when it reads well.
std::string FrameFaults(const char* screen) {
    struct Thing {
        std::string what;
        Box box;
    };
    std::vector<Thing> things;
    std::string faults;
    const bool list = std::getenv("LAYOUT_TEXTS") != nullptr;
    for (const DrawnText& t : Watcher->ScreenTexts()) {
        if (list) {
            std::string colours;
            for (WORD c : t.colours) colours += " " + std::to_string(c);
            std::fprintf(stderr, "%s: %s %s colours%s\n", screen, Quoted(t.text).c_str(), t.ink.Str().c_str(), colours.c_str());
        }
        if (t.colours.size() > 1 && !t.markup)
            faults += std::string(screen) + ": " + Quoted(t.text) + " is drawn in " + std::to_string(t.colours.size()) +
                      " colours\n";
        // A black letter on the dark screens cannot be read.
        if (!t.markup && t.colours.count(Rgb16(8, 8, 8) | 1))
            faults += std::string(screen) + ": " + Quoted(t.text) + " has letters in the shadow's black\n";
        things.push_back({Quoted(t.text), t.ink});
    }
    for (const Box& b : Watcher->ImageButtons()) things.push_back({"image button " + b.Str(), b});
    // Nor may a text or a button run over a panel's frame in the picture.
    const Outlines outlines = PictureOutlines();
    for (const Thing& t : things)
        if (const std::string at = OutlineIn(outlines, t.box); !at.empty())
            faults += std::string(screen) + ": " + t.what + " " + t.box.Str() + " crosses the picture's outline at " +
                      at + "\n";
    // A shaded box (a hint's) holds its own texts, but may not cover a frame line either.
    for (const Box& b : Watcher->Shades())
        if (const std::string at = OutlineIn(outlines, b); !at.empty())
            faults += std::string(screen) + ": shaded box " + b.Str() + " covers the picture's outline at " + at + "\n";
    for (std::size_t i = 0; i < things.size(); ++i)
        for (std::size_t j = i + 1; j < things.size(); ++j)
            if (!things[i].box.Cut(things[j].box).Empty() &&
                !(things[i].what == things[j].what && things[i].box.Str() == things[j].box.Str()))
                faults += std::string(screen) + ": " + things[i].what + " " + things[i].box.Str() + " covers " +
                          things[j].what + " " + things[j].box.Str() + "\n";
    return faults;
}

std::string AllFaults;
std::set<std::string> Seen;

// Checks the frame just drawn and keeps its picture under the screen's name.
void Look(const std::string& name) {
    AllFaults += FrameFaults(name.c_str());
    if (Seen.insert(name).second) SaveFramePng(Shots() / (name + ".png"));
}

[[noreturn]] void Finish() {
    std::fprintf(stderr, "%s", AllFaults.c_str());
    std::fprintf(stderr, "SCREENS %zu\n", Seen.size());
    std::fflush(stderr);
    std::_Exit(AllFaults.empty() ? 0 : 4);
}

// ---- The walk ----------------------------------------------------------------------------------

// Each screen's frame wrapped: the watcher's frame starts before it, the
// script looks at what it drew after it.
int MenuFrames = 0, ChoiceFrames = 0, NewAccountFrames = 0, GeneratorFrames = 0;

// The options' two detail lists read as the other rows: their arrows show
// (dim) without the pointer, and each row has a caption left of its arrows.
void CheckOptionLists() {
    const std::vector<std::uint16_t> pixels = BlockPixels(BackBlock);
    if (pixels.size() != 640u * 480u) return ScriptFail("no back buffer");
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * 640 + x]; };
    for (int entry : {7, 8}) {
        const OptionEntry& e = OptionEntries[entry];
        const std::string name = "options: detail list " + std::to_string(entry);
        for (int arrow : {1, 2})
            if (at(e.buttons[arrow].x + 8, e.buttons[arrow].y + 8) != Rgb16(120, 100, 40))
                AllFaults += name + ": an arrow does not show\n";
        int caption = 0;
        for (int y = e.buttons[1].y; y < e.buttons[1].y + 16; ++y)
            for (int x = 340; x < e.buttons[1].x - 4; ++x) caption += at(x, y) == Rgb16(225, 225, 225);
        if (caption < 40) AllFaults += name + " has no caption\n";
    }
}

int WalkMenu() {
    Watcher->StartFrame();
    const int frame = MenuFrames++;
    if (frame == 0) DisableFading();
    const int go = FrameMenu();
    // The licence over the menu first, then the menu, the credits at several
    // heights of their column, the options and the login screen.
    if (frame == 3) {
        if (!FindWin(43)) ScriptFail("no licence at start");
        Look("licence");
        CloseWin(FindWin(43));
    }
    if (frame == 6) {
        Look("main-menu");
        MenuSetState(1, 1);
    }
    if (frame >= 8 && frame < 8 + 40) {
        // The column passes every height of the screen.
        CreditsScroll = static_cast<float>(480 - 12 * (frame - 8));
        if (frame > 8) Look(frame >= 28 ? "credits" : "credits-climbing");
    }
    if (frame == 50) {
        Look("credits");
        MenuSetState(4, 1);
    }
    if (frame == 53) {
        Look("options");
        CheckOptionLists();
        // The pointer over a detail list's arrow lights it.
        plat::MouseMoveInput(MainWindow, 578, 136);
    }
    if (frame == 55) {
        if (HoveredOption != 7) ScriptFail("the detail list's arrow is not under the pointer");
        Look("options-arrow");
        plat::MouseMoveInput(MainWindow, 2, 2);
        MenuSetState(3, 1);
    }
    if (frame == 57) {
        ScriptType("prueba1");
        SetLoginStatus(GetText(162), 100000);
    }
    if (frame == 59) {
        Look("login");
        // The account's characters, as the login server would have sent them.
        CharacterSlots[0] = MakeStandInCharacter({0, "Aldric", 1, 0, 1500, 5});
        CharacterSlots[2] = MakeStandInCharacter({2, "Corvo", 1, 2, 0, 5});
        AddServer("Brenmoor I", "127.0.0.1", 2, 5, 100);
        AddServer("Brenmoor II", "127.0.0.1", 2, 6, 100);
        // The servers that take new characters, as the new-account screen gets them.
        BlockLists = {{5, 3, {10, 20, 30}, "Brenmoor I"}, {6, 1, {7}, "Brenmoor II"}};
        const std::vector<std::uint8_t> classes = BuildClassTable(SampleClassTable());
        LoginDataBlock block{classes};
        LeechClassInfoPacket(&block);
        MotdText = CopyString("#nBienvenido");
        LoginState = 2;
        SelectedSlot = 0;
        NoLoadingScreen = 0;
        MenuDone = 1;
        game_status = INFO_MODELOS;
    }
    if (frame > 200) ScriptFail("the menu's walk did not end");
    return go;
}

int WalkChoice() {
    Watcher->StartFrame();
    const int frame = ChoiceFrames++;
    const int go = FrameInfoModelos();
    if (frame == 3) {
        Look("character-choice");
        // The experience shows as its bar, drawn over the fixed "0" of its value.
        for (const DrawnText& t : Watcher->ScreenTexts())
            if (t.text == "0") AllFaults += "character-choice: the experience reads \"0\" at " + t.ink.Str() + "\n";
    }
    if (frame == 4) SetLoginStatus(GetText(180), 100000);
    if (frame == 6) {
        Look("character-choice-status");
        SelectedSlot = 1;
        SetLoginStatus("", 0);
        game_status = CREAR_NUEVA_CUENTA;
        ChoiceDone = 1;
    }
    if (frame > 200) ScriptFail("the character choice's walk did not end");
    return go;
}

// The server list's line i: its box is an outline, with the chosen server's
// mark inside (the box's middle, read from the screen, is the mark's colour
// on the chosen line and the book's on the others).
void CheckServerMarks(int chosen) {
    const std::vector<std::uint16_t> pixels = BlockPixels(BackBlock);
    if (pixels.size() != 640u * 480u) return ScriptFail("no back buffer");
    for (int line = 0; line < 2; ++line) {
        const std::uint16_t middle = pixels[static_cast<std::size_t>(131 + 20 + 20 * line + 12) * 640 + 77 + 15];
        const bool marked = middle == Rgb16(240, 200, 80);
        if (marked != (line == chosen) || middle == Rgb16(8, 8, 8))
            ScriptFail(("the server list's line " + std::to_string(line) + " has a wrong box").c_str());
    }
}

// The console's lines are drawn whole: each as tall as the others, the newest one included.
void CheckConsoleLines() {
    int height = -1;
    bool newest = false;
    for (const DrawnText& t : Watcher->ScreenTexts()) {
        if (t.text.rfind("#nLinea ", 0) != 0) continue;
        newest = newest || t.text == "#nLinea 40 de la consola";
        if (height < 0) height = t.ink.y1 - t.ink.y0;
        if (t.ink.y1 - t.ink.y0 != height) AllFaults += "console: " + Quoted(t.text) + " is cut\n";
    }
    if (!newest) AllFaults += "console: the newest line is not shown\n";
}

int WalkNewAccount() {
    Watcher->StartFrame();
    const int frame = NewAccountFrames++;
    const int go = FrameNuevaCuenta();
    // The screen as it opens with its servers, with the pointer over its back
    // button and over a server's line, and once another server is chosen.
    if (frame == 4) {
        Look("new-account");
        CheckServerMarks(0);
        plat::MouseMoveInput(MainWindow, 460, 438);
    }
    if (frame == 6) {
        Look("new-account-back");
        plat::MouseMoveInput(MainWindow, 150, 180);
    }
    if (frame == 8) {
        Look("new-account-server-line");
        plat::MouseButtonInput(MainWindow, plat::MouseButton::Left, true, 150, 180);
    }
    if (frame == 9) plat::MouseButtonInput(MainWindow, plat::MouseButton::Left, false, 150, 180);
    if (frame == 12) {
        if (ChosenEntry != 1) ScriptFail("the second server was not chosen");
        Look("new-account-second-server");
        CheckServerMarks(1);
        EnterGenerador();
        NewAccountDone = 1;
    }
    if (frame > 200) ScriptFail("the new account's walk did not end");
    return go;
}

// The letters of the texts in the area show in the frame as they were drawn:
// nothing drawn after them (the 3D figure) covers them.
void CheckLettersShow(const char* screen, const Box& area) {
    const std::vector<std::uint16_t> frame = BlockPixels(BackBlock);
    if (frame.size() != 640u * 480u) return ScriptFail("no back buffer");
    int texts = 0;
    for (const DrawnText& t : Watcher->ScreenTexts()) {
        if (t.letters.empty() || t.ink.Cut(area).Empty()) continue;
        ++texts;
        std::size_t shown = 0;
        for (const auto& [at, value] : t.letters) shown += frame[at] == value;
        if (shown * 100 < t.letters.size() * 95)
            AllFaults += std::string(screen) + ": " + Quoted(t.text) + " shows " + std::to_string(shown) + " of its " +
                         std::to_string(t.letters.size()) + " letter pixels\n";
    }
    if (texts == 0) AllFaults += std::string(screen) + ": no text drawn in " + area.Str() + "\n";
}

int WalkGenerator() {
    Watcher->StartFrame();
    const int frame = GeneratorFrames++;
    const int go = FrameGenerador();
    if (frame == 4) {
        Look("generator");
        SetGeneradorPage(1);
    }
    if (frame == 8) {
        Look("generator-description");
        // The refusal of a create with points left shows on the status line.
        SetLoginStatus(GetText(278), 100000);
    }
    if (frame == 10) {
        Look("generator-description-status");
        // The pointer over an attribute shows its hint.
        plat::MouseMoveInput(MainWindow, 150, 110);
    }
    if (frame == 13) {
        Look("generator-description-hint");
        // The hint is drawn over the figure, not under it.
        CheckLettersShow("generator-description-hint", {425, 100, 618, 190});
        // The console over the screen, full of lines, with a command being typed.
        plat::MouseMoveInput(MainWindow, 600, 470);
        OpenConsole();
        for (int i = 1; i <= 40; ++i) ConsolePrintf("#nLinea %d de la consola", i);
    }
    if (frame == 30) ScriptType("hora");
    if (frame == 40) {
        if (ConsoleSlideState != 0 || !ConsoleOpen) ScriptFail("the console did not open");
        Look("console");
        CheckConsoleLines();
        Finish();
    }
    if (frame > 200) ScriptFail("the generator's walk did not end");
    return go;
}

TEST_F(SampleGameTest, FrontEndScreensShowEveryTextApartAndInOneColour) {
    std::filesystem::remove_all(Shots());
    EXPECT_EXIT(
        {
            plat::SetTestClock(1000);
            plat::srand(1);
            static LayoutWatcher watcher;
            Watcher = &watcher;
            DrawWatch = &watcher;
            LogSwitches.enabled = 1;
            LogSwitches.firstCall = 1;
            DebugLogFlag = 1;
            GameScreens[MENU].frame = WalkMenu;
            GameScreens[INFO_MODELOS].frame = WalkChoice;
            GameScreens[CREAR_NUEVA_CUENTA].frame = WalkNewAccount;
            GameScreens[GENERADOR].frame = WalkGenerator;
            InstallGameEntryPoints();
            WinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
            ScriptFail("the client ended before the walk did");
        },
        ::testing::ExitedWithCode(0), "SCREENS 18");
    for (const char* name : {"licence", "main-menu", "credits", "options", "login", "character-choice", "new-account",
                             "generator", "generator-description"})
        EXPECT_TRUE(std::filesystem::exists(Shots() / (std::string(name) + ".png"))) << name;
}

}  // namespace
