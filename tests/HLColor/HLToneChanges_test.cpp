/*
 * Exercises the free functions that combine tone changes, pick patches out of measured charts,
 * estimate gammas and round axis ranges. Chart data comes as matrices with one patch per column
 * and one channel per row, and the selecting functions answer with column indices. The expected
 * values are therefore small enough to follow by hand, and the charts mix in duplicates, near
 * misses and patches that must be left out. The gamma tests use a small model class with
 * exchangeable curves, so the right exponent is known beforehand.
 */
#include "HLColor/HLToneChanges.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HLColor/HLColors.h"
#include "HLMath/HLTrafo.h"
#include "HLCore/HLError.h"
#include "HLTestSupport.h"

TEST(HLToneChanges, CombineAndSplit)
{
    struct Case
    {
        double a, b, expected;
    };
    // Same signs combine multiplicatively, mixed signs offset; beyond 100 both are scaled first.
    const Case cases[] = {{10, 10, 19},       {-10, -10, -19}, {10, -10, 0},   {20, -10, 100.0 / 9},
                          {-10, 20, 100.0 / 9}, {150, 50, 150}, {-20, 10, -10}, {0, 0, 0}};
    // Equal signs: 10 and 10 give 10 + 10 - 10 * 10 / 100 = 19. Mixed signs: 20 and -10 give 10 /
    // 0.9 = 100/9 in either order, while -20 and 10 stay at the plain sum of -10, so the rule is
    // not symmetric about zero. For 150 and 50, scaling to 100 and 33.3 combines to 100, and
    // scaling back gives 150.
    for (const Case& c : cases)
        EXPECT_NEAR(HLCombinePercentChange(c.a, c.b), c.expected, 1e-9) << c.a << " " << c.b;

    double b = 0, c = 0;
    // The inverse of combining: the parts are returned through the last two arguments, and two
    // equal parts of 10 make up 19.
    HLSplitPercentChange(19, 1, 1, b, c);
    EXPECT_NEAR(b, 10, 1e-9);
    EXPECT_NEAR(c, 10, 1e-9);
    // Unequal weights split unequally and still combine to the total.
    HLSplitPercentChange(50, 0.7, 0.3, b, c);
    EXPECT_NEAR(b / c, 0.7 / 0.3, 1e-9);
    // The parts add up to more than the total, about 39.7 + 17.0, because combining takes their
    // product off again.
    EXPECT_NEAR(HLCombinePercentChange(b, c), 50, 1e-9);
    // No real split: both parts 0.
    HLSplitPercentChange(400, 1, 1, b, c);
    // Two equal parts t would need 2t - t^2 / 100 = 400, but the left side never exceeds 100.
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
}

TEST(HLFindChannelRamp, OrderedRampsWithThePaper)
{
    using HLColorTypes::kCMY;
    // Column 1 is the paper and column 3 repeats column 0. Column 2 has a trace of magenta, 0.005,
    // that still counts as none, while the 1 in column 5 makes it a two-ink patch.
    const double values[][3] = {{50, 0, 0}, {0, 0, 0}, {20, 0.005, 0}, {50, 0, 0}, {0, 30, 0}, {20, 1, 0}, {100, 0, 0}};
    HLMatrix data(3, 7, kCMY);
    for (int32_t j = 0; j < 7; ++j)
        data.SetCol(j, HLVector(3, kCMY, values[j][0], values[j][1], values[j][2]));
    // The indices come back sorted by the channel's value, not by position. Equal values keep
    // their column order, so 0 stands before 3.
    const HLArray<int32_t> all = HLFindChannelRamp(data, 0, false);
    const int32_t expectAll[] = {1, 2, 0, 3, 6};
    ASSERT_EQ(all.GetCount(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(all[i], expectAll[i]) << i;
    // With the last argument true, a repeated value keeps its first column only, so 3 drops out.
    const HLArray<int32_t> unique = HLFindChannelRamp(data, 0, true);
    const int32_t expectUnique[] = {1, 2, 0, 6};
    ASSERT_EQ(unique.GetCount(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(unique[i], expectUnique[i]) << i;
    // The paper belongs to every ramp.
    const HLArray<int32_t> magenta = HLFindChannelRamp(data, 1, true);
    ASSERT_EQ(magenta.GetCount(), 2);
    EXPECT_EQ(magenta[0], 1);
    EXPECT_EQ(magenta[1], 4);
    const HLArray<int32_t> yellow = HLFindChannelRamp(data, 2, false);
    // No patch carries yellow, so the paper is alone in its ramp.
    ASSERT_EQ(yellow.GetCount(), 1);
    EXPECT_EQ(yellow[0], 1);
    // Channel 3 does not exist in three-row data. The answer is an empty list, not an error.
    EXPECT_EQ(HLFindChannelRamp(data, 3, false).GetCount(), 0);
}

TEST(HLToneChanges, CombinePercentChangesWorksChannelByChannelAndRGBAsCMY)
{
    // Red over green in RGB: as CMY (0, 100, 100) over (100, 0, 100), which is black.
    const HLVector black = HLCombinePercentChanges(HLVector(3, HLColorTypes::kRGB, 255, 0, 0),
                                                   HLVector(3, HLColorTypes::kRGB, 0, 255, 0));
    EXPECT_EQ(black.GetColorType(), HLColorTypes::kRGB);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(black.At(i), 0, 1e-9) << i;
    // CMYK stays CMYK; the second colour is converted to the first one's type.
    const HLVector cmyk = HLCombinePercentChanges(HLVector(4, HLColorTypes::kCMYK, 10, 50, 0, -10),
                                                  HLVector(4, HLColorTypes::kCMYK, 10, 50, 30, -10));
    EXPECT_EQ(cmyk.GetColorType(), HLColorTypes::kCMYK);
    // Per channel: 10 with 10 gives 19, 50 with 50 gives 75, 0 with 30 gives 30, and -10 with -10
    // gives -19. Negative changes are allowed in CMYK vectors.
    const double expected[4] = {19, 75, 30, -19};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(cmyk.At(i), expected[i], 1e-9) << i;
    const HLVector overCMY = HLCombinePercentChanges(HLVector(3, HLColorTypes::kCMY, 20, 0, 0),
                                                     HLVector(3, HLColorTypes::kRGB, 255, 127.5, 255));
    // The RGB colour becomes CMY (0, 50, 0) first, so each channel meets a zero and the larger
    // value passes through.
    EXPECT_EQ(overCMY.GetColorType(), HLColorTypes::kCMY);
    EXPECT_NEAR(overCMY.At(0), 20, 1e-6);
    EXPECT_NEAR(overCMY.At(1), 50, 1e-6);
    EXPECT_NEAR(overCMY.At(2), 0, 1e-6);
}

TEST(HLPatchesOnSegment, FindsPatchesWithinTheSegment)
{
    HLMatrix data(4, 4, HLColorTypes::kCMYK);
    data.Fill(0);
    const double c[4] = {0, 50, 100, 50};
    for (int32_t j = 0; j < 4; ++j)
        data.GetRef(0, j) = c[j];
    // Patch 3 repeats the cyan of patch 1 but lies 0.02 off the line, just too far to count.
    data.GetRef(1, 3) = 0.02;
    // The segment starts at cyan 1 instead of 0, so the paper in column 0 lies on the same line
    // but before its start. The far end, 100, is included.
    const HLVector from(4, HLColorTypes::kCMYK, 1, 0, 0, 0), to(4, HLColorTypes::kCMYK, 100, 0, 0, 0);
    const HLArray<int32_t> on = HLPatchesOnSegment(data, from, to);
    ASSERT_EQ(on.GetCount(), 2);
    EXPECT_EQ(on[0], 1);
    EXPECT_EQ(on[1], 2);
    // Within 0.01 of the segment still counts; the reversed segment finds the same patches.
    data.GetRef(1, 3) = 0.009;
    EXPECT_EQ(HLPatchesOnSegment(data, to, from).GetCount(), 3);
    // A segment without length has no direction to measure along and finds nothing.
    EXPECT_EQ(HLPatchesOnSegment(data, from, from).GetCount(), 0);
    // The end points have three components but the data has four rows.
    EXPECT_EQ(Raised([&] { HLPatchesOnSegment(data, HLVector(3, 0), HLVector(3, 0, 1.0)); }).GetCode(), DimMismatch);
}

namespace {

// RGB to XYZ through a per-channel curve and the sRGB primaries (D65).
class CurveToXYZ : public HLTrafo
{
public:
    // The curve maps 0 to 1 onto linear light and is shared by all three channels. It is a plain
    // function pointer, so a lambda with captures cannot be passed.
    explicit CurveToXYZ(double (*curve)(double)) : curve_(curve) {}
    int32_t GetSrcDim() const override { return 3; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLColorType GetSrcType() const override { return HLColorTypes::kRGB; }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kXYZ; }
    HLVector DoTrafo(const HLVector& in) override
    {
        // Rows are X, Y and Z, columns red, green and blue. The rows sum to 95.05, 100 and 108.90,
        // the white for full input.
        static const double m[3][3] = {
            {41.24, 35.76, 18.05}, {21.26, 71.52, 7.22}, {1.93, 11.92, 95.05}};
        double linear[3];
        for (int32_t c = 0; c < 3; ++c)
            linear[c] = curve_(in.At(c) / 255);
        HLVector out(3, HLColorTypes::kXYZ);
        for (int32_t r = 0; r < 3; ++r)
            out[r] = m[r][0] * linear[0] + m[r][1] * linear[1] + m[r][2] * linear[2];
        return out;
    }

private:
    double (*curve_)(double);
};

double Gamma22(double u) { return std::pow(u, 2.2); }
double SRGBCurve(double u) { return u <= 0.04045 ? u / 12.92 : std::pow((u + 0.055) / 1.055, 2.4); }
// Ignores its input, so there is no slope from which a gamma could be read.
double Flat(double) { return 0.5; }

}  // namespace

TEST(HLEstimateGamma, ModelsAndData)
{
    CurveToXYZ power(Gamma22), srgb(SRGBCurve), flat(Flat);
    const HLVector g = HLEstimateModelGamma(&power), s = HLEstimateModelGamma(&srgb), f = HLEstimateModelGamma(&flat);
    for (int32_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(g.At(c), 2.2, 1e-9);
        // The sRGB curve has a linear start and an offset, so no single power fits it exactly.
        // This is the effective exponent, close to 2.2 but distinct from it.
        EXPECT_NEAR(s.At(c), 2.19273, 5e-6);
        EXPECT_EQ(f.At(c), 2);
    }

    // Data: greys between 10 and 245 count; one grey measured at the black (flare) has no
    // logarithm and is skipped instead of spoiling the mean.
    HLMatrix device(3, 6, HLColorTypes::kRGB), measured(3, 6, HLColorTypes::kXYZ);
    // 0 and 255 fall outside the range that counts. 51, 102 and 204 are 0.2, 0.4 and 0.8 of full
    // scale, and 30 is the flare patch.
    const double greys[6] = {0, 255, 51, 102, 204, 30};
    for (int32_t j = 0; j < 6; ++j) {
        const HLVector rgb(3, HLColorTypes::kRGB, greys[j], greys[j], greys[j]);
        device.SetCol(j, rgb);
        // Patch 5 is measured as if the device had shown black, although its device value is 30.
        measured.SetCol(j, power.DoTrafo(j == 5 ? HLVector(3, HLColorTypes::kRGB) : rgb));
    }
    const HLVector data = HLEstimateDataGamma(device, measured);
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_NEAR(data.At(c), 2.2, 1e-9) << c;
    // Without a grey every channel gets 2.
    const HLVector none = HLEstimateDataGamma(device.GetSubMatrix(0, 0, 3, 2), measured.GetSubMatrix(0, 0, 3, 2));
    // The first two columns are only the 0 and 255 patches, so the mean has nothing to work with.
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_EQ(none.At(c), 2);
}

TEST(HLPushFromCenter, AwayFromTheMiddle)
{
    using HLColorTypes::kCMYK;
    const struct
    {
        HLVector in;
        double distance;
        HLVector out;
    } cases[] = {{HLVector(4, kCMYK, 60.0, 50.0, 50.0, 50.0), 10, HLVector(4, kCMYK, 70.0, 50.0, 50.0, 50.0)},
                 {HLVector(4, kCMYK, 50.0, 50.0, 50.0, 50.0), 0.1, HLVector(4, kCMYK, 45.0, 45.0, 45.0, 45.0)},
                 {HLVector(4, kCMYK, 95.0, 50.0, 50.0, 50.0), 10, HLVector(4, kCMYK, 100.0, 50.0, 50.0, 50.0)},
                 {HLVector(4, kCMYK, 20.0, 30.0, 50.0, 50.0), 0, HLVector(4, kCMYK, 20.0, 30.0, 50.0, 50.0)}};
    // The table covers a plain push (60 moves to 70), the exact middle, which has no direction and
    // goes down to 45 in all channels even for a distance of 0.1, a push to 105 that is held at
    // 100, and a distance of 0 that changes nothing.
    for (const auto& c : cases) {
        const HLVector r = HLPushFromCenter(c.in, c.distance);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR(r.At(i), c.out.At(i), 1e-9) << c.in.At(0) << " " << c.distance << " " << i;
    }
}

TEST(HLRoundAxisRange, EndsOnSteps)
{
    // Both limits are input and output. Starting from 0 to 40, the values -7 and 38 widen the
    // range to the multiples of 15 around them, -15 and 45.
    double low = 0, high = 40;
    EXPECT_EQ(HLRoundAxisRange(HLVector(3, 0, -7.0, 12.0, 38.0), low, high), 3);
    EXPECT_EQ(low, -15);
    EXPECT_EQ(high, 45);
    // Steps of 10 from the start for a wide range: the top value's next step beyond it.
    low = 0;
    // The limits must be set again because the first call overwrote them. Although 93 already lies
    // within 0 to 100, the top moves on to 110.
    high = 100;
    EXPECT_EQ(HLRoundAxisRange(HLVector(2, 0, 20.0, 93.0), low, high), 2);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 110);
}

TEST(HLSegmentPositions, DeviceAndMeasuredPositionsAlongTheSegment)
{
    using HLColorTypes::kCMYK;
    using HLColorTypes::kLab;
    // Cyan 50, 0 (paper), 100, 25 and a two-ink patch off the segment.
    HLMatrix device(4, 5, kCMYK), measured(3, 5, kLab);
    device.Fill(0);
    measured.Fill(0);
    const double cyan[5] = {50, 0, 100, 25, 50}, lightness[5] = {60, 100, 40, 80, 50};
    for (int32_t j = 0; j < 5; ++j) {
        device.GetRef(0, j) = cyan[j];
        measured.GetRef(0, j) = lightness[j];
    }
    // Adds magenta to the last patch, which takes it off the pure cyan segment and leaves four
    // patches to place.
    device.GetRef(1, 4) = 50;
    const HLVector paper(4, kCMYK, 0.0, 0.0, 0.0, 0.0), solid(4, kCMYK, 100.0, 0.0, 0.0, 0.0);
    const HLMatrix positions = HLSegmentPositions(device, measured, paper, solid);
    ASSERT_EQ(positions.GetHeight(), 2);
    ASSERT_EQ(positions.GetWidth(), 4);
    // Columns are sorted by device position, so the patches come in the order 1, 3, 0, 2. The
    // measured position is the share of the lightness drop from 100 to 40: lightness 80 gives 20 /
    // 60 = 1/3, where the device position is 0.25.
    const double x[4] = {0, 0.25, 0.5, 1}, y[4] = {0, 1.0 / 3, 2.0 / 3, 1};
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(positions.Get(0, k), x[k], 1e-12) << k;
        EXPECT_NEAR(positions.Get(1, k), y[k], 1e-12) << k;
    }
    // No patch at an end, or one patch nearest both ends: nothing to place.
    const HLVector magenta(4, kCMYK, 0.0, 100.0, 0.0, 0.0);
    EXPECT_EQ(HLSegmentPositions(device, measured, paper, magenta).GetWidth(), 0);
    // This end is within 0.01 of the paper, so the paper patch is the nearest one to both ends and
    // no distance is left to divide by.
    const HLVector nearPaper(4, kCMYK, 0.0, 0.0, 0.0, 0.005);
    EXPECT_EQ(HLSegmentPositions(device, measured, paper, nearPaper).GetWidth(), 0);
}
