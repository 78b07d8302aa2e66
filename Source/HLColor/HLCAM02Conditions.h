// The CIECAM02 colour appearance model: XYZ to the correlates lightness J, chroma C and hue h
// ("JCh ") and back, under a white and viewing conditions, with the CAT02 adaptation and the
// Hunt-Pointer-Estevez cone space. Non-positive responses follow straight lines instead of the
// power laws, so every input gives a finite result.
#pragma once
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

// The CAT02 adaptation matrix and the Hunt-Pointer-Estevez matrix times the inverse of CAT02.
HLMatrix HLCAT02Matrix();
HLMatrix HLHPEFromCAT02Matrix();

// The luminance-level adaptation factor of an adapting luminance in cd/m^2.
double HLCAM02ComputeFL(double la);

// The conditions of one conversion: built, used and thrown away.
class HLCAM02Conditions
{
public:
    // The defaults of a conditions vector (LA, Yb, F, c, Nc) that has fewer than five values.
    static constexpr double kDefaultLA = 4;
    static constexpr double kDefaultYb = 20;
    static constexpr double kDefaultF = 1;
    static constexpr double kDefaultC = 0.69;
    static constexpr double kDefaultNc = 1;

    HLCAM02Conditions(const HLVector& white, double la, double yb, double f, double c, double nc);
    // The five parameters from a vector, missing trailing ones taking the defaults.
    HLCAM02Conditions(const HLVector& white, const HLVector& conditions);

    void Prepare();
    double ComputeAw() const;
    // The post-adaptation response and its inverse.
    double Compress(double x) const;
    double Decompress(double y) const;

    HLVector XYZToJCh(const HLVector& xyz) const;
    HLVector JChToXYZ(const HLVector& jch) const;

    HLMatrix mCAT02;
    HLMatrix mCAT02Inverse;
    HLMatrix mH;
    HLMatrix mHInverse;
    HLVector white;
    double Aw = 0, LA = 0, Yb = 0, n = 0, z = 0, F = 0, c = 0, Nbb = 0, Nc = 0, Ncb = 0, FL = 0, D = 0;

private:
    // Per channel: the factor (Yw D / RGBw + 1 - D) of the von Kries-type adaptation.
    void AdaptationFactors(double factors[3]) const;
    // The adapted, compressed cone responses R'a, G'a, B'a of a colour.
    void Responses(const HLVector& xyz, double out[3]) const;
};

// The opponent responses a and b with the achromatic signal back to the three cone responses.
void HLCAM02InverseOpponent(double A, double a, double b, double nbb, double out[3]);

// One conversion each, preparing the conditions anew from the white and the conditions vector.
HLVector HLXYZToJCh(const HLVector& xyz, const HLVector& white, const HLVector& conditions);
HLVector HLJChToXYZ(const HLVector& jch, const HLVector& white, const HLVector& conditions);
