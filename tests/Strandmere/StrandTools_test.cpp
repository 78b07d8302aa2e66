// Engine information and the shape of the exported interface.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "Strandmere/HLStrandmere.h"
#include "StrandEngineLibrary.h"

TEST_F(StrandEngineLibrary, LastErrorTextRightAfterLoad)
{
    StrandEnginePrivateCopy fresh(LibraryPath());
    ASSERT_NE(fresh.handle(), nullptr) << fresh.error();
    auto* getInfo = STRAND_BIND_IN(fresh, HLStrandmereGetInfo);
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
    // The first copy's names are global, so a second copy without symbolic binding would reach them.
    void* first = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NOLOAD);
    ASSERT_NE(first, nullptr);
    StrandEnginePrivateCopy second(LibraryPath());
    ASSERT_NE(second.handle(), nullptr) << second.error();
    auto* concat = STRAND_BIND_IN(second, HLConcatICCProfiles);
    auto* secondInfo = STRAND_BIND_IN(second, HLStrandmereGetInfo);
    auto* firstInfo = STRAND_BIND(HLStrandmereGetInfo);
    ASSERT_NE(concat, nullptr);
    ASSERT_NE(secondInfo, nullptr);
    ASSERT_NE(secondInfo, firstInfo);

    // The first copy's last error lasts as long as it is loaded, so it gets a known one of another code.
    std::vector<HLFileSpecRef> specs(11, nullptr);
    std::vector<int32_t> intents(11, 0);
    HLTrafoRef trafo = nullptr;
    EXPECT_EQ(STRAND_BIND(HLConcatICCProfiles)(&trafo, 11, specs.data(), intents.data()), 6);
    char text[200];
    ASSERT_EQ(firstInfo("LastErrorString", text, sizeof text), 0);
    const std::string before = text;
    EXPECT_EQ(before.rfind("Error=6", 0), 0u) << before;

    EXPECT_EQ(concat(nullptr, 0, nullptr, nullptr), 3);
    ASSERT_EQ(secondInfo("LastErrorString", text, sizeof text), 0);
    EXPECT_NE(std::strstr(text, "Error=3"), nullptr) << text;
    ASSERT_EQ(firstInfo("LastErrorString", text, sizeof text), 0);
    EXPECT_EQ(std::string(text), before);

    EXPECT_EQ(dlclose(first), 0);
}
