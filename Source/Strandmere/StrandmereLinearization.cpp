// The linearisation exports: CMYK curve sets behind trafo handles, the data sets that feed them,
// the curve calculations (grey balance included) from the caller's samples, and slope limits.
#include "HLColor/HLCalcLinearization.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/Separation/HLGrayBalance.h"
#include "HLCore/HLError.h"
#include "Strandmere/HLExport.h"
#include "Strandmere/Profiler/HLExportFrame.h"

namespace StrandmereLinearizationLocal {

constexpr const char* kSource = "StrandmereLinearization";

HLColorLinearization* HeldLinearization(HLTrafoRef handle)
{
    return static_cast<HLColorLinearization*>(
        HLUnwrapSMXTrafo(static_cast<const HLSMXTrafo*>(handle), "HLColorLinearization"));
}

// The checks every calculation shares: a linearisation handle, both data sets, two samples.
HLColorLinearization* RequireCalculation(HLTrafoRef handle, int32_t count, const HLVectorDataSet* device,
                                         const HLVectorDataSet* measured, int32_t line)
{
    HLColorLinearization* set = HeldLinearization(handle);
    if (!set || !device || !measured || count < 2)
        HLRaise(ArgErr, nullptr, kSource, line);
    return set;
}

// The limits per channel of the device type; without an array the type's black.
HLVector InkLimits(HLColorType type, const double* limits)
{
    if (!limits)
        return HLBlackOfType(type, 0);
    return HLVector(HLColorTypeChannels(type), type, limits);
}

}  // namespace StrandmereLinearizationLocal

HL_EXPORT HLTrafoRef HLNewHLLinearizationRef(void)
{
    try {
        return HLNewSMXTrafo(new HLColorLinearization(HLColorTypes::kCMYK), true);
    } catch (...) {
        return nullptr;
    }
}

HL_EXPORT void HLFreeHLLinearizationRef(HLTrafoRef linearization)
{
    delete static_cast<HLSMXTrafo*>(linearization);
}

HL_EXPORT HLVectorDataSet* HLInitVectorDataSet(HLVectorDataSet* set, uint32_t colorType, HLGetSampleProc getSample,
                                               void* user)
{
    if (!set)
        return nullptr;
    set->colorType = colorType;
    set->getSample = getSample;
    set->user = user;
    return set;
}

HL_EXPORT int32_t HLLimitSlope(HLTrafoRef linearization, double minSlope, double maxSlope)
{
    using namespace StrandmereLinearizationLocal;
    HLColorLinearization* set = HeldLinearization(linearization);
    if (!set)
        return HLExportArgErr(kSource, 310);
    return HLExportResult([&] { HLColorLinearization::LimitSlope(set, minSlope, maxSlope); });
}

HL_EXPORT int32_t HLCalcLinearization(HLTrafoRef linearization, int32_t count, const HLVectorDataSet* device,
                                      const HLVectorDataSet* measured, const double* inkLimits)
{
    using namespace StrandmereLinearizationLocal;
    return HLExportResult([&] {
        HLColorLinearization* set = RequireCalculation(linearization, count, device, measured, 410);
        const HLMatrix deviceData = HLDataSetToMatrix(count, device);
        const HLMatrix measuredData = HLDataSetToMatrix(count, measured);
        HLCalcInkLimitColorLinearization calculator(deviceData, measuredData,
                                                    InkLimits(device->colorType, inkLimits));
        calculator.Calculate(set);
    });
}

HL_EXPORT int32_t HLCalcReferenceLinearization(HLTrafoRef linearization, int32_t count, const HLVectorDataSet* device,
                                               const HLVectorDataSet* measured, int32_t refCount,
                                               const HLVectorDataSet* refDevice, const HLVectorDataSet* refMeasured)
{
    using namespace StrandmereLinearizationLocal;
    return HLExportResult([&] {
        HLColorLinearization* set = RequireCalculation(linearization, count, device, measured, 510);
        if (!refDevice || !refMeasured || refCount < 2)
            HLRaise(ArgErr, nullptr, kSource, 515);
        const HLMatrix deviceData = HLDataSetToMatrix(count, device);
        const HLMatrix measuredData = HLDataSetToMatrix(count, measured);
        const HLMatrix refDeviceData = HLDataSetToMatrix(refCount, refDevice);
        const HLMatrix refMeasuredData = HLDataSetToMatrix(refCount, refMeasured);
        HLCalcRefColorLinearization calculator(deviceData, measuredData, refDeviceData, refMeasuredData);
        calculator.Calculate(set);
    });
}

HL_EXPORT int32_t HLCalcGrayBalance(HLTrafoRef linearization, int32_t count, const HLVectorDataSet* device,
                                    const HLVectorDataSet* measured)
{
    using namespace StrandmereLinearizationLocal;
    return HLExportResult([&] {
        HLColorLinearization* set = RequireCalculation(linearization, count, device, measured, 610);
        HLGrayBalance calculator(HLDataSetToMatrix(count, device), HLDataSetToMatrix(count, measured));
        calculator.Calculate(set);
    });
}

HL_EXPORT int32_t HLAdjustGrayBalance(HLTrafoRef linearization, int32_t count, const HLVectorDataSet* device,
                                      const HLVectorDataSet* measured)
{
    using namespace StrandmereLinearizationLocal;
    return HLExportResult([&] {
        HLColorLinearization* set = RequireCalculation(linearization, count, device, measured, 710);
        HLOptimizeGrayBalance calculator(HLDataSetToMatrix(count, device), HLDataSetToMatrix(count, measured));
        calculator.Calculate(set);
    });
}
