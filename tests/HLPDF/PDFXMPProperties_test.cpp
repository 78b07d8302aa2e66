#include "HLPDF/PDFXMPProperties.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFXMPValues.h"
#include "HLTools/HLTinyXMLWriter.h"
#include "HLTestSupport.h"
#include "PDFExternalTools.h"

namespace PDFXMPPropertiesTest {

std::string Str(const HLString& s)
{
    return std::string(s.GetCString(), static_cast<size_t>(s.GetLength()));
}

// A packet parsed from the empty skeleton.
struct Packet
{
    PDFXMPMetadata xmp;
    Packet() { xmp.Parse(PDFXMPMetadata::EmptyPacketText()); }
    explicit Packet(const std::string& text) { xmp.Parse(HLString(text.c_str())); }
    TiXmlElement* Root() { return xmp.GetWriter()->GetDocumentRoot(); }
    TiXmlElement* RDF() { return Root()->FirstChildElement("rdf:RDF"); }
    std::vector<TiXmlElement*> Descriptions()
    {
        std::vector<TiXmlElement*> out;
        for (TiXmlElement* d = RDF()->FirstChildElement("rdf:Description"); d; d = d->NextSiblingElement("rdf:Description"))
            out.push_back(d);
        return out;
    }
    TiXmlElement* Set(const char* name, const char* value, bool replace = true)
    {
        return xmp.SetProperty(HLString(name), HLString(value), replace);
    }
    std::string Get(const char* name) { return Str(xmp.GetProperty(HLString(name))); }
    std::string Text() { return Str(xmp.ToText()); }
};

std::vector<std::string> ChildNames(const TiXmlNode* node)
{
    std::vector<std::string> out;
    for (const TiXmlElement* e = node->FirstChildElement(); e; e = e->NextSiblingElement())
        out.push_back(e->ValueStr());
    return out;
}

std::vector<std::string> ItemTexts(const TiXmlElement* list)
{
    std::vector<std::string> out;
    for (const TiXmlElement* li = list->FirstChildElement("rdf:li"); li; li = li->NextSiblingElement("rdf:li"))
        out.push_back(li->GetText() ? li->GetText() : "");
    return out;
}

// A scratch folder of this process, removed with what it holds.
struct Scratch
{
    std::string folder;
    Scratch()
    {
        char name[] = "/tmp/PDFXMPProperties_XXXXXX";
        folder = mkdtemp(name) ? name : "";
    }
    ~Scratch()
    {
        if (!folder.empty())
            std::system(("rm -rf '" + folder + "'").c_str());
    }
    std::string Write(const std::string& file, const std::string& text) const
    {
        const std::string path = folder + "/" + file;
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return path;
    }
};

// A document whose information dictionary holds the entries, given in PDF syntax.
struct InfoDoc
{
    HLObjectPtr<PDFDoc> doc{new PDFDoc, true};
    explicit InfoDoc(const std::string& entries)
    {
        const PDFObj parsed = doc->ParseObject(HLString(("<< " + entries + " >>").c_str()));
        PDFObj info = doc->GetInfo().Resolve();
        for (int32_t p = parsed.GetFirstKeyPos(); parsed.IsValidKeyPos(p); p = parsed.GetNextKeyPos(p))
            info.Set(parsed.GetKeyAt(p), parsed.GetValueAt(p));
    }
};

}  // namespace PDFXMPPropertiesTest

using namespace PDFXMPPropertiesTest;
using namespace PDFExternalTools;

TEST(PDFXMPProperties, NewPropertiesGoIntoADescriptionOfTheirNamespace)
{
    Packet p;
    TiXmlElement* id = p.Set("xmpMM:DocumentID", "uuid:1");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->ValueStr(), "xmpMM:DocumentID");
    ASSERT_EQ(p.Descriptions().size(), 1u);
    TiXmlElement* desc = p.Descriptions()[0];
    EXPECT_STREQ(desc->Attribute("xmlns:xmpMM"), "http://ns.adobe.com/xap/1.0/mm/");
    EXPECT_EQ(p.Set("xmpMM:InstanceID", "uuid:2")->Parent(), desc);
    EXPECT_EQ(ChildNames(desc), (std::vector<std::string>{"xmpMM:DocumentID", "xmpMM:InstanceID"}));
    EXPECT_EQ(p.Get("xmpMM:DocumentID"), "uuid:1");
    EXPECT_EQ(p.Get("xmpMM:InstanceID"), "uuid:2");
    // Another namespace gets its own description, after the first.
    p.Set("pdf:Producer", "P");
    ASSERT_EQ(p.Descriptions().size(), 2u);
    EXPECT_STREQ(p.Descriptions()[1]->Attribute("xmlns:pdf"), "http://ns.adobe.com/pdf/1.3/");
    EXPECT_EQ(p.Get("pdf:Producer"), "P");

    // A description declaring several namespaces serves each; a property is found in any.
    Packet q("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"" + std::string(kXMPRDFNamespace) +
             "\"><rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:dc=\"http://purl.org/dc/"
             "elements/1.1/\" xmlns:my=\"http://example.com/my/\"><xmp:Label>old</xmp:Label></rdf:Description>"
             "<rdf:Description xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"><pdf:Keywords>k</pdf:Keywords>"
             "</rdf:Description></rdf:RDF></x:xmpmeta>");
    q.Set("dc:format", "application/pdf");
    q.Set("my:Note", "n");
    q.Set("xmp:Label", "new");
    q.Set("pdf:Keywords", "k2", false);
    ASSERT_EQ(q.Descriptions().size(), 2u);
    EXPECT_EQ(ChildNames(q.Descriptions()[0]), (std::vector<std::string>{"xmp:Label", "dc:format", "my:Note"}));
    EXPECT_EQ(q.Get("xmp:Label"), "new");
    EXPECT_EQ(q.Get("pdf:Keywords"), "k");
    // A prefix without namespace, declared nowhere, is refused instead of writing an undeclared prefix.
    EXPECT_EQ(q.Set("zz:Thing", "x"), nullptr);
    EXPECT_EQ(q.Text().find("zz:"), std::string::npos);
}

TEST(PDFXMPProperties, AlternativesAndSequences)
{
    Packet p;
    TiXmlElement* li = p.Set("dc:title", "Report");
    ASSERT_NE(li, nullptr);
    EXPECT_EQ(li->ValueStr(), "rdf:li");
    EXPECT_STREQ(li->Attribute("xml:lang"), "x-default");
    EXPECT_STREQ(li->GetText(), "Report");
    EXPECT_EQ(li->Parent()->ValueStr(), "rdf:Alt");
    EXPECT_EQ(li->Parent()->Parent()->ValueStr(), "dc:title");
    p.Set("dc:title", "Second");
    const TiXmlElement* title = PDFXMPMetadata::FindElement(p.Root(), HLString("dc:title"), 5, HLString(), HLString());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(ChildNames(title), (std::vector<std::string>{"rdf:Alt"}));
    EXPECT_EQ(ItemTexts(title->FirstChildElement()), (std::vector<std::string>{"Second"}));
    // The text of an alternative is not the property's own text.
    EXPECT_EQ(p.Get("dc:title"), "");
    EXPECT_EQ(p.Set("dc:description", "About")->ValueStr(), "rdf:li");

    struct Case
    {
        const char* value;
        std::vector<std::string> items;
    } cases[] = {
        {"Ann,  Bob ,Cy", {"Ann", "Bob", "Cy"}},
        {"Ann,,Bob", {"Ann"}},
        {"Solo", {"Solo"}},
        {",Bob", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TiXmlElement* last = p.Set("dc:creator", c.value);
        const TiXmlElement* creator =
            PDFXMPMetadata::FindElement(p.Root(), HLString("dc:creator"), 5, HLString(), HLString());
        ASSERT_NE(creator, nullptr);
        ASSERT_EQ(ChildNames(creator), (std::vector<std::string>{"rdf:Seq"}));
        EXPECT_EQ(ItemTexts(creator->FirstChildElement()), c.items);
        if (c.items.empty())
            EXPECT_EQ(last, nullptr);
        else
            EXPECT_STREQ(last->GetText(), c.items.back().c_str());
    }
}

TEST(PDFXMPProperties, ReplacingEmptyValuesAndTheModifiedFlag)
{
    // A tree built without parsing starts unmodified.
    PDFXMPMetadata xmp;
    HLTinyXMLWriter& writer = *xmp.GetWriter();
    TiXmlElement* root = writer.CreateRootElement(HLString("x:xmpmeta"));
    TiXmlElement* rdf = writer.AddElement(HLString("rdf:RDF"), root);
    TiXmlElement* desc = writer.AddElement(HLString("rdf:Description"), rdf);
    writer.SetAttribute(HLString("xmlns:xmp"), HLString(kPDFXMPNamespaceXMP), desc);
    writer.AddTextElement(HLString("xmp:CreatorTool"), HLString("Old"), desc);
    ASSERT_FALSE(xmp.IsModified());
    TiXmlElement* kept = xmp.SetProperty(HLString("xmp:CreatorTool"), HLString("New"), false);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(Str(xmp.GetProperty(HLString("xmp:CreatorTool"))), "Old");
    EXPECT_FALSE(xmp.IsModified());
    // An empty value keeps an existing content, also when replacing.
    xmp.SetProperty(HLString("xmp:CreatorTool"), HLString(), true);
    EXPECT_EQ(Str(xmp.GetProperty(HLString("xmp:CreatorTool"))), "Old");
    EXPECT_TRUE(xmp.IsModified());
    // And makes a missing property as an empty element.
    TiXmlElement* empty = xmp.SetProperty(HLString("xmp:Label"), HLString(), true);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->FirstChild(), nullptr);
    EXPECT_EQ(empty->Parent(), desc);
    xmp.SetProperty(HLString("xmp:CreatorTool"), HLString("New"), true);
    EXPECT_EQ(Str(xmp.GetProperty(HLString("xmp:CreatorTool"))), "New");
    EXPECT_EQ(Str(xmp.GetProperty(HLString("xmp:Missing"))), "");
}

TEST(PDFXMPProperties, SearchAndRemoval)
{
    // The property sits deep in a nested structure; removal takes the first match only.
    Packet p("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"" + std::string(kXMPRDFNamespace) +
             "\"><rdf:Description xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\"><xmpMM:History><rdf:Seq>"
             "<rdf:li><a:c xmlns:a=\"http://example.com/a/\">deep<a:d>deeper</a:d></a:c></rdf:li></rdf:Seq>"
             "</xmpMM:History><xmpMM:Item kind=\"one\">1</xmpMM:Item><xmpMM:Item kind=\"two\">2</xmpMM:Item>"
             "</rdf:Description></rdf:RDF></x:xmpmeta>");
    EXPECT_EQ(p.Get("a:c"), "deep");
    // Six levels below the root and no further.
    EXPECT_EQ(PDFXMPMetadata::FindElement(p.Root(), HLString("a:c"), 4, HLString(), HLString()), nullptr);
    EXPECT_EQ(p.Get("a:d"), "");
    const TiXmlElement* two =
        PDFXMPMetadata::FindElement(p.Root(), HLString("xmpMM:Item"), 5, HLString("kind"), HLString("two"));
    ASSERT_NE(two, nullptr);
    EXPECT_STREQ(two->GetText(), "2");
    EXPECT_EQ(PDFXMPMetadata::FindElement(p.Root(), HLString("xmpMM:Item"), 5, HLString("size"), HLString()),
              nullptr);
    p.xmp.RemoveProperty(HLString("xmpMM:Item"), HLString("kind"), HLString("two"));
    EXPECT_EQ(p.Get("xmpMM:Item"), "1");
    p.xmp.RemoveProperty(HLString("xmpMM:Item"), HLString(), HLString());
    EXPECT_EQ(p.Get("xmpMM:Item"), "");
    p.xmp.RemoveProperty(HLString("xmpMM:Item"), HLString(), HLString());
    EXPECT_EQ(ChildNames(p.Descriptions()[0]), (std::vector<std::string>{"xmpMM:History"}));
}

TEST(PDFXMPProperties, PacketsWithoutRootOrDocument)
{
    PDFXMPMetadata none;
    EXPECT_EQ(none.SetProperty(HLString("xmp:Label"), HLString("x"), true), nullptr);
    EXPECT_EQ(Str(none.GetProperty(HLString("xmp:Label"))), "");
    none.RemoveProperty(HLString("xmp:Label"), HLString(), HLString());
    EXPECT_FALSE(none.IsModified());
    PDFXMPMetadata released;
    released.Release();
    EXPECT_EQ(Raised([&] { released.SetProperty(HLString("xmp:Label"), HLString("x"), true); }).GetCode(), PtrInvalid);
    EXPECT_EQ(Raised([&] { released.GetProperty(HLString("xmp:Label")); }).GetCode(), PtrInvalid);
    EXPECT_EQ(Raised([&] { released.RemoveProperty(HLString("a"), HLString(), HLString()); }).GetCode(), PtrInvalid);
}

TEST(PDFXMPProperties, InformationEntriesBecomeProperties)
{
    InfoDoc d("/Title <FEFF00C40041> /Author (Ann, Bob) /Subject (About) /Keywords 7 /Creator (Tool)"
              " /Producer (\\304) /CreationDate (D:20110304050607+01'00') /ModDate (D:20120102Z)"
              " /Trapped /True");
    Packet p;
    PDFSetXMPFromInfo(&p.xmp, d.doc.GetPtr(), HLString("PDF/X-3:2002"));
    EXPECT_EQ(p.Get("pdfxid:GTS_PDFXVersion"), "PDF/X-3:2002");
    const std::string id = p.Get("xmpMM:DocumentID"), instance = p.Get("xmpMM:InstanceID");
    EXPECT_EQ(id.size(), 41u);
    EXPECT_EQ(id.substr(0, 5), "uuid:");
    EXPECT_EQ(instance.substr(0, 5), "uuid:");
    EXPECT_NE(id, instance);
    EXPECT_EQ(p.Get("xmpMM:RenditionClass"), "default");
    EXPECT_EQ(p.Get("xmpMM:VersionID"), "1");
    EXPECT_EQ(p.Get("xmp:CreateDate"), "2011-03-04T05:06:07+01:00");
    EXPECT_EQ(p.Get("xmp:ModifyDate"), "2012-01-02T00:00:00Z");
    EXPECT_EQ(p.Get("xmp:MetadataDate"), "2012-01-02T00:00:00Z");
    EXPECT_EQ(p.Get("pdf:Trapped"), "True");
    EXPECT_EQ(p.Get("xmp:CreatorTool"), "Tool");
    // Latin-1 and UTF-16 both arrive as UTF-8.
    EXPECT_EQ(p.Get("pdf:Producer"), "\xC3\x84");
    const TiXmlElement* title = PDFXMPMetadata::FindElement(p.Root(), HLString("rdf:li"), 5, HLString("xml:lang"), HLString());
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->GetText(), "\xC3\x84" "A");
    // Keywords that are no string are skipped.
    EXPECT_EQ(PDFXMPMetadata::FindElement(p.Root(), HLString("pdf:Keywords"), 5, HLString(), HLString()), nullptr);

    // A second transfer keeps the document ID and what the packet has, replaces version and dates.
    d.doc->GetInfo().Resolve().Set(d.doc->GetName(HLString("CreationDate")),
                                   d.doc->ParseObject(HLString("(D:1999)")));
    d.doc->GetInfo().Resolve().Set(d.doc->GetName(HLString("Creator")), d.doc->ParseObject(HLString("(Other)")));
    p.Set("xmpMM:RenditionClass", "draft");
    p.Set("xmpMM:VersionID", "7");
    PDFSetXMPFromInfo(&p.xmp, d.doc.GetPtr(), HLString("PDF/X-1a:2001"));
    EXPECT_EQ(p.Get("pdfxid:GTS_PDFXVersion"), "PDF/X-1a:2001");
    EXPECT_EQ(p.Get("xmpMM:DocumentID"), id);
    EXPECT_NE(p.Get("xmpMM:InstanceID"), instance);
    EXPECT_EQ(p.Get("xmpMM:RenditionClass"), "draft");
    EXPECT_EQ(p.Get("xmpMM:VersionID"), "7");
    EXPECT_EQ(p.Get("xmp:CreateDate"), "1999-01-01T00:00:00");
    EXPECT_EQ(p.Get("xmp:CreatorTool"), "Tool");
    // Each property exists once.
    const std::string text = p.Text();
    EXPECT_EQ(text.find("<xmpMM:InstanceID>"), text.rfind("<xmpMM:InstanceID>"));
    EXPECT_EQ(text.find("<dc:title>"), text.rfind("<dc:title>"));
    // Title and description, one alternative each.
    size_t alternatives = 0;
    for (size_t at = text.find("<rdf:Alt>"); at != std::string::npos; at = text.find("<rdf:Alt>", at + 1))
        ++alternatives;
    EXPECT_EQ(alternatives, 2u);
}

TEST(PDFXMPProperties, TitlesOfOtherKindsAndMissingArguments)
{
    struct Case
    {
        const char* entries;
        const char* title;  // the dc:title text, null when none is made
    } cases[] = {
        {"/Title /Name", nullptr},
        {"/Title <C4>", "\xC3\x84"},
        {"/Title <FEFF00C40041>", "\xC3\x84" "A"},
        {"/Title <FEFFD83DDE00>", "\xF0\x9F\x98\x80"},
        {"/Title (caf\\351 <&>)", "caf\xC3\xA9 <&>"},
        {"/Title 12", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        InfoDoc d(c.entries);
        Packet p;
        PDFSetXMPFromInfo(&p.xmp, d.doc.GetPtr(), HLString("PDF/X-4"));
        const TiXmlElement* li = PDFXMPMetadata::FindElement(p.Root(), HLString("rdf:li"), 5, HLString(), HLString());
        if (!c.title) {
            EXPECT_EQ(li, nullptr);
            continue;
        }
        ASSERT_NE(li, nullptr);
        EXPECT_STREQ(li->GetText(), c.title);
        // The printed packet reads back with the same title.
        Packet back(p.Text());
        const TiXmlElement* again =
            PDFXMPMetadata::FindElement(back.Root(), HLString("rdf:li"), 5, HLString(), HLString());
        ASSERT_NE(again, nullptr);
        EXPECT_STREQ(again->GetText(), c.title);
    }
    // Without packet or document nothing happens.
    Packet p;
    const std::string before = p.Text();
    PDFSetXMPFromInfo(&p.xmp, nullptr, HLString("PDF/X-4"));
    EXPECT_EQ(p.Text(), before);
    InfoDoc d("/Title (T)");
    PDFSetXMPFromInfo(nullptr, d.doc.GetPtr(), HLString("PDF/X-4"));
    // A document without information dictionary gets an empty one.
    HLObjectPtr<PDFDoc> bare(new PDFDoc, true);
    PDFSetXMPFromInfo(&p.xmp, bare.GetPtr(), HLString("PDF/X-4"));
    EXPECT_EQ(bare->GetInfo().Resolve().GetDictSize(), 0);
    EXPECT_EQ(p.Get("pdfxid:GTS_PDFXVersion"), "PDF/X-4");
}

TEST(PDFXMPProperties, AnIndependentReaderSeesTheTransferredValues)
{
    if (!HasTool("exiftool") || !HasTool("xmllint"))
        GTEST_SKIP() << "exiftool and xmllint are needed";
    InfoDoc d("/Title <FEFF00C40041> /CreationDate (D:20110304050607+01'00') /Trapped /True");
    Packet p;
    PDFSetXMPFromInfo(&p.xmp, d.doc.GetPtr(), HLString("PDF/X-3:2002"));
    Scratch scratch;
    ASSERT_FALSE(scratch.folder.empty());
    const std::string path = scratch.Write("packet.xmp", p.Text());
    bool ok = false;
    const std::string lint = RunTool("xmllint --noout '" + path + "'", ok);
    EXPECT_TRUE(ok) << lint;
    const std::string out = RunTool("exiftool -charset UTF8 -G1 -s -XMP:all '" + path + "'", ok);
    ASSERT_TRUE(ok) << out;
    const std::string uuid = p.Get("xmpMM:DocumentID");
    const std::string expected[] = {
        "[XMP-dc]        Title                           : \xC3\x84" "A\n",
        "[XMP-xmpMM]     DocumentID                      : " + uuid + "\n",
        "[XMP-xmp]       CreateDate                      : 2011:03:04 05:06:07+01:00\n",
        "[XMP-pdf]       Trapped                         : True\n",
        "[XMP-pdfxid]    GTS_PDFXVersion                 : PDF/X-3:2002\n",
    };
    for (const std::string& line : expected)
        EXPECT_NE(out.find(line), std::string::npos) << line << "in\n" << out;
}
