// The supply window, modal window type 13: a combining supply (mode 1) or a
// quest giver (mode 2) takes objects from the player. The player moves
// objects from the inventory (window 18) into the give list (window 19) and
// gives the whole list at once; the lower left corner shows the room box in
// use cut from the camera's background, framed.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Orvane/Camera.h"
#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/windows/MenuButtons.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/gameplay/GameObjects.h"
#include "client/windows/GameSound.h"
#include "client/net/GameComs.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkComs.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameFonts.h"
#include "client/toolkit/GameInput.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/MenuScreen.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/windows/AmountWin.h"
#include "client/windows/ChatWindow.h"
#include "client/windows/GameWinId.h"
#include "client/windows/HudPanels.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ListWindows.h"
#include "client/world/zone.h"


namespace {

constexpr char kBackgroundFile[] = "data\\nuevo\\VENTANA_supply.pcx";
constexpr char kFrameFile[] = "data\\nuevo\\parchebox.pcx";
constexpr const char* kGiveFiles[3] = {"data\\nuevo\\objetos_1.pcx", "data\\nuevo\\objetos_2.pcx",
                                       "data\\nuevo\\objetos_3.pcx"};
constexpr int kGiveFonts[3] = {15, 16, 14};
constexpr int kButtonCount = 9;
// Places in MenuButtons, tested against HoveredButton when a click comes.
constexpr int kGiveSlot = 0, kCloseSlot = 1;
// The outline points further off than this are taken as this far: a
// server's float past the screen by far still draws from the edge.
constexpr float kFarPoint = 100000.0f;

// -- One screen: loaded by the init, deleted by the exit --
BLOCK* BoxFrame = nullptr;
// Owned here and lent to the give button, so they must stay loaded until the buttons are reset.
BLOCK* GiveImages[3] = {};

// The give button's three images with the mode's text centred on each.
void MakeGiveImages() {
    const char* text = GetText(SupplyWinMode == 2 ? 1085 : 1084);
    for (int i = 0; i < 3; ++i) {
        // The old image is released first, so running the init again does not leak it.
        FreeWindowImage(GiveImages[i]);
        GiveImages[i] = LoadBlock(kGiveFiles[i], BF_SYSTEMMEMORY);
        if (!GiveImages[i]) {
            AbortGame(GetText(6), GetFormat(14, "%s"), kGiveFiles[i]);
            return;
        }
        // Half of the space left over goes on each side: an image 120 wide with a text of 80
        // starts it at 20.
        const int x = (GiveImages[i]->width - GetTextWidth(kGiveFonts[i], text)) / 2;
        const int y = (GiveImages[i]->height - GetFontLineHeight(kGiveFonts[i])) / 2;
        UseFontOwnColours(kGiveFonts[i], text);
        PrintFontText(kGiveFonts[i], GiveImages[i], x, y, text, 1, 1);
    }
}

// The list of a window while it is open (never a pointer kept past its window).
ListBox* ListOf(DWORD id) {
    WindowRec* w = FindWin(id);
    return w ? w->listBoxes : nullptr;
}

// The player may be typing an amount in either of two windows; FrameSupplyWindow holds the buttons
// still while one of them is open.
bool AmountWindowOpen() { return FindWin(kMoneyAmountWin) || FindWin(kAmountWin); }

// The camera's place in the zone's camera list, -1 when it is not one of them.
int CameraIndex(const ZONE* zone, const CAMERA* camera) {
    // The place found also serves as the index into zone->background. The walk stops at
    // cameraCount or at the end of the list, whichever comes first.
    if (!zone || !camera) return -1;
    const CAMERA* c = zone->firstCamera;
    for (int i = 0; c && i < zone->cameraCount; ++i, c = c->next)
        if (c == camera) return i;
    return -1;
}

// The room box's picture from the camera's background, framed, at the lower left.
void DrawBoxInUse() {
    if (!BoxInUse || !BoxFrame || !BackBlock || !BackBlock->surface) return;
    const SupplyBoxArea area = SupplyBoxRect(*BoxInUse, BoxFrame->width);
    ZONE* zone = GetCurZone();
    const int camera = CameraIndex(zone, BoxInUseCamera);
    // The index is checked against cameraSlots as well, because it is about to be used on the
    // background array.
    if (camera < 0 || !zone->background || camera >= zone->cameraSlots) return;
    BLOCK* background = zone->background[camera];
    if (!background || !background->surface) return;
    // The source rectangle stays inside the background.
    const int width = std::min(area.width, background->width - area.left);
    // Together with the width above, this cuts the area at the background's edge: with a
    // background 640 wide and a left of 600, a width of 150 becomes 40.
    const int height = std::min(area.height, background->height - area.top);
    const int y = 480 - BoxFrame->height;
    // When nothing of the area is left the picture is skipped and the frame is still drawn.
    if (width > 0 && height > 0)
        BlitClipped(background->surface, BackBlock->surface, area.left, area.top, width, height, 0, y, 0);
    // The frame goes over the picture, which shows through where the frame has the key colour set
    // in InitSupplyWindow.
    BlitClipped(BoxFrame->surface, BackBlock->surface, 0, 0, BoxFrame->width, BoxFrame->height, 0, y, 1);
}

void ProcessSupplyClick() {
    if (!MouseState.LeftClick || !MouseState.LeftDown) return;
    if (HoveredButton >= 0) PlayMenuSample(MenuClickSample);
    // Clearing this makes the press count once, so a list is not sent again on the next frame.
    MouseState.LeftDown = 0;
    if (HoveredButton == kGiveSlot) {
        if (!OtherItems) return ChatPrintf(0, "%s", GetText(925));
        // State 2 is also what RefreshSupplyGiveButton sets for an empty list. It is set before
        // sending, along with the busy cursor, while OtherItems itself stays as it is.
        MenuButtons[kGiveSlot].state = 2;
        SetBusyCursor(1);
        SendGiveList();
    } else if (HoveredButton == kCloseSlot) {
        // What was put in the give list goes back to the inventory (money
        // never left it: its line only showed less).
        DWORD n = 0;
        for (InvItem* e = OtherItems; e && n < OtherItemCount; e = e->next, ++n)
            if (e->id != kMoneyObjectId)
                AddInvItemCount(&InventoryItems, &InventoryItemCount, ListOf(kSupplyInventoryWin), e->id, e->extra,
                                e->count);
        // The window is not closed here; the server is told and the busy cursor is shown.
        SendEmptyPacket(ClientGamePacket::CLOSESUPPLY);
        SetBusyCursor(1);
    }
}

}  // namespace

// Works out which part of the background shows the box: the outline's extremes, or the plain
// rectangle if there are no points, widened by margins and cut to the screen and the frame. Points
// (200,150) and (300,250) give left 170, top 140, width 231 and height 211, if the frame is at
// least that wide. Left stays within 0 to 639, top within 0 to 479, and neither size is ever
// negative.
SupplyBoxArea SupplyBoxRect(const RoomBox& box, int frameWidth) {
    // 64 bits, so that adding the margins and sizes to large box coordinates cannot overflow.
    std::int64_t left, top, right, bottom;
    if (box.pointCount && box.points) {
        // The extremes start inside out, so that any point inside the screen moves them. If every
        // point is skipped they stay that way, and the sizes come out negative and end as 0.
        left = 639, top = 479, right = 0, bottom = 0;
        for (BYTE i = 0; i < box.pointCount; ++i) {
            const float fx = box.points[i].x, fy = box.points[i].y;
            // A point that is not a number says nothing of where the box is.
            if (std::isnan(fx) || std::isnan(fy)) continue;
            // Limited before the cast, because converting a float that does not fit the integer is
            // undefined; an infinity ends at the same limit.
            const auto x = static_cast<std::int64_t>(std::clamp(fx, -kFarPoint, kFarPoint));
            const auto y = static_cast<std::int64_t>(std::clamp(fy, -kFarPoint, kFarPoint));
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
        top -= 10;
        right += 100;
        bottom += 100;
    } else {
        // With no outline the rectangle has margins of its own: one at (100,100), 50 wide and 40
        // high, gives left 70, top 50, width 180 and height 190.
        left = box.rect.x;
        top = std::int64_t{box.rect.y} - 50;
        right = std::int64_t{box.rect.x} + box.rect.width + 99;
        bottom = std::int64_t{box.rect.y} + box.rect.height + 99;
    }
    left -= 30;
    // Left and top are limited before the sizes are taken, so what lies off the screen there is
    // cut from the width and height and does not shift the picture.
    left = std::clamp<std::int64_t>(left, 0, 639);
    top = std::clamp<std::int64_t>(top, 0, 479);
    const std::int64_t width = std::min<std::int64_t>(right - left + 1, frameWidth);
    const std::int64_t height = std::clamp<std::int64_t>(bottom - top + 1, -1, 480);
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(std::max<std::int64_t>(width, 0)),
            static_cast<int>(std::max<std::int64_t>(height, 0))};
}

// Copies the list into plain entries ordered by type and leaves the original untouched. It stops
// at 65535 entries, the most the packet's 16-bit count can state. The sort is stable, so entries
// of the same type keep the order they had.
std::vector<GameObjectEntry> SortedGiveList(const InvItem* head, DWORD count) {
    std::vector<GameObjectEntry> list;
    DWORD n = 0;
    for (const InvItem* e = head; e && n < count && n < 0xFFFF; e = e->next, ++n)
        list.push_back({e->id, e->count, e->extra});
    std::stable_sort(list.begin(), list.end(),
                     [](const GameObjectEntry& a, const GameObjectEntry& b) { return a.type < b.type; });
    return list;
}

// Writes a 16-bit count and then 10 bytes for each object: type in 16 bits, count and extra value
// in 32 each. Three objects make 32 bytes. The order of these writes is the packet's layout, so
// they cannot be rearranged on this side alone.
void SendGiveList() {
    ClientDebugLog("%s", "#f[] #aSorting ID list...");
    const std::vector<GameObjectEntry> list = SortedGiveList(OtherItems, OtherItemCount);
    PacketWriter out;
    out.u16(static_cast<WORD>(list.size()));
    for (const GameObjectEntry& e : list) {
        ClientDebugLog("SortedList: id[%d]", static_cast<int>(e.type));
        out.u16(e.type);
        out.u32(e.count);
        out.u32(e.value);
    }
    SendGamePayload(NETCMD_SENDSERVER, ClientGamePacket::GIVEOBJECTSTOSUPPLY, out.bytesOut());
    ClientDebugLog("Sent GIVEOBJECTSTOSUPPLY (%d objects...)", static_cast<int>(list.size()));
}

void RefreshSupplyGiveButton() {
    // MenuButtons is shared between windows, so the slot is touched only while the supply window
    // is the current one and the button has been made.
    if (AuxWindowType != AUXWIN_SUPPLY || MenuButtons[kGiveSlot].kind == 0) return;
    MenuButtons[kGiveSlot].state = OtherItems ? 0 : 2;
}

// The lists are made before the window is entered, so that they already exist when
// InitSupplyWindow unhides them.
void OpenSupplyWindow() {
    CloseCurrentAuxWindow();
    CreateSupplyLists();
    CreateAuxWindow(AUXWIN_SUPPLY);
    OpenAuxWindow(AUXWIN_SUPPLY);
}

// Puts the player's full money back on the money line of the inventory panel and of the supply
// window's inventory. It looks at the first row alone and skips a list that is missing, empty or
// does not start with money.
void RefreshSupplyList() {
    for (ListBox* box : {InventoryPanelListBox(), ListOf(kSupplyInventoryWin)}) {
        ListBoxItem* first = box ? box->items : nullptr;
        auto* money = first ? reinterpret_cast<InvItem*>(first->data) : nullptr;
        if (!money || money->id != kMoneyObjectId) continue;
        money->count = ClientMoney();
        ListBoxInvalidateItem(first);
        RenderListBox(box, 1);
    }
}

void InitSupplyWindow() {
    ReloadWindowImage(MenuBackground, kBackgroundFile);
    UpdateTradeWeightLabel();
    ResetMenuButtons();
    // Has to come before the give button is created, as the button takes these surfaces.
    MakeGiveImages();
    MenuButtons[kGiveSlot].CreateFromSurfaces(300, 325, GiveImages[0], GiveImages[1], GiveImages[2], nullptr);
    // Starts as for an empty list; RefreshSupplyGiveButton further down sets the state that fits
    // OtherItems.
    MenuButtons[kGiveSlot].state = 2;
    char aceptar2[128], aceptar3[128];
    std::snprintf(aceptar2, sizeof aceptar2, "%s%saceptar_2.pcx", "data\\ventanas\\", "trueque\\");
    std::snprintf(aceptar3, sizeof aceptar3, "%s%saceptar_3.pcx", "data\\ventanas\\", "trueque\\");
    MenuButtons[kCloseSlot].CreateImage(410, 325, nullptr, aceptar2, nullptr, aceptar3);
    MenuButtons[2].CreateLabel(244, 325, "0/0", 24, 2, -1);
    char title[kSupplyTitleSize];
    // The title goes through "%s", so a percent sign in it is printed and not read as a format.
    // With no title the mode picks one of two fixed ones.
    if (SupplyWinTitle[0]) std::snprintf(title, sizeof title, "%s", CapitalizeFirstLetter(SupplyWinTitle));
    else std::snprintf(title, sizeof title, "%s", SupplyWinMode == 2 ? "<UNKNOWN QUESTER>" : "<UNKNOWN COMBINE>");
    MenuButtons[4].CreateLabel(83, 4, title, 20, 1, -1);
    char upper[128];
    MenuButtons[5].CreateLabel(211, 313, UpperText(GetText(217), upper, sizeof upper), 18, 0, -1);
    MenuButtons[6].CreateLabel(174, 51, GetText(1110), 20, 1, -1);
    MenuButtons[7].CreateLabel(410, 51, GetText(SupplyWinMode == 2 ? 924 : 923), 20, 1, -1);
    MenuButtonCount = kButtonCount;
    UpdateWeightLabel();
    RefreshSupplyGiveButton();
    PlaceWindowChatLine(9, static_cast<int>(AUXWIN_SUPPLY));
    UnhideWin(kSupplyInventoryWin);
    UnhideWin(kSupplyGoodsWin);
    // The quest list is shown for a quest giver and stays hidden for a combining supply.
    if (SupplyWinMode == 2) UnhideWin(kSupplyQuestsWin);
    UnhideWin(kAuxChatWin);
    FreeWindowImage(BoxFrame);
    BoxFrame = LoadBlock(kFrameFile, BF_SYSTEMMEMORY);
    if (!BoxFrame) return AbortGame("ERROR", GetFormat(725, "%s"), kFrameFile);
    // Sets magenta as the frame's key colour, the part DrawBoxInUse needs see-through so that the
    // room box is visible inside it.
    BoxFrame->SetColorKey(0xFF00FF);
    ObjectWinWaiting = 0;
}

void FrameSupplyWindow() {
    // With an amount window open the buttons neither light up nor take clicks, so the list cannot
    // be given or the window closed meanwhile. Drawing, the windows' mouse handling and the text
    // input go on as usual.
    if (!AmountWindowOpen()) {
        UpdateButtonsHover(1);
        ProcessSupplyClick();
    }
    DrawButtons();
    if (SupplyModel) DrawObject3DInRect(SupplyModel, 18, 320, 120, 140, 255, 255, 255);
    DrawBoxInUse();
    if (ActionObjectId && BackBlock)
        if (ObjectInfoEntry* record = FindObjectTypeInList(ActionObjectId)) DrawObjectImage(BackBlock, record, 565, 95);
    ProcessWinMouse();
    DrawTextInput(0);
}

void EndSupplyWindow() {
    FreeWindowImage(BoxFrame);
    FreeWindowImage(MenuBackground);
    // The buttons are reset before the give images are freed, since slot 0 was made from those
    // surfaces.
    ResetMenuButtons();
    for (BLOCK*& image : GiveImages) FreeWindowImage(image);
    CloseWin(FindWin(kAuxChatWin));
    DestroySupplyLists();
    // The pointer is just dropped, so no later frame draws this model; it is not deleted here.
    SupplyModel = nullptr;
}
