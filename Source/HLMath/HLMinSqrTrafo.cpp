/*
 * Fits a coefficient matrix to paired samples, one per column, and applies it to new inputs. Setup
 * on the basis records the value range and basis length first; Design then expands the samples
 * into columns, and Fit multiplies the targets by the pseudo-inverse of that matrix. DoTrafo runs
 * the same basis object again, so the range recorded at fit time is part of the model, and a later
 * Setup on other samples can change its answers. A srcDim_ of 0 marks a model that is not fitted
 * yet.
 */
#include "HLMath/HLMinSqrTrafo.h"

#include <algorithm>
#include <array>
#include <limits>
#include <typeinfo>
#include <vector>

#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLSrc2ParamTrafos.h"

namespace HLMinSqrTrafoLocal {

// Singular values up to this fraction of the largest count as zero in every fit.
constexpr double kPseudoInverseTolerance = 1e-6;
// Weight of a sample that the robust fit discounts.
constexpr double kOutlierWeight = 0.001;
}  // namespace HLMinSqrTrafoLocal

int32_t HLMonomialCount(int32_t n, int32_t d)
{
    // Tested before n, so the constant term counts as 1 even for no inputs.
    if (d == 0)
        return 1;
    if (n <= 0 || d < 0)
        return 0;
    int64_t c = 1;
    // For n = 3, d = 2, c goes 1, 3, 6. It never shrinks as i grows, so raising early rejects no
    // count that would have fitted, and the check in each round keeps the next product within 64
    // bits.
    for (int32_t i = 1; i <= d; ++i) {
        // Exact at every step: c is C(n - 1 + i, i) after step i.
        c = c * (n - 1 + i) / i;
        if (c > std::numeric_limits<int32_t>::max())
            HLRaise(DimMismatch, nullptr, HLMinSqrTrafo::kSource, 96);
    }
    return static_cast<int32_t>(c);
}


// ---- basis base ------------------------------------------------------------------------------

void HLSrc2ParamTrafo::Setup(const HLMatrix& samples)
{
    if (samples.GetWidth() <= 0 || samples.GetHeight() <= 0)
        HLRaise(IndexError, nullptr, kSource, 118);
    rangeMin_ = samples.Min();
    rangeMax_ = samples.Max();
    srcDim_ = samples.GetHeight();
    srcType_ = samples.GetColorType();
    sampleCount_ = samples.GetWidth();
    // Runs the derived class's expansion, which may read the range, so rangeMin_ and rangeMax_
    // have to be set by now. A polynomial basis raises ArgErr here when the samples hold a single
    // value throughout.
    const HLVector first = DoTrafo(samples.GetCol(0));
    paramCount_ = first.GetDim();
    paramType_ = first.GetColorType();
}

// Nothing is clamped: with a range of 20..220 and scale 1, 70 becomes 0.25, but 240 becomes 1.1. x
// needs room for in.GetDim() values.
void HLSrc2ParamTrafo::Normalise(const HLVector& in, double* x, double scale, int32_t line) const
{
    if (rangeMax_ == rangeMin_)
        HLRaise(ArgErr, nullptr, kSource, line);
    const double span = rangeMax_ - rangeMin_;
    const double* v = in.GetData();
    for (int32_t i = 0; i < in.GetDim(); ++i)
        x[i] = (v[i] - rangeMin_) * scale / span;
}

// ---- polynomial basis ------------------------------------------------------------------------

HLPolynomSrc2ParamTrafo::HLPolynomSrc2ParamTrafo(int32_t degree, int32_t flags) : degree_(degree), flags_(flags)
{
    degreeMask_.SetGrowthStep(10000);
}

HLPolynomSrc2ParamTrafo::HLPolynomSrc2ParamTrafo(int32_t degree, int32_t flags, const HLArray<int32_t>& degreeMask)
    : degree_(degree), flags_(flags), degreeMask_(degreeMask)
{
}

// Degrees past the end of the mask are kept, so an empty mask drops nothing and a mask holding
// just 0 drops the constant alone.
bool HLPolynomSrc2ParamTrafo::KeepsDegree(int32_t d) const
{
    return d >= degreeMask_.GetCount() || degreeMask_.GetAt(d) != 0;
}

// Has to count exactly the terms Expand writes, since DoTrafo sizes its output by it. Degree 2 on
// three inputs gives 1 + 3 + 6 = 10, or 9 with the constant masked out.
int32_t HLPolynomSrc2ParamTrafo::ParamCount(int32_t n) const
{
    int64_t count = 0;
    for (int32_t d = 0; d <= degree_; ++d)
        if (KeepsDegree(d))
            count += HLMonomialCount(n, d);
    if (count > std::numeric_limits<int32_t>::max())
        HLRaise(DimMismatch, nullptr, kSource, 173);
    return static_cast<int32_t>(count);
}

void HLPolynomSrc2ParamTrafo::Expand(const double* x, int32_t n, double* out) const
{
    int32_t pos = 0;
    // The constant is written here because HLForEachMonomial visits nothing for degree 0. pos
    // moves on for kept terms alone, so a dropped degree leaves no gap in out.
    if (KeepsDegree(0))
        out[pos++] = 1.0;
    for (int32_t d = 1; d <= degree_; ++d)
        if (KeepsDegree(d))
            HLForEachMonomial(
                x, n, d, 1.0, [](double a, double b) { return a * b; }, [&](double v) { out[pos++] = v; });
}

HLVector HLPolynomSrc2ParamTrafo::DoTrafo(const HLVector& in)
{
    // Applies without kNormalise too. Before Setup the range is the default 0..1, which passes.
    if (rangeMax_ == rangeMin_)
        HLRaise(ArgErr, nullptr, kSource, 212);
    const int32_t n = in.GetDim();
    HLChannelScratch scratch(n);
    double* x = scratch.Get();
    if (flags_ & kNormalise)
        Normalise(in, x, 1.0, 212);
    else
        std::copy(in.GetData(), in.GetData() + n, x);
    // The length follows the dimension of this input, not srcDim_. The values start uninitialised,
    // and Expand fills them.
    HLVector out(ParamCount(n), 0, HLVector::Uninitialized{});
    Expand(x, n, out.GetData());
    return out;
}

HLTrafo* HLPolynomSrc2ParamTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    return typeid(*this) == typeid(HLPolynomSrc2ParamTrafo) ? ShareWithWorkers() : nullptr;
}

// ---- linear basis ----------------------------------------------------------------------------

HLVector HLLinearSrc2ParamTrafo::DoTrafo(const HLVector& in)
{
    // No constant is added, so a fit on this basis maps zero to zero. The range is not used
    // either, so samples of one single value are accepted.
    return in;
}

// ---- fitted transform ------------------------------------------------------------------------

HLMinSqrTrafo::HLMinSqrTrafo() = default;

HLMinSqrTrafo::~HLMinSqrTrafo() = default;

int32_t HLMinSqrTrafo::GetDstDim(int32_t n) const
{
    return srcDim_ != 0 ? coefficients_.GetHeight() : 0;
}

// The coefficients stay as they were and still belong to the former basis, so fit again after a
// change of basis.
void HLMinSqrTrafo::SetParamTrafo(HLSrc2ParamTrafo* basis, bool adopt)
{
    paramTrafo_.Set(basis, adopt);
}

HLMatrix HLMinSqrTrafo::GetCoefficients() const
{
    // Detach separates the copy from the model's matrix, so writing to the result leaves the fit
    // unchanged.
    HLMatrix copy(coefficients_);
    copy.Detach();
    return copy;
}

HLVector HLMinSqrTrafo::DoTrafo(const HLVector& in)
{
    if (srcDim_ == 0)
        HLRaise(UndefProc, nullptr, kSource, 301);
    if (!paramTrafo_.IsValid())
        HLRaise(PtrInvalid, nullptr, kSource, 303);
    const HLVector basis = paramTrafo_->DoTrafo(in);
    const int32_t m = coefficients_.GetWidth();
    // Catches an input whose dimension gives another basis length: a degree 2 model fitted on 3
    // channels has 10 columns, while 4 channels expand to 15 values.
    if (basis.GetDim() != m)
        HLRaise(DimMismatch, nullptr, kSource, 307);
    return coefficients_ * basis;
}

HLTrafo* HLMinSqrTrafo::MakeWorkerCopy(HLWorkerCopies& copies)
{
    const std::type_info& type = typeid(*this);
    // Compares exact types, so a further subclass, HLColorMinSqrTrafo included, gets nullptr
    // unless it overrides this method.
    if (type != typeid(HLMinSqrTrafo) && type != typeid(HLDefaultMinSqrTrafo) &&
        type != typeid(HLCosinusMinSqrTrafo) && type != typeid(HLPolynomMinSqrTrafo))
        return nullptr;
    const std::array<HLTrafo*, 1> members{paramTrafo_.GetPtr()};
    // A basis that needs a copy of its own would need a model of its own as well.
    return ShareOrCopyMembers(copies, members, [](const auto&) -> HLTrafo* { return nullptr; });
}

namespace HLMinSqrTrafoLocal {

// The design matrix of the basis set up on src, one basis column per sample; its height is that
// of the first sample's basis.
HLMatrix Design(HLSrc2ParamTrafo* basis, const HLMatrix& src)
{
    // Has to precede the expansions, because a normalising basis needs the range of the whole set.
    // It also raises on an empty src, so the loop below runs at least once and allocates the
    // matrix.
    basis->Setup(src);
    const int32_t samples = src.GetWidth();
    HLMatrix design;
    int32_t m = 0;
    for (int32_t j = 0; j < samples; ++j) {
        const HLVector b = basis->DoTrafo(src.GetCol(j));
        if (j == 0) {
            m = b.GetDim();
            design = HLMatrix(m, samples);
        }
        if (b.GetDim() != m)
            HLRaise(DimMismatch, nullptr, HLMinSqrTrafo::kSource, 357);
        for (int32_t r = 0; r < m; ++r)
            *design.GetUncheckedPtr(r, j) = b.GetUnchecked(r);
    }
    return design;
}

}  // namespace HLMinSqrTrafoLocal

// Solves dst ~ C x design: a k x N target times the N x m pseudo-inverse gives the k x m
// coefficients. The basis is set up on src again in every call.
void HLMinSqrTrafo::Fit(const HLMatrix& src, const HLMatrix& dst, const HLMatrix& weights, HLProgress* progress)
{
    if (src.GetWidth() != dst.GetWidth())
        HLRaise(ArgErr, nullptr, kSource, 341);
    if (!paramTrafo_.IsValid())
        HLRaise(PtrInvalid, nullptr, kSource, 343);
    const HLMatrix design = HLMinSqrTrafoLocal::Design(paramTrafo_.GetPtr(), src);
    const int32_t samples = src.GetWidth();
    const int32_t outputs = dst.GetHeight();
    const int32_t m = design.GetHeight();

    if (weights.GetWidth() <= 0) {
        HLMatrix fitted = dst * PseudoInverse(design, HLMinSqrTrafoLocal::kPseudoInverseTolerance, progress);
        coefficients_ = fitted;
    } else {
        // Each output row has a fit of its own on the weighted residuals.
        coefficients_.SetSize(outputs, m);
        // Both buffers serve every output row; each pass overwrites all their entries.
        HLMatrix weighted(m, samples);
        HLMatrix target(1, samples);
        for (int32_t i = 0; i < outputs; ++i) {
            for (int32_t j = 0; j < samples; ++j) {
                // The weight scales the design column and the target alike, so the squared error
                // counts by its square: 0.001 leaves a millionth of the influence. The checked
                // read also covers a weight matrix smaller than dst.
                const double w = weights.Get(i, j);
                for (int32_t r = 0; r < m; ++r)
                    *weighted.GetUncheckedPtr(r, j) = w * design.GetUnchecked(r, j);
                *target.GetUncheckedPtr(0, j) = w * dst.GetUnchecked(i, j);
            }
            const HLMatrix row =
                target * PseudoInverse(weighted, HLMinSqrTrafoLocal::kPseudoInverseTolerance, progress);
            // The writes below go through raw pointers, so the storage must belong to this matrix
            // alone first.
            coefficients_.Detach();
            for (int32_t r = 0; r < m; ++r)
                *coefficients_.GetUncheckedPtr(i, r) = row.GetUnchecked(0, r);
        }
    }
    // Set after the solve, so a first fit that raises leaves the model unfitted.
    srcDim_ = src.GetHeight();
    srcType_ = src.GetColorType();
    coefficients_.SetColorType(dst.GetColorType());
}

// Writes the results straight into the models, so a subclass's own Fit is not run. The bases are
// not compared; the first one's design stands for them all.
void HLMinSqrTrafo::FitRows(HLMinSqrTrafo* const* models, int32_t count, const HLMatrix& src, const HLMatrix& dst,
                            HLProgress* progress)
{
    if (count <= 0 || dst.GetHeight() != count || src.GetWidth() != dst.GetWidth())
        HLRaise(ArgErr, nullptr, kSource, 341);
    for (int32_t k = 0; k < count; ++k)
        if (!models[k] || !models[k]->paramTrafo_.IsValid())
            HLRaise(PtrInvalid, nullptr, kSource, 343);
    // Starts at 1 because Design sets up the first basis. The others still need the range for
    // their own DoTrafo later.
    for (int32_t k = 1; k < count; ++k)
        models[k]->paramTrafo_->Setup(src);
    const HLMatrix design = HLMinSqrTrafoLocal::Design(models[0]->paramTrafo_.GetPtr(), src);
    // Each row of the product is the one that row alone times the same inverse gives.
    const HLMatrix fitted = dst * PseudoInverse(design, HLMinSqrTrafoLocal::kPseudoInverseTolerance, progress);
    for (int32_t k = 0; k < count; ++k) {
        HLMinSqrTrafo* model = models[k];
        model->coefficients_ = fitted.GetSubMatrix(k, 0, 1, fitted.GetWidth());
        model->srcDim_ = src.GetHeight();
        model->srcType_ = src.GetColorType();
        model->coefficients_.SetColorType(dst.GetColorType());
    }
}

void HLMinSqrTrafo::FitRobust(const HLMatrix& src, const HLMatrix& dst, double fraction)
{
    Fit(src, dst, HLMatrix(), nullptr);
    const HLMatrix predicted = DoTrafoMatrix(src, nullptr);
    const HLVector errors = ColumnDistances(dst, predicted);
    const int32_t samples = errors.GetDim();
    double threshold = 0;
    if (fraction <= 0) {
        // Errors 1, 1, 1, 9 have the mean 3, so the threshold is 6 and the last sample alone is
        // discounted.
        threshold = 2 * errors.Mean();
    } else {
        std::vector<double> sorted(errors.GetData(), errors.GetData() + samples);
        std::sort(sorted.begin(), sorted.end());
        // Interpolates between neighbouring sorted errors. For 1, 2, 4, 9 and fraction 0.5, pos is
        // 1.5 and the threshold 3, so 4 and 9 are discounted. A fraction of 1 gives the largest
        // error and discounts nothing; the limit on high keeps the index in range there.
        const double pos = std::min(fraction, 1.0) * (samples - 1);
        const int32_t low = static_cast<int32_t>(pos);
        const int32_t high = std::min(low + 1, samples - 1);
        threshold = sorted[static_cast<size_t>(low)] +
                    (pos - low) * (sorted[static_cast<size_t>(high)] - sorted[static_cast<size_t>(low)]);
    }
    HLMatrix weights(dst.GetHeight(), samples);
    for (int32_t j = 0; j < samples; ++j) {
        // The comparison includes equality, so a perfect fit, with errors and threshold both 0,
        // keeps full weights. The error spans all outputs of a sample, hence one weight for its
        // whole column.
        const double w = errors.GetUnchecked(j) <= threshold ? 1.0 : HLMinSqrTrafoLocal::kOutlierWeight;
        for (int32_t i = 0; i < dst.GetHeight(); ++i)
            *weights.GetUncheckedPtr(i, j) = w;
    }
    Fit(src, dst, weights, nullptr);
}

// ---- convenience transforms ------------------------------------------------------------------

HLDefaultMinSqrTrafo::HLDefaultMinSqrTrafo(int32_t order)
{
    // The creation reference passes to the transform, so nothing is released here.
    SetParamTrafo(new HLDefaultSrc2ParamTrafo(order), true);
}

HLCosinusMinSqrTrafo::HLCosinusMinSqrTrafo(int32_t order)
{
    SetParamTrafo(new HLCosinusSrc2ParamTrafo(order), true);
}

HLPolynomMinSqrTrafo::HLPolynomMinSqrTrafo(int32_t degree)
{
    // Normalising keeps every term of the fitted samples within 0..1; a raw 255 cubed would be
    // about 1.7e7 beside the constant 1.
    SetParamTrafo(new HLPolynomSrc2ParamTrafo(degree, HLPolynomSrc2ParamTrafo::kNormalise), true);
}

int32_t HLColorMinSqrTrafo::ChooseDegree(const HLMatrix& src) const
{
    const int32_t n = src.GetHeight();
    const int32_t tenth = src.GetWidth() / 10;
    const int32_t limits[] = {150, 5, 10, 60, 100};
    // The channel count indexes the table for 1 to 4 channels; any other count takes entry 0.
    // Three channels and 300 samples give min(30, 60) = 30.
    const int32_t budget = std::min(tenth, n >= 1 && n <= 4 ? limits[n] : limits[0]);
    int32_t d = 0;
    int32_t length = 0;
    int32_t previous = -1;
    // With that budget of 30 the lengths run 1, 4, 10, 20, 35; degree 4 is the first to exceed it
    // and is the one returned, as d has already moved past it.
    while (d <= maxDegree_ && length <= budget && length != previous) {
        previous = length;
        HLObjectPtr<HLPolynomSrc2ParamTrafo> trial(
            new HLPolynomSrc2ParamTrafo(d, HLPolynomSrc2ParamTrafo::kNormalise), true);
        // GetDstDim answers with the length Setup recorded and would be 0 without this call.
        trial->Setup(src);
        length = trial->GetDstDim(n);
        ++d;
    }
    // Fewer than ten samples stop the loop at degree 0; the lower bound raises that to 1 unless
    // the maximum is 0.
    return std::clamp(d - 1, std::min(1, maxDegree_), std::max(1, maxDegree_));
}

void HLColorMinSqrTrafo::Fit(const HLMatrix& src, const HLMatrix& dst, const HLMatrix& weights, HLProgress* progress)
{
    const int32_t degree = ChooseDegree(src);
    HLObjectPtr<HLPolynomSrc2ParamTrafo> basis(
        new HLPolynomSrc2ParamTrafo(degree, HLPolynomSrc2ParamTrafo::kNormalise), true);
    basis->Setup(src);
    // Passed without adopt, because the local pointer keeps its own reference and releases it on
    // return. Any basis set earlier is replaced.
    SetParamTrafo(basis.GetPtr(), false);
    HLMinSqrTrafo::Fit(src, dst, weights, progress);
}

// With the linear basis the design matrix equals src, so the unweighted result is dst times the
// pseudo-inverse of src. Weights without columns select that case.
HLMatrix HLLinearLeastSquaresMatrix(const HLMatrix& src, const HLMatrix& dst, const HLMatrix& weights)
{
    HLObjectPtr<HLMinSqrTrafo> fit(new HLMinSqrTrafo, true);
    fit->SetParamTrafo(new HLLinearSrc2ParamTrafo, true);
    fit->Fit(src, dst, weights, nullptr);
    return fit->GetCoefficients();
}
