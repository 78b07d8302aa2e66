// The content-stream model: the elements of a content stream in content order, one per
// operator, with the searches a content analysis needs. A clipping path's text clip holds one.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLObject.h"
#include "HLPDF/PDFElements.h"

class HLStream;

class PDFElementList : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFElementList";

    PDFElementList() = default;
    PDFElementList(const PDFElementList&) = delete;
    PDFElementList& operator=(const PDFElementList&) = delete;
    ~PDFElementList() override;

    // Building at the end; "q" keeps its place in the q index.
    void Append(PDFName op, const HLArray<PDFObj>& operands);
    void AppendElement(PDFElement* element, bool adopt);
    void AppendOperator(PDFName op);
    void AppendPathPaint(PDFName op, PDFPath* path, bool adopt, const PDFGraphicState& state);
    void AppendTextPaint(PDFName op, const HLArray<PDFObj>& operands, const PDFGraphicState& state,
                         const PDFTextPosition& textPosition);
    void AppendXObject(PDFName name, const PDFObj& resource, const PDFGraphicState& state);
    void AppendShading(PDFName name, const PDFObj& resource, const PDFGraphicState& state);

    int32_t GetCount() const { return elements_.GetCount(); }
    // Without adding a reference; IndexError outside, PtrInvalid for an empty slot.
    PDFElement* GetElement(int32_t index) const;
    void SetElement(int32_t index, PDFElement* element, bool adopt);
    // Takes over the caller's reference.
    void InsertElement(int32_t index, PDFElement* element);
    void RemoveElement(int32_t index);
    void RemoveElements(int32_t start, int32_t count);
    void RemoveAll();
    // Takes out the elements marked kPDFElementMarked; returns how many.
    int32_t RemoveMarked();
    void RebuildQIndex();

    bool IsPaintElement(int32_t index, bool paintingOnly) const;
    // before -1: from the end. -1 when none qualifies.
    int32_t FindPreviousPaintElement(int32_t before, bool paintingOnly) const;
    int32_t FindNextPaintElement(int32_t after, bool paintingOnly) const;
    int32_t FindPreviousOperator(PDFName op, int32_t before) const;
    int32_t FindNextOperator(PDFName op, int32_t after) const;
    // The same operators with equal operands; a null list counts as empty.
    bool IsEqual(const PDFElementList* other) const;
    void Dump(HLStream* stream) const;

    bool IsQIndexValid() const { return qIndexValid_; }
    const HLArray<int32_t>& GetQIndex() const { return qIndex_; }

private:
    void AppendNew(PDFElement* element);
    void CheckIndex(int32_t index, int32_t line) const;
    PDFElement* SlotElement(int32_t index) const;

    HLArray<PDFElement*> elements_;
    HLArray<int32_t> qIndex_;
    bool qIndexValid_ = false;
};
