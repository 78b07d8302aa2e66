// Conversions between XYZ and the colorimetric colour types: CIELAB, CIELUV, the chromaticity
// forms Yxy and Yu'v', white-relative XYZ, colorimetric densities and the polar forms of the
// Lab-like spaces. Each takes vectors and returns a new vector of the target type; whites are
// "XYZ " vectors on the scale of the colour (Y of the white 100 by default).
#pragma once

#include "HLColor/HLColors.h"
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
