/*
 * Tests whether a colour lies within the limits of real surface colours and moves or scales
 * colours to respect such limits. The constructor builds a clockwise polygon of spectral
 * chromaticities, which InsideLocus tests edge by edge; IsRealColor applies that test to the
 * colour and to its complement, and MakeReal bisects towards a grey with IsRealColor as the
 * criterion. HLCompletePrimaries uses MakeReal to find a scale for each primary before raising
 * them towards a white. The RGB limiter is independent of the polygon and clamps weights between
 * two inverse matrices.
 */
#include "HLColor/HLRealColorTrafo.h"

#include <algorithm>
#include <typeinfo>

#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSpectra.h"
#include "HLColor/HLStandardRGBTrafo.h"
#include "HLMath/HLVectorGeometry.h"

namespace {

// The point near the white that the locus polygon must turn around clockwise.
constexpr double kRealColorWhiteX = 0.33;
// Serves only to orient the polygon; the complement in IsRealColor is taken from the D50 white
// itself.
constexpr double kRealColorWhiteY = 0.33;
constexpr int32_t kRealColorSteps = 10;

}  // namespace

// ---- real colours

HLRealColorTrafo::HLRealColorTrafo()
{
    BuildLocus();
}

HLRealColorTrafo::~HLRealColorTrafo() = default;

void HLRealColorTrafo::BuildLocus()
{
    const int32_t n = HLColorTypeChannels(HLColorTypes::kEmis);
    const HLVector daylight = HLDaylight5000Spectrum();
    const HLMatrix weights = HLDefaultSpectralWeights();
    // One column per band and one for the closing point. Dropped bands leave columns unused at the
    // end, which the copy into locus_ trims.
    HLMatrix locus(2, n + 1);
    int32_t k = 0;
    for (int32_t j = 0; j < n; ++j) {
        HLVector line = HLZeroEmission();
        line[j] = daylight.Get(j);
        const HLVector yxy = HLXYZToYxy(HLSpectrumToXYZ(line, weights));
        const double x = yxy.Get(1), y = yxy.Get(2);
        // A point where the locus folds back (the white not clockwise of the new edge) is
        // overwritten by the next band.
        if (k > 0 && CounterClockwise(locus.Get(0, k - 1), locus.Get(1, k - 1), x, y, kRealColorWhiteX,
                                      kRealColorWhiteY) >= 0) {
            locus.GetRef(0, k) = x;
            locus.GetRef(1, k) = y;
            continue;
        }
        locus.GetRef(0, k) = x;
        locus.GetRef(1, k) = y;
        ++k;
    }
    // k counts the accepted points, so a last band that folded back is overwritten here. The
    // repeated first point lets InsideLocus take each edge as columns i and i + 1 without wrapping
    // around.
    locus.GetRef(0, k) = locus.Get(0, 0);
    locus.GetRef(1, k) = locus.Get(1, 0);
    locus_ = HLMatrix(2, k + 1);
    for (int32_t c = 0; c <= k; ++c) {
        locus_.GetRef(0, c) = locus.Get(0, c);
        locus_.GetRef(1, c) = locus.Get(1, c);
    }
}

bool HLRealColorTrafo::InsideLocus(const HLVector& xyz) const
{
    const HLVector yxy = HLXYZToYxy(xyz);
    const double x = yxy.Get(1), y = yxy.Get(2);
    const int32_t edges = locus_.GetWidth() - 1;
    // The polygon runs clockwise, so a point counterclockwise of an edge is outside, and a result
    // of 0 means on the edge and passes. The test demands the inner side of every edge, which is
    // stricter than the outline wherever that has a dent.
    for (int32_t i = 0; i < edges; ++i)
        if (CounterClockwise(locus_.GetUnchecked(0, i), locus_.GetUnchecked(1, i), locus_.GetUnchecked(0, i + 1),
                             locus_.GetUnchecked(1, i + 1), x, y) > 0)
            return false;
    return true;
}

bool HLRealColorTrafo::IsRealColor(const HLVector& color) const
{
    const HLVector xyz = HLCIEConvert(HLColorTypes::kXYZ, color);
    // The chromaticity alone cannot reject negative colours: XYZ of -10, -10, -10 has x = y = 1/3,
    // the same as a light grey.
    for (int32_t i = 0; i < 3; ++i)
        if (xyz.Get(i) < 0)
            return false;
    if (!InsideLocus(xyz))
        return false;
    // What the surface does not reflect must be a possible colour too. This bounds the lightness:
    // a component above that of the white leaves a negative rest and fails.
    HLVector rest = HLMakeD50White();
    for (int32_t i = 0; i < 3; ++i) {
        rest[i] -= xyz.Get(i);
        if (rest.Get(i) < 0)
            return false;
    }
    return InsideLocus(rest);
}

HLVector HLRealColorTrafo::MakeReal(const HLVector& in) const
{
    if (IsRealColor(in))
        return in;
    const HLVector b = HLColorConvert(HLColorTypes::kLab, in);
    HLVector a(b);
    // a is the way from the target grey to the colour; a* and b* are kept whole because the grey
    // has none. Lab 90, 60, 20 gives 20, 60, 20, so halfway along the path is 80, 30, 10.
    a[0] = b.Get(0) - std::clamp(b.Get(0), 15.0, 70.0);
    double lo = 0, hi = 1;
    HLVector c(b);
    for (int32_t step = 0; step < kRealColorSteps; ++step) {
        const double e = (lo + hi) / 2;
        for (int32_t i = 0; i < 3; ++i)
            c[i] = b.Get(i) - e * a.Get(i);
        // lo is a fraction that failed, at first 0 for the input itself. hi is one that passed, or
        // the initial 1, the grey, which is assumed to pass and not tested.
        if (IsRealColor(c))
            hi = e;
        else
            lo = e;
    }
    // c holds the last point tried, which may have passed, so the colour is computed again from
    // lo.
    for (int32_t i = 0; i < 3; ++i)
        c[i] = b.Get(i) - lo * a.Get(i);
    return HLColorConvert(in.GetColorType(), c);
}

HLVector HLRealColorTrafo::DoTrafo(const HLVector& in)
{
    return MakeReal(in);
}

void HLCompletePrimaries(HLVector& r, HLVector& g, HLVector& b, const HLVector& white)
{
    const HLColorType xyzType = HLColorTypes::kXYZ;
    HLVector* colors[3] = {&r, &g, &b};
    const HLVector w = HLColorConvert(xyzType, white);
    HLVector scaled[3];
    HLRealColorTrafo real;
    for (int32_t p = 0; p < 3; ++p) {
        scaled[p] = HLColorConvert(xyzType, *colors[p]);
        // The realisable colour only supplies the scale; the unlimited primary is what gets
        // divided. For a realisable 40, 20, 1 and a white of 96, 100, 82 the largest ratio is 40 /
        // 96, and the division gives 96, 48, 2.4. A ratio below 1 thus brightens the primary.
        const HLVector limited = real.MakeReal(scaled[p]);
        double largest = 0;
        for (int32_t i = 0; i < 3; ++i) {
            const double q = limited.Get(i) / w.Get(i);
            largest = i == 0 ? q : std::max(largest, q);
        }
        // A black primary has no ratio to scale by and stays as it is.
        if (largest != 0)
            scaled[p] /= largest;
    }
    for (int32_t p = 0; p < 3; ++p) {
        const HLVector& o1 = scaled[(p + 1) % 3];
        const HLVector& o2 = scaled[(p + 2) % 3];
        HLVector raised(scaled[p]);
        // The other two are read from scaled and not from the raised results, so the order of the
        // primaries does not matter. With a white component of 96 and others of 40 and 20, a value
        // of 30 rises to 36 and one of 50 stays.
        for (int32_t i = 0; i < 3; ++i)
            raised[i] = std::max(scaled[p].Get(i), w.Get(i) - o1.Get(i) - o2.Get(i));
        *colors[p] = HLColorConvert(colors[p]->GetColorType(), raised);
    }
}

// ---- RGB limits

HLMapToRGBColorTrafo::HLMapToRGBColorTrafo(int32_t rgbSpace, double lower, double upper)
{
    SetRGBSpace(rgbSpace, lower, upper);
}

HLMapToRGBColorTrafo::~HLMapToRGBColorTrafo() = default;

void HLMapToRGBColorTrafo::SetRGBSpace(int32_t rgbSpace, double lower, double upper)
{
    // Constructed before any member changes, so a rejected space number leaves the previous limits
    // and matrices in force.
    HLStandardRGBTrafo space(HLColorTypes::kRGB, HLColorTypes::kXYZ, rgbSpace < 0 ? 5 : rgbSpace);
    lower_ = lower;
    upper_ = upper;
    // The columns are full red, green and blue, so fromWeights_ holds the XYZ of the primaries and
    // a weight of 1 means one primary at full drive.
    HLMatrix primaries(3, 3, HLColorTypes::kRGB);
    primaries.SetIdentity();
    primaries *= 255;
    fromWeights_ = space.DoTrafoMatrix(primaries, nullptr);
    fromWeights_.SetColorType(0);
    toWeights_ = Inverse(fromWeights_);
}

HLVector HLMapToRGBColorTrafo::DoTrafo(const HLVector& in)
{
    const HLVector x = HLColorConvert(HLColorTypes::kXYZ, in);
    double p[3];
    for (int32_t r = 0; r < 3; ++r) {
        double s = 0;
        for (int32_t c = 0; c < 3; ++c)
            s += toWeights_.GetUnchecked(r, c) * x.Get(c);
        // With limits 0 and 1, weights of 1.2, 0.5 and -0.1 become 1, 0.5 and 0. Weights already
        // in range give the input back as XYZ, apart from rounding. If lower_ exceeds upper_, the
        // result is upper_.
        p[r] = std::min(std::max(s, lower_), upper_);
    }
    HLVector out(3, HLColorTypes::kXYZ);
    for (int32_t r = 0; r < 3; ++r)
        out[r] = fromWeights_.GetUnchecked(r, 0) * p[0] + fromWeights_.GetUnchecked(r, 1) * p[1] +
                 fromWeights_.GetUnchecked(r, 2) * p[2];
    return out;
}

HLTrafo* HLRealColorTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    // Sharing is limited to exactly this class, because a derived class could keep state that its
    // conversion writes.
    const std::type_info& type = typeid(*this);
    return type == typeid(HLRealColorTrafo) ? ShareWithWorkers() : nullptr;
}
