#include "HLColor/Separation/HLGamutMeasures.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMath/HLTrafo.h"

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
