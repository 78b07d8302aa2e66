/*
 * Tests the bases that expand an input vector into the parameters of a least-squares fit, and the
 * one-dimensional function families behind one of them. Setup must come first: it takes a sample
 * matrix with one row per channel and derives the common value range by which later inputs are
 * normalised. SetupTenths fixes that range to 0 .. 10, so expected values can be written in
 * tenths. Later tests fit whole models and check the function sets directly.
 */
#include "HLMath/HLSrc2ParamTrafos.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HLMath/HLMathTestSupport.h"
#include "HLTestSupport.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Setup on samples whose values span 0 .. 10, so that the expansion sees in / 10.
template <typename T>
void SetupTenths(T& basis, int32_t n)
{
    // Only the first channel reaches 10 and the others stay 0, yet all channels are divided by 10,
    // because the range is taken over the whole matrix.
    HLMatrix samples(n, 2);
    samples.Fill(0);
    samples.GetRef(0, 1) = 10;
    basis.Setup(samples);
}

}  // namespace

TEST(HLDefaultSrc2ParamTrafo, SignedPowersThenCrossProducts)
{
    HLDefaultSrc2ParamTrafo basis(3);
    SetupTenths(basis, 3);
    const double a = 0.2, b = -0.5, c = 0.9;
    // The square keeps the sign of its input: for b = -0.5 the three powers are -0.5, -0.25 and
    // -0.125.
    ExpectNear(basis.DoTrafo(Vec({2, -5, 9})),
               Vec({1, a, a * a, a * a * a, b, -b * b, b * b * b, c, c * c, c * c * c, a * b, a * c, b * c, a * b * c}),
               1e-12);

    struct Case {
        int32_t order, n, count;
    } cases[] = {{-1, 3, 0}, {0, 3, 1}, {1, 3, 10}, {2, 3, 13}, {3, 3, 14}, {3, 7, 1 + 21 + 21 + 35}};
    // From order 1 on, each channel brings all three powers; the order then limits the size of the
    // cross products. Seven channels at order 3 give 1 + 21 powers + 21 pairs + 35 triples = 78.
    for (const Case& k : cases) {
        HLDefaultSrc2ParamTrafo b2(k.order);
        SetupTenths(b2, k.n);
        EXPECT_EQ(b2.DoTrafo(HLVector(k.n)).GetDim(), k.count) << k.order << " " << k.n;
    }
    // 1 + 24 + 28 + 56 = 109 values do not fit.
    HLDefaultSrc2ParamTrafo eight(3);
    EXPECT_EQ(Raised([&] { SetupTenths(eight, 8); }).GetCode(), IndexError);
}

TEST(HLCosinusSrc2ParamTrafo, CosinesAndSinesOfIndexSums)
{
    HLCosinusSrc2ParamTrafo one(2);
    SetupTenths(one, 1);
    const double x = 0.3 * kTwoPi;
    ExpectNear(one.DoTrafo(Vec({3})), Vec({1, std::cos(x), std::sin(x), std::cos(2 * x), std::sin(2 * x)}), 1e-12);

    HLCosinusSrc2ParamTrafo two(2);
    SetupTenths(two, 2);
    // Order 2 admits the frequencies p, q, 2p, p + q and 2q; a cosine and a sine for each plus the
    // constant make 11 values.
    const double p = 0.1 * kTwoPi, q = 0.4 * kTwoPi;
    ExpectNear(two.DoTrafo(Vec({1, 4})), Vec({1, std::cos(p), std::sin(p), std::cos(q), std::sin(q), std::cos(2 * p),
                                              std::sin(2 * p), std::cos(p + q), std::sin(p + q), std::cos(2 * q),
                                              std::sin(2 * q)}),
               1e-12);
}

TEST(HLTest2ParamTrafo, CornerWeightsWithCubicTerms)
{
    HLTest2ParamTrafo basis(1);
    SetupTenths(basis, 2);
    const double a = 0.2, b = 0.7;
    // Bit i of the corner set: 1 - x_i; only corner 0 has fewer than one set bit.
    const double w0 = a * b;
    // A cleared bit contributes x_i. The corner weights are 0.14, 0.56, 0.06 and 0.24, which add
    // up to 1, and corner 0 is followed by its products with the cube of each input.
    ExpectNear(basis.DoTrafo(Vec({2, 7})),
               Vec({w0, a * a * a * w0, b * b * b * w0, (1 - a) * b, a * (1 - b), (1 - a) * (1 - b)}), 1e-12);
    HLTest2ParamTrafo order2(2);
    SetupTenths(order2, 3);
    // Corner 0 and the three corners with one set bit lie below order 2, and each adds three cubic
    // terms to the 8 weights.
    EXPECT_EQ(order2.DoTrafo(HLVector(3)).GetDim(), 8 + 3 * 4);

    HLTest2ParamTrafo wide(0);
    EXPECT_EQ(Raised([&] { SetupTenths(wide, 17); }).GetCode(), DimMismatch);
}

TEST(HL1DFunctionsSrc2ParamTrafo, TuplesInLexicographicOrder)
{
    // The arguments are the function set, whether its reference is taken over, the highest index,
    // and whether that limit applies to the sum of the indices. Here the sum may reach 2, which
    // leaves 6 of 9 tuples.
    HL1DFunctionsSrc2ParamTrafo basis(new HLPowerFunctions, true, 2, true);
    SetupTenths(basis, 2);
    ASSERT_EQ(basis.GetParamCount(), 6);
    const int32_t expected[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {2, 0}};
    for (int32_t t = 0; t < 6; ++t) {
        EXPECT_EQ(basis.GetTuple(t)[0], expected[t][0]);
        EXPECT_EQ(basis.GetTuple(t)[1], expected[t][1]);
    }
    const double x = 0.5, y = 0.3;
    ExpectNear(basis.DoTrafo(Vec({5, 3})), Vec({1, y, y * y, x, x * y, x * x}), 1e-12);

    // Now each index runs to 1 on its own, giving 2 * 2 tuples. The table follows at once, without
    // another Setup.
    basis.SetIndexLimits(1, false);
    EXPECT_EQ(basis.GetParamCount(), 4);
    ExpectNear(basis.DoTrafo(Vec({5, 3})), Vec({1, y, x, x * y}), 1e-12);

    // A new setup on more channels rebuilds the table for them.
    SetupTenths(basis, 3);
    // The limits set above survive the new setup: two functions on three channels make 2^3 = 8.
    EXPECT_EQ(basis.GetParamCount(), 8);
    EXPECT_EQ(Raised([&] { basis.DoTrafo(Vec({1, 2})); }).GetCode(), DimMismatch);
}

TEST(HL1DFunctionsSrc2ParamTrafo, RefusalsAndMissingFunctions)
{
    // 10^8 tuples are refused before anything is allocated.
    HL1DFunctionsSrc2ParamTrafo huge(new HLPowerFunctions, true, 9, true);
    EXPECT_EQ(Raised([&] { SetupTenths(huge, 8); }).GetCode(), DimMismatch);

    HL1DFunctionsSrc2ParamTrafo none(nullptr, false, 2, false);
    EXPECT_EQ(Raised([&] { SetupTenths(none, 2); }).GetCode(), PtrInvalid);
    HLObjectPtr<HL1DFunctionSet> gamma(new HLGammaFunctions(1, 1), true);
    none.SetFunctions(gamma.GetPtr(), false);
    // Passing false makes the basis add its own reference beside the one held by gamma.
    EXPECT_EQ(gamma->GetRefCount(), 2);
    SetupTenths(none, 2);
    EXPECT_EQ(none.GetDstDim(0), 9);
}

TEST(HLSrc2ParamTrafos, EmptyRangeIsRefusedByEveryBasis)
{
    HLMatrix flat(2, 3);
    // Equal samples give a range of width zero, by which nothing can be normalised.
    flat.Fill(4);
    HLDefaultSrc2ParamTrafo a(1);
    HLCosinusSrc2ParamTrafo b(1);
    HLTest2ParamTrafo c(1);
    HL1DFunctionsSrc2ParamTrafo d(new HLPowerFunctions, true, 1, false);
    HLSrc2ParamTrafo* all[] = {&a, &b, &c, &d};
    for (HLSrc2ParamTrafo* basis : all)
        EXPECT_EQ(Raised([&] { basis->Setup(flat); }).GetCode(), ArgErr);
}

TEST(HLSrc2ParamTrafos, FittedModelsReproduceFunctionsOfTheirSpan)
{
    HLMatrix src(2, 40);
    for (int32_t i = 0; i < 40; ++i) {
        src.GetRef(0, i) = (i % 8) * 1.25;
        src.GetRef(1, i) = (i / 8) * 2.5;
    }
    // Inputs are normalised by the common range 0 .. 10.
    auto truth = [](double u, double v) { return 3 - u * std::fabs(u) + 2 * u * v + v * v * v; };
    HLMatrix dst(1, 40);
    for (int32_t i = 0; i < 40; ++i)
        dst.GetRef(0, i) = truth(src.Get(0, i) / 10, src.Get(1, i) / 10);
    HLDefaultMinSqrTrafo fit(2);
    fit.Fit(src, dst, HLMatrix(), nullptr);
    EXPECT_NEAR(fit.DoTrafo(Vec({3.3, 7.1})).At(0), truth(0.33, 0.71), 1e-9);

    HLMatrix wave(1, 40);
    for (int32_t i = 0; i < 40; ++i)
        wave.GetRef(0, i) = 1 + 0.5 * std::cos(kTwoPi * (src.Get(0, i) + src.Get(1, i)) / 10);
    HLCosinusMinSqrTrafo cosine(2);
    cosine.Fit(src, wave, HLMatrix(), nullptr);
    // The inputs add up to 4.5, which is 0.45 of a period; the sum frequency is part of the order
    // 2 basis.
    EXPECT_NEAR(cosine.DoTrafo(Vec({3.3, 1.2})).At(0), 1 + 0.5 * std::cos(kTwoPi * 0.45), 1e-9);
}

TEST(HL1DFunctionSet, Families)
{
    HLGammaFunctions gamma(1, 1);
    EXPECT_DOUBLE_EQ(gamma.Calc(0, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(gamma.Calc(1, 0.5), 0.25);
    EXPECT_DOUBLE_EQ(gamma.Calc(2, 0.5), 0.125);

    HLBernsteinFunctions bernstein(3);
    EXPECT_DOUBLE_EQ(bernstein.Calc(1, 0.5), 3 * 0.5 * 0.25);
    double sum = 0;
    for (int32_t i = 0; i <= 3; ++i)
        sum += bernstein.Calc(i, 0.3);
    EXPECT_NEAR(sum, 1, 1e-15);
    // As with the spline, degree 31 is accepted on construction and refused on evaluation.
    HLBernsteinFunctions tooHigh(31);
    EXPECT_EQ(Raised([&] { tooHigh.Calc(1, 0.5); }).GetCode(), UndefProc);

    HLPowerFunctions power;
    EXPECT_EQ(power.Calc(-1, 3), 1);
    EXPECT_EQ(power.Calc(0, 3), 1);
    EXPECT_EQ(power.Calc(3, 3), 27);

    HLSymmetricPowerFunctions s;
    EXPECT_EQ(s.Calc(0, 0.8), 0.5);
    EXPECT_EQ(s.Calc(1, 0.8), 0.8);
    EXPECT_DOUBLE_EQ(s.Calc(2, 0.25), 0.125);
    // The curve is point-symmetric about (0.5, 0.5): 2 * 0.25^2 = 0.125 below the middle and 1 -
    // 0.125 above it. Outside 0 .. 1 it stays at 0 or 1.
    EXPECT_DOUBLE_EQ(s.Calc(2, 0.75), 0.875);
    EXPECT_DOUBLE_EQ(s.Calc(3, 0.5), 0.5);
    EXPECT_EQ(s.Calc(2, -0.1), 0);
    EXPECT_EQ(s.Calc(2, 1.1), 1);

    HLFourierFunctions fourier;
    const double x = 0.7;
    const double expected[] = {1, std::sin(x), std::cos(x), std::sin(2 * x), std::cos(2 * x)};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(fourier.Calc(i, x), expected[i]) << i;
}
