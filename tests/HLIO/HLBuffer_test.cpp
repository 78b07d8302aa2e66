#include "HLIO/HLBuffer.h"

#include <gtest/gtest.h>

#include "HLTestSupport.h"

#include <cstring>

#include "HLCore/HLError.h"

namespace {

template <typename F>
void ExpectStreamError(F f, int32_t code, int32_t line)
{
    ExpectError(f, code, line, "Stream");
}

}  // namespace

TEST(HLBuffer, ReadOnlyBufferOverBytes)
{
    const uint8_t bytes[4] = {1, 2, 3, 4};
    HLBuffer buffer(bytes, 4);
    EXPECT_EQ(buffer.GetMode(), HLBuffer::kModeRead);
    uint8_t out[10] = {};
    uint32_t got = 99;
    buffer.Read(out, 10, &got);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::memcmp(out, bytes, 4), 0);
    buffer.Read(out, 10, &got);
    EXPECT_EQ(got, 0u);

    buffer.Seek(3, kHLSeekStart);
    const uint8_t two[2] = {8, 9};
    ExpectStreamError([&] { buffer.Write(two, 2, nullptr); }, BufferTooSmall, 318);
    EXPECT_EQ(buffer.GetSize(), 4u);
    EXPECT_EQ(buffer.Tell(), 3);
    EXPECT_EQ(buffer.GetByte(3), 4);
    buffer.Write(two, 1, &got);
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(buffer.GetByte(3), 8);
    EXPECT_EQ(buffer.GetSize(), 4u);
}

TEST(HLBuffer, SeeksFromEachOrigin)
{
    HLBuffer buffer("abcdefgh", 8);
    buffer.Seek(0, kHLSeekFromEnd);
    EXPECT_EQ(buffer.Tell(), 8);
    buffer.Seek(1, kHLSeekFromEnd);
    EXPECT_EQ(buffer.Tell(), 7);
    buffer.Seek(-3, kHLSeekRelative);
    EXPECT_EQ(buffer.Tell(), 4);
    buffer.Seek(20, kHLSeekStart);
    EXPECT_EQ(buffer.GetAvailable(), -12);
    uint32_t got = 5;
    char c;
    buffer.Read(&c, 1, &got);
    EXPECT_EQ(got, 0u);
    ExpectStreamError([&] { buffer.Seek(0, 3); }, ArgErr, 354);
    EXPECT_TRUE(buffer.CanSeek());
}

TEST(HLBuffer, RefusesPositionsBeyondThirtyTwoBits)
{
    HLBuffer buffer;
    buffer.Seek(0xFFFFFFFFll, kHLSeekStart);
    EXPECT_EQ(buffer.Tell(), 0xFFFFFFFFll);
    // Cutting these to 32 bits would land at small positions inside the data.
    ExpectStreamError([&] { buffer.Seek(0x100000000ll, kHLSeekStart); }, ArgErr, 356);
    ExpectStreamError([&] { buffer.Seek(0x100000005ll, kHLSeekStart); }, ArgErr, 356);
    ExpectStreamError([&] { buffer.Seek(-1, kHLSeekStart); }, ArgErr, 356);
    ExpectStreamError([&] { buffer.Seek(1, kHLSeekFromEnd); }, ArgErr, 356);
    EXPECT_EQ(buffer.Tell(), 0xFFFFFFFFll);
    // The end of this write lies past 0xFFFFFFFF: it must not wrap to a small end.
    const char two[2] = {'x', 'y'};
    ExpectStreamError([&] { buffer.Write(two, 2, nullptr); }, BufferTooSmall, 333);
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetCapacity(), 0u);
}

TEST(HLBuffer, GrowsGeometricallyThenByTheStep)
{
    HLBuffer buffer;
    const char ten[10] = {};
    buffer.Write(ten, 10, nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 15u);
    buffer.Write(ten, 10, nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 30u);
    buffer.Write(ten, 10, nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 30u);
    EXPECT_EQ(buffer.GetSize(), 30u);

    HLBuffer stepped;
    stepped.SetGrowthStep(100);
    stepped.Write(nullptr, 1000, nullptr);
    EXPECT_EQ(stepped.GetCapacity(), 1100u);
    EXPECT_EQ(stepped.GetSize(), 1000u);
    EXPECT_EQ(stepped.Tell(), 1000);
}

TEST(HLBuffer, ManagesItsBlock)
{
    HLBuffer empty;
    empty.SetMode(HLBuffer::kModeWrite);
    EXPECT_EQ(empty.GetCapacity(), 256u);
    EXPECT_EQ(empty.GetSize(), 0u);

    HLBuffer big;
    big.Write(nullptr, 1 << 20, nullptr);
    big.Clear();
    EXPECT_EQ(big.GetCapacity(), 256u);
    EXPECT_EQ(big.GetSize(), 0u);
    EXPECT_EQ(big.Tell(), 0);

    HLBuffer ten("0123456789", 10);
    ten.Seek(8, kHLSeekStart);
    ten.Reserve(2);
    EXPECT_EQ(ten.GetSize(), 2u);
    EXPECT_EQ(ten.Tell(), 2);
    EXPECT_STREQ(ten.GetString().GetCString(), "01");
    ten.SetSize(100);  // capped by the capacity
    EXPECT_EQ(ten.GetSize(), 2u);
    ten.Reserve(5);
    ten.SetSize(5);
    EXPECT_EQ(ten.GetByte(4), 0);
    ten.SetSize(1);
    EXPECT_EQ(ten.Tell(), 1);

    ten.FreeData();
    EXPECT_EQ(ten.GetData(), nullptr);
    EXPECT_EQ(ten.GetCapacity(), 0u);
    ExpectStreamError([&] { ten.GetByte(0); }, IndexError, 439);
    ExpectStreamError([&] { ten.GetBytePtr(0); }, IndexError, 431);
}

TEST(HLBuffer, WritesWithNullSourceAndGapsAsZeros)
{
    HLBuffer buffer;
    uint32_t written = 0;
    buffer.Write(nullptr, 100, &written);
    EXPECT_EQ(written, 100u);
    EXPECT_EQ(buffer.GetSize(), 100u);
    EXPECT_EQ(buffer.Tell(), 100);
    EXPECT_EQ(buffer.GetByte(99), 0);

    HLBuffer gap;
    gap.Write("ab", 2, nullptr);
    gap.Seek(6, kHLSeekStart);
    gap.Write("z", 1, nullptr);
    uint32_t size = 0;
    const uint8_t* data = gap.GetData(&size);
    ASSERT_EQ(size, 7u);
    const uint8_t expected[7] = {'a', 'b', 0, 0, 0, 0, 'z'};
    EXPECT_EQ(std::memcmp(data, expected, 7), 0);
    ExpectStreamError([&] { gap.GetByte(7); }, IndexError, 439);
    ExpectStreamError([&] { gap.GetByte(-1); }, IndexError, 439);
    *gap.GetBytePtr(0) = 'A';
    HLArray<uint8_t> array = gap.GetArray();
    ASSERT_EQ(array.GetCount(), 7);
    EXPECT_EQ(array[0], 'A');
    EXPECT_EQ(array[6], 'z');
}

TEST(HLBuffer, AnswersToItsNames)
{
    HLBuffer buffer;
    EXPECT_EQ(buffer.DynamicCast("HLBuffer"), &buffer);
    EXPECT_EQ(buffer.DynamicCast("HLStream"), &buffer);
    EXPECT_EQ(buffer.DynamicCast("HLObject"), &buffer);
    EXPECT_EQ(buffer.DynamicCast("HLFile"), nullptr);
    EXPECT_STREQ(buffer.GetClassName(), "HLBuffer");
    EXPECT_STREQ(buffer.GetName().GetCString(), "HLStream");
}
