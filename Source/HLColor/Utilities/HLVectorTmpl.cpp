#include "HLColor/Utilities/HLVectorTmpl.h"

#include <algorithm>
#include <limits>
#include <type_traits>

#include "HLCore/HLError.h"

namespace HLVectorTmplLocal {

// The unsigned type in which the arithmetic of T wraps: at least 32 bits wide, so that uint8_t
// and uint16_t operands are not promoted to int, whose overflow would be undefined.
template <typename T>
using Wide = std::conditional_t<(sizeof(T) < sizeof(uint32_t)), uint32_t, std::make_unsigned_t<T>>;

template <typename T>
T Add(T a, T b)
{
    return static_cast<T>(static_cast<Wide<T>>(a) + static_cast<Wide<T>>(b));
}

template <typename T>
T Subtract(T a, T b)
{
    return static_cast<T>(static_cast<Wide<T>>(a) - static_cast<Wide<T>>(b));
}

template <typename T>
T Multiply(T a, T b)
{
    return static_cast<T>(static_cast<Wide<T>>(a) * static_cast<Wide<T>>(b));
}

// Truncates toward zero; the one quotient that does not fit, the smallest value by -1, wraps to
// itself as its negation does.
template <typename T>
T Divide(T a, T b)
{
    if constexpr (std::is_signed_v<T>) {
        if (b == -1)
            return Subtract<T>(0, a);
    }
    return static_cast<T>(a / b);
}

// |a - b| as the larger minus the smaller, wrapped in the element width.
template <typename T>
T AbsDifference(T a, T b)
{
    return a > b ? Subtract(a, b) : Subtract(b, a);
}

}  // namespace HLVectorTmplLocal

template <typename T>
HLVectorTmpl<T>::HLVectorTmpl(int32_t n)
{
    SetDim(n);
}

template <typename T>
HLVectorTmpl<T>::HLVectorTmpl(const HLVectorTmpl& other)
{
    SetValues(other.dim_, other.data_);
}

template <typename T>
HLVectorTmpl<T>::~HLVectorTmpl()
{
    if (dim_ > kInlineCount)
        delete[] data_;
}

template <typename T>
int32_t HLVectorTmpl<T>::GetDim() const
{
    return dim_;
}

template <typename T>
void HLVectorTmpl<T>::SetDim(int32_t n)
{
    if (n < 0)
        n = 0;
    if (n == dim_)
        return;
    T* storage = n > kInlineCount ? new T[static_cast<size_t>(n)] : (n > 0 ? inline_ : nullptr);
    const int32_t keep = std::min(dim_, n);
    if (storage != data_)
        std::copy(data_, data_ + keep, storage);
    std::fill(storage + keep, storage + n, T(0));
    if (dim_ > kInlineCount)
        delete[] data_;
    data_ = storage;
    dim_ = n;
}

template <typename T>
HLVectorTmpl<T>& HLVectorTmpl<T>::operator=(const HLVectorTmpl& other)
{
    if (this != &other)
        SetValues(other.dim_, other.data_);
    return *this;
}

template <typename T>
void HLVectorTmpl<T>::CheckIndex(int32_t i, int32_t line) const
{
    if (i < 0 || i >= dim_)
        HLRaise(IndexError, nullptr, kSource, line);
}

template <typename T>
void HLVectorTmpl<T>::CheckSameDim(const HLVectorTmpl& other, int32_t line) const
{
    if (other.dim_ != dim_)
        HLRaise(DimMismatch, nullptr, kSource, line);
}

template <typename T>
T& HLVectorTmpl<T>::operator[](int32_t i)
{
    CheckIndex(i, 110);
    return data_[i];
}

template <typename T>
T HLVectorTmpl<T>::operator[](int32_t i) const
{
    CheckIndex(i, 120);
    return data_[i];
}

template <typename T>
T& HLVectorTmpl<T>::At(int32_t i)
{
    CheckIndex(i, 130);
    return data_[i];
}

template <typename T>
T HLVectorTmpl<T>::At(int32_t i) const
{
    CheckIndex(i, 140);
    return data_[i];
}

template <typename T>
T* HLVectorTmpl<T>::GetPtr(int32_t i)
{
    return data_ + i;
}

template <typename T>
T HLVectorTmpl<T>::Get(int32_t i) const
{
    return data_[i];
}

template <typename T>
T* HLVectorTmpl<T>::GetData()
{
    return data_;
}

template <typename T>
void HLVectorTmpl<T>::SetValues(int32_t n, const T* values)
{
    SetDim(n);
    if (values && dim_ > 0 && values != data_)
        std::copy(values, values + dim_, data_);
}

template <typename T>
HLVectorTmpl<T>& HLVectorTmpl<T>::operator+=(T s)
{
    if (s != 0) {
        for (int32_t i = 0; i < dim_; ++i)
            data_[i] = HLVectorTmplLocal::Add(data_[i], s);
    }
    return *this;
}

template <typename T>
HLVectorTmpl<T>& HLVectorTmpl<T>::operator+=(const HLVectorTmpl& other)
{
    CheckSameDim(other, 210);
    for (int32_t i = 0; i < dim_; ++i)
        data_[i] = HLVectorTmplLocal::Add(data_[i], other.data_[i]);
    return *this;
}

template <typename T>
HLVectorTmpl<T>& HLVectorTmpl<T>::operator-=(T s)
{
    if (s != 0) {
        for (int32_t i = 0; i < dim_; ++i)
            data_[i] = HLVectorTmplLocal::Subtract(data_[i], s);
    }
    return *this;
}

template <typename T>
HLVectorTmpl<T>& HLVectorTmpl<T>::operator-=(const HLVectorTmpl& other)
{
    CheckSameDim(other, 230);
    for (int32_t i = 0; i < dim_; ++i)
        data_[i] = HLVectorTmplLocal::Subtract(data_[i], other.data_[i]);
    return *this;
}

template <typename T>
HLVectorTmpl<T>& HLVectorTmpl<T>::operator*=(T s)
{
    if (s != 1) {
        for (int32_t i = 0; i < dim_; ++i)
            data_[i] = HLVectorTmplLocal::Multiply(data_[i], s);
    }
    return *this;
}

template <typename T>
HLVectorTmpl<T>& HLVectorTmpl<T>::operator/=(T s)
{
    if (s == 0)
        HLRaise(DivZero, nullptr, kSource, 250);
    if (s != 1) {
        for (int32_t i = 0; i < dim_; ++i)
            data_[i] = HLVectorTmplLocal::Divide(data_[i], s);
    }
    return *this;
}

template <typename T>
HLVectorTmpl<T> HLVectorTmpl<T>::operator+(T s) const
{
    HLVectorTmpl result(*this);
    result += s;
    return result;
}

template <typename T>
HLVectorTmpl<T> HLVectorTmpl<T>::operator+(const HLVectorTmpl& other) const
{
    CheckSameDim(other, 270);
    HLVectorTmpl result(*this);
    result += other;
    return result;
}

template <typename T>
HLVectorTmpl<T> HLVectorTmpl<T>::operator+() const
{
    return *this;
}

template <typename T>
HLVectorTmpl<T> HLVectorTmpl<T>::operator-(T s) const
{
    HLVectorTmpl result(*this);
    result -= s;
    return result;
}

template <typename T>
HLVectorTmpl<T> HLVectorTmpl<T>::operator-(const HLVectorTmpl& other) const
{
    CheckSameDim(other, 290);
    HLVectorTmpl result(*this);
    result -= other;
    return result;
}

template <typename T>
HLVectorTmpl<T> HLVectorTmpl<T>::operator-() const
{
    HLVectorTmpl result(*this);
    for (int32_t i = 0; i < dim_; ++i)
        result.data_[i] = HLVectorTmplLocal::Subtract<T>(0, data_[i]);
    return result;
}

template <typename T>
bool HLVectorTmpl<T>::operator==(const HLVectorTmpl& other) const
{
    return dim_ == other.dim_ && std::equal(data_, data_ + dim_, other.data_);
}

template <typename T>
bool HLVectorTmpl<T>::operator!=(const HLVectorTmpl& other) const
{
    return !(*this == other);
}

template <typename T>
HLVectorTmpl<T> HLVectorTmpl<T>::operator*(T s) const
{
    HLVectorTmpl result(*this);
    result *= s;
    return result;
}

template <typename T>
T HLVectorTmpl<T>::operator*(const HLVectorTmpl& other) const
{
    CheckSameDim(other, 330);
    T sum = 0;
    for (int32_t i = 0; i < dim_; ++i)
        sum = HLVectorTmplLocal::Add(sum, HLVectorTmplLocal::Multiply(data_[i], other.data_[i]));
    return sum;
}

template <typename T>
HLVectorTmpl<T> HLVectorTmpl<T>::operator/(T s) const
{
    if (s == 0)
        HLRaise(DivZero, nullptr, kSource, 340);
    HLVectorTmpl result(*this);
    result /= s;
    return result;
}

template <typename T>
void HLVectorTmpl<T>::CheckRange(int32_t& start, int32_t& end, int32_t line) const
{
    if (start < 0)
        start = 0;
    if (end < 0)
        end = dim_ - 1;
    if (start >= dim_ || end < start || end >= dim_)
        HLRaise(IndexError, nullptr, kSource, line);
}

template <typename T>
bool HLVectorTmpl<T>::NormRange(int32_t& start, int32_t& end, int32_t line) const
{
    if (dim_ == 0)
        return false;
    CheckRange(start, end, line);
    return true;
}

template <typename T>
T HLVectorTmpl<T>::Norm(int32_t kind, int32_t start, int32_t end) const
{
    return Reduce(nullptr, kind, start, end);
}

template <typename T>
T HLVectorTmpl<T>::Distance(const HLVectorTmpl& other, int32_t kind, int32_t start, int32_t end) const
{
    CheckSameDim(other, 360);
    return Reduce(other.data_, kind, start, end);
}

template <typename T>
T HLVectorTmpl<T>::Reduce(const T* other, int32_t kind, int32_t start, int32_t end) const
{
    using namespace HLVectorTmplLocal;
    if (!NormRange(start, end, 370))
        return 0;
    if (kind < 0 || kind > 2)
        HLRaise(ArgErr, nullptr, kSource, 380);
    T result = 0;
    for (int32_t i = start; i <= end; ++i) {
        const T d = AbsDifference(data_[i], other ? other[i] : T(0));
        if (kind == 0) {
            // Compared unsigned, so the wrapped magnitude of the smallest int32_t still counts.
            if (static_cast<Wide<T>>(d) > static_cast<Wide<T>>(result))
                result = d;
        } else {
            result = Add(result, kind == 1 ? d : Multiply(d, d));
        }
    }
    return result;
}

template <typename T>
T HLVectorTmpl<T>::Sum(int32_t start, int32_t end) const
{
    if (start < 0)
        start = 0;
    if (end < 0)
        end = dim_ - 1;
    if (end < start)
        return 0;
    if (end >= dim_)
        HLRaise(IndexError, nullptr, kSource, 410);
    T sum = 0;
    for (int32_t i = start; i <= end; ++i)
        sum = HLVectorTmplLocal::Add(sum, data_[i]);
    return sum;
}

template <typename T>
T HLVectorTmpl<T>::Min(int32_t start, int32_t end) const
{
    if (dim_ == 0)
        HLRaise(DimMismatch, nullptr, kSource, 420);
    NormRange(start, end, 425);
    return *std::min_element(data_ + start, data_ + end + 1);
}

template <typename T>
T HLVectorTmpl<T>::Max(int32_t start, int32_t end) const
{
    if (dim_ == 0)
        HLRaise(DimMismatch, nullptr, kSource, 430);
    NormRange(start, end, 435);
    return *std::max_element(data_ + start, data_ + end + 1);
}

template <typename T>
bool HLVectorTmpl<T>::FillRange(int32_t& start, int32_t& end, int32_t line) const
{
    if (dim_ == 0 && start < 0 && end < 0)
        return false;
    CheckRange(start, end, line);
    return true;
}

template <typename T>
void HLVectorTmpl<T>::Fill(T value, int32_t start, int32_t end)
{
    if (FillRange(start, end, 450))
        std::fill(data_ + start, data_ + end + 1, value);
}

template <typename T>
void HLVectorTmpl<T>::LimitToVectors(const HLVectorTmpl& low, const HLVectorTmpl& high, int32_t start,
                                     int32_t end)
{
    if (!FillRange(start, end, 460))
        return;
    for (int32_t i = start; i <= end; ++i) {
        if (i < low.dim_ && data_[i] < low.data_[i])
            data_[i] = low.data_[i];
        if (i < high.dim_ && data_[i] > high.data_[i])
            data_[i] = high.data_[i];
    }
}

template <typename T>
void HLVectorTmpl<T>::Limit(T low, T high, int32_t start, int32_t end)
{
    if (!FillRange(start, end, 470))
        return;
    for (int32_t i = start; i <= end; ++i) {
        if (data_[i] < low)
            data_[i] = low;
        else if (data_[i] > high)
            data_[i] = high;
    }
}

template class HLVectorTmpl<int32_t>;
template class HLVectorTmpl<uint8_t>;
template class HLVectorTmpl<uint16_t>;

double HLMin3(double a, double b, double c)
{
    return std::min(a, std::min(b, c));
}

double HLMedian3(double a, double b, double c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}
