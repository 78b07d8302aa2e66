#include "HLPDF/PDFStreamHelpers.h"

#include <cstring>
#include <vector>

#include "HLIO/HLStream.h"

bool PDFFindInStream(HLStream* stream, const HLString& pattern)
{
    const int32_t n = pattern.GetLength();
    if (n < 1)
        return true;
    const char* wanted = pattern.GetCString();
    std::vector<char> window(static_cast<size_t>(n));
    uint32_t filled = 0;
    while (filled < static_cast<uint32_t>(n)) {
        uint32_t got = 0;
        stream->Read(window.data() + filled, static_cast<uint32_t>(n) - filled, &got);
        if (got == 0)
            return false;
        filled += got;
    }
    while (std::memcmp(window.data(), wanted, static_cast<size_t>(n)) != 0) {
        std::memmove(window.data(), window.data() + 1, static_cast<size_t>(n - 1));
        uint32_t got = 0;
        stream->Read(&window[static_cast<size_t>(n - 1)], 1, &got);
        if (got == 0)
            return false;
    }
    return true;
}
