// The engine's holder of one XML document: builds, parses and prints it with the engine's
// strings, collects elements and dumps a document for debugging. The XML readers and writers
// embed one each; code that walks nodes itself includes <tinyxml.h> for the node interface.
#pragma once
#include <cstdint>

#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"
#include "HLCore/HLArray.h"

class HLFileSpec;
class TiXmlAttribute;
class TiXmlComment;
class TiXmlDeclaration;
class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

class HLTinyXMLWriter : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLTools/HLTinyXMLWriter";

    HLTinyXMLWriter() = default;
    // Copies the document only when the other was loaded from a file.
    HLTinyXMLWriter(const HLTinyXMLWriter& other);
    // Replaces the document by a copy of the other's (none when it has none); the texts stay.
    HLTinyXMLWriter& operator=(const HLTinyXMLWriter& other);
    ~HLTinyXMLWriter() override;

    // Building. New nodes become the last child of their parent, which owns them; with a null
    // parent the node stays unlinked and belongs to the caller.
    TiXmlDeclaration* AddDeclaration(const HLString& version, const HLString& encoding,
                                     const HLString& standalone);
    // A document that has a root element already gets a second top-level element.
    TiXmlElement* CreateRootElement(const HLString& name);
    TiXmlElement* AddElement(const HLString& name, TiXmlNode* parent);
    TiXmlElement* AddTextElement(const HLString& name, const HLString& text, TiXmlNode* parent);
    TiXmlComment* AddComment(const HLString& text, TiXmlNode* parent);
    void SetAttribute(const HLString& name, const HLString& value, TiXmlElement* element);

    // Reading. The document is created empty on first need.
    TiXmlDocument* GetDocument();
    TiXmlElement* GetDocumentRoot();
    static TiXmlElement* GetRootElement(TiXmlDocument* document);
    // A null node stands for the root element; next gives the node's next sibling element of
    // any name, otherwise its first child element of that name.
    TiXmlElement* GetChildElement(TiXmlNode* node, const HLString& name, bool next);
    static HLString GetAttribute(const TiXmlElement* element, const HLString& name);
    static HLString GetValue(const TiXmlNode* node);
    // The root's first child element of that name and all sibling elements after it.
    int32_t CollectChildElements(const HLString& name, HLArray<TiXmlElement*>& elements);
    // The element and all sibling elements after it.
    static int32_t CollectNodes(TiXmlElement* node, HLArray<TiXmlElement*>& elements);

    // Replaces the document by the parsed text. The result is the unread rest of the text, null
    // on a syntax error, which the document then describes; nothing is raised.
    const char* Parse(const HLString& text);
    // Any line ends in the file read as LF.
    void LoadFile(const HLFileSpec& path);
    // Four blanks of indentation and LF line ends.
    HLString ToText();
    void SaveFile(const HLFileSpec& path);
    void Clear();

    const HLString& GetRootName() const { return rootName_; }
    const HLString& GetLastComment() const { return lastComment_; }
    const HLString& GetFilePath() const { return filePath_; }

    // Debug dump of a file, or the reason it could not be loaded.
    static void DumpFile(const HLFileSpec& path, HLString& out);
    // Empty when the file does not exist.
    static HLString DumpFileToString(const HLFileSpec& path);
    static void DumpNode(const TiXmlNode* node, int32_t level, HLString& out);
    static int32_t DumpAttributes(const TiXmlElement* element, int32_t level, HLString& out);

private:
    HLString rootName_;
    HLString lastComment_;
    HLString filePath_;
    TiXmlDocument* document_ = nullptr;
};
