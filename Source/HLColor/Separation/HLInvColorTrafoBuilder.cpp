/*
 * Builds chains that turn a colour back into device values for a given forward transform.
 * BuildInverse picks the route by the number of device channels and by which separation and
 * multicolour steps are set. The separation route wraps the forward model so that it starts from
 * CMY, has BuildSampledInverse invert that model, then appends the same steps to reach the device.
 * The builders share the stored difference method, which settles both the type colours are
 * compared in and the inverse's own setting. The two transforms at the end pass a reference vector
 * to an inverse just before it runs.
 */
#include "HLColor/Separation/HLInvColorTrafoBuilder.h"

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLFastInkTrafo.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLColor/Separation/HLParametricInvColorTrafo.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLMath/HLTrafoList.h"

HLInvColorTrafoBuilder::HLInvColorTrafoBuilder() = default;

HLInvColorTrafoBuilder::HLInvColorTrafoBuilder(int32_t method, HLTrafo* separation,
                                               HLMultiColorGeneration* multiColor, bool adopt)
{
    Set(method, separation, multiColor, adopt);
}

// The members release through their holders, which report an over-released object instead of
// throwing out of the destructor.
HLInvColorTrafoBuilder::~HLInvColorTrafoBuilder() = default;

void HLInvColorTrafoBuilder::Set(int32_t method, HLTrafo* separation, HLMultiColorGeneration* multiColor, bool adopt)
{
    method_ = method;
    SetSeparation(separation, adopt);
    SetMultiColor(multiColor, adopt);
}

void HLInvColorTrafoBuilder::SetSeparation(HLTrafo* separation, bool adopt)
{
    separation_.Set(separation, adopt);
}

void HLInvColorTrafoBuilder::SetMultiColor(HLMultiColorGeneration* multiColor, bool adopt)
{
    multiColor_.Set(multiColor, adopt);
}

void HLInvColorTrafoBuilder::SetInverse(HLInvColorTrafoEx* inverse, bool adopt)
{
    preset_.Set(inverse, adopt);
}

// CIE colours are compared in the type the difference method works in when given Lab; other types
// have no such conversion and stay as they are.
HLColorType HLInvColorTrafoBuilder::ComparisonType(HLColorType pcs) const
{
    return HLIsCIEColorType(pcs) ? HLColorDifference(method_).GetColorType(HLColorTypes::kLab) : pcs;
}

// The caller owns one reference to the result in both cases: a preset gets an extra one, a new
// object brings its own. A preset keeps its other settings, such as step and precision, but its
// forward transform and method are overwritten by each build.
HLInvColorTrafoEx* HLInvColorTrafoBuilder::CreateInverse(HLTrafo* forward)
{
    HLInvColorTrafoEx* inverse = preset_.GetPtr();
    if (inverse)
        inverse->AddRef();
    else
        inverse = new HLInvColorTrafoEx;
    inverse->SetRefTrafo(forward, false);
    inverse->SetColorDifferenceMethod(method_);
    const HLColorType device = forward->GetSrcType();
    // The black point needs a device source and a CIE result. For the separation route the source
    // is CMY, so the black stored is that of CMY, not that of the final device.
    if (HLIsDeviceColorType(device) && HLIsCIEColorType(forward->GetDstType(device))) {
        const HLVector black = HLBlackOfType(device, 0);
        inverse->SetBlackPoint(forward->DoTrafo(black), black);
    }
    return inverse;
}

HLTrafoList* HLInvColorTrafoBuilder::BuildSampledInverse(HLTrafo* forward)
{
    if (!forward)
        return nullptr;
    const HLColorType device = forward->GetSrcType();
    const HLColorType pcs = forward->GetDstType(device);
    const HLColorType compare = ComparisonType(pcs);

    // The conversion is part of the model, so the search gets forward colours already in the
    // comparison type and need not convert them at every step.
    HLObjectPtr<HLTrafoList> model(new HLTrafoList, true);
    model->Append(forward, false);
    model->Append(new HLDefaultColorTrafo(pcs, compare), true);
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo, true);
    link->BuildFromTrafo(model.GetPtr(), 0, 0, nullptr);

    HLObjectPtr<HLInvColorTrafoEx> inverse(CreateInverse(link.GetPtr()), true);
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList, true);
    chain->Append(inverse.GetPtr(), false);
    // Callers pass colours in the forward transform's own type; the conversion goes in front only
    // when the inverse expects another one.
    if (inverse->GetSrcType() != pcs)
        chain->Prepend(new HLDefaultColorTrafo(pcs, compare), true);
    if (inverse->GetDstType(pcs) != device)
        chain->Append(new HLDefaultColorTrafo(device, device), true);
    HLTrafoList* result = chain.GetPtr();
    // The local holder gives up its reference on return; this one is the caller's.
    result->AddRef();
    return result;
}

HLTrafoList* HLInvColorTrafoBuilder::BuildSeparationInverse(HLTrafo* forward)
{
    if (!forward)
        return nullptr;
    const int32_t n = forward->GetSrcDim();
    const HLColorType device = forward->GetSrcType();
    HLMultiColorGeneration* multiColor = multiColor_.GetPtr();
    // Multicolour generation takes part above four channels, or at four when no separation
    // supplies the black. With n = 4 and a separation set it is left out, with n = 6 it is used.
    const bool useMultiColor = multiColor && (n > 4 || (n == 4 && !separation_.IsValid()));
    if (n <= 3 && !separation_.IsValid())
        return BuildSampledInverse(forward);
    // Must come before the types are chained below, since the destination type of the generation
    // is read there. A generation that already yields the device type is not calculated again.
    if (useMultiColor && multiColor->GetDstType(multiColor->GetSrcType()) != device)
        multiColor->Calculate(forward);

    // The type after the black generation and the multicolour generation: the last members of
    // both chains convert it to the device's type.
    HLColorType separated = HLColorTypes::kCMY;
    if (separation_.IsValid())
        separated = separation_->GetDstType(separated);
    if (useMultiColor)
        separated = multiColor->GetDstType(separated);

    // The model runs from CMY through the separation steps to the colour, so the search has three
    // unknowns however many inks the device has.
    HLObjectPtr<HLTrafoList> model(new HLTrafoList, true);
    model->Append(new HLDefaultColorTrafo(HLColorTypes::kCMY, HLColorTypes::kCMY), true);
    model->Append(separation_.GetPtr(), false);
    if (useMultiColor)
        model->Append(multiColor, false);
    model->Append(new HLDefaultColorTrafo(separated, device), true);
    model->Append(forward, false);

    HLTrafoList* chain = BuildSampledInverse(model.GetPtr());
    // The search answers in CMY. The tail has to repeat the model's steps in the same order, or
    // the device values would not give the colour the search matched.
    chain->Append(separation_.GetPtr(), false);
    if (useMultiColor)
        chain->Append(multiColor, false);
    chain->Append(new HLDefaultColorTrafo(separated, device), true);
    return chain;
}

HLTrafoList* HLInvColorTrafoBuilder::BuildInverse(HLTrafo* forward)
{
    if (!forward)
        return nullptr;
    const int32_t n = forward->GetSrcDim();
    if (n <= 3) {
        // Up to three channels, a separation counts only if it maps three channels to three; one
        // with a fourth output is passed over for the direct inverse.
        if (separation_.IsValid() && separation_->GetDstDim(3) == 3)
            return BuildSeparationInverse(forward);
        return BuildSampledInverse(forward);
    }
    if (n == 4 && separation_.IsValid())
        return BuildSeparationInverse(forward);
    if (multiColor_.IsValid() && multiColor_->GetMode() >= HLMultiColorGeneration::kStandard)
        return BuildSeparationInverse(forward);
    // Reached with four or more channels, for instance n = 6 with a separation but no multicolour
    // generation; the separation is then handed to the inverse itself.
    return BuildCIESeparationInverse(forward);
}

HLTrafoList* HLInvColorTrafoBuilder::BuildCIESeparationInverse(HLTrafo* forward)
{
    if (!forward)
        return nullptr;
    const HLColorType pcs = forward->GetDstType(forward->GetSrcType());
    HLObjectPtr<HLTrafoList> model(new HLTrafoList, true);
    model->Append(forward, false);
    model->Append(new HLDefaultColorTrafo(pcs, ComparisonType(pcs)), true);
    HLObjectPtr<HLFastInkTrafo> fast(new HLFastInkTrafo, true);
    fast->BuildFromTrafos(model.GetPtr(), nullptr, nullptr, nullptr, 0, nullptr);

    HLObjectPtr<HLInvColorTrafoCIESeparation> inverse(new HLInvColorTrafoCIESeparation, true);
    // The forward transform, method and separation are all set before Build is called.
    inverse->SetRefTrafo(fast.GetPtr(), false);
    inverse->SetColorDifferenceMethod(method_);
    inverse->SetSeparation(separation_.GetPtr(), false);
    inverse->Build();
    return new HLTrafoList(inverse.GetPtr());
}

HLTrafoList* HLInvColorTrafoBuilder::BuildLabXInverse(HLTrafo* forward)
{
    if (!forward)
        return nullptr;
    HLObjectPtr<HLInvColorTrafoOptimizeCMY> inverse(new HLInvColorTrafoOptimizeCMY, true);
    inverse->SetRefTrafo(forward, false);
    inverse->SetColorDifferenceMethod(method_);
    HLObjectPtr<HLSetLabXRefColorTrafo> reference(new HLSetLabXRefColorTrafo, true);
    reference->SetRefVector(HLWhiteOfType(forward->GetSrcType()));
    reference->SetRefTrafo(inverse.GetPtr(), false);
    // The order matters: the first member sets the reference on the very inverse that follows it,
    // so each colour must pass through both before the next one enters.
    return new HLTrafoList(reference.GetPtr(), inverse.GetPtr());
}

HLVector HLSetLabXRefColorTrafo::DoTrafo(const HLVector& in)
{
    auto* target = dynamic_cast<HLRefTrafo*>(ref_.GetPtr());
    if (target) {
        // Works on a copy, so the stored vector keeps its own fourth value for later inputs. A
        // LabX input of (50, 10, -20, 80) gives a reference with 80 in fourth place; any other
        // type gets the stored vector unchanged. The colour itself passes through untouched.
        HLVector r = refVector_;
        if (in.GetColorType() == HLColorTypes::kLabX && r.GetDim() > 3 && in.GetDim() > 3)
            r[3] = in.At(3);
        target->SetRefVector(r);
    }
    return in;
}

HLVector HLOptimizeWithInvColorTrafo::DoTrafo(const HLVector& in)
{
    auto* inverse = dynamic_cast<HLInvColorTrafo*>(ref_.GetPtr());
    if (!inverse)
        return in;
    // The roles are swapped here: the input becomes the inverse's reference, while the colour to
    // be matched is the stored vector, the same for every input. Without an inverse the input is
    // returned as it came.
    inverse->SetRefVector(in);
    return inverse->DoTrafo(refVector_);
}
