// The profile exports: profile objects read from and written to files and memory, the colorant
// information of their channels, and the quality check with its text report.
#include <cstring>

#include "HLColor/HLColorText.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCColorants.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLCore/HLError.h"
#include "HLCore/HLString.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLFileServices.h"
#include "HLTools/HLTestResult.h"
#include "Strandmere/HLExport.h"
#include "Strandmere/Profiler/HLExportFrame.h"
#include "Strandmere/Profiler/HLICCProfileTest.h"

namespace StrandmereICCProfileLocal {

constexpr const char* kSource = "StrandmereICCProfile";
constexpr int32_t kTextFileType = 1;
constexpr const char* kChannelPrefix = "ChannelInfo";
constexpr const char* kOutputChannelPrefix = "DstChannelInfo";

HLICCProfile* Profile(HLICCProfileRef profile)
{
    return static_cast<HLICCProfile*>(profile);
}

// The channel a colorant key addresses, and whether it is an output channel of a device link;
// false for a key with neither prefix.
bool ParseColorantKey(const char* key, int32_t* channel, bool* outputSide)
{
    const size_t inputLength = std::strlen(kChannelPrefix);
    const size_t outputLength = std::strlen(kOutputChannelPrefix);
    if (std::strncmp(key, kChannelPrefix, inputLength) == 0) {
        *outputSide = false;
        *channel = HLString(key + inputLength).ToLong();
        return true;
    }
    if (std::strncmp(key, kOutputChannelPrefix, outputLength) == 0) {
        *outputSide = true;
        *channel = HLString(key + outputLength).ToLong();
        return true;
    }
    return false;
}

// What both colorant exports answer before any work: 0 for a null or empty key, ArgErr for a
// null profile or a key of neither prefix; -1 when the call goes on with the parsed key.
int32_t CheckColorantKey(HLICCProfileRef profile, const char* key, int32_t* channel, bool* outputSide, int32_t line)
{
    if (!key || !*key)
        return NoErr;
    if (!profile || !ParseColorantKey(key, channel, outputSide))
        return HLExportArgErr(kSource, line);
    return -1;
}

// "name,type,values " of the channel; empty when its colour has no known type.
HLString ColorantText(const HLICCProfile* profile, int32_t channel, bool outputSide, int32_t line)
{
    const HLString name = HLGetColorantName(profile, channel, outputSide, 1);
    if (name.IsEmpty())
        HLRaise(ArgErr, "channel without a name", kSource, line);
    const HLVector color = HLGetColorantColor(profile, channel, outputSide);
    if (!HLIsKnownColorType(color.GetColorType()))
        return HLString();
    // Every value is followed by a blank, the last one too.
    return name + "," + HLColorSpaceName(color.GetColorType()) + "," + HLFormatColor(color) + " ";
}

void WriteTextFile(const HLFileSpec& spec, const HLString& text)
{
    HLSafeReplaceFile(spec, [&text](HLStream* stream) { HLStreamWriteString(stream, text); });
}

// The report of the records that failed or were repaired, one "Name: ResultText" line each.
HLString CheckReport(HLTestResult& results)
{
    HLString report;
    for (int32_t i = 0, n = results.GetTestCount(); i < n; ++i) {
        const HLString name = results.GetTestName(i);
        const HLString text = results.GetResultText(name);
        const bool repaired = text.Find("REPAIRED") >= 0;
        const bool failed = results.HasSuccess(name) && !results.GetSuccess(name);
        if (repaired || failed)
            report += name + ": " + text + "\n";
    }
    return report;
}

bool OptionIsTrue(const HLString& value)
{
    return value.CompareNoCase("true") == 0 || value == "1";
}

}  // namespace StrandmereICCProfileLocal

HL_EXPORT HLICCProfileRef HLNewICCProfileRef(void)
{
    try {
        return new HLICCProfile();
    } catch (...) {
        return nullptr;
    }
}

HL_EXPORT void HLFreeICCProfileRef(HLICCProfileRef profile)
{
    if (profile)
        StrandmereICCProfileLocal::Profile(profile)->Release();
}

HL_EXPORT int32_t HLReadProfile(HLICCProfileRef profile, HLFileSpecRef spec)
{
    using namespace StrandmereICCProfileLocal;
    if (!profile || !spec)
        return HLExportArgErr(kSource, 110);
    return HLExportResult([&] { Profile(profile)->ReadFromFile(*static_cast<const HLFileSpec*>(spec), 2); });
}

HL_EXPORT int32_t HLReadProfileFromMemory(HLICCProfileRef profile, const unsigned char* data, int32_t length)
{
    using namespace StrandmereICCProfileLocal;
    // A length of 0 or less has nothing to read; it must not reach the buffer as a huge count.
    if (!profile || !data || length <= 0)
        return HLExportArgErr(kSource, 210);
    return HLExportResult([&] {
        HLObjectPtr<HLBuffer> buffer(new HLBuffer(data, static_cast<uint32_t>(length)), true);
        Profile(profile)->Read(buffer.GetPtr(), 2);
    });
}

HL_EXPORT int32_t HLWriteProfile(HLICCProfileRef profile, HLFileSpecRef spec, int32_t versionFlags)
{
    using namespace StrandmereICCProfileLocal;
    if (!profile || !spec)
        return HLExportArgErr(kSource, 310);
    return HLExportResult([&] {
        HLICCProfile* p = Profile(profile);
        const HLFileSpec& file = *static_cast<const HLFileSpec*>(spec);
        if (file.GetFileType() == kTextFileType) {
            HLWriteProfileMeasurementText(*p, file);
            return;
        }
        // The stored options serve the display association only; options that cannot be read
        // refuse the write before anything is written.
        const bool display = p->GetDeviceClass() == HLICCSig("mntr");
        const HLDataBase options = display ? HLReadProfileInfoTag(p) : HLDataBase();
        const int32_t flags = (versionFlags & kHLICCWriteVersion2)   ? kHLICCWriteVersion2
                              : (versionFlags & kHLICCWriteVersion4) ? kHLICCWriteVersion4
                                                                     : 0;
        p->SetDescription(file.GetFileName());
        p->WriteToFile(file, flags, true, true);
        const HLString monitor = options.GetString("MntrID");
        if (display && !monitor.IsEmpty())
            HLSetMonitorProfile(file, monitor.ToLong());
    });
}

HL_EXPORT int32_t HLWriteProfileToMemory(HLICCProfileRef profile, unsigned char* buffer, uint32_t length,
                                         uint32_t* written)
{
    using namespace StrandmereICCProfileLocal;
    if (!profile)
        return HLExportArgErr(kSource, 410);
    if (!buffer && !written)
        return NoErr;
    return HLExportResult([&] {
        HLObjectPtr<HLBuffer> bytes(new HLBuffer(), true);
        Profile(profile)->Write(bytes.GetPtr(), 0, true, true);
        const uint32_t size = static_cast<uint32_t>(bytes->GetSize());
        if (written)
            *written = size;
        if (!buffer)
            return;
        if (length < size)
            HLRaise(BufferTooSmall, nullptr, kSource, 430);
        if (size > 0)
            std::memcpy(buffer, bytes->GetData(), size);
    });
}

HL_EXPORT int32_t HLGetProfileOption(HLICCProfileRef profile, const char* key, char* buffer, int32_t length)
{
    using namespace StrandmereICCProfileLocal;
    int32_t channel = 0;
    bool outputSide = false;
    if (const int32_t early = CheckColorantKey(profile, key, &channel, &outputSide, 510); early >= 0)
        return early;
    return HLExportResult([&] {
        const HLString answer = ColorantText(Profile(profile), channel, outputSide, 520);
        if (!buffer || length <= 0)
            return;
        if (answer.GetLength() >= length)
            HLRaise(BufferTooSmall, nullptr, kSource, 530);
        std::strncpy(buffer, answer.GetCString(), static_cast<size_t>(length));
    });
}

HL_EXPORT int32_t HLSetProfileOption(HLICCProfileRef profile, const char* key, const char* value)
{
    using namespace StrandmereICCProfileLocal;
    int32_t channel = 0;
    bool outputSide = false;
    if (const int32_t early = CheckColorantKey(profile, key, &channel, &outputSide, 610); early >= 0)
        return early;
    return HLExportResult([&] {
        const HLColorantText parsed = HLParseColorantText(HLString(value ? value : ""));
        HLICCProfile* p = Profile(profile);
        if (!parsed.name.IsEmpty())
            HLSetColorantName(p, channel, parsed.name, outputSide);
        if (parsed.hasColor)
            HLSetColorantColor(p, channel, parsed.color, outputSide);
    });
}

HL_EXPORT int32_t HLCheckProfile(HLICCProfileRef profile, const char* options, int32_t* repaired, HLFileSpecRef report)
{
    using namespace StrandmereICCProfileLocal;
    if (!profile)
        return HLExportArgErr(kSource, 710);
    int32_t testCode = NoErr;
    const int32_t code = HLExportResult([&] {
        HLObjectPtr<HLICCProfileTest> test(new HLICCProfileTest(Profile(profile), false), true);
        HLDataBase settings;
        if (options)
            settings.FromText(options);
        const HLString testName = settings.GetString("Test", "Standard");
        int32_t index = -1;
        for (int32_t i = 0, n = HLProfileTestCount(); i < n && index < 0; ++i) {
            if (HLProfileTestName(i).Compare(testName) == 0)
                index = i;
        }
        if (index < 0) {
            const HLString detail = "unknown profile test \"" + testName + "\"";
            HLRaise(ArgErr, detail.GetCString(), kSource, 712);
        }
        test->SetFix(OptionIsTrue(settings.GetString("Fix", "true")));
        test->SetRenderingIntent(settings.GetString("Rendering", "0").ToLong());
        try {
            test->RunTest(index);
        } catch (const HLError& error) {
            testCode = error.GetCode();
        }
        HLTestResult results;
        test->GetResults(results);
        HLString text = CheckReport(results);
        if (testCode == NoErr && text.IsEmpty())
            text = "No problems found.\n";
        if (report)
            WriteTextFile(*static_cast<const HLFileSpec*>(report), text);
        if (repaired)
            *repaired = text.Find("REPAIRED") >= 0 ? 1 : 0;
    });
    return code != NoErr ? code : testCode;
}
