/*
 * Exercises HLDataBase as an ordered list of entries, where an entry has a key, a string value and
 * possibly a reference-counted sub-database. The tests build small stores through slash-separated
 * paths or by position and often read them back the other way, so the two views check each other.
 * Conversions, copying, merging, comparing, subtracting and sorting are then tested on such
 * stores. Statements inside a test depend on their order, because later expectations count entries
 * that earlier calls left behind.
 */
#include "HLData/HLDataBase.h"

#include <gtest/gtest.h>

#include <vector>

#include "HLCore/HLError.h"
#include "HLTestSupport.h"

namespace {

// Reads one level in stored order, duplicates included, so a single comparison checks count, order
// and spelling of the keys. Sub-databases are not entered; pass one in to check its level.
std::vector<HLString> DataBaseTestKeys(const HLDataBase& db)
{
    std::vector<HLString> keys;
    for (int32_t i = 0; i < db.GetCount(); ++i)
        keys.push_back(db.GetKeyAt(i));
    return keys;
}

// The action is a plain function pointer, so a lambda passed here cannot capture; it gets the
// database as its argument instead. The result is NoErr if nothing is thrown, and an exception of
// another type passes through to the test framework.
int32_t ErrorCode(void (*action)(HLDataBase&), HLDataBase& db)
{
    try {
        action(db);
    } catch (const HLError& e) {
        return e.GetCode();
    }
    return NoErr;
}

}  // namespace

TEST(HLDataBase, PathsCreateOnlyWhenSetting)
{
    HLDataBase db;
    // One call creates three levels. The entries "x" and "y" made on the way have empty values;
    // only "z" holds "1".
    db.SetString("x/y/z", "1");
    ASSERT_EQ(db.GetCount(), 1);
    EXPECT_EQ(db.GetKeyAt(0), "x");
    EXPECT_EQ(db.GetValueAt(0), "");
    HLDataBase* x = db.GetSubDataBaseAt(0);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->FindSubDataBase("y"), nullptr);
    // One slash at the start and one at the end do not change the path.
    EXPECT_EQ(db.GetString("/x/y/z/"), "1");
    EXPECT_EQ(db.GetString("x/y/z"), "1");

    // Reading past the missing "q" yields the default and leaves "x" with its single entry "y".
    // The same path with the store flag set creates "q" and "z", which raises the count of "x" to
    // 2.
    EXPECT_EQ(db.GetString("x/q/z", "d"), "d");
    EXPECT_EQ(x->GetCount(), 1);
    EXPECT_FALSE(db.Contains("x/q"));
    EXPECT_EQ(db.GetOrSetString("x/q/z", "d", true), "d");
    EXPECT_EQ(x->GetCount(), 2);
    EXPECT_EQ(db.GetString("x/q/z"), "d");

    // An entry without sub-database ends a lookup; a setter gives it one.
    EXPECT_FALSE(db.Contains("x/y/z/w"));
    // The value and the sub-database of an entry are independent: "z" keeps "1" while it gains a
    // level holding "w".
    db.SetString("x/y/z/w", "2");
    EXPECT_EQ(db.GetString("x/y/z"), "1");
    EXPECT_EQ(db.GetString("x/y/z/w"), "2");

    // Setting a new key from an entry's own value survives the growth of the entries.
    HLDataBase grow;
    grow.SetString("k0", "own value");
    for (int32_t i = 1; i < 40; ++i)
        grow.SetString(HLString().Format("k%d", i), grow.EntryAt(0).GetValue());
    EXPECT_EQ(grow.GetString("k39"), "own value");

    // Starting at 7 shows that a failed Find writes -1 instead of leaving the index alone.
    int32_t index = 7;
    EXPECT_EQ(db.Find("nothing/here", index), nullptr);
    EXPECT_EQ(index, -1);
    // Find returns the level that holds the last segment, not the entry's own sub-database. In
    // "x", "q" came after "y", so its index is 1.
    EXPECT_EQ(db.Find("x/q", index), x);
    EXPECT_EQ(index, 1);
}

TEST(HLDataBase, EscapedSlashesAndEmptySegments)
{
    HLDataBase db;
    // The key in memory is a\/b. The backslash keeps the slash from splitting the path and stays
    // part of the stored key, so this entry and the nested "a" below are two separate entries.
    db.SetString("a\\/b", "escaped");
    db.SetString("a/b", "nested");
    ASSERT_EQ(db.GetCount(), 2);
    EXPECT_EQ(db.GetKeyAt(0), "a\\/b");
    EXPECT_EQ(db.GetString("a\\/b"), "escaped");
    EXPECT_EQ(db.GetString("a/b"), "nested");
    db.SetString("c\\\\/d", "x");  // an escaped backslash does not protect the slash behind it
    EXPECT_EQ(db.GetString("c\\\\/d"), "x");
    // Index 2 follows the two entries made above. The key keeps both backslashes, since segments
    // are stored as written and not unescaped.
    EXPECT_EQ(db.GetKeyAt(2), "c\\\\");

    // An empty path is a valid address for an entry with an empty key, and "/" leads to the same
    // entry.
    db.SetString("", "empty key");
    EXPECT_EQ(db.GetString("/"), "empty key");
    EXPECT_EQ(db.GetString(""), "empty key");
    // A double slash inside a path is not collapsed: "e" gets an entry with an empty key, and "f"
    // lies below that one.
    db.SetString("e//f", "deep");
    EXPECT_EQ(db.FindSubDataBase("e")->GetKeyAt(0), "");
    EXPECT_EQ(db.GetString("e//f"), "deep");
}

TEST(HLDataBase, DuplicateKeysAddressTheFirstEntry)
{
    HLDataBase db;
    // InsertAt works by position and does not look for an existing key, which is how a level comes
    // to hold duplicates.
    db.InsertAt(0, "a", "1");
    db.InsertAt(1, "a", "2");
    // Inserting at 0 shifts the others, giving "first", "a" = 1, "a" = 2. Access by key therefore
    // reaches index 1 and leaves index 2 untouched.
    db.InsertAt(0, "first", "0");
    EXPECT_EQ(db.GetString("a"), "1");
    db.SetString("a", "changed");
    EXPECT_EQ(db.GetCount(), 3);
    EXPECT_EQ(db.GetValueAt(1), "changed");
    EXPECT_EQ(db.GetValueAt(2), "2");
    // Only the first match goes. The second "a" moves up to index 1 and becomes the one that the
    // key addresses.
    db.Remove("a");
    EXPECT_EQ(db.GetCount(), 2);
    EXPECT_EQ(db.GetValueAt(1), "2");
    db.Remove("missing");
    EXPECT_EQ(db.GetCount(), 2);
}

TEST(HLDataBase, TypedAccessConvertsAsTheEngineDoes)
{
    struct BoolCase
    {
        const char* text;
        bool expected;
    };
    HLDataBase db;
    for (BoolCase c : std::vector<BoolCase>{{"TRUE", true}, {"true", true}, {"True", true}, {"1", true},
                                            {"yes", false}, {"on", false}, {"01", false}, {"", false},
                                            {"2", false}}) {
        // The default passed below is the opposite of the expected result, so an unrecognised text
        // that fell back to the default would fail. A present key yields false for such a text.
        db.SetString("b", c.text);
        EXPECT_EQ(db.GetBool("b", !c.expected), c.expected) << c.text;
    }
    EXPECT_TRUE(db.GetBool("missing", true));

    // The default stands in for a missing key, not for unreadable text: "12abc" gives its leading
    // 12 and "abc" gives 0, although 5 was offered.
    db.SetString("i", "12abc");
    EXPECT_EQ(db.GetInt("i", 5), 12);
    db.SetString("i", "abc");
    EXPECT_EQ(db.GetInt("i", 5), 0);
    EXPECT_EQ(db.GetInt("missing", 5), 5);
    // A number beyond the 32-bit range is clamped to the limit instead of wrapping.
    db.SetString("i", "99999999999");
    EXPECT_EQ(db.GetLong("i"), INT32_MAX);
    // A comma counts as a decimal separator here, while HLData::GetDouble stops at it and returns
    // 0 for the same text.
    db.SetString("d", "0,5");
    EXPECT_DOUBLE_EQ(db.GetDouble("d"), 0.5);
    EXPECT_DOUBLE_EQ(db.GetDouble("missing", 2.5), 2.5);

    db.SetInt("n", -7);
    EXPECT_EQ(db.GetString("n"), "-7");
    db.SetLong("n", 123456789);
    EXPECT_EQ(db.GetString("n"), "123456789");
    db.SetBool("flag", true);
    EXPECT_EQ(db.GetString("flag"), "true");
    db.SetBool("flag", false);
    EXPECT_EQ(db.GetString("flag"), "false");
}

TEST(HLDataBase, SetDoubleTrimsAndKeepsAnEqualStoredSpelling)
{
    struct Case
    {
        double value;
        const char* format;
        const char* expected;
    };
    // Without a format, trailing zeros and a bare decimal point are dropped, and 1e-7 is too small
    // for the digits kept, so it becomes "0". An explicit format is taken literally: "%.3f" keeps
    // "2.500".
    for (Case c : std::vector<Case>{{3.0, nullptr, "3"},
                                    {0.25, nullptr, "0.25"},
                                    {1e-7, nullptr, "0"},
                                    {-2.5, nullptr, "-2.5"},
                                    {1234567.0, nullptr, "1234567"},
                                    {2.5, "%.3f", "2.500"}}) {
        HLDataBase db;
        db.SetDouble("v", c.value, c.format);
        EXPECT_EQ(db.GetString("v"), c.expected);
    }
    HLDataBase db;
    // If the stored text already reads as the same number, it stays untouched, so "3.000" is not
    // rewritten as "3". Storing 1.25 over "1.50" changes the number and therefore the text.
    db.SetString("v", "3.000");
    db.SetDouble("v", 3.0);
    EXPECT_EQ(db.GetString("v"), "3.000");
    db.SetString("v", "1.50");
    db.SetDouble("v", 1.5);
    EXPECT_EQ(db.GetString("v"), "1.50");
    db.SetDouble("v", 1.25);
    EXPECT_EQ(db.GetString("v"), "1.25");
}

TEST(HLDataBase, GetOrSetStoresDefaultsOnlyWhenAsked)
{
    HLDataBase db;
    // The caller gets the default either way; the last argument decides whether it is also written
    // to the store.
    EXPECT_EQ(db.GetOrSetInt("grid", 17, false), 17);
    EXPECT_FALSE(db.Contains("grid"));
    EXPECT_EQ(db.GetOrSetInt("grid", 17, true), 17);
    EXPECT_EQ(db.GetString("grid"), "17");
    // A stored value wins over a new default, so 33 is ignored and 17 comes back.
    EXPECT_EQ(db.GetOrSetInt("grid", 33, true), 17);
    EXPECT_DOUBLE_EQ(db.GetOrSetDouble("gamma", 2.2, true), 2.2);
    EXPECT_EQ(db.GetString("gamma"), "2.2");
    EXPECT_TRUE(db.GetOrSetBool("on", true, true));
    EXPECT_EQ(db.GetString("on"), "true");
    EXPECT_EQ(db.GetOrSetLong("long", -3, true), -3);
    EXPECT_EQ(db.GetOrSetString("name", "x", true), "x");
    db.SetString("name", "y");
    EXPECT_EQ(db.GetOrSetString("name", "x", true), "y");
}

TEST(HLDataBase, PositionalAccessChecksIndices)
{
    HLDataBase db;
    // The second insertion at 0 pushes "b" to index 1. Index 2 then equals the count, which is
    // allowed and appends.
    db.InsertAt(0, "b", "2");
    db.InsertAt(0, "a", "1");
    db.InsertAt(2, "c", "3");
    EXPECT_EQ(DataBaseTestKeys(db), (std::vector<HLString>{"a", "b", "c"}));
    // Insertion accepts an index up to and including the count, so with three entries 4 is too
    // large. Reading and removing need an existing entry and already fail at 3.
    EXPECT_EQ(ErrorCode([](HLDataBase& d) { d.InsertAt(4, "x", "y"); }, db), IndexError);
    EXPECT_EQ(ErrorCode([](HLDataBase& d) { d.GetKeyAt(3); }, db), IndexError);
    EXPECT_EQ(ErrorCode([](HLDataBase& d) { d.SetValueAt(-1, "v"); }, db), IndexError);
    EXPECT_EQ(ErrorCode([](HLDataBase& d) { d.RemoveAt(3); }, db), IndexError);
    // Renaming keeps the position. Keys are compared case-sensitively, so the old "b" is no longer
    // found.
    db.SetKeyAt(1, "B");
    db.SetValueAt(1, "two");
    EXPECT_EQ(db.IndexOf("B"), 1);
    EXPECT_EQ(db.IndexOf("b"), -1);
    EXPECT_EQ(db.IndexOfValue("two"), 1);
    EXPECT_EQ(db.IndexOfValue("none"), -1);
    // "c" gets its id before "a" does, yet the search returns 0: it goes by position, not by the
    // time an entry was filled. Once "a" is removed, "c" is at index 1.
    db.SetString("c/id", "7");
    db.SetString("a/id", "7");
    EXPECT_EQ(db.IndexOfSubValue("id", "7"), 0);
    EXPECT_EQ(db.IndexOfSubValue("id", "8"), -1);
    db.RemoveAt(0);
    EXPECT_EQ(db.IndexOfSubValue("id", "7"), 1);

    // The info block is kept apart from the entries: it does not add to the count and survives
    // Clear.
    db.SetInfo("Version", "2");
    db.Clear();
    EXPECT_EQ(db.GetCount(), 0);
    EXPECT_EQ(db.GetInfo("Version"), "2");
}

TEST(HLDataBase, SubDataBasesAreCountedReferences)
{
    HLDataBase db;
    // A new database starts with one reference, owned by its creator. Passing false makes the
    // entry take a reference of its own, hence 2.
    auto* sub = new HLDataBase;
    sub->SetString("k", "v");
    db.SetSubDataBase("a/b", sub, false);
    EXPECT_EQ(sub->GetRefCount(), 2);
    EXPECT_EQ(db.FindSubDataBase("a/b"), sub);
    EXPECT_EQ(db.GetString("a/b/k"), "v");
    // Setting the sub-database that is already there must leave the count balanced at 2.
    db.SetSubDataBase("a/b", sub, false);
    EXPECT_EQ(sub->GetRefCount(), 2);
    // Null drops the entry's reference and detaches the sub-database, but the entry "b" itself
    // remains.
    db.SetSubDataBase("a/b", nullptr, false);
    EXPECT_EQ(sub->GetRefCount(), 1);
    EXPECT_EQ(db.FindSubDataBase("a/b"), nullptr);
    EXPECT_TRUE(db.Contains("a/b"));

    // Passing true hands over the creator's reference, so this test must not release sub
    // afterwards. The level that entry "a" held before, with "b" in it, is replaced.
    db.SetSubDataBaseAt(0, sub, true);  // adopted: the entry now holds the only reference
    EXPECT_EQ(sub->GetRefCount(), 1);
    EXPECT_EQ(db.GetString("a/k"), "v");

    HLDataBase* created = db.GetSubDataBase("new/path", true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetCount(), 0);
    // A second request returns the existing level instead of replacing it.
    EXPECT_EQ(db.GetSubDataBase("new/path", true), created);
    EXPECT_EQ(db.GetSubDataBase("other", false), nullptr);
    EXPECT_FALSE(db.Contains("other"));

    auto* refused = new HLDataBase;
    // Ownership passes only if the insertion succeeds, so after the exception the caller still has
    // to release the object.
    EXPECT_THROW(db.InsertAt(99, "x", "y", refused, true), HLError);
    EXPECT_EQ(refused->GetRefCount(), 1);  // still the caller's
    refused->Release();
}

TEST(HLDataBase, CopiesAreDeepAndOneForOne)
{
    HLDataBase db;
    // Two equal keys and a key containing a slash show that entries are copied by position.
    // Copying them by path would fold both "a" entries into one and split "p/q" into two levels.
    db.InsertAt(0, "a", "1");
    db.InsertAt(1, "a", "2");
    db.InsertAt(2, "p/q", "slash");
    db.SetSubDataBaseAt(0, new HLDataBase, true);
    db.SetSubDataBaseAt(1, new HLDataBase, true);
    db.GetSubDataBaseAt(0)->SetString("x", "first");
    db.GetSubDataBaseAt(1)->SetString("y", "second");
    db.GetSubDataBaseAt(1)->SetInfo("note", "sub info");
    db.SetInfo("Version", "2");
    db.SetLineEnd("\n");

    // The copy constructor takes the entries and their levels but leaves out info blocks at both
    // depths and the line end. Assignment, tested below, does take the info blocks.
    HLDataBase copy(db);
    EXPECT_EQ(DataBaseTestKeys(copy), (std::vector<HLString>{"a", "a", "p/q"}));
    ASSERT_NE(copy.GetSubDataBaseAt(1), nullptr);
    EXPECT_NE(copy.GetSubDataBaseAt(0), db.GetSubDataBaseAt(0));
    EXPECT_EQ(copy.GetSubDataBaseAt(0)->GetString("x"), "first");
    EXPECT_EQ(copy.GetSubDataBaseAt(0)->GetCount(), 1);
    EXPECT_EQ(copy.GetSubDataBaseAt(1)->GetString("y"), "second");
    EXPECT_EQ(copy.GetValueAt(2), "slash");
    EXPECT_EQ(copy.GetInfoDataBase(), nullptr);
    EXPECT_EQ(copy.GetSubDataBaseAt(1)->GetInfoDataBase(), nullptr);
    EXPECT_TRUE(copy.GetLineEnd().IsEmpty());
    EXPECT_EQ(copy.GetRefCount(), 1);
    // Writing to the copy must not show in the source, which proves that the levels were
    // duplicated and not shared.
    copy.GetSubDataBaseAt(0)->SetString("x", "changed");
    EXPECT_EQ(db.GetSubDataBaseAt(0)->GetString("x"), "first");

    HLDataBase assigned;
    assigned.SetLineEnd("\r");
    assigned.SetString("old", "gone");
    // Assignment replaces the old entries and duplicates the info block, while the target keeps
    // its own line end.
    assigned = db;
    EXPECT_EQ(DataBaseTestKeys(assigned), (std::vector<HLString>{"a", "a", "p/q"}));
    EXPECT_EQ(assigned.GetInfo("Version"), "2");
    EXPECT_NE(assigned.GetInfoDataBase(), db.GetInfoDataBase());
    EXPECT_EQ(assigned.GetSubDataBaseAt(1)->GetInfo("note"), "sub info");
    EXPECT_EQ(assigned.GetLineEnd(), "\r");
}

TEST(HLDataBase, AssignmentKeepsOrCopiesTheInfoBlock)
{
    HLDataBase withInfo;
    withInfo.SetInfo("Version", "3");
    HLDataBase target;
    target.SetString("k", "v");
    // The source has an info block but no entries, so the target loses "k" and gains the version.
    target = withInfo;
    EXPECT_EQ(target.GetCount(), 0);
    EXPECT_EQ(target.GetInfo("Version"), "3");

    HLDataBase plain;
    plain.SetString("n", "1");
    // A source without an info block leaves the target's block in place, so version 3 survives
    // while the entries are replaced.
    target = plain;
    EXPECT_EQ(target.GetInfo("Version"), "3");
    EXPECT_EQ(target.GetString("n"), "1");

    HLDataBase& self = target;
    // Clearing the target before copying would lose "n" here.
    target = self;
    EXPECT_EQ(target.GetString("n"), "1");

    // Assigning a database its own sub-database must not free what it copies.
    HLDataBase tree;
    tree.SetString("outer/inner/leaf", "x");
    tree = *tree.FindSubDataBase("outer");
    // The former contents of "outer" are now the top level, with "inner" as the single entry.
    EXPECT_EQ(tree.GetString("inner/leaf"), "x");
    EXPECT_EQ(tree.GetCount(), 1);
}

TEST(HLDataBase, MergeByPathOrByAppending)
{
    HLDataBase other;
    other.SetString("a", "1");
    other.SetString("s/x", "2");
    other.SetInfo("Version", "2");

    HLDataBase db;
    db.SetString("a", "old");
    db.SetString("s/y", "3");
    // With both flags false, entries are merged by path and the info block is left out: "a" is
    // overwritten, and "s" ends up with both "y" and "x".
    db.Merge(&other, false, false);
    EXPECT_EQ(DataBaseTestKeys(db), (std::vector<HLString>{"a", "s"}));
    EXPECT_EQ(db.GetString("a"), "1");
    EXPECT_EQ(db.GetString("s/x"), "2");
    EXPECT_EQ(db.GetString("s/y"), "3");
    EXPECT_EQ(db.GetInfoDataBase(), nullptr);

    // The first flag appends entries even if their keys exist; the second brings the info block
    // along. Levels are still matched by key: the first "s" held "y" and "x" and gets another "x",
    // making 3, while the appended "s" at index 3 stays without a level.
    db.Merge(&other, true, true);
    EXPECT_EQ(DataBaseTestKeys(db), (std::vector<HLString>{"a", "s", "a", "s"}));
    EXPECT_EQ(db.GetSubDataBaseAt(3), nullptr);  // the sub-database merged into the first "s"
    EXPECT_EQ(db.GetSubDataBaseAt(1)->GetCount(), 3);
    EXPECT_EQ(db.GetInfo("Version"), "2");
    EXPECT_NE(db.GetInfoDataBase(), other.GetInfoDataBase());

    db.Merge(nullptr, true, true);
    EXPECT_EQ(db.GetCount(), 4);
    // Appending a database to itself must stop at the four entries present at the start; walking
    // on into the new ones would never end.
    db.Merge(&db, true, false);
    EXPECT_EQ(db.GetCount(), 8);
}

TEST(HLDataBase, EqualsByKeyOrByPosition)
{
    HLDataBase a, b;
    a.SetString("x", "1");
    a.SetString("y", "");
    b.SetString("y", "");
    b.SetString("x", "1");
    // With false, entries are matched by key and their order is irrelevant; with true, they are
    // compared position by position.
    EXPECT_TRUE(a.Equals(&b, false));
    EXPECT_FALSE(a.Equals(&b, true));

    HLDataBase c;
    c.SetString("x", "1");
    c.SetString("z", "9");
    // A key missing in the other compares as an empty value without sub-database.
    EXPECT_TRUE(a.Equals(&c, false));
    // The comparison is not symmetric. The "y" of a is empty, which equals its absence in c, but
    // the "z" of c holds "9" and finds nothing to match in a.
    EXPECT_FALSE(c.Equals(&a, false));

    // Both start as equal copies of a, so the results below depend only on the level added under
    // "x", which is compared as well.
    HLDataBase e = a, f = a;
    e.SetString("x/sub", "1");
    EXPECT_FALSE(e.Equals(&f, false));
    f.SetString("x/sub", "1");
    EXPECT_TRUE(e.Equals(&f, false));
    f.SetString("x/sub", "2");
    EXPECT_FALSE(e.Equals(&f, true));
    HLDataBase empty1, empty2;
    // An empty database has no key that could mismatch, yet it is unequal to one with two entries.
    EXPECT_FALSE(empty1.Equals(&a, false));
    EXPECT_TRUE(empty1.Equals(&empty2, true));
    EXPECT_FALSE(a.Equals(nullptr, false));
}

TEST(HLDataBase, SubtractRemovesWhatTheOtherHoldsIdentically)
{
    HLDataBase db;
    db.SetString("keep", "1");
    db.SetString("same", "2");
    db.SetString("tree/a", "x");
    db.SetString("tree/b", "y");
    db.SetString("gone/a", "x");

    HLDataBase other;
    other.SetString("same", "2");
    other.SetString("keep", "different");
    other.SetString("tree/a", "x");
    other.SetString("gone/a", "x");

    // A non-null second argument turns the call into a dry run that reports whether the other's
    // keys are present. The differing value of "keep" does not count against it.
    bool subset = false;
    EXPECT_TRUE(db.Subtract(&other, &subset));
    EXPECT_TRUE(subset);
    EXPECT_EQ(db.GetCount(), 4);  // a dry run removes nothing

    // "same" goes because the value matches too, while "keep" stays because its value differs.
    // "tree" loses "a" and keeps "b"; "gone" loses its last entry and disappears with it.
    EXPECT_TRUE(db.Subtract(&other, nullptr));
    EXPECT_EQ(DataBaseTestKeys(db), (std::vector<HLString>{"keep", "tree"}));
    EXPECT_EQ(DataBaseTestKeys(*db.FindSubDataBase("tree")), (std::vector<HLString>{"b"}));

    HLDataBase extra;
    extra.SetString("unknown", "1");
    // Set to true beforehand, so that false proves the call wrote it.
    subset = true;
    EXPECT_TRUE(db.Subtract(&extra, &subset));
    EXPECT_FALSE(subset);
    EXPECT_EQ(db.GetCount(), 2);

    // A key missing one level down also counts, and the matching "keep" that follows must not turn
    // the answer back to true.
    HLDataBase deepExtra;
    deepExtra.SetString("tree/zz", "1");
    deepExtra.SetString("keep", "1");
    EXPECT_FALSE(db.Contains("tree/zz"));
    subset = true;
    EXPECT_TRUE(db.Subtract(&deepExtra, &subset));
    EXPECT_FALSE(subset);

    HLDataBase all = db;
    // The result tells whether entries are left: false goes with the emptied store.
    EXPECT_FALSE(db.Subtract(&all, nullptr));
    EXPECT_EQ(db.GetCount(), 0);

    try {
        db.Subtract(nullptr, nullptr);
        FAIL() << "no error";
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), ArgErr);
        EXPECT_EQ(e.GetLine(), 457);
    }
}

TEST(HLDataBase, SortByKeyIsNumericThenBytewise)
{
    HLDataBase db;
    // Keys are ordered by numeric value first, and text without a number counts as 0. That gives
    // -1, then "a" and "b" tied at 0 and settled by their bytes, then 9 and 10.
    for (const char* key : {"10", "9", "b", "a", "-1"})
        db.InsertAt(db.GetCount(), key, HLString("v") + key);
    // Gives one entry a level, to check that it moves along with its key.
    db.SetString("9/sub", "moved");
    db.SortByKey();
    EXPECT_EQ(DataBaseTestKeys(db), (std::vector<HLString>{"-1", "a", "b", "9", "10"}));
    EXPECT_EQ(db.GetString("a"), "va");
    EXPECT_EQ(db.GetString("9/sub"), "moved");

    // An ordered level is left exactly as it is, equal keys included.
    HLDataBase ordered;
    ordered.InsertAt(0, "a", "first");
    ordered.InsertAt(1, "a", "second");
    ordered.InsertAt(2, "b", "");
    ordered.SortByKey();
    EXPECT_EQ(ordered.GetValueAt(0), "first");
    EXPECT_EQ(ordered.GetValueAt(1), "second");

    HLDataBase many;
    // 73 and 200 share no factor, so the keys are the numbers 0 to 199 once each in scrambled
    // order. After sorting, the key at position i must be i; a bytewise order would put "10"
    // before "2".
    for (int32_t i = 0; i < 200; ++i)
        many.SetInt(HLString().Format("%d", (i * 73) % 200), i);
    many.SortByKey();
    for (int32_t i = 0; i < 200; ++i)
        ASSERT_EQ(many.GetKeyAt(i).ToLong(), i);
}

TEST(HLDataBase, SortBySubDataBaseKey)
{
    HLDataBase db;
    db.SetString("p1/Name", "Magenta");
    db.SetString("p2", "no sub");
    db.SetString("p3/Name", "Cyan");
    db.SetString("p4/Other", "none");
    // A missing level and a missing "Name" both compare as empty, so "p2" and "p4" come first in
    // their old order, followed by Cyan and Magenta.
    db.SortBySubDataBaseKey("Name");
    EXPECT_EQ(DataBaseTestKeys(db), (std::vector<HLString>{"p2", "p4", "p3", "p1"}));
}
