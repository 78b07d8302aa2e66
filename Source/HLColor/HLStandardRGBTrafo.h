// RGB devices with a tone response per channel in front of the colourant matrix: a gamma with an
// offset (a monitor model), a tone curve of any form, and the standard RGB spaces preset by
// number. All keep the primaries, black and white of their base and its class name "HLCIETrafo".
#pragma once
#include <cstdint>

#include "HLColor/HLLinearization.h"
#include "HLColor/HLRGBXYZTrafo.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

// linear = 255 (G(o + rgb/255) - G(o)) / (G(o + 1) - G(o)) per channel, with G the signed gamma
// function and o the offset, so 0 and 255 stay fixed whatever the gamma and offset.
class HLRGBXYZGammaTrafo : public HLRGBXYZMatrixTrafo
{
public:
    // Gamma 2, offset 0 in every channel.
    HLRGBXYZGammaTrafo(HLColorType srcType, HLColorType dstType);
    ~HLRGBXYZGammaTrafo() override;

    HLVector RGBToXYZ(const HLVector& rgb) override;
    HLVector XYZToRGB(const HLVector& xyz) override;

    // Each gamma maps the device mid value 0.5 onto the linear value of the measured grey; a grey
    // whose linear value of a channel is not strictly between 0 and 255 raises ArgErr and the
    // gammas stay.
    virtual void SetGammaFromGray(const HLVector& color);
    virtual void SetGamma(double gamma);
    virtual HLVector GetGamma() const;
    // Offsets in device units (0-255).
    virtual void SetOffset(const HLVector& offset);
    virtual HLVector GetOffset() const;

protected:
    double gamma_[3] = {2, 2, 2};
    // The device offsets divided by 255.
    double offset_[3] = {0, 0, 0};
};

// One tone curve per channel on 0..1 (a gamma, a built-in curve or a fitted table).
class HLRGBXYZCurveTrafo : public HLRGBXYZMatrixTrafo
{
public:
    static constexpr int32_t kFitTableSize = 256;

    // The pure gamma 2 in every channel.
    HLRGBXYZCurveTrafo(HLColorType srcType, HLColorType dstType);
    ~HLRGBXYZCurveTrafo() override;

    HLVector RGBToXYZ(const HLVector& rgb) override;
    HLVector XYZToRGB(const HLVector& xyz) override;

    // Each curve becomes the gamma through (0.5, linear value of the grey / 255); the same
    // ArgErr as the gamma transform for a grey without a finite gamma.
    virtual void SetGammaFromGray(const HLVector& color);
    // Each curve becomes the gamma through (0.5, value): an output level, not a gamma. Values not
    // strictly between 0 and 1 raise ArgErr.
    virtual void SetMidValue(double value);
    // Each curve fitted as a table of 256 entries to the pairs (device value / 255, linear value /
    // 255 of the measurement), one sample per column; a device set with fewer columns than the
    // measurements raises IndexError.
    virtual void FitCurves(const HLMatrix& device, const HLMatrix& measured);

    HLColorLinearization GetLinearization() const;
    // Only an "RGB " set of three curves; anything else raises ArgErr and the curves stay.
    void SetLinearization(const HLColorLinearization& curves);

protected:
    HLColorLinearization curves_;
};

// The RGB spaces by number: 0 the simple RGB model of the colour transform, 1 and 4 the two
// curve versions of one D50 space (gamma 1.8 and lightness), 2 a wide gamma-2.2 space, 3 the
// web's standard space with its own curve, 5 a D50 editing space with gamma 2.2; all with the
// D50 white on the scale Y = 100 and black 0.
class HLStandardRGBTrafo : public HLRGBXYZCurveTrafo
{
public:
    // Converting only reads the curves and the matrix: shared.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    static constexpr int32_t kStandardCount = 6;

    HLStandardRGBTrafo(HLColorType srcType, HLColorType dstType, int32_t number);
    ~HLStandardRGBTrafo() override;

    // A number outside 0-5 raises ArgErr and changes nothing.
    void SetStandard(int32_t number);
};
