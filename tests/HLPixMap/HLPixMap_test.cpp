/*
 * Checks the pixel map itself, apart from any file format: its geometry and sample formats, the
 * shared pixel storage, access by pixel and by rectangle, depth conversion and the errors for
 * misuse. A map first gets a size and format, and pixel access works only once storage has been
 * allocated. Whether that storage is memory or a file depends on the map's limit, which a new map
 * takes from a process-wide setting. Tests that change this setting put it back, or later tests
 * would run on other storage.
 */
#include <gtest/gtest.h>

#include <vector>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLGlobalData.h"
#include "HLPixMap/HLPixMap.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// The bytes of the whole image.
std::vector<uint8_t> AllBytes(HLPixMap& map)
{
    const uint8_t* p = map.GetAllData();
    std::vector<uint8_t> bytes(p, p + map.GetImageBytes());
    map.Unlock();
    return bytes;
}

// Puts back the process-wide default limit a test changed.
struct DefaultLimitRestorer
{
    ~DefaultLimitRestorer() { HLPixMap::SetDefaultAllocationLimit(0xFFFFFFFFu); }
};

}  // namespace

TEST(HLPixMapModel, NewMapAndAllocation)
{
    HLPixMap map;
    EXPECT_EQ(map.GetWidth(), 0);
    EXPECT_EQ(map.GetHeight(), 0);
    EXPECT_EQ(map.GetFormat(), 0);
    EXPECT_EQ(map.GetResolutionX(), 72.0);
    EXPECT_EQ(map.GetResolutionY(), 72.0);
    EXPECT_EQ(map.GetData(), nullptr);
    // Format 0 has no sample size, so there is no row length to compute.
    EXPECT_EQ(Raised([&] { map.GetRowBytes(); }).GetCode(), UndefProc);
    EXPECT_STREQ(map.GetClassName(), "HLPixMap");
    EXPECT_NE(map.DynamicCast("HLObject"), nullptr);

    map.Allocate(10, 5, kRGB, 1, 0, 0);
    EXPECT_EQ(map.GetChannels(), 3);
    EXPECT_EQ(AllBytes(map), std::vector<uint8_t>(150, 0));
    map.Allocate(10, 5, kRGB, 2, 0, 0);
    // Ten pixels of three 2-byte samples are 60 bytes a row, and five rows make 300. Pixel (3, 2)
    // then starts at 23 * 6 = 138.
    EXPECT_EQ(map.GetRowBytes(), 60);
    EXPECT_EQ(AllBytes(map), std::vector<uint8_t>(300, 0));
    EXPECT_EQ(map.GetPixelOffset(3, 2), (2 * 10 + 3) * 6);

    // SetData shares a storage with a reference of its own; format 0 stores 1.
    HLPixMapData* data = map.GetData();
    // GetData adds no reference, so the count of 2 is made up of the two maps. Clear gives back
    // only the reference of the map it is called on, and that map keeps its format.
    HLPixMap other;
    EXPECT_EQ(other.SetData(data, false, 0), 1);
    EXPECT_EQ(data->GetRefCount(), 2);
    other.Clear();
    EXPECT_EQ(data->GetRefCount(), 1);
    EXPECT_EQ(other.GetFormat(), 1);

    // SetSize sets geometry and format only and lets go of the old storage; data must not be used
    // from here on.
    map.SetSize(4, 4, kCMYK, 2);
    EXPECT_EQ(map.GetData(), nullptr);
    EXPECT_EQ(map.GetChannels(), 4);
}

TEST(HLPixMapModel, SampleSizes)
{
    // Only formats 2 and 11 take two bytes. Unknown formats raise an error instead of falling back
    // on a size, which would make every offset wrong.
    const struct {
        int32_t format;
        int32_t bytes;
    } cases[] = {{1, 1}, {2, 2}, {10, 1}, {11, 2}, {20, 1}, {30, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(HLPixMapBytesPerSample(c.format), c.bytes) << c.format;
    for (int32_t format : {0, 3, 12, -1})
        EXPECT_EQ(Raised([&] { HLPixMapBytesPerSample(format); }).GetCode(), UndefProc) << format;
}

TEST(HLPixMapModel, ImageSizeThatWrapsIsRefused)
{
    HLPixMap map;
    // 65536 x 65536 x 4 is 0 in 32 bits and 2^34 in 64: beyond what memory storage holds.
    EXPECT_EQ(Raised([&] { map.Allocate(65536, 65536, kCMYK, 1, 0, -1); }).GetCode(), MemFullErr);
    // A product beyond 64 bits.
    EXPECT_EQ(Raised([&] { map.Allocate(0x7FFFFFFF, 0x7FFFFFFF, kCMYK, 2, 0, -1); }).GetCode(), MemFullErr);
    // About 2^62 pixels of 8 bytes come to 2^65, more than a 64-bit count can hold. Neither
    // refusal leaves storage behind.
    EXPECT_EQ(map.GetData(), nullptr);
}

TEST(HLPixMapModel, PixelValuesRoundTrip)
{
    const struct {
        HLColorType type;
        HLVector value;
    } cases[] = {{kRGB, HLVector(3, kRGB, 255, 128, 0)}, {kLab, HLVector(3, kLab, 50, 20, -30)}};
    for (const auto& c : cases)
        for (int32_t format : {1, 2}) {
            HLPixMap map;
            map.Allocate(4, 3, c.type, format, 0, 0);
            // The last pixel of the last row is used, so a wrong row length or offset shows.
            map.SetPixel(3, 2, c.value);
            const HLVector back = map.GetPixel(3, 2);
            ASSERT_EQ(back.GetDim(), 3);
            EXPECT_EQ(back.GetColorType(), c.type);
            // The range of a colour type is looked up for the encoding of each depth, and the
            // error allowed is one code of that range.
            const int32_t encoding = format == 1 ? 1 : 2;
            const HLVector low = HLMinColorOfTypeEncoded(c.type, encoding);
            const HLVector high = HLMaxColorOfTypeEncoded(c.type, encoding);
            const double steps = format == 1 ? 255.0 : 65535.0;
            for (int32_t i = 0; i < 3; ++i)
                EXPECT_NEAR(back.At(i), c.value.At(i), (high.At(i) - low.At(i)) / steps)
                    << "format " << format << " channel " << i;
            // The neighbour is untouched.
            EXPECT_EQ(map.GetPixel(2, 2).At(0), map.GetPixel(0, 0).At(0));
        }
}

TEST(HLPixMapModel, PixelAccessErrors)
{
    HLPixMap map;
    // The size is known but no storage exists: pixel calls report the missing buffer, while
    // locking and unlocking fail with the general error.
    map.SetSize(4, 3, kRGB, 1);
    EXPECT_EQ(Raised([&] { map.GetPixel(0, 0); }).GetCode(), BufferError);
    EXPECT_EQ(Raised([&] { map.SetPixel(0, 0, HLVector(3, kRGB)); }).GetCode(), BufferError);
    EXPECT_EQ(Raised([&] { map.LockRead(0, 1); }).GetCode(), GeneralErr);
    EXPECT_EQ(Raised([&] { map.Unlock(); }).GetCode(), GeneralErr);
    map.Allocate(4, 3, kRGB, 1, 0, 0);
    // One step beyond each of the four sides; valid x runs from 0 to 3 and valid y from 0 to 2.
    for (auto [x, y] : {std::pair{4, 0}, std::pair{-1, 0}, std::pair{0, 3}, std::pair{0, -1}})
        EXPECT_EQ(Raised([&] { map.GetPixel(x, y); }).GetCode(), IndexError) << x << "," << y;

    // Format 10 has one byte per sample like format 1, but its samples cannot be read or written
    // as colours.
    map.Allocate(4, 3, kRGB, 10, 0, 0);
    EXPECT_EQ(Raised([&] { map.GetPixel(0, 0); }).GetCode(), FormatErr);
    EXPECT_EQ(Raised([&] { map.SetPixel(0, 0, HLVector(3, kRGB)); }).GetCode(), FormatErr);
    uint8_t buffer[3];
    EXPECT_EQ(Raised([&] { map.ReadRect8(0, 0, 1, 1, buffer); }).GetCode(), FormatErr);
}

TEST(HLPixMapModel, ConvertFormat)
{
    HLPixMap map;
    map.Allocate(3, 1, kGray, 1, 0, 0);
    const uint8_t bytes[] = {0, 128, 255};
    map.WriteRect8(0, 0, 3, 1, bytes);
    // Format 0 asks for no change: 8 bits stay 8 here, and 16 bits stay 16 further down.
    map.ConvertFormat(0);
    EXPECT_EQ(map.GetFormat(), 1);
    map.ConvertFormat(2);
    ASSERT_EQ(map.GetFormat(), 2);
    const auto* words = reinterpret_cast<const uint16_t*>(map.GetAllData());
    // Widening repeats the byte, which equals times 257: 128 is 0x80 and becomes 0x8080 = 32896,
    // and 255 reaches the full 65535.
    EXPECT_EQ(std::vector<uint16_t>(words, words + 3), (std::vector<uint16_t>{0, 32896, 65535}));
    map.Unlock();
    map.ConvertFormat(0);
    EXPECT_EQ(map.GetFormat(), 2);

    auto* out = reinterpret_cast<uint16_t*>(map.GetAllDataWrite());
    out[0] = 65535;
    out[1] = 32896;
    // 255 is 0x00FF. Narrowing keeps the high byte and so gives 0, where rounding 255 / 257 would
    // give 1.
    out[2] = 255;
    map.Unlock();
    map.ConvertFormat(1);
    EXPECT_EQ(AllBytes(map), (std::vector<uint8_t>{255, 128, 0}));

    // Even the request for no change is refused when the format cannot be converted.
    map.Allocate(3, 1, kGray, 10, 0, 0);
    EXPECT_EQ(Raised([&] { map.ConvertFormat(0); }).GetCode(), FormatErr);
}

TEST(HLPixMapModel, Rectangles8Bit)
{
    DefaultLimitRestorer restore;
    // Memory and file storage alike, 8- and 16-bit samples.
    for (uint32_t limit : {0xFFFFFFFFu, 0u})
        for (int32_t format : {1, 2}) {
            // The limit has to be set before the map is made, because a map takes over the default
            // when it is constructed.
            HLPixMap::SetDefaultAllocationLimit(limit);
            HLPixMap map;
            map.Allocate(5, 4, kRGB, format, 0, 0);
            // Two columns, three rows and three channels make 18 bytes. The rectangle at (3, 1)
            // ends exactly at the right and bottom edges of the 5 x 4 image, so an off-by-one in
            // the bounds check would refuse it.
            std::vector<uint8_t> rect(2 * 3 * 3);
            for (size_t i = 0; i < rect.size(); ++i)
                rect[i] = static_cast<uint8_t>(17 * i + 1);
            map.WriteRect8(3, 1, 2, 3, rect.data());
            std::vector<uint8_t> back(rect.size());
            map.ReadRect8(3, 1, 2, 3, back.data());
            EXPECT_EQ(back, rect) << "limit " << limit << " format " << format;
            // Starts at ones, so a read that stores nothing is not mistaken for a black pixel.
            uint8_t corner[3] = {1, 1, 1};
            map.ReadRect8(0, 0, 1, 1, corner);
            EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);

            // Outside the image nothing is touched.
            for (auto r : {std::vector<int32_t>{4, 0, 2, 1}, {0, 3, 1, 2}, {-1, 0, 1, 1}, {0, 0, -1, 1}})
                EXPECT_EQ(Raised([&] { map.ReadRect8(r[0], r[1], r[2], r[3], back.data()); }).GetCode(),
                          IndexError);
            // The first pixel (4, 3) is inside, but two columns from there need a sixth one.
            EXPECT_EQ(Raised([&] { map.WriteRect8(4, 3, 2, 2, rect.data()); }).GetCode(), IndexError);
        }
}

TEST(HLPixMapModel, AllocationLimitChoosesTheStorage)
{
    DefaultLimitRestorer restore;
    // The limit counts units of 1048576 bytes, and a size equal to it already goes to a file.
    // Limit 0 therefore sends even one byte to a file, and the largest value keeps the 3 MB case
    // in memory.
    const struct {
        uint32_t limit;
        uint64_t size;
        const char* storage;
    } cases[] = {{0u, 1, "HLPixMapDataFile"},
                 {0xFFFFFFFFu, 3u << 20, "HLPixMapDataMem"},
                 {1u, 1048575, "HLPixMapDataMem"},
                 {1u, 1048576, "HLPixMapDataFile"}};
    for (const auto& c : cases) {
        HLPixMap map;
        map.SetAllocationLimit(c.limit);
        // The explicit size decides the storage here, not the single pixel; the other tests pass 0
        // and get the size of the image.
        map.Allocate(1, 1, kGray, 1, c.size, -1);
        EXPECT_STREQ(map.GetData()->GetClassName(), c.storage) << c.limit << " " << c.size;
    }

    HLRemoveGlobal("DefaultAllocationLimit");
    {
        HLPixMap map;
        EXPECT_EQ(map.GetAllocationLimit(), 0xFFFFFFFFu);
    }
    // Making a map without the setting has stored the default, written as the signed number -1,
    // which is 0xFFFFFFFF when read as unsigned.
    EXPECT_EQ(HLGetGlobalString("DefaultAllocationLimit", "", false), "-1");
    HLSetGlobalInt("DefaultAllocationLimit", 7);
    // Each new map looks the setting up again, so a changed value counts from the next map on.
    EXPECT_EQ(HLPixMap().GetAllocationLimit(), 7u);
    HLPixMap::SetDefaultAllocationLimit(5);
    EXPECT_EQ(HLPixMap().GetAllocationLimit(), 5u);
    HLRemoveGlobal("DefaultAllocationLimit");
}

TEST(HLPixMapModel, BaseClassHasNoFileFormat)
{
    HLPixMap map;
    HLFileSpec spec;
    // Asking about streaming is answered with false, while the file operations below raise an
    // error until a derived class supplies them.
    EXPECT_FALSE(map.CanStream());
    EXPECT_EQ(Raised([&] { map.Read(spec, nullptr); }).GetCode(), UndefProc);
    EXPECT_EQ(Raised([&] { map.Write(spec, nullptr); }).GetCode(), UndefProc);
    EXPECT_EQ(Raised([&] { map.BeginRead(spec); }).GetCode(), UndefProc);
    EXPECT_EQ(Raised([&] { map.GetRowsPerStep(); }).GetCode(), UndefProc);
    EXPECT_EQ(Raised([&] { map.ReadRows(nullptr, 0, 1); }).GetCode(), UndefProc);
    EXPECT_EQ(Raised([&] { map.EndWrite(); }).GetCode(), UndefProc);
}
