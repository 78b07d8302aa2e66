#include "HLColor/MeasCo/HLRescalingTool.h"

#include <vector>

#include "HLColor/HLColorTools.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFileServices.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLTrafo.h"

namespace {

constexpr const char kCustomSuffix[] = " - (Custom)";
constexpr const char kWedgesFolder[] = "Pigmora/Wedges/";
constexpr const char kTestchartsFolder[] = "Testcharts/";
// Sample models: a chosen model with a residual correction for up to four channels, scattered
// interpolation for more, and scattered interpolation of spectra.
constexpr int32_t kModelWithResidual = 256;
constexpr int32_t kScatteredModel = 1;
constexpr int32_t kSpectralModel = 1025;

// The chart file a "RescaleFile" value names: a custom wedge in the user's documents, a chart of
// the application's test charts, or a path.
HLFileSpec ReferenceFileSpec(const HLString& name)
{
    const int32_t custom = name.Find(kCustomSuffix, 0);
    if (custom > 0)
        return HLFileSpec(HLString(kWedgesFolder) + name.Left(custom), HLDocumentsFolder);
    const HLFileSpec testchart(HLString(kTestchartsFolder) + name, HLApplicationResourceFolder);
    return HLFileExists(testchart) ? testchart : HLFileSpec(name);
}

// The first predefined chart of the name, ASCII case ignored; 0 for none ("UndefinedChart" is
// no chart).
int32_t PredefinedChartNamed(const HLString& name)
{
    for (int32_t code = kHLChartUndefined + 1; code <= kHLChartRGBDynamicGrid; ++code)
        if (name.CompareNoCase(HLPredefinedChartName(code)) == 0)
            return code;
    return 0;
}

// The input patch each reference patch was taken from, found the way the measurements are
// re-ordered: the original positions ride through the same re-ordering.
std::vector<int32_t> ReorderedOrigins(const HLMatrix& dcs, const HLMatrix& ref, double tolerance)
{
    HLMatrix device = dcs;
    HLMatrix positions(1, dcs.GetWidth(), HLNColorTypeForChannels(1));
    for (int32_t j = 0; j < dcs.GetWidth(); ++j)
        positions.GetRef(0, j) = j;
    HLReorderToMatch(device, positions, ref, tolerance);
    std::vector<int32_t> origins(static_cast<size_t>(ref.GetWidth()));
    for (int32_t i = 0; i < ref.GetWidth(); ++i)
        origins[static_cast<size_t>(i)] = static_cast<int32_t>(positions.Get(0, i));
    return origins;
}

// The per-sample levels follow their patches; a patch of no input origin (-1) has no entries.
// Sample ids are numbered afresh by the caller.
void MoveSampleFields(HLDataBase& keywords, const HLDataBase& input, const std::vector<int32_t>& origins)
{
    for (const char* name : {"SAMPLE_NAME", "SAMPLE_LOC", ".CxF/Objects"}) {
        const HLDataBase* from = input.FindSubDataBase(name);
        if (!from)
            continue;
        HLObjectPtr<HLDataBase> moved(new HLDataBase(), true);
        HLString key;
        for (size_t i = 0; i < origins.size(); ++i) {
            if (origins[i] < 0)
                continue;
            const int32_t k = from->IndexOf(key.Format("%d", static_cast<int>(origins[i])));
            if (k < 0)
                continue;
            const HLString target = HLString().Format("%d", static_cast<int>(i));
            HLDataBase* sub = from->GetSubDataBaseAt(k);
            moved->InsertAt(moved->GetCount(), target, from->GetValueAt(k), sub ? new HLDataBase(*sub) : nullptr,
                            sub != nullptr);
        }
        const HLString path(name);
        const int32_t slash = path.ReverseFindChar('/');
        HLDataBase* parent = slash < 0 ? &keywords : keywords.FindSubDataBase(path.Left(slash));
        if (parent)
            parent->Remove(slash < 0 ? path : path.Mid(slash + 1));
        if (moved->GetCount() > 0)
            keywords.SetSubDataBase(name, moved.Get(), false);
    }
}

}  // namespace

void MeasCoRescale::SetOption(const HLString& key, const HLString& value)
{
    if (key == "RescaleData")
        rescaleData_ = value;
    else if (key == "RescaleFile")
        rescaleFile_ = value;
    else if (key == "RescaleProfile")
        rescaleProfile_ = value;
    else
        RaiseUnknownOption(60);
}

bool MeasCoRescale::CanProcess(const HLColorChart& chart) const
{
    if (chart.GetData(HLColorTypes::kDeviceClass).GetWidth() < 1 || chart.GetData(HLColorTypes::kCIEClass).GetWidth() < 1)
        return false;
    if (!IsAuto())
        return true;
    return chart.GetData(HLColorTypes::kCMYK).GetWidth() > 1000 || chart.GetData(HLColorTypes::kRGB).GetWidth() > 100;
}

int32_t MeasCoRescale::AutoReferenceChart(const HLMatrix& dcs)
{
    const int32_t n = dcs.GetWidth();
    if (HLCompatibleColorTypes(dcs.GetColorType(), HLColorTypes::kCMYK))
        return n > 2000 ? kHLChartCMYKLarge : n == 1485 ? kHLChartECI2002 : n > 1000 ? kHLChartIT874 : 0;
    if (dcs.GetColorType() == HLColorTypes::kRGB)
        return n > 1000 ? kHLChartRGBLarge : n > 100 ? kHLChartRGB756 : 0;
    return 0;
}

HLMatrix MeasCoRescale::GetReferenceDCS(int32_t& layout) const
{
    layout = 0;
    HLMatrix reference;
    if (!rescaleData_.IsEmpty()) {
        HLColorChart chart(rescaleData_);
        reference = chart.GetData(HLColorTypes::kDeviceClass);
        layout = chart.GetLayout(false);
    }
    if (reference.GetWidth() > 0 || rescaleFile_.IsEmpty())
        return reference;
    if (const int32_t code = PredefinedChartNamed(rescaleFile_))
        return HLGetPredefinedColorChart(code, &layout);
    HLColorChart chart(ReferenceFileSpec(rescaleFile_));
    layout = chart.GetLayout(false);
    return chart.GetData(HLColorTypes::kDeviceClass);
}

HLColorChart MeasCoRescale::ProcessChart(const HLColorChart& chart, HLDataBase*, HLProgress* progress)
{
    HLMatrix dcs = chart.GetData(HLColorTypes::kDeviceClass);
    HLMatrix cie = chart.GetData(HLColorTypes::kCIEClass);
    const HLMatrix dcsIn = dcs, cieIn = cie;
    HLSubProgress sub(progress, 0, 1);

    int32_t layout = 0;
    HLMatrix ref;
    if (IsAuto()) {
        if (const int32_t code = AutoReferenceChart(dcs))
            ref = HLGetPredefinedColorChart(code, nullptr);
    } else {
        ref = GetReferenceDCS(layout);
    }
    if (ref.GetWidth() < 1)
        return chart;
    if (!HLCompatibleColorTypes(dcs.GetColorType(), ref.GetColorType())) {
        HLString text("Rescale Error: %FROM%=");
        text += HLColorSpaceName(dcs.GetColorType());
        text += " %TO%=";
        text += HLColorSpaceName(ref.GetColorType());
        HLRaise(DimMismatch, text.GetCString(), kSource, 200);
    }

    // Predicted patches come from no input patch: they carry none of its per-sample fields.
    std::vector<int32_t> origins(static_cast<size_t>(ref.GetWidth()), -1);
    if (HLMatrixContains(dcs, ref, kMatchTolerance)) {
        origins = ReorderedOrigins(dcs, ref, kMatchTolerance);
        HLReorderToMatch(dcs, cie, ref, kMatchTolerance);
    } else {
        HLObjectPtr<HLTrafo> profile;
        if (!rescaleProfile_.IsEmpty()) {
            const MeasCoRepairHandlers& repairs = HLGetMeasCoRepairs();
            if (!repairs.profileDeviceToPCS)
                HLRaise(UndefProc, nullptr, kSource, 230);
            profile.Set(repairs.profileDeviceToPCS(rescaleProfile_), true);
        }
        sub.NextRange(0.5);
        HLObjectPtr<HLTrafo> model;
        if (profile.IsValid() && profile->GetSrcType() == dcs.GetColorType())
            model.Set(HLMakeSampleCorrectionTrafo(profile.Get(), dcs, cie), true);
        else if (dcs.GetHeight() <= 4)
            model.Set(HLMakeSampleTrafo(dcs, cie, kModelWithResidual, 0, &sub), true);
        else
            model.Set(HLMakeSampleTrafo(dcs, cie, kScatteredModel, 0, nullptr), true);
        sub.NextRange(0.95);
        if (!model.IsValid())
            HLRaise(PtrInvalid, nullptr, kSource, 260);
        dcs = ref;
        cie = model->DoTrafoMatrix(ref, &sub);
    }
    if (layout == 0)
        layout = HLDefaultChartLayout(ref.GetWidth());
    HLString name = chart.GetFileSpec().GetBaseName();
    name += "-Rescaled.txt";
    sub.NextRange(1);

    // Spectra predicted at the reference device values, bent to the new colours.
    HLMatrix spectra;
    if (HLIsSpectralColorType(cieIn.GetColorType()) && !HLIsSpectralColorType(cie.GetColorType())) {
        HLObjectPtr<HLTrafo> spectral(HLMakeSampleTrafo(dcsIn, cieIn, kSpectralModel, 0, nullptr), true);
        spectra = spectral->DoTrafoMatrix(dcs, nullptr);
    }
    HLColorChart result;
    result.AddData(dcs, true);
    StoreColours(result, spectra, cie, sub, progress);
    result.SetFileSpec(HLFileSpec(name));

    HLDataBase keywords(*chart.GetKeywords());
    keywords.SetInt("LGOROWLENGTH", layout);
    if (keywords.Contains("HLORIENTATION"))
        keywords.SetInt("HLORIENTATION", layout);
    MoveSampleFields(keywords, *chart.GetKeywords(), origins);
    result.MergeKeywords(&keywords);
    result.TrimSampleKeys();
    if (!chart.GetSampleValue(kHLSampleID, 0).IsEmpty())
        for (int32_t i = 0, n = dcs.GetWidth(); i < n; ++i)
            result.SetSampleValue(kHLSampleID, i, HLString().SetLong(i + 1));
    return result;
}
