/*
 * Checks how HLReport lays out its record and what its access methods give back. Single values
 * live under "_Values" with escaped keys, while lists are sub-databases whose entries have numbers
 * as keys. The cases go from single values and counters through lists and stored databases to
 * merging reports and copying the whole record in and out. Several of them look at the record
 * directly, so the layout itself is under test and not only the access methods.
 */
#include "HLTools/HLReport.h"

#include <gtest/gtest.h>

#include "HLCore/HLError.h"
#include "HLTestSupport.h"

TEST(HLReport, SingleValueKeysWithSlashStayOneEntry)
{
    HLReport report;
    EXPECT_EQ(report.GetClassName(), HLString("HLReport"));
    EXPECT_FALSE(report.HasValue("a/b"));
    EXPECT_EQ(report.GetValue("a/b", "none"), "none");
    report.SetValue("a/b", "x");
    report.SetValue("Pages", "3");
    const HLDataBase* values = report.GetRecord().FindSubDataBase("_Values");
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->GetCount(), 2);
    // The slash is stored escaped, so "a/b" is one key and not a path to "b" inside "a".
    // GetSingleValueKeyAt gives the key back without the escape.
    EXPECT_EQ(values->GetKeyAt(0), "a\\/b");
    EXPECT_EQ(values->GetSubDataBaseAt(0), nullptr);
    EXPECT_TRUE(report.HasValue("a/b"));
    EXPECT_FALSE(report.HasValue("a"));
    EXPECT_EQ(report.GetValue("a/b"), "x");
    EXPECT_EQ(report.GetSingleValueCount(), 2);
    EXPECT_EQ(report.GetSingleValueKeyAt(0), "a/b");
    EXPECT_EQ(report.GetSingleValueAt(1), "3");
    // With two values the valid positions are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(Raised([&] { report.GetSingleValueAt(2); }).GetCode(), IndexError);
    // The text form reads back to the same single value.
    HLDataBase copy;
    copy.FromText(report.GetRecord().ToText());
    HLReport again;
    again.SetDataBase(&copy);
    EXPECT_EQ(again.GetValue("a/b"), "x");
}

TEST(HLReport, PositionalAccessWithoutSingleValuesIsAnIndexError)
{
    HLReport report;
    EXPECT_EQ(report.GetSingleValueCount(), 0);
    // A list entry is not a single value: the single value count stays 0, and even position 0
    // raises.
    report.AddValue("Fonts", "F1");
    EXPECT_EQ(Raised([&] { report.GetSingleValueKeyAt(0); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { report.GetSingleValueAt(0); }).GetCode(), IndexError);
}

TEST(HLReport, IncrementCountsFromZeroForMissingOrNonNumericValues)
{
    HLReport report;
    // A missing value counts as 0, so the first call stores "1" and the second "2". The text "abc"
    // also counts as 0 and is overwritten with "1".
    report.IncrementValue("n/a");
    EXPECT_EQ(report.GetValue("n/a"), "1");
    report.IncrementValue("n/a");
    EXPECT_EQ(report.GetValue("n/a"), "2");
    report.SetValue("word", "abc");
    report.IncrementValue("word");
    EXPECT_EQ(report.GetValue("word"), "1");
    EXPECT_EQ(report.GetSingleValueCount(), 2);
}

TEST(HLReport, ListsNameEntriesByCountAndSkipDuplicates)
{
    HLReport report;
    report.AddValue("Fonts", "0");
    // The same text again is skipped unless the third argument is true, as it is for "Dup" below.
    report.AddValue("Fonts", "0");
    ASSERT_EQ(report.GetValueCount("Fonts"), 1);
    EXPECT_EQ(report.GetValueList("Fonts")->GetKeyAt(0), "0");
    report.AddValue("Dup", "0", true);
    report.AddValue("Dup", "0", true);
    ASSERT_EQ(report.GetValueCount("Dup"), 2);
    EXPECT_EQ(report.GetValueList("Dup")->GetKeyAt(0), "0");
    EXPECT_EQ(report.GetValueList("Dup")->GetKeyAt(1), "1");

    // After removing "0" of {0, 1} the count is 1, "1" exists, so the next entry is "2".
    report.RemoveValueAt("Dup", 0);
    report.AddValue("Dup", "z");
    const HLDataBase* dup = report.GetValueList("Dup");
    ASSERT_EQ(dup->GetCount(), 2);
    EXPECT_EQ(dup->GetKeyAt(0), "1");
    EXPECT_EQ(dup->GetKeyAt(1), "2");
    // Positions and keys differ after a removal: position 1 holds the entry with key "2".
    EXPECT_EQ(report.GetValueAt("Dup", 1), "z");
    EXPECT_EQ(Raised([&] { report.GetValueAt("Dup", 2); }).GetCode(), IndexError);

    // A "/" in a list key makes nested levels.
    report.AddValue("Pages/Fonts", "F1");
    // Keys of lists are not escaped, unlike those of single values, so the entry can be reached by
    // a path.
    EXPECT_EQ(report.GetRecord().GetString("Pages/Fonts/0"), "F1");
    EXPECT_EQ(report.GetValueAt("Pages/Fonts", 0), "F1");
}

TEST(HLReport, MissingListsGiveDefaults)
{
    HLReport report;
    EXPECT_EQ(report.GetValueCount("None"), 0);
    // A missing list gives empty text for any position, whereas a position past the end of an
    // existing list raises IndexError.
    EXPECT_EQ(report.GetValueAt("None", 5), "");
    EXPECT_EQ(report.GetValueDataBaseAt("None", 0), nullptr);
    EXPECT_EQ(report.GetValueList("None"), nullptr);
    report.RemoveValueAt("None", 0);
    // None of the calls above may create the list they ask for, so the record is still empty.
    EXPECT_EQ(report.GetRecord().GetCount(), 0);
}

TEST(HLReport, DatabasesAreStoredAsCopies)
{
    HLReport report;
    HLDataBase entry;
    entry.SetString("Name", "Gold");
    report.AddDataBase("Spots", entry);
    report.AddDataBase("Spots", entry);  // no duplicate test for databases
    report.AddValue("Spots", "text");
    // Changed only after it was added, to show that the stored entries do not follow the caller's
    // object.
    entry.SetString("Name", "changed");
    ASSERT_EQ(report.GetValueCount("Spots"), 3);
    HLDataBase* stored = report.GetValueDataBaseAt("Spots", 1);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, &entry);
    EXPECT_EQ(stored->GetString("Name"), "Gold");
    // Entry 2 is the plain text, which has no database to return.
    EXPECT_EQ(report.GetValueDataBaseAt("Spots", 2), nullptr);
    EXPECT_EQ(report.GetValueList("Spots")->GetKeyAt(2), "2");
}

TEST(HLReport, MergeTakesValuesUnderThePrefixWithoutRepeats)
{
    HLReport other;
    other.SetValue("Pages", "3");
    other.SetValue("a/b", "x");
    other.AddValue("Fonts", "F1");
    other.AddValue("Fonts", "F2");
    HLDataBase entry;
    entry.SetString("k", "v");
    other.AddDataBase("Objects", entry);

    HLReport report;
    // "F2" is already there before the merge, so it keeps position 0 and only "F1" is added behind
    // it.
    report.AddValue("PDF.Fonts", "F2");
    report.Merge(&other, "PDF.");
    // A null source is accepted and adds nothing.
    report.Merge(nullptr, "X.");
    // The prefix is put directly before the key, without a separator of its own, and "PDF.a/b"
    // remains a single value.
    EXPECT_EQ(report.GetValue("PDF.Pages"), "3");
    EXPECT_EQ(report.GetValue("PDF.a/b"), "x");
    ASSERT_EQ(report.GetValueCount("PDF.Fonts"), 2);
    EXPECT_EQ(report.GetValueAt("PDF.Fonts", 0), "F2");
    EXPECT_EQ(report.GetValueAt("PDF.Fonts", 1), "F1");
    // A database entry merges as its (empty) value text.
    ASSERT_EQ(report.GetValueCount("PDF.Objects"), 1);
    EXPECT_EQ(report.GetValueAt("PDF.Objects", 0), "");
    EXPECT_EQ(report.GetValueDataBaseAt("PDF.Objects", 0), nullptr);

    // Merging the same report again finds both fonts present and adds neither.
    report.Merge(&other, "PDF.");
    EXPECT_EQ(report.GetValueCount("PDF.Fonts"), 2);
    // Source and target are the same report here, so the record gains entries from its own
    // content; the list copied under "Self." still has just two.
    report.Merge(&report, "Self.");
    EXPECT_EQ(report.GetValue("Self.PDF.Pages"), "3");
    EXPECT_EQ(report.GetValueCount("Self.PDF.Fonts"), 2);
}

TEST(HLReport, WholeRecordCopiesInAndOut)
{
    HLReport report;
    report.SetValue("Pages", "2");
    report.AddValue("Fonts", "F1");
    HLDataBase out;
    out.SetString("stale", "1");
    // The target's former content is replaced, not added to.
    report.GetDataBase(out);
    EXPECT_FALSE(out.Contains("stale"));
    EXPECT_EQ(out.GetString("Fonts/0"), "F1");
    // Editing the copy must not reach the report, which still answers "F1".
    out.SetString("Fonts/0", "F9");
    EXPECT_EQ(report.GetValueAt("Fonts", 0), "F1");

    HLReport copy;
    copy.SetDataBase(&out);
    EXPECT_EQ(copy.GetValue("Pages"), "2");
    EXPECT_EQ(copy.GetValueAt("Fonts", 0), "F9");
    // A null database empties the report.
    copy.SetDataBase(nullptr);
    EXPECT_EQ(copy.GetRecord().GetCount(), 0);
    report.Clear();
    EXPECT_FALSE(report.HasValue("Pages"));
}
