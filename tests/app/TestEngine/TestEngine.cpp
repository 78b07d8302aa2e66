// A stand-in for the colour engine library, for the program's tests only: it exports the engine
// functions the program binds, with C linkage, and answers as the tests set it up through its own
// TestEngine_ exports. Built without HLDoTrafo when TEST_ENGINE_WITHOUT_DOTRAFO is defined.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <string>

#define TEST_ENGINE_API extern "C" __attribute__((visibility("default")))

namespace TestEngineLocal {

struct State {
    std::mutex lock;
    std::string version = "Test engine 1.0 build 7";
    int optionResult = 0;
    int saveResult = 0;
    int progressCalls = 0;
    int progressDelayMs = 0;
    std::atomic<int> liveHandles{0};
    int lastCallbackAnswer = 0;
    uint32_t sourceType = 0x434D594Bu;  // 'CMYK'
    std::string optionLog;
    std::string lastErrorText = "no error";
};

State& state()
{
    static State s;
    return s;
}

struct FileSpec {
    std::string path;
};
struct Profiler {
    int unused = 0;
};
struct Trafo {
    uint32_t sourceType = 0;
};
struct Profile {
    bool read = false;
};

}  // namespace TestEngineLocal

using TestEngineLocal::state;

// Set-up by the tests.
TEST_ENGINE_API void TestEngine_setVersion(const char* text) { state().version = text ? text : ""; }
TEST_ENGINE_API void TestEngine_setOptionResult(int result) { state().optionResult = result; }
TEST_ENGINE_API void TestEngine_setSaveResult(int result) { state().saveResult = result; }
TEST_ENGINE_API void TestEngine_setProgressCalls(int calls) { state().progressCalls = calls; }
TEST_ENGINE_API void TestEngine_setProgressDelay(int ms) { state().progressDelayMs = ms; }
// File specifications and profilers not yet freed.
TEST_ENGINE_API int TestEngine_liveHandles() { return state().liveHandles.load(); }
TEST_ENGINE_API void TestEngine_setSourceType(uint32_t type) { state().sourceType = type; }
// Every option set since the last call, one "key=value" line each; the log is emptied.
TEST_ENGINE_API int TestEngine_takeOptionLog(char* buffer, int length)
{
    std::lock_guard<std::mutex> guard(state().lock);
    const int needed = static_cast<int>(state().optionLog.size());
    if (buffer && length > 0) {
        std::strncpy(buffer, state().optionLog.c_str(), static_cast<size_t>(length));
        buffer[length - 1] = '\0';
    }
    state().optionLog.clear();
    return needed;
}
TEST_ENGINE_API int TestEngine_lastCallbackAnswer() { return state().lastCallbackAnswer; }

// The engine's interface.
TEST_ENGINE_API void* HLNewFileSpecRef()
{
    ++state().liveHandles;
    return new TestEngineLocal::FileSpec;
}
TEST_ENGINE_API void HLFreeFileSpecRef(void* spec)
{
    if (spec)
        --state().liveHandles;
    delete static_cast<TestEngineLocal::FileSpec*>(spec);
}
TEST_ENGINE_API void* HLName2FileSpec(void* spec, const char* path)
{
    if (spec && path)
        static_cast<TestEngineLocal::FileSpec*>(spec)->path = path;
    return spec;
}
TEST_ENGINE_API void HLFileSpec2FullName(void* spec, char* buffer, int length)
{
    if (!buffer || length <= 0)
        return;
    const char* path = spec ? static_cast<TestEngineLocal::FileSpec*>(spec)->path.c_str() : "";
    std::strncpy(buffer, path, static_cast<size_t>(length));
}
TEST_ENGINE_API void* HLNewHLProfilerRef()
{
    ++state().liveHandles;
    return new TestEngineLocal::Profiler;
}
TEST_ENGINE_API void HLFreeHLProfilerRef(void* profiler)
{
    if (profiler)
        --state().liveHandles;
    delete static_cast<TestEngineLocal::Profiler*>(profiler);
}
TEST_ENGINE_API int HLSaveProfile(void* profiler, void* spec, int (*progress)(int, int, int), int userData)
{
    if (!profiler || !spec)
        return 3;
    const int calls = state().progressCalls;
    for (int i = 0; i < calls && progress; ++i) {
        const int done = calls > 1 ? i * 1000 / (calls - 1) : 1000;
        if (state().progressDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(state().progressDelayMs));
        const int answer = progress(done, 1000, userData);
        state().lastCallbackAnswer = answer;
        if (answer)
            return answer;
    }
    return state().saveResult;
}
TEST_ENGINE_API int HLSetProfilerOption(void* profiler, const char* key, const char* value)
{
    if (!profiler || !key || !value)
        return 3;
    std::lock_guard<std::mutex> guard(state().lock);
    state().optionLog += std::string(key) + "=" + value + "\n";
    return state().optionResult;
}
TEST_ENGINE_API int HLGetProfilerOption(void* profiler, const char* key, char* value)
{
    if (!key || !value)
        return 3;
    if (std::strcmp(key, "Version") == 0) {
        std::strcpy(value, state().version.c_str());
        return 0;
    }
    if (std::strcmp(key, "LastErrorString") == 0) {
        std::strcpy(value, state().lastErrorText.c_str());
        return 0;
    }
    if (!profiler)
        return 3;
    value[0] = '\0';
    return 0;
}
TEST_ENGINE_API void* HLInitVectorDataSet(void* set, uint32_t, int (*)(int, double*, void*), void*) { return set; }
TEST_ENGINE_API int HLSetProfilerData(void* profiler, int, void*, void*) { return profiler ? 0 : 3; }
#ifndef TEST_ENGINE_WITHOUT_DOTRAFO
TEST_ENGINE_API int HLDoTrafo(void* trafo, const double*, double*) { return trafo ? 0 : 3; }
#endif
TEST_ENGINE_API void* HLGetProfilerSeparation(void*) { return nullptr; }
TEST_ENGINE_API int HLGetICCProfileTrafo(void** trafo, void* profile, int, int)
{
    if (!trafo || !profile)
        return 3;
    auto* made = new TestEngineLocal::Trafo;
    made->sourceType = state().sourceType;
    *trafo = made;
    return 0;
}
TEST_ENGINE_API void* HLNewHLTrafoRef() { return new TestEngineLocal::Trafo; }
TEST_ENGINE_API void HLFreeHLTrafoRef(void* trafo) { delete static_cast<TestEngineLocal::Trafo*>(trafo); }
TEST_ENGINE_API uint32_t HLGetTrafoSrcType(void* trafo)
{
    return trafo ? static_cast<TestEngineLocal::Trafo*>(trafo)->sourceType : 0;
}
TEST_ENGINE_API uint32_t HLGetTrafoDstType(void* trafo) { return trafo ? 0x4C616220u : 0; }  // 'Lab '
TEST_ENGINE_API void* HLNewICCProfileRef() { return new TestEngineLocal::Profile; }
TEST_ENGINE_API void HLFreeICCProfileRef(void* profile) { delete static_cast<TestEngineLocal::Profile*>(profile); }
TEST_ENGINE_API int HLReadProfile(void* profile, void* spec)
{
    if (!profile || !spec)
        return 3;
    static_cast<TestEngineLocal::Profile*>(profile)->read = true;
    return 0;
}

#undef TEST_ENGINE_API
