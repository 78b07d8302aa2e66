// The ink-mixing model of the profiler: its construction from the "MixInk..." options, the
// profile type "MergePrinter", the table step of the mix profiler and the conversion of extra
// inks into a device link.
#include <algorithm>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/HLToneChanges.h"
#include "HLColor/Spot/HLSpotColor.h"
#include "HLColor/Spot/HLSpotColorWorkflowTrafo.h"
#include "HLColor/Separation/HLColorSeparationBase.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLCore/HLError.h"
#include "HLIO/HLProgress.h"
#include "HLMath/HLTrafoList.h"
#include "Strandmere/Profiler/HLICCProfilePrtr.h"
#include "Strandmere/Profiler/StrandProfilerFilters.h"
#include "Strandmere/Profiler/StrandProfilerMergeLink.h"
#include "Strandmere/Profiler/StrandProfiler.h"

namespace StrandProfilerMixInkLocal {

// The tone correction bends the first ink beyond the reference's channels; a model whose inks
// all go through the reference has none to bend and keeps no correction.
void MixInkToneCorrection(HLMergeInk2ColorTrafo* model, HLTrafo* reference)
{
    // The count is taken against the model's own reference, not the one passed in, which may be
    // null. Six inks over a four-channel reference leave two to bend; four inks over it leave
    // none. Without a reference of its own the model counts 0 channels, so a single ink is enough.
    HLTrafo* own = model->GetRefTrafo();
    if (model->GetInkCount() > (own ? own->GetSrcDim() : 0))
        model->CalcToneCorrection(reference, -1, -1);
}

// Mode, opacity and curve type on every ink; the tone correction and the fit are worked out
// on unbent curves, so the curve correction is 0 until the end.
void MixInkSetInks(HLMergeInk2ColorTrafo* model, int32_t mode, double opacity, int32_t curveType)
{
    model->SetMixMode(-1, mode);
    model->SetOpacity(-1, opacity);
    model->SetCurveType(-1, curveType);
    model->SetCurveCorrection(-1, 0.0);
}

}  // namespace StrandProfilerMixInkLocal

// The two percentages come back as fractions, so a "MixInkOpacity" of 50 gives 0.5; mode and curve
// type stay whole numbers.
StrandProfiler::MixInkSettings StrandProfiler::GetMixInkSettings(bool storeDefaults)
{
    MixInkSettings settings;
    settings.mode = GetOption("MixInkMode", "0", storeDefaults).ToLong();
    settings.curveType = GetOption("MixInkCurveType", "0", storeDefaults).ToLong();
    settings.curveCorrection = GetOption("MixInkCurveCorrection", "0", storeDefaults).ToDouble() * 0.01;
    settings.opacity = GetOption("MixInkOpacity", "0", storeDefaults).ToDouble() * 0.01;
    return settings;
}

// For a model that SetUpInkModel has already given its inks and fitted: the settings go to the
// inks present and the tone correction looks at their count, so an earlier call would find nothing
// to work on. The curve correction comes last because MixInkSetInks resets it to 0.
void StrandProfiler::ApplyMixInkSettings(HLMergeInk2ColorTrafo* model, const MixInkSettings& settings)
{
    StrandProfilerMixInkLocal::MixInkSetInks(model, settings.mode, settings.opacity, settings.curveType);
    StrandProfilerMixInkLocal::MixInkToneCorrection(model, nullptr);
    model->SetCurveCorrection(-1, settings.curveCorrection);
}

// Adds the inks and fits them in separate steps, where SetUpInkModel does both at once, because
// here the tone correction has to come between them. The reference may be null; the model then
// mixes every channel itself. One reference for the caller.
HLMergeInk2ColorTrafo* StrandProfiler::CreateMixInkModel(HLTrafo* reference)
{
    const MixInkSettings settings = GetMixInkSettings(true);
    HLObjectPtr<HLMergeInk2ColorTrafo> model(new HLMergeInk2ColorTrafo(), true);
    model->SetRefTrafo(reference, false);
    HLMatrix device, measured;
    // Clears the model's inks before adding the chart's, so the settings for all inks must follow
    // it. It also fills both matrices with the prepared measurements, which the fit below uses in
    // place of the raw data.
    AddModelInks(model.GetPtr(), reference, device, measured);
    StrandProfilerMixInkLocal::MixInkSetInks(model.GetPtr(), settings.mode, settings.opacity, settings.curveType);
    // A curve type other than 0 is corrected without a reference and not fitted to the chart; only
    // type 0 gets both.
    if (settings.curveType != 0) {
        StrandProfilerMixInkLocal::MixInkToneCorrection(model.GetPtr(), nullptr);
    } else {
        // This is the profiler's own reference, looked up afresh; it need not be the transform the
        // model was built over, and it may be null.
        HLObjectPtr<HLTrafo> ref(GetReferenceTrafo(), true);
        StrandProfilerMixInkLocal::MixInkToneCorrection(model.GetPtr(), ref.GetPtr());
        FitInkModel(model.GetPtr(), device, measured);
    }
    model->SetCurveCorrection(-1, settings.curveCorrection);
    // The local pointer gives up its reference on return; this one keeps the model alive for the
    // caller.
    model->AddRef();
    return model.GetPtr();
}

void StrandProfiler::CalcMergePrinter(HLProgress* progress)
{
    HLObjectPtr<HLTrafo> reference(GetReferenceTrafo(), true);
    if (!reference.IsValid())
        HLRaise(ArgErr, "no reference profile", kSource, 1440);
    const MixInkSettings settings = GetMixInkSettings(false);
    HLObjectPtr<HLMergeInk2ColorTrafo> model(new HLMergeInk2ColorTrafo(), true);
    model->SetRefTrafo(reference.GetPtr(), false);
    SetUpInkModel(model.GetPtr(), reference.GetPtr());
    ApplyMixInkSettings(model.GetPtr(), settings);

    // The model is the device transform of this calculation only; the caller's comes back.
    StrandWithLentTrafo(deviceTrafo_, model.GetPtr(), [&] { CalcPrinter(progress); });
}

// Builds the model over the base transform and has the profile calculate its tables from it. The
// separation and the multicolour generation are handed over before CalcTags, which works with
// them.
void StrandMixProfiler::CalcPrinterTables(HLICCProfilePrtr* profile, HLProgress* progress)
{
    const MixInkSettings settings = GetMixInkSettings(true);
    // A profile's tables take untyped device values: the data name their type.
    HLObjectPtr<HLTrafo> base = baseTrafo_;
    // AddModelInks asks the base for the colour of its type's white, so an open type has to be
    // named first. Only the local pointer moves to the typed chain; baseTrafo_ stays as it was.
    if (base.IsValid() && base->GetSrcType() == 0) {
        const HLColorType type = dcsData_.GetColorType();
        HLObjectPtr<HLTrafo> entry(new HLDefaultColorTrafo(type, type), true);
        base.Set(new HLTrafoList(entry.GetPtr(), baseTrafo_.GetPtr()), true);
    }
    HLObjectPtr<HLMergeInk2ColorTrafo> model(new HLMergeInk2ColorTrafo(), true);
    model->SetRefTrafo(base.GetPtr(), false);
    SetUpInkModel(model.GetPtr(), base.GetPtr());
    ApplyMixInkSettings(model.GetPtr(), settings);

    const StrandGridSizes g = GetGridSizes(dcsData_.GetColorType());
    HLVector inkMax;
    double inkTotal = 0.0;
    HLObjectPtr<HLColorSeparationBase> separation(MakeSeparation(inkMax, inkTotal, 0, nullptr), true);
    profile->SetSeparation(separation.GetPtr(), false);
    profile->SetMultiColorGeneration(CreateMultiColorGeneration("0"), true);
    profile->CalcTags(model.GetPtr(), g.a2b[0], g.a2b[1], g.a2b[2], g.b2a[0], g.b2a[1], g.b2a[2], g.gamut,
                      HLMatrix(), progress);
}

// Turns each chart channel beyond the source's own into a spot colour built from its ramp, then
// makes the link from source, destination and these inks. The result is replaced only at the end,
// so a raise on the way leaves the earlier one.
void StrandProfiler::CalcMixInkConversion(HLProgress* progress)
{
    using namespace HLColorTypes;
    HLObjectPtr<HLICCProfile> source(GetRoleProfile("SrcProfile"), true);
    if (!source.IsValid())
        HLRaise(PtrInvalid, "no source profile", kSource, 1450);
    HLObjectPtr<HLICCProfile> destination(GetRoleProfile("DstProfile"), true);
    HLICCDeviceProfileLink link;
    SetProfileTags(&link);
    link.AddSequenceDescription();

    double opacity = GetOption("MixInkOpacity", "0", true).ToDouble() * 0.01;
    const int32_t conversion = GetOption("MixInkConversion", "0", true).ToLong();
    const int32_t optimize = GetOption("MixInkOptimize", "0", true).ToLong();
    // Without optimisation the opacity is kept at 1 % or more: an option of 0 becomes 0.01, while
    // 5 stays 0.05. With optimisation 0 is passed on.
    if (optimize == 0 && opacity <= 0.01)
        opacity = 0.01;

    const HLColorType deviceType = dcsData_.GetColorType();
    // A CMYK source makes this 4, so a six-channel chart yields channels 4 and 5 as extra inks.
    const int32_t first = HLColorTypeChannels(source->GetColorSpace());
    HLArray<HLSpotColor> inks;
    HLObjectPtr<HLColorLinearization> curves;
    HLObjectPtr<HLTrafo> reference;
    // Kept apart from the pointer because the lookup may find nothing, and a null must not start
    // it again for the next ink.
    bool referenceLooked = false;
    for (int32_t c = first; c < dcsData_.GetHeight(); ++c) {
        const HLArray<int32_t> ramp = HLFindChannelRamp(dcsData_, c, true);
        if (ramp.GetCount() == 0)
            HLRaise(NotFound, "no ramp of an extra ink", kSource, 1451);
        // The ramp's last patch is taken as the solid: 99.95 passes, 95 raises.
        if (dcsData_.Get(c, ramp[ramp.GetCount() - 1]) < 99.9)
            HLRaise(NotFound, "no solid of an extra ink", kSource, 1452);
        HLSpotColor ink;
        for (int32_t k = 0; k < ramp.GetCount(); ++k)
            ink.SetColorAtTone(dcsData_.Get(c, ramp[k]), pcsData_.GetCol(ramp[k]), false, -1);
        ink.SetOpacity(opacity);
        ink.SetConversion(conversion);
        inks.Add(ink);
        // The ink is already in the list, so this skips only the borrowed curve.
        if (ramp.GetCount() >= 3)
            continue;
        // Too few steps for a tone curve of its own: the reference's channel lends its curve.
        if (!referenceLooked) {
            reference.Set(GetReferenceTrafo(), true);
            referenceLooked = true;
        }
        // Without an ink reference the channel simply goes without a curve; that is no error.
        if (!reference.IsValid() || !HLIsInkColorType(reference->GetSrcType()))
            continue;
        const HLColorType refType = reference->GetSrcType();
        // A channel beyond the reference takes its last one: channel 5 over a four-channel
        // reference borrows from channel 3.
        const int32_t refChannel = std::min(c, reference->GetSrcDim() - 1);
        // Made on first need, so that null tells CalcMixInkLinkTables to leave the curve step out.
        if (!curves.IsValid())
            curves.Set(new HLColorLinearization(deviceType), true);
        // The curve is stored under the chart's channel c, though it is worked out on the
        // reference's channel.
        HLCalcBlendCurve(&curves->GetCurve(c), reference.GetPtr(), HLWhiteOfType(refType),
                         HLChannelPrimary(refType, refChannel), kLab);
    }
    CalcMixInkLinkTables(&link, source.GetPtr(), destination.GetPtr(), inks, curves.GetPtr(), progress);
    result_ = link;
}

void StrandProfiler::CalcMixInkLinkTables(HLICCDeviceProfileLink* link, HLICCProfile* source,
                                          HLICCProfile* destination, const HLArray<HLSpotColor>& inks,
                                          HLColorLinearization* curves, HLProgress* progress)
{
    using namespace HLColorTypes;
    const HLColorType sourceType = source->GetColorSpace();
    const StrandGridSizes g = GetGridSizes(sourceType);
    HLObjectPtr<HLSpotColorWorkflowTrafo> workflow(new HLSpotColorWorkflowTrafo(false), true);
    // A negative intent leaves the workflow with its own.
    const int32_t intent = GetRenderingOption(-1);
    if (intent >= 0)
        workflow->SetRenderingIntent(intent);
    workflow->Init(source, destination, inks, nullptr, false, nullptr, false);

    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    const bool rgb = sourceType == kRGB;
    // For an RGB source the chain starts from CMY plus the extra inks and turns to RGB here, ahead
    // of the workflow. The curve filter below is the counterpart that lets the finished table take
    // RGB; neither step works without the other.
    if (rgb)
        list->Append(new HLCMYXToRGBXTrafo(dcsData_.GetColorType()), true);
    if (curves)
        list->Append(curves, false);
    // Comes after the curves, so that the workflow receives tone values already corrected.
    list->Append(workflow.GetPtr(), false);
    link->SetA2B0FromTrafoLinearized(list.GetPtr(), 256, 256, g.a2b[0], true, progress);
    if (rgb) {
        HLFilterICCProfile filter;
        filter.SetProfile(link, false);
        filter.SetTrafo(new HLInvertCMYTrafo(dcsData_.GetColorType()), true);
        filter.FilterTagCurves(HLICCSig("A2B0"), true);
    }
    SetChannelInfoTags(link, destination, nullptr, true);
}
