/*
 * Converts colours among the CIE spaces, appearance coordinates, densities and spectra. The free
 * functions each do one direct conversion, and HLCIETrafo chains them: ConvertTo calls Step until
 * the colour carries the target type, with XYZ as the hub between the colorimetric families. White
 * spectrum, white point, spectral weights and viewing conditions are held by the object and steer
 * the steps. HLCIEConvert and HLCIEConvertMatrix use one shared instance that is built on first
 * use.
 */
#include "HLColor/HLCIETrafo.h"

#include <cmath>
#include <memory>
#include <typeinfo>

#include "HLColor/HLCAM02Conditions.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLDensity.h"
#include "HLColor/HLLazyTable.h"
#include "HLColor/HLLcsModel.h"
#include "HLColor/HLSpectra.h"
#include "HLColor/HLXYZ2Emission.h"
#include "HLCore/HLError.h"
#include "HLTools/HLThreads.h"

namespace HLCIETrafoLocal {

constexpr const char* kSource = "Source/HLColor/HLCIETrafo";
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;
// (6/29)^3 and its slope; the tests are strict so the break point takes the linear branch.
constexpr double kEpsilon = 0.008856451679;
// This slope is 841/108 and kInverseSlope its reciprocal 108/841; kInverseBreak is 6/29, the value
// of F at kEpsilon. The four constants have to change together or the two functions stop being
// inverses.
constexpr double kKappaSlope = 7.787037037037037;
constexpr double kInverseBreak = 0.20689655172413793;
constexpr double kInverseSlope = 0.12841854934601665;

inline double F(double t)
{
    // F(1) = 1 and F(0) = 16/116, which the -16 in the lightness formula turns into L* 0. The
    // straight line avoids the infinite slope of the cube root at zero and also takes negative
    // ratios.
    return t > kEpsilon ? std::cbrt(t) : kKappaSlope * t + 16.0 / 116.0;
}

inline double FInverse(double t)
{
    return t > kInverseBreak ? t * t * t : (t - 16.0 / 116.0) * kInverseSlope;
}

// Chromaticity u', v' of the white.
inline void WhiteUV(const HLVector& white, double& u, double& v)
{
    double xw = white.Get(0), yw = white.Get(1), zw = white.Get(2);
    // A white of all zeros would make this divisor 0, so callers need a real white.
    double d = xw + 15.0 * yw + 3.0 * zw;
    u = 4.0 * xw / d;
    v = 9.0 * yw / d;
}

// With keepExtra the result starts as a copy of the input, so channels beyond the third stay.
HLVector ToPolar(const HLVector& in, HLColorType polar, bool keepExtra)
{
    double l = in.Get(0), a = in.Get(1), b = in.Get(2);
    // atan2 gives -180..180 degrees; a = 0, b = -1 gives -90 and is stored as 270. A neutral gets
    // hue 0.
    double h = std::atan2(b, a) * kDegreesPerRadian;
    if (h < 0)
        h += 360.0;
    double c = std::sqrt(a * a + b * b);
    if (!keepExtra)
        return HLVector(3, polar, l, c, h);
    HLVector out = in;
    out[0] = l;
    out[1] = c;
    out[2] = h;
    out.SetColorType(polar);
    return out;
}

// Takes the hue in degrees and needs no range check, as sine and cosine are periodic. The result
// has three channels, so extra ones that ToPolar kept are lost on the way back.
HLVector ToCartesian(const HLVector& in, HLColorType cartesian)
{
    double l = in.Get(0), c = in.Get(1), h = in.Get(2) * kRadiansPerDegree;
    return HLVector(3, cartesian, l, c * std::cos(h), c * std::sin(h));
}

}  // namespace HLCIETrafoLocal

double HLLabFunction(double t)
{
    return HLCIETrafoLocal::F(t);
}

double HLLabFunctionInverse(double t)
{
    return HLCIETrafoLocal::FInverse(t);
}

double HLLabF(double y)
{
    return 116.0 * HLCIETrafoLocal::F(y / 100.0) - 16.0;
}

double HLLightnessToY(double lightness)
{
    return 100.0 * HLCIETrafoLocal::FInverse((lightness + 16.0) / 116.0);
}

HLVector HLXYZToLab(const HLVector& xyz, const HLVector& white)
{
    using HLCIETrafoLocal::F;
    // A colour proportional to the white has three equal ratios, so a* and b* are 0. Every white
    // channel must be nonzero.
    double fx = F(xyz.Get(0) / white.Get(0));
    double fy = F(xyz.Get(1) / white.Get(1));
    double fz = F(xyz.Get(2) / white.Get(2));
    return HLVector(3, HLColorTypes::kLab, 116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz));
}

HLVector HLLabToXYZ(const HLVector& lab, const HLVector& white)
{
    using HLCIETrafoLocal::FInverse;
    double fy = (lab.Get(0) + 16.0) / 116.0;
    // The factors 0.002 and 0.005 are 1/500 and 1/200, undoing the scales of a* and b*.
    double fx = fy + 0.002 * lab.Get(1);
    double fz = fy - 0.005 * lab.Get(2);
    return HLVector(3, HLColorTypes::kXYZ, white.Get(0) * FInverse(fx), white.Get(1) * FInverse(fy),
                    white.Get(2) * FInverse(fz));
}

HLVector HLXYZToLuv(const HLVector& xyz, const HLVector& white)
{
    double uw, vw;
    HLCIETrafoLocal::WhiteUV(white, uw, vw);
    double x = xyz.Get(0), y = xyz.Get(1), z = xyz.Get(2);
    double l = 116.0 * HLCIETrafoLocal::F(y / white.Get(1)) - 16.0;
    double d = x + 15.0 * y + 3.0 * z;
    double u = 0, v = 0;
    // Near black the chromaticity is a quotient of two tiny numbers, so u* and v* stay 0 while L*
    // is still computed.
    if (d > 0.001) {
        u = 13.0 * l * (4.0 * x / d - uw);
        v = 13.0 * l * (9.0 * y / d - vw);
    }
    return HLVector(3, HLColorTypes::kLuv, l, u, v);
}

HLVector HLLuvToXYZ(const HLVector& luv, const HLVector& white)
{
    double uw, vw;
    HLCIETrafoLocal::WhiteUV(white, uw, vw);
    double l = luv.Get(0), u = luv.Get(1), v = luv.Get(2);
    double y = white.Get(1) * HLCIETrafoLocal::FInverse((l + 16.0) / 116.0);
    double x = 0, k = 0;
    // Both chroma terms are divided by L*, so the darkest colours skip them; L* 0 comes out as
    // black.
    if (l >= 0.01) {
        k = 9.0 * y / (v / (13.0 * l) + vw);  // X + 15 Y + 3 Z
        x = (u / (13.0 * l) + uw) * k / 4.0;
    }
    // Z is what remains of the sum k once X and 15 Y are taken off, divided by its weight 3.
    return HLVector(3, HLColorTypes::kXYZ, x, y, (k - x - 15.0 * y) / 3.0);
}

HLVector HLXYZToYxy(const HLVector& xyz)
{
    double x = xyz.Get(0), y = xyz.Get(1), z = xyz.Get(2);
    double s = x + y + z;
    if (s >= 0.001)
        return HLVector(3, HLColorTypes::kYxy, y, x / s, y / s);
    // Black has no chromaticity of its own, so it gets that of equal X, Y and Z; Y is kept as it
    // is.
    return HLVector(3, HLColorTypes::kYxy, y, 1.0 / 3.0, 1.0 / 3.0);
}

HLVector HLYxyToXYZ(const HLVector& yxy)
{
    double y = yxy.Get(0), cx = yxy.Get(1), cy = yxy.Get(2);
    // Written as a negated comparison so that NaN is replaced too. The floor keeps the divisions
    // by cy finite.
    if (!(cy > 0.001))
        cy = 0.001;
    return HLVector(3, HLColorTypes::kXYZ, cx * y / cy, y, (1.0 - cx - cy) * y / cy);
}

HLVector HLXYZToYuv(const HLVector& xyz)
{
    double x = xyz.Get(0), y = xyz.Get(1), z = xyz.Get(2);
    double d = x + 15.0 * y + 3.0 * z;
    if (d == 0)
        return HLVector(3, HLColorTypes::kYuv, y, 1.0 / 3.0, 1.0 / 3.0);
    return HLVector(3, HLColorTypes::kYuv, y, 4.0 * x / d, 9.0 * y / d);
}

HLVector HLYuvToXYZ(const HLVector& yuv)
{
    double y = yuv.Get(0), u = yuv.Get(1), v = yuv.Get(2);
    double k = v != 0 ? 9.0 * y / v : 0.0;
    double x = u * k / 4.0;
    return HLVector(3, HLColorTypes::kXYZ, x, y, (k - x - 15.0 * y) / 3.0);
}

// Divides each channel by the white's, so the white itself becomes (1, 1, 1). HLXYZNToXYZ needs
// the same white to restore the colour.
HLVector HLXYZToXYZN(const HLVector& xyz, const HLVector& white)
{
    return HLVector(3, HLColorTypes::kXYZN, xyz.Get(0) / white.Get(0), xyz.Get(1) / white.Get(1),
                    xyz.Get(2) / white.Get(2));
}

HLVector HLXYZNToXYZ(const HLVector& xyzn, const HLVector& white)
{
    return HLVector(3, HLColorTypes::kXYZ, xyzn.Get(0) * white.Get(0), xyzn.Get(1) * white.Get(1),
                    xyzn.Get(2) * white.Get(2));
}

HLVector HLScaleXYZ(const HLVector& xyz, const HLVector& fromWhite, const HLVector& toWhite)
{
    // Starting from a copy keeps the colour type and any further channels. The scaling is per
    // channel, so fromWhite is carried exactly onto toWhite, apart from rounding.
    HLVector out = xyz;
    for (int32_t i = 0; i < 3; ++i)
        out[i] = xyz.Get(i) * (toWhite.Get(i) / fromWhite.Get(i));
    return out;
}

HLVector HLXYZToDENS(const HLVector& xyz, const HLVector& white)
{
    double r[3];
    for (int32_t i = 0; i < 3; ++i) {
        double w = white.Get(i);
        // Tested before the division, so that a zero white channel raises DivZero instead of
        // yielding infinity or NaN.
        if (w == 0)
            HLRaise(DivZero, nullptr, HLCIETrafoLocal::kSource, 191);
        double q = xyz.Get(i) / w;
        // The limits keep each density within 0..4: a ratio of 0.0001 gives 4, and a ratio above 1
        // gives 0 rather than a negative density.
        r[i] = q < 0.0001 ? 0.0001 : q > 1.0 ? 1.0 : q;
    }
    // The fourth channel is the density of the mean ratio, not the mean of the densities: ratios
    // 1, 0.1 and 0.1 average 0.4 and give 0.398, while their densities 0, 1 and 1 would average
    // 0.667.
    double mean = (r[0] + r[1] + r[2]) / 3.0;
    return HLVector(4, HLColorTypes::kDENS, -std::log10(r[0]), -std::log10(r[1]), -std::log10(r[2]),
                    -std::log10(mean));
}

HLVector HLLabToLCh(const HLVector& lab)
{
    return HLCIETrafoLocal::ToPolar(lab, HLColorTypes::kLCh, true);
}

HLVector HLLuvToLChu(const HLVector& luv)
{
    // Only the three channels of the polar type, unlike the other three pairs.
    return HLCIETrafoLocal::ToPolar(luv, HLColorTypes::kLChu, false);
}

HLVector HLJabToJCh(const HLVector& jab)
{
    return HLCIETrafoLocal::ToPolar(jab, HLColorTypes::kJCh, true);
}

HLVector HLLcsToLcsh(const HLVector& lcs)
{
    return HLCIETrafoLocal::ToPolar(lcs, HLColorTypes::kLcsh, true);
}

HLVector HLLChToLab(const HLVector& lch)
{
    return HLCIETrafoLocal::ToCartesian(lch, HLColorTypes::kLab);
}

HLVector HLLChuToLuv(const HLVector& lchu)
{
    return HLCIETrafoLocal::ToCartesian(lchu, HLColorTypes::kLuv);
}

HLVector HLJChToJab(const HLVector& jch)
{
    return HLCIETrafoLocal::ToCartesian(jch, HLColorTypes::kJab);
}

HLVector HLLcshToLcs(const HLVector& lcsh)
{
    return HLCIETrafoLocal::ToCartesian(lcsh, HLColorTypes::kLcs);
}

// ---- the CIE transform ----------------------------------------------------------------------

namespace HLCIETrafoRoute {

// A bound on the chain, so that two steps leading back to each other end in an error instead of an
// endless loop.
constexpr int32_t kMaxSteps = 100;

// The targets that a spectrum reaches by way of XYZ. kDENS is left out on purpose of the callers'
// logic: they test it separately because spectra reach it through reflectance.
bool IsColorimetric(HLColorType type)
{
    using namespace HLColorTypes;
    switch (type) {
    case kXYZ:
    case kXYZN:
    case kYxy:
    case kYuv:
    case kLab:
    case kLabX:
    case kLCh:
    case kLuv:
    case kLChu:
    case kLcs:
    case kLcsh:
    case kJCh:
    case kJab:
    case kKelvin:
        return true;
    default:
        return false;
    }
}

// The density here is the spectral kDens, not the four-channel kDENS.
bool IsSpectralTarget(HLColorType type)
{
    using namespace HLColorTypes;
    return type == kEmis || type == kRefl || type == kTran || type == kDens;
}

// Changes the type tag of a copy and leaves the numbers alone, for types whose values mean the
// same channel by channel.
HLVector Relabelled(const HLVector& v, HLColorType type)
{
    HLVector r(v);
    r.SetColorType(type);
    return r;
}

// Being noreturn, it can end a case in Step without a return value and without falling into the
// next case.
[[noreturn]] void Refuse(int32_t line)
{
    HLRaise(WrongDataType, nullptr, HLCIETrafo::kSource, line);
}

}  // namespace HLCIETrafoRoute

HLCIETrafo::HLCIETrafo(HLColorType srcType, HLColorType dstType)
    : whiteSpectrum_(HLDaylight5000Spectrum()),
      weights_(HLDefaultSpectralWeights()),
      srcType_(srcType),
      dstType_(dstType)
{
    // Computed in the body, when both the spectrum and the weights are certain to be initialised
    // whatever order the members are declared in.
    whitePoint_ = HLSpectrumToXYZ(whiteSpectrum_, weights_);
}

HLCIETrafo::~HLCIETrafo()
{
    // The object owns the model; the pointer is null if no Lcs conversion was ever asked for, and
    // deleting null does nothing.
    delete lcsModel_;
}

HLColorType HLCIETrafo::GetSrcType() const
{
    return srcType_;
}

HLColorType HLCIETrafo::GetDstType(HLColorType type) const
{
    // A destination type of 0 means none was set, and the incoming type is reported unchanged.
    return dstType_ ? dstType_ : type;
}

HLVector HLCIETrafo::DoTrafo(const HLVector& in)
{
    // The route starts from the type the colour itself carries; srcType_ plays no part in it.
    return ConvertTo(dstType_, in);
}

void HLCIETrafo::SetSrcType(HLColorType type)
{
    srcType_ = type;
}

void HLCIETrafo::SetDstType(HLColorType type)
{
    dstType_ = type;
}

void HLCIETrafo::SetViewingConditions(const HLVector& conditions)
{
    viewingConditions_ = conditions;
}

void HLCIETrafo::SetWeights(const HLMatrix& weights)
{
    if (weights.GetHeight() != 3 || weights.GetWidth() != kHLSpectralBands)
        HLRaise(ArgErr, nullptr, kSource, 2462);
    // The new white point is worked out before anything is stored, so an error in the calculation
    // leaves weights and white point matching each other.
    HLVector white = HLSpectrumToXYZ(whiteSpectrum_, weights);
    weights_ = weights;
    whitePoint_ = white;
}

void HLCIETrafo::SetWhiteSpectrum(const HLVector& spectrum, double y)
{
    if (spectrum.GetColorType() != HLColorTypes::kEmis)
        HLRaise(WrongDataType, nullptr, kSource, 2428);
    // With y of 0 or less the spectrum is taken at its own level; otherwise it is normalised to
    // the luminance y first.
    HLVector white = y > 0 ? HLNormalizeSpectrum(spectrum, weights_, y) : spectrum;
    HLVector point = HLSpectrumToXYZ(white, weights_);
    // An existing model has its own white and must be told. One that is not built yet will take
    // whitePoint_ when it is created.
    if (lcsModel_)
        lcsModel_->SetWhite(point);
    whiteSpectrum_ = white;
    whitePoint_ = point;
}

void HLCIETrafo::SetWhitePoint(const HLVector& xyz, bool deriveSpectrum)
{
    if (xyz.GetColorType() != HLColorTypes::kXYZ)
        HLRaise(WrongDataType, nullptr, kSource, 2443);
    // Without deriveSpectrum the old spectrum stays, so the spectral steps go on using an
    // illuminant that need not match the new white point.
    HLVector spectrum = deriveSpectrum ? HLSpectrumFromXYZ(xyz, weights_) : whiteSpectrum_;
    if (lcsModel_)
        lcsModel_->SetWhite(xyz);
    whiteSpectrum_ = spectrum;
    whitePoint_ = xyz;
}

void HLCIETrafo::SetWhiteLuminance(double y)
{
    HLVector white = HLNormalizeSpectrum(whiteSpectrum_, weights_, y);
    // The point is derived from the rescaled spectrum, so one set through SetWhitePoint without
    // deriving a spectrum is replaced here.
    whitePoint_ = HLSpectrumToXYZ(white, weights_);
    whiteSpectrum_ = white;
}

HLLcsModel& HLCIETrafo::GetLcsModel()
{
    // The acquire load pairs with the release store below: a thread that sees the pointer also
    // sees the finished model, and later calls need no lock.
    HLLcsModel* model = __atomic_load_n(&lcsModel_, __ATOMIC_ACQUIRE);
    if (model)
        return *model;
    HLSpinLock lock(&lcsLock_);
    // Checked again under the lock, because another thread may have built the model between the
    // first test and taking the lock. Without this a second model would replace, and leak, the
    // first.
    if (!lcsModel_)
        __atomic_store_n(&lcsModel_, new HLLcsModel(whitePoint_), __ATOMIC_RELEASE);
    return *lcsModel_;
}

HLVector HLCIETrafo::XYZToLcs(const HLVector& xyz)
{
    return GetLcsModel().XYZToLcs(xyz);
}

HLVector HLCIETrafo::LcsToXYZ(const HLVector& lcs)
{
    return GetLcsModel().LcsToXYZ(lcs);
}

HLVector HLCIETrafo::ConvertTo(HLColorType target, const HLVector& in)
{
    // Returning here also lets a colour whose type has no route in Step pass when nothing needs
    // converting.
    if (in.GetColorType() == target)
        return in;
    HLVector w(in);
    // Each pass looks at the type reached so far. LCh to Luv, for example, runs LCh, Lab, XYZ, Luv
    // in three steps.
    for (int32_t i = 0; i < HLCIETrafoRoute::kMaxSteps && w.GetColorType() != target; ++i)
        w = Step(w, target);
    if (w.GetColorType() != target)
        HLCIETrafoRoute::Refuse(2704);
    return w;
}

// "XYZ " -> "DENS" gives colorimetric densities while the spectral types reach "DENS" through
// "refl" as status densities: two different quantities that callers tell apart by the source.
HLVector HLCIETrafo::Step(const HLVector& w, HLColorType target)
{
    using namespace HLColorTypes;
    using HLCIETrafoRoute::IsColorimetric;
    using HLCIETrafoRoute::IsSpectralTarget;
    using HLCIETrafoRoute::Refuse;
    using HLCIETrafoRoute::Relabelled;
    // Step does not have to reach the target; it moves one stage towards it. Targets with no
    // direct formula share the case of their nearest neighbour, as LCh does with Lab.
    switch (w.GetColorType()) {
    case kXYZ:
        switch (target) {
        case kLab:
        case kLabX:
        case kLCh:
            return HLXYZToLab(w, whitePoint_);
        case kLuv:
        case kLChu:
            return HLXYZToLuv(w, whitePoint_);
        case kLcs:
        case kLcsh:
            return XYZToLcs(w);
        case kJCh:
        case kJab:
            // Jab is not computed directly: the next step turns JCh into it.
            return HLXYZToJCh(w, whitePoint_, viewingConditions_);
        case kYxy:
            return HLXYZToYxy(w);
        case kYuv:
            return HLXYZToYuv(w);
        case kXYZN:
            return HLXYZToXYZN(w, whitePoint_);
        case kDENS:
            return HLXYZToDENS(w, whitePoint_);
        case kKelvin:
            return HLVector(1, kKelvin, HLCorrelatedColorTemperature(w));
        case kEmis:
        case kRefl:
        case kTran:
        case kDens:
            // All spectral targets pass through emission, and the kEmis case then carries on to
            // reflectance, transmittance or density. The tag must be kEmis for that case to be
            // chosen.
            return Relabelled(HLSpectrumFromXYZ(w, weights_), kEmis);
        default:
            Refuse(2635);
        }
    case kLab:
        if (target == kLCh)
            return HLLabToLCh(w);
        if (target == kLabX) {
            // The fourth channel has no source in Lab and is set to 0; the step back from kLabX
            // drops it.
            HLVector r(4, kLabX, w.Get(0), w.Get(1), w.Get(2), 0.0);
            return r;
        }
        // Any target outside the Lab family goes by way of XYZ, where an unsupported one is
        // refused on the next pass.
        return HLLabToXYZ(w, whitePoint_);
    case kLabX:
        return HLVector(3, kLab, w.Get(0), w.Get(1), w.Get(2));
    case kLCh:
        return HLLChToLab(w);
    case kLuv:
        return target == kLChu ? HLLuvToLChu(w) : HLLuvToXYZ(w, whitePoint_);
    case kLChu:
        return HLLChuToLuv(w);
    case kLcs:
        return target == kLcsh ? HLLcsToLcsh(w) : LcsToXYZ(w);
    case kLcsh:
        return HLLcshToLcs(w);
    case kJCh:
        return target == kJab ? HLJChToJab(w) : HLJChToXYZ(w, whitePoint_, viewingConditions_);
    case kJab:
        // JCh is the sole exit from Jab, because the appearance model works on polar coordinates.
        return HLJabToJCh(w);
    case kXYZN:
        return HLXYZNToXYZ(w, whitePoint_);
    case kYxy:
        return HLYxyToXYZ(w);
    case kYuv:
        return HLYuvToXYZ(w);
    case kDens:
        return HLDensityToReflectance(w);
    case kEmis:
        // Both densities are defined on reflectance here, so emission is first related to the
        // white spectrum.
        if (target == kRefl || target == kDens || target == kDENS)
            return HLEmissionToReflectance(w, whiteSpectrum_);
        if (target == kTran)
            return HLEmissionToTransmittance(w, whiteSpectrum_);
        if (IsColorimetric(target))
            return HLSpectrumToXYZ(w, weights_);
        Refuse(2580);
    case kRefl:
        if (target == kEmis)
            return HLReflectanceToEmission(w, whiteSpectrum_);
        // Reflectance and transmittance hold the same kind of ratio, so the tag alone changes.
        if (target == kTran)
            return Relabelled(w, kTran);
        if (target == kDens)
            return HLReflectanceToDensity(w);
        if (target == kDENS)
            return HLReflectanceToDENS(w);
        if (IsColorimetric(target))
            return HLReflectanceToXYZ(w, whiteSpectrum_, weights_);
        Refuse(2556);
    case kTran:
        if (target == kEmis)
            return HLTransmittanceToEmission(w, whiteSpectrum_);
        // Densities reuse the reflectance case, so a transmittance gets the same density values as
        // a reflectance with the same numbers.
        if (target == kRefl || target == kDens || target == kDENS)
            return Relabelled(w, kRefl);
        if (IsColorimetric(target))
            return HLTransmittanceToXYZ(w, whiteSpectrum_, weights_);
        Refuse(2604);
    case kKelvin:
        // A temperature becomes a spectrum first, and the loop goes on from there, even to XYZ or
        // Lab.
        if (IsColorimetric(target) || target == kDENS || IsSpectralTarget(target))
            return HLIlluminantSpectrum(w.Get(0), weights_);
        Refuse(2532);
    default:
        Refuse(2699);
    }
}

HLMatrix HLCIETrafo::ConvertMatrix(HLColorType target, const HLMatrix& in)
{
    const int32_t n = in.GetWidth();
    // There is no column to learn the row count from, so the empty result carries just the target
    // type.
    if (n <= 0)
        return HLMatrix(0, 0, target);
    // The first column sets the height and type of the result: three-row XYZ input gives a
    // four-row DENS matrix, for instance.
    const HLVector first = ConvertTo(target, in.GetCol(0));
    HLMatrix out(first.GetDim(), n, first.GetColorType());
    out.SetCol(0, first);
    for (int32_t i = 1; i < n; ++i)
        out.SetCol(i, ConvertTo(target, in.GetCol(i)));
    return out;
}

HLCIETrafo& HLSharedCIETrafo()
{
    static HLLazyTable<std::unique_ptr<HLCIETrafo>> shared;
    // Its white, weights and conditions apply to every HLCIEConvert call, so changing them through
    // this reference changes conversions throughout the program.
    return *shared.Get([] { return std::make_unique<HLCIETrafo>(0, 0); });
}

HLVector HLCIEConvert(HLColorType type, const HLVector& color)
{
    if (color.GetColorType() == type)
        return color;
    return HLSharedCIETrafo().ConvertTo(type, color);
}

HLMatrix HLCIEConvertMatrix(HLColorType type, const HLMatrix& matrix)
{
    // Matrices already of the wanted type are returned without creating the shared transform.
    if (matrix.GetColorType() == type)
        return matrix;
    return HLSharedCIETrafo().ConvertMatrix(type, matrix);
}

HLTrafo* HLCIETrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    // Just these three exact classes are shared; a class derived from them gets nullptr. Sharing
    // is why GetLcsModel has to cope with several threads asking for the model at once.
    const std::type_info& type = typeid(*this);
    return type == typeid(HLCIETrafo) || type == typeid(HLColorTrafo) || type == typeid(HLDefaultColorTrafo)
               ? ShareWithWorkers()
               : nullptr;
}
