// The profiler's option vocabulary: the names it accepts, the aliases of old names, the checked
// values, the lookup with defaults, and option files.
#include <cstring>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLColor/ICC/HLICCTextTags.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFile.h"
#include "Strandmere/Profiler/StrandProfiler.h"

namespace StrandProfilerOptionsLocal {

// The engine file-type id of ICC profiles.
constexpr int32_t kProfileFileType = 2;

constexpr const char* kOptionNames[] = {
    "ProfileSize", "ProfileType", "ProfileInfo", "SaveProfilerInfo", "Copyright", "Creator",
    "Manufacturer", "Flags", "Model", "Attributes0", "Attributes1", "SaveProfilerData", "Rendering",
    "InkMax", "InkTotal", "AdjustInkTotal", "InkTotalMinimum", "InkLimitChannel",
    "LinearizationMinSlope", "LinearizationMaxSlope", "LinearizationSmoothing",
    "LinearizationReduceGrayLimit", "InkLimitRGB", "InkLimitMode", "LinearizationType",
    "LinearizationTVI", "LinearizationTVI25", "LinearizationTVI75", "LinearizationTVIChannel0",
    "LinearizationTVIChannel1", "LinearizationTVIChannel2", "LinearizationTVIChannel3",
    "LinearizationTVIChannel4", "LinearizationTVIChannel5", "LinearizationTVIChannel6",
    "LinearizationTVIChannel7", "BlackGeneration", "BlackStart", "BlackWidth", "BrightenerCorrection",
    "MeasurementCorrection", "WhiteXYZCorrection", "MeasurementScaling", "ClipMinInValues",
    "ClipMaxInValues", "ClipMinOutValues", "ClipMaxOutValues", "PerceptualCompression",
    "PerceptualCompression2", "PerceptualChromaCompression", "ChromaCompression",
    "PerceptualCompressionMergeFactor", "SaturationCompression", "SaturationCompression2",
    "SaturationChromaCompression", "SaturationCompressionMergeFactor", "OOGMethod", "OOGMethod1",
    "OOGMethod2", "GridA2B0", "GridA2B1", "GridA2B2", "GridB2A0", "GridB2A1", "GridB2A2", "GridGamut",
    "MixInkMode", "MixInkOpacity", "MixInkCurveType", "MixInkCurveCorrection", "MixInkConversion",
    "MixInkOptimize", "MergeMethod", "AdaptationType", "ColorSpaceXYZMatrix", "SrcIllumination",
    "DstIllumination", "SrcProfile", "DstProfile", "Dst2DstProfile", "AbstProfile", "RefProfile",
    "Src2DstProfile", "RefGamutProfile", "DLQuality", "DLType", "DLOptimizationLimit",
    "DLOptimizationMode", "OptimizationLimit", "OptimizationMode", "DLExceptions", "Exceptions",
    "DLExceptionList", "DLOptimizeExceptions", "DLExceptionRange", "DLReplaceCMY", "DLAddBlack",
    "DLAddCMY", "DLMergeProfile", "DLApplyInkSave", "DLBypassBlack", "DLOptimizeInkRange",
    "DLOptimizeInkRangeClipping", "ProfileFormat", "DCSData", "PCSData", "DCSDataType",
    "InkSplitChannels", "InkSplitCurves", "InkSplitLinearization", "ColorSeparationLinearization",
    "MntrMode", "MntrCurve", "MntrWhite", "MntrLuminance", "MntrBrightness", "MntrBlackXYZ", "MntrID",
    "SaveProfiles", "Description", "ProfilerVersion", "SrcSpace", "MultiColorStart",
    "PreservePrimaries", "CalcProfileStatistic", "ClipInValuesMode", "ClipOutValuesMode",
    "CalculateDCSMode", "ClipAbsTolerance", "ClipRelTolerance", "MaxChannels", "MultiColorGeneration",
    "MultiColorInkSplitting", "SmoothA2B0", "SmoothA2B1", "SmoothA2B2", "SmoothB2A0", "SmoothB2A1",
    "SmoothB2A2", "A2B0EditMode", "A2B1EditMode", "A2B2EditMode", "B2A0EditMode", "B2A1EditMode",
    "B2A2EditMode", "BPCCorrection", "PreferBlackTAC", "CorrectionOptions", "CorrectionTemperature",
    "CorrectionGreenPurple", "CorrectionRedHue", "CorrectionGreenHue", "CorrectionGreenChroma",
    "CorrectionBlueHue", "CorrectionBlueChroma", "MinPatchCount", "MaxPatchCount", "Order",
    "StripLength", "ChannelOrder", "CopyrightLanguage",
};
static_assert(sizeof kOptionNames / sizeof kOptionNames[0] == 161, "the option-name table has 161 names");

// Keys outside the name table that the calculation reads all the same, so that a caller may set
// them. What the calculation itself writes ("CalcBestMatch", "ProfilingTime", the automatic
// device-link choices) stays unknown: a value set there would be replaced unread.
constexpr const char* kReadKeys[] = {
    "ChromaCompressionMode", "ChromaCompressionSpace", "CorrectionRedChroma", "CorrectionXYZMatrix",
    "InkSplitPreserveChannels", "MntrFormat", "MeasurementCompression", "SrcProfileData", "DstProfileData",
    "RefProfileData", "Dst2DstProfileData", "AbstProfileData",
};

constexpr const char* kBlackGenerations[] = {
    "", "Auto", "UCR", "GCR", "GCR2", "GCRMax", "UCRSmooth", "GCRSmooth", "GCR2Smooth", "GCRMaxSmooth",
    "MinK", "MaxK", "MuchK",
};

// Old key -> the key it is stored under, applied in this order.
constexpr const char* kKeyAliases[][2] = {
    {"Adaption", "Adaptation"},
    {"AdaptionType", "AdaptationType"},
    {"DLSaveInk", "DLReplaceCMY"},
    {"DLOptimizationMode", "OOGMethod"},
    {"OptimizationMode", "OOGMethod"},
    {"DLOptimizationLimit", "OptimizationLimit"},
};

// Keys read through their successor when they hold nothing.
constexpr const char* kReadFallbacks[][2] = {
    {"DLOptimizationMode", "OOGMethod"},
    {"DLOptimizationLimit", "OptimizationLimit"},
    {"OptimizationMode", "OOGMethod"},
};

template <size_t N>
bool OptionTableHolds(const char* const (&table)[N], const HLString& text)
{
    for (const char* entry : table)
        if (text == entry)
            return true;
    return false;
}

bool IsProfileTypeName(const HLString& text)
{
    int32_t count = 0;
    const StrandProfileType* types = StrandProfiler::GetProfileTypes(count);
    for (int32_t i = 0; i < count; ++i)
        if (text == types[i].name)
            return true;
    return false;
}

bool StartsWith(const HLString& text, const char* prefix)
{
    return std::strncmp(text.GetCString(), prefix, std::strlen(prefix)) == 0;
}

}  // namespace StrandProfilerOptionsLocal

int32_t StrandProfiler::SetOption(const HLString& keyIn, const HLString& valueIn)
{
    using namespace StrandProfilerOptionsLocal;
    HLString key = keyIn;
    HLString value = valueIn;
    for (const auto& alias : kKeyAliases)
        if (key == alias[0])
            key = alias[1];
    if (value == "Adaption")
        value = "Adaptation";

    int32_t result = OptionTableHolds(kOptionNames, key) || OptionTableHolds(kReadKeys, key) ? NoErr : ArgErr;
    if (key == "ProfileType")
        result = IsProfileTypeName(value) ? NoErr : ArgErr;
    // A number is a black-generation exponent and a text naming a profile takes the separation
    // from it; only names are checked here.
    if (key == "BlackGeneration" && value.ToDouble() == 0 && value.Find("Profile") < 0)
        result = OptionTableHolds(kBlackGenerations, value) ? NoErr : ArgErr;
    // The language of the copyright text names the record it is stored in: a name that makes
    // no record code is refused rather than written as English.
    if (key == "CopyrightLanguage" && !value.IsEmpty() && HLICCMLUCTag::LanguageCode(value) == 0)
        result = ArgErr;
    if (result == ArgErr && (StartsWith(key, "ChannelInfo") || StartsWith(key, "DstChannelInfo")))
        result = NoErr;
    options_.SetString(key, value);
    return result;
}

HLString StrandProfiler::GetOption(const HLString& key, const HLString& def, bool storeDefault)
{
    using namespace StrandProfilerOptionsLocal;
    if (key == "CalcBestMatch") {
        const HLString report = CalcBestMatch();
        options_.SetString(key, report);
        return report.IsEmpty() ? def : report;
    }
    // An old key that holds nothing reads its successor, where setting it stores the value; a
    // default of the old key's own would otherwise hide the stored value.
    HLString readKey = key;
    for (const auto& fallback : kReadFallbacks)
        if (key == fallback[0] && options_.GetString(key).IsEmpty())
            readKey = fallback[1];
    const HLString value = options_.GetOrSetString(readKey, def, storeDefault);
    return value.IsEmpty() ? def : value;
}

void StrandProfiler::ImportOptions(const HLFileSpec& spec)
{
    if (!spec.HasFileName())
        return;
    HLDataBase imported;
    if (HLGetFileType(spec) == StrandProfilerOptionsLocal::kProfileFileType) {
        // The options a profile was made with, and the spaces it was made for.
        HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
        profile->ReadFromFile(spec, 2);
        imported = HLReadProfileInfoTag(profile.Get());
        if (!imported.Contains("SrcType"))
            imported.SetString("SrcType", HLColorSpaceName(HLNormalizeColorSpaceSignature(profile->GetColorSpace())));
        if (!imported.Contains("DstType"))
            imported.SetString("DstType", HLColorSpaceName(HLNormalizeColorSpaceSignature(profile->GetPCS())));
    } else {
        imported.ReadFile(spec);
    }
    options_.Merge(&imported, false, false);
}

void StrandProfiler::ExportOptions(const HLFileSpec& spec) const
{
    options_.WriteFile(spec);
}
