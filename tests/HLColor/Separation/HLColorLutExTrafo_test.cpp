#include "HLColor/Separation/HLColorLutExTrafo.h"

#include <gtest/gtest.h>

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
