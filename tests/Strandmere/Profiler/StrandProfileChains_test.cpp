#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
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

TEST(StrandProfileChains, PrinterProfileTransformsAnswerWithTheirTables)
{
    using namespace HLColorTypes;
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    HLObjectPtr<HLTrafo> toPCS(StrandCreateProfileTrafo(printer.GetPtr(), true, 1), true);
    HLObjectPtr<HLTrafo> toDevice(StrandCreateProfileTrafo(printer.GetPtr(), false, 1), true);
    EXPECT_EQ(toPCS->GetDstType(kCMYK), kLab);
    EXPECT_EQ(toDevice->GetDstType(kLab), kCMYK);
    // Grid nodes of the 9-point table answer what the table was filled with.
    for (const HLVector& cmyk : {HLVector(4, kCMYK, 0.0, 0.0, 0.0, 0.0), HLVector(4, kCMYK, 100.0, 0.0, 0.0, 0.0),
                                 HLVector(4, kCMYK, 25.0, 50.0, 75.0, 12.5)}) {
        const HLVector lab = toPCS->DoTrafo(cmyk);
        const HLVector expected = HLColorConvert(kLab, cmyk);
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(lab.Get(c), expected.Get(c), 0.01) << c;
        const HLVector again = toPCS->DoTrafo(toDevice->DoTrafo(lab));
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(again.Get(c), lab.Get(c), 2.0) << c;
    }
}

TEST(StrandProfileChains, ProfileFilesChainFromTheSourceTypeToTheDestinationType)
{
    using namespace HLColorTypes;
    HLScratchFolder scratch;
    const HLFileSpec file(scratch.Path("printer.icc").c_str());
    HLMakePrinterFixture()->WriteToFile(file, kHLICCWriteVersion2, true, true);
    const HLFileSpec* specs[] = {&file, &file};
    const int32_t intents[] = {1, 1};
    const HLVector cmyk(4, kCMYK, 25.0, 50.0, 75.0, 12.5);

    // Device values to the PCS, then on to XYZ.
    HLObjectPtr<HLTrafoList> toXYZ(StrandConcatProfileFiles(kCMYK, kXYZ, 1, specs, intents), true);
    EXPECT_EQ(toXYZ->GetDstType(kCMYK), kXYZ);
    const HLVector xyz = toXYZ->DoTrafo(cmyk);
    const HLVector expected = HLColorConvert(kXYZ, HLColorConvert(kLab, cmyk));
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_NEAR(xyz.Get(c) / expected.Get(c), 1.0, 1e-3) << c;

    // Through the PCS and back to device values: no CIE end, so no RGB either.
    HLObjectPtr<HLTrafoList> roundTrip(StrandConcatProfileFiles(kCMYK, kCMYK, 2, specs, intents), true);
    EXPECT_EQ(roundTrip->GetDstType(kCMYK), kCMYK);
    EXPECT_EQ(Raised([&] { StrandConcatProfileFiles(kCMYK, kRGB, 1, specs, intents); }).GetCode(), WrongDataType);

    // The same chain from the profile object.
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    HLICCProfile* const objects[] = {printer.GetPtr()};
    HLObjectPtr<HLTrafoList> fromObject(StrandConcatProfileObjects(1, objects, intents), true);
    const HLVector lab = fromObject->DoTrafo(cmyk);
    const HLVector labExpected = HLColorConvert(kLab, cmyk);
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_NEAR(lab.Get(c), labExpected.Get(c), 0.01) << c;
}
