/*
 * Fits polynomial device transforms to synthetic ink and RGB samples and compares them with the
 * formulas that made the samples. Because these formulas lie within the span of the fitted basis,
 * a correct fit reproduces them almost exactly, also at inputs that were not samples. The tests
 * also pin down when an output polynomial is multiplied by its own ink, which keeps an absent ink
 * absent, and when it stays plain.
 */
#include "HLColor/HLDeviceFuncTrafo.h"

#include <gtest/gtest.h>

#include "HLColor/HLColors.h"
#include "HLCore/HLRandom.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kCMY;
using HLColorTypes::kCMYK;
using HLColorTypes::kRGB;

// CMY to CMYK: black from the ink overlap, the inks bent and reduced by it.
HLVector Separate(const HLVector& cmy)
{
    // Each coloured ink is a multiple of its own input, so zero in gives zero out. For 35, 60, 80
    // black is 5.04 + 2.1 = 7.14, and the inks become about 34.25, 58.8 and 78.86.
    const double c = cmy.At(0), m = cmy.At(1), y = cmy.At(2);
    const double k = 30 * (c / 100) * (m / 100) * (y / 100) + 0.001 * c * m;
    return HLVector(4, kCMYK, c * (1 - 0.003 * k), m * (0.9 + 0.001 * y), y * (1 - 0.002 * k), k);
}

// Every seventh column has one of the first three inks at zero: ink 0 in column 0, ink 1 in column
// 7, ink 2 in column 14. The fit thus sees the edge of the ink range as well as its inside. The
// tests count on equal seeds giving equal samples.
HLMatrix DeviceFuncTrafoTestSamples(int32_t n, int32_t count, HLColorType type, int32_t seed, double high = 100)
{
    HLRandom random(seed);
    HLMatrix m(n, count, type);
    for (int32_t j = 0; j < count; ++j)
        for (int32_t i = 0; i < n; ++i)
            m.GetRef(i, j) = j % 7 == 0 && i == j % 3 ? 0 : random.UniformRange(0, high);
    return m;
}

HLMatrix Map(const HLMatrix& src, HLVector (*f)(const HLVector&))
{
    HLMatrix out;
    for (int32_t j = 0; j < src.GetWidth(); ++j) {
        const HLVector y = f(src.GetCol(j));
        // The size and type of the result are known only once the first column has been mapped; a
        // source without columns gives an empty matrix.
        if (j == 0)
            out = HLMatrix(y.GetDim(), src.GetWidth(), y.GetColorType());
        out.SetCol(j, y);
    }
    return out;
}

}  // namespace

TEST(HLDeviceFuncParamTrafo, PolynomialTimesTheRawChannel)
{
    HLDeviceFuncParamTrafo basis(2, 1);
    // Both bases are set up from the same samples, so their normalisation agrees and only the
    // channel factor can differ.
    basis.Setup(HLMatrix(DeviceFuncTrafoTestSamples(2, 5, kCMY, 1)));
    HLPolynomSrc2ParamTrafo plain(2, HLPolynomSrc2ParamTrafo::kNormalise);
    plain.Setup(HLMatrix(DeviceFuncTrafoTestSamples(2, 5, kCMY, 1)));
    // The second argument is the colour type, so the inputs are 30 and 60 and channel 1 holds 60.
    // The factor is this raw value, not the normalised one.
    const HLVector in(2, 0, 30, 60);
    const HLVector expected = plain.DoTrafo(in) * 60.0;
    const HLVector got = basis.DoTrafo(in);
    // Two inputs up to degree 2 give six terms: 1, two linear and three quadratic.
    ASSERT_EQ(got.GetDim(), 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_NEAR(got.At(i), expected.At(i), 1e-12);
    // Channel -1 means no factor, which leaves the plain polynomial, equal to the last bit.
    HLDeviceFuncParamTrafo none(2, -1);
    none.Setup(HLMatrix(DeviceFuncTrafoTestSamples(2, 5, kCMY, 1)));
    EXPECT_EQ(none.DoTrafo(in), plain.DoTrafo(in));
}

TEST(HLDeviceFuncTrafo, CMYToCMYKKeepsAbsentInksAbsent)
{
    // Degree 4 in three inks has 35 terms, so 150 samples determine the coefficients with plenty
    // to spare.
    const HLMatrix src = DeviceFuncTrafoTestSamples(3, 150, kCMY, 2);
    const HLMatrix dst = Map(src, Separate);
    HLDeviceFuncTrafo trafo;
    EXPECT_EQ(trafo.GetDegree(), 4);
    trafo.Fit(src, dst, HLMatrix(), nullptr);
    EXPECT_EQ(trafo.GetSrcType(), kCMY);
    EXPECT_EQ(trafo.GetDstType(0), kCMYK);
    EXPECT_EQ(trafo.GetSrcDim(), 3);
    EXPECT_EQ(trafo.GetDstDim(0), 4);
    ASSERT_EQ(trafo.GetModelCount(), 4);
    for (int32_t g = 0; g < 4; ++g) {
        auto* basis = static_cast<HLDeviceFuncParamTrafo*>(trafo.GetModel(g)->GetParamTrafo());
        // The first three outputs have an input ink of the same index to multiply by; black has
        // none.
        EXPECT_EQ(basis->GetChannel(), g < 3 ? g : -1);
        EXPECT_EQ(basis->GetDegree(), 4);
    }
    // Zero input inks give exactly zero output inks; black has a plain polynomial.
    const HLVector out = trafo.DoTrafo(HLVector(3, kCMY, 0, 40, 0));
    EXPECT_EQ(out.GetColorType(), kCMYK);
    // The comparison is exact because the factor is the raw ink value, and zero times any
    // polynomial is zero. A plain polynomial would leave a small fitting residue here.
    EXPECT_EQ(out.At(0), 0.0);
    EXPECT_EQ(out.At(2), 0.0);
    EXPECT_NEAR(out.At(1), Separate(HLVector(3, kCMY, 0, 40, 0)).At(1), 1e-6);
    const HLVector probe(3, kCMY, 35, 60, 80);
    const HLVector truth = Separate(probe), got = trafo.DoTrafo(probe);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(got.At(i), truth.At(i), 1e-6) << i;
    EXPECT_EQ(Raised([&] { trafo.GetModel(4); }).GetCode(), IndexError);

    // A lower degree for the next fit.
    trafo.SetDegree(3);
    // The degree takes effect when the models are fitted again. Three inks up to degree 3 give 20
    // coefficients.
    trafo.Fit(src, dst, HLMatrix(), nullptr);
    EXPECT_EQ(static_cast<HLPolynomSrc2ParamTrafo*>(trafo.GetModel(3)->GetParamTrafo())->GetDegree(), 3);
    EXPECT_EQ(trafo.GetModel(3)->GetCoefficients().GetWidth(), 20);
}

TEST(HLDeviceFuncTrafo, SameChannelCountsUsePlainPolynomials)
{
    const HLMatrix src = DeviceFuncTrafoTestSamples(4, 200, kCMYK, 3);
    HLMatrix dst = src;
    // The constant 5 is what an ink factor could not reproduce, since it would force zero output
    // at zero input.
    for (int32_t j = 0; j < dst.GetWidth(); ++j)
        for (int32_t i = 0; i < 4; ++i)
            dst.GetRef(i, j) = 5 + 0.9 * src.Get(i, j) + 0.001 * src.Get(i, j) * src.Get((i + 1) % 4, j);
    HLDeviceFuncTrafo trafo;
    trafo.Fit(src, dst, HLMatrix(), nullptr);
    for (int32_t g = 0; g < 4; ++g)
        EXPECT_EQ(static_cast<HLDeviceFuncParamTrafo*>(trafo.GetModel(g)->GetParamTrafo())->GetChannel(), -1);
    // The outputs share one basis, so they are fitted together: each is still its own row's fit.
    for (int32_t g = 0; g < 4; ++g) {
        // Each row is fitted again on its own, and the coefficients must match exactly, so the
        // joint fit may share work but not change the arithmetic of a single output.
        HLMinSqrTrafo alone;
        alone.SetParamTrafo(new HLDeviceFuncParamTrafo(trafo.GetDegree(), -1), true);
        alone.Fit(src, dst.GetSubMatrix(g, 0, 1, dst.GetWidth()), HLMatrix(), nullptr);
        const HLMatrix a = trafo.GetModel(g)->GetCoefficients(), b = alone.GetCoefficients();
        ASSERT_EQ(a.GetWidth(), b.GetWidth());
        for (int32_t c = 0; c < a.GetWidth(); ++c)
            EXPECT_EQ(a.Get(0, c), b.Get(0, c)) << "output " << g << ", coefficient " << c;
    }
    const HLVector got = trafo.DoTrafo(HLVector(4, kCMYK, 0, 0, 0, 0));
    EXPECT_NEAR(got.At(0), 5, 1e-6);
    // The own ink gives 0.9 * 50 = 45 and the product with the next ink 0.001 * 50 * 20 = 1, on
    // top of the constant 5.
    EXPECT_NEAR(trafo.DoTrafo(HLVector(4, kCMYK, 50, 20, 0, 10)).At(0), 5 + 45 + 1, 1e-6);
}

TEST(HLDeviceFuncTrafo, RGBIsFittedAsCMY)
{
    // RGB to RGB through CMY: a gain on the CMY side.
    const HLMatrix src = DeviceFuncTrafoTestSamples(3, 120, kRGB, 4, 255);
    HLMatrix dst(3, 120, kRGB);
    // Seen as CMY this is a pure gain of 0.8, so 255 stays 255, 100 becomes 131 and 0 becomes 51.
    for (int32_t j = 0; j < 120; ++j)
        for (int32_t i = 0; i < 3; ++i)
            dst.GetRef(i, j) = 255 - 0.8 * (255 - src.Get(i, j));
    HLDeviceFuncTrafo trafo;
    trafo.Fit(src, dst, HLMatrix(), nullptr);
    EXPECT_EQ(trafo.GetSrcType(), kRGB);
    const HLVector out = trafo.DoTrafo(HLVector(3, kRGB, 255, 100, 0));
    EXPECT_EQ(out.GetColorType(), kRGB);
    EXPECT_NEAR(out.At(0), 255, 1e-6);
    EXPECT_NEAR(out.At(1), 255 - 0.8 * 155, 1e-6);
    EXPECT_NEAR(out.At(2), 255 - 0.8 * 255, 1e-6);
}

TEST(HLDeviceFuncTrafo, EmptyAndFailingFits)
{
    HLDeviceFuncTrafo empty;
    // Without a fit the transform returns an empty vector and raises nothing, so callers have to
    // look at the dimension.
    EXPECT_EQ(empty.DoTrafo(HLVector(3, kCMY, 1, 2, 3)).GetDim(), 0);
    EXPECT_STREQ(empty.GetClassName(), "HLTrafo");
    // Ten source columns against nine destination columns cannot be paired, which raises ArgErr.
    EXPECT_EQ(Raised([&] { empty.Fit(DeviceFuncTrafoTestSamples(3, 10, kCMY, 5), DeviceFuncTrafoTestSamples(4, 9, kCMYK, 5), HLMatrix(), nullptr); })
                  .GetCode(),
              ArgErr);
}
