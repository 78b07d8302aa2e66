/*
 * Checks how HLCLUT maps grid positions to indices and converts points between stored elements and
 * doubles. The Grid fixture owns the element block and attaches it to the table, so a test can
 * look at the stored values directly after setting a point. The number of input channels has to be
 * set before the points of a dimension, because a dimension that does not exist raises. Access is
 * checked against the byte size given to SetData, and failures are compared by error code.
 */
#include "HLMath/HLCLUT.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "HLCore/HLError.h"

namespace {

// Returns 0 when nothing is thrown, which lets a test also state that a call must succeed.
// Exceptions of other types pass through.
int32_t ErrorCode(const std::function<void()>& f)
{
    try {
        f();
    } catch (const HLError& e) {
        return e.GetCode();
    }
    return 0;
}

// A 2 x 3 grid with 3 outputs of the element type over a block the test owns.
template <typename T>
struct Grid
{
    // The default of 18 elements is 2 x 3 points with 3 outputs each; a smaller number gives a
    // block that is too short for the last point.
    explicit Grid(int32_t type, size_t elements = 18) : block(elements, T(0))
    {
        clut.SetInputChannels(2);
        clut.SetGridPoints(0, 2);
        clut.SetGridPoints(1, 3);
        clut.SetOutputChannels(3);
        clut.SetElementType(type);
        // The size is in bytes, not elements. The table works directly on the vector's storage, so
        // the vector must not be resized while attached.
        clut.SetData(block.data(), block.size() * sizeof(T));
    }
    // Declared before the table so that it is constructed first and destroyed last, and the
    // storage outlives the table pointing at it.
    std::vector<T> block;
    HLCLUT clut;
};

}  // namespace

TEST(HLCLUT, EmptyGridHasNoPoints)
{
    HLCLUT clut;
    EXPECT_EQ(clut.GetOutputChannels(), 0);
    EXPECT_EQ(clut.GetInputChannels(), 0);
    EXPECT_EQ(clut.GetElementType(), 0);
    EXPECT_EQ(clut.GetData(), nullptr);
    // Without input channels the count is 0 and not the empty product 1, so even index 0 is out of
    // range.
    EXPECT_EQ(clut.GetGridPointCount(), 0);
    HLVector v(3);
    EXPECT_EQ(ErrorCode([&] { clut.GetGridPoint(0, v); }), IndexError);
    EXPECT_EQ(ErrorCode([&] { clut.SetGridPoint(0, v); }), IndexError);
    EXPECT_EQ(ErrorCode([&] { clut.GetGridPoints(0); }), IndexError);
}

TEST(HLCLUT, GridGeometry)
{
    Grid<uint8_t> g(HLCLUT::kBytes);
    HLCLUT& clut = g.clut;
    EXPECT_EQ(clut.GetInputChannels(), 2);
    EXPECT_EQ(clut.GetGridPointCount(), 6);
    HLArray<int32_t> pos(2);
    // The last dimension varies fastest: with 3 points in it, index 4 is 1 * 3 + 1, position (1,
    // 1).
    clut.IndexToGridPosition(4, pos);
    EXPECT_EQ(pos[0], 1);
    EXPECT_EQ(pos[1], 1);
    for (int32_t i = 0; i < 6; ++i) {
        clut.IndexToGridPosition(i, pos);
        EXPECT_EQ(clut.GridPositionToIndex(pos), i);
    }
    pos[0] = 1;
    pos[1] = 2;
    EXPECT_EQ(clut.GridPositionToIndex(pos), 5);
    // A fraction is the position divided by the number of points minus one: 1 / 1 and 2 / 2 here,
    // and 1 / 2 for the middle point below.
    HLVector f = clut.GridPositionToFractions(pos);
    ASSERT_EQ(f.GetDim(), 2);
    EXPECT_EQ(f.At(0), 1.0);
    EXPECT_EQ(f.At(1), 1.0);
    pos[1] = 1;
    EXPECT_EQ(clut.GridPositionToFractions(pos).At(1), 0.5);

    // The position array needs an entry for each input channel; one entry is too few for two
    // channels.
    HLArray<int32_t> shortPos(1);
    EXPECT_EQ(ErrorCode([&] { clut.IndexToGridPosition(0, shortPos); }), IndexError);
    EXPECT_EQ(ErrorCode([&] { clut.GridPositionToIndex(shortPos); }), IndexError);
    EXPECT_EQ(ErrorCode([&] { clut.GetGridPoints(2); }), IndexError);
    EXPECT_EQ(ErrorCode([&] { clut.SetGridPoints(-1, 4); }), IndexError);

    // A single-point dimension has fraction 0; sizes are shared until one grid changes them.
    HLCLUT other;
    other.SetGridSizes(clut.GetGridSizes());
    other.SetGridPoints(1, 1);
    EXPECT_EQ(clut.GetGridPoints(1), 3);
    EXPECT_EQ(other.GetGridPointCount(), 2);
    pos[0] = 1;
    pos[1] = 0;
    EXPECT_EQ(other.GridPositionToFractions(pos).At(1), 0.0);

    // Adding a channel keeps the sizes already set, so the count becomes 2 * 3 * 4 = 24 once the
    // new one has its size.
    clut.SetInputChannels(3);
    EXPECT_EQ(clut.GetGridPoints(1), 3);
    clut.SetGridPoints(2, 4);
    EXPECT_EQ(clut.GetGridPointCount(), 24);
    clut.SetInputChannels(0);
    EXPECT_EQ(clut.GetGridPointCount(), 0);
}

TEST(HLCLUT, BytePointsAreClampedAndTruncated)
{
    Grid<uint8_t> g(HLCLUT::kBytes);
    // The vector arguments are the dimension, the colour type and then the values. 0.5 * 255 =
    // 127.5 is cut to 127, while 1.2 and -0.1 are clamped to 255 and 0.
    g.clut.SetGridPoint(0, HLVector(3, 0, 0.5, 1.2, -0.1));
    EXPECT_EQ(g.block[0], 127);
    EXPECT_EQ(g.block[1], 255);
    EXPECT_EQ(g.block[2], 0);
    HLVector v(3);
    g.clut.GetGridPoint(0, v);
    EXPECT_DOUBLE_EQ(v.At(0), 127.0 / 255.0);
    EXPECT_EQ(v.At(1), 1.0);
    EXPECT_EQ(v.At(2), 0.0);

    // Point 5 starts at element 5 * 3 = 15. 0.999 * 255 is about 254.7 and is stored as 254, so a
    // value just below 1 does not reach 255.
    g.clut.SetGridPoint(5, HLVector(3, 0, 1.0, 0.999, 0.0));
    EXPECT_EQ(g.block[15], 255);
    EXPECT_EQ(g.block[16], 254);
    HLArray<uint8_t> bytes(3);
    g.clut.GetGridPointBytes(5, bytes);
    EXPECT_EQ(bytes[1], 254);
    bytes[2] = 77;
    // The byte form stores values unconverted. Point 4 covers elements 12 to 14, so its third
    // output lands in element 14.
    g.clut.SetGridPointBytes(4, bytes);
    EXPECT_EQ(g.block[14], 77);

    // Only the first output-count values are read from a longer vector or written into one.
    HLVector longer(5, 0, 0.2, 0.2, 0.2, 0.2);
    g.clut.SetGridPoint(1, longer);
    // Element 6 is the first one of point 2; a fourth value written from the longer vector would
    // land there.
    EXPECT_EQ(g.block[6], 0);
    longer[4] = 9.0;
    g.clut.GetGridPoint(1, longer);
    EXPECT_EQ(longer.At(4), 9.0);
    HLVector shorter(2);
    EXPECT_EQ(ErrorCode([&] { g.clut.GetGridPoint(0, shorter); }), IndexError);
    EXPECT_EQ(ErrorCode([&] { g.clut.SetGridPoint(0, shorter); }), IndexError);
    HLArray<uint16_t> words(3);
    // The raw accessors do not convert between element types: asking a byte grid for words raises.
    EXPECT_EQ(ErrorCode([&] { g.clut.GetGridPointWords(0, words); }), ArgErr);
}

TEST(HLCLUT, WordAndDoublePoints)
{
    Grid<uint16_t> w(HLCLUT::kWords);
    // Point 2 starts at element 6. 0.99999 * 65535 is about 65534.3 and 0.5 * 65535 is 32767.5,
    // and both are truncated.
    w.clut.SetGridPoint(2, HLVector(3, 0, 0.99999, 1.0, 0.5));
    EXPECT_EQ(w.block[6], 65534);
    EXPECT_EQ(w.block[7], 65535);
    EXPECT_EQ(w.block[8], 32767);
    HLVector v(3);
    w.clut.GetGridPoint(2, v);
    EXPECT_DOUBLE_EQ(v.At(0), 65534.0 / 65535.0);
    HLArray<uint16_t> words(3);
    w.clut.GetGridPointWords(2, words);
    EXPECT_EQ(words[2], 32767);
    words[0] = 1;
    w.clut.SetGridPointWords(3, words);
    EXPECT_EQ(w.block[9], 1);
    HLArray<uint8_t> bytes(3);
    EXPECT_EQ(ErrorCode([&] { w.clut.GetGridPointBytes(2, bytes); }), ArgErr);
    EXPECT_EQ(ErrorCode([&] { w.clut.SetGridPointBytes(2, bytes); }), ArgErr);

    Grid<double> d(HLCLUT::kDoubles);
    // Doubles are stored as given, so values outside 0 to 1 survive unclamped.
    d.clut.SetGridPoint(5, HLVector(3, 0, 1.2, -0.5, 0.25));
    EXPECT_EQ(d.block[15], 1.2);
    EXPECT_EQ(d.block[16], -0.5);
    d.clut.GetGridPoint(5, v);
    EXPECT_EQ(v.At(0), 1.2);
    EXPECT_EQ(ErrorCode([&] { d.clut.GetGridPoint(6, v); }), IndexError);
    EXPECT_EQ(ErrorCode([&] { d.clut.SetGridPoint(-1, v); }), IndexError);
}

TEST(HLCLUT, PointsMustLieWhollyInsideTheBlock)
{
    // The block ends one element before the last point does.
    for (int32_t type : {HLCLUT::kBytes, HLCLUT::kWords, HLCLUT::kDoubles}) {
        // A block of doubles has room for 18 elements of each of the three types, so the size
        // passed to SetData is the limit under test.
        Grid<double> g(type);
        // The byte and word type codes are used as the element size in bytes; the double type
        // needs its own case.
        const size_t element = type == HLCLUT::kDoubles ? 8 : static_cast<size_t>(type);
        // Taking one byte off cuts into the last element of point 5. Point 4 ends with element 14
        // and stays accessible.
        g.clut.SetData(g.block.data(), 18 * element - 1);
        HLVector v(3);
        EXPECT_EQ(ErrorCode([&] { g.clut.GetGridPoint(5, v); }), IndexError) << type;
        EXPECT_EQ(ErrorCode([&] { g.clut.SetGridPoint(5, v); }), IndexError) << type;
        EXPECT_EQ(ErrorCode([&] { g.clut.GetGridPoint(4, v); }), 0) << type;
        g.clut.SetData(nullptr, 0);
        EXPECT_EQ(ErrorCode([&] { g.clut.GetGridPoint(0, v); }), IndexError) << type;
    }
    // The raw byte accessors are checked separately with 17 elements, one short of what point 5
    // needs.
    Grid<uint8_t> raw(HLCLUT::kBytes, 17);
    HLArray<uint8_t> bytes(3);
    EXPECT_EQ(ErrorCode([&] { raw.clut.GetGridPointBytes(5, bytes); }), IndexError);
    EXPECT_EQ(ErrorCode([&] { raw.clut.SetGridPointBytes(5, bytes); }), IndexError);
}

TEST(HLCLUT, UnknownElementTypeReadsAndWritesNothing)
{
    // With element type 0 a set or get within range leaves both block and vector as they were, but
    // an index out of range still raises.
    Grid<uint8_t> g(0);
    HLVector v(3, 0, 0.1, 0.2, 0.3);
    g.clut.SetGridPoint(0, HLVector(3, 0, 1.0, 1.0, 1.0));
    g.clut.GetGridPoint(0, v);
    EXPECT_EQ(g.block[0], 0);
    EXPECT_EQ(v.At(0), 0.1);
    EXPECT_EQ(ErrorCode([&] { g.clut.GetGridPoint(6, v); }), IndexError);
}

TEST(HLCLUT, DimensionsWithoutPointsHaveNoPositions)
{
    // A dimension whose size is not set yet (or is 0) leaves positions 0 instead of dividing by
    // the product of the later sizes.
    HLCLUT clut;
    clut.SetInputChannels(3);
    clut.SetGridPoints(0, 3);
    clut.SetGridPoints(1, 0);
    clut.SetGridPoints(2, 4);
    EXPECT_EQ(clut.GetGridPointCount(), 0);
    HLArray<int32_t> pos(3);
    // The last dimension gives 5 mod 4 = 1. The middle one has no points, and for the first the
    // product of the later sizes is 0 * 4 = 0.
    clut.IndexToGridPosition(5, pos);
    EXPECT_EQ(pos[0], 0);
    EXPECT_EQ(pos[1], 0);
    EXPECT_EQ(pos[2], 1);
}

TEST(HLCLUT, NewDimensionsStartWithoutPoints)
{
    HLCLUT clut;
    clut.SetInputChannels(2);
    clut.SetGridPoints(0, 5);
    clut.SetGridPoints(1, 5);
    clut.SetInputChannels(1);
    // Shrinking to one channel discards the second size, so growing again gives 0 there and not
    // the earlier 5.
    clut.SetInputChannels(4);
    EXPECT_EQ(clut.GetGridPoints(0), 5);
    for (int32_t d = 1; d < 4; ++d)
        EXPECT_EQ(clut.GetGridPoints(d), 0) << d;
}
