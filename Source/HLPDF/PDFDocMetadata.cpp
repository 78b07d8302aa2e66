// The document's XMP metadata: the catalog's Metadata stream read into the XMP object and printed
// back into it.
#include <memory>
#include <utility>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFInfo.h"
#include "HLPDF/PDFXMPMetadata.h"

namespace PDFDocMetadataLocal {

// The catalog's Metadata value when it is, or refers to, a stream; null otherwise.
PDFObj MetadataStream(const PDFDoc& doc)
{
    PDFObj root = doc.GetRoot().Resolve();
    if (root.GetType() != kPDFDictionary)
        return PDFObj();
    PDFObj value = root.Get(PDFPredefinedName(kPDFName_Metadata));
    return value.GetType() == kPDFStream ? value : PDFObj();
}

// The packet becomes the document's XMP object; the earlier one is deleted.
void ReplaceXMP(PDFXMPMetadata*& field, std::unique_ptr<PDFXMPMetadata> packet)
{
    PDFXMPMetadata* old = field;
    field = packet.release();
    delete old;
}

} // namespace PDFDocMetadataLocal

void PDFDoc::LoadMetadata(bool create)
{
    using namespace PDFDocMetadataLocal;
    PDFObj stream = MetadataStream(*this);
    if (!stream.IsNull()) {
        // A damaged packet costs the metadata, never the document: every error here is dropped,
        // and the document keeps the XMP object it has at that point.
        try {
            HLString text;
            // Bounded like every whole-stream copy; PDF error 11 beyond the limit.
            if (!PDFInfo::CopyDecodedStream(stream, text))
                return;
            ReplaceXMP(xmp_, std::make_unique<PDFXMPMetadata>());
            xmp_->Parse(text);
        } catch (const HLError&) {
        }
        return;
    }
    if (!create)
        return;
    auto packet = std::make_unique<PDFXMPMetadata>();
    packet->Parse(PDFXMPMetadata::EmptyPacketText());
    ReplaceXMP(xmp_, std::move(packet));
}

void PDFDoc::StoreMetadata()
{
    using namespace PDFDocMetadataLocal;
    if (!xmp_)
        return;
    PDFObj stream = MetadataStream(*this);
    const HLString text = xmp_->ToText();
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(text.GetCString(), static_cast<uint32_t>(text.GetLength())), true);
    buffer->SetMode(HLBuffer::kModeRead);
    PDFObj minusOne;
    NewInt(minusOne, false, -1);
    const PDFName length = PDFPredefinedName(kPDFName_Length);
    if (!stream.IsNull()) {
        // The dictionary stays, Filter included: the writer encodes the new text through it and
        // fills in the length.
        stream.Set(length, minusOne);
        stream.Resolve().SetStreamData(buffer.GetPtr(), false, false);
        return;
    }
    PDFObj dict;
    NewDict(dict, false, 1);
    dict.Set(length, minusOne);
    PDFObj type;
    NewName(type, false, GetName("Metadata"), true);
    dict.Set(PDFPredefinedName(kPDFName_Type), type);
    PDFObj subtype;
    NewName(subtype, false, GetName("XML"), true);
    dict.Set(PDFPredefinedName(kPDFName_Subtype), subtype);
    // The buffer is the copy of the text already. Copying it again at once would copy nothing,
    // since a copy takes as many bytes as Length says; so the buffer itself becomes the data,
    // which Length -1 stands for whole until the writer fills in the length.
    PDFObj made;
    NewStream(made, true, buffer.GetPtr(), false, 0, false, dict, false, PDFObj(), text.GetLength(), false);
    static_cast<PDFStream*>(made.Resolve().GetBody(true))->SetMadeInMemory(true);
    GetRoot().Resolve().Set(PDFPredefinedName(kPDFName_Metadata), made);
}

void PDFDoc::DropMetadata()
{
    using namespace PDFDocMetadataLocal;
    PDFObj root = GetRoot().Resolve();
    if (root.GetType() == kPDFDictionary)
        root.RemoveKey(PDFPredefinedName(kPDFName_Metadata));
    PDFXMPMetadata* xmp = xmp_;
    xmp_ = nullptr;
    if (xmp) {
        std::unique_ptr<PDFXMPMetadata> owned(xmp);
        owned->Release();
    }
}
