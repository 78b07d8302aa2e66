// Further bases for the least-squares transform beside the polynomial one: signed powers with
// cross products, cosines and sines of sums, corner weights with cubic terms, and products of
// one-dimensional function families. Every one of them scales each input channel to 0..1 by the
// sample range that Setup recorded and raises ArgErr when that range is empty.
#pragma once
#include <cstdint>

#include "HLCore/HLTemplates.h"
#include "HLCore/HLArray.h"
#include "HLMath/HL1DFunctionSet.h"
#include "HLMath/HLMinSqrTrafo.h"

// A basis whose length grows with an order.
class HLOrderSrc2ParamTrafo : public HLSrc2ParamTrafo
{
public:
    explicit HLOrderSrc2ParamTrafo(int32_t order) : order_(order) {}
    int32_t GetOrder() const { return order_; }

protected:
    int32_t order_;
};

// 1; then x, |x| x, x³ per channel; then the pair products; then the triple products, as far as
// the order reaches. At most 100 values (IndexError beyond).
class HLDefaultSrc2ParamTrafo : public HLOrderSrc2ParamTrafo
{
public:
    static constexpr int32_t kMaxParams = 100;

    using HLOrderSrc2ParamTrafo::HLOrderSrc2ParamTrafo;
    HLVector DoTrafo(const HLVector& in) override;
};

// Channels scaled to 0..2π; 1, then cos and sin of the sum over every non-decreasing index
// tuple of each length up to the order.
class HLCosinusSrc2ParamTrafo : public HLOrderSrc2ParamTrafo
{
public:
    using HLOrderSrc2ParamTrafo::HLOrderSrc2ParamTrafo;
    HLVector DoTrafo(const HLVector& in) override;
};

// The 2^n corner weights (bit i of a corner set: 1 - x_i, clear: x_i), each corner with fewer
// set bits than the order followed by x_i³ times its weight for every channel.
class HLTest2ParamTrafo : public HLOrderSrc2ParamTrafo
{
public:
    // 2^n values: more input channels are refused with DimMismatch.
    static constexpr int32_t kMaxChannels = 16;

    using HLOrderSrc2ParamTrafo::HLOrderSrc2ParamTrafo;
    HLVector DoTrafo(const HLVector& in) override;
};

// One value per index tuple (i_1 .. i_n), 0 <= i_k <= maxIndex, the last index counting
// fastest: the product of f_{i_k}(x_k) over the channels. With limitTotal only tuples whose
// indices sum to at most maxIndex are kept.
class HL1DFunctionsSrc2ParamTrafo : public HLSrc2ParamTrafo
{
public:
    // More tuples than this are refused with DimMismatch before the table is allocated.
    static constexpr int64_t kMaxTuples = 10000000;

    // Takes a reference to the function set unless adopt is set; null is allowed until use.
    HL1DFunctionsSrc2ParamTrafo(HL1DFunctionSet* functions, bool adopt, int32_t maxIndex, bool limitTotal);
    ~HL1DFunctionsSrc2ParamTrafo() override;

    HLVector DoTrafo(const HLVector& in) override;

    void SetFunctions(HL1DFunctionSet* functions, bool adopt);
    HL1DFunctionSet* GetFunctions() const { return functions_.GetPtr(); }
    void SetIndexLimits(int32_t maxIndex, bool limitTotal);
    int32_t GetParamCount();
    // The n indices of basis value i.
    const int32_t* GetTuple(int32_t i) const { return indexTable_.GetConstData() + static_cast<int64_t>(i) * tableDim_; }

private:
    // Builds the table for the source dimension recorded by Setup, unless it is already built
    // for it.
    void BuildTable();

    HLObjectPtr<HL1DFunctionSet> functions_;
    int32_t maxIndex_;
    bool limitTotal_;
    HLArray<int32_t> indexTable_;
    int32_t tableDim_ = -1;
    int32_t tupleCount_ = 0;
};
