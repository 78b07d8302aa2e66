#include <gtest/gtest.h>

#include "HLColor/HLColors.h"
#include "HLColor/HLToneValue.h"
#include "HLColor/HLMixSpectra.h"
#include "HLColor/HLRenderingTestSupport.h"

TEST(HLMixSpectra, EndsAndTheSquareRootMix)
{
    HLVector c1 = TwoLevelReflectance(0.25, 0.81), c2 = TwoLevelReflectance(0.09, 0.01);
    EXPECT_EQ(HLMixSpectra(c1, c2, 1, 2), c1);
    EXPECT_EQ(HLMixSpectra(c1, c2, 0, 2), c2);
    HLVector m = HLMixSpectra(c1, c2, 0.5, 2);
    EXPECT_EQ(m.GetColorType(), HLColorTypes::kRefl);
    EXPECT_NEAR(m.At(0), 0.16, 1e-12);   // ((0.5 + 0.3) / 2)^2
    EXPECT_NEAR(m.At(30), 0.25, 1e-12);  // ((0.9 + 0.1) / 2)^2
    // Beyond the first colour the sum goes negative where c2 is brighter: raised to 0.
    HLVector beyond = HLMixSpectra(c2, c1, 2.5, 2);
    EXPECT_DOUBLE_EQ(beyond.At(0), 0);
    // Colorimetric colours convert to reflectance first.
    EXPECT_EQ(HLMixSpectra(HLVector(3, HLColorTypes::kLab, 50, 10, 10), c2, 0.5, 2).GetDim(), 36);
}
