#include "Orvane/PackedFile.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Orvane/Login.h"
#include "Orvane/Memory.h"
#include "Orvane/String.h"
#include "platform/byteorder.h"
#include "platform/cp1252.h"
#include "platform/files.h"
#include "platform/inflate.h"

const char kPackSignature[16] = "PACKED BY GARVO";

namespace {

namespace fs = std::filesystem;

constexpr const char* kModule = "Orvane/PackedFile";
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kEntryFixedSize = 13;  // offset, unpacked, stored, compressed
// Deflate never expands data by more than this factor on inflation; a directory
// that claims more is lying about the entry.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// The directory's order: bytes compared unsigned after folding A-Z to a-z.
int CompareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca += 32;
        if (cb >= 'A' && cb <= 'Z') cb += 32;
        if (ca != cb || !ca) return ca - cb;
    }
}

// Hash of a name folded as CompareNoCase folds it (FNV-1a).
std::uint32_t HashNoCase(const char* s) {
    std::uint32_t h = 2166136261u;
    for (; *s; ++s) {
        unsigned c = static_cast<unsigned char>(*s);
        if (c >= 'A' && c <= 'Z') c += 32;
        h = (h ^ c) * 16777619u;
    }
    return h;
}

// Size of an open file, or -1.
long FileSize(FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(f);
    std::rewind(f);
    return size;
}

// Reads at least need and at most n bytes at an offset of the archive, without
// moving its position; the count read, or 0 when fewer than need are there.
std::uint32_t ReadAt(int fd, std::uint8_t* out, std::uint32_t need, std::uint32_t n, std::uint32_t offset) {
    std::uint32_t got = 0;
    while (got < n) {
        const ssize_t r = pread(fd, out + got, n - got, static_cast<off_t>(offset) + got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::uint32_t>(r);
    }
    return got >= need ? got : 0;
}

// A heap block for file data; never null for a size of 0, because a stream
// slot with null data counts as free.
std::uint8_t* AllocData(std::size_t size) {
    return static_cast<std::uint8_t*>(MemAlloc(size ? size : 1, kModule, __LINE__));
}

// Why an entry's directory fields cannot describe its data, or null. Checked
// when the entry is opened, so one bad entry leaves the rest of its archive
// readable.
const char* EntryFault(const PackEntry& e, std::uint32_t fileSize) {
    if (static_cast<std::uint64_t>(e.offset) + e.stored > fileSize) return "entry data past the end of the file";
    if (e.compressed > 1) return "bad compressed flag";
    if (!e.compressed && e.stored != e.unpacked) return "stored entry whose sizes differ";
    if (e.compressed && e.unpacked > e.stored * kMaxInflateRatio + 64) return "compressed entry claims an impossible size";
    return nullptr;
}

bool AssertStream(const PFSTREAM* stream, const char* op) {
    if (stream && stream->data) return true;
    LogPrintf("\n%s --> assertion failed: %s (%s)", op, stream ? "stream->data" : "stream", kModule);
    return false;
}

}  // namespace

PackedFile::PackedFile() = default;

PackedFile::~PackedFile() { Reset(); }

void PackedFile::FreeDirectory() {
    FreePointerMember(directory_);
    FreePointerMember(names_);
    FreePointerMember(index_);
    indexMask_ = 0;
    count_ = 0;
    readFill_ = 0;
    fileSize_ = 0;
    archive_.reset();
    path_ = nullptr;
}

void PackedFile::Reset() {
    FreeDirectory();
    CloseAll();
    FreePointerMember(readBuffer_);
    readBufferSize_ = 0;
    ResetBuild();
}

void PackedFile::CloseAll() {
    for (PFSTREAM& s : streams_) PFClose(&s);
}

int PackedFile::ReadDirectory(const char* archive) {
    if (!archive) return 0;
    FILE* raw = GameFileOpen(archive, "rb");
    if (!raw) return 0;
    std::unique_ptr<FILE, FileCloser> file(raw);
    auto bad = [&](const char* why) {
        LogPrintf("\nPackedFile::ReadDirectory --> %s: %s", archive, why);
        return 0;
    };

    long fileSize = FileSize(raw);
    if (fileSize < static_cast<long>(kPackHeaderSize)) return bad("shorter than its header");
    if (static_cast<unsigned long>(fileSize) > UINT32_MAX) return bad("larger than 4 GB");
    std::uint8_t header[kPackHeaderSize];
    if (std::fread(header, 1, sizeof header, raw) != sizeof header) return bad("header unreadable");
    if (!StrEqualNoCaseN(reinterpret_cast<const char*>(header), kPackSignature, sizeof kPackSignature))
        return bad("not a packed file");

    std::uint32_t count = plat::LoadU32(header + 148);
    // Every entry takes at least its NUL and 13 bytes.
    if (count > (fileSize - kPackHeaderSize) / (kEntryFixedSize + 1))
        return bad("entry count does not fit the file");

    auto* dir = static_cast<PackEntry*>(MemAlloc(sizeof(PackEntry) * (count ? count : 1), kModule, __LINE__));
    std::string names;
    std::vector<std::size_t> nameAt(count);
    if (!dir) return bad("out of memory");
    for (std::uint32_t i = 0; i < count; ++i) {
        nameAt[i] = names.size();
        int c;
        int n = 0;
        while ((c = std::getc(raw)) > 0 && n < kPackMaxName) {
            names.push_back(static_cast<char>(c));
            ++n;
        }
        if (c != 0) {
            MemFree(dir);
            return bad(c == EOF ? "directory past the end of the file" : "entry name too long");
        }
        names.push_back('\0');
        std::uint8_t fixed[kEntryFixedSize];
        if (std::fread(fixed, 1, sizeof fixed, raw) != sizeof fixed) {
            MemFree(dir);
            return bad("directory past the end of the file");
        }
        PackEntry& e = dir[i];
        e.offset = plat::LoadU32(fixed);
        e.unpacked = plat::LoadU32(fixed + 4);
        e.stored = plat::LoadU32(fixed + 8);
        e.compressed = fixed[12];
    }

    char* pool = static_cast<char*>(MemAlloc(names.size() + 1, kModule, __LINE__));
    if (!pool) {
        MemFree(dir);
        return bad("out of memory");
    }
    std::memcpy(pool, names.data(), names.size());
    for (std::uint32_t i = 0; i < count; ++i) dir[i].name = pool + nameAt[i];

    FreeDirectory();
    directory_ = dir;
    names_ = pool;
    count_ = count;
    path_ = archive;
    archive_ = std::move(file);
    fileSize_ = static_cast<std::uint32_t>(fileSize);
    if (!BuildIndex()) {
        FreeDirectory();
        return bad("out of memory");
    }
    return 1;
}

// Indexes the directory by name, so that an open finds its entry with one hash
// instead of a dozen string comparisons. Of names equal case-blind (a builder
// never writes them), the first is found.
bool PackedFile::BuildIndex() {
    if (count_ == 0) return true;
    std::uint32_t size = 16;
    while (size < count_ * 2u) size *= 2;  // count_ <= 4 GB / 14: no overflow
    index_ = static_cast<std::uint32_t*>(MemAllocZero(sizeof(std::uint32_t) * size, kModule, __LINE__));
    if (!index_) return false;
    indexMask_ = size - 1;
    for (std::uint32_t i = 0; i < count_; ++i) {
        std::uint32_t slot = HashNoCase(directory_[i].name) & indexMask_;
        while (index_[slot] && CompareNoCase(directory_[index_[slot] - 1].name, directory_[i].name) != 0)
            slot = (slot + 1) & indexMask_;
        if (!index_[slot]) index_[slot] = i + 1;
    }
    return true;
}

int PackedFile::FindEntry(const char* name) const {
    return name ? FindEntry(name, HashNoCase(name)) : -1;
}

int PackedFile::FindEntry(const char* name, std::uint32_t hash) const {
    if (!index_) return -1;
    for (std::uint32_t slot = hash & indexMask_; index_[slot]; slot = (slot + 1) & indexMask_)
        if (CompareNoCase(directory_[index_[slot] - 1].name, name) == 0) return static_cast<int>(index_[slot] - 1);
    return -1;
}

PFSTREAM* PackedFile::FreeSlot() {
    for (PFSTREAM& s : streams_)
        if (!s.data) return &s;
    return nullptr;
}

PFSTREAM* PackedFile::Open(const char* name, const char* mode, bool looseFirst) {
    if (!name || !mode) return nullptr;
    PFSTREAM* slot = FreeSlot();
    if (!slot) return nullptr;
    const std::uint32_t hash = HashNoCase(name);
    // The index slot is fetched from memory while the disk is asked for a loose file.
    if (index_) __builtin_prefetch(&index_[hash & indexMask_]);
    if (looseFirst && OpenLoose(name, slot)) return slot;
    int index = FindEntry(name, hash);
    if (index < 0) return nullptr;
    return OpenEntryData(directory_[index], slot) ? slot : nullptr;
}

bool PackedFile::OpenLoose(const char* name, PFSTREAM* slot) {
    FILE* raw = GameFileOpen(name, "rb");
    if (!raw) return false;
    std::unique_ptr<FILE, FileCloser> file(raw);
    long size = FileSize(raw);
    if (size < 0 || static_cast<unsigned long>(size) > UINT32_MAX) return false;  // a folder, or too big
    std::uint8_t* data = AllocData(static_cast<std::size_t>(size));
    if (!data) return false;
    if (std::fread(data, 1, static_cast<std::size_t>(size), raw) != static_cast<std::size_t>(size)) {
        LogPrintf("\nPackedFile::Open --> %s: loose file unreadable", name);
        MemFree(data);
        return false;
    }
    *slot = PFSTREAM{data, 0, static_cast<std::uint32_t>(size), this};
    return true;
}

// Entries read one after another in archive order (a folder's files, loaded
// together) are read ahead this far with one system call; an entry read out of
// order costs one read of its own bytes.
constexpr std::uint32_t kReadAhead = 64 * 1024;

// The stored bytes of an entry, valid until the next call; null on a read error.
const std::uint8_t* PackedFile::StoredBytes(const PackEntry& e) {
    const bool sequential = e.offset == nextOffset_;
    nextOffset_ = e.offset + e.stored;
    static const std::uint8_t kNothing = 0;
    if (e.stored == 0) return &kNothing;
    if (e.offset >= readStart_ && e.offset - readStart_ + std::uint64_t{e.stored} <= readFill_)
        return readBuffer_ + (e.offset - readStart_);
    // The entry was checked against the file's size: offset + stored fits.
    const std::uint32_t want = sequential ? std::max(e.stored, std::min(kReadAhead, fileSize_ - e.offset)) : e.stored;
    readFill_ = 0;
    if (readBufferSize_ < want) {
        FreePointerMember(readBuffer_);
        readBufferSize_ = 0;
        readBuffer_ = AllocData(want);
        if (!readBuffer_) return nullptr;
        readBufferSize_ = want;
    }
    const std::uint32_t got = ReadAt(fileno(archive_.get()), readBuffer_, e.stored, want, e.offset);
    if (got == 0) return nullptr;
    readStart_ = e.offset;
    readFill_ = got;
    return readBuffer_;
}

bool PackedFile::OpenEntryData(const PackEntry& e, PFSTREAM* slot) {
    if (!archive_) return false;
    auto bad = [&](const char* why) {
        LogPrintf("\nPackedFile::Open --> %s in %s: %s", e.name, path_.Text(), why);
        return false;
    };
    if (const char* why = EntryFault(e, fileSize_)) return bad(why);
    const std::uint8_t* stored = StoredBytes(e);
    if (!stored) return bad("short read");
    std::uint8_t* data = AllocData(e.unpacked);
    if (!data) return bad("out of memory");
    if (!e.compressed) {
        std::memcpy(data, stored, e.stored);  // stored and unpacked sizes are equal
    } else if (const plat::InflateResult r = plat::Inflate(stored, e.stored, data, e.unpacked); r != plat::InflateResult::Ok) {
        MemFree(data);
        return bad(r == plat::InflateResult::WrongSize ? "does not inflate to its size" : "corrupt compressed data");
    }
    *slot = PFSTREAM{data, 0, e.unpacked, this};
    return true;
}

// ---------------------------------------------------------------------------
// Searches.

int PackedFile::FindMatch(const char* pattern, std::uint32_t from) const {
    // A linear scan: a binary search would need the pattern's wildcard order to
    // agree with the directory's order, which it does not for all characters.
    for (std::uint32_t i = from; i < count_; ++i)
        if (StrMatch(directory_[i].name, pattern)) return static_cast<int>(i);
    return -1;
}

void PackedFile::FillFound(int index, datafind* found) const {
    const PackEntry& e = directory_[index];
    found->name = StrFileName(e.name);
    found->size = e.unpacked;
}

std::intptr_t PackedFile::FindFirst(const char* pattern, datafind* found, bool diskFirst) {
    if (!found || !pattern) return -1;
    found->owner = this;
    found->pattern = pattern;
    _finddata_t disk;
    std::intptr_t handle = diskFirst ? _findfirst(pattern, &disk) : -1;
    if (handle != -1) {
        found->fromDisk = 1;
        found->name = disk.name;
        found->size = disk.size;
        return handle;
    }
    found->fromDisk = 0;
    int index = FindMatch(pattern, 0);
    if (index < 0) return -1;
    FillFound(index, found);
    return index;
}

int PackedFile::FindNext(std::intptr_t* handle, datafind* found) {
    if (!found || !handle) {
        LogPrintf("\nPackedFile::FindNext --> assertion failed: datafind (%s)", kModule);
        return -1;
    }
    if (found->fromDisk) {
        _finddata_t disk;
        if (_findnext(*handle, &disk) != 0) return -1;
        found->name = disk.name;
        found->size = disk.size;
        return 0;
    }
    if (*handle < 0) return -1;
    int index = FindMatch(found->pattern.Text(), static_cast<std::uint32_t>(*handle) + 1);
    if (index < 0) return -1;
    *handle = index;
    FillFound(index, found);
    return 0;
}

int PackedFile::FindClose(std::intptr_t* handle, datafind* found) {
    if (found && found->fromDisk && handle) return _findclose(*handle);
    return 0;
}

// ---------------------------------------------------------------------------
// Streams.

std::size_t PFRead(void* buffer, std::size_t itemSize, std::size_t count, PFSTREAM* stream) {
    if (!buffer) {
        LogPrintf("\nPFRead --> assertion failed: buffer (%s)", kModule);
        return 0;
    }
    if (!AssertStream(stream, "PFRead") || itemSize == 0 || count == 0) return 0;
    if (stream->position >= stream->size) return 0;
    std::size_t remaining = stream->size - stream->position;
    std::size_t n = count > remaining / itemSize ? remaining + 1 : itemSize * count;  // no overflow
    if (n > remaining) {
        n = remaining;
        count = n / itemSize;
    }
    std::memcpy(buffer, stream->data + stream->position, n);
    stream->position += static_cast<std::uint32_t>(n);
    return count;
}

int PFSeek(PFSTREAM* stream, std::int32_t offset, int origin) {
    if (!AssertStream(stream, "PFSeek")) return 0;
    auto delta = static_cast<std::uint32_t>(offset);
    switch (origin) {
        case 0: stream->position = delta; break;
        case 1: stream->position += delta; break;
        case 2: stream->position = stream->size + delta; break;
        default: break;
    }
    return 0;
}

std::uint32_t PFTell(PFSTREAM* stream) { return AssertStream(stream, "PFTell") ? stream->position : 0; }

int PFGetc(PFSTREAM* stream) {
    if (!AssertStream(stream, "PFGetc") || stream->position >= stream->size) return -1;
    return stream->data[stream->position++];
}

int PFEof(PFSTREAM* stream) {
    return AssertStream(stream, "PFEof") ? stream->position >= stream->size : 1;
}

std::uint32_t PFSize(PFSTREAM* stream) { return AssertStream(stream, "PFSize") ? stream->size : 0; }

void PFClose(PFSTREAM* stream) {
    if (!stream || !stream->data) return;
    MemFree(stream->data);
    *stream = PFSTREAM{};
}

// ---------------------------------------------------------------------------
// Builder.

namespace {

struct BuildItem {
    std::string host;  // where the file lies on disk
    std::string name;  // its name in the archive
    std::uint32_t size = 0;
    std::uint32_t stored = 0;
    std::uint8_t compressed = 0;
};

// A name on disk (UTF-8) as a game name (Windows-1252), through the platform's
// table, so that the file layer spells a loose copy of the file the same way.
// Null, or why the name cannot be packed as it is: a name that is not UTF-8
// of Windows-1252 characters, or that holds a backslash (a folder separator
// in the game's names).
const char* ToGameName(const std::string& utf8, std::string& out) {
    if (utf8.find('\\') != std::string::npos) return "name holds a backslash";
    bool exact = false;
    out = plat::Utf8ToCp1252(utf8, &exact);
    return exact ? nullptr : "name is not UTF-8 of Windows-1252 characters";
}

bool IsStoredExtension(const char* name) {
    const char* ext = StrExtension(name);
    return ext && (StrEqualNoCase(ext, "RLZ") || StrEqualNoCase(ext, "JPG") || StrEqualNoCase(ext, "ZIP"));
}

// Adds one file under its archive name; false (with the reason) when it cannot be packed.
bool AddFile(const fs::path& host, const std::string& name, std::vector<BuildItem>& items,
             std::string& error) {
    std::error_code ec;
    std::uintmax_t size = fs::file_size(host, ec);
    if (ec) return error = "cannot read " + host.string(), false;
    if (size > UINT32_MAX) return error = "larger than 4 GB: " + host.string(), false;
    if (name.size() > static_cast<std::size_t>(kPackMaxName)) return error = "name too long: " + name, false;
    BuildItem item;
    item.host = host.string();
    item.name = name;
    item.size = item.stored = static_cast<std::uint32_t>(size);
    items.push_back(std::move(item));
    return true;
}

// Adds every file below folder, each named prefix + "\\" + its path below folder.
bool AddFolder(const fs::path& folder, const std::string& prefix, std::vector<BuildItem>& items,
               std::string& error) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string relative;
        if (const char* why = ToGameName(it->path().lexically_relative(folder).generic_string(), relative))
            return error = why + (": " + it->path().string()), false;
        std::replace(relative.begin(), relative.end(), '/', '\\');
        if (!AddFile(it->path(), prefix + "\\" + relative, items, error)) return false;
    }
    if (ec) return error = "cannot list " + folder.string(), false;
    return true;
}

bool WriteAll(FILE* f, const void* data, std::size_t n) { return n == 0 || std::fwrite(data, 1, n, f) == n; }

}  // namespace

struct PackedFile::BuildState {
    std::vector<BuildItem> items;
    std::string archive;
    std::uint32_t dataStart = 0;
};

void PackedFile::ResetBuild() {
    delete build_;
    build_ = nullptr;
    buildFolder_ = nullptr;
    buildIndex_ = 0;
}

bool PackedFile::BuildFail(const char* what, const char* name) {
    LogPrintf("\nPackedFile::Build --> %s: %s", name ? name : "", what);
    buildError_ = what;  // name may lie in the build state: copy it before the reset
    if (name) (buildError_ += ": ") += name;
    ResetBuild();
    return false;
}

int PackedFile::BuildBegin(const char* folder, const char* names, const char* archive) {
    ResetBuild();
    buildError_ = nullptr;
    if (!folder || !archive) return BuildFail("no folder or archive name", nullptr), -1;
    path_ = archive;
    build_ = new BuildState;
    build_->archive = archive;
    std::vector<BuildItem>& items = build_->items;
    std::string error;

    fs::path root = fs::path(folder).lexically_normal();
    if (!root.has_filename()) root = root.parent_path();
    std::error_code ec;
    if (!names) {
        // The folder's own name heads every entry name.
        if (!fs::is_directory(root, ec)) return BuildFail("not a folder", folder), -1;
        std::string prefix;
        if (const char* why = ToGameName(root.filename().string(), prefix)) return BuildFail(why, folder), -1;
        buildFolder_ = root.parent_path().string().c_str();
        if (!AddFolder(root, prefix, items, error)) return BuildFail(error.c_str(), folder), -1;
    } else {
        buildFolder_ = root.string().c_str();
        for (const char* n = names; *n; n += std::strlen(n) + 1) {
            std::string host = n;
            std::replace(host.begin(), host.end(), '\\', '/');
            fs::path p = root / host;
            bool ok = true;
            if (fs::is_directory(p, ec)) ok = AddFolder(p, n, items, error);
            else if (fs::is_regular_file(p, ec)) ok = AddFile(p, n, items, error);
            else break;  // the list ends at the first name that does not exist
            if (!ok) return BuildFail(error.c_str(), n), -1;
        }
    }

    std::sort(items.begin(), items.end(), [](const BuildItem& a, const BuildItem& b) {
        return CompareNoCase(a.name.c_str(), b.name.c_str()) < 0;
    });
    for (std::size_t i = 1; i < items.size(); ++i)
        if (CompareNoCase(items[i - 1].name.c_str(), items[i].name.c_str()) == 0)
            return BuildFail("two files differ only in letter case", items[i].name.c_str()), -1;

    std::uint64_t dirSize = 0;
    for (BuildItem& item : items) {
        dirSize += item.name.size() + 1 + kEntryFixedSize;
        item.compressed = IsStoredExtension(item.name.c_str()) ? 0 : 1;
    }
    if (kPackHeaderSize + dirSize > UINT32_MAX) return BuildFail("directory too large", archive), -1;
    build_->dataStart = static_cast<std::uint32_t>(kPackHeaderSize + dirSize);

    FILE* f = std::fopen(archive, "wb");
    if (!f) return BuildFail("cannot create the archive", archive), -1;
    std::uint8_t header[kPackHeaderSize] = {};
    std::memcpy(header, kPackSignature, sizeof kPackSignature);
    plat::StoreU32(header + 16, kVersion);
    plat::StoreU32(header + 148, static_cast<std::uint32_t>(items.size()));
    bool ok = WriteAll(f, header, sizeof header);
    for (const BuildItem& item : items) {
        std::uint8_t fixed[kEntryFixedSize];
        plat::StoreU32(fixed, build_->dataStart);
        plat::StoreU32(fixed + 4, item.size);
        plat::StoreU32(fixed + 8, item.stored);
        fixed[12] = item.compressed;
        ok = ok && WriteAll(f, item.name.c_str(), item.name.size() + 1) && WriteAll(f, fixed, sizeof fixed);
    }
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) return BuildFail("write failed", archive), -1;
    buildIndex_ = 0;
    return static_cast<int>(items.size());
}

int PackedFile::BuildStep() {
    if (!build_) return -1;
    std::vector<BuildItem>& items = build_->items;
    if (buildIndex_ >= items.size()) return FinishBuild() ? 1 : -1;

    BuildItem& item = items[buildIndex_];
    std::vector<std::uint8_t> data(item.size);
    FILE* in = std::fopen(item.host.c_str(), "rb");
    bool read = in && (data.empty() || std::fread(data.data(), 1, data.size(), in) == data.size());
    if (in) std::fclose(in);
    if (!read) return BuildFail("cannot read the file", item.host.c_str()), -1;

    const std::uint8_t* out = data.data();
    std::vector<std::uint8_t> packed;
    item.stored = item.size;
    if (item.compressed) {
        uLongf length = compressBound(item.size);
        packed.resize(length);
        // Compressed data is kept only when it saves at least 5 %.
        if (compress(packed.data(), &length, data.data(), item.size) == Z_OK &&
            static_cast<std::uint64_t>(length) * 100 <= static_cast<std::uint64_t>(item.size) * 95) {
            out = packed.data();
            item.stored = static_cast<std::uint32_t>(length);
        } else {
            item.compressed = 0;
        }
    }

    FILE* f = std::fopen(build_->archive.c_str(), "ab");
    bool ok = f && WriteAll(f, out, item.stored);
    ok = f && (std::fclose(f) == 0) && ok;
    if (!ok) return BuildFail("write failed", build_->archive.c_str()), -1;
    ++buildIndex_;
    if (buildIndex_ < items.size()) return 0;
    return FinishBuild() ? 1 : -1;
}

// Writes every entry's final offset, stored size and compressed flag into the
// directory; the data lie back to back in directory order.
bool PackedFile::FinishBuild() {
    FILE* f = std::fopen(build_->archive.c_str(), "rb+");
    if (!f) return BuildFail("cannot reopen the archive", build_->archive.c_str());
    std::uint64_t offset = build_->dataStart;
    long at = kPackHeaderSize;
    bool ok = true;
    for (const BuildItem& item : build_->items) {
        if (offset > UINT32_MAX) {
            ok = false;
            break;
        }
        at += static_cast<long>(item.name.size() + 1);
        std::uint8_t v[4];
        plat::StoreU32(v, static_cast<std::uint32_t>(offset));
        ok = ok && std::fseek(f, at, SEEK_SET) == 0 && WriteAll(f, v, 4);
        plat::StoreU32(v, item.stored);
        ok = ok && std::fseek(f, at + 8, SEEK_SET) == 0 && WriteAll(f, v, 4) &&
             WriteAll(f, &item.compressed, 1);
        at += kEntryFixedSize;
        offset += item.stored;
    }
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) return BuildFail("write failed", build_->archive.c_str());
    buildIndex_ = static_cast<std::uint32_t>(build_->items.size());
    return true;
}

int BuildPackedFile(const char* folder, const char* archive) {
    PackedFile pack;
    if (pack.BuildBegin(folder, nullptr, archive) < 0) return 0;
    int step;
    while ((step = pack.BuildStep()) == 0) {
    }
    return step == 1;
}
