// The tags of a profile that hold numbers: XYZ values, tone curves ('curv', 'para'), the
// chromatic adaptation matrix, the colorant table, named colours, embedded data and the
// video-card gamma. Each keeps the raw block of its type and converts between the block and the
// engine's vectors, matrices and charts.
#pragma once
#include <cstdint>

#include "HLColor/ICC/HLICCTag.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLBuffer;
class HLColorChart;
class HLGamma;
class HLICCProfileBasic;

class HLICCXYZTag : public HLICCTag
{
public:
    explicit HLICCXYZTag(uint32_t signature = HLICCSig("wtpt"));
    HL_DECLARE_CLASS(HLICCXYZTag, HLICCTag)

    // The colour as XYZ, stored as it is (no scaling).
    void SetXYZ(const HLVector& color);
    // 0 0 0 without data.
    HLVector GetXYZ();
    void SwapByteOrder() override;
    void Dump(HLXStream* stream) override;
    void SetText(const HLString& text) override;
    // "XYZ = " and the values, scaled by 100 unless the tag is 'lumi'.
    HLString GetSummary() override;
};

class HLICCCurveTag : public HLICCTag
{
public:
    explicit HLICCCurveTag(uint32_t signature = HLICCSig("kTRC"));
    HL_DECLARE_CLASS(HLICCCurveTag, HLICCTag)

    // One value is a gamma (8.8 fixed), more are samples of [low, high].
    void SetCurve(const HLVector& curve, double low, double high);
    void GetCurve(HLVector& curve, double low, double high);
    void SwapByteOrder() override;
    void Dump(HLXStream* stream) override;
};

class HLICCParametricCurveTag : public HLICCTag
{
public:
    explicit HLICCParametricCurveTag(uint32_t signature = HLICCSig("kTRC"));
    HL_DECLARE_CLASS(HLICCParametricCurveTag, HLICCTag)

    // Parameters of a function type 0-4; other types raise ArgErr.
    static int32_t GetParameterCount(int32_t type);
    void SetParameters(int32_t type, const HLVector& parameters);
    void GetParameters(int32_t& type, HLVector& parameters);
    void SwapByteOrder() override;
    void Dump(HLXStream* stream) override;
};

class HLChromaticAdaptationTag : public HLICCTag
{
public:
    explicit HLChromaticAdaptationTag(uint32_t signature = HLICCSig("chad"));
    HL_DECLARE_CLASS(HLChromaticAdaptationTag, HLICCTag)

    void SetMatrix(const HLMatrix& matrix);
    // The identity without data.
    HLMatrix GetMatrix();
    void SwapByteOrder() override;
    void Dump(HLXStream* stream) override;
};

class HLColorantTableTag : public HLICCTag
{
public:
    explicit HLColorantTableTag(uint32_t signature = HLICCSig("clrt"));
    HL_DECLARE_CLASS(HLColorantTableTag, HLICCTag)
    // The object's own name stays reachable beside the entries' names.
    using HLICCTag::GetName;
    using HLICCTag::SetName;

    int32_t GetCount();
    // A new table of n empty entries.
    void SetCount(int32_t n);
    HLString GetName(int32_t index);
    // 7-bit ASCII, at most 32 bytes.
    void SetName(int32_t index, const HLString& name);
    HLVector GetColor(int32_t index, uint32_t colorType);
    void SetColor(int32_t index, const HLVector& color);
    // -1 when no entry has exactly this name.
    int32_t FindName(const HLString& name);
    void SwapByteOrder() override;
    void Dump(HLXStream* stream) override;
    HLString GetSummary() override;

private:
    uint8_t* EntryAt(int32_t index);
};

class HLNamedColor2TypeTag : public HLICCTag
{
public:
    explicit HLNamedColor2TypeTag(uint32_t signature = HLICCSig("ncl2"));
    HL_DECLARE_CLASS(HLNamedColor2TypeTag, HLICCTag)

    // The PCS type must have three channels.
    void SetColorTypes(uint32_t deviceType, uint32_t pcsType);
    uint32_t GetDeviceColorType() const { return deviceType_; }
    uint32_t GetPCSColorType() const { return pcsType_; }
    // Names, PCS values and device values into the chart.
    void ToColorChart(HLColorChart* chart);
    void FillFromChart(HLColorChart* chart);
    void SwapByteOrder() override;
    // The text form is the chart's CGATS text: Dump writes the tag's colours as one, SetText
    // reads one and rebuilds the tag from it.
    void Dump(HLXStream* stream) override;
    void SetText(const HLString& text) override;

private:
    uint32_t deviceType_ = 0;
    uint32_t pcsType_ = HLICCSig("Lab ");
};

// Makes the profile a named-colour profile of the chart's colours.
void HLSetProfileNamedColors(HLICCProfileBasic* profile, HLColorChart* chart);

class HLDataTag : public HLICCTag
{
public:
    explicit HLDataTag(uint32_t signature = HLICCSig("data"));
    HL_DECLARE_CLASS(HLDataTag, HLICCTag)

    // Data flag 1 and the buffer's bytes.
    void SetFromBuffer(HLBuffer* buffer);
    // The bytes behind the flag.
    void WriteContents(HLStream* stream);
    void SwapByteOrder() override;
};

// The video-card gamma: a block that only the display's gamma object interprets.
class HLICCGammaTag : public HLICCTag
{
public:
    explicit HLICCGammaTag(uint32_t signature = HLICCSig("vcgt"));
    HL_DECLARE_CLASS(HLICCGammaTag, HLICCTag)

    void SetFromGamma(HLGamma* gamma);
    void ApplyToGamma(HLGamma* gamma);
    // The current ramp of a display; without display code the tag stays as it is.
    void SetFromDisplay(int32_t display);
};

// What the 'vcgt' tag needs of the display code, which lies above the profile code and
// registers these when it is linked in.
struct HLGammaServices
{
    HLGamma* (*create)();
    void (*dispose)(HLGamma* gamma);
    void (*setMonitor)(HLGamma* gamma, int32_t display);
    void (*load)(HLGamma* gamma);
    const uint8_t* (*getVCGTData)(HLGamma* gamma, uint32_t* length);
    void (*setFromVCGTData)(HLGamma* gamma, const uint8_t* data, uint32_t length);
    // Loads the object's ramp into its display.
    void (*apply)(HLGamma* gamma);
};
void HLRegisterGammaServices(const HLGammaServices* services);
const HLGammaServices* HLGetGammaServices();
