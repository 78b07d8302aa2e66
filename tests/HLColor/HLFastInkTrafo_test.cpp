/*
 * Compares an ink transform made of several interpolation tables with the smooth print model from
 * which the tables are sampled. Small tables for CMY, CMYK and CMYK plus one extra ink can be
 * fine, while the table for all inks has to be coarse; the transform picks or blends them
 * according to which inks are present. The tests check the grid sizes, the exact hand-over to a
 * single table, the blend between tables, and the error against the model. Others cover missing
 * models, input placement, memory use and a fit to measured samples.
 */
#include "HLColor/HLFastInkTrafo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"

namespace {

const HLColorType kFastInkSix = HLMakeColorTypeCode('6', 'C', 'L', 'R');

// A smooth print model of any number of inks in Lab: inks 4 and up are orange and green.
class FastInkTestPrinter : public HLColorTypeTrafo
{
public:
    explicit FastInkTestPrinter(HLColorType type) : type_(type) {}
    HLColorType GetSrcType() const override { return type_; }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        ++calls;
        // Ink values run from 0 to 100. An ink beyond the input's dimension counts as zero, so
        // printers with different ink counts agree wherever the additional inks are absent, and
        // one model can serve for all partial tables.
        const double c = in.At(0) / 100, m = in.At(1) / 100, y = in.At(2) / 100;
        const double k = in.GetDim() > 3 ? in.At(3) / 100 : 0;
        const double o = in.GetDim() > 4 ? in.At(4) / 100 : 0, g = in.GetDim() > 5 ? in.At(5) / 100 : 0;
        HLVector out(3, HLColorTypes::kLab);
        // The lightness is a product and the other two have small mixed terms, so interpolation is
        // close but not exact, hence the tolerances against the printer. Bare paper gives 95, 0, 0
        // and full black alone 95 * 0.15 = 14.25.
        out[0] = 95 * (1 - 0.5 * c) * (1 - 0.45 * m) * (1 - 0.1 * y) * (1 - 0.2 * o) * (1 - 0.3 * g) * (1 - 0.85 * k);
        out[1] = -30 * c + 60 * m - 8 * y + 40 * o - 50 * g + 5 * c * y;
        out[2] = -45 * c - 10 * m + 80 * y + 60 * o + 20 * g - 10 * m * y;
        return out;
    }
    int32_t calls = 0;

private:
    HLColorType type_;
};

HLVector FastInkTestColor(std::initializer_list<double> values)
{
    // The colour type follows from the number of values, so a test input needs no type of its own.
    HLVector v(static_cast<int32_t>(values.size()), HLColorTypeForChannels(static_cast<int32_t>(values.size())));
    int32_t i = 0;
    for (double x : values)
        v[i++] = x;
    return v;
}

void FastInkExpectSame(const HLVector& a, const HLVector& b, double tolerance = 0)
{
    ASSERT_EQ(a.GetDim(), b.GetDim());
    // Only values are compared, not colour types. The default tolerance of 0 demands equality,
    // which shows that a result came from one table and was not blended.
    for (int32_t c = 0; c < a.GetDim(); ++c)
        EXPECT_NEAR(a.At(c), b.At(c), tolerance) << c;
}

}  // namespace

TEST(HLFastInkTrafo, GridSizeRules)
{
    struct Case
    {
        int32_t n, q3, q4, q5, qN, g3, g4, g5, gN;
    };
    // A request of 0 means the default and a negative one selects a size, for example -1 gives 9
    // points and -5 gives 65 for three inks. The defaults fall as inks are added because the node
    // count is a power: 17^3 = 4913, 11^4 = 14641, 7^5 = 16807 and 5^6 = 15625.
    const Case cases[] = {
        {6, 0, 0, 0, 0, 17, 11, 7, 5}, {6, -1, -1, -1, 2, 9, 6, 5, 2}, {7, 0, 0, 0, 0, 17, 11, 7, 4},
        {4, 0, 0, 0, 0, 17, 11, 2, 7}, {3, 0, 0, 0, 0, 17, 2, 2, 17}, {5, 0, 0, 0, 0, 17, 11, 2, 7},
        {8, 0, 0, 0, 0, 17, 11, 7, 3}, {6, -5, 0, 0, 0, 65, 11, 7, 5}, {6, -5, -5, -5, -5, 65, 25, 13, 7},
    };
    for (const Case& c : cases) {
        HLFastInkTrafo ink;
        ink.SetGridSizes(c.n, c.q3, c.q4, c.q5, c.qN);
        EXPECT_EQ(ink.GetGridSize(3), c.g3) << c.n << " " << c.q3;
        EXPECT_EQ(ink.GetGridSize(4), c.g4) << c.n << " " << c.q3;
        EXPECT_EQ(ink.GetGridSize(5), c.g5) << c.n << " " << c.q3;
        // Size 0 asks for the table over all inks.
        EXPECT_EQ(ink.GetGridSize(0), c.gN) << c.n << " " << c.q3;
        if (c.n > 5 && c.q3 == 0) {
            EXPECT_GE(ink.GetGridSize(3), ink.GetGridSize(4));
            EXPECT_GE(ink.GetGridSize(4), ink.GetGridSize(5));
            EXPECT_LE(ink.GetGridSize(0), ink.GetGridSize(5));
        }
    }
}

TEST(HLFastInkTrafo, FourInksBlendTheCMYAndCMYKTables)
{
    HLObjectPtr<HLTrafo> printer(new FastInkTestPrinter(HLColorTypes::kCMYK), true);
    HLObjectPtr<HLFastInkTrafo> ink(new HLFastInkTrafo(), true);
    ink->BuildFromTrafos(printer.GetPtr(), nullptr, nullptr, nullptr, 0, nullptr);
    EXPECT_STREQ(ink->GetClassName(), "HLFastInkTrafo");
    EXPECT_EQ(ink->GetSrcType(), HLColorTypes::kCMYK);
    EXPECT_EQ(ink->GetDstType(0), HLColorTypes::kLab);
    // Black does not count as an extra ink; only inks from the fifth on get a model of their own.
    EXPECT_EQ(ink->GetInkModelCount(), 0);
    ASSERT_NE(ink->GetCMYModel(), nullptr);
    EXPECT_EQ(ink->GetCMYModel()->GetGridPoints(), 17);
    EXPECT_EQ(ink->GetCMYKModel()->GetGridPoints(), 11);
    const HLVector noBlack = FastInkTestColor({30, 60, 10, 0});
    FastInkExpectSame(ink->DoTrafo(noBlack), ink->GetCMYModel()->DoTrafo(FastInkTestColor({30, 60, 10})));
    // Eleven points put the first black step at 100 / 10 = 10. From that value on, the CMYK table
    // answers alone, the step itself included.
    for (double k : {10.0, 55.0, 100.0}) {
        const HLVector in = FastInkTestColor({30, 60, 10, k});
        FastInkExpectSame(ink->DoTrafo(in), ink->GetCMYKModel()->DoTrafo(in));
    }
    // Below one grid step of black, the blend with the CMYK table at that step.
    const HLVector half = ink->DoTrafo(FastInkTestColor({30, 60, 10, 5}));
    const HLVector cmy = ink->GetCMYModel()->DoTrafo(FastInkTestColor({30, 60, 10}));
    const HLVector step = ink->GetCMYKModel()->DoTrafo(FastInkTestColor({30, 60, 10, 10}));
    // Black 5 is half of the step of 10, so both tables weigh 0.5. The CMYK table is read at 10,
    // not at 5; the blend therefore meets the CMY table at 0 and the CMYK table at 10 without a
    // jump.
    FastInkExpectSame(half, 0.5 * cmy + 0.5 * step, 1e-9);
    FastInkExpectSame(half, printer->DoTrafo(FastInkTestColor({30, 60, 10, 5})), 1.5);
}

TEST(HLFastInkTrafo, SixInksTakeTheInkTablesNearTheirAxes)
{
    HLObjectPtr<FastInkTestPrinter> printer(new FastInkTestPrinter(kFastInkSix), true);
    HLObjectPtr<HLFastInkTrafo> ink(new HLFastInkTrafo(), true);
    ink->BuildFromTrafos(printer.GetPtr(), nullptr, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(ink->GetInkModelCount(), 2);
    EXPECT_EQ(ink->GetMainModel()->GetGridPoints(), 5);
    // With black and both extra inks at zero the CMY table gives the whole answer, although the
    // input has six channels.
    FastInkExpectSame(ink->DoTrafo(FastInkTestColor({20, 40, 60, 0, 0, 0})),
                      ink->GetCMYModel()->DoTrafo(FastInkTestColor({20, 40, 60})));
    // One extra ink at full: its own table at that point.
    const HLVector orange = FastInkTestColor({20, 40, 60, 0, 100, 0});
    // The extra ink is always the fifth input of its own table, whatever its channel in the full
    // input. For orange the two places happen to coincide.
    FastInkExpectSame(ink->DoTrafo(orange), ink->GetInkModel(0)->DoTrafo(FastInkTestColor({20, 40, 60, 0, 100})));
    FastInkExpectSame(ink->DoTrafo(orange), printer->DoTrafo(orange), 1.0);
    double worst = 0;
    for (int32_t i = 0; i < 200; ++i) {
        // The multipliers share no factor with the prime 101, so each channel passes through all
        // values from 0 to 100 in the first 101 rounds. The inks vary against each other, and
        // every run probes the same points.
        const HLVector in = FastInkTestColor({double((i * 37) % 101), double((i * 53) % 101), double((i * 71) % 101),
                                              double((i * 13) % 101), double((i * 29) % 101), double((i * 7) % 101)});
        worst = std::max(worst, ink->DoTrafo(in).Distance(printer->DoTrafo(in)));
    }
    EXPECT_LT(worst, 4.0);
}

TEST(HLFastInkTrafo, GivenPartialTransformsAreUsed)
{
    HLObjectPtr<HLTrafo> printer(new FastInkTestPrinter(HLColorTypes::kCMYK), true);
    HLObjectPtr<HLTrafo> flat(new FastInkTestPrinter(HLColorTypes::kCMY), true);
    HLObjectPtr<HLFastInkTrafo> ink(new HLFastInkTrafo(), true);
    // Positive requests are taken as the number of points. They have to be set before the build,
    // which creates the tables in those sizes.
    ink->SetGridSizes(4, 9, 5, 0, 0);
    ink->BuildFromTrafos(printer.GetPtr(), flat.GetPtr(), nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(ink->GetCMYModel()->GetGridPoints(), 9);
    EXPECT_EQ(ink->GetCMYModel()->GetSrcType(), HLColorTypes::kCMY);
    EXPECT_EQ(ink->GetCMYKModel()->GetGridPoints(), 5);
}

TEST(HLFastInkTrafo, MissingModelsRaise)
{
    HLFastInkTrafo ink;
    // Building without any transform is allowed and leaves the object empty, with source type 0.
    // The error comes only when a colour is converted, for each of the input sizes tried.
    ink.BuildFromTrafos(nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(ink.GetMainModel(), nullptr);
    EXPECT_EQ(ink.GetSrcType(), 0);
    for (const HLVector& in : {FastInkTestColor({1, 2}), FastInkTestColor({1, 2, 3}), FastInkTestColor({1, 2, 3, 4}),
                               FastInkTestColor({1, 2, 3, 4, 5, 6})})
        EXPECT_EQ(Raised([&] { ink.DoTrafo(in); }).GetCode(), PtrInvalid) << in.GetDim();
}

TEST(HLFastInkTrafo, FilterPlacesThePartialInputs)
{
    // The second argument is the last channel to be filled: 0 stands for plain CMY, 3 for CMYK,
    // and 5 for CMYK plus channel 5. Green is the telling case, because its value moves from input
    // place 4 to output place 5 and leaves a zero for orange.
    FilterMultiColor cmy(6, 0), cmyk(6, 3), green(6, 5);
    EXPECT_EQ(cmy.GetSrcDim(), 3);
    EXPECT_EQ(cmy.GetSrcType(), HLColorTypes::kCMY);
    EXPECT_EQ(cmyk.GetSrcType(), HLColorTypes::kCMYK);
    EXPECT_EQ(green.GetSrcDim(), 5);
    EXPECT_EQ(green.GetDstType(0), kFastInkSix);
    FastInkExpectSame(green.DoTrafo(FastInkTestColor({1, 2, 3, 4, 5})), FastInkTestColor({1, 2, 3, 4, 0, 5}));
    FastInkExpectSame(cmyk.DoTrafo(FastInkTestColor({1, 2, 3, 4})), FastInkTestColor({1, 2, 3, 4, 0, 0}));
    FastInkExpectSame(cmy.DoTrafo(FastInkTestColor({1, 2, 3})), FastInkTestColor({1, 2, 3, 0, 0, 0}));
}

TEST(HLFastInkTrafo, SixChannelsDoNotAllocate)
{
    HLObjectPtr<HLTrafo> printer(new FastInkTestPrinter(kFastInkSix), true);
    HLFastInkTrafo ink;
    ink.BuildFromTrafos(printer.GetPtr(), nullptr, nullptr, nullptr, 0, nullptr);
    const HLVector in = FastInkTestColor({20, 30, 40, 5, 10, 3});
    // This first call lets one-time allocations happen before counting starts. None of the six
    // inks is zero, so the CMY table alone cannot answer.
    double sum = ink.DoTrafo(in).At(0);
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t i = 0; i < 100; ++i)
        sum += ink.DoTrafo(in).At(0);
    // Counting stops before the check, since the test framework may allocate memory itself.
    gCountAllocations = false;
    EXPECT_EQ(gAllocations, 0);
    EXPECT_GT(sum, 0);
}

TEST(HLFastInkTrafo, SampleTrafoFitsSixInkData)
{
    HLObjectPtr<HLTrafo> printer(new FastInkTestPrinter(kFastInkSix), true);
    const HLMatrix device = HLGenerateGridChart(kFastInkSix, 3);
    const HLMatrix lab = printer->DoTrafoMatrix(device, nullptr);
    HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(device, lab, 0, 0, nullptr), true);
    // The ink transform may sit inside a list of transforms, so it is searched for by class name.
    HLTrafo* found = FindTrafoByClass(model.GetPtr(), "HLFastInkTrafo");
    ASSERT_NE(found, nullptr);
    auto* ink = static_cast<HLFastInkTrafo*>(found->DynamicCast("HLFastInkTrafo"));
    EXPECT_EQ(ink->GetInkModelCount(), 2);
    // Samples need not reach every node of the main table, so a fitted one may stay incomplete,
    // yet the sampled patches must still come out close to their measured colours.
    EXPECT_FALSE(ink->GetMainModel()->IsComplete());
    for (int32_t j = 0; j < device.GetWidth(); j += 37)
        EXPECT_LT(model->DoTrafo(device.GetCol(j)).Distance(lab.GetCol(j)), 3.0) << j;
    // The smoothing mode gives the main table two points per channel.
    HLObjectPtr<HLTrafo> smooth(HLMakeSampleTrafo(device, lab, 0x207, 0, nullptr), true);
    auto* coarse = static_cast<HLFastInkTrafo*>(FindTrafoByClass(smooth.GetPtr(), "HLFastInkTrafo")->DynamicCast("HLFastInkTrafo"));
    EXPECT_EQ(coarse->GetMainModel()->GetGridPoints(), 2);
}
