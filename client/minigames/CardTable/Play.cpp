// Where the card-table play (State, PlayMessages, HandCards) meets the felt
// (Coins, Felt, SavedGames): a loaded table starts as the play starts one.

#include "client/minigames/CardTable.h"

// A loaded table with other players seated starts as the play starts a table.
void StartTableAfterLoad() { StartTable(); }
