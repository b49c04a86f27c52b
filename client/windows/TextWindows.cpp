// Text windows: news, text file, server text, licence, book and server list.

#include "client/windows/TextWindows.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "Orvane/Video.h"
#include "client/windows/WindowsHooks.h"
#include "client/services/log.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/services/kernelvornhal.h"
#include "client/net/GameNetworkConnect.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/windows/GameWinEvent.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/windows/GameWinId.h"
#include "platform/files.h"

namespace {

// Opens the game's text windows and fills their lists. Text comes from a file, a book in the books
// file, the server or the server list; it is cut into lines, a framed window is built and centred
// on the 640 by 480 screen, and the lines are added to the list found through the window's id. The
// window must therefore exist before lines are added, and the openers close an earlier window of
// the same id first. Sizes are worked out from the frame's pictures, and a picture that is not
// loaded counts as 0.
int FrameWidth(int index) { return WinFrameSet[index] ? WinFrameSet[index]->width : 0; }
int FrameHeight(int index) { return WinFrameSet[index] ? WinFrameSet[index]->height : 0; }
int FrameLeft() { return FrameWidth(3); }
int FrameRight() { return FrameWidth(5); }
int FrameTop() { return FrameHeight(1); }
int FrameBottom() { return FrameHeight(8); }

// A whole file below the game folder, at most kTextWinFileMax bytes; false when it cannot be opened.
bool ReadWholeFile(const char* name, std::string& bytes) {
    FILE* file = name ? GameFileOpen(name, "rb") : nullptr;
    if (!file) return false;
    bytes.clear();
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        // Cannot wrap below zero, as the text never grows past the maximum. A file of exactly the
        // maximum size is read without the log line, because only a further byte makes n exceed
        // room.
        const std::size_t room = kTextWinFileMax - bytes.size();
        bytes.append(chunk, std::min(n, room));
        if (n > room) {
            ClientDebugLog("%s is longer than %zu bytes; the rest is not shown", name, kTextWinFileMax);
            break;
        }
    }
    std::fclose(file);
    return true;
}

// The result is made with new: the caller hands it to CreateListBox or, as OpenServerListWin does
// without a window, deletes it.
ListBoxDesc* NewTextListDesc(int x, int y, int width, int height, BYTE kind, BYTE type, BYTE font) {
    auto* desc = new ListBoxDesc{};
    desc->kind = kind;
    desc->type = type;
    desc->font = font;
    desc->x = x;
    desc->y = y;
    desc->lineHeight = static_cast<WORD>(GetFontLineHeight(font) + 2);
    desc->width = static_cast<WORD>(width);
    desc->height = static_cast<WORD>(height);
    return desc;
}

// Where the title goes: centred at the top edge, or starting right of the frame's corner picture.
enum class TitleAt { Centred, Corner };

// The sizes are those of the list alone; BuildTextWin adds the frame and the extra height to get
// the window's.
struct TextWinLayout {
    DWORD id;
    int listWidth, listHeight, listFont;
    int extraHeight;  // below the list, inside the frame
    int titleText, titleFont;
    TitleAt titleAt;
    BYTE layer;
};

constexpr TextWinLayout kNews{41, 600, 350, 2, 50, 534, 15, TitleAt::Centred, 3};
constexpr TextWinLayout kTextFile{44, 350, 300, 1, 50, 533, 15, TitleAt::Centred, 3};
constexpr TextWinLayout kServerText{46, 300, 150, 2, 50, 542, 15, TitleAt::Centred, 3};
constexpr TextWinLayout kLicence{43, 339, 380, 0, 50, 114, 20, TitleAt::Corner, 0};

// The framed, centred window of a layout with its title and text buttons
// (control, text) in the bottom row, and its display-only list.
WindowRec* BuildTextWin(const TextWinLayout& l, std::initializer_list<std::pair<BYTE, int>> buttons) {
    const int width = FrameLeft() + l.listWidth + FrameRight();
    const int height = FrameTop() + l.listHeight + l.extraHeight + FrameBottom();
    // With side pictures 10 wide, a list of 600 makes a window of 620 that starts at x = 10.
    WindowDesc* desc = NewWindowDesc(l.id, (640 - width) / 2, (480 - height) / 2, width, height, GameWinEvent);
    desc->layer = l.layer;
    BuildWinFrameSurface(desc);
    // Without a background surface the window is still made, just without its title.
    if (BLOCK* surface = desc->background) {
        const char* title = GetText(l.titleText);
        UseFontOwnColours(l.titleFont, title);
        if (l.titleAt == TitleAt::Centred)
            PrintFontText(l.titleFont, surface, (width - GetTextWidth(l.titleFont, title)) / 2, -2, title, 1, 0);
        else
            PrintFontText(l.titleFont, surface, FrameWidth(0), 3, title, 1, 0);
    }
    WinControlTable* controls = NewWinControlTable(static_cast<BYTE>(buttons.size()));
    int i = 0;
    for (const auto& [control, text] : buttons) {
        WinControl& c = controls->controls[i++];
        c.type = control;
        c.layout = 2;
        c.text = CopyString(GetText(text));
    }
    WindowRec* win = CreateWin(desc, controls);
    if (win)
        CreateListBox(win, NewTextListDesc(FrameLeft(), FrameTop(), l.listWidth, l.listHeight, 2, 1,
                                           static_cast<BYTE>(l.listFont)));
    return win;
}

void AddLines(DWORD id, const std::vector<std::string>& lines) {
    // Passed through "%s" so that a percent sign in the text is not taken for a format.
    for (const std::string& line : lines) WinListPrintf(id, "%s", line.c_str());
}

ListBox* ListOf(DWORD id) {
    WindowRec* win = FindWin(id);
    return win ? win->listBoxes : nullptr;
}

// Shows a list from its first line.
void ShowFirstLines(DWORD id) {
    if (ListBox* lb = ListOf(id)) {
        // The list's position is set first, as the thumb is then matched to it and the rows drawn
        // from it.
        lb->firstVisible = lb->items;
        ListBoxSyncThumb(lb, 1, 0);
        ListBoxInvalidateAll(lb);
        RenderListBox(lb, 1);
    }
}

std::string BooksPath() { return std::string("DATA\\CONFIG\\LANGUAGES\\") + LanguageCode + "_Books.Dat"; }

}  // namespace

// Cuts text at line feeds and then into pieces of at most maxLine characters: 25 characters with a
// maximum of 10 give 10, 10 and 5. A line feed at the very end adds no empty line, and empty input
// gives no lines.
std::vector<std::string> SplitTextWinLines(const char* data, std::size_t size, std::size_t maxLine, bool* overlong) {
    std::vector<std::string> lines;
    if (overlong) *overlong = false;
    // A step of 0 would keep the loop over the pieces from ever advancing.
    if (maxLine == 0) maxLine = 1;
    std::size_t at = 0;
    while (at < size) {
        const void* found = std::memchr(data + at, '\n', size - at);
        const std::size_t end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
        std::size_t len = end - at;
        if (len > 0 && data[at + len - 1] == '\r') --len;
        // Whatever follows a NUL within the line is dropped, up to the next line feed.
        if (const void* nul = std::memchr(data + at, '\0', len)) len = static_cast<std::size_t>(static_cast<const char*>(nul) - (data + at));
        // An empty line becomes a space, so it still takes up a row.
        if (len == 0) lines.emplace_back(" ");
        for (std::size_t piece = 0; piece < len; piece += maxLine) {
            // Set from the second piece on; a line of exactly maxLine characters is not overlong.
            if (piece > 0 && overlong) *overlong = true;
            lines.emplace_back(data + at + piece, std::min(maxLine, len - piece));
        }
        at = end + 1;
    }
    return lines;
}

namespace {

// Reads 16-bit little-endian units. The position never passes size, so the subtractions cannot
// wrap; a failed call leaves it where it was, and an odd last byte is not read.
struct UnitReader {
    const std::uint8_t* data;
    std::size_t size, at = 0;
    bool Unit(std::uint16_t& out) {
        if (size - at < 2) return false;
        out = static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
        at += 2;
        return true;
    }
    bool Skip(std::size_t units) {
        // Compares in units, so a large count cannot overflow as units * 2 might.
        if ((size - at) / 2 < units) return false;
        at += units * 2;
        return true;
    }
};

}  // namespace

// A book is a run of lines, each a count followed by that many units, closed by kBookEnd where a
// count would stand. Earlier books are stepped over by their counts alone, so asking for book 2
// passes two end marks.
BookRead ReadBookLines(const std::uint8_t* data, std::size_t size, unsigned book, std::vector<std::string>& lines) {
    lines.clear();
    UnitReader r{data, size};
    for (unsigned skipped = 0; skipped < book; ++skipped) {
        for (;;) {
            std::uint16_t count;
            if (!r.Unit(count)) return BookRead::PastEnd;
            if (count == kBookEnd) break;
            if (!r.Skip(count)) return BookRead::PastEnd;
        }
    }
    // With three books in the file, asking for book 3 gets past the last end mark and stops here.
    if (r.at >= r.size) return BookRead::PastEnd;
    std::uint16_t count;
    // The end of the data closes the last book as well as kBookEnd does.
    while (r.Unit(count) && count != kBookEnd) {
        if (count == 0) {
            lines.emplace_back(" ");
            continue;
        }
        std::string line;
        line.reserve(std::min<std::size_t>(count, kTextWinLineMax));
        std::uint16_t unit = 0;
        bool whole = true;
        // Goes through all the units even once the line is full, so that the reader then stands on
        // the next count.
        for (unsigned i = 0; i < count; ++i) {
            if (!r.Unit(unit)) {
                whole = false;
                break;
            }
            // Takes the low byte and undoes the offset that EncodeBooks adds.
            if (line.size() < kTextWinLineMax) line.push_back(static_cast<char>((unit & 0xFF) - kBookCharOffset));
        }
        // The incomplete line is left out, but the lines before it are kept and the result is
        // still Ok.
        if (!whole) {
            ClientDebugLog("Books.Dat: a line of book %u is cut short by the end of the file", book);
            break;
        }
        if (count > kTextWinLineMax) ClientDebugLog("Books.Dat: a line of book %u is cut to %zu characters", book, kTextWinLineMax);
        lines.push_back(std::move(line));
    }
    return BookRead::Ok;
}

// Writes the form ReadBookLines reads: a book with the one line "ab" becomes 2, two shifted
// characters and kBookEnd, 8 bytes in all. A line's length must fit one unit and differ from
// kBookEnd. An empty line is read back as a space.
std::vector<std::uint8_t> EncodeBooks(const std::vector<std::vector<std::string>>& books) {
    std::vector<std::uint8_t> out;
    auto put = [&out](unsigned v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
    };
    for (const auto& book : books) {
        for (const std::string& line : book) {
            put(static_cast<unsigned>(line.size()));
            for (unsigned char c : line) put((c + kBookCharOffset) & 0xFF);
        }
        put(kBookEnd);
    }
    return out;
}

void OpenNewsWin() {
    std::string bytes;
    // Read before the old window is closed, so a missing file leaves an open news window as it is.
    if (!ReadWholeFile("news.txt", bytes)) return;
    CloseWin(FindWin(kNews.id));
    if (!BuildTextWin(kNews, {{7, 111}})) return;
    std::vector<std::string> lines = SplitTextWinLines(bytes.data(), bytes.size(), kTextWinLineMax);
    // The file's first line is not shown.
    if (!lines.empty()) lines.erase(lines.begin());
    AddLines(kNews.id, lines);
    ShowFirstLines(kNews.id);
}

void OpenTextFileWin(const char* path) {
    CloseWin(FindWin(kTextFile.id));
    if (!BuildTextWin(kTextFile, {{7, 111}})) return;
    std::string bytes;
    // An unreadable file still leaves the window open, with an empty list.
    if (path && ReadWholeFile(path, bytes)) AddLines(kTextFile.id, SplitTextWinLines(bytes.data(), bytes.size(), kTextWinLineMax));
    if (ListBox* lb = ListOf(kTextFile.id)) {
        // Unlike the news and the licence, this list opens at its end.
        ListBoxShowEnd(lb);
        RenderListBox(lb, 1);
    }
}

void OpenServerTextWin(const char* text) {
    CloseWin(FindWin(kServerText.id));
    // A null text just closes the window.
    if (!text) return;
    ClientDebugLog("[%s] %s", GetText(974), text);
    if (!BuildTextWin(kServerText, {{7, 111}})) return;
    WinListPrintf(kServerText.id, "%s", text);
}

void OpenLicenceTextWin() { BuildLicenceTextWin(); }

BYTE LicenceDeclined = 0;

void BuildLicenceTextWin() {
    std::string bytes;
    if (!ReadWholeFile("licencia.txt", bytes)) return;
    bool overlong = false;
    const std::vector<std::string> lines = SplitTextWinLines(bytes.data(), bytes.size(), kTextWinLineMax, &overlong);
    // The licence may not be shown in split lines: one line above the maximum ends the game.
    if (overlong) AbortGame(GetText(724), "%s", "TextBuffer overflowed");
    CloseWin(FindWin(kLicence.id));
    if (!BuildTextWin(kLicence, {{7, 112}, {8, 113}})) return;
    AddLines(kLicence.id, lines);
    ShowFirstLines(kLicence.id);
}

void OpenBookWin(WORD book) {
    CloseWin(FindWin(kBookWin));
    const std::string path = BooksPath();
    std::string bytes;
    if (!ReadWholeFile(path.c_str(), bytes)) AbortGame(GetText(724), GetFormat(725, "%s"), path.c_str());
    std::vector<std::string> lines;
    if (ReadBookLines(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), book, lines) != BookRead::Ok)
        AbortGame(GetText(724), "%s", "BookTextID overflows reading of Books.Dat");
    BLOCK* image = LoadBlock("data\\nuevo\\libro.pcx", BF_SYSTEMMEMORY);
    if (!image) {
        ClientDebugLog("Can't load %s", "data\\nuevo\\libro.pcx");
        return;
    }
    image->SetColorKey(0xFF00FF);
    // The picture decides the window's size, so without it no window opens.
    const int width = image->width, height = image->height;
    WindowDesc* desc = NewWindowDesc(kBookWin, (640 - width) / 2, (480 - height) / 2, width, height, GameWinEvent);
    desc->layer = 3;
    desc->background = image;
    // The picture was loaded for this window alone, so it is handed over with it.
    desc->ownsBackground = 1;
    desc->behaviour = kWinOutlinedThumb;
    WindowRec* win = CreateWin(desc, nullptr);
    if (!win) return;
    // Leaves a margin of 10 on each side, and at least 1 for a tiny picture: 300 by 400 gives a
    // list of 280 by 380.
    CreateListBox(win, NewTextListDesc(10, 10, std::max(width - 20, 1), std::max(height - 20, 1), 2, 1, 26));
    // The list is found by window id, so 61 has to equal kBookWin.
    AddLines(61, lines);
    ShowFirstLines(61);
}

// Makes the window but not its list: the caller gets the description, fills it and attaches it. It
// comes back even if the window could not be made, so the caller has to look the window up.
ListBoxDesc* OpenFramedListWin(DWORD id, const char* title, int width, int height, BYTE style, BYTE font,
                               WinEventFn callback) {
    const int w = FrameLeft() + width + FrameRight();
    const int h = FrameTop() + height + FrameBottom();
    WindowDesc* desc = NewWindowDesc(id, (640 - w) / 2, (480 - h) / 2, w, h, callback);
    desc->layer = 3;
    BuildWinFrameSurface(desc);
    if (desc->background && title) {
        UseFontOwnColours(20, title);
        PrintFontText(20, desc->background, FrameWidth(0), 3, title, 1, 0);
    }
    CreateWin(desc, nullptr);
    return NewTextListDesc(FrameLeft(), FrameTop(), width, height, style, 0, font);
}

void OpenServerListWin() {
    CloseWin(FindWin(kServerListWin));
    BeginNameList(static_cast<int>(std::min<DWORD>(ServerCount, 0xFFFF)));
    char line[512];
    for (ServerEntry* s = ServerList; s; s = s->next) {
        // Changes the entries of ServerList themselves, so they stay in capitals. The cast is
        // needed because toupper is undefined for negative characters.
        for (char* c = s->name; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        for (char* c = s->address; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        std::snprintf(line, sizeof line, "#f%s #aat %s #z[%u]", s->name, s->address, static_cast<unsigned>(s->id));
        AddToNameList(line, 0);
    }
    ListBoxDesc* desc = OpenFramedListWin(62, GetText(1046), 400, 275, 1, 1, nullptr);
    SortNameList(desc, 1);
    WindowRec* win = FindWin(kServerListWin);
    if (!win) {
        // No list box takes the description over without a window, so the names and then the
        // description are released here.
        std::free(desc->names);
        delete desc;
        return;
    }
    win->desc.frame = kWinFrameShaded;
    CreateListBox(win, desc);
}

void ToggleNotesWin() {
    if (WindowRec* win = FindWin(kTextFile.id)) {
        CloseWin(win);
        return;
    }
    // Text 756 is used as the file's name.
    OpenTextFileWin(GetText(756));
}

void RebuildServerWins() {
    // Opening again closes the old window and lists the servers anew; the check keeps a closed
    // window from appearing.
    if (FindWin(kServerListWin)) OpenServerListWin();
    if (FindWin(kServerChoiceWin) && WindowsGame.openServerChoice) WindowsGame.openServerChoice();
}
