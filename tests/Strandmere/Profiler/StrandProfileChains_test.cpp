#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLTestSupport.h"
#include "StrandProfilerTestSupport.h"
#include "Strandmere/Profiler/StrandProfileChains.h"

TEST(StrandProfileChains, ChainEndsInTheDestinationTypeWhenBothAreCIE)
{
    HLObjectPtr<HLTrafoList> chain(StrandConcatProfileFiles(HLColorTypes::kLab, HLColorTypes::kXYZ, 0, nullptr, nullptr),
                                   true);
    EXPECT_EQ(chain->GetSrcType(), HLColorTypes::kLab);
    EXPECT_EQ(chain->GetDstType(HLColorTypes::kLab), HLColorTypes::kXYZ);
    const HLVector white = chain->DoTrafo(HLVector(3, HLColorTypes::kLab, 100.0));
    const HLVector grey = chain->DoTrafo(HLVector(3, HLColorTypes::kLab, 50.0));
    // Y / Yn of L* 50 from the CIE formula: ((50 + 16) / 116)^3.
    EXPECT_NEAR(grey.Get(1) / white.Get(1), 0.184187, 1e-6);

    HLObjectPtr<HLTrafoList> same(StrandConcatProfileFiles(HLColorTypes::kLab, HLColorTypes::kLab, 0, nullptr, nullptr),
                                  true);
    EXPECT_EQ(same->GetCount(), 1);
    HLObjectPtr<HLTrafoList> bare(StrandConcatProfileFiles(0, 0, 0, nullptr, nullptr), true);
    EXPECT_EQ(bare->GetCount(), 0);
}

TEST(StrandProfileChains, WhatTheChainCannotDeliverIsRefused)
{
    using namespace HLColorTypes;
    EXPECT_EQ(Raised([] { StrandConcatProfileFiles(kLab, kRGB, 0, nullptr, nullptr); }).GetCode(), WrongDataType);
    EXPECT_EQ(Raised([] { StrandConcatProfileFiles(kRGB, kLab, 0, nullptr, nullptr); }).GetCode(), WrongDataType);
    std::vector<const HLFileSpec*> specs(11, nullptr);
    EXPECT_EQ(Raised([&] { StrandConcatProfileFiles(0, 0, 11, specs.data(), nullptr); }).GetCode(), BufferTooSmall);
    EXPECT_EQ(Raised([] { StrandConcatProfileFiles(0, 0, 2, nullptr, nullptr); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([] { StrandConcatProfileObjects(2, nullptr, nullptr); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([] { StrandCreateProfileTrafo(nullptr, true, 0); }).GetCode(), ArgErr);
}

TEST(StrandProfileChains, ProfileTransformsFollowTheMatrixAndTheCurves)
{
    HLObjectPtr<HLICCProfile> rgb = StrandTestRGBProfile();
    HLObjectPtr<HLTrafo> toPCS(StrandCreateProfileTrafo(rgb.GetPtr(), true, 1), true);
    EXPECT_EQ(toPCS->GetDstType(HLColorTypes::kRGB), HLColorTypes::kXYZ);
    const double white = StrandTestY(toPCS.GetPtr(), 255, 255, 255);
    // The red primary's share of the white's luminance, and a grey through gamma 2.2 as the
    // 'curv' tag holds it (u8Fixed8: 563 / 256).
    EXPECT_NEAR(StrandTestY(toPCS.GetPtr(), 255, 0, 0) / white, 22.249 / (22.249 + 71.687 + 6.061), 1e-4);
    EXPECT_NEAR(StrandTestY(toPCS.GetPtr(), 128, 128, 128) / white, std::pow(128.0 / 255.0, 563.0 / 256.0), 1e-6);

    HLObjectPtr<HLTrafo> toDevice(StrandCreateProfileTrafo(rgb.GetPtr(), false, 1), true);
    const HLVector colour(3, HLColorTypes::kRGB, 200.0, 30.0, 90.0);
    const HLVector back = toDevice->DoTrafo(toPCS->DoTrafo(colour));
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_NEAR(back.Get(c), colour.Get(c), 1e-3) << c;
}
