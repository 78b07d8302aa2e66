#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSimpleColorTrafos.h"
#include "HLColor/Utilities/HLChartRepair.h"
#include "HLColor/Utilities/HLColorTools.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLStatistic.h"
#include "HLMath/HLTrafoList.h"
#include "HLSystem/HLSystem.h"
#include "Strandmere/Profiler/StrandProfiler.h"

HLTrafo* StrandProfiler::GetDeviceModel(int32_t mode, HLChannelOrderTrafo* order, HLColorType* srcType)
{
    using namespace HLColorTypes;
    HLObjectPtr<HLTrafo> model;
    if (deviceTrafo_.IsValid()) {
        model = deviceTrafo_;
    } else if (!GetOption("DstProfile", HLString(), false).IsEmpty() &&
               !(GetOption("ProfileType", "Printer", true) == "Printer")) {
        model = HLObjectPtr<HLTrafo>(GetRoleTrafo("DstProfile", 3, -3), true);
        if (!model.IsValid())
            return nullptr;
    }
    if (model.IsValid()) {
        if (srcType)
            *srcType = model->GetSrcType();
        if (order == nullptr) {
            model->AddRef();
            return model.GetPtr();
        }
        HLObjectPtr<HLTrafo> entry(new HLDefaultColorTrafo(model->GetSrcType(), 0), true);
        return new HLTrafoList(entry.GetPtr(), order, model.GetPtr());
    }

    if (dcsData_.GetColorType() == 0 || !HLIsCIEColorType(pcsData_.GetColorType()))
        return nullptr;
    HLMatrix device(dcsData_);
    HLMatrix measured(pcsData_);
    if (srcType)
        *srcType = device.GetColorType();
    if (order) {
        order->Invert();
        device = order->DoTrafoMatrix(device, nullptr);
        order->Invert();
    }
    if (device.GetHeight() > 4)
        HLReduceToColorType(device, measured, kCMYK);
    if (device.GetWidth() == 0)
        return nullptr;
    return HLMakeSampleTrafo(device, measured, mode, 0, nullptr);
}

int32_t StrandProfiler::PrepareMeasurements(HLMatrix& device, HLMatrix& measured, HLMatrix& adaptation,
                                            HLProgress* progress)
{
    using namespace HLColorTypes;
    adaptation = HLMatrix();
    const bool deviceType = HLIsDeviceColorType(device.GetColorType());
    const auto deviceAndCIE = [&] { return deviceType && HLIsCIEColorType(measured.GetColorType()); };
    if (deviceAndCIE())
        measured = HLCorrectChannelRamps(device, measured);
    if (device.GetWidth() == measured.GetWidth()) {
        // Samples of one device value become one: the trimmed mean of their measurements.
        MergeDuplicateColumns(device, measured, 0.1, HLAverageMethod(HLAverageMethod::kTrimmedMean), nullptr,
                              nullptr, nullptr, nullptr);
        RemoveDuplicateColumns(device, measured, 0.1);
    }
    if (deviceAndCIE()) {
        CorrectBrightener(device, measured);
        AdaptIllumination(device, measured, adaptation);
    }
    if (deviceType)
        CorrectMeasurement(device, measured, progress);
    if (device.GetColorType() == kEmis) {
        HLObjectPtr<HLCIETrafo> toXYZ(new HLCIETrafo(kEmis, kXYZ), true);
        device = toXYZ->DoTrafoMatrix(device, nullptr);
    }
    if (measured.GetColorType() == kEmis) {
        HLObjectPtr<HLCIETrafo> toXYZ(new HLCIETrafo(kEmis, kXYZ), true);
        measured = toXYZ->DoTrafoMatrix(measured, nullptr);
    }
    if (!deviceAndCIE())
        return 0;
    CorrectWhitePoint(device, measured);
    return CompressMeasurement(device, measured);
}

void StrandProfiler::SetUpInkModel(HLTrafo* inkModel, HLTrafo*)
{
    if (inkModel == nullptr)
        HLRaise(ArgErr, nullptr, kSource, 1401);
    HLRaise(UndefProc, nullptr, kSource, 1402);
}

HLColorOrderTrafo* StrandProfiler::CreateChannelOrderTrafo()
{
    const HLString value = GetOption("ChannelOrder", HLString(), false);
    if (value.IsEmpty())
        return nullptr;
    HLObjectPtr<HLColorOrderTrafo> order(new HLColorOrderTrafo(), true);
    if (value.CompareNoCase("Auto") == 0) {
        if (HLIsDeviceColorType(dcsData_.GetColorType()) && HLIsCIEColorType(pcsData_.GetColorType())) {
            order->SetOrderFromData(dcsData_, pcsData_);
        } else {
            HLObjectPtr<HLTrafo> model(GetDeviceModel(1, nullptr, nullptr), true);
            order->SetOrderFromTrafo(model.GetPtr());
        }
    } else {
        order->SetOrderText(value);
    }
    order->TrimOrder();
    if (order->GetCount() == 0)
        return nullptr;
    order->AddRef();
    return order.GetPtr();
}
