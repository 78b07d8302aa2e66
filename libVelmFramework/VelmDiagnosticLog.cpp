#include "VelmDiagnosticLog.h"

#include <QtGlobal>
#include <cstdarg>
#include <cstring>

namespace VelmDiagnosticLogLocal {

constexpr size_t storeSize = 100000;
constexpr unsigned maximumEntries = 5000;
constexpr size_t debuggerLineSize = 10000;
constexpr size_t sinkLineSize = 8192;
const char* const badEntry = "internal error: bad entry requested!";
const char levelLetters[] = "DIWEF";

struct Entry {
    int level;
    const char* tag;
    const char* text;
};

char store[storeSize];
size_t writePosition = 0;
Entry entries[maximumEntries];
unsigned count = 0;

void restart()
{
    count = 0;
    writePosition = 0;
}

// Writes tag and message at the write position; false when they do not fit in the rest.
bool place(const char* tag, const char* format, va_list arguments, const char** tagText, const char** messageText)
{
    const size_t rest = storeSize - writePosition;
    char* tagAt = store + writePosition;
    const int tagLength = std::snprintf(tagAt, rest, "%s", tag ? tag : "");
    if (tagLength < 0 || size_t(tagLength) + 1 > rest)
        return false;
    char* messageAt = tagAt + tagLength + 1;
    const size_t messageRest = rest - size_t(tagLength) - 1;
    const int messageLength = std::vsnprintf(messageAt, messageRest, format ? format : "", arguments);
    if (messageLength < 0 || size_t(messageLength) + 1 > messageRest)
        return false;
    *tagText = tagAt;
    *messageText = messageAt;
    writePosition += size_t(tagLength) + 1 + size_t(messageLength) + 1;
    return true;
}

void add(int level, const char* tag, const char* format, va_list arguments)
{
    // A va_list serves one formatting only: each attempt gets its own copy.
    va_list again;
    va_list last;
    va_copy(again, arguments);
    va_copy(last, arguments);
    const char* tagText = nullptr;
    const char* messageText = nullptr;
    if (!place(tag, format, arguments, &tagText, &messageText)) {
        restart();
        if (!place(tag, format, again, &tagText, &messageText)) {
            // Too large even for the empty store: the tag takes at most half, the message the rest.
            const int tagLength = std::snprintf(store, storeSize / 2, "%s", tag ? tag : "");
            const size_t tagStored = qMin(size_t(qMax(tagLength, 0)), storeSize / 2 - 1);
            std::vsnprintf(store + tagStored + 1, storeSize - tagStored - 1, format ? format : "", last);
            tagText = store;
            messageText = store + tagStored + 1;
            writePosition = storeSize;
        }
    }
    va_end(last);
    va_end(again);
    entries[count] = {level, tagText, messageText};
    ++count;
    if (count == maximumEntries)
        restart();
}

void defaultSink(const char* line)
{
    std::fwrite(line, 1, std::strlen(line), stderr);
}

VelmDebugSink sink = &defaultSink;

char letter(int level)
{
    return level >= 0 && level < 5 ? levelLetters[level] : '?';
}

void toQt(int level, const char* format, va_list arguments)
{
    char line[sinkLineSize];
    std::vsnprintf(line, sizeof line, format ? format : "", arguments);
    static const char* const prefixes[] = {"Debug: %s", "Info: %s", "Warning: %s", "Error: %s", "Fatal: %s"};
    if (level <= VelmLogInfo)
        qDebug(prefixes[level], line);
    else
        qWarning(prefixes[level], line);
}

}  // namespace VelmDiagnosticLogLocal

#define VELM_RING_LOG(level)                                  \
    va_list arguments;                                        \
    va_start(arguments, format);                              \
    VelmDiagnosticLogLocal::add(level, tag, format, arguments); \
    va_end(arguments)

void ringLogAdd(int level, const char* tag, const char* format, ...)
{
    VELM_RING_LOG(level);
}
void ringLogDebug(const char* tag, const char* format, ...)
{
    VELM_RING_LOG(VelmLogDebug);
}
void ringLogInfo(const char* tag, const char* format, ...)
{
    VELM_RING_LOG(VelmLogInfo);
}
void ringLogWarning(const char* tag, const char* format, ...)
{
    VELM_RING_LOG(VelmLogWarning);
}
void ringLogError(const char* tag, const char* format, ...)
{
    VELM_RING_LOG(VelmLogError);
}
void ringLogFatal(const char* tag, const char* format, ...)
{
    VELM_RING_LOG(VelmLogFatal);
}
#undef VELM_RING_LOG

void ringLogClear()
{
    VelmDiagnosticLogLocal::restart();
}

unsigned ringLogLastIndex()
{
    return VelmDiagnosticLogLocal::count ? VelmDiagnosticLogLocal::count - 1 : 0;
}

int ringLogLevel(unsigned index)
{
    return index < VelmDiagnosticLogLocal::count ? VelmDiagnosticLogLocal::entries[index].level : 0;
}

const char* ringLogTag(unsigned index)
{
    return index < VelmDiagnosticLogLocal::count ? VelmDiagnosticLogLocal::entries[index].tag : VelmDiagnosticLogLocal::badEntry;
}

const char* ringLogText(unsigned index)
{
    return index < VelmDiagnosticLogLocal::count ? VelmDiagnosticLogLocal::entries[index].text : VelmDiagnosticLogLocal::badEntry;
}

void ringLogPrint(FILE* stream, unsigned index)
{
    using namespace VelmDiagnosticLogLocal;
    if (index >= count || !stream)
        return;
    const Entry& entry = entries[index];
    if (stream == stderr) {
        char line[debuggerLineSize];
        std::snprintf(line, sizeof line, "%c '%s' %s\n", letter(entry.level), entry.tag, entry.text);
        sink(line);
    } else {
        std::fprintf(stream, "%c '%s' %s\n", letter(entry.level), entry.tag, entry.text);
    }
}

void ringLogPrintAll(FILE* stream)
{
    for (unsigned i = 0; i < VelmDiagnosticLogLocal::count; ++i)
        ringLogPrint(stream, i);
}

void ringLogPrintLast(FILE* stream)
{
    ringLogPrint(stream, ringLogLastIndex());
}

VelmDebugSink setVelmDebugSink(VelmDebugSink sink)
{
    VelmDebugSink previous = VelmDiagnosticLogLocal::sink;
    VelmDiagnosticLogLocal::sink = sink ? sink : &VelmDiagnosticLogLocal::defaultSink;
    return previous;
}

#define VELM_SINK(level)                                  \
    va_list arguments;                                    \
    va_start(arguments, format);                          \
    VelmDiagnosticLogLocal::toQt(level, format, arguments); \
    va_end(arguments)

void sinkDebug(const char* format, ...)
{
    VELM_SINK(VelmLogDebug);
}
void sinkInfo(const char* format, ...)
{
    VELM_SINK(VelmLogInfo);
}
void sinkWarning(const char* format, ...)
{
    VELM_SINK(VelmLogWarning);
}
void sinkError(const char* format, ...)
{
    VELM_SINK(VelmLogError);
}
void sinkFatal(const char* format, ...)
{
    VELM_SINK(VelmLogFatal);
}
#undef VELM_SINK
