#include "HLMath/HLSimpleTrafos.h"

#include <algorithm>

#include "HLCore/HLError.h"
#include "HLSystem/HLSystem.h"

// HLFactorTrafo

HLFactorTrafo::HLFactorTrafo(const HLVector& factors) : factors_(factors)
{
}

HLVector HLFactorTrafo::DoTrafo(const HLVector& in)
{
    const int32_t dim = in.GetDim();
    HLVector out(dim, in.GetColorType(), HLVector::Uninitialized{});
    const double* x = in.GetData();
    const double* f = factors_.GetData();
    double* y = out.GetData();
    const int32_t n = std::min(dim, factors_.GetDim());
    for (int32_t i = 0; i < n; ++i)
        y[i] = x[i] * f[i];
    for (int32_t i = n; i < dim; ++i)
        y[i] = x[i];
    return out;
}

HLVector HLFactorTrafo::GetFactors() const
{
    return factors_;
}

void HLFactorTrafo::SetFactors(const HLVector& factors)
{
    factors_ = factors;
}

// HLMatrixTrafo

HLMatrixTrafo::HLMatrixTrafo(const HLMatrix& matrix) : matrix_(matrix)
{
}

int32_t HLMatrixTrafo::GetSrcDim() const
{
    return matrix_.GetWidth() > 0 ? matrix_.GetWidth() : 0;
}

// A matrix without columns is the identity, so it reports the identity's channels and type.
int32_t HLMatrixTrafo::GetDstDim(int32_t n) const
{
    return matrix_.GetWidth() > 0 ? matrix_.GetHeight() : n;
}

HLColorType HLMatrixTrafo::GetSrcType() const
{
    return 0;
}

HLColorType HLMatrixTrafo::GetDstType(HLColorType type) const
{
    return matrix_.GetWidth() > 0 ? matrix_.GetColorType() : type;
}

HLVector HLMatrixTrafo::DoTrafo(const HLVector& in)
{
    const int32_t width = matrix_.GetWidth();
    if (width <= 0)
        return in;
    if (in.GetDim() != width)
        HLRaise(DimMismatch, nullptr, kSource, 118);
    const int32_t height = std::max(matrix_.GetHeight(), 0);
    HLVector out(height, matrix_.GetColorType(), HLVector::Uninitialized{});
    const double* a = matrix_.GetData();
    const double* x = in.GetData();
    double* y = out.GetData();
    for (int32_t r = 0; r < height; ++r, a += width) {
        double sum = 0;
        for (int32_t c = 0; c < width; ++c)
            sum += a[c] * x[c];
        y[r] = sum;
    }
    return out;
}

HLMatrix HLMatrixTrafo::GetMatrix() const
{
    return matrix_;
}

void HLMatrixTrafo::SetMatrix(const HLMatrix& matrix)
{
    matrix_ = matrix;
}

// HLSetDimTypeTrafo

HLSetDimTypeTrafo::HLSetDimTypeTrafo(int32_t dim, HLColorType type) : dim_(dim), type_(type)
{
}

int32_t HLSetDimTypeTrafo::GetDstDim(int32_t) const
{
    return dim_;
}

HLColorType HLSetDimTypeTrafo::GetDstType(HLColorType) const
{
    return type_;
}

HLVector HLSetDimTypeTrafo::DoTrafo(const HLVector& in)
{
    if (in.GetDim() == dim_ && in.GetColorType() == type_)
        return in;
    const int32_t dim = std::max(dim_, 0);
    HLVector out(dim, type_, HLVector::Uninitialized{});
    const int32_t keep = std::min(dim, in.GetDim());
    const double* x = in.GetData();
    double* y = out.GetData();
    std::copy(x, x + keep, y);
    std::fill(y + keep, y + dim, 0.0);
    return out;
}

int32_t HLSetDimTypeTrafo::GetChannelInfo(int32_t index)
{
    if (index == 1 && HLTrafo::GetChannelInfo(1) == -1)
        SetChannelInfo(1, 1);
    return HLTrafo::GetChannelInfo(index);
}

// HLLimitTrafo

HLLimitTrafo::HLLimitTrafo() = default;

HLLimitTrafo::HLLimitTrafo(const HLVector& low, const HLVector& high) : low_(low), high_(high)
{
}

HLVector HLLimitTrafo::DoTrafo(const HLVector& in)
{
    const int32_t dim = in.GetDim();
    HLVector out(dim, in.GetColorType(), HLVector::Uninitialized{});
    const double* x = in.GetData();
    double* y = out.GetData();
    std::copy(x, x + dim, y);
    const double* low = low_.GetData();
    const double* high = high_.GetData();
    const int32_t nLow = std::min(dim, low_.GetDim());
    const int32_t nHigh = std::min(dim, high_.GetDim());
    for (int32_t i = 0; i < nLow; ++i)
        if (y[i] < low[i])
            y[i] = low[i];
    for (int32_t i = 0; i < nHigh; ++i)
        if (y[i] > high[i])
            y[i] = high[i];
    return out;
}

void HLLimitTrafo::SetLimits(const HLVector& low, const HLVector& high)
{
    low_ = low;
    high_ = high;
}

// HLMergeTrafo

HLMergeTrafo::HLMergeTrafo(HLTrafo* first, HLTrafo* second, bool adopt, double factor)
    : first_(first, adopt), second_(second, adopt), factor_(factor)
{
}

int32_t HLMergeTrafo::GetSrcDim() const
{
    HLTrafo* t = Target();
    return t ? t->GetSrcDim() : HLTrafo::GetSrcDim();
}

int32_t HLMergeTrafo::GetDstDim(int32_t n) const
{
    HLTrafo* t = Target();
    return t ? t->GetDstDim(n) : HLTrafo::GetDstDim(n);
}

HLColorType HLMergeTrafo::GetSrcType() const
{
    HLTrafo* t = Target();
    return t ? t->GetSrcType() : HLTrafo::GetSrcType();
}

HLColorType HLMergeTrafo::GetDstType(HLColorType type) const
{
    HLTrafo* t = Target();
    return t ? t->GetDstType(type) : HLTrafo::GetDstType(type);
}

HLVector HLMergeTrafo::DoTrafo(const HLVector& in)
{
    HLTrafo* t = Target();
    return t ? t->DoTrafo(in) : HLVector(in);
}

void HLMergeTrafo::SetFirst(HLTrafo* trafo, bool adopt)
{
    first_.Set(trafo, adopt);
}

void HLMergeTrafo::SetSecond(HLTrafo* trafo, bool adopt)
{
    second_.Set(trafo, adopt);
}

HLTrafo* HLMergeTrafo::GetFirst() const
{
    return first_.GetPtr();
}

HLTrafo* HLMergeTrafo::GetSecond() const
{
    return second_.GetPtr();
}

void HLMergeTrafo::SetFactor(double factor)
{
    factor_ = factor;
}

double HLMergeTrafo::GetFactor() const
{
    return factor_;
}

double HLMergeTrafo::GetFactorFor(const HLVector&) const
{
    return factor_;
}

// HLChannelOrderTrafo

HLChannelOrderTrafo::HLChannelOrderTrafo() = default;

HLVector HLChannelOrderTrafo::DoTrafo(const HLVector& in)
{
    const int32_t dim = in.GetDim();
    HLVector out(dim, in.GetColorType(), HLVector::Uninitialized{});
    const double* x = in.GetData();
    double* y = out.GetData();
    std::copy(x, x + dim, y);
    const int32_t count = std::min(order_.GetCount(), dim);
    const int32_t* order = order_.GetConstData();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t k = order[i];
        if (k < 0 || k >= dim)
            HLRaise(IndexError, nullptr, kSource, 312);
        if (inverted_)
            y[i] = x[k];
        else
            y[k] = x[i];
    }
    return out;
}

int32_t HLChannelOrderTrafo::SetChannel(int32_t index, int32_t target)
{
    if (index < 0)
        HLRaise(IndexError, nullptr, kSource, 331);
    const int32_t needed = std::max(index, target);
    const int32_t length = order_.GetCount();
    if (needed >= length) {
        order_.SetCount(needed + 1);
        int32_t* order = order_.GetData();
        for (int32_t k = length; k <= needed; ++k)
            order[k] = k;
    }
    order_[index] = target;
    return index;
}

void HLChannelOrderTrafo::Clear()
{
    order_.RemoveAll();
}

void HLChannelOrderTrafo::TrimOrder()
{
    int32_t n = order_.GetCount();
    const int32_t* order = order_.GetConstData();
    while (n > 0 && order[n - 1] == n - 1)
        --n;
    order_.SetCount(n);
}

void HLChannelOrderTrafo::SetOrderText(const HLString& text)
{
    HLArray<int32_t> values;
    HLStringToIntArray(values, text);
    const int32_t n = values.GetCount();
    order_.SetCount(n);
    for (int32_t i = 0; i < n; ++i)
        SetChannel(i, values.GetAt(i));
    TrimOrder();
}
