/*
 * Checks the functions that sample transforms to get derivatives, ramp curves and difference
 * statistics. StatisticsTestTrafo wraps a small formula whose results can be worked out by hand
 * and keeps the inputs it was given, which lets tests check the sampled points as well as the
 * results. A plain HLTrafo serves as the identity to compare against. The random test copies the
 * shared generator before the call and replays the same draws to predict each point.
 */
#include "HLMath/HLTrafoStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "HLMath/HLEvaluate.h"
#include "HLMath/HLMathTestSupport.h"
#include "HLCore/HLRandom.h"
#include "HLMath/HLTrafo.h"
#include "HLTestSupport.h"

namespace {

// A two-input transform given by a function, that records every input it sees.
class StatisticsTestTrafo : public HLTrafo
{
public:
    // f reads two inputs and writes straight into the output vector, so it may set at most dstDim
    // values.
    StatisticsTestTrafo(int32_t dstDim, std::function<void(const double*, double*)> f) : dstDim_(dstDim), f_(f) {}
    int32_t GetSrcDim() const override { return 2; }
    int32_t GetDstDim(int32_t) const override { return dstDim_; }
    HLVector DoTrafo(const HLVector& in) override
    {
        seen.push_back(in);
        HLVector out(dstDim_, 0);
        double x[2] = {in.Get(0), in.Get(1)};
        f_(x, out.GetData());
        return out;
    }
    std::vector<HLVector> seen;

private:
    int32_t dstDim_;
    std::function<void(const double*, double*)> f_;
};

// Column c of a derivative matrix holds the change of each output with respect to input c.
void ExpectColumn(const HLMatrix& m, int32_t c, std::initializer_list<double> values, double tolerance)
{
    ExpectNear(m.GetCol(c), Vec(values), tolerance);
}

}  // namespace

TEST(HLTrafoStatistics, DerivativeMatrixStepsInsideTheUnitRange)
{
    StatisticsTestTrafo linear(3, [](const double* x, double* y) {
        y[0] = 2 * x[0];
        y[1] = x[0] + x[1];
        y[2] = 0;
    });
    // Three outputs and two inputs give three rows and two columns.
    HLMatrix d = TrafoDerivativeMatrix(linear, 0.01, Vec({0.2, 0.5}));
    ASSERT_EQ(d.GetHeight(), 3);
    ASSERT_EQ(d.GetWidth(), 2);
    EXPECT_EQ(d.GetColorType(), 0u);
    ExpectColumn(d, 0, {2, 1, 0}, 1e-9);
    ExpectColumn(d, 1, {0, 1, 0}, 1e-9);
    // Clears the inputs of the first call so that the indices below count from the second one.
    linear.seen.clear();
    // 0.995 + 0.01 would leave the unit range, so this channel steps to 0.985. The quotient must
    // then be divided by the negative step, or the 2 would come out as -2.
    d = TrafoDerivativeMatrix(linear, 0.01, Vec({0.995, 0.5}));
    ExpectColumn(d, 0, {2, 1, 0}, 1e-9);
    // The first channel was stepped down, the second up.
    ASSERT_EQ(linear.seen.size(), 3u);
    EXPECT_NEAR(linear.seen[1].Get(0), 0.985, 1e-12);
    EXPECT_NEAR(linear.seen[2].Get(1), 0.51, 1e-12);

    StatisticsTestTrafo curved(2, [](const double* x, double* y) {
        y[0] = x[0] * x[0];
        y[1] = std::sin(x[1]);
    });
    d = TrafoDerivativeMatrix(curved, 0.01, Vec({0.3, 0.4}));
    // The forward quotient of x^2 at 0.3 is 2 x 0.3 + 0.01 = 0.61, not the exact derivative 0.6.
    ExpectColumn(d, 0, {0.61, 0}, 1e-9);
    ExpectColumn(d, 1, {0, 0.91910}, 1e-5);
    // The backward quotient of x^2 at 0.995 is 2 x 0.995 - 0.01.
    d = TrafoDerivativeMatrix(curved, 0.01, Vec({0.995, 0.4}));
    EXPECT_NEAR(d.Get(0, 0), 1.98, 1e-9);
}

TEST(HLTrafoStatistics, RampCurve)
{
    HLTrafo identity;
    // The curve runs from 0 at the start point to 1 at the end point.
    ExpectNear(TrafoRampCurve(identity, Vec({0, 0}), Vec({1, 0}), 5), Vec({0, 0.25, 0.5, 0.75, 1}), 1e-12);
    // Equal images give a total length of 0. The result has to be exact zeros, so nothing may be
    // divided by that length.
    StatisticsTestTrafo constant(3, [](const double*, double* y) { y[0] = y[1] = y[2] = 7; });
    ExpectNear(TrafoRampCurve(constant, Vec({0, 0}), Vec({1, 1}), 5), Vec({0, 0, 0, 0, 0}), 0);
    // A single point is the start point, which lies at 0.
    ExpectNear(TrafoRampCurve(identity, Vec({0, 0}), Vec({1, 0}), 1), Vec({0}), 0);
    // A ramp whose images bunch towards the end: x^2 along the first channel.
    StatisticsTestTrafo square(1, [](const double* x, double* y) { y[0] = x[0] * x[0]; });
    // The inputs 0, 0.5 and 1 map to 0, 0.25 and 1.
    ExpectNear(TrafoRampCurve(square, Vec({0, 0}), Vec({1, 0}), 3), Vec({0, 0.25, 1}), 1e-12);
}

TEST(HLTrafoStatistics, DifferenceAndErrorStatistics)
{
    StatisticsTestTrafo twice(2, [](const double* x, double* y) {
        y[0] = 2 * x[0];
        y[1] = 2 * x[1];
    });
    HLTrafo identity;
    const HLMatrix data = Columns(2, {{0, 0}, {3, 4}, {0.3, 0.4}});

    HLStatistic self = TrafoDifferenceStatistic(twice, twice, data);
    EXPECT_EQ(self.GetCount(), 3);
    EXPECT_EQ(self.GetMax(), 0);

    // Twice x minus x is x, so the differences are the lengths of the columns: 0, 5 and 0.5, with
    // sum 5.5.
    HLStatistic s = TrafoDifferenceStatistic(twice, identity, data);
    EXPECT_EQ(s.GetCount(), 3);
    EXPECT_NEAR(s.GetMax(), 5, 1e-12);
    EXPECT_EQ(s.GetMaxIndex(), 1);
    EXPECT_NEAR(s.GetSum(), 5.5, 1e-12);

    // The doubled data is (0, 0), (6, 8), (0.6, 0.8). Only the first column misses its target, by
    // 1.
    const HLMatrix target = Columns(2, {{0, 1}, {6, 8}, {0.6, 0.8}});
    s = TrafoErrorStatistic(twice, data, target);
    EXPECT_EQ(s.GetCount(), 3);
    EXPECT_NEAR(s.GetMax(), 1, 1e-12);
    EXPECT_EQ(s.GetMaxIndex(), 0);
    EXPECT_NEAR(s.GetMin(), 0, 1e-12);

    EXPECT_EQ(TrafoErrorStatistic(twice, HLMatrix(2, 0), HLMatrix(2, 0)).GetCount(), 0);
    // Without samples there is no largest one, and its index is -1.
    EXPECT_EQ(TrafoErrorStatistic(twice, HLMatrix(2, 0), HLMatrix(2, 0)).GetMaxIndex(), -1);

    // A differing number of columns raises IndexError, a differing number of rows DimMismatch.
    EXPECT_EQ(Raised([&] { TrafoErrorStatistic(twice, data, Columns(2, {{0, 0}})); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { TrafoErrorStatistic(twice, data, Columns(3, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}})); })
                  .GetCode(),
              DimMismatch);
    StatisticsTestTrafo three(3, [](const double*, double* y) { y[0] = y[1] = y[2] = 0; });
    EXPECT_EQ(Raised([&] { TrafoDifferenceStatistic(twice, three, data); }).GetCode(), DimMismatch);
}

TEST(HLTrafoStatistics, DifferenceOnSegment)
{
    StatisticsTestTrafo twice(2, [](const double* x, double* y) {
        y[0] = 2 * x[0];
        y[1] = 2 * x[1];
    });
    HLTrafo identity;
    // The points 0, 0.5 and 1 along the first channel differ by just those amounts: sum 1.5,
    // largest at index 2.
    HLStatistic s = TrafoDifferenceOnSegment(twice, identity, Vec({0, 0}), Vec({1, 0}), 3);
    EXPECT_EQ(s.GetCount(), 3);
    EXPECT_NEAR(s.GetSum(), 1.5, 1e-12);
    EXPECT_NEAR(s.GetMax(), 1, 1e-12);
    EXPECT_EQ(s.GetMaxIndex(), 2);
    // One point is the start point.
    twice.seen.clear();
    s = TrafoDifferenceOnSegment(twice, identity, Vec({0.5, 0}), Vec({1, 0}), 1);
    EXPECT_EQ(s.GetCount(), 1);
    EXPECT_NEAR(s.GetMax(), 0.5, 1e-12);
}

TEST(HLTrafoStatistics, DifferenceRandomDrawsFromTheSharedGenerator)
{
    StatisticsTestTrafo recorder(2, [](const double* x, double* y) {
        y[0] = x[0];
        y[1] = x[1];
    });
    HLTrafo identity;
    const HLVector a = Vec({0, 0});
    const HLVector b = Vec({1, 2});
    // The copy must be taken before the call. Drawing from it leaves the shared generator alone.
    HLRandom expected = HLEvaluatorRandom();  // the same sequence from here on
    HLStatistic s = TrafoDifferenceRandom(recorder, identity, a, b, 1000);
    EXPECT_EQ(s.GetCount(), 1000);
    EXPECT_EQ(s.GetMax(), 0);
    ASSERT_EQ(recorder.seen.size(), 1000u);
    double low[2] = {10, 10}, high[2] = {-10, -10};
    for (size_t i = 0; i < recorder.seen.size(); ++i) {
        const HLVector& p = recorder.seen[i];
        for (int32_t j = 0; j < 2; ++j) {
            // Each point takes one draw per channel, in channel order. As a is zero, the point is
            // r * b without rounding from an offset and can be compared exactly.
            const double r = expected.UniformInt(0, 32767) / 32767.0;
            ASSERT_EQ(p.Get(j), r * b.Get(j)) << i << " " << j;
            low[j] = std::min(low[j], p.Get(j));
            high[j] = std::max(high[j], p.Get(j));
        }
    }
    EXPECT_GE(low[0], 0);
    EXPECT_GE(low[1], 0);
    EXPECT_LE(high[0], 1);
    EXPECT_LE(high[1], 2);
    // The points spread over the box rather than bunching at a corner.
    EXPECT_LT(low[0], 0.01);
    EXPECT_GT(high[1], 1.98);

    std::vector<HLVector> first = recorder.seen;
    recorder.seen.clear();
    // The first call moved the shared generator on by 2000 draws, so the same arguments now give
    // other points.
    TrafoDifferenceRandom(recorder, identity, a, b, 1000);
    EXPECT_NE(first[0], recorder.seen[0]);

    // A box of another dimension than the transform's input.
    EXPECT_EQ(Raised([&] { TrafoDifferenceRandom(recorder, identity, Vec({0, 0, 0}), Vec({1, 1, 1}), 2); })
                  .GetCode(),
              IndexError);
    EXPECT_EQ(Raised([&] { TrafoDifferenceRandom(recorder, identity, Vec({0}), Vec({1}), 2); }).GetCode(),
              IndexError);
}
