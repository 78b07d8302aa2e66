/*
 * Converts colours between XYZ and the Lcs space relative to a white. The constructor prepares the
 * matrices, their inverses and the hue corrections; SetWhite derives the white's cone and opponent
 * values, which both directions read. The way to Lcs runs adaptation, response, opponent matrix,
 * chroma compression, s narrowing and hue correction, and the way back undoes these steps in
 * exactly the opposite order. A change to one step therefore needs the matching change in its
 * inverse.
 */
#include "HLColor/HLLcsModel.h"

#include <cmath>

#include "HLCore/HLError.h"
#include "HLColor/HLCAM02Conditions.h"
#include "HLColor/HLColors.h"

namespace HLLcsModelLocal {

constexpr const char* kSource = "Source/HLColor/HLCIETools";
// The compression never reaches a chroma of 2 C0; a larger one is expanded as this much below it.
constexpr double kExpandableMargin = 0.001;

HLVector FirstThree(const HLVector& v)
{
    return HLVector(3, v.GetColorType(), v.Get(0), v.Get(1), v.Get(2));
}

}  // namespace HLLcsModelLocal

double HLLcsLightness(double x)
{
    // Both branches meet at 0.08, and a negative x takes the straight line. For x = 0.18 the
    // result is 1.16 * 0.5646 - 0.16 = 0.495.
    if (x <= 0.008856451679)
        return 9.032962962962962 * x;
    return 1.16 * std::cbrt(x) - 0.16;
}

double HLLcsLightnessInverse(double y)
{
    if (y <= 0.08)
        return 0.1107056459879454 * y;
    const double t = (y + 0.16) / 1.16;
    return t * t * t;
}

HLLcsModel::HLLcsModel(const HLVector& white)
    : m1_(HLCAT02Matrix()), m2_(HLHPEFromCAT02Matrix())
{
    // The second and third rows sum to 0, so three equal responses give c = s = 0. The first row
    // sums to 1.75, a factor that dividing by the white's own value removes from L.
    o_.SetValues(3, 3, 0.7, 1.0, 0.05, 1.0, -12.0 / 11, 1.0 / 11, 1.0 / 9, 1.0 / 9, -2.0 / 9);
    struct Reference {
        double a, b, angle;
    };
    // In the (c, s) plane: blue, red, yellow-green and the blue-violet axis.
    static constexpr Reference kReferences[] = {{-66, -20, -14}, {100, -23, -16}, {-23, 83, 8}, {0, -100, 10}};
    for (const Reference& r : kReferences)
        hueCorrections_.Add(HLObjectPtr<HLHueCorrectionTrafo>(new HLHueCorrectionTrafo(r.a, r.b, r.angle, false), true));
    m1Inverse_ = Inverse(m1_);
    m2Inverse_ = Inverse(m2_);
    oInverse_ = Inverse(o_);
    // Has to come last, since it multiplies with m1_, m2_ and o_.
    SetWhite(white);
}

HLLcsModel::~HLLcsModel() = default;

void HLLcsModel::SetWhite(const HLVector& white)
{
    const HLVector w = HLLcsModelLocal::FirstThree(white);
    if (VectorEqual(w, white_))
        return;
    const double yw = w.Get(1);
    HLVector cones = m1_ * w;
    const HLVector p = m2_ * HLVector(3, 0, yw, yw, yw);
    HLVector v(3, 0);
    for (int32_t i = 0; i < 3; ++i)
        v[i] = HLLcsLightness(p.Get(i) * 0.01);
    whiteOpponents_ = o_ * v;
    whiteCones_ = cones;
    white_ = w;
}

void HLLcsModel::CompressChroma(double& c, double& s) const
{
    const double k = c * c + s * s;
    if (k > c0Square_) {
        // A chroma r becomes 2 C0 - C0 * C0 / r: 200 turns into 200 - 50 = 150. At r = C0 both
        // value and slope match the untouched range, so the transition leaves no edge.
        const double f = std::fabs(2 * c0_ / std::sqrt(k)) - c0Square_ / k;
        c *= f;
        s *= f;
    }
}

void HLLcsModel::ExpandChroma(double& c, double& s) const
{
    double k = c * c + s * s;
    if (k >= 4 * c0Square_) {
        const double limit = 2 * c0_ - HLLcsModelLocal::kExpandableMargin;
        // No compressed colour lies there; the farthest expandable chroma stands for it.
        const double f = limit / std::sqrt(k);
        c *= f;
        s *= f;
        k = c * c + s * s;
    }
    if (k > c0Square_) {
        // The compression solved for r: 150 gives the factor 10000 / (30000 - 22500) = 1.333,
        // which is 200 again. The cut above keeps this divisor positive.
        const double f = c0Square_ / (std::fabs(2 * c0_ * std::sqrt(k)) - k);
        c *= f;
        s *= f;
    }
}

void HLLcsModel::NarrowS(double c, double& s) const
{
    // c is left alone, so WidenS finds the same divisor again; for c = 100 it is 1 + 0.8 * 0.8 =
    // 1.64.
    if (c > 0)
        s /= 1 + (k_ * c) * (k_ * c);
}

void HLLcsModel::WidenS(double c, double& s) const
{
    if (c > 0)
        s *= 1 + (k_ * c) * (k_ * c);
}

void HLLcsModel::CorrectHues(double& c, double& s) const
{
    for (int32_t i = 0; i < hueCorrections_.GetCount(); ++i)
        hueCorrections_[i]->Correct(c, s);
}

void HLLcsModel::UncorrectHues(double& c, double& s) const
{
    // Last to first: where two wedges overlap only the reverse order undoes the corrections.
    for (int32_t i = hueCorrections_.GetCount() - 1; i >= 0; --i)
        hueCorrections_[i]->Uncorrect(c, s);
}

HLVector HLLcsModel::XYZToLcs(const HLVector& xyz) const
{
    HLVector rgb = m1_ * HLLcsModelLocal::FirstThree(xyz);
    const double yw = white_.Get(1);
    for (int32_t i = 0; i < 3; ++i) {
        const double divisor = whiteCones_.Get(i);
        if (divisor == 0)
            HLRaise(DivZero, nullptr, HLLcsModelLocal::kSource, __LINE__);
        // For the white itself all three values become its Y, so its L comes out as 100.
        rgb[i] = rgb.Get(i) / divisor * yw;
    }
    HLVector v = m2_ * rgb;
    for (int32_t i = 0; i < 3; ++i)
        v[i] = HLLcsLightness(v.Get(i) * 0.01);
    const HLVector opponents = o_ * v;
    const double l = 100 * opponents.Get(0) / whiteOpponents_.Get(0);
    double c = cScale_ * opponents.Get(1);
    double s = sScale_ * opponents.Get(2);
    CompressChroma(c, s);
    NarrowS(c, s);
    // The corrections may change c as well, so they follow the narrowing; undoing them first gives
    // WidenS the c that NarrowS worked with.
    CorrectHues(c, s);
    return HLVector(3, HLColorTypes::kLcs, l, c, s);
}

HLVector HLLcsModel::LcsToXYZ(const HLVector& lcs) const
{
    double c = lcs.Get(1), s = lcs.Get(2);
    UncorrectHues(c, s);
    WidenS(c, s);
    ExpandChroma(c, s);
    const double a = lcs.Get(0) * whiteOpponents_.Get(0) * 0.01;
    HLVector p = oInverse_ * HLVector(3, 0, a, c / cScale_, s / sScale_);
    for (int32_t i = 0; i < 3; ++i)
        p[i] = 100 * HLLcsLightnessInverse(p.Get(i));
    HLVector rgb = m2Inverse_ * p;
    const double yw = white_.Get(1);
    for (int32_t i = 0; i < 3; ++i)
        rgb[i] = rgb.Get(i) / yw * whiteCones_.Get(i);
    HLVector xyz = m1Inverse_ * rgb;
    xyz.SetColorType(HLColorTypes::kXYZ);
    return xyz;
}
