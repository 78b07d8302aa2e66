/*
 * Checks HLEvalICCParametricCurve for function types 0 to 4 against worked values, its range and
 * argument errors, and LittleCMS. Parameters are passed as one vector in the order g, a, b, c, d,
 * e, f, and the lower types use a shorter one. The hand-made curves place x on a chosen side of
 * the break between branches, so that each expected value belongs to one branch.
 */
#include "HLMath/HLCalcICCParametricCurve.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <vector>

#include "HLTestSupport.h"

namespace {

HLVector Params(std::vector<double> values)
{
    return HLVector(static_cast<int32_t>(values.size()), 0, values.data());
}

// The sRGB decoding curve as g, a, b, c and d, where d is the input at which the linear part c * x
// gives way to the power part.
const std::vector<double> kSRGB = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};

int32_t ErrorCode(uint32_t type, const HLVector& p, double x)
{
    return Raised([&] { HLEvalICCParametricCurve(type, p, x); }).GetCode();
}

}  // namespace

TEST(HLCalcICCParametricCurve, FunctionTypes)
{
    EXPECT_NEAR(HLEvalICCParametricCurve(0, Params({2.2}), 0.5), std::pow(0.5, 2.2), 1e-15);
    EXPECT_NEAR(HLEvalICCParametricCurve(0, Params({2.2}), 0.5), 0.2176, 1e-4);
    EXPECT_EQ(HLEvalICCParametricCurve(0, Params({2.2}), 0), 0);

    const HLVector srgb = Params(kSRGB);
    // Just below d the linear branch applies, so the result is x / 12.92.
    EXPECT_NEAR(HLEvalICCParametricCurve(3, srgb, 0.04045 - 1e-9), (0.04045 - 1e-9) / 12.92, 1e-15);
    EXPECT_NEAR(HLEvalICCParametricCurve(3, srgb, 0.5), 0.2140, 1e-4);

    // With a = 1 and b = -0.5 the break -b/a is at 0.5. Below it the result is the offset c = 0.1;
    // at x = 1 it is 1 - 0.5 + 0.1 = 0.6.
    const HLVector offset = Params({1, 1, -0.5, 0.1});
    EXPECT_DOUBLE_EQ(HLEvalICCParametricCurve(2, offset, 0.25), 0.1);
    EXPECT_DOUBLE_EQ(HLEvalICCParametricCurve(2, offset, 1), 0.6);
    // Type 1 below -b/a gives 0, and never reads the offset c.
    EXPECT_EQ(HLEvalICCParametricCurve(1, Params({1, 1, -0.5}), 0.25), 0);
    EXPECT_DOUBLE_EQ(HLEvalICCParametricCurve(1, Params({1, 1, -0.5}), 0.75), 0.25);
    // a = 0 takes the power branch everywhere: b^g.
    EXPECT_DOUBLE_EQ(HLEvalICCParametricCurve(1, Params({2, 0, 0.5}), 0.1), 0.25);

    // Type 4: the offsets e and f, and the clamp at both ends.
    std::vector<double> p4 = kSRGB;
    p4.push_back(0.7);
    p4.push_back(-0.5);
    const HLVector withOffsets = Params(p4);
    // This x is chosen so that the power part gives 0.6; adding e = 0.7 makes 1.3, clamped to 1.
    // At 0.01 the tiny linear part plus f = -0.5 is negative and clamped to 0.
    EXPECT_EQ(HLEvalICCParametricCurve(4, withOffsets, std::pow(0.6, 1 / 2.4) * 1.055 - 0.055), 1);
    EXPECT_EQ(HLEvalICCParametricCurve(4, withOffsets, 0.01), 0);
}

TEST(HLCalcICCParametricCurve, Errors)
{
    // The input range is 0 to 1 inclusive. Values barely outside raise instead of being clamped,
    // and so does NaN.
    EXPECT_EQ(ErrorCode(0, Params({2.2}), 1.0000001), OutOfRange);
    EXPECT_EQ(ErrorCode(0, Params({2.2}), -1e-12), OutOfRange);
    EXPECT_EQ(ErrorCode(0, Params({2.2}), std::nan("")), OutOfRange);
    EXPECT_EQ(ErrorCode(5, Params(kSRGB), 0.5), ArgErr);
    // Cast to unsigned, -1 becomes the largest type number, far above the last valid type 4.
    EXPECT_EQ(ErrorCode(static_cast<uint32_t>(-1), Params(kSRGB), 0.5), ArgErr);
    // A negative base a*x + b on the power branch.
    EXPECT_EQ(ErrorCode(3, Params({2, -1, 0.5, 0, 0}), 0.75), OutOfRange);
    // With a = 0 the base is b = -0.5 for every x, so the power branch meets a negative base.
    EXPECT_EQ(ErrorCode(1, Params({2, 0, -0.5}), 0.75), OutOfRange);
    // Missing parameters: only those a branch reads are needed.
    EXPECT_EQ(ErrorCode(0, HLVector(), 0.5), IndexError);
    // Type 2 returns c below its break, so three parameters are not enough even there.
    EXPECT_EQ(ErrorCode(2, Params({1, 1, -0.5}), 0.25), IndexError);
    // Type 4 also needs e or f, which the five sRGB values lack.
    EXPECT_EQ(ErrorCode(4, Params(kSRGB), 0.5), IndexError);
    EXPECT_EQ(ErrorCode(3, Params({2.4, 1, 0}), 0.5), IndexError);
}

// LittleCMS evaluates the same five function types (its types 1-5); both must agree inside the
// ranges where neither clamps.
TEST(HLCalcICCParametricCurve, AgreesWithLittleCMS)
{
    struct Case {
        uint32_t type;
        std::vector<double> params;
    };
    const std::vector<Case> cases = {
        {0, {1.8}},
        {1, {2.2, 1.2, -0.2}},
        {2, {2.0, 0.8, 0.1, 0.05}},
        {3, kSRGB},
        {4, {2.2, 0.9, 0.05, 0.5, 0.1, 0.02, 0.01}},
    };
    for (const Case& c : cases) {
        // LittleCMS numbers these types from 1, hence the added one.
        cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, static_cast<cmsInt32Number>(c.type + 1),
                                                          c.params.data());
        ASSERT_NE(curve, nullptr);
        const HLVector p = Params(c.params);
        for (int32_t i = 0; i <= 100; ++i) {
            const double x = i / 100.0;
            const double ours = HLEvalICCParametricCurve(c.type, p, x);
            // LittleCMS takes x in single precision, which is why the tolerance below is far wider
            // than in the exact checks.
            const double theirs = cmsEvalToneCurveFloat(curve, static_cast<cmsFloat32Number>(x));
            if (theirs > 0 && theirs < 1)
                EXPECT_NEAR(ours, theirs, 2e-6) << "type " << c.type << " x " << x;
        }
        cmsFreeToneCurve(curve);
    }
}
