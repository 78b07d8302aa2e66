#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/Spot/HLSpotColor.h"
#include "HLColor/Spot/HLSpotColorOptimizer.h"
#include "HLColor/Spot/HLTrafoCacheMgr.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/Spot/HLSpotTestSupport.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLGlobalData.h"
#include "HLTools/HLDebug.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

// The printer fixture's colorimetric device-to-Lab table.
HLTrafo* SpotOptimizerForward()
{
    static HLObjectPtr<HLICCProfile>* profile = new HLObjectPtr<HLICCProfile>(HLMakePrinterFixture());
    static HLTrafo* forward = (*profile)->CreateDeviceToPCSTrafo(1, 9, nullptr);
    return forward;
}

HLVector SpotCMYK(double c, double m, double y, double k)
{
    return HLVector(4, kCMYK, c, m, y, k);
}

std::vector<std::vector<int32_t>> SpotSubsets(const HLArray<int32_t>& masks)
{
    std::vector<std::vector<int32_t>> out;
    for (int32_t i = 0; i < masks.GetCount(); ++i) {
        std::vector<int32_t> channels;
        for (int32_t c = 0; c < 32; ++c)
            if (masks.GetAt(i) & (1 << c))
                channels.push_back(c);
        out.push_back(channels);
    }
    return out;
}

double SpotSum(const HLVector& v)
{
    double s = 0;
    for (int32_t i = 0; i < v.GetDim(); ++i)
        s += v.At(i);
    return s;
}

// Passes device values to the printer fixture's table and records them; when an optimiser is
// watched, raises as soon as its channel mask differs from the one it had when watching began.
class SpotForwardSpy : public HLSpotSpyTrafo
{
public:
    void Watch(SpotColorOptimizer* optimizer)
    {
        watched = optimizer;
        watchedMask = optimizer->GetChannelMask();
    }
    SpotColorOptimizer* watched = nullptr;
    int32_t watchedMask = 0;
    int32_t maskWhenRaised = 0;

protected:
    HLVector Answer(const HLVector& in) override
    {
        if (watched && watched->GetChannelMask() != watchedMask) {
            maskWhenRaised = watched->GetChannelMask();
            HLRaise(GeneralErr, nullptr, "SpotForwardSpy", 7);
        }
        return SpotOptimizerForward()->DoTrafo(in);
    }
};

int32_t SpotInkCount(const HLVector& v)
{
    int32_t n = 0;
    for (int32_t i = 0; i < v.GetDim(); ++i)
        n += v.At(i) > 0 ? 1 : 0;
    return n;
}

// A global setting for its scope.
class SpotSetting
{
public:
    SpotSetting(const char* key, const char* value) : key_(key) { HLSetGlobalString(key, value); }
    ~SpotSetting() { HLRemoveGlobal(key_); }

private:
    const char* key_;
};

}  // namespace

TEST(SpotColorOptimizer, TransformSetsTypesAndBlack)
{
    HLObjectPtr<SpotColorOptimizer> optimizer(new SpotColorOptimizer(), true);
    EXPECT_STREQ(optimizer->GetClassName(), "HLCIETrafo");
    EXPECT_EQ(optimizer->GetColorDifferenceMethod(), 2);
    EXPECT_EQ(optimizer->GetDeltaFactor(), 1.0);
    EXPECT_EQ(optimizer->GetChannelMask(), 0);
    ExpectSpotError(PtrInvalid, 250, [&] { optimizer->Optimize(SpotLab(50, 0, 0), HLVector()); });
    optimizer->SetTrafo(SpotOptimizerForward(), false);
    EXPECT_EQ(optimizer->GetSrcType(), kLab);
    EXPECT_EQ(optimizer->GetDstType(0), kCMYK);
    EXPECT_EQ(optimizer->GetBlackChannel(), 3);
    ExpectSpotError(ArgErr, 68, [&] { optimizer->SetProfile(nullptr, 3); });
    ExpectSpotError(ArgErr, 342, [&] { optimizer->Search(SpotLab(50, 0, 0), SpotLab(1, 2, 3)); });
    optimizer->SetTrafo(nullptr, false);
    EXPECT_EQ(optimizer->GetSrcType(), 0u);
    EXPECT_EQ(optimizer->GetBlackChannel(), -1);
}

TEST(SpotColorOptimizer, ChannelSubsets)
{
    HLObjectPtr<SpotColorOptimizer> optimizer(new SpotColorOptimizer(), true);
    optimizer->SetTrafo(SpotOptimizerForward(), false);
    HLArray<int32_t> list;
    optimizer->AddChannelSubsets(list, 1, 0b1011, 4);
    optimizer->AddChannelSubsets(list, 2, 0b1011, 4);
    EXPECT_EQ(SpotSubsets(list), (std::vector<std::vector<int32_t>>{{0}, {1}, {3}, {0, 1}, {0, 3}, {1, 3}}));
    list.RemoveAll();
    optimizer->AddChannelSubsets(list, 3, -1, 4);
    EXPECT_EQ(SpotSubsets(list), (std::vector<std::vector<int32_t>>{{0, 1, 3}, {0, 2, 3}, {1, 2, 3}}));
    // Without black in the mask the chromatic triple is allowed.
    list.RemoveAll();
    optimizer->AddChannelSubsets(list, 3, 0b0111, 4);
    EXPECT_EQ(SpotSubsets(list), (std::vector<std::vector<int32_t>>{{0, 1, 2}}));
    ExpectSpotError(UndefProc, 188, [&] { optimizer->AddChannelSubsets(list, 4, -1, 4); });
}

TEST(SpotColorOptimizer, AcceptanceTestHasRelativeAndAbsoluteLimits)
{
    HLObjectPtr<SpotColorOptimizer> optimizer(new SpotColorOptimizer(), true);
    optimizer->SetOptions(-1, 2, 1.3, 0.1, 0, false, 0);
    const HLVector target = SpotLab(50, 0, 0);
    const HLVector old = SpotLab(52, 0, 0);
    EXPECT_FALSE(optimizer->IsAcceptable(target, old, SpotLab(53.6, 0, 0)));
    EXPECT_TRUE(optimizer->IsAcceptable(target, old, SpotLab(53.4, 0, 0)));
    // 3.4 from the target: 2.7 from the old colour is taken, 2.9 is not (the limit is 2.8).
    EXPECT_TRUE(optimizer->IsAcceptable(target, old, SpotLab(52.0675, 2.6991, 0)));
    EXPECT_FALSE(optimizer->IsAcceptable(target, old, SpotLab(51.7875, 2.8922, 0)));
}

TEST(SpotColorOptimizer, FreshOptimizerReturnsTheMaximumBlackInverse)
{
    HLObjectPtr<SpotColorOptimizer> optimizer(new SpotColorOptimizer(), true);
    optimizer->SetTrafo(SpotOptimizerForward(), false);
    optimizer->SetInkLimits(SpotCMYK(100, 100, 100, 100), 400);
    const HLVector target = SpotLab(40, 30, -20);
    const HLVector result = optimizer->Optimize(target, HLVector());
    ASSERT_NE(optimizer->GetInverseTrafo(), nullptr);
    EXPECT_EQ(result, optimizer->GetInverseTrafo()->DoTrafo(target));
    EXPECT_EQ(optimizer->DoTrafo(target), result);
    // Rows without a start of their own get the same.
    HLMatrix targets(3, 2, kLab);
    targets.SetCol(0, SpotLab(70, -30, -30));
    targets.SetCol(1, target);
    HLMatrix starts(4, 1, kCMYK);
    starts.SetCol(0, SpotCMYK(60, 0, 10, 0));
    optimizer->SetOptions(0b0010, 2, 0, 0.1, 0, false, 0);
    const HLMatrix results = optimizer->OptimizeMatrix(targets, starts);
    ASSERT_EQ(results.GetWidth(), 2);
    EXPECT_EQ(results.GetColorType(), kCMYK);
    EXPECT_EQ(results.GetCol(1), result);
    EXPECT_EQ(results.Get(0, 0), 60.0);  // only magenta was free
    EXPECT_EQ(results.Get(2, 0), 10.0);
    EXPECT_EQ(optimizer->OptimizeMatrix(HLMatrix(), HLMatrix()).GetWidth(), 0);
}

TEST(SpotColorOptimizer, SingleInksOnlyWithOneChannel)
{
    HLObjectPtr<SpotColorOptimizer> optimizer(new SpotColorOptimizer(), true);
    optimizer->SetTrafo(SpotOptimizerForward(), false);
    optimizer->SetInkLimits(SpotCMYK(100, 100, 100, 100), 400);
    optimizer->SetOptions(-1, 8, 0, 0.1, 1, false, 0);
    const HLVector target = HLColorConvert(kLab, SpotOptimizerForward()->DoTrafo(SpotCMYK(0, 70, 0, 0)));
    const HLVector result = optimizer->Optimize(target, SpotCMYK(10, 10, 10, 10));
    EXPECT_EQ(result.At(0), 0.0);
    EXPECT_EQ(result.At(2), 0.0);
    EXPECT_EQ(result.At(3), 0.0);
    EXPECT_NEAR(result.At(1), 70, 1.0);
}

TEST(SpotColorOptimizer, ToleranceDropsSmallInksAndSnapsEnds)
{
    HLObjectPtr<SpotColorOptimizer> optimizer(new SpotColorOptimizer(), true);
    optimizer->SetTrafo(SpotOptimizerForward(), false);
    optimizer->SetInkLimits(SpotCMYK(100, 100, 100, 100), 400);
    optimizer->SetOptions(0, 8, 1.3, 0.1, 0, false, 0);
    EXPECT_EQ(optimizer->GetChannelMask(), -1);
    // A colour of two inks with a trace of a third comes out with the two.
    const HLVector target = HLColorConvert(kLab, SpotOptimizerForward()->DoTrafo(SpotCMYK(2, 80, 60, 0)));
    const HLVector result = optimizer->Optimize(target, HLVector());
    EXPECT_EQ(result.At(0), 0.0);
    EXPECT_EQ(result.At(3), 0.0);
    HLColorDifference deltaE2000(8);
    EXPECT_LT(deltaE2000.Distance(target, SpotOptimizerForward()->DoTrafo(result)), 2.0);

    // With the total ink at 300 no result prints more.
    optimizer->SetInkLimits(SpotCMYK(100, 100, 100, 100), 300);
    for (const HLVector& dark : {SpotLab(8, 0, 0), SpotLab(15, 10, -10), SpotLab(20, -5, 5)})
        EXPECT_LE(SpotSum(optimizer->Optimize(dark, HLVector())), 300.01);
}

TEST(SpotColorOptimizer, MinimumValueRemovesSmallChannels)
{
    HLObjectPtr<SpotColorOptimizer> optimizer(new SpotColorOptimizer(), true);
    optimizer->SetTrafo(SpotOptimizerForward(), false);
    optimizer->SetInkLimits(SpotCMYK(100, 100, 100, 100), 400);
    optimizer->SetOptions(0b0111, 2, 0, 0.1, 0, false, 5);
    const HLVector start = SpotCMYK(3, 60, 40, 0);
    const HLVector result = optimizer->Optimize(HLColorConvert(kLab, SpotOptimizerForward()->DoTrafo(start)), start);
    EXPECT_EQ(result.At(0), 0.0);
    EXPECT_GT(result.At(1), 50.0);
    EXPECT_EQ(optimizer->GetChannelMask(), 0b0111);
    // A channel at exactly the minimum stays.
    const HLVector five = SpotCMYK(5, 60, 40, 0);
    const HLVector kept = optimizer->Optimize(HLColorConvert(kLab, SpotOptimizerForward()->DoTrafo(five)), five);
    EXPECT_NEAR(kept.At(0), 5.0, 0.5);
}

TEST(SpotColorOptimizer, SetUpForSpotColours)
{
    HLObjectPtr<SpotColorOptimizer> optimizer(new SpotColorOptimizer(), true);
    HLTrafo* forward = SpotOptimizerForward();
    const HLVector limits = SpotCMYK(100, 100, 100, 100);
    struct Case {
        int32_t choice;
        int32_t option;
        int32_t method;
        double tolerance;
        int32_t mask;
        int32_t maxChannels;
        bool keep;
    };
    for (const Case& c : std::vector<Case>{{0, 0, 8, 1.3, -1, 0, false},
                                           {0, 2, 8, 2.0, -1, 0, false},
                                           {0, 5, 8, 2.0, -1, 0, true},
                                           {0, 6, 8, 1.3, -1, 0, false},
                                           {1, 3, 2, 0.0, 6, 1, false},
                                           {2, 4, 8, 0.0, 6, 2, false}}) {
        HLSetupSpotColorOptimizer(optimizer.GetPtr(), c.choice, c.option, 6, 2.5, forward, limits, 320, nullptr);
        EXPECT_EQ(optimizer->GetColorDifferenceMethod(), c.method) << c.choice << " " << c.option;
        EXPECT_EQ(optimizer->GetTolerance(), c.tolerance) << c.choice << " " << c.option;
        EXPECT_EQ(optimizer->GetChannelMask(), c.mask) << c.choice << " " << c.option;
        EXPECT_EQ(optimizer->GetMaxChannels(), c.maxChannels) << c.choice << " " << c.option;
        EXPECT_EQ(optimizer->GetKeepFirstIfBetter(), c.keep) << c.choice << " " << c.option;
        EXPECT_EQ(optimizer->GetDeltaFactor(), 0.1);
        EXPECT_EQ(optimizer->GetMinValue(), 2.5);
        EXPECT_EQ(optimizer->GetTotalInk(), 320);
    }
    {
        SpotSetting tolerance("SpotColorOptimizerDeltaTolerance", "0.7");
        SpotSetting method("SpotColorOptimizerColorDifference", "2");
        HLSetupSpotColorOptimizer(optimizer.GetPtr(), 0, 2, 0, 0, forward, limits, 320, nullptr);
        EXPECT_EQ(optimizer->GetTolerance(), 0.7);
        EXPECT_EQ(optimizer->GetColorDifferenceMethod(), 2);
    }
    ExpectSpotError(ArgErr, 815, [&] { HLSetupSpotColorOptimizer(nullptr, 0, 0, 0, 0, forward, limits, 0, nullptr); });
    ExpectSpotError(ArgErr, 847,
                    [&] { HLSetupSpotColorOptimizer(optimizer.GetPtr(), 3, 0, 0, 0, forward, limits, 0, nullptr); });
    ExpectSpotError(ArgErr, 859,
                    [&] { HLSetupSpotColorOptimizer(optimizer.GetPtr(), 0, 0, 0, 0, nullptr, limits, 0, nullptr); });

    HLSpotColor spot("Ink", SpotLab(50, 60, 10));
    spot.SetDstValueVector(SpotCMYK(0, 80, 60, 0));
    spot.SetActiveChannels(0b0110);
    const HLVector target = HLColorConvert(kLab, forward->DoTrafo(SpotCMYK(0, 70, 50, 0)));
    ExpectSpotError(ArgErr, 874, [&] {
        HLOptimizeSpotColor(optimizer.GetPtr(), nullptr, target, 0, 0, 0, forward, limits, 400, nullptr);
    });
    ExpectSpotError(ArgErr, 916, [&] {
        HLOptimizeSpotColor(optimizer.GetPtr(), &spot, target, 3, 0, 0, forward, limits, 400, nullptr);
    });
    ExpectSpotError(ArgErr, 928, [&] {
        HLOptimizeSpotColor(optimizer.GetPtr(), &spot, target, 1, 0, 0, nullptr, limits, 400, nullptr);
    });
    // Choice 1 starts from the colour's device value and varies its active channels only.
    const HLVector result = HLOptimizeSpotColor(optimizer.GetPtr(), &spot, target, 1, 0, 0, forward, limits, 400, nullptr);
    EXPECT_EQ(result.At(0), 0.0);
    EXPECT_EQ(result.At(3), 0.0);
    EXPECT_NEAR(result.At(1), 70, 1.5);
    EXPECT_NEAR(result.At(2), 50, 1.5);

    // Through a profile: the cache's sampled table and the profile's ink limits.
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    HLOptimizeSpotColor(optimizer.GetPtr(), &spot, target, 0, 0, 0, nullptr, HLVector(), 0, profile.GetPtr());
    EXPECT_NE(optimizer->GetForwardTrafo()->DynamicCast("HLLinkGenericTrafo"), nullptr);
    EXPECT_GT(optimizer->GetTotalInk(), 0);
    HLTrafoCacheMgr::DeleteInstance();
}

TEST(SpotColorOptimizer, TraceGoesToTheResultsDatabase)
{
    SpotSetting save("SpotColorOptimizerSaveInfo", "true");
    HLObjectPtr<SpotColorOptimizer> optimizer(new SpotColorOptimizer(), true);
    optimizer->SetTrafo(SpotOptimizerForward(), false);
    optimizer->SetInkLimits(SpotCMYK(100, 100, 100, 100), 400);
    optimizer->SetOptions(-1, 8, 1.3, 0.1, 0, false, 0);
    optimizer->Optimize(SpotLab(60, 40, 30), HLVector());
    const std::string trace = HLDebugGetResultsDataBase()->GetString("SpotColorOptimizer").GetCString();
    EXPECT_EQ(trace, optimizer->GetInfo().GetCString());
    EXPECT_EQ(trace.rfind("start ", 0), 0u) << trace;
    EXPECT_TRUE(std::regex_search(trace, std::regex("\n  --> [0-9. ]*[0-9], dE76: [0-9]+\\.[0-9]{2}, dE2000: "
                                                    "[0-9]+\\.[0-9]{2}, dE\\(8\\): [0-9]+\\.[0-9]{2}\n")))
        << trace;
}

TEST(SpotColorOptimizer, ChannelMaskIsRestoredAfterAnError)
{
    HLObjectPtr<SpotColorOptimizer> optimizer(new SpotColorOptimizer(), true);
    HLObjectPtr<SpotForwardSpy> spy(new SpotForwardSpy(), true);
    optimizer->SetTrafo(spy.GetPtr(), false);
    optimizer->SetInkLimits(SpotCMYK(100, 100, 100, 100), 400);
    optimizer->SetOptions(0b0111, 2, 0, 0.1, 0, false, 5);
    const HLVector start = SpotCMYK(3, 60, 40, 0);
    const HLVector target = HLColorConvert(kLab, SpotOptimizerForward()->DoTrafo(start));
    spy->Watch(optimizer.GetPtr());
    // The minimum-value pass takes cyan out of the mask; the next search's first look-up raises.
    ExpectSpotError(GeneralErr, 7, [&] { optimizer->Optimize(target, start); });
    EXPECT_EQ(spy->maskWhenRaised, 0b0110);
    EXPECT_EQ(optimizer->GetChannelMask(), 0b0111);
}

TEST(SpotColorOptimizer, EndsSnapAndTheMiddleStays)
{
    HLObjectPtr<SpotColorOptimizer> optimizer(new SpotColorOptimizer(), true);
    optimizer->SetTrafo(SpotOptimizerForward(), false);
    optimizer->SetInkLimits(SpotCMYK(100, 100, 100, 100), 400);
    optimizer->SetOptions(-1, 2, 0, 0.1, 0, false, 0);
    // A start that already prints the target is its own inverse; only the snapping changes it.
    const HLVector start = SpotCMYK(99.95, 0.05, 99.8, 30);
    const HLVector target = HLColorConvert(kLab, SpotOptimizerForward()->DoTrafo(start));
    const HLVector result = optimizer->Search(target, start);
    EXPECT_EQ(result.At(0), 100.0);
    EXPECT_EQ(result.At(1), 0.0);
    EXPECT_NEAR(result.At(2), 99.8, 0.05);
    EXPECT_LT(result.At(2), 100.0);
    EXPECT_NEAR(result.At(3), 30, 0.5);
}

TEST(SpotColorOptimizer, KeepFirstIfBetterKeepsTheFirstPhase)
{
    HLObjectPtr<SpotColorOptimizer> optimizer(new SpotColorOptimizer(), true);
    optimizer->SetTrafo(SpotOptimizerForward(), false);
    optimizer->SetInkLimits(SpotCMYK(100, 100, 100, 100), 400);
    const HLVector target = HLColorConvert(kLab, SpotOptimizerForward()->DoTrafo(SpotCMYK(4, 80, 60, 0)));
    HLColorDifference deltaE2000(8);
    optimizer->SetOptions(0, 8, 2.0, 0.1, 0, false, 0);
    const HLVector reduced = optimizer->Optimize(target, HLVector());
    optimizer->SetOptions(0, 8, 2.0, 0.1, 0, true, 0);
    const HLVector kept = optimizer->Optimize(target, HLVector());
    // The reduction pass drops the trace of cyan at a cost; option 5 keeps the closer first result.
    EXPECT_EQ(reduced.At(0), 0.0);
    EXPECT_GT(kept.At(0), 0.0);
    EXPECT_LT(deltaE2000.Distance(target, SpotOptimizerForward()->DoTrafo(kept)),
              deltaE2000.Distance(target, SpotOptimizerForward()->DoTrafo(reduced)));
}

TEST(SpotColorOptimizer, OneChannelLooksAtSingleInksOnly)
{
    HLObjectPtr<SpotColorOptimizer> optimizer(new SpotColorOptimizer(), true);
    HLObjectPtr<SpotForwardSpy> spy(new SpotForwardSpy(), true);
    optimizer->SetTrafo(spy.GetPtr(), false);
    optimizer->SetInkLimits(SpotCMYK(100, 100, 100, 100), 400);
    optimizer->SetOptions(-1, 8, 1.3, 0.1, 1, false, 0);
    const HLVector target = HLColorConvert(kLab, SpotOptimizerForward()->DoTrafo(SpotCMYK(0, 30, 70, 0)));
    const HLVector result = optimizer->Optimize(target, SpotCMYK(0, 0, 0, 0));
    ASSERT_FALSE(spy->asked.empty());
    for (const HLVector& asked : spy->asked)
        EXPECT_LE(SpotInkCount(asked), 1) << asked.ToString("%.1f ").GetCString();
    EXPECT_EQ(SpotInkCount(result), 1);
    EXPECT_GT(result.At(2), 0.0);  // yellow is the nearest single ink

    // The single-ink ranking reads its own colour-difference key.
    SpotSetting method("SpotColorOptimizerColorDifferenceSingleChannel", "-12345");
    EXPECT_THROW(optimizer->Optimize(target, SpotCMYK(0, 0, 0, 0)), HLError);
}

TEST(SpotColorOptimizer, InkLimitsHoldTheTotalAndNotEachInk)
{
    HLObjectPtr<SpotColorOptimizer> optimizer(new SpotColorOptimizer(), true);
    optimizer->SetTrafo(SpotOptimizerForward(), false);
    HLColorDifference deltaE76(2);
    // Total 0, as passed without limits, limits nothing.
    optimizer->SetInkLimits(HLVector(), 0);
    optimizer->SetOptions(-1, 2, 0, 0.1, 0, false, 0);
    const HLVector printed = SpotCMYK(20, 70, 50, 10);
    const HLVector target = HLColorConvert(kLab, SpotOptimizerForward()->DoTrafo(printed));
    const HLVector result = optimizer->Search(target, SpotCMYK(10, 10, 10, 10));
    EXPECT_GT(SpotSum(result), 100.0);
    EXPECT_LT(deltaE76.Distance(target, SpotOptimizerForward()->DoTrafo(result)), 1.0);
    // A total of 320 holds the sum; each ink still stops at 100.
    optimizer->SetInkLimits(SpotCMYK(100, 100, 100, 100), 320);
    for (const HLVector& dark : {SpotLab(5, 0, 0), SpotLab(12, 20, -20)}) {
        const HLVector r = optimizer->Search(dark, SpotCMYK(90, 90, 90, 90));
        EXPECT_LE(SpotSum(r), 320.01) << r.ToString("%.1f ").GetCString();
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_LE(r.At(i), 100.0);
    }
}

TEST(SpotColorOptimizer, CandidateSearchTakesTheBestPairWithTwoChannels)
{
    HLObjectPtr<SpotColorOptimizer> optimizer(new SpotColorOptimizer(), true);
    optimizer->SetTrafo(SpotOptimizerForward(), false);
    optimizer->SetInkLimits(SpotCMYK(100, 100, 100, 100), 400);
    // Three inks print the target; with at most two the best pair is taken even though it is worse.
    const HLVector target = HLColorConvert(kLab, SpotOptimizerForward()->DoTrafo(SpotCMYK(40, 70, 50, 0)));
    optimizer->SetOptions(-1, 2, 0, 0.1, 2, false, 0);
    const HLVector result = optimizer->Optimize(target, SpotCMYK(0, 0, 0, 0));
    EXPECT_LE(SpotInkCount(result), 2) << result.ToString("%.1f ").GetCString();
    optimizer->SetOptions(-1, 2, 0, 0.1, 0, false, 0);
    const HLVector all = optimizer->Optimize(target, SpotCMYK(0, 0, 0, 0));
    HLColorDifference deltaE76(2);
    EXPECT_LT(deltaE76.Distance(target, SpotOptimizerForward()->DoTrafo(all)),
              deltaE76.Distance(target, SpotOptimizerForward()->DoTrafo(result)));
    // No channel to choose from leaves no best candidate.
    optimizer->SetOptions(0, 2, 0, 0.1, 1, false, 0);
    ExpectSpotError(IndexError, 0, [&] { optimizer->Optimize(target, SpotCMYK(0, 0, 0, 0)); });
}
