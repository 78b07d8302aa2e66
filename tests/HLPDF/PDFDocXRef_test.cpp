#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The heap is followed by the image codecs' tests of this program.
#define HL_HEAP_PEAK_FOLLOWED_ELSEWHERE
#include "HLCore/HLHeapPeak.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileSpec.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFImageCodecs.h"
#include "HLPDF/PDFInfo.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFObj.h"
#include "HLPDF/PDFPageHelpers.h"
#include "HLPDF/PDFPageTree.h"
#include "HLSystem/Platform/HLPlatformSystem.h"
#include "HLTestSupport.h"
#include "HLTools/HLDebug.h"
#include "PDFFileBuilder.h"
#include "PDFTestFiles.h"
#include "PDFToolChecks.h"

namespace PDFDocXRefTest {

using PDFFileBuilderTest::OpenText;
using PDFFileBuilderTest::PDFFileBuilder;

PDFName Name(int32_t predefined)
{
    return PDFPredefinedName(predefined);
}

// The text of the PDF error that opening the bytes raises; "" when it opens.
std::string OpenError(const std::string& bytes, bool repair = false)
{
    PDFDoc doc;
    try {
        OpenText(doc, bytes, false, repair);
    } catch (const HLError& error) {
        EXPECT_EQ(error.GetCode(), PDFError) << error.GetDetail();
        return error.GetDetail();
    }
    return "";
}

// The page count and the first page's MediaBox of an open document.
std::string PagesOf(PDFDoc& doc)
{
    const PDFObj pages = doc.GetRoot().Resolve().Get(Name(kPDFName_Pages));
    std::string text = "Count " + std::to_string(pages.GetInt(Name(kPDFName_Count), -1));
    const PDFObj kids = pages.Resolve().Get(Name(kPDFName_Kids)).Resolve();
    for (int32_t k = 0; k < kids.GetArraySize(); ++k) {
        const PDFObj box = kids.GetAt(k).Resolve().Get(Name(kPDFName_MediaBox)).Resolve();
        text += " [";
        for (int32_t i = 0; i < box.GetArraySize(); ++i)
            text += (i ? " " : "") + std::to_string(box.GetAt(i).GetInt());
        text += "]";
    }
    return text;
}

// The earlier sections followed, the pages, and the strings of objects 4 and 5.
std::string SectionsPagesFourAndFive(PDFDoc& doc)
{
    const auto text = [&](int32_t n) { return std::string(doc.GetObject(n).GetString().GetCString()); };
    return std::to_string(doc.GetPrevSectionCount()) + "; " + PagesOf(doc) + "; " + text(4) + "; " + text(5);
}

// A cross-reference stream object at the end of the file and startxref to it.
void XRefStream(PDFFileBuilder& file, int32_t number, const std::string& entries, const std::vector<int32_t>& widths,
                const std::vector<std::vector<uint64_t>>& rows)
{
    std::string w = "/W [";
    for (const int32_t width : widths)
        w += " " + std::to_string(width);
    const int64_t offset = file.Stream(number, "/Type /XRef " + w + " ] " + entries, PDFFileBuilder::Rows(widths, rows));
    file.StartXRef(offset);
}

}  // namespace PDFDocXRefTest

TEST(PDFDocXRef, HeaderStartxrefAndTable)
{
    using namespace PDFDocXRefTest;
    using namespace PDFFileBuilderTest;
    PDFDoc doc;
    PDFFileBuilder file = PDFFileBuilder::ThreePages("%PDF-1.7\r\n");
    OpenText(doc, file.text);
    EXPECT_EQ(doc.GetVersion(), HLString("1.7"));
    EXPECT_EQ(PagesOf(doc), "Count 1 [0 0 200 100]");
    EXPECT_EQ(doc.GetCatalogNumber(), 1);
    EXPECT_EQ(doc.GetObjectCount(), 4);
    EXPECT_EQ(doc.GetPrevSectionCount(), 0);
    EXPECT_EQ(doc.GetOffset(3), file.at[3]);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetSource() != nullptr, true);

    // "startxref" must begin at least 10 bytes before the end; at 10 it is found, and the
    // offset after it is missing.
    const std::string body = PDFFileBuilder::ThreePages().text;
    const std::string head = body.substr(0, body.rfind("startxref"));
    EXPECT_EQ(OpenError(head + "startxref"), "startxref not found");
    EXPECT_EQ(OpenError(head + "startxref\n"), "Unexpected EOF while reading object");

    // Object 0 written with generation 00000 reads 65535; the trailer's Root must be a reference.
    PDFFileBuilder zero;
    zero.Catalog();
    const int64_t xref = zero.Table({{0, {PDFFileBuilder::Entry(0, 0, 'n'), zero.Line(1), zero.Line(2), zero.Line(3)}}},
                                    "<< /Size 4 /Root 1 0 R >>");
    zero.StartXRef(xref);
    PDFDoc zeroDoc;
    OpenText(zeroDoc, zero.text);
    EXPECT_EQ(zeroDoc.GetGeneration(0), 65535);
    EXPECT_TRUE(zeroDoc.TestEntryFlags(0, kPDFEntryFree));

    // Table lines end in any line end writers use, of one byte or two, or in more blanks.
    for (const char* end : {" \n", "\r\n", " \r", "\n", "\r", "  \n"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(end)));
        PDFFileBuilder ends;
        ends.Catalog();
        const int64_t table = ends.Here();
        ends.text += "xref\n0 4\n";
        for (int32_t n = 0; n < 4; ++n) {
            const std::string line = n == 0 ? PDFFileBuilder::FreeHead() : ends.Line(n);
            ends.text += line.substr(0, 18) + end;
        }
        ends.text += "trailer\n<< /Size 4 /Root 1 0 R >>\n";
        ends.StartXRef(table);
        PDFDoc endsDoc;
        OpenText(endsDoc, ends.text);
        EXPECT_EQ(PagesOf(endsDoc), "Count 1 [0 0 200 100]");
        EXPECT_EQ(endsDoc.GetOffset(3), ends.at[3]);
        EXPECT_TRUE(endsDoc.TestEntryFlags(0, kPDFEntryFree));
    }

    std::string badType = PDFFileBuilder::ThreePages().text;
    badType.replace(badType.find(" n \n"), 4, " x \n");
    std::string intRoot = PDFFileBuilder::ThreePages().text;
    intRoot.replace(intRoot.find("/Root 1 0 R"), 11, "/Root 1    ");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"%PDF", "Read error while trying to read %PDF"},
        {"%PDX-1.4\n" + body.substr(9), "No %PDF"},
        {"%PDF-1.4\n1 0 obj 1 endobj\n", "startxref not found"},
        {badType, "Bad entry in xref table"},
        {intRoot, "pdfErrInvalidObj"},
    };
    for (const auto& [bytes, message] : cases)
        EXPECT_EQ(OpenError(bytes), message) << bytes.substr(0, 40);
}

TEST(PDFDocXRef, UpdatesTakeTheNewestEntries)
{
    using namespace PDFDocXRefTest;
    using namespace PDFFileBuilderTest;
    PDFFileBuilder file;
    file.Catalog();
    file.Object(4, "(old four)");
    file.Object(5, "(five)");
    const int64_t first = file.Table({{0, {PDFFileBuilder::FreeHead(), file.Line(1), file.Line(2), file.Line(3),
                                           file.Line(4), file.Line(5)}}},
                                     "<< /Size 6 /Root 1 0 R >>");
    file.StartXRef(first);
    file.Object(4, "(new four)");
    const int64_t second = file.Table({{4, {file.Line(4), PDFFileBuilder::Entry(0, 1, 'f')}}},
                                      "<< /Size 6 /Root 1 0 R /Prev " + std::to_string(first) + " >>");
    file.StartXRef(second);

    PDFDoc doc;
    OpenText(doc, file.text);
    EXPECT_EQ(doc.GetPrevSectionCount(), 1);
    EXPECT_EQ(doc.GetObject(4).GetString(), HLString("new four"));
    EXPECT_TRUE(doc.GetObject(5).IsNull());
    EXPECT_EQ(doc.GetGeneration(5), 1);
    EXPECT_EQ(PagesOf(doc), "Count 1 [0 0 200 100]");
    // The free entries are linked: 0 leads to 5.
    EXPECT_EQ(doc.GetOffset(0), 5);

    const int64_t bad = file.Table({{4, {file.Line(4)}}}, "<< /Size 6 /Root 1 0 R /Prev " + std::to_string(first + 1) + " >>");
    file.StartXRef(bad);
    EXPECT_EQ(OpenError(file.text), "Expected xref keyword position pointed to by Prev");

    // A Prev pointing at its own section is a loop.
    PDFFileBuilder loop;
    loop.Catalog();
    const int64_t self = loop.Here();
    loop.Table({{0, {PDFFileBuilder::FreeHead(), loop.Line(1), loop.Line(2), loop.Line(3)}}},
               "<< /Size 4 /Root 1 0 R /Prev " + std::to_string(self) + " >>");
    loop.StartXRef(self);
    EXPECT_EQ(OpenError(loop.text), "Cross-reference loop");
}

TEST(PDFDocXRef, CrossReferenceStreamRows)
{
    using namespace PDFDocXRefTest;
    using namespace PDFFileBuilderTest;
    // Without Index the rows cover 0 .. Size - 1; W [1 2 1] gives type, offset, generation.
    PDFFileBuilder file;
    file.Catalog();
    XRefStream(file, 4, "/Size 5 /Root 1 0 R", {1, 2, 1},
               {{0, 0, 255}, {1, static_cast<uint64_t>(file.at[1]), 0}, {1, static_cast<uint64_t>(file.at[2]), 0},
                {1, static_cast<uint64_t>(file.at[3]), 0}, {1, static_cast<uint64_t>(file.Here()), 0}});
    PDFDoc doc;
    OpenText(doc, file.text);
    EXPECT_EQ(PagesOf(doc), "Count 1 [0 0 200 100]");
    EXPECT_EQ(doc.GetObjectCount(), 5);
    EXPECT_EQ(doc.GetGeneration(0), 255);

    // Index [3 2 10 1] covers 3, 4 and 10; W [0 2 1] rows are type 1.
    PDFFileBuilder indexed;
    indexed.Object(3, "<< /Type /Catalog /Pages 4 0 R >>");
    indexed.Object(4, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>");
    indexed.Object(10, "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 200 100] >>", 2);
    XRefStream(indexed, 11, "/Size 11 /Index [3 2 10 1] /Root 3 0 R", {0, 2, 1},
               {{0, static_cast<uint64_t>(indexed.at[3]), 0}, {0, static_cast<uint64_t>(indexed.at[4]), 0},
                {0, static_cast<uint64_t>(indexed.at[10]), 2}});
    PDFDoc indexedDoc;
    OpenText(indexedDoc, indexed.text);
    EXPECT_EQ(PagesOf(indexedDoc), "Count 1 [0 0 200 100]");
    EXPECT_EQ(indexedDoc.GetObjectCount(), 11);
    EXPECT_EQ(indexedDoc.GetGeneration(10), 2);
    for (const int32_t unlisted : {1, 2, 5, 9}) {
        EXPECT_FALSE(indexedDoc.TestEntryFlags(unlisted, kPDFEntryDefined)) << unlisted;
        EXPECT_TRUE(indexedDoc.TestEntryFlags(unlisted, kPDFEntryFree)) << unlisted;
    }

    // A Prev that does not lead to an object header.
    PDFFileBuilder prev;
    prev.Catalog();
    XRefStream(prev, 4, "/Size 4 /Root 1 0 R /Prev 13", {1, 2, 1}, {{0, 0, 255}});
    EXPECT_EQ(OpenError(prev.text), "Indirect object expected at position pointed to by Prev");

    // Widths and counts a file cannot mean.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"/W [9 1 1] /Size 1", "Bad W entry"},
        {"/W [0 0 0] /Size 1", "Bad W entry"},
        {"/W [1 -1 1] /Size 1", "Bad W entry"},
        {"/Size 1", "Entry \"W\" not found or null - expected: array"},
        {"/W 3 /Size 1", "Entry \"W\" has type int - expected: array"},
        {"/W [1 1 1] /Size 1 /Index [0 -4]", "Object number -4 out of range"},
        {"/W [1 1 1] /Size 1 /Index [8388600 9]", "Object number 8388608 out of range"},
    };
    for (const auto& [entries, message] : bad) {
        PDFFileBuilder wrong;
        wrong.Catalog();
        wrong.StartXRef(wrong.Stream(4, "/Type /XRef /Root 1 0 R " + entries, std::string(3, '\1')));
        EXPECT_EQ(OpenError(wrong.text), message) << entries;
    }
    // A short last row ends the rows.
    PDFFileBuilder shortRow;
    shortRow.Catalog();
    std::string rows = PDFFileBuilder::Rows({1, 2, 1}, {{0, 0, 255}, {1, static_cast<uint64_t>(shortRow.at[1]), 0}});
    shortRow.StartXRef(shortRow.Stream(4, "/Type /XRef /W [1 2 1] /Size 4 /Root 1 0 R", rows + "\1\0"));
    PDFDoc shortDoc;
    OpenText(shortDoc, shortRow.text);
    EXPECT_EQ(shortDoc.GetObjectCount(), 2);
}

TEST(PDFDocXRef, ObjectStreams)
{
    using namespace PDFDocXRefTest;
    using namespace PDFFileBuilderTest;
    // Objects 2 and 3 in object stream 5, which also lists 4, placed elsewhere.
    const auto build = [](const std::string& streamEntries, const std::string& streamData, int32_t type2Stream) {
        PDFFileBuilder file;
        file.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        file.Object(4, "(four in the file)");
        file.Stream(5, streamEntries, streamData);
        const uint64_t s = static_cast<uint64_t>(type2Stream);
        XRefStream(file, 6, "/Size 7 /Root 1 0 R", {1, 2, 1},
                   {{0, 0, 255}, {1, static_cast<uint64_t>(file.at[1]), 0}, {2, s, 0}, {2, s, 1},
                    {1, static_cast<uint64_t>(file.at[4]), 0}, {1, static_cast<uint64_t>(file.at[5]), 0},
                    {1, static_cast<uint64_t>(file.Here()), 0}});
        return file.text;
    };
    const std::string pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >> ";
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >> ";
    const std::string objects = pages + page + "(four in the stream)";
    const std::string pairs = "2 0 3 " + std::to_string(pages.size()) + " 4 " + std::to_string(pages.size() + page.size()) + " ";
    const std::string first = "/First " + std::to_string(pairs.size());
    const std::string good = build("/Type /ObjStm /N 3 " + first, pairs + objects, 5);
    PDFDoc doc;
    OpenText(doc, good);
    EXPECT_FALSE(doc.TestEntryFlags(2, kPDFEntryInMemory));
    EXPECT_EQ(PagesOf(doc), "Count 1 [0 0 200 100]");
    EXPECT_TRUE(doc.TestEntryFlags(3, kPDFEntryInMemory));
    EXPECT_EQ(doc.GetObject(4).GetString(), HLString("four in the file"));

    // Load all reads every object, from the file and from the stream, and lets the source go.
    PDFDoc all;
    OpenText(all, good, true);
    EXPECT_EQ(all.GetSource(), nullptr);
    EXPECT_EQ(PagesOf(all), "Count 1 [0 0 200 100]");

    const std::vector<std::pair<std::string, std::string>> bad = {
        {build("/Type /XObject /N 3 " + first, pairs + objects, 5), "Type is not ObjStm"},
        {build("/Type /ObjStm /N 3 " + first, pairs + "<< >>", 5), "Invalid ObjStm"},
        {build("/Type /ObjStm /N 2000000000 " + first, pairs + "1 2", 5), "Invalid ObjStm"},
        {build("/Type /ObjStm /N -1 " + first, pairs + objects, 5), "Invalid ObjStm"},
        {build("/Type /ObjStm /N 3 /First -14", pairs + objects, 5), "Invalid ObjStm"},
        {build("/Type /ObjStm " + first, pairs + objects, 5), "Entry \"N\" not found or null - expected: int"},
        {build("/Type /ObjStm /N 3 " + first, pairs + objects, 2), "Object stream 2 contains itself"},
        {build("/Type /ObjStm /N 3 /Length 3 0 R " + first, pairs + objects, 5), "Object stream 5 contains itself"},
    };
    for (const auto& [bytes, message] : bad) {
        PDFDoc damaged;
        OpenText(damaged, bytes);
        const HLError error = Raised([&] { damaged.GetObject(3); });
        EXPECT_EQ(error.GetCode(), PDFError);
        EXPECT_STREQ(error.GetDetail(), message.c_str());
    }
}

TEST(PDFDocXRef, ValuesOfAnObjectStreamStayWithinTheDecodeBound)
{
    using namespace PDFDocXRefTest;
    using namespace PDFFileBuilderTest;
    // Object 2, in a deflated object stream, an array of zeros: 500,000 of them, a megabyte of
    // text in about a kilobyte, would take some 50 MB as values, far beyond what a file of its
    // size may take, and are refused; 5,000 of them are read.
    for (const int32_t zeros : {5000, 500000}) {
        SCOPED_TRACE(zeros);
        PDFFileBuilder file;
        file.Object(1, "<< /Type /Catalog /Pages 3 0 R >>");
        file.Object(3, "<< /Type /Pages /Kids [] /Count 0 /Values 2 0 R >>");
        std::string array = "2 0 [";
        for (int32_t i = 0; i < zeros; ++i)
            array += "0 ";
        file.Stream(4, "/Type /ObjStm /N 1 /First 4 /Filter /FlateDecode", PDFTestFiles::Deflated(array + "]"));
        XRefStream(file, 5, "/Size 6 /Root 1 0 R", {1, 4, 1},
                   {{0, 0, 255}, {1, static_cast<uint64_t>(file.at[1]), 0}, {2, 4, 0},
                    {1, static_cast<uint64_t>(file.at[3]), 0}, {1, static_cast<uint64_t>(file.at[4]), 0},
                    {1, static_cast<uint64_t>(file.Here()), 0}});
        ASSERT_LT(file.text.size(), 2000u);
        HLObjectPtr<HLBuffer> source = Source(file.text);
        std::string error;
        int32_t count = -1;
        const int64_t peak = HLHeapPeakDuring([&] {
            PDFDoc doc;
            doc.Open(source.GetPtr(), false, false, false);
            try {
                count = doc.GetObject(2).GetArraySize();
            } catch (const HLError& e) {
                error = e.GetDetail();
            }
        });
        EXPECT_LE(peak, HLHeapBoundFor(int64_t(file.text.size())));
        EXPECT_EQ(error, zeros == 5000 ? "" : "ObjStm: output limit exceeded");
        EXPECT_EQ(count, zeros == 5000 ? 5000 : -1);
    }
}

TEST(PDFDocXRef, RepairScan)
{
    using namespace PDFDocXRefTest;
    using namespace PDFFileBuilderTest;
    PDFFileBuilder file;
    file.Catalog();
    file.Stream(4, "", "BT ET");
    file.text += "xref\n0 5\nthis is garbage 1 2 3 4 5 6 7 8 9 10 11 12\n";
    std::string bytes = file.text + "trailer\n<< /Size 5 >>\nstartxref\n12345\n%%EOF\n";
    PDFDoc doc;
    OpenText(doc, bytes, false, true);
    EXPECT_EQ(doc.GetVersion(), HLString("1.4"));
    EXPECT_EQ(doc.GetCatalogNumber(), 1);
    EXPECT_EQ(PagesOf(doc), "Count 1 [0 0 200 100]");
    const PDFObj stream = doc.GetObject(4);
    ASSERT_EQ(stream.GetKind(), kPDFStream);
    EXPECT_EQ(stream.Get(Name(kPDFName_Length)).GetInt(), 5);
    EXPECT_EQ(doc.GetObjectCount(), 5);
    EXPECT_FALSE(doc.IsModified());

    // A later trailer's Root overrides the catalog found by its type.
    PDFFileBuilder later = file;
    later.Object(7, "<< /Type /Catalog /Pages 2 0 R /Marked true >>");
    PDFDoc laterDoc;
    OpenText(laterDoc, later.text + "trailer << /Root 7 0 R /Info 4 0 R >>\n", false, true);
    EXPECT_EQ(laterDoc.GetCatalogNumber(), 7);
    EXPECT_TRUE(laterDoc.TestEntryFlags(6, kPDFEntryFree));
    EXPECT_EQ(laterDoc.GetInfo().GetRefObjNum(), 4);

    // A truncated last object ends the scan with what was found.
    PDFDoc truncated;
    OpenText(truncated, file.text.substr(0, file.text.find("4 0 obj") + 12), false, true);
    EXPECT_EQ(truncated.GetObjectCount(), 4);

    // Values outside objects, an "obj" without its number and generation, and objects whose
    // number no table can hold are passed over: nothing is left.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"%PDF-1.4\n1 obj << /Type /Catalog >> endobj", "Repair found no document catalog"},
        {"%PDF-1.4\n8388608 0 obj << /Type /Catalog >> endobj", "Repair found no document catalog"},
        {"%PDF-1.4\n-3 0 obj << /Type /Catalog >> endobj", "Repair found no document catalog"},
        {"%PDF-1.4\n1 2 3 obj", "Repair found no document catalog"},
        {"%PDF-1.4\n/Name", "Repair found no document catalog"},
    };
    for (const auto& [text, message] : bad)
        EXPECT_EQ(OpenError(text, true), message) << text;
}

TEST(PDFDocXRef, HostileNumbersGiveErrorsNotAllocations)
{
    using namespace PDFDocXRefTest;
    using namespace PDFFileBuilderTest;
    PDFFileBuilder big;
    big.Catalog();
    const int64_t xref = big.Here();
    big.text += "xref\n0 2000000000\n0000000000 65535 f \ntrailer << /Root 1 0 R >>\n";
    big.StartXRef(xref);
    EXPECT_EQ(OpenError(big.text), "Object number 1999999999 out of range");

    std::string digits = PDFFileBuilder::ThreePages().text;
    const size_t line = digits.find("00000 n");
    digits.replace(line - 11, 10, std::string(30, '9'));
    EXPECT_EQ(OpenError(digits), "Bad offset");

    std::string startxref = PDFFileBuilder::ThreePages().text;
    const size_t at = startxref.rfind("startxref\n") + 10;
    startxref.replace(at, startxref.find('\n', at) - at, "99999999999999999999");
    EXPECT_EQ(OpenError(startxref), "Bad offset");

    // A small file claiming 100,000,000 objects: the table stays within 100,000 entries.
    PDFFileBuilder claim;
    claim.Object(1, "<< /Type /Catalog >>");
    claim.StartXRef(claim.Stream(2, "/Type /XRef /W [1 1 1] /Size 100000000 /Root 1 0 R", "\0\0\0"));
    ASSERT_LT(claim.text.size(), 200u);
    PDFDoc claimDoc;
    const HLError claimError = Raised([&] { OpenText(claimDoc, claim.text); });
    EXPECT_STREQ(claimError.GetDetail(), "Object number 99999999 out of range");
    EXPECT_LE(claimDoc.GetObjectCount(), 100000);
    PDFFileBuilder small;
    small.Object(1, "<< /Type /Catalog >>");
    small.StartXRef(small.Stream(2, "/Type /XRef /W [1 1 1] /Index [0 100000] /Size 100000000 /Root 1 0 R",
                                 PDFFileBuilder::Rows({1, 1, 1}, {{0, 0, 0}, {1, 9, 0}})));
    ASSERT_LT(small.text.size(), 250u);
    PDFDoc doc;
    OpenText(doc, small.text);
    EXPECT_LE(doc.GetObjectLimit(), 100000);
    EXPECT_EQ(doc.GetObjectCount(), 2);
}

namespace PDFDocXRefTest {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool RunQuietly(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Opens the bytes normally and by the repair scan and reads the pages: any outcome but an HLError
// or success fails the test (a crash or a hang shows as one anyway).
void OpenDamaged(PDFDoc& doc, const std::string& bytes)
{
    for (const bool repair : {false, true}) {
        try {
            OpenText(doc, bytes, false, repair);
            PagesOf(doc);
            for (int32_t n = 1; n < doc.GetObjectCount(); ++n)
                doc.GetObject(n);
        } catch (const HLError&) {
        }
    }
}

// Every entry qpdf lists for the file, as "n/g: in file at offset" or "n/g: in stream s at index".
std::map<int32_t, std::string> QpdfEntries(const std::string& path)
{
    std::map<int32_t, std::string> entries;
    FILE* tool = popen(("qpdf --show-xref '" + path + "' 2>/dev/null").c_str(), "r");
    if (!tool)
        return entries;
    char line[256];
    while (std::fgets(line, sizeof line, tool)) {
        int n = 0, g = 0;
        long long a = 0, b = 0;
        if (std::sscanf(line, "%d/%d: uncompressed; offset = %lld", &n, &g, &a) == 3)
            entries[n] = std::to_string(g) + " file " + std::to_string(a);
        else if (std::sscanf(line, "%d/%d: compressed; stream = %lld, index = %lld", &n, &g, &a, &b) == 4)
            entries[n] = std::to_string(g) + " stream " + std::to_string(a) + " " + std::to_string(b);
    }
    pclose(tool);
    return entries;
}

std::map<int32_t, std::string> OurEntries(PDFDoc& doc)
{
    std::map<int32_t, std::string> entries;
    for (int32_t n = 1; n < doc.GetObjectCount(); ++n) {
        const PDFObjectEntry entry = doc.GetEntry(n);
        if (!(entry.flags & kPDFEntryInFile) || (entry.flags & kPDFEntryFree))
            continue;
        entries[n] = entry.objectStream > 0 ? "0 stream " + std::to_string(entry.objectStream) + " " +
                                                  std::to_string(entry.offset)
                                            : std::to_string(entry.generation) + " file " + std::to_string(entry.offset);
    }
    return entries;
}

}  // namespace PDFDocXRefTest

TEST(PDFDocXRef, FilesMadeByIndependentTools)
{
    using namespace PDFDocXRefTest;
    using namespace PDFFileBuilderTest;
    if (!RunQuietly("command -v qpdf") || !RunQuietly("command -v pdfunite"))
        GTEST_SKIP() << "qpdf or pdfunite is not installed";
    const std::string base = testing::TempDir() + "PDFDocXRef_" + std::to_string(HLPlatform::ProcessId());
    {
        std::ofstream out(base + ".pdf", std::ios::binary);
        out << PDFFileBuilder::ThreePages().text;
    }
    ASSERT_TRUE(RunQuietly("qpdf '" + base + ".pdf' --object-streams=generate '" + base + "-os.pdf'"));
    ASSERT_TRUE(RunQuietly("qpdf '" + base + ".pdf' --linearize '" + base + "-lin.pdf'"));
    ASSERT_TRUE(RunQuietly("pdfunite '" + base + ".pdf' '" + base + ".pdf' '" + base + "-two.pdf'"));
    const std::vector<std::pair<std::string, std::string>> files = {
        {"-os", "Count 1 [0 0 200 100]"},
        {"-lin", "Count 1 [0 0 200 100]"},
        {"-two", "Count 2 [0 0 200 100] [0 0 200 100]"},
    };
    for (const auto& [suffix, pages] : files) {
        const std::string path = base + suffix + ".pdf";
        const std::string bytes = ReadFile(path);
        PDFDoc doc;
        OpenText(doc, bytes);
        EXPECT_EQ(PagesOf(doc), pages) << suffix;
        const std::map<int32_t, std::string> listed = QpdfEntries(path);
        EXPECT_GE(listed.size(), 4u) << suffix;
        EXPECT_EQ(OurEntries(doc), listed) << suffix;
        if (suffix == "-os") {
            // Every truncation, and every byte overwritten by a digit, opens or fails cleanly.
            // One document opened again and again, as a caller may.
            PDFDoc damagedDoc;
            for (size_t n = 0; n < bytes.size(); ++n) {
                OpenDamaged(damagedDoc, bytes.substr(0, n));
                std::string damaged = bytes;
                damaged[n] = '9';
                OpenDamaged(damagedDoc, damaged);
            }
            EXPECT_NE(bytes.find("/Type /XRef"), std::string::npos);
            EXPECT_NE(bytes.find("/Predictor 12"), std::string::npos);
            EXPECT_TRUE(doc.GetObjectStreamNumber(3) > 0);
        }
        PDFDoc all;
        OpenText(all, bytes, true);
        EXPECT_EQ(all.GetSource(), nullptr);
        EXPECT_EQ(PagesOf(all), pages) << suffix;
        std::remove(path.c_str());
    }
    std::remove((base + ".pdf").c_str());
}

TEST(PDFDocXRef, RequiredEntriesByKind)
{
    PDFDoc doc;
    PDFObj dict;
    doc.NewDict(dict, false, 2);
    dict.Set(doc.GetName("Size"), PDFObj(3.0f));
    PDFObj array;
    doc.NewArray(array, true, 0);
    dict.Set(doc.GetName("W"), array);
    const PDFObj found = PDFGetRequiredEntry(dict, doc.GetName("W"), kPDFArray);
    EXPECT_TRUE(found.IsRef());
    EXPECT_STREQ(Raised([&] { PDFGetRequiredEntry(dict, doc.GetName("Size"), kPDFInteger); }).GetDetail(),
                 "Entry \"Size\" has type real - expected: int");
    EXPECT_STREQ(Raised([&] { PDFGetRequiredEntry(dict, doc.GetName("N"), kPDFInteger); }).GetDetail(),
                 "Entry \"N\" not found or null - expected: int");
}

namespace PDFDocXRefTest {

std::string DataFile(const std::string& name)
{
    return TestDataFolder() + "/pdf/" + name;
}

int32_t PageCount(PDFDoc& doc)
{
    HLArray<PDFObj> pages;
    PDFGetPages(&doc, pages);
    return pages.GetCount();
}

// pdfinfo's page count of the file (opened with the user password when given); -1 when it
// cannot tell.
int32_t PdfinfoPages(const std::string& path, const std::string& password = "")
{
    bool ok = false;
    const std::string option = password.empty() ? "" : " -upw '" + password + "'";
    const std::string text = PDFToolChecks::RunTool("pdfinfo" + option + " '" + path + "'", &ok);
    const size_t at = text.find("Pages:");
    return ok && at != std::string::npos ? std::atoi(text.c_str() + at + 6) : -1;
}

bool HaveTools()
{
    return RunQuietly("command -v qpdf") && RunQuietly("command -v pdfinfo") && RunQuietly("command -v pdftoppm");
}

// The file opened from its path, as a caller opens it: read lazily from the file, with the
// passwords given.
struct FileDoc
{
    explicit FileDoc(const std::string& path, bool repair = false, const char* passwords = "")
        : file(new HLFile(HLFileSpec(path.c_str()), 1), true)
    {
        doc->SetPasswords(HLString(passwords));
        doc->Open(file.GetPtr(), false, false, repair);
    }
    HLObjectPtr<PDFDoc> doc{new PDFDoc, true};
    HLObjectPtr<HLFile> file;
};

// The first page's MediaBox as "x0 y0 x1 y1".
std::string FirstMediaBox(PDFDoc& doc)
{
    HLArray<PDFObj> pages;
    PDFGetPages(&doc, pages);
    if (pages.GetCount() < 1)
        return "no page";
    const PDFObj box = pages.GetAt(0).Resolve().Get(Name(kPDFName_MediaBox)).Resolve();
    std::string text;
    for (int32_t i = 0; i < box.GetArraySize(); ++i)
        text += (i ? " " : "") + std::to_string(box.GetAt(i).GetInt());
    return text;
}

// pdftoppm's picture of the file's first page at 36 dpi; empty when it fails.
std::string Rendered(const std::string& path)
{
    const std::string out = path + "-page";
    if (!RunQuietly("pdftoppm -r 36 -singlefile '" + path + "' '" + out + "'"))
        return "";
    return ReadFile(out + ".ppm");
}

}  // namespace PDFDocXRefTest

TEST(PDFDocXRef, UpdatesBehindCrossReferenceStreamsReopen)
{
    using namespace PDFDocXRefTest;
    using namespace PDFFileBuilderTest;
    // The update the engine wrote before it read such files: a table whose Prev is a stream.
    {
        FileDoc kept(DataFile("xrefstream_one_page_engine_update.pdf"));
        EXPECT_EQ(PageCount(*kept.doc), 1);
        EXPECT_EQ(kept.doc->GetPrevSectionCount(), 1);
        EXPECT_EQ(FirstMediaBox(*kept.doc), "0 0 200 100");
        if (HaveTools())
            EXPECT_EQ(PDFToolChecks::QpdfProblems(DataFile("xrefstream_one_page_engine_update.pdf")), "");
    }
    // An update of the file, then an update of the update: each opens with its page as changed.
    PDFToolChecks::TempFolder folder;
    const std::string path = folder.File("updated.pdf");
    PDFTestFiles::WriteBytes(path, ReadFile(DataFile("xrefstream_one_page.pdf")));
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int32_t width = 300 + 100 * round;
        {
            FileDoc opened(path);
            PDFDoc& doc = *opened.doc;
            EXPECT_EQ(doc.GetPrevSectionCount(), round);
            HLArray<PDFObj> pages;
            PDFGetPages(&doc, pages);
            ASSERT_EQ(pages.GetCount(), 1);
            PDFObj box;
            doc.NewArray(box, false, 4);
            for (const int32_t v : {0, 0, width, 100})
                box.Append(PDFObj(v));
            pages.GetAt(0).Resolve().Set(Name(kPDFName_MediaBox), box);
            doc.SetModified(pages.GetAt(0).GetRefObjNum(), true);
            doc.SaveFile(HLFileSpec(path.c_str()), PDFWriteIncremental, false);
        }
        FileDoc reopened(path);
        EXPECT_EQ(PageCount(*reopened.doc), 1);
        EXPECT_EQ(reopened.doc->GetPrevSectionCount(), round + 1);
        EXPECT_EQ(FirstMediaBox(*reopened.doc), "0 0 " + std::to_string(width) + " 100");
        if (HaveTools()) {
            EXPECT_EQ(PDFToolChecks::QpdfProblems(path), "");
            bool ok = false;
            EXPECT_NE(PDFToolChecks::RunTool("pdfinfo '" + path + "'", &ok).find(std::to_string(width) + " x 100 pts"),
                      std::string::npos);
        }
    }

    // The other way round: a cross-reference stream whose Prev is a table.
    PDFFileBuilder mixed;
    mixed.Catalog();
    mixed.Object(4, "(old four)");
    const int64_t table = mixed.Table(
        {{0, {PDFFileBuilder::FreeHead(), mixed.Line(1), mixed.Line(2), mixed.Line(3), mixed.Line(4)}}},
        "<< /Size 5 /Root 1 0 R >>");
    mixed.StartXRef(table);
    mixed.Object(5, "(five)");
    XRefStream(mixed, 6, "/Size 7 /Index [5 2] /Root 1 0 R /Prev " + std::to_string(table), {1, 2, 1},
               {{1, static_cast<uint64_t>(mixed.at[5]), 0}, {1, static_cast<uint64_t>(mixed.Here()), 0}});
    PDFDoc doc;
    OpenText(doc, mixed.text);
    EXPECT_EQ(SectionsPagesFourAndFive(doc), "1; Count 1 [0 0 200 100]; old four; five");
}

TEST(PDFDocXRef, RepairPassesOverWholeTablesAndReadsObjectStreams)
{
    using namespace PDFDocXRefTest;
    // A table of two subsections; objects in object streams behind a cross-reference stream; and
    // the engine's update of that file, a table of two subsections behind it.
    for (const char* name :
         {"xref_two_subsections.pdf", "xrefstream_one_page.pdf", "xrefstream_one_page_engine_update.pdf"}) {
        SCOPED_TRACE(name);
        FileDoc repaired(DataFile(name), true);
        EXPECT_EQ(PageCount(*repaired.doc), 1);
        EXPECT_EQ(FirstMediaBox(*repaired.doc), "0 0 200 100");
        if (HaveTools())
            EXPECT_EQ(PdfinfoPages(DataFile(name)), 1);
    }
}

TEST(PDFDocXRef, RepairTakesObjectsStoredDirectlyAndFromTheLaterStream)
{
    using namespace PDFDocXRefTest;
    using namespace PDFFileBuilderTest;
    // Object 3 is stored directly and in stream 5, object 4 in streams 5 and 6.
    using Objects = std::vector<std::pair<int32_t, std::string>>;
    const auto objectStream = [](PDFFileBuilder& file, int32_t number, const Objects& objects) {
        std::string pairs;
        std::string bodies;
        for (const auto& [n, body] : objects) {
            pairs += std::to_string(n) + " " + std::to_string(bodies.size()) + " ";
            bodies += body + "\n";
        }
        const std::string entries =
            "/Type /ObjStm /N " + std::to_string(objects.size()) + " /First " + std::to_string(pairs.size());
        file.Stream(number, entries, pairs + bodies);
    };
    struct Case { bool directFirst; bool earlyFirst; const char* four; };
    for (const Case& c : {Case{true, true, "late"}, Case{false, true, "late"}, Case{true, false, "early"}}) {
        SCOPED_TRACE(std::string(c.directFirst ? "direct first, " : "direct last, ") + c.four);
        PDFFileBuilder file;
        file.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        const auto direct = [&] { file.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"); };
        if (c.directFirst)
            direct();
        const auto early = [&] {
            objectStream(file, 5, {{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                   {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] >>"}, {4, "(early)"}});
        };
        const auto late = [&] { objectStream(file, 6, {{4, "(late)"}}); };
        if (c.earlyFirst) {
            early();
            late();
        } else {
            late();
            early();
        }
        if (!c.directFirst)
            direct();
        file.text += "startxref\n99999\n%%EOF\n";
        EXPECT_NE(OpenError(file.text), "");
        PDFDoc doc;
        OpenText(doc, file.text, false, true);
        EXPECT_EQ(PagesOf(doc), "Count 1 [0 0 200 100]");
        EXPECT_EQ(doc.GetObject(4).GetString(), HLString(c.four));
    }

    // A repair that keeps no catalog, or no page, lost the document: that is an error, not an
    // empty document.
    PDFFileBuilder lost;
    lost.Stream(5, "/Type /ObjStm /N 2 /First 8 /Filter /FlateDecode", "not flate data");
    lost.Object(6, "<< /Type /Page >>");
    EXPECT_EQ(OpenError(lost.text, true), "Repair found no document catalog");
    lost.Object(7, "<< /Type /Catalog /Pages 5 0 R >>");
    EXPECT_EQ(OpenError(lost.text, true), "Repair found no pages");
    lost.Object(8, "<< /Type /Catalog /Pages 9 0 R >>");
    lost.Object(9, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    lost.text += "trailer << /Root 8 0 R >>\n";
    EXPECT_EQ(OpenError(lost.text, true), "Repair found no pages");
}

TEST(PDFDocXRef, RepairOfAFileOfObjectStreamsWithDamagedCrossReferenceData)
{
    using namespace PDFDocXRefTest;
    if (!HaveTools())
        GTEST_SKIP() << "qpdf, pdfinfo and pdftoppm are needed";
    PDFToolChecks::TempFolder folder;
    const std::string page = folder.File("page.pdf");
    PDFTestFiles::WriteBytes(page, ReadFile(DataFile("xref_two_subsections.pdf")));
    ASSERT_TRUE(RunQuietly("qpdf --empty --pages '" + page + "' '" + page + "' '" + page + "' -- '" +
                           folder.File("three.pdf") + "'"));
    const std::string generated = folder.File("generated.pdf");
    ASSERT_TRUE(RunQuietly("qpdf --object-streams=generate '" + folder.File("three.pdf") + "' '" + generated + "'"));
    const int32_t pages = PdfinfoPages(generated);
    ASSERT_EQ(pages, 3);
    std::string bytes = ReadFile(generated);
    ASSERT_NE(bytes.find("/Type /ObjStm"), std::string::npos);
    // The cross-reference stream's data overwritten and startxref pointing at the header.
    const size_t xref = bytes.find("/Type /XRef");
    ASSERT_NE(xref, std::string::npos);
    const size_t data = bytes.find("stream\n", xref) + 7;
    const size_t end = bytes.find("endstream", data);
    for (size_t i = data; i + 1 < end; ++i)
        bytes[i] = 'x';
    const size_t offset = bytes.rfind("startxref\n") + 10;
    for (size_t i = offset; std::isdigit(static_cast<unsigned char>(bytes[i])); ++i)
        bytes[i] = '0';
    const std::string damaged = folder.File("damaged.pdf");
    PDFTestFiles::WriteBytes(damaged, bytes);
    EXPECT_NE(OpenError(bytes), "");

    FileDoc repaired(damaged, true);
    EXPECT_EQ(PageCount(*repaired.doc), pages);
    const std::string saved = folder.File("saved.pdf");
    PDFToolChecks::SaveTo(*repaired.doc, saved);
    EXPECT_EQ(PDFToolChecks::QpdfProblems(saved), "");
    EXPECT_EQ(PdfinfoPages(saved), pages);
    const std::string picture = Rendered(generated);
    EXPECT_FALSE(picture.empty());
    EXPECT_TRUE(Rendered(saved) == picture) << "pdftoppm draws the saved file otherwise";
}

TEST(PDFDocXRef, DamagedObjectInAnObjectStreamLeavesItsNeighbours)
{
    using namespace PDFDocXRefTest;
    // Object 4 holds "5 0R"; 2, 3 and 5 lie beside it in the same stream. Whatever is asked
    // first, every request gets the same answer as any later one.
    const std::string path = DataFile("objstm_damaged_neighbour.pdf");
    for (const char* first : {"pages", "object 5", "object 4"}) {
        SCOPED_TRACE(first);
        FileDoc opened(path);
        PDFDoc& doc = *opened.doc;
        if (std::string(first) == "object 5")
            doc.GetObject(5);
        else if (std::string(first) == "object 4")
            doc.GetObject(4);
        for (int32_t again = 0; again < 2; ++again) {
            EXPECT_EQ(PageCount(doc), 1);
            EXPECT_EQ(FirstMediaBox(doc), "0 0 200 100");
            EXPECT_TRUE(doc.GetObject(5).Get(doc.GetName("Intact")).GetBool());
            EXPECT_TRUE(doc.GetObject(4).IsNull());
        }
    }
    if (!HaveTools())
        return;
    PDFToolChecks::TempFolder folder;
    const std::string saved = folder.File("saved.pdf");
    FileDoc opened(path);
    PDFToolChecks::SaveTo(*opened.doc, saved);
    EXPECT_EQ(PDFToolChecks::QpdfProblems(saved), "");
    EXPECT_EQ(PdfinfoPages(saved), 1);
    const std::string original = folder.File("original.pdf");
    PDFTestFiles::WriteBytes(original, ReadFile(path));
    const std::string picture = Rendered(original);
    EXPECT_FALSE(picture.empty());
    EXPECT_TRUE(Rendered(saved) == picture) << "pdftoppm draws the saved file otherwise";
}

namespace PDFDocXRefTest {

// The stream's decoded bytes; an HLError when they cannot be decoded.
std::string Decoded(const PDFObj& stream)
{
    HLObjectPtr<HLStream> data(stream.GetStreamData(2, 0), true);
    const std::vector<uint8_t> bytes = PDFReadWholeInput(data.GetPtr(), "decoded", "test", 0);
    return std::string(bytes.begin(), bytes.end());
}

// qpdf's text of one object ("trailer" for the trailer); empty when qpdf fails.
std::string QpdfObject(const std::string& path, const std::string& object)
{
    bool ok = false;
    const std::string text = PDFToolChecks::RunTool("qpdf --show-object=" + object + " '" + path + "'", &ok);
    return ok ? text : "";
}

// The number (of a reference or an integer) after the key in qpdf's text of an object; -1 when
// the key is missing.
int32_t QpdfReference(const std::string& text, const std::string& key)
{
    const size_t at = text.find(key + " ");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size() + 1);
}

}  // namespace PDFDocXRefTest

TEST(PDFDocXRef, RepairKeepsTheDecodedBytesOfEveryStream)
{
    using namespace PDFDocXRefTest;
    if (!HaveTools())
        GTEST_SKIP() << "qpdf, pdfinfo and pdftoppm are needed";
    // Stream data whose last byte is CR or LF, directly and in object streams (one holding a
    // page, one the catalog); Word's update on its "%%EOF" line; and the hybrid files. Each also
    // as qpdf writes it in its QDF form, where every Length is an indirect object and "endstream"
    // follows data that end in LF without a line end of its own.
    PDFToolChecks::TempFolder folder;
    std::vector<std::string> paths;
    for (const char* name :
         {"repair_stream_data_ends_with_cr.pdf", "repair_objstm_cr_page_lost.pdf", "repair_objstm_data_ends_with_cr.pdf",
          "repair_object_after_eof_comment.pdf", "hybrid_pages_in_objstm_omitted.pdf", "hybrid_pages_in_objstm_word.pdf",
          "hybrid_structtree_in_objstm_omitted.pdf", "hybrid_structtree_in_objstm_word.pdf"}) {
        paths.push_back(DataFile(name));
        paths.push_back(folder.File(std::string("qdf_") + name));
        ASSERT_TRUE(RunQuietly("qpdf --qdf --object-streams=preserve '" + paths[paths.size() - 2] + "' '" +
                               paths.back() + "'"));
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        FileDoc opened(path);
        FileDoc repaired(path, true);
        EXPECT_EQ(PageCount(*repaired.doc), PdfinfoPages(path));
        int32_t compared = 0;
        for (int32_t n = 1; n < opened.doc->GetObjectCount(); ++n) {
            const PDFObj stream = opened.doc->GetObject(n);
            if (stream.GetKind() != kPDFStream)
                continue;
            try {
                Decoded(stream);
            } catch (const HLError&) {
                continue;
            }
            SCOPED_TRACE(n);
            const std::string expected = PDFToolChecks::QpdfStreamData(path, n, false);
            const PDFObj again = repaired.doc->GetObject(n);
            ASSERT_EQ(again.GetKind(), kPDFStream);
            EXPECT_TRUE(Decoded(again) == expected) << "qpdf decodes the stream otherwise";
            ++compared;
        }
        EXPECT_GE(compared, 1);
    }
}

TEST(PDFDocXRef, RepairPassesOverValuesOutsideObjects)
{
    using namespace PDFDocXRefTest;
    using namespace PDFFileBuilderTest;
    // Values where an object header belongs, before the first object, an "obj" without its
    // number and generation among them: the scan goes on to the next "n g obj", the last two of
    // a run of integers being its number and generation. So it does after an object that cannot
    // be read, which ends at its endobj.
    const std::string file = PDFFileBuilder::ThreePages().text;
    const size_t first = file.find("1 0 obj");
    for (const char* stray : {"/Name", "<< /Type /Catalog /Pages 9 0 R >> endobj", "7 8 9", "(s) [1 2] true",
                              "4 0 R", "null 5 endobj", "obj", "5 obj", "4 0 R obj", "5 0 obj\n<< /A [1 2\nendobj",
                              "6 0 obj\n<< /Type /Catalog /Pages 9 0 R\nendobj\n7 0 obj\n<< /A << /B 1 >>\nendobj"}) {
        SCOPED_TRACE(stray);
        PDFDoc doc;
        OpenText(doc, file.substr(0, first) + stray + "\n" + file.substr(first), false, true);
        EXPECT_EQ(doc.GetCatalogNumber(), 1);
        EXPECT_EQ(PagesOf(doc), "Count 1 [0 0 200 100]");
    }

    // Word starts an update's first object on the "%%EOF" line, where the comment swallows its
    // header; with startxref broken the repair is the only road into the file.
    if (!HaveTools())
        GTEST_SKIP() << "qpdf, pdfinfo and pdftoppm are needed";
    const std::string path = DataFile("repair_object_after_eof_comment.pdf");
    const int32_t pages = PdfinfoPages(path);
    ASSERT_EQ(pages, 3);
    std::string broken = ReadFile(path);
    ASSERT_NE(broken.find("%%EOF1 0 obj"), std::string::npos);
    const size_t offset = broken.rfind("startxref") + 10;
    for (size_t i = offset; std::isdigit(static_cast<unsigned char>(broken[i])); ++i)
        broken[i] = '9';
    EXPECT_NE(OpenError(broken), "");
    PDFToolChecks::TempFolder folder;
    const std::string damaged = folder.File("damaged.pdf");
    PDFTestFiles::WriteBytes(damaged, broken);
    const int32_t channel = 7;
    const bool wasOn = HLDebugIsChannelOn(channel);
    HLObjectPtr<HLBuffer> log(new HLBuffer(), true);
    HLDebugSetChannelStream(channel, log.GetPtr(), false);
    HLDebugSetChannelOn(channel, true);
    for (const std::string& input : {path, damaged}) {
        SCOPED_TRACE(input);
        FileDoc repaired(input, true);
        EXPECT_EQ(PageCount(*repaired.doc), pages);
    }
    HLDebugSetChannelOn(channel, wasOn);
    HLDebugSetChannelStream(channel, nullptr, false);
    EXPECT_NE(std::string(log->GetString().GetCString()).find("Repair: stray dict before position "), std::string::npos);
}

TEST(PDFDocXRef, HybridFilesReadTheCrossReferenceStreamOfTheirTable)
{
    using namespace PDFDocXRefTest;
    if (!HaveTools())
        GTEST_SKIP() << "qpdf, pdfinfo and pdftoppm are needed";
    // Pages, or a font and the structure tree, in an object stream that only the stream the
    // trailer names as XRefStm lists; the table in the newest section, or in the one before an
    // empty update (whose older table marks the hidden numbers free).
    for (const char* name : {"hybrid_pages_in_objstm_omitted.pdf", "hybrid_pages_in_objstm_word.pdf",
                             "hybrid_structtree_in_objstm_omitted.pdf", "hybrid_structtree_in_objstm_word.pdf"}) {
        SCOPED_TRACE(name);
        PDFToolChecks::TempFolder folder;
        const std::string path = folder.File("original.pdf");
        PDFTestFiles::WriteBytes(path, ReadFile(DataFile(name)));
        const std::map<int32_t, std::string> listed = QpdfEntries(path);
        const int32_t size = QpdfReference(QpdfObject(path, "trailer"), "/Size");
        const int32_t structTree = QpdfReference(QpdfObject(path, "1"), "/StructTreeRoot");
        ASSERT_GT(structTree, 0);
        {
            FileDoc opened(path);
            EXPECT_EQ(OurEntries(*opened.doc), listed);
            EXPECT_EQ(PageCount(*opened.doc), PdfinfoPages(path));
            const std::string saved = folder.File("saved.pdf");
            PDFToolChecks::SaveTo(*opened.doc, saved);
            EXPECT_EQ(PDFToolChecks::QpdfProblems(saved), "");
            EXPECT_EQ(PdfinfoPages(saved), PdfinfoPages(path));
            const std::string root = QpdfObject(saved, std::to_string(QpdfReference(QpdfObject(saved, "trailer"), "/Root")));
            const int32_t savedTree = QpdfReference(root, "/StructTreeRoot");
            EXPECT_NE(QpdfObject(saved, std::to_string(savedTree)).find("/Type /StructTreeRoot"), std::string::npos)
                << root;
            const std::string picture = Rendered(path);
            EXPECT_FALSE(picture.empty());
            EXPECT_TRUE(Rendered(saved) == picture) << "pdftoppm draws the saved file otherwise";
        }
        // A new object of an incremental update takes a number no object of the file uses.
        int32_t added = 0;
        {
            FileDoc opened(path);
            PDFDoc& doc = *opened.doc;
            PDFObj value;
            doc.NewDict(value, false, 1);
            value.Set(doc.GetName("Added"), PDFObj(true));
            added = doc.AddObject(value, 0, 0).GetRefObjNum();
            doc.SetModified(added, true);
            doc.GetRoot().Resolve().Set(doc.GetName("Added"), doc.MakeRef(added, 0));
            doc.SetModified(doc.GetCatalogNumber(), true);
            doc.SaveFile(HLFileSpec(path.c_str()), PDFWriteIncremental, false);
        }
        EXPECT_EQ(listed.count(added), 0u) << added;
        EXPECT_GE(added, size);
        EXPECT_EQ(PDFToolChecks::QpdfProblems(path), "");
        EXPECT_NE(QpdfObject(path, std::to_string(structTree)).find("/Type /StructTreeRoot"), std::string::npos);
        EXPECT_EQ(QpdfReference(QpdfObject(path, "1"), "/Added"), added);
    }
}

TEST(PDFDocXRef, NewObjectsAreNumberedBehindTheTrailersSize)
{
    using namespace PDFDocXRefTest;
    using namespace PDFFileBuilderTest;
    // A table of objects 0 to 3 whose trailer counts more: the numbers up to Size are free but
    // not taken by new objects, and never more are counted than the file could hold. An XRefStm that leads nowhere
    // leaves the table as it stands.
    struct Case { const char* trailer; int64_t count; };
    for (const Case& c : {Case{"/Size 4", 4}, Case{"/Size 9", 9}, Case{"/Size 2", 4}, Case{"", 4},
                          Case{"/Size 9 /XRefStm 99999", 9}, Case{"/Size 9 /XRefStm 0", 9},
                          Case{"/Size 9 /XRefStm 12", 9}, Case{"/Size 100000000", -1}}) {
        SCOPED_TRACE(c.trailer);
        PDFFileBuilder file;
        file.Catalog();
        file.StartXRef(file.Table({{0, {PDFFileBuilder::FreeHead(), file.Line(1), file.Line(2), file.Line(3)}}},
                                  std::string("<< /Root 1 0 R ") + c.trailer + " >>"));
        PDFDoc doc;
        OpenText(doc, file.text);
        EXPECT_EQ(PagesOf(doc), "Count 1 [0 0 200 100]");
        const int64_t count = c.count < 0 ? static_cast<int64_t>(file.text.size()) : c.count;
        EXPECT_EQ(doc.GetObjectCount(), count);
        for (int64_t n = 4; n < count; ++n)
            ASSERT_TRUE(doc.TestEntryFlags(static_cast<int32_t>(n), kPDFEntryFree)) << n;
        PDFObj value;
        doc.NewDict(value, false, 0);
        EXPECT_EQ(doc.AddObject(value, 0, 0).GetRefObjNum(), count);
    }
}

TEST(PDFDocXRef, TheFreeEntriesUpToTheTrailersSizeTakeNoMemory)
{
    using namespace PDFFileBuilderTest;
    // A file of 4 MiB whose trailer counts 100000000 objects: the table counts as many as the
    // file could hold, all but four of them free, and holds none of those.
    PDFFileBuilder file;
    file.Catalog();
    file.text += "%" + std::string(int64_t(4) << 20, 'x') + "\n";
    file.StartXRef(file.Table({{0, {PDFFileBuilder::FreeHead(), file.Line(1), file.Line(2), file.Line(3)}}},
                              "<< /Root 1 0 R /Size 100000000 >>"));
    HLObjectPtr<HLBuffer> source = Source(file.text);
    int64_t count = 0;
    int32_t added = 0;
    const int64_t peak = HLHeapPeakDuring([&] {
        PDFDoc doc;
        doc.Open(source.GetPtr(), false, false, false);
        count = doc.GetObjectCount();
        PDFObj value;
        doc.NewDict(value, false, 0);
        added = doc.AddObject(value, 0, 0).GetRefObjNum();
    });
    EXPECT_EQ(count, static_cast<int64_t>(file.text.size()));
    EXPECT_EQ(added, count);
    EXPECT_LT(peak, int64_t(1) << 20);
}

TEST(PDFDocXRef, HybridTableLinesWinOverTheirStream)
{
    using namespace PDFDocXRefTest;
    using namespace PDFFileBuilderTest;
    // Object 4 twice, the table naming the first, the XRefStm stream the second and object 5,
    // which the table leaves out; the stream's own Prev is not followed.
    PDFFileBuilder file;
    file.Catalog();
    const int64_t tableFour = file.Object(4, "(table four)");
    const int64_t streamFour = file.Object(4, "(stream four)");
    const int64_t five = file.Object(5, "(five)");
    const int64_t stream = file.Stream(6, "/Type /XRef /W [1 2 1] /Index [4 2] /Size 7 /Prev 3",
                                       PDFFileBuilder::Rows({1, 2, 1}, {{1, static_cast<uint64_t>(streamFour), 0},
                                                                         {1, static_cast<uint64_t>(five), 0}}));
    file.StartXRef(file.Table({{0, {PDFFileBuilder::FreeHead(), file.Line(1), file.Line(2), file.Line(3),
                                    PDFFileBuilder::Entry(tableFour, 0, 'n')}}},
                              "<< /Size 7 /Root 1 0 R /XRefStm " + std::to_string(stream) + " >>"));
    PDFDoc doc;
    OpenText(doc, file.text);
    EXPECT_EQ(SectionsPagesFourAndFive(doc), "0; Count 1 [0 0 200 100]; table four; five");
    EXPECT_EQ(doc.GetObjectCount(), 7);
}

TEST(PDFDocXRef, DamagedObjectsAndShortLengthsStillSaveWhole)
{
    using namespace PDFDocXRefTest;
    if (!HaveTools())
        GTEST_SKIP() << "qpdf, pdfinfo and pdftoppm are needed";
    // An object that never closes its dictionary and nothing uses, and a content stream whose
    // Length falls 9 bytes short of its data: the complete save is whole as qpdf and poppler see it.
    for (const char* name : {"save_unreferenced_unclosed_dict.pdf", "length_short_not_recovered.pdf"}) {
        SCOPED_TRACE(name);
        PDFToolChecks::TempFolder folder;
        const std::string original = folder.File("original.pdf");
        PDFTestFiles::WriteBytes(original, ReadFile(DataFile(name)));
        const std::string saved = folder.File("saved.pdf");
        FileDoc opened(original);
        PDFToolChecks::SaveTo(*opened.doc, saved);
        EXPECT_EQ(PDFToolChecks::QpdfProblems(saved), "");
        EXPECT_EQ(PdfinfoPages(saved), PdfinfoPages(original));
        const std::string picture = Rendered(original);
        EXPECT_FALSE(picture.empty());
        EXPECT_TRUE(Rendered(saved) == picture) << "pdftoppm draws the saved file otherwise";
    }
    // Data that reach neither "endstream" nor the end of their object cannot be recovered: the
    // save fails rather than write them cut.
    PDFFileBuilderTest::PDFFileBuilder cut;
    cut.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    cut.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    cut.Object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
    cut.at[4] = cut.Here();
    cut.text += "4 0 obj\n<< /Length 2 >>\nstream\n0 0 m 9 9 l S\n";
    cut.StartXRef(cut.Table({{0, {cut.FreeHead(), cut.Line(1), cut.Line(2), cut.Line(3), cut.Line(4)}}},
                            "<< /Size 5 /Root 1 0 R >>"));
    PDFDoc doc;
    PDFFileBuilderTest::OpenText(doc, cut.text);
    HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
    const HLError error = Raised([&] { doc.Save(out.GetPtr(), 0, false); });
    EXPECT_EQ(error.GetCode(), PDFError);
    EXPECT_EQ(std::string(error.GetDetail()).rfind("endstream not found for stream beginning at position", 0), 0u)
        << error.GetDetail();

    // Two streams whose Lengths name each other are each read once.
    const std::string mutual = PDFTestFiles::FileOf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                     "<< /Type /Pages /Kids [] /Count 0 >>",
                                                     "<< /Length 4 0 R >>\nstream\nabc\nendstream",
                                                     "<< /Length 3 0 R >>\nstream\nxy\nendstream"});
    PDFDoc both;
    PDFFileBuilderTest::OpenText(both, mutual);
    EXPECT_EQ(both.GetObject(3).GetKind(), kPDFStream);
    EXPECT_EQ(both.GetObject(4).GetKind(), kPDFStream);
}

namespace PDFDocXRefTest {

// Every object of the document read, every stream decoded and the document analysed, each step
// whatever the others gave; the pages, and the first error met in error.
int32_t Walk(PDFDoc& doc, std::string& error)
{
    const auto attempt = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (const HLError& e) {
            if (error.empty())
                error = e.GetDetail();
        }
    };
    int32_t pages = -1;
    attempt([&] { pages = PageCount(doc); });
    for (int32_t n = 1; n < doc.GetObjectCount(); ++n) {
        attempt([&] {
            const PDFObj value = doc.GetObject(n);
            if (value.GetKind() != kPDFStream)
                return;
            HLObjectPtr<HLStream> data(value.GetStreamData(2, 0), true);
            uint8_t block[4096];
            for (uint32_t got = 1; got > 0;)
                data->Read(block, sizeof block, &got);
        });
    }
    attempt([&] {
        HLObjectPtr<PDFInfo> info(new PDFInfo, true);
        info->Analyse(&doc, false);
    });
    return pages;
}

// A source over the bytes that counts the bytes read from it.
class CountingSource : public HLStreamImplemented
{
public:
    explicit CountingSource(std::string bytes) : bytes_(std::move(bytes)) {}
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override
    {
        const size_t n = position_ < bytes_.size() ? std::min<size_t>(count, bytes_.size() - position_) : 0;
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        read_ += static_cast<int64_t>(n);
        if (countRead)
            *countRead = static_cast<uint32_t>(n);
    }
    void Seek(int64_t offset, int32_t origin) override
    {
        const int64_t base = origin == kHLSeekStart ? 0
                             : origin == kHLSeekFromEnd ? static_cast<int64_t>(bytes_.size())
                                                        : static_cast<int64_t>(position_);
        position_ = static_cast<size_t>(std::max<int64_t>(base + offset, 0));
    }
    int64_t Tell() override { return static_cast<int64_t>(position_); }
    bool CanSeek() override { return true; }
    int64_t GetRead() const { return read_; }

private:
    std::string bytes_;
    size_t position_ = 0;
    int64_t read_ = 0;
};

// Every object of a fresh document read in turn, from the first or from the last, whatever each
// gives, then its page count: what each gave (its kind or its error) and the pages last; the
// bytes read from the file on the way in read.
std::vector<std::string> ReadInTurn(const std::string& bytes, bool repair, bool backwards, int64_t& read)
{
    HLObjectPtr<CountingSource> source(new CountingSource(bytes), true);
    HLObjectPtr<PDFDoc> doc(new PDFDoc, true);
    doc->Open(source.GetPtr(), false, false, repair);
    const int64_t opened = source->GetRead();
    std::vector<std::string> given;
    const auto attempt = [&](const std::function<std::string()>& step) {
        try {
            given.push_back(step());
        } catch (const HLError& e) {
            given.push_back(e.GetDetail());
        }
    };
    const int32_t count = doc->GetObjectCount();
    for (int32_t i = 1; i < count; ++i) {
        const int32_t n = backwards ? count - i : i;
        attempt([&] { return "kind " + std::to_string(doc->GetObject(n).GetKind()); });
    }
    if (backwards)
        std::reverse(given.begin(), given.end());
    attempt([&] { return "pages " + std::to_string(PageCount(*doc)); });
    read = source->GetRead() - opened;
    return given;
}

}  // namespace PDFDocXRefTest

TEST(PDFDocXRef, HostileFilesStayWithinTheDecodeBound)
{
    using namespace PDFDocXRefTest;
    // Each file opened as a user would (the repair for those without cross-reference data),
    // walked, saved complete and the saved file opened and walked again: the same clear error
    // or qpdf's pages each time, in well under a second, holding no more than the decode bound
    // of the file's size all along. The one exception is a file whose object 99999 is in use:
    // its saved table has 100,000 rows of 20 bytes, which the whole run holds within 16 MB.
    const struct
    {
        const char* file;
        bool repair;
        const char* error;
    } cases[] = {
        {"pdf_objstm_flate_chain_bomb.pdf", false, "FlateDecode: output limit exceeded"},
        {"pdf_objstm_whole_buffer_alloc.pdf", false, ""},
        {"pdf_objstm_absent_entries_slow.pdf", false, ""},
        {"pdf_objstm_decoded_floor_alloc.pdf", false, ""},
        {"pdf_repair_object_99999.pdf", true, ""},
        {"pdf_repair_objstm_negative_number.pdf", true, ""},
        {"pdf_repair_objstm_negative_number_far.pdf", true, ""},
        {"pdf_xref_entry_99990.pdf", false, ""},
        {"pdf_xref_gap_saved_as_null_objects.pdf", false, ""},
        {"pdf_flate_chain_metadata_alloc.pdf", false, "FlateDecode: output limit exceeded"},
        {"pdf_flate_chain_stream_alloc.pdf", false, "FlateDecode: output limit exceeded"},
        {"jpx_flat_image.pdf", false, "JPXDecode: output limit exceeded"},
        {"pdf_objstm_failed_load_drains_budget.pdf", false, "Invalid ObjStm"},
        {"pdf_objstm_failed_load_reparsed_slow.pdf", false, "Invalid ObjStm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = TestDataFolder() + "/hostile/" + c.file;
        const std::string bytes = ReadFile(path);
        ASSERT_FALSE(bytes.empty());
        std::string error;
        std::string errorAgain;
        int32_t pages = -1;
        int32_t pagesAgain = -1;
        std::string saved;
        const std::clock_t began = std::clock();
        const int64_t peak = HLHeapPeakDuring([&] {
            HLObjectPtr<PDFDoc> doc(new PDFDoc, true);
            PDFFileBuilderTest::OpenText(*doc, bytes, false, c.repair);
            pages = Walk(*doc, error);
            HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
            try {
                doc->Save(out.GetPtr(), 0, false);
            } catch (const HLError& e) {
                // Only what the walk met already may keep the file from being saved.
                EXPECT_EQ(e.GetDetail(), error);
                return;
            }
            uint32_t size = 0;
            const uint8_t* data = out->GetData(&size);
            saved.assign(reinterpret_cast<const char*>(data), size);
            HLObjectPtr<PDFDoc> again(new PDFDoc, true);
            again->Open(out.GetPtr(), false, false, false);
            pagesAgain = Walk(*again, errorAgain);
        });
        const double seconds = static_cast<double>(std::clock() - began) / CLOCKS_PER_SEC;
        const bool tableOf99999 = std::string(c.file) == "pdf_repair_object_99999.pdf";
        EXPECT_LE(peak, tableOf99999 ? int64_t(16) << 20 : HLHeapBoundFor(int64_t(bytes.size())));
        EXPECT_LT(seconds, 1.0);
        EXPECT_EQ(error, c.error);
        // The order of the reads changes nothing, not even for the objects of an object stream
        // that cannot be read, whose data are decoded once: every object, read in turn, takes
        // about the file's bytes once.
        int64_t read = 0;
        int64_t readBackwards = 0;
        const std::vector<std::string> given = ReadInTurn(bytes, c.repair, false, read);
        EXPECT_EQ(given, ReadInTurn(bytes, c.repair, true, readBackwards));
        if (pages >= 0)
            EXPECT_EQ(given.back(), "pages " + std::to_string(pages));
        EXPECT_LE(read, 2 * int64_t(bytes.size()) + 65536);
        if (saved.empty())
            continue;
        EXPECT_EQ(errorAgain, error);
        EXPECT_EQ(pagesAgain, pages);
        // What a complete save writes grows with the objects, not with the numbers a file names.
        if (!tableOf99999)
            EXPECT_LE(saved.size(), std::max<size_t>(2 * bytes.size(), 4096)) << saved.size();
        // qpdf's count where it gives one (it cannot repair a file without any trailer).
        bool counted = false;
        const std::string qpdfPages = PDFToolChecks::RunTool("qpdf --show-npages '" + path + "'", &counted);
        if (counted) {
            EXPECT_EQ(pages, std::atoi(qpdfPages.c_str()));
        }
    }
}

TEST(PDFDocXRef, WholeCopiesOfAFlateChainsOutputStayWithinTheDecodeBound)
{
    using namespace PDFDocXRefTest;
    // A Metadata stream and page content streams behind two Flate stages whose output runs
    // into the chain's bound or up to it: the XMP analysis drops the packet, and each whole copy
    // of the stream (into a buffer, bytes or a text) fails cleanly, holding no more than the
    // decode bound of the file's size; the file keeps qpdf's pages.
    const struct
    {
        const char* file;
        const char* key;
        const char* error;
    } cases[] = {
        {"pdf_flate_chain_metadata_alloc.pdf", "Metadata", "FlateDecode: output limit exceeded"},
        {"pdf_flate_chain_stream_alloc.pdf", "Contents", "FlateDecode: output limit exceeded"},
        // Output up to the chain's bound, which a whole copy cannot hold beside its decoders.
        {"pdf_flate_chain_whole_copy_alloc.pdf", "Contents", "Stream data too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = TestDataFolder() + "/hostile/" + c.file;
        const std::string bytes = ReadFile(path);
        ASSERT_FALSE(bytes.empty());
        HLObjectPtr<HLBuffer> source = PDFFileBuilderTest::Source(bytes);
        HLObjectPtr<PDFDoc> doc(new PDFDoc, true);
        doc->Open(source.GetPtr(), false, false, false);
        HLArray<PDFObj> pages;
        PDFGetPages(doc.GetPtr(), pages);
        ASSERT_EQ(pages.GetCount(), 1);
        const PDFObj owner = std::string(c.key) == "Metadata" ? doc->GetRoot() : pages.GetAt(0);
        const PDFObj stream = owner.Resolve().Get(doc->GetName(c.key));
        ASSERT_EQ(stream.Resolve().GetKind(), kPDFStream);
        const int64_t bound = HLHeapBoundFor(int64_t(bytes.size()));
        const std::vector<std::pair<const char*, std::function<void()>>> copies = {
            {"XMP analysis", [&] { doc->LoadMetadata(false); }},
            {"buffer",
             [&] {
                 HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
                 PDFInfo::CopyDecodedStream(stream, *buffer);
             }},
            {"bytes",
             [&] {
                 HLArray<uint8_t> held;
                 PDFInfo::CopyDecodedStream(stream, held);
             }},
            {"text",
             [&] {
                 HLString held;
                 PDFInfo::CopyDecodedStream(stream, held);
             }},
        };
        for (const auto& [what, copy] : copies) {
            SCOPED_TRACE(what);
            std::string error;
            const int64_t peak = HLHeapPeakDuring([&] {
                try {
                    copy();
                } catch (const HLError& e) {
                    error = e.GetDetail();
                }
            });
            EXPECT_LE(peak, bound);
            EXPECT_EQ(error, std::string(what) == "XMP analysis" ? "" : c.error);
        }
        EXPECT_EQ(doc->GetXMP(), nullptr);
        bool counted = false;
        const std::string qpdfPages = PDFToolChecks::RunTool("qpdf --show-npages '" + path + "'", &counted);
        if (counted) {
            EXPECT_EQ(PageCount(*doc), std::atoi(qpdfPages.c_str()));
        }
    }
}

namespace PDFDocXRefTest {

// The file with the offset after its last "startxref" overwritten by nines, so that only a
// repair reaches its objects.
std::string StartxrefBroken(std::string bytes)
{
    const size_t at = bytes.rfind("startxref");
    for (size_t i = at == std::string::npos ? bytes.size() : at + 10;
         i < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[i])); ++i)
        bytes[i] = '9';
    return bytes;
}

// Every page of the file as pdftoppm draws it at 18 dpi (with the user password when given),
// one after the other; empty when it fails.
std::string RenderedPages(const std::string& path, int32_t pages, const std::string& password = "")
{
    std::string all;
    const std::string option = password.empty() ? "" : " -upw '" + password + "'";
    PDFToolChecks::TempFolder folder;
    for (int32_t page = 1; page <= pages; ++page) {
        const std::string out = folder.File("page" + std::to_string(page));
        const std::string range = " -f " + std::to_string(page) + " -l " + std::to_string(page);
        if (!RunQuietly("pdftoppm -r 18 -singlefile" + range + option + " '" + path + "' '" + out + "'"))
            return "";
        all += ReadFile(out + ".ppm");
    }
    return all;
}

// pdftotext's text of the file (with the user password when given); empty when it fails.
std::string PdftotextOf(const std::string& path, const std::string& password = "")
{
    bool ok = false;
    const std::string option = password.empty() ? "" : " -upw '" + password + "'";
    const std::string text = PDFToolChecks::RunTool("pdftotext" + option + " '" + path + "' -", &ok);
    return ok ? text : "";
}

// The numbers of the objects the document holds (not free, not null).
std::set<int32_t> HeldObjects(PDFDoc& doc)
{
    std::set<int32_t> numbers;
    for (int32_t n = 1; n < doc.GetObjectCount(); ++n) {
        if (!doc.GetObject(n).IsNull())
            numbers.insert(n);
    }
    return numbers;
}

std::set<int32_t> NumbersOf(const std::map<int32_t, std::string>& entries)
{
    std::set<int32_t> numbers;
    for (const auto& [n, entry] : entries)
        numbers.insert(n);
    return numbers;
}

// Every stream of the repaired document decoded, against qpdf's filtered data of the file (read
// with the password when given); the number of streams compared.
int32_t ExpectStreamsAsQpdfDecodes(PDFDoc& doc, const std::string& path, const std::string& password = "")
{
    int32_t compared = 0;
    const std::string option = password.empty() ? "" : " --password='" + password + "'";
    for (int32_t n = 1; n < doc.GetObjectCount(); ++n) {
        const PDFObj stream = doc.GetObject(n);
        const PDFObj type = stream.GetKind() == kPDFStream ? stream.GetStreamDict().Get(Name(kPDFName_Type)) : PDFObj();
        if (stream.GetKind() != kPDFStream || type.IsName(Name(kPDFName_XRef)))
            continue;
        SCOPED_TRACE(n);
        bool ok = false;
        const std::string expected =
            PDFToolChecks::RunTool("qpdf --no-warn --warning-exit-0" + option + " --show-object=" + std::to_string(n) +
                                       " --filtered-stream-data '" + path + "'",
                                   &ok);
        EXPECT_TRUE(ok);
        std::string decoded;
        try {
            decoded = Decoded(stream);
        } catch (const HLError& error) {
            ADD_FAILURE() << error.GetDetail();
        }
        EXPECT_TRUE(decoded == expected) << "qpdf decodes the stream otherwise";
        ++compared;
    }
    return compared;
}

// The file deciphered by qpdf (which rebuilds a damaged table) into plain; whether qpdf could.
bool DecryptedByQpdf(const std::string& path, const std::string& password, const std::string& plain)
{
    return RunQuietly("qpdf --warning-exit-0 --password='" + password + "' --decrypt '" + path + "' '" + plain + "'");
}

// The analysis of the document, or the PDF error it raises.
std::string AnalysisError(PDFDoc& doc)
{
    try {
        PDFInfo info;
        info.Analyse(&doc, false);
    } catch (const HLError& error) {
        return error.GetDetail();
    }
    return "";
}

}  // namespace PDFDocXRefTest

TEST(PDFDocXRef, RepairDeciphersAnEncryptedFileWithItsPassword)
{
    using namespace PDFDocXRefTest;
    if (!HaveTools())
        GTEST_SKIP() << "qpdf, pdfinfo and pdftoppm are needed";
    // An RC4 file of 40 bits whose startxref is broken, as a real corpus holds it, and the same
    // document encrypted by qpdf with AES-128 under the password and under an empty one, each
    // with its startxref broken too. The repair asks the password the normal open asks.
    PDFToolChecks::TempFolder folder;
    const std::string rc4 = DataFile("repair_encrypted_rc4_40_startxref_broken.pdf");
    const std::string plain = folder.File("plain.pdf");
    ASSERT_TRUE(DecryptedByQpdf(rc4, "user7", plain));
    ASSERT_EQ(PdfinfoPages(plain), 3);
    const std::string text = PdftotextOf(plain);
    ASSERT_NE(text.find_first_not_of(" \n\f"), std::string::npos);
    const std::string pictures = RenderedPages(plain, 3);
    ASSERT_FALSE(pictures.empty());
    const struct
    {
        const char* name;
        const char* encrypt;
        const char* password;
    } cases[] = {
        {"RC4 40", nullptr, "user7"},
        {"AES-128", "--encrypt user7 owner7 128 --use-aes=y --", "user7"},
        {"AES-128, empty user password", "--encrypt '' owner7 128 --use-aes=y --", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file intact (qpdf's reference) and with startxref broken (the repair's input).
        std::string intact = rc4;
        if (c.encrypt) {
            intact = folder.File("intact.pdf");
            ASSERT_TRUE(RunQuietly(std::string("qpdf ") + c.encrypt + " '" + plain + "' '" + intact + "'"));
        }
        const std::string damaged = folder.File("damaged.pdf");
        PDFTestFiles::WriteBytes(damaged, StartxrefBroken(ReadFile(intact)));
        EXPECT_NE(OpenError(ReadFile(damaged)), "");
        {
            FileDoc repaired(damaged, true, c.password);
            PDFDoc& doc = *repaired.doc;
            EXPECT_TRUE(doc.IsEncryptionSetUp());
            ASSERT_TRUE(doc.IsReadable());
            EXPECT_EQ(PageCount(doc), 3);
            EXPECT_EQ(AnalysisError(doc), "");
            EXPECT_GE(ExpectStreamsAsQpdfDecodes(doc, intact, c.password), 3);
            // Saved encrypted, as it was read: whole for qpdf, and poppler's pages and text.
            const std::string saved = folder.File("saved.pdf");
            PDFToolChecks::SaveTo(doc, saved);
            bool ok = false;
            const std::string check = PDFToolChecks::RunTool(
                "qpdf --check --password='" + std::string(c.password) + "' '" + saved + "'", &ok);
            EXPECT_TRUE(ok && check.find("No syntax or stream encoding errors") != std::string::npos &&
                        check.find("WARNING") == std::string::npos)
                << check;
            EXPECT_NE(check.find("R = "), std::string::npos) << "saved in the clear";
            EXPECT_EQ(PdfinfoPages(saved, c.password), 3);
            EXPECT_TRUE(PdftotextOf(saved, c.password) == text) << "poppler reads the saved pages otherwise";
            EXPECT_TRUE(RenderedPages(saved, 3, c.password) == pictures) << "pdftoppm draws the saved file otherwise";
        }
        if (*c.password == '\0')
            continue;
        // Without the password the file opens as it is, enciphered: nothing reads it, and a save
        // keeps it enciphered.
        FileDoc locked(damaged, true);
        PDFDoc& doc = *locked.doc;
        EXPECT_TRUE(doc.IsEncryptionSetUp());
        EXPECT_FALSE(doc.IsReadable());
        EXPECT_EQ(AnalysisError(doc), "A password is required for this PDF file.");
        HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
        EXPECT_STREQ(Raised([&] { doc.Save(out.GetPtr(), 0, true); }).GetDetail(),
                     "A password is required for this PDF file.");
        const std::string kept = folder.File("kept.pdf");
        PDFToolChecks::SaveTo(doc, kept);
        EXPECT_TRUE(PdftotextOf(kept, c.password) == text) << "the save lost the cipher";
    }
}

TEST(PDFDocXRef, RepairRefusesWhatTheNormalOpenRefuses)
{
    using namespace PDFDocXRefTest;
    if (!HaveTools())
        GTEST_SKIP() << "qpdf, pdfinfo and pdftoppm are needed";
    // AES-256 (revisions 6 and 5) with a damaged table: the repair sets up the same handler as
    // the normal open of the intact file, which says why it cannot read it.
    PDFToolChecks::TempFolder folder;
    const std::string plain = folder.File("plain.pdf");
    ASSERT_TRUE(DecryptedByQpdf(DataFile("repair_encrypted_rc4_40_startxref_broken.pdf"), "user7", plain));
    for (const char* options : {"--encrypt user7 owner7 256 --", "--encrypt user7 owner7 256 --force-R5 --"}) {
        SCOPED_TRACE(options);
        const std::string intact = folder.File("intact.pdf");
        ASSERT_TRUE(
            RunQuietly(std::string("qpdf --allow-weak-crypto ") + options + " '" + plain + "' '" + intact + "'"));
        const std::string damaged = folder.File("damaged.pdf");
        PDFTestFiles::WriteBytes(damaged, StartxrefBroken(ReadFile(intact)));
        const auto refusal = [&](const std::string& path, bool repair) {
            FileDoc opened(path, repair, "user7");
            EXPECT_FALSE(opened.doc->IsReadable());
            return AnalysisError(*opened.doc);
        };
        const std::string normal = refusal(intact, false);
        EXPECT_NE(normal.find("of the standard security handler, which is not supported"), std::string::npos) << normal;
        EXPECT_EQ(refusal(damaged, true), normal);
    }
}

TEST(PDFDocXRef, RepairEndsAStreamWithItsObjectAndTakesLengthsOnceAllObjectsAreKnown)
{
    using namespace PDFDocXRefTest;
    using namespace PDFFileBuilderTest;
    // A stream without "endstream", its Length right and wrong, before another object; a stream
    // whose data end in LF and whose Length an object stream holds.
    const auto repaired = [](PDFFileBuilder& file) {
        file.text += "startxref\n99999\n%%EOF\n";
        auto doc = std::make_unique<PDFDoc>();
        OpenText(*doc, file.text, false, true);
        return doc;
    };
    for (const char* length : {"3", "2", "9"}) {
        SCOPED_TRACE(length);
        PDFFileBuilder file;
        file.Catalog();
        file.Object(4, std::string("<< /Length ") + length + " >>\nstream\nabc");
        file.Stream(5, "", "next");
        const auto doc = repaired(file);
        EXPECT_EQ(Decoded(doc->GetObject(4)), "abc");
        EXPECT_EQ(Decoded(doc->GetObject(5)), "next");
    }
    {
        PDFFileBuilder file;
        file.Catalog();
        file.Object(4, "<< /Length 6 0 R >>\nstream\nabc\n\nendstream");
        file.Stream(5, "/Type /ObjStm /N 1 /First 4", "6 0 4");
        EXPECT_EQ(Decoded(repaired(file)->GetObject(4)), "abc\n");
    }

    // The files these come from, against qpdf's objects and streams and poppler's pages.
    if (!HaveTools())
        GTEST_SKIP() << "qpdf, pdfinfo and pdftoppm are needed";
    for (const char* name : {"repair_endstream_missing_next_object_lost.pdf", "repair_stray_obj_keyword.pdf",
                             "repair_indirect_length_in_objstm.pdf"}) {
        SCOPED_TRACE(name);
        PDFToolChecks::TempFolder folder;
        const std::string path = DataFile(name);
        const int32_t pages = PdfinfoPages(path);
        ASSERT_GE(pages, 1);
        FileDoc opened(path, true);
        PDFDoc& doc = *opened.doc;
        EXPECT_EQ(HeldObjects(doc), NumbersOf(QpdfEntries(path)));
        EXPECT_EQ(PageCount(doc), pages);
        EXPECT_GE(ExpectStreamsAsQpdfDecodes(doc, path), 1);
        const std::string saved = folder.File("saved.pdf");
        PDFToolChecks::SaveTo(doc, saved);
        EXPECT_EQ(PDFToolChecks::QpdfProblems(saved), "");
        EXPECT_EQ(PdfinfoPages(saved), pages);
        const std::string pictures = RenderedPages(path, pages);
        EXPECT_FALSE(pictures.empty());
        EXPECT_TRUE(RenderedPages(saved, pages) == pictures) << "pdftoppm draws the saved file otherwise";
    }
}
