#pragma once
// The text windows: news (41), text file (44), server text (46), licence (43),
// book (61) and the login server's game-server list (62). Each shows lines in
// a list box inside a framed window; every line of a file, a book or a server
// is added as plain text, never read as a format. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/toolkit/CustomWin.h"
#include "platform/types.h"

struct ListBoxDesc;

// Longest line a window takes from a file (longer file lines arrive in pieces;
// in the licence they are fatal).
constexpr std::size_t kTextWinLineMax = 2047;
// Largest text file a window reads; the rest is left out with a log line.
constexpr std::size_t kTextWinFileMax = 4u << 20;
// A book character is stored as its byte plus this offset in a unit's low byte.
constexpr unsigned kBookCharOffset = 0x1D;
// A book ends with this unit count.
constexpr std::uint16_t kBookEnd = 0xFFFF;

// The lines of a text: split at LF (a CR before it dropped), a line stops at a
// NUL, an empty line becomes a single blank, a line longer than maxLine comes
// in pieces of maxLine. overlong (when given) tells whether a piece was cut.
std::vector<std::string> SplitTextWinLines(const char* data, std::size_t size, std::size_t maxLine,
                                           bool* overlong = nullptr);

enum class BookRead { Ok, PastEnd };
// The lines of book `book` of a books file's bytes (books numbered from 0,
// each ended by kBookEnd). PastEnd when the books before it run out or no
// byte is left for it. A line is cut to kTextWinLineMax characters; a line cut
// short by the end of the data is dropped.
BookRead ReadBookLines(const std::uint8_t* data, std::size_t size, unsigned book, std::vector<std::string>& lines);
// The bytes of a books file holding these books (the reader's inverse).
std::vector<std::uint8_t> EncodeBooks(const std::vector<std::vector<std::string>>& books);

// Window 41 on "news.txt" without its first line; nothing when the file is missing.
void OpenNewsWin();
// Window 44 with the lines of the file (empty when null or unreadable), its last lines in view.
void OpenTextFileWin(const char* path);
// Replaces window 46 with one showing the text (logged first).
void OpenServerTextWin(const char* text);
// Window 43 on "licencia.txt" when the file can be read; a line over 2047
// characters ends the game.
void BuildLicenceTextWin();
// The start's licence window (43, BuildLicenceTextWin); its accept button
// closes it, its decline button sets LicenceDeclined and ends the game.
void OpenLicenceTextWin();
// -- The program: set once, never reset --
// Set when the player declined the licence; the game is then ending.
extern BYTE LicenceDeclined;
// Window 61 with the lines of that book of the language's books file; a
// missing file or a book past its end ends the game.
void OpenBookWin(WORD book);
// A modal framed window around a list of that size, titled in font 20; the
// prepared list description (heap, for CreateListBox) is returned.
ListBoxDesc* OpenFramedListWin(DWORD id, const char* title, int width, int height, BYTE style, BYTE font,
                               WinEventFn callback);
// Window 62: the login server's game servers, one sorted line each.
void OpenServerListWin();
// Opens the notes window (44) on the notes file (text 756), or closes it when open.
void ToggleNotesWin();
// Rebuilds the server list window (62) and the server choice window (63) when open.
void RebuildServerWins();

// The server texts' packets into the game packets' table (InstallFloorHooks).
void RegisterTextPackets();
