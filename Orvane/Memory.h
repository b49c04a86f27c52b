#pragma once
// The engine allocator. Every block remembers the module and source line that
// asked for it, so the kernel can log the memory in use and name the owners of
// blocks that were never freed. Blocks are 16-byte aligned.

#include <cstddef>
#include <new>
#include <utility>

// A block of size bytes for module at line; null when memory is short.
void* MemAlloc(std::size_t size, const char* module, int line);
// As MemAlloc, with every byte zero.
void* MemAllocZero(std::size_t size, const char* module, int line);
// Returns a block of MemAlloc; null is ignored.
void MemFree(void* block);
// Bytes held by live blocks (their requested sizes).
std::size_t MemInUse();
// Number of live blocks.
std::size_t MemBlocksInUse();
// Calls report for each live block, oldest first.
void MemForEachBlock(void (*report)(const char* module, int line, std::size_t size, void* user),
                     void* user);

// Constructs a T in a block of the engine allocator; null when memory is short.
template <class T, class... Args>
T* MemNew(const char* module, int line, Args&&... args) {
    void* p = MemAlloc(sizeof(T), module, line);
    return p ? new (p) T(std::forward<Args>(args)...) : nullptr;
}

// Destroys and frees an object made by MemNew; null is ignored.
template <class T>
void MemDelete(T* object) {
    if (!object) return;
    object->~T();
    MemFree(object);
}

// Frees the heap block a pointer member holds and clears the member; a null
// member is left alone.
template <class T>
void FreePointerMember(T*& member) {
    if (member) {
        MemFree(const_cast<void*>(static_cast<const void*>(member)));
        member = nullptr;
    }
}
