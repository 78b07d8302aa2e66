/*
 * Checks how grid sizes for colour tables are picked from a channel count and a quality, where a
 * positive quality is itself the grid size and 0, -1, -2, -4, -5 and -6 are levels. Tables of
 * cases pin the level lookup, the rounding helpers and the way back from a size to a level. The
 * last test builds chains of stub transforms and checks that the chosen grid contains the nodes of
 * the table found in the chain.
 */
#include "HLMath/HLLink.h"

#include <gtest/gtest.h>

#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"

namespace {

// A transform of fixed channel counts that reports the grid of the table it was read from.
class LinkGridTableTrafo : public HLTrafo
{
public:
    LinkGridTableTrafo(int32_t inputs, int32_t grid) : inputs_(inputs)
    {
        // Grid 0 leaves the channel info unset, which stands for a transform with no table; -1 is
        // stored, so the search also meets a value that is no grid.
        if (grid)
            SetChannelInfo(2, grid);
    }
    int32_t GetSrcDim() const override { return inputs_; }
    int32_t GetDstDim(int32_t) const override { return 3; }

private:
    int32_t inputs_;
};

// Returns a new list that the caller must own, as the tests do through HLObjectPtr, or append to
// another chain.
HLTrafo* LinkGridChain(std::initializer_list<HLTrafo*> members)
{
    auto* list = new HLTrafoList();
    for (HLTrafo* m : members)
        list->Append(m, true);
    return list;
}

TEST(HLLink, GridPointsByChannelsAndQuality)
{
    struct Case
    {
        int32_t channels, quality, expected;
    };
    // Quality -3 comes back unchanged, since it asks for a table's own grid and no channel count
    // can answer it. Zero or negative channel counts still give a grid.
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
        // Finest level first; the numbers themselves are not in order of size. Neighbours may be
        // equal, hence GE: one channel gives 65 for level 0 already.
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

TEST(HLLink, RoundUpAndExponentGiveTwoToTheKPlusOne)
{
    // A count between two sizes goes up (18 gives 33), 65 is the ceiling (1000 gives 65), and zero
    // or negatives pass through.
    const int32_t counts[][2] = {{2, 2},  {3, 3},  {4, 5},   {5, 5},   {6, 9},   {9, 9},  {10, 17}, {11, 17},
                                 {17, 17}, {18, 33}, {33, 33}, {34, 65}, {1000, 65}, {1, 2}, {0, 0},   {-2, -2}};
    for (const auto& c : counts)
        EXPECT_EQ(HLRoundUpGridPoints(c[0]), c[1]) << c[0];
    // Exponent 33 acts as 1, giving 2 + 1 = 3.
    const int32_t exponents[][2] = {{4, 17}, {6, 65}, {1, 3}, {0, 0}, {-5, -5}, {33, 3}};
    for (const auto& e : exponents)
        EXPECT_EQ(HLGridPointsFromExponent(e[0]), e[1]) << e[0];
}

TEST(HLLink, NearestQualityLevelPrefersTheFinerOnTies)
{
    struct Case
    {
        int32_t channels, count, expected;
    };
    // With four channels 12 is one above level 0's 11, yet the finer -6 wins. Several levels can
    // share a grid: one channel has 65 at level 0, but 65 maps to -5, so the round trip below
    // compares grids, not levels.
    const Case cases[] = {{3, 33, -2}, {3, 17, 0},  {3, 5, -4},  {0, 17, 17}, {3, 0, 0},   {4, 12, -6},
                          {4, 17, -2}, {1, 65, -5}, {3, 200, -5}, {3, 9, -1}, {8, 2, -4}, {3, -4, -4}};
    for (const Case& c : cases)
        EXPECT_EQ(HLLinkQualityForGridPoints(c.channels, c.count), c.expected) << c.channels << ", " << c.count;
    // Every level maps back onto a level with the same grid.
    for (int32_t n = 1; n <= 15; ++n)
        for (int32_t level : {0, -1, -2, -4, -5, -6})
            EXPECT_EQ(HLLinkGridPoints(n, HLLinkQualityForGridPoints(n, HLLinkGridPoints(n, level))),
                      HLLinkGridPoints(n, level));
}

TEST(HLLink, GridForATransformKeepsTheNodesOfItsOwnTable)
{
    HLObjectPtr<HLTrafo> chain17(LinkGridChain({new LinkGridTableTrafo(3, 17), new LinkGridTableTrafo(3, 0)}), true);
    EXPECT_EQ(HLLinkGridPointsForTrafo(chain17.Get(), 0), 17);
    // 16 cells split in two give 2 * 16 + 1 = 33.
    EXPECT_EQ(HLLinkGridPointsForTrafo(chain17.Get(), -2), 33);
    EXPECT_EQ(HLLinkGridPointsForTrafo(chain17.Get(), -3), 17);
    HLObjectPtr<HLTrafo> chain11(LinkGridChain({new LinkGridTableTrafo(3, 11)}), true);
    // 10 cells split in three give 31, the largest fit within 33.
    EXPECT_EQ(HLLinkGridPointsForTrafo(chain11.Get(), 33), 31);
    // The level asks for fewer points than 11, but the table's own grid is the floor.
    EXPECT_EQ(HLLinkGridPointsForTrafo(chain11.Get(), -4), 11);
    EXPECT_EQ(HLLinkGridPointsForTrafo(chain11.Get(), 11), 11);
    // Never above the requested grid, even when the own table's cells divide it exactly.
    HLObjectPtr<HLTrafo> chain6(LinkGridChain({new LinkGridTableTrafo(4, 6)}), true);
    // 12 * 5 + 1 = 61; a factor of 13 would give 66.
    EXPECT_EQ(HLLinkGridPointsForTrafo(chain6.Get(), 65), 61);
    // A member without a grid of its own, or of another input count, is passed over; nested
    // lists are searched as one chain.
    HLObjectPtr<HLTrafo> nested(
        LinkGridChain({new LinkGridTableTrafo(3, -1), new LinkGridTableTrafo(4, 9),
                       LinkGridChain({new LinkGridTableTrafo(3, 9), new LinkGridTableTrafo(3, 5)})}),
        true);
    // The first match, 9, decides and the later 5 is ignored: 2 * 8 + 1 = 17.
    EXPECT_EQ(HLLinkGridPointsForTrafo(nested.Get(), 0), 17);
    EXPECT_EQ(HLLinkGridPointsForTrafo(nested.Get(), -3), 9);
    // No table anywhere: -1 for the quality that asks for it, else the plain grid.
    LinkGridTableTrafo single(3, 0);
    EXPECT_EQ(HLLinkGridPointsForTrafo(&single, -3), -1);
    EXPECT_EQ(HLLinkGridPointsForTrafo(&single, -1), 9);
    EXPECT_EQ(HLLinkGridPointsForTrafo(nullptr, 0), 0);
}

}  // namespace
