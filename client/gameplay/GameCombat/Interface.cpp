// The options wheel of a fight: four pages of entries around the action
// points left, drawn over six icon places that a hit mask of the wheel finds
// under the pointer; its images, its mask file and the pages built from the
// inventory at each fight's start, with the options that cannot be used marked.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "client/gameplay/GameCombat.h"
#include "client/gameplay/GameObjects.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/bmp.h"
#include "client/windows/ItemLists.h"
#include "platform/byteorder.h"
#include "platform/files.h"
#include "platform/gdi.h"

// Holds the wheel's pages and answers which option lies under the pointer. InitCombatInterface
// loads images and mask, then InitCombatInterfaceOptions fills pages 1 and 4 with commands and 2
// and 3 with objects. After Open, Track draws the page, turns the pointer into a place through the
// mask and lets HoverEntry highlight or scroll; HitTest finds the same option without drawing. The
// panel only borrows the mask and images owned by Combat, so it must be cleared before they are
// freed. Unusable options stay listed with their used flag set.
CombatInterfaceOptionsClass CombatInterfaceOptions;

namespace {

constexpr char kFolder[] = "data\\nuevo\\InterfaceCombate\\";
constexpr char kMaskFile[] = "data\\nuevo\\InterfaceCombate\\RuedaCombate.dat";
// Sides of the mask the client accepts: the wheel fits the 640 x 480 screen.
constexpr std::uint32_t kMaskMaxSide = 1024;
// Pixel offsets from the wheel's top left corner, indexed by place - 1. The sixth place turns into
// the scroll button when a page has more than six entries.
constexpr int kPlaces[6][2] = {{0, 77}, {0, 28}, {41, 0}, {82, 29}, {82, 78}, {41, 106}};

// Neither of these returns, so code after a call may rely on the check having passed.
[[noreturn]] void Fatal115(const char* where) { AbortGame(GetText(6), GetFormat(115, "%s"), where); }
[[noreturn]] void Fatal14(const char* file) { AbortGame(GetText(6), GetFormat(14, "%s"), file); }

// Doubly linked lists whose head's prev names the last entry.
template <class T>
void Append(T*& head, const T& value) {
    // The list owns a copy of the value, whose links are overwritten here. A lone entry is its own
    // prev.
    T* e = new T(value);
    e->next = nullptr;
    if (!head) {
        head = e;
        e->prev = e;
    } else {
        // The head's prev reaches the last entry without a walk; it must then be moved to the new
        // one.
        T* last = head->prev;
        last->next = e;
        e->prev = last;
        head->prev = e;
    }
}
template <class T>
void Unlink(T*& head, T* e) {
    if (e == head) {
        // The new head inherits the link to the last entry: removing A from A, B, C leaves B with
        // prev C.
        head = e->next;
        if (head) head->prev = e->prev;
    } else {
        e->prev->next = e->next;
        if (e->next) e->next->prev = e->prev;
        else head->prev = e->prev;
    }
    // The entry is gone after this, so a pointer kept elsewhere, such as the first shown one, must
    // be moved before the call.
    delete e;
}
template <class T>
void FreeList(T*& head) {
    while (head) Unlink(head, head);
}
template <class T>
T* FindId(T* head, int id) {
    for (T* e = head; e; e = e->next)
        if (e->id == id) return e;
    return nullptr;
}

// The page number decides the type behind an untyped entry pointer: CommandOption on pages 1 and
// 4, ObjectOption on 2 and 3. Casts elsewhere rely on this split.
bool CommandPage(int page) { return page == 1 || page == 4; }
bool ObjectPage(int page) { return page == 2 || page == 3; }

// The option of a page's entry at a place (1 to 6) of the wheel.
OptionHit HitOf(int page, int place, const void* entry) {
    // The entry must be non-null and come from this same page, since it is cast by the page number
    // alone.
    OptionHit hit;
    hit.page = page;
    hit.place = static_cast<WORD>(place);
    if (CommandPage(page)) {
        hit.id = static_cast<const CommandOption*>(entry)->id;
        hit.used = static_cast<const CommandOption*>(entry)->used;
    } else {
        hit.id = static_cast<const ObjectOption*>(entry)->id;
        hit.used = static_cast<const ObjectOption*>(entry)->used;
    }
    return hit;
}

// Null for an unloaded table, an id past its end or an invalid one; the builders use it as a
// filter before they index ObjectInfo directly.
const ObjectInfoEntry* InfoOf(WORD id) {
    return ObjectInfo && id < ObjectInfoCount && IsValidObjectId(id) ? &ObjectInfo[id] : nullptr;
}

int SkillOf(int n) {
    // Skills are signed 16-bit values from byte 210 on, so skill 17 lies at 244. The cast matters:
    // stored 0xFFFF has to compare equal to -1.
    const std::int16_t v = static_cast<std::int16_t>(plat::LoadU16(ClientCharacter + 210 + 2 * n));
    return v;
}

BLOCK* LoadKeyed(const char* name) {
    BLOCK* b = LoadBlock(name, 16);
    // Magenta pixels become transparent. A failed load stays null for the caller to judge.
    if (b) b->SetColorKey(0xFF00FF);
    return b;
}

void DrawImage(BLOCK* image, int x, int y) {
    if (image && BackBlock) image->Draw(x, y, BackBlock, 1);
}

// An object entry over one of the wheel's backgrounds, with the number the fight holds of it.
void DrawObjectWithCount(BLOCK* background, const ObjectOption* o, int x, int y) {
    // Drawn from back to front: background, object six pixels lower, then the number. A count of 0
    // prints nothing.
    DrawImage(background, x, y);
    DrawImage(o->image, x, y + 6);
    if (const int n = static_cast<int>(GetCombatItemCount(o->id))) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", n);
        UseFontOwnColours(20, text);
        PrintFontTextShadow(20, BackBlock, x, y, text, 0, 1);
    }
}

// The wheel's entry of an inventory object, its image loaded.
ObjectOption ObjectOptionOf(WORD id) {
    // The image is loaded before its pointer is copied, and the id is not checked here, so callers
    // must have passed it through InfoOf.
    LoadObjectImage(&ObjectInfo[id]);
    ObjectOption o;
    o.id = id;
    o.image = ObjectInfo[id].image;
    return o;
}

// The file names of the 48 images in their order.
std::vector<std::string> ImageNames() {
    // The order is a contract: each group is green off, green on, red off, red on, and the indices
    // given to Command and images[24] count along this list. Sixteen names here and eight stems of
    // four below make the 48.
    std::vector<std::string> names = {"verdeOFF.pcx", "verdeON.pcx", "rojoOFF.pcx", "rojoON.pcx",
                                      "turnoVerdeOff.PCX", "turnoVerdeOn.pcx", "turnoRojoOff.pcx", "turnoRojoOn.pcx",
                                      "redoVerdeOff.PCX", "redoVerdeOn.pcx", "redoRojoOff.pcx", "redoRojoOn.pcx",
                                      "peleaVerdeOff.pcx", "peleaVerdeOn.pcx", "peleaRojoOff.pcx", "peleaRojoOn.pcx"};
    for (const char* stem : {"special", "quimica", "scroll", "huir", "reservar", "desarmar", "traicion", "provocar"})
        for (const char* suffix : {"VerdeOff.PCX", "VerdeOn.pcx", "RojoOff.pcx", "RojoOn.pcx"})
            names.push_back(std::string(stem) + suffix);
    return names;
}

CommandOption Command(WORD id, int firstImage) {
    CommandOption o;
    o.id = id;
    // Takes four consecutive images, so Command(4, 16) holds 16 to 19. The images must be loaded
    // by then, because the pointers are copied.
    for (int i = 0; i < 4; ++i) o.images[i] = Combat.CombatImages[firstImage + i];
    return o;
}

// A kind the wheel's chemistry page offers.
bool ChemicalKind(BYTE kind) { return kind == 1 || kind == 2 || kind == 3 || kind == 6 || kind == 7; }

}  // namespace

// ---- The panel ----

bool CombatInterfaceOptionsClass::Init(BYTE* maskBytes, int w, int h, BLOCK** imageTable) {
    // Entries from an earlier fight are freed before the reset, which would otherwise drop their
    // pointers. With bad arguments the panel stays empty and uninitialised.
    Clear();
    *this = CombatInterfaceOptionsClass{};
    if (!maskBytes || !imageTable || w <= 0 || h <= 0) return false;
    mask = maskBytes;
    width = w;
    height = h;
    images = imageTable;
    std::memcpy(places, kPlaces, sizeof places);
    initialised = 1;
    return true;
}

void CombatInterfaceOptionsClass::Clear() {
    // A panel that was not initialised owns no entries. Page 0 is unused, so the loop starts at 1.
    if (!initialised) return;
    for (int p = 1; p <= 4; ++p) {
        FreeList(commands[p]);
        FreeList(objects[p]);
    }
    *this = CombatInterfaceOptionsClass{};
}

void CombatInterfaceOptionsClass::AddCommand(const CommandOption& option) {
    Append(commands[1], option);
    // The first entry added becomes the first shown; later ones leave the scroll position alone.
    if (!firstShownCommand[1]) firstShownCommand[1] = commands[1];
    ++counts[1];
}

int CombatInterfaceOptionsClass::AddSpecial(const CommandOption& option) {
    Append(commands[4], option);
    if (!firstShownCommand[4]) firstShownCommand[4] = commands[4];
    return ++counts[4];
}

void CombatInterfaceOptionsClass::AddObject(int p, const ObjectOption& option) {
    // An id already on the page is ignored, so an object held in two inventory entries appears
    // once.
    if (FindId(objects[p], option.id)) return;
    Append(objects[p], option);
    if (!firstShownObject[p]) firstShownObject[p] = objects[p];
    ++counts[p];
}

void CombatInterfaceOptionsClass::AddWeapon(const ObjectOption& option) { AddObject(2, option); }

void CombatInterfaceOptionsClass::AddChemical(const ObjectOption& option) { AddObject(3, option); }

void CombatInterfaceOptionsClass::RemoveObject(WORD id) {
    const ObjectInfoEntry* info = InfoOf(id);
    // The page follows from the object's class: 1 goes to page 2, 2 and 4 to page 3, and the rest
    // are not on the wheel.
    const int p = !info ? 0 : info->objectClass == 1 ? 2 : (info->objectClass == 2 || info->objectClass == 4) ? 3 : 0;
    if (!p) return;
    for (ObjectOption* e = firstShownObject[p]; e; e = e->next) {
        if (e->id != id) continue;
        // The first shown pointer steps off the entry before Unlink deletes it. With A, B, C shown
        // from C, removing C shows from A; removing a sole entry leaves null.
        if (e == firstShownObject[p]) firstShownObject[p] = e->next ? e->next : (e == objects[p] ? nullptr : objects[p]);
        Unlink(objects[p], e);
        --counts[p];
        if (!firstShownObject[p]) firstShownObject[p] = objects[p];
        return;
    }
}

void CombatInterfaceOptionsClass::ClearMarks() {
    for (int p = 1; p <= 4; ++p) {
        for (CommandOption* e = commands[p]; e; e = e->next) e->used = 0;
        for (ObjectOption* e = objects[p]; e; e = e->next) e->used = 0;
    }
}

void CombatInterfaceOptionsClass::MarkUsed(int p, int id) {
    if (p < 1 || p > 4) return;
    if (CommandPage(p)) {
        // An id the page does not hold is ignored, so callers may mark options without knowing
        // whether they are listed.
        if (CommandOption* e = FindId(commands[p], id)) e->used = 1;
    } else if (ObjectOption* e = FindId(objects[p], id)) {
        e->used = 1;
    }
}

bool CombatInterfaceOptionsClass::Open(int p, int x, int y) {
    if (!initialised) return false;
    // Centred on the given point, then pushed back inside the 640 x 480 screen: a wheel 160 wide
    // opened at x 20 would start at -60 and is moved to 0.
    left = x - width / 2;
    top = y - height / 2;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (left + width > 640) left = 640 - width;
    if (top + height > 480) top = 480 - height;
    page = p;
    return true;
}

int CombatInterfaceOptionsClass::GetCount(int p) const { return p >= 1 && p <= 4 ? counts[p] : 0; }

const void* CombatInterfaceOptionsClass::EntryAt(int p, int k) const {
    if (p < 1 || p > 4 || k < 0 || k >= counts[p]) return nullptr;
    if (CommandPage(p)) {
        const CommandOption* e = firstShownCommand[p];
        // Counts k steps from the first shown entry and wraps to the head. With 8 entries shown
        // from the seventh, k of 0, 1 and 2 gives the seventh, the eighth and the first; k below
        // the count keeps an entry from appearing twice.
        for (int i = 0; e && i < k; ++i) e = e->next ? e->next : commands[p];
        return e;
    }
    const ObjectOption* e = firstShownObject[p];
    for (int i = 0; e && i < k; ++i) e = e->next ? e->next : objects[p];
    return e;
}

void CombatInterfaceOptionsClass::DrawPlace(int place, const void* entry, bool highlighted) {
    if (!entry || place < 1 || place > 6 || !images) return;
    const int x = left + places[place - 1][0], y = top + places[place - 1][1];
    if (CommandPage(page)) {
        const auto* c = static_cast<const CommandOption*>(entry);
        // The index adds 2 for an unusable option and 1 for the pointer over it, so both together
        // pick image 3.
        DrawImage(c->images[(c->used ? 2 : 0) + (highlighted ? 1 : 0)], x, y + 6);
        return;
    }
    const auto* o = static_cast<const ObjectOption*>(entry);
    // Objects use the same index on the shared backgrounds 0 to 3, with their own picture laid
    // over.
    DrawObjectWithCount(images[(o->used ? 2 : 0) + (highlighted ? 1 : 0)], o, x, y);
}

void CombatInterfaceOptionsClass::Draw(int number) {
    if (!initialised || !BackBlock) return;
    char text[16];
    // At least two digits, so 7 is printed as 07, centred by its measured width.
    std::snprintf(text, sizeof text, "%02d", number);
    const int x = left + (width - GetTextWidth(23, text)) / 2;
    const int y = top + (height - GetFontLineHeight(23)) / 2;
    UseFontOwnColours(23, text);
    PrintFontTextShadow(23, BackBlock, x, y, text, 0, 1);
    for (const int id : {722, 723}) UseFontOwnColours(18, GetText(id));
    PrintFontTextShadow(18, BackBlock, x - 6, y - GetFontLineHeight(18), GetText(722), 0, 1);
    PrintFontTextShadow(18, BackBlock, x - 6, y + GetFontLineHeight(23), GetText(723), 0, 1);
    if (page < 1 || page > 4) return;
    const int n = counts[page];
    const bool more = n > 6;
    // Six entries fill the six places; with seven, five are shown and the last place becomes the
    // scroll button.
    const int shown = more ? 5 : n;
    for (int k = 0; k < shown; ++k) DrawPlace(k + 1, EntryAt(page, k), false);
    if (more && images) DrawImage(images[24], left + places[5][0], top + places[5][1]);
}

OptionHit CombatInterfaceOptionsClass::HoverEntry(int place, bool click) {
    if (page < 1 || page > 4 || place < 1 || place > 6) return {};
    // A click on the scroll button moves the first shown entry on by one, wrapping at the end. The
    // empty hit returned keeps the caller from taking that click as a choice.
    if (counts[page] > 6 && place == 6) {
        if (images) DrawImage(images[25], left + places[5][0], top + places[5][1]);
        if (click) {
            if (CommandPage(page) && firstShownCommand[page])
                firstShownCommand[page] = firstShownCommand[page]->next ? firstShownCommand[page]->next : commands[page];
            if (ObjectPage(page) && firstShownObject[page])
                firstShownObject[page] = firstShownObject[page]->next ? firstShownObject[page]->next : objects[page];
        }
        return {};
    }
    const void* entry = EntryAt(page, place - 1);
    if (!entry) return {};
    const OptionHit hit = HitOf(page, place, entry);
    SetMouseCursor(0, 0, 1);
    // Drawn over the plain version that Track has already put there, hence the order of Draw
    // before HoverEntry.
    DrawPlace(place, entry, true);
    return hit;
}

void CombatInterfaceOptionsClass::DrawEntryById(int p, int id, int x, int y) {
    // Page 1 is not served here. The entry takes its highlighted look, image 1 or, when marked
    // unusable, 3.
    if (p < 2 || p > 4 || !images) return;
    if (p == 4) {
        const CommandOption* c = FindId(commands[4], id);
        if (c) DrawImage(c->images[c->used ? 3 : 1], x, y + 6);
        return;
    }
    const ObjectOption* o = FindId(objects[p], id);
    if (o) DrawObjectWithCount(images[o->used ? 3 : 1], o, x, y);
}

void CombatInterfaceOptionsClass::DrawObjectEntry(const ObjectOption* entry, int x, int y) {
    if (!entry || !images) return;
    // The highlighted green background is used whatever the entry's mark, and no count is printed.
    DrawImage(images[1], x, y);
    DrawImage(entry->image, x, y + 6);
}

int CombatInterfaceOptionsClass::MaskAt(int mx, int my) const {
    // The mask holds one byte per pixel, row after row, in wheel coordinates. A point outside it
    // counts as background, place 0.
    const int dx = mx - left, dy = my - top;
    if (!mask || dx < 0 || dy < 0 || dx >= width || dy >= height) return 0;
    return mask[static_cast<std::size_t>(dy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(dx)];
}

OptionHit CombatInterfaceOptionsClass::Track(int mx, int my, bool click, int number) {
    if (!initialised || page == 0) return {};
    // The page is drawn first, so a highlight from HoverEntry lands on top and shows in the same
    // frame.
    Draw(number);
    const int place = MaskAt(mx, my);
    if (place == 0) {
        SetMouseCursor(0, 0, 0);
        return {};
    }
    // Mask values past the six places (a bitmap's stray reds) name no icon.
    if (place > 6 || place > counts[page]) return {};
    return HoverEntry(place, click);
}

OptionHit CombatInterfaceOptionsClass::HitTest(int mx, int my) const {
    if (!initialised || page < 1 || page > 4) return {};
    // Follows the steps of Track and HoverEntry but changes neither screen, cursor nor scroll
    // position, so the scroll button has to be ruled out separately.
    const int place = MaskAt(mx, my);
    if (place == 0 || place > 6 || place > counts[page]) return {};
    if (counts[page] > 6 && place == 6) return {};
    const void* entry = EntryAt(page, place - 1);
    if (!entry) return {};
    return HitOf(page, place, entry);
}

// ---- The mask ----

BYTE CombatMaskValue(BYTE red) {
    if (red == 0) return 0;
    // Reds step by 8 from 64: 64 gives 1, 72 gives 2 and 104 gives 6. A red below 64 wraps round
    // as a byte, so 8 becomes 200 and gives 26, past the six places and ignored by Track.
    return static_cast<BYTE>(static_cast<BYTE>(red - 64) / 8 + 1);
}

void CreateCombatMaskFile() {
    // A mask already on disk is kept as it is, so a changed bitmap takes effect only once the old
    // file is gone.
    if (FILE* existing = GameFileOpen(kMaskFile, "rb")) {
        std::fclose(existing);
        return;
    }
    const char kBitmap[] = "Data\\Nuevo\\InterfaceCombate\\RuedaCombate.bmp";
    HBITMAP bitmap = LoadBitmapFile(kBitmap);
    if (!bitmap) Fatal14(kBitmap);
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    std::uint8_t* rgb = CopyBitmapRect(&info, 0, 0, info.bmWidth, info.bmHeight);
    DeleteObject(bitmap);
    // The loop below reads three bytes per pixel, which holds only for a 24-bit bitmap. The pixels
    // are freed first because Fatal115 does not return.
    if (!rgb || info.bmBitsPixel != 24) {
        std::free(rgb);
        Fatal115("CreateCombatMaskFile");
    }
    // The file is width and height as 32-bit values, then one byte per pixel, as ReadCombatMask
    // expects: a 100 by 50 wheel makes 5008 bytes.
    std::string bytes(8, '\0');
    plat::StoreU32(bytes.data(), static_cast<std::uint32_t>(info.bmWidth));
    plat::StoreU32(bytes.data() + 4, static_cast<std::uint32_t>(info.bmHeight));
    const std::size_t n = static_cast<std::size_t>(info.bmWidth) * static_cast<std::size_t>(info.bmHeight);
    // The first byte of each triple is taken as the red, which alone carries the place.
    for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<char>(CombatMaskValue(rgb[3 * i])));
    std::free(rgb);
    // Written beside the file and renamed over it, so that a failed run leaves no half mask.
    const std::string temporary = std::string(kMaskFile) + ".tmp";
    FILE* f = GameFileOpen(temporary.c_str(), "wb");
    if (!f) Fatal14(kMaskFile);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close is checked too, since buffered bytes may fail to reach the disk only then; the
    // rename follows only a complete write.
    if (std::fclose(f) != 0 || !written || !MoveFileExA(temporary.c_str(), kMaskFile, MOVEFILE_REPLACE_EXISTING))
        Fatal14(kMaskFile);
}

bool ReadCombatMask(const char* file, BYTE*& bytes, int& width, int& height) {
    // On failure bytes stays null and the sizes keep their old values; on success the caller owns
    // the buffer and releases it with delete[].
    bytes = nullptr;
    FILE* f = file ? GameFileOpen(file, "rb") : nullptr;
    if (!f) return false;
    unsigned char head[8];
    bool ok = std::fread(head, 1, 8, f) == 8;
    const std::uint32_t w = ok ? plat::LoadU32(head) : 0, h = ok ? plat::LoadU32(head + 4) : 0;
    // The sizes come from a file: bounded before they size the buffer, and a short file is refused.
    ok = ok && w >= 1 && h >= 1 && w <= kMaskMaxSide && h <= kMaskMaxSide;
    // With both sides at most 1024 the buffer is at most one megabyte, and the product cannot
    // overflow.
    BYTE* read = ok ? new BYTE[static_cast<std::size_t>(w) * h] : nullptr;
    ok = ok && std::fread(read, 1, static_cast<std::size_t>(w) * h, f) == static_cast<std::size_t>(w) * h;
    std::fclose(f);
    if (!ok) {
        delete[] read;
        return false;
    }
    bytes = read;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

void LoadCombatMask() {
    BYTE* bytes = nullptr;
    int w = 0, h = 0;
    // The new mask is read in full before the old one is released. The panel may still point at
    // the old one, so InitCombatInterfaceOptions has to follow.
    if (!ReadCombatMask(kMaskFile, bytes, w, h)) Fatal14(kMaskFile);
    delete[] Combat.CombatMask;
    Combat.CombatMask = bytes;
    Combat.CombatMaskWidth = w;
    Combat.CombatMaskHeight = h;
}

// ---- Building the wheel ----

void InitCombatInterface() {
    const std::vector<std::string> names = ImageNames();
    for (int i = 0; i < kCombatImages; ++i) {
        const std::string path = std::string(kFolder) + names[static_cast<std::size_t>(i)];
        Combat.CombatImages[i] = LoadKeyed(path.c_str());
        // A single missing image ends the game, so later code can index the table freely.
        if (!Combat.CombatImages[i]) Fatal115("InitCombatInterface");
    }
    LoadCombatMask();
    // Runs after the images and the mask, because the commands copy image pointers and Init takes
    // the mask.
    InitCombatInterfaceOptions();
    if (RememberedWeapon) {
        const InvItem* item = FindInvItem(InventoryItems, RememberedWeapon);
        // A weapon remembered from earlier is forgotten if it has left the inventory or can no
        // longer be used.
        if (!item || !CanUseObject(RememberedWeapon)) RememberedWeapon = 0;
    }
    if (!RememberedWeapon) {
        StartPage = 1;
    } else if (const ObjectInfoEntry* info = InfoOf(RememberedWeapon)) {
        if (info->objectClass == 1) StartPage = 1;
        else if (info->objectClass == 2) StartPage = 2;
        else if (info->objectClass == 4) StartPage = 3;
    }
}

void InitCombatInterfaceOptions() {
    // Without a loaded mask there is no wheel to build, and the call quietly does nothing.
    if (!Combat.CombatMask) return;
    if (!CombatInterfaceOptions.Init(Combat.CombatMask, Combat.CombatMaskWidth, Combat.CombatMaskHeight,
                                     Combat.CombatImages))
        Fatal115("InitCombatInterfaceOptions");
    // The first number is the option's id, the second its first image in ImageNames.
    // ResetCombatOptionMarks marks ids 6, 3 and 2 of this page by number, so both must change
    // together.
    CombatInterfaceOptions.AddCommand(Command(5, 4));
    CombatInterfaceOptions.AddCommand(Command(6, 8));
    CombatInterfaceOptions.AddCommand(Command(2, 12));
    CombatInterfaceOptions.AddCommand(Command(4, 16));
    CombatInterfaceOptions.AddCommand(Command(3, 20));
    ObjectOption hand;
    hand.image = Combat.FistImage;
    // The fist goes in before the inventory's weapons, so it heads page 2 and the page has an
    // entry even with no weapon held.
    CombatInterfaceOptions.AddWeapon(hand);
    for (InvItem* item = InventoryItems; item; item = item->next) {
        const ObjectInfoEntry* info = InfoOf(item->id);
        // InfoOf must pass before ObjectOptionOf, which indexes the object table by the bare id.
        if (!info || info->objectClass != 1 || !CanUseObject(item->id)) continue;
        CombatInterfaceOptions.AddWeapon(ObjectOptionOf(item->id));
    }
    for (InvItem* item = InventoryItems; item; item = item->next) {
        const ObjectInfoEntry* info = InfoOf(item->id);
        // Class alone is not enough for this page: the kind must also be one ChemicalKind accepts.
        if (!info || (info->objectClass != 2 && info->objectClass != 4) || !ChemicalKind(info->kind) ||
            !CanUseObject(item->id))
            continue;
        CombatInterfaceOptions.AddChemical(ObjectOptionOf(item->id));
    }
    CombatInterfaceOptions.AddSpecial(Command(1000, 28));
    CombatInterfaceOptions.AddSpecial(Command(1001, 32));
    // Ids 11, 13 and 16 double as skill numbers, which ResetCombatOptionMarks looks up with
    // SkillOf.
    CombatInterfaceOptions.AddSpecial(Command(11, 36));
    CombatInterfaceOptions.AddSpecial(Command(13, 40));
    CombatInterfaceOptions.AddSpecial(Command(16, 44));
}

void FreeCombatInterface() {
    // The panel goes first, while the images and mask it points at still exist.
    CombatInterfaceOptions.Clear();
    for (BLOCK*& image : Combat.CombatImages) {
        if (image) FreeBlock(image);
        image = nullptr;
    }
    delete[] Combat.CombatMask;
    Combat.CombatMask = nullptr;
    Combat.CombatMaskWidth = Combat.CombatMaskHeight = 0;
}

void AddWeaponOption(WORD objectId) {
    const ObjectInfoEntry* info = InfoOf(objectId);
    if (!info) return;
    // The class is not tested, so the object goes on page 2 whatever it is; one already listed is
    // not added again.
    CombatInterfaceOptions.AddWeapon(ObjectOptionOf(objectId));
}

void ResetCombatOptionMarks() {
    Combat.FirstActionPending = 1;
    Combat.LastEnemyWeapon = -1;
    // Marks are only ever set below, so the slate is wiped first; otherwise an option blocked once
    // would stay blocked.
    CombatInterfaceOptions.ClearMarks();
    if (!HasTurnPlan()) CombatInterfaceOptions.MarkUsed(1, 6);
    // Command 3 is unusable when page 3 is empty or skill 17 is -1.
    if (CombatInterfaceOptions.GetCount(3) == 0 || SkillOf(17) == -1) CombatInterfaceOptions.MarkUsed(1, 3);
    // Called before the weapons block below, because it still needs the selected object that the
    // block clears.
    RefreshWeaponOptionMarks();
    for (int skill : {11, 13, 16})
        if (SkillOf(skill) == -1 || SkillOf(skill) == 0) CombatInterfaceOptions.MarkUsed(4, skill);
    if (Combat.WeaponsBlocked) {
        CombatInterfaceOptions.MarkUsed(1, 2);
        // With weapons blocked, an earlier choice must not carry over, so the selection and the
        // remembered weapon are dropped as well.
        Combat.SelectedObject = nullptr;
        RememberedWeapon = 0;
    }
    if (Combat.EscapeBlocked) {
        CombatInterfaceOptions.MarkUsed(1, 6);
        // Blocked escape reaches both pages: command 6 on the first and 1000 on the fourth.
        CombatInterfaceOptions.MarkUsed(4, 1000);
    }
}

void RefreshWeaponOptionMarks() {
    if (Combat.SelectedObject) {
        const WORD selected = static_cast<WORD>(Combat.SelectedObject->id);
        if (!FindInvItem(InventoryItems, selected)) {
            // Once the last of the selected object is used up, its entry leaves the wheel and the
            // choice goes back to the defaults. If that empties page 3, command 3 is marked too.
            CombatInterfaceOptions.RemoveObject(selected);
            if (CombatInterfaceOptions.GetCount(3) == 0) CombatInterfaceOptions.MarkUsed(1, 3);
            Combat.SelectedObject = nullptr;
            RememberedWeapon = 0;
            StartPage = 1;
        }
    }
    for (InvItem* item = InventoryItems; item; item = item->next) {
        const ObjectInfoEntry* info = InfoOf(item->id);
        if (!info) continue;
        const int p = info->objectClass == 1 ? 2 : (info->objectClass == 2 || info->objectClass == 4) ? 3 : 0;
        if (!p) continue;
        // An object is marked when its ammunition has run out or when it costs more than the
        // action points left: a cost of 4 with 3 points is marked, a cost of 3 is not. Marks are
        // not lifted here; that takes ResetCombatOptionMarks.
        if ((UsesAmmunition(item->id) && GetCombatItemCount(item->id) == 0) ||
            static_cast<int>(info->actionCost) > Combat.ActionPoints)
            CombatInterfaceOptions.MarkUsed(p, item->id);
    }
}
