// Copying values into a document, from any document: new bodies owned by the target and, for a
// deep copy, new indirect objects for what the references lead to. Names are interned again in
// the target's table, since a name of another document is only valid as long as that one.
#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLStream.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFDoc.h"

PDFObj PDFDoc::CopyObject(const PDFObj& source, bool deep, bool keepDirect, bool strict, bool copyDataAtOnce)
{
    std::map<CopyKey, CopyInProgress> inProgress;
    return CopyLevel(source, deep, keepDirect, strict, copyDataAtOnce, 0, inProgress);
}

void PDFDoc::CopyDictEntries(const PDFObj& source, const PDFObj& target, bool deep)
{
    const PDFObj from = source.Resolve();
    PDFObj to = target;
    for (int32_t p = from.GetFirstKeyPos(); from.IsValidKeyPos(p); p = from.GetNextKeyPos(p))
        to.Set(CopyName(from.GetKeyAt(p)), CopyObject(from.GetValueAt(p), deep, false, false, true));
}

PDFName PDFDoc::CopyName(PDFName name)
{
    return GetName(PDFNameToString(name));
}

PDFObj PDFDoc::CopyLevel(const PDFObj& source, bool deep, bool keepDirect, bool strict, bool copyNow, int32_t depth,
                         std::map<CopyKey, CopyInProgress>& inProgress)
{
    if (depth > kMaxNesting)
        PDFRaiseError(kPDFErrSyntax, "Objects nested too deeply", kSource, 3000);
    if (!source.IsRef())
        return CopyDirect(source, deep, strict, copyNow, depth, inProgress);
    if (!deep)
        return source;
    PDFDoc* from = source.GetDoc(false);
    const int32_t number = source.GetRefObjNum();
    if (strict && (!from || !from->IsAvailable(number))) {
        HLString text;
        text.Format("Object Nr. %d", number);
        PDFRaiseError(kPDFErrMissingObject, text.GetCString(), kSource, 3010);
    }
    const CopyKey key(from, number);
    const auto met = inProgress.find(key);
    if (met != inProgress.end()) {
        // Met again inside its own copy: the reference to the copy being built.
        if (met->second.number == 0)
            met->second.number = AllocateObjectNumber(true);
        return MakeRef(met->second.number, 0);
    }
    // The number is taken before descending; a copy kept direct takes one only when needed.
    inProgress[key].number = keepDirect ? 0 : AllocateObjectNumber(true);
    PDFObj copy;
    try {
        const PDFObj resolved = source.Resolve();
        copy = resolved.IsRef() ? CopyLevel(resolved, deep, false, strict, copyNow, depth + 1, inProgress)
                                : CopyDirect(resolved, deep, strict, copyNow, depth + 1, inProgress);
    } catch (...) {
        inProgress.erase(key);
        throw;
    }
    const int32_t target = inProgress[key].number;
    inProgress.erase(key);
    if (target == 0)
        return copy;
    AddObject(copy, target, 0);
    SetModified(target, true);
    return keepDirect ? copy : MakeRef(target, 0);
}

PDFObj PDFDoc::CopyDirect(const PDFObj& value, bool deep, bool strict, bool copyNow, int32_t depth,
                          std::map<CopyKey, CopyInProgress>& inProgress)
{
    PDFObj out;
    switch (value.GetKind()) {
    case kPDFArray: {
        const int32_t size = value.GetArraySize();
        NewArray(out, false, size);
        for (int32_t i = 0; i < size; ++i)
            out.SetAt(i, CopyLevel(value.GetAt(i), deep, false, strict, copyNow, depth + 1, inProgress));
        return out;
    }
    case kPDFDictionary:
        NewDict(out, false, value.GetDictSize());
        for (int32_t p = value.GetFirstKeyPos(); value.IsValidKeyPos(p); p = value.GetNextKeyPos(p))
            out.Set(CopyName(value.GetKeyAt(p)),
                    CopyLevel(value.GetValueAt(p), deep, false, strict, copyNow, depth + 1, inProgress));
        return out;
    case kPDFStream: {
        HLStream* data = value.GetStreamData(0, 0);
        PDFObj dict;
        try {
            dict = CopyLevel(value.GetStreamDict(), deep, true, strict, copyNow, depth + 1, inProgress);
        } catch (...) {
            if (data)
                data->Release();
            throw;
        }
        // A stream made here whose length the writer has yet to fill in stands for all of its
        // data: so does the copy, whose Length would otherwise copy nothing.
        const PDFStream* body = static_cast<const PDFStream*>(value.GetBody(true));
        if (data && body->IsMadeInMemory() && value.GetStreamDict().GetInt(PDFPredefinedName(kPDFName_Length), 0) < 0) {
            HLBuffer* buffer = new HLBuffer();
            try {
                buffer->SetMode(3);
                HLCopyStream(data, buffer, 0, 1024);
                buffer->Seek(0, kHLSeekStart);
            } catch (...) {
                buffer->Release();
                data->Release();
                throw;
            }
            data->Release();
            NewStream(out, false, buffer, true, 0, true, dict, false, PDFObj(), -1, false);
            static_cast<PDFStream*>(out.GetBody(true))->SetMadeInMemory(true);
            return out;
        }
        // The dictionary is a fresh copy owned here already; copying it once more would copy
        // again what its references lead to.
        NewStream(out, false, data, true, -1, true, dict, false, PDFObj(), -1, copyNow);
        return out;
    }
    case kPDFString:
        NewString(out, false, value.GetStringData());
        if (value.IsHexString())
            out.SetHexString(true);
        return out;
    case kPDFName:
        NewName(out, false, CopyName(value.GetName()), value.GetNameFlag());
        return out;
    default:
        return value;
    }
}
