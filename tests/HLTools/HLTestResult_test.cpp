/*
 * Checks the record behind HLTestResult, which keeps texts about the run at the top level and one
 * sub-database for each test under "Tests". Setters find a test by name or create it under the
 * next free number, while getters raise NotFound for a name that is unknown. Later cases attach
 * databases made by the caller, append the tests of one result to another, and pass a record
 * through its text form.
 */
#include "HLTools/HLTestResult.h"

#include <gtest/gtest.h>

#include "HLTestSupport.h"

TEST(HLTestResult, RunTextsLiveUnderTheirKeys)
{
    HLTestResult result;
    EXPECT_EQ(result.GetType(), "");
    result.SetType("Profile");
    result.SetName("Proof");
    result.SetDescription("Round trip");
    result.SetOutput("ok");
    EXPECT_EQ(result.GetDataBase().GetString("Type"), "Profile");
    EXPECT_EQ(result.GetName(), "Proof");
    EXPECT_EQ(result.GetDescription(), "Round trip");
    EXPECT_EQ(result.GetOutput(), "ok");
    EXPECT_EQ(result.GetTestCount(), 0);
    // With no tests at all, the run counts as successful.
    EXPECT_TRUE(result.AllSucceeded());
}

TEST(HLTestResult, SettersCreateNumberedTests)
{
    HLTestResult result;
    // No test has this name yet, so the setter creates entry "0" and writes both the name and the
    // success text.
    result.SetSuccess("Integrity", false);
    const HLDataBase& db = result.GetDataBase();
    EXPECT_EQ(db.GetString("Tests/0/Name"), "Integrity");
    EXPECT_EQ(db.GetString("Tests/0/Success"), "false");
    EXPECT_EQ(result.GetTestCount(), 1);
    EXPECT_FALSE(result.AllSucceeded());

    result.SetResultText("Gamut", "inside");
    result.SetErrorText("Only errors", "none");
    // "Gamut" exists by now, so this adds to entry 1 and the count stays at 3.
    result.SetShortName("Gamut", "G");
    EXPECT_EQ(result.GetTestCount(), 3);
    EXPECT_EQ(result.GetTestKey(1), "1");
    EXPECT_EQ(result.GetTestName(1), "Gamut");
    EXPECT_EQ(result.GetTestName(2), "Only errors");
    EXPECT_EQ(result.GetResultText("Gamut"), "inside");
    EXPECT_EQ(result.GetShortName("Gamut"), "G");
    // An existing test without this text gives an empty string; only an unknown test raises.
    EXPECT_EQ(result.GetErrorText("Gamut"), "");
    // A test without a success entry counts as successful; HasSuccess tells it apart from one that
    // was set.
    EXPECT_TRUE(result.GetSuccess("Only errors"));
    EXPECT_FALSE(result.HasSuccess("Only errors"));
    EXPECT_TRUE(result.HasSuccess("Integrity"));
    EXPECT_FALSE(result.GetSuccess("Integrity"));
    // Overwrites the only failure, so the run now succeeds although the other two tests never had
    // a success set.
    result.SetSuccess("Integrity", true);
    EXPECT_EQ(result.GetTestCount(), 3);
    EXPECT_TRUE(result.AllSucceeded());
    ExpectError([&] { result.GetTestName(3); }, IndexError, 358);
}

TEST(HLTestResult, MissingTestsRaiseNotFoundAndLeaveAnEmptyList)
{
    HLTestResult result;
    ExpectError([&] { result.GetTestName(0); }, NotFound, 103, "TestResult");
    ExpectError([&] { result.GetTestKey(0); }, NotFound, 161);
    EXPECT_FALSE(result.HasTest("Absent"));
    // After the lookups above, "Tests" exists but has no entries.
    EXPECT_NE(result.GetDataBase().FindSubDataBase("Tests"), nullptr);
    EXPECT_EQ(result.GetTestCount(), 0);
    ExpectError([&] { result.GetResultText("Absent"); }, NotFound, 220);
    ExpectError([&] { result.GetErrorText("Absent"); }, NotFound, 228);
    ExpectError([&] { result.GetShortName("Absent"); }, NotFound, 269);
    ExpectError([&] { result.GetSuccess("Absent"); }, NotFound, 204);
    EXPECT_FALSE(result.HasSuccess("Absent"));
    // Unlike the setters, the getters and HasSuccess do not create the test they were asked for.
    EXPECT_EQ(result.GetTestCount(), 0);

    // An entry without a sub-database has no test name.
    result.GetDataBase().SetString("Tests/plain", "x");
    ExpectError([&] { result.GetTestName(0); }, NotFound, 103);
}

TEST(HLTestResult, AttachedTestsAreFoundByKeyAndNewTestsDoNotTakeThemOver)
{
    HLTestResult result;
    HLDataBase* attached = new HLDataBase;
    attached->SetString("Success", "false");
    result.SetTest("A", attached, true);
    // A null database adds no entry, so the count below is 1.
    result.SetTest("B", nullptr, false);
    EXPECT_EQ(result.GetTest("A"), attached);
    // The attached database has no "Name", so it is found by its key, and the very same object
    // comes back, not a copy.
    EXPECT_EQ(result.FindTest("A", false), attached);
    EXPECT_FALSE(result.GetSuccess("A"));
    EXPECT_EQ(result.GetTestCount(), 1);
    EXPECT_EQ(result.GetTestKey(0), "A");

    // A test attached under the name "1" keeps its data when the next new test would get that
    // number as its key.
    HLTestResult numbered;
    HLDataBase* one = new HLDataBase;
    one->SetString("Name", "first");
    numbered.SetTest("1", one, true);
    numbered.SetResultText("New", "made");
    EXPECT_EQ(one->GetString("Name"), "first");
    // One entry exists, so the next number would be 1; that key is taken and the new test gets
    // "2".
    EXPECT_EQ(numbered.GetTestKey(1), "2");
    EXPECT_EQ(numbered.GetResultText("New"), "made");
    // The attached test is found by its "Name" here, and the text of the new test has not reached
    // it.
    EXPECT_EQ(numbered.GetResultText("first"), "");
    EXPECT_EQ(numbered.GetTest("first"), one);
}

TEST(HLTestResult, AppendedTestsContinueTheNumbering)
{
    HLTestResult three;
    three.SetSuccess("a", true);
    three.SetSuccess("b", true);
    three.SetSuccess("c", true);
    HLTestResult two;
    two.SetSuccess("d", false);
    two.SetResultText("e", "five");
    two.GetDataBase().SetString("Tests/plain", "skipped");
    three.AppendTests(two);
    // Three tests plus "d" and "e" make five: the plain entry has no sub-database and is left out.
    EXPECT_EQ(three.GetTestCount(), 5);
    EXPECT_EQ(three.GetTestKey(3), "3");
    EXPECT_EQ(three.GetTestKey(4), "4");
    EXPECT_EQ(three.GetDataBase().GetString("Tests/4/ResultText"), "five");
    EXPECT_FALSE(three.GetSuccess("d"));
    EXPECT_FALSE(three.AllSucceeded());
    // The copies are the record's own.
    two.SetResultText("e", "changed");
    EXPECT_EQ(three.GetResultText("e"), "five");

    HLTestResult empty;
    three.AppendTests(empty);
    EXPECT_EQ(three.GetTestCount(), 5);
    // Appending a result to itself must take just the five tests present at the start. They are
    // copied to keys 5 to 9, so the last one is "e" again.
    three.AppendTests(three);
    EXPECT_EQ(three.GetTestCount(), 10);
    EXPECT_EQ(three.GetDataBase().GetString("Tests/9/Name"), "e");
}

TEST(HLTestResult, RecordsSurviveTheTextForm)
{
    HLTestResult result;
    result.SetType("Check");
    result.SetSuccess("Header", false);
    // The quotes inside the text have to survive being written out and read back.
    result.SetErrorText("Header", "bad \"size\"");
    HLTestResult read;
    read.GetDataBase().FromText(result.GetDataBase().ToText());
    EXPECT_EQ(read.GetType(), "Check");
    EXPECT_EQ(read.GetTestName(0), "Header");
    EXPECT_FALSE(read.GetSuccess("Header"));
    EXPECT_EQ(read.GetErrorText("Header"), "bad \"size\"");
}
