/*
 * Computes statistics, norms, arithmetic, interpolation and integer and text conversions on a
 * vector of doubles, and manages the storage behind them. count_ is set exactly while dim_ is
 * above kInlineCount; data_ then points to a pooled array that several vectors may share, and
 * otherwise to inline_. Code that changes values needs private storage first: Detach keeps the
 * values, MakeWritable prepares for a full overwrite, and SetDim keeps the leading values and
 * zeroes added ones. The length of an array is not stored with it, so dim_ must still hold that
 * length when the array goes back through Release or ReleaseArray.
 */
#include "HLMath/HLVector.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>
#include <typeinfo>
#include <vector>

#include "HLCore/HLByteOrder.h"
#include "HLCore/HLError.h"
#include "HLCore/HLMemoryCache.h"
#include "HLIO/HLStream.h"
#include "HLIO/HLXStream.h"
#include "HLMath/HLMathTools.h"
#include "HLSystem/Platform/HLPlatform.h"

namespace {

constexpr const char* kHLVectorSource = HLVector::kSource;

// Fixed lines of the vector's checks.
constexpr int32_t kLineIndex = 96;
constexpr int32_t kLineMatrixWidth = 131;
constexpr int32_t kLineRange = 402;
constexpr int32_t kLineEmpty = 409;
constexpr int32_t kLineDimMismatch = 517;
constexpr int32_t kLineDivZero = 604;
constexpr int32_t kLinePNorm = 455;
constexpr int32_t kLineConversion = 731;

// Reports kSource with one of the fixed numbers above, so the reported position stays the same
// when code in between is moved.
[[noreturn]] void Raise(int32_t code, int32_t line)
{
    HLRaise(code, nullptr, kHLVectorSource, line);
}

// Needed before loops that run to one vector's dimension and index the other without a check of
// their own.
void CheckSameDim(const HLVector& a, const HLVector& b)
{
    if (a.GetDim() != b.GetDim())
        Raise(DimMismatch, kLineDimMismatch);
}

// Both ends are inclusive, so a range holds end - start + 1 values, and an end below start means
// no values.
struct Range
{
    int32_t start;
    int32_t end;
};

// A negative start is the first index, a negative end the last; an end beyond the vector is
// cut to its last value so that no range reads outside the values.
Range ResolveRange(int32_t dim, int32_t start, int32_t end)
{
    if (start < 0)
        start = 0;
    // With dim 0 this gives end -1, below the start of 0, so a loop over the range does not run.
    if (end < 0 || end >= dim)
        end = dim - 1;
    return {start, end};
}

// With dim 5, (2, -1) becomes 2..4 and (1, 9) becomes 1..4, while (5, -1) and (3, 1) raise
// IndexError. With dim 0 it raises for every input, so callers that accept an empty vector must
// return before calling it.
Range CheckedRange(int32_t dim, int32_t start, int32_t end)
{
    Range r = ResolveRange(dim, start, end);
    if (r.start >= dim || r.end < r.start)
        Raise(IndexError, kLineRange);
    return r;
}

// Statistics that have no value for an empty vector.
Range CheckedNonEmptyRange(int32_t dim, int32_t start, int32_t end)
{
    // Tested first so that an empty vector reports DimMismatch rather than the IndexError that
    // CheckedRange would raise.
    if (dim < 1)
        Raise(DimMismatch, kLineEmpty);
    return CheckedRange(dim, start, end);
}

// Zero of either sign and NaN fail both comparisons and give 0.
double Sign(double v)
{
    return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
}

}  // namespace

// Storage.

void HLVector::RaiseIndexError()
{
    Raise(IndexError, kLineIndex);
}

// Gives up one reference, and whoever brings the count to 0 returns both blocks. dim must be the
// length the array was allocated with, because the value pool is told the size on return.
void HLVector::ReleaseArray(int32_t* count, double* data, int32_t dim)
{
    if (HLAtomicDecrement(count) == 0) {
        HLVectorCountCache().Free(count, 1);
        HLVectorValueCache().Free(data, static_cast<uint32_t>(dim));
    }
}

// Leaves the vector pointing at inline_ but does not touch dim_ or fill in values; callers set
// both afterwards. It reads dim_ as the length of the array, so a new dimension must be stored
// after this call, not before.
void HLVector::Release()
{
    if (count_) {
        ReleaseArray(count_, data_, dim_);
        count_ = nullptr;
        data_ = inline_;
    }
}

namespace {

// A pooled array of n values and its count of 1; nothing leaks when the second request fails.
void AllocArray(int32_t n, double*& block, int32_t*& count)
{
    block = HLVectorValueCache().Alloc(static_cast<uint32_t>(n));
    try {
        count = HLVectorCountCache().Alloc(1);
    } catch (...) {
        // The value array has no owner yet, so it is handed back here before the error travels on.
        HLVectorValueCache().Free(block, static_cast<uint32_t>(n));
        throw;
    }
    *count = 1;
}

}  // namespace

// An unshared vector that already has n values keeps its storage and values. In the other cases
// the contents are to be treated as unset, even when n equals the old dimension, because a shared
// array is replaced by a new one without copying.
void HLVector::MakeWritable(int32_t n)
{
    if (n < 0)
        n = 0;
    bool shared = count_ && __atomic_load_n(count_, __ATOMIC_ACQUIRE) > 1;
    if (n == dim_ && !shared)
        return;
    // Going from 12 values to 5 returns the array to the pool and continues in inline_, whose
    // contents are then stale.
    if (n <= kInlineCount) {
        Release();
        dim_ = n;
        return;
    }
    double* block;
    int32_t* count;
    // Allocated before Release, so a failed allocation leaves the vector with its old array and
    // dimension.
    AllocArray(n, block, count);
    Release();
    count_ = count;
    data_ = block;
    dim_ = n;
}

// Called from Detach when the count is above 1, which implies a pooled array. The copy is made
// while this vector still holds its reference, so the old values cannot disappear during the
// memcpy.
void HLVector::DetachShared()
{
    double* block;
    int32_t* count;
    AllocArray(dim_, block, count);
    std::memcpy(block, data_, static_cast<size_t>(dim_) * sizeof(double));
    int32_t* oldCount = count_;
    double* oldData = data_;
    count_ = count;
    data_ = block;
    // The other owners may have let go since Detach looked at the count; ReleaseArray then finds
    // this to be the last reference and frees the array.
    ReleaseArray(oldCount, oldData, dim_);
}

void HLVector::SetDim(int32_t n)
{
    if (n < 0)
        n = 0;
    // Returns without detaching, so after a call with the unchanged dimension the array may still
    // be shared. Code that then writes through data_ has to call Detach itself.
    if (n == dim_)
        return;
    int32_t oldDim = dim_;
    // Stays within inline_: shrinking changes just dim_, and growing zeroes the slots that become
    // visible, since they may hold values left from an earlier, longer state.
    if (!count_ && n <= kInlineCount) {
        for (int32_t i = oldDim < 0 ? 0 : oldDim; i < n; ++i)
            inline_[i] = 0;
        dim_ = n;
        return;
    }
    int32_t* oldCount = count_;
    double* oldData = data_;
    double* block = inline_;
    int32_t* count = nullptr;
    // The remaining cases switch storage. Growing from 8 to 9 moves the values into a new array,
    // and shrinking from 9 to 8 moves them back to inline_. Allocation comes before any member
    // changes, so a failure leaves the vector intact.
    if (n > kInlineCount)
        AllocArray(n, block, count);
    int32_t keep = oldDim < n ? oldDim : n;
    if (keep < 0)
        keep = 0;
    if (block != oldData)
        std::memmove(block, oldData, static_cast<size_t>(keep) * sizeof(double));
    for (int32_t i = keep; i < n; ++i)
        block[i] = 0;
    count_ = count;
    data_ = block;
    dim_ = n;
    // The old array is given back last, after its values were copied, and with oldDim, the length
    // it was allocated with.
    if (oldCount)
        ReleaseArray(oldCount, oldData, oldDim);
}

// Construction.

HLVector::HLVector(int32_t dim, HLColorType type, Uninitialized) : type_(type)
{
    // Runs on the member defaults of an empty inline vector, so there is nothing to release; a
    // negative dim gives an empty vector.
    MakeWritable(dim);
}

HLVector::HLVector(int32_t dim, HLColorType type, const double* values) : type_(type)
{
    MakeWritable(dim);
    if (values)
        std::memcpy(data_, values, static_cast<size_t>(dim_) * sizeof(double));
    else
        std::memset(data_, 0, static_cast<size_t>(dim_) * sizeof(double));
}

HLVector::HLVector(int32_t dim, HLColorType type, double x0, double x1, double x2, double x3) : type_(type)
{
    MakeWritable(dim);
    const double first[4] = {x0, x1, x2, x3};
    for (int32_t i = 0; i < dim_; ++i)
        data_[i] = i < 4 ? first[i] : 0.0;
}

HLVector::HLVector(const HLVectorData& source)
{
    Assign(source);
}

HLVector::HLVector(const HLMatrixData& matrix)
{
    if (matrix.GetWidth() != 1)
        Raise(IndexError, kLineMatrixWidth);
    int32_t n = matrix.GetHeight();
    MakeWritable(n);
    type_ = matrix.GetColorType();
    for (int32_t i = 0; i < dim_; ++i)
        data_[i] = matrix.Get(i, 0);
}

// A pooled array is shared by raising its count. Inline values are copied, and data_ keeps its
// default of this object's own inline_; taking other.data_ there would point into the other
// object.
HLVector::HLVector(const HLVector& other) : count_(other.count_), type_(other.type_), dim_(other.dim_)
{
    if (count_) {
        HLAtomicIncrement(count_);
        data_ = other.data_;
    } else {
        std::memcpy(inline_, other.inline_, static_cast<size_t>(dim_) * sizeof(double));
    }
}

// Taking over a pooled array leaves the source empty and pointing at its own inline_. Inline
// values are copied instead, and the source then keeps its dimension and values, so a moved-from
// vector is not necessarily empty.
HLVector::HLVector(HLVector&& other) noexcept : count_(other.count_), type_(other.type_), dim_(other.dim_)
{
    if (count_) {
        data_ = other.data_;
        other.count_ = nullptr;
        other.data_ = other.inline_;
        other.dim_ = 0;
    } else {
        std::memcpy(inline_, other.inline_, static_cast<size_t>(dim_) * sizeof(double));
    }
}

HLVector::~HLVector()
{
    Release();
}

HLVector& HLVector::operator=(const HLVector& other)
{
    if (this == &other)
        return *this;
    // Vectors that already share one array need no change of reference. Otherwise the old array is
    // released while dim_ still holds its length; dim_ is updated at the end.
    if (!(count_ && count_ == other.count_)) {
        if (other.count_) {
            HLAtomicIncrement(other.count_);
            Release();
            count_ = other.count_;
            data_ = other.data_;
        } else {
            Release();
            std::memcpy(inline_, other.inline_, static_cast<size_t>(other.dim_) * sizeof(double));
        }
    }
    type_ = other.type_;
    dim_ = other.dim_;
    return *this;
}

HLVector& HLVector::operator=(HLVector&& other) noexcept
{
    if (this == &other)
        return *this;
    // Both hold the same array and therefore the same dimension, so the colour type is the one
    // thing left to take over. The source keeps its own reference.
    if (count_ && count_ == other.count_) {
        type_ = other.type_;
        return *this;
    }
    // Must come before dim_ is overwritten, because the release uses it as the length of the old
    // array.
    Release();
    if (other.count_) {
        count_ = other.count_;
        data_ = other.data_;
        other.count_ = nullptr;
        other.data_ = other.inline_;
        dim_ = other.dim_;
        other.dim_ = 0;
    } else {
        dim_ = other.dim_;
        std::memcpy(inline_, other.inline_, static_cast<size_t>(dim_) * sizeof(double));
    }
    type_ = other.type_;
    return *this;
}

// Setting all values.

void HLVector::Assign(const HLVectorData& source)
{
    if (&source == this)
        return;
    // Reads the source's values directly instead of through a virtual Get per value. Unlike
    // operator=, this copies the values even for a pooled source, so the two vectors do not share
    // an array afterwards.
    if (typeid(source) == typeid(HLVector)) {
        // The source keeps its own reference, so its values stay readable after this vector
        // gives up a shared array.
        const HLVector& v = static_cast<const HLVector&>(source);
        MakeWritable(v.dim_);
        type_ = v.type_;
        if (data_ != v.data_)
            std::memcpy(data_, v.data_, static_cast<size_t>(dim_) * sizeof(double));
        return;
    }
    int32_t n = source.GetDim();
    // Either branch ends with storage that no other vector sees. Detach may copy old values that
    // the loop then overwrites.
    if (n != dim_)
        MakeWritable(n);
    else
        Detach();
    type_ = source.GetColorType();
    for (int32_t i = 0; i < dim_; ++i)
        data_[i] = source.Get(i);
}

void HLVector::SetValues(int32_t n, const double* values)
{
    if (n < 0)
        n = 0;
    // Covers a pointer into this vector. For example, v.SetValues(3, v.GetPtr(2)) leaves the
    // former values 2, 3 and 4, which MakeWritable could otherwise have released before they were
    // copied.
    if (values >= data_ && values < data_ + dim_) {
        // The values are this vector's own: keep them readable while the storage changes.
        HLVector copy(n, type_, values);
        *this = static_cast<HLVector&&>(copy);
        return;
    }
    MakeWritable(n);
    // With n of 0 the pointer is not read, so it may then be null.
    if (n > 0)
        std::memcpy(data_, values, static_cast<size_t>(n) * sizeof(double));
}

// The n further arguments must be doubles: write 1.0 and not 1, because va_arg reads each of them
// as a double without any conversion.
void HLVector::SetValuesList(int32_t n, ...)
{
    if (n < 0)
        n = 0;
    MakeWritable(n);
    va_list arguments;
    va_start(arguments, n);
    for (int32_t i = 0; i < n; ++i)
        data_[i] = va_arg(arguments, double);
    va_end(arguments);
}

// out needs room for GetDim() values; an empty vector leaves it untouched.
void HLVector::GetValues(double* out) const
{
    if (dim_ > 0)
        std::memcpy(out, data_, static_cast<size_t>(dim_) * sizeof(double));
}

// Range statistics.

double HLVector::Sum(int32_t start, int32_t end) const
{
    // Resolves without checking, so an empty vector, a start past the end or a reversed range sums
    // to 0. The statistics that use CheckedRange raise IndexError for such a range on a vector
    // with values.
    Range r = ResolveRange(dim_, start, end);
    double sum = 0;
    for (int32_t i = r.start; i <= r.end; ++i)
        sum += data_[i];
    return sum;
}

double HLVector::SquareSum(int32_t start, int32_t end) const
{
    // An empty vector gives 0 for any range, which has to be decided before CheckedRange would
    // raise.
    if (dim_ < 1)
        return 0;
    Range r = CheckedRange(dim_, start, end);
    double sum = 0;
    for (int32_t i = r.start; i <= r.end; ++i)
        sum += data_[i] * data_[i];
    return sum;
}

double HLVector::AbsSum(int32_t start, int32_t end) const
{
    if (dim_ < 1)
        return 0;
    Range r = CheckedRange(dim_, start, end);
    double sum = 0;
    for (int32_t i = r.start; i <= r.end; ++i)
        sum += std::fabs(data_[i]);
    return sum;
}

double HLVector::Norm(int32_t start, int32_t end) const
{
    if (dim_ < 1)
        return 0;
    Range r = CheckedRange(dim_, start, end);
    // A single value needs no squaring, which avoids rounding and the overflow that squaring
    // something like 1e200 would cause.
    if (r.start == r.end)
        return std::fabs(data_[r.start]);
    return std::sqrt(SquareSum(r.start, r.end));
}

double HLVector::Mean(int32_t start, int32_t end) const
{
    Range r = CheckedNonEmptyRange(dim_, start, end);
    // For {2, 4, 9} and start 1 the range is 1..2, giving 13 / 2 = 6.5.
    return Sum(r.start, r.end) / (r.end - r.start + 1);
}

// The strict comparison keeps the first of equal values. A NaN at the start of the range stays the
// result because no comparison with it succeeds; a NaN further on is passed over.
int32_t HLVector::MinIndex(int32_t start, int32_t end) const
{
    Range r = CheckedNonEmptyRange(dim_, start, end);
    int32_t best = r.start;
    for (int32_t i = r.start + 1; i <= r.end; ++i)
        if (data_[i] < data_[best])
            best = i;
    return best;
}

int32_t HLVector::MaxIndex(int32_t start, int32_t end) const
{
    Range r = CheckedNonEmptyRange(dim_, start, end);
    int32_t best = r.start;
    for (int32_t i = r.start + 1; i <= r.end; ++i)
        if (data_[i] > data_[best])
            best = i;
    return best;
}

double HLVector::Min(int32_t start, int32_t end) const
{
    return data_[MinIndex(start, end)];
}

double HLVector::Max(int32_t start, int32_t end) const
{
    return data_[MaxIndex(start, end)];
}

// Compares magnitudes but returns the value with its sign: {-2, 3} gives -2. The first of equal
// magnitudes wins.
double HLVector::MinAbs(int32_t start, int32_t end) const
{
    Range r = CheckedNonEmptyRange(dim_, start, end);
    int32_t best = r.start;
    for (int32_t i = r.start + 1; i <= r.end; ++i)
        if (std::fabs(data_[i]) < std::fabs(data_[best]))
            best = i;
    return data_[best];
}

// Returns the signed value, so {-3, 2} gives -3; a caller that wants the magnitude takes fabs of
// the result, as PNorm does.
double HLVector::MaxAbs(int32_t start, int32_t end) const
{
    Range r = CheckedNonEmptyRange(dim_, start, end);
    int32_t best = r.start;
    for (int32_t i = r.start + 1; i <= r.end; ++i)
        if (std::fabs(data_[i]) > std::fabs(data_[best]))
            best = i;
    return data_[best];
}

// Norms and distances.

double HLVector::PNorm(double p) const
{
    // Comes before the check of p, so an empty vector gives 0 even for a negative p.
    if (dim_ < 1)
        return 0;
    if (p < 0)
        Raise(ArgErr, kLinePNorm);
    // p of 0 selects the largest magnitude, not a count of the non-zero values.
    if (p == 0)
        return std::fabs(MaxAbs());
    if (p == 1)
        return AbsSum();
    if (p == 2)
        return std::sqrt(SquareSum());
    // General case: for {1, 4} and p 0.5 the sum is 1 + 2 = 3, and 3 to the power 1 / 0.5 gives 9.
    double sum = 0;
    for (int32_t i = 0; i < dim_; ++i)
        sum += std::pow(std::fabs(data_[i]), p);
    return std::pow(sum, 1 / p);
}

double HLVector::SquareDistance(const HLVector& other) const
{
    CheckSameDim(*this, other);
    double sum = 0;
    for (int32_t i = 0; i < dim_; ++i) {
        double d = data_[i] - other.data_[i];
        sum += d * d;
    }
    return sum;
}

double HLVector::Distance(const HLVector& other) const
{
    return std::sqrt(SquareDistance(other));
}

double HLVector::MaxDistance(const HLVector& other) const
{
    CheckSameDim(*this, other);
    double largest = 0;
    for (int32_t i = 0; i < dim_; ++i) {
        double d = std::fabs(data_[i] - other.data_[i]);
        // A NaN difference fails this test, so it does not affect the result.
        if (d > largest)
            largest = d;
    }
    return largest;
}

double DotProduct(const HLVector& a, const HLVector& b)
{
    CheckSameDim(a, b);
    const double* x = a.GetData();
    const double* y = b.GetData();
    double sum = 0;
    for (int32_t i = 0, n = a.GetDim(); i < n; ++i)
        sum += x[i] * y[i];
    return sum;
}

bool VectorEqual(const HLVector& a, const HLVector& b)
{
    if (a.GetDim() != b.GetDim())
        return false;
    if (a.SharesStorageWith(b))
        return true;
    // Comparing bytes makes 0.0 and -0.0 unequal, while NaNs with the same bits count as equal;
    // operator== and operator!= follow this.
    return a.GetDim() < 1 ||
           std::memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.GetDim()) * sizeof(double)) == 0;
}

// In-place changes.

void HLVector::Fill(double x, int32_t start, int32_t end)
{
    // With the default range an empty vector is left alone; naming a start or end on one goes on
    // to CheckedRange and raises IndexError.
    if (dim_ < 1 && start < 0 && end < 0)
        return;
    Range r = CheckedRange(dim_, start, end);
    // The range is checked first, so a bad one raises without copying a shared array.
    Detach();
    for (int32_t i = r.start; i <= r.end; ++i)
        data_[i] = x;
}

void HLVector::Remove(int32_t index)
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(dim_))
        RaiseIndexError();
    // The shift below writes through data_, so sharing has to end before it. SetDim then drops the
    // last slot, returning to inline storage when 9 values become 8.
    Detach();
    std::memmove(data_ + index, data_ + index + 1, static_cast<size_t>(dim_ - index - 1) * sizeof(double));
    SetDim(dim_ - 1);
}

void HLVector::Insert(int32_t index, double x)
{
    // An index equal to the dimension is allowed and appends.
    if (index < 0 || index > dim_)
        RaiseIndexError();
    SetDim(dim_ + 1);
    Detach();
    // dim_ already counts the new slot, so dim_ - 1 - index old values move up. Inserting at 1
    // into 4 values moves 3 of them; memmove is needed because the areas overlap.
    std::memmove(data_ + index + 1, data_ + index, static_cast<size_t>(dim_ - 1 - index) * sizeof(double));
    data_[index] = x;
}

HLVector& HLVector::operator+=(const HLVector& other)
{
    CheckSameDim(*this, other);
    Detach();
    // Taken after Detach, so that v += v reads the array now being written rather than the one
    // given up.
    const double* y = other.data_;
    for (int32_t i = 0; i < dim_; ++i)
        data_[i] += y[i];
    return *this;
}

HLVector& HLVector::operator-=(const HLVector& other)
{
    CheckSameDim(*this, other);
    Detach();
    const double* y = other.data_;
    for (int32_t i = 0; i < dim_; ++i)
        data_[i] -= y[i];
    return *this;
}

void HLVector::AddScalar(double x)
{
    if (x == 0)
        return;
    Detach();
    for (int32_t i = 0; i < dim_; ++i)
        data_[i] += x;
}

void HLVector::SubtractScalar(double x)
{
    if (x == 0)
        return;
    Detach();
    for (int32_t i = 0; i < dim_; ++i)
        data_[i] -= x;
}

HLVector& HLVector::operator*=(double x)
{
    if (x == 1)
        return *this;
    Detach();
    for (int32_t i = 0; i < dim_; ++i)
        data_[i] *= x;
    return *this;
}

HLVector& HLVector::operator/=(double x)
{
    if (x == 1)
        return *this;
    // Also true for -0.0. It is tested before Detach, so the vector is unchanged when this raises.
    if (x == 0)
        Raise(DivZero, kLineDivZero);
    Detach();
    for (int32_t i = 0; i < dim_; ++i)
        data_[i] /= x;
    return *this;
}

void HLVector::Limit(double min, double max, int32_t start, int32_t end)
{
    // An empty vector is accepted for the default range, given as exactly -1 and -1.
    if (dim_ < 1 && start == -1 && end == -1)
        return;
    Range r = CheckedRange(dim_, start, end);
    Detach();
    for (int32_t i = r.start; i <= r.end; ++i) {
        // The lower limit is tested first: with min 5 and max 3, a value of 1 becomes 5. NaN fails
        // both tests and stays.
        if (data_[i] < min)
            data_[i] = min;
        else if (data_[i] > max)
            data_[i] = max;
    }
}

void HLVector::LimitToVectors(const HLVector& low, const HLVector& high, int32_t start, int32_t end)
{
    if (dim_ < 1 && start == -1 && end == -1)
        return;
    Range r = CheckedRange(dim_, start, end);
    // A bound that is this vector itself (or shares its array) keeps the values read before.
    HLVector lowBound(low);
    // These copies hold a reference to a pooled array, so the count that Detach sees includes them
    // and writing moves to a new array. Inline bounds are copied by value.
    HLVector highBound(high);
    Detach();
    for (int32_t i = r.start; i <= r.end; ++i) {
        // A bound shorter than the range leaves the values past its end unlimited on that side.
        // The upper test sees the value already raised, so the upper bound wins a conflict: 1 with
        // low 5 and high 3 becomes 5, then 3.
        if (i < lowBound.dim_ && data_[i] < lowBound.data_[i])
            data_[i] = lowBound.data_[i];
        if (i < highBound.dim_ && data_[i] > highBound.data_[i])
            data_[i] = highBound.data_[i];
    }
}

// New vectors.

HLVector HLVector::operator-() const
{
    HLVector r(dim_, type_, Uninitialized{});
    for (int32_t i = 0; i < dim_; ++i)
        r.data_[i] = -data_[i];
    return r;
}

HLVector operator+(const HLVector& a, const HLVector& b)
{
    CheckSameDim(a, b);
    HLVector r(a.GetDim(), a.GetColorType(), HLVector::Uninitialized{});
    // The non-const GetData does not detach; writing through it is fine here because r was just
    // created and nothing shares its array.
    double* out = r.GetData();
    const double* x = a.GetData();
    const double* y = b.GetData();
    for (int32_t i = 0, n = a.GetDim(); i < n; ++i)
        out[i] = x[i] + y[i];
    return r;
}

HLVector operator-(const HLVector& a, const HLVector& b)
{
    CheckSameDim(a, b);
    HLVector r(a.GetDim(), a.GetColorType(), HLVector::Uninitialized{});
    double* out = r.GetData();
    const double* x = a.GetData();
    const double* y = b.GetData();
    for (int32_t i = 0, n = a.GetDim(); i < n; ++i)
        out[i] = x[i] - y[i];
    return r;
}

HLVector operator*(const HLVector& v, double x)
{
    // Returns a copy, which for a pooled vector shares the array instead of computing new values.
    if (x == 1)
        return v;
    HLVector r(v.GetDim(), v.GetColorType(), HLVector::Uninitialized{});
    double* out = r.GetData();
    const double* in = v.GetData();
    for (int32_t i = 0, n = v.GetDim(); i < n; ++i)
        out[i] = in[i] * x;
    return r;
}

HLVector operator*(double x, const HLVector& v)
{
    return v * x;
}

HLVector operator/(const HLVector& v, double x)
{
    if (x == 1)
        return v;
    if (x == 0)
        Raise(DivZero, kLineDivZero);
    // Multiplies by the reciprocal, so the last bits can differ from operator/=, which divides
    // each value.
    return v * (1 / x);
}

namespace {

// Applies op to the pairs (a[i], b[i]) in that order and gives the result the colour type of a.
// The order matters to the operations below, which keep a's value in their fallback case.
template <typename Op>
HLVector Elementwise(const HLVector& a, const HLVector& b, Op op)
{
    CheckSameDim(a, b);
    HLVector r(a.GetDim(), a.GetColorType(), HLVector::Uninitialized{});
    double* out = r.GetData();
    const double* x = a.GetData();
    const double* y = b.GetData();
    for (int32_t i = 0, n = a.GetDim(); i < n; ++i)
        out[i] = op(x[i], y[i]);
    return r;
}

}  // namespace

HLVector ElementProduct(const HLVector& a, const HLVector& b)
{
    return Elementwise(a, b, [](double x, double y) { return x * y; });
}

// Keeps a's value unless b's is strictly smaller, so a NaN in b is ignored while a NaN in a
// remains in the result.
HLVector ElementMin(const HLVector& a, const HLVector& b)
{
    return Elementwise(a, b, [](double x, double y) { return y < x ? y : x; });
}

HLVector ElementMax(const HLVector& a, const HLVector& b)
{
    return Elementwise(a, b, [](double x, double y) { return y > x ? y : x; });
}

HLVector ElementQuotient(const HLVector& a, const HLVector& b, bool raise)
{
    CheckSameDim(a, b);
    // All divisors are checked before any quotient is computed. Without raise, {6, 5} by {2, 0}
    // gives {3, 5}.
    if (raise)
        for (int32_t i = 0, n = b.GetDim(); i < n; ++i)
            if (b.GetUnchecked(i) == 0)
                Raise(DivZero, kLineDivZero);
    return Elementwise(a, b, [](double x, double y) { return y == 0 ? x : x / y; });
}

HLVector ElementQuotientChecked(const HLVector& a, const HLVector& b)
{
    return ElementQuotient(a, b, true);
}

// Defined for three values on both sides: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1). The result
// takes the colour type of a.
HLVector CrossProduct(const HLVector& a, const HLVector& b)
{
    if (a.GetDim() != 3 || b.GetDim() != 3)
        Raise(DimMismatch, kLineDimMismatch);
    const double* x = a.GetData();
    const double* y = b.GetData();
    return HLVector(3, a.GetColorType(), x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2],
                    x[0] * y[1] - x[1] * y[0]);
}

HLVector HLVector::Pow(double p) const
{
    if (p == 1)
        return *this;
    HLVector r(dim_, type_, Uninitialized{});
    for (int32_t i = 0; i < dim_; ++i) {
        double v = data_[i];
        r.data_[i] = p == 0 ? Sign(v) : Sign(v) * std::pow(std::fabs(v), p);
    }
    return r;
}

// Works on the signed value, unlike Pow: with p 2 the value -3 becomes 9, and with p 0.5 the value
// -4 becomes NaN.
HLVector HLVector::RawPow(double p) const
{
    if (p == 1)
        return *this;
    HLVector r(dim_, type_, Uninitialized{});
    for (int32_t i = 0; i < dim_; ++i) {
        double v = data_[i];
        // Zero stays 0 here, whereas std::pow(0, 0) would give 1.
        if (p == 0)
            r.data_[i] = v == 0 ? 0.0 : 1.0;
        else if (p == 0.5)
            r.data_[i] = std::sqrt(v);
        else if (p == 2)
            r.data_[i] = v * v;
        else
            r.data_[i] = std::pow(v, p);
    }
    return r;
}

HLVector HLVector::Sub(int32_t index, int32_t count) const
{
    // Cut to the values that exist: a range beyond the vector gives the part inside it.
    if (index < 0)
        index = 0;
    if (index > dim_)
        index = dim_;
    // Comparing with dim_ - index avoids the overflow that index + count could have. For 5 values,
    // Sub(3, 9) gives the last two and Sub(7) an empty vector.
    if (count < 0 || count > dim_ - index)
        count = dim_ - index;
    return HLVector(count, type_, data_ + index);
}

HLVector HLVector::Concat(const HLVector& other) const
{
    // The result has the colour type of this vector; that of other is not used.
    HLVector r(dim_ + other.dim_, type_, Uninitialized{});
    std::memcpy(r.data_, data_, static_cast<size_t>(dim_) * sizeof(double));
    std::memcpy(r.data_ + dim_, other.data_, static_cast<size_t>(other.dim_) * sizeof(double));
    return r;
}

// Interpolation.

double HLVector::Interpolate(double x) const
{
    int32_t n = dim_;
    if (n < 1)
        return x;
    if (n == 1 || x <= 0)
        return data_[0];
    if (x >= 1)
        return data_[n - 1];
    // A NaN passes the two range tests above and must be stopped here, because converting it to an
    // integer is undefined.
    if (std::isnan(x))
        return x;
    // With 5 values and x 0.625, t is 2.5, so the result is halfway between values 2 and 3. As x
    // is below 1 here, i + 1 stays within the vector.
    double t = x * (n - 1);
    int32_t i = static_cast<int32_t>(t);
    double f = t - i;
    return (1 - f) * data_[i] + f * data_[i + 1];
}

// Finds the position 0 .. 1 at which the values reach y. The bisection relies on values that run
// in one direction; comparing the last value with the first decides which. A y outside the values
// gives 0 or 1.
double HLVector::InverseInterpolate(double y) const
{
    int32_t n = dim_;
    if (n < 1)
        return y;
    if (n == 1)
        return data_[0];
    int32_t lo = 0;
    int32_t hi = n - 1;
    if (data_[n - 1] > data_[0]) {
        if (y <= data_[0])
            return 0;
        if (y >= data_[n - 1])
            return 1;
        // Keeps data_[lo] <= y < data_[hi], so the final pair has two different values and the
        // interpolation gets an interval that is not empty.
        while (lo + 1 < hi) {
            int32_t mid = (lo + hi) / 2;
            if (y >= data_[mid])
                lo = mid;
            else
                hi = mid;
        }
    } else {
        if (y >= data_[0])
            return 0;
        if (y <= data_[n - 1])
            return 1;
        // The mirrored rule for falling values: data_[lo] > y >= data_[hi].
        while (lo + 1 < hi) {
            int32_t mid = (lo + hi) / 2;
            if (y < data_[mid])
                lo = mid;
            else
                hi = mid;
        }
    }
    double step = 1.0 / (n - 1);
    // For {0, 10, 40} and y 25 the search ends at lo 1 and hi 2 with a step of 0.5, so the points
    // passed are (10, 0.5) and (40, 1).
    return LinearInterpolate(data_[lo], lo * step, data_[hi], hi * step, y);
}

HLVector HLVector::Resample(int32_t n) const
{
    // Comes before the lower limit on n, so a one-value vector can still be resampled to 1.
    if (n == dim_)
        return *this;
    if (n < 2)
        Raise(DimMismatch, kLineDimMismatch);
    HLVector r(n, type_, Uninitialized{});
    // The first and last samples fall on 0 and 1: {0, 10} resampled to 3 gives 0, 5, 10. An empty
    // vector yields the positions themselves, as Interpolate returns x for it.
    for (int32_t i = 0; i < n; ++i)
        r.data_[i] = Interpolate(static_cast<double>(i) / (n - 1));
    return r;
}

// Integer conversions.

void HLVector::ToWords(uint16_t* out, const HLVector& low, const HLVector& high) const
{
    // Each value has its own low and high, so both bounds must match this vector's dimension; out
    // needs room for as many words.
    if (!out || low.dim_ != dim_ || high.dim_ != dim_)
        Raise(ArgErr, kLineConversion);
    for (int32_t i = 0; i < dim_; ++i)
        out[i] = DoubleToWord(data_[i], low.data_[i], high.data_[i]);
}

void HLVector::ToBytes(uint8_t* out, const HLVector& low, const HLVector& high) const
{
    if (!out || low.dim_ != dim_ || high.dim_ != dim_)
        Raise(ArgErr, kLineConversion);
    for (int32_t i = 0; i < dim_; ++i)
        out[i] = DoubleToByte(data_[i], low.data_[i], high.data_[i]);
}

namespace {

// v must already have low's dimension and storage of its own, since the values are written through
// GetData without a check or a detach.
template <typename Code>
void DecodeInto(HLVector& v, const Code* in, const HLVector& low, const HLVector& high,
                double (*decode)(Code, double, double))
{
    int32_t n = low.GetDim();
    const double* lo = low.GetData();
    const double* hi = high.GetData();
    double* out = v.GetData();
    for (int32_t i = 0; i < n; ++i)
        out[i] = decode(in[i], lo[i], hi[i]);
}

}  // namespace

void HLVector::FromWords(const uint16_t* in, const HLVector& low, const HLVector& high)
{
    if (!in || high.dim_ != low.dim_)
        Raise(ArgErr, kLineConversion);
    // Resizing this vector could discard the bounds when one of them is this vector, so the result
    // is built separately and moved in. The colour type is kept on both paths.
    if (&low == this || &high == this) {
        HLVector r(low.dim_, type_, Uninitialized{});
        DecodeInto(r, in, low, high, WordToDouble);
        *this = static_cast<HLVector&&>(r);
        return;
    }
    MakeWritable(low.dim_);
    DecodeInto(*this, in, low, high, WordToDouble);
}

void HLVector::FromBytes(const uint8_t* in, const HLVector& low, const HLVector& high)
{
    if (!in || high.dim_ != low.dim_)
        Raise(ArgErr, kLineConversion);
    if (&low == this || &high == this) {
        HLVector r(low.dim_, type_, Uninitialized{});
        DecodeInto(r, in, low, high, ByteToDouble);
        *this = static_cast<HLVector&&>(r);
        return;
    }
    MakeWritable(low.dim_);
    DecodeInto(*this, in, low, high, ByteToDouble);
}

// Text forms.

HLString HLVector::ToString(const char* format, const char* separator) const
{
    if (!format)
        format = "%f ";
    HLString text;
    char buffer[512];
    for (int32_t i = 0; i < dim_; ++i) {
        if (i > 0 && separator)
            text += separator;
        // The format is given one double and has to suit that.
        int n = HLPlatform::Format(buffer, sizeof buffer, format, data_[i]);
        if (n < 0)
            continue;
        if (static_cast<size_t>(n) < sizeof buffer) {
            text.AppendBytes(buffer, n);
        } else {
            // n is the full length without the terminator, so text of 512 or more characters is
            // formatted again into a block of n + 1 bytes.
            char* large = static_cast<char*>(HLAlloc(static_cast<size_t>(n) + 1));
            HLPlatform::Format(large, static_cast<size_t>(n) + 1, format, data_[i]);
            text.AppendBytes(large, n);
            HLFree(large);
        }
    }
    return text.Trim(" \t\r\n", false, true);
}

void HLVector::FromString(const HLString& text)
{
    SetDim(0);
    const char* begin = text.GetCString();
    // First count the numbers, then read them into storage of the final size.
    int32_t count = 0;
    for (const char* p = begin;;) {
        const char* end = nullptr;
        HLPlatform::StrToD(p, &end);
        // An unmoved end means no number was read; reading stops there, and whatever follows is
        // ignored. Text without a leading number leaves the vector empty.
        if (end == p)
            break;
        ++count;
        p = end;
    }
    // The second pass writes straight to data_, so the storage must be private and sized for
    // exactly count values.
    MakeWritable(count);
    const char* p = begin;
    for (int32_t i = 0; i < count; ++i) {
        const char* end = nullptr;
        data_[i] = HLPlatform::StrToD(p, &end);
        p = end;
    }
}

// Pools.

void HLVector::FlushPools()
{
    gHLVectorValueCache->Clear();
    gHLVectorCountCache->Clear();
}

// Both pools get the same size, as each pooled array uses one entry of either; a negative n counts
// as 0.
void HLVector::SetPoolSlots(int32_t n)
{
    if (n < 0)
        n = 0;
    gHLVectorValueCache->SetSize(n);
    gHLVectorCountCache->SetSize(n);
}

// Text block.

void HLVector::Write(HLStream* stream, const char* format) const
{
    // The format is given one value at a time, and a tab follows each, which keeps the numbers
    // apart for Read.
    if (!format)
        format = "%f";
    HLString piece;
    HLStreamWriteString(stream, piece.Format("DIM %2d\n", dim_));
    HLStreamWriteString(stream, piece.Format("TYPE %d\n", static_cast<int32_t>(type_)));
    HLStreamWriteString(stream, HLString("BEGIN_DATA\n"));
    for (int32_t i = 0; i < dim_; ++i) {
        piece.Format(format, data_[i]);
        piece += '\t';
        HLStreamWriteString(stream, piece);
    }
    HLStreamWriteString(stream, HLString("\nEND_DATA\n"));
}

void HLVector::Read(HLStream* stream)
{
    HLXStream text(stream, false);
    char word[64];
    // The next token that is no comment; an empty token means the stream has ended.
    auto next = [&]() {
        for (;;) {
            char terminator = 0;
            text.ReadWord(word, sizeof word, &terminator, false);
            if (word[0] != '#')
                return word[0] != 0;
            // If the comment word already ended its line, reading on would drop the next line,
            // which may hold data.
            if (terminator != '\n' && terminator != '\r')
                text.ReadLine(nullptr, 1000);
        }
    };
    auto integer = [&]() -> int64_t {
        if (!next())
            return 0;
        const char* end = word;
        return HLPlatform::StrToLL(word, &end, 10);
    };

    int64_t dim = 0;
    int64_t type = 0;
    for (;;) {
        // A block that never reaches its data is not a vector.
        if (!next())
            Raise(FormatErr, 1122);
        // DIM and TYPE may come in either order, a repeated one replaces the earlier value, and
        // other words are passed over.
        if (std::strcmp(word, "DIM") == 0)
            dim = integer();
        else if (std::strcmp(word, "TYPE") == 0)
            type = integer();
        else if (std::strcmp(word, "BEGIN_DATA") == 0)
            break;
    }
    if (dim < 1)
        Raise(ArgErr, 1127);
    // More values than a pooled array can hold is bad text, not a request for memory.
    if (dim > (int64_t(1) << 29))
        Raise(FormatErr, 1130);
    // The values are gathered as they come and the vector is sized only once the text has
    // filled it: a short text with a large DIM costs no more than its own size.
    std::vector<double> values;
    for (;;) {
        // The stream must not end inside the data.
        if (!next())
            Raise(FormatErr, 1137);
        if (std::strcmp(word, "END_DATA") == 0)
            break;
        const char* end = word;
        const double value = HLPlatform::StrToD(word, &end);
        if (static_cast<int64_t>(values.size()) == dim) {
            // One number more than the vector holds: the full vector stays, the extra one does
            // not fit.
            values.push_back(0);
            break;
        }
        values.push_back(value);
    }
    // Errors up to this point leave the vector's dimension, type and values as they were, because
    // nothing has been stored in it yet.
    if (static_cast<int64_t>(values.size()) < dim)
        Raise(FormatErr, 1139);
    SetDim(static_cast<int32_t>(dim));
    // Limited before narrowing: 4294967296 becomes 2147483647 instead of wrapping to 0.
    type_ = static_cast<HLColorType>(
        static_cast<int32_t>(type < INT32_MIN ? INT32_MIN : type > INT32_MAX ? INT32_MAX : type));
    // Needed because SetDim does nothing when the dimension is unchanged, and the copy below would
    // then write into a shared array.
    Detach();
    std::copy(values.begin(), values.begin() + dim, data_);
    // Raised after the vector is complete: with DIM 3 and four numbers, a caller that catches the
    // error finds the first three values stored.
    if (static_cast<int64_t>(values.size()) > dim)
        Raise(IndexError, 1142);
}
