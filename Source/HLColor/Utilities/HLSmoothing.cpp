#include "HLColor/Utilities/HLSmoothing.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLFastInkTrafo.h"
#include "HLColor/HLPatchClasses.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLFindInterpolationPoints.h"
#include "HLMath/HLInterpolationPointSet.h"
#include "HLMath/HLPointInterpolation.h"
#include "HLMath/HLSortClasses.h"
#include "HLMath/HLStatistic.h"
#include "HLSystem/HLSystem.h"
#include "HLIO/HLProgress.h"

namespace HLSmoothingLocal {

HLSmoothing::ModelObserver gObserver = nullptr;

// Progress i / (n - 1) before sample i at most every 200 ms (the first against tick 0); one
// sample counts as done.
class Ticker
{
public:
    Ticker(HLProgress* progress, double start, double span) : progress_(progress), start_(start), span_(span) {}
    void Step(int32_t i, int32_t n)
    {
        if (!progress_ || HLElapsedTicks(last_) <= 200)
            return;
        last_ = HLClock();
        progress_->SetProgress(start_ + span_ * (n > 1 ? static_cast<double>(i) / (n - 1) : 1.0));
    }
    void Done()
    {
        if (progress_)
            progress_->SetProgress(1.0);
    }

private:
    HLProgress* progress_;
    double start_, span_;
    uint32_t last_ = 0;
};

HLMatrix CMYSource(const HLMatrix& src)
{
    return src.GetColorType() == HLColorTypes::kRGB ? HLColorConvertMatrix(HLColorTypes::kCMY, src) : src;
}

// The device model of methods 2 and 3: the sample transform (mode word 0xA03) or a fast ink
// model of the given grid size fitted to the samples.
HLObjectPtr<HLTrafo> BuildModel(const HLMatrix& s, const HLMatrix& d, bool sampleTrafo, int32_t grid,
                                HLProgress* progress)
{
    const int32_t channels = s.GetHeight();
    if (gObserver)
        gObserver({sampleTrafo, channels, sampleTrafo ? 0 : grid});
    HLObjectPtr<HLTrafo> model;
    if (sampleTrafo) {
        model.Set(HLMakeSampleTrafo(s, d, 0xA03, 0, progress), true);
    } else {
        HLObjectPtr<HLFastInkTrafo> ink(new HLFastInkTrafo, true);
        ink->SetGridSizes(channels, grid, 0, 0, 0);
        ink->Build(s, d, progress);
        model.Set(ink.GetPtr(), false);
    }
    if (!model.GetPtr())
        HLRaise(PtrInvalid, nullptr, HLSmoothing::kSource, 120);
    return model;
}

}  // namespace HLSmoothingLocal

HLVector WeightedMean(const HLMatrix& columns)
{
    const int32_t w = columns.GetWidth();
    HLVector sum(columns.GetHeight(), columns.GetColorType());
    double weights = 0;
    for (int32_t j = 0; j < w; ++j) {
        const HLVector x = columns.GetCol(j);
        const double weight = 1 / (x.Norm() + 1);
        sum += x * weight;
        weights += weight;
    }
    if (w == 0 || !(weights > 0))
        HLRaise(ArgErr, nullptr, HLSmoothing::kSource, 190);
    return sum * (1 / weights);
}

void HLSmoothing::SetModelObserver(ModelObserver observer)
{
    HLSmoothingLocal::gObserver = observer;
}

HLSmoothing::HLSmoothing(int32_t method) : method_(method) {}

HLMatrix HLSmoothing::Smooth(const HLMatrix& dst, const HLMatrix& src, HLProgress* progress) const
{
    switch (method_) {
    case -1:
    case 0:
        return SmoothInterpolated(dst, src, progress);
    case 1:
        return SmoothLeaveOneOut(dst, src, progress);
    case 2:
        return SmoothResiduals(dst, src, progress);
    case 3:
        return SmoothByModel(dst, src, progress);
    default:
        HLRaise(ArgErr, nullptr, kSource, 55);
    }
}

void HLSmoothing::Clamp(const HLVector& d, HLVector& c) const
{
    const double distance = d.Distance(c);
    if (distance > maxDeviation_)
        c = d + (c - d) * (maxDeviation_ / distance);
}

HLMatrix HLSmoothing::SmoothInterpolated(const HLMatrix& dst, const HLMatrix& src, HLProgress* progress) const
{
    HLMatrix result = dst;
    if (smoothFactor_ == 0.0)
        return result;
    const HLColorType type = src.GetColorType();
    HLObjectPtr<HLInterpolationPointSet> set(
        new HLInterpolationPointSet(new HLSmoothInterpolation(smoothFactor_),
                                    new HLFindBorderPoints(HLMinColorOfTypeEncoded(type, 0),
                                                           HLMaxColorOfTypeEncoded(type, 0)),
                                    true),
        true);
    set->SetSamples(src, dst);
    const int32_t n = dst.GetWidth();
    HLSmoothingLocal::Ticker ticker(progress, 0, 1);
    for (int32_t i = 0; i < n; ++i) {
        ticker.Step(i, n);
        HLVector c = set->DoTrafo(src.GetCol(i));
        Clamp(dst.GetCol(i), c);
        result.SetCol(i, c);
    }
    ticker.Done();
    return result;
}

HLMatrix HLSmoothing::SmoothLeaveOneOut(const HLMatrix& dst, const HLMatrix& src, HLProgress* progress) const
{
    HLMatrix result = dst;
    HLObjectPtr<HLInterpolationPointSet> set(
        new HLInterpolationPointSet(new HLGeneralExtrapolation, new HLAutoFindPoints(0.1), true), true);
    const int32_t n = dst.GetWidth();
    HLSmoothingLocal::Ticker ticker(progress, 0, 1);
    for (int32_t i = 0; i < n; ++i) {
        ticker.Step(i, n);
        const HLVector s = src.GetCol(i), d = dst.GetCol(i);
        if (HLGetPatchClasses(s, 1e-8) & kPatchVertice)
            continue;
        HLMatrix others = src, measured = dst;
        for (int32_t j = others.GetWidth() - 1; j >= 0; --j) {
            if (VectorEqual(others.GetCol(j), s)) {
                others.RemoveCol(j);
                measured.RemoveCol(j);
            }
        }
        set->SetSamples(others, measured);
        HLVector c = set->DoTrafo(s);
        Clamp(d, c);
        result.SetCol(i, c);
    }
    ticker.Done();
    return result;
}

HLMatrix HLSmoothing::SmoothByModel(const HLMatrix& dst, const HLMatrix& src, HLProgress* progress) const
{
    using namespace HLSmoothingLocal;
    if (src.GetHeight() > 4) {
        HLObjectPtr<HLTrafo> model = BuildModel(src, dst, false, 11, progress);
        return model->DoTrafoMatrix(src, nullptr);
    }
    const HLMatrix s = CMYSource(src);
    HLObjectPtr<HLTrafo> model = BuildModel(s, dst, true, 0, progress);
    return model->DoTrafoMatrix(s, nullptr);
}

HLMatrix HLSmoothing::SmoothResiduals(const HLMatrix& dst, const HLMatrix& src, HLProgress* progress) const
{
    using namespace HLSmoothingLocal;
    HLSubProgress sub(progress, 0, 1);
    const HLMatrix s = CMYSource(src);
    const HLMatrix d = HLIsCIEColorType(dst.GetColorType()) ? HLCIEConvertMatrix(HLColorTypes::kLab, dst) : dst;
    HLMatrix result = d;
    const HLColorType type = d.GetColorType();
    const int32_t c = src.GetHeight();
    HLObjectPtr<HLTrafo> model;
    {
        HLSubProgress modelProgress(&sub, 0, 0.2);
        model = BuildModel(s, d, c == 4, c <= 3 ? 11 : 6, &modelProgress);
    }
    const HLMatrix p = HLColorConvertMatrix(type, model->DoTrafoMatrix(s, nullptr));
    const double e = std::max(1.0, ColumnDistanceStatistic(d, p).GetMean());
    HLObjectPtr<HLFindNearestPointsWeightBlack> finder(new HLFindNearestPointsWeightBlack(8, 0.0, 25.0), true);
    finder->SetSrcPoints(s);
    finder->SetDstPoints(d);
    HLSubProgress loopProgress(&sub, 0.2, 1.0);
    // The loop reports 0.25 .. 1 of the whole as the fraction of this sub-range.
    Ticker ticker(&loopProgress, (0.25 - 0.2) / 0.8, 0.75 / 0.8);
    const int32_t n = d.GetWidth();
    HLMatrix a, b;
    for (int32_t i = 0; i < n; ++i) {
        ticker.Step(i, n);
        const HLVector di = d.GetCol(i), si = s.GetCol(i);
        const HLVector r = di - p.GetCol(i);
        finder->FindPoints(si);
        finder->GetPoints(a);
        finder->GetValues(b);
        const double sNorm = si.Norm();
        for (int32_t k = a.GetWidth() - 1; k >= 0; --k) {
            const HLVector ak = a.GetCol(k);
            double g = DotProduct(ak, si);
            if (g > 0)
                g /= ak.Norm() * sNorm;
            if (g < 0.5) {
                a.RemoveCol(k);
                b.RemoveCol(k);
            }
        }
        if (a.GetWidth() < 5)
            continue;
        const HLMatrix q = HLColorConvertMatrix(type, model->DoTrafoMatrix(a, nullptr));
        HLMatrix residuals = AddColumnVector(b - q, -1.0, r);
        HLSortMatrixColsByLength(&residuals).Sort();
        const HLVector r0 = residuals.GetCol(0), r1 = residuals.GetCol(1), r2 = residuals.GetCol(2);
        if (r1.Distance(r2) > r1.Distance(r0))
            residuals.RemoveCol(1);
        residuals.RemoveCol(0);
        HLVector m = WeightedMean(residuals);
        const double limit = 2 * r.Norm(), length = m.Norm();
        if (length > limit)
            m = m * (limit / length);
        double sq = DotProduct(m, m);
        m = m * (1 - std::exp(-sq / (e * e)));
        sq = DotProduct(m, m);
        if (sq > 1.0)
            result.SetCol(i, di + m * ((sq - 1) / sq));
    }
    sub.SetProgress(1.0);
    return result;
}
