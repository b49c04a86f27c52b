/*
 * Turns a text file of accounts and characters into records and back, checks salted password
 * hashes, and builds a packed class table. ReadAccountFile loads the text and ParseAccountFile
 * goes through it line by line, passing each character through MakeStandInCharacter into bytes at
 * fixed offsets. StandInCharacterOf reads those offsets back so that AccountFileText can write the
 * lines again, which means the parser, the writer and both offset lists must change together.
 * WriteAccountFile puts that text on disk by replacing the old file. BuildClassTable and
 * ClassTablePayload stand apart from the accounts.
 */
#include "login_accounts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/ZBlock.h"
#include "platform/byteorder.h"

namespace {

// Used for new hashes only: each stored hash carries its own count, so changing this leaves
// existing ones checkable.
constexpr int kIterations = 20000;
// The length of a SHA-256 result. CheckLoginPassword demands exactly twice as many hex digits, so
// another length would refuse the hashes already stored.
constexpr std::size_t kHashBytes = 32;

std::string Hex(const unsigned char* p, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(digits[p[i] >> 4]);
        out.push_back(digits[p[i] & 15]);
    }
    return out;
}

// Takes lower case only, which is what Hex writes; anything else gives -1.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The caller's buffer must hold kHashBytes bytes; its contents count only when this returns true.
bool Pbkdf2(const std::string& password, const std::string& salt, int iterations, unsigned char* out) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                             reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                             iterations, EVP_sha256(), static_cast<int>(kHashBytes), out) == 1;
}

// Empty parts in the middle are kept, but std::getline yields none after a final separator: "a,b,"
// gives two parts and an empty text gives none.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, sep);) parts.push_back(part);
    return parts;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// A decimal number in lo..hi; false for anything else.
bool Number(const std::string& text, long lo, long hi, long& out) {
    // Ten characters at most keep the value within a 64-bit long before the range is tested.
    if (text.empty() || text.size() > 10) return false;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    // The end must be reached, so "12x" fails although strtol reads 12 from it. out is written
    // even when the result is false.
    return *end == 0 && out >= lo && out <= hi;
}

// Spaces and control characters are refused because a name has to stay one word of its line. Bytes
// from 0x80 up pass, so UTF-8 letters are allowed, and max counts bytes: an ñ uses two.
bool PlainName(const std::string& s, std::size_t max) {
    if (s.empty() || s.size() > max) return false;
    for (unsigned char c : s)
        if (c < 0x21 || c == 0x7F) return false;
    return true;
}

// 22 hex digits into 11 bytes.
bool ParseLooks(const std::string& text, std::array<std::uint8_t, 11>& looks) {
    if (text.size() != 22) return false;
    for (std::size_t i = 0; i < 11; ++i) {
        const int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        looks[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return true;
}

// "<id>:<units>,..." into object pairs: ids 2 to 65535 (money is not an
// object of the list), 1 to kCharacterObjectUnitsMax units, at most
// kCharacterObjectsMax pairs; "-" for none.
bool ParseObjects(const std::string& text, std::vector<std::pair<std::uint16_t, std::uint32_t>>& objects) {
    objects.clear();
    if (text == "-") return true;
    for (const std::string& pair : Split(text, ',')) {
        const std::string::size_type colon = pair.find(':');
        long id, units;
        // The size is tested before the push, so the list never exceeds its maximum. On a failure
        // the pairs read so far remain in objects.
        if (colon == std::string::npos || !Number(pair.substr(0, colon), 2, 65535, id) ||
            !Number(pair.substr(colon + 1), 1, kCharacterObjectUnitsMax, units) || objects.size() >= kCharacterObjectsMax)
            return false;
        objects.push_back({static_cast<std::uint16_t>(id), static_cast<std::uint32_t>(units)});
    }
    // Split drops an empty last part, so a trailing comma has to be looked for here. An empty text
    // leaves objects empty, and back() is then not reached.
    return !objects.empty() && text.back() != ',';
}

// The length byte counts the closing zero: "Mago" becomes 5, its four letters and 0. An empty text
// is a single 0 with no terminator.
void PutText(std::vector<std::uint8_t>& out, const std::string& text) {
    if (text.empty()) {
        out.push_back(0);
        return;
    }
    // Cut at 254 bytes so that the length with its terminator still fits one byte, 255.
    const std::size_t n = std::min<std::size_t>(text.size(), 254);
    out.push_back(static_cast<std::uint8_t>(n + 1));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    out.push_back(0);
}

}  // namespace

// Joins four parts with '$': the scheme, the iteration count, the salt in hex and the hash in hex.
// The salt's characters are used as they are, so the 32 characters from RandomLoginSalt are
// written as 64 digits. A failed derivation gives an empty string.
std::string HashLoginPassword(const std::string& password, const std::string& salt) {
    unsigned char hash[kHashBytes];
    if (!Pbkdf2(password, salt, kIterations, hash)) return {};
    return "pbkdf2-sha256$" + std::to_string(kIterations) + "$" +
           Hex(reinterpret_cast<const unsigned char*>(salt.data()), salt.size()) + "$" + Hex(hash, kHashBytes);
}

std::string RandomLoginSalt() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    return Hex(bytes, sizeof bytes);
}

// Repeats the derivation with the salt and iteration count found in the stored text, then compares
// the results.
bool CheckLoginPassword(const std::string& stored, const std::string& password) {
    const std::vector<std::string> parts = Split(stored, '$');
    long iterations = 0;
    // The salt needs an even number of digits to decode in pairs, and the hash's length must be
    // right because the comparison below reads that many characters from it.
    if (parts.size() != 4 || parts[0] != "pbkdf2-sha256" || !Number(parts[1], 1, 10000000, iterations) ||
        parts[2].size() % 2 || parts[3].size() != 2 * kHashBytes)
        return false;
    std::string salt;
    for (std::size_t i = 0; i < parts[2].size(); i += 2) {
        const int hi = HexDigit(parts[2][i]), lo = HexDigit(parts[2][i + 1]);
        if (hi < 0 || lo < 0) return false;
        salt.push_back(static_cast<char>(hi * 16 + lo));
    }
    unsigned char hash[kHashBytes];
    if (!Pbkdf2(password, salt, static_cast<int>(iterations), hash)) return false;
    const std::string computed = Hex(hash, kHashBytes);
    // CRYPTO_memcmp takes the same time wherever the texts differ, so timing does not tell how
    // much of a hash matched.
    return CRYPTO_memcmp(computed.data(), parts[3].data(), computed.size()) == 0;
}

CharacterRecord MakeStandInCharacter(const StandInCharacter& c) {
    CharacterRecord r;
    std::uint8_t* b = r.bytes.data();
    // A non-zero first byte marks the slot as used: the parser refuses to fill such a slot again,
    // and AccountFileText skips slots where it is 0.
    b[0] = 1;
    std::memcpy(b + 2, c.name.data(), std::min<std::size_t>(c.name.size(), 11));
    // The appearance: sex, badge, face 0, no beard or make-up, hair 1, no
    // eyebrows, colour 3, the first clothes of each list, head model 0.
    const bool man = c.sex == 1;
    const std::uint8_t aspect[11] = {c.sex, 0x39, 0x30, 0, static_cast<std::uint8_t>(man ? 6 : 7), 1,
                                     static_cast<std::uint8_t>(man ? 4 : 5), 3, 0, 0, 0};
    // Eleven bytes, 41 to 51, ending just before the hit points at 52. The first is the sex, which
    // has no other place in the record.
    std::memcpy(b + 41, c.hasLooks ? c.looks.data() : aspect, sizeof aspect);
    plat::StoreU32(b + 52, 100);   // maximum hit points
    plat::StoreU32(b + 56, 100);   // hit points
    plat::StoreU32(b + 60, 250);   // money
    b[64] = c.classIndex;
    // Six two-byte values fill bytes 65 to 76, right up to the experience at 77.
    for (int i = 0; i < 6; ++i) plat::StoreU16(b + 65 + 2 * i, c.attributes[static_cast<std::size_t>(i)]);
    plat::StoreU16(b + 115, c.statPoints);
    plat::StoreU16(b + 117, c.skillPoints);
    for (std::size_t i = 0; i < c.skills.size(); ++i) plat::StoreU16(b + 210 + 2 * i, c.skills[i]);
    std::uint32_t experience;
    // Copies the float's bits rather than converting its value, which would lose the fraction: 1.0
    // is stored as 0x3f800000.
    std::memcpy(&experience, &c.experience, 4);
    plat::StoreU32(b + 77, experience);
    plat::StoreU32(b + 101, c.server);
    plat::StoreU16(b + 334, 1000);  // carrying capacity: the sample's loads never slow the walk
    b[105] = 0;  // the place: block 1, category 0, number 1, letter A
    b[106] = 0;
    b[107] = 0;
    b[108] = 0;
    r.listA.clear();
    for (const auto& [id, units] : c.objects) r.listA.push_back({id, units, 0});
    // The count inside the bytes must agree with listA, so it is set after the list is filled.
    plat::StoreU16(b + CharacterRecord::kListACount, static_cast<std::uint16_t>(r.listA.size()));
    return r;
}

// An account line makes that account current, and the character lines after it fill its slots. The
// map is emptied first and again on any error, so a caller never gets half a file.
bool ParseAccountFile(const std::string& text, std::map<std::string, LoginScriptAccount>& accounts,
                      std::string& error) {
    accounts.clear();
    if (text.size() > kAccountFileMax) {
        error = "the file is larger than " + std::to_string(kAccountFileMax) + " bytes";
        return false;
    }
    LoginScriptAccount* current = nullptr;
    // Account ids follow the order of the lines, from 1. AccountFileText sorts by id, so writing
    // and reading again keeps the same ids as long as no account is removed.
    std::uint32_t nextId = 1;
    int lineNumber = 0;
    for (std::string line : Split(text, '\n')) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> w = Words(line);
        // Always returns false, so a caller can report and leave in one statement. It clears the
        // map, after which current must not be used.
        auto fail = [&](const char* why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            accounts.clear();
            return false;
        };
        // Skipped lines have been counted already, so the line number in an error matches the
        // file.
        if (w.empty() || w[0][0] == '#') continue;
        if (w[0] == "cuenta") {
            if (w.size() != 3 || !PlainName(w[1], kAccountNameMax)) return fail("expected: cuenta <name> <hash>");
            if (Split(w[2], '$').size() != 4) return fail("the password must be a stored hash");
            if (accounts.count(w[1])) return fail("account listed twice");
            if (accounts.size() >= kAccountsMax) return fail("too many accounts");
            // A std::map does not move its elements on insertion, so this pointer stays good while
            // later accounts are added.
            current = &accounts[w[1]];
            current->passwordHash = w[2];
            current->data.account = nextId++;
        } else if (w[0] == "personaje") {
            long slot, sex, cls, server;
            if (!current) return fail("a character before any account");
            // The optional fields come in whole groups: 7 words for the basics, 14 with looks and
            // six attributes, 15 with objects, 17 with both kinds of points, then one word per
            // skill. Counts such as 10 or 16 stop inside a group and are refused.
            const bool sized = w.size() == 7 || w.size() == 14 || w.size() == 15 ||
                               (w.size() >= 17 && w.size() <= 17 + kCharacterSkills);
            if (!sized || !Number(w[1], 0, 2, slot) || !PlainName(w[2], 11) ||
                !Number(w[3], 0, 1, sex) || !Number(w[4], 0, 255, cls) || !Number(w[6], 1, 9999, server))
                return fail("expected: personaje <slot 0-2> <name> <sex 0-1> <class> <experience> <server 1-9999> "
                            "[<looks> <six attributes> [<objects> [<stat points> <skill points> [<skills>]]]]");
            char* end = nullptr;
            const float experience = std::strtof(w[5].c_str(), &end);
            // Written as a negated range because strtof also accepts "nan", for which every
            // comparison is false; the upper limit stops infinity.
            if (*end || !(experience >= 0 && experience < 1e9f)) return fail("bad experience");
            if (current->data.characters[slot].bytes[0]) return fail("slot used twice");
            StandInCharacter c{static_cast<std::uint8_t>(slot), w[2], static_cast<std::uint8_t>(sex),
                               static_cast<std::uint8_t>(cls), experience, static_cast<std::uint32_t>(server)};
            if (w.size() >= 14) {
                // The sex stands twice on the line, and the record keeps it only as the first
                // looks byte, so the two must agree.
                if (!ParseLooks(w[7], c.looks) || c.looks[0] != sex) return fail("bad looks (22 hex digits, sex first)");
                for (std::size_t i = 0; i < 6; ++i) {
                    long value;
                    if (!Number(w[8 + i], 0, 65535, value)) return fail("bad attribute value");
                    c.attributes[i] = static_cast<std::uint16_t>(value);
                }
                c.hasLooks = true;
            }
            if (w.size() >= 15 && !ParseObjects(w[14], c.objects))
                return fail("bad objects (<id 2-65535>:<units 1-9999> joined by commas, or -)");
            if (w.size() >= 17) {
                long stat, skill;
                if (!Number(w[15], 0, 65535, stat) || !Number(w[16], 0, 65535, skill)) return fail("bad points to spend");
                c.statPoints = static_cast<std::uint16_t>(stat);
                c.skillPoints = static_cast<std::uint16_t>(skill);
                for (std::size_t i = 17; i < w.size(); ++i) {
                    long value;
                    if (!Number(w[i], 0, 65535, value)) return fail("bad skill value");
                    // Word 17 is skill 0. The word count checked above bounds this index, and
                    // skills left off the end of the line keep their initial value.
                    c.skills[i - 17] = static_cast<std::uint16_t>(value);
                }
            }
            current->data.characters[slot] = MakeStandInCharacter(c);
        } else {
            return fail("unknown line");
        }
    }
    return true;
}

bool ReadAccountFile(const std::string& path, std::map<std::string, LoginScriptAccount>& accounts,
                     std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    // One byte more than the limit is enough to tell: a larger file fills the buffer and
    // ParseAccountFile refuses it by size, without the whole file being loaded.
    std::string text(kAccountFileMax + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return ParseAccountFile(text, accounts, error);
}

StandInCharacter StandInCharacterOf(const CharacterRecord& record, std::uint8_t slot) {
    const std::uint8_t* b = record.bytes.data();
    StandInCharacter c;
    c.slot = slot;
    // A name of eleven bytes has no terminator within its field, so the search for one must stop
    // there.
    c.name.assign(reinterpret_cast<const char*>(b + 2), strnlen(reinterpret_cast<const char*>(b + 2), 11));
    c.sex = b[41] ? 1 : 0;
    c.classIndex = b[64];
    std::uint32_t experience = plat::LoadU32(b + 77);
    // The reverse of the bit copy in MakeStandInCharacter.
    std::memcpy(&c.experience, &experience, 4);
    c.server = plat::LoadU32(b + 101);
    c.hasLooks = true;
    std::memcpy(c.looks.data(), b + 41, 11);
    for (std::size_t i = 0; i < 6; ++i) c.attributes[i] = plat::LoadU16(b + 65 + 2 * i);
    c.statPoints = plat::LoadU16(b + 115);
    c.skillPoints = plat::LoadU16(b + 117);
    for (std::size_t i = 0; i < c.skills.size(); ++i) c.skills[i] = plat::LoadU16(b + 210 + 2 * i);
    c.objects.clear();
    for (const ObjectEntry& e : record.listA) c.objects.push_back({e.id, e.count});
    return c;
}

std::string AccountFileText(const std::map<std::string, LoginScriptAccount>& accounts) {
    std::vector<std::pair<std::uint32_t, const std::string*>> order;
    for (const auto& [name, account] : accounts) order.push_back({account.data.account, &name});
    // The map iterates by name, but ids are handed out by line order when the file is read, so the
    // lines have to go out by id.
    std::sort(order.begin(), order.end());
    std::string out = "# Cuentas del servidor de pruebas (escrito por el propio servidor).\n";
    for (const auto& [id, name] : order) {
        const LoginScriptAccount& account = accounts.at(*name);
        out += "cuenta " + *name + " " + account.passwordHash + "\n";
        for (std::uint8_t slot = 0; slot < CharacterRecord::kSlots; ++slot) {
            if (!account.data.characters[slot].bytes[0]) continue;
            const StandInCharacter c = StandInCharacterOf(account.data.characters[slot], slot);
            char experience[32];
            // Nine significant digits bring any float back unchanged: 0.1f is written as
            // 0.100000001 and reads back as the same value.
            std::snprintf(experience, sizeof experience, "%.9g", static_cast<double>(c.experience));
            out += "personaje " + std::to_string(slot) + " " + c.name + " " + std::to_string(c.sex) + " " +
                   std::to_string(c.classIndex) + " " + experience + " " + std::to_string(c.server) + " " +
                   Hex(c.looks.data(), c.looks.size());
            for (std::uint16_t a : c.attributes) out += " " + std::to_string(a);
            std::string objects;
            for (const auto& [object, units] : c.objects)
                objects += (objects.empty() ? "" : ",") + std::to_string(object) + ":" + std::to_string(units);
            // Fields are known by position, so an empty list needs its "-"; without it the first
            // points value would be read as objects.
            out += " " + (objects.empty() ? std::string("-") : objects);
            // The skills up to the last one held; the points go before them.
            std::size_t skills = c.skills.size();
            while (skills && !c.skills[skills - 1]) --skills;
            // Skills can only follow the two points, so zeros are written when just skills are
            // held: skills 5, 0, 3, 0 with no points give "0 0 5 0 3". The zero between them stays
            // because it holds a position.
            if (c.statPoints || c.skillPoints || skills)
                out += " " + std::to_string(c.statPoints) + " " + std::to_string(c.skillPoints);
            for (std::size_t i = 0; i < skills; ++i) out += " " + std::to_string(c.skills[i]);
            out += "\n";
        }
    }
    return out;
}

namespace {

// Writes all of the text to the descriptor; false on any error.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // write may accept only part of the text, so each pass goes on from what is already done.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 counts as an error too, or the loop could repeat without progress.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Makes a rename in the folder of path durable.
bool SyncFolderOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    // "accounts.txt" gives ".", "/accounts.txt" gives "/" and "/srv/accounts.txt" gives "/srv".
    // The folder is what gets synced because a rename changes its entries, not the file's
    // contents.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

// The new text goes to a file beside the old one, reaches the disk, and then
// replaces the old file in one rename, itself made durable: a crash at any
// point leaves either the old file or the new one whole.
bool WriteAccountFile(const std::string& path, const std::map<std::string, LoginScriptAccount>& accounts,
                      std::string& error) {
    // The same folder means the same file system in the ordinary case, which rename needs.
    const std::string temporary = path + ".nuevo";
    // A new file is readable by its owner alone, as it holds password hashes. O_TRUNC discards
    // what an interrupted write may have left.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write " + temporary;
        return false;
    }
    const bool written = WriteAll(fd, AccountFileText(accounts)) && ::fsync(fd) == 0;
    // Closed even when the write failed, so the descriptor is not leaked; an error from close also
    // keeps the old file in place.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        error = "cannot write " + temporary;
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path;
        std::remove(temporary.c_str());
        return false;
    }
    // The new file is already in place here, so this failure means only that the rename might not
    // survive a crash.
    if (!SyncFolderOf(path)) {
        error = "cannot make the replaced " + path + " durable";
        return false;
    }
    return true;
}

// The line has no newline. If hashing fails it ends after the name, and ParseAccountFile refuses
// it for lacking a third word.
std::string AccountFileLine(const std::string& name, const std::string& password, const std::string& salt) {
    return "cuenta " + name + " " + HashLoginPassword(password, salt);
}

// Starts with three one-byte counts, of classes, stats and skills, so none may exceed 255. The
// shared names come next, then one record per class.
std::vector<std::uint8_t> BuildClassTable(const StandInClassTable& t) {
    std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(t.classes.size()),
                                     static_cast<std::uint8_t>(t.statNames.size()),
                                     static_cast<std::uint8_t>(t.skillNames.size())};
    for (const std::string& s : t.statNames) PutText(out, s);
    for (const std::string& s : t.skillNames) PutText(out, s);
    for (const StandInClass& c : t.classes) {
        PutText(out, c.male);
        PutText(out, c.female);
        PutText(out, c.description);
        out.insert(out.end(), 20, 0);
        // Runs over the names, not the class's own list, so every class writes the same number of
        // pairs and missing ones become zeros. Six stats take 12 bytes; two skills below take 8.
        for (std::size_t i = 0; i < t.statNames.size(); ++i) {
            const auto pair = i < c.stats.size() ? c.stats[i] : std::pair<std::uint8_t, std::uint8_t>{0, 0};
            out.push_back(pair.first);
            out.push_back(pair.second);
        }
        for (std::size_t i = 0; i < t.skillNames.size(); ++i) {
            const auto q = i < c.skills.size() ? c.skills[i] : std::array<std::uint8_t, 4>{};
            out.insert(out.end(), q.begin(), q.end());
        }
    }
    return out;
}

// Stat pairs and skill entries match the names by position, so adding or reordering a name means
// changing every class too.
StandInClassTable SampleClassTable() {
    StandInClassTable t;
    t.statNames = {"Fuerza", "Destreza", "Constitución", "Inteligencia", "Sabiduría", "Carisma"};
    t.skillNames = {"Pelea", "Sigilo"};
    t.classes = {
        {"Guerrero", "Guerrera", "Fuerte y resistente.", {{14, 18}, {10, 14}, {14, 18}, {6, 10}, {6, 10}, {8, 12}},
         {{{20, 40, 1, 0}}, {{5, 10, 0, 0}}}},
        {"Ladrón", "Ladrona", "Rápido y sigiloso.", {{8, 12}, {14, 18}, {10, 14}, {10, 14}, {8, 12}, {10, 14}},
         {{{10, 20, 0, 0}}, {{20, 40, 1, 0}}}},
        {"Mago", "Maga", "Sabio y frágil.", {{6, 10}, {8, 12}, {6, 10}, {14, 18}, {14, 18}, {10, 14}},
         {{{5, 10, 0, 0}}, {{10, 20, 0, 0}}}},
    };
    return t;
}

std::vector<std::uint8_t> ClassTablePayload(const std::vector<std::uint8_t>& block) {
    std::vector<std::uint8_t> out(4);
    // Holds the block's size before packing; the packed bytes follow it.
    plat::StoreU32(out.data(), static_cast<std::uint32_t>(block.size()));
    const std::vector<std::uint8_t> packed = PackZBlock(block.data(), block.size());
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}
