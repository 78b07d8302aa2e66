// The colour replacement transform over a counting CMYK transform: final, pre- and post-trafo
// replacements of single colours and gradients in doubles and in 8- and 16-bit pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/Utilities/HLReplaceColorTrafo.h"
#include "HLCore/HLError.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTestSupport.h"

namespace HLReplaceColorTrafoTestLocal {

using HLColorTypes::kCMYK;
constexpr int32_t kFinal = HLReplaceColorTrafo::kFinal;
constexpr int32_t kPre = HLReplaceColorTrafo::kPreTrafo;
constexpr int32_t kPost = HLReplaceColorTrafo::kPostTrafo;

// A CMYK transform that counts its calls: the identity, the complement of every channel, or the
// channels in reverse order (which a conversion in place would get wrong).
class CountingCMYKTrafo : public HLTrafo
{
public:
    enum Kind { kIdentity, kComplement, kReverse };
    explicit CountingCMYKTrafo(Kind kind = kIdentity, bool pixels = true) : kind_(kind), pixels_(pixels) {}

    int32_t GetSrcDim() const override { return 4; }
    int32_t GetDstDim(int32_t) const override { return 4; }
    HLColorType GetSrcType() const override { return kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return kCMYK; }
    HLVector DoTrafo(const HLVector& in) override
    {
        ++colorCalls;
        HLVector out(4, kCMYK);
        for (int32_t c = 0; c < 4; ++c)
            out[c] = Channel(in, c, 100.0);
        return out;
    }
    bool CanConvertPixels8() const override { return pixels_; }
    bool CanConvertPixels16() const override { return pixels_; }
    void ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out, const int32_t* inSteps,
                        const int32_t* outSteps, HLProgress*) override
    {
        Convert(count, in, out, inSteps, outSteps, 255);
    }
    void ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out, const int32_t* inSteps,
                         const int32_t* outSteps, HLProgress*) override
    {
        Convert(count, in, out, inSteps, outSteps, 65535);
    }

    int colorCalls = 0;
    int pixelCalls = 0;
    int pixelsSeen = 0;

private:
    double Channel(const HLVector& in, int32_t c, double full) const
    {
        if (kind_ == kComplement)
            return full - in.At(c);
        return kind_ == kReverse ? in.At(3 - c) : in.At(c);
    }
    // Channel by channel straight into the output, as a simple transform would.
    template <typename P>
    void Convert(int32_t count, const P* const* in, P* const* out, const int32_t* inSteps,
                 const int32_t* outSteps, int32_t full)
    {
        ++pixelCalls;
        pixelsSeen += count;
        for (int32_t k = 0; k < count; ++k) {
            for (int32_t c = 0; c < 4; ++c) {
                const int32_t s = kind_ == kReverse ? 3 - c : c;
                const int32_t v = in[s][k * inSteps[s]];
                out[c][k * outSteps[c]] = static_cast<P>(kind_ == kComplement ? full - v : v);
            }
        }
    }

    Kind kind_;
    bool pixels_;
};

HLVector CMYK(double c, double m, double y, double k)
{
    return HLVector(4, kCMYK, c, m, y, k);
}

// The fixture: a replacement transform over a counting transform it holds a reference to.
class HLReplaceColorTrafoTest : public ::testing::Test
{
protected:
    void Use(CountingCMYKTrafo::Kind kind, bool pixels = true)
    {
        ref_ = HLObjectPtr<CountingCMYKTrafo>(new CountingCMYKTrafo(kind, pixels), true);
        trafo_ = HLObjectPtr<HLReplaceColorTrafo>(new HLReplaceColorTrafo(ref_.GetPtr(), false), true);
    }
    void SetUp() override { Use(CountingCMYKTrafo::kIdentity); }

    // The black-only gradient 0 .. 50 onto 0 .. 40.
    void AddBlackGradient(int32_t mode, double tolerance)
    {
        trafo_->AddReplaceGradient(CMYK(0, 0, 0, 0), CMYK(0, 0, 0, 50), CMYK(0, 0, 0, 0), CMYK(0, 0, 0, 40), mode,
                                   tolerance);
    }

    std::vector<uint8_t> Convert8(std::vector<uint8_t> pixels)
    {
        std::vector<uint8_t> out(pixels.size(), 0xEE);
        trafo_->ConvertImage8(static_cast<int32_t>(pixels.size() / 4), 1, pixels.data(), out.data(), 0, 0, nullptr);
        return out;
    }
    std::vector<uint16_t> Convert16(std::vector<uint16_t> pixels)
    {
        std::vector<uint16_t> out(pixels.size(), 0xEEEE);
        trafo_->ConvertImage16(static_cast<int32_t>(pixels.size() / 4), 1, pixels.data(), out.data(), 0, 0,
                               nullptr);
        return out;
    }

    HLObjectPtr<CountingCMYKTrafo> ref_;
    HLObjectPtr<HLReplaceColorTrafo> trafo_;
};

using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint16_t>;

}  // namespace HLReplaceColorTrafoTestLocal

using namespace HLReplaceColorTrafoTestLocal;

TEST_F(HLReplaceColorTrafoTest, WithoutReplacementsEveryPathGivesTheReferencedResult)
{
    Use(CountingCMYKTrafo::kComplement);
    EXPECT_EQ(trafo_->GetReplaceMode(), 255);
    EXPECT_EQ(trafo_->GetSrcDim(), 4);
    EXPECT_EQ(trafo_->GetDstType(kCMYK), kCMYK);
    const HLVector out = trafo_->DoTrafo(CMYK(10, 20.5, 0, 100));
    EXPECT_EQ(out, CMYK(90, 79.5, 100, 0));
    EXPECT_EQ(Convert8({0, 1, 2, 255, 0, 1, 2, 255, 9, 9, 9, 9}),
              Bytes({255, 254, 253, 0, 255, 254, 253, 0, 246, 246, 246, 246}));
    EXPECT_EQ(Convert16({0, 0x1234, 65535, 7}), Words({65535, 0xEDCB, 0, 65528}));
    EXPECT_EQ(trafo_->TestConversion(CMYK(10, 20, 30, 40), CMYK(90, 80, 70, 60)), 0);
}

TEST_F(HLReplaceColorTrafoTest, AFinalReplacementSkipsTheReferencedTransform)
{
    trafo_->AddReplaceColor(CMYK(0, 0, 0, 100), CMYK(0, 0, 0, 100), kFinal, 0);
    EXPECT_EQ(trafo_->DoTrafo(CMYK(0, 0, 0, 100)), CMYK(0, 0, 0, 100));
    EXPECT_EQ(ref_->colorCalls, 0);
    EXPECT_EQ(trafo_->DoTrafo(CMYK(0, 0, 0, 99)), CMYK(0, 0, 0, 99));
    EXPECT_EQ(ref_->colorCalls, 1);
    EXPECT_EQ(Convert8({0, 0, 0, 255, 0, 0, 0, 254}), Bytes({0, 0, 0, 255, 0, 0, 0, 254}));
    EXPECT_EQ(ref_->pixelsSeen, 1);
}

TEST_F(HLReplaceColorTrafoTest, AGradientMapsAlongItsLineInDoublesAndWithinItsSegmentInPixels)
{
    AddBlackGradient(kPre, 0.5);
    EXPECT_EQ(trafo_->DoTrafo(CMYK(0, 0, 0, 25)), CMYK(0, 0, 0, 20));
    EXPECT_EQ(trafo_->DoTrafo(CMYK(0, 0, 0, 80)), CMYK(0, 0, 0, 64));
    EXPECT_EQ(trafo_->DoTrafo(CMYK(0.6, 0, 0, 25)), CMYK(0.6, 0, 0, 25));
    // 25 % is byte 64, 20 % byte 51; 80 % lies beyond the segment's end and passes unchanged.
    EXPECT_EQ(Convert8({0, 0, 0, 64, 0, 0, 0, 204}), Bytes({0, 0, 0, 51, 0, 0, 0, 204}));
    EXPECT_EQ(Convert16({0, 0, 0, 0x40FF, 0, 0, 0, 0xCC00}), Words({0, 0, 0, 51 * 257, 0, 0, 0, 0xCC00}));
    EXPECT_EQ(trafo_->TestConversion(CMYK(0, 0, 0, 25), CMYK(0, 0, 0, 20)), 0);
    EXPECT_EQ(trafo_->TestConversion(CMYK(0, 0, 0, 80), CMYK(0, 0, 0, 64)), 6);
    EXPECT_EQ(trafo_->TestConversion(CMYK(10, 20, 30, 40), CMYK(10, 20, 30, 40)), 0);
    EXPECT_EQ(trafo_->TestConversion(CMYK(10, 20, 30, 40), CMYK(10, 20, 30, 45)), 7);
}

TEST_F(HLReplaceColorTrafoTest, ThePixelBoxTestAllowsTheToleranceOnChannelsTheGradientDoesNotMove)
{
    // Tolerance 1 % is 3 bytes: cyan byte 1 is as near the line as cyan 0.39 % in doubles.
    AddBlackGradient(kFinal, 1);
    EXPECT_EQ(trafo_->DoTrafo(CMYK(0.39, 0, 0, 25)), CMYK(0, 0, 0, 20));
    EXPECT_EQ(Convert8({1, 0, 0, 64, 4, 0, 0, 64, 1, 0, 0, 204}), Bytes({0, 0, 0, 51, 4, 0, 0, 64, 1, 0, 0, 204}));
    EXPECT_EQ(Convert16({0x0100, 0, 0, 0x4000}), Words({0, 0, 0, 51 * 257}));
}

TEST_F(HLReplaceColorTrafoTest, PreparedBytesOfASteepGradientAndTheirClampedResult)
{
    trafo_->AddReplaceGradient(CMYK(0, 0, 0, 50), CMYK(0, 0, 0, 60), CMYK(0, 0, 0, 50), CMYK(0, 0, 0, 100), kPost,
                               0.5);
    const HLColorReplacement& r = trafo_->GetReplacements(kPost).GetAt(0);
    EXPECT_EQ(r.kind, 2);
    EXPECT_EQ(r.sourceBytes[3], 128);
    EXPECT_EQ(r.sourceDirectionBytes[3], 26);
    EXPECT_EQ(r.destinationDirectionBytes[3], 128);
    EXPECT_EQ(r.directionSquare, 26 * 26);
    EXPECT_EQ(r.byteTolerance, 1);
    EXPECT_EQ(Convert8({0, 0, 0, 154}), Bytes({0, 0, 0, 255}));
    EXPECT_EQ(Convert16({0, 0, 0, 0x9A00}), Words({0, 0, 0, 65535}));
    // Only the high byte counts; the result byte 128 is written in both bytes.
    EXPECT_EQ(Convert16({0, 0, 0, 0x80FF, 0, 0, 0, 0x8000}), Words({0, 0, 0, 32896, 0, 0, 0, 32896}));
}

TEST_F(HLReplaceColorTrafoTest, DirectionsAreScaledWithoutTheColourMinimum)
{
    trafo_->AddReplaceGradient(HLVector(3, HLColorTypes::kLab, 50, 0, 0), HLVector(3, HLColorTypes::kLab, 50, 20, 0),
                               HLVector(3, HLColorTypes::kLab, 50, 0, 0), HLVector(3, HLColorTypes::kLab, 50, -20, 0),
                               kPost, 0.5);
    const HLColorReplacement& r = trafo_->GetReplacements(kPost).GetAt(0);
    EXPECT_EQ(r.sourceDirectionBytes[0], 0);
    EXPECT_EQ(r.sourceDirectionBytes[1], 20);
    EXPECT_EQ(r.sourceDirectionBytes[2], 0);
    EXPECT_EQ(r.destinationDirectionBytes[1], -20);
    EXPECT_EQ(r.sourceBytes[0], 128);
}

TEST_F(HLReplaceColorTrafoTest, ADownwardGradientMatchesInAllThreePaths)
{
    trafo_->AddReplaceGradient(CMYK(0, 0, 0, 50), CMYK(0, 0, 0, 0), CMYK(0, 0, 0, 40), CMYK(0, 0, 0, 0), kPre, 0.5);
    EXPECT_EQ(trafo_->DoTrafo(CMYK(0, 0, 0, 25)), CMYK(0, 0, 0, 20));
    EXPECT_EQ(Convert8({0, 0, 0, 64}), Bytes({0, 0, 0, 51}));
    EXPECT_EQ(Convert16({0, 0, 0, 0x4000}), Words({0, 0, 0, 51 * 257}));
    EXPECT_EQ(trafo_->TestConversion(CMYK(0, 0, 0, 25), CMYK(0, 0, 0, 20)), 0);
}

TEST_F(HLReplaceColorTrafoTest, AddingChecksTheModeAndFoldsShortGradients)
{
    EXPECT_EQ(Raised([&] { trafo_->AddReplaceColor(CMYK(0, 0, 0, 1), CMYK(0, 0, 0, 2), 3, 0); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { AddBlackGradient(0, 0); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { AddBlackGradient(kFinal | kPre, 0); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { trafo_->GetReplacements(8); }).GetCode(), ArgErr);
    for (int32_t mode : {kFinal, kPre, kPost})
        EXPECT_EQ(trafo_->GetReplacements(mode).GetCount(), 0);
    EXPECT_EQ(Raised([&] {
                  trafo_->AddReplaceGradient(CMYK(0, 0, 0, 0), HLVector(3, HLColorTypes::kRGB), CMYK(0, 0, 0, 0),
                                             CMYK(0, 0, 0, 40), kPost, 0);
              }).GetCode(),
              DimMismatch);

    trafo_->AddReplaceGradient(CMYK(0, 0, 0, 10), CMYK(0, 0, 0.5, 10.5), CMYK(1, 2, 3, 4), CMYK(9, 9, 9, 9), kPost,
                               0.5);
    const HLColorReplacement& r = trafo_->GetReplacements(kPost).GetAt(0);
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.destination, CMYK(1, 2, 3, 4));
    EXPECT_EQ(r.sourceDirectionBytes.GetDim(), 0);
    EXPECT_EQ(r.directionSquare, 0);
    trafo_->RemoveAll();
    EXPECT_EQ(trafo_->GetReplacements(kPost).GetCount(), 0);
}

TEST_F(HLReplaceColorTrafoTest, ADestinationOfAnotherTypeNeverMatches)
{
    const HLVector rgb(3, HLColorTypes::kRGB, 255, 0, 0);
    trafo_->AddReplaceColor(CMYK(0, 100, 100, 0), rgb, kPre, 1);
    trafo_->AddReplaceColor(CMYK(100, 0, 0, 0), rgb, kPost, 1);
    trafo_->AddReplaceColor(CMYK(0, 0, 100, 0), rgb, kFinal, 1);
    for (const HLVector& color : {CMYK(0, 100, 100, 0), CMYK(100, 0, 0, 0), CMYK(0, 0, 100, 0)})
        EXPECT_EQ(trafo_->DoTrafo(color), color);
    // In pixels only the channel counts are seen: the three-channel destinations do not fit.
    EXPECT_EQ(Convert8({0, 255, 255, 0, 255, 0, 0, 0}), Bytes({0, 255, 255, 0, 255, 0, 0, 0}));
    // The first matching record of a list wins.
    trafo_->AddReplaceColor(CMYK(0, 100, 100, 0), CMYK(0, 0, 0, 100), kPre, 1);
    trafo_->AddReplaceColor(CMYK(0, 100, 100, 0), CMYK(0, 0, 0, 50), kPre, 1);
    EXPECT_EQ(trafo_->DoTrafo(CMYK(0, 100, 100, 0)), CMYK(0, 0, 0, 100));
    EXPECT_EQ(Convert8({0, 255, 255, 0}), Bytes({0, 0, 0, 255}));
}

TEST_F(HLReplaceColorTrafoTest, RunsOfEqualPixelsAreConvertedOnceAndModeZeroPassesTheWholeCall)
{
    trafo_->AddReplaceColor(CMYK(100, 0, 0, 0), CMYK(0, 0, 0, 100), kPost, 0);
    const Bytes pixels = {1, 2, 3, 4, 1, 2, 3, 4, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
    EXPECT_EQ(Convert8(pixels), Bytes({1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
    EXPECT_EQ(ref_->pixelCalls, 2);
    trafo_->SetReplaceMode(0);
    EXPECT_EQ(Convert8(pixels), pixels);
    EXPECT_EQ(ref_->pixelCalls, 3);
    EXPECT_EQ(ref_->pixelsSeen, 7);
    // Without the post bit the replacement rests.
    trafo_->SetReplaceMode(kFinal | kPre);
    EXPECT_EQ(Convert8(pixels), pixels);
    EXPECT_EQ(trafo_->DoTrafo(CMYK(100, 0, 0, 0)), CMYK(100, 0, 0, 0));
}

TEST_F(HLReplaceColorTrafoTest, TheReferencedTransformSeesSeparateOnePixelBuffers)
{
    Use(CountingCMYKTrafo::kReverse);
    trafo_->AddReplaceColor(CMYK(0, 0, 0, 100), CMYK(100, 100, 100, 100), kPost, 0);
    EXPECT_EQ(Convert8({10, 20, 30, 40, 255, 0, 0, 0}), Bytes({40, 30, 20, 10, 255, 255, 255, 255}));
    EXPECT_EQ(Convert16({10, 20, 30, 40}), Words({40, 30, 20, 10}));
    // Pixels with extra bytes after them: the extras are left alone.
    Bytes in = {1, 2, 3, 4, 99, 1, 2, 3, 4, 98};
    Bytes out(10, 0xEE);
    trafo_->ConvertImage8(2, 1, in.data(), out.data(), 1, 1, nullptr);
    EXPECT_EQ(out, Bytes({4, 3, 2, 1, 0xEE, 4, 3, 2, 1, 0xEE}));
}

TEST_F(HLReplaceColorTrafoTest, PixelPathsNeedAReferencedTransformThatConvertsPixels)
{
    HLObjectPtr<HLReplaceColorTrafo> bare(new HLReplaceColorTrafo(kFinal), true);
    bare->AddReplaceColor(CMYK(0, 0, 0, 100), CMYK(0, 0, 0, 50), kFinal, 0);
    EXPECT_FALSE(bare->CanConvertPixels8());
    EXPECT_EQ(bare->GetDstDim(4), 0);
    EXPECT_EQ(bare->DoTrafo(CMYK(0, 0, 0, 100)), CMYK(0, 0, 0, 50));
    EXPECT_EQ(bare->DoTrafo(CMYK(1, 0, 0, 100)), CMYK(1, 0, 0, 100));
    uint8_t pixel[4] = {};
    const uint8_t* in[1] = {pixel};
    uint8_t* out[1] = {pixel};
    const int32_t steps[1] = {4};
    uint16_t word[4] = {};
    const uint16_t* in16[1] = {word};
    uint16_t* out16[1] = {word};
    EXPECT_EQ(Raised([&] { bare->ConvertPixels8(1, in, out, steps, steps, nullptr); }).GetCode(), UnexpectedErr);
    EXPECT_EQ(Raised([&] { bare->ConvertPixels16(1, in16, out16, steps, steps, nullptr); }).GetCode(), UnexpectedErr);
    bare->ConvertPixels8(0, in, out, steps, steps, nullptr);
    EXPECT_EQ(bare->TestConversion(CMYK(0, 0, 0, 100), CMYK(0, 0, 0, 50)), 0);

    Use(CountingCMYKTrafo::kIdentity, false);
    EXPECT_FALSE(trafo_->CanConvertPixels16());
    EXPECT_EQ(Raised([&] { trafo_->ConvertPixels16(1, in16, out16, steps, steps, nullptr); }).GetCode(), UnexpectedErr);
    HLColorReplacement odd;
    odd.kind = 3;
    odd.source = CMYK(0, 0, 0, 0);
    odd.Prepare();
    HLVector v = CMYK(0, 0, 0, 0);
    EXPECT_EQ(Raised([&] { trafo_->Match(odd, v, v, 0); }).GetCode(), UndefProc);
    EXPECT_EQ(Raised([&] { trafo_->Match8(odd, pixel, pixel, 4, 0); }).GetCode(), UndefProc);
}

TEST_F(HLReplaceColorTrafoTest, ImagesAndColoursConvertWithoutHeapRequests)
{
    AddBlackGradient(kPre, 0.5);
    trafo_->AddReplaceColor(CMYK(0, 0, 0, 100), CMYK(0, 0, 0, 100), kFinal, 0);
    trafo_->AddReplaceColor(CMYK(100, 0, 0, 0), CMYK(100, 0, 0, 0), kPost, 1);
    const int32_t width = 64, height = 16;
    Bytes in(width * height * 4);
    Words in16(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        in[i] = static_cast<uint8_t>((i * 37) % 251);
        in16[i] = static_cast<uint16_t>(in[i] * 257);
    }
    Bytes out(in.size());
    Words out16(in.size());
    HLVector color = CMYK(0, 0, 0, 25), result;
    gAllocations = 0;
    gCountAllocations = true;
    trafo_->ConvertImage8(width, height, in.data(), out.data(), 0, 0, nullptr);
    trafo_->ConvertImage16(width, height, in16.data(), out16.data(), 0, 0, nullptr);
    for (int i = 0; i < 100; ++i)
        result = trafo_->DoTrafo(color);
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(result, CMYK(0, 0, 0, 20));
    EXPECT_EQ(out, in);
}
