// Dialogs and their controls, drawn into the dialog's pixels with the GDI layer.
#include "platform/dialog.h"

#include "platform/backend.h"
#include "platform/input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <strings.h>

namespace {

// Classic 3D colours of dialogs.
constexpr COLORREF kFace = RGB(192, 192, 192), kLight = RGB(223, 223, 223), kHighlight = RGB(255, 255, 255),
                   kShadow = RGB(128, 128, 128), kDark = RGB(0, 0, 0), kWindow = RGB(255, 255, 255),
                   kText = RGB(0, 0, 0), kSelection = RGB(0, 0, 128), kSelectionText = RGB(255, 255, 255),
                   kGrayText = RGB(128, 128, 128);
constexpr int kCheckSize = 13;
constexpr int kComboButton = 16;
// High word of the DM_GETDEFID answer; it tells the sender that the low word holds a default
// button's id.
constexpr WORD DC_HASDEFID = 0x534B;

const char* const kDialogClass = "#32770";

// Selects the painter and the message handler of a control. A window class other than BUTTON or
// COMBOBOX is treated as Static.
enum class Kind { Button, Static, Combo };

struct Dialog;

// State of one child window. The registry owns it from the window's first creation message until
// WM_NCDESTROY; the dialog's list holds plain pointers to it.
struct Control {
    HWND hwnd = nullptr;
    Dialog* dialog = nullptr;
    Kind kind = Kind::Static;
    DWORD style = 0;
    int id = 0;
    int order = 0;          // place in the template: painting and tab order
    // Buttons.
    bool checked = false;
    // Follows the pointer during a drag: it turns false when the pointer leaves the button and
    // true when it comes back, while tracking stays set until the release.
    bool pressed = false;   // drawn pushed in
    bool tracking = false;  // the left button went down on it
    // Drop-down lists.
    std::vector<std::string> items;
    // Index into items, or -1 when nothing is selected.
    int selected = -1;
    bool dropped = false;
    int hot = -1;           // highlighted entry of the open list
    int top = 0;            // first entry shown in the open list
    // In pixels. The combo window itself is just one line high, so the list's room is worked out
    // from this value in listBox.
    int droppedHeight = 0;  // the template's height, list included
    // Bitmaps and program-painted areas.
    int bitmap = 0;
    // Cleared again when the dialog changes size, because the pixel buffer is then started afresh.
    bool filled = false;    // a program-painted area got its first white fill

    // Buttons and statics keep their type in different low bits of the style, hence the two masks.
    DWORD type() const { return style & (kind == Kind::Button ? BS_TYPEMASK : SS_TYPEMASK); }
};

// State of one dialog window and the pixels that it and its controls are drawn into. The font
// belongs to the dialog, but there is no destructor for it: whoever drops the Dialog must delete
// the font as well.
struct Dialog {
    HWND hwnd = nullptr;
    DLGPROC proc = nullptr;
    HFONT font = nullptr;
    // Pixel size of an average character of the font. A horizontal dialog unit is a quarter of
    // baseX and a vertical one an eighth of baseY.
    int baseX = 4, baseY = 8;
    int itemHeight = 13;
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    std::vector<Control*> controls;  // template order: tab order and painting order
    // Stays IDOK unless the template has a default push button; with several, the one created last
    // counts.
    int defaultId = IDOK;
    HWND lastFocus = nullptr;  // the control that had the focus last
    // ended is what the loop of DialogBoxParamA waits for; modal tells EndDialog that such a loop
    // will destroy the window.
    bool modal = false, ended = false;
    INT_PTR result = 0;
};

// Pixels are stored row by row from the top without padding, each as 0xRRGGBB.
struct Bitmap {
    int width, height;
    std::vector<std::uint32_t> pixels;
};

// Maps window handles and resource ids to their objects. The lock guards the maps, not the objects
// in them. It is not recursive, so no code holding it may create a window or call findDialog or
// findControl.
struct Registry {
    std::mutex lock;
    std::map<HWND, std::unique_ptr<Dialog>> dialogs;
    std::map<HWND, std::unique_ptr<Control>> controls;
    std::map<int, const DialogTemplate*> templates;
    std::map<int, Bitmap> bitmaps;
};

Registry& registry() {
    static Registry& r = *new Registry;  // lives to the end (windows may outlive statics)
    return r;
}

// The pointer is used after the lock is released; it stays valid until WM_NCDESTROY erases the
// entry. A null handle is not in the map and gives null, which DialogBoxParamA relies on when
// creation failed.
Dialog* findDialog(HWND hwnd) {
    Registry& r = registry();
    std::lock_guard lock(r.lock);
    auto it = r.dialogs.find(hwnd);
    return it == r.dialogs.end() ? nullptr : it->second.get();
}

Control* findControl(HWND hwnd) {
    Registry& r = registry();
    std::lock_guard lock(r.lock);
    auto it = r.controls.find(hwnd);
    return it == r.controls.end() ? nullptr : it->second.get();
}

// The dialog a window belongs to (itself or its parent).
Dialog* dialogOf(HWND hwnd) {
    // A control whose parent is not one of these dialogs has a null dialog, so it gives null like
    // an unknown window does.
    if (Dialog* d = findDialog(hwnd)) return d;
    if (Control* c = findControl(hwnd)) return c->dialog;
    return nullptr;
}

// Repaints the whole dialog, since controls have no pixels of their own. Null is accepted because
// a control may have no dialog.
void invalidate(Dialog* d) {
    if (d) InvalidateRect(d->hwnd, nullptr, FALSE);
}

// A control's rectangle in its dialog's client coordinates.
RECT controlRect(HWND hwnd) {
    // The window rectangle comes in screen coordinates, so both corners are converted through the
    // parent's client area.
    RECT r{};
    GetWindowRect(hwnd, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    HWND parent = GetParent(hwnd);
    ScreenToClient(parent, &a);
    ScreenToClient(parent, &b);
    return {a.x, a.y, b.x, b.y};
}

std::string windowText(HWND hwnd) {
    const int n = GetWindowTextLengthA(hwnd);
    // One byte more than the length leaves room for the terminator; the resize then cuts the
    // string to what was really copied. A five-character caption uses a buffer of six and ends as
    // a string of five.
    std::string text(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
    text.resize(static_cast<size_t>(std::max(GetWindowTextA(hwnd, text.data(), n + 1), 0)));
    return text;
}

// The message is sent, not posted: the dialog procedure has finished when this returns, and it may
// have sent messages back to the same control in the meantime.
void notifyParent(Control& c, WORD code) {
    SendMessageA(GetParent(c.hwnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(c.id), code),
                 reinterpret_cast<LPARAM>(c.hwnd));
}

// --- drawing -------------------------------------------------------------------

void fillColour(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Two-colour edge: top-left in one colour, bottom-right in the other.
void edge(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
    // The top and left lines stop one pixel short, so the top-right and bottom-left corners take
    // the bottomRight colour. For a 10 by 10 rectangle at 0,0 the top line covers x 0 to 8 and the
    // right line owns x 9.
    fillColour(dc, {r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    fillColour(dc, {r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    fillColour(dc, {r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    fillColour(dc, {r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

RECT inset(RECT r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// Takes two pixels on each side, which is why button contents start at inset(face, 2).
void raisedEdge(HDC dc, const RECT& r) {
    edge(dc, r, kHighlight, kDark);
    edge(dc, inset(r, 1), kLight, kShadow);
}

void sunkenEdge(HDC dc, const RECT& r) {
    edge(dc, r, kShadow, kHighlight);
    edge(dc, inset(r, 1), kDark, kLight);
}

// A frame cut into the face: a shadow line with a highlight beside it.
void etchedFrame(HDC dc, const RECT& r) {
    // Both frames are one pixel smaller than r and shifted against each other by one, so together
    // they fill exactly r.
    edge(dc, {r.left, r.top, r.right - 1, r.bottom - 1}, kShadow, kShadow);
    edge(dc, {r.left + 1, r.top + 1, r.right, r.bottom}, kHighlight, kHighlight);
}

// A dotted focus frame.
void focusFrame(HDC dc, const RECT& r) {
    for (int x = r.left; x < r.right; x += 2) {
        SetPixel(dc, x, r.top, kDark);
        SetPixel(dc, x, r.bottom - 1, kDark);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        SetPixel(dc, r.left, y, kDark);
        SetPixel(dc, r.right - 1, y, kDark);
    }
}

// Text in the dialog font; disabled text is embossed grey.
void text(Dialog& d, HDC dc, const std::string& s, RECT r, UINT format, bool enabled, COLORREF colour = kText) {
    SelectObject(dc, d.font);
    SetBkMode(dc, TRANSPARENT);
    // The light copy goes one pixel down and right and must be drawn first, so that the grey text
    // lies on top of it. The colour passed in is ignored for disabled text.
    if (!enabled) {
        RECT shifted{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
        SetTextColor(dc, kHighlight);
        DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &shifted, format);
        colour = kGrayText;
    }
    SetTextColor(dc, colour);
    DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &r, format);
}

// Height of wrapped text in a width.
int textHeight(Dialog& d, HDC dc, const std::string& s, int width, UINT format) {
    RECT r{0, 0, width, 0};
    SelectObject(dc, d.font);
    // DT_CALCRECT measures without drawing; the return value is the height of the text.
    return DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &r, format | DT_CALCRECT);
}

void downArrow(HDC dc, int cx, int cy, COLORREF colour) {
    // Each row is two pixels narrower than the one above: row 0 spans cx - 3 to cx + 3, seven
    // pixels, and row 3 is the single pixel at cx.
    for (int row = 0; row < 4; ++row) fillColour(dc, {cx - 3 + row, cy - 2 + row, cx + 4 - row, cy - 1 + row}, colour);
}

void paintButton(Dialog& d, HDC dc, Control& c, RECT r, bool enabled, bool focused) {
    const std::string label = windowText(c.hwnd);
    switch (c.type()) {
    case BS_GROUPBOX: {
        // The frame starts half a line down, so its top line runs through the middle of the
        // caption.
        const int half = d.itemHeight / 2;
        RECT box{r.left, r.top + half, r.right, r.bottom};
        etchedFrame(dc, box);
        if (!label.empty()) {
            RECT t{r.left + 8, r.top, r.right - 8, r.top + d.itemHeight};
            RECT size = t;
            SelectObject(dc, d.font);
            DrawTextA(dc, label.c_str(), -1, &size, DT_SINGLELINE | DT_CALCRECT);
            // Wipes the frame line behind the caption, with two pixels of air on both sides and no
            // further than the caption's own area.
            fillColour(dc, {t.left - 2, t.top, std::min(size.right + 2, t.right), t.bottom}, kFace);
            text(d, dc, label, t, DT_SINGLELINE | DT_LEFT, enabled);
        }
        return;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: {
        // Centres the box vertically: in a control 20 pixels high it starts (20 - 13) / 2 = 3
        // pixels down.
        const int boxTop = r.top + (r.bottom - r.top - kCheckSize) / 2;
        RECT box{r.left, boxTop, r.left + kCheckSize, boxTop + kCheckSize};
        sunkenEdge(dc, box);
        fillColour(dc, inset(box, 2), c.pressed || !enabled ? kFace : kWindow);
        if (c.checked) {
            // The tick: a short stroke down and a long one up, three pixels thick.
            const COLORREF ink = enabled ? kDark : kGrayText;
            // Steps 0 to 2 go down from top + 5 to top + 7, steps 3 to 6 go up from top + 6 to top
            // + 3. With the thickness the tick covers rows 3 to 9 and columns 3 to 9 of the box,
            // inside its two-pixel edge.
            for (int i = 0; i < 7; ++i) {
                const int x = box.left + 3 + i;
                const int y = i < 3 ? box.top + 5 + i : box.top + 7 - (i - 2);
                fillColour(dc, {x, y, x + 1, y + 3}, ink);
            }
        }
        RECT t{r.left + kCheckSize + 4, r.top, r.right, r.bottom};
        const int h = textHeight(d, dc, label, t.right - t.left, DT_WORDBREAK);
        // The max keeps a label taller than the control starting at the top instead of above it.
        t.top = r.top + std::max(0, (r.bottom - r.top - h) / 2);
        text(d, dc, label, t, DT_WORDBREAK | DT_LEFT, enabled);
        if (focused) {
            RECT f{t.left - 1, t.top, t.right, t.top + h + 1};
            RECT ext = f;
            SelectObject(dc, d.font);
            // Measured a second time for the width, so that the focus frame ends just behind the
            // text and not at the control's right edge.
            DrawTextA(dc, label.c_str(), -1, &ext, DT_WORDBREAK | DT_CALCRECT);
            focusFrame(dc, {f.left, f.top, std::min<LONG>(ext.right + 2, r.right), f.bottom});
        }
        return;
    }
    default: {
        RECT face = r;
        // The default or focused button gets a black line around it; the face shrinks by one pixel
        // to make room, so the control's outer size is unchanged.
        if (c.type() == BS_DEFPUSHBUTTON || focused) {
            edge(dc, face, kDark, kDark);
            face = inset(face, 1);
        }
        fillColour(dc, face, kFace);
        if (c.pressed) edge(dc, face, kShadow, kShadow);
        else raisedEdge(dc, face);
        RECT t = inset(face, 2);
        // The label moves one pixel down and right with the pushed-in face.
        if (c.pressed) t = {t.left + 1, t.top + 1, t.right + 1, t.bottom + 1};
        const UINT format = DT_CENTER | (c.style & BS_MULTILINE ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER);
        // DT_VCENTER works on single-line text alone, so a wrapping label is measured and moved
        // down by hand.
        if (c.style & BS_MULTILINE) {
            const int h = textHeight(d, dc, label, t.right - t.left, format);
            t.top += std::max(0, (t.bottom - t.top - h) / 2);
        }
        text(d, dc, label, t, format, enabled);
        if (focused) focusFrame(dc, inset(face, 3));
    }
    }
}

void paintStatic(Dialog& d, HDC dc, Control& c, RECT r, bool enabled) {
    // Each border shrinks r by one pixel, so that whatever is drawn afterwards stays inside it.
    if (c.style & SS_SUNKEN) {
        edge(dc, r, kShadow, kHighlight);
        r = inset(r, 1);
    }
    if (c.style & WS_BORDER) {
        edge(dc, r, kDark, kDark);
        r = inset(r, 1);
    }
    switch (c.type()) {
    case SS_BLACKFRAME:
        edge(dc, r, kDark, kDark);
        return;
    case SS_ETCHEDFRAME:
        etchedFrame(dc, r);
        return;
    case SS_OWNERDRAW:
        // White is filled in once. From then on the area belongs to the program, which draws
        // through GetDC, and paint leaves those pixels alone.
        if (!c.filled) fillColour(dc, r, kWindow);
        c.filled = true;
        return;
    case SS_BITMAP: {
        Registry& reg = registry();
        // Held during the whole copy, since RegisterBitmapResource may replace the picture and
        // with it the pixels read here.
        std::lock_guard lock(reg.lock);
        auto it = reg.bitmaps.find(c.bitmap);
        if (it == reg.bitmaps.end()) return;
        const Bitmap& b = it->second;
        for (int y = 0; y < b.height && r.top + y < r.bottom; ++y)
            for (int x = 0; x < b.width && r.left + x < r.right; ++x) {
                const std::uint32_t p = b.pixels[static_cast<size_t>(y) * b.width + x];
                // COLORREF has red in the lowest byte, the picture has it in the highest: 0xFF8000
                // becomes RGB(255, 128, 0).
                SetPixel(dc, r.left + x, r.top + y, RGB((p >> 16) & 255, (p >> 8) & 255, p & 255));
            }
        return;
    }
    default: {
        const std::string label = windowText(c.hwnd);
        UINT format = c.type() == SS_CENTER ? DT_CENTER : c.type() == SS_RIGHT ? DT_RIGHT : DT_LEFT;
        if (c.type() != SS_LEFTNOWORDWRAP) format |= DT_WORDBREAK;
        // SS_CENTERIMAGE centres text that takes one line; text that wraps
        // starts at the top.
        const bool oneLine = c.type() == SS_LEFTNOWORDWRAP ||
                             textHeight(d, dc, label, r.right - r.left, format) <=
                                 textHeight(d, dc, label, r.right - r.left, DT_SINGLELINE);
        if (c.style & SS_CENTERIMAGE && oneLine) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
        text(d, dc, label, r, format, enabled);
    }
    }
}

// Geometry of an open list, in the combo's client coordinates.
struct ListBox {
    RECT rect;
    int visible;
};

ListBox listBox(const Dialog& d, const Control& c, const RECT& box) {
    const int boxHeight = box.bottom - box.top;
    // An empty list still counts as one row, so it opens with one blank line. With a template
    // height of 100, a box of 21 and rows of 15 there is room for (100 - 21 - 2) / 15 = 5 rows;
    // the 2 is the list's frame.
    const int count = std::max<int>(1, static_cast<int>(c.items.size()));
    const int room = std::max(1, (c.droppedHeight - boxHeight - 2) / d.itemHeight);
    int visible = std::min(count, room);
    int height = visible * d.itemHeight + 2;
    // Below the box when it fits in the dialog, else above, else as much as fits.
    int top = boxHeight;
    if (box.bottom + height > d.height) {
        if (box.top - height >= 0) {
            top = -height;
        } else {
            // Even when no full row fits, one is kept, so callers can count on visible being at
            // least 1.
            visible = std::max(1, std::min(visible, (d.height - box.bottom - 2) / d.itemHeight));
            height = visible * d.itemHeight + 2;
        }
    }
    return {{0, top, box.right - box.left, top + height}, visible};
}

void paintCombo(Dialog& d, HDC dc, Control& c, RECT r, bool enabled, bool focused) {
    sunkenEdge(dc, r);
    RECT field = inset(r, 2);
    fillColour(dc, field, enabled ? kWindow : kFace);
    RECT button{field.right - kComboButton, field.top, field.right, field.bottom};
    fillColour(dc, button, kFace);
    if (c.dropped) edge(dc, button, kShadow, kShadow);
    else raisedEdge(dc, button);
    downArrow(dc, (button.left + button.right) / 2 + (c.dropped ? 1 : 0),
              (button.top + button.bottom) / 2 + (c.dropped ? 1 : 0), enabled ? kDark : kGrayText);
    // With no selection, or an index beyond the entries, the field stays blank.
    if (c.selected >= 0 && c.selected < static_cast<int>(c.items.size())) {
        RECT t{field.left + 1, field.top + 1, button.left - 1, field.bottom - 1};
        // The selection colour and the focus frame show in the field while the list is closed; in
        // the open list the hot row carries the highlight instead.
        const bool highlight = focused && !c.dropped;
        if (highlight) fillColour(dc, t, kSelection);
        RECT label{t.left + 2, t.top, t.right - 1, t.bottom};
        // DT_NOPREFIX keeps an ampersand in an entry as a plain character instead of an underline
        // mark.
        text(d, dc, c.items[c.selected], label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, enabled,
             highlight ? kSelectionText : kText);
        if (highlight) focusFrame(dc, t);
    }
}

// The open list is drawn last, over the controls below it.
void paintDroppedList(Dialog& d, HDC dc, Control& c, RECT r) {
    const ListBox list = listBox(d, c, r);
    // The list rectangle is relative to the combo, so the combo's place in the dialog is added.
    RECT box{r.left + list.rect.left, r.top + list.rect.top, r.left + list.rect.right, r.top + list.rect.bottom};
    edge(dc, box, kDark, kDark);
    fillColour(dc, inset(box, 1), kWindow);
    // Row i shows entry top + i. The second condition ends the loop when there are fewer entries
    // than rows, as in an empty list.
    for (int i = 0; i < list.visible && c.top + i < static_cast<int>(c.items.size()); ++i) {
        const int index = c.top + i;
        RECT line{box.left + 1, box.top + 1 + i * d.itemHeight, box.right - 1, box.top + 1 + (i + 1) * d.itemHeight};
        const bool hot = index == c.hot;
        if (hot) fillColour(dc, line, kSelection);
        RECT label{line.left + 2, line.top, line.right - 2, line.bottom};
        text(d, dc, c.items[index], label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, true,
             hot ? kSelectionText : kText);
    }
}

// Redraws the complete dialog into its buffer and hands the result to the window: background, then
// the controls in template order, then an open list.
void paint(Dialog& d) {
    RECT client{};
    GetClientRect(d.hwnd, &client);
    // A client area of zero size still gets one pixel, so the buffer is not empty.
    const int w = std::max<int>(1, client.right), h = std::max<int>(1, client.bottom);
    if (w != d.width || h != d.height) {
        d.width = w;
        d.height = h;
        d.pixels.assign(static_cast<size_t>(w) * h, 0);
        // The new buffer holds nothing the program painted, so these areas must get their white
        // fill again.
        for (Control* c : d.controls) c->filled = false;
    }
    // The DC draws straight into d.pixels, so the vector must not be resized until DeleteDC. The
    // fourth argument is the row length in bytes, four per pixel.
    HDC dc = plat::CreatePixelDC(d.pixels.data(), w, h, w * 4, plat::DcFormat::Xrgb8888);
    if (!dc) return;
    // Program-painted areas keep their pixels: paint the background around them.
    std::vector<RECT> keep;
    // An area not yet filled is left out: it takes the grey background here and paintStatic then
    // turns it white.
    for (Control* c : d.controls)
        if (c->kind == Kind::Static && c->type() == SS_OWNERDRAW && c->filled && IsWindowVisible(c->hwnd))
            keep.push_back(controlRect(c->hwnd));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool kept = false;
            for (const RECT& k : keep) kept = kept || (x >= k.left && x < k.right && y >= k.top && y < k.bottom);
            // The same grey as kFace, 192 being 0xC0, written directly as a buffer pixel.
            if (!kept) d.pixels[static_cast<size_t>(y) * w + x] = 0xC0C0C0;
        }
    const HWND focus = GetFocus();
    Control* dropped = nullptr;
    for (Control* c : d.controls) {
        if (!IsWindowVisible(c->hwnd)) continue;
        const RECT r = controlRect(c->hwnd);
        const bool enabled = IsWindowEnabled(c->hwnd);
        const bool focused = focus == c->hwnd;
        switch (c->kind) {
        case Kind::Button: paintButton(d, dc, *c, r, enabled, focused); break;
        case Kind::Static: paintStatic(d, dc, *c, r, enabled); break;
        case Kind::Combo:
            paintCombo(d, dc, *c, r, enabled, focused);
            if (c->dropped) dropped = c;
            break;
        }
    }
    if (dropped) paintDroppedList(d, dc, *dropped, controlRect(dropped->hwnd));
    DeleteDC(dc);
    plat::PresentWindow(d.hwnd, d.pixels.data(), w, h, w * 4, plat::PixelFormat::Xrgb8888);
}

// --- controls ------------------------------------------------------------------

// What a template item hands to its control's WM_CREATE.
struct CreateInfo {
    int order;
    int bitmap;
    int droppedHeight;
};

// The check mark changes before the notification, so a handler that asks for the state gets the
// new one. A plain BS_CHECKBOX does not toggle here; that is left to the program. The notification
// comes last, because its handler may do anything, even close the dialog.
void click(Control& c) {
    if (c.type() == BS_AUTOCHECKBOX) c.checked = !c.checked;
    invalidate(c.dialog);
    notifyParent(c, BN_CLICKED);
}

LRESULT buttonMessage(Control& c, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool takesClicks = c.type() != BS_GROUPBOX;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!takesClicks) return 0;
        c.tracking = c.pressed = true;
        // Capture keeps the moves and the release coming here when the pointer leaves the button.
        SetCapture(c.hwnd);
        SetFocus(c.hwnd);
        invalidate(c.dialog);
        return 0;
    case WM_MOUSEMOVE:
        if (c.tracking) {
            RECT r{};
            GetClientRect(c.hwnd, &r);
            const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
            // With the capture held the pointer can be left of or above the button, which gives
            // negative coordinates, so all four sides are tested.
            const bool inside = x >= 0 && y >= 0 && x < r.right && y < r.bottom;
            if (inside != c.pressed) {
                c.pressed = inside;
                invalidate(c.dialog);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (!c.tracking) return 0;
        // Must be cleared before ReleaseCapture: that call sends WM_CAPTURECHANGED, which would
        // otherwise also clear pressed and lose the click.
        c.tracking = false;
        ReleaseCapture();
        if (c.pressed) {
            c.pressed = false;
            click(c);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Still tracking here means another window took the capture, so the press is dropped
        // without a click.
        if (c.tracking) {
            c.tracking = c.pressed = false;
            invalidate(c.dialog);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && takesClicks) click(c);
        return 0;
    case BM_GETCHECK:
        return c.checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        c.checked = wParam == BST_CHECKED;
        invalidate(c.dialog);
        return 0;
    case BM_CLICK:
        // Messages sent by code reach disabled windows too, so the enabled state is tested here.
        // IsDialogMessageA sends this for Return.
        if (IsWindowEnabled(c.hwnd) && takesClicks) click(c);
        return 0;
    }
    return DefWindowProcA(c.hwnd, message, wParam, lParam);
}

void comboSelect(Control& c, int index, bool notify) {
    // The list must not be empty: with no entries the upper bound would be -1, below the lower
    // bound, which std::clamp does not allow. Callers test the count or pass an entry they know
    // of.
    index = std::clamp(index, 0, static_cast<int>(c.items.size()) - 1);
    // Choosing the current entry again sends no CBN_SELCHANGE.
    if (index == c.selected) return;
    c.selected = index;
    invalidate(c.dialog);
    if (notify) notifyParent(c, CBN_SELCHANGE);
}

// Opens or closes the list and keeps the mouse capture in step with it. Closing does not choose
// anything; callers that want the highlighted entry select it afterwards, so the program hears
// CBN_CLOSEUP before CBN_SELCHANGE.
void comboOpen(Control& c, bool open) {
    if (open == c.dropped) return;
    // Sent while the list is still closed, so entries the program adds in its handler are counted
    // in the layout below.
    if (open) notifyParent(c, CBN_DROPDOWN);
    c.dropped = open;
    // Runs on closing too and overwrites the highlighted entry, so a caller that needs it must
    // copy it first.
    c.hot = c.selected;
    if (open) {
        RECT box{};
        GetClientRect(c.hwnd, &box);
        const int visible = listBox(*c.dialog, c, box).visible;
        // Puts the selection near the middle, within the scroll range. With 20 entries and 5 rows,
        // selection 10 gives top 8, selection 19 gives 17 cut to 15, and no selection gives -3
        // raised to 0.
        c.top = std::clamp(c.selected - visible / 2, 0, std::max(0, static_cast<int>(c.items.size()) - visible));
        // The open list lies outside the combo's window, so the mouse must be captured to reach
        // it.
        SetCapture(c.hwnd);
    } else if (GetCapture() == c.hwnd) {
        // This sends WM_CAPTURECHANGED back to the combo. As dropped is already false, that
        // handler does nothing and CBN_CLOSEUP goes out once.
        ReleaseCapture();
    }
    invalidate(c.dialog);
    if (!open) notifyParent(c, CBN_CLOSEUP);
}

// The entry of the open list under a point of the combo's client area, or -1.
int comboHit(Control& c, int x, int y) {
    RECT box{};
    GetClientRect(c.hwnd, &box);
    const ListBox list = listBox(*c.dialog, c, box);
    if (x < list.rect.left || x >= list.rect.right || y < list.rect.top + 1 || y >= list.rect.bottom - 1) return -1;
    // The 1 is the list's frame. With the list starting at 21, rows of 15 and top 3, a point at y
    // 40 gives (40 - 21 - 1) / 15 = 1, so entry 4.
    const int index = c.top + (y - list.rect.top - 1) / c.dialog->itemHeight;
    return index < static_cast<int>(c.items.size()) ? index : -1;
}

// Scrolls no further than needed: with 5 rows from entry 3, moving to entry 9 makes top 5, which
// shows 5 to 9.
void comboKeepHotVisible(Control& c) {
    RECT box{};
    GetClientRect(c.hwnd, &box);
    const int visible = listBox(*c.dialog, c, box).visible;
    if (c.hot < c.top) c.top = c.hot;
    if (c.hot >= c.top + visible) c.top = c.hot - visible + 1;
}

LRESULT comboMessage(Control& c, UINT message, WPARAM wParam, LPARAM lParam) {
    // Taken before the message is handled, so for CB_ADDSTRING it is the index of the new entry.
    const int count = static_cast<int>(c.items.size());
    switch (message) {
    case CB_ADDSTRING:
        c.items.emplace_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
        invalidate(c.dialog);
        return count;
    case CB_RESETCONTENT:
        c.items.clear();
        // Reset before the list is closed, because comboOpen copies selected into hot.
        c.selected = c.hot = -1;
        c.top = 0;
        comboOpen(c, false);
        invalidate(c.dialog);
        return 0;
    case CB_GETCOUNT:
        return count;
    case CB_GETCURSEL:
        return c.selected;
    case CB_SETCURSEL: {
        // Read as signed, so the customary -1 clears the selection; the answer is CB_ERR then as
        // well. Setting a selection this way sends no notification.
        const auto index = static_cast<std::intptr_t>(wParam);
        if (index < 0 || index >= count) {
            c.selected = -1;
            invalidate(c.dialog);
            return CB_ERR;
        }
        c.selected = c.hot = static_cast<int>(index);
        invalidate(c.dialog);
        return index;
    }
    case CB_GETLBTEXTLEN:
        return wParam < c.items.size() ? static_cast<LRESULT>(c.items[wParam].size()) : CB_ERR;
    case CB_GETLBTEXT:
        if (wParam >= c.items.size() || !lParam) return CB_ERR;
        // Copies the terminator as well, so the buffer needs one byte more than CB_GETLBTEXTLEN
        // reports.
        std::memcpy(reinterpret_cast<char*>(lParam), c.items[wParam].c_str(), c.items[wParam].size() + 1);
        return static_cast<LRESULT>(c.items[wParam].size());
    case CB_SHOWDROPDOWN:
        comboOpen(c, wParam != 0);
        return 1;
    case CB_GETDROPPEDSTATE:
        return c.dropped;
    // A press opens the list or closes it; an entry is chosen on the release. That lets the user
    // press on the box, drag to an entry and let go.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        RECT box{};
        GetClientRect(c.hwnd, &box);
        const bool onBox = x >= 0 && y >= 0 && x < box.right && y < box.bottom;
        SetFocus(c.hwnd);
        if (!c.dropped) {
            comboOpen(c, true);
        } else if (onBox) {
            comboOpen(c, false);
        } else if (comboHit(c, x, y) < 0) {
            comboOpen(c, false);  // a click elsewhere closes the list unchanged
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (c.dropped) {
            const int index = comboHit(c, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            // Outside the list the last highlighted entry stays highlighted.
            if (index >= 0 && index != c.hot) {
                c.hot = index;
                invalidate(c.dialog);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (c.dropped) {
            const int index = comboHit(c, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            // A release over an entry chooses it (also after a drag from the
            // box); elsewhere, as after the click that opened it, the list stays.
            if (index >= 0) {
                comboOpen(c, false);
                comboSelect(c, index, true);
            }
        }
        return 0;
    case WM_MOUSEWHEEL:
        if (c.dropped) {
            RECT box{};
            GetClientRect(c.hwnd, &box);
            const int visible = listBox(*c.dialog, c, box).visible;
            // Turning the wheel away from the user gives a positive delta and scrolls towards the
            // first entry, one row per WHEEL_DELTA. A smaller delta divides to 0 and moves
            // nothing.
            c.top = std::clamp(c.top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA, 0, std::max(0, count - visible));
            invalidate(c.dialog);
        } else if (count > 0) {
            // On a closed combo the wheel changes the selection itself. With nothing selected the
            // count starts from entry 0.
            comboSelect(c, std::max(c.selected, 0) - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA, true);
        }
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const bool alt = message == WM_SYSKEYDOWN;
        // F4 or Alt+arrow opens and closes the list; Alt+F4 is the window's.
        if ((!alt && wParam == VK_F4) || (alt && (wParam == VK_DOWN || wParam == VK_UP))) {
            if (c.dropped) {
                // Copied first, because comboOpen sets c.hot back to the selection.
                const int hot = c.hot;
                comboOpen(c, false);
                if (hot >= 0) comboSelect(c, hot, true);
            } else {
                comboOpen(c, true);
            }
            return 0;
        }
        if (alt) return DefWindowProcA(c.hwnd, message, wParam, lParam);
        int step = 0;
        if (wParam == VK_DOWN || wParam == VK_RIGHT) step = 1;
        if (wParam == VK_UP || wParam == VK_LEFT) step = -1;
        // Home and End use a step as long as the list and leave the rest to clamping: with 5
        // entries and entry 2 current, 2 - 5 becomes 0 and 2 + 5 becomes 4.
        if (wParam == VK_HOME) step = -count;
        if (wParam == VK_END) step = count;
        if (c.dropped) {
            // Return and Escape arrive here because IsDialogMessageA passes them on while a list
            // is open.
            if (wParam == VK_RETURN) {
                const int hot = c.hot;
                comboOpen(c, false);
                if (hot >= 0) comboSelect(c, hot, true);
            } else if (wParam == VK_ESCAPE) {
                comboOpen(c, false);
            } else if (step && count > 0) {
                c.hot = std::clamp(c.hot + step, 0, count - 1);
                comboKeepHotVisible(c);
                invalidate(c.dialog);
            }
        } else if (step && count > 0) {
            // On a closed combo the keys change the selection at once and notify. From no
            // selection, -1, Down leads to entry 0.
            comboSelect(c, c.selected + step, true);
        }
        return 0;
    }
    case WM_KILLFOCUS:
        // Losing the focus closes the list without choosing the highlighted entry.
        comboOpen(c, false);
        invalidate(c.dialog);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the capture. The list is closed by hand, since there is no capture
        // left to release; when comboOpen released it, dropped is false and nothing happens.
        if (c.dropped && reinterpret_cast<HWND>(lParam) != c.hwnd) {
            c.dropped = false;
            invalidate(c.dialog);
            notifyParent(c, CBN_CLOSEUP);
        }
        return 0;
    }
    return DefWindowProcA(c.hwnd, message, wParam, lParam);
}

LRESULT CALLBACK controlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The first creation message makes the Control. If WM_CREATE follows, it finds the entry and
    // takes the ordinary path below.
    if ((message == WM_NCCREATE || message == WM_CREATE) && !findControl(hwnd)) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        auto control = std::make_unique<Control>();
        control->hwnd = hwnd;
        // Works for template controls because the dialog is entered in the registry before they
        // are created.
        control->dialog = findDialog(cs->hwndParent);
        control->style = static_cast<DWORD>(cs->style);
        control->id = static_cast<int>(reinterpret_cast<std::intptr_t>(cs->hMenu));
        // A class given by atom has no name to compare and counts as STATIC.
        const char* className = cs->lpszClass && !IS_INTRESOURCE(cs->lpszClass) ? cs->lpszClass : "STATIC";
        auto is = [&](const char* name) { return strcasecmp(className, name) == 0; };
        control->kind = is("BUTTON") ? Kind::Button : is("COMBOBOX") ? Kind::Combo : Kind::Static;
        // Points at a local of createControl, so the values are copied now. A control made without
        // it keeps order 0, no picture and no list height.
        if (const auto* info = static_cast<const CreateInfo*>(cs->lpCreateParams)) {
            control->order = info->order;
            control->bitmap = info->bitmap;
            control->droppedHeight = info->droppedHeight;
        }
        Control* raw = control.get();
        {
            Registry& r = registry();
            std::lock_guard lock(r.lock);
            r.controls[hwnd] = std::move(control);
        }
        if (Dialog* d = raw->dialog) {
            // Controls are not created in template order, so each is inserted by its order number.
            // Equal numbers keep the order of creation.
            auto at = std::upper_bound(d->controls.begin(), d->controls.end(), raw,
                                       [](const Control* a, const Control* b) { return a->order < b->order; });
            d->controls.insert(at, raw);
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    Control* c = findControl(hwnd);
    if (!c) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_NCDESTROY: {
        // The list entry has to go, and the dialog be invalidated, before the registry entry is
        // erased: that frees the Control, and paint must not meet its pointer again.
        if (c->dialog) std::erase(c->dialog->controls, c);
        invalidate(c->dialog);
        Registry& r = registry();
        std::lock_guard lock(r.lock);
        r.controls.erase(hwnd);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    case WM_SETFOCUS:
        if (c->dialog) c->dialog->lastFocus = hwnd;
        [[fallthrough]];
    case WM_SETTEXT:
    case WM_ENABLE:
    case WM_SHOWWINDOW:
    case WM_MOVE:
    case WM_SIZE:
        invalidate(c->dialog);
        // A combo that gets disabled must give up its open list and the capture.
        if (message == WM_ENABLE && !wParam && c->kind == Kind::Combo) comboOpen(*c, false);
        break;
    case WM_KILLFOCUS:
        // Combos do this in comboMessage, where they also close the list.
        if (c->kind != Kind::Combo) invalidate(c->dialog);
        break;
    case WM_PAINT:
        // The dialog paints its controls, so the control just marks itself as painted; otherwise
        // WM_PAINT would keep coming.
        ValidateRect(hwnd, nullptr);
        return 0;
    }
    switch (c->kind) {
    case Kind::Button: return buttonMessage(*c, message, wParam, lParam);
    case Kind::Combo: return comboMessage(*c, message, wParam, lParam);
    case Kind::Static: break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// --- dialogs -------------------------------------------------------------------

Control* firstTabStop(Dialog& d);

LRESULT CALLBACK dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Dialog* d = findDialog(hwnd);
    // Messages sent while CreateWindowExA is still running arrive before the dialog is registered
    // and get default handling; the program's procedure does not see them.
    if (!d) return DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        Registry& r = registry();
        // Copied because erasing the entry destroys the Dialog that holds it.
        HFONT font = d->font;
        {
            std::lock_guard lock(r.lock);
            r.dialogs.erase(hwnd);
        }
        DeleteObject(font);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    // The program's procedure comes first. A nonzero answer ends the handling and is returned as
    // the result of the message; zero lets the code below run.
    if (d->proc) {
        if (const INT_PTR handled = d->proc(hwnd, message, wParam, lParam)) return handled;
    }
    switch (message) {
    case WM_PAINT:
        paint(*d);
        ValidateRect(hwnd, nullptr);
        return 0;
    case WM_ERASEBKGND:
        // Nothing to erase: paint covers the whole client area.
        return 1;
    case WM_SETFOCUS: {
        // The dialog passes the focus on to its last focused control, else its first tab stop.
        HWND target = d->lastFocus;
        // The remembered control may have been destroyed since, so its handle is looked up before
        // use; it must also be able to take the focus now.
        if (!findControl(target) || !IsWindowEnabled(target) || !IsWindowVisible(target)) {
            Control* first = firstTabStop(*d);
            target = first ? first->hwnd : nullptr;
        }
        if (target) SetFocus(target);
        return 0;
    }
    case WM_SHOWWINDOW:
    case WM_SIZE:
        invalidate(d);
        break;
    case WM_CLOSE:
        // Closing a dialog is its Cancel.
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
        return 0;
    case DM_GETDEFID:
        return MAKELONG(static_cast<WORD>(d->defaultId), DC_HASDEFID);
    case WM_LBUTTONDOWN:
        // A click on the dialog's background closes an open list.
        for (Control* c : d->controls)
            if (c->dropped) comboOpen(*c, false);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Gives the standard control class names this layer's own procedure. CS_DBLCLKS turns a quick
// second press into WM_LBUTTONDBLCLK, which the controls treat like a first press.
void registerClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = dialogProc;
        wc.lpszClassName = kDialogClass;
        RegisterClassExA(&wc);
        wc.lpfnWndProc = controlProc;
        for (const char* name : {"BUTTON", "STATIC", "COMBOBOX"}) {
            wc.lpszClassName = name;
            RegisterClassExA(&wc);
        }
    });
}

// Rounds to the nearest integer, halves away from zero, for a positive denominator: 5 * 6 / 4 is
// (30 + 2) / 4 = 8, and -5 * 6 / 4 is -8. The product is formed in 64 bits so that it cannot
// overflow.
int mulDiv(int value, int numerator, int denominator) {
    const long long v = static_cast<long long>(value) * numerator;
    return static_cast<int>((v + (v >= 0 ? denominator / 2 : -denominator / 2)) / denominator);
}

// Templates are registered by number, so a name given as a string finds nothing.
const DialogTemplate* findTemplate(LPCSTR name) {
    if (!name || !IS_INTRESOURCE(name)) return nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.lock);
    auto it = r.templates.find(static_cast<int>(reinterpret_cast<std::uintptr_t>(name)));
    return it == r.templates.end() ? nullptr : it->second;
}

bool isClass(const DialogItemTemplate& item, const char* name) {
    return item.className && strcasecmp(item.className, name) == 0;
}

bool takesMouse(const DialogItemTemplate& item) {
    return isClass(item, "COMBOBOX") || (isClass(item, "BUTTON") && (item.style & BS_TYPEMASK) != BS_GROUPBOX);
}

template <typename ToX, typename ToY>
void createControl(Dialog& d, HINSTANCE instance, const DialogItemTemplate& item, int order, ToX px, ToY py) {
    const bool isBitmap = isClass(item, "STATIC") && (item.style & SS_TYPEMASK) == SS_BITMAP;
    // For a combo the template's height includes the open list; it is kept here because the window
    // gets a smaller one below.
    CreateInfo info{order, 0, py(item.cy)};
    LPCSTR text = item.text;
    int cw = px(item.cx), ch = py(item.cy);
    if (isBitmap) {
        info.bitmap = IS_INTRESOURCE(item.text) ? static_cast<int>(reinterpret_cast<std::uintptr_t>(item.text)) : 0;
        // The text of a bitmap item is a resource number, not a pointer to characters, so it must
        // not be passed on as a caption.
        text = "";
        // A bitmap control takes the size of its picture.
        Registry& r = registry();
        // Released at the end of this block, before CreateWindowExA: that call runs controlProc,
        // which takes the same lock.
        std::lock_guard lock(r.lock);
        if (auto it = r.bitmaps.find(info.bitmap); it != r.bitmaps.end()) {
            cw = it->second.width;
            ch = it->second.height;
        }
    }
    // One row plus three pixels above and below: two for the sunken edge and one for the margin
    // inside it.
    if (isClass(item, "COMBOBOX")) ch = d.itemHeight + 6;
    if (isClass(item, "BUTTON") && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) d.defaultId = item.id;
    HWND control = CreateWindowExA(0, item.className ? item.className : "STATIC", text ? text : "",
                                   item.style | WS_CHILD, px(item.x), py(item.y), cw, ch, d.hwnd,
                                   reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id)), instance, &info);
    // A control that cannot be created is reported and left out; the dialog still opens without
    // it.
    if (!control) std::fprintf(stderr, "dialog: cannot create control %d\n", item.id);
}

Control* firstTabStop(Dialog& d) {
    for (Control* c : d.controls)
        if ((GetWindowLongA(c->hwnd, GWL_STYLE) & WS_TABSTOP) && IsWindowEnabled(c->hwnd) && IsWindowVisible(c->hwnd))
            return c;
    return nullptr;
}

}  // namespace

// Measures the font, creates the window hidden, registers the Dialog, creates the controls and
// then sends WM_INITDIALOG before showing anything. Sizes depend on the font, so it has to come
// first. The template is read here and not kept.
HWND CreateDialogIndirectParamA(HINSTANCE instance, const DialogTemplate* t, HWND owner, DLGPROC proc, LPARAM param) {
    if (!t) return nullptr;
    registerClasses();
    auto dialog = std::make_unique<Dialog>();
    Dialog& d = *dialog;
    d.proc = proc;
    // Point size at 96 pixels per inch, as the em height; crisp glyphs, as the
    // dialog fonts of that era were bitmap fonts.
    d.font = CreateFontA(-mulDiv(t->pointSize > 0 ? t->pointSize : 8, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                         ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH,
                         t->face ? t->face : "MS Sans Serif");
    if (!d.font) return nullptr;
    {
        // A one-pixel DC serves just to measure the font, as no window exists yet.
        std::uint32_t scratch = 0;
        HDC dc = plat::CreatePixelDC(&scratch, 1, 1, 4, plat::DcFormat::Xrgb8888);
        SelectObject(dc, d.font);
        TEXTMETRICA m{};
        GetTextMetricsA(dc, &m);
        DeleteDC(dc);
        d.baseX = std::max<LONG>(1, m.tmAveCharWidth);
        d.baseY = std::max<LONG>(1, m.tmHeight);
        d.itemHeight = d.baseY + 2;
    }
    // With an average character 6 pixels wide, 50 units become (300 + 2) / 4 = 75 pixels.
    auto px = [&](int du) { return mulDiv(du, d.baseX, 4); };
    auto py = [&](int du) { return mulDiv(du, d.baseY, 8); };

    // Visibility is held back until WM_INITDIALOG has run, so the user does not see a half-filled
    // dialog.
    const DWORD style = (t->style & ~WS_VISIBLE) | WS_POPUP;
    const DWORD exStyle = t->style & DS_MODALFRAME ? WS_EX_DLGMODALFRAME : 0;  // a fixed frame, caption or not
    RECT frame{0, 0, px(t->cx), py(t->cy)};
    // The template gives the client size; this adds the frame and caption around it.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    int x = px(t->x), y = py(t->y);
    // A centred dialog ignores the template's position. Otherwise the position counts from the
    // owner's client area, or from the screen when there is no owner.
    if (t->style & DS_CENTER) {
        x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    } else if (owner) {
        POINT origin{0, 0};
        ClientToScreen(owner, &origin);
        x += origin.x;
        y += origin.y;
    }
    HWND hwnd = CreateWindowExA(exStyle, kDialogClass, t->caption ? t->caption : "", style, x, y, w, h, owner, nullptr,
                                instance, nullptr);
    if (!hwnd) {
        DeleteObject(d.font);
        return nullptr;
    }
    d.hwnd = hwnd;
    {
        Registry& r = registry();
        std::lock_guard lock(r.lock);
        // Has to precede the controls, which look their dialog up. The reference d stays good,
        // since moving the pointer does not move the Dialog.
        r.dialogs[hwnd] = std::move(dialog);
    }

    // Controls that take the mouse are made first: the pointer reaches the first
    // child under it, and a group box or a label must not hide what lies inside.
    for (const bool interactive : {true, false})
        for (int i = 0; i < t->itemCount; ++i) {
            const DialogItemTemplate& item = t->items[i];
            if (takesMouse(item) == interactive) createControl(d, instance, item, i, px, py);
        }

    Control* first = firstTabStop(d);
    HWND focusTarget = first ? first->hwnd : nullptr;
    // A nonzero answer asks for the focus on the first tab stop; zero means the program has set it
    // itself.
    if (SendMessageA(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(focusTarget), param) && focusTarget &&
        IsWindow(hwnd))
        SetFocus(focusTarget);
    // The program may destroy the dialog in WM_INITDIALOG. The Dialog is gone then, so d must not
    // be touched past this point.
    if (!IsWindow(hwnd)) return nullptr;
    if (t->style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    invalidate(&d);
    return hwnd;
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
    return CreateDialogIndirectParamA(instance, findTemplate(name), owner, proc, param);
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
    HWND hwnd = CreateDialogParamA(instance, name, owner, proc, param);
    Dialog* d = findDialog(hwnd);
    if (!d) return -1;
    d->modal = true;
    // Remembered so that an owner disabled beforehand, for example by an outer dialog, is not
    // enabled at the end.
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    // EndDialog may already have been called in WM_INITDIALOG; the dialog is then not shown and
    // the loop does not run.
    if (!d->ended) ShowWindow(hwnd, SW_SHOW);
    bool quit = false;
    WPARAM quitCode = 0;
    MSG msg{};
    while (!d->ended) {
        // Takes the messages of all the thread's windows, so the others keep painting while the
        // dialog is open.
        if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
            quit = true;
            quitCode = msg.wParam;
            break;
        }
        if (!IsDialogMessageA(hwnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Read before DestroyWindow, which frees the Dialog.
    const INT_PTR result = d->result;
    // The owner is enabled before the dialog goes, so that activation can return to it instead of
    // to some other window.
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    DestroyWindow(hwnd);
    if (quit) PostQuitMessage(static_cast<int>(quitCode));  // the outer loop must see it too
    return result;
}

// Records the result without destroying the window. For a modal dialog the loop does that; a
// modeless one is hidden and stays until the program destroys it.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    Dialog* d = findDialog(dialog);
    if (!d) return FALSE;
    d->ended = true;
    d->result = result;
    if (!d->modal) ShowWindow(dialog, SW_HIDE);
    PostMessageA(dialog, WM_NULL, 0, 0);  // wakes the modal loop
    return TRUE;
}

// Handles the keyboard of a dialog. TRUE means the message is finished, dispatch included, so the
// caller must not dispatch it again.
BOOL IsDialogMessageA(HWND dialog, MSG* msg) {
    Dialog* d = findDialog(dialog);
    if (!d || !msg || !msg->hwnd) return FALSE;
    if (msg->hwnd != dialog && GetParent(msg->hwnd) != dialog) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        Control* focus = findControl(GetFocus());
        if (focus && focus->dialog != d) focus = nullptr;
        const bool listOpen = focus && focus->kind == Kind::Combo && focus->dropped;
        switch (msg->wParam) {
        case VK_TAB: {
            if (d->controls.empty()) return TRUE;
            const bool back = GetKeyState(VK_SHIFT) & 0x8000;
            const int n = static_cast<int>(d->controls.size());
            // Without a focused control the search starts at -1, so Tab begins with the first
            // control and Shift+Tab with the last.
            int at = focus ? static_cast<int>(std::find(d->controls.begin(), d->controls.end(), focus) - d->controls.begin()) : -1;
            // At most one full round: with 4 controls, forward from 3 goes to 0 and back from 0
            // goes to 3. If nothing can take the focus, it stays where it is.
            for (int step = 0; step < n; ++step) {
                at = back ? (at <= 0 ? n - 1 : at - 1) : (at + 1) % n;
                Control* c = d->controls[at];
                if ((GetWindowLongA(c->hwnd, GWL_STYLE) & WS_TABSTOP) && IsWindowEnabled(c->hwnd) &&
                    IsWindowVisible(c->hwnd)) {
                    SetFocus(c->hwnd);
                    break;
                }
            }
            return TRUE;
        }
        case VK_RETURN:
            // Leaves the switch, so the key is dispatched to the combo, which closes its list.
            if (listOpen) break;
            // The two push button types are the lowest values. On a check box Return therefore
            // goes to the default button.
            if (focus && focus->kind == Kind::Button && focus->type() <= BS_DEFPUSHBUTTON) {
                SendMessageA(focus->hwnd, BM_CLICK, 0, 0);
            } else {
                // Asked by message rather than read from defaultId, because the program's
                // procedure may answer with another button.
                const int id = LOWORD(static_cast<DWORD_PTR>(SendMessageA(dialog, DM_GETDEFID, 0, 0)));
                HWND button = GetDlgItem(dialog, id);
                // A disabled default button swallows Return. When no control has the id, the
                // command is sent all the same, with a null handle.
                if (!button || IsWindowEnabled(button))
                    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                                 reinterpret_cast<LPARAM>(button));
            }
            return TRUE;
        case VK_ESCAPE:
            if (listOpen) break;
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
            return TRUE;
        }
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
    Dialog* d = findDialog(dialog);
    if (!d || !rect) return FALSE;
    rect->left = mulDiv(rect->left, d->baseX, 4);
    rect->right = mulDiv(rect->right, d->baseX, 4);
    rect->top = mulDiv(rect->top, d->baseY, 8);
    rect->bottom = mulDiv(rect->bottom, d->baseY, 8);
    return TRUE;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextA(control, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) {
        // Callers may read the buffer without checking the result, so it is made an empty string
        // when the control does not exist.
        if (buffer && size > 0) buffer[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(std::max(GetWindowTextA(control, buffer, size), 0));
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return FALSE;
    SendMessageA(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    // A missing control gives 0, which reads as BST_UNCHECKED.
    return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

// For a dialog or its control the DC draws directly into the dialog's buffer; the result appears
// on screen with ReleaseDC. Release it before the dialog is painted at another size, which
// replaces the buffer.
HDC GetDC(HWND window) {
    Dialog* d = dialogOf(window);
    // The screen and windows the layer does not paint (the game draws on surfaces) get a DC
    // that draws nowhere, for calls that only need one (CreateDIBSection).
    if (!d) return !window || IsWindow(window) ? CreateCompatibleDC(nullptr) : nullptr;
    // The first request can come before any WM_PAINT, when there is no buffer yet.
    if (d->pixels.empty()) paint(*d);
    RECT r{0, 0, d->width, d->height};
    if (window != d->hwnd) {
        const RECT c = controlRect(window);
        r = {std::max<LONG>(c.left, 0), std::max<LONG>(c.top, 0), std::min<LONG>(c.right, d->width),
             std::min<LONG>(c.bottom, d->height)};
    }
    // A control wholly outside the dialog has no pixels to draw on.
    if (r.right <= r.left || r.bottom <= r.top) return nullptr;
    // The DC starts at the control's first pixel but steps by full dialog rows: in a dialog 300
    // wide, a control at 20,10 starts at pixel 10 * 300 + 20 = 3020.
    return plat::CreatePixelDC(d->pixels.data() + static_cast<size_t>(r.top) * d->width + r.left, r.right - r.left,
                               r.bottom - r.top, d->width * 4, plat::DcFormat::Xrgb8888);
}

// Presents the whole dialog, not just the part drawn on. For other windows the DC is merely
// deleted.
int ReleaseDC(HWND window, HDC dc) {
    if (!dc) return 0;
    DeleteDC(dc);
    if (Dialog* d = dialogOf(window))
        plat::PresentWindow(d->hwnd, d->pixels.data(), d->width, d->height, d->width * 4, plat::PixelFormat::Xrgb8888);
    return 1;
}

namespace plat {

// Keeps the pointer, not a copy, so the template must stay alive as long as dialogs may be created
// from it. A second call with the same id replaces the first.
void RegisterDialogResource(int id, const DialogTemplate* dialogTemplate) {
    Registry& r = registry();
    std::lock_guard lock(r.lock);
    r.templates[id] = dialogTemplate;
}

// Copies width * height pixels, so the caller may free its own afterwards. An empty size or null
// pixels are ignored.
void RegisterBitmapResource(int id, int width, int height, const std::uint32_t* pixels) {
    if (width <= 0 || height <= 0 || !pixels) return;
    Registry& r = registry();
    std::lock_guard lock(r.lock);
    r.bitmaps[id] = Bitmap{width, height, std::vector<std::uint32_t>(pixels, pixels + static_cast<size_t>(width) * height)};
}

// Paints at once instead of waiting for WM_PAINT, then validates the window so that a pending
// paint is not done again.
void PaintDialog(HWND dialog) {
    if (Dialog* d = findDialog(dialog)) {
        paint(*d);
        ValidateRect(dialog, nullptr);
    }
}

}  // namespace plat
