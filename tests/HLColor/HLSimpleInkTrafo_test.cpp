#include "HLColor/HLSimpleInkTrafo.h"

#include <gtest/gtest.h>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLStandardRGBTrafo.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"
#include "HLColor/HLColorTestSupport.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

HLVector SimpleInkTestLab(double l, double a, double b)
{
    return HLVector(3, kLab, l, a, b);
}

HLVector SimpleInkTestCMYK(double c, double m, double y, double k)
{
    return HLVector(4, kCMYK, c, m, y, k);
}

// The Lab colour of an RGB colour of the mixing space.
HLVector SimpleInkTestRGBLab(double r, double g, double b)
{
    HLStandardRGBTrafo space(HLColorTypes::kRGB, kLab, 2);
    return space.DoTrafo(HLVector(3, HLColorTypes::kRGB, r, g, b));
}

// A printer inside the gamut of the mixing space: a slightly warm paper and four process inks.
struct SimpleInkTestPrinter
{
    HLVector paper = SimpleInkTestRGBLab(245, 244, 238);
    HLVector inks[4] = {SimpleInkTestRGBLab(40, 160, 220), SimpleInkTestRGBLab(210, 40, 130),
                        SimpleInkTestRGBLab(250, 230, 40), SimpleInkTestRGBLab(40, 40, 45)};

    void Fill(HLSimpleInkTrafo& model) const
    {
        model.SetPaper(paper);
        for (const HLVector& ink : inks)
            model.AddInk(ink);
    }
};

TEST(HLSimpleInkTrafo, PaperAndSolidsComeBack)
{
    const SimpleInkTestPrinter printer;
    HLSimpleInkTrafo model;
    printer.Fill(model);
    EXPECT_STREQ(model.GetClassName(), "HLTrafo");
    EXPECT_EQ(model.GetSrcType(), kCMYK);
    EXPECT_EQ(model.GetDstType(0), kLab);
    EXPECT_EQ(model.GetSrcDim(), 4);
    EXPECT_LT(model.DoTrafo(SimpleInkTestCMYK(0, 0, 0, 0)).Distance(printer.paper), 1e-6);
    for (int32_t i = 0; i < 4; ++i) {
        HLVector solid = SimpleInkTestCMYK(0, 0, 0, 0);
        solid[i] = 100;
        const HLVector out = model.DoTrafo(solid);
        EXPECT_EQ(out.GetColorType(), kLab);
        EXPECT_LT(out.Distance(printer.inks[i]), 1e-6) << i;
    }
    // Overprints darken; tints lie between paper and solid.
    const double l50 = model.DoTrafo(SimpleInkTestCMYK(50, 0, 0, 0)).At(0);
    EXPECT_GT(l50, printer.inks[0].At(0));
    EXPECT_LT(l50, printer.paper.At(0));
    EXPECT_LT(model.DoTrafo(SimpleInkTestCMYK(100, 100, 0, 0)).At(0), printer.inks[1].At(0));
    // More values than inks: IndexError from the matrix.
    EXPECT_EQ(Raised([&] { model.DoTrafo(HLVector(5, HLColorTypeForChannels(5), 1.0, 1.0, 1.0, 1.0)); }).GetCode(),
              IndexError);
}

TEST(HLSimpleInkTrafo, MultipliesTransmissionsOfInkTypes)
{
    // Ink-typed colours mix in percent: paper 10, inks 50 and 60 in a grey channel.
    HLSimpleInkTrafo model;
    model.SetPaper(HLVector(1, HLColorTypes::kGray, 10.0));
    model.AddInk(HLVector(1, HLColorTypes::kGray, 50.0));
    model.AddInk(HLVector(1, HLColorTypes::kGray, 60.0));
    const HLColorType two = model.GetSrcType();
    EXPECT_EQ(HLColorTypeChannels(two), 2);
    // t = 0.9 (1 - 0.5 (0.5 - 0.1) / 0.9) (1 - (0.6 - 0.1) / 0.9)
    const double t = 0.9 * (1 - 0.5 * 0.4 / 0.9) * (1 - 0.5 / 0.9);
    ExpectColor(model.DoTrafo(HLVector(2, two, 50.0, 100.0)), HLColorTypes::kGray, {100 * (1 - t)}, 1e-9);
    // Paper mixing values above 0.99 are held there; an empty model mixes on white.
    HLSimpleInkTrafo dark;
    dark.SetPaper(HLVector(3, HLColorTypes::kRGB, 1.0, 128.0, 255.0));
    EXPECT_NEAR(dark.GetPaper().At(0), HLSimpleInkTrafo::kMaxPaper, 1e-12);
    EXPECT_NEAR(dark.GetPaper().At(1), 1 - 128.0 / 255, 1e-12);
    EXPECT_NEAR(dark.GetPaper().At(2), 0, 1e-12);
    HLSimpleInkTrafo bare;
    bare.AddInk(SimpleInkTestLab(50, 60, 30));
    EXPECT_NEAR(bare.DoTrafo(HLVector(1, HLColorTypes::kGray, 0.0)).At(0), 100, 1e-6);
    bare.RemoveInk(0);
    EXPECT_EQ(bare.GetInks().GetWidth(), 0);
    EXPECT_EQ(Raised([&] { bare.RemoveInk(0); }).GetCode(), IndexError);
}

TEST(HLSimpleInkTrafo, FitsFromATransformOrFromSamples)
{
    const SimpleInkTestPrinter printer;
    HLSimpleInkTrafo reference;
    printer.Fill(reference);
    HLSimpleInkTrafo fromTrafo;
    fromTrafo.FitFromTrafo(&reference);
    // Samples: the corners of the CMYK cube with the reference's colours, in shuffled order.
    HLMatrix device = HLGenerateGridChart(kCMYK, 2);
    const HLMatrix lab = reference.DoTrafoMatrix(device, nullptr);
    HLSimpleInkTrafo fromSamples;
    fromSamples.FitSamples(device, lab);
    for (HLSimpleInkTrafo* fitted : {&fromTrafo, &fromSamples}) {
        EXPECT_LT(fitted->GetPaper().Distance(reference.GetPaper()), 1e-6);
        ASSERT_EQ(fitted->GetInks().GetWidth(), 4);
        for (int32_t j = 0; j < 4; ++j)
            EXPECT_LT(fitted->GetInks().GetCol(j).Distance(reference.GetInks().GetCol(j)), 1e-6) << j;
    }
    // Null clears the model; no samples at all raise ArgErr.
    fromTrafo.FitFromTrafo(nullptr);
    EXPECT_EQ(fromTrafo.GetInks().GetWidth(), 0);
    EXPECT_EQ(fromTrafo.GetPaper().GetDim(), 0);
    ExpectError([&] { fromSamples.FitSamples(HLMatrix(4, 0, kCMYK), HLMatrix(3, 0, kLab)); }, ArgErr, 3862,
                "ColorTrafoTools");
    ExpectError([&] { fromSamples.FitSamples(HLMatrix(), HLMatrix()); }, ArgErr, 3862, "ColorTrafoTools");
    // An RGB device's inks are its CMY primaries.
    HLStandardRGBTrafo display(HLColorTypes::kRGB, kLab, 2);
    HLSimpleInkTrafo rgbInks;
    rgbInks.FitFromTrafo(&display);
    ASSERT_EQ(rgbInks.GetInks().GetWidth(), 3);
    const HLVector cyan = display.DoTrafo(HLVector(3, HLColorTypes::kRGB, 0.0, 255.0, 255.0));
    EXPECT_LT(rgbInks.DoTrafo(HLVector(3, HLColorTypes::kCMY, 100.0, 0.0, 0.0)).Distance(cyan), 1e-6);
}

TEST(HLSimpleInkTrafo, SampleTrafoModeSixBuildsTheModel)
{
    const SimpleInkTestPrinter printer;
    HLSimpleInkTrafo reference;
    printer.Fill(reference);
    const HLMatrix device = HLGenerateGridChart(kCMYK, 3);
    const HLMatrix lab = reference.DoTrafoMatrix(device, nullptr);
    HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(device, lab, 6, 0, nullptr), true);
    ASSERT_TRUE(model.IsValid());
    EXPECT_EQ(model->GetDstType(0), kLab);
    HLTrafoList* list = static_cast<HLTrafoList*>(model.GetPtr());
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_NE(dynamic_cast<HLSimpleInkTrafo*>(list->Get(0)), nullptr);
    EXPECT_LT(model->DoTrafo(SimpleInkTestCMYK(0, 0, 0, 0)).Distance(printer.paper), 0.01);
    for (int32_t i = 0; i < 4; ++i) {
        HLVector solid = SimpleInkTestCMYK(0, 0, 0, 0);
        solid[i] = 100;
        EXPECT_LT(model->DoTrafo(solid).Distance(printer.inks[i]), 0.01) << i;
    }
    EXPECT_LT(model->DoTrafo(SimpleInkTestCMYK(30, 60, 20, 10)).Distance(reference.DoTrafo(SimpleInkTestCMYK(30, 60, 20, 10))),
              0.01);
}

}  // namespace
