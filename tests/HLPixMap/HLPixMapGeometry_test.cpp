/*
 * Checks how maps are copied, cropped, pasted, combined and turned by comparing their raw bytes
 * before and after each operation. The helpers fill a map with a position-dependent byte pattern
 * and read back the whole image or one pixel, so a misplaced pixel shows up as a byte difference.
 * Refused calls are run through Raised, whose error code is then compared. The last test runs one
 * chain of operations with file storage and again with memory storage and expects identical bytes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLError.h"
#include "HLPixMap/HLPixMap.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// Returns a copy that stays valid while the map is changed later. An image of zero bytes gives an
// empty vector without asking for the data, and otherwise the bytes are copied out before Unlock.
std::vector<uint8_t> PixGeoBytes(HLPixMap& map)
{
    if (map.GetImageBytes() == 0)
        return {};
    const uint8_t* p = map.GetAllData();
    std::vector<uint8_t> bytes(p, p + map.GetImageBytes());
    map.Unlock();
    return bytes;
}

// Byte k of the image holds k * 7 + 3 (mod 256).
void PixGeoFill(HLPixMap& map, int32_t width, int32_t height, HLColorType type, int32_t format)
{
    map.Allocate(width, height, type, format, 0, 0);
    if (map.GetImageBytes() == 0)
        return;
    uint8_t* p = map.GetAllDataWrite();
    // As 7 is odd, values repeat only after 256 bytes. A 5 x 3 CMYK map of 16 bits has 120 bytes,
    // all different, so any swapped pixel is noticed; the 23 x 17 RGB map has 1173 and does
    // repeat.
    for (int64_t k = 0; k < map.GetImageBytes(); ++k)
        p[k] = uint8_t(k * 7 + 3);
    map.Unlock();
}

// The bytes of pixel (x, y).
std::vector<uint8_t> PixGeoPixel(HLPixMap& map, int32_t x, int32_t y)
{
    const std::vector<uint8_t> all = PixGeoBytes(map);
    const size_t size = size_t(map.GetPixelBytes());
    // Counts on rows without padding and on (x, y) lying inside the map, which is not checked. In
    // a 3-wide 8-bit RGB map, pixel (1, 1) starts at (1 * 3 + 1) * 3 = 12.
    const size_t at = (size_t(y) * map.GetWidth() + x) * size;
    return std::vector<uint8_t>(all.begin() + at, all.begin() + at + size);
}

}  // namespace

TEST(HLPixMapCopies, CopyFromKeepsBytesResolutionAndMatchingProfile)
{
    HLPixMap source;
    PixGeoFill(source, 5, 3, kRGB, 2);
    source.SetResolutionX(150);
    source.SetResolutionY(300);
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->GetHeader()->colorSpace = kRGB;
    source.SetProfile(profile.GetPtr(), false);
    source.AddExtra(7, nullptr, false);
    HLPixMap copy;
    copy.CopyFrom(&source);
    EXPECT_EQ(copy.GetFormat(), 2);
    EXPECT_EQ(PixGeoBytes(copy), PixGeoBytes(source));
    EXPECT_EQ(copy.GetResolutionX(), 150);
    EXPECT_EQ(copy.GetResolutionY(), 300);
    EXPECT_EQ(copy.GetProfile(false), profile.GetPtr());
    EXPECT_EQ(copy.GetExtraCount(), 1);
    // A profile of another colour space is not carried over.
    profile->GetHeader()->colorSpace = kCMYK;
    // The header was edited in place through the shared profile object, so the source needs no new
    // SetProfile for the mismatch to take effect.
    HLPixMap other;
    other.CopyFrom(&source);
    EXPECT_EQ(other.GetProfile(false), nullptr);
    // Format 10: FormatErr after allocating an 8-bit copy of its size.
    HLPixMap odd;
    PixGeoFill(odd, 4, 2, kCMYK, 10);
    HLPixMap oddCopy;
    EXPECT_EQ(Raised([&] { oddCopy.CopyFrom(&odd); }).GetCode(), FormatErr);
    EXPECT_EQ(oddCopy.GetFormat(), 1);
    EXPECT_EQ(oddCopy.GetWidth(), 4);
    // 4 * 2 pixels of four one-byte channels make 32: the target keeps its new size and format
    // although the copy failed.
    EXPECT_EQ(oddCopy.GetImageBytes(), 32);
    EXPECT_EQ(Raised([&] { copy.CopyFrom(&copy); }).GetCode(), ArgErr);
}

TEST(HLPixMapCopies, CopyRectClipsToTheRightAndBottom)
{
    HLPixMap source;
    PixGeoFill(source, 6, 4, kRGB, 1);
    HLPixMap part;
    // Columns 4 to 8 are requested but the source ends at 5, so the width becomes 2; rows 1 and 2
    // both exist, so the height stays 2.
    part.CopyRect(&source, 4, 1, 5, 2);
    ASSERT_EQ(part.GetWidth(), 2);
    ASSERT_EQ(part.GetHeight(), 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
            EXPECT_EQ(PixGeoPixel(part, x, y), PixGeoPixel(source, 4 + x, 1 + y)) << x << "," << y;
    // A corner exactly on the right edge is no error: the result is empty and replaces the earlier
    // content of part.
    part.CopyRect(&source, 6, 0, 3, 3);
    EXPECT_EQ(part.GetWidth(), 0);
    // A negative corner is refused rather than reading before the rows.
    EXPECT_EQ(Raised([&] { part.CopyRect(&source, -1, 0, 2, 2); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { part.CopyRect(&source, 0, -1, 2, 2); }).GetCode(), IndexError);
}

TEST(HLPixMapCopies, PasteRectChangesExactlyItsPixels)
{
    HLPixMap map, patch;
    map.Allocate(4, 4, kRGB, 1, 0, 0);
    patch.Allocate(3, 3, kRGB, 1, 0, 200);
    // The arguments are the corner in the patch, the size, then the corner in the map. Unlike
    // CopyRect, nothing is clipped: below, 2 + 2 exceeds the patch's 3 columns and 3 + 2 the map's
    // 4, and both raise IndexError.
    map.PasteRect(&patch, 1, 1, 2, 2, 1, 1);
    const std::vector<uint8_t> bytes = PixGeoBytes(map);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
                EXPECT_EQ(bytes[size_t((y * 4 + x) * 3 + c)], inside ? 200 : 0) << x << "," << y;
            }
    // Outside either map, or another layout.
    EXPECT_EQ(Raised([&] { map.PasteRect(&patch, 2, 0, 2, 2, 0, 0); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { map.PasteRect(&patch, 0, 0, 2, 2, 3, 0); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { map.PasteRect(&patch, 0, 0, 2, 2, -1, 0); }).GetCode(), IndexError);
    HLPixMap gray;
    gray.Allocate(2, 2, kGray, 1, 0, 0);
    EXPECT_EQ(Raised([&] { map.PasteRect(&gray, 0, 0, 1, 1, 0, 0); }).GetCode(), FormatErr);
}

TEST(HLPixMapCopies, CombineModes)
{
    // Position: at (-1, -1) the first column and row are left out; beyond the edge nothing.
    HLPixMap map, source;
    map.Allocate(3, 3, kRGB, 1, 0, 0);
    source.Allocate(2, 2, kRGB, 1, 0, 0);
    uint8_t* p = source.GetAllDataWrite();
    for (int32_t i = 0; i < 12; ++i)
        p[i] = uint8_t(10 * (i / 3 + 1));  // pixels 10, 20 / 30, 40
    source.Unlock();
    // Only source pixel (1, 1) lands inside, at (0, 0). Its bytes are 9 to 11 of the source, so
    // they hold 10 * (9 / 3 + 1) = 40.
    map.Combine(-1, -1, &source, 0);
    std::vector<uint8_t> bytes = PixGeoBytes(map);
    EXPECT_EQ(bytes[0], 40);
    for (size_t i = 3; i < bytes.size(); ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    map.Combine(3, 0, &source, 0);
    EXPECT_EQ(PixGeoBytes(map), bytes);

    // White onto black: minimum black, maximum white, mean grey; mode above 9 pastes unconverted.
    struct Case
    {
        int32_t mode;
        double want;
    };
    for (const Case& c : {Case{1, 0}, Case{2, 255}, Case{3, 127.5}, Case{10, 255}, Case{4, 255}}) {
        HLPixMap black, white;
        black.Allocate(2, 2, kRGB, 1, 0, 0);
        white.Allocate(1, 1, kRGB, 1, 0, 255);
        black.Combine(1, 1, &white, c.mode);
        const HLVector v = black.GetPixel(1, 1);
        // An 8-bit channel cannot hold the mean 127.5, so the tolerance of 0.5 accepts both 127
        // and 128.
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_NEAR(v.At(k), c.want, 0.5) << c.mode;
        EXPECT_EQ(black.GetPixel(0, 0).At(0), 0) << c.mode;
    }
    // Mode 6 scales the destination by the source's grey amount: white is no ink, so black.
    HLPixMap cmyk, white;
    cmyk.Allocate(1, 1, kCMYK, 1, 0, 255);
    white.Allocate(1, 1, kRGB, 1, 0, 255);
    cmyk.Combine(0, 0, &white, 6);
    EXPECT_NEAR(cmyk.GetPixel(0, 0).At(0), 0, 0.5);
    // Mode 6 has already changed the pixel, so it is allocated afresh with full ink, which mode 7
    // must leave at 100.
    cmyk.Allocate(1, 1, kCMYK, 1, 0, 255);
    cmyk.Combine(0, 0, &white, 7);
    EXPECT_NEAR(cmyk.GetPixel(0, 0).At(0), 100, 0.5);
}

TEST(HLPixMapGeometry, TurnsFlipsAndTransposition)
{
    HLPixMap source;
    PixGeoFill(source, 3, 2, kRGB, 1);
    source.SetResolutionX(100);
    source.SetResolutionY(200);
    HLPixMap right;
    right.CopyFrom(&source);
    right.RotateRight();
    ASSERT_EQ(right.GetWidth(), 2);
    ASSERT_EQ(right.GetHeight(), 3);
    // The resolutions swap along with the sides, since the old vertical axis is now the horizontal
    // one.
    EXPECT_EQ(right.GetResolutionX(), 200);
    EXPECT_EQ(right.GetResolutionY(), 100);
    HLPixMap left;
    left.CopyFrom(&source);
    left.RotateLeft();
    ASSERT_EQ(left.GetWidth(), 2);
    // Every pixel against the quarter-turn formulas.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 2; ++x) {
            EXPECT_EQ(PixGeoPixel(right, x, y), PixGeoPixel(source, y, 1 - x)) << x << "," << y;
            EXPECT_EQ(PixGeoPixel(left, x, y), PixGeoPixel(source, 2 - y, x)) << x << "," << y;
        }
    // These fixed corners back up the formulas: a right turn brings the bottom left pixel to the
    // top left, a left turn the top right one.
    EXPECT_EQ(PixGeoPixel(right, 0, 0), PixGeoPixel(source, 0, 1));
    EXPECT_EQ(PixGeoPixel(left, 0, 0), PixGeoPixel(source, 2, 0));

    // Half turn, flips, one row; 16-bit pixels move whole.
    for (int32_t format : {1, 2}) {
        HLPixMap map;
        PixGeoFill(map, 5, 3, kCMYK, format);
        const std::vector<uint8_t> before = PixGeoBytes(map);
        map.Rotate180();
        // The map is already turned, so the expected pixel comes from a freshly filled twin; (4,
        // 2) is the last pixel of 5 x 3.
        EXPECT_EQ(PixGeoPixel(map, 0, 0), [&] {
            HLPixMap ref;
            PixGeoFill(ref, 5, 3, kCMYK, format);
            return PixGeoPixel(ref, 4, 2);
        }());
        map.Rotate180();
        EXPECT_EQ(PixGeoBytes(map), before);
        // Both flips together equal a half turn, so the Rotate180 after them must restore the
        // original bytes.
        map.FlipHorizontal();
        map.FlipVertical();
        map.Rotate180();
        EXPECT_EQ(PixGeoBytes(map), before);
    }
    HLPixMap row;
    PixGeoFill(row, 4, 1, kRGB, 1);
    const std::vector<uint8_t> rowBytes = PixGeoBytes(row);
    row.FlipVertical();
    EXPECT_EQ(PixGeoBytes(row), rowBytes);

    // Format 10 moves by size and comes out as format 1; Rotate180 refuses it.
    HLPixMap odd;
    PixGeoFill(odd, 3, 2, kCMYK, 10);
    const std::vector<uint8_t> oddBytes = PixGeoBytes(odd);
    odd.Transpose();
    EXPECT_EQ(odd.GetFormat(), 1);
    EXPECT_EQ(odd.GetWidth(), 2);
    odd.Transpose();
    EXPECT_EQ(PixGeoBytes(odd), oddBytes);
    // A new map is needed because Transpose has turned the first one into format 1, which would
    // not show the refusal.
    HLPixMap odd2;
    PixGeoFill(odd2, 3, 2, kCMYK, 10);
    EXPECT_EQ(Raised([&] { odd2.Rotate180(); }).GetCode(), FormatErr);
    HLPixMap empty;
    EXPECT_EQ(Raised([&] { empty.Transpose(); }).GetCode(), FormatErr);
}

TEST(HLPixMapGeometry, FileStorageGivesTheSameResults)
{
    // Limit 0 puts every storage, intermediate images included, into temporary files.
    auto run = [](uint32_t limit) {
        HLPixMap map;
        // Set before the fill, so that the first allocation already follows the limit.
        map.SetAllocationLimit(limit);
        PixGeoFill(map, 23, 17, kRGB, 1);
        map.Rotate180();
        map.RotateRight();
        map.Resize(30, 11, 5, nullptr);
        map.Blur(2, 1, nullptr);
        map.ApplyChannel(1, 1.0, 3, 2.0);
        map.ConvertFormat(2);
        map.FlipHorizontal();
        HLPixMap part;
        // The crop is a map of its own and its storage is the one reported, so it gets the limit
        // too.
        part.SetAllocationLimit(limit);
        part.CopyRect(&map, 3, 2, 10, 5);
        return std::make_pair(dynamic_cast<HLPixMapDataFile*>(part.GetData()) != nullptr, PixGeoBytes(part));
    };
    const auto inFiles = run(0);
    const auto inMemory = run(1000000);
    // Without these two checks both runs could use the same kind of storage, and the equal bytes
    // would prove nothing.
    EXPECT_TRUE(inFiles.first);
    EXPECT_FALSE(inMemory.first);
    EXPECT_EQ(inFiles.second, inMemory.second);
}
