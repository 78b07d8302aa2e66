/*
 * Converts XYZ to lightness, chroma and hue and back under one white and one set of viewing
 * conditions. The constructor stores the parameters and Prepare derives the factors that both
 * directions read. Forward, a colour is adapted in CAT02 space, taken to cone space, compressed
 * and turned into opponent signals; the way back undoes these steps in reverse order. The free
 * functions at the end build a conditions object for a single colour.
 */
#include "HLColor/HLCAM02Conditions.h"

#include <cmath>

#include "HLColor/HLColors.h"

namespace HLCAM02ConditionsLocal {

constexpr double kPi = 3.141592653589793;
constexpr double kDegree = kPi / 180;

// Drops any channels beyond the third, so that the vector fits the 3x3 matrices.
HLVector FirstThree(const HLVector& v)
{
    return HLVector(3, v.GetColorType(), v.Get(0), v.Get(1), v.Get(2));
}

HLMatrix Matrix3(double a, double b, double c, double d, double e, double f, double g, double h, double i)
{
    HLMatrix m;
    m.SetValues(3, 3, a, b, c, d, e, f, g, h, i);
    return m;
}

double ConditionOrDefault(const HLVector& conditions, int32_t index, double fallback)
{
    // An empty vector thus gives the fallback for every parameter, while a value that is present
    // is used even if it is 0.
    return index < conditions.GetDim() ? conditions.Get(index) : fallback;
}

}  // namespace HLCAM02ConditionsLocal

HLMatrix HLCAT02Matrix()
{
    // Each row sums to 1, so a colour with X = Y = Z gets three equal responses.
    return HLCAM02ConditionsLocal::Matrix3(0.7328, 0.4296, -0.1624, -0.7036, 1.6975, 0.0061, 0.0030, 0.0136,
                                           0.9834);
}

HLMatrix HLHPEFromCAT02Matrix()
{
    return HLCAM02ConditionsLocal::Matrix3(0.7409792, 0.218025, 0.0410058, 0.2853532, 0.6242014, 0.0904454,
                                           -0.009628, -0.005698, 1.015326);
}

double HLCAM02ComputeFL(double la)
{
    // LA 4 gives k = 1/21, a negligible k4 and FL of about 0.1 * cbrt(20) = 0.271. LA 0 gives FL
    // 0, so the way back, which divides by FL, needs a positive LA.
    const double k = 1 / (5 * la + 1);
    const double k4 = k * k * k * k;
    return 0.2 * k4 * (5 * la) + 0.1 * (1 - k4) * (1 - k4) * std::cbrt(5 * la);
}

// The inverses are built from members initialised just before them, so mCAT02 and mH must stay
// declared ahead of their inverses.
HLCAM02Conditions::HLCAM02Conditions(const HLVector& white_, double la, double yb, double f, double c_, double nc)
    : mCAT02(HLCAT02Matrix()),
      mCAT02Inverse(Inverse(mCAT02)),
      mH(HLHPEFromCAT02Matrix()),
      mHInverse(Inverse(mH)),
      white(HLCAM02ConditionsLocal::FirstThree(white_)),
      LA(la),
      Yb(yb),
      F(f),
      c(c_),
      Nc(nc)
{
    Prepare();
}

HLCAM02Conditions::HLCAM02Conditions(const HLVector& white_, const HLVector& conditions)
    : HLCAM02Conditions(white_, HLCAM02ConditionsLocal::ConditionOrDefault(conditions, 0, kDefaultLA),
                        HLCAM02ConditionsLocal::ConditionOrDefault(conditions, 1, kDefaultYb),
                        HLCAM02ConditionsLocal::ConditionOrDefault(conditions, 2, kDefaultF),
                        HLCAM02ConditionsLocal::ConditionOrDefault(conditions, 3, kDefaultC),
                        HLCAM02ConditionsLocal::ConditionOrDefault(conditions, 4, kDefaultNc))
{
}

// Has to run again after a change to white, LA, Yb or F, since n, z, FL, Nbb, Ncb, D and Aw are
// stored. With Yb 20 and a white of Y 100, n is 0.2, z is 1.927 and Nbb is about 1.0. White Y and
// Yb must be positive.
void HLCAM02Conditions::Prepare()
{
    const double yw = white.Get(1);
    n = Yb / yw;
    z = 1.48 + std::sqrt(n);
    FL = HLCAM02ComputeFL(LA);
    Nbb = Ncb = 0.725 * std::pow(1 / n, 0.2);
    // Not limited to 0..1: the conditions are taken as given.
    D = F * (1 - (1 / 3.6) * std::exp((-LA - 42) / 92));
    // Comes last because the white's responses already depend on FL, D and Nbb.
    Aw = ComputeAw();
}

void HLCAM02Conditions::AdaptationFactors(double factors[3]) const
{
    const HLVector rgbw = mCAT02 * white;
    const double yw = white.Get(1);
    for (int32_t i = 0; i < 3; ++i)
        factors[i] = yw * D / rgbw.GetUnchecked(i) + 1 - D;
}

void HLCAM02Conditions::Responses(const HLVector& xyz, double out[3]) const
{
    HLVector rgb = mCAT02 * HLCAM02ConditionsLocal::FirstThree(xyz);
    double factors[3];
    AdaptationFactors(factors);
    for (int32_t i = 0; i < 3; ++i)
        rgb[i] *= factors[i];
    const HLVector p = mH * rgb;
    for (int32_t i = 0; i < 3; ++i)
        out[i] = Compress(p.Get(i));
}

double HLCAM02Conditions::ComputeAw() const
{
    double r[3];
    Responses(white, r);
    // Compress adds 0.1 to each response, and 0.305 = (2 + 1 + 0.05) * 0.1 takes that share out
    // again, so black has A = 0.
    return (2 * r[0] + r[1] + 0.05 * r[2] - 0.305) * Nbb;
}

double HLCAM02Conditions::Compress(double x) const
{
    // A negative base would make pow return NaN. Both branches give 0.1 at x = 0, so the curve has
    // no jump.
    if (x <= 0)
        return 0.1 + x * 4 * FL / 27.13;
    const double t = std::pow(FL * x / 100, 0.42);
    return 400 * t / (t + 27.13) + 0.1;
}

double HLCAM02Conditions::Decompress(double y) const
{
    if (y <= 0.1)
        return (y - 0.1) * 27.13 / (4 * FL);
    const double d = std::fabs(y - 0.1);
    // The exponent is 1 / 0.42. The power branch of Compress stays below 400.1, which keeps 400 -
    // d positive for its results.
    return (100 / FL) * std::pow(27.13 * d / (400 - d), 2.380952380952381);
}

HLVector HLCAM02Conditions::XYZToJCh(const HLVector& xyz) const
{
    using HLCAM02ConditionsLocal::kDegree;
    double r[3];
    Responses(xyz, r);
    const double ra = r[0], ga = r[1], ba = r[2];

    const double a = ra - 12 * ga / 11 + ba / 11;
    const double b = (ra + ga - 2 * ba) / 9;
    // A neutral with a = b = 0 gets hue 0, and negative angles are moved into 0..360.
    double h = std::atan2(b, a) / kDegree;
    if (h < 0)
        h += 360;

    const double A = (2 * ra + ga + 0.05 * ba - 0.305) * Nbb;
    // The white has A = Aw and so J = 100. Non-positive A goes linearly, as pow cannot take a
    // negative ratio to a fractional power.
    const double J = A > 0 ? 100 * std::pow(A / Aw, c * z) : 100 * A / Aw;

    const double et = (std::cos(h * kDegree + 2) + 3.8) / 4;
    const double t = (3846.153846153846 * Nc * Ncb * et * std::sqrt(a * a + b * b)) / (ra + ga + 1.05 * ba);
    const double k = std::pow(1.64 - std::pow(0.29, n), 0.73);
    double C = t > 0 ? std::pow(t, 0.9) * k : -t * k;
    // The substitute 0.1 for non-positive J must match the one in JChToXYZ, where it is divided
    // out again.
    C *= J > 0 ? std::sqrt(J / 100) : 0.1;
    return HLVector(3, HLColorTypes::kJCh, J, C, h);
}

HLVector HLCAM02Conditions::JChToXYZ(const HLVector& jch) const
{
    using HLCAM02ConditionsLocal::kDegree;
    const double J = jch.Get(0), C = jch.Get(1), h = jch.Get(2);
    const double A = J > 0 ? Aw * std::pow(J / 100, 1 / (c * z)) : Aw * J / 100;
    const double k = std::pow(1.64 - std::pow(0.29, n), 0.73);
    double t = (C / k) / (J > 0 ? std::sqrt(J / 100) : 0.1);
    if (t > 0)
        t = std::pow(t, 1.1111111111111112);

    const double et = (std::cos(h * kDegree + 2) + 3.8) / 4;
    // Chroma 0 makes t zero and p1 infinite under IEEE arithmetic; the divisions below then give a
    // = b = 0, a neutral.
    const double p1 = et * (3846.153846153846 * Nc * Ncb) / t;
    const double p2 = A / Nbb + 0.305;
    const double s = std::sin(h * kDegree), co = std::cos(h * kDegree);
    double a, b;
    // Divides by the larger of sine and cosine, which is at least 0.707 in size, so hues near 0,
    // 90, 180 and 270 degrees do not blow up.
    if (std::fabs(co) <= std::fabs(s)) {
        b = p2 * 3.05 * (20.0 / 61) /
            (p1 / s + (co / s) * (11.0 / 23) - 0.01924447612259444 + 4.714896650035638);
        a = (co / s) * b;
    } else {
        a = p2 * 3.05 * (20.0 / 61) / (p1 / co + 11.0 / 23 + (s / co) * 4.695652173913043903);
        b = (s / co) * a;
    }

    double responses[3];
    HLCAM02InverseOpponent(A, a, b, Nbb, responses);
    HLVector p(3, 0, Decompress(responses[0]), Decompress(responses[1]), Decompress(responses[2]));
    HLVector rgb = mHInverse * p;
    double factors[3];
    AdaptationFactors(factors);
    for (int32_t i = 0; i < 3; ++i)
        rgb[i] /= factors[i];
    HLVector xyz = mCAT02Inverse * rgb;
    xyz.SetColorType(HLColorTypes::kXYZ);
    return xyz;
}

void HLCAM02InverseOpponent(double A, double a, double b, double nbb, double out[3])
{
    // Rebuilds 2 R'a + G'a + 0.05 B'a and scales it by about 1/3.05. With A = a = b = 0 each
    // response is about 0.1, which Decompress takes back to about zero.
    const double q = (A / nbb + 0.305) * 0.32787;
    out[0] = q + 0.32145 * a + 0.20527 * b;
    out[1] = q - 0.63507 * a - 0.18603 * b;
    out[2] = q - 0.15681 * a - 4.49038 * b;
}

HLVector HLXYZToJCh(const HLVector& xyz, const HLVector& white, const HLVector& conditions)
{
    // Each call inverts two matrices; for many colours under the same conditions, one
    // HLCAM02Conditions object can be kept.
    return HLCAM02Conditions(white, conditions).XYZToJCh(xyz);
}

HLVector HLJChToXYZ(const HLVector& jch, const HLVector& white, const HLVector& conditions)
{
    return HLCAM02Conditions(white, conditions).JChToXYZ(jch);
}
