#include "HLColor/Utilities/HLMixSpectra.h"

#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"

namespace HLMixSpectraLocal {

double SignedPow(double x, double e)
{
    return x < 0 ? -std::pow(-x, e) : std::pow(x, e);
}

}  // namespace HLMixSpectraLocal

HLVector HLMixSpectra(const HLVector& color1, const HLVector& color2, double w, double n)
{
    HLVector r1 = HLColorConvert(HLColorTypes::kRefl, color1);
    HLVector r2 = HLColorConvert(HLColorTypes::kRefl, color2);
    if (w == 0)
        return r2;
    if (w == 1)
        return r1;
    if (r1.GetDim() != r2.GetDim())
        HLRaise(DimMismatch, nullptr, "Source/HLColor/Utilities/HLMixSpectra", 27);
    HLVector m = r1;
    for (int32_t i = 0; i < m.GetDim(); ++i) {
        double v = w * HLMixSpectraLocal::SignedPow(r1.At(i), 1 / n) +
                   (1 - w) * HLMixSpectraLocal::SignedPow(r2.At(i), 1 / n);
        if (v < 0)
            v = 0;
        m[i] = std::pow(v, n);
    }
    return m;
}
