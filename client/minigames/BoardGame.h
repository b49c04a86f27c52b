#pragma once
// Chess and checkers. Until they are built this module holds the chat sender.

// A chat line to the board-game opponent.
void SendADChat(const char* text);
