// A large Flate image with the PNG predictor, as photo scans are written: 3620 x 3620 8-bit RGB
// (39.3 MB decoded), every row filtered with the tag a PNG encoder chooses for it (the smallest
// sum of absolute differences), compressed by zlib at its default level and stored in a PDF file.
// The engine decodes the image stream of that file through its filter chain, read in blocks of
// 1 KiB (the stream copy), one image row (the image reader) and 1 MiB; its Flate stage alone on
// the same stream without the predictor; beside them zlib's inflate alone on the same compressed
// bytes into one buffer, and the image into a pixel map. Each reports the decoded megabytes per
// second as "MB/s" (of the image, 39.3 MB; the rows alone hold one tag byte more per row).
// Usage: PDFFlateImage_bench [Google Benchmark options]
//   With PDF_FLATE_BENCH_FILE set, the PDF file is written there and kept (object 4 is the
//   image, object 6 its rows without the predictor), so that other readers can be timed on the
//   same streams.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HLCore/HLTemplates.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLStream.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFImages.h"
#include "HLPDF/PDFInfo.h"
#include "HLPixMap/HLPixMap.h"
#include "../tests/HLPDF/PDFFileBuilder.h"

namespace {

constexpr int32_t kFlateBenchSide = 3620;
constexpr int32_t kFlateBenchColors = 3;
constexpr size_t kFlateBenchRowBytes = size_t(kFlateBenchSide) * kFlateBenchColors;
constexpr size_t kFlateBenchBytes = kFlateBenchRowBytes * kFlateBenchSide;
constexpr int32_t kFlateBenchImageObject = 4;
// The same compressed bytes without DecodeParms: the predicted rows as Flate alone gives them.
constexpr int32_t kFlateBenchRowsObject = 6;

// A scene in bands as a photo has them: the black border of a scan, a sky whose rows carry the
// scanner's line noise, a wall whose detail runs up and down, a smooth grainy lawn and a
// foreground with slanting texture. A PNG encoder then chooses each of its tags for a band, and
// zlib packs the rows about as well as a photo's.
std::vector<uint8_t> FlateBenchPhoto()
{
    const int32_t n = kFlateBenchSide;
    std::vector<double> wave(n), wall(n), slant(3 * n);
    for (int32_t i = 0; i < n; ++i) {
        wave[i] = std::sin(i * 0.0041);
        wall[i] = 40 * std::sin(i * 0.071) + 25 * std::sin(i * 0.23 + 1) + 12 * std::sin(i * 0.9);
    }
    for (int32_t i = 0; i < 3 * n; ++i)
        slant[i] = 30 * std::sin(i * 0.05) + 18 * std::sin(i * 0.37);
    const double sky[kFlateBenchColors] = {90, 140, 210}, brick[kFlateBenchColors] = {150, 120, 100},
                 lawn[kFlateBenchColors] = {80, 150, 60}, ground[kFlateBenchColors] = {70, 110, 40};
    std::vector<uint8_t> image(kFlateBenchBytes);
    uint32_t seed = 12345;
    auto noise = [&seed](double amplitude) {
        seed = seed * 1664525u + 1013904223u;
        return (double(seed >> 24) / 255.0 - 0.5) * amplitude;
    };
    for (int32_t y = 0; y < n; ++y) {
        uint8_t* row = image.data() + size_t(y) * kFlateBenchRowBytes;
        const double depth = double(y) / n, line = noise(6);
        for (int32_t x = 0; x < n; ++x) {
            for (int32_t c = 0; c < kFlateBenchColors; ++c) {
                double v = 0;
                if (y < n / 24 || x < n / 40)
                    v = 0;
                else if (y < n / 4)
                    v = sky[c] * (0.6 + depth) + 20 * wave[x] + line + noise(0.8);
                else if (y < n / 2)
                    v = brick[c] + wall[x] + 8 * wave[y] + noise(3);
                else if (y < 3 * n / 4)
                    v = lawn[c] + 30 * wave[x] * wave[y] + noise(10);
                else
                    v = ground[c] + slant[x + y] + slant[2 * x + n - y] * 0.5 + noise(9);
                row[size_t(x) * kFlateBenchColors + c] = uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
            }
        }
    }
    return image;
}

// The PNG filter of one row with the given tag (bytes per pixel kFlateBenchColors).
void FlateBenchFilterRow(int tag, const uint8_t* row, const uint8_t* above, uint8_t* out)
{
    const size_t bpp = kFlateBenchColors;
    for (size_t i = 0; i < kFlateBenchRowBytes; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0, b = above[i], c = i >= bpp ? above[i - bpp] : 0;
        int prediction = 0;
        if (tag == 1)
            prediction = a;
        else if (tag == 2)
            prediction = b;
        else if (tag == 3)
            prediction = (a + b) / 2;
        else if (tag == 4) {
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            prediction = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        }
        out[i] = uint8_t(row[i] - prediction);
    }
}

// The rows predicted with the tag of the smallest sum of absolute differences, then deflated.
std::vector<uint8_t> FlateBenchEncode(const std::vector<uint8_t>& image, int32_t (&tags)[5])
{
    std::vector<uint8_t> predicted;
    predicted.reserve(kFlateBenchBytes + kFlateBenchSide);
    const std::vector<uint8_t> zeros(kFlateBenchRowBytes, 0);
    std::vector<uint8_t> trial(kFlateBenchRowBytes), best(kFlateBenchRowBytes);
    for (int32_t y = 0; y < kFlateBenchSide; ++y) {
        const uint8_t* row = image.data() + size_t(y) * kFlateBenchRowBytes;
        const uint8_t* above = y > 0 ? row - kFlateBenchRowBytes : zeros.data();
        uint64_t bestSum = UINT64_MAX;
        int bestTag = 0;
        for (int tag = 0; tag <= 4; ++tag) {
            FlateBenchFilterRow(tag, row, above, trial.data());
            uint64_t sum = 0;
            for (uint8_t v : trial)
                sum += uint64_t(std::abs(int(int8_t(v))));
            if (sum < bestSum) {
                bestSum = sum;
                bestTag = tag;
                best.swap(trial);
            }
        }
        predicted.push_back(uint8_t(bestTag));
        ++tags[bestTag];
        predicted.insert(predicted.end(), best.begin(), best.end());
    }
    uLongf size = compressBound(uLong(predicted.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, predicted.data(), uLong(predicted.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        std::abort();
    packed.resize(size);
    return packed;
}

// A one-page PDF file whose object 4 is the image, and object 6 its compressed rows alone.
std::string FlateBenchFile(const std::vector<uint8_t>& packed)
{
    using PDFFileBuilderTest::PDFFileBuilder;
    const std::string side = std::to_string(kFlateBenchSide);
    PDFFileBuilder file("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    file.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    file.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    file.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + side + " " + side +
                       "] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>");
    file.Stream(kFlateBenchImageObject,
                "/Type /XObject /Subtype /Image /Width " + side + " /Height " + side +
                    " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15 "
                    "/Colors " + std::to_string(kFlateBenchColors) + " /Columns " + side + " /BitsPerComponent 8 >>",
                std::string(packed.begin(), packed.end()));
    file.Stream(5, "", "q " + side + " 0 0 " + side + " 0 0 cm /Im0 Do Q");
    file.Stream(kFlateBenchRowsObject, "/Filter /FlateDecode", std::string(packed.begin(), packed.end()));
    const int64_t xref = file.Table({{0, {PDFFileBuilder::FreeHead(), file.Line(1), file.Line(2), file.Line(3),
                                          file.Line(4), file.Line(5), file.Line(6)}}},
                                    "<< /Size 7 /Root 1 0 R >>");
    file.StartXRef(xref);
    return file.text;
}

// The image, its compressed bytes and the PDF file opened once for every benchmark.
struct FlateBenchData
{
    std::vector<uint8_t> image;
    int32_t tags[5] = {};
    std::vector<uint8_t> packed;
    std::string path;
    bool keep = false;
    HLObjectPtr<PDFDoc> doc;

    FlateBenchData() : image(FlateBenchPhoto()), packed(FlateBenchEncode(image, tags))
    {
        const char* kept = std::getenv("PDF_FLATE_BENCH_FILE");
        keep = kept && *kept;
        path = keep ? kept
                    : HLFileSpec::MakeTempFileSpec(HLString("PDFFlateImage_bench"), 0, true, true)
                          .GetSystemPath()
                          .GetCString();
        const std::string file = FlateBenchFile(packed);
        std::ofstream(path, std::ios::binary).write(file.data(), std::streamsize(file.size()));
        doc.Set(new PDFDoc, true);
        doc->Open(new HLFile(HLFileSpec(HLString(path.c_str())), 1), true, false, false);
    }
    ~FlateBenchData()
    {
        doc.Set(nullptr, true);
        if (!keep)
            std::filesystem::remove(path);
    }
};

FlateBenchData& FlateBench()
{
    static FlateBenchData data;
    return data;
}

void FlateBenchRate(benchmark::State& state)
{
    state.counters["MB/s"] =
        benchmark::Counter(double(kFlateBenchBytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    const FlateBenchData& bench = FlateBench();
    std::string label = "rows None/Sub/Up/Average/Paeth ";
    for (int32_t tag = 0; tag < 5; ++tag)
        label += std::to_string(bench.tags[tag]) + (tag < 4 ? "/" : "");
    state.SetLabel(label + ", " + std::to_string(bench.packed.size()) + " bytes deflated");
}

// The decoded stream of the object read to its end in blocks of the given size; false when it
// ends early.
bool FlateBenchEngineDecode(int32_t object, std::vector<uint8_t>& out, uint32_t block)
{
    const PDFObj image = FlateBench().doc->GetObject(object);
    HLObjectPtr<HLStream> data(image.GetStreamData(2, 0), true);
    size_t filled = 0;
    for (;;) {
        const uint32_t ask = uint32_t(std::min<size_t>(block, out.size() - filled));
        uint32_t got = 0;
        data->Read(out.data() + filled, ask, &got);
        filled += got;
        if (got == 0 || filled == out.size())
            break;
    }
    return filled == out.size();
}

void BM_EngineFilterChain(benchmark::State& state)
{
    FlateBenchData& bench = FlateBench();
    std::vector<uint8_t> out(kFlateBenchBytes);
    const uint32_t block = uint32_t(state.range(0));
    if (!FlateBenchEngineDecode(kFlateBenchImageObject, out, block) || out != bench.image) {
        state.SkipWithError("the engine's decode differs from the image");
        return;
    }
    for (auto _ : state) {
        FlateBenchEngineDecode(kFlateBenchImageObject, out, block);
        benchmark::DoNotOptimize(out.data());
    }
    FlateBenchRate(state);
}

// The Flate stage alone on the same bytes, for the comparison with zlib's inflate.
void BM_EngineFlateStage(benchmark::State& state)
{
    std::vector<uint8_t> out(kFlateBenchBytes + kFlateBenchSide);
    const uint32_t block = uint32_t(state.range(0));
    if (!FlateBenchEngineDecode(kFlateBenchRowsObject, out, block)) {
        state.SkipWithError("the engine's Flate stage ends early");
        return;
    }
    for (auto _ : state) {
        FlateBenchEngineDecode(kFlateBenchRowsObject, out, block);
        benchmark::DoNotOptimize(out.data());
    }
    FlateBenchRate(state);
}

void BM_ZlibInflateAlone(benchmark::State& state)
{
    FlateBenchData& bench = FlateBench();
    std::vector<uint8_t> out(kFlateBenchBytes + kFlateBenchSide);
    for (auto _ : state) {
        z_stream z{};
        inflateInit(&z);
        z.next_in = bench.packed.data();
        z.avail_in = uInt(bench.packed.size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        const int result = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        if (result != Z_STREAM_END) {
            state.SkipWithError("zlib refuses the data");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    FlateBenchRate(state);
}

void BM_EngineImageToPixMap(benchmark::State& state)
{
    FlateBenchData& bench = FlateBench();
    for (auto _ : state) {
        HLObjectPtr<HLPixMap> map(PDFImageToPixMap(bench.doc->GetObject(kFlateBenchImageObject)), true);
        benchmark::DoNotOptimize(map.GetPtr());
    }
    FlateBenchRate(state);
}

// The whole decoded stream copied into one block, as the stream functions and the document's
// whole copies (profiles, metadata) hold it.
void BM_EngineReadAllBytes(benchmark::State& state)
{
    FlateBenchData& bench = FlateBench();
    const PDFObj image = bench.doc->GetObject(kFlateBenchImageObject);
    for (auto _ : state) {
        HLObjectPtr<HLStream> data(image.GetStreamData(2, 0), true);
        const HLArray<uint8_t> bytes = HLStreamReadAllBytes(data.GetPtr(), 0);
        if (size_t(bytes.GetCount()) != bench.image.size()) {
            state.SkipWithError("the whole copy differs in size from the image");
            return;
        }
        benchmark::DoNotOptimize(bytes.GetConstData());
    }
    FlateBenchRate(state);
}

void BM_EngineCopyDecodedStream(benchmark::State& state)
{
    FlateBenchData& bench = FlateBench();
    const PDFObj image = bench.doc->GetObject(kFlateBenchImageObject);
    for (auto _ : state) {
        HLArray<uint8_t> bytes;
        if (!PDFInfo::CopyDecodedStream(image, bytes) || size_t(bytes.GetCount()) != bench.image.size()) {
            state.SkipWithError("the whole copy differs in size from the image");
            return;
        }
        benchmark::DoNotOptimize(bytes.GetConstData());
    }
    FlateBenchRate(state);
}

}  // namespace

BENCHMARK(BM_EngineFilterChain)
    ->Arg(1024)
    ->Arg(int64_t(kFlateBenchRowBytes))
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_EngineFlateStage)->Arg(1024)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ZlibInflateAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EngineImageToPixMap)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EngineReadAllBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EngineCopyDecodedStream)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
