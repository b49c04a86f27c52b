/*
 * Builds character records and accounts with predictable contents. The seed sets the money and
 * both lists' entries, and LoginMakeAccount picks seeds far enough apart that its two used slots
 * share no entry ids.
 */
#include "login_records.h"

#include <algorithm>
#include <cstring>

#include "common/ByteReader.h"
#include "platform/byteorder.h"

CharacterRecord LoginMakeCharacter(const std::string& name, std::uint16_t listA, std::uint16_t listB,
                                   std::uint16_t seed) {
    CharacterRecord r;
    r.bytes[0] = 1;
    std::memcpy(r.bytes.data() + 2, name.data(), std::min<std::size_t>(name.size(), 11));
    plat::StoreU32(r.bytes.data() + 60, 1000u + seed);  // money
    // The wire placeholders of the list pointers carry junk, as a server's would.
    plat::StoreU32(r.bytes.data() + 111, 0xDEADBEEF);
    plat::StoreU32(r.bytes.data() + 284, 0xFEEDFACE);
    // Seed 30 with lengths 1 and 4 gives id 30 in list A and ids 130 to 133, with second values 1,
    // 3, 5, 7, in list B.
    for (std::uint16_t i = 0; i < listA; ++i)
        r.listA.push_back({static_cast<std::uint16_t>(seed + i), i + 1u, 0xA0000000u + seed + i});
    for (std::uint16_t i = 0; i < listB; ++i)
        r.listB.push_back({static_cast<std::uint16_t>(seed + 100 + i), 2u * i + 1, 0xB0000000u + seed + i});
    // The counts inside the bytes must agree with the lengths of the two lists.
    plat::StoreU16(r.bytes.data() + CharacterRecord::kListACount, listA);
    plat::StoreU16(r.bytes.data() + CharacterRecord::kListBCount, listB);
    return r;
}

AccountData LoginMakeAccount(std::uint32_t account) {
    AccountData a;
    a.account = account;
    a.characters[0] = LoginMakeCharacter("Ariadna", 3, 0, 10);
    a.characters[1] = CharacterRecord{};
    a.characters[2] = LoginMakeCharacter("Bruno", 1, 4, 30);
    return a;
}

// The scan stops after 12 bytes, so a name field without a NUL cannot run on.
std::string LoginRecordName(const CharacterRecord& r) {
    return std::string(reinterpret_cast<const char*>(r.bytes.data() + 2), strnlen(reinterpret_cast<const char*>(r.bytes.data() + 2), 12));
}
