/*
 * Checks HLDictionary, which keeps unique keys in the order they were added and hands out writable
 * references through GetOrAdd. Lookups either raise for a missing key or return -1.
 */
#include "HLData/HLDictionary.h"

#include <gtest/gtest.h>

#include "HLCore/HLError.h"

TEST(HLDictionary, KeepsInsertionOrderAndUniqueKeys)
{
    HLDictionary<double> d;
    EXPECT_EQ(d.IndexOfKey("a"), -1);
    d.GetOrAdd("a") = 1;
    d.GetOrAdd("b") = 2;
    // The third call finds "a" and overwrites its 1, so the count stays 2 and "a" keeps its place.
    d.GetOrAdd("a") = 3;
    ASSERT_EQ(d.GetCount(), 2);
    EXPECT_EQ(d.GetKeys().GetAt(0), "a");
    EXPECT_EQ(d.GetKeys().GetAt(1), "b");
    EXPECT_EQ(d.Get("a"), 3);
    EXPECT_EQ(d.Get("b"), 2);
    EXPECT_EQ(d.IndexOf("b"), 1);
    EXPECT_TRUE(d.Contains("a"));
    EXPECT_EQ(d.IndexOfKey("A"), -1);
    EXPECT_EQ(d.GetOrAdd("c"), 0.0);  // a new number starts at zero
}

TEST(HLDictionary, MissingKeysRaiseFromTheStrictLookups)
{
    HLDictionary<double> d;
    d.GetOrAdd("x") = 1;
    // The plus turns both lambdas into the same function pointer type; without it the list would
    // hold two different types and not compile.
    for (auto lookup : {+[](HLDictionary<double>& dict) { dict.Get("y"); },
                        +[](HLDictionary<double>& dict) { dict.IndexOf("y"); }}) {
        try {
            lookup(d);
            FAIL() << "no error";
        } catch (const HLError& e) {
            EXPECT_EQ(e.GetCode(), IndexError);
            EXPECT_EQ(e.GetLine(), 129);
        }
    }
    EXPECT_EQ(d.IndexOfKey("y"), -1);
    EXPECT_EQ(d.GetCount(), 1);
}

TEST(HLDictionary, CopiesShareUntilWrittenAndClearStartsOver)
{
    HLDictionary<HLString> d;
    d.GetOrAdd("name") = "Proof";
    HLDictionary<HLString> copy = d;
    // Writing to the copy must detach it first, or d would change too.
    copy.GetOrAdd("name") = "Press";
    EXPECT_EQ(d.Get("name"), "Proof");
    EXPECT_EQ(copy.Get("name"), "Press");
    d.Clear();
    EXPECT_EQ(d.GetCount(), 0);
    d.GetOrAdd("other") = "x";
    EXPECT_EQ(d.IndexOf("other"), 0);
    EXPECT_EQ(copy.GetCount(), 1);
}
