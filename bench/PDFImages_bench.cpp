// Image XObjects into pixel maps and back: the per-sample paths of the image reader (plain
// rows, Decode tables, sub-byte unpacking, Indexed lookups) and of the image writer.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFImages.h"
#include "HLPDF/PDFNames.h"
#include "HLPixMap/HLPixMap.h"

namespace {

// Images are squares of this side, so one pass covers a million pixels. It goes into the
// dictionary text and the byte counts, and must stay even: BM_ReadGray4 halves it to pack two
// pixels per byte, while PDF rows start on a byte boundary.
constexpr int32_t kSide = 1000;

// The bytes argument must be the size of the unfiltered rows that entries describes, as it sets
// both the buffer and /Length. The fill is a fixed pattern modulo 256: i = 40 gives 280 + 3 = 283,
// stored as 27.
PDFObj Image(PDFDoc* doc, const std::string& entries, int64_t bytes)
{
    std::vector<uint8_t> data(static_cast<size_t>(bytes));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + i / 13);
    const std::string text = "<< /Width " + std::to_string(kSide) + " /Height " + std::to_string(kSide) + " " + entries +
                             " /Length " + std::to_string(bytes) + " >>";
    PDFObj dict = doc->ParseObject(HLString(text.c_str()));
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(data.data(), static_cast<uint32_t>(data.size())), true);
    PDFObj stream;
    doc->NewStream(stream, true, buffer.GetPtr(), false, 0, true, dict, false, PDFObj(), 0, false);
    return stream;
}

void Decode(benchmark::State& state, const char* entries, int64_t bytes)
{
    HLObjectPtr<PDFDoc> doc(new PDFDoc, true);
    const PDFObj image = Image(doc.GetPtr(), entries, bytes);
    for (auto _ : state) {
        // Released at the end of each pass, so the timing takes in freeing the pixel map as well
        // as making it.
        HLObjectPtr<HLPixMap> map(PDFImageToPixMap(image), true);
        benchmark::DoNotOptimize(map.GetPtr());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_ReadRGB8(benchmark::State& state)
{
    Decode(state, "/BitsPerComponent 8 /ColorSpace /DeviceRGB", int64_t(kSide) * kSide * 3);
}
void BM_ReadRGB8Decode(benchmark::State& state)
{
    // Each pair 1 0 inverts a component: 0 reads as 1 and 255 as 0.
    Decode(state, "/BitsPerComponent 8 /ColorSpace /DeviceRGB /Decode [1 0 1 0 1 0]", int64_t(kSide) * kSide * 3);
}
void BM_ReadCMYK16Decode(benchmark::State& state)
{
    Decode(state, "/BitsPerComponent 16 /ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 0]", int64_t(kSide) * kSide * 8);
}
void BM_ReadGray4(benchmark::State& state)
{
    Decode(state, "/BitsPerComponent 4 /ColorSpace /DeviceGray", int64_t(kSide / 2) * kSide);
}
void BM_ReadIndexed8(benchmark::State& state)
{
    // The hex string holds 768 bytes, three per palette entry for indices 0..255, so each possible
    // image byte is a valid index.
    std::string lookup = "<";
    for (int i = 0; i < 256 * 3; ++i)
        lookup += "a5";
    lookup += ">";
    Decode(state, ("/BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 255 " + lookup + "]").c_str(),
           int64_t(kSide) * kSide);
}

void BM_WriteRGB16(benchmark::State& state)
{
    HLObjectPtr<PDFDoc> doc(new PDFDoc, true);
    HLObjectPtr<HLPixMap> map(new HLPixMap(), true);
    map->Allocate(kSide, kSide, HLMakeColorTypeCode('R', 'G', 'B', ' '), 2, 0, 0);
    PDFObj image;
    // The image of one pass goes into the next call; the first call gets an empty PDFObj.
    for (auto _ : state)
        image = PDFImageFromPixMap(map.GetPtr(), doc.GetPtr(), image, PDFObj(), PDFObj(), 0, -1);
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

}  // namespace

BENCHMARK(BM_ReadRGB8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRGB8Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCMYK16Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadGray4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadIndexed8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRGB16)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
