/*
 * Turns one input vector into the list of basis values for a least-squares fit. Each DoTrafo has
 * Normalise scale the channels into a scratch buffer, then writes products, cosines or corner
 * weights of them in a fixed order. A value is identified by its position alone, so that order has
 * to stay the same between calls. The function-set basis also keeps a table of index tuples, built
 * on demand and reused until the limits or the source dimension change.
 */
#include "HLMath/HLSrc2ParamTrafos.h"

#include <bit>
#include <cmath>

#include "HLCore/HLError.h"

namespace HLSrc2ParamTrafosLocal {

constexpr double kTwoPi = 6.283185307179586;

double Sum(double a, double b)
{
    return a + b;
}

}  // namespace HLSrc2ParamTrafosLocal

// ---- default basis ---------------------------------------------------------------------------

HLVector HLDefaultSrc2ParamTrafo::DoTrafo(const HLVector& in)
{
    const int32_t n = in.GetDim();
    HLChannelScratch scratch(n);
    double* x = scratch.Get();
    Normalise(in, x, 1.0, 3050);
    double y[kMaxParams];
    int32_t count = 0;
    auto add = [&](double v) {
        // The check comes before the write, so y is never overrun. At order 3, 7 channels give 1 +
        // 21 + 21 + 35 = 78 values, while 8 give 1 + 24 + 28 + 56 = 109 and raise.
        if (count >= kMaxParams)
            HLRaise(IndexError, nullptr, kSource, 3061);
        y[count++] = v;
    };
    if (order_ >= 0)
        add(1.0);
    if (order_ >= 1)
        for (int32_t i = 0; i < n; ++i) {
            add(x[i]);
            // Equals x² for x >= 0 and keeps the sign of a negative x.
            add(std::fabs(x[i]) * x[i]);
            add(x[i] * x[i] * x[i]);
        }
    if (order_ >= 2)
        for (int32_t s = 0; s < n; ++s)
            for (int32_t t = s + 1; t < n; ++t)
                add(x[s] * x[t]);
    if (order_ >= 3)
        for (int32_t s = 0; s < n; ++s)
            for (int32_t t = s + 1; t < n; ++t)
                for (int32_t u = t + 1; u < n; ++u)
                    add(x[s] * x[t] * x[u]);
    return HLVector(count, 0, y);
}

// ---- cosine basis ----------------------------------------------------------------------------

HLVector HLCosinusSrc2ParamTrafo::DoTrafo(const HLVector& in)
{
    const int32_t n = in.GetDim();
    HLChannelScratch scratch(n);
    double* x = scratch.Get();
    Normalise(in, x, HLSrc2ParamTrafosLocal::kTwoPi, 3120);
    int64_t length = 1;
    // Each index tuple yields a cosine and a sine, hence the factor 2: two channels at order 2
    // give 1 + 2·2 + 2·3 = 11 values. The sum is kept in 64 bits so the limit is tested before
    // narrowing.
    for (int32_t j = 1; j <= order_; ++j)
        length += 2 * static_cast<int64_t>(HLMonomialCount(n, j));
    if (length > HLMatrix::kMaxElements)
        HLRaise(DimMismatch, nullptr, kSource, 3126);
    HLVector out(static_cast<int32_t>(length), 0, HLVector::Uninitialized{});
    double* y = out.GetData();
    int32_t pos = 0;
    y[pos++] = 1.0;
    for (int32_t j = 1; j <= order_; ++j)
        HLForEachMonomial(x, n, j, 0.0, HLSrc2ParamTrafosLocal::Sum, [&](double s) {
            y[pos++] = std::cos(s);
            y[pos++] = std::sin(s);
        });
    return out;
}

// ---- corner basis with cubic terms -----------------------------------------------------------

HLVector HLTest2ParamTrafo::DoTrafo(const HLVector& in)
{
    const int32_t n = in.GetDim();
    // Must precede the shift below. At 16 channels the longest result is 65536 · 17 = 1114112
    // values, which still fits int32_t.
    if (n > kMaxChannels)
        HLRaise(DimMismatch, nullptr, kSource, 3190);
    HLChannelScratch scratch(n);
    double* x = scratch.Get();
    Normalise(in, x, 1.0, 3194);
    const uint32_t corners = uint32_t(1) << n;
    int32_t length = 0;
    // This count has to use the same condition as the filling loop, because the output starts
    // uninitialised. Two channels at order 1 give 4 weights plus 2 cubic terms for corner 0, so 6.
    for (uint32_t k = 0; k < corners; ++k)
        length += 1 + (std::popcount(k) < order_ ? n : 0);
    HLVector out(length, 0, HLVector::Uninitialized{});
    double* y = out.GetData();
    int32_t pos = 0;
    for (uint32_t k = 0; k < corners; ++k) {
        double w = 1.0;
        // For two channels and k = 1 the weight is (1 - x0) · x1. Over all corners the weights add
        // up to 1.
        for (int32_t i = 0; i < n; ++i)
            w *= (k >> i) & 1 ? 1 - x[i] : x[i];
        y[pos++] = w;
        if (std::popcount(k) < order_)
            for (int32_t i = 0; i < n; ++i)
                y[pos++] = x[i] * x[i] * x[i] * w;
    }
    return out;
}

// ---- function-set basis ----------------------------------------------------------------------

HL1DFunctionsSrc2ParamTrafo::HL1DFunctionsSrc2ParamTrafo(HL1DFunctionSet* functions, bool adopt, int32_t maxIndex,
                                                         bool limitTotal)
    : functions_(functions, adopt), maxIndex_(maxIndex), limitTotal_(limitTotal)
{
}

HL1DFunctionsSrc2ParamTrafo::~HL1DFunctionsSrc2ParamTrafo() = default;

void HL1DFunctionsSrc2ParamTrafo::SetFunctions(HL1DFunctionSet* functions, bool adopt)
{
    // The index table stays valid, as it depends on the dimension and the limits but not on the
    // functions.
    functions_.Set(functions, adopt);
}

void HL1DFunctionsSrc2ParamTrafo::SetIndexLimits(int32_t maxIndex, bool limitTotal)
{
    maxIndex_ = maxIndex;
    limitTotal_ = limitTotal;
    // Without this BuildTable would take the tuples of the old limits for current ones.
    tableDim_ = -1;
    BuildTable();
}

int32_t HL1DFunctionsSrc2ParamTrafo::GetParamCount()
{
    BuildTable();
    return tupleCount_;
}

void HL1DFunctionsSrc2ParamTrafo::BuildTable()
{
    const int32_t n = srcDim_;
    if (tableDim_ == n)
        return;
    indexTable_.RemoveAll();
    tupleCount_ = 0;
    // Stays at -1 until the table is complete, so a raise on the way does not leave a partial
    // table marked as built.
    tableDim_ = -1;
    // A negative maximum gives radix 0 and, with at least one channel, an empty table.
    const int64_t radix = maxIndex_ >= 0 ? int64_t(maxIndex_) + 1 : 0;
    int64_t all = 1;
    for (int32_t k = 0; k < n; ++k) {
        // Testing after every factor keeps the product far below the int64_t limit.
        all *= radix;
        if (all > kMaxTuples)
            HLRaise(DimMismatch, nullptr, kSource, 3330);
    }
    std::vector<int32_t> tuple(static_cast<size_t>(n), 0);
    std::vector<int32_t> table;
    for (int64_t t = 0; t < all; ++t) {
        int32_t sum = 0;
        for (int32_t k = 0; k < n; ++k)
            sum += tuple[static_cast<size_t>(k)];
        // With two channels, maxIndex 2 and the total limited, 6 of the 9 tuples remain: 00, 01,
        // 02, 10, 11, 20.
        if (!limitTotal_ || sum <= maxIndex_)
            table.insert(table.end(), tuple.begin(), tuple.end());
        // The last position counts fastest.
        for (int32_t k = n - 1; k >= 0; --k) {
            if (++tuple[static_cast<size_t>(k)] <= maxIndex_)
                break;
            tuple[static_cast<size_t>(k)] = 0;
        }
    }
    // Without channels there is one empty tuple, whose product is 1; the separate case also avoids
    // dividing by zero.
    tupleCount_ = n > 0 ? static_cast<int32_t>(table.size() / static_cast<size_t>(n)) : static_cast<int32_t>(all);
    if (!table.empty()) {
        indexTable_.SetCount(static_cast<int32_t>(table.size()));
        std::copy(table.begin(), table.end(), indexTable_.GetData());
    }
    tableDim_ = n;
}

HLVector HL1DFunctionsSrc2ParamTrafo::DoTrafo(const HLVector& in)
{
    HL1DFunctionSet* functions = functions_.GetPtr();
    if (!functions)
        HLRaise(PtrInvalid, nullptr, kSource, 3370);
    BuildTable();
    const int32_t n = in.GetDim();
    if (n != tableDim_)
        HLRaise(DimMismatch, nullptr, kSource, 3374);
    HLChannelScratch scratch(n);
    double* x = scratch.Get();
    Normalise(in, x, 1.0, 3377);
    HLVector out(tupleCount_, 0, HLVector::Uninitialized{});
    double* y = out.GetData();
    const int32_t* tuple = indexTable_.GetConstData();
    for (int32_t t = 0; t < tupleCount_; ++t, tuple += n) {
        double v = 1.0;
        for (int32_t k = 0; k < n; ++k)
            v *= functions->Calc(tuple[k], x[k]);
        y[t] = v;
    }
    return out;
}
