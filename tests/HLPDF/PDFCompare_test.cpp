/*
 * Checks two ways of comparing PDF files: object by object with a textual report, and page by page
 * on rasters. The structural tests derive variants of kBase through With and run them through
 * Compare, which opens both object lists as documents and returns the verdict with the report. The
 * raster tests create a Registered, which installs FakeRasterizer as the rasteriser module. The
 * doubles read their pages from the Book that the global book points to and log their calls there,
 * so a Registered has to be alive whenever one is created or released.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFileSpec.h"
#include "HLPDF/PDFCompare.h"
#include "HLPDF/PDFDoc.h"
#include "HLTestSupport.h"
#include "HLTools/HLModuleMgr.h"
#include "PDFPageToolsFixture.h"

namespace PDFCompareTest {

using Objects = std::vector<std::string>;

// An object's number is its index plus one, and the expected reports quote these numbers: 3 is the
// page, 4 its content, 5 the annotation. No other object refers to object 6, so tests can replace
// it without touching the page tree.
const Objects kBase = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Annots [5 0 R] >>",
    PDFPageToolsTest::StreamObject("", "0 0 1 rg 0 0 10 10 re f"),
    "<< /Type /Annot /Subtype /Quux4711 /C [1 0 0] /Rect [0 0 20 18] >>",
    "<< /Producer (one) >>",
};

// The objects with some replaced: number -> text.
Objects With(std::map<int32_t, std::string> changes, Objects objects = kBase)
{
    // Only existing objects can be replaced, as at() throws for a number beyond the list. The list
    // is a copy, so kBase stays as it is.
    for (const auto& [number, text] : changes)
        objects.at(static_cast<size_t>(number - 1)) = text;
    return objects;
}

struct Outcome
{
    bool equal = false;
    std::string report;
};

// Opens fresh documents on each call, so no state carries over between comparisons. The tolerance
// comes first here but after the three flags in PDFCompareDocuments; take care when adding an
// argument, since bool and int32_t convert silently.
Outcome Compare(const Objects& a, const Objects& b, int32_t tolerance = 0, bool dates = false, bool metadata = false,
                bool presets = false)
{
    PDFDoc first, second;
    PDFPageToolsTest::OpenObjects(first, a);
    PDFPageToolsTest::OpenObjects(second, b);
    HLObjectPtr<HLBuffer> report(new HLBuffer(), true);
    Outcome out;
    out.equal = PDFCompareDocuments(&first, &second, dates, metadata, presets, tolerance, report.GetPtr());
    out.report = PDFPageToolsTest::Bytes(*report);
    return out;
}

// A report names the object and then the path to the first difference inside it, outermost level
// first. The changed media box differs in elements 2 and 3, yet only element 2 is reported.
TEST(PDFCompare, DocumentsObjectByObject)
{
    const std::string kPage = "<< /Type /Page /Parent 2 0 R ";
    struct Case
    {
        // The report is compared as a whole, including its line end, and is empty for equal
        // documents.
        const char* what;
        Objects second;
        bool equal;
        const char* report;
    };
    // Positions count from 0: "0 0 1 rg 0 0 10 10 re f" and its variant first differ at character
    // 17, and both have 23 characters. Objects of different kinds give no path, just the number.
    // In the key set case both dictionaries have one entry, so the report names the key missing
    // from the second one instead of the size.
    const Case cases[] = {
        {"same", kBase, true, ""},
        // Values inside dictionaries count: another page size or another colour differ.
        {"media box", With({{3, kPage + "/MediaBox [0 0 612 792] /Contents 4 0 R /Annots [5 0 R] >>"}}), false,
         "Object 3 (dict entry MediaBox: array element 2)\n"},
        {"colour", With({{5, "<< /Type /Annot /Subtype /Quux4711 /C [0 1 0] /Rect [0 0 20 18] >>"}}), false,
         "Object 5 (dict entry C: array element 0)\n"},
        {"string", With({{6, "<< /Producer (two) >>"}}), false, "Object 6 (dict entry Producer)\n"},
        {"name", With({{5, "<< /Type /Annot /Subtype /Quux4712 /C [1 0 0] /Rect [0 0 20 18] >>"}}), false,
         "Object 5 (dict entry Subtype)\n"},
        // References compare by object number and are not followed.
        {"reference", With({{3, kPage + "/MediaBox [0 0 595 842] /Contents 4 0 R /Annots [6 0 R] >>"}}), false,
         "Object 3 (dict entry Annots: array element 0)\n"},
        {"direct for reference",
         With({{3, kPage + "/MediaBox [0 0 595 842] /Contents 4 0 R /Annots [<< >>] >>"}}), false,
         "Object 3 (dict entry Annots: array element 0)\n"},
        {"stream data", With({{4, PDFPageToolsTest::StreamObject("", "0 0 1 rg 0 0 10 11 re f")}}), false,
         "Object 4 (stream content at position 17)\n"},
        {"kind", With({{6, "[1]"}}), false, "Object 6\n"},
        {"key set", With({{6, "<< /Creator (one) >>"}}), false, "Object 6 (dict entry Producer)\n"},
    };
    for (const Case& c : cases) {
        const Outcome out = Compare(kBase, c.second);
        EXPECT_EQ(out.equal, c.equal) << c.what;
        EXPECT_EQ(out.report, c.report) << c.what;
    }
}

// The tolerance is the number of differing objects that are let pass, and the report holds only
// the first one beyond it. Objects 4, 5 and 6 differ, so 3 makes the documents equal, while 2 lets
// 4 and 5 pass and reports 6.
TEST(PDFCompare, ToleratedDifferences)
{
    const Objects three = With({{4, PDFPageToolsTest::StreamObject("", "other")},
                                {5, "<< /Type /Annot /Subtype /Quux4711 /C [0 1 0] /Rect [0 0 20 18] >>"},
                                {6, "<< /Producer (two) >>"}});
    Objects four = three;
    // Index 1 is object 2. With this fourth difference the tolerance of 3 is used up by objects 2,
    // 4 and 5.
    four[1] = "<< /Type /Pages /Kids [3 0 R] /Count 2 >>";
    EXPECT_TRUE(Compare(kBase, three, 3).equal);
    const Outcome out = Compare(kBase, four, 3);
    EXPECT_FALSE(out.equal);
    EXPECT_EQ(out.report, "Object 6 (dict entry Producer)\n");
    EXPECT_EQ(Compare(kBase, three, 2).report, "Object 6 (dict entry Producer)\n");
}

TEST(PDFCompare, ObjectCounts)
{
    Objects longer = kBase;
    longer.push_back("<< /Extra true >>");
    Outcome out = Compare(kBase, longer, 0);
    EXPECT_FALSE(out.equal);
    EXPECT_EQ(out.report, "Different object counts\n");
    // The count difference uses up one tolerated difference; the extra object is the next.
    out = Compare(kBase, longer, 1);
    EXPECT_FALSE(out.equal);
    EXPECT_EQ(out.report, "Object 7\n");
    // Two differences are enough: one for the count and one for object 7.
    EXPECT_TRUE(Compare(kBase, longer, 2).equal);
    // The count takes the one tolerated difference, so object 6 is reported before the comparison
    // gets to object 7.
    out = Compare(kBase, With({{6, "<< /Producer (two) >>"}}, longer), 1);
    EXPECT_EQ(out.report, "Object 6 (dict entry Producer)\n");
}

// With the flag set, a date may differ or be present on one side only, whichever side that is.
// Without it, an extra date shows up as a different dictionary size, and two unequal dates are
// reported under their key.
TEST(PDFCompare, IgnoredDates)
{
    const Objects dated = With({{6, "<< /Producer (one) /ModDate (D:20240305070809+00'00') >>"}});
    const Objects redated = With({{6, "<< /Producer (one) /ModDate (D:20250101000000+00'00') >>"}});
    const Objects created = With({{6, "<< /Producer (one) /CreationDate (D:2024) /ModDate (D:2024) >>"}});
    EXPECT_TRUE(Compare(kBase, dated, 0, true).equal);
    EXPECT_TRUE(Compare(created, kBase, 0, true).equal);
    EXPECT_TRUE(Compare(dated, redated, 0, true).equal);
    EXPECT_EQ(Compare(kBase, dated).report, "Object 6 (dict size)\n");
    const Outcome out = Compare(dated, redated);
    EXPECT_FALSE(out.equal);
    EXPECT_EQ(out.report, "Object 6 (dict entry ModDate)\n");
    // Other differences of the dictionary still count.
    EXPECT_FALSE(Compare(dated, With({{6, "<< /Producer (two) >>"}}), 0, true).equal);
}

// An object is exempt only if both sides carry the matching Type entry and the matching flag is
// set.
TEST(PDFCompare, IgnoredMetadataAndPresetsOnlyWhenBothSidesAreThem)
{
    const std::string meta1 = PDFPageToolsTest::StreamObject("/Type /Metadata /Subtype /XML", "<x:one/>");
    const std::string meta2 = PDFPageToolsTest::StreamObject("/Type /Metadata /Subtype /XML", "<x:two/>");
    // Holds the same data as meta2 but lacks the Type entry, which is enough to make the
    // difference count.
    const std::string plain = PDFPageToolsTest::StreamObject("/Subtype /XML", "<x:two/>");
    EXPECT_TRUE(Compare(With({{6, meta1}}), With({{6, meta2}}), 0, false, true).equal);
    EXPECT_FALSE(Compare(With({{6, meta1}}), With({{6, meta2}})).equal);
    EXPECT_FALSE(Compare(With({{6, meta1}}), With({{6, plain}}), 0, false, true).equal);

    const std::string preset1 = "<< /Type /HLPreset /Quality 1 >>";
    const std::string preset2 = "<< /Type /HLPreset /Quality 2 /Extra 3 >>";
    EXPECT_TRUE(Compare(With({{6, preset1}}), With({{6, preset2}}), 0, false, false, true).equal);
    // The metadata flag does not cover presets; the two flags work independently.
    EXPECT_FALSE(Compare(With({{6, preset1}}), With({{6, preset2}}), 0, false, true, false).equal);
    // The Quality values agree here, so it is the Type entry missing on one side that makes the
    // documents differ.
    EXPECT_FALSE(Compare(With({{6, preset1}}), With({{6, "<< /Quality 1 >>"}}), 0, false, false, true).equal);
}

TEST(PDFCompare, PageTreeCyclesCostOnlyTheirOwnObjects)
{
    // Every page refers to its parent and the parent to every page: following references would
    // visit the tree again at each level.
    Objects objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    // Objects 1 and 2 are the catalog and the tree root, so the pages are numbered 3 to 42 and the
    // last one is object 42 in the report below.
    for (int32_t i = 0; i < 40; ++i)
        kids += std::to_string(i + 3) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count 40 >>");
    for (int32_t i = 0; i < 40; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
    EXPECT_TRUE(Compare(objects, objects).equal);
    Objects other = objects;
    other.back() = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 20] >>";
    EXPECT_EQ(Compare(objects, other).report, "Object 42 (dict entry MediaBox: array element 3)\n");
}

// Objects 4 and 7 refer to object 2 and object 5 refers to object 3, whose content is identical.
// Object 6 holds that same dictionary directly. The flag therefore decides whether equal content
// behind different references counts as equal.
TEST(PDFCompare, ReferencesUnfollowedBelowTheTop)
{
    PDFDoc doc;
    PDFPageToolsTest::OpenObjects(doc, {"<< /Type /Catalog >>", "<< /V 1 >>", "<< /V 1 >>", "<< /P 2 0 R >>",
                                        "<< /P 3 0 R >>", "<< /P << /V 1 >> >>", "<< /P 2 0 R >>"});
    const int32_t flags = kPDFCompareRefsUnfollowed;
    struct Case
    {
        int32_t a, b, flags;
        bool equal;
    };
    const Case cases[] = {
        {4, 5, 0, true},      // followed: objects 2 and 3 are alike
        {4, 5, flags, false}, // by number: 2 is not 3
        {4, 7, flags, true},  {4, 6, flags, false}, {4, 6, 0, true},
        {2, 3, flags, true},  // the top is resolved
    };
    for (const Case& c : cases) {
        HLString where;
        // Both operands are references themselves. Comparing 2 with 3 succeeds under the flag
        // because it applies only to references found further inside.
        EXPECT_EQ(doc.GetObjectRef(c.a).Compare(doc.GetObjectRef(c.b), 100, c.flags, &where), c.equal)
            << c.a << " " << c.b << " " << c.flags;
        if (!c.equal)
            EXPECT_STREQ(where.GetCString(), "dict entry P");
    }
}

// The report is optional. Both a differing object and a differing object count must still give the
// verdict when there is nowhere to write.
TEST(PDFCompare, NoReportStream)
{
    PDFDoc first, second;
    PDFPageToolsTest::OpenObjects(first, kBase);
    PDFPageToolsTest::OpenObjects(second, With({{6, "<< /Producer (two) >>"}}));
    EXPECT_FALSE(PDFCompareDocuments(&first, &second, false, false, false, 0, nullptr));
    Objects longer = kBase;
    longer.push_back("<< >>");
    PDFDoc third;
    PDFPageToolsTest::OpenObjects(third, longer);
    EXPECT_FALSE(PDFCompareDocuments(&first, &third, false, false, false, 0, nullptr));
}

// The rasteriser's test double: preset rasters per file path, and a log of what it was asked.
struct Raster
{
    int32_t first = 0, second = 0;
    HLColorType type = HLColorTypes::kCMYK;
    std::vector<uint8_t> bytes;
};

// The state a test shares with its doubles: the pages per path, the code each RenderPage call
// returns, the calls in order, and the number of doubles not yet released.
struct Book
{
    std::map<std::string, std::vector<Raster>> files;
    int32_t renderResult = 0;
    std::vector<std::string> log;
    int32_t alive = 0;
};

// The module manager's factory gets no test data, so the doubles find their records through this
// pointer. It is null outside the lifetime of a Registered, and the double's constructor
// dereferences it.
Book* book = nullptr;

// Needs the order Open, RenderPage, then the raster getters: Open sets pages_ and RenderPage sets
// current_, and both are dereferenced without a check. Instances must come from new, as Release
// deletes the object.
class FakeRasterizer final : public PDFRasterizer
{
public:
    FakeRasterizer() { ++book->alive; }
    ~FakeRasterizer() { --book->alive; }
    const char* GetModuleName() const override { return kPDFRasterizerModule; }
    void SetOption(const char* name, const char* value, int32_t a, int32_t b) override
    {
        book->log.push_back(std::string("option ") + name + "=" + value + " " + std::to_string(a + b));
    }
    void Release() override { delete this; }
    int32_t Open(const char* path) override
    {
        book->log.push_back(std::string("open ") + path);
        // An unknown path gets an empty page list, so opening succeeds with zero pages. Adding
        // entries to a std::map leaves references to existing ones valid, so the first double's
        // pointer survives the opening of a second file.
        pages_ = &book->files[path];
        return 0;
    }
    int32_t RenderPage(int32_t page, double x, double y, HLColorType type, int32_t a, int32_t b, int32_t c,
                       int32_t d) override
    {
        // Coordinates are cut to whole numbers and the last four arguments are logged as their
        // sum, so the log shows a single 0 when they are all zero.
        book->log.push_back("render " + std::to_string(page) + " " + std::to_string(static_cast<int>(x)) + " " +
                            std::to_string(static_cast<int>(y)) + " " + (type == HLColorTypes::kCMYK ? "CMYK" : "?") +
                            " " + std::to_string(a + b + c + d));
        // Pages count from 1, and at() throws for a page the file does not have.
        current_ = &pages_->at(static_cast<size_t>(page - 1));
        return book->renderResult;
    }
    void Reserved() override {}
    int32_t GetFirstDimension() override { return current_->first; }
    int32_t GetSecondDimension() override { return current_->second; }
    HLColorType GetRasterColorType() override { return current_->type; }
    const uint8_t* GetRasterData() override { return current_->bytes.data(); }
    int32_t GetPageCount() override { return static_cast<int32_t>(pages_->size()); }

private:
    std::vector<Raster>* pages_ = nullptr;
    const Raster* current_ = nullptr;
};

void* CreateFake(intptr_t)
{
    // The cast to the interface comes before the conversion to void*, so that casting back to
    // PDFRasterizer* yields the right address.
    return static_cast<PDFRasterizer*>(new FakeRasterizer());
}

// Registers the double for the test's scope.
struct Registered
{
    Book records;
    Registered()
    {
        // Set before the module is registered, so a double can be created as soon as the manager
        // knows the factory.
        book = &records;
        HLGetModuleMgr()->RegisterModule(CreateFake, nullptr, kPDFRasterizerModule, "PDF rasteriser test double");
    }
    ~Registered()
    {
        // Unregistering comes first; otherwise the manager could still create a double while book
        // is null. Only one Registered may exist at a time, since the end of either clears the
        // shared pointer.
        HLGetModuleMgr()->UnregisterModule(kPDFRasterizerModule);
        book = nullptr;
    }
};

// Fills four bytes per pixel, as CMYK needs, with values counting up from the seed. Page(1) holds
// 3 * 2 * 4 = 24 bytes, from 1 to 24. Equal seeds and sizes give equal rasters.
Raster Page(int32_t seed, int32_t first = 3, int32_t second = 2)
{
    Raster r;
    r.first = first;
    r.second = second;
    for (int32_t i = 0; i < first * second * 4; ++i)
        r.bytes.push_back(static_cast<uint8_t>(seed + i));
    return r;
}

bool Rasterized(const char* a, const char* b)
{
    return PDFCompareRasterized(HLFileSpec(HLString(a)), HLFileSpec(HLString(b)), HLFileSpec(HLString("/opt/zcmd")));
}

TEST(PDFCompare, RasterizedPageByPage)
{
    Registered fake;
    Raster lastByte = Page(1);
    lastByte.bytes.back() ^= 1;
    Raster gray = Page(1);
    gray.type = HLColorTypes::kGray;
    // Has the same 24 bytes as Page(1), so only the swapped dimensions tell the two apart.
    Raster turned = Page(1, 2, 3);
    fake.records.files = {{"/a.pdf", {Page(1), Page(7)}},     {"/same.pdf", {Page(1), Page(7)}},
                          {"/byte.pdf", {Page(1), lastByte}}, {"/gray.pdf", {Page(1), gray}},
                          {"/turned.pdf", {turned, Page(7)}}, {"/short.pdf", {Page(1)}}};
    EXPECT_TRUE(Rasterized("/a.pdf", "/same.pdf"));
    // Both instances get their option before either file is opened, and the two files are then
    // rendered in step, one page at a time.
    EXPECT_EQ(fake.records.log,
              (std::vector<std::string>{"option Zcmd=/opt/zcmd 0", "option Zcmd=/opt/zcmd 0", "open /a.pdf",
                                        "open /same.pdf", "render 1 72 72 CMYK 0", "render 1 72 72 CMYK 0",
                                        "render 2 72 72 CMYK 0", "render 2 72 72 CMYK 0"}));
    EXPECT_FALSE(Rasterized("/a.pdf", "/byte.pdf"));
    EXPECT_FALSE(Rasterized("/a.pdf", "/gray.pdf"));
    // The log keeps growing over comparisons, so it is emptied before each one whose calls are
    // examined.
    fake.records.log.clear();
    EXPECT_FALSE(Rasterized("/a.pdf", "/turned.pdf"));
    // Two options, two opens and the two renderings of page 1; page 2 is not rendered any more.
    EXPECT_EQ(fake.records.log.size(), 6u) << "the first difference ends the comparison";
    fake.records.log.clear();
    // Two pages against one: the page counts already decide, so no page may be rendered.
    EXPECT_FALSE(Rasterized("/a.pdf", "/short.pdf"));
    for (const std::string& line : fake.records.log)
        EXPECT_EQ(line.find("render"), std::string::npos) << line;
    EXPECT_EQ(fake.records.alive, 0);
}

// A nonzero result from RenderPage becomes an error, and the instances must be released on that
// path too. The inner block ends the registration, so the last call finds no rasteriser module and
// fails with a different code.
TEST(PDFCompare, RasterizerFailures)
{
    {
        Registered fake;
        fake.records.files = {{"/a.pdf", {Page(1)}}};
        fake.records.renderResult = 3;
        const HLError error = Raised([] { Rasterized("/a.pdf", "/a.pdf"); });
        EXPECT_EQ(error.GetCode(), GeneralErr);
        EXPECT_STREQ(error.GetDetail(), "Rasterizer error");
        EXPECT_EQ(fake.records.alive, 0) << "both instances released";
    }
    EXPECT_EQ(Raised([] { Rasterized("/a.pdf", "/a.pdf"); }).GetCode(), CreateObjectErr);
}

}  // namespace PDFCompareTest
