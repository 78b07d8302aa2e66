/*
 * Converts colours between colorimetric, device, many-ink, density and normalised types.
 * HLColorTrafo::ConvertTo is the hub: it normalises or denormalises directly, and otherwise walks
 * from type to type, mostly through RGB, CMY and CMYK, until the target is reached. The free
 * conversion functions share one lazily built converter, while the separation formulas and the HSV
 * and HLS functions work without one. The two norm transforms shift and scale by a type's range
 * and are put on the ends of transform lists, so that a list can take and give normalised or
 * natural values.
 */
#include "HLColor/HLColorTrafo.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>

#include "HLColor/HLLazyTable.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLMath/HLTrafoList.h"
#include "HLIO/HLGlobalData.h"

namespace HLColorTrafoLocal {

// The classes whose values have natural units: colorimetric, device and density types.
bool HasNaturalUnits(HLColorType type)
{
    HLColorSpaceClass c = HLColorSpaceClassOf(type);
    // An end whose type is outside these three classes gets no wrapper from the two list functions
    // below.
    return c == HLColorTypes::kCIEClass || c == HLColorTypes::kDeviceClass || c == HLColorTypes::kOtherClass;
}

}  // namespace HLColorTrafoLocal

HLColor2NormTrafo::HLColor2NormTrafo(HLColorType type)
{
    SetColorType(type);
}

HLColor2NormTrafo::~HLColor2NormTrafo() = default;

// The lookups run before the first member is assigned, so one that raises leaves the old type
// together with its own range.
void HLColor2NormTrafo::SetColorType(HLColorType type)
{
    if (type == colorType_)
        return;
    HLColorType normType = HLNormColorTypeOf(type);
    HLVector min = HLMinColorOfTypeEncoded(type, 0);
    span_ = HLMaxColorOfTypeEncoded(type, 0) - min;
    min_ = min;
    colorType_ = type;
    normType_ = normType;
}

HLColorType HLColor2NormTrafo::GetSrcType() const
{
    return colorType_;
}

HLColorType HLColor2NormTrafo::GetDstType(HLColorType) const
{
    return normType_;
}

// Nothing is clamped: with a range of 0 to 200, 50 becomes 0.25 and 250 becomes 1.25. The loop
// follows the input's dimension, so the input must not have more channels than the type that was
// set.
HLVector HLColor2NormTrafo::DoTrafo(const HLVector& in)
{
    int32_t n = in.GetDim();
    HLVector out(n, normType_, HLVector::Uninitialized{});
    double* p = out.GetData();
    for (int32_t i = 0; i < n; ++i)
        p[i] = (in.GetUnchecked(i) - min_.Get(i)) / span_.GetUnchecked(i);
    return out;
}

// Entry 1 is filled in on the first request, while the base class still answers -1; a value set
// earlier is kept.
int32_t HLColor2NormTrafo::GetChannelInfo(int32_t index)
{
    if (index == 1 && HLTrafo::GetChannelInfo(1) == -1)
        SetChannelInfo(1, 1);
    return HLTrafo::GetChannelInfo(index);
}

// The inverse of the base class: it shares min_ and span_ and exchanges the two end types, so a
// change in SetColorType affects both directions.
HLNorm2ColorTrafo::HLNorm2ColorTrafo(HLColorType type) : HLColor2NormTrafo(type) {}

HLNorm2ColorTrafo::~HLNorm2ColorTrafo() = default;

HLColorType HLNorm2ColorTrafo::GetSrcType() const
{
    return normType_;
}

HLColorType HLNorm2ColorTrafo::GetDstType(HLColorType) const
{
    return colorType_;
}

HLVector HLNorm2ColorTrafo::DoTrafo(const HLVector& in)
{
    int32_t n = in.GetDim();
    HLVector out(n, colorType_, HLVector::Uninitialized{});
    double* p = out.GetData();
    for (int32_t i = 0; i < n; ++i)
        p[i] = min_.Get(i) + in.GetUnchecked(i) * span_.GetUnchecked(i);
    return out;
}

// The norm type is chosen by the channel count. Values that are already normalised, or whose type
// is unknown, are relabelled without scaling.
HLVector HLColorToNorm(const HLVector& in)
{
    int32_t n = in.GetDim();
    HLColorType type = in.GetColorType();
    HLVector out = in;
    out.SetColorType(HLNormColorType(n));
    if (HLIsNormColorType(type) || !HLIsKnownColorType(type))
        return out;
    // out began as a copy of in, so it is detached before the raw writes; the caller's colour must
    // keep its values.
    out.Detach();
    double* p = out.GetData();
    for (int32_t i = 0; i < n; ++i) {
        double min = HLColorTypeMin(type, i);
        p[i] = (p[i] - min) / (HLColorTypeMax(type, i) - min);
    }
    return out;
}

// For a known type the result has that type's channel count whatever the input's dimension is; for
// a norm or unknown type the values are just relabelled.
HLVector HLNormToColor(const HLVector& in, HLColorType type)
{
    if (type == HLColorTypes::kNormClass || !HLIsKnownColorType(type)) {
        HLVector out = in;
        out.SetColorType(type);
        return out;
    }
    int32_t n = HLColorTypeChannels(type);
    int32_t given = in.GetDim();
    HLVector out(n, type);
    double* p = out.GetData();
    // Surplus input channels are dropped, and missing ones keep the value the constructor gave
    // them, not the type's minimum.
    for (int32_t i = 0; i < n && i < given; ++i) {
        double min = HLColorTypeMin(type, i);
        p[i] = min + in.GetUnchecked(i) * (HLColorTypeMax(type, i) - min);
    }
    return out;
}

void HLNormalizeTrafoList(HLTrafoList* list)
{
    if (!list || list->GetCount() == 0)
        return;
    // Both end types are read before the list is changed, because a prepended or appended
    // transform becomes the new end.
    HLColorType src = list->GetSrcType();
    HLColorType dst = list->GetDstType(0);
    if (HLColorTrafoLocal::HasNaturalUnits(src))
        list->Prepend(new HLNorm2ColorTrafo(src), true);
    if (HLColorTrafoLocal::HasNaturalUnits(dst))
        list->Append(new HLColor2NormTrafo(dst), true);
}

// The opposite wrapping. The caller names the natural types, since a list that works on normalised
// values cannot tell them. An empty list is not skipped here, unlike in HLNormalizeTrafoList.
void HLDenormalizeTrafoList(HLTrafoList* list, HLColorType srcType, HLColorType dstType)
{
    if (!list)
        return;
    if (HLColorTrafoLocal::HasNaturalUnits(srcType))
        list->Prepend(new HLColor2NormTrafo(srcType), true);
    if (HLColorTrafoLocal::HasNaturalUnits(dstType))
        list->Append(new HLNorm2ColorTrafo(dstType), true);
}

// ---- the colour converter -------------------------------------------------------------------

namespace HLColorTrafoLocal {

constexpr const char* kSource = "Source/HLColor/HLColorTrafo";
// Bounds the walk in ConvertTo, which for a target that no branch leads to would swing between RGB
// and XYZ for ever.
constexpr int32_t kMaxSteps = 100;

struct SimpleRGBMatrices {
    HLMatrix forward;
    HLMatrix inverse;
};

const SimpleRGBMatrices& SimpleRGB()
{
    static HLLazyTable<SimpleRGBMatrices> table;
    return table.Get([] {
        SimpleRGBMatrices m;
        // The rows give X, Y and Z and add up to 96.42, 100 and 82.49, the D50 white, so full RGB
        // is exactly that white. Changed coefficients must keep these sums, because RGBToXYZ
        // rescales from D50.
        m.forward.SetValues(3, 3, 42.65, 36.95, 16.82, 22.61, 68.66, 8.73, 1.16, 9.51, 71.82);
        // Computed from forward, so that the two directions stay inverse when the coefficients
        // change.
        m.inverse = Inverse(m.forward);
        return m;
    });
}

// Coverage p (0-1) added to an ink amount a (0-100) through the white fractions.
inline void AddCoverage(double& a, double p)
{
    // Half coverage on an amount of 50 gives 100 - 50 * 0.5 = 75, not 100. With p in 0-1 the
    // amount cannot pass 100, and the order of the inks does not matter.
    a = 100 - (100 - a) * (1 - p);
}

// The inks of a many-ink colour mixed into a "CMYK" colour: a channel with an ink colour adds
// that colour's coverage, the others their fixed share (channels 4, 5, 6 the secondaries, 3 and
// from 7 on black). Without black, black is folded into cyan, magenta and yellow.
HLVector MixInks(const HLVector& color, const HLVector (&inks)[HLColorTrafo::kInkColorCount], bool withBlack)
{
    enum : uint8_t { kC = 1, kM = 2, kY = 4, kK = 8 };
    const uint8_t black = withBlack ? kK : kC | kM | kY;
    const uint8_t shares[] = {kC, kM, kY, black, kM | kY, kC | kY, kC | kM};
    HLVector out(4, HLColorTypes::kCMYK);
    double* k = out.GetData();
    const int32_t n = color.GetDim();
    for (int32_t i = 0; i < n; ++i) {
        const double v = color.GetUnchecked(i);
        // A slot whose colour has no type counts as not set and falls through to the fixed shares.
        if (i < HLColorTrafo::kInkColorCount && inks[i].GetColorType()) {
            const HLVector& ink = inks[i];
            const double inkBlack = ink.GetUnchecked(3);
            for (int32_t j = 0; j < (withBlack ? 4 : 3); ++j) {
                // Without black, the ink's own black is laid over each of its chromatic parts:
                // cyan 20 with black 50 gives 100 - 50 * 80 / 100 = 60.
                const double share =
                    withBlack ? ink.GetUnchecked(j) : 100 - (100 - inkBlack) * (100 - ink.GetUnchecked(j)) / 100;
                // Both factors are percentages, hence 10000: 50 % of an ink whose share is 80
                // covers 0.4.
                AddCoverage(k[j], v * share / 10000);
            }
            continue;
        }
        const uint8_t mask = i < 7 ? shares[i] : black;
        for (int32_t j = 0; j < 4; ++j)
            if (mask & (1 << j))
                AddCoverage(k[j], v / 100);
    }
    return out;
}

// Copies the leading channels by position and sets the type. Surplus channels are lost, so CMYK
// cut to two channels keeps cyan and magenta.
HLVector Resized(const HLVector& in, HLColorType type)
{
    const int32_t n = HLColorTypeChannels(type);
    HLVector r(n, type);
    const int32_t m = in.GetDim() < n ? in.GetDim() : n;
    for (int32_t i = 0; i < m; ++i)
        r.GetData()[i] = in.GetUnchecked(i);
    return r;
}

// "1CLR" ... "FCLR" and the "mc" codes.
inline bool IsManyInk(HLColorType type)
{
    return HLIsMultiColorType(type);
}

[[noreturn]] void Refuse(int32_t line)
{
    HLRaise(WrongDataType, nullptr, kSource, line);
}

constexpr HLColorType k1CLR = HLMakeColorTypeCode('1', 'C', 'L', 'R');
constexpr HLColorType k2CLR = HLMakeColorTypeCode('2', 'C', 'L', 'R');
constexpr HLColorType k3CLR = HLMakeColorTypeCode('3', 'C', 'L', 'R');

}  // namespace HLColorTrafoLocal

HLColorTrafo::HLColorTrafo(HLColorType srcType, HLColorType dstType) : HLCIETrafo(srcType, dstType) {}

HLColorTrafo::~HLColorTrafo() = default;

// Reads the names that Save writes, so the two keys must stay the same in both; the loaded types
// replace those given to the constructor.
void HLColorTrafo::Load(HLDataBase& db)
{
    HLTrafo::Load(db);
    SetSrcType(HLColorTypeFromSetting(db.GetString("SrcType", "")));
    SetDstType(HLColorTypeFromSetting(db.GetString("DstType", "")));
}

void HLColorTrafo::Save(HLDataBase& db) const
{
    HLTrafo::Save(db);
    db.SetString("SrcType", HLColorSpaceName(GetSrcType()));
    db.SetString("DstType", HLColorSpaceName(GetDstType(0)));
}

// Decided on the first request and then kept: 1 when either end is a norm type, otherwise 0. A
// later change of the types does not update it.
int32_t HLColorTrafo::GetChannelInfo(int32_t index)
{
    if (index == 1 && HLTrafo::GetChannelInfo(1) == -1)
        SetChannelInfo(1, HLIsNormColorType(GetSrcType()) || HLIsNormColorType(GetDstType(0)) ? 1 : 0);
    return HLTrafo::GetChannelInfo(index);
}

HLDefaultColorTrafo::HLDefaultColorTrafo(HLColorType srcType, HLColorType dstType) : HLColorTrafo(srcType, dstType) {}

// Asks HLTrafo directly and so bypasses the norm rule of HLColorTrafo: 1 here means that source
// and destination are the same set type.
int32_t HLDefaultColorTrafo::GetChannelInfo(int32_t index)
{
    if (index == 1 && HLTrafo::GetChannelInfo(1) == -1)
        SetChannelInfo(1, GetSrcType() != 0 && GetSrcType() == GetDstType(0) ? 1 : 0);
    return HLTrafo::GetChannelInfo(index);
}

// A target of 0 means the converter's own destination, or its source if that is unset; with
// neither, the colour comes back unchanged. Each pass of the loop makes one step, so Lab to CMYK
// runs through XYZ, RGB and CMY.
HLVector HLColorTrafo::ConvertTo(HLColorType target, const HLVector& in)
{
    using namespace HLColorTypes;
    using HLColorTrafoLocal::IsManyInk;
    if (!target)
        target = GetDstType(0) ? GetDstType(0) : GetSrcType();
    if (!target || in.GetColorType() == target)
        return in;
    HLVector w(in);
    // A colour without a recognised type is taken to be in the source type.
    if (!HLColorSpaceClassOf(w.GetColorType()))
        w.SetColorType(GetSrcType());
    // Normalised input is read as normalised values of the target itself, so no colour conversion
    // takes place.
    if (HLIsNormColorType(w.GetColorType()))
        return HLNormToColor(w, target);
    // The label follows the colour's own channel count, not the requested norm type.
    if (HLIsNormColorType(target))
        return HLColorToNorm(w);
    for (int32_t step = 0; step < HLColorTrafoLocal::kMaxSteps; ++step) {
        const HLColorType c = w.GetColorType();
        if (c == target)
            return w;
        if (HLColorSpaceClassOf(c) == kCIEClass) {
            // Densities are reached from the colorimetric side; other targets outside it have to
            // pass through RGB.
            if (target == kDENS || HLColorSpaceClassOf(target) == kCIEClass)
                w = HLCIETrafo::ConvertTo(target, w);
            else
                w = XYZToRGB(HLCIETrafo::ConvertTo(kXYZ, w));
        } else if (c == HLColorTrafoLocal::k1CLR) {
            // With an ink colour the single channel is mixed as that ink; without one it is
            // treated as grey.
            if (inkColors_[0].GetColorType())
                w = MultiToCMY(w);
            else
                w.SetColorType(kGray);
        } else if (IsManyInk(c)) {
            if (IsManyInk(target))
                w = ExtendChannels(w, target);
            else if (target == kCMYK)
                w = MultiToCMYK(w);
            else
                w = MultiToCMY(w);
        } else if (c == kCMY) {
            if (target == HLColorTrafoLocal::k1CLR) {
                // The weights apply to ink amounts here, so the grey is an ink amount too, and 0
                // means paper.
                w = RGBToGray(w);
                w.SetColorType(target);
            } else if (target == HLColorTrafoLocal::k2CLR) {
                // Two channels have no place for yellow, so it is dropped.
                w = HLVector(2, target, w.Get(0), w.Get(1));
            } else if (target == HLColorTrafoLocal::k3CLR) {
                w.SetColorType(target);
            } else if (target == kCMYK) {
                w = CMYToCMYK(w);
            } else if (target == kGray) {
                w = RGBToGray(w);
            } else if (IsManyInk(target)) {
                w = ExtendChannels(w, target);
            } else {
                w = CMYToRGB(w);
            }
        } else if (c == kCMYK) {
            w = IsManyInk(target) ? CMYKToMulti(w, target) : CMYKToCMY(w);
        } else if (c == kDENS) {
            HLVector cmy(3, kCMY);
            for (int32_t i = 0; i < 3; ++i) {
                // Density 2 counts as full ink: 1.2 gives 60, 2.5 is held at 100 and negative
                // densities at 0.
                const double x = w.Get(i) * 50;
                cmy.GetData()[i] = x < 0 ? 0 : (x > 100 ? 100 : x);
            }
            w = cmy;
        } else if (c == kGray) {
            w = GrayToCMY(w);
        } else if (c == kHLS) {
            w = HLHLSToRGB(w);
        } else if (c == kHSV) {
            w = HLHSVToRGB(w);
        } else if (c == kRGB) {
            if (target == kHLS)
                w = HLRGBToHLS(w);
            else if (target == kHSV)
                w = HLRGBToHSV(w);
            else if (HLColorSpaceClassOf(target) == kDeviceClass)
                w = RGBToCMY(w);
            else
                w = RGBToXYZ(w);
        } else {
            HLColorTrafoLocal::Refuse(__LINE__);
        }
    }
    // Reached when the steps run out; the last step may still have arrived at the target.
    if (w.GetColorType() != target)
        HLColorTrafoLocal::Refuse(__LINE__);
    return w;
}

HLVector HLColorTrafo::RGBToXYZ(const HLVector& rgb)
{
    HLVector v(3, 0);
    for (int32_t i = 0; i < 3; ++i) {
        const double x = rgb.Get(i) / 255;
        // The tone curve is a plain square, so half of full scale gives 0.25. Negative values stay
        // linear, because squaring would turn them positive.
        v.GetData()[i] = x > 0 ? x * x : x;
    }
    HLVector xyz = HLColorTrafoLocal::SimpleRGB().forward * v;
    xyz.SetColorType(HLColorTypes::kXYZ);
    // The matrix is relative to D50, so its result is scaled to this converter's white point
    // afterwards.
    return HLScaleXYZ(xyz, HLMakeD50White(), GetWhitePoint());
}

// Undoes RGBToXYZ in reverse order: white point, matrix, tone curve. Nothing is clamped, so
// colours outside the RGB gamut give values below 0 or above 255.
HLVector HLColorTrafo::XYZToRGB(const HLVector& xyz)
{
    HLVector d50 = HLScaleXYZ(xyz, GetWhitePoint(), HLMakeD50White());
    HLVector v = HLColorTrafoLocal::SimpleRGB().inverse * HLVector(3, 0, d50.Get(0), d50.Get(1), d50.Get(2));
    for (int32_t i = 0; i < 3; ++i) {
        double& x = v.GetData()[i];
        // Negative values pass without the root, matching the linear branch in RGBToXYZ, which
        // keeps the round trip exact and avoids NaN.
        x = 255 * (x > 0 ? std::sqrt(x) : x);
    }
    v.SetColorType(HLColorTypes::kRGB);
    return v;
}

// A plain complement without clamping: red 51 becomes cyan 100 - 20 = 80, and CMYToRGB turns it
// back.
HLVector HLColorTrafo::RGBToCMY(const HLVector& rgb)
{
    return HLVector(3, HLColorTypes::kCMY, 100 - rgb.Get(0) / 255 * 100, 100 - rgb.Get(1) / 255 * 100,
                    100 - rgb.Get(2) / 255 * 100);
}

HLVector HLColorTrafo::CMYToRGB(const HLVector& cmy)
{
    return HLVector(3, HLColorTypes::kRGB, 255 - cmy.Get(0) / 100 * 255, 255 - cmy.Get(1) / 100 * 255,
                    255 - cmy.Get(2) / 100 * 255);
}

// The weights 3, 4 and 1 add up to 8, so equal channels keep their value and GrayToCMY followed by
// this returns the same grey. For example 80, 40, 0 gives (240 + 160) / 8 = 50.
HLVector HLColorTrafo::RGBToGray(const HLVector& color)
{
    return HLVector(1, HLColorTypes::kGray, (3 * color.Get(0) + 4 * color.Get(1) + color.Get(2)) / 8);
}

HLVector HLColorTrafo::GrayToCMY(const HLVector& gray)
{
    const double g = gray.Get(0);
    return HLVector(3, HLColorTypes::kCMY, g, g, g);
}

HLVector HLColorTrafo::CMYToCMYK(const HLVector& cmy)
{
    // The default separation's black generation, at the strength it would copy on construction.
    return HLDefaultCMYToCMYK(cmy, gSeparationDefaultFactor);
}

// Must use the same factor as CMYToCMYK, or the two no longer undo each other.
HLVector HLColorTrafo::CMYKToCMY(const HLVector& cmyk)
{
    return HLDefaultCMYKToCMY(cmyk, gSeparationDefaultFactor);
}

HLVector HLColorTrafo::CMYKToMulti(const HLVector& cmyk, HLColorType type)
{
    return HLColorTrafoLocal::Resized(cmyk, type);
}

HLVector HLColorTrafo::ExtendChannels(const HLVector& color, HLColorType type)
{
    return HLColorTrafoLocal::Resized(color, type);
}

HLVector HLColorTrafo::MultiToCMYK(const HLVector& color)
{
    return HLColorTrafoLocal::MixInks(color, inkColors_, true);
}

// The result still carries the CMYK label with no ink in the fourth channel, so ConvertTo takes it
// on through the CMYK branch.
HLVector HLColorTrafo::MultiToCMY(const HLVector& color)
{
    return HLColorTrafoLocal::MixInks(color, inkColors_, false);
}

// Stored as CMYK because MixInks reads four channels without a check. An untyped colour or an
// index out of range is ignored, so this cannot clear a slot.
void HLColorTrafo::SetInkColor(int32_t index, const HLVector& color)
{
    if (!color.GetColorType() || index < 0 || index >= kInkColorCount)
        return;
    inkColors_[index] = HLColorConvert(HLColorTypes::kCMYK, color);
}

// One instance serves all callers, so ink colours set on it change every later conversion through
// HLColorConvert. Its end types are 0, which leaves an untyped colour no source type to fall back
// on.
HLDefaultColorTrafo& HLGetDefaultColorTrafo()
{
    static HLLazyTable<std::unique_ptr<HLDefaultColorTrafo>> shared;
    return *shared.Get([] { return std::make_unique<HLDefaultColorTrafo>(0, 0); });
}

HLVector HLColorConvert(HLColorType type, const HLVector& color)
{
    if (color.GetColorType() == type)
        return color;
    return HLGetDefaultColorTrafo().ConvertTo(type, color);
}

HLMatrix HLColorConvertMatrix(HLColorType type, const HLMatrix& matrix)
{
    if (matrix.GetColorType() == type)
        return matrix;
    return HLGetDefaultColorTrafo().ConvertMatrix(type, matrix);
}

// A factor of 1 is accepted by the default model but not by the product model. Zero, negative
// values and NaN fail the comparisons and give 0.9.
double HLValidSeparationFactor(double f, bool productModel)
{
    // Outside this range the separation formulas divide by f or by 1 - f.
    const bool valid = productModel ? (f > 0 && f < 1) : (f > 0 && f <= 1);
    return valid ? f : 0.9;
}

// Solves HLDefaultCMYKToCMY for the chromatic inks at a given black k. f is not checked here and
// must lie above 0 and at most 1, as HLValidSeparationFactor ensures.
HLVector HLDefaultSeparate(const HLVector& cmy, double k, double f)
{
    const double c[3] = {cmy.Get(0), cmy.Get(1), cmy.Get(2)};
    const double m = std::min(c[0], std::min(c[1], c[2]));
    k = k < 0 ? 0 : (k > 100 ? 100 : k);
    HLVector out(4, HLColorTypes::kCMYK);
    double* o = out.GetData();
    const double l = 1 - f * k / 100;
    // Full black at full strength (f = 1) is every request's darkest colour: no ink beside it.
    if (l <= 0) {
        o[3] = k;
        return out;
    }
    // The smallest chromatic ink of the result, found first because the black's offset g depends
    // on it. For 60, 70, 90 with k = 50 and f = 0.9 it is 15 / 0.5 = 30; then g = 43.5, l = 0.55,
    // and the first ink is 16.5 / 0.55 = 30 as well. With a valid f and l above 0 the divisor is
    // positive.
    const double mPrime = (m - k * f) / (f + k / 100 - 2 * f * k / 100);
    const double g = k * f - (mPrime - k * mPrime / 100) * (1 - f);
    for (int32_t j = 0; j < 3; ++j)
        o[j] = (c[j] - g) / l;
    o[3] = k;
    // More black than the colour can carry makes inks negative; they are cut to 0, and the round
    // trip is then no longer exact.
    for (int32_t j = 0; j < 4; ++j)
        o[j] = o[j] < 0 ? 0 : (o[j] > 100 ? 100 : o[j]);
    return out;
}

HLVector HLDefaultCMYToCMYK(const HLVector& cmy, double f)
{
    f = HLValidSeparationFactor(f, false);
    const double m = std::min(cmy.Get(0), std::min(cmy.Get(1), cmy.Get(2)));
    // m / f is the black at which the smallest chromatic ink becomes 0: 45, 60, 90 with f = 0.9
    // gives black 50 and cyan 0. Above m = 90 the black is held at 100 and the inks carry the
    // rest, so 95 in all three gives 50, 50, 50, 100.
    return HLDefaultSeparate(cmy, m / f, f);
}

// The inks are weakened by g under the black and shifted by h, which holds the black's own share
// less a part of the common ink amount. Without black, 50, 50, 50 gives 45 at f = 0.9, not 50.
HLVector HLDefaultCMYKToCMY(const HLVector& cmyk, double f)
{
    f = HLValidSeparationFactor(f, false);
    const double c[3] = {cmyk.Get(0), cmyk.Get(1), cmyk.Get(2)};
    const double k = cmyk.Get(3);
    const double m = std::min(c[0], std::min(c[1], c[2]));
    const double g = 1 - k * f / 100;
    const double h = k * f - (m - k * m / 100) * (1 - f);
    return HLVector(3, HLColorTypes::kCMY, c[0] * g + h, c[1] * g + h, c[2] * g + h);
}

namespace HLColorTrafoLocal {

// Hue brought into 0-360 by one turn at most.
inline double OneTurn(double h)
{
    if (h >= 360)
        return h - 360;
    if (h < 0)
        return h + 360;
    return h;
}

// One channel as a function of hue: rising from m1 to m2 over 0-60, flat until 180, falling until
// 240, then m1. The caller shifts the hue by 120 degrees for red and blue.
double HLSComponent(double m1, double m2, double h)
{
    h = OneTurn(h);
    if (h < 60)
        return m1 + (m2 - m1) * h / 60;
    if (h < 180)
        return m2;
    if (h < 240)
        return m1 + (m2 - m1) * (240 - h) / 60;
    return m1;
}

// The hue of an RGB colour (0-1) for HSV and HLS.
double RGBHue(double r, double g, double b, double max, double min)
{
    // Needs max above min, since d divides; both callers handle greys before using the hue. Where
    // two channels share the maximum, either formula gives the same angle.
    const double d = max - min;
    double h;
    if (r == max)
        h = (g - b) / d;
    else if (g == max)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    h *= 60;
    // Reds leaning to blue come out negative: 1, 0, 0.5 gives -30 and becomes 330.
    return h < 0 ? h + 360 : h;
}

}  // namespace HLColorTrafoLocal

HLVector HLHSVToRGB(const HLVector& hsv)
{
    const double s = hsv.Get(1) / 100, v = hsv.Get(2) / 100;
    if (s == 0)
        return HLVector(3, HLColorTypes::kRGB, v * 255, v * 255, v * 255);
    const double h = HLColorTrafoLocal::OneTurn(hsv.Get(0)) / 60;
    // i is the 60-degree sector and f the position within it. Hue 90 gives sector 1 and f = 0.5,
    // so at full s and v red has fallen to half, green is full and blue is 0.
    const int32_t i = static_cast<int32_t>(h);
    const double f = h - i;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r, g, b;
    switch (i) {
    case 0:
        r = v, g = t, b = p;
        break;
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    default:
        r = v, g = p, b = q;
        break;
    }
    return HLVector(3, HLColorTypes::kRGB, r * 255, g * 255, b * 255);
}

HLVector HLHLSToRGB(const HLVector& hls)
{
    const double h = hls.Get(0), l = hls.Get(1) / 100, s = hls.Get(2) / 100;
    // m2 is the largest and m1 the smallest channel. Lightness 25 with saturation 50 gives 0.375
    // and 0.125, whose mean is the lightness again.
    const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    if (s == 0)
        return HLVector(3, HLColorTypes::kRGB, l * 255, l * 255, l * 255);
    using HLColorTrafoLocal::HLSComponent;
    return HLVector(3, HLColorTypes::kRGB, HLSComponent(m1, m2, h + 120) * 255, HLSComponent(m1, m2, h) * 255,
                    HLSComponent(m1, m2, h - 120) * 255);
}

HLVector HLRGBToHSV(const HLVector& rgb)
{
    const double r = rgb.Get(0) / 255, g = rgb.Get(1) / 255, b = rgb.Get(2) / 255;
    const double max = std::max(r, std::max(g, b)), min = std::min(r, std::min(g, b));
    const double s = max == 0 ? 0 : 100 * (max - min) / max;
    // Black and greys have no hue and get 0, which also keeps zero divisors out of RGBHue.
    const double h = max == 0 || s == 0 ? 0 : HLColorTrafoLocal::RGBHue(r, g, b, max, min);
    return HLVector(3, HLColorTypes::kHSV, h, s, 100 * max);
}

HLVector HLRGBToHLS(const HLVector& rgb)
{
    const double r = rgb.Get(0) / 255, g = rgb.Get(1) / 255, b = rgb.Get(2) / 255;
    const double max = std::max(r, std::max(g, b)), min = std::min(r, std::min(g, b));
    const double l = 100 * (max + min) / 2;
    if (max == min)
        return HLVector(3, HLColorTypes::kHLS, 0.0, l, 0.0);
    const double d = max - min;
    // l is on a 0-100 scale here while max and min are 0-1. The two cases mirror those for m2 in
    // HLHLSToRGB and must switch at the same lightness.
    const double s = l <= 50 ? 100 * d / (max + min) : 100 * d / (2 - max - min);
    return HLVector(3, HLColorTypes::kHLS, HLColorTrafoLocal::RGBHue(r, g, b, max, min), l, s);
}

// Applies to RGB scaled to 0-1 and already squared as in RGBToXYZ, and gives XYZ relative to D50.
HLMatrix HLRGBToXYZMatrix()
{
    return HLColorTrafoLocal::SimpleRGB().forward;
}

HLMatrix HLXYZToRGBMatrix()
{
    return HLColorTrafoLocal::SimpleRGB().inverse;
}

// The exact type is compared, so a class derived from these two gets nullptr unless it overrides
// this method. The two named here only read their members in DoTrafo.
HLTrafo* HLColor2NormTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    const std::type_info& type = typeid(*this);
    return type == typeid(HLColor2NormTrafo) || type == typeid(HLNorm2ColorTrafo) ? ShareWithWorkers() : nullptr;
}
