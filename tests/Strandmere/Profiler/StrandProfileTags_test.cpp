#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "Strandmere/Profiler/StrandProfiler.h"

// With "CalcProfileStatistic" the verdicts of the standard tests join the stored options, under
// the names of their records.
TEST(StrandProfileTags, ProfileStatisticStoresTheStandardTestsResults)
{
    // The record names: test name and rendering intent.
    const HLString integrity = "Integrity (DCS) relative colorimetric";
    for (bool statistic : {true, false}) {
        HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
        StrandProfiler profiler;
        if (statistic)
            profiler.SetOption("CalcProfileStatistic", "1");
        profiler.WriteProfilerInfo(profile.Get());
        const HLDataBase info = HLReadProfileInfoTag(profile.Get());
        const std::string text = info.GetString(integrity).GetCString();
        if (!statistic) {
            EXPECT_TRUE(text.empty()) << text;
            continue;
        }
        EXPECT_TRUE(std::regex_match(text, std::regex(R"(^[0-9]+\.[0-9]/[0-9]+\.[0-9] \(Avg/Max .+\)$)"))) << text;
        EXPECT_FALSE(info.GetString("ProfilerVersion").IsEmpty());
        EXPECT_EQ(std::string(info.GetString("WhitePoint (DCS-to-PCS) relative colorimetric").GetCString()),
                  "100.00 0.00 0.00 (Lab)");
    }
}
