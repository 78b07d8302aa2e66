// The measurement-correction exports: a chart list and an option store behind a handle, the
// command language that runs the correction tools on the list, and the first chart read back as
// values or as text.
#include <cstring>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLAveragingTool.h"
#include "HLColor/MeasCo/HLBlackOverprintTool.h"
#include "HLColor/MeasCo/HLBrightenerTool.h"
#include "HLColor/MeasCo/HLCombiningTool.h"
#include "HLColor/MeasCo/HLCorrectionTool.h"
#include "HLColor/MeasCo/HLErrorCorrectionTool.h"
#include "HLColor/MeasCo/HLLoadingTool.h"
#include "HLColor/MeasCo/HLMeasurementDataList.h"
#include "HLColor/MeasCo/HLPaperWhiteTool.h"
#include "HLColor/MeasCo/HLRedundancyTool.h"
#include "HLColor/MeasCo/HLRescalingTool.h"
#include "HLColor/MeasCo/HLSavingTool.h"
#include "HLColor/MeasCo/HLSmoothingTool.h"
#include "HLColor/MeasCo/HLToneValueTool.h"
#include "HLCore/HLError.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLTemplates.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLGlobalData.h"
#include "HLIO/HLProgress.h"
#include "HLTools/HLTinyXMLWriter.h"
#include "Strandmere/HLExport.h"
#include "Strandmere/StrandmereCorrection.h"
#include "Strandmere/Profiler/HLExportFrame.h"

namespace StrandmereCorrectionLocal {

constexpr const char* kSource = SMXMeasurementCorrection::kSource;
constexpr int32_t kCxFFileType = 28;

enum class CommandKind { None, Option, Tool, ColorSpace };

// How a tool option's value is found: from the option store under its key, else the default.
// A mode option turns the averaging method's name into its number.
struct ToolOption {
    const char* key;
    const char* fallback;
    bool averagingMode;
};

struct CommandEntry {
    const char* key;
    CommandKind kind;
    MeasCoTool* (*create)();
    ToolOption options[3];
};

template <typename Tool>
MeasCoTool* Create()
{
    return new Tool();
}

// Every command and option key, in the order they are looked up.
constexpr CommandEntry kCommands[] = {
    {"", CommandKind::None, nullptr, {}},
    {"AddData", CommandKind::Tool, Create<MeasCoLoad>, {}},
    {"AddFile", CommandKind::Tool, Create<MeasCoLoad>, {}},
    {"SaveFile", CommandKind::Tool, Create<MeasCoSave>, {}},
    {"Averaging", CommandKind::Tool, Create<MeasCoAverage>, {{"AveragingMode", "Auto", true}}},
    {"AveragingMode", CommandKind::Option, nullptr, {}},
    {"Merge", CommandKind::Tool, Create<MeasCoCombine>, {}},
    {"Redundancy", CommandKind::Tool, Create<MeasCoRemove>,
     {{"RedundancyMode", "Auto", true}, {"RedundancyRemove", "0", false}}},
    {"RedundancyMode", CommandKind::Option, nullptr, {}},
    {"RedundancyRemove", CommandKind::Option, nullptr, {}},
    {"Correct", CommandKind::Tool, Create<MeasCoCorrect>,
     {{"CorrectErrors", "1", false}, {"CorrectOverprint", "0", false}}},
    {"CorrectErrors", CommandKind::Option, nullptr, {}},
    {"CorrectOverprint", CommandKind::Option, nullptr, {}},
    {"Smooth", CommandKind::Tool, Create<MeasCoSmooth>,
     {{"SmoothAmount", "50", false}, {"SmoothProtectLights", "0", false}}},
    {"SmoothAmount", CommandKind::Option, nullptr, {}},
    {"SmoothProtectLights", CommandKind::Option, nullptr, {}},
    {"Rescale", CommandKind::Tool, Create<MeasCoRescale>,
     {{"RescaleData", "", false}, {"RescaleFile", "", false}, {"RescaleProfile", "", false}}},
    {"RescaleData", CommandKind::Option, nullptr, {}},
    {"RescaleFile", CommandKind::Option, nullptr, {}},
    {"RescaleProfile", CommandKind::Option, nullptr, {}},
    {"Brightener", CommandKind::Tool, Create<MeasCoBrightener>, {{"BrightenerAmount", "50", false}}},
    {"BrightenerAmount", CommandKind::Option, nullptr, {}},
    {"ToneValue", CommandKind::Tool, Create<MeasCoToneValue>,
     {{"ToneValueMode", "0", false}, {"ToneValueProfile", "", false}}},
    {"ToneValueMode", CommandKind::Option, nullptr, {}},
    {"ToneValueProfile", CommandKind::Option, nullptr, {}},
    {"White", CommandKind::Tool, Create<MeasCoWhite>, {{"WhiteColor", "0", false}}},
    {"WhiteColor", CommandKind::Option, nullptr, {}},
    {"BlackOverprint", CommandKind::Tool, Create<MeasCoMerge>, {{"BlackOverprintMode", "0", false}}},
    {"BlackOverprintMode", CommandKind::Option, nullptr, {}},
    {"ColorSpace", CommandKind::ColorSpace, nullptr, {}},
    {"ColorSpacePCS", CommandKind::Option, nullptr, {}},
    {"Format", CommandKind::Option, nullptr, {}},
    {"Creator", CommandKind::Option, nullptr, {}},
};

const CommandEntry* FindCommand(const HLString& command)
{
    for (const CommandEntry& entry : kCommands)
        if (std::strcmp(command.GetCString(), entry.key) == 0)
            return &entry;
    return nullptr;
}

// The averaging method's number as decimal text; ArgErr for a name that is none (case matters).
HLString AveragingModeNumber(const HLString& name)
{
    static constexpr const char* kModes[] = {"Auto", "Arithmetic", "Median", "Weighted"};
    for (int32_t i = 0; i < 4; ++i)
        if (name == kModes[i])
            return HLString().SetLong(i);
    HLRaise(ArgErr, nullptr, kSource, 2110);
}

// The first chart's colours converted in place to the CIE type the option names.
void ConvertColorSpace(MeasCoData& charts, const HLDataBase& options)
{
    const HLColorType type = HLColorTypeFromName(options.GetString("ColorSpacePCS", HLString("Lab")));
    if (!HLIsCIEColorType(type))
        HLRaise(ColorErr, nullptr, kSource, 2120);
    if (charts.Count() < 1)
        HLRaise(IndexError, nullptr, kSource, 2130);
    charts.SetCIE(0, HLColorConvertMatrix(type, charts.GetCIE(0)));
}

SMXMeasurementCorrection* Held(HLCorrectionRef handle)
{
    return static_cast<SMXMeasurementCorrection*>(handle);
}

// The first chart's text in the format of the option "Format"; empty for another format.
HLString ChartText(SMXMeasurementCorrection* correction)
{
    const HLColorChart& chart = correction->GetCharts().GetChart(0);
    const HLString format = correction->GetOptions().GetString("Format", HLString("CGATS"));
    if (format.CompareNoCase("CGATS") == 0)
        return chart.WriteText();
    if (format.CompareNoCase("CxF") == 0) {
        HLTinyXMLWriter document;
        chart.WriteCxF(&document);
        return document.ToText();
    }
    return HLString();
}

// The device and colorimetric matrices of the first chart; answers the larger sample count.
int32_t FirstChartData(HLCorrectionRef correction, HLMatrix& device, HLMatrix& cie)
{
    const MeasCoData& charts = Held(correction)->GetCharts();
    device = charts.GetDCS(0);
    cie = charts.GetCIE(0);
    return device.GetWidth() > cie.GetWidth() ? device.GetWidth() : cie.GetWidth();
}

}  // namespace StrandmereCorrectionLocal

void SMXMeasurementCorrection::DoCorrection(const HLString& command, const HLString& data, HLProgressProc callback,
                                            int32_t user)
{
    using namespace StrandmereCorrectionLocal;
    const CommandEntry* entry = FindCommand(command);
    if (!entry)
        HLRaise(ArgErr, nullptr, kSource, 2010);
    if (entry->kind == CommandKind::None)
        return;
    if (data.IsEmpty())
        options_.Remove(command);
    else if (command != "AddData")
        options_.SetString(command, data);
    charts_.Select(-1, true);
    if (entry->kind == CommandKind::ColorSpace)
        ConvertColorSpace(charts_, options_);
    if (entry->kind != CommandKind::Tool)
        return;
    if (command == "Merge" && charts_.Count() < 2)
        return;

    HLObjectPtr<MeasCoTool> tool(entry->create(), true);
    if (command == "AddData" || command == "AddFile") {
        tool->SetOption(command, command == "AddFile" ? HLPathText(data) : data);
        tool->SetOption(HLString("AutoReorder"), HLString("0"));
    } else if (command == "SaveFile") {
        const HLString path = HLPathText(data);
        tool->SetOption(HLString("Name"), path);
        if (HLFileSpec(path).GetFileType() == kCxFFileType)
            tool->SetOption(HLString("CxFCreator"), options_.GetString("Creator", HLGetDefaultCreatorName()));
        // The save writes the first chart.
        charts_.Select(-1, false);
        charts_.Select(0, true);
    }
    for (const ToolOption& option : entry->options) {
        if (!option.key)
            break;
        const HLString value = options_.GetString(option.key, HLString(option.fallback));
        tool->SetOption(HLString(option.key), option.averagingMode ? AveragingModeNumber(value) : value);
    }
    if (!tool->CanApply(charts_))
        HLRaise(ArgErr, nullptr, kSource, 2020);
    // The tools get a progress only when the caller gave a callback.
    HLCallBackProgress progress(callback, user);
    MeasCoData result = tool->Apply(charts_, callback ? &progress : nullptr);
    charts_ = result;
}

void SMXMeasurementCorrection::AddChart(const HLColorChart& chart)
{
    HLObjectPtr<MeasCoLoad> loader(new MeasCoLoad(), true);
    loader->SetOption(HLString("AutoReorder"), HLString("0"));
    loader->SetOption(HLString("AddData"), HLString());
    loader->SetOption(HLString("AddFile"), HLString());
    MeasCoData result = loader->AddChartToList(charts_, chart);
    charts_ = result;
}

HL_EXPORT HLCorrectionRef HLNewHLCorrectionRef(void)
{
    try {
        return new SMXMeasurementCorrection();
    } catch (...) {
        return nullptr;
    }
}

HL_EXPORT void HLFreeHLCorrectionRef(HLCorrectionRef correction)
{
    if (correction)
        StrandmereCorrectionLocal::Held(correction)->Release();
}

HL_EXPORT int32_t HLDoCorrection(HLCorrectionRef correction, const char* command, const char* data,
                                 HLProgressProc progress, int32_t user)
{
    using namespace StrandmereCorrectionLocal;
    if (!correction || !command)
        return HLExportArgErr(kSource, 1010);
    // Commands without data may pass none.
    return HLExportResult(
        [&] { Held(correction)->DoCorrection(HLString(command), HLString(data ? data : ""), progress, user); });
}

HL_EXPORT int32_t HLCorrectionReadData(HLCorrectionRef correction, HLFileSpecRef spec)
{
    if (!spec)
        return HLExportArgErr(StrandmereCorrectionLocal::kSource, 1020);
    return HLDoCorrection(correction, "AddFile", static_cast<HLFileSpec*>(spec)->GetPath().GetCString(), nullptr, 0);
}

HL_EXPORT int32_t HLCorrectionWriteData(HLCorrectionRef correction, HLFileSpecRef spec)
{
    if (!spec)
        return HLExportArgErr(StrandmereCorrectionLocal::kSource, 1030);
    return HLDoCorrection(correction, "SaveFile", static_cast<HLFileSpec*>(spec)->GetPath().GetCString(), nullptr, 0);
}

HL_EXPORT void* HLCorrectionWriteToMemory(HLCorrectionRef correction, int32_t* length)
{
    using namespace StrandmereCorrectionLocal;
    if (length)
        *length = 0;
    if (!correction)
        return nullptr;
    void* block = nullptr;
    int32_t size = 0;
    HLExportResult([&] {
        const HLString text = ChartText(Held(correction));
        size = text.GetLength();
        if (size < 1)
            return;
        block = HLNewMemory(size);
        if (block)
            std::memcpy(block, text.GetCString(), static_cast<size_t>(size));
    });
    if (block && length)
        *length = size;
    return block;
}

HL_EXPORT int32_t HLCorrectionGetDataInfo(HLCorrectionRef correction, int32_t* sampleCount, int32_t* deviceChannels,
                                          int32_t* cieChannels, int32_t* deviceColorType, int32_t* cieColorType)
{
    using namespace StrandmereCorrectionLocal;
    if (!correction)
        return HLExportArgErr(kSource, 1040);
    return HLExportResult([&] {
        HLMatrix device;
        HLMatrix cie;
        const int32_t samples = FirstChartData(correction, device, cie);
        if (sampleCount)
            *sampleCount = samples;
        if (deviceChannels)
            *deviceChannels = device.GetWidth() > 0 ? device.GetHeight() : 0;
        if (cieChannels)
            *cieChannels = cie.GetWidth() > 0 ? cie.GetHeight() : 0;
        if (deviceColorType)
            *deviceColorType = device.GetWidth() > 0 ? static_cast<int32_t>(device.GetColorType()) : 0;
        if (cieColorType)
            *cieColorType = cie.GetWidth() > 0 ? static_cast<int32_t>(cie.GetColorType()) : 0;
    });
}

namespace StrandmereCorrectionLocal {

// One sample's channels of the matrix into the caller's buffer of length values.
void CopySample(const HLMatrix& matrix, int32_t index, int32_t length, double* values)
{
    if (length <= 0 || !values)
        return;
    if (index >= matrix.GetWidth())
        HLRaise(IndexError, nullptr, kSource, 2210);
    if (length < matrix.GetHeight())
        HLRaise(DimMismatch, nullptr, kSource, 2220);
    for (int32_t c = 0, n = matrix.GetHeight(); c < n; ++c)
        values[c] = matrix.Get(c, index);
}

}  // namespace StrandmereCorrectionLocal

HL_EXPORT int32_t HLCorrectionGetDataSample(HLCorrectionRef correction, int32_t index, int32_t deviceLength,
                                            int32_t cieLength, double* device, double* cie)
{
    using namespace StrandmereCorrectionLocal;
    if (!correction)
        return HLExportArgErr(kSource, 1050);
    return HLExportResult([&] {
        HLMatrix deviceData;
        HLMatrix cieData;
        const int32_t samples = FirstChartData(correction, deviceData, cieData);
        if (index < 0 || index >= samples)
            HLRaise(IndexError, nullptr, kSource, 2230);
        CopySample(deviceData, index, deviceLength, device);
        CopySample(cieData, index, cieLength, cie);
    });
}

HL_EXPORT int32_t HLCorrectionSetData(HLCorrectionRef correction, int32_t count, const HLVectorDataSet* device,
                                      const HLVectorDataSet* cie)
{
    using namespace StrandmereCorrectionLocal;
    if (!correction)
        return HLExportArgErr(kSource, 1060);
    return HLExportResult([&] {
        const HLMatrix deviceData = HLDataSetToMatrix(count, device);
        const HLMatrix cieData = HLDataSetToMatrix(count, cie);
        // Only matrices with samples make the chart, so that no samples at all is a chart of no data.
        HLColorChart chart;
        if (deviceData.GetWidth() > 0)
            chart.AddData(deviceData, false);
        if (cieData.GetWidth() > 0)
            chart.AddData(cieData, false);
        Held(correction)->AddChart(chart);
    });
}
