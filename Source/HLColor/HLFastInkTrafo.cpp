#include "HLColor/HLFastInkTrafo.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLColor/HLColorTools.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLStatistic.h"
#include "HLMath/HLTrafoList.h"
#include "HLIO/HLProgress.h"

namespace {

constexpr const char* kHLFastInkSource = HLFastInkTrafo::kSource;

// A new link sampled from the transform, or from [filter, transform] when a filter is given.
HLLinkGenericTrafo* HLFastInkSample(HLTrafo* trafo, FilterMultiColor* filter, int32_t grid, int32_t options,
                                    HLProgress* progress)
{
    HLObjectPtr<HLTrafo> source(trafo);
    if (filter) {
        auto* chain = new HLTrafoList();
        source.Set(chain, true);
        chain->Append(filter, true);
        chain->Append(trafo, false);
    }
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    link->BuildFromTrafo(source.GetPtr(), grid, options, progress);
    link->AddRef();
    return link.GetPtr();
}

// The patches of one subset, duplicates merged and removed.
void HLFastInkCleanSubset(HLMatrix& device, HLMatrix& measured)
{
    MergeDuplicateColumns(device, measured, 0.1, HLAverageMethod(HLAverageMethod::kTrimmedMean), nullptr, nullptr,
                          nullptr, nullptr);
    RemoveDuplicateColumns(device, measured, 0.1);
}

HLTrafo* HLFastInkFit(const HLMatrix& device, const HLMatrix& measured, int32_t grid, HLProgress* parent,
                      double start, double end)
{
    HLSubProgress progress(parent, start, end);
    return HLMakeSampleTrafo(device, measured, 5, grid, &progress);
}

// The first channels of in, relabelled.
void HLFastInkCut(const HLVector& in, int32_t n, HLColorType type, HLVector& out)
{
    out.SetDimAndType(n, type);
    for (int32_t c = 0; c < n; ++c)
        out[c] = in.GetUnchecked(c);
}

void HLFastInkAdd(HLVector& sum, const HLVector& v, double weight)
{
    if (v.GetDim() != sum.GetDim())
        HLRaise(DimMismatch, nullptr, kHLFastInkSource, 3130);
    for (int32_t c = 0; c < sum.GetDim(); ++c)
        sum[c] += weight * v.GetUnchecked(c);
}

HLLinkGenericTrafo* HLFastInkNeed(const HLObjectPtr<HLLinkGenericTrafo>& model, int32_t line)
{
    if (!model.GetPtr())
        HLRaise(PtrInvalid, nullptr, kHLFastInkSource, line);
    return model.GetPtr();
}

}  // namespace

HLFastInkTrafo::HLFastInkTrafo()
{
    inks_.SetGrowthStep(10000);
}

HLFastInkTrafo::~HLFastInkTrafo()
{
    ReleaseModels();
}

void HLFastInkTrafo::ReleaseModels()
{
    inks_.RemoveAll();
    cmyk_.Set(nullptr);
    cmy_.Set(nullptr);
    main_.Set(nullptr);
}

HLColorType HLFastInkTrafo::GetSrcType() const
{
    return main_.GetPtr() ? main_->GetSrcType() : 0;
}

HLColorType HLFastInkTrafo::GetDstType(HLColorType type) const
{
    return main_.GetPtr() ? main_->GetDstType(type) : 0;
}

int32_t HLFastInkTrafo::GetGridSize(int32_t table) const
{
    switch (table) {
    case 3: return g3_;
    case 4: return g4_;
    case 5: return g5_;
    default: return gN_;
    }
}

void HLFastInkTrafo::SetGridSizes(int32_t channels, int32_t q3, int32_t q4, int32_t q5, int32_t qN)
{
    channels_ = channels;
    if (channels <= 3)
        q4 = q3;
    if (channels <= 4)
        qN = q4;
    g3_ = HLLinkGridPoints(3, q3);
    g4_ = HLLinkGridPoints(4, q4);
    g5_ = HLLinkGridPoints(5, q5);
    gN_ = HLLinkGridPoints(channels, qN);
    if (q4 == 0)
        g4_ = std::min(g4_, g3_);
    if (q5 == 0)
        g5_ = std::min(g5_, g4_);
    if (qN == 0)
        gN_ = std::min(gN_, g5_);
    if (channels <= 2)
        g3_ = 2;
    if (channels <= 3)
        g4_ = 2;
    if (channels <= 5)
        g5_ = 2;
    else
        gN_ = std::min(gN_, HLLinkGridPoints(channels, -2));
    if (channels <= 3)
        gN_ = std::max(gN_, g3_);
}

void HLFastInkTrafo::SizesFor(int32_t channels)
{
    if (channels != channels_)
        SetGridSizes(channels, 0, 0, 0, 0);
}

void HLFastInkTrafo::BuildFromTrafos(HLTrafo* full, HLTrafo* cmy, HLTrafo* cmyk, HLTrafo* const* inks,
                                     int32_t options, HLProgress* progress)
{
    ReleaseModels();
    if (!full)
        return;
    const int32_t n = full->GetSrcDim();
    HLSubProgress all(progress, 0, 1);
    SizesFor(n);
    const double w3 = std::pow(double(g3_), 3), w4 = n > 3 ? std::pow(double(g4_), 4) : 0;
    const double wN = std::pow(double(gN_), n), w5 = std::pow(double(g5_), 5);
    double total = w3 + w4 + wN;
    if (n > 4 && gN_ < g5_)
        total += (n - 4) * w5;
    {
        HLSubProgress part(&all, 0, wN / total);
        main_.Set(HLFastInkSample(full, nullptr, gN_, options, &part), true);
    }
    {
        HLSubProgress part(&all, wN / total, (wN + w3) / total);
        cmy_.Set(cmy ? HLFastInkSample(cmy, nullptr, g3_, options, &part)
                     : HLFastInkSample(full, n <= 3 ? nullptr : new FilterMultiColor(n, 0), g3_, options, &part),
                 true);
    }
    if (n > 3) {
        HLSubProgress part(&all, (wN + w3) / total, (wN + w3 + w4) / total);
        cmyk_.Set(cmyk ? HLFastInkSample(cmyk, nullptr, g4_, options, &part)
                       : HLFastInkSample(full, new FilterMultiColor(n, 3), g4_, options, &part),
                  true);
    }
    if (gN_ < g5_) {
        for (int32_t e = 4; e < n; ++e) {
            HLSubProgress part(&all, ((e - 4) * w5 + w3 + w4 + wN) / total, ((e - 3) * w5 + w3 + w4 + wN) / total);
            HLTrafo* own = inks && e - 4 < kMaxInkTrafos ? inks[e - 4] : nullptr;
            HLObjectPtr<HLLinkGenericTrafo> ink(
                own ? HLFastInkSample(own, nullptr, g5_, options, &part)
                    : HLFastInkSample(full, new FilterMultiColor(n, e), g5_, options, &part),
                true);
            inks_.Add(ink);
        }
    }
}

void HLFastInkTrafo::Build(const HLMatrix& device, const HLMatrix& measured, HLProgress* progress)
{
    HLMatrix s(device), d(measured);
    const int32_t a = s.GetHeight();
    HLSubProgress all(progress, 0, 1);
    SizesFor(a);
    const bool inkTables = gN_ < g5_;
    HLCompleteCornerSamples(s, d);
    HLObjectPtr<HLTrafo> models[3 + kMaxInkTrafos];
    models[0].Set(HLFastInkFit(s, d, gN_, &all, 0, inkTables ? 0.2 : 0.4), true);
    if (a > 3) {
        const HLColorType types[2] = {HLColorTypes::kCMY, HLColorTypes::kCMYK};
        const int32_t grids[2] = {g3_, g4_};
        const double ends[2] = {inkTables ? 0.25 : 0.6, inkTables ? 0.3 : 0.9};
        double start = inkTables ? 0.2 : 0.4;
        for (int32_t t = 0; t < 2; ++t) {
            HLMatrix subset(s), values(d);
            HLReduceToColorType(subset, values, types[t]);
            HLFastInkCleanSubset(subset, values);
            models[1 + t].Set(HLFastInkFit(subset, values, grids[t], &all, start, ends[t]), true);
            start = ends[t];
        }
    }
    if (inkTables) {
        for (int32_t i = 4; i < std::min(a, 10); ++i) {
            HLVector mask(a);
            for (int32_t c = 4; c < a; ++c)
                mask[c] = c == i ? 0 : 1;
            HLMatrix subset(s), values(d);
            HLRemoveChannels(subset, values, mask);
            HLFastInkCleanSubset(subset, values);
            models[3 + i - 4].Set(HLFastInkFit(subset, values, g5_, &all, 0.3 + 0.6 * (i - 4) / (a - 4),
                                               0.3 + 0.6 * (i - 3) / (a - 4)),
                                  true);
        }
    }
    HLSubProgress rest(&all, inkTables ? 0.9 : (a > 3 ? 0.9 : 0.4), 1);
    HLTrafo* inks[kMaxInkTrafos];
    for (int32_t j = 0; j < kMaxInkTrafos; ++j)
        inks[j] = models[3 + j].GetPtr();
    BuildFromTrafos(models[0].GetPtr(), models[1].GetPtr(), models[2].GetPtr(), inks, 1, &rest);
}

HLVector HLFastInkTrafo::DoTrafo(const HLVector& in)
{
    const int32_t c = in.GetDim();
    if (c < 3)
        return HLFastInkNeed(main_, 3110)->DoTrafo(in);
    if (c == 3)
        return HLFastInkNeed(cmy_, 3111)->DoTrafo(in);
    HLLinkGenericTrafo* full = HLFastInkNeed(main_, 3112);
    const double s4 = 100.0 / (g4_ - 1);
    const double s5 = 100.0 / (std::max(g5_, gN_) - 1);
    // Weights of the CMY, CMYK and main tables and of each extra ink's table. Ink amounts below 0
    // count as none, so that no weight leaves 0 .. 1.
    constexpr int32_t kMaxExtra = HLLinkGeneric::kMaxInputs - 4;
    const int32_t extra = c - 4;
    if (extra > kMaxExtra)
        HLRaise(DimMismatch, nullptr, kSource, 3113);
    double m[kMaxExtra];
    std::fill(m, m + extra, 1.0);
    const double k = std::max(0.0, in.GetUnchecked(3) / s4);
    double w3 = k < 1 ? 1 - k : 0;
    double w4 = k < 1 ? k : 1;
    for (int32_t i = 0; i < extra; ++i) {
        const double t = std::clamp(in.GetUnchecked(4 + i) / s5, 0.0, 1.0);
        w3 *= 1 - t;
        w4 *= 1 - t;
        for (int32_t j = 0; j < extra; ++j)
            m[j] *= j == i ? t : 1 - t;
    }
    double wN = 1 - w3 - w4;
    for (int32_t j = 0; j < extra; ++j)
        wN -= m[j];
    HLVector out(full->GetDstDim(0), full->GetDstType(0));
    HLVector part;
    if (w3 > 0) {
        HLFastInkCut(in, 3, HLColorTypes::kCMY, part);
        HLFastInkAdd(out, HLFastInkNeed(cmy_, 3114)->DoTrafo(part), w3);
    }
    if (w4 > 0) {
        HLFastInkCut(in, 4, HLColorTypes::kCMYK, part);
        part[3] = std::max(part.GetUnchecked(3), s4);
        HLFastInkAdd(out, HLFastInkNeed(cmyk_, 3115)->DoTrafo(part), w4);
    }
    // A remainder that is only rounding would scale the extra inks beyond any range.
    if (wN > 1e-9) {
        part = in;
        for (int32_t j = 0; j < extra; ++j)
            part[4 + j] = in.GetUnchecked(4 + j) * (1 - m[j]) / wN;
        HLFastInkAdd(out, full->DoTrafo(part), wN);
    }
    for (int32_t j = 0; j < extra; ++j) {
        if (m[j] <= 0)
            continue;
        const double amount = std::max(in.GetUnchecked(4 + j), s5);
        if (g5_ > gN_) {
            HLFastInkCut(in, 5, HLColorTypeForChannels(5), part);
            part[4] = amount;
            HLFastInkAdd(out, HLFastInkNeed(inks_.GetAt(j), 3116)->DoTrafo(part), m[j]);
        } else {
            part = in;
            for (int32_t i = 0; i < extra; ++i)
                part[4 + i] = i == j ? amount : 0;
            HLFastInkAdd(out, full->DoTrafo(part), m[j]);
        }
    }
    return out;
}

FilterMultiColor::FilterMultiColor(int32_t channels, int32_t placement) : channels_(channels), placement_(placement)
{
}

int32_t FilterMultiColor::GetSrcDim() const
{
    return placement_ <= 2 ? 3 : placement_ == 3 ? 4 : 5;
}

HLColorType FilterMultiColor::GetSrcType() const
{
    return placement_ <= 2 ? HLColorTypes::kCMY : placement_ == 3 ? HLColorTypes::kCMYK : HLColorTypeForChannels(5);
}

HLColorType FilterMultiColor::GetDstType(HLColorType) const
{
    return HLColorTypeForChannels(channels_);
}

HLVector FilterMultiColor::DoTrafo(const HLVector& in)
{
    HLVector out(channels_, HLColorTypeForChannels(channels_));
    for (int32_t c = 0; c < 3 && c < channels_; ++c)
        out[c] = in.At(c);
    if (placement_ >= 3 && channels_ > 3)
        out[3] = in.At(3);
    if (placement_ >= 4 && placement_ < channels_)
        out[placement_] = in.At(4);
    return out;
}
