/*
 * Checks the tools that work on charts, where one matrix holds device values and a second one
 * holds the measurements, and column j of both describes the same patch. Most tests build a small
 * chart with Columns or a made-up printer, call one tool and look at which columns survive, move
 * or change. Many tools edit their arguments in place, so tests keep constant originals and copy
 * them again before the next call. Anonymous helpers supply the printer models, the progress
 * recorders and the comparisons in Lab or by the sum X + Y + Z. Where a value passes through a
 * colour conversion, the comparison allows a small tolerance; values that are only moved are
 * compared exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "../HLTestSupport.h"
#include "HLColor/HLBlackPointTrafos.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLMath/HLColumnTools.h"
#include "HLCore/HLError.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLPatchClasses.h"
#include "HLColor/HLColorTools.h"
#include "HLColor/HLToneChanges.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLProgress.h"

namespace {

using HLColorTypes::kCMY;
using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

// The matrix gets its height and type from the arguments, not from the vectors, so an empty list
// still gives a well-formed matrix. The position in the list becomes the column index that the
// tests refer to.
HLMatrix Columns(int32_t height, HLColorType type, std::initializer_list<HLVector> columns)
{
    HLMatrix m(height, static_cast<int32_t>(columns.size()), type);
    int32_t j = 0;
    for (const HLVector& v : columns)
        m.SetCol(j++, v);
    return m;
}

}  // namespace

TEST(HLIdentifyCMYKColors, ReferenceInksAndNeutrals)
{
    int32_t c, m, y, k;
    HLIdentifyCMYKColors(HLMatrix(3, 0, kLab), c, m, y, k);
    // Each of the four results is -1 when its ink is not found, which makes the sum -4.
    EXPECT_EQ(c + m + y + k, -4);
    HLIdentifyCMYKColors(Columns(3, kLab, {HLVector(3, kLab, 20, 1, -1)}), c, m, y, k);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(m, -1);
    EXPECT_EQ(y, -1);
    // Inks printed K, C, M, Y.
    const HLMatrix inks = Columns(3, kLab, {HLVector(3, kLab, 18, 0, 1), HLVector(3, kLab, 55, -37, -50),
                                            HLVector(3, kLab, 48, 74, -3), HLVector(3, kLab, 89, -5, 93)});
    // The results are column indices into the measurements: black stands in column 0 here, so the
    // coloured inks follow at 1, 2 and 3.
    HLIdentifyCMYKColors(inks, c, m, y, k);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(k, 0);
    // Pale primaries (chroma at most 15) are not inks.
    HLIdentifyCMYKColors(Columns(3, kLab, {HLVector(3, kLab, 80, -10, -10), HLVector(3, kLab, 80, 10, 5),
                                           HLVector(3, kLab, 85, -3, 12)}),
                         c, m, y, k);
    // The chromas of the three patches are about 14.1, 11.2 and 12.4, so all of them stay under
    // the limit even though their hues suit the inks.
    EXPECT_EQ(c, -1);
    EXPECT_EQ(m, -1);
    EXPECT_EQ(y, -1);
}

TEST(HLIdentifyInkChannels, FromThePrimaryPatches)
{
    const HLMatrix device = Columns(4, kCMYK, {HLVector(4, kCMYK, 0, 0, 0, 0), HLVector(4, kCMYK, 100, 0, 0, 0),
                                               HLVector(4, kCMYK, 0, 100, 0, 0), HLVector(4, kCMYK, 0, 0, 100, 0),
                                               HLVector(4, kCMYK, 0, 0, 0, 100)});
    // Channel 0 prints magenta and channel 1 cyan.
    const HLMatrix lab = Columns(3, kLab, {HLVector(3, kLab, 95, 0, -2), HLVector(3, kLab, 48, 74, -3),
                                           HLVector(3, kLab, 55, -37, -50), HLVector(3, kLab, 89, -5, 93),
                                           HLVector(3, kLab, 18, 0, 1)});
    int32_t c, m, y, k;
    // Here the results are channel numbers, not columns. The patch with only channel 0 at 100
    // measures 48 74 -3, which is magenta, so m becomes 0.
    HLIdentifyInkChannels(device, lab, c, m, y, k);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(k, 3);
}

TEST(HLReduceToColorType, KeepsWhatTheSmallerTypeExpresses)
{
    HLMatrix device = Columns(4, kCMYK, {HLVector(4, kCMYK, 10, 20, 30, 0), HLVector(4, kCMYK, 10, 20, 30, 0.005),
                                         HLVector(4, kCMYK, 10, 20, 30, 0.02), HLVector(4, kCMYK, 0, 0, 0, 50)});
    // L* serves as a patch number from 1 to 4, so that the surviving measurements show which
    // columns were kept.
    HLMatrix lab = Columns(3, kLab, {HLVector(3, kLab, 1), HLVector(3, kLab, 2), HLVector(3, kLab, 3),
                                     HLVector(3, kLab, 4)});
    HLMatrix d(device), m(lab);
    // A patch survives if the channels to be dropped are practically zero: black 0 and 0.005 pass,
    // while 0.02 and 50 remove their patches from both matrices.
    HLReduceToColorType(d, m, kCMY);
    EXPECT_EQ(d.GetColorType(), kCMY);
    ASSERT_EQ(d.GetWidth(), 2);
    EXPECT_EQ(d.GetHeight(), 3);
    EXPECT_EQ(m.Get(0, 1), 2);
    // The call above shortened both matrices, so the next reduction needs fresh copies.
    d = device;
    m = lab;
    HLReduceToColorType(d, m, HLColorTypes::kGray);
    // Only the last patch is free of cyan, magenta and yellow. Its black value 50 becomes the
    // single grey channel, and its measurement 4 goes with it.
    ASSERT_EQ(d.GetWidth(), 1);
    EXPECT_EQ(d.Get(0, 0), 50);
    EXPECT_EQ(m.Get(0, 0), 4);
    // The data are grey by now and cannot be reduced to a type with more channels, so the call
    // raises.
    ExpectError([&] { HLReduceToColorType(d, m, kCMYK); }, ArgErr, 200);
}

TEST(HLRemoveChannels, DropsChannelsAndTheirPatches)
{
    HLMatrix device = Columns(4, kCMYK, {HLVector(4, kCMYK, 10, 20, 30, 0), HLVector(4, kCMYK, 10, 20, 30, 40)});
    HLMatrix lab = Columns(3, kLab, {HLVector(3, kLab, 1), HLVector(3, kLab, 2)});
    // A non-zero entry in the vector marks a channel for removal, here black. The second patch
    // prints 40 of it and goes too, because its measurement would no longer match the remaining
    // three values.
    HLRemoveChannels(device, lab, HLVector(4, 0, 0, 0, 0, 1));
    EXPECT_EQ(device.GetColorType(), kCMY);
    ASSERT_EQ(device.GetWidth(), 1);
    EXPECT_EQ(device.Get(2, 0), 30);
    EXPECT_EQ(lab.GetWidth(), 1);
    EXPECT_EQ(lab.Get(0, 0), 1);
}

TEST(HLColorSetStatistics, PatchKindsAndHistogram)
{
    const HLMatrix device = Columns(4, kCMYK, {HLVector(4, kCMYK, 0, 0, 0, 0), HLVector(4, kCMYK, 40, 0, 0, 0),
                                               HLVector(4, kCMYK, 40, 30, 20, 10), HLVector(4, kCMYK, 100, 25, 5, 5)});
    int32_t single, border, inner;
    HLCountPatchKinds(device, single, border, inner);
    // The kinds overlap. Only 40/30/20/10 has all channels strictly between 0 and 100 and is
    // inner; the other three touch a limit and are border patches, and the pure cyan 40 among them
    // also counts as single.
    EXPECT_EQ(single, 1);
    EXPECT_EQ(border, 3);
    EXPECT_EQ(inner, 1);
    // Rows are channels and columns are bins of width 25. A value on a bin edge belongs to the
    // upper bin, so 25 lands in bin 1, while 100 is held in the last bin, 3, instead of opening a
    // fifth.
    const HLMatrix histogram = HLChannelHistogram(device, 4);
    EXPECT_EQ(histogram.Get(0, 3), 1);  // 100
    EXPECT_EQ(histogram.Get(1, 1), 2);  // 25 and 30
    EXPECT_EQ(histogram.Get(0, 0), 1);
    EXPECT_EQ(histogram.Get(0, 1), 2);  // 40 twice
}

TEST(HLHueSector, SectorOppositeEachPrimary)
{
    // The hue angles are about 234 for cyan, 358 for magenta and 93 for yellow. Red at 45 degrees
    // therefore lies in a sector that runs through 0, which a plain comparison of angles would
    // miss.
    const HLVector c(3, kLab, 55, -37, -50), m(3, kLab, 48, 74, -3), y(3, kLab, 89, -5, 93);
    EXPECT_EQ(HLHueSector(c, m, y, HLVector(3, kLab, 50, 60, 60)), 0);   // red: between m and y
    EXPECT_EQ(HLHueSector(c, m, y, HLVector(3, kLab, 50, -50, 40)), 1);  // green: between c and y
    EXPECT_EQ(HLHueSector(c, m, y, HLVector(3, kLab, 30, 20, -60)), 2);  // blue: between c and m
}

TEST(HLGetBlackAndWhitePoint, DarkestOfTheBlackCandidatesAndThePaper)
{
    // Column 0 is the paper, and columns 1 to 3 are the black candidates: four-colour, black ink
    // alone and three-colour. The 50 percent patch in column 4 is no candidate.
    const HLMatrix device = Columns(4, kCMYK, {HLVector(4, kCMYK, 0, 0, 0, 0), HLVector(4, kCMYK, 100, 100, 100, 100),
                                               HLVector(4, kCMYK, 0, 0, 0, 100), HLVector(4, kCMYK, 100, 100, 100, 0),
                                               HLVector(4, kCMYK, 50, 50, 50, 50)});
    struct Case
    {
        double fourColor[3], blackOnly[3], threeColor[3];
        int32_t expected;  // column of the black
    };
    // L* + C*/2 decides: 25 + 14.1/2 = 32.1 against 15 for the black ink alone; a tinted black
    // ink (20 + 25) loses to the four-colour black; a three-colour black beats both.
    const Case cases[] = {
        {{25, 10, 10}, {15, 0, 0}, {40, 0, 0}, 2},
        {{25, 0, 0}, {20, 15, 20}, {40, 0, 0}, 1},
        {{25, 0, 0}, {20, 0, 0}, {12, 0, 0}, 3},
        {{20, 0, 0}, {20, 0, 0}, {20, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        // The last column measures L* 5, darker than every candidate in the cases, so a search for
        // the darkest measurement would pick it and fail the test.
        const HLMatrix lab = Columns(
            3, kLab,
            {HLVector(3, kLab, 95, 0, -2), HLVector(3, kLab, c.fourColor[0], c.fourColor[1], c.fourColor[2]),
             HLVector(3, kLab, c.blackOnly[0], c.blackOnly[1], c.blackOnly[2]),
             HLVector(3, kLab, c.threeColor[0], c.threeColor[1], c.threeColor[2]), HLVector(3, kLab, 5, 0, 0)});
        HLVector black, white;
        HLGetBlackAndWhitePoint(device, lab, black, white);
        // The comparison is exact, so the black has to be the measured column itself. In the last
        // case all three candidates score 20 and the four-colour black in column 1 wins the tie.
        EXPECT_EQ(black, lab.GetCol(c.expected)) << c.expected;
        // The paper is the patch without ink, not the lightest measurement.
        EXPECT_EQ(white, lab.GetCol(0));
    }
    // Three channels: only the full black counts, even where another patch is darker.
    const HLMatrix cmy = Columns(3, kCMY, {HLVector(3, kCMY, 0, 0, 0), HLVector(3, kCMY, 100, 100, 100),
                                           HLVector(3, kCMY, 0, 0, 100)});
    const HLMatrix cmyLab = Columns(3, kLab, {HLVector(3, kLab, 90, 0, 0), HLVector(3, kLab, 30, 0, 0),
                                              HLVector(3, kLab, 10, 0, 0)});
    HLVector black, white;
    // The yellow solid measures L* 10 and the full overprint L* 30, yet the overprint in column 1
    // is the expected black.
    HLGetBlackAndWhitePoint(cmy, cmyLab, black, white);
    EXPECT_EQ(black, cmyLab.GetCol(1));
    EXPECT_EQ(white, cmyLab.GetCol(0));
}

TEST(HLGetBlackAndWhitePoint, OnePatchOrNoneUsesTheMeasurements)
{
    const HLMatrix one = Columns(4, kCMYK, {HLVector(4, kCMYK, 100, 100, 100, 100)});
    const HLMatrix lab = Columns(3, kLab, {HLVector(3, kLab, 20, 0, 0)});
    HLVector black, white;
    // With a single patch there is nothing to choose from: its measurement serves as black and as
    // white, although its device values are those of a full overprint.
    HLGetBlackAndWhitePoint(one, lab, black, white);
    EXPECT_EQ(black, lab.GetCol(0));
    EXPECT_EQ(white, lab.GetCol(0));
    // Device values without measurements to go with them are refused, not read past.
    const HLMatrix two = Columns(4, kCMYK, {HLVector(4, kCMYK, 0, 0, 0, 0), HLVector(4, kCMYK, 100, 100, 100, 100)});
    EXPECT_EQ(Raised([&] { HLGetBlackAndWhitePoint(two, lab, black, white); }).GetCode(), DimMismatch);
    // No patches at all raise the same code, so a caller has to check for an empty chart first.
    EXPECT_EQ(
        Raised([&] { HLGetBlackAndWhitePoint(HLMatrix(4, 0, kCMYK), HLMatrix(3, 0, kLab), black, white); }).GetCode(),
        DimMismatch);
}

namespace {

// Every fraction a tool reports, in order.
class HLColorToolsProgressLog : public HLProgress
{
public:
    void SetProgress(double fraction) override { fractions.push_back(fraction); }
    std::vector<double> fractions;
};

// A 3-step CMY grid measured by a smooth made-up printer (Lab, darker with more ink).
void HLColorToolsGrid(HLMatrix& device, HLMatrix& lab)
{
    // Three steps on three channels give 27 patches. The formula below runs from L* 95 on paper to
    // 95 - 25 - 30 - 10 = 30 on the full overprint, so more ink lowers L* until a test changes a
    // patch.
    device = HLGenerateGridChart(kCMY, 3);
    lab = HLMatrix(3, device.GetWidth(), kLab);
    for (int32_t j = 0; j < device.GetWidth(); ++j) {
        const double c = device.Get(0, j) / 100, m = device.Get(1, j) / 100, y = device.Get(2, j) / 100;
        lab.SetCol(j, HLVector(3, kLab, 95 - 25 * c - 30 * m - 10 * y, 70 * m - 30 * c, 80 * y - 50 * c - 10 * m));
    }
}

// The sum X + Y + Z stands for the amount of light a patch reflects; the monotonicity test
// compares patches by it instead of by L*.
double HLColorToolsXYZSum(const HLVector& color)
{
    const HLVector xyz = HLColorConvert(HLColorTypes::kXYZ, color);
    return xyz.At(0) + xyz.At(1) + xyz.At(2);
}

}  // namespace

TEST(HLAppendColorData, SameTypesJoinOthersMeetInLab)
{
    HLMatrix deviceA = Columns(3, kCMY, {HLVector(3, kCMY, 0, 0, 0)});
    HLMatrix labA = Columns(3, kLab, {HLVector(3, kLab, 95, 0, 0)});
    const HLMatrix deviceB = Columns(3, kCMY, {HLVector(3, kCMY, 100, 0, 0)});
    const HLMatrix xyzB = HLColorConvertMatrix(HLColorTypes::kXYZ, Columns(3, kLab, {HLVector(3, kLab, 55, -37, -50)}));
    HLMatrix d(deviceA), m(labA);
    // Both sides are CMY and Lab here, so the columns are simply put side by side and the result
    // stays Lab.
    HLAppendColorData(d, m, deviceB, HLColorConvertMatrix(kLab, xyzB));
    EXPECT_EQ(d.GetWidth(), 2);
    EXPECT_EQ(m.GetColorType(), kLab);
    EXPECT_EQ(m.GetWidth(), 2);
    // XYZ measurements joined to Lab ones come back as Lab.
    d = deviceA;
    m = HLColorConvertMatrix(HLColorTypes::kXYZ, labA);
    HLAppendColorData(d, m, deviceB, Columns(3, kLab, {HLVector(3, kLab, 55, -37, -50)}));
    ASSERT_EQ(m.GetWidth(), 2);
    EXPECT_EQ(m.GetColorType(), kLab);
    // The old patch has gone from Lab to XYZ and back, so it is compared with a tolerance instead
    // of exactly.
    EXPECT_NEAR(m.Get(0, 0), 95, 1e-9);
    EXPECT_NEAR(m.Get(2, 1), -50, 1e-9);
    // An empty side of another type: an empty B leaves A, an empty A takes B.
    m = labA;
    HLAppendColorData(d, m, HLMatrix(3, 0, kCMY), HLMatrix(3, 0, HLColorTypes::kXYZ));
    EXPECT_EQ(m.GetColorType(), kLab);
    EXPECT_EQ(m.GetWidth(), 1);
    HLMatrix emptyD(3, 0, kCMY), emptyM(3, 0, kLab);
    // With nothing on the A side, the measurements of B come over unconverted: the result is XYZ
    // although the empty matrix was declared Lab.
    HLAppendColorData(emptyD, emptyM, deviceB, xyzB);
    EXPECT_EQ(emptyM.GetColorType(), HLColorTypes::kXYZ);
    EXPECT_EQ(emptyD.GetWidth(), 1);
}

TEST(HLMakeMonotonic, ModelModeDarkensALighterOverprintOnly)
{
    HLMatrix device, lab;
    HLColorToolsGrid(device, lab);
    // The 50/50/50 patch measures lighter than the 50/50/0 patch it dominates.
    int32_t bad = -1, under = -1;
    // The two patches are looked up by their device values, so the test does not depend on the
    // order in which the grid generator lists its columns.
    for (int32_t j = 0; j < device.GetWidth(); ++j) {
        const HLVector v = device.GetCol(j);
        if (v.At(0) == 50 && v.At(1) == 50 && v.At(2) == 50)
            bad = j;
        if (v.At(0) == 50 && v.At(1) == 50 && v.At(2) == 0)
            under = j;
    }
    ASSERT_GE(bad, 0);
    ASSERT_GE(under, 0);
    // The 50/50/0 patch has L* 95 - 12.5 - 15 = 67.5. The 50/50/50 patch would have 62.5 and is
    // lifted to 71.5, so adding yellow appears to lighten the print.
    lab.SetCol(bad, HLVector(3, kLab, lab.Get(0, under) + 4, lab.Get(1, bad), lab.Get(2, bad)));
    HLColorToolsProgressLog log;
    const HLMatrix out = HLMakeMonotonic(device, lab, 0, &log);
    EXPECT_EQ(out.GetColorType(), kLab);
    // The corrected patch must reflect no more than the patch with less ink. The small allowance
    // covers the rounding of the conversions between Lab and XYZ.
    EXPECT_LE(HLColorToolsXYZSum(out.GetCol(bad)), HLColorToolsXYZSum(lab.GetCol(under)) + 1e-9);
    // The last patch (the solid overprint) is compared against but never corrected.
    const int32_t last = device.GetWidth() - 1;
    for (int32_t r = 0; r < 3; ++r)
        EXPECT_NEAR(out.Get(r, last), lab.Get(r, last), 1e-9);
    ASSERT_FALSE(log.fractions.empty());
    // Progress has to begin at exactly 0 and finish at exactly 1, so that a display neither starts
    // late nor stays open.
    EXPECT_EQ(log.fractions.front(), 0);
    EXPECT_EQ(log.fractions.back(), 1);
    // Without a model modes 1 and 2 only convert.
    for (int32_t mode : {1, 2}) {
        // The same non-monotonic data come back unchanged up to rounding, and a null progress
        // object is accepted.
        const HLMatrix same = HLMakeMonotonic(device, lab, mode, nullptr);
        for (int32_t j = 0; j < device.GetWidth(); ++j)
            for (int32_t r = 0; r < 3; ++r)
                EXPECT_NEAR(same.Get(r, j), lab.Get(r, j), 1e-9) << mode;
    }
}

TEST(HLMakeMonotonic, OneSampleReportsDone)
{
    HLColorToolsProgressLog log;
    // A single patch is the edge case for progress: a fraction taken over the count less one would
    // be 0 / 0, so each reported value is checked to be finite.
    const HLMatrix out = HLMakeMonotonic(Columns(3, kCMY, {HLVector(3, kCMY, 0, 0, 0)}),
                                         Columns(3, kLab, {HLVector(3, kLab, 95, 0, 0)}), 1, &log);
    EXPECT_NEAR(out.Get(0, 0), 95, 1e-9);
    ASSERT_FALSE(log.fractions.empty());
    for (double f : log.fractions)
        EXPECT_TRUE(std::isfinite(f));
    EXPECT_EQ(log.fractions.back(), 1);
}

TEST(HLReorderToDeviceValues, FollowsTheNewListAndRepeats)
{
    HLMatrix device = Columns(3, kCMY, {HLVector(3, kCMY, 0, 0, 0), HLVector(3, kCMY, 100, 0, 0),
                                        HLVector(3, kCMY, 0, 100, 0)});
    HLMatrix lab = Columns(3, kLab, {HLVector(3, kLab, 95, 0, 0), HLVector(3, kLab, 55, -37, -50),
                                     HLVector(3, kLab, 48, 74, -3)});
    const HLMatrix wanted = Columns(3, kCMY, {HLVector(3, kCMY, 0, 100, 0), HLVector(3, kCMY, 0, 0, 0.2),
                                              HLVector(3, kCMY, 0, 100, 0)});
    HLMatrix d(device), m(lab);
    // The tolerance 0.5 lets the wanted patch 0/0/0.2 match the paper 0/0/0, which is why its
    // measurement has L* 95. The result has one column per wanted patch, repeats included.
    HLReorderToDeviceValues(d, m, wanted, 0.5);
    EXPECT_EQ(d.Get(1, 0), 100);
    ASSERT_EQ(m.GetWidth(), 3);
    EXPECT_EQ(m.Get(0, 0), 48);
    EXPECT_EQ(m.Get(0, 1), 95);
    // The exact repeat takes the measurement of its first occurrence.
    EXPECT_EQ(m.Get(1, 2), 74);
    d = device;
    m = lab;
    // The patch 50/50/0 lies about 70.7 from its nearest neighbours, far beyond 0.5. The call
    // raises instead of taking the closest measurement.
    ExpectError([&] { HLReorderToDeviceValues(d, m, Columns(3, kCMY, {HLVector(3, kCMY, 50, 50, 0)}), 0.5); },
                ArgErr, 370);
}

TEST(HLCheckInkOrder, SwitchesMisorderedInksToNeutralTypes)
{
    // Printed K, C, M, Y.
    const HLMatrix device = Columns(4, kCMYK, {HLVector(4, kCMYK, 0, 0, 0, 0), HLVector(4, kCMYK, 100, 0, 0, 0),
                                               HLVector(4, kCMYK, 0, 100, 0, 0), HLVector(4, kCMYK, 0, 0, 100, 0),
                                               HLVector(4, kCMYK, 0, 0, 0, 100)});
    HLMatrix kcmy = Columns(3, kLab, {HLVector(3, kLab, 95, 0, -2), HLVector(3, kLab, 18, 0, 1),
                                      HLVector(3, kLab, 55, -37, -50), HLVector(3, kLab, 48, 74, -3),
                                      HLVector(3, kLab, 89, -5, 93)});
    HLMatrix d(device);
    // True reports that the type was switched. The solid of channel 0 measures as black, so CMYK
    // would mislabel the channels and the neutral four-channel type takes its place.
    EXPECT_TRUE(HLCheckInkOrder(d, kcmy));
    EXPECT_EQ(d.GetColorType(), HLNColorTypeForChannels(4));
    HLMatrix cmyk = Columns(3, kLab, {HLVector(3, kLab, 95, 0, -2), HLVector(3, kLab, 55, -37, -50),
                                      HLVector(3, kLab, 48, 74, -3), HLVector(3, kLab, 89, -5, 93),
                                      HLVector(3, kLab, 18, 0, 1)});
    d = device;
    // The check works in the other direction as well: neutral four-channel data whose solids
    // measure in the order C, M, Y, K regain the CMYK type, and the result is false.
    d.SetColorType(HLNColorTypeForChannels(4));
    EXPECT_FALSE(HLCheckInkOrder(d, cmyk));
    EXPECT_EQ(d.GetColorType(), kCMYK);
    HLMatrix rgb(3, 1, HLColorTypes::kRGB);
    rgb.Fill(0);
    // RGB data are left alone. The single RGB patch does not even match the five measurements, and
    // the call still returns without an error.
    EXPECT_FALSE(HLCheckInkOrder(rgb, cmyk));
    EXPECT_EQ(rgb.GetColorType(), HLColorTypes::kRGB);
}

TEST(HLRemoveChannel, DropsTheChannelAndItsPatches)
{
    HLMatrix device = Columns(4, kCMYK, {HLVector(4, kCMYK, 0, 0, 0, 0), HLVector(4, kCMYK, 100, 0, 0, 0),
                                         HLVector(4, kCMYK, 0, 100, 0, 0), HLVector(4, kCMYK, 0, 0, 100, 0),
                                         HLVector(4, kCMYK, 0, 0, 0, 100)});
    HLMatrix lab = Columns(3, kLab, {HLVector(3, kLab, 95, 0, -2), HLVector(3, kLab, 55, -37, -50),
                                     HLVector(3, kLab, 48, 74, -3), HLVector(3, kLab, 89, -5, 93),
                                     HLVector(3, kLab, 18, 0, 1)});
    HLMatrix d(device), m(lab);
    // Channel numbers outside 0 to 3 change nothing, so the chart keeps its four channels and five
    // patches.
    HLRemoveChannel(d, m, -1);
    HLRemoveChannel(d, m, 4);
    EXPECT_EQ(d.GetHeight(), 4);
    EXPECT_EQ(d.GetWidth(), 5);
    HLRemoveChannel(d, m, 3);
    EXPECT_EQ(d.GetHeight(), 3);
    EXPECT_EQ(d.GetColorType(), kCMY);
    ASSERT_EQ(d.GetWidth(), 4);
    ASSERT_EQ(m.GetWidth(), 4);
    // The black solid went together with its measurement, so column 3 is now the yellow solid with
    // L* 89.
    EXPECT_EQ(m.Get(0, 3), 89);
    // Two channels are not checked for their inks.
    HLRemoveChannel(d, m, 0);
    EXPECT_EQ(d.GetColorType(), HLColorTypeForChannels(2));
    EXPECT_EQ(d.GetWidth(), 3);
    // Removing cyan also removes its solid. Paper, magenta and yellow remain, and magenta with L*
    // 48 moves up to column 1.
    EXPECT_EQ(m.Get(0, 1), 48);
}

TEST(HLSameColorsAtClasses, AgreementAtSelectedPatches)
{
    const HLMatrix device = Columns(3, kCMY, {HLVector(3, kCMY, 0, 0, 0), HLVector(3, kCMY, 100, 0, 0),
                                              HLVector(3, kCMY, 40, 20, 10)});
    const HLMatrix lab = Columns(3, kLab, {HLVector(3, kLab, 95, 0, -2), HLVector(3, kLab, 55, -37, -50),
                                           HLVector(3, kLab, 70, -10, -10)});
    HLMatrix other(lab);
    other.SetCol(2, HLVector(3, kLab, 60, -10, -10));
    // The mask picks the paper and the solid. The patch 40/20/10, whose measurement was shifted by
    // 10 in L*, belongs to neither class.
    const int32_t mask = kPatchWhite | kPatchPrimary;
    // The inner patch differs but is not selected.
    EXPECT_TRUE(HLSameColorsAtClasses(lab, device, device, other, mask, 0.5));
    other.SetCol(1, HLVector(3, kLab, 56, -37, -50));
    // The cyan solid now differs by 1 in L*, above the tolerance 0.5, and it is a selected patch.
    EXPECT_FALSE(HLSameColorsAtClasses(lab, device, device, other, mask, 0.5));
    // B in XYZ is compared by colour difference; its patches in another order are found by search.
    const HLMatrix reordered = Columns(3, kCMY, {HLVector(3, kCMY, 100, 0, 0), HLVector(3, kCMY, 0, 0, 0)});
    const HLMatrix xyz =
        HLColorConvertMatrix(HLColorTypes::kXYZ, Columns(3, kLab, {lab.GetCol(1), lab.GetCol(0)}));
    // The arguments do not come in pairs: first the measurements of A, then the device values of
    // B, then the device values of A and last the measurements of B. Swapping the two middle ones
    // would match patches with the wrong colours.
    EXPECT_TRUE(HLSameColorsAtClasses(lab, reordered, device, xyz, mask, 0.5));
    // A selected patch that B does not contain counts as a disagreement. With mask 0 in the next
    // check nothing is selected, so the same empty B agrees.
    EXPECT_FALSE(HLSameColorsAtClasses(lab, HLMatrix(3, 0, kCMY), device, HLMatrix(3, 0, kLab), mask, 0.5));
    EXPECT_TRUE(HLSameColorsAtClasses(lab, HLMatrix(3, 0, kCMY), device, HLMatrix(3, 0, kLab), 0, 0.5));
    // A different number of channels is a disagreement even when the mask selects nothing.
    EXPECT_FALSE(HLSameColorsAtClasses(lab, HLMatrix(4, 0, kCMYK), device, lab, 0, 0.5));
}

TEST(HLCopySampleKeywords, CopiesSampleValuesAndStringColumns)
{
    HLDataBase source, destination;
    for (HLDataBase* db : {&source, &destination}) {
        HLDataBase* ids = db->GetSubDataBase("SAMPLE_ID", true);
        // The ids read "s0" to "s2" in the source and "d0" to "d2" in the destination, so each
        // value tells its side and its sample.
        for (int32_t i = 0; i < 3; ++i)
            ids->InsertAt(i, HLString().Format("%d", i), HLString().Format("%s%d", db == &source ? "s" : "d", i));
    }
    source.GetSubDataBase("SAMPLE_NAME", true)->InsertAt(0, "0", "only in source");
    HLDataBase* sourceStrings = source.GetSubDataBase("STRING", true);
    HLDataBase* destinationStrings = destination.GetSubDataBase("STRING", true);
    for (int32_t c = 0; c < 2; ++c) {
        HLDataBase* column = sourceStrings->GetSubDataBase(HLString().Format("col%d", c), true);
        // The value "v12" stands for column 1, sample 2, so a mix-up of column and sample would
        // show in the text.
        for (int32_t i = 0; i < 3; ++i)
            column->InsertAt(i, HLString().Format("%d", i), HLString().Format("v%d%d", c, i));
    }
    // The destination has only column 1 (keyed "1") and a placeholder entry under "x".
    destinationStrings->GetSubDataBase("x", true);
    HLDataBase* destinationColumn = destinationStrings->GetSubDataBase("1", true);
    for (int32_t i = 0; i < 3; ++i)
        destinationColumn->InsertAt(i, HLString().Format("%d", i), "-");
    // Sample 2 of the source is written over sample 0 of the destination; the source index comes
    // first.
    HLCopySampleKeywords(&source, &destination, 2, 0);
    EXPECT_EQ(destination.FindSubDataBase("SAMPLE_ID")->GetValueAt(0), HLString("s2"));
    EXPECT_EQ(destination.FindSubDataBase("SAMPLE_ID")->GetValueAt(1), HLString("d1"));
    // Keywords which the destination does not have are skipped, not created.
    EXPECT_EQ(destination.FindSubDataBase("SAMPLE_NAME"), nullptr);
    // The source calls its column "col1" and the destination calls it "1", so the two do not meet
    // by equal names. Only the entry of sample 0 changes.
    EXPECT_EQ(destinationColumn->GetValueAt(0), HLString("v12"));
    EXPECT_EQ(destinationColumn->GetValueAt(1), HLString("-"));
    // Indices past either side copy nothing.
    HLCopySampleKeywords(&source, &destination, 3, 1);
    HLCopySampleKeywords(&source, &destination, 0, 3);
    EXPECT_EQ(destination.FindSubDataBase("SAMPLE_ID")->GetValueAt(1), HLString("d1"));
    HLCopySampleKeywords(&source, nullptr, 0, 0);
}

TEST(HLColorDataPair, ChannelRangesClassesAndDuplicates)
{
    const HLMatrix device = Columns(3, kCMY, {HLVector(3, kCMY, 0, 0, 0), HLVector(3, kCMY, 100, 0, 0),
                                              HLVector(3, kCMY, 40, 20, 10), HLVector(3, kCMY, 40, 20, 10.1)});
    const HLMatrix lab = Columns(3, kLab, {HLVector(3, kLab, 95, 0, -2), HLVector(3, kLab, 55, -37, -50),
                                           HLVector(3, kLab, 70, -10, -10), HLVector(3, kLab, 70.2, -10, -10)});
    HLMatrix d(device), m(lab);
    // The pair works on the caller's matrices. Assigning new contents to d and m below is
    // therefore enough to give the same pair fresh data, and both matrices must outlive it.
    HLColorDataPair pair(d, m);
    // Channel -1 is not a channel, so this filter keeps every patch. The opposite holds for
    // KeepOtherChannelsInRange below, where -1 with the range 0 to 100 removes them all.
    pair.KeepChannelRange(-1, 0, 0);
    EXPECT_EQ(d.GetWidth(), 4);
    // Cyan between 30 and 50 holds for the two patches with 40, and their measurements are cut
    // along with them.
    pair.KeepChannelRange(0, 30, 50);
    ASSERT_EQ(d.GetWidth(), 2);
    EXPECT_EQ(m.Get(0, 1), 70.2);
    pair.KeepOtherChannelsInRange(-1, 0, 100);
    EXPECT_EQ(d.GetWidth(), 0);
    // An emptied chart keeps its height of 3, so its channel count can still be read.
    EXPECT_EQ(d.GetHeight(), 3);
    EXPECT_EQ(m.GetWidth(), 0);
    EXPECT_EQ(m.GetHeight(), 3);

    d = device;
    m = lab;
    // Channel 0 is exempt and the other channels must lie in 0 to 15. Paper and solid cyan pass;
    // the last two patches have magenta 20 and fall out.
    pair.KeepOtherChannelsInRange(0, 0, 15);
    ASSERT_EQ(d.GetWidth(), 2);
    EXPECT_EQ(m.Get(0, 1), 55);
    d = device;
    m = lab;
    // The first mask names the classes to keep and the second the classes to drop. With 0 as the
    // first mask nothing is required, so only the paper leaves.
    pair.FilterByClass(0, kPatchWhite, 1e-8);
    EXPECT_EQ(d.GetWidth(), 3);
    pair.FilterByClass(kPatchPrimary, 0, 1e-8);
    ASSERT_EQ(d.GetWidth(), 1);
    EXPECT_EQ(m.Get(0, 0), 55);

    d = device;
    m = lab;
    HLColorToolsProgressLog log;
    // A patch is a duplicate when it is close in both matrices: the last two differ by 0.1 in
    // yellow and by 0.2 in L*, both under 0.5. The earlier one stays, with L* 70.
    pair.RemoveDuplicates(0.5, 0.5, 0, 0, &log);
    ASSERT_EQ(d.GetWidth(), 3);
    EXPECT_EQ(m.GetWidth(), 3);
    EXPECT_EQ(m.Get(0, 2), 70);
    EXPECT_EQ(log.fractions.back(), 1);
    // A measured difference at the tolerance keeps the patch.
    d = device;
    m = lab;
    pair.RemoveDuplicates(0.5, 0.2, 0, 0, nullptr);
    EXPECT_EQ(d.GetWidth(), 4);
    // One sample reports done without dividing by zero.
    HLMatrix one = device.GetSubMatrix(0, 0, 3, 1), oneLab = lab.GetSubMatrix(0, 0, 3, 1);
    HLColorToolsProgressLog single;
    HLColorDataPair(one, oneLab).RemoveDuplicates(0.5, 0.5, 0, 0, &single);
    EXPECT_EQ(one.GetWidth(), 1);
    for (double f : single.fractions)
        EXPECT_TRUE(std::isfinite(f));
    EXPECT_EQ(single.fractions.back(), 1);
}

TEST(HLBlendColors, CurvesTypesAndInkDarkness)
{
    const HLVector from(3, kLab, 50, 0, 0), to(3, kLab, 70, 10, 0);
    struct Case {
        int32_t curve;
        double t, shaped;
    } cases[] = {{1, 0.25, 0.125}, {1, 0.75, 0.875}, {2, 0.5, 0.25}, {3, 0.5, 0.75}, {0, 0.3, 0.3}, {7, 0.3, 0.3}};
    // The expected values fit 2t^2 and its mirror image for curve 1, t^2 for curve 2 and 1 - (1 -
    // t)^2 for curve 3. Curves 0 and 7 leave t as it is.
    for (const Case& c : cases) {
        const HLVector r = HLBlendColors(from, to, c.t, c.curve);
        EXPECT_NEAR(r.At(0), 50 + 20 * c.shaped, 1e-12) << c.curve;
        EXPECT_NEAR(r.At(1), 10 * c.shaped, 1e-12) << c.curve;
    }
    const HLVector quarter = HLBlendColors(from, to, 0.25, 1);
    // Curve 1 turns 0.25 into 2 * 0.0625 = 0.125, so L* moves by 20 * 0.125 = 2.5 and a* by 10 *
    // 0.125 = 1.25.
    EXPECT_NEAR(quarter.At(0), 52.5, 1e-12);
    EXPECT_NEAR(quarter.At(1), 1.25, 1e-12);
    EXPECT_EQ(quarter.At(2), 0);
    // The target is taken in the source's type.
    const HLVector xyzTo = HLColorConvert(HLColorTypes::kXYZ, to);
    const HLVector whole = HLBlendColors(from, xyzTo, 1, 0);
    EXPECT_EQ(whole.GetColorType(), kLab);
    EXPECT_NEAR(whole.At(0), 70, 1e-9);
    EXPECT_NEAR(whole.At(1), 10, 1e-9);
    // At t = 0 the source comes back although the target has another type.
    const HLVector none = HLBlendColors(from, xyzTo, 0, 2);
    EXPECT_NEAR(none.At(0), 50, 1e-12);
    // Black only towards a three-ink grey: the grey component blends linearly (100 to 100), so
    // the plain mid point 50/50/50/50 (grey component 75) is darkened by 4/3 and clamped.
    const HLVector k(4, kCMYK, 0, 0, 0, 100), grey(4, kCMYK, 100, 100, 100, 0);
    // Each channel of the plain mid point is 50, and 50 * 4 / 3 = 66.67, which is the 50 + 50 / 3
    // expected below.
    const HLVector mid = HLBlendColors(k, grey, 0.5, 0);
    for (int32_t c = 0; c < 4; ++c)
        EXPECT_NEAR(mid.At(c), 50 + 50.0 / 3, 1e-9) << c;
    // Starting from four full inks, the correction works close to the upper limit, so this part
    // checks only that no channel leaves 0 to 100.
    const HLVector full = HLBlendColors(HLVector(4, kCMYK, 100, 100, 100, 100), grey, 0.5, 0);
    for (int32_t c = 0; c < 4; ++c) {
        EXPECT_LE(full.At(c), 100);
        EXPECT_GE(full.At(c), 0);
    }
}

namespace {

// A CMYK print model in Lab on a paper of Lab 100 0 0 with a bluish black: chroma fades with
// lightness, so the three-ink solids print Lab 0 0 0 (a colour without X + Y + Z). With
// inertBlack the black ink prints nothing.
HLVector OverprintTestPrint(const HLVector& d, bool inertBlack)
{
    // With the inert black, k is 0 for every patch, so patches that differ only in black measure
    // the same.
    const double c = d.At(0) / 100, m = d.At(1) / 100, y = d.At(2) / 100, k = inertBlack ? 0 : d.At(3) / 100;
    // For the three solids the factor is 1 - 0.55 - 0.45 - 0.1 + 0.1 = 0. The lower limit keeps
    // rounding from turning this into a slightly negative lightness.
    const double l = 100 * std::max(0.0, 1 - 0.55 * c - 0.45 * m - 0.1 * y + 0.1 * c * m) * (1 - 0.85 * k);
    // The factor l / 100 takes a* and b* to 0 together with the lightness, so the darkest patches
    // carry no leftover colour.
    const double a = (-30 * c + 60 * m - 8 * y + 5 * c * y) * l / 100;
    const double b = (-45 * c - 10 * m + 80 * y - 10 * m * y - 12 * k) * l / 100;
    return HLVector(3, kLab, l, a, b);
}

// Every CMYK combination of 0, 50 and 100 and the patch 50/40/30/60 (the last column).
void OverprintTestChart(HLMatrix& device, HLMatrix& lab, bool inertBlack = false)
{
    // Three levels on four channels give 81 combinations, and the extra patch makes 82. The tests
    // refer to that one as column 81.
    device = HLMatrix(4, 82, kCMYK);
    lab = HLMatrix(3, 82, kLab);
    for (int32_t i = 0; i < 82; ++i) {
        HLVector d(4, kCMYK, 50, 40, 30, 60);
        // The index is read in base 3 with cyan changing fastest and black slowest: column 4 = 1 +
        // 3 is 50/50/0/0, and column 80 = 2 + 6 + 18 + 54 is all four solids.
        if (i < 81)
            d = HLVector(4, kCMYK, 50.0 * (i % 3), 50.0 * (i / 3 % 3), 50.0 * (i / 9 % 3), 50.0 * (i / 27));
        device.SetCol(i, d);
        lab.SetCol(i, OverprintTestPrint(d, inertBlack));
    }
}

double OverprintTestSum(const HLVector& color)
{
    const HLVector xyz = HLColorConvert(HLColorTypes::kXYZ, color);
    return xyz.At(0) + xyz.At(1) + xyz.At(2);
}

double OverprintTestDeltaE(const HLMatrix& a, const HLMatrix& b)
{
    // Gives the largest colour difference over the columns of a, each side converted to Lab first,
    // so an XYZ result can be held against Lab measurements. The second matrix needs at least as
    // many columns as the first.
    double worst = 0;
    for (int32_t i = 0; i < a.GetWidth(); ++i)
        worst = std::max(worst, HLColorConvert(kLab, a.GetCol(i)).Distance(HLColorConvert(kLab, b.GetCol(i))));
    return worst;
}

}  // namespace

TEST(HLCorrectBlackOverprint, RefusesThreeInkChartsAndKeepsTheColourType)
{
    HLMatrix device, lab, result;
    OverprintTestChart(device, lab);
    HLMatrix cmy(3, 2, kCMY);
    // Without a black channel there is no overprint to correct, so a CMY chart raises before its
    // size could matter: it has 2 patches against 82 measurements.
    ExpectError([&] { HLCorrectBlackOverprint(result, cmy, lab, 1, nullptr); }, WrongDataType, 682);

    const HLMatrix xyz = HLColorConvertMatrix(HLColorTypes::kXYZ, lab);
    const HLMatrix spectra = HLColorConvertMatrix(HLColorTypes::kRefl, lab);
    ASSERT_TRUE(HLIsSpectralColorType(spectra.GetColorType()));
    const struct {
        const HLMatrix* measured;
        HLColorType type;
    } cases[] = {{&lab, kLab}, {&xyz, HLColorTypes::kXYZ}, {&spectra, kLab}};
    // Lab and XYZ measurements come back in their own type, while spectra come back as Lab, so the
    // result has three rows in each case.
    for (const auto& c : cases) {
        HLCorrectBlackOverprint(result, device, *c.measured, 1, nullptr);
        EXPECT_EQ(result.GetColorType(), c.type);
        EXPECT_EQ(result.GetWidth(), 82);
        EXPECT_EQ(result.GetHeight(), 3);
    }
    // Variants outside 1 .. 5 give the measurements back through the paper normalisation.
    for (int32_t variant : {0, 6}) {
        HLCorrectBlackOverprint(result, device, lab, variant, nullptr);
        EXPECT_LT(OverprintTestDeltaE(result, lab), 1e-6) << variant;
        HLCorrectBlackOverprint(result, device, xyz, variant, nullptr);
        EXPECT_LT(OverprintTestDeltaE(result, lab), 1e-6) << variant;
    }
    // The measurements may be the result as well.
    HLMatrix same = lab;
    // The output is the same object as the measurements. The result can equal the separate call
    // only if the input is no longer needed once writing begins.
    HLCorrectBlackOverprint(same, device, same, 4, nullptr);
    HLCorrectBlackOverprint(result, device, lab, 4, nullptr);
    EXPECT_LT(OverprintTestDeltaE(same, result), 1e-9);
}

TEST(HLCorrectBlackOverprint, VariantsFollowTheModelAndKeepTheMeasuredSum)
{
    HLMatrix device, lab, result;
    OverprintTestChart(device, lab);
    // The paper is Lab 100 0 0, so the model of the paper-relative data is the model of the chart.
    HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(device, lab, 1, 0, nullptr), true);
    ASSERT_NE(model.GetPtr(), nullptr);
    // Gives the shares of X and Y in the sum X + Y + Z, which describe the colour without its
    // lightness. It divides by the sum, so it is used here only on patches that reflect light.
    const auto chromaticity = [](const HLVector& color) {
        const HLVector xyz = HLColorConvert(HLColorTypes::kXYZ, color);
        const double s = xyz.At(0) + xyz.At(1) + xyz.At(2);
        return std::make_pair(xyz.At(0) / s, xyz.At(1) / s);
    };
    HLCorrectBlackOverprint(result, device, lab, 4, nullptr);
    // Variant 4 gives the patch 50/40/30/60 the chromaticity that the model predicts for 50/40/30
    // without black, and the measured sum then sets how light it is.
    const auto want = chromaticity(model->DoTrafo(HLVector(4, kCMYK, 50, 40, 30, 0)));
    const auto got = chromaticity(result.GetCol(81));
    EXPECT_NEAR(got.first, want.first, 1e-6);
    EXPECT_NEAR(got.second, want.second, 1e-6);
    EXPECT_NEAR(OverprintTestSum(result.GetCol(81)), OverprintTestSum(lab.GetCol(81)), 1e-6);
    // The function that returns the matrix must agree exactly with the one that fills an argument.
    EXPECT_EQ(OverprintTestDeltaE(HLMergeBlackOverprint(device, lab, 4, nullptr), result), 0);

    // In every variant a patch without black keeps its own colour (and its sum); a patch with
    // black keeps its measured sum in variants 1 to 4.
    const int32_t cyanMagenta = 1 + 3;  // 50/50/0/0
    // Column 4 has no black and column 81 has 60 percent. Variant 5 is left out of the sum check
    // for the patch with black, but not of the other checks.
    for (int32_t variant = 1; variant <= 5; ++variant) {
        HLCorrectBlackOverprint(result, device, lab, variant, nullptr);
        const auto own = chromaticity(lab.GetCol(cyanMagenta));
        const auto kept = chromaticity(result.GetCol(cyanMagenta));
        EXPECT_NEAR(kept.first, own.first, 1e-6) << variant;
        EXPECT_NEAR(kept.second, own.second, 1e-6) << variant;
        EXPECT_NEAR(OverprintTestSum(result.GetCol(cyanMagenta)), OverprintTestSum(lab.GetCol(cyanMagenta)), 1e-6);
        if (variant <= 4)
            EXPECT_NEAR(OverprintTestSum(result.GetCol(81)), OverprintTestSum(lab.GetCol(81)), 1e-6) << variant;
        // The three-ink solids measure no X + Y + Z: they stay black instead of dividing by 0.
        for (int32_t i = 0; i < result.GetWidth(); ++i)
            ASSERT_TRUE(std::isfinite(result.Get(0, i)) && std::isfinite(result.Get(1, i))) << variant << " " << i;
        // Column 80 prints all four solids, for which the model gives L* 0, and it must still be 0
        // after the correction.
        EXPECT_NEAR(result.Get(0, 80), 0, 1e-9) << variant;
    }
    // Variant 1 overprints the patch's bluish black on its black-free part; variant 4 drops the
    // black's own colour.
    HLMatrix merged, perfect;
    HLCorrectBlackOverprint(merged, device, lab, 1, nullptr);
    HLCorrectBlackOverprint(perfect, device, lab, 4, nullptr);
    // The two variants must differ visibly on the patch with black, otherwise the variant number
    // could be ignored and the checks above would hardly tell.
    EXPECT_GT(HLColorConvert(kLab, merged.GetCol(81)).Distance(HLColorConvert(kLab, perfect.GetCol(81))), 0.1);
}

TEST(HLCorrectBlackOverprint, BlackAsLightAsPaperLeavesVariantTwoAlone)
{
    // The black solid measures as the paper: no neutral lies between them.
    HLMatrix device, lab, result;
    OverprintTestChart(device, lab, true);
    HLCorrectBlackOverprint(result, device, lab, 2, nullptr);
    for (int32_t i = 0; i < result.GetWidth(); ++i)
        ASSERT_TRUE(std::isfinite(result.Get(0, i)) && std::isfinite(result.Get(2, i))) << i;
    // The bound is looser than the 1e-6 used for the unused variants, because the patches still
    // run through the correction here.
    EXPECT_LT(OverprintTestDeltaE(result, lab), 1e-3);
}

TEST(HLCorrectBlackOverprint, ProgressRunsFromZeroToOne)
{
    class Recorder : public HLProgress
    {
    public:
        void SetProgress(double fraction) override { seen.push_back(fraction); }
        std::vector<double> seen;
    } progress;
    HLMatrix device, lab, result;
    OverprintTestChart(device, lab);
    // The exact end values matter, since a caller may take 1 as the sign that the work is done; in
    // between only the range is checked, not a rising order.
    HLCorrectBlackOverprint(result, device, lab, 3, &progress);
    ASSERT_GE(progress.seen.size(), 2u);
    EXPECT_EQ(progress.seen.front(), 0);
    EXPECT_EQ(progress.seen.back(), 1);
    for (double f : progress.seen)
        EXPECT_TRUE(f >= 0 && f <= 1) << f;
}

namespace HLTransferInksAndPaperTest {

HLVector CMYK(double c, double m, double y, double k)
{
    return HLVector(4, HLColorTypes::kCMYK, c, m, y, k);
}

// A CMYK chart of three levels per channel printed by the model, measured as spectra.
void PrintChart(HLTrafo& model, HLMatrix& device, HLMatrix& spectra)
{
    const double levels[3] = {0, 50, 100};
    device = HLMatrix(4, 81, HLColorTypes::kCMYK);
    spectra = HLMatrix();
    for (int32_t i = 0; i < 81; ++i) {
        // Black changes fastest here and cyan slowest, the reverse of OverprintTestChart. Column 0
        // is the paper and column 54 = 2 * 27 is the cyan solid.
        const HLVector d = CMYK(levels[i / 27], levels[(i / 9) % 3], levels[(i / 3) % 3], levels[i % 3]);
        device.SetCol(i, d);
        const HLVector s = model.DoTrafo(d);
        // The number of bands and the colour type are known only once the model has printed a
        // patch, so the matrix is sized on the first pass.
        if (i == 0)
            spectra = HLMatrix(s.GetDim(), 81, s.GetColorType());
        spectra.SetCol(i, s);
    }
}

// Keeps the device values and spectra of two charts. The Lab versions are converted anew on each
// call, so a test may change its copy without touching the chart.
struct Charts
{
    HLMatrix device1, spectra1, device2, spectra2;
    HLMatrix Lab1() const { return HLColorConvertMatrix(HLColorTypes::kLab, spectra1); }
    HLMatrix Lab2() const { return HLColorConvertMatrix(HLColorTypes::kLab, spectra2); }
};

// Chart 2 printed like chart 1 but with its cyan and/or its paper changed.
Charts MakeCharts(bool newCyan, bool newPaper)
{
    HLCMYKInkModelTrafo one, two;
    // Both models start with the same inks. Copies of the cyan and the paper are changed and
    // handed to the second model with the other three inks of the first, so the flags decide the
    // only differences.
    HLVector cyan = one.GetInkColor(0), paper = one.GetSubstrate();
    for (int32_t b = 0; b < cyan.GetDim(); ++b) {
        // The lower 18 bands rise by a quarter and the rest fall by a fifth, which shifts the hue
        // and not just the strength. The cap keeps the values from passing 1.
        if (newCyan)
            cyan[b] = std::min(1.0, cyan[b] * (b < 18 ? 1.25 : 0.8));
        if (newPaper)
            paper[b] = paper[b] * (b < 10 ? 0.9 : 0.97);
    }
    two.SetInks(cyan, one.GetInkColor(1), one.GetInkColor(2), one.GetInkColor(3), paper);
    Charts c;
    PrintChart(one, c.device1, c.spectra1);
    PrintChart(two, c.device2, c.spectra2);
    return c;
}

double DeltaE76(const HLVector& a, const HLVector& b)
{
    return HLColorDifference(kDeltaE76).Distance(a, b);
}

// Compares size, type and every value without tolerance, so it detects even a conversion to
// another type and back. It ends at the first value that differs.
void ExpectSameMatrix(const HLMatrix& a, const HLMatrix& b)
{
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    EXPECT_EQ(a.GetColorType(), b.GetColorType());
    for (int32_t j = 0; j < a.GetWidth(); ++j)
        for (int32_t r = 0; r < a.GetHeight(); ++r)
            ASSERT_EQ(a.Get(r, j), b.Get(r, j)) << r << " " << j;
}

}  // namespace HLTransferInksAndPaperTest

TEST(HLTransferInksAndPaper, LeavesChartsAloneWithoutWork)
{
    using namespace HLTransferInksAndPaperTest;
    const Charts changed = MakeCharts(true, true);
    const Charts same = MakeCharts(false, false);
    HLCMYKInkModelTrafo model;
    HLVector nearPaper = model.GetSubstrate();
    // The change in one band is small enough to stay under a colour difference of 0.1, yet the two
    // papers are not identical.
    nearPaper[20] += 0.0002;
    struct Case
    {
        const char* what;
        HLMatrix device2, measured2;
        int32_t flags;
        bool emptyFirst;
    };
    HLMatrix nearDevice(4, 1, HLColorTypes::kCMYK), nearMeasured(1, 1);
    nearDevice.SetCol(0, CMYK(0, 0, 0, 0));
    nearMeasured = HLMatrix(HLColorConvert(HLColorTypes::kLab, nearPaper));
    const Case cases[] = {
        {"no transfer flag", changed.device2, changed.Lab2(), kPatchSecondary | kPatchVertice, false},
        {"empty first chart", changed.device2, changed.Lab2(), 0x901, true},
        {"empty second chart", HLMatrix(4, 0, HLColorTypes::kCMYK), HLMatrix(3, 0, HLColorTypes::kLab), 0x901, false},
        {"charts agree", same.device2, same.Lab2(), 0x901, false},
        {"papers within 0.1", nearDevice, nearMeasured, kPatchWhite, false},
    };
    for (const Case& c : cases) {
        // The first chart is copied for every case because the call may write to it; the snapshot
        // taken before the call is what the measurements are compared with.
        HLMatrix device1 = c.emptyFirst ? HLMatrix(4, 0, HLColorTypes::kCMYK) : changed.device1;
        HLMatrix measured1 = c.emptyFirst ? HLMatrix(3, 0, HLColorTypes::kLab) : changed.Lab1();
        const HLMatrix before = measured1;
        HLTransferInksAndPaper(device1, measured1, c.device2, c.measured2, c.flags, -1, -1);
        SCOPED_TRACE(c.what);
        ExpectSameMatrix(measured1, before);
        // The device type must be CMYK after the early return too, even for the chart without
        // patches.
        EXPECT_EQ(device1.GetColorType(), HLColorTypes::kCMYK);
    }
}

TEST(HLTransferInksAndPaper, PaperAloneRescalesToTheSecondPaper)
{
    using namespace HLTransferInksAndPaperTest;
    const Charts c = MakeCharts(false, true);
    HLMatrix device1 = c.device1, measured1 = c.Lab1();
    const HLMatrix lab2 = c.Lab2();
    // Confirms that the papers really differ; with equal papers the checks below would pass
    // without any transfer.
    ASSERT_GT(DeltaE76(measured1.GetCol(0), lab2.GetCol(0)), 1.0);
    HLTransferInksAndPaper(device1, measured1, c.device2, lab2, kPatchWhite, -1, -1);
    ASSERT_EQ(measured1.GetColorType(), HLColorTypes::kLab);
    EXPECT_LT(DeltaE76(measured1.GetCol(0), lab2.GetCol(0)), 0.01);
    // Nothing but the paper-relative rescaling: no ink model has a say in the result.
    HLPaperXYZTrafo paper(0);
    // The first two points are black and paper of the first chart, the last two those they are
    // mapped to. Black maps to itself, so only the paper end moves.
    paper.SetReferencePoints(HLMakeXYZBlack(), c.Lab1().GetCol(0), HLMakeXYZBlack(), lab2.GetCol(0));
    // The rescaling works in XYZ, so the measurements go from Lab to XYZ, through the paper
    // transform and back to Lab before they are compared.
    const HLMatrix expected = HLColorConvertMatrix(
        HLColorTypes::kLab, paper.DoTrafoMatrix(HLColorConvertMatrix(HLColorTypes::kXYZ, c.Lab1()), nullptr));
    for (int32_t j = 0; j < measured1.GetWidth(); ++j)
        EXPECT_LT(DeltaE76(measured1.GetCol(j), expected.GetCol(j)), 1e-9) << j;
    EXPECT_EQ(device1.GetColorType(), HLColorTypes::kCMYK);
}

TEST(HLTransferInksAndPaper, OneChangedInkMovesOnlyItsPatches)
{
    using namespace HLTransferInksAndPaperTest;
    const Charts c = MakeCharts(true, false);
    HLMatrix device1 = c.device1, measured1 = c.Lab1();
    const HLMatrix before = measured1, lab2 = c.Lab2();
    const int32_t solid = FindNearestColumn(c.device1, CMYK(100, 0, 0, 0), nullptr);
    // The index found in the first chart serves for both, since the two are printed from the same
    // list of patches. The cyan solids must differ clearly for the test to mean something.
    ASSERT_GT(DeltaE76(before.GetCol(solid), lab2.GetCol(solid)), 5.0);
    HLTransferInksAndPaper(device1, measured1, c.device2, lab2, kPatchFullPrimary, 0, 0);
    ASSERT_EQ(measured1.GetColorType(), HLColorTypes::kLab);
    ASSERT_EQ(measured1.GetWidth(), before.GetWidth());
    for (int32_t j = 0; j < before.GetWidth(); ++j) {
        // Patches without cyan have to keep their exact values, so they may not even pass through
        // a conversion and back.
        if (c.device1.Get(0, j) == 0) {
            for (int32_t r = 0; r < 3; ++r)
                ASSERT_EQ(measured1.Get(r, j), before.Get(r, j)) << j;
        }
    }
    // The solid started more than 5 away from the second chart and must end less than 1 away.
    EXPECT_LT(DeltaE76(measured1.GetCol(solid), lab2.GetCol(solid)), 1.0);
    EXPECT_EQ(device1.GetColorType(), HLColorTypes::kCMYK);
}

TEST(HLTransferInksAndPaper, SpectraStaySpectral)
{
    using namespace HLTransferInksAndPaperTest;
    const Charts c = MakeCharts(true, false);
    HLMatrix device1 = c.device1, measured1 = c.spectra1;
    HLTransferInksAndPaper(device1, measured1, c.device2, c.spectra2, kPatchFullPrimary, -1, -1);
    // Spectral measurements keep their type, unlike in the black overprint correction, where they
    // come back as Lab.
    EXPECT_EQ(measured1.GetColorType(), c.spectra1.GetColorType());
    ASSERT_EQ(measured1.GetWidth(), c.spectra1.GetWidth());
    const int32_t solid = FindNearestColumn(c.device1, CMYK(100, 0, 0, 0), nullptr);
    EXPECT_LT(DeltaE76(measured1.GetCol(solid), c.spectra2.GetCol(solid)), 1.0);
}

TEST(HLTransferInksAndPaper, DeviceTypesAfterTheTransfer)
{
    using namespace HLTransferInksAndPaperTest;
    const Charts c = MakeCharts(false, true);
    // The same chart with its channels listed as K, C, M, Y becomes a neutral four-colour set.
    HLMatrix kcmy(4, c.device1.GetWidth(), HLColorTypes::kCMYK), kcmy2 = kcmy;
    for (int32_t j = 0; j < kcmy.GetWidth(); ++j)
        for (int32_t r = 0; r < 4; ++r) {
            // The index (r + 3) % 4 takes rows 0, 1, 2, 3 from channels 3, 0, 1, 2, which puts
            // black first. Both charts are turned the same way, so their patches still match.
            kcmy.GetRef(r, j) = c.device1.Get((r + 3) % 4, j);
            kcmy2.GetRef(r, j) = c.device2.Get((r + 3) % 4, j);
        }
    HLMatrix measured1 = c.Lab1();
    HLTransferInksAndPaper(kcmy, measured1, kcmy2, c.Lab2(), kPatchWhite, -1, -1);
    // The type becomes the generic four-colour one, since the solids no longer measure in the
    // order C, M, Y, K.
    EXPECT_EQ(kcmy.GetColorType(), HLMakeColorTypeCode('4', 'C', 'L', 'R'));
    // RGB data keep their type: the CMY patches without black, as RGB values.
    HLMatrix rgb1, lab1, rgb2, lab2;
    std::vector<int32_t> cmy;
    // Black is 0 in one of three levels, so 27 of the 81 patches are collected.
    for (int32_t j = 0; j < c.device1.GetWidth(); ++j)
        if (c.device1.Get(3, j) == 0)
            cmy.push_back(j);
    rgb1 = HLMatrix(3, static_cast<int32_t>(cmy.size()), HLColorTypes::kRGB);
    lab1 = HLMatrix(3, rgb1.GetWidth(), HLColorTypes::kLab);
    lab2 = lab1;
    const HLMatrix all1 = c.Lab1(), all2 = c.Lab2();
    for (size_t k = 0; k < cmy.size(); ++k) {
        // Ink 0 becomes 255 and ink 100 becomes 0, so the paper turns into RGB white and the three
        // solids into RGB black.
        for (int32_t r = 0; r < 3; ++r)
            rgb1.GetRef(r, static_cast<int32_t>(k)) = 255 - 2.55 * c.device1.Get(r, cmy[k]);
        lab1.SetCol(static_cast<int32_t>(k), all1.GetCol(cmy[k]));
        lab2.SetCol(static_cast<int32_t>(k), all2.GetCol(cmy[k]));
    }
    rgb2 = rgb1;
    HLTransferInksAndPaper(rgb1, lab1, rgb2, lab2, kPatchWhite, -1, -1);
    EXPECT_EQ(rgb1.GetColorType(), HLColorTypes::kRGB);
    // The paper of RGB data is the patch nearest to full white, not the one with zeros, so it is
    // looked up through the white of the type.
    const int32_t white = FindNearestColumn(rgb1, HLWhiteOfType(HLColorTypes::kRGB), nullptr);
    EXPECT_LT(DeltaE76(lab1.GetCol(white), lab2.GetCol(white)), 0.01);
}

TEST(HLTransferInksAndPaper, ErrorsKeepTheMeasurements)
{
    using namespace HLTransferInksAndPaperTest;
    const Charts c = MakeCharts(true, false);
    HLMatrix device1 = c.device1, measured1 = c.Lab1();
    const HLMatrix before = measured1;
    // Fewer measurements than patches in the second chart.
    const HLMatrix short2 = c.Lab2().GetSubMatrix(0, 0, 3, 10);
    EXPECT_THROW(HLTransferInksAndPaper(device1, measured1, c.device2, short2, kPatchFullPrimary, -1, -1), HLError);
    // The error has to come before the first write to the measurements, so a caller who catches it
    // still holds the old data.
    ExpectSameMatrix(measured1, before);
}

using HLColorTypes::kXYZ;

TEST(HLFindNearestByDifference, NearestAndStatistic)
{
    double distance = 0;
    // An empty set gives index 0 and the distance 1000000. The index alone does not tell this from
    // a real match, so the distance or the width has to be checked.
    EXPECT_EQ(HLFindNearestByDifference(HLMatrix(3, 0, kLab), HLVector(3, kLab, 50.0, 0.0, 0.0), &distance, 2), 0);
    EXPECT_EQ(distance, 1000000);

    HLMatrix lab(3, 4, kLab);
    const double values[4][3] = {{50, 10, 0}, {60, 0, 0}, {52, 0, 0}, {52, 0, 0}};
    for (int32_t j = 0; j < 4; ++j)
        lab.SetCol(j, HLVector(3, kLab, values[j]));
    // The differences are 10, 10, 2 and 2, and the first of the two equal patches is returned.
    EXPECT_EQ(HLFindNearestByDifference(lab, HLVector(3, kLab, 50.0, 0.0, 0.0), &distance, 2), 2);
    EXPECT_NEAR(distance, 2, 1e-12);
    // L* alone: the first patch has no difference.
    EXPECT_EQ(HLFindNearestByDifference(lab, HLVector(3, kLab, 50.0, 0.0, 0.0), nullptr, 16), 0);

    HLMatrix shifted = lab;
    shifted.GetRef(0, 1) += 3;
    const HLStatistic statistic = HLDifferenceStatistic(lab, shifted, 2);
    EXPECT_EQ(statistic.GetCount(), 4);
    // One of the four patches was moved by 3 in L* and the others not at all, which fixes both the
    // maximum and the minimum.
    EXPECT_NEAR(statistic.GetMax(), 3, 1e-12);
    EXPECT_NEAR(statistic.GetMin(), 0, 1e-12);
}

TEST(HLIsBlackDarkest, RichBlacksAgainstBlackAlone)
{
    // Black alone, then rich blacks measured as XYZ of the given Y, then an unexamined last patch.
    auto data = [](const std::vector<double>& richY, bool withSolid) {
        const int32_t n = static_cast<int32_t>(richY.size()) + 2;
        HLMatrix device(4, n, kCMYK), measured(3, n, kXYZ);
        device.Fill(0);
        // With 90 instead of 100 the chart has no solid of black alone to compare with; the third
        // case relies on that.
        device.SetCol(0, HLVector(4, kCMYK, 0.0, 0.0, 0.0, withSolid ? 100.0 : 90.0));
        measured.SetCol(0, HLVector(3, kXYZ, 3.0, 3.0, 3.0));
        int32_t j = 1;
        for (double y : richY) {
            device.SetCol(j, HLVector(4, kCMYK, 60.0, 50.0, 50.0, 100.0));
            measured.SetCol(j++, HLVector(3, kXYZ, y, y, y));
        }
        // This patch has Y 9, lighter than black alone with Y 3. If it were examined, it would
        // count against the black.
        device.SetCol(j, HLVector(4, kCMYK, 100.0, 100.0, 100.0, 100.0));
        measured.SetCol(j, HLVector(3, kXYZ, 9.0, 9.0, 9.0));
        return std::pair{device, measured};
    };
    // Against Y 3 for black alone, one lighter patch among six is tolerated, but one among two is
    // not. The third case also holds a lighter patch but lacks the solid, and the answer stays
    // true.
    const std::pair<std::vector<double>, bool> cases[] = {
        {{2, 2, 2, 2, 2}, true}, {{2, 2, 2, 2, 2, 4}, true}, {{2, 2, 2, 2, 4}, false}, {{2, 4}, true}};
    const bool expected[] = {true, true, true, false};
    for (size_t k = 0; k < 4; ++k) {
        const auto [device, measured] = data(cases[k].first, cases[k].second);
        EXPECT_EQ(HLIsBlackDarkest(device, measured), expected[k]) << k;
    }
    // Data without a black channel answer true as well.
    EXPECT_TRUE(HLIsBlackDarkest(HLMatrix(3, 1, HLColorTypes::kCMY), HLMatrix(3, 1, kXYZ)));
}

TEST(HLAppendGamutFaceNormals, CubeFaces)
{
    HLMatrix device(3, 8, HLColorTypes::kCMY), measured(3, 8, 0);
    for (int32_t j = 0; j < 8; ++j)
        for (int32_t c = 0; c < 3; ++c) {
            // Bit c of the patch index switches channel c: patch 5, binary 101, is 100/0/100. The
            // eight patches are the corners of the cube.
            device.GetRef(c, j) = (j >> c) & 1 ? 100 : 0;
            // Inverting the device values turns the cube around, so the paper measures 100/100/100
            // and more ink moves towards 0.
            measured.GetRef(c, j) = 100 - device.Get(c, j);
        }
    HLArray<HLVector> normals;
    // An entry is already there, to show that the six normals are appended and the old contents
    // kept. The loop below skips it with k + 1.
    normals.Add(HLVector(3, 0, 9.0, 9.0, 9.0));
    HLAppendGamutFaceNormals(normals, device, measured);
    ASSERT_EQ(normals.GetCount(), 7);
    const double expected[6][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    for (int32_t k = 0; k < 6; ++k)
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(normals[k + 1].At(c), expected[k][c], 1e-12) << k << " " << c;
}

TEST(HLIntPower, IntegerHelpersWrap)
{
    // Special cases: 0 to the power 0 is 0, a negative exponent gives 1, and overflow wraps at 32
    // bits, so 2^31 becomes INT32_MIN and 2^32 becomes 0.
    const int32_t powers[][3] = {{2, 10, 1024}, {5, 0, 1}, {0, 0, 0}, {-3, 3, -27}, {7, -2, 1}, {2, 31, INT32_MIN},
                                 {3, 1, 3}, {2, 32, 0}};
    for (const auto& p : powers)
        EXPECT_EQ(HLIntPower(p[0], p[1]), p[2]) << p[0] << "^" << p[1];
    EXPECT_EQ(HLIntPower(1, INT32_MAX), 1);
    EXPECT_EQ(HLIntAbs(-5), 5);
    // The positive counterpart of INT32_MIN does not fit into 32 bits, so the value comes back
    // unchanged and still negative.
    EXPECT_EQ(HLIntAbs(INT32_MIN), INT32_MIN);
    // Despite the name, a negative second argument reverses the sign of the first instead of
    // imposing its own: -3 becomes 3 and 4 becomes -4. Zero leaves the value alone.
    EXPECT_EQ(HLIntCopySign(-3, -1), 3);
    EXPECT_EQ(HLIntCopySign(-3, 0), -3);
    EXPECT_EQ(HLIntCopySign(4, -2), -4);
    HLArray<int32_t> values;
    for (int32_t v : {1, -2, 3})
        values.Add(v);
    EXPECT_EQ(HLSumOfCubes(values), 1 - 8 + 27);
    values.Add(2000);  // 8e9 wraps
    // The first three cubes add up to 20. 2000^3 = 8000000000 leaves 3705032704 modulo 2^32, and
    // the total 3705032724 reads as -589934572 when signed.
    EXPECT_EQ(HLSumOfCubes(values), static_cast<int32_t>(static_cast<uint32_t>(20) + 8000000000ull % 4294967296ull));
}

namespace {

// n one-channel patches whose value is their old index, with ids "p<index>" in the records.
HLMatrix IndexPatches(int32_t n, HLDataBase* records)
{
    HLMatrix m(1, n, HLColorTypes::kGray);
    for (int32_t i = 0; i < n; ++i) {
        // The value equals the old index, so a reordered matrix shows directly where each patch
        // came from, and the ids do the same for the records.
        m.GetRef(0, i) = i;
        if (records)
            records->SetString(HLString().Format("SAMPLE_ID/%d", i), HLString().Format("p%d", i));
    }
    return m;
}

// One call and its outcome. The length is an input and an output of the tool, so the value
// expected afterwards is kept apart from the one passed in.
struct LayoutCase {
    int32_t mode;
    int32_t length;
    int32_t n;
    std::vector<double> order;  // old index at each new position, -1 where no patch lands
    int32_t returned;
};

TEST(HLReorderChart, LayoutModesMovePatchesAndRecords)
{
    // On the grid 0 1 / 2 3 / 4 _, mode 6 mirrors each row, giving 1 0 / 3 2 / _ 4, and mode 7
    // reverses the order of the rows. Mode 4 reverses the padded grid, so the gap comes first,
    // while mode 1 reverses only the five patches.
    const LayoutCase cases[] = {
        {0, 2, 5, {0, 1, 2, 3, 4}, 2},
        {1, 2, 5, {4, 3, 2, 1, 0}, 2},
        // Row length 2, three rows: 0 1 / 2 3 / 4 _.
        {2, 2, 5, {0, 2, 4, 1, 3, -1}, 3},
        {2, -2, 5, {0, 2, 4, 1, 3, -1}, -3},
        {3, 2, 5, {4, 2, 0, -1, 3, 1}, 3},
        {4, 2, 5, {-1, 4, 3, 2, 1, 0}, 2},
        {5, 2, 5, {1, 3, -1, 0, 2, 4}, 3},
        {6, 2, 5, {1, 0, 3, 2, -1, 4}, 2},
        {7, 2, 5, {4, -1, 2, 3, 0, 1}, 2},
        // A negative length exchanges 3 with 5 and 6 with 7.
        {3, -2, 5, {1, 3, -1, 0, 2, 4}, -3},
        {6, -2, 5, {4, -1, 2, 3, 0, 1}, -2},
        // 12 patches in rows of 4, transposed: k goes to k / 4 + (k mod 4) * 3.
        {2, 4, 12, {0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11}, 3},
    };
    for (const LayoutCase& c : cases) {
        // The records are moved by the call, so each case needs a new set.
        HLDataBase records;
        const HLMatrix patches = IndexPatches(c.n, &records);
        int32_t length = c.length;
        HLMatrix result;
        HLReorderChart(result, patches, length, c.mode, &records);
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " length " << c.length);
        EXPECT_EQ(length, c.returned);
        ASSERT_EQ(result.GetWidth(), static_cast<int32_t>(c.order.size()));
        for (int32_t u = 0; u < result.GetWidth(); ++u) {
            const double old = c.order[u];
            // A position where no patch lands holds 0 in the matrix and an empty id in the
            // records. Patch 0 has the value 0 as well, so only the id tells the two apart.
            EXPECT_EQ(result.Get(0, u), old < 0 ? 0 : old) << u;
            EXPECT_EQ(records.GetString(HLString().Format("SAMPLE_ID/%d", u)),
                      old < 0 ? HLString() : HLString().Format("p%d", static_cast<int>(old)))
                << u;
        }
    }
}

TEST(HLReorderChart, DefaultLengthDuplicatesEmptyAndUnknownModes)
{
    // Length 0 takes the integer square root of n + 1 as the row length.
    for (const auto& [n, expectedLength, expectedWidth] : {std::tuple{99, 10, 100}, std::tuple{98, 9, 99}}) {
        int32_t length = 0;
        HLMatrix result;
        HLReorderChart(result, IndexPatches(n, nullptr), length, 4, nullptr);
        // For 99 patches the root of 100 gives rows of 10 and a padded width of 100. For 98 the
        // root of 99 is cut to 9, and 11 rows of 9 make 99.
        EXPECT_EQ(length, expectedLength);
        EXPECT_EQ(result.GetWidth(), expectedWidth);
        int32_t transposed = 0;
        HLReorderChart(result, IndexPatches(n, nullptr), transposed, 2, nullptr);
        // Transposing returns the former number of rows as the new length: 10 for 99 patches and
        // 11 for 98, rounded up for the last, partly filled row.
        EXPECT_EQ(transposed, (n + expectedLength - 1) / expectedLength);
    }
    // Mode 12 drops repeats within 1e-5 and leaves the records.
    HLMatrix repeated(1, 4, HLColorTypes::kGray);
    repeated.GetRef(0, 0) = 1;
    repeated.GetRef(0, 1) = 1.000001;
    repeated.GetRef(0, 2) = 2;
    repeated.GetRef(0, 3) = 1.001;
    HLDataBase records;
    records.SetString("SAMPLE_ID/1", "kept");
    int32_t length = 3;
    HLMatrix result;
    HLReorderChart(result, repeated, length, 12, &records);
    // 1.000001 lies within 1e-5 of 1 and is dropped, while 1.001 is far enough away to stay.
    ASSERT_EQ(result.GetWidth(), 3);
    EXPECT_EQ(result.Get(0, 1), 2);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(records.GetString("SAMPLE_ID/1"), HLString("kept"));
    // An empty matrix comes back as it is, whatever the mode, and the length stays.
    length = -7;
    HLReorderChart(result, HLMatrix(), length, 16, nullptr);
    // Mode 16 is unknown and raises below, but an empty matrix returns before the mode is looked
    // at.
    EXPECT_EQ(result.GetWidth(), 0);
    EXPECT_EQ(length, -7);
    // Unknown modes raise and keep the length.
    for (int32_t mode : {16, -1}) {
        length = 2;
        ExpectError([&] { HLReorderChart(result, IndexPatches(5, nullptr), length, mode, nullptr); }, UndefProc,
                    1947, "ColorTools");
        EXPECT_EQ(length, 2);
    }
}

}  // namespace

TEST(HLReorderChart, SortingAndStripModes)
{
    // CMYK blacks 0 .. 90 with ids; strips of three as the strip generator makes them.
    HLMatrix blacks(4, 10, kCMYK);
    blacks.Fill(0);
    HLDataBase records;
    HLDataBase* ids = records.GetSubDataBase("SAMPLE_ID", true);
    for (int32_t i = 0; i < 10; ++i) {
        blacks.GetRef(3, i) = 10.0 * i;
        // The id repeats the black value of its patch, "k30" for 30, so it can be followed when
        // the records are sorted.
        ids->InsertAt(i, HLString().Format("%d", i), HLString().Format("k%d", 10 * i));
    }
    auto blackRow = [](const HLMatrix& m) {
        std::vector<double> v;
        for (int32_t j = 0; j < m.GetWidth(); ++j)
            v.push_back(m.Get(3, j));
        return v;
    };
    HLMatrix result;
    int32_t length = 3;
    HLReorderChart(result, blacks, length, 11, &records);
    EXPECT_EQ(blackRow(result), (std::vector<double>{50, 10, 90, 40, 0, 80, 30, 70, 20, 60}));
    EXPECT_EQ(length, 3);
    EXPECT_EQ(ids->GetValueAt(0), HLString("k0"));  // strips leave the records alone

    // Priority: paper and the black solid before the midtones; the records move along.
    length = -3;
    HLReorderChart(result, blacks, length, 15, &records);
    // (equal distances: the smaller channel sum first).
    EXPECT_EQ(blackRow(result), (std::vector<double>{0, 10, 90, 20, 80, 30, 70, 40, 60, 50}));
    // Blacks are ranked by their distance to the nearer of 0 and 100: 10 and 90 are both 10 away,
    // 20 and 80 both 20, and 50 comes last. The negative length is left as it was.
    EXPECT_EQ(length, -3);
    EXPECT_EQ(ids->GetValueAt(1), HLString("k10"));

    // Channel orders: -2 (mode 9) by black here; mode 8 and 13 agree on single-ink data; the
    // random order (mode 10) and the optimisation order (14) are permutations.
    const HLMatrix shuffled = result;
    for (int32_t mode : {8, 9, 13, 10, 14}) {
        length = 3;
        HLReorderChart(result, shuffled, length, mode, nullptr);
        std::vector<double> row = blackRow(result);
        // Only the modes that sort by value must come out ascending. For the random and the
        // optimisation order, sorting the row afterwards shows merely that no patch was lost or
        // doubled.
        if (mode != 10 && mode != 14)
            EXPECT_TRUE(std::is_sorted(row.begin(), row.end())) << mode;
        std::sort(row.begin(), row.end());
        EXPECT_EQ(row, blackRow(blacks)) << mode;
        EXPECT_EQ(length, 3);
    }
    length = 3;
    HLReorderChart(result, shuffled, length, 14, nullptr);
    // Every patch is 50 from the middle in C, M and Y; the paper has the most channels at a corner.
    EXPECT_EQ(result.Get(3, 0), 0);
    // Black 50 is the middle of that channel too, so this patch has no channel near a corner and
    // comes last.
    EXPECT_EQ(result.Get(3, 9), 50);
}

TEST(HLGetColorSetSimilarity, CorrelationTimesAgreeingChanges)
{
    using HLColorTypes::kGray;
    using HLColorTypes::kLab;
    // With means of 33.3 and 66.7 the products of the deviations add up to 3333 and the squares of
    // each series to 6667, which gives the correlation 0.5.
    const HLMatrix a = ColorColumns(kGray, {{0}, {100}, {0}});
    const HLMatrix b = ColorColumns(kGray, {{0}, {100}, {100}});
    // Gray correlation 0.5 gives 2r - r^2 = 0.75; no change of b runs against a's.
    EXPECT_NEAR(HLGetColorSetSimilarity(a, b, false), 0.75, 1e-12);
    EXPECT_NEAR(HLGetColorSetSimilarity(a, b, true), 0.75, 1e-12);

    const HLMatrix two = ColorColumns(kLab, {{30, 10, -20}, {70, -5, 40}});
    EXPECT_NEAR(HLGetColorSetSimilarity(two, two, false), 1.0, 1e-12);
    const HLMatrix same = ColorColumns(kLab, {{50, 10, 10}, {50, 10, 10}, {50, 10, 10}});
    // Constant patches have no variation to correlate, so even a set compared with itself gives 0
    // and not 1.
    EXPECT_EQ(HLGetColorSetSimilarity(same, same, false), 0.0);
    // Every change reversed: the point reflection through (50, 0, 0).
    const HLMatrix forth = ColorColumns(kLab, {{30, 10, -20}, {70, -5, 40}, {55, 20, 5}});
    const HLMatrix back = ColorColumns(kLab, {{70, -10, 20}, {30, 5, -40}, {45, -20, -5}});
    // Each patch of the second set is 100 - L*, -a*, -b* of the first, for example 30 10 -20
    // becomes 70 -10 20. The result stops at 0 and does not turn negative.
    EXPECT_EQ(HLGetColorSetSimilarity(forth, back, false), 0.0);
    EXPECT_GT(HLGetColorSetSimilarity(forth, forth, true), 0.99);

    // Sets of different sizes, two patches against three here, have no patch by patch comparison
    // and give 0 instead of an error.
    EXPECT_EQ(HLGetColorSetSimilarity(two, forth, false), 0.0);
    HLMatrix unknown = forth;
    unknown.SetColorType(HLMakeColorTypeCode('z', 'z', 'z', 'z'));
    // A colour type the library cannot convert also gives 0 without raising, although the values
    // themselves are the same.
    EXPECT_EQ(HLGetColorSetSimilarity(unknown, forth, false), 0.0);
    // One patch: fewer than two grey values correlate to 0.
    const HLMatrix one = ColorColumns(kLab, {{50, 0, 0}});
    EXPECT_EQ(HLGetColorSetSimilarity(one, one, false), 0.0);
}
