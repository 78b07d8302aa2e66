// Small system services: facts about the machine and the process, the process clock, version
// numbers, numbers read from text, and the installation of colour profiles.
#pragma once
#include <cstdint>

#include "HLCore/HLDateTime.h"
#include "HLCore/HLString.h"
#include "HLCore/HLArray.h"

// System identity and version. This platform is "another platform" to the engine's codes.
constexpr int32_t kHLPlatformOther = 0x20000;
constexpr int32_t kHLPlatformWindowsNT = 0x20001;
constexpr int32_t kHLPlatformWindows95 = 0x20002;
constexpr int32_t kHLPlatformWin32s = 0x20003;

// 1: the host is little-endian.
int32_t HLGetHostByteOrder();
int32_t HLGetPlatformCode();
// ((major * 256 + minor) * 256 + service-pack major) * 256 + service-pack minor of the system;
// here the kernel's major and minor release numbers, without service pack.
uint32_t HLGetSystemVersionCode();
// "Linux " and the kernel release; "Linux" alone when the query fails.
HLString HLGetWindowsVersionText();

// Whitespace-separated numbers of a text into an array (emptied first).
void HLStringToIntArray(HLArray<int32_t>& array, const HLString& text);
void HLStringToDoubleArray(HLArray<double>& array, const HLString& text);
// The non-empty lines of a text.
void HLStringToLineArray(HLArray<HLString>& array, const HLString& text);

// A version number, ordered field by field.
class HLVersion
{
public:
    HLVersion() = default;
    HLVersion(uint32_t major, uint32_t minor, uint32_t revision, uint32_t build);
    // A text that fits none of the forms of Parse gives 0.0.0.0.
    explicit HLVersion(const HLString& text);

    void Set(uint32_t major, uint32_t minor, uint32_t revision, uint32_t build);
    // Reads "1.2.3.4", "1.2.3", "1.2.3-4", "1.2.3 (4)", "1.2.3, build 4", "1.2.3a 4 word" and
    // "word 1.2.3 4"; a text that fits none of them leaves the value unchanged (false).
    bool Parse(const HLString& text);

    uint32_t GetMajor() const { return major_; }
    uint32_t GetMinor() const { return minor_; }
    uint32_t GetRevision() const { return revision_; }
    uint32_t GetBuild() const { return build_; }

    bool operator<(const HLVersion& other) const;
    bool operator<=(const HLVersion& other) const { return !(other < *this); }
    bool operator>(const HLVersion& other) const { return other < *this; }
    bool operator>=(const HLVersion& other) const { return !(*this < other); }

private:
    uint32_t major_ = 0;
    uint32_t minor_ = 0;
    uint32_t revision_ = 0;
    uint32_t build_ = 0;
};

// The process clock: wall-clock milliseconds since the engine started; it goes on while the
// process sleeps or waits.
uint32_t HLClock();
// Ticks from start to now (0: the current clock), tolerant of a clock that wrapped or restarted.
uint32_t HLElapsedTicks(uint32_t start, uint32_t now = 0);
// "'<name>' duration: <seconds>s" for the ticks since start.
HLString HLDurationText(uint32_t start, const char* name);
// User-mode processor time of the calling thread in milliseconds.
int64_t HLGetThreadTime();
// Sleeps; durations below 1 return 0 at once, else the duration is returned.
int32_t HLSleep(int32_t milliseconds);
// Sounds: there is no sound device to drive here; both return at once.
void HLBeep(int32_t kind);
void HLMessageBeep(int32_t kind);

// Process, system and console.
int32_t HLGetProcessId();
int32_t HLGetThreadId();
void HLSetKeepAwake(bool keepAwake);
bool HLIsProcessRunning(int32_t processId);
HLString HLGetCommandLine();
// The text of a value of the registry stand-in (see HLPlatform::RegistryKey): key path parts
// separated by "\" or "/", letter case ignored; empty when missing or longer than 1024 bytes.
HLString HLGetRegistryString(const char* keyPath, const char* valueName);
// Full path of the process's main executable (empty when unknown).
HLString HLGetExecutablePath();
// The current folder; a failure raises SystemError "GetCurrentDirectory".
HLString HLGetCurrentDirectoryPath();
// Key numbers 3 left shift, 4 right shift, 6 alt, 9 control, 10 right control; with a second
// key other than 0 both must be down.
bool HLIsKeyDown(int32_t key, int32_t secondKey = 0);
// A key waiting on the console, or -1.
int32_t HLGetConsoleKey();
// Processors the process may run on, at least 1.
int32_t HLGetCPUCount();
// Resident memory in KiB and, when asked for, private memory in bytes; nothing without the
// first output.
void HLGetMemoryUsage(uint32_t* workingSetKiB, uint64_t* privateBytes);
// The standard streams of a process here are already its terminal or its redirections, so
// there is nothing to attach; kept for callers that ask for a console.
void HLAttachConsole(bool create);
void* HLTlsGetValue(uint32_t index);
bool HLTlsSetValue(uint32_t index, void* value);

// Owns one descriptor and closes it once.
class HLHandleHolder
{
public:
    explicit HLHandleHolder(int32_t handle = -1) : handle_(handle) {}
    ~HLHandleHolder() { Close(); }
    HLHandleHolder(const HLHandleHolder&) = delete;
    HLHandleHolder& operator=(const HLHandleHolder&) = delete;
    void Close();
    int32_t Get() const { return handle_; }

private:
    int32_t handle_;
};

// Path limits, on system paths.
// Flag 2: the file name is shorter than 256 characters; flag 4: the path is shorter than 260.
bool HLCheckPathLengthOfPath(const HLString& path, int32_t flags);

// The last-modification time of a file as local date and time; NotFound when the file has no
// status.
HLDateTime HLGetFileModificationTimeOfPath(const HLString& systemPath);
