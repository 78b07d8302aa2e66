/*
 * Blends two colours by bringing them to components 0 to 1, applying a blend function and mixing
 * the outcome with the backdrop by alpha. PDFBlendColors does this in stages: it checks types and
 * lengths, normalises through the limits of the colour type, blends, then undoes the
 * normalisation. Separable modes treat one component at a time, while the others work on a triple
 * through the luminosity and saturation helpers. HLPDFTransparencyTrafo keeps one colour, the mode
 * and alpha, and calls PDFBlendColors for each input.
 */
#include "HLPDF/PDFBlendModes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"

namespace {

constexpr const char* kBlendSource = "Source/HLPDF/PDFTools";
// Type of the scratch triples; the helpers read components 0 to 2 whatever type their argument
// has.
constexpr HLColorType kBlendTriple = HLMakeColorTypeCode('n', 'm', '0', '3');
// Colours up to this many channels are blended in buffers on the stack.
constexpr int32_t kBlendLocalChannels = 16;

// The default branch stands for Exclusion because the caller passes no mode above it.
double BlendSeparable(uint32_t mode, double cb, double cs)
{
    switch (mode) {
    case kPDFBlendNormal: return cs;
    case kPDFBlendMultiply: return cb * cs;
    case kPDFBlendScreen: return PDFBlendScreen(cb, cs);
    // Overlay is hard light with the roles exchanged: backdrop 0.25 and source 0.8 give 2 * 0.8 *
    // 0.25 = 0.4.
    case kPDFBlendOverlay: return PDFBlendHardLight(cs, cb);
    case kPDFBlendDarken: return std::min(cb, cs);
    case kPDFBlendLighten: return std::max(cb, cs);
    // A source within 1e-6 of 1 gives 1 even over a backdrop of 0, which avoids dividing by almost
    // nothing. Backdrop 0.3 with source 0.5 gives 0.6.
    case kPDFBlendColorDodge: return std::abs(cs - 1.0) > 1e-6 ? std::min(1.0, cb / (1.0 - cs)) : 1.0;
    // Backdrop 0.8 with source 0.5 gives 1 - 0.2 / 0.5 = 0.6; a source of 0 gives 0 without the
    // division, even over a backdrop of 1.
    case kPDFBlendColorBurn: return cs > 0.0 ? 1.0 - std::min(1.0, (1.0 - cb) / cs) : 0.0;
    case kPDFBlendHardLight: return PDFBlendHardLight(cb, cs);
    case kPDFBlendSoftLight: return PDFBlendSoftLight(cb, cs);
    case kPDFBlendDifference: return std::abs(cb - cs);
    default: return cb + cs - 2.0 * cb * cs;  // Exclusion
    }
}

// Saturation is set before luminosity because PDFSetSat moves the luminosity, which PDFSetLum then
// puts right.
HLVector BlendNonSeparable(uint32_t mode, const HLVector& cb, const HLVector& cs)
{
    switch (mode) {
    case kPDFBlendHue: return PDFSetLum(PDFSetSat(cs, PDFSat(cb)), PDFLum(cb));
    case kPDFBlendSaturation: return PDFSetLum(PDFSetSat(cb, PDFSat(cs)), PDFLum(cb));
    case kPDFBlendColor: return PDFSetLum(cs, PDFLum(cb));
    default: return PDFSetLum(cb, PDFLum(cs));  // Luminosity
    }
}

HLVector BlendTriple(double c0, double c1, double c2)
{
    return HLVector(3, kBlendTriple, c0, c1, c2);
}

// Length and type follow the backdrop. The source's length is not compared beforehand, so it is
// read through Get.
template <typename F>
HLVector BlendEach(const HLVector& backdrop, const HLVector& source, F blend)
{
    const int32_t n = backdrop.GetDim();
    HLVector out(n, backdrop.GetColorType(), HLVector::Uninitialized{});
    double* p = out.GetData();
    for (int32_t i = 0; i < n; ++i)
        p[i] = blend(backdrop.GetUnchecked(i), source.Get(i));
    return out;
}

}  // namespace

double PDFBlendScreen(double backdrop, double source)
{
    return 1.0 - (1.0 - backdrop) * (1.0 - source);
}

// Both branches give the backdrop itself at source 0.5, so there is no jump. Backdrop 0.4 with
// source 0.75 gives the screen of 0.4 and 0.5, which is 0.7.
double PDFBlendHardLight(double backdrop, double source)
{
    if (source <= 0.5)
        return 2.0 * backdrop * source;
    return PDFBlendScreen(backdrop, 2.0 * source - 1.0);
}

double PDFBlendSoftLight(double backdrop, double source)
{
    if (source <= 0.5)
        return backdrop - (1.0 - 2.0 * source) * backdrop * (1.0 - backdrop);
    // The polynomial and the square root meet at backdrop 0.25, where both give 0.5.
    const double d = backdrop <= 0.25 ? ((16.0 * backdrop - 12.0) * backdrop + 4.0) * backdrop : std::sqrt(backdrop);
    return backdrop + (2.0 * source - 1.0) * (d - backdrop);
}

HLVector PDFBlendScreen(const HLVector& backdrop, const HLVector& source)
{
    return BlendEach(backdrop, source, [](double b, double s) { return PDFBlendScreen(b, s); });
}

HLVector PDFBlendHardLight(const HLVector& backdrop, const HLVector& source)
{
    return BlendEach(backdrop, source, [](double b, double s) { return PDFBlendHardLight(b, s); });
}

HLVector PDFBlendSoftLight(const HLVector& backdrop, const HLVector& source)
{
    return BlendEach(backdrop, source, [](double b, double s) { return PDFBlendSoftLight(b, s); });
}

// The weights add up to 1, so adding d to each component raises the luminosity by exactly d;
// PDFSetLum depends on this.
double PDFLum(const HLVector& c)
{
    return 0.3 * c.Get(0) + 0.59 * c.Get(1) + 0.11 * c.Get(2);
}

double PDFSat(const HLVector& c)
{
    const double a = c.Get(0), b = c.Get(1), d = c.Get(2);
    return std::max(a, std::max(b, d)) - std::min(a, std::min(b, d));
}

// Stretches the components so that the lowest becomes 0 and the highest s. With s = 0.3, (0.2,
// 0.5, 0.8) becomes (0, 0.15, 0.3).
HLVector PDFSetSat(const HLVector& c, double s)
{
    HLVector r = BlendTriple(c.Get(0), c.Get(1), c.Get(2));
    const int32_t low = r.MinIndex(-1, -1);
    int32_t high = r.MaxIndex(-1, -1);
    // With equal components both searches may return one index. Another is chosen so that the
    // three indices stay distinct and mid stays within 0 to 2; low = high = 0 would give mid = 3.
    if (high == low)
        high = low == 2 ? 1 : 2;
    const int32_t mid = 3 - low - high;
    double* p = r.GetData();
    if (p[high] > p[low]) {
        // The middle component needs the old low and high values, so it is computed before they
        // are overwritten.
        p[mid] = (p[mid] - p[low]) * s / (p[high] - p[low]);
        p[high] = s;
    } else {
        p[mid] = 0.0;
        p[high] = 0.0;
    }
    p[low] = 0.0;
    return r;
}

// Pulls the components towards the luminosity l until the lowest is 0 or the highest is 1. The
// luminosity stays l, because the differences from it are scaled by one common factor.
HLVector PDFClipColor(const HLVector& c)
{
    HLVector r = BlendTriple(c.Get(0), c.Get(1), c.Get(2));
    double* p = r.GetData();
    const double l = PDFLum(r);
    const double n = std::min(p[0], std::min(p[1], p[2]));
    const double x = std::max(p[0], std::max(p[1], p[2]));
    if (n < 0.0)
        for (int32_t i = 0; i < 3; ++i)
            p[i] = l + (p[i] - l) * l / (l - n);
    if (x > 1.0)
        for (int32_t i = 0; i < 3; ++i)
            p[i] = l + (p[i] - l) * (1.0 - l) / (x - l);
    return r;
}

// Setting (1, 0, 0) to 0.5 adds 0.2, giving (1.2, 0.2, 0.2), which the clipping turns into about
// (1, 0.286, 0.286), still of luminosity 0.5.
HLVector PDFSetLum(const HLVector& c, double l)
{
    const double d = l - PDFLum(c);
    return PDFClipColor(BlendTriple(c.Get(0) + d, c.Get(1) + d, c.Get(2) + d));
}

void PDFBlendColors(HLVector& result, int32_t mode, double alpha, const HLVector& backdrop, const HLVector& source)
{
    const HLColorType type = backdrop.GetColorType();
    if (source.GetColorType() != type)
        HLRaise(WrongDataType, nullptr, kBlendSource, 2470);
    const int32_t n = backdrop.GetDim();
    const int32_t channels = HLColorTypeChannels(type);
    // Both colours are normalised over the type's channels, so a longer one is out of range.
    if (n > channels || source.GetDim() > channels)
        HLRaise(IndexError, nullptr, kBlendSource, 2475);
    // A source longer than the backdrop is accepted and its surplus components are ignored.
    if (source.GetDim() < n)
        HLRaise(IndexError, nullptr, kBlendSource, 2476);

    // One block holds four arrays of n values: both colours, the blend and the lower limits.
    double local[4 * kBlendLocalChannels];
    std::vector<double> heap;
    double* cb = local;
    if (n > kBlendLocalChannels) {
        heap.resize(static_cast<size_t>(4) * n);
        cb = heap.data();
    }
    double* cs = cb + n;
    double* blend = cs + n;
    double* low = blend + n;

    const bool cmyk = type == HLColorTypes::kCMYK;
    for (int32_t i = 0; i < n; ++i) {
        low[i] = HLColorTypeMin(type, i);
        const double span = HLColorTypeMax(type, i) - low[i];
        cb[i] = (backdrop.GetUnchecked(i) - low[i]) / span;
        cs[i] = (source.GetUnchecked(i) - low[i]) / span;
        // With a range of 0 to 100, Multiply on inks 40 and 50 takes 0.6 * 0.5 = 0.3, which is ink
        // 70 after the way back at full alpha.
        if (cmyk) {
            cb[i] = 1.0 - cb[i];
            cs[i] = 1.0 - cs[i];
        }
    }

    // As an unsigned number a negative mode becomes very large and ends in the branch for unknown
    // modes.
    const uint32_t m = static_cast<uint32_t>(mode);
    if (m <= kPDFBlendExclusion) {
        for (int32_t i = 0; i < n; ++i)
            blend[i] = BlendSeparable(m, cb[i], cs[i]);
    } else if (m < kPDFBlendModeCount) {
        if (type != HLColorTypes::kRGB && !cmyk)
            HLRaise(UndefProc, nullptr, kBlendSource, 2490);
        // The code below reads components 0 to 2, and for CMYK also 3, without further checks.
        if (n < (cmyk ? 4 : 3))
            HLRaise(IndexError, nullptr, kBlendSource, 2491);
        // CMYK is taken as its own C, M, Y: the complements above undone.
        const auto own = [cmyk](double c) { return cmyk ? 1.0 - c : c; };
        const HLVector triple =
            BlendNonSeparable(m, BlendTriple(own(cb[0]), own(cb[1]), own(cb[2])),
                              BlendTriple(own(cs[0]), own(cs[1]), own(cs[2])));
        // The result is complemented again for CMYK, so the mixing below treats it like a
        // separable blend.
        for (int32_t i = 0; i < 3; ++i)
            blend[i] = own(triple.GetUnchecked(i));
        // Black takes no part in the triple: Luminosity takes it from the source, the other three
        // modes from the backdrop. Both values are already complements.
        if (cmyk)
            blend[3] = m == kPDFBlendLuminosity ? cs[3] : cb[3];
    } else {
        std::fill(blend, blend + n, 0.0);
    }

    HLVector out(n, type, HLVector::Uninitialized{});
    double* p = out.GetData();
    for (int32_t i = 0; i < n; ++i) {
        double r = (1.0 - alpha) * cb[i] + alpha * blend[i];
        if (cmyk)
            r = 1.0 - r;
        const double span = HLColorTypeMax(type, i) - low[i];
        p[i] = low[i] + r * span;
    }
    // The result is written here for the first time, so the raises above leave it as it was.
    result = std::move(out);
    if (m >= kPDFBlendModeCount)
        HLRaise(UndefProc, nullptr, kBlendSource, 2500);
}

void PDFGetBlendModeNames(HLArray<HLString>& names)
{
    static const char* const kNames[kPDFBlendModeCount] = {
        "Normal",  "Multiply",   "Screen",     "Overlay",   "Darken",     "Lighten", "ColorDodge", "ColorBurn",
        "HardLight", "SoftLight", "Difference", "Exclusion", "Hue", "Saturation", "Color",   "Luminosity"};
    // Emptied first, so that the index equals the mode number even when the array held names
    // before.
    names.RemoveAll();
    for (const char* name : kNames)
        names.Add(HLString(name));
}

// Neither the mode nor the colour type is checked here; a wrong one raises in DoTrafo.
HLPDFTransparencyTrafo::HLPDFTransparencyTrafo(const HLVector& blendColor, bool inputIsBackdrop, int32_t mode,
                                               double alpha)
    : blendColor_(blendColor), inputIsBackdrop_(inputIsBackdrop ? 1 : 0), alpha_(alpha), mode_(mode)
{
}

HLPDFTransparencyTrafo::~HLPDFTransparencyTrafo() = default;

// The output has the type and length of whichever colour is the backdrop, and the source must be
// at least as long.
HLVector HLPDFTransparencyTrafo::DoTrafo(const HLVector& in)
{
    HLVector out;
    if (inputIsBackdrop_)
        PDFBlendColors(out, mode_, alpha_, in, blendColor_);
    else
        PDFBlendColors(out, mode_, alpha_, blendColor_, in);
    return out;
}
