/*
 * Maps XYZ and Lab colours from one pair of black and white points to another. The XYZ transforms
 * take their reference points from HLXYZTrafoBase, convert the input to XYZ, refresh derived
 * values after a change of settings, and then work channel by channel or, in HLBlackOffsetTrafo,
 * through a 3x3 matrix. The two perceptual classes just fix the reference points of the linear
 * mapping. The L* pair has no settings and works on Lab.
 */
#include "HLColor/HLBlackPointTrafos.h"

#include <algorithm>
#include <typeinfo>

#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLWhitePointTools.h"
#include "HLCore/HLError.h"
#include "HLMath/HLMathTools.h"

namespace HLBlackPointTrafosLocal {

// L* of the version-4 perceptual reference black.
constexpr double kICC4BlackL = 800.0 / 255.0;

// The white scaled to the luminance of the black; a white of luminance 0 gives a black of 0.
HLVector LuminanceBlack(const HLVector& black, const HLVector& white)
{
    double y = white.At(1);
    // A black of Y 0.5 under a white of Y 100 becomes 0.5 % of the white in each channel, so it
    // takes the white's chromaticity.
    HLVector k = white;
    if (y == 0)
        k.Fill(0);
    else
        k *= black.At(1) / y;
    return k;
}

HLMatrix Columns(const HLVector& a, const HLVector& b, const HLVector& c)
{
    HLMatrix m(3, 3);
    m.SetCol(0, a);
    m.SetCol(1, b);
    m.SetCol(2, c);
    m.SetColorType(0);
    return m;
}

}  // namespace HLBlackPointTrafosLocal

HLBlackCompensationTrafo::HLBlackCompensationTrafo(int32_t neutralBlackFlag) : HLXYZTrafoBase(neutralBlackFlag) {}

HLBlackCompensationTrafo::~HLBlackCompensationTrafo() = default;

HLVector HLBlackCompensationTrafo::DoTrafo(const HLVector& in)
{
    HLVector x = HLCIEConvert(HLColorTypes::kXYZ, in);
    PrepareIfChanged();
    HLVector ks = HLBlackPointTrafosLocal::LuminanceBlack(srcBlack_, srcWhite_);
    HLVector kd = HLBlackPointTrafosLocal::LuminanceBlack(dstBlack_, dstWhite_);
    bool neutral = UsesNeutralBlack();
    // The loop scales between the luminance blacks ks and kd. With the flag, the real source black
    // is first moved to ks, and afterwards kd to the real destination black, so each shift must
    // stay on its side of the loop.
    if (neutral)
        x = HLShiftNearBlack(x, srcBlack_, ks, srcWhite_);
    HLVector out(3, HLColorTypes::kXYZ);
    for (int32_t i = 0; i < 3; ++i)
        out[i] = HLXYZLinearMap(x.At(i), ks.At(i), kd.At(i), srcWhite_.At(i), dstWhite_.At(i));
    if (neutral)
        out = HLShiftNearBlack(out, kd, dstBlack_, dstWhite_);
    return out;
}

HLPaperXYZTrafo::HLPaperXYZTrafo(int32_t mode) : HLXYZTrafoBase(0), mode_(mode) {}

HLPaperXYZTrafo::~HLPaperXYZTrafo() = default;

HLVector HLPaperXYZTrafo::DoTrafo(const HLVector& in)
{
    PrepareIfChanged();
    HLVector l = HLCIEConvert(HLColorTypes::kXYZ, in);
    bool neutral = UsesNeutralBlack();
    const HLVector& f = neutral ? neutralSrcBlack_ : srcBlack_;
    const HLVector& e = neutral ? neutralDstBlack_ : dstBlack_;
    // Position of each channel between black (0) and white (1), not clamped. Where the two
    // coincide the plain difference is kept, which avoids a division by zero.
    double h[3];
    for (int32_t i = 0; i < 3; ++i) {
        double d = srcWhite_.At(i) - f.At(i);
        double n = l.At(i) - f.At(i);
        h[i] = d != 0 ? n / d : n;
    }
    double hMax = std::max(h[0], std::max(h[1], h[2]));
    double hMin = std::min(h[0], std::min(h[1], h[2]));
    double w;
    if (mode_ == 0) {
        // For h = (0.5, 0.3, 0.1) the spread u is 0.4, s = 1 - 0.36 = 0.64, v = 0.5 and w = 1 -
        // 0.75 * 0.64 = 0.52. Neutrals (s = 0) and colours with hMax of 1 or more (v = 1) get w =
        // 1.
        double u = std::clamp(hMax - hMin, 0.0, 1.0);
        double s = 1 - (1 - u) * (1 - u);
        double v = std::clamp(hMax, 0.0, 1.0);
        w = 1 - (1 - v * v) * s;
    } else if (mode_ == 1) {
        // Equal positions give 3 - 2 = 1; (0.5, 0.5, 0.4) gives 2.8 - 2 = 0.8. With no positive
        // channel w is 0 and the XYZ input comes back unchanged.
        w = hMax > 0 ? std::clamp((h[0] + h[1] + h[2]) / hMax - 2, 0.0, 1.0) : 0;
    } else {
        HLRaise(ArgErr, nullptr, kSource, 943);
    }
    HLVector out(3, HLColorTypes::kXYZ);
    for (int32_t i = 0; i < 3; ++i) {
        double paper = e.At(i) + h[i] * (dstWhite_.At(i) - e.At(i));
        out[i] = w * paper + (1 - w) * l.At(i);
    }
    return out;
}

HLBlackOffsetTrafo::HLBlackOffsetTrafo()
    : HLXYZTrafoBase(0),
      red_(HLColorConvert(HLColorTypes::kXYZ, HLMakeRGBRed())),
      green_(HLColorConvert(HLColorTypes::kXYZ, HLMakeRGBGreen())),
      blue_(HLColorConvert(HLColorTypes::kXYZ, HLMakeRGBBlue()))
{
}

HLBlackOffsetTrafo::~HLBlackOffsetTrafo() = default;

// Converts all three before storing any, so a conversion that raises leaves the old set complete.
// GetMatrix keeps giving the former matrix until Prepare runs, at the latest in the next DoTrafo.
void HLBlackOffsetTrafo::SetPrimaries(const HLVector& red, const HLVector& green, const HLVector& blue)
{
    HLVector r = HLColorConvert(HLColorTypes::kXYZ, red);
    HLVector g = HLColorConvert(HLColorTypes::kXYZ, green);
    HLVector b = HLColorConvert(HLColorTypes::kXYZ, blue);
    red_ = r;
    green_ = g;
    blue_ = b;
    changed_ = true;
}

void HLBlackOffsetTrafo::Prepare()
{
    HLVector rs = red_ - srcBlack_, gs = green_ - srcBlack_, bs = blue_ - srcBlack_;
    HLVector rd = red_ - dstBlack_, gd = green_ - dstBlack_, bd = blue_ - dstBlack_;
    HLXYZTrafoBase::Prepare();
    HLScalePrimariesToWhite(rs, gs, bs, srcWhite_ - srcBlack_);
    HLScalePrimariesToWhite(rd, gd, bd, dstWhite_ - dstBlack_);
    // Inverse(ms) turns an offset from the source black into amounts of the three primaries, and
    // md builds the destination offset from the same amounts. The primaries must be linearly
    // independent for the inverse to exist.
    HLMatrix ms = HLBlackPointTrafosLocal::Columns(rs, gs, bs);
    HLMatrix md = HLBlackPointTrafosLocal::Columns(rd, gd, bd);
    t_ = md * Inverse(ms);
}

HLVector HLBlackOffsetTrafo::DoTrafo(const HLVector& in)
{
    HLVector x = HLCIEConvert(HLColorTypes::kXYZ, in);
    if (t_.IsEmpty() || changed_)
        Prepare();
    HLVector out = t_ * (x - srcBlack_);
    out.SetColorType(HLColorTypes::kXYZ);
    out += dstBlack_;
    return out;
}

HLXYZLinearBlackWhiteTrafo::HLXYZLinearBlackWhiteTrafo() : HLXYZTrafoBase(0) {}

HLXYZLinearBlackWhiteTrafo::~HLXYZLinearBlackWhiteTrafo() = default;

HLVector HLXYZLinearBlackWhiteTrafo::DoTrafo(const HLVector& in)
{
    PrepareIfChanged();
    HLVector out = HLCIEConvert(HLColorTypes::kXYZ, in);
    for (int32_t i = 0; i < 3; ++i)
        out[i] = LinearInterpolate(srcBlack_.At(i), dstBlack_.At(i), srcWhite_.At(i), dstWhite_.At(i), out.At(i));
    return out;
}

HLICC4ToZeroPerceptualBlackPointTrafo::HLICC4ToZeroPerceptualBlackPointTrafo()
{
    SetReferencePoints(HLMakeICC4PerceptualBlack(), HLMakeD50White(), HLMakeXYZBlack(), HLMakeD50White());
}

HLZeroToICC4PerceptualBlackPointTrafo::HLZeroToICC4PerceptualBlackPointTrafo()
{
    SetReferencePoints(HLMakeXYZBlack(), HLMakeD50White(), HLMakeICC4PerceptualBlack(), HLMakeD50White());
}

HLICC4ToZeroLScalingTrafo::HLICC4ToZeroLScalingTrafo() = default;

HLICC4ToZeroLScalingTrafo::~HLICC4ToZeroLScalingTrafo() = default;

HLColorType HLICC4ToZeroLScalingTrafo::GetSrcType() const
{
    return HLColorTypes::kLab;
}

HLColorType HLICC4ToZeroLScalingTrafo::GetDstType(HLColorType) const
{
    return HLColorTypes::kLab;
}

HLVector HLICC4ToZeroLScalingTrafo::DoTrafo(const HLVector& in)
{
    HLVector out = HLColorConvert(HLColorTypes::kLab, in);
    // L* 50 becomes (50 - 3.137) * 100 / 96.863 = 48.38; 100 stays 100.
    out[0] = LinearInterpolate(HLBlackPointTrafosLocal::kICC4BlackL, 0, 100, 100, out.At(0));
    return out;
}

HLZeroToICC4LScalingTrafo::HLZeroToICC4LScalingTrafo() = default;

HLZeroToICC4LScalingTrafo::~HLZeroToICC4LScalingTrafo() = default;

HLVector HLZeroToICC4LScalingTrafo::DoTrafo(const HLVector& in)
{
    HLVector out = HLColorConvert(HLColorTypes::kLab, in);
    // The inverse line: L* 0 becomes 3.137 and 50 becomes 51.57. The Lab types at both ends are
    // inherited.
    out[0] = LinearInterpolate(0, HLBlackPointTrafosLocal::kICC4BlackL, 100, 100, out.At(0));
    return out;
}

// Tests the exact dynamic type, so a class derived further gets nullptr instead of being shared,
// as it might add state of its own.
HLTrafo* HLICC4ToZeroLScalingTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    const std::type_info& type = typeid(*this);
    return type == typeid(HLICC4ToZeroLScalingTrafo) || type == typeid(HLZeroToICC4LScalingTrafo) ? ShareWithWorkers() : nullptr;
}
