// Throughput of transform chains: single colour vectors through DoTrafo, data sets through
// DoTrafoMatrix (distinct and repeated columns), and 8-bit pixel runs through a chain.
// Usage: HLTrafo_bench [vector count]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "HLMath/HLMatrix.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLMath/HLTrafoList.h"

namespace {

constexpr HLColorType kCMYK = 0x434D594B;  // "CMYK"

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* what, double count, double seconds, double checksum)
{
    std::printf("%-44s %12.0f per second  (%.3f s, checksum %g)\n", what, count / seconds, seconds, checksum);
}

// Colour chain of the kind the separation code builds: scale, 3x3 -> 4 matrix, clamp, reorder,
// retype.
HLTrafoList* MakeColourChain()
{
    HLMatrix m(4, 3);
    m.SetValues(4, 3, 0.9, 0.05, 0.05, 0.05, 0.9, 0.05, 0.05, 0.05, 0.9, 0.3, 0.3, 0.3);
    HLTrafoList* chain = new HLTrafoList;
    chain->Append(new HLFactorTrafo(HLVector(3, 0, 0.01, 0.01, 0.01)), true);
    chain->Append(new HLMatrixTrafo(m), true);
    chain->Append(new HLLimitTrafo(HLVector(4, 0), HLVector(4, 0, 1.0, 1.0, 1.0, 1.0)), true);
    HLChannelOrderTrafo* order = new HLChannelOrderTrafo;
    order->SetOrderText("1 0 2 3");
    chain->Append(order, true);
    chain->Append(new HLSetDimTypeTrafo(4, kCMYK), true);
    return chain;
}

// Byte inversion with a pixel path of its own, for the pixel-run measurement.
class InvertTrafo : public HLTrafo
{
public:
    int32_t GetSrcDim() const override { return 4; }
    int32_t GetDstDim(int32_t) const override { return 4; }
    bool CanConvertPixels8() const override { return true; }
    void ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out, const int32_t* inSteps,
                        const int32_t* outSteps, HLProgress*) override
    {
        for (int32_t c = 0; c < 4; ++c) {
            const uint8_t* p = in[c];
            uint8_t* q = out[c];
            for (int32_t k = 0; k < count; ++k, p += inSteps[c], q += outSteps[c])
                *q = static_cast<uint8_t>(255 - *p);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const int32_t n = argc > 1 ? std::atoi(argv[1]) : 2000000;
    HLObjectPtr<HLTrafoList> chain(MakeColourChain(), true);

    {
        HLVector in(3, 0, 10.0, 50.0, 90.0);
        double sum = 0;
        auto start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < n; ++i) {
            in.GetRef(0) = i % 100;
            sum += chain->DoTrafo(in).GetUnchecked(0);
        }
        Report("DoTrafo, 5-member chain, 3 -> 4 channels", n, Seconds(start), sum);
    }
    {
        HLMatrix data(3, n);
        for (int32_t i = 0; i < n; ++i)
            data.SetCol(i, HLVector(3, 0, i % 101, (i / 101) % 101, 50.0));
        auto start = std::chrono::steady_clock::now();
        HLMatrix out = chain->DoTrafoMatrix(data, nullptr);
        Report("DoTrafoMatrix, distinct columns", n, Seconds(start), out.Sum());

        for (int32_t i = 0; i < n; ++i)
            data.SetCol(i, HLVector(3, 0, (i / 16) % 101, 20.0, 50.0));
        start = std::chrono::steady_clock::now();
        out = chain->DoTrafoMatrix(data, nullptr);
        Report("DoTrafoMatrix, runs of 16 equal columns", n, Seconds(start), out.Sum());
    }
    {
        HLTrafoList pixels;
        for (int32_t i = 0; i < 3; ++i)
            pixels.Append(new InvertTrafo, true);
        const int32_t width = 2048, height = n / 2048 > 0 ? n / 2048 : 1;
        std::vector<uint8_t> in(static_cast<size_t>(width) * height * 4), out(in.size());
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<uint8_t>(i * 13);
        auto start = std::chrono::steady_clock::now();
        pixels.ConvertImage8(width, height, in.data(), out.data(), 0, 0, nullptr);
        Report("ConvertImage8, 3-member chain, CMYK pixels", static_cast<double>(width) * height, Seconds(start),
               out[out.size() / 2]);
    }
    return 0;
}
