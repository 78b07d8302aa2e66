// Measures of colours rather than transforms: the tone value of a printed tint between paper and
// solid (by Murray-Davies from densities, or colorimetrically) less a nominal value, the
// grayscale standard display function and its inverse, saturation by five formulas, and a few
// small helpers that sit beside them.
#pragma once
#include <cstdint>

#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLVector.h"

// The density method when all three colours are spectral or densities, else the colorimetric
// one. A root in the tint is the tint that prints the nominal tone value.
double HLToneValueIncrease(const HLVector& paper, const HLVector& solid, const HLVector& tint, double nominal,
                           int32_t channel);
// Murray-Davies on one density channel (0-3); a channel outside picks visual density for a
// nearly neutral solid, else the channel of largest paper-to-solid difference.
double HLDensityToneValue(const HLVector& paper, const HLVector& solid, const HLVector& tint, double nominal,
                          int32_t channel);
// The share of the paper-to-tint distance along a direction of XYZ chosen by the channel; 0 for a
// paper equal to the solid, whatever the nominal value.
double HLColorimetricToneValue(const HLVector& paper, const HLVector& solid, const HLVector& tint, double nominal,
                               int32_t channel);

// Luminance in cd/m^2 at the JND index (1-1024, clamped), from a table built on first use.
double HLGSDFLuminance(double j);
double HLGSDFIndex(double luminance);

// 0 and 4: Lcs, 1: CIE 1976 u'v' saturation against D50, 2: C*ab / L*, 3: C*ab / sqrt(C*ab^2 + L*^2);
// any other measure raises UndefProc.
double HLColorSaturation(const HLVector& color, uint32_t measure);
// The colour's XYZ scaled by strength x its Lcs saturation over the reference's, blended with 1.
HLVector HLScaleBySaturation(const HLVector& color, const HLVector& reference, double strength);
// The spectral mix of the two colours at amounts 0 .. 1.99 whose largest density step above
// colour2 is nearest the target; that step is written to found.
HLVector HLFindDensityTint(double target, const HLVector& color1, const HLVector& color2, double& found);
HLVector HLMakeConstantSpectrum(HLColorType type, double value);

inline double HLSquare(double x) { return x * x; }
inline double HLMax3(double a, double b, double c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }
inline double HLCopySign(double a, double b) { return b < 0 ? -a : a; }

// The colour at full value, grey and full saturation (by HSV, or by CMY for four or more
// channels), and the black of its type.
void HLColorReferencePoints(const HLVector& color, HLVector& fullValue, HLVector& grey, HLVector& fullSaturation,
                            HLVector& black);

// Supplies HLHueDisplayColor with the transform that shows colours and with their reference
// points.
class HLHueDisplayOwner
{
public:
    virtual ~HLHueDisplayOwner() = default;
    // The usual adopt rule: without adopt a reference is taken.
    void SetTrafo(HLTrafo* trafo, bool adopt) { trafo_.Set(trafo, adopt); }
    HLTrafo* GetTrafo() const { return trafo_.GetPtr(); }
    virtual void ReferencePoints(const HLVector& color, HLVector& fullValue, HLVector& grey, HLVector& fullSaturation,
                                 HLVector& black) const;

private:
    HLObjectPtr<HLTrafo> trafo_;
};

// An RGB colour that shows the hue of the colour as seen through the owner's transform, with
// lightness relative to its black and full value; without a transform ArgErr.
HLVector HLHueDisplayColor(const HLHueDisplayOwner& owner, const HLVector& color);
