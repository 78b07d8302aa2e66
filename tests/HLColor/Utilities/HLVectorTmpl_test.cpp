// The small integer vector in its three widths: storage inside the object up to four elements,
// wrapping arithmetic, the range rules and the error codes.
#include <gtest/gtest.h>

#include <climits>

#include "HLColor/Utilities/HLVectorTmpl.h"
#include "HLCore/HLError.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTestSupport.h"

namespace HLVectorTmplTestLocal {

template <typename T>
HLVectorTmpl<T> Make(std::initializer_list<int> values)
{
    HLVectorTmpl<T> v(static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (int x : values)
        v[i++] = static_cast<T>(x);
    return v;
}

bool InsideObject(const void* object, size_t size, const void* data)
{
    auto* begin = static_cast<const char*>(object);
    auto* p = static_cast<const char*>(data);
    return p >= begin && p < begin + size;
}

}  // namespace HLVectorTmplTestLocal

using namespace HLVectorTmplTestLocal;

template <typename T>
class HLVectorTmplWidths : public ::testing::Test
{
};

using HLVectorTmplTypes = ::testing::Types<int32_t, uint8_t, uint16_t>;
TYPED_TEST_SUITE(HLVectorTmplWidths, HLVectorTmplTypes);

TYPED_TEST(HLVectorTmplWidths, SetDimMovesBetweenTheObjectAndTheHeapKeepingValues)
{
    using V = HLVectorTmpl<TypeParam>;
    V v;
    EXPECT_EQ(v.GetData(), nullptr);
    v.SetDim(3);
    EXPECT_TRUE(InsideObject(&v, sizeof(v), v.GetData()));
    EXPECT_EQ(v, Make<TypeParam>({0, 0, 0}));
    v[0] = 1;
    v[1] = 2;
    v[2] = 3;
    v.SetDim(6);
    EXPECT_FALSE(InsideObject(&v, sizeof(v), v.GetData()));
    EXPECT_EQ(v, Make<TypeParam>({1, 2, 3, 0, 0, 0}));
    V copy(v);
    EXPECT_NE(copy.GetData(), v.GetData());
    EXPECT_EQ(copy, v);
    v.SetDim(2);
    EXPECT_TRUE(InsideObject(&v, sizeof(v), v.GetData()));
    EXPECT_EQ(v, Make<TypeParam>({1, 2}));
    v.SetDim(0);
    EXPECT_EQ(v.GetData(), nullptr);
    EXPECT_EQ(v, V());
    v = copy;
    EXPECT_EQ(v, copy);
    v = v;
    EXPECT_EQ(v.GetDim(), 6);
}

TYPED_TEST(HLVectorTmplWidths, UpToFourElementsNeedNoHeap)
{
    using V = HLVectorTmpl<TypeParam>;
    V a = Make<TypeParam>({1, 5, 2, 7});
    V b = Make<TypeParam>({4, 1, 2, 3});
    gAllocations = 0;
    gCountAllocations = true;
    V sum = a + b;
    V difference = a - b;
    V scaled = a * 3;
    sum += difference;
    const TypeParam dot = a * b;
    const TypeParam distance = a.Distance(b, 2);
    V copy(scaled);
    copy.SetDim(1);
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(dot, static_cast<TypeParam>(4 + 5 + 4 + 21));
    EXPECT_EQ(distance, static_cast<TypeParam>(9 + 16 + 0 + 16));
    EXPECT_EQ(copy, Make<TypeParam>({3}));
}

TYPED_TEST(HLVectorTmplWidths, AccessIsCheckedExceptThroughTheUncheckedForms)
{
    HLVectorTmpl<TypeParam> v = Make<TypeParam>({7, 8});
    const auto& c = v;
    EXPECT_EQ(Raised([&] { v[-1]; }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { v[2]; }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { c[2]; }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { v.At(2); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { c.At(-1); }).GetCode(), IndexError);
    EXPECT_EQ(v.Get(1), 8);
    EXPECT_EQ(*v.GetPtr(0), 7);
    TypeParam values[3] = {1, 2, 3};
    v.SetValues(3, values);
    EXPECT_EQ(v, Make<TypeParam>({1, 2, 3}));
    v.SetValues(2, nullptr);
    EXPECT_EQ(v, Make<TypeParam>({1, 2}));
}

TYPED_TEST(HLVectorTmplWidths, NormsDistancesAndRanges)
{
    using V = HLVectorTmpl<TypeParam>;
    const V a = Make<TypeParam>({1, 5});
    const V b = Make<TypeParam>({4, 1});
    EXPECT_EQ(a.Distance(b, 0), 4);
    EXPECT_EQ(b.Distance(a, 0), 4);
    EXPECT_EQ(a.Distance(b, 1), 7);
    EXPECT_EQ(a.Distance(b, 2), 25);
    EXPECT_EQ(a.Distance(b, 0, 1, 1), 4);
    EXPECT_EQ(Raised([&] { a.Distance(Make<TypeParam>({1}), 0); }).GetCode(), DimMismatch);
    EXPECT_EQ(Raised([&] { a.Norm(3); }).GetCode(), ArgErr);
    // The range test comes before the kind test.
    EXPECT_EQ(Raised([&] { a.Norm(3, 0, 2); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { a.Norm(0, 1, 0); }).GetCode(), IndexError);
    EXPECT_EQ(V().Norm(3), 0);

    EXPECT_EQ(V().Sum(), 0);
    EXPECT_EQ(a.Sum(), 6);
    EXPECT_EQ(a.Sum(1, 0), 0);
    EXPECT_EQ(Raised([&] { a.Sum(0, 2); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { V().Min(); }).GetCode(), DimMismatch);
    EXPECT_EQ(Raised([&] { V().Max(); }).GetCode(), DimMismatch);
    EXPECT_EQ(a.Min(), 1);
    EXPECT_EQ(a.Max(), 5);
    EXPECT_EQ(b.Min(1, -1), 1);
    EXPECT_EQ(Raised([&] { a.Max(2, -1); }).GetCode(), IndexError);
}

TYPED_TEST(HLVectorTmplWidths, FillAndLimitsShareOneRangeRule)
{
    using V = HLVectorTmpl<TypeParam>;
    V empty;
    empty.Fill(7, -1, -1);
    EXPECT_EQ(empty.GetDim(), 0);
    EXPECT_EQ(Raised([&] { empty.Fill(7, -1, 0); }).GetCode(), IndexError);
    V v = Make<TypeParam>({5, 50, 60});
    EXPECT_EQ(Raised([&] { v.Fill(7, 0, 5); }).GetCode(), IndexError);
    EXPECT_EQ(v, Make<TypeParam>({5, 50, 60}));
    v.LimitToVectors(Make<TypeParam>({10}), Make<TypeParam>({20, 30}));
    EXPECT_EQ(v, Make<TypeParam>({10, 30, 60}));
    v.Limit(12, 40, 1, 2);
    EXPECT_EQ(v, Make<TypeParam>({10, 30, 40}));
    v.Fill(9, 1);
    EXPECT_EQ(v, Make<TypeParam>({10, 9, 9}));
}

TYPED_TEST(HLVectorTmplWidths, DivisionAndNeutralScalars)
{
    using V = HLVectorTmpl<TypeParam>;
    EXPECT_EQ(Raised([&] { V() / 0; }).GetCode(), DivZero);
    EXPECT_EQ(Raised([&] {
                  V e;
                  e /= 0;
              }).GetCode(),
              DivZero);
    V v = Make<TypeParam>({7, 9});
    EXPECT_EQ(v / 1, v);
    EXPECT_EQ(v / 2, Make<TypeParam>({3, 4}));
    v *= 0;
    EXPECT_EQ(v, Make<TypeParam>({0, 0}));
    EXPECT_EQ(Raised([&] { v += Make<TypeParam>({1}); }).GetCode(), DimMismatch);
    EXPECT_EQ(Raised([&] { v - Make<TypeParam>({1}); }).GetCode(), DimMismatch);
    EXPECT_EQ(Raised([&] { v * Make<TypeParam>({1}); }).GetCode(), DimMismatch);
    EXPECT_TRUE(v != Make<TypeParam>({0}));
    EXPECT_FALSE(V() != V());
}

TEST(HLVectorTmpl, ArithmeticWrapsInTheElementWidth)
{
    const auto bytes = Make<uint8_t>({200}) + Make<uint8_t>({100});
    EXPECT_EQ(bytes[0], 44);
    EXPECT_EQ(Make<uint8_t>({16, 16}) * Make<uint8_t>({16, 16}), 0);
    EXPECT_EQ((-Make<uint8_t>({1}))[0], 255);
    EXPECT_EQ((-Make<uint16_t>({1}))[0], 65535);
    EXPECT_EQ(Make<uint16_t>({65535}) * Make<uint16_t>({65535}), 1);
    EXPECT_EQ((Make<uint16_t>({300}) * static_cast<uint16_t>(300))[0], static_cast<uint16_t>(90000));

    HLVectorTmpl<int32_t> v(2);
    v[0] = INT32_MAX;
    v[1] = INT32_MIN;
    EXPECT_EQ((v + 1)[0], INT32_MIN);
    EXPECT_EQ((v - 1)[1], INT32_MAX);
    EXPECT_EQ((-v)[1], INT32_MIN);
    EXPECT_EQ((v * 2)[0], -2);
    // The one quotient that does not fit traps in hardware; it wraps as the negation does.
    EXPECT_EQ((v / -1)[1], INT32_MIN);
    EXPECT_EQ((v / -1)[0], -INT32_MAX);
    EXPECT_EQ(v.Norm(0), INT32_MIN);
    EXPECT_EQ(v.Norm(1), -1);

    const auto negative = Make<int32_t>({-3, 2});
    EXPECT_EQ(negative.Norm(0), 3);
    EXPECT_EQ(negative.Norm(1), 5);
    EXPECT_EQ(negative.Norm(2), 13);
    EXPECT_EQ((Make<int32_t>({-7, 7}) / 2), Make<int32_t>({-3, 3}));
    EXPECT_EQ(negative.Min(), -3);
}

TEST(HLVectorTmpl, FreeHelpers)
{
    EXPECT_EQ(HLMax(int32_t(-2), int32_t(3)), 3);
    EXPECT_EQ(HLMin(uint8_t(200), uint8_t(3)), 3);
    EXPECT_EQ(HLMax(uint16_t(200), uint16_t(60000)), 60000);
    EXPECT_EQ(HLMin3(3, -1, 2), -1);
    EXPECT_EQ(HLMedian3(3, -1, 2), 2);
    EXPECT_EQ(HLMedian3(1, 1, 5), 1);
    EXPECT_EQ(HLMedian3(9, 4, 6), 6);
}
