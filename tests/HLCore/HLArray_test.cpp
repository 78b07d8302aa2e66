#include "HLCore/HLArray.h"

#include <gtest/gtest.h>

#include <vector>

#include "HLCore/HLString.h"
#include "HLTestSupport.h"

namespace {

template <typename F>
int32_t RaisedLine(F&& f)
{
    try {
        f();
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), IndexError);
        EXPECT_STREQ(e.GetFile(), "Array");
        return e.GetLine();
    }
    return -1;
}

}  // namespace

TEST(HLArray, AppendingGrowsByTheDocumentedSteps)
{
    HLArray<int32_t> a;
    std::vector<int32_t> seen;
    for (int32_t i = 0; i < 20000; ++i) {
        a.Add(i);
        if (seen.empty() || seen.back() != a.GetCapacity())
            seen.push_back(a.GetCapacity());
    }
    std::vector<int32_t> expected = {1, 4, 10, 22, 46, 94, 190, 382, 766, 1534, 3070, 6142, 12286, 22287};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(a.GetCount(), 20000);
    EXPECT_EQ(a.GetAt(19999), 19999);
}

TEST(HLArray, GrowthIncrementAndShrinking)
{
    HLArray<int32_t> a(10);
    a.SetGrowthIncrement(100);
    a.Fill(7);
    a.SetCount(11);
    EXPECT_EQ(a.GetCapacity(), 110);

    a.SetCount(3);
    EXPECT_EQ(a.GetCapacity(), 110);
    a.SetCount(6);
    EXPECT_EQ(a.GetAt(2), 7);
    EXPECT_EQ(a.GetAt(3), 0);
    EXPECT_EQ(a.GetAt(5), 0);

    a.SetCount(-4);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetCapacity(), 0);
}

TEST(HLArray, CopiesShareUntilWritten)
{
    HLArray<int32_t> a;
    for (int32_t i = 0; i < 5; ++i)
        a.Add(i);
    HLArray<int32_t> b(a);
    EXPECT_EQ(a.GetShareCount(), 2);
    b[1] = 100;
    EXPECT_EQ(a.GetAt(1), 1);
    EXPECT_EQ(b.GetAt(1), 100);
    EXPECT_EQ(b.GetCapacity(), b.GetCount());
    EXPECT_EQ(a.GetShareCount(), 1);

    HLArray<HLString> s;
    s.Add("one");
    s.Add("two");
    HLArray<HLString> t;
    t = s;
    t = t;
    t.SetAt(0, "changed");
    EXPECT_EQ(s.GetAt(0), "one");
    EXPECT_EQ(t.GetAt(0), "changed");
    EXPECT_EQ(t.GetAt(1), "two");
}

TEST(HLArray, InsertAndRemove)
{
    HLArray<int32_t> a;
    a.InsertAt(0, 3);
    a.InsertAt(0, 1);
    a.InsertAt(1, 2);
    a.Add(4);
    a.InsertAt(1, a.GetAt(3));  // an element of the array itself
    EXPECT_EQ(HLArrayToString(a), "1 4 2 3 4");
    a.RemoveAt(1);
    EXPECT_EQ(a.IndexOf(3), 2);
    EXPECT_EQ(a.IndexOf(9), -1);

    HLArray<int32_t> drop;
    drop.Add(0);
    drop.Add(2);
    a.RemoveAt(drop);
    EXPECT_EQ(HLArrayToString(a), "2 4");
    a.RemoveLast();
    a.RemoveAt(0);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetCapacity(), 0);
}

TEST(HLArray, IndexErrorsCarryTheirLines)
{
    HLArray<int32_t> empty;
    EXPECT_EQ(RaisedLine([&] { empty.InsertAt(-1, 0); }), 424);
    EXPECT_EQ(RaisedLine([&] { empty.InsertAt(1, 0); }), 432);
    EXPECT_EQ(RaisedLine([&] { empty.RemoveLast(); }), 577);
    EXPECT_EQ(RaisedLine([&] { empty.GetData(); }), 386);
    const HLArray<int32_t>& constEmpty = empty;
    EXPECT_EQ(RaisedLine([&] { constEmpty.First(); }), 396);
    EXPECT_EQ(RaisedLine([&] { empty.Last(); }), 405);
    EXPECT_EQ(RaisedLine([&] { constEmpty.Last(); }), 415);

    HLArray<int32_t> a(2);
    a.Fill(0);
    EXPECT_EQ(RaisedLine([&] { a.InsertAt(3, 0); }), 440);
    EXPECT_EQ(RaisedLine([&] { a.RemoveAt(2); }), 461);
    EXPECT_EQ(RaisedLine([&] { a[2] = 1; }), 348);
    EXPECT_EQ(RaisedLine([&] { a.GetAt(-1); }), 358);
    EXPECT_EQ(RaisedLine([&] { a.GetPtr(5); }), 367);
    HLArray<int32_t> unsorted;
    unsorted.Add(1);
    unsorted.Add(1);
    EXPECT_EQ(RaisedLine([&] { a.RemoveAt(unsorted); }), 508);
    EXPECT_EQ(a.GetCount(), 2);
}

TEST(HLArray, TextForms)
{
    HLArray<double> d;
    d.Add(0.5);
    d.Add(-2);
    EXPECT_EQ(HLArrayToString(d), "0.500000 -2.000000");
    EXPECT_EQ(HLArrayToString(d, "%.1f"), "0.5 -2.0");
    EXPECT_EQ(HLArrayToString(HLArray<int32_t>()), "");
}
