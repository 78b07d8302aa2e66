/*
 * Checks HLData, a single key and value pair that can be written as quoted text and parsed back
 * from a position in a line. Further tests cover reading and writing the value as a number,
 * matching by flags, and what copying and comparing take into account.
 */
#include "HLData/HLData.h"

#include <gtest/gtest.h>

#include "HLTestSupport.h"

TEST(HLData, TextFormQuotesBothPartsAlways)
{
    EXPECT_EQ(HLData("Name", "Proof").ToText(), "\"Name\" = \"Proof\"");
    EXPECT_EQ(HLData("", "").ToText(), "\"\" = \"\"");
    // Quotes and backslashes inside a part get a backslash in front, so the closing quote stays
    // unambiguous.
    EXPECT_EQ(HLData("a\"b", "c\\d e").ToText(), "\"a\\\"b\" = \"c\\\\d e\"");
}

TEST(HLData, ReadsTokensFromAPosition)
{
    HLData data;
    int32_t position = 0;
    HLString line = "Name = Proof Print";
    // Unquoted words end at white space. The position moves past the value and the blank behind
    // it, so the caller can go on reading at "Print".
    data.FromText(line, position);
    EXPECT_EQ(data.GetKey(), "Name");
    EXPECT_EQ(data.GetValue(), "Proof");
    EXPECT_EQ(line.Mid(position), "Print");

    struct Case
    {
        const char* text;
        const char* key;
        const char* value;
    } cases[] = {
        {"\"Grid A2B0\"\t=\t\"17 x 17\"", "Grid A2B0", "17 x 17"},
        {"  \"a\\\"b\" = \"c\\\\d e\"", "a\"b", "c\\d e"},
        {"\"\" = \"\"", "", ""},
        {"k =\r\nv", "k", "v"},
        {"k = ", "k", ""},
    };
    for (const Case& c : cases) {
        // Starting from "old" shows that an empty part really overwrites: "k = " leaves an empty
        // value.
        HLData d("old", "old");
        int32_t p = 0;
        d.FromText(c.text, p);
        EXPECT_EQ(d.GetKey(), c.key) << c.text;
        EXPECT_EQ(d.GetValue(), c.value) << c.text;
    }

    // A pair read back from its text form is the same pair.
    HLData original("Pa th\\", "V\"al ue");
    HLData copy;
    int32_t p = 0;
    copy.FromText(original.ToText(), p);
    EXPECT_EQ(copy.GetKey(), original.GetKey());
    EXPECT_EQ(copy.GetValue(), original.GetValue());
}

TEST(HLData, AMissingEqualsTokenRaisesAndChangesNothing)
{
    // The equals sign must be a token of its own, so even a quoted name directly followed by "="
    // is refused.
    const char* texts[] = {"Name Proof", "Name", "Name := Proof", "\"Name\"=Proof"};
    for (const char* text : texts) {
        HLData data("Key", "Value");
        int32_t position = 0;
        ExpectError([&] { data.FromText(text, position); }, FormatErr, 138, "Data");
        EXPECT_EQ(data.GetKey(), "Key") << text;
        EXPECT_EQ(data.GetValue(), "Value") << text;
        EXPECT_EQ(position, 0) << text;
    }
}

TEST(HLData, TypedValuesReadLikeTheCLibrary)
{
    // The comma ends the number, leaving 0; HLDataBase::GetDouble reads the same text as 0.5.
    HLData data("k", "0,5");
    EXPECT_EQ(data.GetDouble(), 0.0);
    // GetValue returns a writable reference, so the assignment changes the pair itself.
    data.GetValue() = "2.75e1 cm";
    EXPECT_EQ(data.GetDouble(), 27.5);
    data.GetValue() = "abc";
    EXPECT_EQ(data.GetDouble(), 0.0);
    EXPECT_EQ(data.GetLong(), 0);
    data.GetValue() = "  -42x";
    EXPECT_EQ(data.GetLong(), -42);
    data.GetValue() = "99999999999";
    EXPECT_EQ(data.GetLong(), INT32_MAX);

    struct Case
    {
        double value;
        const char* text;
    } doubles[] = {{2.5, "2.5"}, {2.0, "2"}, {-0.125, "-0.125"}, {0.0, "0"}, {1e-7, "0"}, {1234567.5, "1234567.5"}};
    for (const Case& c : doubles) {
        data.SetDouble(c.value);
        EXPECT_EQ(data.GetValue(), c.text);
    }
    // Written as a subtraction because 2147483648 does not fit an int literal.
    data.SetLong(-2147483647 - 1);
    EXPECT_EQ(data.GetValue(), "-2147483648");
    EXPECT_EQ(data.GetLong(), INT32_MIN);
}

TEST(HLData, MatchTestsTheFlagsInTurn)
{
    // In the cases below, 1 and 4 compare the key exactly and 2 and 8 the value, while 16 and 32
    // apply the wildcard pattern to key and value. One hit among the set flags is enough: 33
    // matches "*" through the value pattern although the exact key test fails. No flags means no
    // match.
    HLData data("GridA2B0", "17");
    struct Case
    {
        const char* pattern;
        int32_t flags;
        bool match;
    } cases[] = {
        {"GridA2B0", 1, true}, {"GridA2B0", 4, true}, {"GridA2B0", 2, false}, {"17", 2, true},
        {"17", 8, true},       {"17", 1, false},      {"Grid*", 16, true},    {"Grid*", 32, false},
        {"1?", 32, true},      {"1?", 16, false},     {"Grid*", 1, false},    {"17", 0, false},
        {"x", 63, false},      {"*", 33, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(data.Match(c.pattern, c.flags), c.match) << c.pattern << " " << c.flags;
}

TEST(HLData, CopiesTakeKeyAndValueAndCompareByKey)
{
    HLData a("Key", "one");
    a.SetName("named");
    a.AddRef();
    // A copy starts with its own count of 1 and no name, although a has two references by now.
    HLData b(a);
    EXPECT_EQ(b.GetRefCount(), 1);
    EXPECT_EQ(b.GetName(), "");
    EXPECT_EQ(b.GetValue(), "one");
    HLData c(nullptr, nullptr);
    c.SetName("kept");
    c = a;
    EXPECT_EQ(c.GetName(), "kept");
    EXPECT_EQ(c.GetKey(), "Key");
    EXPECT_STREQ(c.GetClassName(), "HLObject");
    // Balances the AddRef above, bringing the count of this stack object back to 1.
    a.Release();

    HLData other("Key", "two");
    // Comparison looks at the key alone, so "one" and "two" do not matter.
    EXPECT_TRUE(a == other);
    EXPECT_FALSE(a != other);
    HLData later("Lay", "");
    EXPECT_TRUE(a < later);
    EXPECT_TRUE(later > a);
    EXPECT_FALSE(a < other);
}
