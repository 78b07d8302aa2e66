#include "HLMath/HLSimpleTrafos.h"

#include <gtest/gtest.h>

#include <functional>

#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLTrafoList.h"

namespace {

constexpr HLColorType kCMY = 0x434D5920;   // "CMY "
constexpr HLColorType kSimpleTrafosTestCMYK = 0x434D594B;  // "CMYK"
constexpr HLColorType kXYZ = 0x58595A20;   // "XYZ "

int32_t SimpleTrafosTestErrorCode(const std::function<void()>& f)
{
    try {
        f();
    } catch (const HLError& e) {
        return e.GetCode();
    }
    return 0;
}

void SimpleTrafosTestExpectValues(const HLVector& v, std::initializer_list<double> values)
{
    ASSERT_EQ(v.GetDim(), static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (double x : values)
        EXPECT_DOUBLE_EQ(v.At(i++), x) << i - 1;
}

}  // namespace

TEST(HLSimpleTrafos, KeepTheRootClassNameAndSaveOnlyTheType)
{
    HLFactorTrafo f(HLVector(1, 0, 2.0));
    HLMatrixTrafo m((HLMatrix()));
    HLSetDimTypeTrafo s(3, kCMY);
    HLLimitTrafo l;
    HLMergeTrafo g(nullptr, nullptr, false, 0.5);
    HLChannelOrderTrafo o;
    for (HLTrafo* t : std::initializer_list<HLTrafo*>{&f, &m, &s, &l, &g, &o}) {
        EXPECT_STREQ(t->GetClassName(), "HLTrafo");
        HLDataBase db;
        t->Save(db);
        EXPECT_EQ(db.GetCount(), 1);
        EXPECT_EQ(db.GetString("Type"), HLString("HLTrafo"));
    }
}

TEST(HLFactorTrafo, ScalesTheLeadingValues)
{
    HLFactorTrafo t(HLVector(2, 0, 2.0, 3.0));
    HLVector out = t.DoTrafo(HLVector(3, kCMY, 1.0, 1.0, 1.0));
    SimpleTrafosTestExpectValues(out, {2, 3, 1});
    EXPECT_EQ(out.GetColorType(), kCMY);
    SimpleTrafosTestExpectValues(t.DoTrafo(HLVector(1, 0, 5.0)), {10});
    t.SetFactors(HLVector(1, 0, -1.0));
    SimpleTrafosTestExpectValues(t.GetFactors(), {-1});
    SimpleTrafosTestExpectValues(t.DoTrafo(HLVector(2, 0, 5.0, 6.0)), {-5, 6});
    EXPECT_EQ(t.GetDstDim(4), 4);
}

TEST(HLMatrixTrafo, MultipliesByTheMatrix)
{
    HLMatrix m(2, 3, kXYZ);
    m.SetValues(2, 3, 1.0, 2.0, 3.0, 0.0, -1.0, 0.5);
    HLMatrixTrafo t(m);
    EXPECT_EQ(t.GetSrcDim(), 3);
    EXPECT_EQ(t.GetDstDim(3), 2);
    EXPECT_EQ(t.GetSrcType(), 0u);
    EXPECT_EQ(t.GetDstType(kCMY), kXYZ);
    HLVector out = t.DoTrafo(HLVector(3, kCMY, 1.0, 2.0, 4.0));
    SimpleTrafosTestExpectValues(out, {17, 0});
    EXPECT_EQ(out.GetColorType(), kXYZ);
    EXPECT_EQ(SimpleTrafosTestErrorCode([&] { t.DoTrafo(HLVector(2, 0, 1.0, 2.0)); }), DimMismatch);
    EXPECT_TRUE(MatrixEqual(t.GetMatrix(), m));

    // Without columns the matrix is the identity and reports itself as one.
    t.SetMatrix(HLMatrix());
    SimpleTrafosTestExpectValues(t.DoTrafo(HLVector(2, kCMY, 1.0, 2.0)), {1, 2});
    EXPECT_EQ(t.GetSrcDim(), 0);
    EXPECT_EQ(t.GetDstDim(2), 2);
    EXPECT_EQ(t.GetDstType(kCMY), kCMY);
}

TEST(HLSetDimTypeTrafo, ResizesAndRetypes)
{
    HLSetDimTypeTrafo t(4, kSimpleTrafosTestCMYK);
    EXPECT_EQ(t.GetDstDim(3), 4);
    EXPECT_EQ(t.GetDstType(kCMY), kSimpleTrafosTestCMYK);
    EXPECT_EQ(t.GetSrcDim(), 0);
    HLVector out = t.DoTrafo(HLVector(3, kCMY, 0.1, 0.2, 0.3));
    SimpleTrafosTestExpectValues(out, {0.1, 0.2, 0.3, 0});
    EXPECT_EQ(out.GetColorType(), kSimpleTrafosTestCMYK);
    t.SetDim(2);
    t.SetType(kCMY);
    out = t.DoTrafo(HLVector(4, kSimpleTrafosTestCMYK, 1, 2, 3, 4));
    SimpleTrafosTestExpectValues(out, {1, 2});
    EXPECT_EQ(out.GetColorType(), kCMY);

    EXPECT_EQ(t.GetChannelInfo(1), 1);
    t.SetChannelInfo(1, 0);
    EXPECT_EQ(t.GetChannelInfo(1), 0);
    EXPECT_EQ(t.GetChannelInfo(2), -1);
}

TEST(HLLimitTrafo, ClampsWhereLimitsExist)
{
    HLLimitTrafo none;
    SimpleTrafosTestExpectValues(none.DoTrafo(HLVector(2, 0, -5.0, 500.0)), {-5, 500});
    HLLimitTrafo t(HLVector(3, 0, 0.0, 0.0, 0.0), HLVector(2, 0, 100.0, 50.0));
    SimpleTrafosTestExpectValues(t.DoTrafo(HLVector(4, kSimpleTrafosTestCMYK, -1, 70, 120, -3)), {0, 50, 120, -3});
    t.SetLimits(HLVector(), HLVector(1, 0, 1.0));
    SimpleTrafosTestExpectValues(t.DoTrafo(HLVector(2, 0, -1.0, 2.0)), {-1, 2});
}

TEST(HLMergeTrafo, ForwardsToTheFirstTransformSet)
{
    HLMergeTrafo none(nullptr, nullptr, false, 0.25);
    SimpleTrafosTestExpectValues(none.DoTrafo(HLVector(2, 0, 1.0, 2.0)), {1, 2});
    EXPECT_EQ(none.GetDstDim(5), 5);
    EXPECT_EQ(none.GetFactor(), 0.25);
    EXPECT_EQ(none.GetFactorFor(HLVector(1, 0, 9.0)), 0.25);

    HLObjectPtr<HLTrafo> first(new HLSetDimTypeTrafo(4, kSimpleTrafosTestCMYK), true);
    HLObjectPtr<HLTrafo> second(new HLFactorTrafo(HLVector(1, 0, 3.0)), true);
    {
        HLMergeTrafo t(nullptr, second.GetPtr(), false, 0.5);
        EXPECT_EQ(second->GetRefCount(), 2);
        SimpleTrafosTestExpectValues(t.DoTrafo(HLVector(2, 0, 1.0, 2.0)), {3, 2});
        t.SetFirst(first.GetPtr(), false);
        EXPECT_EQ(t.GetFirst(), first.GetPtr());
        EXPECT_EQ(t.GetSecond(), second.GetPtr());
        EXPECT_EQ(t.GetDstDim(2), 4);
        EXPECT_EQ(t.GetDstType(0), kSimpleTrafosTestCMYK);
        SimpleTrafosTestExpectValues(t.DoTrafo(HLVector(2, 0, 1.0, 2.0)), {1, 2, 0, 0});
        t.SetFactor(0.75);
        EXPECT_EQ(t.GetFactorFor(HLVector()), 0.75);
        t.SetSecond(nullptr, false);
        EXPECT_EQ(second->GetRefCount(), 1);
        EXPECT_EQ(first->GetRefCount(), 2);
    }
    EXPECT_EQ(first->GetRefCount(), 1);
}

TEST(HLChannelOrderTrafo, ScattersOrGathers)
{
    HLChannelOrderTrafo t;
    SimpleTrafosTestExpectValues(t.DoTrafo(HLVector(3, 0, 1.0, 2.0, 3.0)), {1, 2, 3});
    EXPECT_EQ(t.SetChannel(0, 2), 0);
    t.SetChannel(1, 0);
    t.SetChannel(2, 1);
    EXPECT_EQ(t.GetCount(), 3);
    // (a, b, c) with order (2, 0, 1)
    SimpleTrafosTestExpectValues(t.DoTrafo(HLVector(3, kCMY, 1.0, 2.0, 3.0)), {2, 3, 1});
    t.Invert();
    EXPECT_TRUE(t.IsInverted());
    HLVector out = t.DoTrafo(HLVector(3, kCMY, 1.0, 2.0, 3.0));
    SimpleTrafosTestExpectValues(out, {3, 1, 2});
    EXPECT_EQ(out.GetColorType(), kCMY);
    // An order shorter than the vector reorders only the leading channels.
    SimpleTrafosTestExpectValues(t.DoTrafo(HLVector(5, 0, 1, 2, 3, 4)), {3, 1, 2, 4, 0});
    // A vector shorter than the order uses the entries it covers, which must point inside it.
    EXPECT_EQ(SimpleTrafosTestErrorCode([&] { t.DoTrafo(HLVector(2, 0, 1.0, 2.0)); }), IndexError);
    t.SetInverted(false);
    EXPECT_EQ(SimpleTrafosTestErrorCode([&] { t.DoTrafo(HLVector(1, 0, 1.0)); }), IndexError);
    EXPECT_EQ(SimpleTrafosTestErrorCode([&] { t.SetChannel(-1, 0); }), IndexError);
    t.Clear();
    EXPECT_EQ(t.GetCount(), 0);
}

TEST(HLChannelOrderTrafo, GrowsAndTrimsTheOrder)
{
    HLChannelOrderTrafo t;
    t.SetChannel(1, 4);
    ASSERT_EQ(t.GetCount(), 5);
    const int32_t grown[] = {0, 4, 2, 3, 4};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(t.GetChannel(i), grown[i]);
    t.TrimOrder();
    EXPECT_EQ(t.GetCount(), 2);
    t.SetChannel(4, 1);
    t.SetChannel(1, 1);
    t.SetChannel(4, 4);
    t.TrimOrder();
    EXPECT_EQ(t.GetCount(), 0);
}

TEST(HLChannelOrderTrafo, OrderFromText)
{
    struct Case
    {
        const char* text;
        std::vector<int32_t> order;
    };
    const Case cases[] = {
        {"1 0", {1, 0}},
        {"0 1 2", {}},
        {"", {}},
        {"  3\t0 ", {3, 0}},
        {"0 2 1 3", {0, 2, 1}},
    };
    for (const Case& c : cases) {
        HLChannelOrderTrafo t;
        t.SetChannel(6, 0);
        t.SetOrderText(c.text);
        ASSERT_EQ(t.GetCount(), static_cast<int32_t>(c.order.size())) << c.text;
        for (size_t i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(t.GetChannel(static_cast<int32_t>(i)), c.order[i]) << c.text;
    }
    HLChannelOrderTrafo swap;
    swap.SetOrderText("1 0");
    SimpleTrafosTestExpectValues(swap.DoTrafo(HLVector(3, 0, 1.0, 2.0, 3.0)), {2, 1, 3});
}

TEST(HLSimpleTrafos, ChainOfColourVectorsStaysOffTheHeap)
{
    HLMatrix m(4, 3);
    m.SetValues(4, 3, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.3, 0.3, 0.3);
    HLTrafoList chain;
    chain.Append(new HLFactorTrafo(HLVector(3, 0, 0.5, 0.5, 0.5)), true);
    chain.Append(new HLMatrixTrafo(m), true);
    chain.Append(new HLLimitTrafo(HLVector(4, 0), HLVector(4, 0, 1.0, 1.0, 1.0, 1.0)), true);
    HLChannelOrderTrafo* order = new HLChannelOrderTrafo;
    order->SetOrderText("3 2 1 0");
    chain.Append(order, true);
    chain.Append(new HLSetDimTypeTrafo(8, kSimpleTrafosTestCMYK), true);
    HLVector in(3, kCMY, 0.2, 0.4, 0.6);
    HLVector out = chain.DoTrafo(in);  // warms up whatever the first call needs
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t i = 0; i < 100; ++i)
        out = chain.DoTrafo(in);
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    SimpleTrafosTestExpectValues(out, {0.18, 0.3, 0.2, 0.1, 0, 0, 0, 0});
    EXPECT_EQ(out.GetColorType(), kSimpleTrafosTestCMYK);
}

TEST(HLSimpleTrafos, DataSetThroughAChainAllocatesOnlyItsResult)
{
    HLTrafoList chain;
    chain.Append(new HLFactorTrafo(HLVector(4, 0, 0.5, 0.5, 0.5, 0.5)), true);
    chain.Append(new HLLimitTrafo(HLVector(4, 0), HLVector(4, 0, 1.0, 1.0, 1.0, 1.0)), true);
    chain.Append(new HLSetDimTypeTrafo(3, kCMY), true);
    HLMatrix in(4, 1000, kSimpleTrafosTestCMYK);
    for (int32_t i = 0; i < 1000; ++i)
        in.SetCol(i, HLVector(4, kSimpleTrafosTestCMYK, i * 0.001, 0.5, 1.0, 2.0));
    chain.DoTrafoMatrix(in, nullptr);
    gAllocations = 0;
    gCountAllocations = true;
    HLMatrix out = chain.DoTrafoMatrix(in, nullptr);
    gCountAllocations = false;
    EXPECT_LE(gAllocations.load(), 2);  // at most the result's values and their share count
    ASSERT_EQ(out.GetWidth(), 1000);
    EXPECT_EQ(out.GetColorType(), kCMY);
    EXPECT_DOUBLE_EQ(out.Get(0, 999), 0.4995);
    EXPECT_EQ(out.Get(2, 10), 0.5);
}
