#include "HLMath/HLLink.h"

#include "HLCore/HLError.h"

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
