// Plug-in libraries for the module manager's tests, built several times under different names.
// Every copy registers "Shared" and "<tag>Counter"; the copy tagged "Ok" also offers two generic
// modules ("OkEcho" gives "a|b", "OkFill" fills its whole capacity without a NUL) and withdraws
// "WithdrawnByOk", whoever registered it, when it is unloaded. testPluginState keeps a value in
// the library's static data, which tells whether the library stayed mapped.
#include <cstdint>
#include <cstring>

#include "HLTools/HLModuleMgr.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))
#define TEST_TEXT2(x) #x
#define TEST_TEXT(x) TEST_TEXT2(x)

namespace {

int32_t gState = 0;
int32_t gLive = 0;

void* CreateCounter(intptr_t)
{
    ++gLive;
    return new int32_t(0);
}

void ReleaseCounter(void* instance)
{
    if (instance) {
        --gLive;
        delete static_cast<int32_t*>(instance);
    }
}

#ifdef TEST_PLUGIN_GENERIC
class Echo final : public HLGenericModule
{
public:
    const char* GetModuleName() const override { return "OkEcho"; }
    int32_t Run(const char* a, const char* b, char* result, int32_t capacity) override
    {
        const size_t n = std::strlen(a);
        const size_t m = std::strlen(b);
        if (n + m + 2 > static_cast<size_t>(capacity))
            return -1;
        std::memcpy(result, a, n);
        result[n] = '|';
        std::memcpy(result + n + 1, b, m + 1);
        return 0;
    }
};

class Fill final : public HLGenericModule
{
public:
    const char* GetModuleName() const override { return "OkFill"; }
    int32_t Run(const char*, const char*, char* result, int32_t capacity) override
    {
        std::memset(result, 'x', static_cast<size_t>(capacity));
        return 0;
    }
};

void* CreateEcho(intptr_t)
{
    ++gLive;
    return static_cast<HLGenericModule*>(new Echo());
}

void* CreateFill(intptr_t)
{
    ++gLive;
    return static_cast<HLGenericModule*>(new Fill());
}

void ReleaseGeneric(void* instance)
{
    if (!instance)
        return;
    --gLive;
    HLGenericModule* module = static_cast<HLGenericModule*>(instance);
    if (std::strcmp(module->GetModuleName(), "OkEcho") == 0)
        delete static_cast<Echo*>(module);
    else
        delete static_cast<Fill*>(module);
}
#endif

}  // namespace

TEST_EXPORT int32_t testPluginState(int32_t set, int32_t value)
{
    if (set)
        gState = value;
    return gState;
}

TEST_EXPORT int32_t testPluginLiveInstances()
{
    return gLive;
}

TEST_EXPORT void RegisterModules(void* callback)
{
    HLRegisterModuleFunc add = reinterpret_cast<HLRegisterModuleFunc>(callback);
    add(CreateCounter, ReleaseCounter, "Shared", TEST_TEXT(TEST_PLUGIN_TAG));
    add(CreateCounter, ReleaseCounter, TEST_TEXT(TEST_PLUGIN_TAG) "Counter", "Counter");
#ifdef TEST_PLUGIN_GENERIC
    add(CreateEcho, ReleaseGeneric, "OkEcho", kHLGenericModuleDescription);
    add(CreateFill, ReleaseGeneric, "OkFill", kHLGenericModuleDescription);
#endif
}

#ifdef TEST_PLUGIN_GENERIC
TEST_EXPORT void UnRegisterModules(void* callback)
{
    HLUnregisterModuleFunc remove = reinterpret_cast<HLUnregisterModuleFunc>(callback);
    remove(nullptr, nullptr, "WithdrawnByOk");
}
#endif
