/*
 * Reduces colours to scalar measures, or derives new colours from them, by converting each input
 * to the space a formula needs and computing there. The tone value entry point picks the density
 * or the colorimetric route from the colour types. The two display luminance functions share one
 * table, filled on first use and read forwards for luminance and backwards for the index. The hue
 * display obtains reference colours from its owner, sends them and the colour itself through the
 * owner's transform, and measures the results against each other in Lcs.
 */
#include "HLColor/HLToneValue.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLazyTable.h"
#include "HLColor/HLWhitePointTools.h"
#include "HLColor/HLMixSpectra.h"
#include "HLCore/HLError.h"

namespace HLToneValueLocal {

constexpr const char* kSource = "Source/HLColor/HLCIETools";
constexpr int32_t kGSDFEntries = 1024;
constexpr int32_t kSpectrumBands = 36;

const HLVector& GSDFTable()
{
    static HLLazyTable<HLVector> table;
    return table.Get([] {
        HLVector t(kGSDFEntries, 0);
        // Entry i belongs to index i + 1, because the curve gives 0 below 1. The two public
        // functions undo this shift, so all three places must change together.
        for (int32_t i = 0; i < kGSDFEntries; ++i)
            t[i] = HLEvalLogRationalCurve(i + 1);
        return t;
    });
}

// Chroma over the length of (lightness, chroma); 0 for no chroma.
double ChromaShare(double l, double c2)
{
    // c2 is the chroma already squared: l = 3 and c2 = 16 give sqrt(16 / 25) = 0.8. The test also
    // keeps black, where both are 0, from dividing 0 by 0.
    return c2 > 0 ? std::sqrt(c2 / (c2 + l * l)) : 0;
}

void UV(const HLVector& xyz, double& u, double& v)
{
    // The divisor is 0 for black, which has no chromaticity, so u and v are then set to 0 instead
    // of being divided.
    double d = xyz.At(0) + 15 * xyz.At(1) + 3 * xyz.At(2);
    if (d > 0) {
        u = 4 * xyz.At(0) / d;
        v = 9 * xyz.At(1) / d;
    } else {
        u = v = 0;
    }
}

// The direction of a colorimetric tone value for a channel 0-3 or above.
void ToneDirection(int32_t channel, double w, double* d)
{
    // Channel 0 subtracts part of Z from X, since w is normally negative. A channel that is still
    // negative also lands in the default case and weighs X, Y and Z alike.
    d[0] = d[1] = d[2] = 0;
    switch (channel) {
    case 0: d[0] = 1, d[2] = w; break;
    case 1:
    case 3: d[1] = 1; break;
    case 2: d[2] = 1; break;
    default: d[0] = d[1] = d[2] = 1; break;
    }
}

double Dot(const double* d, const HLVector& v)
{
    return d[0] * v.At(0) + d[1] * v.At(1) + d[2] * v.At(2);
}

}  // namespace HLToneValueLocal

double HLToneValueIncrease(const HLVector& paper, const HLVector& solid, const HLVector& tint, double nominal,
                           int32_t channel)
{
    if (HLIsSpectralOrDensityColorType(paper.GetColorType()) && HLIsSpectralOrDensityColorType(solid.GetColorType()) &&
        HLIsSpectralOrDensityColorType(tint.GetColorType()))
        return HLDensityToneValue(paper, solid, tint, nominal, channel);
    return HLColorimetricToneValue(paper, solid, tint, nominal, channel);
}

double HLDensityToneValue(const HLVector& paper, const HLVector& solid, const HLVector& tint, double nominal,
                          int32_t channel)
{
    HLVector dp = HLColorConvert(HLColorTypes::kDENS, paper);
    HLVector ds = HLColorConvert(HLColorTypes::kDENS, solid);
    HLVector dt = HLColorConvert(HLColorTypes::kDENS, tint);
    int32_t d = channel;
    if (d < 0 || d > 3) {
        // A solid of chroma below 15 has no clear chromatic channel, so the choice by largest
        // difference is made only for more colourful solids.
        if (HLColorConvert(HLColorTypes::kLCh, solid).At(1) < 15) {
            d = 3;
        } else {
            d = 0;
            for (int32_t i = 1; i < 4; ++i) {
                // Paper-to-solid differences of 0.2, 1.4, 0.9 and 1.1 choose channel 1. Equal
                // differences keep the lower channel.
                if (std::fabs(dp.At(i) - ds.At(i)) > std::fabs(dp.At(d) - ds.At(d)))
                    d = i;
            }
        }
    }
    double tone;
    // The last branch is reached only when the tint lies strictly between paper and solid, so its
    // divisor cannot be 0 and the tone stays between 0 and 1. Densities of 0, 0.3 and 1.0 for
    // paper, tint and solid give (1 - 0.501) / (1 - 0.1) = 0.554, which is 0.054 above a nominal
    // 0.5.
    if (dp.At(d) >= dt.At(d))
        tone = 0;
    else if (ds.At(d) <= dt.At(d))
        tone = 1;
    else
        tone = (1 - std::pow(10.0, dp.At(d) - dt.At(d))) / (1 - std::pow(10.0, dp.At(d) - ds.At(d)));
    return tone - nominal;
}

double HLColorimetricToneValue(const HLVector& paper, const HLVector& solid, const HLVector& tint, double nominal,
                               int32_t channel)
{
    HLVector p = HLColorConvert(HLColorTypes::kXYZ, paper);
    HLVector s = HLColorConvert(HLColorTypes::kXYZ, solid);
    HLVector t = HLColorConvert(HLColorTypes::kXYZ, tint);
    double w = -0.55;
    // The Z weight matters only for channel 0, which the search below may also choose, hence the
    // test for <= 0. A solid with 10% of the paper's X and 50% of its Z gives f = -0.25, which is
    // used; 50% of both gives -1.25, so -0.55 stays.
    if (channel <= 0 && p.At(0) > 0 && p.At(2) > 0) {
        double f = -5 * s.At(0) * s.At(2) / (p.At(0) * p.At(2));
        if (f >= -0.55)
            w = f;
    }
    double d[3];
    if (channel < 0) {
        HLVector diff = p - s;
        double best = 0;
        int32_t chosen = channel;
        for (int32_t c = 0; c < 4; ++c) {
            double dc[3];
            HLToneValueLocal::ToneDirection(c, w, dc);
            // Dividing by the sum of the weights makes the directions comparable. As w is at least
            // -0.55, the sum for channel 0 is at least 0.45 and never 0.
            double sum = dc[0] + dc[1] + dc[2];
            double product = std::fabs(HLToneValueLocal::Dot(dc, diff) / sum);
            // Channel 3 has the same direction as channel 1, so the strict comparison never
            // selects it. If paper and solid are equal nothing is selected, and the test of ss
            // against pp further down returns 0.
            if (product > best) {
                best = product;
                chosen = c;
            }
        }
        channel = chosen;
    }
    HLToneValueLocal::ToneDirection(channel, w, d);
    double pp = HLToneValueLocal::Dot(d, p);
    double ss = HLToneValueLocal::Dot(d, s);
    double tt = HLToneValueLocal::Dot(d, t);
    if (ss == pp)
        return 0;
    // Both terms are distances, so the share stays within 0 and 1 even for a tint outside the
    // range. With paper 80 and solid 20, a tint of 50 gives 30 / 60 = 0.5, and a tint of 90 gives
    // 10 / 80 = 0.125. The divisor is 0 only if paper and solid agree, which has already returned.
    double tone = std::fabs(pp - tt) / (std::fabs(pp - tt) + std::fabs(ss - tt));
    return tone - nominal;
}

double HLGSDFLuminance(double j)
{
    // The table is addressed by a position from 0 to 1: index 1 maps to 0, index 512.5 to 0.5 and
    // index 1024 to 1.
    return HLToneValueLocal::GSDFTable().Interpolate((j - 1) / (HLToneValueLocal::kGSDFEntries - 1));
}

double HLGSDFIndex(double luminance)
{
    return HLToneValueLocal::GSDFTable().InverseInterpolate(luminance) * (HLToneValueLocal::kGSDFEntries - 1) + 1;
}

double HLColorSaturation(const HLVector& color, uint32_t measure)
{
    switch (measure) {
    case 0:
    case 4: {
        HLVector lcs = HLColorConvert(HLColorTypes::kLcs, color);
        return HLToneValueLocal::ChromaShare(lcs.At(0), lcs.At(1) * lcs.At(1) + lcs.At(2) * lcs.At(2));
    }
    case 1: {
        double u, v, un, vn;
        HLToneValueLocal::UV(HLColorConvert(HLColorTypes::kXYZ, color), u, v);
        HLToneValueLocal::UV(HLMakeD50White(), un, vn);
        // A colour with the chromaticity of D50 gives 0 whatever its luminance, because only u and
        // v enter.
        return 13 * std::sqrt((u - un) * (u - un) + (v - vn) * (v - vn));
    }
    case 2: {
        HLVector lab = HLColorConvert(HLColorTypes::kLab, color);
        double l = lab.At(0);
        // This ratio has no upper bound, unlike measure 3: lightness 50 with chroma 50 gives 1
        // here and 0.707 there.
        return l > 0 ? std::sqrt(lab.At(1) * lab.At(1) + lab.At(2) * lab.At(2)) / l : 0;
    }
    case 3: {
        HLVector lab = HLColorConvert(HLColorTypes::kLab, color);
        return HLToneValueLocal::ChromaShare(lab.At(0), lab.At(1) * lab.At(1) + lab.At(2) * lab.At(2));
    }
    default: HLRaise(UndefProc, nullptr, HLToneValueLocal::kSource, 573);
    }
}

HLVector HLScaleBySaturation(const HLVector& color, const HLVector& reference, double strength)
{
    if (strength == 0)
        return color;
    // The measure is process-wide in principle; nothing in the engine changes it from Lcs.
    constexpr uint32_t kMeasure = 0;
    double s1 = HLColorSaturation(color, kMeasure);
    double s2 = HLColorSaturation(reference, kMeasure);
    // Written as a negation so that a NaN saturation also returns the colour unchanged instead of
    // reaching the division.
    if (!(s2 > 0))
        return color;
    HLVector xyz = HLColorConvert(HLColorTypes::kXYZ, color);
    // With strength 0.5 and saturations 0.4 and 0.8 the factor is 0.5 * 0.5 + 0.5 = 0.75. Scaling
    // all of XYZ alike keeps the chromaticity.
    xyz *= strength * s1 / s2 + (1 - strength);
    return HLColorConvert(color.GetColorType(), xyz);
}

HLVector HLFindDensityTint(double target, const HLVector& color1, const HLVector& color2, double& found)
{
    HLVector base = HLColorConvert(HLColorTypes::kDENS, color2);
    HLVector best;
    double bestDistance = 0;
    for (int32_t i = 0; i < 200; ++i) {
        HLVector mix = HLMixSpectra(color1, color2, i * 0.01, 2);
        HLVector density = HLColorConvert(HLColorTypes::kDENS, mix);
        double e = (density - base).Max();
        double distance = std::fabs(target - e);
        // The first mix is taken unconditionally, so best and found are always written. Among
        // equal distances the smaller amount wins.
        if (i == 0 || distance < bestDistance) {
            bestDistance = distance;
            best = mix;
            found = e;
        }
    }
    return best;
}

HLVector HLMakeConstantSpectrum(HLColorType type, double value)
{
    HLVector v(HLToneValueLocal::kSpectrumBands, type);
    v.Fill(value);
    return v;
}

void HLColorReferencePoints(const HLVector& color, HLVector& fullValue, HLVector& grey, HLVector& fullSaturation,
                            HLVector& black)
{
    HLColorType type = color.GetColorType();
    black = HLBlackOfType(type, 0);
    if (color.GetDim() <= 3) {
        HLVector hsv = HLColorConvert(HLColorTypes::kHSV, color);
        HLVector v = hsv;
        // Each reference starts again from the colour's own HSV and replaces one component, so the
        // changes do not add up.
        v[2] = 100;
        fullValue = HLColorConvert(type, v);
        v = hsv;
        v[1] = 0;
        grey = HLColorConvert(type, v);
        v = hsv;
        v[1] = 100;
        fullSaturation = HLColorConvert(type, v);
        return;
    }
    HLVector cmy(3, HLColorTypes::kCMY, color.At(0), color.At(1), color.At(2));
    HLVector hsv = HLColorConvert(HLColorTypes::kHSV, cmy);
    // Starting from a copy of the colour keeps its type and any channels beyond the fourth. The
    // fourth is 0 for full value and full saturation, while grey keeps the colour's own.
    auto withFourth = [&](const HLVector& h, double fourth) {
        HLVector c = HLColorConvert(HLColorTypes::kCMY, h);
        HLVector out = color;
        for (int32_t i = 0; i < 3; ++i)
            out[i] = c.At(i);
        out[3] = fourth;
        return out;
    };
    HLVector v = hsv;
    v[2] = 100;
    fullValue = withFourth(v, 0);
    v = hsv;
    v[1] = 0;
    grey = withFourth(v, color.At(3));
    v = hsv;
    v[1] = 100;
    fullSaturation = withFourth(v, 0);
}

void HLHueDisplayOwner::ReferencePoints(const HLVector& color, HLVector& fullValue, HLVector& grey,
                                        HLVector& fullSaturation, HLVector& black) const
{
    HLColorReferencePoints(color, fullValue, grey, fullSaturation, black);
}

HLVector HLHueDisplayColor(const HLHueDisplayOwner& owner, const HLVector& color)
{
    HLTrafo* trafo = owner.GetTrafo();
    if (!trafo)
        HLRaise(ArgErr, nullptr, HLToneValueLocal::kSource, 1756);
    HLVector fullValue, grey, fullSaturation, black;
    owner.ReferencePoints(color, fullValue, grey, fullSaturation, black);
    // Distances are taken between colours as shown, so the references must pass through the same
    // transform as the colour.
    auto shown = [&](const HLVector& c) { return HLColorConvert(HLColorTypes::kLcs, trafo->DoTrafo(c)); };
    HLVector c = shown(color);
    HLVector v = shown(fullValue);
    HLVector g = shown(grey);
    HLVector s = shown(fullSaturation);
    HLVector k = shown(black);
    // Lightness becomes 0 at the shown black and 100 at the shown full value: 40 between 10 and 70
    // gives 50.
    double l = 100 * (c.At(0) - k.At(0)) / (v.At(0) - k.At(0));
    double d = std::sqrt(s.At(1) * s.At(1) + s.At(2) * s.At(2));
    double n = c.Distance(g);
    double m = c.Distance(s);
    double a = c.At(1), b = c.At(2);
    // The thresholds protect the divisions by m + n and by d; below them the chroma is left as it
    // is.
    if (m + n > 0.01 && d > 0.01) {
        // q is 1 at the grey point and 0 at full saturation, and falls quickly: halfway it is
        // 0.5^10, about 0.001. Near grey the chroma is therefore kept, and elsewhere it is scaled
        // by about 100 / d, which is 2 for d = 50. The max keeps a rounding error below 0 out of
        // the power.
        double q = std::pow(std::max(1 - n / (m + n), 0.0), 10);
        double f = q + (1 - q) * 100 / d;
        a *= f;
        b *= f;
    }
    // Scaling a and b by one positive factor has not changed the angle. atan2 gives -180 to 180
    // degrees, so negative hues are moved up by 360.
    double hue = std::atan2(b, a) * 57.29577951308232;
    if (hue < 0)
        hue += 360;
    HLVector hsv(3, HLColorTypes::kHSV, hue, std::sqrt(a * a + b * b), l);
    return HLColorConvert(HLColorTypes::kRGB, hsv);
}
