#include "HLCore/HLScan.h"

#include <gtest/gtest.h>

#include <climits>

TEST(HLScan, FollowsFormattedScanning)
{
    struct Case
    {
        const char* text;
        const char* format;
        int32_t conversions;
        int32_t first, second;
        char c;
    } cases[] = {
        {"  12 -7", "%d%d", 2, 12, -7, 0},
        {"12-7", "%d-%d", 2, 12, 7, 0},
        {"12--7", "%d-%d", 2, 12, -7, 0},
        {"12x7", "%d-%d", 1, 12, 0, 0},
        {"1.2a 3", "%d.%d%c %d", 4, 1, 2, 'a'},
        {"1.2 3", "%d.%d%c%d", 4, 1, 2, ' '},
        {"word 5", "%s%d", 2, 5, 0, 0},
        {"", "%d", 0, 0, 0, 0},
        {"+", "%d", 0, 0, 0, 0},
        {"99999999999 -99999999999", "%d %d", 2, INT32_MAX, INT32_MIN, 0},
    };
    for (const Case& c : cases) {
        int32_t numbers[4] = {};
        char character = 0;
        EXPECT_EQ(HLScanText(c.text, c.format, numbers, &character), c.conversions) << c.text;
        EXPECT_EQ(numbers[0], c.first) << c.text;
        EXPECT_EQ(numbers[1], c.second) << c.text;
        EXPECT_EQ(character, c.c) << c.text;
    }
    EXPECT_EQ(HLScanText(nullptr, "%d", nullptr), 0);
}
