#include "HLMath/HLSplineTrafo.h"

#include <typeinfo>
#include <vector>

#include "HLCore/HLError.h"
#include "HLMath/HLMathTools.h"

namespace {

// Inputs up to this count keep their basis values on the stack.
constexpr int32_t kSplineStackInputs = 8;

}  // namespace

HLSplineTrafo::HLSplineTrafo(HLTrafoLutTrafo* grid, bool adopt) : grid_(grid, adopt) {}

HLSplineTrafo::~HLSplineTrafo() = default;

int32_t HLSplineTrafo::GetSrcDim() const
{
    return grid_.IsValid() ? grid_->GetSrcDim() : 0;
}

int32_t HLSplineTrafo::GetDstDim(int32_t n) const
{
    return grid_.IsValid() ? grid_->GetDstDim(n) : 0;
}

HLColorType HLSplineTrafo::GetSrcType() const
{
    return grid_.IsValid() ? grid_->GetSrcType() : 0;
}

HLColorType HLSplineTrafo::GetDstType(HLColorType type) const
{
    return grid_.IsValid() ? grid_->GetDstType(type) : 0;
}

HLVector HLSplineTrafo::DoTrafo(const HLVector& in)
{
    HLTrafoLutTrafo* g = grid_.GetPtr();
    if (!g)
        HLRaise(UndefProc, nullptr, kSource, 1);
    const int32_t m = g->GetSrcDim();
    const HLCLUT& grid = g->GetCLUT();

    // The Bernstein values of every input for every grid position along it, computed once per
    // evaluation; basis[offset[j] + k] = B(g_j - 1, k, x_j).
    double stackBasis[kSplineStackInputs * kMaxGridPoints];
    int32_t stackSizes[kSplineStackInputs];
    int32_t stackOffsets[kSplineStackInputs];
    int32_t stackPositions[kSplineStackInputs];
    std::vector<double> heapBasis;
    std::vector<int32_t> heapInts;
    double* basis = stackBasis;
    int32_t* sizes = stackSizes;
    int32_t* offsets = stackOffsets;
    int32_t* positions = stackPositions;
    if (m > kSplineStackInputs) {
        heapBasis.resize(static_cast<size_t>(m) * kMaxGridPoints);
        heapInts.resize(static_cast<size_t>(m) * 3);
        basis = heapBasis.data();
        sizes = heapInts.data();
        offsets = sizes + m;
        positions = offsets + m;
    }
    int64_t nodes = m > 0 ? 1 : 0;
    int32_t used = 0;
    for (int32_t j = 0; j < m; ++j) {
        const double x = in.Get(j);  // a short input raises IndexError here
        const int32_t points = grid.GetGridPoints(j);
        if (points > kMaxGridPoints)
            Binomial(points - 1, 0);  // raises the binomial coefficient's UndefProc
        sizes[j] = points;
        offsets[j] = used;
        positions[j] = 0;
        for (int32_t k = 0; k < points; ++k)
            basis[used + k] = Bernstein(points - 1, k, x);
        used += points > 0 ? points : 0;
        nodes *= points > 0 ? points : 0;
    }

    HLVector result = g->DoTrafo(in);
    result.Fill(0);
    double* out = result.GetData();
    const int32_t d = result.GetDim();
    if (nodes == 0)
        return result;
    // A plain filled table is read straight from its block of doubles; any other table node by
    // node through its own read, which may compute or convert the node.
    const double* block = nullptr;
    if (typeid(*g) == typeid(HLTrafoLutTrafo) && g->GetStorageMode() == HLTrafoLutTrafo::kFilled &&
        grid.GetElementType() == HLCLUT::kDoubles && grid.GetOutputChannels() == d && grid.GetData() &&
        grid.GetDataSize() / sizeof(double) / static_cast<size_t>(d > 0 ? d : 1) >= static_cast<size_t>(nodes))
        block = static_cast<const double*>(grid.GetData());
    HLVector node;
    // Nodes are numbered with the last input varying fastest: each row of nodes along the last
    // input shares the weight of the other inputs' positions, kept as an odometer.
    const int32_t last = m - 1;
    const int32_t rowLength = sizes[last];
    const double* lastBasis = basis + offsets[last];
    const int64_t rows = nodes / rowLength;
    for (int64_t row = 0; row < rows; ++row) {
        double rowWeight = 1;
        for (int32_t j = 0; j < last; ++j)
            rowWeight *= basis[offsets[j] + positions[j]];
        if (rowWeight != 0) {
            for (int32_t k = 0; k < rowLength; ++k) {
                const double weight = rowWeight * lastBasis[k];
                if (weight == 0)
                    continue;
                const int64_t t = row * rowLength + k;
                const double* c;
                if (block) {
                    c = block + t * d;
                } else {
                    g->GetNodeByIndex(node, static_cast<int32_t>(t));
                    if (node.GetDim() != d)
                        result += node;  // raises the vectors' dimension error
                    c = node.GetData();
                }
                for (int32_t i = 0; i < d; ++i)
                    out[i] += weight * c[i];
            }
        }
        for (int32_t j = last - 1; j >= 0; --j) {
            if (++positions[j] < sizes[j])
                break;
            positions[j] = 0;
        }
    }
    return result;
}
