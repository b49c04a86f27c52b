/*
 * Checks the tracked heap, which keeps a module name, line and size for each live block and can
 * list them through a callback. The totals cover the whole process, so the tests compare them with
 * values read at the start instead of with zero.
 */
#include "Orvane/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Seen {
    std::string module;
    int line;
    std::size_t size;
};

void Collect(const char* module, int line, std::size_t size, void* user) {
    static_cast<std::vector<Seen>*>(user)->push_back({module, line, size});
}

}  // namespace

// Each live block is reported with its module and line until it is freed.
TEST(Memory, RecordsModuleAndLine) {
    const std::size_t bytes = MemInUse(), blocks = MemBlocksInUse();
    void* a = MemAlloc(10, "Test/A", 11);
    void* b = MemAllocZero(20, "Test/B", 22);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(static_cast<unsigned char*>(b)[19], 0);
    EXPECT_EQ(MemInUse(), bytes + 30);
    EXPECT_EQ(MemBlocksInUse(), blocks + 2);

    std::vector<Seen> seen;
    MemForEachBlock(Collect, &seen);
    ASSERT_GE(seen.size(), 2u);
    // Blocks are listed oldest first, so the two new ones come last, whatever was allocated before
    // them.
    EXPECT_EQ(seen[seen.size() - 2].module, "Test/A");
    EXPECT_EQ(seen.back().line, 22);

    MemFree(a);
    MemFree(nullptr);
    seen.clear();
    MemForEachBlock(Collect, &seen);
    EXPECT_EQ(seen.back().module, "Test/B");
    EXPECT_EQ(MemInUse(), bytes + 20);
    MemFree(b);
    EXPECT_EQ(MemBlocksInUse(), blocks);
}

TEST(Memory, FreePointerMember) {
    struct Record {
        char* text;
    } r{static_cast<char*>(MemAlloc(4, "Test", 1))};
    const std::size_t blocks = MemBlocksInUse();
    // The member is passed by reference, so it can be set to null after the block is freed.
    FreePointerMember(r.text);
    EXPECT_EQ(r.text, nullptr);
    EXPECT_EQ(MemBlocksInUse(), blocks - 1);
    FreePointerMember(r.text);  // a null member is left alone
    EXPECT_EQ(MemBlocksInUse(), blocks - 1);

    struct Counted {
        int* destroyed;
        ~Counted() { ++*destroyed; }
    };
    int destroyed = 0;
    // The temporary is copied into the heap object and destroyed at the end of this statement,
    // which adds one to the count.
    MemDelete(MemNew<Counted>("Test", 2, Counted{&destroyed}));
    EXPECT_EQ(destroyed, 2);  // the temporary and the heap object
    MemDelete<Counted>(nullptr);
}
