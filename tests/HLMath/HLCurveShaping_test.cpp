/*
 * Checks the curve-shaping functions on small curves whose results are fixed in advance. Curve
 * turns a list into a vector, and ExpectCurve compares the dimension before the samples, so a
 * result of the wrong length never indexes past the expected list. The clamp functions are held to
 * the same limits as the bounds functions, and the row version to the results of the single curve.
 */
#include "HLMath/HLCurveShaping.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

HLVector Curve(std::vector<double> values)
{
    return HLVector(static_cast<int32_t>(values.size()), 0, values.data());
}

void ExpectCurve(const HLVector& v, std::vector<double> expected)
{
    ASSERT_EQ(v.GetDim(), static_cast<int32_t>(expected.size()));
    for (int32_t i = 0; i < v.GetDim(); ++i)
        EXPECT_NEAR(v.Get(i), expected[static_cast<size_t>(i)], 1e-12) << i;
}

}  // namespace

TEST(HLCurveShaping, RaisePeak)
{
    // The results equal the input times target over maximum: 6 / 4 = 1.5 turns 2 into 3, and 5 / 4
    // = 1.25 turns 2 into 2.5.
    ExpectCurve(RaisePeak(Curve({0, 2, 4, 2, 0}), 6), {0, 3, 6, 3, 0});
    ExpectCurve(RaisePeak(Curve({4, 2, 0}), 5), {5, 2.5, 0});
    ExpectCurve(RaisePeak(Curve({1, 3, 3}), 3), {1, 3, 3});
    EXPECT_EQ(RaisePeak(HLVector(), 1).GetDim(), 0);
}

TEST(HLCurveShaping, Bounds)
{
    double low = 0, high = 0;
    MiddleValueBounds(0, 1, 1, 0, 0.5, true, low, high);
    EXPECT_DOUBLE_EQ(low, 0.75);
    EXPECT_DOUBLE_EQ(high, 1.5);
    // The assignments run before the call and still pass low and high themselves. With false the
    // range they hold counts too: 0.9 to 1.2 lies inside 0.75 to 1.5 and so survives.
    MiddleValueBounds(0, 1, 1, 0, 0.5, false, low = 0.9, high = 1.2);
    EXPECT_DOUBLE_EQ(low, 0.9);
    EXPECT_DOUBLE_EQ(high, 1.2);
    EXPECT_DOUBLE_EQ(ClampMiddleValue(0, 1, 5, 1, 0, 0.5), 1.5);

    HLVector lo, hi;
    MiddleValueBoundsVectors(lo, hi, Curve({0}), Curve({1}), Curve({1}), Curve({0}), Curve({0.5}));
    EXPECT_DOUBLE_EQ(lo.Get(0), 0.75);
    EXPECT_DOUBLE_EQ(hi.Get(0), 1.5);

    PredictionBounds(0, 0, 0, 1, true, low, high);
    EXPECT_DOUBLE_EQ(low, -1);
    EXPECT_DOUBLE_EQ(high, 1.0 / 3);
    EXPECT_DOUBLE_EQ(ClampBetweenPredictions(0, 0, 1, 0, 1), 1.0 / 3);
}

TEST(HLCurveShaping, SmoothCurve)
{
    ExpectCurve(SmoothCurve(Curve({0, 1, 0, 1, 0})), {0, 1.0 / 3, 2.0 / 3, 1.0 / 3, 0});
    ExpectCurve(SmoothCurve(Curve({0, 0, 0})), {0, 0, 0});
    ExpectCurve(SmoothCurve(Curve({3, 1})), {3, 1});
    ExpectCurve(SmoothCurve(Curve({0, 1, 2, 3, 4, 5})), {0, 1, 2, 3, 4, 5});
    // A monotone curve with one sample off its neighbours' predictions is pulled into range.
    HLVector bumped = SmoothCurve(Curve({0, 1, 2, 6, 4, 5}));
    EXPECT_LT(bumped.Get(3), 6);

    HLMatrix rows(2, 5);
    const double values[2][5] = {{0, 1, 0, 1, 0}, {0, 1, 2, 3, 4}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 5; ++c)
            rows.GetRef(r, c) = values[r][c];
    HLMatrix smooth = SmoothRows(rows);
    EXPECT_NEAR(smooth.Get(0, 1), 1.0 / 3, 1e-12);
    EXPECT_DOUBLE_EQ(smooth.Get(1, 3), 3);
    HLMatrix narrow(1, 2);
    narrow.Fill(7);
    // Two columns leave nothing to smooth, so the result shares the input's storage.
    EXPECT_TRUE(SmoothRows(narrow).SharesBlockWith(narrow));
}
