// The engine's own perceptual space "Lcs ": lightness L 0-100 and the opponent axes c (red-green)
// and s (yellow-blue), from the CAT02 adaptation and the Hunt-Pointer-Estevez cone responses with
// a CIE-lightness-like response, a fixed opponent matrix, a soft compression of high chroma, a
// narrowing of s on the red side and four fixed hue corrections.
#pragma once
#include <cstdint>

#include "HLColor/HLHueCorrectionTrafo.h"
#include "HLCore/HLTemplates.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

// The response function: the CIE lightness function on the scale 0-1, and its inverse.
double HLLcsLightness(double x);
double HLLcsLightnessInverse(double y);

class HLLcsModel
{
public:
    explicit HLLcsModel(const HLVector& white);
    ~HLLcsModel();
    HLLcsModel(const HLLcsModel&) = delete;
    HLLcsModel& operator=(const HLLcsModel&) = delete;

    // Nothing happens for the current white; a new one changes the adaptation.
    void SetWhite(const HLVector& white);
    HLVector GetWhite() const { return white_; }

    HLVector XYZToLcs(const HLVector& xyz) const;
    HLVector LcsToXYZ(const HLVector& lcs) const;

    // The steps of the conversion that work on the (c, s) pair, in place. A chroma above C0 is
    // compressed towards 2 C0; expanding undoes that, a chroma of 2 C0 or more first being
    // brought just below it. The s narrowing acts only where c > 0.
    void CompressChroma(double& c, double& s) const;
    void ExpandChroma(double& c, double& s) const;
    void NarrowS(double c, double& s) const;
    void WidenS(double c, double& s) const;
    void CorrectHues(double& c, double& s) const;
    void UncorrectHues(double& c, double& s) const;

    // The opponent responses of the adapted white.
    HLVector GetWhiteOpponents() const { return whiteOpponents_; }

private:
    HLVector white_;
    HLVector whiteCones_;
    HLVector whiteOpponents_;
    HLMatrix m1_;
    HLMatrix m1Inverse_;
    HLMatrix m2_;
    HLMatrix m2Inverse_;
    HLMatrix o_;
    HLMatrix oInverse_;
    int32_t responseMode_ = 0;
    double cScale_ = 630;
    double sScale_ = 630;
    double c0_ = 100;
    double c0Square_ = 10000;
    double k_ = 0.008;
    HLArray<HLObjectPtr<HLHueCorrectionTrafo>> hueCorrections_;
};
