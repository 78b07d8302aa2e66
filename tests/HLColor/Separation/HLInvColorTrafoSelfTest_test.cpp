/*
 * Checks the self-test that sends colours through a parametric inverse and back and sums up how
 * far they move. One entry point runs all variants and leaves a text line per variant and mode,
 * the other checks one variant in one mode and returns count, sum and maximum. Both get their
 * colours from a chart function passed in, so the tests can supply charts and a deliberately
 * shifted variant whose deviations are known beforehand.
 */
#include "HLColor/Separation/HLInvColorTrafoSelfTest.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "HLColor/Separation/HLParametricInvColorTrafo.h"
#include "HLColor/Utilities/HLTestChartGenerator.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLGlobalData.h"
#include "HLTestSupport.h"
#include "HLTools/HLTestResult.h"

namespace {

// Gives the generator's member function the plain function form the self-test expects, with a new
// generator for each call.
HLMatrix SelfTestCharts(HLColorType type, int32_t minCount, int32_t maxCount)
{
    return HLTestChartGenerator().Generate(type, minCount, maxCount);
}

// Cyan 0 and the other channels in steps: cyan moved by exactly 0.1 moves the colour by 0.1.
HLMatrix SelfTestCyanFreeCharts(HLColorType type, int32_t, int32_t)
{
    // The requested patch counts are ignored: the chart has five colours whatever the caller asks
    // for, one per column, with the channels in the rows.
    const int32_t n = HLColorTypeChannels(type);
    HLMatrix chart(n, 5, type);
    for (int32_t j = 0; j < 5; ++j)
        for (int32_t i = 0; i < n; ++i)
            chart.GetRef(i, j) = i == 0 ? 0 : 25.0 * j;
    // Cyan has to be 0 because of rounding: 0 + 0.1 - 0 is 0.1 again, whereas 30.1 - 30 comes out
    // slightly above 0.1 and would pass the limit. The other channels run through 0, 25, 50, 75
    // and 100.
    return chart;
}

// The separation-keeping inverse with its device colours moved on cyan.
class SelfTestCyanOffset : public HLInvColorTrafoKeepSeparation
{
public:
    explicit SelfTestCyanOffset(double offset) : HLInvColorTrafoKeepSeparation(0), offset_(offset) {}
    HLVector ParamsToDevice(const HLVector& params) override
    {
        HLVector device = HLInvColorTrafoKeepSeparation::ParamsToDevice(params);
        // Only the way back to the device is shifted, so each round trip moves the colour. There
        // is no clamping here: a cyan of 100 becomes 100.2 with an offset of 0.2.
        device[0] += offset_;
        return device;
    }

private:
    double offset_;
};

}  // namespace

TEST(HLInvColorTrafoSelfTest, EveryVariantAndModeLeavesOneResultLine)
{
    // The setting is removed first so that the "0" read after the run must have been entered by
    // the run itself; otherwise the default "missing" would come back. It is removed again
    // afterwards to leave no trace for other tests.
    HLRemoveGlobal("InvColorTrafoTestLogLevel");
    HLTestResult results;
    HLTestParametricInverses(results, SelfTestCharts);
    EXPECT_EQ(HLGetGlobalString("InvColorTrafoTestLogLevel", "missing", false), "0");
    HLRemoveGlobal("InvColorTrafoTestLogLevel");

    // Modes 0, 1 and 2 for each variant make 24 results for eight variants.
    ASSERT_EQ(results.GetTestCount(), 24);
    EXPECT_EQ(results.GetTestName(0), "HLInvColorTrafoKeepSeparation(0), Test=0");
    EXPECT_EQ(results.GetTestName(23), "HLInvColorTrafoBalanceColorants, Test=2");
    const std::regex line("^errCount=[0-9]+ / deltaSum=\\S+ / deltaMax=\\S+$");
    std::set<std::string> names;
    for (int32_t i = 0; i < results.GetTestCount(); ++i) {
        const std::string name = results.GetTestName(i).GetCString();
        // The set shows duplicates: two results of the same name would leave fewer than 24
        // entries.
        names.insert(name);
        const std::string text = results.GetResultText(name.c_str()).GetCString();
        EXPECT_TRUE(std::regex_match(text, line)) << name << ": " << text;
    }
    EXPECT_EQ(names.size(), 24u);
    EXPECT_EQ(names.count("HLInvColorTrafoPreferBlack, Test=1"), 1u);
    // The plain separation-keeping inverse reproduces its reference exactly.
    EXPECT_EQ(results.GetResultText("HLInvColorTrafoKeepSeparation(0), Test=0"),
              "errCount=0 / deltaSum=0 / deltaMax=0");
}

TEST(HLInvColorTrafoSelfTest, ExactConversionsCountNothing)
{
    HLObjectPtr<HLInvColorTrafoKeepSeparation> variant(new HLInvColorTrafoKeepSeparation(0), true);
    const HLRoundTripDeviations d = HLCheckParameterRoundTrip(*variant.GetPtr(), 0, SelfTestCharts);
    EXPECT_EQ(d.count, 0);
    EXPECT_EQ(d.sum, 0);
    EXPECT_EQ(d.max, 0);
}

TEST(HLInvColorTrafoSelfTest, DeviationsAboveATenthAreCounted)
{
    HLObjectPtr<SelfTestCyanOffset> moved(new SelfTestCyanOffset(0.2), true);
    // Asks for the chart with 100 and 0 to learn its number of patches, one per column. The
    // expected count holds only if the self-test requests its mode 0 chart with the same limits.
    const int32_t patches = SelfTestCharts(HLColorTypes::kCMYK, 100, 0).GetWidth();
    const HLRoundTripDeviations d = HLCheckParameterRoundTrip(*moved.GetPtr(), 0, SelfTestCharts);
    EXPECT_EQ(d.count, patches);
    // Only cyan moves, so each patch adds one deviation of 0.2; 100 patches would give a sum of
    // 20.
    EXPECT_NEAR(d.sum, 0.2 * patches, 1e-9);
    EXPECT_NEAR(d.max, 0.2, 1e-9);

    HLObjectPtr<SelfTestCyanOffset> tenth(new SelfTestCyanOffset(0.1), true);
    const HLRoundTripDeviations atLimit = HLCheckParameterRoundTrip(*tenth.GetPtr(), 0, SelfTestCyanFreeCharts);
    // A deviation of exactly 0.1 is not counted, and the sum shows that uncounted deviations are
    // not added up either.
    EXPECT_EQ(atLimit.count, 0);
    EXPECT_EQ(atLimit.sum, 0);

    // Mode 1 compares a first round trip with a second: the offset is no projection, so every
    // colour of the second chart counts once for each of the five references.
    const HLRoundTripDeviations second = HLCheckParameterRoundTrip(*moved.GetPtr(), 1, SelfTestCyanFreeCharts);
    // Five colours times five references make 25.
    EXPECT_EQ(second.count, 25);
    EXPECT_GE(second.max, 0.2);
}

TEST(HLInvColorTrafoSelfTest, UnknownModesAndAMissingChartMakerAreRefused)
{
    HLObjectPtr<HLInvColorTrafoKeepSeparation> variant(new HLInvColorTrafoKeepSeparation(0), true);
    // The values 3 and -1 lie directly outside the accepted modes 0 to 2.
    EXPECT_EQ(Raised([&] { HLCheckParameterRoundTrip(*variant.GetPtr(), 3, SelfTestCharts); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { HLCheckParameterRoundTrip(*variant.GetPtr(), -1, SelfTestCharts); }).GetCode(), ArgErr);
    // The mode is a valid one here, so the error can only come from the null chart function, and
    // its code differs from that of a wrong mode.
    EXPECT_EQ(Raised([&] { HLCheckParameterRoundTrip(*variant.GetPtr(), 0, nullptr); }).GetCode(), PtrInvalid);
}
