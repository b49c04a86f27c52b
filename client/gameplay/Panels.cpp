// The slide-out panels' run time over the records HudPanels builds.

#include "client/gameplay/Panels.h"

#include <cstdio>

#include "Orvane/Video.h"
#include "client/windows/MenuButtons.h"
#include "client/gameplay/GameInterface.h"
#include "client/gameplay/GameplayHooks.h"
#include "client/windows/GameSound.h"
#include "client/services/FrameTiming.h"
#include "client/services/GameStatus.h"
#include "client/world/StateLoop.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/services/textfile.h"
#include "client/toolkit/CheckButton.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/HoverText.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/windows/HudPanels.h"

// The interface mode to return to when the last panel closes. OpenPanel stores it on leaving a
// mode other than 2, and OpenPanel(0) restores it.
int SavedInterfaceMode = 1;
// The button that was under the pointer at the end of the last PanelInput, pressed or not; -1 for
// none and for panel 1. While the mouse is held, a difference from the current button shows that
// the pointer has moved off it.
int PanelPressedButton = -1;
// Set by a press inside panel 7 but on none of its buttons, and cleared by the release. While set,
// the panel follows the mouse.
BYTE PanelDragging = 0;
BLOCK* SaveLoadTitleImage = nullptr;
BLOCK* SaveLoadSelectionImage = nullptr;
void (*PanelClickObserver)(int, int) = nullptr;

namespace {

// The pointer of the previous frame (taken at the first frame).
bool PointerTaken = false;
int LastPointerX = 0, LastPointerY = 0;
BYTE LastLeftDown = 0;

constexpr int kSaveSlots = 8;
// In panel 7, buttons 6 to 13 are the eight slots and buttons 14 to 21 are their captions, so slot
// 2 is button 8 with caption 16.
constexpr int kFirstSlotButton = 6;
constexpr int kFirstSlotLabel = 14;
constexpr int kEmptySlotText = 790;

// Slot 0 stands for no panel, so it gives null just as a number past the table does.
SlidePanel* Panel(DWORD n) { return n >= 1 && n < static_cast<DWORD>(kHudPanelSlots) ? SlidePanels[n] : nullptr; }

void Click(int n, int button) {
    if (PanelClickObserver) PanelClickObserver(n, button);
    HudBarButtonClick();
}

// Called when a panel opens or closes, so that the press which caused it does not also count for
// whatever reads the mouse next.
void ClearMouseButtons() {
    MouseState.LeftDown = MouseState.RightDown = 0;
    MouseState.LeftClick = MouseState.RightClick = 0;
}

bool IsMenuPanel(int n) { return n >= 2 && n <= 4; }
bool IsGameBar(int n) { return n == 5 || n == 6; }
// The menu panels and panel 7 act when the button is let go, so the player can still slide off and
// cancel. Panels 1, 5 and 6 act on the press.
bool ActsOnRelease(int n) { return IsMenuPanel(n) || n == 7; }

// Panel 6 hides the button of the discard phase it is not in, and the
// showing of the cards (6) in Mus.
bool IsButtonSkipped(int n, int i) {
    if (n != 6) return false;
    // Without the hook the phase counts as not discarding: button 4 is hidden and button 3 is
    // shown.
    const bool discarding = GameplayUp.cardTableDiscarding && GameplayUp.cardTableDiscarding();
    if (i == 4 && !discarding) return true;
    if (i == 3 && discarding) return true;
    return i == 6 && game_status == MUS;
}

void PlaySample(SAMPLE* sample) {
    if (sample) PlayMenuSample(sample);
}

// A missing image or back buffer draws nothing, so callers can pass whatever a panel holds without
// checking it first.
void BlitBlock(BLOCK* image, int x, int y, BYTE keyed) {
    if (!image || !image->surface || !BackBlock || !BackBlock->surface) return;
    BlitClipped(image->surface, BackBlock->surface, 0, 0, image->width, image->height, x, y, keyed);
}

// Works on the button that PanelHover found in the frame before, since the hover runs after the
// input. Press, release and hold come from comparing the left button with its state in the last
// frame.
void PanelInput(int n, SlidePanel& p) {
    const int mx = MouseState.X, my = MouseState.Y;
    const BYTE left = MouseState.LeftDown;
    // The first frame takes the pointer as it is, so a button already down is not a new press and
    // a drag does not start with a jump.
    if (!PointerTaken) {
        PointerTaken = true;
        LastPointerX = mx;
        LastPointerY = my;
        LastLeftDown = left;
    }
    // Leaving the panel.
    if (n == 1 && my > 28) {
        // Only the mode changes: panel 1 stays open and settled.
        InterfaceMode = 1;
        return;
    }
    if (IsMenuPanel(n)) {
        // Menu panels hang below bar 1, so its height is added to the lower limit. With a bar of
        // 28 and a panel of 100, the pointer leaves at 129.
        const SlidePanel* bar = Panel(1);
        const int barHeight = bar ? bar->height : 0;
        if (my > p.height + barHeight || mx < p.x || mx > p.x + p.width) {
            // Clearing settled is what closes the panel. UpdatePanels then calls PanelSlide in the
            // same frame, which finds sliding at 0 and clears open, and ClosePanel follows.
            p.settled = 0;
            return;
        }
    }
    if (IsGameBar(n) && my > p.height + 10) {
        p.settled = 0;
        return;
    }
    const bool press = left && !LastLeftDown;
    const bool release = !left && LastLeftDown;
    const bool held = left && LastLeftDown;
    const int current = p.current;
    if (release) {
        PanelDragging = 0;
        if (ActsOnRelease(n) && current >= 0) {
            // The button is reset before the click, because the click may make another panel
            // current.
            ResetBarButton(n, current);
            Click(n, current);
        }
    }
    if (press && current < 0) {
        PanelDragging = 0;
        // A press beside the buttons of a menu panel closes it. Panel 7 closes only on a press
        // outside its rectangle; one inside starts a drag.
        if (IsMenuPanel(n)) p.open = 0;
        if (n == 7) {
            const bool inside = mx >= p.x && mx < p.x + p.width && my >= p.y && my < p.y + p.height;
            if (inside) PanelDragging = 1;
            else p.open = 0;
        }
    }
    if (press && current >= 0) {
        if (n == 1 || IsGameBar(n)) Click(n, current);
        else if (n == 7) SetBarButtonLit(7, current);
        PlaySample(MenuClickSample);
    }
    if (held) {
        if (ActsOnRelease(n)) {
            // The pointer has slid off the button, so the one it was on goes back to its normal
            // look. On its return the first frame only records the button, and panel 7 lights it
            // again in the next.
            if (current < 0 || current != PanelPressedButton) {
                if (PanelPressedButton >= 0) ResetBarButton(n, PanelPressedButton);
            } else if (n == 7) {
                SetBarButtonLit(7, current);
            }
        }
        if (PanelDragging && n == 7) {
            // Moves by the change since the last frame, so the panel keeps its place under the
            // pointer wherever it was grabbed.
            p.x += mx - LastPointerX;
            p.y += my - LastPointerY;
        }
    }
    if (GameplayUp.miniGameRightHeld) GameplayUp.miniGameRightHeld(MouseState.RightDown);
    LastPointerX = mx;
    LastPointerY = my;
    LastLeftDown = left;
    PanelPressedButton = n == 1 ? -1 : p.current;
}

void PanelHover(int n, SlidePanel& p) {
    const int previous = p.current;
    // Starts from none each frame. If two buttons overlap, the later one in the list wins.
    p.current = -1;
    if (n == 7 && p.buttons && p.buttonCount > 3) p.buttons[3].state = 0;
    for (int i = 0; p.buttons && i < p.buttonCount; ++i) {
        if (IsButtonSkipped(n, i)) continue;
        CheckButton& b = p.buttons[i];
        // These buttons cannot become current, so neither a press nor a release can act on them.
        if (b.state == 2 || b.kind == 3) continue;
        const PanelButtonRect r = PanelButtonHitRect(p, b);
        // The edges do not count: a button at 100 with a width of 20 is hit from 101 to 119.
        const bool hit = MouseState.X > r.x && MouseState.X < r.x + r.w && MouseState.Y > r.y && MouseState.Y < r.y + r.h;
        if (hit) {
            // State 3 marks a lit button and survives the hover; it is cleared elsewhere, by a
            // reset or by DrawPanelButtons.
            if (b.state != 3) b.state = 1;
            p.current = i;
        } else if (b.state != 3) {
            b.state = 0;
        }
    }
    // The sound plays on arriving at a button, not for each frame spent on it.
    if (p.current != previous && p.current >= 0) PlaySample(MenuHoverSample);
}

// Panels other than 5 and 6 do not move. Their first call after opening settles them, and a later
// call, made once the pointer has left, closes them.
void PanelSlide(int n, SlidePanel& p) {
    if (!IsGameBar(n)) {
        if (p.sliding) {
            p.sliding = 0;
            p.settled = 1;
        } else {
            p.open = 0;
        }
        return;
    }
    const float step = PanelAnimStep;
    // The pointer picks the direction in each frame, so a bar can turn round halfway. From -60
    // with a step of 4, it is fully down after 15 frames.
    if (MouseState.Y < p.height + 10) {
        p.y = static_cast<int>(static_cast<float>(p.y) + step);
        if (p.y >= 0) {
            p.y = 0;
            p.sliding = 0;
            p.settled = 1;
        }
    } else {
        p.y = static_cast<int>(static_cast<float>(p.y) - step);
        // Only once it has gone past its full height is the bar put at its hidden position and
        // marked closed. UpdatePanels closes it at the end of the same frame.
        if (p.y < -p.height) {
            p.y = -p.height;
            p.open = 0;
        }
    }
}

// The hover texts of the bars' buttons (language texts, never formats).
void PanelHoverText(int n, const SlidePanel& p) {
    // Text numbers by button of panel 6, which do not run in button order. Panels 1 and 5 count up
    // from 475 and 482 instead.
    static constexpr int kPanel6Texts[9] = {482, 489, 483, 490, 491, 492, 493, 487, 488};
    const int b = p.current;
    if (n == 1) {
        if (b >= 0 && b <= 6) SetHoverText(GetText(475 + b));
    } else if (n == 5) {
        SetHoverText(b >= 0 && b <= 6 ? GetText(482 + b) : nullptr);
    } else if (n == 6) {
        SetHoverText(b >= 0 && b <= 8 ? GetText(kPanel6Texts[b]) : nullptr);
    }
}

void DrawPanelButtons(int n, SlidePanel& p) {
    if (!p.buttons) return;
    // Keeps the button of the current InterfaceAction lit and puts out the one lit before. It runs
    // ahead of the drawing, so a change shows in the same frame.
    if (n == 1)
        for (int i = 0; i < p.buttonCount; ++i) {
            if (i == InterfaceAction) p.buttons[i].state = 3;
            else if (p.buttons[i].state == 3) p.buttons[i].state = 0;
        }
    for (int i = 0; i < p.buttonCount; ++i)
        if (!IsButtonSkipped(n, i)) p.buttons[i].Draw(p.x, p.y);
}

void DrawPanel(int n, SlidePanel& p) {
    const bool current = n == CurrentPanelNumber && p.settled;
    switch (n) {
    case 1:
        PushChatBelowPanels();
        BlitBlock(p.background, p.x, p.y, 1);
        for (const PanelImage& image : p.images) {
            // The list ends at the first empty entry, so images after a gap are not drawn.
            if (!image.image) break;
            if (image.shown) BlitBlock(image.image, image.x, image.y, 0);
        }
        DrawPanelButtons(n, p);
        if (current) DrawHoverText();
        break;
    case 2:
    case 3:
    case 4:
        BlitBlock(p.background, p.x, p.y, 0);
        DrawPanelButtons(n, p);
        break;
    case 5:
    case 6:
        if (ConsoleOpen) break;
        BlitBlock(n == 6 && game_status == POKER ? p.background2 : p.background, p.x, p.y, 0);
        DrawPanelButtons(n, p);
        if (current) DrawHoverText();
        break;
    case 7: {
        BlitBlock(p.background, p.x, p.y, 1);
        BlitBlock(SaveLoadTitleImage, p.x, p.y, 1);
        // A selection past the last slot falls back to slot 0. The mark is drawn before the
        // buttons, so the captions stay on top of it.
        const int slot = kFirstSlotButton + (SelectedSaveSlot < kSaveSlots ? SelectedSaveSlot : 0);
        if (p.buttons && slot < p.buttonCount)
            BlitBlock(SaveLoadSelectionImage, p.x + p.buttons[slot].x, p.y + p.buttons[slot].y, 1);
        DrawPanelButtons(n, p);
        break;
    }
    default:
        break;
    }
}

BLOCK* LoadSaveLoadImage(const char* file) {
    char path[256];
    std::snprintf(path, sizeof path, "%s%s%s", "data\\ventanas\\", "juegos\\Grabar_Cargar\\", file);
    return LoadWindowImage(path);
}

}  // namespace

// With align 1 the button's x is its middle, with 2 its right edge. For x 200 and width 80, the
// left side is at 160 or 120.
PanelButtonRect PanelButtonHitRect(const SlidePanel& panel, const CheckButton& button) {
    int left = panel.x + button.x;
    if (button.align == 1) left -= button.width / 2;
    else if (button.align == 2) left -= button.width;
    return {left, panel.y + button.y, button.width, button.height};
}

// Gives a relative path such as Partidas\Poker\slot3.game. Outside the four games the result is an
// empty string, which callers must test before using it.
void SaveSlotPath(int slot, char* out, unsigned size) {
    if (!out || !size) return;
    const char* folder = nullptr;
    switch (game_status) {
    case AJEDREZ: folder = "Ajedrez"; break;
    case DAMAS: folder = "Damas"; break;
    case MUS: folder = "Mus"; break;
    case POKER: folder = "Poker"; break;
    default: break;
    }
    if (!folder) {
        out[0] = 0;
        return;
    }
    std::snprintf(out, size, "Partidas\\%s\\slot%d.game", folder, slot);
}

void SetupSaveLoadPanel(SlidePanel& panel, DWORD mode) {
    const bool save = mode == 1;
    CheckButton* b = panel.buttons;
    // Without buttons the count is 0, so every later test on it fails and none of them is touched.
    const int count = b ? panel.buttonCount : 0;
    // The title is the caption of the card bar's save (7) or load (8) button.
    const SlidePanel* cards = Panel(6);
    const int caption = save ? 7 : 8;
    if (count > 1 && cards && cards->buttons && caption < cards->buttonCount)
        b[1].SetText(cards->buttons[caption].text.Text(), 1, -2);
    // The images of the last opening are freed before new ones take their place; otherwise each
    // opening would lose two.
    FreeWindowImage(SaveLoadTitleImage);
    FreeWindowImage(SaveLoadSelectionImage);
    SaveLoadTitleImage = LoadSaveLoadImage(save ? "grabar.PCX" : "cargar.PCX");
    SaveLoadSelectionImage = LoadSaveLoadImage("seleccion.PCX");
    for (int s = 0; s < kSaveSlots && kFirstSlotLabel + s < count; ++s) {
        char path[128];
        SaveSlotPath(s, path, sizeof path);
        // A saved file's description is bounded and never a format.
        char description[kSlotDescriptionMax + 1] = "";
        CheckButton& label = b[kFirstSlotLabel + s];
        const bool described = path[0] && GameplayUp.slotDescription &&
                               GameplayUp.slotDescription(path, description, sizeof description);
        if (described && description[0]) {
            // Ends the text inside the buffer even if the hook filled all of it.
            description[kSlotDescriptionMax] = 0;
            label.SetText(description, 1, -1);
            label.SetScroll(205, 0);
        } else {
            label.SetText(GetText(kEmptySlotText), 1, -1);
        }
    }
    if (count > 2) {
        b[2].state = 0;
        const int slot = kFirstSlotLabel + (SelectedSaveSlot < kSaveSlots ? SelectedSaveSlot : 0);
        // When loading, an empty slot turns button 2 to state 2, which PanelHover passes over, so
        // it cannot be clicked. Emptiness is told by the caption, so this has to follow the loop
        // that sets the captions.
        if (!save && slot < count && b[slot].text.Text() && EqualsNoCase(b[slot].text.Text(), GetText(kEmptySlotText)))
            b[2].state = 2;
    }
}

BYTE OpenPanel(DWORD n, DWORD mode) {
    if (n >= static_cast<DWORD>(kHudPanelSlots)) return 0;
    ClearMouseButtons();
    // Number 0 means no panel: it gives the interface back the mode it had before the first one
    // opened.
    if (n == 0) {
        CurrentPanelNumber = 0;
        InterfaceMode = SavedInterfaceMode;
        CurrentPanel = nullptr;
        return 1;
    }
    SlidePanel* p = SlidePanels[n];
    if (!p) return 1;
    if (p->shown) {
        // A panel must not name itself as the one to return to, so the link is left alone when it
        // is already current.
        if (static_cast<DWORD>(CurrentPanelNumber) != n) p->previous = static_cast<DWORD>(CurrentPanelNumber);
        CurrentPanelNumber = static_cast<int>(n);
        CurrentPanel = p;
        return 1;
    }
    p->shown = 1;
    p->open = 1;
    p->settled = 0;
    p->sliding = 1;
    p->mode = mode;
    // No button is under the pointer until its hover says so: the button
    // current when the panel last closed would take the release of the
    // press that opened it (Aceptar of the save panel saving or loading at once).
    p->current = -1;
    p->previous = static_cast<DWORD>(CurrentPanelNumber);
    p->openArg = p->parent = p->child = p->link = 0;
    // No button is under the pointer until the panel's first hover: the one
    // of its last opening would take the release of the press that opened it.
    p->current = -1;
    switch (n) {
    case 1:
        p->y = 0;
        ReopenHudPanels();
        break;
    case 2:
    case 3:
    case 4: {
        const SlidePanel* bar = SlidePanels[1];
        p->y = bar ? bar->height : 0;
        break;
    }
    case 5:
    // The bar starts just above the screen, and PanelSlide brings it down.
    case 6: p->y = -p->height; break;
    case 7: SetupSaveLoadPanel(*p, mode); break;
    default: break;
    }
    // A panel opened over another finds mode 2 already set. Saving that would leave the interface
    // in mode 2 after the last panel closed.
    if (InterfaceMode != 2) SavedInterfaceMode = InterfaceMode;
    InterfaceMode = 2;
    // While the current panel is still settling or sliding, it stays current. The new one is shown
    // but takes no input yet.
    if (!CurrentPanel || CurrentPanel->settled) {
        CurrentPanelNumber = static_cast<int>(n);
        CurrentPanel = p;
    }
    return 1;
}

void FreePanelTree(DWORD n) {
    SlidePanel* p = Panel(n);
    if (!p) return;
    // The title belongs to the save and load panel alone.
    if (n == 7) FreeWindowImage(SaveLoadTitleImage);
    // The record stays in its slot, so OpenPanel can show the panel again.
    p->shown = 0;
}

int ClosePanel() {
    if (!CurrentPanel) return 0;
    ClearMouseButtons();
    const int n = CurrentPanelNumber;
    if (n == 1) CloseHudPanels();
    // Read before the panel is freed, because it decides what comes back.
    const DWORD previous = CurrentPanel->previous;
    FreePanelTree(static_cast<DWORD>(n));
    // A previous panel already closed would bring back a panel off the
    // screen (and two panels naming each other would never end closing).
    SlidePanel* back = previous != static_cast<DWORD>(n) ? Panel(previous) : nullptr;
    if (!back || !back->shown) {
        OpenPanel(0);
    } else {
        CurrentPanelNumber = static_cast<int>(previous);
        CurrentPanel = back;
        // A press may have marked the panel below as closed. Without this, UpdatePanels would
        // close it too.
        back->open = 1;
    }
    return 1;
}

void CloseAllPanels() {
    // Panel 1 stays open. The guard ends the loop even if the links between panels never lead back
    // to 1 or 0.
    for (int guard = 0; CurrentPanelNumber > 1 && guard < kHudPanelSlots; ++guard) ClosePanel();
}

void UpdatePanels() {
    if (!RoomRunning) return;
    const int n = CurrentPanelNumber;
    SlidePanel* p = CurrentPanel;
    if (p && p->settled && n == 1) ProcessWorldHotkeys();
    // Input goes first and may unsettle, close or change the panel. The hover, slide and drawing
    // then work on the panel that is current afterwards, and the closing comes last, after the
    // drawing.
    if (p && p->settled) PanelInput(n, *p);
    // A click may have changed the current panel.
    p = CurrentPanel;
    const int now = CurrentPanelNumber;
    if (p && p->settled) {
        PanelHover(now, *p);
        PanelHoverText(now, *p);
    }
    if (p && !p->settled) PanelSlide(now, *p);
    if (now >= 1 && now <= 7) SetMouseCursor(0, 0, 0);
    DrawPanels();
    if (CurrentPanel && !CurrentPanel->open) ClosePanel();
}

void DrawPanels() {
    if (!BackBlock) return;
    // Draws every shown panel, not just the current one, in slot order, so panel 7 lies over the
    // bars.
    for (int n = 0; n < kHudPanelSlots; ++n)
        if (SlidePanel* p = SlidePanels[n]; p && p->shown) DrawPanel(n, *p);
}

static void DrawPanelButton(CheckButton& b, int dx, int dy) {
    // The state picks the image; 4 and above have none and draw nothing.
    BLOCK* image = b.state < 4 ? b.images[b.state] : nullptr;
    if (!image || !image->surface || !BackBlock || !BackBlock->surface) return;
    int x = b.x + dx;
    const int y = b.y + dy;
    if (!b.scrollWidth) {
        if (b.align == 1) x -= image->width / 2;
        else if (b.align == 2) x -= image->width;
        BlitClipped(image->surface, BackBlock->surface, 0, 0, image->width, image->height, x, y, 1);
        return;
    }
    const int w = b.scrollWidth;
    int left = x;
    if (b.scrollMode == 1) left = x - static_cast<int>(w * 0.5f);
    else if (b.align == 1) left = x - static_cast<int>(w * 0.5f);
    else if (b.align == 2) left = x - w;
    // A scrolling button is cut to its window: centred at 300 with a width of 200, it shows from
    // 200 to 400. The clip is reset after the draw, or everything drawn later would be cut as
    // well.
    SetClipRect(left + w, 480, left, 0);
    const int drawX = (b.scrollMode == 1 ? x : left) + static_cast<int>(b.scrollOffset);
    BlitClipped(image->surface, BackBlock->surface, 0, 0, image->width, image->height, drawX, y, 1);
    ResetClipRect();
    // The step follows FrameStep, so the speed of the text does not depend on the frame rate.
    const float step = FrameStep * 0.1f;
    const float imageWidth = static_cast<float>(image->width);
    if (b.scrollMode == 1) {
        b.scrollOffset -= step;
        // Mode 1 runs left without turning. With a width of 200 it starts again at 101, one pixel
        // past the right edge of the window.
        if (b.scrollOffset < -(imageWidth * 1.5f)) b.scrollOffset = w * 0.5f + 1;
    } else if (b.scrollDirection == 0) {
        b.scrollOffset -= step;
        // Otherwise the text swings. With a window of 200 and an image of 300 it moves left until
        // the offset passes -140, where its end is 80% across, then right until it passes 40.
        if (b.scrollOffset < w * 0.8f - imageWidth) b.scrollDirection = 1;
    } else {
        b.scrollOffset += step;
        if (b.scrollOffset > w * 0.2f) b.scrollDirection = 0;
    }
}

void CheckButton::Draw(int dx, int dy) { DrawPanelButton(*this, dx, dy); }

// Forgets the current panel, the selection and the pointer, so the next PanelInput takes the mouse
// afresh. The panels' own records, with their shown flags, are not touched.
void ResetPanelState() {
    CurrentPanelNumber = 0;
    CurrentPanel = nullptr;
    SavedInterfaceMode = 1;
    PanelPressedButton = -1;
    PanelDragging = 0;
    PointerTaken = false;
    SelectedSaveSlot = 0;
    FreeWindowImage(SaveLoadTitleImage);
    FreeWindowImage(SaveLoadSelectionImage);
}
