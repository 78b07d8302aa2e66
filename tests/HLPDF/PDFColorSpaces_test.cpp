/*
 * Checks how PDF colour spaces are read: channel count, colour type, initial colour, colorant
 * names and positions, Indexed tables and rendering intents. A space is written as object text,
 * parsed into a document owned by the test, and handed to a reader whose result is turned into
 * standard strings or vectors for comparison. Values that text alone can't express, such as a
 * stream or an indirect reference, are created in the same document and put into the parsed array
 * afterwards. Where a reader has to refuse its input, the HLError from Raised is examined for its
 * code and often its detail text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFColorSpaces.h"
#include "HLPDF/PDFDoc.h"
#include "HLTestSupport.h"

namespace PDFColorSpacesTestSupport {

// Parsed objects and the streams or arrays they refer to come from the one document held here, so
// a test keeps the Doc in scope for as long as it uses any of them.
struct Doc
{
    HLObjectPtr<PDFDoc> doc{new PDFDoc, true};

    PDFObj Parse(const std::string& text) { return doc->ParseObject(HLString(text.c_str())); }

    // An indirect stream holding the bytes, its dictionary parsed from the text.
    PDFObj Stream(const std::string& dictText, const std::string& data)
    {
        HLObjectPtr<HLBuffer> buffer(new HLBuffer(data.data(), static_cast<uint32_t>(data.size())), true);
        // NewStream hands back its result through this object; callers then place it in an array
        // or resolve it to reach the dictionary.
        PDFObj stream;
        doc->NewStream(stream, true, buffer.GetPtr(), false, 0, false, Parse(dictText), false, PDFObj(), -1, true);
        return stream;
    }

    // An indirect reference to a copy of the value.
    PDFObj Indirect(const PDFObj& value)
    {
        // The value must be an array, directly or by reference, because only its elements are
        // carried over. They are appended as they stand, so just the outer array becomes indirect
        // and nested values keep their form.
        PDFObj array;
        doc->NewArray(array, true, 4);
        const PDFObj direct = value.Resolve();
        for (int32_t i = 0, n = direct.GetArraySize(); i < n; ++i)
            array.Resolve().Append(direct.GetAt(i));
        return array;
    }
};

// GetReal is used for integers and reals alike, so the comparison covers values only. The kind of
// number is checked separately in InitialColourKindsAndNormalisedForms.
std::vector<double> Numbers(const HLArray<PDFObj>& list)
{
    std::vector<double> out;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        out.push_back(list.GetAt(i).GetReal());
    return out;
}

std::vector<std::string> Texts(const HLChannelNames& names)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < names.GetCount(); ++i)
        out.emplace_back(names.GetName(i).GetCString());
    return out;
}

// A null name becomes a visible marker, since building a std::string from a null pointer is
// undefined. It also lets "no name" be compared and printed like any other result.
std::string Text(PDFName name)
{
    return name ? std::string(name) : std::string("(none)");
}

}  // namespace PDFColorSpacesTestSupport

using namespace PDFColorSpacesTestSupport;

TEST(PDFColorSpaces, EveryFamilyThroughEveryReader)
{
    // A type of 0, an empty initial list, a null device and an empty name list are expected
    // results too: they say that the reader finds nothing for this space.
    struct Case
    {
        std::string space;
        int32_t channels;  // -1: raises HLUndefProc
        HLColorType type;
        std::vector<double> initial;
        const char* device;
        std::vector<std::string> names;
    };
    const std::vector<std::string> cmyk{"Cyan", "Magenta", "Yellow", "Black"}, rgb{"RGB_R", "RGB_G", "RGB_B"};
    // Initial components are 0 moved into their range: Lab with a range of 10 to 100 and -50 to
    // -20 starts at 0, 10, -20. For ICCBased, N gives the number of channels and of initial
    // values, while Alternate decides the type, so N 4 over DeviceRGB has four zeros but type RGB.
    // A null Alternate counts as none, and N 4 then means CMYK, still starting at four zeros
    // rather than DeviceCMYK's 0, 0, 0, 1. The two-element DeviceRGB array is not taken as a
    // device space, yet its channel names are still found.
    const Case cases[] = {
        {"/DeviceGray", 1, HLColorTypes::kGray, {0}, "DeviceGray", {}},
        {"/DeviceRGB", 3, HLColorTypes::kRGB, {0, 0, 0}, "DeviceRGB", rgb},
        {"/DeviceCMYK", 4, HLColorTypes::kCMYK, {0, 0, 0, 1}, "DeviceCMYK", cmyk},
        {"[/DeviceCMYK]", 4, HLColorTypes::kCMYK, {0, 0, 0, 1}, "DeviceCMYK", cmyk},
        {"[/DeviceRGB /DeviceGray]", -1, 0, {}, nullptr, rgb},
        {"/Pattern", 1, 0, {}, nullptr, {}},
        {"[/Pattern /DeviceRGB]", 1, 0, {}, nullptr, {}},
        {"[/CalGray << /WhitePoint [1 1 1] >>]", 1, HLColorTypes::kGray, {0}, nullptr, {}},
        {"[/CalRGB << /WhitePoint [1 1 1] >>]", 3, HLColorTypes::kRGB, {0, 0, 0}, nullptr, {}},
        {"[/Lab << /Range [-100 100 -100 100] >>]", 3, HLColorTypes::kLab, {0, 0, 0}, nullptr, {}},
        {"[/Lab << /Range [10 100 -50 -20] >>]", 3, HLColorTypes::kLab, {0, 10, -20}, nullptr, {}},
        {"[/Lab << >>]", 3, HLColorTypes::kLab, {0, 0, 0}, nullptr, {}},
        {"[/ICCBased << /N 4 /Alternate /DeviceRGB >>]", 4, HLColorTypes::kRGB, {0, 0, 0, 0}, nullptr, {}},
        {"[/ICCBased << /N 2 >>]", 2, 0, {0, 0}, nullptr, {}},
        {"[/ICCBased << /N 1 >>]", 1, HLColorTypes::kGray, {0}, nullptr, {}},
        {"[/ICCBased << /N 3 /Range [0.5 1 -2 -1 -1 1] >>]", 3, HLColorTypes::kRGB, {0.5, -1, 0}, nullptr, {}},
        {"[/ICCBased << /N 4 /Alternate null >>]", 4, HLColorTypes::kCMYK, {0, 0, 0, 0}, nullptr, {}},
        {"[/Indexed /DeviceRGB 1 <000000ffffff>]", 1, 0, {0}, nullptr, {}},
        {"[/Separation /Gold /DeviceCMYK null]", 1, HLColorTypeForInks(1), {1}, nullptr, {"Gold"}},
        {"[/DeviceN [/Orange /Green /Violet /Black] /DeviceCMYK null]", 4, HLColorTypes::kCMYK, {1, 1, 1, 1}, nullptr,
         {"Orange", "Green", "Violet", "Black"}},
        {"[/DeviceN [/A /B] /DeviceRGB null]", 2, HLColorTypeForInks(2), {1, 1}, nullptr, {"A", "B"}},
        {"/CS0", -1, 0, {}, nullptr, {}},
        {"[/Unknown 1]", -1, 0, {}, nullptr, {}},
    };
    for (const Case& c : cases) {
        Doc d;
        const PDFObj space = d.Parse(c.space);
        // An array is read twice, directly and through an indirect reference, and must give the
        // same results both ways. A plain name has no second form here and is simply read again.
        for (const PDFObj& form : {space, space.GetKind() == kPDFArray ? d.Indirect(space) : space}) {
            if (c.channels < 0) {
                const HLError error = Raised([&] { PDFGetColorSpaceChannels(form); });
                EXPECT_EQ(error.GetCode(), PDFError) << c.space;
                EXPECT_STREQ(error.GetDetail(), "HLUndefProc") << c.space;
                EXPECT_STREQ(error.GetFile(), "PDFTools") << c.space;
                // The reported file and line are part of the expected result, so the channel
                // reader must go on raising with these values even when its source is rearranged.
                EXPECT_EQ(error.GetLine(), 626) << c.space;
            } else {
                EXPECT_EQ(PDFGetColorSpaceChannels(form), c.channels) << c.space;
            }
            // These readers run for the refused spaces as well: where the channel count raises,
            // they must return 0, an empty list or a null name instead of raising.
            EXPECT_EQ(PDFGetColorSpaceColorType(form, 0), c.type) << c.space;
            EXPECT_EQ(Numbers(PDFGetInitialColor(form)), c.initial) << c.space;
            EXPECT_EQ(Text(PDFGetDeviceColorSpaceName(form)), c.device ? c.device : "(none)") << c.space;
            const HLChannelNames names = PDFGetChannelNames(form);
            EXPECT_EQ(Texts(names), c.names) << c.space;
        }
    }
}

TEST(PDFColorSpaces, InitialColourKindsAndNormalisedForms)
{
    Doc d;
    const HLArray<PDFObj> indexed = PDFGetInitialColor(d.Parse("[/Indexed /DeviceGray 0 <00>]"));
    ASSERT_EQ(indexed.GetCount(), 1);
    // The initial value of an Indexed space is a table index and so an integer, whereas the
    // components of a device colour are reals.
    EXPECT_EQ(indexed.GetAt(0).GetKind(), kPDFInteger);
    const HLArray<PDFObj> cmyk = PDFGetInitialColor(d.Parse("/DeviceCMYK"));
    ASSERT_EQ(cmyk.GetCount(), 4);
    EXPECT_EQ(cmyk.GetAt(3).GetKind(), kPDFReal);

    // Only an array of exactly one name is a name; a reference stays a reference.
    EXPECT_EQ(PDFNormalizeColorSpace(d.Parse("[/DeviceRGB]")).GetKind(), kPDFName);
    // Unwrapping goes one level at most: the single element here is itself an array and not a
    // name, so the outer array is returned as an array.
    EXPECT_EQ(PDFNormalizeColorSpace(d.Parse("[[/DeviceRGB]]")).GetKind(), kPDFArray);
    const PDFObj reference = d.Indirect(d.Parse("[/Lab << >>]"));
    EXPECT_TRUE(PDFNormalizeColorSpace(reference).IsRef());
    EXPECT_EQ(PDFGetColorSpaceName(d.Parse("[/Separation /X /DeviceGray null]")), PDFPredefinedName(kPDFName_Separation));
    // Neither an array that starts with a number nor a bare number yields a family name, and both
    // raise instead of returning null.
    EXPECT_EQ(Raised([&] { PDFGetColorSpaceName(d.Parse("[1 2]")); }).GetCode(), PDFError);
    EXPECT_EQ(Raised([&] { PDFGetColorSpaceName(d.Parse("12")); }).GetCode(), PDFError);
}

TEST(PDFColorSpaces, ICCBasedAlternatesAreFollowedToADepthOf100)
{
    // The count is the number of profiles stacked on the innermost one. The values sit on both
    // sides of the limit: 100 steps still reach the end, 101 raise.
    for (const int32_t alternates : {1, 99, 100, 101, 140}) {
        Doc d;
        // The innermost profile has no alternate: its N of 1 gives grey.
        PDFObj inner = d.Stream("<< /N 1 >>", "");
        // The 0 only holds the place of the profile; the next line overwrites it with the stream's
        // reference, which the text can't name in advance.
        PDFObj space = d.Parse("[/ICCBased 0]");
        space.SetAt(1, inner);
        for (int32_t i = 0; i < alternates; ++i) {
            PDFObj stream = d.Stream("<< /N 3 >>", "");
            // Each new stream takes the space built so far as its alternate and then becomes the
            // profile of the next space, so the chain grows from the inside out.
            stream.Resolve().Set(PDFPredefinedName(kPDFName_Alternate), space);
            space = d.Parse("[/ICCBased 0]");
            space.SetAt(1, stream);
        }
        if (alternates <= 100) {
            // Every outer profile has N 3, which alone would give RGB. Grey can therefore only
            // come from following the chain to its last profile.
            EXPECT_EQ(PDFGetColorSpaceColorType(space, 0), HLColorTypes::kGray) << alternates;
        } else {
            const HLError error = Raised([&] { PDFGetColorSpaceColorType(space, 0); });
            EXPECT_EQ(error.GetCode(), PDFError);
            EXPECT_STREQ(error.GetDetail(), "Invalid colorspace") << alternates;
        }
        // The channel count is taken from the outermost N without following alternates, so it is 3
        // even for the chains whose colour type is refused.
        EXPECT_EQ(PDFGetColorSpaceChannels(space), alternates ? 3 : 1);
    }
}

TEST(PDFColorSpaces, ProcessColorantPositions)
{
    struct Case
    {
        std::string space;
        int32_t count;
        int32_t cyan, magenta, yellow, black;
    };
    // Each match counts, but the last position wins: in Cyan, Spot, Cyan the count is 2 and cyan
    // is 2. Matching is case-sensitive, so "cyan" is treated as a spot ink and only Yellow at
    // position 1 is found. A Separation acts as a list of one, with its colorant at position 0.
    const Case cases[] = {
        {"[/DeviceN [/Orange /Green /Violet /Black] /DeviceCMYK null]", 1, -1, -1, -1, 3},
        {"[/DeviceN [/Cyan /Spot /Cyan] /DeviceCMYK null]", 2, 2, -1, -1, -1},
        {"[/DeviceN [/Black /Yellow /Magenta /Cyan] /DeviceCMYK null]", 4, 3, 2, 1, 0},
        {"[/DeviceN [] /DeviceCMYK null]", 0, -1, -1, -1, -1},
        {"[/Separation /Magenta /DeviceCMYK null]", 1, -1, 0, -1, -1},
        {"[/Separation /Gold /DeviceCMYK null]", 0, -1, -1, -1, -1},
        {"[/DeviceN [/cyan /Yellow] /DeviceCMYK null]", 1, -1, -1, 1, -1},
    };
    for (const Case& c : cases) {
        Doc d;
        PDFProcessColorantIndices indices;
        // A stale value is planted so that the cases without cyan show that the call itself resets
        // missing colorants to -1.
        indices.cyan = 77;
        EXPECT_EQ(PDFGetProcessColorantIndices(d.Parse(c.space), indices), c.count) << c.space;
        EXPECT_EQ(indices.cyan, c.cyan) << c.space;
        EXPECT_EQ(indices.magenta, c.magenta) << c.space;
        EXPECT_EQ(indices.yellow, c.yellow) << c.space;
        EXPECT_EQ(indices.black, c.black) << c.space;
    }
}

TEST(PDFColorSpaces, ColorantIndexByName)
{
    Doc d;
    const PDFObj deviceN = d.Parse("[/DeviceN [/Gold /Cyan /Gold] /DeviceCMYK null]");
    const PDFObj separation = d.Parse("[/Separation /Gold /DeviceCMYK null]");
    const PDFName gold = d.doc->GetName(HLString("Gold"));
    // Gold stands at positions 0 and 2, and here the first one is returned, unlike the process
    // colorant positions, where a repeated name yields the last.
    EXPECT_EQ(PDFFindColorant(deviceN, gold), 0);
    EXPECT_EQ(PDFFindColorant(deviceN, PDFPredefinedName(kPDFName_Cyan)), 1);
    EXPECT_EQ(PDFFindColorant(deviceN, PDFPredefinedName(kPDFName_Black)), -1);
    EXPECT_EQ(PDFFindColorant(separation, gold), 0);
    EXPECT_EQ(PDFFindColorant(separation, PDFPredefinedName(kPDFName_Cyan)), -1);
    EXPECT_EQ(Raised([&] { PDFFindColorant(d.Parse("[12 /Gold]"), gold); }).GetCode(), PDFError);
}

TEST(PDFColorSpaces, ChannelNameListsAreReplacedOnlyForInkAndDeviceFamilies)
{
    Doc d;
    const struct
    {
        std::string space;
        std::vector<std::string> after;
    } cases[] = {
        {"null", {}},
        {"[/DeviceN [] /DeviceCMYK null]", {}},
        {"[/DeviceN [/A] /DeviceCMYK null]", {"A"}},
        {"/DeviceGray", {"x", "y", "z", "w", "v"}},
        {"[/ICCBased << /N 3 >>]", {"x", "y", "z", "w", "v"}},
        {"/DeviceRGB", {"RGB_R", "RGB_G", "RGB_B"}},
    };
    for (const auto& c : cases) {
        // The list starts with five entries, more than any replacement holds, so appending to it
        // or overwriting only part of it would leave visible remains. Null and an empty DeviceN
        // clear the list, while DeviceGray and ICCBased must leave it untouched.
        HLArray<HLString> list;
        for (const char* text : {"x", "y", "z", "w", "v"})
            list.Add(HLString(text));
        PDFCollectChannelNames(d.Parse(c.space), list);
        std::vector<std::string> got;
        for (int32_t i = 0; i < list.GetCount(); ++i)
            got.emplace_back(list.GetAt(i).GetCString());
        EXPECT_EQ(got, c.after) << c.space;
    }
    // The names decide the colour type later, not the family.
    EXPECT_EQ(PDFGetChannelNames(d.Parse("/DeviceCMYK")).GetColorType(),
              HLChannelNames("Cyan", "Magenta", "Yellow", "Black").GetColorType());
}

TEST(PDFColorSpaces, InkAndCIEBasedFamilies)
{
    const struct
    {
        const char* space;
        bool ink, cie;
    } cases[] = {
        {"null", false, false},
        {"/DeviceCMYK", true, false},
        {"[/DeviceCMYK]", true, false},
        {"/DeviceRGB", false, false},
        {"[/Separation /A /DeviceGray null]", true, false},
        {"[/DeviceN [/A] /DeviceGray null]", true, false},
        {"[/ICCBased << /N 3 >>]", false, true},
        {"[/Lab << >>]", false, true},
        {"[/CalRGB << >>]", false, true},
        {"[/CalGray << >>]", false, true},
        {"/Lab", false, false},
        {"[/Indexed /DeviceRGB 0 <000000>]", false, false},
    };
    for (const auto& c : cases) {
        Doc d;
        EXPECT_EQ(PDFIsInkColorSpace(d.Parse(c.space)), c.ink) << c.space;
        EXPECT_EQ(PDFIsCIEBasedColorSpace(d.Parse(c.space)), c.cie) << c.space;
    }
}

TEST(PDFColorSpaces, IndexedLookupTables)
{
    struct Case
    {
        std::string space;
        std::string stream;  // the lookup as stream data when not empty; "-" for an empty stream
        std::string bytes;   // expected table
        const char* error;   // expected PDF error text, or null
    };
    // The table needs (hival + 1) times the base's channels: hival 1 over DeviceRGB is 2 * 3 = 6
    // bytes, so 5 are too few. A longer string is kept whole, 7 bytes here, whereas a stream of 8
    // is cut to 6. Hival must lie in 0 to 255. An N of 2000000000 times 256 would not fit in 32
    // bits and is refused with the same text. A lookup that is neither string nor stream gives an
    // empty table without an error, and an unknown base passes on the channel count's error.
    const Case cases[] = {
        {"[/Indexed /DeviceRGB 1 (abcdefg)]", "", "abcdefg", nullptr},
        {"[/Indexed /DeviceRGB 1 (abcde)]", "", "", "Indexed color space: lookup string too short"},
        {"[/Indexed /DeviceRGB 1 0]", "abcdefgh", "abcdef", nullptr},
        {"[/Indexed /DeviceRGB 1 0]", "abcde", "", "Indexed color space: lookup stream too short"},
        {"[/Indexed /DeviceGray 0 (q)]", "", "q", nullptr},
        {"[/Indexed /DeviceGray 255 0]", std::string(256, 'z'), std::string(256, 'z'), nullptr},
        {"[/Indexed /DeviceGray 256 (q)]", "", "", "Indexed color space: invalid hival"},
        {"[/Indexed /DeviceGray -1 (q)]", "", "", "Indexed color space: invalid hival"},
        {"[/Indexed [/ICCBased << /N 2000000000 >>] 255 (q)]", "", "", "Indexed color space: invalid hival"},
        {"[/Indexed /DeviceCMYK 0 12]", "", "", nullptr},
        {"[/Indexed /CS0 0 (q)]", "", "", "HLUndefProc"},
    };
    for (const Case& c : cases) {
        Doc d;
        PDFObj space = d.Parse(c.space);
        // An empty field leaves the fourth element as parsed; otherwise the 0 written there is
        // exchanged for a reference to a new stream.
        if (!c.stream.empty())
            space.SetAt(3, d.Stream("<< >>", c.stream));
        if (c.error) {
            const HLError error = Raised([&] { PDFGetIndexedLookup(space); });
            EXPECT_EQ(error.GetCode(), PDFError) << c.space;
            EXPECT_STREQ(error.GetDetail(), c.error) << c.space;
            continue;
        }
        const HLArray<uint8_t> table = PDFGetIndexedLookup(space);
        // The address of the first element is taken only when there is one, because the lookup of
        // 12 yields a table with no entries.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(table.GetCount() ? &table[0] : nullptr),
                              static_cast<size_t>(table.GetCount())),
                  c.bytes)
            << c.space;
    }
    // A base of 33 components is refused before any size is formed.
    Doc d;
    std::string names;
    for (int32_t i = 0; i < 33; ++i)
        names += " /N" + std::to_string(i);
    // With hival 0 the table would need just 33 bytes, so size is not the reason for the refusal.
    // The one-byte string would be too short as well, and the expected text shows that the
    // component check comes first.
    const HLError wide = Raised([&] { PDFGetIndexedLookup(d.Parse("[/Indexed [/DeviceN [" + names + "] /DeviceCMYK null] 0 (q)]")); });
    EXPECT_STREQ(wide.GetDetail(), "Indexed color space: invalid hival");
}

TEST(PDFColorSpaces, RenderingIntentIndices)
{
    Doc d;
    const struct
    {
        PDFName name;
        int32_t index;
    } cases[] = {
        {PDFPredefinedName(kPDFName_Perceptual), 0},
        {PDFPredefinedName(kPDFName_RelativeColorimetric), 1},
        {PDFPredefinedName(kPDFName_Saturation), 2},
        {PDFPredefinedName(kPDFName_AbsoluteColorimetric), 3},
        {d.doc->GetName(HLString("Custom")), 1},
        {d.doc->GetName(HLString("Saturation")), 2},
        {nullptr, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PDFGetRenderingIntentIndex(c.name), c.index) << Text(c.name);
}
