// The lagged generator: T[127] is the index, so it is never used as data; every
// step that lands on 127 goes to 0 instead.

#include "client/services/random.h"

#include <cstring>

#include "platform/byteorder.h"
#include "platform/rand.h"

namespace {

constexpr int kTableSize = 128;
constexpr int kIndexSlot = kTableSize - 1;
std::uint8_t Table[kTableSize] = {};

// Moves the index on from entry c; the new index is always below 127.
int Step(int c) {
    int i = (c + Table[c]) & 127;
    if (i == kIndexSlot) i = 0;
    Table[kIndexSlot] = static_cast<std::uint8_t>(i);
    return i;
}

// The current index, kept inside the table (any byte below 128 after seeding).
int Index() { return Table[kIndexSlot] & 127; }

}  // namespace

void SeedRandom(std::uint32_t seed) {
    for (int i = 0; i < kTableSize; i += 4) plat::StoreU32(Table + i, seed);
    // The index starts as the seed's top byte; a byte of 128 or more would point
    // past the table, so only its low seven bits are taken (a seed below 2^31
    // gives the same sequence either way).
    for (int n = 0; n < 2048; ++n) RandomByte();
    int i = Index();
    if (i == kIndexSlot) i = 0;
    Table[kIndexSlot] = static_cast<std::uint8_t>(i);
}

std::uint8_t RandomByte() {
    const int c = Index();
    const int i = Step(c);
    Table[i] = static_cast<std::uint8_t>(Table[i] + c + 1);
    return Table[i];
}

std::uint16_t Random16() {
    const int c = Index();
    const int i = Step(c);
    Table[i] = static_cast<std::uint8_t>(Table[i] + c + 1);
    const std::uint8_t high = Table[i];
    Table[i] = static_cast<std::uint8_t>(Table[i] + c + 2);
    const std::uint8_t low = Table[i];
    return static_cast<std::uint16_t>(high << 8 | low);
}

int RandomRange(int lo, int hi) {
    const int v = lo + static_cast<int>(static_cast<long long>(plat::rand()) * (hi + 1 - lo) / 32767);
    return v > hi ? hi : v;
}
