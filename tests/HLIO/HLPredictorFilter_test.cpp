#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "HLCore/HLHeapPeak.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFlateFilter.h"
#include "HLIO/HLPredictorFilter.h"
#include "HLTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Decode(PredictorDecode& filter, const Bytes& bytes)
{
    HLObjectPtr<HLBuffer> input(new HLBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())), true);
    filter.SetStream(input.Get());
    Bytes out;
    uint8_t block[5];
    for (;;) {
        uint32_t got = 0;
        filter.Read(block, sizeof block, &got);
        out.insert(out.end(), block, block + got);
        if (got == 0)
            break;
    }
    return out;
}

// PNG prediction of one row with the given type; bpp bytes per pixel.
Bytes PngRow(int type, const Bytes& row, const Bytes& above, size_t bpp)
{
    Bytes out{static_cast<uint8_t>(type)};
    for (size_t i = 0; i < row.size(); ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0, b = above[i], c = i >= bpp ? above[i - bpp] : 0;
        const int p = a + b - c;
        const int paeth = std::abs(p - a) <= std::abs(p - b) && std::abs(p - a) <= std::abs(p - c) ? a
                          : std::abs(p - b) <= std::abs(p - c)                                    ? b
                                                                                                  : c;
        const int pred[] = {0, a, b, (a + b) / 2, paeth};
        out.push_back(static_cast<uint8_t>(row[i] - pred[type]));
    }
    return out;
}

// TIFF prediction of a row of samples of the given width in bits.
Bytes TiffRow(const std::vector<int>& samples, int colors, int bits)
{
    std::vector<int> diff(samples.size());
    const int mask = (1 << bits) - 1;
    for (size_t k = 0; k < samples.size(); ++k)
        diff[k] = (samples[k] - (k >= size_t(colors) ? samples[k - colors] : 0)) & mask;
    Bytes out((samples.size() * bits + 7) / 8, 0);
    for (size_t k = 0; k < diff.size(); ++k) {
        if (bits == 16) {
            out[2 * k] = static_cast<uint8_t>(diff[k] >> 8);
            out[2 * k + 1] = static_cast<uint8_t>(diff[k]);
        } else {
            out[k * bits / 8] |= static_cast<uint8_t>(diff[k] << (8 - bits - (k * bits) % 8));
        }
    }
    return out;
}

Bytes Pack(const std::vector<int>& samples, int bits)
{
    return TiffRow(samples, static_cast<int>(samples.size()), bits);
}

}  // namespace

TEST(HLPredictorFilter, UndoesEveryPngRowType)
{
    const size_t columns = 7, colors = 3;
    Bytes encoded, plain;
    Bytes above(columns * colors, 0);
    for (int r = 0; r < 10; ++r) {
        Bytes row;
        for (size_t i = 0; i < columns * colors; ++i)
            row.push_back(static_cast<uint8_t>((r * 37 + i * i * 11) % 256));
        const Bytes predicted = PngRow(r % 5, row, above, colors);
        encoded.insert(encoded.end(), predicted.begin(), predicted.end());
        plain.insert(plain.end(), row.begin(), row.end());
        above = row;
    }
    PredictorDecode filter;
    filter.SetParameters(15, 3, 7, 8);
    EXPECT_EQ(Decode(filter, encoded), plain);
    // A row cut short is delivered as far as it came; a bad row type is an error.
    encoded.resize(encoded.size() - 4);
    EXPECT_EQ(Decode(filter, encoded), Bytes(plain.begin(), plain.end() - 4));
    encoded[0] = 9;
    HLError e = Raised([&] { Decode(filter, encoded); });
    EXPECT_EQ(e.GetCode(), FormatErr);
    EXPECT_STREQ(e.GetDetail(), "PredictorDecode: invalid row type");
}

TEST(HLPredictorFilter, UndoesTheTiffPredictorAtEveryDepth)
{
    for (int bits : {1, 2, 4, 8, 16}) {
        const int colors = 2, columns = 5;
        Bytes encoded, plain;
        for (int r = 0; r < 3; ++r) {
            std::vector<int> samples;
            for (int k = 0; k < colors * columns; ++k)
                samples.push_back((r * 5 + k * k * 3 + 1) & ((1 << bits) - 1));
            const Bytes row = TiffRow(samples, colors, bits), packed = Pack(samples, bits);
            encoded.insert(encoded.end(), row.begin(), row.end());
            plain.insert(plain.end(), packed.begin(), packed.end());
        }
        PredictorDecode filter;
        filter.SetParameters(2, colors, columns, bits);
        EXPECT_EQ(Decode(filter, encoded), plain) << bits;
    }
    // Predictor 1 passes the bytes on.
    PredictorDecode none;
    EXPECT_EQ(Decode(none, {1, 2, 3}), (Bytes{1, 2, 3}));
}

TEST(HLPredictorFilter, RefusesParametersOutsideTheirRanges)
{
    struct Case { int predictor, colors, columns, bits; };
    for (const Case& c : {Case{3, 1, 1, 8}, Case{16, 1, 1, 8}, Case{2, 0, 1, 8}, Case{2, 257, 1, 8},
                          Case{2, 1, 0, 8}, Case{2, 1, 1, 3}, Case{12, 256, 0x7FFFFFFF, 16}}) {
        PredictorDecode filter;
        EXPECT_EQ(Raised([&] { filter.SetParameters(c.predictor, c.colors, c.columns, c.bits); }).GetCode(), ArgErr);
        // Nothing changed: the filter still passes the bytes on.
        EXPECT_EQ(Decode(filter, {4, 5}), (Bytes{4, 5}));
    }
}

TEST(HLPredictorFilter, RowsWiderThanTheirDataCostOnlyTheirData)
{
    // Twelve bytes of Flate data inflating to the PNG row "up" 1 2 3, under rows announced at the
    // largest width the parameters allow: the rows hold what was read, not what was announced.
    const Bytes deflated{0x78, 0xda, 0x63, 0x62, 0x64, 0x62, 0x06, 0x00, 0x00, 0x16, 0x00, 0x09};
    struct Case { int predictor, colors, columns, bits; Bytes plain; };
    for (const Case& c : {Case{12, 1, 268435455, 8, {1, 2, 3}}, Case{15, 4, 8388607, 8, {1, 2, 3}},
                          Case{2, 1, 268435455, 8, {2, 3, 5, 8}}, Case{2, 1, 134217727, 16, {2, 1, 4, 4}}}) {
        HLObjectPtr<HLBuffer> input(new HLBuffer(deflated.data(), static_cast<uint32_t>(deflated.size())), true);
        HLObjectPtr<HLFlateDecode> flate(new HLFlateDecode(), true);
        flate->SetStream(input.Get());
        PredictorDecode filter;
        filter.SetParameters(c.predictor, c.colors, c.columns, c.bits);
        Bytes out;
        const int64_t peak = HLHeapPeakDuring([&] {
            filter.SetStream(flate.Get());
            uint8_t block[64];
            uint32_t got = 0;
            do {
                filter.Read(block, sizeof block, &got);
                out.insert(out.end(), block, block + got);
            } while (got > 0);
        });
        EXPECT_EQ(out, c.plain) << c.predictor << " " << c.columns;
        EXPECT_LE(peak, HLHeapBoundFor(int64_t(deflated.size()))) << c.predictor << " " << c.columns;
    }
}

TEST(HLPredictorFilter, WideRowsGrowAcrossReadsAndKeepTheRowAbove)
{
    // Rows of 30000 bytes, past the room a row starts with, read back in blocks of odd sizes.
    const size_t width = 30000;
    Bytes encoded, plain;
    Bytes above(width, 0);
    for (int r = 0; r < 6; ++r) {
        Bytes row;
        for (size_t i = 0; i < width; ++i)
            row.push_back(static_cast<uint8_t>((r * 53 + i * 7 + (i >> 9)) % 251));
        const Bytes predicted = PngRow(r % 5, row, above, 1);
        encoded.insert(encoded.end(), predicted.begin(), predicted.end());
        plain.insert(plain.end(), row.begin(), row.end());
        above = row;
    }
    // A last row cut short after 7000 bytes.
    encoded.resize(encoded.size() - (width - 7000));
    plain.resize(plain.size() - (width - 7000));
    PredictorDecode filter;
    filter.SetParameters(11, 1, static_cast<int32_t>(width), 8);
    HLObjectPtr<HLBuffer> input(new HLBuffer(encoded.data(), static_cast<uint32_t>(encoded.size())), true);
    filter.SetStream(input.Get());
    Bytes out;
    std::vector<uint8_t> block(7919);
    for (uint32_t got = 1; got > 0;) {
        filter.Read(block.data(), static_cast<uint32_t>(block.size()), &got);
        out.insert(out.end(), block.begin(), block.begin() + got);
    }
    EXPECT_EQ(out, plain);
}
