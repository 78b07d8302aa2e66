/*
 * Writes small PDF files to temporary paths and checks what the chart reader takes from them:
 * spectral texts from the catalog's output intents, and spot colour names with their colours from
 * a page's resources. Both reader functions fill arrays that the caller passes in, and these
 * arrays are compared with the texts and colours put into the file. Failures are expected as
 * raised PDFError values, which Raised catches and returns.
 */
#include "HLPDF/PDFChartReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HLCore/HLError.h"
#include "HLPDF/PDFInfo.h"
#include "HLPDF/PDFTestFiles.h"
#include "HLTestSupport.h"

namespace PDFChartReaderTest {

using namespace PDFTestFiles;

// A file of one empty page whose catalog holds the output intents; objects from 4 on follow.
HLFileSpec SaveIntents(const char* name, const std::string& intents, const std::vector<std::string>& more)
{
    // The position in this list fixes the object number, so the fourth entry of more becomes 7 0 R
    // in the intents text. Another object put in front would shift the references in the tests.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /OutputIntents " + intents + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
    };
    objects.insert(objects.end(), more.begin(), more.end());
    const std::string path = TempPath(name);
    WriteBytes(path, FileOf(objects));
    // The check by qpdf runs where the tool is present. It is EXPECT and not ASSERT because a
    // function that returns a value cannot use gtest's fatal assertions.
    if (HaveQpdf())
        EXPECT_TRUE(QpdfAccepts(path));
    return HLFileSpec(path.c_str());
}

// The length comes from the string itself, so a zero byte inside a text would not cut it short.
std::vector<std::string> Texts(const HLArray<HLString>& texts)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < texts.GetCount(); ++i)
        out.emplace_back(texts.GetAt(i).GetCString(), static_cast<size_t>(texts.GetAt(i).GetLength()));
    return out;
}

}  // namespace PDFChartReaderTest

using namespace PDFChartReaderTest;

TEST(PDFChartReader, SpectralTextsOfEveryOutputIntentInOrder)
{
    // An intent by reference with two entries, one that is no dictionary, one without
    // SpectralData, and one of another standard whose text is compressed.
    const HLFileSpec spec = SaveIntents(
        "intents.pdf", "[4 0 R null << /Type /OutputIntent /S /GTS_PDFX >> << /S /GTS_PDFA1 /SpectralData << /C 7 0 R >> >>]",
        {"<< /Type /OutputIntent /S /GTS_PDFX /SpectralData << /A 5 0 R /B 6 0 R >> >>", StreamObject("", "text A"),
         StreamObject("", "text B"), StreamObject("/Filter /FlateDecode", Deflated(std::string(5000, 'c')))});
    HLArray<HLString> texts;
    // The stale entry shows that the reader replaces the contents of the array instead of
    // appending to them.
    texts.Add("left over");
    PDFReadChartSpectralData(spec, texts);
    EXPECT_EQ(Texts(texts), (std::vector<std::string>{"text A", "text B", std::string(5000, 'c')}));

    // The whole-stream limit holds here as well.
    const int64_t previous = PDFInfo::SetWholeStreamLimit(4999);
    // The third text has 5000 bytes once decoded, one more than the limit of 4999, while its
    // compressed form is far shorter. The error therefore shows that the decoded size counts.
    const HLError tooLarge = Raised([&] { PDFReadChartSpectralData(spec, texts); });
    // The limit is set by a static call and outlives this test, so the former value goes back
    // before the checks.
    PDFInfo::SetWholeStreamLimit(previous);
    EXPECT_EQ(tooLarge.GetCode(), PDFError);
    EXPECT_STREQ(tooLarge.GetDetail(), "Stream data too large");
    std::remove(spec.GetPath().GetCString());
}

TEST(PDFChartReader, SpectralDataThatCannotBeRead)
{
    // A null detail means that the error code alone is checked.
    struct Case { const char* name; std::string intents; std::vector<std::string> more; const char* detail; };
    const Case cases[] = {
        {"filter.pdf", "[<< /SpectralData << /A 4 0 R >> >>]", {StreamObject("/Filter /NoSuchDecode", "x")},
         "Filter not available"},
        {"nostream.pdf", "[<< /SpectralData << /A 4 0 R >> >>]", {"<< /Kind /NotAStream >>"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HLFileSpec spec = SaveIntents(c.name, c.intents, c.more);
        HLArray<HLString> texts;
        const HLError error = Raised([&] { PDFReadChartSpectralData(spec, texts); });
        EXPECT_EQ(error.GetCode(), PDFError);
        if (c.detail)
            EXPECT_NE(std::string(error.GetDetail()).find(c.detail), std::string::npos) << error.GetDetail();
        std::remove(spec.GetPath().GetCString());
    }
}

TEST(PDFChartReader, SpotColoursSortedWithTheirColours)
{
    const std::string path = TempPath("spots.pdf");
    // Silver is listed before Gold, so the expected order cannot come from the order in the file.
    WriteBytes(path, FileOf({
                         "<< /Type /Catalog /Pages 2 0 R >>",
                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Resources << /ColorSpace << /S 4 0 R"
                         " /G [/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 1 0] /N 1 >>] >> >> >>",
                         "[/Separation /Silver [/Lab << /WhitePoint [0.9642 1 0.8249] >>] << /FunctionType 2 /Domain [0 1] /C0 [100 0 0] /C1 [80 0 0] /N 1 >>]",
                     }));
    HLArray<HLString> names;
    HLArray<HLVector> colors;
    PDFReadChartSpotColors(HLFileSpec(path.c_str()), names, colors);
    std::remove(path.c_str());
    EXPECT_EQ(Texts(names), (std::vector<std::string>{"Gold", "Silver"}));
    ASSERT_EQ(colors.GetCount(), 2);
    EXPECT_EQ(colors.GetAt(0).GetColorType(), HLColorTypes::kCMYK);
    // The colour is the one at full tint: C1 has 1 for yellow, which becomes 100 on the percent
    // scale. The Lab lightness of 80 below stays as it is.
    EXPECT_NEAR(colors.GetAt(0).At(2), 100, 1e-4);
    EXPECT_EQ(colors.GetAt(1).GetColorType(), HLColorTypes::kLab);
    EXPECT_NEAR(colors.GetAt(1).At(0), 80, 1e-4);
}
