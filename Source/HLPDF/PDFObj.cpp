/*
 * Implements a small tagged PDF value: a header with kind and flags, a document pointer and one
 * word holding an integer, the bits of a float, a name pointer, an object number or a pointer to a
 * counted body. Copies share the body, so a change made through one copy shows in the others.
 * Accessors resolve a reference through its document, check the kind, raise a PDF error on a
 * mismatch and then pass the work to the body. The plain number, name and boolean getters follow a
 * whole chain of references, while the container accessors take a single step.
 */
#include "HLPDF/PDFObj.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "HLCore/HLError.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLIO/HLStream.h"
#include "HLPDF/PDFDoc.h"
#include "HLSystem/Platform/HLPlatform.h"

namespace PDFObjLocal {

const PDFObj kNull;

intptr_t WordOf(const void* pointer)
{
    return reinterpret_cast<intptr_t>(pointer);
}

// The PDF error of a wanted kind (PDFObj::RaiseTypeError).
int32_t TypeErrorNumber(int32_t kind)
{
    // Integer and real share one error because GetInt and GetReal accept both. A reference has no
    // case of its own and ends in the default.
    switch (kind) {
    case kPDFNull:
        return kPDFErrExpectedNull;
    case kPDFBoolean:
        return kPDFErrExpectedBoolean;
    case kPDFInteger:
    case kPDFReal:
        return kPDFErrExpectedNumber;
    case kPDFName:
        return kPDFErrExpectedName;
    case kPDFString:
        return kPDFErrExpectedString;
    case kPDFDictionary:
        return kPDFErrExpectedDict;
    case kPDFArray:
        return kPDFErrExpectedArray;
    case kPDFStream:
        return kPDFErrExpectedStream;
    default:
        return kPDFErrInvalidObj;
    }
}

// The bodies of values already known to be of their kind; a value without body is PDF error 15.
template <typename Body>
Body* BodyOf(const PDFObj& value, int32_t line)
{
    PDFComplexObject* body = value.GetBody(false);
    if (!body)
        PDFRaiseError(kPDFErrBadParm, "pdfErrBadParm", PDFObj::kSource, line);
    return static_cast<Body*>(body);
}

}  // namespace PDFObjLocal

void PDFRaiseError(int32_t number, const char* message, const char* source, int32_t line)
{
    // A given message wins; without one, the password error has its own sentence and another
    // number, say 7, becomes "PDF error 7". The function always throws, which is why
    // value-returning functions below can end in a call to it.
    HLString text;
    if (message && *message)
        text = HLString(message);
    else if (number == kPDFErrPasswordRequired)
        text = HLString("A password is required for this PDF file.");
    else
        text.Format("PDF error %d", number);
    throw HLError(PDFError, text.GetCString(), source, line, 2);
}

PDFObj::PDFObj(int32_t value) : PDFObj(kPDFInteger, static_cast<intptr_t>(value)) {}

PDFObj::PDFObj(bool value) : PDFObj(kPDFBoolean, value ? 1 : 0) {}

// The float bits pass through an unsigned type so that they are not sign-extended: -1.0f is stored
// as 0xBF800000 with zero upper bits in a 64-bit word. SetReal builds its word the same way and
// relies on this form when it compares.
PDFObj::PDFObj(float value) : PDFObj(kPDFReal, static_cast<intptr_t>(std::bit_cast<uint32_t>(value))) {}

PDFObj::PDFObj(PDFName name) : PDFObj(kPDFName, PDFObjLocal::WordOf(name)) {}

// The body is converted to its base class before it becomes a plain word, because GetBody turns
// the word back into a PDFComplexObject pointer. This holds for the other body constructors too.
PDFObj::PDFObj(PDFString* body) : PDFObj(kPDFString, PDFObjLocal::WordOf(static_cast<PDFComplexObject*>(body))) {}

PDFObj::PDFObj(PDFDict* body) : PDFObj(kPDFDictionary, PDFObjLocal::WordOf(static_cast<PDFComplexObject*>(body))) {}

PDFObj::PDFObj(PDFArray* body) : PDFObj(kPDFArray, PDFObjLocal::WordOf(static_cast<PDFComplexObject*>(body))) {}

PDFObj::PDFObj(PDFStream* body) : PDFObj(kPDFStream, PDFObjLocal::WordOf(static_cast<PDFComplexObject*>(body))) {}

PDFObj::PDFObj(const PDFObj& other) : header_(other.header_), doc_(other.doc_), word_(other.word_)
{
    // Must run after the three members are copied, as the body is found through this value's own
    // kind and word.
    AddBodyRef();
}

PDFObj& PDFObj::operator=(const PDFObj& other)
{
    other.AddBodyRef();
    ReleaseBody();
    header_ = other.header_;
    doc_ = other.doc_;
    word_ = other.word_;
    return *this;
}

PDFObj::~PDFObj()
{
    ReleaseBody();
}

void PDFObj::AddBodyRef() const
{
    if (PDFComplexObject* body = GetBody(false))
        body->AddRef();
}

void PDFObj::ReleaseBody()
{
    // The pointer is fetched first and the word cleared before the release, so anything the
    // release sets off finds no body here. The word is cleared for simple kinds as well; a caller
    // that keeps using the value has to store a new one.
    PDFComplexObject* body = GetBody(false);
    word_ = 0;
    if (body)
        body->Release();
}

PDFObj PDFObj::MakeInt(int32_t value)
{
    return PDFObj(value);
}

PDFObj PDFObj::MakeReal(float value)
{
    return PDFObj(value);
}

PDFObj PDFObj::MakeBool(bool value)
{
    return PDFObj(value);
}

PDFObj PDFObj::MakeName(PDFName name, bool nameFlag)
{
    // A null name is refused here, so a value from this function always points to characters.
    if (!name)
        PDFRaiseError(kPDFErrBadParm, "pdfErrBadParm", kSource, 120);
    PDFObj value(name);
    value.SetNameFlag(nameFlag);
    return value;
}

PDFObj PDFObj::MakeString(const HLString& text)
{
    // The length is passed along, so a text with NUL bytes inside keeps all of them.
    return PDFObj(new PDFString(text.GetCString(), text.GetLength()));
}

PDFObj PDFObj::MakeString(const HLArray<uint8_t>& bytes)
{
    return PDFObj(new PDFString(bytes));
}

PDFObj PDFObj::MakeArray(int32_t growthIncrement)
{
    return PDFObj(new PDFArray(growthIncrement));
}

PDFObj PDFObj::MakeDict(int32_t sizeHint)
{
    return PDFObj(new PDFDict(sizeHint));
}

PDFObj PDFObj::MakeStream(HLStream* source, bool adopt, int64_t start, bool encoded, const PDFObj& dict,
                          const PDFObj& unusedObject, int32_t unusedInteger, bool copyToMemory)
{
    // The value holds the new body before Init runs; if Init raises, the destructor of the value
    // releases the body.
    PDFObj value(new PDFStream());
    value.StreamBody()->Init(source, adopt, start, encoded, dict, unusedObject, unusedInteger, copyToMemory);
    return value;
}

PDFObj PDFObj::GetNull()
{
    return PDFObj();
}

int32_t PDFObj::GetType() const
{
    // Looks one step ahead only: if the document hands back another reference, the result is
    // kPDFReference.
    return IsRef() ? Resolve().GetKind() : GetKind();
}

bool PDFObj::IsNull() const
{
    return GetType() == kPDFNull;
}

bool PDFObj::IsComplex() const
{
    const int32_t kind = GetKind();
    // The kinds with a body must stay one unbroken run from kPDFString to kPDFStream. A simple
    // kind placed between them would have its word treated as a body pointer and counted.
    return kind >= kPDFString && kind <= kPDFStream;
}

const char* PDFObj::GetTypeName(int32_t kind)
{
    switch (kind) {
    case kPDFNull:
        return "null";
    case kPDFInteger:
        return "int";
    case kPDFReal:
        return "real";
    case kPDFBoolean:
        return "bool";
    case kPDFName:
        return "name";
    case kPDFString:
        return "string";
    case kPDFDictionary:
        return "dict";
    case kPDFArray:
        return "array";
    case kPDFStream:
        return "stream";
    case kPDFReference:
        return "ref";
    default:
        return "?";
    }
}

void PDFObj::SetNameFlag(bool flag)
{
    header_ = flag ? (header_ | kNameFlag) : (header_ & ~kNameFlag);
}

int32_t PDFObj::GetPrecision() const
{
    // The precision is a signed five-bit field at bit 22, range -16 to 15. Setting -2 stores 30,
    // and 30 reads back as 30 - 32 = -2; a value outside the range wraps, so 20 reads back as -12.
    const int32_t field = static_cast<int32_t>((header_ & kPrecisionMask) >> 22);
    return field >= 16 ? field - 32 : field;
}

void PDFObj::SetPrecision(int32_t precision)
{
    header_ = (header_ & ~kPrecisionMask) | ((static_cast<uint32_t>(precision) & 0x1Fu) << 22);
}

PDFDoc* PDFObj::GetDoc(bool required) const
{
    // The document is not counted by the value: copying and destroying leave it alone, so it must
    // outlive every reference that is still to be resolved.
    if (required && !doc_)
        HLRaise(PtrInvalid, nullptr, kSource, 200);
    return doc_;
}

PDFComplexObject* PDFObj::GetBody(bool mustExist) const
{
    // Simple kinds and references give null here, which lets the reference counting call this on a
    // value of whatever kind. A complex kind whose word is 0 gives null too.
    PDFComplexObject* body = IsComplex() ? reinterpret_cast<PDFComplexObject*>(word_) : nullptr;
    if (mustExist && !body)
        HLRaise(PtrInvalid, nullptr, kSource, 210);
    return body;
}

int32_t PDFObj::GetRefObjNum() const
{
    if (!IsRef())
        PDFRaiseError(kPDFErrInvalidObj, "pdfErrInvalidObj", kSource, 220);
    return static_cast<int32_t>(word_);
}

void PDFObj::SetRefObjNum(int32_t number)
{
    if (!IsRef())
        PDFRaiseError(kPDFErrInvalidObj, "pdfErrInvalidObj", kSource, 225);
    word_ = number;
}

int32_t PDFObj::GetRefGeneration() const
{
    if (!IsRef())
        PDFRaiseError(kPDFErrInvalidObj, "pdfErrInvalidObj", kSource, 230);
    // The generation sits in the low 16 header bits and is read as signed: 0xFFFF comes back as
    // -1.
    return static_cast<int16_t>(header_ & 0xFFFFu);
}

void PDFObj::SetRefGeneration(int32_t generation)
{
    if (!IsRef())
        PDFRaiseError(kPDFErrInvalidObj, "pdfErrInvalidObj", kSource, 235);
    header_ = (header_ & ~0xFFFFu) | (static_cast<uint32_t>(generation) & 0xFFFFu);
}

void PDFObj::MakeRef(int32_t number, int32_t generation)
{
    // The old body has to go before the kind changes, because ReleaseBody finds it through the
    // kind; afterwards it would be lost without a release. The document pointer stays as it was,
    // and Resolve raises PtrInvalid if it is null.
    ReleaseBody();
    SetKind(kPDFReference);
    word_ = number;
    header_ = (header_ & ~0xFFFFu) | (static_cast<uint32_t>(generation) & 0xFFFFu);
}

PDFObj PDFObj::Resolve() const
{
    if (!IsRef())
        return *this;
    // Only the object number is looked up; the generation plays no part. The result may itself be
    // a reference, which FollowChain deals with.
    return GetDoc(true)->GetObject(static_cast<int32_t>(word_));
}

bool PDFObj::RefExists() const
{
    if (!IsRef())
        return true;
    // A reference without a document counts as missing here, where Resolve would raise an error.
    return doc_ && doc_->IsAvailable(static_cast<int32_t>(word_));
}

float PDFObj::RealValue() const
{
    return std::bit_cast<float>(static_cast<uint32_t>(word_));
}

PDFObj PDFObj::FollowChain() const
{
    if (!IsRef())
        return *this;
    PDFObj value = Resolve();
    // The limit ends chains that loop, such as two references pointing at each other. The step
    // above counts as the first: with a limit of 3, three steps are taken, and a value that is
    // still a reference then raises the error.
    for (int32_t links = 1; value.IsRef(); ++links) {
        if (links >= kMaxReferenceChain)
            PDFRaiseError(kPDFErrSyntax, "Reference chain too long", kSource, 300);
        value = value.Resolve();
    }
    return value;
}

int32_t PDFObj::GetInt() const
{
    const PDFObj value = FollowChain();
    if (value.GetKind() == kPDFInteger)
        return static_cast<int32_t>(value.word_);
    if (value.GetKind() == kPDFReal) {
        const double rounded = static_cast<double>(value.RealValue()) + 0.5;
        // NaN fails both range tests below and would reach the conversion, which is undefined for
        // it, so it is turned away first.
        if (std::isnan(rounded))
            PDFRaiseError(kPDFErrExpectedNumber, "pdfErrExpectedNumber", kSource, 310);
        // Outside the 32-bit range the conversion would be undefined: the nearest end is taken.
        if (rounded >= 2147483647.0)
            return 2147483647;
        if (rounded <= -2147483647.0)
            return -2147483647;
        // The conversion drops the fraction, so with the half added above 2.5 becomes 3.0 and
        // gives 3, while 2.4 becomes 2.9 and gives 2.
        return static_cast<int32_t>(rounded);
    }
    PDFRaiseError(kPDFErrExpectedNumber, "pdfErrExpectedNumber", kSource, 320);
}

double PDFObj::GetReal() const
{
    const PDFObj value = FollowChain();
    // Every 32-bit integer fits a double exactly, so nothing is lost on this path.
    if (value.GetKind() == kPDFInteger)
        return static_cast<double>(static_cast<int32_t>(value.word_));
    if (value.GetKind() == kPDFReal)
        return static_cast<double>(value.RealValue());
    PDFRaiseError(kPDFErrExpectedNumber, "pdfErrExpectedNumber", kSource, 330);
}

PDFName PDFObj::GetName() const
{
    const PDFObj value = FollowChain();
    if (value.GetKind() != kPDFName)
        PDFRaiseError(kPDFErrExpectedName, "pdfErrExpectedName", kSource, 340);
    return reinterpret_cast<PDFName>(value.word_);
}

bool PDFObj::GetBool() const
{
    const PDFObj value = FollowChain();
    if (value.GetKind() != kPDFBoolean)
        PDFRaiseError(kPDFErrExpectedBoolean, "pdfErrExpectedBoolean", kSource, 350);
    return (value.word_ & 0xFF) != 0;
}

void PDFObj::SetInt(int32_t value)
{
    // The setter works on this value alone and follows no reference: a reference to an integer
    // raises the error as well.
    if (GetKind() != kPDFInteger)
        PDFRaiseError(kPDFErrExpectedNumber, "pdfErrExpectedNumber", kSource, 360);
    word_ = value;
}

void PDFObj::SetReal(float value)
{
    if (GetKind() != kPDFReal)
        PDFRaiseError(kPDFErrExpectedNumber, "pdfErrExpectedNumber", kSource, 370);
    const intptr_t word = static_cast<intptr_t>(std::bit_cast<uint32_t>(value));
    // The recorded precision is dropped only when the bits change, so storing the same number
    // again keeps it. Bits are compared, not numbers: replacing 0.0 by -0.0 counts as a change.
    if (word != word_) {
        word_ = word;
        SetPrecision(0);
    }
}

bool PDFObj::IsName(PDFName name) const
{
    const PDFObj value = Resolve();
    // Names compare by pointer, so the same text from another name table does not match. Another
    // kind gives false, not an error.
    return value.GetKind() == kPDFName && reinterpret_cast<PDFName>(value.word_) == name;
}

bool PDFObj::IsBool(bool flag) const
{
    const PDFObj value = Resolve();
    return value.GetKind() == kPDFBoolean && ((value.word_ & 0xFF) != 0) == flag;
}

bool PDFObj::IsInt(int32_t number) const
{
    const PDFObj value = Resolve();
    return value.GetKind() == kPDFInteger && static_cast<int32_t>(value.word_) == number;
}

void PDFObj::CheckType(int32_t kind) const
{
    if (GetType() != kind)
        RaiseTypeError(kind);
}

void PDFObj::RaiseTypeError(int32_t wanted) const
{
    HLString text;
    text.Format("expected %s, not %s", GetTypeName(wanted), GetTypeName(GetType()));
    // The text names both kinds, for example "expected dict, not int", while the number depends on
    // the wanted kind alone. No source or line is given.
    PDFRaiseError(PDFObjLocal::TypeErrorNumber(wanted), text.GetCString(), nullptr, 0);
}

PDFObj PDFObj::GetAs(int32_t kind) const
{
    PDFObj value = Resolve();
    if (value.GetKind() == kind)
        return value;
    // A stream passes as a dictionary by handing out its own, which is how Get, Set and the other
    // key functions work on streams unchanged. The returned value shares its body with the
    // original, so writes through this temporary reach the real dictionary.
    if (kind == kPDFDictionary && value.GetKind() == kPDFStream) {
        PDFObj dict = PDFObjLocal::BodyOf<PDFStream>(value, 400)->GetDict().Resolve();
        if (dict.GetKind() == kPDFDictionary)
            return dict;
    }
    RaiseTypeError(kind);
}

PDFDict* PDFObj::DictBody() const
{
    return PDFObjLocal::BodyOf<PDFDict>(*this, 410);
}

PDFArray* PDFObj::ArrayBody() const
{
    return PDFObjLocal::BodyOf<PDFArray>(*this, 420);
}

PDFString* PDFObj::StringBody() const
{
    return PDFObjLocal::BodyOf<PDFString>(*this, 430);
}

PDFStream* PDFObj::StreamBody() const
{
    return PDFObjLocal::BodyOf<PDFStream>(*this, 440);
}

int32_t PDFObj::GetFirstKeyPos() const
{
    // Called only for its check, so that a value without a dictionary raises here. Positions are
    // plain indices: a walk starts at 0, adds 1 each time and ends when IsValidKeyPos turns false.
    GetAs(kPDFDictionary);
    return 0;
}

int32_t PDFObj::GetNextKeyPos(int32_t position) const
{
    GetAs(kPDFDictionary);
    return position + 1;
}

bool PDFObj::IsValidKeyPos(int32_t position) const
{
    return GetAs(kPDFDictionary).DictBody()->IsValidPos(position);
}

int32_t PDFObj::GetDictSize() const
{
    return GetAs(kPDFDictionary).DictBody()->GetCount();
}

bool PDFObj::HasKey(PDFName key) const
{
    return GetAs(kPDFDictionary).DictBody()->HasKey(key);
}

PDFObj PDFObj::Get(PDFName key) const
{
    return GetAs(kPDFDictionary).DictBody()->Get(key);
}

void PDFObj::Set(PDFName key, const PDFObj& value)
{
    GetAs(kPDFDictionary).DictBody()->Set(key, value);
}

PDFName PDFObj::GetKeyAt(int32_t position) const
{
    return GetAs(kPDFDictionary).DictBody()->GetKeyAt(position);
}

PDFObj PDFObj::GetValueAt(int32_t position) const
{
    return GetAs(kPDFDictionary).DictBody()->GetValueAt(position);
}

void PDFObj::SetValueAt(int32_t position, const PDFObj& value)
{
    GetAs(kPDFDictionary).DictBody()->SetValueAt(position, value);
}

void PDFObj::SetKeyAt(int32_t position, PDFName key)
{
    GetAs(kPDFDictionary).DictBody()->SetKeyAt(position, key);
}

void PDFObj::RemoveKey(PDFName key)
{
    GetAs(kPDFDictionary).DictBody()->RemoveKey(key);
}

void PDFObj::RemoveKeyAt(int32_t position)
{
    GetAs(kPDFDictionary).DictBody()->RemoveAt(position);
}

void PDFObj::RemoveKeysAt(const HLArray<int32_t>& positions)
{
    GetAs(kPDFDictionary).DictBody()->RemoveIndices(positions);
}

void PDFObj::MoveKey(PDFName key, PDFName newKey, const PDFObj& target)
{
    // The copy keeps the value alive while its entry is removed. Removing before setting also
    // matters when the target is this same dictionary and both keys are equal: the other way
    // round, the new entry would be deleted.
    const PDFObj value = Get(key);
    RemoveKey(key);
    SetModified(true);
    target.GetAs(kPDFDictionary).DictBody()->Set(newKey, value);
}

PDFName PDFObj::FindKeyOf(const PDFObj& value) const
{
    return GetAs(kPDFDictionary).DictBody()->FindKeyOf(value);
}

int32_t PDFObj::GetInt(PDFName key, int32_t def) const
{
    const PDFObj value = Get(key);
    // The default stands in only for null, whether direct or behind a reference. An entry of a
    // wrong kind still raises the error of the plain getter. The three overloads below follow the
    // same rule.
    return value.IsNull() ? def : value.GetInt();
}

double PDFObj::GetReal(PDFName key, double def) const
{
    const PDFObj value = Get(key);
    return value.IsNull() ? def : value.GetReal();
}

PDFName PDFObj::GetName(PDFName key, PDFName def) const
{
    const PDFObj value = Get(key);
    return value.IsNull() ? def : value.GetName();
}

bool PDFObj::GetBool(PDFName key, bool def) const
{
    const PDFObj value = Get(key);
    return value.IsNull() ? def : value.GetBool();
}

int32_t PDFObj::GetArraySize() const
{
    CheckType(kPDFArray);
    return Resolve().ArrayBody()->GetCount();
}

PDFObj PDFObj::GetAt(int32_t index) const
{
    CheckType(kPDFArray);
    return Resolve().ArrayBody()->GetAt(index);
}

void PDFObj::SetAt(int32_t index, const PDFObj& value)
{
    GetAs(kPDFArray).ArrayBody()->SetAt(index, value);
}

void PDFObj::Append(const PDFObj& value)
{
    GetAs(kPDFArray).ArrayBody()->Append(value);
}

void PDFObj::InsertAt(int32_t index, const PDFObj& value)
{
    GetAs(kPDFArray).ArrayBody()->InsertAt(index, value);
}

void PDFObj::RemoveAt(int32_t index)
{
    GetAs(kPDFArray).ArrayBody()->RemoveAt(index);
}

int32_t PDFObj::IndexOf(const PDFObj& value) const
{
    // The local value holds a reference to the body, so the raw pointer below stays valid during
    // the search.
    const PDFObj array = GetAs(kPDFArray);
    const PDFArray* body = array.ArrayBody();
    for (int32_t i = 0; i < body->GetCount(); ++i) {
        // IsEqual decides, so a search for the integer 1 also stops at the real 1.0, and strings
        // match by content. Dictionaries, arrays and streams are found only when they share the
        // same body.
        if (value.IsEqual(body->GetAt(i)))
            return i;
    }
    return -1;
}

int32_t PDFObj::GetStringLength() const
{
    const PDFObj string = GetAs(kPDFString);
    const PDFComplexObject* body = string.GetBody(false);
    // A string without a body has length 0 here, whereas GetString raises an error for it.
    return body ? static_cast<const PDFString*>(body)->GetLength() : 0;
}

HLString PDFObj::GetString() const
{
    const PDFObj string = GetAs(kPDFString);
    const HLArray<uint8_t>& bytes = string.StringBody()->GetBytes();
    return HLString(reinterpret_cast<const char*>(bytes.GetConstData()), bytes.GetCount());
}

char* PDFObj::GetCString(char* buffer, int32_t size) const
{
    // The kind is checked before the buffer, so a value that is no string raises even with a null
    // buffer.
    const PDFObj string = GetAs(kPDFString);
    if (!buffer || size < 1)
        return buffer;
    const PDFComplexObject* body = string.GetBody(false);
    int32_t n = 0;
    if (body) {
        const HLArray<uint8_t>& bytes = static_cast<const PDFString*>(body)->GetBytes();
        // One byte is kept for the NUL: a string of 5 bytes and a size of 4 give n = 3, and the
        // NUL lands in buffer[3].
        n = bytes.GetCount() < size - 1 ? bytes.GetCount() : size - 1;
        if (n > 0)
            std::memcpy(buffer, bytes.GetConstData(), static_cast<size_t>(n));
    }
    buffer[n] = 0;
    return buffer;
}

HLArray<uint8_t> PDFObj::GetStringData() const
{
    return GetAs(kPDFString).StringBody()->GetBytes();
}

void PDFObj::SetString(const char* text)
{
    // A null text empties the string, and the length ends at the first NUL. Text with NUL bytes
    // inside needs the overload below, which passes its length.
    GetAs(kPDFString).StringBody()->SetBytes(text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
    SetModified(true);
}

void PDFObj::SetString(const HLString& text)
{
    GetAs(kPDFString).StringBody()->SetBytes(text.GetCString(), text.GetLength());
}

void PDFObj::SetStringData(const HLArray<uint8_t>& bytes)
{
    GetAs(kPDFString).StringBody()->SetBytes(bytes);
}

bool PDFObj::IsHexString() const
{
    return GetAs(kPDFString).StringBody()->IsHex();
}

void PDFObj::SetHexString(bool hex)
{
    GetAs(kPDFString).StringBody()->SetHex(hex);
}

PDFObj PDFObj::GetStreamDict() const
{
    return GetAs(kPDFStream).StreamBody()->GetDict();
}

void PDFObj::SetStreamDict(const PDFObj& dict)
{
    GetAs(kPDFStream).StreamBody()->SetDict(dict);
}

void PDFObj::SetStreamData(HLStream* source, bool adopt, bool encoded)
{
    PDFStream* body = GetAs(kPDFStream).StreamBody();
    if (!source)
        PDFRaiseError(kPDFErrBadParm, "pdfErrBadParm", kSource, 600);
    body->SetData(source, adopt, encoded);
    // The crypt reference belonged to the replaced data, so it is reset to null along with it.
    body->SetCryptRef(PDFObj());
}

void PDFObj::SetCryptRef(const PDFObj& reference)
{
    GetAs(kPDFStream).StreamBody()->SetCryptRef(reference);
}

void PDFObj::SetModified(bool modified) const
{
    // Marks the shared body or, for a reference, the numbered object in its document; the value
    // itself does not change, hence const. Simple direct values have nothing to mark and are
    // passed over.
    if (IsComplex()) {
        GetBody(true)->SetModified(modified);
    } else if (IsRef()) {
        GetDoc(true)->SetModified(static_cast<int32_t>(word_), modified);
    }
}

PDFObj PDFObj::Clone(bool deep, bool keepDirect) const
{
    // Simple values come back as they are, and so does a reference: it still names the same
    // object, whose content is not copied. A value with a body needs a document, else GetDoc
    // raises PtrInvalid.
    if (!IsComplex())
        return *this;
    return GetDoc(true)->CopyObject(*this, deep, keepDirect, false, true);
}

bool PDFObj::SameValue(const PDFObj& other) const
{
    const PDFObj a = Resolve();
    const PDFObj b = other.Resolve();
    // The kinds must already agree; IsEqual and CompareLevel test that before they call. Kinds
    // with a body compare by identity of the body, not by content. A value that is still a
    // reference after one step ends in the error.
    switch (a.GetKind()) {
    case kPDFNull:
        return true;
    case kPDFReal:
        // Compared as numbers, not bits: 0.0 equals -0.0, and NaN does not equal itself.
        return a.RealValue() == b.RealValue();
    case kPDFBoolean:
        return (a.word_ & 0xFF) == (b.word_ & 0xFF);
    case kPDFInteger:
    case kPDFName:
    case kPDFString:
    case kPDFDictionary:
    case kPDFArray:
    case kPDFStream:
        return a.word_ == b.word_;
    default:
        HLRaise(ArgErr, nullptr, kSource, 700);
    }
}

bool PDFObj::IsEqual(const PDFObj& other) const
{
    const PDFObj a = Resolve();
    const PDFObj b = other.Resolve();
    const int32_t kind = a.GetKind();
    if (kind == b.GetKind()) {
        if (a.SameValue(b))
            return true;
        return kind == kPDFString && a.GetString() == b.GetString();
    }
    // Both sides widen to double, which is exact for each. In single precision the integer
    // 16777217 would round to 16777216 and wrongly match that real.
    if (kind == kPDFReal && b.GetKind() == kPDFInteger)
        return static_cast<double>(a.RealValue()) == static_cast<double>(static_cast<int32_t>(b.word_));
    if (kind == kPDFInteger && b.GetKind() == kPDFReal)
        return static_cast<double>(static_cast<int32_t>(a.word_)) == static_cast<double>(b.RealValue());
    return false;
}

bool PDFObj::Compare(const PDFObj& other, int32_t depth, int32_t flags, HLString* message) const
{
    return CompareLevel(other, depth, flags, message, 0);
}

namespace PDFObjLocal {

// Puts "<what>: " in front of a message that is not empty, else makes it "<what>".
void Prefix(HLString* message, const HLString& what)
{
    // Called while the recursion unwinds, so the path grows from the inside out: "array element 2"
    // becomes "dict entry Kids: array element 2". A plain mismatch adds no text of its own, so the
    // caller should start with an empty message, or its old text stays at the end.
    if (!message)
        return;
    *message = message->IsEmpty() ? what : what + ": " + *message;
}

// The data of a stream as stored, read from its source at its start; false when there is none.
bool ReadStoredByte(const PDFStream* stream, int64_t position, uint8_t& byte)
{
    HLStream* source = stream->GetSource();
    if (!source)
        return false;
    // Seeks on every call, so two streams reading from one source do not disturb each other's
    // position.
    source->Seek(stream->GetStart() + position, 0);
    uint32_t got = 0;
    source->Read(&byte, 1, &got);
    return got == 1;
}

}  // namespace PDFObjLocal

bool PDFObj::CompareLevel(const PDFObj& other, int32_t depth, int32_t flags, HLString* message, int32_t level) const
{
    // Below the top level this flag compares references by number and generation without loading
    // their objects; a reference against a direct value is a mismatch. The two values passed to
    // Compare are always resolved.
    if ((flags & kPDFCompareRefsUnfollowed) && level > 0 && (IsRef() || other.IsRef()))
        return IsRef() && other.IsRef() && GetRefObjNum() == other.GetRefObjNum() &&
               GetRefGeneration() == other.GetRefGeneration();
    const PDFObj a = Resolve();
    const PDFObj b = other.Resolve();
    // Stricter than IsEqual: the integer 1 and the real 1.0 differ here.
    if (a.GetKind() != b.GetKind())
        return false;
    if (a.SameValue(b))
        return true;
    // For references the word is the object number. With this flag two different objects count as
    // unequal without a look at their content, unless SameValue has just accepted them.
    if ((flags & 2) && IsRef() && other.IsRef() && word_ != other.word_)
        return false;
    // Cyclic structures through references would descend without end.
    if (level >= kMaxCompareNesting) {
        if (message)
            *message = "nesting too deep";
        return false;
    }
    switch (a.GetKind()) {
    case kPDFNull:
        return true;
    case kPDFName: {
        // The names of two documents' tables are the same name when their texts are.
        const PDFName x = a.GetName();
        const PDFName y = b.GetName();
        return x && y && std::strcmp(x, y) == 0;
    }
    case kPDFString:
        return a.GetString() == b.GetString();
    case kPDFArray: {
        const PDFArray* left = a.ArrayBody();
        const PDFArray* right = b.ArrayBody();
        if (left->GetCount() != right->GetCount())
            return false;
        for (int32_t i = 0; i < left->GetCount(); ++i) {
            // Arrays lower the depth but never stop at it; only dictionary entries do. The level
            // rises separately and bounds the recursion.
            if (!left->GetAt(i).CompareLevel(right->GetAt(i), depth - 1, flags, message, level + 1)) {
                HLString what;
                what.Format("array element %d", i);
                PDFObjLocal::Prefix(message, what);
                return false;
            }
        }
        return true;
    }
    case kPDFDictionary:
    case kPDFStream: {
        const PDFObj leftDict = a.GetAs(kPDFDictionary);
        const PDFObj rightDict = b.GetAs(kPDFDictionary);
        const PDFDict* left = leftDict.DictBody();
        const PDFDict* right = rightDict.DictBody();
        // Equal counts plus every left key found on the right mean equal key sets, so the right
        // side needs no loop of its own.
        if (left->GetCount() != right->GetCount()) {
            if (message)
                *message = "dict size";
            return false;
        }
        for (int32_t i = 0; i < left->GetCount(); ++i) {
            const PDFName key = left->GetKeyAt(i);
            const HLString what = HLString("dict entry ") + HLString(key);
            if (!right->HasKey(key)) {
                if (message)
                    *message = what;
                return false;
            }
            // At depth 0 or less only size and keys are compared. With depth 1 the entries of the
            // outer dictionary are compared, but a dictionary inside it is checked by size and
            // keys alone.
            if (depth > 0 &&
                !left->GetValueAt(i).CompareLevel(right->Get(key), depth - 1, flags, message, level + 1)) {
                PDFObjLocal::Prefix(message, what);
                return false;
            }
        }
        if (a.GetKind() == kPDFDictionary)
            return true;
        const PDFStream* leftStream = a.StreamBody();
        const PDFStream* rightStream = b.StreamBody();
        if (!leftStream->GetSource() || !rightStream->GetSource())
            return false;
        // A Length of -1 (data made in memory) compares the whole data of both.
        const int32_t length = leftDict.GetInt(PDFPredefinedName(kPDFName_Length), 0);
        // Only the left dictionary's Length is used. When it is missing, the default 0 means no
        // byte is read and the dictionaries alone decide.
        const int64_t n = length == -1 ? INT64_MAX : length;
        for (int64_t i = 0; i < n; ++i) {
            // Both bytes start at 0 so that two missing bytes compare equal: with a fixed Length,
            // two sources that end early at the same place still match.
            uint8_t x = 0;
            uint8_t y = 0;
            const bool hasX = PDFObjLocal::ReadStoredByte(leftStream, i, x);
            const bool hasY = PDFObjLocal::ReadStoredByte(rightStream, i, y);
            if (!hasX && !hasY && length == -1)
                break;
            // One source ending before the other is a difference: with a Length of -1, data of 3
            // and 4 bytes differ at position 3.
            if (hasX != hasY || x != y) {
                if (message)
                    message->Format("stream content at position %lld", static_cast<long long>(i));
                return false;
            }
        }
        return true;
    }
    default:
        return false;
    }
}

HLString PDFObj::ToString() const
{
    const PDFObj value = Resolve();
    HLString text;
    switch (value.GetKind()) {
    case kPDFNull:
        return HLString("null");
    case kPDFBoolean:
        return HLString((value.word_ & 0xFF) ? "true" : "false");
    case kPDFInteger:
        text.Format("%ld", static_cast<long>(static_cast<int32_t>(value.word_)));
        return text;
    case kPDFReal: {
        // Wide enough for the largest float: "%f" needs at most a sign, 39 digits, the point, 6
        // decimals and the NUL, 48 characters.
        char buffer[64];
        HLPlatform::Format(buffer, sizeof buffer, "%f", static_cast<double>(value.RealValue()));
        return HLString(buffer).TrimZeros();
    }
    case kPDFName:
        return HLString(reinterpret_cast<PDFName>(value.word_));
    case kPDFString: {
        const HLArray<uint8_t>& bytes = value.StringBody()->GetBytes();
        const int32_t count = bytes.GetCount();
        int32_t n = 0;
        // Shows at most 101 bytes and stops at the first line break; "..." follows whenever
        // something is left out. A string of 150 bytes gives 101 characters and the dots, and
        // "AB", a line feed and "C" give "AB...". Bytes outside 0x20 to 0x7F appear as a dot.
        for (; n < count && n < 101; ++n) {
            const uint8_t byte = bytes[n];
            if (byte == '\r' || byte == '\n')
                break;
            text += static_cast<char>(byte >= 0x20 && byte <= 0x7F ? byte : '.');
        }
        if (n < count)
            text += "...";
        return text;
    }
    case kPDFDictionary:
        text.Format("Dict [%d]", value.DictBody()->GetCount());
        return text;
    case kPDFArray:
        text.Format("Array [%d]", value.ArrayBody()->GetCount());
        return text;
    case kPDFStream:
        // GetAs turns the stream into its dictionary, so the number is the count of dictionary
        // entries, not of data bytes.
        text.Format("Stream [%d]", value.GetAs(kPDFDictionary).DictBody()->GetCount());
        return text;
    default:
        // Reached when one step of resolving yields another reference.
        return HLString("Error: Unknown object type");
    }
}
