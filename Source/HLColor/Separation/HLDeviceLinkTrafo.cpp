#include "HLColor/Separation/HLDeviceLinkTrafo.h"

#include <algorithm>
#include <array>
#include <typeinfo>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/Separation/HLAutoSeparation.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLColor/Separation/HLOOGMappingTrafo.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFileSpec.h"

namespace HLDeviceLinkTrafoLocal {

using namespace HLColorTypes;
using namespace HLRenderingIntents;

constexpr int32_t kDefaultOOGMethod = 21;
// Profile transforms of the tags as they are, not resampled.
constexpr int32_t kTagsAsTheyAre = -3;
constexpr int32_t kICCProfileFileType = 2;
constexpr int32_t kReadWholeProfile = 2;
// Extra channels of a multicolour colour up to this value count as empty for the merge link.
constexpr double kEmptyChannel = 0.1;
constexpr double kDefaultTotalInk = 400.0;
// The automatic separation is set up for a model without paper-white scaling.
constexpr double kNoWhiteFactor = -100;

const char* const kMethodNames[HLDeviceLinkMethod::kCount] = {
    "ICCTrafo",         "KeepSeparation", "MaximizeBlack", "MinimizeBlack",     "ReduceBlackBy20",
    "OptimizeICCTrafo", "CustomSeparation", "InkControl",  "InkSaving",         "InkSaving2",
    "KeepBlack",        "PreferBlack",    "OptimizeBlack", "OverlaySeparation", "Normalize",
    "OptimizeCMYK",     "OptimizeCMYSeparation", "BlackOnly", "KeepSeparation+Shadows"};

HLObjectPtr<HLICCProfile> ReadProfile(const HLFileSpec& spec)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile.GetPtr()->ReadFromFile(spec, kReadWholeProfile);
    return profile;
}

bool IsUnset(const HLFileSpec& spec)
{
    return spec.GetPath().IsEmpty();
}

bool IsProfileFile(const HLFileSpec& spec)
{
    return spec.GetFileType() == kICCProfileFileType;
}

// The measurements of a chart file as a model of its device.
HLTrafo* ChartModel(const HLFileSpec& spec)
{
    const HLColorChart chart(spec);
    return HLMakeSampleTrafo(chart.GetData(kDeviceClass), chart.GetData(kCIEClass), 0, 0, nullptr);
}

}  // namespace HLDeviceLinkTrafoLocal

const char* HLDeviceLinkMethod::Name(int32_t method)
{
    return method >= 0 && method < kCount ? HLDeviceLinkTrafoLocal::kMethodNames[method] : nullptr;
}

HLDeviceLinkTrafo::HLDeviceLinkTrafo()
{
    separation_.Set(new HLGCRSeparation(HLVector(), 2, 0, 100, 400), true);
}

HLDeviceLinkTrafo::~HLDeviceLinkTrafo() = default;

HLDeviceLinkTrafo& HLDeviceLinkTrafo::operator=(const HLDeviceLinkTrafo& other)
{
    if (this == &other)
        return *this;
    HLObject::operator=(other);
    auto& source = const_cast<HLDeviceLinkTrafo&>(other);
    for (int32_t i = 0; i < kChannelInfoCount; ++i)
        SetChannelInfo(i, source.HLTrafo::GetChannelInfo(i));
    chain_ = other.chain_;
    srcDeviceType_ = other.srcDeviceType_;
    dstDeviceType_ = other.dstDeviceType_;
    method_ = other.method_;
    intent1_ = other.intent1_;
    intent2_ = other.intent2_;
    chromaFactor_ = other.chromaFactor_;
    mixFactor_ = other.mixFactor_;
    srcInkMaximum_ = other.srcInkMaximum_;
    srcBlackPoint_ = other.srcBlackPoint_;
    dstInkLimits_ = other.dstInkLimits_;
    dstBlackPoint_ = other.dstBlackPoint_;
    totalInk_ = other.totalInk_;
    replaceCMY_ = other.replaceCMY_;
    addBlack_ = other.addBlack_;
    addCMY_ = other.addCMY_;
    preferBlackMode_ = other.preferBlackMode_;
    exceptionFlags_ = other.exceptionFlags_;
    optimisationFlags_ = other.optimisationFlags_;
    exceptionList_ = other.exceptionList_;
    exceptionRange_ = other.exceptionRange_;
    bypassBlack_ = other.bypassBlack_;
    oogMethod_ = other.oogMethod_;
    errorLimit_ = other.errorLimit_;
    inkRange_ = other.inkRange_;
    inkRangeClipping_ = other.inkRangeClipping_;
    quality_ = other.quality_;
    srcTrafo_ = other.srcTrafo_;
    dstTrafo_ = other.dstTrafo_;
    dstInverse_ = other.dstInverse_;
    abstractTrafo_ = other.abstractTrafo_;
    mergeTrafo_ = other.mergeTrafo_;
    separation_ = other.separation_;
    multiColor_ = other.multiColor_;
    oogMapping_ = other.oogMapping_;
    srcLinearization_ = other.srcLinearization_;
    dstLinearization_ = other.dstLinearization_;
    transferLinearization_ = other.transferLinearization_;
    blackCurve_ = other.blackCurve_;
    return *this;
}

HLColorType HLDeviceLinkTrafo::GetSrcType() const
{
    return chain_.IsValid() ? chain_.GetPtr()->GetSrcType() : HLColorTypeTrafo::GetSrcType();
}

HLColorType HLDeviceLinkTrafo::GetDstType(HLColorType type) const
{
    return chain_.IsValid() ? chain_.GetPtr()->GetDstType(type) : type;
}

HLVector HLDeviceLinkTrafo::DoTrafo(const HLVector& in)
{
    using namespace HLDeviceLinkTrafoLocal;
    if (!chain_.IsValid())
        Build(nullptr);
    if (!chain_.IsValid())
        HLRaise(PtrInvalid, "the device link has no chain", kSource, 1190);
    HLVector out = chain_.GetPtr()->DoTrafo(in);
    if (!mergeTrafo_.IsValid())
        return out;
    HLTrafo* merge = mergeTrafo_.GetPtr();
    const int32_t n = merge->GetSrcDim();
    if (merge->GetDstDim(n) != out.GetDim() || in.GetDim() < n)
        return out;
    for (int32_t i = n; i < in.GetDim(); ++i) {
        if (in.At(i) > kEmptyChannel)
            return out;
    }
    return merge->DoTrafo(HLVector(n, merge->GetSrcType(), in.GetData()));
}

HLVector& HLDeviceLinkTrafo::SeparatedInkMaximum(HLVector& out, HLTrafo* trafo, const HLVector& inks)
{
    using namespace HLDeviceLinkTrafoLocal;
    if (!trafo) {
        out = HLVector();
        return out;
    }
    const HLColorType type = trafo->GetSrcType();
    if (inks.GetColorType() == type)
        out = inks;
    else if (type == kRGB || !HLIsKnownColorType(inks.GetColorType()))
        out = HLBlackOfType(type, 1);
    else
        out = HLColorConvert(type, inks);
    const bool ownSeparation = method_ == HLDeviceLinkMethod::kICCTrafo ||
                               method_ == HLDeviceLinkMethod::kOptimizeICCTrafo ||
                               method_ == HLDeviceLinkMethod::kCustomSeparation;
    if (out.GetDim() > 3 && !ownSeparation) {
        HLAutoSeparation automatic(trafo, false, kNoWhiteFactor);
        out = automatic.RefineBlackPoint(out, HLVector());
    }
    return out;
}

int32_t HLDeviceLinkTrafo::SetMethod(int32_t method)
{
    method_ = method;
    return method_;
}

void HLDeviceLinkTrafo::SetRendering(HLRenderingIntent intent1, HLRenderingIntent intent2, double factor)
{
    if (intent1 == intent2 || factor == 1) {
        intent1_ = intent2_ = factor == 0 ? intent1 : intent2;
        mixFactor_ = 0;
    } else if (factor == 0) {
        intent1_ = intent2_ = intent1;
        mixFactor_ = 0;
    } else if (HLIsICCRenderingIntent(intent1) || HLIsICCRenderingIntent(intent2)) {
        intent1_ = intent2_ = factor > 0.5 ? intent2 : intent1;
        mixFactor_ = 0;
    } else if (factor > 0.5) {
        intent1_ = intent2;
        intent2_ = intent1;
        mixFactor_ = 1 - factor;
    } else {
        intent1_ = intent1;
        intent2_ = intent2;
        mixFactor_ = factor;
    }
    DropLinearizations();
}

void HLDeviceLinkTrafo::SetInkControl(double replaceCMY, double addBlack, double addCMY)
{
    replaceCMY_ = replaceCMY;
    addBlack_ = addBlack;
    addCMY_ = addCMY;
}

void HLDeviceLinkTrafo::SetExceptions(int32_t exceptionFlags, int32_t optimisationFlags, double range,
                                      double bypassBlack, const HLString& list)
{
    exceptionFlags_ = exceptionFlags;
    optimisationFlags_ = optimisationFlags;
    exceptionRange_ = range;
    bypassBlack_ = bypassBlack;
    exceptionList_ = list;
}

void HLDeviceLinkTrafo::SetInkRange(double range, double clipping)
{
    inkRange_ = range;
    inkRangeClipping_ = clipping;
}

void HLDeviceLinkTrafo::SetQuality(int32_t quality, int32_t preferBlackMode)
{
    quality_ = quality;
    preferBlackMode_ = preferBlackMode;
}

void HLDeviceLinkTrafo::SetOOGMethod(int32_t method, double errorLimit)
{
    if (method != oogMethod_) {
        oogMethod_ = method > 0 ? method : HLDeviceLinkTrafoLocal::kDefaultOOGMethod;
        oogMapping_.Set(nullptr);
    }
    errorLimit_ = errorLimit;
}

void HLDeviceLinkTrafo::SetSeparation(HLColorSeparationBase* separation, bool adopt)
{
    separation_.Set(separation, adopt);
    oogMapping_.Set(nullptr);
}

void HLDeviceLinkTrafo::SetMultiColorGeneration(HLMultiColorGeneration* generation, bool adopt)
{
    multiColor_.Set(generation, adopt);
    oogMapping_.Set(nullptr);
}

void HLDeviceLinkTrafo::SetSrcTrafo(HLTrafo* trafo, bool adopt)
{
    srcBlackPoint_ = HLVector();
    srcDeviceType_ = 0;
    srcTrafo_.Set(trafo, adopt);
    DropLinearizations();
}

void HLDeviceLinkTrafo::SetDstTrafo(HLTrafo* trafo, bool adopt)
{
    dstBlackPoint_ = HLVector();
    dstDeviceType_ = 0;
    dstTrafo_.Set(trafo, adopt);
    DropLinearizations();
}

void HLDeviceLinkTrafo::SetDstInverseTrafo(HLTrafo* trafo, bool adopt)
{
    dstBlackPoint_ = HLVector();
    dstInverse_.Set(trafo, adopt);
    oogMapping_.Set(nullptr);
}

void HLDeviceLinkTrafo::SetAbstractTrafo(HLTrafo* trafo, bool adopt)
{
    abstractTrafo_.Set(trafo, adopt);
}

void HLDeviceLinkTrafo::SetMergeTrafo(HLTrafo* trafo, bool adopt)
{
    mergeTrafo_.Set(trafo, adopt);
}

void HLDeviceLinkTrafo::SetChain(HLTrafoList* chain, bool adopt)
{
    chain_.Set(chain, adopt);
}

void HLDeviceLinkTrafo::DropLinearizations()
{
    srcLinearization_.Set(nullptr);
    dstLinearization_.Set(nullptr);
    transferLinearization_.Set(nullptr);
    blackCurve_.Set(nullptr);
}

bool HLDeviceLinkTrafo::IsBlackCompensation() const
{
    using namespace HLDeviceLinkTrafoLocal;
    return intent1_ == intent2_ && (intent1_ == kBlackCompensationPerceptual || intent1_ == kBlackCompensation);
}

HLRenderingIntent HLDeviceLinkTrafo::ProfileIntent() const
{
    using namespace HLDeviceLinkTrafoLocal;
    if (HLIsICCRenderingIntent(intent1_))
        return intent1_;
    if (intent1_ == intent2_ && intent1_ == kBlackCompensationPerceptual)
        return kPerceptual;
    if (intent1_ == intent2_ && intent1_ == kBlackCompensation)
        return kRelativeColorimetric;
    return kAbsoluteColorimetric;
}

void HLDeviceLinkTrafo::SetSrcProfile(HLICCProfile* profile, HLTrafo* trafo, bool adopt)
{
    using namespace HLDeviceLinkTrafoLocal;
    if (!profile) {
        SetSrcTrafo(trafo, adopt);
        return;
    }
    // A reference handed over with a profile is not used.
    const HLObjectPtr<HLTrafo> unused(trafo, adopt);
    SetSrcTrafo(profile->CreateDeviceToPCSTrafo(ProfileIntent(), kTagsAsTheyAre, nullptr), true);
    srcDeviceType_ = profile->GetColorSpace();
    if (IsBlackCompensation() && method_ == HLDeviceLinkMethod::kICCTrafo)
        profile->DetectBlackPoint(srcBlackPoint_, kRelativeColorimetric, nullptr, false);
    srcInkMaximum_ = profile->GetDeviceBlack(kPerceptual, nullptr);
    if (srcInkMaximum_.GetDim() > 3) {
        HLAutoSeparation automatic;
        double total = kDefaultTotalInk;
        automatic.AdjustBlackPointForProfile(profile, srcInkMaximum_, &total, 2, 0);
    }
}

void HLDeviceLinkTrafo::SetDstProfile(HLICCProfile* profile, HLTrafo* trafo, bool adopt)
{
    using namespace HLDeviceLinkTrafoLocal;
    if (!profile) {
        SetDstTrafo(trafo, adopt);
        dstBlackPoint_ = HLVector();
        dstInverse_.Set(nullptr);
        oogMapping_.Set(nullptr);
        return;
    }
    const HLObjectPtr<HLTrafo> unused(trafo, adopt);
    const HLRenderingIntent intent = ProfileIntent();
    SetDstTrafo(profile->CreateDeviceToPCSTrafo(intent, kTagsAsTheyAre, nullptr), true);
    SetDstInverseTrafo(profile->CreatePCSToDeviceTrafo(intent, kTagsAsTheyAre, nullptr), true);
    dstDeviceType_ = profile->GetColorSpace();
    if (IsBlackCompensation() && method_ == HLDeviceLinkMethod::kICCTrafo)
        profile->DetectDestinationBlackPoint(dstBlackPoint_, kRelativeColorimetric, nullptr, false);
    double total = kDefaultTotalInk;
    const HLVector black = profile->GetDeviceBlack(kPerceptual, &total);
    SetDstInkLimits(black, total, 1);
}

void HLDeviceLinkTrafo::SetAbstProfile(HLICCProfile* profile, HLTrafo* trafo, bool adopt)
{
    using namespace HLRenderingIntents;
    if (!profile) {
        SetAbstractTrafo(trafo, adopt);
        return;
    }
    const HLObjectPtr<HLTrafo> unused(trafo, adopt);
    if (!HLIsCIEColorType(profile->GetColorSpace()))
        HLRaise(ArgErr, "the abstract profile's colour space is not a CIE type", kSource, 1336);
    if (!HLIsCIEColorType(profile->GetPCS()))
        HLRaise(ArgErr, "the abstract profile's PCS is not a CIE type", kSource, 1338);
    const HLRenderingIntent intent = HLIsICCRenderingIntent(intent1_) ? intent1_ : kAbsoluteColorimetric;
    SetAbstractTrafo(profile->CreateDeviceToPCSTrafo(intent, HLDeviceLinkTrafoLocal::kTagsAsTheyAre, nullptr), true);
}

void HLDeviceLinkTrafo::SetMergeProfile(HLICCProfile* profile)
{
    using namespace HLDeviceLinkTrafoLocal;
    if (!profile) {
        SetMergeTrafo(nullptr, false);
        return;
    }
    SetMergeTrafo(profile->CreateDeviceToPCSTrafo(kPerceptual, kTagsAsTheyAre, nullptr), true);
}

void HLDeviceLinkTrafo::SetSrcFromFileSpec(const HLFileSpec& spec)
{
    using namespace HLDeviceLinkTrafoLocal;
    if (IsUnset(spec))
        SetSrcProfile(nullptr, nullptr, false);
    else if (IsProfileFile(spec))
        SetSrcProfile(ReadProfile(spec).GetPtr(), nullptr, false);
    else
        SetSrcProfile(nullptr, ChartModel(spec), true);
}

void HLDeviceLinkTrafo::SetDstFromFileSpec(const HLFileSpec& spec)
{
    using namespace HLDeviceLinkTrafoLocal;
    if (IsUnset(spec))
        SetDstProfile(nullptr, nullptr, false);
    else if (IsProfileFile(spec))
        SetDstProfile(ReadProfile(spec).GetPtr(), nullptr, false);
    else
        SetDstProfile(nullptr, ChartModel(spec), true);
}

void HLDeviceLinkTrafo::SetAbstFromFileSpec(const HLFileSpec& spec)
{
    using namespace HLDeviceLinkTrafoLocal;
    if (IsUnset(spec))
        SetAbstProfile(nullptr, nullptr, false);
    else
        SetAbstProfile(ReadProfile(spec).GetPtr(), nullptr, false);
}

void HLDeviceLinkTrafo::SetMergeFromFileSpec(const HLFileSpec& spec)
{
    using namespace HLDeviceLinkTrafoLocal;
    if (IsUnset(spec))
        SetMergeProfile(nullptr);
    else
        SetMergeProfile(ReadProfile(spec).GetPtr());
}

void HLDeviceLinkTrafo::SetDstInkLimits(const HLVector& limits, double totalInk, int32_t mode)
{
    using namespace HLDeviceLinkTrafoLocal;
    dstInkLimits_ = limits;
    totalInk_ = totalInk > 0 ? totalInk : limits.Sum();
    if (limits.GetColorType() == kRGB)
        totalInk_ = std::max(totalInk_, 300 - limits.Sum() / 255 * 100);
    if (limits.GetDim() <= 3 || mode == 1)
        return;
    HLAutoSeparation automatic;
    automatic.SetTrafo(dstTrafo_.GetPtr(), false, kNoWhiteFactor);
    automatic.AdjustBlackPoint(dstInkLimits_, &totalInk_, mode, 0);
}

HLDeviceLinkTrafo* HLNewDeviceLink(const HLFileSpec& src, const HLFileSpec& dst, HLRenderingIntent intent,
                                   int32_t method)
{
    HLObjectPtr<HLDeviceLinkTrafo> link(new HLDeviceLinkTrafo(), true);
    HLDeviceLinkTrafo* l = link.GetPtr();
    l->SetMethod(method);
    l->SetRendering(intent, 0, 0.0);
    l->SetSrcFromFileSpec(src);
    l->SetDstFromFileSpec(dst);
    l->Build(nullptr);
    l->AddRef();
    return l;
}

HLTrafo* HLDeviceLinkTrafo::MakeWorkerCopy(HLWorkerCopies& copies)
{
    if (typeid(*this) != typeid(HLDeviceLinkTrafo) || !chain_.IsValid())
        return nullptr;
    const std::array<HLTrafo*, 2> members = {chain_.GetPtr(), mergeTrafo_.GetPtr()};
    return ShareOrCopyMembers(copies, members, [this](const std::array<HLTrafo*, 2>& copied) -> HLTrafo* {
        auto* chain = dynamic_cast<HLTrafoList*>(copied[0]);
        if (!chain)
            return nullptr;
        auto* copy = new HLDeviceLinkTrafo();
        *copy = *this;
        copy->chain_.Set(chain, false);
        copy->mergeTrafo_.Set(copied[1], false);
        return copy;
    });
}
