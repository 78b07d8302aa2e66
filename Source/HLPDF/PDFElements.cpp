/*
 * Implements the elements a content stream is made of: a plain operator with its operands, and a
 * paint element that adds the graphic state and the path, text position or resource it paints
 * with. Classification starts from the operator; Do also needs the resource's Subtype, and text
 * showing needs the state's rendering mode. Colour spaces, bounds and descriptions build on those
 * tests. PDFTextPosition is either absolute, given by its matrices, or relative, a chain of
 * earlier positions and the elements that moved them. Unclipped bounds are worked out on demand
 * and kept in the element.
 */
#include "HLPDF/PDFElements.h"

#include "HLCore/HLError.h"
#include "HLIO/HLStream.h"
#include "HLPDF/PDFDescriptions.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFOperators.h"

namespace {

constexpr const char* kElementsSource = PDFElement::kSource;

void ElementWriteText(HLStream* stream, const char* text)
{
    HLStreamWriteString(stream, HLString(text));
}

void ElementWriteText(HLStream* stream, const HLString& text)
{
    HLStreamWriteString(stream, text);
}

bool IsOperator(PDFName op, int32_t slot)
{
    // The test for null comes first, so an element without an operator matches no slot.
    return op && op == PDFPredefinedName(slot);
}

// The same stored operands: count, and each pair the same kind and value words.
bool SameOperandWords(const HLArray<PDFObj>& a, const HLArray<PDFObj>& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (int32_t i = 0; i < a.GetCount(); ++i)
        if (!a.GetAt(i).IsSameEntry(b.GetAt(i)))
            return false;
    return true;
}

// The bounds of one rectangle under a state's matrix.
PDFRect RectangleBounds(const PDFGraphicState& state, double x, double y, double w, double h)
{
    // Going through a one-segment path gives rectangles the same matrix handling as real paths,
    // including rotation and skew.
    PDFPath path;
    path.AddSegment('r', HLVector(4, 0, x, y, w, h));
    return path.GetBounds(&state);
}

}  // namespace

// --- PDFElement ---

PDFElement::PDFElement(PDFName op, const HLArray<PDFObj>& operands) : op_(op), operands_(operands)
{
    // Separates the stored operands from the caller's array, so that later changes to one do not
    // show in the other.
    operands_.MakeUnique();
}

PDFElement::PDFElement(PDFName op, const PDFObj& operand) : op_(op)
{
    operands_.Add(operand);
}

// HLObject is default-constructed instead of copied: the copy is a new object with its own
// reference count. The flags do come along, so a copy of a marked element is marked too.
PDFElement::PDFElement(const PDFElement& other)
    : HLObject(), op_(other.op_), operands_(other.operands_), flags_(other.flags_)
{
}

PDFElement& PDFElement::operator=(const PDFElement& other)
{
    op_ = other.op_;
    operands_ = other.operands_;
    flags_ = other.flags_;
    return *this;
}

PDFElement::~PDFElement() = default;

// The answer for an element that is not a paint element: null, or PtrInvalid for a caller that
// insists on one.
PDFPaintElement* PDFElement::GetPaintElement(bool mustExist)
{
    if (mustExist)
        HLRaise(PtrInvalid, "not a paint element", kElementsSource, 96);
    return nullptr;
}

// PDFElementList calls this with false and takes null to mean "not a paint element".
const PDFPaintElement* PDFElement::GetConstPaintElement(bool mustExist) const
{
    if (mustExist)
        HLRaise(PtrInvalid, "not a paint element", kElementsSource, 103);
    return nullptr;
}

HLString PDFElement::Describe() const
{
    return PDFNameToString(op_);
}

bool PDFElement::IsPathPainting() const
{
    return PDFIsPathPaintingOperator(op_);
}

void PDFElement::Print(HLStream* stream) const
{
    if (!stream)
        return;
    ElementWriteText(stream, op_ ? PDFNameToString(op_) : HLString("null"));
    ElementWriteText(stream, "\n");
}

// Writes the operands alone, each followed by a space, and ends the line; the operator is left to
// the caller. Without a document or a stream nothing is written.
void PDFElement::WriteOperands(PDFDoc* doc, HLStream* stream) const
{
    if (!doc || !stream)
        return;
    for (int32_t i = 0; i < operands_.GetCount(); ++i) {
        doc->WriteObject(stream, operands_.GetAt(i), true, 0, 0);
        ElementWriteText(stream, " ");
    }
    ElementWriteText(stream, "\n");
}

// Operands must match in number and order. Values are compared through PDFObj::Compare, whereas
// SameOperandWords looks at the stored entries.
bool PDFElement::OperandsEqual(const PDFElement& other) const
{
    if (operands_.GetCount() != other.operands_.GetCount())
        return false;
    for (int32_t i = 0; i < operands_.GetCount(); ++i)
        if (!operands_.GetAt(i).Compare(other.operands_.GetAt(i), 5, 3, nullptr))
            return false;
    return true;
}

// --- PDFTextPosition ---

PDFTextPosition::PDFTextPosition(const PDFTextPosition& other)
    : HLObject(),
      textMatrix_(other.textMatrix_),
      lineMatrix_(other.lineMatrix_),
      absolute_(other.absolute_),
      previous_(other.previous_),
      positioning_(other.positioning_)
{
}

PDFTextPosition& PDFTextPosition::operator=(const PDFTextPosition& other)
{
    if (this == &other)
        return *this;
    textMatrix_ = other.textMatrix_;
    lineMatrix_ = other.lineMatrix_;
    absolute_ = other.absolute_;
    previous_ = other.previous_;
    positioning_ = other.positioning_;
    return *this;
}

PDFTextPosition::~PDFTextPosition() = default;

// Cuts the link to earlier positions and to the positioning element, leaving the matrices as the
// full description. Methods that set the matrices outright end with this call.
void PDFTextPosition::MakeAbsolute()
{
    absolute_ = true;
    previous_.Release();
    positioning_.Release();
}

void PDFTextPosition::BeginText()
{
    textMatrix_ = PDFMakeMatrix(1, 0, 0, 1, 0, 0);
    lineMatrix_ = textMatrix_;
    MakeAbsolute();
}

void PDFTextPosition::SetTextMatrix(double a, double b, double c, double d, double e, double f)
{
    textMatrix_ = PDFMakeMatrix(a, b, c, d, e, f);
    lineMatrix_ = textMatrix_;
    MakeAbsolute();
}

void PDFTextPosition::MoveTextLine(double tx, double ty)
{
    // The move starts from the line matrix, not from the text matrix, and the translation stands
    // on the left so that it is scaled by the line matrix. With line matrix [2 0 0 2 10 700], a
    // move of (0, -12) gives [2 0 0 2 10 676].
    textMatrix_ = PDFMakeMatrix(1, 0, 0, 1, tx, ty) * lineMatrix_;
    lineMatrix_ = textMatrix_;
    MakeAbsolute();
}

void PDFTextPosition::MakeRelative(PDFElement* positioning, bool adopt)
{
    // The snapshot has to be taken before any field changes. It keeps its own previous_ and
    // positioning_, so repeated calls build a chain that leads back to the last absolute position.
    // The matrices stay as they were.
    HLObjectPtr<PDFTextPosition> before(new PDFTextPosition(*this), true);
    previous_ = before;
    positioning_.Set(positioning, adopt);
    absolute_ = false;
}

// Walks both chains in step. Relative links must agree in operator and operands, and the walk ends
// at an absolute position, where the text matrices decide. Two positions set by BeginText and then
// moved by equal elements compare equal: the first round checks the elements, the second the
// identity matrices.
bool PDFTextPosition::IsEqual(const PDFTextPosition& other) const
{
    const PDFTextPosition* a = this;
    const PDFTextPosition* b = &other;
    // Reaching the same object on both sides settles the rest of the chain, since everything
    // before it is shared.
    while (a != b) {
        if (a->absolute_ != b->absolute_)
            return false;
        if (a->absolute_)
            return MatrixEqual(a->textMatrix_, b->textMatrix_);
        const PDFElement* movedA = a->positioning_.GetPtr();
        const PDFElement* movedB = b->positioning_.GetPtr();
        // A relative position lacking its predecessor or its element cannot be compared, so it
        // counts as different.
        if (!a->previous_.GetPtr() || !b->previous_.GetPtr() || !movedA || !movedB)
            return false;
        if (movedA->GetOperator() != movedB->GetOperator() ||
            !SameOperandWords(movedA->GetOperands(), movedB->GetOperands()))
            return false;
        a = a->previous_.GetPtr();
        b = b->previous_.GetPtr();
    }
    return true;
}

// --- PDFPaintElement ---

PDFPaintElement::PDFPaintElement(PDFName op, PDFPath* path, bool adopt, const PDFGraphicState& state)
    : PDFElement(op), state_(state)
{
    // With adopt the element takes over the caller's reference to the path.
    path_.Set(path, adopt);
}

PDFPaintElement::PDFPaintElement(PDFName op, const HLArray<PDFObj>& operands, const PDFGraphicState& state,
                                 const PDFTextPosition& textPosition)
    : PDFElement(op, operands), state_(state), textPosition_(textPosition)
{
}

// Serves operators that paint a named resource: operand is the name as written in the stream,
// resource the object it stands for. No path or text position is set.
PDFPaintElement::PDFPaintElement(PDFName op, const PDFObj& operand, const PDFObj& resource,
                                 const PDFGraphicState& state)
    : PDFElement(op, operand), state_(state), resource_(resource)
{
}

PDFPaintElement::~PDFPaintElement() = default;

// True just for a Do whose resource resolves to something and carries the given Subtype. A missing
// resource makes the element neither image nor form.
bool PDFPaintElement::IsDoOf(int32_t subtype) const
{
    if (!IsOperator(op_, kPDFName_Do) || resource_.Resolve().IsNull())
        return false;
    return resource_.Get(PDFPredefinedName(kPDFName_Subtype)).IsName(PDFPredefinedName(subtype));
}

bool PDFPaintElement::IsTextShowing() const
{
    return PDFIsTextShowingOperator(op_);
}

bool PDFPaintElement::IsImage() const
{
    return IsDoOf(kPDFName_Image) || IsInlineImage();
}

bool PDFPaintElement::IsForm() const
{
    return IsDoOf(kPDFName_Form);
}

bool PDFPaintElement::IsInlineImage() const
{
    return IsOperator(op_, kPDFName_BI);
}

// Goes by the path-painting operator alone; images, shadings, forms and text are added in
// IsFilling. The b and B variants also appear in IsStroke because they do both.
bool PDFPaintElement::IsFill() const
{
    for (int32_t slot : {kPDFName_f, kPDFName_F, kPDFName_fStar, kPDFName_b, kPDFName_bStar, kPDFName_B, kPDFName_BStar})
        if (IsOperator(op_, slot))
            return true;
    return false;
}

bool PDFPaintElement::IsStroke() const
{
    for (int32_t slot : {kPDFName_s, kPDFName_S, kPDFName_b, kPDFName_bStar, kPDFName_B, kPDFName_BStar})
        if (IsOperator(op_, slot))
            return true;
    return false;
}

bool PDFPaintElement::IsShading() const
{
    return IsOperator(op_, kPDFName_sh);
}

bool PDFPaintElement::IsFilling() const
{
    // A form counts as filling and, in IsStroking, as stroking too, because its content is not
    // examined here.
    if (IsFill() || IsImage() || IsShading() || IsForm())
        return true;
    if (IsTextShowing()) {
        const int32_t mode = state_.GetTextRenderingMode();
        // Text modes 0, 2, 4 and 6 fill, and 1, 2, 5 and 6 stroke. Modes 3 (invisible) and 7 (clip
        // only) do neither, so such text is no painting element for the list's searches.
        return mode == 0 || mode == 2 || mode == 4 || mode == 6;
    }
    return false;
}

bool PDFPaintElement::IsStroking() const
{
    if (IsStroke())
        return true;
    if (IsTextShowing()) {
        const int32_t mode = state_.GetTextRenderingMode();
        return mode == 1 || mode == 2 || mode == 5 || mode == 6;
    }
    return IsForm();
}

bool PDFPaintElement::UsesOverprint() const
{
    // Slot 0 of the state's overprint setting goes with filling, slot 1 with stroking.
    return ((IsFill() || IsImage() || IsShading()) && state_.GetOverprint(0)) ||
           (IsStroke() && state_.GetOverprint(1));
}

bool PDFPaintElement::HasMixedOverprint() const
{
    // Can hold just for operators that fill and stroke at once: B with overprint on for one part
    // and off for the other gives true, while f or S gives false.
    return (IsFill() || IsImage()) && IsStroke() && state_.GetOverprint(0) != state_.GetOverprint(1);
}

// which is 0 for filling and 1 for stroking; other values give a null object, as does a part the
// element does not paint.
PDFObj PDFPaintElement::GetColorSpace(int32_t which) const
{
    if (which == 0) {
        // Images and shadings bring their own colour space in the resource, so the state's fill
        // colour space is not consulted for them. An inline image raises UndefProc.
        if (IsImage() || IsShading()) {
            if (IsInlineImage())
                HLRaise(UndefProc, "colour space of an inline image", kElementsSource, 330);
            return resource_.Get(PDFPredefinedName(kPDFName_ColorSpace));
        }
        return IsFilling() ? state_.GetColorSpace(0) : PDFObj();
    }
    if (which == 1)
        return IsStroking() ? state_.GetColorSpace(1) : PDFObj();
    return PDFObj();
}

// The cached bounds_ never include the clip; clipping is applied to a copy, so calls with and
// without clip can be mixed. Text, forms and shadings without a BBox leave bounds_ invalid: they
// yield an invalid rectangle unclipped and the clip's bounds when clipped.
PDFRect PDFPaintElement::GetBounds(bool clip)
{
    if (!bounds_.IsValid()) {
        if (IsPathPainting()) {
            if (!path_.GetPtr())
                HLRaise(PtrInvalid, "path-painting element without path", kElementsSource, 347);
            bounds_ = path_->GetBounds(&state_);
        } else if (IsImage()) {
            // An image fills the unit square of its user space. Under the matrix [200 0 0 100 50
            // 60] that is x from 50 to 250 and y from 60 to 160.
            bounds_ = RectangleBounds(state_, 0, 0, 1, 1);
        } else if (IsShading()) {
            const PDFObj box = resource_.Get(PDFPredefinedName(kPDFName_BBox)).Resolve();
            if (!box.IsNull()) {
                const double x0 = box.GetAt(0).GetReal(), y0 = box.GetAt(1).GetReal();
                // BBox holds two corners, but the helper wants width and height: [10 20 110 70]
                // becomes origin (10, 20) with size 100 by 50.
                bounds_ = RectangleBounds(state_, x0, y0, box.GetAt(2).GetReal() - x0, box.GetAt(3).GetReal() - y0);
            }
        }
    }
    PDFRect result = bounds_;
    if (!clip)
        return result;
    // The clip's bounds are cached inside the state, so the element needs a state of its own.
    state_.MakeUnique();
    const PDFGraphicState mapping = PDFGetSharedGraphicState();
    const PDFRect clipBounds = state_.GetClippingPath().GetCachedBounds(&mapping);
    if (clipBounds.IsValid()) {
        // Known bounds are cut down to the clip; for unknown ones the clip is the best limit
        // available.
        if (result.IsValid())
            result.Intersect(clipBounds);
        else
            result = clipBounds;
    }
    return result;
}

// Gives the object number for an indirect resource, such as "12", and fixed words for one stored
// directly.
HLString PDFPaintElement::ResourceNumberText() const
{
    if (!resource_.IsRef())
        return HLString("direct object");
    char number[32];
    snprintf(number, sizeof number, "%d", resource_.GetRefObjNum());
    return HLString(number);
}

HLString PDFPaintElement::Describe() const
{
    const bool isDo = IsOperator(op_, kPDFName_Do);
    // Everything except Do and shadings has a short form: "Text" for Tj and TJ, the operator's
    // name for the rest.
    if (!isDo && !IsShading())
        return IsOperator(op_, kPDFName_Tj) || IsOperator(op_, kPDFName_TJ) ? HLString("Text") : PDFNameToString(op_);
    HLString text;
    if (isDo) {
        if (IsDoOf(kPDFName_Image))
            text = "Image";
        else if (IsDoOf(kPDFName_Form))
            text = "Form";
    } else {
        text = "Shading Type ";
        text += resource_.Get(PDFPredefinedName(kPDFName_ShadingType)).ToString();
    }
    // The bracket holds the object number and then the resource name from the last operand. An
    // image in object 12 reads "Image [12," followed by its name and "]".
    text += " [";
    text += ResourceNumberText();
    text += ",";
    const PDFObj name = operands_.Last();
    text += name.IsNull() ? HLString("unnamed") : PDFNameToString(name.GetName());
    text += "]";
    return text;
}

void PDFPaintElement::Dump(HLStream* stream) const
{
    if (!stream)
        return;
    // These flags pick which parts of the state are described at the end. An element that fits no
    // branch below, such as an inline image, leaves them off and gets the state's description
    // alone.
    bool includeFill = false, includeStroke = false, includeFillOverprint = false;
    if (IsOperator(op_, kPDFName_Do) && IsDoOf(kPDFName_Image)) {
        ElementWriteText(stream, "Image[");
        ElementWriteText(stream, ResourceNumberText());
        HLStreamPrintf(stream, "] %dx%d, ", resource_.GetInt(PDFPredefinedName(kPDFName_Width), 0),
                       resource_.GetInt(PDFPredefinedName(kPDFName_Height), 0));
        ElementWriteText(stream, PDFDescribeColorSpace(resource_.Get(PDFPredefinedName(kPDFName_ColorSpace)), false));
        ElementWriteText(stream, "\n");
        includeFill = includeFillOverprint = true;
    } else if (IsOperator(op_, kPDFName_Do)) {
        ElementWriteText(stream, resource_.Get(PDFPredefinedName(kPDFName_Subtype)).ToString());
        ElementWriteText(stream, "[");
        ElementWriteText(stream, ResourceNumberText());
        ElementWriteText(stream, "] \n");
        includeFill = includeStroke = includeFillOverprint = true;
    } else if (IsShading()) {
        ElementWriteText(stream, "Shading[");
        ElementWriteText(stream, ResourceNumberText());
        ElementWriteText(stream, "] Type ");
        ElementWriteText(stream, resource_.Get(PDFPredefinedName(kPDFName_ShadingType)).ToString());
        ElementWriteText(stream, ", ");
        ElementWriteText(stream, PDFDescribeColorSpace(resource_.Get(PDFPredefinedName(kPDFName_ColorSpace)), false));
        ElementWriteText(stream, "\n");
        includeFill = true;
    } else if (IsPathPainting()) {
        if (IsOperator(op_, kPDFName_s) || IsOperator(op_, kPDFName_S))
            includeStroke = true;
        else if (IsOperator(op_, kPDFName_f) || IsOperator(op_, kPDFName_F) || IsOperator(op_, kPDFName_fStar))
            includeFill = true;
        else
            includeFill = includeStroke = true;
        ElementWriteText(stream, "Paint operator: ");
        ElementWriteText(stream, PDFNameToString(op_));
        ElementWriteText(stream, "\n");
        if (path_.GetPtr()) {
            ElementWriteText(stream, "Path: ");
            path_->Describe(stream);
        }
    } else if (IsTextShowing()) {
        includeStroke = IsStroking();
        includeFill = IsFilling();
        // The shown string is the last operand. TJ has an array there, so its text is left out and
        // the operator's name printed alone.
        const PDFObj last = operands_.Last().Resolve();
        ElementWriteText(stream, "Text operator: ");
        if (last.GetType() == kPDFString) {
            const HLArray<uint8_t> bytes = last.GetStringData();
            ElementWriteText(stream, "(");
            // The bytes are written as stored, without escaping or conversion, so the output may
            // hold unprintable characters.
            if (bytes.GetCount() > 0)
                stream->Write(bytes.GetConstData(), static_cast<uint32_t>(bytes.GetCount()), nullptr);
            ElementWriteText(stream, ") ");
        }
        ElementWriteText(stream, PDFNameToString(op_));
        ElementWriteText(stream, "\n");
    }
    state_.Describe(stream, includeFill, includeStroke, includeFillOverprint, true, nullptr);
}

void PDFPaintElement::Write(PDFDoc* doc, HLStream* stream, const PDFGraphicState* reference) const
{
    if (!stream)
        return;
    // The q here and the Q at the end enclose the output, so the colour settings written between
    // them do not reach what follows.
    ElementWriteText(stream, "% BeginPaintElement\nq\n");
    if (path_.GetPtr())
        path_->Write(doc, stream);
    // Only the colours this element uses are asked for: a plain f requests the fill side and not
    // the stroke side.
    state_.WriteColorState(doc, stream, IsFilling(), IsStroking(), reference);
    ElementWriteText(stream, PDFNameToString(op_));
    ElementWriteText(stream, "\n");
    ElementWriteText(stream, "Q\n% EndPaintElement\n");
}
