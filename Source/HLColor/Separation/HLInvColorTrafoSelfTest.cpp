/*
 * Measures how far colours drift when a parametric inverse turns device values into parameters and
 * back, and reports the figures as text without judging them as passed or failed. The test walks a
 * fixed table of factories and runs the three modes in turn on one object per variant. The check
 * gets its charts through the caller's function, sets each clipped chart colour as the variant's
 * reference before converting, and gathers the distances in one record that starts at zero for
 * each call.
 */
#include "HLColor/Separation/HLInvColorTrafoSelfTest.h"

#include <algorithm>

#include "HLColor/Separation/HLParametricInvColorTrafo.h"
#include "HLCore/HLError.h"
#include "HLCore/HLString.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLGlobalData.h"
#include "HLTools/HLTestResult.h"

namespace {

constexpr const char* kSelfTestSource = "Source/HLColor/Separation/HLInvColorTrafoSelfTest";

// Distances up to and including the tolerance leave the record untouched, so sum and max cover the
// counted deviations alone: 0.05, 0.3 and 0.2 give count 2, sum 0.5 and max 0.3.
void CountDeviation(HLRoundTripDeviations& deviations, const HLVector& a, const HLVector& b)
{
    const double d = a.Distance(b);
    if (d > kHLRoundTripTolerance) {
        ++deviations.count;
        deviations.sum += d;
        deviations.max = std::max(deviations.max, d);
    }
}

HLMatrix RoundTripChart(HLRoundTripChartMaker charts, HLColorType type, int32_t maxCount)
{
    HLMatrix chart = charts(type, 100, maxCount);
    // Mode 2 compares this type to decide whether its chart can be kept; without the stamp, a
    // chart returned with another type would be made again for each reference.
    chart.SetColorType(type);
    return chart;
}

struct SelfTestVariant
{
    const char* name;
    HLParametricInvColorTrafo* (*make)();
};

// The caller owns the raw object returned; the test hands it straight to an adopting pointer.
template <typename T, typename... A>
HLParametricInvColorTrafo* Make(A... arguments)
{
    return new T(arguments...);
}

// PreferBlack runs twice; the second result replaces the first.
const SelfTestVariant kSelfTestVariants[] = {
    {"HLInvColorTrafoKeepSeparation(0)", [] { return Make<HLInvColorTrafoKeepSeparation>(0); }},
    {"HLInvColorTrafoKeepSeparation(1)", [] { return Make<HLInvColorTrafoKeepSeparation>(1); }},
    {"HLInvColorTrafoBlackAmount", [] { return Make<HLInvColorTrafoBlackAmount>(); }},
    {"HLInvColorTrafoPreferBlack", [] { return Make<HLInvColorTrafoPreferBlack>(0.0, 100.0, 0.0, 100.0); }},
    {"HLInvColorTrafoOptimizeBlack", [] { return Make<HLInvColorTrafoOptimizeBlack>(); }},
    {"HLInvColorTrafoOptimizeCMY", [] { return Make<HLInvColorTrafoOptimizeCMY>(); }},
    {"HLInvColorTrafoOptimizeCMYK", [] { return Make<HLInvColorTrafoOptimizeCMYK>(); }},
    {"HLInvColorTrafoPreferBlack", [] { return Make<HLInvColorTrafoPreferBlack>(0.0, 100.0, 0.0, 100.0); }},
    {"HLInvColorTrafoBalanceColorants", [] { return Make<HLInvColorTrafoBalanceColorants>(false); }},
};

}  // namespace

HLRoundTripDeviations HLCheckParameterRoundTrip(HLParametricInvColorTrafo& variant, int32_t mode,
                                                HLRoundTripChartMaker charts)
{
    if (mode < 0 || mode > 2)
        HLRaise(ArgErr, "round-trip mode", kSelfTestSource, 64);
    if (!charts)
        HLRaise(PtrInvalid, "chart maker", kSelfTestSource, 66);
    HLRoundTripDeviations deviations;
    const HLMatrix base = RoundTripChart(charts, HLColorTypes::kCMYK, 0);
    // The second chart of mode 1 does not depend on the reference: made once.
    const HLMatrix second = mode == 1 ? RoundTripChart(charts, HLColorTypes::kCMYK, 0) : HLMatrix();
    HLMatrix params;
    for (int32_t i = 0; i < base.GetWidth(); ++i) {
        const HLVector o = variant.Clip(base.GetCol(i));
        // Must precede the conversions below, which would otherwise run against the reference of
        // the previous column.
        variant.SetRefVector(o);
        if (mode == 0) {
            CountDeviation(deviations, variant.ParamsToDevice(variant.DeviceToParams(o)), o);
        } else if (mode == 1) {
            for (int32_t j = 0; j < second.GetWidth(); ++j) {
                HLVector w = variant.Clip(second.GetCol(j));
                // The first trip brings w to a colour the parameters can express. What it loses is
                // not counted, only what a second trip still changes.
                w = variant.ParamsToDevice(variant.DeviceToParams(w));
                CountDeviation(deviations, w, variant.ParamsToDevice(variant.DeviceToParams(w)));
            }
        } else {
            // The parameter count is taken from a real conversion, not from a table. The chart
            // starts empty, so the first reference makes it, and later ones reuse it while count
            // and type stay the same.
            const int32_t k = variant.DeviceToParams(o).GetDim();
            const HLColorType type = HLColorTypeForChannels(k);
            if (params.GetHeight() != k || params.GetColorType() != type)
                params = RoundTripChart(charts, type, 100);
            for (int32_t j = 0; j < params.GetWidth(); ++j) {
                HLVector t = params.GetCol(j);
                HLVector w = variant.Clip(variant.ParamsToDevice(t));
                // Chart parameters may lead to device values that get clipped. Replacing t by the
                // parameters of the clipped colour keeps that loss out of the comparison.
                t = variant.DeviceToParams(w);
                w = variant.Clip(variant.ParamsToDevice(t));
                CountDeviation(deviations, t, variant.DeviceToParams(w));
            }
        }
    }
    return deviations;
}

void HLTestParametricInverses(HLTestResult& results, HLRoundTripChartMaker charts)
{
    // Read for the log only; stored so that the settings file shows the key.
    HLGetGlobalInt("InvColorTrafoTestLogLevel", 0, true);
    for (const SelfTestVariant& entry : kSelfTestVariants) {
        // Each variant fresh, and without a forward transform.
        HLObjectPtr<HLParametricInvColorTrafo> variant(entry.make(), true);
        for (int32_t mode = 0; mode < 3; ++mode) {
            // The variant still carries the last reference of the previous mode here; this does
            // not reach the conversions, as each mode sets its own first.
            const HLRoundTripDeviations d = HLCheckParameterRoundTrip(*variant.GetPtr(), mode, charts);
            HLString name, text;
            name.Format("%s, Test=%d", entry.name, mode);
            text.Format("errCount=%d / deltaSum=%g / deltaMax=%g", d.count, d.sum, d.max);
            results.SetResultText(name, text);
        }
    }
}
