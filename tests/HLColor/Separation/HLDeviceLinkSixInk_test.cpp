#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "HLColor/HLColorExceptions.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLFastInkTrafo.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/Separation/HLDeviceLinkBuild.h"
#include "HLColor/Separation/HLDeviceLinkTrafo.h"
#include "HLColor/Utilities/HLMultiColorTestSupport.h"
#include "HLMath/HLTrafoList.h"

using namespace HLColorTypes;

namespace {

// A link from the six-ink printer to the CMYK printer fixture that inverts the destination.
HLObjectPtr<HLDeviceLinkTrafo> SixInkLink(HLTrafo* six, HLICCProfile* cmyk, int32_t quality)
{
    HLObjectPtr<HLDeviceLinkTrafo> link(new HLDeviceLinkTrafo(), true);
    link->SetMethod(HLDeviceLinkMethod::kKeepSeparation);
    link->SetRendering(1, 1, 0);
    link->SetSrcProfile(nullptr, six, false);
    link->SetDstProfile(cmyk, nullptr, false);
    link->SetQuality(quality, 0);
    link->SetExceptions(0, HLDeviceLinkFlags::kNoLinearization, 0, 100, HLString());
    link->Build(nullptr);
    return link;
}

HLFastInkTrafo* FastInkModelIn(HLTrafo* t)
{
    if (auto* fast = dynamic_cast<HLFastInkTrafo*>(t))
        return fast;
    if (auto* list = dynamic_cast<HLTrafoList*>(t))
        for (int32_t i = 0; i < list->GetCount(); ++i)
            if (HLFastInkTrafo* fast = FastInkModelIn(list->Get(i)))
                return fast;
    return nullptr;
}

}  // namespace

TEST(HLDeviceLinkSixInk, QualityOneSamplesTheChainOnTheSourcesTestColours)
{
    HLObjectPtr<HLSubstractiveInkTrafo> six = MultiColorTestPrinter(true, {kMultiColorOrange, kMultiColorGreen});
    const HLColorType sixInks = six->GetSrcType();
    HLObjectPtr<HLICCProfile> cmyk = HLMakePrinterFixture();
    HLObjectPtr<HLDeviceLinkTrafo> link = SixInkLink(six.Get(), cmyk.Get(), 1);

    // The sampled chain [to any, exception setter, ink model of the test colours, exception]
    // stands inside the link's own brackets.
    HLTrafoList* chain = link->GetChain();
    ASSERT_NE(chain, nullptr);
    int32_t at = -1;
    for (int32_t i = 0; i < chain->GetCount() && at < 0; ++i)
        if (FastInkModelIn(chain->Get(i)))
            at = i;
    ASSERT_GE(at, 2);
    ASSERT_LT(at + 1, chain->GetCount());
    auto* toAny = dynamic_cast<HLDefaultColorTrafo*>(chain->Get(at - 2));
    ASSERT_NE(toAny, nullptr);
    EXPECT_EQ(toAny->GetSrcType(), sixInks);
    auto* setter = dynamic_cast<HLSetRefVectorTrafo*>(chain->Get(at - 1));
    ASSERT_NE(setter, nullptr);
    auto* exception = dynamic_cast<HLColorException*>(chain->Get(at + 1));
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(setter->GetRefTrafo(), exception);
    EXPECT_EQ(exception->GetSrcType(), sixInks);
    EXPECT_EQ(exception->GetDstType(0), kCMYK);
    EXPECT_DOUBLE_EQ(exception->GetTolerance(), 0.001);
    EXPECT_NE(exception->GetFlags() & HLExceptionFlags::kPurify, 0);
    EXPECT_EQ(FastInkModelIn(chain->Get(at))->GetChannelCount(), 6);
    EXPECT_EQ(link->GetDstType(0), kCMYK);

    // On the source's test colours the table follows the unsampled link (combinations the chart
    // leaves out, such as an extra ink over the channel opposite its hue, it only extrapolates).
    HLObjectPtr<HLDeviceLinkTrafo> plain = SixInkLink(six.Get(), cmyk.Get(), -1);
    EXPECT_EQ(FastInkModelIn(plain->GetChain()), nullptr);
    const HLMatrix colours = HLMakeTestColors(six.Get(), 0);
    double worst = 0;
    for (int32_t j = 7; j < colours.GetWidth(); j += 331) {
        const HLVector probe = colours.GetCol(j);
        const HLVector sampled = link->DoTrafo(probe), wanted = plain->DoTrafo(probe);
        ASSERT_EQ(sampled.GetDim(), 4);
        for (int32_t c = 0; c < 4; ++c)
            worst = std::max(worst, std::fabs(sampled.At(c) - wanted.At(c)));
    }
    EXPECT_LT(worst, 1.0);
}
