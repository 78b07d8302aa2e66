// Opening a PDF file: the header, startxref, the cross-reference tables and streams with their
// trailers and the chain of older sections, the objects of object streams, and the repair scan
// that rebuilds the table from the objects themselves. Every number a file gives (offsets,
// counts, widths, object numbers) is checked before it is used, and every chain the file could
// close into a loop (Prev, object streams) is remembered while it is followed.
#include <algorithm>
#include <cstring>
#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLFilter.h"
#include "HLIO/HLStream.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFPageTree.h"

namespace PDFDocXRefLocal {

// The end of the file is searched for "startxref" this far back.
constexpr int32_t kStartXRefWindow = 1232;
constexpr int32_t kStartXRefLength = 9;
constexpr int32_t kMinObjectLimit = 100000;
constexpr int32_t kMaxVersionLength = 100;
constexpr int32_t kMaxFieldWidth = 8;
constexpr int32_t kMaxObjectStreamNesting = 32;

[[noreturn]] void Raise(int32_t number, const char* message, int32_t line)
{
    PDFRaiseError(number, message, PDFDoc::kSource, line);
}

bool IsKeyword(const PDFObj& value, int32_t predefined)
{
    return value.GetKind() == kPDFName && !value.GetNameFlag() && value.GetName() == PDFPredefinedName(predefined);
}

PDFName Key(int32_t predefined)
{
    return PDFPredefinedName(predefined);
}

int64_t SourceSize(HLStream* source)
{
    const int64_t here = source->Tell();
    source->Seek(0, kHLSeekFromEnd);
    const int64_t size = source->Tell();
    source->Seek(here, kHLSeekStart);
    return size;
}

// A decimal offset text: digits only, below 2^63.
int64_t ParseOffset(const HLString& text)
{
    const char* digits = text.GetCString();
    const int32_t n = text.GetLength();
    if (n < 1)
        Raise(kPDFErrSyntax, "Bad offset", 1000);
    uint64_t value = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            Raise(kPDFErrSyntax, "Bad offset", 1000);
        const uint64_t digit = static_cast<uint64_t>(digits[i] - '0');
        if (value > (static_cast<uint64_t>(INT64_MAX) - digit) / 10)
            Raise(kPDFErrSyntax, "Bad offset", 1000);
        value = value * 10 + digit;
    }
    return static_cast<int64_t>(value);
}

// Seeks to an offset the file gives; false when it lies outside the source.
bool SeekTo(HLStream* source, int64_t offset, int64_t size)
{
    if (offset < 0 || offset > size)
        return false;
    source->Seek(offset, kHLSeekStart);
    return true;
}

bool ReadsIntegerThenObj(PDFDoc& doc, HLStream* source)
{
    PDFObj number;
    PDFObj generation;
    PDFObj keyword;
    bool found = false;
    doc.ReadObject(number, source, false, &found);
    if (!found || number.GetKind() != kPDFInteger)
        return false;
    doc.ReadObject(generation, source, false, &found);
    if (!found || generation.GetKind() != kPDFInteger)
        return false;
    doc.ReadObject(keyword, source, false, &found);
    return found && IsKeyword(keyword, kPDFName_obj);
}

// Releases a stream at the end of the scope.
struct StreamHolder
{
    HLStream* stream = nullptr;
    ~StreamHolder()
    {
        if (stream)
            stream->Release();
    }
};

}  // namespace PDFDocXRefLocal

void PDFDoc::Open(HLStream* source, bool adopt, bool loadAll, bool repair)
{
    using namespace PDFDocXRefLocal;
    Reset();
    SetSource(source, adopt);
    catalog_ = 0;
    prevSections_ = 0;
    lastSectionOffset_ = 0;
    sectionOffsets_.clear();
    loadingStreams_.clear();
    if (!source)
        HLRaise(ArgErr, nullptr, kSource, 1010);
    const int64_t size = SourceSize(source);
    objectLimit_ = static_cast<int32_t>(std::min<int64_t>(kMaxObjectNumber + 1, std::max<int64_t>(kMinObjectLimit, size)));
    if (repair)
        RebuildXRef(source);
    else
        ReadStructure(source, loadAll);
    LinkFreeEntries();
    modified_ = false;
}

void PDFDoc::ReadStructure(HLStream* source, bool loadAll)
{
    using namespace PDFDocXRefLocal;
    source->Seek(0, kHLSeekStart);
    char header[5];
    uint32_t got = 0;
    source->Read(header, 5, &got);
    if (got < 5)
        Raise(kPDFErrRead, "Read error while trying to read %PDF", 1100);
    if (std::memcmp(header, "%PDF-", 5) != 0)
        Raise(kPDFErrNoHeader, "No %PDF", 1110);
    std::string version;
    while (version.size() < static_cast<size_t>(kMaxVersionLength)) {
        uint8_t b = 0;
        source->Read(&b, 1, &got);
        if (got < 1 || b == '\t' || b == '\n' || b == '\r' || b == ' ')
            break;
        version += static_cast<char>(b);
    }
    version_ = HLString(version.data(), static_cast<int32_t>(version.size())).Trim();

    catalog_ = 0;
    // The end of the file at once, searched from its last possible place backwards.
    const int64_t size = SourceSize(source);
    const int64_t tailLength = std::min<int64_t>(size, kStartXRefWindow);
    std::vector<char> tail(static_cast<size_t>(tailLength));
    source->Seek(size - tailLength, kHLSeekStart);
    got = 0;
    if (tailLength > 0)
        source->Read(tail.data(), static_cast<uint32_t>(tailLength), &got);
    if (got < tailLength)
        Raise(kPDFErrRead, "Read error while searching startxref", 1120);
    int64_t found = -1;
    // A file shorter than the window is searched down to its first byte.
    for (int32_t k = 1; k <= kStartXRefWindow - kStartXRefLength && found < 0; ++k) {
        const int64_t at = tailLength - k - kStartXRefLength;
        if (at < 0)
            break;
        if (std::memcmp(tail.data() + at, "startxref", kStartXRefLength) == 0)
            found = size - tailLength + at;
    }
    if (found < 0)
        Raise(kPDFErrNoStartXRef, "startxref not found", 1130);
    source->Seek(found + kStartXRefLength, kHLSeekStart);
    PDFObj token;
    ReadToken(source, token, kPDFTokenAny, true, true);
    lastSectionOffset_ = ParseOffset(token.GetString());
    prevSections_ = 0;
    EnterSection(lastSectionOffset_);
    if (!SeekTo(source, lastSectionOffset_, size))
        Raise(kPDFErrSyntax, "Expected either xref keyword or XRef stream object", 1140);
    ReadXRefSection(source);
    SetupEncryption();
    if (loadAll) {
        for (int32_t i = 1; i < GetObjectCount(); ++i)
            GetObject(i);
        SetSource(nullptr, false);
    }
}

void PDFDoc::ReadXRefSection(HLStream* source)
{
    using namespace PDFDocXRefLocal;
    PDFObj first;
    ReadObject(first, source, true);
    if (IsKeyword(first, kPDFName_xref)) {
        ReadXRefTable(source);
        return;
    }
    const char* message = "Expected either xref keyword or XRef stream object";
    if (first.GetKind() != kPDFInteger)
        Raise(kPDFErrSyntax, message, 1200);
    PDFObj generation;
    PDFObj keyword;
    ReadObject(generation, source, true);
    if (generation.GetKind() != kPDFInteger)
        Raise(kPDFErrSyntax, message, 1210);
    ReadObject(keyword, source, true);
    if (!IsKeyword(keyword, kPDFName_obj))
        Raise(kPDFErrSyntax, message, 1220);
    ReadXRefStream(source);
}

void PDFDoc::ReadXRefTable(HLStream* source)
{
    using namespace PDFDocXRefLocal;
    const int64_t size = SourceSize(source);
    // Older tables are read in this loop, not by recursion, so a long chain needs no stack.
    for (;;) {
        for (;;) {
            PDFObj item;
            ReadObject(item, source, true);
            if (IsKeyword(item, kPDFName_trailer))
                break;
            const int64_t first = item.GetInt();
            PDFObj countValue;
            ReadObject(countValue, source, true);
            const int64_t count = countValue.GetInt();
            CheckSubsection(first, count);
            for (int64_t i = 0; i < count; ++i) {
                PDFObj offsetToken;
                PDFObj generationValue;
                PDFObj type;
                ReadToken(source, offsetToken, kPDFTokenAny, true, true);
                const int64_t offset = ParseOffset(offsetToken.GetString());
                ReadObject(generationValue, source, true);
                const int32_t generation = generationValue.GetInt();
                ReadObject(type, source, true);
                const int32_t t = static_cast<int32_t>(first + i);
                EnsureReadEntry(t);
                PDFObjectEntry& entry = table_[t];
                if (entry.flags & kPDFEntryDefined)
                    continue;
                entry.offset = offset;
                entry.generation = t == 0 ? 65535 : generation;
                if (t == 0 || IsKeyword(type, kPDFName_f))
                    entry.flags |= kPDFEntryFree;
                else if (IsKeyword(type, kPDFName_n))
                    entry.flags |= kPDFEntryInFile;
                else
                    Raise(kPDFErrSyntax, "Bad entry in xref table", 1300);
                entry.flags |= kPDFEntryDefined;
            }
        }
        PDFObj trailer;
        ReadObject(trailer, source, true);
        if (trailer.GetKind() != kPDFDictionary)
            Raise(kPDFErrExpectedDict, "pdfErrExpectedDict", 1310);
        if (prevSections_ == 0)
            TakeTrailerValues(trailer);
        const int64_t prev = PrevOffset(trailer);
        if (prev < 0)
            return;
        EnterSection(prev);
        PDFObj keyword;
        bool found = false;
        if (SeekTo(source, prev, size))
            ReadObject(keyword, source, false, &found);
        if (!found || !IsKeyword(keyword, kPDFName_xref))
            Raise(kPDFErrSyntax, "Expected xref keyword position pointed to by Prev", 1320);
        ++prevSections_;
    }
}

void PDFDoc::ReadXRefStream(HLStream* source)
{
    using namespace PDFDocXRefLocal;
    const int64_t size = SourceSize(source);
    for (;;) {
        PDFObj value;
        ReadObject(value, source, true);
        if (value.GetKind() == kPDFDictionary)
            ReadStreamPart(value, source, PDFObj(value), false, false);
        if (value.GetKind() != kPDFStream || !value.Get(Key(kPDFName_Type)).IsName(Key(kPDFName_XRef)))
            Raise(kPDFErrSyntax, "XRef stream expected", 1400);
        ReadXRefStreamRows(value);
        const PDFObj dict = value.GetStreamDict();
        if (prevSections_ == 0)
            TakeTrailerValues(dict);
        const int64_t prev = PrevOffset(dict);
        if (prev < 0)
            return;
        EnterSection(prev);
        if (!SeekTo(source, prev, size) || !ReadsIntegerThenObj(*this, source))
            Raise(kPDFErrSyntax, "Indirect object expected at position pointed to by Prev", 1410);
        ++prevSections_;
    }
}

void PDFDoc::ReadXRefStreamRows(const PDFObj& stream)
{
    using namespace PDFDocXRefLocal;
    std::vector<int64_t> index;
    const PDFObj indexValue = stream.Get(Key(kPDFName_Index));
    if (indexValue.IsNull()) {
        index.push_back(0);
        index.push_back(stream.Get(Key(kPDFName_Size)).GetInt());
    } else {
        const PDFObj array = indexValue.Resolve();
        for (int32_t i = 0; i < array.GetArraySize(); ++i)
            index.push_back(array.GetAt(i).GetInt());
    }
    if (index.size() % 2)
        HLRaise(IndexError, "Index", kSource, 1500);
    // Every pair is checked before a row is read.
    for (size_t p = 0; p < index.size(); p += 2)
        CheckSubsection(index[p], index[p + 1]);
    const PDFObj wValue = PDFGetRequiredEntry(stream, Key(kPDFName_W), kPDFArray).Resolve();
    std::vector<int32_t> widths;
    int64_t rowLength = 0;
    for (int32_t i = 0; i < wValue.GetArraySize(); ++i) {
        const int32_t width = wValue.GetAt(i).GetInt();
        if (width < 0 || width > kMaxFieldWidth)
            Raise(kPDFErrSyntax, "Bad W entry", 1510);
        widths.push_back(width);
        rowLength += width;
    }
    if (rowLength == 0)
        Raise(kPDFErrSyntax, "Bad W entry", 1510);
    StreamHolder data;
    data.stream = stream.GetStreamData(2, 0);
    if (!data.stream)
        Raise(kPDFErrSyntax, "XRef stream expected", 1520);
    std::vector<uint8_t> row(static_cast<size_t>(rowLength));
    uint64_t fields[3] = {0, 0, 0};
    for (size_t p = 0; p < index.size(); p += 2) {
        for (int64_t i = 0; i < index[p + 1]; ++i) {
            uint32_t got = 0;
            data.stream->Read(row.data(), static_cast<uint32_t>(rowLength), &got);
            // A short last row ends the rows.
            if (got < static_cast<uint32_t>(rowLength))
                return;
            const int32_t t = static_cast<int32_t>(index[p] + i);
            EnsureReadEntry(t);
            if (widths.size() < 3)
                HLRaise(IndexError, "W", kSource, 1530);
            const uint8_t* at = row.data();
            for (size_t f = 0; f < 3; ++f) {
                uint64_t field = 0;
                for (int32_t b = 0; b < widths[f]; ++b)
                    field = (field << 8) | *at++;
                fields[f] = field;
            }
            const uint64_t type = widths[0] == 0 ? 1 : fields[0];
            PDFObjectEntry& entry = table_[t];
            if ((entry.flags & kPDFEntryDefined) || type > 2)
                continue;
            if (type == 2) {
                CheckObjectNumber(static_cast<int64_t>(std::min<uint64_t>(fields[1], INT64_MAX)), 1);
                if (fields[2] > static_cast<uint64_t>(INT64_MAX))
                    Raise(kPDFErrSyntax, "Bad offset", 1540);
                entry.offset = static_cast<int64_t>(fields[2]);
                entry.generation = 0;
                entry.objectStream = static_cast<int32_t>(fields[1]);
                entry.flags |= kPDFEntryInFile | kPDFEntryDefined;
                continue;
            }
            if (type == 1 && fields[1] > static_cast<uint64_t>(INT64_MAX))
                Raise(kPDFErrSyntax, "Bad offset", 1540);
            entry.offset = static_cast<int64_t>(fields[1]);
            entry.generation = static_cast<int32_t>(fields[2]);
            entry.flags |= (type == 0 ? kPDFEntryFree : kPDFEntryInFile) | kPDFEntryDefined;
        }
    }
}

void PDFDoc::TakeTrailerValues(const PDFObj& trailer)
{
    const PDFObj root = trailer.Get(PDFDocXRefLocal::Key(kPDFName_Root));
    if (!root.IsRef())
        PDFDocXRefLocal::Raise(kPDFErrInvalidObj, "pdfErrInvalidObj", 1600);
    catalog_ = root.GetRefObjNum();
    info_ = trailer.Get(PDFDocXRefLocal::Key(kPDFName_Info));
    encrypt_ = trailer.Get(PDFDocXRefLocal::Key(kPDFName_Encrypt));
    for (PDFObj* value : {&info_, &encrypt_}) {
        if (!value->IsRef() && !value->Resolve().IsNull())
            *value = value->Clone(false, false);
    }
    id_ = trailer.Get(PDFDocXRefLocal::Key(kPDFName_ID)).Clone(false, true);
}

int64_t PDFDoc::PrevOffset(const PDFObj& trailer)
{
    const PDFObj prev = trailer.Get(PDFDocXRefLocal::Key(kPDFName_Prev)).Resolve();
    if (prev.GetKind() != kPDFInteger)
        return -1;
    const int64_t offset = prev.GetInt();
    return offset < 0 ? INT64_MAX : offset;
}

void PDFDoc::EnterSection(int64_t offset)
{
    if (!sectionOffsets_.insert(offset).second)
        PDFDocXRefLocal::Raise(kPDFErrSyntax, "Cross-reference loop", 1700);
}

void PDFDoc::CheckObjectNumber(int64_t number, int64_t minimum) const
{
    if (number < minimum || number >= objectLimit_) {
        HLString text;
        text.Format("Object number %lld out of range", static_cast<long long>(number));
        PDFDocXRefLocal::Raise(kPDFErrSyntax, text.GetCString(), 1800);
    }
}

void PDFDoc::CheckSubsection(int64_t first, int64_t count) const
{
    if (first < 0 || count < 0)
        CheckObjectNumber(first < 0 ? first : count);
    if (count > 0)
        CheckObjectNumber(first + count - 1);
}

void PDFDoc::EnsureReadEntry(int64_t number)
{
    CheckObjectNumber(number);
    EnsureEntry(static_cast<int32_t>(number));
}

void PDFDoc::LoadObjectStream(int32_t number)
{
    using namespace PDFDocXRefLocal;
    if (std::find(loadingStreams_.begin(), loadingStreams_.end(), number) != loadingStreams_.end()) {
        HLString text;
        text.Format("Object stream %d contains itself", number);
        Raise(kPDFErrSyntax, text.GetCString(), 1900);
    }
    // An object read from an object stream is never a stream, so an object stream said to lie in
    // one cannot be read; a chain of them would otherwise be followed down the stack.
    const PDFObjectEntry& own = EntryAt(number);
    if (!(own.flags & kPDFEntryInMemory) && (own.flags & kPDFEntryInFile) && own.objectStream >= 1) {
        HLString text;
        text.Format("Object stream %d contains itself", number);
        Raise(kPDFErrSyntax, own.objectStream == number ? text.GetCString() : "Type is not ObjStm", 1905);
    }
    // Lengths held in further object streams nest loads too.
    if (loadingStreams_.size() >= static_cast<size_t>(kMaxObjectStreamNesting))
        Raise(kPDFErrSyntax, "Object streams nested too deeply", 1907);
    loadingStreams_.push_back(number);
    struct Leave
    {
        std::vector<int32_t>& list;
        ~Leave() { list.pop_back(); }
    } leave{loadingStreams_};

    const PDFObj stream = GetObject(number);
    if (stream.GetKind() != kPDFStream || !stream.Get(Key(kPDFName_Type)).IsName(Key(kPDFName_ObjStm)))
        Raise(kPDFErrSyntax, "Type is not ObjStm", 1910);
    const int32_t count = PDFGetRequiredEntry(stream, Key(kPDFName_N), kPDFInteger).GetInt();
    const int32_t first = PDFGetRequiredEntry(stream, Key(kPDFName_First), kPDFInteger).GetInt();
    if (count < 0 || first < 0)
        Raise(kPDFErrSyntax, "Invalid ObjStm", 1920);
    HLObjectPtr<HLSeekableStream> data(new HLSeekableStream(), true);
    HLStream* decoded = stream.GetStreamData(2, 0);
    if (!decoded)
        Raise(kPDFErrSyntax, "Invalid ObjStm", 1930);
    data->SetStream(decoded, true);
    // The pairs as the data give them: the list grows with what is read, not with N.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (int32_t i = 0; i < count; ++i) {
        PDFObj objectNumber;
        PDFObj offset;
        bool found = false;
        ReadObject(objectNumber, data.GetPtr(), false, &found);
        if (found)
            ReadObject(offset, data.GetPtr(), false, &found);
        if (!found)
            Raise(kPDFErrSyntax, "Invalid ObjStm", 1940);
        pairs.emplace_back(objectNumber.GetInt(), offset.GetInt());
    }
    char skipped[512];
    for (const auto& [objectNumber, offset] : pairs) {
        const int64_t target = static_cast<int64_t>(offset) + first;
        while (data->Tell() < target) {
            const int64_t rest = target - data->Tell();
            const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(rest, sizeof skipped));
            uint32_t got = 0;
            data->Read(skipped, n, &got);
            if (got == 0)
                Raise(kPDFErrSyntax, "Invalid ObjStm", 1950);
        }
        PDFObj value;
        ReadObject(value, data.GetPtr(), true);
        const PDFObjectEntry& entry = EntryAt(objectNumber);
        // A number a newer section placed elsewhere, or one already in memory, keeps its value.
        if (objectNumber < 1 || !(entry.flags & kPDFEntryInFile) || (entry.flags & kPDFEntryInMemory) ||
            entry.objectStream != number)
            continue;
        AddObject(value, objectNumber, 0);
    }
}

bool PDFDoc::NextRepairObject(HLStream* source, PDFObj& out)
{
    try {
        bool found = false;
        ReadObject(out, source, false, &found);
        return found;
    } catch (const HLError&) {
        return false;
    }
}

void PDFDoc::RebuildXRef(HLStream* source)
{
    using namespace PDFDocXRefLocal;
    source->Seek(0, kHLSeekStart);
    SetSource(source, false);
    version_ = HLString("1.4");
    catalog_ = 0;
    int32_t window[2] = {0, 0};
    int32_t pending = 0;
    PDFObj item;
    while (NextRepairObject(source, item)) {
        if (IsKeyword(item, kPDFName_obj)) {
            if (pending != 2)
                Raise(kPDFErrSyntax, "Unexpected obj keyword", 2000);
            pending = 0;
            const int32_t n = window[0];
            const int32_t g = window[1];
            CheckObjectNumber(n, 1);
            PDFObj value;
            try {
                ReadObjectWithStream(value, source, true);
            } catch (const HLError&) {
                // A damaged last object ends the scan.
                return;
            }
            if (n >= GetObjectCount()) {
                const int32_t old = GetObjectCount();
                EnsureEntry(n);
                for (int32_t i = old; i < n; ++i)
                    table_[i].flags |= kPDFEntryFree;
            }
            AddObject(value, n, g);
            if (catalog_ == 0 && value.GetKind() == kPDFDictionary &&
                value.Get(Key(kPDFName_Type)).IsName(Key(kPDFName_Catalog)))
                catalog_ = n;
        } else if (IsKeyword(item, kPDFName_xref)) {
            PDFObj first;
            PDFObj count;
            if (!NextRepairObject(source, first) || !NextRepairObject(source, count))
                return;
            const int64_t lines = count.GetKind() == kPDFInteger ? count.GetInt() : 0;
            for (int64_t i = 0; i < 3 * lines; ++i) {
                PDFObj dropped;
                if (!NextRepairObject(source, dropped))
                    return;
            }
        } else if (IsKeyword(item, kPDFName_startxref)) {
            PDFObj dropped;
            if (!NextRepairObject(source, dropped))
                return;
        } else if (IsKeyword(item, kPDFName_trailer)) {
            PDFObj trailer;
            if (!NextRepairObject(source, trailer))
                return;
            if (trailer.GetKind() == kPDFDictionary) {
                const PDFObj root = trailer.Get(Key(kPDFName_Root));
                if (root.IsRef())
                    catalog_ = root.GetRefObjNum();
                info_ = trailer.Get(Key(kPDFName_Info));
                encrypt_ = trailer.Get(Key(kPDFName_Encrypt));
            }
        } else if (IsKeyword(item, kPDFName_endobj)) {
            continue;
        } else {
            if (item.GetKind() != kPDFInteger || pending == 2)
                Raise(kPDFErrSyntax, nullptr, 2010);
            window[pending++] = item.GetInt();
        }
    }
}
