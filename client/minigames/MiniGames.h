#pragma once
// What the board game and the card table share: the room server's three
// mini-game messages, the join bookkeeping both kinds of game keep, and the
// saved-game files (one header for all four games, then each game's block).

#include <cstddef>

#include "platform/types.h"

// -- One game: set by a join request, read when the join goes to the server --
// The host's number (from its table object) sent with HostJoined.
extern WORD MiniGameHostNumber;
// The kind of game the host let this client join (MiniGameKind values).
extern BYTE JoinedGameKind;

// The room server's code of a mini-game kind (1 chess -> 2, 2 checkers -> 3,
// 3 Mus -> 1, 4 Poker -> 0); 0xFF for another kind.
BYTE MiniGameCode(BYTE kind);
// The room's player of that nick (any letter case) and the table he hosts
// (his action id) for a join request; false when the first player of that
// nick hosts no table or none is in the room.
bool FindHostTable(const char* nick, DWORD& player, WORD& table);
// The console's and the hot zones' join-or-host: in the main world only
// (text 32 otherwise), while no board game and no card table is under way,
// the static position sent and the pending request named by text titleText;
// no name: openHost (the room server's OpenHost); a name whose player hosts a
// table: requestJoin with his id and table number, each game's own way.
void JoinOrHostMiniGame(const char* hostName, int titleText, void (*openHost)(),
                        void (*requestJoin)(DWORD host, WORD table));
// Packet 150 OpenHost with the game's code.
void SendOpenHost(BYTE code);
// Packet 151 HostJoined: the code of JoinedGameKind and MiniGameHostNumber.
void SendHostJoined(WORD hostNumber);
// Packet 152 CloseHost.
void SendCloseHost();

// ---- Saved games: "Partidas\<game>\slot<n>.game" ----
// u8 version 1, u32 n, n description bytes, then the game's block.
constexpr BYTE kMiniGameSaveVersion = 1;
// The folder of a kind's slots ("Partidas\Ajedrez", ...), null for another kind.
const char* MiniGameSaveFolder(BYTE kind);
// The slot file of a kind (slot 0 to 7); false for another kind or slot.
bool MiniGameSavePath(BYTE kind, int slot, char* out, std::size_t size);
// The description of a save made now: "%d/%d %d:%d" (day/month hour:minute,
// local time), then " - " and the opponent's name when given, then " - " and
// the own name.
void MiniGameSaveDescription(const char* opponent, const char* own, char* out, std::size_t size);
// What a save is written to before it replaces its slot: the slot's name and this.
constexpr const char* kMiniGameSaveTemporary = ".tmp";
// Writes header and block to the temporary, on the disk, then renamed over
// the slot, the rename on the disk too (a reader, or the game after a crash,
// finds the old save or the new one). The game makes no folder: a missing
// Partidas folder means no save. False for a null path or a file that cannot
// be written.
bool WriteMiniGameSave(const char* path, const char* description, const void* block, std::size_t blockSize);
// Removes the temporaries a save interrupted (a crash, a kill) left beside a
// kind's slots.
void RemoveStaleMiniGameSaves(BYTE kind);
// Reads a save: at most maxDescription description bytes (a longer one is
// refused: the block would not follow it), then exactly blockSize block
// bytes. The description goes into the caller's buffer with its NUL (cut to
// its size). False when the file is missing or shorter than its fields.
bool ReadMiniGameSave(const char* path, std::size_t maxDescription, char* description, std::size_t descriptionSize,
                      void* block, std::size_t blockSize);
// The description alone, cut to size bytes with its NUL; false without a
// file or with a header that does not read (a length beyond the file).
bool ReadMiniGameSaveDescription(const char* path, char* out, std::size_t size);

// ---- The HUD's mini-game bars and the save and load panel ----
struct SlidePanel;
// A button of the board game's bar (panel 5): leave, new game, turn the board, undo, redo, save, load.
void BoardBarClick(SlidePanel* p, int button);
// A button of the card table's bar (panel 6): leave, deal, new hand, discard, show, the pot, save, load.
void CardBarClick(SlidePanel* p, int button);
// A button of the save and load panel (7): close, save or load the chosen slot's file, choose a slot.
void SaveLoadClick(SlidePanel* p, int button);
