// Shared helpers of the engine's tests: printing of engine values, checks of raised errors and
// the mean of measured errors.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLString.h"
#include "HLSystem/Platform/HLPlatform.h"
#include "HLSystem/Platform/HLPlatformSystem.h"

// The folder the running test program lies in, where the build puts the engine library too.
// Found at run time so that no absolute path of this build tree is compiled into a test.
inline std::string TestBinFolder()
{
    std::string exe;
    if (!HLPlatform::ExecutablePath(exe))
        return ".";
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

// The tests' data folder, found from the test program's folder (the build gives the way there).
inline std::string TestDataFolder()
{
    return TestBinFolder() + "/" HL_TEST_DATA_FROM_BIN;
}

// The mean of the values, 0 for none: the mean colour error of a measured set, say.
inline double HLMean(const std::vector<double>& values)
{
    double sum = 0;
    for (double value : values)
        sum += value;
    return values.empty() ? 0 : sum / values.size();
}

// The words of a line, split at white space, and words joined by single blanks: the rows of a
// chart as tests change them.
inline std::vector<std::string> HLTestWords(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

inline std::string HLTestJoined(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words)
        line += (line.empty() ? "" : " ") + word;
    return line;
}

inline void PrintTo(const HLString& s, std::ostream* os)
{
    *os << '"' << s.GetCString() << '"';
}

// Expects f to raise an HLError with the code and line (and the reduced source name, when given).
template <typename F>
void ExpectError(F f, int32_t code, int32_t line, const char* file = nullptr)
{
    try {
        f();
        ADD_FAILURE() << "no error raised";
    } catch (const HLError& error) {
        EXPECT_EQ(error.GetCode(), code);
        EXPECT_EQ(error.GetLine(), line);
        if (file) {
            EXPECT_STREQ(error.GetFile(), file);
        }
    }
}

// Runs the call and returns the error it raised; fails the test when it raises nothing.
template <typename F>
HLError Raised(F&& call)
{
    try {
        call();
    } catch (const HLError& e) {
        return e;
    }
    ADD_FAILURE() << "no error raised";
    return HLError();
}

// Collects what reaches the debugger output for the scope of a test, one entry per write.
// Sets an environment variable for its scope and puts back what was there before.
class HLScopedEnv
{
public:
    HLScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        const char* old = std::getenv(name);
        hadOld_ = old != nullptr;
        if (old)
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~HLScopedEnv()
    {
        if (hadOld_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }
    HLScopedEnv(const HLScopedEnv&) = delete;
    HLScopedEnv& operator=(const HLScopedEnv&) = delete;

private:
    const char* name_;
    bool hadOld_ = false;
    std::string old_;
};

class CaptureDebugOutput
{
public:
    CaptureDebugOutput()
    {
        Current() = &lines;
        HLPlatform::SetDebugSink(&Capture);
    }
    ~CaptureDebugOutput()
    {
        HLPlatform::SetDebugSink(nullptr);
        Current() = nullptr;
    }
    CaptureDebugOutput(const CaptureDebugOutput&) = delete;
    CaptureDebugOutput& operator=(const CaptureDebugOutput&) = delete;

    std::vector<std::string> lines;

private:
    static std::vector<std::string>*& Current()
    {
        static std::vector<std::string>* current = nullptr;
        return current;
    }
    static void Capture(const char* text)
    {
        if (Current())
            Current()->push_back(text);
    }
};
