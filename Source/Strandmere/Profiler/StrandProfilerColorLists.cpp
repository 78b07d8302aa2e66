// The colour-list profile types: "NamedColors" turns a list of named colours into a
// named-colour profile, filling the missing side from a reference profile; "OptimizeColors"
// corrects the device values of a named-colour profile from measurements of their print;
// "TestchartColors" generates the device values of a test chart.
#include "Strandmere/Profiler/StrandProfilerColorLists.h"

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTools.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSimpleColorTrafos.h"
#include "HLColor/HLXYZRendering.h"
#include "HLColor/HLXYZTrafoBase.h"
#include "HLColor/ICC/HLICCLinkProfiles.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCTag.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/Separation/HLDeviceValueRefiner.h"
#include "HLColor/Spot/HLSpotColorOptimizer.h"
#include "HLColor/Utilities/HLTestChartGenerator.h"
#include "HLCore/HLError.h"
#include "HLIO/HLProgress.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLLink.h"
#include "Strandmere/Profiler/StrandProfiler.h"

namespace {

// Nearest device sample within a squared distance below 1, else -1.
int32_t ColorListMatch(const HLMatrix& device, const HLVector& value)
{
    // The distance is squared here, so a sample has to be closer than 1: 0.9 gives 0.81 and
    // matches, 1.0 does not.
    double distance = 0;
    const int32_t index = FindNearestColumn(device, value, &distance);
    return index >= 0 && distance * distance < 1 ? index : -1;
}

// The reference's transform for the intent; PtrInvalid when the profile has none.
HLTrafo* ColorListReferenceTrafo(HLICCProfile& reference, bool toPCS, int32_t intent)
{
    HLTrafo* trafo = nullptr;
    // A missing tag and a failed transform creation are swallowed so that they end in the same
    // PtrInvalid as a null result below; other errors pass through unchanged.
    try {
        trafo = toPCS ? reference.CreateDeviceToPCSTrafo(intent, kHLLinkNoTable, nullptr)
                      : reference.CreatePCSToDeviceTrafo(intent, kHLLinkNoTable, nullptr);
    } catch (const HLError& error) {
        if (error.GetCode() != MissingICCTag && error.GetCode() != TrafoCreationErr)
            throw;
    }
    if (!trafo)
        HLRaise(PtrInvalid, toPCS ? "reference without device-to-PCS transform"
                                  : "reference without PCS-to-device transform",
                StrandProfiler::kSource, 1911);
    return trafo;
}

int32_t ColorListEmbedFlags(StrandProfiler& profiler)
{
    // Only the bits 4 and 8 of the option reach the embedding: 13 gives 12, 3 gives 0.
    return profiler.GetOption("SaveProfilerData", "0", false).ToLong() & 12;
}

}  // namespace

void StrandSetUpColorListOptimizer(StrandProfiler& profiler, SpotColorOptimizer& optimizer, HLICCProfile* reference,
                                   int32_t intent)
{
    optimizer.SetProfile(reference, intent);
    const int32_t method = HLColorDifferenceMethodFromName(profiler.GetOption("OOGMethod", "dE00", true).GetCString());
    const double absolute = profiler.GetOption("ClipAbsTolerance", "2", true).ToDouble();
    const double relative = profiler.GetOption("ClipRelTolerance", "0.1", true).ToDouble();
    int32_t maxChannels = profiler.GetOption("MaxChannels", "0", false).ToLong();
    // A limit of 1, 2 or 3 is kept; 4 becomes 0, the same value as the option's default.
    if (maxChannels > 3)
        maxChannels = 0;
    optimizer.SetOptions(-1, method, absolute, relative, maxChannels, false, 0.0);
}

HLMatrix StrandPaperRelativeTargets(const HLMatrix& targets, int32_t intent, const HLVector& dstBlack,
                                    const HLVector& dstWhite, const HLVector& paperWhite)
{
    using namespace HLColorTypes;
    if (intent == 3 || intent == 18 || targets.GetWidth() == 0)
        return targets;
    HLObjectPtr<HLXYZTrafoBase> rendering(HLMakeXYZRenderingTrafo(intent, 0), true);
    if (!rendering.IsValid())
        HLRaise(ArgErr, "rendering intent", StrandProfiler::kSource, 1920);
    // The black is the same on both sides, so the two sides differ only in their white: the
    // destination's before, the paper's after.
    rendering->SetReferencePoints(dstBlack, dstWhite, dstBlack, paperWhite);
    HLMatrix moved(targets.GetHeight(), targets.GetWidth(), targets.GetColorType());
    for (int32_t i = 0; i < targets.GetWidth(); ++i) {
        const HLVector xyz = HLColorConvert(kXYZ, targets.GetCol(i));
        moved.SetCol(i, HLColorConvert(targets.GetColorType(), rendering->DoTrafo(xyz)));
    }
    return moved;
}

// Refines the device values of the source's named colours against measurements of their print.
// Three lists run side by side with one column per named colour: named holds the present device
// values, printed what they measured, aims what they should measure. The measurements are first
// brought to that layout, the aims are moved to the measured paper where the intent asks for it,
// and the refiner then works on all three with the destination transform.
void StrandProfiler::CalcOptimizeColors(HLProgress* progress)
{
    using namespace HLColorTypes;
    HLSubProgress sub(progress, 0.0, 1.0);
    HLObjectPtr<HLICCProfile> source(GetRoleProfile("SrcProfile"), true);
    HLObjectPtr<HLTrafo> destination(GetRoleTrafo("DstProfile", 3, 0), true);
    const int32_t method = HLColorDifferenceMethodFromName(GetOption("OOGMethod", "dE00", true).GetCString());
    const double limit = GetOption("OptimizationLimit", "0", false).ToDouble();
    const int32_t intent = GetRenderingOption(0);

    HLNamedColor2TypeTag* tag = nullptr;
    // Anything but a named-colour profile with a tag of this type leaves tag null and the chart
    // unfilled, which the width test below turns into ArgErr.
    if (source.IsValid() && source->GetDeviceClass() == HLICCSig("nmcl")) {
        if (HLICCTag* found = source->FindTag(HLICCSig("ncl2"), false))
            tag = static_cast<HLNamedColor2TypeTag*>(found->DynamicCast("HLNamedColor2TypeTag"));
    }
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    if (tag)
        tag->ToColorChart(chart.GetPtr());
    const HLMatrix named = chart->GetData(kDeviceClass);
    const HLMatrix targets = chart->GetData(kCIEClass);
    if (!destination.IsValid() || named.GetWidth() == 0 || targets.GetWidth() != named.GetWidth())
        HLRaise(ArgErr, "no destination or no named colours to optimise", kSource, 1901);

    // Measurements of the printed named colours: in the list's order when the profiler has no
    // device values of its own, else matched by device value; a colour without a match keeps
    // its target as measurement.
    HLMatrix device = named;
    HLMatrix measured = targets;
    // List order is used only when both counts agree, since column i of the measurements then
    // stands for named colour i.
    if (dcsData_.GetWidth() == 0 && pcsData_.GetWidth() == named.GetWidth()) {
        measured = pcsData_;
    } else {
        for (int32_t i = 0; i < named.GetWidth(); ++i) {
            const int32_t match = ColorListMatch(dcsData_, named.GetCol(i));
            // The index comes from the device values, so it is checked against the measurements,
            // which may have fewer columns.
            if (match >= 0 && match < pcsData_.GetWidth())
                measured.SetCol(i, HLColorConvert(targets.GetColorType(), pcsData_.GetCol(match)));
        }
    }
    HLMatrix adaptation;
    PrepareMeasurements(device, measured, adaptation, nullptr);
    // The preparation merges colours of one device value; each named colour takes the
    // prepared measurement of its device value then.
    HLMatrix printed = measured;
    // If two of 10 named colours share a device value and are merged, 9 prepared columns remain;
    // printed is spread out to 10 again so that column i belongs to named colour i.
    if (device.GetWidth() != named.GetWidth()) {
        printed = HLMatrix(measured.GetHeight(), named.GetWidth(), measured.GetColorType());
        for (int32_t i = 0; i < named.GetWidth(); ++i) {
            const int32_t match = FindNearestColumn(device, named.GetCol(i), nullptr);
            if (match < 0)
                HLRaise(DimMismatch, "no prepared measurement", kSource, 1902);
            printed.SetCol(i, measured.GetCol(match));
        }
    }

    HLMatrix aims = targets;
    if (intent != 3 && intent != 18) {
        HLVector dstBlack, dstWhite;
        HLObjectPtr<HLICCProfile> dstProfile(GetRoleProfile("DstProfile"), true);
        if (dstProfile.IsValid()) {
            dstBlack = dstProfile->GetBlackPoint(false);
            dstWhite = dstProfile->GetWhitePoint(false);
        } else {
            const HLColorType type = destination->GetSrcType();
            dstBlack = destination->DoTrafo(HLBlackOfType(type, 0));
            dstWhite = destination->DoTrafo(HLWhiteOfType(type));
        }
        // Without a measured patch near the device white the destination's white serves as paper
        // white, and both sides of the rendering then get the same reference points.
        HLVector paperWhite = dstWhite;
        const int32_t white = ColorListMatch(device, HLWhiteOfType(device.GetColorType()));
        if (white >= 0 && white < measured.GetWidth())
            paperWhite = measured.GetCol(white);
        aims = StrandPaperRelativeTargets(targets, intent, dstBlack, dstWhite, paperWhite);
    }

    HLDeviceValueRefiner refiner(method, limit);
    HLMatrix refined = refiner.Refine(destination.GetPtr(), named, printed, aims, nullptr, &sub);
    refined.SetColorType(named.GetColorType());
    chart->AddData(refined);

    HLICCProfileAuto profile;
    // The prepared values are embedded, not the refined ones: device and measured belong together
    // column by column, while the refined values have no measurements yet.
    EmbedMeasurementData(&profile, device, measured, ColorListEmbedFlags(*this));
    SetProfileTags(&profile);
    sub.SetProgress(1.0);
    HLSetProfileNamedColors(&profile, chart.GetPtr());
    // Assigned last, so an error raised earlier in this method leaves result_ as it was.
    result_ = profile;
}

// Works on local copies of the two sides and computes at most one of them: measured colours from
// device values, or device values from measured colours as CalculateDCSMode says. A side computed
// from the reference is also written back to the member data. With both sides given, or without a
// reference, the chart takes what is there.
void StrandProfiler::CalcNamedColors(HLProgress*)
{
    using namespace HLColorTypes;
    const int32_t intent = GetRenderingOption(3);
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    // Data given as data sets come without a text: their colours are named by number.
    HLString text = GetOption("DCSData", HLString(), false);
    if (text.IsEmpty())
        text = GetOption("PCSData", HLString(), false);
    if (!text.IsEmpty())
        chart->ReadText(text, 0);
    HLMatrix device(dcsData_);
    HLMatrix measured(pcsData_);

    HLObjectPtr<HLICCProfile> reference(GetRoleProfile("RefProfile"), true);
    if (device.GetWidth() > 0 && measured.GetWidth() == 0 && reference.IsValid()) {
        HLObjectPtr<HLTrafo> toPCS(ColorListReferenceTrafo(*reference.GetPtr(), true, intent), true);
        measured = toPCS->DoTrafoMatrix(device, nullptr);
        // Stored before the Lab conversion below, so pcsData_ keeps the colour type the transform
        // delivered.
        pcsData_ = measured;
    } else if (device.GetWidth() == 0 && measured.GetWidth() > 0 && reference.IsValid()) {
        const int32_t mode = GetOption("CalculateDCSMode", "0", true).ToLong();
        // Mode 0 leaves the device side empty, 1 uses the reference's own PCS-to-device transform,
        // 2 uses the spot-colour optimiser; other numbers raise ArgErr before dcsData_ is touched.
        if (mode == 1) {
            HLObjectPtr<HLTrafo> toDevice(ColorListReferenceTrafo(*reference.GetPtr(), false, intent), true);
            device = toDevice->DoTrafoMatrix(measured, nullptr);
        } else if (mode == 2) {
            HLObjectPtr<SpotColorOptimizer> optimizer(new SpotColorOptimizer(), true);
            StrandSetUpColorListOptimizer(*this, *optimizer.GetPtr(), reference.GetPtr(), intent);
            device = optimizer->DoTrafoMatrix(measured, nullptr);
        } else if (mode != 0) {
            HLRaise(ArgErr, "CalculateDCSMode", kSource, 1913);
        }
        if (mode != 0) {
            // A result whose type names no device colours takes the reference's colour space as
            // its type before it is stored and added to the chart.
            if (!HLIsDeviceColorType(device.GetColorType()))
                device.SetColorType(reference->GetColorSpace());
            dcsData_ = device;
        }
    }

    if (measured.GetWidth() > 0 && measured.GetColorType() != kLab)
        measured = HLColorConvertMatrix(kLab, measured);
    if (device.GetWidth() > 0)
        chart->AddData(device, true);
    if (measured.GetWidth() > 0)
        chart->AddData(measured, true);
    HLICCProfileAuto profile;
    HLSetProfileNamedColors(&profile, chart.GetPtr());
    SetProfileTags(&profile);
    result_ = profile;
}

void StrandProfiler::CalcTestchartColors(HLProgress*)
{
    HLMatrix device(dcsData_);
    HLMatrix measured(pcsData_);
    HLColorType type = device.GetColorType();
    // Samples with a device type decide the chart's colour type; the option counts only when they
    // have none.
    if (!HLIsDeviceColorType(type))
        type = HLColorTypeFromName(GetOption("DCSDataType", "CMYK", true));

    HLObjectPtr<HLColorOrderTrafo> order(CreateChannelOrderTrafo(), true);
    // The samples go through the inverted channel order before the generator, and the generated
    // values through the forward one after it. The second Invert restores the forward direction;
    // without it the patches would be reordered the wrong way.
    if (order.IsValid() && device.GetWidth() > 0) {
        order->Invert();
        device = order->DoTrafoMatrix(device, nullptr);
        order->Invert();
    }
    HLTestChartGenerator generator(device, measured);
    generator.SetInkLimit(GetOption("InkTotal", "400", true).ToDouble());
    HLMatrix chartValues = generator.Generate(type, GetOption("MinPatchCount", "0", false).ToLong(),
                                              GetOption("MaxPatchCount", "0", false).ToLong());
    if (order.IsValid())
        chartValues = order->DoTrafoMatrix(chartValues, nullptr);

    const HLString ordering = GetOption("Order", HLString(), false);
    if (ordering.CompareNoCase("Random") == 0) {
        int32_t length = 0;
        // The copy gives the reordering a source of its own while chartValues itself is passed as
        // the matrix to change. Any text in Order other than the two tested here leaves the
        // patches as generated.
        HLReorderChart(chartValues, HLMatrix(chartValues), length, 10, nullptr);
    } else if (ordering.CompareNoCase("Strips") == 0) {
        int32_t length = GetOption("StripLength", "20", true).ToLong();
        HLReorderChart(chartValues, HLMatrix(chartValues), length, 11, nullptr);
    }

    HLICCProfileAuto profile;
    EmbedMeasurementData(&profile, chartValues, HLMatrix(), ColorListEmbedFlags(*this));
    SetProfileTags(&profile);
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    chart->AddData(chartValues);
    HLSetProfileNamedColors(&profile, chart.GetPtr());
    result_ = profile;
}
