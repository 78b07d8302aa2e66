/*
 * Holds a matrix of doubles row by row in blocks that several handles may share, and copies a
 * block only when one of them is about to write. Blocks and their reference counts come from two
 * caches. A matrix without elements has null pointers but still carries its height and width.
 * Writing methods call Detach before they touch elements, and most operators that return a new
 * matrix build it aside and leave their operands alone. Resizing finishes the new block before it
 * releases the old one. The text readers go through the numbers before they size the matrix.
 */
#include "HLMath/HLMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "HLCore/HLByteOrder.h"
#include "HLCore/HLError.h"
#include "HLCore/HLMemoryCache.h"
#include "HLIO/HLStream.h"
#include "HLIO/HLXStream.h"
#include "HLSystem/Platform/HLPlatform.h"

namespace {

// The first element that no later element beats.
template <typename Beats>
double FirstExtreme(const double* data, int64_t n, Beats beats)
{
    // The caller must pass at least one element. The strict comparisons keep the earlier of two
    // equal elements. A NaN in first place stays, since nothing beats it, while a later NaN is
    // never picked.
    double m = data[0];
    for (int64_t i = 1; i < n; ++i)
        if (beats(data[i], m))
            m = data[i];
    return m;
}

// data[i] = f(data[i]) for every element.
template <typename F>
void HLMatrixTransform(double* data, int64_t n, F f)
{
    for (int64_t i = 0; i < n; ++i)
        data[i] = f(data[i]);
}

// data[i] = f(data[i], other[i]) for every element.
template <typename F>
void Combine(double* data, const double* other, int64_t n, F f)
{
    for (int64_t i = 0; i < n; ++i)
        data[i] = f(data[i], other[i]);
}

constexpr const char* kHLMatrixSource = HLMatrix::kSource;
// The products of matrices and vectors belong to the vector and raise under its name.
constexpr const char* kVectorSource = "Source/HLMath/HLVector";

// A fresh element block with its reference count, passed around as a pair. Two null pointers stand
// for a matrix without elements.
struct Block
{
    int32_t* count;
    double* data;
};

// A block with count 1 for height x width elements (both positive).
Block NewBlock(int32_t height, int32_t width)
{
    // Multiplied in 64 bits, so that 65536 x 65536 gives 4294967296 and meets the limit instead of
    // wrapping to 0 and slipping past it.
    int64_t n = static_cast<int64_t>(height) * width;
    if (n > HLMatrix::kMaxElements)
        HLRaise(MemFullErr, nullptr, kHLMatrixSource, 84);
    double* data = HLMatrixValueCache().Alloc(static_cast<uint32_t>(n));
    int32_t* count = nullptr;
    // The second allocation can fail after the first has succeeded. The elements then go back to
    // their cache before the error travels on, as nobody else holds their pointer yet.
    try {
        count = HLMatrixCountCache().Alloc(1);
    } catch (...) {
        HLMatrixValueCache().Free(data, static_cast<uint32_t>(n));
        throw;
    }
    *count = 1;
    return {count, data};
}

bool Passes(double x, double tolerance)
{
    // A NaN fails this comparison for every tolerance, so a shape predicate that meets one in a
    // tested place returns false.
    return std::fabs(x) <= tolerance;
}

bool IsTextSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* SkipSpace(const char* p)
{
    // The terminating zero is not a space, so the scan stops at the end of the text.
    while (IsTextSpace(*p))
        ++p;
    return p;
}

int32_t ClampToInt32(long long value)
{
    if (value < INT32_MIN)
        return INT32_MIN;
    if (value > INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

// One integer as the formatted scan reads it: blanks, a sign, digits; false when none.
bool ScanInt(const char*& p, int32_t& value)
{
    // Neither p nor value changes until a number has been read, so a failed scan leaves both as
    // they were.
    const char* start = SkipSpace(p);
    if (!*start)
        return false;
    const char* end = start;
    long long v = HLPlatform::StrToLL(start, &end, 10);
    if (end == start)
        return false;
    // A size such as 3000000000 becomes INT32_MAX rather than wrapping to a negative number, so
    // the later size check still sees it as large.
    value = ClampToInt32(v);
    p = end;
    return true;
}

bool TextSizeTooLarge(int32_t height, int32_t width)
{
    // Sizes of zero or less need no block and therefore count as fitting. The positive tests also
    // keep two negative sizes from multiplying to a large positive number.
    return height > 0 && width > 0 && static_cast<int64_t>(height) * width > HLMatrix::kMaxElements;
}

// Appends one element in the caller's format, which must consume exactly one double. The text of
// an element is cut at 4094 characters, and a negative result from the formatter appends nothing.
void HLMatrixAppendFormatted(HLString& text, const char* format, double value)
{
    char buffer[4096];
    int n = HLPlatform::Format(buffer, 4095, format, value);
    if (n < 0)
        n = 0;
    if (n > 4094)
        n = 4094;
    text.AppendBytes(buffer, n);
}

}  // namespace

// ---- sharing and lifetime ---------------------------------------------------------------------

HLMatrix::HLMatrix(int32_t height, int32_t width, HLColorType type)
{
    // Only the block, sizes and type are set up here. This constructor writes no elements, so code
    // that uses it fills them before reading.
    MakeBlock(height, width);
    type_ = type;
}

HLMatrix::HLMatrix(const HLMatrixData& source)
{
    int32_t height = source.GetHeight();
    int32_t width = source.GetWidth();
    HLColorType type = source.GetColorType();
    MakeBlock(height, width);
    type_ = type;
    if (!data_)
        return;
    // The bulk copy is taken only when the source is exactly an HLMatrix. Any other class, even
    // one derived from it, may compute its elements, so those are fetched one at a time through
    // Get. Either way the elements are copied here, not shared.
    if (typeid(source) == typeid(HLMatrix)) {
        const HLMatrix& m = static_cast<const HLMatrix&>(source);
        std::memcpy(data_, m.data_, static_cast<size_t>(ElementCount()) * sizeof(double));
        return;
    }
    double* out = data_;
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c)
            *out++ = source.Get(r, c);
}

HLMatrix::HLMatrix(const HLVector& vector)
{
    // The vector becomes a single column, n x 1, and hands on its colour type.
    int32_t n = vector.GetDim();
    MakeBlock(n, 1);
    type_ = vector.GetColorType();
    if (data_)
        std::memcpy(data_, vector.GetData(), static_cast<size_t>(n) * sizeof(double));
}

HLMatrix::HLMatrix(const HLMatrix& other)
    : count_(other.count_), data_(other.data_), type_(other.type_), height_(other.height_),
      width_(other.width_)
{
    // Both handles now point to the same elements, so a copy costs the same for any size. A matrix
    // without elements has no count to raise.
    if (count_)
        HLAtomicIncrement(count_);
}

HLMatrix::HLMatrix(HLMatrix&& other) noexcept
    : count_(other.count_), data_(other.data_), type_(other.type_), height_(other.height_),
      width_(other.width_)
{
    // The source is left as a 0 x 0 matrix without a block, so its destructor gives nothing back
    // and the count needs no change.
    other.count_ = nullptr;
    other.data_ = nullptr;
    other.height_ = 0;
    other.width_ = 0;
}

HLMatrix::~HLMatrix()
{
    Release();
}

HLMatrix& HLMatrix::operator=(const HLMatrix& other)
{
    if (this == &other)
        return *this;
    // Two handles on one block keep their reference and copy only type and size. The same holds
    // for two matrices without elements, whose pointers are both null.
    if (data_ != other.data_) {
        if (other.count_)
            HLAtomicIncrement(other.count_);
        Release();
        count_ = other.count_;
        data_ = other.data_;
    }
    // The sizes may change only after Release, which works out from the old ones how many elements
    // go back to the cache.
    type_ = other.type_;
    height_ = other.height_;
    width_ = other.width_;
    return *this;
}

HLMatrix& HLMatrix::operator=(HLMatrix&& other) noexcept
{
    if (this == &other)
        return *this;
    // The old block goes first, while height_ and width_ still describe it; the reference held by
    // other then moves over without touching its count.
    Release();
    count_ = other.count_;
    data_ = other.data_;
    type_ = other.type_;
    height_ = other.height_;
    width_ = other.width_;
    other.count_ = nullptr;
    other.data_ = nullptr;
    other.height_ = 0;
    other.width_ = 0;
    return *this;
}

// Drops one reference, and the handle that brings the count to 0 returns both parts. The element
// count n must be the one the block was allocated with, because the cache is given it again. A
// null count means there is no block.
void HLMatrix::ReleaseBlock(int32_t* count, double* data, int64_t n)
{
    if (count && HLAtomicDecrement(count) == 0) {
        HLMatrixCountCache().Free(count, 1);
        HLMatrixValueCache().Free(data, static_cast<uint32_t>(n));
    }
}

void HLMatrix::Release()
{
    // The sizes stay as they are, so a caller that does not put a block of the same size in place
    // must set them next.
    ReleaseBlock(count_, data_, ElementCount());
    count_ = nullptr;
    data_ = nullptr;
}

void HLMatrix::MakeBlock(int32_t height, int32_t width)
{
    // The pointers are overwritten without a release, so the matrix must not hold a block yet.
    // Without a positive height and width no block is made, but the sizes are stored as given, so
    // a 0 x 5 matrix remembers its 5 columns.
    if (height > 0 && width > 0) {
        Block block = NewBlock(height, width);
        count_ = block.count;
        data_ = block.data;
    }
    height_ = height;
    width_ = width;
}

void HLMatrix::DetachShared()
{
    int64_t n = ElementCount();
    // The copy is complete before the shared reference is dropped, so a failed allocation leaves
    // the matrix unchanged. The matrix must have elements, since NewBlock expects positive sizes
    // and the copy reads data_.
    Block block = NewBlock(height_, width_);
    std::memcpy(block.data, data_, static_cast<size_t>(n) * sizeof(double));
    ReleaseBlock(count_, data_, n);
    count_ = block.count;
    data_ = block.data;
}

void HLMatrix::Assign(const HLMatrixData& source)
{
    // Built aside first, so a source that is this matrix is read before its block goes.
    *this = HLMatrix(source);
}

void HLMatrix::AssignVector(const HLVector& vector)
{
    *this = HLMatrix(vector);
}

void HLMatrix::RaiseIndexError(int32_t line)
{
    HLRaise(IndexError, nullptr, kHLMatrixSource, line);
}

void HLMatrix::RaiseDimMismatch(int32_t line)
{
    HLRaise(DimMismatch, nullptr, kHLMatrixSource, line);
}

// ---- size and type ----------------------------------------------------------------------------

void HLMatrix::SetColorType(HLColorType type)
{
    if (type == type_)
        return;
    Detach();
    type_ = type;
}

void HLMatrix::SetSize(int32_t height, int32_t width)
{
    // An unchanged size returns with the block possibly still shared, so a caller that writes
    // elements next needs its own Detach.
    if (height == height_ && width == width_)
        return;
    Block block = {nullptr, nullptr};
    if (height > 0 && width > 0) {
        block = NewBlock(height, width);
        // Elements present in both sizes keep their row and column, and the rest become 0. Going
        // from 2 x 3 to 3 x 2 keeps the first two columns of both rows and adds a zero row.
        int32_t keepRows = data_ ? std::min(height, height_) : 0;
        int32_t keepCols = data_ ? std::min(width, width_) : 0;
        double* out = block.data;
        for (int32_t r = 0; r < height; ++r, out += width) {
            int32_t c = 0;
            if (r < keepRows) {
                std::memcpy(out, data_ + static_cast<int64_t>(r) * width_,
                            static_cast<size_t>(keepCols) * sizeof(double));
                c = keepCols;
            }
            for (; c < width; ++c)
                out[c] = 0;
        }
    }
    // An allocation failure above leaves the matrix untouched, because nothing of it has changed
    // up to here.
    Release();
    count_ = block.count;
    data_ = block.data;
    height_ = height;
    width_ = width;
}

// ---- rows and columns -------------------------------------------------------------------------

HLVector HLMatrix::GetRow(int32_t row) const
{
    if (row < 0 || row >= height_)
        RaiseIndexError(321);
    // A matrix can have rows but no columns. It then yields an empty vector, and the copy from a
    // null block is skipped.
    int32_t n = width_ > 0 ? width_ : 0;
    HLVector v(n, type_, HLVector::Uninitialized());
    if (n > 0)
        std::memcpy(v.GetData(), data_ + static_cast<int64_t>(row) * width_,
                    static_cast<size_t>(n) * sizeof(double));
    return v;
}

HLVector HLMatrix::GetCol(int32_t column) const
{
    if (column < 0 || column >= width_)
        RaiseIndexError(335);
    int32_t n = height_ > 0 ? height_ : 0;
    HLVector v(n, type_, HLVector::Uninitialized());
    // A matrix of no rows holds no block to point into.
    if (n > 0) {
        double* out = v.GetData();
        const double* in = data_ + column;
        // The elements of a column lie one row length apart: in a 2 x 3 matrix, column 1 sits at
        // positions 1 and 4.
        for (int32_t r = 0; r < n; ++r, in += width_)
            out[r] = *in;
    }
    return v;
}

void HLMatrix::SetRow(int32_t row, const HLVector& vector)
{
    if (row < 0 || row >= height_ || vector.GetDim() != width_)
        RaiseIndexError(379);
    // An empty matrix has no block to write into.
    if (width_ <= 0)
        return;
    // Detaching after the checks means that a refused call copies nothing, and other handles on
    // the old block keep their row.
    Detach();
    std::memcpy(data_ + static_cast<int64_t>(row) * width_, vector.GetData(), static_cast<size_t>(width_) * sizeof(double));
}

void HLMatrix::SetCol(int32_t column, const HLVector& vector)
{
    if (column < 0 || column >= width_ || vector.GetDim() != height_)
        RaiseIndexError(391);
    // A matrix of no rows has no block to write into.
    if (height_ <= 0)
        return;
    Detach();
    const double* in = vector.GetData();
    double* out = data_ + column;
    for (int32_t r = 0; r < height_; ++r, out += width_)
        *out = in[r];
}

void HLMatrix::RemoveRow(int32_t row)
{
    if (row < 0 || row >= height_)
        RaiseIndexError(349);
    // The smaller matrix always gets a fresh block, so the rows are copied straight into it.
    int32_t height = height_ - 1;
    Block block = {nullptr, nullptr};
    if (height > 0 && width_ > 0) {
        block = NewBlock(height, width_);
        size_t rowBytes = static_cast<size_t>(width_) * sizeof(double);
        // Rows above the gap keep their place and those below move up by one. Removing row 1 of 4
        // copies one row, then height - row = 2 rows from row 2 on.
        std::memcpy(block.data, data_, static_cast<size_t>(row) * rowBytes);
        std::memcpy(block.data + static_cast<int64_t>(row) * width_,
                    data_ + static_cast<int64_t>(row + 1) * width_,
                    static_cast<size_t>(height - row) * rowBytes);
    }
    // Removing the last remaining row leaves no block and height 0, while width_ stays.
    Release();
    count_ = block.count;
    data_ = block.data;
    height_ = height;
}

void HLMatrix::RemoveCol(int32_t column)
{
    if (column < 0 || column >= width_)
        RaiseIndexError(364);
    int32_t width = width_ - 1;
    Block block = {nullptr, nullptr};
    if (height_ > 0 && width > 0) {
        block = NewBlock(height_, width);
        const double* in = data_;
        double* out = block.data;
        for (int32_t r = 0; r < height_; ++r, in += width_, out += width) {
            // Each row is copied in two parts around the gap. Dropping column 1 of 5 copies one
            // element, then width - column = 3 elements from column 2 on.
            std::memcpy(out, in, static_cast<size_t>(column) * sizeof(double));
            std::memcpy(out + column, in + column + 1,
                        static_cast<size_t>(width - column) * sizeof(double));
        }
    }
    Release();
    count_ = block.count;
    data_ = block.data;
    width_ = width;
}

void HLMatrix::SetValues(int32_t height, int32_t width, ...)
{
    SetSize(height, width);
    // SetSize returns early for an unchanged size, so the block may still be shared at this point.
    Detach();
    va_list arguments;
    va_start(arguments, width);
    // The caller must pass height * width values, row by row, each of them a double. An integer
    // such as 1 in place of 1.0 would be read with the wrong type, which is undefined.
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c)
            GetRef(r, c) = va_arg(arguments, double);
    va_end(arguments);
}

HLMatrix HLMatrix::GetSubMatrix(int32_t row, int32_t column, int32_t height, int32_t width) const
{
    // A block reaching outside would read beyond the elements: refused.
    if (row < 0 || column < 0 || height < 0 || width < 0 ||
        static_cast<int64_t>(row) + height > height_ || static_cast<int64_t>(column) + width > width_)
        RaiseIndexError(420);
    // Sizes of 0 pass the check above and give a result without elements. The colour type is
    // carried over.
    HLMatrix result(height, width, type_);
    for (int32_t r = 0; r < height && width > 0; ++r)
        std::memcpy(result.data_ + static_cast<int64_t>(r) * width, GetUncheckedPtr(row + r, column),
                    static_cast<size_t>(width) * sizeof(double));
    return result;
}

void HLMatrix::SetSubMatrix(int32_t row, int32_t column, const HLMatrix& source)
{
    // A shared handle keeps the source's values as they were, even when the source is this.
    HLMatrix s(source);
    for (int32_t r = 0; r < s.height_; ++r)
        for (int32_t c = 0; c < s.width_; ++c)
            GetRef(row + r, column + c) = s.GetUnchecked(r, c);
}

HLMatrix Transpose(const HLMatrix& m)
{
    int32_t h = m.GetHeight();
    int32_t w = m.GetWidth();
    // The result gets colour type 0, not the type of m.
    HLMatrix t(w, h, 0);
    if (t.IsEmpty())
        return t;
    double* out = t.GetData();
    // The output is written straight through, each of its rows being one column of m. A 2 x 3
    // matrix is read at positions 0, 3, 1, 4, 2, 5.
    for (int32_t c = 0; c < w; ++c)
        for (int32_t r = 0; r < h; ++r)
            *out++ = m.GetUnchecked(r, c);
    return t;
}

void HLMatrix::Fill(double value)
{
    Detach();
    int64_t n = ElementCount();
    for (int64_t i = 0; i < n; ++i)
        data_[i] = value;
}

void HLMatrix::SetIdentity()
{
    Detach();
    // A matrix that is not square gets ones where row and column number agree and zeros elsewhere.
    // The test of data_ ends the loop at once when there are no elements.
    for (int32_t r = 0; r < height_ && data_; ++r)
        for (int32_t c = 0; c < width_; ++c)
            data_[static_cast<int64_t>(r) * width_ + c] = r == c ? 1.0 : 0.0;
}

void HLMatrix::Limit(double low, double high)
{
    Detach();
    int64_t n = ElementCount();
    // A NaN fails both comparisons and stays in the matrix.
    for (int64_t i = 0; i < n; ++i) {
        if (data_[i] < low)
            data_[i] = low;
        else if (data_[i] > high)
            data_[i] = high;
    }
}

// ---- comparisons and shape predicates ---------------------------------------------------------

bool MatrixEqual(const HLMatrix& a, const HLMatrix& b)
{
    // Only sizes and elements decide; two matrices of different colour types can be equal.
    if (a.GetHeight() != b.GetHeight() || a.GetWidth() != b.GetWidth())
        return false;
    if (a.IsEmpty())
        return true;
    int64_t n = static_cast<int64_t>(a.GetHeight()) * a.GetWidth();
    const double* x = a.GetData();
    const double* y = b.GetData();
    // A NaN equals nothing, so a matrix that contains one is not even equal to itself. 0.0 and
    // -0.0 count as equal.
    for (int64_t i = 0; i < n; ++i)
        if (!(x[i] == y[i]))
            return false;
    return true;
}

bool MatrixNotEqual(const HLMatrix& a, const HLMatrix& b)
{
    return !MatrixEqual(a, b);
}

bool HLMatrix::IsDiagonal(double tolerance) const
{
    if (!IsSquare())
        return false;
    // The tolerance is an absolute limit on each element off the diagonal, not relative to the
    // size of the diagonal.
    for (int32_t r = 0; r < height_; ++r)
        for (int32_t c = 0; c < width_; ++c)
            if (r != c && !Passes(GetUnchecked(r, c), tolerance))
                return false;
    return true;
}

bool HLMatrix::IsScalar(double tolerance) const
{
    if (!IsDiagonal(tolerance))
        return false;
    // Each diagonal element is compared with the first, not with its neighbour, so small steps
    // cannot add up. With tolerance 0.25, a diagonal of 1, 1.25, 1.5 fails on its last element.
    for (int32_t i = 1; i < height_; ++i)
        if (!Passes(GetUnchecked(i, i) - GetUnchecked(0, 0), tolerance))
            return false;
    return true;
}

bool HLMatrix::IsIdentity(double tolerance) const
{
    // The data_ test comes first because the last test reads element (0, 0). Only that element is
    // compared with 1 directly, so the others may be up to twice the tolerance away: with
    // tolerance 0.25, a diagonal of 1.25 and 1.5 passes.
    return data_ && IsSquare() && IsScalar(tolerance) && Passes(GetUnchecked(0, 0) - 1, tolerance);
}

bool HLMatrix::IsZero(double tolerance) const
{
    // A matrix without elements has nothing that could fail and counts as zero.
    int64_t n = ElementCount();
    for (int64_t i = 0; i < n; ++i)
        if (!Passes(data_[i], tolerance))
            return false;
    return true;
}

bool HLMatrix::IsSymmetric(double tolerance) const
{
    if (!IsSquare())
        return false;
    // Each pair is tested once, from above the diagonal; a diagonal element would only be compared
    // with itself.
    for (int32_t r = 0; r < height_; ++r)
        for (int32_t c = r + 1; c < width_; ++c)
            if (!Passes(GetUnchecked(r, c) - GetUnchecked(c, r), tolerance))
                return false;
    return true;
}

bool HLMatrix::IsAntisymmetric(double tolerance) const
{
    if (!IsSquare())
        return false;
    // The diagonal is included here, and there an element is added to itself, so d passes only
    // when |2d| is within the tolerance.
    for (int32_t r = 0; r < height_; ++r)
        for (int32_t c = r; c < width_; ++c)
            if (!Passes(GetUnchecked(r, c) + GetUnchecked(c, r), tolerance))
                return false;
    return true;
}

bool HLMatrix::IsUpperHessenberg(double tolerance) const
{
    if (!IsSquare())
        return false;
    // Only elements more than one place below the diagonal must vanish, and rows 0 and 1 have
    // none. In a 4 x 4 matrix these are (2, 0), (3, 0) and (3, 1).
    for (int32_t r = 2; r < height_; ++r)
        for (int32_t c = 0; c <= r - 2; ++c)
            if (!Passes(GetUnchecked(r, c), tolerance))
                return false;
    return true;
}

bool HLMatrix::IsLowerHessenberg(double tolerance) const
{
    if (!IsSquare())
        return false;
    // The mirror case tests elements more than one place above the diagonal: (0, 2), (0, 3) and
    // (1, 3) in a 4 x 4 matrix.
    for (int32_t r = 0; r < height_; ++r)
        for (int32_t c = r + 2; c < width_; ++c)
            if (!Passes(GetUnchecked(r, c), tolerance))
                return false;
    return true;
}

// ---- statistics -------------------------------------------------------------------------------

double HLMatrix::Min() const
{
    // There is no smallest of no elements, and FirstExtreme would read through a null pointer.
    if (!data_)
        RaiseDimMismatch(1524);
    return FirstExtreme(data_, ElementCount(), [](double a, double b) { return a < b; });
}

double HLMatrix::Max() const
{
    if (!data_)
        RaiseDimMismatch(1541);
    return FirstExtreme(data_, ElementCount(), [](double a, double b) { return a > b; });
}

double HLMatrix::MaxAbs() const
{
    if (!data_)
        RaiseDimMismatch(1558);
    return MaxAbsValue();
}

double HLMatrix::MaxAbsValue() const
{
    if (!data_)
        RaiseDimMismatch(1575);
    // Elements are compared by magnitude, but the winner is returned with its sign: 3, -5, 4 gives
    // -5.
    return FirstExtreme(data_, ElementCount(), [](double a, double b) { return std::fabs(a) > std::fabs(b); });
}

double HLMatrix::Sum() const
{
    int64_t n = ElementCount();
    double s = 0;
    for (int64_t i = 0; i < n; ++i)
        s += data_[i];
    return s;
}

double HLMatrix::Mean() const
{
    int64_t n = ElementCount();
    // A matrix without elements has mean 0; dividing would give a NaN.
    return n > 0 ? Sum() / static_cast<double>(n) : 0.0;
}

double HLMatrix::FrobeniusNorm() const
{
    int64_t n = ElementCount();
    double s = 0;
    for (int64_t i = 0; i < n; ++i)
        s += data_[i] * data_[i];
    return std::sqrt(s);
}

// ---- in-place arithmetic ----------------------------------------------------------------------

HLMatrix& HLMatrix::operator+=(const HLMatrix& other)
{
    if (height_ != other.height_ || width_ != other.width_)
        RaiseDimMismatch(620);
    // This extra handle holds the other block until the sum is done. In m += m it makes the block
    // shared, so Detach moves this matrix to its own copy while keep still reads the old values.
    HLMatrix keep(other);
    Detach();
    Combine(data_, keep.data_, ElementCount(), [](double a, double b) { return a + b; });
    return *this;
}

HLMatrix& HLMatrix::operator-=(const HLMatrix& other)
{
    if (height_ != other.height_ || width_ != other.width_)
        RaiseDimMismatch(637);
    HLMatrix keep(other);
    Detach();
    Combine(data_, keep.data_, ElementCount(), [](double a, double b) { return a - b; });
    return *this;
}

HLMatrix& HLMatrix::operator+=(double x)
{
    Detach();
    HLMatrixTransform(data_, ElementCount(), [x](double v) { return v + x; });
    return *this;
}

HLMatrix& HLMatrix::operator-=(double x)
{
    Detach();
    HLMatrixTransform(data_, ElementCount(), [x](double v) { return v - x; });
    return *this;
}

HLMatrix& HLMatrix::operator*=(double x)
{
    Detach();
    HLMatrixTransform(data_, ElementCount(), [x](double v) { return v * x; });
    return *this;
}

HLMatrix& HLMatrix::operator/=(double x)
{
    // Checked before Detach, so a refused division neither copies nor changes anything.
    if (x == 0)
        HLRaise(DivZero, nullptr, kHLMatrixSource, 706);
    Detach();
    HLMatrixTransform(data_, ElementCount(), [x](double v) { return v / x; });
    return *this;
}

HLMatrix& HLMatrix::operator*=(const HLMatrix& other)
{
    if (width_ != other.height_)
        RaiseDimMismatch(684);
    // A 0 x 0 matrix stays as it is, colour type included. Otherwise the result of operator*
    // replaces this matrix, bringing the width of other and colour type 0.
    if (height_ == 0 && width_ == 0)
        return *this;
    *this = *this * other;
    return *this;
}

// The inverse and the product are finished before the assignment, so other may be this same
// matrix, and an error on the way leaves the old values in place.
HLMatrix& HLMatrix::operator/=(const HLMatrix& other)
{
    *this = *this * Inverse(other);
    return *this;
}

// ---- arithmetic into a new matrix -------------------------------------------------------------

HLMatrix operator+(const HLMatrix& a, const HLMatrix& b)
{
    if (a.GetHeight() != b.GetHeight() || a.GetWidth() != b.GetWidth())
        HLRaise(DimMismatch, nullptr, kHLMatrixSource, 741);
    HLMatrix r(a.GetHeight(), a.GetWidth(), a.GetColorType());
    // Without elements the data pointers may be null, so the loop must not run. The result takes
    // its colour type from a alone.
    int64_t n = r.IsEmpty() ? 0 : static_cast<int64_t>(a.GetHeight()) * a.GetWidth();
    const double* x = a.GetData();
    const double* y = b.GetData();
    double* out = r.GetData();
    for (int64_t i = 0; i < n; ++i)
        out[i] = x[i] + y[i];
    return r;
}

HLMatrix operator-(const HLMatrix& a, const HLMatrix& b)
{
    if (a.GetHeight() != b.GetHeight() || a.GetWidth() != b.GetWidth())
        HLRaise(DimMismatch, nullptr, kHLMatrixSource, 759);
    HLMatrix r(a.GetHeight(), a.GetWidth(), a.GetColorType());
    int64_t n = r.IsEmpty() ? 0 : static_cast<int64_t>(a.GetHeight()) * a.GetWidth();
    const double* x = a.GetData();
    const double* y = b.GetData();
    double* out = r.GetData();
    for (int64_t i = 0; i < n; ++i)
        out[i] = x[i] - y[i];
    return r;
}

HLMatrix operator-(const HLMatrix& m)
{
    // With nothing to negate, the copy keeps size and type.
    if (m.IsEmpty())
        return m;
    HLMatrix r(m.GetHeight(), m.GetWidth(), m.GetColorType());
    int64_t n = static_cast<int64_t>(m.GetHeight()) * m.GetWidth();
    const double* x = m.GetData();
    double* out = r.GetData();
    for (int64_t i = 0; i < n; ++i)
        out[i] = -x[i];
    return r;
}

HLMatrix operator*(const HLMatrix& a, const HLMatrix& b)
{
    if (a.width_ != b.height_)
        HLRaise(DimMismatch, nullptr, kHLMatrixSource, 811);
    // The product has its own block, so a and b may be the same matrix. Its colour type is 0
    // whatever the operands have.
    HLMatrix r(a.height_, b.width_, 0);
    if (r.IsEmpty())
        return r;
    int32_t h = a.height_;
    int32_t w = b.width_;
    int32_t inner = a.width_;
    // Row by row with k outermost per row: each element still sums its products from 0 in
    // increasing k, while the right operand is read along its rows.
    for (int32_t i = 0; i < h; ++i) {
        double* out = r.data_ + static_cast<int64_t>(i) * w;
        for (int32_t j = 0; j < w; ++j)
            out[j] = 0;
        // A 2 x 0 matrix times a 0 x 3 one is a 2 x 3 matrix of zeros. The left operand then has
        // no block to point into, and the loop over k does not run.
        const double* left = inner > 0 ? a.data_ + static_cast<int64_t>(i) * inner : nullptr;
        for (int32_t k = 0; k < inner; ++k) {
            double f = left[k];
            const double* right = b.data_ + static_cast<int64_t>(k) * w;
            for (int32_t j = 0; j < w; ++j)
                out[j] += f * right[j];
        }
    }
    return r;
}

HLMatrix operator+(const HLMatrix& m, double x)
{
    // Adding 0 returns another handle on the same block instead of a copy of the elements.
    if (x == 0 || m.IsEmpty())
        return m;
    HLMatrix r(m.GetHeight(), m.GetWidth(), m.GetColorType());
    int64_t n = static_cast<int64_t>(m.GetHeight()) * m.GetWidth();
    const double* in = m.GetData();
    double* out = r.GetData();
    for (int64_t i = 0; i < n; ++i)
        out[i] = in[i] + x;
    return r;
}

HLMatrix operator-(const HLMatrix& m, double x)
{
    // Subtracting 0 adds -0.0, which compares equal to 0, so the shortcut of the addition still
    // applies.
    return m + (-x);
}

HLMatrix operator*(const HLMatrix& m, double x)
{
    // Multiplying by 1 shares the block as well, so nothing is allocated.
    if (x == 1 || m.IsEmpty())
        return m;
    HLMatrix r(m.GetHeight(), m.GetWidth(), m.GetColorType());
    int64_t n = static_cast<int64_t>(m.GetHeight()) * m.GetWidth();
    const double* in = m.GetData();
    double* out = r.GetData();
    for (int64_t i = 0; i < n; ++i)
        out[i] = in[i] * x;
    return r;
}

HLMatrix operator*(double x, const HLMatrix& m)
{
    return m * x;
}

HLMatrix operator/(const HLMatrix& m, double x)
{
    if (x == 0)
        HLRaise(DivZero, nullptr, kHLMatrixSource, 922);
    // This multiplies by the reciprocal, whereas operator/= divides each element, so the two can
    // differ in the last bits.
    return m * (1 / x);
}

HLMatrix operator/(const HLMatrix& a, const HLMatrix& b)
{
    return a * Inverse(b);
}

HLMatrix operator/(double x, const HLMatrix& m)
{
    // A number over a matrix is the inverse with each element scaled by x.
    return x * Inverse(m);
}

HLMatrix ElementPow(const HLMatrix& m, double p)
{
    if (p == 1 || m.IsEmpty())
        return m;
    HLMatrix r(m.GetHeight(), m.GetWidth(), m.GetColorType());
    int64_t n = static_cast<int64_t>(m.GetHeight()) * m.GetWidth();
    const double* in = m.GetData();
    double* out = r.GetData();
    // A negative element raised to a fractional power gives a NaN, and a power of 0 gives 1 for
    // every element.
    for (int64_t i = 0; i < n; ++i)
        out[i] = std::pow(in[i], p);
    return r;
}

HLMatrix AddColumnVector(const HLMatrix& m, double factor, const HLVector& vector)
{
    if (vector.GetDim() != m.GetHeight())
        HLRaise(DimMismatch, nullptr, kHLMatrixSource, 774);
    HLMatrix r(m);
    // The result starts as a second handle on the block of m. Without this step the additions
    // below would change m too.
    r.Detach();
    int32_t w = r.GetWidth();
    const double* v = vector.GetData();
    for (int32_t i = 0; i < r.GetHeight() && !r.IsEmpty(); ++i) {
        // One amount goes to a whole row: with factor 2 and the vector (1, 3), row 0 gains 2 and
        // row 1 gains 6 in every column.
        double add = factor * v[i];
        double* row = r.GetUncheckedPtr(i, 0);
        for (int32_t j = 0; j < w; ++j)
            row[j] += add;
    }
    return r;
}

HLMatrix AddRowVector(const HLMatrix& m, double factor, const HLVector& vector)
{
    if (vector.GetDim() != m.GetWidth())
        HLRaise(DimMismatch, nullptr, kHLMatrixSource, 791);
    HLMatrix r(m);
    r.Detach();
    int32_t w = r.GetWidth();
    const double* v = vector.GetData();
    // Here the amounts go by column: with factor 2 and the vector (1, 3), each row gains 2 in
    // column 0 and 6 in column 1.
    for (int32_t i = 0; i < r.GetHeight() && !r.IsEmpty(); ++i) {
        double* row = r.GetUncheckedPtr(i, 0);
        for (int32_t j = 0; j < w; ++j)
            row[j] += factor * v[j];
    }
    return r;
}

HLVector operator*(const HLMatrix& m, const HLVector& v)
{
    if (v.GetDim() != m.GetWidth())
        HLRaise(DimMismatch, nullptr, kVectorSource, 517);
    int32_t h = m.GetHeight() > 0 ? m.GetHeight() : 0;
    int32_t w = m.GetWidth();
    HLVector r(h, m.GetColorType(), HLVector::Uninitialized());
    double* out = r.GetData();
    const double* x = v.GetData();
    for (int32_t i = 0; i < h; ++i) {
        double s = 0;
        // A matrix of no columns has no rows to point into; every entry of the result is then the
        // empty sum, 0.
        if (w > 0) {
            const double* row = m.GetUncheckedPtr(i, 0);
            for (int32_t j = 0; j < w; ++j)
                s += row[j] * x[j];
        }
        out[i] = s;
    }
    return r;
}

HLVector operator*(const HLVector& v, const HLMatrix& m)
{
    if (v.GetDim() != m.GetHeight())
        HLRaise(DimMismatch, nullptr, kVectorSource, 517);
    int32_t h = m.GetHeight();
    int32_t w = m.GetWidth() > 0 ? m.GetWidth() : 0;
    HLVector r(w, m.GetColorType(), HLVector::Uninitialized());
    double* out = r.GetData();
    const double* x = v.GetData();
    // The vector was created uninitialised and the loops below only add to it, so the zeros must
    // be in place first. They are also the full result when the matrix has no rows.
    for (int32_t j = 0; j < w; ++j)
        out[j] = 0;
    // Along the rows of the matrix; each entry still sums from the first row on.
    for (int32_t i = 0; i < h && w > 0; ++i) {
        const double* row = m.GetUncheckedPtr(i, 0);
        double f = x[i];
        for (int32_t j = 0; j < w; ++j)
            out[j] += f * row[j];
    }
    return r;
}

// ---- text forms -------------------------------------------------------------------------------

HLString HLMatrix::ToString(const char* format, int32_t flags) const
{
    // The blank at the end separates the numbers. A caller's own format must bring its separator
    // if FromString is to read the text again.
    if (!format)
        format = "%f ";
    HLString text;
    if (!(flags & kNoHeader)) {
        char header[64];
        // FromString scans these three in the same order. A 2 x 2 matrix of type 0 starts with "2
        // 2 0 ".
        int n = HLPlatform::Format(header, sizeof header, "%d %d %d ", height_, width_,
                                   static_cast<int32_t>(type_));
        text.AppendBytes(header, n);
        if (flags & kLines)
            text.AppendBytes("\n", 1);
    }
    for (int32_t r = 0; r < height_ && data_; ++r) {
        for (int32_t c = 0; c < width_; ++c)
            HLMatrixAppendFormatted(text, format, GetUnchecked(r, c));
        if (flags & kLines)
            text.AppendBytes("\n", 1);
    }
    return text;
}

void HLMatrix::FromString(const HLString& text, int32_t flags)
{
    const char* p = text.GetCString();
    // With kNoHeader the present size stands and decides how many numbers the text must hold.
    int32_t height = height_;
    int32_t width = width_;
    int32_t type = static_cast<int32_t>(type_);
    if (!(flags & kNoHeader)) {
        if (!ScanInt(p, height) || !ScanInt(p, width) || !ScanInt(p, type))
            HLRaise(FormatErr, nullptr, kHLMatrixSource, 1806);
        // A header whose size would not fit the engine's blocks is bad text, not a request
        // for an impossible allocation.
        if (TextSizeTooLarge(height, width))
            HLRaise(FormatErr, nullptr, kHLMatrixSource, 1808);
    }
    // The numbers are counted before anything is sized: a short text with a large header is
    // bad text, and must not cost the memory its header asks for.
    const int64_t total = height > 0 && width > 0 ? static_cast<int64_t>(height) * width : 0;
    // This first pass runs ahead on q, while p stays at the first number for the second pass. A
    // text that fails here leaves the matrix unchanged, and anything after the last needed number
    // is not looked at.
    const char* q = p;
    for (int64_t i = 0; i < total; ++i) {
        q = SkipSpace(q);
        if (!*q)
            HLRaise(FormatErr, nullptr, kHLMatrixSource, 1819);
        const char* end = q;
        HLPlatform::StrToD(q, &end);
        if (end == q)
            HLRaise(FormatErr, nullptr, kHLMatrixSource, 1822);
        q = end;
    }
    if (!(flags & kNoHeader)) {
        SetSize(height, width);
        SetColorType(static_cast<HLColorType>(type));
    }
    // Needed even after SetSize, which leaves a shared block alone when the size has not changed
    // and is not called at all without a header.
    Detach();
    // The first pass has already found a number at each of these places, so none is checked again.
    for (int64_t i = 0; i < total && data_; ++i) {
        p = SkipSpace(p);
        const char* end = p;
        data_[i] = HLPlatform::StrToD(p, &end);
        p = end;
    }
}

void HLMatrix::Write(HLStream* stream, const char* format) const
{
    if (!format)
        format = "%f";
    // The colour type is not written, and Read leaves the type of its matrix as it was. Read takes
    // the two size lines in either order.
    HLStreamPrintf(stream, "Width %2d\n", width_);
    HLStreamPrintf(stream, "Height %2d\n", height_);
    HLStreamWriteCString(stream, "BEGIN_DATA\n");
    HLString piece;
    for (int32_t r = 0; r < height_ && data_; ++r) {
        for (int32_t c = 0; c < width_; ++c) {
            // Emptied for each element, since the formatter appends and would otherwise repeat the
            // earlier ones.
            piece = HLString();
            HLMatrixAppendFormatted(piece, format, GetUnchecked(r, c));
            piece.AppendBytes("\t", 1);
            HLStreamWriteString(stream, piece);
        }
        HLStreamWriteCString(stream, "\n");
    }
    HLStreamWriteCString(stream, "END_DATA\n");
}

void HLMatrix::Read(HLStream* stream)
{
    HLXStream text(stream, false);
    char word[64];
    // The next word that is no comment; a comment runs to the end of its line.
    auto next = [&]() {
        for (;;) {
            char terminator = 0;
            text.ReadWord(word, sizeof word, &terminator, false);
            if (word[0] != '#')
                return;
            // If the comment word itself ended the line, reading on would swallow the following
            // line, which may hold data.
            if (terminator != '\n' && terminator != '\r')
                text.ReadLine(nullptr, 1000);
        }
    };
    auto number = [&]() {
        next();
        const char* end = word;
        return ClampToInt32(HLPlatform::StrToLL(word, &end, 10));
    };

    int32_t height = 0;
    int32_t width = 0;
    // Keywords match in any case and order, a repeated one overrides the earlier value, and
    // unknown words are passed over.
    for (;;) {
        next();
        if (!word[0])
            HLRaise(FormatErr, nullptr, kHLMatrixSource, 1700);  // no data block before the end
        if (HLStrCaseCompare(word, "HEIGHT") == 0)
            height = number();
        else if (HLStrCaseCompare(word, "WIDTH") == 0)
            width = number();
        else if (HLStrCaseCompare(word, "BEGIN_DATA") == 0)
            break;
    }
    // A size that was never given is still 0 and is refused here as well.
    if (height < 1 || width < 1)
        HLRaise(ArgErr, nullptr, kHLMatrixSource, 1713);
    if (TextSizeTooLarge(height, width))
        HLRaise(FormatErr, nullptr, kHLMatrixSource, 1715);

    // The values are gathered as they come and the matrix is sized only once the text has
    // filled it: a short text with large dimensions costs no more than its own size.
    const int64_t total = static_cast<int64_t>(height) * width;
    std::vector<double> values;
    for (;;) {
        next();
        // The stream must not end inside the data.
        if (!word[0])
            HLRaise(FormatErr, nullptr, kHLMatrixSource, 1717);
        if (HLStrCaseCompare(word, "END_DATA") == 0)
            break;
        const char* end = word;
        const double value = HLPlatform::StrToD(word, &end);
        // Tested before the value is stored, so the vector never grows beyond the element count of
        // the matrix.
        if (static_cast<int64_t>(values.size()) == total) {
            // One number more than the matrix holds: the full matrix stays, the extra one does
            // not fit.
            SetSize(height, width);
            Detach();
            std::copy(values.begin(), values.end(), data_);
            RaiseIndexError(292);
        }
        values.push_back(value);
    }
    if (static_cast<int64_t>(values.size()) < total)
        HLRaise(FormatErr, nullptr, kHLMatrixSource, 1719);
    // The checks are behind us, so a text that ends early or holds too few numbers has left the
    // old matrix in place.
    SetSize(height, width);
    // With an unchanged size the block may still be shared, and the copy below would show through
    // other handles.
    Detach();
    std::copy(values.begin(), values.end(), data_);
}

void HLMatrixSetCacheSize(int32_t n)
{
    // Every block takes one entry from each cache, so both are given the same size.
    gHLMatrixValueCache->SetSize(n);
    gHLMatrixCountCache->SetSize(n);
}
