#include "HLSystem/Platform/HLPlatformSystem.h"

#include "HLSystem/Platform/HLPlatformFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <signal.h>
#include <unistd.h>

#ifndef HL_VENDOR_NAME
#define HL_VENDOR_NAME "Velm"
#endif

namespace HLPlatform {
namespace {

int64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The clock's zero: taken while the engine loads, or by whichever first call comes earlier.
std::atomic<int64_t> gClockOrigin{-1};

int64_t ClockOrigin()
{
    int64_t origin = gClockOrigin.load(std::memory_order_acquire);
    if (origin >= 0)
        return origin;
    int64_t now = MonotonicNanoseconds();
    int64_t expected = -1;
    if (gClockOrigin.compare_exchange_strong(expected, now, std::memory_order_acq_rel))
        return now;
    return expected;
}

struct ClockOriginAtLoad
{
    ClockOriginAtLoad() { ClockOrigin(); }
} gClockOriginAtLoad;

locale_t HLPlatformSystemCLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

tm ToTm(const CalendarTime& calendar)
{
    tm record{};
    record.tm_year = calendar.year - 1900;
    record.tm_mon = calendar.month - 1;
    record.tm_mday = calendar.day;
    record.tm_hour = calendar.hour;
    record.tm_min = calendar.minute;
    record.tm_sec = calendar.second;
    record.tm_wday = calendar.weekday;
    record.tm_yday = calendar.yearDay;
    record.tm_isdst = calendar.daylight ? 1 : 0;
    return record;
}

bool ReadWholeFile(const char* path, std::string& text)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    text.clear();
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, n);
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

std::atomic<bool> gKeys[6];
std::atomic<bool> gKeepAwake{false};

}  // namespace

uint32_t ClockMilliseconds()
{
    int64_t elapsed = MonotonicNanoseconds() - ClockOrigin();
    return static_cast<uint32_t>(static_cast<uint64_t>(elapsed / 1000000));
}

void SleepMilliseconds(uint32_t milliseconds)
{
    timespec request{static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
    timespec remaining{};
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

int64_t ThreadUserMilliseconds()
{
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0)
        return 0;
    return static_cast<int64_t>(usage.ru_utime.tv_sec) * 1000 + usage.ru_utime.tv_usec / 1000;
}

bool CurrentTime(int64_t& seconds)
{
    time_t now = std::time(nullptr);
    if (now == static_cast<time_t>(-1))
        return false;
    seconds = static_cast<int64_t>(now);
    return true;
}

bool LocalCalendar(int64_t seconds, CalendarTime& calendar)
{
    time_t value = static_cast<time_t>(seconds);
    tm record{};
    if (!localtime_r(&value, &record))
        return false;
    calendar.year = record.tm_year + 1900;
    calendar.month = record.tm_mon + 1;
    calendar.day = record.tm_mday;
    calendar.hour = record.tm_hour;
    calendar.minute = record.tm_min;
    calendar.second = record.tm_sec;
    calendar.weekday = record.tm_wday;
    calendar.yearDay = record.tm_yday;
    calendar.daylight = record.tm_isdst > 0;
    return true;
}

bool MakeLocalTime(const CalendarTime& calendar, int64_t& seconds)
{
    tm record = ToTm(calendar);
    record.tm_isdst = 0;
    errno = 0;
    time_t value = mktime(&record);
    if (value == static_cast<time_t>(-1) && errno != 0)
        return false;
    seconds = static_cast<int64_t>(value);
    return true;
}

size_t FormatCalendar(char* buffer, size_t size, const char* format, const CalendarTime& calendar)
{
    if (!buffer || size == 0)
        return 0;
    buffer[0] = '\0';
    if (!format)
        return 0;
    tm record = ToTm(calendar);
    size_t n = strftime_l(buffer, size, format, &record, HLPlatformSystemCLocale());
    if (n == 0)
        buffer[0] = '\0';
    return n;
}

bool FileModificationTime(const char* path, int64_t& seconds)
{
    struct stat status{};
    if (!path || ::stat(path, &status) != 0)
        return false;
    seconds = static_cast<int64_t>(status.st_mtime);
    return true;
}

int32_t ProcessId()
{
    return static_cast<int32_t>(::getpid());
}

int32_t ThreadId()
{
    return static_cast<int32_t>(::gettid());
}

bool IsProcessRunning(int32_t processId)
{
    // 0 and negative numbers address process groups, not processes.
    if (processId <= 0)
        return false;
    if (::kill(processId, 0) != 0 && errno != EPERM)
        return false;
    std::string stat;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", processId);
    if (!ReadWholeFile(path, stat))
        return false;
    // The state follows the command name, which is in parentheses and may hold any byte.
    size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return true;
    char state = stat[close + 2];
    return state != 'Z' && state != 'X' && state != 'x';
}

std::vector<std::string> CommandLineArguments()
{
    std::vector<std::string> arguments;
    std::string text;
    if (!ReadWholeFile("/proc/self/cmdline", text))
        return arguments;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        arguments.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return arguments;
}

std::string CommandLine()
{
    return JoinCommandLine(CommandLineArguments());
}

std::string JoinCommandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty())
            line += ' ';
        if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
            line += argument;
            continue;
        }
        line += '"';
        size_t backslashes = 0;
        for (char c : argument) {
            if (c == '\\') {
                ++backslashes;
            } else {
                if (c == '"')
                    line.append(backslashes + 1, '\\');
                backslashes = 0;
            }
            line += c;
        }
        line.append(backslashes, '\\');
        line += '"';
    }
    return line;
}

bool ExecutablePath(std::string& path)
{
    std::string buffer(256, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<size_t>(n));
            path = buffer;
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool CurrentFolder(std::string& path, int32_t& systemError)
{
    std::string buffer(512, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) {
            path.assign(buffer.c_str());
            return true;
        }
        if (errno != ERANGE || buffer.size() > (1u << 20)) {
            systemError = SystemErrorNumber(errno, true);
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
}

int32_t CPUCount()
{
    for (int cpus = 1024; cpus <= 65536; cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set)
            return 1;
        size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        int result = sched_getaffinity(0, size, set);
        int count = result == 0 ? CPU_COUNT_S(size, set) : 0;
        int error = errno;
        CPU_FREE(set);
        if (result == 0)
            return count > 0 ? count : 1;
        if (error != EINVAL)
            return 1;
    }
    return 1;
}

bool MemoryUsage(uint64_t& residentBytes, uint64_t& privateBytes)
{
    std::string text;
    if (!ReadWholeFile("/proc/self/statm", text))
        return false;
    unsigned long long pages[6] = {};
    if (std::sscanf(text.c_str(), "%llu %llu %llu %llu %llu %llu", &pages[0], &pages[1], &pages[2],
                    &pages[3], &pages[4], &pages[5]) != 6)
        return false;
    long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        pageSize = 4096;
    residentBytes = pages[1] * static_cast<uint64_t>(pageSize);
    privateBytes = pages[5] * static_cast<uint64_t>(pageSize);
    return true;
}

bool KernelRelease(std::string& release)
{
    utsname name{};
    if (::uname(&name) != 0)
        return false;
    release = name.release;
    return true;
}

std::string RegistryFilePath()
{
    std::string folder = ConfigFolder().c_str();
    if (folder.empty())
        return folder;
    return folder + "/" HL_VENDOR_NAME "/registry.txt";
}

bool ReadRegistryFile(std::string& text)
{
    std::string path = RegistryFilePath();
    return !path.empty() && ReadWholeFile(path.c_str(), text);
}

void SetKeyDown(ModifierKey key, bool down)
{
    auto index = static_cast<size_t>(key);
    if (index < std::size(gKeys))
        gKeys[index].store(down);
}

bool IsKeyDown(ModifierKey key)
{
    auto index = static_cast<size_t>(key);
    return index < std::size(gKeys) && gKeys[index].load();
}

int32_t ConsoleKey()
{
    if (!::isatty(0))
        return -1;
    pollfd input{0, POLLIN, 0};
    if (::poll(&input, 1, 0) != 1 || !(input.revents & POLLIN))
        return -1;
    unsigned char key = 0;
    if (::read(0, &key, 1) != 1)
        return -1;
    return key;
}

void SetKeepAwake(bool keepAwake)
{
    gKeepAwake.store(keepAwake);
}

bool IsKeptAwake()
{
    return gKeepAwake.load();
}

void CloseDescriptor(int32_t descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
}

bool CreateThreadSlot(uint32_t& index)
{
    pthread_key_t key;
    if (pthread_key_create(&key, nullptr) != 0)
        return false;
    index = static_cast<uint32_t>(key);
    return true;
}

void* GetThreadSlot(uint32_t index)
{
    return pthread_getspecific(static_cast<pthread_key_t>(index));
}

bool SetThreadSlot(uint32_t index, void* value)
{
    return pthread_setspecific(static_cast<pthread_key_t>(index), value) == 0;
}

}  // namespace HLPlatform
