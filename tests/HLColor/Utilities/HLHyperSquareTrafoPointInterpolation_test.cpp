#include "HLColor/Utilities/HLHyperSquareTrafoPointInterpolation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../../HLTestSupport.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLMath/HLInterpolation.h"

namespace {

// An affine map of the normalised device cube, sampled at the corners of the type's grid.
HLMatrix HyperSquarePointAffineCorners(HLColorType type)
{
    const HLMatrix corners = HLGenerateGridChart(type, 2);
    const int32_t n = corners.GetHeight();
    HLMatrix values(2, corners.GetWidth());
    for (int32_t j = 0; j < corners.GetWidth(); ++j) {
        double a = 3, b = -1;
        for (int32_t i = 0; i < n; ++i) {
            const double x = corners.Get(i, j) / HLColorTypeMax(type, i);
            a += (i + 1) * x;
            b += (i % 2 ? -2.0 : 0.5) * x;
        }
        values.SetCol(j, HLVector(2, 0, a, b));
    }
    return values;
}

}  // namespace

TEST(HLHyperSquareTrafoPointInterpolation, PyramidWeightsOfTheNormalisedCube)
{
    for (HLColorType type : {HLColorTypes::kCMY, HLColorTypes::kCMYK, HLColorTypes::kRGB}) {
        HLHyperSquareTrafoPointInterpolation interpolation;
        const HLMatrix corners = HLGenerateGridChart(type, 2);
        interpolation.SetPoints(corners, HyperSquarePointAffineCorners(type));
        const int32_t n = corners.GetHeight();
        // Corners give their own values, and an affine map is reproduced inside the cube.
        for (int32_t j = 0; j < corners.GetWidth(); ++j) {
            const HLVector out = interpolation.DoTrafo(corners.GetCol(j));
            EXPECT_NEAR(out.At(0), interpolation.GetDestination().Get(0, j), 1e-12);
        }
        HLVector x(n, type);
        double a = 3, b = -1;
        for (int32_t i = 0; i < n; ++i) {
            const double u = 0.15 + 0.2 * i;
            x[i] = u * HLColorTypeMax(type, i);
            a += (i + 1) * u;
            b += (i % 2 ? -2.0 : 0.5) * u;
        }
        const HLVector out = interpolation.DoTrafo(x);
        EXPECT_NEAR(out.At(0), a, 1e-9) << n;
        EXPECT_NEAR(out.At(1), b, 1e-9) << n;
        // The weights are the pyramid weights of the normalised point.
        const HLVector w = interpolation.GetWeights(x);
        ASSERT_EQ(w.GetDim(), 1 << n);
        HLVector t(n, 0);
        for (int32_t i = 0; i < n; ++i)
            t[i] = x.At(i) / HLColorTypeMax(type, i);
        const HLVector expected = HLHyperSquareWeights(HLHyperSquareWeights::kPyramid).DoTrafo(t);
        for (int32_t k = 0; k < w.GetDim(); ++k)
            EXPECT_NEAR(w.At(k), expected.At(k), 1e-12) << k;
    }
}

TEST(HLHyperSquareTrafoPointInterpolation, NotMultilinearAndChecksItsCorners)
{
    // One corner set to 1: pyramid weights differ from the multilinear ones off the diagonals.
    HLHyperSquareTrafoPointInterpolation interpolation;
    HLMatrix values(1, 8);
    values.Fill(0);
    values.GetRef(0, 7) = 1;
    interpolation.SetPoints(HLGenerateGridChart(HLColorTypes::kCMY, 2), values);
    const HLVector x(3, HLColorTypes::kCMY, 80, 20, 50);
    const double multilinear = 0.8 * 0.2 * 0.5;
    EXPECT_GT(std::fabs(interpolation.DoTrafo(x).At(0) - multilinear), 1e-3);
    EXPECT_STREQ(interpolation.GetClassName(), "HLTrafo");
    HLHyperSquareTrafoPointInterpolation wrong;
    wrong.SetPoints(HLGenerateGridChart(HLColorTypes::kCMY, 2), HLMatrix(1, 7));
    EXPECT_EQ(Raised([&] { wrong.DoTrafo(x); }).GetCode(), DimMismatch);
}
