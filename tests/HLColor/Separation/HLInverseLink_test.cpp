#include "HLColor/Separation/HLInverseLink.h"

#include <gtest/gtest.h>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLColor/Separation/HLInvColorTrafo.h"
#include "HLColor/Separation/HLInvTestSupport.h"
#include "HLCore/HLError.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLTrafoList.h"

namespace {

// Counts its inversions, and apart the node searches: those that start from a given vector.
class InverseLinkCountingInverse : public HLInvColorTrafoEx
{
public:
    HLVector DoTrafo(const HLVector& in) override
    {
        ++calls_;
        if (failAt_ > 0 && calls_ >= failAt_)
            HLRaise(IndexError, nullptr, "InverseLinkTest", 1);
        if (GetStartVectorSetting().GetDim() > 0)
            ++searches_;
        return HLInvColorTrafoEx::DoTrafo(in);
    }
    int32_t calls_ = 0;
    int32_t searches_ = 0;
    // From this inversion on every one fails; 0 never.
    int32_t failAt_ = 0;
};

struct InverseLinkSetup
{
    explicit InverseLinkSetup(HLColorType device)
        : printer(new InvTestPrinter(device), true), inverse(new InverseLinkCountingInverse, true)
    {
        inverse->SetRefTrafo(printer.GetPtr(), false);
    }
    HLObjectPtr<InvTestPrinter> printer;
    HLObjectPtr<InverseLinkCountingInverse> inverse;
};

}  // namespace

TEST(HLBuildInverseLink, MissingChainOrInverseGivesNull)
{
    InverseLinkSetup setup(HLColorTypes::kCMY);
    EXPECT_EQ(HLBuildInverseLink(nullptr, setup.inverse.GetPtr(), 0, nullptr), nullptr);
    EXPECT_EQ(HLBuildInverseLink(setup.inverse.GetPtr(), nullptr, 0, nullptr), nullptr);
}

TEST(HLBuildInverseLink, NoTableQualityFillsFromTheModelWithoutNodeSearches)
{
    InverseLinkSetup setup(HLColorTypes::kCMY);
    // Grey through Lab into the printer's inks: the device input gets a sampled model, which the
    // table is filled from at its final size.
    HLObjectPtr<HLTrafoList> chain(
        new HLTrafoList(new HLDefaultColorTrafo(HLColorTypes::kGray, HLColorTypes::kLab), nullptr, nullptr, nullptr,
                        nullptr, nullptr, true),
        true);
    chain->Append(setup.inverse.GetPtr(), false);
    HLObjectPtr<HLLinkGenericTrafo> link(
        HLBuildInverseLink(chain.GetPtr(), setup.inverse.GetPtr(), kHLLinkNoTable, nullptr), true);
    ASSERT_TRUE(link.IsValid());
    EXPECT_EQ(setup.inverse->searches_, 0);
    const int32_t fine = HLLinkGridPoints(1, kHLLinkFine);
    // The model's samples are the only inversions.
    EXPECT_GE(setup.inverse->calls_, fine);
    EXPECT_LT(setup.inverse->calls_, fine + 10);
    EXPECT_EQ(link->GetGridSize(0), fine);
    EXPECT_EQ(link->GetSrcType(), HLColorTypes::kGray);
    EXPECT_EQ(link->GetDstType(0), HLColorTypes::kCMY);
}

TEST(HLBuildInverseLink, SearchesTheStartingGridAndRestoresTheInverse)
{
    InvTestSettingsGuard guard;
    InverseLinkSetup setup(HLColorTypes::kCMY);
    // A caller's limit finer than the 0.5 a coarse build searches with.
    setup.inverse->SetErrorLimit(0.05);
    setup.inverse->SetPrecision(0.05);
    setup.inverse->SetStartStep(3);
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(setup.inverse.GetPtr()), true);
    HLObjectPtr<HLLinkGenericTrafo> link(HLBuildInverseLink(chain.GetPtr(), setup.inverse.GetPtr(), 3, nullptr), true);
    ASSERT_TRUE(link.IsValid());
    // Only the 3-point starting grid is searched; the finer levels up to the final grid are
    // interpolated.
    EXPECT_EQ(setup.inverse->searches_, 27);
    EXPECT_EQ(link->GetGridSize(0), HLLinkGridPoints(3, kHLLinkFine));
    // The settings are the caller's again.
    auto expectCallersSettings = [&](const char* what) {
        EXPECT_DOUBLE_EQ(setup.inverse->GetErrorLimit(), 0.05) << what;
        EXPECT_DOUBLE_EQ(setup.inverse->GetPrecisionSetting(), 0.05) << what;
        EXPECT_DOUBLE_EQ(setup.inverse->GetStartStepSetting(), 3) << what;
        EXPECT_EQ(setup.inverse->GetStartVectorSetting().GetDim(), 0) << what;
    };
    expectCallersSettings("built");
    // The paper white comes back as no ink.
    const HLVector white = link->DoTrafo(setup.printer->DoTrafo(InvTestCMY(0, 0, 0)));
    EXPECT_EQ(white.GetColorType(), HLColorTypes::kCMY);
    EXPECT_LT(white.Max(), 8);

    // A second build fails in its last node search, after it has changed the settings: they
    // come back all the same.
    setup.inverse->failAt_ = 2 * setup.inverse->calls_;
    EXPECT_THROW(HLBuildInverseLink(chain.GetPtr(), setup.inverse.GetPtr(), 3, nullptr), HLError);
    EXPECT_EQ(setup.inverse->calls_, setup.inverse->failAt_);
    expectCallersSettings("failed");
}

TEST(HLBuildInverseLink, FullBlackNodesAboveTheStartingGridKeepTheirInterpolation)
{
    InverseLinkSetup setup(HLColorTypes::kCMYK);
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(setup.printer.GetPtr(), setup.inverse.GetPtr()), true);
    HLObjectPtr<HLLinkGenericTrafo> link(HLBuildInverseLink(chain.GetPtr(), setup.inverse.GetPtr(), 9, nullptr), true);
    ASSERT_TRUE(link.IsValid());
    EXPECT_EQ(link->GetSrcType(), HLColorTypes::kCMYK);
    EXPECT_EQ(link->GetDstType(0), HLColorTypes::kCMYK);
    // Level 5 (the device input's starting grid) is searched in full, level 9 without the nodes
    // of black 100.
    EXPECT_EQ(setup.inverse->searches_, 5 * 5 * 5 * 5 + 9 * 9 * 9 * 8);
    EXPECT_EQ(link->GetGridSize(0), HLLinkGridPoints(4, kHLLinkFine));
}
