/*
 * Predicts the colour of overprinted inks by starting from the substrate and laying down one ink
 * after another. A tone curve first brings the solid to its amount, then the result is mixed with
 * the colour underneath, band by band on one buffer when the spectra agree and through converted
 * vectors otherwise. Subclasses add a stored print order, a built-in CMYK set and extra inks over
 * a reference transform. The fitting code takes solids and ramps from a measured chart first, then
 * searches opacity and mix correction under several print orders.
 */
#include "HLColor/HLMixInkTrafo.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <vector>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLToneValue.h"
#include "HLColor/HLMixSpectra.h"
#include "HLColor/HLSpectrumAdjust.h"
#include "HLCore/HLError.h"
#include "HLColor/HLColorTools.h"
#include "HLColor/HLPatchClasses.h"
#include "HLColor/HLToneChanges.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLSortClasses.h"
#include "HLMath/HLSpline.h"

namespace {

bool MixInkSpectral(const HLVector& v) { return HLIsSpectralColorType(v.GetColorType()); }

// The refusal of a colour that is not a spectrum, naming what it is.
[[noreturn]] void MixInkNotSpectral(const char* what, const HLVector& color, int32_t line)
{
    HLString detail;
    detail.Format("%s is %s, not a spectrum: the ink-mixing model mixes reflectance spectra, such as "
                  "measurements with SPECTRAL_NM fields",
                  what, color.GetColorType() ? HLColorSpaceName(color.GetColorType()).GetCString() : "untyped");
    HLRaise(ArgErr, detail.GetCString(), HLMixInkTrafo::kSource, line);
}

}  // namespace

// A paper of constant reflectance 1.0 lets the model print before SetSubstrate is called.
HLMixInkTrafo::HLMixInkTrafo() : substrate_(HLMakeConstantSpectrum(HLColorTypes::kRefl, 1.0)) {}

HLMixInkTrafo::~HLMixInkTrafo() = default;

int32_t HLMixInkTrafo::GetSrcDim() const { return inks_.GetCount(); }

HLColorType HLMixInkTrafo::GetSrcType() const
{
    return inks_.GetCount() == 0 ? 0 : HLColorTypeForChannels(inks_.GetCount());
}

HLVector HLMixInkTrafo::DoTrafo(const HLVector& in) { return DoTrafoInIndexOrder(in); }

void HLMixInkTrafo::SetSubstrate(const HLVector& color)
{
    if (!HLIsKnownColorType(color.GetColorType()))
        HLRaise(ArgErr, "substrate colour of unknown type", kSource, 260);
    // Checked before the assignment, so a refused colour leaves the old substrate in place.
    if (spectralOnly_ && !MixInkSpectral(color))
        MixInkNotSpectral("the substrate colour", color, 261);
    substrate_ = HLColorConvert(HLColorTypes::kRefl, color);
}

int32_t HLMixInkTrafo::AddInk(const HLVector& color)
{
    if (!HLIsColorSpaceClass(HLColorSpaceClassOf(color.GetColorType())) || color.GetColorType() == 0)
        HLRaise(ArgErr, "ink colour of unknown type", kSource, 60);
    if (spectralOnly_ && !MixInkSpectral(color)) {
        HLString what;
        // The count before the Add is the index the new ink would have received.
        what.Format("the colour of ink %d", static_cast<int>(inks_.GetCount()));
        MixInkNotSpectral(what.GetCString(), color, 61);
    }
    HLMixInk ink;
    ink.spectrum = HLColorConvert(HLColorTypes::kRefl, color);
    inks_.Add(ink);
    return inks_.GetCount() - 1;
}

void HLMixInkTrafo::SetInkColor(int32_t index, const HLVector& color)
{
    if (!HLIsColorSpaceClass(HLColorSpaceClassOf(color.GetColorType())) || color.GetColorType() == 0)
        HLRaise(ArgErr, "ink colour of unknown type", kSource, 72);
    CheckInk(index);
    if (spectralOnly_ && !MixInkSpectral(color)) {
        HLString what;
        what.Format("the colour of ink %d", static_cast<int>(index));
        MixInkNotSpectral(what.GetCString(), color, 73);
    }
    inks_[index].spectrum = HLColorConvert(HLColorTypes::kRefl, color);
}

HLVector HLMixInkTrafo::GetInkColor(int32_t index) const
{
    CheckInk(index);
    return inks_[index].spectrum;
}

void HLMixInkTrafo::ClearInks() { inks_.SetCount(0); }

void HLMixInkTrafo::CheckInk(int32_t index) const
{
    if (index < 0 || index >= inks_.GetCount())
        HLRaise(IndexError, "ink index outside the inks", kSource, 90);
}

// A negative index writes the value to every ink, which with no inks does nothing; any other index
// must name an existing ink. The member pointer lets one body serve both the double and the
// integer settings.
template <typename T, typename F>
void HLMixInkTrafo::SetField(int32_t index, T value, F field)
{
    if (index < 0) {
        for (int32_t i = 0; i < inks_.GetCount(); ++i)
            inks_[i].*field = value;
        return;
    }
    CheckInk(index);
    inks_[index].*field = value;
}

// A negative index asks for the mean over the inks, so opacities 0.2 and 0.6 read back as 0.4.
// Without inks the mean is 0, which also avoids a division by zero.
template <typename F>
double HLMixInkTrafo::MeanField(int32_t index, F field) const
{
    if (index >= 0) {
        CheckInk(index);
        return inks_[index].*field;
    }
    if (inks_.GetCount() == 0)
        return 0.0;
    double sum = 0;
    for (int32_t i = 0; i < inks_.GetCount(); ++i)
        sum += inks_[i].*field;
    return sum / inks_.GetCount();
}

void HLMixInkTrafo::SetOpacity(int32_t index, double value) { SetField(index, value, &HLMixInk::opacity); }
void HLMixInkTrafo::SetMixCorrection(int32_t index, double value) { SetField(index, value, &HLMixInk::mixCorrection); }
void HLMixInkTrafo::SetYuleNielsenFactor(int32_t index, double value)
{
    SetField(index, value, &HLMixInk::yuleNielsenFactor);
}
void HLMixInkTrafo::SetCurveCorrection(int32_t index, double value)
{
    SetField(index, value, &HLMixInk::curveCorrection);
}
void HLMixInkTrafo::SetMixMode(int32_t index, int32_t value) { SetField(index, value, &HLMixInk::mixMode); }
void HLMixInkTrafo::SetCurveType(int32_t index, int32_t value) { SetField(index, value, &HLMixInk::curveType); }

double HLMixInkTrafo::GetOpacity(int32_t index) const { return MeanField(index, &HLMixInk::opacity); }
double HLMixInkTrafo::GetMixCorrection(int32_t index) const { return MeanField(index, &HLMixInk::mixCorrection); }
double HLMixInkTrafo::GetYuleNielsenFactor(int32_t index) const
{
    return MeanField(index, &HLMixInk::yuleNielsenFactor);
}
double HLMixInkTrafo::GetCurveCorrection(int32_t index) const
{
    return MeanField(index, &HLMixInk::curveCorrection);
}

// Modes and curve types are codes with no meaningful mean, so unlike the double settings a
// negative index is refused here.
int32_t HLMixInkTrafo::GetMixMode(int32_t index) const
{
    CheckInk(index);
    return inks_[index].mixMode;
}

int32_t HLMixInkTrafo::GetCurveType(int32_t index) const
{
    CheckInk(index);
    return inks_[index].curveType;
}

// Takes over the whole ink record, the measured tone ramp included. A null source does nothing,
// and both indices are checked before anything is written.
void HLMixInkTrafo::CopyInk(int32_t dst, const HLMixInkTrafo* other, int32_t src)
{
    if (!other)
        return;
    if (dst < 0 || dst >= GetSrcDim())
        HLRaise(ArgErr, "destination ink outside the inks", kSource, 275);
    other->CheckInk(src);
    inks_[dst] = other->inks_[src];
}

// Sums the solids weighted by their normalised amounts, leaving substrate, tone curves and print
// order out. More amounts than inks raise IndexError from CheckInk.
HLVector HLMixInkTrafo::MixAdditive(const HLVector& amounts)
{
    if (amounts.GetDim() == 0)
        return HLVector();
    HLVector a = HLColorToNorm(amounts);
    HLVector result;
    for (int32_t i = 0; i < amounts.GetDim(); ++i) {
        CheckInk(i);
        const HLVector& solid = inks_[i].spectrum;
        HLColorType work = MixInkSpectral(amounts) && MixInkSpectral(solid) ? HLColorTypes::kRefl
                                                                            : HLColorTypes::kXYZ;
        HLVector c = HLColorConvert(work, solid) * a.At(i);
        // AddColors chooses its working space by the colour type, so the product must carry one.
        c.SetColorType(work);
        result = i == 0 ? c : AddColors(result, c);
    }
    return result;
}

// The order lists ink indices from the first printed to the last, and positions past its end print
// the ink of their own index. With order {2, 0, 1} and four amounts the inks go down as 2, 0, 1,
// 3.
HLVector HLMixInkTrafo::DoTrafoInOrder(const HLVector& amounts, const HLArray<int32_t>& order)
{
    HLVector a = HLColorToNorm(amounts);
    return PrintAmounts(a.GetData(), a.GetDim(), order);
}

HLVector HLMixInkTrafo::PrintAmounts(const double* amounts, int32_t n, const HLArray<int32_t>& order)
{
    if (CanPrintInPlace(substrate_, amounts, n, 0, order)) {
        // A fresh vector, so that the substrate's values stay shared by nobody else.
        HLVector result(substrate_.GetDim(), substrate_.GetColorType(), substrate_.GetData());
        PrintInPlace(result, amounts, n, 0, order);
        return result;
    }
    return PrintOver(substrate_, amounts, n, 0, order);
}

// Prints the positions from begin up to n over the given colour, which arrives by value because it
// is overwritten. A begin above 0 is used when the colour already contains the first inks.
HLVector HLMixInkTrafo::PrintOver(HLVector result, const double* amounts, int32_t n, int32_t begin,
                                  const HLArray<int32_t>& order)
{
    if (CanPrintInPlace(result, amounts, n, begin, order)) {
        PrintInPlace(result, amounts, n, begin, order);
        return result;
    }
    // PrintInk may change this type to that of an ink's solid, so the closing conversion uses the
    // type left by the last ink rather than the one that came in.
    HLColorType type = result.GetColorType();
    for (int32_t i = begin; i < n; ++i) {
        int32_t k = i < order.GetCount() ? order[i] : i;
        CheckInk(k);
        // CheckInk bounds the index by the inks alone; with six inks and four amounts an order
        // entry of 5 would pass it and read beyond the amounts.
        if (k >= n)
            HLRaise(IndexError, "print order entry beyond the amounts", kSource, 90);
        PrintInk(result, type, k, amounts[k]);
    }
    return HLColorConvert(type, result);
}

namespace {

// HLVector::Pow of one value: the sign kept.
inline double MixInkSignedPow(double v, double p)
{
    // Taking the power of the magnitude keeps a negative value from giving NaN: -0.25 with p 0.5
    // becomes -0.5. A power of 0 yields the bare sign, so zero stays zero.
    if (p == 1)
        return v;
    double sign = v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0;
    return p == 0 ? sign : sign * std::pow(std::fabs(v), p);
}

}  // namespace

// Walks the same positions as the printing loop and demands reflectance spectra of one band count
// throughout. PrintInPlace can then index inks, amounts and bands without further checks. A bad
// order entry only returns false here; the general path in PrintOver raises the error.
bool HLMixInkTrafo::CanPrintInPlace(const HLVector& under, const double* amounts, int32_t n, int32_t begin,
                                    const HLArray<int32_t>& order) const
{
    const HLColorType refl = HLColorTypes::kRefl;
    const int32_t bands = under.GetDim();
    if (under.GetColorType() != refl || substrate_.GetColorType() != refl || substrate_.GetDim() != bands)
        return false;
    const HLArray<HLMixInk>& inks = inks_;
    for (int32_t i = begin; i < n; ++i) {
        int32_t k = i < order.GetCount() ? order[i] : i;
        if (k < 0 || k >= inks.GetCount() || k >= n)
            return false;
        const HLMixInk& ink = inks[k];
        if (ink.spectrum.GetColorType() != refl || ink.spectrum.GetDim() != bands)
            return false;
    }
    return true;
}

// Requires that CanPrintInPlace has accepted the same arguments. The arithmetic must stay in step
// with InkAtAmount and MixInk, or the same ink would print differently depending on which path its
// spectra allow.
void HLMixInkTrafo::PrintInPlace(HLVector& result, const double* amounts, int32_t n, int32_t begin,
                                 const HLArray<int32_t>& order)
{
    // The steps of InkAtAmount (Yule-Nielsen) and MixInk, band by band on one buffer; other tone
    // curves come from InkAtAmount itself, which returns a spectrum of the solid's type.
    result.Detach();
    double* out = result.GetData();
    const int32_t bands = result.GetDim();
    const double* paper = substrate_.GetData();
    // The buffer grows when a longer spectrum arrives and is kept for later calls. As it belongs
    // to the object, two threads must not print through the same model at once.
    if (static_cast<int32_t>(inkScratch_.size()) < bands)
        inkScratch_.resize(bands);
    double* scratch = inkScratch_.data();
    const HLArray<HLMixInk>& inks = inks_;
    for (int32_t i = begin; i < n; ++i) {
        int32_t k = i < order.GetCount() ? order[i] : i;
        double t = amounts[k];
        // Written as a negation so that a NaN amount is skipped as well.
        if (!(t > kMinAmount))
            continue;
        const double* at = scratch;
        // Declared outside the branches because at may point into its data until the band loop has
        // finished.
        HLVector measured;
        const HLMixInk* ink = &inks[k];
        // Automatic curves without a measured ramp end up as Yule-Nielsen here, as InkAtAmount
        // would choose for a reflectance solid. A factor that is not positive goes to InkAtAmount
        // instead, where the blend refuses it.
        bool yuleNielsen = (ink->curveType == 3 || (ink->curveType == 0 && ink->toneColors.GetWidth() < 2)) &&
                           ink->yuleNielsenFactor > 0;
        if (yuleNielsen) {
            const double* solid = ink->spectrum.GetData();
            // This branch bypasses the virtual InkAtAmount, so a subclass's tone correction has to
            // be applied here. The other branch must not do it, since the override already does.
            double tone = ToneAmount(k, t);
            // The correction adds a parabola that vanishes at 0 and 1 and peaks in the middle:
            // tone 0.5 with correction 0.4 gives 0.5 + 0.25 * 0.4 = 0.6.
            double tc = tone + (tone - tone * tone) * ink->curveCorrection;
            // The ends use the stored spectra directly, which saves the powers and keeps their
            // rounding out of paper and solid.
            if (tone == 0 || tc == 0) {
                at = paper;
            } else if (tone == 1 || tc == 1) {
                at = solid;
            } else {
                double f = ink->yuleNielsenFactor, p = 1 / f;
                for (int32_t b = 0; b < bands; ++b) {
                    // Blending happens on the values raised to 1 / f. With f 2, solid 0.04, paper
                    // 0.81 and tc 0.5 this gives (0.2 + 0.9) / 2 = 0.55, squared 0.3025. A strong
                    // curve correction can push tc outside 0..1 and m below zero, where a
                    // fractional power would be NaN, hence the clamp.
                    double m = MixInkSignedPow(solid[b], p) * tc + MixInkSignedPow(paper[b], p) * (1 - tc);
                    scratch[b] = std::pow(std::max(m, 0.0), f);
                }
            }
        } else {
            measured = InkAtAmount(k, t);
            if (measured.GetColorType() != HLColorTypes::kRefl || measured.GetDim() != bands)
                HLRaise(DimMismatch, "ink colour of another band count", kSource, 656);
            at = measured.GetData();
            // The evaluation may have detached the ink array.
            ink = &inks[k];
        }
        const double* solid = ink->spectrum.GetData();
        // In mode 1 the ink hides what lies below, so the colour underneath is dropped instead of
        // mixed.
        if (ink->mixMode == 1) {
            std::copy(at, at + bands, out);
            continue;
        }
        // The opaque share solid * x is taken out of the ink, the rest filters the colour below
        // relative to paper, and the share is added back. With l 0.4, h 0.5, paper 0.8, solid 0.2
        // and x 0.5: h becomes 0.4, m is 0.4 * 0.4 / 0.8 = 0.2, and the result is 0.3. Fully
        // transparent it would be 0.25.
        double x = ink->opacity * t, correction = ink->mixCorrection, k01 = 0.1 * correction;
        for (int32_t b = 0; b < bands; ++b) {
            double l = out[b], h = at[b], g = paper[b];
            if (x > 0)
                h = h - solid[b] * x;
            double m = l * h;
            // A band in which the paper reflects nothing keeps the plain product, as there is
            // nothing to divide by.
            if (g != 0)
                m = m / g;
            // The term is zero over bare paper, where l equals g and m equals h, so single inks
            // keep their measured colour. With m 0.25, h 0.5, g 0.8, l 0.4 and correction 1 it
            // adds 0.15 * 0.1 = 0.015.
            if (correction != 0)
                m = m + ((m - h) + (g - l)) * k01;
            if (x > 0)
                m = m + solid[b] * x;
            out[b] = m;
        }
    }
}

// Lays one ink on the result and records in type what the result has become. This is the general
// route, open to solids and substrates of differing types or band counts.
void HLMixInkTrafo::PrintInk(HLVector& result, HLColorType& type, int32_t index, double t)
{
    CheckInk(index);
    // A spectral result takes on the type of the ink's solid even when the amount is too small to
    // print.
    if (HLIsSpectralColorType(type)) {
        type = inks_[index].spectrum.GetColorType();
        result = HLColorConvert(type, result);
    }
    if (!(t > kMinAmount))
        return;
    HLVector at = InkAtAmount(index, t);
    // The evaluation may have detached the ink array.
    const HLMixInk& ink = inks_[index];
    if (ink.mixMode == 1)
        result = at;
    else
        result = MixInk(result, at, substrate_, ink.opacity * t, ink.spectrum, ink.mixCorrection);
}

HLVector HLMixInkTrafo::DoTrafoInIndexOrder(const HLVector& amounts)
{
    return DoTrafoInOrder(amounts, HLArray<int32_t>());
}

// Gives the colour of one ink alone on the substrate at amount t, in the type of its solid.
// Amounts of exactly 0 and 1 return the stored paper and solid without passing through a curve, so
// curve settings cannot shift them.
HLVector HLMixInkTrafo::InkAtAmount(int32_t index, double t)
{
    CheckInk(index);
    const HLMixInk& ink = inks_[index];
    const HLVector& solid = ink.spectrum;
    const HLVector& paper = substrate_;
    if (t == 0)
        return paper;
    if (t == 1)
        return solid;
    int32_t curveType = ink.curveType;
    // Type 0 prefers a measured ramp of at least two colours, then the Yule-Nielsen blend for
    // reflectance solids, and otherwise the blend in kLcs.
    if (curveType == 0)
        curveType = ink.toneColors.GetWidth() >= 2                           ? 5
                    : solid.GetColorType() == HLColorTypes::kRefl ? 3
                                                                            : 4;
    double n = ink.yuleNielsenFactor;
    double tc = t + (t - t * t) * ink.curveCorrection;
    HLVector k;
    switch (curveType) {
    case 1:
    case 4: {
        HLColorType space = curveType == 1 ? HLColorTypes::kLab : HLColorTypes::kLcs;
        HLVector p = HLColorConvert(space, paper);
        k = p + (HLColorConvert(space, solid) - p) * tc;
        k.SetColorType(space);
        break;
    }
    case 2: {
        // Blending square roots darkens the middle compared with a straight mix: Y 81 and Y 1 at
        // half coverage give roots 9 and 1, mean 5, so Y 25 instead of 41.
        HLVector p = HLColorConvert(HLColorTypes::kXYZ, paper).Pow(0.5);
        HLVector s = HLColorConvert(HLColorTypes::kXYZ, solid).Pow(0.5);
        k = (p + (s - p) * tc).Pow(2.0);
        k.SetColorType(HLColorTypes::kXYZ);
        break;
    }
    case 3:
        k = HLYuleNielsenBlend(solid, paper, tc, n);
        break;
    case 5:
        // A corrected coverage outside the open interval leaves k empty, and the block after the
        // switch then falls back on the Yule-Nielsen blend.
        if (tc > 0 && tc < 1) {
            if (ink.toneValues.GetDim() >= 3) {
                double last = ink.toneValues.At(ink.toneValues.GetDim() - 1);
                // Ramp values are in device units, so tc is scaled by the last one: with a last
                // value of 100 and tc 0.25 the value 25 is looked up. Its position along the ramp
                // then selects the colour on the spline through the ramp's columns.
                double x = ink.toneValues.InverseInterpolate(tc * last);
                HLSmoothSpline spline(ink.toneColors);
                spline.Evaluate(k, x);
                k.SetColorType(ink.toneColors.GetColorType());
            } else {
                k = paper + (solid - paper) * tc;
                k.SetColorType(solid.GetColorType());
            }
        }
        break;
    default:
        HLRaise(ArgErr, "unknown tone curve type", kSource, 652);
    }
    // Curves worked out in a three-channel space lack the bands of a spectral solid. The
    // Yule-Nielsen blend then supplies the spectral shape, and k the colour it is adjusted to.
    if (k.GetDim() != solid.GetDim()) {
        HLVector blend = HLYuleNielsenBlend(solid, paper, tc, n);
        k = k.GetDim() == 0 ? blend : HLAdjustSpectrumToColor(blend, k);
    }
    return HLColorConvert(solid.GetColorType(), k);
}

HLVector HLMixInkTrafo::AddColors(const HLVector& a, const HLVector& b)
{
    HLColorType work = MixInkSpectral(a) && MixInkSpectral(b) ? HLColorTypes::kRefl : HLColorTypes::kXYZ;
    HLVector sum = HLColorConvert(work, a) + HLColorConvert(work, b);
    sum.SetColorType(work);
    return sum;
}

// The vector form of the mixing step in PrintInPlace: under is the colour so far, inkAt the ink at
// its amount, x the opaque share and k the mix correction. It works in reflectance as soon as one
// of the two colours is spectral, otherwise in XYZ.
HLVector HLMixInkTrafo::MixInk(const HLVector& under, const HLVector& inkAt, const HLVector& substrate,
                               double x, const HLVector& solid, double k)
{
    HLColorType work = MixInkSpectral(under) || MixInkSpectral(inkAt) ? HLColorTypes::kRefl : HLColorTypes::kXYZ;
    HLVector l = HLColorConvert(work, under);
    HLVector h = HLColorConvert(work, inkAt);
    HLVector g = HLColorConvert(work, substrate);
    HLVector f;
    if (x > 0) {
        // Without a solid the ink at its amount stands in for the opaque share.
        f = solid.GetDim() == 0 ? h : HLColorConvert(work, solid);
        h = h - f * x;
    }
    HLVector m = ElementQuotient(ElementProduct(l, h), g);
    if (k != 0)
        m = m + ((m - h) + (g - l)) * (0.1 * k);
    // Added after the correction, so that the correction acts on the transparent part alone.
    if (x > 0)
        m = m + f * x;
    m.SetColorType(work);
    return m;
}

HLVector HLYuleNielsenBlend(const HLVector& a, const HLVector& b, double coverage, double n)
{
    // A factor of 0 divides by zero and a negative one turns the blend inside out.
    if (!(n > 0))
        HLRaise(ArgErr, "Yule-Nielsen factor not positive", HLMixInkTrafo::kSource, 700);
    HLVector blend = HLMixSpectra(a, b, coverage, n);
    blend.SetColorType(HLColorTypes::kRefl);
    return blend;
}

// Finds the factor with which blends of solid and paper best match a transform's own tints of 75,
// 50 and 25 percent. Null gives 2.0 and leaves error untouched. An empty channel range has no
// samples, so the first factor tried, 1.0, wins with error 0.
double HLFitYuleNielsenFactor(HLTrafo* trafo, int32_t first, int32_t last, double* error)
{
    if (!trafo)
        return 2.0;
    HLColorType type = trafo->GetSrcType();
    if (last < 0)
        last = trafo->GetSrcDim() - 1;
    HLVector paper = HLColorConvert(HLColorTypes::kRefl, trafo->DoTrafo(HLWhiteOfType(type)));
    static constexpr double kTints[4] = {1.0, 0.75, 0.5, 0.25};
    struct ChannelSamples { HLVector tint[4]; };
    std::vector<ChannelSamples> samples;
    for (int32_t i = first; i <= last; ++i) {
        ChannelSamples s;
        for (int32_t j = 0; j < 4; ++j) {
            HLVector device = HLChannelPrimary(type, i) * kTints[j];
            device.SetColorType(type);
            s.tint[j] = HLColorConvert(HLColorTypes::kRefl, trafo->DoTrafo(device));
        }
        samples.push_back(s);
    }
    HLColorDifference difference(kDeltaE76);
    double best = 1.0;
    double bestError = 1000000;
    for (double n = 1.0; n <= 4.0; n += 0.1) {
        double e = 0;
        for (const ChannelSamples& s : samples)
            for (int32_t j = 1; j < 4; ++j) {
                // The coverage is left free and the closest one taken, because a tint's effective
                // coverage differs from its nominal amount. Tone gain therefore hardly counts
                // against a factor; what counts is how well the shape of the spectrum can be met.
                double d = 1000000;
                for (double c = 0.10; c < 0.9; c += 0.05)
                    d = std::min(d, difference.Distance(s.tint[j], HLYuleNielsenBlend(s.tint[0], paper, c, n)));
                e += d * d;
            }
        // The first n of the smallest error wins; a tie keeps the earlier one.
        if (e < bestError) {
            bestError = e;
            best = n;
        }
    }
    if (error)
        *error = bestError;
    return best;
}

HLSubstractiveInkTrafo::HLSubstractiveInkTrafo() = default;

HLSubstractiveInkTrafo::~HLSubstractiveInkTrafo() = default;

HLVector HLSubstractiveInkTrafo::DoTrafo(const HLVector& in) { return DoTrafoInOrder(in, inkOrder_); }

// The natural order is stored as an empty array, since printing falls back on the index anyway:
// {0, 1, 2} clears the order, {1, 0, 2} is kept. Entries are not checked here but when something
// is printed.
void HLSubstractiveInkTrafo::SetInkOrder(const HLArray<int32_t>& order)
{
    for (int32_t i = 0; i < order.GetCount(); ++i)
        if (order[i] != i) {
            inkOrder_ = order;
            return;
        }
    inkOrder_ = HLArray<int32_t>();
}

// Prints a single ink over a given colour. A caller that already has the ink at this amount can
// pass it as inkAt; an empty vector has it computed.
HLVector HLSubstractiveInkTrafo::MixInkOver(const HLVector& under, int32_t ink, double amount, const HLVector& inkAt)
{
    if (!(amount > kMinAmount))
        return under;
    HLVector at = inkAt.GetDim() == 0 ? InkAtAmount(ink, amount) : inkAt;
    // With inkAt supplied nothing has checked the index yet.
    CheckInk(ink);
    const HLMixInk& record = inks_[ink];
    if (record.mixMode == 1)
        return at;
    return MixInk(under, at, substrate_, record.opacity * amount, record.spectrum, record.mixCorrection);
}

namespace {

// Built-in CMYK set, 380 to 730 nm in 10 nm steps: cyan, magenta, yellow, black, paper.
constexpr double kCMYKInkModelSpectra[36][5] = {
    {0.089496, 0.13891, 0.098276, 0.01538, 0.38835},   {0.13441, 0.13483, 0.086724, 0.016873, 0.42902},
    {0.21474, 0.13614, 0.074297, 0.017254, 0.49993},   {0.34117, 0.16741, 0.070319, 0.018348, 0.67833},
    {0.45052, 0.20032, 0.062523, 0.019561, 0.86326},   {0.53023, 0.21638, 0.052989, 0.020066, 0.92381},
    {0.6175, 0.22883, 0.046212, 0.020541, 0.9344},     {0.68734, 0.22222, 0.046011, 0.020924, 0.924},
    {0.70328, 0.19517, 0.0558, 0.021239, 0.90974},     {0.70868, 0.16083, 0.060348, 0.021411, 0.90195},
    {0.69747, 0.12782, 0.064892, 0.021774, 0.89538},   {0.67379, 0.10052, 0.1153, 0.021963, 0.89107},
    {0.63547, 0.07798, 0.28175, 0.022097, 0.88779},    {0.57727, 0.057418, 0.53974, 0.022143, 0.88572},
    {0.49677, 0.041028, 0.71334, 0.022004, 0.88324},   {0.40186, 0.033469, 0.77539, 0.021756, 0.87859},
    {0.30702, 0.031935, 0.8009, 0.021314, 0.8778},     {0.21537, 0.029036, 0.81197, 0.020806, 0.87793},
    {0.13313, 0.024901, 0.81174, 0.020257, 0.87271},   {0.080283, 0.026021, 0.81121, 0.019934, 0.87075},
    {0.055327, 0.039555, 0.8129, 0.019834, 0.86921},   {0.044416, 0.13283, 0.82331, 0.019861, 0.87106},
    {0.03693, 0.36929, 0.82914, 0.020092, 0.87197},    {0.03225, 0.5985, 0.83105, 0.020444, 0.87086},
    {0.031723, 0.73029, 0.83294, 0.021124, 0.86849},   {0.032577, 0.79068, 0.83583, 0.022005, 0.86597},
    {0.0343, 0.82076, 0.84171, 0.02313, 0.86802},      {0.03978, 0.83918, 0.84953, 0.024339, 0.87253},
    {0.048688, 0.85226, 0.85729, 0.02551, 0.87666},    {0.054968, 0.85776, 0.86095, 0.026567, 0.87627},
    {0.053036, 0.8618, 0.86428, 0.027077, 0.87728},    {0.048112, 0.86538, 0.86706, 0.027742, 0.88026},
    {0.040637, 0.8692, 0.87089, 0.028864, 0.8838},     {0.0358, 0.87331, 0.87436, 0.030384, 0.88637},
    {0.040242, 0.87631, 0.87584, 0.03217, 0.88741},    {0.055686, 0.88304, 0.87996, 0.034115, 0.89051},
};

HLVector CMYKInkModelColumn(int32_t column)
{
    // The constant spectrum provides the type and band count; the loop overwrites its first 36
    // bands and so needs at least that many.
    HLVector v = HLMakeConstantSpectrum(HLColorTypes::kRefl, 0.0);
    for (int32_t i = 0; i < 36; ++i)
        v[i] = kCMYKInkModelSpectra[i][column];
    return v;
}

}  // namespace

HLCMYKInkModelTrafo::HLCMYKInkModelTrafo() { SetPreset(0); }

HLCMYKInkModelTrafo::~HLCMYKInkModelTrafo() = default;

void HLCMYKInkModelTrafo::SetPreset(int32_t preset)
{
    if (preset == -1)
        return;
    if (preset != 0)
        HLRaise(ArgErr, "unknown ink preset", kSource, 1256);
    SetInks(CMYKInkModelColumn(0), CMYKInkModelColumn(1), CMYKInkModelColumn(2), CMYKInkModelColumn(3),
            CMYKInkModelColumn(4));
    // Set after SetInks, which marks the inks as custom with -1.
    preset_ = 0;
}

void HLCMYKInkModelTrafo::SetInks(const HLVector& cyan, const HLVector& magenta, const HLVector& yellow,
                                  const HLVector& black, const HLVector& paper)
{
    // Starting from no inks gives the four new records default settings, so earlier opacities and
    // corrections are lost. The sequence of the additions fixes the channels: cyan 0, magenta 1,
    // yellow 2, black 3.
    ClearInks();
    SetSubstrate(paper);
    for (const HLVector* ink : {&cyan, &magenta, &yellow, &black})
        AddInk(*ink);
    preset_ = -1;
}

HLMergeInk2ColorTrafo::HLMergeInk2ColorTrafo() = default;

HLMergeInk2ColorTrafo::~HLMergeInk2ColorTrafo() = default;

int32_t HLMergeInk2ColorTrafo::GetDstDim(int32_t n) const
{
    return refTrafo_.IsValid() ? refTrafo_->GetDstDim(0) : HLSubstractiveInkTrafo::GetDstDim(n);
}

HLColorType HLMergeInk2ColorTrafo::GetDstType(HLColorType type) const
{
    return refTrafo_.IsValid() ? refTrafo_->GetDstType(0) : HLSubstractiveInkTrafo::GetDstType(type);
}

// The leading channels go through the reference transform and the remaining inks are printed on
// its result. With a four-channel reference and six inputs, channels 0 to 3 form the base and inks
// 4 and 5 are laid over it. The model still needs records for the leading inks, as the extra ones
// are found by channel index.
HLVector HLMergeInk2ColorTrafo::DoTrafo(const HLVector& in)
{
    HLVector a = HLColorToNorm(in);
    HLColorType type = substrate_.GetColorType();
    if (!refTrafo_.IsValid())
        return PrintOver(substrate_, a.GetData(), a.GetDim(), 0, HLArray<int32_t>());
    int32_t first = refTrafo_->GetSrcDim();
    HLVector v = in;
    // Cuts the input down to the reference's channels. The reference gets the values as they came
    // in, not the normalised amounts.
    v.SetDimAndType(first, refTrafo_->GetSrcType());
    HLVector under = refTrafo_->DoTrafo(v);
    if (under.GetColorType() != type)
        under = HLColorConvert(type, under);
    // The stored print order is not used: the extra inks go on in index order.
    return PrintOver(std::move(under), a.GetData(), a.GetDim(), first, HLArray<int32_t>());
}

// The ends bypass the curve, so blank paper and full solid stay exact whatever was fitted.
// PrintInPlace and InkAtAmount both get their correction from here.
double HLMergeInk2ColorTrafo::ToneAmount(int32_t, double t) const
{
    return toneCorrection_.IsValid() && t > 0 && t < 1 ? toneCorrection_->Evaluate(t) : t;
}

HLVector HLMergeInk2ColorTrafo::InkAtAmount(int32_t ink, double t)
{
    return HLSubstractiveInkTrafo::InkAtAmount(ink, ToneAmount(ink, t));
}

void HLMergeInk2ColorTrafo::SetRefTrafo(HLTrafo* trafo, bool adopt) { refTrafo_.Set(trafo, adopt); }

// Samples the reference at white for the substrate and at each full primary for the solids. Inks
// that exist already change only their spectrum and keep opacity, corrections and curve settings;
// inks beyond the reference's channels are not touched.
void HLMergeInk2ColorTrafo::SetFromTrafo()
{
    if (!refTrafo_.IsValid())
        return;
    HLTrafo* ref = refTrafo_.GetPtr();
    HLColorType type = ref->GetSrcType();
    int32_t n = ref->GetSrcDim();
    SetSubstrate(ref->DoTrafo(HLWhiteOfType(type)));
    for (int32_t i = 0; i < n; ++i) {
        HLVector solid = ref->DoTrafo(HLChannelPrimary(type, i));
        if (i < GetInkCount())
            SetInkColor(i, solid);
        else
            AddInk(solid);
    }
}

void HLMergeInk2ColorTrafo::CalcToneCorrection(HLTrafo* ref, int32_t refChannel, int32_t modelChannel)
{
    // From here on the model's own evaluations run without correction.
    toneCorrection_.Release();
    HLCurveLinearization target;
    if (!ref)
        ref = refTrafo_.GetPtr();
    if (ref) {
        HLColorType type = ref->GetSrcType();
        // The default is the fourth channel or, with fewer, the last: 3 for four or six channels,
        // 2 for three.
        if (refChannel < 0)
            refChannel = std::min(ref->GetSrcDim() - 1, 3);
        HLCalcBlendCurve(&target, ref, HLWhiteOfType(type), HLChannelPrimary(type, refChannel), HLColorTypes::kLab);
    }
    // By default the first ink beyond the reference's channels is corrected.
    if (modelChannel < 0)
        modelChannel = refTrafo_.IsValid() ? refTrafo_->GetSrcDim() : 0;
    HLColorType own = GetSrcType();
    HLObjectPtr<HLCurveLinearization> curve(new HLCurveLinearization, true);
    HLCalcBlendCurve(curve.GetPtr(), this, HLWhiteOfType(own), HLChannelPrimary(own, modelChannel),
                     HLColorTypes::kLab);
    curve->Invert();
    curve->SetFromCurve(target, 0);
    toneCorrection_ = curve;
}

// Takes substrate, solids and tone ramps from a chart whose device and colour columns correspond.
// The substrate is replaced only by a patch within 0.1 of white. A missing ink is added from the
// nearest patch at any distance, whereas an existing one changes only when the patch lies within
// 0.1 of its primary.
void HLMixInkTrafo::SetFromChart(const HLMatrix& device, const HLMatrix& colors)
{
    HLColorType type = device.GetColorType();
    double distance = 0;
    int32_t white = FindNearestColumn(device, HLWhiteOfType(type), &distance);
    if (white >= 0 && distance < 0.1)
        SetSubstrate(colors.GetCol(white));
    for (int32_t i = 0; i < device.GetHeight(); ++i) {
        int32_t solid = FindNearestColumn(device, HLChannelPrimary(type, i), &distance);
        if (solid >= 0) {
            if (i >= inks_.GetCount())
                AddInk(colors.GetCol(solid));
            else if (distance < 0.1)
                SetInkColor(i, colors.GetCol(solid));
        }
        if (i >= inks_.GetCount())
            continue;
        HLArray<int32_t> ramp = HLFindChannelRamp(device, i, true);
        // Taken after AddInk, since growing the array may move the records.
        HLMixInk& ink = inks_[i];
        // Too few steps describe no curve. Clearing the old ramp makes an automatic curve type
        // fall back on a computed blend instead of using data from an earlier chart.
        if (ramp.GetCount() < 3) {
            ink.toneValues = HLVector();
            ink.toneColors = HLMatrix();
            continue;
        }
        ink.toneValues = HLVector(ramp.GetCount());
        ink.toneColors = HLMatrix(colors.GetHeight(), ramp.GetCount(), colors.GetColorType());
        for (int32_t j = 0; j < ramp.GetCount(); ++j) {
            ink.toneValues[j] = device.Get(i, ramp[j]);
            ink.toneColors.SetCol(j, colors.GetCol(ramp[j]));
        }
    }
}

// The solids must be in place before the order is fitted, because the candidate orders are ranked
// by their lightness.
void HLSubstractiveInkTrafo::FitToChart(const HLMatrix& device, const HLMatrix& colors)
{
    SetMixCorrection(-1, 0);
    SetOpacity(-1, 0);
    SetFromChart(device, colors);
    FitInkOrder(device, colors);
}

// Tries three print orders, namely by index, by the lightness of the solids and the reverse of
// that, with a full fit for each. The one with the smallest error stays in the model together with
// its opacities and corrections. A single ink has no order to find.
void HLSubstractiveInkTrafo::FitInkOrder(const HLMatrix& device, const HLMatrix& colors)
{
    int32_t n = inks_.GetCount();
    if (n <= 1)
        return;
    HLVector lightness(n);
    for (int32_t i = 0; i < n; ++i)
        lightness[i] = HLColorConvert(HLColorTypes::kLab, inks_[i].spectrum).At(0);
    HLArray<int32_t> identity, darkFirst, darkLast;
    for (int32_t i = 0; i < n; ++i)
        identity.Add(i);
    HLSortVectorIndex(&lightness, &darkFirst).Sort();
    for (int32_t i = n - 1; i >= 0; --i)
        darkLast.Add(darkFirst[i]);
    const HLArray<int32_t>* candidates[3] = {&identity, &darkFirst, &darkLast};
    HLArray<int32_t> bestOrder;
    std::vector<double> bestOpacity(n), bestCorrection(n);
    double bestError = 0;
    for (int32_t c = 0; c < 3; ++c) {
        SetInkOrder(*candidates[c]);
        // Each candidate starts from zero; values left by the previous order would otherwise bias
        // its search.
        SetOpacity(-1, 0);
        SetMixCorrection(-1, 0);
        double e = FitAllInks(device, colors);
        // The first candidate is taken unconditionally, and a tie keeps the earlier one, so the
        // index order wins when order makes no difference.
        if (c > 0 && !(e < bestError))
            continue;
        bestError = e;
        bestOrder = *candidates[c];
        for (int32_t i = 0; i < n; ++i) {
            bestOpacity[i] = inks_[i].opacity;
            bestCorrection[i] = inks_[i].mixCorrection;
        }
    }
    // The model now holds the last candidate's fit, so the best order and its values have to be
    // written back.
    SetInkOrder(bestOrder);
    for (int32_t i = 0; i < n; ++i) {
        inks_[i].opacity = bestOpacity[i];
        inks_[i].mixCorrection = bestCorrection[i];
    }
}

// Fits the inks from the second printed upward, so the inks below, apart from the first, already
// have their fitted values when the next is searched. Returns the sum of the squared fit results,
// or 0 with fewer than two channels.
double HLSubstractiveInkTrafo::FitAllInks(const HLMatrix& device, const HLMatrix& colors)
{
    int32_t c = device.GetHeight();
    if (c < 2)
        return 0;
    double sum = 0, opacity = 0, correction = 0;
    for (int32_t i = 1; i < c; ++i) {
        int32_t k = i < inkOrder_.GetCount() ? inkOrder_[i] : i;
        double e = FitInk(device, colors, k);
        opacity += GetOpacity(k);
        correction += GetMixCorrection(k);
        sum += e * e;
    }
    int32_t first = inkOrder_.GetCount() > 0 ? inkOrder_[0] : 0;
    // The first ink lies on bare paper, and FitAllInks runs no search for it. It gets the mean of
    // the others: fitted opacities 0.2 and 0.4 give it 0.3.
    SetOpacity(first, opacity / (c - 1));
    SetMixCorrection(first, correction / (c - 1));
    return sum;
}

// Searches opacity and mix correction for one ink, or a common pair for all inks when ink is
// negative. Only overprints that involve the ink are used, and with none left the settings stay as
// they are and the result is 0.
double HLSubstractiveInkTrafo::FitInk(const HLMatrix& device, const HLMatrix& colors, int32_t ink)
{
    int32_t c = device.GetHeight();
    if (c < 2)
        return 0;
    // The filters drop columns, so they work on copies of the caller's chart.
    HLMatrix d = device, m = colors;
    HLColorDataPair pair(d, m);
    // Edge samples of at least two inks: no primary and no white.
    pair.FilterByClass(kPatchEdge, 257, 1e-8);
    RemoveDuplicateColumns(d, m, 0.1);
    if (ink >= 0) {
        pair.KeepChannelRange(ink, 0.1, 100);
        // Runs from the top of the print order down to the ink and keeps only samples free of
        // anything printed later. With four channels in index order and ink 1, channels 3 and 2
        // must be 0. The ink's fit thus does not depend on inks not fitted yet.
        for (int32_t i = c - 1; i >= 0; --i) {
            int32_t later = i < inkOrder_.GetCount() ? inkOrder_[i] : i;
            if (later == ink)
                break;
            pair.KeepChannelRange(later, 0, 0);
        }
    }
    if (d.GetWidth() == 0)
        return 0;
    HLCorrectionAndOpacityErrorTrafo error(this, d, m, ink);
    // A joint fit starts from the values of ink 0.
    int32_t start = std::max(ink, 0);
    CheckInk(start);
    HLVector params(2);
    params[0] = inks_[start].opacity;
    params[1] = inks_[start].mixCorrection;
    HLMinimizeHookeEx minimizer;
    minimizer.SetErrorLimit(1.0);
    minimizer.SetMaxIterations(20);
    minimizer.SetMinStep(0.01);
    minimizer.SetStartStep(0.5);
    double r = minimizer.Minimize(&error, params);
    // The error function writes its trials into the model, and the last trial need not be the
    // best, so the result is set explicitly.
    SetOpacity(ink, params.At(0));
    SetMixCorrection(ink, params.At(1));
    return r;
}

HLCorrectionAndOpacityErrorTrafo::HLCorrectionAndOpacityErrorTrafo(HLMixInkTrafo* model, const HLMatrix& device,
                                                                   const HLMatrix& colors, int32_t ink)
    : model_(model), device_(device), colors_(colors), ink_(ink)
{
}

HLCorrectionAndOpacityErrorTrafo::~HLCorrectionAndOpacityErrorTrafo() = default;

// Sets the trial values in the model, predicts the chart and returns the sum of squared colour
// differences, with the single differences left in errors. The model is changed by each call.
double HLCorrectionAndOpacityErrorTrafo::Calc(HLVector& errors, HLVector& params)
{
    // A model that its owner released too often is refused as the holder's release would be.
    if (model_->GetRefCount() < 1)
        HLRaise(PtrInvalid, "ink model already released", HLMixInkTrafo::kSource, 1330);
    // Clamping in place shows the caller the values really tried: an opacity of 1.3 is evaluated
    // and handed back as 1.0.
    params[0] = std::clamp(params.At(0), 0.0, 1.0);
    params[1] = std::clamp(params.At(1), -1.0, 1.0);
    model_->SetOpacity(ink_, params.At(0));
    model_->SetMixCorrection(ink_, params.At(1));
    HLMatrix predicted = model_->DoTrafoMatrix(device_, nullptr);
    HLColorDifference(kDeltaE76).Distances(errors, colors_, predicted);
    double sum = 0;
    for (int32_t i = 0; i < errors.GetDim(); ++i)
        sum += errors.At(i) * errors.At(i);
    return sum;
}

// Builds a chart of four patches, with the bottom ink as channel 0 and the top ink as channel 1,
// and fits the top ink to it. The overprint is the only patch with two inks, so it alone drives
// the fit.
double HLCalcInkOpacity(const HLVector& top, const HLVector& paper, const HLVector& bottom, const HLVector& overprint)
{
    HLColorType type = HLColorTypeForChannels(2);
    HLMatrix device(2, 4, type), colors(36, 4, HLColorTypes::kRefl);
    device.SetCol(0, HLWhiteOfType(type));
    device.SetCol(1, HLChannelPrimary(type, 0));
    device.SetCol(2, HLChannelPrimary(type, 1));
    device.SetCol(3, HLChannelPrimary(type, 0) + HLChannelPrimary(type, 1));
    // Must follow the device columns: white, channel 0, channel 1, both.
    const HLVector* samples[4] = {&paper, &bottom, &top, &overprint};
    for (int32_t i = 0; i < 4; ++i)
        colors.SetCol(i, HLColorConvert(HLColorTypes::kRefl, *samples[i]));
    HLObjectPtr<HLSubstractiveInkTrafo> model(new HLSubstractiveInkTrafo, true);
    model->SetFromChart(device, colors);
    model->SetMixCorrection(-1, 0);
    model->FitInk(device, colors, 1);
    return model->GetOpacity(1);
}

// Shifts measured colours by the difference the model predicts between two print orders, so the
// model's own error largely cancels. A measured L of 52, predicted as 50 before and 47 after,
// becomes 49. Spectral charts stay spectral, adjusted to the shifted colours; others come back as
// Lab.
void HLChangeChartInkOrder(const HLMatrix& device, HLMatrix& colors, const HLArray<int32_t>& fromOrder,
                           const HLArray<int32_t>& toOrder)
{
    HLObjectPtr<HLSubstractiveInkTrafo> from(new HLSubstractiveInkTrafo(), true);
    from->FitToChart(device, colors);
    // Set after the fit, which leaves its own best order in the model.
    from->SetInkOrder(fromOrder);
    // Copying the fitted model makes the print order the one difference between the two
    // predictions.
    HLObjectPtr<HLSubstractiveInkTrafo> to(new HLSubstractiveInkTrafo(*from), true);
    to->SetInkOrder(toOrder);
    const HLMatrix before = HLColorConvertMatrix(HLColorTypes::kLab, from->DoTrafoMatrix(device, nullptr));
    const HLMatrix after = HLColorConvertMatrix(HLColorTypes::kLab, to->DoTrafoMatrix(device, nullptr));
    HLMatrix lab = HLColorConvertMatrix(HLColorTypes::kLab, colors);
    lab += after;
    lab -= before;
    lab.SetColorType(HLColorTypes::kLab);
    colors = HLIsSpectralColorType(colors.GetColorType()) ? HLAdjustSpectraToColors(colors, lab, nullptr) : lab;
}

namespace HLMixInkTrafoLocal {

// A copy of the exact class: a subclass this function does not know keeps more state.
template <typename T>
HLTrafo* CopyOfExactly(T* self)
{
    return typeid(*self) == typeid(T) ? new T(*self) : nullptr;
}

}  // namespace HLMixInkTrafoLocal

HLTrafo* HLMixInkTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    return HLMixInkTrafoLocal::CopyOfExactly(this);
}

HLTrafo* HLSubstractiveInkTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    return HLMixInkTrafoLocal::CopyOfExactly(this);
}

HLTrafo* HLCMYKInkModelTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    return HLMixInkTrafoLocal::CopyOfExactly(this);
}

// The reference is copied first, and if it cannot be, there is no worker copy at all: sharing it
// would let several workers run the same transform. A model without a reference is copied alone.
HLTrafo* HLMergeInk2ColorTrafo::MakeWorkerCopy(HLWorkerCopies& copies)
{
    HLTrafo* ref = copies.Copy(refTrafo_.GetPtr());
    if (refTrafo_.GetPtr() && !ref)
        return nullptr;
    HLObjectPtr<HLTrafo> copy(HLMixInkTrafoLocal::CopyOfExactly(this), true);
    if (!copy.GetPtr())
        return nullptr;
    // The copied object still points to the original's reference transform until this line
    // replaces it.
    static_cast<HLMergeInk2ColorTrafo*>(copy.GetPtr())->refTrafo_.Set(ref, false);
    // The local holder gives up its reference on return; this extra one keeps the object alive for
    // the caller.
    copy->AddRef();
    return copy.GetPtr();
}
