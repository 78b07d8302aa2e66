/*
 * Exercises the formula evaluator with scalar values and with matrices, along with the conversions
 * between numbers and text. A program is a list of statements, and its value is that of the last
 * one. Variables stay in the evaluator between runs, so tests that need a clean start use the
 * helpers Evaluated and Matrix, which build a new evaluator per call, while tests of persistence
 * keep one object. Error cases compare the code and usually also the position the error reports,
 * which tells apart failures that share a code.
 */
#include "HLMath/HLEvaluate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "HLCore/HLRandom.h"
#include "HLTestSupport.h"

namespace {

double Evaluated(const char* program)
{
    HLEvaluateDouble e;
    return e.EvaluateText(program);
}

}  // namespace

TEST(HLEvaluate, ChannelFormulas)
{
    HLEvaluateDouble e;
    e.SetVariable("x0", 0.8);
    e.SetVariable("x1", 0.9);
    EXPECT_DOUBLE_EQ(e.EvaluateText("x0=x0/2\nx1 = x1-x0"), 0.5);
    EXPECT_DOUBLE_EQ(e.GetVariable("x0"), 0.4);
    EXPECT_DOUBLE_EQ(e.GetVariable("x1"), 0.5);
    // Variables persist across runs until cleared.
    EXPECT_DOUBLE_EQ(e.EvaluateText("x0 *= 10; x0 -= 1"), 3);
    e.ClearVariables();
    ExpectError([&] { e.GetVariable("x0"); }, StringInvalid, 750, "HLEvaluate");
}

TEST(HLEvaluate, PrecedenceAndAssociativity)
{
    // The less usual rules: power groups to the right, so 2^3^2 is 2^9 = 512, not 64. A sign binds
    // tighter than power, so -2^2 is 4. Comparison binds tighter than addition, so 1 < 2 + 3 is 1
    // + 3 = 4. In a condition 0.4 counts as false and -0.5 as true. Comma, semicolon and newline
    // all separate arguments, empty statements are skipped, and a second decimal point is ignored,
    // which reads 1.2.3 as 1.23. The ! operator is the reciprocal.
    struct Case
    {
        const char* program;
        double value;
    } cases[] = {{"a = 2, b = a^3^2", 512}, {"2^-1", 0.5}, {"-2^2", 4}, {"1 < 2 + 3", 4},
                 {"3 == 3", 1},           {"0x1F + 0b11", 34}, {"10 - 2 - 3", 5}, {"2 * 3 + 4 * 5", 26},
                 {"(1 + 2) * 3", 9},      {"8 / 4 / 2", 1}, {"max(1, 5, 3)", 5}, {"avg(1, 2, 6)", 3},
                 {"norm(1, 2, 6)", 3},    {"if(0.4, 10, 20)", 20}, {"if(-0.5, 10, 20)", 10},
                 {"limit(5, 0, 1)", 1},   {"min(4;2\n3)", 2}, {"sum(1,2,3)", 6}, {"# comment", 0},
                 {"1;;2;", 2},            {".5 + 1.2.3", 1.73}, {"frac(-2.75)", -0.75}, {"atan2(1, 1)", M_PI / 4},
                 {"pow(2, 10)", 1024},    {"+3", 3}, {"~3", 3}, {"!4", 0.25}, {"sqrt(16) # root", 4},
                 {"5 > 3 == 1", 1}};
    for (const auto& c : cases)
        EXPECT_NEAR(Evaluated(c.program), c.value, 1e-12) << c.program;
    EXPECT_TRUE(std::isnan(Evaluated("!0")));
    // Scalar division by zero yields NaN, neither infinity nor an error.
    EXPECT_TRUE(std::isnan(Evaluated("1/0")));
}

TEST(HLEvaluate, Errors)
{
    // Numbers have no exponent form, so 1e5 fails like 1a. A known function with the wrong number
    // of arguments, such as limit(1, 2), raises the same error as an unknown name. Compound
    // assignment reads its target first, so a += 1 needs an existing a.
    struct Case
    {
        const char* program;
        int32_t code, line;
    } cases[] = {{"1e5", FormatErr, 157}, {"1a", FormatErr, 157}, {"1 2", FormatErr, 303},
                 {"$", FormatErr, 442},   {"(1 + 2", FormatErr, 692}, {"f()", FormatErr, 696},
                 {"max(1 2)", FormatErr, 814}, {"[1 2]", UndefProc, 717}, {"nothing(1)", UndefProc, 915},
                 {"limit(1, 2)", UndefProc, 915}, {"a += 1", StringInvalid, 750}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        ExpectError([&] { Evaluated(c.program); }, c.code, c.line, "HLEvaluate");
    }
    HLEvaluateDouble e;
    try {
        e.EvaluateText("x = x * 2");
        FAIL();
    } catch (const HLError& error) {
        EXPECT_STREQ(error.GetDetail(), "Undefined: x");
    }
    // A failure keeps the variables assigned before it.
    EXPECT_THROW(e.EvaluateText("y = 3; z = $"), HLError);
    EXPECT_DOUBLE_EQ(e.GetVariable("y"), 3);
}

TEST(HLEvaluate, ContainsToken)
{
    HLEvaluateDouble e;
    e.SetText("x1 = x0 * 2 # x7");
    EXPECT_TRUE(e.ContainsToken(kHLTokenName, "x0"));
    // The name stands behind #, and comment text produces no tokens.
    EXPECT_FALSE(e.ContainsToken(kHLTokenName, "x7"));
    EXPECT_TRUE(e.ContainsToken(kHLTokenNumber, "2"));
    EXPECT_FALSE(e.ContainsToken(kHLTokenMatrixOpen, ""));
    e.SetVariable("x0", 1);
    // The token searches leave the stored text ready to run from its start: 1 * 2 = 2.
    EXPECT_DOUBLE_EQ(e.Evaluate(), 2);
}

TEST(HLEvaluate, RandomDrawsFromTheEngineGenerator)
{
    // The evaluators draw from one shared generator, so it is seeded through the reference;
    // seeding a copy would not affect them. The first draw then equals that of a separate
    // generator with the same seed.
    HLRandom& generator = HLEvaluatorRandom();
    generator.SetSeed(123456789);
    HLRandom reference(123456789);
    double expected = reference.UniformRange(0, 10);
    EXPECT_DOUBLE_EQ(Evaluated("rnd(10)"), expected);
    double r = Evaluated("rnd(3)");
    EXPECT_GT(r, 0);
    EXPECT_LT(r, 3);
}

TEST(HLEvaluate, NumberTexts)
{
    // Base 0 lets the prefix choose the base; the sign comes before the prefix, and surrounding
    // spaces are skipped.
    EXPECT_DOUBLE_EQ(HLTextToNumber(" -0x1F ", 0), -31);
    EXPECT_DOUBLE_EQ(HLTextToNumber("0b101", 0), 5);
    EXPECT_DOUBLE_EQ(HLTextToNumber("1,5", 10), 1.5);
    EXPECT_DOUBLE_EQ(HLTextToNumber("", 0), 0);
    EXPECT_DOUBLE_EQ(HLTextToNumber("ff", 16), 255);
    ExpectError([] { HLTextToNumber("12z", 10); }, FormatErr, 157);
    // Unlike HLTextToNumber, the integer reader stops at the first character that is not a digit
    // and keeps what it has.
    EXPECT_EQ(HLTextToInteger("123abc", 10), 123);
    EXPECT_EQ(HLTextToInteger("0x1fz", 0), 31);
    EXPECT_EQ(HLIntegerToText(-31, 16, true), "-0x1F");
    EXPECT_EQ(HLIntegerToText(0, 10, false), "0");
    EXPECT_EQ(HLIntegerToText(5, 2, true), "0b101");
    EXPECT_EQ(HLDoubleToText(2.5, 3, 10, false), "2.5");
    EXPECT_EQ(HLDoubleToText(2.0, 3, 10, false), "2");
    EXPECT_EQ(HLDoubleToText(-0.25, 4, 10, false), "-0.25");
    // The fraction is written in the same base: 0.5 is 8/16, hence .8 after the A.
    EXPECT_EQ(HLDoubleToText(10.5, 2, 16, true), "0xA.8");
}

namespace {

HLMatrix Matrix(const char* program)
{
    HLEvaluateMatrix e;
    return e.EvaluateText(program);
}

}  // namespace

TEST(HLEvaluateMatrix, LiteralsAndFunctions)
{
    HLEvaluateMatrix e;
    // Indices are row, then column, counted from 0, so m(1, 0) is 3.
    HLMatrix element = e.EvaluateText("m = [1 2; 3 4], m(1, 0)");
    ASSERT_TRUE(e.IsScalar(element));
    EXPECT_DOUBLE_EQ(element.Get(0, 0), 3);
    EXPECT_EQ(e.ToText(e.GetVariable("m")), "[ 1 2; 3 4 ]");
    // Inside a literal a comma starts a new row, as a semicolon does; only a space separates
    // columns.
    EXPECT_EQ(e.ToText(Matrix("[1, 2]")), "[ 1; 2 ]");
    EXPECT_EQ(e.ToText(Matrix("[(1+2) 4]")), "[ 3 4 ]");
    // A minus directly before a number starts a new element here instead of subtracting.
    EXPECT_EQ(e.ToText(Matrix("[1 -2]")), "[ 1 -2 ]");
    HLMatrix t = Matrix("trans([1 2])");
    EXPECT_EQ(t.GetHeight(), 2);
    EXPECT_EQ(t.GetWidth(), 1);
    EXPECT_EQ(e.ToText(Matrix("[1 2] * 2")), "[ 2 4 ]");
    EXPECT_EQ(e.ToText(Matrix("[1 2] + 2")), "[ 3 4 ]");
    EXPECT_EQ(e.ToText(Matrix("inv([4 7; 2 6])"), " %.1f"), "[ 0.6 -0.7; -0.2 0.4 ]");
    EXPECT_EQ(e.ToText(Matrix("[1 2; 3 4] * [1; 1]")), "[ 3; 7 ]");
    EXPECT_EQ(e.ToText(Matrix("[2 4] / 2")), "[ 1 2 ]");
    EXPECT_EQ(e.ToText(Matrix("[1 2] ^ 2")), "[ 1 4 ]");
    EXPECT_DOUBLE_EQ(Matrix("sum([1 2; 3 4])").Get(0, 0), 10);
    EXPECT_DOUBLE_EQ(Matrix("sqrt(16)").Get(0, 0), 4);
    EXPECT_DOUBLE_EQ(Matrix("[1 2] == [1 2]").Get(0, 0), 1);
    HLMatrix pinv = Matrix("[2 4] / [1 2]");  // times the pseudo-inverse
    // The pseudo-inverse of [1 2] is [1; 2] / 5, so the product is (2 + 8) / 5 = 2.
    EXPECT_NEAR(pinv.Get(0, 0), 2, 1e-9);
}

TEST(HLEvaluateMatrix, Errors)
{
    // A negative line means that only the code is compared. Operand order matters: [1 2] + 2
    // works, but 2 + [1 2] is a dimension mismatch. Division by zero raises here, and max is
    // unknown to the matrix evaluator.
    struct Case
    {
        const char* program;
        int32_t code, line;
    } cases[] = {{"[1 2] ^ [1 2]", UndefProc, 989},   {"[1 2; 3]", FormatErr, 696},
                 {"[1 2; 3 4 5]", FormatErr, 1126},  {"2 + [1 2]", DimMismatch, -1},
                 {"[[1 2] 3]", WrongDataType, 1111}, {"m = [1 2], m([1 2], 0)", WrongDataType, 1001},
                 {"nothing([1 2])", UndefProc, 1053}, {"nothing(2)", UndefProc, 1050},
                 {"nothing(1, 2)", UndefProc, 1059}, {"max(1, 2, 3)", UndefProc, 1059},
                 {"[1 2] / 0", DivZero, -1},
                 // Indices beyond the integers, or NaN, are outside every matrix.
                 {"m = [1 2], m(0, 0x7FFFFFFFFF)", IndexError, 302},
                 {"m = [1 2], m(0 - 0x7FFFFFFFFF, 0)", IndexError, 302},
                 {"m = [1 2], m(0, sqrt(0 - 1))", IndexError, 302}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        try {
            Matrix(c.program);
            // This records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const HLError& error) {
            EXPECT_EQ(error.GetCode(), c.code);
            if (c.line >= 0) {
                EXPECT_EQ(error.GetLine(), c.line);
            }
        }
    }
    HLEvaluateMatrix e;
    e.EvaluateText("m = [1 2]");
    EXPECT_THROW(e.EvaluateText("m(3, 0)"), HLError);
}

TEST(HLEvaluate, NestingIsBounded)
{
    auto nested = [](const char* open, const char* inner, const char* close, int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += open;
        text += inner;
        for (int i = 0; i < n; ++i)
            text += close;
        return text;
    };
    EXPECT_DOUBLE_EQ(Evaluated(nested("(", "1", ")", 900).c_str()), 1);
    // Parentheses, signs and right-grouping powers each nest, so all three chains must hit the
    // limit, which lies above 900 levels.
    for (const std::string& deep : {nested("(", "1", ")", 5000), nested("-", "1", "", 5000),
                                    nested("2^", "1", "", 5000)})
        ExpectError([&] { Evaluated(deep.c_str()); }, FormatErr, 1000, "HLEvaluate");
    HLEvaluateMatrix m;
    const std::string literals = nested("[", "1", "]", 5000);
    ExpectError([&] { m.EvaluateText(literals.c_str()); }, FormatErr, 1000, "HLEvaluate");
    // The depth starts again with every run.
    HLEvaluateDouble e;
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(e.EvaluateText(nested("(", "2", ")", 900).c_str()), 2);
}
