// The data of PDF streams: a window on the file for streams read from a file, the buffer of a
// stream made in memory, or an external file; decoded through the chain the Filter entry names.
#include "HLCore/HLError.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLFilter.h"
#include "HLIO/HLSubStream.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFFilterChains.h"
#include "HLPixMap/HLPixMap.h"
#include "HLPixMap/HLPixMapTools.h"
#include "HLSystem/Platform/HLPlatformFiles.h"

namespace PDFStreamDataLocal {

constexpr const char* kSource = "Source/HLPDF/PDFStreamData";

// The bytes of a string taken as a file path.
HLString PathOfString(const PDFObj& name)
{
    const HLArray<uint8_t> bytes = name.GetStringData();
    return HLString(reinterpret_cast<const char*>(bytes.GetCount() ? &bytes[0] : nullptr), bytes.GetCount());
}

// The file that an "F" string names, for reading; only a plain file, never a device or pipe.
HLStream* OpenExternal(const PDFObj& name)
{
    const HLString path = PathOfString(name);
    const HLFileSpec spec(path);
    HLPlatform::FileAttributes attributes;
    if (path.IsEmpty() || HLPlatform::GetFileAttributes(spec.GetSystemPath().GetCString(), attributes) != 0 ||
        !attributes.isRegular)
        HLRaise(NotFound, path.GetCString(), kSource, 30);
    return new HLFile(spec, 1);
}

// The pixel rows of the image file that a "_HL_PIXMAP" string names. A class that reads rows in
// strips is opened for streaming; any other reads the whole image first.
HLStream* OpenPixMap(const PDFObj& name)
{
    const HLFileSpec spec(PathOfString(name));
    HLPixMap* map = HLPixMap::CreateForFile(spec);
    if (!map)
        HLRaise(UndefProc, "_HL_PIXMAP", kSource, 60);
    try {
        if (map->CanStream()) {
            map->BeginRead(spec);
            if (!map->GetInfo()->GetBool("SupportsStreaming", false))
                map->ReadImage(nullptr);
        } else {
            map->Read(spec, nullptr);
        }
    } catch (...) {
        map->Release();
        throw;
    }
    return new HLPixMapStream(map, true, true);
}

// The first filter name of a Filter value, for messages.
HLString FirstFilterName(const PDFObj& filter)
{
    const PDFObj value = filter.Resolve();
    const PDFObj first = value.GetKind() == kPDFArray ? value.GetAt(0).Resolve() : value;
    return first.GetKind() == kPDFName ? PDFNameToString(first.GetName()) : HLString();
}

}  // namespace PDFStreamDataLocal

HLStream* PDFStream::GetData(int32_t mode, int32_t flags)
{
    using namespace PDFStreamDataLocal;
    const PDFObj dict = dict_.Resolve();
    if ((flags & kDataPixMap) && dict.Get(PDFPredefinedName(kPDFName__HL_PIXMAP)).Resolve().GetKind() == kPDFString)
        // Neither decryption nor filters apply to the rows of an image file.
        return OpenPixMap(dict.Get(PDFPredefinedName(kPDFName__HL_PIXMAP)).Resolve());

    const PDFObj lengthValue = dict.Get(PDFPredefinedName(kPDFName_Length));
    if (lengthValue.IsNull())
        PDFRaiseError(kPDFErrExpectedNumber, "pdfErrExpectedNumber", kSource, 65);
    const int64_t n = lengthValue.GetInt();
    int32_t filterKey = kPDFName_Filter;
    PDFObj params;
    HLStream* source = nullptr;
    // Known only for the window on the file.
    int64_t storedSize = -1;
    if (n == -1 && madeInMemory_) {
        source = source_;
        if (source) {
            source->AddRef();
            if (source->CanSeek())
                source->Seek(0, kHLSeekStart);
        }
    } else if (n < 0) {
        // Data of a file never stand for the whole file.
        PDFRaiseError(kPDFErrSyntax, "Invalid stream Length", kSource, 80);
    } else if ((flags & kDataExternal) && dict.Get(PDFPredefinedName(kPDFName_F)).Resolve().GetKind() == kPDFString) {
        source = OpenExternal(dict.Get(PDFPredefinedName(kPDFName_F)).Resolve());
        filterKey = kPDFName_FFilter;
        // The standard's spelling first, then the one older writers used.
        params = dict.Get(PDFNameIntern(HLString("FDecodeParms"), nullptr));
        if (params.IsNull())
            params = dict.Get(PDFPredefinedName(kPDFName_FDecodeParams));
    } else {
        if (cryptRef_.GetDoc(false) && !cryptRef_.IsRef())
            PDFRaiseError(kPDFErrInvalidObj, "pdfErrInvalidObj", kSource, 95);
        if (source_)
            source = new HLSubStream(source_, start_, n, false);
        storedSize = n;
        if (source && cryptRef_.GetDoc(false)) {
            HLFilter* cipher = nullptr;
            try {
                cipher = cryptRef_.GetDoc(true)->GetCryptFilter(cryptRef_.GetRefObjNum(),
                                                               cryptRef_.GetRefGeneration(), true, true);
            } catch (...) {
                source->Release();
                throw;
            }
            if (cipher) {
                cipher->SetStream(source, true);
                source = cipher;
            }
        }
    }
    if (!source)
        HLRaise(MemFullErr, nullptr, kSource, 100);
    try {
        const PDFObj filter = PDFGetImageKey(dict, PDFPredefinedName(filterKey), false);
        if (mode == 2 && encoded_) {
            if (filterKey == kPDFName_Filter)
                params = dict.Get(PDFPredefinedName(kPDFName_DecodeParms));
            HLStream* decoded = PDFBuildDecodeChain(source, filter, params, false, true, storedSize);
            if (!decoded) {
                source->Release();
                return nullptr;
            }
            // A JPEG 2000 image delivers what its dictionary needs, not every channel it codes.
            PDFSetupJPXDecoder(decoded, dict);
            return decoded;
        }
        if (mode == 0 && !encoded_ && !filter.IsNull())
            HLRaise(UndefProc, "plain data under a Filter", kSource, 120);
    } catch (...) {
        source->Release();
        throw;
    }
    return source;
}

void PDFStream::WriteData(HLStream* output, bool encode, int32_t flags)
{
    using namespace PDFStreamDataLocal;
    if (!output)
        HLRaise(ArgErr, nullptr, kSource, 150);
    const PDFObj filter = PDFGetImageKey(dict_.Resolve(), PDFPredefinedName(kPDFName_Filter), false);
    auto notAvailable = [&filter]() {
        const HLString text = HLString("Filter not available: ") + FirstFilterName(filter);
        PDFRaiseError(kPDFErrFilterNotAvailable, text.GetCString(), kSource, 160);
    };
    // Stored bytes go out as they are; plain bytes through the encoders when encoding.
    const bool encodePlain = encode && !encoded_;
    const int32_t mode = encode ? (encoded_ ? 0 : 2) : (encoded_ ? 2 : 0);
    HLStream* data = GetData(mode, flags);
    if (!data)
        notAvailable();
    output->AddRef();
    HLStream* target = output;
    try {
        if (encodePlain) {
            target = PDFBuildEncodeChain(output, filter, dict_, true);
            if (!target) {
                target = output;
                notAvailable();
            }
        }
        HLCopyStream(data, target, 0, 1024);
        if (target != output) {
            if (HLCastBase* encoder = target->DynamicCast("HLFilter"))
                static_cast<HLFilter*>(encoder)->Flush();
        }
    } catch (...) {
        data->Release();
        target->Release();
        throw;
    }
    data->Release();
    target->Release();
}

bool PDFStream::FiltersAvailable()
{
    using namespace PDFStreamDataLocal;
    const PDFObj dict = dict_.Resolve();
    const PDFObj filter = PDFGetImageKey(dict, PDFPredefinedName(kPDFName_Filter), false).Resolve();
    const PDFObj params = dict.Get(PDFPredefinedName(kPDFName_DecodeParms)).Resolve();
    auto available = [&](PDFName name, const PDFObj& stageParams) {
        HLStream* stage = PDFAddDecodeFilter(name, stageParams, nullptr, false, false, false);
        if (stage)
            stage->Release();
        return stage != nullptr;
    };
    switch (filter.GetKind()) {
    case kPDFNull:
        return true;
    case kPDFName:
        return available(filter.GetName(), PDFFilterParams(params, 0, 1));
    case kPDFArray: {
        const int32_t n = filter.GetArraySize();
        for (int32_t i = 0; i < n; ++i) {
            const PDFObj element = filter.GetAt(i).Resolve();
            if (element.GetKind() != kPDFName)
                PDFRaiseError(kPDFErrExpectedName, "pdfErrExpectedName", kSource, 230);
            if (!available(element.GetName(), PDFFilterParams(params, i, n)))
                return false;
        }
        return true;
    }
    default:
        PDFRaiseError(kPDFErrBadFilterName, "pdfErrBadFilterName", kSource, 245);
    }
}

HLStream* PDFObj::GetStreamData(int32_t mode, int32_t flags) const
{
    return GetAs(kPDFStream).StreamBody()->GetData(mode, flags);
}

void PDFObj::WriteStreamData(HLStream* output, bool encode, int32_t flags) const
{
    GetAs(kPDFStream).StreamBody()->WriteData(output, encode, flags);
}

bool PDFObj::FiltersAvailable() const
{
    return GetAs(kPDFStream).StreamBody()->FiltersAvailable();
}
