/*
 * Reads and writes single properties in an XMP tree and fills a packet from a document's
 * information dictionary. PDFSetXMPFromInfo turns each usable dictionary entry into text and hands
 * it to SetProperty, which finds the element with FindElement or has DescriptionFor choose the
 * parent of a new one. The work happens directly on the TinyXML nodes of the packet's writer, so
 * an element pointer returned here is valid only while the tree keeps that node.
 */
#include "HLPDF/PDFXMPProperties.h"

#include <tinyxml.h>

#include "HLCore/HLArray.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFObj.h"
#include "HLPDF/PDFXMPValues.h"
#include "HLTools/HLTinyXMLWriter.h"

namespace PDFXMPPropertiesLocal {

// Levels below the root that the property operations search.
constexpr int32_t kPropertyDepth = 5;

TiXmlElement* FirstChild(TiXmlNode* parent, const char* name)
{
    for (TiXmlElement* child = parent->FirstChildElement(); child; child = child->NextSiblingElement())
        if (child->ValueStr() == name)
            return child;
    return nullptr;
}

TiXmlElement* Append(TiXmlNode* parent, const char* name)
{
    // LinkEndChild takes over the node itself instead of copying it, so the tree owns it from here
    // on and the caller must not delete it.
    return parent->LinkEndChild(new TiXmlElement(name))->ToElement();
}

void AppendText(TiXmlNode* parent, const HLString& text)
{
    // The text goes in unescaped; TinyXML escapes characters such as & and < when it prints, so
    // callers must not do it first.
    parent->LinkEndChild(new TiXmlText(text.GetCString()));
}

// The rdf:Description that declares the prefix, made under rdf:RDF (made too) when none does;
// null for a prefix without namespace that no description declares.
TiXmlElement* DescriptionFor(TiXmlElement* root, const HLString& prefix)
{
    TiXmlElement* rdf = FirstChild(root, "rdf:RDF");
    const HLString declaration = HLString("xmlns:") + prefix;
    if (rdf) {
        for (TiXmlElement* desc = rdf->FirstChildElement(); desc; desc = desc->NextSiblingElement()) {
            // An element of another name counts as having no URI, so the one test below passes
            // over it as well as a description whose declaration is absent or empty.
            const char* uri = desc->ValueStr() == "rdf:Description" ? desc->Attribute(declaration.GetCString()) : nullptr;
            if (uri && *uri)
                return desc;
        }
    }
    // Looked up before anything is made, so that an unknown prefix leaves the tree unchanged.
    const char* uri = PDFXMPNamespaceURI(prefix);
    if (!*uri)
        return nullptr;
    if (!rdf) {
        rdf = Append(root, "rdf:RDF");
        rdf->SetAttribute("xmlns:rdf", kXMPRDFNamespace);
    }
    TiXmlElement* desc = Append(rdf, "rdf:Description");
    desc->SetAttribute(declaration.GetCString(), uri);
    return desc;
}

}  // namespace PDFXMPPropertiesLocal

// Tests each element before its descendants, and those before its next sibling. The depth is the
// number of levels still allowed below the tested one: called on the root with 5, it tests the
// root's children with 5 and reaches 0 on the sixth level, where the descent ends. The node passed
// in is not tested itself.
TiXmlElement* PDFXMPMetadata::FindElement(TiXmlNode* node, const HLString& name, int32_t depth,
                                          const HLString& attributeName, const HLString& attributeValue)
{
    if (!node)
        return nullptr;
    for (TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (child->ValueStr() == name.GetCString()) {
            if (attributeName.IsEmpty())
                return child;
            // A match by name that lacks the attribute or has another value does not end the
            // search: its children and later siblings are still visited.
            const char* value = child->Attribute(attributeName.GetCString());
            if (value && (attributeValue.IsEmpty() || attributeValue.Compare(value) == 0))
                return child;
        }
        if (depth > 0)
            if (TiXmlElement* found = FindElement(child, name, depth - 1, attributeName, attributeValue))
                return found;
    }
    return nullptr;
}

TiXmlElement* PDFXMPMetadata::SetProperty(const HLString& name, const HLString& value, bool replace)
{
    using namespace PDFXMPPropertiesLocal;
    TiXmlElement* root = RequireWriter().GetDocumentRoot();
    if (!root)
        return nullptr;
    TiXmlElement* node = FindElement(root, name, kPropertyDepth, HLString(), HLString());
    if (node && !replace)
        return node;
    if (!node) {
        // The prefix is the part before the colon, "dc" for "dc:title"; a name without a colon is
        // looked up whole.
        const int32_t colon = name.FindChar(':');
        TiXmlElement* desc = DescriptionFor(root, colon < 0 ? name : name.Left(colon));
        if (!desc)
            return nullptr;
        node = Append(desc, name.GetCString());
    }
    TiXmlElement* result = node;
    // An empty value skips this block, so an existing element keeps its content and a new one
    // stays without children.
    if (!value.IsEmpty()) {
        // Removes the old children, without which a second call would add another rdf:Alt or
        // rdf:Seq beside the first; the element's attributes stay.
        node->Clear();
        if (name.Compare("dc:title") == 0 || name.Compare("dc:description") == 0) {
            result = Append(Append(node, "rdf:Alt"), "rdf:li");
            result->SetAttribute("xml:lang", "x-default");
            AppendText(result, value);
        } else if (name.Compare("dc:creator") == 0) {
            TiXmlElement* seq = Append(node, "rdf:Seq");
            result = nullptr;
            int32_t position = 0;
            for (;;) {
                // Position carries the reading place from one token to the next. "A, B,,C" gives
                // the items "A" and "B" and ends at the empty third token, so "C" is not written.
                const HLString item = value.GetToken(position, false, ",").Trim(" \t");
                if (item.IsEmpty())
                    break;
                result = Append(seq, "rdf:li");
                AppendText(result, item);
            }
        } else {
            AppendText(node, value);
        }
    }
    if (result)
        SetModified();
    return result;
}

HLString PDFXMPMetadata::GetProperty(const HLString& name)
{
    TiXmlElement* root = RequireWriter().GetDocumentRoot();
    const TiXmlElement* node =
        FindElement(root, name, PDFXMPPropertiesLocal::kPropertyDepth, HLString(), HLString());
    // Only the first child is looked at. For a "dc:title" written by SetProperty that is the
    // rdf:Alt element, so the result is empty although a title exists.
    const TiXmlNode* first = node ? node->FirstChild() : nullptr;
    if (!first || !first->ToText())
        return HLString();
    return HLString(first->Value());
}

void PDFXMPMetadata::RemoveProperty(const HLString& name, const HLString& attributeName,
                                    const HLString& attributeValue)
{
    TiXmlElement* root = RequireWriter().GetDocumentRoot();
    TiXmlElement* node = FindElement(root, name, PDFXMPPropertiesLocal::kPropertyDepth, attributeName, attributeValue);
    // RemoveChild also deletes the node, so pointers to it or to anything below it are dead
    // afterwards.
    if (node && node->Parent())
        node->Parent()->RemoveChild(node);
}

HLString PDFTextStringToUTF8(const HLArray<uint8_t>& bytes)
{
    const int32_t n = bytes.GetCount();
    const uint8_t* data = bytes.GetConstData();
    HLString text;
    // The length is tested before the two mark bytes are read. An odd last byte cannot form a
    // UTF-16 unit and is cut off: 7 bytes are decoded as 6.
    if (n >= 2 && data[0] == 0xFE && data[1] == 0xFF)
        return text.SetFromEncoded(data, n & ~1, 2, 0);
    return HLString(reinterpret_cast<const char*>(data), n).ToUTF8();
}

void PDFSetXMPFromInfo(PDFXMPMetadata* packet, PDFDoc* doc, const HLString& version)
{
    if (!packet || !doc)
        return;
    packet->SetProperty(HLString("pdfxid:GTS_PDFXVersion"), version, true);
    packet->SetProperty(HLString("xmpMM:DocumentID"), HLString("uuid:") + PDFMakeUUIDString(), false);
    packet->SetProperty(HLString("xmpMM:InstanceID"), HLString("uuid:") + PDFMakeUUIDString(), true);
    packet->SetProperty(HLString("xmpMM:RenditionClass"), HLString("default"), false);
    packet->SetProperty(HLString("xmpMM:VersionID"), HLString("1"), false);
    // The five properties above are set by now, so a document whose information object is no
    // dictionary still gets its version and identifiers.
    const PDFObj info = doc->GetInfo().Resolve();
    if (info.GetKind() != kPDFDictionary)
        return;
    enum Form { kText, kDate, kName };
    struct Entry
    {
        const char* key;
        Form form;
        const char* property;
        const char* secondProperty;
    };
    static const Entry kEntries[] = {
        {"Title", kText, "dc:title", nullptr},
        {"Author", kText, "dc:creator", nullptr},
        {"Subject", kText, "dc:description", nullptr},
        {"Keywords", kText, "pdf:Keywords", nullptr},
        {"Creator", kText, "xmp:CreatorTool", nullptr},
        {"Producer", kText, "pdf:Producer", nullptr},
        {"CreationDate", kDate, "xmp:CreateDate", nullptr},
        {"ModDate", kDate, "xmp:ModifyDate", "xmp:MetadataDate"},
        {"Trapped", kName, "pdf:Trapped", nullptr},
    };
    for (const Entry& entry : kEntries) {
        // The document's own interning: a key read from its file is found whichever table holds it.
        const PDFObj value = info.Get(doc->GetName(HLString(entry.key))).Resolve();
        const int32_t kind = value.GetKind();
        HLString text;
        if (entry.form == kName) {
            if (kind != kPDFName)
                continue;
            text = PDFNameToString(value.GetName());
        } else {
            if (kind != kPDFString)
                continue;
            if (entry.form == kText)
                text = PDFTextStringToUTF8(value.GetStringData());
            else
                text = PDFParseDate(value.GetString()).FormatISO("-", ":");
        }
        // Dates overwrite what the packet holds, while the other entries only fill gaps: a title
        // already in the packet survives, but its modification date follows the dictionary.
        const bool replace = entry.form == kDate;
        packet->SetProperty(HLString(entry.property), text, replace);
        if (entry.secondProperty)
            packet->SetProperty(HLString(entry.secondProperty), text, replace);
    }
}
