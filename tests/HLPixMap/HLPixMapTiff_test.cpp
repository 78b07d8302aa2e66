#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLError.h"
#include "HLCore/HLHeapPeak.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLScratchFolder.h"
#include "HLIO/HLWriteFailures.h"
#include "HLPixMap/HLPixMapTiff.h"
#include "HLTools/HLDebug.h"
#include "HLPixMapTestClasses.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;
using HLPixMapTest::Bytes;

using HLPixMapTest::AllBytes;
using HLPixMapTest::FileBytes;
using HLPixMapTest::FillPattern;
using HLPixMapTest::PutFile;
using HLPixMapTest::HaveImageMagick;
using HLPixMapTest::ToolOutput;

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
        FillPattern(map, 97, 300, c.type, c.format);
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
        EXPECT_TRUE(AllBytes(back) == AllBytes(map));
        ASSERT_NE(back.GetProfile(true), nullptr);
        EXPECT_EQ(back.GetProfile(true)->GetHeader()->colorSpace, HLFourCharCode(c.space));
    }
    // A folder that is not there: the file layer's error, before libtiff is asked.
    HLPixMapTiff small;
    FillPattern(small, 3, 3, kRGB, 1);
    const HLError unwritable =
        Raised([&] { small.Write(HLFileSpec(scratch.Path("no/such/folder/x.tif").c_str()), nullptr); });
    EXPECT_NE(unwritable.GetCode(), FormatErr);
    EXPECT_NE(unwritable.GetCode(), 0);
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
        PutFile(path, GreyFile(3, 2, photometric, data, 6));
        HLPixMapTiff map;
        map.Read(HLFileSpec(path.c_str()), nullptr);
        Bytes expected = data;
        if (photometric == 1)
            for (uint8_t& v : expected)
                v = uint8_t(255 - v);
        EXPECT_TRUE(AllBytes(map) == expected) << photometric;
        EXPECT_DOUBLE_EQ(map.GetResolutionX(), 72);
    }
    // The writer stores grey as MinIsWhite: the photometric field holds 0.
    HLPixMapTiff map;
    FillPattern(map, 4, 4, kGray, 1);
    map.Write(HLFileSpec(path.c_str()), nullptr);
    Bytes written = FileBytes(path);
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
    PutFile(path, GreyFile(60000, 60000, 0, Bytes(6, 1), 6));
    HLPixMapTiff map;
    const HLError huge = Raised([&] { map.Read(HLFileSpec(path.c_str()), nullptr); });
    EXPECT_EQ(huge.GetCode(), FormatErr);
    EXPECT_EQ(map.GetWidth(), 0);
    // The same claim with coded strips is checked against the decoders' bound of their bytes.
    for (uint32_t compression : {8u, 32773u, 32946u}) {
        Bytes file = GreyFile(60000, 60000, 0, Bytes(6, 1), 6);
        // The compression entry (the fourth) holds its value inline.
        const size_t value = 8 + 2 + 12 * 3 + 8;
        file[value] = uint8_t(compression);
        file[value + 1] = uint8_t(compression >> 8);
        PutFile(path, file);
        const HLError error = Raised([&] { map.Read(HLFileSpec(path.c_str()), nullptr); });
        EXPECT_EQ(error.GetCode(), FormatErr) << compression;
        EXPECT_NE(std::string(error.GetDetail()).find("strips can hold"), std::string::npos) << error.GetDetail();
        EXPECT_EQ(map.GetWidth(), 0);
    }
    // A file that is not there raises the file layer's error, not a format error.
    const HLError missing = Raised([&] { map.Read(HLFileSpec(scratch.Path("missing.tif").c_str()), nullptr); });
    EXPECT_NE(missing.GetCode(), FormatErr);
    EXPECT_NE(missing.GetCode(), 0);
    // A strip byte count beyond the end of the file, and a directory offset beyond it.
    PutFile(path, GreyFile(3, 2, 0, Bytes(6, 1), 600));
    EXPECT_EQ(Raised([&] { map.Read(HLFileSpec(path.c_str()), nullptr); }).GetCode(), FormatErr);
    PutFile(path, Bytes{'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0});
    EXPECT_EQ(Raised([&] { map.Read(HLFileSpec(path.c_str()), nullptr); }).GetCode(), FormatErr);
    PutFile(path, Bytes{'X', 'X', 42, 0, 8, 0, 0, 0});
    EXPECT_EQ(Raised([&] { map.Read(HLFileSpec(path.c_str()), nullptr); }).GetCode(), FormatErr);

    // Every truncation and a sweep of overwritten bytes of valid files, each coding: data or an
    // engine error, nothing else.
    for (int32_t compression : {0, 1, 2}) {
        HLPixMapTiff good;
        FillPattern(good, 9, 7, kRGB, 2);
        good.SetCompression(compression);
        const std::string goodPath = scratch.Path("good.tif");
        good.Write(HLFileSpec(goodPath.c_str()), nullptr);
        const Bytes original = FileBytes(goodPath);
        for (size_t cut = 0; cut < original.size(); cut += 17) {
            PutFile(path, Bytes(original.begin(), original.begin() + long(cut)));
            HLPixMapTiff back;
            EXPECT_NE(Raised([&] { back.Read(HLFileSpec(path.c_str()), nullptr); }).GetCode(), 0) << cut;
        }
        for (size_t at = 0; at < original.size(); at += 13) {
            Bytes damaged = original;
            damaged[at] ^= 0xA5;
            PutFile(path, damaged);
            HLPixMapTiff back;
            try {
                back.Read(HLFileSpec(path.c_str()), nullptr);
            } catch (const HLError&) {
            }
        }
    }
}

TEST(HLPixMapTiff, LibtiffAllocatesWithinTheDecodeBound)
{
    // A directory of 438 bytes whose entries make libtiff ask for a megabyte while it reads them.
    const std::string path = TestDataFolder() + "/hostile/tiff_directory_1mib.tif";
    const int64_t size = int64_t(FileBytes(path).size());
    ASSERT_EQ(size, 438);
    HLPixMapTiff map;
    HLError error;
    const int64_t peak = HLHeapPeakDuring([&] { error = Raised([&] { map.Read(HLFileSpec(path.c_str()), nullptr); }); });
    EXPECT_EQ(error.GetCode(), FormatErr);
    EXPECT_LE(peak, HLHeapBoundFor(size));
    EXPECT_EQ(map.GetWidth(), 0);
}

}  // namespace

namespace {

// ImageMagick, an independent reader, finds the size, depth, colour space and resolution the
// engine wrote.
TEST(HLPixMapTiff, IdentifyReportsWhatWasWritten)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    HLScratchFolder scratch;
    struct Case {
        HLColorType type;
        int32_t format;
        int32_t compression;
        const char* expected;
    } cases[] = {
        {kGray, 1, 0, "37 23 8 Gray 300 200 PixelsPerInch"},
        {kGray, 2, 1, "37 23 16 Gray 300 200 PixelsPerInch"},
        {kRGB, 1, 2, "37 23 8 sRGB 300 200 PixelsPerInch"},
        {kRGB, 2, 1, "37 23 16 sRGB 300 200 PixelsPerInch"},
        {kCMYK, 1, 0, "37 23 8 CMYK 300 200 PixelsPerInch"},
        {kCMYK, 2, 2, "37 23 16 CMYK 300 200 PixelsPerInch"},
        // ImageMagick names every separated image CMYK.
        {HLColorTypeForInks(6), 1, 1, "37 23 8 CMYK 300 200 PixelsPerInch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        HLPixMapTiff map;
        FillPattern(map, 37, 23, c.type, c.format);
        map.SetResolutionX(300);
        map.SetResolutionY(200);
        map.SetCompression(c.compression);
        const std::string path = scratch.Path("identify.tif");
        map.Write(HLFileSpec(path.c_str()), nullptr);
        EXPECT_EQ(ToolOutput("identify -format '%w %h %z %[colorspace] %x %y %U' '" + path + "'"), c.expected);
    }
}

// Files ImageMagick writes in forms the engine's writer does not make (LZW, tiles, MinIsBlack
// grey, big-endian) read as ImageMagick itself decodes them.
TEST(HLPixMapTiff, ReadsWhatLibtiffDecodes)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    HLScratchFolder scratch;
    const std::string path = scratch.Path("foreign.tif");
    const std::string raw = scratch.Path("foreign.raw");
    struct Case {
        const char* options;
        HLColorType type;
        const char* rawKind;
        bool inverted;
        int32_t depth;
    } cases[] = {
        {"-compress LZW", kRGB, "rgb", false, 8},
        {"-compress LZW -define tiff:tile-geometry=16x16", kRGB, "rgb", false, 8},
        {"-colorspace Gray -compress Zip -define tiff:endian=msb", kGray, "gray", true, 8},
        {"-colorspace CMYK -compress None -define tiff:rows-per-strip=3", kCMYK, "cmyk", false, 8},
        {"-compress LZW -define tiff:endian=msb -define tiff:predictor=2", kRGB, "rgb", false, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string depth = std::to_string(c.depth);
        ASSERT_EQ(std::system(("convert -size 41x27 gradient:red-blue -depth " + depth + " " + c.options + " '" +
                               path + "' 2>/dev/null").c_str()),
                  0);
        // The raw samples as the pixel map holds them: 16-bit ones little-endian.
        ASSERT_EQ(std::system(("convert '" + path + "' -depth " + depth + " -endian LSB " + c.rawKind + ":'" + raw +
                               "' 2>/dev/null").c_str()),
                  0);
        Bytes expected = FileBytes(raw);
        if (c.inverted)
            for (uint8_t& v : expected)
                v = uint8_t(255 - v);
        HLPixMapTiff map;
        map.Read(HLFileSpec(path.c_str()), nullptr);
        EXPECT_EQ(map.GetColorType(), c.type);
        EXPECT_EQ(map.GetFormat(), c.depth / 8);
        EXPECT_EQ(map.GetWidth(), 41);
        EXPECT_EQ(map.GetHeight(), 27);
        EXPECT_TRUE(AllBytes(map) == expected);
    }
}

// libtiff's own messages: an error is raised with libtiff's text and nothing reaches stderr; a
// warning goes to the pixel maps' debug channel.
TEST(HLPixMapTiff, LibtiffMessagesBecomeErrorsAndDebugOutput)
{
    HLScratchFolder scratch;
    const std::string path = scratch.Path("messages.tif");
    PutFile(path, Bytes{'I', 'I', 44, 0, 8, 0, 0, 0, 0, 0, 0, 0});
    HLPixMapTiff map;
    ::testing::internal::CaptureStderr();
    const HLError error = Raised([&] { map.Read(HLFileSpec(path.c_str()), nullptr); });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(error.GetCode(), FormatErr);
    // libtiff names the version it expected.
    EXPECT_NE(std::string(error.GetDetail()).find("version"), std::string::npos) << error.GetDetail();

    // A tag libtiff does not know draws a warning; the image still reads.
    TiffBuilder b;
    b.entries = {{256, 4, 1, 2}, {257, 4, 1, 1}, {258, 3, 1, 8},  {259, 3, 1, 1},     {262, 3, 1, 0},
                 {273, 4, 1, 0}, {277, 3, 1, 1}, {278, 4, 1, 1}, {279, 4, 1, 2}, {65000, 3, 1, 7}};
    b.entries[5][3] = b.DataOffset();
    PutFile(path, b.Finish(Bytes{3, 4}));
    const std::string log = scratch.Path("channel8.txt");
    const bool wasOn = HLDebugIsChannelOn(8);
    HLDebugSetChannelFile(8, HLString(log.c_str()));
    HLDebugSetChannelOn(8, true);
    ::testing::internal::CaptureStderr();
    map.Read(HLFileSpec(path.c_str()), nullptr);
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    HLDebugSetChannelOn(8, wasOn);
    HLDebugSetChannelFile(8, HLString());
    EXPECT_EQ(stderrText, "");
    EXPECT_TRUE(AllBytes(map) == (Bytes{3, 4}));
    EXPECT_NE(HLScratchFolder::Read(log).find("65000"), std::string::npos) << HLScratchFolder::Read(log);
}

}  // namespace

namespace {

// An image is written whole or not at all: a failed write names the file and the reason and
// leaves the older file as it was; a write over a file gives the bytes of a new one, which
// ImageMagick reads as what was written.
TEST(HLPixMapTiff, WritesWholeFilesOrLeavesTheOlderOne)
{
    HLScratchFolder scratch;
    const int32_t compressions[] = {0, 1, 2};
    for (int32_t compression : compressions) {
        SCOPED_TRACE("compression " + std::to_string(compression));
        HLPixMapTiff map;
        FillPattern(map, 97, 300, kRGB, 1);
        map.SetCompression(compression);
        const auto save = [&](const std::string& path) { map.Write(HLFileSpec(path.c_str()), nullptr); };
        for (const HLWriteFailureCase& c : kHLReplacingWriteFailures) {
            SCOPED_TRACE(c.name);
            HLExpectFailedSave(scratch, c.how, "older.tif", "an older picture", save);
        }
        HLExpectSaveReplaces(scratch, "saved.tif", save);
        if (HaveImageMagick()) {
            EXPECT_EQ(ToolOutput("identify -format '%w %h %z %[colorspace]' '" + scratch.Path("saved.tif") + "'"),
                      "97 300 8 sRGB");
        }
    }
}

}  // namespace
