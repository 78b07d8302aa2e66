/*
 * Keeps inverse colour transforms smooth along a sequence of colours, and swaps the inverse in a
 * transform list for a sampled table. The sequence is solved from both ends inwards: each middle
 * column is searched between neighbours that are already solved, with limits that tighten level by
 * level, and an optional second search draws it towards the line between them. This works by
 * changing settings of the inverse itself, which a guard puts back at the end. The list
 * replacement builds its table first and rearranges the caller's list only afterwards.
 */
#include "HLColor/Separation/HLInverseLinkHelpers.h"

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLutSmoothing.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLColor/Separation/HLInvColorTrafo.h"
#include "HLColor/Separation/HLInverseLink.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLCurveShaping.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLMath/HLSpline.h"
#include "HLMath/HLTrafoList.h"

namespace HLInverseLinkHelpersLocal {

constexpr const char* kSource = "Source/HLColor/HLColorTrafoTools";

// Null when no inverse is found; the smoothing then clamps outputs instead of steering a search.
HLInvColorTrafo* FirstInverse(HLTrafo* trafo)
{
    return dynamic_cast<HLInvColorTrafo*>(FindTrafoByClass(trafo, "HLInvColorTrafo"));
}

// The inverse's settings that the smoothing changes, put back however the run ends.
class InverseSettingsGuard
{
public:
    explicit InverseSettingsGuard(HLInvColorTrafo* inverse) : inverse_(inverse)
    {
        if (!inverse_)
            return;
        // Held by reference, so the original clip outlives its replacement by the smoothing's
        // limits.
        clip_.Set(inverse_->GetClipTrafo(), false);
        start_ = inverse_->GetStartVectorSetting();
        reference_ = inverse_->GetRefVector();
        weight_ = inverse_->GetDistanceWeight();
    }
    ~InverseSettingsGuard()
    {
        if (!inverse_)
            return;
        inverse_->SetClipTrafo(clip_.GetPtr(), false);
        inverse_->SetStartVector(start_);
        inverse_->SetRefVector(reference_);
        inverse_->SetDistanceWeight(weight_);
    }
    InverseSettingsGuard(const InverseSettingsGuard&) = delete;
    InverseSettingsGuard& operator=(const InverseSettingsGuard&) = delete;

private:
    HLInvColorTrafo* inverse_;
    HLObjectPtr<HLTrafo> clip_;
    HLVector start_;
    HLVector reference_;
    double weight_ = 0;
};

}  // namespace HLInverseLinkHelpersLocal

HLMatrix& HLTransformSmoothSequence(HLMatrix& out, HLTrafo* trafo, const HLMatrix& colors, double weight)
{
    using namespace HLInverseLinkHelpersLocal;
    if (!trafo)
        HLRaise(ArgErr, nullptr, kSource, 795);
    const int32_t w = colors.GetWidth();
    // With two columns or fewer there is no middle column to smooth.
    if (w <= 2) {
        out = trafo->DoTrafoMatrix(colors, nullptr);
        return out;
    }
    // Finds the smallest 2^k + 1 that is not below w, as the smoothing requires: 6 columns are
    // resampled to 9, while 5 stay 5.
    int32_t m = 2;
    while (m < w)
        m = 2 * m - 1;
    HLMatrix smooth;
    HLSmoothInverseSequence(ResampleColumns(colors, m), weight, smooth, trafo);
    out = ResampleColumns(smooth, w);
    return out;
}

HLMatrix& HLSmoothInverseSequence(const HLMatrix& colors, double weight, HLMatrix& out, HLTrafo* trafo)
{
    using namespace HLInverseLinkHelpersLocal;
    if (!trafo)
        HLRaise(ArgErr, nullptr, kSource, 658);
    const int32_t w = colors.GetWidth();
    if (w == 0) {
        out = HLMatrix();
        return out;
    }
    // The levels halve the spacing down to one column; other counts would leave columns unset.
    if (w > 2 && ((w - 1) & (w - 2)) != 0)
        HLRaise(ArgErr, "the column count must be 2^k + 1", kSource, 658);
    HLInvColorTrafo* inverse = FirstInverse(trafo);
    InverseSettingsGuard guard(inverse);
    HLObjectPtr<HLLimitTrafo> limit(new HLLimitTrafo(), true);
    const HLColorDifference difference(kDeltaAuto);

    // The device value the last transform found: the inverse's result, or the output itself.
    auto transform = [&](int32_t column, HLVector& device) {
        // With an inverse, o is the output of the whole transform while device is what the search
        // found inside it. GetResult must be read right after the call, before another search
        // replaces it.
        HLVector o = trafo->DoTrafo(colors.GetCol(column));
        device = inverse ? inverse->GetResult() : o;
        return o;
    };
    HLVector device;
    const HLVector first = transform(0, device);
    HLMatrix outputs(first.GetDim(), w, first.GetColorType());
    HLMatrix devices(device.GetDim(), w, device.GetColorType());
    outputs.SetCol(0, first);
    devices.SetCol(0, device);
    if (w > 1) {
        outputs.SetCol(w - 1, transform(w - 1, device));
        devices.SetCol(w - 1, device);
    }
    // Installed only after both ends are solved, so these keep the inverse's own clip. The object
    // stays in place from here on and just gets new limits for each column.
    if (inverse)
        inverse->SetClipTrafo(limit.GetPtr(), false);

    const HLColorType deviceType = devices.GetColorType();
    const bool typed = HLIsKnownColorType(deviceType);
    // The margin grows with the colour distance between the ends. For a distance of 40 the spread
    // is 0.2, so a channel with a range of 100 starts at 20; the loop halves this before use,
    // giving 10, 5 and 2.5 for 9 columns.
    const double spread = 0.005 * difference.Distance(colors.GetCol(0), colors.GetCol(w - 1));
    HLVector margin(devices.GetHeight(), deviceType);
    for (int32_t c = 0; c < margin.GetDim(); ++c)
        margin[c] = (typed ? HLColorTypeMax(deviceType, c) - HLColorTypeMin(deviceType, c) : 1) * spread;

    // For 9 columns s runs 4, 2, 1 and solves column 4, then 2 and 6, then 1, 3, 5 and 7. Columns
    // i - s and i + s thus come from an earlier level or are the ends. One or two columns skip the
    // loop.
    for (int32_t s = (w - 1) / 2; s > 0; s /= 2) {
        margin *= 0.5;
        for (int32_t i = s; i < w - s; i += 2 * s) {
            const HLVector left = devices.GetCol(i - s), right = devices.GetCol(i + s);
            // The mean stands for the position i - 2s: with s = 1 and i = 3 it averages columns 2
            // and 0. Near an end, where no column lies that far out, the neighbour itself is used.
            const HLVector outerLeft = i >= 3 * s ? (left + devices.GetCol(i - 3 * s)) * 0.5 : left;
            const HLVector outerRight = i + 3 * s < w ? (right + devices.GetCol(i + 3 * s)) * 0.5 : right;
            HLVector low, high;
            MiddleValueBoundsVectors(low, high, outerLeft, left, right, outerRight, margin);
            if (typed) {
                if (low.GetDim() > 0)
                    HLLimitColor(low, 0);
                if (high.GetDim() > 0)
                    HLLimitColor(high, 0);
            }
            limit->SetLimits(low, high);
            // Starting midway between the neighbours ties the search to their solution.
            if (inverse)
                inverse->SetStartVector((left + right) * 0.5);
            HLVector o = transform(i, device);
            if (!inverse) {
                // The neighbours bound the next level as well, so the clamped value is kept.
                o = limit->DoTrafo(o);
                device = o;
            } else if (weight > 0) {
                const double d = left.Distance(right);
                const double e = difference.Distance(colors.GetCol(i - s), colors.GetCol(i + s));
                // Equal neighbours or equal colours keep the first result; e is also a divisor
                // below.
                if (d > 0 && e > 0) {
                    const double kept = inverse->GetDistanceWeight();
                    // The pull follows the device change per colour difference and grows as the
                    // spacing shrinks: weight 1, d = 20 and e = 10 give 1 at s = 2 and 2 at s = 1.
                    inverse->SetDistanceWeight(weight * d / e / s);
                    const double u = 1.0 / s;
                    // Lambda 0 is the left neighbour, 1 the right. The first result's place on the
                    // line is blended towards the middle: at s = 4 a parameter of 0.3 becomes 0.3
                    // * 0.75 + 0.125 = 0.35, and at s = 1 the reference is the exact midpoint.
                    const double lambda = LineParameter(left, right, device) * (1 - u) + 0.5 * u;
                    inverse->SetRefVector(right * lambda + left * (1 - lambda));
                    o = transform(i, device);
                    // The next column's first search must run with the original weight again.
                    inverse->SetDistanceWeight(kept);
                }
            }
            outputs.SetCol(i, o);
            devices.SetCol(i, device);
        }
    }
    // Written only here, so out may be the same matrix as colors, and an error in a search leaves
    // it unchanged.
    out = outputs;
    return out;
}

void HLReplaceInverseByLink(HLTrafoList* list, int32_t quality, int32_t method, HLProgress* progress)
{
    using namespace HLInverseLinkHelpersLocal;
    if (!list)
        return;
    HLObjectPtr<HLTrafoList> members(new HLTrafoList(), true);
    members->AppendList(list, true);
    int32_t last = members->GetCount() - 1;
    while (last >= 0 && !members->Get(last)->DynamicCast("HLInvColorTrafo"))
        --last;
    // A list without an inverse returns unchanged, even when the method is invalid.
    if (last < 0)
        return;
    // Checked before anything changes, so a bad method costs the caller nothing.
    if (method < 0 || method > 2)
        HLRaise(ArgErr, nullptr, kSource, 631);
    auto* inverse = dynamic_cast<HLInvColorTrafo*>(members->Get(last));
    HLObjectPtr<HLTrafoList> head(new HLTrafoList(), true);
    // The head runs through the last inverse, so any earlier inverses are sampled into the table
    // too.
    for (int32_t i = 0; i <= last; ++i)
        head->Append(members->Get(i), false);

    // The table is built before the list changes, so a failed build leaves the list as it was.
    HLObjectPtr<HLLinkGenericTrafo> table;
    if (method == 2) {
        table.Set(HLBuildInverseLink(head.GetPtr(), inverse, quality, progress), true);
    } else {
        table.Set(new HLLinkGenericTrafo(), true);
        table->BuildFromTrafo(head.GetPtr(), quality, 0, progress);
        if (method == 1)
            SmoothLutNodes(table.GetPtr(), 0, 0);
    }

    const HLColorType source = head->GetSrcType();
    HLObjectPtr<HLUseRefVectorTrafo> carrier(new HLUseRefVectorTrafo(), true);
    // The members list still holds the transforms while the caller's list is refilled. A, B,
    // inverse, C becomes default, set reference, A, B, carrier, table, C. The table was sampled
    // from the whole head and so expects the head's source colour, not B's output; the setter and
    // the place before the table must therefore share the one carrier object.
    list->Clear();
    list->Append(new HLDefaultColorTrafo(source, source), true);
    list->Append(new HLSetRefVectorTrafo(carrier.GetPtr(), false), true);
    for (int32_t i = 0; i < last; ++i)
        list->Append(members->Get(i), false);
    list->Append(carrier.GetPtr(), false);
    list->Append(table.GetPtr(), false);
    for (int32_t i = last + 1; i < members->GetCount(); ++i)
        list->Append(members->Get(i), false);
}
