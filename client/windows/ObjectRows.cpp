// The character sheet, the worn-objects view and the object list rows. Every
// picture is made anew from the character record and the lists.

#include "client/windows/ObjectRows.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Orvane/Video.h"
#include "client/windows/ObjectWinState.h"
#include "client/windows/GameObjectTypes.h"
#include "client/world/StateLoop.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/services/kernelvornhal.h"
#include "client/services/textfile.h"
#include "client/toolkit/CheckButton.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/windows/AmountWin.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/GameWinId.h"
#include "client/windows/HudPanels.h"
#include "client/windows/ItemDescription.h"
#include "client/windows/ItemLists.h"
#include "client/windows/WornEquipment.h"
#include "client/windows/WindowsHooks.h"
#include "platform/byteorder.h"

namespace {

// Character record offsets the sheet reads.
constexpr std::size_t kNameAt = 2, kMaxHealthAt = 52, kHealthAt = 56, kClassAt = 64, kExperienceAt = 77,
                      kClanAt = 81, kPositionAt = 105, kHealthTenthsAt = 278, kCapacityAt = 334, kClassValueAt = 336;

WORD Dark() { return Rgb16(8, 8, 8); }
WORD White() { return Rgb16(252, 252, 252); }
WORD Orange() { return Rgb16(250, 150, 0); }
// The transparent colour: surfaces are filled with it and given it as colour key, so pixels that
// nothing paints over let the background show.
WORD Magenta() { return Rgb16(255, 0, 255); }

IDirectDrawSurface7* SurfaceOf(BLOCK* b) { return b ? b->surface : nullptr; }

SlidePanel* MainBar() { return SlidePanels[1]; }
// Gives null for a missing bar, an index outside the table or an empty entry; the helper Blit
// accepts null, so callers may pass the result straight on.
BLOCK* MainBarImage(int i) {
    SlidePanel* bar = MainBar();
    return bar && i >= 0 && i < kPanelImageMax ? bar->images[i].image : nullptr;
}

// A block copied into another, trimmed to the destination (the side-panel
// surface is taller than the screen, whose clip the screen copies use).
void Blit(BLOCK* src, BLOCK* dst, int x, int y, BYTE keyed) {
    if (!src || !src->surface || !dst || !dst->surface) return;
    // The back buffer is recognised by its pointer, and the source is handed over whole for
    // BlitClipped to cut; other destinations are trimmed by hand below.
    if (dst == BackBlock) {
        BlitClipped(src->surface, dst->surface, 0, 0, src->width, src->height, x, y, keyed);
        return;
    }
    // A negative x or y skips that many source pixels. With x = -10, a source 50 wide and a
    // destination 30 wide, left is 10, w is min(50, 40) - 10 = 30, and the copy lands at 0.
    const int left = std::max(0, -x), top = std::max(0, -y);
    const int w = std::min(src->width, dst->width - x) - left, h = std::min(src->height, dst->height - y) - top;
    // A source wholly outside leaves w or h at zero or below, and nothing is copied. The leading
    // :: names the global surface copy, not the helper defined here.
    if (w > 0 && h > 0) ::Blit(src->surface, dst->surface, left, top, w, h, x + left, y + top, keyed);
}

// A text in one colour and shadow mode (the glyphs are recoloured first).
void PrintColoured(int font, BLOCK* dst, int x, int y, const char* text, WORD colour, WORD shadow) {
    if (!dst || !text || !text[0]) return;
    SetFontColour(font, text, colour);
    PrintFontTextShadow(font, dst, x, y, text, shadow, 1);
}

// A label as the sheet shows it: lower case with its first letter in upper
// case, made in a copy (the language texts are shared).
void PrintSheetLabel(BLOCK* dst, int y, int textId, int maxWidth) {
    // A text over 63 characters is cut by snprintf before its width is measured.
    char label[64];
    std::snprintf(label, sizeof label, "%s", GetText(textId));
    // The bytes go through unsigned char because accented letters lie above 127 and would be
    // negative as plain char; std::toupper below is undefined for such values.
    for (char* c = label; *c; ++c) *c = static_cast<char>(LowerCaseCp1252(static_cast<unsigned char>(*c)));
    if (label[0]) label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
    // A label longer than its room (up to the bars, or the value beside them) is cut with dots.
    if (char* cut = TruncateWithDots(20, label, maxWidth)) {
        PrintColoured(20, dst, 4, y, cut, White(), 0);
        // TruncateWithDots hands over a heap buffer that the caller must release; when it returns
        // null the label is simply not drawn.
        std::free(cut);
    }
}

// The inside is 50 pixels wide from x 78, with y its top row; the frame lies one pixel outside, so
// y = 91 puts its upper edge at 90. The fill is not limited here: callers pass a width already
// clamped to 0..50.
void Bar(BLOCK* dst, int y, int fill) {
    IDirectDrawSurface7* s = SurfaceOf(dst);
    FillRect(s, 78, y, 50, 7, Rgb16(255, 0, 0));
    if (fill > 0) FillRect(s, 78, y, fill, 7, Orange());
    DrawRect(s, 77, y - 1, 128, y + 7, Dark());
}

// Writes the flag outright rather than restoring an earlier value, so a caller that turns markup
// off must turn it on again itself.
void SetFont0Markup(BYTE on) {
    if (BitmapFont* f = FontOf(0)) f->markup = on;
}

// Takes the letters LoadColourLetter returns; its 'r' has no case of its own and falls to white,
// as does an unknown letter.
WORD MarkupColour(char letter) {
    switch (letter) {
    case 'd': return Rgb16(252, 0, 0);
    case 'n': return Rgb16(252, 252, 0);
    case 'f': return Rgb16(0, 252, 0);
    default: return White();
    }
}

// The load line: the carried weight in its warning colour, the capacity in
// white, or in green when bags raise it.
void DrawLoadLine(BLOCK* dst, std::uint64_t carried, std::uint64_t capacity, std::uint64_t withBags, bool bags) {
    // The weight is judged against the capacity with bags. Carrying 120 with a capacity of 100 and
    // bags worth 50 gives 'r', because 120 is not over 150, and the line reads "120 / 150".
    const char letter = LoadColourLetter(carried, withBags);
    char left[32], right[32];
    std::snprintf(left, sizeof left, "%llu / ", static_cast<unsigned long long>(carried));
    std::snprintf(right, sizeof right, "%llu", static_cast<unsigned long long>(bags ? withBags : capacity));
    PrintColoured(25, dst, 66, 50, left, MarkupColour(letter), 1);
    // The second part starts 4 pixels after the measured end of the first, so it moves as the
    // weight gains digits. Without bags it takes the same letter as the weight and turns yellow or
    // red with it.
    PrintColoured(25, dst, 66 + GetTextWidth(25, left) + 4, 50, right, bags ? MarkupColour('f') : MarkupColour(letter), 1);
}

// Offsets are added to the row's x and y, so the same style serves a line surface at 0, 0 and a
// screen position on the back buffer.
struct RowStyle {
    int imageDy;
    int nameWidth, nameDy;
    WORD shadow;
    int moneyX, moneyY;
    int classX, classY, classWidth;  // classWidth 0: one line
    bool stats;
};
constexpr RowStyle kInventoryRow{16, 110, 0, 1, 49, 32, 47, 20, 68, false};
constexpr RowStyle kTradeRow{22, 160, 0, 3, 60, 38, 60, 24, 0, false};
constexpr RowStyle kGoodsRow{22, 121, -1, 3, 60, 38, 52, 23, 73, true};

// Shared painter behind the public row functions, which differ in the entry type they read and the
// style they pass.
void DrawObjectRow(ListBox* listBox, ListBoxItem* item, BLOCK* surface, int x, int y, WORD id, DWORD count,
                   const RowStyle& st) {
    if (!listBox || !item || !item->data || !surface) return;
    // A line surface is wiped first, or the former row would show through. The back buffer must
    // not be wiped: it already holds the scene and the highlight frame drawn just before.
    if (surface != BackBlock) {
        FillRect(surface->surface, 0, 0, listBox->desc.width, listBox->desc.lineHeight, Magenta());
        SetColorKey(surface->surface, Magenta());
    }
    // Tested after the wipe, so a line with an invalid id ends up blank instead of keeping old
    // pixels.
    if (!IsValidObjectId(id)) return;
    static const char kDigits[] = "$1234567890-";
    const WORD gold = Rgb16(200, 150, 0);
    SetFontColour(25, kDigits, gold);
    // May be null; the row then loses its picture and its stats, but the name and the count are
    // still printed.
    ObjectInfoEntry* record = FindObjectTypeInList(id);
    if (record) {
        LoadObjectImage(record);
        // The image is tested again after loading, as the record can still be without one.
        if (record->image) Blit(record->image, surface, x + 2, y + st.imageDy, 1);
    }
    const char* name = GetObjectShortName(id);
    if (name && name[0]) PrintWrappedText(25, surface, x + 3, y + st.nameDy, name, st.nameWidth, st.shadow, Rgb16(200, 200, 0));
    char text[32];
    // Money shows its amount with a dollar sign at the style's own place and gets neither the
    // plain count nor the gold class text.
    if (id == kMoneyObjectId) {
        std::snprintf(text, sizeof text, "$ %u", static_cast<unsigned>(count));
        PrintWrappedText(25, surface, x + st.moneyX, y + st.moneyY, text, 200, st.shadow, gold);
    } else {
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(count));
        PrintWrappedText(25, surface, x + 5, y + 35, text, 100, 1, White());
        const char* cls = GetWeaponName(id);
        if (cls && cls[0])
            PrintWrappedText(25, surface, x + st.classX, y + st.classY, cls, st.classWidth ? st.classWidth : 400,
                             st.shadow, gold);
    }
    if (st.stats && record) DrawObjectStats(record, x, y, surface);
}

// Only for lists whose lines point to an InvItem. The offer list stores OfferEntry records and
// must not go through here. Null comes back for a missing item or empty data.
const InvItem* InvOf(const ListBoxItem* item) {
    return item ? reinterpret_cast<const InvItem*>(item->data) : nullptr;
}

// Blue when the player may use the object (class 5 or level reached), red otherwise.
void HoverFrame(WORD id, int x, int y, int w, int h) {
    const ObjectInfoEntry* r = FindObjectTypeInList(id);
    const int level = LevelFromExperience(plat::LoadF32(ClientCharacter + kExperienceAt));
    // An id without a record counts as not usable and gets the red frame. With 600 experience the
    // level is 3, so an object requiring level 3 is blue and one requiring 4 is red, unless its
    // class is 5.
    const bool usable = r && (r->objectClass == 5 || level >= r->requiredLevel);
    if (usable) DrawFrame(x, y, w, h, 0, 0, 100, 128, 2);
    else DrawFrame(x, y, w, h, 100, 0, 0, 128, 2);
}

// The line's index among the visible lines of its list box (-1 when not visible).
int VisibleIndex(const ListBox* listBox, const ListBoxItem* item) {
    // Counts from the first visible line, not from the head of the list, and gives up after 64
    // lines.
    int i = 0;
    for (const ListBoxItem* it = listBox ? listBox->firstVisible : nullptr; it && i < 64; it = it->next, ++i)
        if (it == item) return i;
    return -1;
}

// Shared gate of the three amount clicks. Once it returns true, InvOf(item) is known not to be
// null, which those handlers rely on when they read the id.
bool AmountClickAllowed(ListBox* listBox, ListBoxItem* item) {
    const InvItem* e = InvOf(item);
    return !ObjectWinWaiting && listBox && e && e->count != 0;
}

}  // namespace

// ---- Numbers ----

int HealthBarFill(std::int64_t current, std::int64_t maximum) {
    // Guards the division. The 64-bit product cannot overflow for 32-bit health: 130 of 200 gives
    // 6500 / 200 = 32, and a negative health gives 0.
    if (maximum <= 0) return 0;
    return static_cast<int>(std::clamp<std::int64_t>(current * 50 / maximum, 0, 50));
}

// A value of 115 fills 25 pixels; 230 and above fill all 50.
int AttributeBarFill(int value) { return std::clamp(value * 50 / 230, 0, 50); }

int ClassValueBarFill(int value, int characterClass) {
    const std::int64_t top = GetLevelScaledValue(characterClass, 100);
    if (top <= 0) return 0;
    // The value is widened before the multiplication so that the product cannot overflow an int.
    // With a top of 200, a value of 80 fills 20 pixels.
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{value} * 50 / top, 0, 50));
}

int HeaderHealthFill(std::uint64_t tenths, std::uint64_t maximum) {
    if (maximum == 0) return 0;
    // The current health comes in tenths and the maximum in whole points, hence the factor 10: 755
    // tenths of 100 give 46055 / 1000 = 46 pixels.
    return static_cast<int>(std::min<std::uint64_t>(tenths * 61 / (maximum * 10), 61));
}

// With 1000 experience the level is 3, which starts at 600, so gained is 400. Level 4 starts at
// 1200, making the span 600 and the fill 400 * 61 / 600 = 40. The sub line is then 10 * 61 / 15 =
// 40.
ExperienceBar ComputeExperienceBar(float experience) {
    ExperienceBar bar{};
    const BYTE level = LevelFromExperience(experience);
    bar.level = level;
    const double start = ExperienceForLevel(level);
    bar.gained = static_cast<std::int64_t>(static_cast<double>(experience) - start);
    // Negative experience gives level 0, whose start is 0, so the difference would be negative.
    if (bar.gained < 0) bar.gained = 0;
    // The top level has no next level (its number would wrap to 0): a full bar.
    const std::int64_t span =
        level == 255 ? 0 : static_cast<std::int64_t>(ExperienceForLevel(static_cast<BYTE>(level + 1)) - start);
    // The span is also 0 at level 0, since levels 0 and 1 both start at 0; that bar stays empty,
    // and the division below is avoided in both cases.
    if (span <= 0) bar.fill = level == 255 ? 61 : 0;
    else bar.fill = static_cast<int>(std::clamp<std::int64_t>(static_cast<WORD>(bar.gained * 61 / span), 0, 61));
    // A finer reading under the bar: it starts again from 0 each time the fill reaches a multiple
    // of 15.
    bar.subLine = (bar.fill % 15) * 61 / 15;
    return bar;
}

char LoadColourLetter(std::uint64_t carried, std::uint64_t capacity) {
    // Both limits are strict. With a capacity of 100, a load of 100 is 'r', 101 and 200 are 'n',
    // and 201 is 'd'.
    if (carried > 2 * capacity) return 'd';
    if (carried > capacity) return 'n';
    return 'r';
}

void FormatPositionLine(char* out, std::size_t size, const char* label, BYTE room, BYTE heading, BYTE floor,
                        BYTE column) {
    if (!out || !size) return;
    static constexpr char kHeadings[4] = {'N', 'S', 'E', 'W'};
    // A heading outside 0..3 prints a space, which keeps the table access in range and the slashes
    // in place.
    const char headingLetter = heading < 4 ? kHeadings[heading] : ' ';
    // The column is a letter from A to Z; a byte past Z shows '?'.
    const char columnLetter = column < 26 ? static_cast<char>('A' + column) : '?';
    // Room and floor are stored from 0 and shown from 1: room 4, heading 2, floor 0, column 3
    // print as "5/E/1/D" after the label. The bytes are widened to int before the addition, so 255
    // shows as 256.
    std::snprintf(out, size, "%s %d/%c/%d/%c", label ? label : "", room + 1, headingLetter, floor + 1, columnLetter);
}

int GetBagBonus() {
    std::int64_t sum = 0;
    // Limits the walk to 100000 lines, so a damaged, circular list cannot hang the drawing.
    int guard = 0;
    for (const InvItem* it = InventoryItems; it && guard < 100000; it = it->next, ++guard) {
        const ObjectInfoEntry* r = FindObjectTypeInList(it->id);
        // A line adds its record's value once, whatever its count. The value is read as signed, so
        // it can also lower the sum.
        if (r && r->objectClass == 7 && r->kind == 14) sum += static_cast<std::int32_t>(r->value);
    }
    // Summed in 64 bits and held to the int range. A negative total becomes 0, which matters
    // because the sheet adds the result to an unsigned capacity.
    return static_cast<int>(std::clamp<std::int64_t>(sum, 0, 0x7FFFFFFF));
}

// ---- The sheet ----

void DrawCharacterSheet() {
    BLOCK* s = MainBarImage(1);
    if (!s || !s->surface) return;
    BLOCK* leftBar = MainBarImage(0);
    const int bh = leftBar ? leftBar->height : 0;
    // The rest of the surface keeps its earlier contents here, so the full sheet has to be drawn
    // again once the equipment panel closes.
    if (EquipmentPanelOpen) {
        Blit(leftBar, s, 0, bh + 340, 0);
        return;
    }
    const BYTE* rec = ClientCharacter;
    FillSurface(s->surface, Magenta());
    s->SetColorKey(0xFF00FF);
    Blit(leftBar, s, 0, bh + 340, 0);
    // Loaded as unsigned and turned to signed, so a health below zero stays negative and empties
    // the bar instead of reading as a huge number.
    const std::int64_t maxHealth = static_cast<std::int32_t>(plat::LoadU32(rec + kMaxHealthAt));
    const std::int64_t health = static_cast<std::int32_t>(plat::LoadU32(rec + kHealthAt));
    char healthText[24];
    std::snprintf(healthText, sizeof healthText, "%lld", static_cast<long long>(health));
    // Measured before the labels are drawn, because the number is set to end at x 73 and the first
    // label must stop short of it. A number 20 wide starts at 53 and leaves its label 45 pixels.
    const int healthWidth = GetTextWidth(25, healthText);
    // Row order from top to bottom: health, then the six attributes in the order of kAttributes
    // below. The two tables must be changed together, or labels and values part ways.
    static constexpr int kLabels[7] = {674, 669, 672, 670, 671, 675, 673};
    for (int i = 0; i < 7; ++i) PrintSheetLabel(s, 85 + 10 * i, kLabels[i], i == 0 ? 73 - healthWidth - 8 : 72);
    PrintColoured(22, s, 4, 155, GetText(1026), White(), 0);
    PrintColoured(22, s, 4, 165, GetText(230), White(), 0);
    const int characterClass = rec[kClassAt];
    if (char* cls = TruncateWithDots(20, GetCharacterClassName(static_cast<BYTE>(characterClass)), 132)) {
        PrintColoured(20, s, 4, 3, cls, White(), 0);
        std::free(cls);
    }
    if (plat::LoadU32(rec + kClanAt) != 0) {
        char clan[sizeof ClanName];
        // The precision limits how many characters are read as well as written, so a ClanName
        // filled to its last byte is not read past its end.
        std::snprintf(clan, sizeof clan, "%.*s", static_cast<int>(sizeof ClanName - 1), ClanName);
        PrintColoured(21, s, 4, 14, clan, White(), 0);
    }
    // The lines up to the matching call are printed in font 0 as plain text; leaving before that
    // call would keep markup off for other users of the font.
    SetFont0Markup(0);
    char line[128];
    FormatPositionLine(line, sizeof line, GetText(940), rec[kPositionAt], rec[kPositionAt + 1], rec[kPositionAt + 2],
                       rec[kPositionAt + 3]);
    PrintWrappedText(0, s, 66, 30, line, 200, 1, White());
    PrintWrappedText(0, s, 66, 40, GetText(791), 200, 1, White());
    // The result is dropped and CarriedWeight is read right after, so this call has to stay ahead
    // of DrawLoadLine.
    GetCarriedWeight();
    const std::uint64_t cap = plat::LoadU16(rec + kCapacityAt);
    const int bags = GetBagBonus();
    DrawLoadLine(s, CarriedWeight, cap, cap + static_cast<std::uint64_t>(bags), bags != 0);
    PrintWrappedText(0, s, 66, 62, GetText(1023), 200, 1, White());
    DrawRect(s->surface, 66, 74, 128, 82, Dark());
    SetFont0Markup(1);
    // The bars: health, the six attributes as stored, the class value.
    Bar(s, 91, HealthBarFill(health, maxHealth));
    // The overlapping boxes leave dark lines at x 89, 102 and 114, about the quarters of the bar.
    // They come after Bar, whose fill would cover them.
    DrawRect(s->surface, 77, 90, 102, 98, Dark());
    DrawRect(s->surface, 77, 90, 89, 98, Dark());
    DrawRect(s->surface, 102, 90, 114, 98, Dark());
    // Stat numbers by row, not in numeric order; the bars here and the printed values further down
    // both go through this table.
    static constexpr BYTE kAttributes[6] = {5, 0, 3, 4, 2, 1};
    // The bar shows the stored attribute alone, while the number printed on it includes the worn
    // bonus: a stat of 115 with a bonus of 10 fills 25 pixels and reads 125.
    for (int i = 0; i < 6; ++i) Bar(s, 101 + 10 * i, AttributeBarFill(GetPlayerStat(kAttributes[i])));
    const int classValue = rec[kClassValueAt];
    Bar(s, 161, ClassValueBarFill(classValue, characterClass));
    // The experience of the level.
    const ExperienceBar xp = ComputeExperienceBar(plat::LoadF32(rec + kExperienceAt));
    FillRect(s->surface, 67, 171, 61, 7, Rgb16(252, 0, 0));
    if (xp.fill > 0) FillRect(s->surface, 67, 171, xp.fill, 7, Orange());
    DrawRect(s->surface, 66, 170, 128, 178, Dark());
    DrawRect(s->surface, 66, 178, 128, 180, Dark());
    // Drawn after the fill so that the marks stay visible on both colours.
    for (int mark : {97, 81, 112}) FillRect(s->surface, mark, 171, 1, 7, Dark());
    if (xp.subLine > 0) FillRect(s->surface, 67, 179, xp.subLine, 1, Orange());
    // The values.
    PrintColoured(25, s, 73 - healthWidth, 87, healthText, White(), 1);
    char text[32];
    for (int i = 0; i < 6; ++i) {
        // Returned unsigned but added as signed, so a penalty of 5 lowers the number. Green marks
        // a bonus other than 0, whichever its sign.
        const DWORD bonus = SumWornStatBonus(kAttributes[i]);
        std::snprintf(text, sizeof text, "%lld",
                      static_cast<long long>(GetPlayerStat(kAttributes[i])) + static_cast<std::int32_t>(bonus));
        // Centred on x 103, the middle of a bar that starts at 78 and is 50 wide; a text 20 wide
        // starts at 93.
        PrintColoured(25, s, 103 - GetTextWidth(25, text) / 2, 97 + 10 * i, text,
                      bonus ? Rgb16(0, 252, 0) : White(), 1);
    }
    std::snprintf(text, sizeof text, "%d", classValue);
    PrintColoured(25, s, 103 - GetTextWidth(25, text) / 2, 157, text, White(), 1);
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(xp.gained));
    // Ends at x 65, just left of the experience bar's frame, and grows leftwards with more digits.
    PrintColoured(0, s, 65 - GetTextWidth(0, text), 175, text, Rgb16(240, 240, 0), 1);
}

void RefreshCharacterSheet() {
    if (InventoryPanelOpen) DrawCharacterSheet();
}

void DrawCharacterFigure() {
    const SlidePanel* bar = MainBar();
    if (!InventoryPanelOpen || !RoomRunning || !bar || !bar->shown) return;
    // The player or the model can be missing even while the room runs; the header is then drawn
    // without a figure.
    if (ClientPlayerCom && ClientPlayerCom->model)
        DrawObject3DInRect(ClientPlayerCom->model, 0, bar->height + 13, 64, 70, 255, 255, 255);
}

void DrawCharacterSheetHeader(WindowRec*) {
    const SlidePanel* bar = MainBar();
    if (!InventoryPanelOpen || !RoomRunning || !bar || !bar->shown || !BackBlock) return;
    // The translucent backing goes first, as the figure and the texts are laid over it on the same
    // buffer. With the equipment panel open it is all that is drawn here.
    DrawFrame(0, 19, 134, bar->height + 341, 0, 0, 0, 128, 3);
    if (EquipmentPanelOpen) return;
    DrawCharacterFigure();
    char name[32];
    // Reads at most 24 bytes, so the name field needs no terminator inside the record.
    std::snprintf(name, sizeof name, "%.24s", reinterpret_cast<const char*>(ClientCharacter + kNameAt));
    PrintColoured(22, BackBlock, 4, 19, name, White(), 0);
    const ExperienceBar xp = ComputeExperienceBar(plat::LoadF32(ClientCharacter + kExperienceAt));
    char level[64];
    std::snprintf(level, sizeof level, "%s %d", GetText(682), xp.level);
    PrintColoured(15, BackBlock, 128 - GetTextWidth(15, level), 14, level, White(), 0);
    IDirectDrawSurface7* back = BackBlock->surface;
    FillRect(back, 67, 103, 61, 7, Rgb16(252, 0, 0));
    DrawRect(back, 66, 102, 96, 110, Dark());
    // Uses the record's health in tenths, a different field from the whole health behind the
    // sheet's bar and number.
    const int fill = HeaderHealthFill(plat::LoadU32(ClientCharacter + kHealthTenthsAt),
                                      plat::LoadU32(ClientCharacter + kMaxHealthAt));
    if (fill > 0) FillRect(back, 67, 103, fill, 7, Orange());
}

// The record offsets of the slots of controls 20 to 28.
constexpr std::size_t kSlotAt[9] = {120, 130, 140, 150, 160, 180, 170, 292, 302};

WORD WornInSlotControl(int control) {
    const int i = control - 20;
    return i >= 0 && i < 9 ? plat::LoadU16(ClientCharacter + kSlotAt[i]) : 0;
}

void DrawWornObjects() {
    WindowRec* w = FindWin(kEquipmentPanel);
    BLOCK* silhouette = MainBarImage(2);
    // Checked before the surface is cleared, so without the silhouette the old picture stays.
    if (!w || !w->desc.background || !w->desc.background->surface || !silhouette) return;
    BLOCK* s = w->desc.background;
    // The whole view is rebuilt, which is how an object just taken off disappears.
    FillSurface(s->surface, Magenta());
    SetColorKey(s->surface, Magenta());
    Blit(silhouette, s, 0, 0, 1);
    const SlidePanel* bar = MainBar();
    const int top = bar ? bar->height : 0;
    for (int i = 0; i < 9; ++i) {
        const WORD id = WornInSlotControl(20 + i);
        if (!id) continue;
        ObjectInfoEntry* record = FindObjectTypeInList(id);
        const WinControl* c = FindControlByType(w, static_cast<BYTE>(20 + i));
        // An unknown id or a slot without its control is skipped, and the remaining slots are
        // still drawn.
        if (!record || !c) continue;
        LoadObjectImage(record);
        // The control's y is reduced by the bar's height because the background surface does not
        // include the bar.
        DrawObjectImage(s, record, c->x, c->y - top);
    }
}

void RefreshWornObjects() {
    if (InventoryPanelOpen && EquipmentPanelOpen) DrawWornObjects();
}

void DrawEquipmentSlotFrames(WindowRec*) {
    if (!InventoryPanelOpen || !EquipmentPanelOpen || !RoomRunning) return;
    static constexpr int kFrames[9][2] = {{7, 31},  {7, 68},   {7, 105},  {7, 143}, {7, 179},
                                          {78, 31}, {78, 68}, {78, 143}, {78, 179}};
    for (const auto& f : kFrames) DrawFrame(f[0], f[1], 45, 32, 0, 0, 0, 128, 3);
}

// ---- Rows ----

void DrawInventoryRow(ListBox* listBox, ListBoxItem* item, BLOCK* surface, int x, int y) {
    if (const InvItem* e = InvOf(item)) DrawObjectRow(listBox, item, surface, x, y, e->id, e->count, kInventoryRow);
}
void DrawTradeInventoryRow(ListBox* listBox, ListBoxItem* item, BLOCK* surface, int x, int y) {
    if (const InvItem* e = InvOf(item)) DrawObjectRow(listBox, item, surface, x, y, e->id, e->count, kTradeRow);
}
void DrawSupplyInventoryRow(ListBox* listBox, ListBoxItem* item, BLOCK* surface, int x, int y) {
    if (const InvItem* e = InvOf(item)) DrawObjectRow(listBox, item, surface, x, y, e->id, e->count, kTradeRow);
}
void DrawOfferRow(ListBox* listBox, ListBoxItem* item, BLOCK* surface, int x, int y) {
    // This list's data is an OfferEntry, so InvOf would read the wrong type.
    const auto* e = item ? reinterpret_cast<const OfferEntry*>(item->data) : nullptr;
    if (e) DrawObjectRow(listBox, item, surface, x, y, e->id, e->count, kGoodsRow);
}
void DrawSupplyGoodsRow(ListBox* listBox, ListBoxItem* item, BLOCK* surface, int x, int y) {
    if (const InvItem* e = InvOf(item)) DrawObjectRow(listBox, item, surface, x, y, e->id, e->count, kGoodsRow);
}
// In these short forms a null item yields a null surface, and DrawObjectRow draws nothing.
void DrawInventoryRow(ListBox* l, ListBoxItem* i) { DrawInventoryRow(l, i, i ? i->image : nullptr, 0, 0); }
void DrawTradeInventoryRow(ListBox* l, ListBoxItem* i) { DrawTradeInventoryRow(l, i, i ? i->image : nullptr, 0, 0); }
void DrawOfferRow(ListBox* l, ListBoxItem* i) { DrawOfferRow(l, i, i ? i->image : nullptr, 0, 0); }
void DrawSupplyInventoryRow(ListBox* l, ListBoxItem* i) { DrawSupplyInventoryRow(l, i, i ? i->image : nullptr, 0, 0); }
void DrawSupplyGoodsRow(ListBox* l, ListBoxItem* i) { DrawSupplyGoodsRow(l, i, i ? i->image : nullptr, 0, 0); }

void DrawInventoryListOverlay(ListBox* listBox) {
    if (!listBox || !listBox->image || !listBox->image->surface) return;
    const SlidePanel* bar = MainBar();
    if (bar && bar->images[3].image) Blit(bar->images[3].image, listBox->image, bar->images[3].x, bar->images[3].y, 1);
    // Only the second and third row positions can carry the text: with no items it is printed at y
    // 61 and 111, with one item at 111 only.
    if (InventoryItemCount >= 2) return;
    const char* text = GetText(261);
    // Centres the text in the 116 pixels of the list's width.
    const int x = (116 - GetTextWidth(15, text)) / 2;
    UseFontOwnColours(15, text);
    PrintFontText(15, listBox->image, x, 111, text, 1, 0);
    if (InventoryItemCount == 0) PrintFontText(15, listBox->image, x, 61, text, 1, 0);
}

void DrawInventoryHover(ListBox* listBox, ListBoxItem* item, int x, int y) {
    const InvItem* e = InvOf(item);
    if (!e) return;
    // In a list of three or more items, the line in the third visible place gets a frame one pixel
    // shorter.
    const int h = listBox && listBox->itemCount >= 3 && VisibleIndex(listBox, item) == 2 ? 50 : 51;
    HoverFrame(e->id, x, y, 116, h);
    // The frame is drawn first and the row on top, since a row going to the back buffer does not
    // clear its ground.
    DrawInventoryRow(listBox, item, BackBlock, x, y);
    DescribeItem(e->id, 0, 0, 0);
}

void DrawSupplyHover(ListBox* listBox, ListBoxItem* item, int x, int y) {
    const InvItem* e = InvOf(item);
    if (!e) return;
    HoverFrame(e->id, x, y, 116, 50);
    DrawInventoryRow(listBox, item, BackBlock, x, y);
    const WindowRec* w = FindWin(kSupplyWin);
    // The description goes one pixel right of the supply window, level with its first list box: a
    // window at x 10 and 300 wide gives 311. Without the window both stay 0.
    const int dx = w ? w->desc.x + w->desc.width + 1 : 0;
    const int dy = w && w->listBoxes ? w->listBoxes->desc.y : 0;
    DescribeItem(e->id, dx, dy, 0);
}

void DrawTradeInventoryHover(ListBox* listBox, ListBoxItem* item, int x, int y) {
    const InvItem* e = InvOf(item);
    if (!e || !listBox) return;
    HoverFrame(e->id, x, y, 169, 56);
    DrawTradeInventoryRow(listBox, item, BackBlock, x, y);
    // Only the id is noted here; unlike the inventory hover, no description is drawn in this call.
    HoveredObjectId = e->id;
}

void DrawSupplyInventoryHover(ListBox* listBox, ListBoxItem* item, int x, int y) {
    const InvItem* e = InvOf(item);
    if (!e || !listBox) return;
    HoverFrame(e->id, x, y, 169, 56);
    DrawSupplyInventoryRow(listBox, item, BackBlock, x, y);
    HoveredObjectId = e->id;
}

// ---- Clicks ----

void OnInventoryDoubleClick(ListBox*, ListBoxItem* item, int eventType) {
    const InvItem* e = InvOf(item);
    // Money is never used by a double click, and other event types are ignored.
    if (eventType != 9 || !e || e->id == kMoneyObjectId) return;
    // The handler is an optional hook; while it is not set, the double click does nothing.
    if (WindowsGame.useInventoryObject) WindowsGame.useInventoryObject(const_cast<InvItem*>(e), item);
}

void OnTradeInventoryClick(ListBox* listBox, ListBoxItem* item) {
    if (!AmountClickAllowed(listBox, item)) return;
    const WindowRec* players = FindWin(kTradePlayersWin);
    // A players list with one line or none ends the click silently; the message below appears only
    // when that list is longer but fewer than two players are counted.
    if (!players || !players->listBoxes || players->listBoxes->itemCount <= 1) return;
    if (ActivityPlayerCount < 2) {
        ChatPrintf(0, "%s", GetText(941));
        return;
    }
    // Each of the three handlers sets its own action number before opening the amount window and
    // passes its own last argument; keep the pairs distinct and in this order.
    PendingWinAction = 1;
    OpenMoneyWin(InvOf(item)->id, 1, item, 6);
}

void OnSupplyInventoryClick(ListBox* listBox, ListBoxItem* item) {
    if (!AmountClickAllowed(listBox, item)) return;
    PendingWinAction = 19;
    OpenMoneyWin(InvOf(item)->id, 1, item, 10);
}

void OnSupplyGoodsClick(ListBox* listBox, ListBoxItem* item) {
    if (!AmountClickAllowed(listBox, item)) return;
    PendingWinAction = 20;
    OpenMoneyWin(InvOf(item)->id, 1, item, 11);
}

float ExperienceForLevel(BYTE level) {
    const float n = static_cast<float>(level);
    // Level 5 needs (25 - 5) * 100 = 2000. The largest product, 64770 * 200 for level 255, is
    // below 2^24, so a float holds these values exactly. LevelFromExperience must follow the same
    // rule.
    return (n * n - n) * 200.0f / 2.0f;
}

BYTE LevelFromExperience(float experience) {
    // Each level n costs 200 n more than the one before; at most 254 steps.
    for (int n = 0;; ++n) {
        // Reached once the costs of steps 0 to 253 are paid, 6426200 in total, which equals
        // ExperienceForLevel(254).
        if (n == 254) return 255;
        const float cost = 200.0f * static_cast<float>(n);
        // Written as a negated comparison so that NaN, for which the test is false, leaves at n =
        // 0. For 1000, the costs 0, 200 and 400 leave 400, which does not cover 600, so the level
        // is 3.
        if (!(cost <= experience)) return static_cast<BYTE>(n);
        experience -= cost;
    }
}

char LevelDifferenceText[256] = {};

// The letter is returned and the text left in the shared buffer, so the caller must use or copy
// that text before the next call.
char GetLevelDifferenceText(BYTE ownLevel, BYTE otherLevel) {
    // Signed: a lower level gives a negative difference, never a wrapped byte.
    const int d = int{otherLevel} - int{ownLevel};
    int text;
    char letter;
    // The tests run from low to high, so each needs only its upper bound. Own level 10 against 7
    // gives -3, text 375 and 'j'; against 12 it gives 2, text 376 and 'n'.
    if (d < -5) text = 371, letter = 'f';
    else if (d <= -3) text = 375, letter = 'j';
    else if (d <= -1) text = 374, letter = 'j';
    else if (d == 0) text = 373, letter = 'r';
    else if (d <= 2) text = 376, letter = 'n';
    else if (d <= 5) text = 377, letter = 'n';
    else text = 372, letter = 'd';
    std::snprintf(LevelDifferenceText, sizeof LevelDifferenceText, "%s", GetText(text));
    return letter;
}
