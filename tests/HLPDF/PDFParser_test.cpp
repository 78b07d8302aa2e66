/*
 * Feeds short PDF texts to a PDFDoc and compares what comes back: single tokens from ReadToken,
 * whole values from ParseObject and ReadObject, and numbered objects from ReadIndirectObject. Most
 * tests are tables of input and expected text, where Describe turns a value into a line of text
 * and ParseErrorText turns a raised error into its detail. The last test writes a small PDF file,
 * has the qpdf tool describe it as JSON, reads that with a small JSON reader and walks both trees
 * side by side. Reads from one buffer continue where the last one stopped, so the tests on
 * indirect objects seek before they read a place again.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFObj.h"
#include "HLSystem/Platform/HLPlatformSystem.h"
#include "HLTestSupport.h"

namespace PDFParserTest {

// The size is passed along with the bytes, so a text with zero bytes in it reaches the lexer
// whole.
HLObjectPtr<HLBuffer> Text(const std::string& text)
{
    return HLObjectPtr<HLBuffer>(new HLBuffer(text.data(), static_cast<uint32_t>(text.size())), true);
}

// Takes the stored length instead of stopping at a zero byte: the string <00FF> must come out as
// two bytes, not as an empty text.
std::string Bytes(const PDFObj& string)
{
    const HLString text = string.GetString();
    return std::string(text.GetCString(), static_cast<size_t>(text.GetLength()));
}

// A short description of a value: its kind and what it holds.
std::string Describe(const PDFObj& value)
{
    // Arrays and dictionaries call Describe again for their members, so one expected text covers a
    // whole tree.
    switch (value.GetKind()) {
    case kPDFNull:
        return "null";
    case kPDFInteger:
        return "int " + std::to_string(value.GetInt());
    case kPDFReal: {
        char text[64];
        // The number after the slash is the stored precision. In the tables it is one more than
        // the decimals that matter: 1.500 gives 1.5/2, -.002 gives -0.002/4 and 3. gives 3/1, with
        // 15 for a very long fraction. %g shows six digits, hence 2.14748e+09 for 2147483648.
        std::snprintf(text, sizeof text, "real %g/%d", value.GetReal(), value.GetPrecision());
        return text;
    }
    case kPDFBoolean:
        return value.GetBool() ? "bool true" : "bool false";
    case kPDFName:
        // The flag tells /add from a bare add; brackets, braces and operators come out as keywords
        // too.
        return std::string(value.GetNameFlag() ? "name " : "keyword ") + value.GetName();
    case kPDFString:
        return std::string(value.IsHexString() ? "hex " : "string ") + "\"" + Bytes(value) + "\"";
    case kPDFReference:
        return "ref " + std::to_string(value.GetRefObjNum()) + " " + std::to_string(value.GetRefGeneration());
    case kPDFArray: {
        std::string text = "[";
        for (int32_t i = 0; i < value.GetArraySize(); ++i)
            text += (i ? " " : "") + Describe(value.GetAt(i));
        return text + "]";
    }
    case kPDFDictionary: {
        std::string text = "<<";
        // Keys come in the dictionary's own order, not that of the text: the expected results list
        // them sorted by name, so /B before /A in the input still prints A first.
        for (int32_t p = value.GetFirstKeyPos(); value.IsValidKeyPos(p); p = value.GetNextKeyPos(p))
            text += std::string(" ") + value.GetKeyAt(p) + "=" + Describe(value.GetValueAt(p));
        return text + " >>";
    }
    default:
        // A stream shows none of its contents here, so the stream tests look at its dictionary and
        // body directly.
        return "stream";
    }
}

// Every token of the text, described and separated by " | ".
std::string Tokens(PDFDoc& doc, const std::string& text)
{
    HLObjectPtr<HLBuffer> input = Text(text);
    std::string result;
    PDFObj token;
    // The first false makes the end of the input return false, which ends the loop, instead of
    // raising an error. An error in mid-text leaves by exception, and the tokens gathered so far
    // are lost.
    while (doc.ReadToken(input.GetPtr(), token, kPDFTokenAny, false, false))
        result += (result.empty() ? "" : " | ") + Describe(token);
    return result;
}

// The detail of the PDF error the call raises (code PDFError checked).
template <typename F>
std::string ParseErrorText(F&& call)
{
    const HLError error = Raised(call);
    // A wrong code is reported without stopping, so the caller still compares the detail.
    EXPECT_EQ(error.GetCode(), PDFError);
    return error.GetDetail();
}

}  // namespace PDFParserTest

using PDFParserTest::Describe;
using PDFParserTest::ParseErrorText;
using PDFParserTest::Tokens;

// All cases share one document, so a case that raises an error must not disturb the ones after it.
TEST(PDFParser, LexerReadsEveryKindOfToken)
{
    PDFDoc doc;
    // Some rows worked out: \0053 is the byte 5 and then the digit 3, while \7777 is octal 777 =
    // 511, cut to the byte 255, and then 7. A missing last hex digit counts as 0, so <4> is 0x40,
    // "@", and <ABC> is AB C0. White space and the x in <4 8 6x5> are skipped, leaving 48 65. CR
    // and CR LF inside a string become LF, and a backslash before a line end joins the lines. A
    // lone minus is 0, and -2147483648 already becomes a real.
    const struct {
        const char* text;
        // What Tokens returns, or the detail of the error where reading raises one.
        const char* tokens;
    } cases[] = {
        {"(a(b)c)", "string \"a(b)c\""},
        {"(a\\)b)", "string \"a)b\""},
        {"(\\101)", "string \"A\""},
        {"(x\\", "string \"x\""},
        {"(1\r\n2\r3\n4)", "string \"1\n2\n3\n4\""},
        {"(\\n\\r\\t\\b\\f\\(\\)\\\\\\q)", "string \"\n\r\t\b\f()\\q\""},
        {"(a\\\r\nb\\\nc\\\rd)", "string \"abcd\""},
        {"(\\0053\\7777)", "string \"\0053\3777\""},
        {"<48656C6C6F>", "hex \"Hello\""},
        {"<4>", "hex \"@\""},
        {"<ABC>", "hex \"\xAB\xC0\""},
        {"<>", "hex \"\""},
        {"<4 8\n6x5>", "hex \"He\""},
        {"/A#20B", "name A B"},
        {"/A#2", "PDF error 20"},
        {"/a#zz", "name a#zz"},
        {"/Name(x)", "name Name | string \"x\""},
        {"/ 1", "name  | int 1"},
        {"TRUE False", "bool true | bool false"},
        {"Null null", "keyword Null | null"},
        {"2147483647 -2147483647", "int 2147483647 | int -2147483647"},
        {"2147483648 -2147483648", "real 2.14748e+09/1 | real -2.14748e+09/1"},
        {"- +17 -98 0", "int 0 | int 17 | int -98 | int 0"},
        {"1.500 3. .5 -.002 +123.6 0.0", "real 1.5/2 | real 3/1 | real 0.5/2 | real -0.002/4 | real 123.6/2 | real 0/1"},
        {"1.12345678901234567890", "real 1.12346/15"},
        {"123%c\n456", "int 123 | int 456"},
        {"% only a comment\r7", "int 7"},
        {"{1 2 add}", "keyword { | int 1 | int 2 | keyword add | keyword }"},
        {"[/a]<</b>>", "keyword [ | name a | keyword ] | keyword << | name b | keyword >>"},
        {"abc>d >x", "keyword abc | keyword >d | keyword >x"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string got;
        try {
            got = Tokens(doc, c.text);
        } catch (const HLError& e) {
            // The detail takes the place of the tokens, so a bad name such as /A#2 can stand in
            // the same table as the good input.
            got = e.GetDetail();
        }
        EXPECT_EQ(got, c.tokens) << c.text;
    }
    // The explicit length is needed because the text holds a zero byte, at which a plain C string
    // would end. The six bytes are 1, NUL, 2, form feed, 3 and the literal's own closing NUL, so
    // both characters are shown to separate tokens and a NUL at the end adds none.
    EXPECT_EQ(Tokens(doc, std::string("1\0002\f3", 6)), "int 1 | int 2 | int 3");
}

TEST(PDFParser, LexerChecksTheExpectedKind)
{
    PDFDoc doc;
    // An integer will do where a real is expected, but not the reverse, and 2147483648 fails as an
    // integer because it was read as a real. A bare word such as obj is reported as a name object.
    const struct {
        const char* text;
        int32_t expected;
        const char* message;  // null: accepted
    } cases[] = {
        {"(s)", kPDFTokenName, "Unexpected string object"},
        {"<41>", kPDFTokenInteger, "Unexpected string object"},
        {"/N", kPDFTokenString, "Unexpected name object"},
        {"obj", kPDFTokenInteger, "Unexpected name object"},
        {"5", kPDFTokenName, "Unexpected number object"},
        {"5", kPDFTokenReal, nullptr},
        {"2147483648", kPDFTokenInteger, "Unexpected number object"},
        {"1.5", kPDFTokenInteger, "Unexpected number object"},
        {"true", kPDFTokenName, "Unexpected boolean object"},
        {"null", kPDFTokenName, "Unexpected null object"},
        {"", kPDFTokenAny, "Unexpected EOF while reading object"},
    };
    for (const auto& c : cases) {
        // Each case gets a buffer of its own, as a refused token may leave the position anywhere
        // in the text.
        HLObjectPtr<HLBuffer> input = PDFParserTest::Text(c.text);
        PDFObj token;
        if (!c.message) {
            EXPECT_TRUE(doc.ReadToken(input.GetPtr(), token, c.expected, true, false)) << c.text;
            continue;
        }
        // With the fourth argument true the end of the input is an error as well, which the empty
        // text checks.
        EXPECT_EQ(ParseErrorText([&] { doc.ReadToken(input.GetPtr(), token, c.expected, true, false); }), c.message)
            << c.text;
    }
    // Raw mode gives the text of any token; an offset may need more than 32 bits.
    HLObjectPtr<HLBuffer> input = PDFParserTest::Text("12345678901 n");
    PDFObj token;
    // A string is asked for although the text holds a number: in raw mode the kind does not
    // matter, and all eleven digits survive where a 32-bit integer ends at 2147483647.
    ASSERT_TRUE(doc.ReadToken(input.GetPtr(), token, kPDFTokenString, true, true));
    EXPECT_EQ(Describe(token), "string \"12345678901\"");
}

// German writes a decimal comma, so a conversion that follows the C locale would stop at the point
// and read 1.25 as 1.
TEST(PDFParser, RealsIgnoreTheHostLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    PDFDoc doc;
    HLObjectPtr<HLBuffer> input = PDFParserTest::Text("1.25 -0.5");
    PDFObj first;
    PDFObj second;
    doc.ReadToken(input.GetPtr(), first, kPDFTokenAny, true, false);
    doc.ReadToken(input.GetPtr(), second, kPDFTokenAny, true, false);
    // Restored before anything can leave the test, since GTEST_SKIP returns at once and the locale
    // belongs to the whole process.
    std::setlocale(LC_ALL, previous.c_str());
    if (!german)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    EXPECT_EQ(first.GetReal(), 1.25);
    EXPECT_EQ(second.GetReal(), -0.5);
}

TEST(PDFParser, ObjectsArraysDictionariesAndReferences)
{
    PDFDoc doc;
    // A reference is put together only inside a container, so "5 0 R" on its own gives 5. The
    // closing bracket decides what is built: "<</A 1]" becomes an array of two items. Null entries
    // are dropped, the last of two equal keys wins, and the key /_HL_PIXMAP is not taken from a
    // text.
    const struct {
        const char* text;
        const char* object;
    } cases[] = {
        {"[1 0 R 2]", "[ref 1 0 int 2]"},
        {"5 0 R", "int 5"},
        {"<</A null /B 2>>", "<< B=int 2 >>"},
        {"<</A 1]", "[name A int 1]"},
        {"[<</A 1>>]", "[<< A=int 1 >>]"},
        {"<</B 1 /A [3 4 R] /B 2>>", "<< A=[ref 3 4] B=int 2 >>"},
        {"<</Img (x) /_HL_PIXMAP (/etc/passwd)>>", "<< Img=string \"x\" >>"},
        {"[/R 1 2 R]", "[name R ref 1 2]"},
        // ISO 32000-1 7.3.7 example.
        {"<< /Type /Example /Subtype /DictionaryExample /Version 0.01 /IntegerItem 12 /StringItem (a string) "
         "/Subdictionary << /Item1 0.4 /Item2 true /LastItem (not!) /VeryLastItem (OK) >> >>",
         "<< IntegerItem=int 12 StringItem=string \"a string\" Subdictionary=<< Item1=real 0.4/2 Item2=bool true "
         "LastItem=string \"not!\" VeryLastItem=string \"OK\" >> Subtype=name DictionaryExample Type=name Example "
         "Version=real 0.01/3 >>"},
        // ISO 32000-1 7.3.6 example.
        {"[549 3.14 false (Ralph) /SomeName]", "[int 549 real 3.14/3 bool false string \"Ralph\" name SomeName]"},
    };
    for (const auto& c : cases) {
        const PDFObj value = doc.ParseObject(HLString(c.text));
        EXPECT_EQ(Describe(value), c.object) << c.text;
        // Even a plain number at the top level must know its document.
        EXPECT_EQ(value.GetDoc(false), &doc) << c.text;
    }
    // R needs two items before it, both integers. In "[1 0 R 0 R]" the first R turns 1 and 0 into
    // a single reference, so the second finds that reference where the object number should be.
    // "<</A 1 /B>>" fails because /B has no value. A stray endstream raises nothing by itself; the
    // endobj behind it does.
    const struct {
        const char* text;
        const char* message;
    } errors[] = {
        {"[R]", "Unexpected R"},
        {"[1 R]", "Unexpected R"},
        {"<</A 1 /B>>", "Unexpected >>"},
        {"[1 (x) R]", "pdfErrExpectedNumber"},
        {"[1 0 R 0 R]", "pdfErrExpectedNumber"},
        {"<<1 2>>", "pdfErrExpectedName"},
        {"[1 2", "Unexpected EOF while trying to read an object"},
        {"<<\n\nendstream\nendobj\n2 0 obj 5 endobj", "Unexpected endobj"},
        {"[1 endobj ]", "Unexpected endobj"},
        {"", "Unexpected EOF while trying to read an object"},
    };
    for (const auto& c : errors)
        EXPECT_EQ(ParseErrorText([&] { doc.ParseObject(HLString(c.text)); }), c.message) << c.text;

    HLObjectPtr<HLBuffer> empty = PDFParserTest::Text("  % nothing\n");
    // Starts as 3 so that the null checked below must come from ReadObject.
    PDFObj value = PDFObj::MakeInt(3);
    bool found = true;
    // With false as the third argument an input of nothing but space and comments is no error;
    // found reports it instead.
    doc.ReadObject(value, empty.GetPtr(), false, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(value.GetKind(), kPDFNull);
}

TEST(PDFParser, HostileNestingAndSizesGiveErrors)
{
    PDFDoc doc;
    EXPECT_EQ(ParseErrorText([&] { doc.ParseObject(HLString(std::string(100000, '[').c_str())); }),
              "Objects nested too deeply");
    // Here every bracket is closed, so it is the depth that gets refused and not a missing end.
    EXPECT_EQ(ParseErrorText([&] { doc.ParseObject(HLString((std::string(50000, '[') + std::string(50000, ']')).c_str())); }),
              "Objects nested too deeply");
    // 256 levels are the deepest nesting shown to be accepted.
    const std::string deepest = std::string(256, '[') + std::string(256, ']');
    PDFObj value = doc.ParseObject(HLString(deepest.c_str()));
    int32_t levels = 0;
    // The innermost array is empty; asking it for item 0 gives something that is not an array,
    // which ends the walk after 256 steps.
    for (; value.GetKind() == kPDFArray; value = value.GetAt(0))
        ++levels;
    EXPECT_EQ(levels, 256);
    // 600 signs pair up into 300 dictionary openings, more than the limit, so dictionaries count
    // towards the depth just as arrays do.
    const std::string dicts = std::string(600, '<') + std::string(600, '>');
    EXPECT_EQ(ParseErrorText([&] { doc.ParseObject(HLString(dicts.c_str())); }), "Objects nested too deeply");

    // Numbers beyond every range are kept within them; a huge object number has no entry.
    value = doc.ParseObject(HLString((std::string(400, '9') + ".5").c_str()));
    EXPECT_EQ(value.GetKind(), kPDFReal);
    // 400 digits are more than even a double can hold. The check asks only for a very large value
    // and does not fix which one.
    EXPECT_GT(value.GetReal(), 3e38);
    value = doc.ParseObject(HLString("[99999999999 0 R]"));
    // The object number is cut to the largest 32-bit integer instead of wrapping round to some
    // other object.
    EXPECT_EQ(value.GetAt(0).GetRefObjNum(), 2147483647);
    EXPECT_EQ(value.GetAt(0).Resolve().GetKind(), kPDFNull);
    // Neither the reference nor looking it up may make the table grow to the huge number; the same
    // is checked again after the refused header.
    EXPECT_EQ(doc.GetObjectCount(), 1);
    HLObjectPtr<HLBuffer> header = PDFParserTest::Text("99999999 0 obj 1 endobj");
    EXPECT_EQ(ParseErrorText([&] { doc.ReadIndirectObject(value, header.GetPtr(), -1); }),
              "Invalid object number 99999999");
    EXPECT_EQ(doc.GetObjectCount(), 1);
    // Every prefix of a valid object fails cleanly or gives what it holds.
    const std::string full = "<</Length 5 /K [1 0 R (s\\)) <41> /N#41]>>stream\r\nhello\r\nendstream";
    // The prefixes run from the empty text to one byte short of the whole, so the text is cut
    // inside numbers, escapes, names, the stream data and endstream. The results are dropped: what
    // counts is that nothing but a PDF error comes out.
    for (size_t n = 0; n < full.size(); ++n) {
        try {
            doc.ParseObject(HLString(full.substr(0, n).c_str()));
        } catch (const HLError& e) {
            EXPECT_EQ(e.GetCode(), PDFError) << n;
        }
    }
}

TEST(PDFParser, StreamsAreMeasuredOrTakenAsTheyStand)
{
    PDFDoc doc;
    const PDFObj stream = doc.ParseObject(HLString("<</X 1>>stream\nhello\nendstream"));
    ASSERT_EQ(stream.GetKind(), kPDFStream);
    // The text gives no Length, so the 5 was measured and then put into the dictionary.
    EXPECT_EQ(stream.GetStreamDict().GetInt(PDFPredefinedName(kPDFName_Length), 0), 5);
    const PDFStream* body = static_cast<const PDFStream*>(stream.GetBody(true));
    // The data of a stream parsed from a string begin at 0 in their source, unlike those of a
    // stream in a file, which keep their offset there.
    EXPECT_EQ(body->GetStart(), 0);
    EXPECT_TRUE(body->IsEncoded());
    HLObjectPtr<HLStream> data(stream.GetStreamData(2, 0), true);
    char bytes[16] = {};
    uint32_t got = 0;
    // The array is larger than the data, so the count shows that reading stops at the end of the
    // stream.
    data->Read(bytes, sizeof bytes, &got);
    EXPECT_EQ(std::string(bytes, got), "hello");

    // The dictionary takes 8 bytes, "stream" 6 and the line feed 1, so the data begin at position
    // 15.
    EXPECT_EQ(ParseErrorText([&] { doc.ParseObject(HLString("<</X 1>>stream\nhello\nendstrea")); }),
              "endstream not found for stream beginning at position 15");

    // The measured length leaves out the line end before "endstream", whatever its form, and
    // "stream" CR lets the data start right after the CR.
    const struct {
        const char* text;
        int32_t length;
    } cases[] = {{"<<>>stream\r\nab\r\nendstream", 2},
                 {"<<>>stream\rab\rendstream", 2},
                 {"<<>>stream\nab\nendstream", 2},
                 {"<<>>stream\nabendstream", 2},
                 {"<<>>stream\n\nendstream", 0},
                 {"<<>>stream\nendstream", 0},
                 {"<</Length 99>>stream\nabc endstream", 4},
                 // A direct Length that lands on "endstream", after white space only (as qpdf
                 // reads it), is kept, also when the data end in CR or LF; any other is measured.
                 {"<</Length 3>>stream\nab\r\r\nendstream", 3},
                 {"<</Length 3>>stream\nab\n\nendstream", 3},
                 {"<</Length 3>>stream\nab\r\rendstream", 3},
                 {"<</Length 3>>stream\nab\rendstream", 3},
                 {"<</Length 2>>stream\nab\r\nendstream", 2},
                 {"<</Length 2>>stream\nab\r\r\nendstream", 2},
                 {"<</Length 1>>stream\nab\nendstream", 2},
                 {"<</Length 2>>stream\nab  endstream", 2},
                 {"<</Length 2>>stream\nab  xendstream", 5},
                 {"<</Length -1>>stream\nab\nendstream", 2},
                 {"<</Length 3.0>>stream\nab\r\r\nendstream", 3},
                 {"<</Length 7 0 R>>stream\nab\r\r\nendstream", 3},
                 {"<</Length 2147483647>>stream\nab\nendstream", 2}};
    // In "ab  xendstream" the x after Length 2 is no white space, so the data are measured as "ab
    // x", 5 bytes. With Length 99 the space stays in "abc ", 4 bytes, because only a line end is
    // left out. For "ab\r\r\n" measuring gives 3, yet a Length of 2 is kept since just white space
    // follows; the reference to object 7, which has no entry, is measured and gives 3.
    for (const auto& c : cases) {
        const PDFObj measured = doc.ParseObject(HLString(c.text));
        // The fallback -7 is expected by no case, so a missing Length cannot pass for a right one.
        EXPECT_EQ(measured.GetStreamDict().GetInt(PDFPredefinedName(kPDFName_Length), -7), c.length) << c.text;
    }
    // A dictionary followed by something else stays a dictionary; a number there is an error.
    EXPECT_EQ(doc.ParseObject(HLString("<</A 1>> endobj")).GetKind(), kPDFDictionary);
    EXPECT_EQ(ParseErrorText([&] { doc.ParseObject(HLString("<</A 1>> 5")); }), "Unexpected number object");
}

TEST(PDFParser, IndirectObjectsGoIntoTheTable)
{
    PDFDoc doc;
    PDFObj value;
    HLObjectPtr<HLBuffer> seven = PDFParserTest::Text("7 0 obj 42 endobj");
    doc.ReadIndirectObject(value, seven.GetPtr(), 7);
    EXPECT_EQ(Describe(value), "int 42");
    EXPECT_TRUE(doc.TestEntryFlags(7, kPDFEntryDefined));
    EXPECT_TRUE(doc.TestEntryFlags(7, kPDFEntryInMemory));
    EXPECT_EQ(Describe(doc.GetObject(7)), "int 42");

    // The first read moved the position past the object, so go back to its header.
    seven->Seek(0, kHLSeekStart);
    // The header says 7 but 8 is asked for. That raises no error: the value is null, and entry 8
    // is marked as in memory.
    doc.ReadIndirectObject(value, seven.GetPtr(), 8);
    EXPECT_EQ(value.GetKind(), kPDFNull);
    EXPECT_TRUE(doc.TestEntryFlags(8, kPDFEntryInMemory));

    HLObjectPtr<HLBuffer> foo = PDFParserTest::Text("7 0 foo");
    EXPECT_EQ(ParseErrorText([&] { doc.ReadIndirectObject(value, foo.GetPtr(), 7); }), "Expected obj keyword");
    HLObjectPtr<HLBuffer> notNumber = PDFParserTest::Text("(7) 0 obj 1 endobj");
    // With -1 any object number is taken from the header, but it must still be a number.
    EXPECT_EQ(ParseErrorText([&] { doc.ReadIndirectObject(value, notNumber.GetPtr(), -1); }), "pdfErrExpectedNumber");

    // A stream in a file keeps its place: the data start after "stream" CR, its Length stays
    // as the file says (a reference here) and nothing is read.
    const std::string file = "12 3 obj\n<</Length 13 0 R>>stream\rDATA\nendstream\nendobj\n";
    HLObjectPtr<HLBuffer> source = PDFParserTest::Text(file);
    doc.ReadIndirectObject(value, source.GetPtr(), -1);
    ASSERT_EQ(value.GetKind(), kPDFStream);
    const PDFStream* body = static_cast<const PDFStream*>(value.GetBody(true));
    // The offset counts from the start of the file: 9 bytes of header line, 18 of dictionary and 7
    // for "stream" and CR put DATA at 34.
    EXPECT_EQ(body->GetStart(), static_cast<int64_t>(file.find("DATA")));
    // The body points at the very buffer it was read from instead of at a copy.
    EXPECT_EQ(body->GetSource(), source.GetPtr());
    EXPECT_FALSE(body->IsMadeInMemory());
    EXPECT_TRUE(value.GetStreamDict().Get(PDFPredefinedName(kPDFName_Length)).IsRef());
    // The caller passed -1, so both the number 12 and the generation 3 came from the header.
    EXPECT_EQ(doc.GetObjectRef(12).GetRefGeneration(), 3);

    // Without Length the data are measured, so they never stand for the whole file.
    const std::string bare = "4 0 obj <<>>stream\nabc\r\nendstream endobj";
    HLObjectPtr<HLBuffer> bareSource = PDFParserTest::Text(bare);
    doc.ReadIndirectObject(value, bareSource.GetPtr(), 4);
    EXPECT_EQ(value.GetStreamDict().GetInt(PDFPredefinedName(kPDFName_Length), 0), 3);
    // Measuring fills in the Length but does not move the data out of the file.
    EXPECT_FALSE(static_cast<const PDFStream*>(value.GetBody(true))->IsMadeInMemory());
}

TEST(PDFParser, ObjectsEndAtEndobjAndStreamsAtEndstream)
{
    // An object that cannot be read is null, and the objects behind it stay their own.
    PDFDoc doc;
    PDFObj value;
    HLObjectPtr<HLBuffer> unclosed = PDFParserTest::Text("6 0 obj\n<<\n\nendstream\nendobj\n7 0 obj 5 endobj");
    // ParseObject raises "Unexpected endobj" for the same dictionary; here the error stays within
    // the object, which becomes null.
    doc.ReadIndirectObject(value, unclosed.GetPtr(), 6);
    EXPECT_EQ(value.GetKind(), kPDFNull);
    EXPECT_TRUE(doc.TestEntryFlags(6, kPDFEntryInMemory));
    // There is no seek before this read: the failed one must have stopped right behind the endobj
    // of object 6.
    doc.ReadIndirectObject(value, unclosed.GetPtr(), 7);
    EXPECT_EQ(Describe(value), "int 5");

    // A Length is kept when "endstream" follows its data after white space, or the object's
    // "endobj" where "endstream" is missing; otherwise the data are taken up to "endstream", or to
    // an "endobj" that ends the object before any "endstream", less its line end.
    const struct {
        const char* text;
        int32_t length;
    } cases[] = {
        {"<</Length 3>>stream\nabc\r\nendstream", 3},
        {"<</Length 3>>stream\nabcendstream", 3},
        {"<</Length 4>>stream\nabc\n\nendstream", 4},
        {"<</Length 3>>stream\nabc \r\n endstream", 3},
        {"<</Length 2>>stream\nabc\nendstream", 3},
        {"<</Length 10>>stream\nabc\nendstream endobj", 3},
        {"<</Length 5000>>stream\nabc\r\nendstream", 3},
        {"<</Length 0>>stream\n\nendstream", 0},
        {"<</Length 3>>stream\nabc\n\nendobj\n4 0 obj", 3},
        {"<</Length 2>>stream\nabc\nendobj\n4 0 obj", 3},
        {"<</Length 9>>stream\nabc\r\nendobj\n4 0 obj\n(x)\nendobj 5 0 obj <</Length 1>>stream\nx\nendstream", 3},
        {"<</Length 2>>stream\nabc\nendobj\nxref", 3},
        {"<</Length 2>>stream\n(endobj) Tj\nendstream", 11},
        {"<</Length 2>>stream\nq endobj\n1 Q\nendstream", 12},
    };
    // An endobj ends the data when another object or xref follows it. In "(endobj) Tj" and "q
    // endobj\n1 Q" something else follows, so they count as data, 11 and 12 bytes. With Length 9
    // the data would end inside the word endobj, so they are measured back to "abc", 3 bytes, and
    // the endstream of object 5 is not reached. In "abc\n\nendobj" the Length 3 is kept where
    // measuring would give 4.
    for (const auto& c : cases) {
        HLObjectPtr<HLBuffer> source = PDFParserTest::Text(std::string("3 0 obj ") + c.text + " endobj");
        // Object 3 is read anew for each case, so the value must come from the buffer and not from
        // the table entry the case before left behind.
        doc.ReadIndirectObject(value, source.GetPtr(), 3);
        // Stops the test here, since the next line needs a stream to take the dictionary from.
        ASSERT_EQ(value.GetKind(), kPDFStream) << c.text;
        EXPECT_EQ(value.GetStreamDict().GetInt(PDFPredefinedName(kPDFName_Length), -7), c.length) << c.text;
    }
    // A Length held in an object counts as well; data that reach neither "endstream" nor an
    // "endobj" are refused.
    const std::string twoObjects = "9 0 obj 1 endobj 8 0 obj <</Length 9 0 R>>stream\nabc\nendstream";
    HLObjectPtr<HLBuffer> lengths = PDFParserTest::Text(twoObjects);
    // Object 9 is read first so that the reference in object 8 finds a value. That value, 1, ends
    // the data at "a" with "bc" behind it, so the length is measured as 3.
    doc.ReadIndirectObject(value, lengths.GetPtr(), 9);
    lengths->Seek(static_cast<int64_t>(twoObjects.find("8 0 obj")), kHLSeekStart);
    doc.ReadIndirectObject(value, lengths.GetPtr(), 8);
    EXPECT_EQ(value.GetStreamDict().GetInt(PDFPredefinedName(kPDFName_Length), -7), 3);
    HLObjectPtr<HLBuffer> cut = PDFParserTest::Text("3 0 obj <</Length 2>>stream\nabc\n");
    // The header with its space takes 8 bytes, the dictionary 13 and "stream" with its line feed
    // 7, which makes 28.
    EXPECT_EQ(ParseErrorText([&] { doc.ReadIndirectObject(value, cut.GetPtr(), 3); }),
              "endstream not found for stream beginning at position 28");
}

namespace PDFParserTest {

// Just enough JSON for qpdf's description of a file: values as a tree.
struct Json
{
    enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
    std::string text;  // number text, string value, or "true"/"false"
    // The elements of an array or the values of an object, in the order of the text.
    std::vector<Json> items;
    // Filled for objects only: keys[i] belongs to items[i], so both must grow together.
    std::vector<std::string> keys;

    // Returns null when the key is missing, and for anything that is not an object, as its keys
    // are empty. The pointer leads into this value and lasts as long as the tree is left
    // unchanged.
    const Json* Find(const std::string& key) const
    {
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key)
                return &items[i];
        return nullptr;
    }
};

// Reads by recursive descent with a single position that all methods move forward. It expects
// complete, well-formed JSON and checks no syntax, which is why the test looks at qpdf's exit
// status before using it. The text is held by reference and must outlive the reader.
class JsonReader
{
public:
    explicit JsonReader(const std::string& text) : text_(text) {}

    Json Value()
    {
        Skip();
        Json value;
        const char c = Peek();
        if (c == '{' || c == '[') {
            const bool object = c == '{';
            value.kind = object ? Json::kObject : Json::kArray;
            ++at_;
            // Skip runs before each look at the next character, so space before a key, a value or
            // the closing bracket does not matter.
            for (Skip(); Peek() != (object ? '}' : ']'); Skip()) {
                if (object) {
                    // The key is stored before its value is read, which keeps the two lists in
                    // step.
                    value.keys.push_back(String());
                    Skip();
                    ++at_;  // ':'
                }
                value.items.push_back(Value());
                Skip();
                if (Peek() == ',')
                    ++at_;
            }
            ++at_;
        } else if (c == '"') {
            value.kind = Json::kString;
            value.text = String();
        } else {
            const size_t start = at_;
            // A number or word has no closing sign of its own; it runs up to a comma, a bracket or
            // white space, which stays unread for the caller.
            while (at_ < text_.size() && !std::strchr(",]} \n\r\t", text_[at_]))
                ++at_;
            value.text = text_.substr(start, at_ - start);
            value.kind = value.text == "null" ? Json::kNull
                         : value.text == "true" || value.text == "false" ? Json::kBool
                                                                         : Json::kNumber;
        }
        return value;
    }

private:
    // Gives 0 behind the end, so callers may look without checking the size.
    char Peek() const { return at_ < text_.size() ? text_[at_] : 0; }
    void Skip()
    {
        while (at_ < text_.size() && std::strchr(" \n\r\t", text_[at_]))
            ++at_;
    }
    // The string's bytes; \u escapes below 0x100 become one byte, as the texts here need.
    std::string String()
    {
        std::string s;
        // Starts on the opening quote, which the first step passes over; the loop ends on the
        // closing one.
        for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
            if (text_[at_] != '\\') {
                s += text_[at_];
                continue;
            }
            const char e = text_[++at_];
            if (e == 'u') {
                s += static_cast<char>(std::stoi(text_.substr(at_ + 1, 4), nullptr, 16));
                // Moves to the last of the four digits; the loop's own step then passes it.
                at_ += 4;
            } else {
                // Quote, backslash and slash stand for themselves after a backslash.
                s += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e == 'b' ? '\b' : e == 'f' ? '\f' : e;
            }
        }
        ++at_;
        return s;
    }

    const std::string& text_;
    size_t at_ = 0;
};

// UTF-8 text of code points below 0x100 as those bytes (PDFDocEncoding agrees with Latin-1 on
// the bytes the tests use).
std::string Latin1(const std::string& utf8)
{
    std::string bytes;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(utf8[i]);
        if (c >= 0xC0 && i + 1 < utf8.size()) {
            // The lead byte gives the upper two bits and the next byte the lower six: C2 A5
            // becomes (2 << 6) | 0x25 = 0xA5, which is the \245 of the sample strings.
            bytes += static_cast<char>(((c & 0x1F) << 6) | (static_cast<uint8_t>(utf8[++i]) & 0x3F));
        } else {
            bytes += static_cast<char>(c);
        }
    }
    return bytes;
}

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        // The cast matters where char is signed: a byte such as 0x90 would otherwise be negative
        // and index in front of the digits.
        hex += digits[static_cast<uint8_t>(c) >> 4];
        hex += digits[static_cast<uint8_t>(c) & 15];
    }
    return hex;
}

// Where our value differs from qpdf's, or empty.
std::string Differences(const PDFObj& ours, const Json& theirs, const std::string& path)
{
    // The JSON kind leads the comparison and our value has to fit it. The first difference found
    // is returned with the path to it, and containers pass it up unchanged.
    switch (theirs.kind) {
    case Json::kNull:
        return ours.GetKind() == kPDFNull ? "" : path + ": not null";
    case Json::kBool:
        return ours.GetKind() == kPDFBoolean && ours.GetBool() == (theirs.text == "true") ? "" : path + ": bool";
    case Json::kNumber: {
        const double value = std::stod(theirs.text);
        if (ours.GetKind() != kPDFInteger && ours.GetKind() != kPDFReal)
            return path + ": not a number";
        // The tolerance grows with the value: 1e-6 near 0, but about 2147 at 2147483647, so big
        // integers are compared only roughly here.
        return std::abs(ours.GetReal() - value) <= 1e-6 * (1 + std::abs(value)) ? "" : path + ": " + theirs.text;
    }
    case Json::kString: {
        // All that JSON has no type for arrives as a string: references as "1 0 R", names with a
        // slash, and PDF strings as "u:" with UTF-8 text or "b:" with hex digits. The reference is
        // recognized by its ending, so it is tried before the prefixes.
        const std::string& s = theirs.text;
        if (s.size() > 2 && s.compare(s.size() - 2, 2, " R") == 0) {
            const std::string ref = ours.IsRef() ? std::to_string(ours.GetRefObjNum()) + " " +
                                                       std::to_string(ours.GetRefGeneration()) + " R"
                                                 : "";
            return ref == s ? "" : path + ": " + s;
        }
        if (s.rfind("/", 0) == 0)
            return ours.GetKind() == kPDFName && ours.GetNameFlag() && s.substr(1) == ours.GetName() ? "" : path + ": " + s;
        if (ours.GetKind() != kPDFString)
            return path + ": not a string";
        if (s.rfind("b:", 0) == 0)
            return Hex(Bytes(ours)) == s.substr(2) ? "" : path + ": " + s;
        // A string with neither prefix counts as a difference too.
        return s.rfind("u:", 0) == 0 && Latin1(s.substr(2)) == Bytes(ours) ? "" : path + ": " + s;
    }
    case Json::kArray: {
        // Equal sizes are checked first, so the loop neither asks for items we lack nor overlooks
        // extra ones.
        if (ours.GetKind() != kPDFArray || ours.GetArraySize() != static_cast<int32_t>(theirs.items.size()))
            return path + ": array";
        for (size_t i = 0; i < theirs.items.size(); ++i) {
            const std::string d = Differences(ours.GetAt(static_cast<int32_t>(i)), theirs.items[i], path + "/" + std::to_string(i));
            if (!d.empty())
                return d;
        }
        return "";
    }
    case Json::kObject: {
        // The keys of a PDF dictionary carry a slash in this JSON, so a plain "stream" cannot be
        // one of them and marks qpdf's wrapper around a stream. Only the dictionary inside is
        // compared, not the data.
        if (const Json* stream = theirs.Find("stream"))
            return ours.GetKind() == kPDFStream ? Differences(ours.GetStreamDict(), *stream->Find("dict"), path)
                                                : path + ": not a stream";
        // With equal counts, finding each of their keys on our side also shows that we have no
        // others.
        if (ours.GetKind() != kPDFDictionary || ours.GetDictSize() != static_cast<int32_t>(theirs.items.size()))
            return path + ": dictionary";
        for (size_t i = 0; i < theirs.items.size(); ++i) {
            // Our names are kept without the slash, so it is cut off for the lookup; the path
            // below keeps it as its separator.
            const PDFObj value = ours.Get(PDFNameIntern(HLString(theirs.keys[i].substr(1).c_str()), nullptr));
            const std::string d = Differences(value, theirs.items[i], path + theirs.keys[i]);
            if (!d.empty())
                return d;
        }
        return "";
    }
    }
    return "?";
}

}  // namespace PDFParserTest

TEST(PDFParser, ObjectsReadAsAnIndependentReaderReadsThem)
{
    using namespace PDFParserTest;
    // The shell's exit status tells whether the tool can be found; without it there is nothing to
    // compare with.
    if (std::system("command -v qpdf >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "qpdf is not installed";
    // The syntax examples of ISO 32000-1, 7.2 and 7.3, and more of the same.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [] /Count 0 >>",
        "[ (This is a string) (Strings may contain newlines\nand such.) (Strings may contain balanced parentheses "
        "( ) and\nspecial characters (*!&}^% and so on).) () (It has zero (0) length.) (These \\\ntwo strings "
        "\\\nare the same.) (This string has an end-of-line at the end of it.\n) (So does this one.\\n) (This "
        "string contains \\245two octal characters\\307.) (\\0053) (\\053) (\\53) (a\\)b) (x\r\ny) (\\q\\\\) ]",
        "[ <4E6F762073686D6F7A206B6120706F702E> <901FA3> <901FA> <> < 41 4 2 > <00FF> ]",
        "[ /Name1 /ASomewhatLongerName /A;Name_With-Various***Characters? /1.2 /$$ /@pattern /.notdef "
        "/Lime#20Green /paired#28#29parentheses /The_Key_of_F#23_Minor /A#42 /Name(x) ]",
        "[ 123 43445 +17 -98 0 34.5 -3.62 +123.6 4. -.002 0.0 2147483647 -2147483647 1.500 true false null ]",
        "[549 3.14 false (Ralph) /SomeName [/abc% comment ( /%) blah blah blah\n123] <</Nested [1 0 R]>>]",
        "<< /Type /Example /Subtype /DictionaryExample /Version 0.01 /IntegerItem 12 /StringItem (a string) "
        "/Subdictionary << /Item1 0.4 /Item2 true /LastItem (not!) /VeryLastItem (OK) >> /Gone null >>",
        "<</Length 5 /Filter /ASCIIHexDecode>>\nstream\n41424\nendstream",
    };
    std::string file = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Noted before the header is added, because both the xref table and the seeks further down
        // need the place where "n 0 obj" begins.
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = file.size();
    // The count is one higher than the number of objects, as entry 0 heads the list of free
    // entries.
    file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
        char line[32];
        // An xref entry must be exactly 20 bytes long: 10 digits, a space, 5 digits, a space, the
        // letter, and a space with the line feed as its two-byte end.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        file += line;
    }
    file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    // The process number keeps test runs at the same time from writing to one another's file.
    const std::string path = testing::TempDir() + "PDFParserOracle_" + std::to_string(HLPlatform::ProcessId()) + ".pdf";
    // Binary mode, so that no line end is changed and the offsets stay right.
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    std::string json;
    FILE* tool = popen(("qpdf --json=2 --json-key=qpdf --json-stream-data=none '" + path + "'").c_str(), "r");
    ASSERT_NE(tool, nullptr);
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, tool)) > 0;)
        json.append(chunk, n);
    const int status = pclose(tool);
    // Deleted before the status is checked, since a failing ASSERT leaves the test at once.
    std::remove(path.c_str());
    // qpdf also ends with a nonzero status when it only warns, so the file built above has to be
    // free of anything it would complain about.
    ASSERT_EQ(status, 0) << json;
    const Json description = JsonReader(json).Value();
    // The "qpdf" entry is an array of two: facts about the file first, then the objects by key.
    const Json* objectsOfFile = &description.Find("qpdf")->items.at(1);

    PDFDoc doc;
    HLObjectPtr<HLBuffer> source = Text(file);
    for (size_t i = 0; i < objects.size(); ++i) {
        const std::string key = "obj:" + std::to_string(i + 1) + " 0 R";
        const Json* theirs = objectsOfFile->Find(key);
        ASSERT_NE(theirs, nullptr) << key;
        // Our reader is led by the noted offsets; it does not use the xref table that was written
        // for qpdf.
        source->Seek(static_cast<int64_t>(offsets[i]), kHLSeekStart);
        PDFObj ours;
        doc.ReadIndirectObject(ours, source.GetPtr(), static_cast<int32_t>(i + 1));
        const Json* value = theirs->Find("value");
        // An ordinary object sits under "value", whereas a stream has "stream" at that place, so
        // the whole entry is passed on for Differences to find it. EXPECT lets the loop go on and
        // report each object that differs.
        EXPECT_EQ(Differences(ours, value ? *value : *theirs, key), "") << objects[i];
    }
}
