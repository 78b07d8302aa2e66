#include <gtest/gtest.h>

#include "HLColor/HLDensity.h"
#include "HLIO/HLGlobalData.h"
#include "Strandmere/Profiler/StrandEngineSettings.h"

// Puts the engine's density standard back after each test.
class StrandEngineSettings : public ::testing::Test
{
protected:
    void TearDown() override { HLSetDensityStandard(saved_); }
    int32_t saved_ = HLGetDensityStandard();
};

TEST_F(StrandEngineSettings, DensityModeChoosesTheFirstStandardItsValueBeginsWith)
{
    struct Case {
        const char* value;
        int32_t result;
        int32_t standard;  // after the call; -1: unchanged
    };
    const Case cases[] = {
        {"Status-T", 0, kHLStatusT},   {"status-t", 3, -1},       {"Status-Mx", 0, kHLStatusM},
        {"Status-A", 0, kHLStatusA},   {"Maximum-Density", 0, kHLMaximumDensity},
        {"Status", 3, -1},             {"", 3, -1},               {" Status-E", 3, -1},
    };
    for (const Case& c : cases) {
        HLSetDensityStandard(kHLStatusI);
        EXPECT_EQ(StrandSetEngineOption("DensityMode", c.value), c.result) << c.value;
        EXPECT_EQ(HLGetDensityStandard(), c.standard < 0 ? kHLStatusI : c.standard) << c.value;
    }
}

TEST_F(StrandEngineSettings, GlobalSettingsTakeTheValueAsText)
{
    EXPECT_EQ(StrandSetEngineOption("OOGColor", "255 0 255"), 0);
    EXPECT_EQ(HLGetGlobalString("OOGColor", "", false), "255 0 255");
    EXPECT_EQ(StrandSetEngineOption("OOGLimit", "4.5"), 0);
    EXPECT_EQ(HLGetGlobalString("OOGLimit", "", false), "4.5");
    EXPECT_EQ(StrandSetEngineOption("CustomRendering1MergeAbsoluteRelative", "0.25"), 0);
    EXPECT_EQ(HLGetGlobalInt("CustomIntent0/mode", -1, false), 0);
    EXPECT_EQ(HLGetGlobalString("CustomIntent0/factor", "", false), "0.25");
    EXPECT_EQ(StrandSetEngineOption("CustomRendering1ScaleLuminance", "0.75"), 0);
    EXPECT_EQ(HLGetGlobalInt("CustomIntent0/mode", -1, false), 1);
    EXPECT_EQ(HLGetGlobalString("CustomIntent0/factor", "", false), "0.75");

    EXPECT_EQ(StrandSetEngineOption("OOGMethod", "dE2000"), 0);
    EXPECT_EQ(StrandSetEngineOption("oogmethod", "dE76"), 3);
    EXPECT_EQ(StrandSetEngineOption("CustomIntent0/mode", "5"), 3);
    EXPECT_EQ(HLGetGlobalString("OOGMethod", "", false), "dE2000");
    EXPECT_EQ(HLGetGlobalInt("CustomIntent0/mode", -1, false), 1);
}
