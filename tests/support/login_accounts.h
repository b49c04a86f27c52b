#pragma once
// The stand-in login server's accounts and class table: the account file (a
// small text file whose passwords are stored only as salted PBKDF2 hashes),
// the characters it names, and the class table block the server sends.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "login_script.h"

// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" of password with salt.
std::string HashLoginPassword(const std::string& password, const std::string& salt);
// A random salt of 16 bytes as text.
std::string RandomLoginSalt();
// True when password matches a stored hash (compared in constant time).
bool CheckLoginPassword(const std::string& stored, const std::string& password);

// The skills a character record holds (32 u16 at byte 210).
constexpr std::size_t kCharacterSkills = 32;

// A character of an account file line.
struct StandInCharacter {
    std::uint8_t slot = 0;
    std::string name;         // 1..11 characters
    std::uint8_t sex = 1;     // 1 man, 0 woman
    std::uint8_t classIndex = 0;
    float experience = 0;
    std::uint32_t server = 1;
    // The stored looks (PLAYERASPECT) and six attribute values; without looks
    // the character gets a plain appearance of its sex.
    bool hasLooks = false;
    std::array<std::uint8_t, 11> looks{};
    std::array<std::uint16_t, 6> attributes{10, 10, 10, 10, 10, 10};
    // Points won with a level and not yet spent in the level-up window.
    std::uint16_t statPoints = 0, skillPoints = 0;
    // The skills' values, in the class table's order.
    std::array<std::uint16_t, kCharacterSkills> skills{};
    // What it carries: {object, units} pairs; the stand-in's own helmet and
    // five potions when the file names none.
    std::vector<std::pair<std::uint16_t, std::uint32_t>> objects{{101, 1}, {102, 5}};
};
// Limits of a character's object list in the account file.
constexpr std::size_t kCharacterObjectsMax = 32;
constexpr std::uint32_t kCharacterObjectUnitsMax = 9999;
// The 337-byte record of a character with its looks and objects.
CharacterRecord MakeStandInCharacter(const StandInCharacter& c);

// Limits of the account file.
constexpr std::size_t kAccountFileMax = 64 * 1024;
constexpr std::size_t kAccountsMax = 256;
constexpr std::size_t kAccountNameMax = 10;

// Reads an account file:
//   cuenta <name> <password hash>
//   personaje <slot> <name> <sex> <class> <experience> <server id>
//             [<looks> <a1> .. <a6> [<objects> [<stat> <skill> [<skill values>...]]]]
// ("#" starts a comment line; looks are the 11 appearance bytes in 22 hex
// digits, a1..a6 the attribute values, objects "<id>:<units>" pairs joined
// by commas, e.g. 101:1,102:5,93:1, or - for none; stat and skill the points
// to spend, then the values of the first skills, up to 32).
// The first bad line fails the whole file with a message naming it.
bool ParseAccountFile(const std::string& text, std::map<std::string, LoginScriptAccount>& accounts,
                      std::string& error);
bool ReadAccountFile(const std::string& path, std::map<std::string, LoginScriptAccount>& accounts,
                     std::string& error);
// The account file of accounts (the accounts in the order of their ids, every
// character with its looks and attributes), as ParseAccountFile reads it.
std::string AccountFileText(const std::map<std::string, LoginScriptAccount>& accounts);
// Writes it to path through a temporary file renamed over it; false (with a message) on failure.
bool WriteAccountFile(const std::string& path, const std::map<std::string, LoginScriptAccount>& accounts,
                      std::string& error);
// The character a record holds (the inverse of MakeStandInCharacter's fields).
StandInCharacter StandInCharacterOf(const CharacterRecord& record, std::uint8_t slot);
// The "cuenta" line of an account (the hash made here).
std::string AccountFileLine(const std::string& name, const std::string& password, const std::string& salt);

// A class of the class table block.
struct StandInClass {
    std::string male, female, description;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> stats;  // one pair per stat name
    std::vector<std::array<std::uint8_t, 4>> skills;            // one quadruple per skill name
};
struct StandInClassTable {
    std::vector<std::string> statNames, skillNames;
    std::vector<StandInClass> classes;
};
// The class table block as the client reads it after unpacking.
std::vector<std::uint8_t> BuildClassTable(const StandInClassTable& table);
// The stand-in's own classes: six stat names, two skills, three classes.
StandInClassTable SampleClassTable();
// Payload of packet 58: u32 then the packed block.
std::vector<std::uint8_t> ClassTablePayload(const std::vector<std::uint8_t>& block);
