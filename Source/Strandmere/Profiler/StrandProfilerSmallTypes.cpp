// The small profile types of the profiler: the chroma correction and the option-driven XYZ
// correction (abstract profiles without measurement data), the edit of an existing profile's
// tables, the profile sampled from the caller's transform, and the best-match report.
#include <cstdio>
#include <memory>
#include <string>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLinkProfiles.h"
#include "HLColor/ICC/HLICCProfileFilters.h"
#include "HLColor/HLScaleChroma.h"
#include "HLColor/HLSpectra.h"
#include "HLColor/HLWhitePointTools.h"
#include "HLColor/ICC/HLICCSpecialProfiles.h"
#include "HLColor/ICC/HLICCTag.h"
#include "HLCore/HLError.h"
#include "HLIO/HLProgress.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLTrafoList.h"
#include "Strandmere/Profiler/HLDefaultProfiles.h"
#include "Strandmere/Profiler/HLICCProfilePrtr.h"
#include "Strandmere/Profiler/StrandProfiler.h"
#include "Strandmere/Profiler/StrandProfilerFilters.h"

namespace {

// The chroma factor of a "ChromaCompression" value c: above 0 c percent more chroma, otherwise
// the inverse of -c percent more (-20 gives 100/120).
double StrandChromaFactor(int32_t c)
{
    // Zero takes the second branch and gives 100/100 = 1. In that branch c is at most 0, so the
    // divisor is at least 100. Equal steps up and down cancel out: 20 gives 1.2, -20 gives 0.8333,
    // and their product is 1.
    return c > 0 ? (100.0 + c) / 100.0 : 100.0 / (100.0 - c);
}

// Appends printf-formatted text.
void StrandAppendf(std::string& text, const char* format, double value)
{
    // The format must consume exactly one double. A longer text is cut to 63 characters and still
    // ends with a zero, so piece can be appended as it stands.
    char piece[64];
    std::snprintf(piece, sizeof piece, format, value);
    text += piece;
}

// Tab, then L*, a*, b* of the colour.
void StrandAppendLab(std::string& text, const HLVector& color)
{
    const HLVector lab = HLColorConvert(HLColorTypes::kLab, color);
    for (int32_t i = 0; i < 3; ++i)
        StrandAppendf(text, "\t%.2f", lab.At(i));
}

// The largest density channel of the colour.
double StrandDensity(const HLVector& color)
{
    return HLColorConvert(HLColorTypes::kDens, color).Max();
}

// Fifteen tab-separated columns, in the order in which CalcBestMatch appends its values; a column
// added here needs its append at the same place there. No line break at the end, because the rows
// bring their own in front.
constexpr const char* kStrandBestMatchHeader =
    "Channel\tReference_L\tReference_a\tReference_b\tCurrent_L\tCurrent_a\tCurrent_b\tCurrent_Density"
    "\tCurrent_dE76\tBestMatch(%)\tBestMatch_L\tBestMatch_a\tBestMatch_b\tBestMatch_Density\tBestMatch_dE76";

}  // namespace

// Builds a chain of three transforms, Lab in, chroma scaled in the chosen space, Lab out, and
// samples it into an abstract profile. result_ is assigned last, so an error on the way leaves the
// earlier result in place.
void StrandProfiler::CalcChromaCorrection(HLProgress*)
{
    using namespace HLColorTypes;
    HLICCProfileAbst profile;
    const double factor = StrandChromaFactor(GetOption("ChromaCompression", "0", false).ToLong());
    const int32_t mode = GetOption("ChromaCompressionMode", "1", true).ToLong();
    const HLColorType space = HLColorTypeFromName(GetOption("ChromaCompressionSpace", "Lcs", true));
    SetProfileTags(&profile);
    const int32_t grid = GetGridSizes(kLab).a2b[0];

    HLObjectPtr<HLScaleChroma> scale(new HLScaleChroma(), true);
    scale->SetColorType(space);
    scale->SetMode(mode, true);
    scale->SetFactor(factor);
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    // The outer two entries fix Lab as the type at both ends of the chain. They are created in the
    // call and handed over with true; scale is still held by its own pointer and is therefore
    // appended with false.
    list->Append(new HLDefaultColorTrafo(kLab, 0), true);
    list->Append(scale.Get(), false);
    list->Append(new HLDefaultColorTrafo(0, kLab), true);
    profile.SetXYZTag(HLICCSig("wtpt"), HLMakeD50White());
    profile.SetTrafo(list.Get(), grid, nullptr);
    result_ = profile;
}

// Folds the options into one XYZ matrix: the caller's matrix first, then a change of white and of
// the RGB primaries, and at the end an optional inversion. With the default options both sets of
// primaries and both whites are equal, so the result is the identity apart from rounding.
void StrandProfiler::CalcCorrection(HLProgress*)
{
    using namespace HLColorTypes;
    HLMatrix m(3, 3);
    m.SetIdentity();
    const HLString matrixText = GetOption("CorrectionXYZMatrix", "", false);
    if (!matrixText.IsEmpty())
        m.FromString(matrixText, HLMatrix::kNoHeader);
    // Bit 1 of the options asks for the inverse correction; the other bits are ignored here.
    const bool invert = (GetOption("CorrectionOptions", "0", false).ToLong() & 1) != 0;
    const double temperature = GetOption("CorrectionTemperature", "0", true).ToDouble();
    const double tint = GetOption("CorrectionGreenPurple", "0", true).ToDouble();
    static const char* const kHueKeys[3] = {"CorrectionRedHue", "CorrectionGreenHue", "CorrectionBlueHue"};
    static const char* const kChromaKeys[3] = {"CorrectionRedChroma", "CorrectionGreenChroma",
                                               "CorrectionBlueChroma"};
    double hues[3];
    double chromas[3];
    for (int32_t i = 0; i < 3; ++i) {
        hues[i] = GetOption(kHueKeys[i], "0", true).ToDouble();
        chromas[i] = GetOption(kChromaKeys[i], "0", true).ToDouble();
    }

    // The temperature option is an offset to 5000 K, not a temperature itself: 500 gives a changed
    // white of 5500 K, 0 gives w0 again.
    const HLVector w0 = HLTemperatureToXYZ(5000);
    HLVector w1 = HLTemperatureToXYZ(5000 + temperature);
    // X and Z are scaled while Y stays, so the tint moves the white between green and purple
    // without changing its luminance. A tint of 100 gives the factor 1.016, towards purple; a
    // negative one goes towards green.
    const double f = 1 + tint * 0.00016;
    w1[0] *= f;
    w1[2] *= f;

    HLVector reference[3];
    HLVector changed[3];
    for (int32_t i = 0; i < 3; ++i) {
        HLVector rgb(3, kRGB);
        rgb[i] = 255;
        // Element 1 is the chroma and element 2 the hue. The hue option is added, the chroma
        // option is a percentage: 10 multiplies by 1.1, -100 takes the chroma to 0.
        const HLVector lch = HLColorConvert(kLcsh, rgb);
        HLVector moved = lch;
        moved[2] += hues[i];
        moved[1] *= 1 + chromas[i] * 0.01;
        // The unmoved primary also takes the way through kLcsh, so that conversion differences
        // occur on both sides and cancel out when the options are 0.
        reference[i] = HLColorConvert(kXYZ, lch);
        changed[i] = HLColorConvert(kXYZ, moved);
    }
    // The reference set is scaled to the 5000 K white, the changed set to the shifted one. This is
    // the one place where temperature and tint enter the matrix.
    HLScalePrimariesToWhite(reference[0], reference[1], reference[2], w0);
    HLScalePrimariesToWhite(changed[0], changed[1], changed[2], w1);
    const HLMatrix p0 = HLPrimariesMatrix(reference[0], reference[1], reference[2]);
    const HLMatrix p1 = HLPrimariesMatrix(changed[0], changed[1], changed[2]);
    // Read from the right: the caller's matrix acts first, Inverse(p0) turns XYZ into amounts of
    // the reference primaries, and p1 mixes the same amounts from the changed ones. Swapping the
    // factors gives another correction.
    m = p1 * Inverse(p0) * m;
    // Inverting after the product undoes the caller's matrix too, not just the change of the
    // primaries. A singular matrix has no inverse, so the caller's matrix must be regular when
    // this bit is set.
    if (invert)
        m = Inverse(m);

    HLICCProfileAbst profile;
    SetProfileTags(&profile);
    profile.SetXYZTag(HLICCSig("wtpt"), HLVector(3, kXYZ, 96.42, 100, 82.49));
    profile.SetMatrix(m);
    result_ = profile;
}

// Makes the proof profile of the "SrcProfile" role and publishes a copy of it under this
// profiler's tags.
void StrandProfiler::CalcPreviewProfile(HLProgress* progress)
{
    HLObjectPtr<HLICCProfile> source(GetRoleProfile("SrcProfile"), true);
    if (!source.IsValid())
        HLRaise(ArgErr, "no source profile for the preview", kSource, 1318);
    // A device link is previewed through its destination profile, any other profile over RGB.
    HLObjectPtr<HLICCProfilePrtr> preview(HLMakeProofProfile(source.Get(), progress), true);
    if (!preview.IsValid())
        HLRaise(PtrInvalid, nullptr, kSource, 1319);
    // The tags are set after the assignment, because assigning the whole profile would replace
    // tags written to result_ before.
    result_ = *preview.Get();
    SetProfileTags(&result_);
}

// The caller owns the returned filter; CalcEditProfile keeps it in a unique_ptr.
HLFilterICCProfile* StrandProfiler::MakeProfileFilter()
{
    return new HLEditFilterICCProfile();
}

// Recomputes selected tables of the "SrcProfile" role from a model, which is either the transform
// set by the caller or one built from the measurements. The filter works on source itself, and
// result_ is taken from it at the end.
void StrandProfiler::CalcEditProfile(HLProgress* progress)
{
    HLSubProgress sub(progress, 0, 1);
    HLObjectPtr<HLICCProfile> source(GetRoleProfile("SrcProfile"), true);
    if (!source.IsValid())
        HLRaise(ArgErr, "no source profile to edit", kSource, 1320);
    HLMatrix device = dcsData_;
    HLMatrix measured = pcsData_;
    HLObjectPtr<HLTrafo> model;
    // A transform set by the caller wins over measurements. In that case no sample model is built
    // and no measurement data is embedded.
    const bool measurements = !deviceTrafo_.IsValid();
    if (!measurements) {
        model = deviceTrafo_;
    } else {
        HLMatrix adaptation;
        PrepareMeasurements(device, measured, adaptation, nullptr);
        model.Set(HLMakeSampleTrafo(device, measured, 512, 0, &sub), true);
    }
    // Measurements of another device space would re-compute the tables from colours of other
    // inks; the profile is left as it came.
    const int32_t channels = HLColorTypeChannels(source->GetColorSpace());
    // The check comes before the embedding and the filters, so a mismatch is raised before the
    // source profile is touched. A model of 4 inks for an RGB profile ends here with 4 against 3.
    if (model.IsValid() && model->GetSrcDim() != channels) {
        HLString detail;
        detail.Format("the measurements have %d device channels, the profile to edit %d",
                      static_cast<int>(model->GetSrcDim()), static_cast<int>(channels));
        HLRaise(ArgErr, detail.GetCString(), kSource, 1321);
    }
    // The mask passes on bits 4 and 8 of the option and drops the rest: 13 arrives as 12, 5 as 4.
    if (measurements)
        EmbedMeasurementData(source.Get(), device, measured, GetOption("SaveProfilerData", "0", false).ToLong() & 12);
    std::unique_ptr<HLFilterICCProfile> filter(MakeProfileFilter());
    filter->SetProfile(source.Get(), false);
    filter->SetTrafo(model.Get(), false);
    static const char* const kModes[6] = {"A2B0EditMode", "A2B1EditMode", "A2B2EditMode",
                                          "B2A0EditMode", "B2A1EditMode", "B2A2EditMode"};
    static constexpr uint32_t kTags[6] = {HLICCSig("A2B0"), HLICCSig("A2B1"), HLICCSig("A2B2"),
                                          HLICCSig("B2A0"), HLICCSig("B2A1"), HLICCSig("B2A2")};
    // kModes and kTags are paired by index and must keep the same order. The mode is a sum of
    // bits: 1 and 2 select the two sets of curves, 4 the grid. A mode of 5 does the first curves
    // and the grid; the default 0 leaves the table as it is.
    for (int32_t t = 0; t < 6; ++t) {
        const int32_t mode = GetOption(kModes[t], "0", false).ToLong();
        const uint32_t signature = kTags[t];
        if (mode & 1)
            filter->FilterTagCurves(signature, true);
        if (mode & 2)
            filter->FilterTagCurves(signature, false);
        if (mode & 4)
            filter->FilterTagGrid(signature, true, nullptr);
    }
    result_ = *source;
}

// Samples the caller's transform into a profile. The transform is required, and it is checked
// first because the grid size is looked up by its source type.
void StrandProfiler::CalcLinkFromTrafo(HLProgress* progress)
{
    if (!deviceTrafo_.IsValid())
        HLRaise(ArgErr, "no transform to sample", kSource, 1322);
    HLICCProfileAuto profile;
    SetProfileTags(&profile);
    const int32_t grid = GetGridSizes(deviceTrafo_->GetSrcType()).a2b[0];
    if (deviceTrafo_->GetChannelInfo(1) == 1)
        profile.SetLinkFromTrafos(nullptr, nullptr, deviceTrafo_.Get(), grid, 256, 256, progress);
    else
        profile.SetLinkFromTrafo(deviceTrafo_.Get(), grid, 256, 256, progress);
    result_ = profile;
}

// Reports for each device channel how close the measured primary comes to the reference, and which
// mix with the paper would come closest. An HLError is turned into a text starting with "Error =
// ", so the caller has to look at the text to notice a failure; rows finished before it are
// dropped.
HLString StrandProfiler::CalcBestMatch()
{
    try {
        PrepareData();
        const HLMatrix device = dcsData_;
        const HLMatrix measured = pcsData_;
        const HLColorType deviceType = device.GetColorType();
        // The column is searched in the device values but read from the measurements, so its index
        // is tested against the width of measured.
        const int32_t white = FindNearestColumn(device, HLWhiteOfType(deviceType), nullptr);
        if (white < 0 || white >= measured.GetWidth())
            HLRaise(DimMismatch, "no measurement of the paper", kSource, 1323);
        const HLVector paper = measured.GetCol(white);
        HLObjectPtr<HLTrafo> reference(GetRoleTrafo("RefProfile", 3, -3), true);
        // Two measures with separate jobs: mixDifference steers the search for the best weight,
        // difference fills the dE76 columns. The printed distance is therefore not the quantity
        // the search works with.
        const HLColorDifference mixDifference(14);
        const HLColorDifference difference(0);

        std::string text = kStrandBestMatchHeader;
        for (int32_t i = 0; i < device.GetHeight(); ++i) {
            if (!reference.IsValid())
                HLRaise(PtrInvalid, "no reference profile", kSource, 1324);
            const int32_t j = FindNearestColumn(device, HLChannelPrimary(deviceType, i), nullptr);
            if (j < 0 || j >= measured.GetWidth())
                HLRaise(DimMismatch, "no measurement of the channel", kSource, 1325);
            const HLVector current = measured.GetCol(j);
            // The reference converts the device values of the patch found, not the ideal primary,
            // so target and current belong to the same patch even if the chart lacks the exact
            // primary.
            const HLVector target = reference->DoTrafo(device.GetCol(j));
            HLVector best;
            // The weight is returned and the mixed colour comes back in best. The report shows the
            // weight as a percentage: 0.85 becomes 85.00.
            const double factor = HLFindBestMixWeight(target, current, paper, best, mixDifference);

            char index[24];
            // The row starts with the line break that the header leaves out, so the report ends
            // without one. Channels count from 0.
            std::snprintf(index, sizeof index, "\n%ld", static_cast<long>(i));
            text += index;
            StrandAppendLab(text, target);
            StrandAppendLab(text, current);
            StrandAppendf(text, "\t%.3f", StrandDensity(current));
            StrandAppendf(text, "\t%.2f", difference.Distance(target, current));
            StrandAppendf(text, "\t%.2f", factor * 100);
            StrandAppendLab(text, best);
            StrandAppendf(text, "\t%.3f", StrandDensity(best));
            StrandAppendf(text, "\t%.2f", difference.Distance(target, best));
        }
        return HLString(text.c_str());
    } catch (const HLError& error) {
        return HLString((std::string("Error = ") + error.GetText()).c_str());
    } catch (...) {
        return HLString("Error");
    }
}
