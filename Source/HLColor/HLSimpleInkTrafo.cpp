/*
 * Predicts a mixture by multiplying, per colour channel, the light left by the paper and by each
 * ink at its tone. SetPaper and AddInk, called directly or by the two Fit methods, convert colours
 * with ToMixing and store them; DoTrafo converts the tones the same way and turns the product back
 * with FromMixing. The colour type label on the stored inks decides what type comes out. Each
 * column of the ink matrix is one ink, in the order of the input channels.
 */
#include "HLColor/HLSimpleInkTrafo.h"

#include <algorithm>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLStandardRGBTrafo.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"

namespace {

// The colour showing channel i alone; an RGB device's inks are its CMY primaries.
HLVector SimpleInkPrimary(HLColorType type, int32_t channel)
{
    // ToMixing turns RGB into 1 - RGB/255, so ink i of an RGB device has to be the CMY primary i
    // for tones and inks to match.
    if (type == HLColorTypes::kRGB)
        return HLColorConvert(HLColorTypes::kRGB, HLChannelPrimary(HLColorTypes::kCMY, channel));
    return HLChannelPrimary(type, channel);
}

// The mixing space of the model is defined on this standard RGB space.
constexpr int32_t kSimpleInkRGBSpace = 2;

}  // namespace

HLSimpleInkTrafo::HLSimpleInkTrafo() = default;

HLSimpleInkTrafo::~HLSimpleInkTrafo() = default;

HLColorType HLSimpleInkTrafo::GetSrcType() const
{
    return HLColorTypeForChannels(inks_.GetWidth());
}

HLColorType HLSimpleInkTrafo::GetDstType(HLColorType) const
{
    return inks_.GetColorType();
}

HLStandardRGBTrafo& HLSimpleInkTrafo::GetRGBSpace()
{
    // Made on demand, so a model with ink types on both sides does without the converter.
    if (!rgbSpace_.IsValid())
        rgbSpace_.Set(new HLStandardRGBTrafo(HLColorTypes::kRGB, HLColorTypes::kXYZ, kSimpleInkRGBSpace), true);
    return *rgbSpace_.GetPtr();
}

HLVector HLSimpleInkTrafo::ToMixing(const HLVector& color)
{
    const HLColorType type = color.GetColorType();
    if (HLIsInkColorType(type)) {
        HLVector mix(color);
        mix *= 0.01;
        return mix;
    }
    HLVector mix = GetRGBSpace().ConvertTo(HLColorTypes::kRGB, color);
    // RGB 51 becomes 0.8 and 255 becomes 0. The clamp catches colours outside the RGB space.
    for (int32_t i = 0; i < 3; ++i)
        mix[i] = std::clamp(1 - mix.Get(i) / 255, 0.0, 1.0);
    // The values are RGB-based although the label names the original type; FromMixing needs that
    // label to know the target.
    mix.SetColorType(type);
    return mix;
}

HLVector HLSimpleInkTrafo::FromMixing(const HLVector& mix)
{
    const HLColorType type = mix.GetColorType();
    if (HLIsInkColorType(type)) {
        HLVector color(mix);
        color *= 100;
        return color;
    }
    // Too few channels for an RGB colour, as when no ink has been added; returned without scaling.
    if (mix.GetDim() < 3)
        return mix;
    HLVector rgb(3, HLColorTypes::kRGB, 255 - 255 * mix.Get(0), 255 - 255 * mix.Get(1), 255 - 255 * mix.Get(2));
    if (type == HLColorTypes::kRGB)
        return rgb;
    return GetRGBSpace().ConvertTo(type, rgb);
}

HLVector HLSimpleInkTrafo::DoTrafo(const HLVector& in)
{
    const HLVector x = ToMixing(in);
    const int32_t rows = inks_.GetHeight(), a = x.GetDim();
    HLVector out(rows, inks_.GetColorType());
    for (int32_t i = 0; i < rows; ++i) {
        // A missing paper, or one with fewer channels, counts as 0.
        const double w = i < paper_.GetDim() ? paper_.GetUnchecked(i) : 0;
        double t = 1 - w;
        // Full tone alone gives the ink's own value and zero tone the paper's. With paper 0.1 and
        // ink 0.55, a tone of 0.5 gives the factor 0.75, t = 0.9 * 0.75 = 0.675 and a result of
        // 0.325.
        for (int32_t j = 0; j < a; ++j)
            t *= 1 - x.GetUnchecked(j) * (inks_.Get(i, j) - w) / (1 - w);
        out[i] = 1 - std::clamp(t, 0.0, 1.0);
    }
    return FromMixing(out);
}

void HLSimpleInkTrafo::Clear()
{
    paper_ = HLVector();
    inks_ = HLMatrix();
}

void HLSimpleInkTrafo::SetPaper(const HLVector& color)
{
    HLVector mix = ToMixing(color);
    // DoTrafo divides by 1 - paper, so this limit must stay below 1.
    mix.Limit(0, kMaxPaper);
    paper_ = mix;
}

void HLSimpleInkTrafo::AddInk(const HLVector& color)
{
    const HLVector mix = ToMixing(color);
    const int32_t w = inks_.GetWidth();
    // The new colour sets the height and type of the whole matrix, so the inks of one model should
    // share a colour type.
    HLMatrix inks(mix.GetDim(), w + 1, mix.GetColorType());
    if (w)
        inks.SetSubMatrix(0, 0, inks_);
    inks.SetCol(w, mix);
    inks_ = inks;
}

void HLSimpleInkTrafo::RemoveInk(int32_t index)
{
    inks_.RemoveCol(index);
}

void HLSimpleInkTrafo::FitFromTrafo(HLTrafo* trafo)
{
    // The old model is dropped before the null test, and before SetPaper and AddInk fill the new
    // one.
    Clear();
    if (!trafo)
        return;
    const int32_t n = trafo->GetSrcDim();
    const HLColorType type = trafo->GetSrcType();
    SetPaper(trafo->DoTrafo(HLWhiteOfType(type)));
    for (int32_t i = 0; i < n; ++i)
        AddInk(trafo->DoTrafo(SimpleInkPrimary(type, i)));
}

void HLSimpleInkTrafo::FitSamples(const HLMatrix& device, const HLMatrix& measured)
{
    // The previous model is gone even when a check below raises.
    Clear();
    const HLColorType type = device.GetColorType();
    // Without samples no primary has one, whatever height the empty set claims.
    if (device.GetWidth() == 0)
        HLRaise(ArgErr, "no sample for a primary", kSource, 3862);
    // Samples are columns. If no nearest one is found the paper stays empty, which DoTrafo reads
    // as 0.
    const int32_t paper = FindNearestColumn(device, HLWhiteOfType(type), nullptr);
    if (paper >= 0)
        SetPaper(measured.GetCol(paper));
    for (int32_t i = 0; i < device.GetHeight(); ++i) {
        // The nearest sample stands for the full tone even if it is not exactly the primary.
        const int32_t ink = FindNearestColumn(device, SimpleInkPrimary(type, i), nullptr);
        if (ink < 0)
            HLRaise(ArgErr, "no sample for a primary", kSource, 3862);
        AddInk(measured.GetCol(ink));
    }
}
