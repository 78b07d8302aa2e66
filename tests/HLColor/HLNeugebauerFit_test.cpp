/*
 * Checks the corner-weight basis by hand-computed values, then the least-squares fit built on it
 * by recovering known corner colours. The fit test runs the basis forwards to synthesise samples
 * from random corners, so an error shared by both uses of the basis could cancel out; the first
 * test pins the weights independently.
 */
#include "HLColor/HLNeugebauerFit.h"

#include <gtest/gtest.h>

#include "HLColor/HLColors.h"
#include "HLCore/HLRandom.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kCMY;
using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

}  // namespace

TEST(HLSrc2NeugebauerParamTrafo, CornerWeightsOfTheTypeRange)
{
    HLSrc2NeugebauerParamTrafo basis(0);
    // The first channel is the most significant corner bit.
    const HLVector cyan = basis.DoTrafo(HLVector(3, kCMY, 100, 0, 0));
    ASSERT_EQ(cyan.GetDim(), 8);
    for (int32_t k = 0; k < 8; ++k)
        EXPECT_EQ(cyan.At(k), k == 4 ? 1.0 : 0.0) << k;
    const HLVector mix = basis.DoTrafo(HLVector(3, kCMY, 25, 50, 100));
    // The third channel is at 100, so each corner whose lowest bit is 0 gets a factor of 0.
    EXPECT_NEAR(mix.At(0), 0, 1e-15);
    EXPECT_NEAR(mix.At(1), 0.75 * 0.5 * 1, 1e-15);
    EXPECT_NEAR(mix.At(7), 0.25 * 0.5 * 1, 1e-15);
    EXPECT_NEAR(mix.Sum(), 1, 1e-15);

    HLSrc2NeugebauerParamTrafo withoutPaper(1);
    EXPECT_EQ(withoutPaper.DoTrafo(HLVector(4, kCMYK, 10, 20, 30, 40)).GetDim(), 15);
    EXPECT_EQ(Raised([&] { withoutPaper.DoTrafo(HLVector(17)); }).GetCode(), DimMismatch);
}

TEST(HLNeugebauerFit, CoefficientColumnsAreTheCornerColours)
{
    // A multilinear printer: the fit on the Neugebauer basis is exact.
    HLRandom random(11);
    // Column 0 must stay zero: mode 1 has no coefficient for that corner, so another colour there
    // would leave a residual.
    HLMatrix corners(3, 16, kLab);
    corners.Fill(0);
    for (int32_t k = 1; k < 16; ++k)
        corners.SetCol(k, HLVector(3, kLab, random.UniformRange(0, 100), random.UniformRange(-50, 50),
                                   random.UniformRange(-50, 50)));
    // 60 samples overdetermine the 15 unknowns per Lab row.
    HLMatrix src(4, 60, kCMYK), dst(3, 60, kLab);
    HLSrc2NeugebauerParamTrafo weights(0);
    for (int32_t j = 0; j < 60; ++j) {
        HLVector v(4, kCMYK);
        for (int32_t i = 0; i < 4; ++i)
            v[i] = random.UniformRange(0, 100);
        src.SetCol(j, v);
        dst.SetCol(j, corners * weights.DoTrafo(v));
    }
    // The all-zero corner's colour is 0 here, so mode 1 fits it as well.
    HLNeugebauerFit fit(1);
    EXPECT_EQ(fit.GetMode(), 1);
    HLObjectPtr<HLMinSqrTrafo> model(fit.CreateTrafo(src, dst, HLMatrix()), true);
    EXPECT_EQ(model->GetRefCount(), 1);
    const HLMatrix c = model->GetCoefficients();
    ASSERT_EQ(c.GetWidth(), 15);
    // Without corner 0 the columns shift down by one: corner 1 sits in column 0, corner 15 in
    // column 14.
    for (int32_t k = 1; k < 16; ++k)
        for (int32_t r = 0; r < 3; ++r)
            EXPECT_NEAR(c.Get(r, k - 1), corners.Get(r, k), 1e-8);
    // With zero ink, corners 1 to 15 all have weight 0, hence the exact comparison.
    const HLVector zero = model->DoTrafo(HLVector(4, kCMYK));
    for (int32_t r = 0; r < 3; ++r)
        EXPECT_EQ(zero.At(r), 0.0);
    EXPECT_EQ(zero.GetColorType(), kLab);
}
