// The rendering-intent and chromatic-adaptation vocabularies shared by the rendering and gamut
// mapping code, and the base of every transform whose channel counts follow from its colour types.
#pragma once
#include <cstdint>

#include "HLColor/HLColors.h"
#include "HLMath/HLTrafo.h"

// The engine's rendering intents: 0-3 are the ICC intents, the others the engine's own XYZ
// renderings, each of which still falls into one ICC intent.
using HLRenderingIntent = int32_t;
// Chromatic adaptation methods of the white-point transforms.
using HLAdaptationMethod = int32_t;

namespace HLRenderingIntents {
constexpr HLRenderingIntent kPerceptual = 0;
constexpr HLRenderingIntent kRelativeColorimetric = 1;
constexpr HLRenderingIntent kSaturation = 2;
constexpr HLRenderingIntent kAbsoluteColorimetric = 3;
constexpr HLRenderingIntent kBlackCompensationPerceptual = 9;
constexpr HLRenderingIntent kBlackCompensation = 10;
constexpr HLRenderingIntent kAbsolutePerceptual = 11;
constexpr HLRenderingIntent kAbsLightenerCompensation = 12;
constexpr HLRenderingIntent kGamutCompression = 13;
constexpr HLRenderingIntent kPerceptualCompression = 14;
constexpr HLRenderingIntent kRelativeCompression = 15;
constexpr HLRenderingIntent kAbsoluteCompression = 16;
constexpr HLRenderingIntent kHLRelative = 17;
constexpr HLRenderingIntent kHLAbsolute = 18;
constexpr HLRenderingIntent kRelativeLightness = 19;
constexpr HLRenderingIntent kCustomRendering1 = 21;
constexpr HLRenderingIntent kCustomRendering5 = 25;
constexpr HLRenderingIntent kMinimumBlackCompression = 26;
constexpr HLRenderingIntent kMinimumWhiteCompression = 27;
constexpr HLRenderingIntent kMinimumCompression = 28;
constexpr HLRenderingIntent kXYZScaling = 29;
constexpr HLRenderingIntent kHLTestCompression = 30;
}  // namespace HLRenderingIntents

namespace HLAdaptationMethods {
constexpr HLAdaptationMethod kWrongVonKries = 0;
constexpr HLAdaptationMethod kVonKries = 1;
constexpr HLAdaptationMethod kBradford = 2;
constexpr HLAdaptationMethod kLMS = 3;
constexpr HLAdaptationMethod kCAT02 = 4;
constexpr HLAdaptationMethod kTest = 6;
constexpr HLAdaptationMethod kCustom = 7;  // the adaptation matrix was set directly
}  // namespace HLAdaptationMethods

// "Unknown RI" for codes without a name.
const char* HLRenderingIntentName(HLRenderingIntent intent);
// The names that option lists offer, separated by tabs.
const char* HLRenderingIntentNameList();
// Exact, case-sensitive; -1 for a null or unknown name.
HLRenderingIntent HLRenderingIntentFromName(const char* name);
int32_t HLICCRenderingIntent(HLRenderingIntent intent);
bool HLIsICCRenderingIntent(HLRenderingIntent intent);
bool HLIsNotAbsoluteIntent(HLRenderingIntent intent);
bool HLIsNonColorimetricIntent(HLRenderingIntent intent);
const char* HLAdaptationMethodName(HLAdaptationMethod method);

// A transform whose channel counts are those of its source and destination colour types. It
// keeps the class name of its base; subclasses state their types through GetSrcType/GetDstType.
class HLColorTypeTrafo : public HLTrafo
{
public:
    HLColorTypeTrafo();
    ~HLColorTypeTrafo() override;

    // 0 (any) for an untyped or unknown source.
    int32_t GetSrcDim() const override;
    // The destination type's count, or n when the transform has no destination type.
    int32_t GetDstDim(int32_t n) const override;
};
