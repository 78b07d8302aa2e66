/*
 * Checks the replacement of $NAME and $(NAME) by values from an HLDataBase, first in single
 * strings and then in the values of a whole store. A flag decides whether a missing name raises an
 * error or stays in the text.
 */
#include "HLData/HLExpandVariables.h"

#include <gtest/gtest.h>

#include <vector>

#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLTestSupport.h"

TEST(HLExpandVariables, ReplacesBothPlaceholderForms)
{
    HLDataBase vars;
    vars.SetString("A", "1");
    vars.SetString("Dir", "/tmp/$(A)");
    vars.SetString("Paper/White", "95");
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // A bare name ends at the first character that cannot belong to it, and the underscore is one:
    // "$A_y" gives "1_y". Names in parentheses may be paths. A missing $(B) is left as $B, a lone
    // dollar stays, and an unclosed parenthesis is accepted.
    for (Case c : std::vector<Case>{{"a $(A) b", "a 1 b"},
                                    {"$A.icc", "1.icc"},
                                    {"x$A_y", "x1_y"},
                                    {"$(Dir)/out", "/tmp/$(A)/out"},  // values are not expanded again
                                    {"$(Paper/White)%", "95%"},
                                    {"a $(B) b", "a $B b"},
                                    {"cost $ 5 and $", "cost $ 5 and $"},
                                    {"$(A", "1"},
                                    {"no placeholders", "no placeholders"}}) {
        EXPECT_EQ(HLExpandVariables(c.text, &vars, false), c.expected) << c.text;
    }
}

TEST(HLExpandVariables, StrictModeRaisesForMissingNames)
{
    HLDataBase vars;
    try {
        HLExpandVariables("a $(A) b", &vars, true);
        FAIL() << "no error";
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), NotFound);
        // The detail gives the name without parentheses, whichever form the text used.
        EXPECT_STREQ(e.GetDetail(), "$A");
        EXPECT_EQ(e.GetLine(), 0);
    }
    vars.SetString("A", "ok");
    EXPECT_EQ(HLExpandVariables("$A", &vars, true), "ok");
}

TEST(HLExpandVariables, ExpandsAStoreInPlace)
{
    HLDataBase vars;
    vars.SetString("N", "7");
    HLDataBase store;
    store.InsertAt(0, "a/b", "n=$N");  // a key holding "/" keeps its own entry
    store.InsertAt(1, "x", "$N");
    store.InsertAt(2, "x", "second $N");
    store.SetSubDataBaseAt(1, new HLDataBase, true);
    store.GetSubDataBaseAt(1)->SetString("deep", "$(N)$(N)");

    // The result counts the three top-level values. Without the last flag the level under "x" is
    // left alone.
    EXPECT_EQ(HLExpandVariablesInDataBase(&store, &vars, false, false), 3);
    EXPECT_EQ(store.GetValueAt(0), "n=7");
    EXPECT_EQ(store.GetValueAt(1), "7");
    EXPECT_EQ(store.GetValueAt(2), "second 7");
    EXPECT_EQ(store.GetString("x/deep"), "$(N)$(N)");
    // The top-level values hold no placeholders any more, so this run changes only "deep".
    HLExpandVariablesInDataBase(&store, &vars, false, true);
    EXPECT_EQ(store.GetString("x/deep"), "77");
    EXPECT_EQ(store.GetCount(), 3);
}
