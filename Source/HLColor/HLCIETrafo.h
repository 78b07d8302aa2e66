// Conversions between XYZ and the colorimetric colour types: CIELAB, CIELUV, the chromaticity
// forms Yxy and Yu'v', white-relative XYZ, colorimetric densities and the polar forms of the
// Lab-like spaces. Each takes vectors and returns a new vector of the target type; whites are
// "XYZ " vectors on the scale of the colour (Y of the white 100 by default). The CIE transform
// walks a colour through these and the spectral and appearance steps from type to type.
#pragma once

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColors.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

// The CIE lightness function f and its inverse, with the CIE's linear segment near black.
double HLLabFunction(double t);
double HLLabFunctionInverse(double t);
// L* of a luminance factor in percent, and back.
double HLLabF(double y);
double HLLightnessToY(double lightness);

HLVector HLXYZToLab(const HLVector& xyz, const HLVector& white);
HLVector HLLabToXYZ(const HLVector& lab, const HLVector& white);
HLVector HLXYZToLuv(const HLVector& xyz, const HLVector& white);
HLVector HLLuvToXYZ(const HLVector& luv, const HLVector& white);
HLVector HLXYZToYxy(const HLVector& xyz);
HLVector HLYxyToXYZ(const HLVector& yxy);
HLVector HLXYZToYuv(const HLVector& xyz);
HLVector HLYuvToXYZ(const HLVector& yuv);
// Plain division: a zero white component gives an infinite or undefined value.
HLVector HLXYZToXYZN(const HLVector& xyz, const HLVector& white);
HLVector HLXYZNToXYZ(const HLVector& xyzn, const HLVector& white);
// The first three values scaled by toWhite/fromWhite; type and further channels are kept.
HLVector HLScaleXYZ(const HLVector& xyz, const HLVector& fromWhite, const HLVector& toWhite);
// Densities relative to the white in X, Y, Z and their mean, each 0-4; a zero white component
// raises DivZero.
HLVector HLXYZToDENS(const HLVector& xyz, const HLVector& white);

// Cartesian to polar (hue in degrees, 0 <= h < 360) and back. The cartesian-to-polar forms of
// Lab, Jab and Lcs keep channels beyond the third.
HLVector HLLabToLCh(const HLVector& lab);
HLVector HLLuvToLChu(const HLVector& luv);
HLVector HLJabToJCh(const HLVector& jab);
HLVector HLLcsToLcsh(const HLVector& lcs);
HLVector HLLChToLab(const HLVector& lch);
HLVector HLLChuToLuv(const HLVector& lchu);
HLVector HLJChToJab(const HLVector& jch);
HLVector HLLcshToLcs(const HLVector& lcsh);

class HLLcsModel;

// Converts colours among every CIE, spectral and density type, one elementary step at a time,
// under a reference white (as a spectrum and as XYZ), a spectral weighting (the observer) and the
// viewing conditions of the appearance model. The base of every colour transform.
class HLCIETrafo : public HLColorTypeTrafo
{
public:
    // Shared: converting only reads the white and the weights, and the appearance model is used under its lock. Also the colour classes that add nothing to it.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    static constexpr const char* kSource = "Source/HLColor/HLCIETrafo";

    HLCIETrafo(HLColorType srcType, HLColorType dstType);
    // Answers for its own name and hands other names straight to the root transform's cast.
    HL_DECLARE_CLASS(HLCIETrafo, HLTrafo)
    ~HLCIETrafo() override;
    HLCIETrafo(const HLCIETrafo&) = delete;
    HLCIETrafo& operator=(const HLCIETrafo&) = delete;

    HLColorType GetSrcType() const override;
    // The destination type, or the argument when there is none.
    HLColorType GetDstType(HLColorType type) const override;
    // ConvertTo with the destination type.
    HLVector DoTrafo(const HLVector& in) override;

    virtual void SetSrcType(HLColorType type);
    virtual void SetDstType(HLColorType type);
    // The colour converted to the type; the input is not changed.
    virtual HLVector ConvertTo(HLColorType type, const HLVector& in);
    // One sample per column; each goes through the (virtual) ConvertTo.
    virtual HLMatrix ConvertMatrix(HLColorType type, const HLMatrix& in);

    HLVector GetWhiteSpectrum() const { return whiteSpectrum_; }
    HLVector GetWhitePoint() const { return whitePoint_; }
    HLMatrix GetWeights() const { return weights_; }
    HLVector GetViewingConditions() const { return viewingConditions_; }
    // LA, Yb, F, c, Nc; missing trailing values take the defaults of the appearance model.
    void SetViewingConditions(const HLVector& conditions);
    // A 3 x 36 matrix; the white point follows, the Lcs model keeps its white.
    void SetWeights(const HLMatrix& weights);
    // An "emis" spectrum, scaled to the luminance y first when y > 0.
    void SetWhiteSpectrum(const HLVector& spectrum, double y);
    // An "XYZ " white; with deriveSpectrum the white spectrum becomes one that gives it.
    void SetWhitePoint(const HLVector& xyz, bool deriveSpectrum);
    // Scales the white spectrum to the luminance; the Lcs model is not told.
    void SetWhiteLuminance(double y);

    // The steps through the Lcs model, which the first of them creates from the white point.
    HLVector XYZToLcs(const HLVector& xyz);
    HLVector LcsToXYZ(const HLVector& lcs);

private:
    // One step of the route from the current type towards the target.
    HLVector Step(const HLVector& w, HLColorType target);
    HLLcsModel& GetLcsModel();

    HLVector whiteSpectrum_;
    HLVector whitePoint_;
    HLMatrix weights_;
    HLColorType srcType_;
    HLColorType dstType_;
    HLVector viewingConditions_;
    // Built once on first use under its lock word, so shared converters may race to it.
    HLLcsModel* lcsModel_ = nullptr;
    int32_t lcsLock_ = 0;
};

// The process-wide transform with the default conditions, built on first use.
HLCIETrafo& HLSharedCIETrafo();
// The colour (or data set) converted by the shared transform; a copy when it has the type already.
HLVector HLCIEConvert(HLColorType type, const HLVector& color);
HLMatrix HLCIEConvertMatrix(HLColorType type, const HLMatrix& matrix);
