/*
 * Builds small PDF documents from object text, runs PDFInfo::Analyse on them and compares what it
 * gathered: pages, resources, images, forms, colour spaces, spot colours, printing order and
 * spectral data. Doc parses the texts into numbered objects, and Names, RefNumbers and UsageOf
 * turn the results into plain values that a test can compare. The getters are read after Analyse,
 * because that call fills the lists behind them. The closing test writes a complete file with
 * FileOf and opens it, so there the analysis starts from parsed bytes instead of objects added by
 * hand.
 */
#include "HLPDF/PDFInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstdio>

#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFPageHelpers.h"
#include "HLTestSupport.h"

namespace PDFInfoTest {

// A document made of numbered objects in PDF syntax; object 1 is the catalog.
struct Doc
{
    HLObjectPtr<PDFDoc> doc{new PDFDoc, true};

    // Stores the parsed text under the number with generation 0. A text may refer to numbers added
    // later, as catalogs here do with 2 0 R. Adding a number again replaces the object, which the
    // spectral data test relies on.
    Doc& Add(int32_t number, const std::string& text)
    {
        // The object goes in before the root is set, so the reference to 1 0 already has its
        // target. A document that never gets an object 1 is left without a root by this helper.
        doc->AddObject(doc->ParseObject(HLString(text.c_str())), number, 0);
        if (number == 1)
            doc->SetRoot(doc->MakeRef(1, 0));
        return *this;
    }
    // One page under object 2 whose resources are the text; objects 1 to 3.
    Doc& OnePage(const std::string& resources, const std::string& catalogExtra = "")
    {
        // The extra text lands inside the catalog dictionary as it stands, so it has to be whole
        // key and value pairs, such as an /OutputIntents array.
        Add(1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>");
        Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        return Add(3, "<< /Type /Page /Parent 2 0 R /Resources " + resources + " >>");
    }
};

std::vector<std::string> Names(const HLChannelNames& names)
{
    // Keeps the order of the list, so a comparison with a vector checks the order of the names as
    // well as their presence.
    std::vector<std::string> out;
    for (int32_t i = 0; i < names.GetCount(); ++i)
        out.emplace_back(names.GetName(i).GetCString());
    return out;
}

std::vector<int32_t> RefNumbers(const HLArray<PDFObj>& list)
{
    // A direct object has no number and shows as -1, so an expected list of numbers also proves
    // that the entries are held as references.
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        out.push_back(list.GetAt(i).IsRef() ? list.GetAt(i).GetRefObjNum() : -1);
    return out;
}

// The usage bits of the listed colour space whose family (or name) is the text.
int32_t UsageOf(const PDFInfo& info, const char* family)
{
    // The colour spaces and their usage bits are parallel lists, joined by index. The first match
    // wins, and -1 means that the space isn't listed at all, which differs from being listed with
    // other bits.
    const HLArray<PDFObj>& spaces = info.GetColorSpaces();
    for (int32_t i = 0; i < spaces.GetCount(); ++i)
        if (PDFGetColorSpaceName(spaces.GetAt(i)) == PDFNameIntern(family, nullptr))
            return info.GetColorSpaceUsage().GetAt(i);
    return -1;
}

}  // namespace PDFInfoTest

using namespace PDFInfoTest;

// A null document is an argument error, while a document without any objects is analysed without
// complaint and gives empty lists.
TEST(PDFInfo, AnalyseNeedsAReadableDocument)
{
    PDFInfo info;
    EXPECT_EQ(Raised([&] { info.Analyse(nullptr, false); }).GetCode(), ArgErr);
    Doc empty;
    info.Analyse(empty.doc.GetPtr(), false);
    EXPECT_EQ(info.GetPages().GetCount(), 0);
    EXPECT_EQ(info.GetColorSpaces().GetCount(), 0);
    EXPECT_EQ(info.GetSpotColors().GetCount(), 0);
}

TEST(PDFInfo, PagesAreWalkedOnceEvenThroughKidsCycles)
{
    // Node 2 has itself among its kids, and node 4 has both itself and page 3, which was already
    // met. The walk goes depth first in Kids order: 3, then into 4 for 5, and the repeated 4, 3
    // and 2 add nothing, so the result is 3, 5.
    Doc d;
    d.Add(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Add(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 2 0 R] >>")
        .Add(3, "<< /Type /Page /Parent 2 0 R >>")
        .Add(4, "<< /Type /Pages /Kids [5 0 R 4 0 R 3 0 R] /Parent 2 0 R >>")
        .Add(5, "<< /Type /Page /Parent 4 0 R >>");
    HLArray<PDFObj> pages;
    PDFGetPages(d.doc.GetPtr(), pages);
    EXPECT_EQ(RefNumbers(pages), (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(Raised([&] { PDFGetPages(nullptr, pages); }).GetCode(), ArgErr);
    // A Parent cycle without Resources ends with none.
    Doc c;
    // Objects 1 and 2 name each other as Parent. The search for inherited resources has to notice
    // that it is going round, or this call would not return.
    c.Add(1, "<< /Type /Page /Parent 2 0 R >>").Add(2, "<< /Type /Pages /Parent 1 0 R >>");
    EXPECT_TRUE(PDFGetInheritedResources(c.doc->MakeRef(1, 0)).IsNull());
}

TEST(PDFInfo, SharedResourcesAreListedOnceAndInheritedDirectOnesPerPage)
{
    // Pages 3 and 4 share resources 10; pages 6, 7 and 8 inherit a direct dictionary from 5.
    Doc d;
    // Form 21 is reachable from resources 10, from its own resources and from the dictionary on
    // node 5, so the scan needs to remember forms by reference both to end and to list 21 once.
    d.Add(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Add(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] >>")
        .Add(3, "<< /Type /Page /Resources 10 0 R >>")
        .Add(4, "<< /Type /Page /Resources 10 0 R >>")
        .Add(5, "<< /Type /Pages /Kids [6 0 R 7 0 R 8 0 R] /Resources << /XObject << /I 20 0 R /F 21 0 R >> >> >>")
        .Add(6, "<< /Type /Page /Parent 5 0 R >>")
        .Add(7, "<< /Type /Page /Parent 5 0 R >>")
        .Add(8, "<< /Type /Page /Parent 5 0 R >>")
        .Add(10, "<< /XObject << /Self 21 0 R >> >>")
        .Add(20, "<< /Subtype /Image /ColorSpace /DeviceGray /Length 0 >> stream\nendstream")
        .Add(21, "<< /Subtype /Form /Resources << /XObject << /Me 21 0 R /I 20 0 R >> >> /Length 0 >> stream\nendstream");
    PDFInfo info;
    info.Analyse(d.doc.GetPtr(), false);
    EXPECT_EQ(RefNumbers(info.GetPages()), (std::vector<int32_t>{3, 4, 6, 7, 8}));
    // 10, the form's own, then the inherited direct dictionary three times.
    EXPECT_EQ(info.GetResources().GetCount(), 5);
    EXPECT_EQ(RefNumbers(info.GetForms()), (std::vector<int32_t>{21}));
    // Once from the form (scanned once), three times from the inherited dictionary.
    EXPECT_EQ(RefNumbers(info.GetImages()), (std::vector<int32_t>{20, 20, 20, 20}));
    // No /ColorSpace resource names DeviceGray here, so the bit can only come from the images. The
    // comparison is exact and would fail on an additional bit.
    EXPECT_EQ(UsageOf(info, "DeviceGray"), PDFInfo::kUsedByImage);
}

TEST(PDFInfo, PatternsMasksAndPrivateKeys)
{
    Doc d;
    // The three patterns take different routes: P1 is a coloured tiling pattern, P2 an uncoloured
    // one, and P3 a shading pattern that leads through its graphics state 13 and soft mask to form
    // 21 and group 23.
    d.OnePage("<< /Pattern << /P1 10 0 R /P2 11 0 R /P3 << /PatternType 2 /Shading 12 0 R /ExtGState 13 0 R >> >>"
              " /ColorSpace << /_HL_VALUES /DeviceRGB /_HL_MAP /DeviceRGB /A /DeviceCMYK >> >>")
        .Add(10, "<< /PatternType 1 /PaintType 1 /Resources << /ColorSpace << /L /DeviceGray >> /XObject << /I 20 0 R >> >> /Length 0 >> stream\nendstream")
        .Add(11, "<< /PatternType 1 /PaintType 2 /Resources << /ColorSpace << /X [/Separation /Gold /DeviceCMYK 0] >> >> /Length 0 >> stream\nendstream")
        .Add(12, "<< /ShadingType 2 /ColorSpace /DeviceRGB >>")
        .Add(13, "<< /SMask << /Subtype /Luminosity /G 21 0 R >> >>")
        .Add(20, "<< /Subtype /Image /SMask 22 0 R /Length 0 >> stream\nendstream")
        .Add(21, "<< /Subtype /Form /Group 23 0 R /Length 0 >> stream\nendstream")
        .Add(22, "<< /Subtype /Image /SMask 20 0 R /Length 0 >> stream\nendstream")
        .Add(23, "<< /S /Transparency /CS /DeviceCMYK >>");
    PDFInfo info;
    info.Analyse(d.doc.GetPtr(), false);
    // This bit comes from the entry /A. The transparency group also uses DeviceCMYK, but that
    // shows in the group colour space list below and adds no usage bit here.
    EXPECT_EQ(UsageOf(info, "DeviceCMYK"), PDFInfo::kResourceColorSpace);
    EXPECT_EQ(UsageOf(info, "DeviceGray"), PDFInfo::kResourceColorSpace);
    EXPECT_EQ(UsageOf(info, "DeviceRGB"), PDFInfo::kUsedByShading) << "private keys are not listed";
    EXPECT_EQ(UsageOf(info, "Separation"), -1) << "an uncoloured pattern adds nothing";
    EXPECT_EQ(info.GetImages().GetCount(), 0) << "a coloured pattern's XObjects are not walked";
    EXPECT_EQ(RefNumbers(info.GetForms()), (std::vector<int32_t>{21}));
    EXPECT_EQ(info.GetExtGStates().GetCount(), 1);
    EXPECT_EQ(RefNumbers(info.GetGroups()), (std::vector<int32_t>{23}));
    EXPECT_EQ(info.GetGroupColorSpaces().GetCount(), 1);
    EXPECT_EQ(RefNumbers(info.GetShadings()), (std::vector<int32_t>{12}));
}

TEST(PDFInfo, SoftMaskChainsEnd)
{
    Doc d;
    // Images 20 and 22 are each other's soft mask. The image comes before its mask in the list,
    // and the chain stops when it gets back to 20.
    d.OnePage("<< /XObject << /I 20 0 R >> >>")
        .Add(20, "<< /Subtype /Image /SMask 22 0 R /Length 0 >> stream\nendstream")
        .Add(22, "<< /Subtype /Image /SMask 20 0 R /Length 0 >> stream\nendstream");
    PDFInfo info;
    info.Analyse(d.doc.GetPtr(), false);
    EXPECT_EQ(RefNumbers(info.GetImages()), (std::vector<int32_t>{20, 22}));
}

TEST(PDFInfo, IndexedBasesCarryTheUsageOfTheirIndexedSpace)
{
    // Runs the same image twice, the second time with DeviceRGB also present as a resource of the
    // page, to show that usage from separate sources is combined in one entry.
    for (bool alsoResource : {false, true}) {
        Doc d;
        d.OnePage(alsoResource ? "<< /XObject << /I 20 0 R >> /ColorSpace << /R /DeviceRGB >> >>"
                               : "<< /XObject << /I 20 0 R >> >>")
            .Add(20, "<< /Subtype /Image /ColorSpace [/Indexed /DeviceRGB 1 <000000FFFFFF>] /Length 0 >> stream\nendstream");
        PDFInfo info;
        info.Analyse(d.doc.GetPtr(), false);
        EXPECT_EQ(UsageOf(info, "Indexed"), 1);
        // The Indexed space has 1 from the image. Its base takes over that 1 and adds 8, giving 9;
        // the resource entry adds 2 more, giving 11. A base that lost the usage of its Indexed
        // space would show 8 or 10.
        EXPECT_EQ(UsageOf(info, "DeviceRGB"), alsoResource ? 11 : 9);
    }
}

TEST(PDFInfo, SpotColorsAreSortedAndExcludeProcessNames)
{
    Doc d;
    // Gold occurs in two spaces with different alternates but is one name, while gold stays apart
    // because case counts. Cyan, Magenta and All are left out, so only Orange remains of the
    // DeviceN space.
    d.OnePage("<< /ColorSpace << /A [/Separation /gold /DeviceCMYK 0] /B [/Separation /Gold /DeviceCMYK 0]"
              " /C [/DeviceN [/Cyan /Magenta /Orange] /DeviceCMYK 0] /D [/Separation /All /DeviceCMYK 0]"
              " /E [/Separation /Gold /Lab 0] >> >>");
    PDFInfo info;
    info.Analyse(d.doc.GetPtr(), false);
    // Capitals sort before small letters, which puts gold after Orange.
    EXPECT_EQ(Names(info.GetSpotColors()), (std::vector<std::string>{"Gold", "Orange", "gold"}));
    EXPECT_TRUE(info.HasSpotColors());
    EXPECT_TRUE(info.HasColorSpaceFamily(PDFNameIntern("DeviceN", nullptr)));
    EXPECT_FALSE(info.HasColorSpaceFamily(PDFNameIntern("Indexed", nullptr)));
}

TEST(PDFInfo, ProcessNamesAloneAndHasSpotColors)
{
    struct Case { const char* space; std::vector<std::string> spots; bool has; bool deviceN; };
    // HasSpotColors isn't the same as a list that has entries. A separation called cyan is listed
    // but doesn't count as a spot colour, whereas All isn't listed and yet makes the answer true.
    const Case cases[] = {
        {"[/Separation /cyan /DeviceCMYK 0]", {"cyan"}, false, false},
        {"[/Separation /All /DeviceCMYK 0]", {}, true, false},
        {"[/DeviceN [/Cyan /Black] /DeviceCMYK 0]", {}, false, true},
        {"/DeviceCMYK", {}, false, false},
    };
    for (const Case& c : cases) {
        Doc d;
        d.OnePage(std::string("<< /ColorSpace << /X ") + c.space + " >> >>");
        PDFInfo info;
        info.Analyse(d.doc.GetPtr(), false);
        EXPECT_EQ(Names(info.GetSpotColors()), c.spots) << c.space;
        EXPECT_EQ(info.HasSpotColors(), c.has) << c.space;
        EXPECT_EQ(info.HasColorSpaceFamily(PDFNameIntern("DeviceN", nullptr)), c.deviceN) << c.space;
    }
}

TEST(PDFInfo, PrintingOrderFromOutputIntent)
{
    Doc d;
    // The first output intent has no mixing hints, so the order must be found in the second one.
    d.OnePage("<< /ColorSpace << /G [/Separation /Gold /DeviceCMYK 0] >> >>",
              "/OutputIntents [<< /S /GTS_PDFX >> << /Type /OutputIntent /S /GTS_PDFX /MixingHints"
              " << /PrintingOrder [/Cyan /Magenta /Yellow /Black /Gold /cyan] >> >>]");
    PDFInfo info;
    info.Analyse(d.doc.GetPtr(), false);
    // Process names stay in an order taken from the output intent, unlike one merged from DeviceN
    // hints. The closing /cyan doesn't come through.
    EXPECT_EQ(Names(info.GetPrintingOrder()),
              (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black", "Gold"}));
}

TEST(PDFInfo, PrintingOrderMergedFromDeviceNHints)
{
    struct Case { std::string spaces; std::vector<std::string> order; };
    const std::string hints1 = "<< /MixingHints << /PrintingOrder [/Cyan /Silver /Gold] >> >>";
    const std::string hints2 = "<< /MixingHints << /PrintingOrder [/Green /Gold] >> >>";
    // In the first case the hints ask for Silver before Gold and Green before Gold, and the merged
    // order Green, Silver, Gold satisfies both; Cyan drops out. The second hint sits on the base
    // of an Indexed space, so bases are searched too. The second case shows that the hint beats
    // name order, and the third that no hints give an empty order, even with spot colours present.
    const Case cases[] = {
        {"/S1 [/Separation /Gold /DeviceCMYK 0] /S2 [/Separation /Green /DeviceCMYK 0]"
         " /S3 [/Separation /Silver /DeviceCMYK 0] /N1 [/DeviceN [/Cyan /Silver /Gold] /DeviceCMYK 0 " + hints1 + "]"
         " /N2 [/Indexed [/DeviceN [/Green /Gold] /DeviceCMYK 0 " + hints2 + "] 1 <0000>]",
         {"Green", "Silver", "Gold"}},
        {"/N [/DeviceN [/A /B] /DeviceCMYK 0 << /MixingHints << /PrintingOrder [/B /A] >> >>]", {"B", "A"}},
        {"/N [/DeviceN [/A /B] /DeviceCMYK 0]", {}},
    };
    for (const Case& c : cases) {
        Doc d;
        d.OnePage("<< /ColorSpace << " + c.spaces + " >> >>");
        PDFInfo info;
        info.Analyse(d.doc.GetPtr(), false);
        EXPECT_EQ(Names(info.GetPrintingOrder()), c.order) << c.spaces;
        // None of these DeviceN spaces has a /Colorants dictionary, so mixing hints alone must not
        // produce colorants.
        EXPECT_EQ(info.GetDeviceNColorants().GetCount(), 0);
    }
}

TEST(PDFInfo, DeviceNColorantsAndBadOrderElements)
{
    Doc d;
    // Both colorants refer to object 10, which is listed once. The 5 in the printing order isn't a
    // name and makes Analyse raise.
    d.OnePage("<< /ColorSpace << /N [/DeviceN [/A /B] /DeviceCMYK 0 << /Colorants << /A 10 0 R /B 10 0 R >>"
              " /MixingHints << /PrintingOrder [/B 5] >> >>] >> >>")
        .Add(10, "[/Separation /A /DeviceCMYK 0]");
    PDFInfo info;
    HLError error = Raised([&] { info.Analyse(d.doc.GetPtr(), false); });
    EXPECT_EQ(error.GetCode(), PDFError);
    // The colorants and spot colours were gathered before the printing order failed, and they stay
    // readable after the error.
    EXPECT_EQ(RefNumbers(info.GetDeviceNColorants()), (std::vector<int32_t>{10}));
    EXPECT_EQ(Names(info.GetSpotColors()), (std::vector<std::string>{"A", "B"}));
}

TEST(PDFInfo, SpotColorValuesAtFullTint)
{
    // At full tint and with N 1 the function yields C0 + 1 * (C1 - C0), which is C1. The CMYK
    // result is scaled to percent, so 0.2 becomes 20, while Lab values pass unscaled: 100 + (70 -
    // 100) = 70.
    const std::string cmykGold = "/A [/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0]"
                                 " /C1 [0 0.2 1 0] /N 1 >>]";
    const std::string labGold = "/B [/Separation /Gold [/Lab << /WhitePoint [0.9642 1 0.8249] >>] << /FunctionType 2 /Domain [0 1] /C0 [100 0 0]"
                                " /C1 [70 10 60] /N 1 >>]";
    struct Case { std::string spaces; HLColorType preferred; HLColorType type; std::vector<double> values; };
    // The preferred type wins wherever its space stands in the dictionary. If no space of that
    // type exists, the other one is used, so asking for Lab can return four CMYK components;
    // callers have to look at the type of the result.
    const Case cases[] = {
        {cmykGold, HLColorTypes::kLab, HLColorTypes::kCMYK, {0, 20, 100, 0}},
        {cmykGold + labGold, HLColorTypes::kLab, HLColorTypes::kLab, {70, 10, 60}},
        {labGold + cmykGold, HLColorTypes::kLab, HLColorTypes::kLab, {70, 10, 60}},
        {labGold + cmykGold, HLColorTypes::kCMYK, HLColorTypes::kCMYK, {0, 20, 100, 0}},
        {cmykGold + labGold, 0, HLColorTypes::kCMYK, {0, 20, 100, 0}},
    };
    for (const Case& c : cases) {
        Doc d;
        d.OnePage("<< /ColorSpace << " + c.spaces + " >> >>");
        PDFInfo info;
        info.Analyse(d.doc.GetPtr(), false);
        HLVector out;
        info.GetSpotColorValue(out, "Gold", c.preferred, 7, false);
        ASSERT_EQ(out.GetDim(), static_cast<int32_t>(c.values.size())) << c.spaces;
        EXPECT_EQ(out.GetColorType(), c.type);
        for (size_t j = 0; j < c.values.size(); ++j)
            EXPECT_NEAR(out[static_cast<int32_t>(j)], c.values[j], 1e-4) << c.spaces;
    }
}

TEST(PDFInfo, SpotColorValueErrors)
{
    Doc d;
    d.OnePage("<< /ColorSpace << /A [/Separation /Gold /DeviceCMYK << /FunctionType 2 /C1 [0 0.2 1 0] /N 1 >>]"
              " /B [/Separation /Fx /DeviceCMYK 10 0 R]"
              " /C [/Separation /Odd /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C1 [1] /N 1 >>] >> >>");
    // A calculator tint: the full tint t gives (t/2, 0, t, 0).
    d.Add(10, "<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] >>\nstream\n"
              "{ dup 0.5 mul exch 0 exch 0 }\nendstream");
    PDFInfo info;
    info.Analyse(d.doc.GetPtr(), false);
    // Starts with a filled Lab vector to show that a lookup without a result clears both the size
    // and the colour type, leaving no old value behind.
    HLVector out(2, HLColorTypes::kLab);
    info.GetSpotColorValue(out, "Gold", 0, 0, false);
    EXPECT_EQ(out.GetDim(), 0);
    EXPECT_EQ(out.GetColorType(), 0u);
    // The same lookup with true as its last argument raises NotFound instead of returning an empty
    // vector.
    HLError missing = Raised([&] { info.GetSpotColorValue(out, "Gold", 0, 0, true); });
    EXPECT_EQ(missing.GetCode(), NotFound);
    EXPECT_STREQ(missing.GetFile(), "PDFInfo");
    // With t = 1 the stack goes 1 1, then 1 0.5, then 0.5 1, then 0.5 0 1 and at last 0.5 0 1 0,
    // which is 50, 0, 100, 0 in percent.
    info.GetSpotColorValue(out, "Fx", 0, 7, false);
    EXPECT_EQ(out.GetColorType(), HLColorTypes::kCMYK);
    EXPECT_EQ(out, HLVector(4, HLColorTypes::kCMYK, 50.0, 0.0, 100.0, 0.0));
    // Outputs that do not fill the alternate space give no colour of it.
    EXPECT_EQ(Raised([&] { info.GetSpotColorValue(out, "Odd", 0, 7, false); }).GetCode(), NotFound);
    EXPECT_EQ(Raised([&] { info.GetSpotColorValue(out, "Gold", 0, 1, true); }).GetCode(), NotFound);
}

TEST(PDFInfo, SpectralDataOfEveryOutputIntent)
{
    Doc d;
    // The second intent names the same two streams in reverse. Its entries are added again without
    // removing duplicates, and they still come out as A, B.
    d.OnePage("<< >>", "/OutputIntents [10 0 R << /S /GTS_PDFA1 /SpectralData << /B 12 0 R /A 11 0 R >> >>]")
        .Add(10, "<< /Type /OutputIntent /S /GTS_PDFX /SpectralData << /A 11 0 R /B 12 0 R >> >>")
        .Add(11, "<< /Length 7 >> stream\nAAAAAAA\nendstream")
        .Add(12, "<< /Length 2 >> stream\nBB\nendstream");
    PDFInfo info;
    info.Analyse(d.doc.GetPtr(), false);
    EXPECT_EQ(Names(info.GetSpectralDataNames()), (std::vector<std::string>{"A", "B", "A", "B"}));
    HLArray<HLString> texts = info.GetSpectralData();
    ASSERT_EQ(texts.GetCount(), 4);
    EXPECT_EQ(texts.GetAt(0), "AAAAAAA");
    EXPECT_EQ(texts.GetAt(1), "BB");
    EXPECT_EQ(texts.GetAt(3), "BB");

    // The limit is static and so shared by all PDFInfo objects. Stream 11 holds 7 bytes, one more
    // than the limit of 6.
    const int64_t previous = PDFInfo::SetWholeStreamLimit(6);
    PDFInfo capped;
    HLError tooLarge = Raised([&] { capped.Analyse(d.doc.GetPtr(), false); });
    // Restored before the checks, so that later analyses in this process, including the one below,
    // run with the former limit. Raised has caught the error by then, so this line is reached.
    PDFInfo::SetWholeStreamLimit(previous);
    EXPECT_EQ(tooLarge.GetCode(), PDFError);
    EXPECT_STREQ(tooLarge.GetDetail(), "Stream data too large");

    // Replaces stream 12 with a plain dictionary; spectral data that isn't a stream is an error
    // and isn't skipped.
    d.Add(12, "<< /Kind /NotAStream >>");
    PDFInfo wrong;
    EXPECT_EQ(Raised([&] { wrong.Analyse(d.doc.GetPtr(), false); }).GetCode(), PDFError);
}

namespace PDFInfoTest {

// A complete file of the numbered object texts (1 is the catalog) with its cross-reference table.
std::string FileOf(const std::vector<std::string>& objects)
{
    std::string file = "%PDF-1.6\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at its number. The
        // header has 9 bytes, which puts object 1 at offset 9.
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = file.size();
    // The count includes the free entry for object 0, so five objects give a table and a /Size of
    // 6.
    file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[24];
        // A cross-reference entry must be exactly 20 bytes, since readers find entries by
        // position: 10 digits, a space, 5 digits, a space, n, a space and the newline. With the
        // closing null it fits the 24 bytes of the buffer.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        file += line;
    }
    file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    return file;
}

}  // namespace PDFInfoTest

TEST(PDFInfo, SpotColoursOfAnOpenedFile)
{
    const std::string file = FileOf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /ColorSpace << /G 4 0 R /S 5 0 R >> >> >>",
        "[/Separation /Gold [/Lab << /WhitePoint [0.9642 1 0.8249] >>] << /FunctionType 2 /Domain [0 1] /C0 [100 0 0] /C1 [70 10 60] /N 1 >>]",
        "[/Separation /Silver [/Lab << /WhitePoint [0.9642 1 0.8249] >>] << /FunctionType 2 /Domain [0 1] /C0 [100 0 0] /C1 [80 0 0] /N 1 >>]",
    });
    HLObjectPtr<PDFDoc> doc(new PDFDoc, true);
    // The bytes belong to file, which is declared before doc and therefore outlives it.
    doc->Open(new HLBuffer(file.data(), static_cast<uint32_t>(file.size())), true, false, false);
    PDFInfo info;
    info.Analyse(doc.GetPtr(), false);
    ASSERT_EQ(Names(info.GetSpotColors()), (std::vector<std::string>{"Gold", "Silver"}));
    // Two spot colours with the same kind of alternate space show that each name is evaluated with
    // its own function.
    HLVector gold, silver;
    info.GetSpotColorValue(gold, "Gold", HLColorTypes::kLab, 7, false);
    info.GetSpotColorValue(silver, "Silver", HLColorTypes::kLab, 7, false);
    ASSERT_EQ(gold.GetDim(), 3);
    EXPECT_NEAR(gold[0], 70, 1e-4);
    EXPECT_NEAR(gold[1], 10, 1e-4);
    EXPECT_NEAR(gold[2], 60, 1e-4);
    ASSERT_EQ(silver.GetDim(), 3);
    EXPECT_NEAR(silver[0], 80, 1e-4);
}
