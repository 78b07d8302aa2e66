/*
 * Lets a caller read option texts, calculate into its own profile and save to a file, with errors
 * handed back as result codes. Null arguments are settled before the engine runs. The option and
 * calculation calls run inside HLExportResult, whereas saving catches for itself because it also
 * has to store the error's text. Both calculating calls run Calculate on the profiler before they
 * read its profile or write the file.
 */
#include "Strandmere/Profiler/StrandProfilerCalls.h"

#include <cstring>

#include "HLCore/HLError.h"
#include "HLIO/HLProgress.h"
#include "Strandmere/Profiler/HLExportFrame.h"
#include "Strandmere/Profiler/StrandEngineSettings.h"

namespace StrandProfilerCallsLocal {

constexpr const char* kSource = "vmProfiler";

// The value into the destination when it fits with its zero; BufferTooSmall copies nothing.
int32_t CopyWhole(const HLString& value, char* destination, int32_t length)
{
    if (!destination)
        return NoErr;
    // The zero needs a place too: a text of 4 characters fits a length of 5, while a length of 4
    // answers BufferTooSmall. A negative length skips the test.
    if (length >= 0 && value.GetLength() >= length)
        return BufferTooSmall;
    std::memcpy(destination, value.GetCString(), static_cast<size_t>(value.GetLength()) + 1);
    return NoErr;
}

}  // namespace StrandProfilerCallsLocal

int32_t StrandGetProfilerOption(StrandProfiler* profiler, const char* key, char* destination, int32_t length)
{
    using namespace StrandProfilerCallsLocal;
    if (!key)
        return ArgErr;
    if (destination && length == 0)
        return BufferTooSmall;
    // Kept apart from the result of HLExportResult, since a value that does not fit is no
    // exception; an engine error takes precedence over it.
    int32_t copied = NoErr;
    const int32_t code = HLExportResult([&] {
        HLString value;
        if (std::strcmp(key, "Version") == 0)
            value = StrandEngineVersionText();
        else if (std::strcmp(key, "LastErrorString") == 0)
            value = HLGetLastSaveError();
        else if (!profiler)
            HLRaise(ArgErr, nullptr, kSource, 1640);
        else
            value = profiler->GetOption(key, HLString(), false);
        copied = CopyWhole(value, destination, length);
    });
    return code != NoErr ? code : copied;
}

int32_t StrandCalcProfile(StrandProfiler* profiler, HLICCProfile* profile, HLProgressProc progress, int32_t user)
{
    using namespace StrandProfilerCallsLocal;
    if (!profiler || !profile)
        return HLExportArgErr(kSource, 1660);
    return HLExportResult([&] {
        HLCallBackProgress callBack(progress, user);
        profiler->Calculate(&callBack);
        *profile = *profiler->GetProfile();
    });
}

int32_t StrandSaveProfile(StrandProfiler* profiler, const HLFileSpec* spec, HLProgressProc progress, int32_t user)
{
    using namespace StrandProfilerCallsLocal;
    if (!profiler || !spec)
        return HLExportArgErr(kSource, 1670);
    try {
        HLCallBackProgress callBack(progress, user);
        const HLFileSpec copy = HLCopyFileSpec(*spec);
        profiler->Calculate(&callBack);
        profiler->SaveToFile(copy);
        return NoErr;
    } catch (const HLError& error) {
        HLSetLastSaveError(error.GetText());
        return error.GetCode();
    } catch (...) {
        // Whatever is not an HLError has no text to take over, so a fixed one is stored.
        HLSetLastSaveError("Error=4");
        return MemFullErr;
    }
}
