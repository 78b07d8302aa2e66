#include "HLColor/Separation/HLCIESeparation.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLCalcLinearization.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/Separation/HLGamut.h"
#include "HLCore/HLError.h"
#include "HLMath/HLTrafoList.h"

namespace HLCIESeparationLocal {

// The separations' shared source, where the first variant's channel check is reported.
constexpr const char* kColorSeparationSource = "Source/HLColor/HLColorSeparation";

// The hue distance the shorter way round the circle, in degrees.
double HueDistance(double a, double b)
{
    const double d = std::fabs(std::fmod(a - b, 360.0));
    return d > 180 ? 360 - d : d;
}

// The colour's channels in the type, written to out (three values).
void ConvertInto(HLColorType type, const HLVector& color, double* out)
{
    const HLVector v = HLColorConvert(type, color);
    for (int32_t i = 0; i < 3; ++i)
        out[i] = v.At(i);
}

HLVector DeviceSum(HLColorType type, std::initializer_list<int32_t> channels)
{
    HLVector d = HLWhiteOfType(type);
    for (const int32_t c : channels)
        d[c] = HLColorTypeMax(type, c);
    return d;
}

}  // namespace HLCIESeparationLocal

// ---- HLCIESeparationBase

HLCIESeparationBase::HLCIESeparationBase() = default;
HLCIESeparationBase::~HLCIESeparationBase() = default;

HLColorType HLCIESeparationBase::GetSrcType() const
{
    return HLColorTypes::kLab;
}

HLColorType HLCIESeparationBase::GetDstType(HLColorType) const
{
    return deviceSamples_.GetColorType();
}

HLVector HLCIESeparationBase::DoTrafo(const HLVector& in)
{
    return in;
}

void HLCIESeparationBase::Clear()
{
    colorSamples_ = HLMatrix();
    deviceSamples_ = HLMatrix();
    sampleChannels_.RemoveAll();
    blackChannel_ = 3;
}

void HLCIESeparationBase::AddSample(const HLVector& device, const HLVector& color, int32_t channel)
{
    const HLVector lab = HLColorConvert(HLColorTypes::kLab, color);
    const int32_t width = colorSamples_.GetWidth();
    if (width == 0) {
        colorSamples_ = HLMatrix(lab);
        deviceSamples_ = HLMatrix(device);
    } else {
        HLMatrix colors(colorSamples_.GetHeight(), width + 1, colorSamples_.GetColorType());
        HLMatrix devices(deviceSamples_.GetHeight(), width + 1, deviceSamples_.GetColorType());
        colors.SetSubMatrix(0, 0, colorSamples_);
        devices.SetSubMatrix(0, 0, deviceSamples_);
        colors.SetCol(width, lab);
        devices.SetCol(width, device);
        colorSamples_ = colors;
        deviceSamples_ = devices;
    }
    colorSamples_.SetColorType(HLColorTypes::kLab);
    deviceSamples_.SetColorType(device.GetColorType());
    sampleChannels_.Add(channel);
}

HLVector HLCIESeparationBase::PrimaryColor(HLTrafo* forward, int32_t channel)
{
    return HLColorConvert(HLColorTypes::kLab, forward->DoTrafo(HLChannelPrimary(forward->GetSrcType(), channel)));
}

void HLCIESeparationBase::SetTrafo(HLTrafo* forward)
{
    Clear();
    deviceType_ = 0;
    paper_ = deviceBlack_ = HLVector();
    linearization_ = HLColorLinearization();
    if (!forward)
        return;
    const HLColorType type = forward->GetSrcType();
    deviceType_ = type;
    // An empty matrix of the device type, so that the destination type is known before samples.
    deviceSamples_.SetColorType(type);
    int32_t c, m, y, k;
    HLFindCMYKChannels(forward, c, m, y, k);
    blackChannel_ = k == 3 ? 3 : -1;
    paper_ = HLColorConvert(HLColorTypes::kLab, forward->DoTrafo(HLWhiteOfType(type)));
    deviceBlack_ = HLColorConvert(HLColorTypes::kLab, forward->DoTrafo(HLBlackOfType(type, 1)));
    linearization_ = HLColorLinearization(type);
}

void HLCIESeparationBase::Linearize(HLTrafo* forward, int32_t method)
{
    linearization_ = HLColorLinearization(deviceType_);
    if (!forward)
        return;
    const HLMatrix chart = HLCalcColorLinearization::MakeChart(forward->GetSrcType(), 0);
    HLCalcColorLinearization calculation(chart, forward->DoTrafoMatrix(chart, nullptr));
    calculation.SetDeltaEMethod(method);
    calculation.Calculate(&linearization_);
    HLColorLinearization::Smooth(&linearization_, 0.5);
}

void HLCIESeparationBase::ApplyLinearization(HLVector& device)
{
    if (linearization_.GetSrcType() == device.GetColorType() && linearization_.GetChannelCount() > 0)
        device = linearization_.ApplyCurves(device);
}

double HLCIESeparationBase::BlackAmount(double lightness, double chroma2, double paperL, double blackL)
{
    double black = 0;
    if (blackL > lightness)
        black = 100;
    else if (paperL > lightness)
        black = 100 * (lightness - paperL) / (blackL - paperL);
    return black * 2000 / (chroma2 + 2000);
}

// ---- HLCIESeparation1

HLCIESeparation1::HLCIESeparation1() : interpolation_(20) {}
HLCIESeparation1::~HLCIESeparation1() = default;

void HLCIESeparation1::SetTrafo(HLTrafo* forward)
{
    using HLCIESeparationLocal::DeviceSum;
    if (forward && forward->GetSrcDim() < 4)
        HLRaise(ArgErr, "the colorimetric separation needs four channels or more", HLCIESeparationLocal::kColorSeparationSource, 1663);
    HLCIESeparationBase::SetTrafo(forward);
    primaryChroma_.clear();
    interpolation_.SetPoints(HLMatrix(), HLMatrix());
    if (!forward)
        return;
    const HLColorType type = deviceType_;
    const int32_t n = forward->GetSrcDim();
    for (int32_t i = 0; i < n; ++i) {
        const HLVector primary = HLChannelPrimary(type, i);
        const HLVector color = PrimaryColor(forward, i);
        AddSample(primary, color, i);
        primaryChroma_.push_back(HLColorConvert(HLColorTypes::kLCh, color).At(1));
    }
    AddSample(HLWhiteOfType(type), paper_, -1);
    for (const auto& pair : {std::pair<int32_t, int32_t>{1, 2}, {2, 0}, {0, 1}}) {
        const HLVector device = DeviceSum(type, {pair.first, pair.second});
        AddSample(device, forward->DoTrafo(device), -1);
    }
    AddSample(HLBlackOfType(type, 1), deviceBlack_, -1);

    HLGamut gamut;
    gamut.SetSamples(colorSamples_, HLVector(), HLVector());
    for (int32_t i = 3; i < n; ++i) {
        if (i == blackChannel_)
            continue;
        const int32_t w = HLFindHueSector(forward, colorSamples_.GetCol(i));
        const int32_t a = (w + 1) % 3, b = (w + 2) % 3;
        for (const HLVector& device : {DeviceSum(type, {i, a}), DeviceSum(type, {i, b}), DeviceSum(type, {i, a, b})}) {
            HLVector color = HLColorConvert(HLColorTypes::kLab, forward->DoTrafo(device));
            if (gamut.SignedDistance(color, HLVector(), nullptr) > 10) {
                AddSample(device, color, -1);
                gamut.SetSamples(colorSamples_, HLVector(), HLVector());
            }
        }
    }
    interpolation_.SetPoints(colorSamples_, deviceSamples_);
    Linearize(forward, kDeltaE76);
}

HLVector HLCIESeparation1::DoTrafo(const HLVector& in)
{
    const HLVector lab = HLColorConvert(HLColorTypes::kLab, in);
    if (colorSamples_.GetWidth() == 0)
        return HLVector(0, deviceType_);
    HLVector device = interpolation_.DoTrafo(lab);
    device.SetColorType(deviceType_);
    const int32_t n = std::min(device.GetDim(), static_cast<int32_t>(primaryChroma_.size()));
    const double chroma = HLColorConvert(HLColorTypes::kLCh, lab).At(1);
    double* d = device.GetData();
    double first = std::min({d[0], d[1], d[2]}), second = -HUGE_VAL;
    for (int32_t i = 3; i < n; ++i) {
        if (i == blackChannel_)
            continue;
        const double r = primaryChroma_[i] > 0 ? chroma / primaryChroma_[i] : 0;
        d[i] = std::min(d[i], 100 * std::clamp(1.1 * r - 0.1, 0.0, 1.0));
        if (d[i] > first) {
            second = first;
            first = d[i];
        } else if (d[i] > second) {
            second = d[i];
        }
    }
    // With no extra channel there is nothing to cut back.
    if (second > -HUGE_VAL) {
        const double p = second, mx = device.Max();
        for (int32_t i = 3; i < n; ++i) {
            if (i == blackChannel_)
                continue;
            d[i] = std::max(d[i] - p, 0.0);
            if (p < mx)
                d[i] *= mx / (mx - p);
        }
    }
    ApplyLinearization(device);
    return device;
}

// ---- HLCIESeparation2

HLCIESeparation2::HLCIESeparation2() = default;
HLCIESeparation2::~HLCIESeparation2() = default;

void HLCIESeparation2::SetTrafo(HLTrafo* forward)
{
    using HLColorTypes::kLcsh;
    HLCIESeparationBase::SetTrafo(forward);
    boundaryChroma_ = HLVector();
    sampleLcsh_.clear();
    if (!forward)
        return;
    const HLColorType type = deviceType_;
    const int32_t n = forward->GetSrcDim();
    HLTrafoList cmyPart(new HLDefaultColorTrafo(HLColorTypes::kCMY, type), nullptr, nullptr, nullptr, nullptr, nullptr,
                        true);
    cmyPart.Append(forward, false);
    HLGamut gamut;
    gamut.SetTrafo(&cmyPart, 11, 0);
    boundaryChroma_ = HLVector(n);
    for (int32_t i = 0; i < n; ++i) {
        const HLVector color = PrimaryColor(forward, i);
        double distance = 0;
        boundaryChroma_[i] = HLColorConvert(kLcsh, gamut.MapToGamut(color, 0, &distance)).At(1);
        if (i <= 3 || i == blackChannel_ || distance > 0)
            AddSample(HLChannelPrimary(type, i), color, i);
    }
    Linearize(forward, kDeltaLcs);

    HLCIESeparationLocal::ConvertInto(kLcsh, paper_, paperLcsh_);
    HLCIESeparationLocal::ConvertInto(kLcsh, deviceBlack_, blackLcsh_);
    const int32_t count = colorSamples_.GetWidth();
    sampleLcsh_.resize(3 * static_cast<size_t>(count));
    for (int32_t j = 0; j < count; ++j) {
        HLVector lab = colorSamples_.GetCol(j);
        lab.SetColorType(HLColorTypes::kLab);
        HLCIESeparationLocal::ConvertInto(kLcsh, lab, &sampleLcsh_[3 * static_cast<size_t>(j)]);
    }
}

HLVector HLCIESeparation2::DoTrafo(const HLVector& in)
{
    using HLCIESeparationLocal::HueDistance;
    HLVector device = HLWhiteOfType(deviceType_);
    if (deviceType_ == 0)
        return device;
    const HLVector lcsh = HLColorConvert(HLColorTypes::kLcsh, in);
    const double dL = lcsh.At(0), dC = lcsh.At(1), dh = lcsh.At(2);
    const double wL = paperLcsh_[0], wC = paperLcsh_[1], bL = blackLcsh_[0];
    double* out = device.GetData();
    if (blackChannel_ >= 0 && blackChannel_ < device.GetDim())
        out[blackChannel_] = BlackAmount(dL, dC * dC, wL, bL);

    const int32_t count = static_cast<int32_t>(sampleLcsh_.size() / 3);
    for (int32_t j = 0; j < count; ++j) {
        const int32_t channel = sampleChannels_.GetAt(j);
        // Cyan, magenta and yellow are left to the optimisation.
        if (channel < 3 || channel == blackChannel_ || channel >= device.GetDim())
            continue;
        const double* c = &sampleLcsh_[3 * static_cast<size_t>(j)];
        double g;
        if (c[0] <= dL && dL < wL)
            g = (wL - dL) / (wL - c[0]);
        else if (c[0] >= dL && dL > bL)
            g = (dL - bL) / (c[0] - bL);
        else
            continue;
        if (g <= 0)
            continue;
        g = std::min(g, 1.0);
        if (!(dC > 0 && c[1] > 0))
            continue;
        double r = dC / c[1];
        if (!(r > 0))
            continue;

        double hueWeight = 1;
        const double hd = HueDistance(dh, c[2]);
        for (int32_t k = 0; k < count; ++k) {
            if (k == j || sampleChannels_.GetAt(k) == blackChannel_)
                continue;
            const double hk = sampleLcsh_[3 * static_cast<size_t>(k) + 2];
            const double hjk = HueDistance(c[2], hk), hdk = HueDistance(dh, hk);
            if (hd < hjk && hdk < hjk) {
                hueWeight = std::min(hueWeight, hdk / hjk);
            } else if (hdk < hd) {
                hueWeight = 0;
                break;
            }
        }
        if (hueWeight <= 0)
            continue;

        const double bc = boundaryChroma_.At(channel);
        if (bc > c[1]) {
            const double u = c[1] / bc;
            g *= u;
            r = std::min(1.0, u * r);
        }
        double z = 3;
        if (std::fabs(wL - c[0]) > 0)
            z = std::clamp(4 * std::fabs(wC - c[1]) / std::fabs(wL - c[0]) - 1, 1.0, 3.0);
        const double a = std::min(1.0, (2 * hueWeight - hueWeight * hueWeight) * (z * g / (g * (z - 1) + 1)) *
                                           (2 * r / (r + 1)));
        out[channel] = 100 * std::clamp(a - std::pow(1 - a, 5), 0.0, 1.0);
    }
    ApplyLinearization(device);
    return device;
}

// ---- HLCIESeparation3

HLCIESeparation3::HLCIESeparation3() = default;
HLCIESeparation3::~HLCIESeparation3() = default;

double HLCIESeparation3::EaseExtraInk(double a)
{
    if (a >= 0.5)
        return a;
    const double u = 2 * a;
    return 0.5 * std::clamp(2.4 * u * u - 1.2 * u * u * u - 0.2, 0.0, 1.0);
}

HLMatrix HLCIESeparation3::PairMatrix(int32_t i, int32_t j) const
{
    HLMatrix m(3, 3);
    for (int32_t r = 0; r < 3; ++r) {
        m.GetRef(r, 0) = sampleLcs_[3 * static_cast<size_t>(i) + r] - paperLcs_[r];
        m.GetRef(r, 1) = sampleLcs_[3 * static_cast<size_t>(j) + r] - paperLcs_[r];
        m.GetRef(r, 2) = blackLcs_[r] - paperLcs_[r];
    }
    return m;
}

void HLCIESeparation3::SetTrafo(HLTrafo* forward)
{
    using HLColorTypes::kLcs;
    HLCIESeparationBase::SetTrafo(forward);
    sampleLcs_.clear();
    pairInverse_.clear();
    pairSingular_.clear();
    if (!forward)
        return;
    const int32_t n = forward->GetSrcDim();
    for (int32_t i = 0; i < n; ++i)
        AddSample(HLChannelPrimary(deviceType_, i), PrimaryColor(forward, i), i);
    Linearize(forward, kDeltaLcs);

    HLCIESeparationLocal::ConvertInto(kLcs, paper_, paperLcs_);
    HLCIESeparationLocal::ConvertInto(kLcs, deviceBlack_, blackLcs_);
    const int32_t count = colorSamples_.GetWidth();
    sampleLcs_.resize(3 * static_cast<size_t>(count));
    for (int32_t j = 0; j < count; ++j) {
        HLVector lab = colorSamples_.GetCol(j);
        lab.SetColorType(HLColorTypes::kLab);
        HLCIESeparationLocal::ConvertInto(kLcs, lab, &sampleLcs_[3 * static_cast<size_t>(j)]);
    }
    pairInverse_.assign(9 * static_cast<size_t>(count) * count, 0.0);
    pairSingular_.assign(static_cast<size_t>(count) * count, 0);
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t j = 0; j < count; ++j) {
            if (i == j)
                continue;
            const HLMatrix inverse = Invert(PairMatrix(i, j), false);
            const size_t pair = static_cast<size_t>(i) * count + j;
            if (inverse.IsEmpty()) {
                pairSingular_[pair] = 1;
                continue;
            }
            std::copy(inverse.GetData(), inverse.GetData() + 9, &pairInverse_[9 * pair]);
        }
    }
}

HLVector HLCIESeparation3::DoTrafo(const HLVector& in)
{
    HLVector device = HLWhiteOfType(deviceType_);
    if (deviceType_ == 0)
        return device;
    const HLVector lcs = HLColorConvert(HLColorTypes::kLcs, in);
    const double d[3] = {lcs.At(0) - paperLcs_[0], lcs.At(1) - paperLcs_[1], lcs.At(2) - paperLcs_[2]};
    double* out = device.GetData();
    const int32_t dim = device.GetDim();
    if (blackChannel_ >= 0 && blackChannel_ < dim)
        out[blackChannel_] =
            BlackAmount(lcs.At(0), lcs.At(1) * lcs.At(1) + lcs.At(2) * lcs.At(2), paperLcs_[0], blackLcs_[0]);

    const int32_t count = static_cast<int32_t>(sampleLcs_.size() / 3);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t channel = sampleChannels_.GetAt(i);
        if (channel == blackChannel_ || channel < 0 || channel >= dim)
            continue;
        double a = 1;
        for (int32_t j = 0; j < count && a > 0; ++j) {
            if (j == i || sampleChannels_.GetAt(j) == blackChannel_)
                continue;
            const size_t pair = static_cast<size_t>(i) * count + j;
            if (pairSingular_[pair])
                Invert(PairMatrix(i, j), true);  // raises the inversion's own error
            const double* m = &pairInverse_[9 * pair];
            const double k0 = m[0] * d[0] + m[1] * d[1] + m[2] * d[2];
            const double k1 = m[3] * d[0] + m[4] * d[1] + m[5] * d[2];
            if (k1 >= 0)
                a = std::min(a, k0);
        }
        a = std::clamp(a, 0.0, 1.0);
        out[channel] = 100 * (channel >= 3 ? EaseExtraInk(a) : a);
    }
    for (int32_t i = 0; i < dim; ++i)
        out[i] = std::clamp(out[i], 0.0, 100.0);
    ApplyLinearization(device);
    return device;
}

// ---- HLCIESeparation

HLCIESeparation::HLCIESeparation(int32_t type) : type_(type >= 1 && type <= 3 ? type : 2)
{
    if (type_ == 1)
        inner_.Set(new HLCIESeparation1, true);
    else if (type_ == 3)
        inner_.Set(new HLCIESeparation3, true);
    else
        inner_.Set(new HLCIESeparation2, true);
}

HLCIESeparation::HLCIESeparation(HLCIESeparationBase* inner, bool adopt) : type_(0)
{
    inner_.Set(inner, adopt);
}

HLCIESeparation::~HLCIESeparation() = default;

HLCIESeparationBase& HLCIESeparation::Inner(int32_t line) const
{
    if (!inner_.IsValid())
        HLRaise(PtrInvalid, "no colorimetric separation", kSource, line);
    return *inner_.GetPtr();
}

HLColorType HLCIESeparation::GetSrcType() const
{
    return HLColorTypes::kLab;
}

HLColorType HLCIESeparation::GetDstType(HLColorType type) const
{
    return Inner(110).GetDstType(type);
}

HLVector HLCIESeparation::DoTrafo(const HLVector& in)
{
    return Inner(120).DoTrafo(in);
}

void HLCIESeparation::SetTrafo(HLTrafo* printer)
{
    Inner(130).SetTrafo(printer);
    printer_.Set(printer);
}
