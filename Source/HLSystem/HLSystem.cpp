#include "HLSystem/HLSystem.h"

#include <atomic>
#include <bit>
#include <string>
#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLScan.h"
#include "HLSystem/Platform/HLPlatformRegistry.h"
#include "HLSystem/Platform/HLPlatformSystem.h"

namespace {

constexpr const char* kHLSystemSource = "Source/HLSystem/HLSystem";

// Calls f for every token of the engine's tokenizer (quotes not kept) up to the first empty one;
// with lines set the only separator is the line feed.
template <typename F>
void ForEachToken(const HLString& text, bool lines, F f)
{
    HLString token;
    int32_t position = 0;
    while (!text.GetToken(token, position, false, lines ? "\n" : nullptr).IsEmpty())
        f(token);
}

std::atomic<uint32_t> gSystemVersionCode{0};

// UTF-16 units of UTF-8 text, as the length limits of path names count them.
int32_t CountUTF16Units(const char* s, int32_t n)
{
    int32_t units = 0;
    for (int32_t i = 0; i < n; ++i) {
        auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80)
            units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace

int32_t HLGetHostByteOrder()
{
    static const int32_t order = std::endian::native == std::endian::little ? 1 : 0;
    return order;
}

int32_t HLGetPlatformCode()
{
    return kHLPlatformOther;
}

uint32_t HLGetSystemVersionCode()
{
    std::string release;
    int32_t v[2] = {};
    if (HLPlatform::KernelRelease(release) && HLScanText(release.c_str(), "%d.%d", v) == 2) {
        auto clamp = [](int32_t x) { return static_cast<uint32_t>(x < 0 ? 0 : x > 255 ? 255 : x); };
        gSystemVersionCode.store((clamp(v[0]) << 24) | (clamp(v[1]) << 16));
    }
    return gSystemVersionCode.load();
}

HLString HLGetWindowsVersionText()
{
    HLString text("Linux");
    std::string release;
    if (HLPlatform::KernelRelease(release)) {
        text += " ";
        text += release.c_str();
    }
    return text;
}

void HLStringToIntArray(HLArray<int32_t>& array, const HLString& text)
{
    array.RemoveAll();
    ForEachToken(text, false, [&array](const HLString& token) { array.Add(token.ToLong()); });
}

void HLStringToDoubleArray(HLArray<double>& array, const HLString& text)
{
    array.RemoveAll();
    ForEachToken(text, false, [&array](const HLString& token) { array.Add(token.ToDouble()); });
}

void HLStringToLineArray(HLArray<HLString>& array, const HLString& text)
{
    array.RemoveAll();
    ForEachToken(text, true, [&array](const HLString& token) { array.Add(token); });
}

template <>
HLArray<int32_t>::HLArray(const HLString& text)
{
    HLStringToIntArray(*this, text);
}

template <>
HLArray<double>::HLArray(const HLString& text)
{
    HLStringToDoubleArray(*this, text);
}

template <>
HLArray<HLString>::HLArray(const HLString& text)
{
    HLStringToLineArray(*this, text);
}

HLVersion::HLVersion(uint32_t major, uint32_t minor, uint32_t revision, uint32_t build)
{
    Set(major, minor, revision, build);
}

HLVersion::HLVersion(const HLString& text)
{
    Parse(text);
}

void HLVersion::Set(uint32_t major, uint32_t minor, uint32_t revision, uint32_t build)
{
    major_ = major;
    minor_ = minor;
    revision_ = revision;
    build_ = build;
}

bool HLVersion::Parse(const HLString& text)
{
    HLString copy = text.Replace(", build", "", true).Replace("(", "").Replace(")", "").ReplaceChar('-', '.');
    const char* s = copy.GetCString();
    // The forms share their fields, as consecutive scans into the same variables do: a build
    // number that an earlier form read stays when a later form matches without reading one.
    int32_t v[4] = {};
    char suffix = 0;
    bool matched = HLScanText(s, "%d.%d.%d.%d", v) == 4 || HLScanText(s, "%d.%d.%d%c %d %s", v, &suffix) == 6 ||
                   HLScanText(s, "%d.%d.%d %d", v) == 4 || HLScanText(s, "%d.%d.%d", v) == 3 ||
                   HLScanText(s, "%s%d.%d.%d %d", v) == 5;
    if (matched)
        Set(static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2]),
            static_cast<uint32_t>(v[3]));
    return matched;
}

bool HLVersion::operator<(const HLVersion& other) const
{
    const uint32_t a[4] = {major_, minor_, revision_, build_};
    const uint32_t b[4] = {other.major_, other.minor_, other.revision_, other.build_};
    for (int i = 0; i < 4; ++i)
        if (a[i] != b[i])
            return a[i] < b[i];
    return false;
}

uint32_t HLClock()
{
    return HLPlatform::ClockMilliseconds();
}

uint32_t HLElapsedTicks(uint32_t start, uint32_t now)
{
    if (now == 0)
        now = HLClock();
    if (now >= start)
        return now - start;
    return now > start / 2 ? 0 : now;
}

HLString HLDurationText(uint32_t start, const char* name)
{
    HLString text;
    text.Format("'%s' duration: %6.3fs", name ? name : "", HLElapsedTicks(start) / 1000.0);
    return text;
}

int64_t HLGetThreadTime()
{
    return HLPlatform::ThreadUserMilliseconds();
}

int32_t HLSleep(int32_t milliseconds)
{
    if (milliseconds < 1)
        return 0;
    HLPlatform::SleepMilliseconds(static_cast<uint32_t>(milliseconds));
    return milliseconds;
}

void HLBeep(int32_t)
{
}

void HLMessageBeep(int32_t)
{
}

int32_t HLGetProcessId()
{
    return HLPlatform::ProcessId();
}

int32_t HLGetThreadId()
{
    return HLPlatform::ThreadId();
}

void HLSetKeepAwake(bool keepAwake)
{
    HLPlatform::SetKeepAwake(keepAwake);
}

bool HLIsProcessRunning(int32_t processId)
{
    return HLPlatform::IsProcessRunning(processId);
}

HLString HLGetCommandLine()
{
    std::string line = HLPlatform::CommandLine();
    return HLString(line.data(), static_cast<int32_t>(line.size()));
}

HLString HLGetRegistryString(const char* keyPath, const char* valueName)
{
    HLPlatform::RegistryKey key;
    HLPlatform::RegistryValue value;
    if (!key.Open(keyPath ? keyPath : "") || !key.QueryValue(valueName ? valueName : "", value) ||
        value.text.size() > 1024)
        return HLString();
    return HLString(value.text.data(), static_cast<int32_t>(value.text.size()));
}

HLString HLGetExecutablePath()
{
    std::string path;
    if (!HLPlatform::ExecutablePath(path))
        return HLString();
    return HLString(path.data(), static_cast<int32_t>(path.size()));
}

HLString HLGetCurrentDirectoryPath()
{
    std::string path;
    int32_t systemError = 0;
    if (!HLPlatform::CurrentFolder(path, systemError))
        HLThrowSystemError(systemError, "GetCurrentDirectory");
    return HLString(path.data(), static_cast<int32_t>(path.size()));
}

bool HLIsKeyDown(int32_t key, int32_t secondKey)
{
    using HLPlatform::IsKeyDown;
    using Key = HLPlatform::ModifierKey;
    auto down = [](int32_t k) {
        switch (k) {
        case 3:
            return IsKeyDown(Key::LeftShift);
        case 4:
            return IsKeyDown(Key::RightShift);
        case 6:
            return IsKeyDown(Key::LeftAlt) || IsKeyDown(Key::RightAlt);
        case 9:
            return IsKeyDown(Key::LeftControl) || IsKeyDown(Key::RightControl);
        case 10:
            return IsKeyDown(Key::RightControl);
        default:
            return false;
        }
    };
    return down(key) && (secondKey == 0 || down(secondKey));
}

int32_t HLGetConsoleKey()
{
    return HLPlatform::ConsoleKey();
}

int32_t HLGetCPUCount()
{
    return HLPlatform::CPUCount();
}

void HLGetMemoryUsage(uint32_t* workingSetKiB, uint64_t* privateBytes)
{
    if (!workingSetKiB)
        return;
    uint64_t resident = 0, privateUse = 0;
    HLPlatform::MemoryUsage(resident, privateUse);
    uint64_t kib = resident / 1024;
    *workingSetKiB = kib > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(kib);
    if (privateBytes)
        *privateBytes = privateUse;
}

void HLAttachConsole(bool)
{
}

void* HLTlsGetValue(uint32_t index)
{
    return HLPlatform::GetThreadSlot(index);
}

bool HLTlsSetValue(uint32_t index, void* value)
{
    return HLPlatform::SetThreadSlot(index, value);
}

void HLHandleHolder::Close()
{
    if (handle_ >= 0)
        HLPlatform::CloseDescriptor(handle_);
    handle_ = -1;
}

bool HLCheckPathLengthOfPath(const HLString& path, int32_t flags)
{
    const char* s = path.GetCString();
    int32_t n = path.GetLength();
    if ((flags & 2) != 0) {
        int32_t slash = path.ReverseFindChar('/');
        if (CountUTF16Units(s + slash + 1, n - slash - 1) >= 256)
            return false;
    }
    if ((flags & 4) != 0 && CountUTF16Units(s, n) >= 260)
        return false;
    return true;
}

HLDateTime HLGetFileModificationTimeOfPath(const HLString& systemPath)
{
    int64_t seconds = 0;
    if (!HLPlatform::FileModificationTime(systemPath.GetCString(), seconds))
        HLRaise(NotFound, nullptr, kHLSystemSource, 3176);
    HLPlatform::CalendarTime calendar;
    if (!HLPlatform::LocalCalendar(seconds, calendar))
        HLRaise(UndefProc, nullptr, kHLSystemSource, 3192);
    return HLDateTime(calendar.year, calendar.month, calendar.day, calendar.hour, calendar.minute,
                      calendar.second);
}
