/*
 * Runs small PostScript calculator programs as PDF Type 4 functions and looks at results, errors
 * and limits. DoTrafo puts the inputs on the operand stack, the first deepest, runs the program
 * and takes the outputs from the bottom of the stack. The entries stay readable after the run,
 * which is how RunProgram can show what an operator left. A program cut short or nested too deeply
 * is refused when the function is made, while operator errors come up only in DoTrafo.
 */
#include "HLPDF/PDFFunctions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "HLCore/HLError.h"
#include "HLTestSupport.h"
#include "PDFFunctionTestSupport.h"

namespace PDFCalculatorFunctionTest {

using namespace PDFFunctionTestSupport;

// The stack as text, bottom first: i for integers, r for reals (%g), b for booleans, p for
// procedures.
std::string StackText(const PDFFunctionType4Trafo& f)
{
    std::string text;
    for (int32_t i = 0; i < f.GetStackDepth(); ++i) {
        const PDFObj& entry = f.GetStackEntry(i);
        char item[64];
        switch (entry.GetKind()) {
        case kPDFInteger:
            std::snprintf(item, sizeof item, "i%d", entry.GetInt());
            break;
        case kPDFReal:
            // %g keeps six significant digits, so large reals read like r1.34218e+08 and close
            // neighbours look the same.
            std::snprintf(item, sizeof item, "r%g", entry.GetReal());
            break;
        case kPDFBoolean:
            std::snprintf(item, sizeof item, "b%s", entry.GetBool() ? "true" : "false");
            break;
        case kPDFArray:
            std::snprintf(item, sizeof item, "p");
            break;
        default:
            std::snprintf(item, sizeof item, "?");
        }
        text += (text.empty() ? "" : " ") + std::string(item);
    }
    return text;
}

// A program without inputs and outputs, run once; the stack it leaves.
std::string RunProgram(FunctionDoc& d, const std::string& program)
{
    HLObjectPtr<PDFFunctionTrafo> f = Make(d.Program("{ " + program + " }", "[]", ""));
    // Without inputs the stack starts empty, so what it holds afterwards comes from the program
    // alone.
    const HLVector out = f->DoTrafo(HLVector());
    EXPECT_EQ(out.GetDim(), 0);
    return StackText(static_cast<PDFFunctionType4Trafo&>(*f));
}

TEST(PDFCalculatorFunction, OperatorsLeaveTheirResults)
{
    struct Case { const char* program; const char* stack; };
    // Integers stay integers where they can, but 100000 x 100000 and already 134217726 + 1 become
    // reals. idiv and mod truncate towards zero (-7 by 2 gives -3 and -1), round sends halves away
    // from zero, cvi stops at the 32-bit limits, and atan gives 270 rather than -90. Right shifts
    // keep the sign, and left shifts by 32 or 40 give 0. Rolling two entries by 4 is two full
    // turns and changes nothing. The unknown operator foo is skipped and leaves the stack alone.
    const Case cases[] = {
        {"3 4 add", "i7"}, {"100000 100000 mul", "r1e+10"}, {"0.5 0.25 add", "r0.75"},
        {"134217000 1 add", "i134217001"}, {"134217726 1 add", "r1.34218e+08"}, {"134217727 1 add", "r1.34218e+08"}, {"2147483647 1 add", "r2.14748e+09"},
        {"5 7 sub", "i-2"}, {"2.5 1 sub", "r1.5"}, {"10 4 div", "r2.5"}, {"4 2 div", "r2"},
        {"7 2 idiv", "i3"}, {"-7 2 idiv", "i-3"}, {"-7 2 mod", "i-1"}, {"7 -2 mod", "i1"},
        {"4 neg", "i-4"}, {"4.5 neg", "r-4.5"}, {"-3 abs", "i3"}, {"-4.5 abs", "r4.5"},
        {"0.5 round", "r1"}, {"-0.5 round", "r-1"}, {"2.5 round", "r3"}, {"-2.5 truncate", "r-2"},
        {"2.1 ceiling", "r3"}, {"-2.1 floor", "r-3"}, {"5 ceiling", "i5"}, {"5 floor", "i5"}, {"5 round", "i5"},
        {"5000000000.0 floor", "r5e+09"}, {"-5000000000.0 ceiling", "r-5e+09"}, {"3.7 cvi", "i3"}, {"-3.7 cvi", "i-3"},
        {"3000000000.0 cvi", "i2147483647"}, {"-3000000000.0 cvi", "i-2147483648"}, {"3 cvr", "r3"},
        {"1 0 atan", "r90"}, {"0 -1 atan", "r180"}, {"-1 0 atan", "r270"}, {"0 1 atan", "r0"},
        {"90 sin", "r1"}, {"0 cos", "r1"}, {"16 sqrt", "r4"}, {"1 ln", "r0"}, {"100 log", "r2"},
        {"-2 3 exp", "r-8"}, {"-2 2 exp", "r4"}, {"-2 0.5 exp", "r0"}, {"4 0.5 exp", "r2"},
        {"-8 -1 bitshift", "i-4"}, {"1 4 bitshift", "i16"}, {"1 40 bitshift", "i0"}, {"1 32 bitshift", "i0"},
        {"-8 -40 bitshift", "i-1"}, {"8 -40 bitshift", "i0"}, {"1 31 bitshift", "i-2147483648"},
        {"12 10 and", "i8"}, {"12 10 or", "i14"}, {"12 10 xor", "i6"}, {"5 not", "i-6"},
        {"true false and", "bfalse"}, {"true false or", "btrue"}, {"true true xor", "bfalse"}, {"true not", "bfalse"},
        {"1 2 eq", "bfalse"}, {"1 1.0 eq", "btrue"}, {"true true eq", "btrue"}, {"1 2 ne", "btrue"},
        {"1 2 lt", "btrue"}, {"2 1.5 ge", "btrue"}, {"2 2 le", "btrue"}, {"2 2 gt", "bfalse"}, {"2.5 2 gt", "btrue"},
        {"true false", "btrue bfalse"},
        {"1 2 3 3 1 roll", "i3 i1 i2"}, {"1 2 3 3 -1 roll", "i2 i3 i1"}, {"1 2 3 2 4 roll", "i1 i2 i3"},
        {"1 2 3 0 1 roll", "i1 i2 i3"}, {"1 2 3 2 copy", "i1 i2 i3 i2 i3"}, {"1 2 0 copy", "i1 i2"},
        {"1 2 3 2 index", "i1 i2 i3 i1"}, {"1 2 3 0 index", "i1 i2 i3 i3"}, {"1 2 exch", "i2 i1"},
        {"1 dup", "i1 i1"}, {"1 2 pop", "i1"},
        {"true { 1 } { 2 } ifelse", "i1"}, {"false { 1 } { 2 } ifelse", "i2"}, {"false { 1 } if", ""},
        {"true { 1 true { 2 } if } if", "i1 i2"}, {"{ 1 }", "p"},
        {"foo", ""}, {"1 foo 2", "i1 i2"}, {"null 1", "i1"},
    };
    FunctionDoc d;
    for (const Case& c : cases) {
        // A raised HLError becomes a failure of its own case, so the rest of the table still runs.
        try {
            EXPECT_EQ(RunProgram(d, c.program), c.stack) << c.program;
        } catch (const HLError& error) {
            ADD_FAILURE() << c.program << ": " << error.GetCode() << " " << error.GetDetail();
        }
    }
}

TEST(PDFCalculatorFunction, ErrorsOfOperators)
{
    struct Case { const char* program; int32_t code; const char* detail; };
    const char* kType4 = "Error in Type 4 function (PostScript)";
    // Arithmetic without a result raises PDFError with the Type 4 text, a stack too short for the
    // operator raises IndexError, as does a negative index, and an operand of the wrong kind
    // raises PDFError. For 1 2 3 roll two entries are asked for but only the 1 is left. A null
    // detail means that the code alone is compared.
    const Case cases[] = {
        {"1 0 div", PDFError, kType4}, {"1 0 idiv", PDFError, kType4}, {"1 0 mod", PDFError, kType4},
        {"0 ln", PDFError, kType4}, {"-1 log", PDFError, kType4}, {"-1 sqrt", PDFError, kType4},
        {"pop", IndexError, nullptr}, {"1 exch", IndexError, nullptr}, {"dup", IndexError, nullptr},
        {"1 2 5 copy", IndexError, nullptr}, {"1 5 index", IndexError, nullptr}, {"1 -1 index", IndexError, nullptr},
        {"1 2 3 roll", IndexError, nullptr}, {"add", IndexError, nullptr},
        {"1 { 2 } if", PDFError, "pdfErrExpectedBoolean"}, {"true 1 add", PDFError, "pdfErrExpectedNumber"},
        {"true 1 if", PDFError, nullptr},
    };
    FunctionDoc d;
    for (const Case& c : cases) {
        const HLError error = Raised([&] { RunProgram(d, c.program); });
        EXPECT_EQ(error.GetCode(), c.code) << c.program;
        if (c.detail)
            EXPECT_STREQ(error.GetDetail(), c.detail) << c.program;
    }
}

TEST(PDFCalculatorFunction, ProgramsAsTintFunctions)
{
    struct Case { const char* program; const char* domain; const char* range; std::vector<double> in, out; };
    // Results stay within the limits given: 3 squared comes out as 1, and so does 0.75 x 2 = 1.5.
    // After { exch 10 20 } the stack is 0.5 0.25 10 20 from the bottom, and the two outputs are
    // the bottom two.
    const Case cases[] = {
        {"{ 1 exch sub }", "[0 1]", "[0 1]", {0.25}, {0.75}},
        {"{ dup mul }", "[0 1]", "[0 1]", {0.5}, {0.25}},
        {"{ dup mul }", "[0 1]", "[0 1]", {3}, {1}},
        {"{ 2 mul }", "[0 1]", "[0 1]", {0.75}, {1}},
        // Deeper results beyond the outputs are ignored; the first input is deepest.
        {"{ exch 10 20 }", "[0 1 0 1]", "[0 1 0 1]", {0.25, 0.5}, {0.5, 0.25}},
        {"{ pop pop 0.5 0.25 0 1 }", "[0 1 0 1]", "[0 1 0 1 0 1 0 1]", {0.3, 0.4}, {0.5, 0.25, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        FunctionDoc d;
        HLObjectPtr<PDFFunctionTrafo> f = Make(d.Program(c.program, c.domain, c.range));
        const HLVector in = VecOf(c.in);
        const HLVector out = f->DoTrafo(in);
        ASSERT_EQ(out.GetDim(), static_cast<int32_t>(c.out.size())) << c.program;
        for (size_t j = 0; j < c.out.size(); ++j)
            EXPECT_NEAR(out.Get(static_cast<int32_t>(j)), c.out[j], 1e-7) << c.program;
    }
    FunctionDoc d;
    // One value is left for two outputs, which raises IndexError instead of filling the gap.
    HLObjectPtr<PDFFunctionTrafo> few = Make(d.Program("{ pop 1 }", "[0 1]", "[0 1 0 1]"));
    EXPECT_EQ(Raised([&] { few->DoTrafo(Vec({0.5})); }).GetCode(), IndexError);
    // A program read from a filtered stream, and one with a comment line.
    HLObjectPtr<PDFFunctionTrafo> hex = Make(d.Stream("<< /FunctionType 4 /Domain [0 1] /Range [0 1]"
                                                      " /Filter /ASCIIHexDecode >>",
                                                      "7b2031206578636820737562207d>", true));
    EXPECT_NEAR(hex->DoTrafo(Vec({0.25})).Get(0), 0.75, 1e-7);
    HLObjectPtr<PDFFunctionTrafo> comment = Make(d.Program("{\n% channel 0: Gold\n0.5 mul\n}"));
    EXPECT_NEAR(comment->DoTrafo(Vec({0.5})).Get(0), 0.25, 1e-7);
    EXPECT_EQ(Raised([&] { Make(d.Parse("<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>")); }).GetCode(),
              PDFError);
    // A program cut short, and data whose first object is no procedure.
    EXPECT_EQ(Raised([&] { Make(d.Program("{ 1 exch")); }).GetCode(), PDFError);
    // Text without braces still makes a function; only the run finds that its first object, the
    // integer 1, is no procedure.
    HLObjectPtr<PDFFunctionTrafo> number = Make(d.Program("1 exch sub"));
    EXPECT_STREQ(Raised([&] { number->DoTrafo(Vec({0.5})); }).GetDetail(), "expected array, not int");
}

TEST(PDFCalculatorFunction, StackAndNestingLimits)
{
    FunctionDoc d;
    std::string dups;
    // Counting from 1 gives kMaxStack - 1 copies, which fill the stack together with the first 1.
    // The pop then leaves 99 entries of two characters with 98 blanks between them, 296 in all;
    // another dup in its place raises the error.
    for (int32_t i = 1; i < PDFFunctionType4Trafo::kMaxStack; ++i)
        dups += " dup";
    EXPECT_EQ(RunProgram(d, "1" + dups + " pop").size(), std::string("i1").size() * 99 + 98);
    const HLError overflow = Raised([&] { RunProgram(d, "1" + dups + " dup"); });
    EXPECT_EQ(overflow.GetCode(), PDFError);
    EXPECT_STREQ(overflow.GetDetail(), "Error in Type 4 function (PostScript)");
    // Each copy doubles the entries, from 1 up to 64, and the last would make 128. Ending with 36
    // copy instead gives 64 + 36 = 100, which still fits.
    EXPECT_EQ(Raised([&] { RunProgram(d, "1 1 copy 2 copy 4 copy 8 copy 16 copy 32 copy 64 copy"); }).GetCode(), PDFError);
    EXPECT_EQ(RunProgram(d, "1 1 copy 2 copy 4 copy 8 copy 16 copy 32 copy 36 copy pop").size(),
              std::string("i1").size() * 99 + 98);

    // The program's braces count as the first of at most 100 levels.
    for (int32_t levels : {100, 101}) {
        // RunProgram would add a pair of braces of its own and shift the limit by one level, so
        // the program is passed directly. Level 101 fails while the function is made, before any
        // run.
        const std::string program = std::string(levels, '{') + std::string(levels, '}');
        if (levels == 100) {
            EXPECT_TRUE(Make(d.Program(program, "[]", "")).GetPtr());
        } else {
            const HLError deep = Raised([&] { Make(d.Program(program, "[]", "")); });
            EXPECT_STREQ(deep.GetDetail(), "Error in Type 4 function (PostScript)");
        }
    }
}

TEST(PDFCalculatorFunction, TraceShowsTheStackAroundEveryOperator)
{
    FunctionDoc d;
    HLObjectPtr<HLBuffer> trace(new HLBuffer, true);
    // The buffer has two holders, trace and the function, which is given it with true below;
    // AddRef provides the second reference, so the text can still be read here.
    trace->AddRef();
    HLObjectPtr<PDFFunctionTrafo> f(PDFCreateFunctionTrafo(d.Program("{ 1 2 add }"), trace.GetPtr(), true), true);
    f->SetDocument(d.doc.GetPtr(), false);
    EXPECT_NEAR(f->DoTrafo(Vec({0})).Get(0), 0, 0);
    // The stack before the operator is written with the operator's name, and the stack after it
    // follows the arrow. The input 0 lies at the bottom and is the output, so the sum 3 above it
    // is ignored.
    EXPECT_EQ(std::string(trace->GetString().GetCString()), "\t0\t1\t2\tadd\n-->\t0\t3\n\n");

    // The same program with a trace buffer but without SetDocument can be made, yet running it
    // raises PtrInvalid.
    HLObjectPtr<PDFFunctionTrafo> blind(
        PDFCreateFunctionTrafo(d.Program("{ 1 2 add }"), new HLBuffer, true), true);
    EXPECT_EQ(Raised([&] { blind->DoTrafo(Vec({0})); }).GetCode(), PtrInvalid);
}

TEST(PDFCalculatorFunction, ProceduresReadWithBraces)
{
    FunctionDoc d;
    const std::string text = "{ 1 { 2 { 3 } } add }";
    // Declared before the stream, which gets it with false, so the buffer is destroyed after the
    // stream that reads from it.
    HLObjectPtr<HLBuffer> source(new HLBuffer(text.data(), static_cast<uint32_t>(text.size())), true);
    HLObjectPtr<HLSeekableStream> input(new HLSeekableStream, true);
    input->SetStream(source.GetPtr(), false);
    PDFObj procedure;
    PDFReadProcedure(d.doc.GetPtr(), procedure, input.GetPtr(), true);
    // Braces become nested arrays: three objects on the outer level, the second of them an array
    // of two, and the operator add kept as a name.
    ASSERT_EQ(procedure.GetArraySize(), 3);
    EXPECT_EQ(procedure.GetAt(0).GetInt(), 1);
    EXPECT_EQ(procedure.GetAt(1).GetArraySize(), 2);
    EXPECT_EQ(procedure.GetAt(1).GetAt(1).GetAt(0).GetInt(), 3);
    EXPECT_EQ(procedure.GetAt(2).GetName(), PDFPredefinedName(kPDFName_add));

    // 200 braces are opened and none is closed, which is twice the depth allowed and also a text
    // that ends inside a procedure.
    const std::string deep(200, '{');
    HLObjectPtr<HLBuffer> deepSource(new HLBuffer(deep.data(), static_cast<uint32_t>(deep.size())), true);
    HLObjectPtr<HLSeekableStream> deepInput(new HLSeekableStream, true);
    deepInput->SetStream(deepSource.GetPtr(), false);
    EXPECT_EQ(Raised([&] { PDFReadProcedure(d.doc.GetPtr(), procedure, deepInput.GetPtr(), true); }).GetCode(),
              PDFError);
}

}  // namespace PDFCalculatorFunctionTest
