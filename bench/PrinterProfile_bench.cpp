// The main job's cost: HLSaveProfile of a CMYK printer profile from the bundled measurement file
// with the program's options, ICC version 2 and 4, through the engine library loaded from this
// program's folder as a client loads it. The counter peak_rss_MB is the process's peak resident
// memory (ru_maxrss) after the runs; run one version per process (--benchmark_filter) to see
// each one's own peak. Each version runs with every worker count of --threads (HL_THREADS for
// the engine; default 1,2,4,8), so the counts are compared in one run; the counter
// speedup_vs_1 is the wall time of one worker over this count's (0 until one worker ran), cpu_s
// the processor time of a save (every thread's), and each phase of the save (separation set-up,
// model fit, each table, 'gamt', writing; HL_PHASE_TIMES of the engine) gives its mean wall
// seconds as a counter "<phase> s" and the share of the save's wall time it took as "<phase> %".
// Usage: PrinterProfile_bench [chart file, default tests/data/PSO_Uncoated_ECI2002.txt]
//        [--threads=N,N,...] [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Strandmere/HLStrandmere.h"
#include "HLBenchChart.h"

namespace {

std::string printerBenchText;
// Mean wall time of a save by version, with one worker.
std::map<int, double> printerBenchOneWorker;

std::string PrinterBenchLibrary()
{
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path(exe, n > 0 ? static_cast<size_t>(n) : 0);
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/libvmProfiler.so";
}

// The processor time of the process so far, every thread's.
double PrinterBenchCpuSeconds()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

template <typename Function>
Function* PrinterBenchBind(void* library, const char* name)
{
    return reinterpret_cast<Function*>(dlsym(library, name));
}
#define PRINTER_BENCH_BIND(library, name) PrinterBenchBind<decltype(::name)>(library, #name)

void BM_HLSaveProfile(benchmark::State& state)
{
    const bool v4 = state.range(0) == 4;
    const int threads = static_cast<int>(state.range(1));
    setenv("HL_THREADS", std::to_string(threads).c_str(), 1);
    void* library = dlopen(PrinterBenchLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        state.SkipWithError(dlerror());
        return;
    }
    auto* newProfiler = PRINTER_BENCH_BIND(library, HLNewHLProfilerRef);
    auto* freeProfiler = PRINTER_BENCH_BIND(library, HLFreeHLProfilerRef);
    auto* setOption = PRINTER_BENCH_BIND(library, HLSetProfilerOption);
    auto* newSpec = PRINTER_BENCH_BIND(library, HLNewFileSpecRef);
    auto* nameSpec = PRINTER_BENCH_BIND(library, HLName2FileSpec);
    auto* freeSpec = PRINTER_BENCH_BIND(library, HLFreeFileSpecRef);
    auto* save = PRINTER_BENCH_BIND(library, HLSaveProfile);
    char pattern[] = "/tmp/printer-bench-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0)
        close(fd);
    const std::string output = std::string(pattern) + ".icc";
    const std::string phases = std::string(pattern) + ".phases";
    setenv("HL_PHASE_TIMES", phases.c_str(), 1);
    std::remove(phases.c_str());
    double seconds = 0;
    double cpuSeconds = 0;
    int64_t saves = 0;
    for (auto _ : state) {
        const double cpuStart = PrinterBenchCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        HLProfilerRef profiler = newProfiler();
        const char* const options[][2] = {
            {"DCSData", printerBenchText.c_str()}, {"PCSData", printerBenchText.c_str()},
            {"ProfileSize", "2"}, {"GridA2B0", "17"}, {"GridA2B1", "17"}, {"GridA2B2", "17"},
            {"GridB2A0", "33"}, {"GridB2A1", "33"}, {"GridB2A2", "17"}, {"ProfileFormat", v4 ? "4" : "0"},
            {"Rendering", "0"}, {"SaveProfilerData", "1"}, {"SaveProfilerInfo", "1"}, {"InkMax", "Auto"},
            {"BlackGeneration", "Auto"}, {"InkTotal", "Auto"}, {"MeasurementCorrection", "0"},
        };
        for (const auto& option : options)
            setOption(profiler, option[0], option[1]);
        HLFileSpecRef spec = newSpec();
        nameSpec(spec, output.c_str());
        const int32_t result = save(profiler, spec, nullptr, 0);
        freeSpec(spec);
        freeProfiler(profiler);
        if (result != 0) {
            state.SkipWithError("HLSaveProfile failed");
            break;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds += PrinterBenchCpuSeconds() - cpuStart;
        ++saves;
    }
    unsetenv("HL_PHASE_TIMES");
    if (saves > 0) {
        const double mean = seconds / static_cast<double>(saves);
        if (threads == 1)
            printerBenchOneWorker[state.range(0)] = mean;
        const auto one = printerBenchOneWorker.find(state.range(0));
        state.counters["speedup_vs_1"] = one == printerBenchOneWorker.end() ? 0.0 : one->second / mean;
        state.counters["cpu_s"] = cpuSeconds / static_cast<double>(saves);
        std::ifstream times(phases);
        std::map<std::string, double> phaseSeconds;
        std::string line;
        while (std::getline(times, line)) {
            const size_t tab = line.find('\t');
            if (tab != std::string::npos)
                phaseSeconds[line.substr(0, tab)] += std::atof(line.c_str() + tab + 1);
        }
        for (const auto& [name, total] : phaseSeconds) {
            state.counters[name + " s"] = total / static_cast<double>(saves);
            state.counters[name + " %"] = 100.0 * total / seconds;
        }
    }
    std::remove(phases.c_str());
    std::remove(output.c_str());
    std::remove(pattern);
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    dlclose(library);
}
// The worker counts of --threads=N,N,... taken out of the arguments; 1,2,4,8 without it.
std::vector<int64_t> PrinterBenchThreads(int& argc, char** argv)
{
    std::vector<int64_t> counts;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--threads=", 10) != 0)
            continue;
        for (const char* p = argv[i] + 10; *p;) {
            char* end = nullptr;
            const long n = std::strtol(p, &end, 10);
            if (end == p)
                break;
            if (n >= 1)
                counts.push_back(n);
            p = *end == ',' ? end + 1 : end;
        }
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        --i;
    }
    if (counts.empty())
        counts = {1, 2, 4, 8};
    return counts;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string path = HLBenchChartPath(argc, argv);
    std::ifstream in(path, std::ios::binary);
    printerBenchText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (printerBenchText.empty()) {
        std::fprintf(stderr, "cannot read the chart %s\n", path.c_str());
        return 1;
    }
    const std::vector<int64_t> threads = PrinterBenchThreads(argc, argv);
    benchmark::RegisterBenchmark("BM_HLSaveProfile", BM_HLSaveProfile)
        ->ArgsProduct({{2, 4}, threads})
        ->ArgNames({"version", "threads"})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
