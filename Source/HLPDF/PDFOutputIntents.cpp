#include "HLPDF/PDFOutputIntents.h"

#include <atomic>

#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLStream.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFInfo.h"
#include "HLTools/HLReport.h"

namespace PDFOutputIntentsLocal {

std::atomic<PDFOutputProfileListSearch> listSearch{nullptr};

// The profile held in the buffer, read whole; the buffer is rewound first.
HLICCProfile* ReadProfile(HLBuffer* buffer)
{
    buffer->Seek(0, kHLSeekStart);
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->Read(buffer, 2);
    profile->AddRef();
    return profile.GetPtr();
}

} // namespace PDFOutputIntentsLocal

void PDFReportDictEntry(const PDFObj& dict, PDFName key, const HLString& reportKey, HLReport* report)
{
    using namespace PDFOutputIntentsLocal;
    if (!report)
        return;
    const PDFObj resolved = dict.Resolve();
    if (resolved.GetKind() != kPDFDictionary)
        return;
    const PDFObj value = resolved.Get(key).Resolve();
    HLString text;
    switch (value.GetKind()) {
    case kPDFNull:
        return;
    case kPDFString: {
        const HLString bytes = value.GetString();
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.GetCString());
        const int32_t n = bytes.GetLength();
        if (n > 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE)))
            text.SetFromEncoded(b, n, 2, b[0] == 0xFE ? 0 : 1);
        else
            text = bytes.ToUTF8();
        break;
    }
    case kPDFName:
        text = PDFNameToString(value.GetName());
        break;
    default: {
        PDFDoc* doc = dict.GetDoc(false);
        if (!doc)
            return;
        text = doc->ObjectToText(value);
        break;
    }
    }
    report->SetValue(reportKey, text);
}

PDFOutputProfileListSearch PDFSetOutputProfileListSearch(PDFOutputProfileListSearch search)
{
    using namespace PDFOutputIntentsLocal;
    return listSearch.exchange(search);
}

void PDFGetOutputIntentProfile(PDFDoc* doc, HLProfileFileSpec& spec, HLStream* copy, bool openListProfile,
                               HLReport* report)
{
    spec.AssignFileSpec(HLFileSpec());
    spec.SetProfile(nullptr, false);
    if (!doc)
        return;
    const PDFObj root = doc->GetRoot().Resolve();
    if (root.GetType() != kPDFDictionary)
        return;
    const PDFObj intents = root.Get(doc->GetName("OutputIntents")).Resolve();
    if (intents.GetKind() != kPDFArray)
        return;
    const PDFName type = PDFPredefinedName(kPDFName_Type);
    const PDFName outputIntent = doc->GetName("OutputIntent");
    const PDFName subtype = doc->GetName("S");
    const PDFName pdfx = doc->GetName("GTS_PDFX");
    PDFObj intent;
    for (int32_t i = 0; i < intents.GetArraySize(); ++i) {
        const PDFObj element = intents.GetAt(i).Resolve();
        if (element.GetKind() == kPDFDictionary && element.Get(type).IsName(outputIntent) &&
            element.Get(subtype).IsName(pdfx)) {
            intent = element;
            break;
        }
    }
    if (intent.IsNull())
        return;

    const PDFName identifierKey = doc->GetName("OutputConditionIdentifier");
    const PDFObj identifierValue = intent.Get(identifierKey).Resolve();
    const HLString identifier = identifierValue.GetKind() == kPDFString ? identifierValue.GetString() : HLString();

    // The profile's bytes, copied whole into memory.
    HLObjectPtr<HLBuffer> bytes;
    const PDFObj embedded = intent.Get(doc->GetName("DestOutputProfile"));
    if (!embedded.IsNull()) {
        HLObjectPtr<HLBuffer> data(new HLBuffer(), true);
        if (PDFInfo::CopyDecodedStream(embedded, *data))
            bytes = data;
    } else if (intent.Get(doc->GetName("DestOutputProfileRef")).IsNull()) {
        // Neither an embedded nor a referenced profile: the installed profiles are asked. A
        // reference to a profile elsewhere is never fetched, and without an embedded profile the
        // spec stays empty: the profile is not found, and no warning is given for it.
        HLStream* source = nullptr;
        const PDFOutputProfileListSearch search = PDFOutputIntentsLocal::listSearch.load();
        const bool matched = !identifier.IsEmpty() && search && search(identifier, openListProfile, spec, &source);
        HLObjectPtr<HLStream> opened(source, true);
        if (!matched && report) {
            HLString warning("Profile for Output Condition \"");
            warning += identifier;
            warning += "\" not found";
            report->AddValue("Warnings", warning);
        }
        if (matched && opened.GetPtr()) {
            bytes = HLObjectPtr<HLBuffer>(new HLBuffer(), true);
            bytes->SetMode(HLBuffer::kModeReadWrite);
            HLCopyStream(opened.GetPtr(), bytes.GetPtr(), 0, 1024);
        }
    }
    if (bytes.GetPtr()) {
        spec.SetProfile(PDFOutputIntentsLocal::ReadProfile(bytes.GetPtr()), true);
        if (copy) {
            bytes->Seek(0, kHLSeekStart);
            HLCopyStream(bytes.GetPtr(), copy, 0, 1024);
        }
    }

    if (report) {
        PDFReportDictEntry(intent, identifierKey, "PDFX.OutputConditionIdentifier", report);
        PDFReportDictEntry(intent, doc->GetName("OutputCondition"), "PDFX.OutputCondition", report);
        PDFReportDictEntry(intent, doc->GetName("Info"), "PDFX.Info", report);
        const HLICCProfile* profile = spec.GetCachedProfile();
        report->SetValue("PDFX.DestOutputProfile", profile ? profile->GetDescription() : HLString("(not found)"));
    }
}
