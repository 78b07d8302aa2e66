#include "HLCore/HLByteOrder.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(HLByteOrder, SwapsValues)
{
    EXPECT_EQ(HLSwap16(uint16_t(0x1122)), 0x2211);
    EXPECT_EQ(HLSwap32(uint32_t(0x11223344)), 0x44332211u);
    EXPECT_EQ(HLSwap64(uint64_t(0x1122334455667788ull)), 0x8877665544332211ull);
    EXPECT_EQ(HLSwap16(int16_t(0x0180)), int16_t(static_cast<int16_t>(0x8001)));
    EXPECT_EQ(HLSwap32(int32_t(1)), int32_t(0x01000000));
}

TEST(HLByteOrder, SwapsArraysAndRestoresThem)
{
    uint64_t v64[3] = {0x0102030405060708ull, 1, 0xFF00000000000000ull};
    EXPECT_EQ(HLSwap64Array(v64, 3), v64);
    EXPECT_EQ(v64[0], 0x0807060504030201ull);
    EXPECT_EQ(v64[2], 0xFFull);
    HLSwap64Array(v64, 3);
    EXPECT_EQ(v64[0], 0x0102030405060708ull);

    int16_t v16[2] = {0x0102, -2};
    HLSwap16Array(v16, 2);
    EXPECT_EQ(v16[0], 0x0201);
    HLSwap16Array(v16, 0);
    HLSwap16Array(v16, -3);
    EXPECT_EQ(v16[0], 0x0201);
    EXPECT_EQ(HLSwap32Array(static_cast<uint32_t*>(nullptr), 4), nullptr);
}

TEST(HLByteOrder, AtomicCountersStayBalancedAcrossThreads)
{
    int32_t counter = 0;
    EXPECT_EQ(HLAtomicIncrement(&counter), 1);
    EXPECT_EQ(HLAtomicDecrement(&counter), 0);
    counter = 5;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&counter] {
            for (int i = 0; i < 20000; ++i) {
                HLAtomicIncrement(&counter);
                HLAtomicDecrement(&counter);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 5);

    HLCounterHolder holder{&counter};
    HLCounterRelease(holder);
    EXPECT_EQ(counter, 4);
    HLCounterHolder empty;
    HLCounterRelease(empty);
}
