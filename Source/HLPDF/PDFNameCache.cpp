#include "HLPDF/PDFNameCache.h"

#include "HLCore/HLError.h"

namespace PDFNameCacheLocal {

constexpr const char* kSource = "Source/HLPDF/PDFNameCache";

// In the order of the numbers.
constexpr const char* kTexts[kPDFCachedNameCount] = {
    "EF", "DOS", "Unix", "UF", "FDecodeParms", "DCTEncode", "FlateEncode", "OutputIntents", "OutputIntent",
    "DestOutputProfile", "DestOutputProfileRef", "OutputCondition", "OutputConditionIdentifier", "RegistryName",
    "GTS_PDFX", "Annot", "Annots", "Popup", "Text", "Rect", "Open", "OpenAction", "T", "C", "P", "Subj", "OCG",
    "OCGs", "OCMD", "OCProperties", "Order", "ON", "OFF", "FormType", "Author", "Creator", "Producer", "Subject",
    "Keywords", "Trapped", "Filespec", "EmbeddedFile", "URL", "FS",
};

// Slot 0 unused.
PDFName gSlots[kPDFCachedNameCount + 1] = {};

}  // namespace PDFNameCacheLocal

const char* PDFCachedNameText(int32_t number)
{
    if (number < 1 || number > kPDFCachedNameCount)
        return nullptr;
    return PDFNameCacheLocal::kTexts[number - 1];
}

PDFName PDFCachedName(int32_t number)
{
    using namespace PDFNameCacheLocal;
    if (number < 1 || number > kPDFCachedNameCount)
        HLRaise(ArgErr, "PDFCachedName", kSource, 30);
    PDFName name = __atomic_load_n(&gSlots[number], __ATOMIC_ACQUIRE);
    if (!name) {
        name = PDFNameIntern(HLString(kTexts[number - 1]), nullptr);
        __atomic_store_n(&gSlots[number], name, __ATOMIC_RELEASE);
    }
    return name;
}

void PDFClearNameCacheLocked()
{
    for (PDFName& slot : PDFNameCacheLocal::gSlots)
        __atomic_store_n(&slot, nullptr, __ATOMIC_RELEASE);
}
