/*
 * Checks the calibration path of a display: targets give a white, a black and a tone curve, the
 * calibrator turns these and a display model into one curve per channel, and the curves go to the
 * video card's table. The display is a model with a known gamma, so most expected values can be
 * worked out by hand. The later tests build display profiles from such models, read targets back
 * from them and compare them with a new measurement. Expected errors are caught by Raised, which
 * hands back the error for its code to be compared. The video card test replaces the process-wide
 * displays and monitor manager and removes them again at its end.
 */
#include "HLDevices/HLMonitorCalibration.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HLColor/HLColors.h"
#include "HLColor/HLSpectra.h"
#include "HLColor/HLStandardRGBTrafo.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLData/HLDataBase.h"
#include "HLDevices/HLGamma.h"
#include "HLDevices/HLICCProfileMntr.h"
#include "HLDevices/HLMonitorMgr.h"
#include "HLDevices/HLMonitorTrafo.h"
#include "HLSystem/Platform/HLPlatformDisplays.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kRGB;
using HLColorTypes::kXYZ;

// Compares component by component, so a failure names the text and the index. A tolerance of 0
// asks for equal values, for vectors that should come through without any arithmetic.
void ExpectCalibrationXYZ(const HLVector& a, const HLVector& b, double tolerance, const char* what)
{
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(a.At(i), b.At(i), tolerance) << what << " " << i;
}

// Sets the tone gamma alone and leaves the rest at the class's defaults. Tests below count on the
// default white being D50 with Y = 100.
HLObjectPtr<HLMonitorTrafo> GammaModel(double gamma)
{
    HLObjectPtr<HLMonitorTrafo> model(new HLMonitorTrafo(), true);
    model->SetToneGamma(gamma);
    return model;
}

}  // namespace

TEST(MonitorCalibrationTargets, BrightnessAndLuminanceExcludeEachOther)
{
    MonitorCalibrationTargets targets;
    EXPECT_EQ(targets.GetWhiteMode(), 5000);
    EXPECT_EQ(targets.GetGamma(), 2.0);
    ExpectCalibrationXYZ(targets.GetWhiteXYZ(), HLTemperatureToXYZ(5000, HLDefaultSpectralWeights()), 1e-12, "5000 K");
    // A luminance of 5 is stored as 10, the lower limit, and the setter zeroes the brightness, so
    // one of the two is in force at a time.
    targets.SetLuminance(5);
    EXPECT_EQ(targets.GetLuminance(), 10);
    EXPECT_EQ(targets.GetBrightness(), 0);
    EXPECT_NEAR(targets.GetWhiteXYZ().At(1), 10, 1e-12) << "a temperature's white takes the luminance";
    // Zero does not switch the luminance off. In this sequence it goes back to 0 through
    // SetBrightness.
    targets.SetLuminance(0);
    EXPECT_EQ(targets.GetLuminance(), 10);
    // The brightness is a fraction kept within 0.1 to 1: 100 is stored as 1.0, 0.05 as 0.1, and -1
    // leaves it at 0.1.
    targets.SetBrightness(100);
    EXPECT_EQ(targets.GetBrightness(), 1.0);
    EXPECT_EQ(targets.GetLuminance(), 0);
    targets.SetBrightness(0.05);
    EXPECT_EQ(targets.GetBrightness(), 0.1);
    targets.SetBrightness(-1);
    EXPECT_EQ(targets.GetBrightness(), 0.1);

    // Mode -1 uses the explicit white, scaled to the Y of the argument: 50 / 100 = 0.5 turns (95,
    // 100, 108) into (47.5, 50, 54).
    targets.SetWhiteMode(-1);
    targets.SetWhiteXYZ(HLVector(3, kXYZ, 95, 100, 108));
    ExpectCalibrationXYZ(targets.GetWhiteXYZFor(HLVector(3, kXYZ, 1, 50, 1)), HLVector(3, kXYZ, 47.5, 50, 54), 1e-12,
                         "explicit white");
    // Mode 0 means the display's own white, so the argument comes back unchanged, hence the
    // tolerance of 0.
    targets.SetWhiteMode(0);
    ExpectCalibrationXYZ(targets.GetWhiteXYZFor(HLVector(3, kXYZ, 1, 50, 1)), HLVector(3, kXYZ, 1, 50, 1), 0, "native");
    // A white without luminance cannot be scaled.
    targets.SetWhiteMode(-1);
    targets.SetWhiteXYZ(HLVector(3, kXYZ, 0, 0, 0));
    EXPECT_EQ(Raised([&] { targets.GetWhiteXYZFor(HLVector(3, kXYZ, 1, 50, 1)); }).GetCode(), ArgErr);
}

// The second argument of TargetToneCurve is both gamma and selector: a positive value is the
// exponent itself, a negative one picks a kind of curve. The last two arguments are the black and
// white luminance. One curve object serves all calls, so each call has to replace what the one
// before left in it.
TEST(MonitorCalibrator, TargetToneCurvesByCode)
{
    HLObjectPtr<HLMonitorTrafo> model = GammaModel(2.2);
    HLCurveLinearization curve;
    // The code is not compared exactly: -22.4 and -21.6 both round to -22 and select the same
    // curve.
    for (double code : {-22.4, -21.6}) {
        MonitorCalibrator::TargetToneCurve(curve, code, *model, 0.5, 100);
        EXPECT_EQ(curve.GetForm(), HLCurveLinearization::kLightnessDecode) << code;
    }
    // The expected value at 128 follows from the BT.709 decoding: 128 / 255 = 0.50196, then
    // ((0.50196 + 0.099) / 1.099) ^ (1 / 0.45) = 0.26148.
    MonitorCalibrator::TargetToneCurve(curve, -20, *model, 0.5, 100);
    const HLVector bt709 = curve.GetValues();
    ASSERT_EQ(bt709.GetDim(), 256);
    EXPECT_EQ(bt709.At(0), 0);
    EXPECT_NEAR(bt709.At(255), 1, 1e-15);
    EXPECT_NEAR(bt709.At(128), 0.26148, 1e-5);
    // Here the first value is an exponent, 1 / 0.45 = 2.222, and not the first entry of a
    // 256-entry table as for BT.709.
    MonitorCalibrator::TargetToneCurve(curve, -16, *model, 0.5, 100);
    EXPECT_NEAR(curve.GetValues().At(0), 1 / 0.45, 1e-12);
    MonitorCalibrator::TargetToneCurve(curve, 2.2, *model, 0.5, 100);
    EXPECT_EQ(curve.GetValues().At(0), 2.2);
    // The DICOM curve runs from 0 to 1 between the luminances and needs two of them.
    MonitorCalibrator::TargetToneCurve(curve, -12, *model, 0.5, 100);
    EXPECT_NEAR(curve.GetValues().At(0), 0, 1e-12);
    EXPECT_NEAR(curve.GetValues().At(255), 1, 1e-12);
    EXPECT_EQ(Raised([&] { MonitorCalibrator::TargetToneCurve(curve, -12, *model, 50, 50); }).GetCode(), ArgErr);
    // CIECAM02 lightness: a rising curve from 0 to 1.
    MonitorCalibrator::TargetToneCurve(curve, -8, *model, 0.5, 100);
    EXPECT_NEAR(curve.Apply(0), 0, 1e-6);
    EXPECT_NEAR(curve.Apply(1), 1, 1e-6);
    EXPECT_LT(curve.Apply(0.25), curve.Apply(0.5));

    // The native gamma, rounded to a tenth and kept within 1..3.
    struct Case
    {
        // The display's gamma and what code -1 makes of it: 1.24 is rounded to 1.2, 3.4 is cut to
        // 3.0 and 0.8 is raised to 1.0.
        double modelGamma;
        double curveGamma;
    } cases[] = {{2.2, 2.2}, {3.4, 3.0}, {1.24, 1.2}, {0.8, 1.0}};
    for (const Case& c : cases) {
        MonitorCalibrator::TargetToneCurve(curve, -1, *GammaModel(c.modelGamma), 0.5, 100);
        EXPECT_NEAR(curve.GetValues().At(0), c.curveGamma, 1e-12) << c.modelGamma;
    }
    // A display that gives the same light for every value.
    HLObjectPtr<HLMonitorTrafo> flat = GammaModel(2.2);
    // A table of two equal entries makes each channel constant, so white and black coincide and no
    // gamma can be derived. The result then falls back to 2.0.
    HLCurveLinearization dark;
    dark.SetValues(HLVector(2));
    flat->SetToneCurveAll(dark);
    MonitorCalibrator::TargetToneCurve(curve, -1, *flat, 0.5, 100);
    EXPECT_EQ(curve.GetValues().At(0), 2.0) << "a white not above the black";
}

// The expected curve comes from the very Fit or Interpolate call that MakeCurve should choose, so
// the test pins down the choice of method and not the quality of the curve.
TEST(MonitorCalibrator, CurvesFitTenPointsAndInterpolateNine)
{
    MonitorCalibrator calibrator;
    for (int32_t n : {9, 10}) {
        HLVector in(n), out(n);
        for (int32_t i = 0; i < n; ++i) {
            in[i] = static_cast<double>(i) / (n - 1);
            // Every second point is lifted by 0.01. Without this ripple both methods could give
            // nearly the same curve, and a wrong choice would go unnoticed.
            out[i] = std::pow(in.At(i), 1.5) + (i % 2 ? 0.01 : 0);
        }
        HLCurveLinearization made, expected;
        calibrator.MakeCurve(made, in, out);
        if (n > 9)
            expected.Fit(in, out, 0, 256);
        else
            expected.Interpolate(in, out, 256);
        const HLVector a = made.GetValues(), b = expected.GetValues();
        ASSERT_EQ(a.GetDim(), 256);
        double largest = 0;
        for (int32_t i = 0; i < 256; ++i)
            largest = std::max(largest, std::abs(a.At(i) - b.At(i)));
        EXPECT_LT(largest, 1e-3) << n;
    }
    HLCurveLinearization curve;
    EXPECT_EQ(Raised([&] { calibrator.MakeCurve(curve, HLVector(1), HLVector(1)); }).GetCode(), DimMismatch);
}

TEST(MonitorCalibrator, TargetBlackAndWhite)
{
    MonitorCalibrator calibrator;
    MonitorCalibrationTargets targets;
    targets.SetBlackXYZ(HLVector(3, kXYZ, 1, 2, 1));
    // The black is projected onto the direction of the target: (2 * 1 + 4 * 2 + 3 * 1) / (1 + 4 +
    // 1) = 13 / 6 times the target.
    ExpectCalibrationXYZ(calibrator.GetTargetBlack(HLVector(3, kXYZ, 2, 4, 3), targets),
                         HLVector(3, kXYZ, 1, 2, 1) * (13.0 / 6), 1e-12, "projected");
    // This display is darker than the target. The projection factor would be 3 / 6 = 0.5, so the
    // target itself is returned instead of something darker.
    ExpectCalibrationXYZ(calibrator.GetTargetBlack(HLVector(3, kXYZ, 0.5, 1, 0.5), targets), HLVector(3, kXYZ, 1, 2, 1),
                         0, "reached");
    // The default black: the display's black luminance in the direction of the target white.
    MonitorCalibrationTargets plain;
    const HLVector black = calibrator.GetTargetBlack(HLVector(3, kXYZ, 0.5, 0.6, 0.7), plain);
    const HLVector white = plain.GetWhiteXYZ();
    // The ratio X / Y does not depend on the luminance, so this checks the direction alone.
    EXPECT_NEAR(black.At(0) / black.At(1), white.At(0) / white.At(1), 1e-12);

    // Native white with a luminance target above the reachable white.
    HLObjectPtr<HLMonitorTrafo> model = GammaModel(2.2);
    targets.SetWhiteMode(0);
    // 150 is more than the model's white of 100, so GetTargetWhite stops at the white the display
    // can reach.
    targets.SetLuminance(150);
    ExpectCalibrationXYZ(calibrator.GetTargetWhite(*model, targets), HLMakeD50White(), 1e-9, "reachable");
    // No model is passed here, so nothing limits the result: the white is scaled by 1.5, from 100
    // to 150.
    EXPECT_NEAR(calibrator.GetTargetWhiteFor(HLVector(3, kXYZ, 90, 100, 80), targets).At(1), 150, 1e-9);
    targets.SetLuminance(50);
    EXPECT_NEAR(calibrator.GetTargetWhite(*model, targets).At(1), 50, 1e-9) << "lowered";
    // A temperature's white at the most light the display gives that chromaticity.
    targets.SetWhiteMode(6500);
    // This also clears the luminance of 50 set above, which would otherwise still fix the Y of the
    // result.
    targets.SetBrightness(1);
    const HLVector found = calibrator.GetTargetWhite(*model, targets);
    const HLVector wanted = targets.GetWhiteXYZ();
    // Dividing by the sum gives the chromaticities x and y, which must agree although the two
    // whites differ in luminance.
    EXPECT_NEAR(found.At(0) / found.Sum(), wanted.At(0) / wanted.Sum(), 2e-3);
    EXPECT_NEAR(found.At(1) / found.Sum(), wanted.At(1) / wanted.Sum(), 2e-3);
    HLVector rgb = model->ConvertTo(kRGB, found);
    // The largest channel has to be at its limit: below 255 the white could still be brighter, and
    // above it the display could not show it.
    EXPECT_NEAR(rgb.Max(), 255, 0.5);

    // The null pointer is accepted at construction and reported once Calc needs it.
    HLWhiteRGBErrorFunc none(nullptr, false);
    HLVector residuals, params(3, kRGB, 255, 255, 255);
    EXPECT_EQ(Raised([&] { none.Calc(residuals, params); }).GetCode(), PtrInvalid);
}

// Target white and gamma equal the model's own, so nothing is left to correct and each curve has
// to map x to x.
TEST(MonitorCalibrator, CalibrationOfAMatchingDisplayIsTheIdentity)
{
    HLObjectPtr<HLMonitorTrafo> model = GammaModel(2.2);
    MonitorCalibrationTargets targets;
    targets.SetWhiteMode(0);
    targets.SetGamma(2.2);
    MonitorCalibrator calibrator;
    HLColorLinearization curves(kRGB);
    calibrator.Calibrate(*model, curves, targets, 11);
    ASSERT_EQ(curves.GetChannelCount(), 3);
    for (int32_t c = 0; c < 3; ++c)
        for (double x : {0.0, 0.1, 0.37, 0.5, 0.8, 1.0})
            EXPECT_NEAR(curves.GetCurve(c).Apply(x), x, 1e-3) << c << " " << x;
    // A display of gamma 2.0 driven to look like gamma 2.2.
    HLObjectPtr<HLMonitorTrafo> softer = GammaModel(2.0);
    calibrator.Calibrate(*softer, curves, targets, 11);
    // The display turns a curve value v into v ^ 2.0 and the target is x ^ 2.2, so v = x ^ (2.2 /
    // 2.0) = x ^ 1.1, about 0.467 at 0.5.
    EXPECT_NEAR(curves.GetCurve(1).Apply(0.5), std::pow(0.5, 1.1), 2e-3);
    // A last argument of 1 is refused with the same code that MakeCurve raises for a single point.
    EXPECT_EQ(Raised([&] { calibrator.Calibrate(*model, curves, targets, 1); }).GetCode(), DimMismatch);
}

TEST(MonitorCalibrator, PrimariesTextNeedsEightNumbers)
{
    HLObjectPtr<HLMonitorTrafo> model = GammaModel(2.2);
    MonitorCalibrator calibrator;
    MonitorCalibrationTargets targets;
    targets.SetWhiteMode(0);
    // Built before any primaries text is set, this model is the reference for the two others.
    HLObjectPtr<HLRGBXYZCurveTrafo> plain(new HLRGBXYZCurveTrafo(0, 0), true);
    calibrator.BuildTargetModel(*plain, *model, targets);
    const HLVector red(3, kRGB, 255, 0, 0);
    // The white's y is missing. The text is then ignored as a whole, without an error, and red
    // stays where the model puts it.
    targets.SetPrimariesText(1, "name RGBWxy 0.64 0.33 0.30 0.60 0.15 0.06 0.3127");
    HLObjectPtr<HLRGBXYZCurveTrafo> seven(new HLRGBXYZCurveTrafo(0, 0), true);
    calibrator.BuildTargetModel(*seven, *model, targets);
    ExpectCalibrationXYZ(seven->DoTrafo(red), plain->DoTrafo(red), 1e-12, "seven numbers");
    // This text has the eighth number and also uses tabs in place of blanks, so both separators
    // have to be understood.
    targets.SetPrimariesText(1, "name\tRGBWxy\t0.64\t0.33\t0.30\t0.60\t0.15\t0.06\t0.3127\t0.3290");
    HLObjectPtr<HLRGBXYZCurveTrafo> eight(new HLRGBXYZCurveTrafo(0, 0), true);
    calibrator.BuildTargetModel(*eight, *model, targets);
    const HLVector r = eight->DoTrafo(red);
    EXPECT_GT(std::abs(r.At(0) - plain->DoTrafo(red).At(0)), 0.1);
    // The target white stays the display's.
    ExpectCalibrationXYZ(eight->DoTrafo(HLVector(3, kRGB, 255, 255, 255)), HLMakeD50White(), 1e-6, "white");
}

TEST(MonitorCalibrator, CurvesGoThroughTheVideoCard)
{
    // The manager does not notice displays added after it was built, so the old state goes first
    // and the new displays are in place before the calibrator is made.
    HLPlatform::RemoveAllSimulatedDisplays();
    HLDeleteMonitorMgr();
    // "Ramp" has a gamma table and "Bare" has none, as the last checks on each of them show.
    HLPlatform::AddSimulatedDisplay("Ramp", true, false);
    HLPlatform::AddSimulatedDisplay("Bare", false, false);
    {
        // The inner block destroys the calibrator before the displays and the manager are removed.
        MonitorCalibrator calibrator;
        EXPECT_EQ(calibrator.GetMonitor(), 0);
        HLColorLinearization curves(kRGB);
        // Two different gammas and one untouched channel make swapped channels visible.
        curves.GetCurve(0).SetGamma(1.5);
        curves.GetCurve(1).SetGamma(0.8);
        calibrator.LoadCurves(curves);
        HLColorLinearization read(kRGB);
        calibrator.ReadCurves(read);
        // The tolerance is one step of a 16-bit table entry, 1 / 65535, plus a little for
        // rounding.
        for (int32_t c = 0; c < 3; ++c)
            for (double x : {0.0, 0.2, 0.5, 1.0})
                EXPECT_NEAR(read.GetCurve(c).Apply(x), curves.GetCurve(c).Apply(x), 1.0 / 65535 + 1e-9) << c << x;
        calibrator.ResetVideoCard();
        calibrator.ReadCurves(read);
        EXPECT_NEAR(read.GetCurve(0).Apply(0.5), 0.5, 1e-3) << "the identity ramp";
        calibrator.SelectMonitor(1);
        EXPECT_EQ(calibrator.GetMonitor(), 1);
        // Resetting a card without a table passes silently, whereas reading from it raises an
        // error.
        EXPECT_NO_THROW(calibrator.ResetVideoCard());
        EXPECT_EQ(Raised([&] { calibrator.ReadCurves(read); }).GetCode(), VideocardHasNoGammaTable);
    }
    HLPlatform::RemoveAllSimulatedDisplays();
    HLDeleteMonitorMgr();
}

namespace {

// A display profile of a gamma-2.2 display of luminance 120 with the given options in 'Info'.
HLObjectPtr<HLICCProfileMntr> DisplayProfile(HLMonitorTrafo& model, const HLDataBase* options, bool trc = true)
{
    HLObjectPtr<HLICCProfileMntr> profile(new HLICCProfileMntr(), true);
    // The 2 is the value the targets test expects back as adaptation when "Info" names none.
    profile->SetMatrixTags(model, 2, true);
    // Without tone curves there is no red TRC to derive a gamma from, which the missing-tag check
    // needs.
    if (trc)
        profile->SetTRCs(*model.GetToneCurves());
    if (options)
        HLWriteProfileInfoTag(profile.GetPtr(), *options, false);
    return profile;
}

// D50 has Y = 100, so the factor 1.2 gives the luminance 120. A value other than 100 makes a lost
// scaling visible.
HLObjectPtr<HLMonitorTrafo> BrightDisplay()
{
    HLObjectPtr<HLMonitorTrafo> model = GammaModel(2.2);
    model->SetWhite(HLMakeD50White() * 1.2);
    return model;
}

}  // namespace

TEST(HLReadMonitorTargets, OptionsOrTheProfilesOwnTags)
{
    HLObjectPtr<HLMonitorTrafo> model = BrightDisplay();
    HLDataBase options;
    options.SetString("Whitepoint", "6500");
    options.SetString("Gamma", "2.4");
    HLVector white, black;
    double gamma = 0;
    int32_t adaptation = 0;
    HLReadMonitorTargets(DisplayProfile(*model, &options).GetPtr(), white, black, gamma, adaptation);
    const HLVector d65 = HLTemperatureToXYZ(6500, HLDefaultSpectralWeights());
    // The options name no luminance, so the 6500 K white is scaled to the profile's Y of 120.
    ExpectCalibrationXYZ(white, d65 * (120 / d65.At(1)), 1e-3, "6500 K at the profile's luminance");
    EXPECT_EQ(gamma, 2.4);
    EXPECT_EQ(adaptation, 2);

    options.SetString("Luminance", "80");
    options.SetString("ChromaticAdaptation", "1");
    // These options name no gamma, so it is derived from the profile's curve and compared with a
    // tolerance, not exactly as above. Their luminance of 80 takes precedence over the profile's
    // 120.
    HLDataBase noGamma;
    noGamma.SetString("Luminance", "80");
    noGamma.SetString("ChromaticAdaptation", "1");
    HLReadMonitorTargets(DisplayProfile(*model, &noGamma).GetPtr(), white, black, gamma, adaptation);
    EXPECT_NEAR(gamma, 2.2, 1e-3) << "from the red TRC";
    EXPECT_NEAR(white.At(1), 80, 1e-9);
    EXPECT_EQ(adaptation, 1);
    // With neither options nor tone curves there is no source left for the gamma, so the missing
    // tag is raised.
    EXPECT_EQ(Raised([&] { HLReadMonitorTargets(DisplayProfile(*model, nullptr, false).GetPtr(), white, black, gamma,
                                                adaptation); })
                  .GetCode(),
              MissingICCTag);
}

TEST(HLTestMonitorProfile, ReportsTheDifferencesToANewMeasurement)
{
    HLObjectPtr<HLMonitorTrafo> model = BrightDisplay();
    HLObjectPtr<HLICCProfileMntr> profile = DisplayProfile(*model, nullptr);
    // Only white and (128, 128, 128) count as greys. Black and 20 are neutral but too dark, and
    // 128.2 in blue is enough to make a patch not neutral.
    const HLVector patches[] = {HLVector(3, kRGB, 0, 0, 0),       HLVector(3, kRGB, 255, 255, 255),
                                HLVector(3, kRGB, 128, 128, 128), HLVector(3, kRGB, 20, 20, 20),
                                HLVector(3, kRGB, 128, 128, 128.2), HLVector(3, kRGB, 200, 40, 90)};
    const int32_t n = 6;
    HLMatrix device(3, n, kRGB), measured(3, n, kXYZ);
    for (int32_t i = 0; i < n; ++i) {
        device.SetCol(i, patches[i]);
        // The measurements come from the model the profile was made from, so all differences start
        // at practically zero.
        measured.SetCol(i, model->DoTrafo(patches[i]));
    }
    // The measured grey is off by a little: only that patch differs.
    measured.SetCol(2, measured.GetCol(2) * 1.05);
    HLDataBase report;
    // Without a profile the call returns without an error and writes no key.
    HLTestMonitorProfile(nullptr, device, measured, report);
    EXPECT_EQ(report.GetCount(), 0);
    HLTestMonitorProfile(profile.GetPtr(), device, measured, report);
    const char* keys[] = {"Date",        "ReferenceLuminance", "Luminance",        "ReferenceTemperature",
                          "Temperature", "ReferenceBlackLuminance", "BlackLuminance", "DeltaXYZ",
                          "DeltaE",      "AverageDeltaXYZ",    "MaximumDeltaXYZ",  "AverageDeltaE",
                          "MaximumDeltaE", "AverageGrayDeltaE", "MaximumGrayDeltaE", "Data"};
    // The report keeps its keys in the order of writing. The check of a broken-off report at the
    // end relies on that order: 13 keys come before the grey statistics.
    ASSERT_EQ(report.GetCount(), 16);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_STREQ(report.GetKeyAt(i).GetCString(), keys[i]);
    // The measured luminance comes straight from the white patch, the reference from profile tags
    // with fixed-point numbers, hence the wider tolerance for the latter.
    EXPECT_NEAR(report.GetDouble("Luminance"), 120, 1e-6);
    EXPECT_NEAR(report.GetDouble("ReferenceLuminance"), 120, 1e-3);
    // Only the grey patch differs; white and it are the greys of the chart.
    const HLString deltaE = report.GetString("DeltaE");
    // The text holds one number per patch in patch order, and the last character must not be a
    // separator.
    EXPECT_EQ(deltaE.CountTokens(), n) << deltaE.GetCString();
    EXPECT_EQ(deltaE.GetTokenAt(0), "0.0") << deltaE.GetCString();
    EXPECT_NE(deltaE.GetTokenAt(2), "0.0") << deltaE.GetCString();
    EXPECT_NE(deltaE[deltaE.GetLength() - 1], ' ');
    EXPECT_NEAR(report.GetDouble("MaximumGrayDeltaE"), report.GetDouble("MaximumDeltaE"), 1e-9);
    // White adds 0 and the 128 patch the maximum, so the mean of two greys is half the maximum.
    // Counting a third grey would give a third of it.
    EXPECT_NEAR(report.GetDouble("AverageGrayDeltaE"), report.GetDouble("MaximumDeltaE") / 2, 0.01) << "two greys";
    // "Data" is the text of a colour chart. Parsing it again shows that device and measured values
    // survive, including the 128.2.
    HLObjectPtr<HLColorChart> chart(new HLColorChart(report.GetString("Data")), true);
    HLMatrix readDevice = chart->GetData(kRGB), readMeasured = chart->GetData(kXYZ);
    ASSERT_EQ(readDevice.GetWidth(), n);
    ASSERT_EQ(readMeasured.GetWidth(), n);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < 3; ++j) {
            EXPECT_NEAR(readDevice.Get(j, i), device.Get(j, i), 1e-4);
            EXPECT_NEAR(readMeasured.Get(j, i), measured.Get(j, i), 1e-3);
        }

    // Without a grey patch the keys before the grey statistics stay.
    HLMatrix colours(3, 3, kRGB), colourXYZ(3, 3, kXYZ);
    // None of these counts as a grey: the first and last are too dark and the middle one is not
    // neutral.
    const HLVector few[] = {HLVector(3, kRGB, 0, 0, 0), HLVector(3, kRGB, 250, 255, 245), HLVector(3, kRGB, 20, 20, 20)};
    for (int32_t i = 0; i < 3; ++i) {
        colours.SetCol(i, few[i]);
        colourXYZ.SetCol(i, model->DoTrafo(few[i]));
    }
    HLDataBase partial;
    // The error comes after 13 keys have been written, and they are not taken back. "Data",
    // written last, is missing too.
    EXPECT_EQ(Raised([&] { HLTestMonitorProfile(profile.GetPtr(), colours, colourXYZ, partial); }).GetCode(),
              DimMismatch);
    EXPECT_EQ(partial.GetCount(), 13);
}
