// The colour utilities' part of the load-time table: no rows of their own, only the chart
// repairs and the profile models that the measurement-correction tools below them call.
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCProfileList.h"
#include "HLColor/MeasCo/HLCorrectionTool.h"
#include "HLColor/Utilities/HLChartRepair.h"
#include "HLColor/Utilities/HLSmoothing.h"
#include "HLCore/HLStatics.h"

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
    return read.GetPtr()->CreateDeviceToPCSTrafo(3, -3, nullptr);
}

void ConnectUtilities()
{
    MeasCoRepairHandlers handlers = {HLCorrectChannelRamps, SmoothMeasurements};
    // Error correction and rescaling.
    handlers.adjustToPaperWhite = HLAdjustDataToPaperWhite;
    handlers.profileDeviceToPCS = ProfileDeviceToPCS;
    HLConnectMeasCoRepairs(handlers);
}

}  // namespace

extern const HLStaticsArea kHLUtilitiesStatics;
constinit const HLStaticsArea kHLUtilitiesStatics = {nullptr, 0, ConnectUtilities};
