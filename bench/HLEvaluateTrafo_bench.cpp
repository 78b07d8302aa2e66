// Throughput of formula transforms: colour vectors per second through DoTrafo for a vector-pass
// formula and a per-channel formula.
// Usage: HLEvaluateTrafo_bench [vector count]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "HLCore/HLTemplates.h"
#include "HLMath/HLEvaluateTrafo.h"

namespace {

void Measure(const char* formula, int32_t count)
{
    HLObjectPtr<HLEvaluateTrafo> trafo(new HLEvaluateTrafo(formula), true);
    HLVector in(4, 0, 0.1, 0.2, 0.3, 0.4);
    double checksum = 0;
    auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < count; ++i) {
        in[0] = (i % 100) * 0.01;
        checksum += trafo->DoTrafo(in).Get(0);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-24s %12.0f vectors per second  (%.3f s, checksum %g)\n", formula, count / seconds, seconds,
                checksum);
}

}  // namespace

int main(int argc, char** argv)
{
    int32_t count = argc > 1 ? std::atoi(argv[1]) : 200000;
    Measure("x1=0;x2=0;", count);
    Measure("xi = xi * 2", count);
    return 0;
}
