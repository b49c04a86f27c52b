#pragma once
// The server's object boxes, block lists and the word-coded supplies texts.
// For now only what the kernel's start-up and shutdown call.

#include <cstdint>

// The supplies texts and their count (none until the loader is built).
extern char** SuppliesTexts;
extern std::uint32_t SuppliesTextCount;

// Reads the supplies text file from the disk; a file that cannot be opened
// ends the game ("ERROR", "Can't read %s"). The table itself is not read yet.
char** LoadSuppliesTexts(const char* path);
// Frees the supplies texts.
void FreeSuppliesTexts();
// Frees the server's block lists.
void FreeBlockLists();
