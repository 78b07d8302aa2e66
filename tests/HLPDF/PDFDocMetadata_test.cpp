/*
 * Follows a document's XMP packet through loading, storing, dropping and reset. Each test builds a
 * one-page document in memory with Doc, calls the metadata methods on it and compares the XMP
 * object's text with the catalog's Metadata stream. Two tests also save the document and have qpdf
 * read it, with pdfinfo or zlib as a further check, so a mistake shared by the engine's own writer
 * and reader would show. The whole-stream limit outlives a single document, so the test that
 * lowers it restores it each time.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <zlib.h>

#include <string>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLStream.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFInfo.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFXMPMetadata.h"
#include "HLTools/HLTinyXMLWriter.h"
#include "HLTestSupport.h"
#include "PDFToolChecks.h"

namespace PDFDocMetadataTest {

using namespace PDFToolChecks;

std::string Text(const HLString& s)
{
    return std::string(s.GetCString(), static_cast<size_t>(s.GetLength()));
}

// zlib's own inflation of the bytes; empty when they are no zlib stream.
std::string Inflated(const std::string& data)
{
    // The room is 1 MiB. Longer output makes uncompress fail as well, and the result is then empty
    // too.
    std::string out(1 << 20, '\0');
    // Holds the capacity on the way in and the inflated length on the way out, which the resize
    // below uses to cut off the padding.
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                   static_cast<uLong>(data.size())) != Z_OK)
        return "";
    out.resize(size);
    return out;
}

PDFName Key(int32_t predefined)
{
    return PDFPredefinedName(predefined);
}

// A one-page document; object 4, when given, is the catalog's Metadata stream.
struct Doc
{
    HLObjectPtr<PDFDoc> doc{new PDFDoc, true};

    explicit Doc(const std::string& metadataStream = "")
    {
        // References go by number, so the catalog can name objects 2 and 4 before they are added.
        // With an empty argument the catalog has no Metadata key at all.
        Add(1, std::string("<< /Type /Catalog /Pages 2 0 R") + (metadataStream.empty() ? "" : " /Metadata 4 0 R") +
                   " >>");
        Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
        if (!metadataStream.empty())
            Add(4, metadataStream);
        doc->SetRoot(doc->MakeRef(1, 0));
    }
    void Add(int32_t number, const std::string& text)
    {
        // The explicit length matters for deflated stream data, which may hold zero bytes that
        // would end a C string early.
        doc->AddObject(doc->ParseObject(HLString(text.data(), static_cast<int32_t>(text.size()))), number, 0);
    }
    PDFObj Catalog() const { return doc->GetRoot().Resolve(); }
    PDFObj Metadata() const { return Catalog().Get(Key(kPDFName_Metadata)); }
    // The stream's decoded data through the document's own decode chain.
    std::string Decoded() const
    {
        // The 2 asks for decoded data; 0 would give the bytes as stored, still behind their
        // Filter.
        HLObjectPtr<HLStream> data(Metadata().GetStreamData(2, 0), true);
        std::string out;
        uint8_t piece[512];
        for (uint32_t got = 0;;) {
            data->Read(piece, sizeof piece, &got);
            // Only a read of zero bytes ends the data; a piece shorter than the buffer is simply
            // appended.
            if (got == 0)
                return out;
            out.append(reinterpret_cast<const char*>(piece), got);
        }
    }
};

std::string StreamText(const std::string& entries, const std::string& data)
{
    // Length counts the data alone, without the line ends after "stream" and before "endstream":
    // data "abc" give /Length 3.
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// "Old title" is the marker the tests search for to tell this packet from an empty or changed one.
// TinyXML does not resolve namespaces, so the undeclared rdf and dc prefixes do not stop it from
// parsing.
const std::string kTitledPacket = "<?xpacket begin=\"\" id=\"x\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
                                  "<rdf:RDF><rdf:Description><dc:title>Old title</dc:title></rdf:Description>"
                                  "</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";

TEST(PDFDocMetadata, WithoutMetadataNothingIsMadeUnlessAsked)
{
    Doc d;
    // Taken before the calls, so that a stream object added without being linked to the catalog
    // would also be noticed.
    const int32_t objects = d.doc->GetObjectCount();
    d.doc->LoadMetadata(false);
    EXPECT_EQ(d.doc->GetXMP(), nullptr);
    d.doc->StoreMetadata();
    EXPECT_FALSE(d.Catalog().HasKey(Key(kPDFName_Metadata)));
    EXPECT_EQ(d.doc->GetObjectCount(), objects);
}

TEST(PDFDocMetadata, CreatedPacketIsStoredAsNewMetadataStreamThatTheReadersAccept)
{
    Doc d;
    // With true, a document that has no Metadata gets a new XMP object; the catalog changes only
    // when that is stored.
    d.doc->LoadMetadata(true);
    ASSERT_NE(d.doc->GetXMP(), nullptr);
    d.doc->StoreMetadata();
    const PDFObj metadata = d.Metadata();
    ASSERT_TRUE(metadata.IsRef());
    ASSERT_EQ(metadata.GetType(), kPDFStream);
    EXPECT_TRUE(metadata.Get(Key(kPDFName_Type)).IsName(d.doc->GetName("Metadata")));
    EXPECT_TRUE(metadata.Get(Key(kPDFName_Subtype)).IsName(d.doc->GetName("XML")));
    const std::string packet = d.Decoded();
    EXPECT_EQ(packet, Text(d.doc->GetXMP()->ToText()));
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix. The begin attribute holds the byte order mark U+FEFF as its three UTF-8 bytes.
    EXPECT_EQ(packet.rfind("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>", 0), 0u) << packet;
    EXPECT_NE(packet.find("xmlns:x=\"adobe:ns:meta/\""), std::string::npos) << packet;
    EXPECT_NE(packet.find("xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\""), std::string::npos) << packet;

    TempFolder folder;
    const std::string path = folder.File("created.pdf");
    SaveTo(*d.doc, path);
    EXPECT_EQ(QpdfProblems(path), "");
    bool ok = false;
    EXPECT_NE(RunTool("pdfinfo '" + path + "'", &ok).find("Metadata Stream: yes"), std::string::npos);
    // The number from the document in memory is used on the saved file, so this also relies on the
    // save keeping object numbers.
    EXPECT_EQ(QpdfStreamData(path, metadata.GetRefObjNum(), false), packet);
}

TEST(PDFDocMetadata, FlateEncodedPacketIsReadAndStoredBackThroughItsFilter)
{
    Doc d(StreamText("/Type /Metadata /Subtype /XML /Filter /FlateDecode", Deflated(kTitledPacket)));
    d.doc->LoadMetadata(false);
    ASSERT_NE(d.doc->GetXMP(), nullptr);
    EXPECT_NE(Text(d.doc->GetXMP()->ToText()).find("<dc:title>Old title</dc:title>"), std::string::npos);

    // The packet is swapped for an empty one before storing; otherwise a store that did nothing
    // would leave matching data and pass.
    ASSERT_TRUE(d.doc->GetXMP()->Parse(PDFXMPMetadata::EmptyPacketText()));
    d.doc->StoreMetadata();
    const std::string expected = Text(d.doc->GetXMP()->ToText());
    EXPECT_TRUE(d.Metadata().Get(Key(kPDFName_Filter)).IsName(Key(kPDFName_FlateDecode)));
    EXPECT_EQ(d.Decoded(), expected);

    TempFolder folder;
    const std::string path = folder.File("flate.pdf");
    SaveTo(*d.doc, path);
    EXPECT_EQ(QpdfProblems(path), "");
    // The bytes as stored, read by qpdf, are the new packet deflated: zlib restores it, and the
    // stored Length is their count.
    const std::string raw = QpdfStreamData(path, 4, true);
    EXPECT_EQ(Inflated(raw), expected);
    bool ok = false;
    const std::string dict = RunTool("qpdf --show-object=4 '" + path + "'", &ok);
    EXPECT_NE(dict.find("/Filter /FlateDecode"), std::string::npos) << dict;
    EXPECT_NE(dict.find("/Length " + std::to_string(raw.size())), std::string::npos) << dict;
}

TEST(PDFDocMetadata, UnreadablePacketsAreDroppedWithoutError)
{
    // XML that does not parse: the new XMP object stays, holding the parser's error.
    {
        // The data decode without trouble and only the XML is broken, which sets this case apart
        // from those below, where no packet text is obtained.
        Doc d(StreamText("/Type /Metadata /Subtype /XML", "<x:xmpmeta><rdf:RDF></x:xmpmeta"));
        EXPECT_NO_THROW(d.doc->LoadMetadata(true));
        ASSERT_NE(d.doc->GetXMP(), nullptr);
        EXPECT_TRUE(d.doc->GetXMP()->GetWriter()->GetDocument()->Error());
    }
    // Data that cannot be decoded, and data beyond the whole-stream limit: the document keeps
    // the XMP object it had, or none.
    struct Case
    {
        const char* what;
        std::string stream;
        int64_t limit;
    };
    // A limit of 1 << 28, or 268,435,456 bytes, is far above these streams, so the first two cases
    // can fail only in decoding. The third has no filter and fails on its size alone.
    const Case cases[] = {
        {"bad flate", StreamText("/Filter /FlateDecode", "this is not deflated"), int64_t(1) << 28},
        {"unknown filter", StreamText("/Filter /NoSuchDecode", kTitledPacket), int64_t(1) << 28},
        {"above the limit", StreamText("", kTitledPacket), 64},
    };
    for (const Case& c : cases) {
        Doc fresh(c.stream);
        const int64_t previous = PDFInfo::SetWholeStreamLimit(c.limit);
        // Even with true no empty packet is made here: that happens when Metadata is missing, not
        // when it is there but cannot be read.
        EXPECT_NO_THROW(fresh.doc->LoadMetadata(true)) << c.what;
        EXPECT_EQ(fresh.doc->GetXMP(), nullptr) << c.what;

        Doc earlier(StreamText("", kTitledPacket));
        // The limit must be back before the first load, or the 64-byte case would already refuse
        // the good packet that this document is meant to hold.
        PDFInfo::SetWholeStreamLimit(previous);
        earlier.doc->LoadMetadata(false);
        ASSERT_NE(earlier.doc->GetXMP(), nullptr);
        PDFXMPMetadata* kept = earlier.doc->GetXMP();
        earlier.Add(5, c.stream);
        // The catalog now leads to the unreadable stream 5, while the XMP object still comes from
        // stream 4.
        earlier.Catalog().Set(Key(kPDFName_Metadata), earlier.doc->MakeRef(5, 0));
        PDFInfo::SetWholeStreamLimit(c.limit);
        EXPECT_NO_THROW(earlier.doc->LoadMetadata(true)) << c.what;
        PDFInfo::SetWholeStreamLimit(previous);
        // The same address shows that the failed load did not replace the object, and the text
        // check after it that the content was not emptied either.
        EXPECT_EQ(earlier.doc->GetXMP(), kept) << c.what;
        EXPECT_NE(Text(kept->ToText()).find("Old title"), std::string::npos) << c.what;
    }
    // Right at the limit the packet is read.
    Doc atLimit(StreamText("", kTitledPacket));
    // The stream is unfiltered, so its decoded size is exactly the packet's size, and a limit
    // equal to that still lets it through.
    const int64_t previous = PDFInfo::SetWholeStreamLimit(static_cast<int64_t>(kTitledPacket.size()));
    atLimit.doc->LoadMetadata(false);
    PDFInfo::SetWholeStreamLimit(previous);
    EXPECT_NE(atLimit.doc->GetXMP(), nullptr);
}

TEST(PDFDocMetadata, DropRemovesTheKeyAndTheObjectAndLeavesTheStreamUnreached)
{
    Doc d(StreamText("/Type /Metadata /Subtype /XML", kTitledPacket));
    d.doc->LoadMetadata(false);
    ASSERT_NE(d.doc->GetXMP(), nullptr);
    // Zero here shows that the catalog, the page tree and the stream are all reached, so the 1
    // after the drop can only be the stream that lost its reference.
    EXPECT_EQ(d.doc->SweepUnused(false), 0);
    d.doc->DropMetadata();
    EXPECT_FALSE(d.Catalog().HasKey(Key(kPDFName_Metadata)));
    EXPECT_EQ(d.doc->GetXMP(), nullptr);
    EXPECT_EQ(d.doc->SweepUnused(false), 1);
    // Storing now does nothing, and loading finds nothing to load.
    d.doc->StoreMetadata();
    d.doc->LoadMetadata(false);
    EXPECT_FALSE(d.Catalog().HasKey(Key(kPDFName_Metadata)));
    EXPECT_EQ(d.doc->GetXMP(), nullptr);
}

TEST(PDFDocMetadata, ResetAndReloadReplaceTheXMPObject)
{
    Doc d(StreamText("/Type /Metadata /Subtype /XML", kTitledPacket));
    d.doc->LoadMetadata(false);
    ASSERT_NE(d.doc->GetXMP(), nullptr);
    // A second load replaces the object by one parsed again from the stream.
    d.doc->GetXMP()->Parse("<changed/>");
    // The parse above changed only the object in memory, not the stream. A load that kept the
    // present object would still show the changed text.
    d.doc->LoadMetadata(false);
    ASSERT_NE(d.doc->GetXMP(), nullptr);
    EXPECT_NE(Text(d.doc->GetXMP()->ToText()).find("Old title"), std::string::npos);
    d.doc->Reset();
    EXPECT_EQ(d.doc->GetXMP(), nullptr);
}

} // namespace PDFDocMetadataTest
