/*
 * Checks the way from PDF image streams to pixel maps and back, and the decode tables used when
 * reading. Reading tests wrap sample bytes into an image stream with Doc, convert it through Read
 * and compare the pixels. Writing tests start from a patterned map, call PDFImageFromPixMap and
 * look at the dictionary, the bytes held and the place where they are stored. Some tests change
 * settings that reach beyond one object, such as the decode limit or the allocation limit of pixel
 * maps, and leave it to scope objects to undo that. The last two tests compare against a page
 * drawn by an external renderer and are skipped when the tools are not installed.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../HLIO/HLScratchFolder.h"
#include "HLIO/HLWriteFailures.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLIO/HLGlobalData.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFile.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFImages.h"
#include "HLPDF/PDFNames.h"
#include "HLPixMap/HLPixMap.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTestSupport.h"
#include "PDFTestFiles.h"
#include "PDFToolChecks.h"

namespace PDFImagesTest {

using namespace HLColorTypes;

using Bytes = std::vector<uint8_t>;

// Built from pointer and length, so the result does not depend on a terminating zero.
std::string Text(const HLString& s)
{
    return std::string(s.GetCString(), static_cast<size_t>(s.GetLength()));
}

// True when the shell reports status 0. Both output streams are discarded, so a failing tool shows
// up by the result alone.
bool RunQuietly(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Sets the decode limit for a scope. The destructor removes the value and does not bring back an
// earlier one, so two of these should not be nested.
struct LimitSetting
{
    explicit LimitSetting(double bytes) { HLSetGlobalDouble(HLString("DecodeLimitBytes"), bytes); }
    ~LimitSetting() { HLRemoveGlobal(HLString("DecodeLimitBytes")); }
};

// Storage of every new pixel map in a temporary file for the scope (limit 0 MiB).
struct FileStorage
{
    // Initialised before the constructor body runs, so it holds the limit from before the change
    // to 0.
    uint32_t old = HLPixMap::GetDefaultAllocationLimit();
    FileStorage() { HLPixMap::SetDefaultAllocationLimit(0); }
    ~FileStorage() { HLPixMap::SetDefaultAllocationLimit(old); }
};

// Builds documents in memory: Image makes the stream under test, and Page hangs an image into a
// page tree so that the document can be saved and rendered.
struct Doc
{
    HLObjectPtr<PDFDoc> doc{new PDFDoc, true};

    PDFName Name(const char* text) const { return doc->GetName(HLString(text)); }
    PDFObj Parse(const std::string& text) const
    {
        return doc->ParseObject(HLString(text.data(), static_cast<int32_t>(text.size())));
    }
    // A new indirect image stream of the dictionary over the bytes as stored (Length added
    // unless the text has one).
    PDFObj Image(const std::string& dictText, const Bytes& bytes) const
    {
        PDFObj dict = Parse(dictText);
        if (!dict.HasKey(PDFPredefinedName(kPDFName_Length)))
            dict.Set(PDFPredefinedName(kPDFName_Length), PDFObj(static_cast<int32_t>(bytes.size())));
        // This holder gives up its reference at the end of the function. The stream lives on with
        // the one it has taken itself.
        HLObjectPtr<HLBuffer> data(new HLBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())), true);
        PDFObj stream;
        doc->NewStream(stream, true, data.GetPtr(), false, 0, true, dict, false, PDFObj(), 0, false);
        return stream;
    }
    // A one-page document drawing the image over the whole page of width x height points.
    void Page(const PDFObj& image, int32_t width, int32_t height)
    {
        // An image fills the unit square, so the matrix scales it to the page: 20 x 10 gives "q 20
        // 0 0 10 0 0 cm /Im0 Do Q".
        const std::string content = "q " + std::to_string(width) + " 0 0 " + std::to_string(height) + " 0 0 cm /Im0 Do Q";
        PDFObj contentDict = Parse("<< >>");
        HLObjectPtr<HLBuffer> data(new HLBuffer(content.data(), static_cast<uint32_t>(content.size())), true);
        PDFObj contents;
        doc->NewStream(contents, true, data.GetPtr(), false, 0, false, contentDict, false, PDFObj(), -1, false);
        static_cast<PDFStream*>(contents.Resolve().GetBody(true))->SetMadeInMemory(true);
        PDFObj page = Parse("<< /Type /Page /MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) +
                            "] /Resources << /XObject << >> >> >>");
        // Get hands out an object that shares its body with the entry, so setting Im0 through it
        // changes the dictionary inside the page.
        page.Get(Name("Resources")).Get(Name("XObject")).Set(Name("Im0"), image);
        page.Set(Name("Contents"), contents);
        // The page becomes an indirect object first, because Kids of the node made next needs a
        // reference to it.
        const PDFObj pageRef = doc->AddObject(page, doc->GetObjectCount(), 0);
        PDFObj pages = Parse("<< /Type /Pages /Count 1 >>");
        PDFObj kids = Parse("[]");
        kids.Append(pageRef);
        pages.Set(Name("Kids"), kids);
        const PDFObj pagesRef = doc->AddObject(pages, doc->GetObjectCount(), 0);
        // Page and parent refer to each other, so this entry can be filled in only now. It reaches
        // the object already added because copies of a dictionary share one body.
        page.Set(Name("Parent"), pagesRef);
        PDFObj catalog = Parse("<< /Type /Catalog >>");
        catalog.Set(Name("Pages"), pagesRef);
        doc->SetRoot(doc->AddObject(catalog, doc->GetObjectCount(), 0));
    }
};

// The bytes are copied before Unlock, since the pointer is meant for use while the map is locked.
// Samples of two bytes come out in machine order.
Bytes PixelBytes(HLPixMap* map)
{
    const uint8_t* data = map->GetAllData();
    Bytes out(data, data + map->GetImageBytes());
    map->Unlock();
    return out;
}

// The stream's data as held (unencoded for the images written here).
Bytes HeldData(const PDFObj& stream)
{
    HLObjectPtr<HLStream> data(stream.GetStreamData(1, 0), true);
    Bytes out;
    uint8_t piece[4096];
    // The count starts at 1 to enter the loop and is cleared ahead of each read, so the loop ends
    // at the first read that brings nothing. Short reads are simply appended.
    for (uint32_t got = 1; got > 0;) {
        got = 0;
        data->Read(piece, sizeof piece, &got);
        out.insert(out.end(), piece, piece + got);
    }
    return out;
}

// The object in the writer's compact form.
std::string Compact(PDFDoc* doc, const PDFObj& object)
{
    // The writer leaves out private keys such as _HL_DCTQUALITY, so a test that cares about them
    // has to look them up in the dictionary.
    HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
    doc->WriteObject(out.GetPtr(), object, true, 0, 0);
    uint32_t size = 0;
    const uint8_t* data = out->GetData(&size);
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The pointer is borrowed: no reference is added, so it is good for as long as the stream keeps
// its source. Tests use it to tell a buffer from a temporary file.
HLStream* SourceOf(const PDFObj& stream)
{
    return static_cast<PDFStream*>(stream.Resolve().GetBody(true))->GetSource();
}

// Converts in the constructor, so a temporary Read inside Raised is enough to provoke an error.
// The map is null for an image that gives no pixel map, such as an image mask.
struct Read
{
    HLObjectPtr<HLPixMap> map;
    explicit Read(const PDFObj& image) : map(PDFImageToPixMap(image), true) {}
};

// A pixel map of the type and format with a pattern that differs per sample.
HLObjectPtr<HLPixMap> Pattern(int32_t width, int32_t height, HLColorType type, int32_t format)
{
    HLObjectPtr<HLPixMap> map(new HLPixMap(), true);
    map->Allocate(width, height, type, format, 0, -1);
    uint8_t* data = map->GetAllDataWrite();
    // Bytes 0, 1 and 7 become 0, 37 and 9 (7 * 37 + 1 = 260, less 251). Two-byte samples are
    // filled byte by byte too, so their halves differ and a swapped byte order is noticed.
    for (int64_t i = 0; i < map->GetImageBytes(); ++i)
        data[i] = static_cast<uint8_t>((i * 37 + i / 7) % 251);
    map->Unlock();
    return map;
}

// The page of the document at the path as pdftoppm renders it, one RGB pixel per point: the
// page is drawn at ten pixels per point and each pixel taken from the middle of its block, so
// that no smoothing of the renderer at the edges of image pixels counts. Empty on failure.
Bytes Render(const std::string& pdf, int32_t width, int32_t height)
{
    const std::string out = pdf + "-page";
    // At 720 dots per inch a point, 1/72 inch, is ten pixels wide. With -singlefile no page number
    // is added to the name, so the result is found under the plain name with .ppm.
    if (!RunQuietly("pdftoppm -r 720 -singlefile '" + pdf + "' '" + out + "'"))
        return {};
    const std::string all = HLScratchFolder::Read(out + ".ppm");
    const int32_t w = width * 10, h = height * 10;
    const std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    // Header and total size must both fit exactly. A page of another size gives the empty result
    // and not pixels read from the wrong places.
    if (all.compare(0, header.size(), header) != 0 || all.size() != header.size() + size_t(w) * h * 3)
        return {};
    Bytes pixels;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // For a page 20 points wide, the point x = 1, y = 0 is read at pixel (15, 5) of 200
            // per row: (5 * 200 + 15) * 3 = 3045 bytes after the header.
            const size_t at = header.size() + (size_t(y * 10 + 5) * w + size_t(x * 10 + 5)) * 3;
            pixels.insert(pixels.end(), all.begin() + long(at), all.begin() + long(at) + 3);
        }
    return pixels;
}

}  // namespace PDFImagesTest

using namespace PDFImagesTest;

// ---- Decoder tables --------------------------------------------------------------------------------

TEST(PDFImageDecoder, InvertedGrayTableTruncates)
{
    Doc d;
    HLObjectPtr<ImageDecoder> decoder(new ImageDecoder(d.Parse("[1 0]"), kGray, 8, false), true);
    ASSERT_EQ(decoder->GetTableCount(), 1);
    EXPECT_FALSE(decoder->IsIdentity());
    EXPECT_EQ(decoder->GetEntry8(0, 0), 255);
    EXPECT_EQ(decoder->GetEntry8(0, 255), 0);
    int32_t oneLess = 0;
    // Either neighbour is accepted, because it depends on floating-point results whether a value
    // lands just below 255 - i and is then cut to 254 - i.
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t e = decoder->GetEntry8(0, i);
        EXPECT_TRUE(e == 255 - i || e == 254 - i) << i << " " << e;
        oneLess += e == 254 - i;
    }
    // Truncation, not rounding, shows in some entries.
    EXPECT_GT(oneLess, 0);
    Bytes row = {0, 10, 200, 255};
    // Source and target are the same buffer, so decoding in place has to work. The 10 becomes 245
    // or 244, just as its table entry may.
    decoder->Decode8(4, row.data(), row.data());
    EXPECT_EQ(row[0], 255);
    EXPECT_EQ(row[3], 0);
    EXPECT_TRUE(row[1] == 245 || row[1] == 244);
}

TEST(PDFImageDecoder, DefaultArraysAreIdentities)
{
    Doc d;
    // The default range of an indexed image runs over the indices, [0 255] at 8 bits, while other
    // spaces have 0 to 1 for each channel. With a fitting array there is one table per channel,
    // even if it changes nothing.
    const struct
    {
        const char* decode;
        HLColorType type;
        int32_t bpc;
        bool indexed;
        int32_t tables;
    } cases[] = {
        {"[0 1]", kGray, 8, false, 1},
        {"[0 1 0 1 0 1]", kRGB, 8, false, 3},
        {"[0 1 0 1 0 1 0 1]", kCMYK, 8, false, 4},
        {"[0 255]", kGray, 8, true, 1},
        {"[0 1]", kGray, 1, false, 1},
        {"[0 1 0 1 0 1]", kRGB, 16, false, 3},
        // Not two numbers per channel: no tables, nothing changes.
        {"[1 0]", kRGB, 8, false, 0},
        {"[1 0 1 0 1 0 1 0 1 0]", kCMYK, 8, false, 0},
    };
    for (const auto& c : cases) {
        HLObjectPtr<ImageDecoder> decoder(new ImageDecoder(d.Parse(c.decode), c.type, c.bpc, c.indexed), true);
        EXPECT_TRUE(decoder->IsIdentity()) << c.decode << " " << c.bpc;
        EXPECT_EQ(decoder->GetTableCount(), c.tables) << c.decode;
    }
}

TEST(PDFImageDecoder, IndexedTablesKeepEveryIndex)
{
    Doc d;
    for (int32_t bpc : {1, 2, 4, 8}) {
        // The greatest index of the depth: for 2 bits it is 3 and the array is "[0 3]". Index 1
        // must stay 1, where scaling as for gray samples would make it 85.
        const int32_t top = (1 << bpc) - 1;
        const std::string decode = "[0 " + std::to_string(top) + "]";
        HLObjectPtr<ImageDecoder> decoder(new ImageDecoder(d.Parse(decode), kGray, bpc, true), true);
        for (int32_t i = 0; i <= top; ++i)
            EXPECT_EQ(decoder->GetEntry8(0, i), i) << bpc;
    }
}

TEST(PDFImageDecoder, LabTablesUseTheEngineRange)
{
    Doc d;
    HLObjectPtr<ImageDecoder> decoder(new ImageDecoder(d.Parse("[0 100 -128 127 -128 127]"), kLab, 8, false), true);
    ASSERT_EQ(decoder->GetTableCount(), 3);
    // L runs from 0 to 100 over the whole byte, so the table is the identity apart from entries
    // that truncation lowers by one.
    for (int32_t i = 0; i < 256; ++i) {
        EXPECT_LE(decoder->GetEntry8(0, i), i);
        EXPECT_GE(decoder->GetEntry8(0, i), i - 1);
    }
    // For a and b the value 127 lands on 254 and not on 255. That fits a range from -128 to 128:
    // 255 / 256 * 255 is 254.004, cut to 254.
    for (int32_t k : {1, 2}) {
        EXPECT_EQ(decoder->GetEntry8(k, 0), 0);
        EXPECT_EQ(decoder->GetEntry8(k, 255), 254);
    }
    // Although this is the default array for Lab, the tables do change samples, so they must not
    // be skipped.
    EXPECT_FALSE(decoder->IsIdentity());
}

TEST(PDFImageDecoder, SixteenBitTablesOnlyForSixteenBits)
{
    Doc d;
    HLObjectPtr<ImageDecoder> eight(new ImageDecoder(d.Parse("[1 0]"), kGray, 8, false), true);
    Bytes samples(4, 0);
    // A decoder made for 8 bits has no table for 16-bit samples and must raise here and not read
    // past its tables.
    const HLError error = Raised([&] { eight->Decode16(2, samples.data(), samples.data()); });
    EXPECT_EQ(error.GetCode(), GeneralErr);
    EXPECT_STREQ(error.GetDetail(), "ImageDecoder not initialized for 16 bit.");
    EXPECT_EQ(error.GetLine(), 3805);

    HLObjectPtr<ImageDecoder> wide(new ImageDecoder(d.Parse("[1 0]"), kGray, 16, false), true);
    EXPECT_EQ(wide->GetEntry16(0, 0), 65535);
    EXPECT_EQ(wide->GetEntry16(0, 65535), 0);
    // Samples are given as machine words. 0x1234 is 4660, so the inverse is 60875, or 60874 where
    // truncation takes one off.
    uint16_t values[2] = {0x1234, 0};
    wide->Decode16(2, reinterpret_cast<uint8_t*>(values), reinterpret_cast<uint8_t*>(values));
    EXPECT_TRUE(values[0] == 65535 - 0x1234 || values[0] == 65534 - 0x1234) << values[0];
    EXPECT_EQ(values[1], 65535);
}

TEST(PDFImageDecoder, BadDecodeArraysRaiseTheAccessorErrors)
{
    Doc d;
    // The temporary decoders exist for their constructor alone, which has to raise for a value
    // that is no array and for a name where a number is needed.
    EXPECT_EQ(Raised([&] { ImageDecoder(d.Parse("/Foo"), kGray, 8, false); }).GetCode(), PDFError);
    EXPECT_EQ(Raised([&] { ImageDecoder(d.Parse("[0 /One]"), kGray, 8, false); }).GetCode(), PDFError);
}

// ---- Reading images -------------------------------------------------------------------------------

TEST(PDFImageToPixMap, ImageMasksAndColourTypes)
{
    Doc d;
    EXPECT_EQ(Read(d.Image("<< /Width 1 /Height 1 /BitsPerComponent 1 /ImageMask true >>", {0x80})).map.GetPtr(),
              nullptr);
    // The pixels must equal the stored bytes, so no tint function is applied: Separation gives a
    // map with one ink, and DeviceN over C, M, Y and K counts as CMYK. ImageMask false is treated
    // like an absent entry.
    const struct
    {
        const char* dict;
        Bytes data;
        HLColorType type;  // 0: null result
    } cases[] = {
        {"<< /Width 2 /Height 1 /BitsPerComponent 8 /ImageMask false /ColorSpace /DeviceGray >>", {7, 9}, kGray},
        {"<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB >>", {1, 2, 3}, kRGB},
        {"<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace [/Separation /Spot /DeviceCMYK 0 0 R] >>", {5},
         HLColorTypeForInks(1)},
        {"<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace [/DeviceN [/C /M /Y /K] /DeviceCMYK 0 0 R] >>",
         {1, 2, 3, 4}, kCMYK},
        {"<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace [/Lab << /WhitePoint [1 1 1] >>] >>", {1, 2, 3}, kLab},
        // A resource name is no colour space of its own.
        {"<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /CS0 >>", {1}, 0},
        {"<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace [/Indexed /Pattern 1 <0000>] >>", {0}, 0},
    };
    for (const auto& c : cases) {
        Read r(d.Image(c.dict, c.data));
        if (!c.type) {
            EXPECT_EQ(r.map.GetPtr(), nullptr) << c.dict;
            continue;
        }
        ASSERT_NE(r.map.GetPtr(), nullptr) << c.dict;
        EXPECT_EQ(r.map->GetColorType(), c.type) << c.dict;
        // Format 1 is one byte per sample, format 2 is two.
        EXPECT_EQ(r.map->GetFormat(), 1);
        EXPECT_EQ(PixelBytes(r.map.GetPtr()), c.data) << c.dict;
    }
    EXPECT_EQ(HLColorTypeForInks(1), HLMakeColorTypeCode('1', 'C', 'L', 'R'));
}

TEST(PDFImageToPixMap, SubByteSamplesScaleAndRowsStartOnBytes)
{
    Doc d;
    // Samples are stretched to 0 to 255 and cut, not rounded: 4-bit 8 becomes 8 * 255 / 15 = 136,
    // 3-bit 6 becomes 218 (from 218.57), and 12-bit 16 becomes 0 (from 0.996) while 17 becomes 1.
    const struct
    {
        int32_t bpc;
        int32_t width;
        Bytes data;  // two rows
        Bytes pixels;
    } cases[] = {
        // 4 bits, width 3: 12 bits used per row, 4 bits of padding.
        {4, 3, {0x08, 0xF0, 0x8F, 0x00}, {0, 136, 255, 136, 255, 0}},
        {1, 3, {0xA0, 0x40}, {255, 0, 255, 0, 255, 0}},
        {2, 4, {0x1B, 0xE4}, {0, 85, 170, 255, 255, 170, 85, 0}},
        // 3 bits cross byte boundaries: 7 0 5 and 1 6 3, 9 bits in 2 bytes per row.
        {3, 3, {0xE2, 0x80, 0x39, 0x80}, {255, 0, 182, 36, 218, 109}},
        // 12 bits, width 3: 4095, 17, 16 per row, 36 bits in 5 bytes.
        {12, 3, {0xFF, 0xF0, 0x11, 0x01, 0x00, 0xFF, 0xF0, 0x11, 0x01, 0x00}, {255, 1, 0, 255, 1, 0}},
    };
    for (const auto& c : cases) {
        const std::string dict = "<< /Width " + std::to_string(c.width) + " /Height 2 /BitsPerComponent " +
                                 std::to_string(c.bpc) + " /ColorSpace /DeviceGray >>";
        Read r(d.Image(dict, c.data));
        ASSERT_NE(r.map.GetPtr(), nullptr);
        EXPECT_EQ(PixelBytes(r.map.GetPtr()), c.pixels) << c.bpc;
    }
}

TEST(PDFImageToPixMap, DecodeArraysApplyAfterUnpacking)
{
    Doc d;
    // Inverted 4-bit gray: 0 -> 255, 15 -> 0.
    Read inverted(d.Image("<< /Width 2 /Height 1 /BitsPerComponent 4 /ColorSpace /DeviceGray /Decode [1 0] >>", {0x0F}));
    // The samples 0 and 15 are stretched to 0 and 255 first and then sent through the inverted
    // 8-bit table.
    EXPECT_EQ(PixelBytes(inverted.map.GetPtr()), (Bytes{255, 0}));
    // The default array of RGB changes nothing.
    Read same(d.Image("<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Decode [0 1 0 1 0 1] >>",
                      {3, 128, 250}));
    EXPECT_EQ(PixelBytes(same.map.GetPtr()), (Bytes{3, 128, 250}));
    // Lab a and b: 0 stays, 255 becomes 254.
    Read lab(d.Image("<< /Width 1 /Height 2 /BitsPerComponent 8 /ColorSpace [/Lab << /WhitePoint [1 1 1] >>] "
                     "/Decode [0 100 -128 127 -128 127] >>",
                     {0, 0, 0, 255, 255, 255}));
    // Three bytes make a pixel: 1 is a of the first one, 4 and 5 are a and b of the second. The L
    // values are left out of the comparison.
    const Bytes labPixels = PixelBytes(lab.map.GetPtr());
    EXPECT_EQ(labPixels[1], 0);
    EXPECT_EQ(labPixels[4], 254);
    EXPECT_EQ(labPixels[5], 254);
}

TEST(PDFImageToPixMap, SixteenBitSamplesArriveInMachineOrder)
{
    Doc d;
    Read plain(d.Image("<< /Width 2 /Height 1 /BitsPerComponent 16 /ColorSpace /DeviceGray >>", {0x12, 0x34, 0xFF, 0x00}));
    ASSERT_EQ(plain.map->GetFormat(), 2);
    uint16_t values[2];
    // Copied into words, since the byte vector promises no alignment for uint16_t. The temporary
    // vector lives until the end of this statement, long enough for the copy.
    std::memcpy(values, PixelBytes(plain.map.GetPtr()).data(), 4);
    EXPECT_EQ(values[0], 0x1234);
    EXPECT_EQ(values[1], 0xFF00);
    // The 16-bit tables are the ones used: an 8-bit table would lose the low byte.
    Read inverted(d.Image("<< /Width 1 /Height 1 /BitsPerComponent 16 /ColorSpace /DeviceGray /Decode [1 0] >>",
                          {0x12, 0x34}));
    std::memcpy(values, PixelBytes(inverted.map.GetPtr()).data(), 2);
    EXPECT_TRUE(values[0] == 65535 - 0x1234 || values[0] == 65534 - 0x1234) << values[0];
}

TEST(PDFImageToPixMap, IndexedImagesExpandThroughTheLookup)
{
    Doc d;
    // The lookup string holds three bytes per index: 0 is ff0000 and 1 is 0000ff.
    const std::string rgb = "/ColorSpace [/Indexed /DeviceRGB 1 <ff00000000ff>]";
    Read two(d.Image("<< /Width 2 /Height 1 /BitsPerComponent 8 " + rgb + " >>", {0, 1}));
    ASSERT_NE(two.map.GetPtr(), nullptr);
    EXPECT_EQ(two.map->GetColorType(), kRGB);
    EXPECT_EQ(PixelBytes(two.map.GetPtr()), (Bytes{255, 0, 0, 0, 0, 255}));
    // The highest index is 1. The first sample is still valid, and the 2 after it has to raise
    // before anything behind the table is read.
    EXPECT_EQ(Raised([&] { Read(d.Image("<< /Width 2 /Height 1 /BitsPerComponent 8 " + rgb + " >>", {1, 2})); })
                  .GetCode(),
              IndexError);
    // One bit: the indices 0 and 1 are looked up unscaled.
    Read bits(d.Image("<< /Width 3 /Height 1 /BitsPerComponent 1 /ColorSpace [/Indexed /DeviceGray 1 <40c0>] >>",
                      {0x40}));
    // The leading bits of 0x40 are 0, 1, 0, which pick 40, c0, 40. Stretched like gray samples, a
    // 1 would become 255 and miss the two-entry table.
    EXPECT_EQ(bits.map->GetColorType(), kGray);
    EXPECT_EQ(PixelBytes(bits.map.GetPtr()), (Bytes{0x40, 0xC0, 0x40}));
    // Refused for the depth alone: the one sample has the value 1, which the table does cover.
    const HLError wide = Raised([&] {
        Read(d.Image("<< /Width 1 /Height 1 /BitsPerComponent 16 /ColorSpace [/Indexed /DeviceGray 1 <40c0>] >>",
                     {0, 1}));
    });
    EXPECT_EQ(wide.GetCode(), UndefProc);
    EXPECT_STREQ(wide.GetDetail(), "Indexed and bpc > 8 not supported.");
    EXPECT_EQ(wide.GetLine(), 2611);
}

TEST(PDFImageToPixMap, SizesAreCheckedBeforeAnythingIsAllocated)
{
    Doc d;
    // The rows cover a zero width, a negative height and a zero depth. All of them must be refused
    // before a size is computed from them.
    for (const char* dims : {"/Width 0 /Height 1 /BitsPerComponent 8", "/Width 1 /Height -1 /BitsPerComponent 8",
                             "/Width 1 /Height 1 /BitsPerComponent 0"}) {
        const HLError error =
            Raised([&] { Read(d.Image(std::string("<< ") + dims + " /ColorSpace /DeviceGray >>", {1, 2})); });
        EXPECT_EQ(error.GetCode(), PDFError) << dims;
        EXPECT_STREQ(error.GetDetail(), "Invalid image dimensions") << dims;
    }
    // 10^10 bytes over 10 stored bytes: far beyond the decode limit.
    EXPECT_EQ(Raised([&] {
                  Read(d.Image("<< /Width 100000 /Height 100000 /BitsPerComponent 8 /ColorSpace /DeviceGray >>",
                               Bytes(10, 0)));
              }).GetCode(),
              FormatErr);
    // The bound is exact: 300 x 300 one-byte samples are 90000 bytes.
    LimitSetting lowered(90000);
    Read fits(d.Image("<< /Width 300 /Height 300 /BitsPerComponent 8 /ColorSpace /DeviceGray >>", Bytes(90000, 7)));
    // Exactly at the limit, which is still allowed. One more column makes 301 * 300 = 90300 bytes
    // and is refused below.
    EXPECT_EQ(fits.map->GetImageBytes(), 90000);
    EXPECT_EQ(Raised([&] {
                  Read(d.Image("<< /Width 301 /Height 300 /BitsPerComponent 8 /ColorSpace /DeviceGray >>",
                               Bytes(90300, 7)));
              }).GetCode(),
              FormatErr);
    // Rows of sub-byte samples count in whole bytes: 8 x 1 bits is one byte, 9 x 1 bits two.
    Read packed(d.Image("<< /Width 8 /Height 90000 /BitsPerComponent 1 /ColorSpace /DeviceGray >>", Bytes(90000, 0)));
    // The limit applies to the packed rows, 90000 of one byte, and not to the 720000 bytes that
    // the unpacked samples take in the map.
    EXPECT_NE(packed.map.GetPtr(), nullptr);
    // Nine bits need two bytes, so the rows come to 90002 bytes. Counted as bare bits they would
    // be about 50600 bytes and pass.
    EXPECT_EQ(Raised([&] {
                  Read(d.Image("<< /Width 9 /Height 45001 /BitsPerComponent 1 /ColorSpace /DeviceGray >>",
                               Bytes(90002, 0)));
              }).GetCode(),
              FormatErr);
}

TEST(PDFImageToPixMap, AValueThatIsNoStreamIsAnErrorBeforeAnySizeIsRead)
{
    Doc d;
    // An image dictionary without Length: its size would be asked of a stream body it lacks.
    const std::string hostile =
        PDFTestFiles::ReadBytes(TestDataFolder() + "/hostile/pdf_image_dictionary_not_stream.txt");
    // Pins the fixture, so that a changed or missing file is noticed here and not through a
    // puzzling result further down.
    ASSERT_EQ(hostile.size(), 84u);
    const PDFObj asRead = d.Parse(hostile);
    ASSERT_EQ(asRead.GetKind(), kPDFDictionary);
    // The same dictionary is tried directly and by reference, and another one with a Length entry
    // shows that this does not turn it into a stream. Array, number and null name their own kind
    // in the message.
    const struct
    {
        PDFObj image;
        const char* detail;
    } cases[] = {
        {asRead, "expected stream, not dict"},
        {d.doc->AddObject(asRead, 0, 0), "expected stream, not dict"},
        {d.Parse("<< /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /Length 4 >>"),
         "expected stream, not dict"},
        {d.Parse("[/Subtype /Image]"), "expected stream, not array"},
        {PDFObj(7), "expected stream, not int"},
        {PDFObj(), "expected stream, not null"},
    };
    for (const auto& c : cases) {
        HLError error;
        // Cleared for each case, because the bound below multiplies the number of allocations by
        // the largest one. That product is never less than their sum. For an input of 84 bytes,
        // 2000 times the size is 168000, so 1 MiB is the bound that counts.
        gLargestAllocation = 0;
        const int32_t allocations = HLAllocationsDuring([&] { error = Raised([&] { PDFImageToPixMap(c.image); }); });
        EXPECT_EQ(error.GetCode(), PDFError) << c.detail;
        EXPECT_STREQ(error.GetDetail(), c.detail);
        // The heap stays far within max(1 MiB, 2000 times the input's size) all told.
        EXPECT_LE(size_t(allocations) * gLargestAllocation.load(), size_t(1) << 20) << c.detail;
    }
}

TEST(PDFImageToPixMap, DataThatEndEarly)
{
    for (bool file : {false, true}) {
        // Made before the images are read, because the limit is the default for maps created
        // afterwards. The second round thus runs with pixel storage in a file.
        FileStorage* storage = file ? new FileStorage : nullptr;
        Doc d;
        // 8 bits: one row of two is there.
        EXPECT_EQ(Raised([&] {
                      Read(d.Image("<< /Width 3 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray >>", {1, 2, 3}));
                  }).GetCode(),
                  FormatErr);
        // One byte is half a sample. Data that ends inside a two-byte sample raise just as a
        // missing row does.
        EXPECT_EQ(Raised([&] {
                      Read(d.Image("<< /Width 1 /Height 1 /BitsPerComponent 16 /ColorSpace /DeviceGray >>", {1}));
                  }).GetCode(),
                  FormatErr);
        // Sub-byte samples: what is missing stays zero, also in file storage, which a write lock
        // does not read.
        Read shortRows(d.Image("<< /Width 5 /Height 3 /BitsPerComponent 4 /ColorSpace /DeviceGray >>", {0xFF, 0xFF}));
        ASSERT_NE(shortRows.map.GetPtr(), nullptr);
        // Five 4-bit samples need three bytes per row. The two bytes given hold the first four
        // samples, so 4 of the 15 pixels are 255 and the other 11 stay zero.
        Bytes expected(15, 0);
        for (int i = 0; i < 4; ++i)
            expected[size_t(i)] = 255;
        EXPECT_EQ(PixelBytes(shortRows.map.GetPtr()), expected) << file;
        delete storage;
    }
}

// ---- Writing images --------------------------------------------------------------------------------

TEST(PDFImageFromPixMap, NewImageInMemory)
{
    Doc d;
    HLObjectPtr<HLPixMap> map = Pattern(100, 50, kRGB, 1);
    // The three null objects mean a new image, a colour space taken from the map and no filter.
    // The last argument is the memory limit, and -1 keeps the data in memory.
    const PDFObj image = PDFImageFromPixMap(map.GetPtr(), d.doc.GetPtr(), PDFObj(), PDFObj(), PDFObj(), 0, -1);
    ASSERT_TRUE(image.IsRef());
    EXPECT_EQ(image.GetType(), kPDFStream);
    // Length reads -1 here although 15000 bytes are held, so the size of the data must not be
    // taken from this entry.
    EXPECT_EQ(Compact(d.doc.GetPtr(), image.Resolve().GetStreamDict()),
              "<</BitsPerComponent 8/ColorSpace/DeviceRGB/Height 50/Length -1/Subtype/Image/Type/XObject/Width 100>>");
    EXPECT_NE(SourceOf(image)->DynamicCast("HLBuffer"), nullptr);
    const Bytes held = HeldData(image);
    // 100 * 50 pixels of three bytes.
    EXPECT_EQ(held.size(), 15000u);
    EXPECT_EQ(held, PixelBytes(map.GetPtr()));
    // Without a document the call is refused with PtrInvalid, even though the map is good.
    EXPECT_EQ(Raised([&] { PDFImageFromPixMap(map.GetPtr(), nullptr, PDFObj(), PDFObj(), PDFObj(), 0, -1); }).GetLine(),
              2719);
    EXPECT_EQ(Raised([&] { PDFImageFromPixMap(map.GetPtr(), nullptr, PDFObj(), PDFObj(), PDFObj(), 0, -1); }).GetCode(),
              PtrInvalid);
}

TEST(PDFImageFromPixMap, MemoryLimitSendsDataThroughATemporaryFile)
{
    // Temporary files go to the tmp folder of this scratch folder, so it has to exist before an
    // image is written.
    HLScratchFolder scratch;
    HLObjectPtr<HLPixMap> map = Pattern(100, 50, kRGB, 1);
    // The data are 15000 bytes. A limit of the same size still keeps them in memory; one byte
    // less, or 0, sends them to a file.
    for (int64_t limit : {int64_t(15000), int64_t(14999), int64_t(0)}) {
        // Kept outside the inner block, whose end destroys the document and with it the stream.
        // After that the file must be gone.
        std::string path;
        {
            Doc d;
            const PDFObj image = PDFImageFromPixMap(map.GetPtr(), d.doc.GetPtr(), PDFObj(), PDFObj(), PDFObj(), 0, limit);
            HLStream* source = SourceOf(image);
            EXPECT_EQ(HeldData(image), PixelBytes(map.GetPtr())) << limit;
            if (limit >= 15000) {
                EXPECT_NE(source->DynamicCast("HLBuffer"), nullptr);
                continue;
            }
            auto* file = static_cast<HLTempFile*>(source->DynamicCast("HLTempFile"));
            ASSERT_NE(file, nullptr) << limit;
            path = Text(file->GetFileSpec().GetPath());
            const std::string name = std::filesystem::path(path).filename().string();
            // The file name carries the object number of the image.
            const std::string prefix = "_HLTMPF_image" + std::to_string(image.GetRefObjNum());
            EXPECT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
            EXPECT_TRUE(std::filesystem::exists(path));
            EXPECT_EQ(std::filesystem::file_size(path), 15000u);
            // Read a second time: the stream starts again at the beginning.
            EXPECT_EQ(HeldData(image).size(), 15000u);
        }
        if (!path.empty()) {
            EXPECT_FALSE(std::filesystem::exists(path)) << "deleted with the stream";
        }
    }
}

// Rows that cannot be stored in the temporary file fail where they are written, with the file and
// the reason, whether a write or only the close finds out; the image is never made from a part.
TEST(PDFImageFromPixMap, RowsThatCannotBeStoredFailAtTheWrite)
{
    // The rows take 30 * 30 * 3 = 2700 and 100 * 30 * 3 = 9000 bytes, both above the file size
    // limit of 1000 set below. The smaller amount fits the file's buffer, so the failure shows up
    // when that is emptied at the end; the larger one fails on the way.
    struct Case
    {
        const char* name;
        int32_t width;
    } cases[] = {
        {"all rows wait in the file's buffer", 30},
        {"the buffer goes out while rows are written", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HLScratchFolder scratch;
        HLObjectPtr<HLPixMap> map = Pattern(c.width, 30, kRGB, 1);
        Doc d;
        HLError error;
        {
            // Covers the conversion alone and ends with the block, so that the checks afterwards
            // do not run under it.
            HLScopedFileSizeLimit limit(1000);
            // Without this a limit that did not take effect would look like a missing error of the
            // conversion.
            ASSERT_TRUE(limit.IsActive());
            error = Raised([&] { PDFImageFromPixMap(map.GetPtr(), d.doc.GetPtr(), PDFObj(), PDFObj(), PDFObj(), 0, 0); });
        }
        EXPECT_EQ(error.GetCode(), FileWriteFailed);
        const std::string detail = error.GetDetail();
        EXPECT_NE(detail.find(scratch.Path("tmp") + "/_HLTMPF_image"), std::string::npos) << detail;
        // EFBIG is the system's reason for a write beyond the file size limit.
        EXPECT_TRUE(HLEndsWithReason(detail, EFBIG)) << detail;
        // The partly written file must have been removed along with the failed conversion.
        EXPECT_TRUE(std::filesystem::is_empty(scratch.Path("tmp")));
    }
}

TEST(PDFImageFromPixMap, SixteenBitSamplesGoMostSignificantByteFirst)
{
    HLScratchFolder scratch;
    // The byte order has to be right on both ways out, in memory (-1) and through a temporary file
    // (0).
    for (int64_t limit : {int64_t(-1), int64_t(0)}) {
        Doc d;
        HLObjectPtr<HLPixMap> map(new HLPixMap(), true);
        map->Allocate(3, 2, kCMYK, 2, 0, 0);
        // Three pixels of four two-byte samples, without padding. Both rows together hold the 24
        // samples filled in below.
        EXPECT_EQ(map->GetRowBytes(), 24);
        uint16_t* samples = reinterpret_cast<uint16_t*>(map->GetAllDataWrite());
        // The bytes within a sample differ, so a missing swap shows: 0x1234 and 0x1335 must be
        // held as 12 34 13 35.
        for (int i = 0; i < 24; ++i)
            samples[i] = static_cast<uint16_t>(0x1234 + i * 0x0101);
        map->Unlock();
        const PDFObj image = PDFImageFromPixMap(map.GetPtr(), d.doc.GetPtr(), PDFObj(), PDFObj(), PDFObj(), 0, limit);
        EXPECT_EQ(image.Resolve().Get(PDFPredefinedName(kPDFName_BitsPerComponent)).GetInt(), 16);
        EXPECT_TRUE(image.Resolve().Get(PDFPredefinedName(kPDFName_ColorSpace)).IsName(d.Name("DeviceCMYK")));
        const Bytes held = HeldData(image);
        ASSERT_EQ(held.size(), 48u);
        EXPECT_EQ(held[0], 0x12);
        EXPECT_EQ(held[1], 0x34);
        EXPECT_EQ(held[2], 0x13);
        EXPECT_EQ(held[3], 0x35);
        // The map itself is untouched, and reading the image back gives the same values.
        EXPECT_EQ(reinterpret_cast<const uint16_t*>(map->GetAllData())[0], 0x1234);
        // Ends the lock that GetAllData took in the check above. The comparison below locks the
        // map again for itself.
        map->Unlock();
        Read back(image);
        EXPECT_EQ(PixelBytes(back.map.GetPtr()), PixelBytes(map.GetPtr())) << limit;
    }
}

TEST(PDFImageFromPixMap, RoundTripsThroughReading)
{
    HLScratchFolder scratch;
    const struct
    {
        HLColorType type;
        int32_t format;
    } cases[] = {{kGray, 1}, {kRGB, 1}, {kCMYK, 1}, {kRGB, 2}, {kGray, 2}};
    // The smallest map has 7 * 5 = 35 bytes, so a limit of 10 sends all types through a temporary
    // file, while -1 keeps them in memory.
    for (const auto& c : cases)
        for (int64_t limit : {int64_t(-1), int64_t(10)}) {
            Doc d;
            HLObjectPtr<HLPixMap> map = Pattern(7, 5, c.type, c.format);
            const PDFObj image = PDFImageFromPixMap(map.GetPtr(), d.doc.GetPtr(), PDFObj(), PDFObj(), PDFObj(), 0, limit);
            Read back(image);
            ASSERT_NE(back.map.GetPtr(), nullptr);
            EXPECT_EQ(back.map->GetColorType(), c.type);
            EXPECT_EQ(back.map->GetFormat(), c.format);
            EXPECT_EQ(PixelBytes(back.map.GetPtr()), PixelBytes(map.GetPtr())) << c.format << " " << limit;
        }
}

TEST(PDFImageFromPixMap, DictionaryRules)
{
    // An existing colour space stays if it fits the type of the map: the ICC space with four
    // channels is kept for CMYK and replaced by DeviceRGB for RGB. Lab has no device space, so an
    // unfitting entry is dropped and a new image gets none. A colour space given by the caller is
    // used as it is.
    const struct
    {
        const char* old;  // the existing image dictionary, or empty for a new image
        HLColorType type;
        const char* colorSpace;  // given, or empty
        const char* filter;  // given, or empty
        const char* expected;
    } cases[] = {
        {"<< /ColorSpace [/ICCBased << /N 4 >>] >>", kCMYK, "", "",
         "<</BitsPerComponent 8/ColorSpace[/ICCBased<</N 4>>]/Height 2/Length -1/Width 3>>"},
        {"<< /ColorSpace [/ICCBased << /N 4 >>] >>", kRGB, "", "",
         "<</BitsPerComponent 8/ColorSpace/DeviceRGB/Height 2/Length -1/Width 3>>"},
        {"", kLab, "", "", "<</BitsPerComponent 8/Height 2/Length -1/Subtype/Image/Type/XObject/Width 3>>"},
        {"<< /ColorSpace /DeviceGray >>", kLab, "", "", "<</BitsPerComponent 8/Height 2/Length -1/Width 3>>"},
        {"<< /ColorSpace [/Lab << /WhitePoint [1 1 1] >>] >>", kLab, "", "",
         "<</BitsPerComponent 8/ColorSpace[/Lab<</WhitePoint[1 1 1]>>]/Height 2/Length -1/Width 3>>"},
        {"<< /ColorSpace /DeviceGray >>", kRGB, "/CalRGB", "",
         "<</BitsPerComponent 8/ColorSpace/CalRGB/Height 2/Length -1/Width 3>>"},
        {"<< /Filter /LZWDecode /_HL_DCTQUALITY 20 >>", kGray, "", "/DCT",
         "<</BitsPerComponent 8/ColorSpace/DeviceGray/Filter/DCT/Height 2/Length -1/Width 3/_HL_DCTQUALITY 75>>"},
        {"<< /_HL_DCTQUALITY 20 >>", kGray, "", "[/FlateDecode /DCTDecode]",
         "<</BitsPerComponent 8/ColorSpace/DeviceGray/Filter[/FlateDecode/DCTDecode]/Height 2/Length -1/Width "
         "3/_HL_DCTQUALITY 75>>"},
        {"<< /_HL_DCTQUALITY 20 >>", kGray, "", "/FlateDecode",
         "<</BitsPerComponent 8/ColorSpace/DeviceGray/Filter/FlateDecode/Height 2/Length -1/Width 3/_HL_DCTQUALITY 20>>"},
        {"<< /Filter /FlateDecode /Decode [1 0] /DecodeParms << /Predictor 2 >> /BitsPerComponent 1 /Width 9 >>",
         kGray, "", "", "<</BitsPerComponent 8/ColorSpace/DeviceGray/Height 2/Length -1/Width 3>>"},
    };
    // The old Filter, Decode and DecodeParms describe the old data, so they go, and a filter
    // remains only if one is given. The quality 75 is stored when DCT is among the filters, also
    // by its short name or inside an array; with Flate alone the old 20 stays.
    for (const auto& c : cases) {
        Doc d;
        PDFObj image;
        // The one byte stands for old data, which the conversion replaces.
        if (*c.old)
            image = d.Image(c.old, {0});
        HLObjectPtr<HLPixMap> map = Pattern(3, 2, c.type, 1);
        const PDFObj space = *c.colorSpace ? d.Parse(c.colorSpace) : PDFObj();
        const PDFObj filter = *c.filter ? d.Parse(c.filter) : PDFObj();
        const PDFObj result = PDFImageFromPixMap(map.GetPtr(), d.doc.GetPtr(), image, space, filter, 75, -1);
        if (*c.old) {
            // An existing image is rewritten under its own object, so references to it elsewhere
            // show the new picture.
            EXPECT_TRUE(result.IsSameEntry(image));
        }
        // The writer form leaves out private keys; the dictionary's own text shows them.
        PDFObj dict = result.Resolve().GetStreamDict();
        HLString text;
        for (int32_t i = dict.GetFirstKeyPos(); dict.IsValidKeyPos(i); i = dict.GetNextKeyPos(i))
            if (dict.GetKeyAt(i) == PDFPredefinedName(kPDFName__HL_DCTQUALITY))
                text.Format("/_HL_DCTQUALITY %d", dict.GetValueAt(i).GetInt());
        std::string all = Compact(d.doc.GetPtr(), dict);
        // Put in front of the closing ">>", hence two characters before the end, where the
        // expected texts have it.
        if (!text.IsEmpty())
            all.insert(all.size() - 2, Text(text));
        EXPECT_EQ(all, c.expected) << c.old << " " << c.filter;
    }
}

TEST(PDFImageFromPixMap, TemporaryFileNeedsAnIndirectImage)
{
    HLScratchFolder scratch;
    Doc d;
    PDFObj dict = d.Parse("<< /Type /XObject /Subtype /Image /Width 9 >>");
    HLObjectPtr<HLBuffer> data(new HLBuffer("abc", 3), true);
    PDFObj direct;
    // The second argument is false here and makes a direct stream, one without an object number.
    d.doc->NewStream(direct, false, data.GetPtr(), false, 0, true, dict, false, PDFObj(), 3, false);
    HLObjectPtr<HLPixMap> map = Pattern(4, 4, kGray, 1);
    // The 16 bytes of the map exceed the limit of 1, so a temporary file would be needed, and a
    // direct image has no object number to name it by. The error must come before the dictionary
    // or the data are touched.
    EXPECT_EQ(Raised([&] { PDFImageFromPixMap(map.GetPtr(), d.doc.GetPtr(), direct, PDFObj(), PDFObj(), 0, 1); })
                  .GetCode(),
              PDFError);
    // Unchanged, and no file left behind.
    EXPECT_EQ(direct.Get(PDFPredefinedName(kPDFName_Width)).GetInt(), 9);
    EXPECT_EQ(HeldData(direct), (Bytes{'a', 'b', 'c'}));
    // Both outcomes mean that no file is left: the folder is empty, or it was never made.
    EXPECT_TRUE(std::filesystem::is_empty(scratch.Path("tmp")) || !std::filesystem::exists(scratch.Path("tmp")));
}

// ---- Independent readers ---------------------------------------------------------------------------

TEST(PDFImageFromPixMap, WrittenDocumentsPassQpdfAndRenderThePixels)
{
    // Both tools are needed: qpdf checks the structure of the saved file, and pdftoppm draws it.
    if (!RunQuietly("command -v qpdf") || !RunQuietly("command -v pdftoppm"))
        GTEST_SKIP() << "qpdf or pdftoppm is not installed";
    HLScratchFolder scratch;
    const struct
    {
        HLColorType type;
        int32_t format;
        const char* filter;
        int64_t limit;
    } cases[] = {
        {kRGB, 1, "", -1},
        {kRGB, 1, "/FlateDecode", 0},
        {kGray, 1, "/FlateDecode", -1},
        {kRGB, 2, "", -1},
        {kRGB, 2, "/FlateDecode", 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        Doc d;
        HLObjectPtr<HLPixMap> map = Pattern(20, 10, c.type, c.format);
        const PDFObj filter = *c.filter ? d.Parse(c.filter) : PDFObj();
        const PDFObj image =
            PDFImageFromPixMap(map.GetPtr(), d.doc.GetPtr(), PDFObj(), PDFObj(), filter, 0, c.limit);
        d.Page(image, 20, 10);
        // The case number keeps the files of the rows apart.
        const std::string pdf = scratch.Path("image" + std::to_string(n) + ".pdf");
        PDFToolChecks::SaveTo(*d.doc, pdf);
        EXPECT_EQ(PDFToolChecks::QpdfProblems(pdf), "") << n;
        const Bytes rendered = Render(pdf, 20, 10);
        // 20 * 10 points of three bytes. Render returns nothing on failure, so the size must be
        // settled before the pixels are indexed.
        ASSERT_EQ(rendered.size(), 600u) << n;
        // The expected 8-bit RGB of every pixel: gray spread over three channels, 16-bit
        // samples by their high byte (the renderer may round).
        const Bytes raw = PixelBytes(map.GetPtr());
        int32_t worst = 0;
        for (int32_t p = 0; p < 200; ++p)
            for (int32_t k = 0; k < 3; ++k) {
                int32_t want;
                if (c.format == 2) {
                    uint16_t v;
                    std::memcpy(&v, &raw[size_t(2 * (p * 3 + k))], 2);
                    // PixelBytes gives machine words, so the shift yields the high byte whatever
                    // the byte order: 0x1234 becomes 0x12.
                    want = v >> 8;
                } else {
                    // A gray map has one sample per pixel, which is compared with all three
                    // rendered channels.
                    want = raw[size_t(c.type == kGray ? p : p * 3 + k)];
                }
                worst = std::max(worst, std::abs(int32_t(rendered[size_t(p * 3 + k)]) - want));
            }
        // One-byte samples must come back exactly, with or without Flate. Two-byte samples may be
        // off by one.
        EXPECT_LE(worst, c.format == 2 ? 1 : 0) << n;
        ++n;
    }
}

TEST(PDFImageToPixMap, DecodedSamplesMatchTheRenderer)
{
    if (!RunQuietly("command -v pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    HLScratchFolder scratch;
    // Images the reader decodes, drawn by an independent renderer: 4-bit gray inverted,
    // 2-bit gray, 8-bit RGB with a narrowed Decode, Indexed over RGB.
    const struct
    {
        const char* dict;
        Bytes data;
    } cases[] = {
        {"<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /BitsPerComponent 4 /ColorSpace /DeviceGray /Decode [1 0] >>",
         {0x01, 0x8F, 0x37, 0xCE}},
        {"<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /BitsPerComponent 2 /ColorSpace /DeviceGray >>",
         {0x1B, 0xE4}},
        {"<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
         "/Decode [0 0.5 1 0 0.25 0.75] >>",
         {0, 50, 100, 150, 200, 255, 255, 0, 128, 7, 77, 177}},
        {"<< /Type /XObject /Subtype /Image /Width 3 /Height 1 /BitsPerComponent 8 "
         "/ColorSpace [/Indexed /DeviceRGB 2 <ff0000 00ff00 102030>] >>",
         {2, 0, 1}},
    };
    int n = 0;
    for (const auto& c : cases) {
        Doc d;
        const PDFObj image = d.Image(c.dict, c.data);
        Read r(image);
        ASSERT_NE(r.map.GetPtr(), nullptr) << n;
        const int32_t w = r.map->GetWidth(), h = r.map->GetHeight();
        // The page has as many points as the image has pixels, so Render takes one value from the
        // middle of each image pixel.
        d.Page(image, w, h);
        const std::string pdf = scratch.Path("decode" + std::to_string(n) + ".pdf");
        PDFToolChecks::SaveTo(*d.doc, pdf);
        const Bytes rendered = Render(pdf, w, h);
        ASSERT_EQ(rendered.size(), size_t(w) * h * 3) << n;
        // In the row with the narrowed Decode, the first pixel 0, 50, 100 has red 0, an inverted
        // green of about 205, and blue 0.25 * 255 + 100 * 0.5 = 113.75, which is 113 when cut and
        // 114 when rounded.
        const Bytes ours = PixelBytes(r.map.GetPtr());
        // Decides the indexing below: gray samples lie one per pixel, while RGB and the expanded
        // Indexed image have three.
        const bool gray = r.map->GetColorType() == kGray;
        int32_t worst = 0;
        for (int32_t p = 0; p < w * h; ++p)
            for (int32_t k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(int32_t(rendered[size_t(p * 3 + k)]) -
                                                 int32_t(ours[size_t(gray ? p : p * 3 + k)])));
        // Our tables truncate; the renderer rounds.
        EXPECT_LE(worst, 1) << n;
        ++n;
    }
}
