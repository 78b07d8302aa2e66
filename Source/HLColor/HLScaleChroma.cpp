/*
 * Multiplies the chroma of a colour by a factor that depends on its hue and, in modes 1 to 3, on
 * the chroma itself. DoTrafo converts the input to the working colour type, reads chroma and hue
 * from the channels of that type, gets the factor from ChromaFactor and applies it with
 * ScaleChroma. If the factor raised the chroma, large Lab a* and b* can then be pulled back in
 * rounds. The result stays in the working type.
 */
#include "HLColor/HLScaleChroma.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"

namespace HLScaleChromaLocal {

constexpr const char* kSource = "Source/HLColor/HLColorTrafoTools";
constexpr double kDegreesPerRadian = 57.29577951308232;
// Lab a* and b* are pulled back to this magnitude, by at most 5 % per round.
constexpr double kABLimit = 130;
constexpr double kMinimumRoundFactor = 0.95;
// Ten rounds of 0.95 reduce to about 0.6 at most, so with Lab as working type a magnitude above
// about 217 still ends over the limit.
constexpr int32_t kLimitRounds = 10;

}  // namespace HLScaleChromaLocal

HLScaleChroma::HLScaleChroma() : colorType_(HLColorTypes::kLab)
{
    Reset();
}

HLScaleChroma::~HLScaleChroma() = default;

void HLScaleChroma::Reset()
{
    // Empty curves mean a factor of 1 and a limit of 100 in ChromaFactor, so after a reset the
    // transform only converts to Lab.
    SetLimitCurve(HLVector());
    SetFactorCurve(HLVector());
    SetColorType(HLColorTypes::kLab);
    SetMode(0, true);
}

HLColorType HLScaleChroma::GetDstType(HLColorType) const
{
    return colorType_;
}

void HLScaleChroma::SetColorType(HLColorType type)
{
    using namespace HLColorTypes;
    // A type added here also needs its channels in ScaleChroma and DoTrafo, whose default branches
    // treat channels 1 and 2 as an a*, b* style pair.
    switch (type) {
    case kLab:
    case kLcs:
    case kLuv:
    case kHLS:
    case kHSV:
    case kLChu:
    case kLCh:
        colorType_ = type;
        return;
    default:
        HLRaise(WrongDataType, nullptr, HLScaleChromaLocal::kSource, __LINE__);
    }
}

void HLScaleChroma::SetMode(int32_t mode, bool limitAB)
{
    // The mode is stored unchecked; a value outside 0 to 3 raises ArgErr at the first conversion.
    mode_ = mode;
    limitAB_ = limitAB ? 1 : 0;
}

void HLScaleChroma::SetFactor(double factor)
{
    // A constant is stored as a curve of one entry, so ChromaFactor needs no separate path for it.
    SetFactorCurve(HLVector(1, 0, factor));
}

void HLScaleChroma::SetFactorCurve(const HLVector& curve)
{
    factorCurve_ = curve;
}

void HLScaleChroma::SetLimit(double limit)
{
    SetLimitCurve(HLVector(1, 0, limit));
}

void HLScaleChroma::SetLimitCurve(const HLVector& curve)
{
    limitCurve_ = curve;
}

double HLScaleChroma::ChromaFactor(double chroma, double hue)
{
    // Curves are read at the fraction of the hue circle, so a hue of 90 is looked up at 0.25.
    const double f = factorCurve_.GetDim() ? factorCurve_.Interpolate(hue / 360) : 1;
    const double limit = limitCurve_.GetDim() ? limitCurve_.Interpolate(hue / 360) : 100;
    if (mode_ < 0 || mode_ > 3)
        HLRaise(ArgErr, nullptr, HLScaleChromaLocal::kSource, __LINE__);
    // A limit that is 0, negative or not a number switches the chroma dependence off and avoids
    // the division below.
    if (mode_ == 0 || !(limit > 0))
        return f;
    // The modes fade the factor in from 1 at grey, so near-neutral colours hardly change. For f =
    // 1.5, chroma 50 and limit 100, g is 0.5 and the factors are about 1.32, 1.20 and 1.20 for
    // modes 1, 2 and 3. Above the limit g stays 1.
    const double g = std::min(chroma / limit, 1.0);
    switch (mode_) {
    case 1:
        return 1 + (1 - std::exp(-2 * g)) * (f - 1);
    case 2:
        return 1 + (1 - std::exp(-2 * g * g)) * (f - 1);
    default:
        return 1 + g * (f - 1) / (1 + g * g);
    }
}

void HLScaleChroma::ScaleChroma(HLVector& color, double factor) const
{
    using namespace HLColorTypes;
    switch (colorType_) {
    case kHSV:
    case kLCh:
    case kLChu:
        color[1] *= factor;
        break;
    case kHLS:
        color[2] *= factor;
        break;
    default:
        // Both channels take the same factor, which keeps the hue angle.
        color[1] *= factor;
        color[2] *= factor;
        break;
    }
}

HLVector HLScaleChroma::DoTrafo(const HLVector& in)
{
    using namespace HLColorTypes;
    HLVector out = HLColorConvert(colorType_, in);
    double chroma, hue;
    switch (colorType_) {
    case kHLS:
        chroma = out.Get(2);
        hue = out.Get(0);
        break;
    case kHSV:
        chroma = out.Get(1);
        hue = out.Get(0);
        break;
    case kLCh:
    case kLChu:
        chroma = out.Get(1);
        hue = out.Get(2);
        break;
    default:
        chroma = std::sqrt(out.Get(1) * out.Get(1) + out.Get(2) * out.Get(2));
        hue = std::atan2(out.Get(2), out.Get(1)) * HLScaleChromaLocal::kDegreesPerRadian;
        // atan2 gives -180 to 180 degrees, while the curves expect 0 to 360: -90 becomes 270.
        if (hue < 0)
            hue += 360;
        break;
    }
    const double f = ChromaFactor(chroma, hue);
    ScaleChroma(out, f);
    // A factor of 1 or less never triggers the pull-back, even for a colour already beyond the
    // limit.
    if (limitAB_ && f > 1) {
        for (int32_t round = 0; round < HLScaleChromaLocal::kLimitRounds; ++round) {
            const HLVector lab = HLColorConvert(kLab, out);
            const double m = std::max(std::fabs(lab.Get(1)), std::fabs(lab.Get(2)));
            if (m <= HLScaleChromaLocal::kABLimit)
                break;
            // The excess is measured in Lab but reduced in the working type, where chroma need not
            // be proportional, hence small steps with a new measurement each. In Lab itself 150
            // goes to 142.5, 135.4 and then 130.
            ScaleChroma(out, std::max(HLScaleChromaLocal::kABLimit / m, HLScaleChromaLocal::kMinimumRoundFactor));
        }
    }
    return out;
}
