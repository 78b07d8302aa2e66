#include "HLPDF/PDFDoc.h"

#include <mutex>
#include <unordered_set>

#include "HLCore/HLError.h"
#include "HLIO/HLFilter.h"
#include "HLIO/HLStream.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFFilterChains.h"
#include "HLPDF/PDFXMPMetadata.h"

namespace PDFDocLocal {

// The documents alive in the process. Never destroyed, so that values dropped during the
// process's exit can still ask.
std::mutex& LiveLock()
{
    static std::mutex* lock = new std::mutex();
    return *lock;
}

std::unordered_set<const PDFDoc*>& LiveDocs()
{
    static std::unordered_set<const PDFDoc*>* docs = new std::unordered_set<const PDFDoc*>();
    return *docs;
}

}  // namespace PDFDocLocal

PDFDoc::PDFDoc()
{
    ResetTable();
    // Until a source is opened, object streams are bounded as those of an empty file.
    objectStreamBudget_ = PDFDecodeLimit(0) / 2;
    info_ = HLGetPDFNull(0);
    names_ = new PDFNameContext();
    if (!PDFCheckRequiredFilters()) {
        names_->Release();
        names_ = nullptr;
        HLRaise(ObjectNotFound, nullptr, kSource, 100);
    }
    std::lock_guard<std::mutex> guard(PDFDocLocal::LiveLock());
    PDFDocLocal::LiveDocs().insert(this);
}

PDFDoc::~PDFDoc()
{
    {
        std::lock_guard<std::mutex> guard(PDFDocLocal::LiveLock());
        PDFDocLocal::LiveDocs().erase(this);
    }
    try {
        Reset();
    } catch (...) {
        // A destructor does not throw; what could not be released stays.
    }
    table_.RemoveAll();
    if (names_) {
        PDFNameContext* names = names_;
        names_ = nullptr;
        if (names->GetRefCount() >= 1)
            names->Release();
    }
}

bool PDFDoc::IsLive(const PDFDoc* doc)
{
    if (!doc)
        return false;
    std::lock_guard<std::mutex> guard(PDFDocLocal::LiveLock());
    return PDFDocLocal::LiveDocs().count(doc) != 0 && !doc->resetting_;
}

void PDFDoc::SetSource(HLStream* source, bool adopt)
{
    if (source && !adopt)
        source->AddRef();
    HLStream* old = source_;
    source_ = source;
    if (old)
        old->Release();
}

void PDFDoc::Reset()
{
    // Values released now must not delete objects from the table being emptied.
    resetting_ = true;
    try {
        authenticated_ = false;
        encrypt_ = HLGetPDFNull(0);
        info_ = HLGetPDFNull(0);
        HLStream* source = source_;
        source_ = nullptr;
        catalog_ = 0;
        // A closed document is as constructed, so nothing of it is left to save.
        modified_ = false;
        if (source)
            source->Release();
        ResetTable();
        id_ = HLGetPDFNull(0);
        PDFXMPMetadata* xmp = xmp_;
        xmp_ = nullptr;
        delete xmp;
    } catch (...) {
        resetting_ = false;
        throw;
    }
    resetting_ = false;
}

PDFObj PDFDoc::GetObject(int32_t number)
{
    const PDFObjectEntry& entry = EntryAt(number);
    if (!(entry.flags & kPDFEntryDefined) || (entry.flags & kPDFEntryFree))
        return PDFObj();
    if (entry.flags & kPDFEntryInMemory)
        return entry.value;
    if (!(entry.flags & kPDFEntryInFile))
        return PDFObj();
    if (entry.objectStream < 1) {
        if (!source_)
            return PDFObj();
        source_->Seek(entry.offset, kHLSeekStart);
        PDFObj value;
        ReadIndirectObject(value, source_, number);
        ClearEntryFlags(number, kPDFEntryModified);
        return value;
    }
    LoadObjectStream(entry.objectStream);
    return EntryAt(number).value;
}

bool PDFDoc::IsAvailable(int32_t number) const
{
    return TestEntryFlags(number, kPDFEntryInMemory | kPDFEntryInFile);
}

void PDFDoc::DecryptObject(PDFObj& value, int32_t number, int32_t generation)
{
    if (!encryptionSetUp_ || !authenticated_)
        return;
    if (value.GetKind() == kPDFStream) {
        const PDFObj dict = value.GetStreamDict().Resolve();
        const PDFObj type = dict.GetKind() == kPDFDictionary ? dict.Get(PDFPredefinedName(kPDFName_Type)).Resolve()
                                                             : PDFObj();
        // Cross-reference streams are stored plain in encrypted files.
        if (type.IsName(PDFPredefinedName(kPDFName_XRef)))
            return;
        const PDFObj encryptMetadata =
            encrypt_.Resolve().Get(PDFPredefinedName(kPDFName_EncryptMetadata)).Resolve();
        if (encryptMetadata.GetKind() == kPDFBoolean && !encryptMetadata.GetBool() &&
            type.IsName(PDFPredefinedName(kPDFName_Metadata)))
            return;
    }
    HLObjectPtr<HLFilter> filter(GetCryptFilter(number, generation, false, true), true);
    DecryptStrings(value, filter.GetPtr());
    if (value.GetKind() == kPDFStream)
        value.SetCryptRef(MakeRef(number, generation));
}

void PDFDoc::SetupEncryption()
{
    encryptionSetUp_ = false;
    if (encrypt_.Resolve().IsNull())
        return;
    security_.Init(encrypt_, id_);
    if (!authenticated_) {
        auto accept = [this](const HLString& candidate) {
            if (!security_.Authenticate(candidate))
                return false;
            fileKey_ = security_.ComputeFileKey(candidate);
            acceptedPassword_ = candidate;
            authenticated_ = true;
            return true;
        };
        acceptedPassword_ = HLString();
        fileKey_.RemoveAll();
        if (!accept(HLString()) && !(!password_.IsEmpty() && accept(password_))) {
            int32_t position = 0;
            for (;;) {
                const HLString candidate = passwords_.GetToken(position, false, ";,\n\r \t");
                if (candidate.IsEmpty() || accept(candidate))
                    break;
            }
        }
    }
    encryptionSetUp_ = true;
    encryptOnWrite_ = true;
}

PDFObj PDFDoc::GetObjectRef(int32_t number) const
{
    const PDFObjectEntry& entry = EntryAt(number);
    if (!(entry.flags & kPDFEntryDefined))
        return PDFObj();
    return MakeRef(number, entry.generation);
}

PDFObj PDFDoc::MakeRef(int32_t number, int32_t generation) const
{
    PDFObj reference;
    reference.MakeRef(number, generation);
    reference.SetDoc(const_cast<PDFDoc*>(this));
    return reference;
}

PDFObj PDFDoc::GetRoot() const
{
    if (catalog_ <= 0)
        return PDFObj();
    return MakeRef(catalog_, EntryAt(catalog_).generation);
}

void PDFDoc::SetRoot(const PDFObj& reference)
{
    if (!reference.IsRef())
        PDFRaiseError(kPDFErrInvalidObj, "pdfErrInvalidObj", kSource, 200);
    catalog_ = reference.GetRefObjNum();
}

PDFObj PDFDoc::GetInfo()
{
    if (info_.IsNull())
        NewDict(info_, true, 0);
    return info_;
}

void PDFDoc::NewArray(PDFObj& out, bool indirect, int32_t sizeHint)
{
    out = Own(PDFObj::MakeArray(sizeHint), indirect);
}

void PDFDoc::NewBool(PDFObj& out, bool indirect, bool value)
{
    out = Own(PDFObj::MakeBool(value), indirect);
}

void PDFDoc::NewDict(PDFObj& out, bool indirect, int32_t sizeHint)
{
    out = Own(PDFObj::MakeDict(sizeHint), indirect);
}

void PDFDoc::NewInt(PDFObj& out, bool indirect, int32_t value)
{
    out = Own(PDFObj::MakeInt(value), indirect);
}

void PDFDoc::NewReal(PDFObj& out, bool indirect, float value)
{
    out = Own(PDFObj::MakeReal(value), indirect);
}

void PDFDoc::NewName(PDFObj& out, bool indirect, PDFName name, bool nameFlag)
{
    out = Own(PDFObj::MakeName(name, nameFlag), indirect);
}

void PDFDoc::NewString(PDFObj& out, bool indirect, const HLString& text)
{
    out = Own(PDFObj::MakeString(text), indirect);
}

void PDFDoc::NewString(PDFObj& out, bool indirect, const HLArray<uint8_t>& bytes)
{
    out = Own(PDFObj::MakeString(bytes), indirect);
}

void PDFDoc::NewStream(PDFObj& out, bool indirect, HLStream* source, bool adopt, int64_t start, bool encoded,
                       const PDFObj& dict, bool copyDict, const PDFObj& unusedObject, int32_t unusedInteger,
                       bool copyNow)
{
    PDFObj body = dict.Resolve();
    if (body.GetKind() != kPDFDictionary)
        NewDict(body, false, 0);
    else if (copyDict)
        body = body.Clone(true, true);
    PDFObj stream = Own(PDFObj::MakeStream(source, adopt, start, encoded, body, unusedObject, unusedInteger, copyNow),
                        false);
    const PDFName length = PDFPredefinedName(kPDFName_Length);
    if (!body.HasKey(length)) {
        // Held directly: the writer puts the length it measures in its place, and no object
        // is left behind holding -1.
        body.Set(length, PDFObj(-1));
        // Only for data made in memory does -1 stand for the whole source.
        static_cast<PDFStream*>(stream.GetBody(true))->SetMadeInMemory(true);
    }
    out = indirect ? AddObject(stream, 0, 0) : stream;
}

PDFObj PDFDoc::Own(PDFObj value, bool indirect)
{
    value.SetDoc(this);
    return indirect ? AddObject(value, 0, 0) : value;
}

void PDFDoc::SetNameContext(PDFNameContext* context, bool adopt)
{
    if (context && !adopt)
        context->AddRef();
    PDFNameContext* old = names_;
    names_ = context;
    if (old) {
        if (old->GetRefCount() < 1)
            HLRaise(PtrInvalid, nullptr, kSource, 300);
        old->Release();
    }
}

void PDFFormatOffset(int64_t value, char buffer[11])
{
    uint64_t rest = value < 0 ? 0 : static_cast<uint64_t>(value);
    for (int32_t i = 9; i >= 0; --i) {
        buffer[i] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    buffer[10] = 0;
}

void PDFWriteTabs(HLStream* stream, int32_t count)
{
    static const char kTabs[16] = {'\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t',
                                   '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t'};
    while (count > 0) {
        const int32_t n = count < 16 ? count : 16;
        stream->Write(kTabs, static_cast<uint32_t>(n), nullptr);
        count -= n;
    }
}

void PDFWriteByte(HLStream* stream, uint8_t byte)
{
    stream->Write(&byte, 1, nullptr);
}
