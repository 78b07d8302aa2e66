#include "HLColor/Separation/HLInkSplitTrafo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/Utilities/HLMultiColorTestSupport.h"
#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kCMYK;

// The built-in CMYK printer with a light cyan (channel 4) and a light magenta (5): inks whose
// solids are the printer's own cyan and magenta tints.
HLObjectPtr<HLSubstractiveInkTrafo> LightInkPrinter()
{
    return MultiColorTestPrinter(true, {MultiColorTestTint(0, 35), MultiColorTestTint(1, 40)});
}

// CMYK onto six channels, cyan also driving channel 4, with the explicit pair curve of the
// acceptance example.
HLObjectPtr<HLInkSplitTrafo> CyanPairSplit()
{
    HLObjectPtr<HLInkSplitTrafo> split(new HLInkSplitTrafo(), true);
    split->SetSize(4, 6, true);
    split->SetEntry(0, 4, 1);
    split->SetSplitCurve(0, 4, 0, 100, 50, 30);
    return split;
}

// A curve of the output set applied to a percentage.
double Curve(const HLInkSplitTrafo& split, int32_t channel, double percent)
{
    return 100 * split.GetOutputCurves()->GetCurve(channel).Evaluate(percent / 100);
}

}  // namespace

TEST(HLInkSplitTrafo, SizeEntriesAndSplitOutputs)
{
    HLInkSplitTrafo split;
    EXPECT_EQ(split.GetSrcDim(), 0);
    EXPECT_EQ(split.GetDstDim(0), 0);
    split.SetSize(4, 6, true);
    const HLMatrix& matrix = split.GetMatrix();
    ASSERT_EQ(matrix.GetHeight(), 6);
    ASSERT_EQ(matrix.GetWidth(), 4);
    EXPECT_EQ(matrix.GetColorType(), HLColorTypeForChannels(6));
    EXPECT_EQ(split.GetSrcType(), kCMYK);
    EXPECT_EQ(split.GetDstType(0), HLColorTypeForChannels(6));
    for (int32_t o = 0; o < 6; ++o)
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(matrix.Get(o, i), o == i ? 1 : 0) << o << i;
            EXPECT_EQ(split.GetWorkingMatrix().Get(o, i), matrix.Get(o, i));
        }
    EXPECT_FALSE(split.IsSplitOutput(0));

    split.SetEntry(1, 5, 0.5);
    EXPECT_EQ(split.GetMatrix().Get(5, 1), 0.5);
    EXPECT_EQ(split.GetWorkingMatrix().Get(5, 1), 0.5);
    for (int32_t o : {1, 5})
        EXPECT_TRUE(split.IsSplitOutput(o));
    for (int32_t o : {-1, 0, 2, 3, 4, 6})
        EXPECT_FALSE(split.IsSplitOutput(o)) << o;

    // Only the working matrix is made exclusive; the split stays.
    split.MakeExclusive(5);
    EXPECT_EQ(split.GetWorkingMatrix().Get(1, 1), 0);
    EXPECT_EQ(split.GetWorkingMatrix().Get(5, 1), 0.5);
    EXPECT_EQ(split.GetMatrix().Get(1, 1), 1);
    EXPECT_TRUE(split.IsSplitOutput(1));
    EXPECT_EQ(Raised([&] { split.SetEntry(4, 0, 1); }).GetCode(), IndexError);

    HLInkSplitTrafo plain;
    plain.SetSize(3, 5, false);
    EXPECT_EQ(plain.GetMatrix().Get(0, 0), 0);
    EXPECT_EQ(plain.GetDstType(0), HLColorTypeForChannels(5));
}

TEST(HLInkSplitTrafo, SplitInkPath)
{
    HLDoubleToSplitInkVectorFunc path;
    HLVector out;
    path.Set(kCMYK, 1, 3, 80, 20);
    path.Evaluate(out, 0.5);
    EXPECT_EQ(out.GetColorType(), kCMYK);
    EXPECT_EQ(out.At(0), 0);
    EXPECT_EQ(out.At(1), 40);
    EXPECT_EQ(out.At(3), 20);
    path.Set(kCMYK, -1, 2, 80, 20);
    path.Evaluate(out, 0.5);
    EXPECT_EQ(out.At(1), 0);
    EXPECT_EQ(out.At(2), 10);
    path.Set(kCMYK, 0, -1, 60, 20);
    path.Evaluate(out, 0.5);
    EXPECT_EQ(out.At(0), 30);
    EXPECT_EQ(out.At(1) + out.At(2) + out.At(3), 0);
}

TEST(HLInkSplitTrafo, OneInkCurve)
{
    HLInkSplitTrafo split;
    split.SetSize(4, 6, true);
    ExpectError([&] { split.SetSplitCurve(2, 2, 20, 80, 0, 0); }, PtrInvalid, 2357, "ColorSeparation");
    split.SetOutputCurves(new HLColorLinearization(HLColorTypeForChannels(6)), true);
    split.SetSplitCurve(2, 2, 20, 80, 0, 0);
    for (double w : {0.0, 10.0, 20.0})
        EXPECT_NEAR(Curve(split, 2, w), 0, 1e-9) << w;
    EXPECT_NEAR(Curve(split, 2, 60), 40, 0.2);
    EXPECT_NEAR(Curve(split, 2, 100), 80, 1e-9);
    // The other curves and the working matrix are left alone.
    EXPECT_TRUE(split.GetOutputCurves()->GetCurve(0).IsIdentity(1e-12));
    EXPECT_EQ(split.GetWorkingMatrix().Get(2, 2), 1);
}

TEST(HLInkSplitTrafo, PairCurve)
{
    HLObjectPtr<HLInkSplitTrafo> split = CyanPairSplit();
    // u = 1.632456, v = -1.332456: the light ink peaks at u / 2|v| with u^2 / 4|v| = 0.5.
    const double u = 1 + 0.02 * std::sqrt(1000.0), v = 0.3 - u;
    double peak = 0, at = 0;
    for (int32_t k = 0; k <= 1000; ++k) {
        const double value = Curve(*split, 4, k / 10.0);
        if (value > peak) {
            peak = value;
            at = k / 1000.0;
        }
    }
    EXPECT_NEAR(peak, 50, 0.01);
    EXPECT_NEAR(at, u / (2 * -v), 0.01);
    EXPECT_NEAR(Curve(*split, 4, 100), 30, 1e-9);
    EXPECT_NEAR(Curve(*split, 4, 0), 0, 1e-9);
    // The dark ink carries the rest with B = 1 / u.
    EXPECT_NEAR(Curve(*split, 0, 50), 28.98, 0.1);
    EXPECT_NEAR(Curve(*split, 0, 100), 100, 1e-9);
    // Channels outside the pair keep the identity; with the split off, cyan prints alone.
    EXPECT_NEAR(Curve(*split, 1, 37), 37, 1e-9);
    EXPECT_EQ(split->GetWorkingMatrix().Get(4, 0), 0);
    EXPECT_EQ(split->GetWorkingMatrix().Get(0, 0), 1);
    EXPECT_EQ(split->GetMatrix().Get(4, 0), 1);
}

TEST(HLInkSplitTrafo, CurveParametersAreCheckedFirst)
{
    struct Case {
        int32_t a, b;
        double start, darkMax, slope, end;
        int32_t code, line;
    } cases[] = {
        {0, 0, 120, 130, 0, 0, ArgErr, 2350},  {0, 0, -1, 50, 0, 0, ArgErr, 2350},
        {0, 0, 20, 20, 0, 0, ArgErr, 2352},    {0, 4, 30, 10, 50, 30, ArgErr, 2352},
        {0, 4, 0, 101, 50, 30, ArgErr, 2352},  {0, 4, 0, 100, 101, 30, ArgErr, 2365},
        {0, 4, 0, 100, -1, 30, ArgErr, 2365},  {0, 4, 0, 100, 50, 101, ArgErr, 2367},
        {0, 6, 0, 100, 50, 30, IndexError, 2354},
        // L(w) B = w + 4w^2 reaches 1 near w = 0.39: the dark ink would divide by zero.
        {0, 4, 0, 100, 10, 100, ArgErr, 2375},
        // The light ink is still paper at the start (u + start v / 100 < 0): no B exists.
        {0, 4, 50, 100, 10, -100, ArgErr, 2371},
    };
    for (const Case& c : cases) {
        HLInkSplitTrafo split;
        split.SetSize(4, 6, true);
        split.SetEntry(0, 4, 1);
        ExpectError([&] { split.SetSplitCurve(c.a, c.b, c.start, c.darkMax, c.slope, c.end); }, c.code, c.line);
        EXPECT_EQ(split.GetOutputCurves(), nullptr) << c.line;
        EXPECT_EQ(split.GetWorkingMatrix().Get(4, 0), 1) << c.line;
    }
}

TEST(HLInkSplitTrafo, DarkCurveWhereTheLightInkEndsTheTone)
{
    // L = w and B = 1: 1 - L B is 0 only at w = 1, where the dark ink takes its maximum.
    HLInkSplitTrafo split;
    split.SetSize(4, 6, true);
    split.SetSplitCurve(0, 4, 0, 100, 50, 100);
    const HLVector dark = split.GetOutputCurves()->GetCurve(0).GetValues();
    ASSERT_EQ(dark.GetDim(), 256);
    for (int32_t k = 0; k < 255; ++k)
        ASSERT_EQ(dark.At(k), 0) << k;
    EXPECT_EQ(dark.At(255), 1);
    EXPECT_NEAR(Curve(split, 4, 40), 40, 1e-9);
}

TEST(HLInkSplitTrafo, Modes)
{
    HLObjectPtr<HLInkSplitTrafo> split = CyanPairSplit();
    // Input curves square cyan; they must be visible where the modes apply them.
    HLObjectPtr<HLColorLinearization> input(new HLColorLinearization(kCMYK), true);
    input->GetCurve(0).SetGamma(2);
    split->SetInputCurves(input.Get(), false);
    auto full = [&](double cyan) { return HLVector(2, 0, Curve(*split, 0, cyan), Curve(*split, 4, cyan)); };
    auto expectOut = [&](const HLVector& in, double c, double light, const char* what) {
        const HLVector out = split->DoTrafo(in);
        ASSERT_EQ(out.GetDim(), 6) << what;
        EXPECT_EQ(out.GetColorType(), HLColorTypeForChannels(6)) << what;
        EXPECT_NEAR(out.At(0), c, 1e-9) << what;
        EXPECT_NEAR(out.At(4), light, 1e-9) << what;
        EXPECT_NEAR(out.At(1), in.At(1), 1e-9) << what;
        EXPECT_NEAR(out.At(5), 0, 1e-9) << what;
    };

    // Mode 0: input curves, matrix, output curves.
    const HLVector in(4, kCMYK, 60, 10, 10, 0);
    expectOut(in, full(36).At(0), full(36).At(1), "mode 0");

    split->SetMode(1);
    // A total of 200 prints cyan alone, 125 the full split of the raw input.
    expectOut(HLVector(4, kCMYK, 50, 50, 50, 50), 50, 0, "200");
    expectOut(HLVector(4, kCMYK, 50, 25, 25, 25), full(50).At(0), full(50).At(1), "125");
    expectOut(HLVector(4, kCMYK, 20, 5, 0, 0), full(20).At(0), full(20).At(1), "below 125");
    // 162.5: half the split of the curved input, half the curved input alone.
    expectOut(HLVector(4, kCMYK, 50, 37.5, 37.5, 37.5), 0.5 * full(25).At(0) + 0.5 * 25, 0.5 * full(25).At(1),
              "162.5");
    EXPECT_NEAR(split->DoTrafo(HLVector(4, kCMYK, 100, 100, 100, 100)).At(0), 100, 1e-9);

    split->SetMode(2);
    const double w = 50.0 / 90;
    expectOut(HLVector(4, kCMYK, 80, 10, 10, 0), w * full(64).At(0) + (1 - w) * 64, w * full(64).At(1), "colourful");
    expectOut(HLVector(4, kCMYK, 30, 20, 20, 0), 30, 0, "greyish");
    const HLVector two(2, 0, 10, 20);
    EXPECT_EQ(split->DoTrafo(two).GetDim(), 2);
    EXPECT_EQ(split->DoTrafo(two).At(1), 20);

    split->SetMode(3);
    ExpectError([&] { split->DoTrafo(in); }, ArgErr, 2266, "ColorSeparation");
}

TEST(HLInkSplitTrafo, AppendTo)
{
    HLObjectPtr<HLInkSplitTrafo> split = CyanPairSplit();
    ExpectError([&] { split->AppendTo(nullptr); }, ArgErr, 2276, "ColorSeparation");
    HLObjectPtr<HLColorLinearization> input(new HLColorLinearization(kCMYK), true);
    input->GetCurve(0).SetGamma(2);
    for (bool withInput : {false, true}) {
        split->SetInputCurves(withInput ? input.Get() : nullptr, false);
        HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
        split->AppendTo(list.Get());
        ASSERT_EQ(list->GetCount(), withInput ? 5 : 4);
        int32_t i = 1;
        if (withInput)
            EXPECT_EQ(list->Get(i++), input.Get());
        EXPECT_NE(dynamic_cast<HLMatrixTrafo*>(list->Get(i++)), nullptr);
        EXPECT_EQ(list->Get(i++), split->GetOutputCurves());
        EXPECT_NE(dynamic_cast<HLSetDimTypeTrafo*>(list->Get(i)), nullptr);
        // The chain is the mode-0 transform.
        for (const HLVector& in : {HLVector(4, kCMYK, 60, 10, 10, 0), HLVector(4, kCMYK, 15, 90, 30, 70)}) {
            const HLVector a = list->DoTrafo(in), b = split->DoTrafo(in);
            ASSERT_EQ(a.GetDim(), 6);
            EXPECT_EQ(a.GetColorType(), b.GetColorType());
            for (int32_t c = 0; c < 6; ++c)
                EXPECT_NEAR(a.At(c), b.At(c), 1e-9);
        }
    }
    // Without curves only the type, the matrix and the destination remain.
    HLInkSplitTrafo bare;
    bare.SetSize(4, 5, true);
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    bare.AppendTo(list.Get());
    EXPECT_EQ(list->GetCount(), 3);
    for (int32_t mode : {1, 2}) {
        split->SetMode(mode);
        HLObjectPtr<HLTrafoList> own(new HLTrafoList(), true);
        split->AppendTo(own.Get());
        ASSERT_EQ(own->GetCount(), 1);
        EXPECT_EQ(own->Get(0), split.Get());
    }
    split->SetMode(7);
    ExpectError([&] { split->AppendTo(list.Get()); }, ArgErr, 2298, "ColorSeparation");
}

TEST(HLInkSplitTrafo, NoAllocationPerColour)
{
    HLObjectPtr<HLInkSplitTrafo> split = CyanPairSplit();
    HLObjectPtr<HLColorLinearization> input(new HLColorLinearization(kCMYK), true);
    input->GetCurve(0).SetGamma(2);
    split->SetInputCurves(input.Get(), false);
    const HLVector colours[] = {HLVector(4, kCMYK, 60, 10, 10, 0), HLVector(4, kCMYK, 50, 37.5, 37.5, 37.5),
                                HLVector(4, kCMYK, 90, 90, 90, 90)};
    for (int32_t mode : {0, 1, 2}) {
        split->SetMode(mode);
        HLVector out = split->DoTrafo(colours[0]);
        EXPECT_EQ(HLAllocationsDuring([&] {
                      for (int32_t i = 0; i < 100; ++i)
                          out = split->DoTrafo(colours[i % 3]);
                  }),
                  0)
            << mode;
        EXPECT_EQ(out.GetDim(), 6);
    }
}

TEST(HLInkSplitTrafo, ChannelMatch)
{
    HLObjectPtr<HLSubstractiveInkTrafo> printer = LightInkPrinter();
    double position = -1;
    EXPECT_EQ(HLChannelMatch(nullptr, 0, 4, &position), 0);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(HLChannelMatch(printer.Get(), 0, 0, nullptr), 0);
    EXPECT_EQ(HLChannelMatch(printer.Get(), 0, 6, nullptr), 0);
    EXPECT_EQ(HLChannelMatch(printer.Get(), -1, 4, nullptr), 0);

    // Light cyan is a cyan tint about a third of the way from the paper.
    const double cyan = HLChannelMatch(printer.Get(), 0, 4, &position);
    EXPECT_GT(cyan, 0.8);
    EXPECT_GT(position, 0.2);
    EXPECT_LT(position, 0.6);
    EXPECT_GT(HLChannelMatch(printer.Get(), 1, 5, nullptr), 0.8);
    // No tint of light cyan reaches cyan's solid, and yellow is no tint of cyan.
    EXPECT_EQ(HLChannelMatch(printer.Get(), 4, 0, nullptr), 0);
    EXPECT_LT(HLChannelMatch(printer.Get(), 0, 2, nullptr), 0.01);
}

TEST(HLInkSplitTrafo, CalcAutoPairsTheLightInks)
{
    HLObjectPtr<HLSubstractiveInkTrafo> printer = LightInkPrinter();
    HLInkSplitTrafo split;
    split.SetSize(4, 6, true);
    EXPECT_EQ(split.CalcAuto(nullptr, -1, -1, -1), 0);
    ASSERT_EQ(split.CalcAuto(printer.Get(), 100, 100, 0), 2);
    EXPECT_EQ(split.GetMatrix().Get(4, 0), 1);
    EXPECT_EQ(split.GetMatrix().Get(5, 1), 1);
    EXPECT_EQ(split.GetWorkingMatrix().Get(4, 0), 0);
    for (int32_t o : {0, 1, 4, 5})
        EXPECT_TRUE(split.IsSplitOutput(o)) << o;
    EXPECT_FALSE(split.IsSplitOutput(2));
    // A second run finds nothing left to pair.
    EXPECT_EQ(split.CalcAuto(printer.Get(), 100, 100, 0), 0);

    // The pair prints the tone of the single ink: at every cyan amount the split colour lies as
    // far between paper and solid cyan as cyan itself does.
    const HLColorDifference de2000(kDeltaE2000);
    auto lab = [&](const HLVector& device) { return HLColorConvert(HLColorTypes::kLab, printer->DoTrafo(device)); };
    const HLVector paper = lab(HLVector(6, HLColorTypeForChannels(6)));
    const HLVector solid = lab(HLChannelPrimary(HLColorTypeForChannels(6), 0));
    for (int32_t primary : {0, 1}) {
        const int32_t light = primary + 4;
        double lightPeak = 0;
        for (int32_t k = 1; k <= 20; ++k) {
            const double t = k / 20.0;
            HLVector in(4, kCMYK);
            in[primary] = 100 * t;
            const HLVector out = split.DoTrafo(in);
            lightPeak = std::max(lightPeak, out.At(light));
            if (primary != 0)
                continue;
            HLVector single(6, HLColorTypeForChannels(6));
            single[0] = 100 * t;
            auto balance = [&](const HLVector& c) {
                const double a = de2000.Distance(paper, c), b = de2000.Distance(solid, c);
                return a / (a + b);
            };
            EXPECT_NEAR(balance(lab(out)), balance(lab(single)), 0.05) << t;
        }
        // Light up to its maximum in the middle, none at the solid, dark ink reaching 100.
        EXPECT_NEAR(lightPeak, 100, 2) << primary;
        HLVector solidIn(4, kCMYK);
        solidIn[primary] = 100;
        const HLVector out = split.DoTrafo(solidIn);
        EXPECT_NEAR(out.At(light), 0, 1) << primary;
        EXPECT_NEAR(out.At(primary), 100, 1) << primary;
    }
}

TEST(HLInkSplitTrafo, CalcAutoOnPlainPrinters)
{
    // A CMYK printer has no extra inks; orange, green and violet are no tints of a primary.
    for (bool extra : {false, true}) {
        HLObjectPtr<HLSubstractiveInkTrafo> printer =
            extra ? MultiColorTestPrinter(true, {kMultiColorOrange, kMultiColorGreen, kMultiColorViolet})
                  : MultiColorTestPrinter(true, {});
        const int32_t n = printer->GetSrcDim();
        HLInkSplitTrafo split;
        split.SetSize(n, n, true);
        EXPECT_EQ(split.CalcAuto(printer.Get(), 100, 100, 0), 0) << extra;
        EXPECT_EQ(split.GetOutputCurves(), nullptr);
    }
}

TEST(HLInkSplitTrafo, MeasuredDefaultsAndInputCurves)
{
    HLObjectPtr<HLSubstractiveInkTrafo> printer = LightInkPrinter();
    HLInkSplitTrafo split;
    split.SetSize(4, 6, true);
    split.SetEntry(0, 4, 1);
    split.CalcSplitCurve(nullptr, 0, 4, -1, -1, -1);
    EXPECT_EQ(split.GetOutputCurves(), nullptr);
    split.CalcSplitCurve(printer.Get(), 0, 4, -1, -1, -1);
    ASSERT_NE(split.GetOutputCurves(), nullptr);
    // The measured maxima lie in 50-100; the light ink ends between 0 and 50.
    double lightPeak = 0;
    for (int32_t k = 0; k <= 100; ++k)
        lightPeak = std::max(lightPeak, Curve(split, 4, k));
    EXPECT_GE(lightPeak, 49.9);
    EXPECT_LE(lightPeak, 100.1);
    EXPECT_GE(Curve(split, 0, 100), 49.9);
    EXPECT_LE(Curve(split, 4, 100), 50.1);

    // One ink: 21 steps up to the measured maximum.
    split.CalcSplitCurve(printer.Get(), 2, 2, 70, -1, -1);
    EXPECT_EQ(split.GetOutputCurves()->GetCurve(2).GetValues().GetDim(), 21);
    EXPECT_NEAR(Curve(split, 2, 100), 70, 1e-9);

    split.CalcInputCurves(printer.Get(), HLVector(4, 0, 100, 100, 100, 100));
    ASSERT_NE(split.GetInputCurves(), nullptr);
    EXPECT_EQ(split.GetInputCurves()->GetSrcType(), kCMYK);
    EXPECT_EQ(split.GetInputCurves()->GetChannelCount(), 4);
    split.CalcInputCurves(nullptr, HLVector());
    EXPECT_EQ(split.GetInputCurves(), nullptr);
}
