/*
 * Checks the global settings store, a keyed database that is loaded from and saved to a text file
 * and is tied to plain global variables such as gDensityMode. Loading text sets those variables,
 * and listing or saving writes their present values. As store, variables and file location are
 * shared by the whole process, the fixture resets them for each test and points the location into
 * a scratch folder. Temporary files and the debug channel are covered as far as they depend on the
 * store.
 */
#include "HLIO/HLGlobalData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLScratchFolder.h"
#include "HLSystem/Platform/HLPlatform.h"
#include "HLTools/HLDebug.h"

namespace {

// Each test starts uninitialised with the built-in tuning values and a settings file in a
// scratch folder.
class HLGlobalData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HLFreeGlobalData();
        // These variables outlive a test, so a value such as the 0.8 loaded by one would otherwise
        // reach the next.
        gBrightenerSrc2DstFactor = 0.15;
        gDensityMode = 1;
        gSeparationDefaultFactor = 0.9;
        gInvColorFlags = 1;
        gInvColorDefaultRho = 0.7;
        gInvColorDefaultErrLimit = 0.1;
        // The location is process-wide as well. It is copied here and put back in TearDown, so
        // that later code does not use the scratch path.
        saved_ = *HLGetGlobalDataFileSpec();
        settings_ = scratch_.Path("prefs/HLGlobalData.txt");
        std::filesystem::create_directories(scratch_.Path("prefs"));
        *HLGetGlobalDataFileSpec() = HLFileSpec(settings_.c_str());
    }
    void TearDown() override
    {
        *HLGetGlobalDataFileSpec() = saved_;
        HLFreeGlobalData();
    }
    std::string Text() { return HLGetGlobalDataText().GetCString(); }

    HLScratchFolder scratch_;
    HLFileSpec saved_;
    std::string settings_;
};

}  // namespace

TEST_F(HLGlobalData, FreshStoreAnswersDefaultsAndListsTheTuningValues)
{
    // The last argument decides whether a default is stored when the key is missing. With true the
    // answer is also written to the store, so KeepTempFiles appears in the text while
    // ProfileCreator, asked with false, does not.
    EXPECT_FALSE(HLGetGlobalBool("KeepTempFiles", false, true));
    EXPECT_EQ(HLGetGlobalString("ProfileCreator", "Hrln", false), "Hrln");
    EXPECT_DOUBLE_EQ(HLGetGlobalDouble("OOGLimit", 5, false), 5);
    EXPECT_EQ(HLGetGlobalInt("LinkDefaultOptions", 0, false), 0);
    std::string text = Text();
    EXPECT_NE(text.find("KeepTempFiles = false"), std::string::npos) << text;
    EXPECT_EQ(text.find("ProfileCreator"), std::string::npos) << "only stored getters write";
    for (const char* line : {"gBrightenerSrc2DstFactor = 0.15", "gDensityMode = 1", "gSeparationDefaultFactor = 0.9",
                             "gInvColorFlags = 1", "gInvColorDefaultRho = 0.7", "gInvColorDefaultErrLimit = 0.1"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(HLGlobalData, SettersAndRemoval)
{
    HLSetGlobalString("ApplicationName", "Tool");
    // The setters and getters take a slash as a path, so the two CustomIntent0 values sit one
    // level down.
    HLSetGlobalInt("CustomIntent0/mode", 1);
    HLSetGlobalDouble("CustomIntent0/factor", 0.25);
    HLSetGlobalBool("UseOldBPC", true);
    EXPECT_EQ(HLGetGlobalString("ApplicationName", "Unknown", true), "Tool");
    EXPECT_EQ(HLGetGlobalInt("CustomIntent0/mode", 0, true), 1);
    EXPECT_DOUBLE_EQ(HLGetGlobalDouble("CustomIntent0/factor", 0.5, true), 0.25);
    EXPECT_TRUE(HLGetGlobalBool("UseOldBPC", false, true));

    HLRemoveGlobal("CustomIntent0/mode");
    // The default is 0, so an answer of 1 proves that the nested value is still there after the
    // removal call.
    EXPECT_EQ(HLGetGlobalInt("CustomIntent0/mode", 0, false), 1) << "the key is not read as a path";
    HLRemoveGlobal("UseOldBPC");
    EXPECT_FALSE(HLGetGlobalBool("UseOldBPC", false, false));

    HLDataBase copy;
    // Fills a separate database supplied by the caller.
    HLCopyGlobalData(copy);
    EXPECT_EQ(copy.GetString("ApplicationName"), "Tool");
}

TEST_F(HLGlobalData, LoadResetAndSort)
{
    // A missing file is no error: the store ends up empty and the variables keep their values.
    HLLoadGlobalData();  // no file yet
    EXPECT_EQ(HLGetGlobalDataBase()->GetCount(), 0);
    EXPECT_DOUBLE_EQ(gSeparationDefaultFactor, 0.9);

    scratch_.Write("prefs/HLGlobalData.txt", "gSeparationDefaultFactor = 0.8\nKeepTempFiles = true\n");
    HLLoadGlobalData();
    EXPECT_DOUBLE_EQ(gSeparationDefaultFactor, 0.8);
    EXPECT_TRUE(HLGetGlobalBool("KeepTempFiles", false, false));
    // Two keys come from the file, one of them a tuning value. The five other tuning values are
    // added, which makes 7.
    HLDataBase* db = HLGetGlobalDataBase();
    // Missing tuning keys were added with the present values, and the level is sorted.
    ASSERT_EQ(db->GetCount(), 7);
    // The order is case-sensitive: capital K comes before small g, which would be the other way
    // round if case were ignored.
    EXPECT_EQ(db->GetKeyAt(0), "KeepTempFiles");
    EXPECT_EQ(db->GetKeyAt(1), "gBrightenerSrc2DstFactor");

    // Goes back to the built-in values without reading the file, which still says 0.8.
    HLResetGlobalData();
    EXPECT_DOUBLE_EQ(gSeparationDefaultFactor, 0.9);
    EXPECT_FALSE(HLGetGlobalBool("KeepTempFiles", false, false));
}

TEST_F(HLGlobalData, TextThatCannotBeReadLeavesTheStoreAlone)
{
    HLSetGlobalDataText("gSeparationDefaultFactor = 0.8\nOOGMethod = dE76\n");
    EXPECT_DOUBLE_EQ(gSeparationDefaultFactor, 0.8);
    std::string before = Text();
    HLError e;
    try {
        // The first line is valid on its own, but the second has no equals sign. The text is taken
        // whole or not at all, so gDensityMode must stay 1 and the store must list the same text
        // as before.
        HLSetGlobalDataText("gDensityMode = 3\nno equals sign here\n");
    } catch (const HLError& raised) {
        e = raised;
    }
    EXPECT_EQ(e.GetCode(), FormatErr);
    EXPECT_EQ(gDensityMode, 1);
    EXPECT_EQ(Text(), before);

    HLResetGlobalData();
    EXPECT_DOUBLE_EQ(gSeparationDefaultFactor, 0.9);
}

TEST_F(HLGlobalData, SaveReplacesTheFileWhole)
{
    scratch_.Write("prefs/HLGlobalData.txt", "Old = 1\n");
    HLSetGlobalString("ApplicationName", "Saved");
    // Set directly and not through the store, so saving has to collect the present value of the
    // variable.
    gDensityMode = 4;
    EXPECT_TRUE(HLSaveGlobalData());
    std::string written = HLScratchFolder::Read(settings_);
    EXPECT_NE(written.find("ApplicationName = Saved"), std::string::npos) << written;
    EXPECT_NE(written.find("gDensityMode = 4"), std::string::npos);
    // The old key was never loaded, so its absence shows that the file is replaced and not merged.
    EXPECT_EQ(written.find("Old"), std::string::npos);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.Path("prefs")))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1) << "no temporary file is left behind";

    // Moves the variable away from the saved value, so that the 4 below can only come from the
    // file.
    gDensityMode = 1;
    HLLoadGlobalData();
    EXPECT_EQ(gDensityMode, 4);
    EXPECT_EQ(HLGetGlobalString("ApplicationName", HLString(), false), "Saved");

    // A folder that does not exist: the caller learns of the failure, the old file stays.
    *HLGetGlobalDataFileSpec() = HLFileSpec(scratch_.Path("missing/HLGlobalData.txt").c_str());
    // The failure is reported by the return value, not by an exception.
    EXPECT_FALSE(HLSaveGlobalData());
    HLFreeGlobalData();
    EXPECT_FALSE(HLSaveGlobalData()) << "nothing to save without a store";
}

TEST_F(HLGlobalData, HeldStoreSurvivesAReload)
{
    HLSetGlobalString("Key", "first");
    HLDataBase* held = HLGetGlobalDataBase();
    // The getter hands out the pointer without a reference for the caller. Loading puts a new
    // database in place and releases the old one, so without this AddRef the held pointer would
    // dangle.
    held->AddRef();
    HLLoadGlobalData();
    EXPECT_NE(HLGetGlobalDataBase(), held);
    EXPECT_EQ(held->GetString("Key"), "first");
    // Only the reference taken here is left, and the Release below ends the object.
    EXPECT_EQ(held->GetRefCount(), 1);
    held->Release();
}

TEST_F(HLGlobalData, FileSpecDefaultsToThePreferencesFolder)
{
    *HLGetGlobalDataFileSpec() = HLFileSpec();
    // An empty location is filled with the default when it is next asked for.
    HLFileSpec spec = *HLGetGlobalDataFileSpec();
    EXPECT_EQ(spec.GetFileName(), "HLGlobalData.txt");
    // The name "x" is a filler; only the folder is compared.
    EXPECT_EQ(spec.GetFolder(), HLFileSpec("x", HLPreferencesFolder).GetFolder());
    EXPECT_FALSE(HLGetDefaultCreatorName().IsEmpty());
    EXPECT_FALSE(HLGetDefaultCopyrightText().IsEmpty());
}

namespace {

// The debug sink is a plain function without a context argument, so it finds its target string
// through this variable. While it is null, text is dropped.
std::string* gSinkText = nullptr;

void Collect(const char* text)
{
    if (gSinkText)
        *gSinkText += text;
}

}  // namespace

TEST_F(HLGlobalData, KeepTempFilesDecidesWhetherTemporaryFilesGo)
{
    std::string path = scratch_.Write("tmp/one.tmp", "data");
    { HLObjectPtr<HLTempFile> file(new HLTempFile(HLFileSpec(path.c_str()), 1), true); }
    // The temporary file object was destroyed at the end of its block, and the file went with it.
    // Its cleanup looks up KeepTempFiles, which also stores the default false.
    EXPECT_FALSE(HLScratchFolder::Exists(path));
    EXPECT_NE(Text().find("KeepTempFiles = false"), std::string::npos) << "the setting is stored when read";

    // With the setting on, the same steps must leave the second file in place.
    HLSetGlobalBool("KeepTempFiles", true);
    path = scratch_.Write("tmp/two.tmp", "data");
    { HLObjectPtr<HLTempFile> file(new HLTempFile(HLFileSpec(path.c_str()), 1), true); }
    EXPECT_TRUE(HLScratchFolder::Exists(path));
}

TEST_F(HLGlobalData, SettingsFileTransfersAreReportedOnTheDataBaseChannel)
{
    std::string seen;
    gSinkText = &seen;
    HLPlatform::SetDebugSink(&Collect);
    HLDebugSetChannelOn(kHLDebugChannelDataBase, true);
    HLSetGlobalString("ApplicationName", "Logged");
    EXPECT_TRUE(HLSaveGlobalData());
    HLLoadGlobalData();
    // Channel, sink and target are cleared before the checks, because the sink writes to a string
    // local to this test.
    HLDebugSetChannelOn(kHLDebugChannelDataBase, false);
    HLPlatform::SetDebugSink(nullptr);
    gSinkText = nullptr;
    EXPECT_NE(seen.find("WRITE:  "), std::string::npos) << seen;
    // Spans the end of one message and the start of the next, so it shows that the write report
    // ends with the file name and that the read report follows directly.
    EXPECT_NE(seen.find(" HLGlobalData.txt\nREAD: "), std::string::npos) << seen;
}
