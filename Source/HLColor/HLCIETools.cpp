/*
 * Translates rendering intents and adaptation methods between codes and names, sorts intents into
 * the ICC classes, and derives channel counts from colour types. Name lookups in both directions
 * scan one table and stop at the first match, while the classification functions rest on the
 * switch in HLICCRenderingIntent.
 */
#include "HLColor/HLCIETools.h"

#include <cstring>

namespace HLCIEToolsLocal {

struct IntentRow
{
    HLRenderingIntent code;
    const char* name;
};

// Names in the order a name is looked up; 13 stands twice, as it always has.
constexpr IntentRow kIntentNames[] = {
    {0, "Perceptual"},
    {1, "RelativeColorimetric"},
    {2, "Saturation"},
    {3, "AbsoluteColorimetric"},
    {9, "BlackCompensationPerceptual"},
    {10, "BlackCompensation"},
    {11, "AbsolutePerceptual"},
    {12, "AbsLightenerCompensation"},
    {13, "GamutCompression"},
    {13, "GamutCompression"},
    {14, "PerceptualCompression"},
    {15, "RelativeCompression"},
    {16, "AbsoluteCompression"},
    {17, "HLRelative"},
    {18, "HLAbsolute"},
    {19, "RelativeLightness"},
    {30, "HLTestCompression"},
    {28, "MinimumCompression"},
    {26, "MinimumBlackCompression"},
    {27, "MinimumWhiteCompression"},
    {29, "XYZ Scaling"},
    {21, "CustomRendering1"},
    {22, "CustomRendering2"},
    {23, "CustomRendering3"},
    {24, "CustomRendering4"},
    {25, "CustomRendering5"},
};

}  // namespace HLCIEToolsLocal

const char* HLRenderingIntentName(HLRenderingIntent intent)
{
    for (const auto& row : HLCIEToolsLocal::kIntentNames) {
        if (row.code == intent)
            return row.name;
    }
    return "Unknown RI";
}

// Leaves out "XYZ Scaling" and the five CustomRendering names, which HLRenderingIntentFromName
// still accepts. A position in this list is not a code: MinimumCompression stands at index 12 but
// has code 28.
const char* HLRenderingIntentNameList()
{
    return "Perceptual\tRelativeColorimetric\tSaturation\tAbsoluteColorimetric\t"
           "BlackCompensationPerceptual\tBlackCompensation\tAbsolutePerceptual\t"
           "AbsLightenerCompensation\tGamutCompression\tPerceptualCompression\t"
           "RelativeCompression\tAbsoluteCompression\tMinimumCompression\t"
           "MinimumBlackCompression\tMinimumWhiteCompression\tHLRelative\tHLAbsolute\t"
           "RelativeLightness\tHLTestCompression";
}

HLRenderingIntent HLRenderingIntentFromName(const char* name)
{
    // strcmp must not be given a null pointer. The failure value is -1 because 0 is a valid
    // intent.
    if (!name)
        return -1;
    for (const auto& row : HLCIEToolsLocal::kIntentNames) {
        if (std::strcmp(row.name, name) == 0)
            return row.code;
    }
    return -1;
}

int32_t HLICCRenderingIntent(HLRenderingIntent intent)
{
    switch (intent) {
    case 1:
    case 17:
    case 19:
    case 27: return 1;
    case 2: return 2;
    case 3:
    case 11:
    case 12:
    case 18:
    case 26: return 3;
    // Takes in 0, 9, 10 and 13 to 16, and also unknown codes such as -1, which therefore count as
    // perceptual.
    default: return 0;
    }
}

bool HLIsICCRenderingIntent(HLRenderingIntent intent)
{
    return intent >= 0 && intent <= 3;
}

bool HLIsNotAbsoluteIntent(HLRenderingIntent intent)
{
    return HLICCRenderingIntent(intent) != 3;
}

// Of the codes listed, 2 alone gives true. Codes 11 and 26 are not listed, so they give true
// although their ICC class is 3.
bool HLIsNonColorimetricIntent(HLRenderingIntent intent)
{
    switch (intent) {
    case 1:
    case 2:
    case 3:
    case 12:
    case 17:
    case 18:
    case 19:
    case 27: return HLICCRenderingIntent(intent) == 2;
    default: return true;
    }
}

const char* HLAdaptationMethodName(HLAdaptationMethod method)
{
    switch (method) {
    case 0: return "Wrong von Kries";
    case 1: return "von Kries";
    case 2: return "Bradford";
    case 3: return "LMS";
    case 4: return "CAT02";
    case 6: return "Test";
    case 7: return "Custom";
    // Code 5 has no name and ends here too.
    default: return "Unknown Adaptation";
    }
}

HLColorTypeTrafo::HLColorTypeTrafo() = default;

HLColorTypeTrafo::~HLColorTypeTrafo() = default;

int32_t HLColorTypeTrafo::GetSrcDim() const
{
    return HLColorTypeChannels(GetSrcType());
}

// Asks for the destination type with the transform's own source type, so a subclass that passes
// its input type through reports that type's count. The caller's n is used just when the result is
// type 0.
int32_t HLColorTypeTrafo::GetDstDim(int32_t n) const
{
    HLColorType t = GetDstType(GetSrcType());
    return t != 0 ? HLColorTypeChannels(t) : n;
}
