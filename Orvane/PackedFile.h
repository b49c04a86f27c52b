#pragma once
// PAK archives. A PackedFile reads an archive's directory once and then opens
// any of its files as a PFSTREAM: a memory stream holding the whole file
// (compressed entries are inflated on open). A loose file of the same name in
// the game folder is opened instead of the archive's copy. The same class
// builds archives from a folder (BuildBegin, then BuildStep until it returns 1).
//
// Layout (little-endian): "PACKED BY GARVO\0" at 0, version 1 at 16, reserved
// bytes 20..147, entry count at 148, then the directory entries {name with its
// NUL, offset u32, unpacked size u32, stored size u32, compressed u8} sorted by
// name case-blind, then the entries' data in directory order.

#include <cstdint>
#include <cstdio>
#include <memory>

#include "Orvane/string_bex.h"

class PackedFile;

// A file opened from a PackedFile; position may lie outside [0, size] after a seek.
struct PFSTREAM {
    std::uint8_t* data = nullptr;  // the whole file; null when the slot is free
    std::uint32_t position = 0;
    std::uint32_t size = 0;
    PackedFile* owner = nullptr;
};

// A search over loose files or an archive's directory.
struct datafind {
    STRING name;     // file-name part of the file found
    STRING pattern;
    std::uint32_t size = 0;
    PackedFile* owner = nullptr;
    std::uint8_t fromDisk = 0;
};

struct PackEntry {
    const char* name;  // inside the directory's name block
    std::uint32_t offset;
    std::uint32_t unpacked;
    std::uint32_t stored;
    std::uint8_t compressed;
};

constexpr int kPackStreams = 5;
constexpr std::uint32_t kPackHeaderSize = 152;
constexpr int kPackMaxName = 511;
extern const char kPackSignature[16];

class PackedFile {
public:
    PackedFile();
    ~PackedFile();
    PackedFile(const PackedFile&) = delete;
    PackedFile& operator=(const PackedFile&) = delete;

    // Reads the header and directory; 0 for a missing or malformed archive (logged).
    int ReadDirectory(const char* archive);
    // Opens a loose file or an entry; null when no slot is free or it is nowhere.
    PFSTREAM* Open(const char* name, const char* mode) { return Open(name, mode, true); }
    // As Open; without looseFirst the disk is not asked (the caller already did).
    PFSTREAM* Open(const char* name, const char* mode, bool looseFirst);
    // True while one of the five stream slots is free.
    bool HasFreeSlot() { return FreeSlot() != nullptr; }
    // Index of the entry with that name (case-blind); -1 when none.
    int FindEntry(const char* name) const;
    // Closes every open stream.
    void CloseAll();
    // Releases the directory, every stream and the builder state.
    void Reset();

    // Starts a search (loose files when any matches, else the directory); a handle or -1.
    std::intptr_t FindFirst(const char* pattern, datafind* found) { return FindFirst(pattern, found, true); }
    // As FindFirst; without diskFirst only the directory is searched (the caller asked the disk).
    std::intptr_t FindFirst(const char* pattern, datafind* found, bool diskFirst);
    // Next match: 0, or -1 at the end.
    int FindNext(std::intptr_t* handle, datafind* found);
    // Ends a search (only a search over loose files holds anything).
    int FindClose(std::intptr_t* handle, datafind* found);

    // Collects the files to pack and writes the header and directory; the
    // number of entries (0 when there is nothing to pack; the archive then
    // holds an empty directory),
    // folder is a host path; names is null or a list of NUL-terminated names
    // ended by an empty one, relative to folder.
    // -1 on an error.
    int BuildBegin(const char* folder, const char* names, const char* archive);
    // Packs the next entry: 0 while entries remain, 1 when done, -1 on an error.
    int BuildStep();

    // Why the last build failed.
    const char* BuildError() const { return buildError_.Text() ? buildError_.Text() : ""; }
    const STRING& Path() const { return path_; }
    std::uint32_t Count() const { return count_; }
    const PackEntry& Entry(std::uint32_t i) const { return directory_[i]; }
    PFSTREAM* Slot(int i) { return &streams_[i]; }

private:
    struct BuildState;
    PFSTREAM* FreeSlot();
    int FindEntry(const char* name, std::uint32_t hash) const;
    bool OpenLoose(const char* name, PFSTREAM* slot);
    int FindMatch(const char* pattern, std::uint32_t from) const;
    void FillFound(int index, datafind* found) const;
    bool OpenEntryData(const PackEntry& e, PFSTREAM* slot);
    const std::uint8_t* StoredBytes(const PackEntry& e);
    bool BuildFail(const char* what, const char* name);
    bool FinishBuild();
    void ResetBuild();
    void FreeDirectory();
    bool BuildIndex();

    STRING path_;
    std::uint32_t count_ = 0;
    PackEntry* directory_ = nullptr;
    char* names_ = nullptr;  // the entries' names, back to back
    std::uint32_t* index_ = nullptr;  // hash table over the names: entry + 1, 0 when empty
    std::uint32_t indexMask_ = 0;     // table size - 1 (a power of two)
    PFSTREAM streams_[kPackStreams];
    STRING buildFolder_;
    STRING buildError_;
    std::uint32_t buildIndex_ = 0;
    BuildState* build_ = nullptr;
    // Stored bytes read from the archive: bytes [readStart_, readStart_ + readFill_)
    // of the file, more than one entry when entries are read in archive order.
    std::uint8_t* readBuffer_ = nullptr;
    std::size_t readBufferSize_ = 0;
    std::uint32_t readStart_ = 0;
    std::uint32_t readFill_ = 0;
    std::uint32_t nextOffset_ = 0;  // where the last entry read ends
    std::uint32_t fileSize_ = 0;
    struct FileCloser {
        void operator()(FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<FILE, FileCloser> archive_;  // kept open while the directory is held
};

// Builds a whole archive from a host folder; 1 on success, 0 on an error (logged).
int BuildPackedFile(const char* folder, const char* archive);

// Memory-stream operations, after the standard file-stream functions.
// PFRead copies whole and partial items and returns the number of whole items.
std::size_t PFRead(void* buffer, std::size_t itemSize, std::size_t count, PFSTREAM* stream);
// origin 0 from the start, 1 from the position, 2 from the end; 0 (no bounds check).
int PFSeek(PFSTREAM* stream, std::int32_t offset, int origin);
// The position.
std::uint32_t PFTell(PFSTREAM* stream);
// The next byte (0..255), or -1 at or past the end.
int PFGetc(PFSTREAM* stream);
// 1 at or past the end.
int PFEof(PFSTREAM* stream);
// The file's size.
std::uint32_t PFSize(PFSTREAM* stream);
// Frees the stream's data and its slot.
void PFClose(PFSTREAM* stream);
