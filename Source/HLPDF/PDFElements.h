// The elements of a content stream: one per operator with its operands, and for the operators
// that paint a paint element holding the graphics state in force, what it paints (path, text
// position, XObject or shading) and its bounds. Text positions record where text showing starts.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLMatrix.h"
#include "HLPDF/PDFGeometry.h"
#include "HLPDF/PDFGraphicState.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFObj.h"

class HLStream;
class PDFDoc;
class PDFPaintElement;

// Flag bit of an element that RemoveMarked takes out of its list.
constexpr int32_t kPDFElementMarked = 1;

class PDFElement : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFElements";

    HL_DECLARE_CLASS(PDFElement, HLObject)

    PDFElement() = default;
    explicit PDFElement(PDFName op) : op_(op) {}
    // Copies the operand values into an array of its own.
    PDFElement(PDFName op, const HLArray<PDFObj>& operands);
    PDFElement(PDFName op, const PDFObj& operand);
    // Shares the operands until one side writes.
    PDFElement(const PDFElement& other);
    PDFElement& operator=(const PDFElement& other);
    ~PDFElement() override;

    // Null on a plain element, or PtrInvalid when it must exist; a paint element gives itself.
    virtual PDFPaintElement* GetPaintElement(bool mustExist);
    virtual const PDFPaintElement* GetConstPaintElement(bool mustExist) const;
    // The operator's name.
    virtual HLString Describe() const;

    PDFName GetOperator() const { return op_; }
    void SetOperator(PDFName op) { op_ = op; }
    const HLArray<PDFObj>& GetOperands() const { return operands_; }

    int32_t TestFlags(int32_t mask) const { return flags_ & mask; }
    // Sets the bits of mask that value holds (-1: all of mask); never clears one.
    void SetFlags(int32_t mask, int32_t value = -1) { flags_ |= mask & (value == -1 ? mask : value); }

    bool IsPathPainting() const;
    // The operator's name, or "null", and a line end.
    void Print(HLStream* stream) const;
    // Each operand in PDF syntax and a blank, then a line end.
    void WriteOperands(PDFDoc* doc, HLStream* stream) const;
    // Same count and, pair by pair, equal values; references must name the same object.
    bool OperandsEqual(const PDFElement& other) const;

protected:
    PDFName op_ = nullptr;
    HLArray<PDFObj> operands_;
    int32_t flags_ = 0;
};

class PDFTextPosition : public HLObject
{
public:
    PDFTextPosition() = default;
    PDFTextPosition(const PDFTextPosition& other);
    PDFTextPosition& operator=(const PDFTextPosition& other);
    ~PDFTextPosition() override;

    // BT: both matrices the identity.
    void BeginText();
    // Tm: the text matrix, and the line matrix a copy of it.
    void SetTextMatrix(double a, double b, double c, double d, double e, double f);
    // Td: the line matrix moved by (tx, ty); the text matrix the same.
    void MoveTextLine(double tx, double ty);
    // This position becomes the previous one moved by the positioning element.
    void MakeRelative(PDFElement* positioning, bool adopt);
    bool IsEqual(const PDFTextPosition& other) const;

    const HLMatrix& GetTextMatrix() const { return textMatrix_; }
    const HLMatrix& GetLineMatrix() const { return lineMatrix_; }
    bool IsAbsolute() const { return absolute_; }
    const PDFTextPosition* GetPrevious() const { return previous_.GetPtr(); }
    const PDFElement* GetPositioning() const { return positioning_.GetPtr(); }

private:
    void MakeAbsolute();

    HLMatrix textMatrix_;
    HLMatrix lineMatrix_;
    bool absolute_ = false;
    HLObjectPtr<PDFTextPosition> previous_;
    HLObjectPtr<PDFElement> positioning_;
};

class PDFPaintElement : public PDFElement
{
public:
    HL_DECLARE_CLASS(PDFPaintElement, PDFElement)

    // No operator, the shared default state.
    PDFPaintElement() = default;
    // A path-painting element; adopt takes over the caller's reference to the path.
    PDFPaintElement(PDFName op, PDFPath* path, bool adopt, const PDFGraphicState& state);
    // A text-showing element starting at the position.
    PDFPaintElement(PDFName op, const HLArray<PDFObj>& operands, const PDFGraphicState& state,
                    const PDFTextPosition& textPosition);
    // "Do" or "sh": the resource's name as the operand, and the resource.
    PDFPaintElement(PDFName op, const PDFObj& operand, const PDFObj& resource, const PDFGraphicState& state);
    PDFPaintElement(const PDFPaintElement&) = delete;
    PDFPaintElement& operator=(const PDFPaintElement&) = delete;
    ~PDFPaintElement() override;

    PDFPaintElement* GetPaintElement(bool) override { return this; }
    const PDFPaintElement* GetConstPaintElement(bool) const override { return this; }
    // "Image [<object>,<name>]", "Form [...]", "Shading Type <n> [...]", "Text", or the operator.
    HLString Describe() const override;

    PDFPath* GetPath() const { return path_.GetPtr(); }
    PDFObj GetResource() const { return resource_; }
    void SetResource(const PDFObj& resource) { resource_ = resource; }
    PDFGraphicState GetGraphicState() const { return state_; }
    void SetGraphicState(const PDFGraphicState& state) { state_ = state; }
    PDFTextPosition GetTextPosition() const { return textPosition_; }
    void SetTextPosition(const PDFTextPosition& position) { textPosition_ = position; }

    bool IsTextShowing() const;
    bool IsImage() const;
    bool IsForm() const;
    bool IsInlineImage() const;
    bool IsFill() const;
    bool IsStroke() const;
    bool IsShading() const;
    bool IsFilling() const;
    bool IsStroking() const;
    bool UsesOverprint() const;
    bool HasMixedOverprint() const;

    // 0 the fill colour space (an image's or shading's own), 1 the stroke one; null otherwise.
    PDFObj GetColorSpace(int32_t which) const;
    // The unclipped bounds are computed once and cached; with clip the state's clip bounds
    // are intersected in (or replace bounds that could not be computed).
    PDFRect GetBounds(bool clip);
    void Dump(HLStream* stream) const;
    // A self-contained content fragment: q, the path, the colour state, the operator, Q.
    void Write(PDFDoc* doc, HLStream* stream, const PDFGraphicState* reference) const;

private:
    bool IsDoOf(int32_t subtype) const;
    // "<number>" of an indirect resource, "direct object" otherwise.
    HLString ResourceNumberText() const;

    PDFGraphicState state_;
    HLObjectPtr<PDFPath> path_;
    PDFObj resource_;
    PDFRect bounds_;
    PDFTextPosition textPosition_;
};
