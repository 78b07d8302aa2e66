// The profiler's own small profile filters and transforms: minimum device values for the nodes
// of a profile's LUT grids, the grey-to-pure-black exception filter, two channel transforms for
// CMY data and the device-link profile object that the link routines fill.
#pragma once
#include <cstdint>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/ICC/HLICCLinkProfiles.h"
#include "HLColor/ICC/HLICCProfileFilters.h"
#include "HLColor/Separation/HLDeviceLinkTrafo.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

// Raises the output channels of every grid node it sees to at least the given device values.
// Mode 0: every channel, a channel beyond the list taking its last value; mode 1: the same, but a
// node whose input colour is paper white keeps its output; mode 2: only channels whose output, or
// input at the same index, is above 0. Any other mode leaves the nodes alone.
class HLSMXFilterICCProfile : public HLFilterICCProfile
{
public:
    HLSMXFilterICCProfile() = default;
    ~HLSMXFilterICCProfile() override;

    void SetValues(const HLVector& values, int32_t mode);
    const HLVector& GetValues() const { return values_; }
    int32_t GetMode() const { return mode_; }
    HLVector FilterNode(const HLVector& coordinates, const HLVector& value) override;

private:
    HLVector values_;
    int32_t mode_ = 0;
};

// Makes grey PCS colours of a printer profile print with black ink alone: every node of the B2A
// tables whose PCS colour has a chroma of at most 1 is rewritten. Flag 1 gives the blackest greys
// (|L*| <= 1) the pure black; flag 4 gives the other greys the black-only separation of a device
// link from the profile to itself, or without one the device value with equal C, M and Y.
class HLFilterLabGrayToPureBlack : public HLFilterICCProfile
{
public:
    static constexpr const char* kSource = "Source/HLColor/Separation/HLFilterLabGrayToPureBlack";
    static constexpr int32_t kPureBlackFlag = 1;
    static constexpr int32_t kBlackOnlyFlag = 4;

    HLFilterLabGrayToPureBlack() = default;
    ~HLFilterLabGrayToPureBlack() override;

    // The pure black: black ink alone, for RGB the device black made neutral.
    void SetProfile(HLICCProfile* profile, bool adopt) override;
    // The exception bits of the option "Exceptions" select what the filter does; PtrInvalid
    // without a profile.
    virtual void FilterTags(int32_t flags, HLProgress* progress);
    // Empty (the entry stays) unless the PCS colour is a grey the flags rewrite.
    virtual HLVector& FilterEntry(HLVector& out, const HLVector& pcs, const HLVector& device);
    HLVector FilterNode(const HLVector& coordinates, const HLVector& value) override;

    const HLVector& GetPureBlack() const { return pureBlack_; }
    HLDeviceLinkTrafo* GetDeviceLink() const { return link_.GetPtr(); }

private:
    int32_t flags_ = 0;
    HLObjectPtr<HLDeviceLinkTrafo> link_;
    HLVector pureBlack_;
};

// Re-computes the tables of a profile from a device model of new measurements (device values to
// measured, absolute colours). An A2B grid node moves by the model's change against the profile's
// colorimetric table; a B2A node's separation is moved until the model prints what the
// colorimetric table predicted for it. Curves are corrected channel by channel: a device channel
// along its solo ramp, the lightness along the ramp from paper to all channels full. Every step
// starts from the tables as they were when the profile was given, so that a grid re-sampled
// after its curves takes their correction in instead of adding to it.
class HLEditFilterICCProfile : public HLFilterICCProfile
{
public:
    HLEditFilterICCProfile() = default;
    ~HLEditFilterICCProfile() override;

    // Keeps a copy of the profile's tables as they are now.
    void SetProfile(HLICCProfile* profile, bool adopt) override;
    void SetTrafo(HLTrafo* trafo, bool adopt) override;
    void FilterTagCurves(uint32_t signature, bool inputSide) override;
    void FilterTagGrid(uint32_t signature, bool throughCurves, HLProgress* progress) override;
    HLVector FilterChannel(const HLVector& value) override;
    HLVector FilterNode(const HLVector& coordinates, const HLVector& value) override;

protected:
    // The device value or PCS colour whose node this is: the coordinates through the inverse
    // of the input curves.
    HLVector NodeInput(const HLVector& coordinates, HLVectorLinearization& inputCurves) override;

private:
    // The colorimetric transform, the white scaling and the ramps, on first use.
    void Prepare();
    // The model's colour of a device value, media-relative to the profile's white, as 'Lab '.
    HLVector ModelLab(const HLVector& device) const;
    HLVector ProfileLab(const HLVector& device) const;
    // The device value of a channel ramp step: paper, channel c at value.
    HLVector ChannelColor(int32_t c, double value) const;
    // The value of channel c whose ramp colour (profile's or model's) is nearest to lab.
    double NearestOnRamp(const std::vector<double>& ramp, int32_t c, const HLVector& lab) const;
    // The lightness of one ramp carried to the other along the ramp from paper to full inks.
    double MapLightness(double lightness, bool toModel) const;
    HLVector FilterPCSChannels(const HLVector& value, bool toModel) const;
    // The separation near start that the model prints as target; start when none comes closer.
    HLVector Separate(const HLVector& start, const HLVector& target) const;

    HLObjectPtr<HLICCProfile> original_;
    HLObjectPtr<HLTrafo> colorimetric_;
    HLObjectPtr<HLTrafo> tagTrafo_;
    bool a2b_ = true;
    bool prepared_ = false;
    HLColorType deviceType_ = 0;
    int32_t channels_ = 0;
    double inkTotal_ = 0;
    HLVector whiteScale_;
    HLVector d50_;
    // Per channel and step three Lab values: the profile's and the model's solo ramps.
    std::vector<double> profileRamp_, modelRamp_;
    // Lightness of the ramp from paper to all channels full, the profile's and the model's.
    std::vector<double> profileTone_, modelTone_;
    mutable HLLeastSquaresScratch scratch_;
};

// CMY(K) to the complementary values on 0-100: channels 0-2 become 100 - value when there are
// more than two, further channels pass unchanged.
class HLInvertCMYTrafo : public HLDefaultColorTrafo
{
public:
    explicit HLInvertCMYTrafo(HLColorType type);
    ~HLInvertCMYTrafo() override;

    HLVector DoTrafo(const HLVector& in) override;
};

// CMY on 0-100 to RGB on 0-255 in channels 0-2 (255 - 2.55 value) when there are more than two;
// further channels pass unchanged. Channel info 1 reads 0 until it is set.
class HLCMYXToRGBXTrafo : public HLDefaultColorTrafo
{
public:
    explicit HLCMYXToRGBXTrafo(HLColorType type);
    ~HLCMYXToRGBXTrafo() override;

    HLVector DoTrafo(const HLVector& in) override;
    int32_t GetChannelInfo(int32_t index) override;
};

// The device-link profile (class 'link') that the device-link routines build their result in.
class HLICCDeviceProfileLink : public HLICCProfileLink
{
public:
    HLICCDeviceProfileLink();
    ~HLICCDeviceProfileLink() override;
};
