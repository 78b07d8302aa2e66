/*
 * Tests three transforms that reshape device colours: one pulls colours towards the middle, one
 * maps channels into sub-ranges, and one extends an inner transform to inputs outside its range.
 * The inner transforms are small formulas, so expected values can be worked out by hand.
 * Extrapolation is checked mode by mode: in-range inputs must give the plain inner result, affine
 * inners must be continued exactly, and a curved inner shows which points the slope is taken from.
 * Wrong types, an unset inner transform and unknown modes must raise errors.
 */
#include "HLColor/Separation/HLDeviceCompression.h"

#include <gtest/gtest.h>

#include "HLColor/HLColors.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTestSupport.h"
#include "HLColor/HLColorTestSupport.h"

namespace {

using HLColorTypes::kCMY;
using HLColorTypes::kCMYK;
using HLColorTypes::kGray;
using HLColorTypes::kLab;
using HLColorTypes::kRGB;

// The length of the list becomes the dimension, so it has to match the channel count of the type.
HLVector CompressionTestColor(HLColorType type, std::initializer_list<double> values)
{
    HLVector v(static_cast<int32_t>(values.size()), type);
    int32_t i = 0;
    for (double x : values)
        v[i++] = x;
    return v;
}

std::vector<double> CompressionTestValues(const HLVector& v)
{
    std::vector<double> out;
    for (int32_t i = 0; i < v.GetDim(); ++i)
        out.push_back(v.At(i));
    return out;
}

// A transform that is affine in every channel: out = offset + slope x in, of the given types.
class CompressionTestAffine : public HLColorTypeTrafo
{
public:
    CompressionTestAffine(HLColorType src, HLColorType dst) : src_(src), dst_(dst) {}
    HLColorType GetSrcType() const override { return src_; }
    HLColorType GetDstType(HLColorType) const override { return dst_; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(HLColorTypeChannels(dst_), dst_);
        for (int32_t r = 0; r < out.GetDim(); ++r) {
            // Offset and slopes differ by row and column, so swapped channels would change the
            // result.
            double s = 3 + r;
            for (int32_t c = 0; c < in.GetDim(); ++c)
                s += (0.5 + 0.1 * r - 0.2 * c) * in.At(c);
            out[r] = s;
        }
        return out;
    }

private:
    HLColorType src_;
    HLColorType dst_;
};

TEST(HLColorCompressionTrafo, AmountsPullTowardsTheMiddle)
{
    const HLVector inputs[] = {CompressionTestColor(kRGB, {10, 200, 90}),
                               CompressionTestColor(kCMYK, {10, 20, 30, 40}),
                               CompressionTestColor(kLab, {80, 20, -10}), CompressionTestColor(kGray, {30}),
                               CompressionTestColor(HLColorTypes::kXYZ, {30, 40, 50})};
    for (const HLVector& in : inputs)
        for (int32_t mode : {0, 1, 2}) {
            HLColorCompressionTrafo none(in.GetColorType(), in.GetColorType());
            // With amount 0 the three modes have to agree and leave the colour as it is.
            none.SetCompression(0, mode);
            ExpectColor(none.DoTrafo(in), in.GetColorType(), CompressionTestValues(in), 1e-9);
        }
    // The amount 0 still converts to the destination type.
    HLColorCompressionTrafo convert(kCMYK, kLab);
    EXPECT_LT(convert.DoTrafo(inputs[1]).Distance(HLColorConvert(kLab, inputs[1])), 1e-9);

    HLColorCompressionTrafo half(kRGB, kRGB);
    // Mode 0 maps x to x (1 - 2a) + a times the channel range. At a = 0.5 the input drops out and
    // only the middle is left, 127.5 for RGB and 50 for CMYK.
    half.SetCompression(0.5, 0);
    ExpectColor(half.DoTrafo(inputs[0]), kRGB, {127.5, 127.5, 127.5}, 1e-12);
    HLColorCompressionTrafo halfInk(kCMYK, kCMYK);
    halfInk.SetCompression(0.5, 0);
    ExpectColor(halfInk.DoTrafo(inputs[1]), kCMYK, {50, 50, 50, 50}, 1e-12);

    // Mode 1 adds a shift taken from the lightest channel. For CMYK 10, 20, 30, 40 and a = 0.1 the
    // first ink is 10 x 0.8 + 10 + 0.1 x 10 = 19; for RGB the shift is subtracted.
    const struct
    {
        HLVector in;
        double amount;
        // Mode 2 pulls the channels towards their mean. For CMYK this is the mean 20 of C, M and
        // Y, so 10 becomes 15 at a = 0.5 while black stays at 40. A single grey channel is its own
        // mean and does not move.
        int32_t mode;
        std::vector<double> out;
    } cases[] = {
        {inputs[1], 0.1, 1, {19, 27, 35, 43}},
        {inputs[1], 0.5, 2, {15, 20, 25, 40}},
        {inputs[2], 0.1, 0, {74, 18, -9}},
        {inputs[2], 0.1, 1, {72, 18, -9}},
        {inputs[2], 0.1, 2, {80, 18, -9}},
        {inputs[3], 0.5, 2, {30}},
        // RGB mode 1 keeps the lightest channel's distance: p = 255 - 200.
        {inputs[0], 0.1, 1, {10 * 0.8 + 25.5 - 5.5, 200 * 0.8 + 25.5 - 5.5, 90 * 0.8 + 25.5 - 5.5}},
        {inputs[0], 0.5, 2, {(10 + 100) / 2.0, (200 + 100) / 2.0, (90 + 100) / 2.0}},
    };
    // In the Lab rows a* and b* shrink by 1 - a in all three modes, and only lightness differs: 80
    // x 0.8 + 10 = 74 in mode 0, 80 x 0.9 = 72 in mode 1, and unchanged in mode 2.
    for (const auto& c : cases) {
        HLColorCompressionTrafo trafo(c.in.GetColorType(), c.in.GetColorType());
        trafo.SetCompression(c.amount, c.mode);
        ExpectColor(trafo.DoTrafo(c.in), c.in.GetColorType(), c.out, 1e-9);
    }
}

TEST(HLColorCompressionTrafo, OppositeAmountsUndoEachOther)
{
    // The second amount is -a / (1 - 2a), which makes the product of the two slopes 1: 0.1 gives
    // -0.1 / 0.8 = -0.125. An ink of 10 goes to 18 and back as 18 x 1.25 - 12.5 = 10.
    const struct
    {
        double first, second;
    } pairs[] = {{0.1, -0.125}, {-0.0334728, 0.0313725}, {8.0 / 255, -(8.0 / 255) / (1 - 16.0 / 255)}};
    // Device and normalised types; the chroma scaling of the Lab-like types is not undone so.
    const HLVector colors[] = {CompressionTestColor(kCMYK, {10, 20, 30, 40}), CompressionTestColor(kRGB, {0, 128, 255}),
                               CompressionTestColor(HLColorTypes::kXYZ, {20, 30, 40})};
    for (const auto& p : pairs)
        for (const HLVector& in : colors) {
            HLColorCompressionTrafo a(in.GetColorType(), in.GetColorType()), b(in.GetColorType(), in.GetColorType());
            a.SetCompression(p.first, 0);
            b.SetCompression(p.second, 0);
            // The second pair is rounded to seven decimals, so its product is not quite 1 and the
            // tolerance has to be wider than usual.
            EXPECT_LT(b.DoTrafo(a.DoTrafo(in)).Distance(in), 2e-5) << p.first;
        }
}

TEST(HLColorCompressionTrafo, SeparableOnlyForCompressionInModeZero)
{
    HLColorCompressionTrafo trafo(kCMYK, kCMYK);
    // Before SetCompression is called the answer is 0, although setting amount 0 and mode 0
    // explicitly gives 1.
    EXPECT_EQ(trafo.GetChannelInfo(1), 0);
    const struct
    {
        double amount;
        int32_t mode;
        int32_t info;
    } cases[] = {{0.1, 0, 1}, {0, 0, 1}, {-0.1, 0, 0}, {0.1, 1, 0}, {0.1, 2, 0}};
    // Modes 1 and 2 use the lightest channel or the mean, so an output channel depends on the
    // others and cannot be treated by itself. Negative amounts are reported as not separable even
    // in mode 0.
    for (const auto& c : cases) {
        trafo.SetCompression(c.amount, c.mode);
        EXPECT_EQ(trafo.GetChannelInfo(1), c.info) << c.amount << " " << c.mode;
    }
}

TEST(HLColorCompressionTrafo, CompressesWithoutAllocating)
{
    HLColorCompressionTrafo trafo(kCMYK, kCMYK);
    trafo.SetCompression(0.1, 1);
    HLVector cmyk = CompressionTestColor(kCMYK, {10, 20, 30, 40});
    // The first call is made before counting starts, so any one-time setup stays out of the count.
    double sum = trafo.DoTrafo(cmyk).At(0);
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t k = 0; k < 100; ++k) {
        // Below 10 this ink becomes the lightest one, so the loop also varies the shift that mode
        // 1 derives.
        cmyk[2] = k;
        sum += trafo.DoTrafo(cmyk).At(2);
    }
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_GT(sum, 0);
}

TEST(HLChannelCompressionTrafo, MapsChannelsIntoTheirSubRange)
{
    HLChannelCompressionTrafo trafo(kCMYK, kCMYK);
    // The first vector holds the lower ends and the second the upper ends, as fractions of the
    // channel range. A value maps to low + x (high - low): the first ink 0 becomes 10 and the
    // third ink 100 becomes 60.
    trafo.SetRange(HLVector(4, 0, 0.1, 0.0, 0.2, 0.0), HLVector(4, 0, 0.9, 1.0, 0.6, 0.5));
    EXPECT_EQ(trafo.GetChannelInfo(1), 1);
    ExpectColor(trafo.DoTrafo(CompressionTestColor(kCMYK, {0, 50, 100, 100})), kCMYK, {10, 50, 60, 50}, 1e-9);
    // Fewer fractions than channels: the rest keep their converted values.
    trafo.SetRange(HLVector(1, 0, -0.1), HLVector(1, 0, 0.5));
    EXPECT_EQ(trafo.GetChannelInfo(1), 0);
    ExpectColor(trafo.DoTrafo(CompressionTestColor(kCMYK, {100, 20, 30, 40})), kCMYK, {50, 20, 30, 40}, 1e-9);
    // The ranges follow the output type.
    HLChannelCompressionTrafo rgb(kRGB, kRGB);
    rgb.SetRange(HLVector(3, 0, 0.0, 0.0, 0.0), HLVector(3, 0, 0.5, 0.5, 0.5));
    ExpectColor(rgb.DoTrafo(CompressionTestColor(kRGB, {255, 100, 0})), kRGB, {127.5, 50, 0}, 1e-9);
}

TEST(HLExtrapolationTrafo, InRangeInputsGiveTheInnerResult)
{
    CompressionTestAffine* inner = new CompressionTestAffine(kCMY, kLab);
    HLExtrapolationTrafo trafo;
    EXPECT_EQ(trafo.GetSrcType(), 0u);
    // With true the transform takes over the reference from new, so the raw pointer may be used
    // only while the transform holds the object.
    trafo.SetTrafo(inner, true);
    EXPECT_EQ(trafo.GetSrcType(), kCMY);
    EXPECT_EQ(trafo.GetDstType(0), kLab);
    EXPECT_EQ(trafo.GetSrcDim(), 3);
    EXPECT_EQ(trafo.GetDstDim(3), 3);
    const HLVector in = CompressionTestColor(kCMY, {0, 40, 100});
    const HLVector want = inner->DoTrafo(in);
    for (int32_t mode = 0; mode <= 5; ++mode) {
        // Mode 3 accepts only an inner transform with CMYK output, and this one yields Lab.
        if (mode == 3)
            continue;
        trafo.SetMode(mode);
        EXPECT_LT(trafo.DoTrafo(in).Distance(want), 1e-12) << mode;
    }
}

TEST(HLExtrapolationTrafo, AffineInnerIsExtendedExactly)
{
    HLObjectPtr<CompressionTestAffine> inner(new CompressionTestAffine(kCMY, kLab), true);
    HLExtrapolationTrafo trafo;
    trafo.SetTrafo(inner.GetPtr(), false);
    // With false the transform adds a reference of its own, and the test keeps the other one for
    // computing the expected values.
    EXPECT_EQ(inner->GetRefCount(), 2);
    const HLVector outside[] = {CompressionTestColor(kCMY, {120, 40, -10}), CompressionTestColor(kCMY, {-5, -5, 130}),
                                CompressionTestColor(kCMY, {110, 110, 110})};
    // A straight continuation of an affine function is the function itself, wherever the slope is
    // taken, so these three modes must match the inner transform outside its range too.
    for (int32_t mode : {0, 2, 4})
        for (const HLVector& x : outside) {
            trafo.SetMode(mode);
            EXPECT_LT(trafo.DoTrafo(x).Distance(inner->DoTrafo(x)), 1e-9) << mode;
        }
    // Clipping gives the inner result at the limited input.
    trafo.SetMode(1);
    EXPECT_LT(trafo.DoTrafo(outside[0]).Distance(inner->DoTrafo(CompressionTestColor(kCMY, {100, 40, 0}))), 1e-12);
}

// out_i = in_i^2 / 100.
class CompressionTestSquare : public HLColorTypeTrafo
{
public:
    HLColorType GetSrcType() const override { return kCMY; }
    HLColorType GetDstType(HLColorType) const override { return kCMY; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(in);
        for (int32_t i = 0; i < out.GetDim(); ++i)
            out[i] = in.At(i) * in.At(i) / 100;
        return out;
    }
};

TEST(HLExtrapolationTrafo, SlopeFromTheMiddleOfAChannel)
{
    // A curved inner: the slope mode adds (120 - 100) / (100 - 50) = 0.4 times f(w) - f(w with
    // the channel at 50).
    HLExtrapolationTrafo trafo;
    trafo.SetTrafo(new CompressionTestSquare(), true);
    // For channel 120 the inner gives f(100) - f(50) = 100 - 25 = 75, so the result is 100 + 30 =
    // 130. The channels within range keep their plain values, 30^2 / 100 = 9 and 60^2 / 100 = 36.
    trafo.SetMode(4);
    ExpectColor(trafo.DoTrafo(CompressionTestColor(kCMY, {120, 30, 60})), kCMY, {100 + 0.4 * 75, 9, 36}, 1e-12);
    // Below the range the slope runs from the middle down: (-10 - 0) / (0 - 50) = 0.2.
    ExpectColor(trafo.DoTrafo(CompressionTestColor(kCMY, {-10, 30, 60})), kCMY, {0 + 0.2 * (0 - 25), 9, 36}, 1e-12);
    // Radial mode around the RGB middle clamps at 256: the identity stays the identity.
    HLTestTypedTrafo* identity = new HLTestTypedTrafo(kRGB, kRGB);
    trafo.SetTrafo(identity, true);
    trafo.SetMode(5);
    ExpectColor(trafo.DoTrafo(CompressionTestColor(kRGB, {300, 128, 128})), kRGB, {300, 128, 128}, 1e-12);
    // 256 lies on the clamping bound of this mode, so the input comes back unchanged.
    ExpectColor(trafo.DoTrafo(CompressionTestColor(kRGB, {256, 10, 200})), kRGB, {256, 10, 200}, 1e-12);
}

// CMY to CMYK: the grey component goes into black up to 40/40/40/60 at 100/100/100.
class CompressionTestSeparation : public HLColorTypeTrafo
{
public:
    HLColorType GetSrcType() const override { return kCMY; }
    HLColorType GetDstType(HLColorType) const override { return kCMYK; }
    HLVector DoTrafo(const HLVector& in) override
    {
        // 60 percent of the least channel moves into black and is taken off each ink, so 100, 100,
        // 100 gives 40, 40, 40 and 60.
        const double grey = std::min({in.At(0), in.At(1), in.At(2)}) * 0.6;
        return HLVector(4, kCMYK, in.At(0) - grey, in.At(1) - grey, in.At(2) - grey, grey);
    }
};

TEST(HLExtrapolationTrafo, CMYExcessGoesIntoBlack)
{
    HLExtrapolationTrafo trafo;
    trafo.SetTrafo(new CompressionTestSeparation(), true);
    // For 110, 60, 50 below, the limited input 100, 60, 50 gives 70, 30, 20, 30. The excess has no
    // part common to the three channels, so its 10 goes to cyan alone and black stays at 30.
    trafo.SetMode(3);
    ExpectColor(trafo.DoTrafo(CompressionTestColor(kCMY, {100, 100, 100})), kCMYK, {40, 40, 40, 60}, 1e-12);
    // The limited input gives 40, 40, 40, 60, and the excess is 10, 10, 5. Of the common 5, 60
    // percent goes into black, which makes 63, and this 3 is taken off each ink: 40 + 10 - 3 = 47
    // and 40 + 5 - 3 = 42.
    ExpectColor(trafo.DoTrafo(CompressionTestColor(kCMY, {110, 110, 105})), kCMYK, {47, 47, 42, 63}, 1e-12);
    // An excess below the range takes black away the same way.
    ExpectColor(trafo.DoTrafo(CompressionTestColor(kCMY, {-10, -10, -10})), kCMYK, {-10, -10, -10, 0}, 1e-12);
    // An excess in some channels only moves those inks.
    ExpectColor(trafo.DoTrafo(CompressionTestColor(kCMY, {110, 60, 50})), kCMYK, {80, 30, 20, 30}, 1e-12);
}

TEST(HLExtrapolationTrafo, Errors)
{
    HLExtrapolationTrafo trafo;
    ExpectError([&] { trafo.DoTrafo(CompressionTestColor(kCMY, {1, 2, 3})); }, ArgErr, 186, "DeviceCompression");
    trafo.SetTrafo(new CompressionTestSeparation(), true);
    // 6 and -1 are the neighbours of the modes 0 to 5. SetMode accepts them, and the error is
    // raised only when a colour is transformed.
    trafo.SetMode(6);
    ExpectError([&] { trafo.DoTrafo(CompressionTestColor(kCMY, {1, 2, 3})); }, UndefProc, 305, "DeviceCompression");
    trafo.SetMode(-1);
    ExpectError([&] { trafo.DoTrafo(CompressionTestColor(kCMY, {1, 2, 3})); }, UndefProc, 305, "DeviceCompression");
    // Mode 3 demands CMY input as well as an inner transform that yields CMYK. The two conditions
    // report different positions, so each gets its own case.
    trafo.SetMode(3);
    ExpectError([&] { trafo.DoTrafo(CompressionTestColor(kCMYK, {1, 2, 3, 4})); }, WrongDataType, 231,
                "DeviceCompression");
    trafo.SetTrafo(new HLTestTypedTrafo(kCMY, kCMY), true);
    ExpectError([&] { trafo.DoTrafo(CompressionTestColor(kCMY, {1, 2, 3})); }, WrongDataType, 235,
                "DeviceCompression");
}

}  // namespace
