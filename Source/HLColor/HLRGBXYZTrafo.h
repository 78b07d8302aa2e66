// Additive RGB devices as a 3 x 3 matrix from linear RGB (0-255 per channel) to XYZ plus a black
// offset: the small matrix models fitted from a device data set and its measurements, and the
// colour transforms that keep the device's primaries and black as XYZ, imply the white from
// them and refit their model whenever one of these colours changes.
#pragma once
#include <cstdint>

#include "HLColor/HLColorTrafo.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

// A conversion between RGB device values and XYZ, fitted from data sets holding one sample per
// column. It answers the class name of HLObject.
class HLRGBXYZTrafo : public HLObject
{
public:
    ~HLRGBXYZTrafo() override;

    // Replaces the model by one fitted to the device ("RGB ") and XYZ samples.
    virtual void Fit(const HLMatrix& device, const HLMatrix& xyz) = 0;
    virtual HLVector RGBToXYZ(const HLVector& rgb) = 0;
    virtual HLVector XYZToRGB(const HLVector& xyz) = 0;
};

// xyz = matrix x rgb + black, without clipping. The fit takes the samples nearest to the device
// red, green, blue and black, the white as their additive sum, and scales the primaries so that
// matrix x (255, 255, 255) + black is that white.
class HLRGBXYZMatrixOffsetTrafo : public HLRGBXYZTrafo
{
public:
    // Identity matrices, black 0, the D50 white.
    HLRGBXYZMatrixOffsetTrafo();
    ~HLRGBXYZMatrixOffsetTrafo() override;

    void Fit(const HLMatrix& device, const HLMatrix& xyz) override;
    HLVector RGBToXYZ(const HLVector& rgb) override;
    HLVector XYZToRGB(const HLVector& xyz) override;

    virtual HLMatrix GetMatrix() const;
    virtual HLMatrix GetInverseMatrix() const;

    const HLVector& GetBlack() const { return black_; }
    const HLVector& GetWhite() const { return white_; }

protected:
    // The device red, green, blue and black of the data (nearest samples) and the white implied.
    static void FindDeviceColors(const HLMatrix& device, const HLMatrix& xyz, HLVector& red, HLVector& green,
                                 HLVector& blue, HLVector& black, HLVector& white);
    // The matrix of the primaries taken from the offset and scaled to white - offset, and its
    // inverse.
    void SetMatrixFromPrimaries(HLVector red, HLVector green, HLVector blue, const HLVector& offset);
    // matrix x rgb + offset, and inverse x (xyz - offset), typed.
    HLVector Forward(const HLVector& rgb, const HLVector& offset) const;
    HLVector Backward(const HLVector& xyz, const HLVector& offset) const;

    HLMatrix matrix_;
    HLMatrix inverse_;
    HLVector black_;
    HLVector white_;
    // The two matrices as plain values for the per-colour path.
    double forward_[9];
    double backward_[9];
};

// Black-point compensation: the matrix maps onto the range from a black of the white's
// chromaticity (with the measured black's X + Y + Z) to the white, and the dark colours are then
// pulled towards the measured black, so the device black gives exactly the measured black.
class HLRGBXYZMatrixBPCTrafo : public HLRGBXYZMatrixOffsetTrafo
{
public:
    HLRGBXYZMatrixBPCTrafo();
    ~HLRGBXYZMatrixBPCTrafo() override;

    void Fit(const HLMatrix& device, const HLMatrix& xyz) override;
    HLVector RGBToXYZ(const HLVector& rgb) override;
    HLVector XYZToRGB(const HLVector& xyz) override;

    const HLVector& GetNeutralBlack() const { return neutralBlack_; }

private:
    HLVector neutralBlack_;
};

// A colour transform of an additive RGB device given by its primaries (the XYZ of the device
// red, green and blue, black included) and its black; the white is always red + green + blue -
// 2 black. The conversion between RGB and XYZ is delegated to a matrix model that every setter
// refits. Only the types are loaded and saved; the class name stays "HLCIETrafo".
class HLRGBXYZBaseTrafo : public HLColorTrafo
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLAddRGBTrafo";

    // No model; the primaries of the simple RGB model of the colour transform, black 0.
    HLRGBXYZBaseTrafo(HLColorType srcType, HLColorType dstType);
    ~HLRGBXYZBaseTrafo() override;

    // With type 0 an RGB colour goes to XYZ and a CIE colour to RGB.
    HLVector ConvertTo(HLColorType type, const HLVector& in) override;
    // Through the model, limited to 0..255 (RGB) and 0..200 (XYZ) as the clip switches say;
    // without a model UndefProc.
    HLVector RGBToXYZ(const HLVector& rgb) override;
    HLVector XYZToRGB(const HLVector& xyz) override;

    // Null is allowed. With adopt the caller's reference passes to the transform. Refits.
    virtual void SetModel(HLRGBXYZTrafo* model, bool adopt);
    virtual void GetPrimaries(HLVector& red, HLVector& green, HLVector& blue) const;
    virtual void GetBlack(HLVector& black) const;
    // The primaries, black and white that the other transform gives the device colours.
    virtual void SetFromTrafo(HLCIETrafo& trafo);
    // The same from the XYZ samples of the device samples nearest to the device colours.
    virtual void SetFromData(const HLMatrix& device, const HLMatrix& xyz);
    // Each colour converted to XYZ by this transform; the black stays.
    virtual void SetPrimaries(const HLVector& red, const HLVector& green, const HLVector& blue);
    // A new black with the primaries rescaled so that the white stays.
    virtual void SetBlack(const HLVector& color);
    virtual void SetWhiteTemperature(double kelvin);
    // A new white: the black follows its X + Y + Z, the primaries are rescaled to it.
    virtual void SetWhite(const HLVector& color);
    // Primaries and black adapted from the current white to the given one by the method.
    virtual void AdaptWhite(const HLVector& white, int32_t method);
    // Refits the model (if any) to the primaries and black.
    virtual void Update();

    void SetClipRGB(bool on) { clipRGB_ = on; }
    void SetClipXYZ(bool on) { clipXYZ_ = on; }
    bool GetClipRGB() const { return clipRGB_; }
    bool GetClipXYZ() const { return clipXYZ_; }
    HLRGBXYZTrafo* GetModel() const { return model_.GetPtr(); }
    HLVector GetWhite() const;

protected:
    // Black, primaries and white as measured, each through its virtual setter.
    void SetMeasuredColors(const HLVector& red, const HLVector& green, const HLVector& blue, const HLVector& black,
                           const HLVector& white);
    // The primaries rescaled from the black to sum to white - black.
    void ScalePrimaries(const HLVector& white);

    HLObjectPtr<HLRGBXYZTrafo> model_;
    HLVector red_;
    HLVector green_;
    HLVector blue_;
    HLVector black_;
    bool clipRGB_ = false;
    bool clipXYZ_ = false;
};

// The RGB/XYZ transform with a black-compensating matrix model of its own, usable at once.
class HLRGBXYZMatrixTrafo : public HLRGBXYZBaseTrafo
{
public:
    HLRGBXYZMatrixTrafo(HLColorType srcType, HLColorType dstType);
    ~HLRGBXYZMatrixTrafo() override;
};
