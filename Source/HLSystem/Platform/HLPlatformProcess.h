// Shared libraries, child processes with pipes, the single-instance lock and the desktop
// stand-ins (clipboard) of the platform layer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace HLPlatform {

// Shared libraries: dlopen with every symbol bound at once. Null on failure; the loader's
// reason is then left for LastLibraryError.
void* OpenLibrary(const char* path);
std::string LastLibraryError();
// Null when the library has no export of that name.
void* LibrarySymbol(void* library, const char* name);
void CloseLibrary(void* library);

// Anonymous pipes; both ends close on exec, the child gets its copy through the spawn.
bool CreatePipe(int32_t& readEnd, int32_t& writeEnd);
// Bytes waiting in the pipe: 0 when none, -1 when the writer has closed its end and nothing
// is left (or the pipe failed).
int32_t PipeBytesWaiting(int32_t readEnd);
// Blocks until data or the end arrives: the count read, 0 at the end, -1 on failure.
int32_t ReadPipe(int32_t readEnd, void* buffer, int32_t count);

struct SpawnOptions
{
    // Empty: the caller's current folder.
    std::string folder;
    // Receives standard output and standard error when not negative; standard input is
    // /dev/null either way.
    int32_t outputDescriptor = -1;
    // A process group of its own (shown), or a session of its own (detached).
    bool newProcessGroup = false;
    // Closes every descriptor above standard error in the child.
    bool closeInherited = false;
};

// Starts argv[0] with the arguments, without a shell; a program name without "/" is looked up
// on PATH. 0 and the process id, or the Windows error number.
int32_t SpawnProcess(const std::vector<std::string>& argv, const SpawnOptions& options, int32_t& processId);

// The first executable file of that name in the folders of PATH; empty when there is none.
std::string FindOnPath(const char* name);

enum class ProcessWait
{
    Ended,
    TimedOut,
    Failed,
};

// Waits for the child to end (-1 ms: without limit) and collects it; a child ended by a
// signal reports 128 + the signal number.
ProcessWait WaitProcess(int32_t processId, int32_t milliseconds, int32_t& exitCode);
// Kills the child (SIGKILL) and collects it.
void KillProcess(int32_t processId);
// A child that is not waited for is collected later, at the next spawn or wait, so it does
// not stay behind as a zombie.
void DetachProcess(int32_t processId);

// The single-instance lock: an exclusive, non-blocking flock on $XDG_RUNTIME_DIR (else /tmp)
// + "/" + name + ".lock", kept open for the life of the process. True when
// another holder (another process, or an earlier call of this one) has it.
bool TakeInstanceLock(const char* name);

// The clipboard: there is no display server, so the clipboard is the process's own.
// Registered format numbers are derived from the name, so every process finds the same one.
uint32_t RegisterClipboardFormat(const char* name);
void SetClipboardData(uint32_t format, const std::string& bytes);
bool GetClipboardData(uint32_t format, std::string& bytes);
bool HasClipboardData(uint32_t format);

}  // namespace HLPlatform
