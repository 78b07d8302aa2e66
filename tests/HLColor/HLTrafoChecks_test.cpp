#include "HLColor/HLTrafoChecks.h"

#include <gtest/gtest.h>

#include <vector>

#include "HLColor/HLColors.h"
#include "HLMath/HLTrafo.h"
#include "HLTestSupport.h"

// The colour-type names are used bare here; the directive also keeps this file out of the
// unity batches.
using namespace HLColorTypes;

namespace {

// The RGB identity with an optional direct 8-bit path that copies the bytes. The image path can
// be made to differ from the per-channel path in one byte, and both paths can leave one byte
// unwritten.
class TrafoChecksTestTrafo : public HLTrafo
{
public:
    explicit TrafoChecksTestTrafo(bool direct) : direct_(direct) {}
    int32_t GetSrcDim() const override { return 3; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLColorType GetSrcType() const override { return kRGB; }
    HLColorType GetDstType(HLColorType) const override { return kRGB; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(in);
        out[0] += vectorOffset;
        out.SetColorType(kRGB);
        return out;
    }
    bool CanConvertPixels8() const override { return direct_; }
    void ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out, const int32_t* inSteps,
                        const int32_t* outSteps, HLProgress* progress) override
    {
        if (!direct_)
            HLTrafo::ConvertPixels8(count, in, out, inSteps, outSteps, progress);
        for (int32_t k = 0; k < count; ++k)
            for (int32_t c = 0; c < 3; ++c)
                if (!(k == 0 && c == unwritten))
                    out[c][k * outSteps[c]] = static_cast<uint8_t>(in[c][k * inSteps[c]] + byteOffset);
    }
    void ConvertImage8(int32_t width, int32_t height, const uint8_t* in, uint8_t* out, int32_t inExtra,
                       int32_t outExtra, HLProgress* progress) override
    {
        HLTrafo::ConvertImage8(width, height, in, out, inExtra, outExtra, progress);
        out[imageByte] = static_cast<uint8_t>(out[imageByte] + imageDelta);
    }

    double vectorOffset = 0;
    int32_t byteOffset = 0;
    int32_t unwritten = -1;
    int32_t imageByte = 0;
    int32_t imageDelta = 0;

private:
    bool direct_;
};

HLMatrix TrafoChecksTestData()
{
    HLMatrix m(3, 2, kRGB);
    const double values[6] = {0, 128, 255, 10, 20, 30};
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t r = 0; r < 3; ++r)
            m.GetRef(r, c) = values[3 * c + r];
    return m;
}

}  // namespace

TEST(HLTrafoChecks, MissingArguments)
{
    const HLMatrix data = TrafoChecksTestData();
    const uint8_t bytes[3] = {1, 2, 3};
    EXPECT_EQ(Raised([&] { HLTrafoMapsWithin(nullptr, HLVector(3, kRGB), HLVector(3, kRGB), 1); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { HLCheckTrafo(nullptr, data, data, 1); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { HLCheckTrafo8Bit(nullptr, data, data, 1); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { HLCheckTrafoPixels8(nullptr, 1, bytes, bytes, 0, 1); }).GetCode(), ArgErr);
    TrafoChecksTestTrafo trafo(true);
    EXPECT_EQ(Raised([&] { HLCheckTrafo(&trafo, HLMatrix(3, 0, kRGB), HLMatrix(3, 0, kRGB), 1); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { HLCheckTrafo8Bit(&trafo, HLMatrix(3, 0, kRGB), HLMatrix(3, 0, kRGB), 1); }).GetCode(),
              ArgErr);
    EXPECT_EQ(Raised([&] { HLCheckTrafoPixels8(&trafo, 1, nullptr, bytes, 0, 1); }).GetCode(), ArgErr);
}

TEST(HLTrafoChecks, VectorsAndDataSets)
{
    TrafoChecksTestTrafo trafo(false);
    trafo.vectorOffset = 0.5;
    const HLMatrix data = TrafoChecksTestData();
    EXPECT_TRUE(HLTrafoMapsWithin(&trafo, data.GetCol(0), data.GetCol(0), 0.5));
    EXPECT_FALSE(HLTrafoMapsWithin(&trafo, data.GetCol(0), data.GetCol(0), 0.49));
    EXPECT_TRUE(HLCheckTrafo(&trafo, data, data, 0.5));
    EXPECT_FALSE(HLCheckTrafo(&trafo, data, data, 0));
    // Without a direct 8-bit path the vector results decide.
    EXPECT_TRUE(HLCheckTrafo8Bit(&trafo, data, data, 0.5));
    EXPECT_FALSE(HLCheckTrafo8Bit(&trafo, data, data, 0.4));
}

TEST(HLTrafoChecks, EightBitPathsAgainstExpectedBytesAndEachOther)
{
    const uint8_t src[6] = {0, 128, 255, 10, 20, 30};
    uint8_t expected[6] = {0, 128, 255, 10, 20, 30};
    TrafoChecksTestTrafo exact(true);
    EXPECT_TRUE(HLCheckTrafoPixels8(&exact, 2, src, expected, 0, 0));
    EXPECT_TRUE(HLCheckTrafoPixels8(&exact, 2, src, expected, -1, 0));

    // Both paths one byte above the expected pixels: within a byte tolerance of 1, a colour
    // distance of 1 in the RGB range.
    TrafoChecksTestTrafo shifted(true);
    shifted.byteOffset = 1;
    const uint8_t lowSrc[6] = {0, 1, 2, 3, 4, 5};
    EXPECT_TRUE(HLCheckTrafoPixels8(&shifted, 2, lowSrc, lowSrc, 0, 1));
    EXPECT_FALSE(HLCheckTrafoPixels8(&shifted, 2, lowSrc, lowSrc, 0, 0));
    EXPECT_TRUE(HLCheckTrafoPixels8(&shifted, 2, lowSrc, lowSrc, kHLCheckPixelsAsColors, 1.0));
    EXPECT_FALSE(HLCheckTrafoPixels8(&shifted, 2, lowSrc, lowSrc, kHLCheckPixelsAsColors, 0.5));

    // The image path differs from the per-channel path in one byte: both are within tolerance
    // of the expected bytes, the paths themselves disagree.
    TrafoChecksTestTrafo split(true);
    split.imageByte = 4;
    split.imageDelta = 1;
    EXPECT_FALSE(HLCheckTrafoPixels8(&split, 2, src, expected, 0, 1));
    EXPECT_FALSE(HLCheckTrafoPixels8(&split, 2, src, expected, -1, -1));
    split.imageDelta = 0;
    EXPECT_TRUE(HLCheckTrafoPixels8(&split, 2, src, expected, 0, 1));

    // A byte neither path writes stays 57 in both buffers.
    TrafoChecksTestTrafo gap(true);
    gap.unwritten = 1;
    EXPECT_FALSE(HLCheckTrafoPixels8(&gap, 2, src, expected, 0, 1));
    EXPECT_FALSE(HLCheckTrafoPixels8(&gap, 2, src, expected, kHLCheckPixelsAsColors, 1));
    // With bit 7 and a negative tolerance only the paths are compared.
    EXPECT_TRUE(HLCheckTrafoPixels8(&gap, 2, src, expected, kHLCheckPixelsAsColors, -1));
    expected[1] = 57;
    EXPECT_TRUE(HLCheckTrafoPixels8(&gap, 2, src, expected, 0, 0));

    // A transform of any channel count has no pixel layout to check.
    HLTrafo anyCount;
    EXPECT_FALSE(HLCheckTrafoPixels8(&anyCount, 2, src, expected, 0, 255));
}

TEST(HLTrafoChecks, EightBitCheckOfDataSets)
{
    const HLMatrix data = TrafoChecksTestData();
    TrafoChecksTestTrafo exact(true);
    // Tolerance 0 compares the quantised bytes exactly (it used to fail every transform).
    EXPECT_TRUE(HLCheckTrafo8Bit(&exact, data, data, 0));
    EXPECT_TRUE(HLCheckTrafo8Bit(&exact, data, data, 0.5));

    // The vectors are exact, the 8-bit path is one byte off.
    TrafoChecksTestTrafo shifted(true);
    shifted.byteOffset = 1;
    EXPECT_FALSE(HLCheckTrafo8Bit(&shifted, data, data, 0));
    EXPECT_FALSE(HLCheckTrafo8Bit(&shifted, data, data, 0.5));
    // 255 + 1 wraps to 0: the comparison sees a whole range, not one step.
    EXPECT_FALSE(HLCheckTrafo8Bit(&shifted, data, data, 1.0));
    HLMatrix inside = data;
    inside.GetRef(2, 0) = 200;
    EXPECT_TRUE(HLCheckTrafo8Bit(&shifted, inside, inside, 1.0));

    TrafoChecksTestTrafo split(true);
    split.imageByte = 3;
    split.imageDelta = 1;
    EXPECT_FALSE(HLCheckTrafo8Bit(&split, data, data, 1.0));
}
