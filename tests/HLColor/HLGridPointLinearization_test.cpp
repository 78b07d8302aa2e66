/*
 * Checks unevenly spaced grid positions and the two maps they define, from colour to grid
 * coordinate and back. Positions come either from built-in tables, chosen by size and partner
 * colour type, or from a histogram of samples, whose peaks become nodes that are then merged,
 * split or thinned to the wanted number. The last tests carry the positions into and out of
 * linearization curves. In all of them the positions run from 0 to 1, while colours use the range
 * of their channels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLGridPointLinearization.h"
#include "HLColor/HLLinearization.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTestSupport.h"

namespace {

void GridPointsExpect(const HLVector& p, const std::vector<double>& expected, double tolerance = 1e-12)
{
    // The size is asserted first so that the loop cannot read past the end of a shorter vector.
    ASSERT_EQ(p.GetDim(), static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(p.At(static_cast<int32_t>(i)), expected[i], tolerance) << "position " << i;
}

std::vector<double> GridPointsOf255(const std::vector<int32_t>& values)
{
    std::vector<double> v;
    for (int32_t x : values)
        v.push_back(x / 255.0);
    return v;
}

std::vector<double> GridPointsEvenly(int32_t n)
{
    std::vector<double> v;
    // The divisor n - 1 needs at least two points; five give steps of 0.25.
    for (int32_t i = 0; i < n; ++i)
        v.push_back(static_cast<double>(i) / (n - 1));
    return v;
}

// Samples of one colour type whose channel values are the given list, repeated.
HLMatrix GridPointsSamples(HLColorType type, int32_t channels, const std::vector<double>& values, int32_t repeat)
{
    HLMatrix m(channels, static_cast<int32_t>(values.size()) * repeat, type);
    for (int32_t r = 0; r < repeat; ++r)
        for (size_t j = 0; j < values.size(); ++j)
            for (int32_t c = 0; c < channels; ++c)
                m.GetRef(c, r * static_cast<int32_t>(values.size()) + static_cast<int32_t>(j)) = values[j];
    return m;
}

}  // namespace

TEST(HLLinearizeGridPoints, DefaultPositionsComeFromTheTablesBySizeAndPartner)
{
    HLLinearizeGridPoints lab(9, HLColorTypes::kCMYK, HLColorTypes::kLab);
    ASSERT_EQ(lab.GetPositionCount(), 4);
    EXPECT_EQ(lab.GetSrcDim(), 4);
    EXPECT_EQ(lab.GetDstType(0), HLColorTypes::kCMYK);
    const std::vector<double> cmy = GridPointsOf255({0, 26, 51, 77, 102, 140, 179, 217, 255});
    for (int32_t c = 0; c < 3; ++c)
        GridPointsExpect(lab.GetPositions(c), cmy);
    // With Lab as partner, black has a table of its own. With CMYK as partner, below, it shares
    // that of the other inks.
    GridPointsExpect(lab.GetPositions(3), GridPointsOf255({0, 26, 51, 77, 102, 153, 204, 230, 255}));
    EXPECT_EQ(lab.GetPositions(1).At(2), 0.2);

    HLLinearizeGridPoints ink(9, HLColorTypes::kCMYK, HLColorTypes::kCMYK);
    for (int32_t c = 0; c < 4; ++c)
        GridPointsExpect(ink.GetPositions(c), cmy);

    // There is no table for 12 points, so the positions fall back to even steps.
    HLLinearizeGridPoints even(12, HLColorTypes::kCMYK, HLColorTypes::kLab);
    for (int32_t c = 0; c < 4; ++c)
        GridPointsExpect(even.GetPositions(c), GridPointsEvenly(12), 1e-12);

    // 17 points: the 9-point table with the midpoints added.
    HLLinearizeGridPoints dense(17, HLColorTypes::kCMYK, HLColorTypes::kLab);
    const HLVector& p = dense.GetPositions(0);
    ASSERT_EQ(p.GetDim(), 17);
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_NEAR(p.At(2 * i), cmy[i], 1e-12);
    // The first midpoint lies between 0 and 26, at 13 / 255.
    EXPECT_NEAR(p.At(1), 13 / 255.0, 1e-12);

    // RGB has no table: even positions.
    HLLinearizeGridPoints rgb(5, HLColorTypes::kRGB, HLColorTypes::kLab);
    GridPointsExpect(rgb.GetPositions(2), GridPointsEvenly(5));
    // A single point cannot span the range from 0 to 1.
    EXPECT_EQ(Raised([] { HLLinearizeGridPoints(1, HLColorTypes::kCMYK, HLColorTypes::kLab); }).GetCode(),
              DimMismatch);
}

TEST(HLLinearizeGridPoints, DeLinearizeThenLinearizeReturnsTheInput)
{
    HLDeLinearizeGridPoints to(9, HLColorTypes::kCMYK, HLColorTypes::kLab);
    HLLinearizeGridPoints from(9, HLColorTypes::kCMYK, HLColorTypes::kLab);
    // A chosen position lands on its grid coordinate.
    HLVector node = to.DoTrafo(HLVector(4, HLColorTypes::kCMYK, 100 * 26 / 255.0, 20, 40, 60));
    // The nine nodes are 100 / 8 = 12.5 apart in grid space. Cyan is node 1 and gives 12.5,
    // magenta 20 is 51/255, node 2, and yellow 40 is 102/255, node 4. Black 60 is 153/255, node 5
    // in its own table, which gives 62.5.
    ExpectColor(node, HLColorTypes::kCMYK, {100.0 / 8, 200.0 / 8, 400.0 / 8, 500.0 / 8}, 1e-9);
    for (double x : {0.0, 3.0, 17.5, 50.0, 88.0, 100.0}) {
        // The channels run in different directions and include both ends, so a mix-up of channels
        // or a slip at 0 or 100 would show.
        HLVector in(4, HLColorTypes::kCMYK, x, 100 - x, x / 2, x);
        HLVector back = from.DoTrafo(to.DoTrafo(in));
        ExpectColor(back, HLColorTypes::kCMYK, {in.At(0), in.At(1), in.At(2), in.At(3)}, 1e-9);
    }
    HLVector in(4, HLColorTypes::kCMYK, 10, 20, 30, 40);
    to.DoTrafo(in);
    gAllocations = 0;
    gCountAllocations = true;
    double sum = 0;
    for (int32_t i = 0; i < 100; ++i)
        sum += from.DoTrafo(to.DoTrafo(in)).At(3);
    gCountAllocations = false;
    EXPECT_EQ(gAllocations, 0);
    // Each round trip returns the black value 40, so a hundred of them add up to 4000.
    EXPECT_NEAR(sum, 4000, 1e-6);
}

TEST(HLLinearizeGridPoints, GridCellEnclosesTheColour)
{
    HLLinearizeGridPoints t(9, HLColorTypes::kCMYK, HLColorTypes::kLab);
    HLVector low, high;
    t.GetGridCell(HLVector(4, HLColorTypes::kCMYK, 35, 20, 0, 100), low, high);
    // Cyan 35 lies between 30.2 and 40. Magenta 20 is itself a node, so both bounds coincide, as
    // they do for black at 100, while yellow at 0 gets the cell above it, up to 10.2.
    ExpectColor(low, HLColorTypes::kCMYK, {100 * 77 / 255.0, 20, 0, 100}, 1e-9);
    ExpectColor(high, HLColorTypes::kCMYK, {40, 20, 100 * 26 / 255.0, 100}, 1e-9);
}

TEST(HLLinearizeGridPoints, HistogramPlacesNodesWhereTheSamplesAre)
{
    // 200 samples, threshold sqrt(4 * 200 / 2) = 20: bins holding 25 samples count.
    const std::vector<double> values = {0, 20, 20, 40, 80, 100, 20, 40};
    HLMatrix samples = GridPointsSamples(HLColorTypes::kCMYK, 4, values, 25);
    HLLinearizeGridPoints raw;
    // A size of 0 keeps the peaks as they are found, with only the ends 0 and 1 added.
    raw.SetFromHistogram(0, samples, 4);
    EXPECT_EQ(raw.GetSrcType(), HLColorTypes::kCMYK);
    ASSERT_EQ(raw.GetPositionCount(), 4);
    // Bin of 20: trunc(0.2 * 256) = 51, of 40: 102, of 80: 204 (bins 0 and 255 are never inner nodes).
    GridPointsExpect(raw.GetPositions(0), {0, 51 / 255.0, 102 / 255.0, 204 / 255.0, 1});

    HLLinearizeGridPoints grown;
    // Five nodes are found and seven wanted, so two are inserted. The peaks themselves must
    // survive unmoved, and the order must stay strictly rising, since equal neighbours would leave
    // a cell without width.
    grown.SetFromHistogram(7, samples, 1);
    for (int32_t c = 0; c < 4; ++c) {
        const HLVector& p = grown.GetPositions(c);
        ASSERT_EQ(p.GetDim(), 7);
        EXPECT_EQ(p.At(0), 0);
        EXPECT_EQ(p.At(6), 1);
        for (int32_t i = 1; i < 7; ++i)
            EXPECT_LT(p.At(i - 1), p.At(i));
        for (double node : {51 / 255.0, 102 / 255.0, 204 / 255.0}) {
            bool found = false;
            for (int32_t i = 0; i < 7; ++i)
                found = found || p.At(i) == node;
            EXPECT_TRUE(found) << node;
        }
    }

    // Too few samples per bin: even positions.
    HLMatrix sparse = GridPointsSamples(HLColorTypes::kCMYK, 4, values, 1);
    HLLinearizeGridPoints even;
    even.SetFromHistogram(5, sparse, 0);
    GridPointsExpect(even.GetPositions(2), GridPointsEvenly(5), 1e-12);

    // The last argument has a limited range: 0, 1 and 4 are accepted above, 5 is refused.
    EXPECT_EQ(Raised([&] { even.SetFromHistogram(5, samples, 5); }).GetCode(), ArgErr);
}

TEST(HLLinearizeGridPoints, CloseNodesMergeBeforeGrowingAndShrinkingKeepsTheWidestSpread)
{
    // Bins 30, 33 and 153: the two close peaks and then the gap from 0 to the survivor fall below
    // half an even spacing, so both go before the largest gap (weighted towards 0.6) is split.
    HLMatrix close = GridPointsSamples(HLColorTypes::kCMYK, 4, {12, 13, 60}, 40);
    HLLinearizeGridPoints raw;
    raw.SetFromHistogram(0, close, 0);
    GridPointsExpect(raw.GetPositions(0), {0, 30 / 255.0, 33 / 255.0, 0.6, 1});
    HLLinearizeGridPoints merged;
    merged.SetFromHistogram(4, close, 0);
    // After merging, 0, 0.6 and 1 remain. The gap from 0 to 0.6 is the largest, and halving it
    // puts the fourth node at 0.3.
    GridPointsExpect(merged.GetPositions(0), {0, 0.3, 0.6, 1}, 1e-12);

    // Nodes at 0.2, 115/255, 0.6 and 0.8 stay; thinning to 4 removes the interior node whose
    // neighbours are closest, 0.6 and then 0.2.
    HLMatrix spread = GridPointsSamples(HLColorTypes::kCMYK, 4, {20, 45, 60, 80}, 40);
    HLLinearizeGridPoints fewer;
    fewer.SetFromHistogram(4, spread, 0);
    // The neighbours of 0.6 are 0.8 - 0.451 = 0.349 apart, the least of all, so it goes first.
    // Then those of 0.2 are 0.451 apart, against 0.6 for 115/255 and 0.549 for 0.8, so 0.2 goes
    // next.
    GridPointsExpect(fewer.GetPositions(0), {0, 115 / 255.0, 0.8, 1}, 1e-12);
}

TEST(HLLinearizeGridPoints, LinearizationCurvesMapIntoGridSpace)
{
    HLLinearizeGridPoints t(9, HLColorTypes::kCMYK, HLColorTypes::kLab);
    HLColorLinearization sampled(HLColorTypes::kCMYK);
    t.SampleToLinearization(sampled);
    EXPECT_EQ(sampled.GetChannelCount(), 4);
    EXPECT_EQ(sampled.GetCurve(3).GetForm(), 256);
    // Interpolate leads from grid coordinate to colour, so the sampled curve holds that direction;
    // InverseInterpolate, used below, is the way back.
    EXPECT_NEAR(sampled.GetCurve(3).Apply(0.5), t.GetPositions(3).Interpolate(0.5), 1e-3);

    // The identity curve becomes the colour-to-grid map.
    HLColorLinearization identity(HLColorTypes::kCMYK);
    // The curve set is changed in place, so it no longer holds the identity afterwards.
    t.SetFromLinearization(identity);
    for (double x : {0.0, 0.1, 26 / 255.0, 0.5, 0.9, 1.0})
        EXPECT_NEAR(identity.GetCurve(0).Apply(x), t.GetPositions(0).InverseInterpolate(x), 2e-3) << x;
    // At a node the result is exact, 1/8 for the first one, while the points between nodes need
    // the wider tolerance above.
    EXPECT_NEAR(identity.GetCurve(0).Apply(26 / 255.0), 1.0 / 8, 1e-9);
}

TEST(HLLinearizeGridPoints, FlatCurveCellGivesTheCellStartNotADivisionByZero)
{
    HLLinearizeGridPoints t(5, HLColorTypes::kRGB, HLColorTypes::kLab);
    HLColorLinearization set(HLColorTypes::kRGB);
    // Flat over the first half: the cells [0, 0.25] and [0.25, 0.5] have K(p[q+1]) = K(p[q]).
    std::vector<double> table(256);
    // The last entry is 0.2 + 128 / 128 * 0.8 = 1, so only the lower half is flat and the upper
    // end is still reached.
    for (int32_t j = 0; j < 256; ++j)
        table[j] = j < 128 ? 0.2 : 0.2 + (j - 127) / 128.0 * 0.8;
    set.GetCurve(0).SetValues(HLVector(256, 0, table.data()));
    t.SetFromLinearization(set);
    const HLCurveLinearization& k = set.GetCurve(0);
    for (double x : {0.0, 0.1, 0.3}) {
        double y = k.Apply(x);
        EXPECT_TRUE(std::isfinite(y));
        // In a flat cell the curve cannot tell where a colour lies, so the start of the cell is
        // returned: 0.1 gives 0 and 0.3 gives 0.25. Dividing by the zero rise would give a value
        // that is not finite.
        EXPECT_NEAR(y, x < 0.25 ? 0 : 0.25, 1e-3) << x;
    }
    EXPECT_NEAR(k.Apply(1.0), 1.0, 1e-9);
}
