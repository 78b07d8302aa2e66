// Grey balance. The target curves say what a process should reach along its grey axis (target
// luminance and density of the three-colour grey and of black alone, the aim colours and the
// magenta/yellow share that goes with a cyan) after G7 or TR 015. The grey-balance curves search a
// device model for the device values that meet such a target; the calculators from measurements
// model the three-colour part of a chart and make its C = M = Y ramp neutral between paper and
// the process's own three-colour black.
#pragma once
#include <cstdint>

#include "HLColor/HLCalcLinearization.h"
#include "HLColor/HLLinearization.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLVector.h"

// Tones are percent 0-100; luminances Y on the engine's XYZ scale (100 for the perfect white).
class HLGrayBalanceCurve : public HLObject
{
public:
    static constexpr const char* kSource = "ColorLinearization";

    HL_DECLARE_CLASS(HLGrayBalanceCurve, HLObject)

    virtual double GetGrayTarget(double tone, double solidY, double paperY) const = 0;
    virtual double GetBlackTarget(double tone, double blackY, double paperY) const = 0;
    // The magenta (= yellow) value that balances the cyan value, percent.
    virtual double GetBalance(double cyan) const = 0;
    virtual HLVector GetBalanceCMY(double cyan) const = 0;
    virtual double GetDensity(double y, double paperY) const = 0;
    // 'Lab ' aim of the three-colour grey; above the blend start the hue turns to the solid's.
    virtual HLVector GetGrayAim(double tone, const HLVector& solid, const HLVector& paper, double blendStart) const = 0;
    // 'XYZ ' aim of black alone, on the straight line from the black solid to the paper.
    virtual HLVector GetBlackAim(double tone, const HLVector& black, const HLVector& paper) const = 0;
};

class HLGrayBalanceCurveBase : public HLGrayBalanceCurve
{
public:
    HL_DECLARE_CLASS(HLGrayBalanceCurveBase, HLGrayBalanceCurve)

    HLVector GetBalanceCMY(double cyan) const override;
    // Y at or below 0.0001 of the paper's counts as density 4.
    double GetDensity(double y, double paperY) const override;
    // A blend start of 0 or less acts as 75, one above 95 as 95.
    HLVector GetGrayAim(double tone, const HLVector& solid, const HLVector& paper, double blendStart) const override;
    HLVector GetBlackAim(double tone, const HLVector& black, const HLVector& paper) const override;
    // Solid and paper in 'XYZ '.
    virtual HLVector MakeAimColor(double aimY, double tone, const HLVector& solid, const HLVector& paper) const = 0;
};

// G7: the neutral print density targets and the 25-point grey-balance table, with an aim that
// keeps the paper's hue in the highlights. Curve type 0 of the grey-balance curves.
class HLG7Curve : public HLGrayBalanceCurveBase
{
public:
    HL_DECLARE_CLASS(HLG7Curve, HLGrayBalanceCurveBase)

    double GetGrayTarget(double tone, double solidY, double paperY) const override;
    double GetBlackTarget(double tone, double blackY, double paperY) const override;
    // The process-wide table curve, fitted on first use.
    double GetBalance(double cyan) const override;
    // 'Lab ': the paper's a* and b* fading with the tone, the lightness of the aim Y.
    HLVector MakeAimColor(double aimY, double tone, const HLVector& solid, const HLVector& paper) const override;

    // The tone-value corrections of the grey and of black: 0 at 0 and 100.
    static double GrayCorrection(double tone);
    static double BlackCorrection(double tone);
};

// TR 015: polynomial tone values adapted in the shadows to the actual solid, a cubic balance, and
// a neutral D50 aim carried onto the paper and the solid. Curve type 2 of the grey-balance curves.
class HLTR015Curve : public HLGrayBalanceCurveBase
{
public:
    HL_DECLARE_CLASS(HLTR015Curve, HLGrayBalanceCurveBase)

    double GetGrayTarget(double tone, double solidY, double paperY) const override;
    double GetBlackTarget(double tone, double blackY, double paperY) const override;
    double GetBalance(double cyan) const override;
    // 'XYZ ' with Y = aimY.
    HLVector MakeAimColor(double aimY, double tone, const HLVector& solid, const HLVector& paper) const override;

    // The effective tone values of the grey and of black.
    static double GrayTone(double tone);
    static double BlackTone(double tone);
    // The relative luminance of an effective tone, Murray-Davies with the reference solid 1 - d,
    // bent in the shadows so that tone 100 ends at the solid ratio q = Ysolid / Ypaper.
    static double RelativeLuminance(double tone, double q, double d);
};

// TR 015's targets and balance with G7's aim colour: the tone-value tool's "G7", curve type 1.
class HLTR015LegacyCurve : public HLTR015Curve
{
public:
    HL_DECLARE_CLASS(HLTR015LegacyCurve, HLTR015Curve)

    HLVector MakeAimColor(double aimY, double tone, const HLVector& solid, const HLVector& paper) const override;
};

// Grey-balance calibration curves through a device transform (device values to colour): for
// eleven nominal tones the device values that meet the target curve's aim.
class HLCalcGrayBalanceCurves
{
public:
    static constexpr const char* kSource = "ColorLinearization";
    // Flag bits of Calculate; the two lowest give the grey mode.
    static constexpr int32_t kGrayMY = 1;
    static constexpr int32_t kGrayCMYAveraged = 2;
    static constexpr int32_t kGrayCMY = 3;
    static constexpr int32_t kGrayModeMask = 3;
    static constexpr int32_t kBlackCurve = 4;
    static constexpr int32_t kExtraChannels = 8;

    // With adopt the caller's reference passes to the object.
    explicit HLCalcGrayBalanceCurves(HLTrafo* trafo = nullptr, bool adopt = false);
    virtual ~HLCalcGrayBalanceCurves();
    HLCalcGrayBalanceCurves(const HLCalcGrayBalanceCurves&) = delete;
    HLCalcGrayBalanceCurves& operator=(const HLCalcGrayBalanceCurves&) = delete;

    virtual void SetTrafo(HLTrafo* trafo, bool adopt);
    virtual void SetLimits(double grayReductionStart, const HLVector& inkLimits);
    // 0 G7 (the profiler's "G7"), 1 TR 015 with the G7 aim (the tone-value tool's "G7"), 2 TR 015;
    // both callers' meanings of "G7" stay. Others raise ArgErr and keep the held curve.
    virtual void SetCurveType(int32_t type);
    // Nothing for a null set; PtrInvalid without a transform. Flags 0 mean all flags.
    virtual void Calculate(HLColorLinearization* set, int32_t flags);
    // 101-entry tables of 0.1 x the target density (grey, black on curve 3).
    virtual void CalculateTargetDensity(HLColorLinearization* set);
    // The aim of one tone: a device type gets the nominal grey (or black) values, a CIE type the
    // target's aim colour.
    virtual HLVector GetAim(double tone, HLColorType type, bool black);
    virtual void CompleteInkLimits();
    // Sorted, shifted to start at 0 and scaled to end at the maximum; all-equal values are spread
    // evenly; fewer than 2 values stay.
    virtual void NormalizeRange(HLVector& values, double maximum);
    virtual HLVector SolveGrayMY(double tone);
    virtual HLVector SolveGrayCMY(double tone, const HLVector& start);
    virtual HLVector SolveBlack(double tone);

    HLTrafo* GetTrafo() const { return trafo_.GetPtr(); }
    HLGrayBalanceCurve* GetCurve() const { return curve_.GetPtr(); }
    const HLVector& GetInkLimits() const { return inkLimits_; }
    double GetGrayReductionStart() const { return grayReductionStart_; }

private:
    HLTrafo* RequireTrafo(int32_t line) const;
    HLGrayBalanceCurve* RequireCurve(int32_t line) const;
    // The paper, the limited three-colour black and the limited black solid through the transform.
    HLVector Paper();
    HLVector ThreeColorBlack();
    HLVector BlackSolid();
    HLVector NominalGray(double tone) const;

    HLObjectPtr<HLTrafo> trafo_;
    HLObjectPtr<HLGrayBalanceCurve> curve_;
    HLVector inkLimits_;
    double grayReductionStart_ = 0;
};

// C, M and Y curves that make the measured C = M = Y ramp neutral between the paper and the
// three-colour black; each step is corrected while its ink sum stays.
class HLGrayBalance : public HLCalcColorLinearization
{
public:
    static constexpr const char* kSource = "ColorLinearization";

    HLGrayBalance(const HLMatrix& device, const HLMatrix& measured);
    // A model (device values to colour) instead of data; with adopt the caller's reference passes.
    HLGrayBalance(HLTrafo* trafo, bool adopt);
    ~HLGrayBalance() override;

    void Calculate(HLColorLinearization* set) override;
    // The pairs fitted as they are.
    void FitChannel(int32_t channel, const HLVector& x, const HLVector& values, HLColorLinearization* set) override;

    // The samples whose channels from the fourth on are all 0, with their first three values.
    void SelectCMYSamples(HLMatrix& device, HLMatrix& measured) const;
    // Appends each reference primary (secondaries included) that has no sample within squared
    // distance 0.1.
    static void AddReferencePrimaries(HLMatrix& device, HLMatrix& measured);
    // ArgErr for a null model.
    static HLVector PaperColor(HLTrafo* model);
    static HLVector CMYBlackColor(HLTrafo* model);
    // The device vector moved (cyan and magenta searched, yellow taking the rest of the sum) to
    // the aim's a* and b*.
    static HLVector RefineGray(const HLVector& aim, const HLVector& device, HLTrafo* model);
    // The device-to-Lab model of the chart's three-colour samples completed with the primaries.
    HLTrafo* MakeCMYModel() const;

protected:
    // The three-colour samples with the reference primaries, the measurements in 'Lab '.
    void CMYData(HLMatrix& device, HLMatrix& lab) const;
    // A curve set of the device data's type and channel count (at least).
    static void PrepareSet(HLColorLinearization* set, HLColorType type, int32_t channels);
    // C, M and Y tables through PrepareAxis and fitted.
    void FitCMY(const HLVector& x, HLVector c, HLVector m, HLVector y, HLColorLinearization* set);

    HLObjectPtr<HLTrafo> trafo_;
};

// The grey balance of the measurements composed onto the curves already in the set.
class HLOptimizeGrayBalance : public HLGrayBalance
{
public:
    HLOptimizeGrayBalance(const HLMatrix& device, const HLMatrix& measured) : HLGrayBalance(device, measured) {}
    // The new correction first, the existing curve after it; a curve without a table composes
    // over the identity, so the correction becomes the curve.
    void FitChannel(int32_t channel, const HLVector& x, const HLVector& values, HLColorLinearization* set) override;
};

// Aims interpolated in L* between the paper and the three-colour black and mapped through a
// perceptual compression; device values from a sample model of colour to device, refined by an
// inverse of the device-to-colour model unless the direct-model flag is set.
class HLCIEGrayBalance : public HLGrayBalance
{
public:
    HLCIEGrayBalance(const HLMatrix& device, const HLMatrix& measured, int32_t directModel)
        : HLGrayBalance(device, measured), directModel_(directModel)
    {
    }

    void Calculate(HLColorLinearization* set) override;
    void SetDirectModel(int32_t flag) { directModel_ = flag; }
    int32_t GetDirectModel() const { return directModel_; }

    // The mode-1 sample model from one matrix to the other at the colour; PtrInvalid when it
    // cannot be built.
    static HLVector ModelColor(const HLMatrix& from, const HLMatrix& to, const HLVector& color);
    HLVector DataPaperColor() const;
    HLVector DataCMYBlackColor() const;

private:
    static HLTrafo* MakeModel(const HLMatrix& from, const HLMatrix& to, int32_t control);

    int32_t directModel_;
};
