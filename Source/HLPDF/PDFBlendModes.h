// The blend modes of the PDF transparency model for a source painted with a constant alpha over an
// opaque backdrop: the sixteen blend functions on components 0..1, the composite of two colours of
// one colour type, and a transform that blends every colour it is given with one fixed colour.
// Subtractive 'CMYK' blends on the complements of its components.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLString.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLVector.h"

enum PDFBlendMode : int32_t {
    kPDFBlendNormal = 0,
    kPDFBlendMultiply = 1,
    kPDFBlendScreen = 2,
    kPDFBlendOverlay = 3,
    kPDFBlendDarken = 4,
    kPDFBlendLighten = 5,
    kPDFBlendColorDodge = 6,
    kPDFBlendColorBurn = 7,
    kPDFBlendHardLight = 8,
    kPDFBlendSoftLight = 9,
    kPDFBlendDifference = 10,
    kPDFBlendExclusion = 11,
    kPDFBlendHue = 12,
    kPDFBlendSaturation = 13,
    kPDFBlendColor = 14,
    kPDFBlendLuminosity = 15,
};
constexpr int32_t kPDFBlendModeCount = 16;

// The composite of source over backdrop in the colours' own type. Types that differ raise
// WrongDataType before anything is computed; Hue, Saturation, Color and Luminosity take only
// 'RGB ' and 'CMYK' (UndefProc otherwise). An unknown mode sets the result to the composite with
// a blend of 0 and then raises UndefProc. Alpha is not clamped.
void PDFBlendColors(HLVector& result, int32_t mode, double alpha, const HLVector& backdrop, const HLVector& source);
// The PDF names of the modes, index = mode number.
void PDFGetBlendModeNames(HLArray<HLString>& names);

// Component blend functions, backdrop first.
double PDFBlendScreen(double backdrop, double source);
double PDFBlendHardLight(double backdrop, double source);
double PDFBlendSoftLight(double backdrop, double source);
// The same on 3-vectors, component by component.
HLVector PDFBlendScreen(const HLVector& backdrop, const HLVector& source);
HLVector PDFBlendHardLight(const HLVector& backdrop, const HLVector& source);
HLVector PDFBlendSoftLight(const HLVector& backdrop, const HLVector& source);

// The helpers of the non-separable modes on additive 3-vectors.
double PDFLum(const HLVector& c);
double PDFSat(const HLVector& c);
HLVector PDFSetSat(const HLVector& c, double s);
HLVector PDFClipColor(const HLVector& c);
HLVector PDFSetLum(const HLVector& c, double l);

// Blends every colour with one fixed colour of the same type: by default the fixed colour is the
// backdrop and the input the source; with inputIsBackdrop the other way round. Output like input,
// any dimension; it reports the class name of its base.
class HLPDFTransparencyTrafo : public HLTrafo
{
public:
    HLPDFTransparencyTrafo(const HLVector& blendColor, bool inputIsBackdrop, int32_t mode, double alpha);
    ~HLPDFTransparencyTrafo() override;

    HLVector DoTrafo(const HLVector& in) override;

private:
    HLVector blendColor_;
    uint8_t inputIsBackdrop_;
    double alpha_;
    int32_t mode_;
};
