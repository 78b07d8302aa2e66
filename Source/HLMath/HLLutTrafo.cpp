#include "HLMath/HLLutTrafo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <cstdlib>
#include <vector>

#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLLink.h"

namespace {

constexpr const char* kInterpolationSource = HLWeightInterpolation::kSource;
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
            HLRaise(MemFullErr, nullptr, kInterpolationSource, 1398);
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
    HLRaise(UndefProc, nullptr, kInterpolationSource, 1389);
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

HLVector HLLutTrafo::DoTrafo(const HLVector& in)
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
            HLRaise(DimMismatch, nullptr, kInterpolationSource, 1420);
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
            HLRaise(MemFullErr, nullptr, kInterpolationSource, 2231);
        std::memcpy(values_, other.values_, values * sizeof(double));
    }
    if (other.flags_) {
        flags_ = static_cast<uint8_t*>(std::malloc(std::max<size_t>(n, 1)));
        if (!flags_) {
            FreeStorage();
            HLRaise(MemFullErr, nullptr, kInterpolationSource, 2220);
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
        HLRaise(ArgErr, nullptr, kInterpolationSource, 2241);

    // Grid sizes can come from options: a node count or block size beyond what the numbers
    // can hold is refused before anything is allocated.
    const int32_t memLine = mode == kLazy ? 2220 : 2231;
    const int32_t channels = gridSizes.GetCount();
    int64_t nodes = channels > 0 ? 1 : 0;
    for (int32_t i = 0; i < channels; ++i) {
        nodes *= std::max(gridSizes.GetAt(i), 0);
        if (nodes > std::numeric_limits<int32_t>::max())
            HLRaise(MemFullErr, nullptr, kInterpolationSource, memLine);
    }
    const int64_t width = std::max(dstDim, 0);
    if (width > 0 && nodes > static_cast<int64_t>(std::numeric_limits<size_t>::max() / sizeof(double)) / width)
        HLRaise(MemFullErr, nullptr, kInterpolationSource, memLine);
    const size_t values = static_cast<size_t>(nodes * width);
    values_ = static_cast<double*>(std::calloc(std::max<size_t>(values, 1), sizeof(double)));
    if (!values_)
        HLRaise(MemFullErr, nullptr, kInterpolationSource, memLine);
    if (mode == kLazy) {
        flags_ = static_cast<uint8_t*>(std::calloc(std::max<int64_t>(nodes, 1), 1));
        if (!flags_) {
            FreeStorage();
            HLRaise(MemFullErr, nullptr, kInterpolationSource, memLine);
        }
    }
    nodeCount_ = static_cast<int32_t>(nodes);
    grid_.SetData(values_, values * sizeof(double));
}

void HLTrafoLutTrafo::SetTrafo(HLTrafo* trafo, const HLArray<int32_t>& gridSizes, int32_t mode)
{
    if (!trafo)
        HLRaise(ArgErr, nullptr, kInterpolationSource, 2248);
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
        HLRaise(ArgErr, nullptr, kInterpolationSource, 2304);
    }
}

void HLTrafoLutTrafo::SetNodeByIndex(int32_t node, const HLVector& value)
{
    grid_.SetGridPoint(node, value);
    if (flags_ && node >= 0 && node < nodeCount_)
        flags_[node] = 1;
}

HLVector HLTrafoLutTrafo::DoTrafo(const HLVector& in)
{
    if (!values_ || (mode_ != kLazy && mode_ != kFilled))
        return HLLutTrafo::DoTrafo(in);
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
