// The self-test of the parametric inverses: device colours of generated charts go to parameters
// and back, after the variant's clipping, and every deviation above 0.1 is counted. A diagnostic:
// no calculation depends on it.
#pragma once
#include <cstdint>

#include "HLColor/HLColors.h"
#include "HLMath/HLMatrix.h"

class HLParametricInvColorTrafo;
class HLTestResult;

// The test charts: device values of the type with at least minCount patches, at most maxCount
// (0: as many as minCount). The test-chart generator lies above the inverses; the caller hands
// it in.
using HLRoundTripChartMaker = HLMatrix (*)(HLColorType type, int32_t minCount, int32_t maxCount);

struct HLRoundTripDeviations
{
    int32_t count = 0;
    double sum = 0;
    double max = 0;
};

// Deviations counted above this distance.
inline constexpr double kHLRoundTripTolerance = 0.1;

// Mode 0: each clipped chart colour, set as the reference, against its own round trip; mode 1:
// for each reference, the colours of a second chart after one round trip against a second one;
// mode 2: parameter colours of a chart of the parameter count, taken to the device and back
// twice. Other modes raise ArgErr, a null chart maker PtrInvalid.
HLRoundTripDeviations HLCheckParameterRoundTrip(HLParametricInvColorTrafo& variant, int32_t mode,
                                                HLRoundTripChartMaker charts);

// Every listed variant in modes 0 to 2, one result text each under "<variant>, Test=<mode>".
void HLTestParametricInverses(HLTestResult& results, HLRoundTripChartMaker charts);
