/*
 * Tests the output condition records, the list that owns references to them, the process-wide list
 * and the loading of records from a text file. Reference counts are checked throughout, because a
 * list entry can either add a reference or take over the caller's. The loading tests redirect the
 * current and the resource folder to scratch folders, so that it is known which file Load finds.
 * Load adds to what the list already holds.
 */
#include <gtest/gtest.h>

#include "HLColor/HLOutputConditions.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"

#include <filesystem>

namespace {

// The pointer adopts the reference the new object is born with, so a record returned from here has
// a count of 1 and each list that shares it adds one.
HLObjectPtr<HLOutputCondition> OutputConditionRecord(const char* profile, const char* description, const char* id)
{
    HLObjectPtr<HLOutputCondition> condition(new HLOutputCondition(), true);
    condition->SetProfile(profile);
    condition->SetProfileDescription(description);
    condition->SetOutputConditionIdentifier(id);
    return condition;
}

// Points the current folder and the application resource folder at two folders of a scratch
// folder for the scope of a test, and puts both back afterwards.
class OutputConditionsFolders
{
public:
    // The old current folder is saved in the initialiser, before the body changes it; the
    // destructor depends on that value.
    OutputConditionsFolders() : previous_(std::filesystem::current_path())
    {
        std::filesystem::create_directories(scratch.Path("current"));
        std::filesystem::create_directories(scratch.Path("resources"));
        std::filesystem::current_path(scratch.Path("current"));
        // The override is a folder below the program's own.
        const std::filesystem::path relative = std::filesystem::relative(scratch.Path("resources"), TestBinFolder());
        HLFileSpec::SetFolderOverride(HLApplicationResourceFolder, relative.string().c_str());
    }
    // The body runs before the member scratch is destroyed, so the process has left the scratch
    // folder by the time that object goes; some platforms refuse to remove a folder that is
    // current.
    ~OutputConditionsFolders()
    {
        HLFileSpec::SetFolderOverride(HLApplicationResourceFolder, HLString());
        std::filesystem::current_path(previous_);
    }
    // A copy would restore the folders a second time, when its own scope ends, so copying is ruled
    // out.
    OutputConditionsFolders(const OutputConditionsFolders&) = delete;
    OutputConditionsFolders& operator=(const OutputConditionsFolders&) = delete;

    HLScratchFolder scratch;

private:
    std::filesystem::path previous_;
};

// Three entries for the loader: one with all six known keys and an unknown one, one without a
// braced block, and one with a single key. Loading it therefore yields two records. The value with
// a comma and a space must arrive whole.
const char* kConditionsFile =
    "first = x\n"
    "{\n"
    "\tProfile = Coated.icc\n"
    "\tProfileDescription = Coated FOGRA39\n"
    "\tOutputConditionIdentifier = FOGRA39\n"
    "\tOutputCondition = Offset, coated paper\n"
    "\tInfo = ISO 12647-2\n"
    "\tPDFXRegistryName = http://www.color.org\n"
    "\tOther = ignored\n"
    "}\n"
    "lonely = no sub-database\n"
    "second = y\n"
    "{\n"
    "\tProfileDescription = Uncoated\n"
    "}\n";

}  // namespace

TEST(HLOutputConditions, RecordFieldsAreIndependent)
{
    HLOutputCondition condition;
    EXPECT_TRUE(condition.GetProfile().IsEmpty());
    EXPECT_TRUE(condition.GetPDFXRegistryName().IsEmpty());
    condition.SetProfile("a.icc");
    condition.SetProfileDescription("A");
    condition.SetOutputConditionIdentifier("ID");
    condition.SetOutputCondition("Offset");
    condition.SetInfo("more");
    condition.SetPDFXRegistryName("http://www.color.org");
    EXPECT_EQ(condition.GetProfile(), "a.icc");
    EXPECT_EQ(condition.GetProfileDescription(), "A");
    EXPECT_EQ(condition.GetOutputConditionIdentifier(), "ID");
    EXPECT_EQ(condition.GetOutputCondition(), "Offset");
    EXPECT_EQ(condition.GetInfo(), "more");
    EXPECT_EQ(condition.GetPDFXRegistryName(), "http://www.color.org");
    // The record reports the base class's name, and the test holds it to that.
    EXPECT_STREQ(condition.GetClassName(), "HLObject");
}

TEST(HLOutputConditions, FindIsExactAndTakesTheFirst)
{
    HLOutputConditionList list;
    // Both records share a description but differ in profile, so the search by description shows
    // the order of preference and the search by profile still reaches the second.
    HLObjectPtr<HLOutputCondition> first = OutputConditionRecord("one.icc", "Coated", "C1");
    HLObjectPtr<HLOutputCondition> second = OutputConditionRecord("two.icc", "Coated", "C2");
    list.Add(first.GetPtr(), false);
    list.Add(second.GetPtr(), false);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.FindByProfileDescription("Coated"), first.GetPtr());
    // Case and trailing blanks count in the comparison, and a description is not found by the
    // search for profiles.
    EXPECT_EQ(list.FindByProfileDescription("coated"), nullptr);
    EXPECT_EQ(list.FindByProfileDescription("Coated "), nullptr);
    EXPECT_EQ(list.FindByProfile("two.icc"), second.GetPtr());
    EXPECT_EQ(list.FindByProfile("Coated"), nullptr);
    // Lookups lend the record: no reference for the caller.
    EXPECT_EQ(first->GetRefCount(), 2);
}

TEST(HLOutputConditions, ReferencesAndErrors)
{
    HLObjectPtr<HLOutputCondition> kept = OutputConditionRecord("k.icc", "Kept", "K");
    {
        HLOutputConditionList list;
        // With false the list takes a reference of its own, raising the count from 1 to 2; with
        // true, as for the new record below, it takes over the one the caller had.
        list.Add(kept.GetPtr(), false);
        EXPECT_EQ(kept->GetRefCount(), 2);
        list.Add(new HLOutputCondition(), true);
        // Replacing releases the element replaced; adopting takes over the caller's reference.
        HLObjectPtr<HLOutputCondition> other = OutputConditionRecord("o.icc", "Other", "O");
        list.SetAt(0, other.GetPtr(), false);
        EXPECT_EQ(kept->GetRefCount(), 1);
        EXPECT_EQ(other->GetRefCount(), 2);
        // Putting the first record back reverses both counts: other falls from 2 to 1 and kept is
        // shared again.
        list.SetAt(0, kept.GetPtr(), false);
        EXPECT_EQ(other->GetRefCount(), 1);
        EXPECT_EQ(list.GetAt(0), kept.GetPtr());

        // A null record is refused whether it is to be shared or adopted, and with two elements
        // the index 2 is already out of range.
        EXPECT_EQ(Raised([&] { list.Add(nullptr, false); }).GetCode(), ArgErr);
        EXPECT_EQ(Raised([&] { list.SetAt(0, nullptr, true); }).GetCode(), ArgErr);
        EXPECT_EQ(Raised([&] { list.GetAt(2); }).GetCode(), IndexError);
        EXPECT_EQ(Raised([&] { list.GetAt(-1); }).GetCode(), IndexError);
        EXPECT_EQ(Raised([&] { list.SetAt(2, other.GetPtr(), false); }).GetCode(), IndexError);
        // The refused SetAt took no reference, and none of the failed calls changed the length.
        EXPECT_EQ(other->GetRefCount(), 1);
        EXPECT_EQ(list.GetCount(), 2);
    }
    // The record a caller kept survives the list.
    EXPECT_EQ(kept->GetRefCount(), 1);
    EXPECT_EQ(kept->GetProfileDescription(), "Kept");
}

TEST(HLOutputConditions, ProcessWideListIsRenewedAfterDeletion)
{
    // Starting with a deletion removes records that an earlier test in the same process may have
    // left in the shared list.
    HLDeleteOutputConditionList();
    HLOutputConditionList* list = HLGetOutputConditionList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(HLGetOutputConditionList(), list);
    {
        // A list made while the process-wide one exists stays a list of its own.
        HLOutputConditionList local;
        local.Add(new HLOutputCondition(), true);
        EXPECT_EQ(list->GetCount(), 0);
    }
    EXPECT_EQ(HLGetOutputConditionList(), list);
    HLObjectPtr<HLOutputCondition> kept = OutputConditionRecord("p.icc", "P", "PID");
    list->Add(kept.GetPtr(), false);
    // Deletion releases the list's reference, so kept falls back to 1. The pointer list is
    // dangling from here on; only renewed may be used.
    HLDeleteOutputConditionList();
    EXPECT_EQ(kept->GetRefCount(), 1);
    HLOutputConditionList* renewed = HLGetOutputConditionList();
    ASSERT_NE(renewed, nullptr);
    // The new list is recognised by being empty, not by its address, because an allocator may hand
    // out the same address again.
    EXPECT_EQ(renewed->GetCount(), 0);
    EXPECT_EQ(renewed->FindByProfileDescription("P"), nullptr);
    HLDeleteOutputConditionList();
}

TEST(HLOutputConditions, LoadPrefersTheCurrentFolderAndAppends)
{
    OutputConditionsFolders folders;
    // Only the resource folder has a file at this point, so the first Load has to fall back to it.
    folders.scratch.Write("resources/OutputConditions.txt", "only = here\n{\n\tProfileDescription = Resource\n}\n");
    HLOutputConditionList list;
    {
        CaptureDebugOutput capture;
        list.Load();
        // Load writes one line of debug output, which ends with the path it read.
        ASSERT_EQ(capture.lines.size(), 1u);
        // The override climbs from the program's folder to the scratch folder; the path read is
        // the one with those steps taken, whether or not the program lies in the same tree.
        const std::string read = std::filesystem::weakly_canonical(folders.scratch.Path("resources/OutputConditions.txt"));
        std::string line = capture.lines[0];
        // Strips the trailing newlines. If the line held nothing else, the search would return
        // npos, the addition would wrap to 0 and the whole string would be erased.
        line.erase(line.find_last_not_of('\n') + 1);
        EXPECT_TRUE(line.ends_with(" " + read)) << line << "\n" << read;
        EXPECT_EQ(line.find("/.."), std::string::npos) << line;
    }
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0)->GetProfileDescription(), "Resource");

    // Now both folders have a file. Had the resource file been read again, its record would appear
    // a second time and the count would be 2, not 3.
    folders.scratch.Write("current/OutputConditions.txt", kConditionsFile);
    list.Load();
    ASSERT_EQ(list.GetCount(), 3) << "the entry without sub-database adds nothing";
    const HLOutputCondition* coated = list.GetAt(1);
    EXPECT_EQ(coated->GetProfile(), "Coated.icc");
    EXPECT_EQ(coated->GetProfileDescription(), "Coated FOGRA39");
    EXPECT_EQ(coated->GetOutputConditionIdentifier(), "FOGRA39");
    EXPECT_EQ(coated->GetOutputCondition(), "Offset, coated paper");
    EXPECT_EQ(coated->GetInfo(), "ISO 12647-2");
    EXPECT_EQ(coated->GetPDFXRegistryName(), "http://www.color.org");
    const HLOutputCondition* uncoated = list.GetAt(2);
    EXPECT_EQ(uncoated->GetProfileDescription(), "Uncoated");
    // Keys absent from the entry leave their fields empty.
    EXPECT_TRUE(uncoated->GetProfile().IsEmpty());
    EXPECT_TRUE(uncoated->GetPDFXRegistryName().IsEmpty());
    EXPECT_EQ(coated->GetRefCount(), 1) << "the list holds the only reference";

    // Loading the same file again adds its two records once more, 3 + 2 = 5; duplicates are not
    // merged. The pointer coated stays usable while the list grows, because the list holds
    // references to separate objects.
    list.Load();
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.FindByProfileDescription("Coated FOGRA39"), coated) << "the first of two equal records";
}

TEST(HLOutputConditions, LoadWithoutAFileRaisesAndAddsNothing)
{
    OutputConditionsFolders folders;
    HLOutputConditionList list;
    list.Add(new HLOutputCondition(), true);
    const HLError missing = Raised([&] { list.Load(); });
    // The expected code is obtained by reading the absent file directly, so the test holds
    // whatever value the database uses for it.
    const HLError direct = Raised([] {
        HLDataBase file;
        file.ReadFile(HLFileSpec("OutputConditions.txt", HLApplicationResourceFolder));
    });
    EXPECT_NE(missing.GetCode(), 0);
    EXPECT_EQ(missing.GetCode(), direct.GetCode()) << "the database's own read error";
    // The record added beforehand is still there after the failed load.
    EXPECT_EQ(list.GetCount(), 1);

    HLOutputCondition condition;
    condition.SetProfile("kept.icc");
    // The null argument is refused before any change, so the profile survives; an empty database
    // is valid input and clears it.
    EXPECT_EQ(Raised([&] { condition.SetFromDataBase(nullptr); }).GetCode(), ArgErr);
    EXPECT_EQ(condition.GetProfile(), "kept.icc");
    HLDataBase empty;
    condition.SetFromDataBase(&empty);
    EXPECT_TRUE(condition.GetProfile().IsEmpty());
}
