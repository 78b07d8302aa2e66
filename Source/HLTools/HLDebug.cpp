// The debug log: the channel table, the output settings, the streams it writes to, the log
// file and the stored settings.
#include "HLTools/HLDebug.h"

#include <cstdarg>

#include "HLCore/HLDateTime.h"
#include "HLCore/HLStatics.h"
#include "HLCore/HLTemplates.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLFileServices.h"
#include "HLSystem/HLSystem.h"
#include "HLTools/HLThreads.h"
#include "HLSystem/Platform/HLPlatform.h"
#include "HLTools/HLDebugStreams.h"
#include "HLIO/HLGlobalData.h"

// Rows 4 and 5 of the load-time objects: the output prefix and the output file name.
extern HLNoDestroy<HLString> gHLDebugSettingText1;
extern HLNoDestroy<HLString> gHLDebugSettingText2;

namespace {

constexpr const char* kSeparator = "-------------------------------------------";
constexpr int32_t kPrintfLimit = 4094;

constexpr const char* kChannelNames[kHLDebugChannelCount] = {
    "General", "Always on", "Always off", "Error", "CallApp", "CallUI", "DataBase",
    "PDF internal", "PixMap", "Trellant", "Trellant details", "ColorCharts", "Sockets",
    "Preset", "Monitor", "MonitorVerbose", "MonitorVCP", "MeasDevice", "", "Test tool",
    "Stack trace", "Test 1", "Test 2", "Cache", "Thread",
};

// One channel; its number is its index in the table.
struct HLDebugChannel
{
    int32_t number = 0;
    HLString name;
    bool enabled = false;
    HLObjectPtr<HLStream> stream;
    bool flush = true;
    int32_t lineCounter = -1;
};

using ChannelTable = HLArray<HLDebugChannel>;

// Built by the first debug call; writers flip the enabled flags while they write, so those are
// read and written atomically.
constinit ChannelTable* gChannels = nullptr;
constinit int32_t gBuildLock = 0;
constinit bool gHLDebugRegistered = false;

constinit bool gChannelNumbers = false;
constinit bool gThreadIDs = false;
constinit bool gWithDate = false;
constinit HLStream* gDefaultStream = nullptr;
constinit HLOutputDebugStream* gDebuggerStream = nullptr;
constinit HLHandle gSemaphore = nullptr;
// Writes of several threads to one stream would corrupt it (a shared line buffer, a file that
// one thread closes while another writes), so writes are serialised inside the process too.
constinit HLHandle gWriteMutex = nullptr;
// Writes in progress on this thread: a stream that itself writes to the log must not wait for
// the semaphore its own thread already holds.
thread_local int32_t tWriteDepth = 0;
constinit bool gLogInitialised = false;
constinit HLDataBase* gDebugDataBase = nullptr;
constinit HLDataBase* gResultsDataBase = nullptr;
constinit HLDebugStackTraceHook gStackTraceHook = nullptr;

HLString& OutputPrefix()
{
    return gHLDebugSettingText1.value;
}

HLString& OutputFileName()
{
    return gHLDebugSettingText2.value;
}

bool LoadFlag(const bool& flag)
{
    return __atomic_load_n(&flag, __ATOMIC_RELAXED);
}

void StoreFlag(bool& flag, bool value)
{
    __atomic_store_n(&flag, value, __ATOMIC_RELAXED);
}

// At unload the semaphore goes too; a client's shut-down keeps it and the output settings.
void DestroyAtUnload(void*)
{
    HLDebugShutdown();
    if (gSemaphore) {
        HLCloseNamedSemaphore(gSemaphore);
        gSemaphore = nullptr;
    }
    HLHandle mutex = gWriteMutex;
    gWriteMutex = nullptr;
    HLCloseHandle(mutex);
}

ChannelTable& Table()
{
    ChannelTable* table = __atomic_load_n(&gChannels, __ATOMIC_ACQUIRE);
    if (table)
        return *table;
    bool registerShutdown = false;
    {
        HLSpinLock lock(&gBuildLock);
        table = gChannels;
        if (!table) {
            table = new ChannelTable(kHLDebugChannelCount);
            for (int32_t i = 0; i < kHLDebugChannelCount; ++i) {
                HLDebugChannel& c = table->ElementAt(i);
                c.number = i;
                c.name = kChannelNames[i];
                c.enabled = i == 0 || i == 1 || i == 3;
            }
            if (!gWriteMutex)
                gWriteMutex = HLCreateMutex();
            __atomic_store_n(&gChannels, table, __ATOMIC_RELEASE);
            registerShutdown = !gHLDebugRegistered;
            gHLDebugRegistered = true;
        }
    }
    if (registerShutdown)
        HLRegisterDestruction(&DestroyAtUnload, nullptr);
    return *table;
}

bool InTable(int32_t channel)
{
    return channel >= 0 && channel < Table().GetCount();
}

HLDebugChannel& Channel(int32_t channel)
{
    return Table().ElementAt(channel);
}

// Applies a setter to one channel, or to every channel for -1.
template <typename F>
void ForChannels(int32_t channel, F apply)
{
    ChannelTable& table = Table();
    if (channel == -1) {
        for (int32_t i = 0; i < table.GetCount(); ++i)
            apply(table.ElementAt(i));
    } else if (channel >= 0 && channel < table.GetCount()) {
        apply(table.ElementAt(channel));
    }
}

HLOutputDebugStream* DebuggerStream()
{
    if (!gDebuggerStream) {
        try {
            gDebuggerStream = new HLOutputDebugStream;
        } catch (...) {
            gDebuggerStream = nullptr;
        }
    }
    return gDebuggerStream;
}

void SetDefault(HLStream* stream)
{
    HLStream* previous = gDefaultStream;
    gDefaultStream = stream;
    if (previous)
        previous->Release();
}

// The default output, falling back to the debugger output.
HLStream* DefaultStream()
{
    if (!gDefaultStream) {
        HLStream* debugger = DebuggerStream();
        if (debugger) {
            debugger->AddRef();
            gDefaultStream = debugger;
        }
    }
    return gDefaultStream;
}

HLFile* AsFile(HLStream* stream)
{
    if (!stream)
        return nullptr;
    return static_cast<HLFile*>(stream->DynamicCast("HLFile"));
}

void HLDebugWritePiece(HLStream* stream, const char* bytes, int32_t count)
{
    if (count > 0)
        stream->Write(bytes, static_cast<uint32_t>(count), nullptr);
}

void HLDebugWritePiece(HLStream* stream, const HLString& text)
{
    HLDebugWritePiece(stream, text.GetCString(), text.GetLength());
}

int32_t Length(const char* text)
{
    int32_t n = 0;
    while (text[n])
        ++n;
    return n;
}

void WriteLines(HLDebugChannel& record, HLStream* stream, const char* text)
{
    const HLString& prefix = OutputPrefix();
    if (!prefix.IsEmpty())
        HLDebugWritePiece(stream, prefix);
    char number[64];
    if (gChannelNumbers) {
        int32_t n = HLPlatform::Format(number, sizeof number, "[#%03d]", record.number);
        HLDebugWritePiece(stream, number, n);
    }
    if (gThreadIDs) {
        int32_t n = HLPlatform::Format(number, sizeof number, "[T%llu]",
                                       static_cast<unsigned long long>(HLGetCurrentThreadID()));
        HLDebugWritePiece(stream, number, n);
    }
    if (gWithDate) {
        HLString date = "[" + HLDateTime::Now().FormatDateTime() + "] ";
        HLDebugWritePiece(stream, date);
    }
    int32_t line = __atomic_load_n(&record.lineCounter, __ATOMIC_RELAXED);
    if (line >= 0) {
        __atomic_store_n(&record.lineCounter, line + 1, __ATOMIC_RELAXED);
        int32_t n = HLPlatform::Format(number, sizeof number, "%06d: ", line);
        HLDebugWritePiece(stream, number, n);
    }
    int32_t length = Length(text);
    HLDebugWritePiece(stream, text, length);
    if (length == 0 || text[length - 1] != '\n')
        HLDebugWritePiece(stream, "\n", 1);
}

void SetChannelStream(HLDebugChannel& record, HLStream* stream)
{
    record.stream.Set(stream, false);
}

}  // namespace

bool HLDebugIsChannelOn(int32_t channel)
{
    if (channel == kHLDebugChannelAlwaysOn)
        return true;
    if (channel == kHLDebugChannelAlwaysOff || channel < 0)
        return false;
    ChannelTable& table = Table();
    if (channel >= table.GetCount())
        return false;
    return LoadFlag(table.GetAt(channel).enabled);
}

void HLDebugWrite(int32_t channel, const char* text)
{
    if (!HLDebugIsChannelOn(channel))
        return;
    if (!text)
        text = "";
    HLDebugChannel& record = Channel(channel);
    HLDebugChannel& error = Channel(kHLDebugChannelError);
    HLObjectPtr<HLStream> stream(record.stream.GetPtr() ? record.stream.GetPtr() : DefaultStream());
    if (!stream.IsValid())
        return;
    HLMutexLock serialise(gWriteMutex);
    HLNamedSemaphoreLock serialiseProcesses(tWriteDepth == 0 ? gSemaphore : nullptr, -1, false);
    ++tWriteDepth;
    // Errors raised and texts written while writing are not logged again.
    bool errorWasOn = LoadFlag(error.enabled);
    StoreFlag(error.enabled, false);
    StoreFlag(record.enabled, false);
    try {
        WriteLines(record, stream.GetPtr(), text);
        if (record.flush)
            HLDebugFlushStream(stream.GetPtr());
    } catch (...) {
        // Diagnostics never fail the caller.
    }
    --tWriteDepth;
    StoreFlag(error.enabled, errorWasOn);
    StoreFlag(record.enabled, true);
}

void HLDebugPrintf(int32_t channel, const char* format, ...)
{
    if (!HLDebugIsChannelOn(channel) || !format)
        return;
    char buffer[kPrintfLimit + 2];
    va_list arguments;
    va_start(arguments, format);
    int n = HLPlatform::FormatV(buffer, kPrintfLimit + 1, format, arguments);
    va_end(arguments);
    if (n < 0) {
        n = 0;
        buffer[0] = 0;
    } else if (n > kPrintfLimit) {
        n = kPrintfLimit;
    }
    if (n >= 1 && buffer[n - 1] != '\n') {
        buffer[n] = '\n';
        buffer[n + 1] = 0;
    }
    HLDebugWrite(channel, buffer);
}

void HLDebugWriteString(int32_t channel, const HLString& text)
{
    if (HLDebugIsChannelOn(channel))
        HLDebugWrite(channel, text.GetCString());
}

void HLDebugWriteDataBase(int32_t channel, const HLDataBase* database, const char* title)
{
    if (!HLDebugIsChannelOn(channel))
        return;
    HLString text = database ? database->ToText() : HLString();
    HLDebugPrintf(channel, "%s\n%s", title ? title : "", text.GetCString());
}

void HLDebugWriteHex(int32_t channel, const void* bytes, int32_t length)
{
    if (!HLDebugIsChannelOn(channel))
        return;
    HLString hex;
    if (bytes && length > 0)
        hex.SetHex(bytes, length);
    HLDebugPrintf(channel, "%s\n", hex.GetCString());
}

int32_t HLDebugGetChannelCount()
{
    return Table().GetCount();
}

int32_t HLDebugAddChannel(const HLString& name, bool enabled)
{
    ChannelTable& table = Table();
    HLDebugChannel record;
    record.number = table.GetCount();
    record.name = name;
    record.enabled = enabled;
    table.Add(record);
    return record.number;
}

HLString HLDebugGetChannelName(int32_t channel)
{
    return InTable(channel) ? Table().GetAt(channel).name : HLString();
}

void HLDebugSetChannelOn(int32_t channel, bool on)
{
    ForChannels(channel, [on](HLDebugChannel& c) { StoreFlag(c.enabled, on); });
}

void HLDebugSetChannelStream(int32_t channel, HLStream* stream, bool adopt)
{
    ForChannels(channel, [stream](HLDebugChannel& c) { SetChannelStream(c, stream); });
    if (adopt && stream)
        stream->Release();
}

HLStream* HLDebugGetChannelStream(int32_t channel)
{
    return InTable(channel) ? Table().GetAt(channel).stream.GetPtr() : nullptr;
}

HLString HLDebugGetChannelFile(int32_t channel)
{
    HLFile* file = AsFile(HLDebugGetChannelStream(channel));
    return file ? file->GetFileSpec().GetPath() : HLString();
}

void HLDebugSetChannelFile(int32_t channel, const HLString& fileName)
{
    if (channel != -1 && !InTable(channel))
        return;
    HLObjectPtr<HLStream> chosen;
    if (fileName == "DEFAULT") {
        chosen.Set(DebuggerStream());
    } else {
        HLFileSpec spec(fileName);
        HLFile* file = AsFile(DefaultStream());
        if (file && file->GetFileSpec() == spec)
            chosen.Set(file);
        ChannelTable& table = Table();
        for (int32_t i = 0; !chosen.IsValid() && i < table.GetCount(); ++i) {
            file = AsFile(table.GetAt(i).stream.GetPtr());
            if (file && file->GetFileSpec() == spec)
                chosen.Set(file);
        }
        if (!chosen.IsValid() && !fileName.IsEmpty())
            chosen.Set(new HLFlushFileStream(spec, 0), true);
    }
    HLStream* stream = chosen.GetPtr();
    ForChannels(channel, [stream](HLDebugChannel& c) { SetChannelStream(c, stream); });
}

void HLDebugSetChannelFlush(int32_t channel, bool flush)
{
    ForChannels(channel, [flush](HLDebugChannel& c) {
        bool was = c.flush;
        c.flush = flush;
        HLStream* stream = c.stream.GetPtr();
        if (!was && flush && stream && stream->DynamicCast("HLFlushFileStream"))
            static_cast<HLFlushFileStream*>(stream->DynamicCast("HLFlushFileStream"))->Flush();
    });
}

bool HLDebugGetChannelFlush(int32_t channel)
{
    return InTable(channel) && Table().GetAt(channel).flush;
}

void HLDebugSetLineCounter(int32_t channel, int32_t next)
{
    ForChannels(channel, [next](HLDebugChannel& c) { __atomic_store_n(&c.lineCounter, next, __ATOMIC_RELAXED); });
}

int32_t HLDebugGetLineCounter(int32_t channel)
{
    return InTable(channel) ? __atomic_load_n(&Table().GetAt(channel).lineCounter, __ATOMIC_RELAXED) : 0;
}

void HLDebugSetOutputPrefix(const HLString& prefix)
{
    Table();
    OutputPrefix() = prefix;
}

HLString HLDebugGetOutputPrefix()
{
    return OutputPrefix();
}

void HLDebugSetChannelNumbers(bool on)
{
    gChannelNumbers = on;
}

bool HLDebugGetChannelNumbers()
{
    return gChannelNumbers;
}

void HLDebugSetThreadIDs(bool on)
{
    gThreadIDs = on;
}

bool HLDebugGetThreadIDs()
{
    return gThreadIDs;
}

void HLDebugSetOutputWithDate(bool on)
{
    gWithDate = on;
}

bool HLDebugGetOutputWithDate()
{
    return gWithDate;
}

void HLDebugSetOutputFile(const HLString& fileName)
{
    Table();
    OutputFileName() = fileName;
    if (fileName.IsEmpty()) {
        HLDebugSetDefaultStream(nullptr);
        return;
    }
    HLDebugSetDefaultStream(new HLFlushFileStream(HLFileSpec(fileName), 0));
}

HLString HLDebugGetOutputFile()
{
    return OutputFileName();
}

void HLDebugSetDefaultStream(HLStream* stream)
{
    Table();
    if (!stream) {
        stream = DebuggerStream();
        if (stream)
            stream->AddRef();
    }
    SetDefault(stream);
}

HLStream* HLDebugGetDefaultStream(bool reset)
{
    Table();
    if (reset)
        SetDefault(nullptr);
    return DefaultStream();
}

HLStream* HLDebugGetDebuggerStream()
{
    Table();
    return DebuggerStream();
}

void HLDebugFlushStream(HLStream* stream)
{
    while (stream) {
        if (HLCastBase* flushing = stream->DynamicCast("HLFlushFileStream")) {
            static_cast<HLFlushFileStream*>(flushing)->Flush();
            return;
        }
        HLCastBase* tee = stream->DynamicCast("HLDupStream");
        if (!tee)
            return;
        HLDupStream* dup = static_cast<HLDupStream*>(tee);
        HLDebugFlushStream(dup->GetFirst());
        stream = dup->GetSecond();
    }
}

void HLDebugUseSemaphore(bool use)
{
    Table();
    if (use) {
        if (!gSemaphore)
            gSemaphore = HLCreateNamedSemaphore("HLDebugSemaphore", 1);
    } else if (gSemaphore) {
        HLCloseNamedSemaphore(gSemaphore);
        gSemaphore = nullptr;
    }
}

void HLDebugShutdown()
{
    ChannelTable* table = __atomic_exchange_n(&gChannels, nullptr, __ATOMIC_ACQ_REL);
    if (table) {
        for (int32_t i = 0; i < table->GetCount(); ++i)
            table->ElementAt(i).stream.Set(nullptr);
        delete table;
    }
    SetDefault(nullptr);
    if (gDebuggerStream) {
        HLStream* debugger = gDebuggerStream;
        gDebuggerStream = nullptr;
        debugger->Release();
    }
}

void HLDebugInitLog(const HLString& name, const HLString& folder, int32_t maxSize,
                    const HLString& versionText, bool once)
{
    Table();
    if (once && gLogInitialised)
        return;
    gLogInitialised = true;
    if (name.IsEmpty()) {
        HLDebugSetOutputFile(HLString());
        return;
    }
    try {
        HLFileSpec spec;
        if (folder.IsEmpty()) {
            spec.SetPath(name + "Log.txt");
            spec.SetSpecialFolder(HLDebuggingFolder);
        } else {
            spec.SetPathIn(folder, name + "Log.txt");
        }
        if (!HLFileExists(spec)) {
            HLFile created(spec, 2);
            created.Open(2);
            created.Close();
        } else if (maxSize >= 1) {
            HLString text;
            int32_t length;
            {
                HLFile reader(spec, 1);
                reader.Open(1);
                length = static_cast<int32_t>(static_cast<uint32_t>(reader.Length()));
                if (length > maxSize)
                    text = reader.ReadString(0);
            }
            if (length > maxSize) {
                int32_t from = length - maxSize / 2;
                int32_t found = text.Find(kSeparator, from);
                if (found >= 0)
                    from = found;
                HLString note;
                note.Format("LOG CONTINUED: maxSize = %d, length = %d\n", maxSize, length);
                const HLString kept = text.Mid(from) + note;
                HLSafeReplaceFile(spec, [&kept](HLStream* stream) { HLStreamWriteString(stream, kept); });
            }
        }
        HLDebugSetOutputFile(spec.GetPath());
        HLSetGlobalString("DebugFile", spec.GetPath());
        if (OutputPrefix().IsEmpty())
            HLDebugWrite(kHLDebugChannelGeneral, kSeparator);
        HLString header = name + ", build " + versionText + ", " + HLDateTime::Now().FormatDateTime() + "\n";
        HLDebugWrite(kHLDebugChannelGeneral, header.GetCString());
        HLString system = "System: " + HLGetWindowsVersionText() + "\n";
        HLDebugWrite(kHLDebugChannelGeneral, system.GetCString());
        HLDebugPrintf(kHLDebugChannelGeneral, "Platform: %x\n", static_cast<unsigned>(HLGetPlatformCode()));
        HLDebugPrintf(kHLDebugChannelGeneral, "System-Version: %x\n",
                      static_cast<unsigned>(HLGetSystemVersionCode()));
    } catch (const HLError&) {
        // A log that cannot be set up leaves the output as far as it got.
    }
}

void HLDebugSaveSettings(HLDataBase* database)
{
    if (!database)
        return;
    database->SetBool("SetDebugOutputWithDate", gWithDate);
    database->SetString("SetDebugOutputPrefix", OutputPrefix());
    for (int32_t i = 0; i < kHLDebugChannelCount; ++i) {
        HLString key;
        key.Format("SetDebugChannel%d", i);
        bool on = i == kHLDebugChannelAlwaysOn ||
                  (i != kHLDebugChannelAlwaysOff && InTable(i) && LoadFlag(Table().GetAt(i).enabled));
        database->SetBool(key, on);
    }
    HLDataBase* files = database->GetSubDataBase("SetDebugChannelOutputFile", true);
    if (!files)
        return;
    files->Clear();
    for (int32_t i = 0; i < kHLDebugChannelCount; ++i) {
        HLString path = HLDebugGetChannelFile(i);
        if (path.IsEmpty())
            continue;
        HLString key;
        key.Format("%d", i);
        files->SetString(key, path);
    }
}

void HLInitDebugSettings(HLDataBase* database)
{
    if (!database)
        return;
    if (database->GetCount() > 0)
        HLDebugWriteString(kHLDebugChannelAlwaysOn, "HLInitDebugSettings:\n" + database->ToText());
    bool withDate = database->GetBool("SetDebugOutputWithDate", false);
    HLString prefix = database->GetString("SetDebugOutputPrefix", HLString());
    for (int32_t i = 0; i < kHLDebugChannelCount; ++i) {
        HLString key;
        key.Format("SetDebugChannel%d", i);
        if (database->Contains(key))
            HLDebugSetChannelOn(i, database->GetBool(key, false));
    }
    if (withDate)
        HLDebugSetOutputWithDate(true);
    if (!prefix.IsEmpty())
        HLDebugSetOutputPrefix(prefix);
    HLDataBase* files = database->FindSubDataBase("SetDebugChannelOutputFile");
    if (!files)
        return;
    for (int32_t i = 0; i < files->GetCount(); ++i) {
        int32_t channel = files->GetKeyAt(i).ToLong();
        HLString value = files->GetValueAt(i);
        if (channel >= 1 && channel <= 24 && !value.IsEmpty())
            HLDebugSetChannelFile(channel, value);
    }
}

void HLDebugCheckDisableReport()
{
    if (HLGetGlobalBool("DisableDebugReport", false, true))
        HLPlatform::DebugOutput("DisableDebugReport...\n");
}

void HLDebugStackTrace()
{
    // Stack traces are not collected; a client may install a hook that records one.
    HLDebugIsChannelOn(kHLDebugChannelStackTrace);
    if (HLDebugStackTraceHook hook = __atomic_load_n(&gStackTraceHook, __ATOMIC_ACQUIRE))
        hook();
}

HLDebugStackTraceHook HLDebugSetStackTraceHook(HLDebugStackTraceHook hook)
{
    return __atomic_exchange_n(&gStackTraceHook, hook, __ATOMIC_ACQ_REL);
}

void HLDebugHexFileToDataBase(const HLFileSpec& spec, HLDataBase* database)
{
    if (!database || !spec.HasFileName() || !HLFileExists(spec))
        return;
    bool stored = false;
    try {
        HLFile file(spec, 1);
        HLArray<uint8_t> bytes = file.ReadBytes(0);
        HLString hex;
        if (bytes.GetCount() > 0)
            hex.SetHex(bytes.GetConstData(), bytes.GetCount());
        database->SetString("HexFile:" + spec.GetFileName(), hex);
        stored = true;
    } catch (const HLError&) {
        if (!stored)
            database->SetString(spec.GetFileName(), "NOT FOUND (" + spec.GetPath() + ")");
    }
}

namespace {

void DestroyDataBase(void* slot)
{
    HLDataBase** holder = static_cast<HLDataBase**>(slot);
    if (*holder)
        (*holder)->Release();
    *holder = nullptr;
}

HLDataBase* ProcessDataBase(HLDataBase*& holder)
{
    if (!holder) {
        holder = new HLDataBase;
        HLRegisterDestruction(&DestroyDataBase, &holder);
    }
    return holder;
}

}  // namespace

HLDataBase* HLDebugGetDataBase()
{
    return ProcessDataBase(gDebugDataBase);
}

HLDataBase* HLDebugGetResultsDataBase()
{
    return ProcessDataBase(gResultsDataBase);
}

HLOutputDebugStream::HLOutputDebugStream()
{
    buffer_.Reserve(4096);
}

HLOutputDebugStream::~HLOutputDebugStream() = default;

void HLOutputDebugStream::Write(const void* buffer, uint32_t count, uint32_t* countWritten)
{
    buffer_.Write(buffer, count, nullptr);
    if (count != 0 && static_cast<const char*>(buffer)[count - 1] == '\n') {
        buffer_.Write("", 1, nullptr);
        HLPlatform::DebugOutput(reinterpret_cast<const char*>(buffer_.GetData()));
        buffer_.SetSize(0);
    }
    if (countWritten)
        *countWritten = count;
}

HLDebugOutputStream::HLDebugOutputStream(int32_t channel, bool enabled) : channel_(channel), enabled_(enabled)
{
}

HLDebugOutputStream::~HLDebugOutputStream() = default;

void HLDebugOutputStream::Write(const void* buffer, uint32_t count, uint32_t* countWritten)
{
    if (enabled_) {
        HLString text(static_cast<const char*>(buffer), static_cast<int32_t>(count));
        HLDebugWrite(channel_, text.GetCString());
    }
    if (countWritten)
        *countWritten = count;
}
