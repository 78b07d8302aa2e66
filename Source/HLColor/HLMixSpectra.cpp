#include "HLColor/HLMixSpectra.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"

HLVector HLMixSpectra(const HLVector& color1, const HLVector& color2, double w, double n)
{
    HLVector r1 = HLColorConvert(HLColorTypes::kRefl, color1);
    HLVector r2 = HLColorConvert(HLColorTypes::kRefl, color2);
    if (w == 0)
        return r2;
    if (w == 1)
        return r1;
    // Pow keeps the sign, so a negative band mixes as a negative amount.
    HLVector m = r1.Pow(1 / n) * w + r2.Pow(1 / n) * (1 - w);
    for (int32_t i = 0; i < m.GetDim(); ++i)
        m[i] = std::pow(std::max(m.At(i), 0.0), n);
    return m;
}
