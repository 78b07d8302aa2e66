// The colour utilities' part of the load-time table: no rows of their own, only the chart
// repairs and the profile models that the measurement-correction tools below them call.
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCProfileList.h"
#include "HLColor/MeasCo/HLCorrectionTool.h"
#include "HLColor/Separation/HLGrayBalance.h"
#include "HLColor/Utilities/HLChannelToneCurves.h"
#include "HLColor/Utilities/HLChartRepair.h"
#include "HLColor/Utilities/HLSmoothing.h"
#include "HLColor/Utilities/HLTestChartGenerator.h"
#include "HLCore/HLStatics.h"
#include "HLMath/HLTrafoList.h"

namespace {

HLMatrix SmoothMeasurements(int32_t method, const HLMatrix& measured, const HLMatrix& device, HLProgress* progress)
{
    return HLSmoothing(method).Smooth(measured, device, progress);
}

// A profile file, or the file name of an installed profile, as the rescaling tool's printer model.
HLTrafo* ProfileDeviceToPCS(const HLString& profile)
{
    HLFileSpec spec(profile);
    if (HLProfileListMgr* list = HLProfileListMgr::GetInstance())
        spec = list->ResolveFileSpec(spec);
    HLObjectPtr<HLICCProfile> read(new HLICCProfile(), true);
    read.GetPtr()->ReadFromFile(spec, 2);
    HLObjectPtr<HLTrafo> toPCS(read.GetPtr()->CreateDeviceToPCSTrafo(3, -3, nullptr), true);
    const HLColorType space = read.GetPtr()->GetColorSpace();
    // The profile's tables do not name their device colour type; the profile's colour space is
    // put in front, so that the model can be compared with and corrected towards measurements.
    if (toPCS.IsValid() && toPCS->GetSrcType() == 0 && space != 0) {
        HLTrafoList* typed = new HLTrafoList();
        typed->Append(new HLDefaultColorTrafo(space, space), true);
        typed->Append(toPCS.Get(), false);
        return typed;
    }
    if (toPCS.IsValid())
        toPCS->AddRef();
    return toPCS.Get();
}

void ChannelToneRamps(const HLMatrix& device, const HLMatrix& measured, HLArray<HLVector>& nominal,
                      HLArray<HLVector>& increases)
{
    HLChannelToneCurves curves;
    curves.Calculate(device, measured);
    const int32_t n = curves.GetChannelCount();
    nominal.SetCount(n);
    increases.SetCount(n);
    for (int32_t i = 0; i < n; ++i) {
        nominal[i] = curves.GetNominalValues(i);
        increases[i] = curves.GetToneValueIncreases(i);
    }
}

void GrayBalanceCurves(HLTrafo* model, int32_t curveType, int32_t flags, HLColorLinearization* curves)
{
    HLCalcGrayBalanceCurves calculator(model, false);
    calculator.SetCurveType(curveType);
    calculator.Calculate(curves, flags);
}

HLTrafo* ProfileIntentToPCS(const HLFileSpec& spec, int32_t intent, HLColorType& deviceType)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile.GetPtr()->ReadFromFile(spec, 2);
    // Grid -3: the profile's own chain, not a sampled table.
    HLTrafo* trafo = profile.GetPtr()->CreateDeviceToPCSTrafo(intent, -3, nullptr);
    deviceType = trafo && trafo->GetSrcType() != 0 ? trafo->GetSrcType() : profile.GetPtr()->GetColorSpace();
    return trafo;
}

HLMatrix MakeTestChart(HLColorType type, const HLMatrix& device, const HLMatrix& measured, int32_t count)
{
    return HLTestChartGenerator(device, measured).Generate(type, count, 0);
}

void ConnectUtilities()
{
    HLConnectTestChartMaker(MakeTestChart);
    HLConnectMeasCoRepairs({
        .correctChannelRamps = HLCorrectChannelRamps,
        .smooth = SmoothMeasurements,
        // Error correction and rescaling.
        .adjustToPaperWhite = HLAdjustDataToPaperWhite,
        .profileDeviceToPCS = ProfileDeviceToPCS,
        // MeasCoToneValue
        .channelToneCurves = ChannelToneRamps,
        .grayBalanceCurves = GrayBalanceCurves,
        .profileIntentToPCS = ProfileIntentToPCS,
    });
}

}  // namespace

extern const HLStaticsArea kHLUtilitiesStatics;
constinit const HLStaticsArea kHLUtilitiesStatics = {nullptr, 0, ConnectUtilities};
