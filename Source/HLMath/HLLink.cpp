#include "HLMath/HLLink.h"

#include <cstdlib>

#include "HLCore/HLError.h"
#include "HLMath/HLTrafoList.h"

namespace {

constexpr const char* kHLLinkSource = "Source/HLMath/HLLink";
constexpr int32_t kMaxChannels = 15;

// Rows by level 0, -1, -2, -4, -5, -6; columns by input channel count 1 .. 15. For every
// channel count the levels order by size as -5 >= -2 >= -6 >= 0 >= -1 >= -4.
constexpr int32_t kGridPoints[6][kMaxChannels] = {
    {65, 33, 17, 11, 7, 5, 4, 3, 3, 2, 2, 2, 2, 2, 2},
    {33, 17, 9, 6, 5, 4, 3, 3, 2, 2, 2, 2, 2, 2, 2},
    {65, 65, 33, 17, 9, 7, 5, 4, 3, 3, 2, 2, 2, 2, 2},
    {17, 9, 5, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2},
    {65, 65, 65, 25, 13, 9, 6, 5, 4, 3, 3, 3, 2, 2, 2},
    {65, 65, 25, 13, 7, 6, 5, 4, 3, 3, 2, 2, 2, 2, 2},
};

}  // namespace

int32_t HLLinkGridPoints(int32_t channels, int32_t quality)
{
    if (quality > 0 || quality == kHLLinkNoTable)
        return quality;
    if (quality < kHLLinkFineStandard)
        HLRaise(ArgErr, nullptr, kHLLinkSource, 32);
    // Levels 0, -1, -2 are rows 0-2; -4, -5, -6 follow after the gap left by -3.
    int32_t row = quality >= kHLLinkFine ? -quality : -quality - 1;
    int32_t column = channels < 1 ? 0 : (channels > kMaxChannels ? kMaxChannels : channels) - 1;
    return kGridPoints[row][column];
}

int32_t HLRoundUpGridPoints(int32_t count)
{
    if (count < 1)
        return count;
    for (int32_t grid : {2, 3, 5, 9, 17, 33})
        if (count <= grid)
            return grid;
    return 65;
}

int32_t HLGridPointsFromExponent(int32_t e)
{
    if (e <= 0)
        return e;
    return static_cast<int32_t>((uint32_t(1) << (e % 32)) + 1);
}

int32_t HLLinkQualityForGridPoints(int32_t channels, int32_t count)
{
    if (channels < 1 || count < 1)
        return count;
    // From the finest level down, so that ties keep the finer grid.
    const int32_t candidates[] = {kHLLinkFinest, kHLLinkFineStandard, kHLLinkFine,
                                  kHLLinkStandard, kHLLinkCoarse, kHLLinkCoarsest};
    int32_t best = candidates[0];
    int64_t bestDistance = INT64_MAX;
    for (int32_t level : candidates) {
        const int64_t d = std::abs(int64_t(count) - HLLinkGridPoints(channels, level));
        if (d < bestDistance) {
            bestDistance = d;
            best = level;
        }
    }
    return best;
}

void HLAppendFlattened(HLTrafoList& list, HLTrafo* trafo)
{
    if (!trafo)
        return;
    if (HLCastBase* chain = trafo->DynamicCast("HLTrafoList"))
        list.AppendList(static_cast<HLTrafoList*>(chain), true);
    else
        list.Append(trafo, false);
}

int32_t HLLinkGridPointsForTrafo(HLTrafo* trafo, int32_t quality)
{
    if (!trafo)
        return 0;
    HLTrafoList members;
    HLAppendFlattened(members, trafo);
    const int32_t n = trafo->GetSrcDim();
    int32_t native = 0;
    for (int32_t i = 0; i < members.GetCount() && native <= 2; ++i)
        if (members.Get(i)->GetSrcDim() == n)
            native = members.Get(i)->GetChannelInfo(2);
    const int32_t grid = HLLinkGridPoints(n, quality);
    if (grid < native)
        return native;
    if (native > 2 && native < grid) {
        // The largest grid not above the requested one whose nodes include the member's own
        // nodes: a whole number of its cells per cell of the member's table.
        return (native - 1) * ((grid - 1) / (native - 1)) + 1;
    }
    return grid;
}
