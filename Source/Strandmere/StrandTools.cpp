/*
 * Answers text queries by name, the engine version or the last error, into a buffer the caller
 * provides. The text is chosen first, then measured against the buffer and copied last; exceptions
 * end as return codes.
 */
#include <cstring>

#include "HLCore/HLError.h"
#include "HLCore/HLString.h"
#include "Strandmere/HLExport.h"
#include "Strandmere/HLStrandmere.h"
#include "Strandmere/Profiler/StrandEngineSettings.h"

HL_EXPORT int32_t HLStrandmereGetInfo(const char* name, char* destination, int32_t length)
{
    try {
        HLString text;
        int32_t result = NotFound;
        if (name && std::strcmp(name, "Version") == 0) {
            text = StrandEngineVersionText();
            result = NoErr;
        } else if (name && (std::strcmp(name, "LastErrorString") == 0 || std::strcmp(name, "Error") == 0)) {
            HLError last;
            HLGetLastError(last);
            text = last.GetText();
            result = NoErr;
        }
        // Equality is too small as well, since the terminating zero needs a byte: 5 characters
        // need a length of 6. The test also applies without a destination.
        if (text.GetLength() >= length)
            return BufferTooSmall;
        if (result == NoErr && destination)
            std::memcpy(destination, text.GetCString(), static_cast<size_t>(text.GetLength()) + 1);
        return result;
    } catch (const HLError& error) {
        return error.GetCode();
    } catch (...) {
        return MemFullErr;
    }
}
