// Linear algebra of the dense matrix: pivoting, determinant, cofactors, inverses, the singular
// value decomposition (Golub-Reinsch) and the pseudo-inverse built on it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLMemoryCache.h"
#include "HLMath/HLMatrix.h"
#include "HLIO/HLProgress.h"

namespace {

constexpr const char* kHLMatrixAlgebraSource = HLMatrix::kSource;
// Counted per singular value; reaching it without isolating the value raises MatrixSVDErr, so a
// value gets at most 29 QR steps.
constexpr int32_t kMaxSweeps = 30;

inline double& At(double* a, int32_t width, int32_t r, int32_t c)
{
    return a[static_cast<int64_t>(r) * width + c];
}

// The magnitude of a with the sign of b. A zero b counts as positive, so adding the result to b
// cannot cancel: for a = 1 and b = 0 it gives 1, which keeps the divisor of the shift formula away
// from 0.
inline double SignOf(double a, double b)
{
    return b >= 0 ? std::fabs(a) : -std::fabs(a);
}

// A value too small to change the norm estimate counts as zero.
inline bool Negligible(double x, double norm)
{
    // The sum rounds back to norm when x lies below its last digit: with norm 1, 1e-17 is
    // negligible and 1e-15 is not. With norm 0 just an exact 0 passes.
    return std::fabs(x) + norm == norm;
}

void SwapRows(double* a, int32_t width, int32_t r1, int32_t r2)
{
    double* p = a + static_cast<int64_t>(r1) * width;
    double* q = a + static_cast<int64_t>(r2) * width;
    for (int32_t c = 0; c < width; ++c)
        std::swap(p[c], q[c]);
}

// The scratch array of the decomposition, returned to the matrix cache on every exit.
class Scratch
{
public:
    // n is kept because the block has to go back to the cache with the size it was taken with.
    // Copying is deleted since two owners would free the same block twice.
    explicit Scratch(uint32_t n) : n_(n), data_(HLMatrixValueCache().Alloc(n)) {}
    ~Scratch() { HLMatrixValueCache().Free(data_, n_); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    double& operator[](int32_t i) { return data_[i]; }

private:
    uint32_t n_;
    double* data_;
};

void Report(HLProgress* progress, double& fraction, double step)
{
    // The fraction advances even without a progress object. The decomposition reports n times
    // while reducing and n times while diagonalising, in steps of 1 / 2n: for n = 4 the steps are
    // 0.125 and the reduction ends at 0.5.
    fraction += step;
    if (progress)
        progress->SetProgress(fraction);
}

}  // namespace

// ---- pivoting, determinant, cofactors ---------------------------------------------------------

int32_t HLMatrix::Pivot(int32_t c)
{
    // An empty matrix or a column off the diagonal gives the same -1 as a column without a pivot.
    if (!data_ || c < 0 || c >= height_ || c >= width_)
        return -1;
    int32_t best = -1;
    double bestValue = 0;
    for (int32_t r = c; r < height_; ++r) {
        double v = std::fabs(GetUnchecked(r, c));
        // The strict comparison keeps the first of equal magnitudes, so a column holding 2 and -2
        // causes no swap. A NaN fails it too and is not chosen.
        if (v != 0 && v > bestValue) {
            best = r;
            bestValue = v;
        }
    }
    if (best < 0)
        return -1;
    // From here on a swapped row lies below c and is therefore at least 1, so callers can read a
    // positive result as exactly one row exchange.
    if (best == c)
        return 0;
    // Detaching waits until a write is certain, so a shared block stays shared when no swap is
    // needed. The block may move here, which makes element pointers taken earlier from a shared
    // matrix stale.
    Detach();
    SwapRows(data_, width_, best, c);
    return best;
}

double HLMatrix::Determinant() const
{
    if (!data_)
        return 0;
    if (!IsSquare())
        RaiseDimMismatch(1469);
    HLMatrix a(*this);
    // The copy still shares this matrix's block, and Pivot detaches just for a swap. Without this
    // call the elimination below, which writes through a raw pointer, would change the original.
    a.Detach();
    const int32_t n = height_;
    double d = 1;
    for (int32_t c = 0; c < n; ++c) {
        int32_t p = a.Pivot(c);
        // A column with no pivot left means the matrix is singular, so the remaining steps are not
        // needed.
        if (p < 0)
            return 0;
        double* x = a.data_;
        double pivot = At(x, n, c, c);
        // The determinant is the product of the pivots, negated for each row exchange. For rows
        // (0, 2) and (3, 4) the swap gives pivot 3 and d = -3, then pivot 2 gives d = -6.
        d *= pivot;
        if (p > 0)
            d = -d;
        for (int32_t i = c + 1; i < n; ++i) {
            double f = At(x, n, i, c) / pivot;
            if (f == 0)
                continue;
            // Column c itself is not cleared below the pivot, because later steps read just the
            // columns to its right.
            for (int32_t j = c + 1; j < n; ++j)
                At(x, n, i, j) -= f * At(x, n, c, j);
        }
    }
    return d;
}

bool HLMatrix::IsSingular(double tolerance) const
{
    if (!data_)
        return true;
    // Answered before Determinant is called, which would raise on a matrix that is not square.
    if (!IsSquare())
        return false;
    // The bound is absolute and the comparison strict: the determinant is not scaled by the size
    // of the elements, and a tolerance of 0 reports no non-empty matrix as singular.
    return std::fabs(Determinant()) < tolerance;
}

double HLMatrix::Cofactor(int32_t row, int32_t column) const
{
    if (!data_)
        return 0;
    if (!IsSquare())
        RaiseDimMismatch(1632);
    if (!Inside(row, column))
        RaiseIndexError(1635);
    const int32_t n = height_;
    HLMatrix minor(n - 1, n - 1, 0);
    // A 1 x 1 matrix leaves a 0 x 0 minor, which has no block to fill.
    if (minor.data_) {
        // The output pointer advances just for kept elements, which closes the gaps of the dropped
        // row and column. Dropping row 1 and column 0 of a 3 x 3 matrix stores (0,1), (0,2),
        // (2,1), (2,2).
        double* out = minor.data_;
        for (int32_t r = 0; r < n; ++r) {
            if (r == row)
                continue;
            for (int32_t c = 0; c < n; ++c)
                if (c != column)
                    *out++ = GetUnchecked(r, c);
        }
    }
    double d = minor.Determinant();
    // The sign follows the chessboard pattern, with minus where row + column is odd.
    return (row + column) % 2 ? -d : d;
}

HLMatrix HLMatrix::Adjugate() const
{
    if (!data_)
        return *this;
    if (!IsSquare())
        RaiseDimMismatch(1667);
    // Each of the n x n elements costs a determinant of order n - 1, so the work grows with about
    // the fifth power of n.
    const int32_t n = height_;
    HLMatrix r(n, n, 0);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j)
            At(r.data_, n, j, i) = Cofactor(i, j);
    return r;
}

// ---- inverses ---------------------------------------------------------------------------------

namespace {

// One exit for all singular cases: it raises with the line number of the case that found it, or
// hands back the empty matrix by which a caller without raise recognises the failure.
HLMatrix Singular(bool raise, int32_t line)
{
    if (raise)
        HLRaise(SingularMatrixErr, nullptr, kHLMatrixAlgebraSource, line);
    return HLMatrix();
}

// Gauss-Jordan: the row operations that turn the copy a into the identity are applied to r as
// well, which starts as the identity and ends as the inverse.
HLMatrix InvertByElimination(const HLMatrix& m, bool raise)
{
    const int32_t n = m.GetHeight();
    HLMatrix a(m);
    // This must precede GetData. It protects m from the writes below, and it leaves the block with
    // one owner, so the swaps inside Pivot do not move it and x stays valid.
    a.Detach();
    HLMatrix r(n, n, 0);
    r.SetIdentity();
    double* x = a.GetData();
    double* y = r.GetData();
    for (int32_t i = 0; i < n; ++i) {
        int32_t p = a.Pivot(i);
        if (p < 0)
            return Singular(raise, 1036);
        // Pivot exchanged the rows of a alone; the same exchange in r keeps both sides in step.
        if (p > 0)
            SwapRows(y, n, p, i);
        // Read before the loop, because the loop itself turns this element into 1.
        double pivot = At(x, n, i, i);
        double* xi = x + static_cast<int64_t>(i) * n;
        double* yi = y + static_cast<int64_t>(i) * n;
        for (int32_t j = 0; j < n; ++j) {
            xi[j] /= pivot;
            yi[j] /= pivot;
        }
        // Rows above the pivot are cleared as well as those below, so no back substitution
        // follows. The factor f is saved first, since the loop overwrites the element it came
        // from.
        for (int32_t k = 0; k < n; ++k) {
            if (k == i)
                continue;
            double f = At(x, n, k, i);
            if (f == 0)
                continue;
            double* xk = x + static_cast<int64_t>(k) * n;
            double* yk = y + static_cast<int64_t>(k) * n;
            for (int32_t j = 0; j < n; ++j) {
                xk[j] -= f * xi[j];
                yk[j] -= f * yi[j];
            }
        }
    }
    return r;
}

}  // namespace

HLMatrix Invert(const HLMatrix& m, bool raise)
{
    // The shape is tested before emptiness, so an empty 0 x 3 matrix counts as a dimension error
    // while a 0 x 0 one is returned as it is.
    if (!m.IsSquare()) {
        if (raise)
            HLRaise(DimMismatch, nullptr, kHLMatrixAlgebraSource, 942);
        return HLMatrix();
    }
    if (m.IsEmpty())
        return m;
    const double* a = m.GetData();
    switch (m.GetHeight()) {
    case 1: {
        if (a[0] == 0)
            return Singular(raise, 962);
        HLMatrix r(1, 1, 0);
        r.GetData()[0] = 1 / a[0];
        return r;
    }
    case 2: {
        double det = a[0] * a[3] - a[1] * a[2];
        // The test is for an exact zero: rows (1, 2) and (2, 4) are singular, a merely tiny
        // determinant is divided by. Rows (1, 2) and (3, 4) give det = -2 and the inverse -2, 1,
        // 1.5, -0.5.
        if (det == 0)
            return Singular(raise, 981);
        HLMatrix r(2, 2, 0);
        double* o = r.GetData();
        o[0] = a[3] / det;
        o[1] = -a[1] / det;
        o[2] = -a[2] / det;
        o[3] = a[0] / det;
        return r;
    }
    case 3: {
        // Cofactors of the first row give the determinant; the adjugate divided by it the inverse.
        double c00 = a[4] * a[8] - a[5] * a[7];
        // The minus of this cofactor is already in the order of its products, which is why the
        // determinant is a plain sum.
        double c01 = a[5] * a[6] - a[3] * a[8];
        double c02 = a[3] * a[7] - a[4] * a[6];
        double det = a[0] * c00 + a[1] * c01 + a[2] * c02;
        if (det == 0)
            return Singular(raise, 1008);
        HLMatrix r(3, 3, 0);
        double* o = r.GetData();
        o[0] = c00 / det;
        o[1] = (a[2] * a[7] - a[1] * a[8]) / det;
        o[2] = (a[1] * a[5] - a[2] * a[4]) / det;
        o[3] = c01 / det;
        o[4] = (a[0] * a[8] - a[2] * a[6]) / det;
        o[5] = (a[2] * a[3] - a[0] * a[5]) / det;
        o[6] = c02 / det;
        o[7] = (a[1] * a[6] - a[0] * a[7]) / det;
        o[8] = (a[0] * a[4] - a[1] * a[3]) / det;
        return r;
    }
    default:
        return InvertByElimination(m, raise);
    }
}

HLMatrix Inverse(const HLMatrix& m)
{
    return Invert(m, true);
}

double HLMatrix::Condition() const
{
    // A singular or non-square matrix raises through Inverse. In this norm the n x n identity has
    // condition n, not 1.
    return FrobeniusNorm() * Inverse(*this).FrobeniusNorm();
}

double Pythag(double a, double b)
{
    double x = std::fabs(a);
    double y = std::fabs(b);
    // Dividing by the larger magnitude keeps the squared ratio at most 1. For 3e200 and 4e200 the
    // ratio is 0.75 and the result 4e200 x 1.25 = 5e200, although the squares themselves would
    // overflow.
    if (x > y) {
        double q = y / x;
        return x * std::sqrt(1 + q * q);
    }
    if (y != 0) {
        double q = x / y;
        return y * std::sqrt(1 + q * q);
    }
    return 0;
}

// ---- singular value decomposition -------------------------------------------------------------

void HLMatrix::SVD(HLMatrix& u, HLMatrix& w, HLMatrix& v, HLProgress* progress) const
{
    if (height_ <= 0 || width_ <= 0) {
        u = HLMatrix();
        w = HLMatrix();
        v = HLMatrix();
        return;
    }
    // A wide matrix goes through its transpose with u and v exchanged: a 2 x 5 matrix is
    // decomposed as 5 x 2, giving a 5 x 2 V and 2 x 2 U and W.
    if (height_ >= width_) {
        SVDCore(u, w, v, progress);
        return;
    }
    // A^T = U' W V'^T gives A = V' W U'^T.
    Transpose(*this).SVDCore(v, w, u, progress);
}

namespace {

// The decomposition's arithmetic on plain arrays, row by row: a (m x n, m >= n > 0) turns into U,
// vv (n x n) receives V, wd (n x n, all zero) W, and rv1 holds m scratch values.
void SVDArrays(double* a, int32_t m, int32_t n, double* vv, double* wd, double* rv1, HLProgress* progress)
{
    // The singular values are kept on W's diagonal throughout.
    auto sv = [wd, n](int32_t i) -> double& { return wd[static_cast<int64_t>(i) * (n + 1)]; };
    const double step = 1.0 / (2.0 * n);
    double fraction = 0;

    // Householder reduction to bidiagonal form: diagonal into sv, superdiagonal into rv1.
    double g = 0, scale = 0, anorm = 0;
    int32_t l = 0;
    for (int32_t i = 0; i < n; ++i) {
        l = i + 1;
        // The superdiagonal element left by the previous pass's row step. For i = 0 both factors
        // are still 0, so rv1[0] = 0, which the split search further down relies on.
        rv1[i] = scale * g;
        g = 0;
        scale = 0;
        double s = 0;
        for (int32_t k = i; k < m; ++k)
            scale += std::fabs(At(a, n, k, i));
        // Dividing by the sum of magnitudes keeps the squares in range. A column that is already
        // zero needs no reflection and gives the diagonal value 0.
        if (scale != 0) {
            for (int32_t k = i; k < m; ++k) {
                At(a, n, k, i) /= scale;
                s += At(a, n, k, i) * At(a, n, k, i);
            }
            double f = At(a, n, i, i);
            // g takes the sign opposite to f so that f - g adds magnitudes and loses no digits.
            // For the column (3, 4) the scale is 7, f = 3/7, g = -5/7, and the diagonal element
            // becomes 7 x g = -5.
            g = -SignOf(std::sqrt(s), f);
            double h = f * g - s;
            At(a, n, i, i) = f - g;
            for (int32_t j = l; j < n; ++j) {
                double t = 0;
                for (int32_t k = i; k < m; ++k)
                    t += At(a, n, k, i) * At(a, n, k, j);
                double q = t / h;
                for (int32_t k = i; k < m; ++k)
                    At(a, n, k, j) += q * At(a, n, k, i);
            }
            // The reflection vector stays in column i, back at its original scale, until U is
            // built from it.
            for (int32_t k = i; k < m; ++k)
                At(a, n, k, i) *= scale;
        }
        sv(i) = scale * g;
        g = 0;
        scale = 0;
        s = 0;
        if (i != n - 1) {
            for (int32_t k = l; k < n; ++k)
                scale += std::fabs(At(a, n, i, k));
            if (scale != 0) {
                for (int32_t k = l; k < n; ++k) {
                    At(a, n, i, k) /= scale;
                    s += At(a, n, i, k) * At(a, n, i, k);
                }
                double f = At(a, n, i, l);
                g = -SignOf(std::sqrt(s), f);
                double h = f * g - s;
                At(a, n, i, l) = f - g;
                // Entries of rv1 beyond i serve as workspace for this row step; each is
                // overwritten with its superdiagonal value when the main loop reaches it.
                for (int32_t k = l; k < n; ++k)
                    rv1[k] = At(a, n, i, k) / h;
                for (int32_t j = l; j < m; ++j) {
                    double t = 0;
                    for (int32_t k = l; k < n; ++k)
                        t += At(a, n, j, k) * At(a, n, i, k);
                    for (int32_t k = l; k < n; ++k)
                        At(a, n, j, k) += t * rv1[k];
                }
                for (int32_t k = l; k < n; ++k)
                    At(a, n, i, k) *= scale;
            }
        }
        // The largest sum of a diagonal and its superdiagonal magnitude is the yardstick for every
        // later Negligible test.
        anorm = std::max(anorm, std::fabs(sv(i)) + std::fabs(rv1[i]));
        Report(progress, fraction, step);
    }

    // Right-hand transformations into V.
    for (int32_t i = n - 1; i >= 0; --i) {
        if (i < n - 1) {
            // g is rv1[l] with l = i + 1, both set at the end of the previous pass. Zero means row
            // i had no reflection, so this part of V needs no update.
            if (g != 0) {
                // Two divisions avoid an underflow of the product.
                for (int32_t j = l; j < n; ++j)
                    At(vv, n, j, i) = (At(a, n, i, j) / At(a, n, i, l)) / g;
                for (int32_t j = l; j < n; ++j) {
                    double t = 0;
                    for (int32_t k = l; k < n; ++k)
                        t += At(a, n, i, k) * At(vv, n, k, j);
                    for (int32_t k = l; k < n; ++k)
                        At(vv, n, k, j) += t * At(vv, n, k, i);
                }
            }
            // Column i held the scaled reflection vector just for the products above. Clearing it
            // with row i and setting the diagonal to 1 borders the finished part of V, so vv needs
            // no initial values.
            for (int32_t j = l; j < n; ++j) {
                At(vv, n, i, j) = 0;
                At(vv, n, j, i) = 0;
            }
        }
        At(vv, n, i, i) = 1;
        g = rv1[i];
        l = i;
    }

    // Left-hand transformations into U (the working copy).
    for (int32_t i = n - 1; i >= 0; --i) {
        l = i + 1;
        g = sv(i);
        // These elements held the row reflections, so U can be formed just after V has been built
        // from them.
        for (int32_t j = l; j < n; ++j)
            At(a, n, i, j) = 0;
        if (g != 0) {
            g = 1 / g;
            for (int32_t j = l; j < n; ++j) {
                double t = 0;
                for (int32_t k = l; k < m; ++k)
                    t += At(a, n, k, i) * At(a, n, k, j);
                double f = (t / At(a, n, i, i)) * g;
                for (int32_t k = i; k < m; ++k)
                    At(a, n, k, j) += f * At(a, n, k, i);
            }
            for (int32_t j = i; j < m; ++j)
                At(a, n, j, i) *= g;
        } else {
            for (int32_t j = i; j < m; ++j)
                At(a, n, j, i) = 0;
        }
        // Completes the column of U. For the column (3, 4) the stored vector (8, 4) divided by -5
        // is (-1.6, -0.8), and adding 1 gives (-0.6, -0.8), which times -5 is (3, 4) again.
        At(a, n, i, i) += 1;
    }

    // Diagonalisation of the bidiagonal form by implicitly shifted QR sweeps.
    for (int32_t k = n - 1; k >= 0; --k) {
        for (int32_t sweep = 1;; ++sweep) {
            bool cancel = true;
            int32_t nm = 0;
            // Looks upwards from k for the start l of a block that can be treated alone. With a
            // norm that is a number, rv1[0] = 0 ends the loop at l = 0 before sv(nm) is asked for
            // index -1.
            for (l = k; l >= 0; --l) {
                nm = l - 1;
                if (Negligible(rv1[l], anorm)) {
                    cancel = false;
                    break;
                }
                if (Negligible(sv(nm), anorm))
                    break;
            }
            // Here sv(l - 1) is negligible but rv1[l] is not. Rotations of column nm with columns
            // l to k of U remove rv1[l]; V takes no part.
            if (cancel) {
                double c = 0, s = 1;
                for (int32_t i = l; i <= k; ++i) {
                    double f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (Negligible(f, anorm))
                        break;
                    g = sv(i);
                    double h = Pythag(f, g);
                    sv(i) = h;
                    h = 1 / h;
                    c = g * h;
                    s = -f * h;
                    for (int32_t j = 0; j < m; ++j) {
                        double y = At(a, n, j, nm);
                        double z = At(a, n, j, i);
                        At(a, n, j, nm) = y * c + z * s;
                        At(a, n, j, i) = z * c - y * s;
                    }
                }
            }
            double z = sv(k);
            // The superdiagonal element above sv(k) is gone, so the value is final. A negative one
            // is made positive together with its column of V, which leaves the product U W V^T
            // unchanged.
            if (l == k) {
                if (z < 0) {
                    sv(k) = -z;
                    for (int32_t j = 0; j < n; ++j)
                        At(vv, n, j, k) = -At(vv, n, j, k);
                }
                break;
            }
            if (sweep >= kMaxSweeps)
                HLRaise(MatrixSVDErr, nullptr, kHLMatrixAlgebraSource, 1364);
            // The shift from the trailing 2 x 2 minor.
            double x = sv(l);
            nm = k - 1;
            double y = sv(nm);
            g = rv1[nm];
            double h = rv1[k];
            // With l < k the search found rv1[k], sv(k - 1) and sv(l) not negligible, and these
            // are the divisors of the shift. The differences of squares are factored to lose fewer
            // digits.
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
            g = Pythag(f, 1);
            f = ((x - z) * (x + z) + h * ((y / (f + SignOf(g, f))) - h)) / x;
            double c = 1, s = 1;
            // One QR sweep down the block: each step applies a rotation from the right, collected
            // in V, and one from the left, collected in U, and so pushes the unwanted element one
            // place further.
            for (int32_t j = l; j <= nm; ++j) {
                int32_t i = j + 1;
                g = rv1[i];
                y = sv(i);
                h = s * g;
                g = c * g;
                z = Pythag(f, h);
                rv1[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int32_t r = 0; r < n; ++r) {
                    double p = At(vv, n, r, j);
                    double q = At(vv, n, r, i);
                    At(vv, n, r, j) = p * c + q * s;
                    At(vv, n, r, i) = q * c - p * s;
                }
                z = Pythag(f, h);
                sv(j) = z;
                // When z is 0 there is nothing to rotate away; the division is skipped and c and s
                // of the rotation just applied to V are kept.
                if (z != 0) {
                    z = 1 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int32_t r = 0; r < m; ++r) {
                    double p = At(a, n, r, j);
                    double q = At(a, n, r, i);
                    At(a, n, r, j) = p * c + q * s;
                    At(a, n, r, i) = q * c - p * s;
                }
            }
            // The loop stored a rotation length here in its first step; the zero restores the
            // boundary above the block, which the next search needs. f and x carry the block's new
            // last superdiagonal and diagonal elements.
            rv1[l] = 0;
            rv1[k] = f;
            sv(k) = x;
        }
        Report(progress, fraction, step);
    }

}

}  // namespace

void HLMatrix::SVDCore(HLMatrix& u, HLMatrix& w, HLMatrix& v, HLProgress* progress) const
{
    const int32_t m = height_;
    const int32_t n = width_;
    // Tested before the empty case, so a 0 x 3 matrix raises here, while SVD returns three empty
    // matrices for it.
    if (m < n)
        HLRaise(ArgErr, nullptr, kHLMatrixAlgebraSource, 1165);
    if (m <= 0 || n <= 0) {
        u = HLMatrix();
        w = HLMatrix();
        v = HLMatrix();
        return;
    }
    HLMatrix work(*this);
    work.Detach();
    work.type_ = 0;
    HLMatrix vm(n, n, 0);
    HLMatrix wm(n, n, 0);
    // SVDArrays writes just the diagonal of W, so the other elements must be zero beforehand; V is
    // written completely and needs no fill.
    wm.Fill(0);
    Scratch rv1(static_cast<uint32_t>(m));
    SVDArrays(work.data_, m, n, vm.data_, wm.data_, &rv1[0], progress);
    // The outputs are assigned last, from local matrices, so they keep their old values when the
    // decomposition raises, and one of them may be this matrix itself.
    u = std::move(work);
    w = std::move(wm);
    v = std::move(vm);
}

namespace {

// The diagonal of the k x k singular values W replaced by its inverse, values at most tolerance
// times the largest set to 0.
void InvertSingularValues(double* d, int32_t k, double tolerance)
{
    double largest = 0;
    for (int32_t i = 0; i < k; ++i)
        largest = std::max(largest, At(d, k, i, i));
    const double threshold = tolerance * largest;
    for (int32_t i = 0; i < k; ++i) {
        double& value = At(d, k, i, i);
        // The values are not negative, as the decomposition flips their signs. With tolerance 1e-6
        // the values 4, 2 and 1e-6 become 0.25, 0.5 and 0; if all are 0, the threshold is 0 and no
        // division takes place.
        value = value > threshold ? 1 / value : 0;
    }
}

}  // namespace

HLMatrix PseudoInverse(const HLMatrix& m, double tolerance, HLProgress* progress)
{
    if (m.IsEmpty())
        return m;
    HLMatrix u, w, v;
    m.SVD(u, w, v, progress);
    InvertSingularValues(w.GetData(), w.GetHeight(), tolerance);
    return (v * w) * Transpose(u);
}

namespace {

// out (p x q) = left (p x k) right (k x q), row by row, as the matrix product sums: each element
// from 0 over increasing k.
void MultiplyArrays(const double* left, int32_t p, int32_t k, const double* right, int32_t q, double* out)
{
    for (int32_t i = 0; i < p; ++i, out += q) {
        // Each output row is cleared before the inputs are read for it, so out must not overlap
        // left or right.
        std::fill(out, out + q, 0.0);
        for (int32_t j = 0; j < k; ++j) {
            const double f = left[static_cast<size_t>(i) * k + j];
            const double* row = right + static_cast<size_t>(j) * q;
            for (int32_t c = 0; c < q; ++c)
                out[c] += f * row[c];
        }
    }
}

}  // namespace

void HLPseudoInverseArrays(const double* m, int32_t rows, int32_t columns, double tolerance,
                           HLLeastSquaresScratch& scratch)
{
    // The steps and sums of PseudoInverse on arrays that keep their memory: the decomposition
    // of M (or of its transpose when it is wide), the inverted singular values, (V W) U^T.
    const bool tall = rows >= columns;
    // A wide M is stored transposed to meet m >= n: for 2 rows and 3 columns dm = 3 and dn = 2,
    // and element (1, 2) goes to index 2 x 2 + 1 = 5.
    const int32_t dm = tall ? rows : columns, dn = tall ? columns : rows;
    std::vector<double>& a = scratch.a;
    a.resize(static_cast<size_t>(dm) * dn);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
            a[tall ? static_cast<size_t>(r) * dn + c : static_cast<size_t>(c) * dn + r] =
                m[static_cast<size_t>(r) * columns + c];
    scratch.v.resize(static_cast<size_t>(dn) * dn);
    // The array is reused, so the previous system's values have to be zeroed; v and rv1 are
    // written before they are read and just need the size.
    scratch.w.assign(static_cast<size_t>(dn) * dn, 0.0);
    scratch.rv1.resize(static_cast<size_t>(dm));
    SVDArrays(a.data(), dm, dn, scratch.v.data(), scratch.w.data(), scratch.rv1.data(), nullptr);
    // The tall case has U = a (rows x n) and V = v (n x n); the wide one V = a (columns x rows)
    // and U = v (rows x rows).
    const double* vm = tall ? scratch.v.data() : a.data();
    const double* um = tall ? a.data() : scratch.v.data();
    const int32_t k = dn, p = columns, q = rows;
    double* d = scratch.w.data();
    InvertSingularValues(d, k, tolerance);
    // U^T (k x q), then V W (p x k) and (V W) U^T (p x q).
    std::vector<double>& ut = scratch.transposed;
    ut.resize(static_cast<size_t>(k) * q);
    for (int32_t j = 0; j < k; ++j)
        for (int32_t c = 0; c < q; ++c)
            ut[static_cast<size_t>(j) * q + c] = um[static_cast<size_t>(c) * k + j];
    std::vector<double>& vw = scratch.product;
    vw.resize(static_cast<size_t>(p) * k);
    MultiplyArrays(vm, p, k, d, k, vw.data());
    std::vector<double>& pi = scratch.inverse;
    pi.resize(static_cast<size_t>(p) * q);
    // The result stays in the scratch until the next call with the same scratch overwrites it, so
    // one scratch cannot serve two calls at once.
    MultiplyArrays(vw.data(), p, k, ut.data(), q, pi.data());
}

void HLLeastSquaresSolve(const double* m, int32_t rows, int32_t columns, const double* rhs, double* x,
                         HLLeastSquaresScratch& scratch)
{
    // PseudoInverse(M, 1e-6) * rhs: the inverse's rows times rhs, summed from the first column.
    HLPseudoInverseArrays(m, rows, columns, 1e-6, scratch);
    const int32_t p = columns, q = rows;
    const std::vector<double>& pi = scratch.inverse;
    for (int32_t i = 0; i < p; ++i) {
        double sum = 0;
        const double* row = pi.data() + static_cast<size_t>(i) * q;
        for (int32_t j = 0; j < q; ++j)
            sum += row[j] * rhs[j];
        // x is written while rhs is still needed for later rows, so the two must not overlap. For
        // M = (1, 1) as a column and rhs (1, 3) the inverse is (0.5, 0.5) and x = 2.
        x[i] = sum;
    }
}
