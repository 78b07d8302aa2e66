// System services of the platform layer: clocks, sleeping, calendar conversions, process and
// thread facts, the registry stand-in, the operating-system release and the stand-ins for
// desktop services that a machine without a display does not have.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace HLPlatform {

// Wall-clock milliseconds since the engine was loaded, from the monotonic clock: it goes on
// while the process sleeps or waits, and wraps after about 49 days.
uint32_t ClockMilliseconds();
// Sleeps the calling thread for the whole duration, resuming after interrupting signals.
void SleepMilliseconds(uint32_t milliseconds);
// User-mode processor time of the calling thread.
int64_t ThreadUserMilliseconds();

// A broken-down local calendar time with the C run-time's field meanings made plain:
// month 1-12, full year, weekday 0 = Sunday, year day 0-365.
struct CalendarTime
{
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t weekday = 0;
    int32_t yearDay = 0;
    bool daylight = false;
};

// Seconds since 1970 (UTC) now; false when the clock cannot be read.
bool CurrentTime(int64_t& seconds);
// The local calendar time of a time value; false when it cannot be converted.
bool LocalCalendar(int64_t seconds, CalendarTime& calendar);
// The time value of a local calendar time read as standard time (no daylight saving);
// false when it cannot be represented.
bool MakeLocalTime(const CalendarTime& calendar, int64_t& seconds);
// strftime in the "C" locale; the result is always terminated, the length is returned.
size_t FormatCalendar(char* buffer, size_t size, const char* format, const CalendarTime& calendar);
// Last-modification time of a file; false when the file has no status.
bool FileModificationTime(const char* path, int64_t& seconds);

// Process and thread identity.
int32_t ProcessId();
int32_t ThreadId();
// True while the process exists and has not ended (an ended, unreaped child counts as ended).
bool IsProcessRunning(int32_t processId);
// The command line as one text: the arguments separated by blanks, each argument that is empty
// or holds a blank, tab or double quote put in double quotes (inner quotes and the backslashes
// before them escaped with a backslash).
std::string CommandLine();
std::vector<std::string> CommandLineArguments();
std::string JoinCommandLine(const std::vector<std::string>& arguments);
// Full path of the main executable of the process; false when it cannot be found.
bool ExecutablePath(std::string& path);
// The current folder; on failure false and the system error number in the Windows numbering.
bool CurrentFolder(std::string& path, int32_t& systemError);
// Processors the process may run on, at least 1.
int32_t CPUCount();
// Resident memory and private (data and stack) memory of the process, both in bytes.
bool MemoryUsage(uint64_t& residentBytes, uint64_t& privateBytes);

// The kernel release ("6.1.0-18-amd64"); false when the query fails.
bool KernelRelease(std::string& release);


// The registry stand-in: a key/value text file in the user's configuration folder,
// $XDG_CONFIG_HOME/<vendor>/registry.txt ($HOME/.config when XDG_CONFIG_HOME is not set).
std::string RegistryFilePath();
// Reads the whole registry file; false when there is none.
bool ReadRegistryFile(std::string& text);


// Key state: there is no keyboard device to ask, so the state is kept by the process; a host
// (or a test) reports the keys it sees.
enum class ModifierKey : int32_t { LeftShift, RightShift, LeftAlt, RightAlt, LeftControl, RightControl };
void SetKeyDown(ModifierKey key, bool down);
bool IsKeyDown(ModifierKey key);
// A key byte waiting on a terminal standard input, or -1; never waits and never reads from
// redirected input.
int32_t ConsoleKey();

// Keep-awake requests are remembered only (no power management to talk to).
void SetKeepAwake(bool keepAwake);
bool IsKeptAwake();

// Closes a descriptor held by the engine; negative descriptors are ignored.
void CloseDescriptor(int32_t descriptor);

// Thread-local slots by index (the index is a slot made by CreateThreadSlot).
bool CreateThreadSlot(uint32_t& index);
void* GetThreadSlot(uint32_t index);
bool SetThreadSlot(uint32_t index, void* value);

}  // namespace HLPlatform
