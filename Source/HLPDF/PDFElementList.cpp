/*
 * Keeps a content stream's elements as an ordered array of counted references and searches it by
 * operator or by painting effect. Each append ends in AppendElement, while the edit methods change
 * slots in place and release what they drop. Beside the array runs an index of the positions of
 * "q" elements, which FindPreviousOperator uses while qIndexValid_ is set. RemoveAll sets that
 * flag, appends preserve it, and replacing, inserting or taking out single elements clears it. A
 * slot may hold null: the destructor and RemoveAll skip it, whereas reads through SlotElement
 * raise PtrInvalid.
 */
#include "HLPDF/PDFElementList.h"

#include "HLCore/HLError.h"
#include "HLIO/HLStream.h"

namespace {

constexpr const char* kListSource = PDFElementList::kSource;

bool IsSaveOperator(PDFName op)
{
    return op && op == PDFPredefinedName(kPDFName_q);
}

}  // namespace

PDFElementList::~PDFElementList()
{
    for (int32_t i = 0; i < elements_.GetCount(); ++i)
        if (PDFElement* element = elements_.GetAt(i))
            element->Release();
}

void PDFElementList::CheckIndex(int32_t index, int32_t line) const
{
    if (index < 0 || index >= elements_.GetCount())
        HLRaise(IndexError, "PDFElementList", kListSource, line);
}

// Expects an index already checked by the caller; a null slot raises, so the result can be used
// without a test.
PDFElement* PDFElementList::SlotElement(int32_t index) const
{
    PDFElement* element = elements_.GetAt(index);
    if (!element)
        HLRaise(PtrInvalid, "empty element slot", kListSource, 34);
    return element;
}

void PDFElementList::AppendNew(PDFElement* element)
{
    // The reference that comes with a new object passes to the list, so no AddRef is wanted here.
    AppendElement(element, true);
}

void PDFElementList::Append(PDFName op, const HLArray<PDFObj>& operands)
{
    // A "q" keeps its place in the index like every other append at the end.
    AppendNew(new PDFElement(op, operands));
}

void PDFElementList::AppendElement(PDFElement* element, bool adopt)
{
    // With adopt the caller's reference moves to the list; otherwise the list takes one of its
    // own. Either way a filled slot stands for one reference, which the destructor gives back.
    if (element && !adopt)
        element->AddRef();
    elements_.Add(element);
    // The element is already stored, so its position is the count minus one: a "q" appended to
    // three elements records 3. Positions therefore enter the index in ascending order.
    if (element && IsSaveOperator(element->GetOperator()))
        qIndex_.Add(elements_.GetCount() - 1);
}

void PDFElementList::AppendOperator(PDFName op)
{
    AppendNew(new PDFElement(op));
}

void PDFElementList::AppendPathPaint(PDFName op, PDFPath* path, bool adopt, const PDFGraphicState& state)
{
    AppendNew(new PDFPaintElement(op, path, adopt, state));
}

void PDFElementList::AppendTextPaint(PDFName op, const HLArray<PDFObj>& operands, const PDFGraphicState& state,
                                     const PDFTextPosition& textPosition)
{
    AppendNew(new PDFPaintElement(op, operands, state, textPosition));
}

void PDFElementList::AppendXObject(PDFName name, const PDFObj& resource, const PDFGraphicState& state)
{
    // The operand holds just the resource's name; the resource object travels beside it for later
    // lookups such as its Subtype.
    AppendNew(new PDFPaintElement(PDFPredefinedName(kPDFName_Do), PDFObj::MakeName(name, true), resource, state));
}

void PDFElementList::AppendShading(PDFName name, const PDFObj& resource, const PDFGraphicState& state)
{
    AppendNew(new PDFPaintElement(PDFPredefinedName(kPDFName_sh), PDFObj::MakeName(name, true), resource, state));
}

PDFElement* PDFElementList::GetElement(int32_t index) const
{
    CheckIndex(index, 95);
    return SlotElement(index);
}

void PDFElementList::SetElement(int32_t index, PDFElement* element, bool adopt)
{
    CheckIndex(index, 101);
    // The new reference is taken before the old one is released. Storing the element that already
    // sits in the slot thus cannot destroy it in between.
    if (element && !adopt)
        element->AddRef();
    PDFElement* old = elements_.GetAt(index);
    elements_.SetAt(index, element);
    qIndexValid_ = false;
    if (old)
        old->Release();
}

void PDFElementList::InsertElement(int32_t index, PDFElement* element)
{
    // Here index may equal the count, which inserts behind the last element.
    if (index < 0 || index > elements_.GetCount())
        HLRaise(IndexError, "PDFElementList", kListSource, 114);
    elements_.InsertAt(index, element);
    qIndexValid_ = false;
}

void PDFElementList::RemoveElement(int32_t index)
{
    RemoveElements(index, 1);
}

void PDFElementList::RemoveElements(int32_t start, int32_t count)
{
    // An empty range returns before start is looked at, so even a start outside the list is
    // accepted with it.
    if (count < 1)
        return;
    // Comparing count with what is left avoids the overflow that start + count could bring. With
    // 10 elements and start 8, a count of 3 exceeds the remaining 2 and raises.
    if (start < 0 || start >= elements_.GetCount() || count > elements_.GetCount() - start)
        HLRaise(IndexError, "PDFElementList", kListSource, 129);
    // Looks for empty slots before the first release, so a raise leaves the list and its
    // references untouched.
    for (int32_t i = start; i < start + count; ++i)
        SlotElement(i);
    for (int32_t i = start; i < start + count; ++i)
        elements_.GetAt(i)->Release();
    HLArray<int32_t> positions(count);
    for (int32_t i = 0; i < count; ++i)
        positions[i] = start + i;
    elements_.RemoveAt(positions);
    qIndexValid_ = false;
}

void PDFElementList::RemoveAll()
{
    for (int32_t i = 0; i < elements_.GetCount(); ++i)
        if (PDFElement* element = elements_.GetAt(i))
            element->Release();
    elements_.RemoveAll();
    qIndex_.RemoveAll();
    // An empty index matches an empty list, so searches may rely on it from here on.
    qIndexValid_ = true;
}

// Compacts in one pass: kept is the next slot to fill and never runs ahead of i. With marks on 1
// and 3 of five elements, those two are released, 2 and 4 move to slots 1 and 2, the count becomes
// 3 and the result is 2. Empty slots are kept.
int32_t PDFElementList::RemoveMarked()
{
    int32_t kept = 0;
    const int32_t count = elements_.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        PDFElement* element = elements_.GetAt(i);
        if (element && element->TestFlags(kPDFElementMarked)) {
            element->Release();
            continue;
        }
        if (kept != i)
            elements_.SetAt(kept, element);
        ++kept;
    }
    const int32_t removed = count - kept;
    if (removed > 0) {
        elements_.SetCount(kept);
        // RebuildQIndex returns at once while the flag is set, so it must be cleared first.
        qIndexValid_ = false;
        RebuildQIndex();
    }
    return removed;
}

void PDFElementList::RebuildQIndex()
{
    // The index stays marked invalid after a rebuild: searches scan until the next RemoveAll,
    // with the same answers.
    if (qIndexValid_)
        return;
    qIndex_.RemoveAll();
    for (int32_t i = 0; i < elements_.GetCount(); ++i) {
        PDFElement* element = elements_.GetAt(i);
        if (element && IsSaveOperator(element->GetOperator()))
            qIndex_.Add(i);
    }
}

bool PDFElementList::IsPaintElement(int32_t index, bool paintingOnly) const
{
    CheckIndex(index, 196);
    const PDFPaintElement* paint = SlotElement(index)->GetConstPaintElement(false);
    if (!paint)
        return false;
    // With paintingOnly, an element that neither fills nor strokes is passed over, for example
    // text in rendering mode 3.
    return !paintingOnly || paint->IsFilling() || paint->IsStroking();
}

int32_t PDFElementList::FindPreviousPaintElement(int32_t before, bool paintingOnly) const
{
    // The search excludes before itself: with five elements, -1 becomes 5 and the scan starts at
    // 4. A loop that passes each result back in must stop at -1, which would start again from the
    // end.
    if (before == -1)
        before = elements_.GetCount();
    if (before < 0 || before > elements_.GetCount())
        HLRaise(IndexError, "PDFElementList", kListSource, 207);
    for (int32_t i = before - 1; i >= 0; --i)
        if (IsPaintElement(i, paintingOnly))
            return i;
    return -1;
}

int32_t PDFElementList::FindNextPaintElement(int32_t after, bool paintingOnly) const
{
    // Both ends are allowed: -1 starts at element 0, and the count itself scans nothing and yields
    // -1.
    if (after < -1 || after >= elements_.GetCount() + 1)
        HLRaise(IndexError, "PDFElementList", kListSource, 217);
    for (int32_t i = after + 1; i < elements_.GetCount(); ++i)
        if (IsPaintElement(i, paintingOnly))
            return i;
    return -1;
}

int32_t PDFElementList::FindPreviousOperator(PDFName op, int32_t before) const
{
    if (before == -1)
        before = elements_.GetCount();
    if (before < 0 || before > elements_.GetCount())
        HLRaise(IndexError, "PDFElementList", kListSource, 228);
    // Positions ascend, so the first one below before, seen from the back, is the nearest. With
    // "q" at 0, 4 and 9 and before 9, the answer is 4.
    if (IsSaveOperator(op) && qIndexValid_) {
        for (int32_t k = qIndex_.GetCount() - 1; k >= 0; --k)
            if (qIndex_.GetAt(k) < before)
                return qIndex_.GetAt(k);
        return -1;
    }
    for (int32_t i = before - 1; i >= 0; --i)
        if (SlotElement(i)->GetOperator() == op)
            return i;
    return -1;
}

int32_t PDFElementList::FindNextOperator(PDFName op, int32_t after) const
{
    if (after < -1 || after >= elements_.GetCount() + 1)
        HLRaise(IndexError, "PDFElementList", kListSource, 244);
    for (int32_t i = after + 1; i < elements_.GetCount(); ++i)
        if (SlotElement(i)->GetOperator() == op)
            return i;
    return -1;
}

bool PDFElementList::IsEqual(const PDFElementList* other) const
{
    const int32_t otherCount = other ? other->GetCount() : 0;
    if (GetCount() != otherCount)
        return false;
    for (int32_t i = 0; i < GetCount(); ++i) {
        const PDFElement* a = SlotElement(i);
        // A null other gets here only with both counts 0, and then the loop body does not run.
        const PDFElement* b = other->SlotElement(i);
        if (a->GetOperator() != b->GetOperator() || !a->OperandsEqual(*b))
            return false;
    }
    return true;
}

void PDFElementList::Dump(HLStream* stream) const
{
    if (!stream)
        return;
    // The total is printed ahead of the entries, so the paint elements are counted in a pass of
    // their own.
    int32_t paints = 0;
    for (int32_t i = 0; i < GetCount(); ++i)
        if (SlotElement(i)->GetConstPaintElement(false))
            ++paints;
    HLStreamPrintf(stream, "Number of Elements: %d\nNumber of paint elements: %d\nPaint element list:\n", GetCount(),
                   paints);
    for (int32_t i = 0; i < GetCount(); ++i) {
        const PDFPaintElement* paint = SlotElement(i)->GetConstPaintElement(false);
        if (!paint)
            continue;
        HLStreamPrintf(stream, "%d: \t", i);
        paint->Dump(stream);
    }
}
