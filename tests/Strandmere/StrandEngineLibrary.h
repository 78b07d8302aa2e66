// The engine library as a client sees it: loaded at run time from the test program's folder, its
// exports looked up by name with the types of the public header. Each test loads it afresh, so
// process-wide engine state (the last error, the settings) starts clean.
#pragma once
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "HLTestSupport.h"
#include "Strandmere/HLStrandmere.h"

class StrandEngineLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        handle_ = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
    }
    void TearDown() override
    {
        if (handle_) {
            EXPECT_EQ(dlclose(handle_), 0);
        }
    }

    static std::string LibraryPath() { return TestBinFolder() + "/libvmProfiler.so"; }

    // The export of that name with the type of the declaration it is bound to.
    template <typename Function>
    Function* Bind(const char* name)
    {
        void* symbol = dlsym(handle_, name);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<Function*>(symbol);
    }

    void* handle_ = nullptr;
};

// Binds the export of the public header's name, so the test calls it with the declared type.
#define STRAND_BIND(name) Bind<decltype(::name)>(#name)
