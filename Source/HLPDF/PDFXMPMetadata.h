// A document's XMP metadata packet held as an XML tree: the catalog's Metadata stream parsed into
// an HLTinyXMLWriter, printed back when the document is stored, plus a flag telling whether the
// tree was filled or changed since it was made.
#pragma once

#include "HLCore/HLString.h"

class HLTinyXMLWriter;
class TiXmlElement;
class TiXmlNode;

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

    // ---- properties (PDFXMPProperties.cpp) ----
    // A property is the element of its qualified name ("xmpMM:DocumentID") anywhere in the six
    // levels below the root element; a new one goes into the first rdf:Description under rdf:RDF
    // that declares its prefix (both made when missing). A packet without root element has no
    // properties: SetProperty gives null, GetProperty the empty text.
    // Sets the value (replacing the content, or only when the property is new) and returns the
    // element written: the property's rdf:li for "dc:title" and "dc:description" (one rdf:Alt
    // item of language "x-default") and for "dc:creator" (one rdf:Seq item per comma-separated
    // name, up to the first empty one; null when there is none), else the property element. An
    // empty value leaves the content alone. A new property whose prefix has no known namespace and
    // is declared nowhere in the packet is refused with null. Sets the modified flag when it
    // returns an element.
    TiXmlElement* SetProperty(const HLString& name, const HLString& value, bool replace);
    // The text directly inside the property; empty when it is missing or holds other elements.
    HLString GetProperty(const HLString& name);
    // Removes the first element of the name (and attribute, and its value, where not empty).
    void RemoveProperty(const HLString& name, const HLString& attributeName, const HLString& attributeValue);
    // Depth-first search in document order over the child elements of the node, down to depth
    // levels below them: the first element of the name that has the attribute (when one is named)
    // with the value (when one is given); null when none.
    static TiXmlElement* FindElement(TiXmlNode* node, const HLString& name, int32_t depth,
                                     const HLString& attributeName, const HLString& attributeValue);

private:
    HLTinyXMLWriter* writer_;
    bool modified_ = false;
};
