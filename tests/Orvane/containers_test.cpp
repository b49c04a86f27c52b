#include "Orvane/Containers.h"

#include <gtest/gtest.h>

#include "Orvane/Memory.h"

namespace {

// An object that counts its destructions.
struct Probe {
    int* destroyed;
    explicit Probe(int* d) : destroyed(d) {}
    ~Probe() { ++*destroyed; }
};

Probe* NewProbe(int* destroyed) { return MemNew<Probe>("test", __LINE__, destroyed); }

}  // namespace

TEST(SmartPtr, SharingAndRelease) {
    const std::size_t blocks = MemBlocksInUse();
    int destroyedA = 0, destroyedB = 0;
    {
        SmartPtr<Probe> a(NewProbe(&destroyedA)), b(NewProbe(&destroyedB)), empty;
        EXPECT_EQ(empty.Count(), 1u);  // an empty handle owns a count block too
        EXPECT_EQ(MemBlocksInUse(), blocks + 5);

        SmartPtr<Probe> c;
        c = a;
        EXPECT_EQ(a.Count(), 2u);
        EXPECT_TRUE(c.SharesWith(a));
        const auto& same = c;
        c = same;  // the same count block: nothing changes
        c = a;
        EXPECT_EQ(a.Count(), 2u);

        // Assigning over the last reference destroys that object before taking the new one.
        b = a;
        EXPECT_EQ(destroyedB, 1);
        EXPECT_EQ(a.Count(), 3u);

        c = empty;
        EXPECT_EQ(a.Count(), 2u);
        EXPECT_EQ(empty.Count(), 2u);
        EXPECT_EQ(c.Get(), nullptr);
        EXPECT_EQ(destroyedA, 0);
    }
    EXPECT_EQ(destroyedA, 1);
    EXPECT_EQ(destroyedB, 1);
    EXPECT_EQ(MemBlocksInUse(), blocks);  // objects and count blocks all returned
}

TEST(SmartPtr, PlainMemoryBlock) {
    const std::size_t blocks = MemBlocksInUse();
    {
        SmartPtr<float> array(static_cast<float*>(MemAlloc(64 * sizeof(float), "test", __LINE__)));
        SmartPtr<float> copy(array);
        EXPECT_EQ(copy.Count(), 2u);
        copy.Reset();
        EXPECT_EQ(array.Count(), 1u);
        EXPECT_EQ(copy.Get(), nullptr);
    }
    EXPECT_EQ(MemBlocksInUse(), blocks);
}

TEST(Containers, ColorAndHeapPtr) {
    const COLOR c(1, 0.5f, 0.25f, 0.75f);
    const float* stored = &c.a;
    EXPECT_EQ(stored[0], 0.75f);
    EXPECT_EQ(stored[1], 1.0f);
    EXPECT_EQ(stored[2], 0.5f);
    EXPECT_EQ(stored[3], 0.25f);

    const std::size_t blocks = MemBlocksInUse();
    {
        HeapPtr never;  // destroyed without a free
        HeapPtr held;
        held.block = MemAlloc(10, "test", __LINE__);
        EXPECT_EQ(MemBlocksInUse(), blocks + 1);
    }
    EXPECT_EQ(MemBlocksInUse(), blocks);
    EXPECT_EQ(MemCheck.active, 1);
}
