// The ink-mixing model of the profiler: its construction from the "MixInk..." options, the
// profile type "MergePrinter", the table step of the mix profiler and the conversion of extra
// inks into a device link.
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/Separation/HLColorSeparationBase.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLCore/HLError.h"
#include "HLIO/HLProgress.h"
#include "HLMath/HLTrafoList.h"
#include "Strandmere/Profiler/HLICCProfilePrtr.h"
#include "Strandmere/Profiler/StrandProfiler.h"

namespace StrandProfilerMixInkLocal {

// The tone correction bends the first ink beyond the reference's channels; a model whose inks
// all go through the reference has none to bend and keeps no correction.
void MixInkToneCorrection(HLMergeInk2ColorTrafo* model, HLTrafo* reference)
{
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

StrandProfiler::MixInkSettings StrandProfiler::GetMixInkSettings(bool storeDefaults)
{
    MixInkSettings settings;
    settings.mode = GetOption("MixInkMode", "0", storeDefaults).ToLong();
    settings.curveType = GetOption("MixInkCurveType", "0", storeDefaults).ToLong();
    settings.curveCorrection = GetOption("MixInkCurveCorrection", "0", storeDefaults).ToDouble() * 0.01;
    settings.opacity = GetOption("MixInkOpacity", "0", storeDefaults).ToDouble() * 0.01;
    return settings;
}

void StrandProfiler::ApplyMixInkSettings(HLMergeInk2ColorTrafo* model, const MixInkSettings& settings)
{
    StrandProfilerMixInkLocal::MixInkSetInks(model, settings.mode, settings.opacity, settings.curveType);
    StrandProfilerMixInkLocal::MixInkToneCorrection(model, nullptr);
    model->SetCurveCorrection(-1, settings.curveCorrection);
}

HLMergeInk2ColorTrafo* StrandProfiler::CreateMixInkModel(HLTrafo* reference)
{
    const MixInkSettings settings = GetMixInkSettings(true);
    HLObjectPtr<HLMergeInk2ColorTrafo> model(new HLMergeInk2ColorTrafo(), true);
    model->SetRefTrafo(reference, false);
    HLMatrix device, measured;
    AddModelInks(model.GetPtr(), reference, device, measured);
    StrandProfilerMixInkLocal::MixInkSetInks(model.GetPtr(), settings.mode, settings.opacity, settings.curveType);
    if (settings.curveType != 0) {
        StrandProfilerMixInkLocal::MixInkToneCorrection(model.GetPtr(), nullptr);
    } else {
        HLObjectPtr<HLTrafo> ref(GetReferenceTrafo(), true);
        StrandProfilerMixInkLocal::MixInkToneCorrection(model.GetPtr(), ref.GetPtr());
        FitInkModel(model.GetPtr(), device, measured);
    }
    model->SetCurveCorrection(-1, settings.curveCorrection);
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
    const HLObjectPtr<HLTrafo> callers = deviceTrafo_;
    deviceTrafo_ = HLObjectPtr<HLTrafo>(model.GetPtr());
    try {
        CalcPrinter(progress);
    } catch (...) {
        deviceTrafo_ = callers;
        throw;
    }
    deviceTrafo_ = callers;
}

void StrandMixProfiler::CalcPrinterTables(HLICCProfilePrtr* profile, HLProgress* progress)
{
    const MixInkSettings settings = GetMixInkSettings(true);
    // A profile's tables take untyped device values: the data name their type.
    HLObjectPtr<HLTrafo> base = baseTrafo_;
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
