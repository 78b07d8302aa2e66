/*
 * Fits the colours of a source to a destination in two stages, a rendering transform set up with
 * the black and white of both sides and, for gamut compression, a chroma scaler behind it.
 * SetTrafos builds both stages; until it has run, DoTrafo hands its input back unchanged. A second
 * transform measures how far a colour moves on its way through two others, as a Delta E 76 between
 * input and result.
 */
#include "HLColor/Separation/HLCompressionTrafo.h"

#include <array>
#include <typeinfo>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLXYZRendering.h"
#include "HLColor/Separation/HLGamut.h"
#include "HLMath/HLTrafoList.h"

namespace HLCompressionTrafoLocal {

int32_t InputChannels(HLTrafo* t)
{
    // A transform that reports no source dimension is judged by the channel count of its source
    // type.
    return t->GetSrcDim() > 0 ? t->GetSrcDim() : HLColorTypeChannels(t->GetSrcType());
}

// The black and white point one device shows on its own: a given black of the device's type is
// converted, a given PCS black is used as it is, otherwise the device's four-colour black; the
// white only for a device type.
void DeviceBlackAndWhite(HLTrafo* t, const HLVector& given, HLVector& black, HLVector& white)
{
    const HLColorType e = t->GetSrcType();
    // A given black of another type is taken unconverted if it has three or more values, but a
    // device of one or two channels ignores it and uses its own black.
    if (given.GetDim() > 0 && e == given.GetColorType())
        black = t->DoTrafo(given);
    else if (InputChannels(t) > 2 && given.GetDim() > 2)
        black = given;
    else
        black = t->DoTrafo(HLBlackOfType(e, 1));
    // For a source type that is no device type the white stays empty, which makes SetTrafos look
    // it up in the gamut.
    white = HLIsDeviceColorType(e) ? t->DoTrafo(HLWhiteOfType(e)) : HLVector();
}

}  // namespace HLCompressionTrafoLocal

HLCompressionTrafo::HLCompressionTrafo() = default;

HLCompressionTrafo::~HLCompressionTrafo() = default;

HLColorType HLCompressionTrafo::GetDstType(HLColorType type) const
{
    // The type passes through the stages in the same order as the colours in DoTrafo; a stage that
    // is not set leaves it as it is.
    if (rendering_.GetPtr())
        type = rendering_->GetDstType(type);
    if (scaler_.GetPtr())
        type = scaler_->GetDstType(type);
    return type;
}

HLVector HLCompressionTrafo::DoTrafo(const HLVector& in)
{
    HLVector out = in;
    if (rendering_.GetPtr())
        out = rendering_->DoTrafo(out);
    if (scaler_.GetPtr())
        out = scaler_->DoTrafo(out);
    return out;
}

void HLCompressionTrafo::SetTrafos(HLTrafo* source, HLTrafo* destination, int32_t intent,
                                   const HLVector& sourceBlack, const HLVector& destinationBlack)
{
    using namespace HLCompressionTrafoLocal;
    using namespace HLColorTypes;
    // The scaler is set only in the compression case at the end, so without this reset a second
    // call with another intent would keep the earlier one.
    rendering_ = HLObjectPtr<HLXYZTrafoBase>();
    scaler_ = HLObjectPtr<HLScaleChroma>();
    const bool compression = intent == HLRenderingIntents::kGamutCompression;
    const bool flag3 = (source && InputChannels(source) == 3) || (destination && InputChannels(destination) == 3);
    HLGamut sourceGamut, destinationGamut;
    // c and d are the black and white of the source, b and a those of the destination.
    HLVector c, d, b, a;

    bool skipDestination = false;
    if (source) {
        DeviceBlackAndWhite(source, sourceBlack, c, d);
        const bool known = c.GetDim() > 0 && d.GetDim() > 0;
        if (known && compression && !destination) {
            skipDestination = true;
        } else if (!known || compression) {
            sourceGamut.SetTrafo(source, 0, 0);
            if (c.GetDim() == 0)
                c = sourceGamut.GetBlack();
            if (d.GetDim() == 0)
                d = sourceGamut.GetWhite();
        }
    }
    if (destination && !skipDestination) {
        DeviceBlackAndWhite(destination, destinationBlack, b, a);
        // Compression between two devices needs the destination gamut for the chroma ratios, even
        // when both points are already known.
        if (b.GetDim() == 0 || a.GetDim() == 0 || (compression && source)) {
            destinationGamut.SetTrafo(destination, 0, 0);
            if (b.GetDim() == 0)
                b = destinationGamut.GetBlack();
            if (a.GetDim() == 0)
                a = destinationGamut.GetWhite();
        }
    }
    // Points that are still empty, such as those of a null source or destination, become neutral
    // Lab with lightness 0 for black and 100 for white.
    if (c.GetDim() == 0)
        c = HLVector(3, kLab, 0, 0, 0);
    if (d.GetDim() == 0)
        d = HLVector(3, kLab, 100, 0, 0);
    if (b.GetDim() == 0)
        b = HLVector(3, kLab, 0, 0, 0);
    if (a.GetDim() == 0)
        a = HLVector(3, kLab, 100, 0, 0);

    rendering_ = HLObjectPtr<HLXYZTrafoBase>(HLMakeXYZRenderingTrafo(intent, flag3 ? 1 : 0), true);
    // The points have to be set before the source gamut is taken through this transform below, or
    // the chroma ratios would not match what DoTrafo delivers.
    if (rendering_.GetPtr())
        rendering_->SetReferencePoints(c, d, b, a);

    if (compression && source && destination) {
        if (rendering_.GetPtr() && InputChannels(source) > 2) {
            // The source gamut as the rendering transform delivers it to the destination.
            HLTrafoList rendered(source, rendering_.GetPtr());
            sourceGamut.SetTrafo(&rendered, 0, 0);
        }
        HLVector reference, ratios;
        // Ratios and scaler have to use the same colour space, so kLcs appears here and in
        // SetColorType.
        destinationGamut.CalcChromaRatios(sourceGamut, kLcs, reference, ratios);
        scaler_ = HLObjectPtr<HLScaleChroma>(new HLScaleChroma(), true);
        scaler_->SetLimitCurve(reference);
        scaler_->SetFactorCurve(ratios);
        scaler_->SetColorType(kLcs);
        scaler_->SetMode(1, true);
    }
}

HLCalcIntegrityTrafo::HLCalcIntegrityTrafo() = default;

HLCalcIntegrityTrafo::~HLCalcIntegrityTrafo() = default;

HLColorType HLCalcIntegrityTrafo::GetSrcType() const
{
    if (first_.GetPtr())
        return first_->GetSrcType();
    if (second_.GetPtr())
        return second_->GetSrcType();
    return HLColorTypes::kLab;
}

HLColorType HLCalcIntegrityTrafo::GetDstType(HLColorType) const { return HLColorTypes::kGray; }

HLVector HLCalcIntegrityTrafo::DoTrafo(const HLVector& in)
{
    HLVector r = in;
    if (first_.GetPtr())
        r = first_->DoTrafo(r);
    if (second_.GetPtr())
        r = second_->DoTrafo(r);
    // The input is compared with the end of the chain, so the value is meaningful for a round
    // trip; with neither transform set, the input is compared with itself.
    return HLVector(1, HLColorTypes::kGray, HLColorDifference(kDeltaE76).Distance(in, r));
}

void HLCalcIntegrityTrafo::SetTrafos(HLTrafo* first, HLTrafo* second, bool adopt)
{
    first_ = HLObjectPtr<HLTrafo>(first, adopt);
    second_ = HLObjectPtr<HLTrafo>(second, adopt);
}

HLTrafo* HLCalcIntegrityTrafo::MakeWorkerCopy(HLWorkerCopies& copies)
{
    // A subclass gets no copy here, because the plain object built below would lose its overrides
    // and added members.
    if (typeid(*this) != typeid(HLCalcIntegrityTrafo))
        return nullptr;
    // The order matters: the copy takes entry 0 as its first transform and entry 1 as its second.
    const std::array<HLTrafo*, 2> members = {first_.GetPtr(), second_.GetPtr()};
    return ShareOrCopyMembers(copies, members, [](const std::array<HLTrafo*, 2>& copied) {
        auto* copy = new HLCalcIntegrityTrafo();
        copy->SetTrafos(copied[0], copied[1], false);
        return copy;
    });
}
