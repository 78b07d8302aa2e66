/*
 * Builds small PDF documents in memory from object text, has PDFInfo analyse them and compares the
 * keys and values written to an HLReport with expected text. Doc collects the numbered objects,
 * Stream wraps raw data as a stream object, and ProfileBytes makes the ICC profiles that get
 * embedded. Analyse has to run before anything is asked of a PDFInfo, and WriteReport then fills
 * the report; some helper functions, such as the colour space description and the output intent
 * lookup, are also tested directly. LittleCMS gives a second reading of profile descriptions, so
 * those expectations do not rest on the engine alone. The tests share no documents; the one global
 * state they change is the installed-profile search, which is put back at the end of its test.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFDescriptions.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFFilterNames.h"
#include "HLPDF/PDFInfo.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFOutputIntents.h"
#include "HLTools/HLReport.h"
#include "HLTestSupport.h"
#include "PDFToolChecks.h"

namespace PDFInfoReportTest {

using PDFToolChecks::Deflated;

// Copies by pointer and length rather than up to a terminating zero, so zero bytes inside the text
// take part in the comparisons.
std::string Text(const HLString& s)
{
    return std::string(s.GetCString(), static_cast<size_t>(s.GetLength()));
}

// The explicit length lets stream data with zero bytes, such as an ICC profile or deflated data,
// reach the parser whole. The size must fit an int32_t.
HLString Bytes(const std::string& s)
{
    return HLString(s.data(), static_cast<int32_t>(s.size()));
}

// A document made of numbered objects in PDF syntax; object 1 is the catalog.
struct Doc
{
    HLObjectPtr<PDFDoc> doc{new PDFDoc, true};

    // Parses the text as one object and files it under the given number with generation 0. Adding
    // number 1 also makes it the document's root, so a test needs no separate step for that.
    // Returning the document itself allows chained calls.
    Doc& Add(int32_t number, const std::string& text)
    {
        doc->AddObject(doc->ParseObject(Bytes(text)), number, 0);
        if (number == 1)
            doc->SetRoot(doc->MakeRef(1, 0));
        return *this;
    }
    // Objects 1 to 3: a catalog, the page tree and one page with the resources (and the extra
    // page entries).
    Doc& OnePage(const std::string& resources, const std::string& catalogExtra = "", const std::string& pageExtra = "")
    {
        // The catalog names object 2 before that object is added, and the page tree names object 3
        // likewise. Objects may therefore be added in an order that leaves references open for a
        // while, as long as they are there when the document is analysed.
        Add(1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>");
        Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        return Add(3, "<< /Type /Page /Parent 2 0 R /Resources " + resources + " " + pageExtra + " >>");
    }
    // The document analysed and reported.
    HLObjectPtr<HLReport> Report(int32_t contents = 0)
    {
        // The PDFInfo lives only inside this call while the report is handed out, so callers see
        // just what was written. With contents at 0 the amounts of data are left out;
        // PDFInfo::kReportContents asks for them.
        HLObjectPtr<HLReport> report(new HLReport, true);
        PDFInfo info;
        info.Analyse(doc.GetPtr(), false);
        info.WriteReport(report.GetPtr(), contents);
        return report;
    }
};

// Length is taken from the data itself, so it always matches: the entries "/N 4" with the data "x"
// give a dictionary with /N 4 /Length 1. The line break before endstream is not part of the
// counted data. Entries must not contain a Length of their own.
std::string Stream(const std::string& entries, const std::string& data)
{
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Gathers the values of a key in the order the report holds them, so comparisons also check
// sorting and duplicates. A key without values gives an empty vector.
std::vector<std::string> List(const HLReport& report, const char* key)
{
    std::vector<std::string> values;
    for (int32_t i = 0, n = report.GetValueCount(key); i < n; ++i)
        values.push_back(Text(report.GetValueAt(key, i)));
    return values;
}

// A profile written by the engine's ICC writer: header space and description only.
std::string ProfileBytes(uint32_t space, const char* description)
{
    HLICCProfile profile;
    // CMYK becomes an output profile and anything else, RGB and GRAY alike, a display profile.
    profile.GetHeader()->deviceClass = space == HLICCSig("CMYK") ? HLICCSig("prtr") : HLICCSig("mntr");
    profile.GetHeader()->colorSpace = space;
    // ICC signatures have four characters, hence the padding space here and in "RGB ".
    profile.GetHeader()->pcs = HLICCSig("Lab ");
    profile.SetDescription(description);
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    profile.Write(buffer.GetPtr(), 0, true, true);
    uint32_t size = 0;
    const uint8_t* data = buffer->GetData(&size);
    // A profile is binary and contains zero bytes, so the string is built from pointer and size.
    return std::string(reinterpret_cast<const char*>(data), size);
}

// LittleCMS's reading of the profile's description.
std::string LcmsDescription(const std::string& bytes)
{
    // The memory is only read, and the profile is closed again before the function returns, so the
    // caller's string has to last no longer than this call.
    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    if (!profile)
        return "(unreadable)";
    // Zeroed so that the buffer is a valid empty string even if LittleCMS finds no description to
    // write.
    char text[256] = {0};
    cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text, sizeof text);
    cmsCloseProfile(profile);
    return text;
}

// ---- numbers, filters, descriptions, entries -----------------------------------------------

// Digits grouped by inserting a dot every three places from the right of the decimal text.
std::string GroupedByInsertion(long long n)
{
    // Negating INT64_MIN directly would overflow, so one is added first and given back in unsigned
    // arithmetic. For -1500 this is -(-1499) + 1 = 1500.
    std::string digits = std::to_string(n < 0 ? -(n + 1) + 1ull : static_cast<unsigned long long>(n));
    // Working from the right keeps the positions still to come valid while the text grows.
    // "1234567" has 7 digits: a dot at 4 gives "1234.567", then one at 1 gives "1.234.567".
    // Stopping before 0 keeps "999" free of a leading dot.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<size_t>(i), ".");
    // The sign is put on last so that it never counts as a digit; otherwise -999 would be at risk
    // of becoming "-.999".
    return (n < 0 ? "-" : "") + digits;
}

TEST(PDFInfoReport, FormatGroupedNumberGroupsThreeDigitsWithDots)
{
    struct Case
    {
        int64_t n;
        const char* text;
    };
    // The values cover groups that need their zeros kept (1000, 1001), the largest number without
    // a dot (999), one beyond 32 bits, and INT64_MIN, whose magnitude does not fit an int64_t.
    const Case cases[] = {{0, "0"},
                          {5, "5"},
                          {1000, "1.000"},
                          {1234567, "1.234.567"},
                          {-1500, "-1.500"},
                          {999, "999"},
                          {1000000, "1.000.000"},
                          {1001, "1.001"},
                          {4900000000LL, "4.900.000.000"},
                          {INT64_MIN, "-9.223.372.036.854.775.808"}};
    for (const Case& c : cases)
        EXPECT_EQ(Text(FormatGroupedNumber(c.n)), c.text) << c.n;
    // The step of 37 shares no factor with 10, so the last digits keep changing along the way, on
    // both sides of zero. ASSERT stops at the first mismatch instead of repeating it for the rest
    // of the range.
    for (long long n = -20000; n <= 20000; n += 37)
        ASSERT_EQ(Text(FormatGroupedNumber(n)), GroupedByInsertion(n)) << n;
    // Runs 1, 10, 73, 514 and so on through growing digit counts. The bound keeps n * 7 + 3 within
    // int64_t for the next round.
    for (long long n = 1; n < INT64_MAX / 7; n = n * 7 + 3)
        ASSERT_EQ(Text(FormatGroupedNumber(n)), GroupedByInsertion(n)) << n;
}

TEST(PDFInfoReport, UsesFilterKnowsFullNamesAndAbbreviations)
{
    Doc d;
    // Object 9 holds the filters in abbreviated form, for the checks through a reference after the
    // table.
    d.Add(9, "[/A85 /Fl]");
    struct Case
    {
        const char* value;
        int32_t filter;
        bool uses;
    };
    // A filter counts whether it stands alone or anywhere in an array, in its full or its short
    // name. Only name objects count: the strings (DCTDecode) and (DCT) do not match, and neither
    // do a number, null or an empty array.
    const Case cases[] = {
        {"/DCTDecode", kPDFName_DCTDecode, true},
        {"/DCT", kPDFName_DCTDecode, true},
        {"[/ASCII85Decode /DCTDecode]", kPDFName_DCTDecode, true},
        {"[/A85 /DCT]", kPDFName_DCTDecode, true},
        {"[/ASCII85Decode /DCTDecode]", kPDFName_ASCII85Decode, true},
        {"/JPXDecode", kPDFName_JPXDecode, true},
        {"/JPX", kPDFName_JPXDecode, false},
        {"/Fl", kPDFName_FlateDecode, true},
        {"/LZW", kPDFName_LZWDecode, true},
        {"/RL", kPDFName_RunLengthDecode, true},
        {"/AHx", kPDFName_ASCIIHexDecode, true},
        {"/CCF", kPDFName_CCITTFaxDecode, true},
        {"/CCITTFaxDecode", kPDFName_CCITTFaxDecode, true},
        {"/FlateDecode", kPDFName_DCTDecode, false},
        {"/Fl", kPDFName_LZWDecode, false},
        {"[]", kPDFName_DCTDecode, false},
        {"null", kPDFName_DCTDecode, false},
        {"42", kPDFName_DCTDecode, false},
        {"(DCTDecode)", kPDFName_DCTDecode, false},
        {"[(DCT) 7]", kPDFName_DCTDecode, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PDFUsesFilter(d.doc->ParseObject(c.value), PDFPredefinedName(c.filter)), c.uses)
            << c.value << " " << PDFNameToString(PDFPredefinedName(c.filter)).GetCString();
    // A reference to the array is resolved.
    EXPECT_TRUE(PDFUsesFilter(d.doc->MakeRef(9, 0), PDFPredefinedName(kPDFName_FlateDecode)));
    EXPECT_TRUE(PDFUsesFilter(d.doc->MakeRef(9, 0), PDFPredefinedName(kPDFName_ASCII85Decode)));
    EXPECT_FALSE(PDFUsesFilter(d.doc->MakeRef(9, 0), PDFPredefinedName(kPDFName_DCTDecode)));
    // JPXDecode has no short form, which is why "/JPX" is expected not to match in the table
    // above.
    EXPECT_EQ(PDFGetFilterAbbreviation(PDFPredefinedName(kPDFName_JPXDecode)), nullptr);
    // The abbreviation comes back as a name object without the slash in its text.
    EXPECT_EQ(Text(PDFNameToString(PDFGetFilterAbbreviation(PDFPredefinedName(kPDFName_CCITTFaxDecode)))), "CCF");
}

TEST(PDFInfoReport, DescribeColorSpaceNamesFamilyAndParameters)
{
    const std::string rgb = ProfileBytes(HLICCSig("RGB "), "Test RGB");
    Doc d;
    // Three ICCBased streams: 10 holds no readable profile, 11 has a profile and an Alternate, 12
    // a profile only. Together they show which parts of the description come from the dictionary
    // and which from the profile data.
    d.Add(10, Stream("/N 4 /Alternate /DeviceCMYK", "no profile"));
    d.Add(11, Stream("/N 3 /Alternate /DeviceRGB", rgb));
    d.Add(12, Stream("/N 3", rgb));
    struct Case
    {
        const char* space;
        // Whether the embedded profile is to be read for its description.
        bool profile;
        const char* text;
    };
    // Asking for the profile of object 10 adds nothing, because its data cannot be read, and
    // raises no error. The base space inside Indexed is described without its profile even when
    // that was asked for. DeviceN shows "attributes" as soon as the dictionary is there, followed
    // by the Subtype if it has one. In "Spot#201" the #20 is an escaped space, giving "Spot 1".
    const Case cases[] = {
        {"/DeviceRGB", false, "DeviceRGB"},
        {"/Pattern", false, "Pattern"},
        {"[/Indexed /DeviceRGB 1 <000000FFFFFF>]", false, "Indexed (DeviceRGB)"},
        {"[/Lab << /WhitePoint [0.9642 1 0.8249] /Range [-128 127 -128 127] >>]", false,
         "Lab (WhitePoint [0.9642 1 0.8249], Range [-128 127 -128 127])"},
        {"[/Lab << /WhitePoint [0.9505 1 1.089] >>]", false, "Lab (WhitePoint [0.9505 1 1.089])"},
        {"[/Lab << /WhitePoint [1 1 1] /BlackPoint [0 0 0] >>]", false, "Lab (WhitePoint [1 1 1], BlackPoint [0 0 0])"},
        {"[/ICCBased 10 0 R]", false, "ICCBased (4 channels, DeviceCMYK)"},
        {"[/ICCBased 10 0 R]", true, "ICCBased (4 channels, DeviceCMYK)"},
        {"[/ICCBased 11 0 R]", true, "ICCBased (3 channels, DeviceRGB, Test RGB)"},
        {"[/ICCBased 12 0 R]", true, "ICCBased (3 channels, Test RGB)"},
        {"[/Indexed [/ICCBased 11 0 R] 0 <000000>]", true, "Indexed (ICCBased (3 channels, DeviceRGB))"},
        {"[/DeviceN [/Cyan /Orange] /DeviceCMYK 0 << /Subtype /NChannel >>]", false,
         "DeviceN (Cyan+Orange, DeviceCMYK, attributes NChannel)"},
        {"[/DeviceN [/Cyan /Orange] /DeviceCMYK 0]", false, "DeviceN (Cyan+Orange, DeviceCMYK)"},
        {"[/DeviceN [/Cyan /Orange] /DeviceCMYK 0 << >>]", false, "DeviceN (Cyan+Orange, DeviceCMYK, attributes)"},
        {"[/Separation /Spot#201 /DeviceCMYK 0]", false, "Separation (Spot 1, DeviceCMYK)"},
        {"[/CalRGB << /WhitePoint [1 1 1] >>]", false, "CalRGB"},
        {"42", false, "Invalid color space"},
        {"(DeviceRGB)", false, "Invalid color space"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(PDFDescribeColorSpace(d.doc->ParseObject(c.space), c.profile)), c.text) << c.space;
    // A family that is no name, and an ICCBased stream without N, are errors of the accessors.
    EXPECT_EQ(Raised([&] { PDFDescribeColorSpace(d.doc->ParseObject("[42]"), false); }).GetCode(), PDFError);
    // This stream differs from those above in having no N, so the number of channels cannot be
    // told even though an Alternate is given.
    d.Add(13, Stream("/Alternate /DeviceRGB", ""));
    EXPECT_EQ(Raised([&] { PDFDescribeColorSpace(d.doc->ParseObject("[/ICCBased 13 0 R]"), false); }).GetCode(),
              PDFError);
}

TEST(PDFInfoReport, DictEntriesBecomeUTF8Text)
{
    Doc d;
    struct Case
    {
        std::string value;
        // Kept apart from the text because GetValue gives an empty text for a missing key too; the
        // null case depends on this difference.
        bool written;
        std::string text;
    };
    // Strings with a UTF-16 byte order mark are decoded in either byte order. A bare mark with
    // nothing behind it is taken as two single-byte characters instead: FE FF becomes U+00FE
    // U+00FF, in UTF-8 the bytes C3 BE C3 BF. Without a mark each byte is one character, so E9
    // becomes C3 A9. Names and numbers are written as their text, while a null entry counts as not
    // there.
    const Case cases[] = {
        {"<FEFF00480065006C006C006F>", true, "Hello"},
        {"<FFFE48006900>", true, "Hi"},
        {"<FEFF00410042>", true, "AB"},
        {"<FEFF>", true, "\xC3\xBE\xC3\xBF"},
        {"<FFFE>", true, "\xC3\xBF\xC3\xBE"},
        {"(Caf\xE9)", true, "Caf\xC3\xA9"},
        {"/FOGRA39", true, "FOGRA39"},
        {"42", true, "42"},
        {"null", false, ""},
    };
    for (const Case& c : cases) {
        HLReport report;
        // Bytes is used instead of a plain literal so that the single byte E9 reaches the parser
        // unchanged.
        const PDFObj dict = d.doc->ParseObject(Bytes("<< /K " + c.value + " >>"));
        PDFReportDictEntry(dict, d.doc->GetName("K"), "Key", &report);
        EXPECT_EQ(report.HasValue("Key"), c.written) << c.value;
        EXPECT_EQ(Text(report.GetValue("Key")), c.text) << c.value;
        // Not there, no dictionary, no report: nothing.
        PDFReportDictEntry(dict, d.doc->GetName("Other"), "Other", &report);
        EXPECT_FALSE(report.HasValue("Other"));
        PDFReportDictEntry(d.doc->ParseObject("[1 2]"), d.doc->GetName("K"), "Array", &report);
        EXPECT_FALSE(report.HasValue("Array"));
        // Nothing is checked afterwards; the call only has to return without an error when there
        // is no report.
        PDFReportDictEntry(dict, d.doc->GetName("K"), "Key", nullptr);
    }
}

// ---- document information ------------------------------------------------------------------

TEST(PDFInfoReport, DocumentInformationAndCounts)
{
    Doc d;
    // Both pages name image 20, once as A and once as B, while form 21 is named on the first page
    // only. This separates counting uses per page from counting distinct objects.
    d.Add(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Add(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>")
        .Add(3, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /A 20 0 R /F 21 0 R >> >> >>")
        .Add(4, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /B 20 0 R >> >> >>")
        .Add(20, Stream("/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray", "x"))
        .Add(21, Stream("/Subtype /Form", ""))
        .Add(30, "<< /Title <FEFF00480065006C006C006F> /Author <FEFF> /Producer /NameValue /Subject (Caf\xE9) "
                 "/GTS_PDFXVersion (PDF/X-4) >>");
    // The information dictionary is reached through the trailer and not through the catalog, so
    // adding object 30 alone would not be enough.
    d.doc->SetTrailerInfo(d.doc->MakeRef(30, 0));
    d.doc->SetVersion("1.6");
    HLObjectPtr<HLReport> report = d.Report();
    EXPECT_EQ(Text(report->GetValue("PDFVersion")), "1.6");
    EXPECT_EQ(Text(report->GetValue("Title")), "Hello");
    EXPECT_EQ(Text(report->GetValue("Author")), "\xC3\xBE\xC3\xBF");
    EXPECT_EQ(Text(report->GetValue("Producer")), "NameValue");
    EXPECT_EQ(Text(report->GetValue("Subject")), "Caf\xC3\xA9");
    EXPECT_EQ(Text(report->GetValue("GTS_PDFXVersion")), "PDF/X-4");
    // Entries missing from the dictionary leave their keys out of the report altogether instead of
    // writing an empty value.
    EXPECT_FALSE(report->HasValue("CreationDate"));
    EXPECT_FALSE(report->HasValue("Creator"));
    EXPECT_EQ(Text(report->GetValue("NumberOfPages")), "2");
    // The image is listed on each page that names it.
    EXPECT_EQ(Text(report->GetValue("NumberOfImages")), "2");
    EXPECT_EQ(Text(report->GetValue("NumberOfForms")), "1");
}

TEST(PDFInfoReport, WithoutInformationNoTextEntriesAndTheDocumentGainsAnEmptyOne)
{
    Doc d;
    d.OnePage("<< >>");
    // Taken before the analysis, so that the object added on the way can be told from those made
    // by OnePage.
    const int32_t objects = d.doc->GetObjectCount();
    HLObjectPtr<HLReport> report = d.Report();
    for (const char* key : {"Title", "Subject", "Author", "Producer", "CreationDate", "Creator", "GTS_PDFXVersion"})
        EXPECT_FALSE(report->HasValue(key)) << key;
    // Nothing has set a version here, so this is the one a new PDFDoc starts with.
    EXPECT_EQ(Text(report->GetValue("PDFVersion")), "1.4");
    // Compared before GetInfo is called in this test, so the additional object comes from the
    // analysis and report and not from the next check.
    EXPECT_EQ(d.doc->GetObjectCount(), objects + 1);
    EXPECT_EQ(d.doc->GetInfo().Resolve().GetDictSize(), 0);
    // A report of nothing writes nothing.
    PDFInfo info;
    info.Analyse(d.doc.GetPtr(), false);
    EXPECT_NO_THROW(info.WriteReport(nullptr, 1));
}

// ---- output intent ---------------------------------------------------------------------------

const char* const kPDFXKeys[] = {"PDFX.OutputConditionIdentifier", "PDFX.OutputCondition", "PDFX.Info",
                                 "PDFX.DestOutputProfile"};

TEST(PDFInfoReport, EmbeddedDestOutputProfileIsTheOutputIntentProfile)
{
    const std::string cmyk = ProfileBytes(HLICCSig("CMYK"), "Test CMYK");
    // Makes sure the test profile is readable at all. Otherwise the later comparison would have
    // only "(unreadable)" as its expectation.
    ASSERT_EQ(LcmsDescription(cmyk), "Test CMYK");
    // The same profile is embedded once as plain data and once deflated. The results have to
    // agree, so the stream's filter must be undone before the profile is read.
    for (bool flate : {false, true}) {
        Doc d;
        d.OnePage("<< >>", "/OutputIntents [4 0 R 5 0 R]");
        // The first intent mixes the kinds of values that can occur: a plain string, UTF-16 text
        // and a name for Info. The second intent, with the identifier "Other", must not show up
        // anywhere.
        d.Add(4, "<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (FOGRA39) "
                 "/OutputCondition <FEFF00410042> /Info /Press /DestOutputProfile 6 0 R >>");
        d.Add(5, "<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (Other) >>");
        d.Add(6, flate ? Stream("/N 4 /Filter /FlateDecode", Deflated(cmyk)) : Stream("/N 4", cmyk));
        PDFInfo info;
        info.Analyse(d.doc.GetPtr(), false);
        // ASSERT, not EXPECT, because the next check goes through the pointer.
        ASSERT_NE(info.GetOutputIntentProfile(), nullptr) << flate;
        EXPECT_EQ(info.GetOutputIntentProfile()->GetColorSpace(), HLICCSig("CMYK"));
        // The channel names follow from the profile's colour space: four for CMYK, in the order
        // Cyan to Black.
        const HLChannelNames channels = info.GetOutputIntentChannels();
        ASSERT_EQ(channels.GetCount(), 4);
        EXPECT_EQ(Text(channels.GetName(0)), "Cyan");
        EXPECT_EQ(Text(channels.GetName(3)), "Black");

        HLReport report;
        // Writes the output intent keys on their own, without the rest of the report.
        info.ReportOutputIntent(&report);
        EXPECT_EQ(Text(report.GetValue("PDFX.DestOutputProfile")), LcmsDescription(cmyk));
        EXPECT_EQ(Text(report.GetValue("PDFX.OutputConditionIdentifier")), "FOGRA39");
        EXPECT_EQ(Text(report.GetValue("PDFX.OutputCondition")), "AB");
        EXPECT_EQ(Text(report.GetValue("PDFX.Info")), "Press");
        EXPECT_EQ(report.GetValueCount("Warnings"), 0);

        // The copy stream receives exactly the profile's bytes.
        HLProfileFileSpec spec;
        HLObjectPtr<HLBuffer> copy(new HLBuffer(), true);
        // Opening is switched off and no report is given, yet the embedded profile is still read:
        // the spec ends up holding it and the copy stream gets its data. In the deflated round the
        // copy is compared with the uncompressed profile.
        PDFGetOutputIntentProfile(d.doc.GetPtr(), spec, copy.GetPtr(), false, nullptr);
        uint32_t size = 0;
        const uint8_t* data = copy->GetData(&size);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), cmyk);
        EXPECT_NE(spec.GetCachedProfile(), nullptr);
    }
}

TEST(PDFInfoReport, OutputIntentsWithoutProfileOrOfOtherKinds)
{
    struct Case
    {
        const char* what;
        std::string intents;
        // Whether an intent is accepted as PDF/X, which decides if the PDFX keys appear at all.
        bool pdfx;
        const char* identifier;
        // Whether exactly one warning about a missing profile is expected.
        bool warned;
    };
    // An intent counts only with both Type OutputIntent and S GTS_PDFX. An accepted intent without
    // a profile gives a warning, unless DestOutputProfileRef says that the profile lies elsewhere.
    // Only the first accepted intent is looked at: in the last case the second one has a usable
    // profile, and it still stays unused.
    const Case cases[] = {
        {"no intents", "", false, "", false},
        {"other subtype", "[<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (FOGRA39) >>]", false, "",
         false},
        {"no Type", "[<< /S /GTS_PDFX /OutputConditionIdentifier (FOGRA39) >>]", false, "", false},
        {"no profile", "[<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (FOGRA39) >>]", true,
         "FOGRA39", true},
        {"empty identifier", "[<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier () >>]", true, "", true},
        {"profile elsewhere",
         "[<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (FOGRA39) /DestOutputProfileRef "
         "<< /URLs [<< /FS /URL /F (http://example.invalid/p.icc) >>] >> >>]",
         true, "FOGRA39", false},
        {"first intent only",
         "[<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (First) >> "
         "<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (Second) /DestOutputProfile 9 0 R >>]",
         true, "First", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Doc d;
        d.OnePage("<< >>", c.intents.empty() ? "" : "/OutputIntents " + c.intents);
        // Added in every round, though only the last case refers to it. An object that no intent
        // names must not influence the result.
        d.Add(9, Stream("/N 4", ProfileBytes(HLICCSig("CMYK"), "Second CMYK")));
        PDFInfo info;
        // Missing profiles are a matter for a warning and not for an error. If one is raised after
        // all, FAIL shows its text and leaves the test, so the remaining cases do not run.
        try {
            info.Analyse(d.doc.GetPtr(), false);
        } catch (const HLError& e) {
            FAIL() << e.GetText();
        }
        EXPECT_EQ(info.GetOutputIntentProfile(), nullptr) << c.what;
        EXPECT_EQ(info.GetOutputIntentChannels().GetCount(), 0) << c.what;
        HLReport report;
        info.WriteReport(&report, 0);
        // For an accepted intent the key is written even without a profile, with "(not found)" as
        // its value.
        EXPECT_EQ(report.HasValue("PDFX.DestOutputProfile"), c.pdfx) << c.what;
        EXPECT_FALSE(report.HasValue("PDFX.OutputCondition")) << c.what;
        if (!c.pdfx) {
            for (const char* key : kPDFXKeys)
                EXPECT_FALSE(report.HasValue(key)) << c.what << " " << key;
        } else {
            EXPECT_EQ(Text(report.GetValue("PDFX.DestOutputProfile")), "(not found)") << c.what;
            EXPECT_EQ(Text(report.GetValue("PDFX.OutputConditionIdentifier")), c.identifier) << c.what;
        }
        // The identifier is put between quotes as it stands, so the case with the empty identifier
        // expects: Profile for Output Condition "" not found.
        const std::vector<std::string> expected =
            c.warned ? std::vector<std::string>{std::string("Profile for Output Condition \"") + c.identifier +
                                                "\" not found"}
                     : std::vector<std::string>{};
        EXPECT_EQ(List(report, "Warnings"), expected) << c.what;
    }
}

TEST(PDFInfoReport, OutputIntentsThatAreNoArrayGiveNothing)
{
    Doc d;
    d.OnePage("<< >>", "/OutputIntents << /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (FOGRA39) >>");
    // Starts out set, since a spec that was empty from the beginning could not show that the call
    // clears it.
    HLProfileFileSpec spec(HLFileSpec(HLString("/somewhere/old.icc")));
    HLReport report;
    PDFGetOutputIntentProfile(d.doc.GetPtr(), spec, nullptr, true, &report);
    // The profile file spec is emptied first.
    EXPECT_FALSE(spec.IsSet());
    // The dictionary would be a valid intent inside an array. Outside of one it is ignored
    // entirely, without even a "(not found)" entry.
    EXPECT_EQ(report.GetSingleValueCount(), 0);
    EXPECT_EQ(report.GetValueCount("Warnings"), 0);
}

// The installed-profile match of the tests: FOGRA39 is the profile made here.
std::string gInstalled;
// Follows the contract of the search callback: false leaves spec and source untouched, true means
// that spec names the matching file. A stream is handed out only if open is set, and no pointer to
// it is kept here. gInstalled has to be filled before the first call.
bool TestListSearch(const HLString& identifier, bool open, HLProfileFileSpec& spec, HLStream** source)
{
    if (Text(identifier) != "FOGRA39")
        return false;
    spec.AssignFileSpec(HLFileSpec(HLString("/profiles/fogra39.icc")));
    if (open)
        *source = new HLBuffer(gInstalled.data(), static_cast<uint32_t>(gInstalled.size()));
    return true;
}

TEST(PDFInfoReport, InstalledProfileMatchIsAskedOnlyWithoutProfileEntries)
{
    gInstalled = ProfileBytes(HLICCSig("CMYK"), "Installed CMYK");
    // The search is global to the process. While this one is installed, FOGRA39 is found, which
    // contradicts tests that expect a warning for that identifier, so the previous search is kept
    // for restoring.
    const PDFOutputProfileListSearch previous = PDFSetOutputProfileListSearch(TestListSearch);
    for (bool open : {true, false}) {
        Doc d;
        d.OnePage("<< >>", "/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (FOGRA39) >>]");
        HLProfileFileSpec spec;
        HLReport report;
        PDFGetOutputIntentProfile(d.doc.GetPtr(), spec, nullptr, open, &report);
        EXPECT_TRUE(spec.IsSet()) << open;
        // A match by name is enough to suppress the warning, even if the file was not opened.
        EXPECT_EQ(report.GetValueCount("Warnings"), 0) << open;
        // Without opening, the file spec names the file but holds no profile.
        EXPECT_EQ(Text(report.GetValue("PDFX.DestOutputProfile")), open ? "Installed CMYK" : "(not found)") << open;
    }
    Doc other;
    // The test search does not know GRACoL, so the outcome is the same as without a match: an
    // empty spec and one warning.
    other.OnePage("<< >>", "/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (GRACoL) >>]");
    HLProfileFileSpec spec;
    HLReport report;
    PDFGetOutputIntentProfile(other.doc.GetPtr(), spec, nullptr, true, &report);
    EXPECT_FALSE(spec.IsSet());
    EXPECT_EQ(List(report, "Warnings"), std::vector<std::string>{"Profile for Output Condition \"GRACoL\" not found"});
    // Only EXPECT checks stand between installing the search and this line. A fatal ASSERT would
    // return early and leave the test search in place for later tests.
    PDFSetOutputProfileListSearch(previous);
}

TEST(PDFInfoReport, UnreadableEmbeddedProfileIsAnError)
{
    Doc d;
    // Unlike an intent without a profile, one that names unreadable data makes Analyse fail. Only
    // the presence of an error is checked, not which code it has.
    d.OnePage("<< >>", "/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX /DestOutputProfile 9 0 R >>]");
    d.Add(9, Stream("/N 4", "not a profile at all, too short for a header"));
    PDFInfo info;
    EXPECT_NE(Raised([&] { info.Analyse(d.doc.GetPtr(), false); }).GetCode(), 0);
}

// ---- colours -----------------------------------------------------------------------------------

TEST(PDFInfoReport, SpotColorsDeviceNAndShadings)
{
    Doc d;
    // Gold appears directly and as the base of an Indexed space, and Orange only as a component of
    // a DeviceN space. The two axial shadings differ in nothing but their colour space.
    d.OnePage("<< /ColorSpace << /S [/Separation /Gold /DeviceCMYK 10 0 R] /T [/Separation /Silver /DeviceCMYK 10 0 R] "
              "/I [/Indexed [/Separation /Gold /DeviceCMYK 10 0 R] 1 <00FF>] /N [/DeviceN [/Cyan /Orange] /DeviceCMYK 10 0 R] >> "
              "/Shading << /A << /ShadingType 2 /ColorSpace /DeviceRGB >> /B << /ShadingType 3 /ColorSpace /DeviceRGB >> "
              "/C << /ShadingType 2 /ColorSpace /DeviceGray >> >> >>");
    // An exponential function that maps a tint from 0 to 1 onto four CMYK values; full tint gives
    // 0, 0.2, 1, 0.
    d.Add(10, "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 1 0] /N 1 >>");
    HLObjectPtr<HLReport> report = d.Report();
    // Cyan is a process colour and is left out, the second Gold is merged with the first, and the
    // names come out in alphabetical order.
    EXPECT_EQ(List(*report, "SpotColors"), (std::vector<std::string>{"Gold", "Orange", "Silver"}));
    EXPECT_EQ(Text(report->GetValue("NumberOfSpotColors")), "3");
    EXPECT_EQ(List(*report, "Colorants"), (std::vector<std::string>{"Gold", "Orange", "Silver"}));
    // A Separation is listed as a DeviceN with a single component. Several components are joined
    // with spaces around the plus sign here, unlike in PDFDescribeColorSpace.
    EXPECT_EQ(List(*report, "DeviceN"), (std::vector<std::string>{"Cyan + Orange", "Gold", "Silver"}));
    EXPECT_EQ(Text(report->GetValue("NumberOfDeviceN")), "3");
    // Shadings are listed by type, so A and C, both of type 2, give a single entry.
    EXPECT_EQ(List(*report, "Shading"), (std::vector<std::string>{"ShadingType 2", "ShadingType 3"}));
    EXPECT_TRUE(report->HasValue("PrintingOrder"));
}

TEST(PDFInfoReport, GoldAndSilverAndThePrintingOrder)
{
    Doc d;
    // Silver is defined before Gold in the resources and also in the mixing hints, so the
    // alphabetical lists expected below cannot be a mere copy of the input order.
    d.OnePage("<< /ColorSpace << /S [/Separation /Silver /DeviceCMYK 10 0 R] /G [/Separation /Gold /DeviceCMYK 10 0 R] "
              "/I [/Indexed [/Separation /Gold /DeviceCMYK 10 0 R] 1 <00FF>] >> >>",
              "/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX /MixingHints << /PrintingOrder [/Cyan /Silver /Gold] >> >>]");
    d.Add(10, "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 1 0] /N 1 >>");
    PDFInfo info;
    info.Analyse(d.doc.GetPtr(), false);
    HLReport report;
    info.WriteReport(&report, 0);
    EXPECT_EQ(List(report, "SpotColors"), (std::vector<std::string>{"Gold", "Silver"}));
    EXPECT_EQ(Text(report.GetValue("NumberOfSpotColors")), "2");
    EXPECT_EQ(List(report, "Colorants"), (std::vector<std::string>{"Gold", "Silver"}));
    // Gold, used directly and through Indexed, is one value.
    EXPECT_EQ(List(report, "DeviceN"), (std::vector<std::string>{"Gold", "Silver"}));
    // The reported text is compared with the analysis's own list joined by ", ", so this test does
    // not fix which order is right.
    std::string joined;
    for (int32_t i = 0; i < info.GetPrintingOrder().GetCount(); ++i)
        joined += (i ? ", " : "") + Text(info.GetPrintingOrder().GetName(i));
    // An empty list would match the empty text of a missing key and prove nothing. The last check
    // goes further and needs at least two names.
    ASSERT_FALSE(joined.empty());
    EXPECT_EQ(Text(report.GetValue("PrintingOrder")), joined);
    EXPECT_NE(joined.find(", "), std::string::npos);
}

TEST(PDFInfoReport, OneSeparationDirectAndIndexedIsOneDeviceNValue)
{
    Doc d;
    d.OnePage("<< /ColorSpace << /S [/Separation /Gold /DeviceCMYK 10 0 R] /I [/Indexed [/Separation /Gold /DeviceCMYK 10 0 R] 1 <00FF>] >> >>");
    d.Add(10, "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 1 0] /N 1 >>");
    HLObjectPtr<HLReport> report = d.Report();
    EXPECT_EQ(List(*report, "DeviceN"), std::vector<std::string>{"Gold"});
    EXPECT_EQ(Text(report->GetValue("NumberOfDeviceN")), "1");
    // No mixing hints name an order for Gold: the key stands with the empty text.
    EXPECT_TRUE(report->HasValue("PrintingOrder"));
    EXPECT_EQ(Text(report->GetValue("PrintingOrder")), "");
}

TEST(PDFInfoReport, EmbeddedProfilesAreDescribedWithTheirColorSpace)
{
    const std::string rgb = ProfileBytes(HLICCSig("RGB "), "Test RGB");
    const std::string cmyk = ProfileBytes(HLICCSig("CMYK"), "Test CMYK");
    HLArray<HLObjectPtr<HLICCProfile>> profiles;
    for (const std::string* bytes : {&rgb, &cmyk}) {
        HLObjectPtr<HLBuffer> buffer(new HLBuffer(bytes->data(), static_cast<uint32_t>(bytes->size())), true);
        HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
        profile->Read(buffer.GetPtr(), 2);
        profiles.Add(profile);
    }
    // The same profile again, and a null entry: one entry each, nothing for the null.
    profiles.Add(profiles.GetAt(0));
    profiles.Add(HLObjectPtr<HLICCProfile>());
    HLReport report;
    // Works on a plain list of profiles, without a document or an analysis.
    PDFInfo::ReportEmbeddedProfiles(&report, profiles);
    EXPECT_EQ(List(report, "EmbeddedProfiles"),
              (std::vector<std::string>{LcmsDescription(rgb) + " (RGB)", LcmsDescription(cmyk) + " (CMYK)"}));
    // Repeats the first entry as a literal, so that the expectation does not depend on what
    // LittleCMS returned.
    EXPECT_EQ(List(report, "EmbeddedProfiles")[0], "Test RGB (RGB)");
    EXPECT_NO_THROW(PDFInfo::ReportEmbeddedProfiles(nullptr, profiles));
}

TEST(PDFInfoReport, ReportListsTheProfilesOfICCBasedSpaces)
{
    const std::string rgb = ProfileBytes(HLICCSig("RGB "), "Test RGB");
    Doc d;
    // Spaces A and B share one stream and must give one profile entry. C has data that is no
    // profile, and D a deflated one.
    d.OnePage("<< /ColorSpace << /A [/ICCBased 10 0 R] /B [/ICCBased 10 0 R] /C [/ICCBased 11 0 R] "
              "/D [/ICCBased 12 0 R] >> >>");
    d.Add(10, Stream("/N 3", rgb));
    d.Add(11, Stream("/N 4", "no profile here"));
    // The profile is a gray one although the stream says N 3. The expected "(GRAY)" shows that the
    // reported colour space comes from the profile's header.
    d.Add(12, Stream("/N 3 /Filter /FlateDecode", Deflated(ProfileBytes(HLICCSig("GRAY"), "Test Gray"))));
    PDFInfo info;
    info.Analyse(d.doc.GetPtr(), false);
    HLReport report;
    info.WriteReport(&report, 0);
    EXPECT_EQ(List(report, "EmbeddedProfiles"), (std::vector<std::string>{"Test RGB (RGB)", "Test Gray (GRAY)"}));
    // An unreadable profile of an ICCBased space is set aside here and does not stop the analysis,
    // in contrast to an unreadable output intent profile.
    EXPECT_EQ(info.GetBadProfiles().GetCount(), 1);
    // A second report reads nothing again and lists the same.
    HLReport again;
    info.WriteReport(&again, 0);
    EXPECT_EQ(List(again, "EmbeddedProfiles"), List(report, "EmbeddedProfiles"));
    // Still two after the second report, so writing a report again does not append the profiles
    // once more.
    EXPECT_EQ(info.GetEmbeddedProfiles().GetCount(), 2);
}

// ---- overprint and transparency ----------------------------------------------------------------

TEST(PDFInfoReport, OverprintAndTransparencyOfGraphicsStates)
{
    struct Case
    {
        const char* gs;
        bool overprint;
        bool transparency;
        std::vector<std::string> blendModes;
    };
    // Only the boolean true switches overprint on, for strokes or fills; the number 1 does not.
    // Either alpha below 1 means transparency. Of an array of blend modes the first entry decides,
    // so [/Compatible /Multiply] counts as Compatible. Normal and Compatible are listed but are
    // not transparent, and a soft mask counts unless it is None.
    const Case cases[] = {
        {"<< /OP true >>", true, false, {}},
        {"<< /op true /OP false >>", true, false, {}},
        {"<< /OP 1 >>", false, false, {}},
        {"<< /CA 1 /ca 0.5 >>", false, true, {}},
        {"<< /CA 0.25 >>", false, true, {}},
        {"<< /CA 1 /ca 1.0 >>", false, false, {}},
        {"<< /BM /Normal >>", false, false, {"Normal"}},
        {"<< /BM /Compatible >>", false, false, {"Compatible"}},
        {"<< /BM /Multiply >>", false, true, {"Multiply"}},
        {"<< /BM [/Multiply /Normal] >>", false, true, {"Multiply"}},
        {"<< /BM [/Compatible /Multiply] >>", false, false, {"Compatible"}},
        {"<< /SMask /None >>", false, false, {}},
        {"<< /SMask << /S /Luminosity /G 9 0 R >> >>", false, true, {}},
    };
    for (const Case& c : cases) {
        Doc d;
        d.OnePage(std::string("<< /ExtGState << /G0 ") + c.gs + " >> >>");
        // The form that the soft mask of the last case refers to.
        d.Add(9, Stream("/Subtype /Form", ""));
        PDFInfo info;
        info.Analyse(d.doc.GetPtr(), false);
        EXPECT_EQ(info.HasOverprint(), c.overprint) << c.gs;
        EXPECT_EQ(info.HasTransparency(), c.transparency) << c.gs;
        HLReport report;
        info.WriteReport(&report, 0);
        // Both keys are written in either case, with "false" as text and not by leaving the key
        // out.
        EXPECT_EQ(Text(report.GetValue("HasOverprint")), c.overprint ? "true" : "false") << c.gs;
        EXPECT_EQ(Text(report.GetValue("HasTransparency")), c.transparency ? "true" : "false") << c.gs;
        EXPECT_EQ(List(report, "BlendMode"), c.blendModes) << c.gs;
    }
    // A non-numeric alpha is an error of the object model.
    Doc bad;
    bad.OnePage("<< /ExtGState << /G0 << /CA /Half >> >> >>");
    PDFInfo info;
    // The analysis accepts the wrong value without complaint. The error arises only when
    // HasTransparency looks at the alpha, so callers must expect it there.
    info.Analyse(bad.doc.GetPtr(), false);
    EXPECT_EQ(Raised([&] { info.HasTransparency(); }).GetCode(), PDFError);
}

TEST(PDFInfoReport, ImageSoftMasksAndTransparencyGroups)
{
    Doc d;
    // The page's group is isolated and the form's group has /K false. One document thus covers a
    // group property that is set and one that is present but switched off.
    d.OnePage("<< /XObject << /Im 20 0 R /Fm 22 0 R >> >>", "", "/Group << /S /Transparency /I true /CS /DeviceRGB >>");
    d.Add(20, Stream("/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /SMask 21 0 R", "x"));
    d.Add(21, Stream("/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray", "x"));
    d.Add(22, Stream("/Subtype /Form /Group << /S /Transparency /K false /CS [/ICCBased 23 0 R] >>", ""));
    d.Add(23, Stream("/N 4 /Alternate /DeviceCMYK", "x"));
    HLObjectPtr<HLReport> report = d.Report();
    EXPECT_EQ(Text(report->GetValue("HasTransparency")), "true");
    EXPECT_EQ(Text(report->GetValue("HasIsolatedTransparencyGroup")), "1");
    // A group with /K false does not count, and with no group counted the key is missing instead
    // of being "0".
    EXPECT_FALSE(report->HasValue("HasKnockoutTransparencyGroup"));
    EXPECT_EQ(List(*report, "TransparencyColorSpace"),
              (std::vector<std::string>{"DeviceRGB", "ICCBased (4 channels, DeviceCMYK)"}));

    Doc knockout;
    knockout.OnePage("<< >>", "", "/Group << /S /Transparency /K true >>");
    HLObjectPtr<HLReport> second = knockout.Report();
    EXPECT_EQ(Text(second->GetValue("HasKnockoutTransparencyGroup")), "1");
    EXPECT_FALSE(second->HasValue("HasIsolatedTransparencyGroup"));
    // The knockout group of an otherwise empty page is reported, yet it does not make the document
    // transparent by itself.
    EXPECT_EQ(Text(second->GetValue("HasTransparency")), "false");
}

// ---- amounts of data ---------------------------------------------------------------------------

const char* const kAmountKeys[] = {"PageData",         "FormData",          "ImageData",
                                   "ImageData (JPEG)", "ImageData (ZIP/LZW)", "ImageData (uncompresed)",
                                   "ImageData (other)", "NumberOfPixels",   "NumberOfSamples",
                                   "TintTransformData"};

TEST(PDFInfoReport, AmountsOfDataByKind)
{
    Doc d;
    // Three pages share resource dictionary 8. Content stream 6 is used by two of them, once
    // directly and once in an array together with 7, and the third page has no contents.
    d.Add(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Add(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>")
        .Add(3, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources 8 0 R >>")
        .Add(4, "<< /Type /Page /Parent 2 0 R /Contents [6 0 R 7 0 R] /Resources 8 0 R >>")
        .Add(5, "<< /Type /Page /Parent 2 0 R /Resources 8 0 R >>")
        .Add(6, Stream("", std::string(1000, 'a')))
        .Add(7, Stream("", std::string(234, 'b')))
        .Add(8, "<< /XObject << /J 20 0 R /Z 21 0 R /O 22 0 R /U 23 0 R /N 24 0 R /B 25 0 R /F 26 0 R >> "
                "/ColorSpace << /S1 [/Separation /Gold /DeviceCMYK 30 0 R] /S2 [/Separation /Silver /DeviceCMYK 30 0 R] "
                "/S3 [/DeviceN [/Cyan /Orange] /DeviceCMYK 31 0 R] >> >>")
        .Add(20, Stream("/Subtype /Image /Width 2 /Height 3 /ColorSpace /DeviceCMYK /Filter [/ASCII85Decode /DCTDecode]",
                        std::string(10, 'j')))
        .Add(21, Stream("/Subtype /Image /Width 4 /Height 5 /ColorSpace /DeviceRGB /Filter /Fl", std::string(20, 'z')))
        .Add(22, Stream("/Subtype /Image /Width 8 /Height 1 /ImageMask true /Filter /CCITTFaxDecode", std::string(30, 'o')))
        .Add(23, Stream("/Subtype /Image /Width 1 /Height 1 /ColorSpace [/ICCBased 32 0 R] /Filter []",
                        std::string(40, 'u')))
        .Add(24, Stream("/Subtype /Image /Width 1 /Height 1 /ColorSpace [/DeviceN [/A /B /C] /DeviceCMYK 31 0 R]",
                        std::string(50, 'n')))
        .Add(25, Stream("/Subtype /Image /Width 70000 /Height 70000 /ColorSpace /DeviceGray /Filter /LZWDecode",
                        std::string(60, 'g')))
        .Add(26, Stream("/Subtype /Form", std::string(70, 'f')))
        .Add(30, Stream("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1]", "{ dup dup dup }"))
        .Add(31, Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]", "{ pop dup dup dup }"))
        .Add(32, Stream("/N 3 /Alternate /DeviceRGB", "x"));
    HLObjectPtr<HLReport> report = d.Report(PDFInfo::kReportContents);
    // Page 1: 1000; page 2: 1000 + 234; page 3 has no contents.
    EXPECT_EQ(Text(report->GetValue("PageData")), "2.234");
    // The form is reachable from all three pages through the shared resources, but its 70 bytes
    // count once.
    EXPECT_EQ(Text(report->GetValue("FormData")), "70");
    // The shared resources are listed once, so each image counts once.
    EXPECT_EQ(Text(report->GetValue("ImageData")), "210");
    // Amounts are the stored lengths of the streams. The chain of ASCII85Decode and DCTDecode
    // counts as JPEG, so the outer encoding does not decide the kind.
    EXPECT_EQ(Text(report->GetValue("ImageData (JPEG)")), "10");
    // 20 bytes with the abbreviated /Fl and 60 with LZWDecode.
    EXPECT_EQ(Text(report->GetValue("ImageData (ZIP/LZW)")), "80");
    // 40 bytes with an empty filter array and 50 without any Filter entry; both count as
    // uncompressed. The four kinds add up to the total: 10 + 80 + 90 + 30 = 210.
    EXPECT_EQ(Text(report->GetValue("ImageData (uncompresed)")), "90");
    EXPECT_EQ(Text(report->GetValue("ImageData (other)")), "30");
    // 6 + 20 + 1 + 1 + 4.900.000.000 pixels; the image mask has no colour space.
    EXPECT_EQ(Text(report->GetValue("NumberOfPixels")), FormatGroupedNumber(4900000028LL).GetCString());
    // Image B alone has 70000 * 70000 = 4900000000 pixels, more than 32 bits can hold, so the
    // products must be formed in 64 bits.
    EXPECT_EQ(Text(report->GetValue("NumberOfPixels")), "4.900.000.028");
    // Pixels times components: CMYK 6 * 4, RGB 20 * 3, three each for the single-pixel ICCBased
    // and DeviceN images, and one per pixel for the large gray image, together 4900000090. The
    // image mask is left out here as well.
    EXPECT_EQ(Text(report->GetValue("NumberOfSamples")), FormatGroupedNumber(6 * 4 + 20 * 3 + 3 + 3 + 4900000000LL).GetCString());
    // The tint function shared by Gold and Silver counts once, the DeviceN one once more.
    const int64_t tints = 15 + 19;
    // The programs are 15 and 19 bytes long, which gives 34. Function 31 is used by the space S3
    // and by image N and is still added only once.
    EXPECT_EQ(Text(report->GetValue("TintTransformData")), std::to_string(tints));

    // The same document is analysed again without the contents flag, so the keys are missing
    // because of the flag and not because of the data.
    HLObjectPtr<HLReport> without = d.Report(0);
    for (const char* key : kAmountKeys)
        EXPECT_FALSE(without->HasValue(key)) << key;
}

TEST(PDFInfoReport, ObjectModelErrorsEndTheReportKeepingWhatWasWritten)
{
    struct Case
    {
        const char* what;
        std::string resources;
        std::string extra;
        int32_t contents;
        // The key written just before the failing step, which ties the test to the order of the
        // report: the DeviceN count comes before the shadings, and the transparency entries before
        // the amounts of data.
        const char* lastWritten;
    };
    // An empty extra selects the branch that builds the form. The shading case fails even with
    // contents at 0, while the other two need the amounts of data to be asked for.
    const Case cases[] = {
        {"shading type", "<< /Shading << /A << /ShadingType /Axial >> >> >>", "", 0, "NumberOfDeviceN"},
        {"image size", "<< /XObject << /I 20 0 R >> >>",
         Stream("/Subtype /Image /Width (wide) /Height 1 /ColorSpace /DeviceGray", "x"), 1, "HasTransparency"},
        {"form length", "<< /XObject << /F 20 0 R >> >>", "", 1, "HasTransparency"},
    };
    for (const Case& c : cases) {
        Doc d;
        d.OnePage(c.resources);
        if (!c.extra.empty())
            d.Add(20, c.extra);
        else {
            // A form whose Length, changed after reading, is a name.
            d.Add(20, Stream("/Subtype /Form", ""));
            // Stream always writes a true Length, so the wrong one has to be set on the finished
            // object.
            d.doc->GetObject(20).Set(PDFPredefinedName(kPDFName_Length), d.doc->ParseObject("/Long"));
        }
        PDFInfo info;
        // Passes in all three cases: the wrong values are only read while the report is being
        // written.
        info.Analyse(d.doc.GetPtr(), false);
        HLReport report;
        // The error leaves WriteReport, but the report object stays usable and keeps the entries
        // made before it. A caller that catches the error therefore has a partial report.
        EXPECT_EQ(Raised([&] { info.WriteReport(&report, c.contents); }).GetCode(), PDFError) << c.what;
        EXPECT_TRUE(report.HasValue(c.lastWritten)) << c.what;
        EXPECT_TRUE(report.HasValue("PDFVersion")) << c.what;
    }
}

} // namespace PDFInfoReportTest
