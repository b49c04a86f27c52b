/*
 * Keeps an owned list of upper-cased names and tries them as folder prefixes when a file does not
 * open under its own name. Lookups and path building share the global PathScratch, so a later call
 * overwrites what an earlier one left there. The list is walked in insertion order, so the folder
 * added first wins. The slot table and the fill, search and line-skipping helpers do not touch the
 * list.
 */
#include "Orvane/Ident.h"

#include <cstring>

#include "Orvane/Memory.h"
#include "Orvane/MultiPackFile.h"
#include "Orvane/String.h"

IDENT SearchPath;
IdentSlot IdentSlots[kIdentSlots];

namespace {

constexpr const char* kModule = "Orvane/Ident";

// Upper-cases name into PathScratch; false when it does not fit.
bool UpperToScratch(const char* name) {
    if (std::strlen(name) >= kScratchSize) return false;
    StrUpperCopy(name, PathScratch);
    return true;
}

}  // namespace

int IDENT::Add(const char* name) {
    if (!name || !*name) return 0;
    auto* node = static_cast<IdentNode*>(MemAllocZero(sizeof(IdentNode), kModule, __LINE__));
    if (!node) return 0;
    node->name = StrUpperDup(name);
    // A node without a name is dropped before it is linked, so Find can compare names without a
    // null check.
    if (!node->name) {
        MemFree(node);
        return 0;
    }
    node->flags = 1;
    node->prev = tail_;
    (tail_ ? tail_->next : head_) = node;
    tail_ = node;
    ++count_;
    return 1;
}

IdentNode* IDENT::Find(const char* name) {
    if (!name || !UpperToScratch(name)) return nullptr;
    for (IdentNode* n = head_; n; n = n->next)
        if (StrEqual(n->name, PathScratch)) return n;
    return nullptr;
}

// Add accepts duplicates, so a name added twice is still found after one Remove.
void IDENT::Remove(const char* name) { Unlink(Find(name)); }

void IDENT::Unlink(IdentNode* node) {
    if (!node) return;
    (node->prev ? node->prev->next : head_) = node->next;
    (node->next ? node->next->prev : tail_) = node->prev;
    --count_;
    StrFree(&node->name);
    MemFree(node);
}

void IDENT::Clear() {
    while (head_) Unlink(head_);
}

// No separator is put between the two parts, so a folder entry must end with its own: DATA/ and
// a.qln give DATA/a.qln.
PFSTREAM* IDENT::Try(const char* folder, const char* name, const char* mode) {
    if (!folder) return PackSet.Open(name, mode);
    const char* file = StrFileName(name);
    std::size_t nf = std::strlen(folder), nn = std::strlen(file);
    if (nf + nn >= kScratchSize) return nullptr;  // no such name can exist
    std::memcpy(PathScratch, folder, nf);
    std::memcpy(PathScratch + nf, file, nn + 1);
    return PackSet.Open(PathScratch, mode);
}

PFSTREAM* IDENT::OpenFile(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    if (PFSTREAM* s = Try(nullptr, name, mode)) return s;
    for (IdentNode* n = head_; n; n = n->next)
        if (PFSTREAM* s = Try(n->name, name, mode)) return s;
    return nullptr;
}

char* IDENT::FindFile(const char* name) {
    if (!name) return nullptr;
    PFSTREAM* s = Try(nullptr, name, "rb");
    if (s) {
        PFClose(s);
        return StrDup(name);
    }
    for (IdentNode* n = head_; n; n = n->next) {
        if ((s = Try(n->name, name, "rb")) != nullptr) {
            PFClose(s);
            return StrDup(PathScratch);
        }
    }
    return nullptr;
}

char* IDENT::FindWithExtensions(const char* name, const char* const* extensions) {
    if (char* found = FindFile(name)) return found;
    if (!name || !extensions) return nullptr;
    for (int i = 0; extensions[i]; ++i) {
        // Room for the name, the dot and the extension.
        if (std::strlen(name) + std::strlen(extensions[i]) + 2 > kScratchSize) continue;
        // The candidate is built in the second buffer because FindFile overwrites PathScratch
        // while trying folders.
        StrCopy(name, PathScratch2);
        StrCutExtension(StrFileName(PathScratch2));
        StrAddExtensionInPlace(PathScratch2, extensions[i]);
        if (char* found = FindFile(PathScratch2)) return found;
    }
    return nullptr;
}

void MemFill(void* destination, std::uint32_t n, std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    // 0x12 becomes 0x12121212, while 0x1234 stays one word, whose low byte 0x34 fills the tail. -1
    // turns into 0xFFFFFFFF and so still sets every byte to 0xFF.
    std::uint32_t pattern = v <= 255 ? v * 0x01010101u : v;
    auto* p = static_cast<std::uint8_t*>(destination);
    for (std::uint32_t i = 0; i < n / 4; ++i, p += 4) std::memcpy(p, &pattern, 4);
    for (std::uint32_t i = 0; i < n % 4; ++i) *p++ = static_cast<std::uint8_t>(pattern);
}

int FindU32InArray(std::uint32_t value, const std::uint32_t* array, int count) {
    for (int i = 0; i < count; ++i)
        if (array[i] == value) return i;
    return -1;
}

int SkipFileLine(FILE* file) {
    // An int keeps EOF distinct from a 0xFF byte.
    int c;
    do {
        c = std::fgetc(file);
    } while (c != '\n' && c != EOF);
    return c == EOF ? -1 : c;
}

// The slot is not marked here; until the caller sets bit 0, the next call returns the same one.
IdentSlot* FindFreeIdentSlot() {
    for (IdentSlot& s : IdentSlots)
        if (!(s.kind & 1)) return &s;
    return nullptr;
}

void ResetIdentSlots() {
    for (IdentSlot& s : IdentSlots) {
        if (s.kind == 4) s.value = 0;
        else if (s.kind == 8) s.value = s.initial;
    }
}
