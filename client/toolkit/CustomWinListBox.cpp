/*
 * Keeps scrolling lists of texts or plain values inside windows, each drawn into an image of its
 * own with a scroll bar beside the lines. Scrolling moves firstVisible and then goes through
 * RenderListBox, which asks the window by event for each missing line image in view and copies the
 * images in order. ListBoxLayoutThumb derives the thumb from firstVisible, and ListBoxSyncThumb
 * derives firstVisible from a moved thumb. Texts can arrive in bulk through one shared name list:
 * BeginNameList, AddToNameList, then SortNameList, which packs them into a description that
 * ListBoxFillFromNameList turns into items. The name list, the print buffer and ListBoxHit are
 * shared, so a new use overwrites the last.
 */
#include "client/toolkit/CustomWinListBox.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "client/services/log.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "platform/files.h"

namespace {

struct NameEntry {
    char* text;
    WORD size;  // length + 1
    DWORD_PTR tag;
};
std::vector<NameEntry> NameList;
// Sum of the entries' sizes, terminators included: the exact byte count of the block SortNameList
// allocates, so it must change together with NameList.
DWORD NameListTotal = 0;

// The formatted text of WinListPrintf.
char PrintBuffer[2048];

WORD Magenta() { return Rgb16(255, 0, 255); }

// Never 0, because callers divide by it.
int LineHeight(const ListBox* lb) { return lb->desc.lineHeight ? lb->desc.lineHeight : 1; }

bool ScrollBarShown(const ListBox* lb) { return !lb->up.hidden; }

ListBoxItem* LastItem(const ListBox* lb) { return lb->items ? lb->items->prev : nullptr; }

// The last page: the last item, stepped back visible - 2 items.
void ShowLastPage(ListBox* lb) {
    // visibleLines counts one line more than fits whole, hence the 2: with a height of 100 and
    // lines of 20 it is 6, four steps back from the last item show the last five. The loop must
    // stop at the head, whose prev leads round to the last item.
    lb->firstVisible = LastItem(lb);
    for (int i = 0; i < lb->visibleLines - 2 && lb->firstVisible && lb->firstVisible != lb->items; ++i)
        lb->firstVisible = lb->firstVisible->prev;
}

// An item that is not in the list, or null, gives the full item count.
int ItemsBefore(const ListBox* lb, const ListBoxItem* item) {
    int n = 0;
    for (const ListBoxItem* i = lb->items; i && i != item; i = i->next) ++n;
    return n;
}

// The right and bottom edges count as inside, so a box of width 10 takes 11 pixel columns.
bool Contains(int x, int y, int w, int h) {
    const int px = MouseState.X, py = MouseState.Y;
    return x <= px && px <= x + w && y <= py && py <= y + h;
}

// Case-blind order of Windows-1252 texts (ASCII and the accented capitals).
int CompareNoCase(const char* a, const char* b) {
    auto lower = [](unsigned char c) -> unsigned char {
        // 0xD7 lies among the accented capitals but is the multiplication sign, and adding 32
        // would make it equal to the division sign.
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<unsigned char>(c + 32);
        return c;
    };
    for (;; ++a, ++b) {
        const unsigned char x = lower(static_cast<unsigned char>(*a)), y = lower(static_cast<unsigned char>(*b));
        // Equal characters continue until both texts end together; a text that is the start of
        // another sorts first, since its 0 is smaller.
        if (x != y || !x) return x - y;
    }
}

// Shell sort of an index array by texts: gaps 2^k - 1, moving down while the text before is greater.
template <typename TextOf>
void ShellSortIndices(std::vector<int>& order, TextOf textOf) {
    const int count = static_cast<int>(order.size());
    // The gap grows to the first 2^k - 1 not below the count and is halved before its first use:
    // 10 entries give 15, then passes with 7, 3 and 1. One entry gives no pass. Entries with equal
    // texts may change their order.
    int gap = 1;
    while (gap < count) gap = gap * 2 + 1;
    while ((gap >>= 1) != 0) {
        for (int i = gap; i < count; ++i)
            for (int j = i; j >= gap && CompareNoCase(textOf(order[j - gap]), textOf(order[j])) > 0; j -= gap)
                std::swap(order[j], order[j - gap]);
    }
}

void SendScrolled(ListBox* lb) { WinSendEvent(lb->window, nullptr, lb, lb->firstVisible, 5, 14, 0, 0); }

}  // namespace

// ---- Creation and destruction ---------------------------------------------------------------

ListBox* CreateListBox(WindowRec* win, ListBoxDesc* desc) {
    // Takes over desc and its names block, and frees them even when there is no window. The
    // position in desc is relative to the window and becomes a screen position here.
    if (!desc) return nullptr;
    if (!win) {
        std::free(desc->names);
        delete desc;
        return nullptr;
    }
    auto* lb = new ListBox{};
    lb->desc = *desc;
    delete desc;
    lb->desc.x += win->desc.x;
    lb->desc.y += win->desc.y;
    lb->window = win;
    // The height is divided by this below, so 0 must not pass.
    if (lb->desc.lineHeight == 0) {
        ClientDebugLog("#dList box %u without a line height", lb->desc.id);
        lb->desc.lineHeight = 1;
    }
    // Without a height the list takes fixedHeight, or one line for each packed name, and gives the
    // window the same height.
    if (lb->desc.height == 0) {
        int h = lb->desc.fixedHeight ? lb->desc.fixedHeight : lb->desc.nameCount * lb->desc.lineHeight;
        // A list that would pass row 479 opens upwards instead, its bottom edge one text line
        // below the old top. With y 400, height 200 and a font line of 14, the top becomes 400 +
        // 16 - 200 = 216 and the bottom 416.
        if (lb->desc.y + h > 479) {
            const BitmapFont* f = FontOf(lb->desc.font);
            const int firstLine = (f ? f->lineHeight : 0) + 2;
            const int oldY = lb->desc.y;
            win->desc.y = oldY + firstLine - h;
            lb->desc.y = win->desc.y;
            // Too tall for that as well: the list starts at row 0 and is cut to keep the same
            // bottom edge.
            if (win->desc.y < 0) {
                win->desc.y = lb->desc.y = 0;
                h = oldY + firstLine;
            }
        }
        lb->desc.height = static_cast<WORD>(h);
        win->desc.height = static_cast<WORD>(h);
    }
    lb->image = NewFilledBlock(lb->desc.width, lb->desc.height, Magenta(), true);
    lb->visibleLines = static_cast<WORD>(lb->desc.height / lb->desc.lineHeight + 1);
    // Each call places the three parts again from the sizes known so far, so they are right after
    // the last one, once both buttons have their images.
    ListBoxSetPart(lb, 1, ControlImageTable[1][0], 0);
    ListBoxSetPart(lb, 2, ControlImageTable[2][0], 0);
    ListBoxSetPart(lb, 5, nullptr, 0);
    // Filling renders the list and sends events, so window, image, visibleLines and the parts must
    // be set before it. The list is linked into the window afterwards, so a callback run during
    // the fill does not find it there.
    if (lb->desc.names) ListBoxFillFromNameList(lb);
    AppendToList(win->listBoxes, lb);
    ++win->listBoxCount;
    return lb;
}

ListBox* CreateListBoxInWin(ListBoxDesc* desc, DWORD winId) {
    WindowRec* win = FindWin(winId);
    if (!win) {
        if (desc) std::free(desc->names);
        delete desc;
        return nullptr;
    }
    return CreateListBox(win, desc);
}

// Does not unlink: RemoveListBox takes the list out of its window first. The thumb's image is made
// for this list and freed here, while the button images come from ControlImageTable and are left
// alone.
void DestroyListBox(ListBox* lb) {
    if (!lb) return;
    FreeBlock(lb->image);
    ListBoxClear(lb, 0);
    for (WinControl* part : {&lb->up, &lb->down, &lb->thumb}) std::free(part->text);
    FreeBlock(lb->thumb.image);
    std::free(lb->desc.names);
    delete lb;
}

// 2 is the down button and 5 the thumb; other values give the up button.
WinControl* ListBoxGetPart(ListBox* lb, int partType) {
    if (!lb) return nullptr;
    return partType == 2 ? &lb->down : partType == 5 ? &lb->thumb : &lb->up;
}

// A null image keeps the part's earlier size, as for the thumb, which ListBoxLayoutThumb sizes
// later.
void ListBoxSetPart(ListBox* lb, int partType, BLOCK* image, BYTE hidden) {
    WinControl* part = ListBoxGetPart(lb, partType);
    if (!part) return;
    part->type = static_cast<BYTE>(partType == 2 || partType == 5 ? partType : 1);
    part->image = image;
    part->hidden = hidden;
    if (image) {
        part->width = static_cast<WORD>(image->width);
        part->height = static_cast<WORD>(image->height);
    }
    const ListBoxDesc& d = lb->desc;
    lb->up.x = d.x + d.width - lb->up.width;
    lb->up.y = d.y;
    lb->down.x = d.x + d.width - lb->down.width;
    lb->down.y = d.y + d.height - lb->down.height;
    lb->thumb.x = d.x + d.width - lb->up.width;
    lb->thumb.y = d.y + lb->up.height;
}

// ---- Items -------------------------------------------------------------------------------

ListBoxItem* ListBoxAddItem(ListBox* lb, DWORD_PTR data, BYTE redraw) {
    // In a list of type 0 or 1, data must be a malloc text, which the list then owns and frees.
    if (!lb) return nullptr;
    auto* item = new ListBoxItem{nullptr, nullptr, data, nullptr};
    AppendToList(lb->items, item);
    ++lb->itemCount;
    // One item too many drops the oldest. The limit is at least 1 here, so the head is never the
    // item just added and the returned pointer stays valid.
    if (lb->desc.maxItems && lb->itemCount > lb->desc.maxItems) ListBoxRemoveItem(lb, lb->items, 1);
    if (redraw) RenderListBox(lb, 1);
    return item;
}

void ListBoxRemoveItem(ListBox* lb, ListBoxItem* item, BYTE redraw) {
    if (!lb || !item || !lb->items) return;
    // Must come before the unlinking, which clears the links. The view moves to the next item, or
    // to the one before when the last is removed; the head is excluded because its prev is the
    // last item, or itself.
    if (lb->firstVisible == item) lb->firstVisible = item->next ? item->next : (item != lb->items ? item->prev : nullptr);
    UnlinkFromList(lb->items, item);
    ListBoxFreeItem(lb, item);
    if (lb->itemCount) --lb->itemCount;
    if (lb->itemCount == 0) lb->firstVisible = nullptr;
    // Sets firstVisible again from the thumb's position and draws. It returns early on an empty
    // list, so clearing the picture after the last removal needs redraw.
    ListBoxSyncThumb(lb, 1, 0);
    if (redraw) RenderListBox(lb, 1);
}

// The caller unlinks the item first. With a null list the type is unknown and the data is left
// unfreed.
void ListBoxFreeItem(ListBox* lb, ListBoxItem* item) {
    if (!item) return;
    if (lb && lb->desc.type < 2) std::free(reinterpret_cast<char*>(item->data));
    FreeBlock(item->image);
    delete item;
}

void ListBoxClear(ListBox* lb, BYTE redraw) {
    if (!lb) return;
    for (ListBoxItem* item = lb->items; item;) {
        ListBoxItem* next = item->next;
        ListBoxFreeItem(lb, item);
        item = next;
    }
    lb->items = lb->firstVisible = nullptr;
    lb->itemCount = 0;
    if (redraw) RenderListBox(lb, 1);
}

// Compares the stored value itself, so in a text list this finds a pointer and not equal text;
// ListBoxFindText compares the characters.
ListBoxItem* ListBoxFindItem(ListBox* lb, DWORD_PTR data) {
    for (ListBoxItem* i = lb ? lb->items : nullptr; i; i = i->next)
        if (i->data == data) return i;
    return nullptr;
}

ListBoxItem* ListBoxFindText(ListBox* lb, const char* text) {
    if (!lb || !text || lb->desc.type >= 2) return nullptr;
    for (ListBoxItem* i = lb->items; i; i = i->next)
        if (i->data && StrEqualNoCase(reinterpret_cast<const char*>(i->data), text)) return i;
    return nullptr;
}

// Counts from 1 and drops the image of every item it walks past: n = 3 drops those of items 1 and
// 2 and returns the third with its image kept. Past the end it returns null, with the whole list's
// images dropped.
ListBoxItem* ListBoxItemAt(ListBox* lb, int n) {
    if (!lb || n < 1) return nullptr;
    ListBoxItem* item = lb->items;
    for (int i = 1; item && i < n; ++i) {
        ListBoxInvalidateItem(item);
        item = item->next;
    }
    return item;
}

// The next RenderListBox that shows the item requests a new image, so this is the way to have a
// changed line repainted.
void ListBoxInvalidateItem(ListBoxItem* item) {
    if (!item) return;
    FreeBlock(item->image);
    item->image = nullptr;
}

void ListBoxInvalidateAll(ListBox* lb) {
    for (ListBoxItem* i = lb ? lb->items : nullptr; i; i = i->next) ListBoxInvalidateItem(i);
}

void ListBoxInvalidateVisible(ListBox* lb) {
    if (!lb) return;
    ListBoxItem* item = lb->firstVisible;
    for (int i = 0; item && i < lb->visibleLines; ++i, item = item->next) ListBoxInvalidateItem(item);
}

// ---- Scrolling and the scroll bar -----------------------------------------------------------------

void ListBoxScrollDown(ListBox* lb, int n) {
    if (!lb || !lb->firstVisible || n <= 0) return;
    // Lists of type 2 move one line at a time, whatever the wheel or caller asks for.
    if (lb->desc.type == 2) n = 1;
    for (int i = 0; i < n; ++i) {
        if (!lb->firstVisible->next) continue;
        // On the last page the list is drawn and the call ends without the scrolled event.
        if (ListBoxAtEnd(lb)) {
            RenderListBox(lb, 1);
            return;
        }
        // The line leaving at the top gives up its image, so lines out of view do not keep theirs.
        ListBoxInvalidateItem(lb->firstVisible);
        lb->firstVisible = lb->firstVisible->next;
    }
    RenderListBox(lb, 1);
    SendScrolled(lb);
}

void ListBoxScrollUp(ListBox* lb, int n) {
    if (!lb || n <= 0) return;
    if (lb->desc.type == 2) n = 1;
    for (int i = 0; i < n; ++i) {
        if (!lb->firstVisible || lb->firstVisible == lb->items) continue;
        // The bottom line is found by counting from firstVisible, so its image must be dropped
        // before firstVisible moves.
        ListBoxInvalidateItem(ListBoxLastVisible(lb));
        lb->firstVisible = lb->firstVisible->prev;
    }
    RenderListBox(lb, 1);
    SendScrolled(lb);
}

// True when the items from firstVisible on fit as whole lines: with visibleLines 6, five or fewer
// remain. An empty list answers false.
bool ListBoxAtEnd(ListBox* lb) {
    if (!lb || !lb->items || !lb->firstVisible) return false;
    int n = 0;
    for (ListBoxItem* i = lb->firstVisible; i; i = i->next) ++n;
    return n <= lb->visibleLines - 1;
}

void ListBoxShowEnd(ListBox* lb) {
    if (lb) ShowLastPage(lb);
}

// Includes the line that may be cut by the bottom edge, unlike the count in ListBoxAtEnd.
ListBoxItem* ListBoxLastVisible(ListBox* lb) {
    ListBoxItem* item = lb ? lb->firstVisible : nullptr;
    for (int i = 1; item && item->next && i < lb->visibleLines; ++i) item = item->next;
    return item;
}

void ListBoxLayoutThumb(ListBox* lb) {
    if (!lb) return;
    WinControl& thumb = lb->thumb;
    thumb.hidden = 0;
    const int track = lb->desc.height - (lb->up.height + lb->down.height);
    // The thumb is at least 8 pixels high, so a track under 9 leaves it no room to move.
    if (!lb->items || track < 9) {
        thumb.hidden = 1;
        return;
    }
    if (!lb->firstVisible) lb->firstVisible = lb->items;
    const int lh = LineHeight(lb);
    const int total = lh * static_cast<int>(lb->itemCount);
    const int view = std::min((lb->visibleLines - 1) * lh, static_cast<int>(lb->desc.height));
    // The thumb takes the share of the track that the view has of the whole list. Height 100,
    // buttons of 10, lines of 20 and 20 items give track 80, view 100, total 400, and so a thumb
    // of 80 * 100 / 400 = 20.
    int thumbHeight = static_cast<int>(static_cast<double>(track) * view / total);
    if (thumbHeight < track) {
        thumbHeight = std::max(thumbHeight, 8);
        const int above = lh * ItemsBefore(lb, lb->firstVisible);
        // The lines above are scaled to the free track. In the same example four items above are
        // 80 pixels, and 80 * (80 - 20) / (400 - 100) = 16; fifteen above, the last page, give 60,
        // which puts the thumb at the track's end. A thumb shorter than the track means total is
        // greater than view, so the divisor is positive.
        const int offset = lb->firstVisible == lb->items
                               ? 0
                               : static_cast<int>(static_cast<double>(above) * (track - thumbHeight) / (total - view));
        thumb.y = lb->desc.y + lb->up.height + offset;
        thumb.x = lb->desc.x + lb->desc.width - lb->up.width + 2;
        thumb.width = static_cast<WORD>(std::max(lb->up.width - 4, 0));
        thumb.height = static_cast<WORD>(thumbHeight);
        lb->up.hidden = lb->down.hidden = 0;
        // A scroll changes just the position, so the image is rebuilt only for a new height; the
        // event below then lets the window paint it.
        if (thumb.image && thumb.image->height == thumbHeight) return;
        FreeBlock(thumb.image);
        thumb.image = NewFilledBlock(thumb.width, thumbHeight, 0, false);
        WinSendEvent(lb->window, &thumb, lb, nullptr, 3, 5, thumb.width, thumbHeight);
    } else {
        // The whole list fits, so the view goes back to the first item.
        thumb.hidden = 1;
        lb->firstVisible = lb->items;
    }
}

bool ListBoxThumbAtBottom(ListBox* lb) {
    if (!lb) return false;
    // Compares the last pixel rows of thumb and track. A list at y 50, 100 high with a down button
    // of 10, has its last track row at 139, which a 20-pixel thumb reaches at y 120.
    return lb->thumb.y + lb->thumb.height - 1 >= lb->desc.y + lb->desc.height - lb->down.height - 1;
}

// A non-zero keep leaves firstVisible alone unless the thumb is at the bottom, which brings the
// last page. A zero layout draws without moving the thumb, so it stays where it was put.
void ListBoxSyncThumb(ListBox* lb, BYTE layout, BYTE keep) {
    if (!lb || !lb->items) return;
    const int top = lb->desc.y + lb->up.height;
    if (lb->thumb.y < top && !keep) {
        lb->firstVisible = lb->items;
    } else if (ListBoxThumbAtBottom(lb)) {
        ShowLastPage(lb);
    } else if (!keep) {
        const int track = lb->desc.height - (lb->up.height + lb->down.height);
        const int total = LineHeight(lb) * static_cast<int>(lb->itemCount);
        if (track <= 0) {
            lb->firstVisible = lb->items;
        } else {
            // Undoes the scaling of ListBoxLayoutThumb: 16 pixels into a track of 80 with total
            // 400 is position 80, and with lines of 20 that is item 5. A thumb raised to the
            // 8-pixel minimum makes the result approximate.
            const int position = static_cast<int>(static_cast<double>(lb->thumb.y - top) * total / track);
            ListBoxItem* item = ListBoxItemAt(lb, position / LineHeight(lb) + 1);
            if (item)
                lb->firstVisible = item;
            else
                ShowLastPage(lb);
        }
    }
    RenderListBox(lb, layout);
}

// ---- Rendering ---------------------------------------------------------------------------

void RenderListBox(ListBox* lb, BYTE layout) {
    if (!lb) return;
    const int lh = LineHeight(lb);
    // A changed width or height is noticed here, so code that resizes a list only has to set the
    // description and render.
    if (!lb->image || lb->image->width != lb->desc.width || lb->image->height != lb->desc.height) {
        FreeBlock(lb->image);
        lb->image = NewFilledBlock(lb->desc.width, lb->desc.height, Magenta(), true);
        const int old = lb->visibleLines;
        // Must be asked while visibleLines still has the old value, which ListBoxAtEnd counts
        // with.
        const bool atEnd = ListBoxAtEnd(lb);
        lb->visibleLines = static_cast<WORD>(lb->desc.height / lh + 1);
        // A list that grew while at its end shows more earlier lines instead of blank space below
        // the last.
        if (lb->visibleLines > old && atEnd) {
            ShowLastPage(lb);
        } else if (lb->visibleLines < old && KeepListAtEnd) {
            // A line of the view that no longer fits, the newest included,
            // brings the last page back, so the shrunk list still follows.
            int lineY = 0;
            bool cut = false;
            for (ListBoxItem* i = lb->firstVisible; i && !cut; i = i->next, lineY += lh)
                cut = lineY + lh >= lb->desc.height;
            if (cut) ShowLastPage(lb);
        }
        const bool noUp = lb->desc.height < lb->up.height;
        const bool noDown = lb->desc.height < lb->up.height + lb->down.height;
        lb->up.hidden = lb->down.hidden = (noUp || noDown) ? 1 : 0;
        lb->down.y = lb->desc.y + lb->desc.height - lb->down.height;
    }
    // Comes after the resize, whose visibleLines and button states it uses, and before the
    // drawing, since it may change firstVisible.
    if (layout) ListBoxLayoutThumb(lb);
    if (!lb->image) return;
    // Wipes the lines of the previous pass, which would otherwise remain below a list that became
    // shorter.
    FillSurface(lb->image->surface, Magenta());
    int lineY = 0;
    ListBoxItem* item = lb->firstVisible;
    for (int i = 0; item && i < lb->visibleLines; ++i, item = item->next, lineY += lh) {
        // The handler is expected to set item->image; y is the line's screen position.
        if (!item->image) WinSendEvent(lb->window, nullptr, lb, item, 5, 5, 0, lb->desc.y + lineY);
        if (!item->image) {
            ClientDebugLog("#dListBoxSlots are not being rendered!");
            // The loop step still advances lineY, so the lines after a missing one keep their
            // places.
            continue;
        }
        // The last line can reach past the bottom of the list's image and must be cut there.
        SetClipRect(lb->image->width, lb->image->height, 0, 0);
        BlitClipped(item->image->surface, lb->image->surface, 0, 0, lb->desc.width, lh, 0, lineY, 1);
        ResetClipRect();
    }
    // Sent once the lines are in the image, so the handler works on the finished picture.
    WinSendEvent(lb->window, nullptr, lb, nullptr, 4, 12, 0, 0);
}

// ---- Hit tests ---------------------------------------------------------------------------

ListBox* ListBoxUnderMouse(WindowRec* win) {
    for (ListBox* lb = win ? win->listBoxes : nullptr; lb; lb = lb->next)
        if (Contains(lb->desc.x, lb->desc.y, lb->desc.width, lb->desc.height)) return lb;
    return nullptr;
}

WinControl* ListBoxPartUnderMouse(ListBox* lb) {
    if (!lb) return nullptr;
    for (WinControl* part : {&lb->up, &lb->down, &lb->thumb})
        if (!part->hidden && Contains(part->x, part->y, part->width, part->height)) return part;
    return nullptr;
}

ListBoxHitRecord* ListBoxItemUnderMouse(ListBox* lb) {
    if (!lb || !lb->items) return nullptr;
    const int px = MouseState.X, py = MouseState.Y;
    const int lh = LineHeight(lb);
    // The bar's column belongs to its parts, so a click there selects no item while the bar is
    // shown.
    const int right = lb->desc.x + lb->desc.width - (ScrollBarShown(lb) ? lb->up.width : 0);
    int lineY = lb->desc.y;
    ListBoxItem* item = lb->firstVisible;
    for (int i = 0; item && i < lb->visibleLines; ++i, item = item->next, lineY += lh) {
        // Neighbouring lines share a border row and the upper one wins: with the list at y 50 and
        // lines of 20, row 70 hits the first line with relY 20.
        if (lb->desc.x <= px && px <= right && lineY <= py && py <= lineY + lh && py < lb->desc.y + lb->desc.height) {
            // The result points to this shared record and lasts until the next hit; a miss returns
            // null and leaves the old contents in place.
            ListBoxHit = {item, lb->desc.x, lineY, px - lb->desc.x, py - lineY};
            return &ListBoxHit;
        }
    }
    return nullptr;
}

// ---- Text lists and sorting ----------------------------------------------------------------

void WinListPrintf(DWORD winId, const char* format, ...) {
    WindowRec* win = FindWin(winId);
    ListBox* lb = win ? win->listBoxes : nullptr;
    if (!lb || !format) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(PrintBuffer, sizeof PrintBuffer, format, args);
    va_end(args);
    // Leaves room for the scroll bar and a margin of 5 pixels, and in window 2 for 32 more.
    const int width = lb->desc.width - lb->down.width - 5 - (winId == 2 ? 32 : 0);
    // WrappedLines holds at most kWrappedLineCount lines, so text beyond them is dropped.
    const int lines = std::min(WrapTextLines(lb->desc.font, width, PrintBuffer), kWrappedLineCount);
    // Asked before the items are added, because afterwards the old end is no longer the end. A
    // reader who has scrolled up is therefore not moved.
    bool follow = ListBoxAtEnd(lb) && !lb->thumb.hidden;
    const bool thumbWasHidden = lb->thumb.hidden;
    for (int i = 0; i < lines; ++i) ListBoxAddItem(lb, reinterpret_cast<DWORD_PTR>(CopyString(WrappedLines[i])), 0);
    // Laid out early to learn whether these lines made the scroll bar appear, in which case the
    // view starts following the end.
    ListBoxLayoutThumb(lb);
    if (thumbWasHidden && !lb->thumb.hidden) follow = true;
    if (follow) {
        ShowLastPage(lb);
        ListBoxItem* item = lb->firstVisible ? lb->firstVisible->prev : nullptr;
        // Drops the images of as many items above the view as lines were added, since those have
        // just scrolled out. It stops at the head, whose prev would lead to the last item.
        for (int i = 0; i < lines && item && lb->firstVisible != lb->items; ++i) {
            ListBoxInvalidateItem(item);
            if (item == lb->items) break;
            item = item->prev;
        }
    }
    if (winId == 2) ListBoxInvalidateVisible(lb);
    RenderListBox(lb, 1);
}

// n just reserves room; more entries may follow.
void BeginNameList(int n) {
    for (NameEntry& e : NameList) std::free(e.text);
    NameList.clear();
    NameList.reserve(n > 0 ? static_cast<std::size_t>(n) : 0);
    NameListTotal = 0;
}

// Stores a copy, so the caller keeps its text. Terminators count towards the limit: at a total of
// 65530 a text of four characters still fits and one of five is refused.
void AddToNameList(const char* text, DWORD_PTR tag) {
    if (!text) return;
    const std::size_t size = std::strlen(text) + 1;
    // The packed block's total and each entry's size are 16-bit: a text that would overflow them is refused.
    if (size > 0xFFFF || NameListTotal + size > 0xFFFF || NameList.size() >= 0xFFFF) {
        ClientDebugLog("#dName list full, \"%s\" left out", text);
        return;
    }
    NameList.push_back({CopyString(text), static_cast<WORD>(size), tag});
    NameListTotal += static_cast<DWORD>(size);
}

// Packs the texts one after another with their terminators, so "bc" and "a" sorted take 5 bytes:
// a, 0, b, c, 0. The block goes to desc, replacing its old names, or is dropped when desc is null;
// either way the name list is empty afterwards. Tags are not carried over.
void SortNameList(ListBoxDesc* desc, BYTE sort) {
    std::vector<int> order(NameList.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    if (sort) ShellSortIndices(order, [](int i) { return NameList[static_cast<std::size_t>(i)].text; });
    // At least one byte is requested, because malloc(0) may return null.
    auto* block = static_cast<char*>(std::malloc(NameListTotal ? NameListTotal : 1));
    std::size_t at = 0;
    for (int i : order) {
        const NameEntry& e = NameList[static_cast<std::size_t>(i)];
        if (block) std::memcpy(block + at, e.text, e.size);
        at += e.size;
    }
    if (desc) {
        std::free(desc->names);
        desc->names = block;
        desc->nameCount = static_cast<WORD>(NameList.size());
        desc->namesSize = NameListTotal;
    } else {
        std::free(block);
    }
    BeginNameList(0);
}

// Searches twice, first to count for the reservation and then to add. Directories that match are
// added too, and with no match the name list is left empty.
void CollectFileNames(const char* pattern) {
    WIN32_FIND_DATAA found;
    int count = 0;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do ++count;
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    BeginNameList(count);
    search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do AddToNameList(found.cFileName, 0);
    while (FindNextFileA(search, &found));
    FindClose(search);
}

void ListBoxFillFromNameList(ListBox* lb) {
    if (!lb) return;
    const char* block = lb->desc.names;
    const std::size_t size = lb->desc.namesSize;
    std::size_t at = 0;
    for (int i = 0; block && i < lb->desc.nameCount && at < size; ++i) {
        const void* end = std::memchr(block + at, 0, size - at);
        if (!end) break;  // a text without its end is not read past the block
        ListBoxAddItem(lb, reinterpret_cast<DWORD_PTR>(CopyString(block + at)), 0);
        at = static_cast<std::size_t>(static_cast<const char*>(end) - block) + 1;
    }
    // The block is used up: clearing the pointer keeps DestroyListBox from freeing it again, and a
    // second fill adds nothing.
    std::free(lb->desc.names);
    lb->desc.names = nullptr;
    lb->desc.nameCount = 0;
    lb->desc.namesSize = 0;
    RenderListBox(lb, 1);
}

// Rebuilds the list, so item pointers held elsewhere become invalid and the line images are made
// anew. The texts must be packed before ListBoxClear frees the originals.
void ListBoxSort(ListBox* lb) {
    if (!lb || lb->desc.type >= 2) return;
    BeginNameList(static_cast<int>(lb->itemCount));
    for (ListBoxItem* i = lb->items; i; i = i->next) AddToNameList(reinterpret_cast<const char*>(i->data), 0);
    SortNameList(&lb->desc, 1);
    ListBoxClear(lb, 0);
    ListBoxFillFromNameList(lb);
}

// Deletes pairs, but not the texts in it, and returns a new[] array the caller deletes. The pairs
// (7, "b") and (3, "A") give 3, 7; a null text sorts as an empty one.
DWORD_PTR* SortPairsByText(ValueTextPair* pairs, int n) {
    if (!pairs || n <= 0) {
        delete[] pairs;
        return nullptr;
    }
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
    ShellSortIndices(order, [pairs](int i) { return pairs[i].text ? pairs[i].text : ""; });
    auto* values = new DWORD_PTR[static_cast<std::size_t>(n)];
    for (int i = 0; i < n; ++i) values[i] = pairs[order[static_cast<std::size_t>(i)]].value;
    delete[] pairs;
    return values;
}

// Expects the items to stand in the order of the sorted texts already. The old data is overwritten
// without being freed, and items beyond n keep theirs.
void ListBoxAssignSortedData(ListBox* lb, ValueTextPair* pairs, int n) {
    if (!lb || !pairs) {
        delete[] pairs;
        return;
    }
    DWORD_PTR* values = SortPairsByText(pairs, n);
    ListBoxItem* item = lb->items;
    for (int i = 0; values && i < n && item; ++i, item = item->next) item->data = values[i];
    delete[] values;
}

// ---- The mouse wheel -----------------------------------------------------------------------

namespace {

void Wheel(int delta, bool up) {
    // 240 gives two lines either way, 0 counts as one, and less than a full 120 gives none, which
    // the scroll functions ignore.
    const int lines = delta == 0 ? 1 : (delta < 0 ? -delta : delta) / 120;
    WindowRec* win = WinUnderMouse();
    // Over a window that has lists, but off them, the wheel does nothing and does not reach the
    // hook.
    if (win && win->listBoxes) {
        if (ListBox* lb = ListBoxUnderMouse(win)) {
            if (up)
                ListBoxScrollUp(lb, lines);
            else
                ListBoxScrollDown(lb, lines);
        }
    } else if (WinToolkit.wheel) {
        WinToolkit.wheel(up, lines);
    }
}

}  // namespace

void WheelScrollUp(int delta) { Wheel(delta, true); }

void WheelScrollDown(int delta) { Wheel(delta, false); }

// ---- Windows made of one list ---------------------------------------------------------------

WindowRec* CreateListWin(DWORD id, int width, int height, int x, int y, BYTE kind, BYTE font, WinEventFn callback) {
    WindowRec* win = CreateWin(NewWindowDesc(id, x, y, width, 0, callback), nullptr);
    const BitmapFont* f = FontOf(font);
    // Zeroed, so the list sits at the window's own corner and has id 0.
    auto* box = new ListBoxDesc{};
    box->kind = kind;
    box->font = font;
    box->lineHeight = static_cast<WORD>((f ? f->lineHeight : 0) + 2);
    box->width = static_cast<WORD>(width);
    // Set as fixedHeight and not height, so that CreateListBox still fits the list to the screen
    // and gives the window its height.
    if (height) box->fixedHeight = static_cast<WORD>(height);
    CreateListBox(win, box);
    return win;
}

void RemoveListBox(WindowRec* win, ListBox* lb) {
    if (!win || !lb || !win->listBoxes) return;
    // Unlinking reads the list's own links, so it must come before the deletion.
    UnlinkFromList(win->listBoxes, lb);
    if (win->listBoxCount) --win->listBoxCount;
    DestroyListBox(lb);
}

void DestroyAllListBoxes(WindowRec* win) {
    while (win && win->listBoxes) RemoveListBox(win, win->listBoxes);
}

ListBox* FindListBox(WindowRec* win, DWORD id) {
    for (ListBox* lb = win ? win->listBoxes : nullptr; lb; lb = lb->next)
        if (lb->desc.id == id) return lb;
    return nullptr;
}
