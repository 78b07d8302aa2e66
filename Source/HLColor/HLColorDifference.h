// Colour differences by 34 methods: each gives a signed difference vector (first colour minus
// second, in the method's own terms) and a distance reduced from it. Callers that compare many
// pairs convert their data once into the method's working type (GetColorType), so that every
// call then works on the values as they are.
#pragma once
#include <cstdint>

#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

enum HLColorDifferenceMethod : int32_t {
    kDeltaUndefined = -1,
    kDeltaAuto = 0,
    kDeltaRaw = 1,
    kDeltaE76 = 2,
    kDeltaLCh = 3,
    kDeltaLuv = 4,
    kDeltaJCh = 5,
    kDeltaJab = 6,
    kDeltaE94 = 7,
    kDeltaE2000 = 8,
    kDeltaEDIN99 = 9,
    kDeltaEDIN99d = 10,
    kDeltaE94Kuehni = 11,
    kDeltaXYZ = 12,
    kDeltaab = 13,
    kDeltaLC = 14,
    kDeltaLh = 15,
    kDeltaL = 16,
    kDeltaC = 17,
    kDeltaH = 18,
    kDeltaLcsh = 19,
    kDeltaOOGv1 = 20,
    kDeltaPerceptual = 21,
    kDeltaColorimetric = 22,
    kDeltaSaturation = 23,
    kDeltaLcs = 24,
    kDeltaRGB = 25,
    kDeltaDensity = 26,
    kDeltaCMC11 = 27,
    kDeltaCMC21 = 28,
    kDeltaSort = 29,
    kDeltaTest = 30,
    kDeltaMetamerism = 31,
    kDeltaLabWeighted = 32,
    kDeltaISO20654 = 33,
    kDeltaMethodCount = 34,
};

class HLColorDifference
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLColorDifference";

    // The code is stored unchecked: an unknown one raises ArgErr at the first difference.
    explicit HLColorDifference(int32_t method = kDeltaAuto) : method_(method) {}
    virtual ~HLColorDifference() = default;

    void SetMethod(int32_t method) { method_ = method; }
    int32_t GetMethod() const { return method_; }
    // The method's working type; the given default for 0, 1 and unknown codes.
    HLColorType GetColorType(HLColorType defaultType) const;

    // The colours may be of any type the shared converter turns into the working type.
    virtual HLVector& Difference(HLVector& out, const HLVector& first, const HLVector& second) const;
    virtual double Distance(const HLVector& first, const HLVector& second) const;
    // The largest absolute value for the density method, else the Euclidean length.
    virtual double Reduce(const HLVector& difference) const;
    // Data sets hold one colour per column; column 0 is always read.
    virtual HLMatrix& DifferenceMatrix(HLMatrix& out, const HLMatrix& first, const HLMatrix& second) const;
    virtual HLVector& Distances(HLVector& out, const HLMatrix& first, const HLMatrix& second) const;

private:
    int32_t method_;
};

// The long name; "Undefined" for -1 and "Unknown" for any other code outside 0-33.
const char* HLColorDifferenceMethodName(int32_t method);
// The short name for codes 2-33; "Delta" for every other code.
const char* HLColorDifferenceMethodShortName(int32_t method);
// Long names, short names, a number 1-33, then the aliases "Auto", "dE2000", "CIECAM02" and
// "Perceptual"; null and anything else give -1.
int32_t HLColorDifferenceMethodFromName(const char* name);

// DIN 6176 DIN99 from "Lab ", and DIN99d from XYZ relative to a white.
HLVector HLLabToDIN99(const HLVector& lab);
HLVector HLXYZToDIN99d(const HLVector& xyz, const HLVector& white);
