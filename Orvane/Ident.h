#pragma once
// IDENT: a list of names stored upper-cased, so that names are found without
// regard to letter case. Its main instance is the search path, the folders in
// which the engine looks for a file that does not open under its own name.

#include <cstdint>
#include <cstdio>

struct PFSTREAM;

struct IdentNode {
    std::uint32_t flags;  // 1 when made
    IdentNode* next;
    IdentNode* prev;
    char* name;           // upper-cased heap copy, never null
};

class IDENT {
public:
    IDENT() = default;
    ~IDENT() { Clear(); }
    IDENT(const IDENT&) = delete;
    IDENT& operator=(const IDENT&) = delete;

    // Appends an upper-cased copy of name; 0 for a null or empty name.
    int Add(const char* name);
    // The first node whose name equals name case-blind; null when none.
    IdentNode* Find(const char* name);
    // 1 when Find finds a node.
    int Contains(const char* name) { return Find(name) != nullptr; }
    // Unlinks and frees the first node with that name.
    void Remove(const char* name);
    // Unlinks and frees a node; null is ignored.
    void Unlink(IdentNode* node);
    // Frees every node.
    void Clear();
    // Opens name through the pack set, then each folder + name's file part.
    PFSTREAM* OpenFile(const char* name, const char* mode);
    // Heap copy of the name under which a file opens; null when it opens nowhere.
    char* FindFile(const char* name);
    // FindFile, then the name with each extension of a null-terminated list.
    char* FindWithExtensions(const char* name, const char* const* extensions);

    std::uint32_t Count() const { return count_; }
    IdentNode* Head() const { return head_; }

private:
    // Opens folder + file part (or the name itself when folder is null); the
    // name tried is left in PathScratch.
    PFSTREAM* Try(const char* folder, const char* name, const char* mode);

    std::uint32_t count_ = 0;
    IdentNode* head_ = nullptr;
    IdentNode* tail_ = nullptr;
};

// The engine's search path.
extern IDENT SearchPath;

// Fills n bytes with value replicated into every byte (0..255) or with the
// 32-bit value itself (above 255): whole words first, then the low byte.
void MemFill(void* destination, std::uint32_t n, std::int32_t value);
// Index of the first element equal to value; -1 when none.
int FindU32InArray(std::uint32_t value, const std::uint32_t* array, int count);
// Reads up to a line feed; returns the last character read (10, or -1 at the end).
int SkipFileLine(FILE* file);

// A three-word slot of the module's small table.
struct IdentSlot {
    std::uint32_t kind;  // bit 0 in use; 4 and 8 select the reset rule
    std::uint32_t value;
    std::uint32_t initial;
};
constexpr int kIdentSlots = 20;
extern IdentSlot IdentSlots[kIdentSlots];
// The first slot whose kind has bit 0 clear; null when all are in use.
IdentSlot* FindFreeIdentSlot();
// Kind 4: value 0; kind 8: value = initial; other kinds untouched.
void ResetIdentSlots();
