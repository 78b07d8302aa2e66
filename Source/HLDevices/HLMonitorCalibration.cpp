/*
 * Works out tone curves that make a display behave like a chosen target, loads them into its gamma
 * ramp, and checks a finished display profile against measurements. MonitorCalibrationTargets
 * holds the wishes, and the calibrator resolves them against a model of the real display into a
 * white, a black and a tone curve. BuildTargetModel joins these into an ideal display; Calibrate
 * sends greys through it and back through the real model, and MakeCurve turns the device values
 * into curves. Reading, loading and selecting a monitor share one ramp object made on first use.
 * The two functions at the end recover targets from a profile and fill a report.
 */
#include "HLDevices/HLMonitorCalibration.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColorText.h"
#include "HLColor/HLColorTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLCurveHelpers.h"
#include "HLColor/HLRealColorTrafo.h"
#include "HLColor/HLSpectra.h"
#include "HLColor/HLStandardRGBTrafo.h"
#include "HLColor/HLToneChanges.h"
#include "HLColor/HLToneValue.h"
#include "HLColor/HLWhiteXYZTrafo.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLCore/HLDateTime.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLError.h"
#include "HLDevices/HLGamma.h"
#include "HLDevices/HLMonitorTrafo.h"
#include "HLMath/HLSortClasses.h"

namespace HLMonitorCalibrationLocal {

constexpr const char* kSource = MonitorCalibrator::kSource;
constexpr int32_t kCurveEntries = 256;

HLVector D50()
{
    return HLMakeD50White();
}

// The colour scaled so that its luminance is y; ArgErr when it has none.
HLVector WithLuminance(const HLVector& xyz, double y, int32_t line)
{
    if (xyz.At(1) == 0)
        HLRaise(ArgErr, nullptr, kSource, line);
    return xyz * (y / xyz.At(1));
}

HLVector Black()
{
    return HLVector(3, HLColorTypes::kXYZ, 0, 0, 0);
}

// The BT.709 decoding: video level to light.
double BT709Decode(double v)
{
    // Below a level of 0.081 the curve is a straight line, above it a power; a level of 0.5
    // decodes to about 0.26.
    return v < 4.5 * 0.018 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1 / 0.45);
}

// The function is a plain pointer, so a lambda handed in cannot capture and gets its values
// through the parameters. Entry i stands for i / 255, so both 0 and 1 are sampled exactly.
HLVector Table(double (*f)(double, const double*), const double* parameters)
{
    HLVector table(kCurveEntries);
    for (int32_t i = 0; i < kCurveEntries; ++i)
        table[i] = f(static_cast<double>(i) / (kCurveEntries - 1), parameters);
    return table;
}

// The three target primaries from a text "... RGBWxy rx ry gx gy bx by wx wy ...", adapted from
// its white to the target white; false when the text holds no such run.
bool PrimariesFromText(const HLString& text, const HLVector& white, HLVector primaries[3])
{
    using namespace HLColorTypes;
    HLArray<HLString> pieces;
    text.Split(pieces, "\t");
    // A text with fewer than seven tab-separated pieces is taken to be separated by spaces.
    if (pieces.GetCount() < 7)
        text.Split(pieces, " ");
    int32_t at = -1;
    for (int32_t i = 0; i < pieces.GetCount() && at < 0; ++i)
        if (pieces.GetAt(i) == "RGBWxy")
            at = i;
    // The label needs eight pieces after it: found at index 2, it takes at least 11 pieces. The
    // primaries are written after this test, so the caller's values survive a false result.
    if (at < 0 || at + 8 >= pieces.GetCount())
        return false;
    double v[8];
    for (int32_t i = 0; i < 8; ++i)
        v[i] = pieces.GetAt(at + 1 + i).ToDouble();
    // A Y of 100 y makes X + Y + Z equal to 100 for each primary. This is a starting luminance for
    // HLCompletePrimaries, which is also given the white.
    for (int32_t p = 0; p < 3; ++p)
        primaries[p] = HLVector(3, kYxy, 100 * v[2 * p + 1], v[2 * p], v[2 * p + 1]);
    const HLVector given(3, kYxy, 100, v[6], v[7]);
    HLCompletePrimaries(primaries[0], primaries[1], primaries[2], given);
    // The text's primaries belong to the text's own white, so they are carried over to the target
    // white before use.
    HLObjectPtr<HLWhiteXYZTrafo> adapt(new HLWhiteXYZTrafo(HLCIEConvert(kXYZ, given), white, 2), true);
    for (int32_t p = 0; p < 3; ++p)
        primaries[p] = adapt->DoTrafo(HLCIEConvert(kXYZ, primaries[p]));
    return true;
}

}  // namespace HLMonitorCalibrationLocal

// Targets.

MonitorCalibrationTargets::MonitorCalibrationTargets()
    : white_(HLMakeD50White()), black_(HLMonitorCalibrationLocal::Black()), curves_(HLColorTypes::kRGB),
      deviceValue_(3, HLColorTypes::kRGB, 255, 255, 255)
{
    curves_.SetGamma(1.0);
}

void MonitorCalibrationTargets::SetWhiteXYZ(const HLVector& white)
{
    white_ = HLColorConvert(HLColorTypes::kXYZ, white);
}

HLVector MonitorCalibrationTargets::GetWhiteXYZ() const
{
    // The mode selects the source of the white: below 0 the stored XYZ, 0 the display's own white,
    // above 0 a colour temperature such as 6500. The display is not known here, so D50 stands in
    // for its own white. The luminance is applied to a temperature alone; a stored white keeps its
    // own.
    if (whiteMode_ < 0)
        return white_;
    if (whiteMode_ == 0)
        return HLMakeD50White();
    HLVector white = HLTemperatureToXYZ(whiteMode_, HLDefaultSpectralWeights());
    if (luminance_ > 0)
        white = HLMonitorCalibrationLocal::WithLuminance(white, luminance_, 130);
    return white;
}

HLVector MonitorCalibrationTargets::GetWhiteXYZFor(const HLVector& color) const
{
    // With the display's own white as the target, the colour given is itself the answer.
    if (whiteMode_ == 0)
        return HLColorConvert(HLColorTypes::kXYZ, color);
    const HLVector white = whiteMode_ < 0 ? white_ : HLTemperatureToXYZ(whiteMode_, HLDefaultSpectralWeights());
    // The second value of the colour is read as its luminance without a conversion, so the colour
    // has to come as XYZ. A white without luminance raises ArgErr.
    return HLMonitorCalibrationLocal::WithLuminance(white, color.At(1), 140);
}

void MonitorCalibrationTargets::SetBlackXYZ(const HLVector& black)
{
    black_ = HLColorConvert(HLColorTypes::kXYZ, black);
}

void MonitorCalibrationTargets::SetLuminance(double luminance)
{
    // A value of 0 or below is ignored and leaves an earlier brightness in force. An accepted
    // luminance is at least 10 and clears the brightness, so at most one of the two is above 0.
    if (luminance <= 0)
        return;
    luminance_ = std::max(luminance, 10.0);
    brightness_ = 0;
}

void MonitorCalibrationTargets::SetBrightness(double brightness)
{
    if (brightness <= 0)
        return;
    // A fraction of the white's luminance, held within 0.1..1; it clears the absolute luminance in
    // turn.
    brightness_ = std::min(std::max(brightness, 0.1), 1.0);
    luminance_ = 0;
}

void MonitorCalibrationTargets::SetCurves(const HLColorLinearization& curves)
{
    curves_ = curves;
}

void MonitorCalibrationTargets::GetCurves(HLColorLinearization& curves) const
{
    curves = curves_;
}

void MonitorCalibrationTargets::SetPrimariesText(int32_t on, const HLString& text)
{
    primariesSwitch_ = on;
    primariesText_ = text;
}

int32_t MonitorCalibrationTargets::GetPrimariesText(HLString& text) const
{
    text = primariesText_;
    return primariesSwitch_;
}

// The white search.

HLWhiteRGBErrorFunc::HLWhiteRGBErrorFunc(HLMonitorTrafo* model, bool adopt) : model_(model)
{
    // The destructor releases one reference in either case. An adopted model brings the caller's
    // reference along; otherwise one is added here, so the caller keeps its own.
    if (model_ && !adopt)
        model_->AddRef();
}

HLWhiteRGBErrorFunc::~HLWhiteRGBErrorFunc()
{
    if (model_)
        model_->Release();
}

void HLWhiteRGBErrorFunc::SetTarget(const HLVector& color)
{
    target_ = HLCIEConvert(HLColorTypes::kXYZ, color);
}

double HLWhiteRGBErrorFunc::Calc(HLVector& residuals, HLVector& params)
{
    if (!model_)
        HLRaise(PtrInvalid, nullptr, kSource, 200);
    // Shifts the channels so that the largest is 255, then limits them: 200, 180, 150 becomes 255,
    // 235, 205. The parameters are changed in place, so the minimiser gets the shifted point back.
    // This keeps the search among the brightest device colours.
    const double lift = 255 - params.Max();
    for (int32_t i = 0; i < params.GetDim(); ++i)
        params[i] = std::min(std::max(params.At(i) + lift, 0.0), 255.0);
    HLVector rgb = params;
    rgb.SetColorType(HLColorTypes::kRGB);
    HLVector xyz = HLCIEConvert(HLColorTypes::kXYZ, model_->DoTrafo(rgb));
    // The colour takes the target's luminance, so the error measures chromaticity alone and a
    // target brighter than the display does not distort the search.
    if (xyz.At(1) > 0)
        xyz *= target_.At(1) / xyz.At(1);
    residuals = target_ - xyz;
    return residuals.Norm();
}

// The calibrator.

MonitorCalibrator::~MonitorCalibrator()
{
    // The ramp is given back through Dispose, as the disposer of ResetVideoCard suggests for the
    // other ramp created in this code.
    if (gamma_)
        gamma_->Dispose();
}

HLVector MonitorCalibrator::GetTargetWhiteFor(const HLVector& color, const MonitorCalibrationTargets& targets)
{
    const HLVector white = targets.GetWhiteXYZ();
    HLVector result = white;
    // A device colour has no measured luminance to use, so for it the target white stays as set.
    if (HLIsCIEColorType(color.GetColorType())) {
        const HLVector measured = HLCIEConvert(HLColorTypes::kXYZ, color);
        if (targets.GetWhiteMode() == 0)
            result = measured;
        else if (white.At(1) > 0)
            result = white * (measured.At(1) / white.At(1));
    }
    // Brightness takes a fraction of the result: a measured Y of 120 at 0.5 gives 60. A luminance
    // scales the result up as well as down, unlike GetTargetWhite, which can only lower it.
    if (targets.GetBrightness() > 0)
        result *= targets.GetBrightness();
    else if (targets.GetLuminance() > 0 && result.At(1) > 0)
        result *= targets.GetLuminance() / result.At(1);
    return result;
}

HLVector MonitorCalibrator::GetTargetBlack(const HLVector& monitorBlack, const MonitorCalibrationTargets& targets)
{
    const HLVector target = targets.GetBlackXYZ();
    const HLVector measured = HLCIEConvert(HLColorTypes::kXYZ, monitorBlack);
    // A negative luminance asks for the display's own black, which is returned in the colour type
    // it came in.
    if (target.At(1) < 0)
        return monitorBlack;
    // A display at least as dark as the target can be raised to it, so the target is used
    // unchanged.
    if (measured.At(1) <= target.At(1))
        return target;
    // The display cannot get that dark: its black along the target's direction.
    auto project = [&measured](const HLVector& direction) {
        double dot = 0, square = 0;
        for (int32_t j = 0; j < 3; ++j) {
            dot += measured.At(j) * direction.At(j);
            square += direction.At(j) * direction.At(j);
        }
        // The multiple of the direction nearest to the measured black. A black of 0.6, 0.5, 0.4
        // along 1, 1, 1 gives 1.5 / 3, so 0.5 in each component.
        return direction * (dot / square);
    };
    if (target.At(1) > 0)
        return project(target);
    // A target of zero has no direction, so the black takes the chromaticity of the target white.
    const HLVector white = targets.GetWhiteXYZ();
    return white.At(1) > 0 ? project(white) : monitorBlack;
}

HLVector MonitorCalibrator::GetTargetWhite(HLMonitorTrafo& model, const MonitorCalibrationTargets& targets)
{
    using namespace HLColorTypes;
    HLVector result;
    if (targets.GetWhiteMode() == 0) {
        result = model.DoTrafo(HLVector(3, kRGB, 255, 255, 255));
    } else {
        // Looks for the device colour with the target's chromaticity. The search adds its own
        // reference to the model and releases it at the end of the block, so the caller's model
        // stays alive.
        HLWhiteRGBErrorFunc search(&model, false);
        search.SetTarget(targets.GetWhiteXYZ());
        HLMinimizeHookePlus hooke;
        // Steps are in device units: the search starts at full white with steps of 25 and refines
        // them down to 0.25.
        hooke.SetStartStep(25);
        hooke.SetMinStep(0.25);
        HLVector rgb(3, kRGB, 255, 255, 255);
        hooke.Minimize(&search, rgb);
        rgb.SetColorType(kRGB);
        // The white is read from the model at the colour found, so its luminance is one the
        // display can reach and not the one of the target.
        result = model.DoTrafo(rgb);
    }
    result = HLCIEConvert(kXYZ, result);
    if (targets.GetBrightness() > 0)
        result *= targets.GetBrightness();
    else if (targets.GetLuminance() > 0 && targets.GetLuminance() < result.At(1))
        result *= targets.GetLuminance() / result.At(1);
    return result;
}

void MonitorCalibrator::TargetToneCurve(HLCurveLinearization& curve, double gamma, HLMonitorTrafo& model,
                                        double blackY, double whiteY)
{
    using namespace HLMonitorCalibrationLocal;
    // Named curves arrive as negative gammas. The cast cuts towards zero, so -22 becomes -22.5 and
    // then -22, and -1 becomes -1.5 and then -1. An ordinary gamma such as 2.2 gives 1 and reaches
    // the default case.
    const int32_t code = static_cast<int32_t>(gamma - 0.5);
    switch (code) {
    case -22:
        curve.SetGamma(HLCurveLinearization::kLightnessDecode);
        return;
    case -20:
    case -14:
        curve.SetValues(Table([](double v, const double*) { return BT709Decode(v); }, nullptr));
        return;
    case -18:
    case -16:
        // A pure power of about 2.22, without the straight part the table above has near black.
        curve.SetGamma(1 / 0.45);
        return;
    case -12: {
        // The curve runs in equal steps of the display function's index from black to white. The
        // end luminances are computed back from the indices, so the table starts at exactly 0 and
        // ends at exactly 1.
        const double jb = HLGSDFIndex(blackY), jw = HLGSDFIndex(whiteY);
        const double low = HLGSDFLuminance(jb), high = HLGSDFLuminance(jw);
        // Without a span between black and white the division in the table would have no meaning.
        if (high <= low)
            HLRaise(ArgErr, nullptr, kSource, 420);
        const double parameters[4] = {jb, jw, low, high};
        curve.SetValues(Table(
            [](double t, const double* p) { return (HLGSDFLuminance(p[0] + t * (p[1] - p[0])) - p[2]) / (p[3] - p[2]); },
            parameters));
        return;
    }
    case -10:
    case -8:
    case -6: {
        // Dark, dim and average surrounds; dim takes CIE 159's values.
        const double surround[3][3] = {{0.8, 0.525, 0.8}, {0.9, 0.59, 0.9}, {1, 0.69, 1}};
        // Codes -10, -8 and -6 select rows 0, 1 and 2.
        const double* s = surround[(code + 10) / 2];
        HLObjectPtr<HLCIETrafo> cam(new HLCIETrafo(HLColorTypes::kJab, HLColorTypes::kXYZ), true);
        cam->SetWhitePoint(HLVector(3, HLColorTypes::kXYZ, 100, 100, 100), false);
        HLVector conditions(5);
        conditions[0] = 4;
        conditions[1] = 20;
        conditions[2] = s[0];
        conditions[3] = s[1];
        conditions[4] = s[2];
        cam->SetViewingConditions(conditions);
        // Samples the neutral axis, with a and b at 0, from lightness 0 to 100, so equal device
        // steps become equal steps of J.
        curve.SetFromTrafo(cam.GetPtr(), HLVector(3, HLColorTypes::kJab, 0, 0, 0),
                           HLVector(3, HLColorTypes::kJab, 100, 0, 0), 0, kCurveEntries);
        return;
    }
    case -1: {
        const double mean = HLEstimateModelGamma(&model).Mean();
        // Rounds the display's mean gamma to one decimal and keeps it within 1..3: 2.23 gives
        // 22.8, cut to 22, and so 2.2.
        const double rounded = static_cast<int32_t>(10 * mean + 0.5) / 10.0;
        curve.SetGamma(std::min(std::max(rounded, 1.0), 3.0));
        return;
    }
    default:
        curve.SetGamma(gamma);
    }
}

void MonitorCalibrator::BuildTargetModel(HLRGBXYZCurveTrafo& target, HLMonitorTrafo& model,
                                         const MonitorCalibrationTargets& targets)
{
    using namespace HLColorTypes;
    // White and black are resolved first, because the tone curve may depend on their luminances
    // and the primaries are adapted to the white.
    const HLVector white = GetTargetWhite(model, targets);
    const HLVector black = GetTargetBlack(model.DoTrafo(HLVector(3, kRGB, 0, 0, 0)), targets);
    HLCurveLinearization curve;
    TargetToneCurve(curve, targets.GetGamma(), model, black.At(1), white.At(1));
    HLVector primaries[3] = {HLVector(3, kRGB, 255, 0, 0), HLVector(3, kRGB, 0, 255, 0), HLVector(3, kRGB, 0, 0, 255)};
    HLString text;
    // With the switch off, or with a text that holds no usable run, the primaries stay device red,
    // green and blue.
    if (targets.GetPrimariesText(text) != 0)
        HLMonitorCalibrationLocal::PrimariesFromText(text, white, primaries);
    HLColorLinearization curves(kRGB);
    // One curve serves all three channels; differences between the channels come from the display
    // model in Calibrate.
    for (int32_t c = 0; c < 3; ++c)
        curves.GetCurve(c) = curve;
    target.SetLinearization(curves);
    target.SetFromTrafo(target);
    target.SetPrimaries(primaries[0], primaries[1], primaries[2]);
    target.SetWhite(white);
    target.SetBlack(black);
}

void MonitorCalibrator::Calibrate(HLMonitorTrafo& model, HLColorLinearization& curves,
                                  const MonitorCalibrationTargets& targets, int32_t steps)
{
    using namespace HLColorTypes;
    // The levels are divided by steps - 1, so one step would divide by zero.
    if (steps < 2)
        HLRaise(DimMismatch, nullptr, kSource, 500);
    HLObjectPtr<HLRGBXYZCurveTrafo> target(new HLRGBXYZCurveTrafo(0, 0), true);
    BuildTargetModel(*target, model, targets);
    HLVector x(steps), device[3] = {HLVector(steps), HLVector(steps), HLVector(steps)};
    for (int32_t i = 0; i < steps; ++i) {
        x[i] = static_cast<double>(i) / (steps - 1);
        const HLVector grey(3, kRGB, 255 * x.At(i), 255 * x.At(i), 255 * x.At(i));
        // The target says which colour the grey should have, and the model says which device value
        // shows it. With 5 steps the second grey is 63.75, and the device value for it, divided by
        // 255, becomes the curve's output at 0.25.
        const HLVector d = model.ConvertTo(kRGB, target->DoTrafo(grey));
        for (int32_t c = 0; c < 3; ++c)
            device[c][i] = d.At(c) / 255;
    }
    curves.SetColorType(kRGB);
    curves.SetChannelCount(3);
    for (int32_t c = 0; c < 3; ++c)
        MakeCurve(curves.GetCurve(c), x, device[c]);
}

void MonitorCalibrator::MakeCurve(HLCurveLinearization& curve, const HLVector& in, const HLVector& out)
{
    if (in.GetDim() < 2 || out.GetDim() != in.GetDim())
        HLRaise(DimMismatch, nullptr, kSource, 540);
    // Ten or more points are fitted by a curve, which need not pass through each of them; nine or
    // fewer are interpolated.
    if (in.GetDim() > 9)
        curve.Fit(in, out, 0, HLMonitorCalibrationLocal::kCurveEntries);
    else
        curve.Interpolate(in, out, HLMonitorCalibrationLocal::kCurveEntries);
    const HLVector samples = curve.GetValues();
    const int32_t n = samples.GetDim();
    // For samples running from 0 to 1 the mean spacing is about 1 / n, so the limits are a tenth
    // and ten times of it, about 0.0004 and 0.039 for 256 samples. This guards against flat runs
    // and jumps in the curve. Fewer than two samples have no spacing and stay as they are.
    if (n >= 2)
        curve.SetValues(HLLimitSampleSpacing(samples, 0.1 / n, 10.0 / n));
}

void MonitorCalibrator::CurvesFromData(const HLMatrix& first, HLMatrix& second, HLColorLinearization& curves, bool apply)
{
    curves.SetColorType(HLColorTypes::kRGB);
    curves.SetChannelCount(3);
    for (int32_t k = 0; k < 3; ++k) {
        HLVector a = first.GetRow(k), b = second.GetRow(k);
        // Each row is sorted by itself, so values are paired by rank and not by patch. Inputs 0,
        // 0.5, 0.4 with outputs 0, 100, 130 pair 0.4 with 100 and 0.5 with 130, which removes
        // reversals caused by noise.
        HLSortVector(&a).Sort();
        HLSortVector(&b).Sort();
        // The maximum is the divisor below, so a channel without a positive value is refused.
        if (a.Max() <= 0)
            HLRaise(DimMismatch, nullptr, kSource, 560);
        // The input is relative to its own largest value and the output to the full device range,
        // so the largest input lands on 1 whatever its unit.
        a /= a.Max();
        b /= 255;
        a.Limit(0, 1);
        b.Limit(0, 1);
        MakeCurve(curves.GetCurve(k), a, b);
    }
    // Has to wait until all three curves exist, since it overwrites the rows they are built from.
    if (apply)
        for (int32_t i = 0; i < first.GetWidth(); ++i)
            second.SetCol(i, curves.DoTrafo(first.GetCol(i)));
}

HLGamma* MonitorCalibrator::GetGammaRamp()
{
    // Create may give no ramp, so callers test the pointer. A null is not remembered as a failure:
    // the next call tries again.
    if (!gamma_)
        gamma_ = HLGamma::Create();
    return gamma_;
}

void MonitorCalibrator::ResetVideoCard()
{
    HLGamma* own = GetGammaRamp();
    if (!own)
        return;
    // A second ramp is applied to the same monitor, so the curves held in the shared one are not
    // overwritten.
    std::unique_ptr<HLGamma, HLGammaDisposer> identity(HLGamma::Create());
    if (!identity)
        return;
    identity->SetMonitor(own->GetMonitor());
    try {
        identity->Apply();
    } catch (const HLError& e) {
        // A card without a gamma table has nothing to reset; other errors go on to the caller.
        if (e.GetCode() != VideocardHasNoGammaTable)
            throw;
    }
}

void MonitorCalibrator::SelectMonitor(int32_t monitor)
{
    HLGamma* gamma = GetGammaRamp();
    // The monitor is set only when it changes, so selecting the current one again leaves the ramp
    // object untouched.
    if (gamma && gamma->GetMonitor() != monitor)
        gamma->SetMonitor(monitor);
}

int32_t MonitorCalibrator::GetMonitor()
{
    HLGamma* gamma = GetGammaRamp();
    return gamma ? gamma->GetMonitor() : 0;
}

void MonitorCalibrator::LoadCurves(HLColorLinearization& curves)
{
    HLGamma* gamma = GetGammaRamp();
    if (!gamma)
        return;
    // Setting the curves changes the ramp object; Apply is the separate step that hands them to
    // the display.
    gamma->SetFromTrafo(&curves);
    gamma->Apply();
}

void MonitorCalibrator::ReadCurves(HLColorLinearization& curves)
{
    HLGamma* gamma = GetGammaRamp();
    if (!gamma)
        return;
    // Load refreshes the object first, otherwise the curves would be those of its last use.
    // Without a ramp the caller's curves stay unchanged.
    gamma->Load();
    gamma->GetCurves(curves);
}

// Display profiles.

void HLReadMonitorTargets(HLICCProfile* profile, HLVector& white, HLVector& black, double& gamma, int32_t& adaptation)
{
    using namespace HLColorTypes;
    if (!profile)
        HLRaise(PtrInvalid, nullptr, MonitorCalibrator::kSource, 700);
    HLDataBase options;
    // A profile whose stored options cannot be read is still usable: the options stay empty and
    // the values come from its tags or defaults.
    try {
        options = HLReadProfileInfoTag(profile);
    } catch (const HLError&) {
        options = HLDataBase();
    }
    white = profile->GetLuminance();
    double luminance = white.At(1);
    HLString text = options.GetString("Whitepoint");
    if (text.IsEmpty())
        text = options.GetString("MntrWhite");
    if (!text.IsEmpty() && text != "Native") {
        try {
            HLVector numbers;
            numbers.FromString(text);
            // A single number is a colour temperature, three or more are a colour with a positive
            // second value. Two numbers, an empty text or "Native" leave the white from the
            // profile's luminance.
            if (numbers.GetDim() == 1)
                white = HLTemperatureToXYZ(numbers.At(0), HLDefaultSpectralWeights());
            else if (numbers.GetDim() > 2 && numbers.At(1) > 0)
                white = HLCIEConvert(kXYZ, HLParseColor(kXYZ, text, false));
        } catch (const HLError&) {
            // A white that cannot be read leaves the profile's.
        }
    }
    // The profiler's own option, when stored, has the last word.
    const double stored = options.GetDouble("MntrLuminance", options.GetDouble("Luminance", luminance));
    // "MntrLuminance" comes before "Luminance", and the profile's own value serves when neither is
    // stored. A value of 0 or below is ignored.
    if (stored > 0)
        luminance = stored;
    if (luminance > 0 && white.At(1) > 0)
        white *= luminance / white.At(1);
    black = profile->GetBlackPoint(false);
    const HLVector d50 = HLMakeD50White();
    // The profile's black is relative to D50, so each component is scaled by the white over D50: a
    // black of Y 0.2 under a white of Y 120 becomes 0.24.
    for (int32_t j = 0; j < 3; ++j)
        black[j] = black.At(j) * white.At(j) / d50.At(j);
    black.SetColorType(kXYZ);
    text = options.GetString("Gamma");
    if (text.IsEmpty())
        text = options.GetString("MntrCurve");
    if (text.IsEmpty()) {
        HLCurveLinearization curve;
        profile->LoadCurve(&curve, HLICCSig("rTRC"));
        // Without a stored gamma, the exponent that matches the red curve at half drive is used:
        // an output of 0.2176 gives 2.2.
        gamma = std::log(curve.Apply(0.5)) / std::log(0.5);
    } else {
        gamma = text.ToDouble();
    }
    // The text is tested first to tell an absent option, which means method 2, from a stored
    // number.
    adaptation = options.GetString("ChromaticAdaptation").IsEmpty()
                     ? 2
                     : static_cast<int32_t>(options.GetDouble("ChromaticAdaptation", 2));
}

void HLTestMonitorProfile(HLICCProfile* profile, const HLMatrix& device, const HLMatrix& measured, HLDataBase& report)
{
    using namespace HLColorTypes;
    if (!profile)
        return;
    HLObjectPtr<HLTrafo> toPCS(profile->CreateDeviceToPCSTrafo(3, -3, nullptr), true);
    if (!toPCS.IsValid())
        HLRaise(PtrInvalid, nullptr, MonitorCalibrator::kSource, 740);
    const int32_t n = device.GetWidth();
    HLMatrix predicted(3, n, kXYZ);
    // The profile's prediction for each patch, in the order of the device columns, so column i can
    // be compared with measurement i below.
    for (int32_t i = 0; i < n; ++i)
        predicted.SetCol(i, HLCIEConvert(kXYZ, toPCS->DoTrafo(device.GetCol(i))));
    HLVector targetWhite, targetBlack;
    double gamma = 0;
    int32_t adaptation = 0;
    HLReadMonitorTargets(profile, targetWhite, targetBlack, gamma, adaptation);

    const HLMatrix absolute = HLColorConvertMatrix(kXYZ, measured);
    HLMatrix relative = absolute;
    // A missing tag, or one of another type, gives null and the measurements go on unadapted.
    if (auto* chad = dynamic_cast<HLChromaticAdaptationTag*>(profile->FindTag(HLICCSig("chad"), true))) {
        relative = chad->GetMatrix() * absolute;
        relative.SetColorType(kXYZ);
    }
    HLVector black, white;
    HLGetBlackAndWhitePoint(device, relative, black, white);
    // Moves the measured white to D50, the white the predictions refer to. The comparison then
    // leaves out a difference in overall luminance or white, which the report lists separately.
    HLObjectPtr<HLWhiteXYZTrafo> toD50(new HLWhiteXYZTrafo(white, HLMakeD50White(), 0), true);
    relative = toD50->DoTrafoMatrix(relative, nullptr);
    relative.SetColorType(kXYZ);

    report.SetString("Date", HLDateTime::Now().FormatISO("-", ":"));
    // Black and white are read again, now from the unadapted measurements, since the luminances
    // and temperatures in the report describe the display itself.
    HLGetBlackAndWhitePoint(device, absolute, black, white);
    report.SetDouble("ReferenceLuminance", targetWhite.At(1));
    report.SetDouble("Luminance", white.At(1));
    report.SetDouble("ReferenceTemperature", HLCorrelatedColorTemperature(targetWhite));
    report.SetDouble("Temperature", HLCorrelatedColorTemperature(white));
    report.SetDouble("ReferenceBlackLuminance", targetBlack.At(1));
    report.SetDouble("BlackLuminance", black.At(1));

    HLVector dXYZ(n), dE(n);
    HLString xyzText, labText, value;
    for (int32_t i = 0; i < n; ++i) {
        const HLVector p = predicted.GetCol(i), g = relative.GetCol(i);
        dXYZ[i] = p.Distance(g);
        // The colour difference is the plain distance in Lab.
        dE[i] = HLCIEConvert(kLab, p).Distance(HLCIEConvert(kLab, g));
        xyzText += value.Format("%.1f ", dXYZ.At(i));
        labText += value.Format("%.1f ", dE.At(i));
    }
    report.SetString("DeltaXYZ", xyzText.Trim());
    report.SetString("DeltaE", labText.Trim());
    report.SetDouble("AverageDeltaXYZ", dXYZ.Mean());
    report.SetDouble("MaximumDeltaXYZ", dXYZ.Max());
    report.SetDouble("AverageDeltaE", dE.Mean());
    report.SetDouble("MaximumDeltaE", dE.Max());
    HLVector grey(n);
    int32_t greys = 0;
    for (int32_t i = 0; i < n; ++i) {
        const HLVector c = device.GetCol(i);
        // A grey is a patch whose channels differ by at most 0.1 and whose red is at least 32:
        // 128, 128, 128 counts, 16, 16, 16 does not, which keeps the darkest patches out of the
        // grey averages.
        if (c.At(0) >= 32 && c.Max() - c.Min() <= 0.1)
            grey[greys++] = dE.At(i);
    }
    // The entries written so far stay in the report when this is raised.
    if (greys == 0)
        HLRaise(DimMismatch, nullptr, MonitorCalibrator::kSource, 780);
    // Cut to the greys found, so that unused places do not lower the mean.
    grey = HLVector(greys, 0, grey.GetData());
    report.SetDouble("AverageGrayDeltaE", grey.Mean());
    report.SetDouble("MaximumGrayDeltaE", grey.Max());
    report.SetString("Data", HLColorChart(device, measured, nullptr).WriteText());
}
