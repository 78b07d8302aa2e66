// The printer road: the reference-profile model, the separation and gamut-mapping settings handed
// to the printer profile object, and the tables it computes from them.
#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLColor/HLSimpleColorTrafos.h"
#include "HLColor/HLWhitePointTools.h"
#include "HLColor/HLXYZRendering.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfileFilters.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLColor/ICC/HLICCReferenceProfile.h"
#include "HLColor/Separation/HLColorSeparationBase.h"
#include "HLColor/HLColorTools.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFile.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLTrafoList.h"
#include "HLIO/HLFileServices.h"
#include "HLIO/HLProgress.h"
#include "HLTools/HLPhaseClock.h"
#include "Strandmere/Profiler/HLICCProfilePrtr.h"
#include "Strandmere/Profiler/HLExportFrame.h"
#include "Strandmere/Profiler/StrandProfiler.h"

namespace StrandProfilerPrinterLocal {

// Option value that says the role's profile is held as an object, not named by a path.
// EmbedRoleProfile then looks it up through RoleField.
constexpr const char* kObjectMarker = "HLICCProfileRef";
// The intent code of "GamutCompression", whose perceptual rendering needs a reference gamut.
constexpr int32_t kGamutCompressionIntent = 13;
constexpr int32_t kChartCMYK = 31;
constexpr int32_t kChartRGB = 4;

// 100 / (100 + c) compresses the chroma, (100 - c) / 100 for negative c expands it.
double PrinterChromaFactor(int32_t c)
{
    // A setting of 25 gives 0.8, -25 gives 1.25, and 0 gives 1, which leaves the chroma alone. The
    // two branches meet at 0, and the divisor is never below 100.
    return c >= 0 ? 100.0 / (100.0 + c) : (100.0 - c) / 100.0;
}

int32_t PrinterOOGMethod(const HLString& text)
{
    return HLColorDifferenceMethodFromName(text.GetCString());
}

// A text counts as a file when its path has a file name and the file's type is not 0. A plain
// keyword is thereby told apart from a path.
bool PrinterNamesProfileFile(const HLString& value)
{
    if (value.IsEmpty())
        return false;
    HLFileSpec spec;
    spec.SetPath(HLPathText(value));
    return spec.HasFileName() && spec.GetFileType() != 0;
}

// Keys of a reference profile's 'Info' tag that belong to the calculation that made it: the
// profiles, files and displays it named would be taken as this calculation's own.
bool PrinterInfoKeySkipped(const HLString& key, const HLString& value)
{
    static const char* const kKeys[] = {"SrcProfile",     "DstProfile",     "RefProfile",     "AbstProfile",
                                        "Src2DstProfile", "Dst2DstProfile", "DLMergeProfile", "RefGamutProfile",
                                        "SaveProfiles",   "MntrID",         "MultiColorGeneration"};
    for (const char* skipped : kKeys)
        if (key == skipped)
            return true;
    // This key is skipped only when its value points to a profile. A named or numeric setting such
    // as "GCR2" does not depend on the earlier calculation's files and is taken over.
    if (key == "BlackGeneration")
        return value.Find("Profile") >= 0 || PrinterNamesProfileFile(value);
    return false;
}

}  // namespace StrandProfilerPrinterLocal

// The profile is built in a local object and copied to result_ only at the end, so a calculation
// that throws leaves the previous result in place.
void StrandProfiler::CalcPrinter(HLProgress* progress)
{
    HLICCProfilePrtr printer;
    // A model made from the reference profile serves this calculation only; a transform the
    // caller set stays for the next one.
    const bool referenceRoad = !deviceTrafo_.IsValid();
    try {
        if (referenceRoad) {
            HLObjectPtr<HLTrafo> reference(GetReferenceTrafo(), true);
            if (reference.IsValid()) {
                // The merge must come before the model is made: MakeReferenceModel reads options
                // such as MeasurementScaling, which the reference's info may have just supplied.
                MergeReferenceInfo();
                deviceTrafo_.Set(MakeReferenceModel(reference.GetPtr()), true);
            }
        }
        SetProfileTags(&printer);
        CalcPrinterTables(&printer, progress);
        // Runs after the tables are computed, because with no reference and no transform given, a
        // missing channel colour may be worked out through the profile's own tables.
        SetChannelInfoTags(&printer, nullptr, nullptr, false);
        EmbedRefGamutProfile(&printer);
    } catch (...) {
        // Without this reset the next calculation would find a valid deviceTrafo_, take it for one
        // the caller set and ignore its own reference profile.
        if (referenceRoad)
            deviceTrafo_ = HLObjectPtr<HLTrafo>();
        throw;
    }
    if (referenceRoad)
        deviceTrafo_ = HLObjectPtr<HLTrafo>();
    result_ = printer;
}

// Returns null when the role yields no transform; otherwise the caller owns one reference and must
// release it, as CalcPrinter does through its pointer.
HLTrafo* StrandProfiler::GetReferenceTrafo()
{
    // A profile that holds no device values and their colours is refused before a model is made.
    HLObjectPtr<HLICCProfile> profile(GetRoleProfile("RefProfile"), true);
    if (profile.IsValid())
        HLCheckDeviceReference(*profile);
    HLObjectPtr<HLTrafo> reference(GetRoleTrafo("RefProfile", 3, -3), true);
    if (!reference.IsValid() || reference->GetSrcType() != 0) {
        // The local pointer drops its reference on return, so one is added for the caller.
        if (reference.IsValid())
            reference->AddRef();
        return reference.GetPtr();
    }
    // A profile's tables take untyped device values: its header names their type.
    const HLColorType type = profile.IsValid() ? profile->GetColorSpace() : dcsData_.GetColorType();
    // Source and destination type are the same, so this step changes no values. It heads the list
    // to give the whole chain a source type, which MakeReferenceModel and the grid sizes later ask
    // for.
    HLObjectPtr<HLTrafo> entry(new HLDefaultColorTrafo(type, type), true);
    return new HLTrafoList(entry.GetPtr(), reference.GetPtr());
}

void StrandProfiler::MergeReferenceInfo()
{
    using namespace StrandProfilerPrinterLocal;
    try {
        HLObjectPtr<HLICCProfile> reference(GetRoleProfile("RefProfile"), true);
        if (!reference.IsValid())
            return;
        const HLDataBase info = HLReadProfileInfoTag(reference.GetPtr());
        for (int32_t i = 0; i < info.GetCount(); ++i) {
            const HLString key = info.GetKeyAt(i);
            const HLString value = info.GetValueAt(i);
            // The caller's options win: a key that is already present is not replaced, even if its
            // value is empty.
            if (key.IsEmpty() || options_.IndexOf(key) >= 0 || PrinterInfoKeySkipped(key, value))
                continue;
            options_.SetString(key, value);
        }
    } catch (const HLError&) {
        // The reference's options are a convenience; the calculation goes on with the caller's.
    }
}

// Adapts the reference to the current measurements. Without MeasurementScaling the measured
// samples correct it; with scaling only its white is moved to the measured paper. The caller
// receives its own reference to the result.
HLTrafo* StrandProfiler::MakeReferenceModel(HLTrafo* reference)
{
    using namespace HLColorTypes;
    if (!reference)
        HLRaise(PtrInvalid, nullptr, kSource, 1701);
    // Copies, since the brightener correction and the added test colours must not change the
    // stored measurements.
    HLMatrix device(dcsData_);
    HLMatrix measured(pcsData_);
    const int32_t correction = GetOption("MeasurementCorrection", "0", false).ToLong();
    const HLString scaling = GetOption("MeasurementScaling", HLString(), false);
    CorrectBrightener(device, measured);

    HLObjectPtr<HLTrafo> model;
    if (scaling.IsEmpty()) {
        HLObjectPtr<HLTrafo> corrected(HLMakeSampleCorrectionTrafo(reference, device, measured), true);
        if (!corrected.IsValid())
            HLRaise(PtrInvalid, nullptr, kSource, 1702);
        // Up to five channels the corrected transform serves directly. Above that, for example
        // with six inks, its colours for a set of test values are appended to the measurements and
        // a sample model is fitted to both.
        if (corrected->GetSrcDim() <= 5) {
            model = corrected;
        } else {
            const HLMatrix testDevice = HLMakeTestColors(corrected.GetPtr(), 0);
            HLAppendColorData(device, measured, testDevice, corrected->DoTrafoMatrix(testDevice, nullptr));
            model.Set(HLMakeSampleTrafo(device, measured, 0x807, 0, nullptr), true);
        }
    } else {
        // The scaling text must contain one of these two numbers; other non-empty text is refused
        // rather than ignored.
        if (scaling.Find("13655") < 0 && scaling.Find("15339") < 0)
            HLRaise(ArgErr, "MeasurementScaling", kSource, 1703);
        const HLColorType source = reference->GetSrcType();
        const HLMatrix corners = reference->DoTrafoMatrix(HLGenerateGridChart(source, 2), nullptr);
        // Only the black found here is used. The white comes from the device white itself, a few
        // lines below, not from the lightest corner.
        HLVector black, lightest;
        HLFindWhiteAndBlack(corners, black, lightest);
        const HLVector referencePaper = reference->DoTrafo(HLWhiteOfType(source));
        double distance = 0;
        // The paper is the sample nearest to the device white. The squared distance may be at most
        // 0.1, that is a distance of about 0.316; beyond that the chart holds no usable paper
        // patch.
        const int32_t paper = FindNearestColumn(device, HLWhiteOfType(device.GetColorType()), &distance);
        if (paper < 0 || distance * distance > 0.1)
            HLRaise(ArgErr, "no paper white in the data", kSource, 1704);
        HLObjectPtr<HLXYZTrafoBase> rescale(HLMakeXYZRenderingTrafo(0, 1), true);
        if (!rescale.IsValid())
            HLRaise(MemFullErr, nullptr, kSource, 1705);
        // The same black stands on both sides, so dark colours keep their place while the
        // reference's paper is moved to the measured one.
        rescale->SetReferencePoints(black, referencePaper, black, measured.GetCol(paper));
        model.Set(new HLTrafoList(reference, rescale.GetPtr()), true);
    }

    const int32_t channels = dcsData_.GetHeight();
    // The model is sampled on a predefined chart and fitted anew. Charts are chosen for three and
    // four channels only; with other channel counts the model stays as it is, whatever the option
    // says.
    if (correction != 0 && (channels == 3 || channels == 4)) {
        const HLMatrix chart = HLColorConvertMatrix(
            dcsData_.GetColorType(),
            HLGetPredefinedColorChart(channels == 4 ? StrandProfilerPrinterLocal::kChartCMYK
                                                    : StrandProfilerPrinterLocal::kChartRGB,
                                      nullptr));
        const HLMatrix colors = model->DoTrafoMatrix(chart, nullptr);
        model.Set(HLMakeSampleTrafo(chart, colors, 0xa03, 0, nullptr), true);
        if (!model.IsValid())
            HLRaise(PtrInvalid, nullptr, kSource, 1706);
    }
    // Balances the release by the local pointer, as in GetReferenceTrafo.
    model->AddRef();
    return model.GetPtr();
}

void StrandProfiler::EmbedRefGamutProfile(HLICCProfile* profile)
{
    // Only bit 0 asks for this profile: a value of 3 embeds it, 2 does not.
    if ((GetOption("SaveProfiles", HLString(), false).ToLong() & 1) == 0)
        return;
    EmbedRoleProfile(profile, "RefGamutProfile", HLICCSig("PSRC"));
}

// Stores the role's profile as a data tag, from memory or from its file. An unset role, or a
// marker with no object behind it, adds nothing; a file that cannot be found is an error.
void StrandProfiler::EmbedRoleProfile(HLICCProfile* profile, const HLString& role, uint32_t signature)
{
    using namespace StrandProfilerPrinterLocal;
    const HLString value = GetOption(role, HLString(), false);
    if (value.IsEmpty())
        return;
    if (value == kObjectMarker) {
        HLObjectPtr<HLICCProfile>* field = RoleField(role);
        HLICCProfile* object = field ? field->GetPtr() : nullptr;
        if (!object)
            return;
        // A profile held as an object may have no file, so it is written to a buffer and the tag
        // is filled from that.
        HLObjectPtr<HLBuffer> bytes(new HLBuffer(), true);
        object->Write(bytes.GetPtr(), 0, true, true);
        HLObjectPtr<HLDataTag> tag(new HLDataTag(signature), true);
        tag->SetFromBuffer(bytes.GetPtr());
        profile->AddTag(tag.GetPtr(), false);
        return;
    }
    // The file as the role finds it, in the colour folders too; only a file that reads as a
    // profile is embedded.
    HLFileSpec spec;
    if (!GetRoleProfileSpec(role, spec))
        HLRaise(FileNotOpen, role.GetCString(), kSource, 1710);
    // Read only as a test, so that a file that does not parse stops the embedding. The tag itself
    // is filled from the file.
    HLObjectPtr<HLICCProfile> check(new HLICCProfile(), true);
    check->ReadFromFile(spec, 1);
    profile->SetDataTagFromFile(signature, spec);
}

// Gathers the settings without storing defaults, so an option the caller did not set stays unset.
StrandProfiler::PrinterRendering StrandProfiler::GetPrinterRendering()
{
    using namespace StrandProfilerPrinterLocal;
    const auto integer = [this](const char* key, const char* def) { return GetOption(key, def, false).ToLong(); };
    PrinterRendering r{};
    r.perceptual1 = integer("PerceptualCompression", "0");
    r.perceptual2 = integer("PerceptualCompression2", "0");
    r.perceptualChroma = PrinterChromaFactor(integer("PerceptualChromaCompression", "0"));
    r.saturation1 = integer("SaturationCompression", "0");
    r.saturation2 = integer("SaturationCompression2", "0");
    r.saturationChroma = PrinterChromaFactor(integer("SaturationChromaCompression", "0"));
    r.oogMethods[0] = PrinterOOGMethod(GetOption("OOGMethod", "-1", false));
    r.oogMethods[1] = PrinterOOGMethod(GetOption("OOGMethod1", "-1", false));
    r.oogMethods[2] = PrinterOOGMethod(GetOption("OOGMethod2", "-1", false));
    // Merge factors are percentages: 50 becomes a weight of 0.5.
    r.perceptualWeight = GetOption("PerceptualCompressionMergeFactor", "0", false).ToDouble() * 0.01;
    r.saturationWeight = GetOption("SaturationCompressionMergeFactor", "0", false).ToDouble() * 0.01;
    return r;
}

void StrandProfiler::SetPrinterRendering(HLICCProfilePrtr* profile)
{
    using namespace StrandProfilerPrinterLocal;
    const PrinterRendering r = GetPrinterRendering();
    HLTrafo* refGamut = nullptr;
    // The reference gamut is loaded only if one of the two perceptual intents is 13. In all other
    // cases null is set, and the RefGamutProfile role is not consulted.
    if (r.perceptual1 == kGamutCompressionIntent || r.perceptual2 == kGamutCompressionIntent)
        refGamut = GetRoleTrafo("RefGamutProfile", 1, -3);
    profile->SetRefGamutTrafo(refGamut, true);
    profile->SetPerceptualCompression(r.perceptual1, r.perceptualChroma, r.perceptual2, r.perceptualWeight);
    profile->SetSaturationCompression(r.saturation1, r.saturationChroma, r.saturation2, r.saturationWeight);
    profile->SetOOGMethods(r.oogMethods[0], r.oogMethods[1], r.oogMethods[2]);
}

// Renames a four-channel profile to the generic "4CLR" when nothing shows that its channels are
// CMYK: no separation, no DCSDataType of "CMYK" and no CMYK reference profile. Any one of these
// keeps the CMYK label.
void StrandProfiler::LabelPrinterColorSpace(HLICCProfilePrtr* profile, HLColorTrafo* separation)
{
    if (separation || profile->GetColorSpace() != HLICCSig("CMYK"))
        return;
    if (!(GetOption("DCSDataType", HLString(), false) == "CMYK") && !ReferenceIsCMYK())
        profile->GetHeader()->colorSpace = HLICCSig("4CLR");
}

bool StrandProfiler::ReferenceIsCMYK()
{
    HLObjectPtr<HLICCProfile> reference(GetRoleProfile("RefProfile"), true);
    return reference.IsValid() && reference->GetColorSpace() == HLColorTypes::kCMYK;
}

// Computes the tables by one of two roads: from a transform when deviceTrafo_ is set, else from
// the measurements. Channel order, separation and rendering are prepared the same way for both.
void StrandProfiler::CalcPrinterTables(HLICCProfilePrtr* profile, HLProgress* progress)
{
    using namespace HLColorTypes;
    using namespace StrandProfilerPrinterLocal;
    // A local pointer, so wrapping the transform for the channel order below leaves deviceTrafo_
    // untouched.
    HLObjectPtr<HLTrafo> trafo = deviceTrafo_;
    double totalInk = 400.0;
    HLMatrix device(dcsData_);
    HLMatrix measured(pcsData_);
    HLMatrix adaptation;
    HLVector inkMax;
    HLSubProgress sub(progress, 0.0, 1.0);
    // Measurements that cannot make the model are refused before anything is fitted to them.
    if (!trafo.IsValid())
        CheckPrinterMeasurements(dcsData_, pcsData_,
                                 HLColorTypeFromName(GetOption("DCSDataType", HLString(), false)));

    HLObjectPtr<HLColorOrderTrafo> order(CreateChannelOrderTrafo(), true);
    if (order.IsValid()) {
        // Invert changes the object in place. The chart's device values need the inverse order,
        // while the transform chain and the separation need the forward one, so it is turned back
        // at once.
        order->Invert();
        device = order->DoTrafoMatrix(device, nullptr);
        order->Invert();
        if (trafo.IsValid()) {
            HLObjectPtr<HLTrafo> entry(new HLDefaultColorTrafo(trafo->GetSrcType(), 0), true);
            // The calculation's values pass through the forward order before they reach the
            // transform, which thus still sees the channels in the order it was made for.
            trafo.Set(new HLTrafoList(entry.GetPtr(), order.GetPtr(), trafo.GetPtr()), true);
        }
    }

    HLPhaseClock phase("separation set-up");
    // The separation may be null, which LabelPrinterColorSpace later tests. Separation,
    // multicolour generation and rendering all have to be set before either road calculates its
    // tags.
    HLObjectPtr<HLColorSeparationBase> separation(MakeSeparation(inkMax, totalInk, 0, order.GetPtr()), true);
    profile->SetSeparation(separation.GetPtr(), false);
    profile->SetMultiColorGeneration(CreateMultiColorGeneration("0"), true);
    SetPrinterRendering(profile);
    phase.Stop();

    if (trafo.IsValid()) {
        const StrandGridSizes g = GetGridSizes(trafo->GetSrcType());
        profile->CalcTags(trafo.GetPtr(), g.a2b[0], g.a2b[1], g.a2b[2], g.b2a[0], g.b2a[1], g.b2a[2], g.gamut,
                          HLMatrix(), &sub);
    } else {
        // The separation set-up above and the measurements' preparation take about a twentieth
        // of the road's work on a chart of the usual size; the profile takes the rest.
        sub.NextRange(0.05);
        phase.Next("measurement preparation");
        PrepareMeasurements(device, measured, adaptation, &sub);
        // Checked after the preparation, which works on both matrices: there must be at least one
        // sample, every device column needs its colour column, and the colours must be of a CIE
        // type.
        if (device.GetWidth() == 0 || device.GetWidth() != measured.GetWidth() ||
            !HLIsCIEColorType(measured.GetColorType()))
            HLRaise(DimMismatch, "no measurement data for the printer model", kSource, 1720);
        // The data handed to the profile are in Lab, whichever CIE type was measured.
        HLObjectPtr<HLCIETrafo> toLab(new HLCIETrafo(0, kLab), true);
        measured = toLab->DoTrafoMatrix(measured, nullptr);
        // The matrix stays empty unless the preparation fills it. Only then is there an adaptation
        // to record, which the chad tag does for readers that want the unadapted colours back.
        if (adaptation.GetWidth() == 3 && adaptation.GetHeight() == 3) {
            HLObjectPtr<HLChromaticAdaptationTag> chad(new HLChromaticAdaptationTag(HLICCSig("chad")), true);
            chad->SetMatrix(adaptation);
            profile->AddTag(chad.GetPtr(), false);
        }
        const StrandGridSizes g = GetGridSizes(device.GetColorType());
        sub.NextRange(1.0);
        phase.Stop();
        profile->CalcTagsFromData(device, measured, g.a2b[0], g.a2b[1], g.a2b[2], g.b2a[0], g.b2a[1], g.b2a[2],
                                  g.gamut, HLMatrix(), &sub);
    }

    phase.Next("labels and embedded data");
    LabelPrinterColorSpace(profile, separation.GetPtr());

    // Only bits 2 and 3 matter here, and just these are passed on; a value of 1 or 2 embeds
    // nothing at this point.
    const int32_t embed = GetOption("SaveProfilerData", "0", false).ToLong() & 0xc;
    if (embed != 0) {
        const HLColorType type = deviceTrafo_.IsValid() ? deviceTrafo_->GetSrcType() : 0;
        // For an RGB or CMYK transform, a predefined chart and the transform's colours for it are
        // embedded in place of the measurements. On the measurement road the type is 0, so the
        // prepared data go in.
        if (type == kRGB || type == kCMYK) {
            device = HLGetPredefinedColorChart(type == kRGB ? kChartRGB : kChartCMYK, nullptr);
            device.SetColorType(type);
            measured = deviceTrafo_->DoTrafoMatrix(device, nullptr);
        }
        EmbedMeasurementData(profile, device, measured, embed);
    }

    if (order.IsValid()) {
        // The tables were computed for reordered channels. Applying the inverse order at the
        // profile's input lets it take them in the chart's own order. The order is not turned back
        // this time, as nothing uses it afterwards.
        order->Invert();
        HLApplyInputChannelOrder(profile, order.GetPtr());
    }
}
