#include "HLSystem/Platform/HLPlatform.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <time.h>
#include <unistd.h>

namespace HLPlatform {
namespace {

std::atomic<locale_t> gCLocale{nullptr};

locale_t CLocale()
{
    locale_t loc = gCLocale.load(std::memory_order_acquire);
    if (loc)
        return loc;
    locale_t created = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    locale_t expected = nullptr;
    if (!gCLocale.compare_exchange_strong(expected, created, std::memory_order_acq_rel)) {
        freelocale(created);
        return expected;
    }
    return created;
}

// Switches the calling thread to the "C" locale for the scope of one conversion.
class CLocaleScope
{
public:
    CLocaleScope() : saved_(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(saved_); }

private:
    locale_t saved_;
};

void StderrSink(const char* text)
{
    size_t n = std::strlen(text);
    while (n > 0) {
        ssize_t written = ::write(2, text, n);
        if (written <= 0)
            return;
        text += written;
        n -= static_cast<size_t>(written);
    }
}

std::atomic<DebugSink> gDebugSink{&StderrSink};

}  // namespace

int FormatV(char* buffer, size_t size, const char* format, va_list arguments)
{
    CLocaleScope scope;
    return std::vsnprintf(buffer, size, format, arguments);
}

int Format(char* buffer, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int n = FormatV(buffer, size, format, arguments);
    va_end(arguments);
    return n;
}

double StrToD(const char* text, const char** end)
{
    char* stop = nullptr;
    double value = strtod_l(text, &stop, CLocale());
    if (end)
        *end = stop;
    return value;
}

long long StrToLL(const char* text, const char** end, int base)
{
    char* stop = nullptr;
    long long value = strtoll_l(text, &stop, base, CLocale());
    if (end)
        *end = stop;
    return value;
}

unsigned long long StrToULL(const char* text, const char** end, int base)
{
    char* stop = nullptr;
    unsigned long long value = strtoull_l(text, &stop, base, CLocale());
    if (end)
        *end = stop;
    return value;
}

int64_t CurrentTimeSeconds()
{
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return 0;
    return static_cast<int64_t>(now.tv_sec);
}

void SetDebugSink(DebugSink sink)
{
    gDebugSink.store(sink ? sink : &StderrSink);
}

void DebugOutput(const char* utf8Text)
{
    if (utf8Text)
        gDebugSink.load()(utf8Text);
}

}  // namespace HLPlatform
