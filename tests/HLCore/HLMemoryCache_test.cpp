/*
 * Checks a cache that keeps freed blocks in a fixed number of slots and hands them out again.
 * Callers pass the element count to Free, because that is how the cache knows a block's size. The
 * slot for a freed block comes from a generator, so a newer block can push out an older one.
 */
#include "HLCore/HLMemoryCache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <thread>
#include <vector>

TEST(HLMemoryCache, ReusesBlocksWithinTheBound)
{
    HLMemoryCache<double> cache(10);
    EXPECT_EQ(cache.Alloc(0), nullptr);
    uint32_t size = 0;
    double* block = cache.Alloc(30, &size);
    EXPECT_EQ(size, 30u);
    cache.Free(block, 30);
    EXPECT_EQ(cache.Alloc(30), block);

    cache.Free(block, 30);
    // On entry size is the largest block the caller accepts, on return the size received. The
    // cached block of 30 suits a request for 25 with limit 40, but not with limit 29 below.
    size = 40;
    EXPECT_EQ(cache.Alloc(25, &size), block);
    EXPECT_EQ(size, 30u);

    // The block goes back with its real size of 30, not the 25 requested.
    cache.Free(block, 30);
    size = 29;
    double* other = cache.Alloc(25, &size);
    EXPECT_NE(other, block);
    EXPECT_EQ(size, 25u);
    cache.Free(other, 25);
    cache.Clear();
    EXPECT_EQ(cache.GetUsedSlots(), 0);
}

// A new cache's victim generator starts from its seed.
struct TestCell
{
    int64_t a;
};

TEST(HLMemoryCache, VictimSlotsFollowTheGenerator)
{
    HLMemoryCache<TestCell> cache(10);
    HLMemoryCache<TestCell> scratch;  // no slots: a plain allocator
    // Blocks of 1, 2, 3 and 4 elements go to slots 9, 2, 3 and 3; the fourth replaces the third.
    for (uint32_t n = 1; n <= 4; ++n)
        cache.Free(scratch.Alloc(n), n);
    EXPECT_EQ(cache.GetSlotSize(9), 1u);
    EXPECT_EQ(cache.GetSlotSize(2), 2u);
    EXPECT_EQ(cache.GetSlotSize(3), 4u);
    // Four blocks were freed but three slots are used, since the block of 3 gave way to the block
    // of 4.
    EXPECT_EQ(cache.GetUsedSlots(), 3);
}

TEST(HLMemoryCache, CacheWithoutSlotsPassesBlocksThrough)
{
    HLMemoryCache<int32_t> cache;
    int32_t* block = cache.Alloc(8);
    ASSERT_NE(block, nullptr);
    cache.Free(block, 8);
    EXPECT_EQ(cache.GetUsedSlots(), 0);
    cache.SetSize(3);
    EXPECT_EQ(cache.GetSlotCount(), 3);
    cache.Free(cache.Alloc(5), 5);
    EXPECT_EQ(cache.GetUsedSlots(), 1);
    cache.SetSize(0);
    EXPECT_EQ(cache.GetSlotCount(), 0);
    // 2^30 elements of 4 bytes make 2^32 bytes, which no longer fits in 32 bits; the request must
    // fail rather than wrap to a small block.
    EXPECT_THROW(cache.Alloc(1u << 30), std::bad_alloc);
}

TEST(HLMemoryCache, ConcurrentUseNeverLosesOrDuplicatesBlocks)
{
    // Eight threads compete for four slots, so blocks keep passing between them.
    HLMemoryCache<double> cache(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < 20000; ++i) {
                uint32_t n = 1 + static_cast<uint32_t>((i + t) % 5);
                double* b = cache.Alloc(n);
                // Each thread fills its block with its own number; a block given to two threads at
                // once would show the other's number on reading back.
                for (uint32_t k = 0; k < n; ++k)
                    b[k] = t;
                for (uint32_t k = 0; k < n; ++k)
                    ASSERT_EQ(b[k], t);
                cache.Free(b, n);
            }
        });
    for (auto& th : threads)
        th.join();
}

TEST(HLMemoryHelpers, CopyAndFillIgnoreNullPointers)
{
    const char text[] = "abc";
    // The count of 4 includes the terminator, so the copy is a complete C string.
    char* copy = static_cast<char*>(HLAllocCopy(text, 4));
    EXPECT_STREQ(copy, "abc");
    HLFillBytes(copy, 'x', 2);
    EXPECT_STREQ(copy, "xxc");
    HLCopyBytes(copy, nullptr, 3);
    HLCopyBytes(nullptr, text, 3);
    HLFillBytes(nullptr, 0, 3);
    EXPECT_STREQ(copy, "xxc");
    HLFree(copy);
}
