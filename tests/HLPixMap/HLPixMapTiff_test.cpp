#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLScratchFolder.h"
#include "HLPixMap/HLPixMapTiff.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;
using Bytes = std::vector<uint8_t>;

Bytes TiffFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TiffPutFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes TiffPixels(HLPixMap& map)
{
    const uint8_t* p = map.GetAllData();
    Bytes bytes(p, p + map.GetImageBytes());
    map.Unlock();
    return bytes;
}

// Runs, literals and every byte value, so that each coding has work to do.
void TiffPattern(HLPixMap& map, int32_t width, int32_t height, HLColorType type, int32_t format)
{
    map.Allocate(width, height, type, format, 0, 0);
    uint8_t* p = map.GetAllDataWrite();
    for (int64_t i = 0; i < map.GetImageBytes(); ++i)
        p[i] = static_cast<uint8_t>((i / 5) % 3 == 0 ? 17 : (i * 37 + i / 61) & 0xFF);
    map.Unlock();
}

// A little-endian file of one directory; entries are (tag, type, count, value or offset).
struct TiffBuilder
{
    Bytes bytes{'I', 'I', 42, 0, 8, 0, 0, 0};
    std::vector<std::array<uint32_t, 4>> entries;
    void Put32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    }
    Bytes Finish(const Bytes& data)
    {
        bytes.push_back(uint8_t(entries.size()));
        bytes.push_back(0);
        for (const auto& e : entries) {
            bytes.push_back(uint8_t(e[0]));
            bytes.push_back(uint8_t(e[0] >> 8));
            bytes.push_back(uint8_t(e[1]));
            bytes.push_back(0);
            Put32(e[2]);
            Put32(e[3]);
        }
        Put32(0);
        bytes.insert(bytes.end(), data.begin(), data.end());
        return bytes;
    }
    uint32_t DataOffset() const { return uint32_t(8 + 2 + 12 * entries.size() + 4); }
};

// A grey image of width x height 8-bit samples, MinIsBlack or MinIsWhite, one strip.
Bytes GreyFile(uint32_t width, uint32_t height, uint32_t photometric, const Bytes& data, uint32_t stripBytes)
{
    TiffBuilder b;
    b.entries = {{256, 4, 1, width},      {257, 4, 1, height}, {258, 3, 1, 8},          {259, 3, 1, 1},
                 {262, 3, 1, photometric}, {273, 4, 1, 0},     {277, 3, 1, 1},          {278, 4, 1, height},
                 {279, 4, 1, stripBytes}};
    b.entries[5][3] = b.DataOffset();
    return b.Finish(data);
}

TEST(HLPixMapTiff, WrittenImagesReadBackWithResolutionAndProfile)
{
    HLScratchFolder scratch;
    struct Case {
        HLColorType type;
        const char space[5];
        int32_t format;
        int32_t compression;
    } cases[] = {
        {kGray, "GRAY", 1, 0}, {kGray, "GRAY", 2, 1},      {kRGB, "RGB ", 1, 2}, {kRGB, "RGB ", 2, 0},
        {kCMYK, "CMYK", 1, 1}, {kCMYK, "CMYK", 2, 2},      {HLColorTypeForInks(6), "6CLR", 1, 0},
        {HLColorTypeForInks(6), "6CLR", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.space) + " format " + std::to_string(c.format) + " compression " +
                     std::to_string(c.compression));
        HLPixMapTiff map;
        // Tall enough for several strips.
        TiffPattern(map, 97, 300, c.type, c.format);
        map.SetResolutionX(300);
        map.SetResolutionY(300);
        map.SetCompression(c.compression);
        auto* profile = new HLICCProfile();
        profile->GetHeader()->deviceClass = HLFourCharCode("prtr");
        profile->GetHeader()->colorSpace = HLFourCharCode(c.space);
        map.SetProfile(profile, true);
        const std::string path = scratch.Path("round.tif");
        map.Write(HLFileSpec(path.c_str()), nullptr);

        HLPixMapTiff back;
        back.Read(HLFileSpec(path.c_str()), nullptr);
        EXPECT_EQ(back.GetColorType(), c.type);
        EXPECT_EQ(back.GetFormat(), c.format);
        EXPECT_EQ(back.GetWidth(), 97);
        EXPECT_EQ(back.GetHeight(), 300);
        EXPECT_DOUBLE_EQ(back.GetResolutionX(), 300);
        EXPECT_DOUBLE_EQ(back.GetResolutionY(), 300);
        EXPECT_TRUE(TiffPixels(back) == TiffPixels(map));
        ASSERT_NE(back.GetProfile(true), nullptr);
        EXPECT_EQ(back.GetProfile(true)->GetHeader()->colorSpace, HLFourCharCode(c.space));
    }
    HLPixMapTiff lab;
    lab.Allocate(2, 2, kLab, 1, 0, 0);
    EXPECT_EQ(Raised([&] { lab.Write(HLFileSpec(scratch.Path("lab.tif").c_str()), nullptr); }).GetCode(),
              UndefProc);
}

TEST(HLPixMapTiff, GreyIsInkAndMinIsBlackReadsInverted)
{
    HLScratchFolder scratch;
    const Bytes data{0, 10, 200, 255, 1, 2};
    const std::string path = scratch.Path("grey.tif");
    for (uint32_t photometric : {0u, 1u}) {
        TiffPutFile(path, GreyFile(3, 2, photometric, data, 6));
        HLPixMapTiff map;
        map.Read(HLFileSpec(path.c_str()), nullptr);
        Bytes expected = data;
        if (photometric == 1)
            for (uint8_t& v : expected)
                v = uint8_t(255 - v);
        EXPECT_TRUE(TiffPixels(map) == expected) << photometric;
        EXPECT_DOUBLE_EQ(map.GetResolutionX(), 72);
    }
    // The writer stores grey as MinIsWhite: the photometric field holds 0.
    HLPixMapTiff map;
    TiffPattern(map, 4, 4, kGray, 1);
    map.Write(HLFileSpec(path.c_str()), nullptr);
    Bytes written = TiffFileBytes(path);
    uint32_t ifd = written[4] | written[5] << 8 | written[6] << 16 | uint32_t(written[7]) << 24;
    ASSERT_LT(ifd + 2, written.size());
    bool found = false;
    for (uint32_t i = 0; i < written[ifd]; ++i) {
        const uint8_t* e = written.data() + ifd + 2 + 12 * i;
        if ((e[0] | e[1] << 8) == 262) {
            found = true;
            EXPECT_EQ(e[8], 0);
        }
    }
    EXPECT_TRUE(found);
}

TEST(HLPixMapTiff, HostileFilesRaiseFormatErrors)
{
    HLScratchFolder scratch;
    const std::string path = scratch.Path("bad.tif");
    // 60000 x 60000 pixels claimed with one strip of six bytes: refused before allocating.
    TiffPutFile(path, GreyFile(60000, 60000, 0, Bytes(6, 1), 6));
    HLPixMapTiff map;
    EXPECT_EQ(Raised([&] { map.Read(HLFileSpec(path.c_str()), nullptr); }).GetCode(), FormatErr);
    EXPECT_EQ(map.GetWidth(), 0);
    // A strip byte count beyond the end of the file, and a directory offset beyond it.
    TiffPutFile(path, GreyFile(3, 2, 0, Bytes(6, 1), 600));
    EXPECT_EQ(Raised([&] { map.Read(HLFileSpec(path.c_str()), nullptr); }).GetCode(), FormatErr);
    TiffPutFile(path, Bytes{'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0});
    EXPECT_EQ(Raised([&] { map.Read(HLFileSpec(path.c_str()), nullptr); }).GetCode(), FormatErr);
    TiffPutFile(path, Bytes{'X', 'X', 42, 0, 8, 0, 0, 0});
    EXPECT_EQ(Raised([&] { map.Read(HLFileSpec(path.c_str()), nullptr); }).GetCode(), FormatErr);

    // Every truncation and a sweep of overwritten bytes of valid files, each coding: data or an
    // engine error, nothing else.
    for (int32_t compression : {0, 1, 2}) {
        HLPixMapTiff good;
        TiffPattern(good, 9, 7, kRGB, 2);
        good.SetCompression(compression);
        const std::string goodPath = scratch.Path("good.tif");
        good.Write(HLFileSpec(goodPath.c_str()), nullptr);
        const Bytes original = TiffFileBytes(goodPath);
        for (size_t cut = 0; cut < original.size(); cut += 17) {
            TiffPutFile(path, Bytes(original.begin(), original.begin() + long(cut)));
            HLPixMapTiff back;
            EXPECT_NE(Raised([&] { back.Read(HLFileSpec(path.c_str()), nullptr); }).GetCode(), 0) << cut;
        }
        for (size_t at = 0; at < original.size(); at += 13) {
            Bytes damaged = original;
            damaged[at] ^= 0xA5;
            TiffPutFile(path, damaged);
            HLPixMapTiff back;
            try {
                back.Read(HLFileSpec(path.c_str()), nullptr);
            } catch (const HLError&) {
            }
        }
    }
}

}  // namespace
