// The engine library as a client sees it: loaded at run time, only the C interface exported.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "HLTestSupport.h"

namespace {

using GetInfoFn = int (*)(const char*, char*, int);

class EngineLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        handle_ = dlopen((TestBinFolder() + "/libvmProfiler.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        getInfo_ = reinterpret_cast<GetInfoFn>(dlsym(handle_, "HLStrandmereGetInfo"));
        ASSERT_NE(getInfo_, nullptr);
    }
    void TearDown() override
    {
        if (handle_) {
            EXPECT_EQ(dlclose(handle_), 0);
        }
    }
    void* handle_ = nullptr;
    GetInfoFn getInfo_ = nullptr;
};

}  // namespace

TEST_F(EngineLibrary, LastErrorTextRightAfterLoad)
{
    char buffer[100];
    EXPECT_EQ(getInfo_("LastErrorString", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "No Error");
    EXPECT_EQ(getInfo_("Error", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "No Error");
    EXPECT_EQ(getInfo_("Error", buffer, 8), 6);
    EXPECT_EQ(getInfo_("Error", buffer, 9), 0);
    EXPECT_EQ(getInfo_("error", buffer, sizeof buffer), 9);
    EXPECT_EQ(getInfo_("LastErrorString", nullptr, sizeof buffer), 0);
}

TEST_F(EngineLibrary, ExportsOnlyTheCInterface)
{
    EXPECT_EQ(dlsym(handle_, "_ZN8HLStringD1Ev"), nullptr);  // HLString::~HLString
    EXPECT_EQ(dlsym(handle_, "_Z7HLRaiseiPKcS0_i"), nullptr);
}
