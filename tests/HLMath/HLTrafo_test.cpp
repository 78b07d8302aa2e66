/*
 * Checks the base transform and the transforms that refer to another one. The data tests follow
 * DoTrafoMatrix as it feeds columns to DoTrafo, and the image tests follow ConvertImage8 and
 * ConvertImage16 as they cut an image into runs for ConvertPixels8 and ConvertPixels16. Small
 * transforms count calls or record run lengths, so the tests check how the work was divided as
 * well as the values. The reference tests cover who owns the referenced transform and which
 * questions are forwarded to it.
 */
#include "HLMath/HLTrafo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLMath/HLMatrix.h"
#include "HLIO/HLProgress.h"

namespace {

constexpr HLColorType kTrafoTestCMYK = 0x434D594B;  // "CMYK"
constexpr HLColorType kTrafoTestLab = 0x4C616220;   // "Lab "

// A result of 0 means that f raised no HLError; any other exception type passes through.
int32_t TrafoTestErrorCode(const std::function<void()>& f)
{
    try {
        f();
    } catch (const HLError& e) {
        return e.GetCode();
    }
    return 0;
}

// Adds 1 to every value and counts its calls.
class CountingTrafo : public HLTrafo
{
public:
    // Starts from a copy of the input, so dimension and colour type carry over to the output.
    HLVector DoTrafo(const HLVector& in) override
    {
        ++calls;
        HLVector out(in);
        out.AddScalar(1.0);
        return out;
    }
    int32_t calls = 0;
};

// CMYK to Lab stand-in: (c, m, y, k) -> (c + k, m + k, y + k).
class FourToThreeTrafo : public HLTrafo
{
public:
    int32_t GetSrcDim() const override { return 4; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLColorType GetSrcType() const override { return kTrafoTestCMYK; }
    HLColorType GetDstType(HLColorType) const override { return kTrafoTestLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        return HLVector(3, kTrafoTestLab, in.At(0) + in.At(3), in.At(1) + in.At(3), in.At(2) + in.At(3));
    }
};

// Inverts bytes of any channel count and records every pixel-run call.
class InvertPixelsTrafo : public HLTrafo
{
public:
    // Negative outputs mean as many outputs as channels. With more outputs than channels the
    // inputs repeat: with 3 channels, output 3 reads input 0 again.
    explicit InvertPixelsTrafo(int32_t channels, int32_t outputs = -1)
        : channels_(channels), outputs_(outputs < 0 ? channels : outputs)
    {
    }
    int32_t GetSrcDim() const override { return channels_; }
    int32_t GetDstDim(int32_t) const override { return outputs_; }
    bool CanConvertPixels8() const override { return true; }
    bool CanConvertPixels16() const override { return true; }
    // When inputs and outputs are equal in number, output c depends on input c alone, so
    // converting a buffer into itself gives right values.
    void ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out, const int32_t* inSteps,
                        const int32_t* outSteps, HLProgress*) override
    {
        runs.push_back(count);
        for (int32_t k = 0; k < count; ++k)
            for (int32_t c = 0; c < outputs_; ++c)
                out[c][k * outSteps[c]] = static_cast<uint8_t>(255 - in[c % channels_][k * inSteps[c % channels_]]);
    }
    void ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out, const int32_t* inSteps,
                         const int32_t* outSteps, HLProgress*) override
    {
        runs.push_back(count);
        for (int32_t k = 0; k < count; ++k)
            for (int32_t c = 0; c < outputs_; ++c)
                out[c][k * outSteps[c]] =
                    static_cast<uint16_t>(65535 - in[c % channels_][k * inSteps[c % channels_]]);
    }
    std::vector<int32_t> runs;

private:
    int32_t channels_;
    int32_t outputs_;
};

class TrafoTestRecordingProgress : public HLProgress
{
public:
    // Keeps the fractions in the order they arrive, so tests can look at the first, the last and
    // the gaps between them.
    void SetProgress(double fraction) override { reports.push_back(fraction); }
    std::vector<double> reports;
};

// The first column sets the height, so the columns must share one dimension. The matrix is typed
// CMYK whatever the types of the columns; without columns it is 0 by 0.
HLMatrix TrafoTestColumns(const std::vector<HLVector>& columns)
{
    HLMatrix m(columns.empty() ? 0 : columns[0].GetDim(), static_cast<int32_t>(columns.size()), kTrafoTestCMYK);
    for (size_t i = 0; i < columns.size(); ++i)
        m.SetCol(static_cast<int32_t>(i), columns[i]);
    return m;
}

}  // namespace

TEST(HLTrafo, RootIsTheIdentityOfAnyDimensionAndType)
{
    HLTrafo t;
    EXPECT_STREQ(t.GetClassName(), "HLTrafo");
    EXPECT_EQ(t.DynamicCast("HLTrafo"), &t);
    EXPECT_EQ(t.DynamicCast("HLObject"), &t);
    EXPECT_EQ(t.DynamicCast("HLRefTrafo"), nullptr);
    EXPECT_EQ(t.QueryFlag(), 1);
    // The root has no dimension of its own and reports 0, while the destination questions return
    // what they are asked with.
    EXPECT_EQ(t.GetSrcDim(), 0);
    EXPECT_EQ(t.GetDstDim(7), 7);
    EXPECT_EQ(t.GetSrcType(), 0u);
    EXPECT_EQ(t.GetDstType(kTrafoTestLab), kTrafoTestLab);
    HLVector v(3, kTrafoTestLab, 50.0, -10.0, 20.0);
    HLVector out = t.DoTrafo(v);
    EXPECT_EQ(out, v);
    EXPECT_EQ(out.GetColorType(), kTrafoTestLab);
    EXPECT_EQ(t.GetRefCount(), 1);
}

TEST(HLTrafo, ChannelInfoHoldsSixValues)
{
    HLTrafo t;
    // The valid indices are 0 to 5. Reading outside them gives -1 without raising.
    for (int32_t i = -2; i <= 6; ++i)
        EXPECT_EQ(t.GetChannelInfo(i), -1) << i;
    // Index -1 sets all six values at once when writing, though reading it gives -1.
    t.SetChannelInfo(-1, 0);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(t.GetChannelInfo(i), 0);
    EXPECT_EQ(t.GetChannelInfo(6), -1);
    // Writes to 7 and -2 are ignored; the loop below shows that no neighbouring value changed.
    t.SetChannelInfo(7, 1);
    t.SetChannelInfo(-2, 1);
    t.SetChannelInfo(2, 17);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(t.GetChannelInfo(i), i == 2 ? 17 : 0);
}

TEST(HLTrafo, DataSetSkipsColumnsEqualToThePreviousOne)
{
    const HLVector a(4, kTrafoTestCMYK, 1, 2, 3, 4), b(4, kTrafoTestCMYK, 4, 3, 2, 1);
    struct Case
    {
        std::vector<HLVector> columns;
        int32_t calls;
    };
    // Only the column directly before counts: a, b, a needs three calls although a was already
    // converted.
    const Case cases[] = {
        {std::vector<HLVector>(1000, a), 1},
        {{a, b, a}, 3},
        {{a, a, b, b, b, a}, 3},
    };
    for (const Case& c : cases) {
        CountingTrafo t;
        HLMatrix in = TrafoTestColumns(c.columns);
        HLMatrix out = t.DoTrafoMatrix(in, nullptr);
        EXPECT_EQ(t.calls, c.calls);
        ASSERT_EQ(out.GetWidth(), in.GetWidth());
        ASSERT_EQ(out.GetHeight(), 4);
        EXPECT_EQ(out.GetColorType(), kTrafoTestCMYK);
        // Skipped columns must still receive the copied result, so each column is checked.
        for (int32_t i = 0; i < in.GetWidth(); ++i)
            for (int32_t r = 0; r < 4; ++r)
                EXPECT_EQ(out.Get(r, i), in.Get(r, i) + 1.0);
    }
}

TEST(HLTrafo, DataSetIsEqualityOfBitsNotOfValues)
{
    // -0 and 0 compare equal as numbers but are different inputs.
    CountingTrafo t;
    HLMatrix in = TrafoTestColumns({HLVector(1, 0, 0.0), HLVector(1, 0, -0.0)});
    t.DoTrafoMatrix(in, nullptr);
    EXPECT_EQ(t.calls, 2);
}

// Column (1, 2, 3, 10) becomes (11, 12, 13) and (0, 0, 0, 1) becomes (1, 1, 1), which gives the
// two values read below.
TEST(HLTrafo, DataSetOfAnotherDimensionAndItsProgress)
{
    FourToThreeTrafo t;
    TrafoTestRecordingProgress progress;
    HLMatrix out = t.DoTrafoMatrix(TrafoTestColumns({HLVector(4, kTrafoTestCMYK, 1, 2, 3, 10), HLVector(4, kTrafoTestCMYK, 0, 0, 0, 1)}),
                                   &progress);
    ASSERT_EQ(out.GetHeight(), 3);
    ASSERT_EQ(out.GetWidth(), 2);
    EXPECT_EQ(out.GetColorType(), kTrafoTestLab);
    EXPECT_EQ(out.Get(2, 0), 13.0);
    EXPECT_EQ(out.Get(0, 1), 1.0);
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_EQ(progress.reports.back(), 1.0);

    TrafoTestRecordingProgress empty;
    // Without columns no output vector exists to take a type from, so the type has to come from
    // GetDstType. Progress still ends with a single 1.0.
    HLMatrix none = t.DoTrafoMatrix(HLMatrix(4, 0, kTrafoTestCMYK), &empty);
    EXPECT_EQ(none.GetWidth(), 0);
    EXPECT_EQ(none.GetColorType(), kTrafoTestLab);
    EXPECT_EQ(empty.reports, std::vector<double>{1.0});
    EXPECT_EQ(t.DoTrafoMatrix(HLMatrix(), nullptr).GetWidth(), 0);
}

TEST(HLTrafo, DataSetRaisesWhenOutputsChangeDimension)
{
    class Growing : public HLTrafo
    {
    public:
        // The first output has one value and the second two, so the second does not fit the matrix
        // sized by the first.
        HLVector DoTrafo(const HLVector& in) override { return HLVector(++n, 0); }
        int32_t n = 0;
    } t;
    // The two inputs have to differ, otherwise the second column would be skipped and nothing
    // would raise.
    EXPECT_EQ(TrafoTestErrorCode([&] { t.DoTrafoMatrix(TrafoTestColumns({HLVector(1, 0, 1.0), HLVector(1, 0, 2.0)}), nullptr); }),
              IndexError);
}

TEST(HLTrafo, DataSetCopiesInputsThatATransformKeeps)
{
    // A transform may keep the vector it is given (a reference vector); the next column must not
    // change the kept one, also for spectra that do not fit inside the vector.
    class Keeper : public HLTrafo
    {
    public:
        HLVector DoTrafo(const HLVector& in) override
        {
            // Stores a vector that may share its values with the caller's column buffer; the test
            // compares it after the whole matrix is done.
            kept.push_back(in);
            return in;
        }
        std::vector<HLVector> kept;
    } t;
    HLVector a(36), b(36);
    a.Fill(1.0);
    b.Fill(2.0);
    t.DoTrafoMatrix(TrafoTestColumns({a, b}), nullptr);
    ASSERT_EQ(t.kept.size(), 2u);
    EXPECT_EQ(t.kept[0], a);
    EXPECT_EQ(t.kept[1], b);
}

TEST(HLTrafo, DataInterfacesGoThroughDoTrafo)
{
    CountingTrafo t;
    HLVector out;
    t.DoTrafoData(HLVector(2, kTrafoTestLab, 1.0, 2.0), out);
    // Equality of vectors ignores the colour type: the expected one has type 0 and the result Lab,
    // so the type gets its own check.
    EXPECT_EQ(out, HLVector(2, 0, 2.0, 3.0));
    EXPECT_EQ(out.GetColorType(), kTrafoTestLab);

    HLMatrix m;
    TrafoTestRecordingProgress progress;
    t.DoTrafoMatrixData(TrafoTestColumns({HLVector(4, kTrafoTestCMYK, 1, 1, 1, 1)}), m, &progress);
    EXPECT_EQ(m.GetWidth(), 1);
    EXPECT_EQ(m.Get(3, 0), 2.0);
    // DoTrafoMatrixData does not report to the progress object it is given, unlike DoTrafoMatrix,
    // which ends with 1.0.
    EXPECT_TRUE(progress.reports.empty());
}

TEST(HLTrafo, SaveWritesTheClassNameAndLoadNeedsNothing)
{
    HLDataBase db;
    HLTrafo t;
    t.Save(db);
    // The saved type is the name of the object's own class, so the derived transform below writes
    // a different one.
    EXPECT_EQ(db.GetString("Type"), HLString("HLTrafo"));
    HLRefTrafo r;
    r.Save(db);
    EXPECT_EQ(db.GetString("Type"), HLString("HLRefTrafo"));
    HLDataBase empty;
    EXPECT_EQ(TrafoTestErrorCode([&] { t.Load(empty); }), 0);
}

TEST(HLTrafo, PixelPathsOfTheRootRaise)
{
    HLTrafo t;
    EXPECT_FALSE(t.CanConvertPixels8());
    EXPECT_FALSE(t.CanConvertPixels16());
    uint8_t bytes[12] = {};
    uint16_t words[12] = {};
    EXPECT_EQ(TrafoTestErrorCode([&] { t.ConvertImage8(2, 2, bytes, bytes, 0, 0, nullptr); }), UndefProc);
    EXPECT_EQ(TrafoTestErrorCode([&] { t.ConvertImage16(2, 2, words, words, 0, 0, nullptr); }), UndefProc);
    // The root has to raise before it touches the pointers, which are all null here.
    EXPECT_EQ(TrafoTestErrorCode([&] { t.ConvertPixels8(1, nullptr, nullptr, nullptr, nullptr, nullptr); }), UndefProc);
    EXPECT_EQ(TrafoTestErrorCode([&] { t.ConvertPixels16(1, nullptr, nullptr, nullptr, nullptr, nullptr); }), UndefProc);
}

TEST(HLTrafo, ImagesOfMoreThan64ChannelsRaise)
{
    // One transform exceeds 64 on the output side and the other on the input side, so both
    // dimensions must be checked.
    InvertPixelsTrafo wideOut(3, 65);
    InvertPixelsTrafo wideIn(65, 3);
    // Four elements are far fewer than 65 channels need, so the error has to come before any pixel
    // is read or written.
    uint8_t bytes[4] = {};
    uint16_t words[4] = {};
    for (InvertPixelsTrafo* t : {&wideOut, &wideIn}) {
        EXPECT_EQ(TrafoTestErrorCode([&] { t->ConvertImage8(1, 1, bytes, bytes, 0, 0, nullptr); }), BufferTooSmall);
        EXPECT_EQ(TrafoTestErrorCode([&] { t->ConvertImage16(1, 1, words, words, 0, 0, nullptr); }), BufferTooSmall);
        // The 16-bit walk checks the channels before it looks at the size.
        EXPECT_EQ(TrafoTestErrorCode([&] { t->ConvertImage16(0, 0, words, words, 0, 0, nullptr); }), BufferTooSmall);
        // The 8-bit walk returns on an empty image before it checks the channels, so the same
        // transforms raise nothing here.
        EXPECT_EQ(TrafoTestErrorCode([&] { t->ConvertImage8(0, 0, bytes, bytes, 0, 0, nullptr); }), 0);
    }
}

TEST(HLTrafo, ImageWalkConvertsEveryPixelOnceAndLeavesExtraBytes)
{
    struct Case
    {
        int32_t width, height;
        size_t runs;  // 0: at least width (strip walk)
    };
    // An image with a side of 19 or less goes through as one run; 37 by 55 and 100 by 100 are cut
    // into strips.
    const Case cases[] = {{19, 100, 1}, {100, 19, 1}, {1, 1, 1}, {100, 100, 0}, {37, 55, 0}};
    for (const Case& c : cases) {
        InvertPixelsTrafo t(3);
        const int32_t n = c.width * c.height;
        // RGB plus one extra byte in, RGB plus two extra bytes out; runs of equal pixels in both
        // directions make the walk switch.
        std::vector<uint8_t> in(static_cast<size_t>(n) * 4), out(static_cast<size_t>(n) * 5, 0xAA);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t x = i % c.width, y = i / c.width;
            // The left half repeats along rows, the right half along columns for three rows at a
            // time. In the 100 by 100 image, x = 10, y = 4 gives 4, and x = 60, y = 4 gives 420 +
            // 1 = 421, which wraps to 165.
            const uint8_t value = static_cast<uint8_t>(x < c.width / 2 ? y : x * 7 + y / 3);
            in[i * 4] = value;
            in[i * 4 + 1] = static_cast<uint8_t>(value + 1);
            in[i * 4 + 2] = static_cast<uint8_t>(value + 2);
            in[i * 4 + 3] = 0x55;
        }
        t.ConvertImage8(c.width, c.height, in.data(), out.data(), 1, 2, nullptr);
        for (int32_t i = 0; i < n; ++i) {
            for (int32_t ch = 0; ch < 3; ++ch)
                ASSERT_EQ(out[i * 5 + ch], 255 - in[i * 4 + ch]) << c.width << "x" << c.height << " pixel " << i;
            ASSERT_EQ(out[i * 5 + 3], 0xAA);
            ASSERT_EQ(out[i * 5 + 4], 0xAA);
        }
        size_t total = 0;
        for (int32_t r : t.runs)
            total += static_cast<size_t>(r);
        // Correct values alone would also allow pixels converted twice. A total of n rules that
        // out.
        EXPECT_EQ(total, static_cast<size_t>(n));
        if (c.runs)
            EXPECT_EQ(t.runs, std::vector<int32_t>{n});
        else
            EXPECT_GE(t.runs.size(), static_cast<size_t>(std::min(c.width, c.height)));
    }
}

TEST(HLTrafo, ImageWalk16ConvertsEveryPixelOnce)
{
    struct Case
    {
        int32_t width, height;
        bool oneRun;
    };
    // Here 19 by 30 is already cut into several runs, though the 8-bit walk takes a side of 19 in
    // one run.
    for (const Case& c : {Case{1, 50, true}, Case{50, 1, true}, Case{19, 30, false}, Case{120, 130, false}}) {
        InvertPixelsTrafo t(2);
        const int32_t n = c.width * c.height;
        std::vector<uint16_t> in(static_cast<size_t>(n) * 2), out(static_cast<size_t>(n) * 3, 7);
        for (int32_t i = 0; i < n; ++i) {
            // The largest value is 3 x 15599 = 46797, so the first channel never wraps and each
            // pixel is distinct.
            in[i * 2] = static_cast<uint16_t>(i * 3);
            // The second channel is constant along a row and changes from one row to the next.
            in[i * 2 + 1] = static_cast<uint16_t>((i / c.width) % 3);
        }
        t.ConvertImage16(c.width, c.height, in.data(), out.data(), 0, 1, nullptr);
        for (int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(out[i * 3], 65535 - in[i * 2]);
            ASSERT_EQ(out[i * 3 + 1], 65535 - in[i * 2 + 1]);
            ASSERT_EQ(out[i * 3 + 2], 7);
        }
        EXPECT_EQ(t.runs.size() == 1, c.oneRun) << c.width << "x" << c.height;
    }
}

TEST(HLTrafo, ImageWalkFollowsTheDirectionOfRepeatingPixels)
{
    const int32_t w = 100, h = 50;
    for (bool columns : {true, false}) {
        // Either every column or every row holds one value.
        InvertPixelsTrafo t(1);
        std::vector<uint8_t> in(w * h), out(w * h);
        for (int32_t i = 0; i < w * h; ++i)
            in[i] = static_cast<uint8_t>(columns ? i % w : i / w);
        t.ConvertImage8(w, h, in.data(), out.data(), 0, 0, nullptr);
        // Parentheses mean count and value: 100 runs of 50 when columns hold one value, 50 runs of
        // 100 when rows do. Each run follows the direction in which pixels repeat.
        EXPECT_EQ(t.runs, std::vector<int32_t>(columns ? w : h, columns ? h : w)) << columns;
        for (int32_t i = 0; i < w * h; ++i)
            ASSERT_EQ(out[i], 255 - in[i]);
    }
}

TEST(HLTrafo, ImageWalkProgressGrowsFromZeroAtMostEvery65535Pixels)
{
    InvertPixelsTrafo t(1);
    const int32_t w = 600, h = 500;
    std::vector<uint8_t> in(w * h, 1), out(w * h);
    TrafoTestRecordingProgress progress;
    t.ConvertImage8(w, h, in.data(), out.data(), 0, 0, &progress);
    ASSERT_GE(progress.reports.size(), 2u);
    EXPECT_EQ(progress.reports[0], 0.0);
    for (size_t i = 1; i < progress.reports.size(); ++i) {
        EXPECT_GT(progress.reports[i], progress.reports[i - 1]);
        // The image has 300000 pixels, so two reports lie at least 65535 / 300000, about 0.218,
        // apart. The small allowance covers rounding of the fractions.
        EXPECT_GE((progress.reports[i] - progress.reports[i - 1]) * w * h, 65535.0 - 1e-6);
        // The walk itself does not report 1.0.
        EXPECT_LT(progress.reports[i], 1.0);
    }
    // 300000 / 65535 is 4 in whole numbers, so with the report at 0 there are at most five.
    EXPECT_LE(progress.reports.size(), static_cast<size_t>(w * h / 65535 + 1));
}

TEST(HLRefTrafo, HoldsOneReferenceToItsTransform)
{
    HLTrafo* t = new HLTrafo;
    {
        HLRefTrafo r(t, false);
        EXPECT_EQ(t->GetRefCount(), 2);
        // Setting the same transform again with false leaves the count at 2: the reference added
        // and the one given back cancel out.
        r.SetRefTrafo(t, false);
        EXPECT_EQ(t->GetRefCount(), 2);
        EXPECT_EQ(r.GetRefTrafo(), t);
        // Null gives back the held reference. The later set takes a new one, which the destructor
        // must return.
        r.SetRefTrafo(nullptr, false);
        EXPECT_EQ(t->GetRefCount(), 1);
        EXPECT_EQ(r.GetRefTrafo(), nullptr);
        r.SetRefTrafo(t, false);
    }
    EXPECT_EQ(t->GetRefCount(), 1);
    HLTrafo* adopted = new HLTrafo;
    HLRefTrafo* r = new HLRefTrafo;
    // With true the only reference is handed over, so the count stays 1 and r has to release it.
    r->SetRefTrafo(adopted, true);
    EXPECT_EQ(adopted->GetRefCount(), 1);
    // Keeps the object alive past r, so its count can still be read once r has given back its own
    // reference.
    adopted->AddRef();
    r->Release();
    EXPECT_EQ(adopted->GetRefCount(), 1);
    adopted->Release();
    t->Release();
}

TEST(HLRefTrafo, ClassNamesAndChannelInfoReset)
{
    HLRefTrafo r(HLVector(2, kTrafoTestLab, 1.0, 2.0));
    EXPECT_STREQ(r.GetClassName(), "HLRefTrafo");
    EXPECT_EQ(r.DynamicCast("HLTrafo"), &r);
    EXPECT_EQ(r.DynamicCast("HLUseRefTrafo"), nullptr);
    EXPECT_EQ(r.GetRefVector(), HLVector(2, 0, 1.0, 2.0));
    // The vector given at construction is only kept; it does not affect the result of DoTrafo.
    EXPECT_EQ(r.DoTrafo(HLVector(1, 0, 5.0)), HLVector(1, 0, 5.0));
    // Gives all six values something other than -1, so the loop below proves that setting a
    // transform resets them.
    r.SetChannelInfo(-1, 1);
    HLTrafo* t = new HLTrafo;
    r.SetRefTrafo(t, true);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(r.GetChannelInfo(i), -1);

    HLSetRefVectorTrafo s;
    // HLSetRefVectorTrafo answers with its base's name and does not know its own, so a check by
    // class name cannot tell it from HLRefTrafo. HLUseRefTrafo below does have a name of its own.
    EXPECT_STREQ(s.GetClassName(), "HLRefTrafo");
    EXPECT_EQ(s.DynamicCast("HLSetRefVectorTrafo"), nullptr);
    EXPECT_EQ(s.DynamicCast("HLRefTrafo"), &s);
    HLUseRefTrafo u;
    EXPECT_STREQ(u.GetClassName(), "HLUseRefTrafo");
    EXPECT_EQ(u.DynamicCast("HLRefTrafo"), &u);
}

TEST(HLUseRefTrafo, ForwardsToItsTransformOrIsTheIdentity)
{
    HLUseRefTrafo u;
    EXPECT_EQ(u.GetSrcDim(), 0);
    EXPECT_EQ(u.GetDstDim(5), 5);
    EXPECT_EQ(u.GetDstType(kTrafoTestLab), kTrafoTestLab);
    EXPECT_EQ(u.DoTrafo(HLVector(4, kTrafoTestCMYK, 1, 2, 3, 4)), HLVector(4, kTrafoTestCMYK, 1, 2, 3, 4));
    // The identity holds for vectors only; without a transform the pixel calls raise as they do at
    // the root.
    EXPECT_FALSE(u.CanConvertPixels8());
    EXPECT_EQ(TrafoTestErrorCode([&] { u.ConvertPixels8(1, nullptr, nullptr, nullptr, nullptr, nullptr); }), UndefProc);
    EXPECT_EQ(TrafoTestErrorCode([&] { u.ConvertPixels16(1, nullptr, nullptr, nullptr, nullptr, nullptr); }), UndefProc);
    // Without a transform the value is stored in the proxy itself. Once one is set, writes and
    // reads go to that transform instead.
    u.SetChannelInfo(3, 1);
    EXPECT_EQ(u.GetChannelInfo(3), 1);

    FourToThreeTrafo* t = new FourToThreeTrafo;
    u.SetRefTrafo(t, true);
    EXPECT_EQ(u.GetSrcDim(), 4);
    EXPECT_EQ(u.GetDstDim(4), 3);
    EXPECT_EQ(u.GetSrcType(), kTrafoTestCMYK);
    EXPECT_EQ(u.GetDstType(0), kTrafoTestLab);
    // (1, 2, 3, 10) gives (1 + 10, 2 + 10, 3 + 10).
    HLVector out = u.DoTrafo(HLVector(4, kTrafoTestCMYK, 1, 2, 3, 10));
    EXPECT_EQ(out, HLVector(3, 0, 11.0, 12.0, 13.0));
    EXPECT_EQ(out.GetColorType(), kTrafoTestLab);
    u.SetChannelInfo(2, 9);
    EXPECT_EQ(t->GetChannelInfo(2), 9);
    EXPECT_EQ(u.GetChannelInfo(2), 9);

    InvertPixelsTrafo* p = new InvertPixelsTrafo(1);
    // The proxy held the only reference to the earlier transform, so t must not be used after this
    // call.
    u.SetRefTrafo(p, true);
    EXPECT_TRUE(u.CanConvertPixels8());
    uint8_t bytes[3] = {0, 10, 255};
    // Converts three one-channel pixels in place; the middle one becomes 255 - 10 = 245.
    u.ConvertImage8(3, 1, bytes, bytes, 0, 0, nullptr);
    EXPECT_EQ(bytes[1], 245);
}

TEST(HLSetRefVectorTrafo, HandsEveryVectorToItsTransform)
{
    HLSetRefVectorTrafo s;
    // Without a transform there is no source dimension or type to report, so the answers are 0
    // whatever is asked.
    EXPECT_EQ(s.GetDstDim(7), 0);
    EXPECT_EQ(s.GetDstType(kTrafoTestLab), 0u);
    EXPECT_EQ(s.GetChannelInfo(1), 1);
    EXPECT_EQ(s.DoTrafo(HLVector(1, 0, 3.0)), HLVector(1, 0, 3.0));

    HLRefTrafo* r = new HLRefTrafo;
    HLSetRefVectorTrafo t(r, true);
    // 36 values are too many to be held inside the vector itself, so the kept copy is checked for
    // long spectra too.
    HLVector v(36, kTrafoTestLab);
    v.Fill(0.25);
    EXPECT_EQ(t.DoTrafo(v), v);
    // DoTrafo returns its input unchanged and, as a side effect, leaves it in r as the reference
    // vector.
    EXPECT_EQ(r->GetRefVector(), v);
    // With a reference transform in place this value is 0, where the object without one above gave
    // 1, and r reports the same.
    EXPECT_EQ(t.GetChannelInfo(1), 0);
    EXPECT_EQ(r->GetChannelInfo(1), 0);

    // A referenced transform that is not a reference transform only lends its dimensions.
    FourToThreeTrafo* f = new FourToThreeTrafo;
    HLSetRefVectorTrafo u(f, true);
    // The answers are the source dimension and type of f, 4 and CMYK, as the vector is meant for
    // its input side; the 7 and Lab passed in are ignored.
    EXPECT_EQ(u.GetDstDim(7), 4);
    EXPECT_EQ(u.GetDstType(kTrafoTestLab), kTrafoTestCMYK);
    // f itself is not applied, otherwise the result would be (5, 6, 7).
    EXPECT_EQ(u.DoTrafo(HLVector(4, kTrafoTestCMYK, 1, 2, 3, 4)), HLVector(4, kTrafoTestCMYK, 1, 2, 3, 4));
}
