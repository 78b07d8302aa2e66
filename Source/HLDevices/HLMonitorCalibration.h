// Display calibration: the targets a calibrated display should meet (white, black, tone curve,
// brightness or luminance, primaries), the calibrator that turns a fitted monitor model and the
// targets into three calibration curves and loads them into a display's gamma ramp, and the
// search for the brightest device white of a chromaticity.
#pragma once
#include <cstdint>

#include "HLColor/HLLinearization.h"
#include "HLCore/HLString.h"
#include "HLCore/HLTemplates.h"
#include "HLData/HLDataBase.h"
#include "HLMath/HLMinimize.h"
#include "HLMath/HLVector.h"

class HLGamma;
class HLICCProfile;
class HLMonitorTrafo;
class HLRGBXYZCurveTrafo;

class MonitorCalibrationTargets
{
public:
    MonitorCalibrationTargets();

    // > 0 a colour temperature in kelvin, 0 the display's native white, < 0 the explicit white.
    void SetWhiteMode(int32_t mode) { whiteMode_ = mode; }
    int32_t GetWhiteMode() const { return whiteMode_; }
    void SetWhiteXYZ(const HLVector& white);
    // The white of the mode; a temperature's white takes the luminance target as its Y.
    HLVector GetWhiteXYZ() const;
    // The white of the mode with the luminance of the colour (its second value); the native
    // mode gives the colour itself. ArgErr when the white to scale has no luminance.
    HLVector GetWhiteXYZFor(const HLVector& color) const;
    void SetBlackXYZ(const HLVector& black);
    HLVector GetBlackXYZ() const { return black_; }
    // Positive a gamma; -22 the L* curve, -20 and -14 BT.709, -18 and -16 gamma 1/0.45, -12 the
    // DICOM grayscale function, -10, -8 and -6 CIECAM02 lightness (dark, dim, average surround),
    // -1 the display's native gamma (values are truncated after subtracting 0.5).
    void SetGamma(double gamma) { gamma_ = gamma; }
    double GetGamma() const { return gamma_; }
    // Brightness (a fraction of the reachable white, clamped to 0.1..1) and luminance (at least
    // 10) exclude each other: setting one clears the other; 0 and below change nothing.
    void SetLuminance(double luminance);
    void SetBrightness(double brightness);
    double GetBrightness() const { return brightness_; }
    double GetLuminance() const { return luminance_; }
    void SetCurves(const HLColorLinearization& curves);
    void GetCurves(HLColorLinearization& curves) const;
    // With the switch on, "RGBWxy" followed by eight chromaticities sets the target primaries.
    void SetPrimariesText(int32_t on, const HLString& text);
    int32_t GetPrimariesText(HLString& text) const;

    // Settings that no calibration step reads.
    void SetCount(int32_t count) { count_ = count; }
    int32_t GetCount() const { return count_; }
    void SetSwitch(bool on) { switch_ = on; }
    bool GetSwitch() const { return switch_; }
    void SetFactor(double factor) { factor_ = factor; }
    double GetFactor() const { return factor_; }
    void SetDeviceValue(const HLVector& value) { deviceValue_ = value; }
    HLVector GetDeviceValue() const { return deviceValue_; }
    void SetEnabled(bool on) { enabled_ = on; }
    bool IsEnabled() const { return enabled_; }
    HLDataBase& GetOptionsA() { return optionsA_; }
    HLDataBase& GetOptionsB() { return optionsB_; }

private:
    HLVector white_;
    HLVector black_;
    double gamma_ = 2.0;
    double brightness_ = 1.0;
    double luminance_ = 0;
    int32_t whiteMode_ = 5000;
    int32_t count_ = 0;
    bool switch_ = false;
    HLColorLinearization curves_;
    double factor_ = 1.0;
    HLVector deviceValue_;
    bool enabled_ = true;
    HLDataBase optionsA_;
    int32_t primariesSwitch_ = 0;
    HLString primariesText_;
    HLDataBase optionsB_;
};

// The distance of a device white from a target white of the same luminance: the candidate's
// brightest channel is raised to 255 and every channel limited to 0..255 first, so the search
// finds the target's chromaticity at the most light the display gives it.
class HLWhiteRGBErrorFunc : public HLErrorFunc
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLMonitorCalibration";

    // Without adopt the error function takes its own reference to the model.
    HLWhiteRGBErrorFunc(HLMonitorTrafo* model, bool adopt);
    ~HLWhiteRGBErrorFunc() override;
    HLWhiteRGBErrorFunc(const HLWhiteRGBErrorFunc&) = delete;
    HLWhiteRGBErrorFunc& operator=(const HLWhiteRGBErrorFunc&) = delete;

    void SetTarget(const HLVector& color);
    // PtrInvalid without a model.
    double Calc(HLVector& residuals, HLVector& params) override;

private:
    HLMonitorTrafo* model_ = nullptr;
    HLVector target_;
};

class MonitorCalibrator
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLMonitorCalibration";

    MonitorCalibrator() = default;
    virtual ~MonitorCalibrator();
    MonitorCalibrator(const MonitorCalibrator&) = delete;
    MonitorCalibrator& operator=(const MonitorCalibrator&) = delete;

    // The targets' white with the luminance of a measured colour (any CIE type), then the
    // brightness or luminance target applied; the luminance target may raise it.
    virtual HLVector GetTargetWhiteFor(const HLVector& color, const MonitorCalibrationTargets& targets);
    // The target black, or the display's black when it cannot get that dark: its luminance
    // with the direction of the target black (or of the target white).
    virtual HLVector GetTargetBlack(const HLVector& monitorBlack, const MonitorCalibrationTargets& targets);
    // The brightest white of the target chromaticity the model reaches (the native white in
    // mode 0), then the brightness target, or a luminance target that only lowers it.
    virtual HLVector GetTargetWhite(HLMonitorTrafo& model, const MonitorCalibrationTargets& targets);
    // Three 'RGB ' curves: grey level to the device value that shows the target display's grey.
    // DimMismatch for fewer than two steps.
    virtual void Calibrate(HLMonitorTrafo& model, HLColorLinearization& curves, const MonitorCalibrationTargets& targets,
                           int32_t steps);
    // Curves from the rows of two data sets paired by rank (the first normalised to its maximum,
    // the second divided by 255); with apply, second's columns become the curves of first's.
    virtual void CurvesFromData(const HLMatrix& first, HLMatrix& second, HLColorLinearization& curves, bool apply);
    virtual void BuildTargetModel(HLRGBXYZCurveTrafo& target, HLMonitorTrafo& model,
                                  const MonitorCalibrationTargets& targets);
    // Applies the identity ramp; a display without a ramp is accepted.
    virtual void ResetVideoCard();
    // Created on first use; null when the platform has none.
    virtual HLGamma* GetGammaRamp();
    virtual void SelectMonitor(int32_t monitor);
    virtual int32_t GetMonitor();
    virtual void LoadCurves(HLColorLinearization& curves);
    virtual void ReadCurves(HLColorLinearization& curves);
    // More than nine points are fitted, fewer interpolated; the samples are then respaced to steps
    // of 0.1 / n .. 10 / n. DimMismatch with fewer than two points.
    virtual void MakeCurve(HLCurveLinearization& curve, const HLVector& in, const HLVector& out);

    void SetFlag(bool on) { flag_ = on; }
    bool GetFlag() const { return flag_; }

    // The target tone curve of a gamma code (see MonitorCalibrationTargets::SetGamma); black and
    // white luminances serve the DICOM curve. ArgErr when they are equal there.
    static void TargetToneCurve(HLCurveLinearization& curve, double gamma, HLMonitorTrafo& model, double blackY,
                                double whiteY);

private:
    HLGamma* gamma_ = nullptr;
    bool flag_ = false;
};

// The targets a display profile was made for: the white (the options' "Whitepoint" or
// "MntrWhite" as a temperature or an XYZ text, else the profile's luminance white) at the
// options' "Luminance" (or the profile's), the profile's black following that white from D50,
// the tone curve (the options' "Gamma" or "MntrCurve", else the red TRC's gamma at 0.5) and the
// "ChromaticAdaptation" method (default 2). MissingICCTag when the red TRC is needed and missing.
void HLReadMonitorTargets(HLICCProfile* profile, HLVector& white, HLVector& black, double& gamma, int32_t& adaptation);

// Compares a display profile with a new measurement of the display and adds the report keys
// ("Date", luminances and temperatures of the measured and the target white and black, the
// per-patch and summary XYZ and CIE76 differences, over grey patches too, and the chart as
// "Data") to report. A null profile adds nothing; DimMismatch when no patch is grey (the keys
// written before stay).
void HLTestMonitorProfile(HLICCProfile* profile, const HLMatrix& device, const HLMatrix& measured, HLDataBase& report);
