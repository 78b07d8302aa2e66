// A display as a colour transform from device RGB (0..255) to measured XYZ (white Y = 100): the
// video card's calibration curves, an optional RGB correction, one tone curve per channel and a
// matrix model of primaries, white and black, applied in this order. The inverse runs the
// inverse of each part in the opposite order. The class answers the class name "HLCIETrafo".
#pragma once
#include <cstdint>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLRGBXYZTrafo.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLVector.h"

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

private:
    HLObjectPtr<HLRGBXYZMatrixTrafo> matrix_;
    HLObjectPtr<HLColorLinearization> toneCurves_;
    HLObjectPtr<HLTrafo> correction_;
    HLObjectPtr<HLTrafo> inverseCorrection_;
    HLObjectPtr<HLColorLinearization> calibrationCurves_;
};
