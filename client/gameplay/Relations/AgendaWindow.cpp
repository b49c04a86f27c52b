// The agenda window, modal window type 12: the list of agenda entries (game
// window 42) whose category columns the player clicks, the chat modes, the
// chat filter by relation and the chat-channel filter. Category changes go
// to the server when the window is confirmed.

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "Orvane/Video.h"
#include "client/windows/MenuButtons.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/windows/GameSound.h"
#include "client/gameplay/Relations.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/services/GameStatus.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/HoverText.h"
#include "client/toolkit/InputManage.h"
#include "client/toolkit/MenuScreen.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinEvent.h"
#include "client/windows/GameWinId.h"

// Runs the modal agenda window, from building the list and the buttons to handling clicks, drawing
// and clean-up. OpenAgendaWindow makes the hidden list and enters the modal state,
// InitAgendaWindow loads the background and shows the windows, FrameAgendaWindow runs once a frame
// and EndAgendaWindow releases what was loaded. The list lines hold pointers to the AgendaList
// records, so a click on a column edits the record itself. Chat mode and filters change at once in
// ChatMode, ChatIgnore and EventIgnore, while category changes reach the server only through the
// OK button.
BLOCK* AgendaCheckImage = nullptr;
ListBox* AgendaListBox = nullptr;

namespace {

constexpr char kCheckFile[] = "data\\Ventanas\\Agenda\\check.pcx";
constexpr char kBackgroundFile[] = "data\\ventanas\\Agenda\\agenda_fondo.pcx";
constexpr char kPatchFile[] = "data\\ventanas\\Agenda\\parche_eventos.pcx";
constexpr char kOkFile[] = "data\\ventanas\\agenda\\ok.pcx";

constexpr int kButtonCount = 21;
constexpr int kPrivateField = 7;  // the private-message target
constexpr int kListFont = 25;
// The list's category columns (x within a line, inclusive) and the connected column.
struct Column {
    int from, to;
};
constexpr Column kCategoryColumns[] = {{150, 162}, {169, 181}, {187, 200}, {206, 219}};
constexpr Column kConnectedColumn{225, 240};
constexpr int kCategoryMarkOffsets[] = {114, 95, 76, 57};  // from the line's right edge
constexpr int kConnectedMarkOffset = 38;
constexpr int kCheckX = 394;
constexpr int kTargetX = 516, kTargetRight = 604;  // the private target outside private mode

void Blit(BLOCK* image, int x, int y) { BlitWindowImage(image, x, y, 1); }

// The item's data is the address of an agenda record, stored by CreateAgendaListWindow. It is
// valid only while that record stays in AgendaList.
NickRecord* EntryOf(const ListBoxItem* item) { return item ? reinterpret_cast<NickRecord*>(item->data) : nullptr; }

// Reads the nick through every line's record until one matches, ignoring case, so no line may
// outlive its record.
ListBoxItem* LineOf(const char* nick) {
    if (!AgendaListBox || !nick) return nullptr;
    for (ListBoxItem* item = AgendaListBox->items; item; item = item->next)
        if (const NickRecord* r = EntryOf(item); r && strcasecmp(r->nick, nick) == 0) return item;
    return nullptr;
}

// The agenda's list is open only inside its own modal window.
bool AgendaOpen() { return game_status == AUX_LOOP && AuxWindowType == AUXWIN_AGENDA && AgendaListBox; }

void Toggle(BYTE& bits, BYTE bit) { bits = static_cast<BYTE>(bits ^ bit); }

// The private-message target of field 7 becomes ChatModeNick, cut to its size.
void KeepPrivateTarget() {
    const char* text = GameInput.GetText(kPrivateField);
    std::snprintf(ChatModeNick, sizeof ChatModeNick, "%s", text ? text : "");
}

BYTE DrawRowEvent(const GameWinEventArgs& e) {
    DrawAgendaRow(e.listBox, e.item);
    return 1;
}
BYTE RowClickEvent(const GameWinEventArgs& e) {
    AgendaRowClick(e.listBox, e.item, e.x);
    return 1;
}
BYTE ForgetListEvent(const GameWinEventArgs&) {
    // Clears the pointer when the window is destroyed by whatever route, so LineOf and AgendaOpen
    // do not use a list box that is gone.
    AgendaListBox = nullptr;
    return 0;
}

constexpr GameWinRow kAgendaRows[] = {
    {kWinListItem, 5, kAgendaWin, kAnyControl, DrawRowEvent},
    {kWinListItem, 7, kAgendaWin, kAnyControl, RowClickEvent},
    {kWinDestroyed, kAnyType, kAgendaWin, kAnyControl, ForgetListEvent},
};

}  // namespace

std::span<const GameWinRow> AgendaWinRows() { return kAgendaRows; }

void OpenAgendaWindow() {
    // Any open modal window is closed first, because the exit step of an agenda already open would
    // release the check mark and the list made below. The check mark is loaded before the list,
    // since DrawAgendaRow leaves out the marks while the image is missing.
    CloseCurrentAuxWindow();
    ReloadWindowImage(AgendaCheckImage, kCheckFile);
    CreateAgendaListWindow();
    OpenAuxWindow(AUXWIN_AGENDA);
}

void CreateAgendaListWindow() {
    // An earlier window 42 is closed so that two never exist. The pointer stays null if the new
    // window cannot be made.
    CloseWin(FindWin(kAgendaWin));
    AgendaListBox = nullptr;
    WindowDesc* desc = NewWindowDesc(kAgendaWin, 109, 57, 262, 270, GameWinEvent);
    desc->hidden = 1;
    WindowRec* win = CreateWin(desc, nullptr);
    if (!win) return;
    auto* list = new ListBoxDesc{};
    list->kind = 1;
    list->type = 2;
    list->font = kListFont;
    list->x = 0;
    list->y = 0;
    list->lineHeight = static_cast<WORD>(GetFontLineHeight(15) + 2);
    list->width = 262;
    list->height = 270;
    AgendaListBox = CreateListBox(win, list);
    if (!AgendaListBox) return;
    // Each line gets the record's address, not a copy, so a changed category or status shows as
    // soon as the line is drawn again.
    for (NickRecord* r = AgendaList; r; r = r->next) ListBoxAddItem(AgendaListBox, reinterpret_cast<DWORD_PTR>(r), 0);
    RenderListBox(AgendaListBox, 1);
}

void InitAgendaWindow() {
    ReloadWindowImage(MenuBackground, kBackgroundFile);
    BLOCK* patch = LoadWindowImage(kPatchFile);
    // The patch is drawn into the background picture itself at 387, 260, so it is needed only once
    // and can be freed right away.
    BlitClipped(patch->surface, MenuBackground->surface, 0, 0, patch->width, patch->height, 387, 260, 0);
    FreeWindowImage(patch);
    CreateAgendaButtons();
    CreateAuxWindow(AUXWIN_AGENDA);
    UnhideWin(kAuxChatWin);
    UnhideWin(kAgendaWin);
    ChatPrintf(0, "%s", GetText(939));
    // Private mode puts the cursor in the target field; the other modes place the chat line
    // instead.
    if (ChatMode == 2)
        GameInput.SetFocus(kPrivateField, 1);
    else
        PlaceWindowChatLine(9, static_cast<int>(AUXWIN_AGENDA));
    // Puts back the target kept by KeepPrivateTarget, so the name survives closing and reopening
    // the window.
    if (ChatModeNick[0]) GameInput.SetText(kPrivateField, ChatModeNick);
}

void CreateAgendaButtons() {
    ResetMenuButtons();
    MenuButtons[0].CreateImage(313, 336, kOkFile, kOkFile, nullptr, nullptr);
    const auto text = [](int i, int x, int y, int id) {
        MenuButtons[i].CreateText(x, y, GetText(id), 20, 21, 18, 0, -2, -1, -3);
    };
    constexpr int kModeY[] = {69, 84, 98, 112};
    // Buttons 1 to 4 stand for chat modes 0 to 3; ProcessAgendaClick relies on that offset of one.
    for (int m = 0; m < 4; ++m) text(1 + m, 419, kModeY[m], 1064 + m);
    constexpr int kIgnoreY[] = {184, 197, 211, 225, 239};
    // Buttons 7 to 10 match ChatIgnore bits 0 to 3 in order, and 11 switches all four. Renumbering
    // them means changing the shifts in ProcessAgendaClick.
    for (int k = 0; k < 5; ++k) text(7 + k, 423, kIgnoreY[k], 1068 + k);
    constexpr int kEventY[] = {288, 302, 316, 330};
    // Buttons 12 to 15 match EventIgnore bits 0 to 3 in the same way.
    for (int k = 0; k < 4; ++k) text(12 + k, 422, kEventY[k], 1073 + k);
    constexpr int kTitleY[] = {50, 161, 263};
    for (int k = 0; k < 3; ++k) MenuButtons[16 + k].CreateLabel(396, kTitleY[k], GetText(1077 + k), 20, 0, -2);
    MenuButtons[19].CreateLabel(18, -2, GetText(644), 15, 0, -2);
    MenuButtons[20].CreateLabel(118, 35, GetText(667), 20, 0, -2);
    MenuButtonCount = kButtonCount;
}

void ProcessAgendaClick() {
    if (!MouseState.LeftDown || !MouseState.LeftClick) return;
    if (HoveredButton >= 0) PlayMenuSample(MenuClickSample);
    // The click is used up here, so holding the button down does not toggle a filter again on the
    // next frame.
    MouseState.LeftClick = 0;
    const int b = HoveredButton;
    if (b == 0) {
        // Private mode needs a target: with an empty field OK prints text 255 and the window stays
        // open.
        if (ChatMode == 2 && GameInput.IsEmpty(kPrivateField)) {
            ChatPrintf(0, "%s", GetText(255));
            return;
        }
        CloseAuxWindow();
        // The only place in this window that sends categories. If the window ends another way, the
        // edited records still differ from sentCategory and go out at the next confirmation.
        SendAgendaCategoryChanges();
    } else if (b >= 1 && b <= 4) {
        ChatMode = static_cast<BYTE>(b - 1);
        if (ChatMode == 2)
            GameInput.SetFocus(kPrivateField, 1);
        else
            GameInput.KillFocus();
    } else if (b >= 7 && b <= 10) {
        // Button 9, for example, gives 1 << 2 = 4, which is kIgnoreCategory0.
        Toggle(ChatIgnore, static_cast<BYTE>(1 << (b - 7)));
    } else if (b == 11) {
        // Any bit already set clears all four; only from none does the button set them all. So 5
        // becomes 0, and a second click makes it 15. Bits above the low four are kept.
        if (ChatIgnore & kIgnoreAll)
            ChatIgnore = static_cast<BYTE>(ChatIgnore & ~kIgnoreAll);
        else
            ChatIgnore = static_cast<BYTE>(ChatIgnore | kIgnoreAll);
    } else if (b >= 12 && b <= 15) {
        Toggle(EventIgnore, static_cast<BYTE>(1 << (b - 12)));
    }
}

void DrawAgendaChecks() {
    // The modes are 14 pixels apart, so mode 3 puts its mark at y 108.
    if (ChatMode <= 5) Blit(AgendaCheckImage, kCheckX, 66 + 14 * ChatMode);
    constexpr int kIgnoreY[] = {180, 194, 208, 222};
    for (int k = 0; k < 4; ++k)
        if (ChatIgnore & (1 << k)) Blit(AgendaCheckImage, kCheckX, kIgnoreY[k]);
    // The mark for everybody is derived from the four bits, so it also appears when they were
    // switched on one by one.
    if ((ChatIgnore & kIgnoreAll) == kIgnoreAll) Blit(AgendaCheckImage, kCheckX, 236);
    constexpr int kEventY[] = {286, 300, 314, 328};
    for (int k = 0; k < 4; ++k)
        if (EventIgnore & (1 << k)) Blit(AgendaCheckImage, kCheckX, kEventY[k]);
    if (ChatMode != 2 && BackBlock) {
        // The target as far as it fits left of x 604.
        const char* target = GameInput.GetText(kPrivateField);
        char shown[64];
        std::snprintf(shown, sizeof shown, "%s", target ? target : "");
        // Cuts one character at a time from the end until the text is at most 88 pixels wide (604
        // - 516). Only the local copy is shortened; the input field keeps the full name.
        for (std::size_t n = std::strlen(shown); n > 0 && GetTextWidth(19, shown) > kTargetRight - kTargetX; --n)
            shown[n - 1] = 0;
        if (shown[0]) {
            UseFontOwnColours(19, shown);
            PrintFontText(19, BackBlock, kTargetX, 100, shown, 1, 1);
        }
    }
}

int AgendaColumnTip(int mouseX, int mouseY) {
    if (mouseY < 30 || mouseY > 330) return 0;
    const WindowRec* win = FindWin(kAgendaWin);
    if (!win) return 0;
    // The columns are given relative to the line, so the window's left edge is taken off first:
    // with the window at 109, a pointer at 265 gives 156, which lies in 150 to 162 and returns
    // 785. Gaps between columns return 0.
    const int x = mouseX - win->desc.x;
    for (int k = 0; k < 4; ++k)
        if (x >= kCategoryColumns[k].from && x <= kCategoryColumns[k].to) return 785 + k;
    if (x >= kConnectedColumn.from && x <= kConnectedColumn.to) return 789;
    return 0;
}

void FrameAgendaWindow() {
    // The hover update runs before the click, which acts on HoveredButton, and the check marks are
    // drawn after it, so a toggled filter shows in the same frame.
    UpdateButtonsHover(1);
    DrawButtons();
    ProcessAgendaClick();
    DrawAgendaChecks();
    ProcessWinMouse();
    const int tip = AgendaColumnTip(MouseState.X, MouseState.Y);
    // Set every frame, with null when no column is under the pointer, so an old tip does not
    // linger.
    SetHoverText(tip ? GetText(tip) : nullptr);
    DrawObject3DInRect(ClientPlayerCom ? ClientPlayerCom->model : nullptr, 18, 320, 120, 140, 255, 255, 255);
    DrawHoverText();
    DrawTextInput(0);
}

void EndAgendaWindow() {
    FreeWindowImage(MenuBackground);
    FreeWindowImage(AgendaCheckImage);
    ResetMenuButtons();
    CloseWin(FindWin(kAuxChatWin));
    CloseWin(FindWin(kAgendaWin));
    AgendaListBox = nullptr;
    SetHoverText(nullptr);
    // The field is copied only in private mode; in the other modes ChatModeNick keeps its earlier
    // target.
    if (ChatMode == 2) KeepPrivateTarget();
    // Name colours depend on the categories the player may just have changed, so the labels in the
    // room are rebuilt.
    RefreshActorLabels();
    // During COMBATE the argument is false, which ends the busy state without telling the server.
    SetClientNotBusy(game_status != COMBATE);
}

void DrawAgendaRow(ListBox* listBox, ListBoxItem* item) {
    if (!listBox || !item) return;
    ListBoxInvalidateItem(item);
    const int width = listBox->desc.width;
    // The picture is made before the record is checked, so an item without a record still gets a
    // blank line.
    item->image = NewFilledBlock(width, listBox->desc.lineHeight, Rgb16(255, 0, 255), true);
    const NickRecord* r = EntryOf(item);
    if (!item->image || !r) return;
    SetFontColour(listBox->desc.font, r->nick, GetPlayerNameColour(r->nick));
    PrintFontTextShadow(listBox->desc.font, item->image, 4, 2, r->nick, 1, 1);
    // Without the check mark picture the nick is still shown; only the marks are left out.
    if (!AgendaCheckImage || !AgendaCheckImage->surface) return;
    const auto mark = [&](int offset) {
        BlitClipped(AgendaCheckImage->surface, item->image->surface, 0, 0, AgendaCheckImage->width,
                    AgendaCheckImage->height, width - offset, 0, 1);
    };
    // A category outside 0 to 3 gets no mark at all. Category 2 in a 262 wide line draws at 262 -
    // 76 = 186, beside its column 187 to 200.
    if (r->category < std::size(kCategoryMarkOffsets)) mark(kCategoryMarkOffsets[r->category]);
    if (r->status) mark(kConnectedMarkOffset);
}

void AgendaRowClick(ListBox* listBox, ListBoxItem* item, int x) {
    NickRecord* r = EntryOf(item);
    if (!listBox || !r) return;
    for (int k = 0; k < 4; ++k) {
        // Both ends count as inside: x 175 selects category 1, while 165, between two columns,
        // changes nothing. The connected column is not tested, since that state comes from the
        // server.
        if (x < kCategoryColumns[k].from || x > kCategoryColumns[k].to) continue;
        r->category = static_cast<BYTE>(k);
        // The line's picture is cached in the item, so it must be invalidated for the new mark and
        // nick colour to appear.
        ListBoxInvalidateItem(item);
        RenderListBox(listBox, 1);
        return;
    }
}

// Call it while the friend's record still exists, because the line is found through the record's
// nick. With the window closed there is nothing to remove.
void RemoveAgendaLine(const char* nick) {
    if (!AgendaOpen()) return;
    if (ListBoxItem* item = LineOf(nick)) ListBoxRemoveItem(AgendaListBox, item, 1);
}

void RedrawAgendaLine(const char* nick) {
    if (!AgendaOpen()) return;
    if (ListBoxItem* item = LineOf(nick)) {
        ListBoxInvalidateItem(item);
        RenderListBox(AgendaListBox, 1);
    }
}
