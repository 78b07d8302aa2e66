/*
 * Checks the linear algebra of HLMatrix: inverse, determinant, pivoting, cofactors, singular value
 * decomposition, pseudo-inverse, condition and division, and the least-squares solver that works
 * on plain arrays. Small cases compare with literal results, while random matrices from fixed
 * seeds are checked through identities such as m * Inverse(m) or u * w * Transpose(v). Failing
 * calls go to ExpectError as callables, with the code, line and source name the error must carry.
 * In the last test the order counts: its first loop grows the scratch object that its second loop
 * must find large enough.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "HLMath/HLMatrix.h"
#include "HLMath/HLAllocationCount.h"
#include "HLCore/HLRandom.h"
#include "HLMath/HLMathTestSupport.h"
#include "HLTestSupport.h"
#include "HLIO/HLProgress.h"

namespace {

constexpr const char* kMatrixAlgebraTestFile = "Matrix";

// Fills row by row, so the literals read like the matrix; values must hold at least h * w numbers.
// With w = 0 the loop does not run, so i / w is never evaluated.
HLMatrix MatrixAlgebraTestMake(int32_t h, int32_t w, std::vector<double> values, HLColorType type = 0)
{
    HLMatrix m(h, w, type);
    for (int32_t i = 0; i < h * w; ++i)
        m.GetRef(i / w, i % w) = values[static_cast<size_t>(i)];
    return m;
}

// Draws the elements row by row, so the seed and the shape together fix the matrix and a failure
// can be repeated.
HLMatrix Random(int32_t h, int32_t w, int32_t seed)
{
    HLRandom random(seed);
    HLMatrix m(h, w);
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c)
            m.GetRef(r, c) = random.UniformRange(-2, 2);
    return m;
}

void MatrixAlgebraTestExpectNear(const HLMatrix& a, const HLMatrix& b, double tolerance)
{
    // A failed ASSERT leaves only this helper, which keeps the loops below from reading outside
    // the smaller matrix; the calling test goes on.
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    for (int32_t r = 0; r < a.GetHeight(); ++r)
        for (int32_t c = 0; c < a.GetWidth(); ++c)
            EXPECT_NEAR(a.Get(r, c), b.Get(r, c), tolerance) << "at " << r << ", " << c;
}

// Determinant by expansion along the first row, independent of the pivoting code.
double Expanded(const HLMatrix& m)
{
    int32_t n = m.GetHeight();
    if (n == 1)
        return m.Get(0, 0);
    double d = 0;
    for (int32_t j = 0; j < n; ++j) {
        HLMatrix minor(n - 1, n - 1);
        // k counts only the columns that are kept, so column j drops out and the rest close up;
        // row r moves to r - 1.
        for (int32_t r = 1; r < n; ++r)
            for (int32_t c = 0, k = 0; c < n; ++c)
                if (c != j)
                    minor.GetRef(r - 1, k++) = m.Get(r, c);
        // The signs alternate along the row. The work grows like n factorial, so this suits only
        // the small sizes used here.
        d += (j % 2 ? -1 : 1) * m.Get(0, j) * Expanded(minor);
    }
    return d;
}

class MatrixAlgebraTestRecordingProgress : public HLProgress
{
public:
    void SetProgress(double fraction) override { fractions.push_back(fraction); }
    std::vector<double> fractions;
};

TEST(HLMatrixAlgebra, InverseOfTwoByTwo)
{
    // The determinant is 4 * 6 - 7 * 2 = 10, so the inverse is 6, -7, -2, 4 over 10. The colour
    // type of the operand is not carried over.
    HLMatrix inv = Inverse(MatrixAlgebraTestMake(2, 2, {4, 7, 2, 6}, 0x52474220));
    MatrixAlgebraTestExpectNear(inv, MatrixAlgebraTestMake(2, 2, {0.6, -0.7, -0.2, 0.4}), 1e-15);
    EXPECT_EQ(inv.GetColorType(), 0u);
}

TEST(HLMatrixAlgebra, InverseOfEverySizeReproducesIdentity)
{
    // Singular matrices of size 1, 2, 3 and 4 report different lines, so the sizes have their own
    // branches; this range runs through all of them.
    for (int32_t n = 1; n <= 7; ++n) {
        HLMatrix m = Random(n, n, 17 + n);
        HLMatrix copy = m;
        HLMatrix inv = Inverse(m);
        MatrixAlgebraTestExpectNear(m * inv, Identity(n), 1e-11);
        MatrixAlgebraTestExpectNear(inv * m, Identity(n), 1e-11);
        EXPECT_TRUE(MatrixEqual(m, copy));
        // The copy holds the same counted block, so any write to m during the inversion would have
        // separated the two.
        EXPECT_TRUE(m.SharesBlockWith(copy)) << "the operand must not be detached";
    }
}

TEST(HLMatrixAlgebra, InverseOfThreeByThreeMatchesAdjugateOverDeterminant)
{
    // The determinant here is -48, far from zero, which allows the tight tolerance.
    HLMatrix m = MatrixAlgebraTestMake(3, 3, {2, -1, 0, 1, 3, 2, 0, 5, -4});
    MatrixAlgebraTestExpectNear(Inverse(m), m.Adjugate() / m.Determinant(), 1e-15);
}

TEST(HLMatrixAlgebra, EliminationPivotsPastAZeroLeadingElement)
{
    // The element at 0, 0 is zero, so elimination has to exchange rows before its first division;
    // the largest element of that column is the 2 in the last row.
    HLMatrix m = MatrixAlgebraTestMake(4, 4, {0, 2, 1, 0, 1, 0, 0, 3, 0, 1, 4, 1, 2, 0, 1, 1});
    HLMatrix inv = Inverse(m);
    MatrixAlgebraTestExpectNear(m * inv, Identity(4), 1e-13);
}

TEST(HLMatrixAlgebra, SingularAndNonSquareOperands)
{
    struct Case
    {
        HLMatrix m;
        int32_t code;
        int32_t line;
    };
    // One singular matrix for each branch: a zero, 1 * 4 - 2 * 2 = 0, rows in arithmetic
    // progression, and a 4 x 4 whose second column is zero so that no pivot is found. The 2 x 3
    // case fails on its shape instead.
    std::vector<Case> cases = {
        {MatrixAlgebraTestMake(1, 1, {0}), SingularMatrixErr, 962},
        {MatrixAlgebraTestMake(2, 2, {1, 2, 2, 4}), SingularMatrixErr, 981},
        {MatrixAlgebraTestMake(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}), SingularMatrixErr, 1008},
        {MatrixAlgebraTestMake(2, 3, {1, 2, 3, 4, 5, 6}), DimMismatch, 942},
        {MatrixAlgebraTestMake(4, 4, {1, 0, 2, 3, 4, 0, 5, 6, 7, 0, 8, 9, 1, 0, 1, 2}), SingularMatrixErr, 1036},
    };
    for (const Case& c : cases) {
        // With false a failure comes back as a 0 x 0 matrix; with true, and from Inverse, the same
        // failure is thrown.
        HLMatrix r = Invert(c.m, false);
        EXPECT_EQ(r.GetHeight(), 0);
        EXPECT_EQ(r.GetWidth(), 0);
        EXPECT_TRUE(r.IsEmpty());
        ExpectError([&] { Invert(c.m, true); }, c.code, c.line, kMatrixAlgebraTestFile);
        ExpectError([&] { Inverse(c.m); }, c.code, c.line, kMatrixAlgebraTestFile);
    }
    HLMatrix empty(0, 0);
    // An empty matrix is not an error even when throwing is asked for.
    EXPECT_TRUE(Invert(empty, true).IsEmpty());
}

TEST(HLMatrixAlgebra, Determinant)
{
    // This is the identity with two rows exchanged, so the sign of the row swaps must reach the
    // result.
    EXPECT_EQ(MatrixAlgebraTestMake(3, 3, {0, 1, 0, 1, 0, 0, 0, 0, 1}).Determinant(), -1);
    // The determinant of an empty matrix is 0 here, not the 1 of an empty product, which also
    // makes it singular at tolerance 0 below.
    EXPECT_EQ(HLMatrix().Determinant(), 0);
    EXPECT_NEAR(MatrixAlgebraTestMake(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}).Determinant(), 0, 1e-14);
    EXPECT_EQ(MatrixAlgebraTestMake(2, 2, {0, 0, 3, 4}).Determinant(), 0);
    ExpectError([] { MatrixAlgebraTestMake(2, 3, {1, 2, 3, 4, 5, 6}).Determinant(); }, DimMismatch, 1469, kMatrixAlgebraTestFile);
    for (int32_t n = 1; n <= 5; ++n) {
        HLMatrix m = Random(n, n, 99 + n);
        EXPECT_NEAR(m.Determinant(), Expanded(m), 1e-12) << n;
    }
    // The determinant is about 1e-7, under the tolerance of 1e-6; in the next line it is 1.
    EXPECT_TRUE(MatrixAlgebraTestMake(2, 2, {1, 2, 2, 4.0000001}).IsSingular(1e-6));
    EXPECT_FALSE(MatrixAlgebraTestMake(2, 2, {1, 2, 2, 5}).IsSingular(1e-6));
    EXPECT_TRUE(HLMatrix().IsSingular(0));
    // A matrix that is not square is reported as not singular rather than raising the error that
    // Determinant gives.
    EXPECT_FALSE(MatrixAlgebraTestMake(1, 2, {0, 0}).IsSingular(1));
}

TEST(HLMatrixAlgebra, PivotSwapsTheLargestRowIntoPlace)
{
    HLMatrix m = MatrixAlgebraTestMake(3, 2, {1, 10, -5, 20, 5, 30});
    HLMatrix before = m;
    EXPECT_EQ(m.Pivot(0), 1);  // -5 and 5 are equally large: the first wins
    MatrixAlgebraTestExpectNear(m, MatrixAlgebraTestMake(3, 2, {-5, 20, 1, 10, 5, 30}), 0);
    // The copy shared the block before the swap, so Pivot must detach before it exchanges rows.
    MatrixAlgebraTestExpectNear(before, MatrixAlgebraTestMake(3, 2, {1, 10, -5, 20, 5, 30}), 0);
    EXPECT_EQ(m.Pivot(1), 2);  // rows 1 and 2 hold 10 and 30
    // Row 1 now holds 30 and stays, which gives 0. That cannot be mistaken for a row number,
    // because a swap always fetches a row from below; -1 means the column has no usable pivot.
    EXPECT_EQ(m.Pivot(1), 0);
    EXPECT_EQ(MatrixAlgebraTestMake(2, 2, {0, 1, 0, 2}).Pivot(0), -1);
    EXPECT_EQ(MatrixAlgebraTestMake(2, 2, {3, 1, 1, 2}).Pivot(0), 0);
    EXPECT_EQ(HLMatrix().Pivot(0), -1);
}

TEST(HLMatrixAlgebra, CofactorsAndAdjugate)
{
    HLMatrix m = MatrixAlgebraTestMake(2, 2, {1, 2, 3, 4});
    // The minor is 3, and row plus column is odd, so the sign turns.
    EXPECT_EQ(m.Cofactor(0, 1), -3);
    EXPECT_EQ(m.Cofactor(1, 1), 1);
    ExpectError([&] { m.Cofactor(2, 0); }, IndexError, 1635, kMatrixAlgebraTestFile);
    ExpectError([&] { m.Cofactor(0, -1); }, IndexError, 1635, kMatrixAlgebraTestFile);
    ExpectError([] { MatrixAlgebraTestMake(2, 3, {1, 2, 3, 4, 5, 6}).Cofactor(0, 0); }, DimMismatch, 1632, kMatrixAlgebraTestFile);
    // A 1 x 1 matrix gives 0 and not the 1 of an empty minor; an empty matrix gives 0 even before
    // any index is judged.
    EXPECT_EQ(MatrixAlgebraTestMake(1, 1, {5}).Cofactor(0, 0), 0);
    EXPECT_EQ(HLMatrix().Cofactor(0, 0), 0);
    MatrixAlgebraTestExpectNear(m.Adjugate(), MatrixAlgebraTestMake(2, 2, {4, -2, -3, 1}), 0);
    ExpectError([] { MatrixAlgebraTestMake(2, 3, {1, 2, 3, 4, 5, 6}).Adjugate(); }, DimMismatch, 1667, kMatrixAlgebraTestFile);
    HLMatrix r = Random(4, 4, 5);
    // This identity needs no division, so it also tests the adjugate where an inverse would be
    // ill-conditioned.
    MatrixAlgebraTestExpectNear(r * r.Adjugate(), r.Determinant() * Identity(4), 1e-12);
}

TEST(HLMatrixAlgebra, SvdOfAWideMatrix)
{
    HLMatrix a = MatrixAlgebraTestMake(2, 3, {3, 2, 2, 2, 3, -2});
    HLMatrix u, w, v;
    a.SVD(u, w, v);
    // The factors are the reduced ones: with k = min(2, 3) = 2, u is 2 x k, w is k x k and v is 3
    // x k.
    EXPECT_EQ(u.GetHeight(), 2);
    EXPECT_EQ(u.GetWidth(), 2);
    EXPECT_EQ(w.GetHeight(), 2);
    EXPECT_EQ(w.GetWidth(), 2);
    EXPECT_EQ(v.GetHeight(), 3);
    EXPECT_EQ(v.GetWidth(), 2);
    MatrixAlgebraTestExpectNear(u * w * Transpose(v), a, 1e-12);
    // The singular values of this matrix are 5 and 3, in whatever order.
    double s0 = w.Get(0, 0), s1 = w.Get(1, 1);
    EXPECT_NEAR(std::max(s0, s1), 5, 1e-12);
    EXPECT_NEAR(std::min(s0, s1), 3, 1e-12);
    EXPECT_TRUE(w.IsDiagonal(0));
    // SVDCore refuses a matrix wider than it is tall, so wide input has to go through SVD.
    ExpectError([&] { a.SVDCore(u, w, v); }, ArgErr, 1165, kMatrixAlgebraTestFile);
}

TEST(HLMatrixAlgebra, SvdFactorsAreOrthogonalAndReproduceTheMatrix)
{
    const int32_t shapes[][2] = {{1, 1}, {3, 3}, {6, 4}, {4, 6}, {8, 1}, {1, 5}, {10, 10}};
    int32_t seed = 3;
    for (auto& shape : shapes) {
        HLMatrix a = Random(shape[0], shape[1], seed++);
        HLMatrix u, w, v;
        a.SVD(u, w, v);
        int32_t k = std::min(shape[0], shape[1]);
        ASSERT_EQ(w.GetHeight(), k);
        MatrixAlgebraTestExpectNear(u * w * Transpose(v), a, 1e-12);
        // Only the columns are orthonormal: for a 6 x 4 matrix u is 6 x 4, so Transpose(u) * u is
        // the identity but u * Transpose(u) is not.
        MatrixAlgebraTestExpectNear(Transpose(u) * u, Identity(k), 1e-12);
        MatrixAlgebraTestExpectNear(Transpose(v) * v, Identity(k), 1e-12);
        for (int32_t i = 0; i < k; ++i)
            EXPECT_GE(w.Get(i, i), 0);
        // The squared singular values are the eigenvalues of A^T A: their sum is its trace.
        double trace = 0, squares = 0;
        for (int32_t i = 0; i < k; ++i)
            squares += w.Get(i, i) * w.Get(i, i);
        for (int32_t r = 0; r < a.GetHeight(); ++r)
            for (int32_t c = 0; c < a.GetWidth(); ++c)
                trace += a.Get(r, c) * a.Get(r, c);
        EXPECT_NEAR(squares, trace, 1e-12);
    }
}

TEST(HLMatrixAlgebra, SvdSpecialCases)
{
    HLMatrix u, w, v;
    MatrixAlgebraTestMake(2, 2, {-2, 0, 0, 1}).SVD(u, w, v);
    std::vector<double> values = {w.Get(0, 0), w.Get(1, 1)};
    // The order of the singular values is not fixed, so they are sorted first. The -2 appears as
    // 2, its sign having moved into the vectors.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<double>{1, 2}));

    // A rank-deficient matrix: one singular value is zero.
    HLMatrix a = MatrixAlgebraTestMake(3, 2, {1, 2, 2, 4, 3, 6});
    a.SVD(u, w, v);
    EXPECT_NEAR(std::min(w.Get(0, 0), w.Get(1, 1)), 0, 1e-14);
    MatrixAlgebraTestExpectNear(u * w * Transpose(v), a, 1e-13);

    HLMatrix zero(3, 3);
    zero.Fill(0);
    zero.SVD(u, w, v);
    EXPECT_TRUE(w.IsZero(0));

    HLMatrix(0, 4).SVD(u, w, v);
    EXPECT_EQ(u.GetHeight(), 0);
    EXPECT_EQ(w.GetWidth(), 0);
    EXPECT_EQ(v.GetWidth(), 0);
}

TEST(HLMatrixAlgebra, SvdReportsProgressInHalfColumnSteps)
{
    MatrixAlgebraTestRecordingProgress progress;
    HLMatrix u, w, v;
    Random(5, 4, 8).SVD(u, w, v, &progress);
    // Four columns with two reports each give 1/8, 2/8 and so on up to exactly 1.
    ASSERT_EQ(progress.fractions.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(progress.fractions[i], (i + 1) / 8.0, 1e-15);
}

TEST(HLMatrixAlgebra, PseudoInverse)
{
    HLMatrix m = Random(4, 4, 11);
    MatrixAlgebraTestExpectNear(PseudoInverse(m, 1e-12), Inverse(m), 1e-11);

    // The singular value 1e-9 lies under the tolerance, so its reciprocal becomes 0 and not 1e9.
    MatrixAlgebraTestExpectNear(PseudoInverse(MatrixAlgebraTestMake(2, 2, {1, 0, 0, 1e-9}), 1e-6), MatrixAlgebraTestMake(2, 2, {1, 0, 0, 0}), 1e-15);

    // Moore-Penrose conditions for rectangular and rank-deficient operands.
    for (HLMatrix a : {Random(5, 3, 21), Random(2, 4, 22), MatrixAlgebraTestMake(3, 2, {1, 2, 2, 4, 3, 6})}) {
        HLMatrix p = PseudoInverse(a, 1e-10);
        ASSERT_EQ(p.GetHeight(), a.GetWidth());
        ASSERT_EQ(p.GetWidth(), a.GetHeight());
        MatrixAlgebraTestExpectNear(a * p * a, a, 1e-12);
        MatrixAlgebraTestExpectNear(p * a * p, p, 1e-12);
        HLMatrix ap = a * p;
        // The symmetry makes a * p the orthogonal projection onto the columns of a, which the two
        // products above do not ensure alone.
        EXPECT_TRUE(ap.IsSymmetric(1e-12));
        EXPECT_EQ(p.GetColorType(), 0u);
    }

    HLMatrix zero(2, 3);
    zero.Fill(0);
    // No singular value passes the tolerance, so the result is zero in the transposed shape, with
    // nothing divided by zero.
    HLMatrix p = PseudoInverse(zero, 1e-6);
    EXPECT_EQ(p.GetHeight(), 3);
    EXPECT_EQ(p.GetWidth(), 2);
    EXPECT_TRUE(p.IsZero(0));
    HLMatrix empty;
    EXPECT_TRUE(PseudoInverse(empty, 1e-6).IsEmpty());
}

TEST(HLMatrixAlgebra, ConditionAndPythag)
{
    // The condition is the product of the Frobenius norms of the matrix and its inverse, so the
    // identity of size 3 gives sqrt(3) * sqrt(3) = 3 and not 1.
    EXPECT_NEAR(Identity(3).Condition(), 3, 1e-15);
    EXPECT_NEAR(MatrixAlgebraTestMake(2, 2, {2, 0, 0, 0.5}).Condition(), std::sqrt(4.25) * std::sqrt(4.25), 1e-14);
    ExpectError([] { MatrixAlgebraTestMake(2, 2, {1, 1, 1, 1}).Condition(); }, SingularMatrixErr, 981, kMatrixAlgebraTestFile);
    EXPECT_EQ(Pythag(3, 4), 5);
    EXPECT_EQ(Pythag(-4, 3), 5);
    EXPECT_EQ(Pythag(0, 0), 0);
    // Squaring 3e300 would overflow to infinity, and squaring 3e-300 in the next line would vanish
    // to 0, so the values must be scaled before they are squared.
    EXPECT_NEAR(Pythag(3e300, 4e300), 5e300, 1e286);
    EXPECT_NEAR(Pythag(3e-300, 4e-300), 5e-300, 1e-314);
}

TEST(HLMatrixAlgebra, DivisionByAMatrix)
{
    HLMatrix a = MatrixAlgebraTestMake(2, 2, {1, 2, 3, 4}, 0x434D594B);
    HLMatrix b = MatrixAlgebraTestMake(2, 2, {4, 7, 2, 6});
    MatrixAlgebraTestExpectNear(a / b, a * MatrixAlgebraTestMake(2, 2, {0.6, -0.7, -0.2, 0.4}), 1e-14);
    MatrixAlgebraTestExpectNear((a / b) * b, a, 1e-14);
    // c starts on the block of a; the division must give it its own, which the check of a below
    // confirms.
    HLMatrix c = a;
    c /= b;
    MatrixAlgebraTestExpectNear(c, a / b, 0);
    MatrixAlgebraTestExpectNear(a, MatrixAlgebraTestMake(2, 2, {1, 2, 3, 4}), 0);
    MatrixAlgebraTestExpectNear(2.0 / b, MatrixAlgebraTestMake(2, 2, {1.2, -1.4, -0.4, 0.8}), 1e-14);
    ExpectError([&] { a / MatrixAlgebraTestMake(2, 2, {1, 1, 1, 1}); }, SingularMatrixErr, 981, kMatrixAlgebraTestFile);
    ExpectError([&] { c /= MatrixAlgebraTestMake(2, 3, {1, 2, 3, 4, 5, 6}); }, DimMismatch, 942, kMatrixAlgebraTestFile);
    // b itself can be inverted; it is the product of a 3 x 3 with a 2 x 2 matrix that fails.
    ExpectError([&] { MatrixAlgebraTestMake(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}) / b; }, DimMismatch, 811, kMatrixAlgebraTestFile);
    ExpectError([&] { 1.0 / MatrixAlgebraTestMake(1, 1, {0}); }, SingularMatrixErr, 962, kMatrixAlgebraTestFile);
}

}  // namespace

// The array solve of the searches gives the numbers of the pseudo-inverse's product bit for bit
// (tall, square, wide, rank-deficient and zero systems, and one whose small singular value falls
// under the threshold), and once its scratch has grown, a system of that size or smaller makes
// no heap request.
TEST(HLMatrixAlgebra, ArraySolveGivesThePseudoInverseProductsWithoutHeapRequests)
{
    struct Case
    {
        int32_t rows, columns;
        int32_t rank;  // the matrix is a product of rows x rank and rank x columns factors
        double shrink;  // the last factor's scale, to put a singular value below the threshold
    };
    const Case cases[] = {{3, 2, 2, 1}, {3, 3, 3, 1}, {2, 5, 2, 1}, {3, 7, 3, 1},   {4, 4, 2, 1},
                          {3, 6, 1, 1}, {1, 4, 1, 1}, {5, 1, 1, 1}, {3, 3, 3, 1e-9}, {3, 4, 0, 1}};
    // One scratch serves systems of changing size, so values left from a larger one must not show
    // in a smaller one.
    HLLeastSquaresScratch scratch;
    int32_t seed = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns << " rank " << c.rank);
        HLMatrix m(c.rows, c.columns, 0);
        m.Fill(0);
        if (c.rank > 0) {
            HLMatrix left = Random(c.rows, c.rank, ++seed), right = Random(c.rank, c.columns, ++seed);
            // Only the last row of the right factor is scaled. With 1e-9 the 3 x 3 product still
            // has rank 3 on paper, but one singular value falls under 1e-6.
            for (int32_t j = 0; j < c.columns; ++j)
                right.GetRef(c.rank - 1, j) *= c.shrink;
            m = left * right;
        }
        const HLVector rhs = Random(c.rows, 1, ++seed).GetCol(0);
        const HLVector expected = PseudoInverse(m, 1e-6) * rhs;
        std::vector<double> values(static_cast<size_t>(c.rows) * c.columns);
        // The array functions take the matrix row by row, element (r, k) at r * columns + k.
        for (int32_t r = 0; r < c.rows; ++r)
            for (int32_t k = 0; k < c.columns; ++k)
                values[static_cast<size_t>(r) * c.columns + k] = m.Get(r, k);
        // The preset -1 would show an unknown that the solver never wrote.
        std::vector<double> x(static_cast<size_t>(c.columns), -1);
        HLLeastSquaresSolve(values.data(), c.rows, c.columns, rhs.GetData(), x.data(), scratch);
        // Exact comparison is intended: the array code must do the same operations in the same
        // order as the matrix code.
        ASSERT_EQ(expected.GetDim(), c.columns);
        for (int32_t k = 0; k < c.columns; ++k)
            EXPECT_EQ(x[static_cast<size_t>(k)], expected.At(k)) << "unknown " << k;
        // The inverse itself, at the solve's tolerance and at one that drops more singular values.
        for (double tolerance : {1e-6, 0.5}) {
            const HLMatrix inverse = PseudoInverse(m, tolerance);
            HLPseudoInverseArrays(values.data(), c.rows, c.columns, tolerance, scratch);
            // The result has one row for each unknown, so its stride is the number of rows of the
            // system: element (k, r) is at k * rows + r.
            ASSERT_EQ(scratch.inverse.size(), static_cast<size_t>(c.rows) * c.columns);
            for (int32_t k = 0; k < c.columns; ++k)
                for (int32_t r = 0; r < c.rows; ++r)
                    EXPECT_EQ(scratch.inverse[static_cast<size_t>(k) * c.rows + r], inverse.Get(k, r))
                        << "tolerance " << tolerance << ", element " << k << " " << r;
        }
    }
    // Every case again, the scratch now as large as the largest of them.
    for (const Case& c : cases) {
        // The vectors are built before the counted call, so their own heap requests stay out of
        // the count.
        std::vector<double> values(static_cast<size_t>(c.rows) * c.columns, 0.5), rhs(static_cast<size_t>(c.rows), 1);
        std::vector<double> x(static_cast<size_t>(c.columns));
        for (size_t i = 0; i < values.size(); i += 2)
            values[i] = static_cast<double>(i);
        EXPECT_EQ(HLAllocationsDuring([&] {
                      HLLeastSquaresSolve(values.data(), c.rows, c.columns, rhs.data(), x.data(), scratch);
                  }),
                  0)
            << c.rows << " x " << c.columns;
    }
}
