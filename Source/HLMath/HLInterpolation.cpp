#include "HLMath/HLInterpolation.h"

#include <algorithm>
#include <cmath>

#include "HLCore/HLError.h"

namespace {

constexpr const char* kInterpolationSource = HLWeightInterpolation::kSource;
constexpr int32_t kMaxDim = HLHyperSquareWeights::kMaxDim;

// Coordinate indices 0..n-1 ordered by decreasing value: for each position, every later one
// with a strictly greater value is exchanged into it.
void SortDecreasing(const double* t, int32_t n, int32_t* s)
{
    for (int32_t i = 0; i < n; ++i)
        s[i] = i;
    for (int32_t p = 0; p < n; ++p)
        for (int32_t q = p + 1; q < n; ++q)
            if (t[s[q]] > t[s[p]])
                std::swap(s[p], s[q]);
}

inline int32_t Bit(int32_t n, int32_t coordinate)
{
    return 1 << (n - 1 - coordinate);
}

}  // namespace

// ---- weight modes -----------------------------------------------------------------------------

void SimplexWeights(const double* t, int32_t n, double* w)
{
    if (n <= 0)
        return;
    int32_t s[kMaxDim];
    SortDecreasing(t, n, s);
    std::fill(w, w + (1 << n), 0.0);
    w[0] = 1 - t[s[0]];
    int32_t mask = 0;
    for (int32_t k = 0; k < n - 1; ++k) {
        mask |= Bit(n, s[k]);
        w[mask] = t[s[k]] - t[s[k + 1]];
    }
    w[(1 << n) - 1] = t[s[n - 1]];
}

void SimplexBlackWeights(const double* t, int32_t n, double* w)
{
    if (n <= 3) {
        SimplexWeights(t, n, w);
        return;
    }
    int32_t s[kMaxDim];
    for (int32_t i = 0; i < n; ++i)
        s[i] = i;
    // Coordinate 3 always goes behind the others.
    for (int32_t p = 0; p < n; ++p)
        for (int32_t q = p + 1; q < n; ++q)
            if ((t[s[q]] > t[s[p]] && s[q] != 3) || s[p] == 3)
                std::swap(s[p], s[q]);
    const int32_t count = 1 << n;
    std::fill(w, w + count, 0.0);
    w[0] = 1 - t[s[0]];
    int32_t mask = 0;
    for (int32_t k = 0; k < n - 2; ++k) {
        mask |= Bit(n, s[k]);
        w[mask] = t[s[k]] - t[s[k + 1]];
    }
    const int32_t black = 1 << (n - 4);
    w[count - 1 - black] = t[s[n - 2]];
    const double k = t[3];
    for (int32_t i = 0; i < count; ++i) {
        if (i & black)
            continue;
        w[i + black] = k * w[i];
        w[i] = (1 - k) * w[i];
    }
}

void DiagonalWeights(const double* t, int32_t n, double* w)
{
    double m = n > 0 ? *std::max_element(t, t + n) : 0;
    if (!(m > 0)) {
        SimplexWeights(t, n, w);
        return;
    }
    double scaled[kMaxDim];
    for (int32_t i = 0; i < n; ++i)
        scaled[i] = t[i] / m;
    HyperCubeWeights(scaled, n, w);
    const int32_t count = 1 << n;
    for (int32_t i = 0; i < count; ++i)
        w[i] *= m;
    w[0] = 1 - m;
}

void PyramidWeights(const double* t, int32_t n, double* w)
{
    if (n < 3) {
        HyperCubeWeights(t, n, w);
        return;
    }
    const int32_t count = 1 << n;
    std::fill(w, w + count, 0.0);
    double cube[8];
    PyramidCubeWeights(t[0], t[1], t[2], cube);
    const int32_t spread = 1 << (n - 3);
    for (int32_t k = 0; k < 8; ++k)
        w[k * spread] = cube[k];
    for (int32_t j = 3; j < n; ++j) {
        const int32_t half = Bit(n, j);
        const int32_t lowBits = 2 * half - 1;
        for (int32_t i = 0; i < count; ++i) {
            if (i & lowBits)
                continue;
            w[i + half] = w[i] * t[j];
            w[i] -= w[i + half];
        }
    }
}

// ---- weight objects ---------------------------------------------------------------------------

void HLHyperSquareWeights::CheckDim(int32_t n)
{
    if (n > kMaxDim)
        HLRaise(ArgErr, nullptr, kInterpolationSource, 470);
}

HLVector HLHyperSquareWeights::DoTrafo(const HLVector& t)
{
    const int32_t n = t.GetDim();
    CheckDim(n);
    // The simplex modes give no corners for no coordinates.
    if (n == 0 && (mode_ == kSimplex || mode_ == kSimplexBlack || mode_ == kDiagonal))
        return HLVector();
    HLVector w(1 << n, 0, HLVector::Uninitialized{});
    ComputeCornerWeights(t.GetData(), n, w.GetData());
    return w;
}

void HLHyperSquareWeights::ComputeCornerWeights(const double* t, int32_t n, double* w)
{
    CheckDim(n);
    switch (mode_) {
    case kMultilinear:
        HyperCubeWeights(t, n, w);
        break;
    case kSimplex:
        SimplexWeights(t, n, w);
        break;
    case kSimplexBlack:
        SimplexBlackWeights(t, n, w);
        break;
    case kDiagonal:
        DiagonalWeights(t, n, w);
        break;
    case kPyramid:
        PyramidWeights(t, n, w);
        break;
    default:
        HLRaise(UndefProc, nullptr, kInterpolationSource, 511);
    }
}

HLLinearizeEdgesWeights::HLLinearizeEdgesWeights() : HLHyperSquareWeights(kLinearizeEdges) {}

HLLinearizeEdgesWeights::HLLinearizeEdgesWeights(HLTrafo* reference, bool adopt)
    : HLHyperSquareWeights(kLinearizeEdges), reference_(reference, adopt)
{
}

void HLLinearizeEdgesWeights::SetReference(HLTrafo* reference, bool adopt)
{
    reference_.Set(reference, adopt);
}

double HLLinearizeEdgesWeights::EdgeFraction(int32_t n, int32_t axis, int32_t corner, double x)
{
    if (n <= 0 || !(x > 0 && x < 1))
        return x;
    HLVector from(n, 0, HLVector::Uninitialized{});
    for (int32_t j = 0; j < n; ++j)
        from.GetData()[j] = (corner & Bit(n, j)) ? 1.0 : 0.0;
    HLVector to(from);
    to[axis] = 1.0;
    return EdgeFractionBetween(from, to, x);
}

double HLLinearizeEdgesWeights::EdgeFractionBetween(const HLVector& from, const HLVector& to, double x)
{
    return MeasureEdgeFraction(from, to, x, reference_.GetPtr());
}

double HLLinearizeEdgesWeights::MeasureEdgeFraction(const HLVector& from, const HLVector& to, double x,
                                                    HLTrafo* trafo)
{
    // Without a reference the edge counts as linear.
    if (!trafo)
        return x;
    HLVector c0 = trafo->DoTrafo(from);
    HLVector c1 = trafo->DoTrafo(to);
    HLVector m = trafo->DoTrafo(from + x * (to - from));
    const double d0 = m.Distance(c0);
    const double d1 = m.Distance(c1);
    return d0 + d1 > 0 ? d0 / (d0 + d1) : x;
}

void HLLinearizeEdgesWeights::ComputeCornerWeights(const double* t, int32_t n, double* w)
{
    CheckDim(n);
    const int32_t count = 1 << n;
    double sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        double weight = 1;
        for (int32_t j = 0; j < n; ++j) {
            const int32_t bit = Bit(n, j);
            const double f = EdgeFraction(n, j, i & ~bit, t[j]);
            weight *= (i & bit) ? f : 1 - f;
        }
        w[i] = weight;
        sum += weight;
    }
    if (sum == 0) {
        std::fill(w, w + count, 1.0 / count);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        w[i] /= sum;
}

// ---- weighted interpolation -------------------------------------------------------------------

void HLWeightInterpolation::GetNodePosition(HLVector& out, int32_t corner, int32_t cell)
{
    HLRaise(UndefProc, nullptr, kInterpolationSource, 443);
}

HLVector HLWeightInterpolation::DoTrafo(const HLVector& in)
{
    HLVector weights;
    int32_t cell = 0;
    ComputeWeights(weights, in, cell);
    return WeightedSum(weights, cell);
}

HLVector HLWeightInterpolation::WeightedSum(const HLVector& weights, int32_t cell)
{
    const double w0 = weights.Get(0);
    HLVector node;
    GetNode(node, 0, cell);
    HLVector out = node * w0;
    const int32_t count = weights.GetDim();
    const double* w = weights.GetData();
    for (int32_t i = 1; i < count; ++i) {
        if (w[i] == 0)
            continue;
        GetNode(node, i, cell);
        out += node * w[i];
    }
    return out;
}

// ---- hypercube transform ----------------------------------------------------------------------

HLHyperSquareTrafo::HLHyperSquareTrafo(int32_t weightMode)
    : weights_(new HLHyperSquareWeights(weightMode), true)
{
}

HLHyperSquareTrafo::HLHyperSquareTrafo(const HLHyperSquareTrafo& other)
    : HLWeightInterpolation(other), trainingFlags_(other.trainingFlags_), weights_(other.weights_)
{
}

HLHyperSquareTrafo& HLHyperSquareTrafo::operator=(const HLHyperSquareTrafo& other)
{
    if (this == &other)
        return *this;
    HLWeightInterpolation::operator=(other);
    trainingFlags_ = other.trainingFlags_;
    weights_ = other.weights_;
    return *this;
}

void HLHyperSquareTrafo::GetNode(HLVector& out, int32_t corner, int32_t cell)
{
    HLRaise(UndefProc, nullptr, kInterpolationSource, 933);
}

void HLHyperSquareTrafo::SetNode(int32_t corner, const HLVector& value, int32_t cell)
{
    HLRaise(UndefProc, nullptr, kInterpolationSource, 938);
}

void HLHyperSquareTrafo::ComputeWeights(HLVector& weights, const HLVector& in, int32_t& cell)
{
    weights = weights_.Get()->DoTrafo(in);
}

void HLHyperSquareTrafo::SetWeights(HLHyperSquareWeights* weights, bool adopt)
{
    if (!weights)
        return;
    weights_.Set(weights, adopt);
}

void HLHyperSquareTrafo::Train(const HLMatrix& in, const HLMatrix& wanted, int32_t flags)
{
    const int32_t samples = in.GetWidth();
    if (samples <= 0)
        return;
    trainingFlags_ = flags;
    for (int32_t i = 0; i < samples; ++i)
        AdaptSample(in.GetCol(i), wanted.GetCol(i));
}

HLVector HLHyperSquareTrafo::Error(const HLVector& current, const HLVector& wanted)
{
    return wanted - current;
}

double HLHyperSquareTrafo::GetAdaptRate(const HLVector& in, const HLVector& current, const HLVector& wanted)
{
    return 1.0;
}

void HLHyperSquareTrafo::AdaptSample(const HLVector& in, const HLVector& wanted)
{
    HLVector w;
    int32_t cell = 0;
    ComputeWeights(w, in, cell);
    const double s = w.Sum();
    if (!(s > 0))
        return;
    // The plain hypercube evaluation, whatever a subclass's DoTrafo does.
    HLVector current = WeightedSum(w, cell);
    HLVector error = Error(current, wanted);

    HLVector a = w;
    const double h = (trainingFlags_ & kTrainNormaliseByMax) ? a.Max() : DotProduct(a, a);
    if (h > 0)
        a *= s / h;
    if (trainingFlags_ & kTrainClamp)
        a.Limit(0, 1);
    const double rate = GetAdaptRate(in, current, wanted);
    const int32_t count = a.GetDim();
    for (int32_t i = 0; i < count; ++i) {
        const double ai = a.GetUnchecked(i);
        if (ai == 0)
            continue;
        AddToNode(i, w.GetUnchecked(i) * rate, ai * error, cell);
    }
}

void HLHyperSquareTrafo::AddToNode(int32_t corner, double rate, const HLVector& delta, int32_t cell)
{
    HLVector node;
    GetNode(node, corner, cell);
    node += delta;
    SetNode(corner, node, cell);
}

// ---- hypercube over a node matrix -------------------------------------------------------------

HLHyperSquareDataTrafo::HLHyperSquareDataTrafo(int32_t weightMode, const HLMatrix& nodes)
    : HLHyperSquareTrafo(weightMode), nodes_(nodes)
{
}

void HLHyperSquareDataTrafo::GetNode(HLVector& out, int32_t corner, int32_t cell)
{
    out = nodes_.GetCol(corner);
}
