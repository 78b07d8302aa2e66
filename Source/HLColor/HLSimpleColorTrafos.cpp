/*
 * Transforms one colour at a time by small per-channel rules: relabelling, marking near a
 * reference, masking, limiting, quantising and moving grey in and out of channel 3. DoTrafo builds
 * its result in a copy or a new vector, so the caller's colour stays as it was. The relabelling
 * also has 8-bit and 16-bit pixel paths, both run by one template that walks separate channel
 * pointers. The order class has no DoTrafo here: its setters find the ink positions and fill the
 * order array reached through GetOrderArray.
 */
#include "HLColor/HLSimpleColorTrafos.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLColorTools.h"
#include "HLCore/HLError.h"

namespace {

// Copies the leading channels of each pixel and zeroes the rest; the pointers beyond the working
// arrays' size are never touched.
template <typename T>
void SimpleColorCopyPixels(int32_t count, const T* const* in, T* const* out, const int32_t* inSteps,
                           const int32_t* outSteps, int32_t srcDim, int32_t dstDim)
{
    // A pixel may have more channels than this. The clamped counts keep both local arrays in
    // bounds, and channels from 64 up are neither read nor written.
    constexpr int32_t kMax = HLSetColorTypeTrafo::kMaxPixelChannels;
    const int32_t s = std::min(srcDim, kMax);
    const int32_t d = std::min(dstDim, kMax);
    const int32_t c = std::min(s, d);
    const T* src[kMax];
    T* dst[kMax];
    // The walk advances these copies, so the caller's pointer arrays still point to the first
    // pixel afterwards.
    std::copy(in, in + s, src);
    std::copy(out, out + d, dst);
    for (int32_t k = 0; k < count; ++k) {
        for (int32_t i = 0; i < c; ++i)
            *dst[i] = *src[i];
        // With 3 source and 4 target channels c is 3, so channel 3 is written as 0; with 4 into 3
        // the fourth source value is dropped.
        for (int32_t i = c; i < d; ++i)
            *dst[i] = 0;
        // Every channel has its own step, counted in elements of T and not in bytes, so
        // interleaved and planar layouts both work.
        for (int32_t i = 0; i < s; ++i)
            src[i] += inSteps[i];
        for (int32_t i = 0; i < d; ++i)
            dst[i] += outSteps[i];
    }
}

}  // namespace

HLSetColorTypeTrafo::HLSetColorTypeTrafo(HLColorType srcType, HLColorType dstType)
    : srcType_(srcType), dstType_(dstType)
{
}

HLSetColorTypeTrafo::~HLSetColorTypeTrafo() = default;

int32_t HLSetColorTypeTrafo::GetSrcDim() const
{
    return HLColorTypeChannels(srcType_);
}

int32_t HLSetColorTypeTrafo::GetDstDim(int32_t) const
{
    return HLColorTypeChannels(dstType_);
}

HLColorType HLSetColorTypeTrafo::GetSrcType() const
{
    return srcType_;
}

HLColorType HLSetColorTypeTrafo::GetDstType(HLColorType) const
{
    return dstType_;
}

HLVector HLSetColorTypeTrafo::DoTrafo(const HLVector& in)
{
    const int32_t d = GetDstDim(0);
    HLVector out(d, GetDstType(0));
    // The shorter length bounds the copy, so a longer input is cut and a shorter one is not read
    // past its end.
    const int32_t c = std::min(in.GetDim(), d);
    std::copy(in.GetData(), in.GetData() + c, out.GetData());
    return out;
}

bool HLSetColorTypeTrafo::CanConvertPixels8() const
{
    // The pixel copy takes its channel counts from the two types, so a type of 0 on either side
    // turns this path down.
    return srcType_ != 0 && dstType_ != 0;
}

void HLSetColorTypeTrafo::ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                                         const int32_t* inSteps, const int32_t* outSteps, HLProgress*)
{
    SimpleColorCopyPixels(count, in, out, inSteps, outSteps, GetSrcDim(), GetDstDim(0));
}

bool HLSetColorTypeTrafo::CanConvertPixels16() const
{
    return srcType_ != 0 && dstType_ != 0;
}

void HLSetColorTypeTrafo::ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                                          const int32_t* inSteps, const int32_t* outSteps, HLProgress*)
{
    SimpleColorCopyPixels(count, in, out, inSteps, outSteps, GetSrcDim(), GetDstDim(0));
}

HLColorRangeTrafo::HLColorRangeTrafo() = default;
HLColorRangeTrafo::~HLColorRangeTrafo() = default;

bool HLColorRangeTrafo::IsInRange(const HLVector& color) const
{
    const int32_t t = tolerance_.GetDim();
    if (t == 0)
        return reference_.Distance(color) == 0;
    // A single tolerance is a radius over all channels, edge included. A negative radius matches
    // no colour, whereas in the per-channel test below a negative entry switches its channel off.
    if (t == 1)
        return reference_.Distance(color) <= tolerance_.At(0);
    // The tolerance needs an entry for each channel of the colour. With reference (50, 0, 0) and
    // tolerance (5, -1, 5), the colour (54, 80, 3) is in range: 4 and 3 pass and the 80 is not
    // tested.
    for (int32_t i = 0; i < color.GetDim(); ++i) {
        const double tol = tolerance_.At(i);
        if (tol >= 0 && std::fabs(color.At(i) - reference_.At(i)) > tol)
            return false;
    }
    return true;
}

HLVector HLColorRangeTrafo::DoTrafo(const HLVector& in)
{
    HLVector out(in);
    // The mark is used when the flag and the test agree: bit set and inside, or bit clear and
    // outside.
    if (((flags_ & 1) != 0) == IsInRange(in))
        out = mark_;
    // This runs after the replacement, so the mark's channels are zeroed too. The smaller
    // dimension bounds the loop: a single radius clears at most channel 0, and an empty tolerance
    // clears nothing.
    if ((flags_ & 4) != 0) {
        const int32_t n = std::min(out.GetDim(), tolerance_.GetDim());
        for (int32_t i = 0; i < n; ++i)
            if (tolerance_.At(i) >= 0)
                out[i] = 0;
    }
    return out;
}

void HLColorRangeTrafo::SetContrastMark(HLColorType type)
{
    // Works on a copy so that the stored reference keeps its own type label. The mark is computed
    // once, so a later SetReference needs another call.
    HLVector reference(reference_);
    reference.SetColorType(type);
    const HLVector rgb = HLColorConvert(HLColorTypes::kRGB, reference);
    const HLVector white(3, HLColorTypes::kRGB, 255, 255, 255);
    const HLVector black(3, HLColorTypes::kRGB, 0, 0, 0);
    // A reference of RGB (50, 50, 50) is about 355 from white and 87 from black, so the mark is
    // the light grey 204. On equal distances the dark 51 is taken.
    const double level = rgb.Distance(white) > rgb.Distance(black) ? 204 : 51;
    mark_ = HLColorConvert(type, HLVector(3, HLColorTypes::kRGB, level, level, level));
}

HLColorChannelTrafo::HLColorChannelTrafo()
{
    // channels_ has no initialiser in the class, so it must be filled before anything counts it.
    SetAllChannels(1);
}

HLColorChannelTrafo::~HLColorChannelTrafo() = default;

int32_t HLColorChannelTrafo::CountOn(int32_t& highest) const
{
    int32_t k = 0;
    // Stays -1 when no channel is on. With a count of 1 it is that single channel, which is how
    // DoTrafo learns which one to show.
    highest = -1;
    for (int32_t i = 0; i < kChannelCount; ++i) {
        if (channels_[i] != 0) {
            ++k;
            highest = i;
        }
    }
    return k;
}

HLColorType HLColorChannelTrafo::GetDstType(HLColorType type) const
{
    int32_t highest;
    return CountOn(highest) == 1 && mode_ == 1 ? HLColorTypes::kGray : type;
}

HLVector HLColorChannelTrafo::DoTrafo(const HLVector& in)
{
    using namespace HLColorTypes;
    HLVector out(in);
    const HLColorType type = in.GetColorType();
    const int32_t n = in.GetDim();
    int32_t c;
    const int32_t k = CountOn(c);
    if (k == 1 && mode_ == 1) {
        // A channel the colour does not have leaves the input unchanged.
        if (c < n) {
            const HLVector lo = HLMinColorOfType(type);
            const HLVector hi = HLMaxColorOfType(type);
            // The value's place within the channel's range becomes a grey of 0 to 100: 51 in a
            // range of 0 to 255 gives 20. That grey is then expressed in the input's type.
            const double v = (in.At(c) - lo.At(c)) / (hi.At(c) - lo.At(c)) * 100;
            return HLColorConvert(type, HLVector(1, kGray, v));
        }
        return out;
    }
    // Neutral filling would not show a polar channel well alone, so each gets its own picture.
    // Lightness is shown without chroma.
    if (k == 1 && type == kLCh) {
        if (c == 0) {
            out[1] = 0;
        } else if (c == 1) {
            // Chroma is drawn as darkness: a chroma of 30 gives a neutral of lightness 70, and 100
            // or more gives 0.
            out[0] = std::max(0.0, 100 - in.At(1));
            out[1] = 0;
        } else if (c == 2) {
            // Hue needs some chroma to be visible, so it is shown at a fixed lightness and chroma
            // of 50.
            out[0] = 50;
            out[1] = 50;
        }
        return out;
    }
    // Lab-like types fall back to a mid grey: hiding channel 1 of Lab (60, 20, -30) gives (60, 0,
    // -30), and hiding channel 0 gives lightness 50. Other types take the value from their white.
    const HLVector neutral =
        type == kLab || type == kLcs || type == kLuv ? HLVector(3, type, 50, 0, 0) : HLWhiteOfType(type);
    // Channels beyond the 16 switches or beyond the neutral colour pass through unchanged.
    const int32_t count = std::min({kChannelCount, n, neutral.GetDim()});
    for (int32_t i = 0; i < count; ++i)
        if (channels_[i] == 0)
            out[i] = neutral.At(i);
    return out;
}

void HLColorChannelTrafo::SetChannel(int32_t index, bool on)
{
    if (index >= 0 && index < kChannelCount)
        channels_[index] = on ? 1 : 0;
}

bool HLColorChannelTrafo::GetChannel(int32_t index) const
{
    return index >= 0 && index < kChannelCount && channels_[index] != 0;
}

void HLColorChannelTrafo::Solo(int32_t index)
{
    for (int32_t j = 0; j < kChannelCount; ++j)
        channels_[j] = j == index ? 1 : 0;
}

void HLColorChannelTrafo::SetAllChannels(uint8_t value)
{
    std::fill(channels_, channels_ + kChannelCount, value);
}

void HLColorChannelTrafo::ToggleSolo(int32_t index)
{
    int32_t highest;
    const int32_t k = CountOn(highest);
    // From all 16 on, calls with index 2 leave 1, then 15, then 16 channels on. This test does not
    // look at which channel is off, so with 15 on any index restores all.
    if (k == kChannelCount - 1) {
        SetAllChannels(1);
    } else if (k == 1 && GetChannel(index)) {
        SetAllChannels(1);
        SetChannel(index, false);
    } else {
        // Also reached when another channel is alone, so the solo moves straight to the new index.
        Solo(index);
    }
}

HLClipColorTrafo::HLClipColorTrafo(double tolerance) : tolerance_(tolerance) {}
HLClipColorTrafo::~HLClipColorTrafo() = default;

HLVector HLClipColorTrafo::DoTrafo(const HLVector& in)
{
    HLVector out(in);
    HLLimitColor(out, tolerance_);
    return out;
}

HLLevelsTrafo::HLLevelsTrafo(int32_t levels, int32_t mode) : mode_(mode), levels_(levels) {}
HLLevelsTrafo::~HLLevelsTrafo() = default;

HLVector HLLevelsTrafo::DoTrafo(const HLVector& in)
{
    const HLColorType type = in.GetColorType();
    HLVector out(in);
    if (!HLIsKnownColorType(type))
        return out;
    const HLVector lo = HLMinColorOfTypeEncoded(type, 1);
    const HLVector hi = HLMaxColorOfTypeEncoded(type, 1);
    const int32_t n = std::min({in.GetDim(), lo.GetDim(), hi.GetDim()});
    // n levels have n - 1 gaps between them. For fewer than 2 levels this is 0 or less, so each
    // mode below gives a fixed fraction instead of dividing by it.
    const double steps = levels_ - 1;
    for (int32_t i = 0; i < n; ++i) {
        const double range = hi.At(i) - lo.At(i);
        const double r = (in.At(i) - lo.At(i)) / range;
        double f;
        switch (mode_) {
        case 0:
            // With 5 levels and r = 0.65, 2.6 + 0.5 truncates to 3 and gives 0.75.
            f = levels_ < 2 ? 0.5 : std::trunc(r * steps + 0.5) / steps;
            break;
        case 1:
            // With 5 levels, r = 0.62 falls in bin 3 and gives 0.75. At r = 1 the bin number is 5
            // and the fraction 1.25, which the clamp below brings back to 1.
            f = levels_ < 2 ? 0.5 : std::trunc(r * levels_) / steps;
            break;
        case 2:
            // With 5 levels, r = 0.65 gives 2.6, cut to 2, so 0.5. The top level is reached at r =
            // 1.
            f = levels_ < 2 ? 0 : std::trunc(r * steps) / steps;
            break;
        default:
            // The mode is checked per channel, so an unknown mode raises nothing for a colour type
            // that was returned unchanged above.
            HLRaise(ArgErr, nullptr, kSource, 9);
        }
        out[i] = lo.At(i) + std::clamp(f, 0.0, 1.0) * range;
    }
    return out;
}

HLGray2AnyTrafo::HLGray2AnyTrafo(HLColorType dstType) : HLColorTrafo(HLColorTypes::kGray, dstType) {}
HLGray2AnyTrafo::~HLGray2AnyTrafo() = default;

HLVector HLGray2AnyTrafo::DoTrafo(const HLVector& in)
{
    const HLColorType type = GetDstType(0);
    if (HLColorTypeChannels(type) < 4)
        return HLColorConvert(type, in);
    // Starting from white leaves the other channels at their white values, so the grey is carried
    // by channel 3 alone.
    HLVector out = HLWhiteOfType(type);
    out[3] = in.At(0);
    return out;
}

HLAny2GrayTrafo::HLAny2GrayTrafo(HLColorType srcType) : HLColorTrafo(srcType, HLColorTypes::kGray) {}
HLAny2GrayTrafo::~HLAny2GrayTrafo() = default;

HLVector HLAny2GrayTrafo::DoTrafo(const HLVector& in)
{
    // Decided by the length of the value and not by its type. A grey of 40 put into channel 3 by
    // HLGray2AnyTrafo comes back as 40.
    if (in.GetDim() < 4)
        return HLColorConvert(HLColorTypes::kGray, in);
    return HLVector(1, HLColorTypes::kGray, in.At(3));
}

HLColorOrderTrafo::HLColorOrderTrafo() = default;
HLColorOrderTrafo::~HLColorOrderTrafo() = default;

void HLColorOrderTrafo::SetCMYKOrder(int32_t c, int32_t m, int32_t y, int32_t k)
{
    const int32_t given[4] = {c, m, y, k};
    // At least four places, and more when an ink sits on a higher channel, so that every given
    // index is itself a place in the order.
    int32_t n = 4;
    for (int32_t index : given)
        n = std::max(n, index + 1);
    HLArray<int32_t>& order = GetOrderArray();
    order.RemoveAll();
    order.SetCount(n);
    int32_t* entries = order.GetData();
    std::fill(entries, entries + n, -1);
    for (int32_t i = 0; i < 4; ++i)
        if (given[i] >= 0)
            entries[i] = given[i];
    // For c = 4, m = 1, y = 2 and no k, n is 5 and the entries start as 4, 1, 2, -1, -1. Channels
    // 0 and 3 are missing and fill the gaps, giving 4, 1, 2, 0, 3.
    for (int32_t j = 0; j < n; ++j) {
        if (std::find(entries, entries + n, j) != entries + n)
            continue;
        int32_t* free = std::find(entries, entries + n, -1);
        // Distinct indices leave as many free places as missing channels. A repeated index takes
        // two places, so a missing channel can then find none and is left out.
        if (free != entries + n)
            *free = j;
    }
    // Defensive: an entry still without a channel would end the order.
    order.SetCount(static_cast<int32_t>(std::find(entries, entries + n, -1) - entries));
    TrimOrder();
}

void HLColorOrderTrafo::SetOrderFromTrafo(HLTrafo* trafo)
{
    if (trafo == nullptr) {
        Clear();
        return;
    }
    int32_t c, m, y, k;
    HLFindCMYKChannels(trafo, c, m, y, k);
    SetCMYKOrder(c, m, y, k);
}

void HLColorOrderTrafo::SetOrderFromData(const HLMatrix& device, const HLMatrix& measured)
{
    int32_t c, m, y, k;
    HLIdentifyInkChannels(device, measured, c, m, y, k);
    SetCMYKOrder(c, m, y, k);
}
