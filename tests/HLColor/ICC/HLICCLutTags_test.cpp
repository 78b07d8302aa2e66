/*
 * Checks the binary layout, raw and normalised access, byte order, text dump and error handling of
 * the two families of ICC table tags: 'mft1'/'mft2' with fixed tables, and 'mAB '/'mBA ' with
 * elements found by offset. Tests fill a tag through its setters, take its block in host or file
 * order and compare single bytes at computed positions. Blocks start behind the tag's 8-byte type
 * header, whereas the stored element offsets count from the start of the tag, so the two differ by
 * 8. Crafted blocks go in through SetData, which accepts them; the errors are expected from the
 * later calls that interpret them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLXStream.h"
#include "HLMath/HLMathTools.h"
#include "HLTestSupport.h"

namespace {

uint32_t LutSig(const char* code)
{
    return HLString(code).ToSignature();
}

// Returns a copy, so blocks taken in different byte orders can be held side by side and compared
// after further calls on the tag. A tag without data gives an empty vector.
HLBytes LutBlock(HLICCTag* tag, int32_t order)
{
    uint32_t n = 0;
    const uint8_t* data = tag->GetData(&n, order);
    return data ? HLBytes(data, data + n) : HLBytes();
}

// A 16-bit table with every entry, node and matrix number distinct.
HLObjectPtr<HLICCLutTag> LutFilled16(int32_t i, int32_t o, int32_t n, int32_t m, int32_t g)
{
    HLObjectPtr<HLICCLutTag> tag(new HLICCLutTag(LutSig("A2B0"), LutSig("mft2")), true);
    tag->Allocate(i, o, n, m, g);
    HLMatrix matrix(3, 3);
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            matrix.GetRef(r, c) = 0.123456 * (3 * r + c) - 0.5;
    tag->SetMatrix(matrix);
    // Holds one word per channel, which limits this helper to 16 input or output channels.
    uint16_t values[16];
    for (int32_t j = 0; j < n; ++j) {
        for (int32_t c = 0; c < i; ++c)
            values[c] = static_cast<uint16_t>(1000 * c + 7 * j);
        tag->RawInputEntry16(j, values, true);
    }
    // Nodes are 13 apart, so up to 13 output channels do not collide: node 1 holds 40013, 40014
    // and so on. Beyond 1964 nodes the words would wrap; the tests here use 27 and 4.
    for (int32_t k = 0; k < static_cast<int32_t>(tag->GetGridNodeCount()); ++k) {
        for (int32_t c = 0; c < o; ++c)
            values[c] = static_cast<uint16_t>(40000 + 13 * k + c);
        tag->RawGridNode16(k, values, true);
    }
    for (int32_t j = 0; j < m; ++j) {
        for (int32_t c = 0; c < o; ++c)
            values[c] = static_cast<uint16_t>(65535 - 1000 * c - 5 * j);
        tag->RawOutputEntry16(j, values, true);
    }
    return tag;
}

}  // namespace

TEST(HLICCLutTag, AllocationGeometryAndNodeCoordinates)
{
    HLICCLutTag tag(LutSig("A2B0"), LutSig("mft2"));
    EXPECT_EQ(tag.GetInputChannels(), 0);
    EXPECT_EQ(tag.GetDataLength(), 0u);
    tag.Allocate(4, 3, 256, 256, 17);
    // The 44-byte head, 2 * 256 * (4 + 3) = 3584 bytes of curves and 2 * 3 * 17^4 = 501126 bytes
    // of grid add up to 504754.
    EXPECT_EQ(tag.GetDataLength(), 504754u);
    EXPECT_EQ(tag.HLICCTag::GetDataLength(), 504754u);
    EXPECT_EQ(tag.GetType(), LutSig("mft2"));
    EXPECT_EQ(tag.GetInputEntries(), 256);
    EXPECT_EQ(tag.GetSummary(), HLString("Input: 256, Output: 256, LUT: 17 points"));

    HLICCLutTag lut8(LutSig("B2A0"), LutSig("mft2"));
    lut8.Allocate8(3, 4, 2);
    // Allocate8 also changes the type: the tag was created as 'mft2'. Its length is 40 + 256 * (3
    // + 4) + 4 * 2^3 = 1864, with a head that lacks the two entry counts.
    EXPECT_EQ(lut8.GetType(), LutSig("mft1"));
    EXPECT_EQ(lut8.HLICCTag::GetDataLength(), 1864u);
    EXPECT_EQ(lut8.GetOutputEntries(), 256);

    HLICCLutTag grid(LutSig("A2B0"), LutSig("mft2"));
    grid.Allocate(3, 3, 2, 2, 17);
    // Node number followed by its three coordinates. The last channel runs fastest, so the weights
    // are 289, 17 and 1, and 4912 = 17^3 - 1 is the far corner.
    const int32_t expected[][4] = {{1, 0, 0, 1}, {17, 0, 1, 0}, {289, 1, 0, 0}, {4912, 16, 16, 16}};
    for (const auto& row : expected)
        for (int32_t d = 0; d < 3; ++d)
            EXPECT_EQ(grid.GetNodeCoordinate(row[0], d), row[d + 1]) << row[0];
}

TEST(HLICCLutTag, RawAccessChecksWidthAndRange)
{
    HLICCLutTag lut8(LutSig("A2B0"), LutSig("mft1"));
    lut8.Allocate8(3, 4, 2);
    uint8_t bytes[4] = {1, 2, 3, 4};
    uint16_t words[4] = {};
    // An 8-bit table has 256 entries per curve and this grid has 2^3 = 8 nodes, so 256 and 8 are
    // the first indices outside. A raw accessor of the wrong width raises InvalidICCTag instead.
    EXPECT_EQ(Raised([&] { lut8.RawInputEntry8(256, bytes, true); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { lut8.RawInputEntry8(-1, bytes, false); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { lut8.RawGridNode8(8, bytes, false); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { lut8.RawInputEntry16(0, words, false); }).GetCode(), InvalidICCTag);

    // Positions of the 8-bit layout: input channel c at 40 + 256c, grid behind, output behind.
    lut8.RawInputEntry8(5, bytes, true);
    lut8.RawGridNode8(7, bytes, true);
    lut8.RawOutputEntry8(255, bytes, true);
    HLBytes block = LutBlock(&lut8, kHLICCHostOrder);
    // Curves are stored channel after channel, but grid nodes keep their output channels together.
    // One raw entry call therefore spreads its bytes 256 apart, while a node call writes
    // neighbours.
    EXPECT_EQ(block[40 + 5], 1);
    EXPECT_EQ(block[40 + 256 * 2 + 5], 3);
    EXPECT_EQ(block[40 + 768 + 7 * 4 + 3], 4);
    // 40 + 768 + 32 + 1023 = 1863 is the last byte of the 1864-byte block.
    EXPECT_EQ(block[40 + 768 + 32 + 256 * 3 + 255], 4);

    HLICCLutTag lut16(LutSig("A2B0"), LutSig("mft2"));
    lut16.Allocate(2, 3, 4, 5, 3);
    EXPECT_EQ(Raised([&] { lut16.RawOutputEntry8(0, bytes, false); }).GetCode(), InvalidICCTag);
    EXPECT_EQ(Raised([&] { lut16.RawInputEntry16(4, words, false); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { lut16.RawOutputEntry16(5, words, false); }).GetCode(), IndexError);
    words[0] = 0x1234, words[1] = 0x5678, words[2] = 0x9ABC;
    lut16.RawOutputEntry16(4, words, true);
    lut16.RawGridNode16(8, words, true);
    // In file order: output channel 2 entry 4 is the last word, node 8 ends before the tables.
    HLBytes file = LutBlock(&lut16, kHLICCFileOrder);
    ASSERT_EQ(file.size(), 44u + 2 * (2 * 4 + 3 * 5) + 2 * 3 * 9);
    EXPECT_EQ(HLBigEndian16At(file, file.size() - 2), 0x9ABC);
    // The input curves take 2 * 2 * 4 = 16 bytes behind the head, and node 8 starts 8 * 3 words
    // later, at byte 108. It ends at 114, which leaves 30 bytes for the output curves.
    EXPECT_EQ(HLBigEndian16At(file, 44 + 2 * (2 * 4 + 8 * 3)), 0x1234);
    EXPECT_EQ(HLBigEndian16At(file, 40), 4);
    EXPECT_EQ(HLBigEndian16At(file, 42), 5);
    uint16_t back[3] = {};
    // The block was last requested in file order, yet the raw accessor still has to give the word
    // in host order.
    lut16.RawOutputEntry16(4, back, false);
    EXPECT_EQ(back[2], 0x9ABC);
}

TEST(HLICCLutTag, NormalisedEntriesRescaleLabChannels)
{
    struct Case
    {
        const char* input;
        double value;
        uint16_t expected[3];
    };
    // For Lab input curves of a 16-bit table L* is multiplied by 65535 / 65280 and a*, b* stay as
    // they are. The value 0.5 gives 32767.5 * 1.00390625 = 32895.5, stored as 32895, while the
    // unscaled channels round to 32768. CMYK is not rescaled.
    const Case cases[] = {
        {"Lab ", 65280.0 / 65535.0, {65535, 65280, 65280}},
        {"CMYK", 65280.0 / 65535.0, {65280, 65280, 65280}},
        {"Lab ", 0.5, {32895, 32768, 32768}},
    };
    for (const Case& c : cases) {
        HLICCLutTag tag(LutSig("B2A0"), LutSig("mft2"));
        tag.Allocate(3, 4, 2, 2, 2);
        tag.SetInputEntry(1, HLVector(3, HLNormColorType(3), c.value, c.value, c.value), LutSig(c.input), LutSig("CMYK"));
        uint16_t words[3];
        tag.RawInputEntry16(1, words, false);
        EXPECT_EQ(std::vector<uint16_t>(words, words + 3), std::vector<uint16_t>(c.expected, c.expected + 3)) << c.input << c.value;
    }
    // The 8-bit table rescales a and b; output entries take the other factor.
    HLICCLutTag lut8(LutSig("A2B0"), LutSig("mft1"));
    lut8.Allocate8(4, 3, 2);
    lut8.SetOutputEntry(0, HLVector(3, 0, 1.0, 1.0, 1.0), LutSig("CMYK"), LutSig("Lab "));
    uint8_t bytes[4];
    lut8.RawOutputEntry8(0, bytes, false);
    EXPECT_EQ(bytes[0], 255);
    // 1.0 is multiplied by 65280 / 65535 before rounding: 255 * 0.99611 = 254.008. L* is left
    // alone here and stays 255.
    EXPECT_EQ(bytes[1], 254);
    EXPECT_EQ(bytes[2], 254);
    HLVector back;
    lut8.GetOutputEntry(back, 0, LutSig("CMYK"), LutSig("Lab "));
    EXPECT_EQ(back.GetColorType(), HLNormColorType(3));
    EXPECT_NEAR(back.At(0), 1.0, 1e-12);
    EXPECT_NEAR(back.At(1), 254 / 255.0 * 65280.0 / 65535.0, 1e-12);

    // The vector must have one component per channel of the table it is meant for: three do not
    // fit the four input channels.
    EXPECT_EQ(Raised([&] { lut8.SetInputEntry(0, HLVector(3), 0, 0); }).GetCode(), DimMismatch);
    // Node 15 is the last of 2^4. The middle value 0.5 * 255 = 127.5 is rounded up to 128, which
    // is what comes back.
    lut8.SetGridNode(15, HLVector(3, 0, 0.0, 0.5, 1.0));
    lut8.GetGridNode(back, 15);
    EXPECT_NEAR(back.At(1), 128 / 255.0, 1e-12);
    // A tag without block has no channels: an empty vector does nothing, others do not fit.
    HLICCLutTag empty(LutSig("A2B0"), LutSig("mft2"));
    empty.SetInputEntry(0, HLVector(), 0, 0);
    EXPECT_EQ(Raised([&] { empty.SetGridNode(0, HLVector(1)); }).GetCode(), DimMismatch);
    empty.GetOutputEntry(back, 0, 0, 0);
    // The vector still had the three components of the grid node, so the getter must resize it
    // even when there is nothing to read.
    EXPECT_EQ(back.GetDim(), 0);
}

TEST(HLICCLutTag, MalformedBlocksRaiseInvalidTag)
{
    // Geometry that the block cannot hold: too short, no channels, or a grid of 255^8 nodes.
    struct Case
    {
        const char* type;
        uint32_t length;
        uint8_t i, o, g;
    };
    // The 47-byte block has a full head, but its curves and grid would bring it to 56 bytes. 255^8
    // just fits in 64 bits and overflows once multiplied by three channels of two bytes, so a
    // wrapped size must not pass as a small one. The 39-byte block is one short of an 'mft1' head.
    const Case cases[] = {
        {"mft2", 47, 1, 1, 2}, {"mft2", 1000, 0, 3, 2}, {"mft2", 1000, 3, 0, 2},
        {"mft2", 4096, 8, 3, 255}, {"mft1", 1000, 3, 3, 17}, {"mft1", 39, 1, 1, 1},
    };
    for (const Case& c : cases) {
        HLBytes block(c.length, 0);
        block[0] = c.i, block[1] = c.o, block[2] = c.g;
        // The shorter blocks end before the entry counts, so writing these bytes there would run
        // past the vector.
        if (c.length >= 44)
            block[41] = 2, block[43] = 2;  // two entries per table, big-endian
        HLICCLutTag tag(LutSig("A2B0"), LutSig(c.type));
        tag.SetData(block.data(), c.length, kHLICCFileOrder);
        EXPECT_EQ(Raised([&] { tag.SwapByteOrder(); }).GetCode(), InvalidICCTag) << c.length << " " << int(c.i);
        // The refused swap must leave the block as it was; a half-converted one would be neither
        // file nor host order.
        EXPECT_EQ(LutBlock(&tag, kHLICCFileOrder), block);
        // Channel counts are single bytes, so 255 elements would hold the largest node a head can
        // describe.
        uint16_t words[255];
        uint8_t bytes[255];
        EXPECT_EQ(Raised([&] {
                      if (LutSig(c.type) == LutSig("mft1"))
                          tag.RawGridNode8(0, bytes, false);
                      else
                          tag.RawGridNode16(0, words, false);
                  }).GetCode(),
                  InvalidICCTag);
        EXPECT_EQ(Raised([&] { HLTagDump(tag); }).GetCode(), InvalidICCTag);
    }
}

// A table that cannot be used names its tag and what is wrong with it; the sizes are those of the
// tag in the profile, 52 bytes of a lut16Type's head, its curves and its grid.
TEST(HLICCLutTag, ADamagedTableNamesItsTagAndItsFault)
{
    struct Case
    {
        uint32_t length;
        uint8_t i, o, g;
        std::string detail;
    };
    // 52 + 16 + 39366 + 12 = 39446 bytes. The block itself has 1000 bytes, and the message counts
    // the 8-byte type header too, hence the 1008.
    const uint64_t needed = 52 + 2 * 2 * 4 + 2 * 3 * 9 * 9 * 9 * 9 + 2 * 2 * 3;
    const Case cases[] = {
        {30, 1, 1, 2, "tag 'A2B0' is damaged: its header is cut short"},
        {1000, 0, 3, 2, "tag 'A2B0' is damaged: it has 0 input and 3 output channels"},
        {1000, 4, 3, 9,
         "tag 'A2B0' is damaged: its table needs " + std::to_string(needed) + " bytes, the tag holds 1008"},
        {4096, 8, 3, 255, "tag 'A2B0' is damaged: its table is larger than any tag can hold"},
    };
    for (const Case& c : cases) {
        HLBytes block(c.length, 0);
        block[0] = c.i, block[1] = c.o, block[2] = c.g;
        if (c.length >= 44)
            block[41] = 2, block[43] = 2;  // two entries per table, big-endian
        HLICCLutTag tag(LutSig("A2B0"), LutSig("mft2"));
        tag.SetData(block.data(), c.length, kHLICCFileOrder);
        const HLError error = Raised([&] { tag.SwapByteOrder(); });
        EXPECT_EQ(error.GetCode(), InvalidICCTag);
        EXPECT_EQ(std::string(error.GetDetail()), c.detail);
    }
}

TEST(HLICCLutTag, DumpReadsBackIntoAnEmptyTag)
{
    HLObjectPtr<HLICCLutTag> original = LutFilled16(3, 2, 5, 4, 3);
    std::string dump = HLTagDump(*original);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(dump.rfind("Input channels:     \t3\nOutput channels:    \t2\nInput curve length: \t5\n", 0), 0u);
    EXPECT_NE(dump.find("Matrix:             \t-0.5000 -0.3765 -0.2531\n                    \t"), std::string::npos);
    EXPECT_NE(dump.find("\nLUT:\n0\t0\t0\t0\t40000\t40001\n1\t0\t0\t1\t40013\t40014\n"), std::string::npos);

    HLICCLutTag copy(LutSig("A2B0"), LutSig("mft2"));
    // The copy has no block yet, so SetText must take the channel, entry and grid counts from the
    // first lines of the dump and allocate before it can store a value.
    copy.SetText(HLString(dump.c_str()));
    EXPECT_EQ(copy.GetInputChannels(), 3);
    EXPECT_EQ(copy.GetOutputChannels(), 2);
    EXPECT_EQ(copy.GetInputEntries(), 5);
    EXPECT_EQ(copy.GetOutputEntries(), 4);
    EXPECT_EQ(copy.GetGridPoints(), 3);
    HLBytes a = LutBlock(original.Get(), kHLICCHostOrder), b = LutBlock(&copy, kHLICCHostOrder);
    ASSERT_EQ(a.size(), b.size());
    // Skips the first 40 bytes, which contain the matrix: the dump prints it with four decimals,
    // so its fixed-point numbers need not come back bit for bit.
    EXPECT_TRUE(std::equal(a.begin() + 40, a.end(), b.begin() + 40));
    HLMatrix m = copy.GetMatrix(), expected = original->GetMatrix();
    // The tolerance is half a unit of the fourth decimal plus one s15Fixed16 step.
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(m.Get(r, c), expected.Get(r, c), 0.00005 + 1.0 / 65536);

    // The 8-bit form reads back as well.
    HLICCLutTag lut8(LutSig("A2B0"), LutSig("mft1"));
    lut8.Allocate8(2, 3, 2);
    uint8_t bytes[3] = {9, 8, 7};
    lut8.RawGridNode8(3, bytes, true);
    lut8.RawOutputEntry8(200, bytes, true);
    HLICCLutTag lut8copy(LutSig("A2B0"), LutSig("mft1"));
    lut8copy.SetText(HLString(HLTagDump(lut8).c_str()));
    // Here the whole block can be compared, because the matrix left by Allocate8 survives the four
    // printed decimals.
    EXPECT_EQ(LutBlock(&lut8copy, kHLICCHostOrder), LutBlock(&lut8, kHLICCHostOrder));
    // An index outside the table ends the reading with the range error.
    HLICCLutTag bad(LutSig("A2B0"), LutSig("mft1"));
    // The text describes a valid small table up to the curves, where entry 300 lies behind the
    // last index, 255.
    EXPECT_EQ(Raised([&] { bad.SetText("Input channels:\t1\nOutput channels:\t1\nGrid size:\t2\nMatrix:\t1 0 0\n0 1 0\n0 0 1\n"
                                       "InputCurves:\n300\t5\n"); })
                  .GetCode(),
              IndexError);
}

TEST(HLICCLutTag, SwapConvertsMatrixAndTables)
{
    HLObjectPtr<HLICCLutTag> tag = LutFilled16(2, 2, 3, 3, 2);
    HLBytes host = LutBlock(tag.Get(), kHLICCHostOrder);
    HLBytes file = LutBlock(tag.Get(), kHLICCFileOrder);
    EXPECT_EQ(file[0], 2);
    // The matrix follows the four count bytes. -0.5 is -32768 in s15Fixed16, so the file has to
    // hold FF FF 80 00.
    EXPECT_EQ(HLBigEndian32At(file, 4), static_cast<uint32_t>(DoubleToS15Fixed16(-0.5)));
    EXPECT_EQ(HLBigEndian16At(file, 44), 0);       // input channel 0, entry 0
    // Three entries of two bytes put channel 1 six bytes behind channel 0.
    EXPECT_EQ(HLBigEndian16At(file, 44 + 6), 1000);  // input channel 1, entry 0
    EXPECT_EQ(LutBlock(tag.Get(), kHLICCHostOrder), host);
}

// ---- 'mAB ' / 'mBA ' ----

namespace {

// A 3-in CLUT of the given precision whose values count up.
struct LutTestCLUT
{
    HLCLUT clut;
    std::vector<uint8_t> storage;
    LutTestCLUT(int32_t inputs, int32_t outputs, int32_t points, int32_t precision)
    {
        clut.SetInputChannels(inputs);
        for (int32_t d = 0; d < inputs; ++d)
            clut.SetGridPoints(d, points);
        clut.SetOutputChannels(outputs);
        clut.SetElementType(precision);
        // The grid point count depends on the channels and points set above, so the buffer can be
        // sized only after them. Precision is the number of bytes per value, 1 or 2.
        storage.resize(static_cast<size_t>(clut.GetGridPointCount()) * outputs * precision);
        // The bytes run 1, 8, 15, 22 and so on; since 7 is odd, the sequence repeats only after
        // 256 bytes, and a shifted read shows up.
        for (size_t k = 0; k < storage.size(); ++k)
            storage[k] = static_cast<uint8_t>(k * 7 + 1);
        clut.SetData(storage.data(), storage.size());
    }
};

}  // namespace

TEST(HLICC4LutTag, ElementsAreLaidOutAndReadBack)
{
    HLICC4LutTag tag(LutSig("A2B0"), LutSig("mAB "));
    HLICCCurveTagArray identities = LutCurveSet({LutCurve({}), LutCurve({}), LutCurve({})});
    tag.SetElements(3, 3, nullptr, &identities, nullptr, nullptr, nullptr);
    // The block's head has 24 bytes, four for the channel counts and five offsets of four. With
    // the 8-byte type header the first element is at 32.
    EXPECT_EQ(tag.GetElementOffset(HLICC4LutTag::kBCurves), 32u);
    // Offset 0 marks an element that is absent.
    for (int32_t e : {HLICC4LutTag::kACurves, HLICC4LutTag::kMCurves, HLICC4LutTag::kMatrix, HLICC4LutTag::kCLUT})
        EXPECT_EQ(tag.GetElementOffset(e), 0u) << e;
    EXPECT_EQ(tag.HLICCTag::GetDataLength(), 24u + 3 * 12);
    EXPECT_EQ(tag.GetType(), LutSig("mAB "));
    // A tag without matrix reads as the identity: nine s15Fixed16 coefficients, 65536 being 1.0,
    // and then three zero offsets.
    HLArray<int32_t> identity = tag.GetMatrix();
    const int32_t expected[12] = {65536, 0, 0, 0, 65536, 0, 0, 0, 65536, 0, 0, 0};
    EXPECT_EQ(std::vector<int32_t>(identity.GetConstData(), identity.GetConstData() + 12),
              std::vector<int32_t>(expected, expected + 12));
    EXPECT_EQ(tag.GetBCurves().GetCount(), 3);
    EXPECT_EQ(tag.GetACurves().GetCount(), 0);

    // All five elements: a 3-entry curve is followed after two pad bytes.
    HLICC4LutTag full(LutSig("B2A0"), LutSig("mBA "));
    HLICCCurveTagArray a = LutCurveSet({LutCurve({0.0, 0.25, 1.0}), LutParametric(3, {2.4, 0.9, 0.1, 0.07, 0.04}), LutCurve({1.0, 0.0}),
                                LutParametric(0, {1.8})});
    HLICCCurveTagArray m = LutCurveSet({LutCurve({0.5}), LutCurve({}), LutCurve({})});
    HLArray<int32_t> matrix(12);
    for (int32_t k = 0; k < 12; ++k)
        matrix.SetAt(k, -70000 + 12345 * k);
    LutTestCLUT clut(3, 4, 5, 2);
    full.SetElements(3, 4, &a, &identities, &m, &matrix, &clut.clut);
    EXPECT_EQ(full.GetElementOffset(HLICC4LutTag::kACurves), 32u);
    // The A curves take 12 + 6 bytes padded to 20, then 12 + 5 * 4 = 32, 12 + 4 = 16 and again 16,
    // so the B curves start at 116.
    EXPECT_EQ(full.GetElementOffset(HLICC4LutTag::kBCurves), 32u + 20 + 32 + 16 + 16);
    HLBytes file = LutBlock(&full, kHLICCFileOrder);
    EXPECT_EQ(HLBigEndian32At(file, 24 + 20), LutSig("para"));
    EXPECT_EQ(HLBigEndian16At(file, 24 + 18), 0);  // the pad bytes
    EXPECT_EQ(HLBigEndian32At(file, 20), 32u);  // A offset, big-endian in file order

    HLICCCurveTagArray back = full.GetACurves();
    ASSERT_EQ(back.GetCount(), 4);
    HLVector curve;
    static_cast<HLICCCurveTag*>(back.GetAt(0).GetPtr())->GetCurve(curve, 0, 1);
    EXPECT_NEAR(curve.At(1), 0.25, 1e-4);
    int32_t type = -1;
    HLVector parameters;
    // The cast by class name shows that reading picks the class from the signature stored in front
    // of the curve, so one set can mix sampled and parametric curves.
    static_cast<HLICCParametricCurveTag*>(back.GetAt(1)->DynamicCast("HLICCParametricCurveTag"))->GetParameters(type, parameters);
    EXPECT_EQ(type, 3);
    EXPECT_NEAR(parameters.At(4), 0.04, 1e-4);
    EXPECT_EQ(back.GetAt(3)->GetType(), LutSig("para"));
    EXPECT_EQ(full.GetMCurves().GetCount(), 3);
    HLArray<int32_t> matrixBack = full.GetMatrix();
    EXPECT_EQ(matrixBack.GetAt(11), -70000 + 12345 * 11);
    HLCLUT clutBack = full.GetCLUT();
    EXPECT_EQ(clutBack.GetGridPointCount(), 125);
    EXPECT_EQ(clutBack.GetOutputChannels(), 4);
    ASSERT_EQ(clutBack.GetDataSize(), clut.storage.size());
    // 125 nodes of four words are 1000 bytes, compared in host order as they were handed in.
    EXPECT_EQ(std::memcmp(clutBack.GetData(), clut.storage.data(), clut.storage.size()), 0);

    // A curve that does not occupy its padded size cannot be laid out.
    HLObjectPtr<HLICCTag> odd(new HLICCCurveTag(), true);
    // Three bytes of data with a claimed size of 100, so the size used for the layout and the
    // bytes there disagree.
    const uint8_t oddBytes[3] = {0, 0, 0};
    odd->SetData(oddBytes, 3, kHLICCFileOrder);
    odd->SetSize(100);
    HLICCCurveTagArray bad = LutCurveSet({odd});
    EXPECT_EQ(Raised([&] { tag.SetElements(1, 1, &bad, nullptr, nullptr, nullptr, nullptr); }).GetCode(), UnexpectedErr);
    // One number short of the 12 a matrix element takes.
    HLArray<int32_t> shortMatrix(11);
    EXPECT_EQ(Raised([&] { tag.SetElements(3, 3, nullptr, nullptr, nullptr, &shortMatrix, nullptr); }).GetCode(), IndexError);
}

TEST(HLICC4LutTag, SwapLeavesBytesAndCurvesAndSwapsWords)
{
    for (int32_t precision : {1, 2}) {
        LutTestCLUT clut(2, 3, 3, precision);
        HLICCCurveTagArray b = LutCurveSet({LutCurve({0.0, 0.3, 1.0}), LutCurve({}), LutCurve({})});
        HLICC4LutTag tag(LutSig("A2B1"), LutSig("mAB "));
        tag.SetElements(2, 3, nullptr, &b, nullptr, nullptr, &clut.clut);
        HLBytes file = LutBlock(&tag, kHLICCFileOrder);
        // The CLUT offset is stored at byte 16 of the block; subtracting 8 turns it into a block
        // position. There, 16 bytes of grid sizes are followed by the precision, three pad bytes
        // and the values at +20.
        uint32_t clutAt = HLBigEndian32At(file, 16) - 8;
        EXPECT_EQ(file[clutAt + 16], precision);
        for (size_t k = 0; k < clut.storage.size(); k += precision) {
            uint32_t stored = precision == 1 ? file[clutAt + 20 + k] : HLBigEndian16At(file, clutAt + 20 + k);
            // Builds the word low byte first, as a little-endian host stores it: the first two
            // bytes 1 and 8 are 2049, which the file holds as 08 01.
            uint32_t host = precision == 1 ? clut.storage[k] : clut.storage[k] | (clut.storage[k + 1] << 8);
            ASSERT_EQ(stored, host) << precision << " " << k;
        }
        // The curve elements are in file order in both states.
        HLBytes host = LutBlock(&tag, kHLICCHostOrder);
        // With no A curves the B curves come first, directly behind the head. Signature and entry
        // count must read as big-endian even though the rest of the block was requested in host
        // order.
        EXPECT_EQ(HLBigEndian32At(host, 24), LutSig("curv"));
        EXPECT_EQ(HLBigEndian32At(host, 32), 3u);
    }
}

TEST(HLICC4LutTag, DumpListsCurvesMatrixAndNodes)
{
    LutTestCLUT clut(3, 3, 17, 1);
    HLICCCurveTagArray a = LutCurveSet({LutCurve({}), LutCurve({0.2, 0.8}), LutCurve({})});
    HLICC4LutTag tag(LutSig("A2B0"), LutSig("mAB "));
    tag.SetElements(3, 3, &a, nullptr, nullptr, nullptr, &clut.clut);
    std::string dump = HLTagDump(tag);
    EXPECT_EQ(dump.rfind("Input channels: 3\nOutput channels: 3\nGrid size: 17 17 17\nPrecision: 1\nA curves:\nA curve 0\nA curve 1\n0\t0.20000\n1\t0.80000\nA curve 2\n\n", 0), 0u);
    // Absent elements are listed as None. Node 1 shows bytes 3 to 5 of the test CLUT, 22, 29 and
    // 36, behind its index and coordinates.
    EXPECT_NE(dump.find("\nB curves:\nNone\n\nM curves:\nNone\n\nMatrix:\nNone\n\nLUT:\n0\t0\t0\t0\t1\t8\t15\n1\t0\t0\t1\t22\t29\t36\n"), std::string::npos);
    size_t grid = dump.find("\nLUT:\n");
    // Six characters skip the heading with its line breaks, so one line per node remains: 17^3 =
    // 4913.
    EXPECT_EQ(std::count(dump.begin() + static_cast<long>(grid) + 6, dump.end(), '\n'), 4913);
}

TEST(HLICC4LutTag, CraftedBlocksRaiseInvalidTagOrArgErr)
{
    // A 3-in, 3-out block whose element offsets and CLUT are set by each case.
    auto block = [](uint32_t slot, uint32_t offset, uint32_t length) {
        HLBytes b(length, 0);
        b[0] = 3, b[1] = 3;
        // Writes the offset big-endian into one of the head's fields; the others stay 0 and so
        // mark their elements as absent.
        for (int k = 0; k < 4; ++k)
            b[slot + k] = static_cast<uint8_t>(offset >> (24 - 8 * k));
        return b;
    };
    struct Case
    {
        const char* what;
        HLBytes bytes;
        int32_t element;
    };
    std::vector<Case> cases;
    // Offsets count from the start of the tag: 24 is still inside the head, which ends at 32, and
    // 72 = 8 + 64 is the first position behind a 64-byte block.
    cases.push_back({"offset in the header", block(4, 24, 64), HLICC4LutTag::kBCurves});
    cases.push_back({"offset behind the block", block(4, 72, 64), HLICC4LutTag::kBCurves});
    // 16 bytes are left behind the head, while three curves need at least 12 each.
    cases.push_back({"curves running over the end", block(4, 32, 40), HLICC4LutTag::kBCurves});
    // The 36 bytes left hold nine numbers; a matrix element takes 48.
    cases.push_back({"matrix cut short", block(8, 32, 60), HLICC4LutTag::kMatrix});
    HLBytes precision = block(16, 32, 64);
    // A valid grid of 2 x 2 x 2, so that the precision byte, 16 bytes into the CLUT, is what the
    // reading fails on.
    precision[24] = precision[25] = precision[26] = 2;
    precision[24 + 16] = 3;
    cases.push_back({"precision 3", precision, HLICC4LutTag::kCLUT});
    HLBytes values = precision;
    values[24 + 16] = 2;  // 8 nodes of three words do not fit in 20 bytes
    cases.push_back({"values behind the block", values, HLICC4LutTag::kCLUT});
    // The CLUT head has room for 16 grid sizes. The block is long enough that the number of inputs
    // is what gets refused.
    HLBytes wide = block(16, 32, 400);
    wide[0] = 17;
    wide[24 + 16] = 1;
    cases.push_back({"17 inputs", wide, HLICC4LutTag::kCLUT});
    for (const Case& c : cases) {
        HLICC4LutTag tag(LutSig("A2B0"), LutSig("mAB "));
        tag.SetData(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), kHLICCFileOrder);
        EXPECT_EQ(Raised([&] {
                      if (c.element == HLICC4LutTag::kCLUT)
                          tag.GetCLUT();
                      else if (c.element == HLICC4LutTag::kMatrix)
                          tag.GetMatrix();
                      else
                          tag.GetCurves(c.element);
                  }).GetCode(),
                  InvalidICCTag)
            << c.what;
        // A failed read must not change the block, neither its order nor its content.
        EXPECT_EQ(LutBlock(&tag, kHLICCFileOrder), c.bytes) << c.what;
    }

    // A parametric curve of function type 7 in a set.
    HLBytes para = block(4, 32, 24 + 3 * 16);
    for (int k = 0; k < 3; ++k) {
        size_t at = 24 + 16 * k;
        para[at] = 'p', para[at + 1] = 'a', para[at + 2] = 'r', para[at + 3] = 'a';
        // Byte 9 is the low byte of the big-endian function type. Only the middle curve gets 7, so
        // the reader has to get past a valid one first.
        para[at + 9] = k == 1 ? 7 : 0;
    }
    HLICC4LutTag tag(LutSig("A2B0"), LutSig("mAB "));
    tag.SetData(para.data(), static_cast<uint32_t>(para.size()), kHLICCFileOrder);
    // The set fits the block and its signatures are right, so the error is not InvalidICCTag: the
    // function type lies outside the 0 to 4 that ICC defines and is refused as an argument.
    EXPECT_EQ(Raised([&] { tag.GetBCurves(); }).GetCode(), ArgErr);
}
