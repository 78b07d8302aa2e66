#include "HLColor/Utilities/HLChartRepair.h"

#include <algorithm>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLColorTools.h"
#include "HLColor/Utilities/HLHyperSquareTrafoPointInterpolation.h"
#include "HLColor/HLToneChanges.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLStatistic.h"

namespace HLChartRepairLocal {

constexpr const char* kSource = "Source/HLColor/Utilities/HLChartRepair";
// Two device values within this squared distance are the same ramp step.
constexpr double kSameStep = 0.1;

// Where x lies between two ends, 0 at e0 and 1 at e1 (distances below 1 are not stretched).
double Position(const HLColorDifference& difference, const HLVector& e0, const HLVector& e1, const HLVector& x)
{
    const double a = difference.Distance(e0, x);
    return a / std::max(a + difference.Distance(e1, x), 1.0);
}

// Repeats of a ramp step become the trimmed mean of the repeats and the neighbouring steps.
void AverageRepeats(const HLMatrix& device, HLMatrix& result, const HLArray<int32_t>& ramp)
{
    const int32_t n = ramp.GetCount();
    if (n < 2)
        return;
    const HLAverageMethod average(HLAverageMethod::kTrimmedMean2);
    int32_t t = 0, i;
    do {
        const HLVector a = device.GetCol(ramp[t]);
        HLArray<HLVector> group;
        group.Add(result.GetCol(ramp[t]));
        for (i = t + 1; i < n && a.SquareDistance(device.GetCol(ramp[i])) <= kSameStep; ++i)
            group.Add(result.GetCol(ramp[i]));
        if (group.GetCount() >= 2) {
            if (t > 0)
                group.Add(result.GetCol(ramp[t - 1]));
            if (i < n)
                group.Add(result.GetCol(ramp[i]));
            const HLVector mean = average.AverageVectors(group);
            for (int32_t k = t; k < i; ++k)
                result.SetCol(ramp[k], mean);
        }
        t = i;
    } while (i < n - 1);
}

// Measurements running against the device order of the ramp are exchanged.
void OrderRamp(const HLMatrix& device, HLMatrix& result, const HLArray<int32_t>& ramp, const HLVector& white,
               const HLVector& paper, const HLColorDifference& difference)
{
    const int32_t n = ramp.GetCount();
    if (n < 2 || n > 256)
        return;
    const HLVector full = device.GetCol(ramp[n - 1]);
    const HLVector fullMeasured = result.GetCol(ramp[n - 1]);
    for (int32_t w = 0; w + 1 < n; ++w) {
        const HLVector a = device.GetCol(ramp[w]);
        const double pw = Position(difference, white, full, a);
        for (int32_t u = w + 1; u < n; ++u) {
            const HLVector b = device.GetCol(ramp[u]);
            if (a.SquareDistance(b) <= kSameStep)
                continue;
            const HLVector mw = result.GetCol(ramp[w]), mu = result.GetCol(ramp[u]);
            const double pu = Position(difference, white, full, b);
            const double qw = Position(difference, paper, fullMeasured, mw);
            const double qu = Position(difference, paper, fullMeasured, mu);
            if ((pu > pw) != (qu > qw)) {
                result.SetCol(ramp[w], mu);
                result.SetCol(ramp[u], mw);
            }
        }
    }
}

}  // namespace HLChartRepairLocal

HLMatrix HLCorrectChannelRamps(const HLMatrix& device, const HLMatrix& measured)
{
    using namespace HLChartRepairLocal;
    HLMatrix d = device.GetColorType() == HLColorTypes::kRGB ? HLColorConvertMatrix(HLColorTypes::kCMY, device)
                                                             : device;
    HLMatrix result = measured;
    if (d.GetWidth() == 0)
        return result;
    const HLVector white = HLWhiteOfType(d.GetColorType());
    const int32_t p = FindNearestColumn(d, white, nullptr);
    if (p < 0 || measured.GetWidth() < d.GetWidth())
        HLRaise(DimMismatch, nullptr, kSource, 100);
    const HLVector paper = measured.GetCol(p);
    const HLColorDifference difference(kDeltaAuto);
    for (int32_t c = 0; c < device.GetHeight(); ++c) {
        const HLArray<int32_t> ramp = HLFindChannelRamp(d, c, false);
        AverageRepeats(d, result, ramp);
        OrderRamp(d, result, ramp, white, paper, difference);
    }
    return result;
}

HLMatrix HLAdjustDataToPaperWhite(const HLMatrix& device, const HLMatrix& measured, HLProgress* progress)
{
    using namespace HLChartRepairLocal;
    if (measured.GetWidth() == 0)
        return measured;
    const HLMatrix lab = HLColorConvertMatrix(HLColorTypes::kLab, measured);
    HLVector black, white;
    HLGetBlackAndWhitePoint(device, lab, black, white);
    const double limit = white.At(0) + 0.5;
    const HLVector lightness = lab.GetRow(0);
    if (lightness.Min() >= 0.0 && lightness.Max() <= limit)
        return measured;
    HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(device, lab, 1, 0, nullptr), true);
    if (!model.GetPtr())
        HLRaise(PtrInvalid, nullptr, kSource, 130);
    const HLMatrix corners = HLGenerateGridChart(device.GetColorType(), 2);
    HLMatrix cornerLab = model->DoTrafoMatrix(corners, nullptr);
    HLVector cornerL = cornerLab.GetRow(0);
    cornerL.Limit(0.0, limit);
    cornerLab.SetRow(0, cornerL);
    HLObjectPtr<HLHyperSquareTrafoPointInterpolation> corner(new HLHyperSquareTrafoPointInterpolation, true);
    corner->SetPoints(corners, cornerLab);
    HLObjectPtr<HLCombinedInterpolation> combined(new HLCombinedInterpolation(corner.GetPtr(), model.GetPtr(), false),
                                                  true);
    HLMatrix result = combined->DoTrafoMatrix(device, progress);
    result.SetColorType(HLColorTypes::kLab);
    return result;
}
