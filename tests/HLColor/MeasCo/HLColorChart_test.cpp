/*
 * Exercises a colour chart that holds several matrices side by side (device values, colorimetric
 * values, spectra), with a row per channel and a column per patch, next to a keyword database
 * keyed by patch or channel index. Charts are filled through AddData, CGATS text or AppendChart
 * and then read back by type, by class or by position. The helpers for layout, channel info and
 * sample descriptions are also called directly, on plain numbers, matrices or a bare database.
 * Order matters inside a test, because later checks rely on the matrices and keywords that earlier
 * calls left behind. Error cases run a lambda through Raised and compare the code it reports.
 */
#include <gtest/gtest.h>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColors.h"
#include "HLTestSupport.h"

TEST(HLColorChart, DataByTypeAndClass)
{
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    // A lookup that finds nothing yields an empty matrix instead of raising, and type 0 places no
    // restriction on the type.
    EXPECT_TRUE(chart->GetData(0).IsEmpty());
    HLMatrix lab(3, 2, HLColorTypes::kLab);
    lab.Fill(50);
    HLMatrix cmyk(4, 2, HLColorTypes::kCMYK);
    cmyk.Fill(10);
    chart->AddData(lab);
    chart->AddData(cmyk);
    EXPECT_EQ(chart->GetData(0).GetColorType(), HLColorTypes::kLab);
    EXPECT_EQ(chart->GetData(HLColorTypes::kCIEClass).GetColorType(), HLColorTypes::kLab);
    EXPECT_EQ(chart->GetData(HLColorTypes::kDeviceClass).GetColorType(), HLColorTypes::kCMYK);
    EXPECT_TRUE(chart->GetData(HLColorTypes::kXYZ).IsEmpty());

    // Spectral data come first for 'CIE '; a matrix of a type already held replaces it.
    HLMatrix spectral(36, 2, HLMakeColorTypeCode('r', 'e', 'f', 'l'));
    spectral.Fill(0.5);
    chart->AddData(spectral);
    EXPECT_EQ(chart->GetData(HLColorTypes::kCIEClass).GetHeight(), 36);
    HLMatrix lab2(3, 5, HLColorTypes::kLab);
    lab2.Fill(60);
    chart->AddData(lab2);
    // Four AddData calls leave three matrices: CMYK, the spectra and the second Lab, which took
    // the place of the first despite its different width.
    EXPECT_EQ(chart->GetDataCount(), 3);
    EXPECT_EQ(chart->GetData(HLColorTypes::kLab).GetWidth(), 5);
    // The chart hands out copies.
    HLMatrix copy = chart->GetData(HLColorTypes::kLab);
    copy.GetRef(0, 0) = 1;
    EXPECT_EQ(chart->GetData(HLColorTypes::kLab).Get(0, 0), 60);
}

TEST(HLColorChart, SampleKeywords)
{
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    chart->SetSampleValue(HLColorChart::kSampleID, 3, "A4");
    chart->SetSampleValue(HLColorChart::kSampleName, 3, "Red");
    EXPECT_EQ(chart->GetSampleValue(HLColorChart::kSampleID, 3), "A4");
    // The sample setters write into the chart's database under "keyword/index", so the same value
    // can be reached by either route.
    EXPECT_EQ(chart->GetDataBase()->GetString("SAMPLE_NAME/3"), "Red");
    EXPECT_EQ(chart->GetSampleValue(HLColorChart::kSampleName, 4, "none"), "none");
    // A selector that matches no sample keyword falls back to the caller's default, just as a
    // missing patch does.
    EXPECT_EQ(chart->GetSampleValue(9, 0, "none"), "none");
}

namespace {

using namespace HLColorTypes;

// Builds an h-channel by w-patch matrix with one constant value, so a test can tell matrices apart
// by width or value alone.
HLMatrix Filled(int32_t h, int32_t w, HLColorType t, double v)
{
    HLMatrix m(h, w, t);
    m.Fill(v);
    return m;
}

}  // namespace

TEST(HLColorChart, DataRules)
{
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    chart->AddData(Filled(3, 2, kXYZ, 20));
    chart->AddData(Filled(3, 2, kLab, 50));
    chart->AddData(Filled(36, 2, kRefl, 0.5));
    EXPECT_EQ(chart->GetData(kCIEClass).GetColorType(), kRefl);
    // The first argument is the type to keep and the second the class to clear: XYZ and the
    // spectra go, Lab stays.
    chart->RemoveData(kLab, kCIEClass);
    ASSERT_EQ(chart->GetDataCount(), 1);
    EXPECT_EQ(chart->GetDataAt(0).GetColorType(), kLab);
    chart->AddData(Filled(3, 2, kXYZ, 20));
    // Lab answers for the class although XYZ is present again; XYZ now sits after it in the list.
    EXPECT_EQ(chart->GetData(kCIEClass).GetColorType(), kLab);
    EXPECT_EQ(Raised([&] { chart->GetDataAt(2); }).GetCode(), IndexError);
    // A matrix without a colour type is ignored silently, so the count stays at 2.
    chart->AddData(HLMatrix(3, 2, 0));
    EXPECT_EQ(chart->GetDataCount(), 2);
    // replaceFamily removes every colorimetric matrix before appending.
    chart->AddData(Filled(3, 4, kLab, 60), true);
    ASSERT_EQ(chart->GetDataCount(), 1);
    EXPECT_EQ(chart->GetDataAt(0).GetWidth(), 4);

    HLObjectPtr<HLColorChart> cmyk(new HLColorChart(), true);
    cmyk->AddData(Filled(4, 3, kCMYK, 10));
    EXPECT_EQ(cmyk->GetData(0).GetColorType(), kCMYK);
    // The class lookup does not fall back to device data, whereas type 0 above accepts it.
    EXPECT_TRUE(cmyk->GetData(kCIEClass).IsEmpty());
}

TEST(HLColorChart, LayoutTables)
{
    // n is the patch count and l the expected layout. A positive layout is a number of columns, a
    // negative one a number of rows: 1617 patches give 33 columns, 24 give 8 rows. Zero patches
    // still give 1, not 0.
    struct {
        int32_t n, l;
    } cases[] = {{1617, 33}, {1485, 33}, {928, 29}, {24, -8}, {100, -25}, {49, -25}, {7, -7},
                 {0, 1},     {46, -23},  {2214, 27}, {53, -18}, {77, -20}};
    for (auto c : cases)
        EXPECT_EQ(HLDefaultChartLayout(c.n), c.l) << c.n;
    int32_t rows = 0, columns = 0;
    // Layout -8 fixes 8 rows, so 24 patches need 24 / 8 = 3 columns.
    HLChartLayoutSize(rows, columns, 24, -8);
    EXPECT_EQ(rows, 8);
    EXPECT_EQ(columns, 3);
    // A row length above the patch count is cut down to it: 40 columns for 10 patches become one
    // row of 10.
    HLChartLayoutSize(rows, columns, 10, 40);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(columns, 10);
    HLChartLayoutSize(rows, columns, 0, 4);
    EXPECT_EQ(rows + columns, 0);
    int32_t row = 0, column = 0;
    // A negative layout fills column by column: index 9 with 8 rows is column 9 / 8 = 1, row 9 % 8
    // = 1. The positive layout below fills row by row, giving row 9 / 5 = 1, column 9 % 5 = 4.
    HLChartPatchPosition(row, column, 9, 24, -8);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 1);
    HLChartPatchPosition(row, column, 9, 24, 5);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 4);
    EXPECT_EQ(HLChartKeywordName(5), "HLORIENTATION");
    EXPECT_EQ(Raised([] { HLChartKeywordName(16); }).GetCode(), ArgErr);
    EXPECT_TRUE(HLIsStandardCGATSKeyword("Spot_ID"));
    // Only known keywords are put into upper case; private ones such as "mine" keep their
    // spelling.
    EXPECT_EQ(HLCGATSKeywordCase("created"), "CREATED");
    EXPECT_EQ(HLCGATSKeywordCase("mine"), "mine");
    // The sample index is not always the last part of the key; here it sits in the middle of the
    // path. An unknown selector gives an empty key.
    EXPECT_EQ(HLSampleKey(4, 2), ".CxF/SpotInk/SAMPLE_ID/2/TintLevel");
    EXPECT_EQ(HLSampleKey(7, 2), "");
}

TEST(HLColorChart, LayoutKeywords)
{
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    chart->AddData(Filled(4, 10, kCMYK, 0));
    // The two orientation keywords mirror each other and ignore case. A positive value is limited
    // to the 10 patches, while -12 further down is kept as given.
    chart->SetKeyword("hlorientation", "40");
    EXPECT_EQ(chart->GetKeyword("hlorientation"), "10");
    EXPECT_EQ(chart->GetKeyword("LGOROWLENGTH"), "10");
    chart->SetKeyword("hlorientation", "-12");
    EXPECT_EQ(chart->GetKeyword("hlorientation"), "-12");
    EXPECT_EQ(chart->GetKeyword("LGOROWLENGTH"), "-12");

    HLObjectPtr<HLColorChart> fresh(new HLColorChart(), true);
    // Here the keyword precedes the data, so there is no patch count to limit it yet; once 24
    // patches are in, both keywords read 24.
    fresh->SetKeyword("LGOROWLENGTH", "40");
    fresh->AddData(Filled(4, 24, kCMYK, 0));
    EXPECT_EQ(fresh->GetKeyword("HLORIENTATION"), "24");
    EXPECT_EQ(fresh->GetKeyword("LGOROWLENGTH"), "24");

    HLObjectPtr<HLColorChart> plain(new HLColorChart(), true);
    plain->AddData(Filled(4, 24, kCMYK, 0));
    // With false, a chart that has no layout reports 0. With true it gets the default for 24
    // patches, and the keyword then reads -8 as well.
    EXPECT_EQ(plain->GetLayout(false), 0);
    EXPECT_EQ(plain->GetLayout(true), -8);
    EXPECT_EQ(plain->GetKeyword("HLORIENTATION"), "-8");

    HLDataBase db;
    for (int i = 0; i < 5; ++i)
        db.SetString(HLString().Format("SAMPLE_ID/%d", i), "x");
    // The number is the first index to drop: 0 to 2 survive, 3 and 4 go.
    HLRemoveSampleKeysFrom(&db, 3);
    EXPECT_EQ(db.FindSubDataBase("SAMPLE_ID")->GetCount(), 3);
    EXPECT_FALSE(db.Contains("SAMPLE_ID/3"));
}

TEST(HLColorChart, ChannelInfo)
{
    HLDataBase db;
    HLSetChannelInfo(&db, 0, "Cyan", HLVector(3, kRGB, 0, 255, 255), kCMYK, 0);
    // The entry is text made of name, colour space and components. The name field is empty here
    // although "Cyan" was passed.
    EXPECT_EQ(db.GetString("ChannelInfo0"), ",RGB,0.000000 255.000000 255.000000");
    HLSetChannelInfo(&db, 1, "Magenta", HLVector(3, kRGB, 255, 0, 255), kCMYK, 1);
    // Flag 1 puts the entry under a key with a leading dot, separate from the plain key used with
    // flag 0.
    EXPECT_TRUE(db.Contains(".ChannelInfo1"));
    HLSetChannelInfo(&db, 0, "Cyan", HLVector(3, kRGB, 0, 255, 255), kCMYK, 1 | 2);
    // Channel 0 already has a plain entry from the first call; with flags 1 and 2 together no
    // dotted one appears beside it, and name and colour still read back.
    EXPECT_FALSE(db.Contains(".ChannelInfo0"));
    EXPECT_EQ(HLGetChannelInfoName(&db, 0), "Cyan");
    HLVector c = HLGetChannelInfoColor(&db, 0);
    EXPECT_EQ(c.GetColorType(), kRGB);
    EXPECT_EQ(c.Get(1), 255);
    EXPECT_EQ(Raised([] { HLSetChannelInfo(nullptr, 0, "x", HLVector(), kCMYK, 0); }).GetCode(), ArgErr);

    // Ink letters in the file name name the channels of a chart without measurements.
    HLColorType six = HLNColorTypeForChannels(6);
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    chart->SetFileSpec(HLFileSpec("/tmp/x_CMYKOG.txt"));
    chart->AddData(Filled(6, 3, six, 0));
    const char* names[] = {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(HLGetChannelInfoName(chart->GetDataBase(), i), names[i]);
        EXPECT_TRUE(chart->GetDataBase()->Contains(HLString().Format(".ChannelInfo%d", i)));
        // ChannelInfo counts channels from 0 but SPOT_ID from 1, so Orange is .ChannelInfo4 and
        // SPOT_ID/5.
        EXPECT_EQ(chart->GetKeyword(HLString().Format("SPOT_ID/%d", i + 1)), names[i]);
    }

    HLObjectPtr<HLColorChart> rgb(new HLColorChart(), true);
    rgb->AddData(Filled(3, 2, kRGB, 0));
    HLArray<HLString> rgbNames = rgb->GetChannelNames();
    // An RGB chart reports one entry more than its three channels: a gray, with a mid-level colour
    // of 127 in the parallel colour list.
    ASSERT_EQ(rgbNames.GetCount(), 4);
    EXPECT_EQ(rgbNames.GetAt(3), "RGB_Gray");
    HLArray<HLVector> colors = rgb->GetChannelColors(0);
    ASSERT_EQ(colors.GetCount(), 4);
    EXPECT_EQ(colors.GetAt(3).Get(0), 127);
}

TEST(HLColorChart, AppendChartMergesChannels)
{
    HLObjectPtr<HLColorChart> target(new HLColorChart(), true);
    target->AddData(Filled(4, 2, kCMYK, 10));
    target->AddData(Filled(3, 2, kLab, 50));
    HLColorType four = HLNColorTypeForChannels(4);
    HLObjectPtr<HLColorChart> other(new HLColorChart(), true);
    HLMatrix dev(4, 3, four);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            dev.GetRef(r, c) = 10 * (r + 1);
    other->AddData(dev);
    other->AddData(Filled(3, 3, kLab, 70));
    const char* names[] = {"Cyan", "Magenta", "Yellow", "Orange"};
    for (int i = 0; i < 4; ++i)
        other->SetChannelInfo(i, names[i], HLVector(), four, 2);
    other->SetSampleValue(kHLSampleName, 1, "second");
    target->AppendChart(*other, 1);
    HLMatrix merged = target->GetData(kDeviceClass);
    EXPECT_EQ(merged.GetColorType(), HLNColorTypeForChannels(5));
    ASSERT_EQ(merged.GetWidth(), 5);
    EXPECT_EQ(merged.Get(4, 2), 40);  // Orange moved to the new fifth channel
    EXPECT_EQ(merged.Get(3, 2), 0);   // no black in the other chart
    EXPECT_EQ(target->GetData(kLab).GetWidth(), 5);
    // Sample keywords shift by the target's old width: patch 1 of the other chart becomes 2 + 1 =
    // 3.
    EXPECT_EQ(target->GetSampleValue(kHLSampleName, 3), "second");

    HLObjectPtr<HLColorChart> empty(new HLColorChart(), true);
    HLObjectPtr<HLColorChart> labOnly(new HLColorChart(), true);
    labOnly->AddData(Filled(3, 2, kLab, 50));
    EXPECT_EQ(Raised([&] { empty->AppendChart(*labOnly, 0); }).GetCode(), IndexError);
}

TEST(HLColorChart, ReadTextRoads)
{
    // Builds a one-patch CGATS text with four CMYK fields and 36 bands from 380 to 730 nm. Field
    // names and values grow in the same loop because they are matched by position. The extra
    // header text must end with its own newline.
    auto spectralText = [](const char* extra, double value) {
        HLString fields, row;
        for (int nm = 380; nm <= 730; nm += 10) {
            fields += HLString().Format("SPECTRAL_NM_%d ", nm);
            row += HLString().Format("%g ", value);
        }
        return HLString("CGATS.17\n") + extra + "BEGIN_DATA_FORMAT\nCMYK_C CMYK_M CMYK_Y CMYK_K " + fields +
               "\nEND_DATA_FORMAT\nBEGIN_DATA\n0 0 0 0 " + row + "\nEND_DATA\n";
    };
    HLColorChart percent(spectralText("", 80));
    ASSERT_EQ(percent.GetDataCount(), 2);
    // Values on a percent scale are brought to fractions, 80 becoming 0.8, while 0.8 in the next
    // chart is left alone. Row 17 is 380 + 17 * 10 = 550 nm.
    EXPECT_NEAR(percent.GetData(kRefl).Get(17, 0), 0.8, 1e-12);
    HLColorChart fraction(spectralText("", 0.8));
    EXPECT_NEAR(fraction.GetData(kRefl).Get(17, 0), 0.8, 1e-12);
    HLColorChart emission(spectralText("ILLUMINATION_NAME \"Emission\"\n", 0.8));
    EXPECT_FALSE(emission.GetData(kEmis).IsEmpty());
    // The illumination name is compared with case: lower-case "emission" leaves the spectra as
    // reflectance.
    HLColorChart lower(spectralText("ILLUMINATION_NAME \"emission\"\n", 0.8));
    EXPECT_FALSE(lower.GetData(kRefl).IsEmpty());

    // CSV text: commas are field separators.
    HLColorChart csv;
    csv.ReadText("CGATS.17\nBEGIN_DATA_FORMAT\nLAB_L,LAB_A,LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n50,1,2\nEND_DATA\n", 23);
    EXPECT_EQ(csv.GetData(kLab).Get(2, 0), 2);

    // Transmission spectra read back as transmission.
    HLColorChart tran;
    HLMatrix t(36, 2, kTran);
    t.Fill(0.25);
    tran.AddData(Filled(4, 2, kCMYK, 5));
    tran.AddData(t);
    HLColorChart back(tran.WriteText());
    EXPECT_NEAR(back.GetData(kTran).Get(3, 1), 0.25, 1e-9);

    tran.AddData(Filled(3, 2, kLab, 50));
    tran.AddData(Filled(3, 2, kXYZ, 50));
    // The same chart could be written with only CMYK and transmission; with Lab and XYZ added,
    // WriteText raises instead of dropping data.
    EXPECT_EQ(Raised([&] { tran.WriteText(); }).GetCode(), UndefProc);
    // Without a data format section the columns have no meaning, so the constructor itself raises.
    EXPECT_EQ(Raised([] { HLColorChart bad("CGATS.17\nBEGIN_DATA\nEND_DATA\n"); }).GetCode(), FormatErr);
}

TEST(HLColorChart, SampleDescriptions)
{
    HLMatrix cmyk(4, 1617, kCMYK);
    cmyk.Fill(0);
    // Index -1 describes the chart as a whole: the summary is filled, the per-patch fields stay
    // empty, and no database is needed.
    HLSampleDescription none = HLDescribeSample(-1, cmyk, kLab, HLVector(), nullptr);
    EXPECT_EQ(none.summary, HLString("1617 ") + HLColorSpaceName(kCMYK) + " Patches");
    EXPECT_TRUE(none.number.IsEmpty());
    EXPECT_TRUE(none.values.IsEmpty());
    cmyk.GetRef(0, 3) = 100;
    cmyk.GetRef(1, 3) = 100;
    HLDataBase db;
    db.SetString("SAMPLE_ID/3", "A4");
    db.SetString("SAMPLE_NAME/3", "Blue");
    HLSampleDescription d = HLDescribeSample(3, cmyk, kLab, HLVector(), &db);
    EXPECT_EQ(d.number, "A4");
    EXPECT_EQ(d.name, "Blue");
    // Coverage is the sum over the patch's channels, here 100 + 100 + 0 + 0.
    EXPECT_EQ(d.coverage, "TAC=200.0%");
    HLString text = HLSampleText(3, cmyk, &db);
    EXPECT_EQ(text.Left(17), "Patch A4 (Blue): ");
    EXPECT_GE(text.Find("(TAC=200.0%)"), 0);

    HLMatrix lab(3, 2, kLab);
    lab.Fill(50);
    HLSampleDescription diff = HLDescribeSample(0, lab, 0, HLVector(3, kLab, 53, 54, 50), nullptr);
    // The reference differs from the patch by 3, 4 and 0, and the square root of 9 + 16 + 0 is 5.
    EXPECT_EQ(diff.difference, "dE=5.0");
    HLMatrix refl(36, 2, kRefl);
    refl.Fill(0.5);
    HLSampleDescription spectral = HLDescribeSample(1, refl, 0, HLVector(), nullptr);
    // With type 0 requested, spectra are described through Lab, and the space label names both.
    EXPECT_EQ(spectral.space, HLColorSpaceName(kRefl) + "/Lab");
    EXPECT_FALSE(spectral.values.IsEmpty());
}
