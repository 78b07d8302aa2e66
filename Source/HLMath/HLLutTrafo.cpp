#include "HLMath/HLLutTrafo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <typeinfo>
#include <cstdlib>
#include <vector>

#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLLink.h"
#include "HLTools/HLProgress.h"

namespace {

constexpr const char* kHLLutTrafoInterpolationSource = HLWeightInterpolation::kSource;
constexpr int32_t kMaxCorners = 1 << HLLutTrafo::kFastDims;

// Places v (in [0, 1] for the grid) in a channel of g points: the cell index grows by the cell's
// position and f receives the fraction inside it. Inputs outside the grid (and NaN) land on its
// border; a product that rounds up to the last point stays in the last cell.
inline void PlaceInChannel(int32_t g, double v, int64_t& cell, double& f)
{
    cell *= g;
    if (v >= 1) {
        cell += g - 2;
        f = 1;
    } else if (v > 0) {
        const double x = v * (g - 1);
        const double whole = std::floor(x);
        if (whole >= g - 1) {
            cell += g - 2;
            f = 1;
        } else {
            cell += static_cast<int64_t>(whole);
            f = x - whole;
        }
    } else {
        f = 0;
    }
}

// The corners that the direct evaluation sums: node offsets from the cell and their weights.
struct HLLutTrafoCorners
{
    int32_t count = 0;
    int32_t offsets[kMaxCorners];
    double weights[kMaxCorners];
};

// The simplex walk over the channels listed in order (n of them) with fractions f and upper
// offsets up: corner 0, then one more channel raised at a time in decreasing order of fraction.
// These are the simplex weights, found without the 2^n array; zero weights are left out except
// at corner 0, as in the weighted sum over all corners. Ties keep the first channel first, like
// the weight sort, so the same corners receive the same weights.
inline void HLLutTrafoSimplexWalk(const int32_t* channels, int32_t n, const double* f, const int32_t* up,
                                  double factor, int32_t base, HLLutTrafoCorners& corners)
{
    int32_t s[HLLutTrafo::kFastDims] = {};
    for (int32_t i = 0; i < n; ++i) {
        // Insertion by strictly greater fraction, which orders ties as the exchange sort does.
        int32_t j = i;
        const int32_t c = channels[i];
        while (j > 0 && f[c] > f[s[j - 1]]) {
            s[j] = s[j - 1];
            --j;
        }
        s[j] = c;
    }
    int32_t offset = base;
    corners.offsets[corners.count] = offset;
    corners.weights[corners.count++] = factor * (1 - f[s[0]]);
    for (int32_t k = 0; k < n; ++k) {
        offset += up[s[k]];
        const double w = factor * (k + 1 < n ? f[s[k]] - f[s[k + 1]] : f[s[k]]);
        if (w == 0)
            continue;
        corners.offsets[corners.count] = offset;
        corners.weights[corners.count++] = w;
    }
}

// out[k * step] = sum of the corner weights times the corner nodes' output k.
template <typename Node>
inline void HLLutTrafoSum(const Node* nodes, double scale, int32_t d, int64_t cell,
                          const HLLutTrafoCorners& corners, double* out, int32_t step)
{
    const Node* x = nodes + cell * d;
    for (int32_t k = 0; k < d; ++k)
        out[k * step] = corners.weights[0] * (scale * x[corners.offsets[0] * static_cast<int64_t>(d) + k]);
    for (int32_t c = 1; c < corners.count; ++c) {
        const double w = corners.weights[c];
        const Node* y = x + corners.offsets[c] * static_cast<int64_t>(d);
        for (int32_t k = 0; k < d; ++k)
            out[k * step] += w * (scale * y[k]);
    }
}

// The corners of a cell of three or four inputs.
struct HLLutTrafoSmallCorners
{
    int32_t count = 0;
    int32_t offsets[16];
    double weights[16];
};

// Spreads the corners of a simplex in the plane of the first three inputs over the two planes of
// the fourth input k: weights times 1 - k below (the first corner always kept), times k above.
template <typename Plane, typename Corners>
inline void HLLutTrafoSplitPlane(const Plane& plane, double k, int32_t upK, Corners& corners)
{
    for (int32_t c = 0; c < plane.count; ++c) {
        const double w = (1 - k) * plane.weights[c];
        if (w != 0 || c == 0) {
            corners.offsets[corners.count] = plane.offsets[c];
            corners.weights[corners.count++] = w;
        }
    }
    for (int32_t c = 0; c < plane.count; ++c) {
        const double w = k * plane.weights[c];
        if (w != 0) {
            corners.offsets[corners.count] = plane.offsets[c] + upK;
            corners.weights[corners.count++] = w;
        }
    }
}

// The simplex walk of M channels (see HLLutTrafoSimplexWalk), unrolled for a fixed count.
template <int M>
inline void HLLutTrafoWalkFixed(const int32_t* channels, const double* f, const int32_t* up,
                                HLLutTrafoSmallCorners& corners)
{
    int32_t s[M];
    for (int32_t i = 0; i < M; ++i) {
        int32_t j = i;
        const int32_t c = channels[i];
        while (j > 0 && f[c] > f[s[j - 1]]) {
            s[j] = s[j - 1];
            --j;
        }
        s[j] = c;
    }
    int32_t offset = 0;
    corners.offsets[0] = 0;
    corners.weights[0] = 1 - f[s[0]];
    corners.count = 1;
    for (int32_t k = 0; k < M; ++k) {
        offset += up[s[k]];
        const double w = k + 1 < M ? f[s[k]] - f[s[k + 1]] : f[s[k]];
        if (w == 0)
            continue;
        corners.offsets[corners.count] = offset;
        corners.weights[corners.count++] = w;
    }
}

// The weighted corner sum with the outputs in registers; D is the output count (0: d at run
// time, at most 8).
template <int D, typename Node>
inline void HLLutTrafoSumFixed(const Node* nodes, double scale, int32_t d, int64_t cell,
                               const HLLutTrafoSmallCorners& corners, double* out, int32_t step)
{
    constexpr bool kWords = !std::is_same_v<Node, double>;
    const int32_t width = D > 0 ? D : d;
    const Node* x = nodes + cell * width;
    double acc[D > 0 ? D : 8];
    const Node* y = x + static_cast<int64_t>(corners.offsets[0]) * width;
    const double w0 = corners.weights[0];
    for (int32_t k = 0; k < width; ++k)
        acc[k] = kWords ? w0 * (scale * y[k]) : w0 * static_cast<double>(y[k]);
    for (int32_t c = 1; c < corners.count; ++c) {
        const double w = corners.weights[c];
        y = x + static_cast<int64_t>(corners.offsets[c]) * width;
        for (int32_t k = 0; k < width; ++k)
            acc[k] += kWords ? w * (scale * y[k]) : w * static_cast<double>(y[k]);
    }
    for (int32_t k = 0; k < width; ++k)
        out[k * step] = acc[k];
}

template <typename Node>
inline void HLLutTrafoSumSmall(const Node* nodes, double scale, int32_t d, int64_t cell,
                               const HLLutTrafoSmallCorners& corners, double* out, int32_t step)
{
    if (d == 3)
        HLLutTrafoSumFixed<3>(nodes, scale, d, cell, corners, out, step);
    else if (d == 4)
        HLLutTrafoSumFixed<4>(nodes, scale, d, cell, corners, out, step);
    else
        HLLutTrafoSumFixed<0>(nodes, scale, d, cell, corners, out, step);
}

// The largest of N fractions (which are never NaN).
template <int N>
inline double HLLutTrafoLargest(const double* f)
{
    double m = f[0];
    for (int32_t i = 1; i < N; ++i)
        m = f[i] > m ? f[i] : m;
    return m;
}

// The cell and corners of a table of N inputs (3 or 4) whose channels all have two points or
// more; the weights are those of the engine's own weight modes (or of the weight object for the
// others). False when a corner is outside the nodes or not stored yet.
template <int N>
bool HLLutTrafoEvaluateFixed(const int32_t* g, const double* v, HLHyperSquareWeights* weights, bool plain,
                             const double* values, const uint16_t* words, const uint8_t* flags, double scale,
                             int32_t d, int32_t nodes, double* out, int32_t step)
{
    int32_t up[N];
    int64_t count = 1;
    for (int32_t i = N - 1; i >= 0; --i) {
        up[i] = static_cast<int32_t>(count);
        count *= g[i];
    }
    if (count != nodes)
        return false;
    double f[N];
    int64_t cell = 0;
    for (int32_t i = 0; i < N; ++i)
        PlaceInChannel(g[i], v[i], cell, f[i]);
    // The cell's nodes are fetched from memory while the weights are worked out: a table of
    // doubles is larger than the caches, and waiting for its nodes is most of a lookup's time.
    int64_t highest = 0;
    for (int32_t i = 0; i < N; ++i)
        highest += up[i];
    if (cell >= 0 && cell + highest < nodes) {
        const char* base = values ? reinterpret_cast<const char*>(values + cell * d)
                                  : reinterpret_cast<const char*>(words + cell * d);
        const int64_t size = (values ? sizeof(double) : sizeof(uint16_t)) * static_cast<int64_t>(d);
        int32_t offsets[1 << N];
        offsets[0] = 0;
        for (int32_t c = 1; c < (1 << N); ++c)
            offsets[c] = offsets[c & (c - 1)] + up[N - 1 - __builtin_ctz(static_cast<uint32_t>(c))];
        for (int32_t c = 0; c < (1 << N); ++c) {
            __builtin_prefetch(base + offsets[c] * size);
            __builtin_prefetch(base + offsets[c] * size + size - 1);
        }
    }

    HLLutTrafoSmallCorners corners;
    const int32_t mode = weights->GetWeightMode();
    static constexpr int32_t kChannels[4] = {0, 1, 2, 3};
    if (plain && (mode == HLHyperSquareWeights::kSimplex || (mode == HLHyperSquareWeights::kSimplexBlack && N == 3))) {
        HLLutTrafoWalkFixed<N>(kChannels, f, up, corners);
    } else if (plain && mode == HLHyperSquareWeights::kSimplexBlack) {
        // Four inputs: the simplex over the first three in each plane of the fourth, its weights
        // times 1 - k and k as the weight array forms them.
        HLLutTrafoSmallCorners plane;
        HLLutTrafoWalkFixed<3>(kChannels, f, up, plane);
        HLLutTrafoSplitPlane(plane, f[3], up[3], corners);
    } else if (plain && mode == HLHyperSquareWeights::kDiagonal && !(HLLutTrafoLargest<N>(f) > 0)) {
        // A cell's lowest corner exactly: the diagonal weights fall back to the simplex ones.
        HLLutTrafoWalkFixed<N>(kChannels, f, up, corners);
    } else {
        double w[1 << N];
        if (plain && (mode == HLHyperSquareWeights::kMultilinear || mode == HLHyperSquareWeights::kDiagonal)) {
            // The multilinear weights, formed as the weight array forms them; the diagonal ones
            // are those of the fractions over their largest, scaled back along the diagonal.
            double t[N];
            double m = 1;
            if (mode == HLHyperSquareWeights::kDiagonal) {
                m = HLLutTrafoLargest<N>(f);
                for (int32_t i = 0; i < N; ++i)
                    t[i] = f[i] / m;
            } else {
                for (int32_t i = 0; i < N; ++i)
                    t[i] = f[i];
            }
            w[0] = 1 - t[N - 1];
            w[1] = t[N - 1];
            int32_t b = 2;
            for (int32_t k = N - 2; k >= 0; --k, b *= 2) {
                const double x = t[k];
                for (int32_t i = 0; i < b; ++i) {
                    w[b + i] = w[i] * x;
                    w[i] -= w[b + i];
                }
            }
            if (mode == HLHyperSquareWeights::kDiagonal) {
                for (int32_t c = 0; c < (1 << N); ++c)
                    w[c] *= m;
                w[0] = 1 - m;
            }
        } else if (plain && mode == HLHyperSquareWeights::kPyramid && N == 3) {
            PyramidCubeWeights(f[0], f[1], f[2], w);
        } else {
            weights->ComputeCornerWeights(f, N, w);
        }
        // Which corners have no weight depends on the input (the diagonal and pyramid modes
        // leave some out), so they are dropped without a branch that would be mispredicted.
        int32_t offsets[1 << N];
        offsets[0] = 0;
        corners.offsets[0] = 0;
        corners.weights[0] = w[0];
        corners.count = 1;
        for (int32_t c = 1; c < (1 << N); ++c) {
            const int32_t low = __builtin_ctz(static_cast<uint32_t>(c));
            offsets[c] = offsets[c & (c - 1)] + up[N - 1 - low];
            corners.offsets[corners.count] = offsets[c];
            corners.weights[corners.count] = w[c];
            corners.count += w[c] != 0;
        }
    }
    // The highest corner of the cell bounds every other.
    if (cell < 0 || cell + corners.offsets[corners.count - 1] >= nodes)
        for (int32_t c = 0; c < corners.count; ++c)
            if (cell + corners.offsets[c] >= nodes || cell + corners.offsets[c] < 0)
                return false;
    if (flags)
        for (int32_t c = 0; c < corners.count; ++c)
            if (!flags[cell + corners.offsets[c]])
                return false;
    if (values)
        HLLutTrafoSumSmall(values, 1.0, d, cell, corners, out, step);
    else
        HLLutTrafoSumSmall(words, scale, d, cell, corners, out, step);
    return true;
}

}  // namespace

// ---- look-up table base -----------------------------------------------------------------------

HLLutTrafo::HLLutTrafo(int32_t weightMode) : HLHyperSquareTrafo(weightMode) {}

void HLLutTrafo::SetInputRange(const HLVector& minimum, const HLVector& maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
}

int32_t HLLutTrafo::GetGridSize(int32_t channel) const
{
    return gridSizes_.GetAt(channel);
}

void HLLutTrafo::SetGridSizeArray(const HLArray<int32_t>& sizes)
{
    gridSizes_ = sizes;
}

void HLLutTrafo::SetGridSizes(int32_t channels, int32_t countOrQuality)
{
    const int32_t points = HLLinkGridPoints(channels, countOrQuality);
    gridSizes_.SetCount(channels);
    if (channels > 0)
        gridSizes_.Fill(points);
}

int32_t HLLutTrafo::GetNodeCount() const
{
    const int32_t n = gridSizes_.GetCount();
    if (n < 1)
        return 0;
    int64_t product = 1;
    for (int32_t i = 0; i < n; ++i) {
        product *= gridSizes_.GetAt(i);
        if (product > std::numeric_limits<int32_t>::max() || product < std::numeric_limits<int32_t>::min())
            HLRaise(MemFullErr, nullptr, kHLLutTrafoInterpolationSource, 1398);
    }
    return static_cast<int32_t>(product);
}

int32_t HLLutTrafo::GetNodeIndex(int32_t corner, int32_t cell)
{
    const int32_t n = gridSizes_.GetCount();
    if (n < 1)
        return cell;
    const int32_t* g = gridSizes_.GetConstData();
    int32_t d = 0;
    for (int32_t i = 0; i < n; ++i)
        d = d * g[i] + ((corner >> (n - 1 - i)) & 1);
    return cell + d;
}

void HLLutTrafo::GetNodePositionByIndex(HLVector& out, int32_t node)
{
    const int32_t n = gridSizes_.GetCount();
    if (out.GetDim() != n)
        out.SetDim(n);
    if (n < 1)
        return;
    out.Detach();
    double* o = out.GetData();
    const int32_t* g = gridSizes_.GetConstData();
    int64_t rest = node;
    for (int32_t i = n - 1; i >= 0; --i) {
        if (g[i] > 1) {
            o[i] = static_cast<double>(rest % g[i]) / (g[i] - 1);
            rest /= g[i];
        } else {
            o[i] = 0;
        }
    }
    if (minimum_.GetDim() == n && maximum_.GetDim() == n) {
        const double* lo = minimum_.GetData();
        const double* hi = maximum_.GetData();
        for (int32_t i = 0; i < n; ++i)
            o[i] = lo[i] + o[i] * (hi[i] - lo[i]);
        out.SetColorType(minimum_.GetColorType());
    }
}

void HLLutTrafo::SetNodeByIndex(int32_t node, const HLVector& value)
{
    HLRaise(UndefProc, nullptr, kHLLutTrafoInterpolationSource, 1389);
}

void HLLutTrafo::GetNodePosition(HLVector& out, int32_t corner, int32_t cell)
{
    GetNodePositionByIndex(out, GetNodeIndex(corner, cell));
}

void HLLutTrafo::GetNode(HLVector& out, int32_t corner, int32_t cell)
{
    GetNodeByIndex(out, GetNodeIndex(corner, cell));
}

void HLLutTrafo::SetNode(int32_t corner, const HLVector& value, int32_t cell)
{
    SetNodeByIndex(GetNodeIndex(corner, cell), value);
}

void HLLutTrafo::ComputeWeights(HLVector& weights, const HLVector& in, int32_t& cell)
{
    const int32_t n = in.GetDim();
    HLVector p = in;
    if (minimum_.GetDim() == n && maximum_.GetDim() == n)
        p = ElementQuotientChecked(in - minimum_, maximum_ - minimum_);
    HLVector f(n, 0);
    double* fraction = f.GetData();
    const double* v = p.GetData();
    int64_t index = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t g = gridSizes_.GetAt(i);
        if (g <= 1)
            continue;
        PlaceInChannel(g, v[i], index, fraction[i]);
    }
    cell = static_cast<int32_t>(index);
    weights = weights_.Get()->DoTrafo(f);
}

bool HLLutTrafo::LocateFast(const HLVector& in, int32_t& cell, double* weights, int32_t* offsets,
                            int32_t& corners, int64_t& nodes)
{
    const int32_t n = in.GetDim();
    if (n < 1 || n > kFastDims || gridSizes_.GetCount() != n)
        return false;
    const int32_t* g = gridSizes_.GetConstData();
    double scaled[kFastDims];
    const double* v = in.GetData();
    if (minimum_.GetDim() == n && maximum_.GetDim() == n) {
        const double* lo = minimum_.GetData();
        const double* hi = maximum_.GetData();
        for (int32_t i = 0; i < n; ++i) {
            if (hi[i] == lo[i]) {
                // The vector quotient raises the engine's error for a zero range.
                ElementQuotientChecked(in - minimum_, maximum_ - minimum_);
            }
            scaled[i] = (v[i] - lo[i]) / (hi[i] - lo[i]);
        }
        v = scaled;
    }
    double f[kFastDims];
    int64_t stride[kFastDims];
    int64_t index = 0;
    int64_t count = 1;
    for (int32_t i = n - 1; i >= 0; --i) {
        stride[i] = count;
        count *= g[i];
    }
    if (count > std::numeric_limits<int32_t>::max() || count < 1)
        return false;
    for (int32_t i = 0; i < n; ++i) {
        f[i] = 0;
        if (g[i] > 1)
            PlaceInChannel(g[i], v[i], index, f[i]);
    }
    cell = static_cast<int32_t>(index);
    nodes = count;
    corners = 1 << n;
    weights_.Get()->ComputeCornerWeights(f, n, weights);
    // Each corner adds the stride of every coordinate at its upper end.
    offsets[0] = 0;
    for (int32_t c = 1; c < corners; ++c) {
        const int32_t low = __builtin_ctz(static_cast<uint32_t>(c));
        offsets[c] = offsets[c & (c - 1)] + static_cast<int32_t>(stride[n - 1 - low]);
    }
    return true;
}

bool HLLutTrafo::GetNodeBlock(NodeBlock& block)
{
    return false;
}

bool HLLutTrafo::EvaluateBlock(const NodeBlock& block, const HLVector& in, double* out, int32_t step)
{
    const int32_t n = in.GetDim();
    if (n < 1 || n > kFastDims || gridSizes_.GetCount() != n || block.outputs < 1)
        return false;
    const int32_t* g = gridSizes_.GetConstData();
    double scaled[kFastDims];
    const double* v = in.GetData();
    if (minimum_.GetDim() == n && maximum_.GetDim() == n) {
        const double* lo = minimum_.GetData();
        const double* hi = maximum_.GetData();
        for (int32_t i = 0; i < n; ++i) {
            if (hi[i] == lo[i])
                return false;  // the general road raises the error of a zero range
            scaled[i] = (v[i] - lo[i]) / (hi[i] - lo[i]);
        }
        v = scaled;
    }
    HLHyperSquareWeights* weights = weights_.Get();
    // Only the engine's own weights are known to the walks; any other weight object computes
    // its weights itself.
    const bool plain = typeid(*weights) == typeid(HLHyperSquareWeights);
    if ((n == 3 || n == 4) && block.outputs <= 8 && (block.values || block.words)) {
        bool everyChannelSplits = true;
        for (int32_t i = 0; i < n; ++i)
            everyChannelSplits = everyChannelSplits && g[i] > 1;
        if (everyChannelSplits)
            return n == 3 ? HLLutTrafoEvaluateFixed<3>(g, v, weights, plain, block.values, block.words, block.flags,
                                                       block.scale, block.outputs, block.nodes, out, step)
                          : HLLutTrafoEvaluateFixed<4>(g, v, weights, plain, block.values, block.words, block.flags,
                                                       block.scale, block.outputs, block.nodes, out, step);
    }
    // Strides and cell as the general road finds them, in nodes.
    double f[kFastDims];
    int32_t up[kFastDims];
    int64_t count = 1;
    for (int32_t i = n - 1; i >= 0; --i) {
        up[i] = static_cast<int32_t>(count);
        count *= g[i];
        if (count > std::numeric_limits<int32_t>::max() || count < 1)
            return false;
    }
    if (count != block.nodes)
        return false;
    int64_t cell = 0;
    for (int32_t i = 0; i < n; ++i) {
        f[i] = 0;
        if (g[i] > 1)
            PlaceInChannel(g[i], v[i], cell, f[i]);
    }

    HLLutTrafoCorners corners;
    const int32_t mode = weights->GetWeightMode();
    static constexpr int32_t kAll[kFastDims] = {0, 1, 2, 3, 4, 5, 6, 7};
    if (plain && (mode == HLHyperSquareWeights::kSimplex || (mode == HLHyperSquareWeights::kSimplexBlack && n <= 3))) {
        HLLutTrafoSimplexWalk(kAll, n, f, up, 1.0, 0, corners);
    } else if (plain && mode == HLHyperSquareWeights::kSimplexBlack) {
        // The simplex over every channel but the fourth, once in each of the fourth's planes.
        int32_t others[kFastDims];
        for (int32_t i = 0, j = 0; i < n; ++i)
            if (i != 3)
                others[j++] = i;
        // The products are formed as the weight array forms them: k and 1 - k times the
        // simplex weight of the plane.
        HLLutTrafoCorners plane;
        HLLutTrafoSimplexWalk(others, n - 1, f, up, 1.0, 0, plane);
        HLLutTrafoSplitPlane(plane, f[3], up[3], corners);
    } else {
        double w[kMaxCorners];
        int32_t offsets[kMaxCorners];
        weights->ComputeCornerWeights(f, n, w);
        offsets[0] = 0;
        corners.offsets[0] = 0;
        corners.weights[0] = w[0];
        corners.count = 1;
        // Each corner adds the stride of every coordinate at its upper end.
        for (int32_t c = 1; c < (1 << n); ++c) {
            const int32_t low = __builtin_ctz(static_cast<uint32_t>(c));
            offsets[c] = offsets[c & (c - 1)] + up[n - 1 - low];
            if (w[c] == 0)
                continue;
            corners.offsets[corners.count] = offsets[c];
            corners.weights[corners.count++] = w[c];
        }
    }
    for (int32_t c = 0; c < corners.count; ++c) {
        const int64_t node = cell + corners.offsets[c];
        if (node < 0 || node >= block.nodes || (block.flags && !block.flags[node]))
            return false;
    }
    if (block.values)
        HLLutTrafoSum(block.values, 1.0, block.outputs, cell, corners, out, step);
    else if (block.words)
        HLLutTrafoSum(block.words, block.scale, block.outputs, cell, corners, out, step);
    else
        return false;
    return true;
}

HLVector HLLutTrafo::DoTrafo(const HLVector& in)
{
    NodeBlock block;
    if (GetNodeBlock(block)) {
        HLVector out(block.outputs, block.type, HLVector::Uninitialized{});
        if (EvaluateBlock(block, in, out.GetData(), 1))
            return out;
    }
    double w[kMaxCorners];
    int32_t offsets[kMaxCorners];
    int32_t cell, corners;
    int64_t nodes;
    if (!LocateFast(in, cell, w, offsets, corners, nodes))
        return HLWeightInterpolation::DoTrafo(in);
    HLVector node;
    GetNodeByIndex(node, cell);
    const int32_t d = node.GetDim();
    HLVector out(d, node.GetColorType(), HLVector::Uninitialized{});
    double* o = out.GetData();
    const double* x = node.GetData();
    for (int32_t k = 0; k < d; ++k)
        o[k] = w[0] * x[k];
    for (int32_t c = 1; c < corners; ++c) {
        const double wc = w[c];
        if (wc == 0)
            continue;
        GetNodeByIndex(node, cell + offsets[c]);
        if (node.GetDim() != d) {
            out += node * wc;  // raises the vectors' dimension error
            continue;
        }
        x = node.GetData();
        for (int32_t k = 0; k < d; ++k)
            o[k] += wc * x[k];
    }
    return out;
}

// ---- training ---------------------------------------------------------------------------------

void HLLutTrafo::ClearCollections()
{
    collectCount_ = 0;
    collectNodes_.RemoveAll();
    collectRates_ = HLVector();
    collectCorrections_ = HLMatrix();
}

void HLLutTrafo::Train(const HLMatrix& in, const HLMatrix& wanted, int32_t flags)
{
    if (in.GetWidth() <= 0)
        return;
    const bool collect = (flags & kTrainCollect) != 0;
    if (collect)
        ClearCollections();
    HLHyperSquareTrafo::Train(in, wanted, flags);
    if (collect) {
        ApplyTraining();
        ClearCollections();
    }
}

void HLLutTrafo::AddToNode(int32_t corner, double rate, const HLVector& delta, int32_t cell)
{
    if (trainingFlags_ & kTrainCollectAll) {
        const int32_t node = GetNodeIndex(corner, cell);
        const int32_t size = collectNodes_.GetCount();
        if (collectCount_ >= size) {
            const int32_t m = std::max(GetNodeCount() + 2 * collectCount_, collectCount_ + 1);
            collectNodes_.SetCount(m);
            for (int32_t i = size; i < m; ++i)
                collectNodes_.ElementAt(i) = -1;
            collectRates_.SetDim(m);
            collectCorrections_.SetSize(delta.GetDim(), m);
            collectCorrections_.SetColorType(delta.GetColorType());
        }
        collectNodes_.ElementAt(collectCount_) = node;
        collectRates_[collectCount_] = rate;
        collectCorrections_.SetCol(collectCount_, delta);
        ++collectCount_;
        return;
    }
    if (trainingFlags_ & (kTrainCollectMean | kTrainCollectWeighted)) {
        const int32_t node = GetNodeIndex(corner, cell);
        if (node >= collectCount_) {
            collectCount_ = GetNodeCount();
            collectRates_ = HLVector(collectCount_, 0);
            collectCorrections_ = HLMatrix(delta.GetDim(), collectCount_, delta.GetColorType());
            collectCorrections_.Fill(0);
        }
        const int32_t h = collectCorrections_.GetHeight();
        if (delta.GetDim() != h)
            HLRaise(DimMismatch, nullptr, kHLLutTrafoInterpolationSource, 1420);
        const bool weighted = (trainingFlags_ & kTrainCollectWeighted) != 0;
        const double factor = weighted ? rate : 1.0;
        collectCorrections_.GetRef(0, node);  // checks the node and detaches
        const double* x = delta.GetData();
        for (int32_t r = 0; r < h; ++r)
            *collectCorrections_.GetUncheckedPtr(r, node) += factor * x[r];
        collectRates_[node] += factor;
        return;
    }
    HLHyperSquareTrafo::AddToNode(corner, rate, delta, cell);
}

void HLLutTrafo::ApplyTraining()
{
    if (trainingFlags_ & kTrainCollectAll) {
        // Group the entries by node, each group in entry order, the groups in the order of their
        // first entry.
        const int32_t count = collectCount_;
        std::vector<int32_t> order;
        order.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            if (collectNodes_.GetAt(i) != -1)
                order.push_back(i);
        std::stable_sort(order.begin(), order.end(), [this](int32_t a, int32_t b) {
            return collectNodes_.GetAt(a) < collectNodes_.GetAt(b);
        });
        std::vector<std::pair<int32_t, size_t>> groups;  // first entry, start in order
        for (size_t k = 0; k < order.size(); ++k)
            if (k == 0 || collectNodes_.GetAt(order[k]) != collectNodes_.GetAt(order[k - 1]))
                groups.emplace_back(order[k], k);
        std::vector<size_t> ends(groups.size());
        for (size_t g = 0; g < groups.size(); ++g)
            ends[g] = g + 1 < groups.size() ? groups[g + 1].second : order.size();
        std::vector<size_t> byFirst(groups.size());
        for (size_t g = 0; g < groups.size(); ++g)
            byFirst[g] = g;
        std::sort(byFirst.begin(), byFirst.end(),
                  [&groups](size_t a, size_t b) { return groups[a].first < groups[b].first; });

        const int32_t h = collectCorrections_.GetHeight();
        for (size_t g : byFirst) {
            const size_t start = groups[g].second;
            const int32_t k = static_cast<int32_t>(ends[g] - start);
            const int32_t node = collectNodes_.GetAt(groups[g].first);
            HLMatrix gathered(h, k, collectCorrections_.GetColorType());
            for (int32_t j = 0; j < k; ++j) {
                const int32_t entry = order[start + static_cast<size_t>(j)];
                for (int32_t r = 0; r < h; ++r)
                    *gathered.GetUncheckedPtr(r, j) = collectCorrections_.GetUnchecked(r, entry);
                collectNodes_.ElementAt(entry) = -1;
            }
            HLVector value;
            GetNodeByIndex(value, node);
            value += RobustCentre(gathered);
            SetNodeByIndex(node, value);
        }
        return;
    }
    if (trainingFlags_ & (kTrainCollectMean | kTrainCollectWeighted)) {
        const int32_t count = std::min(collectCount_, collectRates_.GetDim());
        for (int32_t i = 0; i < count; ++i) {
            const double rate = collectRates_.GetUnchecked(i);
            if (!(rate > 0))
                continue;
            HLVector value;
            GetNodeByIndex(value, i);
            value += collectCorrections_.GetCol(i) / rate;
            SetNodeByIndex(i, value);
        }
    }
}

// ---- table sampled from a transform -----------------------------------------------------------

HLTrafoLutTrafo::HLTrafoLutTrafo(int32_t weightMode) : HLLutTrafo(weightMode) {}

HLTrafoLutTrafo::HLTrafoLutTrafo(const HLTrafoLutTrafo& other)
    : HLLutTrafo(other), srcType_(other.srcType_), dstType_(other.dstType_), srcDim_(other.srcDim_),
      dstDim_(other.dstDim_), mode_(other.mode_), source_(other.source_), grid_(other.grid_)
{
    grid_.SetData(nullptr, 0);
    CopyStorage(other);
}

HLTrafoLutTrafo& HLTrafoLutTrafo::operator=(const HLTrafoLutTrafo& other)
{
    if (this == &other)
        return *this;
    HLLutTrafo::operator=(other);
    srcType_ = other.srcType_;
    dstType_ = other.dstType_;
    srcDim_ = other.srcDim_;
    dstDim_ = other.dstDim_;
    mode_ = other.mode_;
    source_ = other.source_;
    FreeStorage();
    grid_ = other.grid_;
    grid_.SetData(nullptr, 0);
    CopyStorage(other);
    return *this;
}

HLTrafoLutTrafo::~HLTrafoLutTrafo()
{
    FreeStorage();
}

void HLTrafoLutTrafo::FreeStorage()
{
    std::free(values_);
    std::free(flags_);
    values_ = nullptr;
    flags_ = nullptr;
    nodeCount_ = 0;
    grid_.SetData(nullptr, 0);
}

void HLTrafoLutTrafo::CopyStorage(const HLTrafoLutTrafo& other)
{
    const size_t n = static_cast<size_t>(other.nodeCount_);
    const size_t values = n * static_cast<size_t>(std::max(other.dstDim_, 0));
    if (other.values_) {
        values_ = static_cast<double*>(std::malloc(std::max<size_t>(values, 1) * sizeof(double)));
        if (!values_)
            HLRaise(MemFullErr, nullptr, kHLLutTrafoInterpolationSource, 2231);
        std::memcpy(values_, other.values_, values * sizeof(double));
    }
    if (other.flags_) {
        flags_ = static_cast<uint8_t*>(std::malloc(std::max<size_t>(n, 1)));
        if (!flags_) {
            FreeStorage();
            HLRaise(MemFullErr, nullptr, kHLLutTrafoInterpolationSource, 2220);
        }
        std::memcpy(flags_, other.flags_, n);
    }
    nodeCount_ = other.nodeCount_;
    if (values_)
        grid_.SetData(values_, values * sizeof(double));
}

void HLTrafoLutTrafo::Init(int32_t srcDim, int32_t dstDim, HLColorType srcType, HLColorType dstType,
                           const HLArray<int32_t>& gridSizes, int32_t mode)
{
    Configure(srcDim, dstDim, srcType, dstType, gridSizes, mode);
}

void HLTrafoLutTrafo::Configure(int32_t srcDim, int32_t dstDim, HLColorType srcType, HLColorType dstType,
                                const HLArray<int32_t>& gridSizes, int32_t mode)
{
    mode_ = mode;
    source_.Release();
    srcDim_ = srcDim;
    dstDim_ = dstDim;
    srcType_ = srcType;
    dstType_ = dstType;
    grid_.SetInputChannels(srcDim);
    grid_.SetOutputChannels(dstDim);
    grid_.SetElementType(HLCLUT::kDoubles);
    grid_.SetGridSizes(gridSizes);
    SetGridSizeArray(gridSizes);
    FreeStorage();
    if (mode == kDirect)
        return;
    if (mode != kLazy && mode != kFilled)
        HLRaise(ArgErr, nullptr, kHLLutTrafoInterpolationSource, 2241);

    // Grid sizes can come from options: a node count or block size beyond what the numbers
    // can hold is refused before anything is allocated.
    const int32_t memLine = mode == kLazy ? 2220 : 2231;
    const int32_t channels = gridSizes.GetCount();
    int64_t nodes = channels > 0 ? 1 : 0;
    for (int32_t i = 0; i < channels; ++i) {
        nodes *= std::max(gridSizes.GetAt(i), 0);
        if (nodes > std::numeric_limits<int32_t>::max())
            HLRaise(MemFullErr, nullptr, kHLLutTrafoInterpolationSource, memLine);
    }
    const int64_t width = std::max(dstDim, 0);
    if (width > 0 && nodes > static_cast<int64_t>(std::numeric_limits<size_t>::max() / sizeof(double)) / width)
        HLRaise(MemFullErr, nullptr, kHLLutTrafoInterpolationSource, memLine);
    const size_t values = static_cast<size_t>(nodes * width);
    values_ = static_cast<double*>(std::calloc(std::max<size_t>(values, 1), sizeof(double)));
    if (!values_)
        HLRaise(MemFullErr, nullptr, kHLLutTrafoInterpolationSource, memLine);
    if (mode == kLazy) {
        flags_ = static_cast<uint8_t*>(std::calloc(std::max<int64_t>(nodes, 1), 1));
        if (!flags_) {
            FreeStorage();
            HLRaise(MemFullErr, nullptr, kHLLutTrafoInterpolationSource, memLine);
        }
    }
    nodeCount_ = static_cast<int32_t>(nodes);
    grid_.SetData(values_, values * sizeof(double));
}

void HLTrafoLutTrafo::SetTrafo(HLTrafo* trafo, const HLArray<int32_t>& gridSizes, int32_t mode)
{
    if (!trafo)
        HLRaise(ArgErr, nullptr, kHLLutTrafoInterpolationSource, 2248);
    // Held across Init, which releases the current source: it may be this very transform.
    HLObjectPtr<HLTrafo> hold(trafo);
    const int32_t srcDim = trafo->GetSrcDim();
    Init(srcDim, trafo->GetDstDim(0), trafo->GetSrcType(), trafo->GetDstType(0), gridSizes, mode);
    source_.Set(trafo);
    if (mode_ != kFilled)
        return;
    HLVector node;
    for (int32_t i = 0; i < nodeCount_; ++i) {
        ComputeNode(node, i);
        SetNodeByIndex(i, node);
    }
    source_.Release();
}

HLCLUT& HLTrafoLutTrafo::GetCLUT()
{
    return grid_;
}

void HLTrafoLutTrafo::ComputeNode(HLVector& out, int32_t node)
{
    HLTrafo* source = source_.Get();
    out = HLVector(srcDim_, srcType_);
    GetNodePositionByIndex(out, node);
    out = source->DoTrafo(out);
}

void HLTrafoLutTrafo::CheckNode(int32_t node, int32_t line) const
{
    if (node < 0 || node >= nodeCount_)
        HLRaise(IndexError, nullptr, HLCLUT::kSource, line);
}

void HLTrafoLutTrafo::ReadStored(HLVector& out, int32_t node) const
{
    out = HLVector(dstDim_, dstType_, values_ + static_cast<int64_t>(node) * dstDim_);
}

void HLTrafoLutTrafo::GetNodeByIndex(HLVector& out, int32_t node)
{
    switch (mode_) {
    case kLazy:
        CheckNode(node, 153);
        if (flags_[node]) {
            ReadStored(out, node);
            return;
        }
        ComputeNode(out, node);
        SetNodeByIndex(node, out);
        return;
    case kFilled:
        CheckNode(node, 153);
        ReadStored(out, node);
        return;
    case kDirect:
        ComputeNode(out, node);
        return;
    default:
        HLRaise(ArgErr, nullptr, kHLLutTrafoInterpolationSource, 2304);
    }
}

void HLTrafoLutTrafo::SetNodeByIndex(int32_t node, const HLVector& value)
{
    grid_.SetGridPoint(node, value);
    if (flags_ && node >= 0 && node < nodeCount_)
        flags_[node] = 1;
}

bool HLTrafoLutTrafo::GetNodeBlock(NodeBlock& block)
{
    if (!values_ || (mode_ != kLazy && mode_ != kFilled))
        return false;
    block.values = values_;
    block.flags = mode_ == kLazy ? flags_ : nullptr;
    block.outputs = dstDim_;
    block.nodes = nodeCount_;
    block.type = dstType_;
    return true;
}

HLMatrix HLTrafoLutTrafo::DoTrafoMatrix(const HLMatrix& in, HLProgress* progress)
{
    NodeBlock block;
    const int32_t n = in.GetWidth();
    const int32_t height = in.GetHeight();
    // A subclass may evaluate single colours its own way: then each column goes through DoTrafo.
    if (typeid(*this) != typeid(HLTrafoLutTrafo) || n <= 0 || height < 1 || !GetNodeBlock(block))
        return HLLutTrafo::DoTrafoMatrix(in, progress);
    HLMatrix result(block.outputs, n, block.type);
    result.Detach();
    double* out = result.GetData();
    const double* data = in.GetData();
    HLVector column(height, in.GetColorType(), HLVector::Uninitialized{});
    double* x = column.GetData();
    for (int32_t i = 0; i < n; ++i) {
        if (progress && (i & 4095) == 4095)
            progress->SetProgress(static_cast<double>(i) / static_cast<double>(n - 1));
        for (int32_t r = 0; r < height; ++r)
            x[r] = data[static_cast<int64_t>(r) * n + i];
        if (!EvaluateBlock(block, column, out + i, n)) {
            // A node to compute or an input for the general road: it also checks the result.
            const HLVector value = DoTrafo(column);
            if (value.GetDim() != block.outputs)
                return HLLutTrafo::DoTrafoMatrix(in, progress);
            result.SetCol(i, value);
            out = result.GetData();
        }
    }
    if (progress)
        progress->SetProgress(1.0);
    return result;
}

HLVector HLTrafoLutTrafo::DoTrafo(const HLVector& in)
{
    if (!values_ || (mode_ != kLazy && mode_ != kFilled))
        return HLLutTrafo::DoTrafo(in);
    {
        NodeBlock block;
        GetNodeBlock(block);
        HLVector out(dstDim_, dstType_, HLVector::Uninitialized{});
        if (EvaluateBlock(block, in, out.GetData(), 1))
            return out;
    }
    double w[kMaxCorners];
    int32_t offsets[kMaxCorners];
    int32_t cell, corners;
    int64_t nodes;
    // A grid-size array changed behind the storage's back takes the checked road.
    if (!LocateFast(in, cell, w, offsets, corners, nodes) || nodes != nodeCount_)
        return HLLutTrafo::DoTrafo(in);
    const int32_t d = dstDim_;
    HLVector out(d, dstType_, HLVector::Uninitialized{});
    double* o = out.GetData();
    HLVector computed;
    for (int32_t c = 0; c < corners; ++c) {
        const double wc = w[c];
        // Corner 0 is always read, so a missing node fails even where its weight is 0.
        if (wc == 0 && c > 0)
            continue;
        const int32_t node = cell + offsets[c];
        const double* x = values_ + static_cast<int64_t>(node) * d;
        if (mode_ == kLazy && !flags_[node]) {
            GetNodeByIndex(computed, node);
            if (computed.GetDim() != d) {
                if (c == 0)
                    out = computed * wc;
                else
                    out += computed * wc;  // raises the vectors' dimension error
                continue;
            }
            x = computed.GetData();
        }
        if (c == 0) {
            for (int32_t k = 0; k < d; ++k)
                o[k] = wc * x[k];
        } else {
            for (int32_t k = 0; k < d; ++k)
                o[k] += wc * x[k];
        }
    }
    return out;
}

// ---- grid doubling ----------------------------------------------------------------------------

void HLTrafoLutTrafo::DoubleGrid(double weight, int32_t correctionMode)
{
    HLTrafoLutTrafo old(*this);
    const int32_t n = gridSizes_.GetCount();
    HLArray<int32_t> sizes(n);
    for (int32_t i = 0; i < n; ++i)
        sizes.ElementAt(i) = 2 * gridSizes_.GetAt(i) - 1;
    Configure(srcDim_, dstDim_, srcType_, dstType_, sizes, kFilled);

    const int32_t* g = sizes.GetConstData();
    std::vector<int64_t> stride(static_cast<size_t>(n));
    std::vector<int32_t> p(static_cast<size_t>(n));
    int64_t s = 1;
    for (int32_t i = n - 1; i >= 0; --i) {
        stride[static_cast<size_t>(i)] = s;
        s *= g[i];
    }
    HLVector position, t, o, h, gN, m, f;
    for (int32_t level = 0; level <= n; ++level) {
        for (int32_t b = 0; b < nodeCount_; ++b) {
            int32_t odd = 0;
            int64_t rest = b;
            for (int32_t i = n - 1; i >= 0; --i) {
                p[static_cast<size_t>(i)] = static_cast<int32_t>(rest % g[i]);
                rest /= g[i];
                odd += p[static_cast<size_t>(i)] & 1;
            }
            if (odd != level)
                continue;
            position = HLVector();
            GetNodePositionByIndex(position, b);
            t = old.DoTrafo(position);
            if (level > 0) {
                o = HLVector(t.GetDim(), t.GetColorType());
                int32_t corrected = 0;
                for (int32_t k = 0; k < n; ++k) {
                    const int32_t pk = p[static_cast<size_t>(k)];
                    if (!(pk & 1))
                        continue;
                    const bool below = pk > 2;
                    const bool above = pk + 3 < g[k];
                    const bool apply =
                        (below || above) && (correctionMode == 0 || (correctionMode == 1 && below && above));
                    if (!apply)
                        continue;
                    ++corrected;
                    const int32_t step = static_cast<int32_t>(stride[static_cast<size_t>(k)]);
                    GetNodeByIndex(h, b - step);
                    GetNodeByIndex(gN, b + step);
                    if (below) {
                        GetNodeByIndex(m, b - 3 * step);
                        o += (weight / 16) * (2.0 * h - m - gN);
                    }
                    if (above) {
                        GetNodeByIndex(f, b + 3 * step);
                        o += (weight / 16) * (2.0 * gN - h - f);
                    }
                }
                if (corrected > 0)
                    t += o / corrected;
            }
            SetNodeByIndex(b, t);
        }
    }
}
