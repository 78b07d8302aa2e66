/*
 * Tests the tools that rewrite page contents: joining a page's streams, giving pages that share
 * streams their own copies, working out the size of image data, and turning a page into a form
 * XObject. Pages() writes the objects of a small document as text, and their place in the list is
 * their number: catalog 1, page tree 2, pages from 3, then the extra objects. The reference
 * numbers in the tests rest on that order. Results are checked by object text and decoded data,
 * and several saved documents also go through qpdf.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HLCore/HLTemplates.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNameCache.h"
#include "HLPDF/PDFPageContent.h"
#include "HLTestSupport.h"
#include "HLTools/HLReport.h"
#include "PDFPageToolsFixture.h"

namespace PDFPageContentTest {

using PDFPageToolsTest::Data;
using PDFPageToolsTest::StreamObject;
using PDFPageToolsTest::Text;

PDFName Key(int32_t predefined)
{
    return PDFPredefinedName(predefined);
}

// The first entry of more gets the number pages.size() + 3: 4 after one page, 6 after three.
// pagesEntries goes into the page tree node, from which the pages inherit.
std::vector<std::string> Pages(const std::vector<std::string>& pages, const std::vector<std::string>& more,
                               const std::string& pagesEntries = "")
{
    std::string kids;
    for (size_t i = 0; i < pages.size(); ++i)
        kids += std::to_string(i + 3) + " 0 R ";
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) +
                                            " " + pagesEntries + " >>"};
    for (const std::string& page : pages)
        objects.push_back("<< /Type /Page /Parent 2 0 R " + page + " >>");
    objects.insert(objects.end(), more.begin(), more.end());
    return objects;
}

// Objects 4, 5 and 6 when there is one page: "q Q" hex-encoded, "0 g" and "1 0 0 RG".
const std::vector<std::string> kParts = {StreamObject("/Filter /ASCIIHexDecode", "712051>"), StreamObject("", "0 g"),
                                         StreamObject("", "1 0 0 RG")};

TEST(PDFPageContent, MergeJoinsDecodedParts)
{
    for (const bool readNow : {false, true}) {
        PDFDoc doc;
        PDFPageToolsTest::OpenObjects(doc, Pages({"/MediaBox [0 0 10 10] /Contents [4 0 R 5 0 R 6 0 R]"}, kParts));
        PDFObj page = doc.GetObjectRef(3);
        // Taken before the merge: the numbers in use lie below it, so a reference to this number
        // or a higher one is a new object.
        const int32_t count = doc.GetObjectCount();
        PDFMergePageContents(&doc, page, readNow);
        const PDFObj contents = page.Get(Key(kPDFName_Contents));
        ASSERT_TRUE(contents.IsRef());
        EXPECT_GE(contents.GetRefObjNum(), count) << "a new object";
        // The joined data is stored decoded. A Filter entry carried over from the hex-encoded
        // first part would make readers decode plain text.
        EXPECT_FALSE(contents.Resolve().HasKey(Key(kPDFName_Filter)));
        EXPECT_EQ(Data(doc.GetObjectRef(4)), "q Q") << "the parts stay";
        // In the other mode a check at this point would use up the single read and leave the
        // writer without data.
        if (readNow)
            EXPECT_EQ(Data(contents), "q Q\n0 g\n1 0 0 RG");
        // Joined data not read now can be read once: here by the writer.
        const std::string file = PDFPageToolsTest::Saved(doc);
        // The newline between the parts keeps tokens apart; without it "q Q" and "0 g" would run
        // together as "q Q0 g".
        EXPECT_NE(file.find("stream\r\nq Q\n0 g\n1 0 0 RG\r\nendstream"), std::string::npos) << file;
        EXPECT_EQ(PDFPageToolsTest::QpdfComplaintsOf(file, readNow ? "merged_now" : "merged"), "");
    }
}

TEST(PDFPageContent, MergeLeavesASingleStreamOrNoContent)
{
    PDFDoc doc;
    // The pages are objects 3, 4 and 5; object 6 is the stream and 7 an array that names it twice.
    // Page 4 has no Contents, and the merge must not add any.
    PDFPageToolsTest::OpenObjects(doc, Pages({"/Contents 6 0 R", "", "/Contents 7 0 R"}, {kParts[0], "[6 0 R 6 0 R]"}));
    PDFMergePageContents(&doc, doc.GetObjectRef(3), true);
    EXPECT_EQ(Text(doc, doc.GetObjectRef(3)), "<</Contents 6 0 R/Parent 2 0 R/Type/Page>>");
    PDFMergePageContents(&doc, doc.GetObjectRef(4), true);
    EXPECT_FALSE(doc.GetObjectRef(4).HasKey(Key(kPDFName_Contents)));
    // An array behind a reference is joined as well; a part listed twice comes twice.
    PDFMergePageContents(&doc, doc.GetObjectRef(5), false);
    EXPECT_EQ(Data(doc.GetObjectRef(5).Get(Key(kPDFName_Contents))), "q Q\nq Q");
}

TEST(PDFPageContent, MergeErrors)
{
    PDFDoc doc;
    PDFPageToolsTest::OpenObjects(
        doc, Pages({"/Contents [4 0 R 5 0 R]", "/Contents [4 0 R 7 0 R]"},
                   {StreamObject("", "q"), "<< /Not /AStream >>", StreamObject("/Filter /JBIG2Decode", "xx")}));
    // A null document gives PtrInvalid here, whereas PDFPageToFormXObject answers it with ArgErr.
    EXPECT_EQ(Raised([&] { PDFMergePageContents(nullptr, doc.GetObjectRef(3), false); }).GetCode(), PtrInvalid);
    EXPECT_EQ(Raised([&] { PDFMergePageContents(&doc, doc.GetObjectRef(3), false); }).GetCode(), PDFError);
    // A part that cannot be decoded is an error, not a page that silently loses it.
    EXPECT_EQ(Raised([&] { PDFMergePageContents(&doc, doc.GetObjectRef(4), false); }).GetCode(), PDFError);
    // After the error the page still has its old Contents array, so a failed merge does not leave
    // it half changed.
    EXPECT_EQ(Text(doc, doc.GetObjectRef(4).Get(Key(kPDFName_Contents))), "[4 0 R 7 0 R]");
}

// Builds a document with the given pages, four streams holding "part 0" to "part 3", and an array
// of the first two streams. With n pages the streams are objects n + 3 to n + 6 and the array is n
// + 7, so the numbers in the page entries depend on how many pages are passed.
struct Shared
{
    PDFDoc doc;
    HLArray<PDFObj> pages;
    HLReport report;

    explicit Shared(const std::vector<std::string>& pageEntries)
    {
        std::vector<std::string> more;
        for (int32_t i = 0; i < 4; ++i)
            more.push_back(StreamObject("", "part " + std::to_string(i)));
        more.push_back("[" + std::to_string(pageEntries.size() + 3) + " 0 R " + std::to_string(pageEntries.size() + 4) +
                       " 0 R]");
        PDFPageToolsTest::OpenObjects(doc, Pages(pageEntries, more));
        // The list takes references to the pages, not their dictionaries, since
        // PDFResolveDuplicatePageStreams refuses a direct page.
        for (size_t i = 0; i < pageEntries.size(); ++i)
            pages.Add(doc.GetObjectRef(static_cast<int32_t>(i + 3)));
    }
    PDFObj Contents(int32_t page) { return pages[page].Get(Key(kPDFName_Contents)); }
    std::vector<std::string> Converted()
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < report.GetValueCount("Convert"); ++i)
            out.push_back(report.GetValueAt("Convert", i).GetCString());
        return out;
    }
};

TEST(PDFPageContent, SharedSingleStreamsAreCopiedForLaterPages)
{
    // Pages 3, 4, 5; streams 6 to 9.
    Shared shared({"/Contents 6 0 R", "/Contents 6 0 R", "/Contents 6 0 R"});
    PDFResolveDuplicatePageStreams(&shared.doc, shared.pages, &shared.report);
    EXPECT_EQ(shared.Contents(0).GetRefObjNum(), 6);
    const int32_t second = shared.Contents(1).GetRefObjNum();
    const int32_t third = shared.Contents(2).GetRefObjNum();
    EXPECT_NE(second, 6);
    EXPECT_NE(third, 6);
    // The two later pages need separate copies; a single copy for both would be shared again.
    EXPECT_NE(second, third);
    EXPECT_EQ(Data(shared.Contents(1)), "part 0");
    EXPECT_EQ(Data(shared.Contents(2)), "part 0");
    // Two pages were changed, but the report gets the message once for the run.
    EXPECT_EQ(shared.Converted(), std::vector<std::string>{"Resolved duplicate page stream"});
    EXPECT_EQ(PDFPageToolsTest::QpdfComplaints(shared.doc, "unshared"), "");
}

TEST(PDFPageContent, StreamsOfOnePageOnlyAreLeftAlone)
{
    // Stream 6 is listed twice, but by the same page. Only use by different pages counts as
    // sharing.
    Shared shared({"/Contents [6 0 R 6 0 R]", "/Contents 7 0 R"});
    const std::string before = Text(shared.doc, shared.pages[0]) + Text(shared.doc, shared.pages[1]);
    PDFResolveDuplicatePageStreams(&shared.doc, shared.pages, &shared.report);
    EXPECT_EQ(Text(shared.doc, shared.pages[0]) + Text(shared.doc, shared.pages[1]), before);
    EXPECT_TRUE(shared.Converted().empty());
    // Without a report the copies are made all the same.
    Shared again({"/Contents 6 0 R", "/Contents 6 0 R"});
    PDFResolveDuplicatePageStreams(&again.doc, again.pages, nullptr);
    EXPECT_NE(again.Contents(1).GetRefObjNum(), 6);
}

TEST(PDFPageContent, SharedArrayElements)
{
    // Pages 3, 4, 5; streams 6 to 9; array 10 = [6 0 R 7 0 R].
    Shared shared({"/Contents 10 0 R", "/Contents 10 0 R", "/Contents [6 0 R 8 0 R]"});
    // Kept to show further down that this array itself was changed and not replaced by another.
    const PDFObj direct = shared.Contents(2);
    PDFResolveDuplicatePageStreams(&shared.doc, shared.pages, &shared.report);
    EXPECT_EQ(shared.Contents(0).GetRefObjNum(), 10);
    EXPECT_EQ(Text(shared.doc, shared.doc.GetObjectRef(10)), "[6 0 R 7 0 R]") << "the shared array stays";
    // The second page gets a direct array of copies.
    const PDFObj own = shared.Contents(1);
    ASSERT_FALSE(own.IsRef());
    ASSERT_EQ(own.GetArraySize(), 2);
    // Object 10 is the last one of the document as built, so a higher number can only be a new
    // copy.
    EXPECT_GT(own.GetAt(0).GetRefObjNum(), 10);
    EXPECT_GT(own.GetAt(1).GetRefObjNum(), 10);
    EXPECT_EQ(Data(own.GetAt(1)), "part 1");
    // A direct array is changed in place: the foreign element only.
    EXPECT_TRUE(shared.Contents(2).IsSameEntry(direct));
    // Stream 6 already belongs to the first page by way of array 10, so it is copied here. Stream
    // 8 is used by this page alone and stays.
    EXPECT_GT(direct.GetAt(0).GetRefObjNum(), 10);
    EXPECT_EQ(direct.GetAt(1).GetRefObjNum(), 8);
    EXPECT_EQ(shared.Converted(), std::vector<std::string>{"Resolved duplicate page stream (array)"});
    EXPECT_EQ(PDFPageToolsTest::QpdfComplaints(shared.doc, "unshared_array"), "");
}

TEST(PDFPageContent, SharedStreamErrors)
{
    Shared shared({"/Contents 6 0 R", "/Contents 7 0 R"});
    HLArray<PDFObj> direct;
    // The resolved page is a dictionary instead of a reference. It is refused even though the two
    // pages share no stream.
    direct.Add(shared.pages[0].Resolve());
    const HLError error = Raised([&] { PDFResolveDuplicatePageStreams(&shared.doc, direct, nullptr); });
    EXPECT_EQ(error.GetCode(), PDFError);
    EXPECT_STREQ(error.GetDetail(), "pdfErrInvalidObj");
}

TEST(PDFPageContent, ImageDataSize)
{
    struct Case
    {
        int32_t width, height, components, bits;
        int64_t size;
    };
    // Each row is rounded up to whole bytes: 9 pixels of 1 bit take 2 bytes, and 5 pixels of 3
    // components at 16 bits take 30, which makes 90 for three rows. The case of 60000 by 60000 has
    // 480000 bytes a row and exceeds 32 bits in total, so the product must be formed in 64 bits.
    const Case cases[] = {{3, 2, 1, 1, 2},      {10, 10, 3, 8, 300}, {9, 1, 1, 1, 2},
                          {1, 5, 1, 4, 5},      {5, 3, 3, 16, 90},   {60000, 60000, 4, 16, 28800000000LL},
                          {0, 10, 3, 8, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(PDFImageDataSize(c.width, c.height, c.components, c.bits), c.size) << c.width << "x" << c.height;
}

// Paints a white CMYK rectangle of A4 size, then draws the form on top. With the final newline it
// is 43 bytes long, the Length expected below.
const char kFormContent[] = "0 0 0 0 k  0 0 595.276 841.89 re f /Fm0 Do\n";

TEST(PDFPageContent, PageToFormWithItsOwnResources)
{
    PDFDoc doc;
    PDFPageToolsTest::OpenObjects(
        doc, Pages({"/MediaBox [0 0 595 842] /Resources << /ProcSet [/PDF] >> /Contents [4 0 R 5 0 R]"},
                   {kParts[0], kParts[1]}));
    PDFObj page = doc.GetObjectRef(3);
    PDFObj form;
    PDFPageToFormXObject(&doc, page, form);
    ASSERT_TRUE(form.IsRef());
    // The joined content is in memory: it can be read and then written.
    EXPECT_EQ(Data(form), "q Q\n0 g");
    EXPECT_EQ(Data(form), "q Q\n0 g");
    const PDFObj dict = form.Resolve().GetStreamDict();
    EXPECT_EQ(Text(doc, dict.Get(Key(kPDFName_Resources))), "<</ProcSet[/PDF]>>");
    EXPECT_EQ(Text(doc, dict.Get(Key(kPDFName_BBox))), "[0 0 595 842]");
    EXPECT_TRUE(dict.Get(Key(kPDFName_Subtype)).IsName(Key(kPDFName_Form)));
    EXPECT_EQ(dict.GetInt(PDFCachedName(kPDFCached_FormType), 0), 1);
    EXPECT_EQ(Text(doc, dict.Get(Key(kPDFName_Matrix))), "[1 0 0 1 0 0]");

    const PDFObj contents = page.Get(Key(kPDFName_Contents));
    ASSERT_TRUE(contents.IsRef());
    EXPECT_EQ(Data(contents), kFormContent);
    EXPECT_EQ(Text(doc, contents.Resolve().GetStreamDict()), "<</Length 43>>");
    // The page's former resources are now with the form, and the page keeps just the entry that
    // its new content uses.
    EXPECT_EQ(Text(doc, page.Get(Key(kPDFName_Resources))),
              "<</XObject<</Fm0 " + std::to_string(form.GetRefObjNum()) + " 0 R>>>>");
    EXPECT_EQ(PDFPageToolsTest::QpdfComplaints(doc, "form"), "");
}

TEST(PDFPageContent, PageToFormOfALetterPageWithInheritedEntries)
{
    PDFDoc doc;
    // MediaBox and Resources stand on the page tree node only. A form does not inherit from that
    // node, so both have to be written into its own dictionary.
    PDFPageToolsTest::OpenObjects(
        doc, Pages({"/Contents 4 0 R"}, {kParts[1]}, "/MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>"));
    doc.GetObjectCount();
    PDFObj page = doc.GetObjectRef(3);
    PDFObj form;
    PDFPageToFormXObject(&doc, page, form);
    EXPECT_EQ(form.GetRefObjNum(), 4) << "a single stream becomes the form itself";
    const PDFObj dict = form.Resolve().GetStreamDict();
    EXPECT_EQ(Text(doc, dict.Get(Key(kPDFName_BBox))), "[0 0 612 792]");
    const PDFObj nodeResources = doc.GetObjectRef(2).Get(Key(kPDFName_Resources));
    EXPECT_EQ(Text(doc, nodeResources), "<</Font<</F1 5 0 R>>>>") << "the node keeps its own";
    EXPECT_EQ(Text(doc, dict.Get(Key(kPDFName_Resources))), "<</Font<</F1 5 0 R>>>>");
    // The node's dictionary serves the pages below it; if the form shared it, a later change to
    // the form's resources would reach them too.
    EXPECT_FALSE(dict.Get(Key(kPDFName_Resources)).IsSameEntry(nodeResources)) << "a copy";
    // The white rectangle stays the A4 one.
    EXPECT_EQ(Data(page.Get(Key(kPDFName_Contents))), kFormContent);
    // The page now has Resources of its own, which take the place of the inherited ones and hold
    // nothing but the XObject entry.
    EXPECT_EQ(page.Get(Key(kPDFName_Resources)).GetDictSize(), 1);
    EXPECT_EQ(Raised([&] { PDFPageToFormXObject(nullptr, page, form); }).GetCode(), ArgErr);
}

}  // namespace PDFPageContentTest
