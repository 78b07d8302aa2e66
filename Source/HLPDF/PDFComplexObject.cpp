/*
 * Holds the contents of PDF strings, arrays, dictionaries and streams, and counts how many such
 * bodies are alive. Arrays and dictionaries store PDFObj values; a dictionary keeps its sorted
 * keys and its values in two parallel arrays that are changed together. A stream body ties a
 * dictionary to a counted data source, which is replaced as a whole and released when the body
 * ends. Several setters copy the incoming value first, because it may refer to a slot that the
 * change moves.
 */
#include "HLPDF/PDFComplexObject.h"

#include <cstring>

#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLStream.h"
#include "HLPDF/PDFDoc.h"

namespace PDFComplexObjectLocal {

int32_t gLiveCount = 0;

// The texts of two names compared byte by byte as unsigned values; a text that begins another
// comes first.
int32_t CompareNames(PDFName a, PDFName b)
{
    return std::strcmp(a ? a : "", b ? b : "");
}

}  // namespace PDFComplexObjectLocal

PDFComplexObject::PDFComplexObject()
{
    ++PDFComplexObjectLocal::gLiveCount;
}

PDFComplexObject::~PDFComplexObject()
{
    --PDFComplexObjectLocal::gLiveCount;
}

int32_t PDFComplexObject::GetCount()
{
    return PDFComplexObjectLocal::gLiveCount;
}

void PDFComplexObject::ResetCount()
{
    PDFComplexObjectLocal::gLiveCount = 0;
}

HLStream& PDFComplexObject::Dump(HLStream& stream, int32_t details)
{
    stream << "Number of PDF Objects: " << GetCount() << "\n";
    if (details >= 1)
        stream << "PDF object dump with details not available (_DEBUG_PDFCOMPLEXOBJECT not #defined)\n";
    return stream;
}

PDFString::PDFString(const char* text)
{
    SetBytes(text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
}

PDFString::PDFString(const void* bytes, int32_t length)
{
    SetBytes(bytes, length);
}

void PDFString::SetBytes(const void* bytes, int32_t n)
{
    // The new block is filled before bytes_ is replaced, so the bytes may come from this string's
    // own block.
    HLArray<uint8_t> copy;
    if (bytes && n > 0) {
        copy.SetCount(n);
        std::memcpy(copy.GetData(), bytes, static_cast<size_t>(n));
    }
    bytes_ = copy;
}

PDFArray::PDFArray(int32_t growthIncrement)
{
    if (growthIncrement > 0)
        elements_.SetGrowthIncrement(growthIncrement);
}

PDFObj PDFArray::GetAt(int32_t index) const
{
    if (index < 0 || index >= elements_.GetCount())
        return PDFObj();
    return elements_[index];
}

void PDFArray::SetAt(int32_t index, const PDFObj& value)
{
    if (index < 0)
        HLRaise(IndexError, nullptr, PDFStream::kSource, 100);
    // Setting index 5 in an array of 2 makes the count 6 and leaves 2, 3 and 4 null.
    if (index >= elements_.GetCount())
        elements_.SetCount(index + 1);
    elements_.ElementAt(index) = value;
}

void PDFArray::InsertAt(int32_t index, const PDFObj& value)
{
    if (index < 0)
        HLRaise(IndexError, nullptr, PDFStream::kSource, 110);
    const PDFObj held = value;  // the value may be an element that moves
    // At or beyond the end no element has to move, so this is a plain set, which also fills a gap
    // with nulls; Append comes through here.
    if (index >= elements_.GetCount()) {
        SetAt(index, held);
        return;
    }
    elements_.InsertAt(index, held);
}

void PDFArray::RemoveAt(int32_t index)
{
    if (index >= 0 && index < elements_.GetCount())
        elements_.RemoveAt(index);
}

PDFDict::PDFDict(int32_t) {}

// Binary search over the sorted keys; insertAt is written only on a miss. With keys A, C and E,
// looking for D visits C, then E, and ends with lo = 2, the place between them that keeps the
// order.
int32_t PDFDict::Search(PDFName key, int32_t& insertAt) const
{
    int32_t lo = 0;
    int32_t hi = keys_.GetCount() - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const PDFName here = keys_[mid];
        if (here == key)
            return mid;
        // A name of another table with the same text is the same key.
        const int32_t order = PDFComplexObjectLocal::CompareNames(key, here);
        if (order == 0)
            return mid;
        if (order < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    insertAt = lo;
    return -1;
}

int32_t PDFDict::Find(PDFName key) const
{
    int32_t insertAt = 0;
    return Search(key, insertAt);
}

int32_t PDFDict::IndexOf(PDFName key) const
{
    const int32_t position = Find(key);
    if (position < 0)
        HLRaise(IndexError, nullptr, PDFStream::kSource, 200);
    return position;
}

PDFObj PDFDict::Get(PDFName key) const
{
    const int32_t position = Find(key);
    return position < 0 ? PDFObj() : values_[position];
}

PDFObj& PDFDict::Lookup(PDFName key)
{
    int32_t insertAt = 0;
    int32_t position = Search(key, insertAt);
    if (position < 0) {
        // Both arrays take the insertion at the same position, otherwise later keys would pair
        // with the wrong values.
        keys_.InsertAt(insertAt, key);
        values_.InsertAt(insertAt, PDFObj());
        position = insertAt;
    }
    return values_.ElementAt(position);
}

void PDFDict::Set(PDFName key, const PDFObj& value)
{
    if (value.GetKind() == kPDFNull) {
        RemoveKey(key);
        return;
    }
    const PDFObj held = value;  // the value may be one of this dictionary's
    Lookup(key) = held;
}

void PDFDict::RemoveKey(PDFName key)
{
    const int32_t position = Find(key);
    if (position >= 0)
        RemoveAt(position);
}

void PDFDict::Remove(PDFName key)
{
    RemoveAt(IndexOf(key));
}

void PDFDict::RemoveAt(int32_t position)
{
    keys_.RemoveAt(position);
    values_.RemoveAt(position);
}

void PDFDict::RemoveIndices(const HLArray<int32_t>& positions)
{
    // The whole list is checked before the first removal, so a bad or repeated position leaves the
    // dictionary unchanged.
    for (int32_t i = 0; i < positions.GetCount(); ++i) {
        if ((i > 0 && positions[i] <= positions[i - 1]) || positions[i] < 0 || positions[i] >= GetCount())
            HLRaise(IndexError, nullptr, PDFStream::kSource, 250);
    }
    // Removed from the highest position down, since a removal shifts the entries above it: for 1
    // and 3, taking out 3 first leaves 1 where it was.
    for (int32_t i = positions.GetCount() - 1; i >= 0; --i)
        RemoveAt(positions[i]);
}

PDFName PDFDict::GetKeyAt(int32_t position) const
{
    return keys_[position];
}

PDFObj PDFDict::GetValueAt(int32_t position) const
{
    return values_[position];
}

void PDFDict::SetValueAt(int32_t position, const PDFObj& value)
{
    const PDFObj held = value;
    // The key exists, so nothing is inserted. Unlike in Set, a null value is stored and the entry
    // stays, which keeps the positions of a running iteration valid.
    Lookup(GetKeyAt(position)) = held;
}

void PDFDict::SetKeyAt(int32_t, PDFName)
{
    HLRaise(UndefProc, nullptr, PDFStream::kSource, 280);
}

PDFName PDFDict::FindKeyOf(const PDFObj& value) const
{
    for (int32_t i = 0; i < GetCount(); ++i) {
        if (value.IsEqual(values_[i]))
            return keys_[i];
    }
    return nullptr;
}

PDFStream::~PDFStream()
{
    HLStream* source = source_;
    source_ = nullptr;
    if (source)
        source->Release();
    // A document that is gone or resetting is not touched: the value may outlive it.
    if (dict_.IsRef() && PDFDoc::IsLive(dict_.GetDoc(false))) {
        // An exception leaving a destructor would end the program, so it has to stop here.
        try {
            dict_.GetDoc(false)->DeleteObject(dict_.GetRefObjNum());
        } catch (...) {
            // A document that cannot delete the object keeps it; the body goes all the same.
        }
    }
}

void PDFStream::Init(HLStream* source, bool adopt, int64_t start, bool encoded, const PDFObj& dict, const PDFObj&,
                     int32_t, bool copyToMemory)
{
    if (dict.GetType() != kPDFDictionary)
        PDFRaiseError(kPDFErrExpectedDict, "pdfErrExpectedDict", kSource, 400);
    if (!source)
        HLRaise(ArgErr, nullptr, kSource, 410);
    HLStream* data = source;
    if (!copyToMemory) {
        if (!adopt)
            source->AddRef();
    } else {
        const PDFName length = PDFPredefinedName(kPDFName_Length);
        const bool hasLength = dict.HasKey(length);
        // A present Length copies exactly that many bytes, 0 none; only without one does the
        // copy run to the end of the source.
        const int64_t n = hasLength ? dict.GetInt(length, 0) : 0;
        HLBuffer* buffer = new HLBuffer();
        // With -1 the copy begins at the current position and leaves the source after the copied
        // bytes; for another start the old position is put back, on failure too.
        const bool restore = start != -1;
        const int64_t remembered = restore ? source->Tell() : 0;
        try {
            buffer->SetMode(3);
            if (restore)
                source->Seek(start, 0);
            // A count of 0 tells HLCopyStream to run to the end, so a Length of 0 must skip the
            // call.
            if (!hasLength)
                HLCopyStream(source, buffer, 0, 1024);
            else if (n > 0)
                HLCopyStream(source, buffer, n, 1024);
            buffer->Seek(0, 0);
            if (restore)
                source->Seek(remembered, 0);
        } catch (...) {
            buffer->Release();
            if (restore)
                source->Seek(remembered, 0);
            if (adopt)
                source->Release();
            throw;
        }
        if (adopt)
            source->Release();
        data = buffer;
        start = 0;
    }
    dict_ = dict;
    // The old source goes only after the new one is counted and stored, so handing in the stream
    // already held does not destroy it.
    HLStream* old = source_;
    source_ = data;
    if (old)
        old->Release();
    start_ = start;
    encoded_ = encoded;
    madeInMemory_ = copyToMemory;
}

void PDFStream::SetData(HLStream* source, bool adopt, bool encoded)
{
    if (!source)
        HLRaise(ArgErr, nullptr, kSource, 500);
    if (!adopt)
        source->AddRef();
    HLStream* old = source_;
    source_ = source;
    if (old)
        old->Release();
    start_ = 0;
    encoded_ = encoded;
    madeInMemory_ = true;
    // The entry lets GetData take its bytes from an image file; left in place, that file could
    // stand in for the new data.
    if (dict_.GetType() == kPDFDictionary)
        dict_.RemoveKey(PDFPredefinedName(kPDFName__HL_PIXMAP));
}
