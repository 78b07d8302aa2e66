/*
 * Computes the difference of two colours as a vector by a selectable method and reduces it to one
 * distance. Difference settles the method, brings both colours into that method's working type and
 * runs its formula; Distance passes the vector on to Reduce. The matrix functions do the same
 * column by column, taking the first matrix's width as the number of pairs. The method code
 * indexes the method table, which the name functions at the end read as well.
 */
#include "HLColor/HLColorDifference.h"

#include <cmath>
#include <cstring>

#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSpectra.h"
#include "HLCore/HLError.h"

namespace HLColorDifferenceLocal {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

struct MethodInfo
{
    const char* name;
    const char* shortName;
    HLColorType type;  // 0: the caller's default
};

// Rows are found by index, so their order must follow the kDelta codes, and a new method needs its
// row at the position of its code. The type is the one both colours are converted to before the
// formula runs.
const MethodInfo kMethods[kDeltaMethodCount] = {
    {"Delta-Auto", "Delta", 0},
    {"Delta-Raw", "Delta", 0},
    {"DeltaE-76", "dE76", HLColorTypes::kLab},
    {"Delta-LCh", "dLCh", HLColorTypes::kLab},
    {"Delta-Luv", "dLuv", HLColorTypes::kLuv},
    {"Delta-JCh", "dJCh", HLColorTypes::kJCh},
    {"Delta-Jab", "dJab", HLColorTypes::kJab},
    {"DeltaE-94", "dE94", HLColorTypes::kLab},
    {"DeltaE-2000", "dE00", HLColorTypes::kLab},
    {"DeltaE-DIN99", "dE99", HLColorTypes::kLab},
    {"DeltaE-DIN99d", "dE99d", HLColorTypes::kXYZ},
    {"DeltaE-94-Kuehni", "dE94K", HLColorTypes::kXYZ},
    {"Delta-XYZ", "dXYZ", HLColorTypes::kXYZ},
    {"Delta-ab", "dab", HLColorTypes::kLab},
    {"Delta-LC", "dLC", HLColorTypes::kLab},
    {"Delta-Lh", "dLh", HLColorTypes::kLab},
    {"Delta-L", "dL", HLColorTypes::kLab},
    {"Delta-C", "dC", HLColorTypes::kLab},
    {"Delta-H", "dH", HLColorTypes::kLab},
    {"Delta-Lcsh", "dLcsh", HLColorTypes::kLcs},
    {"Delta-OOGv1", "dOOGv1", HLColorTypes::kLcs},
    {"Delta-Perceptual", "dPerc", HLColorTypes::kLcs},
    {"Delta-Colorimetric", "dCol", HLColorTypes::kLcs},
    {"Delta-Saturation", "dSat", HLColorTypes::kLcs},
    {"Delta-Lcs", "dLcs", HLColorTypes::kLcs},
    {"Delta-RGB", "dRGB", HLColorTypes::kRGB},
    {"Delta-Density", "dDens", HLColorTypes::kDens},
    {"Delta-CMC 1:1", "dCMC11", HLColorTypes::kLab},
    {"Delta-CMC 2:1", "dCMC21", HLColorTypes::kLab},
    {"Delta-Sort", "dSort", HLColorTypes::kXYZ},
    {"Delta-Test", "dTest", HLColorTypes::kLcs},
    {"Metamerism (D65/A)", "dMetam", HLColorTypes::kRefl},
    {"Delta-Lab-Weighted", "dLabW", HLColorTypes::kLab},
    {"Delta-ISO20654", "dISO20654", HLColorTypes::kXYZ},
};

bool Known(int32_t method)
{
    return method >= 0 && method < kDeltaMethodCount;
}

// The colour in the type: the colour itself when it already has it, so callers holding data in
// the working type pay nothing.
const HLVector& InType(const HLVector& colour, HLColorType type, HLVector& scratch)
{
    // The reference returned points either at the colour or at scratch, so both must outlive its
    // use. Two colours in use at once need a scratch vector each.
    if (colour.GetColorType() == type)
        return colour;
    scratch = HLColorConvert(type, colour);
    return scratch;
}

// The colour in the method's working type. The density method works on the four densities
// derived from its spectral working type; colours that are such densities already are taken as
// they are (they do not convert back into spectra).
const HLVector& WorkingColour(const HLVector& colour, int32_t method, HLVector& scratch)
{
    if (method != kDeltaDensity)
        return InType(colour, kMethods[method].type, scratch);
    if (colour.GetColorType() == HLColorTypes::kDENS)
        return colour;
    // A vector of its own is needed because densities may refer to it while scratch receives the
    // second conversion.
    HLVector spectral;
    const HLVector& densities = InType(colour, HLColorTypes::kDens, spectral);
    scratch = HLColorConvert(HLColorTypes::kDENS, densities);
    return scratch;
}

// Three values of a colour; fewer channels raise IndexError from the access.
struct Triple
{
    explicit Triple(const HLVector& v) : x{v.Get(0), v.Get(1), v.Get(2)} {}
    Triple(double a, double b, double c) : x{a, b, c} {}
    double x[3];
};

double Pow7(double x)
{
    const double x2 = x * x;
    return x2 * x2 * x2 * x;
}

double Sign(bool negative, double value)
{
    return negative ? -value : value;
}

// Lightness, chroma and hue differences of two Lab-like triples; the hue difference takes the
// sign of the sine of the first hue angle minus the second.
void LabSplit(const Triple& p, const Triple& q, double& dL, double& dC, double& dH)
{
    // All three parts are first minus second, and their squares add up to the squared Euclidean
    // distance of the triples.
    dL = p.x[0] - q.x[0];
    const double c1 = std::sqrt(p.x[1] * p.x[1] + p.x[2] * p.x[2]);
    const double c2 = std::sqrt(q.x[1] * q.x[1] + q.x[2] * q.x[2]);
    dC = c1 - c2;
    const double da = p.x[1] - q.x[1];
    const double db = p.x[2] - q.x[2];
    // The hue part is what the chroma part leaves of the distance in the a-b plane. Rounding can
    // push that remainder just below zero, where the root would be NaN without fabs. (3, 4)
    // against (5, 0) has equal chromas, so the whole distance, the root of 20, is hue.
    dH = Sign(p.x[1] * q.x[2] > q.x[1] * p.x[2], std::sqrt(std::fabs(da * da + db * db - dC * dC)));
}

void SetTriple(HLVector& out, double a, double b, double c)
{
    out = HLVector(3, 0, a, b, c);
}

void CIE94(HLVector& out, const Triple& p, const Triple& q)
{
    double dL;
    double dC;
    double dH;
    LabSplit(p, q, dL, dC, dH);
    // The geometric mean of both chromas keeps the method symmetric.
    const double c = std::sqrt(std::sqrt(p.x[1] * p.x[1] + p.x[2] * p.x[2]) * std::sqrt(q.x[1] * q.x[1] + q.x[2] * q.x[2]));
    // Lightness stays unweighted. A mean chroma of 20 divides the chroma part by 1.9 and the hue
    // part by 1.3; if either colour is neutral the mean is 0 and both divisors are 1.
    SetTriple(out, dL, dC / (1 + 0.045 * c), dH / (1 + 0.015 * c));
}

void CIEDE2000(HLVector& out, const Triple& p, const Triple& q)
{
    const double pow25 = 6103515625.0;  // 25^7
    const double lMean = 0.5 * (p.x[0] + q.x[0]);
    const double c1 = std::sqrt(p.x[1] * p.x[1] + p.x[2] * p.x[2]);
    const double c2 = std::sqrt(q.x[1] * q.x[1] + q.x[2] * q.x[2]);
    const double cMean7 = Pow7(0.5 * (c1 + c2));
    // Stretches the a axis for colours of low chroma: g is 0.5 at chroma 0, about 0.146 at 25, and
    // approaches 0 for vivid colours.
    const double g = 0.5 * (1 - std::sqrt(cMean7 / (cMean7 + pow25)));
    const double a1 = (1 + g) * p.x[1];
    const double a2 = (1 + g) * q.x[1];
    const double cp1 = std::sqrt(a1 * a1 + p.x[2] * p.x[2]);
    const double cp2 = std::sqrt(a2 * a2 + q.x[2] * q.x[2]);
    double h1 = std::atan2(p.x[2], a1);
    double h2 = std::atan2(q.x[2], a2);
    // atan2 returns angles from -pi to pi; the mean hue below expects both between 0 and 2 pi.
    if (h1 < 0)
        h1 += 2 * kPi;
    if (h2 < 0)
        h2 += 2 * kPi;
    const double cpMean = 0.5 * (cp1 + cp2);
    double hMean = 0.5 * (h1 + h2);
    // Hues more than half a turn apart need the mean on the shorter arc: 350 and 20 degrees
    // average to 185, and as their sum is not below 360 the half turn is taken off, giving 5.
    if (std::fabs(h1 - h2) > kPi)
        hMean += (h1 + h2 < 2 * kPi) ? kPi : -kPi;
    const double t = 1 - 0.17 * std::cos(hMean - 30 * kDegree) + 0.24 * std::cos(2 * hMean) +
                     0.32 * std::cos(3 * hMean + 6 * kDegree) - 0.20 * std::cos(4 * hMean - 63 * kDegree);
    double dh = h2 - h1;
    // Brings the hue step onto the shorter way round: from 350 to 20 degrees is -330, which
    // becomes 30.
    if (dh > kPi)
        dh -= 2 * kPi;
    else if (dh < -kPi)
        dh += 2 * kPi;
    const double dLp = q.x[0] - p.x[0];
    const double dCp = cp2 - cp1;
    // The product of the chromas makes this 0 when either colour is neutral, so the arbitrary hue
    // angle of a neutral does no harm.
    const double dHp = 2 * std::sqrt(cp1 * cp2) * std::sin(0.5 * dh);
    const double l50 = (lMean - 50) * (lMean - 50);
    // The lightness weight is 1 at a mean lightness of 50 and grows towards both ends, so equal
    // steps count less in very dark and very light colours.
    const double sL = 1 + 0.015 * l50 / std::sqrt(20 + l50);
    const double sC = 1 + 0.045 * cpMean;
    const double sH = 1 + 0.015 * cpMean * t;
    const double hDegree = hMean / kDegree;
    // Peaks at 30 degrees for a mean hue of 275 and fades quickly on both sides, which confines
    // the rotation term to blues. rC keeps it small at low chroma.
    const double theta = 30 * kDegree * std::exp(-((hDegree - 275) / 25) * ((hDegree - 275) / 25));
    const double cpMean7 = Pow7(cpMean);
    const double rC = 2 * std::sqrt(cpMean7 / (cpMean7 + pow25));
    const double rT = -std::sin(2 * theta) * rC;
    // The steps above are second minus first; the negation gives first minus second, as in the
    // other methods. The product of y and z is unaffected because both change sign.
    double x = -dLp / sL;
    double y = -dCp / sC;
    double z = -dHp / sH;
    // The rotation term mixes chroma and hue; folding it into the vector's length keeps the
    // vector's Euclidean length equal to the distance.
    const double sum = x * x + y * y + z * z;
    // Identical colours give a sum of 0 and keep the zero vector; without the test the factor
    // would be 0 / 0.
    if (sum > 0) {
        const double f = std::sqrt(std::fabs((sum + rT * y * z) / sum));
        x *= f;
        y *= f;
        z *= f;
    }
    SetTriple(out, x, y, z);
}

// CMC l:c with the first colour as the reference.
void CMC(HLVector& out, const Triple& p, const Triple& q, double l, double c)
{
    double dL;
    double dC;
    double dH;
    LabSplit(p, q, dL, dC, dH);
    // The weights below come from p alone, so swapping the two colours changes more than the
    // signs.
    const double c1 = std::sqrt(p.x[1] * p.x[1] + p.x[2] * p.x[2]);
    double h1 = std::atan2(p.x[2], p.x[1]) / kDegree;
    // The hue range tested below runs from 0 to 360: an angle of -100 becomes 260 and so falls
    // into the range from 164 to 345.
    if (h1 < 0)
        h1 += 360;
    const double c4 = c1 * c1 * c1 * c1;
    // f is 0 for a neutral reference, which makes the hue weight equal to the chroma weight, 0.638
    // at chroma 0.
    const double f = std::sqrt(c4 / (c4 + 1900));
    const double t = (h1 >= 164 && h1 <= 345) ? 0.56 + std::fabs(0.2 * std::cos((h1 + 168) * kDegree))
                                              : 0.36 + std::fabs(0.4 * std::cos((h1 + 35) * kDegree));
    // Below a lightness of 16 the weight is a constant, so it does not run to 0 for a black
    // reference and the division below stays finite. At 50 it is about 1.09.
    const double sL = p.x[0] < 16 ? 0.511 : 0.040975 * p.x[0] / (1 + 0.01765 * p.x[0]);
    const double sC = 0.0638 * c1 / (1 + 0.0131 * c1) + 0.638;
    const double sH = sC * (f * t + 1 - f);
    SetTriple(out, dL / (l * sL), dC / (c * sC), dH / sH);
}

// The chroma-plane distance of two Lcs colours divided between chroma and hue: magnitudes and
// the signs that go with them.
struct LcsTerms
{
    double dL;
    // Chroma and hue are kept unsigned so that Rendering can reshape the chroma part before the
    // sign is put back.
    double chroma;
    double hue;
    bool chromaNegative;
    bool hueNegative;
    double c1;
    double c2;
};

LcsTerms LcsSplit(const Triple& p, const Triple& q)
{
    LcsTerms r;
    r.dL = p.x[0] - q.x[0];
    const double c1 = std::sqrt(p.x[1] * p.x[1] + p.x[2] * p.x[2]);
    const double c2 = std::sqrt(q.x[1] * q.x[1] + q.x[2] * q.x[2]);
    const double dc = p.x[1] - q.x[1];
    const double ds = p.x[2] - q.x[2];
    const double d2 = dc * dc + ds * ds;
    // A zero chroma leaves no hue to compare, and equal chromas need no scaling. Both go to the
    // plain split below, where a neutral partner gives pure chroma and equal chromas give pure
    // hue.
    if (c1 > 0 && c2 > 0 && c1 != c2) {
        // The colour of larger chroma scaled down to the smaller chroma gives the hue part.
        const double r1 = c1 > c2 ? c2 / c1 : 1.0;
        const double r2 = c1 > c2 ? 1.0 : c1 / c2;
        const double hc = r1 * p.x[1] - r2 * q.x[1];
        const double hs = r1 * p.x[2] - r2 * q.x[2];
        const double dh2 = hc * hc + hs * hs;
        const double dC2 = (c1 - c2) * (c1 - c2);
        const double sum = dC2 + dh2;
        // Scales both parts so that their squares add up to the true squared distance. For (4, 0)
        // and (0, 2) that is 20, while the raw squares are 4 and 8; k = 20 / 12 turns them into
        // 6.67 and 13.33.
        const double k = sum != 0 ? d2 / sum : 0.0;
        r.chroma = std::sqrt(dC2 * k);
        r.hue = std::sqrt(k * dh2);
    } else {
        r.chroma = std::fabs(c1 - c2);
        r.hue = std::sqrt(std::fabs(d2 - (c1 - c2) * (c1 - c2)));
    }
    r.chromaNegative = c2 > c1;
    r.hueNegative = p.x[1] * q.x[2] > q.x[1] * p.x[2];
    r.c1 = c1;
    r.c2 = c2;
    return r;
}

// c scaled by 1.3 and s by 0.95, as the out-of-gamut and rendering methods weigh them.
Triple ScaledLcs(const HLVector& v)
{
    return Triple(v.Get(0), 1.3 * v.Get(1), 0.95 * v.Get(2));
}

void OutOfGamut(HLVector& out, const Triple& p, const Triple& q)
{
    const double l1 = p.x[0];
    const double l2 = q.x[0];
    const double c1 = std::sqrt(p.x[1] * p.x[1] + p.x[2] * p.x[2]);
    const double c2 = std::sqrt(q.x[1] * q.x[1] + q.x[2] * q.x[2]);
    const double dC = std::fabs(c1 - c2);
    const double dc = p.x[1] - q.x[1];
    const double ds = p.x[2] - q.x[2];
    const double hue = std::sqrt(std::fabs(dc * dc + ds * ds - dC * dC));
    double d = std::fabs(l1 - l2);
    double lr;
    // The lightness of the more colourful colour is drawn towards 50, by more the more colourful
    // it is and the larger the chroma ratio. Chromas 40 and 20 with lightness 80 and 70 give a =
    // 0.4, lr = 74 and d = 0.4 * (4 - 6) + 0.6 * 10 = 5.2. d cannot fall below a fifth of the
    // plain difference, so it stays a magnitude that takes its sign at the end.
    if (c1 > c2) {
        const double a = std::fmin(0.5, 0.01 * c1);
        lr = l1 - a * (1 - c2 / c1) * (l1 - 50);
        d = 0.4 * (std::fabs(lr - l2) - std::fabs(lr - l1)) + 0.6 * d;
    } else if (c2 > c1) {
        const double a = std::fmin(0.5, 0.01 * c2);
        lr = l2 - a * (1 - c1 / c2) * (l2 - 50);
        d = 0.4 * (std::fabs(lr - l1) - std::fabs(lr - l2)) + 0.6 * d;
    } else {
        lr = 0.5 * (l1 + l2);
    }
    const double w = std::sqrt(std::fabs(c1 * c2));
    double a = 1 / (1 + 0.01 * w);
    const double b = std::fmax(0.2, 0.01 * lr);
    // Brings in the lightness factor b gradually: not at all up to a mean chroma of 10, in full
    // above 30, and by a smooth step between. At 20 both t and s are 0.5, so a is multiplied by (1
    // + b) / 2.
    if (w > 30) {
        a *= b;
    } else if (w > 10) {
        const double t = (w - 10) / 20;
        const double s = 3 * t * t - 2 * t * t * t;
        a *= (1 - s) + s * b;
    }
    // Small chroma differences pass almost unchanged and large ones approach a times the
    // difference: with a 0.5, a difference of 8 becomes 8 * 6 / 10 = 4.8. The divisor is at least
    // 2.
    const double chroma = dC * (a * dC + 2) / (dC + 2);
    SetTriple(out, Sign(l2 > l1, d), Sign(c2 > c1, chroma), Sign(p.x[1] * q.x[2] > q.x[1] * p.x[2], hue));
}

// Parameters of the chroma weighting in Rendering. w1 falls from q1 for neutrals to q0 for vivid
// colours; w2 falls from 1 towards q2 as the lightness leaves 100, at a rate set by the negative
// q3; q4 sets how large a chroma difference must be before these weights take hold.
struct RenderingWeights
{
    double q0;
    double q1;
    double q2;
    double q3;
    double q4;
};

constexpr RenderingWeights kPerceptualWeights = {0.25, 0.65, 0.0, -0.0003, 2.0};
constexpr RenderingWeights kSaturationWeights = {0.5, 1.0, 0.25, -0.0004, 6.0};

void Rendering(HLVector& out, const Triple& p, const Triple& q, const RenderingWeights& w)
{
    const LcsTerms t = LcsSplit(p, q);
    const double c1Square = t.c1 * t.c1;
    const double c2Square = t.c2 * t.c2;
    const double cMin = std::fmin(t.c1, t.c2);
    // The more colourful colour dominates the mean lightness: chromas 3 and 0 weigh 10 to 1, so
    // lightness 60 and 49 give 59. The added ones keep the divisor at 2 or more for two neutrals.
    const double lm = ((1 + c1Square) * p.x[0] + (1 + c2Square) * q.x[0]) / (2 + c1Square + c2Square);
    const double w1 = w.q0 + (w.q1 - w.q0) * std::exp(-0.0005 * cMin * cMin);
    const double w2 = w.q2 + (1 - w.q2) * std::exp(w.q3 * (100 - lm) * (100 - lm) * std::fmin(1.0, (lm + cMin) / 100));
    const double x = t.chroma;
    // Tends to x for small differences and to w1 * w2 * x for large ones. With the product of the
    // weights 0.5 and q4 = 2, a difference of 2 becomes 1.5.
    const double chroma = x * (w1 * w2 * x + w.q4) / (x + w.q4);
    SetTriple(out, t.dL, Sign(t.chromaNegative, chroma), Sign(t.hueNegative, t.hue));
}

// CIELAB of XYZ after X -> fx X - fz Z in the colour and in the white.
HLVector ModifiedLab(const HLVector& xyz, const HLVector& white, double fx, double fz)
{
    // Colour and white must get the same change of X; otherwise the white itself would no longer
    // come out neutral in Lab.
    HLVector colour(3, HLColorTypes::kXYZ, fx * xyz.Get(0) - fz * xyz.Get(2), xyz.Get(1), xyz.Get(2));
    HLVector modifiedWhite(3, HLColorTypes::kXYZ, fx * white.Get(0) - fz * white.Get(2), white.Get(1), white.Get(2));
    return HLXYZToLab(colour, modifiedWhite);
}

void Subtract(HLVector& out, const HLVector& a, const HLVector& b)
{
    out = a - b;
}

// The Lab difference of two spectra under daylight 6500 K minus that under tungsten 2850 K.
void Metamerism(HLVector& out, const HLVector& a, const HLVector& b)
{
    HLDefaultColorTrafo daylight(HLColorTypes::kRefl, HLColorTypes::kLab);
    HLDefaultColorTrafo tungsten(HLColorTypes::kRefl, HLColorTypes::kLab);
    // The two transforms differ only in their light, and each needs its white spectrum before its
    // first conversion.
    daylight.SetWhiteSpectrum(HLDaylight6500Spectrum(), 0);
    tungsten.SetWhiteSpectrum(HLBlackbody2850Spectrum(), 0);
    // A pair that differs by the same amount under both lights gives zero, however large that
    // difference is.
    out = (daylight.ConvertTo(HLColorTypes::kLab, a) - daylight.ConvertTo(HLColorTypes::kLab, b)) -
          (tungsten.ConvertTo(HLColorTypes::kLab, a) - tungsten.ConvertTo(HLColorTypes::kLab, b));
}

}  // namespace HLColorDifferenceLocal

HLColorType HLColorDifference::GetColorType(HLColorType defaultType) const
{
    // Auto and raw hold the first two codes and have no working type of their own, so the caller's
    // type stands for them and for unknown codes.
    if (!HLColorDifferenceLocal::Known(method_) || method_ <= kDeltaRaw)
        return defaultType;
    return HLColorDifferenceLocal::kMethods[method_].type;
}

HLVector& HLColorDifference::Difference(HLVector& out, const HLVector& first, const HLVector& second) const
{
    namespace L = HLColorDifferenceLocal;
    using L::Triple;
    if (!L::Known(method_))
        HLRaise(ArgErr, nullptr, kSource, 220);
    int32_t method = method_;
    if (method == kDeltaAuto) {
        // Only the first colour's type is looked at; the second is converted to Lab further down
        // if it has another type.
        if (HLIsCIEColorType(first.GetColorType())) {
            method = kDeltaE76;
        } else {
            // The colour with fewer channels takes the other's type; on a tie the second does.
            HLVector scratch;
            if (first.GetDim() < second.GetDim())
                L::Subtract(out, L::InType(first, second.GetColorType(), scratch), second);
            else
                L::Subtract(out, first, L::InType(second, first.GetColorType(), scratch));
            return out;
        }
    }
    // Has to leave before the conversion below, because the table gives raw no type to convert to.
    // The channels are subtracted as they stand.
    if (method == kDeltaRaw) {
        L::Subtract(out, first, second);
        return out;
    }
    HLVector scratch1;
    HLVector scratch2;
    const HLVector& a = L::WorkingColour(first, method, scratch1);
    const HLVector& b = L::WorkingColour(second, method, scratch2);
    switch (method) {
    case kDeltaE76:
    case kDeltaLuv:
    case kDeltaJab:
    case kDeltaXYZ:
    case kDeltaLcs:
    case kDeltaRGB:
        L::Subtract(out, a, b);
        break;
    case kDeltaLCh:
    case kDeltaLC:
    case kDeltaLh:
    case kDeltaL:
    case kDeltaC:
    case kDeltaH: {
        double dL;
        double dC;
        double dH;
        L::LabSplit(Triple(a), Triple(b), dL, dC, dH);
        // Dropping components here is what narrows the distance: for Delta-L, two colours of equal
        // lightness have distance 0 whatever their hues.
        if (method == kDeltaLCh)
            L::SetTriple(out, dL, dC, dH);
        else if (method == kDeltaLC)
            out = HLVector(2, 0, dL, dC);
        else if (method == kDeltaLh)
            out = HLVector(2, 0, dL, dH);
        else
            out = HLVector(1, 0, method == kDeltaL ? dL : (method == kDeltaC ? dC : dH));
        break;
    }
    case kDeltaab:
        out = HLVector(2, 0, a.Get(1) - b.Get(1), a.Get(2) - b.Get(2));
        break;
    case kDeltaJCh: {
        const HLVector jab1 = HLJChToJab(a);
        const HLVector jab2 = HLJChToJab(b);
        const double dJ = a.Get(0) - b.Get(0);
        const double dC = a.Get(1) - b.Get(1);
        // The hue part is what remains of the squared Jab distance after lightness and chroma. Hue
        // angles are never subtracted, so there is no wrap at the full circle to handle.
        const double dH = std::sqrt(std::fabs(jab1.SquareDistance(jab2) - dJ * dJ - dC * dC));
        L::SetTriple(out, dJ, dC, L::Sign(jab1.Get(1) * jab2.Get(2) > jab2.Get(1) * jab1.Get(2), dH));
        break;
    }
    case kDeltaE94:
        L::CIE94(out, Triple(a), Triple(b));
        break;
    case kDeltaE2000:
        L::CIEDE2000(out, Triple(a), Triple(b));
        break;
    case kDeltaEDIN99:
    case kDeltaEDIN99d: {
        // Each colour is first carried into the DIN99 space, where the unweighted split already is
        // the method's distance.
        const HLVector d1 = method == kDeltaEDIN99 ? HLLabToDIN99(a) : HLXYZToDIN99d(a, HLMakeD50White());
        const HLVector d2 = method == kDeltaEDIN99 ? HLLabToDIN99(b) : HLXYZToDIN99d(b, HLMakeD50White());
        double dL;
        double dC;
        double dH;
        L::LabSplit(Triple(d1), Triple(d2), dL, dC, dH);
        L::SetTriple(out, dL, dC, dH);
        break;
    }
    case kDeltaE94Kuehni: {
        const HLVector white = HLMakeD50White();
        L::CIE94(out, Triple(L::ModifiedLab(a, white, 1.06, 0.1)), Triple(L::ModifiedLab(b, white, 1.06, 0.1)));
        break;
    }
    case kDeltaLcsh:
    case kDeltaTest: {
        const L::LcsTerms t = L::LcsSplit(Triple(a), Triple(b));
        L::SetTriple(out, t.dL, L::Sign(t.chromaNegative, t.chroma), L::Sign(t.hueNegative, t.hue));
        break;
    }
    case kDeltaOOGv1:
        L::OutOfGamut(out, L::ScaledLcs(a), L::ScaledLcs(b));
        break;
    case kDeltaPerceptual:
    // Both methods share one set of weights and so give the same result.
    case kDeltaColorimetric:
        L::Rendering(out, L::ScaledLcs(a), L::ScaledLcs(b), L::kPerceptualWeights);
        break;
    case kDeltaSaturation:
        L::Rendering(out, L::ScaledLcs(a), L::ScaledLcs(b), L::kSaturationWeights);
        break;
    case kDeltaDensity: {
        const HLVector& d1 = a;
        const HLVector& d2 = b;
        double r[4];
        // Densities are compared as the light fractions they stand for: 1 against 2 gives 0.1 -
        // 0.01 = 0.09, so equal density steps count less in dark areas.
        for (int32_t i = 0; i < 4; ++i)
            r[i] = std::pow(10.0, -d1.Get(i)) - std::pow(10.0, -d2.Get(i));
        out = HLVector(4, 0, r[0], r[1], r[2], r[3]);
        break;
    }
    case kDeltaCMC11:
    case kDeltaCMC21:
        // The lightness tolerance of 2 halves the lightness part against the 1:1 method; chroma
        // and hue are treated alike in both.
        L::CMC(out, Triple(a), Triple(b), method == kDeltaCMC11 ? 1.0 : 2.0, 1.0);
        break;
    case kDeltaSort: {
        const HLVector d = a - b;
        // Adds the spread of the channel differences to their length, so a shift shared by all
        // channels counts less than an uneven one: (3, 0, -4) gives 5 + 3 + 4 = 12.
        out = HLVector(1, 0, d.Norm() + d.Max() - d.Min());
        break;
    }
    case kDeltaMetamerism:
        L::Metamerism(out, a, b);
        break;
    case kDeltaLabWeighted: {
        const double da = a.Get(1) - b.Get(1);
        const double db = a.Get(2) - b.Get(2);
        // The factor keeps the sign, leaves a difference of 1 as it is, enlarges greater ones and
        // shrinks smaller ones: 3 becomes 6 and 0.2 becomes 0.12.
        L::SetTriple(out, a.Get(0) - b.Get(0), da * (1 + std::fabs(da)) / 2, db * (1 + std::fabs(db)) / 2);
        break;
    }
    case kDeltaISO20654: {
        const HLVector white = HLMakeD50White();
        double v[3];
        // Puts each of X, Y and Z on the lightness scale relative to its own white value. The
        // constant offset of that scale cancels in the difference and is left out.
        for (int32_t i = 0; i < 3; ++i)
            v[i] = 116 * (HLLabFunction(a.Get(i) / white.Get(i)) - HLLabFunction(b.Get(i) / white.Get(i)));
        L::SetTriple(out, v[0], v[1], v[2]);
        break;
    }
    default:
        HLRaise(ArgErr, nullptr, kSource, 220);
    }
    return out;
}

double HLColorDifference::Distance(const HLVector& first, const HLVector& second) const
{
    HLVector difference;
    return Reduce(Difference(difference, first, second));
}

double HLColorDifference::Reduce(const HLVector& difference) const
{
    // The density method reports its worst channel, not the length over all four, and an empty
    // vector gives 0. The choice follows method_, so the vector must come from the same method.
    if (method_ == kDeltaDensity)
        return difference.GetDim() > 0 ? std::fabs(difference.MaxAbs()) : 0.0;
    return difference.Norm();
}

HLMatrix& HLColorDifference::DifferenceMatrix(HLMatrix& out, const HLMatrix& first, const HLMatrix& second) const
{
    const int32_t n = first.GetWidth();
    HLVector d;
    // The method decides how many rows the result has, so the first column is computed ahead to
    // size the output. Both matrices therefore need at least one column, and second as many as
    // first.
    Difference(d, first.GetCol(0), second.GetCol(0));
    out.AssignVector(d);
    out.SetSize(out.GetHeight(), n);
    for (int32_t i = 1; i < n; ++i)
        out.SetCol(i, Difference(d, first.GetCol(i), second.GetCol(i)));
    return out;
}

HLVector& HLColorDifference::Distances(HLVector& out, const HLMatrix& first, const HLMatrix& second) const
{
    const int32_t n = first.GetWidth() > 0 ? first.GetWidth() : 0;
    // Results are gathered here and assigned at the end, so out changes only once all distances
    // are known. A first matrix without columns gives a vector of length 0.
    HLVector result(n);
    for (int32_t i = 0; i < n; ++i)
        result[i] = Distance(first.GetCol(i), second.GetCol(i));
    out = result;
    return out;
}

const char* HLColorDifferenceMethodName(int32_t method)
{
    if (method == kDeltaUndefined)
        return "Undefined";
    return HLColorDifferenceLocal::Known(method) ? HLColorDifferenceLocal::kMethods[method].name : "Unknown";
}

const char* HLColorDifferenceMethodShortName(int32_t method)
{
    return HLColorDifferenceLocal::Known(method) ? HLColorDifferenceLocal::kMethods[method].shortName : "Delta";
}

int32_t HLColorDifferenceMethodFromName(const char* name)
{
    namespace L = HLColorDifferenceLocal;
    if (!name)
        return kDeltaUndefined;
    // Full names are tried over the whole table before any short name. The first row wins, so
    // "Delta", the short name of two methods, gives auto.
    for (int32_t i = 0; i < kDeltaMethodCount; ++i)
        if (std::strcmp(name, L::kMethods[i].name) == 0)
            return i;
    for (int32_t i = 0; i < kDeltaMethodCount; ++i)
        if (std::strcmp(name, L::kMethods[i].shortName) == 0)
            return i;
    // A decimal number in the C locale: blanks, a sign, digits; whatever follows is ignored.
    const char* s = name;
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\v' || *s == '\f' || *s == '\r')
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    int64_t value = 0;
    // Digits are consumed but no longer added once the value reaches 1000, so a long number cannot
    // overflow: 1234567 stops at 1234 and is then refused as out of range.
    for (; *s >= '0' && *s <= '9'; ++s)
        if (value < 1000)
            value = value * 10 + (*s - '0');
    if (negative)
        value = -value;
    // Zero is left out because a text without digits also ends as 0. "8 abc" gives the method with
    // code 8, DeltaE-2000.
    if (value >= 1 && value < kDeltaMethodCount)
        return static_cast<int32_t>(value);
    if (std::strcmp(name, "Auto") == 0)
        return kDeltaAuto;
    if (std::strcmp(name, "dE2000") == 0)
        return kDeltaE2000;
    if (std::strcmp(name, "CIECAM02") == 0)
        return kDeltaJCh;
    if (std::strcmp(name, "Perceptual") == 0)
        return kDeltaPerceptual;
    return kDeltaUndefined;
}

HLVector HLLabToDIN99(const HLVector& lab)
{
    const double angle = 0.2792526803190927;  // 16 degrees
    const double l = lab.Get(0);
    const double a = lab.Get(1);
    const double b = lab.Get(2);
    const double e = a * std::cos(angle) + b * std::sin(angle);
    const double f = 0.7 * (b * std::cos(angle) - a * std::sin(angle));
    const double g = 0.045 * std::sqrt(e * e + f * f);
    // log(1 + g) / g tends to 1 as g goes to 0, so neutrals take that limit and avoid 0 / 0.
    // Scaling e and f by the same k compresses the chroma without turning the hue.
    const double k = g > 0 ? std::log(1 + g) / g : 1.0;
    // L = 100 gives 105.51 * ln 2.58, about 100. A lightness of zero or below bypasses the
    // logarithm and is returned unchanged.
    return HLVector(3, 0, l > 0 ? 105.51 * std::log(1 + 0.0158 * l) : l, k * e, k * f);
}

HLVector HLXYZToDIN99d(const HLVector& xyz, const HLVector& white)
{
    const double angle = 0.8726646259971648;  // 50 degrees
    const HLVector lab = HLColorDifferenceLocal::ModifiedLab(xyz, white, 1.12, 0.12);
    const double l = lab.Get(0);
    const double a = lab.Get(1);
    const double b = lab.Get(2);
    const double e = a * std::cos(angle) + b * std::sin(angle);
    const double f = 1.14 * (b * std::cos(angle) - a * std::sin(angle));
    // Compresses the chroma logarithmically: a length of 50 gives 22.5 * ln 4, about 31.2, and a
    // neutral gives 0, which makes its hue angle irrelevant.
    const double c = 22.5 * std::log(1 + 0.06 * std::sqrt(e * e + f * f));
    // Adding the angle turns the hue back by the rotation applied to e and f, which served only to
    // stretch f along the tilted axis.
    const double h = std::atan2(f, e) + angle;
    // 100 / ln 1.36 maps L = 100 to 100.
    const double lightness = l > 0 ? (100 / std::log(1.36)) * std::log(1 + 0.0036 * l) : l;
    return HLVector(3, 0, lightness, c * std::cos(h), c * std::sin(h));
}
