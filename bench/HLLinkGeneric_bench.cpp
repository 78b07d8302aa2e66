// The device-link table on 16-bit pixel buffers beside LittleCMS's 16-bit transform of the same
// grid (CMYK to CMYK and RGB to RGB, a 17-point power grid and an 11-point general grid), and the
// fast ink model on single six-channel colours. After the runs it prints, for each link case,
// the engine's pixel rate over LittleCMS's from the same run (the medians when repeated).
// Usage: HLLinkGeneric_bench [Google Benchmark options]
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLFastInkTrafo.h"
#include "HLMath/HLLinkGeneric.h"

namespace {

constexpr int32_t kLinkBenchPixels = 1 << 16;

// Smooth, mixing node values.
class LinkBenchTable : public HLLinkGeneric
{
public:
    void ComputeNode(const uint16_t* x, uint16_t* y) override
    {
        const int32_t n = GetInputChannels();
        for (int32_t o = 0; o < GetOutputChannels(); ++o) {
            double v = 0;
            for (int32_t c = 0; c < n; ++c)
                v += (c == o ? 0.7 : 0.3 / (n - 1)) * std::pow(x[c] / 65535.0, 1.0 + 0.2 * c);
            y[o] = static_cast<uint16_t>(std::lround(std::min(1.0, v) * 65535));
        }
    }
};

std::vector<uint16_t> LinkBenchPixels(int32_t channels)
{
    std::vector<uint16_t> pixels(static_cast<size_t>(kLinkBenchPixels) * channels);
    uint32_t state = 12345;
    for (uint16_t& v : pixels) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<uint16_t>(state >> 16);
    }
    return pixels;
}

void LinkBenchEngine(benchmark::State& state)
{
    const int32_t channels = static_cast<int32_t>(state.range(0));
    const int32_t points = static_cast<int32_t>(state.range(1));
    LinkBenchTable table;
    table.Setup(channels, channels, points, 0);
    table.Prepare(false, false, nullptr);
    const std::vector<uint16_t> in = LinkBenchPixels(channels);
    std::vector<uint16_t> out(in.size());
    const uint16_t* inPlanes[4];
    uint16_t* outPlanes[4];
    int32_t steps[4];
    for (int32_t c = 0; c < channels; ++c) {
        inPlanes[c] = in.data() + c;
        outPlanes[c] = out.data() + c;
        steps[c] = channels;
    }
    for (auto _ : state) {
        table.Convert16(kLinkBenchPixels, inPlanes, outPlanes, steps, steps, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kLinkBenchPixels);
}

// The same nodes as a LittleCMS device link, converted by its optimised 16-bit transform at
// the same grid size.
void LinkBenchLittleCMS(benchmark::State& state)
{
    const int32_t channels = static_cast<int32_t>(state.range(0));
    const int32_t points = static_cast<int32_t>(state.range(1));
    LinkBenchTable table;
    table.Setup(channels, channels, points, 0);
    table.Prepare(false, false, nullptr);
    std::vector<cmsUInt16Number> nodes(static_cast<size_t>(table.GetNodeCount()) * channels);
    for (int32_t n = 0; n < table.GetNodeCount(); ++n)
        table.GetNode(n, &nodes[static_cast<size_t>(n) * channels]);
    cmsContext context = cmsCreateContext(nullptr, nullptr);
    cmsPipeline* pipeline = cmsPipelineAlloc(context, channels, channels);
    cmsPipelineInsertStage(pipeline, cmsAT_END,
                           cmsStageAllocCLut16bit(context, points, channels, channels, nodes.data()));
    cmsHPROFILE link = cmsCreateProfilePlaceholder(context);
    cmsSetDeviceClass(link, cmsSigLinkClass);
    const cmsColorSpaceSignature space = channels == 4 ? cmsSigCmykData : cmsSigRgbData;
    cmsSetColorSpace(link, space);
    cmsSetPCS(link, space);
    cmsWriteTag(link, cmsSigAToB0Tag, pipeline);
    const cmsUInt32Number format = channels == 4 ? TYPE_CMYK_16 : TYPE_RGB_16;
    cmsHTRANSFORM transform = cmsCreateTransformTHR(context, link, format, nullptr, format, INTENT_PERCEPTUAL,
                                                    cmsFLAGS_NOCACHE | cmsFLAGS_GRIDPOINTS(points));
    const std::vector<uint16_t> in = LinkBenchPixels(channels);
    std::vector<uint16_t> out(in.size());
    for (auto _ : state) {
        cmsDoTransform(transform, in.data(), out.data(), kLinkBenchPixels);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kLinkBenchPixels);
    cmsDeleteTransform(transform);
    cmsCloseProfile(link);
    cmsPipelineFree(pipeline);
    cmsDeleteContext(context);
}

// A smooth six-ink print model in Lab.
class LinkBenchPrinter : public HLColorTypeTrafo
{
public:
    HLColorType GetSrcType() const override { return HLColorTypeForChannels(6); }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        double f[6];
        for (int32_t c = 0; c < 6; ++c)
            f[c] = in.At(c) / 100;
        HLVector out(3, HLColorTypes::kLab);
        out[0] = 95 * (1 - 0.5 * f[0]) * (1 - 0.45 * f[1]) * (1 - 0.1 * f[2]) * (1 - 0.85 * f[3]) * (1 - 0.2 * f[4]) *
                 (1 - 0.3 * f[5]);
        out[1] = -30 * f[0] + 60 * f[1] - 8 * f[2] + 40 * f[4] - 50 * f[5];
        out[2] = -45 * f[0] - 10 * f[1] + 80 * f[2] + 60 * f[4] + 20 * f[5];
        return out;
    }
};

void FastInkSixChannels(benchmark::State& state)
{
    HLObjectPtr<HLTrafo> printer(new LinkBenchPrinter(), true);
    HLFastInkTrafo ink;
    ink.BuildFromTrafos(printer.GetPtr(), nullptr, nullptr, nullptr, 0, nullptr);
    HLVector in(6, HLColorTypeForChannels(6));
    double sum = 0;
    int32_t k = 0;
    for (auto _ : state) {
        for (int32_t c = 0; c < 6; ++c)
            in[c] = (k * (c + 3) * 7 + c * 13) % 101;
        ++k;
        sum += ink.DoTrafo(in).At(0);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(LinkBenchEngine)->Args({4, 17})->Args({4, 11})->Args({3, 17})->Args({3, 11});
BENCHMARK(LinkBenchLittleCMS)->Args({4, 17})->Args({4, 11})->Args({3, 17})->Args({3, 11});
BENCHMARK(FastInkSixChannels);

namespace {

// The console report, keeping each link case's pixel rate per engine.
class LinkBenchReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        benchmark::ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            const auto rate = run.counters.find("items_per_second");
            if (run.error_occurred || rate == run.counters.end())
                continue;
            // Single runs, or the median of repeated ones.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            auto& entry = rates_[run.run_name.args];
            if (run.run_name.function_name == "LinkBenchEngine")
                entry.first = rate->second;
            else if (run.run_name.function_name == "LinkBenchLittleCMS")
                entry.second = rate->second;
        }
    }

    void PrintRatios() const
    {
        const char* const cases[][2] = {{"4/17", "CMYK -> CMYK, 17 points"},
                                        {"4/11", "CMYK -> CMYK, 11 points"},
                                        {"3/17", "RGB -> RGB, 17 points"},
                                        {"3/11", "RGB -> RGB, 11 points"}};
        for (const auto& [args, title] : cases) {
            const auto found = rates_.find(args);
            if (found == rates_.end() || found->second.first <= 0 || found->second.second <= 0)
                continue;
            const auto [engine, littleCMS] = found->second;
            std::printf("%s: engine %.1f, LittleCMS %.1f Mpixel/s, ratio %.2f\n", title, engine / 1e6,
                        littleCMS / 1e6, engine / littleCMS);
        }
    }

private:
    // Arguments "channels/points" to the engine's and LittleCMS's pixels per second.
    std::map<std::string, std::pair<double, double>> rates_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    LinkBenchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
