/*
 * Takes an (a, b) pair into a frame where grey is (0, 0) and the reference colour is (1, 0),
 * changes it there and takes it back. DoTrafo converts to the working space held as the type of m_
 * and picks Correct or Uncorrect by inverse_; the windowed class overrides just those two, so
 * DoTrafo and the set-up of the frame serve both. Each Uncorrect solves its Correct algebraically,
 * so the formulas of a pair must change together.
 */
#include "HLColor/HLHueCorrectionTrafo.h"

#include <cmath>

#include "HLColor/HLColorTrafo.h"

namespace HLHueCorrectionTrafoLocal {

constexpr double kRadiansPerDegree = 0.017453292519943295;

HLMatrix Identity2()
{
    HLMatrix m(2, 2, 0);
    m.SetIdentity();
    return m;
}

}  // namespace HLHueCorrectionTrafoLocal

HLHueCorrectionTrafo::HLHueCorrectionTrafo()
    : m_(HLHueCorrectionTrafoLocal::Identity2()), mInverse_(HLHueCorrectionTrafoLocal::Identity2())
{
}

HLHueCorrectionTrafo::HLHueCorrectionTrafo(double a, double b, double angleDegrees, bool inverse)
    : HLHueCorrectionTrafo()
{
    SetUp(a, b, angleDegrees, inverse);
}

HLHueCorrectionTrafo::HLHueCorrectionTrafo(const HLVector& reference, double angleDegrees, bool inverse)
    : HLHueCorrectionTrafo()
{
    SetUpFromColor(reference, angleDegrees, inverse);
}

HLHueCorrectionTrafo::~HLHueCorrectionTrafo() = default;

HLColorType HLHueCorrectionTrafo::GetSrcType() const
{
    return 0;
}

HLColorType HLHueCorrectionTrafo::GetDstType(HLColorType) const
{
    return m_.GetColorType();
}

HLVector HLHueCorrectionTrafo::DoTrafo(const HLVector& in)
{
    HLVector out = HLColorConvert(m_.GetColorType(), in);
    double& a = out[1];
    double& b = out[2];
    if (inverse_)
        Uncorrect(a, b);
    else
        Correct(a, b);
    return out;
}

void HLHueCorrectionTrafo::SetUp(double a, double b, double angleDegrees, bool inverse)
{
    // The first column is the reference, so (1, 0) maps onto it; the matrix only turns and scales.
    // For the reference (30, 40) the pair (15, 20) becomes u = 0.5, v = 0.
    HLMatrix m;
    m.SetValues(2, 2, a, -b, b, a);
    // Inverted before any member is assigned, so a singular matrix leaves the old set-up intact.
    HLMatrix mInverse = Inverse(m);
    m_ = m;
    mInverse_ = mInverse;
    angle_ = angleDegrees * HLHueCorrectionTrafoLocal::kRadiansPerDegree;
    inverse_ = inverse ? 1 : 0;
}

void HLHueCorrectionTrafo::SetUpFromColor(const HLVector& reference, double angleDegrees, bool inverse)
{
    SetUp(reference.Get(1), reference.Get(2), angleDegrees, inverse);
    // The type comes after SetUp, which replaces both matrices.
    m_.SetColorType(reference.GetColorType());
    mInverse_.SetColorType(reference.GetColorType());
}

void HLHueCorrectionTrafo::ToReference(double a, double b, double& u, double& v) const
{
    const double* k = mInverse_.GetData();
    u = k[0] * a + k[1] * b;
    v = k[2] * a + k[3] * b;
}

void HLHueCorrectionTrafo::FromReference(double u, double v, double& a, double& b) const
{
    const double* k = m_.GetData();
    a = k[0] * u + k[1] * v;
    b = k[2] * u + k[3] * v;
}

// Works in the wedge of 45 degrees either side of the reference. The shift is zero at grey, at u =
// 1 and on the wedge's edges, so colours outside join on without a step. With 10 degrees (0.1745),
// u = 0.5 and v = 0 give v = 0.5 * 0.1745 * 0.5 = 0.0436.
void HLHueCorrectionTrafo::Correct(double& a, double& b) const
{
    double u, v;
    ToReference(a, b, u, v);
    if (!(u > std::fabs(v)))
        return;
    v += (1 - u) * angle_ * (u - std::fabs(v));
    FromReference(u, v, a, b);
}

void HLHueCorrectionTrafo::Uncorrect(double& a, double& b) const
{
    double u, w;
    ToReference(a, b, u, w);
    if (!(u > std::fabs(w)))
        return;
    // Correct leaves u alone, so its constant part can be subtracted, leaving v * (1 - (1 - u) *
    // angle) for positive v and a plus sign for negative v. The sign of t tells the two apart as
    // long as (1 - u) * angle stays below 1 in size.
    const double t = w - (1 - u) * u * angle_;
    const double v = t >= 0 ? t / (1 - (1 - u) * angle_) : t / (1 + (1 - u) * angle_);
    FromReference(u, v, a, b);
}

HLHueCorrectionExTrafo::HLHueCorrectionExTrafo() = default;

HLHueCorrectionExTrafo::HLHueCorrectionExTrafo(double a, double b, double angleDegrees, double widthDegrees,
                                               bool inverse)
{
    SetUpEx(a, b, angleDegrees, widthDegrees, inverse);
}

HLHueCorrectionExTrafo::HLHueCorrectionExTrafo(const HLVector& reference, double angleDegrees,
                                               double widthDegrees, bool inverse)
{
    SetUpExFromColor(reference, angleDegrees, widthDegrees, inverse);
}

void HLHueCorrectionExTrafo::SetUpEx(double a, double b, double angleDegrees, double widthDegrees, bool inverse)
{
    SetUp(a, b, angleDegrees, inverse);
    // Set last, so a raise in SetUp keeps the old width too.
    width_ = widthDegrees * HLHueCorrectionTrafoLocal::kRadiansPerDegree;
}

void HLHueCorrectionExTrafo::SetUpExFromColor(const HLVector& reference, double angleDegrees, double widthDegrees,
                                              bool inverse)
{
    SetUpFromColor(reference, angleDegrees, inverse);
    width_ = widthDegrees * HLHueCorrectionTrafoLocal::kRadiansPerDegree;
}

void HLHueCorrectionExTrafo::Rotate(double u, double v, double t, double& a, double& b) const
{
    const double c = std::cos(t), s = std::sin(t);
    FromReference(u * c - v * s, u * s + v * c, a, b);
}

bool HLHueCorrectionExTrafo::InWindow(double a, double b, Polar& p) const
{
    ToReference(a, b, p.u, p.v);
    if (!(p.u > 0 && p.u < 1))
        return false;
    p.r = std::sqrt(p.u * p.u + p.v * p.v);
    if (!(p.r < 1))
        return false;
    p.phi = std::atan2(p.v, p.u);
    // The strict comparison rejects everything when the width is 0, so neither caller divides by
    // it.
    return std::fabs(p.phi) < width_;
}

void HLHueCorrectionExTrafo::Correct(double& a, double& b) const
{
    Polar p;
    if (!InWindow(a, b, p))
        return;
    // Rotation keeps r. At 10 degrees, width 30, r = 0.5 and a hue 15 off, the turn is 0.5 * 0.5 *
    // 10 = 2.5 degrees.
    const double t = (1 - std::fabs(p.phi / width_)) * (1 - p.r) * angle_;
    Rotate(p.u, p.v, t, a, b);
}

void HLHueCorrectionExTrafo::Uncorrect(double& a, double& b) const
{
    Polar p;
    if (!InWindow(a, b, p))
        return;
    const double l = (1 - p.r) * angle_;
    const double q = l / width_;
    // Solves the turned hue for the old one and rotates by the difference: 17.5 degrees with l = 5
    // and q = 1/6 gives 12.5 / (5/6) = 15, so t = -2.5. This needs q below 1 in size.
    const double t = p.phi - l >= 0 ? (p.phi - l) / (1 - q) - p.phi : (p.phi - l) / (1 + q) - p.phi;
    Rotate(p.u, p.v, t, a, b);
}
