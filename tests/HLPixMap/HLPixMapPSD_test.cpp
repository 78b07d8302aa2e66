#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <lcms2.h>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLScratchFolder.h"
#include "HLIO/HLWriteFailures.h"
#include "HLPixMap/HLPhotoShopImageResource.h"
#include "HLPixMap/HLPixMapPSD.h"
#include "HLPixMapTestClasses.h"
#include "HLTestSupport.h"
#include "HLTools/HLModuleMgr.h"

namespace {

using namespace HLColorTypes;
using HLPixMapTest::Bytes;

using HLPixMapTest::AllBytes;
using HLPixMapTest::FileBytes;
using HLPixMapTest::FillPattern;
using HLPixMapTest::PutFile;
using HLPixMapTest::TempPath;

// The big-endian bytes of a document, built field by field.
struct Doc
{
    Bytes b;
    Doc& U8(uint8_t v) { b.push_back(v); return *this; }
    Doc& U16(uint16_t v) { return U8(uint8_t(v >> 8)).U8(uint8_t(v)); }
    Doc& U32(uint32_t v) { return U16(uint16_t(v >> 16)).U16(uint16_t(v)); }
    Doc& Raw(const Bytes& v) { b.insert(b.end(), v.begin(), v.end()); return *this; }
    // Header up to and including an empty colour-mode section when palette is empty.
    static Doc Header(uint16_t channels, uint32_t height, uint32_t width, uint16_t depth, uint16_t mode,
                      uint16_t version = 1)
    {
        Doc d;
        d.Raw({'8', 'B', 'P', 'S'}).U16(version).Raw(Bytes(6, 0)).U16(channels).U32(height).U32(width).U16(depth).U16(mode);
        return d;
    }
    // Empty colour-mode data, resources and layers, then the compression.
    Doc& EmptySections(uint16_t compression)
    {
        return U32(0).U32(0).U32(0).U16(compression);
    }
};

HLObjectPtr<HLPixMapPSD> ReadDoc(const std::string& path)
{
    HLObjectPtr<HLPixMapPSD> map(new HLPixMapPSD, true);
    map->Read(HLFileSpec(path.c_str()), nullptr);
    return map;
}

HLObjectPtr<HLPixMapPSD> ReadBytes(const Bytes& bytes, const char* name)
{
    std::string path = TempPath(name);
    PutFile(path, bytes);
    HLObjectPtr<HLPixMapPSD> map = ReadDoc(path);
    std::remove(path.c_str());
    return map;
}

struct DefaultLimitRestorer
{
    ~DefaultLimitRestorer() { HLPixMap::SetDefaultAllocationLimit(0xFFFFFFFFu); }
};

}  // namespace

TEST(HLPixMapPSD, RoundTripsKeepBytesTypeAndResolution)
{
    const HLColorType sixColours = HLColorTypeForChannels(6);
    for (HLColorType type : {kGray, kRGB, kCMYK, kLab, sixColours})
        for (int32_t format : {1, 2})
            for (int32_t compression : {0, 1}) {
                SCOPED_TRACE(testing::Message() << std::hex << type << std::dec << " f" << format << " c" << compression);
                HLPixMapPSD map;
                FillPattern(map, 37, 5, type, format);
                map.SetCompression(compression);
                map.SetResolutionX(300);
                map.SetResolutionY(150);
                std::string path = TempPath("roundtrip.psd");
                map.Write(HLFileSpec(path.c_str()), nullptr);
                Bytes file = FileBytes(path);
                // The compression field says what was written: 16-bit data is always raw.
                HLObjectPtr<HLPixMapPSD> back = ReadDoc(path);
                std::remove(path.c_str());
                EXPECT_EQ(back->GetCompression(), format == 2 ? 0 : compression);
                EXPECT_EQ(back->GetColorType(), type);
                EXPECT_EQ(back->GetFormat(), format);
                EXPECT_EQ(back->GetWidth(), 37);
                EXPECT_EQ(back->GetHeight(), 5);
                EXPECT_EQ(back->GetResolutionX(), 300.0);
                EXPECT_EQ(back->GetResolutionY(), 150.0);
                EXPECT_EQ(AllBytes(*back), AllBytes(map));
                EXPECT_EQ(file[12 + 1], HLColorTypeChannels(type));
                EXPECT_EQ(file[23], 8 * format);
            }
}

TEST(HLPixMapPSD, WrittenLayoutByHand)
{
    // CMYK 2 x 1, 8 bits, raw at 72 dpi without resources: inverted planes.
    HLPixMapPSD cmyk;
    cmyk.Allocate(2, 1, kCMYK, 1, 0, 0);
    const uint8_t pixels[8] = {255, 0, 0, 0, 0, 128, 0, 64};
    std::memcpy(cmyk.GetAllDataWrite(), pixels, 8);
    cmyk.Unlock();
    cmyk.SetCompression(0);
    std::string path = TempPath("layout.psd");
    cmyk.Write(HLFileSpec(path.c_str()), nullptr);
    Bytes expected = Doc::Header(4, 1, 2, 8, 4).EmptySections(0).Raw({0, 255, 255, 127, 255, 255, 255, 191}).b;
    EXPECT_EQ(FileBytes(path), expected);
    EXPECT_EQ(cmyk.GetImageResources(), nullptr);

    // RGB 16 bits: big-endian samples, not inverted; compression 1 is written raw with the field 0.
    HLPixMapPSD rgb16;
    rgb16.Allocate(1, 1, kRGB, 2, 0, 0);
    uint16_t* s = reinterpret_cast<uint16_t*>(rgb16.GetAllDataWrite());
    s[0] = 0x1234;
    s[1] = 0xFFFE;
    s[2] = 0x0001;
    rgb16.Unlock();
    rgb16.Write(HLFileSpec(path.c_str()), nullptr);
    EXPECT_EQ(FileBytes(path), Doc::Header(3, 1, 1, 16, 3).EmptySections(0).Raw({0x12, 0x34, 0xFF, 0xFE, 0, 1}).b);

    // Grey 8 bits packed: a table of one count, then the PackBits row of 255 - v.
    HLPixMapPSD grey;
    grey.Allocate(5, 1, kGray, 1, 0, 0);
    const uint8_t g[5] = {0, 0, 0, 10, 20};
    std::memcpy(grey.GetAllDataWrite(), g, 5);
    grey.Unlock();
    grey.Write(HLFileSpec(path.c_str()), nullptr);
    EXPECT_EQ(FileBytes(path), Doc::Header(1, 1, 5, 8, 1).EmptySections(1).U16(5).Raw({0xFE, 255, 1, 245, 235}).b);

    // At 300 dpi a ResolutionInfo block is written and the created object stays attached.
    grey.SetResolutionX(300);
    grey.SetResolutionY(300);
    grey.Write(HLFileSpec(path.c_str()), nullptr);
    Bytes file = FileBytes(path);
    std::remove(path.c_str());
    ASSERT_NE(grey.GetImageResources(), nullptr);
    EXPECT_EQ(Bytes(file.begin() + 30, file.begin() + 34), (Bytes{0, 0, 0, 42}));
    EXPECT_EQ(Bytes(file.begin() + 34, file.begin() + 40), (Bytes{'8', 'B', 'I', 'M', 0x03, 0xED}));
}

TEST(HLPixMapPSD, ModesAndColourTypes)
{
    EXPECT_EQ(HLPSDModeForColorType(kGray), 1);
    EXPECT_EQ(HLPSDModeForColorType(kRGB), 3);
    EXPECT_EQ(HLPSDModeForColorType(kCMYK), 4);
    EXPECT_EQ(HLPSDModeForColorType(kCMY), 7);
    EXPECT_EQ(HLPSDModeForColorType(HLColorTypeForChannels(7)), 7);
    EXPECT_EQ(HLPSDModeForColorType(kLab), 9);
    ExpectError([] { HLPSDModeForColorType(kXYZ); }, UndefProc, 128);

    // Mode 4 with 5 channels: '5CLR', every channel inverted; with 4 channels 'CMYK'.
    Doc five = Doc::Header(5, 1, 1, 8, 4).EmptySections(0).Raw({255, 0, 10, 20, 30});
    HLObjectPtr<HLPixMapPSD> m5 = ReadBytes(five.b, "mode4_5.psd");
    EXPECT_EQ(m5->GetColorType(), HLColorTypeForChannels(5));
    EXPECT_EQ(AllBytes(*m5), (Bytes{0, 255, 245, 235, 225}));
    HLObjectPtr<HLPixMapPSD> m4 = ReadBytes(Doc::Header(4, 1, 1, 8, 4).EmptySections(0).Raw({255, 0, 10, 20}).b, "mode4_4.psd");
    EXPECT_EQ(m4->GetColorType(), kCMYK);
    EXPECT_EQ(AllBytes(*m4), (Bytes{0, 255, 245, 235}));

    // RGB with 4 channels: '4CLR' with "RGBX"; only channel 3 inverted; written back as mode 3.
    Doc rgbx = Doc::Header(4, 1, 1, 8, 3).EmptySections(0).Raw({10, 20, 30, 40});
    HLObjectPtr<HLPixMapPSD> m = ReadBytes(rgbx.b, "rgbx.psd");
    EXPECT_EQ(m->GetColorType(), HLNColorTypeForChannels(4));
    EXPECT_TRUE(m->GetInfo()->GetBool("RGBX", false));
    EXPECT_EQ(AllBytes(*m), (Bytes{10, 20, 30, 215}));
    m->SetCompression(0);
    std::string path = TempPath("rgbx_back.psd");
    m->Write(HLFileSpec(path.c_str()), nullptr);
    EXPECT_EQ(FileBytes(path), rgbx.b);

    // A multichannel document keeps its mode; 'CMY ' is written as mode 7; a CMYK-mode
    // document with five channels goes back as mode 4.
    m5->SetCompression(0);
    m5->Write(HLFileSpec(path.c_str()), nullptr);
    EXPECT_EQ(FileBytes(path), five.b);
    HLPixMapPSD cmy;
    cmy.Allocate(1, 1, kCMY, 1, 0, 0);
    cmy.Write(HLFileSpec(path.c_str()), nullptr);
    EXPECT_EQ(FileBytes(path)[25], 7);
    HLPixMapPSD xyz;
    xyz.Allocate(1, 1, kXYZ, 1, 0, 0);
    ExpectError([&] { xyz.Write(HLFileSpec(path.c_str()), nullptr); }, UndefProc, 128);
    std::remove(path.c_str());

    // Indexed: a 768-byte palette gives 8-bit RGB of the palette; another length a grey map.
    Bytes palette(768);
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i)] = uint8_t(i);
        palette[size_t(256 + i)] = uint8_t(255 - i);
        palette[size_t(512 + i)] = uint8_t(i / 2);
    }
    Doc indexed = Doc::Header(1, 1, 2, 8, 2).U32(768).Raw(palette).U32(0).U32(0).U16(0).Raw({3, 200});
    HLObjectPtr<HLPixMapPSD> rgb = ReadBytes(indexed.b, "indexed.psd");
    EXPECT_EQ(rgb->GetColorType(), kRGB);
    EXPECT_EQ(rgb->GetFormat(), 1);
    EXPECT_EQ(AllBytes(*rgb), (Bytes{3, 252, 1, 200, 55, 100}));
    {
        DefaultLimitRestorer restore;
        HLPixMap::SetDefaultAllocationLimit(0);
        HLObjectPtr<HLPixMapPSD> onFile = ReadBytes(indexed.b, "indexed_file.psd");
        EXPECT_STREQ(onFile->GetData()->GetClassName(), "HLPixMapDataFile");
        EXPECT_EQ(AllBytes(*onFile), (Bytes{3, 252, 1, 200, 55, 100}));
    }
    Doc shortPalette = Doc::Header(1, 1, 2, 8, 2).U32(6).Raw({1, 2, 3, 4, 5, 6}).U32(0).U32(0).U16(0).Raw({3, 200});
    HLObjectPtr<HLPixMapPSD> grey = ReadBytes(shortPalette.b, "indexed_short.psd");
    EXPECT_EQ(grey->GetColorType(), kGray);
    EXPECT_EQ(AllBytes(*grey), (Bytes{252, 55}));
}

TEST(HLPixMapPSD, HeaderErrorsAndLyingFiles)
{
    struct Case {
        const char* what;
        Bytes file;
        int32_t code;
        int32_t line;
    };
    Doc good = Doc::Header(1, 2, 3, 8, 1).EmptySections(0).Raw(Bytes(6, 9));
    Bytes badSignature = good.b;
    badSignature[3] = 'X';
    std::vector<Case> cases = {
        {"signature", badSignature, FormatErr, 752},
        {"version 3", Doc::Header(1, 2, 3, 8, 1, 3).EmptySections(0).Raw(Bytes(6)).b, FormatErr, 756},
        {"depth 1", Doc::Header(1, 2, 3, 1, 1).EmptySections(0).Raw(Bytes(6)).b, UndefProc, 783},
        {"mode 8", Doc::Header(1, 2, 3, 8, 8).EmptySections(0).Raw(Bytes(6)).b, UndefProc, 818},
        {"0 channels", Doc::Header(0, 2, 3, 8, 1).EmptySections(0).b, FormatErr, 770},
        {"57 channels", Doc::Header(57, 2, 3, 8, 7).EmptySections(0).b, FormatErr, 770},
        {"width 0", Doc::Header(1, 2, 0, 8, 1).EmptySections(0).b, FormatErr, 771},
        {"width 30001 v1", Doc::Header(1, 1, 30001, 8, 1).EmptySections(0).b, FormatErr, 771},
        {"height 300001 v2", Doc::Header(1, 300001, 1, 8, 1, 2).U32(0).U32(0).U32(0).U32(0).U16(0).b, FormatErr, 771},
        {"colour data beyond", Doc::Header(1, 2, 3, 8, 1).U32(0xFFFFFF00).b, FormatErr, 830},
        {"resources beyond", Doc::Header(1, 2, 3, 8, 1).U32(0).U32(100).Raw(Bytes(20)).b, FormatErr, 840},
        {"layers beyond", Doc::Header(1, 2, 3, 8, 1).U32(0).U32(0).U32(0x7FFFFFFF).Raw(Bytes(20)).b, FormatErr, 850},
        // A forged size: the raw data the header claims is not there.
        {"raw data short", Doc::Header(56, 30000, 30000, 16, 7).EmptySections(0).Raw(Bytes(100)).b, FormatErr, 860},
        {"row table beyond", Doc::Header(3, 30000, 30000, 8, 3).EmptySections(1).Raw(Bytes(100)).b, FormatErr, 865},
        // Counts that lie: beyond the file, or below two bytes per started 128 samples.
        {"row count beyond", Doc::Header(1, 1, 3, 8, 1).EmptySections(1).U16(400).Raw({2, 1, 2, 3}).b, FormatErr, 870},
        {"row count too small", Doc::Header(1, 1, 200, 8, 1).EmptySections(1).U16(2).Raw({0x81, 7, 0x81, 7}).b, FormatErr, 870},
        // Rows that decode shorter or longer than the width.
        {"row short", Doc::Header(1, 1, 3, 8, 1).EmptySections(1).U16(2).Raw({0xFF, 7}).b, FormatErr, 473},
        {"row long", Doc::Header(1, 1, 3, 8, 1).EmptySections(1).U16(2).Raw({0xFC, 7}).b, FormatErr, 471},
        {"literal long", Doc::Header(1, 1, 3, 8, 1).EmptySections(1).U16(5).Raw({3, 1, 2, 3, 4}).b, FormatErr, 470},
        {"literal cut", Doc::Header(1, 1, 3, 8, 1).EmptySections(1).U16(3).Raw({2, 1, 2}).b, FormatErr, 470},
        {"compression 2", Doc::Header(1, 2, 3, 8, 1).EmptySections(2).Raw(Bytes(6)).b, UndefProc, 540},
        {"packed 16 bits", Doc::Header(1, 1, 1, 16, 1).EmptySections(1).U16(2).Raw({0x01, 7, 7}).b, UndefProc, 472},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HLPixMapPSD map;
        std::string path = TempPath("bad.psd");
        PutFile(path, c.file);
        ExpectError([&] { map.Read(HLFileSpec(path.c_str()), nullptr); }, c.code, c.line);
        std::remove(path.c_str());
        // Nothing is allocated for a header the file cannot back.
        if (c.line >= 752 && c.line <= 870) {
            EXPECT_EQ(map.GetData(), nullptr);
        }
    }
}

TEST(HLPixMapPSD, EveryTruncationRaisesAnError)
{
    HLPixMapPSD map;
    FillPattern(map, 9, 3, kRGB, 1);
    map.SetResolutionX(300);
    map.SetResolutionY(300);
    std::string path = TempPath("trunc.psd");
    for (int32_t compression : {0, 1}) {
        map.SetCompression(compression);
        map.Write(HLFileSpec(path.c_str()), nullptr);
        Bytes whole = FileBytes(path);
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            PutFile(path, Bytes(whole.begin(), whole.begin() + cut));
            HLPixMapPSD back;
            HLError error = Raised([&] { back.Read(HLFileSpec(path.c_str()), nullptr); });
            EXPECT_NE(error.GetCode(), 0) << compression << " " << cut;
        }
    }
    std::remove(path.c_str());
}

TEST(HLPixMapPSD, LargeDocumentsAndSideSections)
{
    // Wider than 30000: version 2, 4-byte row counts, an 8-byte layer length.
    HLPixMapPSD wide;
    FillPattern(wide, 30001, 1, kGray, 1);
    std::string path = TempPath("wide.psb");
    wide.Write(HLFileSpec(path.c_str()), nullptr);
    EXPECT_EQ(wide.GetVersion(), 2);
    Bytes file = FileBytes(path);
    EXPECT_EQ(Bytes(file.begin() + 4, file.begin() + 6), (Bytes{0, 2}));
    // Colour data 0, resources 0, layers 0 in 8 bytes, compression 1, then one 4-byte count.
    EXPECT_EQ(Bytes(file.begin() + 26, file.begin() + 44), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    uint32_t count = (uint32_t(file[44]) << 24) | (uint32_t(file[45]) << 16) | (uint32_t(file[46]) << 8) | file[47];
    EXPECT_EQ(file.size(), 48 + count);
    HLObjectPtr<HLPixMapPSD> back = ReadDoc(path);
    EXPECT_EQ(back->GetVersion(), 2);
    EXPECT_EQ(AllBytes(*back), AllBytes(wide));

    // The first extra stream of kind 2 becomes the layer section and is skipped on reading;
    // unknown resource blocks travel along.
    HLPixMapPSD layered;
    FillPattern(layered, 4, 2, kCMYK, 1);
    HLObjectPtr<HLBuffer> layers(new HLBuffer, true);
    layers->Write("LAYERDATA", 9, nullptr);
    layered.AddExtra(1, nullptr, false);
    layered.AddExtra(2, layers.GetPtr(), false);
    HLObjectPtr<HLPhotoShopImageResource> resources(new HLPhotoShopImageResource, true);
    resources->SetBlockData(resources->AddBlock(1036, "thumb"), 5, "12345");
    layered.SetImageResources(resources.GetPtr(), false);
    layered.Write(HLFileSpec(path.c_str()), nullptr);
    file = FileBytes(path);
    const std::string text(file.begin(), file.end());
    EXPECT_NE(text.find(std::string("\0\0\0\x09LAYERDATA", 13)), std::string::npos);
    back = ReadDoc(path);
    std::remove(path.c_str());
    EXPECT_EQ(AllBytes(*back), AllBytes(layered));
    auto* backResources = dynamic_cast<HLPhotoShopImageResource*>(back->GetImageResources());
    ASSERT_NE(backResources, nullptr);
    EXPECT_EQ(backResources->GetBlockId(0), 1036);
    EXPECT_EQ(backResources->GetBlockId(1), 1005);
}

TEST(HLPixMapPSD, AttachedProfileTravelsInItsResourceBlock)
{
    // A 72 dpi map without resources but with a profile still gets a resource section: the
    // profile's file bytes in block 1039, which LittleCMS opens as the printer profile it is.
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    HLPixMapPSD map;
    FillPattern(map, 3, 2, kCMYK, 1);
    map.SetProfile(printer.Get(), false);
    const std::string path = TempPath("profile.psd");
    map.Write(HLFileSpec(path.c_str()), nullptr);
    HLObjectPtr<HLBuffer> expected(new HLBuffer, true);
    printer->Write(expected.Get(), 0, true, true);
    uint32_t size = 0;
    const uint8_t* bytes = expected->GetData(&size);
    auto* resources = dynamic_cast<HLPhotoShopImageResource*>(map.GetImageResources());
    ASSERT_NE(resources, nullptr);
    const int32_t block = resources->FindBlock(1039);
    ASSERT_GE(block, 0);
    EXPECT_EQ(resources->GetBlockName(block), HLString());
    ASSERT_EQ(resources->GetBlockSize(block), static_cast<int32_t>(size));
    EXPECT_EQ(std::memcmp(resources->GetBlockData(block), bytes, size), 0);
    cmsHPROFILE lcms = cmsOpenProfileFromMem(resources->GetBlockData(block), size);
    ASSERT_NE(lcms, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(lcms), cmsSigOutputClass);
    EXPECT_EQ(cmsGetColorSpace(lcms), cmsSigCmykData);
    cmsCloseProfile(lcms);

    // Reading attaches it again, with the same bytes.
    HLObjectPtr<HLPixMapPSD> back = ReadDoc(path);
    HLICCProfile* attached = back->GetProfile(true);
    ASSERT_NE(attached, nullptr);
    HLObjectPtr<HLBuffer> again(new HLBuffer, true);
    attached->Write(again.Get(), 0, true, true);
    uint32_t againSize = 0;
    const uint8_t* againBytes = again->GetData(&againSize);
    ASSERT_EQ(againSize, size);
    EXPECT_EQ(std::memcmp(againBytes, bytes, size), 0);
    EXPECT_EQ(AllBytes(*back), AllBytes(map));

    // A block that is no profile raises the profile reader's error, and no map is left half read.
    Bytes file = FileBytes(path);
    std::remove(path.c_str());
    const std::string text(file.begin(), file.end());
    const size_t at = text.find(std::string(reinterpret_cast<const char*>(bytes), 40));
    ASSERT_NE(at, std::string::npos);
    std::memset(&file[at], 0xEE, 40);
    EXPECT_THROW(ReadBytes(file, "badprofile.psd"), HLError);
}

TEST(HLPixMapPSD, RowWiseReadingAndWriting)
{
    HLPixMapPSD source;
    FillPattern(source, 19, 250, kCMYK, 1);
    const std::string whole = TempPath("whole.psd");
    source.Write(HLFileSpec(whole.c_str()), nullptr);
    const Bytes wholeFile = FileBytes(whole);

    // Strips of 100 rows equal a whole read.
    HLPixMapPSD strips;
    strips.BeginRead(HLFileSpec(whole.c_str()));
    EXPECT_TRUE(strips.GetInfo()->GetBool("SupportsStreaming", false));
    EXPECT_EQ(strips.GetRowsPerStep(), 100);
    Bytes rows(size_t(strips.GetImageBytes()), 0);
    for (int32_t r = 0; r < 250; r += 100) {
        int32_t n = std::min(100, 250 - r);
        strips.ReadRows(rows.data() + size_t(strips.GetRowOffset(r)), r, n);
    }
    strips.EndRead();
    EXPECT_EQ(rows, AllBytes(source));
    ExpectError([&] { strips.ReadRows(rows.data(), 0, 1); }, PtrInvalid, 1184);

    HLPixMapPSD allRows;
    allRows.BeginRead(HLFileSpec(whole.c_str()));
    allRows.SetRowsPerStep(33);
    allRows.ReadAllRows(nullptr);
    allRows.EndRead();
    EXPECT_EQ(AllBytes(allRows), AllBytes(source));

    // Strips written plus EndWrite give the file of Write.
    const std::string path = TempPath("strips.psd");
    source.BeginWrite(HLFileSpec(path.c_str()));
    const uint8_t* all = source.GetAllData();
    Bytes pixels(all, all + source.GetImageBytes());
    source.Unlock();
    for (int32_t r = 0; r < 250; r += 70)
        source.WriteRows(pixels.data() + size_t(source.GetRowOffset(r)), r, std::min(70, 250 - r));
    source.EndWrite();
    source.EndRead();
    EXPECT_EQ(FileBytes(path), wholeFile);

    // A raw document does not stream: ReadRows leaves the destination alone.
    source.SetCompression(0);
    source.Write(HLFileSpec(path.c_str()), nullptr);
    HLPixMapPSD raw;
    raw.BeginRead(HLFileSpec(path.c_str()));
    EXPECT_FALSE(raw.GetInfo()->GetBool("SupportsStreaming", true));
    Bytes untouched(size_t(raw.GetRowBytes()), 0x5A);
    raw.ReadRows(untouched.data(), 0, 1);
    EXPECT_EQ(untouched, Bytes(size_t(raw.GetRowBytes()), 0x5A));
    raw.EndRead();
    ExpectError([&] { source.BeginWrite(HLFileSpec(path.c_str())); source.WriteRows(pixels.data(), 0, 1); },
                UndefProc, 1005);
    source.EndRead();
    std::remove(path.c_str());
    std::remove(whole.c_str());
}

TEST(HLPixMapPSD, FileStorageUsesTheRowOrderedCoders)
{
    DefaultLimitRestorer restore;
    HLPixMapPSD source;
    FillPattern(source, 23, 40, kRGB, 1);
    const std::string packed = TempPath("fs_packed.psd");
    const std::string raw = TempPath("fs_raw.psd");
    source.Write(HLFileSpec(packed.c_str()), nullptr);
    source.SetCompression(0);
    source.Write(HLFileSpec(raw.c_str()), nullptr);
    const Bytes expected = AllBytes(source);

    HLPixMap::SetDefaultAllocationLimit(0);
    for (const std::string& path : {packed, raw}) {
        HLPixMapPSD back;
        back.Read(HLFileSpec(path.c_str()), nullptr);
        ASSERT_NE(back.GetData(), nullptr);
        EXPECT_STREQ(back.GetData()->GetClassName(), "HLPixMapDataFile");
        EXPECT_EQ(AllBytes(back), expected);
        // Written again from file storage (the row-ordered writer): the same file.
        const std::string again = TempPath("fs_again.psd");
        back.Write(HLFileSpec(again.c_str()), nullptr);
        EXPECT_EQ(FileBytes(again), FileBytes(path));
        std::remove(again.c_str());
    }
    std::remove(packed.c_str());
    std::remove(raw.c_str());
}

TEST(HLPixMapPSD, RegisteredByName)
{
    EXPECT_EQ(HLRegisterPixMapPSD(nullptr), 0);
    static int calls;
    static std::string registered;
    calls = 0;
    registered.clear();
    auto record = [](void* (*create)(intptr_t), void (*release)(void*), const char* name, const char* description) {
        ++calls;
        registered = std::string(name) + "/" + description;
        EXPECT_EQ(release, nullptr);
        void* made = create(0);
        ASSERT_NE(made, nullptr);
        static_cast<HLPixMapPSD*>(made)->Release();
    };
    EXPECT_EQ(HLRegisterPixMapPSD(record), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(registered, "PixMapPSD/HLPixMap");

    // The engine's own manager knows the class from its start.
    void* instance = HLCreateModule("PixMapPSD");
    ASSERT_NE(instance, nullptr);
    HLPixMapPSD* map = static_cast<HLPixMapPSD*>(instance);
    EXPECT_STREQ(map->GetClassName(), "HLPixMapPSD");
    EXPECT_EQ(map->GetCompression(), 1);
    EXPECT_EQ(map->GetDocumentMode(), -1);
    EXPECT_EQ(map->GetVersion(), 1);
    map->Release();
}

TEST(HLPixMapPSD, ForeignPackedDocumentWithLayerSection)
{
    // CMYK 2 x 1, packed, 300 dpi, with a layer section to skip: laid out by hand after the
    // public description of the format (planes hold 255 - ink; rows are PackBits).
    Doc res;
    res.Raw({'8', 'B', 'I', 'M'}).U16(1005).U16(0).U32(16).U32(300 << 16).U16(1).U16(2).U32(300 << 16).U16(1).U16(2);
    Doc doc = Doc::Header(4, 1, 2, 8, 4).U32(0).U32(uint32_t(res.b.size())).Raw(res.b);
    doc.U32(12).Raw({0, 0, 0, 8, 0, 1, 0, 0, 0, 0, 0, 0}).U16(1);
    doc.U16(3).U16(3).U16(2).U16(3);
    doc.Raw({1, 0, 255}).Raw({1, 255, 127}).Raw({0xFF, 255}).Raw({1, 255, 191});
    HLObjectPtr<HLPixMapPSD> map = ReadBytes(doc.b, "foreign.psd");
    EXPECT_EQ(map->GetColorType(), kCMYK);
    EXPECT_EQ(map->GetResolutionX(), 300.0);
    EXPECT_EQ(map->GetResolutionY(), 300.0);
    HLVector first = map->GetPixel(0, 0);
    HLVector second = map->GetPixel(1, 0);
    const double expected[2][4] = {{100, 0, 0, 0}, {0, 50.2, 0, 25.1}};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(first.Get(i), expected[0][i], 0.05) << i;
        EXPECT_NEAR(second.Get(i), expected[1][i], 0.05) << i;
    }
}

namespace {

// The source written as a document and read back into file storage.
HLObjectPtr<HLPixMapPSD> FileStoredCopy(const HLScratchFolder& scratch, HLPixMapPSD& source)
{
    const std::string stored = scratch.Path("stored.psd");
    source.Write(HLFileSpec(stored.c_str()), nullptr);
    HLPixMap::SetDefaultAllocationLimit(0);
    HLObjectPtr<HLPixMapPSD> map = ReadDoc(stored);
    HLPixMap::SetDefaultAllocationLimit(0xFFFFFFFFu);
    std::remove(stored.c_str());
    EXPECT_TRUE(map->GetData() && std::string(map->GetData()->GetClassName()) == "HLPixMapDataFile");
    return map;
}

}  // namespace

// A document is written whole or not at all, by every writer and strip by strip: a failed write
// names the file and the reason and leaves the older file as it was; a write over a file gives
// the bytes of a new one, which ImageMagick reads as what was written.
TEST(HLPixMapPSD, WritesWholeDocumentsOrLeavesTheOlderOne)
{
    DefaultLimitRestorer restore;
    HLScratchFolder scratch;
    // Each channel's temporary file stays below the file-size limit of the failure cases, the
    // document does not.
    HLPixMapPSD source;
    FillPattern(source, 60, 60, kCMYK, 1);
    HLObjectPtr<HLPixMapPSD> fileStored = FileStoredCopy(scratch, source);
    // Reading every pixel leaves the storage's file complete before any limit is set.
    const Bytes pixels = AllBytes(*fileStored);
    struct Case
    {
        const char* name;
        HLPixMapPSD* map;
        int32_t compression;
        bool strips;
    } cases[] = {
        {"raw", &source, 0, false},
        {"packed", &source, 1, false},
        {"packed from file storage", fileStored.GetPtr(), 1, false},
        {"strip by strip", &source, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.map->SetCompression(c.compression);
        const auto save = [&](const std::string& path) {
            const HLFileSpec spec(path.c_str());
            if (!c.strips) {
                c.map->Write(spec, nullptr);
                return;
            }
            c.map->BeginWrite(spec);
            for (int32_t r = 0; r < 60; r += 25)
                c.map->WriteRows(pixels.data() + size_t(c.map->GetRowOffset(r)), r, std::min(25, 60 - r));
            c.map->EndWrite();
        };
        for (const HLWriteFailureCase& f : kHLReplacingWriteFailures) {
            SCOPED_TRACE(f.name);
            HLExpectFailedSave(scratch, f.how, "older.psd", "an older document", save);
        }
        HLExpectSaveReplaces(scratch, "saved.psd", save);
        if (HLPixMapTest::HaveImageMagick()) {
            EXPECT_EQ(HLPixMapTest::ToolOutput("identify -format '%w %h %z %[colorspace]' '" + scratch.Path("saved.psd") + "'"),
                      "60 60 8 CMYK");
        }
    }
}

// The channels of a packed document wait in temporary files: one that cannot be stored fails
// where it is written, naming that file and the reason, and the older document stays, with no
// temporary file left.
TEST(HLPixMapPSD, ChannelFilesThatCannotBeStoredFailAtTheWrite)
{
    DefaultLimitRestorer restore;
    HLScratchFolder scratch;
    HLPixMapPSD source;
    FillPattern(source, 60, 60, kCMYK, 1);
    HLObjectPtr<HLPixMapPSD> stored = FileStoredCopy(scratch, source);
    HLPixMapPSD& map = *stored;
    // Every pixel read leaves the storage's file complete before the limit is set.
    AllBytes(map);
    const std::string target = scratch.Write("older.psd", "an older document");
    const std::set<std::string> before = HLFolderNames(scratch.Path());
    HLError error;
    {
        // Below one channel's packed rows.
        HLScopedFileSizeLimit limit(1000);
        ASSERT_TRUE(limit.IsActive());
        error = Raised([&] { map.Write(HLFileSpec(target.c_str()), nullptr); });
    }
    EXPECT_EQ(error.GetCode(), FileWriteFailed);
    const std::string detail = error.GetDetail();
    EXPECT_NE(detail.find(scratch.Path("tmp") + "/_HLTMPF_PSDWRITE"), std::string::npos) << detail;
    EXPECT_TRUE(HLEndsWithReason(detail, EFBIG)) << detail;
    EXPECT_EQ(HLScratchFolder::Read(target), "an older document");
    EXPECT_EQ(HLFolderNames(scratch.Path()), before);
    // Only the pixel storage's own file is left in the temporary folder.
    for (const std::string& name : HLFolderNames(scratch.Path("tmp")))
        EXPECT_EQ(name.find("PSDWRITE"), std::string::npos) << name;
}
