/*
 * Exercises tone curves and the sets that hold one curve per channel. A curve can be an identity,
 * a gamma given by one value, or a table of evenly spaced samples over 0 to 1, and its form
 * decides how inverting, resampling and the text form behave. Sets run their curves over colour
 * vectors, and HLColorLinearization first scales the channels by the range of its colour type.
 * Later tests build curves from transforms, gamma ramps, clip limits and tone value increases.
 * Many expected numbers come from the square law x * x, which is easy to follow by hand.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "../HLTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLColorTestSupport.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kRGB;

// Makes an untyped vector of the listed values. Given to a curve, one value acts as a gamma and
// two or more as table samples.
HLVector Table(std::initializer_list<double> values)
{
    HLVector v(static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (double x : values)
        v[i++] = x;
    return v;
}

}  // namespace

TEST(HLCurveLinearization, FormsEvaluateForwardsAndBackwards)
{
    HLCurveLinearization curve;
    EXPECT_TRUE(curve.IsIdentity(0));
    EXPECT_EQ(curve.Apply(0.3), 0.3);
    curve.SetGamma(0);
    // 0 selects a lightness curve, not the power 0: ((0.5 + 0.16) / 1.16)^3 = 0.18419. IsGamma is
    // therefore false for it, as GammaFromMidtoneAndTrafo checks.
    EXPECT_NEAR(curve.Apply(0.5), 0.18419, 1e-5);
    EXPECT_NEAR(curve.ApplyInverse(curve.Apply(0.5)), 0.5, 1e-12);
    EXPECT_FALSE(curve.IsIdentity(0));
    curve.SetGamma(-4);  // sRGB decoding
    EXPECT_NEAR(curve.ApplyInverse(curve.Apply(0.7)), 0.7, 1e-9);
    // ((0.5 + 0.055) / 1.055)^2.4 = 0.21404, the upper branch of the sRGB formula.
    EXPECT_NEAR(curve.Apply(0.5), 0.214041, 1e-6);
    curve.SetGamma(2);
    EXPECT_TRUE(curve.IsGamma());
    // Negative input keeps its sign: the power works on 0.5 and gives -0.25, where a plain square
    // would give +0.25 and lose the way back.
    EXPECT_EQ(curve.Apply(-0.5), -0.25);
    EXPECT_EQ(curve.ApplyInverse(-0.25), -0.5);
    curve.Invert();
    // Inverting a gamma stays exact: 2 becomes the exponent 1 / 2.
    EXPECT_EQ(curve.GetValues().At(0), 0.5);
    curve.SetValues(Table({0, 0.25, 1}));
    // 0.25 lies midway between the samples at 0 and 0.5, so the result is midway between 0 and
    // 0.25.
    EXPECT_DOUBLE_EQ(curve.Apply(0.25), 0.125);
    EXPECT_DOUBLE_EQ(curve.ApplyInverse(0.125), 0.25);
    curve.SetValues(Table({0, 0.5, 1}));
    // An evenly rising table and a gamma of 1 both count as the identity at tolerance 0, whatever
    // form is stored.
    EXPECT_TRUE(curve.IsIdentity(0));
    curve.SetGamma(1);
    EXPECT_TRUE(curve.IsIdentity(0));
}

TEST(HLCurveLinearization, BadFormsFailWhereUsed)
{
    HLCurveLinearization curve;
    curve.SetGamma(-1);  // stored, fails at first use
    ExpectError([&] { curve.Apply(0.5); }, ArgErr, 64);
    ExpectError([&] { curve.ApplyInverse(0.5); }, ArgErr, 109);
    ExpectError([&] { curve.Invert(); }, ArgErr, 144);
    // One value again, so this is a gamma of -2 entered through SetValues, which stores it without
    // complaint just as SetGamma did.
    curve.SetValues(HLVector(1, 0, -2.0));
    ExpectError([&] { curve.Apply(0.5); }, ArgErr, 70);
    ExpectError([&] { curve.ApplyInverse(0.5); }, ArgErr, 115);
    ExpectError([&] { curve.Invert(); }, ArgErr, 148);
    ExpectError([&] { curve.Resample(0); }, ArgErr, 179);
    // Kinds 0 to 3 are fitted in the tests below; 4 is refused.
    ExpectError([&] { curve.Fit(Table({0, 0.5, 1}), Table({0, 0.4, 1}), 4, 256); }, ArgErr, 424);
}

TEST(HLCurveLinearization, InvertResampleAndCompose)
{
    HLCurveLinearization curve;
    curve.SetGamma(2);
    curve.Resample(256);
    curve.Invert();
    // A table of 256 is inverted into 4096 entries, while one of 5000 keeps its size, so the
    // inverse loses no entries in either case.
    EXPECT_EQ(curve.GetForm(), 4096);
    EXPECT_NEAR(curve.Apply(0.25), 0.5, 1e-3);
    curve.Resample(5000);
    curve.Invert();
    EXPECT_EQ(curve.GetForm(), 5000);
    EXPECT_NEAR(curve.Apply(0.5), 0.25, 1e-4);
    const HLVector before = curve.GetValues();
    curve.Resample(5000);
    // Asking for the size the table already has must not rebuild it; the copy taken before still
    // shares its storage.
    EXPECT_TRUE(curve.GetValues().SharesStorageWith(before));

    HLCurveLinearization gamma, identity;
    gamma.SetGamma(2.2);
    // An identity takes over the other curve in its own form, so the gamma 2.2 stays exact instead
    // of becoming samples.
    identity.SetFromCurve(gamma, 0);
    EXPECT_TRUE(identity.IsGamma());
    EXPECT_EQ(identity.GetValues().At(0), 2.2);
    // A gamma followed by its inverse tabulates to the identity.
    HLCurveLinearization inverse;
    inverse.SetGamma(1 / 2.2);
    gamma.SetFromCurve(inverse, 0);
    // Two real gammas are tabulated, and the count 0 gives 256 entries.
    EXPECT_EQ(gamma.GetForm(), 256);
    EXPECT_TRUE(gamma.GetValues().MaxDistance(HLVector(256)) > 0);
    for (double x : {0.1, 0.5, 0.9})
        EXPECT_NEAR(gamma.Apply(x), x, 1e-3);
}

TEST(HLCurveLinearization, BuildersMakeClampedTables)
{
    HLCurveLinearization curve;
    curve.SetFromVectors(Table({0, 0.5, 1}), Table({-0.2, 0.25, 1.3}), 5);
    EXPECT_EQ(curve.GetForm(), 5);
    // Outputs of -0.2 and 1.3 are cut to the range 0 to 1.
    EXPECT_EQ(curve.GetValues().At(0), 0);
    EXPECT_EQ(curve.GetValues().At(4), 1);
    curve.SetFromParametric(0, HLVector(1, 0, 2.0), 11);
    // With 11 entries 0.5 is entry 5, so 0.5^2 = 0.25 is read without interpolation and can be
    // held to 1e-12.
    EXPECT_NEAR(curve.Apply(0.5), 0.25, 1e-12);
    // The fits follow a square-law curve through its samples.
    HLVector in(9), out(9);
    for (int32_t i = 0; i < 9; ++i) {
        in[i] = i / 8.0;
        out[i] = in.At(i) * in.At(i);
    }
    for (int32_t kind : {0, 1, 2, 3}) {
        curve.Fit(in, out, kind, 256);
        EXPECT_EQ(curve.GetForm(), 256) << kind;
        // The kinds fit differently, hence the wide tolerance in the middle; the end at 1 must be
        // met closely by all four.
        EXPECT_NEAR(curve.Apply(0.5), 0.25, 0.02) << kind;
        EXPECT_NEAR(curve.Apply(1), 1, 1e-6) << kind;
    }
}

TEST(HLCurveLinearization, GammaFromMidtoneAndTrafo)
{
    HLCurveLinearization curve;
    curve.SetGammaFromMidtone(0.25);
    EXPECT_TRUE(curve.IsGamma());
    // The exponent solves 0.5^g = 0.25, that is g = log 0.25 / log 0.5 = 2.
    EXPECT_NEAR(curve.GetValues().At(0), 2, 1e-12);
    curve.SetGamma(0);
    EXPECT_FALSE(curve.IsGamma());
    curve.SetGamma(2);
    // Without a transform the earlier gamma 2 must go: the curve falls back to the identity, form
    // 0, although 256 entries were asked for.
    curve.SetFromTrafo(nullptr, HLVector(3), HLVector(3), 0, 256);
    EXPECT_EQ(curve.GetForm(), 0);

    // A linear transform keeps the blend between two colours evenly spaced.
    HLMatrix m;
    m.SetValues(3, 3, 0.4, 0.3, 0.2, 0.2, 0.7, 0.1, 0.02, 0.1, 0.9);
    HLMatrixTrafo linear(m);
    for (int32_t kind : {0, 1, 2, 3}) {
        curve.SetFromTrafo(&linear, HLVector(3, kRGB, 10, 200, 30), HLVector(3, kRGB, 250, 40, 90), kind, 0);
        ASSERT_EQ(curve.GetForm(), 256) << kind;
        for (int32_t i = 0; i < 256; i += 15)
            EXPECT_NEAR(curve.Apply(i / 255.0), i / 255.0, 1e-3) << kind << " " << i;
    }
    // Through a square law the image travels the share t^2 / (t^2 + 1 - t^2) of the way.
    HLVectorLinearization square;
    square.SetChannelCount(1);
    square.GetCurve(0).SetGamma(2);
    curve.SetFromTrafo(&square, HLVector(1, 0, 0.0), HLVector(1, 0, 1.0), 0, 101);
    EXPECT_EQ(curve.GetForm(), 101);
    // The 101 entries put 0.2, 0.5 and 0.8 on entries 20, 50 and 80, so the check is not blurred
    // by interpolation.
    for (double x : {0.2, 0.5, 0.8})
        EXPECT_NEAR(curve.Apply(x), x * x, 2e-3) << x;
    // One image for both colours measures no way: the blend stays even.
    curve.SetFromTrafo(&square, HLVector(1, 0, 0.5), HLVector(1, 0, 0.5), 0, 11);
    EXPECT_NEAR(curve.Apply(0.3), 0.3, 1e-9);
}

TEST(HLCurveLinearization, FitsThroughMeasuredPoints)
{
    const HLVector in = Table({0, 0.5, 1});
    const HLVector out = Table({0, 0.25, 1});
    HLCurveLinearization gamma, quadratic, outputs;
    // The points 0/0, 0.5/0.25 and 1/1 lie on x * x, which both a gamma of log 0.25 / log 0.5 = 2
    // and a quadratic reproduce exactly. FitGammaToOutputs receives the outputs alone and places
    // them at even inputs.
    gamma.FitGamma(in, out, 256);
    quadratic.FitQuadratic(in, out, 256);
    outputs.FitGammaToOutputs(out, 256);
    for (HLCurveLinearization* curve : {&gamma, &quadratic, &outputs}) {
        ASSERT_EQ(curve->GetForm(), 256);
        for (int32_t i = 0; i < 256; ++i)
            EXPECT_NEAR(curve->GetValues().At(i), (i / 255.0) * (i / 255.0), 1e-12) << i;
    }
    // The exponent varies between the points: each measured point is met, scaled to ymax.
    const HLVector in5 = Table({0, 0.25, 0.5, 0.75, 1});
    const HLVector out5 = Table({0, 0.05, 0.3, 0.5, 0.8});
    // 1025 entries put 0.25, 0.5 and 0.75 exactly on entries 256, 512 and 768; with 256 entries
    // interpolation would spoil the 1e-12 check.
    gamma.FitGamma(in5, out5, 1025);
    quadratic.FitQuadratic(in5, out5, 1025);
    for (int32_t i = 1; i < 4; ++i) {
        EXPECT_NEAR(gamma.Apply(in5.At(i)), out5.At(i), 1e-12) << i;
        EXPECT_NEAR(quadratic.Apply(in5.At(i)), out5.At(i), 1e-12) << i;
    }
    EXPECT_NEAR(gamma.Apply(1), 0.8, 1e-12);
    // Few points are taken as they are.
    gamma.FitGamma(Table({0.3, 0.7}), Table({0.2, 0.9}), 256);
    // Two points become a table of two, and the single output below becomes a gamma; the requested
    // 256 has no effect in either case.
    EXPECT_EQ(gamma.GetForm(), 2);
    outputs.FitGammaToOutputs(Table({1.8}), 256);
    EXPECT_TRUE(outputs.IsGamma());

    // A repeated input position is refused by both fits.
    ExpectError([&] { gamma.FitGamma(Table({0, 0, 1}), out, 256); }, ArgErr, 228);
    ExpectError([&] { quadratic.FitQuadratic(Table({0, 0, 1}), out, 256); }, ArgErr, 322);
}

TEST(HLCurveLinearization, BuildersGiveTablesOf256ForACountOfOneOrNone)
{
    // A count without spacing between entries: the usual 256 entries, every one a number that
    // follows the square law of the points.
    HLVector in(9), out(9);
    for (int32_t i = 0; i < 9; ++i) {
        in[i] = i / 8.0;
        out[i] = in.At(i) * in.At(i);
    }
    // Pairs a name for the failure message with a call, so that all five builders run through the
    // same checks. The lambdas hold in and out by reference.
    const std::pair<const char*, std::function<void(HLCurveLinearization&, int32_t)>> builders[] = {
        {"FitGamma", [&](HLCurveLinearization& c, int32_t n) { c.FitGamma(in, out, n); }},
        {"FitQuadratic", [&](HLCurveLinearization& c, int32_t n) { c.FitQuadratic(in, out, n); }},
        {"SetFromVectors", [&](HLCurveLinearization& c, int32_t n) { c.SetFromVectors(in, out, n); }},
        {"SetFromParametric",
         [&](HLCurveLinearization& c, int32_t n) { c.SetFromParametric(0, HLVector(1, 0, 2.0), n); }},
        {"Fit", [&](HLCurveLinearization& c, int32_t n) { c.Fit(in, out, 0, n); }},
    };
    for (const auto& [name, build] : builders) {
        // Spacing n entries by 1 / (n - 1) would divide by zero for a count of 1 and give a step
        // of -1 for 0.
        for (int32_t count : {0, 1}) {
            HLCurveLinearization curve;
            build(curve, count);
            ASSERT_EQ(curve.GetForm(), 256) << name << " " << count;
            const HLVector values = curve.GetValues();
            for (int32_t i = 0; i < values.GetDim(); ++i)
                ASSERT_TRUE(std::isfinite(values.At(i))) << name << " " << count << " " << i;
            EXPECT_NEAR(curve.Apply(0.5), 0.25, 0.02) << name << " " << count;
            EXPECT_NEAR(curve.Apply(1), 1, 1e-6) << name << " " << count;
        }
    }
}

TEST(HLCurveLinearization, ZeroOutputsAndZeroGammaAreRefused)
{
    HLCurveLinearization curve;
    // No positive output gives no exponent at all.
    ExpectError([&] { curve.FitGamma(Table({0, 0.5, 1}), Table({0, 0, 0}), 256); }, ArgErr, 228);
    // Negative outputs count as not positive too, so this fit has no usable point either.
    ExpectError([&] { curve.FitGamma(Table({0, 0.5, 1}), Table({0, -0.1, -0.2}), 256); }, ArgErr, 228);
    // A zero output inside takes the exponent of its nearest positive neighbour (here 2).
    curve.FitGamma(Table({0, 0.25, 0.5, 1}), Table({0, 0, 0.25, 1}), 257);
    const HLVector v = curve.GetValues();
    for (int32_t i = 0; i < v.GetDim(); ++i)
        ASSERT_TRUE(std::isfinite(v.At(i))) << i;
    // The exponent 2 comes from the point 0.5/0.25, so 0.25 yields 0.0625 although its own output
    // was 0. With 257 entries it sits exactly on entry 64.
    EXPECT_NEAR(curve.Apply(0.25), 0.0625, 1e-12);
    EXPECT_NEAR(curve.Apply(0.5), 0.25, 1e-12);

    // A gamma of 0 read from values or text has no inverse.
    curve.SetValues(HLVector(1, 0, 0.0));
    ExpectError([&] { curve.Invert(); }, ArgErr, 148);
    curve.FromString("0.000000");
    ExpectError([&] { curve.Invert(); }, ArgErr, 148);
}

TEST(HLCurveLinearization, TextFormRoundTrips)
{
    HLCurveLinearization curve;
    EXPECT_STREQ(curve.ToString().GetCString(), "");
    curve.SetValues(Table({0, 0.5, 1}));
    EXPECT_STREQ(curve.ToString().GetCString(), "0.000000 0.500000 1.000000");
    // A caller's format is applied to the values with nothing trimmed, so the last comma stays;
    // the default form above ends without a separator.
    EXPECT_STREQ(curve.ToString("%.2f,").GetCString(), "0.00,0.50,1.00,");
    HLCurveLinearization back;
    back.FromString("0.000000 0.250000 1.000000");
    EXPECT_EQ(back.GetForm(), 3);
    EXPECT_EQ(back.Apply(0.5), 0.25);
    back.FromString("2.2");
    EXPECT_TRUE(back.IsGamma());
    back.FromString("");
    EXPECT_TRUE(back.IsIdentity(0));

    // A decimal-comma locale changes neither form.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // Where the locale is not installed, setlocale returns null and changes nothing, and this part
    // is skipped.
    if (std::setlocale(LC_NUMERIC, "de_DE.utf8")) {
        EXPECT_STREQ(curve.ToString().GetCString(), "0.000000 0.500000 1.000000");
        back.FromString("0.000000 0.250000 1.000000");
        EXPECT_EQ(back.GetForm(), 3);
        EXPECT_EQ(back.Apply(0.5), 0.25);
        // The locale belongs to the whole process; left changed, it would reach the tests that run
        // after this one.
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
}

TEST(HLVectorLinearization, TextFormRoundTrips)
{
    HLVectorLinearization set;
    set.SetChannelCount(2);
    set.GetCurve(0).SetValues(Table({0, 0.25, 1}));
    set.GetCurve(1).SetValues(Table({0, 0.5, 1}));
    const HLString text = set.ToString();
    // The text starts with the channel count, and nothing separates the curves: the first table's
    // 1.000000 runs straight into the second's 0.000000. Reading back has to split six numbers
    // into two tables of three.
    EXPECT_STREQ(text.GetCString(), "2 0.000000 0.250000 1.0000000.000000 0.500000 1.000000");
    HLVectorLinearization back;
    back.FromString(text);
    ASSERT_EQ(back.GetChannelCount(), 2);
    for (int32_t c = 0; c < 2; ++c)
        EXPECT_EQ(back.GetCurve(c).GetValues().MaxDistance(set.GetCurve(c).GetValues()), 0) << c;

    // Larger tables of equal size read back too.
    HLColorLinearization rgb(kRGB);
    for (int32_t c = 0; c < 3; ++c) {
        rgb.GetCurve(c).SetGamma(1.5 + c * 0.3);
        rgb.GetCurve(c).Resample(256);
    }
    HLColorLinearization rgbBack(kRGB);
    rgbBack.FromString(rgb.ToString());
    // Six decimals round by at most 0.0000005, which the limit of 1e-6 allows for.
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_LT(rgbBack.GetCurve(c).GetValues().MaxDistance(rgb.GetCurve(c).GetValues()), 1e-6) << c;

    HLVectorLinearization identities;
    identities.SetChannelCount(3);
    EXPECT_STREQ(identities.ToString().GetCString(), "3 ");
    back.FromString("3 ");
    EXPECT_EQ(back.GetChannelCount(), 3);
    EXPECT_TRUE(back.IsIdentity(0));
    back.FromString("");
    EXPECT_EQ(back.GetChannelCount(), 0);
    // These texts do not open with a usable channel count: 0 is none, '/' is the character just
    // before '0' in ASCII, and \xB1 lies beyond ASCII.
    for (const char* bad : {"0 0.5", "/ 0.5", "\xB1 0.5"})
        ExpectError([&] { back.FromString(bad); }, ArgErr, 648);
}

TEST(HLVectorLinearization, ComposeWithFollowsEachCurve)
{
    HLVectorLinearization square, root;
    square.SetChannelCount(1);
    square.GetCurve(0).SetGamma(2);
    root.SetChannelCount(1);
    root.GetCurve(0).SetGamma(0.5);
    square.ComposeWith(&root);
    ASSERT_EQ(square.GetCurve(0).GetForm(), 256);
    EXPECT_NEAR(square.GetCurve(0).Apply(0.25), 0.25, 1e-6);
    square.ComposeWith(nullptr);
    EXPECT_EQ(square.GetCurve(0).GetForm(), 256);

    // Identity curves take the other's curve as it is; the order is own curve first.
    HLColorLinearization rgb(kRGB);
    rgb.GetCurve(1).SetGamma(2);
    HLColorLinearization other(kRGB);
    other.GetCurve(0).SetGamma(1.8);
    other.GetCurve(1).SetValues(Table({0.2, 1}));
    rgb.ComposeWith(&other);
    EXPECT_TRUE(rgb.GetCurve(0).IsGamma());
    EXPECT_EQ(rgb.GetCurve(0).GetValues().At(0), 1.8);
    // With the own curve first, 0.5 becomes 0.25 and then 0.2 + 0.8 * 0.25 = 0.4. The other order
    // would give 0.6 squared, 0.36.
    EXPECT_NEAR(rgb.GetCurve(1).Apply(0.5), 0.2 + 0.8 * 0.25, 1e-3);
    EXPECT_TRUE(rgb.GetCurve(2).IsIdentity(0));

    HLVectorLinearization shorter;
    shorter.SetChannelCount(2);
    // Two curves cannot serve a set of three channels, so the shorter set is refused.
    ExpectError([&] { rgb.ComposeWith(&shorter); }, IndexError, 348);
}

TEST(HLColorLinearization, NormalisesOverTheTypeRanges)
{
    HLColorLinearization rgb(kRGB);
    rgb.GetCurve(0).SetGamma(2);
    // 127.5 / 255 = 0.5, squared 0.25, times 255 = 63.75. The plain set below applies the gamma to
    // the raw 127.5 and gets 16256.25.
    ExpectColor(rgb.DoTrafo(HLVector(3, kRGB, 127.5, 0, 255)), kRGB, {63.75, 0, 255}, 1e-9);
    ExpectColor(rgb.ApplyInverseCurves(HLVector(3, kRGB, 63.75, 0, 255)), kRGB, {127.5, 0, 255}, 1e-9);
    HLVectorLinearization plain;
    plain.SetChannelCount(3);
    plain.GetCurve(0).SetGamma(2);
    EXPECT_DOUBLE_EQ(plain.DoTrafo(HLVector(3, kRGB, 127.5, 0, 255)).At(0), 16256.25);
    EXPECT_THROW(plain.DoTrafo(HLVector(2)), HLError);

    HLColorLinearization cmyk(kCMYK);
    EXPECT_EQ(cmyk.GetChannelCount(), 4);
    EXPECT_TRUE(cmyk.IsIdentity(0));
    ExpectColor(cmyk.DoTrafo(HLVector(4, kCMYK, 10, 20, 30, 40)), kCMYK, {10, 20, 30, 40}, 1e-12);
    EXPECT_EQ(cmyk.GetSrcType(), kCMYK);
    EXPECT_EQ(cmyk.GetDstDim(4), 4);
    EXPECT_EQ(cmyk.GetChannelInfo(1), 1);
    EXPECT_THROW(cmyk.GetCurve(4), HLError);
    EXPECT_NE(cmyk.DynamicCast("HLVectorLinearization"), nullptr);
}

TEST(HLColorLinearization, LimitSlopeAndSmooth)
{
    HLColorLinearization set(kCMYK);
    set.GetCurve(1).SetGamma(1.8);
    set.GetCurve(2).SetValues(Table({1, 0.6, 0.5, 0}));
    set.GetCurve(3).SetValues(Table({0, 0, 0, 0.1, 1}));
    // Tables are reworked, while the identity and the gamma pass through. The falling table 1,
    // 0.6, 0.5, 0 comes back in rising order.
    HLColorLinearization::LimitSlope(&set, 0.2, 10);
    EXPECT_TRUE(set.GetCurve(0).IsIdentity(0));
    EXPECT_TRUE(set.GetCurve(1).IsGamma());
    const HLVector sorted = set.GetCurve(2).GetValues();
    for (int32_t i = 1; i < sorted.GetDim(); ++i)
        EXPECT_GT(sorted.At(i), sorted.At(i - 1));
    EXPECT_EQ(sorted.At(0), 0);
    EXPECT_EQ(sorted.At(3), 1);
    // The flat start gets at least a fifth of the average slope.
    const HLVector steep = set.GetCurve(3).GetValues();
    // Five entries lie 0.25 apart, so the required slope means a rise of at least 0.2 * 0.25 =
    // 0.05 per step.
    for (int32_t i = 1; i < steep.GetDim(); ++i)
        EXPECT_GE(steep.At(i) - steep.At(i - 1), 0.2 * 0.25 - 1e-12);

    // At strength 1 the tables are smoothed all the way to a straight line and hold 256 entries;
    // the gamma is left alone.
    HLColorLinearization::Smooth(&set, 1);
    for (int32_t c : {2, 3}) {
        EXPECT_EQ(set.GetCurve(c).GetForm(), 256);
        for (double x : {0.1, 0.37, 0.8})
            EXPECT_NEAR(set.GetCurve(c).Apply(x), x, 1e-9);
    }
    EXPECT_TRUE(set.GetCurve(1).IsGamma());
    // A null set must be accepted by both calls without an error.
    HLColorLinearization::Smooth(nullptr, 1);
    HLColorLinearization::LimitSlope(nullptr, 0, 1);
}

TEST(HLColorLinearization, FromTrafoSamplesEachChannelAlone)
{
    HLColorLinearization curves(kRGB);
    curves.GetCurve(0).SetGamma(2);
    HLObjectPtr<HLColorLinearization> sampled(HLColorLinearization::FromTrafo(&curves), true);
    ASSERT_NE(sampled.GetPtr(), nullptr);
    EXPECT_EQ(sampled->GetSrcType(), kRGB);
    ASSERT_EQ(sampled->GetChannelCount(), 3);
    const HLVector red = sampled->GetCurve(0).GetValues();
    ASSERT_EQ(red.GetDim(), 256);
    // Entry 128 stands for 128 / 255 = 0.50196, whose square is 0.2519646.
    EXPECT_NEAR(red.At(128), 0.2519646, 1e-7);
    for (int32_t c = 1; c < 3; ++c)
        for (int32_t j = 0; j < 256; j += 17)
            EXPECT_NEAR(sampled->GetCurve(c).GetValues().At(j), j / 255.0, 1e-12) << c << " " << j;
    // An untyped transform reads as the normalised type of its channel count.
    HLTestTypedTrafo untyped(0, 0);
    HLVectorLinearization two;
    two.SetChannelCount(2);
    HLObjectPtr<HLColorLinearization> plain(HLColorLinearization::FromTrafo(&two), true);
    ASSERT_NE(plain.GetPtr(), nullptr);
    EXPECT_EQ(plain->GetSrcType(), HLNormColorType(2));
    EXPECT_NEAR(plain->GetCurve(1).GetValues().At(51), 0.2, 1e-12);
    HLTestTypedTrafo toLab(kRGB, HLColorTypes::kLab);
    // Curves per channel cannot turn RGB into Lab, so this pair of types raises an error, while
    // the null and the untyped transform below just yield null.
    EXPECT_EQ(Raised([&] { HLColorLinearization::FromTrafo(&toLab); }).GetCode(), ArgErr);
    EXPECT_EQ(HLColorLinearization::FromTrafo(nullptr), nullptr);
    EXPECT_EQ(HLColorLinearization::FromTrafo(&untyped), nullptr);
}

TEST(HLColorLinearization, AverageCurvesSharesOneMeanTable)
{
    HLColorLinearization set(kCMYK);
    set.GetCurve(0).SetGamma(1);
    set.GetCurve(1).SetGamma(2);
    set.GetCurve(2).SetValues(Table({0, 0.7, 1}));
    // A range of one channel and a range running backwards both leave the set alone.
    HLColorLinearization::AverageCurves(&set, 2, 2);
    HLColorLinearization::AverageCurves(&set, 3, 1);
    EXPECT_EQ(set.GetCurve(2).GetForm(), 3);
    EXPECT_TRUE(set.GetCurve(1).IsGamma());
    EXPECT_TRUE(set.GetCurve(3).IsIdentity(0));
    HLColorLinearization::AverageCurves(&set, 0, 1);
    for (int32_t c : {0, 1}) {
        EXPECT_EQ(set.GetCurve(c).GetForm(), 256);
        // The mean of the two curves at 0.5 is (0.5 + 0.25) / 2 = 0.375, and both channels end up
        // with it.
        EXPECT_NEAR(set.GetCurve(c).Apply(0.5), 0.375, 1e-4);
    }
    EXPECT_EQ(set.GetCurve(2).GetForm(), 3);
    HLColorLinearization::AverageCurves(nullptr, 0, 1);
}

TEST(HLColorLinearization, ToneValueIncreases)
{
    const HLVector profilerPositions = Table({0, 0.25, 0.5, 0.75, 1});
    HLColorLinearization set(kCMYK);
    // Increases on the end positions are ignored.
    HLColorLinearization::SetToneValueIncrease(&set, -1, profilerPositions, Table({0.2, 0, 0, 0, 0.3}));
    for (int32_t c = 0; c < 4; ++c)
        for (double x : {0.0, 0.1, 0.5, 0.9, 1.0})
            EXPECT_NEAR(set.GetCurve(c).Apply(x), x, 1e-9) << c << " " << x;

    // Channel -1 addresses all of them. A gain of 0.15 at 0.5 gives 0.65, and the ends must stay
    // at 0 and 1.
    HLColorLinearization::SetToneValueIncrease(&set, -1, Table({0.5}), Table({0.15}));
    for (int32_t c = 0; c < 4; ++c) {
        EXPECT_NEAR(set.GetCurve(c).Apply(0.5), 0.65, 1e-4);
        EXPECT_NEAR(set.GetCurve(c).Apply(0), 0, 1e-12);
        EXPECT_NEAR(set.GetCurve(c).Apply(1), 1, 1e-12);
    }
    // One channel alone: a 20 % gain at the middle on black only (the gain coefficient varies between
    // the positions, so the 256-entry table meets them within its sampling).
    HLColorLinearization one(kCMYK);
    HLColorLinearization::SetToneValueIncrease(&one, 3, profilerPositions, Table({0, 0.1, 0.2, 0.1, 0}));
    // The gains add to the positions: 0.5 + 0.2 = 0.7 and 0.25 + 0.1 = 0.35.
    EXPECT_NEAR(one.GetCurve(3).Apply(0.5), 0.7, 1e-3);
    EXPECT_NEAR(one.GetCurve(3).Apply(0.25), 0.35, 1e-3);
    EXPECT_TRUE(one.GetCurve(0).IsIdentity(0));
    HLColorLinearization::SetToneValueIncrease(nullptr, -1, Table({0.5}), Table({0.1}));
}

TEST(HLColorLinearization, NormalizeStretchesTablesOntoTheUnitRange)
{
    HLColorLinearization set(kCMYK);
    // Falling values are turned to rise as well as stretched: over the range 0.1 to 0.9 the middle
    // becomes 0.4 / 0.8 = 0.5.
    set.GetCurve(0).SetValues(Table({0.9, 0.5, 0.1}));
    set.GetCurve(1).SetValues(Table({0.4, 0.4, 0.4, 0.4}));
    set.GetCurve(2).SetGamma(2.2);
    set.GetCurve(3).SetValues(Table({0.2, 0.3, 0.6}));
    HLColorLinearization::Normalize(&set);
    const HLVector first = set.GetCurve(0).GetValues();
    ASSERT_EQ(first.GetDim(), 3);
    EXPECT_NEAR(first.At(0), 0, 1e-12);
    EXPECT_NEAR(first.At(1), 0.5, 1e-12);
    EXPECT_NEAR(first.At(2), 1, 1e-12);
    // A constant table has no range to divide by, so it is replaced by the two-entry straight
    // line.
    EXPECT_EQ(set.GetCurve(1).GetValues(), Table({0, 1}));
    EXPECT_TRUE(set.GetCurve(2).IsGamma());
    // (0.3 - 0.2) / (0.6 - 0.2) = 0.25.
    EXPECT_NEAR(set.GetCurve(3).GetValues().At(1), 0.25, 1e-12);
    HLColorLinearization::Normalize(nullptr);
}

TEST(HLColorLinearization, FromGammaRampReadsTheThreeRamps)
{
    uint16_t identity[256], dark[256];
    for (int32_t i = 0; i < 256; ++i) {
        // 255 * 257 = 65535 fills the 16-bit range, so this ramp is an exact identity; 255 * 128 =
        // 32640 lets the dark ramp end at 0.498.
        identity[i] = static_cast<uint16_t>(i * 257);
        dark[i] = static_cast<uint16_t>(i * 128);
    }
    const uint16_t* const ramps[3] = {identity, identity, dark};
    HLObjectPtr<HLColorLinearization> set(HLColorLinearization::FromGammaRamp(ramps, 256), true);
    EXPECT_EQ(set->GetSrcType(), kRGB);
    ASSERT_EQ(set->GetChannelCount(), 3);
    for (int32_t c = 0; c < 2; ++c) {
        ASSERT_EQ(set->GetCurve(c).GetForm(), 256);
        for (double x : {0.0, 0.2, 0.5, 1.0})
            EXPECT_NEAR(set->GetCurve(c).Apply(x), x, 1e-12);
    }
    EXPECT_NEAR(set->GetCurve(2).Apply(1), 255 * 128 / 65535.0, 1e-12);
}

namespace {

// One expected table entry for a pair of bounds. An empty lo or hi sets no bound, and a vector of
// one value serves whichever channel is looked at. The name only labels a failure.
struct LinearizationClipCase
{
    const char* name;
    HLVector lo;
    HLVector hi;
    int32_t flags;
    int32_t channel;
    int32_t entry;
    double expected;
};

}  // namespace

TEST(HLMakeClipLinearization, ClipShapes)
{
    for (int32_t flags : {0, 2, 4}) {
        HLObjectPtr<HLColorLinearization> none(
            HLMakeClipLinearization(kCMYK, Table({0}), Table({1}), flags), true);
        for (int32_t c = 0; c < 4; ++c) {
            const HLVector v = none->GetCurve(c).GetValues();
            ASSERT_EQ(v.GetDim(), 1024);
            for (int32_t j = 0; j < 1024; j += 31)
                EXPECT_NEAR(v.At(j), j / 1023.0, 1e-12) << flags << " " << c << " " << j;
        }
    }
    // Bounds with a colour type are in that type's own units, so 2 of 100 ink is 0.02; untyped
    // bounds are fractions already. Black has a floor of 0 and so stays an identity.
    const HLVector cmykLow(4, kCMYK, 2.0, 2.0, 2.0, 0.0);
    // Entry j stands for j / 1023. A floor of 0.02 lifts entry 20 (0.01955) and leaves 21
    // (0.02053); a floor of -0.02 sets entry 20 to 0 instead. The linear soft floor follows 0.02 +
    // x / 2 there, so entry 20 gives 0.029775. Flags 0x10 and 0x20 force the first entry to 0 and
    // the last to 1 despite the bounds.
    const LinearizationClipCase cases[] = {
        {"hard floor", cmykLow, HLVector(), 0, 1, 20, 0.02},
        {"hard floor start", cmykLow, HLVector(), 0, 0, 0, 0.02},
        {"hard floor above", cmykLow, HLVector(), 0, 2, 21, 21 / 1023.0},
        {"hard floor black", cmykLow, HLVector(), 0, 3, 5, 5 / 1023.0},
        {"dead zone", Table({-0.02}), HLVector(), 0, 2, 20, 0},
        {"dead zone end", Table({-0.02}), HLVector(), 0, 2, 21, 21 / 1023.0},
        {"ceiling", HLVector(), Table({0.98}), 0, 0, 1003, 0.98},
        {"below ceiling", HLVector(), Table({0.98}), 0, 0, 1002, 1002 / 1023.0},
        {"linear soft floor", Table({0.02}), HLVector(), 2, 0, 20, 0.029775},
        {"linear soft floor end", Table({0.02}), HLVector(), 2, 0, 0, 0.02},
        {"linear soft ceiling", HLVector(), Table({0.98}), 2, 0, 1023, 0.98},
        {"first pinned", Table({0.02}), HLVector(), 0x10, 0, 0, 0},
        {"last pinned", HLVector(), Table({0.98}), 0x20, 0, 1023, 1},
        {"smooth floor", Table({0.05}), HLVector(), 4, 0, 1023, 1},
    };
    for (const LinearizationClipCase& c : cases) {
        HLObjectPtr<HLColorLinearization> set(HLMakeClipLinearization(kCMYK, c.lo, c.hi, c.flags), true);
        EXPECT_NEAR(set->GetCurve(c.channel).GetValues().At(c.entry), c.expected, 1e-6) << c.name;
    }
    // The smooth soft clip rises monotonically into the identity past the floor.
    HLObjectPtr<HLColorLinearization> smooth(HLMakeClipLinearization(kCMYK, Table({0.05}), Table({0.95}), 4), true);
    const HLVector v = smooth->GetCurve(0).GetValues();
    for (int32_t j = 1; j < 1024; ++j)
        EXPECT_GE(v.At(j), v.At(j - 1) - 1e-12) << j;
    // Halfway up, neither bound has any influence and the curve is the plain identity.
    EXPECT_NEAR(v.At(512), 512 / 1023.0, 1e-12);
}

TEST(HLMultiLinearization, VisualPositionBetweenTheChannelExtremes)
{
    HLMultiLinearization multi;
    const HLVector rgb(3, kRGB, 51.0, 127.5, 200.0);
    // Without a transform there is nothing to measure, so DoTrafo fails while the dimension query
    // still answers 0.
    EXPECT_EQ(Raised([&] { multi.DoTrafo(rgb); }).GetCode(), ArgErr);
    EXPECT_EQ(multi.GetSrcDim(), 0);

    multi.SetTrafo(new HLTestTypedTrafo(kRGB, HLColorTypes::kLab), true);
    multi.SetDeltaEMethod(kDeltaE76);
    multi.SetDeltaEMethod(-4);
    EXPECT_EQ(multi.GetSrcType(), kRGB);
    const HLVector same = multi.DoTrafo(rgb);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(same.At(i), rgb.At(i), 1e-9) << i;

    // A gamma of 2 on red: the colour lies a quarter of the way from red's minimum to its maximum.
    HLObjectPtr<HLColorLinearization> gamma(new HLColorLinearization(kRGB), true);
    gamma->GetCurve(0).SetGamma(2);
    multi.SetTrafo(gamma.GetPtr(), false);
    multi.SetDeltaEMethod(kDeltaRaw);
    const HLVector out = multi.DoTrafo(rgb);
    // 51 / 255 = 0.2, which the gamma places at 0.04 of the way. The result takes a tenth of the
    // position itself and nine tenths of the measured one: 255 * (0.02 + 0.036) = 14.28.
    EXPECT_NEAR(out.At(0), 255 * (0.1 * 0.2 + 0.9 * 0.04), 1e-6);
    EXPECT_NEAR(out.At(1), 127.5, 1e-9);
}

namespace {

// Records the inputs it sees; lightness falls with the sum of the inputs, or stays constant.
class BlendCurveProbeTrafo : public HLTrafo
{
public:
    BlendCurveProbeTrafo(HLColorType type, bool constant) : type_(type), constant_(constant) {}
    HLColorType GetSrcType() const override { return type_; }
    // Lightness is 95 - 80 * sqrt(sum / 100): a sum of 25 gives 55, half of the fall from 95 to
    // 15. The cap at 1 keeps sums above 100 at 15, and the constant variant stays at 95.
    HLVector DoTrafo(const HLVector& in) override
    {
        seen.push_back(in);
        const double sum = constant_ ? 0 : in.Sum() / 100;
        return HLVector(3, HLColorTypes::kLab, 95 - 80 * std::sqrt(std::min(sum, 1.0)), 0.0, 0.0);
    }
    // Inputs in call order; ChannelBlendEnds reads the first and the last as the two ends of the
    // blend.
    std::vector<HLVector> seen;

private:
    HLColorType type_;
    bool constant_;
};

}  // namespace

TEST(HLCalcBlendCurve, IdentityCasesAndVisualPosition)
{
    HLCurveLinearization curve;
    const HLVector white(4, HLColorTypes::kCMYK, 0.0, 0.0, 0.0, 0.0), black(4, HLColorTypes::kCMYK, 0.0, 0.0, 0.0, 100.0);
    BlendCurveProbeTrafo flat(HLColorTypes::kCMYK, true), probe(HLColorTypes::kCMYK, false);
    HLCalcBlendCurve(&curve, &probe, white, black, 0);
    EXPECT_FALSE(curve.IsIdentity(0.01));
    // Lightness falls with the square root: the visual position at a quarter is a half.
    EXPECT_NEAR(curve.Apply(0.25), 0.5, 0.01);
    EXPECT_NEAR(curve.Apply(0), 0, 1e-6);
    EXPECT_NEAR(curve.Apply(1), 1, 1e-6);
    for (HLTrafo* trafo : {static_cast<HLTrafo*>(nullptr), static_cast<HLTrafo*>(&flat)}) {
        HLCurveLinearization c;
        // Starts from a bent curve, so the identity checked below must have been written by the
        // call. Neither the null transform nor the flat one offers a lightness difference to
        // measure.
        c.Fit(HLVector(3, 0, 0.0, 0.3, 1.0), HLVector(3, 0, 0.0, 0.6, 1.0), 0, 256);
        HLCalcBlendCurve(&c, trafo, white, black, HLColorTypes::kLab);
        EXPECT_TRUE(c.IsIdentity(1e-6));
    }
    // Two equal colours span no difference either, so the curve from the first call is replaced by
    // the identity.
    HLCalcBlendCurve(&curve, &probe, black, black, 0);
    EXPECT_TRUE(curve.IsIdentity(1e-6));
}

TEST(HLCalcBlendCurve, ChannelBlendEnds)
{
    // The blend runs from no ink to the last channel at full: black for CMYK, yellow for CMY.
    struct { HLColorType type; HLVector end; } cases[] = {
        {HLColorTypes::kCMYK, HLVector(4, HLColorTypes::kCMYK, 0.0, 0.0, 0.0, 100.0)},
        {HLColorTypes::kCMY, HLVector(3, HLColorTypes::kCMY, 0.0, 0.0, 100.0)},
    };
    for (auto& c : cases) {
        BlendCurveProbeTrafo probe(c.type, false);
        HLCurveLinearization curve;
        HLCalcChannelBlendCurve(&curve, &probe, 0);
        // Calling front or back on an empty vector is undefined, so the count is asserted first.
        ASSERT_GE(probe.seen.size(), 2u);
        EXPECT_EQ(probe.seen.front().Sum(), 0);
        EXPECT_EQ(probe.seen.back(), c.end);
    }
}
