// The ICC profiles embedded in the ICCBased colour spaces of an analysed document.
#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFInfo.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFPageHelpers.h"

void PDFInfo::CollectEmbeddedProfiles()
{
    if (!doc_.GetPtr())
        HLRaise(PtrInvalid, nullptr, kSource, 700);
    const PDFName kICCBased = PDFPredefinedName(kPDFName_ICCBased);
    // Each stream once, however many spaces name it, and none read by an earlier call.
    HLArray<PDFObj> streams;
    for (int32_t i = 0, n = colorSpaces_.GetCount(); i < n; ++i) {
        const PDFObj& space = colorSpaces_.GetAt(i);
        if (!PDFIsArrayOfFamily(space, kICCBased, 2))
            continue;
        PDFObj stream = space.Resolve().GetAt(1);
        if (stream.Resolve().GetKind() != kPDFStream || PDFIndexOfEntry(streams, stream) >= 0 ||
            PDFIndexOfEntry(profileStreams_, stream) >= 0)
            continue;
        streams.Add(stream);
    }
    for (int32_t i = 0, n = streams.GetCount(); i < n; ++i) {
        const PDFObj& stream = streams.GetAt(i);
        profileStreams_.Add(stream);
        try {
            HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
            if (!CopyDecodedStream(stream, *buffer))
                HLRaise(FormatErr, "ICC profile stream cannot be decoded", kSource, 730);
            buffer->Seek(0, kHLSeekStart);
            // Read mode 2 takes every tag's data, the description among them, so a profile
            // whose tags do not read is bad as a whole.
            HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
            profile->Read(buffer.Get(), 2);
            embeddedProfiles_.Add(profile);
        } catch (const HLError&) {
            // A stream without a readable profile is listed; the other streams are read on.
            badProfiles_.Add(stream);
        }
    }
}
