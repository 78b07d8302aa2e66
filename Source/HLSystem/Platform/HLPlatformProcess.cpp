#include "HLSystem/Platform/HLPlatformProcess.h"
#include "HLSystem/Platform/HLPlatformThreads.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "HLSystem/Platform/HLPlatformFiles.h"
#include "HLSystem/Platform/HLPlatformSystem.h"

extern char** environ;

namespace HLPlatform {
namespace {

// Children started without waiting; collected whenever the layer spawns or waits again.
std::mutex gDetachedMutex;
std::vector<int32_t> gDetached;

void CollectDetached()
{
    std::lock_guard<std::mutex> guard(gDetachedMutex);
    for (size_t i = 0; i < gDetached.size();) {
        int status = 0;
        pid_t result = ::waitpid(gDetached[i], &status, WNOHANG);
        if (result == 0) {
            ++i;
            continue;
        }
        gDetached[i] = gDetached.back();
        gDetached.pop_back();
    }
}

int32_t ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 0;
}

int64_t MonotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::mutex gClipboardMutex;
std::map<uint32_t, std::string>& Clipboard()
{
    static std::map<uint32_t, std::string> clipboard;
    return clipboard;
}

}  // namespace

void* OpenLibrary(const char* path)
{
    if (!path || !*path)
        return nullptr;
    return ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

std::string LastLibraryError()
{
    const char* text = ::dlerror();
    return text ? text : "";
}

void* LibrarySymbol(void* library, const char* name)
{
    if (!library || !name)
        return nullptr;
    return ::dlsym(library, name);
}

void CloseLibrary(void* library)
{
    if (library)
        ::dlclose(library);
}

bool CreatePipe(int32_t& readEnd, int32_t& writeEnd)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    readEnd = ends[0];
    writeEnd = ends[1];
    return true;
}

int32_t PipeBytesWaiting(int32_t readEnd)
{
    pollfd entry{readEnd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, 0);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return -1;
    if (ready == 0)
        return 0;
    int waiting = 0;
    if (::ioctl(readEnd, FIONREAD, &waiting) != 0)
        return -1;
    if (waiting > 0)
        return waiting;
    // Readable without bytes: the writer has gone.
    return (entry.revents & (POLLHUP | POLLIN | POLLERR | POLLNVAL)) ? -1 : 0;
}

int32_t ReadPipe(int32_t readEnd, void* buffer, int32_t count)
{
    for (;;) {
        ssize_t n = ::read(readEnd, buffer, static_cast<size_t>(count));
        if (n >= 0)
            return static_cast<int32_t>(n);
        if (errno != EINTR)
            return -1;
    }
}

int32_t SpawnProcess(const std::vector<std::string>& argv, const SpawnOptions& options, int32_t& processId)
{
    processId = 0;
    if (argv.empty() || argv[0].empty())
        return 2;
    CollectDetached();

    std::vector<char*> arguments;
    arguments.reserve(argv.size() + 1);
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (options.outputDescriptor >= 0) {
        posix_spawn_file_actions_adddup2(&actions, options.outputDescriptor, 1);
        posix_spawn_file_actions_adddup2(&actions, options.outputDescriptor, 2);
    }
    if (options.closeInherited)
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!options.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
    short flags = 0;
    if (options.newProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attributes, 0);
    } else {
        flags |= POSIX_SPAWN_SETSID;
    }
    // The child starts with the default signal dispositions and an empty mask.
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    sigdelset(&signals, SIGKILL);
    sigdelset(&signals, SIGSTOP);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    flags |= POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    posix_spawnattr_setflags(&attributes, flags);

    pid_t child = 0;
    int result;
    if (argv[0].find('/') == std::string::npos)
        result = ::posix_spawnp(&child, arguments[0], &actions, &attributes, arguments.data(), environ);
    else
        result = ::posix_spawn(&child, arguments[0], &actions, &attributes, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0)
        return SystemErrorNumber(result);
    processId = static_cast<int32_t>(child);
    return 0;
}

std::string FindOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    if (!name || !*name || std::strchr(name, '/') || !path)
        return std::string();
    std::string folders = path;
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        // An empty entry would mean the current folder, which is never searched implicitly.
        if (end > start) {
            std::string candidate = folders.substr(start, end - start) + "/" + name;
            struct stat status{};
            if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

ProcessWait WaitProcess(int32_t processId, int32_t milliseconds, int32_t& exitCode)
{
    exitCode = 0;
    CollectDetached();
    const int64_t start = MonotonicMilliseconds();
    int32_t pause = 1;
    for (;;) {
        int status = 0;
        pid_t result = ::waitpid(processId, &status, milliseconds < 0 ? 0 : WNOHANG);
        if (result == processId) {
            exitCode = ExitCodeOf(status);
            return ProcessWait::Ended;
        }
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return ProcessWait::Failed;
        }
        if (MonotonicMilliseconds() - start >= milliseconds)
            return ProcessWait::TimedOut;
        SleepMilliseconds(static_cast<uint32_t>(pause));
        if (pause < 10)
            ++pause;
    }
}

void KillProcess(int32_t processId)
{
    if (processId <= 0)
        return;
    ::kill(processId, SIGKILL);
    int status = 0;
    while (::waitpid(processId, &status, 0) < 0 && errno == EINTR) {
    }
}

void DetachProcess(int32_t processId)
{
    if (processId <= 0)
        return;
    std::lock_guard<std::mutex> guard(gDetachedMutex);
    gDetached.push_back(processId);
}

bool TakeInstanceLock(const char* name)
{
    std::string path = LockFileFolder();
    path += '/';
    path += name ? name : "";
    path += ".lock";
    int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return false;
    int result;
    do {
        result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    bool taken = result != 0 && errno == EWOULDBLOCK;
    // The descriptor stays open: the lock lasts until the process ends.
    return taken;
}

uint32_t RegisterClipboardFormat(const char* name)
{
    // Registered formats lie in 0xC000 .. 0xFFFF; FNV-1a of the name picks one.
    uint32_t hash = 2166136261u;
    for (const char* p = name ? name : ""; *p; ++p)
        hash = (hash ^ static_cast<uint8_t>(*p)) * 16777619u;
    return 0xC000u + (hash & 0x3FFFu);
}

void SetClipboardData(uint32_t format, const std::string& bytes)
{
    std::lock_guard<std::mutex> guard(gClipboardMutex);
    Clipboard().clear();
    Clipboard()[format] = bytes;
}

bool GetClipboardData(uint32_t format, std::string& bytes)
{
    std::lock_guard<std::mutex> guard(gClipboardMutex);
    auto found = Clipboard().find(format);
    if (found == Clipboard().end())
        return false;
    bytes = found->second;
    return true;
}

bool HasClipboardData(uint32_t format)
{
    std::lock_guard<std::mutex> guard(gClipboardMutex);
    return Clipboard().count(format) != 0;
}

}  // namespace HLPlatform
