#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "HLTestSupport.h"
#include "HLCGATSDataBlock.h"
#include "HLColor/HLCalcLinearization.h"
#include "HLColor/HLColorLutTrafo.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTools.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLColor/MeasCo/HLSmoothSampleTrafo.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLInterpolationPointSet.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLLutTrafo.h"
#include "HLMath/HLPointInterpolation.h"
#include "HLMath/HLTrafoList.h"

namespace {

using HLColorTypes::kCMY;
using HLColorTypes::kCMYK;
using HLColorTypes::kLab;
using HLColorTypes::kRGB;

// A smooth subtractive CMYK to Lab printer: each ink darkens by a curved share of its solid.
HLVector PrinterLab(const HLVector& cmyk)
{
    const double c = cmyk.At(0) / 100, m = cmyk.At(1) / 100, y = cmyk.At(2) / 100, k = cmyk.At(3) / 100;
    auto dot = [](double v) { return 1 - (1 - v) * (1 - v) * 0.3 - (1 - v) * 0.7; };  // more ink early
    const double dc = dot(c) * c / (c + 1e-12), dm = dot(m) * m / (m + 1e-12), dy = dot(y) * y / (y + 1e-12);
    const double dk = dot(k) * k / (k + 1e-12);
    const double l = 95 - 40 * dc - 45 * dm - 8 * dy;
    return HLVector(3, kLab, l * (1 - 0.8 * dk) + 0.0 * dk, -35 * dc + 70 * dm - 5 * dy, -50 * dc - 5 * dm + 90 * dy);
}

class HLPrinterTrafo : public HLTrafo
{
public:
    HLColorType GetSrcType() const override { return kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    int32_t GetSrcDim() const override { return 4; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLVector DoTrafo(const HLVector& in) override { return PrinterLab(in); }
};

// Every combination of 0, 50 and 100 % of the four inks.
void PrinterChart(HLMatrix& device, HLMatrix& lab, int32_t steps = 3)
{
    device = HLGenerateGridChart(kCMYK, steps);
    lab = HLMatrix(3, device.GetWidth(), kLab);
    for (int32_t j = 0; j < device.GetWidth(); ++j)
        lab.SetCol(j, PrinterLab(device.GetCol(j)));
}

// The grid chart printed by the preset ink model with a half-opaque black, measured as spectra;
// without the four-colour solid unless complete.
void SampleTrafoInkChart(HLMatrix& device, HLMatrix& spectra, bool complete)
{
    HLCMYKInkModelTrafo printer;
    printer.SetOpacity(3, 0.5);
    const HLMatrix grid = HLGenerateGridChart(kCMYK, 3);
    const int32_t n = grid.GetWidth() - (complete ? 0 : 1);
    device = grid.GetSubMatrix(0, 0, 4, n);
    device.SetColorType(kCMYK);
    spectra = HLMatrix(36, n, HLColorTypes::kRefl);
    for (int32_t j = 0; j < n; ++j)
        spectra.SetCol(j, printer.DoTrafo(device.GetCol(j)));
}

const char* ClassOf(HLTrafoList* list, int32_t i)
{
    return list->Get(i)->GetClassName();
}

}  // namespace

TEST(HLMakeSampleTrafo, AutomaticModeOnAPrintedChart)
{
    HLMatrix cmyk, lab;
    ASSERT_TRUE(HLReadCMYKLabBlock((TestDataFolder() + "/PSO_Uncoated_ECI2002.txt").c_str(), cmyk, lab));
    const HLMatrix cmykBefore(cmyk), labBefore(lab);
    HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(cmyk, lab, 0, 0, nullptr), true);
    HLTrafoList* list = static_cast<HLTrafoList*>(model->DynamicCast("HLTrafoList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_STREQ(ClassOf(list, 0), "HLColorLinearization");
    EXPECT_NE(dynamic_cast<HLColorLutTrafo*>(list->Get(1)), nullptr);
    EXPECT_EQ(model->GetDstType(0), kLab);
    // The caller's matrices stay as they were.
    EXPECT_EQ(cmyk.GetWidth(), cmykBefore.GetWidth());
    EXPECT_EQ(cmyk.Get(2, 700), cmykBefore.Get(2, 700));
    EXPECT_EQ(lab.Get(0, 700), labBefore.Get(0, 700));
    // The model reproduces the chart.
    const HLMatrix out = model->DoTrafoMatrix(cmyk, nullptr);
    double sum = 0;
    for (int32_t j = 0; j < cmyk.GetWidth(); ++j)
        sum += out.GetCol(j).SquareDistance(lab.GetCol(j));
    EXPECT_LT(std::sqrt(sum / cmyk.GetWidth()), 1.5);

    // Evaluating it asks the heap for nothing per colour.
    HLVector in(4, kCMYK, 30, 40, 50, 10), result;
    result = model->DoTrafo(in);
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t i = 0; i < 1000; ++i) {
        in[0] = i % 100;
        result = model->DoTrafo(in);
    }
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(result.GetColorType(), kLab);
}

TEST(HLMakeSampleTrafo, ControlWordModes)
{
    HLMatrix device, lab;
    PrinterChart(device, lab);
    ExpectError([&] { HLMakeSampleTrafo(device, lab, 9, 0, nullptr); }, UnexpectedErr, 527);
    // Mode 1 ignores the residual correction.
    HLObjectPtr<HLTrafo> scattered(HLMakeSampleTrafo(device, lab, 0x101, 0, nullptr), true);
    HLTrafoList* list = static_cast<HLTrafoList*>(scattered.GetPtr());
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_STREQ(ClassOf(list, 0), "HLInterpolationPointSet");
    EXPECT_NEAR(scattered->DoTrafo(device.GetCol(5)).Distance(lab.GetCol(5)), 0, 0.05);
    // The residual correction wraps the whole model into one point set.
    HLObjectPtr<HLTrafo> corrected(HLMakeSampleTrafo(device, lab, 0x105, 0, nullptr), true);
    list = static_cast<HLTrafoList*>(corrected.GetPtr());
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_STREQ(ClassOf(list, 0), "HLCombinedInterpolationPointSet");
    EXPECT_NEAR(corrected->DoTrafo(device.GetCol(17)).Distance(lab.GetCol(17)), 0, 0.05);
    // Corner grid, polynomial with residual grid, polynomial.
    for (int32_t mode : {2, 3, 4}) {
        HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(device, lab, mode, 0, nullptr), true);
        EXPECT_EQ(model->GetDstType(0), kLab) << mode;
        EXPECT_LT(model->DoTrafo(device.GetCol(80)).Distance(lab.GetCol(80)), mode == 4 ? 3 : 0.5) << mode;
    }
    // The subtractive ink model fitted to the chart, then converted to the destination type.
    HLMatrix spectra;
    SampleTrafoInkChart(device, spectra, true);
    HLObjectPtr<HLTrafo> inks(HLMakeSampleTrafo(device, spectra, 8, 0, nullptr), true);
    list = static_cast<HLTrafoList*>(inks.GetPtr());
    ASSERT_GE(list->GetCount(), 2);
    EXPECT_STREQ(ClassOf(list, 0), "HLSubstractiveInkTrafo");
    for (int32_t j : {0, 40, 80}) {
        HLVector predicted = inks->DoTrafo(device.GetCol(j));
        EXPECT_EQ(predicted.GetColorType(), kLab);
        EXPECT_LT(predicted.Distance(HLColorConvert(kLab, spectra.GetCol(j))), 2.0) << j;
    }
    // Automatic mode on six-channel data builds the fast ink model (HLFastInkTrafo's tests).
}

TEST(HLMakeSampleTrafo, OutputConversions)
{
    HLMatrix device, lab;
    PrinterChart(device, lab);
    const HLMatrix xyz = HLColorConvertMatrix(HLColorTypes::kXYZ, lab);
    HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(device, xyz, 5, 3, nullptr), true);
    HLTrafoList* list = static_cast<HLTrafoList*>(model.GetPtr());
    // The grid gives XYZ already: nothing appended.
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(model->GetDstType(0), HLColorTypes::kXYZ);
    // Lab sources fit Lab to XYZ; the result of a Lab grid is converted.
    HLObjectPtr<HLTrafo> toLab(HLMakeSampleTrafo(lab, xyz, 5, 3, nullptr), true);
    EXPECT_EQ(toLab->GetDstType(0), HLColorTypes::kXYZ);
}

TEST(HLMakeSampleTrafo, DeviceToDeviceCurvesAlone)
{
    HLMatrix a = HLGenerateGridChart(kCMYK, 5);
    HLMatrix b(a);
    for (int32_t j = 0; j < b.GetWidth(); ++j)
        for (int32_t c = 0; c < 4; ++c) {
            const double x = a.Get(c, j) / 100;
            b.GetRef(c, j) = 100 * x * x;
        }
    HLObjectPtr<HLTrafo> curves(HLMakeSampleTrafo(a, b, 0, 0, nullptr), true);
    ASSERT_NE(curves->DynamicCast("HLColorLinearization"), nullptr);
    EXPECT_NEAR(curves->DoTrafo(HLVector(4, kCMYK, 50, 50, 50, 50)).At(2), 25, 0.5);
}

TEST(HLCornerSamples, VerticesAndMissingCorners)
{
    HLMatrix device, lab;
    PrinterChart(device, lab);
    EXPECT_TRUE(HLHasAllVertices(device));
    const int32_t complete = device.GetWidth();
    HLCompleteCornerSamples(device, lab);
    EXPECT_EQ(device.GetWidth(), complete);
    // Drop the four-colour solid (the last column).
    HLMatrix missing = device.GetSubMatrix(0, 0, 4, complete - 1), missingLab = lab.GetSubMatrix(0, 0, 3, complete - 1);
    missing.SetColorType(kCMYK);
    missingLab.SetColorType(kLab);
    EXPECT_FALSE(HLHasAllVertices(missing));
    HLPrinterTrafo printer;
    HLMatrix d(missing), m(missingLab);
    HLAddMissingCornerSamples(&printer, d, m, 1);
    EXPECT_EQ(d.GetWidth(), complete - 1);
    HLAddMissingCornerSamples(&printer, d, m, 0);
    ASSERT_EQ(d.GetWidth(), complete);
    EXPECT_EQ(d.GetCol(complete - 1).Sum(), 400);
    // The nearest sample's measurement shifted by the model's change: exact for an exact model.
    EXPECT_NEAR(m.GetCol(complete - 1).Distance(PrinterLab(HLVector(4, kCMYK, 100, 100, 100, 100))), 0, 1e-9);
    // Device to CIE data lacking a corner get it from a fitted ink model.
    HLMatrix inkD(missing), inkM(missingLab);
    HLCompleteCornerSamples(inkD, inkM);
    ASSERT_EQ(inkD.GetWidth(), complete);
    EXPECT_EQ(inkD.GetCol(complete - 1).Sum(), 400);
    EXPECT_EQ(inkM.GetColorType(), kLab);
    // On a chart printed by an ink model the missing solid is predicted closely.
    HLMatrix inkChart, inkSpectra;
    SampleTrafoInkChart(inkChart, inkSpectra, false);
    HLCompleteCornerSamples(inkChart, inkSpectra);
    ASSERT_EQ(inkChart.GetWidth(), complete);
    HLCMYKInkModelTrafo printer4;
    printer4.SetOpacity(3, 0.5);
    const HLVector solid4 = HLVector(4, kCMYK, 100, 100, 100, 100);
    EXPECT_LT(HLColorConvert(kLab, inkSpectra.GetCol(complete - 1))
                  .Distance(HLColorConvert(kLab, printer4.DoTrafo(solid4))), 1.0);
    HLObjectPtr<HLTrafo> built(HLMakeSampleTrafo(missing, missingLab, 0, 0, nullptr), true);
    EXPECT_EQ(built->GetDstType(0), kLab);
    // An RGB chart lacking white is completed as CMY and keeps its type.
    HLMatrix rgb(3, 7, HLColorTypes::kRGB), rgbLab(3, 7, kLab);
    for (int32_t q = 0; q < 7; ++q) {
        HLVector v(3, HLColorTypes::kRGB, q & 1 ? 0.0 : 255.0, q & 2 ? 0.0 : 255.0, q & 4 ? 0.0 : 255.0);
        if (q == 0)
            v = HLVector(3, HLColorTypes::kRGB, 0.0, 0.0, 0.0);
        rgb.SetCol(q, v);
        rgbLab.SetCol(q, HLColorConvert(kLab, v));
    }
    EXPECT_FALSE(HLHasAllVertices(rgb));
    HLCompleteCornerSamples(rgb, rgbLab);
    EXPECT_EQ(rgb.GetColorType(), HLColorTypes::kRGB);
    EXPECT_EQ(rgb.GetWidth(), 8);
    EXPECT_TRUE(HLHasAllVertices(rgb));
    // More than 16 channels are refused instead of enumerating 2^n corners.
    HLMatrix wide(17, 1, 0);
    EXPECT_EQ(Raised([&] { HLHasAllVertices(wide); }).GetCode(), DimMismatch);
}

TEST(HLCornerSamples, CornerModel)
{
    HLPrinterTrafo printer;
    HLObjectPtr<HLTrafoList> model(HLMakeCornerModel(2, &printer), true);
    ASSERT_EQ(model->GetCount(), 2);
    for (const HLVector& corner : {HLVector(4, kCMYK, 0, 0, 0, 0), HLVector(4, kCMYK, 100, 0, 100, 0)})
        EXPECT_NEAR(model->DoTrafo(corner).Distance(PrinterLab(corner)), 0, 1e-9);
    EXPECT_EQ(HLMakeCornerModel(2, nullptr), nullptr);
    HLObjectPtr<HLTrafoList> edges(HLMakeCornerModel(5, &printer), true);
    EXPECT_NEAR(edges->DoTrafo(HLVector(4, kCMYK, 100, 100, 0, 0)).Distance(
                    PrinterLab(HLVector(4, kCMYK, 100, 100, 0, 0))), 0, 1e-9);
}

TEST(HLSampleProbes, ComparePrimariesAndGreyRamp)
{
    HLPrinterTrafo printer;
    EXPECT_EQ(HLComparePrimaries(&printer, &printer), 0);
    EXPECT_EQ(HLComparePrimaries(&printer, nullptr), -1);
    HLMatrix device, lab;
    PrinterChart(device, lab);
    HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(device, lab, 0x105, 0, nullptr), true);
    const double same = HLComparePrimaries(&printer, model.GetPtr());
    EXPECT_GE(same, 0);
    EXPECT_LT(same, 1);
    // Cyan and magenta swapped.
    HLMatrix swapped(device);
    for (int32_t j = 0; j < swapped.GetWidth(); ++j) {
        swapped.GetRef(0, j) = device.Get(1, j);
        swapped.GetRef(1, j) = device.Get(0, j);
    }
    HLObjectPtr<HLTrafo> other(HLMakeSampleTrafo(swapped, lab, 0x105, 0, nullptr), true);
    EXPECT_EQ(HLComparePrimaries(&printer, other.GetPtr()), -1);

    HLDefaultColorTrafo identity(kLab, kLab);
    EXPECT_TRUE(HLIsGrayRampStraight(&identity, 0.1));
    class Shifted : public HLDefaultColorTrafo
    {
    public:
        Shifted() : HLDefaultColorTrafo(kLab, kLab) {}
        HLVector DoTrafo(const HLVector& in) override
        {
            HLVector out(in);
            out[1] += 30;
            return out;
        }
    } shifted;
    EXPECT_FALSE(HLIsGrayRampStraight(&shifted, 0.1));
    EXPECT_FALSE(HLIsGrayRampStraight(nullptr, 0.1));
}

TEST(HLMakeSmoothSampleTrafo, RefitsOnTheRegularChartWithoutMarkedSamples)
{
    HLMatrix cmy = HLGenerateGridChart(kCMY, 5), lab(3, 125, kLab);
    for (int32_t j = 0; j < 125; ++j) {
        const HLVector c = cmy.GetCol(j);
        lab.SetCol(j, PrinterLab(HLVector(4, kCMYK, c.At(0), c.At(1), c.At(2), 0)));
    }
    // Marked samples carry no measurement; if they entered the fit they would pull it far off.
    for (int32_t j : {31, 62, 93})
        lab.SetCol(j, HLVector(3, kLab, -2, 150, -150));
    HLObjectPtr<HLTrafo> smooth(HLMakeSmoothSampleTrafo(cmy, lab), true);
    ASSERT_TRUE(smooth.GetPtr());
    EXPECT_EQ(smooth->GetSrcType(), kCMY);
    double worst = 0;
    for (int32_t j = 0; j < 125; ++j) {
        const HLVector c = cmy.GetCol(j);
        const HLVector want = PrinterLab(HLVector(4, kCMYK, c.At(0), c.At(1), c.At(2), 0));
        worst = std::fmax(worst, (HLColorConvert(kLab, smooth->DoTrafo(c)) - want).PNorm(2));
    }
    EXPECT_LT(worst, 0.5);
}

namespace {

// The 125-patch CMY grid measured by the printer, with marks in place of three measurements.
void MarkedChart(HLMatrix& cmy, HLMatrix& lab, const std::vector<std::pair<int32_t, double>>& marks)
{
    cmy = HLGenerateGridChart(kCMY, 5);
    lab = HLMatrix(3, cmy.GetWidth(), kLab);
    for (int32_t j = 0; j < cmy.GetWidth(); ++j) {
        const HLVector c = cmy.GetCol(j);
        lab.SetCol(j, PrinterLab(HLVector(4, kCMYK, c.At(0), c.At(1), c.At(2), 0)));
    }
    for (const auto& [patch, mark] : marks)
        lab.SetCol(patch, HLVector(3, kLab, mark, 0.0, 0.0));
}

// The printer's colour of the CMY value.
HLVector PrinterCMY(const HLVector& cmy)
{
    return PrinterLab(HLVector(4, kCMYK, cmy.At(0), cmy.At(1), cmy.At(2), 0));
}

}  // namespace

TEST(HLSampleTrafoSeams, PredictMarkedSamplesFindsTheMarkedPatches)
{
    HLMatrix cmy, lab, predicted, reference;
    // Every patch marked -2 (-1.6 rounds to it as well), in chart order.
    MarkedChart(cmy, lab, {{31, -2}, {62, -1.6}, {93, -3}});
    HLPredictMarkedSamples(lab, cmy, predicted, reference);
    ASSERT_EQ(reference.GetWidth(), 2);
    EXPECT_EQ(reference.GetColorType(), kCMY);
    ASSERT_EQ(predicted.GetWidth(), 2);
    for (int32_t k = 0; k < 2; ++k) {
        const HLVector device = reference.GetCol(k);
        EXPECT_EQ(device.At(0), cmy.Get(0, k == 0 ? 31 : 62));
        EXPECT_EQ(device.At(2), cmy.Get(2, k == 0 ? 31 : 62));
        EXPECT_LT((HLColorConvert(kLab, predicted.GetCol(k)) - PrinterCMY(device)).PNorm(2), 0.5) << k;
    }

    // No -2: the -3 patch with the most ink.
    MarkedChart(cmy, lab, {{31, -3}, {124, -3}, {93, -4}});
    reference = HLMatrix();
    HLPredictMarkedSamples(lab, cmy, predicted, reference);
    ASSERT_EQ(reference.GetWidth(), 1);
    EXPECT_EQ(reference.GetCol(0).Sum(), 300);

    // Only -4: their average.
    MarkedChart(cmy, lab, {{0, -4}, {124, -4}});
    reference = HLMatrix();
    HLPredictMarkedSamples(lab, cmy, predicted, reference);
    ASSERT_EQ(reference.GetWidth(), 1);
    EXPECT_EQ(reference.Get(1, 0), 50);
    ASSERT_EQ(predicted.GetWidth(), 1);
    EXPECT_LT((HLColorConvert(kLab, predicted.GetCol(0)) - PrinterCMY(reference.GetCol(0))).PNorm(2), 0.5);

    // A given reference is kept and predicted; without marks nothing is chosen.
    reference = HLMatrix(HLVector(3, kCMY, 20.0, 40.0, 60.0));
    HLPredictMarkedSamples(lab, cmy, predicted, reference);
    ASSERT_EQ(predicted.GetWidth(), 1);
    EXPECT_LT((HLColorConvert(kLab, predicted.GetCol(0)) - PrinterCMY(reference.GetCol(0))).PNorm(2), 0.5);
    MarkedChart(cmy, lab, {});
    reference = HLMatrix();
    HLPredictMarkedSamples(lab, cmy, predicted, reference);
    EXPECT_EQ(reference.GetWidth(), 0);
    EXPECT_EQ(predicted.GetWidth(), 0);
}

TEST(HLSampleTrafoSeams, PredictMarkedSamplesTurnsASquareChartFirst)
{
    // 36 patches (6 x 6) measured in their order; the device values come turned by half a turn.
    HLMatrix grid = HLGenerateGridChart(kCMY, 3);
    HLMatrix cmy(3, 36, kCMY);
    cmy.SetSubMatrix(0, 0, grid);
    for (int32_t k = 0; k < 9; ++k)
        cmy.SetCol(27 + k, HLVector(3, kCMY, 10.0 * k, 80.0 - 10.0 * k, 25.0));
    HLMatrix lab(3, 36, kLab);
    for (int32_t j = 0; j < 36; ++j)
        lab.SetCol(j, PrinterCMY(cmy.GetCol(j)));
    lab.SetCol(13, HLVector(3, kLab, -2.0, 0.0, 0.0));
    HLMatrix turned, predicted, reference;
    int32_t length = 6;
    HLReorderChart(turned, cmy, length, 4, nullptr);
    ASSERT_NE(turned.Get(0, 13), cmy.Get(0, 13));
    HLPredictMarkedSamples(lab, turned, predicted, reference);
    ASSERT_EQ(reference.GetWidth(), 1);
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_EQ(reference.Get(c, 0), cmy.Get(c, 13)) << c;
    EXPECT_EQ(predicted.GetWidth(), 1);
}

TEST(HLSampleTrafoSeams, FindBestChartLayoutTurnsTheGridBack)
{
    HLMatrix reference(3, 16, kLab);
    for (int32_t j = 0; j < 16; ++j) {
        reference.GetRef(0, j) = 20 + 4 * j;
        reference.GetRef(1, j) = (j % 4) * 10 - 15;
        reference.GetRef(2, j) = (j / 4) * 12 - 18;
    }
    HLMatrix turned;
    int32_t length = 4;
    HLReorderChart(turned, reference, length, 4, nullptr);
    ASSERT_EQ(turned.GetWidth(), 16);
    EXPECT_NE(turned.Get(0, 0), reference.Get(0, 0));
    const HLMatrix found = HLFindBestChartLayout(reference, turned, 4);
    ASSERT_EQ(found.GetWidth(), 16);
    for (int32_t j = 0; j < 16; ++j)
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_EQ(found.Get(c, j), reference.Get(c, j)) << c << " " << j;
    // Equal similarities keep the layout as it is.
    HLMatrix flat(3, 16, kLab);
    flat.Fill(50);
    const HLMatrix kept = HLFindBestChartLayout(flat, turned, 4);
    for (int32_t j = 0; j < 16; ++j)
        EXPECT_EQ(kept.Get(0, j), turned.Get(0, j)) << j;
}

// Any ink type printed as the CMYK printer on its first four channels, the further inks
// darkening towards red.
class HLInkTypePrinterTrafo : public HLTrafo
{
public:
    explicit HLInkTypePrinterTrafo(HLColorType type) : type_(type) {}
    HLColorType GetSrcType() const override { return type_; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    int32_t GetSrcDim() const override { return HLColorTypeChannels(type_); }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector cmyk(4, kCMYK, 0.0, 0.0, 0.0, 0.0);
        for (int32_t c = 0; c < std::min(4, in.GetDim()); ++c)
            cmyk[c] = in.At(c);
        HLVector lab = PrinterLab(cmyk);
        for (int32_t c = 4; c < in.GetDim(); ++c) {
            lab[0] = lab.At(0) - 0.2 * in.At(c);
            lab[1] = lab.At(1) + 0.5 * in.At(c);
        }
        return lab;
    }

private:
    HLColorType type_;
};

TEST(HLSampleTrafoSeams, MakeTestColorsAsksTheGeneratorByChannelCount)
{
    EXPECT_EQ(HLMakeTestColors(nullptr, 0).GetWidth(), 0);
    HLPrinterTrafo printer;
    const HLMatrix cmyk = HLMakeTestColors(&printer, 0);
    EXPECT_EQ(cmyk.GetWidth(), 2000);
    EXPECT_EQ(cmyk.GetColorType(), kCMYK);
    // Structured black layers (9, 8, 7, 5, 4, 3) with ramps, then spread random colours.
    HLMatrix distinct = cmyk;
    RemoveDuplicateColumns(distinct, distinct, 0.1);
    EXPECT_EQ(distinct.GetWidth(), 2000);
    EXPECT_EQ(HLMakeTestColors(&printer, 50).GetWidth(), 100);
    HLInkTypePrinterTrafo gray(HLColorTypes::kGray);
    EXPECT_EQ(HLMakeTestColors(&gray, 0).GetWidth(), 11);
    HLInkTypePrinterTrafo six(HLColorTypeForInks(6));
    const HLMatrix sixInks = HLMakeTestColors(&six, 0);
    EXPECT_EQ(sixInks.GetWidth(), 4000);
    EXPECT_EQ(sixInks.GetColorType(), HLColorTypeForInks(6));
}

TEST(HLGenerateGridChart, EveryCombination)
{
    const HLMatrix grid = HLGenerateGridChart(kCMY, 3);
    ASSERT_EQ(grid.GetWidth(), 27);
    EXPECT_EQ(grid.GetColorType(), kCMY);
    EXPECT_EQ(grid.Get(2, 1), 50);  // last channel fastest
    EXPECT_EQ(grid.Get(0, 26), 100);
    EXPECT_EQ(HLGenerateGridChart(kRGB, 2).Get(0, 4), 255);
}

TEST(HLMakeSampleTrafo, GridSizesOfTheLookUpModes)
{
    HLMatrix device, lab;
    PrinterChart(device, lab);
    auto combinedGrid = [](HLTrafo* model) {
        HLTrafoList* list = static_cast<HLTrafoList*>(model);
        auto* combined = dynamic_cast<HLCombinedInterpolation*>(list->Get(0));
        EXPECT_NE(combined, nullptr);
        return combined ? dynamic_cast<HLColorLutTrafo*>(combined->GetPrimary())->GetGridSize(0) : 0;
    };
    HLObjectPtr<HLTrafo> four(HLMakeSampleTrafo(device, lab, 3, 0, nullptr), true);
    EXPECT_EQ(combinedGrid(four.GetPtr()), 5);
    HLMatrix cmy = HLGenerateGridChart(kCMY, 4), cmyLab(3, 64, kLab);
    for (int32_t j = 0; j < 64; ++j) {
        const HLVector v = cmy.GetCol(j);
        cmyLab.SetCol(j, PrinterLab(HLVector(4, kCMYK, v.At(0), v.At(1), v.At(2), 0)));
    }
    HLObjectPtr<HLTrafo> three(HLMakeSampleTrafo(cmy, cmyLab, 3, 0, nullptr), true);
    EXPECT_EQ(combinedGrid(three.GetPtr()), 11);
    // Lab sources of the grid model: quality -5, or -2 when smoothing.
    const HLMatrix xyz = HLColorConvertMatrix(HLColorTypes::kXYZ, lab);
    for (int32_t control : {5, 0x205}) {
        HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(lab, xyz, control, 0, nullptr), true);
        auto* grid = dynamic_cast<HLColorLutTrafo*>(static_cast<HLTrafoList*>(model.GetPtr())->Get(0));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetGridSize(0), HLLinkGridPoints(3, control == 5 ? -5 : -2)) << control;
    }
}

TEST(HLMakeSampleCorrectionTrafo, CorrectsAModelTowardsNewMeasurements)
{
    HLMatrix device, lab;
    PrinterChart(device, lab);
    HLPrinterTrafo printer;
    // Without a model the samples are modelled from scratch.
    HLObjectPtr<HLTrafo> fresh(HLMakeSampleCorrectionTrafo(nullptr, device, lab), true);
    EXPECT_STREQ(fresh->GetClassName(), "HLTrafoList");
    EXPECT_STREQ(ClassOf(static_cast<HLTrafoList*>(fresh.GetPtr()), 0), "HLColorLinearization");
    // Empty data return the model with one more reference.
    const int32_t refs = printer.GetRefCount();
    HLTrafo* same = HLMakeSampleCorrectionTrafo(&printer, HLMatrix(4, 0, kCMYK), HLMatrix(3, 0, kLab));
    EXPECT_EQ(same, &printer);
    EXPECT_EQ(printer.GetRefCount(), refs + 1);
    printer.Release();
    ExpectError([&] { HLMakeSampleCorrectionTrafo(&printer, HLMatrix(3, 1, kCMY), HLMatrix(3, 1, kLab)); },
                WrongDataType, 1085);
    // Measurements a little darker than the model: ramps give curves in front of the model.
    HLMatrix darker(lab);
    for (int32_t j = 0; j < darker.GetWidth(); ++j)
        darker.GetRef(0, j) -= 2 * device.GetCol(j).Sum() / 400;
    HLObjectPtr<HLTrafo> corrected(HLMakeSampleCorrectionTrafo(&printer, device, darker), true);
    auto* set = dynamic_cast<HLCombinedInterpolationPointSet*>(corrected.GetPtr());
    ASSERT_NE(set, nullptr);
    auto* list = static_cast<HLTrafoList*>(set->GetModel());
    // [B, A, M, paper, conversion]: the chart holds its paper.
    ASSERT_EQ(list->GetCount(), 5);
    EXPECT_STREQ(ClassOf(list, 0), "HLColorLinearization");
    EXPECT_STREQ(ClassOf(list, 1), "HLColorLinearization");
    EXPECT_EQ(list->Get(2), &printer);
    EXPECT_NEAR(corrected->DoTrafo(device.GetCol(40)).Distance(darker.GetCol(40)), 0, 0.05);
}

TEST(HLSampleProbes, InkChannelsAndHueSectors)
{
    int32_t c, m, y, k;
    HLFindCMYKChannels(nullptr, c, m, y, k);
    EXPECT_EQ(c + m + y + k, -4);
    HLPrinterTrafo printer;
    HLFindCMYKChannels(&printer, c, m, y, k);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(k, 3);
    // Pale primaries: a Lab identity seen as CMY through its primaries has no chromatic ink.
    HLDefaultColorTrafo grey(HLColorTypes::kGray, kLab);
    HLFindCMYKChannels(&grey, c, m, y, k);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(m, -1);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(HLFindHueSector(&printer, HLVector(3, kLab, 50, 60, 60)), 0);
    EXPECT_EQ(HLFindHueSector(&printer, HLVector(3, kLab, 30, 20, -60)), 2);
    ExpectError([&] { HLFindHueSector(nullptr, HLVector(3, kLab)); }, ArgErr, 1400);

    // The printer's ramps are curved: positive deviations mid-way, none at the ends.
    HLVector deviations(5);
    HLToneValueDeviation(0, &printer, HLVector(), deviations, 0);
    EXPECT_NEAR(deviations.At(0), 0, 1e-9);
    EXPECT_NEAR(deviations.At(4), 0, 1e-9);
    EXPECT_GT(deviations.At(2), 0.05);
    class Linear : public HLPrinterTrafo
    {
    public:
        HLVector DoTrafo(const HLVector& in) override { return HLVector(3, kLab, 95 - 0.5 * in.At(1)); }
    } linear;
    deviations = HLVector(2);
    HLToneValueDeviation(1, &linear, HLVector(2, 0, 0.25, 0.5), deviations, 0);
    EXPECT_NEAR(deviations.At(0), 0, 1e-9);
    EXPECT_NEAR(deviations.At(1), 0, 1e-9);
    ExpectError([&] { HLToneValueDeviation(0, nullptr, HLVector(), deviations, 0); }, ArgErr, 1450);
}

TEST(HLMakeSampleTrafo, EightChannelGridHasTwoPoints)
{
    const HLColorType eight = HLMakeColorTypeCode('8', 'C', 'L', 'R');
    const HLMatrix device = HLGenerateGridChart(eight, 2);
    HLMatrix lab(3, device.GetWidth(), kLab);
    for (int32_t j = 0; j < device.GetWidth(); ++j) {
        const HLVector v = device.GetCol(j);
        double l = 95, a = 0, b = 0;
        for (int32_t c = 0; c < 8; ++c) {
            l -= 8 * v.At(c) / 100;
            a += (c % 3 - 1) * 10 * v.At(c) / 100;
            b += (c % 2 ? 8 : -6) * v.At(c) / 100;
        }
        lab.SetCol(j, HLVector(3, kLab, l, a, b));
    }
    HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(device, lab, 3, 0, nullptr), true);
    auto* combined = dynamic_cast<HLCombinedInterpolation*>(static_cast<HLTrafoList*>(model.GetPtr())->Get(0));
    ASSERT_NE(combined, nullptr);
    auto* grid = dynamic_cast<HLColorLutTrafo*>(combined->GetPrimary());
    ASSERT_NE(grid, nullptr);
    for (int32_t c = 0; c < 8; ++c)
        EXPECT_EQ(grid->GetGridSize(c), 2) << c;
    EXPECT_LT(model->DoTrafo(device.GetCol(77)).Distance(lab.GetCol(77)), 0.5);
}

TEST(HLMakeSampleTrafo, RgbLinearisationUsesOneCombinedRamp)
{
    // Every channel responds with the square of its value; the curves come from the grey ramp alone.
    const HLMatrix rgb = HLGenerateGridChart(kRGB, 6);
    HLMatrix lab(3, rgb.GetWidth(), kLab);
    for (int32_t j = 0; j < rgb.GetWidth(); ++j) {
        const double r = std::pow(rgb.Get(0, j) / 255, 2), g = std::pow(rgb.Get(1, j) / 255, 2),
                     b = std::pow(rgb.Get(2, j) / 255, 2);
        lab.SetCol(j, HLVector(3, kLab, 10 + 85 * (0.3 * r + 0.6 * g + 0.1 * b), 60 * (r - g), 60 * (g - b)));
    }
    HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(rgb, lab, 5 | HLSampleTrafo::kLinearize, 5, nullptr), true);
    HLTrafoList* list = static_cast<HLTrafoList*>(model.GetPtr());
    ASSERT_GE(list->GetCount(), 2);
    auto* curves = dynamic_cast<HLColorLinearization*>(list->Get(0));
    ASSERT_NE(curves, nullptr);
    for (double x : {0.25, 0.5, 0.75}) {
        const double red = curves->GetCurve(0).Apply(x);
        EXPECT_GT(std::fabs(red - x), 0.05) << x;
        EXPECT_NEAR(curves->GetCurve(1).Apply(x), red, 1e-9) << x;
        EXPECT_NEAR(curves->GetCurve(2).Apply(x), red, 1e-9) << x;
    }
    // RGB tones count from white, the darkest patch sorting first: the combined ramp's curve
    // gives the device tone 1 - sqrt(1 - t) for a measured tone t of this square-law device.
    HLColorLinearization raw(kRGB);
    HLCalcColorLinearization(rgb, lab).CalculateCombined(&raw);
    for (double t : {0.25, 0.5, 0.75})
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(raw.GetCurve(c).Apply(t), 1 - std::sqrt(1 - t), 0.01) << t << ' ' << c;
}

TEST(HLReplaceListByLut, SamplesTheWholeListIntoOneTable)
{
    HLReplaceListByLut(nullptr, 5);
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    list->Append(new HLPrinterTrafo(), true);
    list->Append(new HLDefaultColorTrafo(0, HLColorTypes::kXYZ), true);
    const HLVector offGrid(4, kCMYK, 37, 12, 81, 23);
    const HLVector before = list->DoTrafo(offGrid);
    HLReplaceListByLut(list.GetPtr(), 9);
    ASSERT_EQ(list->GetCount(), 1);
    auto* lut = dynamic_cast<HLColorLutTrafo*>(list->Get(0));
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->GetGridSize(3), 9);
    EXPECT_EQ(lut->GetStorageMode(), HLTrafoLutTrafo::kFilled);
    EXPECT_EQ(lut->GetSourceTrafo(), nullptr);
    EXPECT_EQ(list->GetDstType(0), HLColorTypes::kXYZ);
    // Grid points hold the old list's values exactly; between them the table interpolates.
    const HLVector node(4, kCMYK, 25, 50, 75, 100);
    HLVector exact = HLColorConvert(HLColorTypes::kXYZ, PrinterLab(node));
    EXPECT_NEAR(list->DoTrafo(node).Distance(exact), 0, 1e-6);
    EXPECT_LT(list->DoTrafo(offGrid).Distance(before), 1.0);
    // A quality level reads the link table.
    HLReplaceListByLut(list.GetPtr(), -5);
    EXPECT_EQ(dynamic_cast<HLColorLutTrafo*>(list->Get(0))->GetGridSize(0), HLLinkGridPoints(4, -5));
}

namespace {

// RGB to RGB with a share of the next channel leaking into each output.
class PerChannelTestCrossTalk : public HLTestTypedTrafo
{
public:
    explicit PerChannelTestCrossTalk(double leak) : HLTestTypedTrafo(kRGB, kRGB), leak_(leak) {}
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(3, kRGB);
        for (int32_t i = 0; i < 3; ++i)
            out[i] = 255 - in.At(i) + leak_ * in.At((i + 1) % 3);
        return out;
    }

private:
    double leak_;
};

}  // namespace

TEST(HLColorTrafoTools, PerChannelTestByChannelInfoOrBySteppingEachInput)
{
    EXPECT_TRUE(HLIsTrafoPerChannel(nullptr, 0, 0));
    const double tolerance = 0.001 * HLColorTypeRange(kRGB);
    // A leak of 0.001 moves the next output by 0.06 at most, one of 0.01 by 2.55 at most.
    PerChannelTestCrossTalk tight(0.0009), leaky(0.01), exact(0);
    EXPECT_TRUE(HLIsTrafoPerChannel(&exact, 0, 0));
    EXPECT_TRUE(HLIsTrafoPerChannel(&tight, tolerance, 0));
    EXPECT_FALSE(HLIsTrafoPerChannel(&tight, 0.01, 0));
    EXPECT_FALSE(HLIsTrafoPerChannel(&leaky, tolerance, 0));
    // A set channel information decides without a test.
    leaky.SetChannelInfo(1, 1);
    EXPECT_TRUE(HLIsTrafoPerChannel(&leaky, tolerance, 0));
    exact.SetChannelInfo(1, 0);
    EXPECT_FALSE(HLIsTrafoPerChannel(&exact, tolerance, 0));
    // Channel counts that differ are never channel-wise.
    HLTestTypedTrafo widen(kRGB, kCMYK);
    EXPECT_FALSE(HLIsTrafoPerChannel(&widen, 1000, 0));
    HLColorLinearization curves(kCMYK);
    curves.SetGamma(2.2);
    EXPECT_TRUE(HLIsTrafoPerChannel(&curves, 0, 0));
    HLDefaultColorTrafo convert(kRGB, kLab);
    EXPECT_FALSE(HLIsTrafoPerChannel(&convert, 1000, 0));
}

namespace {

// Square-law RGB: linear light (value / 255)^2 through the D50-adapted primaries of a display
// into XYZ, as Lab; or the synthetic Lab of the combined-ramp test above.
HLMatrix SquareLawLab(const HLMatrix& rgb, bool display)
{
    HLMatrix lab(3, rgb.GetWidth(), kLab);
    for (int32_t j = 0; j < rgb.GetWidth(); ++j) {
        const double r = std::pow(rgb.Get(0, j) / 255, 2), g = std::pow(rgb.Get(1, j) / 255, 2),
                     b = std::pow(rgb.Get(2, j) / 255, 2);
        if (display)
            lab.SetCol(j, HLColorConvert(kLab, HLVector(3, HLColorTypes::kXYZ, 43.61 * r + 38.51 * g + 14.31 * b,
                                                        22.25 * r + 71.69 * g + 6.06 * b,
                                                        1.39 * r + 9.71 * g + 71.39 * b)));
        else
            lab.SetCol(j, HLVector(3, kLab, 10 + 85 * (0.3 * r + 0.6 * g + 0.1 * b), 60 * (r - g), 60 * (g - b)));
    }
    return lab;
}

}  // namespace

TEST(HLMakeSampleTrafo, AutomaticRgbModelFitsSquareLawSamples)
{
    // The automatic model's linearisation is fitted as it is applied and kept only when it helps:
    // every sample comes back within 0.1 delta E 1976 (curves fitted from white and applied to
    // raw RGB left up to 1.6 on the synthetic grids).
    std::string figures;
    for (bool display : {true, false}) {
        for (int32_t steps : {5, 9, 11, 0}) {
            HLMatrix rgb = HLGenerateGridChart(kRGB, steps ? steps : 5);
            if (steps == 0) {
                // 300 scattered samples beside the 5-step grid.
                const HLMatrix grid = rgb;
                rgb = HLMatrix(3, grid.GetWidth() + 300, kRGB);
                rgb.SetSubMatrix(0, 0, grid);
                uint32_t seed = 12345;
                for (int32_t j = grid.GetWidth(); j < rgb.GetWidth(); ++j)
                    for (int32_t i = 0; i < 3; ++i) {
                        seed = seed * 1664525u + 1013904223u;
                        rgb.GetRef(i, j) = 255.0 * (seed >> 8) / double(1u << 24);
                    }
            }
            const HLMatrix lab = SquareLawLab(rgb, display);
            HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(rgb, lab, 0, 0, nullptr), true);
            ASSERT_TRUE(model.IsValid());
            const HLMatrix out = model->DoTrafoMatrix(rgb, nullptr);
            double worst = 0;
            for (int32_t j = 0; j < rgb.GetWidth(); ++j)
                worst = std::max(worst, HLColorConvert(kLab, out.GetCol(j)).Distance(lab.GetCol(j)));
            const std::string name = std::string(display ? "display " : "synthetic ") +
                                     (steps ? std::to_string(steps) + " steps" : std::string("scattered"));
            EXPECT_LT(worst, 0.1) << name;
            figures += name + ": " + std::to_string(worst) + "; ";
        }
    }
    RecordProperty("worst dE76", figures);
}

TEST(HLMakeSampleTrafo, AutomaticRgbCurvesRiseWithTheValues)
{
    // Kept curves put white at 1 as the values do: for L* = 10 + 85 v^2 on the grey ramp the
    // linearised value of 0.5 is the tone 0.25.
    const HLMatrix rgb = HLGenerateGridChart(kRGB, 6);
    HLObjectPtr<HLTrafo> model(
        HLMakeSampleTrafo(rgb, SquareLawLab(rgb, false), 5 | HLSampleTrafo::kLinearize, 5, nullptr), true);
    auto* list = dynamic_cast<HLTrafoList*>(model.GetPtr());
    ASSERT_NE(list, nullptr);
    auto* curves = dynamic_cast<HLColorLinearization*>(list->Get(0));
    ASSERT_NE(curves, nullptr);
    for (int32_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(curves->GetCurve(c).Apply(0.5), 0.25, 0.02) << c;
        EXPECT_NEAR(curves->GetCurve(c).Apply(0), 0, 0.01) << c;
        EXPECT_NEAR(curves->GetCurve(c).Apply(1), 1, 0.01) << c;
    }
}

namespace {

// Per-channel gamma curves over the type's range, with a share of the next channel mixed into
// each output; counts its evaluations.
class SeparableTestCurves : public HLTestTypedTrafo
{
public:
    SeparableTestCurves(HLColorType type, double mix, double cross = 0)
        : HLTestTypedTrafo(type, type), mix_(mix), cross_(cross)
    {
    }
    HLVector DoTrafo(const HLVector& in) override
    {
        ++calls;
        const HLColorType type = GetSrcType();
        const int32_t n = in.GetDim();
        HLVector out(n, type);
        for (int32_t i = 0; i < n; ++i) {
            const double low = HLColorTypeMin(type, i), span = HLColorTypeMax(type, i) - low;
            const double x = (in.At(i) - low) / span;
            out[i] = low + span * std::pow(x, 2.2) + mix_ * (in.At((i + 1) % n) - low);
        }
        // Zero on every axis: only the grid off the axes sees it.
        out[0] += cross_ * (in.At(1) - HLColorTypeMin(type, 1)) * (in.At(2) - HLColorTypeMin(type, 2));
        return out;
    }
    int32_t calls = 0;

private:
    double mix_;
    double cross_;
};

// Three channels of a type the engine does not know, passed through.
class SeparableTestUntyped : public HLTestTypedTrafo
{
public:
    explicit SeparableTestUntyped(HLColorType type) : HLTestTypedTrafo(type, type) {}
    int32_t GetSrcDim() const override { return 3; }
    int32_t GetDstDim(int32_t) const override { return 3; }
};

}  // namespace

TEST(HLIsSeparableTrafo, SetChannelInformationDecidesWithoutSampling)
{
    EXPECT_TRUE(HLIsSeparableTrafo(nullptr, 0, 0));
    SeparableTestCurves mixing(kRGB, 0.5), curves(kRGB, 0);
    mixing.SetChannelInfo(1, 1);
    EXPECT_TRUE(HLIsSeparableTrafo(&mixing, -1, 0));
    curves.SetChannelInfo(1, 0);
    EXPECT_FALSE(HLIsSeparableTrafo(&curves, -1, 0));
    EXPECT_EQ(mixing.calls + curves.calls, 0);
}

TEST(HLIsSeparableTrafo, CurvesPassAndChannelMixingFails)
{
    // The default tolerance is 0.001 of the RGB range, 0.255: a share of 0.0009 of the next
    // channel moves an output by 0.23 at most, one of 0.002 by 0.51.
    SeparableTestCurves curves(kRGB, 0), slight(kRGB, 0.0009), leaky(kRGB, 0.002);
    EXPECT_TRUE(HLIsSeparableTrafo(&curves, -1, 0));
    EXPECT_TRUE(HLIsSeparableTrafo(&slight, -1, 0));
    EXPECT_FALSE(HLIsSeparableTrafo(&leaky, -1, 0));
    EXPECT_FALSE(HLIsSeparableTrafo(&slight, 0.1, 0));
    // Every grid point was sampled once, and the answer is not stored.
    const int32_t g = HLLinkGridPoints(3, 0);
    EXPECT_EQ(curves.calls, g * g * g);
    EXPECT_EQ(curves.GetChannelInfo(1), -1);
    const int32_t before = curves.calls;
    EXPECT_TRUE(HLIsSeparableTrafo(&curves, -1, 0));
    EXPECT_EQ(curves.calls, 2 * before);
    // A mixing matrix fails as soon as one input moves another output: the first step of the
    // first channel moves the last output.
    SeparableTestCurves matrix(kRGB, 0.5);
    EXPECT_FALSE(HLIsSeparableTrafo(&matrix, -1, 0));
    EXPECT_EQ(matrix.calls, 2);
    // A product of two inputs leaves the axes alone and shows off them.
    SeparableTestCurves product(kRGB, 0, 0.001);
    EXPECT_FALSE(HLIsSeparableTrafo(&product, -1, 0));
    EXPECT_GT(product.calls, 3 * (g - 1) + 1);
    // A positive quality is the grid itself.
    SeparableTestCurves coarse(kCMYK, 0);
    EXPECT_TRUE(HLIsSeparableTrafo(&coarse, -1, 5));
    EXPECT_EQ(coarse.calls, 5 * 5 * 5 * 5);
}

TEST(HLIsSeparableTrafo, TypeChangesUnknownTypesAndHugeGridsAreNotSeparable)
{
    HLTestTypedTrafo toLab(kCMYK, kLab), relabel(kRGB, HLColorTypes::kCMY);
    EXPECT_FALSE(HLIsSeparableTrafo(&toLab, 1000, 0));
    // Channel by channel the identity, but the type changes.
    EXPECT_FALSE(HLIsSeparableTrafo(&relabel, 1000, 0));
    const HLColorType unknown = HLMakeColorTypeCode('Q', 'Q', 'Q', 'Q');
    ASSERT_FALSE(HLIsKnownColorType(unknown));
    SeparableTestUntyped untyped(unknown);
    EXPECT_FALSE(HLIsSeparableTrafo(&untyped, 1000, 0));
    // The link splitter's question samples both over 0..1 and lets the type change.
    EXPECT_TRUE(HLIsTrafoPerChannel(&untyped, 0, 0));
    EXPECT_TRUE(HLIsTrafoPerChannel(&relabel, 0, 0));
    // 65^4 points lie above 2^24: refused without one evaluation.
    SeparableTestCurves curves(kCMYK, 0);
    EXPECT_FALSE(HLIsSeparableTrafo(&curves, -1, 65));
    EXPECT_EQ(curves.calls, 0);
}

TEST(HLIsSeparableTrafo, TablesAreJudgedByTheirNodes)
{
    // The table's nodes lie at 0..1, so a share of half the next channel moves an output by 0.5.
    SeparableTestCurves curves(kRGB, 0), mixing(kRGB, 0.5);
    HLArray<int32_t> sizes(3);
    sizes[0] = 3;
    sizes[1] = 5;
    sizes[2] = 4;
    HLTrafoLutTrafo separable(0), mixed(0);
    separable.SetTrafo(&curves, sizes, HLTrafoLutTrafo::kFilled);
    mixed.SetTrafo(&mixing, sizes, HLTrafoLutTrafo::kFilled);
    curves.calls = 0;
    mixing.calls = 0;
    EXPECT_TRUE(HLIsSeparableTrafo(&separable, -1, 0));
    EXPECT_FALSE(HLIsSeparableTrafo(&mixed, -1, 0));
    EXPECT_EQ(curves.calls + mixing.calls, 0);
}

TEST(HLUseRefVectorTrafo, AnswersItsReferenceVectorAndIsNotSeparable)
{
    HLUseRefVectorTrafo use;
    EXPECT_EQ(use.GetChannelInfo(1), 0);
    EXPECT_EQ(use.HLTrafo::GetChannelInfo(1), 0);
    EXPECT_EQ(use.GetChannelInfo(-1), -1);
    EXPECT_EQ(use.GetChannelInfo(6), -1);
    EXPECT_FALSE(HLIsSeparableTrafo(&use, 1000, 0));
    EXPECT_NE(use.DynamicCast("HLRefTrafo"), nullptr);
    EXPECT_STREQ(use.GetClassName(), "HLRefTrafo");

    const HLVector reference(4, kCMYK, 10, 20, 30, 40);
    use.SetRefVector(reference);
    EXPECT_EQ(use.GetDstDim(3), 4);
    EXPECT_EQ(use.GetDstType(kLab), kCMYK);
    const HLVector out = use.DoTrafo(HLVector(3, kLab, 50, 0, 0));
    EXPECT_EQ(out, reference);
    EXPECT_EQ(out.GetColorType(), kCMYK);

    // Set at the front of a chain, the value passes the members between.
    HLObjectPtr<HLUseRefVectorTrafo> carrier(new HLUseRefVectorTrafo(), true);
    HLTrafoList chain;
    chain.Append(new HLSetRefVectorTrafo(carrier.GetPtr(), false), true);
    chain.Append(new HLDefaultColorTrafo(kCMYK, kLab), true);
    chain.Append(carrier.GetPtr(), false);
    EXPECT_EQ(chain.DoTrafo(reference), reference);
}

TEST(HLFlattenTrafoList, NestedListsGiveTheirMembersInOrder)
{
    HLFlattenTrafoList(nullptr);
    HLObjectPtr<HLTrafo> a(new HLTrafo(), true), b(new HLTrafo(), true), c(new HLTrafo(), true),
        d(new HLTrafo(), true);
    HLObjectPtr<HLTrafoList> inner(new HLTrafoList(c.GetPtr()), true);
    HLObjectPtr<HLTrafoList> middle(new HLTrafoList(b.GetPtr(), inner.GetPtr()), true);
    HLTrafoList list(a.GetPtr(), middle.GetPtr(), d.GetPtr());
    HLFlattenTrafoList(&list);
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.Get(0), a.GetPtr());
    EXPECT_EQ(list.Get(1), b.GetPtr());
    EXPECT_EQ(list.Get(2), c.GetPtr());
    EXPECT_EQ(list.Get(3), d.GetPtr());
}
