#include "HLColor/HLDeviceFuncTrafo.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLIO/HLProgress.h"

HLDeviceFuncParamTrafo::HLDeviceFuncParamTrafo(int32_t degree, int32_t channel)
    : HLPolynomSrc2ParamTrafo(degree, kNormalise), channel_(channel)
{
}

HLVector HLDeviceFuncParamTrafo::DoTrafo(const HLVector& in)
{
    HLVector out = HLPolynomSrc2ParamTrafo::DoTrafo(in);
    if (channel_ >= 0)
        out *= in.Get(channel_);
    return out;
}

HLTrafo* HLDeviceFuncParamTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    return typeid(*this) == typeid(HLDeviceFuncParamTrafo) ? ShareWithWorkers() : nullptr;
}

HLDeviceFuncTrafo::HLDeviceFuncTrafo() = default;

HLDeviceFuncTrafo::~HLDeviceFuncTrafo() = default;

HLMinSqrTrafo* HLDeviceFuncTrafo::GetModel(int32_t i) const
{
    if (i < 0 || i >= GetModelCount())
        HLRaise(IndexError, nullptr, kSource, 84);
    return models_[static_cast<size_t>(i)].GetPtr();
}

void HLDeviceFuncTrafo::Fit(const HLMatrix& src, const HLMatrix& dst, const HLMatrix& weights, HLProgress* progress)
{
    HLMatrix s = src;
    HLMatrix d = dst;
    HLSubProgress sub(progress, 0, 1);
    srcType_ = s.GetColorType();
    dstType_ = d.GetColorType();
    const int32_t a = s.GetHeight();
    const int32_t b = d.GetHeight();
    models_.resize(static_cast<size_t>(std::max(b, 0)));
    for (auto& model : models_)
        if (!model.IsValid())
            model.Set(new HLMinSqrTrafo, true);
    if (srcType_ == HLColorTypes::kRGB)
        s = HLColorConvertMatrix(HLColorTypes::kCMY, s);
    if (dstType_ == HLColorTypes::kRGB)
        d = HLColorConvertMatrix(HLColorTypes::kCMY, d);
    // An output ink that has its own input ink is made proportional to it.
    auto channelOf = [&](int32_t g) { return g < 3 && g < a && a < b ? g : -1; };
    std::vector<HLMinSqrTrafo*> models;
    for (int32_t g = 0; g < b; ++g) {
        models.push_back(models_[static_cast<size_t>(g)].GetPtr());
        models.back()->SetParamTrafo(new HLDeviceFuncParamTrafo(degree_, channelOf(g)), true);
    }
    // Unweighted outputs of one basis share its decomposition.
    if (b > 1 && weights.GetWidth() <= 0 && channelOf(0) < 0) {
        HLMinSqrTrafo::FitRows(models.data(), b, s, d, &sub);
        return;
    }
    for (int32_t g = 0; g < b; ++g) {
        sub.NextRange(static_cast<double>(g + 1) / b);
        models[static_cast<size_t>(g)]->Fit(s, d.GetSubMatrix(g, 0, 1, d.GetWidth()), weights, &sub);
    }
}

HLTrafo* HLDeviceFuncTrafo::MakeWorkerCopy(HLWorkerCopies& copies)
{
    if (typeid(*this) != typeid(HLDeviceFuncTrafo))
        return nullptr;
    std::vector<HLTrafo*> members;
    for (const HLObjectPtr<HLMinSqrTrafo>& model : models_)
        members.push_back(model.GetPtr());
    // A model that needs a copy of its own would need a transform of its own as well.
    return ShareOrCopyMembers(copies, members, [](const auto&) -> HLTrafo* { return nullptr; });
}

HLVector HLDeviceFuncTrafo::DoTrafo(const HLVector& in)
{
    HLVector x = in;
    if (srcType_ == HLColorTypes::kRGB)
        x = HLColorConvert(HLColorTypes::kCMY, x);
    const int32_t b = GetModelCount();
    HLVector out(b, dstType_);
    for (int32_t i = 0; i < b; ++i)
        out[i] = models_[static_cast<size_t>(i)]->DoTrafo(x).Get(0);
    if (dstType_ == HLColorTypes::kRGB) {
        out.SetColorType(HLColorTypes::kCMY);
        out = HLColorConvert(HLColorTypes::kRGB, out);
    }
    return out;
}
