#pragma once
// Entering a room of the game folder without a game server: what the game
// protocol does when the first room's parameters arrive and when the server
// declares the room ready, for the tests and the room viewer. The character in
// play is "Visitante" with a zero appearance.

// Keeps the first room's parameters (room, the dummy the player appears on,
// every exit open), starts the main game (InitMainGame loads the room),
// declares the room ready and makes the main world the next screen.
void EnterRoomWithoutServer(const char* room, const char* door);

// The room alone on the screen: the pointer, the HUD's panels and the player's character hidden, the game's text line
// without the focus (no blinking caret), so that frames are alike.
void ShowRoomAlone();
