/*
 * Samples a transform through DoTrafo and reduces the images to a matrix, a curve or a statistic.
 * The two functions that generate their own points, along a segment or inside a box, fill a matrix
 * with one point per column and hand it to TrafoDifferenceStatistic, which does the comparing.
 * Evenly spaced points come from two helpers, one for the position and one for the mix. No state
 * is kept between calls except in the shared random generator.
 */
#include "HLMath/HLTrafoStatistics.h"

#include "HLMath/HLEvaluate.h"
#include "HLCore/HLRandom.h"
#include "HLMath/HLTrafo.h"

namespace {

// (1 - t) a + t b with a's colour type.
HLVector TrafoStatisticsMix(const HLVector& a, const HLVector& b, double t)
{
    HLVector p = a * (1 - t) + b * t;
    p.SetColorType(a.GetColorType());
    return p;
}

// The position of point i of n evenly spaced points; a single point sits at the start.
double TrafoStatisticsPosition(int32_t i, int32_t n)
{
    // Dividing by n - 1 puts the last point on 1: five points sit at 0, 0.25, 0.5, 0.75 and 1.
    return n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
}

}  // namespace

HLMatrix TrafoDerivativeMatrix(HLTrafo& trafo, double h, const HLVector& x)
{
    const HLVector y0 = trafo.DoTrafo(x);
    const int32_t n = trafo.GetSrcDim();
    HLMatrix result(trafo.GetDstDim(0), n, 0);
    result.Fill(0);
    for (int32_t i = 0; i < n; ++i) {
        HLVector shifted = x;
        // The quotient below is divided by the signed step, so a backward step keeps the slope's
        // sign. With h = 0.01, a channel at 0.995 moves to 0.985 and one at 0.5 moves to 0.51.
        const double step = shifted.Get(i) > 1 - h ? -h : h;
        shifted[i] += step;
        HLVector column = (trafo.DoTrafo(shifted) - y0) / step;
        column.SetColorType(0);
        result.SetCol(i, column);
    }
    return result;
}

HLVector TrafoRampCurve(HLTrafo& trafo, const HLVector& a, const HLVector& b, int32_t n)
{
    const HLVector ea = trafo.DoTrafo(a);
    const HLVector eb = trafo.DoTrafo(b);
    HLVector result(n > 0 ? n : 0, 0);
    for (int32_t i = 0; i < n; ++i) {
        const HLVector c = trafo.DoTrafo(TrafoStatisticsMix(a, b, TrafoStatisticsPosition(i, n)));
        const double da = c.Distance(ea);
        const double db = c.Distance(eb);
        // Avoids 0 / 0 when c coincides with both end images. Distances 3 and 1 give 0.75.
        if (da + db > 0)
            result[i] = da / (da + db);
    }
    return result;
}

HLStatistic TrafoDifferenceStatistic(HLTrafo& first, HLTrafo& second, const HLMatrix& data)
{
    HLStatistic statistic;
    for (int32_t c = 0; c < data.GetWidth(); ++c) {
        const HLVector column = data.GetCol(c);
        statistic.Add(first.DoTrafo(column).Distance(second.DoTrafo(column)));
    }
    return statistic;
}

HLStatistic TrafoErrorStatistic(HLTrafo& trafo, const HLMatrix& source, const HLMatrix& target)
{
    HLStatistic statistic;
    for (int32_t c = 0; c < source.GetWidth(); ++c)
        statistic.Add(trafo.DoTrafo(source.GetCol(c)).Distance(target.GetCol(c)));
    return statistic;
}

HLStatistic TrafoDifferenceOnSegment(HLTrafo& first, HLTrafo& second, const HLVector& a, const HLVector& b,
                                     int32_t count)
{
    HLMatrix data(a.GetDim(), count > 0 ? count : 0, a.GetColorType());
    for (int32_t i = 0; i < count; ++i)
        data.SetCol(i, TrafoStatisticsMix(a, b, TrafoStatisticsPosition(i, count)));
    return TrafoDifferenceStatistic(first, second, data);
}

HLStatistic TrafoDifferenceRandom(HLTrafo& first, HLTrafo& second, const HLVector& a, const HLVector& b,
                                  int32_t count)
{
    // A transform of any dimension is sampled in the box's own dimension.
    const int32_t n = first.GetSrcDim() > 0 ? first.GetSrcDim() : a.GetDim();
    HLRandom& random = HLEvaluatorRandom();
    HLMatrix data(a.GetDim(), count > 0 ? count : 0, a.GetColorType());
    HLVector point(n, a.GetColorType());
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            // Each channel draws its own r, which spreads the points through the box instead of
            // along its diagonal.
            const double r = random.UniformInt(0, 32767) / 32767.0;
            point[j] = (1 - r) * a.Get(j) + r * b.Get(j);
        }
        data.SetCol(i, point);
    }
    return TrafoDifferenceStatistic(first, second, data);
}
