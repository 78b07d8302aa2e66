/* Preloaded into the batch driver by its tests: raises a signal in the driver itself at the
   moment the engine flushes or renames the temporary file of the profile it writes, so that a
   test can stop the job exactly while the file is written or put in place.
   TONALYST_TEST_SIGNAL_AT names the call ("fsync" or "rename"), TONALYST_TEST_SIGNAL the signal
   number; the signal is raised once, before the call itself runs. With TONALYST_TEST_DISK_FULL
   set, that flush fails instead as on a full disk. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* The engine's temporary file beside a profile: "<name>.icc.<pid>.<n>.tmp". */
static int ShimIsProfileTemporary(const char* path)
{
    const size_t length = strlen(path);
    return length > 4 && strcmp(path + length - 4, ".tmp") == 0 && strstr(path, ".icc.") != NULL;
}

static void ShimRaiseAt(const char* call, const char* path)
{
    static int raised = 0;
    const char* at = getenv("TONALYST_TEST_SIGNAL_AT");
    const char* number = getenv("TONALYST_TEST_SIGNAL");
    if (raised || !at || !number || strcmp(at, call) != 0 || !ShimIsProfileTemporary(path))
        return;
    raised = 1;
    raise(atoi(number));
}

int fsync(int descriptor)
{
    static int (*next)(int) = NULL;
    if (!next)
        *(void**)&next = dlsym(RTLD_NEXT, "fsync");
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length > 0) {
        path[length] = '\0';
        if (getenv("TONALYST_TEST_DISK_FULL") && ShimIsProfileTemporary(path)) {
            errno = ENOSPC;
            return -1;
        }
        ShimRaiseAt("fsync", path);
    }
    return next(descriptor);
}

int rename(const char* from, const char* to)
{
    static int (*next)(const char*, const char*) = NULL;
    if (!next)
        *(void**)&next = dlsym(RTLD_NEXT, "rename");
    ShimRaiseAt("rename", from);
    return next(from, to);
}
