#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLIO/HLProgress.h"
#include "HLPixMap/HLPixMap.h"
#include "HLPixMap/HLPixMapTools.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

std::vector<int32_t> PixResample(const std::vector<int32_t>& in, int32_t d, int32_t type)
{
    HLResampleWeights cache;
    std::vector<int32_t> out(size_t(std::max(d, 1)), -7);
    HLResampleLine(cache, out.data(), d, in.data(), int32_t(in.size()), type);
    out.resize(size_t(std::max(d, 0)));
    return out;
}

const int32_t kPixResampleTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 100};

std::vector<uint32_t> PixResampleSamples(HLPixMap& map)
{
    const uint8_t* p = map.GetAllData();
    const int64_t n = map.GetImageBytes() / map.GetSampleBytes();
    std::vector<uint32_t> out(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
        out[i] = map.GetSampleBytes() == 2 ? reinterpret_cast<const uint16_t*>(p)[i] : p[i];
    map.Unlock();
    return out;
}

}  // namespace

TEST(HLPixMapResample, KnownLines)
{
    EXPECT_EQ(PixResample({0, 100}, 4, 2), (std::vector<int32_t>{0, 0, 50, 100}));
    EXPECT_EQ(PixResample({0, 100}, 4, 1), (std::vector<int32_t>{0, 0, 100, 100}));
    EXPECT_EQ(PixResample({10, 20, 30}, 2, 2), (std::vector<int32_t>{13, 26}));
    EXPECT_EQ(PixResample({1, 2, 3, 4, 5}, 1, 1), (std::vector<int32_t>{3}));
    // A ramp halved: the area average is the mean of each pair; Catmull-Rom at the output
    // centres reproduces the ramp at the phase 7/15 (2i + 7/15 samples, truncated).
    const std::vector<int32_t> ramp = {0, 10, 20, 30, 40, 50, 60, 70};
    EXPECT_EQ(PixResample(ramp, 4, 2), (std::vector<int32_t>{5, 25, 45, 65}));
    const std::vector<int32_t> points = PixResample(ramp, 4, 5);
    EXPECT_EQ(points[1], 24);
    EXPECT_EQ(points[2], 44);
    // Equal lengths copy, no input gives zeros.
    for (int32_t type : kPixResampleTypes)
        EXPECT_EQ(PixResample({5, 9, 1}, 3, type), (std::vector<int32_t>{5, 9, 1})) << type;
    EXPECT_EQ(PixResample({}, 3, 5), (std::vector<int32_t>{0, 0, 0}));
    // Invalid types for the direction.
    for (int32_t type : {11, 100, 12, -1})
        EXPECT_EQ(Raised([&] { PixResample({1, 2}, 4, type); }).GetCode(), ArgErr) << type;
    EXPECT_EQ(Raised([&] { PixResample({1, 2, 3, 4}, 2, 12); }).GetCode(), ArgErr);
}

TEST(HLPixMapResample, LinearRampThroughLinearAndCubicFilters)
{
    // A linear ramp is reproduced by linear interpolation and by the interpolating cubics
    // (Catmull-Rom reproduces linear functions) away from the ends, within the truncation.
    std::vector<int32_t> ramp(20);
    for (int32_t i = 0; i < 20; ++i)
        ramp[i] = 1000 * i;
    for (int32_t type : {2, 5, 7}) {
        const std::vector<int32_t> out = PixResample(ramp, 60, type);
        for (int32_t i = 6; i < 54; ++i) {
            // Output i is at input position i / 3 - 0.5, the phase quantised to 1/15.
            const double at = i * 20.0 / 60.0 - 0.5;
            EXPECT_NEAR(out[i], 1000 * at, type == 2 ? 1.0 : 1000.0 / 15 + 1) << type << " " << i;
        }
    }
    // The B-spline smooths but keeps a ramp too (it reproduces linear functions).
    const std::vector<int32_t> spline = PixResample(ramp, 40, 4);
    for (int32_t i = 6; i < 34; ++i)
        EXPECT_NEAR(spline[i], 1000 * (i / 2.0 - 0.5), 1000.0 / 15 + 1) << i;
}

TEST(HLPixMapResample, IntegerWeightsArePublishedCubics)
{
    struct Kind
    {
        int32_t type;
        double b, c;
    };
    for (const Kind& k : {Kind{4, 1, 0}, Kind{5, 0, 0.5}, Kind{0, 0, 0.5}, Kind{6, 1.0 / 3, 1.0 / 3}, Kind{7, 0, 0.5}})
        for (int64_t r = 0; r < 15; ++r) {
            int64_t w[4], divisor = 0;
            HLResampleIntegerWeights(k.type, r, w, &divisor);
            const double t = r / 15.0;
            const double want[4] = {HLMitchellFilter(k.b, k.c, 1 + t), HLMitchellFilter(k.b, k.c, t),
                                    HLMitchellFilter(k.b, k.c, 1 - t), HLMitchellFilter(k.b, k.c, 2 - t)};
            for (int32_t i = 0; i < 4; ++i)
                EXPECT_NEAR(double(w[i]) / double(divisor), want[i], 1e-12) << k.type << " " << r << " " << i;
        }
    for (int64_t h = 0; h < 31; ++h) {
        int64_t w[4], divisor = 0;
        HLResampleIntegerWeights(3, h, w, &divisor);
        EXPECT_EQ(w[0] + w[1] + w[2] + w[3], 1922) << h;
    }
    // The published filter's values.
    EXPECT_NEAR(HLMitchellFilter(1.0 / 3, 1.0 / 3, 0), 16.0 / 18, 1e-15);
    EXPECT_NEAR(HLMitchellFilter(0, 0.5, 1), 0, 1e-15);
    EXPECT_EQ(HLMitchellFilter(1, 0, 2.5), 0);
}

TEST(HLPixMapResample, ConstantStaysConstantEveryTypeBothWays)
{
    for (int32_t type : kPixResampleTypes)
        for (int32_t v : {0, 1, 255, 65535})
            for (int32_t s : {3, 7, 40})
                for (int32_t d : {1, 2, 5, 13, 39, 41, 97}) {
                    if (!HLResampleTypeValid(type, d, s))
                        continue;
                    const std::vector<int32_t> out = PixResample(std::vector<int32_t>(size_t(s), v), d, type);
                    for (int32_t i = 0; i < d; ++i)
                        ASSERT_EQ(out[i], v) << type << " " << v << " " << s << "->" << d << " at " << i;
                }
}

TEST(HLPixMapResample, ResizePixMaps)
{
    // The same size changes nothing; half and double sizes of a constant stay constant; 16-bit
    // overshoot is limited.
    for (int32_t format : {1, 2}) {
        HLPixMap map;
        map.Allocate(8, 6, kRGB, format, 0, 0x9C);
        const std::vector<uint32_t> flat = PixResampleSamples(map);
        for (int32_t type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
            map.Resize(8, 6, type, nullptr);
            EXPECT_EQ(PixResampleSamples(map), flat);
            HLPixMap big;
            big.Allocate(8, 6, kRGB, format, 0, 0x9C);
            big.Resize(17, 13, type, nullptr);
            EXPECT_EQ(big.GetWidth(), 17);
            EXPECT_EQ(big.GetFormat(), format);
            for (uint32_t v : PixResampleSamples(big))
                ASSERT_EQ(v, flat[0]) << type;
            big.Resize(4, 3, type, nullptr);
            for (uint32_t v : PixResampleSamples(big))
                ASSERT_EQ(v, flat[0]) << type;
        }
    }
    // A hard edge overshoots under Catmull-Rom: 16-bit results stay inside 0..65535.
    HLPixMap edge;
    edge.Allocate(8, 1, kGray, 2, 0, 0);
    auto* w = reinterpret_cast<uint16_t*>(edge.GetAllDataWrite());
    for (int32_t i = 4; i < 8; ++i)
        w[i] = 65535;
    edge.Unlock();
    edge.Resize(40, 1, 5, nullptr);
    const std::vector<uint32_t> samples = PixResampleSamples(edge);
    EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 65535u);
    EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), 0u);
    // Invalid types fail before the pixels go; a map cannot be resampled from itself.
    HLPixMap map;
    map.Allocate(4, 4, kRGB, 1, 0, 1);
    EXPECT_EQ(Raised([&] { map.Resize(8, 8, 11, nullptr); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { map.Resize(8, 8, 12, nullptr); }).GetCode(), ArgErr);
    EXPECT_EQ(map.GetWidth(), 4);
    EXPECT_EQ(Raised([&] { map.ResampleFrom(&map, 1, nullptr); }).GetCode(), ArgErr);
    map.Resize(2, 2, 11, nullptr);
    EXPECT_EQ(map.GetWidth(), 2);
}

TEST(HLPixMapResample, ResampleFromReportsBothPasses)
{
    struct Recorder : HLProgress
    {
        std::vector<double> seen;
        void SetProgress(double f) override { seen.push_back(f); }
    } progress;
    HLPixMap source, map;
    source.Allocate(6, 4, kGray, 1, 0, 3);
    map.Allocate(3, 8, kGray, 1, 0, 0);
    map.ResampleFrom(&source, 2, &progress);
    // Four source rows, then the columns in one block of neighbouring pixels.
    ASSERT_EQ(progress.seen.size(), 4u + 1u);
    EXPECT_EQ(progress.seen[3], 0.5);
    EXPECT_EQ(progress.seen.back(), 1.0);
    for (uint32_t v : PixResampleSamples(map))
        EXPECT_EQ(v, 3u);
}
