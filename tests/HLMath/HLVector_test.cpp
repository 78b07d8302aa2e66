/*
 * Checks a vector of doubles whose storage depends on its length: up to eight values sit inside
 * the object, and nine or more sit in a reference-counted array that copies share until one of
 * them writes. The anonymous helpers build numbered vectors, turn raised errors into integer codes
 * and supply foreign vector and matrix sources for the interface-based constructors. The tests
 * then go through sharing, storage changes, statistics, arithmetic, interpolation, integer and
 * text conversion, pooling and threads. Released arrays go to process-wide pools, so tests that
 * look at allocations or pool counts first put the pools into a known state.
 */
#include "HLMath/HLVector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <limits>
#include <thread>
#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLMemoryCache.h"
#include "HLIO/HLBuffer.h"
#include "HLMath/HLAllocationCounter.h"

namespace {

// The text form writes these types as decimal numbers, so the block tests below expect 1281450528
// for this one and 1129142603 for the next.
constexpr HLColorType kVectorTestLab = 0x4C616220;   // "Lab "
constexpr HLColorType kVectorTestCMYK = 0x434D594B;  // "CMYK"

// Runs the statement and answers the code of the HLError it raised (0 when none).
template <typename F>
int32_t VectorTestErrorCode(F f)
{
    try {
        f();
    } catch (const HLError& e) {
        // A wrong file name is recorded as a failure, but the code is still returned, so the
        // caller's own comparison runs too. Exceptions that are not an HLError pass through to the
        // test framework.
        EXPECT_STREQ(e.GetFile(), "Vector");
        return e.GetCode();
    }
    return 0;
}

// Builds start, start + 1 and so on, so the value at index i is start + i: Ramp(3, 5) holds 5, 6,
// 7. The length picks the storage under test, 8 being the longest inline vector and 9 the shortest
// with a shared array.
HLVector Ramp(int32_t n, double start = 1)
{
    HLVector v(n, kVectorTestCMYK);
    for (int32_t i = 0; i < n; ++i)
        v[i] = start + i;
    return v;
}

// Copies the values out, so a later change to the vector can't alter a result already taken. The
// color type is left out of the comparison.
std::vector<double> VectorTestValues(const HLVector& v)
{
    return std::vector<double>(v.GetData(), v.GetData() + v.GetDim());
}

// A vector kind other than HLVector, read through the interface only.
class PlainVector : public HLVectorData
{
public:
    void Assign(const HLVectorData& source) override
    {
        // The length must be set first, because the loop writes by index and does not append.
        values.assign(source.GetDim(), 0);
        for (int32_t i = 0; i < source.GetDim(); ++i)
            values[i] = source.Get(i);
        type = source.GetColorType();
    }
    int32_t GetDim() const override { return static_cast<int32_t>(values.size()); }
    void SetDim(int32_t n) override { values.resize(n); }
    // A bad index raises std::out_of_range here, not an HLError, so VectorTestErrorCode would not
    // turn it into a code.
    double Get(int32_t index) const override { return values.at(index); }
    double& GetRef(int32_t index) override { return values.at(index); }
    HLColorType GetColorType() const override { return type; }
    void SetColorType(HLColorType t) override { type = t; }

    std::vector<double> values;
    HLColorType type = 0;
};

// A row-major matrix that serves as a source for the vector constructor. Element (r, c) lies at r
// * width + c, so (2, 1) of a 3 by 2 matrix is values[5].
class ColumnMatrix : public HLMatrixData
{
public:
    ColumnMatrix(int32_t h, int32_t w) : height(h), width(w), values(h * w) {}
    void Assign(const HLMatrixData&) override {}
    int32_t GetHeight() const override { return height; }
    int32_t GetWidth() const override { return width; }
    void SetSize(int32_t h, int32_t w) override { height = h, width = w, values.resize(h * w); }
    double Get(int32_t r, int32_t c) const override { return values.at(r * width + c); }
    double& GetRef(int32_t r, int32_t c) override { return values.at(r * width + c); }
    // The type is fixed, so a vector built from this matrix shows Lab only if it took the type
    // from its source.
    HLColorType GetColorType() const override { return kVectorTestLab; }
    void SetColorType(HLColorType) override {}

    int32_t height;
    int32_t width;
    std::vector<double> values;
};

}  // namespace

TEST(HLVector, InlineCopiesAreIndependentAndLongCopiesShareUntilWritten)
{
    HLVector small = Ramp(8);
    HLVector smallCopy = small;
    // A share count of 0 means that there is no shared array at all; a long vector with a single
    // holder reports 1.
    EXPECT_EQ(small.GetShareCount(), 0);
    EXPECT_NE(small.GetData(), smallCopy.GetData());
    // Index 7 is the last inline slot, so this also covers the edge of the inline storage.
    smallCopy[7] = -1;
    EXPECT_EQ(small.Get(7), 8);

    HLVector large = Ramp(9);
    HLVector largeCopy = large;
    EXPECT_TRUE(large.SharesStorageWith(largeCopy));
    EXPECT_EQ(large.GetShareCount(), 2);
    EXPECT_EQ(largeCopy.GetColorType(), kVectorTestCMYK);
    // Reads never detach.
    EXPECT_EQ(largeCopy.Get(8), 9);
    EXPECT_EQ(largeCopy.At(0), 1);
    EXPECT_TRUE(large.SharesStorageWith(largeCopy));

    // The first write through a shared holder gives it an array of its own. Both counts then fall
    // from 2 to 1, and the other holder still reads 9.
    largeCopy[8] = 100;
    EXPECT_FALSE(large.SharesStorageWith(largeCopy));
    EXPECT_EQ(large.Get(8), 9);
    EXPECT_EQ(largeCopy.Get(8), 100);
    EXPECT_EQ(large.GetShareCount(), 1);
    EXPECT_EQ(largeCopy.GetShareCount(), 1);
    // Writing the now unshared copy again does not copy again.
    const double* before = largeCopy.GetData();
    largeCopy[0] = 5;
    EXPECT_EQ(largeCopy.GetData(), before);

    // Assignment shares too, and the last holder's release leaves the other intact.
    HLVector assigned;
    assigned = large;
    EXPECT_TRUE(assigned.SharesStorageWith(large));
    // Assigning an empty vector gives up this holder's share, which leaves the assigned vector as
    // the sole owner of the array.
    large = HLVector();
    EXPECT_EQ(assigned.GetShareCount(), 1);
    EXPECT_EQ(VectorTestValues(assigned), VectorTestValues(Ramp(9)));
}

TEST(HLVector, ColourVectorsNeverAllocate)
{
    // Without free slots the pool could not keep the released block of 12, and the loop below
    // would have to allocate.
    HLVector::SetPoolSlots(10);
    HLVector warm = Ramp(12);  // leaves a block of 12 in the pool when it goes
    warm = HLVector();
    // Counting starts after the warm-up, so the first allocation of the 12-value block is not
    // included.
    gAllocations = 0;
    gCountAllocations = true;
    double total = 0;
    for (int32_t k = 0; k < 100; ++k) {
        HLVector lab(3, kVectorTestLab, 50.0, k, -k);
        HLVector ink(8, kVectorTestCMYK);
        ink.Fill(k);
        HLVector copy = ink;
        // A write to an inline copy needs no new array, since the eight values were already
        // duplicated when it was made.
        copy[7] = 1;
        HLVector mixed = (lab * 2 + lab) / 3 - lab.Pow(1);
        mixed.Limit(-100, 100);
        total += mixed.Sum() + copy.Sum() + DotProduct(lab, lab) + ink.Resample(5).Max();
        // Copies of a long vector share, and a pooled block of the same size is reused.
        HLVector spectrum = Ramp(12);
        HLVector shared = spectrum;
        total += shared.Get(11);
    }
    // Counting stops before the expectations, whose own work might allocate and spoil the number.
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    // Using the total gives the arithmetic in the loop a visible result. It must be positive, as
    // the shared vector alone adds 12 in each of the 100 rounds.
    EXPECT_GT(total, 0);
}

TEST(HLVector, EveryMutatorDetachesASharedArray)
{
    const HLVector original = Ramp(12);
    // A plain function pointer is enough because none of the lambdas captures anything.
    struct Case
    {
        const char* name;
        void (*change)(HLVector&);
    };
    // Each change has to produce something other than 1 to 12, or the inequality check below
    // fails. Limit(2, 3) turns the leading 1 into 2, for example, and SetDim(20) differs in
    // length. AddSelf covers a right-hand side that is the very vector being detached.
    const Case cases[] = {
        {"Fill", [](HLVector& v) { v.Fill(0); }},
        {"Limit", [](HLVector& v) { v.Limit(2, 3); }},
        {"AddScalar", [](HLVector& v) { v.AddScalar(1); }},
        {"SubtractScalar", [](HLVector& v) { v.SubtractScalar(1); }},
        {"Scale", [](HLVector& v) { v *= 2; }},
        {"Divide", [](HLVector& v) { v /= 2; }},
        {"Add", [](HLVector& v) { v += Ramp(12); }},
        {"AddSelf", [](HLVector& v) { v += v; }},
        {"Subtract", [](HLVector& v) { v -= Ramp(12, 5); }},
        {"Remove", [](HLVector& v) { v.Remove(3); }},
        {"Insert", [](HLVector& v) { v.Insert(3, 0); }},
        {"SetDim", [](HLVector& v) { v.SetDim(20); v[19] = 1; }},
        {"SetValues", [](HLVector& v) { double x[12] = {}; v.SetValues(12, x); }},
        {"AssignEqualDim", [](HLVector& v) { v.Assign(Ramp(12, -4)); }},
        {"AssignInterface", [](HLVector& v) { PlainVector p; p.values.assign(12, 7.0); v.Assign(p); }},
        {"FromString", [](HLVector& v) { v.FromString("1 2 3 4 5 6 7 8 9 10 11 12 13"); }},
        {"FromBytes", [](HLVector& v) { uint8_t b[12] = {}; v.FromBytes(b, HLVector(12), Ramp(12)); }},
        {"LimitToVectors", [](HLVector& v) { v.LimitToVectors(HLVector(12, 0, nullptr), HLVector(12)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HLVector target = original;
        // If the copy did not share at this point, the checks after the change would prove
        // nothing, so the test ends here.
        ASSERT_TRUE(target.SharesStorageWith(original));
        c.change(target);
        EXPECT_EQ(VectorTestValues(original), VectorTestValues(Ramp(12)));
        EXPECT_FALSE(target.SharesStorageWith(original));
        EXPECT_NE(VectorTestValues(target), VectorTestValues(original));
        // The target has moved to other storage, and targets of earlier rounds are gone, so the
        // original is the single holder again.
        EXPECT_EQ(original.GetShareCount(), 1);
    }
}

TEST(HLVector, ConstructionAndAssignmentForms)
{
    HLVector lab(3, kVectorTestLab, 50.0, 1.0, 2.0);
    EXPECT_EQ(VectorTestValues(lab), (std::vector<double>{50, 1, 2}));
    EXPECT_EQ(lab.GetColorType(), kVectorTestLab);
    // Four values are given for ten places; the remaining six are filled with zeros.
    HLVector padded(10, kVectorTestLab, 1.0, 2.0, 3.0, 4.0);
    EXPECT_EQ(VectorTestValues(padded), (std::vector<double>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(VectorTestValues(HLVector(4, 0, nullptr)), (std::vector<double>{0, 0, 0, 0}));
    const double raw[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(VectorTestValues(HLVector(9, 0, raw)), std::vector<double>(raw, raw + 9));

    PlainVector plain;
    plain.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    plain.type = kVectorTestCMYK;
    HLVector fromPlain(plain);
    EXPECT_EQ(VectorTestValues(fromPlain), plain.values);
    EXPECT_EQ(fromPlain.GetColorType(), kVectorTestCMYK);
    plain.Assign(lab);
    EXPECT_EQ(plain.values, VectorTestValues(lab));

    ColumnMatrix column(3, 1);
    column.values = {10, 20, 30};
    HLVector fromMatrix(column);
    EXPECT_EQ(VectorTestValues(fromMatrix), (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(fromMatrix.GetColorType(), kVectorTestLab);
    // A vector can be built from a matrix with one column; a width of 2 is refused with an index
    // error.
    EXPECT_EQ(VectorTestErrorCode([] { HLVector v{ColumnMatrix(3, 2)}; }), IndexError);

    // Assign with another dimension changes the storage kind as needed.
    HLVector v = Ramp(3);
    v.Assign(Ramp(11, 5));
    EXPECT_EQ(v.GetDim(), 11);
    // Going from 3 to 11 values moves the vector from inline storage to an array that it alone
    // holds.
    EXPECT_EQ(v.GetShareCount(), 1);
    EXPECT_EQ(v.Get(10), 15);
    v.Assign(lab);
    EXPECT_EQ(v.GetShareCount(), 0);
    EXPECT_EQ(v.GetColorType(), kVectorTestLab);
    // Self-assignment has to leave the values as they are.
    v.Assign(v);
    EXPECT_EQ(VectorTestValues(v), VectorTestValues(lab));

    // Moves leave an empty vector behind and keep long arrays without copying them.
    HLVector long1 = Ramp(15);
    const double* block = long1.GetData();
    HLVector long2(static_cast<HLVector&&>(long1));
    // The same address shows that the move handed the array over and did not copy the 15 values.
    EXPECT_EQ(long2.GetData(), block);
    EXPECT_EQ(long1.GetDim(), 0);
    HLVector long3;
    long3 = static_cast<HLVector&&>(long2);
    EXPECT_EQ(long3.GetData(), block);
    EXPECT_EQ(long3.GetShareCount(), 1);

    // SetValues may read from the vector's own storage.
    HLVector self = Ramp(10);
    // The source overlaps the storage being replaced: the result fits inline, so the values at
    // indexes 2 to 4 must be read before the old array is given up.
    self.SetValues(3, self.GetData() + 2);
    EXPECT_EQ(VectorTestValues(self), (std::vector<double>{3, 4, 5}));
    self.SetValuesList(2, 1.5, -2.5);
    EXPECT_EQ(VectorTestValues(self), (std::vector<double>{1.5, -2.5}));
    double out[2];
    self.GetValues(out);
    EXPECT_EQ(out[1], -2.5);
}

TEST(HLVector, SetDimKeepsValuesAcrossStorageKinds)
{
    HLVector v(3, kVectorTestLab, 1.0, 2.0, 3.0);
    // Growing past eight values copies the three inline ones into a new array, zeroes the rest and
    // keeps the color type.
    v.SetDim(10);
    EXPECT_EQ(VectorTestValues(v), (std::vector<double>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(v.GetShareCount(), 1);
    EXPECT_EQ(v.GetColorType(), kVectorTestLab);
    HLVector shared = v;
    // Shrinking to an inline size copies the first three values and drops this holder's share; the
    // other holder keeps all ten.
    v.SetDim(3);
    EXPECT_EQ(VectorTestValues(v), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(v.GetShareCount(), 0);
    EXPECT_EQ(shared.GetDim(), 10);
    EXPECT_EQ(shared.GetShareCount(), 1);
    // Nine values are still too many for inline storage, so the result has a counted array.
    shared.SetDim(9);
    EXPECT_EQ(shared.GetShareCount(), 1);
    EXPECT_EQ(shared.Get(2), 3);
    // Equal dimension: the storage, shared or not, stays.
    HLVector sharer = shared;
    shared.SetDim(9);
    EXPECT_TRUE(shared.SharesStorageWith(sharer));
    // Shrinking an inline vector and growing it again fills with zeros.
    v.SetDim(1);
    v.SetDim(4);
    EXPECT_EQ(VectorTestValues(v), (std::vector<double>{1, 0, 0, 0}));
    v.SetDimAndType(0, kVectorTestCMYK);
    EXPECT_EQ(v.GetDim(), 0);
    EXPECT_EQ(v.GetColorType(), kVectorTestCMYK);
}

TEST(HLVector, ElementAccessChecksBounds)
{
    HLVector v = Ramp(9);
    // The indexes lie just before the first value, just past the last one at 8, and far beyond.
    for (int32_t index : {-1, 9, 1000}) {
        EXPECT_EQ(VectorTestErrorCode([&] { v.Get(index); }), IndexError);
        EXPECT_EQ(VectorTestErrorCode([&] { v[index] = 1; }), IndexError);
    }
    EXPECT_EQ(VectorTestErrorCode([&] { HLVector().At(0); }), IndexError);
    EXPECT_EQ(v.GetUnchecked(4), 5);
    EXPECT_EQ(*v.GetPtr(8), 9);
}

TEST(HLVector, RangeStatistics)
{
    const HLVector empty;
    // Sums over nothing are 0, while the mean and the extremes have no answer for an empty vector
    // and raise DimMismatch.
    EXPECT_EQ(empty.Sum(), 0);
    EXPECT_EQ(empty.SquareSum(), 0);
    EXPECT_EQ(empty.AbsSum(), 0);
    EXPECT_EQ(empty.Norm(), 0);
    EXPECT_EQ(VectorTestErrorCode([&] { empty.Mean(); }), DimMismatch);
    EXPECT_EQ(VectorTestErrorCode([&] { empty.Min(); }), DimMismatch);
    EXPECT_EQ(VectorTestErrorCode([&] { empty.Max(); }), DimMismatch);
    EXPECT_EQ(VectorTestErrorCode([&] { empty.MinIndex(); }), DimMismatch);
    EXPECT_EQ(VectorTestErrorCode([&] { empty.MaxAbs(); }), DimMismatch);

    const HLVector v(4, 0, 3.0, -1.0, -1.0, 4.0);
    EXPECT_EQ(v.Sum(), 5);
    // The arguments are the first and last index, both included: (1, 2) adds -1 and -1.
    EXPECT_EQ(v.Sum(1, 2), -2);
    // Sum answers 0 for a reversed range, unlike the checked functions tested further down.
    EXPECT_EQ(v.Sum(2, 1), 0);
    EXPECT_EQ(v.SquareSum(), 27);
    EXPECT_EQ(v.AbsSum(0, 1), 4);
    EXPECT_EQ(v.Norm(1, 1), 1);
    EXPECT_DOUBLE_EQ(v.Norm(), std::sqrt(27.0));
    // A negative start counts as 0, so this is (3 + -1) / 2 = 1.
    EXPECT_EQ(v.Mean(-1, 1), 1);
    EXPECT_EQ(v.Min(), -1);
    EXPECT_EQ(v.Max(0, 2), 3);
    // Equal values resolve to the lowest index, here 1 and not 2.
    EXPECT_EQ(v.MinIndex(), 1);
    EXPECT_EQ(v.MaxIndex(), 3);
    EXPECT_EQ(HLVector(3, 0, 3.0, 1.0, 1.0).MinIndex(), 1);
    // The answer keeps its sign, and the first of two equal magnitudes wins: -5 comes before 5.
    EXPECT_EQ(HLVector(2, 0, -5.0, 5.0).MaxAbs(), -5);
    EXPECT_EQ(HLVector(3, 0, 2.0, -1.0, 1.0).MinAbs(), -1);
    EXPECT_EQ(HLVector(3, 0, 9.0, 9.0, 1.0).MaxIndex(), 0);

    // Start beyond the values, or end before start, is an index error where the range is checked.
    for (auto range : {std::pair{4, 5}, std::pair{2, 1}, std::pair{7, -1}}) {
        SCOPED_TRACE(range.first);
        EXPECT_EQ(VectorTestErrorCode([&] { v.SquareSum(range.first, range.second); }), IndexError);
        EXPECT_EQ(VectorTestErrorCode([&] { v.Mean(range.first, range.second); }), IndexError);
        EXPECT_EQ(VectorTestErrorCode([&] { v.Max(range.first, range.second); }), IndexError);
        EXPECT_EQ(VectorTestErrorCode([&] { v.MinAbs(range.first, range.second); }), IndexError);
    }
    // An end beyond the values is cut to the last one.
    EXPECT_EQ(v.Sum(0, 100), 5);
    // The end is cut to index 3, so the maximum is taken over -1 and 4.
    EXPECT_EQ(v.Max(2, 100), 4);
}

TEST(HLVector, NormsDistancesAndEquality)
{
    const HLVector v(3, 0, 1.0, -7.0, 3.0);
    // Order 0 stands for the largest magnitude; order 1 is the sum of magnitudes, 1 + 7 + 3 = 11.
    EXPECT_EQ(v.PNorm(0), 7);
    EXPECT_EQ(v.PNorm(1), 11);
    EXPECT_DOUBLE_EQ(v.PNorm(2), std::sqrt(59.0));
    EXPECT_NEAR(v.PNorm(3), std::cbrt(1 + 343 + 27.0), 1e-12);
    EXPECT_EQ(VectorTestErrorCode([&] { v.PNorm(-1); }), ArgErr);
    // The empty vector is answered before the order is checked, so -1 raises nothing here.
    EXPECT_EQ(HLVector().PNorm(-1), 0);

    const HLVector w(3, 0, 2.0, -5.0, 3.0);
    // The differences are -1, -2 and 0, which gives 1 + 4 + 0 = 5 here and 2 for the largest
    // distance.
    EXPECT_EQ(v.SquareDistance(w), 5);
    EXPECT_DOUBLE_EQ(v.Distance(w), std::sqrt(5.0));
    EXPECT_EQ(v.MaxDistance(w), 2);
    EXPECT_EQ(HLVector().MaxDistance(HLVector()), 0);
    EXPECT_EQ(DotProduct(v, w), 2 + 35 + 9);
    EXPECT_EQ(VectorTestErrorCode([&] { v.Distance(Ramp(2)); }), DimMismatch);
    EXPECT_EQ(VectorTestErrorCode([&] { DotProduct(v, Ramp(4)); }), DimMismatch);

    HLVector a = v;
    // The color type plays no part in equality.
    a.SetColorType(kVectorTestLab);
    EXPECT_TRUE(VectorEqual(a, v));
    EXPECT_FALSE(a != v);
    // Equality goes by the bits of the values, not by the == of doubles: 0.0 and -0.0 differ,
    // while a NaN equals the same NaN.
    EXPECT_TRUE(HLVector(1, 0, 0.0) != HLVector(1, 0, -0.0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(VectorEqual(HLVector(1, 0, nan), HLVector(1, 0, nan)));
    EXPECT_FALSE(VectorEqual(Ramp(3), Ramp(4)));
    HLVector longer = Ramp(10);
    HLVector sharer = longer;
    EXPECT_TRUE(VectorEqual(longer, sharer));
    EXPECT_TRUE(VectorEqual(HLVector(), HLVector()));
}

TEST(HLVector, InPlaceChanges)
{
    HLVector empty;
    // An empty vector accepts the range (-1, -1) and does nothing, but an explicit range starting
    // at 0 is an index error.
    empty.Fill(1, -1, -1);
    empty.Limit(0, 1);
    EXPECT_EQ(empty.GetDim(), 0);
    EXPECT_EQ(VectorTestErrorCode([&] { empty.Fill(1, 0, 0); }), IndexError);

    HLVector v = Ramp(5);
    v.Fill(0, 1, 2);
    EXPECT_EQ(VectorTestValues(v), (std::vector<double>{1, 0, 0, 4, 5}));
    EXPECT_EQ(VectorTestErrorCode([&] { v.Fill(0, 5, 6); }), IndexError);
    // The limits apply from index 2 onward, so the 0 at index 1 stays while the one at index 2
    // rises to 0.5 and the final 5 drops to 4.5.
    v.Limit(0.5, 4.5, 2);
    EXPECT_EQ(VectorTestValues(v), (std::vector<double>{1, 0, 0.5, 4, 4.5}));

    HLVector limited(4, 0, -1.0, 5.0, 2.0, 9.0);
    // Each limit vector acts as far as it reaches: -1 rises to 0, 5 and 2 drop to 1, and the 9 at
    // index 3 has no limit on either side.
    limited.LimitToVectors(HLVector(2, 0, 0.0, 0.0), HLVector(3, 0, 1.0, 1.0, 1.0));
    EXPECT_EQ(VectorTestValues(limited), (std::vector<double>{0, 1, 1, 9}));

    HLVector r = Ramp(9);
    // Removing the ninth value brings the vector back to inline storage, and the insertion after
    // it returns to an array.
    r.Remove(8);
    EXPECT_EQ(VectorTestValues(r), VectorTestValues(Ramp(8)));
    EXPECT_EQ(r.GetShareCount(), 0);
    r.Insert(0, 0);
    EXPECT_EQ(VectorTestValues(r), VectorTestValues(Ramp(9, 0)));
    EXPECT_EQ(r.GetShareCount(), 1);
    // An index equal to the dimension appends. With ten values afterwards, 11 is the first index
    // that Insert refuses and 10 the first that Remove refuses.
    r.Insert(9, 9);
    EXPECT_EQ(VectorTestValues(r), VectorTestValues(Ramp(10, 0)));
    EXPECT_EQ(VectorTestErrorCode([&] { r.Insert(11, 0); }), IndexError);
    EXPECT_EQ(VectorTestErrorCode([&] { r.Insert(-1, 0); }), IndexError);
    EXPECT_EQ(VectorTestErrorCode([&] { r.Remove(10); }), IndexError);
    HLVector one(1, kVectorTestLab, 4.0);
    one.Remove(0);
    EXPECT_EQ(one.GetDim(), 0);
    EXPECT_EQ(one.GetColorType(), kVectorTestLab);

    HLVector s = Ramp(3);
    s += Ramp(3);
    s -= HLVector(3, 0, 1.0, 1.0, 1.0);
    EXPECT_EQ(VectorTestValues(s), (std::vector<double>{1, 3, 5}));
    s *= 2;
    s /= 4;
    s.AddScalar(1);
    s.SubtractScalar(0.5);
    EXPECT_EQ(VectorTestValues(s), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(VectorTestErrorCode([&] { s += Ramp(2); }), DimMismatch);
    EXPECT_EQ(VectorTestErrorCode([&] { s /= 0; }), DivZero);
    // The failed addition and division above must leave the values untouched.
    EXPECT_EQ(VectorTestValues(s), (std::vector<double>{1, 2, 3}));

    // Operations that change nothing leave a shared array shared.
    HLVector shared = Ramp(10);
    HLVector copy = shared;
    copy.AddScalar(0);
    copy.SubtractScalar(0);
    copy *= 1;
    copy /= 1;
    EXPECT_TRUE(copy.SharesStorageWith(shared));
}

TEST(HLVector, ArithmeticIntoNewVectors)
{
    const HLVector a(3, kVectorTestLab, 1.0, 2.0, 3.0);
    const HLVector b(3, kVectorTestCMYK, 4.0, 0.0, -2.0);
    HLVector sum = a + b;
    EXPECT_EQ(VectorTestValues(sum), (std::vector<double>{5, 2, 1}));
    // The result takes the color type of the left operand, as the reversed subtraction below
    // confirms.
    EXPECT_EQ(sum.GetColorType(), kVectorTestLab);
    EXPECT_EQ(VectorTestValues(a - b), (std::vector<double>{-3, 2, 5}));
    EXPECT_EQ((b - a).GetColorType(), kVectorTestCMYK);
    EXPECT_EQ(VectorTestValues(-a), (std::vector<double>{-1, -2, -3}));
    EXPECT_EQ(VectorTestValues(2 * a), (std::vector<double>{2, 4, 6}));
    EXPECT_EQ(VectorTestValues(a * 0.5), (std::vector<double>{0.5, 1, 1.5}));
    EXPECT_EQ(VectorTestValues(a / 2), (std::vector<double>{0.5, 1, 1.5}));
    EXPECT_EQ(VectorTestErrorCode([&] { a / 0; }), DivZero);
    EXPECT_TRUE(VectorEqual(a / 1, a));
    HLVector longer = Ramp(10);
    // A factor or divisor of 1 returns a vector on the same array, so no values are computed.
    EXPECT_TRUE((longer * 1).SharesStorageWith(longer));
    EXPECT_TRUE((longer / 1).SharesStorageWith(longer));
    EXPECT_TRUE(longer.Copy().SharesStorageWith(longer));
    EXPECT_EQ(VectorTestErrorCode([&] { a + Ramp(4); }), DimMismatch);

    EXPECT_EQ(VectorTestValues(ElementProduct(a, b)), (std::vector<double>{4, 0, -6}));
    EXPECT_EQ(VectorTestValues(ElementMin(a, b)), (std::vector<double>{1, 0, -2}));
    EXPECT_EQ(VectorTestValues(ElementMax(a, b)), (std::vector<double>{4, 2, 3}));
    // A zero divisor leaves the numerator as it is: 1 over 0 gives 1. The checked form below
    // raises DivZero for the 0 in the middle of b.
    EXPECT_EQ(VectorTestValues(ElementQuotient(HLVector(2, 0, 1.0, 2.0), HLVector(2, 0, 0.0, 4.0))),
              (std::vector<double>{1, 0.5}));
    EXPECT_EQ(VectorTestErrorCode([&] { ElementQuotientChecked(a, b); }), DivZero);
    EXPECT_EQ(VectorTestErrorCode([&] { ElementProduct(a, Ramp(2)); }), DimMismatch);

    HLVector cross = CrossProduct(HLVector(3, kVectorTestLab, 1.0, 0.0, 0.0), HLVector(3, 0, 0.0, 1.0, 0.0));
    EXPECT_EQ(VectorTestValues(cross), (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(cross.GetColorType(), kVectorTestLab);
    // Worked out: 2 * -2 - 3 * 0 = -4, 3 * 4 - 1 * -2 = 14 and 1 * 0 - 2 * 4 = -8.
    EXPECT_EQ(VectorTestValues(CrossProduct(a, b)), (std::vector<double>{-4, 14, -8}));
    EXPECT_EQ(VectorTestErrorCode([&] { CrossProduct(Ramp(4), Ramp(4)); }), DimMismatch);

    // Pow raises the magnitude and puts the sign back, so -4 to the power 0.5 is -2 and the
    // exponent 0 yields the sign of each value.
    EXPECT_EQ(VectorTestValues(HLVector(2, 0, -4.0, 9.0).Pow(0.5)), (std::vector<double>{-2, 3}));
    EXPECT_EQ(VectorTestValues(HLVector(3, 0, -4.0, 0.0, 2.0).Pow(0)), (std::vector<double>{-1, 0, 1}));
    EXPECT_EQ(VectorTestValues(HLVector(2, 0, -2.0, 3.0).Pow(3)), (std::vector<double>{-8, 27}));
    // RawPow works on the signed value. Zero to the power 0 stays 0, any other value gives 1, and
    // a negative base with a fractional exponent gives NaN.
    EXPECT_EQ(VectorTestValues(HLVector(2, 0, 0.0, -3.0).RawPow(0)), (std::vector<double>{0, 1}));
    EXPECT_EQ(VectorTestValues(HLVector(2, 0, -3.0, 4.0).RawPow(2)), (std::vector<double>{9, 16}));
    EXPECT_EQ(VectorTestValues(HLVector(2, 0, -8.0, 8.0).RawPow(3)), (std::vector<double>{-512, 512}));
    EXPECT_TRUE(std::isnan(HLVector(1, 0, -4.0).RawPow(1.5).Get(0)));
    EXPECT_EQ(HLVector(1, 0, 16.0).RawPow(0.5).Get(0), 4);
    EXPECT_TRUE(longer.RawPow(1).SharesStorageWith(longer));

    HLVector sub = Ramp(12).Sub(9);
    EXPECT_EQ(VectorTestValues(sub), (std::vector<double>{10, 11, 12}));
    EXPECT_EQ(sub.GetColorType(), kVectorTestCMYK);
    // The second argument is a count, not a last index as in the statistics: two values from index
    // 2 on are 3 and 4.
    EXPECT_EQ(VectorTestValues(Ramp(12).Sub(2, 2)), (std::vector<double>{3, 4}));
    // Three and seven values together exceed the inline size, so the result is stored in an array;
    // its type comes from the left vector.
    HLVector joined = a.Concat(Ramp(7));
    EXPECT_EQ(joined.GetDim(), 10);
    EXPECT_EQ(joined.GetColorType(), kVectorTestLab);
    EXPECT_EQ(joined.Get(2), 3);
    EXPECT_EQ(joined.Get(9), 7);
}

TEST(HLVector, InterpolationAcrossTheValues)
{
    const HLVector up(3, 0, 0.0, 10.0, 20.0);
    EXPECT_EQ(up.Interpolate(0.5), 10);
    // Positions run from 0 to 1 over the whole vector: 0.75 * 2 = 1.5 steps, halfway between 10
    // and 20. Positions outside are held at the end values.
    EXPECT_EQ(up.Interpolate(0.75), 15);
    EXPECT_EQ(up.Interpolate(-1), 0);
    EXPECT_EQ(up.Interpolate(2), 20);
    EXPECT_EQ(HLVector(1, 0, 7.0).Interpolate(0.3), 7);
    // Without values, the argument itself comes back, in the inverse direction as well.
    EXPECT_EQ(HLVector().Interpolate(0.3), 0.3);

    EXPECT_EQ(up.InverseInterpolate(15), 0.75);
    EXPECT_EQ(up.InverseInterpolate(-5), 0);
    EXPECT_EQ(up.InverseInterpolate(25), 1);
    // Falling curves work too: 15 lies half a step from the start, and 0.5 / 2 = 0.25. A value
    // below the last one maps to the end position, 1.
    EXPECT_EQ(HLVector(3, 0, 20.0, 10.0, 0.0).InverseInterpolate(15), 0.25);
    EXPECT_EQ(HLVector(3, 0, 20.0, 10.0, 0.0).InverseInterpolate(-1), 1);
    EXPECT_EQ(HLVector(3, 0, 5.0, 5.0, 5.0).InverseInterpolate(5), 0);
    EXPECT_EQ(HLVector().InverseInterpolate(0.4), 0.4);
    // With a single value, the inverse answers that value whatever the argument is.
    EXPECT_EQ(HLVector(1, 0, 3.0).InverseInterpolate(9), 3);
    // On a flat step of an increasing curve the search ends at the step's last position.
    EXPECT_DOUBLE_EQ(HLVector(4, 0, 0.0, 1.0, 1.0, 2.0).InverseInterpolate(1.0), 2.0 / 3);
    // Inverse of the forward interpolation on a long monotone curve.
    HLVector curve(40, 0, nullptr);
    // Dividing by 39.0 keeps the division in floating point and puts the last point at exactly 1.
    for (int32_t i = 0; i < 40; ++i)
        curve[i] = std::pow(i / 39.0, 2.2);
    for (double x : {0.01, 0.3, 0.55, 0.99})
        EXPECT_NEAR(curve.InverseInterpolate(curve.Interpolate(x)), x, 1e-12);

    HLVector resampled = up.Resample(2);
    EXPECT_EQ(VectorTestValues(resampled), (std::vector<double>{0, 20}));
    // Both end values are kept, and the new positions are 0.25 apart, which is half a step of 5
    // each time.
    EXPECT_EQ(VectorTestValues(HLVector(3, 0, 0.0, 5.0, 10.0).Resample(5)), (std::vector<double>{0, 2.5, 5, 7.5, 10}));
    // One value could not hold both ends, so a dimension of 1 is refused.
    EXPECT_EQ(VectorTestErrorCode([&] { up.Resample(1); }), DimMismatch);
    EXPECT_TRUE(VectorEqual(up.Resample(3), up));
}

TEST(HLVector, IntegerConversions)
{
    const HLVector low(3, 0, 0.0, 0.0, 0.0);
    const HLVector high(3, 0, 1.0, 1.0, 1.0);
    uint8_t bytes[3];
    HLVector(3, 0, 0.5, -0.1, 1.2).ToBytes(bytes, low, high);
    // 0.5 * 255 = 127.5 rounds up to 128, and the two values outside the range are held at 0 and
    // 255.
    EXPECT_EQ(bytes[0], 128);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 255);
    uint16_t words[3];
    HLVector(3, 0, 0.5, 1.0, 65534.4 / 65535).ToWords(words, low, high);
    EXPECT_EQ(words[0], 32768);
    EXPECT_EQ(words[1], 65535);
    // 65534.4 goes to the nearest integer, 65534, not up to the next one.
    EXPECT_EQ(words[2], 65534);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    HLVector(3, 0, nan, 0.0, 0.0).ToWords(words, low, high);
    // NaN has no place in the range and is stored as 0.
    EXPECT_EQ(words[0], 0);

    EXPECT_EQ(VectorTestErrorCode([&] { low.ToBytes(nullptr, low, high); }), ArgErr);
    // A limit vector of the wrong length is an ArgErr here, not the DimMismatch that the
    // arithmetic raises.
    EXPECT_EQ(VectorTestErrorCode([&] { low.ToWords(words, Ramp(2), high); }), ArgErr);
    EXPECT_EQ(VectorTestErrorCode([&] { low.ToWords(words, low, Ramp(4)); }), ArgErr);

    // Round trip over a per-channel range: the dimension follows low, the type stays.
    const HLVector labLow(3, 0, 0.0, -128.0, -128.0);
    const HLVector labHigh(3, 0, 100.0, 128.0, 128.0);
    HLVector lab(3, kVectorTestLab, 50.0, -20.0, 64.0);
    lab.ToWords(words, labLow, labHigh);
    // The nine values and the other color type show that the dimension is replaced while the type
    // survives.
    HLVector back(9, kVectorTestCMYK);
    back.FromWords(words, labLow, labHigh);
    EXPECT_EQ(back.GetDim(), 3);
    EXPECT_EQ(back.GetColorType(), kVectorTestCMYK);
    // The tolerance is one full step of each channel, such as 100 / 65535 for the first; rounding
    // to the nearest step costs about half of that.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(back.Get(i), lab.Get(i), (labHigh.Get(i) - labLow.Get(i)) / 65535);
    lab.ToBytes(bytes, labLow, labHigh);
    back.FromBytes(bytes, labLow, labHigh);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(back.Get(i), lab.Get(i), (labHigh.Get(i) - labLow.Get(i)) / 255);
    EXPECT_EQ(VectorTestErrorCode([&] { back.FromWords(nullptr, labLow, labHigh); }), ArgErr);
    EXPECT_EQ(VectorTestErrorCode([&] { back.FromBytes(bytes, labLow, Ramp(2)); }), ArgErr);

    // The range may be the vector itself.
    HLVector self = Ramp(3, 0);
    const uint8_t full[3] = {255, 255, 255};
    // Full bytes reproduce the upper limit, which is the target itself, so each limit must be read
    // before its place is overwritten.
    self.FromBytes(full, HLVector(3, 0, nullptr), self);
    EXPECT_EQ(VectorTestValues(self), (std::vector<double>{0, 1, 2}));
}

TEST(HLVector, TextForms)
{
    const HLVector v(3, kVectorTestLab, 50.0, 0.25, -1.0);
    EXPECT_STREQ(v.ToString().GetCString(), "50.000000 0.250000 -1.000000");
    EXPECT_STREQ(v.ToString("%g", ", ").GetCString(), "50, 0.25, -1");
    // White space at the end of the format takes the place of the separator: no blank is added
    // between values, and nothing follows the last one.
    EXPECT_STREQ(v.ToString("%g\t\n").GetCString(), "50\t\n0.25\t\n-1");
    EXPECT_STREQ(HLVector().ToString().GetCString(), "");
    // 1e300 has 301 digits before the point; with the point and six decimals that makes 308
    // characters.
    EXPECT_EQ(HLVector(1, 0, 1e300).ToString("%f").GetLength(), 308);

    HLVector parsed(5, kVectorTestCMYK);
    // Reading stops at the first word that is not a number, so the 3 behind it is ignored and the
    // dimension drops from 5 to 2.
    parsed.FromString("1 2.5 word 3");
    EXPECT_EQ(VectorTestValues(parsed), (std::vector<double>{1, 2.5}));
    EXPECT_EQ(parsed.GetColorType(), kVectorTestCMYK);
    parsed.FromString("0.1 0.12345678901234567");
    EXPECT_EQ(parsed.Get(0), 0.1);  // read as a double, not through a 32-bit float
    EXPECT_EQ(parsed.Get(1), 0.12345678901234567);
    parsed.FromString("  \t\n");
    EXPECT_EQ(parsed.GetDim(), 0);
    parsed.FromString("1 2 3 4 5 6 7 8 9 10 -11e1");
    EXPECT_EQ(parsed.GetDim(), 11);
    EXPECT_EQ(parsed.Get(10), -110);
    HLVector round;
    // Six decimals are enough for an exact round trip, because 50, 0.25 and -1 all print without
    // loss.
    round.FromString(v.ToString());
    EXPECT_TRUE(VectorEqual(round, v));
}

TEST(HLVector, PoolsRecycleArraysOfTheSameSize)
{
    HLVector::SetPoolSlots(10);
    // Earlier tests may have left blocks behind, and the slot counts below must start from zero.
    HLVector::FlushPools();
    const double* block;
    {
        HLVector first = Ramp(17);
        block = first.GetData();
    }
    // Leaving the scope put the array in one pool and its share count in another, one slot each.
    EXPECT_EQ(gHLVectorValueCache->GetUsedSlots(), 1);
    EXPECT_EQ(gHLVectorCountCache->GetUsedSlots(), 1);
    HLVector second = Ramp(17);
    // The equal size lets the pool hand the same block out again, which also empties its slot.
    EXPECT_EQ(second.GetData(), block);
    EXPECT_EQ(gHLVectorValueCache->GetUsedSlots(), 0);

    HLVector::SetPoolSlots(0);
    { HLVector dropped = Ramp(30); }
    EXPECT_EQ(gHLVectorValueCache->GetSlotCount(), 0);
    // The pools belong to the whole process, so the slots are restored here for this check and for
    // whatever runs afterwards.
    HLVector::SetPoolSlots(10);
    EXPECT_EQ(gHLVectorValueCache->GetSlotCount(), 10);
    { HLVector kept = Ramp(30); }
    EXPECT_EQ(gHLVectorValueCache->GetUsedSlots(), 1);
    HLVector::FlushPools();
    EXPECT_EQ(gHLVectorValueCache->GetUsedSlots(), 0);
    EXPECT_EQ(gHLVectorCountCache->GetUsedSlots(), 0);
}

TEST(HLVector, SharedArraysSurviveCopiesInManyThreads)
{
    const HLVector shared = Ramp(64);
    // The threads add up failures in an atomic and leave the reporting to the main thread.
    std::atomic<int32_t> failures{0};
    std::vector<std::thread> threads;
    // The index t is captured by value because the loop goes on changing it while the threads run.
    for (int32_t t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int32_t k = 0; k < 2000; ++k) {
                // Both copies raise the common count while other threads raise and lower it. In
                // every third round the write then detaches the second copy.
                HLVector copy = shared;
                HLVector second = copy;
                if (k % 3 == 0)
                    second[t] = -1;
                // The written indexes run from 0 to 7, so index 63 must still hold 64, and the
                // second copy must see its own -1.
                if (copy.Get(63) != 64 || (k % 3 == 0 && second.Get(t) != -1))
                    failures.fetch_add(1);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    // All threads have joined and their copies are gone. A lost update of the count would leave
    // something other than 1.
    EXPECT_EQ(shared.GetShareCount(), 1);
    EXPECT_EQ(VectorTestValues(shared), VectorTestValues(Ramp(64)));
}

namespace {

HLObjectPtr<HLBuffer> TextBuffer(const char* text)
{
    // The length excludes the terminating zero, so the reader sees the text alone.
    return HLObjectPtr<HLBuffer>(new HLBuffer(text, static_cast<uint32_t>(std::strlen(text))), true);
}

TEST(HLVector, TextBlockIsWrittenAndReadBack)
{
    HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
    const double values[] = {50, -2.5, 0.125};
    HLVector lab(3, kVectorTestLab, values);
    lab.Write(out.GetPtr(), "%g");
    // Each value, the last included, is followed by a tab, and the color type appears as a decimal
    // number.
    EXPECT_EQ(out->GetString(), "DIM  3\nTYPE 1281450528\nBEGIN_DATA\n50\t-2.5\t0.125\t\nEND_DATA\n");
    HLObjectPtr<HLBuffer> plain(new HLBuffer(), true);
    HLVector(3, kVectorTestLab, 50.0, 0.0, 0.0).Write(plain.GetPtr());
    EXPECT_EQ(plain->GetString(), "DIM  3\nTYPE 1281450528\nBEGIN_DATA\n50.000000\t0.000000\t0.000000\t\nEND_DATA\n");
    // Reading starts at the current position, which writing has moved to the end of the block.
    out->Seek(0, 0);
    HLVector back;
    back.Read(out.GetPtr());
    EXPECT_EQ(back.GetColorType(), kVectorTestLab);
    EXPECT_EQ(VectorTestValues(back), VectorTestValues(lab));

    // Numbers are read at full precision; comments may stand anywhere.
    HLObjectPtr<HLBuffer> text =
        TextBuffer("# header\nDIM 2 # two values\nTYPE 1129142603\nBEGIN_DATA\n0.1 # first\n"
                   "0.30000000000000004\nEND_DATA\n");
    HLVector fine;
    fine.Read(text.GetPtr());
    EXPECT_EQ(fine.GetColorType(), kVectorTestCMYK);
    // The second value needs all 17 digits; read with less precision, it would become 0.3 or
    // worse.
    EXPECT_EQ(VectorTestValues(fine), (std::vector<double>{0.1, 0.30000000000000004}));

    // Fewer values than DIM is bad text; the vector stays as it was.
    HLObjectPtr<HLBuffer> fewer = TextBuffer("DIM 3 BEGIN_DATA 7 END_DATA");
    HLVector kept(2, 0, 1.0, 2.0);
    EXPECT_EQ(VectorTestErrorCode([&] { kept.Read(fewer.GetPtr()); }), FormatErr);
    EXPECT_EQ(VectorTestValues(kept), (std::vector<double>{1, 2}));
}

TEST(HLVector, ReadIntoASharedVectorChangesOnlyTheTarget)
{
    HLVector original = Ramp(12);
    HLVector target = original;
    // The text alters just the first and last values, so a write into the common array would show
    // up in the original.
    HLObjectPtr<HLBuffer> text = TextBuffer("DIM 12 TYPE 0 BEGIN_DATA -1 2 3 4 5 6 7 8 9 10 11 -12 END_DATA");
    target.Read(text.GetPtr());
    EXPECT_EQ(target.Get(0), -1);
    EXPECT_EQ(target.Get(11), -12);
    EXPECT_EQ(VectorTestValues(original), VectorTestValues(Ramp(12)));
    EXPECT_FALSE(target.SharesStorageWith(original));
}

TEST(HLVector, BadTextBlocksRaise)
{
    HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
    HLVector empty(0, kVectorTestLab);
    empty.Write(out.GetPtr());
    EXPECT_EQ(out->GetString(), "DIM  0\nTYPE 1281450528\nBEGIN_DATA\n\nEND_DATA\n");
    out->Seek(0, 0);
    HLVector v;
    // An empty vector writes a complete block, yet Read refuses a dimension of 0.
    EXPECT_EQ(VectorTestErrorCode([&] { v.Read(out.GetPtr()); }), ArgErr);

    // The code depends on the fault: data without a DIM is ArgErr and a value beyond DIM is
    // IndexError. A missing BEGIN_DATA or END_DATA, a DIM too large for 32 bits and empty text are
    // FormatErr.
    const struct
    {
        const char* text;
        int32_t code;
    } cases[] = {
        {"TYPE 0 BEGIN_DATA 1 END_DATA", ArgErr},
        {"DIM 2 BEGIN_DATA 1 2 3 END_DATA", IndexError},
        {"DIM 2 TYPE 0", FormatErr},
        {"DIM 2 BEGIN_DATA 1", FormatErr},
        {"DIM 99999999999 BEGIN_DATA 1 END_DATA", FormatErr},
        {"", FormatErr},
    };
    for (const auto& c : cases) {
        HLObjectPtr<HLBuffer> text = TextBuffer(c.text);
        HLVector target;
        // The block's text is added to the message, since the loop would otherwise not show which
        // row failed.
        EXPECT_EQ(VectorTestErrorCode([&] { target.Read(text.GetPtr()); }), c.code) << c.text;
    }
}

}  // namespace
