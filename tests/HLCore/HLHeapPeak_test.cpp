#include "HLCore/HLHeapPeak.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

// The peak counts the blocks of every allocator the engine and its libraries use, and only
// those held at once.
TEST(HLHeapPeak, CountsTheBlocksHeldAtOnceOfEveryAllocator)
{
    static constexpr size_t kMiB = size_t(1) << 20;
    const int64_t together = HLHeapPeakDuring([] {
        void* a = std::malloc(kMiB);
        void* b = std::calloc(kMiB, 1);
        void* c = nullptr;
        ASSERT_EQ(posix_memalign(&c, 64, kMiB), 0);
        auto d = std::make_unique<std::vector<char>>(kMiB);
        void* e = std::realloc(std::malloc(16), kMiB);
        std::free(a);
        std::free(b);
        std::free(c);
        std::free(e);
    });
    EXPECT_GE(together, int64_t(5 * kMiB));
    EXPECT_LT(together, int64_t(6 * kMiB));
    // One after the other, the same blocks peak at one of them.
    const int64_t inTurn = HLHeapPeakDuring([] {
        for (int i = 0; i < 5; ++i) {
            std::vector<char> block(kMiB);
            EXPECT_EQ(block[i], 0);
        }
    });
    EXPECT_GE(inTurn, int64_t(kMiB));
    EXPECT_LT(inTurn, int64_t(2 * kMiB));
    EXPECT_EQ(HLHeapBoundFor(100), int64_t(kMiB));
    EXPECT_EQ(HLHeapBoundFor(1000), 2000000);
}
