#include "HLColor/Utilities/HLChangeInkColorSpaceTrafo.h"

#include <cstring>

#include "HLCore/HLError.h"

namespace HLChangeInkColorSpaceTrafoLocal {

// The fill of a missing channel compares the exact characters: a lower-case "rgb_r" finds an
// upper-case source channel, but without one it is an ink channel and gets no ink.
bool IsExactRGBName(const HLString& name)
{
    const char* s = name.GetCString();
    return s && (std::strcmp(s, "RGB_R") == 0 || std::strcmp(s, "RGB_G") == 0 || std::strcmp(s, "RGB_B") == 0);
}

}  // namespace HLChangeInkColorSpaceTrafoLocal

HLChangeInkColorSpaceTrafo::HLChangeInkColorSpaceTrafo(const HLChannelNames& srcNames, const HLChannelNames& dstNames,
                                                       bool fromEnd)
    : srcNames_(srcNames), dstNames_(dstNames)
{
    const int32_t m = dstNames_.GetCount();
    sourceOf_.SetCount(m);
    isRGB_.SetCount(m);
    for (int32_t i = 0; i < m; ++i) {
        const HLString name = dstNames_.GetName(i);
        sourceOf_[i] = srcNames_.Find(name, fromEnd);
        isRGB_[i] = HLChangeInkColorSpaceTrafoLocal::IsExactRGBName(name);
    }
}

HLChangeInkColorSpaceTrafo::~HLChangeInkColorSpaceTrafo() = default;

int32_t HLChangeInkColorSpaceTrafo::GetSrcDim() const
{
    return srcNames_.GetCount();
}

int32_t HLChangeInkColorSpaceTrafo::GetDstDim(int32_t) const
{
    return dstNames_.GetCount();
}

HLColorType HLChangeInkColorSpaceTrafo::GetSrcType() const
{
    return srcNames_.GetColorType();
}

HLColorType HLChangeInkColorSpaceTrafo::GetDstType(HLColorType) const
{
    return dstNames_.GetColorType();
}

HLVector HLChangeInkColorSpaceTrafo::DoTrafo(const HLVector& in)
{
    const int32_t m = dstNames_.GetCount();
    HLVector out(m, dstNames_.GetColorType());
    for (int32_t i = 0; i < m; ++i) {
        const int32_t s = sourceOf_[i];
        out[i] = s >= 0 ? in.Get(s) : (isRGB_[i] ? 255.0 : 0.0);
    }
    return out;
}

template <typename P>
void HLChangeInkColorSpaceTrafo::ConvertPlanes(int32_t count, const P* const* in, P* const* out,
                                               const int32_t* inSteps, const int32_t* outSteps, P full,
                                               int32_t maxSrc, int32_t line) const
{
    const int32_t m = dstNames_.GetCount();
    if (srcNames_.GetCount() >= maxSrc || m > kMaxSamples)
        HLRaise(BufferTooSmall, nullptr, kSource, line);
    // The channel map and fills as plain values, so the pixel loop reads no array object.
    int32_t source[kMaxSamples];
    P fill[kMaxSamples];
    for (int32_t i = 0; i < m; ++i) {
        source[i] = sourceOf_[i];
        fill[i] = isRGB_[i] ? full : P(0);
    }
    P sample[kMaxSamples];
    for (int64_t p = 0; p < count; ++p) {
        for (int32_t i = 0; i < m; ++i) {
            const int32_t s = source[i];
            sample[i] = s >= 0 ? in[s][p * inSteps[s]] : fill[i];
        }
        for (int32_t i = 0; i < m; ++i)
            out[i][p * outSteps[i]] = sample[i];
    }
}

void HLChangeInkColorSpaceTrafo::ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                                                const int32_t* inSteps, const int32_t* outSteps, HLProgress*)
{
    ConvertPlanes<uint8_t>(count, in, out, inSteps, outSteps, 255, 64, 3883);
}

void HLChangeInkColorSpaceTrafo::ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                                                 const int32_t* inSteps, const int32_t* outSteps, HLProgress*)
{
    ConvertPlanes<uint16_t>(count, in, out, inSteps, outSteps, 65535, 128, 3926);
}
