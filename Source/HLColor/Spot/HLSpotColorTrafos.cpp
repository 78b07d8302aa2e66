#include "HLColor/Spot/HLSpotColorTrafos.h"

#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLXYZRendering.h"
#include "HLColor/HLXYZTrafoBase.h"
#include "HLColor/Separation/HLParametricInvColorTrafo.h"
#include "HLCore/HLError.h"
#include "HLIO/HLGlobalData.h"
#include "HLTools/HLDebug.h"

namespace HLSpotColorTrafosLocal {

constexpr int32_t kToneSteps = 101;
// Squared Lab distance within which a background counts as the paper.
constexpr double kPaperDistance = 0.1;
// The ink model's tone curve: linear in Lcs.
constexpr int32_t kCurveLinearLcs = 4;
// The rendering that adapts the ramp to the destination paper.
constexpr int32_t kMinimumWhiteCompression = 27;
constexpr int32_t kMaxOverprintInks = 3;
constexpr int32_t kBlackChannel = 3;

HLVector GrayTone(double percent)
{
    return HLVector(1, HLColorTypes::kGray, percent);
}

bool IsPaper(const HLVector& lab)
{
    return lab.SquareDistance(HLMakeLabWhite()) < kPaperDistance;
}

HLTrafo* Required(const HLObjectPtr<HLTrafo>& trafo, int32_t line)
{
    if (!trafo.IsValid())
        HLRaise(PtrInvalid, nullptr, kHLSpotColorTrafoSource, line);
    return trafo.GetPtr();
}

bool Listed(const HLArray<int32_t>& list, int32_t channel)
{
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (list.GetAt(i) == channel)
            return true;
    return false;
}

}  // namespace HLSpotColorTrafosLocal

HLTrafo* HLMakeSpotToneRamp(const HLSpotColor& spot, HLTrafo* measurementTrafo)
{
    using namespace HLColorTypes;
    const HLSpotColorMeasurement& set = spot.GetMeasurement(-1);
    const int32_t n = set.GetToneCount();
    const HLColorType type = set.GetSolidColor().GetColorType();
    const bool withPaper = n > 0 && set.GetToneValue(0) != 0.0;
    HLMatrix tones(1, n, kGray);
    HLMatrix colors(HLColorTypeChannels(type), n, type);
    for (int32_t i = 0; i < n; ++i) {
        tones.SetCol(i, HLSpotColorTrafosLocal::GrayTone(set.GetToneValue(i)));
        colors.SetCol(i, HLColorConvert(type, set.GetColor(i)));
    }
    if (measurementTrafo)
        colors = measurementTrafo->DoTrafoMatrix(colors, nullptr);
    colors = HLColorConvertMatrix(kLab, colors);
    if (withPaper) {
        tones.SetSize(1, n + 1);
        tones.SetCol(n, HLSpotColorTrafosLocal::GrayTone(0.0));
        colors.SetSize(3, n + 1);
        colors.SetCol(n, HLMakeLabWhite());
    }
    return HLMakeSampleTrafo(tones, colors, 0, 0, nullptr);
}

// ---- HLLabXToLabTrafo ------------------------------------------------------------------------

HLLabXToLabTrafo::HLLabXToLabTrafo(const HLSpotColor& spot, HLTrafo* forward, HLTrafo* inverse, HLTrafo* measurement,
                                   bool adopt)
    : measurementTrafo_(measurement, adopt), spotColor_(spot), forwardTrafo_(forward, adopt),
      inverseTrafo_(inverse, adopt)
{
    Setup();
}

HLLabXToLabTrafo::~HLLabXToLabTrafo() = default;

HLColorType HLLabXToLabTrafo::GetSrcType() const
{
    return HLColorTypes::kLabX;
}

HLColorType HLLabXToLabTrafo::GetDstType(HLColorType) const
{
    return HLColorTypes::kLab;
}

HLVector HLLabXToLabTrafo::SpotValue() const
{
    HLVector value;
    if (spotColor_.GetConversion() == 4)
        value = spotColor_.GetDstValueVector();
    if (value.GetDim() < 1)
        value = spotColor_.GetSolidColor(-1);
    return value;
}

HLVector HLLabXToLabTrafo::DestinationPaper()
{
    HLTrafo* forward = HLSpotColorTrafosLocal::Required(forwardTrafo_, 110);
    return forward->DoTrafo(HLWhiteOfType(forward->GetSrcType()));
}

HLVector HLLabXToLabTrafo::RampLab(double fraction)
{
    return HLColorConvert(HLColorTypes::kLab, toneRamp_->DoTrafo(HLSpotColorTrafosLocal::GrayTone(100.0 * fraction)));
}

void HLLabXToLabTrafo::Setup()
{
    using namespace HLSpotColorTrafosLocal;
    const HLVector value = SpotValue();
    const HLSpotColorMeasurement& set = spotColor_.GetMeasurement(-1);
    if (set.GetToneCount() >= 2 && set.FindTone(100.0) >= 0 && HLIsCIEColorType(set.GetSolidColor().GetColorType()))
        toneRamp_.Set(HLMakeSpotToneRamp(spotColor_, measurementTrafo_.GetPtr()), true);
    else
        toneRamp_.Release();
    inkModel_.SetSubstrate(DestinationPaper());
    const bool device = HLIsDeviceColorType(value.GetColorType());
    if (device || HLIsCIEColorType(value.GetColorType())) {
        const int32_t ink = inkModel_.AddInk(device ? forwardTrafo_->DoTrafo(value) : value);
        inkModel_.SetOpacity(ink, spotColor_.GetOpacity());
        inkModel_.SetCurveType(ink, kCurveLinearLcs);
        if (device)
            FillToneColorsFromDevice(value);
        else
            FillToneColors();
    }
    if (toneColors_.GetWidth() < 1)
        return;
    HLObjectPtr<HLXYZTrafoBase> rendering(HLMakeXYZRenderingTrafo(kMinimumWhiteCompression, 0), true);
    if (!rendering.IsValid())
        HLRaise(PtrInvalid, nullptr, kHLSpotColorTrafoSource, 160);
    rendering->SetSrcWhite(toneColors_.GetCol(0));
    rendering->SetDstWhite(DestinationPaper());
    toneColors_ = HLColorConvertMatrix(HLColorTypes::kLab, rendering->DoTrafoMatrix(toneColors_, nullptr));
    toneSpline_.SetPoints(toneColors_);
}

void HLLabXToLabTrafo::FillToneColors()
{
    using namespace HLSpotColorTrafosLocal;
    toneColors_ = HLMatrix(3, kToneSteps, HLColorTypes::kLab);
    for (int32_t i = 0; i < kToneSteps; ++i) {
        const HLVector c = toneRamp_.IsValid() ? toneRamp_->DoTrafo(GrayTone(i)) : inkModel_.InkAtAmount(0, i / 100.0);
        toneColors_.SetCol(i, HLColorConvert(HLColorTypes::kLab, c));
    }
}

void HLLabXToLabTrafo::FillToneColorsFromDevice(const HLVector& value)
{
    using namespace HLSpotColorTrafosLocal;
    // The measured ramp is shifted progressively so that its solid meets the device value as the
    // destination prints it.
    const HLVector printed = HLColorConvert(HLColorTypes::kLab, forwardTrafo_->DoTrafo(value));
    HLVector shift;
    if (toneRamp_.IsValid())
        shift = printed - RampLab(1.0);
    toneColors_ = HLMatrix(3, kToneSteps, HLColorTypes::kLab);
    for (int32_t i = 0; i < kToneSteps; ++i) {
        const double x = i / 100.0;
        HLVector c = toneRamp_.IsValid() ? RampLab(x) + x * shift
                                         : HLColorConvert(HLColorTypes::kLab, inkModel_.InkAtAmount(0, x));
        c.SetColorType(HLColorTypes::kLab);
        toneColors_.SetCol(i, c);
    }
}

HLVector HLLabXToLabTrafo::ToneColorAt(double tint)
{
    const int32_t w = toneColors_.GetWidth();
    HLVector lab;
    if (tint > 99.9)
        lab = toneColors_.GetCol(w - 1);
    else if (w > 1)
        toneSpline_.Evaluate(lab, tint * 0.01);
    return HLColorConvert(HLColorTypes::kRefl, lab);
}

HLVector HLLabXToLabTrafo::DoTrafo(const HLVector& in)
{
    const HLVector background = HLColorConvert(HLColorTypes::kLab, in);
    const double tint = in.At(3);
    if (tint <= 0)
        return background;
    const HLVector ink = ToneColorAt(tint);
    const HLVector mixture =
        HLSpotColorTrafosLocal::IsPaper(background)
            ? ink
            : inkModel_.MixInkOver(HLColorConvert(HLColorTypes::kRefl, background), 0, tint * 0.01, ink);
    return HLColorConvert(HLColorTypes::kLab, mixture);
}

// ---- HLLabXToDCSBaseTrafo --------------------------------------------------------------------

HLLabXToDCSBaseTrafo::HLLabXToDCSBaseTrafo(const HLSpotColor& spot, HLTrafo* forward, HLTrafo* inverse,
                                           HLTrafo* measurement, bool adopt)
    : HLLabXToLabTrafo(spot, forward, inverse, measurement, adopt)
{
    const HLVector value = SpotValue();
    if (HLIsDeviceColorType(value.GetColorType()))
        FillToneValuesFromDevice(value);
    else if (HLIsCIEColorType(value.GetColorType()))
        FillToneValues();
    valueSpline_.SetPoints(toneValues_);
}

HLLabXToDCSBaseTrafo::~HLLabXToDCSBaseTrafo() = default;

HLVector HLLabXToDCSBaseTrafo::DeviceWhite() const
{
    return HLWhiteOfType(toneValues_.GetColorType());
}

HLVector HLLabXToDCSBaseTrafo::DeviceRampAt(double fraction)
{
    HLVector out;
    valueSpline_.Evaluate(out, fraction);
    out.SetColorType(toneValues_.GetColorType());
    return out;
}

void HLLabXToDCSBaseTrafo::FillToneValues()
{
    using namespace HLSpotColorTrafosLocal;
    HLTrafo* forward = Required(forwardTrafo_, 230);
    HLTrafo* inverse = Required(inverseTrafo_, 231);
    const int32_t w = toneColors_.GetWidth();
    const HLColorType type = forward->GetSrcType();
    toneValues_ = HLMatrix(forward->GetSrcDim(), w, type);
    if (w < 1)
        return;
    toneValues_.SetCol(0, HLWhiteOfType(type));
    for (int32_t i = 1; i < w; ++i)
        toneValues_.SetCol(i, inverse->DoTrafo(toneColors_.GetCol(i)));
}

void HLLabXToDCSBaseTrafo::FillToneValuesFromDevice(const HLVector& value)
{
    using namespace HLSpotColorTrafosLocal;
    const HLColorType type = value.GetColorType();
    const int32_t n = value.GetDim();
    HLObjectPtr<HLInvColorTrafoChannels> inverse(new HLInvColorTrafoChannels(), true);
    if (type == HLColorTypes::kRGB) {
        for (int32_t c = 0; c < n; ++c)
            if (value.At(c) < 255)
                inverse->AddChannel(c);
    } else {
        // The two strongest chromatic inks (the lower index first on equal values), then black.
        int32_t first = -1;
        int32_t second = -1;
        for (int32_t c = 0; c < n; ++c) {
            if (c == kBlackChannel)
                continue;
            if (first < 0 || value.At(c) > value.At(first)) {
                second = first;
                first = c;
            } else if (second < 0 || value.At(c) > value.At(second)) {
                second = c;
            }
        }
        for (int32_t c : {first, second})
            if (c >= 0 && value.At(c) > 0)
                inverse->AddChannel(c);
        if (n > kBlackChannel && value.At(kBlackChannel) > 0)
            inverse->AddChannel(kBlackChannel);
    }
    inverse->SetRefTrafo(forwardTrafo_.GetPtr(), false);
    inverse->SetStartStep(10.0);
    const int32_t w = toneColors_.GetWidth();
    toneValues_ = HLMatrix(n, w, type);
    if (w < 1)
        return;
    const HLVector white = HLWhiteOfType(type);
    toneValues_.SetCol(0, white);
    toneValues_.SetCol(w - 1, value);
    for (int32_t i = 1; i < w - 1; ++i) {
        const double x = static_cast<double>(i) / (w - 1);
        HLVector start = x * value + (1 - x) * white;
        start.SetColorType(type);
        inverse->SetRefVector(start);
        inverse->SetStartVector(start);
        toneValues_.SetCol(i, inverse->DoTrafo(toneColors_.GetCol(i)));
    }
}

// ---- HLLabXToDCSOverprintTrafo ---------------------------------------------------------------

HLLabXToDCSOverprintTrafo::HLLabXToDCSOverprintTrafo(const HLSpotColor& spot, HLTrafo* forward, HLTrafo* inverse,
                                                     HLTrafo* measurement, bool adopt)
    : HLLabXToDCSBaseTrafo(spot, forward, inverse, measurement, adopt)
{
    if (HLGetGlobalInt("SpotColorWorkflowOption", 1, true) & 1)
        CalcOverprintTrafo();
}

HLLabXToDCSOverprintTrafo::~HLLabXToDCSOverprintTrafo() = default;

void HLLabXToDCSOverprintTrafo::CalcOverprintTrafo()
{
    using namespace HLSpotColorTrafosLocal;
    HLVector full = toneValues_.GetCol(toneValues_.GetWidth() - 1);
    if (full.GetColorType() == HLColorTypes::kRGB)
        full = HLColorConvert(HLColorTypes::kCMY, full);
    HLArray<int32_t> channels;
    for (int32_t k = 0; k < kMaxOverprintInks; ++k) {
        const int32_t c = full.MaxIndex();
        if (full.At(c) <= 1)
            break;
        channels.Add(c);
        full[c] = 0;
    }
    if (channels.IsEmpty()) {
        HLDebugWrite(0, "Unexpected spot color in CalcOverprintTrafo()");
        overprintTrafo_.Release();
        return;
    }
    const int32_t option = spotColor_.GetOption();
    if (option == 0 || option == 1 || option == 5) {
        const int32_t deviceChannels = toneValues_.GetHeight();
        if (deviceChannels > kBlackChannel && channels.GetCount() < kMaxOverprintInks &&
            !Listed(channels, kBlackChannel))
            channels.Add(kBlackChannel);
        for (int32_t c = 0; c < deviceChannels && channels.GetCount() < kMaxOverprintInks; ++c)
            if (!Listed(channels, c))
                channels.Add(c);
    }
    if (!overprintTrafo_.IsValid())
        overprintTrafo_.Set(new HLOptimizeOverprintInvColorTrafo(), true);
    overprintTrafo_->SetRefTrafo(forwardTrafo_.GetPtr(), false);
    overprintTrafo_->SetPrecision(1.0);
    overprintTrafo_->SetStartStep(10.0);
    overprintTrafo_->SetChannels(channels);
}

HLVector HLLabXToDCSOverprintTrafo::DoTrafo(const HLVector& in)
{
    using namespace HLSpotColorTrafosLocal;
    const double tint = in.At(3);
    const int32_t w = toneValues_.GetWidth();
    if (tint <= 0)
        return DeviceWhite();
    const HLVector background = HLColorConvert(HLColorTypes::kLab, in);
    HLVector device;
    if (IsPaper(background)) {
        if (std::fabs(100.0 - tint) < 0.1)
            device = toneValues_.GetCol(w - 1);
        else if (w > 1)
            device = DeviceRampAt(tint * 0.01);
    }
    if (device.GetDim() < 1 && overprintTrafo_.IsValid()) {
        const HLVector under = Required(inverseTrafo_, 330)->DoTrafo(background);
        if (w < 2) {
            device = tint * 0.01 * toneValues_.GetCol(0);
            device.SetColorType(toneValues_.GetColorType());
        } else {
            device = DeviceRampAt(tint * 0.01);
        }
        const HLVector target = HLLabXToLabTrafo::DoTrafo(in);
        overprintTrafo_->SetOverprintColor(under);
        overprintTrafo_->SetRefVector(device);
        overprintTrafo_->SetStartVector(device);
        device = overprintTrafo_->DoTrafo(target);
    }
    return device.GetDim() < 1 ? DeviceWhite() : device;
}

// ---- HLLinearizeLabXTrafo --------------------------------------------------------------------

HLLinearizeLabXTrafo::HLLinearizeLabXTrafo(const HLCurveLinearization& curve) : curve_(curve)
{
    SetChannelInfo(1, 1);
}

HLLinearizeLabXTrafo::~HLLinearizeLabXTrafo() = default;

HLColorType HLLinearizeLabXTrafo::GetSrcType() const
{
    return HLColorTypes::kLabX;
}

HLColorType HLLinearizeLabXTrafo::GetDstType(HLColorType) const
{
    return HLColorTypes::kLabX;
}

HLVector HLLinearizeLabXTrafo::DoTrafo(const HLVector& in)
{
    HLVector out = in;
    if (out.GetDim() > 3)
        out[3] = 100.0 * curve_.Apply(in.At(3) * 0.01);
    return out;
}
