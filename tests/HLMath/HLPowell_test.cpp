#include "HLMath/HLPowell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "HLCore/HLError.h"
#include "HLMath/HLMathTestSupport.h"
#include "HLMath/HLMinimizeTestSupport.h"
#include "HLTestSupport.h"

namespace {

class Func1D : public HLDoubleFunc
{
public:
    explicit Func1D(std::function<double(double)> f) : f_(std::move(f)) {}
    double Evaluate(double x) override
    {
        ++calls;
        return f_(x);
    }
    int calls = 0;

private:
    std::function<double(double)> f_;
};

class FuncND : public HLVectorToDoubleFunc
{
public:
    explicit FuncND(std::function<double(const HLVector&)> f) : f_(std::move(f)) {}
    double Calc(const HLVector& v) override
    {
        ++calls;
        return f_(v);
    }
    int calls = 0;

private:
    std::function<double(const HLVector&)> f_;
};

// A coupled quadratic bowl with its minimum at (1, 2).
double Bowl(const HLVector& v)
{
    const double x = v.Get(0) - 1;
    const double y = v.Get(1) - 2;
    return x * x + 10 * y * y + 3 * x * y + 0.5;
}

}  // namespace

TEST(HLPowell, BracketAndBrentFindTheMinimumOfAParabola)
{
    for (double start : {0.0, 7.0}) {
        Func1D f([](double x) { return (x - 3) * (x - 3) + 1; });
        double a = start;
        double b = start + 1;
        double c;
        double fa;
        double fb;
        double fc;
        HLBracketMinimum(a, b, c, fa, fb, fc, f);
        EXPECT_LT(fb, fa);
        EXPECT_LE(fb, fc);
        EXPECT_TRUE((a < b && b < c) || (a > b && b > c));
        EXPECT_LT(std::fmin(a, c), 3.0);
        EXPECT_GT(std::fmax(a, c), 3.0);
        double xmin = 0;
        EXPECT_NEAR(HLBrentMinimize(a, b, c, 1e-8, xmin, f), 1.0, 1e-12);
        EXPECT_NEAR(xmin, 3.0, 1e-6);
    }
}

TEST(HLPowell, BrentGivesUpAfterAHundredIterations)
{
    // A flat function is searched by golden sections only, which need far more than 100 steps
    // to narrow this interval to the floor of 1e-10.
    Func1D flat([](double) { return 1.0; });
    double xmin = 0;
    EXPECT_EQ(Raised([&] { HLBrentMinimize(-1e30, 0, 1e30, 0, xmin, flat); }).GetCode(), NotFound);
    EXPECT_EQ(flat.calls, 101);
}

TEST(HLPowell, LineMinimizeMovesThePointAndScalesTheDirection)
{
    FuncND f([](const HLVector& v) { return std::pow(v.Get(0) - 2, 2) + std::pow(v.Get(1) - 2, 2); });
    HLVector point = Vec({0, 0});
    HLVector direction = Vec({1, 1});
    double fmin = -1;
    HLLineMinimize(point, direction, fmin, f);
    ExpectNear(point, Vec({2, 2}), 1e-6);
    ExpectNear(direction, Vec({2, 2}), 1e-6);
    EXPECT_NEAR(fmin, 0, 1e-10);
}

TEST(HLPowell, PowellConvergesAndZeroIterationsChangeNothing)
{
    FuncND f(Bowl);
    HLVector point = Vec({-3, 5});
    HLMatrix directions = Identity(2);
    double fmin = 0;
    const int32_t done = HLPowell(fmin, point, directions, f, 1e-10, 50);
    EXPECT_GT(done, 0);
    EXPECT_LT(done, 50);
    EXPECT_NEAR(fmin, 0.5, 1e-9);
    ExpectNear(point, Vec({1, 2}), 1e-4);

    FuncND g(Bowl);
    HLVector p = Vec({-3, 5});
    HLMatrix d = Identity(2);
    EXPECT_EQ(HLPowell(fmin, p, d, g, 1e-10, 0), 0);
    EXPECT_EQ(g.calls, 1);
    EXPECT_DOUBLE_EQ(fmin, Bowl(Vec({-3, 5})));
    ExpectNear(p, Vec({-3, 5}), 0);
    EXPECT_TRUE(MatrixEqual(d, Identity(2)));
}

TEST(HLPowell, PowellMinimizerSolvesALinearSystem)
{
    HLMatrix m(2, 2);
    m.SetValues(2, 2, 2.0, 1.0, 0.5, 3.0);
    RecordingLinearError f(m, m * Vec({4, -1}));
    HLMinimizePowell powell;
    powell.SetErrorLimit(1e-6);
    HLVector p = Vec({0, 0});
    EXPECT_LT(powell.Minimize(&f, p), 1e-3);
    ExpectNear(p, Vec({4, -1}), 1e-3);
    EXPECT_GT(powell.GetIterations(), 0);

    HLMinimize2VectorFunc unbound(nullptr);
    EXPECT_EQ(Raised([&] { unbound.Calc(Vec({1})); }).GetCode(), PtrInvalid);
}
