/*
 * Checks the image stream and the chart image helpers against test image classes whose State()
 * records what was read or written. The stream tests pull bytes through HLPixMapStream in
 * odd-sized pieces and compare them with a known byte pattern, once fetched strip by strip and
 * once out of the pixel storage. The chart tests lay numbered samples out as pixels, then write a
 * chart to a file and look up each sample at the cell where it must land. Classes registered for a
 * test last only as long as the object that registers them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../HLIO/HLScratchFolder.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLMatrix.h"
#include "HLPixMap/HLPixMap.h"
#include "HLPixMap/HLPixMapPSD.h"
#include "HLPixMap/HLPixMapTools.h"
#include "HLPixMapTestClasses.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;
using namespace HLPixMapTest;

// Reads the stream in pieces of the given sizes (the last one repeated to the end).
std::vector<uint8_t> ReadInPieces(HLStream& stream, const std::vector<uint32_t>& sizes)
{
    std::vector<uint8_t> all;
    for (size_t i = 0;; ++i) {
        // Beyond the list the index stays on the last entry, so sizes must hold at least one. A
        // zero size would end the loop early, because a read of nothing counts as the end.
        const uint32_t size = sizes[std::min(i, sizes.size() - 1)];
        std::vector<uint8_t> piece(size);
        // 12345 is larger than the piece sizes used here, so a Read that leaves the count unset
        // fails the check below.
        uint32_t got = 12345;
        stream.Read(piece.data(), size, &got);
        EXPECT_LE(got, size);
        all.insert(all.end(), piece.begin(), piece.begin() + got);
        if (got == 0)
            return all;
    }
}

std::vector<uint8_t> Pattern(uint64_t length)
{
    std::vector<uint8_t> bytes(length);
    for (uint64_t i = 0; i < length; ++i)
        bytes[i] = PatternByte(i);
    return bytes;
}

// RGB samples whose channels tell their number k, a quarter step apart per sample.
HLMatrix NumberedSamples(int32_t n)
{
    const HLVector low = HLMinColorOfType(kRGB);
    const HLVector high = HLMaxColorOfType(kRGB);
    HLMatrix samples(3, n, kRGB);
    for (int32_t k = 0; k < n; ++k)
        for (int32_t c = 0; c < 3; ++c)
            samples.GetRef(c, k) = low.At(c) + (high.At(c) - low.At(c)) * (k + c) / 16.0;
    return samples;
}

// Allows one 8-bit step of each channel's range, since the colours have passed through 8-bit
// pixels. The ASSERT leaves only this helper; the calling test goes on.
void ExpectColor(const HLVector& actual, const HLVector& expected, const char* what)
{
    const HLVector low = HLMinColorOfType(kRGB);
    const HLVector high = HLMaxColorOfType(kRGB);
    ASSERT_EQ(actual.GetDim(), expected.GetDim()) << what;
    for (int32_t c = 0; c < expected.GetDim(); ++c)
        EXPECT_NEAR(actual.At(c), expected.At(c), (high.At(c) - low.At(c)) / 255.0) << what << " channel " << c;
}

}  // namespace

TEST(HLPixMapStream, StreamingFetchesStripsOfRows)
{
    TestImageClasses reset({});
    State().canStream = true;
    auto* map = new TestImageMap();
    map->BeginRead(HLFileSpec("image.tif"));
    // The test never releases the map: the first true hands its reference to the stream. The
    // second true permits streaming.
    HLPixMapStream stream(map, true, true);
    EXPECT_STREQ(stream.GetClassName(), "HLStream");
    EXPECT_TRUE(stream.IsStreaming());
    EXPECT_FALSE(stream.CanSeek());
    ASSERT_EQ(stream.GetLength(), 250u * 12u);
    ExpectError([&] { stream.Seek(0, 0); }, UndefProc, 1448);

    // The pieces end at 7, 340, 341, 1341, 2341 and 3000. With 100 rows of 12 bytes per strip, the
    // strips meet at 1200 and 2400, so two of the pieces span a boundary.
    EXPECT_EQ(ReadInPieces(stream, {7, 333, 1, 1000}), Pattern(3000));
    const std::vector<std::pair<int32_t, int32_t>> strips = {{0, 100}, {100, 100}, {200, 50}};
    // Each strip is fetched once and in order, and the last one is cut to the 50 rows that remain.
    EXPECT_EQ(State().readRows, strips);
    EXPECT_EQ(stream.Tell(), 3000);
    EXPECT_EQ(State().wholeReads, 0);
}

TEST(HLPixMapStream, OtherMapsAreReadFromTheirStorage)
{
    TestImageClasses reset({});
    // A class that streams, on a file that does not allow it, and one whose streaming is not
    // allowed: both read from the pixel storage.
    for (bool fileAllows : {false, true}) {
        State().canStream = true;
        State().fileAllowsStreaming = fileAllows;
        HLObjectPtr<TestImageMap> map(new TestImageMap(), true);
        map->Read(HLFileSpec("image.tif"), nullptr);
        // Each pass withholds one permission: first the file's, then the stream argument's.
        // Passing false for ownership makes the stream take a reference of its own, hence the
        // count of 2 below.
        HLPixMapStream stream(map.GetPtr(), false, !fileAllows);
        EXPECT_FALSE(stream.IsStreaming());
        EXPECT_TRUE(stream.CanSeek());
        EXPECT_EQ(ReadInPieces(stream, {333}), Pattern(3000));
        EXPECT_TRUE(State().readRows.empty());
        EXPECT_EQ(map->GetRefCount(), 2);
    }

    HLPixMap plain;
    plain.Allocate(5, 4, kRGB, 1, 0, 9);
    HLPixMapStream stream(&plain, false, true);
    EXPECT_FALSE(stream.IsStreaming());
    // Mode 1 counts back from the end: 5 x 4 pixels of 3 bytes are 60, less 10 gives 50.
    stream.Seek(10, 1);
    EXPECT_EQ(stream.Tell(), 50);
    uint8_t buffer[64];
    uint32_t got = 0;
    stream.Read(buffer, 64, &got);
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(buffer[9], 9);
    stream.Read(buffer, 64, &got);
    EXPECT_EQ(got, 0u);
    // Mode 2 is relative to the current position, which is 60 after the reads, so three bytes
    // remain from 57.
    stream.Seek(-3, 2);
    stream.Read(buffer, 64, &got);
    EXPECT_EQ(got, 3u);
    // Beyond the end nothing comes, not the bytes of an unsigned wrap.
    stream.Seek(100, 0);
    stream.Read(buffer, 64, &got);
    EXPECT_EQ(got, 0u);
    stream.Seek(20, 1);
    EXPECT_EQ(stream.Tell(), 40);
    ExpectError([&] { stream.Seek(0, 3); }, ArgErr, 1462);

    // A stream without a map can be made and has length 0; only reading from it raises an error.
    HLPixMapStream empty(nullptr, false, true);
    EXPECT_EQ(empty.GetLength(), 0u);
    EXPECT_EQ(Raised([&] { empty.Read(buffer, 4, &got); }).GetCode(), PtrInvalid);
}

TEST(HLPixMapChartImages, FillFromSamplesLaysTheGridOut)
{
    struct Case
    {
        int32_t layout;
        int32_t width;
        int32_t height;
        bool byRows;
    };
    const HLMatrix samples = NumberedSamples(5);
    const HLVector white = HLWhiteOfType(kRGB);
    // A positive layout gives the number of rows, filled column by column; a negative one gives
    // the number of columns, filled row by row. Layout 0 acts like 2 here. Five samples in two
    // rows need three columns, and cells left over are white.
    for (const Case& c : {Case{0, 3, 2, false}, Case{2, 3, 2, false}, Case{-2, 2, 3, true}, Case{5, 1, 5, false},
                          Case{-7, 7, 1, true}}) {
        HLPixMap map;
        HLPixMapFillFromSamples(map, samples, c.layout);
        ASSERT_EQ(map.GetWidth(), c.width) << c.layout;
        ASSERT_EQ(map.GetHeight(), c.height) << c.layout;
        EXPECT_EQ(map.GetFormat(), 1);
        EXPECT_EQ(map.GetColorType(), kRGB);
        for (int32_t k = 0; k < c.width * c.height; ++k) {
            // For k = 2, two rows filled by columns give cell (1, 0), while two columns filled by
            // rows give (0, 1).
            const int32_t x = c.byRows ? k % c.width : k / c.height;
            const int32_t y = c.byRows ? k / c.width : k % c.height;
            const std::string what = "layout " + std::to_string(c.layout) + " cell " + std::to_string(k);
            ExpectColor(map.GetPixel(x, y), k < 5 ? samples.GetCol(k) : white, what.c_str());
        }
    }
}

TEST(HLPixMapChartImages, ChartsAreWrittenThroughTheImageClass)
{
    HLScratchFolder scratch;
    const HLMatrix samples = NumberedSamples(6);
    HLColorChart chart(samples, HLMatrix(), nullptr);
    const std::string tiff = scratch.Path("chart.tif");
    {
        TestImageClasses classes({"PixMapPPM"});
        WithoutTiffClass noTiff;
        // Without its class a kind stays unwritable.
        EXPECT_EQ(Raised([&] { chart.WriteFile(HLFileSpec(tiff.c_str())); }).GetCode(), PtrInvalid);
        // The width is still -1, so the failed write reached no image class.
        EXPECT_EQ(State().writtenWidth, -1);

        chart.WriteFile(HLFileSpec(scratch.Path("chart.ppm").c_str()));
        // Six samples: the default layout's two rows, filled column by column.
        ASSERT_EQ(State().writtenWidth, 3);
        ASSERT_EQ(State().writtenHeight, 2);
        // The pixels are stored row by row, three to a row: sample 3 is in row 1, column 1, which
        // is index 4.
        for (int32_t k = 0; k < 6; ++k)
            ExpectColor(State().writtenPixels[(k % 2) * 3 + k / 2], samples.GetCol(k), "sample");
    }
    // The PPM class went away with the scope above, so the kind that was written a moment ago now
    // fails.
    EXPECT_EQ(Raised([&] { chart.WriteFile(HLFileSpec(scratch.Path("again.ppm").c_str())); }).GetCode(), PtrInvalid);

    // The Photoshop documents are built in: a chart saved as ".psd" is a real document.
    const std::string psd = scratch.Path("chart.psd");
    chart.WriteFile(HLFileSpec(psd.c_str()));
    // Reading the file back with the document class checks the real bytes on disk, not a recorded
    // copy.
    HLObjectPtr<HLPixMapPSD> back(new HLPixMapPSD, true);
    back->Read(HLFileSpec(psd.c_str()), nullptr);
    ASSERT_EQ(back->GetWidth(), 3);
    ASSERT_EQ(back->GetHeight(), 2);
    EXPECT_EQ(back->GetColorType(), kRGB);
    for (int32_t k = 0; k < 6; ++k)
        ExpectColor(back->GetPixel(k / 2, k % 2), samples.GetCol(k), "document sample");
}
