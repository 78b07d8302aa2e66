#include "Strandmere/Profiler/HLICCProfilePrtr.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "HLColor/HLBlackPointTrafos.h"
#include "HLColor/HLCIETools.h"
#include "HLColor/HLColorLutTrafo.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLGridPointLinearization.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLMergeColorTrafo.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLColor/HLRealColorTrafo.h"
#include "HLColor/HLScaleChroma.h"
#include "HLColor/HLStandardRGBTrafo.h"
#include "HLColor/HLXYZRendering.h"
#include "Strandmere/Profiler/HLDefaultProfiles.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/HLLinkFromTrafoList.h"
#include "HLColor/Separation/HLColorLutExTrafo.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLColorSeparationBase.h"
#include "HLColor/Separation/HLCompressionTrafo.h"
#include "HLColor/Separation/HLDeviceCompression.h"
#include "HLColor/Separation/HLGamut.h"
#include "HLColor/Separation/HLInvColorTrafo.h"
#include "HLColor/Separation/HLInvColorTrafoBuilder.h"
#include "HLColor/Separation/HLOOGMappingTrafo.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLColor/HLPatchClasses.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLEvaluateTrafo.h"
#include "HLMath/HLMathTools.h"
#include "HLMath/HLParallelTrafo.h"
#include "HLMath/HLStatistic.h"
#include "HLMath/HLTrafoList.h"
#include "HLTools/HLPhaseClock.h"
#include "HLTools/HLParallelLoop.h"
#include "HLIO/HLProgress.h"
#include "Strandmere/Profiler/HLICCProfileTest.h"

namespace HLICCProfilePrtrLocal {

// The work of the phases, for the progress: milliseconds of one core measured on the bundled
// CMYK chart (1485 patches, 17-point A2B tables, 33-point B2A0, B2A1 and 'gamt', 17-point B2A2);
// only their ratios matter. Grids grow with their node count; a B2A table's search for in-gamut
// samples grows less. Every phase counts at least 1, so no set of grids weighs nothing.
constexpr double kPrtrModelWork = 120.0 / 1485;  // per sample
constexpr double kPrtrA2BWork = 50.0 / 83521;    // per node of 17^4
constexpr double kPrtrGamutWork = 24.0;          // per 33^3 nodes
constexpr double kPrtrPhaseWork = 1.0;

// The share of 33^3 nodes a PCS-side grid of these points has.
double PrtrCubeShare(int32_t gridPoints)
{
    const double r = gridPoints / 33.0;
    return r * r * r;
}

// The steps of a B2A table: device samples, the search for in-gamut samples, the fit of the
// colour table, the grid, and (B2A1 only) the second look at its nodes.
struct PrtrB2AWork
{
    double samples, search, fit, grid, refine;

    PrtrB2AWork(int32_t gridPoints, bool searched, bool refined)
    {
        const bool built = gridPoints >= 2;
        const double c = built ? PrtrCubeShare(gridPoints) : 0;
        samples = built ? 15 : 0;
        search = built && searched ? 250 + 250 * c : 0;
        fit = built ? 10 + 220 * c : 0;
        grid = 450 * c;
        refine = refined ? 860 * c : 0;
    }
    double Total() const { return kPrtrPhaseWork + samples + search + fit + grid + refine; }
};

double PrtrA2BWork(int32_t channels, int32_t gridPoints)
{
    return gridPoints < 2 ? kPrtrPhaseWork : kPrtrPhaseWork + kPrtrA2BWork * std::pow(double(gridPoints), channels);
}

// The seven table phases of CalcTags in their order (A2B1, B2A1, A2B0, B2A0, A2B2, B2A2, 'gamt').
struct PrtrTableWork
{
    double phase[7];

    PrtrTableWork(int32_t channels, const int32_t (&grids)[7])
    {
        const bool search = channels != 1;
        phase[0] = PrtrA2BWork(channels, grids[0]);
        phase[1] = PrtrB2AWork(grids[1], search, search).Total();
        phase[2] = PrtrA2BWork(channels, grids[2]);
        phase[3] = PrtrB2AWork(grids[3], search, false).Total();
        phase[4] = PrtrA2BWork(channels, grids[4]);
        phase[5] = PrtrB2AWork(grids[5], search, false).Total();
        phase[6] = kPrtrPhaseWork + (grids[6] < 2 ? 0 : kPrtrGamutWork * PrtrCubeShare(grids[6]));
    }
    double Total() const
    {
        double t = 0;
        for (double w : phase)
            t += w;
        return t;
    }
};

using HLColorTypes::kCMY;
using HLColorTypes::kGray;
using HLColorTypes::kLab;
using HLColorTypes::kLcs;
using HLColorTypes::kRGB;
using HLColorTypes::kXYZ;

constexpr const char* kSource = HLICCProfilePrtr::kSource;
// Patch class of the neutral colours and the tolerance that decides it.
constexpr int32_t kPrtrGrayClass = 128;
constexpr double kPrtrGrayTolerance = 2.0;
// The range of the 'Lab ' grid, which decides how far outside the gamut a grid colour may lie.
constexpr double kPrtrLabRange = 256.0;
// Steps per channel of the CMY grid whose separated inks sample the colorimetric table's cell fit.
constexpr int32_t kPrtrCellFitSteps = 21;
// The weight of the device cube's corners (paper, solids, overprints) in that fit.
constexpr double kPrtrCellFitVertexWeight = 200.0;
// Input table entries of the B2A tags.
constexpr int32_t kPrtrLabTableEntries = 258;
// The colorimetric grid's a*/b* input curves: the largest share of nodes the gamut's colours
// draw beyond the even share, the density past the gamut's margin, how much wider than on the
// even grid a cell within it may grow, and in table entries (about one a*/b* unit each) the
// running sum of the colour counts, the margin and the inverse curve's entries.
constexpr double kPrtrCurveGain = 2.0;
constexpr double kPrtrCurveOutside = 0.3;
constexpr double kPrtrCurveWidening = 1.06;
constexpr int32_t kPrtrCurveSmoothing = 3;
constexpr int32_t kPrtrCurveMargin = 16;
constexpr int32_t kPrtrCurveInverseEntries = 4097;

HLVector PrtrColumn(const HLMatrix& m, int32_t col)
{
    HLVector v(m.GetHeight(), m.GetColorType());
    for (int32_t row = 0; row < m.GetHeight(); ++row)
        v[row] = m.Get(row, col);
    return v;
}

// The columns of a, then those of b; the type is a's (b's when a is empty).
HLMatrix PrtrJoin(const HLMatrix& a, const HLMatrix& b)
{
    if (a.GetWidth() == 0)
        return b;
    if (b.GetWidth() == 0)
        return a;
    HLMatrix m(a.GetHeight(), a.GetWidth() + b.GetWidth(), a.GetColorType());
    for (int32_t row = 0; row < a.GetHeight(); ++row) {
        for (int32_t col = 0; col < a.GetWidth(); ++col)
            m.GetRef(row, col) = a.Get(row, col);
        for (int32_t col = 0; col < b.GetWidth(); ++col)
            m.GetRef(row, a.GetWidth() + col) = b.Get(row, col);
    }
    return m;
}

// Every column converted to the type.
HLMatrix PrtrConvert(HLColorType type, const HLMatrix& m)
{
    if (m.GetWidth() == 0 || m.GetColorType() == type)
        return m;
    HLMatrix out(HLColorTypeChannels(type), m.GetWidth(), type);
    for (int32_t col = 0; col < m.GetWidth(); ++col) {
        const HLVector v = HLColorConvert(type, PrtrColumn(m, col));
        for (int32_t row = 0; row < out.GetHeight() && row < v.GetDim(); ++row)
            out.GetRef(row, col) = v.At(row);
    }
    return out;
}

// The columns through the transform, spread over the workers.
HLMatrix PrtrApply(HLTrafo* trafo, const HLMatrix& m, HLProgress* progress)
{
    if (m.GetWidth() == 0)
        return m;
    return HLParallelTrafoMatrix(trafo, m, progress);
}

// The columns whose colours are not neutral, in order.
HLArray<int32_t> PrtrColoredColumns(const HLMatrix& colors)
{
    HLArray<int32_t> kept;
    for (int32_t col = 0; col < colors.GetWidth(); ++col)
        if ((HLGetPatchClasses(PrtrColumn(colors, col), kPrtrGrayTolerance) & kPrtrGrayClass) == 0)
            kept.Add(col);
    return kept;
}

double PrtrDeltaE76(const HLVector& a, const HLVector& b)
{
    const HLVector x = HLColorConvert(kLab, a);
    const HLVector y = HLColorConvert(kLab, b);
    double sum = 0;
    for (int32_t i = 0; i < 3; ++i)
        sum += (x.At(i) - y.At(i)) * (x.At(i) - y.At(i));
    return std::sqrt(sum);
}

HLObjectPtr<HLTrafoList> PrtrList()
{
    return HLObjectPtr<HLTrafoList>(new HLTrafoList(), true);
}

HLObjectPtr<HLTrafo> PrtrRequire(HLTrafo* trafo, int32_t line)
{
    if (!trafo)
        HLRaise(PtrInvalid, nullptr, kSource, line);
    return HLObjectPtr<HLTrafo>(trafo, true);
}

HLObjectPtr<HLTrafoList> PrtrDefaultInverse(HLTrafo* forward, int32_t method, HLTrafo* separation,
                                            HLMultiColorGeneration* generation)
{
    HLInvColorTrafoBuilder builder(method, separation, generation, false);
    HLTrafoList* inverse = builder.BuildInverse(forward);
    if (!inverse)
        HLRaise(PtrInvalid, nullptr, kSource, 3520);
    return HLObjectPtr<HLTrafoList>(inverse, true);
}

// A regular 'Lab ' grid of the step count.
HLMatrix PrtrLabGrid(int32_t steps)
{
    HLMatrix m(3, steps * steps * steps, kLab);
    int32_t col = 0;
    for (int32_t i = 0; i < steps; ++i)
        for (int32_t j = 0; j < steps; ++j)
            for (int32_t k = 0; k < steps; ++k, ++col) {
                m.GetRef(0, col) = 100.0 * i / (steps - 1);
                m.GetRef(1, col) = -128.0 + 255.0 * j / (steps - 1);
                m.GetRef(2, col) = -128.0 + 255.0 * k / (steps - 1);
            }
    return m;
}

}  // namespace HLICCProfilePrtrLocal

namespace HLICCProfilePrtrLocal {

// The error limit of every colour search in a transform (members of lists included) set for
// the lifetime of this object; the limits they had come back afterwards.
class PrtrSearchLimits
{
public:
    PrtrSearchLimits(HLTrafo* trafo, double limit)
    {
        Collect(trafo);
        for (const auto& [search, old] : saved_)
            search->SetErrorLimit(limit);
    }
    ~PrtrSearchLimits()
    {
        for (const auto& [search, old] : saved_)
            search->SetErrorLimit(old);
    }
    PrtrSearchLimits(const PrtrSearchLimits&) = delete;
    PrtrSearchLimits& operator=(const PrtrSearchLimits&) = delete;

private:
    void Collect(HLTrafo* trafo)
    {
        if (auto* search = dynamic_cast<HLInvColorTrafo*>(trafo))
            saved_.emplace_back(search, search->GetErrorLimit());
        if (auto* free = dynamic_cast<HLInvColorTrafoFreeBlack*>(trafo))
            Collect(free->GetSeparationInverse());
        if (auto* list = dynamic_cast<HLTrafoList*>(trafo))
            for (int32_t i = 0; i < list->GetCount(); ++i)
                Collect(list->Get(i));
    }

    std::vector<std::pair<HLInvColorTrafo*, double>> saved_;
};

// The default tables and matrix of FillDefault for a tag whose grid SetCLUT fills next: it
// writes every node, so the default grid would only be overwritten.
void PrtrDefaultTables(HLICCLutTag* tag, uint32_t srcType, uint32_t dstType)
{
    tag->SetInputTables(nullptr, srcType, dstType);
    tag->SetOutputTables(nullptr, srcType, dstType);
    HLMatrix identity(3, 3);
    identity.SetIdentity();
    tag->SetMatrix(identity);
}

}  // namespace HLICCProfilePrtrLocal

HLMatrix HLInvertColors(HLTrafo* inverse, const HLMatrix& colors, double tolerance)
{
    if (!inverse)
        HLRaise(PtrInvalid, nullptr, HLICCProfilePrtr::kSource, 3610);
    HLICCProfilePrtrLocal::PrtrSearchLimits limits(inverse, tolerance);
    return HLICCProfilePrtrLocal::PrtrApply(inverse, colors, nullptr);
}

HLICCProfilePrtr::HLICCProfilePrtr()
{
    GetHeader()->deviceClass = HLICCSig("prtr");
    GetHeader()->colorSpace = HLICCSig("CMYK");
    GetHeader()->pcs = HLICCSig("Lab ");
}

// The members go in reverse order of declaration (generation, separation, reference gamut) by
// their smart pointers' destructors, which report an over-released object on the debug log
// instead of throwing out of the destructor.
HLICCProfilePrtr::~HLICCProfilePrtr() = default;

void HLICCProfilePrtr::SetRefGamutTrafo(HLTrafo* trafo, bool adopt)
{
    refGamut_.Set(trafo, adopt);
}

void HLICCProfilePrtr::SetSeparation(HLColorTrafo* separation, bool adopt)
{
    separation_.Set(separation, adopt);
}

void HLICCProfilePrtr::SetMultiColorGeneration(HLMultiColorGeneration* generation, bool adopt)
{
    if (generation && generation->GetMode() >= 2) {
        generation_.Set(generation, adopt);
        return;
    }
    generation_ = HLObjectPtr<HLMultiColorGeneration>();
    if (generation && adopt)
        generation->Release();
}

void HLICCProfilePrtr::SetPerceptualCompression(int32_t method1, double chromaFactor, int32_t method2,
                                                double mergeWeight)
{
    perceptual1_ = method1;
    perceptualChroma_ = chromaFactor;
    perceptual2_ = method2;
    perceptualWeight_ = mergeWeight;
}

void HLICCProfilePrtr::SetSaturationCompression(int32_t method1, double chromaFactor, int32_t method2,
                                                double mergeWeight)
{
    saturation1_ = method1;
    saturationChroma_ = chromaFactor;
    saturation2_ = method2;
    saturationWeight_ = mergeWeight;
}

void HLICCProfilePrtr::SetOOGMethods(int32_t b2a0, int32_t b2a1, int32_t b2a2)
{
    const int32_t methods[3] = {b2a0, b2a1, b2a2};
    for (int32_t i = 0; i < 3; ++i)
        if (methods[i] != -1)
            oogMethods_[i] = methods[i];
}

HLTrafo* HLICCProfilePrtr::MakeRenderingTrafo(int32_t intent, bool toPCS)
{
    using namespace HLICCProfilePrtrLocal;
    const HLVector mediaBlack = HLColorConvert(kXYZ, GetBlackPoint(false));
    const HLVector mediaWhite = HLColorConvert(kXYZ, GetWhitePoint(false));
    const HLVector zero(3, kXYZ, 0, 0, 0);
    const HLVector d50(3, kXYZ, 96.42, 100, 82.49);
    auto make = [&](int32_t code) {
        HLXYZTrafoBase* t = HLMakeXYZRenderingTrafo(code, 1);
        if (!t)
            HLRaise(PtrInvalid, nullptr, kSource, 3720);
        HLObjectPtr<HLXYZTrafoBase> owned(t, true);
        if (toPCS)
            owned->SetReferencePoints(mediaBlack, mediaWhite, zero, d50);
        else
            owned->SetReferencePoints(zero, d50, mediaBlack, mediaWhite);
        return owned;
    };
    if (intent == 1 || intent == 3) {
        HLObjectPtr<HLXYZTrafoBase> t = make(intent);
        t->AddRef();
        return t.Get();
    }
    const bool saturation = intent == 2;
    int32_t method1 = saturation ? saturation1_ : perceptual1_;
    int32_t method2 = saturation ? saturation2_ : perceptual2_;
    double w = saturation ? saturationWeight_ : perceptualWeight_;
    const double g = saturation ? saturationChroma_ : perceptualChroma_;
    if (w == 0)
        method2 = method1;
    else if (w == 1)
        method1 = method2;
    if (method2 == 13) {
        std::swap(method1, method2);
        w = 1 - w;
    }

    HLObjectPtr<HLTrafoList> list = PrtrList();
    list->Append(new HLDefaultColorTrafo(0, kXYZ), true);
    HLObjectPtr<HLXYZTrafoBase> a = make(method1);
    if (method1 != method2) {
        HLObjectPtr<HLXYZTrafoBase> b = make(method2);
        list->Append(new HLMergeColorTrafo(a.Get(), b.Get(), false, w, kLcs), true);
    } else {
        list->Append(a.Get(), false);
    }
    if (method1 == 13 && refGamut_.GetPtr()) {
        HLObjectPtr<HLTrafo> own(CreateDeviceToPCSTrafo(1, -3, nullptr), true);
        HLGamut ownGamut;
        ownGamut.SetTrafo(own.Get(), 0, kLab);
        HLGamut refGamut;
        refGamut.SetTrafo(refGamut_.GetPtr(), 0, kLab);
        HLVector chromas, ratios;
        if (toPCS)
            refGamut.CalcChromaRatios(ownGamut, kLcs, chromas, ratios);
        else
            ownGamut.CalcChromaRatios(refGamut, kLcs, chromas, ratios);
        HLObjectPtr<HLScaleChroma> r(new HLScaleChroma(), true);
        r->SetLimitCurve(chromas);
        r->SetFactorCurve(ratios);
        r->SetColorType(kLcs);
        r->SetMode(1, true);
        list->Append(r.Get(), false);
    }
    if (g != 1) {
        HLObjectPtr<HLScaleChroma> q(new HLScaleChroma(), true);
        q->SetLimit(100);
        q->SetFactor(toPCS ? g : 1 / g);
        q->SetColorType(kLcs);
        q->SetMode(1, true);
        list->Append(q.Get(), false);
    }
    list->Append(new HLDefaultColorTrafo(kXYZ, 0), true);
    list->AddRef();
    return list.Get();
}

HLVector HLICCProfilePrtr::SeparationBlackDevice(HLColorType deviceType, double* total)
{
    using namespace HLICCProfilePrtrLocal;
    if (separation_.GetPtr()) {
        auto* base = dynamic_cast<HLColorSeparationBase*>(separation_.GetPtr());
        // The black point is the darkest colour; the total is what the separation's colours
        // reach, which a separation that prints its two-ink solids fully (a device link with all
        // grey in black, a black point lighter than the solids) puts above the black point.
        HLVector black = base ? base->GetBlackPoint(nullptr)
                              : separation_->DoTrafo(HLVector(3, kCMY, 100, 100, 100));
        if (total)
            *total = base ? base->GetMostInk() : black.Sum();
        return HLColorConvert(deviceType, black);
    }
    if (generation_.GetPtr()) {
        const HLVector in = HLBlackOfType(generation_->GetSrcType(), 3);
        return HLColorConvert(deviceType, generation_->DoTrafo(in));
    }
    return HLVector();
}

HLVector HLICCProfilePrtr::GetSeparationBlack(HLTrafo* model)
{
    if (!model)
        return GetBlackPoint(false);
    const HLColorType device = model->GetSrcType();
    if (separation_.GetPtr() && device == HLColorTypes::kRGB &&
        separation_->GetDstType(separation_->GetSrcType()) != device)
        return GetBlackPoint(false);
    HLVector black = SeparationBlackDevice(device, nullptr);
    if (black.GetDim() == 0)
        black = HLBlackOfType(device, 3);
    return model->DoTrafo(black);
}

void HLICCProfilePrtr::CalcTagsFromData(const HLMatrix& device, const HLMatrix& measured, int32_t gridA2B0,
                                        int32_t gridA2B1, int32_t gridA2B2, int32_t gridB2A0, int32_t gridB2A1,
                                        int32_t gridB2A2, int32_t gridGamut, const HLMatrix& samples,
                                        HLProgress* progress)
{
    using namespace HLICCProfilePrtrLocal;
    HLMatrix dev = device;
    HLMatrix lab = PrtrConvert(kLab, measured);
    MergeDuplicateColumns(dev, lab, 0.1, HLAverageMethod(HLAverageMethod::kMean), nullptr, nullptr, nullptr,
                          nullptr);
    RemoveDuplicateColumns(dev, lab, 0.1);
    const HLColorType type = dev.GetColorType();
    // The model and the tables share the range by their work, and the fit takes most of the
    // model's part, so the progress never runs back when a phase starts its own range.
    const double modelWork = kPrtrModelWork * dev.GetWidth();
    const double tablesWork =
        PrtrTableWork(HLColorTypeChannels(type), {gridA2B1, gridB2A1, gridA2B0, gridB2A0, gridA2B2, gridB2A2, gridGamut})
            .Total();
    const double modelShare = modelWork / (modelWork + tablesWork);
    HLSubProgress sub(progress, 0.0, modelShare);
    sub.SetProgress(0.1);
    const int32_t mode = HLIsInkColorType(type) ? 0x805 : 5;
    HLSubProgress fit(&sub, 0.1, 1.0);
    HLPhaseClock phase("model fit");
    HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(dev, lab, mode, std::max(gridA2B0, gridA2B1), &fit), true);
    phase.Stop();
    if (!model.GetPtr())
        return;
    sub.SetProgress(1.0);
    HLSubProgress tables(progress, modelShare, 1.0);
    CalcTags(model.Get(), gridA2B0, gridA2B1, gridA2B2, gridB2A0, gridB2A1, gridB2A2, gridGamut, samples, &tables);
}

void HLICCProfilePrtr::CalcTags(HLTrafo* model, int32_t gridA2B0, int32_t gridA2B1, int32_t gridA2B2,
                                int32_t gridB2A0, int32_t gridB2A1, int32_t gridB2A2, int32_t gridGamut,
                                const HLMatrix& samples, HLProgress* progress)
{
    using namespace HLICCProfilePrtrLocal;
    if (!model)
        return;
    const HLColorType device = model->GetSrcType();
    // Each table (and 'gamt') takes the share of the range its work has.
    HLSubProgress sub(progress, 0.0, 1.0);
    const PrtrTableWork work(HLColorTypeChannels(device),
                             {gridA2B1, gridB2A1, gridA2B0, gridB2A0, gridA2B2, gridB2A2, gridGamut});
    for (double w : work.phase)
        sub.AddStep(w);
    sub.FinishSteps();
    int32_t phase = 0;
    auto next = [&] {
        sub.SelectStep(phase++);
        sub.SetProgress(0);
    };
    HLPhaseClock clock("multicolour generation");
    if (generation_.GetPtr() && generation_->GetDstType(generation_->GetSrcType()) != device)
        generation_->Calculate(model);
    clock.Next("white and black point");
    GetHeader()->colorSpace = device;
    GetHeader()->pcs = HLICCSig("Lab ");
    SetXYZTag(HLICCSig("wtpt"), model->DoTrafo(HLWhiteOfType(device)));
    SetXYZTag(HLICCSig("bkpt"), model->DoTrafo(HLBlackOfType(device, 0)));
    SetXYZTag(HLICCSig("bkpt"), GetSeparationBlack(model));

    auto a2b = [&](int32_t intent, uint32_t signature, int32_t grid) {
        next();
        clock.Next(intent == 1 ? "A2B1" : intent == 0 ? "A2B0" : "A2B2");
        HLObjectPtr<HLTrafoList> chain(new HLTrafoList(model), true);
        chain->Append(MakeRenderingTrafo(intent, true), true);
        CalcA2BTag(chain.Get(), signature, grid, samples, &sub);
    };
    auto b2a = [&](uint32_t a2bSignature, uint32_t signature, int32_t method, int32_t grid) {
        next();
        clock.Next(signature == HLICCSig("B2A1") ? "B2A1" : signature == HLICCSig("B2A0") ? "B2A0" : "B2A2");
        HLObjectPtr<HLTrafo> chain(CreateLutTrafo(a2bSignature), true);
        CalcB2ATag(chain.Get(), signature, method, grid, &sub);
    };
    a2b(1, HLICCSig("A2B1"), gridA2B1);
    b2a(HLICCSig("A2B1"), HLICCSig("B2A1"), oogMethods_[1], gridB2A1);
    a2b(0, HLICCSig("A2B0"), gridA2B0);
    b2a(HLICCSig("A2B0"), HLICCSig("B2A0"), oogMethods_[0], gridB2A0);
    a2b(2, HLICCSig("A2B2"), gridA2B2);
    b2a(HLICCSig("A2B2"), HLICCSig("B2A2"), oogMethods_[2], gridB2A2);
    next();
    clock.Next("gamt");
    CalcGamutTag(gridGamut, &sub);
    sub.SetProgress(1.0);
    clock.Next("grey curve");
    try {
        HLSetGrayTRCFromTrafo(this, nullptr);
    } catch (const HLError&) {
        // The grey curve is an extra; a profile without it is still complete.
    }
}

void HLICCProfilePrtr::CalcA2BTag(HLTrafo* chain, uint32_t signature, int32_t gridPoints, const HLMatrix& samples,
                                  HLProgress* progress)
{
    using namespace HLICCProfilePrtrLocal;
    if (!chain || gridPoints < 2)
        return;
    const HLColorType src = chain->GetSrcType();
    const HLColorType pcs = GetPCS();
    HLObjectPtr<HLTrafoList> whole(new HLTrafoList(chain), true);
    if (IsVersion4() && (signature == HLICCSig("A2B0") || signature == HLICCSig("A2B2")))
        whole->Append(new HLZeroToICC4PerceptualBlackPointTrafo(), true);
    whole->Append(new HLDefaultColorTrafo(0, pcs), true);
    HLObjectPtr<HLTrafoList> input = PrtrList();
    HLObjectPtr<HLTrafoList> grid = PrtrList();
    HLObjectPtr<HLTrafoList> output = PrtrList();
    if (samples.GetWidth() > 0) {
        // Grid nodes where the samples lie: the input curves take a device value into grid space,
        // their inverse in front of the chain gives each node its device value.
        HLMatrix typed = samples.GetColorType() ? PrtrConvert(src, samples) : samples;
        typed.SetColorType(src);
        HLLinearizeGridPoints positions;
        positions.SetFromHistogram(gridPoints, typed, 1);
        HLObjectPtr<HLColorLinearization> curves(new HLColorLinearization(src), true);
        positions.SetFromLinearization(*curves);
        HLObjectPtr<HLColorLinearization> inverse(new HLColorLinearization(*curves), true);
        inverse->Invert();
        input->Append(curves.Get(), false);
        grid->Append(inverse.Get(), false);
        grid->Append(whole.Get(), false);
    } else {
        HLLinkFromTrafoList(whole.Get(), input.Get(), grid.Get(), output.Get(), gridPoints);
    }
    HLNormalizeTrafoList(input.Get());
    HLNormalizeTrafoList(grid.Get());
    HLNormalizeTrafoList(output.Get());
    HLObjectPtr<HLICCLutTag> tag(new HLICCLutTag(signature, HLICCSig("mft2")), true);
    tag->Allocate(HLColorTypeChannels(src), 3, 256, 256, gridPoints);
    PrtrDefaultTables(tag.Get(), src, pcs);
    if (input->GetCount() > 0)
        tag->SetInputTables(input.Get(), src, pcs);
    tag->SetCLUT(grid.Get(), progress);
    if (output->GetCount() > 0)
        tag->SetOutputTables(output.Get(), src, pcs);
    AddTag(tag.Get(), false);
}

void HLICCProfilePrtr::CalcGamutTag(int32_t gridPoints, HLProgress* progress)
{
    using namespace HLICCProfilePrtrLocal;
    if (gridPoints < 2)
        return;
    HLObjectPtr<HLCalcIntegrityTrafo> integrity(new HLCalcIntegrityTrafo(), true);
    HLTrafo* toDevice = CreatePCSToDeviceTrafo(1, -3, nullptr);
    HLTrafo* toPCS = nullptr;
    try {
        toPCS = CreateDeviceToPCSTrafo(1, -3, nullptr);
    } catch (...) {
        toDevice->Release();
        throw;
    }
    integrity->SetTrafos(toDevice, toPCS, true);
    HLObjectPtr<HLICCLutTag> tag(new HLICCLutTag(HLICCSig("gamt"), HLICCSig("mft2")), true);
    tag->Allocate(3, 1, 2, 256, gridPoints);
    PrtrDefaultTables(tag.Get(), kLab, 0);
    HLObjectPtr<HLTrafoList> grid(new HLTrafoList(integrity.Get()), true);
    HLNormalizeTrafoList(grid.Get());
    tag->SetCLUT(grid.Get(), progress);
    HLObjectPtr<HLVectorLinearization> curve(new HLVectorLinearization(), true);
    curve->SetChannelCount(1);
    curve->GetCurve(0).SetFromVectors(HLVector(3, 0, 0.0, 0.05, 0.1), HLVector(3, 0, 0.0, 0.0, 1.0), 256);
    tag->SetOutputTables(curve.Get(), kLab, 0);
    AddTag(tag.Get(), false);
}

namespace HLICCProfilePrtrLocal {

// Device values and their colours for the B2A fit: a device grid (through the black generation
// for four and more inks) and the colours the A2B table gives them, in 'Lab '.
void PrtrDeviceSamples(HLMultiColorGeneration* generation, HLProgress* progress, HLTrafo* x, HLMatrix& colors,
                       HLMatrix& devices, int32_t gridPoints, HLTrafo* separation)
{
    const int32_t steps = std::clamp(gridPoints / 3, 3, 17);
    const HLColorType device = x->GetSrcType();
    const int32_t c = HLColorTypeChannels(device);
    const bool threeChannelSeparation =
        separation && HLColorTypeChannels(separation->GetDstType(separation->GetSrcType())) == 3;
    if (c < 3 || (c == 3 && (!separation || threeChannelSeparation))) {
        devices = HLGenerateGridChart(device, steps);
    } else if (separation || generation) {
        HLMatrix cmy = HLGenerateGridChart(kCMY, steps);
        if (separation)
            cmy = PrtrApply(separation, cmy, nullptr);
        if (generation && HLColorTypeChannels(cmy.GetColorType()) < c)
            cmy = PrtrApply(generation, cmy, nullptr);
        devices = PrtrConvert(device, cmy);
    } else {
        HLObjectPtr<HLMultiColorGeneration> substitute(new HLMultiColorGeneration(HLMultiColorGeneration::kSubstitute),
                                                       true);
        substitute->SetStartLimit(0);
        substitute->SetPreserveLimit(0);
        substitute->Calculate(x);
        HLObjectPtr<HLTrafoList> inverse = PrtrDefaultInverse(x, 2, nullptr, nullptr);
        const HLMatrix inks = PrtrApply(substitute.Get(), HLGenerateGridChart(kCMY, 9), nullptr);
        const HLMatrix targets = PrtrApply(x, PrtrConvert(device, inks), nullptr);
        if (progress)
            progress->SetProgress(0.25);
        devices = PrtrConvert(device, HLInvertColors(inverse.Get(), targets, 0.1));
    }
    devices = PrtrConvert(device, devices);
    if (progress)
        progress->SetProgress(0.5);
    colors = PrtrConvert(kLab, PrtrApply(x, devices, nullptr));
}

// The inverse that answers with the separation and searches black too where the separation's
// answer misses the colour, within the separation's ink maximum and total.
HLObjectPtr<HLInvColorTrafoFreeBlack> PrtrFreeBlackInverse(HLTrafo* l1, int32_t method, HLTrafo* separation,
                                                           HLMultiColorGeneration* generation, double totalInk)
{
    HLObjectPtr<HLInvColorTrafoFreeBlack> free(new HLInvColorTrafoFreeBlack(), true);
    free->SetRefTrafo(l1, false);
    free->SetColorDifferenceMethod(method);
    HLObjectPtr<HLTrafoList> inverse = PrtrDefaultInverse(l1, method, separation, generation);
    free->SetSeparationInverse(inverse.Get(), false);
    // The separation's limits are its darkest ink combination; each ink alone prints up to 100.
    free->SetInkLimits(HLVector(4, l1->GetSrcType(), 100, 100, 100, 100), totalInk);
    return free;
}

// Device values and colours the separation's inverse cannot reach: a device grid within the ink
// limits, each colour inverted by the free-black inverse; a colour whose separation answer misses
// it by more than the tolerance and whose searched answer comes closer gives the searched inks
// and the colour they print.
void PrtrFreeBlackSamples(HLInvColorTrafoFreeBlack* free, HLTrafo* chain, HLTrafo* l1, HLMatrix& colors,
                          HLMatrix& devices)
{
    constexpr int32_t kSteps = 7;
    constexpr double kTolerance = 0.1;
    const HLColorType device = l1->GetSrcType();
    const HLMatrix grid = HLGenerateGridChart(device, kSteps);
    HLArray<int32_t> limited;
    for (int32_t col = 0; col < grid.GetWidth(); ++col) {
        HLVector v = PrtrColumn(grid, col);
        const HLVector before = v;
        free->LimitInks(v);
        bool same = true;
        for (int32_t i = 0; i < v.GetDim(); ++i)
            same = same && std::fabs(v.At(i) - before.At(i)) < 1e-9;
        if (same)
            limited.Add(col);
    }
    const HLMatrix inks = SelectColumns(grid, limited);
    const HLMatrix media = PrtrApply(l1, inks, nullptr);
    PrtrSearchLimits limits(free, kTolerance);
    HLMatrix found(4, media.GetWidth(), device);
    // The searches spread over the workers, each with its own inverse; every column keeps its
    // own answer and verdict, so the order they are found in does not matter.
    std::vector<char> searched(static_cast<size_t>(media.GetWidth()), 0);
    const HLWorkerTrafos workers(free, HLGetWorkerCount());
    HLParallelFor(
        media.GetWidth(), workers.GetCount(),
        [&](int32_t worker, int32_t col) {
            auto* search = static_cast<HLInvColorTrafoFreeBlack*>(workers.Get(worker));
            const HLVector d = search->DoTrafo(PrtrColumn(media, col));
            if (search->GetSeparationError() <= kTolerance || search->GetLastError() >= search->GetSeparationError())
                return;
            for (int32_t row = 0; row < 4; ++row)
                found.GetRef(row, col) = d.At(row);
            searched[col] = 1;
        },
        nullptr);
    HLArray<int32_t> kept;
    for (int32_t col = 0; col < media.GetWidth(); ++col)
        if (searched[col])
            kept.Add(col);
    devices = SelectColumns(found, kept);
    colors = PrtrConvert(kLab, PrtrApply(chain, devices, nullptr));
}

// The colours of the PCS side for the B2A fit with their device values: a standard RGB chart and
// the Lab grid colours that lie at most one grid step outside the gamut, mapped into the gamut
// and inverted, followed by neutral ramps.
struct PrtrPCSSampler
{
    int32_t gridPoints;
    HLTrafo* toPCS;
    HLTrafo* toMedia;
    HLTrafo* l1;
    HLTrafo* oog;
    uint32_t signature;
    HLTrafo* separation;
    HLMultiColorGeneration* generation;
    int32_t method;

    void Run(HLMatrix& colors, HLMatrix& devices, HLProgress* progress) const
    {
        (void)progress;
        HLObjectPtr<HLTrafoList> inverse = PrtrDefaultInverse(l1, method, separation, generation);
        const int32_t rgbSteps = std::clamp(gridPoints / 4, 3, 9);
        HLObjectPtr<HLStandardRGBTrafo> srgb(new HLStandardRGBTrafo(kRGB, kLab, 2), true);
        HLMatrix pcs = PrtrConvert(kLab, PrtrApply(srgb.Get(), HLGenerateDynamicGridChart(kRGB, rgbSteps), nullptr));

        const int32_t labSteps = std::min(gridPoints, 17);
        const HLMatrix grid = PrtrLabGrid(labSteps);
        HLObjectPtr<HLTrafoList> roundTrip(new HLTrafoList(toMedia, oog, toPCS), true);
        roundTrip->Append(new HLDefaultColorTrafo(0, kLab), true);
        const HLMatrix mapped = PrtrApply(roundTrip.Get(), grid, nullptr);
        const double limit = kPrtrLabRange / (labSteps - 1);
        HLArray<int32_t> near;
        for (int32_t col = 0; col < grid.GetWidth(); ++col)
            if (PrtrDeltaE76(PrtrColumn(grid, col), PrtrColumn(mapped, col)) <= limit)
                near.Add(col);
        pcs = PrtrJoin(pcs, SelectColumns(grid, near));
        pcs = SelectColumns(pcs, PrtrColoredColumns(pcs));

        HLObjectPtr<HLRealColorTrafo> real(new HLRealColorTrafo(), true);
        HLObjectPtr<HLTrafoList> toGamut(new HLTrafoList(toMedia, real.Get(), oog), true);
        const HLMatrix media = PrtrApply(toGamut.Get(), pcs, nullptr);
        HLObjectPtr<HLTrafoList> back(new HLTrafoList(toPCS), true);
        back->Append(new HLDefaultColorTrafo(0, kLab), true);
        colors = PrtrConvert(kLab, PrtrApply(back.Get(), media, nullptr));
        devices = HLInvertColors(inverse.Get(), media, 0.1);

        const int32_t rampPoints = 2 * gridPoints - 1;
        const HLMatrix ramp =
            HLGenerateRamp(HLVector(3, kLab, 100, 0, 0), HLVector(3, kLab, 0, 0, 0), rampPoints, 0);
        HLObjectPtr<HLTrafoList> media2(new HLTrafoList(toMedia), true);
        media2->Append(new HLDefaultColorTrafo(0, kLab), true);
        // Greys of a printer with extra inks print with the separation's inks alone.
        if (separation && HLColorTypeChannels(l1->GetSrcType()) >= 5) {
            const int32_t splitting =
                generation && generation->IsInkSplitting() ? HLMultiColorGeneration::kInkSplitting : 0;
            HLObjectPtr<HLMultiColorGeneration> none(
                new HLMultiColorGeneration(HLMultiColorGeneration::kNone | splitting), true);
            inverse = PrtrDefaultInverse(l1, method, separation, none.Get());
        }
        colors = PrtrJoin(colors, ramp);
        devices = PrtrJoin(devices, HLInvertColors(inverse.Get(), PrtrApply(media2.Get(), ramp, nullptr), 0.1));
        if (signature == HLICCSig("B2A1")) {
            HLVector paper = HLColorConvert(kLab, l1->DoTrafo(HLWhiteOfType(l1->GetSrcType())));
            paper[1] = 0;
            paper[2] = 0;
            const HLMatrix paperRamp = HLGenerateRamp(paper, HLVector(3, kLab, 0, 0, 0), rampPoints, 0);
            colors = PrtrJoin(colors, PrtrConvert(kLab, PrtrApply(back.Get(), paperRamp, nullptr)));
            devices = PrtrJoin(devices, HLInvertColors(inverse.Get(), paperRamp, 0.1));
        }
    }
};

// A second look at the nodes of a colorimetric B2A grid near the gamut surface, where the fitted
// colour table has few samples per cell. The table alone gives a node outside the gamut the device
// value of its mapped colour on the surface, so in-gamut colours of the cells that cross the
// surface interpolate towards clipped values; such a node (within one cell of its mapped colour)
// takes the table's own value at the node instead, which continues the cell's values past the
// surface (the device compression of the B2A1 table stores them). A node inside the gamut whose
// device value misses its colour by more than kPrtrNodeRetry takes the value the inverse finds for
// that colour (for a black printer with black searched too where the separation cannot reach it)
// when that comes closer and within kPrtrNodeAccept (colours the gamut mapping keeps but no
// device value reaches stay as the table has them).
struct PrtrNodeRefiner
{
    static constexpr double kPrtrNodeInside = 0.2;
    static constexpr double kPrtrNodeRetry = 0.2;
    static constexpr double kPrtrNodeAccept = 2.0;

    HLICCLutTag* tag;
    HLTrafo* mapping;   // grid coordinates to the gamut-mapped media colour
    HLTrafo* toMedia;   // grid coordinates to the media colour
    HLTrafo* unmapped;  // grid coordinates to the grid node by the colour table without mapping
    HLTrafo* l1;        // device values to the media colour
    HLTrafo* inverse;   // media colour to device values
    HLTrafo* decode;    // grid node to device values
    HLTrafo* encode;    // device values to grid node
    double reach;       // ΔE76 of one grid cell's diagonal

    void Run() const
    {
        const int32_t c = tag->GetInputChannels();
        const int32_t g = tag->GetGridPoints();
        const int32_t nodes = static_cast<int32_t>(tag->GetGridNodeCount());
        HLMatrix coordinates(c, nodes, HLNormColorType(c));
        for (int32_t i = 0; i < nodes; ++i) {
            const HLVector v = GridIndexToVector(i, c, g);
            for (int32_t row = 0; row < c; ++row)
                coordinates.GetRef(row, i) = v.At(row);
        }
        const HLMatrix mapped = PrtrApply(mapping, coordinates, nullptr);
        const HLMatrix own = PrtrApply(toMedia, coordinates, nullptr);
        HLArray<int32_t> inside, near;
        for (int32_t i = 0; i < nodes; ++i) {
            const double moved = PrtrDeltaE76(PrtrColumn(mapped, i), PrtrColumn(own, i));
            if (moved <= kPrtrNodeInside)
                inside.Add(i);
            else if (moved <= reach)
                near.Add(i);
        }
        // The nodes just outside take the table's answer without the mapping, on the workers.
        const HLMatrix nearNodes = PrtrApply(unmapped, SelectColumns(coordinates, near), nullptr);
        for (int32_t j = 0; j < near.GetCount(); ++j)
            tag->SetGridNode(near[j], PrtrColumn(nearNodes, j));
        const int32_t outputs = tag->GetOutputChannels();
        HLMatrix stored(outputs, inside.GetCount(), HLNormColorType(outputs));
        for (int32_t j = 0; j < inside.GetCount(); ++j) {
            HLVector v;
            tag->GetGridNode(v, inside[j]);
            for (int32_t row = 0; row < outputs; ++row)
                stored.GetRef(row, j) = v.At(row);
        }
        const HLMatrix targets = SelectColumns(mapped, inside);
        const HLMatrix reached = PrtrApply(l1, PrtrApply(decode, stored, nullptr), nullptr);
        HLArray<int32_t> retry;
        std::vector<double> errors;
        for (int32_t j = 0; j < inside.GetCount(); ++j) {
            const double e = PrtrDeltaE76(PrtrColumn(reached, j), PrtrColumn(targets, j));
            if (e > kPrtrNodeRetry) {
                retry.Add(j);
                errors.push_back(e);
            }
        }
        if (retry.GetCount() == 0)
            return;
        const HLMatrix wanted = SelectColumns(targets, retry);
        const HLMatrix found = HLInvertColors(inverse, wanted, 0.1);
        const HLMatrix foundColors = PrtrApply(l1, found, nullptr);
        const HLMatrix foundNodes = PrtrApply(encode, found, nullptr);
        for (int32_t r = 0; r < retry.GetCount(); ++r) {
            const double e = PrtrDeltaE76(PrtrColumn(foundColors, r), PrtrColumn(wanted, r));
            if (e < errors[r] && e <= kPrtrNodeAccept)
                tag->SetGridNode(inside[retry[r]], PrtrColumn(foundNodes, r));
        }
    }
};

// The nodes of a colorimetric B2A grid fitted to how the table is read: a grid colour between
// nodes gets the tetrahedral mix of its cell's corners, which differs from the device value the
// colour needs where the inverse bends (the darks) and where corners lie outside the gamut. The
// nodes that in-gamut samples (a colour and the inks that print it) fall among are solved in the
// least-squares sense: the colour error of each sample's interpolated inks (through the model's
// local derivative), a small pull towards the sample's own inks (which keeps the separation's
// choice of black), and a damping towards the nodes' own values. All nodes come from one batch
// solve over all samples, so no node depends on the order others are visited in.
struct PrtrCellFit
{
    // ΔE76 of one whole device range away from the sample's inks.
    static constexpr double kPrtrInkPull = 2.0;
    static constexpr double kPrtrDamping = 1000.0;
    static constexpr int32_t kPrtrIterations = 80;
    // The device step (of the range 0-1) of the model's derivative.
    static constexpr double kPrtrStep = 0.005;

    HLICCLutTag* tag;
    HLTrafo* toGrid;   // 'Lab ' colour to grid coordinates 0-1
    HLTrafo* encode;   // device values to grid node
    HLTrafo* decode;   // grid node to device values
    HLTrafo* forward;  // device values to 'Lab '

    // weights (one per sample, or empty for 1) scale a sample's share of the error.
    void Run(const HLMatrix& colors, const HLMatrix& devices, const std::vector<double>& weights) const
    {
        const int32_t g = tag->GetGridPoints();
        const int32_t m = tag->GetOutputChannels();
        const int32_t nodes = static_cast<int32_t>(tag->GetGridNodeCount());
        const int32_t samples = colors.GetWidth();
        if (tag->GetInputChannels() != 3 || samples == 0 || g < 2 || m > 8)
            return;
        const HLMatrix coordinates = PrtrApply(toGrid, colors, nullptr);
        const HLMatrix targets = PrtrApply(encode, devices, nullptr);
        // Four corners and weights per sample, from the tetrahedron of the cell that holds it.
        std::vector<int32_t> corner(4 * size_t(samples));
        std::vector<double> weight(4 * size_t(samples));
        const int32_t stride[3] = {g * g, g, 1};
        for (int32_t s = 0; s < samples; ++s) {
            int32_t base = 0;
            double f[3];
            for (int32_t d = 0; d < 3; ++d) {
                const double x = std::clamp(coordinates.Get(d, s), 0.0, 1.0) * (g - 1);
                const int32_t i = std::min(static_cast<int32_t>(x), g - 2);
                f[d] = x - i;
                base += i * stride[d];
            }
            int32_t order[3] = {0, 1, 2};
            std::sort(order, order + 3, [&](int32_t a, int32_t b) { return f[a] > f[b] || (f[a] == f[b] && a < b); });
            int32_t at = base;
            double previous = 1.0;
            for (int32_t k = 0; k < 3; ++k) {
                corner[4 * size_t(s) + k] = at;
                weight[4 * size_t(s) + k] = previous - f[order[k]];
                previous = f[order[k]];
                at += stride[order[k]];
            }
            corner[4 * size_t(s) + 3] = at;
            weight[4 * size_t(s) + 3] = previous;
        }
        // Per sample the normal matrix JᵀJ + pull²·I of its colour error in node units.
        const size_t mm = size_t(m) * m;
        std::vector<double> normal(mm * samples);
        {
            HLMatrix probes(m, samples * (m + 1), HLNormColorType(m));
            for (int32_t s = 0; s < samples; ++s)
                for (int32_t j = 0; j <= m; ++j)
                    for (int32_t c = 0; c < m; ++c) {
                        const double t = targets.Get(c, s);
                        const double h = t > 1 - kPrtrStep ? -kPrtrStep : kPrtrStep;
                        probes.GetRef(c, s * (m + 1) + j) = t + (j == c + 1 ? h : 0.0);
                    }
            const HLMatrix lab = PrtrConvert(kLab, PrtrApply(forward, PrtrApply(decode, probes, nullptr), nullptr));
            double jac[3][8];
            for (int32_t s = 0; s < samples; ++s) {
                const int32_t at = s * (m + 1);
                for (int32_t c = 0; c < m; ++c) {
                    const double t = targets.Get(c, s);
                    const double h = t > 1 - kPrtrStep ? -kPrtrStep : kPrtrStep;
                    for (int32_t row = 0; row < 3; ++row)
                        jac[row][c] = (lab.Get(row, at + c + 1) - lab.Get(row, at)) / h;
                }
                double* n = &normal[mm * s];
                for (int32_t i = 0; i < m; ++i)
                    for (int32_t j = 0; j < m; ++j) {
                        double sum = i == j ? kPrtrInkPull * kPrtrInkPull : 0.0;
                        for (int32_t row = 0; row < 3; ++row)
                            sum += jac[row][i] * jac[row][j];
                        n[i * m + j] = sum * (weights.empty() ? 1.0 : weights[s]);
                    }
            }
        }
        std::vector<char> touched(nodes, 0);
        for (int32_t i : corner)
            touched[i] = 1;
        // The nodes samples touch, in their order. The others' unknowns stay 0 in every vector of
        // the solve (no right-hand side, no sample), so the steps below pass over these alone:
        // the sums they skip would only add zeros.
        std::vector<int32_t> live;
        for (int32_t n = 0; n < nodes; ++n)
            if (touched[n])
                live.push_back(n);
        const int32_t liveCount = static_cast<int32_t>(live.size());
        // Calls f(i) for every unknown i of the touched nodes live[from .. to - 1], in their order.
        const auto eachLiveUnknown = [&](int32_t from, int32_t to, auto&& f) {
            for (int32_t k = from; k < to; ++k)
                for (size_t i = size_t(live[size_t(k)]) * m, last = i + m; i < last; ++i)
                    f(i);
        };
        const size_t unknowns = size_t(nodes) * m;
        std::vector<double> x(unknowns, 0.0);
        HLVector v;
        for (const int32_t n : live) {
            tag->GetGridNode(v, n);
            for (int32_t c = 0; c < m; ++c)
                x[size_t(n) * m + c] = v.At(c);
        }
        const std::vector<double> start = x;
        // Each node's samples in sample order (the order of the sums below), as offsets into the
        // samples' corner lists.
        std::vector<int32_t> first(size_t(nodes) + 1, 0);
        for (int32_t i : corner)
            ++first[size_t(i) + 1];
        for (int32_t n = 0; n < nodes; ++n)
            first[size_t(n) + 1] += first[size_t(n)];
        std::vector<int32_t> hits(corner.size());
        {
            std::vector<int32_t> fill(first.begin(), first.end() - 1);
            for (size_t e = 0; e < corner.size(); ++e)
                hits[size_t(fill[size_t(corner[e])]++)] = static_cast<int32_t>(e);
        }
        // Conjugate gradients on (Σ wwᵀ⊗N + λI) x = Σ w⊗N t + λ x0. A product first takes every
        // sample's N·(interpolated in), then every touched node its damping term and the sum of
        // its samples' shares in sample order; both spread over the workers and neither depends
        // on how they are spread.
        constexpr int32_t kBlock = 256;
        const int32_t workers = HLGetWorkerCount();
        std::vector<double> ys(size_t(samples) * m);
        // With dot, also the sum of in[i]·out[i] in the order of i, each node block added once
        // it has ended. With base, the product is that of base + beta·in, which is stored into in
        // as its node blocks go (the search direction of the next step, without a pass of its own).
        auto apply = [&](const std::vector<double>* base, double beta, std::vector<double>& in,
                         std::vector<double>& out, double* dot) {
            const auto value = [&](size_t i) { return base ? (*base)[i] + beta * in[i] : in[i]; };
            HLParallelFor(
                (samples + kBlock - 1) / kBlock, workers,
                [&](int32_t, int32_t block) {
                    double d[8];
                    const int32_t end = std::min(samples, (block + 1) * kBlock);
                    for (int32_t s = block * kBlock; s < end; ++s) {
                        const int32_t* k4 = &corner[4 * size_t(s)];
                        const double* w4 = &weight[4 * size_t(s)];
                        for (int32_t c = 0; c < m; ++c)
                            d[c] = w4[0] * value(size_t(k4[0]) * m + c) + w4[1] * value(size_t(k4[1]) * m + c) +
                                   w4[2] * value(size_t(k4[2]) * m + c) + w4[3] * value(size_t(k4[3]) * m + c);
                        const double* n = &normal[mm * s];
                        double* y = &ys[size_t(s) * m];
                        for (int32_t i = 0; i < m; ++i) {
                            y[i] = 0;
                            for (int32_t j = 0; j < m; ++j)
                                y[i] += n[i * m + j] * d[j];
                        }
                    }
                },
                nullptr);
            HLParallelForInOrder(
                (liveCount + kBlock - 1) / kBlock, workers,
                [&](int32_t, int32_t block) {
                    const int32_t end = std::min(liveCount, (block + 1) * kBlock);
                    for (int32_t k = block * kBlock; k < end; ++k) {
                        const int32_t n = live[size_t(k)];
                        double* o = &out[size_t(n) * m];
                        for (int32_t c = 0; c < m; ++c) {
                            // The samples' products have all read the old values by now.
                            const size_t i = size_t(n) * m + c;
                            if (base)
                                in[i] = value(i);
                            o[c] = kPrtrDamping * in[i];
                        }
                        for (int32_t h = first[size_t(n)]; h < first[size_t(n) + 1]; ++h) {
                            const int32_t e = hits[size_t(h)];
                            const double w = weight[size_t(e)];
                            const double* y = &ys[size_t(e / 4) * m];
                            for (int32_t c = 0; c < m; ++c)
                                o[c] += w * y[c];
                        }
                    }
                },
                [&](int32_t block) {
                    if (!dot)
                        return;
                    eachLiveUnknown(block * kBlock, std::min(liveCount, (block + 1) * kBlock),
                                    [&](size_t i) { *dot += in[i] * out[i]; });
                });
        };
        // The vector updates by spans of the touched nodes on the workers; a sum over them is
        // added on this thread in the order of the unknowns.
        constexpr int32_t kSpan = 2048;
        const int32_t spans = (liveCount + kSpan - 1) / kSpan;
        std::vector<double> b(unknowns), r(unknowns), p(unknowns), q(unknowns);
        for (size_t i = 0; i < unknowns; ++i)
            b[i] = touched[i / m] ? kPrtrDamping * start[i] : 0.0;
        for (int32_t s = 0; s < samples; ++s) {
            const double* n = &normal[mm * s];
            for (int32_t i = 0; i < m; ++i) {
                double y = 0;
                for (int32_t j = 0; j < m; ++j)
                    y += n[i * m + j] * targets.Get(j, s);
                for (int32_t k = 0; k < 4; ++k)
                    b[size_t(corner[4 * size_t(s) + k]) * m + i] += weight[4 * size_t(s) + k] * y;
            }
        }
        apply(nullptr, 0.0, x, q, nullptr);
        double rr = 0;
        for (size_t i = 0; i < unknowns; ++i) {
            r[i] = b[i] - q[i];
            p[i] = r[i];
            rr += r[i] * r[i];
        }
        // The direction starts as the residual (beta 0) and becomes r + beta·p inside each product.
        double beta = 0;
        for (int32_t it = 0; it < kPrtrIterations && rr > 1e-18; ++it) {
            double pq = 0;
            apply(&r, beta, p, q, &pq);
            if (pq <= 0)
                break;
            const double alpha = rr / pq;
            double next = 0;
            HLParallelForInOrder(
                spans, workers,
                [&](int32_t, int32_t k) {
                    eachLiveUnknown(k * kSpan, std::min(liveCount, (k + 1) * kSpan), [&](size_t i) {
                        x[i] += alpha * p[i];
                        r[i] -= alpha * q[i];
                    });
                },
                [&](int32_t k) {
                    eachLiveUnknown(k * kSpan, std::min(liveCount, (k + 1) * kSpan), [&](size_t i) { next += r[i] * r[i]; });
                });
            beta = next / rr;
            rr = next;
        }
        HLVector node(m, HLNormColorType(m));
        for (int32_t n = 0; n < nodes; ++n) {
            if (!touched[n])
                continue;
            for (int32_t c = 0; c < m; ++c)
                node[c] = std::clamp(x[size_t(n) * m + c], 0.0, 1.0);
            tag->SetGridNode(n, node);
        }
    }
};

// Input curves of a colorimetric 'Lab ' B2A grid that spend its nodes where the gamut is: on a*
// and b* the node density is an even share within the gamut's extent (and a margin past it) plus
// a share that follows how many gamut colours lie at each value, so the darks, where the whole
// gamut spans a few units around the neutral axis, get more nodes; past the margin, where only
// clipped colours are read, the nodes lie kPrtrCurveOutside as densely. L* keeps even nodes.
// Each curve is a straight line between the entries of the tag's input tables, as a reader
// interpolates them; forward takes a normalised colour to grid coordinates, inverse back.
struct PrtrGridCurves
{
    HLObjectPtr<HLVectorLinearization> forward;
    HLObjectPtr<HLVectorLinearization> inverse;
};

PrtrGridCurves PrtrGamutGridCurves(const HLMatrix& labColors, int32_t entries)
{
    HLObjectPtr<HLColor2NormTrafo> toNorm(new HLColor2NormTrafo(kLab), true);
    const HLMatrix norm = PrtrApply(toNorm.Get(), labColors, nullptr);
    PrtrGridCurves curves{HLObjectPtr<HLVectorLinearization>(new HLVectorLinearization(), true),
                          HLObjectPtr<HLVectorLinearization>(new HLVectorLinearization(), true)};
    curves.forward->SetChannelCount(3);
    curves.inverse->SetChannelCount(3);
    const int32_t intervals = entries - 1;
    for (int32_t channel = 1; channel < 3; ++channel) {
        std::vector<double> count(intervals, 0.0);
        int32_t first = intervals, last = -1;
        for (int32_t s = 0; s < norm.GetWidth(); ++s) {
            const double x = std::clamp(norm.Get(channel, s), 0.0, 1.0);
            const int32_t i = std::min(static_cast<int32_t>(x * intervals), intervals - 1);
            count[i] += 1;
            first = std::min(first, i);
            last = std::max(last, i);
        }
        std::vector<double> smoothed(intervals, 0.0);
        double top = 0;
        for (int32_t i = 0; i < intervals; ++i) {
            for (int32_t j = std::max(0, i - kPrtrCurveSmoothing); j <= std::min(intervals - 1, i + kPrtrCurveSmoothing); ++j)
                smoothed[i] += count[j];
            top = std::max(top, smoothed[i]);
        }
        // The extra share is cut so that no cell within the extent grows more than
        // kPrtrCurveWidening past its width on the even grid: a wide gamut keeps nearly even
        // nodes, whose cells at its corners the solids are read from.
        double even = 0, extra = 0;
        for (int32_t i = 0; i < intervals; ++i) {
            even += i < first - kPrtrCurveMargin || i > last + kPrtrCurveMargin ? kPrtrCurveOutside : 1.0;
            extra += top > 0 ? smoothed[i] / top : 0.0;
        }
        const double gain =
            extra > 0 ? std::clamp((kPrtrCurveWidening * intervals - even) / extra, 0.0, kPrtrCurveGain) : 0.0;
        // The share of the nodes below each entry; the middle of a* and b* (the neutral colours)
        // stays where the even grid has it.
        std::vector<double> cumulative(entries, 0.0);
        for (int32_t i = 0; i < intervals; ++i) {
            const bool outside = i < first - kPrtrCurveMargin || i > last + kPrtrCurveMargin;
            const double density = (outside ? kPrtrCurveOutside : 1.0) + (top > 0 ? gain * smoothed[i] / top : 0.0);
            cumulative[i + 1] = cumulative[i] + density;
        }
        const int32_t middle = (intervals + 1) / 2;
        const double x0 = static_cast<double>(middle) / intervals;
        HLVector table(entries);
        for (int32_t i = 0; i < entries; ++i)
            table[i] = i <= middle ? x0 * cumulative[i] / cumulative[middle]
                                   : x0 + (1 - x0) * (cumulative[i] - cumulative[middle]) /
                                              (cumulative[intervals] - cumulative[middle]);
        curves.forward->GetCurve(channel).SetValues(table);
        HLVector back(kPrtrCurveInverseEntries);
        int32_t at = 0;
        for (int32_t j = 0; j < kPrtrCurveInverseEntries; ++j) {
            const double y = static_cast<double>(j) / (kPrtrCurveInverseEntries - 1);
            while (at < intervals - 1 && table.At(at + 1) < y)
                ++at;
            const double step = table.At(at + 1) - table.At(at);
            back[j] = (at + (step > 0 ? std::clamp((y - table.At(at)) / step, 0.0, 1.0) : 0.0)) / intervals;
        }
        curves.inverse->GetCurve(channel).SetValues(back);
    }
    return curves;
}

// Every node of a CMYK table within the ink total: a node above it keeps its black and scales
// its colour inks down. Nodes continued past the gamut surface or fitted for the interpolation
// may have come out above.
void PrtrLimitNodeInks(HLICCLutTag* tag, HLTrafo* encode, HLTrafo* decode, double inkTotal)
{
    if (tag->GetOutputChannels() != 4)
        return;
    const int32_t nodes = static_cast<int32_t>(tag->GetGridNodeCount());
    HLVector node;
    for (int32_t n = 0; n < nodes; ++n) {
        tag->GetGridNode(node, n);
        // The output curves print a value past the device range as its end.
        HLVector inks = decode->DoTrafo(node);
        HLLimitColor(inks, 0);
        if (inks.Sum() <= inkTotal)
            continue;
        const double cmy = inks.At(0) + inks.At(1) + inks.At(2);
        const double room = std::max(inkTotal - inks.At(3), 0.0);
        for (int32_t i = 0; i < 3 && cmy > 0; ++i)
            inks[i] = inks.At(i) * room / cmy;
        tag->SetGridNode(n, encode->DoTrafo(inks));
    }
}

}  // namespace HLICCProfilePrtrLocal

void HLICCProfilePrtr::CalcB2ATag(HLTrafo* chain, uint32_t signature, int32_t oogMethod, int32_t gridPoints,
                                  HLProgress* progress)
{
    using namespace HLICCProfilePrtrLocal;
    if (!chain || gridPoints < 2)
        return;
    // A table transform takes untyped device values; the header names their type.
    const HLColorType device = chain->GetSrcType() ? chain->GetSrcType() : GetColorSpace();
    if (generation_.GetPtr() && generation_->GetDstType(generation_->GetSrcType()) != device)
        HLRaise(InvalidTrafo, nullptr, kSource, 3810);
    HLObjectPtr<HLTrafoList> typed(new HLTrafoList(), true);
    typed->Append(new HLDefaultColorTrafo(device, device), true);
    typed->Append(chain, false);
    chain = typed.Get();
    const int32_t intent = HLIntentOfLutTag(signature);
    const bool b2a1 = signature == HLICCSig("B2A1");
    const double k = b2a1 ? kB2A1Compression : 0.0;
    const bool v4Black = IsVersion4() && (signature == HLICCSig("B2A0") || signature == HLICCSig("B2A2"));

    HLObjectPtr<HLTrafo> toMedia(MakeRenderingTrafo(intent, false), true);
    HLObjectPtr<HLTrafo> toPCS(MakeRenderingTrafo(intent, true), true);
    HLObjectPtr<HLTrafoList> l1(new HLTrafoList(chain, toMedia.Get()), true);
    auto* gcr = dynamic_cast<HLGCRSeparation*>(separation_.GetPtr());
    HLObjectPtr<HLOOGMappingTrafo> oog(new HLOOGMappingTrafo(l1.Get(), gcr, generation_.GetPtr(), oogMethod), true);
    const int32_t method = oog->SetDeltaEMethod(oogMethod);
    const HLColorType pcs = GetPCS();
    // The steps take the shares of the table's range their work has.
    HLSubProgress sub(progress, 0.0, 1.0);
    const bool refined = b2a1 && device != kGray && pcs == kLab;
    const PrtrB2AWork work(gridPoints, device != kGray, refined);
    for (double w : {work.samples, work.search, work.fit, work.grid, work.refine + kPrtrPhaseWork})
        sub.AddStep(w);
    sub.FinishSteps();
    auto step = [&](int32_t index) {
        sub.SelectStep(index);
        sub.SetProgress(0);
    };

    HLObjectPtr<HLTrafoList> l2 = PrtrList();
    if (device == kGray) {
        l2->Append(new HLDefaultColorTrafo(0, kLab), true);
        l2->Append(new HLEvaluateTrafo("x1=0;x2=0;"), true);
        l2->Append(new HLDefaultColorTrafo(kLab, pcs), true);
    }
    double totalInk = 400.0;
    HLVector black = SeparationBlackDevice(device, &totalInk);
    if (black.GetDim() == 0)
        black = HLBlackOfType(device, 3);
    HLObjectPtr<HLClipBlackTrafo> clip;
    if (black.GetDim() > 0) {
        clip.Set(new HLClipBlackTrafo(chain->DoTrafo(black), black), true);
        l2->Append(new HLSetRefVectorTrafo(clip.Get(), false), true);
    }
    l2->Append(toMedia.Get(), false);
    if (device != kGray)
        l2->Append(new HLRealColorTrafo(), true);
    l2->Append(oog.Get(), false);
    l2->Append(toPCS.Get(), false);

    HLMatrix colors, devices;
    step(0);
    // Parts of each B2A table for the phase breakdown (HLPhaseClock.h).
    HLPhaseClock clock("B2A: device samples");
    PrtrDeviceSamples(generation_.GetPtr(), &sub, chain, colors, devices, gridPoints, separation_.GetPtr());
    // The colorimetric table of a black printer reaches the colours its separation cannot with
    // more or less black: samples of those colours with the inks that print them join the fit.
    // Without a separation there is no answer to widen: the colorimetric inverse serves alone.
    HLObjectPtr<HLInvColorTrafoFreeBlack> freeBlack;
    HLMatrix reachColors, reachDevices;
    if (b2a1 && pcs == kLab && HLColorTypeChannels(device) == 4 && black.GetDim() == 4 && separation_.IsValid()) {
        freeBlack = PrtrFreeBlackInverse(l1.Get(), method, separation_.GetPtr(), generation_.GetPtr(), totalInk);
        PrtrFreeBlackSamples(freeBlack.Get(), chain, l1.Get(), reachColors, reachDevices);
        colors = PrtrJoin(colors, reachColors);
        devices = PrtrJoin(devices, reachDevices);
    }
    HLMatrix deviceSet1 = devices;
    HLMatrix colorSet1 = colors;
    if (device != kGray) {
        const HLArray<int32_t> kept = PrtrColoredColumns(colors);
        colorSet1 = SelectColumns(colors, kept);
        deviceSet1 = SelectColumns(devices, kept);
        step(1);
        clock.Next("B2A: PCS samples");
        HLMatrix colorSet2, deviceSet2;
        const PrtrPCSSampler sampler{gridPoints, toPCS.Get(), toMedia.Get(), l1.Get(), oog.Get(), signature,
                                     separation_.GetPtr(), generation_.GetPtr(), method};
        sampler.Run(colorSet2, deviceSet2, &sub);
        colors = PrtrJoin(PrtrConvert(kLab, colorSet2), colorSet1);
        devices = PrtrJoin(PrtrConvert(device, deviceSet2), deviceSet1);
    }

    step(2);
    clock.Next("B2A: table fit");
    HLObjectPtr<HLColorLutExTrafo> lut(new HLColorLutExTrafo(kLab, totalInk, black), true);
    lut->FitFromSamples(colors, devices, 0);
    clock.Next("B2A: table refinement");
    HLObjectPtr<HLColorCompressionTrafo> compress1;
    HLObjectPtr<HLColorCompressionTrafo> compress2;
    if (k == 0) {
        lut->Refine(colors, devices, gridPoints, 0x10001, nullptr);
        clock.Next("B2A: table training");
        lut->SetClassMasks(128, 0, 0);
        lut->TrainPasses(colors, devices, 3, 1.0, 0x10001, nullptr);
    } else {
        lut->Refine(colors, devices, gridPoints, 0x20001, nullptr);
        clock.Next("B2A: table training");
        sub.SetProgress(0.6);
        lut->SetClassMasks(0, 64, 128);
        lut->TrainPasses(colorSet1, deviceSet1, 3, 1.1, 0x20001, nullptr);
        sub.SetProgress(0.8);
        lut->SetClassMasks(0, 34, 128);
        lut->TrainPasses(colorSet1, deviceSet1, 3, 1.1, 0x20001, nullptr);
        compress1.Set(new HLColorCompressionTrafo(device, device), true);
        compress1->SetCompression(-k / (1 - 2 * k), 0);
        compress2.Set(new HLColorCompressionTrafo(device, device), true);
        compress2->SetCompression(k, 0);
    }
    l2->Append(new HLDefaultColorTrafo(0, kLab), true);
    l2->Append(lut.Get(), false);
    if (clip.GetPtr())
        l2->Append(clip.Get(), false);
    if (compress2.GetPtr())
        l2->Append(compress2.Get(), false);
    if (v4Black) {
        l2->Prepend(new HLICC4ToZeroPerceptualBlackPointTrafo(), true);
        l2->Prepend(new HLZeroToICC4LScalingTrafo(), true);
    }
    l2->Prepend(new HLDefaultColorTrafo(pcs, 0), true);
    l2->Append(new HLDefaultColorTrafo(0, device), true);

    // The gamut's colours for the grid's input curves and the cell fit: a dense grid through the
    // separation and the colours only more or less black reaches.
    clock.Next("B2A: cell-fit samples");
    HLMatrix cmy, fitDevices, fitColors;
    PrtrGridCurves curves;
    if (refined && freeBlack.GetPtr()) {
        cmy = HLGenerateGridChart(kCMY, kPrtrCellFitSteps);
        fitDevices = PrtrConvert(device, PrtrApply(separation_.GetPtr(), cmy, nullptr));
        fitDevices = PrtrJoin(fitDevices, reachDevices);
        fitColors = PrtrConvert(kLab, PrtrApply(chain, fitDevices, nullptr));
        curves = PrtrGamutGridCurves(fitColors, kPrtrLabTableEntries);
        l2->Prepend(curves.inverse.Get(), false);
    }

    const int32_t outputs = HLColorTypeChannels(device);
    HLObjectPtr<HLICCLutTag> tag(new HLICCLutTag(signature, HLICCSig("mft2")), true);
    tag->Allocate(HLColorTypeChannels(pcs), outputs, kPrtrLabTableEntries, 256, gridPoints);
    PrtrDefaultTables(tag.Get(), pcs, device);
    if (v4Black) {
        HLObjectPtr<HLTrafoList> input(new HLTrafoList(), true);
        input->Append(new HLNorm2ColorTrafo(kLab), true);
        input->Append(new HLICC4ToZeroLScalingTrafo(), true);
        input->Append(new HLColor2NormTrafo(kLab), true);
        tag->SetInputTables(input.Get(), pcs, device);
    }
    if (curves.forward.GetPtr())
        tag->SetInputTables(curves.forward.Get(), pcs, device);
    HLNormalizeTrafoList(l2.Get());
    step(3);
    clock.Next("B2A: grid");
    tag->SetCLUT(l2.Get(), &sub);
    step(4);
    clock.Next("B2A: node refinement");
    if (refined) {
        HLObjectPtr<HLTrafoList> own(new HLTrafoList(), true);
        if (curves.inverse.GetPtr())
            own->Append(curves.inverse.Get(), false);
        own->Append(new HLDefaultColorTrafo(pcs, 0), true);
        own->Append(toMedia.Get(), false);
        HLObjectPtr<HLTrafoList> mapping(new HLTrafoList(), true);
        mapping->Append(own.Get(), false);
        mapping->Append(new HLRealColorTrafo(), true);
        mapping->Append(oog.Get(), false);
        HLObjectPtr<HLTrafoList> decode(new HLTrafoList(), true);
        decode->Append(new HLNorm2ColorTrafo(device), true);
        if (compress1.GetPtr())
            decode->Append(compress1.Get(), false);
        HLObjectPtr<HLTrafoList> encode(new HLTrafoList(), true);
        if (compress2.GetPtr())
            encode->Append(compress2.Get(), false);
        encode->Append(new HLColor2NormTrafo(device), true);
        // The grid's own chain without the gamut mapping.
        HLObjectPtr<HLTrafoList> unmapped(new HLTrafoList(), true);
        if (curves.inverse.GetPtr())
            unmapped->Append(curves.inverse.Get(), false);
        unmapped->Append(new HLDefaultColorTrafo(pcs, 0), true);
        if (clip.GetPtr())
            unmapped->Append(new HLSetRefVectorTrafo(clip.Get(), false), true);
        unmapped->Append(toMedia.Get(), false);
        unmapped->Append(toPCS.Get(), false);
        unmapped->Append(new HLDefaultColorTrafo(0, kLab), true);
        unmapped->Append(lut.Get(), false);
        if (clip.GetPtr())
            unmapped->Append(clip.Get(), false);
        unmapped->Append(encode.Get(), false);
        HLObjectPtr<HLTrafoList> inverse =
            PrtrDefaultInverse(l1.Get(), method, separation_.GetPtr(), generation_.GetPtr());
        if (freeBlack.GetPtr())
            inverse = HLObjectPtr<HLTrafoList>(new HLTrafoList(freeBlack.Get()), true);
        const double cell = std::sqrt(100.0 * 100.0 + 2 * 255.0 * 255.0) / (gridPoints - 1);
        const PrtrNodeRefiner refiner{tag.Get(),     mapping.Get(), own.Get(),    unmapped.Get(), l1.Get(),
                                      inverse.Get(), decode.Get(),  encode.Get(), cell};
        refiner.Run();
        if (freeBlack.GetPtr()) {
            HLObjectPtr<HLTrafoList> toGrid(new HLTrafoList(), true);
            toGrid->Append(new HLColor2NormTrafo(kLab), true);
            if (curves.forward.GetPtr())
                toGrid->Append(curves.forward.Get(), false);
            clock.Next("B2A: cell fit");
            const PrtrCellFit fit{tag.Get(), toGrid.Get(), encode.Get(), decode.Get(), chain};
            // The solids and their overprints weigh more: the table's corners are read there.
            std::vector<double> weights(fitColors.GetWidth(), 1.0);
            for (int32_t col = 0; col < cmy.GetWidth(); ++col) {
                bool vertex = true;
                for (int32_t row = 0; row < 3; ++row)
                    vertex = vertex && (cmy.Get(row, col) <= 0 || cmy.Get(row, col) >= 100);
                if (vertex)
                    weights[col] = kPrtrCellFitVertexWeight;
            }
            fit.Run(fitColors, fitDevices, weights);
        }
        clock.Next("B2A: node ink limits");
        PrtrLimitNodeInks(tag.Get(), encode.Get(), decode.Get(), totalInk);
    }

    if (pcs == kLab && gridPoints % 2 == 1) {
        const int32_t n = gridPoints;
        HLObjectPtr<HLColor2NormTrafo> norm(new HLColor2NormTrafo(device), true);
        auto store = [&](int32_t node, const HLVector& value) {
            HLVector v = compress2.GetPtr() ? compress2->DoTrafo(value) : value;
            v.SetColorType(device);
            tag->SetGridNode(node, norm->DoTrafo(v));
        };
        store((n - 1) * n * n + (n / 2) * n + n / 2, HLWhiteOfType(device));
        if (!b2a1)
            store((n / 2) * n + n / 2, black);
    }
    if (compress1.GetPtr()) {
        HLObjectPtr<HLTrafoList> output(new HLTrafoList(), true);
        output->Append(new HLNorm2ColorTrafo(device), true);
        output->Append(compress1.Get(), false);
        output->Append(new HLColor2NormTrafo(device), true);
        tag->SetOutputTables(output.Get(), pcs, device);
    }
    sub.SetProgress(1.0);
    AddTag(tag.Get(), false);
}
