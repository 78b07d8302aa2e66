/*
 * Checks HLMatrix as a value type: block sharing and caching, sizes, element, row and column
 * access, shape predicates, arithmetic and the two text forms. Copies share one counted block
 * until one of them is written, so many tests also check that the other copy kept its values.
 * Failing calls run through Caught, and the code, line and source name of the error tell which
 * check raised it. The block caches and the allocation counters are global state, which a few
 * tests read or change.
 */
#include "HLMath/HLMatrix.h"

#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLCore/HLMemoryCache.h"
#include "HLIO/HLBuffer.h"
#include "HLMath/HLAllocationCount.h"

namespace {

constexpr HLColorType kMatrixTestLab = 0x4C616220;   // "Lab "
constexpr HLColorType kMatrixTestCMYK = 0x434D594B;  // "CMYK"

// Returns the error f throws, or a default HLError if it throws nothing, so a missing error shows
// as a wrong code in the caller. Exceptions of other types pass through and fail the test.
template <typename F>
HLError Caught(F f)
{
    try {
        f();
    } catch (const HLError& e) {
        return e;
    }
    return HLError();
}

// Expects the statement to raise code at line from the matrix source.
template <typename F>
void MatrixTestExpectError(F f, int32_t code, int32_t line, const char* file = "Matrix")
{
    HLError e = Caught(f);
    EXPECT_EQ(e.GetCode(), code);
    EXPECT_EQ(e.GetLine(), line);
    EXPECT_STREQ(e.GetFile(), file);
}

// Takes the numbers row by row; values must hold at least h * w of them.
HLMatrix MatrixTestMake(int32_t h, int32_t w, std::vector<double> values, HLColorType type = 0)
{
    HLMatrix m(h, w, type);
    for (int32_t i = 0; i < h * w; ++i)
        m.GetRef(i / w, i % w) = values[static_cast<size_t>(i)];
    return m;
}

// Flattens the matrix row by row through Get, in the order MatrixTestMake takes its numbers, so
// results compare directly with literals. It carries no shape: a 2 x 3 and a 3 x 2 matrix can give
// the same list.
std::vector<double> MatrixTestValues(const HLMatrix& m)
{
    std::vector<double> v;
    for (int32_t r = 0; r < m.GetHeight(); ++r)
        for (int32_t c = 0; c < m.GetWidth(); ++c)
            v.push_back(m.Get(r, c));
    return v;
}

HLVector MatrixTestVec(std::vector<double> values, HLColorType type = 0)
{
    return HLVector(static_cast<int32_t>(values.size()), type, values.data());
}

std::vector<double> MatrixTestValues(const HLVector& v)
{
    return std::vector<double>(v.GetData(), v.GetData() + v.GetDim());
}

HLObjectPtr<HLBuffer> Text(const std::string& text)
{
    // Only the characters go in, without the terminating zero, so a reader meets the end of the
    // stream right after the text.
    return HLObjectPtr<HLBuffer>(new HLBuffer(text.data(), static_cast<uint32_t>(text.size())), true);
}

// A table kept in its own storage, to feed the interface paths.
class MatrixTestTable : public HLMatrixData
{
public:
    // The table has a fixed size of 2 x 3 and a fixed type, so this and the other setters do
    // nothing.
    void Assign(const HLMatrixData&) override {}
    int32_t GetHeight() const override { return 2; }
    int32_t GetWidth() const override { return 3; }
    void SetSize(int32_t, int32_t) override {}
    // Computed rather than read from values: a matrix built through Get holds 0, 1, 2, 10, 11, 12,
    // while the stored array stays zero.
    double Get(int32_t r, int32_t c) const override { return r * 10 + c; }
    double& GetRef(int32_t r, int32_t c) override { return values[r * 3 + c]; }
    HLColorType GetColorType() const override { return kMatrixTestLab; }
    void SetColorType(HLColorType) override {}
    double values[6] = {};
};

TEST(Matrix, WritingACopyLeavesTheOriginalAndCopiesOnlyOnce)
{
    HLMatrix a = MatrixTestMake(2, 2, {1, 2, 3, 4}, kMatrixTestCMYK);
    HLMatrix b(a);
    EXPECT_TRUE(b.SharesBlockWith(a));
    EXPECT_EQ(a.GetShareCount(), 2);
    // GetRef hands out a writable reference, so it has to separate b from a before it returns;
    // both counts are then back at 1.
    b.GetRef(0, 0) = 9;
    EXPECT_EQ(a.Get(0, 0), 1);
    EXPECT_EQ(b.Get(0, 0), 9);
    EXPECT_FALSE(b.SharesBlockWith(a));
    EXPECT_EQ(a.GetShareCount(), 1);
    EXPECT_EQ(b.GetShareCount(), 1);
    const double* block = b.GetData();
    b.GetRef(1, 1) = 8;
    // b is now the only owner, so a second write must stay in the same block and not copy again.
    EXPECT_EQ(b.GetData(), block);
    EXPECT_EQ(b.GetColorType(), kMatrixTestCMYK);

    HLMatrix c;
    c = a;
    EXPECT_TRUE(c.SharesBlockWith(a));
    c = a;  // already sharing: nothing more to count
    EXPECT_EQ(a.GetShareCount(), 2);
    // Self-assignment must neither release the block nor count it twice.
    c = c;
    EXPECT_EQ(a.GetShareCount(), 2);
    c.SetColorType(kMatrixTestLab);  // a new type is a write
    EXPECT_FALSE(c.SharesBlockWith(a));
    EXPECT_EQ(a.GetColorType(), kMatrixTestCMYK);
    HLMatrix moved(std::move(c));
    EXPECT_EQ(moved.GetColorType(), kMatrixTestLab);
    // A matrix that was moved from stays usable as an empty 0 x 0 one.
    EXPECT_EQ(c.GetHeight(), 0);
    EXPECT_TRUE(c.IsEmpty());
}

TEST(Matrix, CopiesDetachIndependentlyInSeveralThreads)
{
    // All threads copy from and release the same block at once, so the share count must be updated
    // atomically. A lost update would leave it off 1 at the end or free the block too early.
    HLMatrix shared = MatrixTestMake(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < 4; ++t)
        threads.emplace_back([&shared, t] {
            for (int32_t i = 0; i < 2000; ++i) {
                HLMatrix copy(shared);
                copy.GetRef(1, 1) = t;
                // Inside a thread function a failed ASSERT returns from the lambda and so ends
                // only that thread.
                ASSERT_EQ(copy.Get(1, 1), t);
                ASSERT_EQ(copy.Get(2, 2), 9);
            }
        });
    for (auto& t : threads)
        t.join();
    // The count is read only after the joins, when all 8000 copies are gone.
    EXPECT_EQ(shared.GetShareCount(), 1);
    EXPECT_EQ(shared.Get(1, 1), 5);
}

TEST(Matrix, ReleasedBlocksGoBackToTheCaches)
{
    double* block;
    {
        HLMatrix m(7, 13);
        // Kept only to compare addresses; after the inner scope the block belongs to the cache and
        // must not be read through this pointer.
        block = m.GetData();
    }
    bool cached = false;
    // Any slot may hold the block, so all are searched. A slot's size is its number of elements,
    // here 91, and not bytes.
    for (int32_t i = 0; i < gHLMatrixValueCache->GetSlotCount(); ++i)
        cached |= gHLMatrixValueCache->GetSlotBlock(i) == block &&
                  gHLMatrixValueCache->GetSlotSize(i) == 7 * 13;
    EXPECT_TRUE(cached);
    // 13 x 7 also needs 91 elements, so the cached block fits although the shape differs.
    HLMatrix again(13, 7);
    EXPECT_EQ(again.GetData(), block);
}

TEST(Matrix, ConstructionFromInterfaceVectorAndAssign)
{
    MatrixTestTable table;
    // Only the interface is used here, so size, type and elements all come through its virtual
    // methods.
    HLMatrix m(table);
    EXPECT_EQ(m.GetHeight(), 2);
    EXPECT_EQ(m.GetWidth(), 3);
    EXPECT_EQ(m.GetColorType(), kMatrixTestLab);
    EXPECT_EQ(MatrixTestValues(m), (std::vector<double>{0, 1, 2, 10, 11, 12}));

    HLMatrix a = MatrixTestMake(1, 2, {5, 6}, kMatrixTestCMYK);
    HLMatrix shared(a);
    shared.Assign(shared);  // reads itself before its block goes; never shares afterwards
    EXPECT_FALSE(shared.SharesBlockWith(a));
    EXPECT_EQ(MatrixTestValues(shared), (std::vector<double>{5, 6}));
    shared.Assign(table);
    EXPECT_EQ(shared.GetWidth(), 3);

    HLMatrix column(MatrixTestVec({1, 2, 3}, kMatrixTestLab));
    EXPECT_EQ(column.GetHeight(), 3);
    EXPECT_EQ(column.GetWidth(), 1);
    EXPECT_EQ(column.GetColorType(), kMatrixTestLab);
    EXPECT_EQ(MatrixTestValues(column), (std::vector<double>{1, 2, 3}));
    // A vector always becomes a single column, so one without elements gives 0 x 1 and keeps the
    // width.
    HLMatrix empty(HLVector(0, kMatrixTestLab));
    EXPECT_EQ(empty.GetHeight(), 0);
    EXPECT_EQ(empty.GetWidth(), 1);
    EXPECT_TRUE(empty.IsEmpty());
    // Assigning a vector replaces the size too, here from 3 x 1 to 1 x 1.
    column.AssignVector(MatrixTestVec({4}));
    EXPECT_EQ(MatrixTestValues(column), std::vector<double>{4});

    // Both dimensions are remembered even if one is 0 and there is nothing to store.
    HLMatrix wide(0, 5);
    EXPECT_EQ(wide.GetWidth(), 5);
    EXPECT_TRUE(wide.IsEmpty());
}

TEST(Matrix, HugeSizesAreRefusedBeforeAllocating)
{
    // 10,000,000,000 elements do not fit a 32-bit count.
    MatrixTestExpectError([] { HLMatrix m(100000, 100000); }, MemFullErr, 84);
    MatrixTestExpectError([] { HLMatrix m(65536, 65536); }, MemFullErr, 84);  // 2^32 would wrap to 0
    HLMatrix m(2, 2);
    // The 2^30 elements fit a 32-bit count, but at 8 bytes each they need 2^33 bytes. The refusal
    // comes before anything changes, so the matrix keeps its height of 2.
    MatrixTestExpectError([&] { m.SetSize(1 << 20, 1 << 10); }, MemFullErr, 84);
    EXPECT_EQ(m.GetHeight(), 2);
}

TEST(Matrix, SetSizeKeepsTheOverlapAndPadsWithZeros)
{
    HLMatrix m = MatrixTestMake(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, kMatrixTestLab);
    const double* block = m.GetData();
    // The size is already right, so neither the block nor its contents may change.
    m.SetSize(3, 3);
    EXPECT_EQ(m.GetData(), block);
    HLMatrix small(m);
    // small still shares the block of m, so shrinking must build a new block; m keeps its 9.
    small.SetSize(2, 2);
    // Rows move closer together as the width shrinks: the 4 goes from position 3 to position 2.
    EXPECT_EQ(MatrixTestValues(small), (std::vector<double>{1, 2, 4, 5}));
    EXPECT_EQ(small.GetColorType(), kMatrixTestLab);
    EXPECT_EQ(m.Get(2, 2), 9);
    small.SetSize(4, 4);
    // The new cells are 0 and not the 3 and 6 that stood there before the matrix was shrunk.
    EXPECT_EQ(MatrixTestValues(small), (std::vector<double>{1, 2, 0, 0, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    small.SetSize(0, 4);
    EXPECT_TRUE(small.IsEmpty());
    // Passing through 0 rows drops all values, so only zeros come back.
    small.SetSize(1, 2);
    EXPECT_EQ(MatrixTestValues(small), (std::vector<double>{0, 0}));
}

TEST(Matrix, ElementAccessOutsideRaisesIndexErrorWithItsLine)
{
    HLMatrix m(2, 3);
    m.Fill(0);
    // Row and column are checked separately. As a flat index, (0, 3) in a 2 x 3 matrix would be 3
    // and silently reach element (1, 0).
    const int32_t outside[][2] = {{-1, 0}, {2, 0}, {0, 3}, {0, -1}};
    for (const auto& p : outside) {
        MatrixTestExpectError([&] { m.Get(p[0], p[1]); }, IndexError, 302);
        MatrixTestExpectError([&] { m.GetRef(p[0], p[1]); }, IndexError, 292);
    }
    MatrixTestExpectError([&] { m.GetRow(2); }, IndexError, 321);
    MatrixTestExpectError([&] { m.GetCol(3); }, IndexError, 335);
    MatrixTestExpectError([&] { m.SetRow(2, MatrixTestVec({1, 2, 3})); }, IndexError, 379);
    // A vector of the wrong length raises the same IndexError, from the same check, as a row
    // outside.
    MatrixTestExpectError([&] { m.SetRow(0, MatrixTestVec({1, 2})); }, IndexError, 379);
    MatrixTestExpectError([&] { m.SetCol(0, MatrixTestVec({1})); }, IndexError, 391);
    MatrixTestExpectError([&] { m.SetCol(-1, MatrixTestVec({1, 2})); }, IndexError, 391);
    MatrixTestExpectError([&] { m.RemoveRow(2); }, IndexError, 349);
    MatrixTestExpectError([&] { m.RemoveCol(3); }, IndexError, 364);
    // The arguments are row, column, height and width, so rows 1 and 2 are asked for where only 0
    // and 1 exist.
    MatrixTestExpectError([&] { m.GetSubMatrix(1, 1, 2, 1); }, IndexError, 420);
    HLMatrix fives(1, 2);
    fives.Fill(5);
    // The elements are written one by one through GetRef, whose check raises at column 3.
    MatrixTestExpectError([&] { m.SetSubMatrix(1, 2, fives); }, IndexError, 292);
    EXPECT_EQ(m.Get(1, 2), 5);  // written before the block left the matrix
}

TEST(Matrix, NegativeSizesHaveNoElements)
{
    // A negative dimension leaves the matrix without a block; no index reaches into it.
    HLMatrix tall(-1, 3);
    HLMatrix wide(3, -1);
    EXPECT_TRUE(tall.IsEmpty());
    // Index 0 is not below a height of -1, so the ordinary range check refuses it.
    MatrixTestExpectError([&] { tall.Get(0, 0); }, IndexError, 302);
    MatrixTestExpectError([&] { tall.GetRef(0, 0); }, IndexError, 292);
    MatrixTestExpectError([&] { wide.Get(0, 0); }, IndexError, 302);
    MatrixTestExpectError([&] { tall.GetRow(0); }, IndexError, 321);
    MatrixTestExpectError([&] { wide.GetCol(0); }, IndexError, 335);
    MatrixTestExpectError([&] { tall.RemoveRow(0); }, IndexError, 349);
    MatrixTestExpectError([&] { wide.RemoveCol(0); }, IndexError, 364);
    // The negative size is kept and reported as given, so IsEmpty is the test for a matrix without
    // elements.
    EXPECT_EQ(tall.GetHeight(), -1);
    EXPECT_EQ(wide.GetWidth(), -1);
}

TEST(Matrix, MatricesWithoutElementsTakeRowsAndColumnsOfNoValues)
{
    // A set of samples of a colour type without channels: the columns are there, but hold nothing.
    HLMatrix noRows(0, 3);
    HLMatrix noColumns(3, 0);
    for (int32_t i = 0; i < 3; ++i) {
        // A column of no rows takes a vector of dimension 0; the call is valid and writes nothing.
        noRows.SetCol(i, HLVector(0));
        noColumns.SetRow(i, HLVector(0));
    }
    EXPECT_EQ(noRows.GetWidth(), 3);
    EXPECT_EQ(noRows.GetHeight(), 0);
    EXPECT_EQ(noColumns.GetHeight(), 3);
    EXPECT_EQ(noRows.GetCol(2).GetDim(), 0);
    // The index and the dimension are still checked.
    MatrixTestExpectError([&] { noRows.SetCol(3, HLVector(0)); }, IndexError, 391);
    MatrixTestExpectError([&] { noRows.SetCol(0, MatrixTestVec({1})); }, IndexError, 391);
    MatrixTestExpectError([&] { noColumns.SetRow(3, HLVector(0)); }, IndexError, 379);
    MatrixTestExpectError([&] { noColumns.SetRow(0, MatrixTestVec({1})); }, IndexError, 379);
}

TEST(Matrix, RowsAndColumns)
{
    HLMatrix m = MatrixTestMake(2, 3, {1, 2, 3, 4, 5, 6}, kMatrixTestLab);
    HLVector col = m.GetCol(1);
    EXPECT_EQ(MatrixTestValues(col), (std::vector<double>{2, 5}));
    EXPECT_EQ(col.GetColorType(), kMatrixTestLab);
    EXPECT_EQ(MatrixTestValues(m.GetRow(1)), (std::vector<double>{4, 5, 6}));
    HLMatrix copy(m);
    copy.SetCol(2, MatrixTestVec({7, 8}));
    // The row is set after the column, so the 7 just placed at (0, 2) is overwritten and only the
    // 8 remains from the column.
    copy.SetRow(0, MatrixTestVec({0, 0, 0}));
    EXPECT_EQ(MatrixTestValues(copy), (std::vector<double>{0, 0, 0, 4, 5, 8}));
    EXPECT_EQ(MatrixTestValues(m), (std::vector<double>{1, 2, 3, 4, 5, 6}));

    HLMatrix rows(m);
    rows.RemoveRow(0);
    EXPECT_EQ(MatrixTestValues(rows), (std::vector<double>{4, 5, 6}));
    // Removing the last row leaves 0 x 3, so the width is still there for rows added later.
    rows.RemoveRow(0);
    EXPECT_EQ(rows.GetHeight(), 0);
    EXPECT_EQ(rows.GetWidth(), 3);
    HLMatrix cols(m);
    cols.RemoveCol(1);
    // Every row closes up over the removed column, so the elements behind it move in the block.
    EXPECT_EQ(MatrixTestValues(cols), (std::vector<double>{1, 3, 4, 6}));
    EXPECT_EQ(cols.GetColorType(), kMatrixTestLab);
    EXPECT_EQ(MatrixTestValues(m), (std::vector<double>{1, 2, 3, 4, 5, 6}));

    // A data set grows by a sample: one more column, then set it.
    HLMatrix data(m);
    data.SetSize(2, 4);
    data.SetCol(3, MatrixTestVec({9, 10}));
    EXPECT_EQ(MatrixTestValues(data), (std::vector<double>{1, 2, 3, 9, 4, 5, 6, 10}));

    HLMatrix v;
    v.SetValues(2, 2, 1.0, 2.0, 3.0, 4.0);
    EXPECT_EQ(MatrixTestValues(v), (std::vector<double>{1, 2, 3, 4}));
    HLMatrix sub = m.GetSubMatrix(0, 1, 2, 2);
    EXPECT_EQ(MatrixTestValues(sub), (std::vector<double>{2, 3, 5, 6}));
    EXPECT_EQ(sub.GetColorType(), kMatrixTestLab);
    HLMatrix self(m);
    // GetSubMatrix returns a matrix of its own before the writing starts, so the overlap does no
    // harm: 1, 2 and 4, 5 land one column further right.
    self.SetSubMatrix(0, 1, self.GetSubMatrix(0, 0, 2, 2));
    EXPECT_EQ(MatrixTestValues(self), (std::vector<double>{1, 1, 2, 4, 4, 5}));
    HLMatrix overlap(m);
    // The source is this matrix and reaches outside after two columns: what was written stays.
    MatrixTestExpectError([&] { overlap.SetSubMatrix(0, 1, overlap); }, IndexError, 292);
    EXPECT_EQ(overlap.Get(0, 1), 1);
    // This is the old value of (0, 1) and not the 1 written there a step earlier, so the source is
    // read as it was before the call.
    EXPECT_EQ(overlap.Get(0, 2), 2);

    HLMatrix t = Transpose(m);
    EXPECT_EQ(t.GetHeight(), 3);
    EXPECT_EQ(MatrixTestValues(t), (std::vector<double>{1, 4, 2, 5, 3, 6}));
    // Turning the matrix swaps the meaning of its rows and columns, and the result carries type 0.
    EXPECT_EQ(t.GetColorType(), 0u);
}

TEST(Matrix, FillIdentityAndLimit)
{
    HLMatrix m(2, 3);
    // The diagonal ends at the shorter side, so the third column of a 2 x 3 matrix stays 0.
    m.SetIdentity();
    EXPECT_EQ(MatrixTestValues(m), (std::vector<double>{1, 0, 0, 0, 1, 0}));
    m.Fill(7);
    EXPECT_EQ(MatrixTestValues(m), (std::vector<double>(6, 7)));
    HLMatrix l = MatrixTestMake(1, 4, {-2, 0.5, 3, 1});
    l.Limit(0, 1);
    EXPECT_EQ(MatrixTestValues(l), (std::vector<double>{0, 0.5, 1, 1}));
}

TEST(Matrix, ShapePredicates)
{
    // Each case gives a matrix, a tolerance and the answers expected from the eight predicates.
    // The 1e-9 case passes as the identity because its stray element is under 1e-6.
    const struct
    {
        // The 2 x 3 zero matrix satisfies only IsZero, since the other predicates need a square
        // one. The empty matrix satisfies all but IsIdentity. In the 3 x 3 cases a single 0 in a
        // corner decides: at (2, 0) for the upper Hessenberg form and at (0, 2) for the lower.
        HLMatrix m;
        double t;
        bool diagonal, scalar, identity, zero, symmetric, antisymmetric, upper, lower;
    } cases[] = {
        {MatrixTestMake(2, 2, {1, 0, 0, 1}), 0, true, true, true, false, true, false, true, true},
        {MatrixTestMake(2, 2, {2, 0, 0, 2}), 0, true, true, false, false, true, false, true, true},
        {MatrixTestMake(2, 2, {1, 0, 0, 2}), 0, true, false, false, false, true, false, true, true},
        {MatrixTestMake(2, 2, {1, 1e-9, 0, 1}), 1e-6, true, true, true, false, true, false, true, true},
        {MatrixTestMake(2, 2, {0, 1, -1, 0}), 0, false, false, false, false, false, true, true, true},
        {MatrixTestMake(2, 3, {0, 0, 0, 0, 0, 0}), 0, false, false, false, true, false, false, false, false},
        {HLMatrix(), 0, true, true, false, true, true, true, true, true},
        {MatrixTestMake(3, 3, {1, 2, 3, 4, 5, 6, 0, 8, 9}), 0, false, false, false, false, false, false, true, false},
        {MatrixTestMake(3, 3, {1, 2, 0, 4, 5, 6, 7, 8, 9}), 0, false, false, false, false, false, false, false, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(c.m.IsDiagonal(c.t), c.diagonal) << i;
        EXPECT_EQ(c.m.IsScalar(c.t), c.scalar) << i;
        EXPECT_EQ(c.m.IsIdentity(c.t), c.identity) << i;
        EXPECT_EQ(c.m.IsZero(c.t), c.zero) << i;
        EXPECT_EQ(c.m.IsSymmetric(c.t), c.symmetric) << i;
        EXPECT_EQ(c.m.IsAntisymmetric(c.t), c.antisymmetric) << i;
        EXPECT_EQ(c.m.IsUpperHessenberg(c.t), c.upper) << i;
        EXPECT_EQ(c.m.IsLowerHessenberg(c.t), c.lower) << i;
    }
    // Equality compares shape and elements and leaves the colour type out.
    EXPECT_TRUE(MatrixEqual(MatrixTestMake(1, 2, {1, 2}), MatrixTestMake(1, 2, {1, 2}, kMatrixTestLab)));
    // The numbers are the same, but 1 x 2 and 2 x 1 are different matrices.
    EXPECT_TRUE(MatrixNotEqual(MatrixTestMake(1, 2, {1, 2}), MatrixTestMake(2, 1, {1, 2})));
    EXPECT_TRUE(MatrixNotEqual(MatrixTestMake(1, 2, {1, 2}), MatrixTestMake(1, 2, {1, 3})));
}

TEST(Matrix, Statistics)
{
    HLMatrix m = MatrixTestMake(2, 2, {-3, 3, 1, 2});
    EXPECT_EQ(m.Min(), -3);
    EXPECT_EQ(m.Max(), 3);
    // Both calls return the element of largest magnitude with its sign; -3 and 3 tie, and -3 comes
    // first.
    EXPECT_EQ(m.MaxAbs(), -3);
    EXPECT_EQ(m.MaxAbsValue(), -3);
    EXPECT_EQ(m.Sum(), 3);
    EXPECT_EQ(m.Mean(), 0.75);
    // 9 + 9 + 1 + 4 = 23 under the root.
    EXPECT_DOUBLE_EQ(m.FrobeniusNorm(), std::sqrt(23.0));
    HLMatrix empty(0, 3);
    // No elements means no smallest or largest one, so these raise an error, while the sum, mean
    // and norm below are 0 and the mean divides by nothing.
    MatrixTestExpectError([&] { empty.Min(); }, DimMismatch, 1524);
    MatrixTestExpectError([&] { empty.Max(); }, DimMismatch, 1541);
    MatrixTestExpectError([&] { empty.MaxAbs(); }, DimMismatch, 1558);
    MatrixTestExpectError([&] { empty.MaxAbsValue(); }, DimMismatch, 1575);
    EXPECT_EQ(empty.Sum(), 0);
    EXPECT_EQ(empty.Mean(), 0);
    EXPECT_EQ(empty.FrobeniusNorm(), 0);
}

TEST(Matrix, InPlaceArithmetic)
{
    HLMatrix a = MatrixTestMake(2, 2, {1, 2, 3, 4}, kMatrixTestLab);
    HLMatrix keep(a);
    // keep still shares the block, so the in-place sum has to detach first; the check of keep
    // below would show a missing copy.
    a += MatrixTestMake(2, 2, {1, 1, 1, 1});
    EXPECT_EQ(MatrixTestValues(a), (std::vector<double>{2, 3, 4, 5}));
    EXPECT_EQ(MatrixTestValues(keep), (std::vector<double>{1, 2, 3, 4}));
    a -= keep;
    EXPECT_EQ(MatrixTestValues(a), (std::vector<double>(4, 1)));
    // The operand is the matrix itself, so each element must be read before it is replaced.
    a += a;
    EXPECT_EQ(MatrixTestValues(a), (std::vector<double>(4, 2)));
    a *= 3;
    a -= 1;
    a += 0.5;
    a /= 2;
    // Traced from 2: times 3 is 6, minus 1 is 5, plus 0.5 is 5.5, and half of that is 2.75.
    EXPECT_EQ(MatrixTestValues(a), (std::vector<double>(4, 2.75)));
    MatrixTestExpectError([&] { a /= 0; }, DivZero, 706);
    MatrixTestExpectError([&] { a += HLMatrix(2, 3); }, DimMismatch, 620);
    MatrixTestExpectError([&] { a -= HLMatrix(3, 2); }, DimMismatch, 637);
    HLMatrix e1, e2;
    e1 += e2;
    EXPECT_TRUE(e1.IsEmpty());

    HLMatrix p = MatrixTestMake(1, 2, {1, 2});
    // The result is 1 * 1 + 2 * 3 = 7 and 1 * 2 + 2 * 4 = 10, computed from the old values, so p
    // cannot be overwritten while the product is formed.
    p *= MatrixTestMake(2, 2, {1, 2, 3, 4});
    EXPECT_EQ(MatrixTestValues(p), (std::vector<double>{7, 10}));
    MatrixTestExpectError([&] { p *= MatrixTestMake(1, 1, {1}); }, DimMismatch, 684);
    HLMatrix zero;
    zero *= HLMatrix(0, 3);
    EXPECT_EQ(zero.GetWidth(), 0);
}

TEST(Matrix, ArithmeticIntoNewMatrices)
{
    HLMatrix a = MatrixTestMake(2, 2, {1, 2, 3, 4}, kMatrixTestCMYK);
    HLMatrix b = MatrixTestMake(2, 2, {5, 6, 7, 8});
    EXPECT_EQ(MatrixTestValues(a + b), (std::vector<double>{6, 8, 10, 12}));
    // A sum keeps the type of its left operand, here a, since b has type 0; a product of two
    // matrices has type 0.
    EXPECT_EQ((a + b).GetColorType(), kMatrixTestCMYK);
    EXPECT_EQ(MatrixTestValues(b - a), (std::vector<double>{4, 4, 4, 4}));
    EXPECT_EQ(MatrixTestValues(-a), (std::vector<double>{-1, -2, -3, -4}));
    EXPECT_EQ((-a).GetColorType(), kMatrixTestCMYK);
    HLMatrix product = a * b;
    EXPECT_EQ(MatrixTestValues(product), (std::vector<double>{19, 22, 43, 50}));
    EXPECT_EQ(product.GetColorType(), 0u);
    HLMatrix rect = MatrixTestMake(2, 3, {1, 2, 3, 4, 5, 6}) * MatrixTestMake(3, 1, {1, 0, -1});
    EXPECT_EQ(MatrixTestValues(rect), (std::vector<double>{-2, -2}));
    // The inner dimension is 0, so every element of the 2 x 2 result is an empty sum and must be
    // set to 0 rather than left as the block was.
    HLMatrix inner = HLMatrix(2, 0) * HLMatrix(0, 2);
    EXPECT_EQ(MatrixTestValues(inner), (std::vector<double>(4, 0)));
    MatrixTestExpectError([&] { a + HLMatrix(1, 2); }, DimMismatch, 741);
    MatrixTestExpectError([&] { a - HLMatrix(1, 2); }, DimMismatch, 759);
    MatrixTestExpectError([&] { a * HLMatrix(3, 2); }, DimMismatch, 811);

    EXPECT_EQ(MatrixTestValues(a + 1), (std::vector<double>{2, 3, 4, 5}));
    EXPECT_EQ(MatrixTestValues(a - 1), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(MatrixTestValues(2 * a), (std::vector<double>{2, 4, 6, 8}));
    EXPECT_EQ(MatrixTestValues(a / 2), (std::vector<double>{0.5, 1, 1.5, 2}));
    EXPECT_EQ(MatrixTestValues(ElementPow(a, 2)), (std::vector<double>{1, 4, 9, 16}));
    // Results that equal the operand share its block.
    EXPECT_TRUE((a + 0).SharesBlockWith(a));
    // Subtracting 0, multiplying or dividing by 1 and raising to the power 1 change nothing, so
    // the result may be a cheap shared copy. Copy-on-write keeps this invisible to callers that
    // write to it later.
    EXPECT_TRUE((a - 0).SharesBlockWith(a));
    EXPECT_TRUE((a * 1).SharesBlockWith(a));
    EXPECT_TRUE((a / 1).SharesBlockWith(a));
    EXPECT_TRUE(ElementPow(a, 1).SharesBlockWith(a));
    EXPECT_FALSE((a * 2).SharesBlockWith(a));
    MatrixTestExpectError([&] { a / 0; }, DivZero, 922);
    // The divisor is checked before the size, so even an empty matrix raises DivZero.
    MatrixTestExpectError([] { HLMatrix() / 0; }, DivZero, 922);
    EXPECT_EQ((HLMatrix(0, 2) * 5).GetWidth(), 2);

    HLMatrix zero(2, 2);
    zero.Fill(0);
    // Twice the vector is added to each row, so its dimension must equal the width.
    // AddColumnVector adds twice element r along row r, so there it must equal the height.
    EXPECT_EQ(MatrixTestValues(AddRowVector(zero, 2, MatrixTestVec({1, 2}))), (std::vector<double>{2, 4, 2, 4}));
    EXPECT_EQ(MatrixTestValues(AddColumnVector(zero, 2, MatrixTestVec({1, 2}))), (std::vector<double>{2, 2, 4, 4}));
    EXPECT_EQ(MatrixTestValues(zero), (std::vector<double>(4, 0)));
    MatrixTestExpectError([&] { AddColumnVector(zero, 1, MatrixTestVec({1})); }, DimMismatch, 774);
    MatrixTestExpectError([&] { AddRowVector(zero, 1, MatrixTestVec({1, 2, 3})); }, DimMismatch, 791);
}

TEST(Matrix, ProductsWithVectors)
{
    HLMatrix m = MatrixTestMake(2, 3, {1, 2, 3, 4, 5, 6}, kMatrixTestLab);
    HLVector column = m * MatrixTestVec({1, 0, -1});
    // 1 * 1 + 2 * 0 - 3 = -2 and 4 - 6 = -2; the result takes the type of the matrix, since the
    // vector has type 0.
    EXPECT_EQ(MatrixTestValues(column), (std::vector<double>{-2, -2}));
    EXPECT_EQ(column.GetColorType(), kMatrixTestLab);
    HLVector row = MatrixTestVec({1, 2}) * m;
    // The vector on the left weights the rows: 1 * 1 + 2 * 4 = 9, then 12 and 15.
    EXPECT_EQ(MatrixTestValues(row), (std::vector<double>{9, 12, 15}));
    EXPECT_EQ(row.GetColorType(), kMatrixTestLab);
    // The size check sits in the vector code, so the error names Vector as its source and not
    // Matrix.
    MatrixTestExpectError([&] { m * MatrixTestVec({1, 2}); }, DimMismatch, 517, "Vector");
    MatrixTestExpectError([&] { MatrixTestVec({1, 2, 3}) * m; }, DimMismatch, 517, "Vector");
    // With no columns each of the two results is an empty sum, so 0.
    EXPECT_EQ(MatrixTestValues(HLMatrix(2, 0) * HLVector(0)), (std::vector<double>{0, 0}));
    EXPECT_EQ((HLMatrix(0, 2) * MatrixTestVec({1, 2})).GetDim(), 0);

    // A long data-set row times a transform matrix, checked against the element sums.
    HLMatrix big(12, 12);
    for (int32_t r = 0; r < 12; ++r)
        for (int32_t c = 0; c < 12; ++c)
            big.GetRef(r, c) = r - 0.5 * c;
    HLVector ones(12);
    ones.Fill(1);
    // Multiplying by ones gives the row sums, 12 * r - 33, so row 0 must give -33.
    HLVector sums = big * ones;
    for (int32_t r = 0; r < 12; ++r)
        EXPECT_DOUBLE_EQ(sums.Get(r), big.GetRow(r).Sum());
}

TEST(Matrix, StringFormRoundTrips)
{
    HLMatrix cmyk = MatrixTestMake(2, 2, {1, 2, 3, 4}, kMatrixTestCMYK);
    HLString flat = cmyk.ToString("%g ", 0);
    // The header is height, width and the type as a decimal number. The format is applied to each
    // element and brings its own separator.
    EXPECT_EQ(flat, "2 2 1129142603 1 2 3 4 ");
    HLString lines = cmyk.ToString("%g ", HLMatrix::kLines);
    // kLines only adds a break after the header and after each row. Reading takes any white space,
    // so both forms come back the same below.
    EXPECT_EQ(lines, "2 2 1129142603 \n1 2 \n3 4 \n");
    EXPECT_EQ(cmyk.ToString("%g ", HLMatrix::kNoHeader), "1 2 3 4 ");
    for (const HLString& text : {flat, lines}) {
        HLMatrix back;
        back.FromString(text);
        EXPECT_TRUE(MatrixEqual(back, cmyk));
        EXPECT_EQ(back.GetColorType(), kMatrixTestCMYK);
    }

    HLMatrix lab = MatrixTestMake(3, 2, {50, 0.5, -20.25, 10, 99.125, -0.75}, kMatrixTestLab);
    HLString text = lab.ToString();
    // rfind with position 0 matches only at the start, so this checks the header and leaves the
    // number format of the default call open.
    EXPECT_EQ(std::string(text.GetCString()).rfind("3 2 1281450528 ", 0), 0u);
    HLMatrix back;
    back.FromString(text);
    EXPECT_TRUE(MatrixEqual(back, lab));
    EXPECT_EQ(back.GetColorType(), kMatrixTestLab);

    // Numbers are read at double precision.
    HLMatrix fine = MatrixTestMake(1, 3, {0.1, 1.0 / 3, 123456.7890123}, kMatrixTestLab);
    HLMatrix exact;
    // 17 significant digits are enough to bring any double back exactly, which the exact
    // comparison below needs.
    exact.FromString(fine.ToString("%.17g "));
    EXPECT_EQ(MatrixTestValues(exact), MatrixTestValues(fine));

    // Without a header the size and type stay.
    HLMatrix keep(1, 2, kMatrixTestLab);
    // Only as many numbers are read as the matrix has elements, here two, so the word after them
    // does not matter.
    keep.FromString("7 8 extra", HLMatrix::kNoHeader);
    EXPECT_EQ(MatrixTestValues(keep), (std::vector<double>{7, 8}));
    EXPECT_EQ(keep.GetColorType(), kMatrixTestLab);
}

TEST(Matrix, BadStringFormsRaiseFormatErr)
{
    HLMatrix m;
    // The header needs three numbers; here the type is missing, and in the next line the height is
    // not a number.
    MatrixTestExpectError([&] { m.FromString("2 2"); }, FormatErr, 1806);
    MatrixTestExpectError([&] { m.FromString("x 2 0"); }, FormatErr, 1806);
    // Two elements are announced and one is there. In the next line there are enough words, but
    // one is not a number, which a different check reports.
    MatrixTestExpectError([&] { m.FromString("1 2 0 5"); }, FormatErr, 1819);
    MatrixTestExpectError([&] { m.FromString("1 2 0 5 five"); }, FormatErr, 1822);
    // Sizes whose element count overflows or exceeds the engine's blocks are bad text.
    MatrixTestExpectError([&] { m.FromString("65536 65536 0 1"); }, FormatErr, 1808);
    MatrixTestExpectError([&] { m.FromString("2147483647 2147483647 0 1"); }, FormatErr, 1808);
    // The height does not fit 32 bits and must not be cut down to a smaller, valid-looking size.
    MatrixTestExpectError([&] { m.FromString("99999999999 3 0 1"); }, FormatErr, 1808);
    HLMatrix negative;
    negative.FromString("-2 3 0");
    // A negative size read from text is accepted and gives a matrix without elements, as in the
    // constructor.
    EXPECT_TRUE(negative.IsEmpty());
}

TEST(Matrix, BlockFormIsWrittenAndRead)
{
    HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
    HLMatrix m = MatrixTestMake(2, 3, {1, 2.5, -3, 4, 5, 6}, kMatrixTestLab);
    m.Write(out.GetPtr(), "%g");
    // The width comes before the height, and each number is followed by a tab, the last one in a
    // row too, so the format needs no separator.
    EXPECT_EQ(out->GetString(), "Width  3\nHeight  2\nBEGIN_DATA\n1\t2.5\t-3\t\n4\t5\t6\t\nEND_DATA\n");
    // Writing leaves the position at the end, so the buffer must be rewound before it is read.
    out->Seek(0, kHLSeekStart);
    HLMatrix back;
    back.Read(out.GetPtr());
    EXPECT_TRUE(MatrixEqual(back, m));
    EXPECT_EQ(back.GetColorType(), 0u);  // the type is not part of the block

    // Keywords match in either case, a # hides the rest of its line, and the numbers may break
    // across lines anywhere.
    HLObjectPtr<HLBuffer> text = Text("width 3\nheight 1\n# a comment line\nBEGIN_DATA\n1 # one\n2 3\nEND_DATA\n");
    HLMatrix row;
    row.Read(text.GetPtr());
    EXPECT_EQ(row.GetHeight(), 1);
    EXPECT_EQ(MatrixTestValues(row), (std::vector<double>{1, 2, 3}));

    // Fewer numbers than the block's size is bad text; the matrix stays as it was.
    HLObjectPtr<HLBuffer> fewer = Text("HEIGHT #h\n 2 WIDTH 2 BEGIN_DATA 1 2 3 END_DATA");
    // partial shares its block with row. The numbers are counted before the matrix is touched, so
    // three values for a 2 x 2 block leave it as it was.
    HLMatrix partial = row;
    MatrixTestExpectError([&] { partial.Read(fewer.GetPtr()); }, FormatErr, 1719);
    EXPECT_EQ(MatrixTestValues(partial), (std::vector<double>{1, 2, 3}));
}

TEST(Matrix, BadBlockFormsRaise)
{
    // The cases cover a number too many, which raises IndexError from the check in GetRef, a
    // missing or negative size, a text without BEGIN_DATA, data cut off before END_DATA, and a
    // size whose element count is too large.
    const struct
    {
        const char* text;
        int32_t code;
        int32_t line;
    } cases[] = {
        {"width 3\nheight 1\nBEGIN_DATA\n1 2 3 4\nEND_DATA\n", IndexError, 292},
        {"height 1\nBEGIN_DATA\n1 2 3\nEND_DATA\n", ArgErr, 1713},
        {"width 3 height -1 BEGIN_DATA END_DATA", ArgErr, 1713},
        {"width 3\nheight 1\n", FormatErr, 1700},
        {"", FormatErr, 1700},
        {"width 3 height 2 BEGIN_DATA 1 2", FormatErr, 1717},
        {"width 65536 height 65536 BEGIN_DATA 1 END_DATA", FormatErr, 1715},
    };
    for (const auto& c : cases) {
        HLObjectPtr<HLBuffer> text = Text(c.text);
        HLMatrix m;
        HLError e = Caught([&] { m.Read(text.GetPtr()); });
        EXPECT_EQ(e.GetCode(), c.code) << c.text;
        EXPECT_EQ(e.GetLine(), c.line) << c.text;
    }
    // A stream that ends inside the data leaves the matrix as it was.
    HLObjectPtr<HLBuffer> cut = Text("width 2 height 2 BEGIN_DATA 5 6 7");
    HLMatrix m;
    EXPECT_EQ(Caught([&] { m.Read(cut.GetPtr()); }).GetCode(), FormatErr);
    EXPECT_EQ(m.GetHeight(), 0);
    // A word of 64 digits is longer than the reader's word buffer, which is reported as such and
    // not as bad text.
    HLObjectPtr<HLBuffer> longWord = Text("width 1 height 1 BEGIN_DATA " + std::string(64, '1'));
    EXPECT_EQ(Caught([&] { m.Read(longWord.GetPtr()); }).GetCode(), BufferTooSmall);
}

// Texts whose sizes ask for far more numbers than they hold: each is refused before the matrix
// or vector takes room for them (no request beyond a few kilobytes, the error's own texts
// included, where the sizes ask for gigabytes), and a valid text still reads.
TEST(Matrix, ShortTextsWithLargeSizesAllocateNoMoreThanTheirText)
{
    // The text announces 66660 x 6001 elements, about 400 million or 3.2 gigabytes, and holds four
    // numbers.
    const std::string header = "66660\t06001\t0 0 0 1 0";
    ASSERT_EQ(header.size(), 21u);
    const struct
    {
        // Names the case in the failure messages.
        const char* what;
        std::function<void()> read;
        int32_t line;
    } cases[] = {
        {"FromString", [&] { HLMatrix m; m.FromString(HLString(header.c_str())); }, 1819},
        {"FromString non-number", [] { HLMatrix m; m.FromString("60000 6000 0 1 2 x"); }, 1822},
        {"Read", [] { HLMatrix m; m.Read(Text("width 6001 height 66660 BEGIN_DATA 0 1 0 END_DATA").GetPtr()); }, 1719},
        {"Read cut", [] { HLMatrix m; m.Read(Text("width 6001 height 66660 BEGIN_DATA 0 1").GetPtr()); }, 1717},
        {"vector Read", [] { HLVector v; v.Read(Text("DIM 536870911 BEGIN_DATA 1 2 END_DATA").GetPtr()); }, 1139},
    };
    for (const auto& c : cases) {
        // The counter is cleared and switched on directly around the call. Caught takes the
        // expected HLError, so the switch-off is reached, and the checks below do not count.
        gLargestAllocation = 0;
        gCountAllocations = true;
        HLError e = Caught(c.read);
        gCountAllocations = false;
        EXPECT_EQ(e.GetCode(), FormatErr) << c.what;
        EXPECT_EQ(e.GetLine(), c.line) << c.what;
        // The limit is 256 bytes for each of the 21 characters of the header text, 5376 in all,
        // enough for the words read and the error's texts.
        EXPECT_LE(gLargestAllocation.load(), 256u * 21) << c.what;
    }
    HLMatrix fine;
    fine.FromString("2 2 0 1 2 3 4.5 trailing");
    EXPECT_EQ(MatrixTestValues(fine), (std::vector<double>{1, 2, 3, 4.5}));
}

TEST(Matrix, CacheSizeCanBeChanged)
{
    // One call resizes both caches, the one for element blocks and the one for share counts. They
    // are global, so the size is raised to 10 again before the test ends.
    HLMatrixSetCacheSize(3);
    EXPECT_EQ(gHLMatrixValueCache->GetSlotCount(), 3);
    EXPECT_EQ(gHLMatrixCountCache->GetSlotCount(), 3);
    HLMatrixSetCacheSize(10);
    EXPECT_EQ(gHLMatrixValueCache->GetSlotCount(), 10);
}

}  // namespace
