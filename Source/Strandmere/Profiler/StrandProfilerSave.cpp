// Saving the calculated profile: its measurement text for a text file name, else the ICC file.
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileServices.h"
#include "HLTools/HLPhaseClock.h"
#include "Strandmere/Profiler/StrandProfiler.h"

namespace StrandProfilerSaveLocal {

constexpr int32_t kTextFileType = 1;

}  // namespace StrandProfilerSaveLocal

void StrandProfiler::SaveToFile(const HLFileSpec& spec)
{
    const HLPhaseClock phase("writing");
    if (spec.GetFileType() == StrandProfilerSaveLocal::kTextFileType) {
        // A text name asks for the profile's measurement data; without any, nothing is written
        // rather than an empty file reported as made.
        if (result_.GetText(HLICCSig("targ")).IsEmpty())
            HLRaise(NoMeasurementData, "the profile holds no measurement data to write as text", kSource, 1345);
        HLWriteProfileMeasurementText(result_, spec);
        return;
    }
    const int32_t format = GetOption("ProfileFormat", "0", false).ToLong();
    const int32_t flags = format == 2 ? kHLICCWriteVersion2 : format == 4 ? kHLICCWriteVersion4 : 0;
    result_.SetDescription(GetOption("Description", spec.GetFileName(), false));
    result_.WriteToFile(spec, flags, true, true);
    if (result_.GetDeviceClass() == HLICCSig("mntr")) {
        const HLString display = GetOption("MntrID", HLString(), false);
        if (!display.IsEmpty())
            HLSetMonitorProfile(spec, display.ToLong());
    }
}
