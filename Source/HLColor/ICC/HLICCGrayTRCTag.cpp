/*
 * Turns a device-to-PCS transform into a 256-entry 'kTRC' curve that runs from black ink at entry
 * 0 to paper at entry 255.
 */
#include "HLColor/ICC/HLICCGrayTRCTag.h"

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"

void HLAddGrayTRCTag(HLICCProfile* profile, HLTrafo* trafo)
{
    constexpr int32_t kEntries = 256;
    if (!profile)
        HLRaise(PtrInvalid, nullptr, "Source/HLColor/HLICCProfile", 4410);
    // Holds the transform only when it is made here; one that was passed in stays with the caller.
    HLObjectPtr<HLTrafo> owned;
    if (!trafo) {
        owned.Set(profile->CreateDeviceToPCSTrafo(14, -3, nullptr), true);
        trafo = owned.Get();
    }
    if (!trafo)
        HLRaise(PtrInvalid, nullptr, "Source/HLColor/HLICCProfile", 4416);
    // Table transforms take untyped device values; the header names their type.
    const HLColorType device = trafo->GetSrcType() ? trafo->GetSrcType() : profile->GetColorSpace();
    const HLVector black = HLBlackOfType(device, 2);
    const HLVector white = HLWhiteOfType(device);
    HLVector curve(kEntries);
    for (int32_t i = 0; i < kEntries; ++i) {
        const double t = double(i) / (kEntries - 1);
        HLVector device_value = black * (1 - t) + white * t;
        device_value.SetColorType(device);
        const HLVector lab = HLColorConvert(HLColorTypes::kLab, trafo->DoTrafo(device_value));
        const double l = lab.At(0) / 100;
        // L* 50 is stored as 0.5. Conversions can land slightly outside 0 to 100, so the value is
        // clipped to the curve's range of 0 to 1.
        curve[i] = l < 0 ? 0 : l > 1 ? 1 : l;
    }
    profile->SetCurveTag(HLICCSig("kTRC"), curve);
}
