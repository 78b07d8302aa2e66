/*
 * Checks how image dictionary keys, inline colour space names and filter names turn into the
 * values and stream stages that image code works with. The tests parse small PDF texts with a
 * document of their own, call one family of functions and compare the outcome as text, as a name
 * or by the kind of stage that DynamicCast finds. Where a chain may be refused, reference counts
 * are read too, since the caller must be left with the stream it had. Raw pointers from new and
 * from the factory functions go into HLObjectPtr with true, which takes over the one reference
 * without adding another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFlateFilter.h"
#include "HLIO/HLImageCodecFilters.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFFilterChains.h"
#include "HLTestSupport.h"

namespace PDFImageKeysTest {

// Owns the document whose parser and name table a test uses. It is declared ahead of the objects
// made with it, so it is destroyed after them.
struct Doc
{
    HLObjectPtr<PDFDoc> doc{new PDFDoc, true};
    PDFObj Parse(const std::string& text) { return doc->ParseObject(HLString(text.c_str())); }
    PDFName Name(const char* text) { return doc->GetName(HLString(text)); }
};

// Expected texts are sent through the same parser and printer as the results, so spacing in the
// literals does not matter when two of these strings are compared.
std::string Text(const PDFObj& value, PDFDoc& doc)
{
    return doc.ObjectToText(value).GetCString();
}

// The returned pointer carries one reference. A caller either puts it into a holder or hands it
// straight to a chain builder.
HLBuffer* Buffer(const std::string& bytes)
{
    return new HLBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Takes over the reference of the stream and gives it up on return, so the argument must not be
// used afterwards. An empty array is handled apart because its element 0 does not exist.
std::string ReadAll(HLStream* stream)
{
    HLObjectPtr<HLStream> held(stream, true);
    const HLArray<uint8_t> bytes = HLStreamReadAllBytes(stream, 0);
    return bytes.GetCount() ? std::string(reinterpret_cast<const char*>(&bytes[0]), bytes.GetCount()) : std::string();
}

}  // namespace PDFImageKeysTest

using namespace PDFImageKeysTest;

TEST(PDFImageKeys, AbbreviationsOfImageKeys)
{
    // The last three rows have no shorter form and come back as they went in. W is an abbreviation
    // already and stays W.
    const struct
    {
        const char* key;
        const char* abbreviation;
    } cases[] = {{"BitsPerComponent", "BPC"}, {"ColorSpace", "CS"}, {"Decode", "D"},  {"DecodeParms", "DP"},
                 {"Filter", "F"},             {"Height", "H"},      {"ImageMask", "IM"}, {"Interpolate", "I"},
                 {"Width", "W"},              {"Length", "Length"}, {"W", "W"},         {"Intent", "Intent"}};
    for (const auto& c : cases) {
        Doc d;
        // Through a document's own table as well as the global one.
        for (const PDFName key : {PDFNameIntern(HLString(c.key), nullptr), d.Name(c.key)}) {
            const PDFName abbreviation = PDFGetImageKeyAbbreviation(key);
            EXPECT_STREQ(abbreviation, c.abbreviation) << c.key;
            // A real abbreviation must be the globally interned name, also when the key came from
            // the document's table. For a key returned unchanged just the text is compared.
            if (std::string(c.key) != c.abbreviation)
                EXPECT_EQ(abbreviation, PDFNameIntern(HLString(c.abbreviation), nullptr)) << c.key;
        }
    }
}

TEST(PDFImageKeys, GettingAndSettingInEitherForm)
{
    Doc d;
    const PDFName width = PDFPredefinedName(kPDFName_Width), bpc = PDFPredefinedName(kPDFName_BitsPerComponent);
    const PDFObj inlineDict = d.Parse("<< /W 10 >>");
    // The last argument decides whether the short form counts: with true the entry /W 10 answers
    // for Width, with false the same lookup finds nothing.
    EXPECT_EQ(PDFGetImageKey(inlineDict, width, true).GetInt(), 10);
    EXPECT_TRUE(PDFGetImageKey(inlineDict, width, false).IsNull());
    // The full key wins over the abbreviation.
    EXPECT_EQ(PDFGetImageKey(d.Parse("<< /W 10 /Width 12 >>"), width, true).GetInt(), 12);

    // The short key is written if it is allowed and present already. Otherwise the full key is
    // used, so an empty dictionary gets BitsPerComponent even with abbreviations on, and with them
    // off BPC 1 stays beside the new BitsPerComponent 8.
    const struct
    {
        const char* before;
        bool useAbbreviations;
        const char* after;
    } cases[] = {
        {"<< /BPC 1 >>", true, "<< /BPC 8 >>"},
        {"<< /BPC 1 >>", false, "<< /BPC 1 /BitsPerComponent 8 >>"},
        {"<< >>", true, "<< /BitsPerComponent 8 >>"},
        {"<< /BitsPerComponent 1 >>", true, "<< /BitsPerComponent 8 >>"},
    };
    for (const auto& c : cases) {
        PDFObj dict = d.Parse(c.before);
        PDFSetImageKey(dict, bpc, PDFObj(8), c.useAbbreviations);
        EXPECT_EQ(Text(dict, *d.doc), Text(d.Parse(c.after), *d.doc)) << c.before;
    }
    // A null value removes the entry it would have been stored under; the caller's copy sees it.
    PDFObj dict = d.Parse("<< /BPC 1 /BitsPerComponent 2 >>");
    const PDFObj holder = dict;
    // With both forms present the setter picks BPC, while the getter prefers the full key. After
    // this removal a lookup therefore still finds 2.
    PDFSetImageKey(dict, bpc, PDFObj(), true);
    EXPECT_EQ(Text(holder, *d.doc), Text(d.Parse("<< /BitsPerComponent 2 >>"), *d.doc));
    // A key without abbreviation is stored as it is.
    PDFSetImageKey(dict, PDFPredefinedName(kPDFName_Length), PDFObj(3), true);
    EXPECT_EQ(dict.Get(PDFPredefinedName(kPDFName_Length)).GetInt(), 3);
}

TEST(PDFImageKeys, InlineColourSpacesExpand)
{
    Doc d;
    // In an array the family name and the base space are expanded, while the highest index and the
    // lookup string stay as they are. Names that are no abbreviation, such as CS0, and values that
    // are neither name nor array pass through unchanged.
    const struct
    {
        const char* space;
        const char* expanded;
    } cases[] = {
        {"/G", "/DeviceGray"},
        {"/RGB", "/DeviceRGB"},
        {"/CMYK", "/DeviceCMYK"},
        {"/DeviceGray", "/DeviceGray"},
        {"/CS0", "/CS0"},
        {"[/I /RGB 255 <0102>]", "[/Indexed /RGB 255 <0102>]"},
        {"[/Indexed /G 1 <0102>]", "[/Indexed /G 1 <0102>]"},
        {"12", "12"},
    };
    for (const auto& c : cases) {
        const PDFObj space = d.Parse(c.space);
        // Taken before the call, so that it can show whether the array body shared by both copies
        // was changed.
        const PDFObj holder = space;
        const PDFObj expanded = PDFExpandInlineColorSpace(space);
        EXPECT_EQ(Text(expanded, *d.doc), Text(d.Parse(c.expanded), *d.doc)) << c.space;
        // Arrays change in place, for every holder.
        if (space.GetKind() == kPDFArray)
            EXPECT_EQ(Text(holder, *d.doc), Text(d.Parse(c.expanded), *d.doc)) << c.space;
    }
    // A document's own spelling of G is the predefined name too.
    EXPECT_TRUE(PDFExpandInlineColorSpace(PDFObj::MakeName(d.Name("G"), false)).IsName(PDFPredefinedName(kPDFName_DeviceGray)));
    // A name result is a new object, not the given one changed.
    PDFObj g = d.Parse("/G");
    PDFExpandInlineColorSpace(g);
    EXPECT_TRUE(g.IsName(PDFPredefinedName(kPDFName_G)));
}

TEST(PDFImageKeys, EncoderSetUpFromTheImageDictionary)
{
    // A type code has four characters, so RGB is filled up with a space.
    const HLColorType gray = HLMakeColorTypeCode('G', 'R', 'A', 'Y'), rgb = HLMakeColorTypeCode('R', 'G', 'B', ' '),
                      cmyk = HLMakeColorTypeCode('C', 'M', 'Y', 'K');
    struct Case
    {
        const char* image;
        bool setUp;
        HLImageCodecParameters expected;  // DCT; JPX the same with quality 90
    };
    // Width and height are found under either form of the key. The channel count gives the colour
    // type, so an ICC profile with /N 1 counts as gray. An Indexed space, a real number as width
    // and a missing width are refused with false.
    const Case cases[] = {
        {"<< /W 10 /Height 8 /ColorSpace /DeviceRGB /_HL_DCTQUALITY 75 >>", true, {10, 8, 3, static_cast<int32_t>(rgb), 75}},
        {"<< /W 10 /Height 8 /ColorSpace /DeviceRGB >>", true, {10, 8, 3, static_cast<int32_t>(rgb), 90}},
        {"<< /Width 4 /H 2 /ColorSpace [/DeviceCMYK] >>", true, {4, 2, 4, static_cast<int32_t>(cmyk), 90}},
        {"<< /Width 4 /Height 2 /ColorSpace [/ICCBased << /N 1 >>] >>", true, {4, 2, 1, static_cast<int32_t>(gray), 90}},
        {"<< /Width 4 /Height 2 /ColorSpace [/Indexed /DeviceRGB 1 <000000ffffff>] >>", false, {}},
        {"<< /Width 4.0 /Height 2 /ColorSpace /DeviceGray >>", false, {}},
        {"<< /Height 2 /ColorSpace /DeviceGray >>", false, {}},
        {"<< /Width 4 /Height 2 /CS /DeviceGray >>", false, {}},  // the colour space by its full key only
    };
    for (const Case& c : cases) {
        for (const bool jpx : {false, true}) {
            Doc d;
            const PDFName filter = PDFPredefinedName(jpx ? kPDFName_JPXDecode : kPDFName_DCTDecode);
            HLObjectPtr<HLFilter> encoder(PDFCreateEncodeFilter(filter, true), true);
            const PDFObj image = d.Parse(c.image);
            const std::string what = std::string(c.image) + (jpx ? " JPX" : " DCT");
            // The row without a full colour space key is sorted out by its text, because it ends
            // in an error and not in a false result.
            if (std::string(c.image).find("/ColorSpace") == std::string::npos) {
                // The channel count of a missing colour space raises.
                EXPECT_EQ(Raised([&] { jpx ? PDFSetupJPXEncoder(encoder.GetPtr(), image) : PDFSetupDCTEncoder(encoder.GetPtr(), image); })
                              .GetCode(),
                          PDFError)
                    << what;
                continue;
            }
            const bool done = jpx ? PDFSetupJPXEncoder(encoder.GetPtr(), image) : PDFSetupDCTEncoder(encoder.GetPtr(), image);
            EXPECT_EQ(done, c.setUp) << what;
            const HLImageCodecParameters got =
                static_cast<HLImageEncoderFilter*>(encoder->DynamicCast("HLImageEncoderFilter"))->GetImageParameters();
            // After a refusal the encoder must still hold default parameters, so the fields are
            // compared in both cases.
            const HLImageCodecParameters want = c.setUp ? c.expected : HLImageCodecParameters();
            EXPECT_EQ(got.width, want.width) << what;
            EXPECT_EQ(got.height, want.height) << what;
            EXPECT_EQ(got.channels, want.channels) << what;
            EXPECT_EQ(got.colorType, want.colorType) << what;
            // JPX expects 90 on all rows, also where the dictionary says 75: the private quality
            // key counts for DCT alone.
            EXPECT_EQ(got.quality, jpx ? 90 : want.quality) << what;
        }
    }
    // A stage of another kind is not set up.
    Doc d;
    HLObjectPtr<HLFilter> flate(PDFCreateEncodeFilter(PDFPredefinedName(kPDFName_FlateDecode), true), true);
    EXPECT_FALSE(PDFSetupDCTEncoder(flate.GetPtr(), d.Parse("<< /W 1 /H 1 /ColorSpace /DeviceGray >>")));
}

TEST(PDFImageKeys, StagesByNameInBothDirections)
{
    Doc d;
    // Decoding: the abbreviation works, JPX has none, the others are refused as asked.
    EXPECT_EQ(ReadAll(PDFBuildDecodeChain(Buffer("41 42>"), d.Parse("/AHx"), PDFObj(), false, true)), "AB");
    for (const char* name : {"JPX", "CCITTFaxDecode", "CCF", "JBIG2Decode", "Crypt"}) {
        HLObjectPtr<HLBuffer> input(Buffer("x"), true);
        const HLError error = Raised([&] { PDFBuildDecodeChain(input.GetPtr(), d.Parse(std::string("/") + name), PDFObj(), false, true); });
        EXPECT_EQ(error.GetCode(), PDFError) << name;
        // The message repeats the name as it was asked for, so CCF is not spelled out as
        // CCITTFaxDecode.
        EXPECT_EQ(std::string(error.GetDetail()), std::string("Filter not available: ") + name);
        EXPECT_EQ(PDFBuildDecodeChain(input.GetPtr(), d.Parse(std::string("/") + name), PDFObj(), false, false), nullptr);
        // Neither the raising nor the quiet attempt may keep or drop a reference. A lost one would
        // make the holder release a stream that is already gone.
        EXPECT_EQ(input->GetRefCount(), 1) << name;
    }
    // Encoding: only the hexadecimal, Flate, DCT and JPX coders exist; a single name without one
    // gives no chain when not raising, like an array does, and the caller keeps its stream.
    for (const char* name : {"ASCII85Decode", "A85", "LZWDecode", "LZW", "RunLengthDecode", "RL", "CCITTFaxDecode"}) {
        HLObjectPtr<HLBuffer> output(new HLBuffer(), true);
        EXPECT_EQ(PDFCreateEncodeFilter(d.Name(name), false), nullptr) << name;
        EXPECT_EQ(PDFBuildEncodeChain(output.GetPtr(), d.Parse(std::string("/") + name), PDFObj(), false), nullptr)
            << name;
        EXPECT_EQ(output->GetRefCount(), 1) << name;
        const HLError error = Raised([&] { PDFBuildEncodeChain(output.GetPtr(), d.Parse(std::string("/") + name), PDFObj(), true); });
        EXPECT_EQ(std::string(error.GetDetail()), std::string("Filter not available: ") + name);
        // Checked again after the raising call, which leaves the builder by another way than the
        // null result above.
        EXPECT_EQ(output->GetRefCount(), 1) << name;
    }
    for (const char* name : {"ASCIIHexDecode", "AHx", "FlateDecode", "Fl", "DCTDecode", "DCT", "JPXDecode"}) {
        HLObjectPtr<HLFilter> encoder(PDFCreateEncodeFilter(d.Name(name), false), true);
        EXPECT_NE(encoder.GetPtr(), nullptr) << name;
    }
}

TEST(PDFImageKeys, PredictorsAndTheDecoderOptionReachOnlyTheirStages)
{
    Doc d;
    // Filters are listed in the order of decoding, so the last one, DCT, is the outermost stage
    // and Flate lies beneath it. Parameters pair up by position: null belongs to Flate and the
    // predictor dictionary to DCT.
    HLStream* chain = PDFBuildDecodeChain(Buffer(""), d.Parse("[/FlateDecode /DCTDecode]"),
                                          d.Parse("[null << /Predictor 12 /Columns 3 >>]"), true, true);
    ASSERT_NE(chain, nullptr);
    HLObjectPtr<HLStream> held(chain, true);
    ASSERT_NE(chain->DynamicCast("DCTDecode"), nullptr);
    HLStream* inner = static_cast<HLFilter*>(chain->DynamicCast("HLFilter"))->GetStream();
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner->DynamicCast("FlateDecode"), nullptr);
    // The predictor belonged to the DCT entry, so it must not have slipped in above Flate.
    EXPECT_EQ(inner->DynamicCast("PredictorDecode"), nullptr);
    EXPECT_EQ(static_cast<DCTDecode*>(chain->DynamicCast("DCTDecode"))->GetDecoderOption(), 1);
    EXPECT_EQ(static_cast<HLFlateDecode*>(inner->DynamicCast("FlateDecode"))->GetDecoderOption(), 1);

    for (const bool option : {false, true}) {
        // Under a predictor stage the Flate stage still gets it.
        HLObjectPtr<HLStream> flate(PDFAddDecodeFilter(d.Name("Fl"), d.Parse("<< /Columns 2 >>"), nullptr, false, true, option), true);
        // The parameters name no /Predictor, yet a predictor stage is put on top. The Flate stage
        // is therefore reached one step further down. The source is null throughout this loop, as
        // nothing is read.
        ASSERT_NE(flate->DynamicCast("PredictorDecode"), nullptr);
        HLStream* under = static_cast<HLFilter*>(flate->DynamicCast("HLFilter"))->GetStream();
        EXPECT_EQ(static_cast<HLFlateDecode*>(under->DynamicCast("FlateDecode"))->GetDecoderOption(), option ? 1 : 0);
        HLObjectPtr<HLStream> dct(PDFAddDecodeFilter(d.Name("DCT"), PDFObj(), nullptr, false, true, option), true);
        EXPECT_EQ(static_cast<DCTDecode*>(dct->DynamicCast("DCTDecode"))->GetDecoderOption(), option ? 1 : 0);
        // The other stages have no such operation and are made all the same.
        for (const char* name : {"LZWDecode", "AHx", "RL", "JPXDecode"}) {
            HLObjectPtr<HLStream> stage(PDFAddDecodeFilter(d.Name(name), PDFObj(), nullptr, false, true, option), true);
            EXPECT_NE(stage.GetPtr(), nullptr) << name;
        }
    }
}
