#include "Strandmere/Profiler/StrandProfilerFilters.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLPatchClasses.h"
#include "HLColor/ICC/HLICCTag.h"
#include "HLIO/HLProgress.h"
#include "HLCore/HLError.h"

namespace StrandProfilerFiltersLocal {

// Paper white within 0.1 of its nominal value.
constexpr double kFilterWhiteTolerance = 0.1;

// A PCS colour of at most this chroma is a grey, of at most this lightness the blackest grey.
constexpr double kGreyChroma = 1;
constexpr double kBlackestLightness = 1;
// The link behind the black-only greys maps with minimum compression.
constexpr HLRenderingIntent kFilterLinkIntent = 28;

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

void HLFilterLabGrayToPureBlack::SetProfile(HLICCProfile* profile, bool adopt)
{
    using namespace HLColorTypes;
    HLFilterICCProfile::SetProfile(profile, adopt);
    pureBlack_ = HLVector();
    HLICCProfile* p = GetProfile();
    if (!p)
        return;
    const HLColorType space = p->GetColorSpace();
    if (space != kRGB) {
        pureBlack_ = HLBlackOfType(space, 2);
        return;
    }
    pureBlack_ = p->GetDeviceBlack(HLRenderingIntents::kPerceptual, nullptr);
    const double mean = pureBlack_.GetDim() > 0 ? pureBlack_.Sum() / pureBlack_.GetDim() : 0;
    for (int32_t i = 0; i < pureBlack_.GetDim(); ++i)
        pureBlack_[i] = mean;
}

void HLFilterLabGrayToPureBlack::FilterTags(int32_t flags, HLProgress* progress)
{
    using namespace StrandProfilerFiltersLocal;
    flags_ = flags;
    link_.Set(nullptr);
    HLICCProfile* profile = GetProfile();
    if (!profile)
        HLRaise(PtrInvalid, "the grey filter has no profile", kSource, 120);
    if ((flags & kBlackOnlyFlag) && HLColorTypeChannels(profile->GetColorSpace()) > 3) {
        HLSubProgress linkProgress(progress, 0, 0.4);
        HLObjectPtr<HLDeviceLinkTrafo> link(new HLDeviceLinkTrafo(), true);
        HLDeviceLinkTrafo* l = link.GetPtr();
        l->SetMethod(HLDeviceLinkMethod::kBlackOnly);
        l->SetRendering(kFilterLinkIntent, 0, 0);
        l->SetSrcProfile(profile, nullptr, false);
        l->SetDstProfile(profile, nullptr, false);
        l->SetDstInkLimits(pureBlack_, 100, 1);
        l->Build(progress ? &linkProgress : nullptr);
        // A link whose build gave no chain cannot convert: the greys then take equal C, M and Y.
        if (l->GetChain())
            link_ = link;
    }
    const double ends[] = {0.4, 0.6, 0.8, 1.0};
    const uint32_t tags[] = {HLICCSig("B2A0"), HLICCSig("B2A1"), HLICCSig("B2A2")};
    for (int32_t i = 0; i < 3; ++i) {
        HLSubProgress tagProgress(progress, ends[i], ends[i + 1]);
        FilterTagGrid(tags[i], true, progress ? &tagProgress : nullptr);
    }
}

HLVector& HLFilterLabGrayToPureBlack::FilterEntry(HLVector& out, const HLVector& pcs, const HLVector& device)
{
    using namespace StrandProfilerFiltersLocal;
    out = HLVector();
    if (!HLIsCIEColorType(pcs.GetColorType()))
        return out;
    const HLVector lab = HLColorConvert(HLColorTypes::kLab, pcs);
    if (std::hypot(lab.At(1), lab.At(2)) > kGreyChroma)
        return out;
    if ((flags_ & kPureBlackFlag) && std::fabs(lab.At(0)) <= kBlackestLightness) {
        out = pureBlack_;
    } else if (flags_ & kBlackOnlyFlag) {
        if (link_.IsValid()) {
            out = link_.GetPtr()->DoTrafo(device);
        } else if (device.GetDim() > 2) {
            out = device;
            const double mean = (device.At(0) + device.At(1) + device.At(2)) / 3;
            for (int32_t i = 0; i < 3; ++i)
                out[i] = mean;
        }
    }
    return out;
}

HLVector HLFilterLabGrayToPureBlack::FilterNode(const HLVector& coordinates, const HLVector& value)
{
    HLVector out;
    return FilterEntry(out, coordinates, value);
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
