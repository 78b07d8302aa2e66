// The link-profile exports: a device link between two profile or measurement files, written as
// a device-link profile or handed out as a transform handle, and a device-link profile that
// corrects a print from its measurements.
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLColor/Separation/HLDeviceLinkTrafo.h"
#include "HLColor/Separation/HLDeviceValueRefiner.h"
#include "HLCore/HLError.h"
#include "HLIO/HLGlobalData.h"
#include "HLIO/HLProgress.h"
#include "Strandmere/HLExport.h"
#include "Strandmere/HLStrandmere.h"
#include "Strandmere/Profiler/HLExportFrame.h"
#include "Strandmere/Profiler/StrandProfilerFilters.h"
#include "Strandmere/Profiler/StrandProfilerLinearization.h"

namespace StrandmereLinkProfilesLocal {

constexpr const char* kSource = "StrandmereLinkProfiles";
constexpr int32_t kTableEntries = 256;
// The device-to-PCS transforms of the corrected link: absolute intent, exact chains.
constexpr int32_t kAbsoluteIntent = 3;
constexpr int32_t kExactChain = -3;
constexpr int32_t kCorrectionMode = 3;
constexpr int32_t kInterpolationChart = 16;

const HLFileSpec& Spec(HLFileSpecRef spec)
{
    return *static_cast<const HLFileSpec*>(spec);
}

// The link between the copies of the two files (profiles or charts), built; one reference for
// the caller.
HLDeviceLinkTrafo* LinkFromFiles(HLFileSpecRef source, HLFileSpecRef destination, int32_t intent, int32_t method)
{
    return HLNewDeviceLink(HLCopyFileSpec(Spec(source)), HLCopyFileSpec(Spec(destination)), intent, method);
}

// The link profile of the transform under the output file's name and the engine's copyright,
// written to the file.
void WriteLinkProfile(const HLFileSpec& output, HLTrafo* trafo, int32_t intent, int32_t gridPoints,
                      HLProgress* progress)
{
    HLICCDeviceProfileLink link;
    link.SetDescription(output.GetFileName());
    link.SetCopyright(HLGetGlobalString("ProfileCopyright", HLGetDefaultCopyrightText(), true));
    link.AddSequenceDescription();
    link.SetRenderingIntent(intent);
    link.SetA2B0FromTrafoLinearized(trafo, kTableEntries, kTableEntries, gridPoints, false, progress);
    link.WriteToFile(output, 0, true, true);
}

// The device-to-PCS transform of the profile file, its device side typed as the profile's colour
// space; one reference for the caller.
HLTrafo* ReadProfileTrafo(HLFileSpecRef spec)
{
    HLICCProfile profile;
    profile.ReadFromFile(HLCopyFileSpec(Spec(spec)), 2);
    HLObjectPtr<HLTrafo> trafo(profile.CreateDeviceToPCSTrafo(kAbsoluteIntent, kExactChain, nullptr), true);
    if (!trafo.IsValid())
        HLRaise(TrafoCreationErr, nullptr, kSource, 2040);
    return StrandTypedInput(trafo.GetPtr(), profile.GetColorSpace());
}

}  // namespace StrandmereLinkProfilesLocal

HL_EXPORT int32_t HLLinkProfiles2Trafo(HLTrafoRef* trafo, HLFileSpecRef source, HLFileSpecRef destination,
                                       int32_t intent, int32_t method)
{
    using namespace StrandmereLinkProfilesLocal;
    if (!source)
        return HLExportArgErr(kSource, 2010);
    if (!destination)
        return HLExportArgErr(kSource, 2011);
    if (!trafo)
        return HLExportArgErr(kSource, 2012);
    *trafo = nullptr;
    return HLExportResult([&] {
        HLObjectPtr<HLDeviceLinkTrafo> link(LinkFromFiles(source, destination, intent, method), true);
        HLSMXTrafo* handle = HLNewSMXTrafo(link.GetPtr(), false);
        if (!handle)
            HLRaise(MemFullErr, nullptr, kSource, 2015);
        *trafo = handle;
    });
}

HL_EXPORT int32_t HLLinkProfiles(HLFileSpecRef output, HLFileSpecRef source, HLFileSpecRef destination,
                                 int32_t gridPoints, int32_t intent, int32_t method, HLProgressProc progress,
                                 int32_t user)
{
    using namespace StrandmereLinkProfilesLocal;
    if (!source)
        return HLExportArgErr(kSource, 2020);
    if (!destination)
        return HLExportArgErr(kSource, 2021);
    if (!output)
        return HLExportArgErr(kSource, 2022);
    return HLExportResult([&] {
        HLCallBackProgress callBack(progress, user);
        HLSubProgress sub(&callBack, 0, 1);
        const HLFileSpec file = HLCopyFileSpec(Spec(output));
        HLObjectPtr<HLTrafo> trafo(LinkFromFiles(source, destination, intent, method), true);
        // A CMYK link of a separating method is smoothed through a model of its answers on the
        // interpolation chart.
        if (trafo->GetSrcType() == HLColorTypes::kCMYK && method > 0) {
            sub.SetRange(sub.GetProgress(), 0.5);
            const HLMatrix chart = HLGetPredefinedColorChart(kInterpolationChart, nullptr);
            const HLMatrix answers = trafo->DoTrafoMatrix(chart, &sub);
            trafo.Set(HLMakeSampleTrafo(chart, answers, 0, 0, nullptr), true);
            sub.SetRange(sub.GetProgress(), 1.0);
        }
        WriteLinkProfile(file, trafo.GetPtr(), intent, gridPoints, &sub);
    });
}

HL_EXPORT int32_t HLLinkProfilesEx(HLFileSpecRef output, HLFileSpecRef source, HLFileSpecRef destination,
                                   int32_t count, const HLVectorDataSet* set1, const HLVectorDataSet* set2,
                                   const HLVectorDataSet* set3, int32_t gridPoints, int32_t mode,
                                   HLProgressProc progress, int32_t user)
{
    using namespace StrandmereLinkProfilesLocal;
    if (!source)
        return HLExportArgErr(kSource, 2030);
    if (!destination)
        return HLExportArgErr(kSource, 2031);
    if (!output)
        return HLExportArgErr(kSource, 2032);
    if (mode != kCorrectionMode)
        return HLExportArgErr(kSource, 2033);
    return HLExportResult([&] {
        HLCallBackProgress callBack(progress, user);
        HLSubProgress sub(&callBack, 0, 1);
        const HLFileSpec file = HLCopyFileSpec(Spec(output));
        HLObjectPtr<HLTrafo> sourceModel(ReadProfileTrafo(source), true);
        HLObjectPtr<HLTrafo> model(ReadProfileTrafo(destination), true);
        const HLMatrix printed = HLDataSetToMatrix(count, set1);
        const HLMatrix reprinted = HLDataSetToMatrix(count, set2);
        const HLMatrix measured = HLDataSetToMatrix(count, set3);
        const HLMatrix targets = sourceModel->DoTrafoMatrix(printed, nullptr);
        sub.SetRange(sub.GetProgress(), 0.7);
        const HLDeviceLinkOptimizer optimizer(kDeltaPerceptual, 0);
        HLObjectPtr<HLTrafo> chain(
            optimizer.CorrectFromMeasurements(model.GetPtr(), printed, reprinted, measured, targets, &sub), true);
        sub.SetRange(sub.GetProgress(), 1.0);
        WriteLinkProfile(file, chain.GetPtr(), kAbsoluteIntent, gridPoints, &sub);
    });
}
