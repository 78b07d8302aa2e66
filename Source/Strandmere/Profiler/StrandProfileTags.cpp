// What every computed profile carries from the options: the header fields, the copyright,
// description and info texts, the measurement data as CGATS text, and the profiler's own options
// in the private 'Info' tag.
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLColor/ICC/HLICCTextTags.h"
#include "HLCore/HLError.h"
#include "HLIO/HLGlobalData.h"
#include "Strandmere/Profiler/HLICCProfileTest.h"
#include "Strandmere/Profiler/StrandEngineSettings.h"
#include "Strandmere/Profiler/StrandProfiler.h"

namespace StrandProfileTagsLocal {

// Options that never reach the 'Info' tag: measurement and role data texts, the free info text.
constexpr const char* kInfoDroppedKeys[] = {"ProfileInfo",        "DCSData",         "PCSData",
                                            "SrcProfileData",     "DstProfileData",  "RefProfileData",
                                            "Dst2DstProfileData", "AbstProfileData", "DLMergeProfile"};

}  // namespace StrandProfileTagsLocal

int32_t StrandProfiler::GetRenderingOption(int32_t def)
{
    // An empty text means that no intent was chosen, while "0" is a choice of its own and comes
    // back as 0 whatever def is.
    const HLString text = GetOption("Rendering", HLString(), false);
    return text.IsEmpty() ? def : text.ToLong();
}

void StrandProfiler::SetCopyrightTag(HLICCProfile* profile)
{
    profile->SetCopyright(GetOption("Copyright", HLGetDefaultCopyrightText(), false),
                          HLICCMLUCTag::LanguageCode(GetOption("CopyrightLanguage", HLString(), false)));
}

void StrandProfiler::SetProfileTags(HLICCProfile* profile)
{
    HLICCHeader* header = profile->GetHeader();
    // Calculate settles the version on the result before the routine runs, so a profile that a
    // routine builds as a separate object has to take it from there.
    header->version = result_.GetHeader()->version;
    SetCopyrightTag(profile);
    HLString description = GetOption("Description", HLString(), false);
    profile->SetDescription(description.IsEmpty() ? HLString("Untitled.icc") : description);

    header->creator = GetOption("Creator", "Hrln", false).ToSignature();
    header->manufacturer = GetOption("Manufacturer", HLString(), false).ToSignature();
    header->flags = static_cast<uint32_t>(GetOption("Flags", "0", false).ToLong());
    // The manufacturer is overwritten even by an empty option, but a model already in the header
    // stays unless the option gives one.
    const HLString model = GetOption("Model", HLString(), false);
    if (!model.IsEmpty())
        header->model = model.ToSignature();
    header->attributes[0] = static_cast<uint32_t>(GetOption("Attributes0", "0", false).ToLong());
    header->attributes[1] = static_cast<uint32_t>(GetOption("Attributes1", "0", false).ToLong());
    // The header's intent is left as it is without the option, so the default of 0 passed here
    // does not come into play.
    if (!GetOption("Rendering", HLString(), false).IsEmpty())
        profile->SetRenderingIntent(GetRenderingOption(0));
    const HLString info = GetOption("ProfileInfo", HLString(), false);
    if (!info.IsEmpty())
        profile->AddTextTag(HLICCSig("info"), info);
    // The mask keeps flags 1 and 2 alone: an option value of 6 becomes 2 and writes just 'trg2',
    // and a value of 4 writes nothing.
    EmbedMeasurementData(profile, dcsData_, pcsData_, GetOption("SaveProfilerData", "0", false).ToLong() & 3);
}

void StrandProfiler::EmbedMeasurementData(HLICCProfile* profile, const HLMatrix& device, const HLMatrix& measured,
                                          int32_t flags)
{
    if ((flags & 15) == 0)
        return;
    // One side may be empty, but two filled sides have to match: widths of 12 and 0 are accepted,
    // 12 and 10 write nothing.
    const int32_t dw = device.GetWidth(), mw = measured.GetWidth();
    if ((dw == 0 && mw == 0) || (dw > 0 && mw > 0 && dw != mw))
        return;
    try {
        const HLString text = HLColorChart(device, measured, nullptr).WriteText();
        // The masks are 1 + 4 and 2 + 8, so flags of 9 write the same text into both tags.
        if (flags & 5)
            profile->AddTextTag(HLICCSig("targ"), text);
        if (flags & 10)
            profile->AddTextTag(HLICCSig("trg2"), text);
    } catch (const HLError&) {
        // The profile is complete without its measurement text.
    }
}

void StrandProfiler::WriteProfilerInfo(HLICCProfile* profile)
{
    using namespace StrandProfileTagsLocal;
    // The default is stored, so the option itself shows up among the options written below.
    if (GetOption("SaveProfilerInfo", "1", true).ToLong() == 0)
        return;
    if (GetOption("CalcProfileStatistic", HLString(), false).ToLong() != 0) {
        // The profile's test verdicts join the options; a test that fails to run adds nothing.
        try {
            HLObjectPtr<HLICCProfileTest> test(new HLICCProfileTest(profile, false), true);
            test->RunTest(0);
            HLTestResult results;
            test->GetResults(results);
            for (int32_t i = 0, n = results.GetTestCount(); i < n; ++i) {
                const HLString name = results.GetTestName(i);
                // The verdicts go into the profiler's own options, before the copy below is taken,
                // so they reach the tag and also stay in the store afterwards.
                options_.SetString(name, results.GetResultText(results.GetTestKey(i)));
            }
        } catch (const HLError&) {
        }
    }

    // Works on a copy, because the entries removed below, such as the measurement texts, must
    // remain in the profiler's options.
    HLDataBase info(options_);
    info.SetString("ProfilerVersion", StrandEngineVersionText());
    // Blanking a key is enough to drop it, since the loop below removes entries with an empty
    // value.
    for (const char* key : kInfoDroppedKeys)
        info.SetString(key, HLString());
    // Counts down so that a removal does not shift the entries still to be visited. An entry with
    // a sub-database survives an empty value, but a key with a leading dot, such as
    // ".LastInkTotal", goes in either case.
    for (int32_t i = info.GetCount() - 1; i >= 0; --i) {
        const HLString key = info.GetKeyAt(i);
        if ((!info.GetSubDataBaseAt(i) && info.GetValueAt(i).IsEmpty()) || (key.GetLength() > 0 && key[0] == '.'))
            info.RemoveAt(i);
    }
    HLWriteProfileInfoTag(profile, info, false);
}
