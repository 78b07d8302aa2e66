// The PDF object value: a kind and its data, copied and passed by value. Null, integer, real,
// boolean and name objects live inside the value; strings, dictionaries, arrays and streams share
// a counted body (PDFComplexObject) between all copies, so a change through one copy is seen
// through all; an indirect reference holds an object number, a generation and its document.
// Accessors that need the referenced object resolve it through the document. Wrong kinds and bad
// arguments raise numbered PDF errors (PDFRaiseError) as HLError PDFError (62).
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLString.h"
#include "HLPDF/PDFNames.h"

class HLStream;
class PDFComplexObject;
class PDFString;
class PDFDict;
class PDFArray;
class PDFStream;
class PDFDoc;

enum PDFObjKind : int32_t {
    kPDFNull = 0,
    kPDFInteger = 1,
    kPDFReal = 2,
    kPDFBoolean = 3,
    kPDFName = 4,
    kPDFString = 5,
    kPDFDictionary = 6,
    kPDFArray = 7,
    kPDFStream = 8,
    kPDFReference = 15,
};

// The numbers of the PDF errors; the number reaches the caller only through the error's text.
enum PDFErrorNumber : int32_t {
    kPDFErrExpectedBoolean = 1,
    kPDFErrExpectedNumber = 2,
    kPDFErrExpectedName = 3,
    kPDFErrExpectedDict = 4,
    kPDFErrExpectedArray = 5,
    kPDFErrExpectedStream = 6,
    kPDFErrExpectedNull = 7,
    kPDFErrExpectedString = 8,
    kPDFErrInvalidObj = 9,
    kPDFErrMissingEntry = 10,
    kPDFErrSyntax = 11,
    kPDFErrNoHeader = 12,
    kPDFErrNoStartXRef = 13,
    kPDFErrBadFilterName = 14,
    kPDFErrBadParm = 15,
    kPDFErrNoMemory = 16,
    kPDFErrFilterNotAvailable = 17,
    kPDFErrInvalidContent = 18,
    kPDFErrRead = 20,
    kPDFErrUnexpectedEnd = 21,
    kPDFErrPasswordRequired = 22,
    kPDFErrMissingObject = 23,
    // Encrypted in a way the standard security handler here does not decipher.
    kPDFErrUnsupportedEncryption = 24,
};

// Raises PDFError (62) with the message, or "A password is required for this PDF file." for 22,
// or "PDF error <n>", and the extra word 2 that keeps the stack-trace hook quiet.
[[noreturn]] void PDFRaiseError(int32_t number, const char* message, const char* source, int32_t line);

class PDFObj
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFObj";
    // References followed by the chain-following getters before they give up.
    static constexpr int32_t kMaxReferenceChain = 32;
    // Levels that Compare descends before it gives up.
    static constexpr int32_t kMaxCompareNesting = 256;

    constexpr PDFObj() = default;
    explicit PDFObj(int32_t value);
    explicit PDFObj(bool value);
    explicit PDFObj(float value);
    explicit PDFObj(PDFName name);
    // The body is adopted: no reference is added.
    explicit PDFObj(PDFString* body);
    explicit PDFObj(PDFDict* body);
    explicit PDFObj(PDFArray* body);
    explicit PDFObj(PDFStream* body);
    PDFObj(const PDFObj& other);
    // References the new body before the old one is released.
    PDFObj& operator=(const PDFObj& other);
    ~PDFObj();

    static PDFObj MakeInt(int32_t value);
    static PDFObj MakeReal(float value);
    static PDFObj MakeBool(bool value);
    // PDF error 15 for a null name.
    static PDFObj MakeName(PDFName name, bool nameFlag);
    static PDFObj MakeString(const HLString& text);
    // The new body shares the array's block.
    static PDFObj MakeString(const HLArray<uint8_t>& bytes);
    static PDFObj MakeArray(int32_t growthIncrement);
    // The hint is not used.
    static PDFObj MakeDict(int32_t sizeHint);
    // A new stream body, initialised as PDFStream::Init says; the object and the integer are not
    // used.
    static PDFObj MakeStream(HLStream* source, bool adopt, int64_t start, bool encoded, const PDFObj& dict,
                             const PDFObj& unusedObject, int32_t unusedInteger, bool copyToMemory);
    static PDFObj GetNull();

    // Kind and header.
    int32_t GetKind() const { return static_cast<int32_t>((header_ >> 16) & 0x1F); }
    // The kind after resolving one reference.
    int32_t GetType() const;
    bool IsRef() const { return GetKind() == kPDFReference; }
    bool IsNull() const;
    bool IsComplex() const;
    static const char* GetTypeName(int32_t kind);
    bool GetNameFlag() const { return (header_ >> 21) & 1; }
    void SetNameFlag(bool flag);
    // The decimals a real had when read, plus 1 (signed 5 bits); 0 when none was recorded.
    int32_t GetPrecision() const;
    void SetPrecision(int32_t precision);
    // PtrInvalid when required and there is no document.
    PDFDoc* GetDoc(bool required) const;
    void SetDoc(PDFDoc* doc) { doc_ = doc; }
    // The body of a string, dictionary, array or stream value, null for other kinds; PtrInvalid
    // when it must exist and there is none.
    PDFComplexObject* GetBody(bool mustExist) const;

    // References. The four number accessors raise PDF error 9 for another stored kind.
    int32_t GetRefObjNum() const;
    void SetRefObjNum(int32_t number);
    int32_t GetRefGeneration() const;
    void SetRefGeneration(int32_t generation);
    // Sets the kind to reference (other header bits kept) and both numbers; the document stays.
    void MakeRef(int32_t number, int32_t generation);
    // The referenced object through the document (PtrInvalid without one); any other value as it is.
    PDFObj Resolve() const;
    bool RefExists() const;

    // Scalars. The getters follow a chain of references (at most 32 links, then PDF error 11);
    // the setters work on the value as stored.
    // A real is rounded half up and kept to -2147483647 .. 2147483647; a NaN is PDF error 2.
    int32_t GetInt() const;
    double GetReal() const;
    PDFName GetName() const;
    bool GetBool() const;
    void SetInt(int32_t value);
    // Clears the precision when the value changes.
    void SetReal(float value);
    bool IsName(PDFName name) const;
    bool IsBool(bool value) const;
    bool IsInt(int32_t value) const;
    // The type error of the kind unless the kind after one resolution is that kind.
    void CheckType(int32_t kind) const;
    // The value, resolved once, as the kind; a stream serves as its dictionary.
    PDFObj GetAs(int32_t kind) const;
    [[noreturn]] void RaiseTypeError(int32_t wanted) const;

    // Dictionaries (also a stream's, also through a reference). Positions run in the ascending
    // byte order of the key texts.
    int32_t GetFirstKeyPos() const;
    int32_t GetNextKeyPos(int32_t position) const;
    bool IsValidKeyPos(int32_t position) const;
    int32_t GetDictSize() const;
    bool HasKey(PDFName key) const;
    // As stored (a reference stays one); null when absent.
    PDFObj Get(PDFName key) const;
    // A direct null removes the key.
    void Set(PDFName key, const PDFObj& value);
    PDFName GetKeyAt(int32_t position) const;
    PDFObj GetValueAt(int32_t position) const;
    // A null value is stored.
    void SetValueAt(int32_t position, const PDFObj& value);
    // Not supported: UndefProc.
    void SetKeyAt(int32_t position, PDFName key);
    void RemoveKey(PDFName key);
    void RemoveKeyAt(int32_t position);
    // Strictly ascending positions; IndexError otherwise.
    void RemoveKeysAt(const HLArray<int32_t>& positions);
    // Removes the key here (marking this value modified) and stores its value, or null, under
    // the new key of the target.
    void MoveKey(PDFName key, PDFName newKey, const PDFObj& target);
    PDFName FindKeyOf(const PDFObj& value) const;
    // The entry through the scalar getter; the default when absent or null.
    int32_t GetInt(PDFName key, int32_t def) const;
    double GetReal(PDFName key, double def) const;
    PDFName GetName(PDFName key, PDFName def) const;
    bool GetBool(PDFName key, bool def) const;

    // Arrays.
    int32_t GetArraySize() const;
    // Null outside the array.
    PDFObj GetAt(int32_t index) const;
    // Grows the array with nulls up to the index; IndexError for a negative index.
    void SetAt(int32_t index, const PDFObj& value);
    void Append(const PDFObj& value);
    void InsertAt(int32_t index, const PDFObj& value);
    // Nothing outside the array.
    void RemoveAt(int32_t index);
    int32_t IndexOf(const PDFObj& value) const;

    // Strings; a string value without body is PDF error 15 unless said otherwise.
    // 0 without a body.
    int32_t GetStringLength() const;
    HLString GetString() const;
    // Copies at most size - 1 bytes and a NUL; a size below 1 writes nothing.
    char* GetCString(char* buffer, int32_t size) const;
    HLArray<uint8_t> GetStringData() const;
    // Marks the value modified.
    void SetString(const char* text);
    void SetString(const HLString& text);
    void SetStringData(const HLArray<uint8_t>& bytes);
    bool IsHexString() const;
    void SetHexString(bool hex);

    // Streams.
    PDFObj GetStreamDict() const;
    void SetStreamDict(const PDFObj& dict);
    // A new data source (PDF error 15 for null); the decryption reference becomes null.
    void SetStreamData(HLStream* source, bool adopt, bool encoded);
    void SetCryptRef(const PDFObj& reference);
    // PDFStream::GetData, WriteData and FiltersAvailable of the value, resolved once.
    HLStream* GetStreamData(int32_t mode, int32_t flags) const;
    void WriteStreamData(HLStream* output, bool encode, int32_t flags) const;
    bool FiltersAvailable() const;

    // Bodies: their modified flag; a reference: the document's mark of the object.
    void SetModified(bool modified) const;
    // Bodies are copied by their document; other values as they are.
    PDFObj Clone(bool deep, bool keepDirect) const;
    bool IsEqual(const PDFObj& other) const;
    // Deep comparison; flag 2 compares references by object number. The message receives the
    // path to the first difference.
    bool Compare(const PDFObj& other, int32_t depth, int32_t flags, HLString* message) const;
    HLString ToString() const;
    // The same stored value: the kind word and the payload (scalar, name, shared body or object
    // number) agree; nothing is resolved and the owning document is not compared.
    bool IsSameEntry(const PDFObj& other) const { return header_ == other.header_ && word_ == other.word_; }

private:
    enum : uint32_t { kKindMask = 0x1Fu << 16, kNameFlag = 1u << 21, kPrecisionMask = 0x1Fu << 22 };

    PDFObj(int32_t kind, intptr_t word) : header_(static_cast<uint32_t>(kind) << 16), word_(word) {}
    void SetKind(int32_t kind) { header_ = (header_ & ~kKindMask) | (static_cast<uint32_t>(kind & 0x1F) << 16); }
    float RealValue() const;
    void AddBodyRef() const;
    void ReleaseBody();
    // The value at the end of a chain of references.
    PDFObj FollowChain() const;
    bool SameValue(const PDFObj& other) const;
    bool CompareLevel(const PDFObj& other, int32_t depth, int32_t flags, HLString* message, int32_t level) const;
    PDFDict* DictBody() const;
    PDFArray* ArrayBody() const;
    PDFString* StringBody() const;
    PDFStream* StreamBody() const;

    uint32_t header_ = 0;
    PDFDoc* doc_ = nullptr;
    intptr_t word_ = 0;
};

// Flags of PDFObj::Compare. With kPDFCompareRefsUnfollowed two references below the top are equal
// only when they name the same object, and a reference never equals a direct value: nothing is
// compared across objects, so Parent and Kids cycles cost no more than the objects' own trees.
enum PDFCompareFlag : int32_t {
    kPDFCompareRefNumbers = 2,
    kPDFCompareRefsUnfollowed = 4,
};

// The two shared null values of the load-time objects (0 and 1).
const PDFObj& HLGetPDFNull(int32_t index);
