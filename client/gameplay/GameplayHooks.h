#pragma once
// The game modules' calls up to the front end and the mini-games, as a table
// the kernel fills (InstallFloorHooks, kernel/FloorHooks.cpp). Every member
// starts null and each caller checks it, so the game modules run, and are
// tested, without the floors above: a missing hook does nothing or answers
// the neutral value.

#include "platform/types.h"

class InputManage;

struct GameplayHooks {
    // ---- The front end ----
    // The field of the current front-end screen that takes the keyboard (the
    // generator's name page, the login screen, the new account), null when none.
    InputManage* (*screenField)() = nullptr;
    // Opens the chat input line of the character choice's chat page (EnableInfoChatInput).
    void (*enableCharacterChatInput)() = nullptr;

    // ---- The mini-games ----
    // Joins the named player's table, or hosts one (null name): chess, checkers, Mus, Poker.
    void (*joinOrHostChess)(const char* hostName) = nullptr;
    void (*joinOrHostCheckers)(const char* hostName) = nullptr;
    void (*joinOrHostMus)(const char* hostName) = nullptr;
    void (*joinOrHostPoker)(const char* hostName) = nullptr;
    // True while a join request of the board games or the card tables waits for its answer.
    bool (*miniGameJoinPending)() = nullptr;
    // The board game's and the card table's input steps (interface modes 4 and 5).
    void (*boardGameInput)() = nullptr;
    void (*cardTableInput)() = nullptr;
    // A typed chat line to the board-game opponent (SendADChat).
    void (*boardGameChat)(const char* line) = nullptr;
    // A typed chat line at the card table: relayed by the host, sent to it by a guest.
    void (*cardTableChat)(const char* line) = nullptr;
    // True while the player chose to discard at the card table (MusTable.QuieroDescartarme).
    bool (*cardTableDiscarding)() = nullptr;
    // The mini-games' right-button hold follows the mouse while the panels run (MiniGameMouse).
    void (*miniGameRightHeld)(BYTE held) = nullptr;
    // A saved game's description, cut to size bytes (ReadSlotDescriptionAD); false without a hook.
    bool (*slotDescription)(const char* path, char* out, unsigned size) = nullptr;
};
extern GameplayHooks GameplayUp;
