// The display profile type: a test of an existing display profile against new measurements, or
// a display model fitted to the measurements, optionally calibrated to the targets first, and
// written as a matrix/TRC profile with the calibration in its 'vcgt' tag.
#include <memory>

#include "HLColor/HLColorText.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLWhiteXYZTrafo.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLDevices/HLGamma.h"
#include "HLDevices/HLICCProfileMntr.h"
#include "HLDevices/HLMonitorCalibration.h"
#include "HLDevices/HLMonitorTrafo.h"
#include "Strandmere/Profiler/StrandProfiler.h"

namespace StrandProfilerMonitorLocal {

using HLColorTypes::kRGB;
using HLColorTypes::kXYZ;

constexpr int32_t kCalibrationSteps = 11;
constexpr int32_t kLutGridPoints = 9;
constexpr int32_t kToneCurveEntries = 256;
constexpr double kNoTargetGamma = 0;

// Primaries, white and black from the patches nearest to the device's pure colours, then the
// tone curves and the RGB correction. A positive target gamma becomes every tone curve; without
// one (or for a target curve of a code, which is no pure gamma) the curves are fitted.
void FitMonitorModel(HLMonitorTrafo& model, const HLMatrix& device, const HLMatrix& measured, double targetGamma)
{
    model.Reset();
    model.SetPrimariesFromPatches(device, measured);
    if (targetGamma > 0)
        model.SetToneGamma(targetGamma);
    else
        model.FitToneCurves(device, measured);
    model.FitCorrection(device, measured);
}

// The model's black adapted from its white to D50 the plain way.
HLVector MonitorBlackPoint(HLMonitorTrafo& model)
{
    const HLVector white = model.RGBToXYZ(HLVector(3, kRGB, 255, 255, 255));
    HLObjectPtr<HLWhiteXYZTrafo> adapt(new HLWhiteXYZTrafo(white, HLMakeD50White(), 0), true);
    return adapt->DoTrafo(model.RGBToXYZ(HLVector(3, kRGB, 0, 0, 0)));
}

// The colour of a text as XYZ; empty when the text holds no colour.
HLVector MonitorColorText(const HLString& text)
{
    const HLVector color = HLParseColor(kXYZ, text, false);
    if (color.GetDim() < 3)
        return HLVector();
    return HLColorConvert(kXYZ, color);
}

// The current ramp of the source profile's 'vcgt' tag (none without one), or else of the
// display; false when there is neither.
bool ReadCurrentRamp(HLICCProfile* source, const HLString& display, HLColorLinearization& curves)
{
    std::unique_ptr<HLGamma, HLGammaDisposer> gamma(HLGamma::Create());
    if (!gamma)
        return false;
    if (source) {
        HLICCGammaTag* tag = dynamic_cast<HLICCGammaTag*>(source->FindTag(HLICCSig("vcgt"), false));
        if (!tag)
            return false;
        tag->ApplyToGamma(gamma.get());
    } else {
        if (display.IsEmpty())
            return false;
        gamma->SetMonitor(display.ToLong());
        gamma->Load();
    }
    gamma->GetCurves(curves);
    return true;
}

}  // namespace StrandProfilerMonitorLocal

void StrandProfiler::CalcMonitor(HLProgress* progress)
{
    HLICCProfile profile;
    SetProfileTags(&profile);
    CalcMonitorProfile(&profile, progress);
    result_ = profile;
}

void StrandProfiler::SetMonitorTargets(MonitorCalibrationTargets& targets)
{
    using namespace StrandProfilerMonitorLocal;
    targets.SetGamma(GetOption("MntrCurve", "1.8", true).ToDouble());

    const HLString white = GetOption("MntrWhite", HLString(), false).Trim();
    const int32_t numbers = white.CountTokens();
    if (white.IsEmpty() || white.CompareNoCase("native") == 0) {
        targets.SetWhiteMode(0);
    } else if (numbers == 1) {
        const double kelvin = white.ToDouble();
        if (kelvin > 0)
            targets.SetWhiteMode(static_cast<int32_t>(kelvin + 0.5));
    } else if (numbers >= 3 && white.GetTokenAt(1).ToDouble() > 0) {
        const HLVector xyz = MonitorColorText(white);
        if (xyz.GetDim() >= 3) {
            targets.SetWhiteMode(-1);
            targets.SetWhiteXYZ(xyz);
        }
    }

    const double luminance = GetOption("MntrLuminance", "0", false).ToDouble();
    if (luminance > 0)
        targets.SetLuminance(luminance);
    // A percentage of the reachable white; the targets keep it within 10 to 100.
    const int32_t brightness = GetOption("MntrBrightness", "100", false).ToLong();
    if (brightness > 0)
        targets.SetBrightness(brightness / 100.0);

    const HLString black = GetOption("MntrBlackXYZ", HLString(), false).Trim();
    if (!black.IsEmpty()) {
        const HLVector xyz = MonitorColorText(black);
        if (xyz.GetDim() >= 3)
            targets.SetBlackXYZ(xyz);
    }
}

void StrandProfiler::SetMonitorTargetsFromProfile(HLICCProfile* profile, MonitorCalibrationTargets& targets,
                                                  int32_t& method)
{
    HLVector white, black;
    double gamma = 0;
    int32_t adaptation = 2;
    HLReadMonitorTargets(profile, white, black, gamma, adaptation);
    targets.SetWhiteMode(-1);
    targets.SetWhiteXYZ(white);
    targets.SetLuminance(white.At(1));
    targets.SetBlackXYZ(black);
    targets.SetGamma(gamma);
    // A profile of this engine names its method under the key the profiler reads; older ones
    // give it as a number under "ChromaticAdaptation".
    const HLString type = HLReadProfileInfoTag(profile).GetString("AdaptationType");
    method = type.IsEmpty() ? adaptation : AdaptationMethodFromText(type, adaptation);
}

void StrandProfiler::CalcMonitorProfile(HLICCProfile* profile, HLProgress* progress)
{
    using namespace StrandProfilerMonitorLocal;
    if (!profile)
        HLRaise(PtrInvalid, nullptr, kSource, 1340);
    const HLString mode = GetOption("MntrMode", "0", false);
    HLMatrix device(dcsData_);
    HLMatrix measured(pcsData_);
    HLMatrix adaptation;
    PrepareMeasurements(device, measured, adaptation, progress);

    if (mode == "Test") {
        HLObjectPtr<HLICCProfile> source(GetRoleProfile("SrcProfile"), true);
        if (!source.IsValid())
            HLRaise(ArgErr, nullptr, kSource, 1341);
        HLObjectPtr<HLDataBase> report(new HLDataBase(), true);
        HLTestMonitorProfile(source.GetPtr(), device, measured, *report);
        HLDataBase results;
        if (source->FindTag(HLICCSig("test"), false))
            results.FromText(source->GetText(HLICCSig("test")));
        const int32_t count = results.GetLong("Count", 0);
        results.SetLong("Count", count + 1);
        HLString key;
        key.Format("%d", count);
        results.SetSubDataBase(key, report.GetPtr(), false);
        // The caller's profile object stays as it was: the result is a copy with a new tag.
        *profile = *source;
        profile->AddTextTag(HLICCSig("test"), results.ToText());
    } else {
        HLICCProfileMntr display;
        HLObjectPtr<HLMonitorTrafo> model(new HLMonitorTrafo(), true);
        HLColorLinearization calibration(kRGB);
        int32_t method = GetAdaptationMethod("AdaptationType", 2);
        const int32_t format = GetOption("MntrFormat", "0", false).ToLong();
        HLVector black(3, kXYZ, 0, 0, 0);
        if (mode != "Init") {
            FitMonitorModel(*model, device, measured, kNoTargetGamma);
            HLMatrix predicted(measured);
            black = MonitorBlackPoint(*model);
            if (mode != "Profile") {
                MonitorCalibrationTargets targets;
                HLObjectPtr<HLICCProfile> source(GetRoleProfile("SrcProfile"), true);
                if (mode == "Auto") {
                    if (!source.IsValid())
                        HLRaise(ArgErr, nullptr, kSource, 1342);
                    SetMonitorTargetsFromProfile(source.GetPtr(), targets, method);
                } else {
                    SetMonitorTargets(targets);
                }
                MonitorCalibrator calibrator;
                calibrator.Calibrate(*model, calibration, targets, kCalibrationSteps);
                model->SetCalibrationCurves(&calibration);
                predicted = model->DoTrafoMatrix(device, nullptr);
                predicted.SetColorType(kXYZ);
                FitMonitorModel(*model, device, predicted, targets.GetGamma());
                HLColorLinearization current(kRGB);
                if (ReadCurrentRamp(source.GetPtr(), GetOption("MntrID", HLString(), false), current))
                    calibration.ComposeWith(&current);
            }
            if (format == 1) {
                model->FitPrimaries(device, predicted, false);
                model->FitCorrection(device, predicted);
            }
        }

        const HLColorLinearization* tones = model->GetToneCurves();
        if (!tones)
            HLRaise(UndefProc, nullptr, kSource, 1343);
        const uint32_t trcs[] = {HLICCSig("rTRC"), HLICCSig("gTRC"), HLICCSig("bTRC")};
        for (int32_t c = 0; c < 3; ++c) {
            HLCurveLinearization curve(tones->GetCurve(c));
            if (!curve.IsGamma())
                curve.Resample(kToneCurveEntries);
            display.SetCurveTag(trcs[c], curve.GetValues());
        }

        std::unique_ptr<HLGamma, HLGammaDisposer> ramp(HLGamma::Create());
        if (!ramp)
            HLRaise(PtrInvalid, nullptr, kSource, 1344);
        ramp->SetFromTrafo(&calibration);
        display.SetVCGT(ramp.get());
        display.SetMatrixTags(*model, method, true);
        display.SetBlackPoint(black);
        if (format == 2)
            display.SetLutTags(*model, kLutGridPoints, method);
        *profile = display;
    }
    EmbedMeasurementData(profile, dcsData_, pcsData_, GetOption("SaveProfilerData", "0", false).ToLong() & 12);
}
