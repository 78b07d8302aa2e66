#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFObjectSearch.h"
#include "HLTestSupport.h"
#include "PDFPageToolsFixture.h"

namespace PDFObjectSearchTest {

std::vector<int32_t> Found(PDFDoc& doc, const char* query)
{
    const HLArray<int32_t> found = PDFFindReferringObjects(&doc, query);
    std::vector<int32_t> out;
    for (int32_t i = 0; i < found.GetCount(); ++i)
        out.push_back(found[i]);
    return out;
}

struct Objects
{
    PDFDoc doc;
    Objects()
    {
        PDFPageToolsTest::OpenObjects(
            doc, {
                     "<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                     "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /MediaBox [0 0 10 10] >>",
                     "<< /Type /Page /Parent 2 0 R /Annots [6 0 R] >>",
                     PDFPageToolsTest::StreamObject("/Name /Page", "q Q"),
                     "<< /A [7 0] /Sub << /Type /Page >> >>",
                     "[1 0]",
                     "[5 [3 0 1]]",
                     "[0 5]",
                     "<< /K 0 >>",
                     "<< /T [0] >>",
                     "<< /Kids << /Type /Page >> >>",
                     "<< /Type << /Type /Page >> >>",
                     "<< /R 7 0 R /S (text) >>",
                 });
    }
};

TEST(PDFObjectSearch, Queries)
{
    struct Case
    {
        const char* query;
        std::vector<int32_t> found;
    };
    const Case cases[] = {
        // A reference is found where it is held, never in the object it names.
        {"5 0 R", {3}},
        {"2 0 R", {1, 3, 4}},
        {"7 0 R", {14}},
        // At index 1 of the object itself and of arrays nested at index 1 only.
        {"[1] = 0", {7, 8}},
        {" [ 1 ] =0", {7, 8}},
        {"[0] = 0", {9}},
        {"[] = 0", {7, 8, 9}},
        // Any key, but not into arrays.
        {"/ = 0", {10}},
        {"/K = 0", {10}},
        {"/T = 0", {}},
        // Under Type entries only: not under Kids or Sub, and nowhere for the stream's Name.
        {"/Type = /Page", {3, 4, 13}},
        {"/Name = /Page", {5}},
        // Anywhere, but references are not followed below the top.
        {"0", {3, 6, 7, 8, 9, 10, 11}},
        {"1", {7, 8}},
        {"(text)", {14}},
        {"/Page", {3, 4, 5, 6, 12, 13}},
    };
    Objects objects;
    for (const Case& c : cases)
        EXPECT_EQ(Found(objects.doc, c.query), c.found) << c.query;
}

TEST(PDFObjectSearch, BadQueries)
{
    Objects objects;
    for (const char* query : {"Type = /Page", "[1 = 0", "1] = 0", "= 0"})
        EXPECT_EQ(Raised([&] { PDFFindReferringObjects(&objects.doc, query); }).GetCode(), ArgErr) << query;
    EXPECT_EQ(Raised([&] { PDFFindReferringObjects(&objects.doc, "/Type = <<"); }).GetCode(), PDFError);
    EXPECT_EQ(Raised([] { PDFFindReferringObjects(nullptr, "0"); }).GetCode(), ArgErr);
}

TEST(PDFObjectSearch, FreeEntriesMatchOnlyNull)
{
    PDFDoc doc;
    doc.SetObjectCount(4);
    EXPECT_EQ(Found(doc, "5"), std::vector<int32_t>());
    EXPECT_EQ(Found(doc, "/ = null"), std::vector<int32_t>());
    EXPECT_EQ(Found(doc, "null"), (std::vector<int32_t>{1, 2, 3}));
}

TEST(PDFObjectSearch, PathFiltersTheTopLevel)
{
    Objects objects;
    PDFSearchPath path;
    path.target = PDFObj(0);
    // In mode 0 the object itself counts; with a filter only what lies below it.
    EXPECT_TRUE(PDFSearchObject(PDFObj(0), path, 0));
    path.mode = 1;
    EXPECT_FALSE(PDFSearchObject(PDFObj(0), path, 0));
    EXPECT_TRUE(PDFSearchObject(PDFObj(0), path, 1));
    EXPECT_TRUE(PDFSearchObject(objects.doc.GetObjectRef(9), path, 0));
    path.index = 1;
    EXPECT_FALSE(PDFSearchObject(objects.doc.GetObjectRef(9), path, 0));
}

}  // namespace PDFObjectSearchTest
