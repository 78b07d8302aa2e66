#include "Strandmere/Profiler/StrandProfilerFilters.h"

#include <algorithm>

#include "HLColor/HLPatchClasses.h"
#include "HLCore/HLError.h"

namespace StrandProfilerFiltersLocal {

// Paper white within 0.1 of its nominal value.
constexpr double kFilterWhiteTolerance = 0.1;

double MinimumAt(const HLVector& values, int32_t i)
{
    const int32_t n = values.GetDim();
    return values.At(i < n ? i : n - 1);
}

}  // namespace StrandProfilerFiltersLocal

// HLSMXFilterICCProfile

HLSMXFilterICCProfile::~HLSMXFilterICCProfile() = default;

void HLSMXFilterICCProfile::SetValues(const HLVector& values, int32_t mode)
{
    values_ = values;
    mode_ = mode;
}

HLVector HLSMXFilterICCProfile::FilterNode(const HLVector& coordinates, const HLVector& value)
{
    using namespace StrandProfilerFiltersLocal;
    HLVector out = value;
    if (values_.GetDim() == 0 || mode_ < 0 || mode_ > 2)
        return out;
    if (mode_ == 1 && (HLGetPatchClasses(coordinates, kFilterWhiteTolerance) & kPatchWhite))
        return out;
    for (int32_t i = 0; i < out.GetDim(); ++i) {
        if (mode_ == 2 && !(out.At(i) > 0) && !(i < coordinates.GetDim() && coordinates.At(i) > 0))
            continue;
        out[i] = std::max(out.At(i), MinimumAt(values_, i));
    }
    return out;
}

// HLFilterLabGrayToPureBlack

HLFilterLabGrayToPureBlack::~HLFilterLabGrayToPureBlack() = default;

void HLFilterLabGrayToPureBlack::FilterProfile(int32_t, int32_t)
{
    HLRaise(UndefProc, nullptr, kSource, 100);
}

// HLInvertCMYTrafo

HLInvertCMYTrafo::HLInvertCMYTrafo(HLColorType type) : HLDefaultColorTrafo(type, type) {}

HLInvertCMYTrafo::~HLInvertCMYTrafo() = default;

HLVector HLInvertCMYTrafo::DoTrafo(const HLVector& in)
{
    HLVector out = in;
    if (out.GetDim() > 2) {
        for (int32_t i = 0; i < 3; ++i)
            out[i] = 100 - out.At(i);
    }
    return out;
}

// HLCMYXToRGBXTrafo

HLCMYXToRGBXTrafo::HLCMYXToRGBXTrafo(HLColorType type) : HLDefaultColorTrafo(type, type) {}

HLCMYXToRGBXTrafo::~HLCMYXToRGBXTrafo() = default;

HLVector HLCMYXToRGBXTrafo::DoTrafo(const HLVector& in)
{
    HLVector out = in;
    if (out.GetDim() > 2) {
        for (int32_t i = 0; i < 3; ++i)
            out[i] = 255 - out.At(i) * 2.55;
    }
    return out;
}

int32_t HLCMYXToRGBXTrafo::GetChannelInfo(int32_t index)
{
    if (index == 1 && HLTrafo::GetChannelInfo(1) == -1)
        SetChannelInfo(1, 0);
    return HLTrafo::GetChannelInfo(index);
}

// HLICCDeviceProfileLink

HLICCDeviceProfileLink::HLICCDeviceProfileLink() = default;

HLICCDeviceProfileLink::~HLICCDeviceProfileLink() = default;
