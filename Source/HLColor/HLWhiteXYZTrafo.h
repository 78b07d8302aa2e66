// The rendering transforms that move colours from one white to another and ignore the black
// points: scaling by the white luminances, chromatic adaptation by one of the cone matrices, the
// optical-brightener correction of a paper, and the custom renderings whose target white comes
// from the engine-wide settings.
#pragma once
#include <cstdint>

#include "HLColor/HLXYZTrafoBase.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLMatrix.h"

// XYZ to cone space of the adaptation methods 1-4.
HLMatrix HLVonKriesMatrix();
HLMatrix HLBradfordMatrix();
HLMatrix HLLMSMatrix();
// HLCAT02Matrix lives with the appearance model.

// All three channels scaled by destination white Y / source white Y (1 for a source Y <= 0).
class HLWhiteYTrafo : public HLXYZTrafoBase
{
public:
    HLWhiteYTrafo();
    ~HLWhiteYTrafo() override;
    void Prepare() override;
    HLVector DoTrafo(const HLVector& in) override;
    double GetFactor() const { return factor_; }

private:
    double factor_ = 1;
};

// A = M^-1 diag(M dW / M sW) M for the cone matrix M of the method; with clipping the colour is
// limited to 0..200 before and after.
class HLWhiteXYZTrafo : public HLXYZTrafoBase
{
public:
    HLWhiteXYZTrafo(const HLVector& srcWhite, const HLVector& dstWhite, int32_t method);
    ~HLWhiteXYZTrafo() override;

    void Prepare() override;
    HLVector DoTrafo(const HLVector& in) override;

    using HLXYZTrafoBase::SetWhitePoints;
    // Zero blacks, the whites and the method; switches clipping off.
    void SetWhitePoints(const HLVector& srcWhite, const HLVector& dstWhite, int32_t method);
    void SetClipping(bool on) { clipping_ = on; }
    bool GetClipping() const { return clipping_; }
    void SetAdaptationMethod(int32_t method);
    int32_t GetAdaptationMethod() const { return method_; }
    // Selects the custom method 7 with C as its cone matrix.
    void SetCustomMatrix(const HLMatrix& c);
    HLMatrix GetMatrix();
    // Recomputes A from the method and the whites; an unknown method raises UnexpectedErr and
    // keeps the previous A.
    void UpdateMatrix();

    // The largest absolute XYZ difference between the transformed samples and the reference.
    double AdaptationError(const HLMatrix& samples, const HLMatrix& reference);
    // Keeps the method of the list whose error is smallest (the earlier one on equal errors).
    void ChooseAdaptationMethod(const HLMatrix& samples, const HLMatrix& reference, const HLArray<int32_t>& methods);

protected:
    // The adaptation of a colour already in XYZ, with clipping when on.
    void Adapt(const double* in, double* out) const;

    HLMatrix a_;
    HLMatrix c_;
    bool clipping_ = false;
    int32_t method_;
    // A as plain values for the per-colour path.
    double aValues_[9];
};

// Corrects the effect of optical brighteners in the paper: light, neutral colours are adapted
// from the measured paper to a corrected paper, dark and blue colours less.
class HLBrightenerCorrectionTrafo : public HLWhiteXYZTrafo
{
public:
    // D50 to D50 by method 0 with no correction spectrum: inert until a paper white is set.
    HLBrightenerCorrectionTrafo();
    ~HLBrightenerCorrectionTrafo() override;

    // A colorimetric paper is moved towards neutral in b* by half the strength, at most 5 x
    // strength; a spectral paper loses its brightener hump below 540 nm.
    void SetPaperWhite(const HLVector& paper, double strength);
    const HLVector& GetCorrectionSpectrum() const { return correction_; }

    // "refl" for reflectance when the paper was spectral, else XYZ.
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;

private:
    HLVector correction_;
};

// Intent codes 21-25: adapts the source white towards a target white taken from the settings
// "CustomIntent<n>/mode" and "CustomIntent<n>/factor", read anew for every colour.
class HLCustomRenderingXYZTrafo : public HLXYZTrafoBase
{
public:
    HLCustomRenderingXYZTrafo(int32_t intentCode, int32_t neutralBlackFlag);
    ~HLCustomRenderingXYZTrafo() override;

    // Mode 0 blends the whites by the factor, mode 1 scales the source white; any other mode
    // raises ArgErr. The transform stays marked changed.
    void Prepare() override;
    HLVector DoTrafo(const HLVector& in) override;

    int32_t GetMode() const { return mode_; }
    int32_t GetIntentCode() const { return intentCode_; }
    HLWhiteXYZTrafo& GetWhiteTrafo() { return white_; }

private:
    int32_t mode_ = -1;
    int32_t intentCode_;
    HLWhiteXYZTrafo white_;
};
