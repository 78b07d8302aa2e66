/*
 * Checks the predicates that sort PDF content-stream operators into path construction, path
 * painting, text showing, marking and state, and the test for whether a name is an operator at
 * all. The predicates take interned names, so each operator text goes through OperatorNamed first.
 * One test runs a table with the expected answers side by side, the other goes through the list of
 * operators and some near misses.
 */
#include "HLPDF/PDFOperators.h"

#include <gtest/gtest.h>

#include "HLCore/HLTemplates.h"
#include "HLTestSupport.h"

namespace {

// Interning with a null context gives the name from the global table, the one the predicates are
// expected to recognise.
PDFName OperatorNamed(const char* text)
{
    return PDFNameIntern(HLString(text), nullptr);
}

}  // namespace

TEST(PDFOperators, ClassesOfOperators)
{
    // The classes overlap: painting and text-showing operators count as marking too, even "n",
    // which ends a path without painting it. "q", "Td" and "BT" fall into none of the five and are
    // still content operators.
    struct Case {
        const char* op;
        bool construction, painting, text, marking, state;
    };
    const Case cases[] = {
        {"m", true, false, false, false, false},   {"re", true, false, false, false, false},
        {"h", true, false, false, false, false},   {"n", false, true, false, true, false},
        {"F", false, true, false, true, false},    {"b*", false, true, false, true, false},
        {"TJ", false, false, true, true, false},   {"'", false, false, true, true, false},
        {"\"", false, false, true, true, false},   {"Do", false, false, false, true, false},
        {"sh", false, false, false, true, false},  {"BI", false, false, false, true, false},
        {"q", false, false, false, false, false},  {"cm", false, false, false, false, true},
        {"W", false, false, false, false, true},   {"W*", false, false, false, false, true},
        {"scn", false, false, false, false, true}, {"Tz", false, false, false, false, true},
        {"Td", false, false, false, false, false}, {"BT", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        const PDFName op = OperatorNamed(c.op);
        EXPECT_EQ(PDFIsPathConstructionOperator(op), c.construction) << c.op;
        EXPECT_EQ(PDFIsPathPaintingOperator(op), c.painting) << c.op;
        EXPECT_EQ(PDFIsTextShowingOperator(op), c.text) << c.op;
        EXPECT_EQ(PDFIsMarkingOperator(op), c.marking) << c.op;
        EXPECT_EQ(PDFIsStateOperator(op), c.state) << c.op;
        EXPECT_TRUE(PDFIsContentOperator(op)) << c.op;
    }
    EXPECT_FALSE(PDFIsPathPaintingOperator(nullptr));

    // A name of a document's own table is not the global one; the text test still knows it.
    HLObjectPtr<PDFNameContext> context(new PDFNameContext(), true);
    const PDFName local = PDFNameIntern(HLString("S"), context.Get());
    EXPECT_EQ(local, OperatorNamed("S"));  // the global table holds every predefined name
    // "Wx" is not predefined, so the document's table makes a name of its own that differs from
    // the global one of the same text.
    const PDFName onlyLocal = PDFNameIntern(HLString("Wx"), context.Get());
    EXPECT_NE(onlyLocal, OperatorNamed("Wx"));
    EXPECT_FALSE(PDFIsStateOperator(onlyLocal));
}

TEST(PDFOperators, ContentOperatorTable)
{
    const char* all[] = {"b",   "B",  "b*", "B*", "BDC", "BI", "BMC", "BT", "BX",  "c",  "cm", "CS", "cs",
                         "d",   "d0", "d1", "Do", "DP",  "EI", "EMC", "ET", "EX",  "f",  "F",  "f*", "G",
                         "g",   "gs", "h",  "i",  "ID",  "j",  "J",   "K",  "k",   "l",  "m",  "M",  "MP",
                         "n",   "q",  "Q",  "re", "RG",  "rg", "ri",  "s",  "S",   "SC", "sc", "SCN", "scn",
                         "sh",  "T*", "Tc", "Td", "TD",  "Tf", "Tj",  "TJ", "TL",  "Tm", "Tr", "Ts", "Tw",
                         "Tz",  "v",  "w",  "W",  "W*",  "y",  "'",   "\""};
    EXPECT_EQ(sizeof all / sizeof all[0], 73u);
    for (const char* op : all)
        EXPECT_TRUE(PDFIsContentOperator(OperatorNamed(op))) << op;
    // A trailing space, wrong case, an added digit and an empty text show that the match is exact.
    for (const char* op : {"TD ", "bt", "x", "BDC2", "", "Bi"})
        EXPECT_FALSE(PDFIsContentOperator(OperatorNamed(op))) << op;
}
