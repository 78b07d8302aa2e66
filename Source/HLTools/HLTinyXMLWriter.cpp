/*
 * Builds, reads, queries, saves and dumps XML documents through TinyXML. One document, made on
 * first use, belongs to the writer; nodes linked into it belong to it, and the pointers handed out
 * are borrowed. Reading goes from file to text with LF line ends, through a nesting check, into
 * the parser, while saving prints the whole tree to text first and then replaces the file. Nodes
 * are appended in call order, so the calls must follow the order wanted in the output. The dump
 * functions work on a document of their own and leave the writer's alone.
 */
#include "HLTools/HLTinyXMLWriter.h"

#include <tinyxml.h>

#include <cstring>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLFileServices.h"
#include "HLSystem/Platform/HLPlatform.h"

namespace {

constexpr const char* kHLTinyXMLWriterSource = HLTinyXMLWriter::kSource;

// Indentation for dump level n: the last min(40, 2n) characters of one of two 40-character
// texts, the first ending in a bullet.
constexpr const char kBulletIndent[] = "                                      + ";
constexpr const char kPlainIndent[] = "                                        ";
// AppendIndent counts back from offset 40, so both texts must hold exactly 40 characters besides
// the closing zero.
static_assert(sizeof(kBulletIndent) == 41 && sizeof(kPlainIndent) == 41);

// Level 2 gives n = 4 and appends the last four characters, two blanks and the bullet. From level
// 20 on the indent stays at 40; level 0 or less appends nothing.
void AppendIndent(HLString& out, const char* indent, int32_t level)
{
    int32_t n = level < 20 ? 2 * level : 40;
    if (n > 0)
        out.AppendBytes(indent + 40 - n, n);
}

void AppendBracketed(HLString& out, const char* label, const char* text)
{
    out += label;
    out += " [";
    out += text ? text : "";
    out += "]";
}

// TinyXML parses (and frees) nested elements recursively, so a hostile text of deeply nested
// elements would overflow the stack. Documents of the engine's formats nest a few levels; this
// scan of the tags finds whether any point of the text lies deeper than the limit. Comments,
// CDATA sections, processing instructions, declarations and quoted attribute values are skipped,
// so no text inside them can hide an element.
constexpr int32_t kXMLMaxNesting = 256;

// Walks the tags once, without recursion, counting open elements. With a limit of 2, three nested
// opening tags make the depth 3 and the answer is true at the third; if the innermost is
// self-closing, the depth stays at 2 and the answer is false.
bool XMLNestsDeeperThan(const char* s, int32_t n, int32_t limit)
{
    // Gives the position just past the end mark, or n when the mark is missing, so an unclosed
    // comment or section ends the scan.
    auto skipTo = [&](int32_t p, const char* end) {
        int32_t k = static_cast<int32_t>(std::strlen(end));
        for (; p + k <= n; ++p)
            if (std::memcmp(s + p, end, static_cast<size_t>(k)) == 0)
                return p + k;
        return n;
    };
    int32_t depth = 0;
    for (int32_t p = 0; p < n;) {
        if (s[p] != '<') {
            ++p;
            continue;
        }
        // The comment and CDATA tests must come before the general one for an exclamation mark,
        // which would match both and stop at the first closing bracket inside them.
        if (n - p >= 4 && std::memcmp(s + p, "<!--", 4) == 0) {
            p = skipTo(p + 4, "-->");
        } else if (n - p >= 9 && std::memcmp(s + p, "<![CDATA[", 9) == 0) {
            p = skipTo(p + 9, "]]>");
        } else if (n - p >= 2 && s[p + 1] == '?') {
            p = skipTo(p + 2, "?>");
        } else if (n - p >= 2 && s[p + 1] == '!') {
            // A document type may hold declarations in square brackets, each with its own closing
            // angle bracket. Only one met while no square bracket is open ends the whole.
            int32_t brackets = 0;
            for (p += 2; p < n && (s[p] != '>' || brackets > 0); ++p)
                brackets += s[p] == '[' ? 1 : s[p] == ']' ? -1 : 0;
            ++p;
        } else {
            bool closing = n - p >= 2 && s[p + 1] == '/';
            char quote = 0;
            // The last character outside quotes that is not white space; a slash here marks a
            // self-closing tag. A slash at the end of a quoted value does not count, because the
            // closing quote is recorded after it.
            char last = 0;
            for (++p; p < n; ++p) {
                if (quote) {
                    if (s[p] == quote)
                        quote = 0;
                } else if (s[p] == '"' || s[p] == '\'') {
                    quote = s[p];
                } else if (s[p] == '>') {
                    break;
                }
                if (!quote && s[p] != ' ' && s[p] != '\t' && s[p] != '\n' && s[p] != '\r')
                    last = s[p];
            }
            // Steps over the closing bracket. For a tag cut off by the end of the text this gives
            // n + 1, which still ends the outer loop.
            ++p;
            if (closing)
                --depth;
            else if (last != '/' && ++depth > limit)
                return true;
        }
    }
    return false;
}

// The whole file with every line end as LF, so texts parse alike whatever system wrote them.
HLString ReadText(const HLFileSpec& path)
{
    HLObjectPtr<HLFile> file(new HLFile(path, 1), true);
    HLString text = file->ReadString();
    file->Close();
    return text.ConvertLineEnds("\n");
}

// Linking hands the node to the parent, which deletes it with itself. Without a parent the node is
// returned unlinked and the caller must link or delete it.
TiXmlNode* Link(TiXmlNode* node, TiXmlNode* parent)
{
    if (parent)
        parent->LinkEndChild(node);
    return node;
}

}  // namespace

HLTinyXMLWriter::HLTinyXMLWriter(const HLTinyXMLWriter& other) : HLObject(other)
{
    // A document built in memory is not carried over; only one read from a file is.
    if (other.document_ && !other.filePath_.IsEmpty())
        document_ = new TiXmlDocument(*other.document_);
}

// Takes over any document, whether built or read, unlike the copy constructor. The recorded names
// and path keep their values.
HLTinyXMLWriter& HLTinyXMLWriter::operator=(const HLTinyXMLWriter& other)
{
    if (this != &other) {
        // Copied before the old document is deleted, so a copy that throws leaves this writer as
        // it was.
        TiXmlDocument* copy = other.document_ ? new TiXmlDocument(*other.document_) : nullptr;
        delete document_;
        document_ = copy;
    }
    return *this;
}

HLTinyXMLWriter::~HLTinyXMLWriter()
{
    delete document_;
}

// Callers can rely on a document being there. Parse and Clear empty this same object, so the
// pointer outlives them; assignment replaces it.
TiXmlDocument* HLTinyXMLWriter::GetDocument()
{
    if (!document_)
        document_ = new TiXmlDocument;
    return document_;
}

// Appended at the end like any node, so it has to be called before the root is created to stand
// first in the output.
TiXmlDeclaration* HLTinyXMLWriter::AddDeclaration(const HLString& version, const HLString& encoding,
                                                  const HLString& standalone)
{
    auto* declaration =
        new TiXmlDeclaration(version.GetCString(), encoding.GetCString(), standalone.GetCString());
    GetDocument()->LinkEndChild(declaration);
    return declaration;
}

// Does not replace an earlier root: a second call adds another top-level element, and
// GetDocumentRoot goes on returning the first.
TiXmlElement* HLTinyXMLWriter::CreateRootElement(const HLString& name)
{
    rootName_ = name;
    auto* element = new TiXmlElement(name.GetCString());
    GetDocument()->LinkEndChild(element);
    return element;
}

TiXmlElement* HLTinyXMLWriter::AddElement(const HLString& name, TiXmlNode* parent)
{
    return static_cast<TiXmlElement*>(Link(new TiXmlElement(name.GetCString()), parent));
}

TiXmlElement* HLTinyXMLWriter::AddTextElement(const HLString& name, const HLString& text, TiXmlNode* parent)
{
    auto* element = new TiXmlElement(name.GetCString());
    auto* child = new TiXmlText(text.GetCString());
    // As plain text rather than a CDATA section, special characters are written as entities when
    // the document is printed.
    child->SetCDATA(false);
    element->LinkEndChild(child);
    return static_cast<TiXmlElement*>(Link(element, parent));
}

TiXmlComment* HLTinyXMLWriter::AddComment(const HLString& text, TiXmlNode* parent)
{
    lastComment_ = text;
    return static_cast<TiXmlComment*>(Link(new TiXmlComment(text.GetCString()), parent));
}

void HLTinyXMLWriter::SetAttribute(const HLString& name, const HLString& value, TiXmlElement* element)
{
    if (element)
        element->SetAttribute(name.GetCString(), value.GetCString());
}

// Passes over a declaration or comments in front of the root; null for a document without
// elements.
TiXmlElement* HLTinyXMLWriter::GetDocumentRoot()
{
    return GetDocument()->FirstChildElement();
}

TiXmlElement* HLTinyXMLWriter::GetRootElement(TiXmlDocument* document)
{
    return document ? document->FirstChildElement() : nullptr;
}

// A null node stands for the document's root. With next set, the result is the following sibling
// element whatever its name; the name selects only among children.
TiXmlElement* HLTinyXMLWriter::GetChildElement(TiXmlNode* node, const HLString& name, bool next)
{
    if (!node) {
        node = GetDocumentRoot();
        if (!node)
            return nullptr;
    }
    return next ? node->NextSiblingElement() : node->FirstChildElement(name.GetCString());
}

HLString HLTinyXMLWriter::GetAttribute(const TiXmlElement* element, const HLString& name)
{
    const char* value = element ? element->Attribute(name.GetCString()) : nullptr;
    return HLString(value);
}

// What the value is depends on the kind of node: the tag name for an element, the content for a
// text or comment.
HLString HLTinyXMLWriter::GetValue(const TiXmlNode* node)
{
    if (!node)
        HLRaise(ArgErr, nullptr, kHLTinyXMLWriterSource, 207);
    return HLString(node->Value());
}

int32_t HLTinyXMLWriter::CollectChildElements(const HLString& name, HLArray<TiXmlElement*>& elements)
{
    TiXmlElement* root = GetDocumentRoot();
    if (!root)
        return 0;
    return CollectNodes(root->FirstChildElement(name.GetCString()), elements);
}

// Takes the given element and all element siblings after it, whatever their names. For a null node
// it returns before the array is touched, so earlier entries remain and the caller has to go by
// the count returned.
int32_t HLTinyXMLWriter::CollectNodes(TiXmlElement* node, HLArray<TiXmlElement*>& elements)
{
    if (!node)
        return 0;
    int32_t n = 0;
    for (TiXmlElement* e = node; e; e = e->NextSiblingElement()) {
        // Existing entries are overwritten before new ones are added. With 5 old entries and 3
        // elements, the first three are replaced and SetCount drops the other two.
        if (n < elements.GetCount())
            elements.ElementAt(n) = e;
        else
            elements.Add(e);
        ++n;
    }
    elements.SetCount(n);
    return n;
}

// Returns null on an error, else the unread rest. That rest points into the text's own characters,
// so it must not be used after the text is gone.
const char* HLTinyXMLWriter::Parse(const HLString& text)
{
    // The document no longer stems from a file, and the copy constructor decides by this path.
    filePath_ = HLString();
    // A new text replaces the document: appending it would leave the earlier root in front.
    TiXmlDocument* document = GetDocument();
    document->Clear();
    // Checked before TinyXML sees the text, since its recursion is what the limit guards. The
    // refusal is recorded as a document error, so callers find it where they find parse errors.
    if (XMLNestsDeeperThan(text.GetCString(), text.GetLength(), kXMLMaxNesting)) {
        document->SetError(TiXmlBase::TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return nullptr;
    }
    const char* rest = document->Parse(text.GetCString(), nullptr, TIXML_ENCODING_UNKNOWN);
    // TinyXML answers null also when it read up to the end of the text; only an error is null here.
    if (!rest && !document->Error())
        rest = "";
    return rest;
}

void HLTinyXMLWriter::LoadFile(const HLFileSpec& path)
{
    // The file is read before Parse clears anything, so a read that raises leaves the old document
    // in place. A parse error does not raise; it stays on the document.
    Parse(ReadText(path));
    // Has to follow Parse, which empties the path.
    filePath_ = path.GetPath();
}

void HLTinyXMLWriter::SaveFile(const HLFileSpec& path)
{
    // The text is complete before the file is replaced, so a failure while printing the tree
    // leaves the file untouched.
    const HLString text = ToText();
    HLSafeReplaceFile(path, [&text](HLStream* stream) { HLStreamWriteString(stream, text); });
}

HLString HLTinyXMLWriter::ToText()
{
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    GetDocument()->Accept(&printer);
    return HLString(printer.CStr(), static_cast<int32_t>(printer.Size()));
}

void HLTinyXMLWriter::Clear()
{
    // Deletes all nodes, so element pointers obtained earlier become invalid, while the document
    // object itself stays.
    GetDocument()->Clear();
    rootName_ = HLString();
    lastComment_ = HLString();
    filePath_ = HLString();
}

void HLTinyXMLWriter::DumpFile(const HLFileSpec& path, HLString& out)
{
    HLString name = path.GetPath();
    // A local document keeps the writer's own content and path out of the dump.
    TiXmlDocument document;
    HLString failure;
    try {
        HLString text = ReadText(path);
        document.Parse(text.GetCString(), nullptr, TIXML_ENCODING_UNKNOWN);
        if (document.Error())
            failure = document.ErrorDesc();
    } catch (const HLError& error) {
        // A debug dump reports an unreadable file instead of failing.
        failure = error.GetText();
    }
    // Either source of failure ends here: a parse error from TinyXML or an error raised while
    // reading. The message takes the place of the tree.
    if (document.Error() || !failure.IsEmpty()) {
        out += "Failed to load file \"";
        out += name;
        out += "\"\n";
        out += failure;
        return;
    }
    out += "\n";
    out += name;
    out += ":\n";
    DumpNode(&document, 2, out);
}

HLString HLTinyXMLWriter::DumpFileToString(const HLFileSpec& path)
{
    HLString out;
    // A missing file gives an empty result, whereas one that exists but cannot be read gives the
    // failure message.
    if (HLFileExists(path))
        DumpFile(path, out);
    return out;
}

// Each generation goes two levels deeper, four more columns, until the indent reaches its limit.
// The document starts at level 2, its root is at 4 and the root's attributes at 5.
void HLTinyXMLWriter::DumpNode(const TiXmlNode* node, int32_t level, HLString& out)
{
    if (!node)
        return;
    AppendIndent(out, kBulletIndent, level);
    switch (node->Type()) {
    case TiXmlNode::TINYXML_DOCUMENT:
        out += "Document";
        break;
    case TiXmlNode::TINYXML_ELEMENT: {
        AppendBracketed(out, "Element", node->Value());
        // The call ends the element's line itself and writes one line per attribute. The count, or
        // the note that there are none, therefore comes after those lines, not beside the
        // element's name.
        int32_t count = DumpAttributes(node->ToElement(), level + 1, out);
        if (count == 0) {
            out += " (No attributes)";
        } else {
            AppendIndent(out, kPlainIndent, level);
            if (count == 1)
                out += "1 attribute";
            else
                out += HLString().Format("%d attributes", count);
        }
        break;
    }
    case TiXmlNode::TINYXML_COMMENT:
        out += "Comment: [";
        out += node->Value();
        out += "]";
        break;
    case TiXmlNode::TINYXML_UNKNOWN:
        out += "Unknown";
        break;
    case TiXmlNode::TINYXML_TEXT:
        out += "Text: [";
        out += node->Value();
        out += "]";
        break;
    case TiXmlNode::TINYXML_DECLARATION:
        out += "Declaration";
        break;
    default:
        break;
    }
    out += "\n";
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
        DumpNode(child, level + 2, out);
}

// Returns the number of attributes written, which DumpNode turns into its summary. A null element
// gives 0 without even the line end.
int32_t HLTinyXMLWriter::DumpAttributes(const TiXmlElement* element, int32_t level, HLString& out)
{
    if (!element)
        return 0;
    out += "\n";
    int32_t count = 0;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        AppendIndent(out, kBulletIndent, level);
        out += a->Name();
        out += ": value=[";
        out += a->Value();
        out += "]";
        // The number readings are extras beside the text and are tried separately. A value of
        // "2.5" prints " int=2 d=2.5", because the integer reading stops at the point; "abc"
        // prints neither.
        int i = 0;
        if (a->QueryIntValue(&i) == TIXML_SUCCESS)
            out += HLString().Format(" int=%d", i);
        // TinyXML reads doubles in the host's locale; the engine reads them in the C locale.
        const char* text = a->Value();
        // Starts at the text's beginning, so an end that has not moved means no number was read; a
        // plain 0 from the conversion could not show that.
        const char* end = text;
        double d = HLPlatform::StrToD(text, &end);
        if (end != text)
            out += HLString().Format(" d=%1.1f", d);
        out += "\n";
        ++count;
    }
    return count;
}
