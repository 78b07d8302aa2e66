/*
 * Fits colours to a white or to a target, working in XYZ or on spectral mixes. Primaries are
 * converted, scaled by factors derived from the white and written back in place. The white and
 * black of a sample set take two passes, since darkness is judged relative to the white found
 * first. The mixing search walks away from weight 1 in both directions with one running best.
 */
#include "HLColor/HLWhitePointTools.h"

#include <cmath>

#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLMixSpectra.h"

namespace HLWhitePointToolsLocal {

// Runs one direction of the mixing-weight search.
void SearchMixWeight(const HLVector& target, const HLVector& c1, const HLVector& c2, const HLColorDifference& difference,
                     double step, double& weight, double& error, HLVector& best)
{
    // The sign of step sets the direction. Weight 1 is not tried here because the caller has
    // already measured it.
    for (double w = 1 + step; w >= 0.5 && w <= 1.5; w += step) {
        HLVector candidate = HLMixSpectra(c1, c2, w, 2);
        double e = difference.Distance(target, candidate);
        if (e < error) {
            best = candidate;
            weight = w;
            error = e;
        } else if (e > 2 * error) {
            // The error is the best so far over both directions. With a best of 1.2, a candidate
            // at 2.5 ends this walk and one at 2.0 does not.
            break;
        }
    }
}

}  // namespace HLWhitePointToolsLocal

HLMatrix HLPrimariesMatrix(const HLVector& p1, const HLVector& p2, const HLVector& p3)
{
    HLMatrix m(3, 3);
    const HLVector* columns[3] = {&p1, &p2, &p3};
    for (int32_t col = 0; col < 3; ++col)
        for (int32_t row = 0; row < 3; ++row)
            m.GetRef(row, col) = columns[col]->At(row);
    return m;
}

void HLScalePrimariesToWhite(HLVector& p1, HLVector& p2, HLVector& p3, const HLVector& white)
{
    HLVector x1 = HLColorConvert(HLColorTypes::kXYZ, p1);
    HLVector x2 = HLColorConvert(HLColorTypes::kXYZ, p2);
    HLVector x3 = HLColorConvert(HLColorTypes::kXYZ, p3);
    HLVector w = HLColorConvert(HLColorTypes::kXYZ, white);
    HLMatrix m(3, 3);
    m.SetCol(0, x1);
    m.SetCol(1, x2);
    m.SetCol(2, x3);
    m.SetColorType(0);
    // Solves x1 * s0 + x2 * s1 + x3 * s2 = w, which needs three linearly independent primaries.
    // Each primary gets one factor and so keeps its chromaticity.
    HLVector s = Inverse(m) * w;
    p1 = HLColorConvert(p1.GetColorType(), x1 * s.At(0));
    p2 = HLColorConvert(p2.GetColorType(), x2 * s.At(1));
    p3 = HLColorConvert(p3.GetColorType(), x3 * s.At(2));
}

void HLScalePrimariesToWhitePerChannel(HLVector& p1, HLVector& p2, HLVector& p3, const HLVector& white)
{
    HLVector x1 = HLColorConvert(HLColorTypes::kXYZ, p1);
    HLVector x2 = HLColorConvert(HLColorTypes::kXYZ, p2);
    HLVector x3 = HLColorConvert(HLColorTypes::kXYZ, p3);
    HLVector w = HLColorConvert(HLColorTypes::kXYZ, white);
    // An X sum of 80 against a white X of 96 multiplies the X of all three primaries by 1.2.
    // Unlike one factor per primary, this can shift their chromaticities.
    HLVector f = ElementQuotient(w, x1 + x2 + x3);
    p1 = HLColorConvert(p1.GetColorType(), ElementProduct(x1, f));
    p2 = HLColorConvert(p2.GetColorType(), ElementProduct(x2, f));
    p3 = HLColorConvert(p3.GetColorType(), ElementProduct(x3, f));
}

void HLFindWhiteAndBlack(const HLMatrix& samples, HLVector& black, HLVector& white)
{
    HLCIETrafo trafo(0, 0);
    // Column 0 is read before any loop, so the samples must have at least one column.
    HLVector whiteColumn = samples.GetCol(0);
    HLVector whiteXYZ = trafo.ConvertTo(HLColorTypes::kXYZ, whiteColumn);
    double bestSum = whiteXYZ.Sum();
    for (int32_t j = 1, n = samples.GetWidth(); j < n; ++j) {
        HLVector column = samples.GetCol(j);
        HLVector xyz = trafo.ConvertTo(HLColorTypes::kXYZ, column);
        double sum = xyz.Sum();
        if (sum > bestSum) {
            bestSum = sum;
            whiteXYZ = xyz;
            whiteColumn = column;
        }
    }
    // This has to come before the second pass, whose LCh values are relative to the white point
    // set here.
    trafo.SetWhitePoint(whiteXYZ, true);
    HLVector blackColumn;
    double bestDark = 0;
    for (int32_t j = 0, n = samples.GetWidth(); j < n; ++j) {
        HLVector column = samples.GetCol(j);
        HLVector lch = trafo.ConvertTo(HLColorTypes::kLCh, column);
        // Chroma counts half, so lightness 10 with chroma 20 is as dark as a neutral of lightness
        // 20.
        double dark = lch.At(0) + lch.At(1) / 2;
        if (j == 0 || dark < bestDark) {
            bestDark = dark;
            blackColumn = column;
        }
    }
    black = blackColumn;
    white = whiteColumn;
}

double HLFindBestMixWeight(const HLVector& target, const HLVector& c1, const HLVector& c2, HLVector& best,
                           const HLColorDifference& difference)
{
    // Starting from c1 means a mix is returned only if it beats c1. The result goes to best only
    // after the search, so best may be the same object as an input.
    HLVector found = c1;
    double weight = 1;
    double error = difference.Distance(target, c1);
    HLWhitePointToolsLocal::SearchMixWeight(target, c1, c2, difference, -0.01, weight, error, found);
    HLWhitePointToolsLocal::SearchMixWeight(target, c1, c2, difference, 0.01, weight, error, found);
    best = found;
    return weight;
}

double HLEvalLogRationalCurve(double x)
{
    if (x < 1)
        return 0;
    double t = std::log(x);
    // Numerator and denominator are polynomials in ln x. At x = 1 only the constants remain, and
    // 10^-1.3011877 gives about 0.05.
    double n = -1.3011877 + t * (0.080242636 + t * (0.13646699 + t * (-0.025468404 + t * 0.0013635334)));
    double d = 1 + t * (-0.025840191 + t * (-0.10320229 + t * (0.02874562 + t * (-0.0031978977 + t * 0.00012992634))));
    return std::pow(10.0, n / d);
}
