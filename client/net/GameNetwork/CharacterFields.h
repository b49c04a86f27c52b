/*
 * Reads and writes 16 and 32 bit values in the ClientCharacter buffer one byte at a time, so odd
 * offsets such as 65 work and the host's byte order does not matter. No offset is checked here:
 * the caller keeps the whole value inside the record.
 */
#pragma once
// The own character's record (ClientCharacter) by field offset, little-endian:
// what the character packets' handlers write and read.

#include <cstddef>

#include "client/net/GameNetworkConnect.h"
#include "platform/types.h"

namespace CharacterRecordFields {

inline BYTE* Field(std::size_t offset) { return ClientCharacter + offset; }
// PutU16(115, 0x0102) stores 02 at 115 and 01 at 116.
inline void PutU16(std::size_t offset, WORD v) { Field(offset)[0] = BYTE(v); Field(offset)[1] = BYTE(v >> 8); }
inline void PutU32(std::size_t offset, DWORD v) {
    for (int i = 0; i < 4; ++i) Field(offset)[i] = BYTE(v >> (8 * i));
}
inline DWORD GetU32(std::size_t offset) {
    return DWORD(Field(offset)[0]) | DWORD(Field(offset)[1]) << 8 | DWORD(Field(offset)[2]) << 16 |
           DWORD(Field(offset)[3]) << 24;
}
inline WORD GetU16(std::size_t offset) { return WORD(Field(offset)[0] | Field(offset)[1] << 8); }

constexpr std::size_t kRecordHitPoints = 56, kRecordAttributes = 65, kRecordStatPoints = 115,
                      kRecordSkillPoints = 117, kRecordSkills = 210, kRecord274 = 274, kRecord278 = 278,
                      kRecord334 = 334, kRecord336 = 336;

}  // namespace CharacterRecordFields
