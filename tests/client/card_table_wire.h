#pragma once
// What the card-table tests and the peer-message fuzz target build messages
// from: a payload of little-endian words, and a window message the table
// posted itself, kept to be delivered later. Header only, without the test
// framework, so that the fuzz targets can have it too.

#include <initializer_list>
#include <vector>

#include "platform/types.h"

// The words as the table's messages carry them, lowest byte first.
inline std::vector<BYTE> PackWords(std::initializer_list<DWORD> words) {
    std::vector<BYTE> b;
    for (DWORD w : words)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(w >> (8 * i)));
    return b;
}

// A message the table posted to its own window.
struct PostedMessage {
    UINT message;
    WPARAM wParam;
    DWORD_PTR lParam;
};
