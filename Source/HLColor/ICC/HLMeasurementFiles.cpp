#include "HLColor/ICC/HLMeasurementFiles.h"

#include "HLColor/HLCIETrafo.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/HLColorTools.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFile.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLStatistic.h"
#include "HLMath/HLTrafo.h"
#include "HLIO/HLFileServices.h"

namespace HLMeasurementFilesLocal {

constexpr const char* kSource = "Source/HLColor/HLMeasurementFiles";
constexpr int32_t kProfileFileType = 2;
constexpr int32_t kAbsoluteColorimetric = 3;
// An RMS difference of this size halves the score.
constexpr double kHalfScoreDifference = 19.0;

// The predefined chart that stands for a profile's characterisation when it carries none.
int32_t PredefinedChartFor(uint32_t colorSpace)
{
    using namespace HLColorTypes;
    if (colorSpace == kCMYK)
        return 12;  // "ECI-2002"
    if (colorSpace == kGray)
        return 14;  // "Gray-21"
    if (colorSpace == kRGB)
        return 4;  // "RGB-756"
    return 0;
}

// The device data of a file; a profile whose own data cannot be read or holds none brings the
// predefined chart of its colour space.
HLMatrix ReadDeviceData(const HLFileSpec& spec)
{
    const bool profileFile = HLGetFileType(spec) == kProfileFileType;
    HLMatrix device;
    try {
        device = HLReadMeasurementFile(spec, HLColorTypes::kDeviceClass, HLMatrix(), nullptr);
    } catch (const HLError&) {
        if (!profileFile)
            throw;
        device = HLMatrix();
    }
    // A missing file gives no data, as its measurement read does; only an existing profile
    // stands in with a chart.
    if (device.GetWidth() > 0 || !profileFile || !HLFileExists(spec))
        return device;
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->ReadFromFile(spec, 0);
    const int32_t code = PredefinedChartFor(profile->GetColorSpace());
    return code > 0 ? HLGetPredefinedColorChart(code, nullptr) : HLMatrix();
}

// Matrix a with b's columns behind its own.
HLMatrix AppendColumns(const HLMatrix& a, const HLMatrix& b)
{
    if (a.GetHeight() != b.GetHeight())
        HLRaise(ArgErr, nullptr, kSource, 1230);
    HLMatrix out(a.GetHeight(), a.GetWidth() + b.GetWidth(), a.GetColorType());
    out.SetSubMatrix(0, 0, a);
    out.SetSubMatrix(0, a.GetWidth(), b);
    return out;
}

}  // namespace HLMeasurementFilesLocal

HLMatrix HLGetChartData(const HLColorChart& chart, HLColorType type, const HLMatrix& reference, HLDataBase* keywords)
{
    using namespace HLMeasurementFilesLocal;
    using namespace HLColorTypes;
    HLMatrix result = chart.GetData(type);
    if (HLIsCIEColorType(type) && result.GetWidth() == 0)
        result = chart.GetData(kCIEClass);
    if (keywords && chart.GetKeywords())
        keywords->Merge(chart.GetKeywords(), false, false);
    if (reference.GetWidth() > 0 && reference.GetWidth() != result.GetWidth() &&
        HLGetFileType(chart.GetFileSpec()) == kProfileFileType) {
        HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
        profile->ReadFromFile(chart.GetFileSpec(), 2);
        const HLColorType space = profile->GetColorSpace();
        const HLColorType pcs = profile->GetPCS();
        const HLColorType given = reference.GetColorType();
        // The requested type fits the far side of the transform.
        auto fits = [type](HLColorType side) {
            return type == 0 || type == side || (HLIsCIEColorType(type) && HLIsCIEColorType(side));
        };
        HLObjectPtr<HLTrafo> trafo;
        if (given == space && fits(pcs))
            trafo.Set(profile->CreateDeviceToPCSTrafo(kAbsoluteColorimetric, kHLLinkNoTable, nullptr), true);
        else if (given == pcs && fits(space))
            trafo.Set(profile->CreatePCSToDeviceTrafo(kAbsoluteColorimetric, kHLLinkNoTable, nullptr), true);
        if (trafo.IsValid())
            result = trafo->DoTrafoMatrix(reference, nullptr);
    }
    if (HLIsCIEColorType(type) && type != kCIEClass && result.GetWidth() > 0 && result.GetColorType() != type)
        result = HLColorConvertMatrix(type, result);
    return result;
}

HLMatrix HLReadMeasurementFile(const HLFileSpec& spec, HLColorType type, const HLMatrix& reference,
                               HLDataBase* keywords)
{
    if (keywords)
        keywords->Clear();
    if (!spec.HasFileName() || !HLFileExists(spec))
        return HLMatrix();
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    chart->ReadFile(spec);
    return HLGetChartData(*chart, type, reference, keywords);
}

void HLAppendMeasurementFile(HLMatrix& device, HLMatrix& measured, const HLFileSpec& spec, HLCIETrafo* trafo)
{
    using namespace HLMeasurementFilesLocal;
    using namespace HLColorTypes;
    if (device.GetWidth() != measured.GetWidth())
        HLRaise(ArgErr, nullptr, kSource, 1200);
    HLMatrix dev = ReadDeviceData(spec);
    // For a profile this is its prediction for the device values just read.
    HLMatrix pcs = HLReadMeasurementFile(spec, kCIEClass, dev, nullptr);
    if (trafo && pcs.GetWidth() > 0)
        pcs = trafo->ConvertMatrix(kLab, pcs);
    if (dev.GetWidth() == 0 || pcs.GetWidth() == 0)
        return;
    if (dev.GetWidth() != pcs.GetWidth())
        HLRaise(ArgErr, nullptr, kSource, 1210);
    if (device.GetWidth() == 0) {
        device = dev;
        measured = pcs;
        return;
    }
    if (device.GetColorType() == kGray && dev.GetColorType() == kCMYK)
        HLReduceToColorType(dev, pcs, kGray);
    if (device.GetColorType() != dev.GetColorType())
        HLRaise(WrongDataType, nullptr, kSource, 1220);
    HLMatrix gathered = measured;
    if (gathered.GetColorType() != pcs.GetColorType()) {
        gathered = HLColorConvertMatrix(kLab, gathered);
        pcs = HLColorConvertMatrix(kLab, pcs);
    }
    // Both results are built before either matrix changes, so a failure leaves them as they were.
    HLMatrix newDevice = AppendColumns(device, dev);
    HLMatrix newMeasured = AppendColumns(gathered, pcs);
    device = newDevice;
    measured = newMeasured;
}

double HLProfileMatchScore(HLICCProfile* profile, const HLMatrix& device, const HLMatrix& measured)
{
    using namespace HLMeasurementFilesLocal;
    if (!profile || device.GetWidth() == 0)
        return 0.0;
    HLObjectPtr<HLTrafo> trafo;
    try {
        trafo.Set(profile->CreateDeviceToPCSTrafo(kAbsoluteColorimetric, kHLLinkNoTable, nullptr), true);
    } catch (const HLError& e) {
        // A profile without the tables of the direction has no transform to score.
        if (e.GetCode() != MissingICCTag && e.GetCode() != TrafoCreationErr)
            throw;
    }
    if (!trafo.IsValid())
        HLRaise(PtrInvalid, nullptr, kSource, 1300);
    const HLMatrix predicted = trafo->DoTrafoMatrix(device, nullptr);
    HLVector distances;
    HLColorDifference(kDeltaAuto).Distances(distances, predicted, measured);
    HLStatistic statistic;
    for (int32_t i = 0; i < distances.GetDim(); ++i)
        statistic.Add(distances.At(i));
    return kHalfScoreDifference / (statistic.GetRMS() + kHalfScoreDifference);
}
