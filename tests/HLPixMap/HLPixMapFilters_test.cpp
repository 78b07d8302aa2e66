/*
 * Checks the blur, convolution and sharpening filters of pixel maps from the bottom up: first the
 * integer kernels, then the filters for one line, then whole images. Expected images are built
 * from the line filters already tested, or by adding samples by hand, and must match exactly, so
 * the rounding and the order of the passes count too. Sharpening is compared with its separate
 * steps, a blur followed by a merge, and then with itself when cut into strips. The strip budget
 * is shared by the whole program and has to be set back after use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "HLColor/HLChannelBlendTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLCore/HLError.h"
#include "HLIO/HLProgress.h"
#include "HLPixMap/HLPixMap.h"
#include "HLPixMap/HLPixMapTools.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// Returns the samples of all channels in storage order as 32-bit numbers, so 8-bit and 16-bit maps
// can be compared by the same code. The map is unlocked again before returning.
std::vector<uint32_t> PixFilterSamples(HLPixMap& map)
{
    const uint8_t* p = map.GetAllData();
    const int64_t n = map.GetImageBytes() / map.GetSampleBytes();
    std::vector<uint32_t> out(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
        out[i] = map.GetSampleBytes() == 2 ? reinterpret_cast<const uint16_t*>(p)[i] : p[i];
    map.Unlock();
    return out;
}

// A map of pseudo-random samples with some structure.
void PixFilterNoise(HLPixMap& map, int32_t width, int32_t height, HLColorType type, int32_t format, uint32_t seed)
{
    map.Allocate(width, height, type, format, 0, 0);
    std::mt19937 random(seed);
    uint8_t* p = map.GetAllDataWrite();
    const int64_t n = map.GetImageBytes() / map.GetSampleBytes();
    for (int64_t i = 0; i < n; ++i) {
        // The random part is at most 199 and the ramp over the pixels at most 49, so v stays at or
        // below 248 and fits a byte. Times 257 it is at most 63736 and fits 16 bits. The same seed
        // gives the same picture at both depths.
        const uint32_t v = (random() % 200) + uint32_t((i / map.GetChannels()) % 50);
        if (format == 2)
            reinterpret_cast<uint16_t*>(p)[i] = uint16_t(v * 257);
        else
            p[i] = uint8_t(v);
    }
    map.Unlock();
}

struct PixFilterBudgetRestorer
{
    // Runs even when an assertion leaves the test early, so a small budget cannot leak into the
    // tests that follow.
    ~PixFilterBudgetRestorer() { HLSetSharpenStripBudget(0); }
};

}  // namespace

TEST(HLPixMapFilters, Kernels)
{
    int32_t w[kHLBlurKernelSize];
    EXPECT_EQ(HLGaussKernel(w, 1.0), 4);
    // The weights are 100 * exp(-k * k / 2) cut to whole numbers: 60.65 becomes 60, 13.5 becomes
    // 13 and 1.1 becomes 1. The weight at k = 4 is 0 and is not counted in the length.
    EXPECT_EQ((std::vector<int32_t>(w, w + 5)), (std::vector<int32_t>{100, 60, 13, 1, 0}));
    EXPECT_EQ(HLGaussKernel(w, 0.05), 1);
    EXPECT_EQ(w[0], 100);
    // Against the Gaussian itself for a wide sigma: peak 1000 / 20 = 50.
    const int32_t length = HLGaussKernel(w, 20.0);
    // 800 is 2 * 20 * 20. At k = 55 the value is about 1.14 and still counts; at k = 56 it is
    // about 0.99, which is cut to 0.
    for (int32_t k = 0; k < length; ++k)
        EXPECT_EQ(w[k], int32_t(50 * std::exp(-k * k / 800.0))) << k;
    EXPECT_EQ(w[length], 0);
    EXPECT_EQ(HLTriangleKernel(w, 3.7), 3);
    // The width 3.7 is cut to 3, and the weights fall by one from there. A width below 1 leaves no
    // weight at all, as the next check shows.
    EXPECT_EQ((std::vector<int32_t>(w, w + 4)), (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(HLTriangleKernel(w, 0.5), 0);
    // A very wide triangle keeps to the kernel's 255 weights.
    EXPECT_EQ(HLTriangleKernel(w, 460), 255);
    EXPECT_EQ(w[254], 1);

    struct Case
    {
        double radius;
        int32_t mode;
        int32_t mode2;
        int32_t length;
    };
    for (const Case& c : {Case{3, 0, 4, 6}, Case{3, 2, 4, 6}, Case{1.5, 0, 1, 5}, Case{0.05, 5, 1, 1},
                          Case{4.9, 3, 3, 4}, Case{2, 7, 7, 0}, Case{200, 0, 4, 255}}) {
        // The mode goes in and comes back changed where the function picks the kernel itself: mode
        // 0 becomes 4 for radius 3 but 1 for radius 1.5. The length starts at -1, so a case that
        // failed to set it would be noticed.
        double radius = c.radius;
        int32_t mode = c.mode, len = -1;
        HLMakeBlurKernel(radius, mode, len, w);
        EXPECT_EQ(mode, c.mode2) << c.radius << " " << c.mode;
        EXPECT_EQ(len, c.length) << c.radius << " " << c.mode;
    }
}

TEST(HLPixMapFilters, LineFilters)
{
    int32_t w[kHLBlurKernelSize];
    const int32_t length = HLGaussKernel(w, 2.0);
    // One sample, a constant line, and a direct sum at an edge.
    uint32_t one = 77, out1 = 0;
    // The filter divides by the weights that fall on the line, so a single sample comes back as it
    // was, 77 * w[0] / w[0], and a constant line stays constant up to its ends.
    HLConvolveLine(&out1, &one, 1, w, length);
    EXPECT_EQ(out1, 77u);
    std::vector<uint32_t> flat(40, 65535), out(40);
    HLConvolveLine(out.data(), flat.data(), 40, w, length);
    for (uint32_t v : out)
        EXPECT_EQ(v, 65535u);
    std::vector<uint32_t> line(40);
    for (int32_t i = 0; i < 40; ++i)
        line[i] = uint32_t((i * 97) % 256);
    HLConvolveLine(out.data(), line.data(), 40, w, length);
    // At sample 0 the left half of the kernel lies outside the line. Those weights are left out of
    // the sum and of the divisor alike, and the division cuts to a whole number.
    uint64_t sum = 0, total = 0;
    for (int32_t k = 0; k < length; ++k) {
        sum += uint64_t(w[k]) * line[k];
        total += w[k];
    }
    EXPECT_EQ(out[0], sum / total);

    // The running triangle equals the convolution with the weights L - |k|, for short and
    // long lines and lengths up to the kernel's size; 16-bit sums do not overflow.
    std::mt19937 random(5);
    // Lines shorter than the kernel make the running sum meet both ends at once. The weights of
    // length 255 add up to 255 * 255 = 65025, and with samples of 65535 the sum reaches
    // 4261413375, just below the limit of 32 bits.
    for (int32_t n : {1, 2, 7, 50, 600})
        for (int32_t l : {2, 3, 10, 255}) {
            std::vector<uint32_t> in(static_cast<size_t>(n)), a(in), b(in);
            for (uint32_t& v : in)
                v = random() % 65536;
            int32_t tri[kHLBlurKernelSize];
            for (int32_t k = 0; k < kHLBlurKernelSize; ++k)
                tri[k] = k < l ? l - k : 0;
            HLConvolveLine(a.data(), in.data(), n, tri, l);
            HLTriangleAverageLine(b.data(), in.data(), n, l);
            ASSERT_EQ(a, b) << n << " " << l;
        }
}

TEST(HLPixMapFilters, BlurImages)
{
    // Mode 1 with radius 0.05 has a kernel of one weight: nothing changes.
    HLPixMap map;
    PixFilterNoise(map, 9, 7, kRGB, 1, 1);
    const std::vector<uint32_t> before = PixFilterSamples(map);
    map.Blur(0.05, 1, nullptr);
    EXPECT_EQ(PixFilterSamples(map), before);
    // Mode 0 with radius 3 is the running triangle of half-width 6, rows then columns, per channel.
    for (int32_t format : {1, 2}) {
        HLPixMap blurred;
        PixFilterNoise(blurred, 13, 11, kRGB, format, 2);
        // The expected image is worked out in place: the rows are filtered and put back, then the
        // columns are filtered from those results. Each pass cuts to whole numbers, so doing the
        // columns first could give other values.
        std::vector<uint32_t> want = PixFilterSamples(blurred);
        int32_t tri[kHLBlurKernelSize];
        // 6.9 is cut to 6, giving the weights 6, 5, 4, 3, 2, 1, the length passed to the line
        // filter below.
        HLTriangleKernel(tri, 6.9);
        std::vector<uint32_t> in, out;
        for (int32_t c = 0; c < 3; ++c) {
            for (int32_t y = 0; y < 11; ++y) {
                in.assign(13, 0);
                for (int32_t x = 0; x < 13; ++x)
                    in[x] = want[size_t((y * 13 + x) * 3 + c)];
                out.assign(13, 0);
                HLConvolveLine(out.data(), in.data(), 13, tri, 6);
                for (int32_t x = 0; x < 13; ++x)
                    want[size_t((y * 13 + x) * 3 + c)] = out[x];
            }
            for (int32_t x = 0; x < 13; ++x) {
                in.assign(11, 0);
                for (int32_t y = 0; y < 11; ++y)
                    in[y] = want[size_t((y * 13 + x) * 3 + c)];
                out.assign(11, 0);
                HLConvolveLine(out.data(), in.data(), 11, tri, 6);
                for (int32_t y = 0; y < 11; ++y)
                    want[size_t((y * 13 + x) * 3 + c)] = out[y];
            }
        }
        blurred.Blur(3, 0, nullptr);
        EXPECT_EQ(blurred.GetFormat(), format);
        EXPECT_EQ(PixFilterSamples(blurred), want) << format;
    }
    // A radius beyond the kernel's size, 16-bit: clean, and a constant stays constant.
    HLPixMap wide;
    // The fill is given as a byte and repeated, so each 16-bit sample is 0xABAB.
    wide.Allocate(300, 4, kGray, 2, 0, 0xAB);
    wide.Blur(200, 0, nullptr);
    for (uint32_t v : PixFilterSamples(wide))
        ASSERT_EQ(v, 0xABABu);
    HLPixMap odd;
    odd.Allocate(2, 2, kGray, 10, 0, 0);
    // Formats carried by size only have no samples the filter could compute with, so they are
    // refused.
    EXPECT_EQ(Raised([&] { odd.Blur(3, 0, nullptr); }).GetCode(), FormatErr);
}

TEST(HLPixMapFilters, Convolve5x5)
{
    HLPixMap map;
    PixFilterNoise(map, 7, 6, kRGB, 1, 3);
    const std::vector<uint32_t> before = PixFilterSamples(map);
    int32_t identity[25] = {};
    // Entry 12 is the middle of the 5 x 5 kernel, row 2 and column 2.
    identity[12] = 1;
    map.Convolve5x5(identity, 0);
    EXPECT_EQ(PixFilterSamples(map), before);
    // A box blur with replicated edges: the corner by hand.
    int32_t box[25];
    std::fill(box, box + 25, 1);
    map.Convolve5x5(box, 25);
    const std::vector<uint32_t> after = PixFilterSamples(map);
    // Reads the image from before the filter and moves coordinates outside it to the nearest edge.
    // For the corner (0, 0) this counts the corner pixel 9 times among the 25.
    auto at = [&](int32_t x, int32_t y, int32_t c) {
        return before[size_t((std::clamp(y, 0, 5) * 7 + std::clamp(x, 0, 6)) * 3 + c)];
    };
    for (int32_t c = 0; c < 3; ++c) {
        int32_t sum = 0;
        for (int32_t dy = -2; dy <= 2; ++dy)
            for (int32_t dx = -2; dx <= 2; ++dx)
                sum += int32_t(at(dx, dy, c));
        EXPECT_EQ(after[size_t(c)], uint32_t(sum / 25)) << c;
        sum = 0;
        // The second sample lies in the bottom row, so row 5 is counted three times, for dy = 0, 1
        // and 2.
        for (int32_t dy = -2; dy <= 2; ++dy)
            for (int32_t dx = -2; dx <= 2; ++dx)
                sum += int32_t(at(3 + dx, 5 + dy, c));
        EXPECT_EQ(after[size_t((5 * 7 + 3) * 3 + c)], uint32_t(sum / 25)) << c;
    }
    int32_t negative[25] = {};
    negative[12] = -1;
    // The kernel turns each sample v into -v, which must be limited to 0 and not wrap to a large
    // unsigned value.
    map.Convolve5x5(negative, 0);
    for (uint32_t v : PixFilterSamples(map))
        EXPECT_EQ(v, 0u);
    HLPixMap narrow;
    PixFilterNoise(narrow, 4, 100, kGray, 1, 4);
    const std::vector<uint32_t> narrowBefore = PixFilterSamples(narrow);
    // A map narrower than the 5 columns of the kernel is left as it is, however high it is.
    narrow.Convolve5x5(negative, 0);
    EXPECT_EQ(PixFilterSamples(narrow), narrowBefore);
}

TEST(HLPixMapFilters, SharpenIsBlurAndMergeInAnyStrips)
{
    PixFilterBudgetRestorer restore;
    // Amount 0 changes nothing.
    HLPixMap map;
    PixFilterNoise(map, 5, 9, kRGB, 1, 6);
    const std::vector<uint32_t> before = PixFilterSamples(map);
    map.Sharpen(2, 0, 0.01, 1, nullptr);
    EXPECT_EQ(PixFilterSamples(map), before);

    // One strip: the image merged with a blurred copy through the "Unsharpen" table.
    HLPixMap direct, blurred;
    // Both copies must be taken before the map itself is sharpened below, since they start from
    // the same samples.
    direct.CopyFrom(&map);
    blurred.CopyFrom(&map);
    blurred.Blur(2, 1, nullptr);
    HLObjectPtr<HLMergeChannelTrafo> blend(new HLMergeChannelTrafo(0.8, 22, 0.01), true);
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    blend->BuildLink(link.GetPtr());
    // One table serves all three channels; each channel is merged with the same channel of the
    // blurred copy over all 9 rows.
    for (int32_t c = 0; c < 3; ++c)
        direct.MergeRows(&blurred, link.GetPtr(), c, c, 0, 0, 9, nullptr);
    map.Sharpen(2, 0.8, 0.01, 1, nullptr);
    EXPECT_EQ(PixFilterSamples(map), PixFilterSamples(direct));
    EXPECT_NE(PixFilterSamples(map), before);

    // Three strips of at least 1000 rows give the same as one; 16-bit stays 16-bit.
    for (int32_t format : {1, 2}) {
        HLPixMap one, three;
        PixFilterNoise(one, 3, 3100, kGray, format, 7);
        three.CopyFrom(&one);
        // This runs while the budget is still 0, so it gives the result in one piece. The budget
        // of 1 set next is so small that the least strip height of 1000 decides, which cuts 3100
        // rows into three strips.
        one.Sharpen(3, 1.0, 0.0, 0, nullptr);
        HLSetSharpenStripBudget(1);
        struct Count : HLProgress
        {
            double last = -1;
            void SetProgress(double f) override { last = f; }
        } progress;
        three.Sharpen(3, 1.0, 0.0, 0, &progress);
        // The budget goes back inside the loop, because the reference image of the next format
        // must again be made in one piece.
        HLSetSharpenStripBudget(0);
        EXPECT_EQ(three.GetFormat(), format);
        // The blur needs rows from beyond a strip's border, and these must be unsharpened ones. A
        // strip that lacked them, or took finished ones, would show at the seams.
        EXPECT_EQ(PixFilterSamples(three), PixFilterSamples(one)) << format;
        EXPECT_NEAR(progress.last, 1.0, 1e-9);
    }
}

TEST(HLPixMapFilters, EstimateSharpenAmount)
{
    HLPixMap flat;
    flat.Allocate(30, 30, kGray, 1, 0, 128);
    // 101 lies outside the range of amounts and stands for an image in which no sample deviates
    // from its blurred copy.
    EXPECT_EQ(flat.EstimateSharpenAmount(0, 1.0, 0.0), 101);
    HLPixMap noisy;
    PixFilterNoise(noisy, 40, 40, kRGB, 1, 8);
    EXPECT_EQ(noisy.EstimateSharpenAmount(0, 0.3, 0.0), 0);
    const double amount = noisy.EstimateSharpenAmount(1, 2.0, 0.0);
    EXPECT_GE(amount, 0);
    EXPECT_LE(amount, 100);
    // Every deviation below the threshold: nothing would clip.
    EXPECT_EQ(noisy.EstimateSharpenAmount(1, 2.0, 1.1), 100);
    EXPECT_EQ(Raised([&] { noisy.EstimateSharpenAmount(3, 2.0, 0); }).GetCode(), IndexError);

    // The histogram by hand: a deviation of 10 up with headroom 55 (550 %, limited to bin 100),
    // 50 down with headroom 20 (40 %), an equal sample skipped, one below the threshold.
    const uint32_t line[4] = {200, 20, 77, 100};
    const uint32_t smooth[4] = {190, 70, 77, 101};
    int64_t histogram[101] = {};
    // Three samples are counted, since only the equal one is skipped. The one below the threshold,
    // 100 against 101, goes into bin 100 together with the limited 550 %, which gives that bin its
    // 2.
    EXPECT_EQ(HLSharpenHeadroomHistogram(line, 4, histogram, smooth, 2), 3);
    EXPECT_EQ(histogram[100], 2);
    EXPECT_EQ(histogram[40], 1);
}
