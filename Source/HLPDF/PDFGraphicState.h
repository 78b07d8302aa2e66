// The graphics state of the content-stream graphics model: a counted state object reached
// through a handle that copies it before any change, so that many paint elements share one
// state until somebody changes it.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"
#include "HLPDF/PDFGeometry.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFObj.h"

class HLStream;
class PDFDoc;

class PDFGraphicStateData : public HLObject
{
public:
    HL_DECLARE_CLASS(PDFGraphicStateData, HLObject)

    PDFGraphicStateData();
    // Every field copied; arrays, matrix, clip entries and the extGState body are shared.
    PDFGraphicStateData(const PDFGraphicStateData& other);
    PDFGraphicStateData& operator=(const PDFGraphicStateData&) = delete;
    ~PDFGraphicStateData() override;

    PDFName fillColorSpaceName = nullptr;
    PDFName strokeColorSpaceName = nullptr;
    PDFObj fillColorSpace;
    PDFObj strokeColorSpace;
    PDFName renderingIntent = nullptr;
    HLArray<PDFObj> fillColor;
    HLArray<PDFObj> strokeColor;
    // The PDF matrix [a b c d e f] as rows (a b 0), (c d 0), (e f 1).
    HLMatrix ctm;
    bool fillOverprint = false;
    bool strokeOverprint = false;
    int32_t overprintMode = 0;
    PDFClippingPath clippingPath;
    float lineWidth = 1.0f;
    int32_t lineCap = 0;
    int32_t lineJoin = 0;
    float miterLimit = 10.0f;
    HLArray<float> dashArray;
    float dashPhase = 0;
    bool strokeAdjustment = false;
    float charSpacing = 0;
    float wordSpacing = 0;
    // 0 here, not 100.
    float horizontalScaling = 0;
    float leading = 0;
    PDFName font = nullptr;
    float fontSize = 0;
    int32_t textRenderingMode = 0;
    float textRise = 0;
    bool clearedOnResetFlag = false;
    // Every entry of every ExtGState dictionary applied to the state.
    PDFObj extGState;
    bool keptOnResetFlag = true;
};

class PDFGraphicState
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFGraphicState";

    // Holds the shared default state's object, or nothing while there is none.
    PDFGraphicState();
    // Takes a reference to the object unless adopt is set; null gives an empty handle.
    PDFGraphicState(PDFGraphicStateData* data, bool adopt);
    PDFGraphicState(const PDFGraphicState& other);
    PDFGraphicState& operator=(const PDFGraphicState& other);
    ~PDFGraphicState();

    bool operator==(const PDFGraphicState& other) const { return data_ == other.data_; }
    bool operator!=(const PDFGraphicState& other) const { return data_ != other.data_; }
    bool IsEmpty() const { return !data_; }

    // An empty handle gets a new object, a shared one its own copy; the object is returned.
    PDFGraphicStateData* MakeUnique();
    PDFGraphicStateData* GetWritable() { return MakeUnique(); }
    // Without copying; possibly shared, null for an empty handle.
    PDFGraphicStateData* GetData() const { return data_; }

    // Index 0 is the fill side, 1 the stroke side.
    PDFName GetColorSpaceName(int32_t index) const;
    PDFObj GetColorSpace(int32_t index) const;
    void SetColorSpace(int32_t index, PDFName name, const PDFObj& colorSpace);
    HLArray<PDFObj> GetColor(int32_t index) const;
    void SetColor(int32_t index, const HLArray<PDFObj>& operands);
    PDFName GetRenderingIntent() const { return Data()->renderingIntent; }
    void SetRenderingIntent(PDFName intent) { MakeUnique()->renderingIntent = intent; }
    HLMatrix GetCTM() const { return Data()->ctm; }
    void SetCTM(const HLMatrix& matrix) { MakeUnique()->ctm = matrix; }
    bool GetOverprint(int32_t index) const;
    void SetOverprint(int32_t index, bool overprint);
    int32_t GetOverprintMode() const { return Data()->overprintMode; }
    void SetOverprintMode(int32_t mode) { MakeUnique()->overprintMode = mode; }

    float GetLineWidth() const { return Data()->lineWidth; }
    void SetLineWidth(float width) { MakeUnique()->lineWidth = width; }
    int32_t GetLineCap() const { return Data()->lineCap; }
    void SetLineCap(int32_t cap) { MakeUnique()->lineCap = cap; }
    int32_t GetLineJoin() const { return Data()->lineJoin; }
    void SetLineJoin(int32_t join) { MakeUnique()->lineJoin = join; }
    float GetMiterLimit() const { return Data()->miterLimit; }
    void SetMiterLimit(float limit) { MakeUnique()->miterLimit = limit; }
    HLArray<float> GetDashArray() const { return Data()->dashArray; }
    void SetDashArray(const HLArray<float>& dashes) { MakeUnique()->dashArray = dashes; }
    float GetDashPhase() const { return Data()->dashPhase; }
    void SetDashPhase(float phase) { MakeUnique()->dashPhase = phase; }
    bool GetStrokeAdjustment() const { return Data()->strokeAdjustment; }
    void SetStrokeAdjustment(bool adjust) { MakeUnique()->strokeAdjustment = adjust; }

    float GetCharSpacing() const { return Data()->charSpacing; }
    void SetCharSpacing(float value) { MakeUnique()->charSpacing = value; }
    float GetWordSpacing() const { return Data()->wordSpacing; }
    void SetWordSpacing(float value) { MakeUnique()->wordSpacing = value; }
    float GetHorizontalScaling() const { return Data()->horizontalScaling; }
    void SetHorizontalScaling(float value) { MakeUnique()->horizontalScaling = value; }
    float GetLeading() const { return Data()->leading; }
    void SetLeading(float value) { MakeUnique()->leading = value; }
    PDFName GetFont() const { return Data()->font; }
    void SetFont(PDFName font) { MakeUnique()->font = font; }
    float GetFontSize() const { return Data()->fontSize; }
    void SetFontSize(float size) { MakeUnique()->fontSize = size; }
    int32_t GetTextRenderingMode() const { return Data()->textRenderingMode; }
    void SetTextRenderingMode(int32_t mode) { MakeUnique()->textRenderingMode = mode; }
    float GetTextRise() const { return Data()->textRise; }
    void SetTextRise(float rise) { MakeUnique()->textRise = rise; }

    const PDFClippingPath& GetClippingPath() const { return Data()->clippingPath; }
    // The clip inside the state's own object, for adding paths.
    PDFClippingPath& GetClippingPath() { return MakeUnique()->clippingPath; }

    bool GetClearedOnResetFlag() const { return Data()->clearedOnResetFlag; }
    void SetClearedOnResetFlag(bool flag) { MakeUnique()->clearedOnResetFlag = flag; }
    bool GetKeptOnResetFlag() const { return Data()->keptOnResetFlag; }
    void SetKeptOnResetFlag(bool flag) { MakeUnique()->keptOnResetFlag = flag; }

    // ExtGState entries: null without a dictionary or the key.
    PDFObj GetExtGStateValue(PDFName key) const;
    void SetExtGStateValue(PDFName key, const PDFObj& value);
    // "BM", or Normal without one; a value that is not a single name is pdfErrExpectedName.
    PDFName GetBlendMode() const;
    void SetBlendMode(PDFName mode);
    // "CA" (stroking) or "ca", 1 when absent.
    float GetAlpha(bool stroking) const;
    void SetAlpha(bool stroking, float alpha);

    // The fields an ExtGState dictionary names, and all its entries into extGState.
    void ApplyExtGState(const PDFObj& dict);
    // "cm": at least six numbers, else IndexError; the matrix becomes M x ctm.
    void ConcatMatrix(const HLArray<PDFObj>& operands);
    // Both sides DeviceGray with the operand 0 and every other parameter as new, except the
    // clip, the ExtGState entries and the kept flag.
    void Reset();

    // (x, y) through the matrix; an empty handle gives the point unchanged.
    HLVector TransformPoint(const HLVector& point) const;
    // x0, y0, x1, y1: both points mapped.
    HLVector TransformRect(const HLVector& rect) const;

    // "[" operands "]" of one side: numbers "%.2f", names as text, other kinds as nothing.
    void DescribeColor(HLStream* stream, int32_t index) const;
    // The lines in which the state differs from the reference (the reset default without one).
    void Describe(HLStream* stream, bool includeFill, bool includeStroke, bool includeFillOverprint, bool includeText,
                  const PDFGraphicState* reference) const;
    // The content-stream form of the colour parameters that differ from the reference (the
    // shared default without one): colour spaces, operands, matrix, intent and clip.
    void WriteColorState(PDFDoc* doc, HLStream* stream, bool includeFill, bool includeStroke,
                         const PDFGraphicState* reference) const;

private:
    // The object, which a getter needs: PtrInvalid for an empty handle.
    PDFGraphicStateData* Data() const;

    PDFGraphicStateData* data_ = nullptr;
};

// The PDF matrix [a b c d e f] as rows (a b 0), (c d 0), (e f 1).
HLMatrix PDFMakeMatrix(double a, double b, double c, double d, double e, double f);

// The shared default state, made on first use.
PDFGraphicState PDFGetSharedGraphicState();
// Lets the shared default state go (engine unloading, or the names it holds becoming invalid).
void PDFReleaseSharedGraphicState();

// One line of a side's colour: "fill color: " or "stroke color: ", the colour space described,
// "(name)" when it was chosen by a resource name, the components and the rendering intent.
HLString PDFDescribeGraphicStateColor(const PDFGraphicState& state, int32_t selector);
