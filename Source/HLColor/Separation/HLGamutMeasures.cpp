#include "HLColor/Separation/HLGamutMeasures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLColor/Separation/HLGamut.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLTrafoList.h"


double HLCalcGamutVolume(HLTrafo* trafo, int32_t steps)
{
    using namespace HLColorTypes;
    if (!trafo)
        return 0;
    if (steps <= 1)
        steps = 9;
    HLObjectPtr<HLTrafoList> chain(HLMakeGamutSamplingChain(trafo, kLab), true);
    const HLColorType m = chain->GetSrcType();
    const HLVector lo = HLMinColorOfTypeEncoded(m, 0), hi = HLMaxColorOfTypeEncoded(m, 0);
    const HLVector g = HLColorConvert(kLab, chain->DoTrafo(HLColorConvert(m, HLVector(3, kRGB, 128, 128, 128))));
    std::vector<HLVector> face(static_cast<size_t>(steps) * steps);
    double volume = 0;
    for (int32_t k = 0; k < 6; ++k) {
        const int32_t fixed = k / 2;
        const int32_t free0 = fixed == 0 ? 1 : 0, free1 = fixed == 2 ? 1 : 2;
        for (int32_t s = 0; s < steps; ++s) {
            for (int32_t w = 0; w < steps; ++w) {
                double p[3];
                p[fixed] = k % 2;
                p[free0] = double(s) / (steps - 1);
                p[free1] = double(w) / (steps - 1);
                HLVector x(3, m);
                for (int32_t i = 0; i < 3; ++i)
                    x[i] = lo.At(i) + p[i] * (hi.At(i) - lo.At(i));
                face[static_cast<size_t>(s) * steps + w] = HLColorConvert(kLab, chain->DoTrafo(x)) - g;
            }
        }
        for (int32_t s = 1; s < steps; ++s) {
            for (int32_t w = 0; w + 1 < steps; ++w) {
                const HLVector& p00 = face[static_cast<size_t>(s - 1) * steps + w];
                const HLVector& p01 = face[static_cast<size_t>(s - 1) * steps + w + 1];
                const HLVector& p10 = face[static_cast<size_t>(s) * steps + w];
                const HLVector& p11 = face[static_cast<size_t>(s) * steps + w + 1];
                const HLVector c = CrossProduct(p01, p10);
                volume += std::fabs(DotProduct(p00, c)) + std::fabs(DotProduct(p11, c));
            }
        }
    }
    return volume / 6;
}

double HLCalcGamutArea(HLTrafo* trafo, int32_t count)
{
    using namespace HLColorTypes;
    if (!trafo)
        return 0;
    if (count < 3)
        count = 54;
    const HLMatrix ramp = HLGenerateRamp(HLVector(3, kHSV, 0, 100, 100), HLVector(3, kHSV, 360, 100, 100), count, 2);
    HLMatrix half = ramp;
    for (int32_t j = 0; j < half.GetWidth(); ++j)
        for (int32_t i = 0; i < half.GetHeight(); ++i)
            half.GetRef(i, j) *= 0.5;
    HLMatrix colors = HLColorConvertMatrix(kRGB, ConcatColumns(ramp, half));
    colors = HLColorConvertMatrix(trafo->GetSrcType(), colors);
    const HLMatrix lab = HLColorConvertMatrix(kLab, trafo->DoTrafoMatrix(colors, nullptr));
    const int32_t n = lab.GetWidth();
    double area = 0;
    for (int32_t j = 0; j < n; ++j)
        area += CrossProduct(lab.GetCol(j), lab.GetCol(j == 0 ? n - 1 : j - 1)).Norm();
    return 0.5 * area;
}
