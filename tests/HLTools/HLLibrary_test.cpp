/*
 * Loads shared libraries from the folder of the test programs, looks up their exports and checks
 * what a failed load leaves behind. HLLoadLibrary returns null and sets the last error, while the
 * Load method of a library object raises. A library obtained from HLLoadLibrary is handed back
 * with Release, and one on the stack goes with its scope.
 */
#include "HLTools/HLLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"

namespace {

const std::string kBin = TestBinFolder();

}  // namespace

TEST(HLLibrary, MissingLibraryGivesNullAndTheLastError)
{
    // Clears what an earlier test may have left, so the error read below comes from this load.
    HLSetLastError(HLError());
    HLScratchFolder scratch;
    const std::string missing = scratch.Path("none.so");
    EXPECT_EQ(HLLoadLibrary(HLString(missing.c_str())), nullptr);
    HLError last;
    HLGetLastError(last);
    EXPECT_EQ(last.GetCode(), SystemError);
    EXPECT_NE(std::string(last.GetDetail()).find("Couldn't load library: " + missing), std::string::npos)
        << last.GetDetail();
    EXPECT_EQ(std::string(last.GetDetail()).rfind("System error: ", 0), 0u);
}

TEST(HLLibrary, FindsExportsAndNullForMissingOnes)
{
    // A name without extension is tried with ".so", then with "lib" in front.
    HLWinLibrary* library = HLLoadLibrary(HLString((kBin + "/vmProfiler").c_str()));
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(library->IsLoaded());
    EXPECT_NE(library->GetProcAddress("HLStrandmereGetInfo"), nullptr);
    EXPECT_EQ(library->GetProcAddress("HLNoSuchExport"), nullptr);
    // Export names are case-sensitive.
    EXPECT_EQ(library->GetProcAddress("hlstrandmeregetinfo"), nullptr);
    // The library keeps the path as the caller gave it, not the name with "lib" and ".so" under
    // which the file was found.
    EXPECT_EQ(library->GetFileSpec().GetPath(), HLString((kBin + "/vmProfiler").c_str()));
    library->Release();
}

TEST(HLLibrary, FailedLoadLeavesNoModule)
{
    HLWinLibrary library;
    // Asking for an export before a module is loaded raises instead of returning null, which is
    // kept for a name the module lacks.
    ExpectError([&] { library.GetProcAddress("HLStrandmereGetInfo"); }, LibraryNLoadErr, 60);
    library.Load(HLFileSpec(HLString((kBin + "/libvmProfiler.so").c_str())));
    ASSERT_TRUE(library.IsLoaded());
    // A second Load unloads the first module, also when the second one fails.
    EXPECT_THROW(library.Load(HLFileSpec("/nonexistent/libnothing.so")), HLError);
    EXPECT_FALSE(library.IsLoaded());
    ExpectError([&] { library.GetProcAddress("HLStrandmereGetInfo"); }, LibraryNLoadErr, 60);
}

TEST(HLLibrary, BareNameIsNotTakenFromTheCurrentFolder)
{
    HLScratchFolder scratch;
    // The copy has a name of its own, so a bare load could find it just through the current
    // folder.
    std::filesystem::copy_file(kBin + "/libvmProfiler.so", scratch.Path("hlcwdonly.so"));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(scratch.Path());
    HLWinLibrary* bare = HLLoadLibrary(HLString("hlcwdonly.so"));
    HLWinLibrary* withoutExtension = HLLoadLibrary(HLString("hlcwdonly"));
    // The "./" makes it a path, so the file is taken from the current folder on request.
    HLWinLibrary* explicitPath = HLLoadLibrary(HLString("./hlcwdonly.so"));
    // The old folder is set again before the checks, so a failing one cannot leave the process in
    // a scratch folder that is about to go.
    std::filesystem::current_path(previous);
    EXPECT_EQ(bare, nullptr);
    EXPECT_EQ(withoutExtension, nullptr);
    ASSERT_NE(explicitPath, nullptr);
    explicitPath->Release();
}
