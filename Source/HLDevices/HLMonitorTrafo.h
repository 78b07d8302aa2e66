// A display as a colour transform from device RGB (0..255) to measured XYZ (white Y = 100): the
// video card's calibration curves, an optional RGB correction, one tone curve per channel and a
// matrix model of primaries, white and black, applied in this order. The inverse runs the
// inverse of each part in the opposite order. The class answers the class name "HLCIETrafo".
#pragma once
#include <cstdint>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLRGBXYZTrafo.h"
#include "HLCore/HLString.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLMinSqrTrafo.h"
#include "HLMath/HLVector.h"

// The weights of the correction basis: both vanish at t = 0 and t = 1.
double HLCorrectionWeight(double t);   // t (1 - t)
double HLCorrectionWeight2(double t);  // t (1 - t) (2t - 1)

// The basis of the RGB correction. For each channel j, with p the previous and q the next
// channel, the weight of x_j times x_p x_q, (1 - x_p) x_q, x_p (1 - x_q) and (1 - x_p)(1 - x_q),
// where x is the input scaled by the value range of the fit; fits of kSecondWeightSamples
// samples or more add the same four products with the second weight. Every term is scaled by
// the input's channel spread, so greys and the corners of the RGB cube get no correction.
class HLRGBCorrectionParamTrafo : public HLPolynomSrc2ParamTrafo
{
public:
    static constexpr int32_t kSecondWeightSamples = 50;

    HLRGBCorrectionParamTrafo() : HLPolynomSrc2ParamTrafo(1, 0) {}
    HLVector DoTrafo(const HLVector& in) override;
};

// An additive RGB correction fitted by least squares: in + C basis(in), C fitted to the
// differences destination - source.
class HLRGBMinSqrCorrectionTrafo : public HLMinSqrTrafo
{
public:
    // DimMismatch when the two sets differ in size.
    void Fit(const HLMatrix& src, const HLMatrix& dst, const HLMatrix& weights, HLProgress* progress) override;
    HLVector DoTrafo(const HLVector& in) override;
};

class HLMonitorTrafo : public HLColorTrafo
{
public:
    // The initial state of Reset.
    HLMonitorTrafo();
    ~HLMonitorTrafo() override;

    // The engine's default RGB primaries with the D50 white and black 0, tone curves of gamma
    // 2.0, identity calibration curves, no correction.
    virtual void Reset();
    // Keeps existing primaries (a new model takes the default ones), D50 white, black 0.
    virtual void ResetMatrix();
    virtual void ResetToneCurves();
    virtual void ResetCalibrationCurves();
    virtual void RemoveCorrection();

    // Calibration curves, correction, tone curves, matrix model; a missing part is skipped.
    HLVector RGBToXYZ(const HLVector& rgb) override;
    HLVector XYZToRGB(const HLVector& xyz) override;

    // The parts themselves, without a new reference; null when absent.
    HLRGBXYZMatrixTrafo* GetMatrixTrafo() const { return matrix_.GetPtr(); }
    HLColorLinearization* GetToneCurves() const { return toneCurves_.GetPtr(); }
    HLColorLinearization* GetCalibrationCurves() const { return calibrationCurves_.GetPtr(); }
    HLTrafo* GetCorrection() const { return correction_.GetPtr(); }
    HLTrafo* GetInverseCorrection() const { return inverseCorrection_.GetPtr(); }

    // A copy of the curves ('RGB ', sharing their curves); null removes the part.
    virtual void SetToneCurves(const HLColorLinearization* curves);
    virtual void SetCalibrationCurves(const HLColorLinearization* curves);
    // Three channels, each a copy of the curve, or each the gamma (0 and below: built-in curves).
    virtual void SetToneCurveAll(const HLCurveLinearization& curve);
    virtual void SetToneGamma(double gamma);
    virtual void SetCalibrationGammas(const HLVector& gammas);
    // An RGB correction (0..255 to 0..255) and its inverse, present together or not at all;
    // either null removes both. With adopt the caller's references pass to the model.
    virtual void SetCorrection(HLTrafo* correction, HLTrafo* inverse, bool adopt);

    // Forwarded to the matrix model.
    virtual void SetPrimaries(const HLVector& red, const HLVector& green, const HLVector& blue);
    virtual void SetBlack(const HLVector& black);
    virtual void SetWhite(const HLVector& white);

    // Fits to a measured chart: the device set holds RGB patches (0..255), the measured set the
    // same patches in a CIE type, one per column.
    // The primaries, white and black of the patches nearest to the device's pure colours.
    virtual void SetPrimariesFromPatches(const HLMatrix& device, const HLMatrix& measured);
    // Tone curves from the neutral patches (channel spread at most 0.5), paired by rank: nine or
    // fewer are interpolated, more are fitted. DimMismatch without neutral patches or when the
    // patches do not span a range (all levels 0, or a channel that does not rise); the curves are
    // unchanged then.
    virtual void FitToneCurves(const HLMatrix& device, const HLMatrix& measured);
    // The primaries that map the linearised patches onto the measurements, the white (and the
    // black unless zeroBlack) kept; nothing unless the device set has three rows.
    virtual void FitPrimaries(const HLMatrix& device, const HLMatrix& measured, bool zeroBlack);
    // The RGB correction from the patches up to the calibrated white (1 of slack): fitted with
    // kMinCorrectionPatches patches or more, else removed; nothing unless the device set has
    // three rows. DimMismatch when the usable patches all have one value.
    virtual void FitCorrection(const HLMatrix& device, const HLMatrix& measured);
    // The mean and largest CIE76 difference of the model without and with correction, as two
    // lines, also written to the "Monitor" debug channel. With writeFiles the chart files
    // "monitorRGBSet.txt", "CIESet.txt", "noCorrCIE.txt" and "CorrCIE.txt" are written to the
    // current folder.
    virtual HLString ReportErrors(const HLMatrix& device, const HLMatrix& measured, bool writeFiles);

    static constexpr int32_t kMinCorrectionPatches = 30;

private:
    HLObjectPtr<HLRGBXYZMatrixTrafo> matrix_;
    HLObjectPtr<HLColorLinearization> toneCurves_;
    HLObjectPtr<HLTrafo> correction_;
    HLObjectPtr<HLTrafo> inverseCorrection_;
    HLObjectPtr<HLColorLinearization> calibrationCurves_;
};
