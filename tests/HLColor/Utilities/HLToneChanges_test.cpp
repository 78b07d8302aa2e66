#include "HLColor/Utilities/HLToneChanges.h"

#include <gtest/gtest.h>

TEST(HLToneChanges, CombineAndSplit)
{
    struct Case
    {
        double a, b, expected;
    };
    // Same signs combine multiplicatively, mixed signs offset; beyond 100 both are scaled first.
    const Case cases[] = {{10, 10, 19},       {-10, -10, -19}, {10, -10, 0},   {20, -10, 100.0 / 9},
                          {-10, 20, 100.0 / 9}, {150, 50, 150}, {-20, 10, -10}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(HLCombinePercentChange(c.a, c.b), c.expected, 1e-9) << c.a << " " << c.b;

    double b = 0, c = 0;
    HLSplitPercentChange(19, 1, 1, b, c);
    EXPECT_NEAR(b, 10, 1e-9);
    EXPECT_NEAR(c, 10, 1e-9);
    // Unequal weights split unequally and still combine to the total.
    HLSplitPercentChange(50, 0.7, 0.3, b, c);
    EXPECT_NEAR(b / c, 0.7 / 0.3, 1e-9);
    EXPECT_NEAR(HLCombinePercentChange(b, c), 50, 1e-9);
    // No real split: both parts 0.
    HLSplitPercentChange(400, 1, 1, b, c);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
}
