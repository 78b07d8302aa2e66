// The engine's dense matrix of doubles, row-major, with a colour-type code. A data set is a
// matrix with one sample per column (height = channels, width = samples). Matrices are values:
// copies share one element block until one of them writes, and released blocks go back to the
// matrix caches so the next matrix of the same size reuses them.
#pragma once
#include <cstdint>
#include <vector>

#include "HLCore/HLString.h"
#include "HLMath/HLMatrixData.h"
#include "HLMath/HLVector.h"

class HLProgress;
class HLStream;

class HLMatrix : public HLMatrixData
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLMatrix";
    // More elements than this are refused before any allocation (a 4 GiB block).
    static constexpr int64_t kMaxElements = int64_t(1) << 29;
    // Flags of the string form.
    static constexpr int32_t kNoHeader = 1;
    static constexpr int32_t kLines = 2;

    // The values of a new block are not initialised; callers fill them.
    HLMatrix() = default;
    HLMatrix(int32_t height, int32_t width, HLColorType type = 0);
    explicit HLMatrix(const HLMatrixData& source);
    // A column matrix of the vector's values; an empty vector gives 0 x 1 without a block.
    explicit HLMatrix(const HLVector& vector);
    HLMatrix(const HLMatrix& other);
    HLMatrix(HLMatrix&& other) noexcept;
    ~HLMatrix() override;
    HLMatrix& operator=(const HLMatrix& other);
    HLMatrix& operator=(HLMatrix&& other) noexcept;

    // Interface operations.
    void Assign(const HLMatrixData& source) override;
    int32_t GetHeight() const override { return height_; }
    int32_t GetWidth() const override { return width_; }
    void SetSize(int32_t height, int32_t width) override;
    double Get(int32_t row, int32_t column) const override
    {
        if (!Inside(row, column))
            RaiseIndexError(302);
        return data_[static_cast<int64_t>(row) * width_ + column];
    }
    double& GetRef(int32_t row, int32_t column) override
    {
        if (!Inside(row, column))
            RaiseIndexError(292);
        Detach();
        return data_[static_cast<int64_t>(row) * width_ + column];
    }
    HLColorType GetColorType() const override { return type_; }
    void SetColorType(HLColorType type) override;

    // Text form: unless kNoHeader, "height width type " first; kLines puts the header and
    // every row on a line of its own.
    virtual HLString ToString(const char* format = "%f ", int32_t flags = 0) const;
    virtual void FromString(const HLString& text, int32_t flags = 0);

    // Block form: "Width", "Height", then the rows between "BEGIN_DATA" and "END_DATA".
    void Write(HLStream* stream, const char* format = "%f") const;
    void Read(HLStream* stream);

    void AssignVector(const HLVector& vector);
    // Gives the matrix a block of its own before a write.
    void Detach()
    {
        if (count_ && __atomic_load_n(count_, __ATOMIC_ACQUIRE) > 1)
            DetachShared();
    }
    // Number of matrices sharing the block; 0 without a block.
    int32_t GetShareCount() const { return count_ ? __atomic_load_n(count_, __ATOMIC_ACQUIRE) : 0; }
    bool SharesBlockWith(const HLMatrix& other) const { return data_ && data_ == other.data_; }
    bool IsSquare() const { return height_ == width_; }
    bool IsEmpty() const { return !data_; }

    // Raw access: no bounds check and no detach, for loops whose indices are known to be valid.
    double* GetData() { return data_; }
    const double* GetData() const { return data_; }
    double* GetUncheckedPtr(int32_t row, int32_t column)
    {
        return data_ + static_cast<int64_t>(row) * width_ + column;
    }
    const double* GetUncheckedPtr(int32_t row, int32_t column) const
    {
        return data_ + static_cast<int64_t>(row) * width_ + column;
    }
    double GetUnchecked(int32_t row, int32_t column) const
    {
        return data_[static_cast<int64_t>(row) * width_ + column];
    }

    // Rows and columns.
    HLVector GetRow(int32_t row) const;
    HLVector GetCol(int32_t column) const;
    void SetRow(int32_t row, const HLVector& vector);
    void SetCol(int32_t column, const HLVector& vector);
    void RemoveRow(int32_t row);
    void RemoveCol(int32_t column);
    // Size, then height x width doubles row by row.
    void SetValues(int32_t height, int32_t width, ...);
    HLMatrix GetSubMatrix(int32_t row, int32_t column, int32_t height, int32_t width) const;
    void SetSubMatrix(int32_t row, int32_t column, const HLMatrix& source);
    void Fill(double value);
    void SetIdentity();
    void Limit(double low, double high);

    // Shape predicates; an element passes when its magnitude is at most the tolerance.
    bool IsDiagonal(double tolerance = 0) const;
    bool IsScalar(double tolerance = 0) const;
    bool IsIdentity(double tolerance = 0) const;
    bool IsZero(double tolerance = 0) const;
    bool IsSymmetric(double tolerance = 0) const;
    bool IsAntisymmetric(double tolerance = 0) const;
    bool IsUpperHessenberg(double tolerance = 0) const;
    bool IsLowerHessenberg(double tolerance = 0) const;

    // Statistics over all elements.
    double Min() const;
    double Max() const;
    double MaxAbs() const;
    double MaxAbsValue() const;
    double Sum() const;
    double Mean() const;
    double FrobeniusNorm() const;

    HLMatrix& operator+=(const HLMatrix& other);
    HLMatrix& operator-=(const HLMatrix& other);
    HLMatrix& operator+=(double x);
    HLMatrix& operator-=(double x);
    HLMatrix& operator*=(double x);
    HLMatrix& operator/=(double x);
    HLMatrix& operator*=(const HLMatrix& other);
    // this = this x Inverse(other).
    HLMatrix& operator/=(const HLMatrix& other);

    // Linear algebra. Every operation but Pivot reads the matrix without changing it.
    // Swaps the row with the largest non-zero magnitude in column c (rows c and below) into row
    // c: -1 when there is none, 0 when row c already holds it, else the row swapped in.
    int32_t Pivot(int32_t c);
    double Determinant() const;
    bool IsSingular(double tolerance) const;
    double Cofactor(int32_t row, int32_t column) const;
    HLMatrix Adjugate() const;
    // A = U x W x V^T with W square diagonal; the singular values are not sorted. For m >= n
    // U is m x n and W, V are n x n; for m < n U and W are m x m and V is n x m.
    void SVD(HLMatrix& u, HLMatrix& w, HLMatrix& v, HLProgress* progress = nullptr) const;
    // The decomposition proper, for matrices with at least as many rows as columns.
    void SVDCore(HLMatrix& u, HLMatrix& w, HLMatrix& v, HLProgress* progress = nullptr) const;
    // Frobenius norm of the matrix times that of its inverse.
    double Condition() const;

private:
    friend HLMatrix operator*(const HLMatrix& a, const HLMatrix& b);

    // Signed tests: a matrix of negative height or width has no element at all.
    bool Inside(int32_t row, int32_t column) const
    {
        return row >= 0 && row < height_ && column >= 0 && column < width_;
    }
    int64_t ElementCount() const { return data_ ? static_cast<int64_t>(height_) * width_ : 0; }
    [[noreturn]] static void RaiseIndexError(int32_t line);
    [[noreturn]] static void RaiseDimMismatch(int32_t line);
    void DetachShared();
    // Takes the size with a fresh, unshared block (none for an empty size); values unset. The
    // caller has released the old block.
    void MakeBlock(int32_t height, int32_t width);
    void Release();
    static void ReleaseBlock(int32_t* count, double* data, int64_t n);

    int32_t* count_ = nullptr;
    double* data_ = nullptr;
    HLColorType type_ = 0;
    int32_t height_ = 0;
    int32_t width_ = 0;
};

HLMatrix Transpose(const HLMatrix& m);
bool MatrixEqual(const HLMatrix& a, const HLMatrix& b);
bool MatrixNotEqual(const HLMatrix& a, const HLMatrix& b);

HLMatrix operator+(const HLMatrix& a, const HLMatrix& b);
HLMatrix operator-(const HLMatrix& a, const HLMatrix& b);
HLMatrix operator-(const HLMatrix& m);
HLMatrix operator*(const HLMatrix& a, const HLMatrix& b);
HLMatrix operator+(const HLMatrix& m, double x);
HLMatrix operator-(const HLMatrix& m, double x);
HLMatrix operator*(const HLMatrix& m, double x);
HLMatrix operator*(double x, const HLMatrix& m);
HLMatrix operator/(const HLMatrix& m, double x);
HLMatrix ElementPow(const HLMatrix& m, double p);
// Adds factor x vector[r] to row r (one value per channel of a data set).
HLMatrix AddColumnVector(const HLMatrix& m, double factor, const HLVector& vector);
// Adds factor x vector[c] to column c (one value per sample).
HLMatrix AddRowVector(const HLMatrix& m, double factor, const HLVector& vector);

// The inverse (colour type 0): closed forms up to 3 x 3, Gauss-Jordan elimination above. A
// matrix is singular only when an exact zero pivot or determinant is met; without raise a
// singular or non-square matrix gives an empty 0 x 0 matrix.
HLMatrix Invert(const HLMatrix& m, bool raise);
HLMatrix Inverse(const HLMatrix& m);
// Moore-Penrose pseudo-inverse through the decomposition; singular values up to
// tolerance x the largest count as 0.
HLMatrix PseudoInverse(const HLMatrix& m, double tolerance, HLProgress* progress = nullptr);

// The working arrays of HLLeastSquaresSolve, kept by a caller that solves many small systems:
// they grow to the largest system solved and are then reused.
struct HLLeastSquaresScratch
{
    std::vector<double> a, v, w, rv1, transposed, product, inverse;
};

// The least-squares solution x (columns values) of M x = rhs, M given row by row (rows, columns
// > 0), with the numbers of PseudoInverse(M, 1e-6) * rhs, without a heap request once the
// scratch has grown to the system's size. Raises like the decomposition.
void HLLeastSquaresSolve(const double* m, int32_t rows, int32_t columns, const double* rhs, double* x,
                         HLLeastSquaresScratch& scratch);
// The numbers of PseudoInverse(M, tolerance) for M given row by row (rows, columns > 0), left
// in scratch.inverse (columns x rows, row by row), without a heap request once the scratch has
// grown to the system's size. Raises like the decomposition.
void HLPseudoInverseArrays(const double* m, int32_t rows, int32_t columns, double tolerance,
                           HLLeastSquaresScratch& scratch);
// sqrt(a^2 + b^2) without overflow or underflow.
double Pythag(double a, double b);
// a x Inverse(b), and x x Inverse(m).
HLMatrix operator/(const HLMatrix& a, const HLMatrix& b);
HLMatrix operator/(double x, const HLMatrix& m);

// Matrix times column vector, and row vector times matrix; the result has the matrix's type.
HLVector operator*(const HLMatrix& m, const HLVector& v);
HLVector operator*(const HLVector& v, const HLMatrix& m);

// Gives both matrix caches n slots, emptying them first.
void HLMatrixSetCacheSize(int32_t n);
