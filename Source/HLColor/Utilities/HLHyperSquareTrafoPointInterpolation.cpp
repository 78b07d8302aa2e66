#include "HLColor/Utilities/HLHyperSquareTrafoPointInterpolation.h"

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLCore/HLClamp.h"

namespace HLHyperSquareTrafoPointLocal {
constexpr const char* kSource = "Source/HLColor/Utilities/HLHyperSquareTrafoPointInterpolation";
}

HLVector HLHyperSquareTrafoPointInterpolation::GetWeights(const HLVector& color) const
{
    const int32_t n = color.GetDim();
    if (n < 1 || n > HLHyperSquareWeights::kMaxDim || dst_.GetWidth() != (1 << n))
        HLRaise(DimMismatch, nullptr, HLHyperSquareTrafoPointLocal::kSource, 20);
    const HLColorType type = color.GetColorType();
    const HLColorType norm = HLNormColorType(n);
    HLVector x = HLIsKnownColorType(type) && type != norm ? HLColorConvert(norm, color) : color;
    for (int32_t i = 0; i < n; ++i)
        x[i] = HLClamp(x.At(i), 0, 1);
    HLHyperSquareWeights pyramid(HLHyperSquareWeights::kPyramid);
    return pyramid.DoTrafo(x);
}

void HLHyperSquareTrafoPointInterpolation::ComputeWeights(HLVector& weights, const HLVector& input, int32_t&)
{
    weights = GetWeights(input);
}
