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

namespace HLGamutMeasuresLocal {

constexpr const char* kSource = "Source/HLColor/HLCompressionTrafos";
constexpr int32_t kLineClippingSteps = 20;

HLVector LinePoint(const HLVector& start, const HLVector& direction, double h)
{
    HLVector x = start;
    for (int32_t i = 0; i < x.GetDim() && i < direction.GetDim(); ++i)
        x[i] += h * direction.At(i);
    return x;
}

// Outside [low, high] in any of the first count values.
bool LineClipped(const HLVector& y, int32_t count, double low, double high)
{
    const int32_t n = std::min(count, y.GetDim());
    for (int32_t i = 0; i < n; ++i)
        if (y.At(i) < low || y.At(i) > high)
            return true;
    return false;
}

}  // namespace HLGamutMeasuresLocal

double HLFindLineClipping(HLTrafo* trafo, const HLVector& start, const HLVector& direction, HLVector& point,
                          HLVector& value, double tolerance)
{
    using namespace HLGamutMeasuresLocal;
    if (!trafo)
        HLRaise(ArgErr, nullptr, kSource, 1810);
    const HLColorType outType = trafo->GetDstType(start.GetColorType());
    const double mid = (HLColorTypeMin(outType, 0) + HLColorTypeMax(outType, 0)) / 2;
    if (tolerance <= 0)
        tolerance = 1.0 / 255;
    double probes[kLineClippingSteps];
    int32_t n = 0;
    probes[n++] = 0;
    for (double h = 0.25; h <= 128; h *= 2)
        probes[n++] = h;
    for (double h = 0.25; h <= 64; h *= 2)
        probes[n++] = -h;
    double lo = mid, hi = mid, h0 = 0, best = 0;
    for (int32_t k = 0; k < n; ++k) {
        const HLVector y = trafo->DoTrafo(LinePoint(start, direction, probes[k]));
        double distance = 0;
        for (int32_t i = 0; i < y.GetDim(); ++i) {
            lo = std::min(lo, y.At(i));
            hi = std::max(hi, y.At(i));
            distance += std::fabs(y.At(i) - mid);
        }
        if (k == 0 || distance < best) {
            best = distance;
            h0 = probes[k];
        }
    }
    const double o = (hi - lo) * tolerance;
    double u = h0 == 0 ? 1 : std::fabs(2 * h0);
    for (int32_t k = 0; k < kLineClippingSteps; ++k) {
        const HLVector y = trafo->DoTrafo(LinePoint(start, direction, u));
        if (LineClipped(y, y.GetDim(), lo + o, hi - o))
            break;
        u *= 2;
    }
    double w = h0;
    for (int32_t k = 0; k < kLineClippingSteps; ++k) {
        w = (h0 + u) / 2;
        point = LinePoint(start, direction, w);
        value = trafo->DoTrafo(point);
        if (LineClipped(value, 3, lo + o, hi - o))
            u = w;
        else
            h0 = w;
    }
    return w;
}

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
