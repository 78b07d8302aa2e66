// A document's XMP metadata packet held as an XML tree: the catalog's Metadata stream parsed into
// an HLTinyXMLWriter, printed back when the document is stored, plus a flag telling whether the
// tree was filled or changed since it was made.
#pragma once

#include "HLCore/HLString.h"

class HLTinyXMLWriter;

// The namespace of the W3C RDF syntax, declared by every packet's rdf:RDF element.
inline constexpr const char* kXMPRDFNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
// The namespace of the x:xmpmeta wrapper element.
inline constexpr const char* kXMPMetaNamespace = "adobe:ns:meta/";
// The packet id that the xpacket header carries.
inline constexpr const char* kXMPPacketId = "W5M0MpCehiHzreSzNTczkc9d";

class PDFXMPMetadata
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFXMPMetadata";

    // Starts with an empty XML document.
    PDFXMPMetadata();
    // Releases the writer when Release has not done so.
    ~PDFXMPMetadata();
    PDFXMPMetadata(const PDFXMPMetadata&) = delete;
    PDFXMPMetadata& operator=(const PDFXMPMetadata&) = delete;

    // The skeleton of a packet without properties: the xpacket header (begin the UTF-8
    // byte-order mark, the packet id), x:xmpmeta around an empty rdf:RDF, the xpacket trailer
    // with end "w"; one line each, every line ending in LF.
    static HLString EmptyPacketText();

    // Replaces the tree by the parsed text and sets the modified flag. A syntax error raises
    // nothing: the result is then false and the tree is what the XML parser built up to it.
    bool Parse(const HLString& text);
    // The tree printed with four blanks of indentation and LF line ends.
    HLString ToText();
    bool IsModified() const { return modified_; }
    void SetModified() { modified_ = true; }

    // Releases the XML document; the owner deletes the holder afterwards. Every operation that
    // reaches the document raises PtrInvalid (20) once it is released, as does a release of a
    // writer whose reference count is already below 1.
    void Release();

    // The writer, null after Release; the property operations walk its tree.
    HLTinyXMLWriter* GetWriter() const { return writer_; }
    // The writer, or PtrInvalid (20) when it is missing.
    HLTinyXMLWriter& RequireWriter() const;

private:
    HLTinyXMLWriter* writer_;
    bool modified_ = false;
};
