/*
 * Hands out malloc blocks with a bookkeeping header in front and links each header into one
 * mutex-guarded list. Allocation appends at the tail and adds to the byte and block totals;
 * freeing unlinks and subtracts, so the list and the totals change together under one lock. The
 * queries and the block report read that shared state under the same lock.
 */
#include "Orvane/Memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Sits in front of every block; the live blocks form one list for the reports.
struct alignas(16) BlockHeader {
    BlockHeader* prev;
    BlockHeader* next;
    const char* module;
    std::size_t size;
    std::int32_t line;
    std::uint32_t magic;
};

constexpr std::uint32_t kLiveMagic = 0x4D454D31;  // "MEM1"
constexpr std::uint32_t kDeadMagic = 0x44454144;  // "DEAD"

struct Heap {
    std::mutex lock;
    BlockHeader* head = nullptr;
    BlockHeader* tail = nullptr;
    std::size_t bytes = 0;
    std::size_t blocks = 0;
};

// Built on first use so that static constructors of other modules may allocate.
Heap& TheHeap() {
    // The heap object is never deleted, so static destructors that run late can still free their
    // blocks.
    static Heap* heap = new Heap;
    return *heap;
}

}  // namespace

void* MemAlloc(std::size_t size, const char* module, int line) {
    // Without this test a huge size would wrap round and give a block smaller than its header.
    if (size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    auto* h = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!h) return nullptr;
    // Just the pointer is kept, so the module string must outlive the block.
    h->module = module ? module : "?";
    h->line = line;
    h->size = size;
    h->magic = kLiveMagic;
    h->next = nullptr;
    Heap& heap = TheHeap();
    {
        std::lock_guard<std::mutex> guard(heap.lock);
        h->prev = heap.tail;
        if (heap.tail) heap.tail->next = h;
        else heap.head = h;
        heap.tail = h;
        heap.bytes += size;
        ++heap.blocks;
    }
    return h + 1;
}

void* MemAllocZero(std::size_t size, const char* module, int line) {
    void* p = MemAlloc(size, module, line);
    if (p) std::memset(p, 0, size);
    return p;
}

void MemFree(void* block) {
    if (!block) return;
    BlockHeader* h = static_cast<BlockHeader*>(block) - 1;
    if (h->magic != kLiveMagic) std::abort();  // not ours, or freed twice
    Heap& heap = TheHeap();
    {
        std::lock_guard<std::mutex> guard(heap.lock);
        if (h->prev) h->prev->next = h->next;
        else heap.head = h->next;
        if (h->next) h->next->prev = h->prev;
        else heap.tail = h->prev;
        heap.bytes -= h->size;
        --heap.blocks;
    }
    h->magic = kDeadMagic;
    std::free(h);
}

std::size_t MemInUse() {
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> guard(heap.lock);
    return heap.bytes;
}

std::size_t MemBlocksInUse() {
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> guard(heap.lock);
    return heap.blocks;
}

void MemForEachBlock(void (*report)(const char*, int, std::size_t, void*), void* user) {
    if (!report) return;
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> guard(heap.lock);
    // The lock is held during the callback, so report must not allocate or free: one thread cannot
    // take a std::mutex twice.
    for (BlockHeader* h = heap.head; h; h = h->next) report(h->module, h->line, h->size, user);
}
