// The gamut of a colour transform, as a rule a printer's device-to-PCS model: the transform
// sampled over the surface of its device cube, with per-channel statistics, a black and a white
// point, a triangulated surface and two rings of cusp colours around the hue circle, and the
// geometric questions the separations and rendering transforms ask of it.
#pragma once
#include <cstdint>

#include "HLCore/HLObject.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLTriangle.h"
#include "HLMath/HLVector.h"

class HLTrafo;
class HLTrafoList;

class HLGamut : public HLObject
{
public:
    static constexpr const char* kSource = "HLGamut";

    HLGamut();
    HLGamut(const HLMatrix& samples, const HLVector& black, const HLVector& white);
    ~HLGamut() override;

    // Samples the transform over its device cube (or its CIE box) at the quality's step count,
    // in the Cartesian partner of the type (0: of the transform's output type). A null transform
    // empties the samples and the facets and keeps the rest.
    void SetTrafo(HLTrafo* trafo, int32_t quality, HLColorType type);
    // Statistics and both rings of the samples; an empty black or white is found among them.
    // The facets stay as they are.
    void SetSamples(const HLMatrix& samples, const HLVector& black, const HLVector& white);

    HLMatrix GetSamples() const { return samples_; }
    HLVector GetBlack() const { return black_; }
    HLVector GetWhite() const { return white_; }
    HLMatrix GetCuspRing() const { return cuspRing_; }
    HLMatrix GetOuterRing() const { return outerRing_; }
    int32_t GetFacetCount() const { return facets_.GetCount(); }
    HLVector GetMinimum() const { return minimum_; }
    HLVector GetMaximum() const { return maximum_; }
    HLVector GetMedian() const { return median_; }

    // Every query below raises PtrInvalid on a gamut without samples.
    // Where the line from start along direction leaves the gamut, in start's type; an empty
    // direction gives the nearest boundary point. The direction must have start's type.
    HLVector FindBoundary(const HLVector& start, const HLVector& direction) const;
    HLVector NearestBoundaryPoint(const HLVector& color) const;
    // Distance of the colour from the boundary on the ray from the centre (default: the median)
    // through it: positive outside, negative inside.
    double SignedDistance(const HLVector& color, const HLVector& centre, HLVector* boundary) const;
    // Mode 0 (the only one; others raise ArgErr): a colour outside the gamut becomes the boundary
    // point SignedDistance finds from the median, one inside or on it stays as it is. The signed
    // distance goes to distance when given.
    HLVector MapToGamut(const HLVector& color, int32_t mode, double* distance = nullptr) const;
    // keepOutside keeps the colours more than limit outside, otherwise the others.
    HLMatrix FilterColors(const HLMatrix& colors, bool keepOutside, double limit) const;
    HLVector TopPoint(HLColorType type) const;
    HLVector BottomPoint(HLColorType type) const;
    // 32 boundary colours around the neutral point at that lightness; empty at or beyond the
    // white's or the black's lightness.
    HLMatrix SliceAtLightness(double lightness) const;
    HLVector OuterRingPointAtHue(const HLVector& color, double push) const;
    HLVector ProjectToRings(const HLVector& color, double distance) const;
    // Per 1/16 of the hue circle (17 values, the last closing the circle) the other gamut's
    // chroma and how far this one's exceeds it (up to 1.25) or falls short (down to 0.8).
    void CalcChromaRatios(const HLGamut& other, HLColorType type, HLVector& referenceChroma, HLVector& ratios) const;
    // Volumes from boundary chromas over lightness and hue; each output may be null.
    double CompareVolume(const HLGamut* other, double* otherVolume, double* intersection, double* unionVolume) const;
    HLVector MostChromaticRingPoint(HLColorType type) const;
    double MeanQuadrantChroma(HLColorType type) const;

private:
    void BuildFacets(HLTrafo* chain, int32_t steps, HLColorType target);
    void CheckSamples(int32_t line) const;
    HLColorType CartesianType() const;
    // Chroma of the boundary reached from the neutral point at that lightness along a hue.
    double BoundaryChroma(double lightness, double hueDegrees) const;
    bool NeutralAt(double lightness, HLVector& start) const;
    HLVector BisectBoundary(const HLVector& f, const HLVector& c) const;

    HLMatrix samples_;
    HLVector minimum_;
    HLVector maximum_;
    HLVector black_;
    HLVector white_;
    HLVector median_;
    HLMatrix outerRing_;
    HLMatrix cuspRing_;
    HLArray<HLTriangle> facets_;
};

// The chain that feeds a transform from the cube its gamut is sampled over: device inputs of
// fewer than 4 channels from 'RGB ', of 4 and more from 'RGB ' through 'CMY ' and the default
// GCR separation (exponent 2, total 400), for more than 4 channels then through a
// "Substitute" multicolour generation calculated for the transform (without the separation
// when the printer has no black); a CIE input from cieSource when that is not 0, otherwise
// directly. The transform itself is last and not adopted.
HLTrafoList* HLMakeGamutSamplingChain(HLTrafo* trafo, HLColorType cieSource);

// One column per distinct extreme colour for 100 whole-degree hues from 0 to 360, in the
// Cartesian partner of the samples' type.
HLMatrix HLCalcCuspRing(const HLMatrix& samples);
// The samples nearest to the cusp ring pushed outwards, with the cusp ring's lightness.
HLMatrix HLCalcOuterRing(const HLMatrix& samples, const HLMatrix& cuspRing);
// Where the ray from the chroma-plane origin through the colour crosses the ring (pushed away
// from its centroid by push), in the colour's type.
HLVector HLRingPointAtHue(const HLMatrix& ring, const HLVector& color, double push);
// The nearest point of the closed ring polygon in the chroma plane, pulled up to pull towards
// the colour, in the colour's type.
HLVector HLNearestRingPoint(const HLMatrix& ring, const HLVector& color, double pull);
// Hues (radians, ascending) and their chromas, closed by the first hue plus 2 pi.
void HLHueChromaTable(const HLMatrix& ring, HLVector& hues, HLVector& chromas);
