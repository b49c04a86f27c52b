// GDI on pixel memory: objects, DCs, fonts through fontconfig and SDL2_ttf.
#include "platform/gdi.h"

#include "platform/byteorder.h"
#include "platform/cp1252.h"
#include "platform/files.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Implements a subset of the Windows GDI by drawing straight into pixel memory on the CPU. Handles
// are plain pointers: a drawing object is created, selected into a context that counts the
// selection, and freed once it is deleted and no context holds it. Drawing calls clip a rectangle
// first and then write pixels in the context's layout, while text is converted to UTF-8, rendered
// by SDL2_ttf and blended over what is already there. A context covers either memory its caller
// owns or a selected bitmap, whose rows may run upwards. The font cache, the stock objects and the
// selection counts are shared by all contexts and rely on one recursive lock.
enum class Kind { Font, Brush, Pen, Bitmap };

// How a DC's pixels are laid out.
enum class Layout { R565, R555, X8888, B888, P8 };

// The stock bitmap a memory DC starts with (not one of the public stock objects).
constexpr int kDefaultBitmap = 1000;

// Every font, brush, pen and bitmap handle points at one of these.
struct GdiObject {
    // The kind is fixed at construction and decides which of the groups below has meaning; the
    // other fields keep their defaults.
    explicit GdiObject(Kind k) : kind(k) {}
    Kind kind;
    // Stock objects are shared by all DCs: DeleteObject reports success for them without freeing,
    // so deletePending stays false and their selection count cannot lead to a release.
    bool stock = false;
    bool null = false;         // NULL_BRUSH / NULL_PEN draw nothing
    COLORREF colour = 0;
    int selections = 0;        // DCs that have it selected
    bool deletePending = false;  // deleted while selected: freed on the last deselect
    // Fonts only.
    TTF_Font* ttf = nullptr;
    // drawLine picks the renderer by this flag: one-byte coverage that is either ink or nothing,
    // or 32-bit glyphs with an alpha channel.
    bool solid = false;        // non-antialiased glyphs
    int height = 0, ascent = 0, descent = 0, aveWidth = 0, maxWidth = 0, weight = 0;
    // Bitmaps only (height above is the bitmap's too).
    int width = 0, bitCount = 0, stride = 0;
    // Says whether the first row in memory is the top one. The rows themselves are not reordered;
    // retarget hides the difference from the drawing code.
    bool topDown = false;
    // Sized once in makeBitmap and not resized afterwards, because DCs, CreateDIBSection and
    // GetObjectA all hand out raw pointers into it.
    std::vector<std::uint8_t> memory;
    // Filled for 8-bit bitmaps, with at most 256 entries, so an index into it fits a byte.
    std::vector<RGBQUAD> palette;
};

struct DeviceContext {
    // Borrowed memory: DeleteDC frees the context but not these pixels.
    std::uint8_t* pixels;  // the top row
    int width, height, pitch;  // pitch < 0 for a bottom-up bitmap
    Layout format;
    // Half-open, in DC coordinates. It stays within the width and height, and it is what keeps the
    // unchecked pixel routines inside the memory.
    RECT clip;
    // The font may be null when no font file could be opened; text calls then fail, while shapes
    // still work.
    GdiObject* font;
    GdiObject* brush;
    GdiObject* pen;
    COLORREF text = RGB(0, 0, 0);
    COLORREF back = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    // Memory DCs: the selected bitmap; the default bitmap is one white pixel of their own.
    bool memoryDc = false;
    // Null for a DC made by CreatePixelDC. A memory DC holds a counted selection here from its
    // creation on.
    GdiObject* bitmap = nullptr;
    std::uint32_t ownPixel = 0xFFFFFF;
    // Points into the selected bitmap, so it has to be replaced before that bitmap can be freed.
    const std::vector<RGBQUAD>* palette = nullptr;
};

// SDL_ttf and the object lifetimes are shared by all threads.
std::recursive_mutex gdiLock;

// A handle is the object's address and nothing is looked up, so anything but null must be a live
// object made by this code.
GdiObject* obj(HGDIOBJ h) { return reinterpret_cast<GdiObject*>(h); }
GdiObject* obj(HBRUSH h) { return reinterpret_cast<GdiObject*>(h); }
HGDIOBJ handle(GdiObject* o) { return reinterpret_cast<HGDIOBJ>(o); }
DeviceContext* ctx(HDC dc) { return reinterpret_cast<DeviceContext*>(dc); }

// The static initialiser runs once even with several threads, so a failed start is remembered and
// reported a single time; every later font request then fails quietly.
bool ttfReady() {
    static bool ok = [] {
        if (TTF_Init() != 0) {
            std::fprintf(stderr, "gdi: TTF_Init failed: %s\n", TTF_GetError());
            return false;
        }
        return true;
    }();
    return ok;
}

// Faces that Windows itself replaces by a metric-compatible one.
const char* faceAlias(std::string_view face) {
    struct Alias { const char* face; const char* with; };
    static const Alias aliases[] = {
        {"MS Sans Serif", "Arial"},
        {"Microsoft Sans Serif", "Arial"},
        {"MS Shell Dlg", "Arial"},
        {"MS Shell Dlg 2", "Arial"},
    };
    // The lengths are compared first because std::equal reads as many characters from the alias as
    // face has, and a string_view carries no terminating zero to stop at.
    for (const Alias& a : aliases)
        if (face.size() == std::strlen(a.face) &&
            std::equal(face.begin(), face.end(), a.face,
                       [](char x, char y) { return std::tolower((unsigned char)x) == std::tolower((unsigned char)y); }))
            return a.with;
    return nullptr;
}

struct FontFile { std::string path; int index = 0; };

// Asks fontconfig for the closest scalable face and remembers the answer per name, weight and
// slant. The cache is unguarded here, so callers must hold gdiLock.
FontFile matchFont(const char* face, int weight, bool italic) {
    // Allocated and left alive, so that lookups made while static objects are being destroyed
    // still find a valid map.
    static auto& cache = *new std::map<std::tuple<std::string, int, bool>, FontFile>;
    // A null or empty face falls back to the generic sans-serif family and shares its cache entry.
    std::string name = face && *face ? face : "sans-serif";
    auto key = std::make_tuple(name, weight, italic);
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    FontFile found;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(plat::Cp1252ToUtf8(name.c_str(), -1).c_str()));
    // The family added second is a second choice: the face that was asked for still wins when it
    // is installed.
    if (const char* alias = faceAlias(name))
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(alias));
    // Windows weights use the OpenType scale, fontconfig has its own. Zero or less means "don't
    // care" and becomes 400; values above 1000 are cut to 1000.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight > 0 ? std::min(weight, 1000) : 400));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // fontconfig expects the configured substitutions and then the defaults to be applied before
    // matching; without them aliases such as sans-serif would not resolve as the system is set up.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* file = nullptr;
        // The string belongs to the match pattern, so it is copied into found before the pattern
        // is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            found.path = reinterpret_cast<const char*>(file);
        // One file can hold several faces (a .ttc collection); the index says which one to open.
        // It stays 0 when the pattern has none.
        FcPatternGetInteger(match, FC_INDEX, 0, &found.index);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    if (found.path.empty()) std::fprintf(stderr, "gdi: no font file for face \"%s\"\n", name.c_str());
    // Failures are cached too, as an empty path, so a missing face costs one search and one
    // message per key.
    cache.emplace(key, found);
    return found;
}

// Points a memory DC at its own pixel or at a bitmap's memory.
void retarget(DeviceContext& dc, GdiObject* bitmap) {
    if (!bitmap) {
        // This address lies inside the context itself, so a plain copy of such a context would
        // still point at the pixel of the first one.
        dc.pixels = reinterpret_cast<std::uint8_t*>(&dc.ownPixel);
        dc.width = dc.height = 1;
        dc.pitch = 4;
        dc.format = Layout::X8888;
        dc.palette = nullptr;
    } else {
        std::uint8_t* first = bitmap->memory.data();
        dc.pitch = bitmap->topDown ? bitmap->stride : -bitmap->stride;
        // A bottom-up bitmap starts at its last stored row and steps backwards. With height 4 and
        // stride 12, pixels is first + 36 and pitch is -12, so row 3 lands on first again.
        dc.pixels = bitmap->topDown ? first : first + static_cast<std::ptrdiff_t>(bitmap->height - 1) * bitmap->stride;
        dc.width = bitmap->width;
        dc.height = bitmap->height;
        // A 16-bit bitmap is read as 5-5-5, the meaning of BI_RGB at that depth; 5-6-5 comes only
        // from CreatePixelDC.
        dc.format = bitmap->bitCount == 8    ? Layout::P8
                    : bitmap->bitCount == 16 ? Layout::R555
                    : bitmap->bitCount == 24 ? Layout::B888
                                             : Layout::X8888;
        dc.palette = &bitmap->palette;
    }
    dc.clip = {0, 0, dc.width, dc.height};
}

// Frees at once without looking at the selection count, so callers must know that no DC still
// holds the object.
void releaseObject(GdiObject* o) {
    if (o->kind == Kind::Font && o->ttf) TTF_CloseFont(o->ttf);
    delete o;
}

// Gives back one selection and completes a DeleteObject that had to wait. Null is accepted because
// pixel DCs have no bitmap and the stock font may be missing.
void deselect(GdiObject* o) {
    if (!o) return;
    --o->selections;
    if (o->deletePending && o->selections == 0) releaseObject(o);
}

GdiObject* stockObject(int which);

// --- pixels ------------------------------------------------------------------

struct Rgb { int r, g, b; };

Rgb fromColour(COLORREF c) { return {GetRValue(c), GetGValue(c), GetBValue(c)}; }

// Returns 8-bit channels whatever the layout. The coordinates are not checked: callers clip first.
Rgb readPixel(const DeviceContext& dc, int x, int y) {
    // The product is formed in ptrdiff_t, so a negative pitch walks towards lower addresses and
    // large bitmaps do not overflow an int.
    const std::uint8_t* row = dc.pixels + static_cast<std::ptrdiff_t>(y) * dc.pitch;
    switch (dc.format) {
    case Layout::R565: {
        std::uint16_t p;
        std::memcpy(&p, row + x * 2, 2);
        int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        // The top bits are repeated in the low ones so that the range reaches both ends: red 31
        // gives 248 | 7 = 255, and green 63 gives 252 | 3 = 255. A bare shift would make white
        // slightly grey.
        return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
    }
    case Layout::R555: {
        std::uint16_t p;
        std::memcpy(&p, row + x * 2, 2);
        int r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
        return {(r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2)};
    }
    case Layout::X8888: {
        std::uint32_t p;
        std::memcpy(&p, row + x * 4, 4);
        return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
    }
    case Layout::B888:
        return {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]};
    case Layout::P8: {
        const BYTE index = row[x];
        // Pixel data may hold indices beyond a short palette; those read as black instead of
        // running past its end.
        if (!dc.palette || index >= dc.palette->size()) return {0, 0, 0};
        const RGBQUAD& q = (*dc.palette)[index];
        return {q.rgbRed, q.rgbGreen, q.rgbBlue};
    }
    }
    return {0, 0, 0};
}

// The palette entry nearest to a colour.
BYTE nearestIndex(const std::vector<RGBQUAD>& palette, Rgb c) {
    // The start value exceeds the largest possible distance, 3 * 255 * 255 = 195075, so the first
    // entry is taken at once. On a tie the lower index stays.
    int best = 0, bestDistance = 1 << 30;
    for (size_t i = 0; i < palette.size(); ++i) {
        const int dr = palette[i].rgbRed - c.r, dg = palette[i].rgbGreen - c.g, db = palette[i].rgbBlue - c.b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return static_cast<BYTE>(best);
}

// The counterpart of readPixel, equally unchecked. The 16-bit layouts drop the low bits, so a
// colour read back can differ from the one written.
void writePixel(DeviceContext& dc, int x, int y, Rgb c) {
    std::uint8_t* row = dc.pixels + static_cast<std::ptrdiff_t>(y) * dc.pitch;
    switch (dc.format) {
    case Layout::R565: {
        // Channels are cut, not rounded: red 200 is stored as 200 >> 3 = 25 and reads back as 200
        // | 6 = 206.
        std::uint16_t p = static_cast<std::uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
        std::memcpy(row + x * 2, &p, 2);
        break;
    }
    case Layout::R555: {
        std::uint16_t p = static_cast<std::uint16_t>(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
        std::memcpy(row + x * 2, &p, 2);
        break;
    }
    case Layout::X8888: {
        std::uint32_t p = (static_cast<std::uint32_t>(c.r) << 16) | (c.g << 8) | c.b;
        std::memcpy(row + x * 4, &p, 4);
        break;
    }
    case Layout::B888:
        row[x * 3] = static_cast<std::uint8_t>(c.b);
        row[x * 3 + 1] = static_cast<std::uint8_t>(c.g);
        row[x * 3 + 2] = static_cast<std::uint8_t>(c.r);
        break;
    case Layout::P8:
        // Searches the whole palette for each pixel. Without a palette there is no index to
        // choose, and the pixel is left as it was.
        if (dc.palette && !dc.palette->empty()) row[x] = nearestIndex(*dc.palette, c);
        break;
    }
}

bool inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Rectangles that do not meet give an empty one, not a negative size: 0..5 and 8..10 yield left 8
// and right 5, and right is then raised to 8. Callers can subtract the edges freely.
RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Clips to the DC by itself, so callers may pass any rectangle; an empty or inverted one draws
// nothing.
void fill(DeviceContext& dc, RECT r, COLORREF colour) {
    r = intersect(r, dc.clip);
    if (r.right <= r.left) return;
    const Rgb c = fromColour(colour);
    // 24-bit pixels have no matching integer type and palette pixels need a search, so these two
    // layouts go through writePixel one by one.
    if (dc.format != Layout::R565 && dc.format != Layout::R555 && dc.format != Layout::X8888) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) writePixel(dc, x, y, c);
        return;
    }
    // Pack the colour once through a scratch pixel, then fill whole rows.
    DeviceContext one = dc;
    std::uint32_t packed = 0;
    // Only the copy is redirected. Writing at 0, 0 makes its pitch irrelevant, and the layout it
    // shares with dc decides how the colour is packed.
    one.pixels = reinterpret_cast<std::uint8_t*>(&packed);
    writePixel(one, 0, 0, c);
    const size_t count = static_cast<size_t>(r.right - r.left);
    for (int y = r.top; y < r.bottom; ++y) {
        std::uint8_t* row = dc.pixels + static_cast<std::ptrdiff_t>(y) * dc.pitch;
        if (dc.format == Layout::X8888)
            std::fill_n(reinterpret_cast<std::uint32_t*>(row) + r.left, count, packed);
        else
            std::fill_n(reinterpret_cast<std::uint16_t*>(row) + r.left, count, static_cast<std::uint16_t>(packed));
    }
}

// Draws four one-pixel strips just inside the rectangle. Since right and bottom are exclusive, the
// last column is right - 1 and the last row bottom - 1.
void frame(DeviceContext& dc, const RECT& r, COLORREF colour) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    fill(dc, {r.left, r.top, r.right, r.top + 1}, colour);
    fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, colour);
    fill(dc, {r.left, r.top, r.left + 1, r.bottom}, colour);
    fill(dc, {r.right - 1, r.top, r.right, r.bottom}, colour);
}

// --- text --------------------------------------------------------------------

GdiObject* currentFont(DeviceContext& dc) {
    // A missing font and one without an opened face are treated alike, so callers have a single
    // null to test.
    return dc.font && dc.font->ttf ? dc.font : nullptr;
}

// Pixel width of a run of text; 0 when it cannot be measured.
int textWidth(GdiObject* font, const char* text, int length) {
    if (!font || length <= 0) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font->ttf, plat::Cp1252ToUtf8(text, length).c_str(), &w, &h) != 0) return 0;
    return w;
}

// Draws one line with the DC's colours, clipped to clip.
void drawLine(DeviceContext& dc, int x, int y, const char* text, int length, const RECT& clip) {
    GdiObject* font = currentFont(dc);
    if (!font || length <= 0) return;
    const std::string utf8 = plat::Cp1252ToUtf8(text, length);
    // The glyphs are rendered in white because just their coverage is used; the DC's text colour
    // is applied below.
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* glyphs = font->solid ? TTF_RenderUTF8_Solid(font->ttf, utf8.c_str(), white)
                                      : TTF_RenderUTF8_Blended(font->ttf, utf8.c_str(), white);
    if (!glyphs) return;
    // The rendered surface's box, trimmed to the clip. Whatever survives lies inside the surface,
    // so px - x and py - y are valid glyph coordinates.
    const RECT area = intersect(clip, {x, y, x + glyphs->w, y + glyphs->h});
    // The background goes in before the glyphs, so that half-covered edge pixels blend with it and
    // not with the old picture.
    if (dc.bkMode == OPAQUE) fill(dc, area, dc.back);
    const Rgb ink = fromColour(dc.text);
    SDL_LockSurface(glyphs);
    for (int py = area.top; py < area.bottom; ++py) {
        const std::uint8_t* row = static_cast<const std::uint8_t*>(glyphs->pixels) + (py - y) * glyphs->pitch;
        for (int px = area.left; px < area.right; ++px) {
            int alpha;
            if (glyphs->format->BytesPerPixel == 1) {
                // The solid renderer gives palette indices, where 0 is the background and anything
                // else is ink.
                alpha = row[px - x] ? 255 : 0;
            } else {
                std::uint32_t p;
                std::memcpy(&p, row + (px - x) * 4, 4);
                alpha = static_cast<int>((p & glyphs->format->Amask) >> glyphs->format->Ashift);
            }
            if (alpha == 0) continue;
            if (alpha == 255) {
                writePixel(dc, px, py, ink);
                continue;
            }
            // Partly covered pixels move from the old colour towards the ink by alpha/255: 100
            // under an ink of 200 at alpha 128 becomes 100 + 100 * 128 / 255 = 150.
            const Rgb under = readPixel(dc, px, py);
            writePixel(dc, px, py, {under.r + (ink.r - under.r) * alpha / 255,
                                    under.g + (ink.g - under.g) * alpha / 255,
                                    under.b + (ink.b - under.b) * alpha / 255});
        }
    }
    SDL_UnlockSurface(glyphs);
    SDL_FreeSurface(glyphs);
}

// Text without the '&' markers of keyboard shortcuts ("&&" stands for '&').
std::string stripPrefixes(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Skips the marker and keeps the character after it, which covers both cases: "&File"
        // gives "File" and "A && B" gives "A & B". A lone '&' at the very end is dropped by the
        // next branch.
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        else if (text[i] == '&') continue;
        out += text[i];
    }
    return out;
}

// Breaks text into the lines DrawTextA shows.
std::vector<std::string> layoutLines(GdiObject* font, std::string_view text, int maxWidth, UINT format) {
    std::vector<std::string> lines;
    if (format & DT_SINGLELINE) {
        std::string line(text);
        for (char& c : line)
            if (c == '\r' || c == '\n') c = ' ';
        lines.push_back(line);
        return lines;
    }
    size_t start = 0;
    // The comparison includes the end so that text after the last newline counts as a line even
    // when empty: "a\n" gives "a" and "", and both take up height.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view para = text.substr(start, end - start);
        // Accepts "\r\n" line ends; the carriage return would otherwise be drawn and measured as a
        // glyph.
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        if (!(format & DT_WORDBREAK)) {
            lines.emplace_back(para);
        } else {
            // Greedy wrap at blanks; a word wider than the rectangle stays whole.
            std::string line;
            size_t pos = 0;
            do {
                size_t wordEnd = para.find(' ', pos);
                if (wordEnd == std::string_view::npos) wordEnd = para.size();
                std::string_view word = para.substr(pos, wordEnd - pos);
                std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
                // The test for an empty line lets the first word in whatever its width; otherwise
                // a word that is too wide would push out empty lines before it.
                if (!line.empty() && textWidth(font, candidate.data(), static_cast<int>(candidate.size())) > maxWidth) {
                    lines.push_back(line);
                    line = std::string(word);
                } else {
                    line = candidate;
                }
                // Steps over the blank. At the last word wordEnd is para.size(), so pos passes the
                // end and the loop stops; an empty paragraph still runs once and yields one empty
                // line.
                pos = wordEnd + 1;
            } while (pos <= para.size());
            lines.push_back(line);
        }
        start = end + 1;
    }
    return lines;
}

}  // namespace

namespace plat {

// Takes the lock because matchFont reads and fills the shared cache. The path is empty when
// nothing was found.
std::string MatchFontFile(const char* face, int weight, bool italic) {
    std::lock_guard lock(gdiLock);
    return matchFont(face, weight, italic).path;
}

// Wraps memory the caller owns, which must outlive the DC. Returns null for an empty size, a pitch
// shorter than a row or misaligned memory; a negative pitch is refused as well.
HDC CreatePixelDC(void* pixels, int width, int height, int pitch, DcFormat format) {
    const int bytes = format == DcFormat::Xrgb8888 ? 4 : 2;
    const Layout layout = format == DcFormat::Rgb565 ? Layout::R565 : format == DcFormat::Rgb555 ? Layout::R555
                                                                                                 : Layout::X8888;
    if (!pixels || width <= 0 || height <= 0 || pitch < width * bytes) return nullptr;
    // Rows are filled a whole pixel at a time: the memory must be aligned to pixels.
    if (reinterpret_cast<std::uintptr_t>(pixels) % bytes != 0 || pitch % bytes != 0) return nullptr;
    std::lock_guard lock(gdiLock);
    auto* dc = new DeviceContext{static_cast<std::uint8_t*>(pixels), width, height, pitch, layout,
                                 RECT{0, 0, width, height}, stockObject(SYSTEM_FONT),
                                 stockObject(WHITE_BRUSH), stockObject(BLACK_PEN)};
    // The initial objects count as selected, since DeleteDC and later SelectObject calls give back
    // one selection for each.
    for (GdiObject* o : {dc->font, dc->brush, dc->pen})
        if (o) ++o->selections;
    return reinterpret_cast<HDC>(dc);
}

}  // namespace plat

namespace {

// Returns null when SDL_ttf, the lookup or the opening of the file fails. Callers must hold
// gdiLock.
GdiObject* makeFont(int height, int weight, bool italic, bool underline, bool strikeOut, bool solid, const char* face) {
    if (!ttfReady()) return nullptr;
    const FontFile file = matchFont(face, weight, italic);
    if (file.path.empty()) return nullptr;
    // Negative: character (em) height in pixels; positive: cell height.
    const int em = height < 0 ? -height : height > 0 ? height : 16;
    TTF_Font* ttf = TTF_OpenFontIndex(file.path.c_str(), std::min(em, 1000), file.index);
    if (!ttf) {
        std::fprintf(stderr, "gdi: cannot open font %s: %s\n", file.path.c_str(), TTF_GetError());
        return nullptr;
    }
    if (height > 0) {
        const int cell = TTF_FontHeight(ttf);
        // Scales the size so that the whole cell comes near the requested height. If 16 opens with
        // a cell of 19, the new size is (256 + 9) / 19 = 13; half of cell is added to round to
        // nearest.
        if (cell > 0 && cell != height) TTF_SetFontSize(ttf, std::max(1, (height * height + cell / 2) / cell));
    }
    int style = TTF_STYLE_NORMAL;
    if (underline) style |= TTF_STYLE_UNDERLINE;
    if (strikeOut) style |= TTF_STYLE_STRIKETHROUGH;
    TTF_SetFontStyle(ttf, style);
    if (solid) TTF_SetFontHinting(ttf, TTF_HINTING_MONO);

    auto* font = new GdiObject(Kind::Font);
    font->ttf = ttf;
    font->solid = solid;
    // The metrics are read after the size and style are settled, since both can change them.
    font->height = TTF_FontHeight(ttf);
    font->ascent = TTF_FontAscent(ttf);
    font->descent = font->height - font->ascent;
    font->weight = weight > 0 ? weight : FW_NORMAL;
    // The average width the way dialog units measure it: the 52 letters.
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Halving after adding one rounds the average to nearest: a width of 390 gives 390 / 26 = 15,
    // then 16 / 2 = 8 for a true mean of 7.5.
    font->aveWidth = (textWidth(font, letters, 52) / 26 + 1) / 2;
    font->maxWidth = textWidth(font, "W", 1);
    return font;
}

// Creates each stock object on first request and returns the same one afterwards. Callers hold
// gdiLock, which guards the map.
GdiObject* stockObject(int which) {
    // Kept for the whole run (never destroyed, so DCs may use them at exit).
    static auto& objects = *new std::map<int, GdiObject*>;
    if (auto it = objects.find(which); it != objects.end()) return it->second;
    GdiObject* o = nullptr;
    auto brush = [](COLORREF c, bool null) {
        auto* b = new GdiObject(Kind::Brush);
        b->colour = c;
        b->null = null;
        return b;
    };
    auto pen = [](COLORREF c, bool null) {
        auto* p = new GdiObject(Kind::Pen);
        p->colour = c;
        p->null = null;
        return p;
    };
    switch (which) {
    case WHITE_BRUSH: o = brush(RGB(255, 255, 255), false); break;
    case LTGRAY_BRUSH: o = brush(RGB(192, 192, 192), false); break;
    case GRAY_BRUSH: o = brush(RGB(128, 128, 128), false); break;
    case DKGRAY_BRUSH: o = brush(RGB(64, 64, 64), false); break;
    case BLACK_BRUSH: o = brush(RGB(0, 0, 0), false); break;
    // Null brushes and pens are real objects, so they can be selected and counted; the shape calls
    // test the flag and skip the drawing.
    case NULL_BRUSH: o = brush(0, true); break;
    case WHITE_PEN: o = pen(RGB(255, 255, 255), false); break;
    case BLACK_PEN: o = pen(RGB(0, 0, 0), false); break;
    case NULL_PEN: o = pen(0, true); break;
    case SYSTEM_FONT: o = makeFont(16, FW_BOLD, false, false, false, false, "sans-serif"); break;
    case DEFAULT_GUI_FONT: o = makeFont(-11, FW_NORMAL, false, false, false, false, "MS Sans Serif"); break;
    case kDefaultBitmap: o = new GdiObject(Kind::Bitmap); break;
    default: return nullptr;
    }
    if (o) o->stock = true;
    // A font that could not be made is stored as null, so it is not tried again. Unknown numbers
    // have already returned and leave no entry.
    objects.emplace(which, o);
    return o;
}

GdiObject* selectInto(DeviceContext& dc, GdiObject* o) {
    if (o->kind == Kind::Bitmap) {
        // Only a memory DC takes a bitmap, and a bitmap lives in one DC at a time
        // (the shared default bitmap stands for each DC's own pixel).
        if (!dc.memoryDc || (!o->stock && o->selections > 0 && dc.bitmap != o)) return nullptr;
        GdiObject* old = dc.bitmap;
        // The new selection is counted before the old one is given back. If both are the same
        // object, its count then cannot reach zero in between and free it while in use.
        ++o->selections;
        dc.bitmap = o;
        // Must come before deselect: that call may free the old bitmap, and the DC has to have
        // left its memory by then.
        retarget(dc, o->stock ? nullptr : o);
        deselect(old);
        return old;
    }
    GdiObject** slot = o->kind == Kind::Font ? &dc.font : o->kind == Kind::Brush ? &dc.brush : &dc.pen;
    GdiObject* old = *slot;
    ++o->selections;
    *slot = o;
    deselect(old);
    return old;
}

}  // namespace

// The unnamed parameters, among them width, escapement and character set, have no effect. The
// result is null when no usable font is found.
HFONT CreateFontA(int height, int, int, int, int weight, DWORD italic, DWORD underline, DWORD strikeOut, DWORD,
                  DWORD, DWORD, DWORD quality, DWORD, LPCSTR face) {
    std::lock_guard lock(gdiLock);
    GdiObject* font = makeFont(height, weight, italic != 0, underline != 0, strikeOut != 0,
                               quality == NONANTIALIASED_QUALITY, face);
    return reinterpret_cast<HFONT>(font);
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    auto* b = new GdiObject(Kind::Brush);
    // A COLORREF keeps its channels in the low 24 bits; the top byte is cleared so that flag bits
    // do not stay in the stored colour.
    b->colour = colour & 0xFFFFFF;
    return reinterpret_cast<HBRUSH>(b);
}

// Style and width are not used: outlines are drawn by frame, one pixel thick.
HGDIOBJ CreatePen(int, int, COLORREF colour) {
    auto* p = new GdiObject(Kind::Pen);
    p->colour = colour & 0xFFFFFF;
    return handle(p);
}

HGDIOBJ GetStockObject(int which) {
    // The default bitmap's number is internal to memory DCs and must not reach callers as a stock
    // object.
    if (which == kDefaultBitmap) return nullptr;
    std::lock_guard lock(gdiLock);
    return handle(stockObject(which));
}

BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* o = obj(object);
    if (!o) return FALSE;
    std::lock_guard lock(gdiLock);
    if (o->stock) return TRUE;
    // A DC still draws with this object, so it is just marked; the deselect that brings the count
    // to zero frees it.
    if (o->selections > 0) {
        o->deletePending = true;
        return TRUE;
    }
    releaseObject(o);
    return TRUE;
}
BOOL DeleteObject(HFONT font) { return DeleteObject(reinterpret_cast<HGDIOBJ>(font)); }
BOOL DeleteObject(HBRUSH brush) { return DeleteObject(reinterpret_cast<HGDIOBJ>(brush)); }
BOOL DeleteObject(HBITMAP bitmap) { return DeleteObject(reinterpret_cast<HGDIOBJ>(bitmap)); }

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (!dc || !obj(object)) return nullptr;
    std::lock_guard lock(gdiLock);
    return handle(selectInto(*ctx(dc), obj(object)));
}
HBITMAP SelectObject(HDC dc, HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(SelectObject(dc, reinterpret_cast<HGDIOBJ>(bitmap)));
}
HFONT SelectObject(HDC dc, HFONT font) {
    return reinterpret_cast<HFONT>(SelectObject(dc, reinterpret_cast<HGDIOBJ>(font)));
}
HBRUSH SelectObject(HDC dc, HBRUSH brush) {
    return reinterpret_cast<HBRUSH>(SelectObject(dc, reinterpret_cast<HGDIOBJ>(brush)));
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    if (!dc) return CLR_INVALID;
    return std::exchange(ctx(dc)->text, colour & 0xFFFFFF);
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
    if (!dc) return CLR_INVALID;
    return std::exchange(ctx(dc)->back, colour & 0xFFFFFF);
}

int SetBkMode(HDC dc, int mode) {
    // Zero is the failure value; otherwise the mode that was in force before is returned, so a
    // caller can restore it.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(ctx(dc)->bkMode, mode);
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
    if (!dc || !text || length < 0) return FALSE;
    std::lock_guard lock(gdiLock);
    DeviceContext& d = *ctx(dc);
    if (!currentFont(d)) return FALSE;
    // y is the top of the text cell, not the baseline, as the rendered surface is placed with its
    // upper left corner at x, y.
    drawLine(d, x, y, text, length, d.clip);
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size) {
    if (!dc || !text || length < 0 || !size) return FALSE;
    std::lock_guard lock(gdiLock);
    GdiObject* font = currentFont(*ctx(dc));
    if (!font) return FALSE;
    size->cx = textWidth(font, text, length);
    // The height is that of the font whatever the text, so an empty string measures 0 by the line
    // height.
    size->cy = font->height;
    return TRUE;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* m) {
    if (!dc || !m) return FALSE;
    std::lock_guard lock(gdiLock);
    GdiObject* font = currentFont(*ctx(dc));
    if (!font) return FALSE;
    *m = TEXTMETRICA{font->height, font->ascent, font->descent, 0, 0, font->aveWidth, font->maxWidth, font->weight};
    return TRUE;
}

int DrawTextA(HDC dc, LPCSTR text, int length, RECT* rect, UINT format) {
    if (!dc || !text || !rect) return 0;
    std::lock_guard lock(gdiLock);
    DeviceContext& d = *ctx(dc);
    GdiObject* font = currentFont(d);
    if (!font) return 0;
    // A negative length means the text ends at its zero. With a given length a zero inside it
    // still ends the text early, and nothing past the length is read.
    std::string_view raw(text, length < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(length)));
    const std::string shown = format & DT_NOPREFIX ? std::string(raw) : stripPrefixes(raw);
    const std::vector<std::string> lines = layoutLines(font, shown, rect->right - rect->left, format);
    const int lineHeight = font->height;
    const int total = lineHeight * static_cast<int>(lines.size());

    // Measures without drawing. Wrapping used the width passed in; right then becomes the widest
    // line, which can exceed that width when a single word is too wide.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const std::string& l : lines) widest = std::max(widest, textWidth(font, l.data(), static_cast<int>(l.size())));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }
    int y = rect->top;
    if (format & DT_SINGLELINE) {
        // Vertical placement applies to single lines alone. In a rectangle from 10 to 40 with a
        // line height of 16, y is 10 + (30 - 16) / 2 = 17.
        if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
    }
    const RECT clip = intersect(d.clip, *rect);
    for (const std::string& l : lines) {
        const int w = textWidth(font, l.data(), static_cast<int>(l.size()));
        int x = rect->left;
        // Alignment is worked out line by line. A line wider than the rectangle gets an x left of
        // it, and the clip cuts off what sticks out.
        if (format & DT_CENTER) x = rect->left + (rect->right - rect->left - w) / 2;
        else if (format & DT_RIGHT) x = rect->right - w;
        drawLine(d, x, y, l.data(), static_cast<int>(l.size()), clip);
        y += lineHeight;
    }
    return total;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    GdiObject* b = obj(brush);
    if (!dc || !rect || !b || b->kind != Kind::Brush) return 0;
    // A null brush counts as success: nothing is painted, but the return value is the same as for
    // a real fill.
    if (!b->null) fill(*ctx(dc), *rect, b->colour);
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    GdiObject* b = obj(brush);
    if (!dc || !rect || !b || b->kind != Kind::Brush) return 0;
    if (!b->null) frame(*ctx(dc), *rect, b->colour);
    return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    if (!dc) return FALSE;
    DeviceContext& d = *ctx(dc);
    const RECT r{left, top, right, bottom};
    // The interior is filled over the full rectangle and the outline painted over its edge, so the
    // order decides the colour of the border.
    if (d.brush && !d.brush->null) fill(d, r, d.brush->colour);
    if (d.pen && !d.pen->null) frame(d, r, d.pen->colour);
    return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    // The clip test also keeps readPixel inside the memory, as it does no checking of its own.
    if (!dc || !inside(ctx(dc)->clip, x, y)) return CLR_INVALID;
    const Rgb c = readPixel(*ctx(dc), x, y);
    return RGB(c.r, c.g, c.b);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
    if (!dc || !inside(ctx(dc)->clip, x, y)) return CLR_INVALID;
    writePixel(*ctx(dc), x, y, fromColour(colour));
    // Returns the colour that was really stored, which can differ from the request in 16-bit and
    // palette layouts.
    const Rgb c = readPixel(*ctx(dc), x, y);
    return RGB(c.r, c.g, c.b);
}

BOOL DeleteDC(HDC dc) {
    if (!dc) return FALSE;
    std::lock_guard lock(gdiLock);
    DeviceContext* d = ctx(dc);
    // Each selection is given back, which may free objects that were deleted while this DC held
    // them.
    deselect(d->font);
    deselect(d->brush);
    deselect(d->pen);
    deselect(d->bitmap);
    delete d;
    return TRUE;
}

// --- bitmaps -------------------------------------------------------------------

namespace {

// A zeroed DIB of the given size; null for sizes or depths it cannot be.
GdiObject* makeBitmap(LONG width, LONG height, int bitCount, const RGBQUAD* colours, size_t colourCount) {
    constexpr LONG kMaxSide = 32768;
    constexpr size_t kMaxBytes = size_t{512} << 20;
    // A negative height marks a top-down bitmap. It is negated in 64 bits because the lowest
    // 32-bit value has no positive counterpart; the range check below then rejects it.
    const LONG rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
    if (width <= 0 || width > kMaxSide || rows <= 0 || rows > kMaxSide) return nullptr;
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return nullptr;
    // Rows are padded to four bytes, as DIBs require: 5 pixels of 24 bits are 120 bits, and (120 +
    // 31) / 32 * 4 = 16 bytes for 15 used.
    const int stride = static_cast<int>((static_cast<std::int64_t>(width) * bitCount + 31) / 32 * 4);
    // Both sides can be within their limits and still ask for too much: 32768 by 32768 at 32 bits
    // would take 4 GiB.
    if (static_cast<size_t>(stride) * static_cast<size_t>(rows) > kMaxBytes) return nullptr;
    auto* b = new GdiObject(Kind::Bitmap);
    b->width = width;
    b->height = rows;
    b->bitCount = bitCount;
    b->stride = stride;
    b->topDown = height < 0;
    b->memory.assign(static_cast<size_t>(stride) * static_cast<size_t>(rows), 0);
    if (bitCount == 8 && colours) b->palette.assign(colours, colours + std::min<size_t>(colourCount, 256));
    return b;
}

// Reads a whole file of at most limit bytes; false when it cannot or is larger.
bool readFile(const char* name, std::vector<std::uint8_t>& out, size_t limit) {
    FILE* f = GameFileOpen(name, "rb");
    if (!f) return false;
    out.clear();
    std::uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // Tested before appending, so the buffer does not grow past the limit. A file of exactly
        // limit bytes is accepted.
        if (out.size() + n > limit) {
            std::fclose(f);
            return false;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    std::fclose(f);
    return true;
}

// A BMP file (BI_RGB, 8/16/24/32 bits) as a bitmap; null for anything else.
GdiObject* parseBmp(const std::vector<std::uint8_t>& file) {
    // 14 bytes of file header and 40 of info header are the least that the fixed offsets read
    // below need.
    if (file.size() < 14 + 40 || file[0] != 'B' || file[1] != 'M') return nullptr;
    const std::uint8_t* info = file.data() + 14;
    const std::uint32_t headerSize = plat::LoadU32(info), pixelOffset = plat::LoadU32(file.data() + 10);
    // The size is compared with what remains after the file header, so that at, further down,
    // stays within the file.
    if (headerSize < 40 || headerSize > file.size() - 14) return nullptr;
    const LONG width = static_cast<LONG>(plat::LoadU32(info + 4)), height = static_cast<LONG>(plat::LoadU32(info + 8));
    const int bitCount = plat::LoadU16(info + 14);
    if (plat::LoadU32(info + 16) != BI_RGB) return nullptr;
    std::vector<RGBQUAD> colours;
    if (bitCount == 8) {
        const std::uint32_t used = plat::LoadU32(info + 32);
        // Zero means a full table of 256 colours, and larger counts are cut to 256, the most an
        // 8-bit index can reach.
        const size_t count = used == 0 || used > 256 ? 256 : used;
        const size_t at = 14 + static_cast<size_t>(headerSize);
        // The colour table directly follows the info header; it must fit in the file and end no
        // later than the pixels begin.
        if (at + count * 4 > file.size() || at + count * 4 > pixelOffset) return nullptr;
        for (size_t i = 0; i < count; ++i) {
            const std::uint8_t* q = file.data() + at + i * 4;
            colours.push_back(RGBQUAD{q[0], q[1], q[2], 0});
        }
    }
    GdiObject* b = makeBitmap(width, height, bitCount, colours.data(), colours.size());
    if (!b) return nullptr;
    // The offset is checked first, so the subtraction cannot wrap around. Bytes after the pixels
    // are tolerated.
    if (pixelOffset > file.size() || file.size() - pixelOffset < b->memory.size()) {
        releaseObject(b);
        return nullptr;
    }
    // Copied as one block, since the file pads its rows just as makeBitmap does. Row order is kept
    // too; topDown already records it.
    std::memcpy(b->memory.data(), file.data() + pixelOffset, b->memory.size());
    return b;
}

}  // namespace

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
    // Cleared before any check, so a caller that ignores a failed result does not go on with an
    // old pointer.
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section || info->bmiHeader.biCompression != BI_RGB) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // For 8 bits info must be followed by this many colours, 256 when biClrUsed is 0, because
    // makeBitmap reads them all.
    const size_t colours = h.biBitCount == 8 ? (h.biClrUsed == 0 || h.biClrUsed > 256 ? 256 : h.biClrUsed) : 0;
    std::lock_guard lock(gdiLock);
    GdiObject* b = makeBitmap(h.biWidth, h.biHeight, h.biBitCount, info->bmiColors, colours);
    if (!b) return nullptr;
    // The bitmap keeps ownership, so the pointer ends with it. It leads to the first stored row,
    // which is the bottom row of the picture when biHeight is positive.
    if (bits) *bits = b->memory.data();
    return reinterpret_cast<HBITMAP>(b);
}

HANDLE LoadImageA(HINSTANCE, LPCSTR name, UINT type, int, int, UINT flags) {
    if (!name || type != IMAGE_BITMAP || !(flags & LR_LOADFROMFILE)) return nullptr;
    std::vector<std::uint8_t> file;
    // The limit lies above the 512 MiB of pixels makeBitmap accepts, which leaves room for headers
    // and palette. The file is read before taking the lock, so slow disks do not hold up other
    // threads.
    if (!readFile(name, file, size_t{600} << 20)) return nullptr;
    std::lock_guard lock(gdiLock);
    return reinterpret_cast<HANDLE>(parseBmp(file));
}

int GetObjectA(HGDIOBJ object, int size, LPVOID out) {
    const GdiObject* o = obj(object);
    if (!o || o->kind != Kind::Bitmap) return 0;
    // A null buffer asks for the size needed. Objects other than bitmaps have already returned 0.
    if (!out) return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP bm{0, o->width, o->height, o->stride, 1, static_cast<WORD>(o->bitCount),
              const_cast<std::uint8_t*>(o->memory.data())};
    std::memcpy(out, &bm, sizeof bm);
    return sizeof(BITMAP);
}
int GetObjectA(HBITMAP bitmap, int size, LPVOID out) {
    return GetObjectA(reinterpret_cast<HGDIOBJ>(bitmap), size, out);
}

HDC CreateCompatibleDC(HDC) {
    std::lock_guard lock(gdiLock);
    auto* dc = new DeviceContext{nullptr, 1, 1, 4, Layout::X8888, RECT{0, 0, 1, 1}, stockObject(SYSTEM_FONT),
                                 stockObject(WHITE_BRUSH), stockObject(BLACK_PEN)};
    for (GdiObject* o : {dc->font, dc->brush, dc->pen})
        if (o) ++o->selections;
    dc->memoryDc = true;
    // A shared placeholder, so that SelectObject has a previous bitmap to return and selecting it
    // later brings the DC back to its own pixel.
    dc->bitmap = stockObject(kDefaultBitmap);
    ++dc->bitmap->selections;
    // Has to wait until the context is allocated, because the address of its own pixel is needed;
    // until then pixels is null.
    retarget(*dc, nullptr);
    return reinterpret_cast<HDC>(dc);
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
    if (!dest || !source || rop != SRCCOPY) return FALSE;
    DeviceContext& d = *ctx(dest);
    const DeviceContext& s = *ctx(source);
    // Trim to the source, then to the destination's clip, moving both corners alike.
    RECT from = intersect({sx, sy, sx + width, sy + height}, {0, 0, s.width, s.height});
    RECT to = intersect({x + from.left - sx, y + from.top - sy, x + from.right - sx, y + from.bottom - sy}, d.clip);
    const int w = to.right - to.left, h = to.bottom - to.top;
    if (w <= 0 || h <= 0) return TRUE;
    // Carries the destination's trimming back to the source. With x = -3, sx = 2 and width 10 the
    // target -3..7 is cut to 0..7, and fromX becomes 2 + 0 - (-3) = 5.
    const int fromX = from.left + to.left - (x + from.left - sx), fromY = from.top + to.top - (y + from.top - sy);
    const int bytes = s.format == Layout::X8888 ? 4 : s.format == Layout::B888 ? 3 : s.format == Layout::P8 ? 1 : 2;
    // Equal layouts can be copied as bytes. Palette bitmaps are excluded, as the same index may
    // mean another colour in the other palette; they go through Rgb.
    if (s.format == d.format && s.format != Layout::P8) {
        for (int row = 0; row < h; ++row)
            std::memmove(d.pixels + static_cast<std::ptrdiff_t>(to.top + row) * d.pitch + to.left * bytes,
                         s.pixels + static_cast<std::ptrdiff_t>(fromY + row) * s.pitch + fromX * bytes,
                         static_cast<size_t>(w) * bytes);
        return TRUE;
    }
    std::vector<Rgb> block(static_cast<size_t>(w) * h);  // read first: source and destination may overlap
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) block[static_cast<size_t>(row) * w + col] = readPixel(s, fromX + col, fromY + row);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) writePixel(d, to.left + col, to.top + row, block[static_cast<size_t>(row) * w + col]);
    return TRUE;
}
