#pragma once
// The screen the client runs: the state loop's game_status, which the kernel
// moves and every floor may read (the network client also ends a screen on a
// lost link and enters the disconnected one).

// The screens of the state loop by game_status value, named as the loop's log
// lines name them. SIN_PANTALLA and DESCONECTADO are names of ours: 10 has no
// screen and 15 (the disconnected screen) has no name in the loop's logs. The
// type holds any int: a value above 15 (or below 0) has no screen, like 10.
enum GameStatus : int {
    BRENMOOR = 0,            // the main world
    AJEDREZ = 1,             // chess
    DAMAS = 2,               // checkers
    MUS = 3,                 // the Mus card table
    POKER = 4,               // the Poker card table
    GENERADOR = 5,           // the character generator
    MENU = 6,                // main menu, credits, login screen, options
    CONEXION = 7,            // the game-server connection
    SALIR_DE_JUEGO = 8,      // quit: the loop ends
    AUX_LOOP = 9,            // the modal object windows
    SIN_PANTALLA = 10,       // no screen: back to the main menu
    INFO_MODELOS = 11,       // the character choice
    CREAR_NUEVA_CUENTA = 12, // the new account
    LOGIN_CONEXION = 13,     // the login-server connection
    COMBATE = 14,            // combat
    DESCONECTADO = 15,       // the disconnected screen
};

// -- The program: nothing to free --
// The screen the client runs (MENU at start, SALIR_DE_JUEGO quits).
extern GameStatus game_status;
// True during a fight.
bool InFight();
