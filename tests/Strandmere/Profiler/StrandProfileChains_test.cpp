#include <gtest/gtest.h>

#include <vector>

#include "HLColor/HLColors.h"
#include "HLTestSupport.h"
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
