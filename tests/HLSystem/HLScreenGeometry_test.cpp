#include "HLSystem/HLScreenGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(HLScreenGeometry, RectContainsItsEdgesInEitherOrder)
{
    struct Case
    {
        HLRect rect;
        HLPoint point;
        bool inside;
    };
    const Case cases[] = {
        {HLRect(10, 10, 0, 0), HLPoint(5, 5), true},     {HLRect(0, 0, 10, 10), HLPoint(10, 10), true},
        {HLRect(0, 0, 10, 10), HLPoint(11, 10), false},  {HLRect(0, 0, 10, 10), HLPoint(0, 0), true},
        {HLRect(0, 0, 10, 10), HLPoint(-1, 5), false},   {HLRect(0, 0, 10, 10), HLPoint(5, 11), false},
        {HLRect(-1280, 0, 0, 1024), HLPoint(-1, 1024), true}, {HLRect(), HLPoint(), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rect.Contains(c.point), c.inside)
            << c.rect.GetLeft() << "," << c.rect.GetTop() << " " << c.point.GetX() << "," << c.point.GetY();
}

TEST(HLScreenGeometry, ValuesSizesAndEquality)
{
    const HLRect r(100, 50, 900, 650);
    EXPECT_EQ(r.GetLeft(), 100);
    EXPECT_EQ(r.GetTop(), 50);
    EXPECT_EQ(r.GetRight(), 900);
    EXPECT_EQ(r.GetBottom(), 650);
    EXPECT_EQ(r.GetWidth(), 800);
    EXPECT_EQ(r.GetHeight(), 600);
    EXPECT_EQ(r, HLRect(100, 50, 900, 650));
    EXPECT_FALSE(r == HLRect(100, 50, 900, 651));
    EXPECT_EQ(HLRect(), HLRect(0, 0, 0, 0));
    EXPECT_EQ(HLPoint(3, 4), HLPoint(3, 4));
    EXPECT_FALSE(HLPoint(3, 4) == HLPoint(4, 3));
    EXPECT_EQ(HLPoint().GetX() + HLPoint().GetY(), 0);
}

TEST(HLScreenGeometry, IsBetweenEitherOrderBoundsIncluded)
{
    EXPECT_TRUE(HLIsBetween(5, 0, 10));
    EXPECT_TRUE(HLIsBetween(5, 10, 0));
    EXPECT_TRUE(HLIsBetween(0, 10, 0));
    EXPECT_TRUE(HLIsBetween(10, 10, 0));
    EXPECT_FALSE(HLIsBetween(11, 10, 0));
    EXPECT_FALSE(HLIsBetween(-1, 0, 10));
    EXPECT_TRUE(HLIsBetween(INT32_MIN, INT32_MIN, INT32_MAX));
}

}  // namespace
