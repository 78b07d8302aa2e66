#include "HLColor/Spot/HLSpotColorWorkflowTrafo.h"

#include <algorithm>
#include <vector>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLColor/HLToneChanges.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLDeviceLinkTrafo.h"
#include "HLColor/Separation/HLInvColorTrafoBuilder.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLColor/Spot/HLSpotColorOptimizer.h"
#include "HLColor/Spot/HLSpotColorTrafos.h"
#include "HLColor/Spot/HLTrafoCacheMgr.h"
#include "HLCore/HLError.h"
#include "HLIO/HLGlobalData.h"
#include "HLMath/HLMathTools.h"
#include "HLMath/HLTrafoList.h"

namespace HLSpotColorWorkflowTrafoLocal {

constexpr const char* kSource = kHLSpotColorTrafoSource;
constexpr int32_t kMaxChannels = HLTrafo::kMaxPixelChannels;
// Tables are made only of transforms with at most this many inputs.
constexpr int32_t kMaxTableInputs = 16;
constexpr int32_t kAutomaticGrid = -2;
constexpr int32_t kUnsampled = -3;
constexpr int32_t kSubstitute = 4;
constexpr int32_t kInverseMethod = 22;
constexpr double kIdentityTolerance = 1e-6;

// The new transform of the profile, one reference in the pointer.
HLObjectPtr<HLTrafo> Owned(HLTrafo* trafo)
{
    return HLObjectPtr<HLTrafo>(trafo, true);
}

HLColorType ProfileSpace(HLICCProfile* profile)
{
    return HLNormalizeColorSpaceSignature(profile->GetColorSpace());
}

// The device-to-PCS transform of the source followed by a conversion to the CIE type.
HLTrafo* ToCIEList(HLICCProfile* source, int32_t intent, HLColorType type)
{
    auto* list = new HLTrafoList();
    list->Append(source->CreateDeviceToPCSTrafo(intent, kAutomaticGrid, nullptr), true);
    list->Append(new HLDefaultColorTrafo(0, type), true);
    return list;
}

// Indices of the colours by printing order; equal orders keep the array's order.
std::vector<int32_t> PrintingOrder(const HLArray<HLSpotColor>& colors)
{
    const int32_t n = colors.GetCount();
    std::vector<int32_t> order;
    std::vector<bool> taken(static_cast<size_t>(n), false);
    for (int32_t position = 0; position < n; ++position) {
        int32_t best = -1;
        for (int32_t i = 0; i < n; ++i)
            if (!taken[i] && (best < 0 || colors.GetAt(i).GetPrintingOrder() < colors.GetAt(best).GetPrintingOrder()))
                best = i;
        taken[best] = true;
        order.push_back(best);
    }
    return order;
}

}  // namespace HLSpotColorWorkflowTrafoLocal

HLSpotChannel::HLSpotChannel(int32_t channel, HLTrafo* trafo, bool adopt, bool separateOnPaper, double opacity)
    : channel(channel), trafo(trafo, adopt), separateOnPaper(separateOnPaper), opacity(opacity),
      opacity8(DoubleToByte(opacity, 0, 1))
{
}

void HLCombineSpotBytes(uint8_t* b, const uint8_t* f, int32_t dstDim, bool rgb, uint8_t k, uint8_t g, uint8_t s)
{
    for (int32_t i = 0; i < dstDim; ++i) {
        if (rgb)
            b[i] = static_cast<uint8_t>(b[i] * f[i] / 255);
        else if (f[i] != 0)
            b[i] = static_cast<uint8_t>(255 - (255 - f[i]) * (255 - b[i]) / 255);
    }
    if (k != 0)
        b[3] = static_cast<uint8_t>(255 - (255 - b[3]) * (255 - k) / 255);
    if (g != 0) {
        const int32_t m = g * s;
        for (int32_t i = 0; i < dstDim; ++i)
            b[i] = static_cast<uint8_t>(std::clamp((b[i] * (65025 - m) + f[i] * m) / 65025, 0, 255));
    }
}

HLSpotColorWorkflowTrafo::HLSpotColorWorkflowTrafo(bool pixel8Mode) : pixel8Mode_(pixel8Mode)
{
    spotChannels_.SetGrowthStep(10000);
}

HLSpotColorWorkflowTrafo::~HLSpotColorWorkflowTrafo() = default;

void HLSpotColorWorkflowTrafo::Reset()
{
    SetProcessType(0);
    SetSrcType(0);
    SetDstType(0);
    conversionTrafo_ = HLObjectPtr<HLTrafo>();
    forwardTrafo_ = HLObjectPtr<HLTrafo>();
    inverseTrafo_ = HLObjectPtr<HLTrafo>();
    spotChannels_.RemoveAll();
}

void HLSpotColorWorkflowTrafo::SetProcessType(HLColorType type)
{
    processType_ = type;
    processDim_ = HLColorTypeChannels(type);
}

void HLSpotColorWorkflowTrafo::SetSrcType(HLColorType type)
{
    srcType_ = type;
    srcDim_ = HLColorTypeChannels(type);
}

void HLSpotColorWorkflowTrafo::SetDstType(HLColorType type)
{
    dstType_ = type;
    dstDim_ = HLColorTypeChannels(type);
}

HLTrafo* HLSpotColorWorkflowTrafo::TableFor(HLTrafo* trafo, int32_t options, bool force) const
{
    if (!trafo || !pixel8Mode_ || trafo->GetSrcDim() > HLSpotColorWorkflowTrafoLocal::kMaxTableInputs ||
        (!force && trafo->CanConvertPixels8())) {
        if (trafo)
            trafo->AddRef();
        return trafo;
    }
    HLObjectPtr<HLLinkGenericTrafo> table(new HLLinkGenericTrafo(), true);
    table->BuildFromTrafo(trafo, 0, options, nullptr);
    table->AddRef();
    return table.GetPtr();
}

void HLSpotColorWorkflowTrafo::SetConversionTrafo(HLTrafo* trafo, bool adopt)
{
    const HLObjectPtr<HLTrafo> given(trafo, adopt);
    conversionTrafo_ = HLObjectPtr<HLTrafo>(TableFor(trafo, 0, false), true);
}

void HLSpotColorWorkflowTrafo::SetForwardTrafo(HLTrafo* trafo, bool adopt)
{
    using namespace HLColorTypes;
    const HLObjectPtr<HLTrafo> given(trafo, adopt);
    if (!trafo || !pixel8Mode_ || (trafo->CanConvertPixels8() && trafo->GetDstType(0) == kLab)) {
        forwardTrafo_ = given;
        return;
    }
    // The table ends in Lab.
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    list->Append(trafo, false);
    list->Append(new HLDefaultColorTrafo(trafo->GetDstType(0), kLab), true);
    forwardTrafo_ = HLObjectPtr<HLTrafo>(TableFor(list.GetPtr(), 0, true), true);
}

void HLSpotColorWorkflowTrafo::SetInverseTrafo(HLTrafo* trafo, bool adopt)
{
    inverseTrafo_ = HLObjectPtr<HLTrafo>(trafo, adopt);
}

void HLSpotColorWorkflowTrafo::Init(HLICCProfile* srcProfile, HLICCProfile* dstProfile,
                                    const HLArray<HLSpotColor>& spotColors, HLTrafo* srcTrafo, bool adoptSrcTrafo,
                                    HLTrafo* measurementTrafo, bool adoptMeasurementTrafo)
{
    using namespace HLSpotColorWorkflowTrafoLocal;
    using namespace HLColorTypes;
    // Held first, so that an adopted reference is released on every way out.
    const HLObjectPtr<HLTrafo> given(srcTrafo, adoptSrcTrafo);
    const HLObjectPtr<HLTrafo> measurement(measurementTrafo, adoptMeasurementTrafo);
    if ((!srcTrafo && !srcProfile) || !dstProfile)
        HLRaise(ArgErr, nullptr, kSource, 2204);
    Reset();
    SetProcessType(srcTrafo ? srcTrafo->GetSrcType() : ProfileSpace(srcProfile));
    SetDstType(srcTrafo ? srcTrafo->GetDstType(processType_) : ProfileSpace(dstProfile));
    measurementTrafo_ = measurement;

    if (srcTrafo) {
        SetConversionTrafo(srcTrafo, false);
    } else if (HLTrafoCacheMgr::ProfileKey(srcProfile) != HLTrafoCacheMgr::ProfileKey(dstProfile)) {
        if (HLIsInkColorType(processType_) && HLIsInkColorType(dstType_)) {
            HLObjectPtr<HLDeviceLinkTrafo> link(new HLDeviceLinkTrafo(), true);
            link->SetRendering(intent_, 0, 0.0);
            link->SetSrcProfile(srcProfile, nullptr, false);
            link->SetDstProfile(dstProfile, nullptr, false);
            link->SetMethod(1);
            link->Build(nullptr);
            SetConversionTrafo(link.GetPtr(), false);
        } else if (HLIsCIEColorType(dstType_)) {
            SetConversionTrafo(ToCIEList(srcProfile, intent_, dstType_), true);
        } else {
            HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
            list->Append(srcProfile->CreateDeviceToPCSTrafo(intent_, kAutomaticGrid, nullptr), true);
            list->Append(dstProfile->CreatePCSToDeviceTrafo(intent_, kAutomaticGrid, nullptr), true);
            SetConversionTrafo(list.GetPtr(), false);
        }
    } else if (HLIsCIEColorType(dstType_)) {
        SetConversionTrafo(ToCIEList(srcProfile, intent_, dstType_), true);
    }

    for (int32_t k : PrintingOrder(spotColors)) {
        HLSpotColor copy = spotColors.GetAt(k);
        HLCurveLinearization tint;
        HLVector v;
        if (copy.GetConversion() == 4)
            v = copy.GetDstValueVector();
        if (v.GetDim() == 0)
            v = copy.GetSolidColor(-1);
        if (HLIsSpectralColorType(v.GetColorType())) {
            if (measurementTrafo_.IsValid())
                v = measurementTrafo_->DoTrafo(v);
            v = HLColorConvert(kLab, v);
        }
        if (HLIsCIEColorType(v.GetColorType()) && !HLIsCIEColorType(dstType_)) {
            HLObjectPtr<SpotColorOptimizer> optimizer(new SpotColorOptimizer(), true);
            const HLVector device = HLOptimizeSpotColor(optimizer.GetPtr(), &copy, v, 0, copy.GetOption(),
                                                        copy.GetClipLimit(), nullptr, HLVector(), 0.0, dstProfile);
            copy.SetDstValueVector(device);
            copy.SetConversion(4);
        }
        // A solid alone says nothing of the tint's course: the tint follows a blend curve.
        if (copy.GetToneCount(-1) <= 1) {
            HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
            chain->Append(conversionTrafo_.GetPtr(), false);
            chain->Append(dstProfile->CreateDeviceToPCSTrafo(HLRenderingIntents::kMinimumWhiteCompression, kUnsampled, nullptr), true);
            if (v.GetColorType() == processType_)
                HLCalcBlendCurve(&tint, chain.GetPtr(), HLWhiteOfType(processType_), v, kLab);
            else
                HLCalcChannelBlendCurve(&tint, chain.GetPtr(), kLab);
        }
        AddSpotColor(dstProfile, processDim_ + k, copy, tint);
    }
    SetSrcType(HLColorTypeForChannels(processDim_ + spotColors.GetCount()));
}

void HLSpotColorWorkflowTrafo::AddSpotColor(HLICCProfile* dstProfile, int32_t channel, const HLSpotColor& spotColor,
                                            const HLCurveLinearization& tintCurve)
{
    using namespace HLSpotColorWorkflowTrafoLocal;
    using namespace HLColorTypes;
    if (!dstProfile)
        HLRaise(ArgErr, nullptr, kSource, 1804);
    HLSpotColor copy = spotColor;
    double opacity = 0.0;
    // The ink is modelled without opacity; the opacity acts through the blending of DoTrafo.
    if (dstType_ != kLab) {
        opacity = copy.GetOpacity();
        copy.SetOpacity(0.0);
    }
    const int32_t option = HLGetGlobalInt("SpotColorWorkflowOption", 1, true);
    const int32_t spotOption = copy.GetOption();
    const bool separateOnPaper =
        (option & 1) ? opacity > 0 : (spotOption == 2 || spotOption == 3 || spotOption == 4 || opacity > 0);

    if (!forwardTrafo_.IsValid())
        SetForwardTrafo(HLTrafoCacheMgr::GetInstance()->GetDeviceToPCSTrafo(dstProfile, HLRenderingIntents::kMinimumWhiteCompression, 0, kLab),
                        true);
    if (!inverseTrafo_.IsValid() && HLIsDeviceColorType(dstType_)) {
        double totalInk = 0.0;
        const HLVector black = dstProfile->GetDeviceBlack(0, &totalInk);
        HLObjectPtr<HLTrafo> separation;
        HLObjectPtr<HLMultiColorGeneration> generation;
        if (black.GetDim() >= 4)
            separation = Owned(new HLMaxKSeparation(black, totalInk, 0.0));
        if (black.GetDim() >= 5)
            generation = HLObjectPtr<HLMultiColorGeneration>(new HLMultiColorGeneration(kSubstitute), true);
        HLInvColorTrafoBuilder builder(kInverseMethod, separation.GetPtr(), generation.GetPtr(), false);
        HLObjectPtr<HLTrafo> inverse = Owned(builder.BuildInverse(forwardTrafo_.GetPtr()));
        if (pixel8Mode_) {
            HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
            list->Append(new HLDefaultColorTrafo(kLab, kLab), true);
            list->Append(inverse.GetPtr(), false);
            inverse = Owned(TableFor(list.GetPtr(), 1, true));
        }
        inverseTrafo_ = inverse;
    }
    HLObjectPtr<HLTrafo> spot =
        Owned(dstType_ == kLab ? static_cast<HLTrafo*>(new HLLabXToLabTrafo(copy, forwardTrafo_.GetPtr(),
                                                                            inverseTrafo_.GetPtr(),
                                                                            measurementTrafo_.GetPtr(), false))
                               : new HLLabXToDCSOverprintTrafo(copy, forwardTrafo_.GetPtr(), inverseTrafo_.GetPtr(),
                                                               measurementTrafo_.GetPtr(), false));
    if (!tintCurve.IsIdentity(kIdentityTolerance)) {
        HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
        list->Append(new HLLinearizeLabXTrafo(tintCurve), true);
        list->Append(spot.GetPtr(), false);
        spot = HLObjectPtr<HLTrafo>(list.GetPtr());
    }
    if (pixel8Mode_ && !spot->CanConvertPixels8())
        spot = Owned(TableFor(spot.GetPtr(), 1, true));
    spotChannels_.Add(HLSpotChannel(channel, spot.GetPtr(), false, separateOnPaper, opacity));
}

HLVector HLSpotColorWorkflowTrafo::DoTrafo(const HLVector& in)
{
    using namespace HLColorTypes;
    if (pixel8Mode_) {
        uint8_t bytes[HLSpotColorWorkflowTrafoLocal::kMaxChannels];
        if (srcDim_ > HLSpotColorWorkflowTrafoLocal::kMaxChannels || dstDim_ > HLSpotColorWorkflowTrafoLocal::kMaxChannels)
            HLRaise(BufferTooSmall, nullptr, HLSpotColorWorkflowTrafoLocal::kSource, 2080);
        in.ToBytes(bytes, HLMinColorOfTypeEncoded(srcType_, 1), HLMaxColorOfTypeEncoded(srcType_, 1));
        ConvertImage8(1, 1, bytes, bytes, 0, 0, nullptr);
        HLVector out(dstDim_, dstType_);
        out.FromBytes(bytes, HLMinColorOfTypeEncoded(dstType_, 1), HLMaxColorOfTypeEncoded(dstType_, 1));
        return out;
    }
    HLVector d(processDim_, processType_);
    for (int32_t i = 0; i < processDim_ && i < in.GetDim(); ++i)
        d[i] = in.At(i);
    if (conversionTrafo_.IsValid())
        d = conversionTrafo_->DoTrafo(d);
    for (int32_t r = 0; r < spotChannels_.GetCount(); ++r) {
        const HLSpotChannel& record = spotChannels_.GetAt(r);
        const double t = in.At(record.channel);
        if (t == 0)
            continue;
        if (dstType_ == kLab) {
            HLVector c = HLColorConvert(kLabX, d);
            c[3] = t;
            d = record.trafo->DoTrafo(c);
            continue;
        }
        HLVector e;
        if (d.GetDim() > 3 && d.At(3) > 0 && !(record.opacity > 0)) {
            // The background's black is held back and printed over the spot.
            e = HLWhiteOfType(d.GetColorType());
            e[3] = d.At(3);
            d[3] = 0;
        }
        HLVector c;
        if (record.separateOnPaper)
            c = HLWhiteOfType(kLabX);
        else
            c = HLColorConvert(kLabX, forwardTrafo_->DoTrafo(d));
        c[3] = t;
        const HLVector f = record.trafo->DoTrafo(c);
        d = HLCombinePercentChanges(d, f);
        if (e.GetDim() > 3)
            d = HLCombinePercentChanges(d, e);
        if (record.opacity > 0) {
            const double w = t * record.opacity * 0.01;
            for (int32_t i = 0; i < d.GetDim() && i < f.GetDim(); ++i)
                d[i] = (1 - w) * d.At(i) + w * f.At(i);
        }
    }
    return d;
}

void HLSpotColorWorkflowTrafo::ConvertWorkPixel(uint8_t* b, const uint8_t* pixel) const
{
    using namespace HLSpotColorWorkflowTrafoLocal;
    using namespace HLColorTypes;
    if (conversionTrafo_.IsValid()) {
        if (!conversionTrafo_->CanConvertPixels8())
            HLRaise(UnexpectedErr, nullptr, kSource, 2087);
        conversionTrafo_->ConvertImage8(1, 1, b, b, 0, 0, nullptr);
    }
    const bool rgb = dstType_ == kRGB;
    for (int32_t r = 0; r < spotChannels_.GetCount(); ++r) {
        const HLSpotChannel& record = spotChannels_.GetAt(r);
        const uint8_t s = pixel[record.channel];
        if (s == 0)
            continue;
        if (!forwardTrafo_.IsValid() || !forwardTrafo_->CanConvertPixels8())
            HLRaise(UnexpectedErr, nullptr, kSource, 2104);
        if (!record.trafo.IsValid() || !record.trafo->CanConvertPixels8())
            HLRaise(UnexpectedErr, nullptr, kSource, 2106);
        uint8_t labx[4];
        if (dstType_ == kLab) {
            labx[0] = b[0];
            labx[1] = b[1];
            labx[2] = b[2];
            labx[3] = s;
            record.trafo->ConvertImage8(1, 1, labx, b, 0, 0, nullptr);
            continue;
        }
        uint8_t k = 0;
        if (dstDim_ > 3 && record.opacity8 == 0) {
            k = b[3];
            b[3] = 0;
        }
        if (record.separateOnPaper) {
            labx[0] = 255;
            labx[1] = 128;
            labx[2] = 128;
        } else {
            forwardTrafo_->ConvertImage8(1, 1, b, labx, 0, 0, nullptr);
        }
        labx[3] = s;
        uint8_t f[kMaxChannels] = {};
        record.trafo->ConvertImage8(1, 1, labx, f, 0, 0, nullptr);
        HLCombineSpotBytes(b, f, dstDim_, rgb, k, record.opacity8, s);
    }
}

void HLSpotColorWorkflowTrafo::ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                                              const int32_t* inSteps, const int32_t* outSteps, HLProgress*)
{
    using namespace HLSpotColorWorkflowTrafoLocal;
    if (srcDim_ > kMaxChannels || dstDim_ > kMaxChannels || processDim_ > kMaxChannels)
        HLRaise(BufferTooSmall, nullptr, kSource, 2080);
    const uint8_t* src[kMaxChannels];
    uint8_t* dst[kMaxChannels];
    std::copy(in, in + srcDim_, src);
    std::copy(out, out + dstDim_, dst);
    uint8_t pixel[kMaxChannels];
    uint8_t b[kMaxChannels];
    int32_t k = 0;
    while (k < count) {
        for (int32_t c = 0; c < srcDim_; ++c)
            pixel[c] = src[c][static_cast<int64_t>(k) * inSteps[c]];
        // The run: every following pixel whose bytes are all equal to this one.
        int32_t end = k + 1;
        for (; end < count; ++end) {
            bool same = true;
            for (int32_t c = 0; c < srcDim_ && same; ++c)
                same = src[c][static_cast<int64_t>(end) * inSteps[c]] == pixel[c];
            if (!same)
                break;
        }
        std::fill(b, b + kMaxChannels, 0);
        std::copy(pixel, pixel + processDim_, b);
        ConvertWorkPixel(b, pixel);
        for (int32_t j = k; j < end; ++j)
            for (int32_t c = 0; c < dstDim_; ++c)
                dst[c][static_cast<int64_t>(j) * outSteps[c]] = b[c];
        k = end;
    }
}

int32_t HLSpotColorWorkflowTrafo::GetChannelInfo(int32_t index)
{
    if (index == 5) {
        const bool table = pixel8Mode_ && (!conversionTrafo_.IsValid() || conversionTrafo_->GetChannelInfo(5) == 1) &&
                           (!forwardTrafo_.IsValid() || forwardTrafo_->GetChannelInfo(5) == 1);
        if (table)
            for (int32_t r = 0; r < spotChannels_.GetCount(); ++r)
                if (!spotChannels_.GetAt(r).trafo.IsValid())
                    HLRaise(PtrInvalid, nullptr, HLSpotColorWorkflowTrafoLocal::kSource, 2140);
        SetChannelInfo(5, table ? 1 : 0);
    }
    return HLTrafo::GetChannelInfo(index);
}
