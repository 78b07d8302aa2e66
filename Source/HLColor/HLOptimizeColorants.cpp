/*
 * Adjusts the red, green and blue primaries of an RGB model until its predictions of a measured
 * chart come closest in Lab. Optimize freezes white and black in Prepare, starts from the model's
 * present primaries and lets the minimizer call Calc. Each evaluation writes its trial primaries
 * into the caller's model itself, so the model changes throughout the search and keeps the result.
 */
#include "HLColor/HLOptimizeColorants.h"

#include <algorithm>

#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLRGBXYZTrafo.h"
#include "HLCore/HLError.h"
#include "HLMath/HLSortClasses.h"

namespace {

HLVector OptimizeColorantsDevice(double r, double g, double b)
{
    return HLVector(3, HLColorTypes::kRGB, r, g, b);
}

}  // namespace

HLOptimizeColorants::HLOptimizeColorants() = default;

HLOptimizeColorants::~HLOptimizeColorants() = default;

void HLOptimizeColorants::Optimize(HLRGBXYZBaseTrafo* trafo, const HLMatrix& device, const HLMatrix& measured,
                                   bool zeroBlack)
{
    HLMinimizeHookePlus minimizer;
    Prepare(trafo, device, measured, zeroBlack);
    if (!model_)
        HLRaise(UndefProc, nullptr, kSource, 649);
    // Summed in 64 bits and capped before the cast, so a very wide chart cannot overflow the
    // count.
    const int64_t iterations = kBaseIterations + int64_t(kIterationsPerPatch) * std::max(device.GetWidth(), 0);
    minimizer.SetMaxIterations(static_cast<int32_t>(std::min<int64_t>(iterations, kMaxIterations)));
    HLVector params;
    GetParams(params);
    minimizer.Minimize(this, params);
    // The model still holds the last trial evaluated, which need not be the one the minimizer
    // returned in params.
    SetParams(params);
}

void HLOptimizeColorants::Prepare(HLRGBXYZBaseTrafo* trafo, const HLMatrix& device, const HLMatrix& measured,
                                  bool zeroBlack)
{
    model_ = trafo;
    device_ = device;
    measured_ = measured;
    white_ = HLVector();
    black_ = HLVector();
    if (!model_)
        return;
    // Read before any trial alters the primaries; SetParams puts these same values back each time,
    // so only the primaries vary.
    white_ = model_->ConvertTo(HLColorTypes::kXYZ, OptimizeColorantsDevice(255, 255, 255));
    black_ = zeroBlack ? HLVector(3, HLColorTypes::kXYZ)
                       : model_->ConvertTo(HLColorTypes::kXYZ, OptimizeColorantsDevice(0, 0, 0));
}

HLVector& HLOptimizeColorants::GetParams(HLVector& out) const
{
    if (!model_) {
        out = HLVector();
        return out;
    }
    out = HLVector(kParamCount, 0);
    const HLVector primaries[3] = {OptimizeColorantsDevice(255, 0, 0), OptimizeColorantsDevice(0, 255, 0), OptimizeColorantsDevice(0, 0, 255)};
    for (int32_t p = 0; p < 3; ++p) {
        const HLVector xyz = model_->ConvertTo(HLColorTypes::kXYZ, primaries[p]);
        // Three XYZ values per primary in the order red, green, blue: green's Y is entry 4.
        // SetParams reads the same layout.
        for (int32_t c = 0; c < 3; ++c)
            out[3 * p + c] = xyz.Get(c);
    }
    return out;
}

void HLOptimizeColorants::SetParams(const HLVector& params)
{
    if (!model_)
        return;
    HLVector xyz[3];
    for (int32_t p = 0; p < 3; ++p)
        xyz[p] = HLVector(3, HLColorTypes::kXYZ, params.Get(3 * p), params.Get(3 * p + 1), params.Get(3 * p + 2));
    model_->SetPrimaries(xyz[0], xyz[1], xyz[2]);
    model_->SetWhite(white_);
    model_->SetBlack(black_);
}

double HLOptimizeColorants::Calc(HLVector& residuals, HLVector& params)
{
    if (!model_)
        HLRaise(UndefProc, nullptr, kSource, 649);
    ++evaluations_;
    SetParams(params);
    // Kept between evaluations and rebuilt only when the white differs from the one it was made
    // for.
    if (!cie_.IsValid() || cieWhite_ != white_) {
        cie_.Set(new HLCIETrafo(0, 0), true);
        cie_->SetWhitePoint(white_, true);
        cieWhite_ = white_;
    }
    HLCIETrafo& cie = *cie_;
    const HLColorDifference difference(kDeltaE76);
    const int32_t n = device_.GetWidth();
    HLVector differences(n, 0);
    for (int32_t i = 0; i < n; ++i) {
        const HLVector measured = cie.ConvertTo(HLColorTypes::kLab, measured_.GetCol(i));
        const HLVector predicted =
            cie.ConvertTo(HLColorTypes::kLab, model_->ConvertTo(HLColorTypes::kXYZ, device_.GetCol(i)));
        differences[i] = difference.Distance(measured, predicted);
    }
    ForgiveOutlier(differences);
    const double mean = differences.Mean();  // an empty device set raises DimMismatch here
    const double largest = differences.Max();
    residuals = HLVector(2, 0, mean, 2 * largest);
    return mean + 2 * largest;
}

// Replaces the largest difference by the second largest when it exceeds the sum of the two before
// it, so one bad patch cannot dominate the maximum. Sorted 1, 2, 3, 9 becomes 1, 2, 3, 3, as 2 + 3
// < 9, and Calc returns 2.25 + 6 = 8.25. Sorting loses the patch order, which mean and maximum do
// not need.
void HLOptimizeColorants::ForgiveOutlier(HLVector& differences)
{
    const int32_t n = differences.GetDim();
    if (n <= 3)
        return;
    HLSortVector(&differences).Sort();
    if (differences[n - 3] + differences[n - 2] < differences[n - 1])
        differences[n - 1] = differences[n - 2];
}
