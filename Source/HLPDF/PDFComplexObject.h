// The shared bodies of PDF strings, dictionaries, arrays and streams: counted engine objects that
// every value of the object points to. Values reach them only through the PDFObj accessors.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLObject.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFObj.h"

class HLStream;

// Adds the modified flag to HLObject and counts the bodies alive; keeps HLObject's class name.
class PDFComplexObject : public HLObject
{
public:
    PDFComplexObject();
    PDFComplexObject(const PDFComplexObject&) = delete;
    PDFComplexObject& operator=(const PDFComplexObject&) = delete;
    ~PDFComplexObject() override;

    void SetModified(bool modified) { modified_ = modified; }
    bool IsModified() const { return modified_; }

    // The number of bodies alive in the process (not guarded: one thread at a time).
    static int32_t GetCount();
    static void ResetCount();
    // "Number of PDF Objects: <n>\n", and with details a second line saying no details are kept.
    static HLStream& Dump(HLStream& stream, int32_t details);

private:
    bool modified_ = false;
};

class PDFString : public PDFComplexObject
{
public:
    PDFString() = default;
    // Shares the array's block and takes its growth settings.
    explicit PDFString(const HLArray<uint8_t>& bytes) : bytes_(bytes) {}
    explicit PDFString(const char* text);
    PDFString(const void* bytes, int32_t length);

    // Exactly n bytes; n below 1 empties the string.
    void SetBytes(const void* bytes, int32_t n);
    const HLArray<uint8_t>& GetBytes() const { return bytes_; }
    void SetBytes(const HLArray<uint8_t>& bytes) { bytes_ = bytes; }
    int32_t GetLength() const { return bytes_.GetCount(); }
    void SetHex(bool hex) { hex_ = hex; }
    bool IsHex() const { return hex_; }

private:
    HLArray<uint8_t> bytes_;
    bool hex_ = false;
};

class PDFArray : public PDFComplexObject
{
public:
    // The increment is the minimum growth step of the elements.
    explicit PDFArray(int32_t growthIncrement);

    int32_t GetCount() const { return elements_.GetCount(); }
    // Null outside 0 .. count - 1.
    PDFObj GetAt(int32_t index) const;
    // An index at or beyond the count grows the array with nulls; IndexError for a negative one.
    void SetAt(int32_t index, const PDFObj& value);
    void InsertAt(int32_t index, const PDFObj& value);
    void Append(const PDFObj& value) { InsertAt(GetCount(), value); }
    // Nothing outside the array.
    void RemoveAt(int32_t index);

private:
    HLArray<PDFObj> elements_;
};

// Keys in ascending byte order of their texts; a key is found by its pointer or, for a name of
// another table, by its text.
class PDFDict : public PDFComplexObject
{
public:
    explicit PDFDict(int32_t sizeHint = 0);

    // The position of the key, -1 when absent.
    int32_t Find(PDFName key) const;
    // IndexError when absent.
    int32_t IndexOf(PDFName key) const;
    bool HasKey(PDFName key) const { return Find(key) >= 0; }
    PDFObj Get(PDFName key) const;
    // The value slot of the key, inserting the key with a null value when absent.
    PDFObj& Lookup(PDFName key);
    // A value stored as null removes the key.
    void Set(PDFName key, const PDFObj& value);
    void RemoveKey(PDFName key);
    // IndexError when absent.
    void Remove(PDFName key);
    void RemoveAt(int32_t position);
    // Strictly ascending positions; IndexError otherwise.
    void RemoveIndices(const HLArray<int32_t>& positions);
    int32_t GetCount() const { return keys_.GetCount(); }
    int32_t GetFirstPos() const { return 0; }
    int32_t GetNextPos(int32_t position) const { return position + 1; }
    bool IsValidPos(int32_t position) const { return position >= 0 && position < GetCount(); }
    // IndexError outside.
    PDFName GetKeyAt(int32_t position) const;
    PDFObj GetValueAt(int32_t position) const;
    void SetValueAt(int32_t position, const PDFObj& value);
    // Not supported: UndefProc.
    void SetKeyAt(int32_t position, PDFName key);
    // The first key whose value equals the value (PDFObj::IsEqual); null when none.
    PDFName FindKeyOf(const PDFObj& value) const;

private:
    // The position of the key, or -1 with the insertion position.
    int32_t Search(PDFName key, int32_t& insertAt) const;

    HLArray<PDFName> keys_;
    HLArray<PDFObj> values_;
};

class PDFStream : public PDFComplexObject
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFComplexObject";

    PDFStream() = default;
    // Releases the data source; a dictionary held as a reference is deleted from its document
    // while that document is alive and not resetting.
    ~PDFStream() override;

    // PDF error 4 when the dictionary is no dictionary, ArgErr without a source. Copying to
    // memory copies the "Length" bytes from the start offset (-1: the current position, which
    // is then not restored), or the rest of the source when there is no Length; IOErr when the
    // source ends early. Nothing is stored before these checks pass.
    void Init(HLStream* source, bool adopt, int64_t start, bool encoded, const PDFObj& dict,
              const PDFObj& unusedObject, int32_t unusedInteger, bool copyToMemory);
    PDFObj GetDict() const { return dict_; }
    void SetDict(const PDFObj& dict) { dict_ = dict; }
    // ArgErr without a source; the start becomes 0 and "_HL_PIXMAP" leaves the dictionary.
    void SetData(HLStream* source, bool adopt, bool encoded);
    void SetCryptRef(const PDFObj& reference) { cryptRef_ = reference; }
    PDFObj GetCryptRef() const { return cryptRef_; }
    HLStream* GetSource() const { return source_; }
    int64_t GetStart() const { return start_; }
    bool IsEncoded() const { return encoded_; }
    // Set for data made in memory (SetData, Init copying to memory, a new stream of the
    // document): only then does a Length of -1 mean the whole source from 0.
    void SetMadeInMemory(bool inMemory) { madeInMemory_ = inMemory; }
    bool IsMadeInMemory() const { return madeInMemory_; }

    // Flags of GetData and WriteData.
    static constexpr int32_t kDataPixMap = 1;  // data may come from the image file of "_HL_PIXMAP"
    static constexpr int32_t kDataExternal = 2;  // data may come from the file named by "F"
    // A new readable stream for the caller: mode 0 the bytes as stored (UndefProc for plain bytes
    // under a Filter), 1 as held, 2 decoded. Null when a decoding chain could not be made. PDF
    // error 2 without a numeric Length, 11 for a negative Length of data read from a file, 14 for
    // a Filter of the wrong kind, 17 for an unknown filter name in mode 2.
    HLStream* GetData(int32_t mode, int32_t flags);
    // Copies all data into the output: with encode the stored bytes (encoding plain data as
    // Filter says), without it the plain data. PDF error 17 "Filter not available: <first
    // filter>" when the data cannot be decoded; nothing is copied then.
    void WriteData(HLStream* output, bool encode, int32_t flags);
    // Whether every filter of Filter can be made.
    bool FiltersAvailable();

private:
    PDFObj dict_;
    HLStream* source_ = nullptr;
    int64_t start_ = 0;
    bool encoded_ = false;
    bool madeInMemory_ = false;
    PDFObj cryptRef_;
};
