#include "HLMath/HLLink.h"

#include <gtest/gtest.h>

#include "HLTestSupport.h"

namespace {

TEST(HLLink, GridPointsByChannelsAndQuality)
{
    struct Case
    {
        int32_t channels, quality, expected;
    };
    const Case cases[] = {
        {3, 17, 17}, {4, 0, 11}, {3, -2, 33}, {3, -6, 25}, {1, -4, 17}, {0, 0, 65},
        {1, 0, 65},  {16, 0, 2}, {40, -5, 2}, {3, -3, -3}, {3, 100, 100}, {-5, -1, 33},
        {4, -5, 25}, {5, -6, 7}, {15, -5, 2}, {12, -5, 3}, {2, -2, 65}, {3, -1, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HLLinkGridPoints(c.channels, c.quality), c.expected) << c.channels << ", " << c.quality;
}

TEST(HLLink, LevelsOrderBySizeForEveryChannelCount)
{
    for (int32_t n = 1; n <= 15; ++n) {
        const int32_t order[] = {-5, -2, -6, 0, -1, -4};
        for (int32_t i = 1; i < 6; ++i)
            EXPECT_GE(HLLinkGridPoints(n, order[i - 1]), HLLinkGridPoints(n, order[i])) << n;
    }
}

TEST(HLLink, QualityBelowTheLevelsRaises)
{
    ExpectError([] { HLLinkGridPoints(3, -7); }, ArgErr, 32, "Link");
    ExpectError([] { HLLinkGridPoints(3, INT32_MIN); }, ArgErr, 32, "Link");
}

}  // namespace
