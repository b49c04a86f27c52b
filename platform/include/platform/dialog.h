#pragma once
// Dialogs from templates in dialog units, modeless and modal, with the standard
// controls: static text (aligned, sunken, wrapped), group box, push button, check
// box, drop-down list, bitmap, and an area the program paints itself. A dialog is
// a top-level window whose children are the controls; the layer draws them into
// the dialog's pixels with the template's font and presents the window.

#include "platform/gdi.h"
#include "platform/types.h"
#include "platform/window.h"

#include <cstdint>

using INT_PTR = std::intptr_t;
// A dialog procedure: nonzero when it handled the message.
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Dialog styles.
constexpr DWORD DS_SETFONT = 0x40, DS_MODALFRAME = 0x80, DS_3DLOOK = 0x4, DS_CENTER = 0x800;
// Button styles.
constexpr DWORD BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3,
                BS_GROUPBOX = 0x7, BS_TYPEMASK = 0xF, BS_MULTILINE = 0x2000;
// Static styles. SS_OWNERDRAW: an area the program paints through GetDC; the
// dialog fills it white once and never paints over it again. Text wraps at
// words (not SS_LEFTNOWORDWRAP); SS_CENTERIMAGE centres text that takes one
// line vertically, wrapped text starts at the top.
constexpr DWORD SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_BLACKFRAME = 0x7,
                SS_LEFTNOWORDWRAP = 0xC, SS_OWNERDRAW = 0xD, SS_BITMAP = 0xE, SS_ETCHEDFRAME = 0x12,
                SS_TYPEMASK = 0x1F, SS_CENTERIMAGE = 0x200, SS_SUNKEN = 0x1000;
// Combo box styles (only the drop-down list exists).
constexpr DWORD CBS_DROPDOWNLIST = 0x3;

// Button messages and states.
constexpr UINT BM_GETCHECK = 0xF0, BM_SETCHECK = 0xF1, BM_CLICK = 0xF5;
constexpr UINT BST_UNCHECKED = 0, BST_CHECKED = 1;
// Combo box messages.
constexpr UINT CB_ADDSTRING = 0x143, CB_GETCOUNT = 0x146, CB_GETCURSEL = 0x147, CB_GETLBTEXT = 0x148,
               CB_GETLBTEXTLEN = 0x149, CB_RESETCONTENT = 0x14B, CB_SETCURSEL = 0x14E,
               CB_SHOWDROPDOWN = 0x14F, CB_GETDROPPEDSTATE = 0x157;
constexpr LRESULT CB_ERR = -1;
// Notification codes (high word of WM_COMMAND's wParam).
constexpr WORD BN_CLICKED = 0, CBN_SELCHANGE = 1, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8;
// The default push button's id (DM_GETDEFID answers it in the low word).
constexpr UINT DM_GETDEFID = WM_USER + 0;

// One control of a template; x, y, cx, cy in dialog units. For SS_BITMAP the
// text is the bitmap's resource id (MAKEINTRESOURCEA). A drop-down list's cy
// includes its open list.
struct DialogItemTemplate {
    LPCSTR className;  // "BUTTON", "STATIC" or "COMBOBOX"
    LPCSTR text;
    int id;
    DWORD style;       // WS_VISIBLE, WS_TABSTOP, WS_DISABLED and the class's styles
    short x, y, cx, cy;
};

// A dialog template; cx, cy is the client size in dialog units.
struct DialogTemplate {
    DWORD style;
    LPCSTR caption;
    short x, y, cx, cy;
    LPCSTR face;       // the dialog font
    int pointSize;
    const DialogItemTemplate* items;
    int itemCount;
};

// Creates a modeless dialog from a registered template; WM_INITDIALOG gets param. Null on failure.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
// Same from a template in memory.
HWND CreateDialogIndirectParamA(HINSTANCE instance, const DialogTemplate* dialogTemplate, HWND owner,
                                DLGPROC proc, LPARAM param);
// Runs a modal dialog until EndDialog (the owner is disabled meanwhile); returns its result, -1 on failure.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
// Ends a modal dialog with a result (a modeless one is hidden).
BOOL EndDialog(HWND dialog, INT_PTR result);
// Dialog keyboard handling (Tab, Enter, Escape, arrows, Space); TRUE when the message was the dialog's.
BOOL IsDialogMessageA(HWND dialog, MSG* msg);
// Converts a rectangle from dialog units to pixels.
BOOL MapDialogRect(HWND dialog, RECT* rect);

// Sets a control's text.
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
// Copies a control's text (at most size-1 characters); returns the count.
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
// Sends a message to a control; 0 when there is no such control.
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// Sets a check box (BST_CHECKED / BST_UNCHECKED).
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
// The state of a check box.
UINT IsDlgButtonChecked(HWND dialog, int id);

// A DC over a dialog's or a control's pixels; other windows get one that draws nowhere.
HDC GetDC(HWND window);
// Ends GetDC and shows what was drawn.
int ReleaseDC(HWND window, HDC dc);

namespace plat {

// Makes a template available to CreateDialogParamA / DialogBoxParamA by id.
void RegisterDialogResource(int id, const DialogTemplate* dialogTemplate);
// Makes a picture (XRGB pixels, copied) available to SS_BITMAP controls by id.
void RegisterBitmapResource(int id, int width, int height, const std::uint32_t* pixels);
// Repaints a dialog whose contents changed and presents it (the message loop does this on its own).
void PaintDialog(HWND dialog);

}  // namespace plat
