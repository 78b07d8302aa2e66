// The debug statistics: a fixed table of named counters that engine code updates cheaply, the
// scope objects built on them and the timer stack.
#include "HLCore/HLStatics.h"
#include "HLSystem/HLSystem.h"
#include "HLTools/HLThreads.h"
#include "HLTools/HLDebug.h"

// Row 6 of the load-time objects: the counters' texts.
extern HLNoDestroy<HLDebugStatTextTable> gHLDebugStatTexts;

namespace {

constexpr const char* kHLDebugStatisticsSource = "Source/HLTools/HLDebug";

constexpr const char* kStatNames[kHLDebugStatCount] = {
    "PDF processing state", "PDF element count", "PDF paint element count", "PDF path count",
    "PDF path segment count", "PDF path segment memory", "PDF object count", "PDF array count",
    "PDF array size", "PDF dict count", "PDF dict size", "PDF string count", "PDF string size",
    "PDF stream count", "PDF stream size", "PDF page count", "PDF current page",
    "PDF operator count (cumulated)", "PDF operator count (on page)", "Current image nr.",
    "HLBuffer count", "HLBuffer size", "Match8Calls", "Match8Count", "Match8Copied",
    "Match8Blocks", "PDF sync color", "Test 1", "Test 2", "Test 3", "PDFColorProcessor",
    "InkSaving", "InkSavingNormalize", "InkSavingRasterize", "TransparencyReduction",
    "TransparencyReductionPreprocess", "TransparencyReductionFlatten",
    "TransparencyReductionRasterize", "zcmd", "Pixmaps2PDF", "PDFAnalyze", "CheckMem",
    "WaitSemaphore", "PDImageConversion", "PDFCombineColorSpaces", "PDFCombineImages",
};

struct Counter
{
    int32_t value;
    int32_t maximum;
    int32_t time;
    int32_t start;
    bool changed;
    // Set by a start and cleared by the stop that measures it; the start tick alone cannot say,
    // since the clock reads 0 in the engine's first millisecond.
    bool running;
};

constinit Counter gCounters[kHLDebugStatCount] = {};
constinit int32_t gStatLock = 0;

bool Valid(int32_t number)
{
    return number >= 0 && number < kHLDebugStatCount;
}

int32_t Load(const int32_t& word)
{
    return __atomic_load_n(&word, __ATOMIC_RELAXED);
}

void HLDebugStatisticsStore(int32_t& word, int32_t value)
{
    __atomic_store_n(&word, value, __ATOMIC_RELAXED);
}

// The timers set the flag without the lock, so every access to it is atomic.
void MarkChanged(Counter& c, bool changed = true)
{
    __atomic_store_n(&c.changed, changed, __ATOMIC_RELAXED);
}

}  // namespace

HLString HLDebugStatGetName(int32_t number)
{
    return Valid(number) ? HLString(kStatNames[number]) : HLString();
}

int32_t HLDebugStatGetValue(int32_t number)
{
    if (!Valid(number))
        return 0;
    HLSpinLock lock(&gStatLock);
    return gCounters[number].value;
}

int32_t HLDebugStatGetMax(int32_t number)
{
    if (!Valid(number))
        return 0;
    HLSpinLock lock(&gStatLock);
    return gCounters[number].maximum;
}

int32_t HLDebugStatGetTime(int32_t number)
{
    if (!Valid(number))
        return 0;
    HLSpinLock lock(&gStatLock);
    return Load(gCounters[number].time);
}

int32_t HLDebugStatGetStart(int32_t number)
{
    return Valid(number) ? Load(gCounters[number].start) : 0;
}

HLString HLDebugStatGetText(int32_t number)
{
    if (!Valid(number))
        return HLString();
    HLSpinLock lock(&gStatLock);
    return gHLDebugStatTexts->text[number];
}

bool HLDebugStatIsChanged(int32_t number)
{
    if (!Valid(number))
        return false;
    HLSpinLock lock(&gStatLock);
    return __atomic_load_n(&gCounters[number].changed, __ATOMIC_RELAXED);
}

void HLDebugStatSetValue(int32_t number, int32_t value)
{
    if (!Valid(number))
        return;
    HLSpinLock lock(&gStatLock);
    Counter& c = gCounters[number];
    c.value = value;
    MarkChanged(c);
    if (value > c.maximum)
        c.maximum = value;
}

void HLDebugStatAdd(int32_t number, int32_t delta)
{
    if (!Valid(number))
        return;
    HLSpinLock lock(&gStatLock);
    Counter& c = gCounters[number];
    c.value = static_cast<int32_t>(static_cast<uint32_t>(c.value) + static_cast<uint32_t>(delta));
    MarkChanged(c);
    if (c.value > c.maximum)
        c.maximum = c.value;
}

void HLDebugStatSubtract(int32_t number, int32_t delta)
{
    if (!Valid(number))
        return;
    HLSpinLock lock(&gStatLock);
    Counter& c = gCounters[number];
    c.value = static_cast<int32_t>(static_cast<uint32_t>(c.value) - static_cast<uint32_t>(delta));
    MarkChanged(c);
}

void HLDebugStatSetText(int32_t number, const HLString& text)
{
    if (!Valid(number))
        return;
    HLString copy(text);
    HLSpinLock lock(&gStatLock);
    gHLDebugStatTexts->text[number] = copy;
    MarkChanged(gCounters[number]);
}

void HLDebugStatReset()
{
    HLDebugStatTextTable old;
    {
        HLSpinLock lock(&gStatLock);
        for (int32_t i = 0; i < kHLDebugStatCount; ++i) {
            Counter& c = gCounters[i];
            c.value = 0;
            c.maximum = 0;
            HLDebugStatisticsStore(c.time, 0);
            HLDebugStatisticsStore(c.start, 0);
            __atomic_store_n(&c.running, false, __ATOMIC_RELAXED);
            MarkChanged(c, false);
            old.text[i] = static_cast<HLString&&>(gHLDebugStatTexts->text[i]);
            gHLDebugStatTexts->text[i] = HLString();
        }
    }
}

void HLDebugStatStartTimer(int32_t number)
{
    if (!Valid(number))
        return;
    HLDebugStatisticsStore(gCounters[number].start, static_cast<int32_t>(HLClock()));
    __atomic_store_n(&gCounters[number].running, true, __ATOMIC_RELAXED);
    MarkChanged(gCounters[number]);
}

void HLDebugStatStopTimer(int32_t number)
{
    if (!Valid(number))
        return;
    Counter& c = gCounters[number];
    // A stop without a running timer (never started, or already stopped by an overlapping run
    // of another thread) has nothing to measure.
    if (!__atomic_exchange_n(&c.running, false, __ATOMIC_RELAXED))
        return;
    int32_t start = __atomic_exchange_n(&c.start, 0, __ATOMIC_RELAXED);
    uint32_t elapsed = HLElapsedTicks(static_cast<uint32_t>(start), 0);
    __atomic_fetch_add(&c.time, static_cast<int32_t>(elapsed), __ATOMIC_RELAXED);
    HLDebugStatAdd(number, 1);
}

HLDebugStatSetter::HLDebugStatSetter(int32_t number) : number_(number)
{
    savedValue_ = HLDebugStatGetValue(number);
    savedText_ = HLDebugStatGetText(number);
}

HLDebugStatSetter::HLDebugStatSetter(int32_t number, int32_t value) : HLDebugStatSetter(number)
{
    HLDebugStatSetValue(number, value);
}

HLDebugStatSetter::HLDebugStatSetter(int32_t number, const HLString& text) : HLDebugStatSetter(number)
{
    HLDebugStatSetText(number, text);
}

HLDebugStatSetter::HLDebugStatSetter(int32_t number, int32_t value, const HLString& text)
    : HLDebugStatSetter(number)
{
    HLDebugStatSetValue(number, value);
    HLDebugStatSetText(number, text);
}

HLDebugStatSetter::~HLDebugStatSetter()
{
    Restore();
}

void HLDebugStatSetter::Restore()
{
    if (number_ < 0)
        return;
    HLDebugStatSetValue(number_, savedValue_);
    HLDebugStatSetText(number_, savedText_);
    number_ = -1;
}

HLDebugStatTimer::HLDebugStatTimer(int32_t number, bool start) : number_(number)
{
    if (start && Valid(number))
        HLDebugStatStartTimer(number);
}

HLDebugStatTimer::~HLDebugStatTimer()
{
    Stop();
}

void HLDebugStatTimer::Start()
{
    HLDebugStatStartTimer(number_);
}

void HLDebugStatTimer::Stop()
{
    HLDebugStatStopTimer(number_);
}

HLDebugTimerStack::HLDebugTimerStack(const HLString& name, int32_t channel)
{
    if (!name.IsEmpty())
        Push(name, channel);
}

HLDebugTimerStack::~HLDebugTimerStack()
{
    try {
        while (starts_.GetCount() > 0)
            Pop();
    } catch (...) {
        // Diagnostics never fail the block they measure.
    }
}

void HLDebugTimerStack::Push(const HLString& name, int32_t channel)
{
    starts_.Add(static_cast<int32_t>(HLClock()));
    names_.Add(name);
    channels_.Add(channel);
}

void HLDebugTimerStack::Pop(const HLString& name)
{
    int32_t last = starts_.GetCount() - 1;
    if (last < 0)
        HLRaise(IndexError, nullptr, kHLDebugStatisticsSource, 3561);
    uint32_t elapsed = HLElapsedTicks(static_cast<uint32_t>(starts_[last]), 0);
    HLString entryName = names_[last];
    int32_t channel = channels_[last];
    starts_.SetCount(last);
    names_.SetCount(last);
    channels_.SetCount(last);
    const HLString& shown = name.IsEmpty() ? entryName : name;
    HLDebugPrintf(channel, "%s: %u ms\n", shown.GetCString(), elapsed);
}
