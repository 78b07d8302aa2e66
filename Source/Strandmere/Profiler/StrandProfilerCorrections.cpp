/*
 * Changes measured colours by brightener, illumination, smoothing, repair, paper white and
 * compression steps, each switched by an option whose default leaves the data as it is. The
 * correcting steps take the device values beside the measurements, column by column, and overwrite
 * the measurements in place, so a later step sees what an earlier one left, including a changed
 * colour type. The local helpers supply whites scaled to Y = 100 and the matrices that describe an
 * adaptation. CalcAdaptation corrects no data but stores such a matrix in a profile as the result.
 */
#include <sstream>
#include <string>

#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColorText.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSpectra.h"
#include "HLColor/HLWhitePointTools.h"
#include "HLColor/HLWhiteXYZTrafo.h"
#include "HLColor/HLXYZRendering.h"
#include "HLColor/ICC/HLICCSpecialProfiles.h"
#include "HLColor/ICC/HLICCTag.h"
#include "HLColor/Separation/HLDeviceCompression.h"
#include "HLColor/Utilities/HLChartRepair.h"
#include "HLColor/HLColorTools.h"
#include "HLColor/Utilities/HLSmoothing.h"
#include "HLCore/HLError.h"
#include "HLSystem/HLSystem.h"
#include "HLIO/HLProgress.h"
#include "Strandmere/Profiler/StrandProfiler.h"

namespace {

// The 3 x 3 matrix that adapts colours from one white to another by the method.
HLMatrix StrandAdaptationMatrix(const HLVector& srcWhite, const HLVector& dstWhite, int32_t method)
{
    HLObjectPtr<HLWhiteXYZTrafo> trafo(new HLWhiteXYZTrafo(srcWhite, dstWhite, method), true);
    return trafo->GetMatrix();
}

// An illuminant or white as XYZ scaled to Y = 100; ArgErr when it has no positive luminance,
// which would otherwise fill the data with NaN.
HLVector StrandAdaptationWhite(const HLVector& color, int32_t line)
{
    if (color.GetDim() == 0)
        HLRaise(ArgErr, nullptr, StrandProfiler::kSource, line);
    HLVector xyz = HLColorConvert(HLColorTypes::kXYZ, color);
    // Written as a negation so that a NaN luminance raises as well.
    if (xyz.GetDim() < 3 || !(xyz.At(1) > 0))
        HLRaise(ArgErr, nullptr, StrandProfiler::kSource, line);
    // A colour with Y = 50 is doubled, so 48, 50, 41 becomes 96, 100, 82; whites given at
    // different levels then differ by colour alone.
    const double scale = 100 / xyz.At(1);
    for (int32_t i = 0; i < 3; ++i)
        xyz[i] *= scale;
    return xyz;
}

// The measurements through an XYZ transform, back in their own type where that is not spectral.
HLMatrix StrandCorrectionsInXYZ(HLTrafo& trafo, const HLMatrix& measured)
{
    const HLColorType type = measured.GetColorType();
    HLMatrix out = trafo.DoTrafoMatrix(HLColorConvertMatrix(HLColorTypes::kXYZ, measured), nullptr);
    // A spectrum cannot be rebuilt from XYZ, so spectral measurements leave as XYZ and the
    // caller's matrix changes its type.
    return HLIsSpectralColorType(type) ? out : HLColorConvertMatrix(type, out);
}

}  // namespace

int32_t StrandProfiler::GetAdaptationMethod(const HLString& option, int32_t def)
{
    return AdaptationMethodFromText(GetOption(option, HLString(), false), def);
}

// The words are looked for anywhere in the text, and the first hit in this order wins. The pair
// with "wrong" has to come before plain "kries", which it contains; otherwise method 0 could not
// be reached by name. A text with both cat02 and bradford gives 4, one with none of the words
// gives def.
int32_t StrandProfiler::AdaptationMethodFromText(const HLString& text, int32_t def)
{
    const auto has = [&](const char* word) { return text.Find(word, 0, true) >= 0; };
    if (has("wrong") && has("kries"))
        return 0;
    if (has("kries"))
        return 1;
    if (has("cat02"))
        return 4;
    if (has("bradford"))
        return 2;
    if (has("lms"))
        return 3;
    return def;
}

void StrandProfiler::CorrectBrightener(const HLMatrix& device, HLMatrix& measured)
{
    const double strength = GetOption("BrightenerCorrection", "0", false).ToDouble();
    if (strength == 0)
        return;
    HLVector black, white;
    HLGetBlackAndWhitePoint(device, measured, black, white);
    HLObjectPtr<HLBrightenerCorrectionTrafo> trafo(new HLBrightenerCorrectionTrafo(), true);
    trafo->SetPaperWhite(white, strength);
    measured = trafo->DoTrafoMatrix(measured, nullptr);
}

// Carries the measurements from the source to the destination illuminant in one of three ways:
// spectra recalculated under the new illuminant, CIECAM02, or a white adaptation in XYZ. The last
// two take the shift of the white out again and leave their matrix in adaptation; the spectral way
// returns without touching adaptation. Nothing changes when either illuminant option is empty.
void StrandProfiler::AdaptIllumination(const HLMatrix& device, HLMatrix& measured, HLMatrix& adaptation)
{
    using namespace HLColorTypes;
    const HLString srcText = GetOption("SrcIllumination", HLString(), false);
    const HLString dstText = GetOption("DstIllumination", HLString(), false);
    if (srcText.IsEmpty() || dstText.IsEmpty())
        return;
    const HLVector src = HLParseColor(kEmis, srcText, false);
    const HLVector dst = HLParseColor(kEmis, dstText, false);
    // Both illuminants are checked before any colour changes.
    const HLVector s = StrandAdaptationWhite(src, 1501);
    const HLVector d = StrandAdaptationWhite(dst, 1502);
    HLString type = GetOption("AdaptationType", HLString(), false);
    const bool autoType = type.CompareNoCase("auto") == 0;

    // Needs spectra on both sides, as the colours are recalculated under the spectrum of dst.
    // Otherwise auto goes on to CIECAM02.
    if (autoType && HLIsSpectralColorType(dst.GetColorType()) && HLIsSpectralColorType(measured.GetColorType())) {
        HLObjectPtr<HLCIETrafo> trafo(new HLCIETrafo(measured.GetColorType(), kLab), true);
        trafo->SetWhiteSpectrum(dst, 0);
        if (dstText.Find("10 Degrees") >= 0)
            trafo->SetWeights(HLSpectralWeights10());
        measured = trafo->DoTrafoMatrix(measured, nullptr);
        return;
    }
    if (autoType || type.CompareNoCase("ciecam02") == 0) {
        HLVector black, white0, white1;
        HLGetBlackAndWhitePoint(device, measured, black, white0);
        HLObjectPtr<HLDefaultColorTrafo> toJCh(new HLDefaultColorTrafo(measured.GetColorType(), kJCh), true);
        toJCh->SetWhitePoint(s, false);
        HLObjectPtr<HLDefaultColorTrafo> toLab(new HLDefaultColorTrafo(kJCh, kLab), true);
        toLab->SetWhitePoint(d, false);
        measured = toLab->DoTrafoMatrix(toJCh->DoTrafoMatrix(measured, nullptr), nullptr);
        HLGetBlackAndWhitePoint(device, measured, black, white1);
        // The steps above moved the paper white from white0 to white1. Method 0 takes it back to
        // white0, so the paper keeps its measured colour and only the other colours change in
        // relation to it.
        HLObjectPtr<HLWhiteXYZTrafo> back(
            new HLWhiteXYZTrafo(HLColorConvert(kXYZ, white1), HLColorConvert(kXYZ, white0), 0), true);
        measured = HLColorConvertMatrix(kLab, back->DoTrafoMatrix(HLColorConvertMatrix(kXYZ, measured), nullptr));
        adaptation = StrandAdaptationMatrix(d, s, 0);
        adaptation *= StrandAdaptationMatrix(s, d, 4);
        return;
    }
    const int32_t method = GetAdaptationMethod("AdaptationType", 2);
    HLObjectPtr<HLWhiteXYZTrafo> there(new HLWhiteXYZTrafo(s, d, method), true);
    HLObjectPtr<HLWhiteXYZTrafo> back(new HLWhiteXYZTrafo(d, s, 0), true);
    const HLColorType measuredType = measured.GetColorType();
    HLMatrix xyz = back->DoTrafoMatrix(there->DoTrafoMatrix(HLColorConvertMatrix(kXYZ, measured), nullptr), nullptr);
    measured = HLIsSpectralColorType(measuredType) ? xyz : HLColorConvertMatrix(measuredType, xyz);
    // The product applies from right to left, as the transforms above do: s to d by the method
    // first, then d to s by method 0. The source white itself therefore ends where it began.
    adaptation = StrandAdaptationMatrix(d, s, 0);
    adaptation *= StrandAdaptationMatrix(s, d, method);
}

HLMatrix StrandProfiler::SmoothMeasurements(int32_t method, const HLMatrix& device, const HLMatrix& measured,
                                            HLProgress* progress)
{
    return HLSmoothing(method).Smooth(measured, device, progress);
}

HLMatrix StrandProfiler::RepairMonotony(const HLMatrix& device, const HLMatrix& measured, HLProgress* progress)
{
    return HLMakeMonotonic(device, measured, 0, progress);
}

HLMatrix StrandProfiler::RepairPaperWhite(const HLMatrix& device, const HLMatrix& measured, HLProgress* progress)
{
    return HLAdjustDataToPaperWhite(device, measured, progress);
}

// Runs one pass per number in the option, each number a set of bits. Within a pass the order is
// fixed by the code, not by the bit values: 1, 8, 4, 2, 16. So 9 smooths and then repairs
// monotony, while 8 followed by 1 does it the other way round in two passes.
void StrandProfiler::CorrectMeasurement(const HLMatrix& device, HLMatrix& measured, HLProgress* progress)
{
    using namespace HLColorTypes;
    HLArray<int32_t> passes;
    HLStringToIntArray(passes, GetOption("MeasurementCorrection", "0", false));
    const int32_t n = passes.GetCount();
    if (n == 0)
        return;
    HLSubProgress outer(progress, 0, 1);
    // Spectra are no CIE colours here: the repairs would turn them into Lab.
    const bool cie = HLIsCIEColorType(measured.GetColorType()) && !HLIsSpectralColorType(measured.GetColorType());
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t bits = passes.GetAt(i - 1);
        HLSubProgress pass(&outer, static_cast<double>(i - 1) / n, static_cast<double>(i) / n);
        double done = 0;
        bool first = true;
        // Each step that runs gets the next part of the pass.
        const auto step = [&](bool smoothingFirst) {
            // Each step takes half of what is left: three steps end at 0.5, 0.75 and 0.875, and
            // the pass is set to 1 at its end, however many steps ran.
            const double next = first && smoothingFirst ? 0.5 : done * 0.5 + 0.5;
            first = false;
            HLSubProgress part(&pass, done, next);
            done = next;
            return part;
        };
        if (bits & 1) {
            HLSubProgress part = step(true);
            measured = SmoothMeasurements(2, device, measured, &part);
            pass.SetProgress(done);
        }
        if ((bits & 8) && cie) {
            HLSubProgress part = step(false);
            measured = RepairMonotony(device, measured, &part);
            pass.SetProgress(done);
        }
        if ((bits & 4) && cie) {
            HLSubProgress part = step(false);
            measured = RepairPaperWhite(device, measured, &part);
            pass.SetProgress(done);
        }
        if (bits & 2) {
            HLSubProgress part = step(false);
            // Bit 2 smooths by half: a value of 50 smoothed to 54 ends at 52. Both matrices must
            // have the same type before they are added, hence Lab on both sides for CIE data.
            const HLMatrix before = cie ? HLColorConvertMatrix(kLab, measured) : measured;
            HLMatrix smoothed = SmoothMeasurements(3, device, before, &part);
            if (cie)
                smoothed = HLColorConvertMatrix(kLab, smoothed);
            smoothed += before;
            smoothed *= 0.5;
            measured = smoothed;
            pass.SetProgress(done);
        }
        if (bits & 16) {
            HLSubProgress part = step(false);
            measured = SmoothMeasurements(3, device, measured, &part);
            pass.SetProgress(done);
        }
        pass.SetProgress(1);
    }
}

void StrandProfiler::CorrectWhitePoint(const HLMatrix& device, HLMatrix& measured)
{
    using namespace HLColorTypes;
    const HLString text = GetOption("WhiteXYZCorrection", HLString(), false);
    if (text.IsEmpty())
        return;
    HLVector black, white;
    HLGetBlackAndWhitePoint(device, measured, black, white);
    // The three numbers have to lead the text. Once a read fails, that value and the ones after it
    // become 0, so "96 100" gives 96, 100, 0, and a text that starts with a word gives three
    // zeros.
    HLVector target(3, text.Find("Lab") >= 0 ? kLab : kXYZ);
    std::istringstream numbers(text.GetCString());
    for (int32_t i = 0; i < 3; ++i) {
        double value = 0;
        if (!(numbers >> value))
            value = 0;
        target[i] = value;
    }
    const HLString scaling = GetOption("MeasurementScaling", HLString(), false);
    if (scaling.IsEmpty()) {
        // Without a scaling option this is a plain white adaptation with no reference for black,
        // which therefore moves along with the white.
        HLObjectPtr<HLWhiteXYZTrafo> trafo(
            new HLWhiteXYZTrafo(HLColorConvert(kXYZ, white), HLColorConvert(kXYZ, target), 0), true);
        measured = StrandCorrectionsInXYZ(*trafo, measured);
        return;
    }
    if (scaling.Find("13655") < 0 && scaling.Find("15339") < 0)
        HLRaise(ArgErr, nullptr, kSource, 1511);
    HLObjectPtr<HLXYZTrafoBase> trafo(HLMakeXYZRenderingTrafo(0, 0), true);
    if (!trafo.IsValid())
        HLRaise(UnexpectedErr, nullptr, kSource, 1512);
    // Black is given as its own target here, so it keeps its place while the measured white moves
    // to the wanted one.
    const HLVector blackXYZ = HLColorConvert(kXYZ, black);
    trafo->SetReferencePoints(blackXYZ, HLColorConvert(kXYZ, white), blackXYZ, HLColorConvert(kXYZ, target));
    measured = StrandCorrectionsInXYZ(*trafo, measured);
}

// Replaces the measurements by what a model of them predicts for compressed device values; device
// itself stays as it was. The result is in Lcs, whatever type came in. Data with two channels or
// fewer is left alone, and both ways out return 0.
int32_t StrandProfiler::CompressMeasurement(const HLMatrix& device, HLMatrix& measured)
{
    using namespace HLColorTypes;
    const HLString text = GetOption("MeasurementCompression", HLString(), false);
    if (text.IsEmpty() || device.GetHeight() <= 2)
        return 0;
    // The option is a percentage: 5 becomes 0.05.
    const double amount = text.ToDouble() * 0.01;
    const HLMatrix lcs = HLColorConvertMatrix(kLcs, measured);
    HLTrafo* model = HLMakeSampleTrafo(device, lcs, 0xa03, 0, nullptr);
    HLObjectPtr<HLExtrapolationTrafo> extrapolation(new HLExtrapolationTrafo(), true);
    extrapolation->SetTrafo(model, true);
    extrapolation->SetMode(HLExtrapolationMode::kChannelSlope);
    HLObjectPtr<HLColorCompressionTrafo> compression(
        new HLColorCompressionTrafo(device.GetColorType(), device.GetColorType()), true);
    compression->SetCompression(amount, 2);
    measured = extrapolation->DoTrafoMatrix(compression->DoTrafoMatrix(device, nullptr), nullptr);
    return 0;
}

void StrandProfiler::CalcAdaptation(HLProgress*)
{
    using namespace HLColorTypes;
    HLICCProfileAbst profile;
    const int32_t method = GetAdaptationMethod("AdaptationType", 2);
    HLVector black, deviceWhite, measuredWhite;
    HLFindWhiteAndBlack(dcsData_, black, deviceWhite);
    HLFindWhiteAndBlack(pcsData_, black, measuredWhite);
    const HLVector wd = StrandAdaptationWhite(deviceWhite, 1521);
    const HLVector wp = StrandAdaptationWhite(measuredWhite, 1522);
    const HLVector d50(3, kXYZ, 96.42, 100, 82.49);
    // Read from right to left, the chain takes a colour from D50 to the device white, from there
    // to the measured white by the chosen method, and back to D50, with both outer steps by method
    // 0. D50 thus maps to D50, which agrees with the white point tag set below.
    HLMatrix e = StrandAdaptationMatrix(wp, d50, 0);
    e *= StrandAdaptationMatrix(wd, wp, method);
    e *= StrandAdaptationMatrix(d50, wd, 0);
    SetProfileTags(&profile);
    profile.SetMatrix(e);
    profile.SetXYZTag(HLICCSig("wtpt"), d50);
    result_ = profile;
}
