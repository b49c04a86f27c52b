/*
 * Turns login and update payloads into records and back. Parsers walk the payload with a
 * ByteReader and return false when it falls short; builders append to a ByteWriter and hand over
 * its buffer. Where both directions exist they must keep the same field order, since nothing on
 * the wire names a field. Nothing is shared between calls: each result depends only on its
 * arguments. The file list and the offences list also pass through a packed block, and the login
 * data through a keyed XOR.
 */
#include "WQBLibrary/LoginPackets.h"

#include <cstdlib>
#include <cstring>

#include "common/ByteReader.h"
#include "common/ZBlock.h"
#include "platform/byteorder.h"

namespace {

constexpr std::size_t kObjectEntrySize = 10;
// Smallest file list entry: an empty name's NUL and four u32.
constexpr std::size_t kMinFileEntrySize = 17;
// A game folder holds thousands of files; a list claiming more is refused
// before it can take gigabytes.
constexpr std::uint32_t kMaxFileListEntries = 1u << 20;

// The count is tested against the bytes left before the list is sized, so a false count costs no
// memory. A count of 3 needs 30 bytes; with 29 left the result is false and out stays empty.
bool ReadObjectList(ByteReader& r, std::uint16_t count, std::vector<ObjectEntry>& out) {
    out.clear();
    if (static_cast<std::size_t>(count) * kObjectEntrySize > r.remaining()) return false;
    out.resize(count);
    for (ObjectEntry& e : out) {
        e.id = r.u16();
        e.count = r.u32();
        e.data = r.u32();
    }
    return r.ok();
}

void WriteObjectList(ByteWriter& w, const std::vector<ObjectEntry>& list) {
    for (const ObjectEntry& e : list) {
        w.u16(e.id);
        w.u32(e.count);
        w.u32(e.data);
    }
}

bool ReadRecordBytes(ByteReader& r, CharacterRecord& rec) {
    const std::uint8_t* p = r.bytes(CharacterRecord::kSize);
    if (!p) return false;
    std::memcpy(rec.bytes.data(), p, CharacterRecord::kSize);
    return true;
}

std::uint16_t ListCount(const CharacterRecord& rec, std::size_t offset) {
    return plat::LoadU16(rec.bytes.data() + offset);
}

// The record's wire bytes with the counts taken from the lists.
void WriteRecordBytes(ByteWriter& w, const CharacterRecord& rec) {
    // Works on a copy, so the caller's record keeps its own count bytes even when its lists have
    // changed since they were set.
    std::array<std::uint8_t, CharacterRecord::kSize> b = rec.bytes;
    plat::StoreU16(b.data() + CharacterRecord::kListACount, static_cast<std::uint16_t>(rec.listA.size()));
    plat::StoreU16(b.data() + CharacterRecord::kListBCount, static_cast<std::uint16_t>(rec.listB.size()));
    w.bytes(b.data(), b.size());
}

// XORs each byte with one of the four key bytes, lowest first, so a second run with the same key
// restores the data. With a combined key of 0x11223344, bytes 0 to 3 meet 44, 33, 22, 11 and byte
// 4 meets 44 again.
void ScrambleLoginData(std::uint8_t* p, std::size_t size, std::uint32_t keyConstant, std::uint32_t ownPlayerId) {
    std::uint32_t key = keyConstant ^ ownPlayerId;
    for (std::size_t i = 0; i < size; ++i) p[i] ^= static_cast<std::uint8_t>(key >> (8 * (i % 4)));
}

}  // namespace

// All three records must be read first, because they hold the counts that say how long each
// following list is. The lists then come grouped by kind, not by character: three A lists, then
// three B lists.
bool ParseAccountData(const std::uint8_t* p, std::size_t size, AccountData& out) {
    ByteReader r(p, size);
    out.account = r.u32();
    for (CharacterRecord& rec : out.characters)
        if (!ReadRecordBytes(r, rec)) return false;
    for (CharacterRecord& rec : out.characters)
        if (!ReadObjectList(r, ListCount(rec, CharacterRecord::kListACount), rec.listA)) return false;
    for (CharacterRecord& rec : out.characters)
        if (!ReadObjectList(r, ListCount(rec, CharacterRecord::kListBCount), rec.listB)) return false;
    return r.ok();
}

bool ParseNewCharacter(const std::uint8_t* p, std::size_t size, NewCharacter& out) {
    ByteReader r(p, size);
    out.slot = r.u8();
    // Refuses a slot of 3 or more, so a receiver can use it as an index into the account's three
    // characters.
    if (!r.ok() || out.slot >= CharacterRecord::kSlots) return false;
    if (!ReadRecordBytes(r, out.record)) return false;
    if (!ReadObjectList(r, ListCount(out.record, CharacterRecord::kListACount), out.record.listA)) return false;
    // List B is not sent with a new character: its count must not promise entries.
    out.record.listB.clear();
    plat::StoreU16(out.record.bytes.data() + CharacterRecord::kListBCount, 0);
    return true;
}

bool ParseChannels(const std::uint8_t* p, std::size_t size, std::vector<ChannelEntry>& out) {
    out.clear();
    ByteReader r(p, size);
    std::uint16_t n = r.u16();
    // The loop stops at the first failed read, so a large count in a short payload ends early.
    // Entries read before the failure stay in out; only the return value tells whether the list is
    // whole.
    for (std::uint16_t i = 0; i < n && r.ok(); ++i) {
        ChannelEntry e;
        e.id = r.u16();
        if (!r.text(e.name)) break;
        out.push_back(std::move(e));
    }
    return r.ok();
}

bool ParseServers(const std::uint8_t* p, std::size_t size, std::vector<LoginServerEntry>& out) {
    out.clear();
    ByteReader r(p, size);
    std::uint16_t n = r.u16();
    for (std::uint16_t i = 0; i < n && r.ok(); ++i) {
        LoginServerEntry e;
        e.id = r.u32();
        e.info.kind = r.u8();
        e.info.value = r.u32();
        if (!r.text(e.info.name) || !r.text(e.info.address)) break;
        out.push_back(std::move(e));
    }
    return r.ok();
}

bool ParseAvailableServers(const std::uint8_t* p, std::size_t size, std::uint8_t& flag,
                           std::vector<std::uint8_t>& data) {
    ByteReader r(p, size);
    flag = r.u8();
    std::uint32_t n = r.u32();
    const std::uint8_t* bytes = r.bytes(n);
    if (!bytes) return false;
    data.assign(bytes, bytes + n);
    return true;
}

bool ParseOffencesList(const std::uint8_t* p, std::size_t size, std::vector<std::uint8_t>& out) {
    ByteReader r(p, size);
    r.u32();
    if (!r.ok()) return false;
    // The leading u32 is skipped and its value dropped. A block that unpacks to zero bytes counts
    // as a failure too.
    return UnpackZBlock(r.cursor(), r.remaining(), out) && !out.empty();
}

std::string PayloadText(const std::uint8_t* p, std::size_t size) {
    if (!p) return {};
    // The search is bounded by size, as a payload may lack a NUL. The five bytes 'a', 'b', 0, 'c',
    // 'd' give "ab"; without the zero all bytes are taken.
    const void* nul = std::memchr(p, 0, size);
    std::size_t len = nul ? static_cast<const std::uint8_t*>(nul) - p : size;
    return std::string(reinterpret_cast<const char*>(p), len);
}

char* HeapText(const std::string& s) {
    // Must be malloc, since FreeLoginEventData releases texts with std::free. The extra byte holds
    // the NUL; the result is null when memory runs out.
    char* t = static_cast<char*>(std::malloc(s.size() + 1));
    if (t) std::memcpy(t, s.c_str(), s.size() + 1);
    return t;
}

bool ParseFileList(const std::uint8_t* p, std::size_t size, std::vector<FileListEntry>& out) {
    out.clear();
    ByteReader r(p, size);
    std::uint32_t n = r.u32();
    if (!r.ok()) return false;
    // A count of zero is a valid, empty list with no packed block behind it, which is how
    // BuildFileList writes it.
    if (n == 0) return true;
    if (n > kMaxFileListEntries) return false;
    std::vector<std::uint8_t> list;
    if (!UnpackZBlock(r.cursor(), r.remaining(), list)) return false;
    // Checks the claimed count against the unpacked size before reserving. 100 bytes hold at most
    // 100 / 17 = 5 entries, so a count of 6 is refused.
    if (n > list.size() / kMinFileEntrySize) return false;
    ByteReader lr(list.data(), list.size());
    out.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        FileListEntry e;
        lr.text(e.name);
        e.a = lr.u32();
        e.b = lr.u32();
        e.c = lr.u32();
        e.d = lr.u32();
        // One test covers the five reads above. On failure the whole list is dropped, so no caller
        // sees half of it.
        if (!lr.ok()) {
            out.clear();
            return false;
        }
        out.push_back(std::move(e));
    }
    return true;
}

std::vector<std::uint8_t> BuildFileList(const std::vector<FileListEntry>& entries) {
    ByteWriter list;
    for (const FileListEntry& e : entries) {
        list.text(e.name);
        list.u32(e.a);
        list.u32(e.b);
        list.u32(e.c);
        list.u32(e.d);
    }
    ByteWriter w;
    w.u32(static_cast<std::uint32_t>(entries.size()));
    if (!entries.empty()) {
        std::vector<std::uint8_t> block = PackZBlock(list.data().data(), list.data().size());
        w.bytes(block.data(), block.size());
    }
    // data() gives a reference to the writer's own buffer, so without the move the return would
    // copy it.
    return std::move(w.data());
}

bool ParseFileHeader(const std::uint8_t* p, std::size_t size, FileHeader& out) {
    ByteReader r(p, size);
    out.a = r.u32();
    out.b = r.u32();
    out.c = r.u32();
    out.d = r.u32();
    out.offset = r.u32();
    return r.text(out.name);
}

std::vector<std::uint8_t> BuildFileHeader(const FileHeader& h) {
    ByteWriter w;
    w.u32(h.a);
    w.u32(h.b);
    w.u32(h.c);
    w.u32(h.d);
    w.u32(h.offset);
    w.text(h.name);
    return std::move(w.data());
}

// No copy is made: data points into the payload and is valid only as long as the payload is.
bool ParseFileData(const std::uint8_t* p, std::size_t size, const std::uint8_t*& data, std::uint32_t& length) {
    ByteReader r(p, size);
    length = r.u32();
    data = r.bytes(length);
    return data != nullptr;
}

std::vector<std::uint8_t> BuildFileData(const void* data, std::uint32_t length) {
    ByteWriter w;
    w.u32(length);
    w.bytes(data, length);
    return std::move(w.data());
}

std::vector<std::uint8_t> BuildFileRequest(std::uint32_t offset, const FileListEntry& e) {
    ByteWriter w;
    w.u32(offset);
    // The request carries b before a, the reverse of the file list and the file header.
    // ParseFileRequest reads them in this same order.
    w.u32(e.b);
    w.u32(e.a);
    w.u32(e.c);
    w.u32(e.d);
    w.text(e.name);
    return std::move(w.data());
}

bool ParseFileRequest(const std::uint8_t* p, std::size_t size, std::uint32_t& offset, FileListEntry& e) {
    ByteReader r(p, size);
    offset = r.u32();
    e.b = r.u32();
    e.a = r.u32();
    e.c = r.u32();
    e.d = r.u32();
    return r.text(e.name);
}

std::vector<std::uint8_t> BuildLoginBlock(const void* data, std::size_t size, std::uint32_t keyConstant,
                                          std::uint32_t ownPlayerId) {
    // The size field is 16 bits wide, so 65535 bytes is the limit. Null data is accepted only with
    // size 0. A built block has at least its 4 header bytes, so an empty result can only mean
    // refusal.
    if (size > 0xFFFF || (size && !data)) return {};
    ByteWriter w;
    w.u16(kLoginProtocolVersion);
    w.u16(static_cast<std::uint16_t>(size));
    w.bytes(data, size);
    // Scrambling starts after the version and size words, which stay readable without the key.
    ScrambleLoginData(w.data().data() + 4, size, keyConstant, ownPlayerId);
    return std::move(w.data());
}

bool ParseLoginBlock(const std::uint8_t* p, std::size_t size, std::uint32_t keyConstant,
                     std::uint32_t ownPlayerId, std::vector<std::uint8_t>& data) {
    ByteReader r(p, size);
    std::uint16_t version = r.u16();
    std::uint16_t n = r.u16();
    const std::uint8_t* bytes = r.bytes(n);
    if (!bytes || version != kLoginProtocolVersion) return false;
    data.assign(bytes, bytes + n);
    // The key index starts at 0 on the first data byte, as in BuildLoginBlock, so both constant
    // and player id must match the sender's.
    ScrambleLoginData(data.data(), n, keyConstant, ownPlayerId);
    return true;
}

std::vector<std::uint8_t> BuildCreateCharPacket(const std::uint8_t* record, std::size_t size) {
    if (!record || size < kNewCharRecordSize) return {};
    constexpr std::size_t kNameField = 12;
    ByteWriter w;
    // A name filling all 12 bytes has no NUL, so the length search must stop at the field's end.
    // The name field widens to 32 bytes and the other 30 follow unchanged: 32 + 30 = 62.
    std::size_t nameLen = strnlen(reinterpret_cast<const char*>(record), kNameField);
    w.fixedText(std::string_view(reinterpret_cast<const char*>(record), nameLen), 32);
    // Record offsets 12..41 (aspect words, slot, server id, block, class, six
    // attributes) keep their little-endian layout at packet offsets 32..61.
    w.bytes(record + kNameField, kNewCharRecordSize - kNameField);
    return std::move(w.data());
}

std::vector<std::uint8_t> BuildAccountData(const AccountData& a) {
    ByteWriter w;
    w.u32(a.account);
    for (const CharacterRecord& rec : a.characters) WriteRecordBytes(w, rec);
    for (const CharacterRecord& rec : a.characters) WriteObjectList(w, rec.listA);
    for (const CharacterRecord& rec : a.characters) WriteObjectList(w, rec.listB);
    return std::move(w.data());
}

std::vector<std::uint8_t> BuildNewCharacter(const NewCharacter& c) {
    ByteWriter w;
    w.u8(c.slot);
    WriteRecordBytes(w, c.record);
    // List B is not written, though the record bytes carry its count; ParseNewCharacter sets that
    // count to zero on arrival.
    WriteObjectList(w, c.record.listA);
    return std::move(w.data());
}

std::vector<std::uint8_t> BuildChannels(const std::vector<ChannelEntry>& channels) {
    ByteWriter w;
    w.u16(static_cast<std::uint16_t>(channels.size()));
    for (const ChannelEntry& c : channels) {
        w.u16(c.id);
        w.text(c.name);
    }
    return std::move(w.data());
}

std::vector<std::uint8_t> BuildServers(const std::vector<LoginServerEntry>& servers) {
    ByteWriter w;
    w.u16(static_cast<std::uint16_t>(servers.size()));
    for (const LoginServerEntry& s : servers) {
        // The id goes first and is kept outside ServerInfo, because the server-added event passes
        // it separately from the record.
        w.u32(s.id);
        w.u8(s.info.kind);
        w.u32(s.info.value);
        w.text(s.info.name);
        w.text(s.info.address);
    }
    return std::move(w.data());
}
