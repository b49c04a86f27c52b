// Language texts and the loading screen.

#include "client/services/kernelvornhal.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "Orvane/AppFrame.h"
#include "Orvane/Login.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/Video.h"
#include "client/frontend/Menu.h"
#include "client/kernel/Brenmoor.h"
#include "client/kernel/ConsoleCommand.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/WinBitmaps.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkPackets.h"

TextTable LanMessages;

BLOCK* LoadingImage = nullptr;
BLOCK* ProgressBarImage = nullptr;
BLOCK* ProgressFillImage = nullptr;
int LoadingStep = 0, LoadingTotal = 1;
std::uint32_t ZoneCheckIndex = 0;

namespace {

constexpr char kVoidText[] = "<VOID>";

// ---- Language file ------------------------------------------------------------------

std::unique_ptr<char[]> CopyText(const char* text, std::size_t length) {
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), text, length);
    copy[length] = '\0';
    return copy;
}

// The id between "[" and "]" read as atoi does (blanks, a sign, the leading
// digits), without overflowing: false when there is no digit at all.
bool ParseTextId(const std::string& digits, long& id) {
    std::size_t i = 0;
    while (i < digits.size() && std::isspace(static_cast<unsigned char>(digits[i]))) ++i;
    bool negative = false;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) negative = digits[i++] == '-';
    if (i >= digits.size() || !std::isdigit(static_cast<unsigned char>(digits[i]))) return false;
    long value = 0;
    for (; i < digits.size() && std::isdigit(static_cast<unsigned char>(digits[i])); ++i)
        value = std::min(value * 10 + (digits[i] - '0'), static_cast<long>(INT_MAX));
    id = negative ? -value : value;
    return true;
}

// Reads the rest of a line after its first character into line, at most
// kLanTextMax + 16 bytes (the rest is dropped). False at the end of the file
// with nothing read.
bool ReadLineRest(PFSTREAM* stream, std::string& line, bool& cut) {
    line.clear();
    cut = false;
    for (;;) {
        const int c = PFGetc(stream);
        if (c < 0) return true;  // an unterminated last line is kept
        if (c == '\n') return true;
        if (line.size() < kLanTextMax + 16)
            line += static_cast<char>(c);
        else
            cut = true;
    }
}

void SkipLine(PFSTREAM* stream) {
    for (int c = PFGetc(stream); c >= 0 && c != '\n'; c = PFGetc(stream)) {
    }
}

// ---- Conversions --------------------------------------------------------------------

// The kinds of argument a printf format takes, one letter each: 'i' int, 'l'
// long, 'q' long long, 's' text, 'f' double, 'p' pointer. False for formats no
// caller may pass: %n, positional arguments, unknown or unfinished conversions.
bool ArgumentKinds(const char* format, std::string& kinds) {
    kinds.clear();
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0'", *p)) ++p;
        auto number = [&p](bool allowStar) {
            if (allowStar && *p == '*') {
                ++p;
                return true;
            }
            while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
            return false;
        };
        if (number(true)) kinds += 'i';
        if (*p == '$') return false;
        if (*p == '.') {
            ++p;
            if (number(true)) kinds += 'i';
        }
        int longs = 0;
        bool shortInt = false;
        while (*p == 'l' || *p == 'h') {
            if (*p == 'l') ++longs;
            else shortInt = true;
            ++p;
        }
        if (!*p) return false;
        const char conversion = *p;
        if (std::strchr("diouxXc", conversion)) {
            kinds += longs == 0 ? 'i' : longs == 1 ? 'l' : 'q';
        } else if (std::strchr("fFeEgGaA", conversion)) {
            if (shortInt || longs > 1) return false;
            kinds += 'f';
        } else if (conversion == 's' || conversion == 'p') {
            if (shortInt || longs) return false;
            kinds += conversion;
        } else {
            return false;  // %n, %S, %Z, %I64, %L... and stray letters
        }
    }
    return true;
}

// Ids whose mismatch was logged, so a text drawn every frame logs once.
std::vector<bool> MismatchLogged;

}  // namespace

// ---- Language texts -----------------------------------------------------------------------

void LoadLanguage() {
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "DATA\\CONFIG\\LANGUAGES\\%s_Lan_Messages.txt", LanguageCode);
    LoadLanMessages(path, LanMessages, kLanMessageCount);
}

int LoadLanMessages(const char* path, TextTable& table, int count) {
    if (count < 1) return 0;
    PFSTREAM* stream = PackSet.Open(path, "rb");
    if (!stream) {
        char message[MAX_PATH + 32];
        std::snprintf(message, sizeof message, "Can't load <%s>", path);
        AbortGame("ERROR", "%s", message);
    }
    long duplicate = 0, last = 0;
    const bool ok = ReadLanMessages(stream, table, count, &duplicate, &last);
    PFClose(stream);
    if (!ok) {
        char message[MAX_PATH + 64];
        std::snprintf(message, sizeof message, "Duplicated TextID [%ld] at <%s>", duplicate, path);
        AbortGame("ERROR", "%s", message);
    }
    return static_cast<int>((last & 0xFFFF) + 1);
}

bool ReadLanMessages(PFSTREAM* stream, TextTable& table, int count, long* duplicate, long* last) {
    table.clear();
    if (count < 1) return true;
    table.resize(static_cast<std::size_t>(count));
    table[0] = CopyText(kVoidText, sizeof kVoidText - 1);
    std::string line;
    for (int c = PFGetc(stream); c >= 0; c = PFGetc(stream)) {
        if (c != '[') {
            if (c != '\n') SkipLine(stream);
            continue;
        }
        bool cut = false;
        ReadLineRest(stream, line, cut);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t close = line.find(']');
        if (close == std::string::npos || close + 1 >= line.size()) continue;
        long id = 0;
        if (!ParseTextId(line.substr(0, close), id)) {
            LogPrintf("\nLanguage file: no text id in [%s]", line.substr(0, close).c_str());
            continue;
        }
        if (id < 0 || id >= count) continue;
        if (table[static_cast<std::size_t>(id)]) {
            if (duplicate) *duplicate = id;
            return false;
        }
        const std::size_t length = std::min(line.size() - close - 1, static_cast<std::size_t>(kLanTextMax));
        if (cut || length < line.size() - close - 1) LogPrintf("\nLanguage text [%ld] cut to %d bytes", id, kLanTextMax);
        table[static_cast<std::size_t>(id)] = CopyText(line.c_str() + close + 1, length);
        if (last) *last = id;
    }
    return true;
}

const char* GetText(int id) {
    if (LanMessages.empty()) return kVoidText;
    if (id >= 0 && id < static_cast<int>(LanMessages.size()) && LanMessages[static_cast<std::size_t>(id)])
        return LanMessages[static_cast<std::size_t>(id)].get();
    return LanMessages[0] ? LanMessages[0].get() : kVoidText;
}

bool SameConversions(const char* format, const char* conversions) {
    if (!format || !conversions) return false;
    std::string a, b;
    return ArgumentKinds(format, a) && ArgumentKinds(conversions, b) && a == b;
}

const char* GetFormat(int id, const char* conversions) {
    const char* text = GetText(id);
    if (SameConversions(text, conversions)) return text;
    std::string kinds;
    if (!conversions || !ArgumentKinds(conversions, kinds)) return kVoidText;
    if (id >= 0 && id < kLanMessageCount) {
        MismatchLogged.resize(kLanMessageCount);
        if (!MismatchLogged[static_cast<std::size_t>(id)]) {
            MismatchLogged[static_cast<std::size_t>(id)] = true;
            LogPrintf("\nLanguage text [%d] does not take the arguments \"%s\"", id, conversions);
        }
    }
    return conversions;
}

int FindTextId(const char* text, const TextTable& table, int count) {
    if (!text) return 0;
    const int n = std::min(count, static_cast<int>(table.size()));
    for (int id = 1; id < n; ++id)
        if (table[static_cast<std::size_t>(id)] && EqualsNoCase(table[static_cast<std::size_t>(id)].get(), text))
            return id;
    return 0;
}

void FreeLanMessages() {
    for (auto& text : LanMessages) text.reset();
}

// ---- Loading screen --------------------------------------------------------------------

namespace {

// x of a text or image of the given width anchored at x by align.
int Aligned(int x, int width, int align) { return align == 1 ? x - width / 2 : align == 2 ? x - width : x; }

IDirectDrawSurface7* BackSurface() { return BackBlock ? BackBlock->surface : nullptr; }

// Copies a whole image to (x, y) of the back buffer by a 2D blit (never as a 3D quad).
void DrawImage(BLOCK* image, int x, int y, int keyed) {
    if (image && BackBlock)
        image->DrawPart(0, 0, image->width, image->height, x, y, image->width, image->height, BackBlock, keyed);
}

void DrawBackground(BLOCK* background) { DrawImage(background, 0, 0, 0); }

void DrawLines(const char* line2, const char* line1, int font, int x, int y, int align) {
    if (!BackBlock) return;
    if (line1) PrintFontTextShadow(font, BackBlock, Aligned(x, GetTextWidth(font, line1), align), y, line1, 1, 1);
    if (line2)
        PrintFontTextShadow(font, BackBlock, Aligned(x, GetTextWidth(font, line2), align), y + 20, line2, 1, 1);
}

void Present(int present) {
    if (present) PresentFrame();
}

// The integrity check's screen: the map room being visited. Only while the
// index is below the count (an index past the map shows nothing).
bool DrawIntegrityCheck() {
    if (game_status != 0 || ZoneCheckIndex >= RoomInfoCount || !RoomInfoTable) return false;
    const RoomInfo& room = RoomInfoTable[ZoneCheckIndex];
    const WORD white = Rgb16(252, 252, 252);
    FillRect(BackSurface(), 10, 0, 640, 480, Rgb16(8, 8, 8));
    DrawWinText(BackBlock, 25, 0, 100, white, "%s", "Performing an integrity check...");
    DrawWinText(BackBlock, 25, 50, 150, white, "Loading zone [%u] <%s> (%s)", ZoneCheckIndex,
                room.name ? room.name : "", room.loadName ? room.loadName : "");
    return true;
}

void DrawStartupLayout(int progress) {
    const int y0 = 480 - GetFontLineHeight(1) - 15;
    PrintFontTextShadow(20, BackBlock, (640 - GetTextWidth(20, VersionString)) / 2, y0 - 20, VersionString, 1, 1);
    const WORD white = Rgb16(250, 250, 250);
    DrawRect(BackSurface(), 227, y0 - 3, 412, y0 + 10, white);
    FillRect(BackSurface(), 230, y0, progress * 180 / 1000, 8, white);
}

void DrawBar(int font, int x, int y, int align, int progress) {
    if (!ProgressBarImage || !BackBlock) return;
    const int xb = Aligned(x, ProgressBarImage->width, align);
    const int height = GetFontLineHeight(font);
    DrawImage(ProgressBarImage, xb, y + height + 4, 1);
    if (!ProgressFillImage) return;
    const int fill = ProgressFillImage->width * progress / 1000;
    if (fill > 0)
        ProgressFillImage->DrawPart(0, 0, fill, ProgressFillImage->height, xb + 3, y + height + 6, fill,
                                    ProgressFillImage->height, BackBlock, 1);
}

}  // namespace

void DrawLoadingScreen(BLOCK* background, const char* line2, const char* line1, int font, int x, int y, int align,
                       int progress, int present) {
    if (NoLoadingScreen || RoomLoadingInBackground || game_status == 14) return;
    progress = std::clamp(progress, 0, 1000);
    if (DrawIntegrityCheck()) {
        Present(1);
        return;
    }
    DrawBackground(background);
    if (KernelInitializing) {
        DrawStartupLayout(progress);
        Present(present);
        return;
    }
    DrawLines(line2, line1, font, x, y, align);
    DrawBar(font, x, y, align, progress);
    Present(present);
}

void DrawCaption(BLOCK* background, const char* line2, const char* line1, int font, int x, int y, int align,
                 int present) {
    DrawBackground(background);
    DrawLines(line2, line1, font, x, y, align);
    Present(present);
}

void SetLoadingProgressTotal(int n) {
    LoadingTotal = n > 0 ? n : 1;
    LoadingStep = 0;
    if (CurrentVideo && CurrentVideo->fullScreen && CurrentVideo->frontSurface && CurrentVideo->backSurface)
        SFCBltFast(CurrentVideo->frontSurface, CurrentVideo->backSurface, 0, 0);
}

void LoadingProgressStep() {
    if (LoadingStep < LoadingTotal) ++LoadingStep;
}
