// The linearisation, colour-separation and ink-split routines of the profiler, and the steps of
// them a calculation can vary: the curve calculators, the models fitted to the data, the split,
// the multicolour generation, the smoothing and the sampling of the result table. The profiler
// runs the routines with the plain steps; a caller that wants to watch or change a step passes
// its own.
#pragma once
#include <cstdint>

#include "HLColor/HLCalcLinearization.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/ICC/HLICCLinkProfiles.h"
#include "HLColor/Separation/HLGrayBalance.h"
#include "HLColor/Separation/HLInkSplitTrafo.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLTrafo.h"
#include "Strandmere/Profiler/StrandProfiler.h"

class StrandLinearizationSteps
{
public:
    StrandLinearizationSteps() = default;
    StrandLinearizationSteps(const StrandLinearizationSteps&) = delete;
    StrandLinearizationSteps& operator=(const StrandLinearizationSteps&) = delete;
    virtual ~StrandLinearizationSteps();

    // New calculators; the caller owns them.
    virtual HLCalcGrayBalanceCurves* NewGrayBalance(HLTrafo* model);
    // The colour-difference method below 0 keeps the calculator's own.
    virtual HLCalcColorLinearization* NewInkLimitLinearization(const HLMatrix& device, const HLMatrix& measured,
                                                               const HLVector& limits, int32_t method);
    virtual HLCalcColorLinearization* NewRefLinearization(const HLMatrix& device, const HLMatrix& measured,
                                                          const HLMatrix& refDevice, const HLMatrix& refMeasured);
    // A model from device values to the measurements (HLMakeSampleTrafo's control word); one
    // reference for the caller.
    virtual HLTrafo* MakeModel(const HLMatrix& device, const HLMatrix& measured, int32_t mode);
    // One reference for the caller.
    virtual HLInkSplitTrafo* NewInkSplit();
    // The curve of split entry (j, k) from its four percentages.
    virtual void SetSplitCurve(HLInkSplitTrafo* split, int32_t j, int32_t k, double a, double b, double c, double d);
    virtual void CalculateGeneration(HLMultiColorGeneration* generation, HLTrafo* model);
    virtual void Smooth(HLColorLinearization* set, double amount);
    // The result table: the chain sampled whole with its own curves, or the curves alone as the
    // output tables of an identity grid of 2 points.
    virtual void SampleChain(HLICCProfileAuto& profile, HLTrafo* chain, int32_t gridPoints, HLProgress* progress);
    virtual void SampleCurves(HLICCProfileAuto& profile, HLColorLinearization* curves, HLProgress* progress);
};

// The routines behind "LinearizePrinter", "LinearizationDeviceLink", "ColorSeparation" and
// "InkSplitDeviceLink": each leaves its profile as the profiler's result, which stays as it was
// when the routine raises.
void StrandCalcLinearizePrinter(StrandProfiler& profiler, StrandLinearizationSteps& steps, HLProgress* progress);
void StrandCalcLinearizationDeviceLink(StrandProfiler& profiler, StrandLinearizationSteps& steps,
                                       HLProgress* progress);
void StrandCalcColorSeparation(StrandProfiler& profiler, StrandLinearizationSteps& steps, HLProgress* progress);
void StrandCalcInkSplitDeviceLink(StrandProfiler& profiler, StrandLinearizationSteps& steps, HLProgress* progress);

// The tone-value targets of "LinearizationTVI", "LinearizationTVI25", "LinearizationTVI75" and
// "LinearizationTVIChannel<i>" for the channels of the type: curve i runs through (tone, tone +
// increase). A malformed channel vector raises ArgErr. One reference for the caller.
HLColorLinearization* StrandToneValueTargets(StrandProfiler& profiler, HLColorType type);
// Curve i fitted to row i of the inputs and of the outputs, each sorted ascending and divided by
// the row's largest input. A row whose largest input is 0 or that has fewer than two distinct
// inputs raises ArgErr.
void StrandFitCurvesToRows(HLColorLinearization* set, const HLMatrix& inputs, const HLMatrix& outputs);
// The transform with its input typed: a profile's table chain leaves its device type open, and
// [type to type, transform] names it. A transform of a known input type, an unknown type or null
// come back as they are. One reference for the caller.
HLTrafo* StrandTypedInput(HLTrafo* trafo, HLColorType type);
