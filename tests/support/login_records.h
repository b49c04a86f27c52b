#pragma once
// Character records and accounts for login tests and the scripted server.

#include <cstdint>
#include <string>

#include "WQBLibrary/LoginTypes.h"

// A used slot named name, with lists of the given lengths whose entries are
// numbered from seed so that every list differs.
CharacterRecord LoginMakeCharacter(const std::string& name, std::uint16_t listA, std::uint16_t listB,
                                   std::uint16_t seed);
// An account whose three slots carry lists of mixed lengths (slot 1 empty).
AccountData LoginMakeAccount(std::uint32_t account);
// The name stored in a record.
std::string LoginRecordName(const CharacterRecord& r);
