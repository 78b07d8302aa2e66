// The profile code's rows of the load-time table (its two lists and the holders of the built-in
// profiles), and the connection of the charts to the profile code.
#include "HLColor/ICC/HLICCChartProfiles.h"
#include "HLColor/ICC/HLICCEmbeddedData.h"
#include "HLColor/MeasCo/HLCxFReader.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLStatics.h"
#include "HLCore/HLTemplates.h"

// Rows 10 and 11: the two lists of 32-bit values of the profile code, each under its lock word.
constinit HLNoDestroy<HLArray<int32_t>> gHLProfileList1;
constinit HLNoDestroy<HLArray<int32_t>> gHLProfileList2;
constinit int32_t gHLProfileList1Lock = 0;
constinit int32_t gHLProfileList2Lock = 0;

// Rows 12-15: the built-in profiles, created on first use by the profile code.
constinit HLNoDestroy<HLObjectPtr<HLObject>> gHLDefaultLabProfile;
constinit HLNoDestroy<HLObjectPtr<HLObject>> gHLAdobeRGBProfile;
constinit HLNoDestroy<HLObjectPtr<HLObject>> gHLsRGBProfile;
constinit HLNoDestroy<HLObjectPtr<HLObject>> gHLInkAmountCMYKProfile;

namespace {

constexpr int32_t kProfileListGrowthStep = 10000;

// Unload must not throw: an over-released profile is dropped, not released again.
void ReleaseProfileHolder(HLNoDestroy<HLObjectPtr<HLObject>>& holder)
{
    try {
        holder->Release();
    } catch (...) {
    }
}

constinit const HLStaticsRow kICCRows[] = {
    {10, [] { gHLProfileList1->SetGrowthStep(kProfileListGrowthStep); }, [] { gHLProfileList1->RemoveAll(); }},
    {11, [] { gHLProfileList2->SetGrowthStep(kProfileListGrowthStep); }, [] { gHLProfileList2->RemoveAll(); }},
    {12, [] {}, [] { ReleaseProfileHolder(gHLDefaultLabProfile); }},
    {13, [] {}, [] { ReleaseProfileHolder(gHLAdobeRGBProfile); }},
    {14, [] {}, [] { ReleaseProfileHolder(gHLsRGBProfile); }},
    {15, [] {}, [] { ReleaseProfileHolder(gHLInkAmountCMYKProfile); }},
};

void ConnectICC()
{
    HLConnectChartProfiles({HLReadChartProfile, HLWriteChartProfile});
    HLConnectCxFProfiles(HLGetEmbeddedCxFFileText);
}

}  // namespace

extern const HLStaticsArea kHLICCStatics;
constinit const HLStaticsArea kHLICCStatics = {kICCRows, static_cast<int32_t>(sizeof kICCRows / sizeof kICCRows[0]),
                                               ConnectICC};
