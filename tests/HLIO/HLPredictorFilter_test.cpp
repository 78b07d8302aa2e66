#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

namespace HLPredictorFilterBlockTest {

using Bytes = std::vector<uint8_t>;

struct Layout
{
    int32_t predictor, colors, bits, columns;
};

size_t RowBytes(const Layout& l)
{
    return (size_t(l.colors) * l.bits * l.columns + 7) / 8;
}

// The same pseudo-random bytes on every run.
uint8_t Noise(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return static_cast<uint8_t>(state >> 24);
}

// Rows of predicted data as an encoder leaves them: any bytes, and for the PNG predictors a tag
// before each row, the tags following one another in a mixed order.
Bytes Predicted(const Layout& l, int32_t rows, uint32_t seed)
{
    static constexpr uint8_t kTags[] = {4, 4, 0, 3, 1, 2, 4, 2, 3, 0, 1, 1, 3, 2, 0, 4};
    const size_t lead = l.predictor >= 10 ? 1 : 0, stride = RowBytes(l) + lead;
    Bytes bytes(stride * size_t(rows));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = lead && i % stride == 0 ? kTags[i / stride % sizeof kTags] : Noise(seed);
    return bytes;
}

// The PNG filters undone byte by byte, as the PNG specification writes them: a pixel is colors x
// bits rounded up to whole bytes, and the neighbours outside the image are zero.
Bytes ReferencePng(const Bytes& predicted, const Layout& l)
{
    const size_t rowBytes = RowBytes(l), bpp = (size_t(l.colors) * l.bits + 7) / 8;
    Bytes plain;
    for (size_t at = 0; at + 1 < predicted.size(); at += rowBytes + 1) {
        const int tag = predicted[at];
        const size_t start = plain.size(), n = std::min(rowBytes, predicted.size() - at - 1);
        plain.resize(start + n);
        uint8_t* row = &plain[start];
        const uint8_t* above = start >= rowBytes ? row - rowBytes : nullptr;
        for (size_t i = 0; i < n; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0, b = above ? above[i] : 0;
            const int c = above && i >= bpp ? above[i - bpp] : 0;
            const int p = a + b - c;
            const int paeth = std::abs(p - a) <= std::abs(p - b) && std::abs(p - a) <= std::abs(p - c) ? a
                              : std::abs(p - b) <= std::abs(p - c)                                    ? b
                                                                                                      : c;
            const int prediction[] = {0, a, b, (a + b) / 2, paeth};
            row[i] = static_cast<uint8_t>(predicted[at + 1 + i] + prediction[tag]);
        }
    }
    return plain;
}

// The TIFF predictor undone sample by sample: each sample plus the one colors samples before it
// in its row, modulo 2 to the bits; 16-bit samples big-endian, the bits after the last whole
// sample of a row as they are.
Bytes ReferenceTiff(const Bytes& predicted, const Layout& l)
{
    const size_t rowBytes = RowBytes(l);
    const uint32_t mask = (1u << l.bits) - 1;
    Bytes plain = predicted;
    for (size_t at = 0; at < plain.size(); at += rowBytes) {
        uint8_t* row = plain.data() + at;
        const size_t n = std::min(rowBytes, plain.size() - at);
        const size_t samples = std::min(n * 8 / size_t(l.bits), size_t(l.colors) * size_t(l.columns));
        auto get = [&](size_t k) -> uint32_t {
            if (l.bits == 16)
                return uint32_t(row[2 * k] << 8 | row[2 * k + 1]);
            const size_t bit = k * size_t(l.bits);
            return (row[bit / 8] >> (8 - l.bits - int(bit % 8))) & mask;
        };
        auto set = [&](size_t k, uint32_t value) {
            if (l.bits == 16) {
                row[2 * k] = static_cast<uint8_t>(value >> 8);
                row[2 * k + 1] = static_cast<uint8_t>(value);
                return;
            }
            const size_t bit = k * size_t(l.bits);
            const int shift = 8 - l.bits - int(bit % 8);
            row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~(mask << shift)) | (value << shift));
        };
        for (size_t k = size_t(l.colors); k < samples; ++k)
            set(k, (get(k) + get(k - size_t(l.colors))) & mask);
    }
    return plain;
}

Bytes Reference(const Bytes& predicted, const Layout& l)
{
    return l.predictor == 2 ? ReferenceTiff(predicted, l) : ReferencePng(predicted, l);
}

Bytes Deflated(const Bytes& plain)
{
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    Bytes packed(size);
    EXPECT_EQ(compress2(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size()), Z_BEST_SPEED),
              Z_OK);
    packed.resize(size);
    return packed;
}

// A source that hands out its bytes in pieces of awkward sizes in turn, as a pipe does.
class PieceSource : public HLStreamImplemented
{
public:
    PieceSource(Bytes bytes, std::vector<uint32_t> pieces) : bytes_(std::move(bytes)), pieces_(std::move(pieces)) {}
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override
    {
        const uint32_t n = static_cast<uint32_t>(
            std::min<size_t>({count, pieces_[next_++ % pieces_.size()], bytes_.size() - position_}));
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        if (countRead)
            *countRead = n;
    }

private:
    Bytes bytes_;
    std::vector<uint32_t> pieces_;
    size_t next_ = 0;
    size_t position_ = 0;
};

const std::vector<uint32_t> kSourcePieces = {1, 7, 4093, 2, 70001, 61, 4097};

// The stages a PDF image passes: zlib's data from the source in pieces, Flate, the predictor.
struct Chain
{
    HLObjectPtr<PieceSource> source;
    HLObjectPtr<HLFlateDecode> flate;
    HLObjectPtr<PredictorDecode> predictor;

    Chain(const Bytes& deflated, const Layout& l)
        : source(new PieceSource(deflated, kSourcePieces), true), flate(new HLFlateDecode(), true),
          predictor(new PredictorDecode(), true)
    {
        flate->SetStream(source.Get());
        predictor->SetParameters(l.predictor, l.colors, l.columns, l.bits);
        predictor->SetStream(flate.Get());
    }
};

// What the stream gives up to its end or up to the error it raises, read in the sizes given in
// turn; reads that came back short are counted.
Bytes ReadInSizes(HLStream* stream, const std::vector<uint32_t>& sizes, HLError& error, int32_t& shortReads)
{
    Bytes out;
    std::vector<uint8_t> block;
    try {
        for (size_t k = 0;; ++k) {
            block.resize(sizes[k % sizes.size()]);
            uint32_t got = 0;
            stream->Read(block.data(), static_cast<uint32_t>(block.size()), &got);
            out.insert(out.end(), block.begin(), block.begin() + got);
            if (got == 0)
                break;
            if (got < block.size())
                ++shortReads;
        }
    } catch (const HLError& e) {
        error = e;
    }
    return out;
}

bool IsPrefix(const Bytes& part, const Bytes& whole)
{
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

}  // namespace HLPredictorFilterBlockTest

TEST(HLPredictorFilter, BlockReadsEqualAPlainDecodeForEveryLayout)
{
    // Every PNG tag in mixed order and the TIFF predictor, at each depth with one to four
    // colours and rows of several widths (one image larger than a whole block of rows), some
    // ending in a row cut short, the compressed data arriving in awkward pieces and the image
    // read in awkward sizes: each decode equals zlib followed by the predictors undone the plain
    // way.
    using namespace HLPredictorFilterBlockTest;
    int32_t cases = 0;
    for (const int32_t bits : {1, 2, 4, 8, 16}) {
        for (int32_t colors = 1; colors <= 4; ++colors) {
            for (const int32_t columns : {1, 5, 67, 700}) {
                for (const bool png : {true, false}) {
                    const Layout l{png ? 10 + cases % 6 : 2, colors, bits, columns};
                    const int32_t rows = columns == 700 && bits == 16 && colors == 4 ? 60 : 13;
                    Bytes predicted = Predicted(l, rows, uint32_t(cases) + 1);
                    // Every third image ends in a row cut short.
                    if (cases % 3 == 0)
                        predicted.resize(predicted.size() - RowBytes(l) / 2 - 1);
                    const uint32_t row = static_cast<uint32_t>(RowBytes(l));
                    const std::vector<uint32_t> reads = {1,    3, row, row + 1, std::max(row, 2u) - 1,
                                                         4093, 1 << 20, 2 * row};
                    Chain chain(Deflated(predicted), l);
                    HLError error;
                    int32_t shortReads = 0;
                    EXPECT_EQ(ReadInSizes(chain.predictor.Get(), reads, error, shortReads), Reference(predicted, l))
                        << l.predictor << " colors " << colors << " bits " << bits << " columns " << columns;
                    EXPECT_STREQ(error.GetDetail(), "");
                    EXPECT_LE(shortReads, 1);
                    ++cases;
                }
            }
        }
    }
}

TEST(HLPredictorFilter, BlockReadsKeepTheErrorsOfCutBrokenAndUnboundedData)
{
    // Cut, damaged and over-long data under a PNG predictor, read in single bytes, in odd sizes
    // and in blocks larger than the image: each raises its error, what came before it is the
    // start of the image, and no read came back short in its place, so that a copy loop which
    // stops at a short read cannot mistake the fault for the end.
    using namespace HLPredictorFilterBlockTest;
    const Layout l{15, 3, 8, 201};
    const Bytes predicted = Predicted(l, 60, 7);
    const Bytes plain = Reference(predicted, l);
    const Bytes packed = Deflated(predicted);
    Bytes cut(packed.begin(), packed.begin() + long(packed.size() / 2));
    // A wrong check sum: every byte inflates, and the fault shows only at the end.
    Bytes damaged = packed;
    damaged.back() ^= 0x5A;
    Bytes badTag = predicted;
    badTag[40 * (RowBytes(l) + 1)] = 7;
    const int64_t limit = int64_t(predicted.size() / 3);
    struct Case
    {
        const char* what;
        Bytes deflated;
        int64_t limit;
        const char* error;
    };
    const Case cases[] = {
        {"cut", cut, 0, "FlateDecode: data ends early"},
        {"damaged", damaged, 0, "FlateDecode: invalid compressed data"},
        {"over the limit", packed, limit, "FlateDecode: output limit exceeded"},
        {"at the limit", packed, int64_t(predicted.size()), ""},
        {"bad row type", Deflated(badTag), 0, "PredictorDecode: invalid row type"},
    };
    for (const Case& c : cases) {
        for (const std::vector<uint32_t>& reads :
             {std::vector<uint32_t>{1}, {777}, {4093, 1, 65536}, {1 << 20}}) {
            SCOPED_TRACE(std::string(c.what) + " read in " + std::to_string(reads[0]));
            Chain chain(c.deflated, l);
            if (c.limit > 0)
                chain.flate->SetOutputLimit(c.limit);
            HLError error;
            int32_t shortReads = 0;
            const Bytes got = ReadInSizes(chain.predictor.Get(), reads, error, shortReads);
            EXPECT_STREQ(error.GetDetail(), c.error);
            EXPECT_TRUE(IsPrefix(got, plain));
            if (*c.error) {
                EXPECT_EQ(error.GetCode(), FormatErr);
                EXPECT_LT(got.size(), plain.size());
                EXPECT_EQ(shortReads, 0);
            } else {
                EXPECT_EQ(got.size(), plain.size());
            }
            if (c.limit > 0) {
                EXPECT_EQ(chain.flate->GetDecodedCount(), std::min(c.limit, int64_t(predicted.size())));
                EXPECT_LE(int64_t(got.size()), c.limit);
            }
        }
    }
}
