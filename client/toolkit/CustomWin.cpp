/*
 * Keeps the open windows and runs them once a frame: ProcessWinMouse finds what lies under the
 * pointer, turns button and pointer changes into events and then draws the windows from bottom to
 * top. WinList and ZWinList hold the same windows, the second in drawing order; Pass carries hover
 * and drag state between frames and WinClk the target of the current press. WinSendEvent offers an
 * event to the window's callback first and to WinDefaultEvent if it was not handled. A callback
 * may close windows, so later steps ask WasDestroyed, IsOpen or WinClk before they go on.
 */
#include "client/toolkit/CustomWin.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/InputManage.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/HoverText.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/DrawWatch.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/window.h"

WinToolkitHooks WinToolkit{};
BYTE ConsoleOpen = 0;
BYTE ConsoleSlideState = 0;
ListBox* ConsoleListBox = nullptr;
WindowRec* WinList = nullptr;
// Index 0 is drawn first and the last entry lies on top. The array and ZWinCount must change
// together, as the array has no end mark.
WindowRec** ZWinList = nullptr;
int ZWinCount = 0;
WindowRec* ModalWin = nullptr;
WinEventFn DefaultWinCallback = nullptr;
BYTE Trans2D = 1;
// What the button went down on. ForgetWindow clears it with its window, which is how the drag and
// release code learns that a callback closed the window.
WinClkRecord WinClk = {};
BYTE MouseOverWin = 0;
BYTE MouseCapturedByWin = 0;
BYTE KeepListAtEnd = 0;
ListBoxHitRecord ListBoxHit = {};
WinPosition MultiChatWinPos = {0, 0}, AmountWinPos = {0, 0};

namespace {

// The mouse pass's state between frames.
struct PassState {
    WindowRec* window = nullptr;    // under the pointer this frame
    WinControl* control = nullptr;
    ListBox* listBox = nullptr;
    BYTE leftHeld = 0, rightHeld = 0;
    int lastX = -1, lastY = -1;     // where the controls were last reset; x = -1 forces a reset
    DWORD pressTime = 0;            // a press on a scroll arrow or in a scroll column
    int dragX = 0, dragY = 0;       // the drag anchor
    int thumbAnchorY = 0;           // the thumb's y at the press
    int lastThumbY = -1;            // the pointer y of the last thumb step
};
PassState Pass;

// Milliseconds an arrow or scroll column must be held before it repeats; after that it scrolls one
// line in every pass.
constexpr DWORD kScrollRepeatDelay = 225;
// Pixels the pointer may stray from the scroll column before DragThumb lets go.
constexpr int kThumbDragSlack = 50;

// Windows destroyed while an event is being handled, so that the handler of
// an event never runs on a window its callback closed.
int EventDepth = 0;
// Addresses for comparison only: the windows are already deleted, so an entry must not be
// followed.
std::vector<WindowRec*> DestroyedInEvent;

// Keeps the record of destroyed windows while a caller still walks a window.
struct EventScope {
    EventScope() { ++EventDepth; }
    ~EventScope() {
        // Events nest, because a callback can send events itself. Only the outermost scope may
        // empty the record, since callers further out still have to ask about their window.
        if (--EventDepth == 0) DestroyedInEvent.clear();
    }
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;
};

bool WasDestroyed(WindowRec* win) {
    return std::find(DestroyedInEvent.begin(), DestroyedInEvent.end(), win) != DestroyedInEvent.end();
}

bool IsOpen(WindowRec* win) {
    // Compares addresses without reading win, so it can be asked about a window that has been
    // deleted.
    for (WindowRec* w = WinList; w; w = w->next)
        if (w == win) return true;
    return false;
}

// A window, its controls and list boxes no longer referenced by the pass.
void ForgetWindow(WindowRec* win) {
    // Cleared as a whole, because the control and list box in it belong to the window and go with
    // it.
    if (WinClk.window == win) WinClk = {};
    if (Pass.window == win) Pass.window = nullptr, Pass.control = nullptr, Pass.listBox = nullptr;
    if (ModalWin == win) ModalWin = nullptr;
}

void SendControlEvent(WindowRec* win, WinControl* control, ListBox* listBox, BYTE type, bool imageSize) {
    if (!control) return;
    // The size travels as the event's x and y. A control without an image sends 0, 0 when the
    // image size is asked for, and ShowControlState then leaves a thumb unpainted.
    const int w = imageSize ? (control->image ? control->image->width : 0) : control->width;
    const int h = imageSize ? (control->image ? control->image->height : 0) : control->height;
    WinSendEvent(win, control, listBox, nullptr, 3, type, w, h);
}

// The hidden flag of the up arrow stands for the whole scroll bar.
bool ScrollBarShown(const ListBox* lb) { return lb && !lb->up.hidden; }

bool InScrollColumn(const ListBox* lb) {
    // The column is as wide as the up arrow: a list at x 100, 200 wide with an arrow of 16, has it
    // from x 284. Only x is compared, so the caller must already know that the pointer is on the
    // list.
    return ScrollBarShown(lb) && MouseState.X >= lb->desc.x + lb->desc.width - lb->up.width;
}

bool IsPartOf(const ListBox* lb, const WinControl* c) {
    return lb && c && (c == &lb->up || c == &lb->down || c == &lb->thumb);
}

bool Behaves(const WindowRec* win, BYTE bits) { return win && (win->desc.behaviour & bits) != 0; }

// One line of a list towards up or down; a window that redraws on scrolling drops its images first.
void ScrollOneLine(WindowRec* win, ListBox* lb, bool up) {
    if (!lb) return;
    if (Behaves(win, kWinRedrawsOnScroll)) ListBoxInvalidateVisible(lb);
    if (up)
        ListBoxScrollUp(lb, 1);
    else
        ListBoxScrollDown(lb, 1);
}

const char* ItemText(const ListBox* lb, const ListBoxItem* item) {
    // Item data is read as text just for list types 0 and 1; the other types get null here.
    if (!lb || !item || lb->desc.type >= 2) return nullptr;
    return reinterpret_cast<const char*>(item->data);
}

// A window's backdrop: its frame, then its own draw step.
void DrawBackdrop(WindowRec* win) {
    const WindowDesc& d = win->desc;
    switch (d.frame) {
    case kWinFrameShaded: DrawFrame(d.x, d.y, d.width, d.height, 0, 0, 0, 32, 3); break;
    case kWinFrameDark: DrawFrame(d.x, d.y, d.width, d.height, 0, 0, 0, 8, 3); break;
    default: break;
    }
    if (d.drawExtra) d.drawExtra(win);
}

// A window's grip: the list grows or shrinks by the drag, the bottom edge stays.
void ResizeChatWindow(WindowRec* win, int dy) {
    ListBox* lb = win->listBoxes;
    const BitmapFont* font = lb ? FontOf(lb->desc.font) : nullptr;
    if (!lb || !font || !win->controls || !win->controls[0].image) return;
    // An upward drag has a negative dy, so a list 200 high dragged by -30 becomes 230. A result
    // below one line plus 2, or from 415 up, drops the whole step and leaves the drag anchor
    // alone, so the pointer has to come back into range first.
    const int height = lb->desc.height - dy;
    if (height < font->lineHeight + 2 || height >= 415) return;
    win->desc.height = static_cast<WORD>(win->desc.height - dy);
    lb->desc.height = static_cast<WORD>(win->desc.height - win->controls[0].image->height - 5);
    // The height has just lost dy, so moving by dy keeps y + height, the bottom edge, where it
    // was.
    MoveWin(win, 0, dy);
    RenderListBox(lb, 1);
    ListBoxInvalidateVisible(lb);
    RenderListBox(lb, 1);
    // The handler moves the anchor itself, because LeftHeld does not do so for a grip; without
    // this the same distance would be applied again in the next pass.
    Pass.dragX = MouseState.X;
    Pass.dragY = MouseState.Y;
}

// The look of a control in a state (0 normal, 1 highlighted, 2 pressed).
void ShowControlState(WindowRec* win, WinControl* c, int state, int w, int h) {
    static constexpr int kTextFonts[3] = {15, 16, 13};
    // Paints only on an image the control owns, as a shared one would change for its other users
    // too.
    if (c->text && c->image && c->ownsImage) {
        FillSurface(c->image->surface, Rgb16(0, 0, 0));
        UseFontOwnColours(kTextFonts[state], c->text);
        PrintFontText(kTextFonts[state], c->image, 5, -4, c->text, 1, 0);
    }
    int entry = -1;
    if (c->type <= 2 || (c->type >= 11 && c->type <= 19)) entry = c->type;
    // Types 20 to 28 share one row of the image table.
    if (c->type >= 20 && c->type <= 28) entry = 20;
    if (entry >= 0) {
        BLOCK* look = ControlImageTable[entry][state];
        if (look) {
            // Table images are shared. An owned image is freed before the swap, and ownsImage must
            // drop to 0, or DestroyWin would free the table's block.
            if (c->ownsImage) FreeBlock(c->image);
            c->image = look;
            c->ownsImage = 0;
        }
    } else if (c->type == 5 && w != 0 && h != 0 && c->image) {
        FillSurface(c->image->surface, Rgb16(240, 248, 79));
        if (Behaves(win, kWinOutlinedThumb)) {
            // The clip rectangle is global, so it is narrowed to the thumb's image for the outline
            // and then put back.
            const ClipRect2DRecord kept = ClipRect2D;
            SetClipRect(c->image->width, c->image->height, 0, 0);
            DrawRect(c->image->surface, 0, 0, c->image->width - 1, c->image->height - 1, Rgb16(8, 8, 8));
            ClipRect2D = kept;
        }
    }
}

void ClickListItem(WindowRec* win, ListBox* lb, ListBoxItem* item) {
    const char* text = ItemText(lb, item);
    if (!text) return;
    // The item goes with the window: what is needed of its text is copied first.
    const std::string line(text);
    if (WinToolkit.listItemClicked) WinToolkit.listItemClicked(win, line.c_str());
}

}  // namespace

// ---- Windows and controls -----------------------------------------------------------------

WindowDesc* NewWindowDesc(DWORD id, int x, int y, int w, int h, WinEventFn callback) {
    // CreateWin takes this over: it copies the description and deletes it.
    auto* desc = new WindowDesc{};
    desc->id = id;
    desc->x = x;
    desc->y = y;
    desc->width = static_cast<WORD>(w);
    desc->height = static_cast<WORD>(h);
    desc->callback = MakeWinCallback(callback);
    return desc;
}

WinControlTable* NewWinControlTable(BYTE count) { return new WinControlTable{count, new WinControl[count]{}}; }

WindowRec* CreateWin(WindowDesc* desc, WinControlTable* controls) {
    // The control table is taken over even when no window can be made, so the caller has nothing
    // to free in either case.
    if (!desc) {
        if (controls) delete[] controls->controls;
        delete controls;
        return nullptr;
    }
    auto* win = new WindowRec{};
    // An address reused from a window closed in this event is a new window.
    DestroyedInEvent.erase(std::remove(DestroyedInEvent.begin(), DestroyedInEvent.end(), win), DestroyedInEvent.end());
    win->desc = *desc;
    // The controls' positions are still relative to the window. It starts at 0, 0 so that the
    // MoveWin below adds the real position once to window and controls alike.
    win->desc.x = win->desc.y = 0;
    if (controls) {
        win->controlCount = controls->count;
        win->controls = new WinControl[win->controlCount]{};
        if (controls->controls)
            std::copy(controls->controls, controls->controls + controls->count, win->controls);
        const BitmapFont* font15 = FontOf(15);
        for (int i = 0; i < win->controlCount; ++i) {
            WinControl& c = win->controls[i];
            // An image that comes with the control stays its giver's; only the text images made
            // below are owned.
            c.ownsImage = 0;
            // These types take their size from their image; without one they keep the size given
            // and get no event.
            if (c.type == 0 || c.type == 3 || c.type == 4 || c.type == 6) {
                if (c.image) {
                    c.width = static_cast<WORD>(c.image->width);
                    c.height = static_cast<WORD>(c.image->height);
                    WinSendEvent(win, &c, nullptr, nullptr, 3, 5, c.width, c.height);
                }
            } else if (c.text) {
                c.height = static_cast<WORD>(font15 ? font15->lineHeight - 2 : 0);
                // ShowControlState prints the text 5 pixels in, so the extra 10 leave 5 on either
                // side.
                c.width = static_cast<WORD>(GetTextWidth(15, c.text) + 10);
                c.image = NewFilledBlock(c.width, c.height, Rgb16(0, 0, 0), false);
                c.ownsImage = c.image != nullptr;
                // Class 3, type 5 asks for the normal look, which paints the text onto the new
                // image.
                WinSendEvent(win, &c, nullptr, nullptr, 3, 5, c.width, c.height);
            } else {
                WinSendEvent(win, &c, nullptr, nullptr, 3, 5, c.width, c.height);
            }
        }
        // The first control with a layout mode sets it for itself and for those after it; the ones
        // before keep their places.
        for (int i = 0; i < win->controlCount; ++i)
            if (win->controls[i].layout) {
                LayoutWinControls(win, i, win->controlCount - 1, win->controls[i].layout);
                break;
            }
        // Only the array goes. The text and image pointers were copied, and the window's controls
        // now hold them.
        delete[] controls->controls;
        delete controls;
    }
    MoveWin(win, desc->x, desc->y);
    delete desc;
    AppendToList(WinList, win);
    // The window joins both lists before the order is rebuilt, because RebuildZWinList collects
    // layers 1 and 2 from WinList and the rest from ZWinList.
    auto** grown = new WindowRec*[ZWinCount + 1]{};
    std::copy(ZWinList, ZWinList + ZWinCount, grown);
    grown[ZWinCount] = win;
    delete[] ZWinList;
    ZWinList = grown;
    ++ZWinCount;
    RebuildZWinList(win);
    FindModalWin();
    return win;
}

void LayoutWinControls(WindowRec* win, int first, int last, int mode) {
    if (!win || first < 0 || last >= win->controlCount || first > last) return;
    WinControl* c = win->controls;
    if (mode == 1) {
        int total = 0;
        for (int i = first; i <= last; ++i) total += c[i].width + 5;
        // Centres the row, counting 5 pixels with each control: three controls 45 wide make 150,
        // so in a window of 400 the first starts at 125.
        c[first].x = win->desc.x + static_cast<int>((win->desc.width - total) * 0.5);
        for (int i = first + 1; i <= last; ++i) {
            c[i].x = c[i - 1].x + c[i - 1].width + 5;
            c[i].y = 2;
        }
    } else if (mode == 2) {
        const int gap = win->controlCount == 1 ? 0 : 10;
        int total = 0;
        for (int i = first; i <= last; ++i) total += c[i].width + gap;
        const int bottomEdge = WinFrameSet[7] ? WinFrameSet[7]->height : 0;
        for (int i = first; i <= last; ++i) {
            c[i].x = i == first ? static_cast<int>((win->desc.width - total) * 0.5) : c[i - 1].x + c[i - 1].width + gap;
            // Measured up from the bottom edge: window height 200, frame edge 10 and control
            // height 20 give y = 161.
            c[i].y = win->desc.height - bottomEdge - c[i].height - 9;
        }
    }
}

void MoveWin(WindowRec* win, int dx, int dy) {
    if (!win) return;
    win->desc.x += dx;
    win->desc.y += dy;
    // Controls and list boxes hold screen positions, so they have to move with the window. The
    // arrows and thumb of a list are not in the control array and are moved separately below.
    for (int i = 0; i < win->controlCount; ++i) {
        win->controls[i].x += dx;
        win->controls[i].y += dy;
    }
    for (ListBox* lb = win->listBoxes; lb; lb = lb->next) {
        lb->desc.x += dx;
        lb->desc.y += dy;
        for (WinControl* part : {&lb->up, &lb->down, &lb->thumb}) {
            part->x += dx;
            part->y += dy;
        }
    }
}

void CloseWin(WindowRec* win) {
    // A callback that closes the window again while it is being destroyed ends here, because the
    // window has already left WinList.
    if (!win || !IsOpen(win)) return;
    // Both lists lose the window before DestroyWin sends its event, so a callback that searches
    // them no longer finds it.
    UnlinkFromList(WinList, win);
    auto** shorter = new WindowRec*[ZWinCount > 1 ? ZWinCount - 1 : 1]{};
    int n = 0;
    for (int i = 0; i < ZWinCount; ++i)
        if (ZWinList[i] != win && n < ZWinCount - 1) shorter[n++] = ZWinList[i];
    delete[] ZWinList;
    ZWinList = shorter;
    ZWinCount = n;
    DestroyWin(win);
    FindModalWin();
}

void DestroyWin(WindowRec* win) {
    if (!win) return;
    while (ListBox* lb = win->listBoxes) {
        win->listBoxes = lb->next;
        DestroyListBox(lb);
    }
    win->listBoxCount = 0;
    if (win->desc.ownsBackground) FreeBlock(win->desc.background);
    win->desc.background = nullptr;
    for (int i = 0; i < win->controlCount; ++i) {
        WinControl& c = win->controls[i];
        if (c.ownsImage) FreeBlock(c.image);
        // The text is freed whether or not the image is owned, so it must come from malloc.
        std::free(c.text);
    }
    delete[] win->controls;
    win->controls = nullptr;
    win->controlCount = 0;
    ForgetWindow(win);
    // Class 1 tells the callback that the window is going. Its controls, lists and background are
    // gone by now; the rest of the description can still be read.
    WinSendEvent(win, nullptr, nullptr, nullptr, 1, 0, 0, 0);
    // Recorded only while a caller further up is inside an event. Outside of one, no scope would
    // end to clear the entry.
    if (EventDepth > 0) DestroyedInEvent.push_back(win);
    delete win;
}

void CloseAllWins() {
    std::vector<WindowRec*> all;
    // The windows are collected first because deleting them breaks the chain. With the global
    // lists emptied before the first DestroyWin, a callback that calls CloseWin on another of
    // these windows finds nothing, and no window is deleted twice.
    for (WindowRec* w = WinList; w; w = w->next) all.push_back(w);
    WinList = nullptr;
    delete[] ZWinList;
    ZWinList = nullptr;
    ZWinCount = 0;
    ModalWin = nullptr;
    MouseCapturedByWin = 0;
    for (WindowRec* w : all) DestroyWin(w);
}

WindowRec* FindWin(DWORD id) {
    for (WindowRec* w = WinList; w; w = w->next)
        if (w->desc.id == id) return w;
    return nullptr;
}

void UnhideWin(DWORD id) {
    if (WindowRec* w = FindWin(id)) w->desc.hidden = 0;
}

WindowRec* WinUnderMouse() {
    const int px = MouseState.X, py = MouseState.Y;
    WindowRec* found = nullptr;
    // Goes from the top down, so of overlapping windows the one in front wins.
    for (int i = ZWinCount - 1; i >= 0 && !found; --i) {
        WindowRec* w = ZWinList[i];
        if (!w || w->desc.hidden) continue;
        if (w->desc.x <= px && px <= w->desc.x + w->desc.width && w->desc.y <= py && py <= w->desc.y + w->desc.height)
            found = w;
    }
    // While the console is open, a hit on a window that does not slide down counts as no hit.
    if (ConsoleOpen && found && !Behaves(found, kWinSlidesDown)) return nullptr;
    return found;
}

WinControl* ControlUnderMouse(WindowRec* win) {
    if (!win) return nullptr;
    const int px = MouseState.X, py = MouseState.Y;
    // DrawWindow draws controls in index order, so of overlapping ones the last is on top and is
    // tried first.
    for (int i = win->controlCount - 1; i >= 0; --i) {
        WinControl& c = win->controls[i];
        if (!c.hidden && c.x <= px && px <= c.x + c.width - 1 && c.y <= py && py <= c.y + c.height - 1) return &c;
    }
    return nullptr;
}

WinControl* FindControlByType(WindowRec* win, BYTE type) {
    if (!win) return nullptr;
    for (int i = 0; i < win->controlCount; ++i)
        if (win->controls[i].type == type) return &win->controls[i];
    return nullptr;
}

WindowRec* TopWin() {
    if (ZWinCount == 0) return nullptr;
    WindowRec* last = ZWinList[ZWinCount - 1];
    // Layer 1 windows sit at the end of the order. One there is passed over for the window below
    // it, if there is one.
    if (last && last->desc.layer == 1 && ZWinCount >= 2) return ZWinList[ZWinCount - 2];
    return last;
}

void RebuildZWinList(WindowRec* win) {
    WinSendEvent(win, nullptr, nullptr, nullptr, 0, 0, 0, 0);
    const int count = ZWinCount;
    auto** list = new WindowRec*[count > 0 ? count : 1]{};
    // Refuses an index outside the array, so a wrong count costs a window its place instead of
    // overwriting memory.
    auto place = [&](int index, WindowRec* w, const char* code) {
        if (index < 0 || index > count - 1) {
            ClientDebugLog("#dJESUS FUCKiNG CHRiST #a[%s] ZWinList memory overrun", code);
            MessageBeep(0xFFFFFFFF);
            return;
        }
        list[index] = w;
    };
    // Layer 2 fills the order from the bottom and layer 1 from the top; win takes the highest
    // place left, and the others keep their order in between. With A in layer 2, B and C ordinary,
    // D in layer 1 and win = B, the order A B C D becomes A C B D.
    int bottom = 0;
    for (WindowRec* w = WinList; w; w = w->next)
        if (w->desc.layer == 2) place(bottom++, w, "003");
    int top = count - 1;
    for (WindowRec* w = WinList; w; w = w->next)
        if (w->desc.layer == 1) place(top--, w, "004");
    int middle = bottom;
    for (int i = 0; i < count; ++i) {
        WindowRec* w = ZWinList[i];
        if (!w || w->desc.layer == 1 || w->desc.layer == 2) continue;
        if (w == win)
            place(top, w, "002");
        else
            place(middle++, w, "001");
    }
    delete[] ZWinList;
    ZWinList = list;
    FindModalWin();
}

void FindModalWin() {
    // Of several layer 3 windows the topmost is the modal one, so closing it passes the role to
    // the next.
    ModalWin = nullptr;
    for (int i = ZWinCount - 1; i >= 0 && !ModalWin; --i)
        if (ZWinList[i] && ZWinList[i]->desc.layer == 3) ModalWin = ZWinList[i];
}

WinEventFn MakeWinCallback(WinEventFn fn) { return fn; }

BYTE CloseWinByKey(WindowRec* win) {
    CloseWin(win);
    return 1;
}

void DrawFrame(int x, int y, int w, int h, int r, int g, int b, int transparency, int mode) {
    if (DrawWatch) DrawWatch->Shade(x, y, w, h);
    if (!Trans2D) {
        // Without translucency only mode 2 keeps its colour; the other modes are filled with a
        // near-black grey.
        if (BackBlock) FillRect(BackBlock->surface, x, y, w, h, mode == 2 ? Rgb16(r, g, b) : Rgb16(8, 8, 8));
        return;
    }
    Video3D.SetAlphaBlending(mode);
    const bool depthWrites = ZWriteCache != 0;
    // Depth writing is off while the box is drawn, so that it leaves nothing in the depth buffer
    // for later drawing to be tested against.
    if (depthWrites && D3DDevice) {
        D3DDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
        ZWriteCache = 0;
    }
    // The box takes the complement of the transparency: 32 is passed on as 223.
    DrawTranslucentBox(x, y, w, h, r, g, b, 255 - transparency);
    if (D3DDevice) {
        D3DDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
        ZWriteCache = 1;
    }
    Video3D.SetAlphaBlending(0);
}

void RefreshAllListBoxes() {
    for (WindowRec* w = WinList; w; w = w->next)
        if (w->listBoxes) {
            ListBoxInvalidateAll(w->listBoxes);
            RenderListBox(w->listBoxes, 0);
        }
}

void AllocWinControls(WindowRec* win, int n) {
    // The limit of 255 is what controlCount, a BYTE, can hold.
    if (!win || n < 0 || n > 255) return;
    // The old array goes without the texts and images its controls point to, so this belongs
    // before the controls own any.
    delete[] win->controls;
    win->controls = new WinControl[n]{};
    win->controlCount = static_cast<BYTE>(n);
}

void SetWinControl(WindowRec* win, int i, BYTE type, BLOCK* image) {
    if (!win || i < 0 || i >= win->controlCount) return;
    WinControl& c = win->controls[i];
    c.type = type;
    c.image = image;
    if (image) {
        c.width = static_cast<WORD>(image->width);
        c.height = static_cast<WORD>(image->height);
    }
}

int WinToolkitReady() { return 1; }

// ---- Events ----------------------------------------------------------------------------------

void WinSendEvent(WindowRec* win, WinControl* control, ListBox* listBox, ListBoxItem* item, BYTE cls, BYTE type,
                  std::int32_t x, std::int32_t y) {
    if (!win) return;
    // Keeps the record of destroyed windows until the test after the callback, even for an event
    // sent outside the mouse pass.
    EventScope scope;
    BYTE handled = 0;
    WinEventFn callback = win->desc.callback;
    if (callback && callback != DefaultWinCallback) handled = callback(win, control, listBox, item, cls, type, x, y);
    // A non-zero result keeps the default handling away. A window that its callback closed is no
    // longer there to handle anything.
    if (!handled && !WasDestroyed(win)) WinDefaultEvent(win, control, listBox, item, cls, type, x, y);
}

BYTE WinDefaultEvent(WindowRec* win, WinControl* control, ListBox* listBox, ListBoxItem* item, BYTE cls, BYTE type,
                     std::int32_t x, std::int32_t y) {
    if (!win) return 0;
    switch (cls) {
    case 2: DrawBackdrop(win); return 1;
    case 3:
        if (!control) return 0;
        // In a type 3 event y is the distance dragged, not a place.
        if (type == 3 && Behaves(win, kWinGripResizes) && control->type == 4) {
            ResizeChatWindow(win, y);
            return 1;
        }
        if (type == 4 || type == 5 || type == 6) {
            // Event types 4, 5 and 6 become the states 1, 0 and 2: highlighted, normal and
            // pressed.
            ShowControlState(win, control, type == 4 ? 1 : type == 5 ? 0 : 2, x, y);
            return 1;
        }
        return 0;
    case 5:
        if (!listBox || !item) return 0;
        if (type == 4 && listBox->desc.kind != 2 && listBox->desc.type == 0) {
            // The highlight ends where the scroll bar begins; a hidden bar takes no width.
            const int scroll = ScrollBarShown(listBox) ? listBox->up.width : 0;
            DrawFrame(x, y, listBox->desc.width - scroll, listBox->desc.lineHeight, 0, 0, 250, 128, 3);
            UseFontOwnColours(listBox->desc.font, ItemText(listBox, item));
            PrintFontTextShadow(listBox->desc.font, BackBlock, x + 4, y - 1, ItemText(listBox, item), 1, 0);
            return 1;
        }
        if (type == 5 && listBox->desc.type < 2) {
            const WORD magenta = Rgb16(255, 0, 255);
            // The old image is dropped first. If no new one can be made, the item is left without
            // and the event still counts as handled.
            ListBoxInvalidateItem(item);
            item->image = NewFilledBlock(listBox->desc.width, listBox->desc.lineHeight, magenta, true);
            if (item->image) {
                UseFontOwnColours(listBox->desc.font, ItemText(listBox, item));
                PrintFontText(listBox->desc.font, item->image, 4, -1, ItemText(listBox, item), 1, 0);
            }
            return 1;
        }
        if (type == 7) {
            ClickListItem(win, listBox, item);
            return 1;
        }
        return 0;
    default: return 0;
    }
}

void ResetWinControls(WindowRec* win) {
    if (!win) return;
    // Any of these events may close the window. The scope keeps that on record, so the loops can
    // stop before they touch a deleted control or list.
    EventScope scope;
    for (int i = 0; i < win->controlCount; ++i) {
        SendControlEvent(win, &win->controls[i], nullptr, 5, false);
        if (WasDestroyed(win)) return;
    }
    for (ListBox* lb = win->listBoxes; lb;) {
        ListBox* next = lb->next;
        for (WinControl* part : {&lb->up, &lb->down, &lb->thumb}) {
            SendControlEvent(win, part, lb, 5, false);
            if (WasDestroyed(win)) return;
        }
        lb = next;
    }
}

void EndThumbDrag(WindowRec* win, ListBox* listBox, WinControl* control) {
    if (win && listBox && control && control->type == 5) ListBoxSyncThumb(listBox, 1, 0);
}

// ---- The mouse pass ----------------------------------------------------------------------

namespace {

void HitTest() {
    Pass.window = WinUnderMouse();
    Pass.control = nullptr;
    Pass.listBox = nullptr;
    if (!Pass.window) return;
    Pass.control = ControlUnderMouse(Pass.window);
    Pass.listBox = ListBoxUnderMouse(Pass.window);
    // The window's own controls come before the arrows and thumb of a list.
    if (Pass.listBox && !Pass.control) Pass.control = ListBoxPartUnderMouse(Pass.listBox);
    if (Pass.control) WinSendEvent(Pass.window, Pass.control, Pass.listBox, nullptr, 3, 0, 0, 0);
    // The window is tested again because the event above may have closed it, and ForgetWindow then
    // set it to null. Under the busy cursor, a window with lists loses both hover and press.
    if (Pass.window && Pass.window->listBoxes && BusyCursor) {
        Pass.control = nullptr;
        Pass.listBox = nullptr;
        WinClk = {};
    }
}

void PointerMoved() {
    if (MouseState.X == Pass.lastX && MouseState.Y == Pass.lastY) return;
    // Works on a copy, because a callback may open, close or reorder windows; the IsOpen test
    // skips those closed on the way.
    std::vector<WindowRec*> all(ZWinList, ZWinList + ZWinCount);
    for (WindowRec* w : all)
        if (IsOpen(w)) ResetWinControls(w);
    if (!Pass.window || !IsOpen(Pass.window)) return;
    ResetWinControls(Pass.window);
    if (Pass.control && Pass.control->image && IsOpen(Pass.window)) {
        // Without a press the control under the pointer is highlighted. During one, just the
        // pressed control reacts, so sliding onto another leaves that one normal.
        if (!WinClk.control)
            SendControlEvent(Pass.window, Pass.control, Pass.listBox, 4, true);
        else if (Pass.control == WinClk.control)
            SendControlEvent(Pass.window, Pass.control, Pass.listBox, 6, true);
    }
    Pass.lastX = MouseState.X;
    Pass.lastY = MouseState.Y;
}

void LeftReleased() {
    MouseCapturedByWin = 0;
    EndThumbDrag(WinClk.window, WinClk.listBox, WinClk.control);
    if (!WinClk.control) {
        if (WinClk.window && WinClk.window->listBoxes && WinClk.window->listBoxes->desc.kind == 2)
            WinSendEvent(WinClk.window, nullptr, nullptr, nullptr, 2, 7, MouseState.X, MouseState.Y);
        ListBox* lb = Pass.listBox;
        // A press and its release must meet on the same list; a press that slid over from
        // elsewhere does nothing.
        if (lb && lb == WinClk.listBox && !IsPartOf(lb, Pass.control)) {
            // A click above the thumb scrolls up one line, one below its top scrolls down.
            if (InScrollColumn(lb)) {
                if (!WinClk.window)
                    ClientDebugLog("Error accediendo a WinClk sobre slot %d",
                                   static_cast<int>(reinterpret_cast<std::intptr_t>(lb)));
                else
                    ScrollOneLine(WinClk.window, lb, MouseState.Y < lb->thumb.y);
            } else if (ListBoxHitRecord* hit = ListBoxItemUnderMouse(lb)) {
                WinSendEvent(WinClk.window, nullptr, lb, hit->item, 5, 7, hit->relX, hit->relY);
            }
        }
    } else {
        KeepListAtEnd = 0;
        // Forces the next PointerMoved to redraw the controls, even if the pointer rests, so that
        // the pressed look goes away.
        Pass.lastX = -1;
        // A press counts as a click only when the button comes up over the same control.
        if (Pass.control == WinClk.control) {
            WinSendEvent(WinClk.window, WinClk.control, WinClk.listBox, nullptr, 3, 7, 0, 0);
            // A callback that closed its window ended the click (DestroyWin cleared WinClk).
            if (WinClk.control) {
                const BYTE t = WinClk.control->type;
                if (t == 1 || t == 2) {
                    ScrollOneLine(WinClk.window, WinClk.listBox, t == 1);
                } else if (t == 5) {
                    if (ListBox* lb = WinClk.listBox) {
                        ListBoxInvalidateAll(lb);
                        WinSendEvent(lb->window, nullptr, lb, lb->firstVisible, 5, 14, 0, 0);
                    }
                } else if (!(t == 0 || t == 3 || t == 4 || (t >= 11 && t <= 52))) {
                    // Reached by types 6 to 10 and those above 52: a click on such a control
                    // closes the window.
                    CloseWin(WinClk.window);
                }
            }
        }
    }
    // Cleared last, since the steps above still read the target of the press.
    WinClk = {};
    Pass.leftHeld = 0;
}

void LeftPressed() {
    Pass.leftHeld = 1;
    if (!Pass.window) return;
    // Set before any event is sent, so that ForgetWindow can clear it if a callback closes the
    // window.
    WinClk = {Pass.window, Pass.control, Pass.listBox};
    ListBox* lb = Pass.listBox;
    if (!Pass.control) {
        if (lb && InScrollColumn(lb)) {
            MouseCapturedByWin = 1;
            Pass.pressTime = GetTickCount();
        } else if (ListBoxHitRecord* hit = lb ? ListBoxItemUnderMouse(lb) : nullptr) {
            MouseCapturedByWin = 1;
            WinSendEvent(Pass.window, nullptr, lb, hit->item, 5, 6, hit->relX, hit->relY);
        }
        return;
    }
    MouseCapturedByWin = 1;
    const BYTE t = Pass.control->type;
    if (t == 1 || t == 2) Pass.pressTime = GetTickCount();
    if (t == 3 || t == 4 || t == 5) {
        Pass.dragX = MouseState.X;
        Pass.dragY = MouseState.Y;
        if (lb) {
            Pass.thumbAnchorY = lb->thumb.y;
            // No pointer position equals this at the start, so the first DragThumb of the press
            // does a full step.
            Pass.lastThumbY = -1;
        }
        ListBox* first = Pass.window->listBoxes;
        // A grip pressed while the list shows its end, or has no thumb, keeps it at the end until
        // the release.
        if (first && first->desc.type == 1 && t == 4 && (ListBoxAtEnd(first) || first->thumb.hidden)) KeepListAtEnd = 1;
    }
    SendControlEvent(Pass.window, Pass.control, lb, 6, true);
}

void DragThumb() {
    ListBox* lb = WinClk.listBox;
    if (!lb) return;
    WinControl& thumb = lb->thumb;
    if (MouseState.Y != Pass.lastThumbY) {
        WinSendEvent(WinClk.window, WinClk.control, lb, nullptr, 3, 3, MouseState.X - Pass.dragX,
                     MouseState.Y - Pass.dragY);
        // The callback may have closed the window; lb and thumb would then point into freed
        // memory.
        if (!WinClk.listBox) return;
        // Counted from the place at the press, not from the last step, so clamping does not add
        // up. Anchor 120, pressed at y 130, pointer now at 150: the thumb goes to 140.
        thumb.y = Pass.thumbAnchorY + (MouseState.Y - Pass.dragY);
        if (Behaves(WinClk.window, kWinRedrawsOnScroll)) ListBoxInvalidateVisible(lb);
        ListBoxSyncThumb(lb, 0, 0);
        // The thumb stays between the arrows: for a list at y 100, 200 high, with arrows of 16 and
        // a thumb of 20, it may stand from 116 to 264.
        const int low = lb->desc.y + lb->up.height;
        const int high = lb->desc.y + lb->desc.height - lb->down.height - thumb.height;
        thumb.y = std::max(low, std::min(thumb.y, high));
        WinSendEvent(lb->window, nullptr, lb, lb->firstVisible, 5, 14, 0, 0);
        Pass.lastThumbY = MouseState.Y;
    }
    if (!WinClk.listBox) return;
    const int px = MouseState.X, py = MouseState.Y;
    const ListBoxDesc& d = lb->desc;
    if (py < d.y - kThumbDragSlack || py > d.y + d.height + kThumbDragSlack ||
        px < d.x + d.width - lb->up.width - kThumbDragSlack || px > d.x + d.width + kThumbDragSlack) {
        // Ends the drag although the button is still down. The window stays in WinClk, but without
        // a control the later passes no longer move the thumb.
        WinClk.control = nullptr;
        WinClk.listBox = nullptr;
    }
}

void LeftHeld() {
    const DWORD now = GetTickCount();
    if (!WinClk.control) {
        ListBox* lb = Pass.listBox;
        if (!lb || IsPartOf(lb, Pass.control)) return;
        // Unsigned subtraction gives the right span even when the tick count wraps round to 0.
        if (InScrollColumn(lb) && now - Pass.pressTime > kScrollRepeatDelay)
            ScrollOneLine(Pass.window, lb, MouseState.Y < lb->thumb.y);
        // Sent in every pass while the button is held, so a pointer drawn along the list reports
        // the items it crosses.
        if (Pass.window && IsOpen(Pass.window))
            if (ListBoxHitRecord* hit = ListBoxItemUnderMouse(lb))
                WinSendEvent(Pass.window, nullptr, lb, hit->item, 5, 6, hit->relX, hit->relY);
        return;
    }
    if (Pass.control == WinClk.control) SendControlEvent(WinClk.window, WinClk.control, WinClk.listBox, 6, true);
    // The event just sent may have closed the window, and WinClk is then empty.
    if (!WinClk.control) return;
    const int dx = MouseState.X - Pass.dragX, dy = MouseState.Y - Pass.dragY;
    switch (WinClk.control->type) {
    case 1:
    case 2:
        if (now - Pass.pressTime > kScrollRepeatDelay)
            ScrollOneLine(WinClk.window, WinClk.listBox, WinClk.control->type == 1);
        break;
    case 3: {
        if (dx == 0 && dy == 0) break;
        WindowRec* w = WinClk.window;
        WinSendEvent(w, WinClk.control, WinClk.listBox, nullptr, 3, 3, dx, dy);
        // The handler may have closed the window; then w must not be moved.
        if (WinClk.window != w) break;
        MoveWin(w, dx, dy);
        if (w->desc.dragged) w->desc.dragged(w);
        // The window has followed the pointer, so the next distance counts from here.
        Pass.dragX = MouseState.X;
        Pass.dragY = MouseState.Y;
        break;
    }
    case 4:
        if (dx != 0 || dy != 0) WinSendEvent(WinClk.window, WinClk.control, WinClk.listBox, nullptr, 3, 3, dx, dy);
        break;
    case 5: DragThumb(); break;
    default: break;
    }
}

void RightButton() {
    const BYTE down = MouseState.RightDown;
    if (Pass.rightHeld && !down) {
        // rightHeld is the state of the pass before, so a difference from the button now marks the
        // release here and the press below.
        Pass.rightHeld = 0;
        if (!WinClk.control) {
            if (ListBoxHitRecord* hit = Pass.listBox ? ListBoxItemUnderMouse(Pass.listBox) : nullptr)
                WinSendEvent(WinClk.window, nullptr, Pass.listBox, hit->item, 5, 8, hit->relX, hit->relY);
        } else {
            // Type 5 brings back the normal look that the press had changed to type 6.
            SendControlEvent(WinClk.window, WinClk.control, WinClk.listBox, 5, false);
            Pass.lastX = -1;
        }
        MouseCapturedByWin = 0;
        WinClk = {};
    } else if (!Pass.rightHeld && down) {
        Pass.rightHeld = 1;
        if (!Pass.window) return;
        WinClk = {Pass.window, Pass.control, Pass.listBox};
        if (!Pass.control) {
            if (ListBoxHitRecord* hit = Pass.listBox ? ListBoxItemUnderMouse(Pass.listBox) : nullptr)
                WinSendEvent(Pass.window, nullptr, Pass.listBox, hit->item, 5, 10, hit->relX, hit->relY);
        } else {
            MouseCapturedByWin = 1;
            SendControlEvent(Pass.window, Pass.control, Pass.listBox, 6, true);
        }
    } else if (Pass.rightHeld && down) {
        MouseCapturedByWin = 1;
    }
}

void DoubleClick() {
    if (!MouseState.LeftDouble) return;
    // Taken off at once, so that one double click is handled in one pass only.
    MouseState.LeftDouble = 0;
    // A press made in this same pass names the window; otherwise it is the one under the pointer.
    WindowRec* target = WinClk.window ? WinClk.window : Pass.window;
    if (!Pass.listBox) {
        if (Pass.control) WinSendEvent(target, Pass.control, nullptr, nullptr, 3, 9, 0, 0);
    } else if (ListBoxHitRecord* hit = ListBoxItemUnderMouse(Pass.listBox)) {
        WinSendEvent(target, nullptr, Pass.listBox, hit->item, 5, 9, hit->relX, hit->relY);
    }
}

// The console slides 20 pixels a frame; false when it is wholly above the screen.
bool SlideConsole(WindowRec* console) {
    const int height = console->desc.height;
    if (ConsoleSlideState == 1) {
        ConsoleOpen = 1;
        MoveWin(console, 0, 20);
        // The last step may go too far and is taken back: from y -5 the console moves to 15 and
        // then to 0.
        if (console->desc.y > 0) {
            MoveWin(console, 0, -console->desc.y);
            ConsoleSlideState = 0;
        } else {
            if (WinToolkit.focusChat) WinToolkit.focusChat();
        }
        InputLine.fieldY = console->desc.y + height - 20;
        // Brings the console to the front of its layer while it comes down.
        RebuildZWinList(console);
    } else if (ConsoleSlideState == 2) {
        ConsoleOpen = 0;
        MoveWin(console, 0, -20);
        if (console->desc.y <= -height) {
            // With a height of 240, a step from -230 to -250 is corrected to -240, just above the
            // screen.
            MoveWin(console, 0, -height - console->desc.y);
            ConsoleSlideState = 0;
        }
        if (GameInput.GetFocus() == 0 && WinToolkit.focusForScreen) WinToolkit.focusForScreen();
    }
    return console->desc.y > -height;
}

bool TakeKey(UINT vk) {
    if (!KeyDown[vk]) return false;
    // Clearing the key makes one press count once and hides it from code that looks at KeyDown
    // later.
    KeyDown[vk] = 0;
    return true;
}

// Enter, then Escape, of the modal window; true when they closed or accepted it.
bool ModalKeys(WindowRec* win) {
    const WinKeyFn enter = win->desc.enterKey, escape = win->desc.escapeKey;
    // A handler that returns 0 must leave the window open, because the same window may go to the
    // Escape handler next.
    if (enter && TakeKey(VK_RETURN) && enter(win)) return true;
    if (escape && TakeKey(VK_ESCAPE) && escape(win)) return true;
    return false;
}

void DrawListBox(WindowRec* win, ListBox* lb) {
    IDirectDrawSurface7* back = BackBlock->surface;
    WinSendEvent(win, nullptr, lb, nullptr, 4, 11, 0, 0);
    if (WasDestroyed(win)) return;
    // Lists of type 2 have no text of their own to show: each line in sight is handed to the
    // window with the place to draw it.
    if (lb->desc.type == 2) {
        int lineY = lb->desc.y;
        ListBoxItem* item = lb->firstVisible;
        for (int i = 0; item && i < lb->visibleLines && lineY < lb->desc.y + lb->desc.height; ++i) {
            // Read before the event, as the handler may remove the item.
            ListBoxItem* next = item->next;
            WinSendEvent(win, nullptr, lb, item, 5, 13, lb->desc.x, lineY);
            if (WasDestroyed(win)) return;
            lineY += lb->desc.lineHeight;
            item = next;
        }
    }
    if (lb->image) BlitClipped(lb->image->surface, back, 0, 0, lb->desc.width, lb->desc.height, lb->desc.x, lb->desc.y, 1);
    if (ScrollBarShown(lb)) {
        const WinControl& up = lb->up;
        // Fills the channel between the arrows: an up arrow at y 100, 16 high, and a down arrow at
        // 284 give a box from 117, 166 high.
        DrawFrame(up.x + 2, up.y + up.height + 1, up.width - 4, lb->down.y - (up.y + up.height) - 2, 32, 32, 0, 128, 2);
    }
    for (WinControl* part : {&lb->up, &lb->down, &lb->thumb})
        if (!part->hidden && part->image)
            BlitClipped(part->image->surface, back, 0, 0, part->width, part->height, part->x, part->y, 1);
    // The item under the pointer gets its highlight only when neither the console, the busy cursor
    // nor a modal window elsewhere has the pointer.
    if (!ConsoleOpen && !BusyCursor && lb->desc.kind != 2 && (!ModalWin || Pass.window == ModalWin))
        if (ListBoxHitRecord* hit = ListBoxItemUnderMouse(lb))
            WinSendEvent(win, nullptr, lb, hit->item, 5, 4, hit->x, hit->y);
}

// Draws one window; false when a modal key closed it and the pass must end.
bool DrawWindow(WindowRec* win) {
    if (win->desc.hidden) return true;
    if (Behaves(win, kWinSlidesDown) && !SlideConsole(win)) return true;
    if (win == ModalWin) {
        // Runs before anything is drawn, because a handler may delete the window.
        if (ModalKeys(win)) return false;
        const WindowDesc& d = win->desc;
        // Two dark strips, along the right and the bottom edge, set the modal window off from what
        // lies behind it.
        DrawFrame(d.x + d.width - 1, d.y + 10, 8, d.height - 8, 0, 0, 0, 32, 3);
        DrawFrame(d.x + 10, d.y + d.height - 1, d.width - 3, 8, 0, 0, 0, 32, 3);
    }
    // Type 1 goes to the window on top, type 2 to the others.
    WinSendEvent(win, nullptr, nullptr, nullptr, 2, ZWinList[ZWinCount - 1] == win ? 1 : 2, 0, 0);
    if (WasDestroyed(win)) return true;
    IDirectDrawSurface7* back = BackBlock->surface;
    const WindowDesc& d = win->desc;
    if (d.background)
        BlitClipped(d.background->surface, back, 0, 0, d.background->width, d.background->height, d.x, d.y, 1);
    for (int i = 0; i < win->controlCount; ++i) {
        const WinControl& c = win->controls[i];
        if (!c.hidden && c.image) BlitClipped(c.image->surface, back, 0, 0, c.width, c.height, c.x, c.y, 1);
    }
    for (ListBox* lb = win->listBoxes; lb;) {
        // Read first, so that the loop does not depend on the list after its events.
        ListBox* next = lb->next;
        DrawListBox(win, lb);
        if (WasDestroyed(win)) break;
        lb = next;
    }
    return true;
}

}  // namespace

void ProcessWinMouse() {
    if (ZWinCount == 0) return;
    EventScope scope;  // windows closed anywhere in the pass are known as such until it ends
    HitTest();
    const bool passesThrough = !Pass.window || Behaves(Pass.window, kWinClickThrough);
    // A click-through window holds the pointer only where one of its controls or list parts lies;
    // elsewhere the mouse counts as free.
    MouseOverWin = (passesThrough && (!Pass.window || !Pass.control)) ? 0 : 1;
    if (ModalWin) {
        MouseOverWin = 1;
        // Other windows stay visible but lose hover and new presses while a modal window is open.
        if (Pass.window != ModalWin) Pass.window = nullptr, Pass.control = nullptr, Pass.listBox = nullptr;
    }
    PointerMoved();
    const BYTE down = MouseState.WinLeftDown;
    // leftHeld is the state of the last pass, so comparing it with the button now separates press,
    // hold and release.
    if (Pass.leftHeld && !down)
        LeftReleased();
    else if (!Pass.leftHeld && down)
        LeftPressed();
    else if (Pass.leftHeld && down)
        LeftHeld();
    RightButton();
    DoubleClick();
    if (BackBlock) {
        // The drawing order is copied, because events may change ZWinList meanwhile. A window
        // opened during the loop is first drawn in the next pass.
        std::vector<WindowRec*> order(ZWinList, ZWinList + ZWinCount);
        for (WindowRec* w : order) {
            if (!w || WasDestroyed(w) || !IsOpen(w)) continue;
            if (!DrawWindow(w)) break;
        }
    }
}
