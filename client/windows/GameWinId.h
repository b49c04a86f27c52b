#pragma once
// The ids of the game windows (the first field of a window's description and
// the key of FindWin). One id is open at most once, except the message
// window's 0. Ids 4, 39, 47 to 57, 60, 65, 67 and 68 name no window of
// their own (3 is the room list the toolkit's default handler knows).

#include "platform/types.h"

enum GameWinId : DWORD {
    kMessageWin = 0,            // modal message, one text button
    kConsoleWin = 1,            // the drop-down console
    kChatWin = 2,               // the main world's chat
    kRoomListWin = 3,           // the room list, its lines clicked through the toolkit
    kInventoryPanel = 5,        // 135 x 360 at the left edge
    kEquipmentPanel = 6,        // 134 x 188
    kCharChoiceFirstWin = 7,    // the character-choice screen's three windows
    kCharChoiceRoomWin = 8,
    kCharChoiceThirdWin = 9,
    kMultiChatWin = 10,
    kPlayerListWin = 11,        // 128 x 210 at 512, 28
    kAuxChatWin = 12,           // the modal object windows' chat strip
    kTradeInventoryWin = 13,    // trade: the inventory (hidden), the offers, the players (hidden)
    kTradeOfferWin = 14,
    kTradePlayersWin = 15,
    kBankInventoryWin = 16,     // bank: the inventory and the stored objects
    kBankStoredWin = 17,
    kSupplyInventoryWin = 18,   // supply: the inventory, the goods, the quests
    kSupplyGoodsWin = 19,
    kSupplyQuestsWin = 20,
    kGameRequestWin = 21,       // the player's own pending mini-game request
    kBoardJoinWin = 22,         // a player asks to join the board game
    kMusJoinFirstWin = 23,      // 23 to 25: one per waiting Mus joiner
    kMusJoinLastWin = 25,
    kPokerJoinFirstWin = 26,    // 26 to 28: as Mus
    kPokerJoinLastWin = 28,
    kDeleteCharWin = 29,        // the character-choice delete question
    kMoneyAmountWin = 30,       // amount windows: money or throwing away ...
    kAmountWin = 31,            // ... and the others (at most 99)
    kClanQuestionWin = 32,
    kShopInventoryWin = 33,     // shop: the inventory and the offer
    kShopOfferWin = 34,
    kClanFirstListWin = 35,     // 35 to 37: the clan windows' lists (37 the members)
    kClanMembersWin = 37,
    kClanSideWin = 38,
    kHotZoneWin = 40,
    kNewsWin = 41,
    kAgendaWin = 42,
    kLicenceWin = 43,
    kTextFileWin = 44,
    kCampWin = 45,
    kServerTextWin = 46,
    kNoticeWin = 58,
    kConfirmNoticeWin = 59,     // its OK logs in with the forced login
    kBookWin = 61,
    kServerListWin = 62,        // the login server's game-server list
    kServerChoiceWin = 63,      // the game-server choice for new characters
    kSkillListWin = 64,         // level-up window and character generator
    kSupplyWin = 66,            // goods of a supply, a vendor or a loot
    kBankSelectWin = 69,        // the bank's category choice
};
