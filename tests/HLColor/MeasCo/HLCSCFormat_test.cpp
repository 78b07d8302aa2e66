/*
 * Checks reading and writing of two patch text formats: CSC, semicolon columns under a percent
 * header, and PSN, keywords with counts. Matrices hold one sample per column and one channel per
 * row, so a CSC data line becomes a matrix column. A reader gets the addresses of a device and a
 * colorimetric matrix and fills them when it reads, so one reader can serve several texts. Refused
 * input goes through Raised, which hands back the error for comparison.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLCSCFormat.h"
#include "HLColor/MeasCo/HLMeasCoTestSupport.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// Values count up row by row. With height 4, width 3, start 10 and step 2.5 the first column is
// 10, 17.5, 25, 32.5, which is the start of the first data line expected below.
HLMatrix CSCMatrix(int32_t height, int32_t width, HLColorType type, double start, double step)
{
    HLMatrix m(height, width, type);
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c)
            m.GetRef(r, c) = start + step * (r * width + c);
    return m;
}


}  // namespace

TEST(HLCSCFormat, WrittenTextAndReadBack)
{
    // The expected text has decimal points, so the writer must not take its separator from the
    // locale in force here.
    HLGermanLocaleScope german;
    HLMatrix cmyk = CSCMatrix(4, 3, kCMYK, 10, 2.5);
    HLMatrix lab = CSCMatrix(3, 3, kLab, -4, 3.125);
    // Lab first and CMYK second: the device columns still come first.
    CSCFormatMatrixWriter writer(lab, cmyk);
    HLString text = writer.WriteToString();
    const char* head = "% CSC gammut file\n% Version: 2\n\n% Cyan;Magenta;Yellow;Black;L;a;b\n";
    ASSERT_EQ(text.Left(static_cast<int32_t>(std::strlen(head))), head);
    // The lines before the names take 18 + 13 + 1 characters, and the percent sign with its blank
    // two more.
    EXPECT_EQ(text.Find("Cyan;Magenta"), 34);
    HLString firstLine = text.Mid(static_cast<int32_t>(std::strlen(head))).GetTokenAt(0, false, "\n");
    EXPECT_EQ(firstLine, "10.00;17.50;25.00;32.50;-4.00;5.38;14.75");
    EXPECT_TRUE(IsCSCText(text));

    HLMatrix device, cie;
    CSCFormatMatrixReader reader(&device, &cie);
    reader.ReadText(text);
    ASSERT_EQ(device.GetColorType(), kCMYK);
    ASSERT_EQ(device.GetWidth(), 3);
    ASSERT_EQ(cie.GetColorType(), kLab);
    ASSERT_EQ(cie.GetWidth(), 3);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(device.Get(r, c), cmyk.Get(r, c), 0.005);
    // Two decimals lose up to half a hundredth: 5.375 is written as 5.38, which needs the slightly
    // wider bound. The device values are multiples of 2.5 and survive unchanged.
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(cie.Get(r, c), lab.Get(r, c), 0.0051);

    // A lower-case header, decimal commas, a short line skipped, comments between data lines.
    HLMatrix d2, c2;
    // The header announces seven columns, so the line with six values gives no sample and the
    // width is 2.
    CSCFormatMatrixReader lower(&d2, &c2);
    lower.ReadText("% cyan;magenta;yellow;black;l;a;b\r\n10,00;17,5;25;32,5;-4;5,375;14,75\r\n1;2;3;4;5;6\r\n"
                   "% note\r\n12;19,5;27;34,5;-1;8,5;17,875\r\n");
    ASSERT_EQ(d2.GetWidth(), 2);
    EXPECT_NEAR(d2.Get(1, 0), 17.5, 1e-12);
    EXPECT_NEAR(c2.Get(1, 0), 5.375, 1e-12);
    EXPECT_NEAR(d2.Get(0, 1), 12, 1e-12);
}

TEST(HLCSCFormat, HeaderDetection)
{
    // With 97 padding characters the names start at offset 98 and are found; with all 101 they
    // start at offset 102 and are not. Only the beginning of a text is searched for a header.
    HLString padding;
    for (int i = 0; i < 101; ++i)
        padding += "x";
    struct Case {
        HLString text;
        bool csc;
    } cases[] = {
        {"% X;Y;Z\n1;2;3\n", true},
        {"% RED;GREEN;BLUE\n", true},
        {HLString("%") + padding.Left(97) + "L;a;b", true},
        {HLString("%") + padding + "L;a;b", false},
        {"CGATS.17\nLAB_L LAB_A LAB_B\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsCSCText(c.text), c.csc) << c.text.GetCString();
}

TEST(HLCSCFormat, EmptyBlackIsRGB)
{
    // Files of RGB devices carry inverted RGB as CMYK with no black.
    HLMatrix device, cie;
    CSCFormatMatrixReader reader(&device, &cie);
    // Ink turns into RGB as 255 * (100 - ink) / 100, so the first line gives 0, 255, 127.5. A
    // black of 0.01 still counts as empty, while the clear black values of the first test keep
    // that matrix CMYK.
    reader.ReadText("% Cyan;Magenta;Yellow;Black;L;a;b\n100;0;50;0;50;0;0\n0;100;0;0.01;60;1;1\n");
    ASSERT_EQ(device.GetColorType(), kRGB);
    ASSERT_EQ(device.GetHeight(), 3);
    EXPECT_NEAR(device.Get(0, 0), 0, 1e-9);
    EXPECT_NEAR(device.Get(2, 0), 127.5, 1e-9);
    EXPECT_NEAR(device.Get(0, 1), 255, 1e-9);

    // An RGB matrix written as CSC: ink percentages with black 0, and back to the same RGB.
    HLMatrix rgb(3, 2, kRGB);
    rgb.SetValues(3, 2, 0.0, 255.0, 128.0, 64.0, 255.0, 10.0);
    HLString text = CSCFormatMatrixWriter(rgb, HLMatrix()).WriteToString();
    // The values fill the matrix row by row, so the first sample is 0, 128, 255 and its inks are
    // 100, 100 * 127 / 255 = 49.80 and 0.
    EXPECT_NE(text.Find("% Cyan;Magenta;Yellow;Black\n100.00;49.80;0.00;0.00\n"), -1) << text.GetCString();
    HLMatrix back, none;
    CSCFormatMatrixReader(&back, &none).ReadText(text);
    ASSERT_EQ(back.GetColorType(), kRGB);
    // Half a hundredth of a percent is 0.005 * 2.55 = 0.01275 in RGB units, just inside the bound.
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 2; ++c)
            EXPECT_NEAR(back.Get(r, c), rgb.Get(r, c), 0.013);
    EXPECT_TRUE(none.IsEmpty());
}

TEST(HLCSCFormat, WriterCasesAndErrors)
{
    // A spectral second matrix is written as Lab.
    HLMatrix spectrum(36, 1, kRefl);
    spectrum.Fill(1.0);
    HLString text = CSCFormatMatrixWriter(CSCMatrix(4, 1, kCMYK, 0, 0), spectrum).WriteToString();
    EXPECT_NE(text.Find("0.00;0.00;0.00;0.00;100.00;"), -1) << text.GetCString();
    // Colorimetric data alone start with their own columns.
    EXPECT_NE(CSCFormatMatrixWriter(CSCMatrix(3, 1, kXYZ, 1, 1), HLMatrix()).WriteToString().Find("\n% X;Y;Z\n1.00;2.00;3.00\n"),
              -1);
    EXPECT_EQ(Raised([] { CSCFormatMatrixWriter(CSCMatrix(3, 2, kHSV, 0, 1), HLMatrix()).WriteToString(); }).GetCode(),
              IndexError);
    EXPECT_EQ(Raised([] { CSCFormatMatrixWriter(CSCMatrix(4, 3, kCMYK, 0, 1), CSCMatrix(3, 2, kLab, 0, 1)).WriteToString(); })
                  .GetCode(),
              IndexError);

    HLMatrix device, cie;
    CSCFormatMatrixReader reader(&device, &cie);
    // Extra columns before the colour columns that a line does not hold.
    EXPECT_EQ(Raised([&] { reader.ReadText("% id name L;a;b\n1;2;3\n"); }).GetCode(), IndexError);
    // A percent line without known column names is no error; the read ends with both matrices
    // empty.
    reader.ReadText("% nothing to see\n1;2;3\n");
    EXPECT_TRUE(device.IsEmpty());
    EXPECT_TRUE(cie.IsEmpty());
    // The data line is 2000 * 5 = 10000 characters long, more than the reader accepts in one line.
    HLString longLine = "% L;a;b\n";
    for (int i = 0; i < 2000; ++i)
        longLine += "1.25;";
    EXPECT_EQ(Raised([&] { reader.ReadText(longLine); }).GetCode(), BufferTooSmall);
}

TEST(HLPSNFormat, PatchesAndMeasurements)
{
    HLMatrix device, cie;
    PSNFormatMatrixReader reader(&device, &cie);
    // Device bytes become percentages, 51 / 255 = 20 %, and the token after each Patches keyword
    // is skipped. Acquired values follow their count as L, a, b triples, and 60,5 is read as 60.5.
    reader.Read("numPatches 2\nPatchesColorspace 1129142603\nPatches1 x 0 51 102 255\nPatches2 y 255 0 0 0\n"
                "other tokens\nnumAcquiredPatches 2 50 1 -2 60,5 3 4\n");
    ASSERT_EQ(device.GetColorType(), kCMYK);
    ASSERT_EQ(device.GetHeight(), 4);
    ASSERT_EQ(device.GetWidth(), 2);
    EXPECT_NEAR(device.Get(1, 0), 20, 1e-9);
    EXPECT_NEAR(device.Get(3, 0), 100, 1e-9);
    EXPECT_NEAR(device.Get(0, 1), 100, 1e-9);
    ASSERT_EQ(cie.GetColorType(), kLab);
    ASSERT_EQ(cie.GetWidth(), 2);
    EXPECT_EQ(cie.Get(2, 0), -2);
    EXPECT_EQ(cie.Get(0, 1), 60.5);

    // Count and colour space must be known before a Patches line can be stored. A patch number
    // above the count, Patches2 with a count of 1, is an IndexError; unusable counts are format
    // errors.
    struct Case {
        const char* text;
        int32_t code;
    } cases[] = {
        {"Patches1 x 1 2 3 4\nPatchesColorspace 1129142603\n", FormatErr},
        {"PatchesColorspace 1129142603\nPatches1 x 1 2 3 4\n", FormatErr},                // no count
        {"numPatches -4\nPatchesColorspace 1129142603\n", FormatErr},
        {"numPatches 2000000000\nPatchesColorspace 1129142603\nPatches1 x 1 2 3 4\n", FormatErr},
        {"numPatches 1\nPatchesColorspace 1\nPatches1 x 1 2 3 4\n", FormatErr},            // no channels
        {"numAcquiredPatches 1 50 0 0\n", FormatErr},
        {"PatchesColorspace 1129142603\nnumAcquiredPatches 900000000 50 0 0\n", FormatErr},
        {"numPatches 1\nPatchesColorspace 1129142603\nPatches1 x 1 2 3 4\nPatches2 x 1 2 3 4\n", IndexError},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Raised([&] { reader.Read(c.text); }).GetCode(), c.code) << c.text;
}

TEST(HLPSNFormat, CountsBeyondWhatTheTextHoldsAreRefusedBeforeAllocation)
{
    // Counts whose products with the channel counts overflow 64 bits: the bounds are divided,
    // so they fail as counts beyond the data, without a large allocation (and without the
    // signed overflow that the sanitizer build stops at).
    struct Case {
        // An example of the overflow: 2^62 patches of 4 channels make 2^64, which wraps to 0 in 64
        // bits, so a bound that multiplied would let the count pass.
        const char* text;
        // Line that the error reports. It tells the check of the patch count, 520, from that of
        // the acquired count, 550, and has to be updated when the raising lines move.
        int32_t line;
    } cases[] = {
        {"numPatches 6148914691236517206\nPatchesColorspace 1129142603\nPatches1 x 1 2 3 4\n", 520},
        {"numPatches 4611686018427387904\nPatchesColorspace 1129142603\nPatches1 x 1 2 3 4\n", 520},
        {"PatchesColorspace 1129142603\nnumAcquiredPatches 3074457347149914368 7 8 9\n", 550},
        {"PatchesColorspace 1129142603\nnumAcquiredPatches 9223372036854775807 7 8 9\n", 550},
        // Wraps to a negative count, and a count that a matrix cannot hold.
        {"PatchesColorspace 1129142603\nnumAcquiredPatches 18446744073709551615 7 8 9\n", 550},
        {"PatchesColorspace 1129142603\nnumAcquiredPatches 200000000 7 8 9\n", 550},
    };
    HLMatrix device, cie;
    PSNFormatMatrixReader reader(&device, &cie);
    for (const Case& c : cases) {
        // The maximum is cleared before counting starts, and counting stops before the checks, so
        // that only the read is measured. For scale, 200000000 samples of three doubles would take
        // 4.8 GB against the limit of 1 MiB.
        gLargestAllocation = 0;
        gCountAllocations = true;
        const HLError error = Raised([&] { reader.Read(c.text); });
        gCountAllocations = false;
        EXPECT_EQ(error.GetCode(), FormatErr) << c.text;
        EXPECT_EQ(error.GetLine(), c.line) << c.text;
        EXPECT_LT(gLargestAllocation.load(), size_t(1) << 20) << c.text;
    }
    // The two files as a user opens them.
    for (const char* name : {"psn_patch_count_overflows.psn", "psn_acquired_count_wraps.psn"}) {
        HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
        const HLFileSpec spec(HLString((TestDataFolder() + "/" + name).c_str()));
        gLargestAllocation = 0;
        gCountAllocations = true;
        const HLError error = Raised([&] { chart->ReadFile(spec); });
        gCountAllocations = false;
        EXPECT_EQ(error.GetCode(), FormatErr) << name;
        EXPECT_LT(gLargestAllocation.load(), size_t(1) << 20) << name;
    }
    // Counts that the text does hold still read.
    reader.Read("numPatches 1\nPatchesColorspace 1129142603\nPatches1 x 0 0 0 255\nnumAcquiredPatches 1 50 1 2\n");
    EXPECT_EQ(device.GetWidth(), 1);
    EXPECT_NEAR(device.Get(3, 0), 100, 1e-9);
    EXPECT_EQ(cie.Get(0, 0), 50);
}
