// The profile type "DirectLink": a device link whose table maps the device data straight onto
// the paired data of a second device, or an abstract profile for CIE input data.
#include <cstdio>

#include "HLColor/HLColorExceptions.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCSpecialProfiles.h"
#include "HLCore/HLError.h"
#include "HLIO/HLProgress.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLStatistic.h"
#include "Strandmere/Profiler/StrandProfiler.h"
#include "Strandmere/Profiler/StrandProfilerFilters.h"

void StrandProfiler::SetDirectLinkTable(HLICCDeviceProfileLink* link, const HLMatrix& device, const HLMatrix& measured,
                                        HLTrafo* exception, int32_t gridPoints, bool sameType, HLProgress* progress)
{
    link->SetA2B0FromMeasurements(device, measured, exception, 256, 256, gridPoints, sameType, progress);
}

void StrandProfiler::CalcDirectLink(HLProgress* progress)
{
    // A valid device transform takes precedence: the link then comes from CalcLinkFromTrafo and
    // the paired measurements below are not read.
    if (deviceTrafo_.IsValid()) {
        CalcLinkFromTrafo(progress);
        return;
    }
    HLMatrix device(dcsData_), measured(pcsData_), adaptation;
    PrepareMeasurements(device, measured, adaptation, nullptr);
    // One column is one patch, so column i of device belongs to column i of measured; no columns
    // at all, or unequal counts, leave nothing to build a table from.
    if (device.GetWidth() == 0 || device.GetWidth() != measured.GetWidth())
        HLRaise(DimMismatch, "no paired data for the link", kSource, 1323);
    const HLColorType deviceType = device.GetColorType();
    const int32_t grid = GetGridSizes(deviceType).a2b[0];
    HLICCProfile result;

    if (HLIsDeviceColorType(deviceType)) {
        HLICCDeviceProfileLink link;
        const int32_t flags = GetOption("DLExceptions", "0", false).ToLong();
        HLString rules = GetOption("DLExceptionList", HLString(), false);
        if (!rules.IsEmpty()) {
            char prefix[32];
            // The grid size goes in as the first line of the rule text, so a grid of 17 gives
            // "GridSize 17", a line break, then the rules from the option. An empty option stays
            // empty, so that IsRequired below still sees that there are no rules.
            std::snprintf(prefix, sizeof prefix, "GridSize %d\n", int(grid));
            rules = HLString(prefix) + rules;
        }
        const HLString range = GetOption("DLExceptionRange", HLString(), false);
        // The option is in hundredths: an entry of 5 gives 0.05, and no entry gives 0.01, the same
        // as an entry of 1.
        const double tolerance = range.IsEmpty() ? 0.01 : range.ToDouble() * 0.01;
        HLObjectPtr<HLColorException> exception;
        // When neither the flags nor the rules ask for exceptions the pointer stays empty, and
        // SetDirectLinkTable gets it in that state.
        if (HLColorException::IsRequired(flags, 0, rules)) {
            constexpr int32_t kFilterExceptions = 0x80000;
            exception.Set(new HLColorException(deviceType, measured.GetColorType()), true);
            exception->SetFlags(flags | kFilterExceptions);
            exception->SetTolerance(tolerance);
            exception->SetOptions(rules);
        }
        SetProfileTags(&link);
        link.AddSequenceDescription();
        SetDirectLinkTable(&link, device, measured, exception.GetPtr(), grid, measured.GetColorType() == deviceType,
                           progress);
        SetChannelInfoTags(&link, nullptr, nullptr, false);
        SetChannelInfoTags(&link, nullptr, nullptr, true);
        if (HLIsDeviceColorType(measured.GetColorType())) {
            HLObjectPtr<HLICCProfile> source(GetRoleProfile("SrcProfile"), true);
            HLObjectPtr<HLICCProfile> destination(GetRoleProfile("DstProfile"), true);
            // Both profiles are needed to identify the sequence; if either is missing, the two
            // option strings are used for both ends instead.
            if (source.IsValid() && destination.IsValid())
                link.AddSequenceIdentifiers(source.GetPtr(), destination.GetPtr(), nullptr);
            else
                link.AddSequenceIdentifiersFromPaths(GetOption("SrcProfile", HLString(), false),
                                                     GetOption("DstProfile", HLString(), false), HLString());
        }
        result = link;
    } else {
        HLICCProfileAbst abstract;
        // Columns within 0.1 are merged by a trimmed mean before the removal pass, so repeated
        // patches enter the model averaged. Both matrices are used again for the embedding below,
        // in the state these two calls leave them.
        MergeDuplicateColumns(device, measured, 0.1, HLAverageMethod(HLAverageMethod::kTrimmedMean), nullptr,
                              nullptr, nullptr, nullptr);
        RemoveDuplicateColumns(device, measured, 0.1);
        HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(device, measured, 1, 0, nullptr), true);
        SetProfileTags(&abstract);
        abstract.SetTrafo(model.GetPtr(), grid, progress);
        result = abstract;
    }

    // Only bits 4 and 8 count here: a value of 5 embeds with 4, while 3 gives 0 and embeds
    // nothing.
    const int32_t embed = GetOption("SaveProfilerData", "0", false).ToLong() & 0xc;
    if (embed != 0)
        EmbedMeasurementData(&result, device, measured, embed);
    const int32_t profiles = GetOption("SaveProfiles", "0", false).ToLong();
    // The two bits are independent, so a value of 3 embeds both profiles.
    if (profiles & 1)
        EmbedRoleProfile(&result, "SrcProfile", HLICCSig("PSRC"));
    if (profiles & 2)
        EmbedRoleProfile(&result, "DstProfile", HLICCSig("PDST"));
    // Set as the last step, so an error raised while building from measurements leaves the earlier
    // result_ in place.
    result_ = result;
}
