/*
 * Maps XYZ colours from a source medium to a destination medium by their white and black points,
 * with several strengths of compression: a shared-gain curve on cone signals, per-channel Bezier
 * curves with or without a gamma step, and a pull that moves only colours near the ends. Each
 * DoTrafo converts its input to XYZ, calls PrepareIfChanged, and then computes between the two
 * pairs of points. When neutral blacks are in use, the calculation is bracketed by two near-black
 * shifts, one into the neutral source black and one out of the neutral destination black. A
 * separate line search at the end finds where a transform's output starts to clip along a
 * direction.
 */
#include "HLColor/HLCompressionTrafos.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLCAM02Conditions.h"
#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMath/HLTrafo.h"

namespace HLCompressionTrafosLocal {

// Sum of the D50 white, the reference level of the perceptual compression.
constexpr double kD50Sum = 96.42 + 100 + 82.49;

// The four points of one call as plain values, the blacks replaced by the neutral ones when the
// neutral-black steps run.
struct Points
{
    double sB[3], dB[3], sW[3], dW[3];
    // Records the choice made in Begin, so that End applies the closing shift exactly when the
    // opening one ran.
    bool neutral;
};

// The colour in XYZ after the neutral-black step before, when it runs, and the points to use.
HLVector Begin(const HLXYZTrafoBase& t, const HLVector& x, bool neutral, Points& p)
{
    // Begin reads the transform's whites and blacks, so callers bring the transform up to date
    // with PrepareIfChanged first.
    p.neutral = neutral;
    const HLVector& sB = neutral ? t.GetNeutralSrcBlack() : t.GetSrcBlack();
    const HLVector& dB = neutral ? t.GetNeutralDstBlack() : t.GetDstBlack();
    for (int32_t i = 0; i < 3; ++i) {
        p.sB[i] = sB.At(i);
        p.dB[i] = dB.At(i);
        p.sW[i] = t.GetSrcWhite().At(i);
        p.dW[i] = t.GetDstWhite().At(i);
    }
    if (!neutral)
        return x;
    return HLShiftNearBlack(x, t.GetSrcBlack(), t.GetNeutralSrcBlack(), t.GetSrcWhite());
}

// The result typed XYZ, after the neutral-black step after when it runs.
HLVector End(const HLXYZTrafoBase& t, const double* values, const Points& p)
{
    HLVector out(3, HLColorTypes::kXYZ, values[0], values[1], values[2]);
    if (!p.neutral)
        return out;
    return HLShiftNearBlack(out, t.GetNeutralDstBlack(), t.GetDstBlack(), t.GetDstWhite());
}

// std::pow gives NaN for a negative base with a fractional exponent. Mirroring the curve through
// zero keeps values below black defined and negative: -0.1 with exponent 2 becomes -0.01.
double SignedPow(double t, double e)
{
    return t < 0 ? -std::pow(-t, e) : std::pow(t, e);
}

void Multiply3(const double* m, const double* v, double* out)
{
    for (int32_t r = 0; r < 3; ++r)
        out[r] = m[r * 3] * v[0] + m[r * 3 + 1] * v[1] + m[r * 3 + 2] * v[2];
}

// Exponent of a medium in the perceptual compression, from its black's share of the level.
double MediumExponent(double a)
{
    // Solves 0.5^e = a / (2 * kD50Sum). A level equal to kD50Sum gives 1, so both branches meet
    // there; half that level gives log(1/4) / log(1/2) = 2. Heavier blacks lower the level and
    // raise the exponent.
    return a < kD50Sum ? std::log(a / (2 * kD50Sum)) / std::log(0.5) : 1;
}

// The minimum compression of a colour already in XYZ, shared by the minimum and test members.
HLVector MinCompress(const HLXYZTrafoBase& t, const HLVector& xyz, bool black, bool white)
{
    Points p;
    // The neutral step runs only when black is being compressed and bit 0 of the mode is set,
    // unlike the other transforms, which ask UsesNeutralBlack.
    HLVector x = Begin(t, xyz, black && (t.GetNeutralBlackMode() & 1) != 0, p);
    double v[3] = {x.At(0), x.At(1), x.At(2)};
    double lower[3], upper[3];
    // The knees lie 10% and 60% of the way from black to white, taking the stricter medium for
    // each channel. With blacks 0 and 10 and both whites 100, lower is max(19, 10) = 19.
    for (int32_t i = 0; i < 3; ++i) {
        lower[i] = std::max(0.9 * p.dB[i] + 0.1 * p.dW[i], 0.9 * p.sB[i] + 0.1 * p.sW[i]);
        upper[i] = std::min(0.4 * p.dB[i] + 0.6 * p.dW[i], 0.4 * p.sB[i] + 0.6 * p.sW[i]);
    }
    // The weight w is 0 at the knee and 1 at the source end point, which therefore lands exactly
    // on the destination's. With knee 19, from 0 and to 10, a value of 9.5 has w = 0.5 and moves
    // to 14.5.
    auto pull = [&](const double* knee, const double* from, const double* to) {
        double w = 0;
        for (int32_t i = 0; i < 3; ++i) {
            double d = from[i] - knee[i];
            double h = d != 0 ? (v[i] - knee[i]) / d : v[i] - knee[i];
            // The smallest of the three weights is used, so a colour moves only when all channels
            // are past the knee, and then all channels move by the same fraction.
            w = i == 0 ? h : std::min(w, h);
        }
        if (w > 0) {
            for (int32_t i = 0; i < 3; ++i)
                v[i] += w * (to[i] - from[i]);
        }
    };
    if (black)
        pull(lower, p.sB, p.dB);
    // Works on the values the black pull has already changed, since pull updates v in place.
    if (white)
        pull(upper, p.sW, p.dW);
    return End(t, v, p);
}

}  // namespace HLCompressionTrafosLocal

HLPercCompressionTrafo::HLPercCompressionTrafo(int32_t neutralBlackFlag) : HLXYZTrafoBase(neutralBlackFlag)
{
    std::fill(mValues_, mValues_ + 9, 0.0);
    std::fill(mInverseValues_, mInverseValues_ + 9, 0.0);
}

HLPercCompressionTrafo::~HLPercCompressionTrafo() = default;

void HLPercCompressionTrafo::Prepare()
{
    using HLCompressionTrafosLocal::kD50Sum;
    HLXYZTrafoBase::Prepare();
    // The level is three quarters D50 and one quarter the medium's own white, less its black. A
    // D50 white with a black sum of 10 gives 268.91, hence an exponent of about 1.053. The negated
    // tests that follow also catch NaN.
    double aSrc = 0.75 * kD50Sum + 0.25 * srcWhite_.Sum() - srcBlack_.Sum();
    double aDst = 0.75 * kD50Sum + 0.25 * dstWhite_.Sum() - dstBlack_.Sum();
    // The exponents take the logarithm of these levels: a black this heavy has none, and every
    // colour would come out undefined.
    if (!(aSrc > 0) || !(aDst > 0)) {
        // Set before raising because the cone points, matrices and curve below have not been
        // rebuilt for the new whites and blacks.
        changed_ = true;
        HLRaise(ArgErr, nullptr, kSource, 1187);
    }
    HLMatrix m = HLCAT02Matrix();
    HLMatrix mInverse = Inverse(m);
    // DoTrafo makes the same choice before shifting its input; the cone blacks must belong to the
    // same black as that shift.
    bool neutral = UsesNeutralBlack();
    coneSrcBlack_ = m * (neutral ? neutralSrcBlack_ : srcBlack_);
    coneDstBlack_ = m * (neutral ? neutralDstBlack_ : dstBlack_);
    coneSrcWhite_ = m * srcWhite_;
    coneDstWhite_ = m * dstWhite_;
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t c = 0; c < 3; ++c) {
            // Row-major plain copies, in the layout Multiply3 expects, so that DoTrafo needs no
            // matrix objects per colour.
            mValues_[r * 3 + c] = m.Get(r, c);
            mInverseValues_[r * 3 + c] = mInverse.Get(r, c);
        }
    }
    m_ = m;
    mInverse_ = mInverse;
    double eSrc = HLCompressionTrafosLocal::MediumExponent(aSrc);
    double eDst = HLCompressionTrafosLocal::MediumExponent(aDst);
    // Equal exponents put the point at (0.3, 0.3), on the diagonal. A destination with the heavier
    // black lifts it: exponents 1 and 1.053 give 0.3^0.95, about 0.319.
    curve_.SetFromPoint(0.3, std::pow(0.3, eSrc / eDst));
}

HLVector HLPercCompressionTrafo::DoTrafo(const HLVector& in)
{
    HLVector x = HLCIEConvert(HLColorTypes::kXYZ, in);
    PrepareIfChanged();
    bool neutral = UsesNeutralBlack();
    if (neutral)
        x = HLShiftNearBlack(x, srcBlack_, neutralSrcBlack_, srcWhite_);
    double c[3];
    HLCompressionTrafosLocal::Multiply3(mValues_, x.GetData(), c);
    const double* sB = coneSrcBlack_.GetData();
    const double* sW = coneSrcWhite_.GetData();
    const double* dB = coneDstBlack_.GetData();
    const double* dW = coneDstWhite_.GetData();
    double h[3];
    for (int32_t i = 0; i < 3; ++i) {
        // Scales each cone signal so that the source black is 0 and the source white 1; a channel
        // without range keeps its plain difference to avoid dividing by zero.
        double d = sW[i] - sB[i];
        h[i] = d != 0 ? (c[i] - sB[i]) / d : c[i] - sB[i];
    }
    // The gain at the largest signal is shared by all three channels. Averaging it with each
    // channel's own gain holds the channel ratios closer together than three independent curves
    // would; for equal signals the two gains coincide.
    double g = curve_.Gain(std::max(h[0], std::max(h[1], h[2])));
    for (double& v : h) {
        v = v * 0.5 * (curve_.Gain(v) + g);
        // Softly limits values below black: the slope is 1 at zero and the result never reaches
        // -1/50. For example, -0.02 becomes -0.02 / 2 = -0.01.
        if (v < 0)
            v = v / (1 - 50 * v);
    }
    for (int32_t i = 0; i < 3; ++i)
        c[i] = dB[i] + h[i] * (dW[i] - dB[i]);
    double values[3];
    HLCompressionTrafosLocal::Multiply3(mInverseValues_, c, values);
    HLVector out(3, HLColorTypes::kXYZ, values[0], values[1], values[2]);
    if (neutral)
        out = HLShiftNearBlack(out, neutralDstBlack_, dstBlack_, dstWhite_);
    return out;
}

HLAbsCompressionTrafo::HLAbsCompressionTrafo(int32_t neutralBlackFlag) : HLXYZTrafoBase(neutralBlackFlag) {}

HLAbsCompressionTrafo::~HLAbsCompressionTrafo() = default;

HLVector HLAbsCompressionTrafo::DoTrafo(const HLVector& in)
{
    HLVector xyz = HLCIEConvert(HLColorTypes::kXYZ, in);
    // The gammas come from the actual blacks, even when the neutral ones are used below. A black
    // sum of 3 against a white sum of 300 gives 1.035.
    double gSrc = 1 + 3.5 * srcBlack_.Sum() / srcWhite_.Sum();
    double gDst = 1 + 3.5 * dstBlack_.Sum() / dstWhite_.Sum();
    PrepareIfChanged();
    HLCompressionTrafosLocal::Points p;
    HLVector x = HLCompressionTrafosLocal::Begin(*this, xyz, UsesNeutralBlack(), p);
    double sumSrc = p.sW[0] + p.sW[1] + p.sW[2] + p.sB[0] + p.sB[1] + p.sB[2];
    double sumDst = p.dW[0] + p.dW[1] + p.dW[2] + p.dB[0] + p.dB[1] + p.dB[2];
    // Brings the source to the destination's overall level before channels are compared; sums of
    // 300 and 240 scale every source value by 0.8.
    double s = sumDst / sumSrc;
    double v[3];
    HLBezierSegment segment;
    for (int32_t i = 0; i < 3; ++i) {
        double sB = p.sB[i] * s, sW = p.sW[i] * s, dB = p.dB[i], dW = p.dW[i];
        double xi = x.At(i) * s;
        // Both ranges serve as divisors further down, so either one vanishing has to be caught
        // here.
        if (std::fabs(sW - sB) <= 1e-8 || std::fabs(dW - dB) <= 1e-8) {
            // A channel without a range on either side has no curve: the mean of the destination's ends.
            v[i] = (dB + dW) / 2;
            continue;
        }
        // The source gamma is applied between the source's ends, which stay fixed; the last step
        // of the loop undoes it with the destination's gamma. With identical media the two cancel
        // and the curve between is the diagonal.
        xi = sB + (sW - sB) * HLCompressionTrafosLocal::SignedPow((xi - sB) / (sW - sB), gSrc);
        if (sB < xi && xi < sW) {
            double lo = std::max(dB, sB), hi = std::min(dW, sW);
            double mid = (lo + hi) / 2;
            double span = hi - lo;
            if (xi < mid) {
                // Both control points lie on the diagonal. With blacks 0 and 6 and whites 100,
                // span is 94 and 6/94 = 0.064 is raised to 1/12, giving control points near 13.8
                // and 21.7 on the way to mid = 53.
                double k = std::clamp(std::fabs(sB - dB) / span, 1.0 / 12, 1.0 / 6);
                double c1 = lo + k * span, c2 = lo + 2 * k * span;
                segment.SetPoints(HLVector(2, 0, sB, dB), HLVector(2, 0, mid, mid), HLVector(2, 0, c1, c1),
                                  HLVector(2, 0, c2, c2));
            } else {
                // The upper piece starts at the same (mid, mid) where the lower one ends, so the
                // curve has no jump there.
                double k = std::clamp(std::fabs(sW - dW) / span, 0.2, 0.4);
                double c1 = hi - 2 * k * span, c2 = hi - k * span;
                segment.SetPoints(HLVector(2, 0, mid, mid), HLVector(2, 0, sW, dW), HLVector(2, 0, c1, c1),
                                  HLVector(2, 0, c2, c2));
            }
            xi = segment.YOfX(xi);
        } else {
            xi = HLXYZLinearMap(xi, sB, dB, sW, dW);
        }
        v[i] = dB + (dW - dB) * HLCompressionTrafosLocal::SignedPow((xi - dB) / (dW - dB), 1 / gDst);
    }
    return HLCompressionTrafosLocal::End(*this, v, p);
}

HLRelCompressionTrafo::HLRelCompressionTrafo(int32_t neutralBlackFlag) : HLAbsCompressionTrafo(neutralBlackFlag) {}

HLRelCompressionTrafo::~HLRelCompressionTrafo() = default;

// Replaces the base class calculation entirely: no level scaling and no gammas, just one curve per
// channel between the end points.
HLVector HLRelCompressionTrafo::DoTrafo(const HLVector& in)
{
    HLVector xyz = HLCIEConvert(HLColorTypes::kXYZ, in);
    PrepareIfChanged();
    HLCompressionTrafosLocal::Points p;
    HLVector x = HLCompressionTrafosLocal::Begin(*this, xyz, UsesNeutralBlack(), p);
    HLUnitBezierCurve curve;
    double v[3];
    for (int32_t i = 0; i < 3; ++i) {
        double sB = p.sB[i], sW = p.sW[i], dB = p.dB[i], dW = p.dW[i];
        double xi = x.At(i);
        // Passing this test also guarantees sW > sB, so the divisions inside have a positive
        // divisor. The end points themselves take the linear branch.
        if (sB < xi && xi < sW) {
            curve.SetShape((dW - dB) / (sW - sB), 1.0, 0.2);
            v[i] = dB + (dW - dB) * curve.YOfX((xi - sB) / (sW - sB));
        } else {
            v[i] = HLXYZLinearMap(xi, sB, dB, sW, dW);
        }
    }
    return HLCompressionTrafosLocal::End(*this, v, p);
}

HLMinCompressionTrafo::HLMinCompressionTrafo(int32_t neutralBlackFlag, bool compressBlack, bool compressWhite)
    : HLXYZTrafoBase(neutralBlackFlag), compressBlack_(compressBlack), compressWhite_(compressWhite)
{
}

HLMinCompressionTrafo::~HLMinCompressionTrafo() = default;

HLVector HLMinCompressionTrafo::DoTrafo(const HLVector& in)
{
    HLVector x = HLCIEConvert(HLColorTypes::kXYZ, in);
    PrepareIfChanged();
    // With both switches off neither pull nor neutral step runs, and the colour comes back as
    // plain XYZ.
    return HLCompressionTrafosLocal::MinCompress(*this, x, compressBlack_, compressWhite_);
}

HLTestCompressionTrafo::HLTestCompressionTrafo(int32_t neutralBlackFlag) : HLXYZTrafoBase(neutralBlackFlag) {}

HLTestCompressionTrafo::~HLTestCompressionTrafo() = default;

HLVector HLTestCompressionTrafo::DoTrafo(const HLVector& in)
{
    HLVector x = HLCIEConvert(HLColorTypes::kXYZ, in);
    PrepareIfChanged();
    return HLCompressionTrafosLocal::MinCompress(*this, x, compressBlack_, compressWhite_);
}

// The line search of the gamut measures and the colorant tools, whose error source it keeps.
namespace HLLineClippingLocal {

constexpr const char* kSource = "Source/HLColor/HLCompressionTrafos";
// Sizes the probe table and bounds both search loops. The probes fill the table exactly: zero, ten
// positive steps and nine negative ones, so widening either range needs a larger table.
constexpr int32_t kLineClippingSteps = 20;

HLVector LinePoint(const HLVector& start, const HLVector& direction, double h)
{
    // The copy keeps the start's colour type; components beyond the shorter of the two vectors
    // stay as they were.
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

}  // namespace HLLineClippingLocal

double HLFindLineClipping(HLTrafo* trafo, const HLVector& start, const HLVector& direction, HLVector& point,
                          HLVector& value, double tolerance)
{
    using namespace HLLineClippingLocal;
    if (!trafo)
        HLRaise(ArgErr, nullptr, kSource, 1810);
    const HLColorType outType = trafo->GetDstType(start.GetColorType());
    // The middle of channel 0's range stands for all output channels.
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
    // Seeding both limits with mid keeps lo <= mid <= hi. The probes then widen them to the output
    // range actually reached, rather than the nominal one.
    double lo = mid, hi = mid, h0 = 0, best = 0;
    for (int32_t k = 0; k < n; ++k) {
        const HLVector y = trafo->DoTrafo(LinePoint(start, direction, probes[k]));
        double distance = 0;
        for (int32_t i = 0; i < y.GetDim(); ++i) {
            lo = std::min(lo, y.At(i));
            hi = std::max(hi, y.At(i));
            distance += std::fabs(y.At(i) - mid);
        }
        // Keeps the probe whose output is nearest the middle in summed distance; on a tie the
        // earlier probe stays.
        if (k == 0 || distance < best) {
            best = distance;
            h0 = probes[k];
        }
    }
    // Output counts as clipped slightly inside the observed limits. A range of 0 to 100 with the
    // default tolerance gives o = 0.39, so values below 0.39 or above 99.61 are clipped.
    const double o = (hi - lo) * tolerance;
    // The outer bound is positive even when the best probe was negative, so the search runs
    // towards positive steps. It doubles until the output clips, at most twenty times.
    double u = h0 == 0 ? 1 : std::fabs(2 * h0);
    for (int32_t k = 0; k < kLineClippingSteps; ++k) {
        const HLVector y = trafo->DoTrafo(LinePoint(start, direction, u));
        if (LineClipped(y, y.GetDim(), lo + o, hi - o))
            break;
        u *= 2;
    }
    double w = h0;
    for (int32_t k = 0; k < kLineClippingSteps; ++k) {
        // Bisection: u takes the midpoint when it clips, h0 when it does not. Twenty halvings
        // narrow the interval about a million times, and point and value end up matching the
        // returned w.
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
