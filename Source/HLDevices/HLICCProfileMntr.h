// The ICC profile of a display, RGB device values to XYZ: the tags of a matrix/TRC profile and,
// on request, four 16-bit LUT tags made from a fitted display model, and the display's gamma
// ramp in a 'vcgt' tag. Setters can be called in any order; each replaces the tag of its
// signature. The class answers the class name "HLICCProfile".
#pragma once
#include <cstdint>

#include "HLColor/ICC/HLICCProfile.h"
#include "HLMath/HLVector.h"

class HLColorLinearization;
class HLCurveLinearization;
class HLGamma;
class HLICCLutTag;
class HLMonitorTrafo;
class HLRGBXYZCurveTrafo;
class HLTrafo;

class HLICCProfileMntr : public HLICCProfile
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLICCProfileMntr";

    // The default header as a display class 'mntr' profile of 'RGB ' over 'XYZ ', no tags.
    HLICCProfileMntr();
    ~HLICCProfileMntr() override;

    void SetColorants(const HLVector& red, const HLVector& green, const HLVector& blue);
    // 'lumi' in cd/m^2, unscaled; version 4 keeps only Y.
    void SetLuminance(const HLVector& color);
    // With normalise (and a Y other than 0) the white is scaled to Y = 100 first.
    void SetMediaWhitePoint(const HLVector& color, bool normalise);
    void SetWhitePoint(const HLVector& color);
    void SetBlackPoint(const HLVector& color);
    // A pure gamma as its one value, any other curve as 256 samples.
    void SetTRC(const HLCurveLinearization& curve, uint32_t signature);
    // 'rTRC', 'gTRC', 'bTRC' from curves 0, 1, 2.
    void SetTRCs(const HLColorLinearization& curves);
    // Per channel: above 0 a gamma, 0 and below the built-in curve of that code.
    void SetTRCsFromGammas(const HLVector& gammas);
    // 'chad' from the white (scaled to Y = 100) to D50 by the method; method 0 the identity.
    void SetChromaticAdaptation(const HLVector& white, int32_t method);
    void SetVCGT(HLGamma* gamma);
    // The display's current ramp; for a display that is missing or has no ramp no tag is added.
    void SetVCGTFromDisplay(int32_t display);
    // MissingICCTag without 'vcgt'.
    void GetVCGT(HLGamma* gamma);

    // Luminance, D50-adapted colorants and black, white point (D50 or the display's, Y = 100)
    // and 'chad' from the whole model.
    void SetMatrixTags(HLMonitorTrafo& model, int32_t method, bool d50White);
    // The colorants adapted to D50 by the method, 'bkpt' and 'wtpt' (D50 or the transform's
    // white, Y = 100) of an RGB-to-XYZ transform; no 'lumi' and no 'chad'.
    void SetColorantsFromTrafo(HLTrafo& trafo, int32_t method, bool d50White);
    // 'A2B1', 'B2A1', 'A2B0', 'B2A0' in this order, gridPoints per input.
    void SetLutTags(HLMonitorTrafo& model, int32_t gridPoints, int32_t method);
    // An 'mft2' tag sampled from a 3-to-3 transform (DimMismatch otherwise); null does nothing.
    void SetLutTag(HLTrafo* trafo, uint32_t signature, int32_t inputEntries, int32_t outputEntries,
                   int32_t gridPoints);
    // The six LUT tags of HLMakeRGBMatrixLutTag for an RGB transform with tone curves, and the
    // profile made 'RGB ' over 'XYZ '; InvalidTrafo for any other transform, null does nothing.
    void SetLutTagsFromTransform(HLTrafo* trafo);

    // The four tags of SetLutTags one by one. The A2B tags take the calibration and tone curves
    // in their input tables; the B2A tags undo the display black in their matrix and input
    // tables and the calibration curves in their output tables.
    void SetA2B1(HLMonitorTrafo& model, int32_t gridPoints, int32_t method);
    void SetB2A1(HLMonitorTrafo& model, int32_t gridPoints, int32_t method);
    void SetA2B0(HLMonitorTrafo& model, int32_t gridPoints, int32_t method);
    // The matrix and input tables of 'B2A1' (version 4 moving the perceptual black first), and
    // the grid and output tables of the 'B2A1' tag itself: MissingICCTag without one.
    void SetB2A0(HLMonitorTrafo& model, int32_t method);

private:
    bool IsVersion4() const;
    // The adapted colorants, 'bkpt' and 'wtpt' of the five device corners' colours.
    void SetAdaptedColorants(HLVector red, HLVector green, HLVector blue, HLVector black, const HLVector& white,
                             int32_t method, bool d50White);
};

// The 'mft2' LUT tag of the signature for a matrix/TRC display, one reference for the caller.
// 'A2B0'-'A2B2': 256-entry tables, the tone curves as input tables and a 2-point grid holding
// the rest of the transform. Any other signature: the inverse of the primaries (over 200) as
// the matrix, the inverted tone curves as 1024-entry input tables, an identity 2-point grid and
// 256-entry output ramps. A null transform raises PtrInvalid.
HLICCLutTag* HLMakeRGBMatrixLutTag(HLRGBXYZCurveTrafo* trafo, uint32_t signature);

// The colours adapted from the white to D50 by the method in place, and the primaries then
// scaled together so that they add up to the D50 white.
void HLAdaptPrimariesToD50(const HLVector& white, HLVector& red, HLVector& green, HLVector& blue, HLVector& black,
                           int32_t method);
