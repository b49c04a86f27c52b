#pragma once
// The pack set: every PAK archive the program registered, and the one place
// through which files are opened by name. Archives are tried from the one
// added last to the one added first, each looking for a loose file of the name
// on disk before its own directory.

#include <cstdint>

#include "Orvane/PackedFile.h"

class MultiPackFile {
public:
    MultiPackFile() = default;
    ~MultiPackFile() { Clear(); }
    MultiPackFile(const MultiPackFile&) = delete;
    MultiPackFile& operator=(const MultiPackFile&) = delete;

    // Registers base + ".pak" and its numbered continuations base2, base3...;
    // 1 when the first archive was read.
    int Add(const char* base);
    // Opens a file from the newest archive that yields it; null when none does.
    PFSTREAM* Open(const char* name, const char* mode);
    // Starts a search in the newest archive with a match; -1 when none has one.
    // The search goes on with the PackedFile recorded in found.
    std::intptr_t FindFirst(const char* pattern, datafind* found);
    // Destroys every archive of the set.
    void Clear();
    // Removes and destroys the node owning pack; nothing when absent.
    void Remove(PackedFile* pack);
    // Closes every open stream of every archive.
    void CloseAll();
    // Appends pack at the newest end; the set owns it from then on.
    void Append(PackedFile* pack);

    std::uint32_t Count() const { return count_; }

private:
    struct Node {
        Node* next;
        Node* prev;
        PackedFile* pack;
    };
    void Destroy(Node* node);

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    std::uint32_t count_ = 0;
};

// The program's pack set.
extern MultiPackFile PackSet;
