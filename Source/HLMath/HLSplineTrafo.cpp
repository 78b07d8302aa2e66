#include "HLMath/HLSplineTrafo.h"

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
    HLVector node;
    // Nodes are visited in their numbering, the last input varying fastest, with the grid
    // position kept as an odometer.
    for (int64_t t = 0; t < nodes; ++t) {
        double weight = 1;
        for (int32_t j = 0; j < m; ++j)
            weight *= basis[offsets[j] + positions[j]];
        if (weight != 0) {
            g->GetNodeByIndex(node, static_cast<int32_t>(t));
            if (node.GetDim() != d)
                result += node;  // raises the vectors' dimension error
            const double* c = node.GetData();
            for (int32_t k = 0; k < d; ++k)
                out[k] += weight * c[k];
        }
        for (int32_t j = m - 1; j >= 0; --j) {
            if (++positions[j] < sizes[j])
                break;
            positions[j] = 0;
        }
    }
    return result;
}
