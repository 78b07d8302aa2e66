#include "HLColor/Separation/HLMultiColorGeneration.h"

#include <gtest/gtest.h>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLTestSupport.h"
#include "HLColor/HLCGATSDataBlock.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/Separation/HLInkSplitTrafo.h"
#include "HLColor/Utilities/HLMultiColorTestSupport.h"
#include "HLMath/HLAllocationCount.h"

TEST(HLMultiColorGeneration, ModeLimitsAndTypes)
{
    HLMultiColorGeneration generation(HLMultiColorGeneration::kExtreme | HLMultiColorGeneration::kInkSplitting);
    EXPECT_EQ(generation.GetMode(), 3);
    EXPECT_TRUE(generation.IsInkSplitting());
    EXPECT_EQ(generation.GetStartLimit(), -1.0);
    generation.SetStartLimit(30);
    generation.SetPreserveLimit(70);
    for (int32_t s = 0; s < 3; ++s) {
        EXPECT_EQ(generation.GetSectorStartLimit(s), 30);
        EXPECT_EQ(generation.GetSectorPreserveLimit(s), 70);
        EXPECT_EQ(generation.GetSectorInk(s), -1);
    }
    EXPECT_EQ(generation.GetSrcType(), HLColorTypes::kCMY);
    EXPECT_EQ(generation.GetDstType(0), HLColorTypes::kCMY);
    generation.SetChannelInk(0, 5);
    EXPECT_EQ(generation.GetSectorInk(0), 5);
    EXPECT_EQ(generation.GetDstType(0), HLColorTypeForChannels(6));
    EXPECT_EQ(Raised([&] { generation.SetChannelInk(3, 4); }).GetCode(), IndexError);

    EXPECT_STREQ(HLMultiColorGeneration::GetModeName(4), "Substitute");
    EXPECT_EQ(HLMultiColorGeneration::GetModeName(8), nullptr);
    EXPECT_EQ(HLMultiColorGeneration().GetMode(), HLMultiColorGeneration::kStandard);
}

TEST(HLMultiColorGeneration, CustomModeTakesTheReferenceTypes)
{
    HLObjectPtr<HLTestTypedTrafo> printer(new HLTestTypedTrafo(HLColorTypeForInks(6), HLColorTypes::kLab), true);

    // "Custom" takes its types from the reference transform and has nothing to calculate.
    HLMultiColorGeneration custom(HLMultiColorGeneration::kCustom);
    EXPECT_EQ(Raised([&] { custom.GetSrcType(); }).GetCode(), PtrInvalid);
    EXPECT_EQ(Raised([&] { custom.DoTrafo(HLVector(3, HLColorTypes::kCMY, 10, 20, 30)); }).GetCode(), PtrInvalid);
    HLObjectPtr<HLTestTypedTrafo> link(new HLTestTypedTrafo(HLColorTypes::kCMYK, HLColorTypeForInks(6)), true);
    custom.SetRefTrafo(link.GetPtr(), false);
    EXPECT_NO_THROW(custom.Calculate(printer.GetPtr()));
    EXPECT_EQ(custom.GetSrcType(), HLColorTypes::kCMYK);
    EXPECT_EQ(custom.GetDstType(HLColorTypes::kCMYK), HLColorTypeForInks(6));
    EXPECT_EQ(custom.GetDstDim(4), 6);
}

TEST(HLMultiColorGeneration, SectorRulesOnARedOverprint)
{
    using HLColorTypes::kCMY;
    struct Case {
        int32_t mode;
        double c, m, y, k, ink;
    } cases[] = {{HLMultiColorGeneration::kStandard, 0, 48.99, 65.18, 0, 91.93},
                 {HLMultiColorGeneration::kExtreme, 0, 51.43, 68.57, 0, 100},
                 {HLMultiColorGeneration::kSubstitute, 0, 0, 18.45, 0, 99.94},
                 {HLMultiColorGeneration::kNone, 0, 80, 90, 0, 0}};
    for (const Case& c : cases) {
        HLMultiColorGeneration generation(c.mode);
        generation.SetChannelInk(0, 4);
        const HLVector out = generation.DoTrafo(HLVector(3, kCMY, 0, 80, 90));
        EXPECT_EQ(out.GetColorType(), HLColorTypeForChannels(5));
        ASSERT_EQ(out.GetDim(), 5);
        const double expected[] = {c.c, c.m, c.y, c.k, c.ink};
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_NEAR(out.At(i), expected[i], 0.006) << c.mode << " " << i;
        // Equal primaries: no sector is strictly the smallest.
        const HLVector grey = generation.DoTrafo(HLVector(3, kCMY, 50, 50, 50));
        EXPECT_EQ(grey.At(4), 0);
        EXPECT_EQ(grey.At(1), 50);
    }
    for (int32_t mode : {HLMultiColorGeneration::kCIEBased, HLMultiColorGeneration::kPreserve}) {
        HLMultiColorGeneration generation(mode);
        generation.SetChannelInk(0, 4);
        ExpectError([&] { generation.DoTrafo(HLVector(3, kCMY, 0, 80, 90)); }, ArgErr, 630, "MCColorSeparation");
        // Colours that meet no inked sector pass.
        EXPECT_EQ(generation.DoTrafo(HLVector(3, kCMY, 80, 0, 90)).At(2), 90);
    }
}

TEST(HLMultiColorGeneration, NoAllocationPerColour)
{
    // Seven inks, through the printer's linearisation once calculated.
    HLObjectPtr<HLSubstractiveInkTrafo> printer =
        MultiColorTestPrinter(true, {kMultiColorOrange, kMultiColorGreen, kMultiColorViolet});
    for (int32_t mode : {HLMultiColorGeneration::kStandard, HLMultiColorGeneration::kSubstitute,
                         HLMultiColorGeneration::kTest}) {
        for (bool calculated : {false, true}) {
            HLMultiColorGeneration generation(mode);
            if (calculated)
                generation.Calculate(printer.GetPtr());
            else
                generation.SetChannelInk(2, 6);
            const HLVector in(4, HLColorTypes::kCMYK, 70, 60, 10, 20);
            HLVector out = generation.DoTrafo(in);
            EXPECT_EQ(HLAllocationsDuring([&] {
                          for (int32_t i = 0; i < 100; ++i)
                              out = generation.DoTrafo(in);
                      }),
                      0)
                << mode << calculated;
            EXPECT_GT(out.At(6), 0) << mode << calculated;
        }
    }
}

TEST(HLMultiColorGeneration, CMYKPrinterGetsNoInk)
{
    HLMatrix cmyk, lab;
    ASSERT_TRUE(HLReadCMYKLabBlock(TestDataFolder() + "/PSO_Uncoated_ECI2002.txt", cmyk, lab));
    HLObjectPtr<HLTrafo> printer(HLMakeSampleTrafo(cmyk, lab, 0, 0, nullptr), true);
    ASSERT_NE(printer.GetPtr(), nullptr);
    HLMultiColorGeneration generation(HLMultiColorGeneration::kSubstitute);
    generation.Calculate(printer.GetPtr());
    for (int32_t s = 0; s < 3; ++s)
        EXPECT_EQ(generation.GetSectorInk(s), -1);
    EXPECT_EQ(generation.GetBlackChannel(), 3);
    EXPECT_EQ(generation.GetSrcType(), HLColorTypes::kCMYK);
    EXPECT_EQ(generation.GetDstType(0), HLColorTypes::kCMYK);
    const HLVector out = generation.DoTrafo(HLVector(3, HLColorTypes::kCMY, 20, 70, 90));
    ASSERT_EQ(out.GetDim(), 4);
    const double expected[] = {20, 70, 90, 0};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(out.At(i), expected[i], 1e-6) << i;
    generation.Calculate(nullptr);
    EXPECT_EQ(generation.GetDstType(0), HLColorTypes::kCMY);
    EXPECT_EQ(generation.GetBlackChannel(), -1);
}



TEST(HLInkMixSimilarity, TintsOfAPrimaryAndDistinctInks)
{
    // Channel 4 is the printer's own cyan at 40 %, channel 5 an orange.
    HLObjectPtr<HLSubstractiveInkTrafo> printer = MultiColorTestPrinter(true, {kMultiColorOrange});
    HLVector tint = HLChannelPrimary(printer->GetSrcType(), 0);
    tint[0] = 40;
    printer->AddInk(printer->DoTrafo(tint));
    HLVector mixture;
    EXPECT_GT(HLInkMixSimilarity(printer.GetPtr(), 0, 5, &mixture), 0.95);
    EXPECT_EQ(mixture.GetColorType(), HLColorTypes::kLab);
    EXPECT_LT(mixture.Distance(MultiColorTestSolid(printer.GetPtr(), 5)), 1.0);
    // The orange is nearest to the solids of its neighbours, never to a tint between.
    EXPECT_EQ(HLInkMixSimilarity(printer.GetPtr(), 1, 4), 0);
    EXPECT_EQ(HLInkMixSimilarity(printer.GetPtr(), 2, 4), 0);
    // The cyan tint is no tint of magenta.
    EXPECT_LT(HLInkMixSimilarity(printer.GetPtr(), 1, 5), 0.8);
    for (auto [primary, ink] : {std::pair{0, 0}, std::pair{-1, 4}, std::pair{0, 6}, std::pair{6, 4}})
        EXPECT_EQ(HLInkMixSimilarity(printer.GetPtr(), primary, ink), 0) << primary << " " << ink;
    EXPECT_EQ(HLInkMixSimilarity(nullptr, 0, 4), 0);
}

TEST(HLMultiColorGeneration, CalculateAssignsExtraInksToSectors)
{
    using HLColorTypes::kCMY;
    struct Case {
        bool black;
        std::initializer_list<MultiColorTestInk> extra;
        int32_t blackChannel;
        int32_t inks[3];
    } cases[] = {
        // CMYK plus orange, green and violet: each serves the sector it lies in.
        {true, {kMultiColorOrange, kMultiColorGreen, kMultiColorViolet}, 3, {4, 5, 6}},
        // Without black the first extra ink is channel 3.
        {false, {kMultiColorOrange, kMultiColorViolet}, -1, {3, -1, 4}},
        // A dull yellow lies inside the gamut of CMY, a light blue is a tint of cyan: neither counts.
        {true, {{60, 5, 45}, {70, -20, -35}, kMultiColorGreen}, 3, {-1, 6, -1}},
        // Two reds outside the gamut: the more chromatic one takes the sector whichever comes
        // first; of two equal inks the lower channel stays.
        {true, {{40, 75, 60}, kMultiColorOrange}, 3, {5, -1, -1}},
        {true, {kMultiColorOrange, {40, 75, 60}}, 3, {4, -1, -1}},
        {true, {kMultiColorGreen, kMultiColorGreen}, 3, {-1, 4, -1}},
    };
    for (const Case& c : cases) {
        HLObjectPtr<HLSubstractiveInkTrafo> printer = MultiColorTestPrinter(c.black, c.extra);
        const int32_t n = printer->GetSrcDim();
        HLMultiColorGeneration generation(HLMultiColorGeneration::kExtreme);
        generation.Calculate(printer.GetPtr());
        EXPECT_EQ(generation.GetBlackChannel(), c.blackChannel) << n;
        EXPECT_EQ(generation.GetDstType(0), HLColorTypeForChannels(n));
        EXPECT_EQ(generation.GetSrcType(), c.black ? HLColorTypes::kCMYK : kCMY);
        for (int32_t s = 0; s < 3; ++s)
            EXPECT_EQ(generation.GetSectorInk(s), c.inks[s]) << n << " sector " << s;
        // A red overprint moves into the red sector's ink, if any.
        const HLVector out = generation.DoTrafo(HLVector(3, kCMY, 0, 80, 90));
        ASSERT_EQ(out.GetDim(), n);
        for (int32_t i = 3; i < n; ++i)
            EXPECT_EQ(out.At(i) > 0, i == c.inks[0]) << n << " channel " << i;
    }
}

TEST(HLMultiColorGeneration, CalculateAgainReplacesTheAnalysis)
{
    HLObjectPtr<HLSubstractiveInkTrafo> seven =
        MultiColorTestPrinter(true, {kMultiColorOrange, kMultiColorGreen, kMultiColorViolet});
    HLObjectPtr<HLSubstractiveInkTrafo> cmyk = MultiColorTestPrinter(true, {});
    HLMultiColorGeneration generation(HLMultiColorGeneration::kExtreme);
    generation.SetStartLimit(10);
    generation.Calculate(seven.GetPtr());
    EXPECT_EQ(generation.GetSectorInk(2), 6);
    generation.Calculate(cmyk.GetPtr());
    EXPECT_EQ(generation.GetDstType(0), HLColorTypes::kCMYK);
    for (int32_t s = 0; s < 3; ++s) {
        EXPECT_EQ(generation.GetSectorInk(s), -1);
        EXPECT_EQ(generation.GetSectorStartLimit(s), 10);
    }
    // Orange, green and violet are no tints of a primary: splitting finds nothing to split and
    // the analysis goes on as without it.
    HLMultiColorGeneration split(HLMultiColorGeneration::kSubstitute | HLMultiColorGeneration::kInkSplitting);
    split.Calculate(seven.GetPtr());
    EXPECT_EQ(split.GetInkSplit(), nullptr);
    EXPECT_EQ(split.GetDstType(0), HLColorTypeForChannels(7));
    EXPECT_EQ(split.GetBlackChannel(), 3);
    EXPECT_EQ(split.GetSectorInk(2), 6);
}

namespace {

// The built-in CMYK printer with a light cyan (4), a light magenta (5) and an orange (6).
HLObjectPtr<HLSubstractiveInkTrafo> LightInkMultiColorPrinter()
{
    return MultiColorTestPrinter(true, {MultiColorTestTint(0, 35), MultiColorTestTint(1, 40), kMultiColorOrange});
}

}  // namespace

TEST(HLMultiColorGeneration, InkSplittingSplitsTheLightInksLast)
{
    HLObjectPtr<HLSubstractiveInkTrafo> printer = LightInkMultiColorPrinter();
    for (int32_t mode : {HLMultiColorGeneration::kStandard, HLMultiColorGeneration::kNone}) {
        HLMultiColorGeneration plain(mode), split(mode | HLMultiColorGeneration::kInkSplitting);
        plain.Calculate(printer.GetPtr());
        split.Calculate(printer.GetPtr());
        ASSERT_NE(split.GetInkSplit(), nullptr) << mode;
        EXPECT_EQ(plain.GetInkSplit(), nullptr);
        HLInkSplitTrafo* inkSplit = split.GetInkSplit();
        EXPECT_EQ(inkSplit->GetMode(), 1);
        EXPECT_EQ(inkSplit->GetSrcDim(), 7);
        for (int32_t o : {0, 1, 4, 5})
            EXPECT_TRUE(inkSplit->IsSplitOutput(o)) << o;
        EXPECT_FALSE(inkSplit->IsSplitOutput(6));
        EXPECT_EQ(inkSplit->GetMatrix().Get(4, 0), 1);
        EXPECT_EQ(inkSplit->GetMatrix().Get(5, 1), 1);
        // The split inks serve no sector; orange still serves red where the mode has a rule.
        if (mode == HLMultiColorGeneration::kStandard) {
            EXPECT_EQ(split.GetSectorInk(0), 6);
            EXPECT_EQ(plain.GetSectorInk(0), 6);
        }
        for (const HLVector& in : {HLVector(4, HLColorTypes::kCMYK, 30, 5, 0, 0), HLVector(4, HLColorTypes::kCMYK, 10, 80, 90, 0),
                                   HLVector(4, HLColorTypes::kCMYK, 40, 40, 40, 20)}) {
            const HLVector expected = inkSplit->DoTrafo(plain.DoTrafo(in));
            const HLVector out = split.DoTrafo(in);
            ASSERT_EQ(out.GetDim(), 7);
            for (int32_t c = 0; c < 7; ++c)
                EXPECT_NEAR(out.At(c), expected.At(c), 1e-9) << mode << " " << c;
        }
        // A light cyan tint prints with the light ink, without allocating.
        const HLVector tint(4, HLColorTypes::kCMYK, 20, 0, 0, 0);
        HLVector out = split.DoTrafo(tint);
        EXPECT_EQ(HLAllocationsDuring([&] {
                      for (int32_t i = 0; i < 100; ++i)
                          out = split.DoTrafo(tint);
                  }),
                  0)
            << mode;
        EXPECT_GT(out.At(4), 20) << mode;
    }
    // A new analysis without a printer releases the split.
    HLMultiColorGeneration split(HLMultiColorGeneration::kStandard | HLMultiColorGeneration::kInkSplitting);
    split.Calculate(printer.GetPtr());
    split.Calculate(nullptr);
    EXPECT_EQ(split.GetInkSplit(), nullptr);
}

namespace {

// Gamut volumes of a made-up shape: each limit best at its own peak, all other limits ignored.
class MultiColorVolumeSeam : public HLMultiColorGeneration
{
public:
    explicit MultiColorVolumeSeam(int32_t mode) : HLMultiColorGeneration(mode) {}

    double GamutVolume(HLTrafo*) override
    {
        ++calls;
        double v = 0;
        for (int32_t s = 0; s < 3; ++s) {
            v -= Penalty(GetSectorPreserveLimit(s), preservePeak[s]);
            v -= Penalty(GetSectorStartLimit(s), startPeak[s]);
        }
        return v;
    }

    static double Penalty(double limit, double peak) { return limit < 0 ? 0 : (limit - peak) * (limit - peak); }

    double preservePeak[3] = {44, 31, 0};
    double startPeak[3] = {10, 90, 36};
    int32_t calls = 0;
};

}  // namespace

TEST(HLMultiColorGeneration, CalculateSearchesTheAutomaticLimits)
{
    // Inks for the red and the blue sector only.
    HLObjectPtr<HLSubstractiveInkTrafo> printer = MultiColorTestPrinter(true, {kMultiColorOrange, kMultiColorViolet});
    for (int32_t mode : {HLMultiColorGeneration::kStandard, HLMultiColorGeneration::kSubstitute,
                         HLMultiColorGeneration::kTest}) {
        MultiColorVolumeSeam generation(mode);
        generation.Calculate(printer.GetPtr());
        ASSERT_EQ(generation.GetSectorInk(0), 4);
        ASSERT_EQ(generation.GetSectorInk(2), 5);
        // Two halvings of 20..50: the peaks at 44 and 10 give 42.5 and 20, a peak at 36 gives 35;
        // the green sector has no ink and keeps its automatic limits.
        EXPECT_EQ(generation.GetSectorPreserveLimit(0), 42.5);
        EXPECT_EQ(generation.GetSectorPreserveLimit(1), -1);
        EXPECT_EQ(generation.GetSectorPreserveLimit(2), 20);
        EXPECT_EQ(generation.GetSectorStartLimit(0), 20);
        EXPECT_EQ(generation.GetSectorStartLimit(1), -1);
        EXPECT_EQ(generation.GetSectorStartLimit(2), 35);
        EXPECT_EQ(generation.calls, 16);
    }
    // Limits given by the caller, a limit of exactly 0 too, are not searched; nor in the modes
    // without a search.
    MultiColorVolumeSeam fixed(HLMultiColorGeneration::kStandard);
    fixed.SetStartLimit(0);
    fixed.SetPreserveLimit(60);
    fixed.Calculate(printer.GetPtr());
    EXPECT_EQ(fixed.calls, 0);
    EXPECT_EQ(fixed.GetSectorStartLimit(0), 0);
    EXPECT_EQ(fixed.GetSectorPreserveLimit(2), 60);
    for (int32_t mode : {HLMultiColorGeneration::kExtreme, HLMultiColorGeneration::kNone}) {
        MultiColorVolumeSeam plain(mode);
        plain.Calculate(printer.GetPtr());
        EXPECT_EQ(plain.GetSectorInk(0), 4);
        EXPECT_EQ(plain.calls, 0);
        EXPECT_EQ(plain.GetSectorStartLimit(0), -1);
    }
}

TEST(HLMultiColorGeneration, ExtraInksWidenTheGamut)
{
    // Six inks, CMYK with orange and green, as the benchmark uses them.
    HLObjectPtr<HLSubstractiveInkTrafo> printer = MultiColorTestPrinter(true, {kMultiColorOrange, kMultiColorGreen});
    HLMultiColorGeneration substitute(HLMultiColorGeneration::kSubstitute), none(HLMultiColorGeneration::kNone);
    substitute.Calculate(printer.GetPtr());
    none.Calculate(printer.GetPtr());
    EXPECT_EQ(substitute.GetSectorInk(0), 4);
    EXPECT_EQ(substitute.GetSectorInk(1), 5);
    for (int32_t s = 0; s < 2; ++s) {
        EXPECT_GE(substitute.GetSectorStartLimit(s), 20);
        EXPECT_LE(substitute.GetSectorStartLimit(s), 50);
    }
    const double cmyOnly = none.GamutVolume(printer.GetPtr());
    EXPECT_GT(substitute.GamutVolume(printer.GetPtr()), 1.05 * cmyOnly);
    // The orange solid is reached from a red overprint within a few units.
    const HLVector red = printer->DoTrafo(substitute.DoTrafo(HLVector(3, HLColorTypes::kCMY, 0, 100, 100)));
    EXPECT_LT(HLColorConvert(HLColorTypes::kLab, red).Distance(MultiColorTestSolid(printer.GetPtr(), 4)),
              HLColorConvert(HLColorTypes::kLab, printer->DoTrafo(none.DoTrafo(HLVector(3, HLColorTypes::kCMY, 0, 100, 100))))
                  .Distance(MultiColorTestSolid(printer.GetPtr(), 4)));
}

TEST(HLMultiColorGeneration, TestRuleOfToneCurves)
{
    using HLColorTypes::kCMY;
    HLMultiColorGeneration generation(HLMultiColorGeneration::kTest);
    generation.SetChannelInk(0, 4);
    // A full red overprint: the preserve limit keeps its share of both primaries (symmetric
    // curve, so both alike), the ink goes to 100 %.
    for (double preserve : {20.0, 50.0, 80.0}) {
        generation.SetPreserveLimit(preserve);
        const HLVector out = generation.DoTrafo(HLVector(3, kCMY, 0, 100, 100));
        EXPECT_NEAR(out.At(1), out.At(2), 1e-9) << preserve;
        EXPECT_NEAR(out.At(4), 100, 1e-9) << preserve;
        EXPECT_NEAR(out.At(1), preserve, 0.15 * preserve) << preserve;
    }
    EXPECT_NEAR(generation.DoTrafo(HLVector(3, kCMY, 0, 100, 100)).At(1), 80, 5);
    // The larger primary stays, the smaller one goes into the ink.
    generation.SetPreserveLimit(-1);
    const HLVector out = generation.DoTrafo(HLVector(3, kCMY, 0, 100, 50));
    EXPECT_GT(out.At(1), 95);
    EXPECT_LT(out.At(2), 5);
    EXPECT_GT(out.At(4), 80);
    EXPECT_LT(out.At(4), 95);
    const HLVector swapped = generation.DoTrafo(HLVector(3, kCMY, 0, 50, 100));
    EXPECT_NEAR(swapped.At(1), out.At(2), 1e-9);
    EXPECT_NEAR(swapped.At(2), out.At(1), 1e-9);
    // A start limit of 100 % or more is used as it stands: nothing starts.
    generation.SetStartLimit(100);
    EXPECT_EQ(generation.DoTrafo(HLVector(3, kCMY, 0, 100, 50)).At(4), 0);
}

TEST(HLMultiColorGeneration, TestRuleKeepsFullBlack)
{
    HLObjectPtr<HLSubstractiveInkTrafo> printer = MultiColorTestPrinter(true, {kMultiColorOrange});
    HLMultiColorGeneration generation(HLMultiColorGeneration::kTest);
    generation.Calculate(printer.GetPtr());
    ASSERT_EQ(generation.GetSectorInk(0), 4);
    const HLVector rich = generation.DoTrafo(HLVector(4, HLColorTypes::kCMYK, 0, 90, 100, 100));
    EXPECT_EQ(rich.At(4), 0);
    EXPECT_NEAR(rich.At(1), 90, 1e-6);
    EXPECT_GT(generation.DoTrafo(HLVector(4, HLColorTypes::kCMYK, 0, 90, 100, 0)).At(4), 0);
}

TEST(HLMultiColorGeneration, InksGoToTheChannelsFound)
{
    // The same five inks twice: C, M, Y, K, orange and C, M, Y, orange, K.
    HLObjectPtr<HLSubstractiveInkTrafo> usual = MultiColorTestPrinter(true, {kMultiColorOrange});
    HLCMYKInkModelTrafo preset;
    HLObjectPtr<HLSubstractiveInkTrafo> blackLast = MultiColorTestPrinter(false, {kMultiColorOrange});
    blackLast->CopyInk(blackLast->AddInk(preset.GetInkColor(3)), &preset, 3);
    const int32_t swap[5] = {0, 1, 2, 4, 3};
    for (int32_t mode : {HLMultiColorGeneration::kStandard, HLMultiColorGeneration::kExtreme,
                         HLMultiColorGeneration::kSubstitute, HLMultiColorGeneration::kNone,
                         HLMultiColorGeneration::kTest}) {
        HLMultiColorGeneration reference(mode), generation(mode);
        reference.Calculate(usual.GetPtr());
        generation.Calculate(blackLast.GetPtr());
        ASSERT_EQ(generation.GetBlackChannel(), 4) << mode;
        ASSERT_EQ(reference.GetSectorInk(0), 4) << mode;
        EXPECT_EQ(generation.GetSectorInk(0), 3) << mode;
        EXPECT_EQ(generation.GetSrcType(), HLColorTypes::kCMYK) << mode;
        const HLVector black = generation.DoTrafo(HLVector(4, HLColorTypes::kCMYK, 0, 0, 0, 100));
        ASSERT_EQ(black.GetDim(), 5);
        EXPECT_NEAR(black.At(4), 100, 1e-9) << mode;
        EXPECT_EQ(black.At(3), 0) << mode;
        // Every colour lands where the same ink sits in the usual order.
        const double inputs[][4] = {{0, 80, 90, 0}, {0, 100, 100, 30}, {20, 70, 90, 10}, {60, 10, 80, 50}, {0, 0, 0, 0}};
        for (const auto& v : inputs) {
            const HLVector in(4, HLColorTypes::kCMYK, v[0], v[1], v[2], v[3]);
            const HLVector want = reference.DoTrafo(in), got = generation.DoTrafo(in);
            for (int32_t i = 0; i < 5; ++i)
                EXPECT_NEAR(got.At(swap[i]), want.At(i), 1e-6) << mode << " " << v[1] << " channel " << i;
        }
    }
    // A printer without black takes no black from a CMYK input on its orange channel.
    HLObjectPtr<HLSubstractiveInkTrafo> noBlack = MultiColorTestPrinter(false, {kMultiColorOrange});
    HLMultiColorGeneration plain(HLMultiColorGeneration::kNone);
    plain.Calculate(noBlack.GetPtr());
    ASSERT_EQ(plain.GetBlackChannel(), -1);
    EXPECT_EQ(plain.DoTrafo(HLVector(4, HLColorTypes::kCMYK, 10, 20, 30, 100)).At(3), 0);
}
