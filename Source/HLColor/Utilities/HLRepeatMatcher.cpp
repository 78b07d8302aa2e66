#include "HLColor/Utilities/HLRepeatMatcher.h"

#include <algorithm>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLWhitePointTools.h"
#include "HLColor/HLWhiteXYZTrafo.h"
#include "HLCore/HLError.h"

HLRepeatMatcher::HLRepeatMatcher() : difference_(kDeltaXYZ) {}

void HLRepeatMatcher::SetData(const HLMatrix& reference, const HLMatrix& measurements)
{
    HLMatrix::operator=(reference);
    measurements_ = measurements;
    step_ = measurements.GetWidth() > 3 * int64_t(reference.GetWidth()) ? 2 : 1;
}

void HLRepeatMatcher::SetReadingsPerPatch(int32_t readings)
{
    if (readings < 1)
        HLRaise(ArgErr, "readings per patch below 1", kSource, 3005);
    step_ = readings;
}

HLMatrix HLRepeatMatcher::KeepRuns(const HLMatrix& measurements, double tolerance) const
{
    const int32_t w = measurements.GetWidth();
    std::vector<int32_t> kept;
    int32_t i = 0;
    while (i < w) {
        const HLVector first = measurements.GetCol(i);
        int32_t j = i + 1;
        while (j < w && difference_.Distance(measurements.GetCol(j), first) <= tolerance)
            ++j;
        if (j - i >= step_) {
            for (int32_t k = i; k < j; ++k)
                kept.push_back(k);
        }
        i = j;
    }
    HLMatrix result(measurements.GetHeight(), static_cast<int32_t>(kept.size()), measurements.GetColorType());
    for (size_t k = 0; k < kept.size(); ++k)
        result.SetCol(static_cast<int32_t>(k), measurements.GetCol(kept[k]));
    return result;
}

double HLRepeatMatcher::GetRunThreshold(const HLMatrix& measurements, int32_t referenceCount) const
{
    const int32_t w = measurements.GetWidth();
    if (int64_t(step_) * referenceCount >= w || w < 2)
        return 1.0;
    std::vector<double> d(static_cast<size_t>(w - 1));
    for (int32_t i = 0; i + 1 < w; ++i)
        d[i] = difference_.Distance(measurements.GetCol(i), measurements.GetCol(i + 1));
    std::sort(d.begin(), d.end());
    // A negative patch count would index before the start; the smallest difference serves then.
    const int64_t rank = std::max<int64_t>(0, int64_t(step_ - 1) * referenceCount);
    return 2 * d[static_cast<size_t>(std::min<int64_t>(rank, w - 2))] + 1;
}

double HLRepeatMatcher::GetMatchScore(int32_t i, int32_t j, const HLMatrix& reference,
                                      const HLMatrix& measurements) const
{
    if (i < 0 || j < 0)
        return 0;
    const int32_t di = i > 0 ? i - 1 : 1;
    const int64_t lj = i > 0 ? int64_t(j) - step_ : int64_t(j) + step_;
    if (i >= reference.GetWidth() || di >= reference.GetWidth() || j >= measurements.GetWidth() || lj < 0 ||
        lj >= measurements.GetWidth())
        return -1;
    const HLVector a = reference.GetCol(i), d = reference.GetCol(di);
    const HLVector b = measurements.GetCol(j), l = measurements.GetCol(static_cast<int32_t>(lj));
    const double ab = difference_.Distance(a, b), dl = difference_.Distance(d, l);
    const double al = difference_.Distance(a, l), db = difference_.Distance(d, b);
    return std::min(al, db) - std::max(ab, dl);
}

HLMatrix& HLRepeatMatcher::Align(HLMatrix& result, int32_t mode) const
{
    if (mode != 0 && mode != 1)
        HLRaise(ArgErr, "alignment mode", kSource, 3010);
    const int32_t n = GetWidth();
    HLMatrix r(*this), s(measurements_);
    if (HLIsCIEColorType(r.GetColorType()) || HLIsCIEColorType(s.GetColorType())) {
        r = HLColorConvertMatrix(HLColorTypes::kXYZ, r);
        s = HLColorConvertMatrix(HLColorTypes::kXYZ, s);
        HLVector black, refWhite, scanWhite;
        HLFindWhiteAndBlack(r, black, refWhite);
        HLFindWhiteAndBlack(s, black, scanWhite);
        HLWhiteXYZTrafo adapt(refWhite, scanWhite, 0);
        r = adapt.DoTrafoMatrix(r, nullptr);
    }
    s = KeepRuns(s, mode == 1 ? kFixedThreshold : GetRunThreshold(s, n));
    const int64_t t = s.GetWidth();
    const int64_t step = step_;
    std::vector<int64_t> match(static_cast<size_t>(std::max(n, 0)), -1);
    // Depth-first back-tracking can take exponential time on a noisy scan; past this many
    // evaluations the scan is taken as not alignable.
    const int64_t budget = kEvaluationsPerReading * t;
    int64_t evaluations = 0;
    int32_t k = 0;
    int64_t p = 0;
    while (k < n) {
        const int64_t limit = mode == 1 ? t : t - step * (n - 1 - k);
        bool placed = false;
        for (int64_t q = p; q <= limit; ++q) {
            if (mode == 0 && ++evaluations > budget)
                HLRaise(NotFound, "no alignment of the scan within the search limit", kSource, 3032);
            if (GetMatchScore(k, static_cast<int32_t>(q), r, s) > kMatchScore) {
                match[k] = q;
                p = q + step;
                placed = p <= limit;
                break;
            }
        }
        if (placed) {
            ++k;
            continue;
        }
        match[k] = -1;
        if (mode == 1)
            break;
        if (--k < 0)
            HLRaise(NotFound, "no alignment of the scan", kSource, 3032);
        p = match[k] + 1;
    }
    result = HLMatrix(s.GetHeight(), k, s.GetColorType());
    for (int32_t c = 0; c < k; ++c)
        result.SetCol(c, s.GetCol(static_cast<int32_t>(match[c])));
    return result;
}
