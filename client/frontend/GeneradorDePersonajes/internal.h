#pragma once
// What the parts of the generator's module share.

#include <cstddef>

#include "platform/types.h"

struct ModelAnimSet;

// Longest list a count line of the generator's ini files may announce.
constexpr int kMaxListEntries = 1024;

// The lines of an ini section read whole (at most size bytes), consumed in order.
class IniSection {
public:
    IniSection(const char* section, const char* file, DWORD size = 1024);
    // The next line, or null after the last.
    const char* Next();
    // The next line's leading decimal number; 0 for a missing or non-numeric
    // line, -1 for a number beyond any list.
    int NextInt();

private:
    char buffer_[1026];
    std::size_t at_ = 0;
};

// Loads a set's head and three bodies from folder: a player set (bot false)
// needs its head, a bot set only warns without one; a missing body ends the game.
void LoadModelSetFiles(const char* folder, const char* name, ModelAnimSet* set, int index, int count,
                       bool showProgress, bool bot);
