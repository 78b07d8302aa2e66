/*
 * Moves device values against the error seen in print and wraps old and new values in a transform.
 * One column index means the same patch in every matrix passed in, so their column orders must
 * match. Both optimizer methods send their values through Refine, then append the resulting
 * correction behind the stage that yields the old values.
 */
#include "HLColor/Separation/HLDeviceValueRefiner.h"

#include <chrono>

#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/Separation/HLInvColorTrafo.h"
#include "HLColor/Separation/HLParametricInvColorTrafo.h"
#include "HLCore/HLError.h"
#include "HLIO/HLProgress.h"
#include "HLMath/HLFindInterpolationPoints.h"
#include "HLMath/HLInterpolationPointSet.h"
#include "HLMath/HLPointInterpolation.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLMath/HLTrafoList.h"

namespace {
// Progress is reported at most this often.
constexpr auto kReportInterval = std::chrono::milliseconds(200);
// A search whose answer misses the corrected target by less than this is taken.
constexpr double kAcceptedError = 1.0;
// The share of the deviation is halved while it stays above this.
constexpr double kSmallestShare = 0.1;
}  // namespace

HLMatrix HLDeviceValueRefiner::Refine(HLTrafo* model, const HLMatrix& device, const HLMatrix& measured,
                                      const HLMatrix& targets, HLMatrix* corrected, HLProgress* progress) const
{
    if (!model)
        HLRaise(ArgErr, "no forward model", HLInvColorTrafo::kSource, 1467);
    const int32_t count = device.GetWidth();
    if (measured.GetWidth() < count || targets.GetWidth() < count)
        HLRaise(ArgErr, "fewer measured colours or targets than device values", HLInvColorTrafo::kSource, 1468);
    // Skipped samples and failed searches keep their old device value through this copy.
    HLMatrix result(device);
    const HLColorDifference difference(kDeltaAuto);
    HLObjectPtr<HLInvColorTrafoKeepSeparation> inverse(new HLInvColorTrafoKeepSeparation(1), true);
    inverse->SetRefTrafo(model, false);
    if (method_ >= 0)
        inverse->SetColorDifferenceMethod(method_);
    const double inverseLimit = inverse->GetErrorLimit();
    // Samples skipped below keep their plain target here.
    if (corrected)
        *corrected = HLCIEConvertMatrix(HLColorTypes::kLab, targets);

    auto lastReport = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < count; ++i) {
        // A single sample would make the divisor count - 1 zero.
        if (progress && count > 1) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastReport > kReportInterval) {
                progress->SetProgress(static_cast<double>(i) / (count - 1));
                lastReport = now;
            }
        }
        const HLVector f = device.GetCol(i);
        const HLVector e = HLCIEConvert(HLColorTypes::kLab, targets.GetCol(i));
        const HLVector d = HLCIEConvert(HLColorTypes::kLab, measured.GetCol(i));
        const double missed = difference.Distance(e, d);
        // The larger limit decides: with limits 1 and 2, a miss of 1.5 is left alone.
        if (missed <= inverseLimit || missed <= limit_)
            continue;
        const HLVector c = HLCIEConvert(HLColorTypes::kLab, model->DoTrafo(f));
        const double predicted = difference.Distance(e, c);
        // The further the model's own prediction is from the target, the less of the deviation is
        // applied. A miss of 3 with a prediction 1 off gives 3 / (1 + 3) = 0.75; an exact
        // prediction gives 1.
        double share = missed / (predicted + missed);
        // The inverse is shared by all samples, so its reference must be set before each search.
        inverse->SetRefVector(f);
        const HLVector shift = e - d;
        HLVector t;
        for (;;) {
            // The shift starts at the prediction, not the target, because the search runs through
            // the same model and must include its bias. With L 50 wanted, 53 measured, 51
            // predicted and share 0.75, the aim is 51 - 2.25 = 48.75.
            t = c + share * shift;
            const HLVector refined = inverse->DoTrafo(t);
            if (inverse->GetLastError() < kAcceptedError) {
                result.SetCol(i, refined);
                break;
            }
            // From 0.75 the loop goes on to 0.375 and 0.1875; 0.09375 ends it without a new device
            // value.
            share *= 0.5;
            if (share <= kSmallestShare)
                break;
        }
        if (corrected)
            corrected->SetCol(i, t);
    }
    if (progress)
        progress->SetProgress(1);
    return result;
}

HLTrafo* HLMakeDeviceValueCorrection(const HLMatrix& old, const HLMatrix& refined)
{
    const HLColorType type = old.GetColorType();
    HLCombinedInterpolationPointSet* set =
        new HLCombinedInterpolationPointSet(new HLGeneralInterpolation(0.1, 100), new HLAutoFindPoints(0.1),
                                            new HLDefaultColorTrafo(type, type), true);
    // Frees the set if SetSamples raises; the AddRef below is the reference left for the caller.
    HLObjectPtr<HLTrafo> owner(set, true);
    set->SetSamples(old, refined);
    set->AddRef();
    return set;
}

HLTrafo* HLDeviceLinkOptimizer::Optimize(HLTrafo* link, HLTrafo* model, const HLMatrix& input,
                                         const HLMatrix& measured, const HLMatrix& targets,
                                         HLProgress* progress) const
{
    if (!link || !model)
        HLRaise(ArgErr, "the link and the destination model are required", kSource, 100);
    // Recomputes the values that were printed, so the link must still behave as it did for that
    // print.
    const HLMatrix output = link->DoTrafoMatrix(input, nullptr);
    const HLMatrix refined = refiner_.Refine(model, output, measured, targets, nullptr, progress);
    const HLColorType type = output.GetColorType();
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    chain->Append(link, false);
    chain->Append(HLMakeDeviceValueCorrection(output, refined), true);
    // Interpolated corrections can leave the device range, so the limit comes last.
    chain->Append(new HLLimitTrafo(HLMinColorOfType(type), HLMaxColorOfType(type)), true);
    chain->AddRef();
    return chain.GetPtr();
}

HLTrafo* HLDeviceLinkOptimizer::CorrectFromMeasurements(HLTrafo* model, const HLMatrix& first, const HLMatrix& second,
                                                        const HLMatrix& measured, const HLMatrix& targets,
                                                        HLProgress* progress) const
{
    if (!model)
        HLRaise(ArgErr, "the destination model is required", kSource, 200);
    const HLMatrix refined = refiner_.Refine(model, second, measured, targets, nullptr, progress);
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    // Maps first to second, so the next stage receives the values its correction is keyed on.
    chain->Append(HLMakeSampleTrafo(first, second, 0, 0, nullptr), true);
    chain->Append(HLMakeDeviceValueCorrection(second, refined), true);
    chain->AddRef();
    return chain.GetPtr();
}
