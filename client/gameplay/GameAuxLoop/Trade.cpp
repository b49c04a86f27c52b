// The trade (private market, window type 4) and the multi-bet (dice, type
// 10): one layout and one behaviour over the three list windows 13, 14 and
// 15, an accept and a close button acting on the market's multichat, the
// carried weight with what the other party offers, and the chat strip.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Orvane/Video.h"
#include "ZRN2Library/ZRN2.h"
#include "client/windows/MenuButtons.h"
#include "client/gameplay/GameAuxLoop.h"
#include "client/gameplay/GameInterface.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/gameplay/GameObjects.h"
#include "client/windows/GameSound.h"
#include "client/net/GameNetwork.h"
#include "client/net/GameNetworkConnect.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/net/GameNetworkPackets/PacketIO.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "client/toolkit/CustomWin.h"
#include "client/toolkit/CustomWinListBox.h"
#include "client/toolkit/GameMouse.h"
#include "client/toolkit/MenuScreen.h"
#include "client/toolkit/Tolvark2D.h"
#include "client/toolkit/WinBitmaps.h"
#include "client/windows/AmountWin.h"
#include "client/windows/GameWinId.h"
#include "client/windows/GameWinNet.h"
#include "client/windows/ItemLists.h"
#include "client/windows/ListWindows.h"
#include "client/windows/ObjectRows.h"
#include "platform/byteorder.h"

// Loaded by OpenTradeOrBet and freed by EndTradeOrBet. While it is null, no accept marks are
// drawn.
BLOCK* TradeCheckImage = nullptr;

namespace {

constexpr char kTradeBackground[] = "data\\ventanas\\trueque\\ventana_trueque.pcx";
constexpr char kBetBackground[] = "data\\ventanas\\trueque\\VENTANA_dados.pcx";
constexpr char kChatPatchFile[] = "data\\nuevo\\chat_parche_dcha.pcx";
constexpr char kCheckFile[] = "data\\Ventanas\\Agenda\\check.pcx";
// Slots in MenuButtons that later code looks up. Slots 4 to 8 are fixed captions, and kButtonCount
// must cover them all.
constexpr int kAccept = 0, kClose = 1, kWeightLabel = 2, kMoneyLabel = 3;
constexpr int kButtonCount = 9;
// Offset in ClientCharacter of the 16-bit base capacity, read by TradeCapacity.
constexpr std::size_t kCapacityAt = 334;

// -- One window: loaded by the init, freed by the exit --
BLOCK* ChatPatch = nullptr;
// -- One window: set by the init, cleared by the exit (AuxWindowType may
// still name the window replaced while a new init runs) --
bool TradeOpen = false;

// While one of these windows is open, FrameTradeOrBet leaves the accept and close buttons without
// hover or clicks.
bool AmountWindowShown() { return FindWin(kMoneyAmountWin) || FindWin(kAmountWin); }

void UpperCase(char* text) {
    // The cast matters for accented letters: a negative char passed to toupper is undefined.
    for (; *text; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

// TradeOpen must be true already, or UpdateTradeWeightLabel returns before it creates the weight
// label.
void CreateTradeButtons(bool bet) {
    ResetMenuButtons();
    char hover[96], selected[96];
    std::snprintf(hover, sizeof hover, "%s%saceptar_2.pcx", "data\\ventanas\\", "trueque\\");
    std::snprintf(selected, sizeof selected, "%s%saceptar_3.pcx", "data\\ventanas\\", "trueque\\");
    MenuButtons[kAccept].CreateImage(427, 311, nullptr, hover, nullptr, selected);
    std::snprintf(hover, sizeof hover, "%s%scancelar_2.pcx", "data\\ventanas\\", "trueque\\");
    std::snprintf(selected, sizeof selected, "%s%scancelar_3.pcx", "data\\ventanas\\", "trueque\\");
    MenuButtons[kClose].CreateImage(427, 335, nullptr, hover, nullptr, selected);
    UpdateTradeWeightLabel();
    char money[16];
    std::snprintf(money, sizeof money, "%u", static_cast<unsigned>(ClientMoney()));
    MenuButtons[kMoneyLabel].CreateLabel(252, 325, money, 24, 0, -1);
    MenuButtons[kMoneyLabel].state = 2;
    MenuButtons[4].CreateLabel(16, -1, GetText(bet ? 89 : 86), 15, 0, -1);
    // GetText's string is copied first because UpperCase writes in place and would otherwise alter
    // the game's text.
    char weight[128];
    std::snprintf(weight, sizeof weight, "%s", GetText(217));
    UpperCase(weight);
    MenuButtons[5].CreateLabel(158, 313, weight, 18, 0, -1);
    MenuButtons[6].CreateLabel(115, 51, GetText(1110), 20, 1, -1);
    MenuButtons[7].CreateLabel(368, 51, GetText(bet ? 1112 : 1113), 20, 1, -1);
    MenuButtons[8].CreateLabel(586, 40, GetText(1114), 18, 1, -1);
    MenuButtonCount = kButtonCount;
}

void InitTradeOrBet(bool bet) {
    // A background left by an earlier window goes first, for the bet as for
    // the trade (the bet's own init once kept it and lost it).
    FreeMenuBackground();
    MenuBackground = LoadWindowImage(bet ? kBetBackground : kTradeBackground);
    ReloadWindowImage(ChatPatch, kChatPatchFile);
    // Set before the buttons are made, since the weight label is created only while this is true.
    TradeOpen = true;
    CreateTradeButtons(bet);
    PlaceWindowChatLine(9, static_cast<int>(bet ? AUXWIN_BET : AUXWIN_TRADE));
    // The windows must exist by now; OpenTradeOrBet creates the lists before it opens the screen.
    for (DWORD id : {DWORD{kTradeInventoryWin}, DWORD{kTradeOfferWin}, DWORD{kTradePlayersWin}, DWORD{kAuxChatWin}})
        UnhideWin(id);
    TradeCompleted = 0;
    ObjectWinWaiting = 0;
}

// The check mark beside every player of the market who accepted (the OK
// mark of the activity players list, in the list's order).
void DrawAcceptMarks() {
    if (!TradeCheckImage || !TradeCheckImage->surface || !TradePlayersListBox || !BackBlock) return;
    const ListBox& lb = *TradePlayersListBox;
    // Keeps the mark 14 pixels clear of the list's right edge: with x 500, width 100 and a mark 12
    // wide, it is drawn at 574.
    const int x = lb.desc.x + lb.desc.width - TradeCheckImage->width - 14;
    int line = 0;
    DWORD guard = 0;
    // The line number advances for skipped players too, so each mark stays level with its player's
    // row. The guard stops the walk at the recorded count even if the chain runs on.
    for (const NickRecord* r = ActivityPlayers; r && guard < ActivityPlayerCount; r = r->next, ++guard, ++line) {
        if (!r->slot) continue;
        // Centres the mark in its row: a line height of 16 and a mark 10 high leave 3 pixels above
        // it.
        const int y = lb.desc.y + line * lb.desc.lineHeight + (lb.desc.lineHeight - TradeCheckImage->height) / 2;
        // Rows only go down from here, so the first mark that would cross the list's lower edge
        // ends the loop.
        if (y + TradeCheckImage->height > lb.desc.y + lb.desc.height) break;
        BlitWindowImage(TradeCheckImage, x, y, 1);
    }
}

void TradeClick() {
    if (!MenuLeftPressed()) return;
    if (HoveredButton >= 0) PlayMenuSample(MenuClickSample);
    // The press is used up even when no button is under the pointer.
    MouseState.LeftDown = 0;
    MouseState.LeftClick = 0;
    if (HoveredButton == kAccept) {
        // State 3 is what SetTradeAccepted gives an accepted trade; no further request goes out
        // until it puts the state back to 0.
        if (MenuButtons[kAccept].state != 3) SendMarketRequest();
    } else if (HoveredButton == kClose) {
        // Closing goes through the market's multichat; this function doesn't take the window down
        // itself.
        CloseMultiChat();
    }
}

// Input comes first, then drawing from back to front: the chat patch, set in the screen's lower
// right corner, goes over the buttons, and the accept marks and text input come last.
void FrameTradeOrBet() {
    if (!AmountWindowShown()) {
        UpdateButtonsHover(1);
        TradeClick();
    }
    DrawButtons();
    if (ChatPatch) BlitWindowImage(ChatPatch, 640 - ChatPatch->width, 480 - ChatPatch->height, 0);
    ProcessWinMouse();
    DrawAcceptMarks();
    DrawTextInput(0);
}

void EndTradeOrBet(bool trade) {
    // Cleared first, so that a late change of offers or weight no longer creates labels in buttons
    // about to be reset.
    TradeOpen = false;
    FreeMenuBackground();
    FreeWindowImage(ChatPatch);
    FreeWindowImage(TradeCheckImage);
    ResetMenuButtons();
    if (trade) CloseAmountWindows();
    CloseWin(FindWin(kAuxChatWin));
    DestroyTradeLists();
}

// The current window is closed first, as its exit may free the check image and the lists this
// function is about to make. The lists then come before the window, whose init unhides them.
void OpenTradeOrBet(DWORD type) {
    CloseCurrentAuxWindow();
    FreeWindowImage(TradeCheckImage);
    TradeCheckImage = LoadBlock(kCheckFile, 16);
    if (TradeCheckImage) TradeCheckImage->SetColorKey(0xFF00FF);
    CreateTradeLists();
    CreateAuxWindow(type);
    OpenAuxWindow(type);
}

void SendOpenActivity(const char* name, WORD packet, const char* packetName) {
    if (!name) return;
    // Both 0 and 0xFFFFFFFF count as not found. A null name returns without a log line.
    const DWORD id = FindPlayerIdByName(name);
    if (id == 0 || id == 0xFFFFFFFFu) return ClientDebugLog("Can't find <%s>", name);
    SendPlayerIdPacket(packet, id);
    ClientDebugLog("Sent %s %s (%d)", packetName, name, static_cast<int>(id));
}

}  // namespace

void SendOpenPrivateMarket(const char* name) {
    SendOpenActivity(name, ClientGamePacket::OPENPRIVATEMARKET, "OPENPRIVATEMARKET");
}
void SendOpenMultiBet(const char* name) { SendOpenActivity(name, ClientGamePacket::OPENMULTIBET, "OPENMULTIBET"); }

void OpenTradeWindow() { OpenTradeOrBet(AUXWIN_TRADE); }
void OpenMultiBetWindow() { OpenTradeOrBet(AUXWIN_BET); }

// Own inventory plus what the others offer: an inventory of 300, another party's offer of 50 and
// an own offer of 20 give 350. The guards bound both walks by the recorded counts.
std::uint64_t TradeCarriedWeight() {
    std::uint64_t sum = 0;
    DWORD guard = 0;
    for (const InvItem* e = InventoryItems; e && guard < InventoryItemCount; e = e->next, ++guard)
        sum += GetObjectWeight(e->id, e->count);
    guard = 0;
    for (const OfferEntry* o = OfferEntries; o && guard < OfferEntryCount; o = o->next, ++guard)
        if (o->playerA != OwnPlayerId) sum += GetObjectWeight(o->id, o->count);
    return sum;
}

std::uint64_t TradeCapacity() {
    return std::uint64_t{plat::LoadU16(ClientCharacter + kCapacityAt)} + static_cast<std::uint64_t>(GetBagBonus());
}

// Sums in 64 bits: many heavy offers would wrap a 32-bit sum below the capacity.
void UpdateTradeWeightLabel() {
    const std::uint64_t weight = TradeCarriedWeight(), capacity = TradeCapacity();
    // Capped at the 32-bit maximum instead of wrapped. CarriedWeight is updated even with no trade
    // open; only the label needs the window.
    CarriedWeight = weight > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(weight);
    if (!TradeOpen) return;
    char text[48];
    std::snprintf(text, sizeof text, "%llu/%llu", static_cast<unsigned long long>(weight),
                  static_cast<unsigned long long>(capacity));
    // Style 23 marks an overload and 24 the normal case; 350/350 still counts as normal.
    MenuButtons[kWeightLabel].CreateLabel(190, 325, text, weight > capacity ? 23 : 24, 2, -1);
}

void RefreshTradeOffers() {
    if (OfferListBox) {
        // The box is rebuilt from OfferEntries, whose addresses its lines store, so call this
        // after each change to the offers.
        ListBoxClear(OfferListBox, 0);
        DWORD guard = 0;
        for (OfferEntry* o = OfferEntries; o && guard < OfferEntryCount; o = o->next, ++guard)
            ListBoxAddItem(OfferListBox, reinterpret_cast<DWORD_PTR>(o), 0);
        RenderListBox(OfferListBox, 1);
    }
    if (TradeInventoryListBox && TradeInventoryListBox->items) {
        ListBoxItem* money = TradeInventoryListBox->items;
        // Only the first inventory line is checked for money, and by its id, so another object in
        // that place keeps its count.
        if (auto* line = reinterpret_cast<InvItem*>(money->data); line && line->id == kMoneyObjectId) {
            line->count = ClientMoney();
            ListBoxInvalidateItem(money);
            RenderListBox(TradeInventoryListBox, 0);
        }
    }
    if (TradeOpen) {
        char money[16];
        std::snprintf(money, sizeof money, "%u", static_cast<unsigned>(ClientMoney()));
        MenuButtons[kMoneyLabel].CreateLabel(252, 325, money, 24, 0, -1);
        // Set after CreateLabel, as in CreateTradeButtons, each time this label is made anew.
        MenuButtons[kMoneyLabel].state = 2;
    }
}

// The offer list's window lines point at the offers: they go with them.
void ClearOffers() {
    // Between these two calls the lines point at freed offers, so nothing may draw or read the
    // list box in between.
    FreeOfferList(&OfferEntries, &OfferEntryCount);
    RefreshTradeOffers();
}

void SetTradeAccepted(bool accepted) {
    // Outside a trade the button slots belong to other screens, so their state is left alone.
    if (!TradeOpen) return;
    MenuButtons[kAccept].state = accepted ? 3 : 0;
}

// The trade and the bet run the same code; the flag picks the background and captions at the
// start, and at the end whether the amount windows are closed.
void InitTradeWindow() { InitTradeOrBet(false); }
void FrameTradeWindow() { FrameTradeOrBet(); }
void EndTradeWindow() { EndTradeOrBet(true); }
void InitMultiBetWindow() { InitTradeOrBet(true); }
void FrameMultiBetWindow() { FrameTradeOrBet(); }
void EndMultiBetWindow() { EndTradeOrBet(false); }
