#pragma once
// The window toolkit: rectangular windows over the back buffer, each with a
// background, controls and list boxes, kept in creation order and in a
// z-ordered array with bottom, normal, top and modal layers; their events, the
// default reactions, and the per-frame mouse and drawing pass. Main thread only.

#include <cstdint>

#include "platform/types.h"

struct BLOCK;
struct ListBox;
struct ListBoxItem;
struct WindowRec;

// A control of a window (also the three scroll-bar parts of a list box).
struct WinControl {
    BYTE type;          // default behaviour and state images; the game's control id
    BYTE layout;        // 0 none, 1 centred top row, 2 centred bottom row
    std::int32_t x, y;  // relative in the table handed to CreateWin, screen coordinates after
    WORD width, height;
    BYTE hidden;
    char* text;         // heap (malloc), owned by the control
    BLOCK* image;       // drawn at x, y with the colour key
    BYTE ownsImage;     // the toolkit made the image (a text control's) and deletes it
};

// The controls handed to CreateWin: a heap record and its heap array (new),
// which CreateWin copies and deletes.
struct WinControlTable {
    BYTE count;
    WinControl* controls;
};

// An event: (window, control, list box, item, class, type, x, y) -> non-zero when handled.
using WinEventFn = BYTE (*)(WindowRec* window, WinControl* control, ListBox* listBox, ListBoxItem* item, BYTE cls,
                            BYTE type, std::int32_t x, std::int32_t y);

// The box the default draw event puts under a window's background.
enum WinFrameStyle : BYTE {
    kWinFrameNone = 0,
    kWinFrameShaded = 1,  // dark, translucency 32
    kWinFrameDark = 2,    // darker, translucency 8
};

// What else the toolkit does for a window (WindowDesc::behaviour, bits).
enum WinBehaviour : BYTE {
    kWinSlidesDown = 1,      // slides by ConsoleSlideState; while the console is open the only window under the pointer
    kWinRedrawsOnScroll = 2, // a list's shown images are dropped before a one-line scroll or a thumb step
    kWinGripResizes = 4,     // dragging a grip (control type 4) resizes the window by its first list's lines
    kWinClickThrough = 8,    // off its controls the pointer is not over the interface
    kWinOutlinedThumb = 16,  // a list's thumb is drawn with a dark outline
};

// Enter or Escape of the modal window (the key is used up): non-zero when it
// closed or accepted the window, which ends that frame's drawing.
using WinKeyFn = BYTE (*)(WindowRec* window);
// A step of a window's own (an extra draw step, a drag's follow-up).
using WinStepFn = void (*)(WindowRec* window);

// The description of a window: a zeroed heap record (new) filled by the
// caller, which CreateWin copies and deletes. The words the toolkit carries
// are pointer-sized, so that they can hold a pointer or a tick count.
struct WindowDesc {
    DWORD id;             // key of FindWin; selects the default behaviour
    std::int32_t x, y;
    DWORD_PTR data;       // carried, not interpreted (the camp window's opening tick)
    BLOCK* background;    // drawn at x, y with the colour key, or null
    BYTE ownsBackground;  // the window deletes the background
    WinEventFn callback;
    BYTE layer;           // 1 always on top, 2 always at the bottom, 3 modal, other normal
    BYTE extra;           // carried, not interpreted
    BYTE hidden;
    WORD width, height;
    WORD height2;         // carried, not interpreted
    DWORD_PTR data2;      // carried, not interpreted
    void* userData;       // the owner's
    // What differs between windows, set by the window's owner; zero and null are plain.
    BYTE frame;           // WinFrameStyle, drawn before drawExtra
    BYTE behaviour;       // WinBehaviour bits
    WinKeyFn enterKey;    // Enter while the window is modal, or null (the key is left alone)
    WinKeyFn escapeKey;   // Escape likewise
    WinStepFn drawExtra;  // the default draw event's own step after the frame
    WinStepFn dragged;    // after its drag bar moved the window
};

// One window, owned by the toolkit.
struct WindowRec {
    WindowRec* next;
    WindowRec* prev;
    WindowDesc desc;
    BYTE listBoxCount;
    ListBox* listBoxes;
    BYTE controlCount;
    WinControl* controls;
};

// -- The program: the windows, each freed by CloseWin, all by CloseAllWins
// (ShutdownKernel) --
// The window list in creation order (the head's prev is the last window).
extern WindowRec* WinList;
// Windows in drawing order, bottom first, and their count.
extern WindowRec** ZWinList;
extern int ZWinCount;
// The topmost layer-3 window, or null.
extern WindowRec* ModalWin;
// The default handler as a callback value; WinSendEvent never calls a callback equal to it.
extern WinEventFn DefaultWinCallback;

// -- The program: the console window (1), opened and closed by the chat window
// module; the toolkit slides it, and the input line scrolls its list.
// ConsoleListBox is forgotten with its window and by ShutdownKernel --
// 1 while the console is open or opening.
extern BYTE ConsoleOpen;
// 0 idle, 1 opening, 2 closing; the toolkit's drawing pass slides window 1 by it.
extern BYTE ConsoleSlideState;
// The console window's list box (the console's lines), null while it has none.
extern ListBox* ConsoleListBox;

// What the toolkit asks of the game above it. The state loop installs the
// game's functions at start-up (InstallFloorHooks); a null member does nothing
// (or answers 0), so the toolkit runs and is tested on its own.
struct WinToolkitHooks {
    // A click on an item of a window the game gives a meaning to (3 the goto
    // list, 4 the aspects, 62 the servers, 65 the arenas); line is a copy of
    // the item's text, since the window may close.
    void (*listItemClicked)(WindowRec* window, const char* line);
    // The wheel over no list box (the combat camera): lines of 120 units.
    void (*wheel)(bool up, int lines);
    // One of the game's typing sounds; screenOnly: only on the screens that
    // type without the world's noise (the input line's keys), else always.
    void (*typingSound)(int index, bool screenOnly);
    // True on the screen that draws its own caret (the input line draws none).
    bool (*caretHidden)();
    // The input line's colour by screen, focused field and chat mode (null keeps it).
    WORD (*inputLineColour)();
    // The console finished opening (field 0 takes the focus), or closing
    // while field 0 had it (the screen's own field takes it back).
    void (*focusChat)();
    void (*focusForScreen)();
    // The keyboard procedure the fonts' start-up registers in the message chain.
    DWORD (*keyboardProc)(HWND window, UINT message, WPARAM wParam, DWORD_PTR data, DWORD session);
};
// -- The program: the hooks, filled at start-up, nothing to free --
extern WinToolkitHooks WinToolkit;

// -- The program: a setting read at start-up (config), nothing to free --
// Translucent 2D drawing of the frames (the client ini's [2DFlags] Trans2D).
extern BYTE Trans2D;

// Toolkit input state of the mouse pass.
struct WinClkRecord {
    WindowRec* window;
    WinControl* control;
    ListBox* listBox;
};
// The item under the pointer: the item, the screen x and y of its line, the pointer's offset in it.
struct ListBoxHitRecord {
    ListBoxItem* item;
    std::int32_t x, y, relX, relY;
};
// Where the multichat window and the amount windows were last dragged to (their dragged steps write them).
struct WinPosition {
    std::int32_t x, y;
};
// -- The program: overwritten by each mouse pass and drag; a closing window
// is forgotten by WinClk and ModalWin, nothing to free --
extern WinClkRecord WinClk;            // the press being held
extern BYTE MouseOverWin;              // the pointer is over the interface
extern BYTE MouseCapturedByWin;        // a press began on a control or an item
extern BYTE KeepListAtEnd;             // the chat window's grip is dragged with its list at the end
extern ListBoxHitRecord ListBoxHit;
extern WinPosition MultiChatWinPos, AmountWinPos;

// ---- Lists --------------------------------------------------------------------------------
// The toolkit's lists (windows, list boxes, items, recent names) are doubly
// linked: the head's prev is the last node, the last node's next is null.

template <typename Node>
void AppendToList(Node*& head, Node* node) {
    node->next = nullptr;
    if (!head) {
        head = node;
        node->prev = node;
        return;
    }
    Node* last = head->prev;
    last->next = node;
    node->prev = last;
    head->prev = node;
}

template <typename Node>
void UnlinkFromList(Node*& head, Node* node) {
    if (node == head) {
        head = node->next;
        if (head) head->prev = node->prev;
    } else {
        node->prev->next = node->next;
        if (node->next)
            node->next->prev = node->prev;
        else
            head->prev = node->prev;
    }
    node->next = node->prev = nullptr;
}

// A zeroed heap description (new) of a window, as CreateWin takes it.
WindowDesc* NewWindowDesc(DWORD id, int x, int y, int w, int h, WinEventFn callback);

// ---- Windows and controls -----------------------------------------------------------------

// Creates, links and raises a window; null for a null description. controls may be null.
WindowRec* CreateWin(WindowDesc* desc, WinControlTable* controls);
// Places controls first to last of a new window in a centred row.
void LayoutWinControls(WindowRec* win, int first, int last, int mode);
// Moves a window with its controls and list boxes.
void MoveWin(WindowRec* win, int dx, int dy);
// Unlinks, destroys and frees a window; null is ignored.
void CloseWin(WindowRec* win);
// Frees one window (its list boxes, background, controls) after sending it (1,0).
void DestroyWin(WindowRec* win);
// Destroys every window.
void CloseAllWins();
// The oldest window with that id, or null.
WindowRec* FindWin(DWORD id);
// Shows the oldest window with that id again; none is ignored.
void UnhideWin(DWORD id);
// The topmost shown window holding the pointer (edges included); only the console while it is open.
WindowRec* WinUnderMouse();
// The last shown control of the window holding the pointer (right and bottom edges excluded).
WinControl* ControlUnderMouse(WindowRec* win);
// The first control of that type, or null.
WinControl* FindControlByType(WindowRec* win, BYTE type);
// The last window of ZWinList, or the one below it when the last is a layer-1 window.
WindowRec* TopWin();
// Recomputes ZWinList with win raised to the top of the middle layers.
void RebuildZWinList(WindowRec* win);
// ModalWin = the last layer-3 window of ZWinList.
void FindModalWin();
// Returns its argument: the callback to store in a WindowDesc.
WinEventFn MakeWinCallback(WinEventFn fn);
// A modal key that closes the window (WindowDesc::enterKey, escapeKey): answers 1.
BYTE CloseWinByKey(WindowRec* win);
// Fills a box on the back buffer: solid, or translucent through the 3D device when Trans2D is on.
void DrawFrame(int x, int y, int w, int h, int r, int g, int b, int transparency, int mode);
// Drops and redraws the item images of every window's first list box.
void RefreshAllListBoxes();
// A zeroed array of n controls for a window.
void AllocWinControls(WindowRec* win, int n);
// Sets control i's type and image (and its size from the image).
void SetWinControl(WindowRec* win, int i, BYTE type, BLOCK* image);
// Answers 1.
int WinToolkitReady();

// A heap control table of n zeroed controls, as CreateWin takes it.
WinControlTable* NewWinControlTable(BYTE count);

// ---- Events and the mouse pass -------------------------------------------------------------

// Hands an event to the window's callback, and to WinDefaultEvent when unhandled.
void WinSendEvent(WindowRec* win, WinControl* control, ListBox* listBox, ListBoxItem* item, BYTE cls, BYTE type,
                  std::int32_t x, std::int32_t y);
// The toolkit's default reactions.
BYTE WinDefaultEvent(WindowRec* win, WinControl* control, ListBox* listBox, ListBoxItem* item, BYTE cls, BYTE type,
                     std::int32_t x, std::int32_t y);
// Sends (3,5) to every control of the window and to its list boxes' scroll-bar parts.
void ResetWinControls(WindowRec* win);
// Re-syncs a list box from its dragged thumb.
void EndThumbDrag(WindowRec* win, ListBox* listBox, WinControl* control);
// The per-frame pass: hit test, button machines, console slide, modal keys, drawing.
void ProcessWinMouse();
