#include "HLColor/HLLinkFromTrafoList.h"

#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLCore/HLError.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLTrafoList.h"

namespace {

constexpr const char* kLinkSplitSource = "Source/HLColor/ICC/HLLinkFromTrafoList";

bool LinkSplitPerChannel(HLTrafo* member)
{
    return HLIsTrafoPerChannel(member, 0.001 * HLColorTypeRange(member->GetSrcType()), 0);
}

// An input curve read from a table of its own may go into the input tables only when the
// link's grid holds every node of that table.
bool LinkSplitGridFits(int32_t own, int32_t grid)
{
    if (own <= 2 || grid <= 2 || own == grid)
        return true;
    return grid > own && (grid - 1) % (own - 1) == 0;
}

HLTrafo* LinkSplitConverter(HLColorType from, HLColorType to)
{
    return new HLDefaultColorTrafo(from, to);
}

// The XYZ gamma curves: the D50 white's values over 0..200 map to 0.875 on every channel.
HLColorLinearization* LinkSplitXYZGamma(bool inverse)
{
    const HLVector white = HLMakeD50White();
    auto* curves = new HLColorLinearization(HLColorTypes::kXYZ);
    for (int32_t i = 0; i < 3; ++i) {
        const double gamma = std::log(0.875) / std::log(white.At(i) / 200);
        curves->GetCurve(i).SetGamma(inverse ? 1 / gamma : gamma);
    }
    return curves;
}

}  // namespace

void HLLinkFromTrafoList(HLTrafo* trafo, HLTrafoList* inputCurves, HLTrafoList* table, HLTrafoList* outputCurves,
                         int32_t quality)
{
    for (HLTrafoList* list : {inputCurves, table, outputCurves})
        if (list)
            list->Clear();
    if (!trafo)
        return;
    const HLColorType srcType = trafo->GetSrcType();
    const HLColorType dstType = trafo->GetDstType(0);
    const int32_t grid = HLLinkGridPoints(trafo->GetSrcDim(), quality);
    HLTrafoList work;
    HLAppendFlattened(work, trafo);

    if (inputCurves) {
        while (work.GetCount() > 0) {
            HLTrafo* m = work.GetFirst();
            if (!LinkSplitPerChannel(m) || !LinkSplitGridFits(m->GetChannelInfo(2), grid))
                break;
            inputCurves->Append(m, false);
            work.RemoveFirst();
        }
    }
    if (outputCurves) {
        while (work.GetCount() > 0) {
            HLTrafo* m = work.GetLast();
            if (!LinkSplitPerChannel(m))
                break;
            outputCurves->Prepend(m, false);
            work.RemoveLast();
        }
    }

    const HLColorType t1 = inputCurves ? inputCurves->GetDstType(srcType) : srcType;
    if (work.GetCount() > 0) {
        if (!table)
            HLRaise(ArgErr, nullptr, kLinkSplitSource, 80);
        table->AppendList(&work, false);
    } else if (table) {
        table->Append(LinkSplitConverter(t1, t1), true);
    }

    // Converters wherever a part's own types differ from the chain's: the input curves map the
    // source type onto itself, the table the source onto the destination type, the output curves
    // the destination type onto itself.
    const HLColorType t2 = table ? table->GetDstType(t1) : t1;
    if (inputCurves && inputCurves->GetCount() > 0 && t1 != srcType)
        inputCurves->Append(LinkSplitConverter(t1, srcType), true);
    if (table && table->GetCount() > 0) {
        if (srcType != t1)
            table->Prepend(LinkSplitConverter(srcType, t1), true);
        if (dstType != t2)
            table->Append(LinkSplitConverter(t2, dstType), true);
    }
    if (outputCurves && outputCurves->GetCount() > 0) {
        const HLColorType t3 = outputCurves->GetDstType(t2);
        if (dstType != t2)
            outputCurves->Prepend(LinkSplitConverter(dstType, t2), true);
        if (t3 != dstType)
            outputCurves->Append(LinkSplitConverter(t3, dstType), true);
    }

    if (srcType == HLColorTypes::kXYZ && dstType != HLColorTypes::kXYZ && dstType != HLColorTypes::kRefl &&
        inputCurves && table && outputCurves) {
        inputCurves->Append(LinkSplitXYZGamma(false), true);
        table->Prepend(LinkSplitXYZGamma(true), true);
    }
}
