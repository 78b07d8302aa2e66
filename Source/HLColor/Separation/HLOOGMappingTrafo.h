// Maps any colour into the gamut of a printing device before it is inverted: the gamut is kept
// twice, as a convex hull for the in-gamut test and as a smooth look-up grid that proposes a
// nearby gamut colour; a colour outside loses chroma first and moves in the chroma plane
// second, in bounded steps, with its lightness following one of four modes. It reports the
// class name of its base.
#pragma once
#include <cstdint>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColorLutTrafo.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLHalfSpaceSet.h"
#include "HLMath/HLMatrix.h"

class HLGCRSeparation;
class HLMultiColorGeneration;

class HLOOGMappingTrafo : public HLColorTypeTrafo
{
public:
    // Shared when its table is: converting reads the table and the hull only.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    static constexpr const char* kSource = "HLGamut";

    HLOOGMappingTrafo();
    explicit HLOOGMappingTrafo(const HLMatrix& gamutColors);
    explicit HLOOGMappingTrafo(HLTrafo* deviceTrafo);
    // Thresholds 6 and 3 for the perceptual, colorimetric and saturation differences, else 10.
    HLOOGMappingTrafo(HLTrafo* deviceTrafo, HLGCRSeparation* separation, HLMultiColorGeneration* generation,
                      int32_t deltaEMethod);
    ~HLOOGMappingTrafo() override;

    // Always 'Lab '.
    HLColorType GetDstType(HLColorType type) const override;
    // PtrInvalid without a gamut; ArgErr for a lightness mode outside 0-3.
    HLVector DoTrafo(const HLVector& in) override;

    // The colour itself inside the hull, else the point on the line towards the proposed gamut
    // colour nearest to that colour moved into the hull. The colour is in the working type.
    virtual HLVector MapToHull(const HLVector& x);

    // Sets the thresholds for the colour difference the inversion uses and returns the method
    // it should use: the colorimetric and saturation differences become the Lcs difference.
    int32_t SetDeltaEMethod(int32_t method);
    // No columns leave the transform without a gamut.
    void SetGamutColors(const HLMatrix& colors);
    // Samples the device transform over what the separation (or the default GCR separation)
    // reaches, for more than 4 inks then through the multicolour generation when it separates
    // (mode "Standard" or above), else through an "Extreme" one calculated for the transform;
    // without a separation, a generation that takes CMY gives all the inks itself. A null
    // transform does nothing.
    void SetFromTrafo(HLTrafo* trafo, HLGCRSeparation* separation, HLMultiColorGeneration* generation);
    bool IsValid() const { return interpolator_.GetPtr() != nullptr; }
    // The defaults, without the interpolator; the hull stays.
    void Reset();

    // Affects only gamuts set afterwards.
    void SetColorType(HLColorType type) { colorType_ = type; }
    HLColorType GetColorType() const { return colorType_; }
    void SetLightnessMode(int32_t mode) { lightnessMode_ = mode; }
    int32_t GetLightnessMode() const { return lightnessMode_; }
    void SetChromaThreshold(double t) { chromaThreshold_ = t; }
    double GetChromaThreshold() const { return chromaThreshold_; }
    void SetDistanceThreshold(double t) { distanceThreshold_ = t; }
    double GetDistanceThreshold() const { return distanceThreshold_; }
    const HLHalfSpaceSet& GetHull() const { return hull_; }
    HLColorLutTrafo* GetInterpolator() const { return interpolator_.GetPtr(); }

private:
    void SetDefaults();
    void CheckInterpolator() const;
    // Channel 0 of c after the lightness mode, for a step of distance d towards hull point b.
    double StepLightness(const HLVector& c, const HLVector& b, double chroma0, double d) const;

    HLColorType colorType_;
    HLObjectPtr<HLColorLutTrafo> interpolator_;
    int32_t lightnessMode_ = 1;
    double chromaThreshold_ = 6.0;
    double distanceThreshold_ = 3.0;
    HLHalfSpaceSet hull_;
};
