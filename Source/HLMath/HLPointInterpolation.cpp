/*
 * Turns an input position into weights over the columns of a source matrix, which callers then use
 * to blend the matching destination columns. The weight classes store their points through
 * SetPoints, and their ComputeWeights overrides pass the stored source to shared functions that
 * can also be called without an object. The general fit is the layered one: it starts from Shepard
 * weights or the clamped affine solution, improves them in passes, and hands over to RefineWeights
 * if the residual still exceeds the tolerance. Its pools and scratch arrays are members rewritten
 * by each fit, so one object serves one fit at a time. The combined transform uses a weight class
 * to spread a model's errors at the points over the space between them.
 */
#include "HLMath/HLPointInterpolation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLClamp.h"
#include "HLMath/HLVectorGeometry.h"

namespace {

constexpr const char* kHLPointInterpolationSource = HLPointInterpolation::kSource;
// These numbers are the last argument of the HLRaise calls. kLineInputDim is shared by the input
// dimension checks, apart from the one in AffineWeights.
constexpr int32_t kLineInputDim = 96;
constexpr int32_t kLineShepardKind = 141;
constexpr int32_t kLineSmoothing = 212;
constexpr int32_t kLineAffineDim = 254;
constexpr int32_t kLineCombined = 618;

// Gives the vector n values of its own that the caller overwrites.
double* Writable(HLVector& v, int32_t n)
{
    // Detach comes after SetDim so that writes through the pointer cannot reach another vector
    // sharing the block. NormalizeWeightVector and ShepardWeights pass the present dimension and
    // go on reading the old values, so neither call may disturb them when the size stays the same.
    v.SetDim(n);
    v.Detach();
    return v.GetData();
}

// Squared distance of the input to every column, read row by row from the matrix block.
void SquareDistances(HLVector& out, const HLMatrix& points, const HLVector& input)
{
    int32_t t = points.GetHeight(), m = points.GetWidth();
    if (input.GetDim() != t)
        HLRaise(DimMismatch, nullptr, kHLPointInterpolationSource, kLineInputDim);
    double* d = Writable(out, m);
    std::fill(d, d + m, 0.0);
    // Points without channels all keep distance 0, and no row pointer is requested.
    if (points.IsEmpty())
        return;
    for (int32_t r = 0; r < t; ++r) {
        const double* row = points.GetUncheckedPtr(r, 0);
        double x = input.GetUnchecked(r);
        // The row-wise order builds all sums side by side: input (1, 2) and point (4, 6) give 9
        // after the first row and 25 after the second.
        for (int32_t i = 0; i < m; ++i) {
            double e = x - row[i];
            d[i] += e * e;
        }
    }
}

double SquareNorm(const HLVector& v)
{
    return v.SquareSum();
}

}  // namespace

HLMatrix& HLMatrixBySize::Get(int32_t height, int32_t width)
{
    // The search is linear and takes the first matrix whose present size matches, so code holding
    // a pooled matrix must not resize it.
    HLMatrix* found = nullptr;
    for (HLMatrix& m : matrices_)
        if (m.GetHeight() == height && m.GetWidth() == width) {
            found = &m;
            break;
        }
    if (!found) {
        // The product is taken in 64 bits so that large sizes cannot overflow the comparison. 64 x
        // 64 = 4096 elements are still kept, 64 x 65 go to the spare slot.
        const bool kept = static_cast<int64_t>(height) * width <= kMaxKept &&
                          matrices_.size() < static_cast<size_t>(kMaxSizes);
        // emplace_back may move the stored matrices and the spare slot is resized for its next
        // user, so a reference from an earlier call may no longer be valid after this.
        found = kept ? &matrices_.emplace_back() : &spare_;
        found->SetSize(height, width);
    }
    // An earlier user may have assigned this matrix elsewhere and left the block shared. Detaching
    // on each request keeps new values out of that copy.
    found->Detach();
    found->SetColorType(0);
    return *found;
}

HLVector& HLVectorBySize::Get(int32_t dim)
{
    // Works like the matrix pool, with the dimension as the key and the same limits.
    HLVector* found = nullptr;
    for (HLVector& v : vectors_)
        if (v.GetDim() == dim) {
            found = &v;
            break;
        }
    if (!found) {
        const bool kept =
            dim <= HLMatrixBySize::kMaxKept && vectors_.size() < static_cast<size_t>(HLMatrixBySize::kMaxSizes);
        found = kept ? &vectors_.emplace_back() : &spare_;
        found->SetDim(dim);
    }
    found->Detach();
    found->SetColorType(0);
    return *found;
}

void NormalizeWeightVector(HLVector& weights)
{
    int32_t n = weights.GetDim();
    if (n < 1)
        return;
    // The sum is taken before any weight changes. (1, 3) becomes (0.25, 0.75), while (1, -1) sums
    // to 0 and becomes (0.5, 0.5) instead of dividing by zero.
    double sum = weights.Sum();
    double* w = Writable(weights, n);
    if (sum == 0) {
        std::fill(w, w + n, 1.0 / n);
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        w[i] /= sum;
}

void ClampWeights(HLVector& weights)
{
    weights.Limit(0, 1);
}

void ShepardWeights(HLVector& values, double p, int32_t kind)
{
    // The kind is checked before the count, so a wrong kind raises even for an empty vector.
    int32_t n = values.GetDim();
    if (kind < 0 || kind > 2)
        HLRaise(ArgErr, nullptr, kHLPointInterpolationSource, kLineShepardKind);
    if (n < 1)
        return;
    double* v = Writable(values, n);
    switch (kind) {
    case 0: {
        // The smallest magnitude shows whether any value is 0, whose inverse power would be
        // infinite. With such a value, (0, 4, 0) becomes (1, 0, 1), which normalises to half each.
        double smallest = std::fabs(v[0]);
        for (int32_t i = 1; i < n; ++i)
            smallest = std::min(smallest, std::fabs(v[i]));
        if (smallest <= 0) {
            // Exact hits take all the weight.
            for (int32_t i = 0; i < n; ++i)
                v[i] = std::fabs(v[i]) <= 0 ? 1 : 0;
        } else if (p == 1) {
            // Skips the pow call. PointWeights halves its exponent, so its common case p = 2
            // arrives here as p = 1.
            for (int32_t i = 0; i < n; ++i)
                v[i] = 1 / std::fabs(v[i]);
        } else {
            for (int32_t i = 0; i < n; ++i)
                v[i] = 1 / std::pow(std::fabs(v[i]), p);
        }
        break;
    }
    case 1:
        for (int32_t i = 0; i < n; ++i)
            v[i] = std::exp(std::fabs(v[i]) * p);
        break;
    default:
        for (int32_t i = 0; i < n; ++i)
            v[i] = std::exp(v[i] * v[i] * p);
        break;
    }
}

HLVector RangeFalloffWeights(const HLMatrix& points, const HLVector& input)
{
    int32_t t = points.GetHeight(), m = points.GetWidth();
    HLVector weights(m);
    weights.Fill(1);
    double* w = weights.GetData();
    for (int32_t r = 0; r < t && m > 0; ++r) {
        const HLVector row = points.GetRow(r);
        double lo = row.Min(), hi = row.Max();
        // A channel in which all points agree has no range to fall off over and would divide by
        // zero below, so it leaves the weights alone.
        if (!(lo < hi))
            continue;
        double x = HLClamp(input.Get(r), lo, hi);
        for (int32_t i = 0; i < m; ++i) {
            double g = row.GetUnchecked(i);
            // Both denominators are positive, because g > x >= lo in the first case and g < x <=
            // hi in the second. With a range of 0 to 1 and x = 0.25, a point at 1 is scaled by
            // 0.25, one at 0.5 by 0.5 and one at 0 by 0.75; a point exactly at x keeps its weight.
            if (g > x)
                w[i] *= (x - lo) / (g - lo);
            else if (g < x)
                w[i] *= (hi - x) / (hi - g);
        }
    }
    ClampWeights(weights);
    NormalizeWeightVector(weights);
    return weights;
}

HLVector MultilinearFitWeights(const HLMatrix& points, const HLVector& input)
{
    int32_t n = input.GetDim(), m = points.GetWidth();
    if (points.GetHeight() != n)
        HLRaise(DimMismatch, nullptr, kHLPointInterpolationSource, kLineInputDim);
    // The largest offset in any channel becomes the unit, so the products below stay within [-1,
    // 1] however many channels they multiply. If all offsets are 0 the scale is left at 1.
    double q = 0;
    for (int32_t r = 0; r < n; ++r)
        for (int32_t j = 0; j < m; ++j)
            q = std::max(q, std::fabs(points.Get(r, j) - input.GetUnchecked(r)));
    double scale = q > 0 ? 1 / q : 1;
    // One row per subset of channels, so the matrix doubles with each channel; n must stay below
    // 31 for the shift to give a positive int32_t.
    int32_t corners = 1 << n;
    HLMatrix moments(corners, m);
    for (int32_t k = 0; k < corners; ++k) {
        // Bit b of k selects channel b: row 5 multiplies the offsets of channels 0 and 2. Row 0 is
        // the empty product 1, so its equation is the sum of the weights.
        for (int32_t j = 0; j < m; ++j) {
            double product = 1;
            for (int32_t b = 0; b < n; ++b)
                if (k & (1 << b))
                    product *= (points.GetUnchecked(b, j) - input.GetUnchecked(b)) * scale;
            moments.GetRef(k, j) = product;
        }
    }
    // Column 0 of the pseudo-inverse is the least-squares answer to a right side of (1, 0, 0,
    // ...), meaning weights that sum to 1 with all other moments 0. Points 0 and 4 with input 1
    // give rows (1, 1) and (-1/3, 1), hence weights 0.75 and 0.25.
    HLVector weights = PseudoInverse(moments, 1e-6).GetCol(0);
    ClampWeights(weights);
    NormalizeWeightVector(weights);
    return weights;
}

// ---- HLPointInterpolation ---------------------------------------------------------------------

void HLPointInterpolation::GetNodePosition(HLVector& out, int32_t point, int32_t)
{
    out = src_.GetCol(point);
}

void HLPointInterpolation::GetNode(HLVector& out, int32_t point, int32_t)
{
    out = dst_.GetCol(point);
}

void HLPointInterpolation::SetPoints(const HLMatrix& source, const HLMatrix& destination)
{
    // Column i of both matrices describes the same point, so their widths must agree: weights
    // found from the source are applied to the destination.
    src_ = source;
    dst_ = destination;
}

void HLPointInterpolation::SrcResidual(HLVector& out, const HLVector& input)
{
    // The weights come from the virtual ComputeWeights, so the remainder depends on the class. For
    // the general fit this call also replaces the stored iteration count and residual.
    HLVector weights;
    int32_t cell = 0;
    ComputeWeights(weights, input, cell);
    out = input - src_ * weights;
}

// ---- Shepard and smooth weights ---------------------------------------------------------------

void HLShepardInterpolation::SetParameters(double p, int32_t kind)
{
    // The kind is not checked here; a wrong one raises in ShepardWeights when weights are next
    // computed.
    p_ = p;
    kind_ = kind;
}

void HLShepardInterpolation::PointWeights(HLVector& weights, const HLMatrix& points, const HLVector& input,
                                          double p, int32_t kind)
{
    // The distances arrive squared, and the kinds are mapped to avoid roots where possible. Kind 0
    // halves the exponent, as (d^2)^(p/2) = d^p: distance 3 with p = 2 gives 1 / 9. Kind 2 feeds
    // d^2 to the plain exponential, which is ShepardWeights kind 1, so the kind numbers of the two
    // functions differ.
    SquareDistances(weights, points, input);
    if (kind == 0) {
        ShepardWeights(weights, p / 2, 0);
    } else if (kind == 2) {
        ShepardWeights(weights, p, 1);
    } else {
        // Kind 1 needs the true distance. Unknown kinds also come this way and are rejected by
        // ShepardWeights.
        double* d = weights.GetData();
        for (int32_t i = 0, m = weights.GetDim(); i < m; ++i)
            d[i] = std::sqrt(d[i]);
        ShepardWeights(weights, p, kind);
    }
    NormalizeWeightVector(weights);
}

void HLShepardInterpolation::ComputeWeights(HLVector& weights, const HLVector& input, int32_t&)
{
    PointWeights(weights, src_, input, p_, kind_);
}

void HLSmoothInterpolation::SetSmoothing(double smoothing)
{
    smoothing_ = smoothing;
}

void HLSmoothInterpolation::ComputeWeights(HLVector& weights, const HLVector& input, int32_t&)
{
    // The setter accepts 0, so the check stands here, ahead of the division by the square. The
    // sign has no effect.
    if (smoothing_ == 0)
        HLRaise(ArgErr, nullptr, kHLPointInterpolationSource, kLineSmoothing);
    SquareDistances(weights, src_, input);
    int32_t m = weights.GetDim();
    if (m < 1)
        return;
    double* w = weights.GetData();
    // Measured from the nearest point, so far-away inputs do not underflow to a zero sum; the
    // normalised weights are the same.
    double nearest = *std::min_element(w, w + m);
    // The nearest point gets exactly 1, so the sum is at least 1 and needs no zero test. Smoothing
    // 2 with squared distances 4 and 8 gives 1 and 0.5, normalised to 2/3 and 1/3.
    double s2 = smoothing_ * smoothing_;
    double sum = 0;
    for (int32_t i = 0; i < m; ++i) {
        w[i] = std::exp2(-(w[i] - nearest) / s2);
        sum += w[i];
    }
    for (int32_t i = 0; i < m; ++i)
        w[i] /= sum;
}

// ---- affine weights ---------------------------------------------------------------------------

void HLLinearPointExtrapolation::AffineWeights(HLVector& weights, const HLMatrix& points, const HLVector& input)
{
    // This thread's arrays keep their memory from fit to fit (the searches fit many small sets
    // of points).
    thread_local HLAffineScratch scratch;
    AffineWeights(weights, points, input, scratch);
}

void HLLinearPointExtrapolation::AffineWeights(HLVector& weights, const HLMatrix& points, const HLVector& input,
                                               HLAffineScratch& scratch)
{
    // Builds the sum of 1 into the system instead of adding an equation: the last weight is 1
    // minus the others, which leaves m - 1 free unknowns for the offsets from the last point.
    // Points 0 and 10 with input 15 give the equation -10 x = 5, so x = -0.5 and the weights are
    // (-0.5, 1.5).
    int32_t c = points.GetHeight(), m = points.GetWidth();
    if (m <= 0) {
        weights.SetDim(0);
        return;
    }
    // With one point the sum alone fixes the weight, so this case is settled before the input's
    // dimension is checked.
    if (m == 1) {
        Writable(weights, 1)[0] = 1;
        return;
    }
    if (input.GetDim() != c)
        HLRaise(DimMismatch, nullptr, kHLPointInterpolationSource, kLineAffineDim);
    // The last point is the origin of the affine frame.
    scratch.a.resize(static_cast<size_t>(c) * (m - 1));
    scratch.v.resize(static_cast<size_t>(c));
    scratch.x.resize(static_cast<size_t>(m - 1));
    if (c > 0) {
        for (int32_t r = 0; r < c; ++r) {
            const double* row = points.GetUncheckedPtr(r, 0);
            double origin = row[m - 1];
            for (int32_t j = 0; j < m - 1; ++j)
                scratch.a[static_cast<size_t>(r) * (m - 1) + j] = row[j] - origin;
            scratch.v[static_cast<size_t>(r)] = input.GetUnchecked(r) - origin;
        }
        HLLeastSquaresSolve(scratch.a.data(), c, m - 1, scratch.v.data(), scratch.x.data(), scratch.solve);
    } else {
        // No channel: the general solve gives the answer (or the error) for the empty system.
        const HLVector solution = LeastSquaresSolve(HLMatrix(c, m - 1), HLVector(c, 0, HLVector::Uninitialized()));
        for (int32_t j = 0; j < m - 1; ++j)
            scratch.x[static_cast<size_t>(j)] = solution.GetUnchecked(j);
    }
    double* w = Writable(weights, m);
    double sum = 0;
    for (int32_t j = 0; j < m - 1; ++j) {
        w[j] = scratch.x[static_cast<size_t>(j)];
        sum += w[j];
    }
    // Makes the sum 1 by construction, so no normalising step follows, and a negative sum of the
    // others pushes this weight above 1.
    w[m - 1] = 1 - sum;
}

void HLLinearPointExtrapolation::ComputeWeights(HLVector& weights, const HLVector& input, int32_t&)
{
    AffineWeights(weights, src_, input);
}

void HLLinearPointInterpolation::ClampedAffineWeights(HLVector& weights, const HLMatrix& points,
                                                      const HLVector& input)
{
    AffineWeights(weights, points, input);
    ClampAffine(weights);
}

void HLLinearPointInterpolation::ClampedAffineWeights(HLVector& weights, const HLMatrix& points,
                                                      const HLVector& input, HLAffineScratch& scratch)
{
    AffineWeights(weights, points, input, scratch);
    ClampAffine(weights);
}

void HLLinearPointInterpolation::ClampAffine(HLVector& weights)
{
    // The affine weights sum to 1, so dropping negative ones leaves a sum of at least 1, and the
    // division brings the rest into [0, 1]: (-0.5, 1.5) becomes (0, 1.5) and then (0, 1). The
    // result need not be the closest point within the limits, which is why FitWeights may refine
    // it.
    double* w = weights.GetData();
    for (int32_t i = 0, m = weights.GetDim(); i < m; ++i)
        if (w[i] < 0)
            w[i] = 0;
    NormalizeWeightVector(weights);
}

void HLLinearPointInterpolation::ComputeWeights(HLVector& weights, const HLVector& input, int32_t&)
{
    ClampedAffineWeights(weights, src_, input);
}

// ---- general fit ------------------------------------------------------------------------------

void HLGeneralInterpolation::ComputeWeights(HLVector& weights, const HLVector& input, int32_t&)
{
    FitWeights(weights, src_, input);
}

void HLGeneralInterpolation::NormalizeWeights(HLVector& weights)
{
    // Clamping must come first: the division then leaves values in [0, 1] that sum to 1. The fit
    // calls this virtual method after its steps, so an override changes the constraint the fit
    // works under.
    ClampWeights(weights);
    NormalizeWeightVector(weights);
}

void HLGeneralExtrapolation::NormalizeWeights(HLVector& weights)
{
    // Without the clamp, (1.5, -0.5) passes unchanged.
    NormalizeWeightVector(weights);
}

void HLGeneralInterpolation::InitialWeights(HLVector& out, const HLMatrix& points, const HLVector& input, int32_t)
{
    int32_t m = points.GetWidth();
    if (m < 1) {
        out.SetDim(0);
        return;
    }
    if (m == 1) {
        Writable(out, 1)[0] = 1;
        return;
    }
    // Inverse square distances give a point that coincides with the input the whole weight, which
    // lets FitWeights stop before its first pass.
    HLShepardInterpolation::PointWeights(out, points, input, 2, 0);
}

void HLGeneralInterpolation::Reserve(int32_t dim, int32_t count)
{
    // Requesting a size is enough to create its pool entry. Small counts come first, so if dim x
    // count exceeds kMaxSizes, the sizes with the most points are the ones left to the spare slot.
    for (int32_t m = 1; m <= count; ++m) {
        for (int32_t t = 1; t <= dim; ++t) {
            fitPoints_.Get(t, m);
            refineOffsets_.Get(t, m);
        }
        fitWeights_.Get(m);
        fitTrials_.Get(m);
        refineChanges_.Get(m);
    }
    // Every array of the two systems (dim x count at most, either way round) fits in the
    // square of the larger side.
    const size_t side = static_cast<size_t>(std::max(std::max(dim, count), 0));
    fitOffsets_.reserve(side * side);
    for (HLLeastSquaresScratch* solve : {&fitInverse_, &fitAffine_.solve})
        for (std::vector<double>* array : {&solve->a, &solve->v, &solve->w, &solve->rv1, &solve->transposed,
                                           &solve->product, &solve->inverse})
            array->reserve(side * side);
    for (std::vector<double>* array : {&fitAffine_.a, &fitAffine_.v, &fitAffine_.x})
        array->reserve(side * side);
}

void HLGeneralInterpolation::FitWeights(HLVector& weights, const HLMatrix& source, const HLVector& input)
{
    // Cleared first so that the early returns below do not report the figures of the previous fit.
    iterations_ = 0;
    residual_ = 0;
    int32_t t0 = source.GetHeight(), m = source.GetWidth();
    if (input.GetDim() != t0)
        HLRaise(DimMismatch, nullptr, kHLPointInterpolationSource, kLineInputDim);
    if (m <= 0 || source.IsEmpty()) {
        if (m <= 0) {
            weights.SetDim(0);
            return;
        }
        double* w = Writable(weights, m);
        std::fill(w, w + m, 1.0 / m);
        return;
    }

    // Channels in which every point has the same value cannot tell the points apart.
    int32_t t = 0;
    // Up to 64 channels are listed on the stack; only larger inputs need the array.
    int32_t keep[64];
    HLArray<int32_t> manyKeep;
    int32_t* kept = keep;
    if (t0 > 64) {
        manyKeep.SetCount(t0);
        kept = manyKeep.GetData();
    }
    for (int32_t r = 0; r < t0; ++r) {
        const double* row = source.GetUncheckedPtr(r, 0);
        // A single point would make each channel look constant. Starting from false in that case
        // keeps all channels, so its residual can still be measured.
        bool constant = m > 1;
        for (int32_t i = 1; i < m && constant; ++i)
            constant = row[i] == row[0];
        if (!constant)
            kept[t++] = r;
    }
    // All points lie at one position, so nothing favours any of them.
    if (t == 0) {
        double* w = Writable(weights, m);
        std::fill(w, w + m, 1.0 / m);
        return;
    }
    // From here on the fit sees only the kept channels, and the residual is measured in them
    // alone. Rows (5, 5, 5) and (1, 2, 3) leave just the second, with t = 1.
    HLMatrix& s = fitPoints_.Get(t, m);
    HLVector h(t, 0, HLVector::Uninitialized());
    for (int32_t r = 0; r < t; ++r) {
        std::copy_n(source.GetUncheckedPtr(kept[r], 0), m, s.GetUncheckedPtr(r, 0));
        h.GetData()[r] = input.GetUnchecked(kept[r]);
    }
    if (m == 1) {
        Writable(weights, 1)[0] = 1;
        residual_ = h.Distance(s.GetCol(0));
        return;
    }

    HLVector& d = fitWeights_.Get(m);
    double r;
    // The t channels and the sum of 1 make t + 1 equations for m weights. With fewer equations
    // than weights many solutions exist and the passes search for one within the limits: 3
    // channels with 5 points iterate, with 4 points they go to the affine solve.
    if (t + 1 < m) {
        InitialWeights(d, s, h, 0);
        NormalizeWeights(d);
        // At least 3 points are present here, so a single weight can only come from an override of
        // InitialWeights.
        if (d.GetDim() == 1) {
            weights = d;
            return;
        }
        HLVector f = s * d;
        HLVector g = h - f;
        r = g.Norm();
        // One point holds the full weight, as after an exact hit, and the passes are skipped.
        if (d.Max() >= 1) {
            residual_ = r;
            weights = d;
            return;
        }
        // Offsets from the input are used because normalising cannot spoil them. With weights
        // summing to 1 their weighted sum is -g, and where the offsets have full row rank, adding
        // p g brings it to 0. It stays 0 when the weights are divided by their sum, so it is
        // clamping that makes further passes necessary.
        fitOffsets_.resize(static_cast<size_t>(t) * m);
        for (int32_t row = 0; row < t; ++row)
            for (int32_t i = 0; i < m; ++i)
                fitOffsets_[static_cast<size_t>(row) * m + i] = s.GetUnchecked(row, i) - h.GetUnchecked(row);
        // The pseudo-inverse of the offsets (m x t) stays in the scratch for every pass.
        HLPseudoInverseArrays(fitOffsets_.data(), t, m, 1e-6, fitInverse_);
        const double* p = fitInverse_.inverse.data();
        HLVector& c = fitTrials_.Get(m);

        int32_t limit = maxIterations_;
        int32_t stalls = 0;
        for (int32_t pass = 0; r > 0 && pass < limit; ++pass) {
            ++iterations_;
            // c = d + p g, each product summed from the first channel.
            c.SetColorType(d.GetColorType());
            double* cv = c.GetData();
            for (int32_t i = 0; i < m; ++i) {
                double pg = 0;
                for (int32_t j = 0; j < t; ++j)
                    pg += p[static_cast<size_t>(i) * t + j] * g.GetUnchecked(j);
                cv[i] = d.GetUnchecked(i) + pg;
            }
            NormalizeWeights(c);
            HLVector e = s * c;
            HLVector ef = e - f;
            double q = SquareNorm(ef);
            if (q > 0) {
                // The step that brings the point on the line from f through e closest to the
                // input. It may be negative or above 1 until the limits below apply.
                double step = DotProduct(ef, h - f) / q;
                // Keep every weight on the line from d to c inside [0, 1].
                for (int32_t i = 0; i < m; ++i) {
                    double di = d.GetUnchecked(i);
                    double delta = c.GetUnchecked(i) - di;
                    // Dividing by a negative delta swaps the two bounds. di = 0.25 with delta =
                    // -0.5 allows steps from -1.5 to 0.5; with delta = 0.5 it allows -0.5 to 1.5.
                    if (delta < 0)
                        step = HLClamp(step, (1 - di) / delta, -di / delta);
                    else if (delta > 0)
                        step = HLClamp(step, -di / delta, (1 - di) / delta);
                }
                if (step != 0) {
                    double* cs = c.GetData();
                    for (int32_t i = 0; i < m; ++i)
                        cs[i] = d.GetUnchecked(i) + step * (cs[i] - d.GetUnchecked(i));
                    NormalizeWeights(c);
                    e = s * c;
                }
            }
            // g takes the trial's residual even if the trial is rejected below, while d and f
            // stay. The next pass then tries a different correction from the same weights instead
            // of repeating this one.
            g = h - e;
            double k = g.Norm();
            // A trial counts only if it gains more than a hundredth of the tolerance. Four
            // failures in a row end the loop, and a success resets the count.
            if (k + 0.01 * tolerance_ < r) {
                r = k;
                // Values only: d and c keep their own blocks.
                std::copy_n(c.GetData(), m, d.GetData());
                d.SetColorType(c.GetColorType());
                f = e;
                stalls = 0;
                // Once within tolerance, one more pass is allowed; min keeps later successes from
                // extending the limit again.
                if (r < tolerance_)
                    limit = std::min(limit, pass + 2);
            } else if (++stalls > 3) {
                break;
            }
        }
    } else {
        HLLinearPointInterpolation::ClampedAffineWeights(d, s, h, fitAffine_);
        r = h.Distance(s * d);
    }
    // Stored before the refinement, which replaces it with its own final value.
    residual_ = r;
    if (tolerance_ < r)
        RefineWeights(s, h, d);
    weights = d;
}

void HLGeneralInterpolation::RefineWeights(const HLMatrix& points, const HLVector& input, HLVector& weights)
{
    // Expects weights that sum to 1, so that offsets * weights is the weighted point minus the
    // input. The working arrays have their own pools because FitWeights passes references into
    // fitPoints_ and fitWeights_, which another request there could invalidate.
    int32_t t = points.GetHeight(), m = points.GetWidth();
    HLMatrix& offsets = refineOffsets_.Get(t, m);
    for (int32_t row = 0; row < t; ++row)
        for (int32_t i = 0; i < m; ++i)
            offsets.GetRef(row, i) = points.Get(row, i) - input.Get(row);
    double tolerance2 = tolerance_ * tolerance_;
    HLVector& c = refineChanges_.Get(m);
    HLVector a(t, 0, HLVector::Uninitialized());
    for (int32_t pass = 0; pass < maxIterations_; ++pass) {
        HLVector r = offsets * weights;
        if (SquareNorm(r) <= tolerance2)
            break;
        const double* rv = r.GetData();
        double* av = a.GetData();
        std::fill(av, av + t, 0.0);
        for (int32_t i = 0; i < m; ++i) {
            // v = r - column i: the change of the residual when weight moves to point i.
            double rdotv = 0, vv = 0;
            for (int32_t row = 0; row < t; ++row) {
                double v = rv[row] - offsets.GetUnchecked(row, i);
                rdotv += rv[row] * v;
                vv += v * v;
            }
            // Raising weight i by ci while the others shrink in proportion changes the residual by
            // -ci / (1 - wi) * v, which is shortest at this ci; the clamp keeps wi + ci in [0, 1].
            // A nonzero rdotv implies a nonzero v, so vv can divide. Offsets -1 and 3 with weights
            // 0.5 each have residual 1 and give changes 0.25 and -0.25.
            double wi = weights.GetUnchecked(i);
            double ci = rdotv != 0 ? HLClamp((1 - wi) * rdotv / vv, -wi, 1 - wi) : 0;
            c.GetData()[i] = ci;
            if (ci != 0)
                for (int32_t row = 0; row < t; ++row)
                    av[row] += ci * (rv[row] - offsets.GetUnchecked(row, i));
        }
        double aa = SquareNorm(a);
        // The separate changes can cancel each other. Stopping here also keeps a zero aa out of
        // the division below.
        if (aa <= 0.1 * tolerance2)
            break;
        // The changes were found one at a time and may overshoot together, so they are scaled by
        // the best common factor, never above 1. For offsets -1 and 3, a = 1 and the factor is 1:
        // the weights become 0.75 and 0.25 and the residual 0.
        c *= std::min(DotProduct(r, a) / aa, 1.0);
        weights += c;
        NormalizeWeights(weights);
    }
    // Computed afresh, since the last pass may have changed the weights after its residual was
    // taken.
    residual_ = (offsets * weights).Norm();
}

// ---- hypercube-matched weights ----------------------------------------------------------------

HLHyperSquareBasedInterpolation::HLHyperSquareBasedInterpolation(int32_t weightMode)
    : corners_(new HLHyperSquareWeights(weightMode))
{
}

HLHyperSquareBasedInterpolation::~HLHyperSquareBasedInterpolation()
{
    corners_->Release();
}

void HLHyperSquareBasedInterpolation::ComputeWeights(HLVector& weights, const HLVector& input, int32_t&)
{
    int32_t n = input.GetDim(), m = src_.GetWidth();
    if (src_.GetHeight() != n)
        HLRaise(DimMismatch, nullptr, kHLPointInterpolationSource, kLineInputDim);
    // Every channel scaled to the box the points span.
    HLMatrix scaled(n, m);
    HLVector x(n, 0, HLVector::Uninitialized());
    for (int32_t r = 0; r < n; ++r) {
        const double* row = m > 0 ? src_.GetUncheckedPtr(r, 0) : nullptr;
        double lo = m > 0 ? *std::min_element(row, row + m) : 0;
        double hi = m > 0 ? *std::max_element(row, row + m) : 0;
        // A constant channel gets range 1, which puts all points at 0 without dividing by zero.
        // Otherwise a span of 2 to 6 maps input 3 to 0.25, and input 9 is held at 1, the edge of
        // the box.
        double range = lo < hi ? hi - lo : 1;
        for (int32_t i = 0; i < m; ++i)
            scaled.GetRef(r, i) = (row[i] - lo) / range;
        x.GetData()[r] = HLClamp((input.GetUnchecked(r) - lo) / range, 0, 1);
    }
    // The input goes first because its result sets the number of rows for the points' corner
    // weights.
    HLVector corner = corners_->DoTrafo(x);
    HLMatrix c(corner.GetDim(), m);
    HLVector point(n, 0, HLVector::Uninitialized());
    for (int32_t i = 0; i < m; ++i) {
        for (int32_t r = 0; r < n; ++r)
            point.GetData()[r] = scaled.GetUnchecked(r, i);
        c.SetCol(i, corners_->DoTrafo(point));
    }
    // Solves c * weights = corner in the least-squares sense. The clamp and normalisation that
    // follow can move the weights off that solution.
    weights = PseudoInverse(c, 1e-6) * corner;
    ClampWeights(weights);
    NormalizeWeightVector(weights);
}

// ---- combined interpolation -------------------------------------------------------------------

HLCombinedInterpolation::HLCombinedInterpolation(HLWeightInterpolation* primary, HLTrafo* secondary, bool adopt)
{
    primary_.Set(primary, adopt);
    secondary_.Set(secondary, adopt);
}

HLCombinedInterpolation::~HLCombinedInterpolation() = default;

int32_t HLCombinedInterpolation::GetSrcDim() const
{
    // The primary answers first, then the secondary, then the base class. The other three queries
    // follow the same order, so the reported dimensions and types come from one source.
    if (HLTrafo* t = primary_.GetPtr())
        return t->GetSrcDim();
    if (HLTrafo* t = secondary_.GetPtr())
        return t->GetSrcDim();
    return HLTrafo::GetSrcDim();
}

int32_t HLCombinedInterpolation::GetDstDim(int32_t n) const
{
    if (HLTrafo* t = primary_.GetPtr())
        return t->GetDstDim(n);
    if (HLTrafo* t = secondary_.GetPtr())
        return t->GetDstDim(n);
    return HLTrafo::GetDstDim(n);
}

HLColorType HLCombinedInterpolation::GetSrcType() const
{
    if (HLTrafo* t = primary_.GetPtr())
        return t->GetSrcType();
    if (HLTrafo* t = secondary_.GetPtr())
        return t->GetSrcType();
    return HLTrafo::GetSrcType();
}

HLColorType HLCombinedInterpolation::GetDstType(HLColorType type) const
{
    if (HLTrafo* t = primary_.GetPtr())
        return t->GetDstType(type);
    if (HLTrafo* t = secondary_.GetPtr())
        return t->GetDstType(type);
    return HLTrafo::GetDstType(type);
}

HLVector HLCombinedInterpolation::DoTrafo(const HLVector& in)
{
    // Either part may be absent: without a model the primary interpolates alone, without points
    // the model's result stands uncorrected, and with neither the call raises.
    HLTrafo* model = secondary_.GetPtr();
    HLWeightInterpolation* points = primary_.GetPtr();
    if (!model) {
        if (!points)
            HLRaise(UnexpectedErr, nullptr, kHLPointInterpolationSource, kLineCombined);
        return points->DoTrafo(in);
    }
    HLVector out = model->DoTrafo(in);
    if (!points)
        return out;
    HLVector weights, node, position;
    // Filled by ComputeWeights and passed on unchanged, so that index i refers to the same cell
    // when the nodes are read.
    int32_t cell = 0;
    points->ComputeWeights(weights, in, cell);
    for (int32_t i = 0, m = weights.GetDim(); i < m; ++i) {
        double w = weights.GetUnchecked(i);
        // Spares a model evaluation for each point without influence.
        if (w == 0)
            continue;
        points->GetNode(node, i, cell);
        points->GetNodePosition(position, i, cell);
        // The node becomes the model's error at that point. A model result of 10 with weights 0.5
        // each and errors 2 and 4 ends as 13; at a point holding the whole weight the model
        // cancels out and the stored value remains.
        node -= model->DoTrafo(position);
        node *= w;
        out += node;
    }
    // The sum began as the model's output, so the type is set to the one this transform reports,
    // which follows the primary.
    out.SetColorType(GetDstType(in.GetColorType()));
    return out;
}
