#include "HLSystem/HLEDID.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "HLCore/HLError.h"
#include "HLTestSupport.h"

namespace {

// The published base block of a 22-inch analogue monitor from its maker's service manual (the
// serial, week and year bytes left unspecified there are 0 here, the checksum made to fit):
// manufacturer "SAM", product 031F, name "SyncMaster", serial text "H1AK500000".
const uint8_t kPublishedBase[kHLEDIDBaseSize] = {
    0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x4C, 0x2D, 0x1F, 0x03, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x03, 0x6C, 0x2F, 0x1E, 0x78, 0x2A, 0xDC, 0x51, 0xA3, 0x59, 0x48, 0x9E, 0x24,
    0x11, 0x50, 0x54, 0xBF, 0xEF, 0x80, 0xB3, 0x00, 0x81, 0x80, 0x81, 0x40, 0x71, 0x4F, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x21, 0x39, 0x90, 0x30, 0x62, 0x1A, 0x27, 0x40, 0x68, 0xB0,
    0x36, 0x00, 0xDA, 0x28, 0x11, 0x00, 0x00, 0x1C, 0x00, 0x00, 0x00, 0xFD, 0x00, 0x38, 0x4B, 0x1E,
    0x51, 0x0F, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00, 0xFC, 0x00, 0x53,
    0x79, 0x6E, 0x63, 0x4D, 0x61, 0x73, 0x74, 0x65, 0x72, 0x0A, 0x20, 0x20, 0x00, 0x00, 0x00, 0xFF,
    0x00, 0x48, 0x31, 0x41, 0x4B, 0x35, 0x30, 0x30, 0x30, 0x30, 0x30, 0x0A, 0x20, 0x20, 0x00, 0x00};

void FixChecksum(uint8_t* base)
{
    uint8_t sum = 0;
    for (int32_t i = 0; i < kHLEDIDBaseSize - 1; ++i)
        sum = static_cast<uint8_t>(sum + base[i]);
    base[kHLEDIDBaseSize - 1] = static_cast<uint8_t>(-sum);
}

class PublishedEDID : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HLEDIDClear(block);
        std::memcpy(block, kPublishedBase, sizeof kPublishedBase);
        FixChecksum(block);
    }
    HLEDIDBlock block;
};

// A block with a valid header, a zero serial field and blanks behind it, descriptors written in
// by the tests.
class HeaderOnly : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HLEDIDClear(block);
        std::memcpy(block, kPublishedBase, 8);
        std::memset(block + 16, 0x20, kHLEDIDSize - 16);
    }
    void PutDescriptor(int32_t at, uint8_t tag, const char* text)
    {
        const uint8_t head[5] = {0, 0, 0, tag, 0};
        std::memcpy(block + at, head, 5);
        std::memcpy(block + at + 5, text, std::strlen(text));
    }
    HLEDIDBlock block;
};

std::string Text(const HLString& s)
{
    return std::string(s.GetCString(), s.GetLength());
}

TEST_F(PublishedEDID, DecodesTheIdentifyingFieldsAsTheManualLists)
{
    EXPECT_TRUE(HLEDIDHasValidHeader(block));
    EXPECT_TRUE(HLEDIDHasValidChecksum(block));
    EXPECT_EQ(HLEDIDGetVendorWord(block), 0x2D4C);
    EXPECT_EQ(HLEDIDGetProductCode(block), 0x031F);
    EXPECT_EQ(HLEDIDGetVendorProduct(block), 0x2D4C031Fu);
    // The vendor letters: three 5-bit codes, most significant byte first in the block.
    const int32_t id = block[8] << 8 | block[9];
    EXPECT_EQ(std::string({char('@' + (id >> 10 & 31)), char('@' + (id >> 5 & 31)), char('@' + (id & 31))}), "SAM");
    EXPECT_EQ(HLEDIDIsDigital(block), 0);
    HLString text;
    HLEDIDGetMonitorName(text, block);
    EXPECT_EQ(Text(text), "SyncMaster");
    HLEDIDGetSerialNumber(text, block);
    EXPECT_EQ(Text(text), "H1AK500000");
    // The range-limits descriptor before the name is no text of ours.
    EXPECT_EQ(HLEDIDFindDescriptor(kHLEDIDTagMonitorName, block, -1), 95);
    EXPECT_EQ(HLEDIDFindDescriptor(kHLEDIDTagSerialNumber, block, -1), 113);
    HLEDIDGetDescriptorText(text, kHLEDIDTagText, block);
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(PublishedEDID, DigitalBitAndHexTextFollowTheBytes)
{
    block[20] = 0x80;
    EXPECT_EQ(HLEDIDIsDigital(block), 1);
    HLString text;
    HLEDIDToText(text, block);
    EXPECT_EQ(Text(text), Text(HLHexDump(block, kHLEDIDSize)));
}

TEST_F(HeaderOnly, NameAtOffset108FoundFromOffset8)
{
    PutDescriptor(108, kHLEDIDTagMonitorName, "ABCDEFGHIJKL\n");
    EXPECT_EQ(HLEDIDFindDescriptor(kHLEDIDTagMonitorName, block, -1), 113);
    EXPECT_EQ(HLEDIDFindDescriptor(kHLEDIDTagMonitorName, block, 113), -1);
    HLString name;
    HLEDIDGetMonitorName(name, block);
    EXPECT_EQ(Text(name), "ABCDEFGHIJKL");
}

TEST_F(HeaderOnly, MissingNameFallsBackOnSecondTextThenOffset108)
{
    HLString name;
    // No text descriptor at all: 13 bytes from 108, zeros included.
    std::memcpy(block + 108, "FALLBACK-NAME-TOO-LONG", 22);
    HLEDIDGetMonitorName(name, block);
    EXPECT_EQ(Text(name), "FALLBACK-NAME");
    // One 0xFE descriptor: still the bytes at 108.
    PutDescriptor(54, kHLEDIDTagText, "FIRST\n");
    HLEDIDGetMonitorName(name, block);
    EXPECT_EQ(Text(name), "FALLBACK-NAME");
    // Two: the second one's text.
    PutDescriptor(72, kHLEDIDTagText, "SECOND\n");
    HLEDIDGetMonitorName(name, block);
    EXPECT_EQ(Text(name), "SECOND");
}

TEST_F(HeaderOnly, SerialNumberFieldWhenNoSerialDescriptor)
{
    HLString serial;
    HLEDIDGetSerialNumber(serial, block);
    EXPECT_EQ(Text(serial), "0");
    block[12] = 0x01;
    HLEDIDGetSerialNumber(serial, block);
    EXPECT_EQ(Text(serial), "1");
    const uint8_t big[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    std::memcpy(block + 12, big, 4);
    HLEDIDGetSerialNumber(serial, block);
    EXPECT_EQ(Text(serial), "4294967295");
}

TEST_F(HeaderOnly, SearchStartsAndEnds)
{
    // An invalid header is searched from 0, where the zero byte run at 0 now forms a descriptor.
    HLEDIDClear(block);
    block[3] = kHLEDIDTagMonitorName;
    EXPECT_EQ(HLEDIDFindDescriptor(kHLEDIDTagMonitorName, block, -1), 5);
    EXPECT_EQ(HLEDIDFindDescriptor(kHLEDIDTagMonitorName, block, 5), -1);
    for (int32_t start : {239, 240, 255, 256, 100000})
        EXPECT_EQ(HLEDIDFindDescriptor(kHLEDIDTagMonitorName, block, start), -1) << start;
    // A descriptor at the last searchable position still counts; its text stops at byte 255.
    std::memset(block + 238, 'Z', kHLEDIDSize - 238);
    PutDescriptor(238, kHLEDIDTagSerialNumber, "");
    EXPECT_EQ(HLEDIDFindDescriptor(kHLEDIDTagSerialNumber, block, 200), 243);
    HLString serial;
    HLEDIDGetSerialNumber(serial, block);
    EXPECT_EQ(Text(serial), "ZZZZZZZZZZZZZ");
}

TEST_F(HeaderOnly, DescriptorBeginningInsideARunOfZerosIsFound)
{
    // A run of zeros that ends in a wrong tag at 20 hides the descriptor that starts two bytes in.
    const uint8_t run[7] = {0, 0, 0, 0, 0, kHLEDIDTagMonitorName, 0};
    std::memset(block + 8, 0x11, 100);
    std::memcpy(block + 20, run, 7);
    EXPECT_EQ(HLEDIDFindDescriptor(kHLEDIDTagMonitorName, block, -1), 27);

    // The dummy descriptor many monitors carry (tag 0x10, 13 zero bytes of data) at 90, then the
    // name descriptor at 108; the block stays zero behind the name.
    HLEDIDClear(block);
    std::memcpy(block, kPublishedBase, 8);
    const uint8_t dummy[5] = {0, 0, 0, 0x10, 0};
    std::memcpy(block + 90, dummy, 5);
    PutDescriptor(108, kHLEDIDTagMonitorName, "DUMMY-BEFORE\n");
    EXPECT_EQ(HLEDIDFindDescriptor(kHLEDIDTagMonitorName, block, -1), 113);
    // Continuing behind the descriptor found finds no second one.
    EXPECT_EQ(HLEDIDFindDescriptor(kHLEDIDTagMonitorName, block, 113), -1);
    EXPECT_EQ(HLEDIDFindDescriptor(0x10, block, -1), 95);
    HLString name;
    HLEDIDGetMonitorName(name, block);
    EXPECT_EQ(Text(name), "DUMMY-BEFORE");
}

TEST_F(HeaderOnly, TextMapsMacRomanToLatin1)
{
    PutDescriptor(54, kHLEDIDTagMonitorName, "Caf\x8E\n");
    HLString name;
    HLEDIDGetMonitorName(name, block);
    EXPECT_EQ(Text(name), "Caf\xE9");
}

TEST_F(PublishedEDID, EqualComparesTheBaseBlockOnly)
{
    HLEDIDBlock other;
    HLEDIDCopy(other, block);
    std::memset(other + kHLEDIDBaseSize, 0xAB, kHLEDIDSize - kHLEDIDBaseSize);
    EXPECT_TRUE(HLEDIDEqual(block, other));
    other[kHLEDIDBaseSize - 1] ^= 1;
    EXPECT_FALSE(HLEDIDEqual(block, other));
}

TEST(HLEDIDHeader, EveryHeaderByteCounts)
{
    HLEDIDBlock block;
    HLEDIDClear(block);
    std::memcpy(block, kPublishedBase, 8);
    EXPECT_TRUE(HLEDIDHasValidHeader(block));
    for (int32_t i = 0; i < 8; ++i) {
        block[i] ^= 0x01;
        EXPECT_FALSE(HLEDIDHasValidHeader(block)) << i;
        block[i] ^= 0x01;
    }
}

TEST(HLEDIDSetFromBytes, ChecksLengthAndChecksumsBeforeCopying)
{
    std::vector<uint8_t> bytes(kPublishedBase, kPublishedBase + kHLEDIDBaseSize);
    FixChecksum(bytes.data());
    HLEDIDBlock block;
    std::memset(block, 0x5A, kHLEDIDSize);
    HLEDIDSetFromBytes(block, bytes.data(), kHLEDIDBaseSize);
    EXPECT_EQ(std::memcmp(block, bytes.data(), kHLEDIDBaseSize), 0);
    for (int32_t i = kHLEDIDBaseSize; i < kHLEDIDSize; ++i)
        ASSERT_EQ(block[i], 0) << i;

    // Three blocks keep the first two; the third is beyond the engine's block and not read for
    // the checksum.
    bytes.resize(3 * kHLEDIDBaseSize, 0);
    bytes[2 * kHLEDIDBaseSize] = 7;
    HLEDIDSetFromBytes(block, bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(block[kHLEDIDBaseSize], 0);

    HLEDIDBlock before;
    HLEDIDCopy(before, block);
    struct Case
    {
        int32_t count;
        int32_t corrupt;  // byte to change, or -1
        int32_t line;
    };
    for (const Case& c : {Case{0, -1, 110}, Case{127, -1, 110}, Case{129, -1, 110}, Case{-128, -1, 110},
                          Case{128, 10, 120}, Case{256, 200, 120}}) {
        std::vector<uint8_t> input(bytes);
        if (c.corrupt >= 0)
            input[c.corrupt] ^= 1;
        const HLError e = Raised([&] { HLEDIDSetFromBytes(block, input.data(), c.count); });
        EXPECT_EQ(e.GetCode(), FormatErr) << c.count;
        EXPECT_EQ(e.GetLine(), c.line) << c.count;
        EXPECT_NE(std::string(e.GetDetail()).find(c.line == 110 ? "128-byte blocks" : "checksum"), std::string::npos);
        EXPECT_EQ(std::memcmp(block, before, kHLEDIDSize), 0) << c.count;
    }
    EXPECT_EQ(Raised([&] { HLEDIDSetFromBytes(block, nullptr, 128); }).GetCode(), FormatErr);
}

}  // namespace
