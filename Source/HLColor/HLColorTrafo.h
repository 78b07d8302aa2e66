// The engine-wide colour converter (any colour type to any other, device types included), and
// the colour transforms between a colour type's natural units and the 0..1 units of look-up
// tables, ICC LUT tags and PDF functions, as free functions and as links of a transform chain.
#pragma once

#include "HLColor/HLCIETools.h"
#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColors.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLDataBase;
class HLTrafoList;

// Colour values of one type to the normalised type of its channel count, scaled by the type's
// nominal limits per channel, without clipping. Reports the class name "HLTrafo".
class HLColor2NormTrafo : public HLColorTypeTrafo
{
public:
    // Converting only reads the ranges: shared (also the inverse class).
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    explicit HLColor2NormTrafo(HLColorType type);
    ~HLColor2NormTrafo() override;

    // Also sets the normalised type and the per-channel limits; a type without channels keeps
    // the transform at no channels.
    void SetColorType(HLColorType type);
    HLColorType GetColorType() const { return colorType_; }
    // The normalised type; 0 while the colour type is 0.
    HLColorType GetNormType() const { return normType_; }

    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    // A channel beyond the colour type's count raises IndexError.
    HLVector DoTrafo(const HLVector& in) override;
    // Channel info 1 reads 1 until someone sets it.
    int32_t GetChannelInfo(int32_t index) override;

protected:
    HLColorType colorType_ = 0;
    HLColorType normType_ = 0;
    HLVector min_;
    HLVector span_;
};

// The reverse: normalised values to colour values of the type.
class HLNorm2ColorTrafo : public HLColor2NormTrafo
{
public:
    explicit HLNorm2ColorTrafo(HLColorType type);
    ~HLNorm2ColorTrafo() override;

    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;
};

// The values scaled to 0..1 by the nominal limits of their type, typed as the normalised code
// of their count; normalised or unknown types are copied unchanged.
HLVector HLColorToNorm(const HLVector& in);
// Normalised values scaled into the type's range, with 0 for channels the input lacks; the
// normalised class itself and unknown types only relabel a copy.
HLVector HLNormToColor(const HLVector& in, HLColorType type);
// Wraps the chain so that it takes normalised values of its source type and returns normalised
// values of its destination type; ends that are already normalised or untyped stay as they are.
void HLNormalizeTrafoList(HLTrafoList* list);
// The opposite wrapping of a chain that works on normalised values, for the types given.
void HLDenormalizeTrafoList(HLTrafoList* list, HLColorType srcType, HLColorType dstType);

// The engine's general colour converter: the CIE and spectral conversions of the CIE transform
// plus the device side (RGB, HSV, HLS, CMY, CMYK, gray, many-ink types, CMYK densities and the
// normalised types). Each device step is a virtual operation that device models and separations
// replace one at a time. Both classes report the class name "HLCIETrafo".
class HLColorTrafo : public HLCIETrafo
{
public:
    static constexpr int32_t kInkColorCount = 7;

    HLColorTrafo(HLColorType srcType, HLColorType dstType);
    ~HLColorTrafo() override;

    void Load(HLDataBase& db) override;
    // Writes the types by their display names.
    void Save(HLDataBase& db) const override;
    int32_t GetChannelInfo(int32_t index) override;
    HLVector ConvertTo(HLColorType type, const HLVector& in) override;

    // The device steps; each returns a new colour of the stated type.
    virtual HLVector RGBToXYZ(const HLVector& rgb);
    virtual HLVector XYZToRGB(const HLVector& xyz);
    virtual HLVector RGBToCMY(const HLVector& rgb);
    virtual HLVector CMYToRGB(const HLVector& cmy);
    // (3 first + 4 second + third) / 8 of a three-channel colour.
    virtual HLVector RGBToGray(const HLVector& color);
    virtual HLVector GrayToCMY(const HLVector& gray);
    virtual HLVector CMYToCMYK(const HLVector& cmy);
    virtual HLVector CMYKToCMY(const HLVector& cmyk);
    virtual HLVector CMYKToMulti(const HLVector& cmyk, HLColorType type);
    virtual HLVector MultiToCMYK(const HLVector& color);
    // A "CMYK" colour whose black stays 0: the inks mixed into cyan, magenta and yellow.
    virtual HLVector MultiToCMY(const HLVector& color);
    virtual HLVector ExtendChannels(const HLVector& color, HLColorType type);
    // Ink 0-6 takes the colour as "CMYK"; a colour of type 0 and other indices are ignored.
    virtual void SetInkColor(int32_t index, const HLVector& color);

    const HLVector& GetInkColor(int32_t index) const { return inkColors_[index]; }

private:
    HLVector inkColors_[kInkColorCount];
};

// The plain converter of the engine.
class HLDefaultColorTrafo : public HLColorTrafo
{
public:
    HLDefaultColorTrafo(HLColorType srcType, HLColorType dstType);
    int32_t GetChannelInfo(int32_t index) override;
};

// The shared converter behind HLColorConvert, built on first use, never changed by its users.
HLDefaultColorTrafo& HLGetDefaultColorTrafo();
// The colour (or data set) converted to the type: a copy when it has the type already.
HLVector HLColorConvert(HLColorType type, const HLVector& color);
HLMatrix HLColorConvertMatrix(HLColorType type, const HLMatrix& matrix);

// The separation factor when it is usable: 0 < f <= 1, or 0 < f < 1 for the product grey
// model; any other value gives 0.9.
double HLValidSeparationFactor(double f, bool productModel);
// The default black generation with strength f: CMY to CMYK (limited to 0-100) and back (not
// limited). Separations without a black generation of their own use these. An unusable factor
// is taken as 0.9.
// The CMYK with the given black (limited to 0-100) whose CMY equivalent is the request.
HLVector HLDefaultSeparate(const HLVector& cmy, double black, double f);
HLVector HLDefaultCMYToCMYK(const HLVector& cmy, double f);
HLVector HLDefaultCMYKToCMY(const HLVector& cmyk, double f);

// Hue in degrees, the other two channels 0-100, RGB 0-255.
HLVector HLHSVToRGB(const HLVector& hsv);
HLVector HLHLSToRGB(const HLVector& hls);
HLVector HLRGBToHSV(const HLVector& rgb);
HLVector HLRGBToHLS(const HLVector& rgb);
// The fixed matrix of the simple RGB model (rows X, Y, Z) and its inverse.
HLMatrix HLRGBToXYZMatrix();
HLMatrix HLXYZToRGBMatrix();
