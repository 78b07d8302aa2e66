// The engine library as a client sees it: loaded at run time from the test program's folder, its
// exports looked up by name with the types of the public header. Within one test program the
// library may stay loaded from test to test, so process-wide engine state (the last error, the
// settings) can be left by an earlier test; a test that needs the state of a newly loaded engine
// takes a private copy (StrandEnginePrivateCopy).
#pragma once
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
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

// A copy of the engine library under a file name of its own, loaded beside the first: it shares
// no state with the copy the other tests use, so it is what a newly started client sees.
class StrandEnginePrivateCopy
{
public:
    explicit StrandEnginePrivateCopy(const std::string& library)
    {
        static std::atomic<int> serial{0};
        folder_ = std::filesystem::temp_directory_path() /
                  ("StrandEngineCopy_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
        std::filesystem::create_directories(folder_);
        const std::filesystem::path copy = folder_ / "libvmProfilerCopy.so";
        std::filesystem::copy_file(library, copy, std::filesystem::copy_options::overwrite_existing);
        handle_ = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            error_ = dlerror();
    }
    ~StrandEnginePrivateCopy()
    {
        if (handle_) {
            EXPECT_EQ(dlclose(handle_), 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    StrandEnginePrivateCopy(const StrandEnginePrivateCopy&) = delete;
    StrandEnginePrivateCopy& operator=(const StrandEnginePrivateCopy&) = delete;

    void* handle() const { return handle_; }
    const std::string& error() const { return error_; }

    template <typename Function>
    Function* Bind(const char* name)
    {
        void* symbol = handle_ ? dlsym(handle_, name) : nullptr;
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<Function*>(symbol);
    }

private:
    std::filesystem::path folder_;
    void* handle_ = nullptr;
    std::string error_;
};

// Binds the export of the public header's name, so the test calls it with the declared type.
#define STRAND_BIND(name) Bind<decltype(::name)>(#name)
// The same for an export of a private copy.
#define STRAND_BIND_IN(copy, name) (copy).Bind<decltype(::name)>(#name)
