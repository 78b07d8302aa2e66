// The colour utilities' part of the load-time table: no rows of their own, only the chart
// repairs and the profile models that the measurement-correction tools below them call.
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCProfileList.h"
#include "HLColor/MeasCo/HLCorrectionTool.h"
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

HLMatrix MakeTestChart(HLColorType type, const HLMatrix& device, const HLMatrix& measured, int32_t count)
{
    return HLTestChartGenerator(device, measured).Generate(type, count, 0);
}

void ConnectUtilities()
{
    HLConnectTestChartMaker(MakeTestChart);
    MeasCoRepairHandlers handlers = {HLCorrectChannelRamps, SmoothMeasurements};
    // Error correction and rescaling.
    handlers.adjustToPaperWhite = HLAdjustDataToPaperWhite;
    handlers.profileDeviceToPCS = ProfileDeviceToPCS;
    HLConnectMeasCoRepairs(handlers);
}

}  // namespace

extern const HLStaticsArea kHLUtilitiesStatics;
constinit const HLStaticsArea kHLUtilitiesStatics = {nullptr, 0, ConnectUtilities};
