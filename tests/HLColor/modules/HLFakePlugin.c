/* A plug-in library for the module manager's tests. "RegisterModules" registers "FakeCounter"
 * (create gives a counted object, release frees it) and "FakeRefuser" (create gives null);
 * fakePluginSetSecondDescription makes a later load register "FakeCounter" once more with
 * another description. "InitPlugin" keeps the host callback it was handed. */
#include <stdint.h>
#include <stdlib.h>

#define FAKE_EXPORT __attribute__((visibility("default")))

typedef void* (*CreateFunc)(intptr_t);
typedef void (*ReleaseFunc)(void*);
typedef void (*RegisterFunc)(CreateFunc, ReleaseFunc, const char*, const char*);

static int32_t gLive = 0;
static int32_t gRegisterTwice = 0;
static void* gHost = NULL;

static void* CreateCounter(intptr_t argument)
{
    int32_t* p = (int32_t*)malloc(sizeof(int32_t));
    if (p) {
        *p = (int32_t)argument;
        ++gLive;
    }
    return p;
}

static void ReleaseCounter(void* instance)
{
    if (instance) {
        free(instance);
        --gLive;
    }
}

static void* CreateNothing(intptr_t argument) { return NULL; }

FAKE_EXPORT int32_t fakePluginLiveInstances(void) { return gLive; }
FAKE_EXPORT void* fakePluginHost(void) { return gHost; }
FAKE_EXPORT void fakePluginSetRegisterTwice(int32_t twice) { gRegisterTwice = twice; }

FAKE_EXPORT void InitPlugin(void* host) { gHost = host; }

FAKE_EXPORT void RegisterModules(void* callback)
{
    RegisterFunc registerModule = (RegisterFunc)callback;
    /* A name that the library does not keep: the manager must copy it. */
    char name[] = "FakeCounter";
    registerModule(CreateCounter, ReleaseCounter, name, "Counter");
    name[0] = 'X';
    registerModule(CreateNothing, NULL, "FakeRefuser", NULL);
    if (gRegisterTwice)
        registerModule(CreateCounter, NULL, "FakeCounter", "Second");
}
