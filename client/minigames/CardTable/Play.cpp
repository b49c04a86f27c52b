// Where the card-table play (State, PlayMessages, HandCards) meets the felt
// (Coins, Felt, SavedGames): the pot paid in coins, the start after a load.

#include "client/minigames/CardTable.h"

// The play's pot and the felt's coins meet here: the bet's counts go into
// the receiver's money, which takes its display form, and the bet is cleared.
void BetIntoMoney(Jugador& bettor, Jugador& receiver) {
    if (!bettor.bet || !receiver.money) return;
    for (int k = 0; k < 3; ++k) receiver.money->counts[k] += bettor.bet->counts[k];
    MoneyUpdate(receiver.money);
    BetClear(bettor.bet);
}

// A loaded table with other players seated starts as the play starts a table.
void StartTableAfterLoad() { StartTable(); }
