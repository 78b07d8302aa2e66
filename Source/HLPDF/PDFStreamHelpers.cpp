#include "HLPDF/PDFStreamHelpers.h"

#include <cstring>
#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLStream.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFObj.h"
#include "HLSystem/Platform/HLPlatformFiles.h"

bool PDFFindInStream(HLStream* stream, const HLString& pattern)
{
    const int32_t n = pattern.GetLength();
    if (n < 1)
        return true;
    const char* wanted = pattern.GetCString();
    std::vector<char> window(static_cast<size_t>(n));
    uint32_t filled = 0;
    while (filled < static_cast<uint32_t>(n)) {
        uint32_t got = 0;
        stream->Read(window.data() + filled, static_cast<uint32_t>(n) - filled, &got);
        if (got == 0)
            return false;
        filled += got;
    }
    while (std::memcmp(window.data(), wanted, static_cast<size_t>(n)) != 0) {
        std::memmove(window.data(), window.data() + 1, static_cast<size_t>(n - 1));
        uint32_t got = 0;
        stream->Read(&window[static_cast<size_t>(n - 1)], 1, &got);
        if (got == 0)
            return false;
    }
    return true;
}

uint32_t PDFReadAppend(HLStream* stream, std::vector<uint8_t>& bytes, uint32_t count)
{
    const size_t held = bytes.size();
    bytes.resize(held + count);
    uint32_t got = 0;
    stream->Read(bytes.data() + held, count, &got);
    bytes.resize(held + got);
    return got;
}

namespace PDFStreamHelpersLocal {

constexpr const char* kTools = "Source/HLPDF/PDFTools";

// A string of the file specification as a path in engine form.
HLString PathOf(const PDFObj& value)
{
    const HLArray<uint8_t> bytes = value.GetStringData();
    HLString path(reinterpret_cast<const char*>(bytes.GetCount() ? &bytes[0] : nullptr), bytes.GetCount());
    return path.ReplaceChar('\\', '/');
}

bool IsRegularFile(const HLFileSpec& spec)
{
    HLPlatform::FileAttributes attributes;
    const HLString path = spec.GetSystemPath();
    return !path.IsEmpty() && HLPlatform::GetFileAttributes(path.GetCString(), attributes) == 0 && attributes.isRegular;
}

// The folder of the file the document was read from; empty when it was not read from a file.
HLString DocumentFolder(PDFDoc* doc)
{
    HLStream* source = doc->GetSource();
    HLCastBase* file = source ? source->DynamicCast("HLFile") : nullptr;
    return file ? static_cast<HLFile*>(file)->GetFileSpec().GetFolder() : HLString();
}

}  // namespace PDFStreamHelpersLocal

PDFObj PDFNewStreamFromMemory(PDFDoc* doc, const void* bytes, int32_t count, bool compress)
{
    if (!doc)
        HLRaise(ArgErr, nullptr, PDFStreamHelpersLocal::kTools, 2507);
    if (count < 0 || (count > 0 && !bytes))
        HLRaise(ArgErr, nullptr, PDFStreamHelpersLocal::kTools, 2508);
    HLObjectPtr<HLBuffer> copy(new HLBuffer(bytes, static_cast<uint32_t>(count)), true);
    PDFObj dict;
    doc->NewDict(dict, false, 1);
    dict.Set(PDFPredefinedName(kPDFName_Length), PDFObj(-1));
    if (compress)
        dict.Set(PDFPredefinedName(kPDFName_Filter), PDFObj::MakeName(PDFPredefinedName(kPDFName_FlateDecode), true));
    // The buffer is the stream's own copy already; copying it again through the Length of -1
    // would copy nothing.
    PDFObj stream;
    doc->NewStream(stream, true, copy.GetPtr(), false, 0, false, dict, false, PDFObj(), count, false);
    // A Length of -1 stands for the whole of data held in memory.
    static_cast<PDFStream*>(stream.Resolve().GetBody(true))->SetMadeInMemory(true);
    return stream;
}

HLStream* PDFOpenFileSpecStream(const PDFObj& fileSpec)
{
    using namespace PDFStreamHelpersLocal;
    PDFDoc* doc = fileSpec.GetDoc(false);
    if (!doc)
        HLRaise(PtrInvalid, nullptr, "Source/HLPDF/PDFObj", 411);
    const PDFObj spec = fileSpec.Resolve();
    const PDFName f = doc->GetName(HLString("F")), dos = doc->GetName(HLString("DOS")),
                  unixName = doc->GetName(HLString("Unix"));
    if (spec.GetKind() == kPDFDictionary) {
        const PDFObj embedded = spec.Get(doc->GetName(HLString("EF"))).Resolve();
        if (embedded.GetKind() == kPDFDictionary) {
            PDFObj file = embedded.Get(f).Resolve();
            if (file.GetKind() != kPDFStream)
                file = embedded.Get(dos).Resolve();
            if (file.GetKind() != kPDFStream)
                file = embedded.Get(unixName).Resolve();
            if (file.GetKind() == kPDFStream)
                return file.GetStreamData(2, 0);
        }
    }
    const HLString folder = DocumentFolder(doc);
    HLFileSpec path;
    bool named = false;
    for (const PDFName key : {f, dos, unixName}) {
        const PDFObj value = spec.Get(key).Resolve();
        if (value.GetKind() != kPDFString || (named && IsRegularFile(path)))
            continue;
        path.SetPathIn(folder, PathOf(value));
        named = true;
    }
    // Only a plain file: a folder, device or pipe is never opened.
    if (!named || !IsRegularFile(path))
        return nullptr;
    HLFile* file = new HLFile(path, 1);
    try {
        file->Open(1, false, false);
    } catch (...) {
        file->Release();
        throw;
    }
    if (!file->IsOpen()) {
        file->Release();
        return nullptr;
    }
    return file;
}

// The size of the data as the stream stores it: its Length, or for data made in memory the
// size of the source; -1 when it cannot be told.
int64_t PDFStoredSize(const PDFObj& value)
{
    const PDFObj stream = value.Resolve();
    // Only a stream's body has a source to measure.
    stream.CheckType(kPDFStream);
    const PDFObj length = stream.Get(PDFPredefinedName(kPDFName_Length)).Resolve();
    if ((length.GetKind() == kPDFInteger || length.GetKind() == kPDFReal) && length.GetInt() >= 0)
        return length.GetInt();
    auto* body = static_cast<PDFStream*>(stream.GetBody(false));
    HLStream* source = body ? body->GetSource() : nullptr;
    if (!source || !source->CanSeek())
        return -1;
    const int64_t position = source->Tell();
    source->Seek(0, kHLSeekFromEnd);
    const int64_t end = source->Tell();
    source->Seek(position, kHLSeekStart);
    return end;
}
