#include "HLMath/HLLutTrafo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <typeinfo>
#include <cstdlib>
#include <vector>

#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLParallelTrafo.h"
#include "HLIO/HLProgress.h"
#include "HLTools/HLParallelLoop.h"

namespace {

constexpr const char* kHLLutTrafoInterpolationSource = HLWeightInterpolation::kSource;
constexpr int32_t kMaxCorners = 1 << HLLutTrafo::kFastDims;
// A collecting pass over fewer samples than twice this stays on the calling thread; a shared one
// gives each worker at least half this many.
constexpr int32_t kSharedTrainingSamples = 256;
// Shares per worker of a shared pass or fill: small enough that a worker whose thread starts
// late (waking a sleeping thread takes hundreds of microseconds on some machines) takes fewer
// of them, instead of the loop waiting for its quarter of the work.
constexpr int32_t kSharesPerWorker = 16;
// How many changes ahead a shared pass's sums are fetched.
constexpr size_t kPrefetchAhead = 8;
// A table sampled from another with fewer nodes per worker than this is filled on one thread.
constexpr int32_t kSharedFillNodes = 512;
// The same for a source that is no table, whose nodes cost a conversion each.
constexpr int32_t kSharedFillTrafoNodes = 2;

// The changes the samples of one share of a collecting pass asked for, in their order. Each
// share's vectors sit on cache lines of their own: workers filling neighbouring shares would
// otherwise write one line from several cores at every change.
struct alignas(64) HLLutTrafoShareChanges {
    struct Change {
        int32_t node;
        int32_t dim;
        HLColorType type;
        double rate;
    };
    std::vector<Change> changes;
    std::vector<double> deltas;

    void Record(int32_t node, double rate, const HLVector& delta)
    {
        changes.push_back(Change{node, delta.GetDim(), delta.GetColorType(), rate});
        deltas.insert(deltas.end(), delta.GetData(), delta.GetData() + delta.GetDim());
    }
};

// The share this thread records into while it adapts samples for a collecting pass.
thread_local HLLutTrafoShareChanges* tShareChanges = nullptr;
// The shares of this thread's last collecting pass, kept (emptied) so that the next pass records
// into the memory they have already grown to.
thread_local std::vector<HLLutTrafoShareChanges> tShareRecords;

class HLLutTrafoShareScope
{
public:
    explicit HLLutTrafoShareScope(HLLutTrafoShareChanges& share) { tShareChanges = &share; }
    ~HLLutTrafoShareScope() { tShareChanges = nullptr; }
    HLLutTrafoShareScope(const HLLutTrafoShareScope&) = delete;
    HLLutTrafoShareScope& operator=(const HLLutTrafoShareScope&) = delete;
};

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

// ---- tables of three and four inputs --------------------------------------------------------
// The hottest road of the engine: a fixed number of corners for each weight mode, every corner
// summed (a corner of weight 0 adds nothing), so that no branch follows the input; a branch that
// the input steers is mispredicted for every other colour and costs more than the corner.

enum class HLLutTrafoRoad
{
    kDone,     // evaluated
    kFailed,   // the direct evaluation does not serve (see HLLutTrafo::EvaluateBlock)
    kGeneral,  // a channel of one point: the general direct road takes it
};

// K corners of a cell: node offsets from the cell and weights.
template <int K>
struct HLLutTrafoFixedCorners
{
    int32_t offsets[K];
    double weights[K];
};

// PlaceInChannel for a channel of two points or more, by clamping rather than by cases: the
// input is clamped to [0, 1] (NaN to 0) and the last point belongs to the last cell, which gives
// the same cell and fraction.
inline void HLLutTrafoPlaceFast(int32_t g, double v, int64_t& cell, double& f)
{
    const double low = v > 0 ? v : 0.0;
    const double t = low < 1 ? low : 1.0;
    const double x = t * (g - 1);
    const int32_t whole = std::min(static_cast<int32_t>(x), g - 2);
    cell = cell * g + whole;
    f = x - whole;
}

// The simplex corners of M channels (fractions f, node strides up) into corners 0..M: corner 0,
// then one more channel raised at a time in decreasing order of fraction, ties keeping the
// first channel first (as the weight sort does). Each channel's place is the number of channels
// ahead of it, so the order is found without a branch.
template <int M, typename Corners>
inline void HLLutTrafoSimplexCorners(const double* f, const int32_t* up, Corners& corners)
{
    int32_t place[M] = {};
    for (int32_t i = 0; i < M; ++i)
        for (int32_t j = i + 1; j < M; ++j) {
            const int32_t ahead = f[j] > f[i];
            place[i] += ahead;
            place[j] += 1 - ahead;
        }
    double sorted[M];
    int32_t stride[M];
    for (int32_t i = 0; i < M; ++i) {
        sorted[place[i]] = f[i];
        stride[place[i]] = up[i];
    }
    corners.offsets[0] = 0;
    corners.weights[0] = 1 - sorted[0];
    for (int32_t k = 0; k < M; ++k) {
        corners.offsets[k + 1] = corners.offsets[k] + stride[k];
        corners.weights[k + 1] = k + 1 < M ? sorted[k] - sorted[k + 1] : sorted[k];
    }
}

// The node offsets of the 2^N cube corners in corner order.
template <int N>
inline void HLLutTrafoCubeOffsets(const int32_t* up, int32_t* offsets)
{
    offsets[0] = 0;
    for (int32_t c = 1; c < (1 << N); ++c)
        offsets[c] = offsets[c & (c - 1)] + up[N - 1 - __builtin_ctz(static_cast<uint32_t>(c))];
}

// The diagonal corners as DiagonalWeights forms them: the multilinear weights of the fractions
// over their largest m, times m, and 1 - m at corner 0. The channel j of the largest fraction
// is at 1 after the division, so only corner 0 and the corners with j raised have weight: those
// are the multilinear weights of the other channels (j's factor of exactly 1 changes nothing),
// summed in the same corner order. At the cell's lowest corner (m = 0) this gives corner 0
// alone, as the simplex fallback does.
template <int N, typename Corners>
inline void HLLutTrafoDiagonalCorners(const double* f, const int32_t* up, Corners& corners)
{
    int32_t j = 0;
    double m = f[0];
    for (int32_t i = 1; i < N; ++i) {
        const int32_t larger = f[i] > m;
        j += larger * (i - j);  // arithmetic rather than a choice the compiler may branch on
        m = f[i] > m ? f[i] : m;
    }
    const double over = m > 0 ? m : 1.0;
    double t[N - 1];
    int32_t others[N - 1];
    for (int32_t i = 0; i < N - 1; ++i) {
        const int32_t channel = i + (i >= j);
        t[i] = f[channel] / over;
        others[i] = up[channel];
    }
    double w[1 << (N - 1)];
    int32_t offsets[1 << (N - 1)];
    HyperCubeWeights(t, N - 1, w);
    HLLutTrafoCubeOffsets<N - 1>(others, offsets);
    corners.offsets[0] = 0;
    corners.weights[0] = 1 - m;
    for (int32_t c = 0; c < (1 << (N - 1)); ++c) {
        corners.offsets[c + 1] = offsets[c] + up[j];
        corners.weights[c + 1] = w[c] * m;
    }
}

// The pyramid corners of the first three channels: the four of the base face and the two ends
// of the main diagonal, which share the apex weight.
template <typename Corners>
inline void HLLutTrafoPyramidCorners(const double* f, const int32_t* up, Corners& corners)
{
    int32_t cube[8];
    HLLutTrafoCubeOffsets<3>(up, cube);
    const PyramidCubeFace p = PyramidCubeFaceOf(f[0], f[1], f[2]);
    corners.offsets[0] = 0;
    corners.weights[0] = p.apex / 2;
    corners.offsets[1] = cube[p.base];
    corners.weights[1] = p.face[0];
    corners.offsets[2] = cube[p.base + p.yBit];
    corners.weights[2] = p.face[1];
    corners.offsets[3] = cube[p.base + p.xBit];
    corners.weights[3] = p.face[2];
    corners.offsets[4] = cube[p.base + p.xBit + p.yBit];
    corners.weights[4] = p.face[3];
    corners.offsets[5] = cube[7];
    corners.weights[5] = p.apex / 2;
}

// out[k * step] = the weighted sum of output k over the K corners; D is the output count (0: d
// at run time, at most 8).
template <int K, int D, typename Node>
inline void HLLutTrafoSumCorners(const Node* x, double scale, int32_t d, const HLLutTrafoFixedCorners<K>& corners,
                                 double* out, int32_t step)
{
    constexpr bool kWords = !std::is_same_v<Node, double>;
    const int32_t width = D > 0 ? D : d;
    double acc[D > 0 ? D : 8];
    const Node* y = x + static_cast<int64_t>(corners.offsets[0]) * width;
    const double w0 = corners.weights[0];
    for (int32_t k = 0; k < width; ++k)
        acc[k] = kWords ? w0 * (scale * y[k]) : w0 * static_cast<double>(y[k]);
    for (int32_t c = 1; c < K; ++c) {
        const double w = corners.weights[c];
        y = x + static_cast<int64_t>(corners.offsets[c]) * width;
        for (int32_t k = 0; k < width; ++k)
            acc[k] += kWords ? w * (scale * y[k]) : w * static_cast<double>(y[k]);
    }
    for (int32_t k = 0; k < width; ++k)
        out[k * step] = acc[k];
}

template <int K, typename Node>
inline void HLLutTrafoSumNodes(const Node* x, double scale, int32_t d, const HLLutTrafoFixedCorners<K>& corners,
                               double* out, int32_t step)
{
    if (d == 3)
        HLLutTrafoSumCorners<K, 3>(x, scale, d, corners, out, step);
    else if (d == 4)
        HLLutTrafoSumCorners<K, 4>(x, scale, d, corners, out, step);
    else
        HLLutTrafoSumCorners<K, 0>(x, scale, d, corners, out, step);
}

// The weighted sum of the corners of the cell; failed when a node of the sum (corner 0 or one
// of weight other than 0) is not stored yet.
template <int K>
inline HLLutTrafoRoad HLLutTrafoSumCell(const HLLutNodeBlock& nodes, int64_t cell,
                                        const HLLutTrafoFixedCorners<K>& corners, double* out, int32_t step)
{
    if (nodes.flags) {
        // Mostly every corner is stored; only otherwise do the weights decide which must be.
        const uint8_t* flags = nodes.flags + cell;
        uint32_t every = flags[corners.offsets[0]];
        for (int32_t c = 1; c < K; ++c)
            every &= flags[corners.offsets[c]];
        if (!every) {
            bool stored = flags[corners.offsets[0]] != 0;
            for (int32_t c = 1; c < K; ++c)
                stored &= (corners.weights[c] == 0) | (flags[corners.offsets[c]] != 0);
            if (!stored)
                return HLLutTrafoRoad::kFailed;
        }
    }
    const int64_t start = cell * nodes.outputs;
    if (nodes.values)
        HLLutTrafoSumNodes(nodes.values + start, 1.0, nodes.outputs, corners, out, step);
    else
        HLLutTrafoSumNodes(nodes.words + start, nodes.scale, nodes.outputs, corners, out, step);
    return HLLutTrafoRoad::kDone;
}

// The cell and corners of a table of N inputs (3 or 4) whose channels all have two points or
// more; the weights are those of the engine's own weight modes (or of the weight object for the
// others). Failed when the grid does not match the nodes or a node is not stored yet. Not
// inlined into EvaluateBlock, whose general road needs large stack arrays: the fixed road keeps
// a small frame of its own.
template <int N>
__attribute__((noinline)) HLLutTrafoRoad HLLutTrafoEvaluateFixed(const int32_t* g, const double* v,
                                                                 HLHyperSquareWeights* weights, bool plain,
                                                                 const HLLutNodeBlock& nodes, double* out,
                                                                 int32_t step)
{
    int32_t up[N];
    int64_t count = 1;
    bool split = true;
    for (int32_t i = N - 1; i >= 0; --i) {
        up[i] = static_cast<int32_t>(count);
        count *= g[i];
        split = split && g[i] > 1;
    }
    if (!split)
        return HLLutTrafoRoad::kGeneral;
    if (count != nodes.nodes)
        return HLLutTrafoRoad::kFailed;
    double f[N];
    int64_t cell = 0;
    for (int32_t i = 0; i < N; ++i)
        HLLutTrafoPlaceFast(g[i], v[i], cell, f[i]);
    {
        // The cell's nodes are asked of memory while the weights are worked out: a table of
        // doubles is larger than the caches, and waiting for its nodes is most of a lookup. The
        // two nodes along the last channel lie side by side.
        const char* base = nodes.values ? reinterpret_cast<const char*>(nodes.values + cell * nodes.outputs)
                                        : reinterpret_cast<const char*>(nodes.words + cell * nodes.outputs);
        const int64_t size = (nodes.values ? sizeof(double) : sizeof(uint16_t)) * static_cast<int64_t>(nodes.outputs);
        int32_t pairs[1 << (N - 1)];
        HLLutTrafoCubeOffsets<N - 1>(up, pairs);
        for (int32_t c = 0; c < (1 << (N - 1)); ++c) {
            __builtin_prefetch(base + pairs[c] * size);
            __builtin_prefetch(base + pairs[c] * size + 2 * size - 1);
        }
        if (nodes.flags)
            for (int32_t c = 0; c < (1 << (N - 1)); ++c)
                __builtin_prefetch(nodes.flags + cell + pairs[c]);
    }

    const int32_t mode = plain ? weights->GetWeightMode() : -1;
    if (mode == HLHyperSquareWeights::kSimplex || (mode == HLHyperSquareWeights::kSimplexBlack && N == 3)) {
        HLLutTrafoFixedCorners<N + 1> corners;
        HLLutTrafoSimplexCorners<N>(f, up, corners);
        return HLLutTrafoSumCell(nodes, cell, corners, out, step);
    }
    if constexpr (N == 4) {
        if (mode == HLHyperSquareWeights::kSimplexBlack) {
            // Four inputs: the simplex over the first three in each plane of the fourth, its
            // weights times 1 - k and k as the weight array forms them.
            HLLutTrafoFixedCorners<4> plane;
            HLLutTrafoSimplexCorners<3>(f, up, plane);
            HLLutTrafoFixedCorners<8> corners;
            const double k = f[3];
            for (int32_t c = 0; c < 4; ++c) {
                corners.offsets[c] = plane.offsets[c];
                corners.weights[c] = (1 - k) * plane.weights[c];
                corners.offsets[c + 4] = plane.offsets[c] + up[3];
                corners.weights[c + 4] = k * plane.weights[c];
            }
            return HLLutTrafoSumCell(nodes, cell, corners, out, step);
        }
    }
    if (mode == HLHyperSquareWeights::kDiagonal) {
        HLLutTrafoFixedCorners<1 + (1 << (N - 1))> corners;
        HLLutTrafoDiagonalCorners<N>(f, up, corners);
        return HLLutTrafoSumCell(nodes, cell, corners, out, step);
    }
    if (mode == HLHyperSquareWeights::kPyramid) {
        // The pyramids of the first three inputs, linear over a fourth, as PyramidWeights forms
        // them: each corner's weight times 1 - k and k.
        HLLutTrafoFixedCorners<6> pyramid;
        HLLutTrafoPyramidCorners(f, up, pyramid);
        if (N == 3)
            return HLLutTrafoSumCell(nodes, cell, pyramid, out, step);
        HLLutTrafoFixedCorners<12> corners;
        const double k = f[N - 1];
        for (int32_t c = 0; c < 6; ++c) {
            const double above = pyramid.weights[c] * k;
            corners.offsets[2 * c] = pyramid.offsets[c];
            corners.weights[2 * c] = pyramid.weights[c] - above;
            corners.offsets[2 * c + 1] = pyramid.offsets[c] + up[N - 1];
            corners.weights[2 * c + 1] = above;
        }
        return HLLutTrafoSumCell(nodes, cell, corners, out, step);
    }
    HLLutTrafoFixedCorners<1 << N> corners;
    HLLutTrafoCubeOffsets<N>(up, corners.offsets);
    if (mode == HLHyperSquareWeights::kMultilinear)
        HyperCubeWeights(f, N, corners.weights);
    else
        weights->ComputeCornerWeights(f, N, corners.weights);
    return HLLutTrafoSumCell(nodes, cell, corners, out, step);
}

// The direct evaluation of any input count up to HLLutTrafo::kFastDims (see HLLutTrafo::EvaluateBlock),
// kept out of the fixed roads' way.
__attribute__((noinline)) bool HLLutTrafoEvaluateGeneral(const int32_t* g, int32_t n, const double* v,
                                                         HLHyperSquareWeights* weights, bool plain,
                                                         const HLLutNodeBlock& block, double* out, int32_t step)
{
    // Strides and cell as the general road finds them, in nodes.
    double f[HLLutTrafo::kFastDims];
    int32_t up[HLLutTrafo::kFastDims];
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
    static constexpr int32_t kAll[HLLutTrafo::kFastDims] = {0, 1, 2, 3, 4, 5, 6, 7};
    if (plain && (mode == HLHyperSquareWeights::kSimplex || (mode == HLHyperSquareWeights::kSimplexBlack && n <= 3))) {
        HLLutTrafoSimplexWalk(kAll, n, f, up, 1.0, 0, corners);
    } else if (plain && mode == HLHyperSquareWeights::kSimplexBlack) {
        // The simplex over every channel but the fourth, once in each of the fourth's planes.
        int32_t others[HLLutTrafo::kFastDims];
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


// Node storage of count doubles (at least one) from the C heap, released with std::free,
// starting on a cache line: a node of four doubles then never straddles two lines, and the two
// nodes along the last channel share one line every other cell. Null when the heap is short.
double* HLLutTrafoAllocValues(size_t count)
{
    constexpr size_t kLine = 64;
    const size_t bytes = std::max<size_t>(count, 1) * sizeof(double);
    if (bytes > std::numeric_limits<size_t>::max() - kLine)
        return nullptr;
    return static_cast<double*>(std::aligned_alloc(kLine, (bytes + kLine - 1) / kLine * kLine));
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
        const HLLutTrafoRoad road = n == 3 ? HLLutTrafoEvaluateFixed<3>(g, v, weights, plain, block, out, step)
                                           : HLLutTrafoEvaluateFixed<4>(g, v, weights, plain, block, out, step);
        if (road != HLLutTrafoRoad::kGeneral)
            return road == HLLutTrafoRoad::kDone;
    }
    return HLLutTrafoEvaluateGeneral(g, n, v, weights, plain, block, out, step);
}

HLVector HLLutTrafo::DoTrafo(const HLVector& in)
{
    // One result and one return, as in HLTrafoLutTrafo::DoTrafo.
    NodeBlock block;
    const bool direct = GetNodeBlock(block);
    HLVector out(direct ? block.outputs : 0, block.type, HLVector::Uninitialized{});
    if (!direct || !EvaluateBlock(block, in, out.GetData(), 1))
        out = DoTrafoByNodes(in);
    return out;
}

HLVector HLLutTrafo::DoTrafoByNodes(const HLVector& in)
{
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
    // Only the nodes a pass touched hold sums, and applying them clears them: what is left is
    // that of a pass that ended early. The blocks stay for the next pass.
    HLLutTrafoSums& sums = sums_;
    if (!sums.collecting)
        return;
    const size_t dim = static_cast<size_t>(sums.dim);
    for (size_t node = 0; node < sums.touched.size(); ++node) {
        if (!sums.touched[node])
            continue;
        sums.touched[node] = 0;
        sums.rates[node] = 0;
        std::fill_n(sums.corrections.begin() + static_cast<std::ptrdiff_t>(node * dim), dim, 0.0);
    }
    sums.touchedCount = 0;
    sums.collecting = false;
}

void HLLutTrafo::Train(const HLMatrix& in, const HLMatrix& wanted, int32_t flags)
{
    if (in.GetWidth() <= 0)
        return;
    const bool collect = (flags & kTrainCollect) != 0;
    if (collect)
        ClearCollections();
    if (!TrainShared(in, wanted, flags))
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
        if (HLLutTrafoShareChanges* share = tShareChanges) {
            share->Record(node, rate, delta);
            return;
        }
        CollectChange(node, rate, delta.GetData(), delta.GetDim(), delta.GetColorType());
        return;
    }
    HLHyperSquareTrafo::AddToNode(corner, rate, delta, cell);
}

void HLLutTrafo::CollectChange(int32_t node, double rate, const double* delta, int32_t dim, HLColorType type)
{
    HLLutTrafoSums& sums = sums_;
    if (!sums.collecting || node >= sums.nodes) {
        // The pass's first change, or one beyond the nodes the sums were set up for: sums for
        // every node of the grid, all 0. Blocks of the same shape are reused as they are (clean
        // since the last pass ended).
        const int32_t nodes = GetNodeCount();
        const bool reuse = !sums.collecting && sums.nodes == nodes && sums.dim == dim;
        if (!reuse) {
            sums.nodes = 0;
            sums.rates.assign(static_cast<size_t>(nodes), 0.0);
            sums.touched.assign(static_cast<size_t>(nodes), 0);
            sums.touchedCount = 0;
            sums.corrections.assign(static_cast<size_t>(nodes) * static_cast<size_t>(std::max(dim, 0)), 0.0);
            sums.nodes = nodes;
            sums.dim = dim;
        }
        sums.type = type;
        sums.collecting = true;
    }
    if (node < 0 || node >= sums.nodes)
        HLRaise(IndexError, nullptr, kHLLutTrafoInterpolationSource, 1419);
    if (dim != sums.dim)
        HLRaise(DimMismatch, nullptr, kHLLutTrafoInterpolationSource, 1420);
    const bool weighted = (trainingFlags_ & kTrainCollectWeighted) != 0;
    const double factor = weighted ? rate : 1.0;
    double* sum = sums.corrections.data() + static_cast<size_t>(node) * static_cast<size_t>(dim);
    for (int32_t r = 0; r < dim; ++r)
        sum[r] += factor * delta[r];
    sums.rates[static_cast<size_t>(node)] += factor;
    uint8_t& touched = sums.touched[static_cast<size_t>(node)];
    sums.touchedCount += touched ^ 1;
    touched = 1;
}

void HLLutTrafo::ReleaseTrainingSums()
{
    sums_.rates = std::vector<double>();
    sums_.corrections = std::vector<double>();
    sums_.touched = std::vector<uint8_t>();
    sums_.touchedCount = 0;
    sums_.nodes = 0;
    sums_.dim = 0;
    sums_.collecting = false;
}

void HLLutTrafo::ReserveTrainingSums(int32_t nodes, int32_t dim)
{
    if (nodes <= 0 || dim <= 0)
        return;
    sums_.rates.reserve(static_cast<size_t>(nodes));
    sums_.touched.reserve(static_cast<size_t>(nodes));
    sums_.corrections.reserve(static_cast<size_t>(nodes) * static_cast<size_t>(dim));
}

bool HLLutTrafo::AdaptsConcurrently()
{
    return false;
}

bool HLLutTrafo::TrainShared(const HLMatrix& in, const HLMatrix& wanted, int32_t flags)
{
    const int32_t samples = in.GetWidth();
    if (!(flags & (kTrainCollectMean | kTrainCollectWeighted)) || (flags & kTrainCollectAll) ||
        samples < 2 * kSharedTrainingSamples || wanted.GetWidth() < samples)
        return false;
    const int32_t workers = std::min(HLGetWorkerCount(), samples / (kSharedTrainingSamples / 2));
    if (workers < 2 || !AdaptsConcurrently())
        return false;
    trainingFlags_ = flags;
    const int32_t shares = workers * kSharesPerWorker;
    // Taken from this thread's keeping while in use, so a pass started inside one finds none.
    std::vector<HLLutTrafoShareChanges> changes;
    changes.swap(tShareRecords);
    changes.resize(static_cast<size_t>(shares));
    for (HLLutTrafoShareChanges& share : changes) {
        share.changes.clear();
        share.deltas.clear();
    }
    // In the shares' order, each share's changes in its samples' order: the sums of one thread.
    // A change CollectChange would set up the sums for, or refuse, goes through it; the others
    // add the same products directly. A share is added as soon as it and those before it ended.
    const bool weighted = (trainingFlags_ & kTrainCollectWeighted) != 0;
    HLLutTrafoSums& sums = sums_;
    HLParallelForInOrder(
        shares, workers,
        [&](int32_t, int32_t share) {
            HLLutTrafoShareChanges& own = changes[static_cast<size_t>(share)];
            const HLLutTrafoShareScope scope(own);
            const int32_t end = static_cast<int32_t>(static_cast<int64_t>(samples) * (share + 1) / shares);
            for (int32_t i = static_cast<int32_t>(static_cast<int64_t>(samples) * share / shares); i < end; ++i)
                AdaptSample(in.GetCol(i), wanted.GetCol(i));
        },
        [&](int32_t index) {
            const HLLutTrafoShareChanges& share = changes[static_cast<size_t>(index)];
            const double* delta = share.deltas.data();
            const size_t count = share.changes.size();
            for (size_t k = 0; k < count; ++k) {
                const HLLutTrafoShareChanges::Change& change = share.changes[k];
                // The sums of a node a few changes on, fetched while these are added: the nodes
                // of a pass lie all over a grid larger than the caches.
                if (k + kPrefetchAhead < count) {
                    const int32_t ahead = share.changes[k + kPrefetchAhead].node;
                    if (ahead >= 0 && ahead < sums.nodes) {
                        __builtin_prefetch(sums.corrections.data() + static_cast<size_t>(ahead) * static_cast<size_t>(sums.dim), 1);
                        __builtin_prefetch(sums.rates.data() + ahead, 1);
                        __builtin_prefetch(sums.touched.data() + ahead, 1);
                    }
                }
                const int32_t node = change.node;
                const int32_t h = change.dim;
                if (!sums.collecting || node < 0 || node >= sums.nodes || h != sums.dim) {
                    CollectChange(node, change.rate, delta, h, change.type);
                } else {
                    const double factor = weighted ? change.rate : 1.0;
                    double* sum = sums.corrections.data() + static_cast<size_t>(node) * static_cast<size_t>(h);
                    for (int32_t r = 0; r < h; ++r)
                        sum[r] += factor * delta[r];
                    sums.rates[static_cast<size_t>(node)] += factor;
                    uint8_t& touched = sums.touched[static_cast<size_t>(node)];
                    sums.touchedCount += touched ^ 1;
                    touched = 1;
                }
                delta += h;
            }
        });
    changes.swap(tShareRecords);
    return true;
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
        HLLutTrafoSums& sums = sums_;
        if (!sums.collecting)
            return;
        // Every touched node moved by its mean correction (sum times 1 / rate), its sums cleared
        // for the next pass. Each node depends on its own sums only; on one thread the nodes
        // are stored in increasing order.
        const int32_t dim = sums.dim;
        const auto applyNodes = [this, &sums, dim](int32_t begin, int32_t end, HLVector& step, HLVector& value) {
            for (int32_t i = begin; i < end; ++i) {
                const size_t node = static_cast<size_t>(i);
                if (!sums.touched[node])
                    continue;
                const double rate = sums.rates[node];
                double* sum = sums.corrections.data() + node * static_cast<size_t>(dim);
                if (rate > 0) {
                    const double scale = 1 / rate;
                    double* s = step.GetData();
                    for (int32_t r = 0; r < dim; ++r)
                        s[r] = rate == 1 ? sum[r] : sum[r] * scale;
                    GetNodeByIndex(value, i);
                    value += step;
                    SetNodeByIndex(i, value);
                }
                std::fill_n(sum, dim, 0.0);
                sums.rates[node] = 0;
                sums.touched[node] = 0;
            }
        };
        const int32_t nodes = sums.nodes;
        // Workers get a share of the touched nodes: a pass that touched few of them (a pass over
        // the colours of one class) ends sooner on this thread than the workers take to wake.
        const int32_t workers =
            AppliesConcurrently() ? std::min(HLGetWorkerCount(), sums.touchedCount / kSharedFillNodes) : 1;
        if (workers > 1) {
            std::vector<HLVector> steps(static_cast<size_t>(workers)), values(static_cast<size_t>(workers));
            for (HLVector& step : steps) {
                step = HLVector(dim, sums.type);
                step.Detach();
            }
            const int32_t blocks = workers * 8;
            HLParallelFor(
                blocks, workers,
                [&](int32_t worker, int32_t block) {
                    const auto first = [nodes, blocks](int32_t b) {
                        return static_cast<int32_t>(static_cast<int64_t>(nodes) * b / blocks);
                    };
                    applyNodes(first(block), first(block + 1), steps[static_cast<size_t>(worker)],
                               values[static_cast<size_t>(worker)]);
                },
                nullptr);
        } else {
            HLVector step(dim, sums.type);
            step.Detach();
            HLVector value;
            applyNodes(0, nodes, step, value);
        }
        sums.touchedCount = 0;
        sums.collecting = false;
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
    const size_t values = static_cast<size_t>(std::max(other.nodeCount_, 0)) * static_cast<size_t>(std::max(other.dstDim_, 0));
    if (values_ && other.values_ && !flags_ && !other.flags_ && values > 0 &&
        static_cast<size_t>(nodeCount_) * static_cast<size_t>(std::max(dstDim_, 0)) == values) {
        // Storage of the same size (a roll-back copy taken pass after pass) is written over.
        grid_ = other.grid_;
        std::memcpy(values_, other.values_, values * sizeof(double));
        nodeCount_ = other.nodeCount_;
        grid_.SetData(values_, values * sizeof(double));
        return *this;
    }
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

void HLTrafoLutTrafo::ClearValues()
{
    if (values_)
        std::memset(values_, 0, static_cast<size_t>(nodeCount_) * static_cast<size_t>(std::max(dstDim_, 0)) * sizeof(double));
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
        values_ = HLLutTrafoAllocValues(values);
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
    values_ = HLLutTrafoAllocValues(values);
    if (!values_)
        HLRaise(MemFullErr, nullptr, kHLLutTrafoInterpolationSource, memLine);
    // A grid SetTrafo fills node by node is first written there, on the threads that fill it.
    if (!fillFollows_)
        std::memset(values_, 0, values * sizeof(double));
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
    fillFollows_ = mode == kFilled && trafo != this;
    try {
        Init(srcDim, trafo->GetDstDim(0), trafo->GetSrcType(), trafo->GetDstType(0), gridSizes, mode);
    } catch (...) {
        fillFollows_ = false;
        throw;
    }
    const bool unwritten = fillFollows_ && values_;
    fillFollows_ = false;
    source_.Set(trafo);
    if (mode_ != kFilled)
        return;
    try {
        FillFromSource(trafo);
    } catch (...) {
        // Nodes a failed fill did not reach hold 0, as a new grid does.
        if (unwritten)
            ClearValues();
        source_.Release();
        throw;
    }
    source_.Release();
}

void HLTrafoLutTrafo::FillFromSource(HLTrafo* trafo)
{
    HLTrafoLutTrafo* table = dynamic_cast<HLTrafoLutTrafo*>(trafo);
    const bool sharedTable = table && table != this && table->ConvertsConcurrently();
    int32_t workers = std::min(HLGetWorkerCount(), nodeCount_ / (table ? kSharedFillNodes : kSharedFillTrafoNodes));
    int32_t first = 0;
    // A source that is no table converts through worker copies of its own, made after its first
    // node (a transform may leave a one-time preparation to its first conversion); a source that
    // makes none fills the grid on this thread.
    std::optional<HLWorkerTrafos> sources;
    if (workers > 1 && !table && !HLInParallelLoop()) {
        HLVector node;
        ComputeNode(node, 0);
        SetNodeByIndex(0, node);
        first = 1;
        sources.emplace(trafo, workers);
        if (sources->GetCount() < workers)
            sources.reset();
    }
    if (workers > 1 && (sharedTable || sources)) {
        // Nodes sampled from a table that is only read, or through the source's worker copies,
        // are computed by several workers. Each stores its own where storing a node touches
        // nothing else; otherwise they are stored in their order, one share after the other, as a
        // subclass may change what it stores.
        const bool store = StoresConcurrently();
        const int32_t count = nodeCount_ - first;
        std::vector<HLVector> nodes(static_cast<size_t>(store ? workers : nodeCount_));
        const int32_t shares = std::min(workers * kSharesPerWorker, count);
        const auto begin = [&](int32_t share) {
            return first + static_cast<int32_t>(static_cast<int64_t>(count) * share / shares);
        };
        HLParallelForInOrder(
            shares, workers,
            [&](int32_t worker, int32_t share) {
                for (int32_t i = begin(share), end = begin(share + 1); i < end; ++i) {
                    HLVector& node = nodes[static_cast<size_t>(store ? worker : i)];
                    if (!sources) {
                        ComputeNode(node, i);
                    } else {
                        node = HLVector(srcDim_, srcType_);
                        GetNodePositionByIndex(node, i);
                        node = sources->Get(worker)->DoTrafo(node);
                    }
                    if (store)
                        SetNodeByIndex(i, node);
                }
            },
            [&](int32_t share) {
                if (!store)
                    for (int32_t i = begin(share), end = begin(share + 1); i < end; ++i)
                        SetNodeByIndex(i, nodes[static_cast<size_t>(i)]);
            });
    } else {
        HLVector node;
        for (int32_t i = first; i < nodeCount_; ++i) {
            ComputeNode(node, i);
            SetNodeByIndex(i, node);
        }
    }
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

bool HLTrafoLutTrafo::ConvertsConcurrently()
{
    const HLHyperSquareWeights* weights = GetWeights();
    return mode_ == kFilled && weights && typeid(*weights) == typeid(HLHyperSquareWeights);
}

HLTrafo* HLTrafoLutTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    return ConvertsConcurrently() ? ShareWithWorkers() : nullptr;
}

bool HLTrafoLutTrafo::StoresConcurrently()
{
    return typeid(*this) == typeid(HLTrafoLutTrafo);
}

bool HLLutTrafo::AppliesConcurrently()
{
    return false;
}

bool HLTrafoLutTrafo::AppliesConcurrently()
{
    return ConvertsConcurrently() && StoresConcurrently();
}

bool HLTrafoLutTrafo::AdaptsConcurrently()
{
    return HLTrafoLutTrafo::ConvertsConcurrently();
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
    // One result and one return, so that the direct evaluation writes into the returned vector
    // itself.
    NodeBlock block;
    const bool stored = values_ && (mode_ == kLazy || mode_ == kFilled) && GetNodeBlock(block);
    HLVector out(stored ? dstDim_ : 0, dstType_, HLVector::Uninitialized{});
    if (!stored)
        out = HLLutTrafo::DoTrafo(in);
    else if (!EvaluateBlock(block, in, out.GetData(), 1))
        out = DoTrafoStored(in);
    return out;
}

HLVector HLTrafoLutTrafo::DoTrafoStored(const HLVector& in)
{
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
    // Every node is written below, each before any node reads it: the new grid is first written
    // there, on the workers, rather than cleared here.
    fillFollows_ = true;
    try {
        Configure(srcDim_, dstDim_, srcType_, dstType_, sizes, kFilled);
    } catch (...) {
        fillFollows_ = false;
        throw;
    }
    fillFollows_ = false;
    try {
        FillDoubledGrid(old, sizes, weight, correctionMode);
    } catch (...) {
        // Nodes a failed fill did not reach hold 0, as a new grid does.
        ClearValues();
        throw;
    }
}

void HLTrafoLutTrafo::FillDoubledGrid(HLTrafoLutTrafo& old, const HLArray<int32_t>& sizes, double weight,
                                      int32_t correctionMode)
{
    const int32_t n = sizes.GetCount();
    const int32_t* g = sizes.GetConstData();
    std::vector<int64_t> stride(static_cast<size_t>(n));
    int64_t s = 1;
    for (int32_t i = n - 1; i >= 0; --i) {
        stride[static_cast<size_t>(i)] = s;
        s *= g[i];
    }
    // Each level's nodes read only the nodes of lower levels, so the nodes of one level are
    // independent and run on the workers when the old table only reads and this one stores
    // distinct nodes from several threads at once.
    const int32_t workers = old.ConvertsConcurrently() && StoresConcurrently() ? HLGetWorkerCount() : 1;
    // A node's level is the number of its odd coordinates; one walk over the grid, the last
    // channel fastest, sorts the nodes into their levels in increasing order.
    std::vector<std::vector<int32_t>> levels(static_cast<size_t>(n) + 1);
    {
        std::vector<int32_t> p(static_cast<size_t>(n), 0);
        int32_t odd = 0;
        for (int32_t b = 0; b < nodeCount_; ++b) {
            levels[static_cast<size_t>(odd)].push_back(b);
            for (int32_t i = n - 1; i >= 0; --i) {
                int32_t& pi = p[static_cast<size_t>(i)];
                odd -= pi & 1;
                if (++pi < g[i]) {
                    odd += pi & 1;
                    break;
                }
                pi = 0;
            }
        }
    }
    for (int32_t level = 0; level <= n; ++level) {
        const std::vector<int32_t>& nodes = levels[static_cast<size_t>(level)];
        // Nodes are cheap: the workers take them in blocks.
        constexpr int32_t kBlock = 64;
        const int32_t count = static_cast<int32_t>(nodes.size());
        HLParallelFor((count + kBlock - 1) / kBlock, workers, [&](int32_t, int32_t block) {
            const int32_t end = std::min(count, (block + 1) * kBlock);
            std::vector<int32_t> p(static_cast<size_t>(n));
            HLVector position, t, o, h, gN, m, f;
            for (int32_t index = block * kBlock; index < end; ++index) {
                const int32_t b = nodes[static_cast<size_t>(index)];
                int64_t rest = b;
                for (int32_t i = n - 1; i >= 0; --i) {
                    p[static_cast<size_t>(i)] = static_cast<int32_t>(rest % g[i]);
                    rest /= g[i];
                }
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
        }, nullptr);
    }
}
