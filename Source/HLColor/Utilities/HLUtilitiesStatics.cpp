// The colour utilities' part of the load-time table: no rows of their own, only the chart
// repairs that the measurement-correction tools below them call.
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/MeasCo/HLCorrectionTool.h"
#include "HLColor/Separation/HLGrayBalance.h"
#include "HLColor/Utilities/HLChannelToneCurves.h"
#include "HLColor/Utilities/HLChartRepair.h"
#include "HLColor/Utilities/HLSmoothing.h"
#include "HLCore/HLStatics.h"

namespace {

HLMatrix SmoothMeasurements(int32_t method, const HLMatrix& measured, const HLMatrix& device, HLProgress* progress)
{
    return HLSmoothing(method).Smooth(measured, device, progress);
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

HLTrafo* ProfileDeviceToPCS(const HLFileSpec& spec, int32_t intent, HLColorType& deviceType)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile.GetPtr()->ReadFromFile(spec, 2);
    // Grid -3: the profile's own chain, not a sampled table.
    HLTrafo* trafo = profile.GetPtr()->CreateDeviceToPCSTrafo(intent, -3, nullptr);
    deviceType = trafo && trafo->GetSrcType() != 0 ? trafo->GetSrcType() : profile.GetPtr()->GetColorSpace();
    return trafo;
}

void ConnectUtilities()
{
    HLConnectMeasCoRepairs({
        .correctChannelRamps = HLCorrectChannelRamps,
        .smooth = SmoothMeasurements,
        // MeasCoToneValue
        .channelToneCurves = ChannelToneRamps,
        .grayBalanceCurves = GrayBalanceCurves,
        .profileDeviceToPCS = ProfileDeviceToPCS,
    });
}

}  // namespace

extern const HLStaticsArea kHLUtilitiesStatics;
constinit const HLStaticsArea kHLUtilitiesStatics = {nullptr, 0, ConnectUtilities};
