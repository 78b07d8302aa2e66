/*
 * Turns a CMY request into CMYK by choosing a black first and then splitting the request around
 * it, and folds CMYK back into CMY. Both steps run through virtual methods, so a subclass that
 * overrides GetBlack also changes CMYToCMYK and the black point. The black formulas, Separate and
 * Combine all work with the same factor.
 */
#include "HLColor/Separation/HLColorSeparationBase.h"

#include <algorithm>

#include "HLMath/HLSolvers.h"
#include "HLIO/HLGlobalData.h"

HLColorSeparationBase::HLColorSeparationBase(HLColorType srcType, HLColorType dstType)
    : HLColorSeparationBase(srcType, dstType, false)
{
}

// factor_ is declared ahead of productModel_ and so is initialised first; the check has to read
// the parameter, not the member.
HLColorSeparationBase::HLColorSeparationBase(HLColorType srcType, HLColorType dstType, bool productModel)
    : HLColorTrafo(srcType, dstType),
      factor_(HLValidSeparationFactor(gSeparationDefaultFactor, productModel)),
      productModel_(productModel)
{
}

HLColorSeparationBase::~HLColorSeparationBase() = default;

void HLColorSeparationBase::SetFactor(double f)
{
    factor_ = HLValidSeparationFactor(f, productModel_);
}

HLVector HLColorSeparationBase::CMYToCMYK(const HLVector& cmy)
{
    return Separate(cmy, GetBlack(cmy));
}

HLVector HLColorSeparationBase::CMYKToCMY(const HLVector& cmyk)
{
    return Combine(cmyk);
}

HLVector HLColorSeparationBase::ExtendChannels(const HLVector& color, HLColorType type)
{
    if (color.GetColorType() == HLColorTypes::kCMY)
        return HLColorTrafo::ExtendChannels(CMYToCMYK(color), type);
    if (color.GetDim() > 3)
        return CMYKToCMY(HLColorTrafo::ExtendChannels(color, HLColorTypes::kCMYK));
    return HLColorTrafo::ExtendChannels(color, type);
}

double HLColorSeparationBase::GetBlack(const HLVector& cmy)
{
    return GetMaxBlack(cmy);
}

double HLColorSeparationBase::GetMaxBlack(const HLVector& cmy)
{
    // With a factor of 0.9, a request of 45/80/60 gives 45 / 0.9 = 50; a smallest channel of 95
    // gives 105.6, held to 100.
    const double k = std::min(cmy.Get(0), std::min(cmy.Get(1), cmy.Get(2))) / factor_;
    return std::clamp(k, 0.0, 100.0);
}

double HLColorSeparationBase::GetMinBlack(const HLVector& cmy)
{
    const double f = factor_;
    const double c0 = cmy.Get(0), c1 = cmy.Get(1), c2 = cmy.Get(2);
    const double n = std::min(c0, std::min(c1, c2)) / 100;
    const double x = std::max(c0, std::max(c1, c2)) / 100;
    if (n <= 0 || f >= x)
        return 0;
    // The black at which the largest separated channel is exactly 100.
    const double a = f - f * f;
    // At f = 0.9, x = 1 and n = 0.5 the terms are 0.09, -0.14 and 0.05, with roots 0.556 and 1;
    // the smaller one gives a black of 55.6.
    const double b = f * f + (f - n + x - 1 + f * n) - 2 * f * x;
    const double c = x * f + n - f - f * n;
    double r1 = 0, r2 = 0;
    const int32_t roots = SolveQuadratic(a, b, c, &r1, &r2);
    double k = 0;
    if (roots == 1)
        k = 100 * r1;
    else if (roots == 2)
        k = 100 * std::min(r1, r2);
    // The cap is the unclamped maximum black, so the result cannot exceed the base GetMaxBlack;
    // without a root it is 0.
    return std::clamp(std::min(k, 100 * n / f), 0.0, 100.0);
}

HLVector HLColorSeparationBase::Separate(const HLVector& cmy, double black)
{
    return HLDefaultSeparate(cmy, black, factor_);
}

HLVector HLColorSeparationBase::Combine(const HLVector& cmyk)
{
    return HLDefaultCMYKToCMY(cmyk, factor_);
}

HLVector HLColorSeparationBase::GetBlackPoint(double* total)
{
    HLVector out = CMYToCMYK(HLVector(3, HLColorTypes::kCMY, 100, 100, 100));
    if (total)
        *total = out.Sum();
    return out;
}

HLVector HLColorSeparationBase::GetMaxInk(double* total)
{
    return GetBlackPoint(total);
}

double HLColorSeparationBase::GetMostInk()
{
    double total = 0;
    GetMaxInk(&total);
    return total > 0 && total < 400 ? total : 400;
}
