// The PDF object value: a kind and its data. Strings, dictionaries, arrays and streams share a
// counted body between copies; an all-zero value is the null object.
#pragma once
#include <cstdint>

class HLObject;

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
    kPDFReference = 9,
};

class PDFObj
{
public:
    constexpr PDFObj() = default;
    // Takes a reference to the body of a shared kind (with adopt, the caller's).
    PDFObj(int32_t kind, HLObject* body, bool adopt);
    PDFObj(const PDFObj& other);
    PDFObj& operator=(const PDFObj& other);
    ~PDFObj();

    int32_t GetKind() const { return kind_; }
    bool IsNull() const { return kind_ == kPDFNull; }
    HLObject* GetBody() const { return body_; }
    static bool HasSharedBody(int32_t kind);

private:
    void ReleaseBody();

    int32_t kind_ = kPDFNull;
    int64_t value_ = 0;
    HLObject* body_ = nullptr;
};

// The two shared null values of the load-time objects (0 and 1).
const PDFObj& HLGetPDFNull(int32_t index);
