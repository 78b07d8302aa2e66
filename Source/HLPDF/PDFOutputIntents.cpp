/*
 * Finds the PDF/X output intent of an open document, loads its destination profile into a file
 * spec and, on request, describes the result in a report. PDFGetOutputIntentProfile drives this:
 * it picks the intent, settles on one source for the profile, brings that source into a memory
 * buffer and parses the profile from there. If the intent has neither an embedded nor a referenced
 * profile, a replaceable search function is asked for its identifier. That function is shared by
 * all documents, and by default scans the installed CMYK profiles.
 */
#include "HLPDF/PDFOutputIntents.h"

#include <atomic>

#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCProfileList.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLStream.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFInfo.h"
#include "HLPDF/PDFStreamHelpers.h"
#include "HLTools/HLReport.h"

namespace PDFOutputIntentsLocal {

// Atomic because it can be exchanged while another thread is looking up a profile. The lookup
// loads it once into a local, so its null test and its call see the same function.
std::atomic<PDFOutputProfileListSearch> listSearch{PDFSearchInstalledOutputProfile};

// The profile held in the buffer, read whole; the buffer is rewound first.
HLICCProfile* ReadProfile(HLBuffer* buffer)
{
    buffer->Seek(0, kHLSeekStart);
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->Read(buffer, 2);
    // The smart pointer gives up its own reference on return; this extra one keeps the profile
    // alive and belongs to the caller. If Read throws, the line is not reached and the pointer
    // frees the profile.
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
        // The mark decides the byte order: FE FF 00 41 is a big-endian "A", FF FE 41 00 the same
        // letter in little-endian. A string that is just the two mark bytes fails n > 2 and is
        // converted like any unmarked string.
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

bool PDFSearchInstalledOutputProfile(const HLString& identifier, bool open, HLProfileFileSpec& spec,
                                     HLStream** source)
{
    if (identifier.IsEmpty())
        return false;
    HLProfileListMgr* list = HLProfileListMgr::GetInstance();
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        HLICCHeader header;
        // Entries whose header cannot be had are passed over like those that are not CMYK. Of
        // several profiles with the same characterization name, the first in list order wins.
        if (!list->GetHeader(i, &header) || header.colorSpace != HLColorTypes::kCMYK)
            continue;
        if (!(list->GetCharacterizationName(i) == identifier))
            continue;
        spec.AssignFileSpec(list->GetFileSpec(i));
        // Without open, or without a place to put the stream, a match is still a match: the spec
        // then names the file and nothing is opened.
        if (open && source)
            *source = new HLFile(spec.Copy(), 1);
        return true;
    }
    return false;
}

PDFOutputProfileListSearch PDFSetOutputProfileListSearch(PDFOutputProfileListSearch search)
{
    using namespace PDFOutputIntentsLocal;
    // Swapping and fetching are one step, so a caller can put the returned function back later
    // without losing a change made in between.
    return listSearch.exchange(search);
}

void PDFGetOutputIntentProfile(PDFDoc* doc, HLProfileFileSpec& spec, HLStream* copy, bool openListProfile,
                               HLReport* report)
{
    // Cleared first, so each early return below leaves an empty spec and not the result of an
    // earlier call.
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
    // Still null when no element matched. The report is then left untouched too, without even a
    // "(not found)".
    if (intent.IsNull())
        return;

    const PDFName identifierKey = doc->GetName("OutputConditionIdentifier");
    const PDFObj identifierValue = intent.Get(identifierKey).Resolve();
    // An identifier that is not a string counts as empty, and an empty one never reaches the
    // search.
    const HLString identifier = identifierValue.GetKind() == kPDFString ? identifierValue.GetString() : HLString();

    // The profile's source: the embedded stream, else the first referenced file that opens,
    // else, without either entry, the installed profile of the identifier.
    HLObjectPtr<HLStream> source;
    // Every source is copied whole into memory under the same bound as a stream's data; the
    // embedded stream as a stream, so that its data are held once.
    HLObjectPtr<HLBuffer> bytes;
    const PDFObj embedded = intent.Get(doc->GetName("DestOutputProfile"));
    const PDFObj reference = intent.Get(doc->GetName("DestOutputProfileRef"));
    if (!embedded.IsNull()) {
        bytes.Set(new HLBuffer(), true);
        // A stream that cannot be decoded drops the buffer. Neither the reference nor the
        // installed profiles are tried instead, because the mere presence of the entry has already
        // chosen this branch.
        if (!PDFInfo::CopyDecodedStream(embedded, *bytes))
            bytes.Set(nullptr);
    } else if (!reference.IsNull()) {
        // URLs that open nothing leave the profile not found, without a warning.
        const PDFObj urls = reference.Resolve().Get(doc->GetName("URLs")).Resolve();
        if (urls.GetKind() == kPDFArray)
            for (int32_t i = 0; i < urls.GetArraySize() && !source.IsValid(); ++i)
                source.Set(PDFOpenFileSpecStream(urls.GetAt(i)), true);
    } else {
        HLStream* opened = nullptr;
        const PDFOutputProfileListSearch search = PDFOutputIntentsLocal::listSearch.load();
        // An empty identifier or a null search function counts as no match and so leads to the
        // warning as well. The stream stays null when the match was not asked to open its file;
        // the copy and the parsing below are then skipped.
        const bool matched = !identifier.IsEmpty() && search && search(identifier, openListProfile, spec, &opened);
        source.Set(opened, true);
        if (!matched && report) {
            HLString warning("Profile for Output Condition \"");
            warning += identifier;
            warning += "\" not found";
            report->AddValue("Warnings", warning);
        }
    }
    if (source.IsValid()) {
        bytes.Set(new HLBuffer(), true);
        PDFInfo::CopyWholeStream(source.GetPtr(), *bytes);
    }
    if (bytes.GetPtr()) {
        spec.SetProfile(PDFOutputIntentsLocal::ReadProfile(bytes.GetPtr()), true);
        if (copy) {
            // Parsing the profile has moved the buffer's position, so it is rewound for the copy
            // to start at the first byte.
            bytes->Seek(0, kHLSeekStart);
            HLCopyStream(bytes.GetPtr(), copy, 0, 1024);
        }
    }

    if (report) {
        PDFReportDictEntry(intent, identifierKey, "PDFX.OutputConditionIdentifier", report);
        PDFReportDictEntry(intent, doc->GetName("OutputCondition"), "PDFX.OutputCondition", report);
        PDFReportDictEntry(intent, doc->GetName("Info"), "PDFX.Info", report);
        // Comes after the loading above, as the description is taken from the profile the spec now
        // holds.
        const HLICCProfile* profile = spec.GetCachedProfile();
        report->SetValue("PDFX.DestOutputProfile", profile ? profile->GetDescription() : HLString("(not found)"));
    }
}
