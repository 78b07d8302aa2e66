/*
 * Opens PDF and image files by their spec and answers questions about the colour profile they
 * carry. PDF files come in through OpenDocument and are held by a Closing guard, so the document
 * is closed on normal return and on an error alike. Two of the entry points leave the choice of
 * the output intent to PDFGetOutputIntentProfile, while the PDF/X test walks the intents itself
 * under a looser rule. The expectation check compares profiles by their description text, not by
 * their data.
 */
#include "HLPDF/PDFOutputIntentFiles.h"

#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCProfileList.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileSpec.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFOutputIntents.h"
#include "HLPixMap/HLPixMap.h"

namespace PDFOutputIntentFilesLocal {

constexpr const char* kTools = "Source/HLPDF/PDFTools";
constexpr int32_t kTypePhotoshop = 3;
constexpr int32_t kTypeJPEG = 6;
constexpr int32_t kTypeTIFF = 7;
constexpr int32_t kTypePDF = 12;

// The document of the file, read lazily from it. Stream data of a locked document would be
// ciphertext, so one whose password was not accepted is refused (PDFDoc::CheckReadable).
HLObjectPtr<PDFDoc> OpenDocument(const HLFileSpec& spec, const HLString& password)
{
    HLObjectPtr<PDFDoc> doc(new PDFDoc, true);
    doc->SetPassword(password);
    HLObjectPtr<HLFile> file(new HLFile(spec, 1), true);
    doc->Open(file.Get(), false, false, false);
    doc->CheckReadable(kTools, 3520);
    return doc;
}

// Closes the document (when there is one) as the scope ends, also on an error.
struct Closing
{
    // Borrowed, and null for image files. The owning pointer must be declared before the guard:
    // locals are destroyed in reverse order, and Close needs the document still alive.
    PDFDoc* doc;
    ~Closing()
    {
        if (doc)
            doc->Close();
    }
};

// The description of the installed profile of that file name (ignoring ASCII case), read whole
// from its file; empty when none is installed.
HLString ExpectedDescription(const HLString& fileName)
{
    HLProfileListMgr* list = HLProfileListMgr::GetInstance();
    const int32_t index = list->IndexOfFileName(fileName);
    if (index < 0)
        return HLString();
    HLObjectPtr<HLFile> file(new HLFile(list->GetFileSpec(index), 1), true);
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->Read(file.GetPtr(), 2);
    return profile->GetDescription();
}

}  // namespace PDFOutputIntentFilesLocal

void PDFGetOutputIntentProfileFromFile(const HLFileSpec& file, HLProfileFileSpec& spec, bool openListProfile,
                                       HLReport* report, const HLString& password)
{
    using namespace PDFOutputIntentFilesLocal;
    // Emptied before the type test, so that a reused spec does not keep the profile of an earlier
    // file when this one is no PDF.
    spec.AssignFileSpec(HLFileSpec());
    spec.SetProfile(nullptr, false);
    if (HLGetFileType(file) != kTypePDF)
        return;
    HLObjectPtr<PDFDoc> doc = OpenDocument(file, password);
    Closing closing{doc.GetPtr()};
    // The profile is read from a copy in memory, so the spec stays usable after the guard has
    // closed the document.
    PDFGetOutputIntentProfile(doc.GetPtr(), spec, nullptr, openListProfile, report);
}

bool PDFIsPDFXWithProfile(const HLFileSpec& file)
{
    using namespace PDFOutputIntentFilesLocal;
    HLObjectPtr<PDFDoc> doc = OpenDocument(file, HLString());
    Closing closing{doc.GetPtr()};
    const PDFObj info = doc->GetInfo().Resolve();
    if (!info.HasKey(doc->GetName("GTS_PDFXVersion")))
        return false;
    const PDFObj root = doc->GetRoot().Resolve();
    if (root.GetKind() != kPDFDictionary)
        return false;
    const PDFObj intents = root.Get(doc->GetName("OutputIntents")).Resolve();
    if (intents.GetKind() != kPDFArray)
        return false;
    const PDFName outputIntent = doc->GetName("OutputIntent"), subtype = doc->GetName("S"),
                  pdfx = doc->GetName("GTS_PDFX"), profile = doc->GetName("DestOutputProfile");
    for (int32_t i = 0; i < intents.GetArraySize(); ++i) {
        const PDFObj intent = intents.GetAt(i).Resolve();
        // The conditions must all hold on one element, and a GTS_PDFX intent without a profile
        // does not end the search. With a first intent lacking DestOutputProfile and a second one
        // having it the result is true, whereas PDFGetOutputIntentProfile would settle on the
        // first.
        if (intent.GetKind() == kPDFDictionary && intent.Get(PDFPredefinedName(kPDFName_Type)).IsName(outputIntent) &&
            intent.Get(subtype).IsName(pdfx) && !intent.Get(profile).IsNull())
            return true;
    }
    return false;
}

void PDFCheckEmbeddedProfiles(const HLFileSpec& file, const HLDataBase& expectations, HLDataBase& results)
{
    using namespace PDFOutputIntentFilesLocal;
    HLObjectPtr<HLPixMap> map;
    HLObjectPtr<PDFDoc> doc;
    const int32_t type = file.GetFileType();
    // After this chain exactly one of map and doc is set, and the loop below relies on that to
    // tell which expectation key applies.
    if (type == kTypePhotoshop || type == kTypeJPEG || type == kTypeTIFF) {
        map.Set(HLPixMap::CreateForFile(file), true);
        if (!map.IsValid())
            HLRaise(FormatErr, "no image class reads the file", kTools, 3560);
        map->Read(file, nullptr);
    } else if (type == kTypePDF) {
        doc = OpenDocument(file, HLString());
    } else {
        return;
    }
    Closing closing{doc.GetPtr()};

    for (int32_t i = 0; i < expectations.GetCount(); ++i) {
        const HLString key = expectations.GetKeyAt(i);
        const bool embedded = key == "EmbeddedProfile", intent = key == "OutputIntent";
        // Skips "OutputIntent" for an image, "EmbeddedProfile" for a PDF, and any other key. Past
        // this line the embedded flag alone picks the branch, and the object that branch uses is
        // known to exist.
        if ((!embedded || !map.IsValid()) && (!intent || !doc.IsValid()))
            continue;
        // Empty when the expected profile is not installed. A missing profile then passes, but one
        // that is present with a non-empty description is still reported as different.
        const HLString expected = ExpectedDescription(expectations.GetValueAt(i));
        HLString message;
        if (embedded) {
            const HLICCProfile* profile = map->GetProfile(false);
            if (profile && profile->GetDescription() != expected)
                message = HLString("Embedded profile: ") + profile->GetDescription();
            else if (!profile && !expected.IsEmpty())
                message = "No embedded profile";
        } else {
            HLProfileFileSpec spec;
            // With openListProfile false, an identifier matched by the default search only names
            // the installed file in the spec; no stream is opened for it.
            PDFGetOutputIntentProfile(doc.GetPtr(), spec, nullptr, false, nullptr);
            const HLICCProfile* profile = spec.GetCachedProfile();
            if (!spec.IsSet() && !expected.IsEmpty())
                message = "No Output intent";
            else if (profile && profile->GetDescription() != expected)
                message = HLString("Output intent: ") + profile->GetDescription();
        }
        // A passed check writes nothing, so an entry the caller already had under this key stays
        // as it was.
        if (!message.IsEmpty())
            results.SetString(key, message);
    }
}
