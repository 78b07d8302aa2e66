#include "HLColor/Separation/HLColorLutExTrafo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/HLInkLimitTrafo.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

// A 'Lab ' to 'CMYK' grid of 3 points per channel.
HLObjectPtr<HLColorLutExTrafo> LutExGrid(double total, const HLVector& limits)
{
    HLObjectPtr<HLColorLutExTrafo> lut(new HLColorLutExTrafo(kLab, total, limits), true);
    HLArray<int32_t> sizes;
    for (int32_t i = 0; i < 3; ++i)
        sizes.Add(3);
    lut->Init(3, 4, kLab, kCMYK, sizes, 0);
    return lut;
}

HLVector LutExNode(HLColorLutExTrafo& lut, int32_t node)
{
    HLVector v;
    lut.GetNodeByIndex(v, node);
    return v;
}

}  // namespace

TEST(HLColorLutExTrafo, NodesKeepTheTotalInkAndUnclippedExtrapolation)
{
    HLObjectPtr<HLColorLutExTrafo> lut = LutExGrid(300, HLVector(4, kCMYK, 90, 80, 80, 100));
    ASSERT_NE(lut->GetInkLimit(), nullptr);
    struct Case
    {
        HLVector in;
        bool limited;
    } cases[] = {
        {HLVector(4, kCMYK, 20, 30, 10, 0), false},
        {HLVector(4, kCMYK, 100, 100, 100, 100), true},
        {HLVector(4, kCMYK, 95, 90, 85, 80), true},
    };
    for (const Case& c : cases) {
        lut->SetNodeByIndex(5, c.in);
        const HLVector node = LutExNode(*lut, 5);
        if (c.limited)
            EXPECT_LE(node.Sum(), 300 + 0.01) << c.in.At(0);
        else
            for (int32_t i = 0; i < 4; ++i)
                EXPECT_NEAR(node.At(i), c.in.At(i), 1e-9);
    }
    // Values the limit only clipped to 0 or 100 keep their extrapolated value.
    lut->SetNodeByIndex(6, HLVector(4, kCMYK, -12, 10, 5, 0));
    EXPECT_DOUBLE_EQ(LutExNode(*lut, 6).At(0), -12);
    lut->SetNodeByIndex(7, HLVector(4, kCMYK, 0, 0, 0, 108));
    EXPECT_DOUBLE_EQ(LutExNode(*lut, 7).At(3), 108);
}

TEST(HLColorLutExTrafo, WithoutAnInkVectorNodesPassUnchanged)
{
    HLObjectPtr<HLColorLutExTrafo> lut = LutExGrid(200, HLVector(3, kLab, 0, 0, 0));
    EXPECT_EQ(lut->GetInkLimit(), nullptr);
    lut->SetNodeByIndex(3, HLVector(4, kCMYK, 100, 100, 100, 100));
    EXPECT_DOUBLE_EQ(LutExNode(*lut, 3).Sum(), 400);
}

TEST(HLColorLutExTrafo, StoringANodeAllocatesNothing)
{
    HLObjectPtr<HLColorLutExTrafo> lut = LutExGrid(300, HLVector(4, kCMYK, 90, 80, 80, 100));
    const HLVector v(4, kCMYK, 95, 90, 85, 80);
    lut->SetNodeByIndex(0, v);
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t node = 0; node < 27; ++node)
        lut->SetNodeByIndex(node, v);
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
}

// A grid refined and trained on the workers stores the limited nodes of one thread: its sampled
// finer grids and its corrections are stored side by side, through the prepared ink limit.
TEST(HLColorLutExTrafo, WorkersStoreTheLimitedNodesOfOneThread)
{
    // Heavy inks for dark colours: the darkest ask for 400 % against a limit of 300 %.
    HLMatrix lab(3, 0, kLab), cmyk(4, 0, kCMYK);
    std::vector<HLVector> labs, inks;
    for (int32_t l = 0; l <= 100; l += 10)
        for (int32_t a = -60; a <= 60; a += 20)
            for (int32_t b = -60; b <= 60; b += 20) {
                const double dark = 1 - l / 100.0;
                labs.emplace_back(3, kLab, l, a, b);
                inks.emplace_back(4, kCMYK, 100 * dark + std::max(0, -a) / 3.0, 100 * dark + std::max(0, a) / 3.0,
                                  100 * dark + std::max(0, -b) / 3.0, 100 * dark * dark);
            }
    lab.SetSize(3, static_cast<int32_t>(labs.size()));
    cmyk.SetSize(4, static_cast<int32_t>(inks.size()));
    for (size_t i = 0; i < labs.size(); ++i) {
        lab.SetCol(static_cast<int32_t>(i), labs[i]);
        cmyk.SetCol(static_cast<int32_t>(i), inks[i]);
    }
    auto refined = [&](const char* threads) {
        const HLScopedEnv workers("HL_THREADS", threads);
        HLObjectPtr<HLColorLutExTrafo> lut(new HLColorLutExTrafo(kLab, 300, HLVector(4, kCMYK, 100, 100, 100, 100)), true);
        lut->FitFromSamples(lab, cmyk, 0);
        lut->Refine(lab, cmyk, 17, 0x10001, nullptr);
        std::vector<double> nodes;
        for (int32_t n = 0; n < lut->GetNodeCount(); ++n) {
            const HLVector v = LutExNode(*lut, n);
            nodes.insert(nodes.end(), v.GetData(), v.GetData() + v.GetDim());
        }
        return nodes;
    };
    const std::vector<double> one = refined("1");
    const std::vector<double> many = refined("8");
    ASSERT_EQ(one.size(), size_t(17 * 17 * 17 * 4));
    ASSERT_EQ(many.size(), one.size());
    EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(double)), 0);
    int32_t limited = 0;
    for (size_t n = 0; n < one.size(); n += 4) {
        const double sum = one[n] + one[n + 1] + one[n + 2] + one[n + 3];
        const bool inRange = std::all_of(one.begin() + n, one.begin() + n + 4, [](double v) { return v >= 0 && v <= 100; });
        if (inRange)
            EXPECT_LE(sum, 300 + 1e-6) << n / 4;
        limited += sum > 299.9 && sum <= 300 + 1e-6;
    }
    EXPECT_GT(limited, 0);
}
