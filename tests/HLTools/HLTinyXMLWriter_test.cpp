/*
 * Runs HLTinyXMLWriter through building, parsing, printing, copying, dumping, loading and saving
 * XML, mostly comparing the exact text. The writer holds a TiXmlDocument whose content Parse and
 * LoadFile replace, and the element pointers it hands out lead into that document. Syntax errors
 * in parsed text stay in the document as a state, while loading a missing file raises an HLError.
 * The file tests work in an HLScratchFolder, and the last one reads its result back with other
 * readers.
 */
#include "HLTools/HLTinyXMLWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <tinyxml.h>

#include "HLIO/HLFileSpec.h"
#include "HLIO/HLScratchFolder.h"
#include "HLIO/HLWriteFailures.h"
#include "HLTestSupport.h"

TEST(HLTinyXMLWriter, PrintsOneNodePerLineIndentedByFourBlanks)
{
    HLTinyXMLWriter xml;
    EXPECT_EQ(xml.ToText(), "");
    xml.AddDeclaration("1.0", "UTF-8", "");
    TiXmlElement* root = xml.CreateRootElement("CxF");
    TiXmlElement* child = xml.AddTextElement("Name", "Proof & <Print>", root);
    xml.SetAttribute("id", "7", child);
    // The inner call runs first and returns the new element, which becomes the comment's parent.
    // An element with only text prints on one line; other children get lines of their own.
    xml.AddComment("made here", xml.AddElement("Empty", root));
    EXPECT_EQ(xml.GetRootName(), "CxF");
    EXPECT_EQ(xml.GetLastComment(), "made here");
    EXPECT_EQ(xml.ToText(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
              "<CxF>\n"
              "    <Name id=\"7\">Proof &amp; &lt;Print&gt;</Name>\n"
              "    <Empty>\n"
              "        <!--made here-->\n"
              "    </Empty>\n"
              "</CxF>\n");
}

TEST(HLTinyXMLWriter, ParsedTextPrintsBackAndReadsThroughTheHolder)
{
    HLTinyXMLWriter xml;
    const char* text = "<r a=\"1\"><x>one</x><y/><x b=\"two\"/></r>";
    EXPECT_NE(xml.Parse(text), nullptr);
    TiXmlElement* root = xml.GetDocumentRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(HLTinyXMLWriter::GetValue(root), "r");
    EXPECT_EQ(HLTinyXMLWriter::GetAttribute(root, "a"), "1");
    EXPECT_EQ(HLTinyXMLWriter::GetAttribute(root, "missing"), "");
    // A null node reads like a missing attribute, while GetValue raises on null, as shown below.
    EXPECT_EQ(HLTinyXMLWriter::GetAttribute(nullptr, "a"), "");
    EXPECT_EQ(HLTinyXMLWriter::GetRootElement(xml.GetDocument()), root);
    EXPECT_EQ(HLTinyXMLWriter::GetRootElement(nullptr), nullptr);

    // A null parent stands for the document's root, so this finds the first x below r.
    TiXmlElement* x = xml.GetChildElement(nullptr, "x", false);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(HLTinyXMLWriter::GetValue(x->FirstChild()), "one");
    // With true the search moves on to the siblings after x instead of into its children, so y is
    // found.
    TiXmlElement* y = xml.GetChildElement(x, "", true);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(HLTinyXMLWriter::GetValue(y), "y");
    EXPECT_EQ(xml.GetChildElement(nullptr, "z", false), nullptr);
    ExpectError([] { HLTinyXMLWriter::GetValue(nullptr); }, ArgErr, 207, "TinyXMLWriter");

    EXPECT_EQ(xml.ToText(), "<r a=\"1\">\n    <x>one</x>\n    <y />\n    <x b=\"two\" />\n</r>\n");
}

TEST(HLTinyXMLWriter, SyntaxErrorsAreReportedByTheDocumentNotRaised)
{
    HLTinyXMLWriter xml;
    EXPECT_EQ(xml.Parse("<a><b></a>"), nullptr);
    EXPECT_TRUE(xml.GetDocument()->Error());
    EXPECT_STRNE(xml.GetDocument()->ErrorDesc(), "");
    EXPECT_EQ(xml.Parse(""), nullptr);
    // A good text afterwards parses without the earlier error.
    const char* rest = xml.Parse("<ok/>");
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, "");
    EXPECT_FALSE(xml.GetDocument()->Error());
}

TEST(HLTinyXMLWriter, DeeplyNestedTextsAreRefusedBeforeParsing)
{
    // Repeats the opening text depth times, then the closing text as often, with no content in
    // between.
    auto nested = [](int depth, const std::string& open, const std::string& close) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        for (int i = 0; i < depth; ++i)
            text += close;
        return HLString(text.c_str());
    };
    HLTinyXMLWriter xml;
    // 256 levels are accepted and 300 refused below, so the limit lies between them. A refusal
    // looks like a syntax error: Parse gives null, Error() is set and the earlier root is gone.
    ASSERT_NE(xml.Parse(nested(256, "<a>", "</a>")), nullptr);
    EXPECT_NE(xml.GetDocumentRoot(), nullptr);
    // Deep enough to overflow the stack of a recursive parser.
    EXPECT_EQ(xml.Parse(nested(300000, "<a>", "</a>")), nullptr);
    EXPECT_TRUE(xml.GetDocument()->Error());
    EXPECT_EQ(xml.GetDocumentRoot(), nullptr);
    // Quoted "/>" and text in comments neither hide nor add levels.
    EXPECT_EQ(xml.Parse(nested(300, "<a x=\"/>\" y='/>'>", "</a>")), nullptr);
    // The 300 openings sit inside a comment, so the real depth is 2 and the text parses.
    EXPECT_NE(xml.Parse(HLString("<r><!--") + nested(300, "<a>", "").GetCString() + "--><b/><c></c></r>"), nullptr);
    // 400 opening tags but a depth of 201, as each b closes itself at once.
    EXPECT_NE(xml.Parse(nested(200, "<a><b/>", "</a>")), nullptr);
}

TEST(HLTinyXMLWriter, ParsingReplacesTheEarlierDocument)
{
    HLTinyXMLWriter xml;
    xml.Parse("<first/>");
    xml.Parse("<second/>");
    EXPECT_EQ(HLTinyXMLWriter::GetValue(xml.GetDocumentRoot()), "second");
    EXPECT_EQ(xml.ToText(), "<second />\n");
}

TEST(HLTinyXMLWriter, EmptyWriterHasNoRootButADocument)
{
    HLTinyXMLWriter xml;
    // Without a root, lookups answer null or 0 instead of raising.
    EXPECT_EQ(xml.GetChildElement(nullptr, "a", false), nullptr);
    ASSERT_NE(xml.GetDocument(), nullptr);
    EXPECT_EQ(xml.GetDocument()->FirstChild(), nullptr);
    HLArray<TiXmlElement*> elements;
    EXPECT_EQ(xml.CollectChildElements("a", elements), 0);
}

TEST(HLTinyXMLWriter, CollectsTheNamedChildAndTheSiblingsAfterIt)
{
    HLTinyXMLWriter xml;
    xml.Parse("<r><x/><y/><!--c--><x/></r>");
    HLArray<TiXmlElement*> elements;
    // Four old entries, more than a collect finds here, show that the content is replaced and not
    // appended to.
    elements.Add(nullptr);
    elements.Add(nullptr);
    elements.Add(nullptr);
    elements.Add(nullptr);
    // The name picks the starting child only. From the first x on, each element sibling counts
    // whatever its name, and the comment is skipped: x, y, x makes 3, while starting at y leaves
    // 2.
    EXPECT_EQ(xml.CollectChildElements("x", elements), 3);
    ASSERT_EQ(elements.GetCount(), 3);
    EXPECT_EQ(HLTinyXMLWriter::GetValue(elements[1]), "y");
    EXPECT_EQ(xml.CollectChildElements("y", elements), 2);
    ASSERT_EQ(elements.GetCount(), 2);
    EXPECT_EQ(HLTinyXMLWriter::GetValue(elements[0]), "y");
    EXPECT_EQ(HLTinyXMLWriter::GetValue(elements[1]), "x");
    // A name that is missing leaves the array as it was.
    EXPECT_EQ(xml.CollectChildElements("q", elements), 0);
    EXPECT_EQ(elements.GetCount(), 2);
    // A null start leaves the array alone: the next line still reads elements[1], the last x. No
    // sibling follows that node, so the array shrinks to 1.
    EXPECT_EQ(HLTinyXMLWriter::CollectNodes(nullptr, elements), 0);
    EXPECT_EQ(HLTinyXMLWriter::CollectNodes(elements[1], elements), 1);
    EXPECT_EQ(elements.GetCount(), 1);
}

TEST(HLTinyXMLWriter, CopiesCarryOnlyDocumentsReadFromFilesAndAssignmentCopiesAny)
{
    HLTinyXMLWriter parsed;
    parsed.Parse("<a/>");
    // The text came from Parse, not from a file, so the copy constructor yields a writer without a
    // root. Assignment, below, has no such condition.
    HLTinyXMLWriter copy(parsed);
    EXPECT_EQ(copy.GetFilePath(), "");
    EXPECT_EQ(copy.GetDocumentRoot(), nullptr);

    HLTinyXMLWriter assigned;
    assigned.CreateRootElement("old");
    assigned = parsed;
    ASSERT_NE(assigned.GetDocumentRoot(), nullptr);
    // Different root pointers show a deep copy: each writer keeps nodes of its own.
    EXPECT_NE(assigned.GetDocumentRoot(), parsed.GetDocumentRoot());
    EXPECT_EQ(HLTinyXMLWriter::GetValue(assigned.GetDocumentRoot()), "a");
    // GetRootName returns the name given to CreateRootElement, which assignment leaves alone, so
    // it can differ from the document's root.
    EXPECT_EQ(assigned.GetRootName(), "old");
    HLTinyXMLWriter none;
    assigned = none;
    EXPECT_EQ(assigned.ToText(), "");
}

TEST(HLTinyXMLWriter, ClearEmptiesDocumentAndTexts)
{
    HLTinyXMLWriter xml;
    xml.AddComment("c", xml.CreateRootElement("a"));
    xml.Clear();
    EXPECT_EQ(xml.ToText(), "");
    EXPECT_EQ(xml.GetRootName(), "");
    EXPECT_EQ(xml.GetLastComment(), "");
}

TEST(HLTinyXMLWriter, UnlinkedNodesBelongToTheCaller)
{
    HLTinyXMLWriter xml;
    // With a null parent the element belongs to no document, and the caller has to link or delete
    // it. LinkEndChild hands it to the root, which then frees it with the tree.
    TiXmlElement* loose = xml.AddTextElement("t", "v", nullptr);
    EXPECT_EQ(loose->Parent(), nullptr);
    TiXmlElement* root = xml.CreateRootElement("r");
    root->LinkEndChild(loose);
    EXPECT_EQ(xml.ToText(), "<r>\n    <t>v</t>\n</r>\n");
}

TEST(HLTinyXMLWriter, DumpsNodesWithIndentedAttributes)
{
    HLTinyXMLWriter xml;
    // The attributes cover the number columns: 7 reads as int and double, x as neither, and 2.5
    // gives int 2 because the fraction is cut off.
    xml.Parse("<?xml version=\"1.0\"?><a b=\"7\" c=\"x\" d=\"2.5\"><!--n--><e>t</e></a>");
    HLString out;
    // The second argument is the starting indent. Each level of children adds four blanks, and
    // attributes stand two deeper than their element: 2 for the document, 6 for a, 8 for b, 10 for
    // e, 14 for its text. At 0, as below, the leading plus sign is missing too.
    HLTinyXMLWriter::DumpNode(xml.GetDocument(), 2, out);
    EXPECT_EQ(out,
              "  + Document\n"
              "      + Declaration\n"
              "      + Element [a]\n"
              "        + b: value=[7] int=7 d=7.0\n"
              "        + c: value=[x]\n"
              "        + d: value=[2.5] int=2 d=2.5\n"
              "        3 attributes\n"
              "          + Comment: [n]\n"
              "          + Element [e]\n"
              " (No attributes)\n"
              "              + Text: [t]\n");
    HLString level0;
    HLTinyXMLWriter::DumpNode(xml.GetDocumentRoot()->FirstChild(), 0, level0);
    EXPECT_EQ(level0, "Comment: [n]\n");
    EXPECT_EQ(HLTinyXMLWriter::DumpAttributes(nullptr, 1, level0), 0);
}

TEST(HLTinyXMLWriter, LoadsFilesOfAnyLineEndAndSavesThem)
{
    HLScratchFolder scratch;
    // Line breaks occur between elements, in an attribute value and in CDATA; the CRLF copy
    // differs from this text in them alone.
    const std::string lf = "<?xml version=\"1.0\"?>\n<a b=\"1\n2\">\n    <c><![CDATA[x\ny]]></c>\n</a>\n";
    std::string crlf;
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    HLFileSpec lfFile(scratch.Write("lf.xml", lf).c_str());
    HLFileSpec crlfFile(scratch.Write("crlf.xml", crlf).c_str());

    HLTinyXMLWriter fromLF;
    fromLF.LoadFile(lfFile);
    HLTinyXMLWriter fromCRLF;
    fromCRLF.LoadFile(crlfFile);
    EXPECT_EQ(fromCRLF.GetFilePath(), crlfFile.GetPath());
    EXPECT_EQ(fromCRLF.ToText(), fromLF.ToText());
    // TinyXML keeps line ends inside attributes and CDATA as they are in the text.
    TiXmlElement* root = fromCRLF.GetDocumentRoot();
    // The file held CR LF at this place, so a bare line feed shows that loading converted the line
    // ends before parsing.
    EXPECT_EQ(HLTinyXMLWriter::GetAttribute(root, "b"), "1\n2");
    EXPECT_EQ(HLTinyXMLWriter::GetValue(root->FirstChildElement()->FirstChild()), "x\ny");

    // A copy of a writer that was loaded carries its own document.
    HLTinyXMLWriter copy(fromCRLF);
    ASSERT_NE(copy.GetDocumentRoot(), nullptr);
    EXPECT_NE(copy.GetDocumentRoot(), fromCRLF.GetDocumentRoot());
    EXPECT_EQ(copy.ToText(), fromLF.ToText());

    HLFileSpec saved(scratch.Path("saved.xml").c_str());
    fromCRLF.SaveFile(saved);
    EXPECT_EQ(scratch.Read(scratch.Path("saved.xml")), fromLF.ToText().GetCString());
    // Parsing drops the path of the loaded file. SaveFile gets its target as an argument, so it
    // still works and overwrites the earlier file.
    fromCRLF.Parse("<z/>");
    EXPECT_EQ(fromCRLF.GetFilePath(), "");
    fromCRLF.SaveFile(saved);
    EXPECT_EQ(scratch.Read(scratch.Path("saved.xml")), "<z />\n");

    HLTinyXMLWriter missing;
    EXPECT_THROW(missing.LoadFile(HLFileSpec(scratch.Path("none.xml").c_str())), HLError);
}

TEST(HLTinyXMLWriter, DumpsFilesOrTellsWhyTheyDidNotLoad)
{
    HLScratchFolder scratch;
    HLFileSpec file(scratch.Write("a.xml", "<a b=\"7\"/>").c_str());
    // DumpFile appends to the string, so these 6 characters stay in front; Mid(6) below cuts them
    // off again for the comparison.
    HLString out = "before";
    HLTinyXMLWriter::DumpFile(file, out);
    EXPECT_EQ(out, "before\n" + file.GetPath() +
                       ":\n"
                       "  + Document\n"
                       "      + Element [a]\n"
                       "        + b: value=[7] int=7 d=7.0\n"
                       "        1 attribute\n");
    EXPECT_EQ(HLTinyXMLWriter::DumpFileToString(file), out.Mid(6));

    HLFileSpec broken(scratch.Write("broken.xml", "<a><b></a>").c_str());
    HLString failure = HLTinyXMLWriter::DumpFileToString(broken);
    EXPECT_EQ(failure.Find(("Failed to load file \"" + broken.GetPath() + "\"\n").GetCString()), 0);
    // The fixed words, the quotes and the line end take 23 characters, so more than 24 beyond the
    // path means that a reason follows.
    EXPECT_GT(failure.GetLength(), 24 + broken.GetPath().GetLength());

    EXPECT_EQ(HLTinyXMLWriter::DumpFileToString(HLFileSpec(scratch.Path("none.xml").c_str())), "");
}

namespace {

// A document of about 64 KiB, far more than the file-size limit of the failure cases.
HLTinyXMLWriter LargeDocument()
{
    std::string text = "<?xml version=\"1.0\"?>\n<list>";
    // The save test counts these 2000 items, numbered 0 to 1999, when it reads the file back.
    for (int i = 0; i < 2000; ++i)
        text += "<item n=\"" + std::to_string(i) + "\">some text of the item</item>";
    text += "</list>";
    HLTinyXMLWriter writer;
    writer.Parse(HLString(text.c_str()));
    return writer;
}

}  // namespace

// A document is saved whole or not at all: a failed save names the file and the reason and
// leaves the older file as it was; a save over a file gives the bytes of a new one, which
// xmllint and TinyXML read back.
TEST(HLTinyXMLWriter, SavesWholeDocumentsOrLeavesTheOlderFile)
{
    HLScratchFolder scratch;
    HLTinyXMLWriter writer = LargeDocument();
    const auto save = [&](const std::string& path) { writer.SaveFile(HLFileSpec(path.c_str())); };
    for (const HLWriteFailureCase& c : kHLReplacingWriteFailures) {
        // Adds the name of the case to failure messages raised within this turn of the loop.
        SCOPED_TRACE(c.name);
        HLExpectFailedSave(scratch, c.how, "older.xml", "<older/>\n", save);
    }
    const std::string bytes = HLExpectSaveReplaces(scratch, "saved.xml", save);
    EXPECT_EQ(bytes, writer.ToText().GetCString());
    const std::string path = scratch.Path("saved.xml");
    // xmllint is optional: where the shell does not find it, this check is left out.
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
    }
    TiXmlDocument back;
    // Read with TinyXML directly, so that mistakes in the writer's own loading and saving cannot
    // cancel each other out.
    ASSERT_TRUE(back.LoadFile(path.c_str()));
    int items = 0;
    for (TiXmlElement* item = back.RootElement()->FirstChildElement("item"); item; item = item->NextSiblingElement())
        ++items;
    EXPECT_EQ(items, 2000);
}
