// The writing half of the PDF document: one object as PDF syntax (compact or indented), and the
// whole document as a complete file or as an incremental update behind the file it was read from.
// Every object of a file goes through WriteObject; the file structure around the objects is one
// classic cross-reference table, the trailer and the end marker. No object streams and no
// cross-reference streams are written, and a complete file leaves out those of the file read.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLRandom.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFilter.h"
#include "HLIO/HLStream.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFFilterChains.h"
#include "HLSystem/Platform/HLPlatform.h"

namespace PDFWriterLocal {

// The blanks written in place of a Length that is known only after the stream's data.
constexpr const char kPlaceholder[] = "             ";
constexpr uint32_t kPlaceholderSize = sizeof kPlaceholder - 1;

constexpr char kHex[] = "0123456789abcdef";

// The seed of the generator of a file's second identifier. Fixed, so that every save of one
// document writes the same bytes (ISO 32000-1, 14.4 would have it change on each update; files
// that are compared byte for byte after saving rely on it staying).
constexpr int32_t kIDSeed = 1;

void Put(HLStream* stream, const char* text)
{
    stream->Write(text, static_cast<uint32_t>(std::strlen(text)), nullptr);
}

void Put(HLStream* stream, const std::string& text)
{
    stream->Write(text.data(), static_cast<uint32_t>(text.size()), nullptr);
}

// printf-style text in the C locale.
void PutFormat(HLStream* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PutFormat(HLStream* stream, const char* format, ...)
{
    char buffer[96];
    va_list arguments;
    va_start(arguments, format);
    int n = HLPlatform::FormatV(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (n < 0)
        n = 0;
    if (n >= static_cast<int>(sizeof buffer))
        n = static_cast<int>(sizeof buffer) - 1;
    stream->Write(buffer, static_cast<uint32_t>(n), nullptr);
}

// The real as a 32-bit float with the decimals it was read with (p - 1), else "%f", without
// trailing zeros or a bare trailing point; zero of either sign writes "0".
std::string FormatReal(float value, int32_t precision)
{
    std::string text;
    if (value < 0) {
        text = "-";
        value = -value;
    }
    if (value == 0)
        value = 0;  // negative zero
    char buffer[96];
    if (precision >= 1)
        HLPlatform::Format(buffer, sizeof buffer, "%.*f", precision - 1, static_cast<double>(value));
    else
        HLPlatform::Format(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return text + HLString(buffer).TrimZeros().GetCString();
}

// "/" (with the name flag) and the first 126 bytes of the name, delimiters, "#" and bytes
// outside 0x21 .. 0x7E as "#xx".
std::string FormatName(const PDFObj& object)
{
    std::string text = object.GetNameFlag() ? "/" : "";
    const PDFName name = object.GetName();
    const size_t length = name ? strnlen(name, 126) : 0;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t c = static_cast<uint8_t>(name[i]);
        if (c < 0x21 || c > 0x7E || std::strchr("#%()/<>[]{}", c)) {
            text += '#';
            text += kHex[c >> 4];
            text += kHex[c & 15];
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

std::string FormatHexString(const uint8_t* bytes, int32_t count)
{
    std::string text = "<";
    for (int32_t i = 0; i < count; ++i) {
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 15];
    }
    return text + ">";
}

std::string FormatLiteralString(const uint8_t* bytes, int32_t count, bool escapeNul)
{
    std::string text = "(";
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t c = bytes[i];
        switch (c) {
        case '(':
        case ')':
        case '\\':
            text += '\\';
            text += static_cast<char>(c);
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\t':
            text += "\\t";
            break;
        case 0:
            if (escapeNul)
                text += "\\000";
            else
                text += '\0';
            break;
        default:
            text += static_cast<char>(c);
        }
    }
    return text + ")";
}

// Restores the object being written when a write ends, also by an error.
class WritingObject
{
public:
    explicit WritingObject(int32_t& field) : field_(field) {}
    ~WritingObject() { field_ = -1; }
    WritingObject(const WritingObject&) = delete;
    WritingObject& operator=(const WritingObject&) = delete;

private:
    int32_t& field_;
};

}  // namespace PDFWriterLocal

bool PDFObjNeedsDelimiter(const PDFObj& object, bool atEnd)
{
    switch (object.GetKind()) {
    case kPDFName:
        return atEnd;
    case kPDFString:
    case kPDFDictionary:
    case kPDFArray:
        return false;
    default:
        return true;
    }
}

void PDFDoc::WriteObject(HLStream* stream, const PDFObj& object, bool compact, int32_t level, int32_t options)
{
    using namespace PDFWriterLocal;
    switch (object.GetKind()) {
    case kPDFNull:
        Put(stream, "null");
        break;
    case kPDFInteger:
        PutFormat(stream, "%d", object.GetInt());
        break;
    case kPDFBoolean:
        Put(stream, object.GetBool() ? "true" : "false");
        break;
    case kPDFReference:
        PutFormat(stream, "%d %d R", object.GetRefObjNum(), object.GetRefGeneration());
        break;
    case kPDFReal:
        Put(stream, FormatReal(static_cast<float>(object.GetReal()), object.GetPrecision()));
        break;
    case kPDFName:
        Put(stream, FormatName(object));
        break;
    case kPDFString:
        WriteString(stream, object, options);
        break;
    case kPDFArray: {
        Put(stream, "[");
        const int32_t count = object.GetArraySize();
        PDFObj previous;
        for (int32_t i = 0; i < count; ++i) {
            const PDFObj element = object.GetAt(i);
            if (!compact || (i > 0 && PDFObjNeedsDelimiter(previous, true) && PDFObjNeedsDelimiter(element, false)))
                Put(stream, " ");
            WriteObject(stream, element, compact, level, options);
            previous = element;
        }
        Put(stream, "]");
        break;
    }
    case kPDFDictionary:
        WriteDictionary(stream, object, compact, level, options, nullptr, nullptr);
        break;
    case kPDFStream:
        WriteStreamPart(stream, object, compact, level, options);
        break;
    default:
        break;
    }
}

void PDFDoc::WriteString(HLStream* stream, const PDFObj& object, int32_t options)
{
    using namespace PDFWriterLocal;
    HLArray<uint8_t> bytes = object.GetStringData();
    if (HLFilter* cipher = WriteCipher(PDFObj(), false)) {
        HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
        try {
            cipher->SetStream(buffer.GetPtr(), false);
            cipher->Write(bytes.GetConstData(), static_cast<uint32_t>(bytes.GetCount()), nullptr);
            cipher->Flush();
        } catch (...) {
            cipher->Release();
            throw;
        }
        cipher->Release();
        bytes = buffer->GetArray();
    }
    if (object.IsHexString())
        Put(stream, FormatHexString(bytes.GetConstData(), bytes.GetCount()));
    else
        Put(stream, FormatLiteralString(bytes.GetConstData(), bytes.GetCount(), (options & PDFWriteEscapeNul) != 0));
}

bool PDFDoc::LengthNeedsPlaceholder(const PDFObj& streamObject, const PDFObj& length, int32_t options)
{
    if (encryptOnWrite_)
        return true;
    if (length.GetKind() == kPDFInteger && length.GetInt() == -1)
        return true;
    const PDFObj dict = streamObject.GetStreamDict();
    // The pixel rows of an image file replace the stored data, so their length is known only
    // once written. The key sorts after Length, so the dictionary is asked, not the entries met.
    if ((options & PDFWritePixMaps) && dict.HasKey(PDFPredefinedName(kPDFName__HL_PIXMAP)))
        return true;
    // Data deciphered on the way out are not as long as those stored (AES adds an IV and pads to
    // a block), and plain data held in memory are as long as their encoding turns out.
    const PDFStream* body = static_cast<const PDFStream*>(streamObject.GetBody(true));
    if (body->GetCryptRef().GetDoc(false))
        return true;
    if (!body->IsEncoded() && !PDFGetImageKey(dict, PDFPredefinedName(kPDFName_Filter), false).IsNull())
        return true;
    // A length object written already (numbered below its stream) can no longer be given the
    // true value: the stream carries it directly.
    if (length.IsRef() && objectBeingWritten_ >= 0 && length.GetRefObjNum() <= objectBeingWritten_) {
        const PDFObj target = GetObject(length.GetRefObjNum());
        return target.GetKind() == kPDFInteger && target.GetInt() == -1;
    }
    return false;
}

void PDFDoc::WriteDictionary(HLStream* stream, const PDFObj& dict, bool compact, int32_t level, int32_t options,
                             const PDFObj* streamObject, int64_t* placeholder)
{
    using namespace PDFWriterLocal;
    // Taken per call: the predefined slots are emptied when the global names are reset.
    const PDFName values = PDFPredefinedName(kPDFName__HL_VALUES);
    const PDFName map = PDFPredefinedName(kPDFName__HL_MAP);
    const PDFName dctQuality = PDFPredefinedName(kPDFName__HL_DCTQUALITY);
    const PDFName processed = PDFPredefinedName(kPDFName__HL_PROCESSED);
    const PDFName pixMap = PDFPredefinedName(kPDFName__HL_PIXMAP);
    const PDFName lengthKey = PDFPredefinedName(kPDFName_Length);
    Put(stream, compact ? "<<" : "<<\n");
    for (int32_t position = dict.GetFirstKeyPos(); dict.IsValidKeyPos(position);
         position = dict.GetNextKeyPos(position)) {
        const PDFName key = dict.GetKeyAt(position);
        if (key == values || key == map || key == dctQuality || key == processed)
            continue;
        if (key == pixMap && !(options & PDFWritePixMaps))
            continue;
        const PDFObj value = dict.GetValueAt(position);
        const bool asPlaceholder =
            streamObject && key == lengthKey && LengthNeedsPlaceholder(*streamObject, value, options);
        if (!compact)
            PDFWriteTabs(stream, level + 1);
        WriteObject(stream, PDFObj::MakeName(key, true), compact, level + 1, options);
        if (!compact || asPlaceholder || PDFObjNeedsDelimiter(value, false))
            Put(stream, " ");
        if (asPlaceholder) {
            *placeholder = stream->Tell();
            stream->Write(kPlaceholder, kPlaceholderSize, nullptr);
        } else {
            WriteObject(stream, value, compact, level + 1, options);
        }
        if (!compact)
            Put(stream, "\n");
    }
    if (!compact)
        PDFWriteTabs(stream, level);
    Put(stream, ">>");
}

void PDFDoc::WriteStreamPart(HLStream* stream, const PDFObj& object, bool compact, int32_t level, int32_t options)
{
    using namespace PDFWriterLocal;
    if (!object.GetBody(false))
        PDFRaiseError(kPDFErrBadParm, "pdfErrBadParm", kSource, 600);
    const PDFObj dict = object.GetStreamDict();
    int64_t placeholder = -1;
    WriteDictionary(stream, dict, compact, level, options, &object, &placeholder);
    Put(stream, compact ? "stream\r\n" : "\nstream\r\n");
    const int64_t start = stream->Tell();
    HLFilter* cipher = WriteCipher(dict, true);
    try {
        HLStream* output = stream;
        if (cipher) {
            cipher->SetStream(stream, false);
            output = cipher;
        }
        object.WriteStreamData(output, true, (options & PDFWritePixMaps) ? PDFStream::kDataPixMap : 0);
        if (cipher)
            cipher->Flush();
    } catch (...) {
        if (cipher)
            cipher->Release();
        throw;
    }
    if (cipher)
        cipher->Release();
    const int64_t length = stream->Tell() - start;
    Put(stream, "\r\nendstream");
    if (placeholder >= 0) {
        const int64_t end = stream->Tell();
        stream->Seek(placeholder, kHLSeekStart);
        PutFormat(stream, "%lld", static_cast<long long>(length));
        stream->Seek(end, kHLSeekStart);
        return;
    }
    const PDFObj lengthValue = dict.Get(PDFPredefinedName(kPDFName_Length));
    if (!lengthValue.IsRef())
        return;
    const int32_t number = lengthValue.GetRefObjNum();
    const PDFObj target = GetObject(number);
    if (target.GetKind() != kPDFInteger || target.GetInt() != -1)
        return;
    PDFObj patched;
    NewInt(patched, false, static_cast<int32_t>(length));
    SetObject(patched, number);
    // An incremental update written now or later carries the true value.
    SetModified(number, true);
}

HLFilter* PDFDoc::WriteCipher(const PDFObj& streamDict, bool streamVariant)
{
    if (!encryptOnWrite_ || objectBeingWritten_ < 0)
        return nullptr;
    if (streamVariant) {
        // Readers leave cross-reference streams, and metadata that the Encrypt dictionary keeps
        // in the clear, as they are.
        const PDFName type = streamDict.GetName(PDFPredefinedName(kPDFName_Type), nullptr);
        if (type == PDFPredefinedName(kPDFName_XRef))
            return nullptr;
        if (type == PDFPredefinedName(kPDFName_Metadata) && encrypt_.GetType() == kPDFDictionary &&
            !encrypt_.GetBool(PDFPredefinedName(kPDFName_EncryptMetadata), true))
            return nullptr;
    }
    return GetCryptFilter(objectBeingWritten_, EntryAt(objectBeingWritten_).generation, streamVariant, false);
}

void PDFDoc::Write(HLStream* stream, int32_t options)
{
    using namespace PDFWriterLocal;
    if (!stream)
        HLRaise(PtrInvalid, nullptr, kSource, 800);
    // Stream data still read from the source would interleave with the positions written.
    if (stream == source_)
        HLRaise(ArgErr, "the document's own source", kSource, 801);
    const bool incremental = (options & PDFWriteIncremental) && lastSectionOffset_ != 0;
    const bool keepModified = (options & PDFWriteKeepModified) != 0;
    if (info_.GetKind() == kPDFDictionary) {
        const PDFObj reference = AddObject(info_, 0, 0);
        SetModified(reference.GetRefObjNum(), true);
        info_ = reference;
    }
    if (!incremental)
        PutFormat(stream, "%s-%s\n", "%PDF", version_.GetCString());
    static const uint8_t kBinaryComment[7] = {'%', 0xE2, 0xE3, 0xCF, 0xD3, '\r', '\n'};
    stream->Write(kBinaryComment, sizeof kBinaryComment, nullptr);
    LinkFreeEntries();
    if (!incremental) {
        for (int32_t i = 0; i < GetObjectCount(); ++i)
            GetObject(i);
    }
    int32_t count = GetObjectCount();
    std::vector<uint8_t> dropped =
        incremental ? std::vector<uint8_t>(static_cast<size_t>(count), 0) : SupersededStructure(count);
    // A number the file placed where nothing holds an object (an object stream that lacks it)
    // names no object: it is listed free rather than written as a null object.
    for (int32_t i = 1; !incremental && i < count; ++i) {
        const uint32_t flags = EntryAt(i).flags;
        if ((flags & kPDFEntryInFile) && !(flags & (kPDFEntryInMemory | kPDFEntryFree)))
            dropped[i] = 1;
    }
    // A complete file's table ends at its last object: the free numbers behind it are not
    // written, so that what is written grows with the objects, not with the numbers a file named.
    while (!incremental && count > 1 && ((EntryAt(count - 1).flags & kPDFEntryFree) || dropped[count - 1]))
        --count;
    std::vector<int64_t> offsets(static_cast<size_t>(count), 0);
    std::vector<uint8_t> listed(static_cast<size_t>(count), 0);
    {
        WritingObject writing(objectBeingWritten_);
        for (int32_t i = 0; i < count; ++i) {
            const PDFObjectEntry& entry = EntryAt(i);
            if (incremental && !(entry.flags & kPDFEntryModified))
                continue;
            listed[i] = 1;
            if (!(entry.flags & kPDFEntryFree) && !dropped[i]) {
                // A modified object not read yet is read now rather than written as null.
                const PDFObj value = (entry.flags & kPDFEntryInMemory) ? entry.value : GetObject(i);
                offsets[i] = stream->Tell();
                PutFormat(stream, "%d %d obj", i, EntryAt(i).generation);
                const bool compact = compactWriting_;
                if (!compact || PDFObjNeedsDelimiter(value, false))
                    Put(stream, compact ? " " : "\n");
                objectBeingWritten_ = i;
                objectLabel_ = HLString();
                WriteObject(stream, value, compact, 0, options);
                if (!compact || PDFObjNeedsDelimiter(value, true))
                    Put(stream, compact ? " " : "\n");
                Put(stream, "endobj\n");
            }
            if (!keepModified)
                ClearEntryFlags(i, kPDFEntryModified);
        }
    }
    // The free numbers left out of a complete file are written all the same, as free.
    if (!keepModified) {
        for (int32_t i = count; i < GetObjectCount(); ++i)
            ClearEntryFlags(i, kPDFEntryModified);
    }
    // The free entries chained as in the table, with the dropped ones among them.
    std::vector<int32_t> nextFree(static_cast<size_t>(count), 0);
    for (int32_t i = count - 1, next = 0; i >= 0; --i) {
        nextFree[i] = next;
        if (i > 0 && ((EntryAt(i).flags & kPDFEntryFree) || dropped[i]))
            next = i;
    }
    const int64_t xref = stream->Tell();
    Put(stream, "xref\r\n");
    for (int32_t i = 0; i < count;) {
        if (!listed[i]) {
            ++i;
            continue;
        }
        int32_t run = 0;
        while (i + run < count && listed[i + run])
            ++run;
        PutFormat(stream, "%d %d\r\n", i, run);
        for (const int32_t end = i + run; i < end; ++i) {
            const PDFObjectEntry& entry = EntryAt(i);
            if (entry.flags & kPDFEntryFree) {
                PutFormat(stream, "%010d %05d f\r\n", nextFree[i], entry.generation);
            } else if (dropped[i]) {
                // Its number is given up as that of a deleted object would be.
                PutFormat(stream, "%010d %05d f\r\n", nextFree[i], std::min(entry.generation + 1, 65535));
            } else {
                char offset[11];
                PDFFormatOffset(offsets[i], offset);
                PutFormat(stream, "%s %05d n\r\n", offset, entry.generation);
            }
            if (!keepModified)
                ClearEntryFlags(i, kPDFEntryModified);
        }
    }
    WriteTrailer(stream, incremental, incremental ? GetObjectCount() : count, xref, lastSectionOffset_);
    if (incremental)
        lastSectionOffset_ = xref;
    modified_ = false;
}

std::vector<uint8_t> PDFDoc::SupersededStructure(int32_t count)
{
    std::vector<uint8_t> dropped(static_cast<size_t>(count), 0);
    const PDFName typeKey = PDFPredefinedName(kPDFName_Type);
    const PDFName objStm = PDFPredefinedName(kPDFName_ObjStm);
    const PDFName xrefType = PDFPredefinedName(kPDFName_XRef);
    bool any = false;
    for (int32_t i = 1; i < count; ++i) {
        const PDFObjectEntry& entry = EntryAt(i);
        if ((entry.flags & kPDFEntryFree) || !(entry.flags & kPDFEntryInMemory) || entry.value.GetKind() != kPDFStream)
            continue;
        const PDFObj type = entry.value.GetStreamDict().Get(typeKey).Resolve();
        if (type.IsName(objStm) || type.IsName(xrefType)) {
            dropped[i] = 1;
            any = true;
        }
    }
    // A file written in the clear has no use for the Encrypt dictionary of the file read.
    if (!encryptOnWrite_ && encrypt_.IsRef() && encrypt_.GetRefObjNum() > 0 && encrypt_.GetRefObjNum() < count &&
        !(EntryAt(encrypt_.GetRefObjNum()).flags & kPDFEntryFree)) {
        dropped[encrypt_.GetRefObjNum()] = 1;
        any = true;
    }
    if (!any)
        return dropped;
    // One that the document still refers to stays, whatever it holds.
    MarkReachedFromTrailer(encryptOnWrite_);
    for (int32_t i = 1; i < count; ++i) {
        if (dropped[i] && TestEntryFlags(i, kPDFEntryReached))
            dropped[i] = 0;
    }
    return dropped;
}

void PDFDoc::WriteTrailer(HLStream* stream, bool incremental, int32_t size, int64_t xref, int64_t previous)
{
    using namespace PDFWriterLocal;
    Put(stream, "trailer\n<<\n");
    PutFormat(stream, "/Size %d\n", size);
    if (catalog_ != 0)
        PutFormat(stream, "/Root %d %d R\n", catalog_, EntryAt(catalog_).generation);
    if (info_.IsRef() && info_.GetType() == kPDFDictionary)
        PutFormat(stream, "/Info %d %d R\n", info_.GetRefObjNum(), info_.GetRefGeneration());
    if (encryptOnWrite_) {
        if (!encrypt_.IsRef())
            PDFRaiseError(kPDFErrInvalidObj, "pdfErrInvalidObj", kSource, 900);
        PutFormat(stream, "/Encrypt %d %d R\n", encrypt_.GetRefObjNum(), encrypt_.GetRefGeneration());
        if (!id_.IsNull()) {
            Put(stream, "/ID ");
            WriteObject(stream, id_, false, 0, 0);
            Put(stream, "\n");
        }
    } else if (!id_.IsNull()) {
        HLRandom random(kIDSeed);
        HLArray<uint8_t> bytes;
        for (int32_t i = 0; i < 16; ++i)
            bytes.Add(static_cast<uint8_t>(random.Uniform() * 255.0));
        PDFObj second;
        NewString(second, false, bytes);
        second.SetHexString(true);
        const PDFObj first = id_.GetType() == kPDFArray ? id_.Resolve().GetAt(0) : PDFObj();
        Put(stream, "/ID [");
        WriteObject(stream, first, false, 0, 0);
        WriteObject(stream, second, false, 0, 0);
        Put(stream, "]\n");
    }
    if (incremental)
        PutFormat(stream, "/Prev %lld\n", static_cast<long long>(previous));
    Put(stream, ">>\n");
    PutFormat(stream, "\nstartxref\n%lld\n%s\n", static_cast<long long>(xref), "%%EOF");
}

void PDFDoc::Save(HLStream* output, int32_t options, bool plain)
{
    if (!plain) {
        Write(output, options);
        return;
    }
    const bool encrypted = encryptionSetUp_ || !encrypt_.IsNull();
    CheckReadable(kSource, 1000);
    // Objects in the clear behind an encrypted file would not be read as such.
    if (encrypted)
        options &= ~PDFWriteIncremental;
    const bool encryptOnWrite = encryptOnWrite_;
    encryptOnWrite_ = false;
    try {
        Write(output, options);
    } catch (...) {
        encryptOnWrite_ = encryptOnWrite;
        throw;
    }
    encryptOnWrite_ = encryptOnWrite;
}

void PDFDoc::SaveFile(const HLFileSpec& target, int32_t options, bool plain)
{
    const bool encrypted = encryptionSetUp_ || !encrypt_.IsNull();
    if (!(options & PDFWriteIncremental) || lastSectionOffset_ == 0 || (plain && encrypted) || !source_)
        options &= ~PDFWriteIncremental;
    HLSafeReplaceFile(target, [&](HLStream* output) {
        if (options & PDFWriteIncremental) {
            // The update goes behind a copy of the file read, never into the source itself.
            source_->Seek(0, kHLSeekStart);
            HLCopyStream(source_, output, 0, 65536);
        }
        Save(output, options, plain);
    });
}

HLString PDFDoc::ObjectToText(const PDFObj& value)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    WriteObject(buffer.GetPtr(), value.IsRef() ? value.Resolve() : value, false, 0, PDFWriteEscapeNul);
    return buffer->GetString();
}
