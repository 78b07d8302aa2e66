/*
 * Puts a tone response per channel in front of a linear RGB to XYZ matrix. Going to XYZ, the
 * response is applied first and the base matrix second; going back, the matrix comes first and the
 * inverse response second. Calibration from measured colours runs them backwards through the base
 * matrix alone to get linear channel values, so primaries, black and white have to be in place
 * before a grey or a set of samples is given. The standard spaces only preset the matrix and the
 * three curves.
 */
#include "HLColor/HLStandardRGBTrafo.h"

#include <cmath>
#include <typeinfo>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"

namespace {

// The gamma function of the monitor model: odd around 0, the identity for g <= 0 and g = 1.
double StandardRGBGamma(double x, double g)
{
    if (g <= 0 || g == 1)
        return x;
    // The fabs keeps the sign that plain squaring would lose: -0.5 gives -0.25.
    if (g == 2)
        return x * std::fabs(x);
    // std::pow returns NaN for a negative base with a fractional exponent, so the magnitude is
    // raised and the sign put back afterwards.
    return x < 0 ? -std::pow(-x, g) : std::pow(x, g);
}

// The linear values (0-255) of the base model for the colour, checked to give each channel a
// finite gamma through the device mid value.
void StandardRGBGrayLevels(HLRGBXYZBaseTrafo& trafo, const HLVector& color, double levels[3], int32_t line)
{
    // The qualified call bypasses the virtual override, so the gammas or curves already set have
    // no influence on the levels.
    const HLVector linear = trafo.HLRGBXYZBaseTrafo::XYZToRGB(trafo.ConvertTo(HLColorTypes::kXYZ, color));
    for (int32_t i = 0; i < 3; ++i) {
        levels[i] = linear.Get(i) / 255;
        // Negated so that NaN fails as well. The callers take the logarithm of the level: 0 has
        // none, and 1 would give the gamma 0.
        if (!(levels[i] > 0 && levels[i] < 1))
            HLRaise(ArgErr, "the grey gives no finite gamma", HLRGBXYZBaseTrafo::kSource, line);
    }
}

// Primaries are XYZ values on the scale where white has Y = 100; in the second row the Y values
// add up to 32.03 + 60.21 + 7.77 = 100.01. The curve is either a plain gamma or one of the special
// codes of HLCurveLinearization.
struct StandardRGBSpace
{
    double red[3];
    double green[3];
    double blue[3];
    double curve;
};

// Row 0 takes its primaries from the simple RGB model instead.
constexpr StandardRGBSpace kStandardRGBSpaces[HLStandardRGBTrafo::kStandardCount] = {
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 2},
    {{65.03, 32.03, 0}, {17.8, 60.21, 6.78}, {13.59, 7.77, 75.71}, 1.8},
    {{60.97, 31.11, 1.95}, {20.53, 62.57, 6.09}, {14.92, 6.32, 74.46}, 2.2},
    {{43.61, 22.25, 1.39}, {38.51, 71.69, 9.71}, {14.31, 6.06, 71.41}, HLCurveLinearization::kSRGBDecode},
    {{65.03, 32.03, 0}, {17.8, 60.21, 6.78}, {13.59, 7.77, 75.71}, HLCurveLinearization::kLightnessDecode},
    {{67.13, 30.33, 0}, {17.46, 66.38, 4.07}, {11.83, 3.29, 78.42}, 2.2},
};

HLVector StandardRGBPrimary(const double* xyz)
{
    return HLVector(3, HLColorTypes::kXYZ, xyz[0], xyz[1], xyz[2]);
}

}  // namespace

// ---- gamma transform

HLRGBXYZGammaTrafo::HLRGBXYZGammaTrafo(HLColorType srcType, HLColorType dstType)
    : HLRGBXYZMatrixTrafo(srcType, dstType)
{
}

HLRGBXYZGammaTrafo::~HLRGBXYZGammaTrafo() = default;

HLVector HLRGBXYZGammaTrafo::RGBToXYZ(const HLVector& rgb)
{
    HLVector linear(3, HLColorTypes::kRGB, HLVector::Uninitialized());
    for (int32_t i = 0; i < 3; ++i) {
        const double g = gamma_[i], o = offset_[i];
        // lo and hi are the responses at device 0 and 255, used to stretch the result back to
        // 0-255. With gamma 2 and offset 0.1 they are 0.01 and 1.21, and device 127.5 gives (0.36
        // - 0.01) * 255 / 1.2 = 74.375.
        const double lo = StandardRGBGamma(o, g), hi = StandardRGBGamma(o + 1, g);
        linear.GetData()[i] = (StandardRGBGamma(o + rgb.Get(i) / 255, g) - lo) * 255 / (hi - lo);
    }
    return HLRGBXYZBaseTrafo::RGBToXYZ(linear);
}

HLVector HLRGBXYZGammaTrafo::XYZToRGB(const HLVector& xyz)
{
    HLVector rgb = HLRGBXYZBaseTrafo::XYZToRGB(xyz);
    for (int32_t i = 0; i < 3; ++i) {
        const double g = gamma_[i], o = offset_[i];
        const double lo = StandardRGBGamma(o, g), hi = StandardRGBGamma(o + 1, g);
        // Undoes the stretch of the forward direction, so it has to use the same lo and hi.
        // Nothing is clipped here, and the signed gamma function copes with a negative q.
        const double q = lo + (hi - lo) * rgb.GetUnchecked(i) / 255;
        // For g <= 0 the forward function was the identity, so q is taken as it is and 1 / g is
        // not formed for g = 0.
        rgb.GetData()[i] = ((g > 0 ? StandardRGBGamma(q, 1 / g) : q) - o) * 255;
    }
    return rgb;
}

void HLRGBXYZGammaTrafo::SetGammaFromGray(const HLVector& color)
{
    double levels[3];
    // Checks all three channels before the first gamma is written, so a raised error leaves the
    // set consistent.
    StandardRGBGrayLevels(*this, color, levels, 385);
    // Solves 0.5^gamma = level for the gamma: a level of 0.25 gives ln 0.25 / ln 0.5 = 2.
    for (int32_t i = 0; i < 3; ++i)
        gamma_[i] = std::log(levels[i]) / std::log(0.5);
}

void HLRGBXYZGammaTrafo::SetGamma(double gamma)
{
    // A value of 0 or below is accepted and makes the channels linear, as 1 does.
    for (double& g : gamma_)
        g = gamma;
}

HLVector HLRGBXYZGammaTrafo::GetGamma() const
{
    return HLVector(3, 0, gamma_[0], gamma_[1], gamma_[2]);
}

void HLRGBXYZGammaTrafo::SetOffset(const HLVector& offset)
{
    for (int32_t i = 0; i < 3; ++i)
        offset_[i] = offset.Get(i) / 255;
}

HLVector HLRGBXYZGammaTrafo::GetOffset() const
{
    return HLVector(3, 0, offset_[0] * 255, offset_[1] * 255, offset_[2] * 255);
}

// ---- curve transform

HLRGBXYZCurveTrafo::HLRGBXYZCurveTrafo(HLColorType srcType, HLColorType dstType)
    : HLRGBXYZMatrixTrafo(srcType, dstType), curves_(HLColorTypes::kRGB)
{
    curves_.SetGamma(2);
}

HLRGBXYZCurveTrafo::~HLRGBXYZCurveTrafo() = default;

HLVector HLRGBXYZCurveTrafo::RGBToXYZ(const HLVector& rgb)
{
    HLVector linear(3, HLColorTypes::kRGB, HLVector::Uninitialized());
    // The curves work on 0..1 while device and linear values run over 0-255, hence the division
    // before and the factor after.
    for (int32_t i = 0; i < 3; ++i)
        linear.GetData()[i] = curves_.GetCurve(i).Evaluate(rgb.Get(i) / 255) * 255;
    return HLRGBXYZBaseTrafo::RGBToXYZ(linear);
}

HLVector HLRGBXYZCurveTrafo::XYZToRGB(const HLVector& xyz)
{
    // The matrix has to be undone first, because the curves are defined on linear channel values
    // and not on XYZ.
    HLVector rgb = HLRGBXYZBaseTrafo::XYZToRGB(xyz);
    for (int32_t i = 0; i < 3; ++i)
        rgb.GetData()[i] = curves_.GetCurve(i).EvaluateInverse(rgb.GetUnchecked(i) / 255) * 255;
    return rgb;
}

void HLRGBXYZCurveTrafo::SetGammaFromGray(const HLVector& color)
{
    double levels[3];
    StandardRGBGrayLevels(*this, color, levels, 420);
    for (int32_t i = 0; i < 3; ++i)
        curves_.GetCurve(i).SetGammaFromMidtone(levels[i]);
}

void HLRGBXYZCurveTrafo::SetMidValue(double value)
{
    // 1 would give the gamma 0, which the curves read as the lightness curve.
    if (!(value > 0 && value < 1))
        HLRaise(ArgErr, "the mid value gives no finite gamma", kSource, 432);
    for (int32_t i = 0; i < 3; ++i)
        curves_.GetCurve(i).SetGammaFromMidtone(value);
}

void HLRGBXYZCurveTrafo::FitCurves(const HLMatrix& device, const HLMatrix& measured)
{
    // The measurements set the number of samples; surplus device columns are ignored.
    const int32_t n = measured.GetWidth();
    HLVector inputs[3] = {HLVector(n), HLVector(n), HLVector(n)};
    HLVector outputs[3] = {HLVector(n), HLVector(n), HLVector(n)};
    for (int32_t j = 0; j < n; ++j) {
        const HLVector rgb = device.GetCol(j);
        HLVector color = measured.GetCol(j);
        color.SetColorType(measured.GetColorType());
        // Linear values come from the matrix alone, so the result of a fit does not depend on the
        // curves in force before it.
        const HLVector linear = HLRGBXYZBaseTrafo::XYZToRGB(ConvertTo(HLColorTypes::kXYZ, color));
        for (int32_t i = 0; i < 3; ++i) {
            inputs[i][j] = rgb.Get(i) / 255;
            outputs[i][j] = linear.Get(i) / 255;
        }
    }
    // Fitted aside, so that a failing fit leaves the curves as they were.
    HLColorLinearization fitted(curves_);
    for (int32_t i = 0; i < 3; ++i)
        fitted.GetCurve(i).FitGamma(inputs[i], outputs[i], kFitTableSize);
    curves_ = fitted;
}

HLColorLinearization HLRGBXYZCurveTrafo::GetLinearization() const
{
    return curves_;
}

void HLRGBXYZCurveTrafo::SetLinearization(const HLColorLinearization& curves)
{
    // The conversions index curves 0 to 2 without a check of their own, which makes three channels
    // a requirement.
    if (curves.GetSrcType() != HLColorTypes::kRGB || curves.GetChannelCount() != 3)
        HLRaise(ArgErr, "an RGB set of three curves is needed", kSource, 453);
    curves_ = curves;
}

// ---- standard spaces

HLStandardRGBTrafo::HLStandardRGBTrafo(HLColorType srcType, HLColorType dstType, int32_t number)
    : HLRGBXYZCurveTrafo(srcType, dstType)
{
    // A bad number raises out of the constructor, so no object with half-set primaries comes into
    // being.
    SetStandard(number);
}

HLStandardRGBTrafo::~HLStandardRGBTrafo() = default;

void HLStandardRGBTrafo::SetStandard(int32_t number)
{
    if (number < 0 || number >= kStandardCount)
        HLRaise(ArgErr, "no such standard RGB space", kSource, 777);
    const StandardRGBSpace& space = kStandardRGBSpaces[number];
    HLVector red, green, blue;
    // The table row for 0 holds only zeros as primaries, so it must not reach the other branch;
    // its curve value 2 is still used below.
    if (number == 0) {
        red = HLColorConvert(HLColorTypes::kXYZ, HLVector(3, HLColorTypes::kRGB, 255.0, 0.0, 0.0));
        green = HLColorConvert(HLColorTypes::kXYZ, HLVector(3, HLColorTypes::kRGB, 0.0, 255.0, 0.0));
        blue = HLColorConvert(HLColorTypes::kXYZ, HLVector(3, HLColorTypes::kRGB, 0.0, 0.0, 255.0));
    } else {
        red = StandardRGBPrimary(space.red);
        green = StandardRGBPrimary(space.green);
        blue = StandardRGBPrimary(space.blue);
    }
    HLCurveLinearization curve;
    curve.SetGamma(space.curve);
    // Black, white and all three curves are replaced along with the primaries, so a curve fitted
    // or set earlier does not survive a change of space.
    SetBlack(HLMakeXYZBlack());
    SetPrimaries(red, green, blue);
    SetWhite(HLMakeD50White());
    for (int32_t i = 0; i < 3; ++i)
        curves_.GetCurve(i) = curve;
}

HLTrafo* HLStandardRGBTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    // Compares the exact type: a derived class, which may add state that conversions change, gets
    // null instead of being shared.
    const std::type_info& type = typeid(*this);
    return type == typeid(HLStandardRGBTrafo) ? ShareWithWorkers() : nullptr;
}
