// The engine's debug log: 25 numbered channels written to the debugger output, a log file or a
// stream per channel; and beside it named statistics counters, counter timers and a timer stack.
#pragma once
#include <cstdint>

#include "HLCore/HLDebugHooks.h"
#include "HLCore/HLString.h"
#include "HLCore/HLArray.h"

class HLStream;
class HLDataBase;
class HLFileSpec;

// Writing. A channel that is off costs a range check and a flag test; nothing a write does is
// ever reported to the caller.
bool HLDebugIsChannelOn(int32_t channel);
void HLDebugWrite(int32_t channel, const char* text);
// Formats at most 4094 characters and ends them with a line feed.
void HLDebugPrintf(int32_t channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
void HLDebugWriteString(int32_t channel, const HLString& text);
void HLDebugWriteDataBase(int32_t channel, const HLDataBase* database, const char* title);
void HLDebugWriteHex(int32_t channel, const void* bytes, int32_t length);

// The channel table. Channel -1 makes a setter apply to every channel; other numbers outside
// the table are ignored by setters, and getters answer false, empty, null or 0.
int32_t HLDebugGetChannelCount();
int32_t HLDebugAddChannel(const HLString& name, bool enabled);
HLString HLDebugGetChannelName(int32_t channel);
void HLDebugSetChannelOn(int32_t channel, bool on);
// Each channel holds its own reference; with adopt the caller's reference counts as one.
void HLDebugSetChannelStream(int32_t channel, HLStream* stream, bool adopt);
HLStream* HLDebugGetChannelStream(int32_t channel);
HLString HLDebugGetChannelFile(int32_t channel);
// "DEFAULT" selects the debugger output; a file already open for the log or another channel
// is shared; an empty name falls back to the default output.
void HLDebugSetChannelFile(int32_t channel, const HLString& fileName);
void HLDebugSetChannelFlush(int32_t channel, bool flush);
bool HLDebugGetChannelFlush(int32_t channel);
// The next line number of the channel; -1 switches numbering off.
void HLDebugSetLineCounter(int32_t channel, int32_t next);
int32_t HLDebugGetLineCounter(int32_t channel);

// Output settings.
void HLDebugSetOutputPrefix(const HLString& prefix);
HLString HLDebugGetOutputPrefix();
void HLDebugSetChannelNumbers(bool on);
bool HLDebugGetChannelNumbers();
void HLDebugSetThreadIDs(bool on);
bool HLDebugGetThreadIDs();
void HLDebugSetOutputWithDate(bool on);
bool HLDebugGetOutputWithDate();
// A non-empty name makes an appending log file the default output; empty: the debugger output.
void HLDebugSetOutputFile(const HLString& fileName);
HLString HLDebugGetOutputFile();
// Takes over the caller's reference; null selects the debugger output.
void HLDebugSetDefaultStream(HLStream* stream);
HLStream* HLDebugGetDefaultStream(bool reset = false);
HLStream* HLDebugGetDebuggerStream();
// Puts what was written on disk for log files, also behind a tee.
void HLDebugFlushStream(HLStream* stream);
// Serialises writes, also with other processes, through the named semaphore "HLDebugSemaphore".
void HLDebugUseSemaphore(bool use);
// Releases every stream and the channel table; the next debug call builds them afresh.
void HLDebugShutdown();

// Log file and settings.
void HLDebugInitLog(const HLString& name, const HLString& folder, int32_t maxSize,
                    const HLString& versionText, bool once);
void HLDebugSaveSettings(HLDataBase* database);
void HLInitDebugSettings(HLDataBase* database);
void HLDebugCheckDisableReport();
// Called for every recorded error while channel 3 is on. Stack traces are not collected here;
// a client may install a hook that records one. Returns the previous hook.
void HLDebugStackTrace();
using HLDebugStackTraceHook = void (*)();
HLDebugStackTraceHook HLDebugSetStackTraceHook(HLDebugStackTraceHook hook);
void HLDebugHexFileToDataBase(const HLFileSpec& spec, HLDataBase* database);
HLDataBase* HLDebugGetDataBase();
HLDataBase* HLDebugGetResultsDataBase();

// Statistics counters 0-45. Numbers outside are ignored: getters answer 0, false or empty.
constexpr int32_t kHLDebugStatCount = 46;

// The counters' texts: the engine builds this table at load and frees it at unload.
struct HLDebugStatTextTable
{
    HLString text[kHLDebugStatCount];
};

HLString HLDebugStatGetName(int32_t number);
int32_t HLDebugStatGetValue(int32_t number);
int32_t HLDebugStatGetMax(int32_t number);
int32_t HLDebugStatGetTime(int32_t number);
int32_t HLDebugStatGetStart(int32_t number);
HLString HLDebugStatGetText(int32_t number);
bool HLDebugStatIsChanged(int32_t number);
void HLDebugStatSetValue(int32_t number, int32_t value);
void HLDebugStatAdd(int32_t number, int32_t delta);
// Leaves the maximum alone.
void HLDebugStatSubtract(int32_t number, int32_t delta);
void HLDebugStatSetText(int32_t number, const HLString& text);
void HLDebugStatReset();
// The value of a timed counter counts its runs, its time accumulates milliseconds. Runs of one
// counter that overlap on several threads share one start tick, so they are measured roughly.
void HLDebugStatStartTimer(int32_t number);
void HLDebugStatStopTimer(int32_t number);

// Sets a counter for the scope of a block and restores its value and text at the end.
class HLDebugStatSetter
{
public:
    explicit HLDebugStatSetter(int32_t number);
    HLDebugStatSetter(int32_t number, int32_t value);
    HLDebugStatSetter(int32_t number, const HLString& text);
    HLDebugStatSetter(int32_t number, int32_t value, const HLString& text);
    ~HLDebugStatSetter();
    HLDebugStatSetter(const HLDebugStatSetter&) = delete;
    HLDebugStatSetter& operator=(const HLDebugStatSetter&) = delete;

    // Restores once; later calls do nothing.
    void Restore();

private:
    int32_t number_;
    int32_t savedValue_;
    HLString savedText_;
};

// Times a block into a counter.
class HLDebugStatTimer
{
public:
    explicit HLDebugStatTimer(int32_t number, bool start = true);
    ~HLDebugStatTimer();
    HLDebugStatTimer(const HLDebugStatTimer&) = delete;
    HLDebugStatTimer& operator=(const HLDebugStatTimer&) = delete;

    void Start();
    void Stop();
    int32_t GetNumber() const { return number_; }

private:
    int32_t number_;
};

// Nested named timers; each pop writes "<name>: <ms> ms" on the timer's channel.
class HLDebugTimerStack
{
public:
    explicit HLDebugTimerStack(const HLString& name = HLString(), int32_t channel = kHLDebugChannelGeneral);
    ~HLDebugTimerStack();
    HLDebugTimerStack(const HLDebugTimerStack&) = delete;
    HLDebugTimerStack& operator=(const HLDebugTimerStack&) = delete;

    void Push(const HLString& name, int32_t channel);
    // Stops the innermost timer; an empty name reports the timer's own. IndexError when empty.
    void Pop(const HLString& name = HLString());
    int32_t GetDepth() const { return starts_.GetCount(); }

private:
    HLArray<int32_t> starts_;
    HLArray<HLString> names_;
    HLArray<int32_t> channels_;
};
