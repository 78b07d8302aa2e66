/*
 * Rewrites the nodes and curves of a profile's LUT tags value by value, and supplies small channel
 * transforms for CMY data. The filter classes plug into the tag walks of HLFilterICCProfile:
 * FilterNode gives the new output of a grid node, FilterChannel that of a curve value. What these
 * read has to be in place before a walk starts: the minimum values, the grey filter's flags and
 * link, or the edit filter's ramps and white scaling. The edit filter compares a copy of the old
 * tables with a model of new measurements and inverts that model by a damped least-squares search.
 */
#include "Strandmere/Profiler/StrandProfilerFilters.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLInkLimitTrafo.h"
#include "HLColor/HLLinearization.h"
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

// Steps of the ramps the curves are corrected along, and the tag transforms as they are.
constexpr int32_t kRampSteps = 100;
constexpr int32_t kExactChain = -3;
// The separation search: steps, the difference (CIE 1976) it stops at, the device step of its
// slopes, the damping that keeps a flat slope from throwing the inks about, and the price (per
// square percent) of moving black, which moves when the other inks alone cannot reach a colour.
constexpr int32_t kSeparateSteps = 6;
// Also the size of the fixed arrays in Separate, which therefore never moves more than four
// channels.
constexpr int32_t kSeparateChannels = 4;
constexpr double kSeparateDone = 0.01;
constexpr double kSlopeStep = 0.5;
constexpr double kDamping = 1e-3;
// Moving black by 10 costs 0.02 x 100 = 2, as much as a colour difference of about 1.4, since the
// search adds this price to a squared difference.
constexpr double kBlackPrice = 0.02;
// The shortest part of a step tried before the search stops.
constexpr double kShortestStep = 0.125;

// The result stays squared, so it may only be compared with other squared distances.
double SquareDistance3(const double* a, const HLVector& b)
{
    double sum = 0;
    for (int32_t k = 0; k < 3; ++k) {
        const double d = a[k] - b.At(k);
        sum += d * d;
    }
    return sum;
}

// With the values 5 and 10, index 0 gives 5 and indices 1 and up give 10. The list must not be
// empty, as the index would then be -1; FilterNode returns before that can happen.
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
    // The test looks at the node's input colour, not at its output, so paper white keeps even an
    // output below the minimum.
    if (mode_ == 1 && (HLGetPatchClasses(coordinates, kFilterWhiteTolerance) & kPatchWhite))
        return out;
    for (int32_t i = 0; i < out.GetDim(); ++i) {
        // Input and output channels are paired by index. With a minimum of 3, outputs 0 and 1 and
        // inputs 0 and 0, the first output stays 0 and the second becomes 3. An output channel
        // without an input partner is judged by its own value alone.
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
    // Emptied before the profile is looked at, so that a null profile does not leave the black of
    // the one before.
    pureBlack_ = HLVector();
    HLICCProfile* p = GetProfile();
    if (!p)
        return;
    const HLColorType space = p->GetColorSpace();
    if (space != kRGB) {
        pureBlack_ = HLBlackOfType(space, 2);
        return;
    }
    // RGB has no black channel to use alone, so the perceptual device black is levelled to its
    // mean: 10, 20, 30 becomes 20, 20, 20.
    pureBlack_ = p->GetDeviceBlack(HLRenderingIntents::kPerceptual, nullptr);
    const double mean = pureBlack_.GetDim() > 0 ? pureBlack_.Sum() / pureBlack_.GetDim() : 0;
    for (int32_t i = 0; i < pureBlack_.GetDim(); ++i)
        pureBlack_[i] = mean;
}

void HLFilterLabGrayToPureBlack::FilterTags(int32_t flags, HLProgress* progress)
{
    using namespace StrandProfilerFiltersLocal;
    // FilterEntry reads flags_ and link_ for each node, so both are set before the tags are
    // walked; dropping the old link keeps a run without black-only greys, or with a failed build,
    // from using the link of an earlier run.
    flags_ = flags;
    link_.Set(nullptr);
    HLICCProfile* profile = GetProfile();
    if (!profile)
        HLRaise(PtrInvalid, "the grey filter has no profile", kSource, 120);
    if ((flags & kBlackOnlyFlag) && HLColorTypeChannels(profile->GetColorSpace()) > 3) {
        // The link build takes the first 0.4 of the progress and each of the three tags 0.2 of the
        // rest. Without a progress object, null is passed on instead of the sub-range.
        HLSubProgress linkProgress(progress, 0, 0.4);
        HLObjectPtr<HLDeviceLinkTrafo> link(new HLDeviceLinkTrafo(), true);
        HLDeviceLinkTrafo* l = link.GetPtr();
        l->SetMethod(HLDeviceLinkMethod::kBlackOnly);
        l->SetRendering(kFilterLinkIntent, 0, 0);
        // Source and destination are the same profile, so the link only changes how a colour is
        // separated. It is built before the loop below rewrites the B2A tags.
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
    // Emptied first, since an empty result tells the caller to keep the entry. For this reason out
    // must be a different object from pcs and device, which are still read below.
    out = HLVector();
    if (!HLIsCIEColorType(pcs.GetColorType()))
        return out;
    const HLVector lab = HLColorConvert(HLColorTypes::kLab, pcs);
    // The limit is on the distance from the neutral axis: a* and b* of 0.6 each give 0.85 and
    // count as grey, 0.8 each give 1.13 and do not.
    if (std::hypot(lab.At(1), lab.At(2)) > kGreyChroma)
        return out;
    // The pure black is tested first, so with both flags set the darkest greys get it and the
    // other greys the black-only separation. With flag 1 alone, the lighter greys leave out empty.
    if ((flags_ & kPureBlackFlag) && std::fabs(lab.At(0)) <= kBlackestLightness) {
        out = pureBlack_;
    } else if (flags_ & kBlackOnlyFlag) {
        if (link_.IsValid()) {
            // The link converts the entry's present device value, not the PCS colour, so the
            // result follows the separation already in the table.
            out = link_.GetPtr()->DoTrafo(device);
        } else if (device.GetDim() > 2) {
            out = device;
            // Only the first three channels are levelled: 60, 50, 40, 20 becomes 50, 50, 50, 20.
            // With fewer than three channels out stays empty.
            const double mean = (device.At(0) + device.At(1) + device.At(2)) / 3;
            for (int32_t i = 0; i < 3; ++i)
                out[i] = mean;
        }
    }
    return out;
}

HLVector HLFilterLabGrayToPureBlack::FilterNode(const HLVector& coordinates, const HLVector& value)
{
    // FilterEntry returns a reference to this local vector; returning by value copies it before
    // the local goes out of scope.
    HLVector out;
    return FilterEntry(out, coordinates, value);
}

// HLEditFilterICCProfile

HLEditFilterICCProfile::~HLEditFilterICCProfile() = default;

void HLEditFilterICCProfile::SetProfile(HLICCProfile* profile, bool adopt)
{
    HLFilterICCProfile::SetProfile(profile, adopt);
    original_ = HLObjectPtr<HLICCProfile>();
    // The ramps and white scaling come from original_, so a new profile makes them stale.
    prepared_ = false;
    if (!GetProfile())
        return;
    // A copy of the tables as they are now, in tag objects of its own: the filter rewrites the
    // profile's tags in place.
    original_.Set(new HLICCProfile(*GetProfile()), true);
    for (int32_t i = 0; i < GetProfile()->GetTagCount(); ++i)
        original_->AddTag(GetProfile()->GetTagAt(i)->Clone(), true);
}

void HLEditFilterICCProfile::SetTrafo(HLTrafo* trafo, bool adopt)
{
    HLFilterICCProfile::SetTrafo(trafo, adopt);
    // The model's ramps were sampled from the earlier transform and have to be taken again.
    prepared_ = false;
}

void HLEditFilterICCProfile::FilterTagCurves(uint32_t signature, bool inputSide)
{
    uint32_t inputType = 0, outputType = 0;
    if (!trafo_.GetPtr() || !FindLutTag(signature, inputType, outputType))
        return;
    // Prepare has to run before the comparison, because it is what sets deviceType_. A tag whose
    // input is the device space is then treated as A2B, any other as B2A.
    Prepare();
    a2b_ = inputType == deviceType_;
    HLFilterICCProfile::FilterTagCurves(signature, inputSide);
}

void HLEditFilterICCProfile::FilterTagGrid(uint32_t signature, bool throughCurves, HLProgress* progress)
{
    uint32_t inputType = 0, outputType = 0;
    if (!trafo_.GetPtr() || !FindLutTag(signature, inputType, outputType))
        return;
    Prepare();
    a2b_ = inputType == deviceType_;
    // Taken from the copy, so curves already corrected in the profile do not show in it. It is
    // needed only while the base class calls FilterNode, and is released afterwards.
    tagTrafo_.Set(original_->CreateLutTrafo(signature), true);
    HLFilterICCProfile::FilterTagGrid(signature, throughCurves, progress);
    tagTrafo_ = HLObjectPtr<HLTrafo>();
}

HLVector HLEditFilterICCProfile::NodeInput(const HLVector& coordinates, HLVectorLinearization& inputCurves)
{
    // FilterNode thus receives real device or PCS values rather than positions behind the input
    // curves.
    return inputCurves.ApplyInverseCurves(coordinates);
}

void HLEditFilterICCProfile::Prepare()
{
    using namespace StrandProfilerFiltersLocal;
    using namespace HLColorTypes;
    if (prepared_)
        return;
    // The order below matters: ProfileLab needs colorimetric_, ModelLab needs whiteScale_, and
    // ChannelColor needs deviceType_, so all of them are set before the ramps are sampled.
    deviceType_ = original_->GetColorSpace();
    channels_ = HLColorTypeChannels(deviceType_);
    colorimetric_.Set(original_->CreateDeviceToPCSTrafo(HLRenderingIntents::kRelativeColorimetric, kExactChain, nullptr),
                      true);
    // The measurements are absolute; the tables are relative to the profile's white.
    HLObjectPtr<HLTrafo> absolute(
        original_->CreateDeviceToPCSTrafo(HLRenderingIntents::kAbsoluteColorimetric, kExactChain, nullptr), true);
    const HLVector paper = HLWhiteOfType(deviceType_);
    const HLVector relativeWhite = HLColorConvert(kXYZ, colorimetric_->DoTrafo(paper));
    // Holds the absolute paper white at first; the loop turns it into the ratio of absolute to
    // relative white. An absolute Y of 85 against a relative 100 gives 0.85. A channel that is not
    // positive on both sides gets 1, which keeps the later division by it valid.
    whiteScale_ = HLColorConvert(kXYZ, absolute->DoTrafo(paper));
    for (int32_t k = 0; k < 3; ++k)
        whiteScale_[k] = relativeWhite.At(k) > 0 && whiteScale_.At(k) > 0 ? whiteScale_.At(k) / relativeWhite.At(k) : 1;
    d50_ = HLColorConvert(kXYZ, HLVector(3, kLab, 100, 0, 0));
    // Stays 0 for spaces without inks, where Separate applies no ink limit.
    inkTotal_ = 0;
    if (HLIsInkColorType(deviceType_))
        original_->GetDeviceBlack(HLRenderingIntents::kRelativeColorimetric, &inkTotal_);

    const size_t steps = kRampSteps + 1;
    // Laid out by channel, then step, then L*, a*, b*: value k of step i in channel c is at (c *
    // 101 + i) * 3 + k. Four channels take 4 x 101 x 3 = 1212 values.
    profileRamp_.assign(static_cast<size_t>(channels_) * steps * 3, 0);
    modelRamp_.assign(profileRamp_.size(), 0);
    for (int32_t c = 0; c < channels_; ++c) {
        const double low = HLColorTypeMin(deviceType_, c), high = HLColorTypeMax(deviceType_, c);
        for (size_t i = 0; i < steps; ++i) {
            // Step 50 of a channel running from 0 to 255 is 127.5, with the other channels left at
            // paper.
            const HLVector device = ChannelColor(c, low + (high - low) * i / kRampSteps);
            const HLVector p = ProfileLab(device), m = ModelLab(device);
            for (int32_t k = 0; k < 3; ++k) {
                profileRamp_[(c * steps + i) * 3 + k] = p.At(k);
                modelRamp_[(c * steps + i) * 3 + k] = m.At(k);
            }
        }
    }
    // Paper to every channel at its darkest: the lightness scale of the whole table.
    const HLVector darkest = HLBlackOfType(deviceType_, 0);
    profileTone_.assign(steps, 0);
    modelTone_.assign(steps, 0);
    for (size_t i = 0; i < steps; ++i) {
        const double t = static_cast<double>(i) / kRampSteps;
        HLVector device = paper;
        // Moves all channels by the same share from paper towards their darkest value, so it works
        // for inks that rise from 0 as well as for RGB that falls from its maximum.
        for (int32_t c = 0; c < channels_; ++c)
            device[c] = paper.At(c) + t * (darkest.At(c) - paper.At(c));
        profileTone_[i] = ProfileLab(device).At(0);
        modelTone_[i] = ModelLab(device).At(0);
        // A ramp that lightens again is read as flat.
        if (i > 0) {
            // MapLightness searches from light to dark and relies on values that never rise.
            profileTone_[i] = std::min(profileTone_[i], profileTone_[i - 1]);
            modelTone_[i] = std::min(modelTone_[i], modelTone_[i - 1]);
        }
    }
    // Set last, so that an exception on the way makes the next call start over.
    prepared_ = true;
}

HLVector HLEditFilterICCProfile::ModelLab(const HLVector& device) const
{
    using namespace HLColorTypes;
    // The scaling is done per XYZ channel before the conversion to Lab: with a scale of 0.85, a
    // measured Y of 85 becomes 100. Only then can the result be compared with ProfileLab.
    HLVector xyz = HLColorConvert(kXYZ, trafo_->DoTrafo(device));
    for (int32_t k = 0; k < 3; ++k)
        xyz[k] /= whiteScale_.At(k);
    return HLColorConvert(kLab, xyz);
}

HLVector HLEditFilterICCProfile::ProfileLab(const HLVector& device) const
{
    return HLColorConvert(HLColorTypes::kLab, colorimetric_->DoTrafo(device));
}

HLVector HLEditFilterICCProfile::ChannelColor(int32_t c, double value) const
{
    HLVector device = HLWhiteOfType(deviceType_);
    device[c] = value;
    return device;
}

// Finds the closest of the 101 steps first, then refines the place between steps. Only a smaller
// distance replaces the best one, so on a flat stretch of the ramp the lowest step wins.
double HLEditFilterICCProfile::NearestOnRamp(const std::vector<double>& ramp, int32_t c, const HLVector& lab) const
{
    using namespace StrandProfilerFiltersLocal;
    const size_t steps = kRampSteps + 1;
    const double* first = ramp.data() + c * steps * 3;
    size_t best = 0;
    double bestDistance = SquareDistance3(first, lab);
    for (size_t i = 1; i < steps; ++i) {
        const double d = SquareDistance3(first + i * 3, lab);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    // The nearest point of the two segments beside the nearest step.
    double position = static_cast<double>(best);
    // At step 0 both entries name the first segment, which is merely tried twice; at step 100 the
    // second has no end point and is skipped.
    for (const size_t a : {best > 0 ? best - 1 : best, best}) {
        const size_t b = a + 1;
        if (b >= steps)
            continue;
        const double* pa = first + a * 3;
        const double* pb = first + b * 3;
        double along = 0, length = 0;
        for (int32_t k = 0; k < 3; ++k) {
            along += (lab.At(k) - pa[k]) * (pb[k] - pa[k]);
            length += (pb[k] - pa[k]) * (pb[k] - pa[k]);
        }
        // Projects lab onto the segment and keeps the foot within it. Two equal neighbouring steps
        // have length 0 and use their start. A quarter of the way from step 40 gives position
        // 40.25.
        const double u = length > 0 ? std::clamp(along / length, 0.0, 1.0) : 0;
        double d = 0;
        for (int32_t k = 0; k < 3; ++k) {
            const double e = pa[k] + u * (pb[k] - pa[k]) - lab.At(k);
            d += e * e;
        }
        if (d < bestDistance) {
            bestDistance = d;
            position = a + u;
        }
    }
    const double low = HLColorTypeMin(deviceType_, c), high = HLColorTypeMax(deviceType_, c);
    return low + (high - low) * position / kRampSteps;
}

double HLEditFilterICCProfile::MapLightness(double lightness, bool toModel) const
{
    const std::vector<double>& from = toModel ? profileTone_ : modelTone_;
    const std::vector<double>& to = toModel ? modelTone_ : profileTone_;
    const size_t last = from.size() - 1;
    // Lighter than the ramp's start, the difference of the two starts is carried on: with starts
    // of 100 and 98, a lightness of 101 becomes 99.
    if (lightness >= from[0])
        return lightness + to[0] - from[0];
    for (size_t i = 0; i < last; ++i) {
        // Flat segments are skipped, which also keeps the division below from being by zero. If
        // one ramp falls from 60 to 50 where the other falls from 64 to 52, a lightness of 55 lies
        // halfway and gives 58.
        if (lightness >= from[i + 1] && from[i] > from[i + 1]) {
            const double u = (from[i] - lightness) / (from[i] - from[i + 1]);
            return to[i] + u * (to[i + 1] - to[i]);
        }
    }
    // Darker than the end of the ramp, the difference of the two ends is added: ends of 10 and 14
    // turn 5 into 9.
    return lightness + to[last] - from[last];
}

HLVector HLEditFilterICCProfile::FilterPCSChannels(const HLVector& value, bool toModel) const
{
    using namespace HLColorTypes;
    HLVector out = value;
    if (value.GetColorType() == kLab) {
        // Only L* is mapped; a* and b* keep their values, and so does a colour that is neither Lab
        // nor XYZ.
        out[0] = MapLightness(value.At(0), toModel);
    } else if (value.GetColorType() == kXYZ) {
        // Each channel as the luminance of a grey of its share of the white.
        for (int32_t c = 0; c < 3; ++c) {
            // A curve sees one channel at a time, so each is read as a grey of its own. A channel
            // at half the white's value is a grey of about L* 76; its mapped luminance, as a share
            // of white, is scaled back to that channel.
            const double share = value.At(c) / d50_.At(c);
            const HLVector grey(3, kXYZ, share * d50_.At(0), share * d50_.At(1), share * d50_.At(2));
            const double lightness = MapLightness(HLColorConvert(kLab, grey).At(0), toModel);
            const HLVector mapped = HLColorConvert(kXYZ, HLVector(3, kLab, lightness, 0, 0));
            out[c] = mapped.At(1) / d50_.At(1) * d50_.At(c);
        }
    }
    return out;
}

HLVector HLEditFilterICCProfile::FilterChannel(const HLVector& value)
{
    // A value that is not in the device space belongs to the PCS side of the tag. A2B outputs go
    // from the old lightness to the model's, B2A inputs the opposite way.
    if (value.GetColorType() != deviceType_)
        return FilterPCSChannels(value, a2b_);
    // A2B inputs: the step of the old ramp that looks as the model's step does; B2A outputs: the
    // step of the model's ramp that looks as the old step did.
    HLVector out = value;
    for (int32_t c = 0; c < channels_ && c < value.GetDim(); ++c) {
        const HLVector single = ChannelColor(c, value.At(c));
        // If the model now prints step 50 as the old ramp showed step 55, the A2B curve for 50 is
        // read at 55. Channels beyond channels_ keep their values.
        out[c] = a2b_ ? NearestOnRamp(profileRamp_, c, ModelLab(single))
                      : NearestOnRamp(modelRamp_, c, ProfileLab(single));
    }
    return out;
}

HLVector HLEditFilterICCProfile::FilterNode(const HLVector& coordinates, const HLVector& value)
{
    using namespace HLColorTypes;
    if (a2b_) {
        // The model's change is added to the tag's own colour, which keeps that tag's rendering: a
        // table L* of 50 with 49 from the model and 52 from the colorimetric table gives 47.
        HLVector lab = HLColorConvert(kLab, tagTrafo_->DoTrafo(coordinates));
        const HLVector model = ModelLab(coordinates), profile = ProfileLab(coordinates);
        for (int32_t k = 0; k < 3; ++k)
            lab[k] += model.At(k) - profile.At(k);
        return HLColorConvert(value.GetColorType(), lab);
    }
    HLVector start = tagTrafo_->DoTrafo(coordinates);
    // The old separation is labelled with the device space for the conversions and the search; the
    // type of the node's value is put back on the result.
    start.SetColorType(deviceType_);
    // The target is what the old colorimetric table predicted for the old separation, not the
    // node's PCS colour, so the gamut mapping already in the tag is kept.
    HLVector separation = Separate(start, ProfileLab(start));
    separation.SetColorType(value.GetColorType());
    return separation;
}

// Minimises the squared Lab difference to target plus the price of moving black. Each round
// measures the slopes of the model, solves a linear least-squares system for a step, and accepts
// the step only if the total cost falls.
HLVector HLEditFilterICCProfile::Separate(const HLVector& start, const HLVector& target) const
{
    using namespace StrandProfilerFiltersLocal;
    // Cyan, magenta, yellow and black move, black at a price; further inks keep their values.
    const int32_t m = std::min(channels_, kSeparateChannels);
    // -1 means there is no black to price; no channel index ever matches it.
    const int32_t black = channels_ >= 4 && HLIsInkColorType(deviceType_) ? 3 : -1;
    // A start above the profile's limit keeps its own total as the limit: with 300 allowed and 320
    // in start, the search may use up to 320.
    const double ceiling = std::max(inkTotal_, start.Sum());
    const auto residual = [&](const HLVector& device, double r[3]) {
        const HLVector lab = ModelLab(device);
        double sum = 0;
        for (int32_t k = 0; k < 3; ++k) {
            r[k] = lab.At(k) - target.At(k);
            sum += r[k] * r[k];
        }
        return sum;
    };
    const auto blackCost = [&](const HLVector& device) {
        const double moved = black >= 0 ? device.At(black) - start.At(black) : 0;
        return kBlackPrice * moved * moved;
    };
    HLVector device = start;
    double r[3];
    const double startError = residual(device, r);
    double error = startError;
    double cost = error;
    // error is a squared difference, hence the squared threshold. The price of black does not
    // count towards being done.
    for (int32_t step = 0; step < kSeparateSteps && error > kSeparateDone * kSeparateDone; ++step) {
        double slope[3][kSeparateChannels] = {};
        for (int32_t j = 0; j < m; ++j) {
            HLVector moved = device;
            // Near its maximum a channel is stepped downwards, so that the model is not asked for
            // a value out of range; dividing by the signed h keeps the slope's sign right.
            const double h = device.At(j) + kSlopeStep <= HLColorTypeMax(deviceType_, j) ? kSlopeStep : -kSlopeStep;
            moved[j] += h;
            double rj[3];
            residual(moved, rj);
            for (int32_t k = 0; k < 3; ++k)
                slope[k][j] = (rj[k] - r[k]) / h;
        }
        // The step that best meets the colour, with the price of black and a little damping:
        // the rows slope x step = -residual, price x (black + step - black at start) = 0 and
        // damping x step = 0 solved together. An ink at its limit that the step would push
        // beyond it stays where it is, and the others are solved again without it.
        double stepValues[kSeparateChannels] = {};
        bool fixed[kSeparateChannels] = {};
        // A pass that does not end the loop has fixed at least one more ink, so m passes are
        // enough. An ink pushed out in the last pass is still held by the clamp below.
        for (int32_t pass = 0; pass < m; ++pass) {
            int32_t free[kSeparateChannels];
            int32_t n = 0;
            for (int32_t j = 0; j < m; ++j)
                if (!fixed[j])
                    free[n++] = j;
            // Cleared in each pass, because an ink fixed in an earlier one must get a step of 0.
            std::fill(stepValues, stepValues + kSeparateChannels, 0.0);
            if (n == 0)
                break;
            // Rows 0 to 2 are the Lab differences, row 3 the price of black and one row per free
            // ink the damping: 8 rows for four inks. Row 3 stays zero when black is absent or
            // fixed.
            const int32_t rows = 3 + 1 + n;
            double system[(3 + 1 + kSeparateChannels) * kSeparateChannels] = {};
            double wanted[3 + 1 + kSeparateChannels] = {};
            for (int32_t k = 0; k < 3; ++k) {
                for (int32_t i = 0; i < n; ++i)
                    system[k * n + i] = slope[k][free[i]];
                wanted[k] = -r[k];
            }
            for (int32_t i = 0; i < n; ++i) {
                if (free[i] == black) {
                    // Least squares squares each row, so the root is entered; the row then equals
                    // blackCost after the step.
                    system[3 * n + i] = std::sqrt(kBlackPrice);
                    wanted[3] = -std::sqrt(kBlackPrice) * (device.At(black) - start.At(black));
                }
                system[(4 + i) * n + i] = std::sqrt(kDamping);
            }
            double solved[kSeparateChannels] = {};
            // scratch_ is mutable work space shared by all calls on this object.
            HLLeastSquaresSolve(system, rows, n, wanted, solved, scratch_);
            bool pushedOut = false;
            for (int32_t i = 0; i < n; ++i) {
                const int32_t j = free[i];
                stepValues[j] = solved[i];
                // Only an ink already at its limit is fixed; one that would cross the limit during
                // the step is cut by the clamp.
                const bool atLow = device.At(j) <= HLColorTypeMin(deviceType_, j) && solved[i] < 0;
                const bool atHigh = device.At(j) >= HLColorTypeMax(deviceType_, j) && solved[i] > 0;
                if (atLow || atHigh) {
                    fixed[j] = true;
                    pushedOut = true;
                }
            }
            if (!pushedOut)
                break;
        }
        // The step, or a part of it where the whole overshoots.
        HLVector next;
        double rn[3];
        double nextError = 0, nextCost = cost;
        // Tries the whole step, then 1/2, 1/4 and 1/8, and takes the first that lowers the cost,
        // not the best of them.
        for (double part = 1; part >= kShortestStep; part /= 2) {
            next = device;
            for (int32_t j = 0; j < m; ++j)
                next[j] = std::clamp(device.At(j) + part * stepValues[j], HLColorTypeMin(deviceType_, j),
                                     HLColorTypeMax(deviceType_, j));
            // The total is checked after the clamp, and the error is measured on the scaled
            // values, so a step counts only with the inks it would really use.
            if (ceiling > 0 && HLIsInkColorType(deviceType_) && next.Sum() > ceiling)
                next = HLScaleToInkTotal(next, ceiling, false);
            nextError = residual(next, rn);
            nextCost = nextError + blackCost(next);
            if (nextCost < cost)
                break;
        }
        // None of the parts was better, so device and r stay as they are and the search ends.
        if (!(nextCost < cost))
            break;
        device = next;
        error = nextError;
        cost = nextCost;
        // The residual must move along with device: the slopes and the right-hand side of the next
        // round are taken from it.
        std::copy(rn, rn + 3, r);
    }
    return error < startError ? device : start;
}

// HLInvertCMYTrafo

HLInvertCMYTrafo::HLInvertCMYTrafo(HLColorType type) : HLDefaultColorTrafo(type, type) {}

HLInvertCMYTrafo::~HLInvertCMYTrafo() = default;

HLVector HLInvertCMYTrafo::DoTrafo(const HLVector& in)
{
    HLVector out = in;
    // Applied twice it gives the input back, 30 to 70 to 30. Data with fewer than three channels
    // comes out unchanged.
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
        // A value of 0 gives 255, 40 gives 153 and 100 gives 0. The result is not clamped, so
        // inputs outside 0-100 leave the range 0-255.
        for (int32_t i = 0; i < 3; ++i)
            out[i] = 255 - out.At(i) * 2.55;
    }
    return out;
}

int32_t HLCMYXToRGBXTrafo::GetChannelInfo(int32_t index)
{
    // The default is stored on the first read, and only while the base class still reports -1, so
    // a value set earlier is kept. Other indices go straight to the base class.
    if (index == 1 && HLTrafo::GetChannelInfo(1) == -1)
        SetChannelInfo(1, 0);
    return HLTrafo::GetChannelInfo(index);
}

// HLICCDeviceProfileLink

HLICCDeviceProfileLink::HLICCDeviceProfileLink() = default;

HLICCDeviceProfileLink::~HLICCDeviceProfileLink() = default;
