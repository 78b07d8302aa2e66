#include "HLColor/Utilities/HLTestChartGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "../../HLTestSupport.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;
using HLColorTypes::kRGB;

namespace {

constexpr HLColorType k5CLR = HLMakeColorTypeCode('5', 'C', 'L', 'R');
constexpr HLColorType k6CLR = HLMakeColorTypeCode('6', 'C', 'L', 'R');
constexpr HLColorType k7CLR = HLMakeColorTypeCode('7', 'C', 'L', 'R');

HLArray<int32_t> Counts(std::initializer_list<int32_t> values)
{
    HLArray<int32_t> counts;
    for (int32_t v : values)
        counts.Add(v);
    return counts;
}

double ColumnSum(const HLMatrix& m, int32_t j)
{
    double sum = 0;
    for (int32_t c = 0; c < m.GetHeight(); ++c)
        sum += m.Get(c, j);
    return sum;
}

}  // namespace

TEST(HLTestChartGenerator, LevelsAndStepsPerChannel)
{
    const HLTestChartGenerator generator;
    struct Case
    {
        int32_t count;
        double step;
        std::vector<double> levels;
    };
    const Case cases[] = {{5, 0, {0, 25, 50, 75, 100}},
                          {5, 10, {0, 10, 100.0 / 3, 200.0 / 3, 100}},
                          {5, 18, {0, 18, (36 + 200.0 / 3) / 3, 200.0 / 3, 100}},
                          {6, 5, {0, 5, 25, 50, 75, 100}},
                          {4, 30, {0, 100.0 / 3, 200.0 / 3, 100}},
                          {1, 40, {0}},
                          {0, 5, {}}};
    for (const Case& c : cases) {
        const HLVector levels = generator.GetLevels(c.count, c.step);
        ASSERT_EQ(levels.GetDim(), static_cast<int32_t>(c.levels.size())) << c.count << " " << c.step;
        for (int32_t i = 0; i < levels.GetDim(); ++i)
            EXPECT_NEAR(levels.At(i), c.levels[i], 1e-9) << c.count << " " << c.step << " " << i;
    }
    EXPECT_NEAR(generator.GetLevels(5, 18).At(2), 34.22, 0.005);

    for (const auto& [channels, patches, steps] :
         {std::tuple{4, 10000, 10}, {3, 1000, 9}, {1, 7, 7}, {3, 1, 0}, {0, 5, 5}, {2, 0, 0}})
        EXPECT_EQ(HLStepsPerChannel(channels, patches), steps) << channels << " " << patches;
}

TEST(HLTestChartGenerator, InkGrids)
{
    const HLTestChartGenerator generator;
    const HLMatrix four = generator.MakeFourInkGrid(2);
    ASSERT_EQ(four.GetWidth(), 8);
    std::set<std::vector<double>> combinations;
    for (int32_t j = 0; j < 8; ++j) {
        EXPECT_EQ(four.Get(3, j), 100);
        combinations.insert({four.Get(0, j), four.Get(1, j), four.Get(2, j)});
    }
    EXPECT_EQ(combinations.size(), 8u);

    // Three steps with the fourth ink at 0, two with it at 50 and at 100; nothing above 400.
    const HLMatrix five = generator.MakeFiveInkGrid(3);
    EXPECT_EQ(five.GetColorType(), k5CLR);
    ASSERT_EQ(five.GetWidth(), 68);
    int32_t perLevel[3] = {0, 0, 0};
    bool halfToneAtZero = false, halfToneElsewhere = false;
    for (int32_t j = 0; j < five.GetWidth(); ++j) {
        EXPECT_LE(ColumnSum(five, j), 400) << j;
        EXPECT_GT(five.Get(4, j), 0) << j;
        const int32_t level = static_cast<int32_t>(five.Get(3, j) / 50);
        ++perLevel[level];
        const bool half = five.Get(0, j) == 50 || five.Get(1, j) == 50 || five.Get(2, j) == 50;
        (level == 0 ? halfToneAtZero : halfToneElsewhere) |= half;
    }
    EXPECT_EQ(perLevel[0], 54);
    EXPECT_EQ(perLevel[1], 7);
    EXPECT_EQ(perLevel[2], 7);
    EXPECT_TRUE(halfToneAtZero);
    EXPECT_FALSE(halfToneElsewhere);

    // The sector grids keep the first ink at most a grey component of the other two.
    const HLMatrix sector = generator.MakeSectorFourInkGrid(3);
    EXPECT_EQ(generator.MakeFourInkGrid(3).GetWidth(), 54);
    ASSERT_EQ(sector.GetWidth(), 32);
    for (int32_t j = 0; j < sector.GetWidth(); ++j)
        if (sector.Get(1, j) > 0 || sector.Get(2, j) > 0)
            EXPECT_LE(sector.Get(0, j), std::min(sector.Get(1, j), sector.Get(2, j))) << j;
    const HLMatrix sectorFive = generator.MakeSectorFiveInkGrid(3);
    EXPECT_LT(sectorFive.GetWidth(), 68);
    for (int32_t j = 0; j < sectorFive.GetWidth(); ++j)
        if (sectorFive.Get(1, j) > 0 || sectorFive.Get(2, j) > 0 || sectorFive.Get(3, j) > 0)
            EXPECT_LE(sectorFive.Get(0, j), std::min(sectorFive.Get(1, j), sectorFive.Get(2, j))) << j;
}

TEST(HLTestChartGenerator, ExtraInkLayoutsAndPairs)
{
    const HLTestChartGenerator generator;
    EXPECT_EQ(generator.MakeExtraInkLayout(k6CLR, 1, 4, 0, -1).GetWidth(), 0);

    // Sector 1: the grid's rows go to channels 1, 2, 0, the extra ink to channel 4.
    const HLMatrix sector = generator.MakeExtraInkLayout(k6CLR, 3, 4, 1, -1);
    EXPECT_EQ(sector.GetColorType(), k6CLR);
    ASSERT_EQ(sector.GetWidth(), 32);
    for (int32_t j = 0; j < sector.GetWidth(); ++j) {
        EXPECT_GT(sector.Get(4, j), 0);
        EXPECT_EQ(sector.Get(3, j) + sector.Get(5, j), 0);
        if (sector.Get(2, j) > 0 || sector.Get(0, j) > 0)
            EXPECT_LE(sector.Get(1, j), std::min(sector.Get(2, j), sector.Get(0, j))) << j;
    }
    // No sector but a black channel: the base inks follow the black (here 3: channels 0, 1, 2).
    const HLMatrix withBlack = generator.MakeExtraInkLayout(k6CLR, 3, 5, -1, 3);
    EXPECT_EQ(withBlack.GetWidth(), 68);
    for (int32_t j = 0; j < withBlack.GetWidth(); ++j)
        EXPECT_EQ(withBlack.Get(4, j), 0);

    const HLMatrix pairs6 = generator.MakeExtraInkPairs(k6CLR, 3, -1);
    ASSERT_EQ(pairs6.GetWidth(), 12);
    // First pair (3, 4), u outer: 50/50, 50/100, 100/50, 100/100.
    const double expected[4][2] = {{50, 50}, {50, 100}, {100, 50}, {100, 100}};
    for (int32_t j = 0; j < 4; ++j) {
        EXPECT_EQ(pairs6.Get(3, j), expected[j][0]);
        EXPECT_EQ(pairs6.Get(4, j), expected[j][1]);
        EXPECT_EQ(pairs6.Get(0, j) + pairs6.Get(5, j), 0);
    }
    const HLMatrix pairs7 = generator.MakeExtraInkPairs(k7CLR, 3, 5);
    ASSERT_EQ(pairs7.GetWidth(), 12);
    for (int32_t j = 0; j < 12; ++j)
        EXPECT_EQ(pairs7.Get(5, j), 0);
    EXPECT_EQ(generator.MakeExtraInkPairs(k5CLR, 3, 0).GetWidth(), 0);
    EXPECT_EQ(generator.MakeExtraInkPairs(k5CLR, 3, -1).GetWidth(), 4);
    EXPECT_EQ(generator.MakeExtraInkPairs(k7CLR, 1, -1).GetWidth(), 0);
}

TEST(HLTestChartGenerator, BaseLayout)
{
    const HLTestChartGenerator generator;
    // Grey ramp and four channel ramps of five; the grey ramp comes last, shifted towards the
    // grey balance of print.
    const HLMatrix base = generator.MakeBaseLayout(kCMYK, Counts({0, 5, 5, 0, 0, 0}));
    ASSERT_EQ(base.GetWidth(), 25);
    const double middle[4] = {56.25, 46.875, 46.875, 0};
    for (int32_t c = 0; c < 4; ++c)
        EXPECT_NEAR(base.Get(c, 22), middle[c], 1e-9) << c;
    EXPECT_EQ(base.Get(3, 19), 100);  // the black ramp ends the channel ramps
    EXPECT_EQ(Raised([&] { generator.MakeBaseLayout(kCMYK, Counts({0, 5, 5, 0})); }).GetCode(), IndexError);
    EXPECT_EQ(generator.MakeBaseLayout(kCMYK, Counts({0, 5, 0, 0})).GetWidth(), 5);

    // Highlight and shadow refinements around each ramp: 4 + 3 + 3 patches per channel.
    const HLMatrix refined = generator.MakeBaseLayout(kCMYK, Counts({0, 0, 3, 0, 2, 1}));
    ASSERT_EQ(refined.GetWidth(), 40);
    for (int32_t j = 0; j < 4; ++j)
        EXPECT_TRUE(refined.Get(0, j) >= 0 && refined.Get(0, j) <= 50) << j;
    EXPECT_EQ(refined.Get(0, 3), 50);
    EXPECT_EQ(refined.Get(0, 9), 100);

    // Near-grey ramps without a grid step an offset of a tenth: the first is lifted in cyan at
    // the light end and lowered in magenta and yellow at the dark end.
    const HLMatrix near = generator.MakeBaseLayout(kCMYK, Counts({0, 0, 0, 5}));
    ASSERT_EQ(near.GetWidth(), 9);
    const double s = 45 * (1 - 0.45);
    EXPECT_NEAR(near.Get(0, 1), 55 + 0.25 * s, 1e-9);
    EXPECT_NEAR(near.Get(1, 1), 45 - 0.125 * s, 1e-9);

    // RGB levels count from white; the channel ramps run to the full C, M and Y.
    const HLMatrix rgb = generator.MakeBaseLayout(kRGB, Counts({2, 0, 2, 0, 0, 0}));
    ASSERT_EQ(rgb.GetWidth(), 8 + 6);
    for (int32_t j = 0; j < 8; ++j)
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_TRUE(std::fabs(rgb.Get(c, j)) < 1e-9 || std::fabs(rgb.Get(c, j) - 255) < 1e-9) << rgb.Get(c, j);
    EXPECT_NEAR(rgb.Get(0, 9), 0, 1e-6);
    EXPECT_NEAR(rgb.Get(1, 9), 255, 1e-6);
}

TEST(HLTestChartGenerator, InkSectorsAndGenerate)
{
    // Five inks: cyan, magenta, yellow, black and an extra ink whose measured hue decides.
    HLMatrix device(5, 5, k5CLR), measured(3, 5, kLab);
    device.Fill(0);
    const double lab[4][3] = {{55, -37, -50}, {48, 74, -3}, {89, -5, 93}, {20, 0, 0}};
    for (int32_t c = 0; c < 4; ++c) {
        device.GetRef(c, c) = 100;
        for (int32_t k = 0; k < 3; ++k)
            measured.GetRef(k, c) = lab[c][k];
    }
    device.GetRef(4, 4) = 100;
    for (const auto& [a, b, sector] : {std::tuple{50.0, 70.0, 0}, {-60.0, 20.0, 1}, {20.0, -60.0, 2}}) {
        measured.GetRef(0, 4) = 60;
        measured.GetRef(1, 4) = a;
        measured.GetRef(2, 4) = b;
        EXPECT_EQ(HLTestChartGenerator(device, measured).GetInkSector(4), sector) << a << " " << b;
    }
    HLTestChartGenerator generator(device, measured);
    EXPECT_EQ(generator.GetInkSector(5), -1);
    EXPECT_EQ(generator.GetInkSector(-1), -1);
    device.GetRef(4, 4) = 75;
    generator.SetData(device, measured);
    EXPECT_EQ(generator.GetInkSector(4), -1);
    EXPECT_EQ(HLTestChartGenerator().GetInkSector(0), -1);

    EXPECT_EQ(generator.GetInkLimit(), 400);
}

namespace {


void ExpectMatrixNear(const HLMatrix& got, const HLMatrix& expected, double tolerance)
{
    ASSERT_EQ(got.GetHeight(), expected.GetHeight());
    ASSERT_EQ(got.GetWidth(), expected.GetWidth());
    for (int32_t j = 0; j < got.GetWidth(); ++j)
        for (int32_t c = 0; c < got.GetHeight(); ++c)
            EXPECT_NEAR(got.Get(c, j), expected.Get(c, j), tolerance) << c << " " << j;
}

double MaxColumnSum(const HLMatrix& m)
{
    double most = 0;
    for (int32_t j = 0; j < m.GetWidth(); ++j)
        most = std::max(most, ColumnSum(m, j));
    return most;
}

}  // namespace

TEST(HLTestChartGenerator, PlanBlackLayers)
{
    const std::vector<std::pair<int32_t, std::vector<int32_t>>> cases = {
        {15, {}}, {16, {2, 2}}, {64, {3, 3, 2}}, {100, {4, 3, 2}}, {1000, {8, 6, 5, 4, 3}},
        {943, {7, 6, 5, 4, 3}}, {2000, {10, 8, 6, 5, 4, 3}}, {-5, {}}};
    for (const auto& [budget, expected] : cases) {
        const HLArray<int32_t> plan = HLTestChartGenerator::PlanBlackLayers(budget);
        std::vector<int32_t> got;
        for (int32_t i = 0; i < plan.GetCount(); ++i)
            got.push_back(plan[i]);
        EXPECT_EQ(got, expected) << budget;
    }
    EXPECT_EQ(Raised([] { HLTestChartGenerator().FitChartParams(kCMYK, 10, Counts({2, 10, 10, 10, 10})); }).GetCode(),
              IndexError);
}

TEST(HLTestChartGenerator, GenerateSmallChartsByPriority)
{
    HLTestChartGenerator generator;
    const HLMatrix one = generator.Generate(kCMYK, 0, 1);
    ASSERT_EQ(one.GetWidth(), 1);
    EXPECT_EQ(one.GetColorType(), kCMYK);
    ExpectMatrixNear(one, ColorColumns(kCMYK, {{100, 0, 0, 0}}), 1e-9);

    // Two grid steps cut by priority: paper, solids, then the overprints.
    const HLMatrix ten = generator.Generate(kCMYK, 0, 10);
    ExpectMatrixNear(ten,
                     ColorColumns(kCMYK, {{0, 0, 0, 0}, {100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 100, 0}, {0, 0, 0, 100},
                                     {100, 100, 0, 0}, {100, 0, 100, 0}, {0, 100, 100, 0}, {100, 0, 0, 100},
                                     {0, 100, 0, 100}}),
                     1e-9);
    EXPECT_EQ(Raised([&] { generator.Generate(kCMYK, 0, HLTestChartGenerator::kMaxPatchCount + 1); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { generator.Generate(kCMYK, HLTestChartGenerator::kMaxPatchCount + 1, 0); }).GetCode(), ArgErr);
}

TEST(HLTestChartGenerator, GenerateGridsWithinLimitAndCount)
{
    HLTestChartGenerator generator;
    // 1000^(1/3) truncates to 9: the 9-level CMY grid comes first.
    const HLMatrix cmy = generator.Generate(HLColorTypes::kCMY, 0, 1000);
    EXPECT_EQ(cmy.GetWidth(), 828);
    std::set<std::vector<double>> grid;
    for (int32_t j = 0; j < 729; ++j)
        grid.insert({cmy.Get(0, j), cmy.Get(1, j), cmy.Get(2, j)});
    EXPECT_EQ(grid.size(), 729u);
    for (const auto& p : grid)
        for (double v : p)
            EXPECT_NEAR(v / 12.5, std::round(v / 12.5), 100.0 / 255 / 12.5) << v;

    const HLMatrix cmyk = generator.Generate(kCMYK, 0, 1000);
    EXPECT_EQ(cmyk.GetWidth(), 863);
    EXPECT_LE(MaxColumnSum(cmyk), 400 + 1e-9);
    // Plan (10, 8, 6, 5, 4, 3) gives more than 2000, (9, 8, 7, 5, 4, 3) fits.
    EXPECT_EQ(generator.Generate(kCMYK, 0, 2000).GetWidth(), 1919);
    generator.SetInkLimit(300);
    const HLMatrix limited = generator.Generate(kCMYK, 0, 1000);
    EXPECT_LE(limited.GetWidth(), 1000);
    EXPECT_GT(MaxColumnSum(limited), 280);
    EXPECT_LE(MaxColumnSum(limited), 300 + 4 * 50.0 / 255);
}

TEST(HLTestChartGenerator, GenerateFillsWithSpreadRandomColours)
{
    HLTestChartGenerator generator;
    const HLMatrix chart = generator.Generate(kCMYK, 100, 0);
    ASSERT_EQ(chart.GetWidth(), 100);
    ExpectMatrixNear(chart, generator.Generate(kCMYK, 100, 100), 0);
    ExpectMatrixNear(chart, generator.Generate(kCMYK, 100, 0), 0);
    for (int32_t j = 0; j < chart.GetWidth(); ++j)
        for (int32_t c = 0; c < 4; ++c) {
            const double level = chart.Get(c, j) * 2.55;
            EXPECT_NEAR(level, std::round(level), 1e-6) << c << " " << j;
        }
    // The structured part has 96 patches; the last 4 are random and distinct from all before.
    HLMatrix copy = chart;
    RemoveDuplicateColumns(copy, copy, 0.1);
    EXPECT_EQ(copy.GetWidth(), 100);

    // With the limit off the random patches may use every channel, and are not paper.
    generator.SetInkLimit(0);
    const HLMatrix unlimited = generator.Generate(kCMYK, 100, 0);
    ASSERT_EQ(unlimited.GetWidth(), 100);
    for (int32_t j = 96; j < 100; ++j)
        EXPECT_GT(ColumnSum(unlimited, j), 1) << j;
}

TEST(HLTestChartGenerator, GenerateRampsFillsWithPaper)
{
    const HLMatrix ramps = HLTestChartGenerator().GenerateRamps(kCMYK, 30, 0);
    ASSERT_EQ(ramps.GetWidth(), 30);
    HLMatrix ramp = ramps;
    ramp.SetSize(4, 23);
    RemoveDuplicateColumns(ramp, ramp, 0.1);
    EXPECT_EQ(ramp.GetWidth(), 23);
    for (int32_t j = 23; j < 30; ++j)
        EXPECT_EQ(ColumnSum(ramps, j), 0) << j;
    // No grid: every ramp patch is paper, uses a single channel or lies on the grey axis.
    for (int32_t j = 0; j < 23; ++j) {
        int32_t used = 0;
        for (int32_t c = 0; c < 4; ++c)
            used += ramps.Get(c, j) > 0.01 ? 1 : 0;
        EXPECT_TRUE(used <= 1 || used == 3) << j;
    }
}

TEST(HLTestChartGenerator, GenerateMultiInkKeepsQuota)
{
    HLTestChartGenerator generator;
    const HLMatrix chart = generator.Generate(k6CLR, 0, 1000);
    EXPECT_EQ(chart.GetWidth(), 966);
    EXPECT_EQ(chart.GetColorType(), k6CLR);
    EXPECT_LE(MaxColumnSum(chart), 400 + 1e-9);
    // The CMYK part (with the ramps of every channel) leads, the 140 extra-ink patches follow,
    // 4 of them already among the extra inks' ramps.
    for (int32_t j = chart.GetWidth() - 136; j < chart.GetWidth(); ++j)
        EXPECT_GT(chart.Get(4, j) + chart.Get(5, j), 0) << j;
    int32_t pairs = 0;
    for (int32_t j = 0; j < chart.GetWidth(); ++j)
        pairs += (chart.Get(4, j) > 0 && chart.Get(5, j) > 0) ? 1 : 0;
    EXPECT_EQ(pairs, 4);
}
