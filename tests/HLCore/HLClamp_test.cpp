/*
 * Runs HLClamp over a table of values and bounds, including swapped bounds, equal bounds and
 * values lying on a bound.
 */
#include "HLCore/HLClamp.h"

#include <gtest/gtest.h>

namespace {

TEST(Clamp, GivesTheMiddleOfThreeValues)
{
    const double cases[][4] = {
        {0.5, 0, 1, 0.5}, {-1, 0, 1, 0}, {2, 0, 1, 1}, {0.5, 1, 0, 0.5}, {-1, 1, 0, 0}, {2, 1, 0, 1},
        {3, 3, 3, 3},     {0, 0, 1, 0},  {1, 0, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HLClamp(c[0], c[1], c[2]), c[3]) << c[0] << " " << c[1] << " " << c[2];
}

}  // namespace
