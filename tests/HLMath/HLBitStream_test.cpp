/*
 * Checks that HLBitStream packs and unpacks bit fields from the top bit of each byte downwards.
 * Reads start from literal bytes, while writes are compared as hex before and after FlushBits to
 * show when a byte reaches the buffer. The round trip joins both directions and needs a flush and
 * a seek to the start between writing and reading.
 */
#include "HLMath/HLBitStream.h"

#include <gtest/gtest.h>

#include "HLTestSupport.h"

#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"

namespace {

HLObjectPtr<HLBuffer> BufferOf(std::initializer_list<uint8_t> bytes)
{
    HLArray<uint8_t> a;
    for (uint8_t b : bytes)
        a.Add(b);
    // An empty array has no element 0 to take the address of, so null and a count of 0 are passed
    // instead.
    return HLObjectPtr<HLBuffer>(new HLBuffer(a.IsEmpty() ? nullptr : &a.GetAt(0), a.GetCount()), true);
}

HLString BitStreamTestHex(HLBuffer& buffer)
{
    return buffer.GetString().ToHex();
}

}  // namespace

TEST(HLBitStream, ReadsMostSignificantBitsFirst)
{
    HLObjectPtr<HLBuffer> buffer = BufferOf({0xB5});
    HLBitStream bits;
    bits.SetStream(buffer.GetPtr());
    EXPECT_EQ(buffer->GetRefCount(), 2);
    bool complete = false;
    // 0xB5 is 1011 0101: the first three bits 101 give 5, the remaining 10101 give 21.
    EXPECT_EQ(bits.ReadBits(3, &complete), 5u);
    EXPECT_TRUE(complete);
    EXPECT_EQ(bits.ReadBits(5, &complete), 21u);
    // Past the end the value is 0 and complete turns false; a request for zero bits is complete
    // even there.
    EXPECT_EQ(bits.ReadBits(1, &complete), 0u);
    EXPECT_FALSE(complete);
    EXPECT_EQ(bits.ReadBits(0, &complete), 0u);
    EXPECT_TRUE(complete);
    bits.ReleaseStream();
    EXPECT_EQ(buffer->GetRefCount(), 1);
}

TEST(HLBitStream, ReadsAcrossBytesAndUpTo32Bits)
{
    HLObjectPtr<HLBuffer> buffer = BufferOf({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
    HLBitStream bits;
    bits.SetStream(buffer.GetPtr());
    EXPECT_EQ(bits.ReadBits(4), 0x1u);
    // Starting at the low half of 0x12, these 32 bits touch five bytes, ending in the high half of
    // 0x9A.
    EXPECT_EQ(bits.ReadBits(32), 0x23456789u);
    // The rest of the current byte, then the next byte from its top.
    EXPECT_EQ(bits.ReadRest(), 0xAu);
    bool complete = true;
    // Of the 12 bits asked for 8 are left, and they come back right-aligned, not shifted up to the
    // full width.
    EXPECT_EQ(bits.ReadBits(12, &complete), 0xBCu);
    EXPECT_FALSE(complete);
}

TEST(HLBitStream, WritesBitsAndFlushesThePartialByte)
{
    struct Case
    {
        // Whole bytes are written at once and a partial one waits for the flush, which pads with
        // zero bits: 12 bits of 0xABC give AB first, then C0. For 3 bits, 101 becomes 1010 0000,
        // or A0.
        int32_t n;
        uint32_t value;
        const char* before;
        const char* after;
    } cases[] = {
        {3, 5, "", "A0"},
        {12, 0xABC, "AB", "ABC0"},
        {32, 0xDEADBEEF, "DEADBEEF", "DEADBEEF"},
        {0, 7, "", ""},
    };
    for (const Case& c : cases) {
        HLObjectPtr<HLBuffer> out(new HLBuffer, true);
        HLBitStream bits;
        bits.SetStream(out.GetPtr());
        bits.WriteBits(c.n, c.value);
        EXPECT_EQ(BitStreamTestHex(*out), c.before) << c.n;
        bits.FlushBits();
        EXPECT_EQ(BitStreamTestHex(*out), c.after) << c.n;
    }
}

TEST(HLBitStream, WritesRoundTripThroughReads)
{
    HLObjectPtr<HLBuffer> out(new HLBuffer, true);
    HLBitStream writer;
    writer.SetStream(out.GetPtr());
    // The widths add up to 60 bits, so the flush pads the last byte. The 32-bit value starts in
    // the middle of a byte, after 21 bits.
    const int32_t widths[] = {1, 7, 13, 32, 5, 2};
    const uint32_t values[] = {1, 0x55, 0x1234, 0xCAFEF00D, 0x11, 2};
    for (int i = 0; i < 6; ++i)
        writer.WriteBits(widths[i], values[i]);
    writer.FlushBits();
    out->Seek(0, kHLSeekStart);
    HLBitStream reader;
    reader.SetStream(out.GetPtr());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(reader.ReadBits(widths[i]), values[i]) << i;
}

TEST(HLBitStream, RejectsMissingStreamAndWideValues)
{
    HLBitStream bits;
    ExpectError([&] { bits.ReadBits(1); }, ArgErr, 30, "BitStream");
    ExpectError([&] { bits.WriteBits(1, 1); }, ArgErr, 64, "BitStream");
    HLObjectPtr<HLBuffer> buffer = BufferOf({1, 2, 3, 4, 5});
    bits.SetStream(buffer.GetPtr());
    // With a stream attached, it is the width above 32 that raises.
    ExpectError([&] { bits.ReadBits(33); }, ArgErr, 30);
    ExpectError([&] { bits.WriteBits(33, 0); }, ArgErr, 64);
}
