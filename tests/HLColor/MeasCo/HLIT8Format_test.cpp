/*
 * Tests reading and writing CGATS text, the format in which colour charts are exchanged. Reading
 * takes passes: IT8FormatInfoReader lists the colour types a text holds, then
 * IT8Format2MatrixReader fills one matrix per type and puts the keywords into a data base;
 * HLColorChart does all this in one call. IT8FormatMatrixWriter goes the other way. The tests
 * cover small handmade texts, bundled charts, damaged texts and round trips, and several compare
 * the result with LittleCMS, whose own CGATS reader serves as an independent judge. In the
 * matrices a column is a patch and a row a channel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <fstream>
#include <lcms2.h>
#include <sstream>
#include <string>
#include <vector>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLIT8Format.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// The field count is a fixed 9 whatever fields are given, so texts built with it are read by the
// names in their data format. There is no NUMBER_OF_SETS either, so the check of the announced
// count does not come into play.
HLString Head(const char* fields)
{
    return HLString("CGATS.17\nNUMBER_OF_FIELDS 9\nBEGIN_DATA_FORMAT\n") + fields + "\nEND_DATA_FORMAT\n";
}

// One matrix pass for a type, keywords into db.
HLMatrix ReadType(const HLString& text, HLColorType type, HLDataBase* db)
{
    // The reader fills this matrix through the pointer, so the result is there once ParseText
    // returns. The data base may be null when a test has no use for the keywords.
    HLMatrix m;
    IT8Format2MatrixReader reader(&m, type, db, true);
    reader.ParseText(text);
    return m;
}

HLArray<HLColorType> ListTypes(const HLString& text)
{
    // The types come in the order in which the passes should read them; a test takes one from here
    // and hands it to ReadType.
    IT8FormatInfoReader info(nullptr);
    info.ParseText(text);
    return info.GetColorTypes();
}

HLString ReadFileText(const char* path)
{
    // Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives
    // an empty text, which the readers refuse with FormatErr.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string bytes = s.str();
    return HLString(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Runs the body under the German locale when it exists.
class GermanLocale
{
public:
    // The name is stored as a string before the locale changes, since the C library may overwrite
    // the text setlocale returned. Where the German locale is missing the second call changes
    // nothing, and the test runs under the locale it had.
    GermanLocale() : saved_(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "de_DE.UTF-8"); }
    // Restores the locale even when an assertion or an exception leaves the test early; the
    // setting belongs to the whole process and would reach the tests after it.
    ~GermanLocale() { std::setlocale(LC_ALL, saved_.c_str()); }

private:
    std::string saved_;
};

}  // namespace

// Field names from a channel index and a colour type. The index starts at 0, the numbers inside
// the names at 1: index 5 of six channels is PC6_6, with the channel count in front.
TEST(HLIT8Format, FieldNames)
{
    EXPECT_EQ(IT8FieldName(0, kLab, 0), "LAB_L");
    EXPECT_EQ(IT8FieldName(3, kCMYK, 5), "CMYK_K");
    EXPECT_EQ(IT8FieldName(2, kXYZ, 5), "XYZ_Z");
    EXPECT_EQ(IT8FieldName(0, kGray, 3), "GRAY");
    EXPECT_EQ(IT8FieldName(0, HLNColorTypeForChannels(1), 3), "SPOT_1");
    EXPECT_EQ(IT8FieldName(5, HLNColorTypeForChannels(6), 5), "PC6_6");
    // Spectral bands start at 380 nm in steps of 10, so index 35 is 380 + 350 = 730 and index 1 is
    // 390.
    EXPECT_EQ(IT8FieldName(35, kRefl, 5), "SPECTRAL_NM_730");
    EXPECT_EQ(IT8FieldName(1, kTran, 5), "T_390");
}

// Checks which colour type the field names lead to, and the channel names that come with it.
TEST(HLIT8Format, ReaderTypesAndChannelNames)
{
    // Two fields beyond CMYK_K turn the four inks into a six-channel type; their letters O and G
    // become Orange and Green below.
    HLString six = Head("SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K CMYK_O CMYK_G") +
                   "BEGIN_DATA\n1 0 0 0 0 0 100\n2 10 20 30 40 50 60\nEND_DATA\n";
    HLArray<HLColorType> types = ListTypes(six);
    ASSERT_EQ(types.GetCount(), 1);
    EXPECT_EQ(types.GetAt(0), HLNColorTypeForChannels(6));
    HLDataBase db;
    HLMatrix m = ReadType(six, types.GetAt(0), &db);
    ASSERT_EQ(m.GetHeight(), 6);
    ASSERT_EQ(m.GetWidth(), 2);
    // Channel 5 of the first patch, the last value of its row.
    EXPECT_EQ(m.Get(5, 0), 100);
    EXPECT_EQ(m.Get(4, 1), 50);
    const char* names[] = {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"};
    for (int i = 0; i < 6; ++i) {
        // The same name is stored under two keys with different counting: SPOT_ID starts at 1,
        // .ChannelInfo at 0.
        EXPECT_EQ(db.GetString(HLString().Format("SPOT_ID/%d", i + 1)), names[i]);
        EXPECT_EQ(db.GetString(HLString().Format(".ChannelInfo%d", i)), names[i]);
    }
    // Sample keys count rows from 0, so row 1 carries the identifier 2.
    EXPECT_EQ(db.GetString("SAMPLE_ID/1"), "2");

    struct Case {
        const char* fields;
        const char* row;
        HLColorType type;
    } cases[] = {
        {"PC6_1 PC6_2 PC6_3 PC6_4 PC6_5 PC6_6", "1 2 3 4 5 6", HLNColorTypeForChannels(6)},
        {"SAMPLE_ID SPOT_1", "1 50", HLNColorTypeForChannels(1)},
        {"LAB_L LAB_A LAB_B XYZ_X XYZ_Y XYZ_Z", "50 1 2 20 30 40", kLab},
    };
    for (const Case& c : cases) {
        HLString text = Head(c.fields) + "BEGIN_DATA\n" + c.row + "\nEND_DATA\n";
        HLArray<HLColorType> found = ListTypes(text);
        // At least one and not exactly one, because the last case holds Lab and XYZ together; the
        // first type found is the one compared.
        ASSERT_GE(found.GetCount(), 1) << c.fields;
        EXPECT_EQ(found.GetAt(0), c.type) << c.fields;
    }
    // Lab then XYZ, each pass its own columns.
    HLString labxyz = Head("LAB_L LAB_A LAB_B XYZ_X XYZ_Y XYZ_Z") + "BEGIN_DATA\n50 1 2 20 30 40\nEND_DATA\n";
    HLArray<HLColorType> found = ListTypes(labxyz);
    ASSERT_EQ(found.GetCount(), 2);
    EXPECT_EQ(found.GetAt(1), kXYZ);
    EXPECT_EQ(ReadType(labxyz, kXYZ, nullptr).Get(1, 0), 30);
    EXPECT_EQ(ReadType(labxyz, kLab, nullptr).Get(2, 0), 2);
}

// Bands measured from 400 to 700 nm must fill the fixed 36 bands from 380 to 730.
TEST(HLIT8Format, SpectraByWavelengthAreExtrapolated)
{
    HLString fields;
    HLString row;
    // A straight line from 0.2 at 400 nm to 0.5 at 700 nm, rising 0.01 per band, so every
    // extrapolated value can be worked out by hand.
    for (int nm = 400; nm <= 700; nm += 10) {
        fields += HLString().Format("nm%d ", nm);
        row += HLString().Format("%g ", 0.2 + (nm - 400) / 1000.0);
    }
    HLString text = Head(fields.GetCString()) + "BEGIN_DATA\n" + row + "\nEND_DATA\n";
    HLArray<HLColorType> types = ListTypes(text);
    ASSERT_EQ(types.GetCount(), 1);
    EXPECT_EQ(types.GetAt(0), kRefl);
    HLMatrix m = ReadType(text, kRefl, nullptr);
    ASSERT_EQ(m.GetHeight(), 36);
    // Row 2 is 400 nm, the first band measured. Continuing the line downwards gives 0.2 - 0.01 =
    // 0.19 at 390 and 0.18 at 380.
    EXPECT_NEAR(m.Get(2, 0), 0.2, 1e-12);
    EXPECT_NEAR(m.Get(0, 0), 0.18, 1e-12);  // 380 continued
    EXPECT_NEAR(m.Get(1, 0), 0.19, 1e-12);  // 390
    EXPECT_NEAR(m.Get(32, 0), 0.5, 1e-12);  // 700 measured
    // 710-730 continue the line but stop at the sample's largest value.
    EXPECT_NEAR(m.Get(35, 0), 0.5, 1e-12);
}

// The largest value of a text decides its scale, so the same number can be read in two ways.
TEST(HLIT8Format, DeviceRescaling)
{
    HLString text255 = Head("CMYK_C CMYK_M CMYK_Y CMYK_K") + "BEGIN_DATA\n255 0 0 51\nEND_DATA\n";
    // 255 cannot be a percentage, so the inks are taken as 8-bit values: 51 / 255 is 20 %.
    HLMatrix m = ReadType(text255, kCMYK, nullptr);
    EXPECT_NEAR(m.Get(0, 0), 100, 1e-9);
    EXPECT_NEAR(m.Get(3, 0), 20, 1e-9);
    HLString text99 = Head("CMYK_C CMYK_M CMYK_Y CMYK_K") + "BEGIN_DATA\n99 0 0 51\nEND_DATA\n";
    // With 99 as the largest value the inks count as percent and stay as written.
    EXPECT_EQ(ReadType(text99, kCMYK, nullptr).Get(0, 0), 99);
    HLString rgb = Head("RGB_R RGB_G RGB_B") + "BEGIN_DATA\n100 50 0\nEND_DATA\n";
    // RGB goes the other way: values up to 100 are taken as percent and spread to 255, so 50
    // becomes 127.5.
    EXPECT_NEAR(ReadType(rgb, kRGB, nullptr).Get(1, 0), 127.5, 1e-9);
}

// Puts the header's special cases into one text: quoting, repeated keywords, encodings, private
// keys, markers in small letters and rows broken over lines.
TEST(HLIT8Format, HeaderKeywords)
{
    // Held for the whole test, so that numbers are parsed while the C library expects a decimal
    // comma.
    GermanLocale german;
    HLString text =
        "cgats.17\nORIGINATOR\nFILE_DESCRIPTOR \"two words\"\nPURPOSE two words\n"
        "WEIGHTING_FUNCTION \"ILLUMINANT, D50\"\nWEIGHTING_FUNCTION \"OBSERVER, 2\"\n"
        "MAKER \"Caf\xE9\"\nUTF \"Caf\xC3\xA9\"\nHLORIENTATION -4\nPATH \"C:\\\\x\"\n"
        ".MCFlag CMYK+N\nSAMPLE_NAME/3 x\nKEYWORD \"MAKER\"\n"
        "MULTI \"first line\nsecond line\"\n"
        "begin_data_format\nSAMPLE_ID SAMPLE_NAME LAB_L LAB_A LAB_B\nend_data_format\n"
        "begin_data\n1 \"#12\" 1,5 2 3 # comment 9 9 9\n2 x 4 5\n6\nend_data\nAFTER 1\n";
    HLDataBase db;
    HLMatrix m = ReadType(text, kLab, &db);
    EXPECT_TRUE(db.Contains("ORIGINATOR"));
    // A keyword without a value is kept with an empty text, so Contains tells it apart from one
    // that never occurred.
    EXPECT_EQ(db.GetString("ORIGINATOR"), "");
    EXPECT_EQ(db.GetString("FILE_DESCRIPTOR"), "two words");
    // Without quotes the value ends at the first blank; FILE_DESCRIPTOR, with quotes, keeps both
    // words.
    EXPECT_EQ(db.GetString("PURPOSE"), "two");
    // Repeated keywords are joined with a semicolon, so the second does not wipe out the first.
    EXPECT_EQ(db.GetString("WEIGHTING_FUNCTION"), "ILLUMINANT, D50; OBSERVER, 2");
    // The single byte E9 is turned into its UTF-8 form C3 A9, while a text that is UTF-8 already
    // passes unchanged and is not encoded twice.
    EXPECT_EQ(db.GetString("MAKER"), "Caf\xC3\xA9");
    EXPECT_EQ(db.GetString("UTF"), "Caf\xC3\xA9");
    // HLORIENTATION is stored under LGOROWLENGTH, the key that holds the row length with its sign.
    EXPECT_EQ(db.GetString("LGOROWLENGTH"), "-4");
    // The file has two backslashes inside the quotes, which stand for one.
    EXPECT_EQ(db.GetString("PATH"), "C:\\x");
    EXPECT_EQ(db.GetString("MULTI"), "first line\nsecond line");
    // Keys with a leading dot and per-sample keys belong to the engine and are not accepted from a
    // header. What follows the end of the data is not taken as a keyword either.
    EXPECT_FALSE(db.Contains(".MCFlag"));
    EXPECT_FALSE(db.Contains("SAMPLE_NAME/3"));
    EXPECT_FALSE(db.Contains("AFTER"));
    // Inside quotes the # is text. Without quotes it starts a comment, so the 9 9 9 at the end of
    // that row adds no values.
    EXPECT_EQ(db.GetString("SAMPLE_NAME/0"), "#12");
    ASSERT_EQ(m.GetWidth(), 2);
    EXPECT_DOUBLE_EQ(m.Get(0, 0), 1.5);
    // The second row is broken after its fourth value; the 6 on the next line completes it as b*.
    EXPECT_DOUBLE_EQ(m.Get(2, 1), 6);
}

// Each broken text must end in its own error code: FormatErr for wrong content, BufferTooSmall for
// a word or a quoted text longer than the reader's buffer.
TEST(HLIT8Format, ReaderErrors)
{
    HLString onlyId = Head("SAMPLE_ID") + "BEGIN_DATA\n1\nEND_DATA\n";
    EXPECT_EQ(Raised([&] { ListTypes(onlyId); }).GetCode(), FormatErr);
    HLString bad = Head("CMYK_C CMYK_M CMYK_Y CMYK_K") + "BEGIN_DATA\nabc 0 0 0\nEND_DATA\n";
    EXPECT_EQ(Raised([&] { ReadType(bad, kCMYK, nullptr); }).GetCode(), FormatErr);
    // The row is complete, but END_DATA never comes, so the text counts as cut short.
    HLString cut = Head("CMYK_C CMYK_M CMYK_Y CMYK_K") + "BEGIN_DATA\n1 0 0 0\n";
    EXPECT_EQ(Raised([&] { ReadType(cut, kCMYK, nullptr); }).GetCode(), FormatErr);
    HLString longWord = HLString("CGATS.17\nX ") + HLString(std::string(10000, 'a').c_str()) + "\n";
    EXPECT_EQ(Raised([&] { ListTypes(longWord); }).GetCode(), BufferTooSmall);
    // The quote is never closed, so the reader would collect to the end of the text; the length
    // limit stops it first.
    HLString quoted = HLString("CGATS.17\n\"") + HLString(std::string(10000, 'a').c_str());
    EXPECT_EQ(Raised([&] { ListTypes(quoted); }).GetCode(), BufferTooSmall);
    // 36 ink fields fill the column map; one more is a broken file, not a write past it.
    HLString fields = "CMYK_C CMYK_M CMYK_Y CMYK_K";
    // 4 + 33 = 37 ink fields, one more than the map holds.
    for (int i = 0; i < 33; ++i)
        fields += " SPOT_X";
    HLString wide = Head(fields.GetCString()) + "BEGIN_DATA\n1\nEND_DATA\n";
    EXPECT_EQ(Raised([&] { ListTypes(wide); }).GetCode(), FormatErr);
    // An empty text raises as well and does not return an empty list of types.
    EXPECT_EQ(Raised([&] { ListTypes(""); }).GetCode(), FormatErr);
}

// Covers both directions: words that convert to no finite number when read, and matrices that hold
// such values when written.
TEST(HLIT8Format, NonFiniteNumbersAreRefusedWhenReadAndNeverWritten)
{
    // Each converts with the C conversion, to an infinity or a NaN that other readers take as 0.
    for (const char* word : {"-1e999", "1e400", "nan", "NAN", "-nan", "nan(1)", "inf", "-Infinity"}) {
        HLString text = Head("SAMPLE_ID LAB_L LAB_A LAB_B") + "BEGIN_DATA\n1 50 0 0\n2 50 " + word + " 0\nEND_DATA\n";
        const HLError error = Raised([&] { ReadType(text, kLab, nullptr); });
        EXPECT_EQ(error.GetCode(), FormatErr) << word;
        // The message must name the field and quote the word, so that a user can find the place in
        // the file.
        const std::string detail = error.GetDetail();
        EXPECT_NE(detail.find("LAB_A"), std::string::npos) << detail;
        EXPECT_NE(detail.find(word), std::string::npos) << detail;
        // The whole chart as the program reads it, with no large allocation on the way.
        HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
        // Reset for each word, and counted around ReadText alone: the test framework allocates
        // too, and its strings must not enter the measurement.
        gLargestAllocation = 0;
        gCountAllocations = true;
        const HLError whole = Raised([&] { chart->ReadText(text, 0); });
        gCountAllocations = false;
        EXPECT_EQ(whole.GetCode(), FormatErr) << word;
        // The limit is 1 MiB, far more than this two-row text needs.
        EXPECT_LT(gLargestAllocation.load(), size_t(1) << 20) << word;
    }
    // The largest finite numbers and a word in a column of another type still read.
    HLString large = Head("SAMPLE_ID LAB_L LAB_A LAB_B CMYK_C CMYK_M CMYK_Y CMYK_K") +
                     "BEGIN_DATA\n1 1.7e308 -1.7e308 0 nan 0 0 0\nEND_DATA\n";
    // The Lab pass converts its own columns, so the nan under CMYK_C goes unnoticed; a pass for
    // CMYK over the same text would refuse it.
    const HLMatrix lab = ReadType(large, kLab, nullptr);
    ASSERT_EQ(lab.GetWidth(), 1);
    EXPECT_EQ(lab.Get(0, 0), 1.7e308);

    // The writer refuses them too, naming the field; a file it was to replace stays.
    HLMatrix cmyk(4, 2, kCMYK), measured(3, 2, kLab);
    cmyk.Fill(10);
    measured.Fill(50);
    // b* of the second patch, so the fault shows up after a good row has been formatted.
    measured.GetRef(2, 1) = std::nan("");
    const HLString path = HLString(::testing::TempDir().c_str()) + "it8_nonfinite.txt";
    {
        std::ofstream out(path.GetCString(), std::ios::binary);
        out << "old";
    }
    IT8FormatMatrixWriter writer(cmyk, measured, HLMatrix(), nullptr, 5);
    const HLError error = Raised([&] { writer.WriteFile(HLFileSpec(path)); });
    EXPECT_EQ(error.GetCode(), FormatErr);
    EXPECT_NE(std::string(error.GetDetail()).find("LAB_B"), std::string::npos) << error.GetDetail();
    // The old content proves that the whole text is made before the target file is touched.
    EXPECT_EQ(ReadFileText(path.GetCString()), "old");
    // Minus infinity, now among the inks. A second writer without Lab is built for it, so the
    // fault it can report lies in CMYK_C.
    cmyk.GetRef(0, 0) = -HUGE_VAL;
    IT8FormatMatrixWriter device(cmyk, HLMatrix(), HLMatrix(), nullptr, 5);
    EXPECT_NE(std::string(Raised([&] { device.WriteToString(); }).GetDetail()).find("CMYK_C"), std::string::npos);
    std::remove(path.GetCString());
}

// Checks a complete characterisation file against values known from its rows: patch 0 is bare
// paper, patch 1285 has all four inks at 100 %.
TEST(HLIT8Format, RealFile)
{
    HLString text = ReadFileText((TestDataFolder() + "/PSO_Uncoated_ECI2002.txt").c_str());
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    chart->ReadText(text, 1);
    // Device values come first and the measured colours second, which the indices 0 and 1 below
    // rely on.
    ASSERT_EQ(chart->GetDataCount(), 2);
    HLMatrix cmyk = chart->GetDataAt(0), lab = chart->GetDataAt(1);
    EXPECT_EQ(cmyk.GetColorType(), kCMYK);
    EXPECT_EQ(cmyk.GetWidth(), 1485);
    EXPECT_EQ(lab.GetColorType(), kLab);
    EXPECT_EQ(lab.GetWidth(), 1485);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(cmyk.Get(r, 0), 0);
        EXPECT_EQ(cmyk.Get(r, 1285), 100);
    }
    EXPECT_DOUBLE_EQ(lab.Get(0, 0), 95.05);
    EXPECT_DOUBLE_EQ(lab.Get(1, 0), -0.02);
    EXPECT_DOUBLE_EQ(lab.Get(2, 0), -2.07);
    EXPECT_DOUBLE_EQ(lab.Get(0, 1285), 23.46);
    EXPECT_DOUBLE_EQ(lab.Get(1, 1285), 2.37);
    EXPECT_DOUBLE_EQ(lab.Get(2, 1285), 1.60);
    // 1485 patches, so the last index is 1484.
    EXPECT_EQ(chart->GetKeyword("SAMPLE_ID/1484"), "1485");
    EXPECT_EQ(chart->GetKeyword("MEASUREMENT_SOURCE"), "Illumination=D50 ObserverAngle=2");
}

namespace {

// A chart of 1617 samples: CMYK, Lab and reflectance with ids and names.
HLObjectPtr<HLColorChart> BigChart(bool labFirst)
{
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    const int32_t n = 1617;
    HLMatrix cmyk(4, n, kCMYK), lab(3, n, kLab), refl(36, n, kRefl);
    for (int32_t i = 0; i < n; ++i) {
        // The remainder keeps the inks from 0 to below 100, the same on every run. The largest is
        // well above 1, so neither the rescaling of 8-bit values nor that of fractions sets in
        // when the text is read back.
        for (int r = 0; r < 4; ++r)
            cmyk.GetRef(r, i) = std::fmod(i * (r + 1) * 0.37, 100);
        // L* runs from 20 to 95, a* from -40 to 40 and b* from -45 to 45, so negative numbers are
        // written too.
        lab.GetRef(0, i) = 20 + std::fmod(i * 0.731, 75);
        lab.GetRef(1, i) = std::fmod(i * 1.37, 80) - 40;
        lab.GetRef(2, i) = std::fmod(i * 2.11, 90) - 45;
        // Reflectances stay between 0.05 and 0.95.
        for (int r = 0; r < 36; ++r)
            refl.GetRef(r, i) = 0.05 + 0.9 * std::fmod(i * 0.013 + r * 0.021, 1.0);
        chart->SetSampleValue(kHLSampleID, i, HLString().Format("A%d", i + 1));
        // One name starts with #, which a reader takes for a comment unless the writer puts it in
        // quotes.
        chart->SetSampleValue(kHLSampleName, i, i == 5 ? HLString("#12") : HLString().Format("Patch %d", i));
    }
    // The order of adding is an argument, so that a test can show the written order does not
    // depend on it.
    if (labFirst) {
        chart->AddData(lab);
        chart->AddData(cmyk);
    } else {
        chart->AddData(cmyk);
        chart->AddData(lab);
    }
    chart->AddData(refl);
    // A fixed date, so that two texts of this chart can be compared byte for byte.
    chart->SetKeyword("CREATED", "2026-01-02T03:04:05");
    chart->SetKeyword("PATH", "C:\\x");
    chart->SetKeyword("LGOROWLENGTH", "-12");
    // Goes straight into the data base under a private key, which must not show up in the written
    // text.
    chart->GetDataBase()->SetString(".Private", "x");
    return chart;
}

}  // namespace

// Looks at the layout of the text itself first, then reads it back, since a fault shared by writer
// and reader would not show in a round trip.
TEST(HLIT8Format, WriterLayoutAndRoundTrip)
{
    HLObjectPtr<HLColorChart> chart = BigChart(true);
    HLString text = chart->WriteText();
    // 45 fields: identifier and name, 4 inks, 3 Lab values and 36 bands.
    EXPECT_GE(text.Find("NUMBER_OF_FIELDS 45\n"), 0);
    // The row length is written without its sign for other programs, and once more with it, from
    // which the reader restores -12.
    EXPECT_GE(text.Find("LGOROWLENGTH\t12\nHLORIENTATION\t-12\n"), 0);
    EXPECT_LT(text.Find(".Private"), 0);
    EXPECT_GE(text.Find("SAMPLE_ID\tSAMPLE_NAME\tCMYK_C"), 0);  // CMYK first though Lab came first
    EXPECT_GE(text.Find("\"#12\""), 0);
    // The line end in the search text keeps BEGIN_DATA_FORMAT from matching; 11 is the length of
    // what was searched for, so the position is that of the first row.
    int32_t begin = text.Find("BEGIN_DATA\n") + 11;
    HLString firstRow = text.Mid(begin, text.FindChar('\n', begin) - begin);
    HLArray<HLString> fields;
    firstRow.SplitAt(fields, '\t');
    EXPECT_EQ(fields.GetCount(), 45);
    EXPECT_EQ(fields.GetAt(2), "0.000");            // 3 decimals for CMYK
    // Column 2 + 4 + 3 = 9 is the first spectral band, and a value such as 0.05000 has seven
    // characters.
    EXPECT_EQ(fields.GetAt(9).GetLength(), 7);      // 0.xxxxx for spectra

    HLObjectPtr<HLColorChart> back(new HLColorChart(text), true);
    ASSERT_EQ(back->GetDataCount(), 3);
    for (HLColorType t : {kCMYK, kLab, kRefl}) {
        HLMatrix a = chart->GetData(t), b = back->GetData(t);
        ASSERT_EQ(a.GetWidth(), b.GetWidth());
        // Rounding to three decimals is off by up to 0.5e-3 and to five decimals by up to 0.5e-5;
        // the limits leave a little room above that.
        double tolerance = t == kRefl ? 0.6e-5 : 0.6e-3;
        // Every seventh patch will do, with all channels of each.
        for (int32_t c = 0; c < a.GetWidth(); c += 7)
            for (int32_t r = 0; r < a.GetHeight(); ++r)
                ASSERT_NEAR(a.Get(r, c), b.Get(r, c), tolerance);
    }
    EXPECT_EQ(back->GetSampleValue(kHLSampleName, 5), "#12");
    EXPECT_EQ(back->GetSampleValue(kHLSampleName, 7), "Patch 7");
    EXPECT_EQ(back->GetSampleValue(kHLSampleID, 1616), "A1617");
    EXPECT_EQ(back->GetKeyword("PATH"), "C:\\x");
    EXPECT_EQ(back->GetKeyword("LGOROWLENGTH"), "-12");
    // A second round trip keeps the backslash single.
    EXPECT_EQ(HLObjectPtr<HLColorChart>(new HLColorChart(back->WriteText()), true)->GetKeyword("PATH"), "C:\\x");

    // The locale of the process changes nothing.
    HLString german;
    {
        // The block restores the locale before the comparison. A decimal comma in a single number
        // would make the two texts differ.
        GermanLocale g;
        german = chart->WriteText();
    }
    EXPECT_TRUE(german == text);
}

// Writes six inks without measured colours and with little in the data base, to see the channel
// names travel and the missing header entries filled in.
TEST(HLIT8Format, WriterChannelNamesAndDefaults)
{
    HLColorType six = HLNColorTypeForChannels(6);
    HLMatrix device(6, 2, six);
    device.Fill(10);
    HLDataBase db;
    const char* names[] = {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"};
    for (int i = 0; i < 6; ++i)
        db.SetString(HLString().Format("SPOT_ID/%d", i + 1), names[i]);
    IT8FormatMatrixWriter writer(device, HLMatrix(), HLMatrix(), &db, 5);
    HLString text = writer.WriteToString();
    EXPECT_EQ(text.Left(9), "CGATS.17\n");
    EXPECT_GE(text.Find("ORIGINATOR \""), 0);
    // The data base has neither a description nor a creator or date, yet the header lines are
    // written, with Unknown as the description.
    EXPECT_GE(text.Find("FILE_DESCRIPTOR \"Unknown\"\n"), 0);
    EXPECT_GE(text.Find("CREATED \""), 0);
    // Each line gives the number of channels, the channel counted from 1 and its name, for example
    // 6 5 Orange; reading the text turns them into SPOT_ID entries again.
    for (int i = 0; i < 6; ++i)
        EXPECT_GE(text.Find(HLString().Format("PROCESSCOLOR_ID\t\"6 %d %s\"\n", i + 1, names[i]).GetCString()), 0);
    EXPECT_GE(text.Find("PC6_1\tPC6_2"), 0);
    HLDataBase back;
    HLMatrix m = ReadType(text, six, &back);
    EXPECT_EQ(m.GetColorType(), six);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back.GetString(HLString().Format("SPOT_ID/%d", i + 1)), names[i]);

    // An unknown main type raises after nothing was given to the file.
    HLMatrix odd(3, 2, HLMakeColorTypeCode('z', 'z', 'z', 'z'));
    IT8FormatMatrixWriter bad(odd, HLMatrix(), HLMatrix(), nullptr, 5);
    EXPECT_EQ(Raised([&] { bad.WriteToString(); }).GetCode(), WrongDataType);
}

// The same path is written twice, first with a type the writer does not know, then with Lab, so
// the old content survives the failure and gives way to the success.
TEST(HLIT8Format, WriteFileKeepsOldFileOnFailure)
{
    HLString path = HLString(::testing::TempDir().c_str()) + "it8_keep.txt";
    {
        std::ofstream out(path.GetCString(), std::ios::binary);
        out << "old";
    }
    HLMatrix odd(3, 2, HLMakeColorTypeCode('z', 'z', 'z', 'z'));
    IT8FormatMatrixWriter bad(odd, HLMatrix(), HLMatrix(), nullptr, 5);
    EXPECT_EQ(Raised([&] { bad.WriteFile(HLFileSpec(path)); }).GetCode(), WrongDataType);
    EXPECT_EQ(ReadFileText(path.GetCString()), "old");
    HLMatrix lab(3, 2, kLab);
    lab.Fill(50);
    IT8FormatMatrixWriter good(lab, HLMatrix(), HLMatrix(), nullptr, 5);
    good.WriteFile(HLFileSpec(path));
    EXPECT_EQ(ReadFileText(path.GetCString()).Left(9), "CGATS.17\n");
    std::remove(path.GetCString());
}

// LittleCMS parses the text on its own terms, so this would catch a mistake that our reader and
// writer have in common.
TEST(HLIT8Format, LittleCMSReadsWhatWeWrite)
{
    HLObjectPtr<HLColorChart> chart = BigChart(false);
    HLString text = chart->WriteText();
    cmsHANDLE it8 = cmsIT8LoadFromMem(nullptr, text.GetCString(), static_cast<cmsUInt32Number>(text.GetLength()));
    ASSERT_NE(it8, nullptr);
    EXPECT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), 1617);
    EXPECT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_FIELDS"), 45);
    HLMatrix lab = chart->GetData(kLab), refl = chart->GetData(kRefl);
    // The first and last rows, one in the middle, and row 5, whose name #12 would swallow the rest
    // of its line if it stood without quotes.
    for (int32_t i : {0, 5, 800, 1616}) {
        // Columns 0 and 1 are identifier and name and 2 to 5 the inks, so L* is column 6 and the
        // last band, 730 nm, column 9 + 35 = 44.
        EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8, i, 6), lab.Get(0, i), 0.6e-3);
        EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8, i, 44), refl.Get(35, i), 0.6e-5);
    }
    EXPECT_STREQ(cmsIT8GetDataRowCol(it8, 1616, 0), "A1617");
    EXPECT_STREQ(cmsIT8GetProperty(it8, "CREATED"), "2026-01-02T03:04:05");
    cmsIT8Free(it8);
}

// Names given to patches 1 and 3 alone must not slide to other rows, so the rows between need a
// placeholder.
TEST(HLIT8Format, NamesOfSomeSamplesStayOnTheirPatches)
{
    HLMatrix lab(3, 5, kLab), cmyk(4, 5, kCMYK);
    for (int32_t i = 0; i < 5; ++i) {
        lab.SetCol(i, HLVector(3, kLab, 10.0 * i, 1.0, -1.0));
        cmyk.SetCol(i, HLVector(4, kCMYK, 20.0 * i, 0.0, 0.0, 0.0));
    }
    HLColorChart chart(cmyk, lab, nullptr);
    chart.SetSampleValue(kHLSampleName, 1, "Paper white");
    chart.SetSampleValue(kHLSampleName, 3, "Cyan");
    const HLString text = chart.WriteText();
    cmsHANDLE it8 = cmsIT8LoadFromMem(nullptr, text.GetCString(), static_cast<cmsUInt32Number>(text.GetLength()));
    ASSERT_NE(it8, nullptr) << text.GetCString();
    // Looked up by name, because no identifiers were set and the columns start elsewhere than in
    // the big chart.
    const int field = cmsIT8FindDataFormat(it8, "SAMPLE_NAME");
    ASSERT_GE(field, 0) << text.GetCString();
    // The others are written as empty quoted texts; LittleCMS hands those back as the string it
    // read before, so only the named rows are its to judge.
    EXPECT_STREQ(cmsIT8GetDataRowCol(it8, 1, field), "Paper white");
    EXPECT_STREQ(cmsIT8GetDataRowCol(it8, 3, field), "Cyan");
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8, i, cmsIT8FindDataFormat(it8, "LAB_L")), 10.0 * i, 1e-6);
    // A row that begins with two quotes and a tab: the empty name holds its column, so the values
    // after it keep theirs.
    EXPECT_GE(text.Find("\n\"\"\t", 0), 0) << text.GetCString();
    cmsIT8Free(it8);
    // Read back by the engine the names keep their patches as well.
    HLColorChart back(text);
    EXPECT_EQ(back.GetSampleValue(kHLSampleName, 1), "Paper white");
    EXPECT_EQ(back.GetSampleValue(kHLSampleName, 3), "Cyan");
    for (int32_t i : {0, 2, 4})
        EXPECT_TRUE(back.GetSampleValue(kHLSampleName, i).IsEmpty()) << i;
    EXPECT_EQ(back.GetData(kLab).Get(0, 3), 30);

    // Without any name the field is left out, as before.
    HLColorChart unnamed(cmyk, lab, nullptr);
    EXPECT_LT(unnamed.WriteText().Find("SAMPLE_NAME", 0), 0);
}

// Every row's identifier, name and location reach the keywords as LittleCMS reads them, also on
// a chart of many rows, and into a store that already holds a list of names: its entries are
// replaced where the rows have them, the others stay.
TEST(HLIT8Format, SampleFieldsOfEveryRowReachTheKeywords)
{
    const int32_t rows = 600;
    std::string text = "CGATS.17\nNUMBER_OF_FIELDS 6\nBEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_NAME SAMPLE_LOC LAB_L LAB_A LAB_B\n"
                       "END_DATA_FORMAT\nNUMBER_OF_SETS " + std::to_string(rows) + "\nBEGIN_DATA\n";
    for (int32_t i = 0; i < rows; ++i)
        text += std::to_string(i + 1) + " \"patch " + std::to_string(i * 7 % 1000) + "\" " + "A" + std::to_string(i) + " " +
                std::to_string(i % 100) + " 1 -1\n";
    text += "END_DATA\n";
    cmsHANDLE it8 = cmsIT8LoadFromMem(nullptr, text.data(), static_cast<cmsUInt32Number>(text.size()));
    ASSERT_NE(it8, nullptr);
    const char* const fields[] = {"SAMPLE_ID", "SAMPLE_NAME", "SAMPLE_LOC"};
    for (const bool prefilled : {false, true}) {
        SCOPED_TRACE(prefilled ? "store with names" : "empty store");
        HLObjectPtr<HLDataBase> db(new HLDataBase(), true);
        if (prefilled) {
            // Key 3 lies within the 600 rows and is replaced by the name from the text; key 700
            // lies beyond them and must survive.
            db->SetString("SAMPLE_NAME/3", "old three");
            db->SetString("SAMPLE_NAME/700", "old 700");
        }
        const HLMatrix lab = ReadType(HLString(text.data(), static_cast<int32_t>(text.size())), kLab, db.Get());
        ASSERT_EQ(lab.GetWidth(), rows);
        for (const char* field : fields) {
            const int column = cmsIT8FindDataFormat(it8, field);
            ASSERT_GE(column, 0) << field;
            for (int32_t i = 0; i < rows; ++i) {
                HLString key;
                key.Format("%s/%d", field, static_cast<int>(i));
                // LittleCMS supplies the expected text, so the rule that made the names is not
                // repeated here.
                ASSERT_EQ(std::string(db->GetString(key).GetCString()), std::string(cmsIT8GetDataRowCol(it8, i, column)))
                    << field << " " << i;
            }
            int32_t index = -1;
            // Find returns the level that holds the field and sets index to its place there; the
            // sub-base at that place has one entry per row.
            HLDataBase* level = db->Find(field, index);
            ASSERT_NE(level, nullptr) << field;
            // The one extra entry is key 700. Key 3 adds none, because its entry was overwritten.
            const int32_t extra = prefilled && std::string(field) == "SAMPLE_NAME" ? 1 : 0;
            EXPECT_EQ(level->GetSubDataBaseAt(index)->GetCount(), rows + extra) << field;
        }
        if (prefilled)
            EXPECT_EQ(db->GetString("SAMPLE_NAME/700"), "old 700");
    }
    cmsIT8Free(it8);
}

// Spoils a valid text 3000 times at random. An HLError is an accepted outcome, as is a successful
// read; a crash or another kind of exception fails the test.
TEST(HLIT8Format, DamagedTextGivesErrorsNotCrashes)
{
    HLString base = Head("SAMPLE_ID SAMPLE_NAME CMYK_C CMYK_M CMYK_Y CMYK_K CMYK_O nm400 nm410 LAB_L LAB_A LAB_B") +
                    "SPOT_ID \"2 Orange\"\nPROCESSCOLOR_ID \"5 5 Orange\"\nBEGIN_DATA\n1 \"a b\" 1 2 3 4 5 0.1 0.2 50 1 2\n"
                    "2 x 1 2 3 4 5 0.1 0.2 50 1 2\nEND_DATA\n";
    // A fixed seed repeats the same damage on every run, so a failing round can be found again.
    // The arithmetic is unsigned and wraps in a defined way.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    const char junk[] = "\"#\\ \n,0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_/.-";
    for (int round = 0; round < 3000; ++round) {
        std::string text(base.GetCString(), static_cast<size_t>(base.GetLength()));
        // The condition draws a new number at each turn, so every round does between one and four
        // changes.
        for (int k = 0; k < 1 + static_cast<int>(next() % 4); ++k) {
            size_t at = next() % text.size();
            switch (next() % 3) {
            // The size of the array includes its closing zero, which the minus 1 leaves out.
            case 0: text[at] = junk[next() % (sizeof junk - 1)]; break;
            case 1: text.erase(at, 1 + next() % 8); break;
            default: text.insert(at, 1, static_cast<char>(next() & 0xFF)); break;
            }
            // A deletion may have removed everything, and the next position is taken modulo the
            // size, which must not be 0.
            if (text.empty())
                text = "x";
        }
        try {
            HLColorChart chart(HLString(text.data(), static_cast<int32_t>(text.size())));
            // Charts that still read are written too, so odd names and values that got through
            // also reach the writer.
            chart.WriteText();
        } catch (const HLError&) {
        }
    }
}

namespace {

// The bundled eight-patch chart as text, with its line ends ("\n").
std::string SampleChartText()
{
    const HLString text = ReadFileText((TestDataFolder() + "/sample_chart.txt").c_str());
    return std::string(text.GetCString(), static_cast<size_t>(text.GetLength()));
}

// Changes the first occurrence. A passage that is not found fails the test; otherwise a case would
// go on with the undamaged chart and prove nothing.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The text without one field: its name, its value in every row and one from the field count.
std::string WithoutField(const std::string& text, const std::string& field)
{
    std::istringstream in(text);
    std::string line, out;
    // Stays at -1 until the line with the field names has been met. That line comes before the
    // data, so the position is known when the rows arrive.
    int column = -1;
    bool data = false;
    while (std::getline(in, line)) {
        std::vector<std::string> words;
        std::istringstream split(line);
        for (std::string word; split >> word;)
            words.push_back(word);
        const auto found = std::find(words.begin(), words.end(), field);
        bool changed = true;
        if (found != words.end()) {
            column = static_cast<int>(found - words.begin());
            words.erase(found);
        } else if (data && line != "END_DATA" && column >= 0 && column < static_cast<int>(words.size())) {
            words.erase(words.begin() + column);
        } else if (!words.empty() && words[0] == "NUMBER_OF_FIELDS") {
            // Keeps the announced count in step, so that the missing name itself is the fault to
            // be found and not a wrong count.
            words[1] = std::to_string(std::stoi(words[1]) - 1);
        } else {
            changed = false;
        }
        // Updated after the line has been dealt with, so BEGIN_DATA itself is not cut; END_DATA is
        // kept out by the condition above.
        data = data ? line != "END_DATA" : line == "BEGIN_DATA";
        std::string joined;
        for (const std::string& word : words)
            joined += (joined.empty() ? "" : "\t") + word;
        // Lines left alone are copied as they were, since joining the words again would change the
        // spacing inside quoted texts.
        out += (changed ? joined : line) + "\n";
    }
    return out;
}

// Whether LittleCMS's CGATS reader takes the text (its complaints silenced meanwhile).
bool LittleCMSLoads(const std::string& text, int* sets = nullptr)
{
    // The handler is set for the whole library, so it is put back to the default straight after
    // loading; refusals are expected here and would only clutter the output.
    cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
    cmsHANDLE it8 = cmsIT8LoadFromMem(nullptr, text.data(), static_cast<cmsUInt32Number>(text.size()));
    cmsSetLogErrorHandler(nullptr);
    // The count is written when the text was taken; after a refusal the caller's variable keeps
    // its value.
    if (it8 && sets)
        *sets = static_cast<int>(cmsIT8TableCount(it8) > 0 ? cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS") : 0);
    if (it8)
        cmsIT8Free(it8);
    return it8 != nullptr;
}

}  // namespace

// A data block that does not hold what its format and header announce is refused with what is
// wrong, by both passes of the chart loader, instead of values shifted into other fields or a
// file cut short taken as whole.
TEST(HLIT8Format, DataThatDoNotFitTheirFormatAreRefused)
{
    const std::string chart = SampleChartText();
    struct Case
    {
        const char* name;
        std::string text;
        const char* detail;
        bool littleCMSRefuses;  // where LittleCMS's reader sees the fault too
    };
    const Case cases[] = {
        {"a row one value short", Replaced(chart, "3\t0\t100\t0\t0\t48.00\t74.00\t-3.00", "3\t0\t100\t0\t0\t48.00\t74.00"),
         "set 3 (line 13) holds 7 values, the data format has 8 fields", false},
        {"the last row cut short", Replaced(chart, "\t50.00\t-65.00\t27.00", "\t50.00"),
         "set 8 (line 18) holds 6 values, the data format has 8 fields", false},
        {"more sets announced than rows", Replaced(chart, "NUMBER_OF_SETS\t8", "NUMBER_OF_SETS\t9"),
         "NUMBER_OF_SETS is 9, the data hold 8 sets", true},
        {"fewer sets announced than rows", Replaced(chart, "NUMBER_OF_SETS\t8", "NUMBER_OF_SETS\t7"),
         "NUMBER_OF_SETS is 7, the data hold 8 sets", true},
        {"a count the text cannot hold", Replaced(chart, "NUMBER_OF_SETS\t8", "NUMBER_OF_SETS\t100000000"),
         "NUMBER_OF_SETS 100000000 announces more sets than the 254 bytes of data can hold", true},
        {"a count that is no number", Replaced(chart, "NUMBER_OF_SETS\t8", "NUMBER_OF_SETS\t-8"),
         "NUMBER_OF_SETS is no count: -8", true},
        {"no LAB_B", WithoutField(chart, "LAB_B"), "field LAB_B missing from the data format (LAB_A is its last field)",
         false},
        {"no CMYK_K", WithoutField(chart, "CMYK_K"),
         "field CMYK_K missing from the data format (LAB_L follows CMYK_Y)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HLError error = Raised([&] { HLColorChart(HLString(c.text.c_str())); });
        EXPECT_EQ(error.GetCode(), FormatErr);
        EXPECT_STREQ(error.GetDetail(), c.detail);
        // False claims nothing about LittleCMS; it may well accept such a text.
        if (c.littleCMSRefuses)
            EXPECT_FALSE(LittleCMSLoads(c.text));
    }
}

// What the checks must leave alone: other line ends, rows over several lines or several on one,
// a header of another kind and the column order of an Argyll ".ti3" file, a text without
// NUMBER_OF_SETS; each reads as the bundled chart does, and as LittleCMS reads it.
TEST(HLIT8Format, WellFormedVariantsStillRead)
{
    const std::string chart = SampleChartText();
    std::string crlf;
    for (char c : chart)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string ti3 = Replaced(chart, "CGATS.17", "CTI3   ");
    ti3 = Replaced(ti3, "ORIGINATOR", "KEYWORD \"DEVICE_CLASS\"\nDEVICE_CLASS \"OUTPUT\"\nKEYWORD \"COLOR_REP\"\n"
                                     "COLOR_REP \"CMYK_LAB\"\nORIGINATOR");
    struct Case
    {
        const char* name;
        std::string text;
        bool littleCMSReads;
    };
    const Case cases[] = {
        {"CRLF line ends", crlf, true},
        {"CR line ends", [&] {
             // The lambda runs on the spot to build a text with carriage returns alone.
             std::string cr = chart;
             std::replace(cr.begin(), cr.end(), '\n', '\r');
             return cr;
         }(), false},
        {"a row over two lines", Replaced(chart, "3\t0\t100\t0\t0\t48.00", "3\t0\t100\t0\n0\t48.00"), true},
        {"two rows on one line", Replaced(chart, "-3.00\n4\t", "-3.00 4\t"), true},
        {"an Argyll header", ti3, true},
        {"no NUMBER_OF_SETS", Replaced(chart, "NUMBER_OF_SETS\t8\n", ""), false},
    };
    // The reference: each variant must give the same two matrices as the unchanged chart.
    const HLObjectPtr<HLColorChart> plain(new HLColorChart(HLString(chart.c_str())), true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HLObjectPtr<HLColorChart> read(new HLColorChart(HLString(c.text.c_str())), true);
        ASSERT_EQ(read->GetDataCount(), 2);
        for (int32_t i = 0; i < 2; ++i) {
            const HLMatrix got = read->GetDataAt(i), want = plain->GetDataAt(i);
            // Type and size are settled first, because the subtraction needs matrices of one
            // shape, and then not the smallest deviation is allowed.
            ASSERT_EQ(got.GetColorType(), want.GetColorType());
            ASSERT_EQ(got.GetWidth(), want.GetWidth());
            ASSERT_EQ(got.GetHeight(), want.GetHeight());
            EXPECT_EQ((got - want).MaxAbs(), 0) << i;
        }
        int sets = 0;
        if (c.littleCMSReads) {
            EXPECT_TRUE(LittleCMSLoads(c.text, &sets));
            EXPECT_EQ(sets, 8);
        }
    }
}

namespace {

// The bundled press chart (CMYK_C..K, LAB_L..B, 1617 patches) split into its head (up to
// BEGIN_DATA), its rows and what follows END_DATA.
struct PressChart
{
    std::vector<std::string> head, rows;
    std::string tail;

    static PressChart Read(const std::string& name = "base.txt")
    {
        PressChart chart;
        std::istringstream in(ReadFileText((TestDataFolder() + "/batch/" + name).c_str()).GetCString());
        // Points to the list that takes the next line: the head up to and including BEGIN_DATA,
        // then the rows. Null after END_DATA means that the lines go to the tail.
        std::vector<std::string>* part = &chart.head;
        for (std::string line; std::getline(in, line);) {
            if (line == "END_DATA") {
                part = nullptr;
                chart.tail += line + "\n";
                continue;
            }
            if (!part) {
                chart.tail += line + "\n";
                continue;
            }
            part->push_back(line);
            if (line == "BEGIN_DATA")
                part = &chart.rows;
        }
        return chart;
    }

    // The header with its data format and set count as given.
    std::string Head(const std::string& fields, size_t sets) const
    {
        std::string text;
        for (const std::string& line : head) {
            // Lines are recognised by how they begin. The field count follows from the given
            // names, so a table with an added column announces the right number; BEGIN_DATA is
            // part of the head and is copied along.
            if (line.rfind("SAMPLE_ID", 0) == 0)
                text += fields + "\n";
            else if (line.rfind("NUMBER_OF_SETS", 0) == 0)
                text += "NUMBER_OF_SETS " + std::to_string(sets) + "\n";
            else if (line.rfind("NUMBER_OF_FIELDS", 0) == 0)
                text += "NUMBER_OF_FIELDS " + std::to_string(HLTestWords(fields).size()) + "\n";
            else
                text += line + "\n";
        }
        return text;
    }

    // The chart as one table whose fields and row values each pass through the given change.
    template <typename Change>
    std::string Table(size_t from, size_t to, Change change) const
    {
        // The rows from up to but not including to, so 0 to 808 and 808 to 1617 join without a
        // gap. The change sees the field names in the same way as the row values, which keeps both
        // in one order.
        std::string text = Head(HLTestJoined(change(HLTestWords(head[FieldLine()]))), to - from);
        for (size_t r = from; r < to; ++r)
            text += HLTestJoined(change(HLTestWords(rows[r]))) + "\n";
        return text + "END_DATA\n";
    }

    std::string Table(size_t from, size_t to) const
    {
        // The unchanged table, with a change that hands its words back.
        return Table(from, to, [](std::vector<std::string> words) { return words; });
    }

    size_t FieldLine() const
    {
        for (size_t i = 0; i < head.size(); ++i)
            if (head[i].rfind("SAMPLE_ID", 0) == 0)
                return i;
        return 0;
    }

};

// The values of the fields, one vector per row, as LittleCMS's CGATS reader gives them from every
// table of the text that holds all of the fields and those of the chart besides.
std::vector<std::vector<double>> LittleCMSRows(const std::string& text, const std::vector<const char*>& fields,
                                               const std::vector<const char*>& chartFields = {})
{
    std::vector<std::vector<double>> rows;
    cmsHANDLE it8 = cmsIT8LoadFromMem(nullptr, text.data(), static_cast<cmsUInt32Number>(text.size()));
    // An assertion that returns cannot be used in a function with a result, so the failure is
    // recorded here and an empty list returned.
    EXPECT_NE(it8, nullptr);
    if (!it8)
        return rows;
    for (cmsUInt32Number t = 0; t < cmsIT8TableCount(it8); ++t) {
        // The calls that follow refer to the selected table, and column positions may differ from
        // table to table, so they are looked up anew each time.
        cmsIT8SetTable(it8, t);
        std::vector<int> columns;
        for (const char* field : fields)
            columns.push_back(cmsIT8FindDataFormat(it8, field));
        const bool chart = std::all_of(chartFields.begin(), chartFields.end(),
                                       [it8](const char* field) { return cmsIT8FindDataFormat(it8, field) >= 0; });
        // A field that is not found has the column -1. Such a table is passed over, as the chart
        // reader is expected to do.
        if (!chart || std::find(columns.begin(), columns.end(), -1) != columns.end())
            continue;
        const int sets = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
        for (int r = 0; r < sets; ++r) {
            std::vector<double> row;
            for (int c : columns)
                row.push_back(cmsIT8GetDataRowColDbl(it8, r, c));
            rows.push_back(row);
        }
    }
    cmsIT8Free(it8);
    return rows;
}

// The largest difference between the matrix (one column per row) and the rows times the scale.
double LargestDifference(const HLMatrix& m, const std::vector<std::vector<double>>& rows, double scale = 1)
{
    // A wrong number of patches is recorded as a failure, and the loop then stops at the shorter
    // of the two, so nothing is read past the end.
    EXPECT_EQ(static_cast<size_t>(m.GetWidth()), rows.size());
    double largest = 0;
    for (size_t j = 0; j < rows.size() && j < static_cast<size_t>(m.GetWidth()); ++j)
        for (size_t i = 0; i < rows[j].size(); ++i)
            largest = std::max(largest, std::abs(m.Get(static_cast<int32_t>(i), static_cast<int32_t>(j)) -
                                                 scale * rows[j][i]));
    return largest;
}

const std::vector<const char*> kPressCMYK = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
const std::vector<const char*> kPressLab = {"LAB_L", "LAB_A", "LAB_B"};

}  // namespace

// CGATS names its fields so that their order does not matter, and a file may hold more than one
// table: the chart's patches are read from every table of its fields, each field found by its
// name, and tables of other fields (densities before the chart, an Argyll calibration after it)
// are passed over. Each layout reads as LittleCMS's CGATS reader reads it.
TEST(HLIT8Format, TablesAndFieldsAreFoundByTheirNames)
{
    const PressChart chart = PressChart::Read();
    ASSERT_EQ(chart.rows.size(), 1617u);
    const size_t n = chart.rows.size();
    // Turns names and values round alike, so each value still stands under its own field.
    const auto reversed = [](std::vector<std::string> words) {
        std::reverse(words.begin(), words.end());
        return words;
    };
    const auto deviation = [](std::vector<std::string> words) {
        // Word 5 tells the two kinds of line apart: after the identifier and four inks it is LAB_L
        // in the format and a number in a row. The new column goes behind it, between L* and a*.
        const bool format = words[5] == "LAB_L";
        words.insert(words.begin() + 6, format ? "STDEV_L" : "0.31");
        return words;
    };
    const auto file = [](const char* name) {
        return std::string(ReadFileText((TestDataFolder() + "/batch/" + name).c_str()).GetCString());
    };
    struct Case
    {
        const char* name;
        std::string text;
    };
    // Split tables must add up to 1617 patches in their order, for example 500 + 500 + 617. The
    // comment with END_DATA sits before row 800, where a search for the bare word would end the
    // table one row early.
    const Case cases[] = {
        {"one table", chart.Table(0, n)},
        {"two tables of 808 and 809", file("t_two_split.txt")},
        {"three tables", chart.Table(0, 500) + chart.Table(500, 1000) + chart.Table(1000, n)},
        {"two tables with END_DATA in a comment",
         Replaced(chart.Table(0, 800), "\n800 ", "\n# END_DATA comes later\n800 ") + chart.Table(800, n)},
        {"CMYK_K before CMYK_C", file("x_order_kfirst.txt")},
        {"every field reversed", chart.Table(0, n, reversed)},
        {"STDEV_L between LAB_L and LAB_A", chart.Table(0, n, deviation)},
        {"a density table first", file("density_table.txt") + chart.Table(0, n)},
        {"two density tables first", file("density_table.txt") + file("density_table.txt") + chart.Table(0, n)},
        {"an Argyll calibration table after", chart.Table(0, n) + file("argyll_cal_table.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HLObjectPtr<HLColorChart> read(new HLColorChart(HLString(c.text.c_str())), true);
        const HLMatrix cmyk = read->GetData(kCMYK), lab = read->GetData(kLab);
        ASSERT_EQ(cmyk.GetWidth(), 1617);
        ASSERT_EQ(lab.GetWidth(), 1617);
        // The second list of fields limits LittleCMS to tables that hold inks and Lab together, so
        // a table with the inks alone adds no rows to the expected ones.
        EXPECT_LT(LargestDifference(cmyk, LittleCMSRows(c.text, kPressCMYK, kPressLab)), 1e-9);
        EXPECT_LT(LargestDifference(lab, LittleCMSRows(c.text, kPressLab, kPressCMYK)), 1e-9);
    }
}

// A second table of device values measured otherwise is a second chart, not the rest of the
// first: it is refused by its number, whichever reader meets it.
TEST(HLIT8Format, ASecondChartOfOtherFieldsIsRefused)
{
    const PressChart chart = PressChart::Read();
    const auto asXYZ = [](std::vector<std::string> words) {
        // Renames LAB_L, LAB_A and LAB_B to XYZ_X, XYZ_Y and XYZ_Z; i - 5 picks the letter. The
        // words of a row do not begin with LAB_ and stay as they are.
        for (size_t i = 5; i < 8; ++i)
            if (words[i].rfind("LAB_", 0) == 0)
                words[i] = std::string("XYZ_") + "XYZ"[i - 5];
        return words;
    };
    const std::string text = chart.Table(0, 800) + chart.Table(800, 1617, asXYZ);
    const char* detail = "table 2 of the file holds other colour fields (CMYK_C, XYZ_X) than the chart's table 1 "
                         "(CMYK_C, LAB_L)";
    EXPECT_STREQ(Raised([&] { HLColorChart(HLString(text.c_str())); }).GetDetail(), detail);
    // The pass that lists the types must refuse the text with the same message as the whole
    // loader.
    EXPECT_STREQ(Raised([&] { ListTypes(HLString(text.c_str())); }).GetDetail(), detail);
}

// Values on the scale of 1 (ink fractions, XYZ with the paper at Y 0.87) become those of CGATS,
// percent and XYZ of 100, as 8-bit ink values do; LittleCMS reads the values as written.
TEST(HLIT8Format, UnitScalesBecomeThoseOfCGATS)
{
    struct Case
    {
        const char* file;
        HLColorType type;
        std::vector<const char*> fields;
        // The factor between the values in the file and those the chart should hold. The two cases
        // with 1 make sure that a chart already on the usual scale is left alone.
        double scale;
    };
    const Case cases[] = {
        {"s_frac.txt", kCMYK, kPressCMYK, 100},
        {"s_xyz01.txt", kXYZ, {"XYZ_X", "XYZ_Y", "XYZ_Z"}, 100},
        {"base.txt", kCMYK, kPressCMYK, 1},
        {"base.txt", kLab, kPressLab, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text = ReadFileText((TestDataFolder() + "/batch/" + c.file).c_str()).GetCString();
        HLObjectPtr<HLColorChart> read(new HLColorChart(HLString(text.c_str())), true);
        EXPECT_LT(LargestDifference(read->GetData(c.type), LittleCMSRows(text, c.fields), c.scale), 1e-9);
    }
}

namespace {

// The press chart with its Lab colours as XYZ (D50, LittleCMS) times the brightness, on the scale
// given: 1 or 100.
std::string PressAsXYZ(const PressChart& chart, double brightness, double scale)
{
    return chart.Table(0, chart.rows.size(), [&](std::vector<std::string> words) {
        // The line with the field names gets its new names and returns early; its words are no
        // numbers to convert.
        if (words[5] == "LAB_L") {
            words[5] = "XYZ_X", words[6] = "XYZ_Y", words[7] = "XYZ_Z";
            return words;
        }
        // All three values are taken before the loop writes over the words they came from.
        const cmsCIELab lab{std::stod(words[5]), std::stod(words[6]), std::stod(words[7])};
        cmsCIEXYZ xyz;
        cmsLab2XYZ(cmsD50_XYZ(), &xyz, &lab);
        const double values[3] = {xyz.X, xyz.Y, xyz.Z};
        for (int i = 0; i < 3; ++i) {
            char text[32];
            // The rounding to six decimals does no harm, because the chart and LittleCMS read the
            // same printed text.
            std::snprintf(text, sizeof text, "%.6f", values[i] * brightness * scale);
            words[5 + static_cast<size_t>(i)] = text;
        }
        return words;
    });
}

}  // namespace

// XYZ on a scale of 1 is known by its paper up to the lightest a print measures, L* 110 (Y 1.28),
// so that a brightened paper of L* 105 to 110 is rescaled as a plain one is. Beyond it, up to the
// darkest paper on the scale of 100 (L* 20, Y 3), neither scale holds a print: the text is
// refused, saying both. A chart on the scale of 100 is read as it stands.
TEST(HLIT8Format, XYZOnAScaleOfOneIsKnownUpToTheLightestPaperAPrintMeasures)
{
    const PressChart chart = PressChart::Read();
    ASSERT_EQ(chart.rows.size(), 1617u);
    const std::vector<const char*> xyz = {"XYZ_X", "XYZ_Y", "XYZ_Z"};
    struct Case
    {
        const char* name;
        double brightness, scale;  // the paper's Y on the file's scale is 0.876 times both
        // The file's paper Y decides. 1.46 × 0.876 = 1.279 is still just under the limit of 1.28,
        // while 1.5 × 0.876 = 1.314 is over it and is refused.
        double read;               // the factor the values are read with; 0: refused
        const char* detail;
    };
    // The last two cases show the other side: 0.04 × 100 × 0.876 = 3.5 lies above 3, so even this
    // very dark paper passes as the scale of 100 and is not multiplied.
    const Case cases[] = {
        {"the plain paper, L* 95", 1, 1, 100, nullptr},
        {"a brightened paper, L* 107", 1.36, 1, 100, nullptr},
        {"a brightened paper, L* 109.9", 1.46, 1, 100, nullptr},
        {"a paper of L* 111.1", 1.5, 1, 0,
         "the largest XYZ_Y is 1.314: on a scale of 1 the lightest patch lies at L* 111.1, lighter than the 110 a "
         "print measures; on the scale of 100 at L* 11.4, darker than any paper"},
        {"Y 2.9 at the most", 3.3, 1, 0,
         "the largest XYZ_Y is 2.891: on a scale of 1 the lightest patch lies at L* 149.3, lighter than the 110 a "
         "print measures; on the scale of 100 at L* 19.6, darker than any paper"},
        {"the plain paper on the scale of 100", 1, 100, 1, nullptr},
        {"a paper of L* 22 on the scale of 100", 0.04, 100, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = PressAsXYZ(chart, c.brightness, c.scale);
        // A refused text has no chart to compare, so the message is checked and the loop goes on
        // to the next case.
        if (c.read == 0) {
            const HLError error = Raised([&] { HLColorChart(HLString(text.c_str())); });
            EXPECT_EQ(error.GetCode(), FormatErr);
            EXPECT_STREQ(error.GetDetail(), c.detail);
            continue;
        }
        HLObjectPtr<HLColorChart> read(new HLColorChart(HLString(text.c_str())), true);
        // LittleCMS gives the values as written; times the factor they must equal what the chart
        // holds.
        EXPECT_LT(LargestDifference(read->GetData(kXYZ), LittleCMSRows(text, xyz), c.read), 1e-9);
    }
}
