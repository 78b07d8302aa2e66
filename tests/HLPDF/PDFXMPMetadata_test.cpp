#include "HLPDF/PDFXMPMetadata.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "HLCore/HLError.h"
#include "HLTools/HLTinyXMLWriter.h"
#include "HLTestSupport.h"

namespace PDFXMPMetadataTest {

std::string Text(const HLString& s)
{
    return std::string(s.GetCString(), static_cast<size_t>(s.GetLength()));
}

// xmllint, an XML reader of its own, accepts the text as a well-formed document.
bool WellFormed(const std::string& text)
{
    char folder[] = "/tmp/xmp_test_XXXXXX";
    if (!mkdtemp(folder))
        return false;
    const std::string path = std::string(folder) + "/packet.xml";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    const bool ok = std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
    std::remove(path.c_str());
    rmdir(folder);
    return ok;
}

TEST(PDFXMPMetadata, EmptyPacketPrintsAsWellFormedPacketWithItsNamespaces)
{
    PDFXMPMetadata packet;
    EXPECT_FALSE(packet.IsModified());
    const std::string skeleton = Text(PDFXMPMetadata::EmptyPacketText());
    EXPECT_TRUE(WellFormed(skeleton)) << skeleton;
    // Six lines, each ending in LF.
    size_t lines = 0;
    for (char c : skeleton)
        lines += c == '\n';
    EXPECT_EQ(lines, 6u);
    EXPECT_EQ(skeleton.back(), '\n');

    ASSERT_TRUE(packet.Parse(PDFXMPMetadata::EmptyPacketText()));
    EXPECT_TRUE(packet.IsModified());
    const std::string text = Text(packet.ToText());
    EXPECT_TRUE(WellFormed(text)) << text;
    const std::string header = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
    EXPECT_EQ(text.substr(0, header.size()), header);
    const std::string trailer = "<?xpacket end=\"w\"?>\n";
    ASSERT_GE(text.size(), trailer.size());
    EXPECT_EQ(text.substr(text.size() - trailer.size()), trailer);

    // The tree itself, read back by TinyXML: x:xmpmeta holds one rdf:RDF with its namespace.
    TiXmlDocument reread;
    reread.Parse(text.c_str());
    ASSERT_FALSE(reread.Error());
    const TiXmlElement* meta = reread.RootElement();
    ASSERT_NE(meta, nullptr);
    EXPECT_STREQ(meta->Value(), "x:xmpmeta");
    EXPECT_STREQ(meta->Attribute("xmlns:x"), "adobe:ns:meta/");
    const TiXmlElement* rdf = meta->FirstChildElement();
    ASSERT_NE(rdf, nullptr);
    EXPECT_STREQ(rdf->Value(), "rdf:RDF");
    EXPECT_STREQ(rdf->Attribute("xmlns:rdf"), "http://www.w3.org/1999/02/22-rdf-syntax-ns#");
    EXPECT_EQ(rdf->FirstChild(), nullptr);
    EXPECT_EQ(rdf->NextSiblingElement(), nullptr);
}

TEST(PDFXMPMetadata, PrintingIndentsByFourBlanksAndReparsesToTheSameText)
{
    struct Case
    {
        const char* input;
        const char* printed;
    };
    const Case cases[] = {
        {"<a><b><c/></b></a>", "<a>\n    <b>\n        <c />\n    </b>\n</a>\n"},
        {"<a>\r\n<b>x &amp; y</b>\r\n</a>", "<a>\n    <b>x &amp; y</b>\n</a>\n"},
        {"<?xpacket begin=\"\" id=\"i\"?><m><r/></m><?xpacket end=\"r\"?>",
         "<?xpacket begin=\"\" id=\"i\"?>\n<m>\n    <r />\n</m>\n<?xpacket end=\"r\"?>\n"},
    };
    for (const Case& c : cases) {
        PDFXMPMetadata packet;
        ASSERT_TRUE(packet.Parse(c.input)) << c.input;
        const HLString printed = packet.ToText();
        EXPECT_EQ(Text(printed), c.printed) << c.input;
        EXPECT_TRUE(WellFormed(Text(printed))) << c.input;
        PDFXMPMetadata again;
        ASSERT_TRUE(again.Parse(printed));
        EXPECT_EQ(Text(again.ToText()), Text(printed)) << c.input;
    }
}

TEST(PDFXMPMetadata, ParseReplacesTheTreeAndReportsUnreadableTextWithoutRaising)
{
    PDFXMPMetadata packet;
    ASSERT_TRUE(packet.Parse("<first/>"));
    ASSERT_TRUE(packet.Parse("<second/>"));
    EXPECT_EQ(Text(packet.ToText()), "<second />\n");

    const char* bad[] = {"<a><b></a>", "<a", "<a x=\"1></a>", "<\xEF\xBB\xBF"};
    for (const char* text : bad) {
        PDFXMPMetadata broken;
        EXPECT_FALSE(broken.Parse(text)) << text;
        EXPECT_TRUE(broken.IsModified()) << text;
        EXPECT_TRUE(broken.GetWriter()->GetDocument()->Error()) << text;
        // The document can still be printed (what was built before the error).
        EXPECT_NO_THROW(broken.ToText()) << text;
    }

    // Elements nested deeper than the XML reader's limit are refused, not parsed recursively.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<e>";
    PDFXMPMetadata nested;
    EXPECT_FALSE(nested.Parse(HLString(deep.c_str())));
}

TEST(PDFXMPMetadata, OperationsAfterReleaseRaisePtrInvalid)
{
    PDFXMPMetadata packet;
    ASSERT_NE(packet.GetWriter(), nullptr);
    EXPECT_NO_THROW(packet.RequireWriter());
    packet.Release();
    EXPECT_EQ(packet.GetWriter(), nullptr);
    EXPECT_EQ(Raised([&] { packet.Parse("<a/>"); }).GetCode(), PtrInvalid);
    EXPECT_EQ(Raised([&] { packet.ToText(); }).GetCode(), PtrInvalid);
    EXPECT_EQ(Raised([&] { packet.Release(); }).GetCode(), PtrInvalid);
    EXPECT_EQ(Raised([&] { packet.RequireWriter(); }).GetCode(), PtrInvalid);
    // A failed parse after the release leaves the flag as it was.
    EXPECT_FALSE(packet.IsModified());
}

TEST(PDFXMPMetadata, ReleaseLeavesAWriterHeldElsewhereAlive)
{
    PDFXMPMetadata packet;
    ASSERT_TRUE(packet.Parse("<kept/>"));
    HLTinyXMLWriter* writer = packet.GetWriter();
    writer->AddRef();
    packet.Release();
    EXPECT_EQ(writer->GetRefCount(), 1);
    EXPECT_EQ(Text(writer->ToText()), "<kept />\n");
    writer->Release();
}

} // namespace PDFXMPMetadataTest
