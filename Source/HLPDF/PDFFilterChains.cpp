#include "HLPDF/PDFFilterChains.h"

#include <cstring>

#include "HLCore/HLError.h"
#include "HLIO/HLEncodingFilters.h"
#include "HLIO/HLFilter.h"
#include "HLIO/HLFlateFilter.h"
#include "HLIO/HLImageCodecFilters.h"
#include "HLIO/HLLZWFilter.h"
#include "HLIO/HLPredictorFilter.h"
#include "HLTools/HLModuleMgr.h"

namespace PDFFilterChainsLocal {

constexpr const char* kSource = "Source/HLPDF/PDFFilterChains";

// The filter names, their abbreviations and the stage each direction uses.
enum Stage { kNone, kHexDecode, kA85Decode, kRunLengthDecode, kHexEncode, kModule };

struct FilterRow
{
    int32_t name;
    int32_t abbreviation;  // 0: none
    Stage decode;
    const char* decodeModule;
    Stage encode;
    const char* encodeModule;
};

// In the order the names are tried.
constexpr FilterRow kFilters[] = {
    {kPDFName_ASCIIHexDecode, kPDFName_AHx, kHexDecode, nullptr, kHexEncode, nullptr},
    {kPDFName_ASCII85Decode, kPDFName_A85, kA85Decode, nullptr, kNone, nullptr},
    {kPDFName_FlateDecode, kPDFName_Fl, kModule, "FlateDecode", kModule, "FlateEncode"},
    {kPDFName_LZWDecode, kPDFName_LZW, kModule, "LZWDecode", kNone, nullptr},
    {kPDFName_DCTDecode, kPDFName_DCT, kModule, "DCTDecode", kModule, "DCTEncode"},
    {kPDFName_RunLengthDecode, kPDFName_RL, kRunLengthDecode, nullptr, kNone, nullptr},
    {kPDFName_JPXDecode, 0, kModule, "JPXDecode", kModule, "JPXEncode"},
};

// Names of a document's table compare by their text.
bool SameName(PDFName name, int32_t number)
{
    if (!name || number == 0)
        return false;
    const PDFName predefined = PDFPredefinedName(number);
    return name == predefined || PDFNameToString(name) == PDFNameToString(predefined);
}

const FilterRow* FindRow(PDFName name)
{
    for (const FilterRow& row : kFilters) {
        if (SameName(name, row.name) || SameName(name, row.abbreviation))
            return &row;
    }
    return nullptr;
}

[[noreturn]] void RaiseNotAvailable(PDFName name)
{
    const HLString text = HLString("Filter not available: ") + PDFNameToString(name);
    PDFRaiseError(kPDFErrFilterNotAvailable, text.GetCString(), nullptr, 0);
}

// A module instance as a filter; an instance of another class is released and refused.
HLFilter* CreateFilterModule(const char* module)
{
    void* instance = HLGetModuleMgr()->CreateModule(HLString(module));
    HLCastBase* base = static_cast<HLCastBase*>(static_cast<HLFilter*>(instance));
    if (!base->DynamicCast("HLFilter")) {
        HLGetModuleMgr()->ReleaseModule(HLString(module), instance);
        HLRaise(CreateObjectErr, module, kSource, 80);
    }
    return static_cast<HLFilter*>(base);
}

HLFilter* CreateStage(PDFName name, bool raise, bool encoding)
{
    const FilterRow* row = FindRow(name);
    const Stage stage = !row ? kNone : encoding ? row->encode : row->decode;
    switch (stage) {
    case kHexDecode:
        return new ASCIIHexDecode();
    case kA85Decode:
        return new ASCII85Decode();
    case kRunLengthDecode:
        return new RunLengthDecode();
    case kHexEncode:
        return new ASCIIHexEncode();
    case kModule:
        return CreateFilterModule(encoding ? row->encodeModule : row->decodeModule);
    case kNone:
        break;
    }
    if (raise)
        RaiseNotAvailable(name);
    return nullptr;
}

// The integer under the key, or the default for any other value.
int32_t IntEntry(const PDFObj& dict, int32_t key, int32_t def)
{
    const PDFObj value = dict.Get(PDFPredefinedName(key)).Resolve();
    return value.GetKind() == kPDFInteger ? value.GetInt() : def;
}

// The filter value resolved; references inside arrays are resolved element by element.
PDFName NameAt(const PDFObj& filter, int32_t i)
{
    const PDFObj element = filter.GetAt(i).Resolve();
    if (element.GetKind() != kPDFName)
        PDFRaiseError(kPDFErrExpectedName, "pdfErrExpectedName", kSource, 130);
    return element.GetName();
}

}  // namespace PDFFilterChainsLocal

PDFObj PDFFilterParams(const PDFObj& params, int32_t i, int32_t n)
{
    const PDFObj value = params.Resolve();
    if (value.GetKind() == kPDFArray)
        return value.GetAt(i);
    return n == 1 ? params : PDFObj();
}

PDFName PDFGetImageKeyAbbreviation(PDFName key)
{
    static constexpr int32_t kKeys[][2] = {
        {kPDFName_BitsPerComponent, kPDFName_BPC}, {kPDFName_ColorSpace, kPDFName_CS}, {kPDFName_Decode, kPDFName_D},
        {kPDFName_DecodeParms, kPDFName_DP},       {kPDFName_Filter, kPDFName_F},      {kPDFName_Height, kPDFName_H},
        {kPDFName_ImageMask, kPDFName_IM},         {kPDFName_Interpolate, kPDFName_I}, {kPDFName_Width, kPDFName_W}};
    for (const auto& row : kKeys) {
        if (PDFFilterChainsLocal::SameName(key, row[0]))
            return PDFPredefinedName(row[1]);
    }
    return key;
}

PDFObj PDFGetImageKey(const PDFObj& dict, PDFName key, bool useAbbreviations)
{
    PDFObj value = dict.Get(key);
    if (useAbbreviations && value.IsNull()) {
        const PDFName abbreviation = PDFGetImageKeyAbbreviation(key);
        if (abbreviation != key)
            value = dict.Get(abbreviation);
    }
    return value;
}

HLFilter* PDFCreateDecodeFilter(PDFName name, bool raise)
{
    return PDFFilterChainsLocal::CreateStage(name, raise, false);
}

HLFilter* PDFCreateEncodeFilter(PDFName name, bool raise)
{
    return PDFFilterChainsLocal::CreateStage(name, raise, true);
}

HLStream* PDFAddDecodeFilter(PDFName name, const PDFObj& params, HLStream* input, bool adopt, bool raise,
                             bool decoderOption, int64_t outputLimit)
{
    using namespace PDFFilterChainsLocal;
    HLFilter* stage = PDFCreateDecodeFilter(name, raise);
    if (!stage)
        return nullptr;
    HLFilter* predictor = nullptr;
    try {
        if (decoderOption) {
            if (HLCastBase* flate = stage->DynamicCast("FlateDecode"))
                static_cast<HLFlateDecode*>(flate)->SetDecoderOption(1);
            if (HLCastBase* dct = stage->DynamicCast("DCTDecode"))
                static_cast<DCTDecode*>(dct)->SetDecoderOption(1);
        }
        if (outputLimit > 0) {
            if (HLCastBase* flate = stage->DynamicCast("FlateDecode"))
                static_cast<HLFlateDecode*>(flate)->SetOutputLimit(outputLimit);
            if (HLCastBase* lzw = stage->DynamicCast("LZWDecode"))
                static_cast<LZWDecode*>(lzw)->SetOutputLimit(outputLimit);
            if (RunLengthDecode* runs = dynamic_cast<RunLengthDecode*>(stage))
                runs->SetOutputLimit(outputLimit);
        }
        // The stage takes its own reference; the caller's goes over only on success.
        if (input)
            stage->SetStream(input, false);
        const bool lzw = SameName(name, kPDFName_LZWDecode) || SameName(name, kPDFName_LZW);
        const bool flate = SameName(name, kPDFName_FlateDecode) || SameName(name, kPDFName_Fl);
        const PDFObj dict = params.Resolve();
        if ((lzw || flate) && dict.GetKind() == kPDFDictionary && dict.GetDictSize() > 0) {
            if (lzw) {
                const PDFObj early = dict.Get(PDFPredefinedName(kPDFName_EarlyChange)).Resolve();
                if (early.GetKind() == kPDFInteger && early.GetInt() != 1) {
                    if (HLCastBase* decoder = stage->DynamicCast("LZWDecode"))
                        static_cast<LZWDecode*>(decoder)->SetEarlyChange(early.GetInt());
                }
            }
            predictor = CreateFilterModule("PredictorDecode");
            HLCastBase* typed = predictor->DynamicCast("PredictorDecode");
            if (!typed)
                HLRaise(CreateObjectErr, "PredictorDecode", kSource, 200);
            static_cast<PredictorDecode*>(typed)->SetParameters(
                IntEntry(dict, kPDFName_Predictor, 1), IntEntry(dict, kPDFName_Colors, 1),
                IntEntry(dict, kPDFName_Columns, 1), IntEntry(dict, kPDFName_BitsPerComponent, 8));
            // The last step: from here the predictor holds the stage.
            predictor->SetStream(stage, true);
        }
    } catch (...) {
        if (predictor)
            predictor->Release();
        stage->Release();
        throw;
    }
    if (input && adopt)
        input->Release();
    return predictor ? predictor : stage;
}

HLStream* PDFBuildDecodeChain(HLStream* input, const PDFObj& filter, const PDFObj& params, bool decoderOption,
                              bool raise, int64_t encodedSize)
{
    using namespace PDFFilterChainsLocal;
    const PDFObj value = filter.Resolve();
    switch (value.GetKind()) {
    case kPDFNull:
        return input;
    case kPDFName:
        return PDFAddDecodeFilter(value.GetName(), PDFFilterParams(params, 0, 1), input, true, raise, decoderOption);
    case kPDFArray:
        break;
    default:
        PDFRaiseError(kPDFErrBadFilterName, "pdfErrBadFilterName", kSource, 300);
    }
    // Each stage holds the one below; the caller's reference on the input goes over at the end.
    const int32_t n = value.GetArraySize();
    // Each stage bounded by its own input would let the bounds multiply along the chain.
    const int64_t limit = n > 1 && encodedSize >= 0 ? PDFDecodeLimit(encodedSize) : 0;
    HLStream* current = input;
    try {
        for (int32_t i = 0; i < n; ++i) {
            HLStream* next = PDFAddDecodeFilter(NameAt(value, i), PDFFilterParams(params, i, n), current, current != input,
                                                raise, decoderOption, limit);
            if (!next) {
                if (current != input)
                    current->Release();
                return nullptr;
            }
            current = next;
        }
    } catch (...) {
        if (current != input)
            current->Release();
        throw;
    }
    if (current != input && input)
        input->Release();
    return current;
}

HLStream* PDFBuildEncodeChain(HLStream* output, const PDFObj& filter, const PDFObj& dict, bool raise)
{
    using namespace PDFFilterChainsLocal;
    const PDFObj value = filter.Resolve();
    int32_t n = 0;
    switch (value.GetKind()) {
    case kPDFNull:
        return output;
    case kPDFName:
        n = 1;
        break;
    case kPDFArray:
        n = value.GetArraySize();
        break;
    default:
        PDFRaiseError(kPDFErrBadFilterName, "pdfErrBadFilterName", kSource, 400);
    }
    // Element 0 writes to the output, so a reader applying the decoders in array order gets the
    // data back.
    HLStream* current = output;
    try {
        for (int32_t i = 0; i < n; ++i) {
            const PDFName name = value.GetKind() == kPDFName ? value.GetName() : NameAt(value, i);
            HLFilter* encoder = PDFCreateEncodeFilter(name, raise);
            if (!encoder) {
                if (current != output)
                    current->Release();
                return nullptr;
            }
            // Whether the image parameters reached the encoder does not matter here: one that
            // has none refuses the data.
            try {
                if (SameName(name, kPDFName_DCTDecode) || SameName(name, kPDFName_DCT))
                    PDFSetupDCTEncoder(encoder, dict);
                else if (SameName(name, kPDFName_JPXDecode))
                    PDFSetupJPXEncoder(encoder, dict);
            } catch (...) {
                encoder->Release();
                throw;
            }
            encoder->SetStream(current, current != output);
            current = encoder;
        }
    } catch (...) {
        if (current != output)
            current->Release();
        throw;
    }
    if (current != output && output)
        output->Release();
    return current;
}

bool PDFFilterClassAvailable(const HLString& className)
{
    HLModuleMgr* manager = HLGetModuleMgr();
    if (manager->FindModule(className) < 0)
        return false;
    void* instance = manager->CreateModule(className);
    if (!instance)
        return false;
    // Module instances are engine objects handed out as their base.
    HLCastBase* base = static_cast<HLCastBase*>(static_cast<HLFilter*>(instance));
    const bool answers = base->DynamicCast(className.GetCString()) != nullptr;
    manager->ReleaseModule(className, instance);
    return answers;
}

bool PDFCheckRequiredFilters()
{
    static const char* const kRequired[] = {"FlateDecode", "FlateEncode", "LZWDecode", "DCTDecode",
                                            "DCTEncode",   "PredictorDecode", "JPXDecode", "JPXEncode"};
    for (const char* name : kRequired) {
        if (!PDFFilterClassAvailable(HLString(name)))
            return false;
    }
    return true;
}

int64_t PDFDecodeLimit(int64_t size)
{
    return HLDecodeLimit::ForEncodedSize(size);
}
