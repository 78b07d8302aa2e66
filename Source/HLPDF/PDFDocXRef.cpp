// Opening a PDF file: the header, startxref, the cross-reference tables and streams with their
// trailers and the chain of older sections (of either kind), the objects of object streams, and
// the repair scan that rebuilds the table from the objects themselves and those of the object
// streams it finds. Every number a file gives (offsets, counts, widths, object numbers) is
// checked before it is used, and every chain the file could close into a loop (Prev, object
// streams) is remembered while it is followed.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFilter.h"
#include "HLIO/HLStream.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFFilterChains.h"
#include "HLPDF/PDFPageHelpers.h"
#include "HLPDF/PDFPageTree.h"
#include "HLPDF/PDFStreamHelpers.h"
#include "HLTools/HLDebug.h"

namespace PDFDocXRefLocal {

// The end of the file is searched for "startxref" this far back.
constexpr int32_t kStartXRefWindow = 1232;
constexpr int32_t kStartXRefLength = 9;
constexpr int32_t kMinObjectLimit = 100000;
constexpr int32_t kMaxVersionLength = 100;
constexpr int32_t kMaxFieldWidth = 8;
constexpr int32_t kMaxObjectStreamNesting = 32;
// The debug channel "PDF internal".
constexpr int32_t kDebugChannelPDF = 7;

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

// What begins at the source's position: the keyword "xref" (a table follows, table set) or an
// object header (a cross-reference stream follows); false for anything else. The end of the data
// is the parser's error when eofIsError is set, else false.
bool ReadSectionStart(PDFDoc& doc, HLStream* source, bool eofIsError, bool& table)
{
    PDFObj first;
    PDFObj generation;
    PDFObj keyword;
    bool found = false;
    doc.ReadObject(first, source, eofIsError, &found);
    table = found && IsKeyword(first, kPDFName_xref);
    if (!found || table || first.GetKind() != kPDFInteger)
        return table;
    doc.ReadObject(generation, source, eofIsError, &found);
    if (!found || generation.GetKind() != kPDFInteger)
        return false;
    doc.ReadObject(keyword, source, eofIsError, &found);
    return found && IsKeyword(keyword, kPDFName_obj);
}

// A line of a classic table as writers write it: ten digits of offset, a blank, five of
// generation, a blank, "n" or "f" and a line end of one or two bytes, read at once. False (the
// source where it was) for any other form, which the lexer reads.
bool ReadTableLine(HLStream* source, int64_t& offset, int32_t& generation, char& type)
{
    constexpr uint32_t kLine = 20;
    const auto blank = [](char c) { return c == ' ' || c == '\r' || c == '\n'; };
    const int64_t from = source->Tell();
    // The line end before the line, which the lexer left.
    char line[kLine];
    uint32_t got = 0;
    source->Read(line, kLine, &got);
    uint32_t lead = 0;
    while (lead < 2 && lead < got && blank(line[lead]))
        ++lead;
    const int64_t at = from + lead;
    if (lead > 0) {
        source->Seek(at, kHLSeekStart);
        source->Read(line, kLine, &got);
    }
    const auto number = [&line](int32_t from, int32_t digits, int64_t& value) {
        value = 0;
        for (int32_t i = from; i < from + digits; ++i) {
            if (line[i] < '0' || line[i] > '9')
                return false;
            value = value * 10 + (line[i] - '0');
        }
        return true;
    };
    int64_t g = 0;
    if (got < kLine - 1 || !number(0, 10, offset) || line[10] != ' ' || !number(11, 5, g) || line[16] != ' ' ||
        (line[17] != 'n' && line[17] != 'f') || !blank(line[18])) {
        source->Seek(from, kHLSeekStart);
        return false;
    }
    // A line end of one byte: the last byte read begins what follows.
    if (got == kLine && !blank(line[19]))
        source->Seek(at + kLine - 1, kHLSeekStart);
    generation = static_cast<int32_t>(g);
    type = line[17];
    return true;
}

// Where the repair scan met a stream whose Length is a reference: the end of its dictionary,
// the number of the length object and the stream's generation.
struct IndirectLength
{
    int64_t dictEnd = 0;
    int32_t number = 0;
    int32_t generation = 0;
};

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

// The decoded data of an object stream, read once from start to end as they are decoded: only
// the last bytes are kept, so that the parser can give back what it read ahead and an object
// may begin a little before where the one ahead of it ended. Reads stop at an end that the
// reader of the objects moves on. Holding the data costs a few kilobytes, whatever they hold.
class DecodedReader : public HLStreamImplemented
{
public:
    static constexpr size_t kKeep = 256;
    static constexpr size_t kChunk = 16384;

    // Delivering more than most decoded bytes is an error.
    DecodedReader(HLStream* decoded, int64_t most) : decoded_(decoded), most_(most) {}

    void Read(void* buffer, uint32_t count, uint32_t* countRead) override
    {
        uint8_t* out = static_cast<uint8_t*>(buffer);
        uint32_t done = 0;
        while (done < count && position_ < end_ && Fetch()) {
            const int64_t held = start_ + static_cast<int64_t>(bytes_.size()) - position_;
            const size_t n = static_cast<size_t>(std::min<int64_t>({count - done, held, end_ - position_}));
            std::memcpy(out + done, bytes_.data() + (position_ - start_), n);
            done += static_cast<uint32_t>(n);
            position_ += static_cast<int64_t>(n);
        }
        if (countRead)
            *countRead = done;
    }
    // From the start or relative; a position past what is held is reached by reading on.
    void Seek(int64_t offset, int32_t origin) override
    {
        if (origin != kHLSeekStart && origin != kHLSeekRelative)
            HLRaise(UndefProc, nullptr, PDFDoc::kSource, 1960);
        position_ = std::max<int64_t>((origin == kHLSeekStart ? 0 : position_) + offset, 0);
    }
    int64_t Tell() override { return position_; }
    // Whether the bytes at the position are still there to be read.
    bool CanReach(int64_t position) const { return position >= start_; }
    // Whether the data end before the position, which may be the end itself; decodes up to it.
    bool EndsBefore(int64_t position)
    {
        if (position <= start_)
            return false;
        const int64_t at = position_;
        position_ = position - 1;
        const bool held = Fetch();
        position_ = at;
        return !held;
    }
    void SetEnd(int64_t end) { end_ = end; }
    // Reads to the end of the data; their size.
    int64_t ReadToEnd()
    {
        end_ = INT64_MAX;
        while (!ended_) {
            position_ = start_ + static_cast<int64_t>(bytes_.size());
            Fetch();
        }
        return start_ + static_cast<int64_t>(bytes_.size());
    }

private:
    // Makes the byte at the position held; false at the end of the data.
    bool Fetch()
    {
        if (position_ < start_)
            HLRaise(IndexError, "ObjStm", PDFDoc::kSource, 1965);
        while (position_ >= start_ + static_cast<int64_t>(bytes_.size())) {
            if (ended_)
                return false;
            const size_t drop = bytes_.size() > kKeep ? bytes_.size() - kKeep : 0;
            bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(drop));
            start_ += static_cast<int64_t>(drop);
            const uint32_t got = PDFReadAppend(decoded_, bytes_, static_cast<uint32_t>(kChunk));
            ended_ = got == 0;
            delivered_ += got;
            if (delivered_ > most_)
                HLRaise(FormatErr, "ObjStm: output limit exceeded", PDFDoc::kSource, 1935);
        }
        return true;
    }

    HLStream* decoded_;
    int64_t most_;
    std::vector<uint8_t> bytes_;
    // The position of the first byte held.
    int64_t start_ = 0;
    int64_t position_ = 0;
    int64_t end_ = INT64_MAX;
    int64_t delivered_ = 0;
    bool ended_ = false;
};

// The encoded size a stream's dictionary gives; 0 when it gives none.
int64_t EncodedLength(const PDFObj& stream)
{
    const PDFObj length = stream.Get(Key(kPDFName_Length)).Resolve();
    return length.GetKind() == kPDFInteger ? std::max<int64_t>(length.GetInt(), 0) : 0;
}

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
    hybridOffsets_.clear();
    trailerCount_ = 0;
    loadingStreams_.clear();
    if (!source)
        HLRaise(ArgErr, nullptr, kSource, 1010);
    const int64_t size = SourceSize(source);
    objectLimit_ = static_cast<int32_t>(std::min<int64_t>(kMaxObjectNumber + 1, std::max<int64_t>(kMinObjectLimit, size)));
    // Half of what the source may expand to, as any decoder's output may, leaves the other
    // half to everything else that reading it holds.
    objectStreamBudget_ = PDFDecodeLimit(size) / 2;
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
    FreeUnlistedEntries();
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
    const int64_t size = SourceSize(source);
    bool table = false;
    if (!ReadSectionStart(*this, source, true, table))
        Raise(kPDFErrSyntax, "Expected either xref keyword or XRef stream object", 1200);
    // Older sections are read in this loop, not by recursion, so a long chain needs no stack. A
    // Prev may lead to either kind: an update written as a table behind a file whose sections
    // are streams is read like any other.
    for (;;) {
        const int64_t prev = table ? ReadXRefTable(source) : ReadXRefStream(source);
        if (prev < 0)
            return;
        EnterSection(prev);
        const bool fromTable = table;
        if (!SeekTo(source, prev, size) || !ReadSectionStart(*this, source, false, table)) {
            if (fromTable)
                Raise(kPDFErrSyntax, "Expected xref keyword position pointed to by Prev", 1320);
            Raise(kPDFErrSyntax, "Indirect object expected at position pointed to by Prev", 1410);
        }
        ++prevSections_;
    }
}

int64_t PDFDoc::ReadXRefTable(HLStream* source)
{
    using namespace PDFDocXRefLocal;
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
            int64_t offset = 0;
            int32_t generation = 0;
            char type = 0;
            if (!ReadTableLine(source, offset, generation, type)) {
                PDFObj offsetToken;
                PDFObj generationValue;
                PDFObj typeValue;
                ReadToken(source, offsetToken, kPDFTokenAny, true, true);
                offset = ParseOffset(offsetToken.GetString());
                ReadObject(generationValue, source, true);
                generation = generationValue.GetInt();
                ReadObject(typeValue, source, true);
                type = IsKeyword(typeValue, kPDFName_f) ? 'f' : IsKeyword(typeValue, kPDFName_n) ? 'n' : 0;
            }
            const int32_t t = static_cast<int32_t>(first + i);
            EnsureReadEntry(t);
            PDFObjectEntry& entry = table_.Writable(t);
            if (entry.flags & kPDFEntryDefined)
                continue;
            entry.offset = offset;
            entry.generation = t == 0 ? 65535 : generation;
            if (t == 0 || type == 'f')
                entry.flags |= kPDFEntryFree;
            else if (type == 'n')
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
    if (prevSections_ == 0) {
        TakeTrailerValues(trailer);
        CountToSize(trailer, source);
    }
    ReadHybridXRefStream(trailer, source);
    return PrevOffset(trailer);
}

void PDFDoc::ReadHybridXRefStream(const PDFObj& trailer, HLStream* source)
{
    using namespace PDFDocXRefLocal;
    // The cross-reference stream a table's trailer names lists what the table leaves out for
    // readers of tables alone (objects in object streams). Its rows complete the section, after
    // the table's own lines, so those win; its own trailer keys and Prev mean nothing here.
    const PDFObj at = trailer.Get(GetName("XRefStm")).Resolve();
    if (at.GetKind() != kPDFInteger)
        return;
    const int64_t offset = at.GetInt();
    // Several sections may name one stream; its rows are read once.
    if (!hybridOffsets_.insert(offset).second)
        return;
    try {
        bool table = false;
        if (!SeekTo(source, offset, SourceSize(source)) || !ReadSectionStart(*this, source, false, table) || table)
            Raise(kPDFErrSyntax, "XRef stream expected", 1330);
        ReadXRefStreamRows(ReadXRefStreamObject(source));
    } catch (const HLError& error) {
        // The table alone still describes a file for readers of tables, as it did before.
        HLDebugPrintf(kDebugChannelPDF, "XRefStm at %lld not read (%s), the table alone is used\n",
                      static_cast<long long>(offset), error.GetDetail());
    }
}

void PDFDoc::CountToSize(const PDFObj& trailer, HLStream* source)
{
    using namespace PDFDocXRefLocal;
    const PDFObj size = trailer.Get(Key(kPDFName_Size)).Resolve();
    if (size.GetKind() == kPDFInteger)
        trailerCount_ = static_cast<int32_t>(std::min<int64_t>({size.GetInt(), SourceSize(source), objectLimit_}));
}

void PDFDoc::FreeUnlistedEntries()
{
    // The numbers below Size may be in use where no section read here lists them, so new
    // objects are numbered behind them; no section names them, so they are free, and they take
    // no memory until one is written. Size counts only up to what the file could hold.
    GrowTable(trailerCount_, kPDFEntryFree | kPDFEntryDefined);
    // So is a number below a later subsection that no section names: nothing is there to read
    // or to write.
    table_.SetFlagsWhereAbsent(kPDFEntryDefined, kPDFEntryFree);
}

PDFObj PDFDoc::ReadXRefStreamObject(HLStream* source)
{
    using namespace PDFDocXRefLocal;
    PDFObj value;
    ReadObject(value, source, true);
    if (value.GetKind() == kPDFDictionary)
        ReadStreamPart(value, source, PDFObj(value), false, false);
    if (value.GetKind() != kPDFStream || !value.Get(Key(kPDFName_Type)).IsName(Key(kPDFName_XRef)))
        Raise(kPDFErrSyntax, "XRef stream expected", 1400);
    return value;
}

int64_t PDFDoc::ReadXRefStream(HLStream* source)
{
    const PDFObj value = ReadXRefStreamObject(source);
    ReadXRefStreamRows(value);
    const PDFObj dict = value.GetStreamDict();
    if (prevSections_ == 0)
        TakeTrailerValues(dict);
    return PrevOffset(dict);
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
            if ((table_[t].flags & kPDFEntryDefined) || type > 2)
                continue;
            PDFObjectEntry& entry = table_.Writable(t);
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
    TakeTrailerEntries(trailer, false);
}

void PDFDoc::TakeTrailerEntries(const PDFObj& trailer, bool repair)
{
    using namespace PDFDocXRefLocal;
    // A dictionary held directly is kept as a copy of its own.
    const auto own = [](const PDFObj& value) {
        return !value.IsRef() && !value.Resolve().IsNull() ? value.Clone(false, false) : value;
    };
    info_ = own(trailer.Get(Key(kPDFName_Info)));
    // Every trailer of an encrypted file names its Encrypt dictionary: one that names none does
    // not make the file plain.
    const PDFObj encrypt = trailer.Get(Key(kPDFName_Encrypt));
    if (!repair || !encrypt.IsNull())
        encrypt_ = own(encrypt);
    const PDFObj id = trailer.Get(Key(kPDFName_ID));
    if (!repair || !id.IsNull())
        id_ = id.Clone(false, true);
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
    // A stream read once has given all it holds: an entry it lacks reads as null without
    // decoding it again.
    if (readObjectStreams_.count(number))
        return;
    // A stream that could not be read fails again the same way: decoding and parsing it anew
    // would give the same answer.
    const auto failed = failedObjectStreams_.find(number);
    if (failed != failedObjectStreams_.end())
        throw HLError(failed->second);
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

    // The values of a load that fails are released, and what they took goes back to the budget;
    // what the loads nested in it kept stays taken.
    const int64_t budget = objectStreamBudget_;
    const int64_t kept = keptObjectStreamCharge_;
    try {
        const PDFObj stream = GetObject(number);
        ReadObjectStream(
            number, stream,
            [this, number](int32_t objectNumber) {
                const PDFObjectEntry& entry = EntryAt(objectNumber);
                // A number a newer section placed elsewhere, or one already in memory, keeps its
                // value.
                return objectNumber >= 1 && (entry.flags & kPDFEntryInFile) && !(entry.flags & kPDFEntryInMemory) &&
                       entry.objectStream == number;
            },
            [this](int32_t objectNumber, const PDFObj& value) { AddObject(value, objectNumber, 0); });
    } catch (const HLError& error) {
        objectStreamBudget_ = budget - (keptObjectStreamCharge_ - kept);
        // What the file holds is remembered; a load nested in another may have failed for the
        // chain it was reached through, so only a load of its own is.
        const int32_t code = error.GetCode();
        if ((code == PDFError || code == FormatErr) && loadingStreams_.size() == 1)
            failedObjectStreams_.emplace(number, error);
        throw;
    }
    keptObjectStreamCharge_ = kept + (budget - objectStreamBudget_);
    readObjectStreams_.insert(number);
}

void PDFDoc::ReadObjectStream(int32_t number, const PDFObj& stream, const std::function<bool(int32_t)>& wanted,
                              const std::function<void(int32_t, const PDFObj&)>& store)
{
    using namespace PDFDocXRefLocal;
    if (stream.GetKind() != kPDFStream || !stream.Get(Key(kPDFName_Type)).IsName(Key(kPDFName_ObjStm)))
        Raise(kPDFErrSyntax, "Type is not ObjStm", 1910);
    const int32_t count = PDFGetRequiredEntry(stream, Key(kPDFName_N), kPDFInteger).GetInt();
    const int32_t first = PDFGetRequiredEntry(stream, Key(kPDFName_First), kPDFInteger).GetInt();
    if (count < 0 || first < 0)
        Raise(kPDFErrSyntax, "Invalid ObjStm", 1920);
    // The decoded data are bounded by the stream's stored size as every decoder's are, and read
    // once, as they are decoded, for all the objects they give.
    StreamHolder decoded;
    decoded.stream = stream.GetStreamData(2, 0);
    if (!decoded.stream)
        Raise(kPDFErrSyntax, "Invalid ObjStm", 1930);
    const int64_t most = PDFDecodeLimit(EncodedLength(stream));
    HLObjectPtr<DecodedReader> data(new DecodedReader(decoded.stream, most), true);
    // The values parsed from the data are charged to the document's budget.
    struct Charging
    {
        bool& flag;
        const bool was;
        explicit Charging(bool& on) : flag(on), was(on) { flag = true; }
        ~Charging() { flag = was; }
    } charging(chargingValues_);
    // The pairs as the data give them: the list grows with what is read, not with N.
    std::vector<std::pair<int32_t, int64_t>> pairs;
    for (int32_t i = 0; i < count; ++i) {
        PDFObj objectNumber;
        PDFObj offset;
        bool found = false;
        ReadObject(objectNumber, data.GetPtr(), false, &found);
        if (found)
            ReadObject(offset, data.GetPtr(), false, &found);
        if (!found)
            Raise(kPDFErrSyntax, "Invalid ObjStm", 1940);
        pairs.emplace_back(objectNumber.GetInt(), static_cast<int64_t>(offset.GetInt()) + first);
    }
    // Everything about the stream as a whole is checked before any object is stored, so that
    // every access to one of its objects gets the same answer; what the pairs alone tell, before
    // any object is parsed: an offset past what the data may hold is never reached.
    std::vector<int64_t> starts;
    for (const auto& [objectNumber, start] : pairs) {
        if (start < first || start > most)
            Raise(kPDFErrSyntax, "Invalid ObjStm", 1950);
        starts.push_back(start);
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    // The pairs of the objects wanted, in the order of their data.
    std::vector<size_t> order;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const int32_t objectNumber = pairs[i].first;
        // A number no table can hold is passed over before anything uses it.
        if (objectNumber < 1 || objectNumber >= objectLimit_) {
            HLDebugPrintf(kDebugChannelPDF, "ObjStm %d: object number %d out of range, passed over\n", number,
                          objectNumber);
            continue;
        }
        if (wanted(objectNumber))
            order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&pairs](size_t a, size_t b) { return pairs[a].second < pairs[b].second; });
    std::vector<std::pair<int32_t, PDFObj>> objects;
    for (size_t k = 0; k < order.size(); ++k) {
        const auto [objectNumber, start] = pairs[order[k]];
        // Several numbers at one place are one object, read once; each number gets a copy.
        if (k > 0 && pairs[order[k - 1]].second == start) {
            objects.emplace_back(objectNumber, objects.back().second.Clone(true, true));
            continue;
        }
        // Each object is read on its own, through a window up to where the next one begins: a
        // damaged one cannot take its neighbours with it, and reads as null, as the standard
        // treats an object that cannot be read.
        const auto next = std::upper_bound(starts.begin(), starts.end(), start);
        // Data that end before an object's offset make the stream unreadable as a whole: the
        // objects behind it are not parsed to learn it.
        if (data->CanReach(start) && data->EndsBefore(start))
            Raise(kPDFErrSyntax, "Invalid ObjStm", 1950);
        PDFObj value;
        try {
            if (!data->CanReach(start))
                Raise(kPDFErrSyntax, "the data before it were read already", 1955);
            data->Seek(start, kHLSeekStart);
            data->SetEnd(next == starts.end() ? INT64_MAX : *next);
            ReadObject(value, data.GetPtr(), true);
        } catch (const HLError& error) {
            // The data could not be decoded, or their values took the budget: the stream as a
            // whole cannot be read.
            if (error.GetCode() != PDFError)
                throw;
            HLDebugPrintf(kDebugChannelPDF, "ObjStm %d: object %d cannot be read (%s), taken as null\n", number,
                          objectNumber, error.GetDetail());
            value = PDFObj();
        }
        data->SetEnd(INT64_MAX);
        objects.emplace_back(objectNumber, value);
    }
    const int64_t size = data->ReadToEnd();
    if (!starts.empty() && starts.back() > size)
        Raise(kPDFErrSyntax, "Invalid ObjStm", 1950);
    for (const auto& [objectNumber, value] : objects)
        store(objectNumber, value);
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

bool PDFDoc::SkipRepairTable(HLStream* source, std::deque<PDFObj>& next)
{
    using namespace PDFDocXRefLocal;
    // The last two items read, for an object header that begins where a short table ends.
    PDFObj last[2];
    int64_t items = 0;
    bool haveFirst = false;
    PDFObj item;
    while (NextRepairObject(source, item)) {
        if (IsKeyword(item, kPDFName_trailer) || IsKeyword(item, kPDFName_xref) ||
            IsKeyword(item, kPDFName_startxref)) {
            next.push_back(item);
            return true;
        }
        if (IsKeyword(item, kPDFName_obj)) {
            next.push_back(last[0]);
            next.push_back(last[1]);
            next.push_back(item);
            return true;
        }
        last[0] = last[1];
        last[1] = item;
        // The rows of the subsection are passed over whatever they hold.
        if (items > 0) {
            --items;
            continue;
        }
        // A subsection header: its first number, then its count of rows of three items.
        if (item.GetKind() != kPDFInteger) {
            next.push_back(item);
            return true;
        }
        haveFirst = !haveFirst;
        if (!haveFirst)
            items = 3 * static_cast<int64_t>(std::max(item.GetInt(), 0));
    }
    return false;
}

void PDFDoc::TakeRepairTrailer(const PDFObj& trailer)
{
    using namespace PDFDocXRefLocal;
    const PDFObj root = trailer.Get(Key(kPDFName_Root));
    if (root.IsRef())
        catalog_ = root.GetRefObjNum();
    TakeTrailerEntries(trailer, true);
}

void PDFDoc::RebuildXRef(HLStream* source)
{
    using namespace PDFDocXRefLocal;
    source->Seek(0, kHLSeekStart);
    SetSource(source, false);
    version_ = HLString("1.4");
    catalog_ = 0;
    int32_t typedCatalog = 0;
    // The object streams met, in the order of the file.
    std::vector<int32_t> objectStreams;
    const auto keepObject = [&](const PDFObj& value, int32_t n, int32_t g) {
        if (n >= GetObjectCount())
            GrowTable(n + 1, kPDFEntryFree);
        AddObject(value, n, g);
        if (typedCatalog == 0 && value.GetKind() == kPDFDictionary &&
            value.Get(Key(kPDFName_Type)).IsName(Key(kPDFName_Catalog)))
            typedCatalog = n;
    };
    // Items given back to the scan after a table.
    std::deque<PDFObj> next;
    const auto nextItem = [&](PDFObj& out) {
        if (next.empty())
            return NextRepairObject(source, out);
        out = next.front();
        next.pop_front();
        return true;
    };
    // The streams with an indirect Length, measured while the length object may still be
    // unknown.
    std::map<int32_t, IndirectLength> measured;
    const auto stray = [&](const PDFObj& value) {
        HLDebugPrintf(kDebugChannelPDF, "Repair: stray %s before position %lld passed over\n",
                      IsKeyword(value, kPDFName_obj) ? "obj keyword" : PDFObj::GetTypeName(value.GetKind()),
                      static_cast<long long>(source->Tell()));
    };
    int32_t window[2] = {0, 0};
    int32_t pending = 0;
    PDFObj item;
    bool scanning = true;
    while (scanning && nextItem(item)) {
        if (IsKeyword(item, kPDFName_obj)) {
            // An "obj" without its number and generation is a stray value like any other.
            if (pending != 2) {
                stray(item);
                pending = 0;
                continue;
            }
            pending = 0;
            const int32_t n = window[0];
            const int32_t g = window[1];
            PDFObj value;
            IndirectLength length;
            try {
                ReadObject(value, source, true);
                length.dictEnd = source->Tell();
                if (value.GetKind() == kPDFDictionary) {
                    const PDFObj given = value.Get(Key(kPDFName_Length));
                    length.number = given.IsRef() ? given.GetRefObjNum() : 0;
                    ReadStreamPart(value, source, PDFObj(value), true, true);
                }
            } catch (const HLError& error) {
                if (error.GetCode() != PDFError)
                    break;
                // A damaged object is lost alone (its number keeps an earlier object, else reads
                // as null) and the scan goes on after it to the next object header.
                HLDebugPrintf(kDebugChannelPDF, "Repair: object %d cannot be read (%s), passed over\n", n,
                              error.GetDetail());
                continue;
            }
            // Read all the same, so that the scan goes on after its data.
            if (n < 1 || n >= objectLimit_) {
                HLDebugPrintf(kDebugChannelPDF, "Repair: object number %d out of range, passed over\n", n);
                continue;
            }
            keepObject(value, n, g);
            // Only the last object of a number counts.
            measured.erase(n);
            if (value.GetKind() == kPDFStream && length.number > 0) {
                length.generation = g;
                measured[n] = length;
            }
            if (value.GetKind() == kPDFStream) {
                const PDFObj type = value.Get(Key(kPDFName_Type));
                if (type.IsName(Key(kPDFName_ObjStm)))
                    objectStreams.push_back(n);
                else if (type.IsName(Key(kPDFName_XRef)))
                    // A cross-reference stream's dictionary is the trailer of its section.
                    TakeRepairTrailer(value.GetStreamDict());
            }
        } else if (IsKeyword(item, kPDFName_xref)) {
            scanning = SkipRepairTable(source, next);
        } else if (IsKeyword(item, kPDFName_startxref)) {
            PDFObj dropped;
            scanning = nextItem(dropped);
        } else if (IsKeyword(item, kPDFName_trailer)) {
            PDFObj trailer;
            scanning = nextItem(trailer);
            if (scanning && trailer.GetKind() == kPDFDictionary)
                TakeRepairTrailer(trailer);
        } else if (IsKeyword(item, kPDFName_endobj)) {
            continue;
        } else if (item.GetKind() == kPDFInteger) {
            // Of a run of integers the last two may be the next object's header.
            if (pending == 2) {
                window[0] = window[1];
                pending = 1;
            }
            window[pending++] = item.GetInt();
        } else {
            // A value outside any object, such as the body of an object whose header a comment
            // swallowed ("%%EOF1 0 obj"), is passed over up to the next object header.
            stray(item);
            pending = 0;
        }
    }
    // The file is deciphered as the normal road deciphers it: the security handler is set up from
    // the Encrypt and ID the trailers name, and each object found is deciphered as an object read
    // from its offset is; an object stream's data, so its objects, through its stream.
    SetupEncryption();
    std::vector<bool> direct(static_cast<size_t>(GetObjectCount()));
    for (int32_t n = 1; n < GetObjectCount(); ++n) {
        if (!TestEntryFlags(n, kPDFEntryInMemory))
            continue;
        direct[static_cast<size_t>(n)] = true;
        PDFObj value = EntryAt(n).value;
        DecryptObject(value, n, EntryAt(n).generation);
    }
    // What is enciphered under a password not given cannot be read, nor checked: the document
    // opens unreadable, as on the normal road, and what reads it says why.
    if (!IsReadable())
        return;
    // A length object that lands on the stream's end is taken in place of the measured length,
    // which cannot tell data ending in CR or LF from the line end; whether an object stream was
    // read again.
    const auto takeKnownLengths = [&] {
        bool objectStreamChanged = false;
        for (auto at = measured.begin(); at != measured.end();) {
            const auto& [n, length] = *at;
            const PDFObj given = GetObject(length.number);
            if (given.GetKind() != kPDFInteger) {
                ++at;
                continue;
            }
            const PDFObj old = GetObject(n);
            PDFObj dict = old.GetKind() == kPDFStream ? old.GetStreamDict() : PDFObj();
            if (dict.GetKind() == kPDFDictionary && dict.GetInt(Key(kPDFName_Length), -1) != given.GetInt()) {
                dict.Set(Key(kPDFName_Length), given);
                source->Seek(length.dictEnd, kHLSeekStart);
                PDFObj value;
                ReadStreamPart(value, source, dict, true, true);
                // The dictionary is the one deciphered already; the data keep their cipher.
                const PDFObj cipher = static_cast<const PDFStream*>(old.GetBody(true))->GetCryptRef();
                if (cipher.IsRef())
                    value.SetCryptRef(cipher);
                keepObject(value, n, length.generation);
                objectStreamChanged |= value.Get(Key(kPDFName_Type)).IsName(Key(kPDFName_ObjStm));
            }
            at = measured.erase(at);
        }
        return objectStreamChanged;
    };
    // The lengths the objects found directly give, then, once the object streams have given
    // theirs, the others: every object the scan can know is known by then. An object stream
    // whose length only another object stream gives is read again with it.
    takeKnownLengths();
    RepairObjectStreams(objectStreams, direct, keepObject);
    if (takeKnownLengths())
        RepairObjectStreams(objectStreams, direct, keepObject);
    // The catalog a trailer names, else the first one found by its type.
    if (catalog_ == 0 || GetObject(catalog_).GetKind() != kPDFDictionary)
        catalog_ = typedCatalog;
    // A repair that kept no page lost the document: that is no success.
    if (catalog_ == 0)
        Raise(kPDFErrMissingObject, "Repair found no document catalog", 2020);
    HLArray<PDFObj> pages;
    PDFGetPages(this, pages);
    if (pages.GetCount() == 0)
        Raise(kPDFErrMissingObject, "Repair found no pages", 2030);
}

void PDFDoc::RepairObjectStreams(const std::vector<int32_t>& objectStreams, const std::vector<bool>& direct,
                                 const std::function<void(const PDFObj&, int32_t, int32_t)>& keepObject)
{
    using namespace PDFDocXRefLocal;
    // What the scan found directly wins over the objects of the streams; among those, a later
    // stream wins over an earlier one, as a later object of the file does.
    // A stream met again later in the file is read where it was last met, as what it then was.
    std::vector<int32_t> lastMet;
    std::unordered_set<int32_t> seen;
    for (auto stream = objectStreams.rbegin(); stream != objectStreams.rend(); ++stream)
        if (seen.insert(*stream).second)
            lastMet.push_back(*stream);
    std::reverse(lastMet.begin(), lastMet.end());
    for (const int32_t number : lastMet) {
        try {
            ReadObjectStream(
                number, GetObject(number),
                [&](int32_t n) { return n >= static_cast<int32_t>(direct.size()) || !direct[static_cast<size_t>(n)]; },
                [&](int32_t n, const PDFObj& value) { keepObject(value, n, 0); });
        } catch (const HLError& error) {
            // A stream that cannot be read gives none of its objects.
            HLDebugPrintf(kDebugChannelPDF, "Repair: object stream %d skipped (%s)\n", number, error.GetDetail());
        }
    }
}
