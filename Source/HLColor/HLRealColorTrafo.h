// Limits on colours: the colours a real surface under the D50 white can have (inside the
// spectral locus, and so is their complement to the white), primaries made realisable and raised
// to a white, and XYZ colours limited to a range of primary weights of a standard RGB space.
#pragma once
#include <cstdint>

#include "HLColor/HLCIETools.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

// Leaves realisable colours as they are and moves the others along the path towards the grey of
// lightness clamp(L*, 15, 70) until they (almost) reach the limit. Any source type; the output
// has the input's type.
class HLRealColorTrafo : public HLColorTypeTrafo
{
public:
    // Converting only reads the locus: shared.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    // The locus polygon is built here, once per object.
    HLRealColorTrafo();
    ~HLRealColorTrafo() override;

    HLVector DoTrafo(const HLVector& in) override;

    // The colour and its complement to D50 have non-negative XYZ and chromaticities inside the
    // locus polygon.
    bool IsRealColor(const HLVector& color) const;
    // The input unchanged (not converted) when realisable; otherwise the last point of ten
    // bisection steps along the path that failed the test, so the result lies just outside the
    // limit, within 1/1024 of the path of a point that passed.
    HLVector MakeReal(const HLVector& in) const;
    // The chromaticity polygon, row 0 x and row 1 y, the last column repeating the first.
    const HLMatrix& GetLocus() const { return locus_; }

private:
    void BuildLocus();
    // The chromaticity of xyz lies inside (or on) every edge of the polygon.
    bool InsideLocus(const HLVector& xyz) const;

    HLMatrix locus_;
};

// r, g and b made realisable (the copies of the originals scaled down by the largest ratio of
// the realisable colour to the white), then each component raised so that it reaches the white
// less the other two; each keeps its colour type.
void HLCompletePrimaries(HLVector& r, HLVector& g, HLVector& b, const HLVector& white);

// XYZ colours limited to primary weights lower..upper of a standard RGB space (a negative
// number chooses space 5); with 0 and 1 every colour is clipped into the space's cube.
class HLMapToRGBColorTrafo : public HLColorTypeTrafo
{
public:
    // A space number above 5 raises the ArgErr of the standard spaces.
    HLMapToRGBColorTrafo(int32_t rgbSpace, double lower, double upper);
    ~HLMapToRGBColorTrafo() override;

    HLVector DoTrafo(const HLVector& in) override;

    void SetRGBSpace(int32_t rgbSpace, double lower, double upper);

private:
    HLMatrix toWeights_;
    HLMatrix fromWeights_;
    double lower_ = 0;
    double upper_ = 1;
};
