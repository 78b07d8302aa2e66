/*
 * Scans in a single pass over the format, with one cursor in the text and one in each output
 * array, and returns at the first disagreement, so later slots stay unwritten.
 */
#include "HLCore/HLScan.h"

#include <climits>

#include "HLSystem/Platform/HLPlatform.h"

namespace {

bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* SkipWhite(const char* p)
{
    while (IsWhite(*p))
        ++p;
    return p;
}

}  // namespace

int32_t HLScanText(const char* text, const char* format, int32_t* numbers, char* characters)
{
    if (!text || !format)
        return 0;
    const char* p = text;
    int32_t conversions = 0;
    for (const char* f = format; *f; ++f) {
        if (IsWhite(*f)) {
            p = SkipWhite(p);
            continue;
        }
        // A % before another letter is an ordinary byte to match, so "%x" expects those two bytes
        // in the text.
        if (*f != '%' || (f[1] != 'd' && f[1] != 'c' && f[1] != 's')) {
            // At the end of the text *p is 0, which no format byte in this loop equals, so the
            // cursor cannot pass the terminator.
            if (*p != *f)
                return conversions;
            ++p;
            continue;
        }
        char kind = *++f;
        if (kind == 'c') {
            if (!*p)
                return conversions;
            if (characters)
                *characters++ = *p;
            ++p;
        } else if (kind == 's') {
            p = SkipWhite(p);
            if (!*p)
                return conversions;
            while (*p && !IsWhite(*p))
                ++p;
        } else {
            p = SkipWhite(p);
            // A sign needs a digit right behind it; without this test "-x" could count as a
            // conversion.
            const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
            if (*digits < '0' || *digits > '9')
                return conversions;
            const char* end = nullptr;
            long long value = HLPlatform::StrToLL(p, &end, 10);
            if (value > INT32_MAX)
                value = INT32_MAX;
            if (value < INT32_MIN)
                value = INT32_MIN;
            if (numbers)
                *numbers++ = static_cast<int32_t>(value);
            p = end;
        }
        ++conversions;
    }
    return conversions;
}
