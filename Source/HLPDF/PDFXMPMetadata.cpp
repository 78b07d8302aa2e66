/*
 * Guards access to the XML writer behind an XMP packet. Parsing, printing and releasing all go
 * through RequireWriter, so each raises PtrInvalid once the pointer is null. The writer made at
 * construction is given up by Release or, failing that, by the destructor.
 */
#include "HLPDF/PDFXMPMetadata.h"

#include "HLCore/HLError.h"
#include "HLTools/HLTinyXMLWriter.h"

namespace {

constexpr const char* kPDFXMPMetadataSource = PDFXMPMetadata::kSource;

} // namespace

PDFXMPMetadata::PDFXMPMetadata() : writer_(new HLTinyXMLWriter) {}

PDFXMPMetadata::~PDFXMPMetadata()
{
    // A destructor must not throw: an over-released writer is left alone.
    if (writer_ && writer_->GetRefCount() >= 1)
        writer_->Release();
}

HLString PDFXMPMetadata::EmptyPacketText()
{
    HLString text("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"");
    text += kXMPPacketId;
    text += "\"?>\n<x:xmpmeta xmlns:x=\"";
    text += kXMPMetaNamespace;
    text += "\">\n<rdf:RDF xmlns:rdf=\"";
    text += kXMPRDFNamespace;
    text += "\">\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>\n";
    return text;
}

HLTinyXMLWriter& PDFXMPMetadata::RequireWriter() const
{
    if (!writer_)
        throw HLError(PtrInvalid, "The XMP packet holds no XML document", kPDFXMPMetadataSource, __LINE__);
    return *writer_;
}

bool PDFXMPMetadata::Parse(const HLString& text)
{
    HLTinyXMLWriter& writer = RequireWriter();
    // Set before parsing, because a failed parse replaces the tree too and must count as a change.
    modified_ = true;
    return writer.Parse(text) != nullptr;
}

HLString PDFXMPMetadata::ToText()
{
    return RequireWriter().ToText();
}

void PDFXMPMetadata::Release()
{
    HLTinyXMLWriter& writer = RequireWriter();
    if (writer.GetRefCount() < 1)
        throw HLError(PtrInvalid, "The XMP packet's XML document was released already",
                      kPDFXMPMetadataSource, __LINE__);
    // Cleared before the reference is dropped, so that the destructor finds null and does not
    // release a second time.
    writer_ = nullptr;
    writer.Release();
}
