#pragma once
// The game windows' calls up to the game, the front end and the mini-games,
// as a table the game floor fills (InstallFloorHooks, kernel/FloorHooks.cpp).
// Every member starts null and each caller checks it, so the windows run, and
// are tested, without the floors above: a missing hook does nothing or
// answers the neutral value. The game modules above call its front-end
// members too (ending the menu, the generator's class) rather than keep copies.

#include <span>

#include "platform/types.h"

struct GameWinRow;
struct InvItem;
struct ListBox;
struct ListBoxItem;
struct SlidePanel;

struct WindowsHooks {
    // ---- Chat and input ----
    // Takes the keyboard focus from the field the current screen uses (ClearInputFocusForState).
    void (*clearInputFocus)() = nullptr;
    // A name's chat colour letter (GetPlayerChatColourCode); 'a' without a hook.
    char (*chatColourCode)(const char* name) = nullptr;

    // ---- The front end ----
    // Opens the server choice window (OpenServerChoiceWin).
    void (*openServerChoice)() = nullptr;
    // Closes the delete-character question; confirmed sends the delete (DeleteQuestionOpen, SendDeleteChar).
    void (*answerDeleteQuestion)(bool confirmed) = nullptr;
    // Ends the MENU loop (MenuDone).
    void (*endMenu)() = nullptr;
    // Starts a login with the client ini's forced login (ApplyForcedLogin).
    void (*applyForcedLogin)() = nullptr;
    // Asks the login server for a room by name (SendSetRoom).
    void (*sendSetRoom)(const char* name) = nullptr;

    // ---- The upper modules' window rows, searched in their place; none without a hook ----
    // The server choice window's rows (ServerChoiceWinRows).
    std::span<const GameWinRow> (*serverChoiceRows)() = nullptr;
    // The agenda window's rows (AgendaWinRows).
    std::span<const GameWinRow> (*agendaRows)() = nullptr;
    // The clan windows' rows (ClanWinRows).
    std::span<const GameWinRow> (*clanRows)() = nullptr;

    // ---- The interface and the HUD panels ----
    // Frees the hot-zone label (FreeHotZoneLabel).
    void (*freeHotZoneLabel)() = nullptr;
    // Opens a slide-out panel (OpenPanel); 0 without a hook.
    BYTE (*openPanel)(DWORD n, DWORD mode) = nullptr;
    // Frees a panel and the panels opened from it (FreePanelTree).
    void (*freePanelTree)(DWORD n) = nullptr;
    // A button of the board game's bar, the card table's bar and the save and
    // load panel (BoardBarClick, CardBarClick, SaveLoadClick).
    void (*boardBarClick)(SlidePanel* p, int button) = nullptr;
    void (*cardBarClick)(SlidePanel* p, int button) = nullptr;
    void (*saveLoadClick)(SlidePanel* p, int button) = nullptr;

    // ---- Objects and combat ----
    // Writes "carried/capacity" into the weight label (UpdateWeightLabel).
    void (*updateWeightLabel)() = nullptr;
    // The player double-clicked an inventory object (UseInventoryObject).
    void (*useInventoryObject)(InvItem* item, ListBoxItem* listItem) = nullptr;
    // Asks to steal from a player (SendStealPlayer).
    void (*sendStealPlayer)(DWORD playerId) = nullptr;
    // The player already holds that unique object (PlayerHasUniqueObject); false without a hook.
    bool (*playerHasUniqueObject)(WORD id) = nullptr;
    // The character generator's chosen profile (Generador.ChosenProfile); 0 without a hook.
    int (*generatorProfile)() = nullptr;

    // ---- The mini-games' requests ----
    // A board-game opponent is set (BoardGameOpponentSet); false without a hook.
    bool (*boardOpponentSet)() = nullptr;
    // A card-table host is set (CardTableHostSet); false without a hook.
    bool (*cardHostSet)() = nullptr;
    // The player's own join request withdrawn (CancelJoinAD, CancelJoinMus).
    void (*cancelBoardJoin)() = nullptr;
    void (*cancelCardJoin)() = nullptr;
    // A button of the board game's join dialog (OnJoinDialogButtonAD).
    void (*boardJoinButton)(int control) = nullptr;
    // A button of the mus and poker join requests (OnJoinRequestButtonMus, OnJoinRequestButtonPoker).
    void (*musJoinButton)(DWORD window, int control) = nullptr;
    void (*pokerJoinButton)(DWORD window, int control) = nullptr;
    // A join request withdrawn to the opponent (SendADDenyJoin, SendMusDenyJoin).
    void (*boardDenyJoin)() = nullptr;
    void (*cardDenyJoin)() = nullptr;
    // The game left towards the opponent (SendADQuit, SendMusRequestQuit).
    void (*boardQuit)() = nullptr;
    void (*cardRequestQuit)() = nullptr;
    // Forgets the board-game opponent and the card-table host (OponenteAD, MusHostId).
    void (*forgetGameOpponents)() = nullptr;

    // ---- The bank, shop and supply windows (GameAuxLoop) ----
    // Window 17 made anew with the stored objects of BankCategoryFilter (CreateBankListWindow).
    void (*createBankListWindow)() = nullptr;
    // A line of the stored objects, the shop's inventory and its offer drawn
    // (DrawBankStoredItem, DrawShopInventoryItem, DrawShopOfferItem).
    void (*drawBankStoredItem)(ListBox* listBox, ListBoxItem* item) = nullptr;
    void (*drawShopInventoryItem)(ListBox* listBox, ListBoxItem* item) = nullptr;
    void (*drawShopOfferItem)(ListBox* listBox, ListBoxItem* item) = nullptr;
    // A line under the pointer (DrawBankInventoryRow, DrawBankStoredRow, DrawInventoryPanelRow, DrawShopRowHover).
    void (*drawBankInventoryRow)(ListBox* listBox, ListBoxItem* item, int x, int y) = nullptr;
    void (*drawBankStoredRow)(ListBox* listBox, ListBoxItem* item, int x, int y) = nullptr;
    void (*drawInventoryPanelRow)(ListBox* listBox, ListBoxItem* item, int x, int y) = nullptr;
    void (*drawShopRowHover)(ListBox* listBox, ListBoxItem* item, int x, int y) = nullptr;
    // A line clicked (OnBankInventoryClick, OnBankStoredClick, OnShopInventoryClick, OnShopOfferClick).
    void (*bankInventoryClick)(ListBox* listBox, ListBoxItem* item) = nullptr;
    void (*bankStoredClick)(ListBox* listBox, ListBoxItem* item) = nullptr;
    void (*shopInventoryClick)(ListBox* listBox, ListBoxItem* item) = nullptr;
    void (*shopOfferClick)(ListBox* listBox, ListBoxItem* item) = nullptr;
    // The supply window's give button shown again (RefreshSupplyGiveButton).
    void (*refreshSupplyGiveButton)() = nullptr;
    // What a vendor asks for one unit (GetShopPrice); 0 without a hook.
    DWORD (*shopPrice)(WORD type) = nullptr;
    // The bank requests insert, extract and destroy (SendBankInsert, SendBankExtract, SendBankDestroy).
    void (*bankInsert)(WORD id, DWORD count, DWORD extra) = nullptr;
    void (*bankExtract)(WORD id, DWORD count, DWORD extra) = nullptr;
    void (*bankDestroy)(WORD id, DWORD count, DWORD extra) = nullptr;
    // A sale remembered until the server's answer (RememberShopGive).
    void (*rememberShopGive)(WORD id, DWORD count, DWORD extra) = nullptr;
    // Objects thrown away leave the inventory (DiscardObjectFromPanel, DiscardObjectFromWindow).
    void (*discardFromPanel)(InvItem* item, DWORD count) = nullptr;
    void (*discardFromWindow)(InvItem* item, DWORD count) = nullptr;
};
extern WindowsHooks WindowsGame;
