/*
 * Implements a graphics state as a light handle on reference-counted data that copies share until
 * one of them is changed. Setters first call MakeUnique, which creates missing data or splits off
 * a private copy; getters go through Data, which raises an error on an empty handle. A
 * process-wide default state, guarded by a mutex, serves new handles and acts as the reference for
 * output. Blend mode and alpha live in an extGState dictionary rather than in fields, and that
 * dictionary has its own copy step before a write. The printing functions compare a state with a
 * reference and write just the differences.
 */
#include "HLPDF/PDFGraphicState.h"

#include <mutex>

#include "HLCore/HLError.h"
#include "HLIO/HLStream.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFDescriptions.h"
#include "HLPDF/PDFDoc.h"

extern HLObject* gHLPDFToolsObject;

namespace {

constexpr const char* kStateSource = PDFGraphicState::kSource;

// Guards the global pointer and the taking of a reference through it, not the contents of the
// state it points to.
std::mutex gSharedStateLock;

HLMatrix IdentityMatrix()
{
    HLMatrix m(3, 3);
    m.SetIdentity();
    return m;
}

void StateWriteText(HLStream* stream, const char* text)
{
    HLStreamWriteString(stream, HLString(text));
}

void StateWriteName(HLStream* stream, PDFName name)
{
    HLStreamWriteString(stream, PDFNameToString(name));
}

// Operands are compared in order and the counts must match first, because the loop indexes both
// arrays with one counter.
bool SameOperands(const HLArray<PDFObj>& a, const HLArray<PDFObj>& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (int32_t i = 0; i < a.GetCount(); ++i)
        if (!a.GetAt(i).IsEqual(b.GetAt(i)))
            return false;
    return true;
}

bool SameDashes(const PDFGraphicStateData& a, const PDFGraphicStateData& b)
{
    if (a.dashPhase != b.dashPhase || a.dashArray.GetCount() != b.dashArray.GetCount())
        return false;
    for (int32_t i = 0; i < a.dashArray.GetCount(); ++i)
        if (a.dashArray.GetAt(i) != b.dashArray.GetAt(i))
            return false;
    return true;
}

// A dictionary of its own with the same entries. Dictionaries of a document are copied through
// it; one made without a document (the setters make those) is copied entry by entry.
PDFObj CopyDictionary(const PDFObj& dict)
{
    if (dict.GetDoc(false))
        return dict.Clone(false, false);
    PDFObj copy = PDFObj::MakeDict(dict.GetDictSize());
    for (int32_t pos = dict.GetFirstKeyPos(); dict.IsValidKeyPos(pos); pos = dict.GetNextKeyPos(pos)) {
        PDFObj value = dict.GetValueAt(pos);
        copy.Set(dict.GetKeyAt(pos), value.GetDoc(false) ? value.Clone(false, false) : value);
    }
    return copy;
}

// The extGState dictionary of a unique state, ready to be changed: made when missing, copied
// while its body is held elsewhere too. A value of another kind is PtrInvalid.
PDFObj& WritableExtGState(PDFGraphicStateData* data, PDFDoc* doc)
{
    // This is a reference to the member itself, so the assignments below replace the dictionary
    // inside the state and the caller's writes land there.
    PDFObj& dict = data->extGState;
    // Resolving first makes a reference to a null object count as missing, just like a plain null.
    if (dict.Resolve().IsNull()) {
        if (doc)
            doc->NewDict(dict, false, 8);
        else
            dict = PDFObj::MakeDict(8);
        return dict;
    }
    // Copying the state data copies this member along with the rest, so a private state can still
    // hold a dictionary body that another state holds too. Writing to it in place would change the
    // other state's alpha or blend mode as well.
    PDFComplexObject* body = dict.GetBody(true);
    if (body->GetRefCount() >= 2)
        dict = CopyDictionary(dict);
    return dict;
}

void DescribeName(HLStream* stream, const char* label, PDFName name)
{
    StateWriteText(stream, label);
    StateWriteName(stream, name);
    StateWriteText(stream, "\n");
}

void DescribeText(HLStream* stream, const char* label, const char* text)
{
    StateWriteText(stream, label);
    StateWriteText(stream, text);
    StateWriteText(stream, "\n");
}

void DescribeNumber(HLStream* stream, const char* label, double value)
{
    StateWriteText(stream, label);
    *stream << value;
    StateWriteText(stream, "\n");
}

void DescribeInteger(HLStream* stream, const char* label, int32_t value)
{
    StateWriteText(stream, label);
    HLStreamPrintf(stream, "%d\n", value);
}

// The name a colour space was chosen by, and the space itself unless it is that name.
void DescribeColorSpaceLine(HLStream* stream, const char* label, PDFName name, const PDFObj& colorSpace)
{
    StateWriteText(stream, label);
    StateWriteName(stream, name);
    if (colorSpace.GetType() != kPDFName) {
        StateWriteText(stream, " - ");
        HLStreamWriteString(stream, PDFDescribeColorSpace(colorSpace, false));
    }
    StateWriteText(stream, "\n");
}

void WriteOperands(PDFDoc* doc, HLStream* stream, const HLArray<PDFObj>& operands, const char* op)
{
    for (int32_t i = 0; i < operands.GetCount(); ++i) {
        doc->WriteObject(stream, operands.GetAt(i), true, 0, 0);
        StateWriteText(stream, " ");
    }
    StateWriteText(stream, op);
}

}  // namespace

// Builds the matrix for row vectors: the rows are (a b 0), (c d 0) and (e f 1), so a point maps to
// (a*x + c*y + e, b*x + d*y + f). With 2 0 0 2 10 20 the point (3, 4) becomes (16, 28).
HLMatrix PDFMakeMatrix(double a, double b, double c, double d, double e, double f)
{
    HLMatrix m(3, 3);
    m.Fill(0);
    m.GetRef(0, 0) = a;
    m.GetRef(0, 1) = b;
    m.GetRef(1, 0) = c;
    m.GetRef(1, 1) = d;
    m.GetRef(2, 0) = e;
    m.GetRef(2, 1) = f;
    m.GetRef(2, 2) = 1;
    return m;
}

// --- PDFGraphicStateData ---

PDFGraphicStateData::PDFGraphicStateData()
    : renderingIntent(PDFPredefinedName(kPDFName_RelativeColorimetric)), ctm(IdentityMatrix())
{
}

// The base is constructed afresh instead of copied, so the copy starts with its own reference
// count. Since the members are listed by hand, a field added to the class must be added here too;
// otherwise MakeUnique would silently put it back to its default on the first change to a shared
// state.
PDFGraphicStateData::PDFGraphicStateData(const PDFGraphicStateData& other)
    : HLObject(),
      fillColorSpaceName(other.fillColorSpaceName),
      strokeColorSpaceName(other.strokeColorSpaceName),
      fillColorSpace(other.fillColorSpace),
      strokeColorSpace(other.strokeColorSpace),
      renderingIntent(other.renderingIntent),
      fillColor(other.fillColor),
      strokeColor(other.strokeColor),
      ctm(other.ctm),
      fillOverprint(other.fillOverprint),
      strokeOverprint(other.strokeOverprint),
      overprintMode(other.overprintMode),
      clippingPath(other.clippingPath),
      lineWidth(other.lineWidth),
      lineCap(other.lineCap),
      lineJoin(other.lineJoin),
      miterLimit(other.miterLimit),
      dashArray(other.dashArray),
      dashPhase(other.dashPhase),
      strokeAdjustment(other.strokeAdjustment),
      charSpacing(other.charSpacing),
      wordSpacing(other.wordSpacing),
      horizontalScaling(other.horizontalScaling),
      leading(other.leading),
      font(other.font),
      fontSize(other.fontSize),
      textRenderingMode(other.textRenderingMode),
      textRise(other.textRise),
      clearedOnResetFlag(other.clearedOnResetFlag),
      extGState(other.extGState),
      keptOnResetFlag(other.keptOnResetFlag)
{
}

PDFGraphicStateData::~PDFGraphicStateData() = default;

// --- the shared default state ---

PDFGraphicState PDFGetSharedGraphicState()
{
    // The lock spans the test, the creation and the reference taken for the returned handle. Two
    // threads therefore cannot both create the default, and a release in another thread cannot
    // drop it in between.
    std::lock_guard<std::mutex> lock(gSharedStateLock);
    if (!gHLPDFToolsObject)
        gHLPDFToolsObject = new PDFGraphicStateData();
    // Without adopt the handle adds a reference of its own, and the one from new stays with the
    // global until PDFReleaseSharedGraphicState.
    return PDFGraphicState(static_cast<PDFGraphicStateData*>(gHLPDFToolsObject), false);
}

// Detaches the global under the lock and drops its reference after the lock is gone, so a
// destructor never runs while the mutex is held. Handles that still share the default keep it
// alive through their own references. A second call finds null and does nothing, and a later
// PDFGetSharedGraphicState makes a new default.
void PDFReleaseSharedGraphicState()
{
    HLObject* object = nullptr;
    {
        std::lock_guard<std::mutex> lock(gSharedStateLock);
        object = gHLPDFToolsObject;
        gHLPDFToolsObject = nullptr;
    }
    if (object)
        object->Release();
}

// --- PDFGraphicState ---

PDFGraphicState::PDFGraphicState()
{
    // Joins the default state if it exists but does not create it. Before the first
    // PDFGetSharedGraphicState the new handle is empty: getters then raise PtrInvalid, while the
    // first setter gives it data of its own.
    std::lock_guard<std::mutex> lock(gSharedStateLock);
    data_ = static_cast<PDFGraphicStateData*>(gHLPDFToolsObject);
    if (data_)
        data_->AddRef();
}

// With adopt the handle takes over the caller's reference, as for an object fresh from new;
// without it the caller keeps that reference and the handle adds another.
PDFGraphicState::PDFGraphicState(PDFGraphicStateData* data, bool adopt) : data_(data)
{
    if (data_ && !adopt)
        data_->AddRef();
}

PDFGraphicState::PDFGraphicState(const PDFGraphicState& other) : data_(other.data_)
{
    if (data_)
        data_->AddRef();
}

PDFGraphicState& PDFGraphicState::operator=(const PDFGraphicState& other)
{
    // The new reference is taken before the old one is dropped. On self-assignment with a count of
    // 1, the other order would destroy the data that is about to be kept.
    if (other.data_)
        other.data_->AddRef();
    if (data_)
        data_->Release();
    data_ = other.data_;
    return *this;
}

PDFGraphicState::~PDFGraphicState()
{
    if (data_)
        data_->Release();
}

// Returns data that belongs to this handle alone, which is what allows the setters to write
// through the pointer. Empty handles get default data, a count of 1 is used as it is, and a higher
// count leads to a copy. The pointer must not be kept for later writes, since copying the handle
// shares the data again.
PDFGraphicStateData* PDFGraphicState::MakeUnique()
{
    if (!data_) {
        data_ = new (std::nothrow) PDFGraphicStateData();
        if (!data_)
            HLRaise(MemFullErr, "PDFGraphicState", kStateSource, 262);
        return data_;
    }
    if (data_->GetRefCount() > 1) {
        // The copy is made while this handle still holds its reference, so the source cannot
        // vanish during copying. If the allocation fails, the old reference has been given up and
        // the handle is empty when MemFullErr is raised.
        PDFGraphicStateData* copy = new (std::nothrow) PDFGraphicStateData(*data_);
        data_->Release();
        data_ = copy;
        if (!data_)
            HLRaise(MemFullErr, "PDFGraphicState", kStateSource, 271);
    }
    return data_;
}

PDFGraphicStateData* PDFGraphicState::Data() const
{
    if (!data_)
        HLRaise(PtrInvalid, "empty graphics state", kStateSource, 279);
    return data_;
}

// Index 0 selects the fill side and any other value the stroke side; the other indexed getters and
// setters follow the same rule.
PDFName PDFGraphicState::GetColorSpaceName(int32_t index) const
{
    return index == 0 ? Data()->fillColorSpaceName : Data()->strokeColorSpaceName;
}

PDFObj PDFGraphicState::GetColorSpace(int32_t index) const
{
    return index == 0 ? Data()->fillColorSpace : Data()->strokeColorSpace;
}

// Stores the name and the space together but leaves the colour operands alone, so a caller that
// switches spaces sets matching operands with SetColor.
void PDFGraphicState::SetColorSpace(int32_t index, PDFName name, const PDFObj& colorSpace)
{
    PDFGraphicStateData* data = MakeUnique();
    (index == 0 ? data->fillColorSpaceName : data->strokeColorSpaceName) = name;
    (index == 0 ? data->fillColorSpace : data->strokeColorSpace) = colorSpace;
}

HLArray<PDFObj> PDFGraphicState::GetColor(int32_t index) const
{
    return index == 0 ? Data()->fillColor : Data()->strokeColor;
}

void PDFGraphicState::SetColor(int32_t index, const HLArray<PDFObj>& operands)
{
    PDFGraphicStateData* data = MakeUnique();
    (index == 0 ? data->fillColor : data->strokeColor) = operands;
}

bool PDFGraphicState::GetOverprint(int32_t index) const
{
    return index == 0 ? Data()->fillOverprint : Data()->strokeOverprint;
}

void PDFGraphicState::SetOverprint(int32_t index, bool overprint)
{
    PDFGraphicStateData* data = MakeUnique();
    (index == 0 ? data->fillOverprint : data->strokeOverprint) = overprint;
}

// A state without a dictionary answers with a null object instead of an error. GetBlendMode and
// GetAlpha rely on that to fall back to Normal and to 1.
PDFObj PDFGraphicState::GetExtGStateValue(PDFName key) const
{
    const PDFObj& dict = Data()->extGState;
    if (dict.Resolve().IsNull())
        return PDFObj();
    return dict.Get(key);
}

void PDFGraphicState::SetExtGStateValue(PDFName key, const PDFObj& value)
{
    PDFGraphicStateData* data = MakeUnique();
    // With no document at hand, a missing dictionary is created as a direct object without one,
    // the kind CopyDictionary copies entry by entry.
    WritableExtGState(data, nullptr).Set(key, value);
}

PDFName PDFGraphicState::GetBlendMode() const
{
    PDFObj mode = GetExtGStateValue(PDFPredefinedName(kPDFName_BM));
    if (mode.IsNull())
        return PDFPredefinedName(kPDFName_Normal);
    return mode.GetName();
}

void PDFGraphicState::SetBlendMode(PDFName mode)
{
    SetExtGStateValue(PDFPredefinedName(kPDFName_BM), PDFObj::MakeName(mode, false));
}

float PDFGraphicState::GetAlpha(bool stroking) const
{
    PDFObj alpha = GetExtGStateValue(PDFPredefinedName(stroking ? kPDFName_CA : kPDFName_ca));
    if (alpha.IsNull())
        return 1.0f;
    return static_cast<float>(alpha.GetReal());
}

void PDFGraphicState::SetAlpha(bool stroking, float alpha)
{
    SetExtGStateValue(PDFPredefinedName(stroking ? kPDFName_CA : kPDFName_ca), PDFObj::MakeReal(alpha));
}

// Works in two passes over the dictionary: the first moves the keys that have a field of their own
// into that field, the second merges all entries into the state's extGState dictionary. Keys
// absent from the new dictionary keep their earlier value, so an alpha set before survives a
// dictionary that sets just the line width.
void PDFGraphicState::ApplyExtGState(const PDFObj& dictionary)
{
    PDFGraphicStateData* data = MakeUnique();
    const PDFObj dict = dictionary.Resolve();
    const PDFName op = PDFPredefinedName(kPDFName_op), OP = PDFPredefinedName(kPDFName_OP),
                  OPM = PDFPredefinedName(kPDFName_OPM), SA = PDFPredefinedName(kPDFName_SA),
                  LW = PDFPredefinedName(kPDFName_LW), LC = PDFPredefinedName(kPDFName_LC),
                  LJ = PDFPredefinedName(kPDFName_LJ), ML = PDFPredefinedName(kPDFName_ML),
                  D = PDFPredefinedName(kPDFName_D), RI = PDFPredefinedName(kPDFName_RI);
    bool fillSeen = false;
    for (int32_t pos = dict.GetFirstKeyPos(); dict.IsValidKeyPos(pos); pos = dict.GetNextKeyPos(pos)) {
        const PDFName key = dict.GetKeyAt(pos);
        const PDFObj value = dict.GetValueAt(pos);
        if (key == op) {
            data->fillOverprint = value.GetBool();
            fillSeen = true;
        } else if (key == OP) {
            data->strokeOverprint = value.GetBool();
            // OP also sets the fill side unless op gives its own value, whatever the order of the
            // keys. With OP true before op false, fill becomes true and is then overwritten with
            // false; with op false first, fillSeen keeps OP from touching it.
            if (!fillSeen)
                data->fillOverprint = data->strokeOverprint;
        } else if (key == OPM) {
            data->overprintMode = value.GetInt();
        } else if (key == SA) {
            data->strokeAdjustment = value.GetBool();
        } else if (key == LW) {
            data->lineWidth = static_cast<float>(value.GetReal());
        } else if (key == LC) {
            data->lineCap = value.GetInt();
        } else if (key == LJ) {
            data->lineJoin = value.GetInt();
        } else if (key == ML) {
            data->miterLimit = static_cast<float>(value.GetReal());
        } else if (key == D) {
            // The value is a pair of the dash array and the phase: [[3 2] 1] gives the lengths 3
            // and 2 and the phase 1. The pair and the inner array may both be references, so each
            // is resolved before use.
            const PDFObj pair = value.Resolve();
            const PDFObj dashes = pair.GetAt(0).Resolve();
            const int32_t n = dashes.GetArraySize();
            HLArray<float> lengths(n);
            for (int32_t i = 0; i < n; ++i)
                lengths[i] = static_cast<float>(dashes.GetAt(i).GetReal());
            data->dashArray = lengths;
            data->dashPhase = static_cast<float>(pair.GetAt(1).GetReal());
        } else if (key == RI) {
            data->renderingIntent = value.GetName();
        }
    }
    // An empty dictionary stops here, so it does not cause an extGState dictionary to be created
    // or copied.
    if (dict.GetDictSize() < 1)
        return;
    // A dictionary made here belongs to the document of the incoming one, when that has a
    // document.
    PDFObj& target = WritableExtGState(data, dict.GetDoc(false));
    for (int32_t pos = dict.GetFirstKeyPos(); dict.IsValidKeyPos(pos); pos = dict.GetNextKeyPos(pos)) {
        const PDFObj value = dict.GetValueAt(pos);
        target.Set(dict.GetKeyAt(pos), value.GetDoc(false) ? value.Clone(false, false) : value);
    }
}

void PDFGraphicState::ConcatMatrix(const HLArray<PDFObj>& operands)
{
    // The count is checked and all six values are read before MakeUnique, so an operand that
    // raises leaves both the matrix and the sharing of the data as they were. Operands after the
    // sixth are ignored.
    if (operands.GetCount() < 6)
        HLRaise(IndexError, "cm needs six operands", kStateSource, 402);
    double v[6];
    for (int32_t i = 0; i < 6; ++i)
        v[i] = operands.GetAt(i).GetReal();
    PDFGraphicStateData* data = MakeUnique();
    // With row vectors the new matrix goes on the left, so it acts on a point before the old one
    // does. If the old matrix scales by 2 and the operands translate by (10, 0), the point (1, 0)
    // moves to (11, 0) and then to (22, 0); the reverse product would give (12, 0).
    data->ctm = PDFMakeMatrix(v[0], v[1], v[2], v[3], v[4], v[5]) * data->ctm;
}

// Puts the colour, line, text and matrix fields back to fixed start values on private data, so
// other handles that shared it see no change. The clipping path, the extGState dictionary and
// keptOnResetFlag are left untouched, which means blend mode and alpha survive a reset.
void PDFGraphicState::Reset()
{
    PDFGraphicStateData* data = MakeUnique();
    const PDFName gray = PDFPredefinedName(kPDFName_DeviceGray);
    data->fillColorSpaceName = data->strokeColorSpaceName = gray;
    data->fillColorSpace = data->strokeColorSpace = PDFObj::MakeName(gray, false);
    // DeviceGray takes a single operand, and 0 is black. Both sides get this one-element array to
    // match the colour space set above.
    HLArray<PDFObj> zero;
    zero.Add(PDFObj::MakeInt(0));
    data->fillColor = zero;
    data->strokeColor = zero;
    data->renderingIntent = PDFPredefinedName(kPDFName_RelativeColorimetric);
    data->ctm = IdentityMatrix();
    data->fillOverprint = data->strokeOverprint = false;
    data->overprintMode = 0;
    data->clearedOnResetFlag = false;
    data->lineWidth = 1.0f;
    data->lineCap = 0;
    data->lineJoin = 0;
    data->miterLimit = 10.0f;
    data->dashArray.RemoveAll();
    data->dashPhase = 0;
    data->strokeAdjustment = false;
    data->charSpacing = data->wordSpacing = data->horizontalScaling = data->leading = 0;
    data->font = nullptr;
    data->fontSize = 0;
    data->textRenderingMode = 0;
    data->textRise = 0;
}

HLVector PDFGraphicState::TransformPoint(const HLVector& point) const
{
    // An empty handle acts as the identity instead of raising, unlike the getters that go through
    // Data.
    if (!data_)
        return point;
    const HLMatrix& m = data_->ctm;
    const double x = point.Get(0), y = point.Get(1);
    return HLVector(2, 0, m.Get(0, 0) * x + m.Get(1, 0) * y + m.Get(2, 0),
                    m.Get(0, 1) * x + m.Get(1, 1) * y + m.Get(2, 1));
}

// Maps the two given corners and returns them in the same order, without sorting. A quarter turn
// with the matrix 0 1 -1 0 0 0 takes 0 0 10 5 to 0 0 -5 10, so the first x can end up greater than
// the second.
HLVector PDFGraphicState::TransformRect(const HLVector& rect) const
{
    HLVector a = TransformPoint(HLVector(2, 0, rect.Get(0), rect.Get(1)));
    HLVector b = TransformPoint(HLVector(2, 0, rect.Get(2), rect.Get(3)));
    return HLVector(4, 0, a.Get(0), a.Get(1), b.Get(0), b.Get(1));
}

void PDFGraphicState::DescribeColor(HLStream* stream, int32_t index) const
{
    if (!stream)
        return;
    const HLArray<PDFObj> operands = GetColor(index);
    StateWriteText(stream, "[");
    for (int32_t i = 0; i < operands.GetCount(); ++i) {
        if (i > 0)
            StateWriteText(stream, ", ");
        const PDFObj value = operands.GetAt(i).Resolve();
        const int32_t type = value.GetType();
        // Numbers are printed with two decimals and names as text, so the operands 0.2 and 0.5
        // give "[0.20, 0.50]". A value of another type prints nothing, but its separator remains.
        if (type == kPDFInteger || type == kPDFReal)
            HLStreamPrintf(stream, "%.2f", value.GetReal());
        else if (type == kPDFName)
            StateWriteName(stream, value.GetName());
    }
    StateWriteText(stream, "]");
}

void PDFGraphicState::Describe(HLStream* stream, bool includeFill, bool includeStroke, bool includeFillOverprint,
                               bool includeText, const PDFGraphicState* reference) const
{
    if (!stream)
        return;
    if (!data_) {
        StateWriteText(stream, "empty gs\n");
        return;
    }
    // Declared outside the block below because reference may be pointed at it and is used until
    // the end of the function. The explicit null makes it start empty rather than join the shared
    // default.
    PDFGraphicState defaultReference(nullptr, false);
    if (!reference || !reference->data_) {
        PDFGraphicState shared = PDFGetSharedGraphicState();
        // The reset is applied to a fresh copy, so the shared default stays as it is for its other
        // users. Adopting the copy leaves its count at 1, and Reset then changes it in place
        // without copying again.
        defaultReference = PDFGraphicState(new PDFGraphicStateData(*shared.data_), true);
        defaultReference.Reset();
        reference = &defaultReference;
    }
    const PDFGraphicStateData& s = *data_;
    const PDFGraphicStateData& r = *reference->data_;
    if (includeFill && s.fillColorSpaceName != r.fillColorSpaceName)
        DescribeColorSpaceLine(stream, "cs:   ", s.fillColorSpaceName, s.fillColorSpace);
    if (includeStroke && s.strokeColorSpaceName != r.strokeColorSpaceName)
        DescribeColorSpaceLine(stream, "CS:   ", s.strokeColorSpaceName, s.strokeColorSpace);
    if (includeFill && !SameOperands(s.fillColor, r.fillColor)) {
        StateWriteText(stream, "sc:   ");
        DescribeColor(stream, 0);
        StateWriteText(stream, "\n");
    }
    if (includeStroke && !SameOperands(s.strokeColor, r.strokeColor)) {
        StateWriteText(stream, "SC:   ");
        DescribeColor(stream, 1);
        StateWriteText(stream, "\n");
    }
    if (!MatrixEqual(s.ctm, r.ctm)) {
        StateWriteText(stream, "cm:   ");
        HLStreamWriteString(stream, s.ctm.ToString());
        StateWriteText(stream, "\n");
    }
    // The fill overprint line has a switch of its own, so a caller can ask for it while leaving
    // out the other fill lines.
    if ((includeFill || includeFillOverprint) && s.fillOverprint != r.fillOverprint)
        DescribeText(stream, "op:   ", s.fillOverprint ? "true" : "false");
    if (includeStroke && s.strokeOverprint != r.strokeOverprint)
        DescribeText(stream, "OP:   ", s.strokeOverprint ? "true" : "false");
    if (s.overprintMode != r.overprintMode)
        DescribeInteger(stream, "OPM:  ", s.overprintMode);
    if (s.renderingIntent != r.renderingIntent)
        DescribeName(stream, "RI:   ", s.renderingIntent);
    if (includeStroke) {
        if (s.lineWidth != r.lineWidth)
            DescribeNumber(stream, "line width:   ", s.lineWidth);
        if (s.lineCap != r.lineCap)
            DescribeInteger(stream, "line cap:   ", s.lineCap);
        if (s.lineJoin != r.lineJoin)
            DescribeInteger(stream, "line join:   ", s.lineJoin);
        if (s.miterLimit != r.miterLimit)
            DescribeNumber(stream, "miter limit:   ", s.miterLimit);
        // Array and phase are printed together when either differs, as the two form one setting:
        // lengths 3 and 2 with phase 1 give "[3 2] 1".
        if (!SameDashes(s, r)) {
            StateWriteText(stream, "[");
            for (int32_t i = 0; i < s.dashArray.GetCount(); ++i) {
                if (i > 0)
                    StateWriteText(stream, " ");
                *stream << static_cast<double>(s.dashArray.GetAt(i));
            }
            StateWriteText(stream, "] ");
            *stream << static_cast<double>(s.dashPhase);
            StateWriteText(stream, "\n");
        }
        if (s.strokeAdjustment != r.strokeAdjustment)
            DescribeInteger(stream, "stroke adjustment:   ", s.strokeAdjustment ? 1 : 0);
    }
    if (includeText) {
        if (s.textRenderingMode != r.textRenderingMode)
            DescribeInteger(stream, "text render mode:   ", s.textRenderingMode);
        if (s.charSpacing != r.charSpacing)
            DescribeNumber(stream, "char space:   ", s.charSpacing);
        if (s.wordSpacing != r.wordSpacing)
            DescribeNumber(stream, "word space:   ", s.wordSpacing);
        if (s.horizontalScaling != r.horizontalScaling)
            DescribeNumber(stream, "text scale:   ", s.horizontalScaling);
        if (s.leading != r.leading)
            DescribeNumber(stream, "text leading:   ", s.leading);
        if (s.font != r.font)
            DescribeName(stream, "font:   ", s.font);
        if (s.fontSize != r.fontSize)
            DescribeNumber(stream, "font size:   ", s.fontSize);
        if (s.textRise != r.textRise)
            DescribeNumber(stream, "text rise:   ", s.textRise);
    }
    if (!s.clippingPath.IsEqual(r.clippingPath)) {
        StateWriteText(stream, "CLIP: ");
        s.clippingPath.Describe(stream);
    }
}

void PDFGraphicState::WriteColorState(PDFDoc* doc, HLStream* stream, bool includeFill, bool includeStroke,
                                      const PDFGraphicState* reference) const
{
    if (!doc || !stream)
        return;
    // This handle keeps the default data alive while s and r may refer to it. An empty state is
    // written as the default, and a missing or empty reference is replaced by it; unlike in
    // Describe, the default is used without a reset.
    const PDFGraphicState shared = PDFGetSharedGraphicState();
    const PDFGraphicStateData& s = data_ ? *data_ : *shared.data_;
    const PDFGraphicStateData& r = reference && reference->data_ ? *reference->data_ : *shared.data_;
    // The colour space operators go out before the colour operands, because in a content stream cs
    // and CS set the current colour to the initial value of the new space and would undo an
    // earlier scn or SCN.
    if (includeFill && s.fillColorSpaceName != r.fillColorSpaceName) {
        StateWriteText(stream, "/");
        StateWriteName(stream, s.fillColorSpaceName);
        StateWriteText(stream, " cs\n");
    }
    if (includeStroke && s.strokeColorSpaceName != r.strokeColorSpaceName) {
        StateWriteText(stream, "/");
        StateWriteName(stream, s.strokeColorSpaceName);
        StateWriteText(stream, " CS\n");
    }
    if (includeFill && !SameOperands(s.fillColor, r.fillColor))
        WriteOperands(doc, stream, s.fillColor, "scn\n");
    if (includeStroke && !SameOperands(s.strokeColor, r.strokeColor))
        WriteOperands(doc, stream, s.strokeColor, "SCN\n");
    if (!MatrixEqual(s.ctm, r.ctm)) {
        // These are the cells of the operands a b c d e f in the order PDFMakeMatrix fills them;
        // the third column is constant and is not part of the cm operator.
        const int32_t cells[6][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
        for (const auto& cell : cells) {
            doc->WriteObject(stream, PDFObj::MakeReal(static_cast<float>(s.ctm.Get(cell[0], cell[1]))), true, 0, 0);
            StateWriteText(stream, " ");
        }
        StateWriteText(stream, "cm\n");
    }
    if (s.renderingIntent != r.renderingIntent) {
        StateWriteText(stream, "/");
        StateWriteName(stream, s.renderingIntent);
        StateWriteText(stream, " ri\n");
    }
    if (!s.clippingPath.IsEqual(r.clippingPath))
        s.clippingPath.Write(doc, stream);
}

HLString PDFDescribeGraphicStateColor(const PDFGraphicState& state, int32_t selector)
{
    // Selector 0 means fill and any other value stroke, reduced here to the index the getters
    // take. An empty state raises PtrInvalid in the first of them.
    const int32_t side = selector == 0 ? 0 : 1;
    const PDFName name = state.GetColorSpaceName(side);
    const PDFObj colorSpace = state.GetColorSpace(side);
    HLString text(side == 0 ? "fill color: " : "stroke color: ");
    text += PDFDescribeColorSpace(colorSpace, false);
    const PDFObj resolved = colorSpace.Resolve();
    // The name is added in parentheses just when it says more than the space itself. A space that
    // is the name DeviceGray chosen as DeviceGray gets no addition, while an array chosen through
    // a name such as CS0 is followed by "(CS0)".
    if (!(resolved.GetType() == kPDFName && resolved.GetName() == name)) {
        text += "(";
        text += PDFNameToString(name);
        text += ")";
    }
    text += ", [";
    const HLArray<PDFObj> operands = state.GetColor(side);
    for (int32_t i = 0; i < operands.GetCount(); ++i) {
        if (i > 0)
            text += ",";
        const PDFObj value = operands.GetAt(i).Resolve();
        const int32_t type = value.GetType();
        if (type == kPDFInteger || type == kPDFReal) {
            char number[64];
            // The output is bounded by the buffer: 0.333 gives "0.33", and a number that needs
            // more than 63 characters is cut off there.
            snprintf(number, sizeof number, "%.2f", value.GetReal());
            text += number;
        } else if (type == kPDFName) {
            text += PDFNameToString(value.GetName());
        }
    }
    text += "], ";
    text += PDFNameToString(state.GetRenderingIntent());
    return text;
}
