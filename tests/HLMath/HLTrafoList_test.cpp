/*
 * Checks a transform list that applies its members in sequence, from building it and counting
 * references to converting runs of pixels. RotateTrafo supplies members whose result depends on
 * channel order and records the length of each pixel run, so a test can see both the values and
 * how the list split the work. Convert8 turns interleaved bytes into one pointer and one step per
 * channel and sends them through the 8-bit path. Where converted values are compared pixel by
 * pixel, DoTrafo on the same list gives the reference.
 */
#include "HLMath/HLTrafoList.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "HLCore/HLError.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLSimpleTrafos.h"

namespace {

// Returns the code of a raised HLError, or 0 when f returns normally. Other exception types pass
// through and fail the test.
int32_t TrafoListTestErrorCode(const std::function<void()>& f)
{
    try {
        f();
    } catch (const HLError& e) {
        return e.GetCode();
    }
    return 0;
}

// n inputs to m outputs: output c = input (c + 1) mod n + c. It writes output channel c before
// it reads input channel c + 1, so it gives wrong values when its output is its own input.
class RotateTrafo : public HLTrafo
{
public:
    // An info1 of -1 leaves the channel info as the base class set it, which also reads as -1.
    RotateTrafo(int32_t n, int32_t m, int32_t info1 = -1) : n_(n), m_(m)
    {
        if (info1 != -1)
            SetChannelInfo(1, info1);
    }
    int32_t GetSrcDim() const override { return n_; }
    int32_t GetDstDim(int32_t) const override { return m_; }
    // Reports the number of outputs as the colour type, so the type a list returns shows which
    // member it came from.
    HLColorType GetDstType(HLColorType) const override { return static_cast<HLColorType>(m_); }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(m_, static_cast<HLColorType>(m_));
        for (int32_t c = 0; c < m_; ++c)
            out[c] = in.At((c + 1) % n_) + c;
        return out;
    }
    bool CanConvertPixels8() const override { return true; }
    bool CanConvertPixels16() const override { return pixels16; }
    // Steps count elements and are given per channel: pixel k of channel c lies at k *
    // outSteps[c].
    void ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out, const int32_t* inSteps,
                        const int32_t* outSteps, HLProgress*) override
    {
        // Nine calls of one pixel and one call of nine pixels give the same output; this record
        // tells them apart.
        runs.push_back(count);
        for (int32_t k = 0; k < count; ++k)
            for (int32_t c = 0; c < m_; ++c) {
                // With 3 inputs and 5 outputs, outputs 0 to 4 read inputs 1, 2, 0, 1, 2.
                const int32_t from = (c + 1) % n_;
                out[c][k * outSteps[c]] = static_cast<uint8_t>(in[from][k * inSteps[from]] + c);
            }
    }
    void ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out, const int32_t* inSteps,
                         const int32_t* outSteps, HLProgress*) override
    {
        runs.push_back(count);
        for (int32_t k = 0; k < count; ++k)
            for (int32_t c = 0; c < m_; ++c) {
                const int32_t from = (c + 1) % n_;
                out[c][k * outSteps[c]] = static_cast<uint16_t>(in[from][k * inSteps[from]] + c);
            }
    }
    // Tests change this to see whether a list asks its member again.
    bool pixels16 = true;
    std::vector<int32_t> runs;

private:
    int32_t n_, m_;
};

// Takes over the reference that new created, so a fresh object counts 1 and anything above that
// was added by a list.
template <typename T>
HLObjectPtr<T> TrafoListTestMake(T* t)
{
    return HLObjectPtr<T>(t, true);
}

// Converts count interleaved pixels of the list's source dimension through the 8-bit path.
std::vector<uint8_t> Convert8(HLTrafoList& list, const std::vector<uint8_t>& in, int32_t count)
{
    // Both dimensions must be at most 64 to fit the arrays below, and in must hold count * s
    // bytes.
    const int32_t s = list.GetSrcDim(), d = list.GetDstDim(s);
    std::vector<uint8_t> out(static_cast<size_t>(count * d), 0);
    const uint8_t* ip[64];
    uint8_t* op[64];
    int32_t is[64], os[64];
    for (int32_t c = 0; c < s; ++c) {
        // Channel c starts c bytes into the first pixel and advances by a whole pixel: with three
        // channels, channel 1 reads bytes 1, 4, 7.
        ip[c] = in.data() + c;
        is[c] = s;
    }
    for (int32_t c = 0; c < d; ++c) {
        op[c] = out.data() + c;
        os[c] = d;
    }
    list.ConvertPixels8(count, ip, op, is, os, nullptr);
    return out;
}

}  // namespace

TEST(HLTrafoList, EmptyListIsTheIdentity)
{
    HLTrafoList list;
    EXPECT_STREQ(list.GetClassName(), "HLTrafoList");
    EXPECT_EQ(list.DynamicCast("HLTrafo"), &list);
    HLVector v(3, 7, 1.0, 2.0, 3.0);
    EXPECT_EQ(list.DoTrafo(v), v);
    EXPECT_EQ(list.GetSrcDim(), 0);
    EXPECT_EQ(list.GetDstDim(5), 5);
    EXPECT_EQ(list.GetSrcType(), 0u);
    EXPECT_EQ(list.GetDstType(9), 9u);
    // A plain HLTrafo reads -1 here; a list without members gives 1.
    EXPECT_EQ(list.GetChannelInfo(1), 1);
    EXPECT_TRUE(list.CanConvertPixels8());
    EXPECT_FALSE(list.CanConvertPixels16());
    HLMatrix m(2, 3, 4);
    m.Fill(0.5);
    EXPECT_TRUE(MatrixEqual(list.DoTrafoMatrix(m, nullptr), m));
    // Removing from or reading an empty list has to raise rather than return null.
    EXPECT_EQ(TrafoListTestErrorCode([&] { list.RemoveFirst(); }), IndexError);
    EXPECT_EQ(TrafoListTestErrorCode([&] { list.RemoveLast(); }), IndexError);
    EXPECT_EQ(TrafoListTestErrorCode([&] { list.GetFirst(); }), IndexError);
    EXPECT_EQ(TrafoListTestErrorCode([&] { list.Get(0); }), IndexError);
}

TEST(HLTrafoList, AppliesMembersInOrder)
{
    auto a = TrafoListTestMake(new RotateTrafo(4, 3));
    auto b = TrafoListTestMake(new RotateTrafo(3, 1));
    HLTrafoList list(a.GetPtr(), b.GetPtr());
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_EQ(list.GetSrcDim(), 4);
    EXPECT_EQ(list.GetDstDim(4), 1);
    // The last member has one output and so reports type 1, whatever type is passed in.
    EXPECT_EQ(list.GetDstType(0), 1u);
    // (1, 2, 3, 4) -> (2, 4, 6) -> (4)
    HLVector out = list.DoTrafo(HLVector(4, 0, 1, 2, 3, 4));
    EXPECT_EQ(out, HLVector(1, 0, 4.0));
    HLMatrix m(4, 3);
    for (int32_t c = 0; c < 3; ++c)
        m.SetCol(c, HLVector(4, 0, 1, 2, 3, 4));
    HLMatrix r = list.DoTrafoMatrix(m, nullptr);
    ASSERT_EQ(r.GetHeight(), 1);
    EXPECT_EQ(r.Get(0, 2), 4.0);
}

TEST(HLTrafoList, BuildingAndRemovingMembersKeepsReferenceCounts)
{
    auto a = TrafoListTestMake(new HLTrafo), b = TrafoListTestMake(new HLTrafo), c = TrafoListTestMake(new HLTrafo);
    {
        HLTrafoList list;
        list.Append(nullptr, false);
        EXPECT_EQ(list.GetCount(), 0);
        list.Append(a.GetPtr(), false);
        list.Prepend(b.GetPtr(), false);
        list.Append(a.GetPtr(), false);
        // The list is now b, a, a. A member that occurs twice is counted twice, so a has 1 + 2
        // references.
        EXPECT_EQ(a->GetRefCount(), 3);
        EXPECT_EQ(list.GetFirst(), b.GetPtr());
        EXPECT_EQ(list.GetLast(), a.GetPtr());
        list.Set(1, c.GetPtr(), false);
        EXPECT_EQ(a->GetRefCount(), 2);
        EXPECT_EQ(list.Get(1), c.GetPtr());
        // A null replacement is ignored and c stays at index 1.
        list.Set(1, nullptr, false);
        EXPECT_EQ(list.Get(1), c.GetPtr());
        // The list has three members, so index 3 is one past the end; Set does not extend the
        // list.
        EXPECT_EQ(TrafoListTestErrorCode([&] { list.Set(3, a.GetPtr(), false); }), IndexError);
        // The list goes from b, c, a to c, a and then to c alone; each removal gives back one
        // reference.
        list.RemoveFirst();
        EXPECT_EQ(b->GetRefCount(), 1);
        list.RemoveLast();
        EXPECT_EQ(a->GetRefCount(), 1);
        EXPECT_EQ(list.GetCount(), 1);
        list.Append(a.GetPtr(), false);
        list.Clear();
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(c->GetRefCount(), 1);
        HLTrafo* adopted = new HLTrafo;
        // The count is now 2. Appending with true takes over one of these references, so it stays
        // 2 instead of rising to 3, and the Release at the end of the block returns the other.
        adopted->AddRef();
        list.Append(adopted, true);
        EXPECT_EQ(adopted->GetRefCount(), 2);
        // The null entry is skipped, so three pointers give two members.
        HLTrafo* array[] = {a.GetPtr(), nullptr, b.GetPtr()};
        HLTrafoList fromArray(3, array, false);
        EXPECT_EQ(fromArray.GetCount(), 2);
        adopted->Release();
    }
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(b->GetRefCount(), 1);
}

TEST(HLTrafoList, ChannelInfoCombinesMembers)
{
    struct Case
    {
        std::vector<int32_t> members;
        int32_t expected;
    };
    // The first member whose value is not 1 decides: 1, 0, -1 gives 0, while 1, -1, 0 gives -1.
    // Only when each member has 1 is the result 1.
    for (const Case& c : {Case{{1, 0, -1}, 0}, Case{{1, -1, 0}, -1}, Case{{1, 1}, 1}, Case{{-1}, -1}}) {
        HLTrafoList list;
        for (int32_t info : c.members)
            list.Append(new RotateTrafo(1, 1, info), true);
        EXPECT_EQ(list.GetChannelInfo(1), c.expected);
        // The qualified call bypasses an override in HLTrafoList, so the combined value must show
        // through the base implementation too.
        EXPECT_EQ(list.HLTrafo::GetChannelInfo(1), c.expected);
    }
    HLTrafoList list;
    auto member = TrafoListTestMake(new RotateTrafo(1, 1));
    // The member holds 0 in all six places, yet the list answers -1 for indices 2 and 0 and passes
    // the 0 on for index 5.
    member->SetChannelInfo(-1, 0);
    list.Append(member.GetPtr(), false);
    EXPECT_EQ(list.GetChannelInfo(2), -1);
    EXPECT_EQ(list.GetChannelInfo(0), -1);
    EXPECT_EQ(list.GetChannelInfo(5), 0);
}

TEST(HLTrafoList, AppendListFlattensNestedLists)
{
    auto a = TrafoListTestMake(new HLTrafo), b = TrafoListTestMake(new HLTrafo), d = TrafoListTestMake(new HLTrafo);
    auto c = TrafoListTestMake<HLTrafo>(new HLFactorTrafo(HLVector(1, 0, 2.0)));
    auto inner = TrafoListTestMake(new HLTrafoList(c.GetPtr()));
    auto middle = TrafoListTestMake(new HLTrafoList(b.GetPtr(), inner.GetPtr()));
    // The nesting is a, (b, (c)), d, three levels deep.
    HLTrafoList outer(a.GetPtr(), middle.GetPtr(), d.GetPtr());

    HLTrafoList flat;
    // With true, nested lists are opened at each level and their members keep their order; with
    // false, as below, middle stays one member.
    flat.AppendList(&outer, true);
    ASSERT_EQ(flat.GetCount(), 4);
    EXPECT_EQ(flat.Get(0), a.GetPtr());
    EXPECT_EQ(flat.Get(1), b.GetPtr());
    EXPECT_EQ(flat.Get(2), c.GetPtr());
    EXPECT_EQ(flat.Get(3), d.GetPtr());

    HLTrafoList nested;
    nested.AppendList(&outer, false);
    ASSERT_EQ(nested.GetCount(), 3);
    EXPECT_EQ(nested.Get(1), middle.GetPtr());
    nested.AppendList(nullptr, true);
    // Appending a list to itself must fix the number of members before it grows: 3 + 3 = 6.
    nested.AppendList(&nested, false);
    EXPECT_EQ(nested.GetCount(), 6);

    EXPECT_EQ(FindTrafoByClass(&outer, "HLFactorTrafo"), nullptr);  // reports "HLTrafo"
    // The search tests the object it is given before that object's members.
    EXPECT_EQ(FindTrafoByClass(&outer, "HLTrafoList"), &outer);
    EXPECT_EQ(FindTrafoByClass(middle.GetPtr(), "HLTrafo"), middle.GetPtr());
    EXPECT_EQ(FindTrafoByClass(&outer, "HLRefTrafo"), nullptr);
    EXPECT_EQ(FindTrafoByClass(nullptr, "HLTrafo"), nullptr);
    EXPECT_EQ(FindTrafoByClass(&outer, nullptr), nullptr);
}

TEST(HLTrafoList, FindTrafoByClassSearchesDepthFirst)
{
    auto a = TrafoListTestMake(new HLTrafo);
    auto r = TrafoListTestMake(new HLRefTrafo);
    auto u = TrafoListTestMake(new HLUseRefTrafo);
    auto inner = TrafoListTestMake(new HLTrafoList(a.GetPtr(), u.GetPtr()));
    HLTrafoList list(inner.GetPtr(), r.GetPtr());
    EXPECT_EQ(FindTrafoByClass(&list, "HLUseRefTrafo"), u.GetPtr());
    // The proxy answers to its base's name too and comes first depth-first.
    EXPECT_EQ(FindTrafoByClass(&list, "HLRefTrafo"), u.GetPtr());
    EXPECT_EQ(FindTrafoByClass(&list, "HLSetRefVectorTrafo"), nullptr);
}

TEST(HLTrafoList, ShortAndLongPixelRunsGiveTheSameOutput)
{
    // Members that widen and narrow the pixel: 3 -> 5 -> 2 -> 4.
    HLTrafoList list;
    list.Append(new RotateTrafo(3, 5), true);
    list.Append(new RotateTrafo(5, 2), true);
    list.Append(new RotateTrafo(2, 4), true);
    EXPECT_TRUE(list.CanConvertPixels8());
    // Each member alone can convert 16-bit pixels, but a list of several answers no.
    EXPECT_FALSE(list.CanConvertPixels16());
    std::vector<uint8_t> in(30);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<uint8_t>(i * 3);
    // Ten and nine pixels lie on the two sides of the length at which the list changes its way of
    // working.
    std::vector<uint8_t> ten = Convert8(list, in, 10);
    std::vector<uint8_t> nine = Convert8(list, in, 9);
    ASSERT_EQ(ten.size(), 40u);
    for (int32_t k = 0; k < 10; ++k) {
        // The first pixel (0, 3, 6) becomes (3, 7, 2, 6, 10), then (7, 3), then (3, 8, 5, 10). No
        // value exceeds 95, so the casts to bytes lose nothing.
        HLVector v(3, 0, in[k * 3], in[k * 3 + 1], in[k * 3 + 2]);
        HLVector expected = list.DoTrafo(v);
        for (int32_t c = 0; c < 4; ++c) {
            EXPECT_EQ(ten[k * 4 + c], static_cast<uint8_t>(expected.At(c))) << k << " " << c;
            if (k < 9) {
                EXPECT_EQ(nine[k * 4 + c], ten[k * 4 + c]) << k << " " << c;
            }
        }
    }
}

TEST(HLTrafoList, PixelRunsGoStageByStageFromTenPixels)
{
    auto a = TrafoListTestMake(new RotateTrafo(2, 2)), b = TrafoListTestMake(new RotateTrafo(2, 2));
    HLTrafoList list(a.GetPtr(), b.GetPtr());
    std::vector<uint8_t> in(40, 1);
    Convert8(list, in, 9);
    // Below ten pixels each pixel passes through the whole list by itself, so a sees nine runs of
    // 1.
    EXPECT_EQ(a->runs, std::vector<int32_t>(9, 1));
    a->runs.clear();
    Convert8(list, in, 20);
    EXPECT_EQ(a->runs, std::vector<int32_t>{20});
    // Only a's record was cleared, so b still shows the nine single pixels before the run of 20.
    EXPECT_EQ(b->runs, (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 20}));

    // A single member gets the call as it stands, 16-bit included.
    HLTrafoList single(a.GetPtr());
    EXPECT_TRUE(single.CanConvertPixels16());
    const uint16_t words[4] = {5, 9, 3, 4};
    uint16_t out[4] = {};
    // Pixel (5, 9) becomes (9, 5 + 1) and pixel (3, 4) becomes (4, 3 + 1).
    single.ConvertImage16(2, 1, words, out, 0, 0, nullptr);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(out[1], 6);
    EXPECT_EQ(out[3], 4);
    // The list has to ask its member on each call, since the answer changes after the list was
    // built.
    a->pixels16 = false;
    EXPECT_FALSE(single.CanConvertPixels16());
}

TEST(HLTrafoList, PixelRuns16ThroughSeveralMembers)
{
    HLTrafoList list;
    list.Append(new RotateTrafo(3, 3), true);
    list.Append(new RotateTrafo(3, 3), true);
    list.Append(new RotateTrafo(3, 3), true);
    // One count below ten and one above cover both ways of working. The first pixel (0, 1, 2)
    // becomes (1, 3, 2), then (3, 3, 3), then (3, 4, 5).
    for (int32_t count : {4, 12}) {
        std::vector<uint16_t> in(3 * count), out(3 * count);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<uint16_t>(i);
        const uint16_t* ip[3] = {in.data(), in.data() + 1, in.data() + 2};
        uint16_t* op[3] = {out.data(), out.data() + 1, out.data() + 2};
        const int32_t steps[3] = {3, 3, 3};
        list.ConvertPixels16(count, ip, op, steps, steps, nullptr);
        for (int32_t k = 0; k < count; ++k) {
            HLVector expected = list.DoTrafo(HLVector(3, 0, in[k * 3], in[k * 3 + 1], in[k * 3 + 2]));
            for (int32_t c = 0; c < 3; ++c)
                EXPECT_EQ(out[k * 3 + c], expected.At(c)) << count << " " << k << " " << c;
        }
    }
}

TEST(HLTrafoList, PixelRunsWithMoreThan64IntermediateChannelsRaise)
{
    HLTrafoList list;
    // Source and final dimension are 3, so the 70 channels occur only between members and
    // Convert8's own arrays suffice.
    list.Append(new RotateTrafo(3, 70), true);
    list.Append(new RotateTrafo(70, 3), true);
    list.Append(new RotateTrafo(3, 3), true);
    std::vector<uint8_t> in(30);
    EXPECT_EQ(TrafoListTestErrorCode([&] { Convert8(list, in, 9); }), BufferTooSmall);
    EXPECT_EQ(TrafoListTestErrorCode([&] { Convert8(list, in, 10); }), BufferTooSmall);
}
