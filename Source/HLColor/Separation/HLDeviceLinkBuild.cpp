// The build of a device link's chain: source model into the PCS, gamut mapping, the way back into
// destination device values through the destination's own transform or a steered inversion, and
// the black bypass, exceptions and ink limit around it.
#include <algorithm>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorExceptions.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLCalcLinearization.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLInkLimitTrafo.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLColor/HLMergeColorTrafo.h"
#include "HLColor/HLScaleChroma.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLCompressionTrafo.h"
#include "HLColor/Separation/HLDeviceLinkAuxTrafos.h"
#include "HLColor/Separation/HLDeviceLinkBuild.h"
#include "HLColor/Separation/HLDeviceLinkTrafo.h"
#include "HLColor/Separation/HLGrayBalance.h"
#include "HLColor/Separation/HLInvColorTrafoBuilder.h"
#include "HLColor/Separation/HLInverseLink.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLColor/Separation/HLOOGMappingTrafo.h"
#include "HLColor/Separation/HLParametricInvColorTrafo.h"
#include "HLColor/Separation/HLReferenceColorTrafos.h"
#include "HLCore/HLDebugHooks.h"
#include "HLCore/HLError.h"
#include "HLIO/HLProgress.h"
#include "HLMath/HLMatrix.h"

namespace HLDeviceLinkBuildLocal {

using namespace HLColorTypes;
namespace F = HLDeviceLinkFlags;

// The two extended intents whose gamut mapping the optimisation exception does not run through.
constexpr HLRenderingIntent kNoInversionIntent1 = 9;
constexpr HLRenderingIntent kNoInversionIntent2 = 10;
// Only the amount the shadow compensation is built with. When source and destination both have at
// least four channels, step 20 of Build tries amounts from 0 to 90 and sets the best one instead.
constexpr double kTACCompensation = 50.0;
constexpr double kOptimizeCMYKTuning = 10.0;
// Used by the exception that follows the final table in step 21; the other exceptions of the chain
// take exceptionRange_ instead.
constexpr double kFinalExceptionTolerance = 0.001;
// Build picks between these two by bit 2 of preferBlack, not by the link method.
constexpr int32_t kInkLimitMode = 3;
constexpr int32_t kInkLimitModePreferBlack = 5;

// A device type for a channel count, for transforms that do not type their ends (the profile
// tables): three channels are taken as RGB, four as CMYK.
HLColorType TypeForChannels(int32_t n)
{
    // A count of two also reaches the last line and gets the type HLColorTypeForInks gives for it.
    // The result is a guess from the count alone, so an explicit device type or the transform's
    // own type must be asked first.
    if (n == 1)
        return kGray;
    if (n == 3)
        return kRGB;
    return n == 4 ? kCMYK : HLColorTypeForInks(n);
}

// Type 0 stands for an untyped transform; only then does the channel count decide.
HLColorType SrcTypeOf(HLTrafo* t)
{
    const HLColorType type = t->GetSrcType();
    return type ? type : TypeForChannels(t->GetSrcDim());
}

HLColorType DstTypeOf(HLTrafo* t)
{
    const HLColorType type = t->GetDstType(0);
    return type ? type : TypeForChannels(t->GetDstDim(t->GetSrcDim()));
}

// The destination's PCS-to-device transform through a separation.
HLTrafo* SeparationInverse(int32_t oogMethod, HLTrafo* separation, HLTrafo* dstList)
{
    // The result comes with one reference that belongs to the caller: both uses in Build put it
    // into an adopting HLObjectPtr.
    HLInvColorTrafoBuilder builder(oogMethod, separation, nullptr, false);
    return builder.BuildInverse(dstList);
}

// A table sampled from a list, replacing the list's members.
void SampleInto(HLTrafoList& list, int32_t grid, HLProgress* progress)
{
    // The table must be complete before the list is cleared, because it is sampled from that same
    // list. The list object itself stays, so whoever holds a pointer to it sees the table from
    // then on. The append with false lets the list take its own reference while the local pointer
    // gives up the first one.
    HLObjectPtr<HLLinkGenericTrafo> table(new HLLinkGenericTrafo(), true);
    table->BuildFromTrafo(&list, grid, 0, progress);
    list.Clear();
    list.Append(table.GetPtr(), false);
}

// Prefixes the chain with the setter of trafo's reference vector and appends trafo.
void Bracket(HLTrafoList& chain, HLTrafo* trafo)
{
    // The setter in front sees the colour as it enters the chain, and trafo at the end works on
    // the link's result with that colour as reference. Repeated calls nest: bracketing A and then
    // B gives set B, set A, link, A, B, so the last one bracketed has the final word.
    chain.Prepend(new HLSetRefVectorTrafo(trafo, false), true);
    chain.Append(trafo, false);
}

}  // namespace HLDeviceLinkBuildLocal

// Selects the flags that belong to the exception inside the inversion. Build gives the remainder,
// o & ~p, to the exception around the whole link, so an optimisation flag lands in one of the two
// sets and not in both.
int32_t HLDeviceLinkOptimisationPart(int32_t o)
{
    using namespace HLDeviceLinkFlags;
    // Without kPurify or kFilterExceptions the zero-black flag is the only one that can get into
    // p. With o holding just kPreserveZeroBlack and kFullRGB, p is kPreserveZeroBlack and kFullRGB
    // falls to the link exception.
    int32_t p = o & kPreserveZeroBlack;
    if (o & (kPurify | kFilterExceptions))
        p |= o & kOptimisationMask;
    if (o & kPreserveTVI)
        p &= kPreserveTVIMask;
    return p;
}

// Gathers two forward paths, source device to PCS and destination device to PCS, then finds the
// way from the PCS back to destination values either as a ready transform (fixed) or as a search
// through the destination path (inverse). The chain is laid out around that and wrapped from the
// inside outwards, so the order of the later steps decides which correction overrules which.
void HLDeviceLinkTrafo::Build(HLProgress* progress)
{
    using namespace HLDeviceLinkBuildLocal;
    // Step 1: working values.
    HLSubProgress sub(progress, 0, 1);
    // Both lists run from device values to the PCS. The destination list is therefore not a part
    // of the finished chain; it is the model the inversion searches and the later steps measure
    // with.
    HLObjectPtr<HLTrafoList> srcList(new HLTrafoList(), true);
    HLObjectPtr<HLTrafoList> dstList(new HLTrafoList(), true);
    // Local copies, since steps 9 and 14 change them and a second Build must start from the
    // settings as the user left them.
    int32_t oogMethod = oogMethod_;
    int32_t preferBlack = preferBlackMode_;
    // Stays -1 without a multicolour generation. At 1 the generation acts through the
    // single-channel mode of the exceptions; from 2 on the link is built to the generation's input
    // type and the generation is appended in step 29.
    int32_t multiMode = -1;
    int32_t singleChannel = 0;
    HLColorType compareType = kLcs;

    if (!srcTrafo_.IsValid())
        HLRaise(ArgErr, "the device link has no source", kSource, 1706);
    const HLColorType srcType = srcDeviceType_ ? srcDeviceType_ : SrcTypeOf(srcTrafo_.GetPtr());
    const int32_t srcDim = HLColorTypeChannels(srcType);
    HLColorType dstType = 0;
    // The explicit type wins, then the input side of the forward transform, then the output side
    // of the inverse one. One of the three must exist, but steps 16 and 17 decide later whether
    // what is there suffices for the method.
    if (dstDeviceType_)
        dstType = dstDeviceType_;
    else if (dstTrafo_.IsValid())
        dstType = SrcTypeOf(dstTrafo_.GetPtr());
    else if (dstInverse_.IsValid())
        dstType = DstTypeOf(dstInverse_.GetPtr());
    else
        HLRaise(UnexpectedErr, "the device link has no destination", kSource, 1717);
    int32_t dstDim = HLColorTypeChannels(dstType);

    // Step 4: the flag sets.
    const int32_t o = optimisationFlags_;
    // p has to be known before l, which takes the flags p leaves over.
    int32_t p = HLDeviceLinkOptimisationPart(o);
    int32_t l = (o & ~p) | exceptionFlags_;
    if (HLIsNotAbsoluteIntent(intent1_))
        l |= F::kPureWhite;
    // For more than four destination channels full RGB is replaced by max RGB in both sets. This
    // looks at the destination's own channel count, before step 6 can replace dstDim with that of
    // the generation's input.
    if (dstDim > 4) {
        auto toMaxRGB = [](int32_t f) { return (f & F::kFullRGB) ? ((f & ~F::kFullRGB) | F::kMaxRGB) : f; };
        l = toMaxRGB(l);
        p = toMaxRGB(p);
    }
    // For flags that act on the build itself, whichever exception they were assigned to.
    const int32_t all = p | l;

    // Step 5.
    // An untyped profile table gets its device type in front, so that the lists and what samples
    // them know which colours they take.
    if (!srcTrafo_->GetSrcType())
        srcList->Append(new HLDefaultColorTrafo(srcType, srcType), true);
    srcList->Append(srcTrafo_.GetPtr(), false);
    if (dstTrafo_.IsValid() && !dstTrafo_->GetSrcType())
        dstList->Append(new HLDefaultColorTrafo(dstType, dstType), true);
    dstList->Append(dstTrafo_.GetPtr(), false);

    // Step 6: multicolour generation.
    HLMultiColorGeneration* generation = multiColor_.GetPtr();
    // The two ICC methods are left out, as is a CMYK destination.
    if (method_ != HLDeviceLinkMethod::kICCTrafo && method_ != HLDeviceLinkMethod::kOptimizeICCTrafo &&
        dstType != kCMYK && dstDim >= 4 && generation) {
        multiMode = generation->GetMode();
        if (multiMode >= 2) {
            // From here on dstType and dstDim describe the generation's input, so this must
            // precede the curves, ink limits and exceptions, which are all made for dstType. The
            // two prepends run in reverse: the finished list reads type, generation, destination
            // transform.
            generation->Calculate(dstList.GetPtr());
            dstType = generation->GetSrcType();
            dstDim = HLColorTypeChannels(dstType);
            dstList->Prepend(generation, false);
            dstList->Prepend(new HLDefaultColorTrafo(dstType, dstType), true);
        } else if (multiMode == 1) {
            singleChannel = 1;
        }
    }

    // Step 7: linearisations.
    if (all & F::kNoLinearization) {
        // Curves already present are kept only if both sets exist and fit the current types; one
        // missing or mismatched set makes both be calculated again.
        DropLinearizations();
    } else if (!(srcLinearization_.IsValid() && dstLinearization_.IsValid() &&
                 srcLinearization_->GetSrcType() == srcType && dstLinearization_->GetSrcType() == dstType)) {
        CalcLinearizations(srcList.GetPtr(), dstList.GetPtr());
    }

    // Step 8: destination ink limits of the destination type.
    if (dstInkLimits_.GetColorType() != dstType) {
        if (dstType == kRGB) {
            SetDstInkLimits(HLBlackOfType(dstType, 0), 0, 1);
        } else if (HLIsInkColorType(dstType) && HLIsInkColorType(dstInkLimits_.GetColorType())) {
            // Ink limits of another ink type are converted, not reset, and the total is raised if
            // the converted limits ask for more: a total of 300 with converted limits that sum to
            // 340 becomes 340. A total above the sum stays as it is.
            dstInkLimits_ = HLColorConvert(dstType, dstInkLimits_);
            totalInk_ = std::max(totalInk_, dstInkLimits_.Sum());
        } else {
            SetDstInkLimits(HLBlackOfType(dstType, 1), 0, 0);
        }
    }

    // Step 9: gamut mapping between the devices.
    if (!HLIsICCRenderingIntent(intent1_)) {
        // Copies, so that the black points set by the user survive. One not given as a CIE colour
        // is worked out from the device list and its ink maximum.
        HLVector srcBlack = srcBlackPoint_;
        HLVector dstBlack = dstBlackPoint_;
        if (!HLIsCIEColorType(srcBlack.GetColorType()))
            SeparatedInkMaximum(srcBlack, srcList.GetPtr(), srcInkMaximum_);
        if (!HLIsCIEColorType(dstBlack.GetColorType()))
            SeparatedInkMaximum(dstBlack, dstList.GetPtr(), dstInkLimits_);
        auto compression = [&](HLRenderingIntent intent) {
            auto* c = new HLCompressionTrafo();
            c->SetTrafos(srcList.GetPtr(), dstList.GetPtr(), intent, srcBlack, dstBlack);
            return c;
        };
        if (intent1_ == intent2_) {
            srcList->Append(compression(intent1_), true);
        } else {
            // Both compressions are made before either is appended, so each is given the source
            // list while no compression is in it yet.
            HLCompressionTrafo* first = compression(intent1_);
            HLCompressionTrafo* second = compression(intent2_);
            srcList->Append(new HLMergeColorTrafo(first, second, true, mixFactor_, kLcs), true);
        }
        if (!oogMapping_.IsValid())
            oogMapping_.Set(new HLOOGMappingTrafo(), true);
        // The mapping may answer with another method than the one offered, and that answer is used
        // from here on: for the comparison type, for the inverse of a separation and for the
        // search's colour difference. With ICC intents this block is skipped and oogMethod_ and
        // the Lcs comparison stay.
        oogMethod = oogMapping_->SetDeltaEMethod(oogMethod);
        if (oogMethod == 22 || oogMethod == 23)
            oogMethod = 24;
        compareType = HLColorDifference(oogMethod).GetColorType(kLcs);
    }

    // Step 10.
    if (chromaFactor_ != 1) {
        auto* scale = new HLScaleChroma();
        scale->SetColorType(kLcs);
        scale->SetMode(0, true);
        scale->SetLimit(100);
        scale->SetFactor(chromaFactor_);
        srcList->Append(scale, true);
    }
    // Step 11: both lists end in the comparison type.
    srcList->Append(abstractTrafo_.GetPtr(), false);
    // The search compares the source's colour with the colours of the destination model, so both
    // must arrive in the same type.
    srcList->Append(new HLDefaultColorTrafo(0, compareType), true);
    dstList->Append(new HLDefaultColorTrafo(0, compareType), true);

    // Steps 12 and 13: exceptions.
    HLObjectPtr<HLColorException> linkException;
    // This one has two possible places. With an inversion it moves into the clip in step 16 and
    // corrects each candidate; without one it is bracketed around the chain in step 24.
    HLObjectPtr<HLColorException> optException;
    auto makeException = [&](HLObjectPtr<HLColorException>& e, int32_t flags) {
        e.Set(new HLColorException(srcType, dstType), true);
        e->SetLinearizations(srcLinearization_.GetPtr(), dstLinearization_.GetPtr(), blackCurve_.GetPtr(), false);
        e->SetInkLimits(dstInkLimits_, totalInk_);
        e->SetFlags(flags);
        e->SetTolerance(exceptionRange_);
    };
    if (HLColorException::IsRequired(l, 0, exceptionList_)) {
        makeException(linkException, l);
        linkException->SetOptions(exceptionList_);
    }
    if (HLColorException::IsRequired(p, singleChannel, HLString())) {
        makeException(optException, p);
        optException->SetInkChannelMode(singleChannel);
    }
    // Step 14.
    if (all & F::kPreserveZeroBlack)
        preferBlack |= 1;

    // Step 15: how the destination separation is found.
    HLObjectPtr<HLInvColorTrafo> inverse;
    // deviceRef sits before the source list and derives the wanted separation from source device
    // values; pcsRef sits after the mapping and derives it from the PCS colour. Either steers an
    // inversion, whereas fixed replaces the inversion altogether.
    HLObjectPtr<HLSetRefColorTrafo> deviceRef;
    HLObjectPtr<HLSetRefColorTrafo> pcsRef;
    HLObjectPtr<HLTrafo> fixed;
    HLObjectPtr<HLTrafo> shadowHolder;
    HLCompensateTACSetRefColorTrafo* shadow = nullptr;
    HLObjectPtr<HLColorLinearization> linearization;
    const double k = dstInkLimits_.GetDim() > 3 ? dstInkLimits_.At(3) : 100;
    // The local pointer owns the new inversion, and the raw pointer is returned for the reference
    // transform that is to steer it.
    auto setInverse = [&](HLInvColorTrafo* inv) { inverse.Set(inv, true); return inv; };
    auto fromSeparation = [&](HLTrafo* s) {
        return SeparationInverse(oogMethod, s, dstList.GetPtr());
    };
    // Three channels leave no freedom in black, so the search needs no reference transform. With
    // an ICC intent, or one of the two exempt intents, no search is made here unless the method is
    // kOptimizeICCTrafo, and step 17 falls back on dstInverse_. Destinations below three channels
    // always take that way.
    if (dstDim == 3) {
        if (method_ == HLDeviceLinkMethod::kOptimizeICCTrafo ||
            (!HLIsICCRenderingIntent(intent1_) && intent1_ != kNoInversionIntent1 && intent1_ != kNoInversionIntent2))
            setInverse(new HLInvColorTrafoEx());
    } else if (dstDim >= 4) {
        if (transferLinearization_.IsValid() && dstDim > 4) {
            // Only the inks beyond the fourth are to follow the transfer curves. The first four
            // are set to identity, which also means that a later case may overwrite curve 3 with
            // the black curve.
            linearization.Set(new HLColorLinearization(), true);
            *linearization = *transferLinearization_;
            for (int32_t i = 0; i < 4; ++i)
                linearization->GetCurve(i).SetIdentity();
        }
        using namespace HLDeviceLinkMethod;
        switch (method_) {
        case kICCTrafo:
            // Leaves both fixed and inverse empty on purpose: step 17 then takes dstInverse_.
            break;
        case kKeepSeparation:
            deviceRef.Set(new HLSetRefColorTrafo(setInverse(new HLInvColorTrafoKeepSeparation(1))), true);
            break;
        case kMaximizeBlack:
        case kMinimizeBlack:
        case kCustomSeparation: {
            HLObjectPtr<HLTrafo> s;
            if (method_ == kMaximizeBlack)
                s.Set(new HLMaxKSeparation(dstInkLimits_, totalInk_, 0.0), true);
            else if (method_ == kMinimizeBlack)
                s.Set(new HLMinKSeparation(dstInkLimits_, totalInk_), true);
            else
                s.Set(separation_.GetPtr(), false);
            // With single-channel generation the separation itself steers the search from the
            // source's device values; its inverse is not needed.
            if (multiMode == 1) {
                deviceRef.Set(new HLSetRefColorTrafo(setInverse(new HLInvColorTrafoSeparation(s.GetPtr(), false))),
                              true);
                break;
            }
            HLObjectPtr<HLTrafo> pcsToDevice(fromSeparation(s.GetPtr()), true);
            // An exception needs a search whose candidates it can correct, so here the
            // separation's answer serves only as the reference. Without an exception, or from RGB,
            // the separation's inverse is used directly and no search takes place.
            if (optException.IsValid() && srcType != kRGB) {
                HLInvColorTrafo* inv = setInverse(new HLInvColorTrafoKeepSeparation(1));
                pcsRef.Set(new HLPCSSetRefColorTrafo(inv, pcsToDevice.GetPtr(), optException.GetPtr()), true);
            } else {
                fixed = pcsToDevice;
            }
            break;
        }
        case kReduceBlackBy20:
            deviceRef.Set(new HLBlackMinus20SetRefColorTrafo(setInverse(new HLInvColorTrafoPreferBlack(0, 100, 0, 100))),
                          true);
            break;
        case kOptimizeICCTrafo: {
            if (!dstInverse_.IsValid())
                HLRaise(UnexpectedErr, "the method needs the destination's PCS-to-device transform", kSource, 1911);
            HLInvColorTrafo* inv = setInverse(new HLInvColorTrafoKeepSeparation(1));
            pcsRef.Set(new HLPCSSetRefColorTrafo(inv, dstInverse_.GetPtr(), optException.GetPtr()), true);
            // Drops the transfer curves made before the switch, so the separation of the
            // destination's own inverse reaches the search as it is.
            linearization.Set(nullptr);
            break;
        }
        case kInkControl:
            deviceRef.Set(new HLInkControlSetRefColorTrafo(replaceCMY_, addBlack_, addCMY_, preferBlack,
                                                           setInverse(new HLInvColorTrafoKeepSeparation(1))),
                          true);
            break;
        case kInkSaving:
            deviceRef.Set(new HLInkSavingSetRefColorTrafo(replaceCMY_, k, preferBlack,
                                                          setInverse(new HLInvColorTrafoBlackAmount())),
                          true);
            break;
        case kInkSaving2:
        case kOverlaySeparation:
            deviceRef.Set(new HLOverlaySeparationSetRefColorTrafo(
                              method_ == kOverlaySeparation ? separation_.GetPtr() : nullptr, replaceCMY_, addBlack_, k,
                              preferBlack, setInverse(new HLInvColorTrafoPreferBlack(0, 100, 0, 100))),
                          true);
            break;
        case kKeepBlack:
        case kPreferBlack:
            if (method_ == kKeepBlack)
                setInverse(new HLInvColorTrafoOptimizeCMY());
            else
                setInverse(new HLInvColorTrafoPreferBlack(0, 100, 0, 100));
            deviceRef.Set(new HLSetRefColorTrafo(inverse.GetPtr()), true);
            if (blackCurve_.IsValid()) {
                // For more than four inks a set may already exist with the transfer curves of the
                // extra inks; it must be kept and only its curve 3 replaced.
                if (!linearization.IsValid())
                    linearization.Set(new HLColorLinearization(dstType), true);
                linearization->GetCurve(3) = *blackCurve_;
            }
            break;
        case kOptimizeBlack:
            deviceRef.Set(new HLSetRefColorTrafo(setInverse(new HLInvColorTrafoOptimizeBlack())), true);
            break;
        case kNormalize: {
            HLObjectPtr<HLTrafo> pcsToDevice(fromSeparation(separation_.GetPtr()), true);
            HLInvColorTrafo* inv = setInverse(new HLInvColorTrafoKeepSeparation(1));
            pcsRef.Set(new HLPCSSetNormalizedCMYKRefColorTrafo(inv, pcsToDevice.GetPtr(), preferBlack), true);
            break;
        }
        case kOptimizeCMYK:
            deviceRef.Set(new HLSetRefColorTrafo(setInverse(new HLInvColorTrafoOptimizeCMYK())), true);
            break;
        case kOptimizeCMYSeparation: {
            HLInvColorTrafo* inv = setInverse(new HLInvColorTrafoOptimizeCMYK());
            inv->SetRho(kOptimizeCMYKTuning);
            HLObjectPtr<HLTrafo> pcsToDevice(fromSeparation(separation_.GetPtr()), true);
            // The reference is computed from the source device values by running them through the
            // source path and then the separation's inverse.
            HLObjectPtr<HLTrafoList> list(new HLTrafoList(srcList.GetPtr(), pcsToDevice.GetPtr()), true);
            deviceRef.Set(new HLCMYKPlusKSetRefColorTrafo(list.GetPtr(), inv), true);
            break;
        }
        case kBlackOnly:
            deviceRef.Set(new HLSetBlackOnlyRefColorTrafo(setInverse(new HLInvColorTrafoOptimizeBlack())), true);
            break;
        case kKeepSeparationShadows:
            // The raw pointer is kept for step 20, which tunes the amount; deviceRef owns the
            // object and keeps it alive until Build returns.
            shadow = new HLCompensateTACSetRefColorTrafo(kTACCompensation,
                                                         setInverse(new HLInvColorTrafoKeepSeparation(1)));
            deviceRef.Set(shadow, true);
            break;
        default:
            HLRaise(UndefProc, "unknown device-link method", kSource, 2046);
        }
        if (linearization.IsValid() && !linearization->IsIdentity(-1)) {
            if (deviceRef.IsValid())
                deviceRef->SetLinearization(linearization.GetPtr(), false);
            if (pcsRef.IsValid())
                pcsRef->SetLinearization(linearization.GetPtr(), false);
        }
        // Single-channel generation is the one mode whose reference is not trimmed to CMYK.
        if (multiMode != 1) {
            if (deviceRef.IsValid())
                deviceRef->SetTrimToCMYK(true);
            if (pcsRef.IsValid())
                pcsRef->SetTrimToCMYK(true);
        }
    }

    // Step 16: the inverse's forward model, clip and tables.
    HLObjectPtr<HLDLClipColorTrafo> clip;
    // The same cases as in step 21, where a final table is sampled. It only divides the progress
    // bar: with a final table the two model tables take the first tenth and the rest is left to
    // it, otherwise they fill the whole bar.
    const bool fast = quality_ > 0 && (srcType == kRGB || (srcType == kCMYK && dstDim >= 4) || (srcDim > 5 && dstDim >= 4));
    if (inverse.IsValid()) {
        const int32_t grid = srcDim <= 4 && dstDim <= 4 ? -2 : 0;
        // With more than three inks many ink mixes give the same colour, and the reference picks
        // one. The comparison is true both when neither reference exists and when both do. Three
        // channels are exempt, as step 15 sets no reference for them.
        if (dstDim > 3 && deviceRef.IsValid() == pcsRef.IsValid())
            HLRaise(UnexpectedErr, "a device link needs exactly one reference transform", kSource, 2087);
        HLObjectPtr<HLInkLimitTrafo> ink(new HLInkLimitTrafo(400, HLVector()), true);
        if (dstInkLimits_.GetColorType() == dstType)
            ink->SetLimits(dstInkLimits_);
        ink->SetInkTotal(totalInk_);
        ink->SetFlags((preferBlack & 2) ? kInkLimitModePreferBlack : kInkLimitMode);
        ink->Prepare(dstType);
        // The model starts with the same ink limit the clip uses, so the search judges a candidate
        // by the colour of its limited inks. This must happen before the list is sampled, or the
        // table would show colours of mixes the link may not print.
        dstList->Prepend(ink.GetPtr(), false);
        dstList->Prepend(new HLDefaultColorTrafo(dstType, 0), true);
        clip.Set(new HLDLClipColorTrafo(), true);
        clip->SetBlackCurve(blackCurve_.GetPtr(), false);
        clip->SetInkLimit(ink.GetPtr(), false);
        if (optException.IsValid()) {
            // Filtering inside the search implies purifying as well; compare step 24, where
            // purifying is exchanged for filtering.
            if (p & F::kFilterExceptions)
                optException->SetFlags(p | F::kPurify);
            clip->SetException(optException.GetPtr(), false);
            // The clip holds the exception now. Were the pointer kept, step 24 would bracket it
            // around the chain a second time.
            optException.Set(nullptr);
        }
        inverse->SetClipTrafo(clip.GetPtr(), false);
        // A table's node count grows as a power of the channel count, so a source of more than
        // four channels keeps its exact path. A negative quality_ leaves both lists unsampled.
        if (srcDim <= 4 && quality_ >= 0) {
            HLSubProgress part(&sub, 0, fast ? 0.05 : 0.5);
            SampleInto(*srcList, grid, &part);
        }
        if (quality_ >= 0) {
            HLSubProgress part(&sub, fast ? 0.05 : 0.5, fast ? 0.1 : 1.0);
            SampleInto(*dstList, grid, &part);
        }
        inverse->SetRefTrafo(dstList.GetPtr(), false);
        inverse->SetColorDifferenceMethod(oogMethod);
        inverse->SetErrorLimit(errorLimit_);
        inverse->SetInkRange(inkRange_, inkRangeClipping_);
    }

    // Step 17.
    if (!fixed.IsValid() && !inverse.IsValid())
        fixed = dstInverse_;
    // True when neither way exists, for instance an ICC method without dstInverse_, and also when
    // both do.
    if (fixed.IsValid() == inverse.IsValid())
        HLRaise(UnexpectedErr, "a device link needs an inversion or a PCS-to-device transform", kSource, 2169);

    // Step 18.
    if (oogMapping_.IsValid() && !oogMapping_->IsValid())
        oogMapping_->SetFromTrafo(dstList.GetPtr(), dynamic_cast<HLGCRSeparation*>(separation_.GetPtr()), generation);

    // Step 19: the chain.
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    // The setters come first because the clip and pcsRef need the source's device values, which
    // are gone once the source list has run. The appends rely on null being accepted: of fixed and
    // inverse one is always null here, and the references and the mapping may be.
    chain->Append(new HLDefaultColorTrafo(srcType, 0), true);
    if (clip.IsValid())
        chain->Append(new HLSetRefVectorTrafo(clip.GetPtr(), false), true);
    if (pcsRef.IsValid())
        chain->Append(new HLSetRefVectorTrafo(pcsRef.GetPtr(), false), true);
    chain->Append(deviceRef.GetPtr(), false);
    chain->Append(srcList.GetPtr(), false);
    chain->Append(oogMapping_.GetPtr(), false);
    chain->Append(pcsRef.GetPtr(), false);
    chain->Append(fixed.GetPtr(), false);
    chain->Append(inverse.GetPtr(), false);
    chain->Append(new HLDefaultColorTrafo(0, dstType), true);
    // The steps below go on editing this same list.
    SetChain(chain.GetPtr(), false);

    // Step 20.
    if (shadow && inverse.IsValid() && srcDim >= 4 && dstDim >= 4)
        HLOptimizeShadowCompensation(chain.GetPtr(), inverse.GetPtr(), shadow);

    // Step 21: the final table.
    if (quality_ > 0 && inverse.IsValid()) {
        // A final table replaces the search per colour with an interpolation. The cases without
        // one, such as CMYK to three channels, keep the chain and search at run time.
        HLObjectPtr<HLTrafo> sampled;
        if (srcType == kRGB || (srcType == kCMYK && dstDim > 3)) {
            // quality_ 1 becomes code 0, 2 becomes -1, and 3 or more becomes -4.
            const int32_t code = quality_ == 1 ? 0 : quality_ == 2 ? -1 : -4;
            HLSubProgress part(&sub, fast ? 0.1 : 1.0, 1.0);
            sampled.Set(HLBuildInverseLink(chain.GetPtr(), inverse.GetPtr(), code, &part), true);
        } else if (srcDim > 5 && dstDim >= 4) {
            // May give null when no test colours exist for the source; the chain then stays as it
            // is.
            sampled.Set(HLSampleChainFromTestColors(chain.GetPtr(), &sub), true);
        }
        if (sampled.IsValid()) {
            // The exception in the clip acted on the search's candidates, and interpolation
            // between table nodes can blur what it enforced. It is therefore applied once more
            // behind the table, with a much narrower tolerance and with the source colour as its
            // reference.
            HLObjectPtr<HLColorException> e(new HLColorException(srcType, dstType), true);
            e->SetFlags((p & (srcType == kRGB ? F::kFinalMaskRGB : F::kOptimisationMask)) | F::kPurify);
            e->SetInkChannelMode(singleChannel);
            e->SetTolerance(kFinalExceptionTolerance);
            chain->Clear();
            chain->Append(new HLDefaultColorTrafo(srcType, 0), true);
            chain->Append(new HLSetRefVectorTrafo(e.GetPtr(), false), true);
            chain->Append(sampled.GetPtr(), false);
            chain->Append(e.GetPtr(), false);
        }
    }

    // Step 22: the black bypass.
    if (srcDim > 3 && dstDim > 3 &&
        ((l & (F::kBlackOverprint | F::kPreserve100Black)) || bypassBlack_ < 100)) {
        double b = bypassBlack_;
        // A negative level asks for the automatic one. It must be found before the two bypass
        // transforms join the chain, since the measurement puts its own pair around it.
        if (b < 0)
            b = HLCalcAutoBypassBlack(chain.GetPtr(), dstList.GetPtr(), method_, intent1_);
        auto* post = new HLPostProcessColorTrafo(l, b, blackCurve_.GetPtr());
        chain->Prepend(new HLPreProcessColorTrafo(l, b, post), true);
        chain->Append(post, true);
    }
    // Step 23.
    chain->Append(new HLInkLimitTrafo(totalInk_, HLVector()), true);
    // Step 24.
    if (optException.IsValid()) {
        // Reached only without an inversion. kPurify alone becomes kFilterExceptions alone.
        if (p & (F::kPurify | F::kFilterExceptions))
            optException->SetFlags((p & ~F::kPurify) | F::kFilterExceptions);
        Bracket(*chain, optException.GetPtr());
    }
    // Step 25.
    if (linkException.IsValid())
        Bracket(*chain, linkException.GetPtr());
    // Step 26.
    if (all & F::kPreserveTVI)
        chain->Prepend(HLMakePreserveTVIException(chain.GetPtr(), srcTrafo_.GetPtr(), dstList.GetPtr()), true);
    // Step 27.
    if (all & F::kFullBlack) {
        // Bracketed after the other exceptions, so it overrules them on the output side, and its
        // setter is in front of them, so it judges the source values as they entered.
        HLObjectPtr<HLFullBlackColorTrafo> full(new HLFullBlackColorTrafo(), true);
        Bracket(*chain, full.GetPtr());
    }
    // Step 28.
    chain->Prepend(new HLDefaultColorTrafo(srcType, 0), true);
    chain->Append(new HLDefaultColorTrafo(0, dstType), true);
    // Step 29: the multicolour generation after the link.
    if (multiMode >= 2) {
        // The link so far ends in the generation's input type; t is the type of the inks it
        // produces.
        const HLColorType t = generation->GetDstType(0);
        chain->Append(generation, false);
        chain->Append(new HLInkLimitTrafo(totalInk_, HLVector()), true);
        chain->Append(new HLDefaultColorTrafo(0, t), true);
        if (all & (F::kMaxCMY | F::kMaxRGB)) {
            // The earlier exceptions were made for the generation's input type and cannot act on
            // its output, so the maximum rules get an exception of their own for t.
            HLObjectPtr<HLColorException> e(new HLColorException(srcType, t), true);
            e->SetFlags((all & (F::kMaxCMY | F::kMaxRGB)) | F::kFilterExceptions);
            e->SetTolerance(exceptionRange_);
            Bracket(*chain, e.GetPtr());
            // Bracket has put a setter in front, so the typed entry must be placed ahead of it
            // again.
            chain->Prepend(new HLDefaultColorTrafo(srcType, 0), true);
        }
    }
    sub.SetProgress(1.0);
}

// Derives the curve sets the other steps share: tone curves of each side, the black curve from
// source to destination, and the transfer curves for equal ink types. All of it comes from running
// charts through the two lists, which must therefore already start with a typed transform and
// still end in the PCS.
void HLDeviceLinkTrafo::CalcLinearizations(HLTrafo* srcList, HLTrafo* dstList)
{
    using namespace HLColorTypes;
    using namespace HLRenderingIntents;
    if (!srcList || !dstList)
        HLRaise(ArgErr, "linearisations need both device lists", kSource, 1516);
    constexpr int32_t kBlackEntries = 256;
    constexpr int32_t kBlackPoints = 11;
    const HLColorType s = srcList->GetSrcType();
    const HLColorType d = dstList->GetSrcType();
    const HLVector srcWhite = HLWhiteOfType(s);
    const HLVector dstWhite = HLWhiteOfType(d);
    const HLVector srcBlack = HLBlackOfType(s, 2);
    const HLVector dstBlack = HLBlackOfType(d, 2);
    // True for an absolute intent and for a relative one that still aims at equal colours.
    const bool colorimetric = !HLIsNotAbsoluteIntent(intent1_) || !HLIsNonColorimetricIntent(intent1_);

    // Each side's tone curves from its own chart.
    auto sideCurves = [](HLColorLinearization* set, const HLMatrix& chart, const HLMatrix& colors) {
        // A chart holds one colour per column and one channel per row, so a height of 3 means
        // three channels, whose curves come from the grey balance rather than channel by channel.
        if (chart.GetHeight() == 3) {
            HLCIEGrayBalance(chart, colors, 0).Calculate(set);
        } else {
            HLCalcColorLinearization(chart, colors).Calculate(set);
        }
    };
    const HLMatrix srcChart = HLCalcColorLinearization::MakeChart(s, 0);
    const HLMatrix srcColors = srcList->DoTrafoMatrix(srcChart, nullptr);
    const HLMatrix dstChart = HLCalcColorLinearization::MakeChart(d, 0);
    const HLMatrix dstColors = dstList->DoTrafoMatrix(dstChart, nullptr);
    srcLinearization_.Set(new HLColorLinearization(s), true);
    sideCurves(srcLinearization_.GetPtr(), srcChart, srcColors);
    if (colorimetric && s == d && s != kRGB) {
        // A colorimetric link reproduces the source's tone values on the destination.
        dstLinearization_.Set(new HLColorLinearization(*srcLinearization_), true);
        // The destination set starts as a copy of the source's and is then extended by curves that
        // relate the destination chart to the source chart. RGB and differing types take each
        // side's own curves instead.
        HLColorLinearization reference(d);
        HLCalcRefColorLinearization(dstChart, dstColors, srcChart, srcColors).Calculate(&reference);
        dstLinearization_->ComposeWith(&reference);
    } else {
        dstLinearization_.Set(new HLColorLinearization(d), true);
        sideCurves(dstLinearization_.GetPtr(), dstChart, dstColors);
    }
    // This precedes the black and transfer curves on purpose: both are derived from the averaged
    // and smoothed sets.
    for (HLColorLinearization* set : {srcLinearization_.GetPtr(), dstLinearization_.GetPtr()}) {
        if (set->GetChannelCount() == 3)
            HLColorLinearization::AverageCurves(set, 0, 2);
        HLColorLinearization::Smooth(set, 0.5);
    }

    // The black curve maps a source black tone to the destination black tone of the same look.
    blackCurve_.Set(new HLCurveLinearization(), true);
    // Eleven tones from 0 to 1 are taken back through the source's black curve and forward through
    // the destination's. If the source curve sends 0.4 to 0.5 and the destination curve sends 0.4
    // to 0.45, then tone 0.5 gives 0.45.
    if (srcLinearization_->GetChannelCount() >= 4 && dstLinearization_->GetChannelCount() >= 4) {
        HLVector x(kBlackPoints), y(kBlackPoints);
        for (int32_t i = 0; i < kBlackPoints; ++i) {
            x[i] = i / double(kBlackPoints - 1);
            y[i] = dstLinearization_->GetCurve(3).Apply(srcLinearization_->GetCurve(3).ApplyInverse(x.At(i)));
        }
        blackCurve_->Fit(x, y, 0, kBlackEntries);
    } else {
        // Without a fourth channel on both sides the run from white to black is compared in Lab
        // instead, the source's after gamut compression. The destination's curve is inverted
        // first, because it leads from tone to colour and the way back is needed.
        HLObjectPtr<HLCompressionTrafo> c(new HLCompressionTrafo(), true);
        c->SetTrafos(srcList, dstList, colorimetric ? kMinimumCompression : intent1_, HLVector(), HLVector());
        HLTrafoList srcPath(srcList, c.GetPtr());
        srcPath.Append(new HLDefaultColorTrafo(0, kLab), true);
        blackCurve_->SetFromTrafo(&srcPath, srcWhite, srcBlack, 0, kBlackEntries);
        HLTrafoList dstPath(dstList);
        dstPath.Append(new HLDefaultColorTrafo(0, kLab), true);
        HLCurveLinearization dstCurve;
        dstCurve.SetFromTrafo(&dstPath, dstWhite, dstBlack, 0, kBlackEntries);
        dstCurve.Invert();
        blackCurve_->SetFromCurve(dstCurve, 0);
    }

    // Transfer curves: the destination curve after the inverse source curve, per channel.
    transferLinearization_.Set(nullptr);
    // For all other pairs the transfer set stays null, and Build then skips the extra-ink curves.
    if (s == d && HLIsInkColorType(s)) {
        // Inverting works in place, so the source curves are first composed into a fresh set and
        // srcLinearization_ stays as it was.
        transferLinearization_.Set(new HLColorLinearization(srcLinearization_->GetSrcType()), true);
        transferLinearization_->ComposeWith(srcLinearization_.GetPtr());
        transferLinearization_->Invert();
        transferLinearization_->ComposeWith(dstLinearization_.GetPtr());
    }
}

// Tries ten amounts on the source's black and keeps the one the inversion reproduces best. It has
// to run before the final table is sampled, because an amount set afterwards would not reach the
// table.
void HLOptimizeShadowCompensation(HLTrafo* chain, HLInvColorTrafo* inverse, HLCompensateTACSetRefColorTrafo* tac)
{
    using namespace HLDeviceLinkBuildLocal;
    constexpr double kStep = 10;
    constexpr double kLast = 90;
    constexpr double kGain = 1.0;
    if (!tac)
        return;
    if (!chain || !inverse)
        HLRaise(ArgErr, "the shadow search needs a chain and an inverse", HLDeviceLinkTrafo::kSource, 2591);
    const HLVector black = HLBlackOfType(SrcTypeOf(chain), 3);
    double best = 0;
    double bestError = 0;
    for (double a = 0; a <= kLast; a += kStep) {
        tac->SetAmount(a);
        // The colour returned is not needed: the call makes the inversion in the chain run, and
        // its error is read next.
        chain->DoTrafo(black);
        const double e = inverse->GetLastError();
        // A larger amount must win by more than 1 over the best so far, so near ties stay with the
        // smaller one. Errors of 6, 5.5 and 4.8 for 0, 10 and 20 choose 20: 5.5 is not below 5,
        // but 4.8 is.
        if (a == 0 || e < bestError - kGain) {
            best = a;
            bestError = e;
        }
    }
    // The loop leaves the last amount tried in place, so the best must be set again.
    tac->SetAmount(best);
}

// Lowers the black level at which the bypass starts for as long as the printed colours hardly
// change from those at the starting level. 100 means no bypass and is also the answer without a
// chain or a model.
double HLCalcAutoBypassBlack(HLTrafo* chain, HLTrafo* dstModel, int32_t method, HLRenderingIntent intent)
{
    using namespace HLDeviceLinkBuildLocal;
    if (!chain || !dstModel)
        return 100;
    double start = 100;
    double floor = 0;
    double tolerance = 4.0;
    if (method == 1 || method == 4 || method > 6) {
        if (HLIsNonColorimetricIntent(intent)) {
            start = 90;
        } else {
            start = 95;
            tolerance = 1.0;
        }
    } else {
        // Puts the floor at the start value, so these methods return 100 below without any
        // measurement.
        floor = 100;
    }
    double result = start;
    const HLColorType type = SrcTypeOf(chain);
    const int32_t dim = HLColorTypeChannels(type);
    // A source of more than seven channels gets the start value, 90 or 95, untested.
    if (start <= floor || dim > 7)
        return result;
    // The same pair step 22 puts around the chain, but with no flags and no black curve. The
    // destination model and a Lab conversion follow, so the list gives the printed colour.
    HLObjectPtr<HLPostProcessColorTrafo> post(new HLPostProcessColorTrafo(0, start, nullptr), true);
    HLObjectPtr<HLPreProcessColorTrafo> pre(new HLPreProcessColorTrafo(0, start, post.GetPtr()), true);
    HLTrafoList list(pre.GetPtr(), chain, post.GetPtr(), dstModel);
    list.Append(new HLDefaultColorTrafo(0, kLab), true);
    // The number of colours grows as a power of the channel count, so six and seven channels take
    // the coarser grid.
    const HLMatrix grid = HLGenerateGridChart(type, dim < 6 ? 5 : 3);
    HLMatrix reference;
    const HLColorDifference e76(kDeltaE76);
    const HLColorDifference e00(kDeltaE2000);
    for (double b = start; b >= floor; b -= 5) {
        pre->SetBlack(b);
        post->SetBlack(b);
        HLMatrix lab = list.DoTrafoMatrix(grid, nullptr);
        // The first pass only records the colours to compare with; the level it belongs to is
        // already the result.
        if (b == start) {
            reference = lab;
            continue;
        }
        double d76 = 0;
        double d00 = 0;
        for (int32_t i = 0; i < lab.GetWidth(); ++i) {
            const HLVector a = reference.GetCol(i);
            const HLVector c = lab.GetCol(i);
            d76 = std::max(d76, e76.Distance(a, c));
            d00 = std::max(d00, e00.Distance(a, c));
        }
        // The worst colour of the grid decides. With a tolerance of 4 and the second measure in
        // bounds, differences of 3 at 85, 5 at 80, 3.5 at 75 and 9 at 70 give 75: the 5 is skipped
        // without ending the search, the 9 exceeds 8 and ends it.
        if (d76 <= tolerance && d00 <= 2)
            result = b;
        else if (d76 > 2 * tolerance || d00 > 4)
            break;
    }
    return result;
}

// Runs a set of test colours through the chain and makes a transform from the pairs, for sources
// with too many channels for a full grid. The caller adopts the result and must expect null.
HLTrafo* HLSampleChainFromTestColors(HLTrafo* chain, HLProgress* progress)
{
    constexpr int32_t kChainSamples = 7;
    HLMatrix colours;
    try {
        colours = HLMakeTestColors(chain, 0);
    } catch (const HLError& e) {
        // Only a source type without test colours is tolerated; every other error goes on to the
        // caller.
        if (e.GetCode() != UndefProc)
            throw;
        HLCoreDebugWrite(kHLDebugChannelGeneral, "device link: no test colours for a multicolour source, the chain stays unsampled\n");
        return nullptr;
    }
    HLSubProgress part(progress, 0, 0.75);
    const HLMatrix results = chain->DoTrafoMatrix(colours, &part);
    return HLMakeSampleTrafo(colours, results, kChainSamples, 0, nullptr);
}
