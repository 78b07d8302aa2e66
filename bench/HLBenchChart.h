// Start-up of the benchmarks that run on a printed chart: the first argument, when it is not an
// option, names the chart file (default tests/data/PSO_Uncoated_ECI2002.txt below the working
// directory); the rest goes to Google Benchmark.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "../tests/HLColor/HLCGATSDataBlock.h"

// The chart's path, taken out of the arguments when the first one names it.
inline std::string HLBenchChartPath(int& argc, char** argv)
{
    std::string path = "tests/data/PSO_Uncoated_ECI2002.txt";
    if (argc > 1 && argv[1][0] != '-') {
        path = argv[1];
        for (int i = 1; i + 1 < argc; ++i)
            argv[i] = argv[i + 1];
        --argc;
    }
    return path;
}

inline int HLBenchChartMain(int argc, char** argv, HLMatrix& cmyk, HLMatrix& lab)
{
    const std::string path = HLBenchChartPath(argc, argv);
    if (!HLReadCMYKLabBlock(path, cmyk, lab)) {
        std::fprintf(stderr, "cannot read the chart %s\n", path.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
