// The display profile type on the measurements of a simulated gamma-2.2 display; the profiles
// are read back by LittleCMS where their curves and class matter.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cmath>
#include <memory>

#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLSpectra.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLData/HLDataBase.h"
#include "HLDevices/HLGamma.h"
#include "HLDevices/HLICCProfileMntr.h"
#include "HLDevices/HLMonitorCalibration.h"
#include "HLDevices/HLMonitorMgr.h"
#include "HLDevices/HLMonitorTrafo.h"
#include "HLSystem/Platform/HLPlatformDisplays.h"
#include "HLTestSupport.h"
#include "StrandProfilerDataProbe.h"

namespace {

using HLColorTypes::kRGB;
using HLColorTypes::kXYZ;

// The display being measured: its own primaries, a D65 white of 120 cd/m^2 and gamma 2.2.
HLObjectPtr<HLMonitorTrafo> MonitorDisplay()
{
    HLObjectPtr<HLMonitorTrafo> model(new HLMonitorTrafo(), true);
    // The primaries add up to nearly the white set below: Y is 25.5 + 85.8 + 8.7 = 120, X is 114.1
    // against 114.06 and Z is 130.5 against 130.66. Change one without the others and the chart no
    // longer comes from one additive display, so the white and primary checks lose their footing.
    model->SetPrimaries(HLVector(3, kXYZ, 49.5, 25.5, 2.3), HLVector(3, kXYZ, 42.6, 85.8, 14.2),
                        HLVector(3, kXYZ, 22.0, 8.7, 114.0));
    model->SetWhite(HLVector(3, kXYZ, 95.047 * 1.2, 120, 108.883 * 1.2));
    model->SetToneGamma(2.2);
    return model;
}

// A 5 x 5 x 5 RGB chart with a grey ramp and its measurement on the display.
struct MonitorChart
{
    // Device values run from 0 to 255, one colour per column; column n of both matrices belongs to
    // the same patch.
    HLMatrix device;
    HLMatrix measured;
};

// The chart is built at the first call and kept for the whole run, so the probes share one set of
// measurements. It is handed out const because a change made for one test would reach the others.
const MonitorChart& MonitorMeasurements()
{
    static const MonitorChart chart = [] {
        HLObjectPtr<HLMonitorTrafo> display = MonitorDisplay();
        MonitorChart c{HLMatrix(3, 125 + 15, kRGB), HLMatrix(3, 125 + 15, kXYZ)};
        int32_t n = 0;
        // A grey ramp for the tone curves, between the greys of the cube.
        for (int32_t i = 1; i <= 15; ++i, ++n) {
            // The step is 15.9375, from 15.94 up to 239.06. Steps 4, 8 and 12 give 63.75, 127.5
            // and 191.25, which the cube holds too, so these three greys occur twice. Black and
            // full white come from the cube.
            const double level = i * 255.0 / 16;
            const HLVector rgb(3, kRGB, level, level, level);
            c.device.SetCol(n, rgb);
            c.measured.SetCol(n, display->RGBToXYZ(rgb));
        }
        // n goes on from 15, so the cube fills columns 15 to 139 with blue running fastest: black
        // lands in column 15 and white, 4 * 63.75 = 255 in each channel, in column 139.
        for (int32_t r = 0; r < 5; ++r)
            for (int32_t g = 0; g < 5; ++g)
                for (int32_t b = 0; b < 5; ++b, ++n) {
                    const HLVector rgb(3, kRGB, r * 63.75, g * 63.75, b * 63.75);
                    c.device.SetCol(n, rgb);
                    c.measured.SetCol(n, display->RGBToXYZ(rgb));
                }
        return c;
    }();
    return chart;
}

// Options may still be set between construction and Run(), which does the calculation; the tests
// use that gap for formats, display numbers and source profiles. A null mode leaves "MntrMode"
// unset, so that the profiler's own default is what gets tested.
class MonitorProbe : public StrandProfilerDataProbe
{
public:
    explicit MonitorProbe(const char* mode)
    {
        SetOption("ProfileType", "Monitor");
        if (mode)
            SetOption("MntrMode", mode);
        SetData(MonitorMeasurements().device, MonitorMeasurements().measured);
    }
    // The calculation fills a local profile, which is then assigned to the probe's result. The
    // returned reference therefore outlives the call, but it must not be used after the probe is
    // gone.
    HLICCProfile& Run()
    {
        HLICCProfile profile;
        CalcMonitorProfile(&profile, nullptr);
        Result() = profile;
        return Result();
    }
};

// The 'vcgt' of a profile in a gamma object; the identity ramp without one (a failure).
std::unique_ptr<HLGamma, HLGammaDisposer> LoadRamp(HLICCProfile& profile)
{
    std::unique_ptr<HLGamma, HLGammaDisposer> gamma(HLGamma::Create());
    // The cast gives null both for a missing tag and for one of another class. The failure is
    // recorded with EXPECT because ASSERT can't be used in a function that returns a value; the
    // untouched gamma object is returned then.
    auto* tag = dynamic_cast<HLICCGammaTag*>(profile.FindTag(HLICCSig("vcgt"), false));
    EXPECT_NE(tag, nullptr);
    if (tag)
        tag->ApplyToGamma(gamma.get());
    return gamma;
}

// The 'vcgt' of a profile as curves on 0..1.
HLColorLinearization ProfileRamp(HLICCProfile& profile)
{
    HLColorLinearization curves(kRGB);
    LoadRamp(profile)->GetCurves(curves);
    return curves;
}

// An entry i of the identity is 257 * i, which spreads 8 bits over the full 16: 128 becomes 32896
// and 255 becomes 65535. A failing ASSERT leaves this helper, not the test that called it.
void ExpectIdentityRamp(HLICCProfile& profile)
{
    std::unique_ptr<HLGamma, HLGammaDisposer> ramp = LoadRamp(profile);
    ASSERT_EQ(ramp->GetEntryCount(), 256);
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t i = 0; i < 256; ++i)
            ASSERT_EQ(ramp->GetEntry(c, i), 257 * i) << c << " " << i;
}

// The midtone gamma of a TRC as LittleCMS reads it.
double LcmsGamma(HLICCProfile& profile, cmsTagSignature signature)
{
    // The profile is serialised and opened again, so the check covers the written bytes and not
    // the objects in memory. Each failure path returns 0, which also fails the caller's comparison
    // with its expected gamma.
    HLLcmsProfile lcms(HLWriteProfileBytes(profile, kHLICCWriteVersion2));
    EXPECT_TRUE(lcms);
    if (!lcms)
        return 0;
    EXPECT_EQ(cmsGetDeviceClass(lcms.Get()), cmsSigDisplayClass);
    EXPECT_EQ(cmsGetColorSpace(lcms.Get()), cmsSigRgbData);
    // The curve belongs to the opened profile: it is not freed here and has to be evaluated before
    // lcms goes out of scope.
    const cmsToneCurve* curve = static_cast<const cmsToneCurve*>(cmsReadTag(lcms.Get(), signature));
    EXPECT_NE(curve, nullptr);
    // For a curve x^g the logarithms return g: gamma 2.2 gives 0.2176 at 0.5, and log(0.2176) /
    // log(0.5) is 2.2. One point is looked at, so a curve that is no power function also yields a
    // number.
    return curve ? std::log(cmsEvalToneCurveFloat(curve, 0.5f)) / std::log(0.5) : 0;
}

void ExpectXYZ(const HLVector& a, const HLVector& b, double tolerance, const char* what)
{
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(a.At(i), b.At(i), tolerance) << what << " " << i;
}

}  // namespace

// The probe passes the gamma 2.2 chart as usual, yet the profile must show gamma 2.0, an identity
// ramp and a zero black. Any use of the measurements would shift the gamma by about 0.2, far
// outside the tolerance.
TEST(StrandProfilerMonitor, InitIgnoresTheMeasurements)
{
    MonitorProbe probe("Init");
    HLICCProfile& profile = probe.Run();
    EXPECT_EQ(profile.GetDeviceClass(), HLICCSig("mntr"));
    ExpectXYZ(profile.GetWhitePoint(false), HLMakeD50White(), 0.01, "wtpt");
    HLCurveLinearization red;
    profile.LoadCurve(&red, HLICCSig("rTRC"));
    // The form is asserted first because the single value read next is the exponent just for this
    // form.
    ASSERT_EQ(red.GetForm(), 1);
    EXPECT_NEAR(red.GetValues().At(0), 2.0, 1e-3);
    EXPECT_NEAR(LcmsGamma(profile, cmsSigBlueTRCTag), 2.0, 0.01);
    ExpectIdentityRamp(profile);
    HLICCXYZTag* black = dynamic_cast<HLICCXYZTag*>(profile.FindTag(HLICCSig("bkpt"), false));
    ASSERT_NE(black, nullptr);
    ExpectXYZ(black->GetXYZ(), HLVector(3, kXYZ, 0, 0, 0), 1e-6, "bkpt");
    // The primaries of the initial model, not the display's.
    HLICCProfileMntr initial;
    // No setter is called on this model, so its tags carry the built-in primaries. Going through
    // SetMatrixTags gives expected values that follow the model if its defaults change.
    HLObjectPtr<HLMonitorTrafo> model(new HLMonitorTrafo(), true);
    initial.SetMatrixTags(*model, 2, true);
    HLVector r1, g1, b1, r2, g2, b2;
    profile.GetPrimaries(r1, g1, b1);
    initial.GetPrimaries(r2, g2, b2);
    ExpectXYZ(r1, r2, 1e-3, "red");
    ExpectXYZ(b1, b2, 1e-3, "blue");
}

// This mode describes the display without calibrating it: the ramp stays the identity, the tone
// curves keep the measured 2.2, and no target curve is entered into the options, unlike in the
// default mode.
TEST(StrandProfilerMonitor, ProfileKeepsTheDisplayAsItIs)
{
    MonitorProbe probe("Profile");
    HLICCProfile& profile = probe.Run();
    ExpectIdentityRamp(profile);
    EXPECT_NEAR(LcmsGamma(profile, cmsSigGreenTRCTag), 2.2, 0.02);
    EXPECT_FALSE(probe.GetOptions().Contains("MntrCurve"));
    // LittleCMS maps the display's white to the D50 white and its red to the adapted red.
    HLLcmsProfile lcms(HLWriteProfileBytes(profile, kHLICCWriteVersion2));
    ASSERT_TRUE(lcms);
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHTRANSFORM t = cmsCreateTransform(lcms.Get(), TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_NE(t, nullptr);
    // The double formats take RGB on 0..1 and give XYZ with Y = 1 for white. With the relative
    // intent neither the 120 cd/m^2 nor the D65 tint remains, so the expected result is the D50
    // white itself.
    const double white[3] = {1, 1, 1};
    cmsCIEXYZ out;
    cmsDoTransform(t, white, &out, 1);
    EXPECT_NEAR(out.X, 0.9642, 2e-3);
    EXPECT_NEAR(out.Y, 1.0, 2e-3);
    EXPECT_NEAR(out.Z, 0.8249, 2e-3);
    cmsDeleteTransform(t);
    cmsCloseProfile(xyz);
}

TEST(StrandProfilerMonitor, DefaultCalibratesToGamma18AtTheOwnWhite)
{
    MonitorProbe probe(nullptr);
    HLICCProfile& profile = probe.Run();
    // The assumed target is written back to the options, where it can be read after the run.
    EXPECT_EQ(probe.GetOptions().GetString("MntrCurve"), "1.8");
    EXPECT_NEAR(LcmsGamma(profile, cmsSigRedTRCTag), 1.8, 0.01);
    // The display driven through the stored ramp shows gamma 1.8 greys of its own white.
    HLColorLinearization ramp = ProfileRamp(profile);
    HLObjectPtr<HLMonitorTrafo> display = MonitorDisplay();
    const HLVector white = display->RGBToXYZ(HLVector(3, kRGB, 255, 255, 255));
    // Plays the part of the video card: each channel goes through its own ramp curve before it
    // drives the display. For gamma 1.8 on a 2.2 display the ramp is about x^(1.8 / 2.2), so x =
    // 0.5 becomes 0.567, or 144.6 of 255, and the display shows 0.567^2.2 = 0.287 of its white,
    // which is 0.5^1.8.
    const auto shown = [&](double x) {
        HLVector rgb(3, kRGB);
        for (int32_t c = 0; c < 3; ++c)
            rgb[c] = ramp.GetCurve(c).Apply(x) * 255;
        return display->RGBToXYZ(rgb);
    };
    ExpectXYZ(shown(1.0), white, 0.5, "own white");
    for (double x : {0.25, 0.5, 0.75}) {
        const HLVector grey = shown(x);
        // Luminance is compared relative to white, then the X/Y and Z/Y ratios against those of
        // white, so a tone error and a colour cast fail separately.
        EXPECT_NEAR(grey.At(1) / white.At(1), std::pow(x, 1.8), 0.01) << x;
        EXPECT_NEAR(grey.At(0) / grey.At(1), white.At(0) / white.At(1), 0.01) << x;
        EXPECT_NEAR(grey.At(2) / grey.At(1), white.At(2) / white.At(1), 0.01) << x;
    }
}

// Covers the translation of options into targets alone; no profile is calculated. A null key2
// means that the row sets one option.
TEST(StrandProfilerMonitor, TargetsFollowTheOptions)
{
    struct Case
    {
        const char* key;
        const char* value;
        const char* key2;
        const char* value2;
        int32_t whiteMode;
        double brightness;
        double luminance;
    };
    // The white mode is the temperature itself, 0 for the native white or -1 for a white given as
    // XYZ. Brightness is a percentage: "50" gives 0.5, while "5" is raised to 0.1. A luminance
    // takes effect when the brightness is 0; alone, "120" leaves the brightness at 1 and the
    // luminance target at 0.
    const Case cases[] = {
        {"MntrWhite", "6500", nullptr, nullptr, 6500, 1.0, 0},
        {"MntrWhite", "Native", nullptr, nullptr, 0, 1.0, 0},
        {"MntrWhite", "96.42 100 82.49", nullptr, nullptr, -1, 1.0, 0},
        {"MntrLuminance", "120", nullptr, nullptr, 0, 1.0, 0},
        {"MntrLuminance", "120", "MntrBrightness", "0", 0, 0, 120},
        {"MntrBrightness", "50", nullptr, nullptr, 0, 0.5, 0},
        {"MntrBrightness", "5", nullptr, nullptr, 0, 0.1, 0},
    };
    for (const Case& c : cases) {
        // A new profiler for each row keeps the options of one row out of the next.
        StrandProfiler profiler;
        profiler.SetOption(c.key, c.value);
        if (c.key2)
            profiler.SetOption(c.key2, c.value2);
        MonitorCalibrationTargets targets;
        profiler.SetMonitorTargets(targets);
        EXPECT_EQ(targets.GetWhiteMode(), c.whiteMode) << c.value;
        EXPECT_NEAR(targets.GetBrightness(), c.brightness, 1e-9) << c.value;
        EXPECT_NEAR(targets.GetLuminance(), c.luminance, 1e-9) << c.value;
        EXPECT_EQ(targets.GetGamma(), 1.8) << c.value;
        if (c.whiteMode == -1)
            ExpectXYZ(targets.GetWhiteXYZ(), HLVector(3, kXYZ, 96.42, 100, 82.49), 1e-9, "XYZ white");
    }
    StrandProfiler profiler;
    profiler.SetOption("MntrBlackXYZ", "0.5 0.5 0.5");
    // A decimal comma is accepted: "2,4" reads as 2.4.
    profiler.SetOption("MntrCurve", "2,4");
    MonitorCalibrationTargets targets;
    profiler.SetMonitorTargets(targets);
    ExpectXYZ(targets.GetBlackXYZ(), HLVector(3, kXYZ, 0.5, 0.5, 0.5), 1e-9, "black");
    EXPECT_EQ(targets.GetGamma(), 2.4);
}

// A named adaptation type outranks the number: "Von Kries" with "4" gives method 1, the number
// alone gives 4, and neither gives 2.
TEST(StrandProfilerMonitor, AutoTakesTheSourceProfilesMethod)
{
    struct Case
    {
        const char* adaptationType;
        const char* chromaticAdaptation;
        int32_t method;
    };
    HLObjectPtr<HLMonitorTrafo> display = MonitorDisplay();
    for (const Case& c : {Case{"Von Kries", "4", 1}, Case{nullptr, "4", 4}, Case{nullptr, nullptr, 2}}) {
        HLDataBase options;
        options.SetString("MntrCurve", "2.4");
        if (c.adaptationType)
            options.SetString("AdaptationType", c.adaptationType);
        if (c.chromaticAdaptation)
            options.SetString("ChromaticAdaptation", c.chromaticAdaptation);
        HLObjectPtr<HLICCProfileMntr> source(new HLICCProfileMntr(), true);
        source->SetMatrixTags(*display, 2, true);
        // The curves have gamma 2.2 while the stored options say 2.4, so the 2.4 expected below
        // shows that the options win over the curves. The luminance of 120 is not among the
        // options; it comes from the display model.
        source->SetTRCs(*display->GetToneCurves());
        HLWriteProfileInfoTag(source.GetPtr(), options, false);
        StrandProfiler profiler;
        MonitorCalibrationTargets targets;
        // Starts at a value no row expects, so that an output left unset is noticed.
        int32_t method = -1;
        profiler.SetMonitorTargetsFromProfile(source.GetPtr(), targets, method);
        EXPECT_EQ(method, c.method) << c.chromaticAdaptation;
        EXPECT_EQ(targets.GetGamma(), 2.4);
        EXPECT_EQ(targets.GetWhiteMode(), -1);
        EXPECT_NEAR(targets.GetLuminance(), 120, 1e-3);
    }
}

// "MntrFormat" 2 adds tables of 9 grid points to the matrix tags, and "SaveProfilerData" 4 embeds
// the 'targ' data. With 1 for both options the profile has neither.
TEST(StrandProfilerMonitor, FormatsAndEmbeddedData)
{
    MonitorProbe luts("Profile");
    luts.SetOption("MntrFormat", "2");
    luts.SetOption("SaveProfilerData", "4");
    HLICCProfile& withLuts = luts.Run();
    for (uint32_t sig : {HLICCSig("A2B0"), HLICCSig("A2B1"), HLICCSig("B2A0"), HLICCSig("B2A1")})
        EXPECT_EQ(withLuts.GetGridPoints(sig), 9) << sig;
    EXPECT_NE(withLuts.FindTag(HLICCSig("rXYZ"), true), nullptr);
    EXPECT_NE(withLuts.FindTag(HLICCSig("targ"), true), nullptr);
    EXPECT_TRUE(HLLcmsProfile(HLWriteProfileBytes(withLuts, kHLICCWriteVersion2)));

    MonitorProbe refit("Profile");
    refit.SetOption("MntrFormat", "1");
    refit.SetOption("SaveProfilerData", "1");
    HLICCProfile& plain = refit.Run();
    EXPECT_EQ(plain.FindTag(HLICCSig("A2B0"), false), nullptr);
    EXPECT_EQ(plain.FindTag(HLICCSig("targ"), false), nullptr);
    // The refitted primaries still describe the matrix display.
    HLVector r, g, b;
    plain.GetPrimaries(r, g, b);
    HLVector r0, g0, b0;
    withLuts.GetPrimaries(r0, g0, b0);
    ExpectXYZ(r, r0, 0.5, "red");
    ExpectXYZ(g, g0, 0.5, "green");
}

TEST(StrandProfilerMonitor, CalibrationIsFollowedByTheCurrentRamp)
{
    // The simulated displays are shared by the whole process. The list and the monitor manager are
    // reset before and after, and the inner block ends the probes' lives before the displays go.
    HLPlatform::RemoveAllSimulatedDisplays();
    HLDeleteMonitorMgr();
    HLPlatform::AddSimulatedDisplay("Ramp", true, false);
    HLPlatform::AddSimulatedDisplay("Bare", false, false);
    {
        // A ramp that darkens every channel: v^1.3.
        uint16_t ramp[HLPlatform::kGammaRampEntries];
        // The three channels lie one after another, 256 entries each. Entry 128 is (128 / 255)^1.3
        // = 0.408 of 65535, about 26750.
        for (int32_t c = 0; c < 3; ++c)
            for (int32_t i = 0; i < 256; ++i)
                ramp[c * 256 + i] = static_cast<uint16_t>(std::lround(std::pow(i / 255.0, 1.3) * 65535));
        ASSERT_EQ(HLPlatform::WriteGammaRamp(0, ramp), 0);

        MonitorProbe alone(nullptr);
        // Without "MntrID" the profile holds the calibration alone, the reference for the two
        // comparisons that follow. At 0.5 it is about 0.567, so the combined ramp should give
        // 0.567^1.3 = 0.478.
        HLColorLinearization plain = ProfileRamp(alone.Run());
        MonitorProbe withDisplay(nullptr);
        withDisplay.SetOption("MntrID", "0");
        HLColorLinearization combined = ProfileRamp(withDisplay.Run());
        for (int32_t c = 0; c < 3; ++c)
            for (double x : {0.2, 0.5, 0.9})
                EXPECT_NEAR(combined.GetCurve(c).Apply(x), std::pow(plain.GetCurve(c).Apply(x), 1.3), 2e-3) << c << x;

        // A source profile's ramp comes first: here the identity of a profiled display.
        MonitorProbe profiled("Profile");
        HLObjectPtr<HLICCProfile> source(new HLICCProfile(profiled.Run()), true);
        MonitorProbe withSource(nullptr);
        withSource.SetOption("MntrID", "0");
        withSource.SetRoleProfile("SrcProfile", source.GetPtr());
        // The display still carries its darkening ramp. If that were used instead of the source's
        // identity, the value at 0.5 would be about 0.478 and not 0.567.
        HLColorLinearization fromSource = ProfileRamp(withSource.Run());
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(fromSource.GetCurve(c).Apply(0.5), plain.GetCurve(c).Apply(0.5), 2e-3) << c;

        MonitorProbe bare(nullptr);
        bare.SetOption("MntrID", "1");
        EXPECT_EQ(Raised([&] { bare.Run(); }).GetCode(), VideocardHasNoGammaTable);
    }
    HLPlatform::RemoveAllSimulatedDisplays();
    HLDeleteMonitorMgr();
}

// The 'test' tag holds a text database with a "Count" and one sub-database per run, named "0", "1"
// and so on. The tested profile was made from the same chart, hence the small colour difference.
TEST(StrandProfilerMonitor, TestResultsAreCountedInTheTestTag)
{
    MonitorProbe profiled("Profile");
    HLObjectPtr<HLICCProfile> source(new HLICCProfile(profiled.Run()), true);
    MonitorProbe first("Test");
    first.SetRoleProfile("SrcProfile", source.GetPtr());
    HLICCProfile& once = first.Run();
    HLDataBase results;
    results.FromText(once.GetText(HLICCSig("test")));
    EXPECT_EQ(results.GetLong("Count"), 1);
    ASSERT_NE(results.FindSubDataBase("0"), nullptr);
    EXPECT_NEAR(results.FindSubDataBase("0")->GetDouble("Luminance"), 120, 0.5);
    EXPECT_LT(results.FindSubDataBase("0")->GetDouble("MaximumDeltaE"), 1.0);
    // The tested profile is the result, with its own tags.
    EXPECT_NE(once.FindTag(HLICCSig("rTRC"), true), nullptr);

    EXPECT_EQ(source->FindTag(HLICCSig("test"), false), nullptr) << "the source object is left alone";
    // The second run tests the result of the first: entry "0" must survive with its date while a
    // new entry "1" is added.
    HLObjectPtr<HLICCProfile> again(new HLICCProfile(once), true);
    MonitorProbe second("Test");
    second.SetRoleProfile("SrcProfile", again.GetPtr());
    HLDataBase twice;
    twice.FromText(second.Run().GetText(HLICCSig("test")));
    EXPECT_EQ(twice.GetLong("Count"), 2);
    ASSERT_NE(twice.FindSubDataBase("0"), nullptr);
    EXPECT_EQ(twice.FindSubDataBase("0")->GetString("Date"), results.FindSubDataBase("0")->GetString("Date"));
    EXPECT_NE(twice.FindSubDataBase("1"), nullptr);

    // Both modes work on a source profile, so a run without one ends in ArgErr.
    for (const char* mode : {"Test", "Auto"}) {
        MonitorProbe without(mode);
        EXPECT_EQ(Raised([&] { without.Run(); }).GetCode(), ArgErr) << mode;
    }
}

// Goes through Calculate() and GetProfile() instead of the probe's Run(), so "ProfileType" has to
// lead the driver to the monitor calculation.
TEST(StrandProfilerMonitor, CalculateReplacesTheProfileWhole)
{
    MonitorProbe probe("Profile");
    probe.SetOption("SaveProfilerData", "4");
    probe.Calculate(nullptr);
    HLICCProfile* result = probe.GetProfile();
    EXPECT_EQ(result->GetDeviceClass(), HLICCSig("mntr"));
    EXPECT_NE(result->FindTag(HLICCSig("vcgt"), false), nullptr);
    EXPECT_NE(result->FindTag(HLICCSig("targ"), false), nullptr);
}

TEST(StrandProfilerMonitor, CalibrationTargetsReachTheDisplay)
{
    // "MntrWhite" as a temperature: the driven display's white has that chromaticity.
    MonitorProbe warm(nullptr);
    warm.SetOption("MntrWhite", "5000");
    HLColorLinearization ramp = ProfileRamp(warm.Run());
    HLObjectPtr<HLMonitorTrafo> display = MonitorDisplay();
    HLVector rgb(3, kRGB);
    // The top of the ramp sets the white. Making a D65 display warmer means holding channels back,
    // blue above all, so luminance drops and just the X/Y and Z/Y ratios are compared.
    for (int32_t c = 0; c < 3; ++c)
        rgb[c] = ramp.GetCurve(c).Apply(1.0) * 255;
    const HLVector white = display->RGBToXYZ(rgb);
    const HLVector d50 = HLTemperatureToXYZ(5000, HLDefaultSpectralWeights());
    EXPECT_NEAR(white.At(0) / white.At(1), d50.At(0) / d50.At(1), 0.01);
    EXPECT_NEAR(white.At(2) / white.At(1), d50.At(2) / d50.At(1), 0.01);

    // A target curve of a code (here CIE lightness) is fitted to the calibrated display: its
    // midtone grey is L* 50.
    MonitorProbe lightness(nullptr);
    lightness.SetOption("MntrCurve", "-22");
    HLICCProfile& lstar = lightness.Run();
    HLCurveLinearization red;
    lstar.LoadCurve(&red, HLICCSig("rTRC"));
    EXPECT_GT(red.GetForm(), 1);
    // L* 50 is a luminance of ((50 + 16) / 116)^3 = 0.1842. A form above 1 shows that the curve
    // was not stored as a single gamma.
    EXPECT_NEAR(red.Apply(0.5), 0.1842, 0.01);

    // "Auto" takes the gamma of the source profile.
    HLObjectPtr<HLMonitorTrafo> source = MonitorDisplay();
    source->SetToneGamma(2.4);
    // No options are written into this source, so the gamma has to come from its curves. The
    // measured display still has 2.2, which rules out the measurements as the origin of the 2.4.
    HLObjectPtr<HLICCProfileMntr> made(new HLICCProfileMntr(), true);
    made->SetMatrixTags(*source, 2, true);
    made->SetTRCs(*source->GetToneCurves());
    MonitorProbe automatic("Auto");
    automatic.SetRoleProfile("SrcProfile", made.GetPtr());
    EXPECT_NEAR(LcmsGamma(automatic.Run(), cmsSigRedTRCTag), 2.4, 0.01);
}
