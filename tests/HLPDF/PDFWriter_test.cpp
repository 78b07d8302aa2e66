/*
 * Checks how a PDFDoc turns objects into PDF text, complete files and appended updates. Small
 * documents are built in memory, or opened from fixture files, then written to a buffer or a
 * temporary file, and the bytes are compared with literal text, read back into a second document,
 * or handed to qpdf and pdfinfo as independent judges. Object numbers follow the order in which
 * indirect objects are created, and the expected offsets follow from those numbers and the exact
 * text, so reordering the construction changes the expectations. Where a tool is not installed, a
 * test leaves out that part or skips itself.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFile.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFObj.h"
#include "HLTestSupport.h"
#include "PDFFileBuilder.h"

namespace PDFWriterTest {

// Short form that keeps the dictionary code below readable; it takes one of the kPDFName_
// constants.
PDFName Key(int32_t predefined)
{
    return PDFPredefinedName(predefined);
}

// The size is passed on explicitly because PDF output may hold NUL bytes, at which a string built
// from the pointer alone would end.
std::string Bytes(HLBuffer& buffer)
{
    uint32_t size = 0;
    const uint8_t* data = buffer.GetData(&size);
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Writes one value alone, without header, object number or cross-reference table, so that its
// syntax can be compared exactly. The options are the PDFWrite flags, 0 for none.
std::string Written(PDFDoc& doc, const PDFObj& value, bool compact, int32_t options)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    doc.WriteObject(buffer.GetPtr(), value, compact, 0, options);
    return Bytes(*buffer);
}

// Saves into a new, empty buffer, so an offset the writer records equals an index into the
// returned string.
std::string Saved(PDFDoc& doc, int32_t options)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    doc.Save(buffer.GetPtr(), options, false);
    return Bytes(*buffer);
}

// The process id keeps test programs running at the same time apart, and the name keeps the tests
// of one process apart. Callers remove the file themselves.
std::string TempPath(const std::string& name)
{
    return testing::TempDir() + "PDFWriter_" + std::to_string(HLPlatform::ProcessId()) + "_" + name + ".pdf";
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement, and a
    // tool started next sees the whole file.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shell's own lookup answers with 0 when the command exists; its output is thrown away to keep
// the test log quiet.
bool HasTool(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The tool's output (both channels) and whether it ended with 0.
std::string RunTool(const std::string& command, bool* ok)
{
    // The output is gathered until the pipe ends, and only then is the pipe closed, which waits
    // for the tool and yields its exit status. A failed start gives empty output and a false ok.
    std::string output;
    FILE* tool = popen((command + " 2>&1").c_str(), "r");
    if (!tool) {
        *ok = false;
        return output;
    }
    char chunk[4096];
    // fread may return less than a full chunk, so exactly n bytes are appended; 0 means the end of
    // the output.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, tool)) > 0;)
        output.append(chunk, n);
    *ok = pclose(tool) == 0;
    return output;
}

// qpdf's verdict on the file: empty when it finds nothing wrong.
std::string QpdfProblems(const std::string& path)
{
    bool ok = false;
    // Exit status, the success sentence and the absence of a warning must all agree. Because
    // RunTool merges both channels, a warning on standard error is found in this text as well.
    const std::string output = RunTool("qpdf --check '" + path + "'", &ok);
    if (ok && output.find("No syntax or stream encoding errors found") != std::string::npos &&
        output.find("WARNING") == std::string::npos)
        return "";
    return output;
}

// The exit status is dropped here, since callers search the text for the line they expect and a
// failed run does not contain it.
std::string PdfInfo(const std::string& path)
{
    bool ok = false;
    return RunTool("pdfinfo '" + path + "'", &ok);
}

// Reads a complete file written by the writer into the document: the offsets of its only
// cross-reference section, each object parsed there, stream data read from the bytes.
void ReadBack(const std::string& file, PDFDoc& doc)
{
    // Searching from the end finds the last startxref. The number behind these 10 characters is
    // the byte offset of the table, and the next assertion proves that the table really begins
    // there.
    const size_t startxref = file.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    const size_t xref = std::stoul(file.substr(startxref + 10));
    ASSERT_EQ(file.compare(xref, 6, "xref\r\n"), 0);
    size_t position = xref + 6;
    const int32_t first = std::stoi(file.substr(position));
    // A complete file has one subsection starting at object 0, so below the index i is also the
    // object number.
    ASSERT_EQ(first, 0);
    // The subsection header reads like "0 4": the count stands behind the blank, and the entries
    // begin after the line end.
    const size_t blank = file.find(' ', position);
    const int32_t count = std::stoi(file.substr(blank + 1));
    position = file.find("\r\n", position) + 2;
    // The document reads from this copy of the bytes, so the offsets of the table can be used as
    // positions in it unchanged.
    HLObjectPtr<HLBuffer> source(new HLBuffer(file.data(), static_cast<uint32_t>(file.size())), true);
    doc.SetSource(source.GetPtr(), false);
    // An entry is exactly 20 bytes: 10 digits of offset, a blank, 5 digits of generation, a blank,
    // the letter at index 17, and CR LF at 18. Checking the line end catches an entry of the wrong
    // width before it shifts all those behind it.
    for (int32_t i = 0; i < count; ++i, position += 20) {
        const std::string line = file.substr(position, 20);
        ASSERT_EQ(line.substr(18), "\r\n") << line;
        // Free entries, the head of the free list at number 0 among them, have no object to parse.
        if (line[17] != 'n')
            continue;
        source->Seek(std::stoll(line.substr(0, 10)), kHLSeekStart);
        PDFObj value;
        doc.ReadIndirectObject(value, source.GetPtr(), i);
    }
}

// Every object of a equals the object of the same number in b. Compare follows references, so a
// small depth covers each object's own entries without walking the page tree's cycles again and
// again.
void ExpectSameObjects(PDFDoc& a, PDFDoc& b)
{
    // Asserted first, since the loop asks both documents for the same numbers. It starts at 1
    // because entry 0 is the head of the free list and holds no object.
    ASSERT_EQ(a.GetObjectCount(), b.GetObjectCount());
    for (int32_t i = 1; i < a.GetObjectCount(); ++i) {
        HLString message;
        EXPECT_TRUE(a.GetObject(i).Compare(b.GetObject(i), 4, 2, &message)) << i << ": " << message.GetCString();
    }
}

// An object stream or cross-reference stream of a file read, which a complete save lists free.
bool IsFileStructure(const PDFObj& value)
{
    // The kind is tested before the dictionary is asked for, as only a stream has one to look at.
    // A Type of another name, or none, makes it an ordinary stream.
    if (value.GetKind() != kPDFStream)
        return false;
    const PDFObj type = value.GetStreamDict().Get(Key(kPDFName_Type));
    return type.IsName(Key(kPDFName_ObjStm)) || type.IsName(Key(kPDFName_XRef));
}

// ExpectSameObjects for a file saved complete from a document read: what held the file's structure
// reads back free, or lies behind the saved table's last object, everything else equal.
void ExpectSavedObjects(PDFDoc& doc, PDFDoc& back)
{
    // The saved table may be shorter but not longer: structure objects at the end of the numbering
    // need no entry when nothing in use follows them.
    ASSERT_LE(back.GetObjectCount(), doc.GetObjectCount());
    for (int32_t i = 1; i < doc.GetObjectCount(); ++i) {
        const PDFObj value = doc.GetObject(i);
        if (IsFileStructure(value)) {
            EXPECT_TRUE(back.GetObject(i).IsNull()) << i;
            // The order of the two tests matters: the entry's flags are asked for only when the
            // number lies inside the table read back.
            EXPECT_TRUE(i >= back.GetObjectCount() || back.TestEntryFlags(i, kPDFEntryFree)) << i;
            continue;
        }
        HLString message;
        EXPECT_TRUE(value.Compare(back.GetObject(i), 4, 2, &message)) << i << ": " << message.GetCString();
    }
}

// The entries of in-use objects stored directly, as qpdf lists them.
int32_t QpdfDirectObjects(const std::string& path)
{
    // qpdf prints one line for each entry, with this word for objects at a file offset and another
    // for those inside an object stream. A failed run gives -1, which no real count can equal.
    bool ok = false;
    const std::string xref = RunTool("qpdf --show-xref '" + path + "'", &ok);
    int32_t count = 0;
    for (size_t at = xref.find(": uncompressed;"); at != std::string::npos; at = xref.find(": uncompressed;", at + 1))
        ++count;
    return ok ? count : -1;
}

// Catalog 1, pages 2, one page 3 of 200 x 100 points.
struct OnePage
{
    // Declared before the object handles, so it is destroyed after them.
    PDFDoc doc;
    PDFObj catalog, pages, page;

    OnePage()
    {
        // These three calls fix the numbers 1, 2 and 3, on which kOnePageFile and the tests that
        // address the page as object 3 depend.
        doc.NewDict(catalog, true, 2);
        doc.NewDict(pages, true, 2);
        doc.NewDict(page, true, 2);
        doc.SetRoot(catalog);
        catalog.Set(Key(kPDFName_Type), PDFObj::MakeName(Key(kPDFName_Catalog), true));
        catalog.Set(Key(kPDFName_Pages), pages);
        pages.Set(Key(kPDFName_Type), PDFObj::MakeName(Key(kPDFName_Pages), true));
        PDFObj kids;
        doc.NewArray(kids, false, 1);
        // Both are indirect objects, so pages and page refer to each other by reference. That
        // makes a cycle, and it is why comparisons need a depth limit.
        kids.Append(page);
        pages.Set(Key(kPDFName_Kids), kids);
        pages.Set(Key(kPDFName_Count), PDFObj(1));
        page.Set(Key(kPDFName_Type), PDFObj::MakeName(Key(kPDFName_Page), true));
        page.Set(Key(kPDFName_Parent), pages);
        SetMediaBox(200, 100);
    }

    // Replaces the whole box by a new direct array. Tests that save an update afterwards mark
    // object 3 as modified themselves.
    void SetMediaBox(int32_t width, int32_t height)
    {
        PDFObj box;
        doc.NewArray(box, false, 4);
        for (const int32_t v : {0, 0, width, height})
            box.Append(PDFObj(v));
        page.Set(Key(kPDFName_MediaBox), box);
    }
};

// The exact file expected for OnePage. The header takes 9 bytes and the binary comment 7, so
// object 1 starts at 16; it is 51 bytes long, which puts object 2 at 67. Object 3 runs from 128 to
// 203, where the table begins, and the file ends at 349. Dictionary keys come out in alphabetical
// order, not in the order they were set.
const char kOnePageFile[] =
    "%PDF-1.4\n%\xE2\xE3\xCF\xD3\r\n"
    "1 0 obj\n<<\n\t/Pages 2 0 R\n\t/Type /Catalog\n>>\nendobj\n"
    "2 0 obj\n<<\n\t/Count 1\n\t/Kids [ 3 0 R]\n\t/Type /Pages\n>>\nendobj\n"
    "3 0 obj\n<<\n\t/MediaBox [ 0 0 200 100]\n\t/Parent 2 0 R\n\t/Type /Page\n>>\nendobj\n"
    "xref\r\n0 4\r\n0000000000 65535 f\r\n0000000016 00000 n\r\n0000000067 00000 n\r\n0000000128 00000 n\r\n"
    "trailer\n<<\n/Size 4\n/Root 1 0 R\n>>\n\nstartxref\n203\n%%EOF\n";

// Goes byte by byte so that NUL and bytes above 127 arrive unchanged. With hex the same bytes are
// written between angle brackets, else between parentheses with escapes.
PDFObj Str(PDFDoc& doc, const std::string& bytes, bool hex = false)
{
    HLArray<uint8_t> data;
    for (const char c : bytes)
        data.Add(static_cast<uint8_t>(c));
    PDFObj value;
    doc.NewString(value, false, data);
    value.SetHexString(hex);
    return value;
}

// The precision counts significant digits: 2.71828 with 3 is written as 2.72. With 0 the value is
// written without such a limit, 1.5 as 1.5.
PDFObj Real(float value, int32_t precision)
{
    PDFObj real = PDFObj::MakeReal(value);
    real.SetPrecision(precision);
    return real;
}

// The data is given decoded; a Filter in the dictionary is applied when the stream is written. If
// the dictionary brings no Length, the new stream holds -1, which tells the writer to measure.
PDFObj Stream(PDFDoc& doc, const std::string& data, const PDFObj& dict, bool indirect = false)
{
    HLObjectPtr<HLBuffer> bytes(new HLBuffer(data.data(), static_cast<uint32_t>(data.size())), true);
    PDFObj stream;
    doc.NewStream(stream, indirect, bytes.GetPtr(), false, 0, false, dict, false, PDFObj(), -1, false);
    return stream;
}

}  // namespace PDFWriterTest

// Each value is written alone and compared exactly. The indented layout puts dictionary entries on
// lines of their own with one tab for each level, while the compact one sets a blank only where
// two tokens would otherwise run together.
TEST(PDFWriter, ObjectSyntaxInBothLayouts)
{
    using namespace PDFWriterTest;
    PDFDoc doc;
    // Longer than the writer lets a name be: 126 characters after the slash are expected to remain
    // of the 200.
    const std::string longName(200, 'x');
    PDFObj nested;
    doc.NewDict(nested, false, 1);
    PDFObj inner;
    doc.NewDict(inner, false, 1);
    inner.Set(doc.GetName(HLString("B")), PDFObj(1));
    nested.Set(doc.GetName(HLString("A")), inner);
    PDFObj numbers;
    doc.NewArray(numbers, false, 2);
    numbers.Append(PDFObj(1));
    numbers.Append(PDFObj(2));
    PDFObj names;
    doc.NewArray(names, false, 2);
    names.Append(PDFObj::MakeName(doc.GetName(HLString("A")), true));
    names.Append(PDFObj::MakeName(doc.GetName(HLString("B")), true));
    PDFObj mixed;
    // The 4 is no limit, as six values are appended. Compactly they read 1/N true(s)4 0 R null: a
    // blank follows /N because a letter would extend the name, but none stands around the string,
    // whose parentheses separate by themselves.
    doc.NewArray(mixed, false, 4);
    for (const PDFObj& v : {PDFObj(1), PDFObj::MakeName(doc.GetName(HLString("N")), true), PDFObj(true), Str(doc, "s"),
                            doc.MakeRef(4, 0), PDFObj()})
        mixed.Append(v);
    struct Case
    {
        PDFObj value;
        bool compact;
        int32_t options;
        std::string expected;
    };
    // Names escape blanks, the delimiters, the number sign and bytes above 127 as # and two hex
    // digits, so a blank becomes #20. Literal strings escape parentheses, the backslash and the
    // common control characters but keep other bytes raw; a NUL turns into \000 only with
    // PDFWriteEscapeNul. Negative zero must come out as plain 0, and a name made with false is
    // written without its slash.
    const std::vector<Case> cases = {
        {PDFObj::MakeName(doc.GetName(HLString("A B")), true), false, 0, "/A#20B"},
        {PDFObj::MakeName(doc.GetName(HLString("a#(/)%\x80")), true), false, 0, "/a#23#28#2f#29#25#80"},
        {PDFObj::MakeName(doc.GetName(HLString(longName.c_str())), true), false, 0, "/" + longName.substr(0, 126)},
        {PDFObj::MakeName(doc.GetName(HLString("re")), false), false, 0, "re"},
        {Str(doc, "a(b)\\c"), false, 0, "(a\\(b\\)\\\\c)"},
        {Str(doc, std::string("x\0y\n\r\t\x01\xff", 8)), false, 0, std::string("(x\0y\\n\\r\\t\x01\xff)", 13)},
        {Str(doc, std::string("x\0y", 3)), false, PDFWriteEscapeNul, "(x\\000y)"},
        {Str(doc, "Hello", true), false, 0, "<48656c6c6f>"},
        {numbers, false, 0, "[ 1 2]"},
        {numbers, true, 0, "[1 2]"},
        {names, true, 0, "[/A/B]"},
        {mixed, true, 0, "[1/N true(s)4 0 R null]"},
        {nested, false, 0, "<<\n\t/A <<\n\t\t/B 1\n\t>>\n>>"},
        {nested, true, 0, "<</A<</B 1>>>>"},
        {Real(-0.0f, 0), false, 0, "0"},
        {Real(1.5f, 0), false, 0, "1.5"},
        {Real(100.0f, 0), false, 0, "100"},
        {Real(2.71828f, 3), false, 0, "2.72"},
        {Real(-0.25f, 3), false, 0, "-0.25"},
        {PDFObj(-7), false, 0, "-7"},
        {PDFObj(false), false, 0, "false"},
        {PDFObj(), false, 0, "null"},
        {doc.MakeRef(12, 3), false, 0, "12 3 R"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written(doc, c.value, c.compact, c.options), c.expected) << c.expected;
}

// The second argument picks the side: false asks about the character before the value, true about
// the one after it. Compact writing needs a blank only if the left value asks for one after it and
// the right value for one before it.
TEST(PDFWriter, NeedsDelimiterByKindAndSide)
{
    using namespace PDFWriterTest;
    PDFDoc doc;
    PDFObj dict, array;
    doc.NewDict(dict, false, 0);
    doc.NewArray(array, false, 0);
    // A name is the lopsided case: its slash ends whatever precedes it, but nothing marks its own
    // end.
    const PDFObj name = PDFObj::MakeName(Key(kPDFName_Type), true);
    EXPECT_FALSE(PDFObjNeedsDelimiter(name, false));
    EXPECT_TRUE(PDFObjNeedsDelimiter(name, true));
    for (const PDFObj& v : {Str(doc, "x"), dict, array}) {
        EXPECT_FALSE(PDFObjNeedsDelimiter(v, false));
        EXPECT_FALSE(PDFObjNeedsDelimiter(v, true));
    }
    // Numbers, keywords and references begin and end with regular characters, so they could merge
    // with a neighbour on either side.
    for (const PDFObj& v : {PDFObj(), PDFObj(3), Real(1.5f, 0), PDFObj(true), doc.MakeRef(1, 0)}) {
        EXPECT_TRUE(PDFObjNeedsDelimiter(v, false));
        EXPECT_TRUE(PDFObjNeedsDelimiter(v, true));
    }
}

// German formatting uses a decimal comma, which PDF syntax does not know. A writer that formatted
// through the C locale would give 1,5 here.
TEST(PDFWriter, RealsIgnoreTheHostLocale)
{
    using namespace PDFWriterTest;
    // Copied into a string because a later setlocale call may overwrite the text the pointer
    // refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed call leaves the locale as it was, so nothing has to be restored before skipping.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    PDFDoc doc;
    const std::string text = Written(doc, Real(1.5f, 3), false, 0) + " " + Written(doc, Real(0.125f, 0), false, 0);
    // Restored before the comparison, so that neither a failure nor a later test runs under the
    // German locale.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(text, "1.5 0.125");
}

// Entries under the _HL_ names are notes for use in memory. Both layouts drop them all by default,
// and PDFWritePixMaps lets the pixmap entry through while the others looked for stay out.
TEST(PDFWriter, PrivateKeysStayOutOfTheFile)
{
    using namespace PDFWriterTest;
    PDFDoc doc;
    PDFObj dict;
    doc.NewDict(dict, false, 4);
    dict.Set(Key(kPDFName_Type), PDFObj::MakeName(Key(kPDFName_Page), true));
    dict.Set(Key(kPDFName__HL_PROCESSED), PDFObj(true));
    dict.Set(Key(kPDFName__HL_VALUES), PDFObj(1));
    dict.Set(Key(kPDFName__HL_MAP), PDFObj(1));
    dict.Set(Key(kPDFName__HL_DCTQUALITY), PDFObj(1));
    dict.Set(Key(kPDFName__HL_PIXMAP), Str(doc, "img"));
    for (const bool compact : {false, true}) {
        const std::string plain = Written(doc, dict, compact, 0);
        EXPECT_EQ(plain, compact ? "<</Type/Page>>" : "<<\n\t/Type /Page\n>>");
        const std::string withPixMaps = Written(doc, dict, compact, PDFWritePixMaps);
        EXPECT_NE(withPixMaps.find("/_HL_PIXMAP"), std::string::npos);
        EXPECT_EQ(withPixMaps.find("_HL_PROCESSED"), std::string::npos);
        EXPECT_EQ(withPixMaps.find("_HL_VALUES"), std::string::npos);
    }
}

// A Length of -1 means not yet known. A direct one is written as the measured number followed by
// blanks, so the field has room for a longer number; one held in an object of its own is written
// as a reference, and that object receives the number.
TEST(PDFWriter, StreamLengthsKnownOnlyAfterTheData)
{
    using namespace PDFWriterTest;
    PDFDoc doc;
    PDFObj dict;
    doc.NewDict(dict, false, 1);
    const PDFObj direct = Stream(doc, "hello", dict);
    direct.GetStreamDict().Set(Key(kPDFName_Length), PDFObj(-1));
    EXPECT_EQ(Written(doc, direct, false, 0), "<<\n\t/Length 5            \n>>\nstream\r\nhello\r\nendstream");
    EXPECT_EQ(Written(doc, direct, true, 0), "<</Length 5            >>stream\r\nhello\r\nendstream");

    // A new stream holds -1 directly and makes no object for it; the writer measures the data.
    PDFDoc other;
    // Brings the count to 6 with the numbers up to 5 in use, so that the next indirect object gets
    // number 6. The unchanged count further down then proves that neither making nor writing the
    // stream created a length object.
    while (other.GetObjectCount() < 6) {
        PDFObj filler;
        other.NewInt(filler, true, 0);
    }
    PDFObj noLength;
    other.NewDict(noLength, false, 0);
    const PDFObj stream = Stream(other, "hello", noLength);
    EXPECT_TRUE(stream.GetStreamDict().Get(Key(kPDFName_Length)).IsInt(-1));
    EXPECT_EQ(other.GetObjectCount(), 6);
    EXPECT_EQ(Written(other, stream, false, 0), "<<\n\t/Length 5            \n>>\nstream\r\nhello\r\nendstream");
    EXPECT_EQ(other.GetObjectCount(), 6);

    // A Length referring to an object of -1 (numbered above the stream) is written as the
    // reference, and writing the stream fills the object in.
    PDFObj lengthObject;
    other.NewInt(lengthObject, true, -1);
    ASSERT_EQ(lengthObject.GetRefObjNum(), 6);
    stream.GetStreamDict().Set(Key(kPDFName_Length), lengthObject);
    EXPECT_EQ(Written(other, stream, false, 0), "<<\n\t/Length 6 0 R\n>>\nstream\r\nhello\r\nendstream");
    // Filling in the length changes object 6 in the document itself, so it also counts as modified
    // and an update would include it.
    EXPECT_EQ(other.GetObject(6).GetInt(), 5);
    EXPECT_TRUE(other.IsObjectModified(6));
}

// Objects are written in ascending number, so a length object below its stream is already out when
// the data is measured and can no longer receive the value. The opposite order is covered by the
// test before this one.
TEST(PDFWriter, LengthObjectNumberedBelowItsStream)
{
    using namespace PDFWriterTest;
    // Object 1 is the length (-1) of stream 2. Object 1 is written first, so the stream carries
    // its length directly.
    PDFDoc doc;
    PDFObj lengthObject;
    doc.NewInt(lengthObject, true, -1);
    PDFObj dict;
    doc.NewDict(dict, false, 1);
    dict.Set(Key(kPDFName_Length), lengthObject);
    const PDFObj stream = Stream(doc, "abc", dict, true);
    ASSERT_EQ(stream.GetRefObjNum(), 2);
    static_cast<PDFStream*>(stream.Resolve().GetBody(true))->SetMadeInMemory(true);
    // Makes sure the stream kept the reference to object 1; otherwise the direct length in the
    // file would prove nothing.
    ASSERT_EQ(stream.Resolve().GetStreamDict().Get(Key(kPDFName_Length)).GetRefObjNum(), 1);
    // An empty page tree is enough to make a complete file that qpdf accepts.
    PDFObj catalog;
    doc.NewDict(catalog, true, 1);
    catalog.Set(Key(kPDFName_Type), PDFObj::MakeName(Key(kPDFName_Catalog), true));
    PDFObj pages;
    doc.NewDict(pages, true, 1);
    pages.Set(Key(kPDFName_Type), PDFObj::MakeName(Key(kPDFName_Pages), true));
    PDFObj kids;
    doc.NewArray(kids, false, 0);
    pages.Set(Key(kPDFName_Kids), kids);
    pages.Set(Key(kPDFName_Count), PDFObj(0));
    catalog.Set(Key(kPDFName_Pages), pages);
    doc.SetRoot(catalog);
    const std::string file = Saved(doc, 0);
    EXPECT_NE(file.find("2 0 obj\n<<\n\t/Length 3            \n>>\nstream\r\nabc\r\nendstream\nendobj\n"),
              std::string::npos)
        << file;
    if (HasTool("qpdf")) {
        const std::string path = TempPath("belowlength");
        WriteFile(path, file);
        EXPECT_EQ(QpdfProblems(path), "");
        std::remove(path.c_str());
    }
}

// Pins the default layout to the last byte. Any change in spacing, key order or line ends moves
// the offsets and shows here, so such a change means recomputing kOnePageFile as well.
TEST(PDFWriter, CompleteFileByteForByte)
{
    using namespace PDFWriterTest;
    OnePage one;
    const std::string file = Saved(one.doc, 0);
    EXPECT_EQ(file.size(), 349u);
    // One less than the array's size leaves out the NUL that ends the literal.
    EXPECT_EQ(file, std::string(kOnePageFile, sizeof kOnePageFile - 1));
    // A complete save without PDFWriteKeepModified clears the document's modified state.
    EXPECT_FALSE(one.doc.IsModified());

    const std::string path = TempPath("onepage");
    WriteFile(path, file);
    if (HasTool("qpdf"))
        EXPECT_EQ(QpdfProblems(path), "");
    if (HasTool("pdfinfo")) {
        const std::string info = PdfInfo(path);
        EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
        EXPECT_NE(info.find("200 x 100 pts"), std::string::npos) << info;
    }
    std::remove(path.c_str());

    // The comparison with a reread copy shows that the offsets in the table lead to the right
    // objects, not merely that the text looks right.
    PDFDoc back;
    ReadBack(file, back);
    ExpectSameObjects(one.doc, back);

    // A document never read from a file writes a complete file also when asked for an update.
    EXPECT_EQ(Saved(one.doc, PDFWriteIncremental), file);
}

// Writes the same document in both layouts, with a compressed content stream, an Info dictionary
// and identifiers, and lets the external tools read what comes out.
TEST(PDFWriter, CompactFilesAndStreamsPassAnIndependentCheck)
{
    using namespace PDFWriterTest;
    OnePage one;
    PDFObj content;
    one.doc.NewDict(content, false, 1);
    content.Set(Key(kPDFName_Filter), PDFObj::MakeName(Key(kPDFName_FlateDecode), true));
    const PDFObj stream = Stream(one.doc, "0 0 m 200 100 l S\n", content, true);
    one.page.Set(one.doc.GetName(HLString("Contents")), stream);
    // The parentheses and the line feed need escaping, so pdfinfo finds the title only if the
    // escapes are right.
    PDFObj info = Str(one.doc, "Hello (world)\n");
    PDFObj infoDict;
    one.doc.NewDict(infoDict, false, 1);
    infoDict.Set(Key(kPDFName_Title), info);
    one.doc.SetTrailerInfo(infoDict);
    PDFObj id;
    // Both halves start out equal. The first is kept in the file, and the second is replaced by a
    // computed value that is the same in both layouts.
    one.doc.NewArray(id, false, 2);
    id.Append(Str(one.doc, "0123456789abcdef", true));
    id.Append(Str(one.doc, "0123456789abcdef", true));
    one.doc.SetTrailerID(id);
    for (const bool compact : {true, false}) {
        // The compact save comes first and turns the direct Info into object 5; the second pass
        // finds it there already, so the expected numbers hold for both.
        one.doc.SetCompactWriting(compact);
        const std::string file = Saved(one.doc, 0);
        // The direct Info became the last object, and the trailer refers to it.
        EXPECT_NE(file.find("/Info 5 0 R\n"), std::string::npos) << file;
        // Catalog, pages, page, content and Info: no length object besides.
        EXPECT_NE(file.find("/Size 6\n"), std::string::npos) << file;
        EXPECT_NE(file.find("/ID [<30313233343536373839616263646566><001599e3f630836543bd168e94ce9682>]\n"),
                  std::string::npos)
            << file;
        if (compact) {
            EXPECT_NE(file.find("1 0 obj<</Pages 2 0 R/Type/Catalog>>endobj\n"), std::string::npos) << file;
        }
        const std::string path = TempPath(compact ? "compact" : "indented");
        WriteFile(path, file);
        if (HasTool("qpdf"))
            EXPECT_EQ(QpdfProblems(path), "");
        if (HasTool("pdfinfo")) {
            const std::string infoText = PdfInfo(path);
            EXPECT_NE(infoText.find("Hello (world)"), std::string::npos) << infoText;
        }
        std::remove(path.c_str());
        // The file carries the measured length where the document holds -1: the
        // document read back is compared with its own saved and reread copy.
        PDFDoc back;
        ReadBack(file, back);
        PDFDoc again;
        ReadBack(Saved(back, 0), again);
        ExpectSameObjects(back, again);
        // Info and the media box are compared with the original directly, since neither reaches
        // the content stream. Comparing the whole page would follow Contents to a Length of -1 on
        // one side and the measured one on the other.
        EXPECT_TRUE(one.doc.GetObject(5).Compare(back.GetObject(5), 100, 2, nullptr));
        const PDFName box = Key(kPDFName_MediaBox);
        EXPECT_TRUE(one.doc.GetObject(3).Get(box).Compare(back.GetObject(3).Get(box), 100, 2, nullptr));
        // The content stream reads back decoded as it was made.
        HLObjectPtr<HLBuffer> decoded(new HLBuffer(), true);
        back.GetObject(4).WriteStreamData(decoded.GetPtr(), false, 0);
        EXPECT_EQ(Bytes(*decoded), "0 0 m 200 100 l S\n");
    }
    // The second identifier is the same on every save.
    EXPECT_EQ(Saved(one.doc, 0), Saved(one.doc, 0));
}

// Neither an identifier nor an Info dictionary is made up when the document has none. The table
// covers entry 0 and the catalog, hence the size of 2.
TEST(PDFWriter, TrailerWithoutIDOrInfo)
{
    using namespace PDFWriterTest;
    PDFDoc doc;
    PDFObj catalog;
    doc.NewDict(catalog, true, 1);
    doc.SetRoot(catalog);
    const std::string file = Saved(doc, 0);
    EXPECT_NE(file.find("xref\r\n0 2\r\n0000000000 65535 f\r\n0000000016 00000 n\r\n"
                        "trailer\n<<\n/Size 2\n/Root 1 0 R\n>>\n"),
              std::string::npos)
        << file;
    EXPECT_EQ(file.find("/ID"), std::string::npos);
    EXPECT_EQ(file.find("/Info"), std::string::npos);
}

// Appends four updates to one copy of a file and checks each new tail. An update holds the
// modified objects, a table for just those numbers, and a Prev entry leading to the section before
// it.
TEST(PDFWriter, IncrementalUpdatesBehindTheFileRead)
{
    using namespace PDFWriterTest;
    if (!HasTool("qpdf") || !HasTool("pdfinfo"))
        GTEST_SKIP() << "qpdf and pdfinfo are needed";
    OnePage one;
    const std::string original = Saved(one.doc, 0);
    ASSERT_EQ(original.size(), 349u);
    // Two files with equal contents: the document goes on reading the source, while the updates
    // are appended to the copy.
    const std::string sourcePath = TempPath("source");
    const std::string copyPath = TempPath("copy");
    WriteFile(sourcePath, original);
    WriteFile(copyPath, original);
    // The document as read from the file: its source and the position of its cross-reference table.
    HLObjectPtr<HLFile> source(new HLFile(HLFileSpec(sourcePath.c_str()), 1), true);
    one.doc.SetSource(source.GetPtr(), false);
    // The startxref value of kOnePageFile, which becomes Prev in the first update.
    one.doc.SetLastSectionOffset(203);

    // Opens the copy, appends one update and returns the whole file, so callers cut off what was
    // there before. A save without PDFWriteKeepModified clears the marks, which means a later
    // update holds only what is marked again.
    auto appendUpdate = [&](int32_t options) {
        HLObjectPtr<HLFile> copy(new HLFile(HLFileSpec(copyPath.c_str()), 3), true);
        // Must come before the save, because the recorded offsets count from the start of the
        // file: the update begins at 349 and its object lies at 356.
        copy->Seek(0, kHLSeekFromEnd);
        one.doc.Save(copy.GetPtr(), options | PDFWriteIncremental, false);
        // Closed before reading, so that neither ReadFile nor the tools miss bytes still waiting
        // in a buffer.
        copy->Close();
        return ReadFile(copyPath);
    };

    // As many digits as 200 and 100, so object 3 keeps its 75 bytes: 349 plus 7 for the comment
    // gives 356, and the table follows at 431.
    one.SetMediaBox(300, 150);
    one.doc.SetModified(3, true);
    const std::string first = appendUpdate(0);
    ASSERT_EQ(first.size(), 527u);
    EXPECT_EQ(first.substr(349),
              "%\xE2\xE3\xCF\xD3\r\n3 0 obj\n<<\n\t/MediaBox [ 0 0 300 150]\n\t/Parent 2 0 R\n\t/Type /Page\n>>\nendobj\n"
              "xref\r\n3 1\r\n0000000356 00000 n\r\ntrailer\n<<\n/Size 4\n/Root 1 0 R\n/Prev 203\n>>\n"
              "\nstartxref\n431\n%%EOF\n");
    // The document now remembers the new table, so that the next update can chain to it.
    EXPECT_EQ(one.doc.GetLastSectionOffset(), 431);
    EXPECT_FALSE(one.doc.IsObjectModified(3));
    EXPECT_EQ(QpdfProblems(copyPath), "");
    EXPECT_NE(PdfInfo(copyPath).find("300 x 150 pts"), std::string::npos);

    // Objects 3, 4 and 10 changed: two sections; a second update chains to the first.
    while (one.doc.GetObjectCount() < 11) {
        PDFObj filler;
        one.doc.NewInt(filler, true, 7);
    }
    one.SetMediaBox(400, 200);
    for (const int32_t n : {3, 4, 10})
        one.doc.SetModified(n, true);
    const std::string second = appendUpdate(0).substr(first.size());
    EXPECT_NE(second.find("xref\r\n3 2\r\n"), std::string::npos) << second;
    EXPECT_NE(second.find("10 1\r\n"), std::string::npos) << second;
    EXPECT_NE(second.find("/Size 11\n"), std::string::npos) << second;
    EXPECT_NE(second.find("/Prev 431\n"), std::string::npos) << second;
    EXPECT_EQ(second.find("5 0 obj"), std::string::npos) << second;
    EXPECT_EQ(QpdfProblems(copyPath), "");
    EXPECT_NE(PdfInfo(copyPath).find("400 x 200 pts"), std::string::npos);

    // A deleted object is listed free with its new generation; with keep-modified the same
    // update can be written twice.
    one.doc.DeleteObject(10);
    const std::string third = appendUpdate(PDFWriteKeepModified).substr(first.size() + second.size());
    EXPECT_NE(third.find("xref\r\n10 1\r\n0000000000 00001 f\r\n"), std::string::npos) << third;
    // The leading blank matches an object header such as "10 0 obj" but not endobj, so this shows
    // that the update holds a table and no object at all.
    EXPECT_EQ(third.find(" obj"), std::string::npos) << third;
    EXPECT_TRUE(one.doc.IsObjectModified(10));
    const size_t before = first.size() + second.size() + third.size();
    const std::string fourth = appendUpdate(0).substr(before);
    EXPECT_NE(fourth.find("xref\r\n10 1\r\n0000000000 00001 f\r\n"), std::string::npos) << fourth;
    EXPECT_FALSE(one.doc.IsObjectModified(10));
    EXPECT_EQ(QpdfProblems(copyPath), "");

    // The source itself is no output.
    EXPECT_EQ(Raised([&] { one.doc.Write(source.GetPtr(), PDFWriteIncremental); }).GetCode(), ArgErr);
    // Takes the source away from the document before its file is removed.
    one.doc.SetSource(nullptr, false);
    std::remove(sourcePath.c_str());
    std::remove(copyPath.c_str());
}

// A save to a path must leave either the new file or the old one, never a part. The first save
// replaces unrelated contents, and the second fails in the middle and must change nothing.
TEST(PDFWriter, SaveFileReplacesTheTargetOnlyWhenWhole)
{
    using namespace PDFWriterTest;
    OnePage one;
    const std::string path = TempPath("target");
    WriteFile(path, "old contents");
    one.doc.SaveFile(HLFileSpec(path.c_str()), 0, false);
    EXPECT_EQ(ReadFile(path), std::string(kOnePageFile, sizeof kOnePageFile - 1));

    // A stream whose filter cannot be made fails half way: the file stays as it was.
    PDFObj dict;
    one.doc.NewDict(dict, false, 1);
    // The filter is looked up only when the data is encoded, so the fault appears during writing,
    // not when the stream is made.
    dict.Set(Key(kPDFName_Filter), PDFObj::MakeName(one.doc.GetName(HLString("NoSuchDecode")), true));
    const PDFObj stream = Stream(one.doc, "data", dict, true);
    one.page.Set(one.doc.GetName(HLString("Contents")), stream);
    EXPECT_THROW(one.doc.SaveFile(HLFileSpec(path.c_str()), 0, false), HLError);
    EXPECT_EQ(ReadFile(path), std::string(kOnePageFile, sizeof kOnePageFile - 1));
    const std::string folder = testing::TempDir();
    bool ok = false;
    // Looks for files named like the target with a dot and more behind it. grep ends with 1 when
    // nothing matches, which is the wanted result here, so the command ends in true.
    const std::string leftovers =
        RunTool("ls '" + folder + "' | grep -F '" + path.substr(folder.size()) + ".' || true", &ok);
    EXPECT_EQ(leftovers, "");
    std::remove(path.c_str());
}

// The value passed in is resolved, so the catalog appears as its dictionary and not as 1 0 R,
// while references inside it stay references. A NUL is escaped without asking, which keeps the
// result usable as plain text.
TEST(PDFWriter, ObjectToTextResolvesAReference)
{
    using namespace PDFWriterTest;
    OnePage one;
    EXPECT_EQ(one.doc.ObjectToText(one.catalog), "<<\n\t/Pages 2 0 R\n\t/Type /Catalog\n>>");
    EXPECT_EQ(one.doc.ObjectToText(Str(one.doc, std::string("a\0", 2))), "(a\\000)");
}

// Saves an update into an empty buffer, with no source set, to look at the trailer alone.
TEST(PDFWriter, UpdateTrailerWithPrevAndANewInfo)
{
    using namespace PDFWriterTest;
    OnePage one;
    // More than an unsigned 32-bit number can hold (4294967295), so Prev is right only if the
    // offset stays 64 bits wide all the way. Having such an offset also makes the document count
    // as one read from a file, so the save is a real update.
    one.doc.SetLastSectionOffset(5000000000LL);
    one.doc.SetModified(3, true);
    PDFObj info;
    one.doc.NewDict(info, false, 1);
    info.Set(Key(kPDFName_Title), Str(one.doc, "T"));
    one.doc.SetTrailerInfo(info);
    const std::string update = Saved(one.doc, PDFWriteIncremental);
    EXPECT_EQ(update.compare(0, 7, "%\xE2\xE3\xCF\xD3\r\n"), 0);
    EXPECT_NE(update.find("/Prev 5000000000\n"), std::string::npos) << update;
    // The direct Info became object 4, written with the update.
    EXPECT_NE(update.find("xref\r\n3 2\r\n"), std::string::npos) << update;
    EXPECT_NE(update.find("4 0 obj\n<<\n\t/Title (T)\n>>\nendobj\n"), std::string::npos) << update;
    EXPECT_NE(update.find("/Info 4 0 R\n"), std::string::npos) << update;
    // The search cannot stop at startxref, because a lone line feed follows that word, not CR LF.
    EXPECT_EQ(one.doc.GetLastSectionOffset(), static_cast<int64_t>(update.find("xref\r\n")));
}

// With PDFWriteIncremental, SaveFile itself puts the source's bytes in front of the update; in the
// tests that use Save, the caller provides the copy.
TEST(PDFWriter, SaveFileWritesAnUpdateBehindACopyOfTheSource)
{
    using namespace PDFWriterTest;
    OnePage one;
    const std::string original = Saved(one.doc, 0);
    const std::string sourcePath = TempPath("updsource");
    WriteFile(sourcePath, original);
    HLObjectPtr<HLFile> source(new HLFile(HLFileSpec(sourcePath.c_str()), 1), true);
    one.doc.SetSource(source.GetPtr(), false);
    one.doc.SetLastSectionOffset(203);
    one.SetMediaBox(300, 150);
    one.doc.SetModified(3, true);
    // Onto the source's own path: the document keeps reading the file it opened.
    one.doc.SaveFile(HLFileSpec(sourcePath.c_str()), PDFWriteIncremental, false);
    const std::string updated = ReadFile(sourcePath);
    // The 349 bytes of the original and the 178 of the update; the next check shows that the
    // original part is untouched.
    EXPECT_EQ(updated.size(), 527u);
    EXPECT_EQ(updated.substr(0, original.size()), original);
    if (HasTool("qpdf"))
        EXPECT_EQ(QpdfProblems(sourcePath), "");
    one.doc.SetSource(nullptr, false);
    std::remove(sourcePath.c_str());
}

// Covers four shapes of input: a plain table, object streams, a linearized file and two files
// joined. Whatever the source used, a complete save has to give one table and plain objects.
TEST(PDFWriter, OpenedFilesSaveCompleteAndReopenEqual)
{
    using namespace PDFWriterTest;
    using namespace PDFFileBuilderTest;
    if (!HasTool("qpdf") || !HasTool("pdfunite"))
        GTEST_SKIP() << "qpdf and pdfunite are needed";
    const std::string base = TempPath("fixture");
    WriteFile(base, PDFFileBuilder::ThreePages().text);
    bool ok = false;
    // All variants are derived from the base before the loop starts, since the loop removes each
    // input once both layouts are done.
    RunTool("qpdf '" + base + "' --object-streams=generate '" + base + "-os.pdf'", &ok);
    ASSERT_TRUE(ok);
    RunTool("qpdf '" + base + "' --linearize '" + base + "-lin.pdf'", &ok);
    ASSERT_TRUE(ok);
    RunTool("pdfunite '" + base + "' '" + base + "' '" + base + "-two.pdf'", &ok);
    ASSERT_TRUE(ok);
    for (const std::string& path : {base, base + "-os.pdf", base + "-lin.pdf", base + "-two.pdf"}) {
        for (const bool compact : {false, true}) {
            PDFDoc doc;
            OpenText(doc, ReadFile(path));
            doc.SetCompactWriting(compact);
            const std::string saved = path + "-saved.pdf";
            doc.SaveFile(HLFileSpec(saved.c_str()), 0, false);
            EXPECT_EQ(QpdfProblems(saved), "") << path;
            EXPECT_NE(PdfInfo(saved).find("200 x 100 pts"), std::string::npos) << path;
            // The objects of object streams are written as plain objects, the file has one
            // cross-reference table, and the source's streams of either kind are gone.
            const std::string bytes = ReadFile(saved);
            // First and last occurrence being the same place means a single table. startxref does
            // not count, as its line ends without CR.
            EXPECT_EQ(bytes.rfind("xref\r\n"), bytes.find("xref\r\n")) << path;
            EXPECT_EQ(bytes.find("/ObjStm"), std::string::npos) << path;
            EXPECT_EQ(bytes.find("/XRef"), std::string::npos) << path;
            PDFDoc back;
            OpenText(back, bytes);
            ExpectSavedObjects(doc, back);
            EXPECT_EQ(back.GetCatalogNumber(), doc.GetCatalogNumber());
            std::remove(saved.c_str());
        }
        std::remove(path.c_str());
    }
}

// Goes further than the test before it: besides the missing stream types, it shows that nothing
// unreachable is left in the saved file.
TEST(PDFWriter, ACompleteSaveLeavesNoObjectStreamBehind)
{
    using namespace PDFWriterTest;
    using namespace PDFFileBuilderTest;
    if (!HasTool("qpdf"))
        GTEST_SKIP() << "qpdf is needed";
    // A page with a content stream and an Info dictionary; the dictionaries go into an object
    // stream, and the cross-reference stream lists itself.
    PDFFileBuilder builder("%PDF-1.7\n");
    builder.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    builder.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    builder.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>");
    builder.Stream(4, "", "0 0 m 200 100 l S");
    builder.Object(5, "<< /Title (Streams) >>");
    // One subsection starting at number 0: the head of the free list and the five objects, which
    // is why the trailer says Size 6.
    const int64_t table = builder.Table(
        {{0, {PDFFileBuilder::FreeHead(), builder.Line(1), builder.Line(2), builder.Line(3), builder.Line(4),
              builder.Line(5)}}},
        "<< /Size 6 /Root 1 0 R /Info 5 0 R >>");
    builder.StartXRef(table);
    const std::string base = TempPath("objstm");
    WriteFile(base, builder.text);
    bool ok = false;
    RunTool("qpdf '" + base + "' --object-streams=generate '" + base + "-os.pdf'", &ok);
    ASSERT_TRUE(ok);
    const std::string source = ReadFile(base + "-os.pdf");
    ASSERT_NE(source.find("/ObjStm"), std::string::npos);
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "indented");
        PDFDoc doc;
        OpenText(doc, source);
        doc.SetCompactWriting(compact);
        const std::string saved = base + "-saved.pdf";
        WriteFile(saved, Saved(doc, 0));
        EXPECT_EQ(QpdfProblems(saved), "");
        const std::string bytes = ReadFile(saved);
        EXPECT_EQ(bytes.find("/ObjStm"), std::string::npos);
        EXPECT_EQ(bytes.find("/XRef"), std::string::npos);
        // Every object written is one that qpdf keeps when it writes the file anew from its
        // trailer: none is left that nothing refers to.
        const std::string rewritten = base + "-rewritten.pdf";
        RunTool("qpdf --object-streams=disable '" + saved + "' '" + rewritten + "'", &ok);
        ASSERT_TRUE(ok);
        // Catalog, pages, page, content and Info. The fixed number comes first, so two failed qpdf
        // runs, both giving -1, could not pass as equal.
        EXPECT_EQ(QpdfDirectObjects(saved), 5);
        EXPECT_EQ(QpdfDirectObjects(rewritten), QpdfDirectObjects(saved));
        PDFDoc back;
        OpenText(back, bytes);
        // The same question put to the library's own sweep, which must find nothing to remove.
        EXPECT_EQ(back.SweepUnused(false), 0);
        ExpectSavedObjects(doc, back);
        if (HasTool("pdfinfo")) {
            const std::string info = PdfInfo(saved);
            EXPECT_NE(info.find("Streams"), std::string::npos) << info;
            EXPECT_NE(info.find("200 x 100 pts"), std::string::npos) << info;
        }
        std::remove(saved.c_str());
        std::remove(rewritten.c_str());
    }
    std::remove(base.c_str());
    std::remove((base + "-os.pdf").c_str());
}

// The first update of the incremental test once more, but with the state set by Open instead of by
// hand: the source and the offset 203 must come from the file itself.
TEST(PDFWriter, UpdateOfAnOpenedFile)
{
    using namespace PDFWriterTest;
    if (!HasTool("qpdf") || !HasTool("pdfinfo"))
        GTEST_SKIP() << "qpdf and pdfinfo are needed";
    const std::string original(kOnePageFile, sizeof kOnePageFile - 1);
    const std::string sourcePath = TempPath("opened");
    const std::string copyPath = TempPath("openedcopy");
    WriteFile(sourcePath, original);
    WriteFile(copyPath, original);
    PDFDoc doc;
    HLObjectPtr<HLFile> source(new HLFile(HLFileSpec(sourcePath.c_str()), 1), true);
    doc.Open(source.GetPtr(), false, false, false);
    EXPECT_EQ(doc.GetLastSectionOffset(), 203);
    PDFObj box;
    doc.NewArray(box, false, 4);
    for (const int32_t v : {0, 0, 300, 150})
        box.Append(PDFObj(v));
    doc.GetObject(3).Set(Key(kPDFName_MediaBox), box);
    doc.SetModified(3, true);
    {
        // The inner scope ends the file's life before the copy is read, so everything written has
        // reached it. The seek again gives offsets that count from the start of the copy.
        HLObjectPtr<HLFile> copy(new HLFile(HLFileSpec(copyPath.c_str()), 3), true);
        copy->Seek(0, kHLSeekFromEnd);
        doc.Save(copy.GetPtr(), PDFWriteIncremental, false);
    }
    const std::string updated = ReadFile(copyPath);
    EXPECT_EQ(updated.size(), 527u);
    EXPECT_EQ(doc.GetLastSectionOffset(), 431);
    EXPECT_EQ(QpdfProblems(copyPath), "");
    EXPECT_NE(PdfInfo(copyPath).find("300 x 150 pts"), std::string::npos);
    // Our reader follows the update too.
    PDFDoc back;
    PDFFileBuilderTest::OpenText(back, updated);
    // One earlier section behind the newest: the reader followed Prev from 431 to 203. Object 3
    // has to come from the newer one, so its width, at index 2 of the box, is 300.
    EXPECT_EQ(back.GetPrevSectionCount(), 1);
    EXPECT_EQ(back.GetObject(3).Get(Key(kPDFName_MediaBox)).GetAt(2).GetInt(), 300);
    ExpectSameObjects(doc, back);
    // A second update chains to the first.
    doc.SetModified(3, true);
    {
        HLObjectPtr<HLFile> copy(new HLFile(HLFileSpec(copyPath.c_str()), 3), true);
        copy->Seek(0, kHLSeekFromEnd);
        doc.Save(copy.GetPtr(), PDFWriteIncremental, false);
    }
    // Cutting off the first 527 bytes leaves only the second update, whose Prev must name the
    // first update's table and not the original one at 203.
    EXPECT_NE(ReadFile(copyPath).substr(527).find("/Prev 431\n"), std::string::npos);
    EXPECT_EQ(QpdfProblems(copyPath), "");
    // Closes the document before its source file is removed.
    doc.Close();
    std::remove(sourcePath.c_str());
    std::remove(copyPath.c_str());
}
