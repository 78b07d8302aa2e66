/*
 * Pulls colours that lie outside a device's gamut towards it, leaving a limited remainder outside
 * so that differences between them survive. The gamut is held as a lookup table and a convex hull,
 * both made by SetGamutColors from given colours or from a chart that SetFromTrafo runs through
 * the device transform. DoTrafo finds a point on the hull with MapToHull, steps towards it first
 * in chroma and then in the chroma plane, and caps the distance that is left. Without gamut
 * colours it raises PtrInvalid.
 */
#include "HLColor/Separation/HLOOGMappingTrafo.h"

#include <cmath>
#include <typeinfo>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLSpline.h"

namespace HLOOGMappingLocal {

// A step covers at most half the way, so with a fixed hull point five steps reduce the excess to
// no less than 1/32.
constexpr int32_t kMaxStepsPerPass = 5;

double ChromaOf(const HLVector& c) { return std::hypot(c.GetUnchecked(1), c.GetUnchecked(2)); }

bool PerceptualThresholds(int32_t method)
{
    return method == kDeltaPerceptual || method == kDeltaColorimetric || method == kDeltaSaturation;
}

}  // namespace HLOOGMappingLocal

HLOOGMappingTrafo::HLOOGMappingTrafo() { SetDefaults(); }

HLOOGMappingTrafo::HLOOGMappingTrafo(const HLMatrix& gamutColors) : HLOOGMappingTrafo()
{
    SetGamutColors(gamutColors);
}

HLOOGMappingTrafo::HLOOGMappingTrafo(HLTrafo* deviceTrafo) : HLOOGMappingTrafo()
{
    SetFromTrafo(deviceTrafo, nullptr, nullptr);
}

HLOOGMappingTrafo::HLOOGMappingTrafo(HLTrafo* deviceTrafo, HLGCRSeparation* separation,
                                     HLMultiColorGeneration* generation, int32_t deltaEMethod)
    : HLOOGMappingTrafo()
{
    // These methods let colours keep at most 6 of chroma excess and 3 of distance, the others 10
    // of each; SetDeltaEMethod uses the same pairs.
    const double t = HLOOGMappingLocal::PerceptualThresholds(deltaEMethod) ? 6.0 : 10.0;
    chromaThreshold_ = t;
    distanceThreshold_ = HLOOGMappingLocal::PerceptualThresholds(deltaEMethod) ? 3.0 : 10.0;
    SetFromTrafo(deviceTrafo, separation, generation);
}

HLOOGMappingTrafo::~HLOOGMappingTrafo() = default;

void HLOOGMappingTrafo::SetDefaults()
{
    colorType_ = HLColorTypes::kLcs;
    lightnessMode_ = 1;
    chromaThreshold_ = 6.0;
    distanceThreshold_ = 3.0;
}

void HLOOGMappingTrafo::Reset()
{
    SetDefaults();
    interpolator_ = HLObjectPtr<HLColorLutTrafo>();
}

HLColorType HLOOGMappingTrafo::GetDstType(HLColorType) const { return HLColorTypes::kLab; }

// Returns the method actually in effect: colorimetric and saturation are answered with kDeltaLcs,
// everything else with the method passed in. The gamut colours are not rebuilt.
int32_t HLOOGMappingTrafo::SetDeltaEMethod(int32_t method)
{
    colorType_ = HLColorTypes::kLcs;
    lightnessMode_ = 1;
    if (HLOOGMappingLocal::PerceptualThresholds(method)) {
        chromaThreshold_ = 6.0;
        distanceThreshold_ = 3.0;
        return method == kDeltaPerceptual ? method : int32_t(kDeltaLcs);
    }
    chromaThreshold_ = 10.0;
    distanceThreshold_ = 10.0;
    return method;
}

void HLOOGMappingTrafo::SetGamutColors(const HLMatrix& colors)
{
    // The old table is dropped first, so an empty matrix leaves the object without a gamut and
    // later transforms raise PtrInvalid.
    interpolator_ = HLObjectPtr<HLColorLutTrafo>();
    if (colors.GetWidth() < 1)
        return;
    const HLMatrix c = HLColorConvertMatrix(colorType_, colors);
    // The same colours serve as input and output, so the table answers a colour with one derived
    // from the gamut colours.
    interpolator_ = HLObjectPtr<HLColorLutTrafo>(HLMakeColorLutTrafo(c, c, 9, 0, 0, nullptr), true);
    // The directions are appended, so those of an earlier gamut have to be cleared before the new
    // fit.
    hull_.normals = HLMatrix();
    hull_.offsets = HLVector();
    AppendCubeSurfaceDirections(hull_.normals, c.GetHeight(), 5);
    hull_.Fit(c);
}

void HLOOGMappingTrafo::SetFromTrafo(HLTrafo* trafo, HLGCRSeparation* separation, HLMultiColorGeneration* generation)
{
    using namespace HLColorTypes;
    if (!trafo)
        return;
    const HLColorType a = trafo->GetSrcType();
    const int32_t n = trafo->GetSrcDim() > 0 ? trafo->GetSrcDim() : HLColorTypeChannels(a);
    HLMatrix chart;
    if (n <= 3) {
        chart = HLGenerateDynamicGridChart(a, 5);
    } else {
        int32_t c, m, y, k;
        HLFindCMYKChannels(trafo, c, m, y, k);
        chart = HLGenerateDynamicGridChart(kCMY, 5);
        // Used only without a separation; a separation, when given, takes precedence and the
        // generation then handles just the extra inks.
        if (!separation && generation && generation->GetSrcDim() <= 3) {
            // The generation takes CMY: its own rules give every ink.
            chart = generation->DoTrafoMatrix(HLColorConvertMatrix(generation->GetSrcType(), chart), nullptr);
        } else {
            if (k >= 0) {
                if (separation) {
                    chart = separation->DoTrafoMatrix(chart, nullptr);
                } else {
                    HLGCRSeparation gcr(HLVector(), 2, 0, 100, 400);
                    chart = gcr.DoTrafoMatrix(chart, nullptr);
                }
            }
            // The extra inks: through the generation the tables use, or, without one that
            // separates, the one that reaches furthest.
            if (n >= 5) {
                // The two lowest modes have no sector rule, so such a generation is replaced here
                // by a temporary one in Extreme mode, analysed for this device.
                if (generation && generation->GetMode() > HLMultiColorGeneration::kPreserve) {
                    chart = generation->DoTrafoMatrix(chart, nullptr);
                } else {
                    HLMultiColorGeneration extreme(HLMultiColorGeneration::kExtreme);
                    extreme.Calculate(trafo);
                    chart = extreme.DoTrafoMatrix(chart, nullptr);
                }
            }
        }
        chart = HLColorConvertMatrix(a, chart);
        // The device's own coarse grid adds ink mixtures that the separation does not produce.
        // Colours found in both charts are then reduced to one.
        chart = ConcatColumns(chart, HLGenerateGridChart(a, 2));
        RemoveDuplicateColumns(chart, chart, 0);
    }
    SetGamutColors(trafo->DoTrafoMatrix(chart, nullptr));
}

void HLOOGMappingTrafo::CheckInterpolator() const
{
    if (!interpolator_.GetPtr())
        HLRaise(PtrInvalid, nullptr, "HLTemplates", 304);
}

HLVector HLOOGMappingTrafo::MapToHull(const HLVector& x)
{
    CheckInterpolator();
    // A colour inside the hull is its own hull point. All distances in DoTrafo are then 0 and it
    // passes through unchanged apart from the colour conversions.
    if (hull_.MaxExcess(x) <= 0)
        return x;
    const HLVector c = interpolator_->DoTrafo(x);
    const HLVector b = hull_.MoveToBoundary(c);
    // The point is placed on the line from x to the table's colour c: t = 0 would keep x and t = 1
    // would give c.
    const double t = LineParameter(x, c, b);
    HLVector result = x;
    for (int32_t i = 0; i < result.GetDim(); ++i)
        result[i] += t * (c.At(i) - x.At(i));
    return result;
}

// Gives the lightness to aim for; the caller still moves only the fraction s towards it. Mode 0
// scales the difference by the starting chroma, so a chroma of 50 takes half of it. Mode 1 damps
// it by the remaining distance: d = 30 and dL = 10 give 7.5. Mode 2 takes the hull point's
// lightness and mode 3 keeps the current one. In mode 1 d must be above 0, which the thresholds in
// DoTrafo ensure.
double HLOOGMappingTrafo::StepLightness(const HLVector& c, const HLVector& b, double chroma0, double d) const
{
    const double dL = b.At(0) - c.At(0);
    switch (lightnessMode_) {
    case 0: return c.At(0) + dL * chroma0 * 0.01;
    case 1: return c.At(0) + dL * d / (d + std::fabs(dL));
    case 2: return b.At(0);
    default: return c.At(0);
    }
}

HLVector HLOOGMappingTrafo::DoTrafo(const HLVector& in)
{
    using namespace HLOOGMappingLocal;
    CheckInterpolator();
    if (lightnessMode_ < 0 || lightnessMode_ > 3)
        HLRaise(ArgErr, nullptr, kSource, 1844);
    const HLColorType working = interpolator_->GetDstType(colorType_);
    HLVector out = HLColorConvert(working, in);
    HLVector b = MapToHull(out);
    const double chroma0 = ChromaOf(out);
    const double t1 = chromaThreshold_, t2 = distanceThreshold_;

    // Pass 0 reduces chroma at the hull point's hue, pass 1 moves within the chroma plane.
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t step = 0; step < kMaxStepsPerPass; ++step) {
            HLVector c = out;
            double d, s;
            if (pass == 0) {
                d = ChromaOf(out) - ChromaOf(b);
                if (d <= t1)
                    break;
                // With t1 = 6, a fixed hull point and an excess of 40, the steps leave 20, then
                // 10, then s = 0.4 leaves exactly 6.
                s = std::min(1 - t1 / d, 0.5);
                // Scaling both components keeps the current hue. The divisor is above 0 because
                // the chroma exceeds the hull point's by more than t1.
                const double scale = ChromaOf(b) / ChromaOf(out);
                c[1] = out.At(1) * scale;
                c[2] = out.At(2) * scale;
            } else {
                d = std::hypot(out.At(1) - b.At(1), out.At(2) - b.At(2));
                if (d <= t2)
                    break;
                s = std::min(1 - t2 / d, 0.5);
                c[1] = b.At(1);
                c[2] = b.At(2);
            }
            c[0] = StepLightness(c, b, chroma0, d);
            for (int32_t i = 0; i < out.GetDim(); ++i)
                out[i] += s * (c.At(i) - out.At(i));
            // The colour has moved, so its hull point is found again before the next step or pass
            // measures against it.
            b = MapToHull(out);
            // A fraction below 0.5 was the exact remainder to the threshold, so this pass is done.
            if (s < 0.5)
                break;
        }
    }
    const double e = out.Distance(b);
    if (e > t2) {
        // Leaves the colour exactly t2 from the hull point: e = 12 and t2 = 3 give r = 0.25, a
        // quarter of the way out from b.
        const double r = t2 / e;
        for (int32_t i = 0; i < out.GetDim(); ++i)
            out[i] = r * out.At(i) + (1 - r) * b.At(i);
    }
    return HLColorConvert(HLColorTypes::kLab, out);
}

HLTrafo* HLOOGMappingTrafo::MakeWorkerCopy(HLWorkerCopies& copies)
{
    if (typeid(*this) != typeid(HLOOGMappingTrafo))
        return nullptr;
    HLTrafo* table = interpolator_.GetPtr();
    // DoTrafo changes no members, so the object itself can be shared as long as the table needs no
    // copy of its own; otherwise, or without a table, the answer is null.
    return table && copies.Copy(table) == table ? ShareWithWorkers() : nullptr;
}
