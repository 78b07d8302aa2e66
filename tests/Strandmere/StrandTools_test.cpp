// Engine information and the shape of the exported interface.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Strandmere/HLStrandmere.h"
#include "StrandEngineLibrary.h"

TEST_F(StrandEngineLibrary, LastErrorTextRightAfterLoad)
{
    auto* getInfo = STRAND_BIND(HLStrandmereGetInfo);
    char buffer[100];
    EXPECT_EQ(getInfo("LastErrorString", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "No Error");
    EXPECT_EQ(getInfo("Error", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "No Error");
    EXPECT_EQ(getInfo("Error", buffer, 8), 6);
    EXPECT_EQ(getInfo("Error", buffer, 9), 0);
    EXPECT_EQ(getInfo("error", buffer, sizeof buffer), 9);
    EXPECT_EQ(getInfo("LastErrorString", nullptr, sizeof buffer), 0);
}

TEST_F(StrandEngineLibrary, VersionTextFitsOnlyWithItsTerminatingZero)
{
    auto* getInfo = STRAND_BIND(HLStrandmereGetInfo);
    const char* expected = "1.0.0, build 0";
    const int32_t n = static_cast<int32_t>(std::strlen(expected));
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(getInfo("Version", buffer, n), 6);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(getInfo("Version", buffer, n + 1), 0);
    EXPECT_STREQ(buffer, expected);
    EXPECT_EQ(getInfo("version", buffer, sizeof buffer), 9);
    EXPECT_EQ(getInfo("Foo", buffer, sizeof buffer), 9);
    // An unknown name with no room at all is answered as a buffer too small.
    EXPECT_EQ(getInfo("Foo", buffer, 0), 6);
    EXPECT_EQ(getInfo(nullptr, buffer, sizeof buffer), 9);
}

TEST_F(StrandEngineLibrary, ExportsOnlyTheCInterface)
{
    EXPECT_EQ(dlsym(handle_, "_ZN8HLStringD1Ev"), nullptr);  // HLString::~HLString
    EXPECT_EQ(dlsym(handle_, "_Z7HLRaiseiPKcS0_i"), nullptr);
}

// A second copy of the engine loaded beside the first (as the plug-in proxy does) must keep the
// calls between its exports to itself: HLConcatICCProfiles reaches HLConcatICCProfilesEx, whose
// answer to a missing output records the last error in the copy that was called.
TEST_F(StrandEngineLibrary, ExportsCallingExportsStayInTheirOwnCopy)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("StrandTools_copy_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path copy = folder / "libvmProfilerCopy.so";
    std::filesystem::copy_file(LibraryPath(), copy, std::filesystem::copy_options::overwrite_existing);

    // The first copy's names are global, so a second copy without symbolic binding would reach them.
    void* first = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NOLOAD);
    ASSERT_NE(first, nullptr);
    void* second = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(second, nullptr) << dlerror();
    auto* concat = reinterpret_cast<decltype(&HLConcatICCProfiles)>(dlsym(second, "HLConcatICCProfiles"));
    auto* secondInfo = reinterpret_cast<decltype(&HLStrandmereGetInfo)>(dlsym(second, "HLStrandmereGetInfo"));
    auto* firstInfo = STRAND_BIND(HLStrandmereGetInfo);
    ASSERT_NE(concat, nullptr);
    ASSERT_NE(secondInfo, nullptr);
    ASSERT_NE(secondInfo, firstInfo);

    EXPECT_EQ(concat(nullptr, 0, nullptr, nullptr), 3);
    char text[200];
    ASSERT_EQ(secondInfo("LastErrorString", text, sizeof text), 0);
    EXPECT_NE(std::strstr(text, "Error=3"), nullptr) << text;
    ASSERT_EQ(firstInfo("LastErrorString", text, sizeof text), 0);
    EXPECT_STREQ(text, "No Error");

    EXPECT_EQ(dlclose(second), 0);
    EXPECT_EQ(dlclose(first), 0);
    std::filesystem::remove_all(folder);
}
