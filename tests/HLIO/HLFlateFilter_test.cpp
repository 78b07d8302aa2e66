/*
 * Checks the inflating and deflating filters against zlib itself: data packed by zlib must come
 * back through HLFlateDecode, and what FlateEncode writes must be readable by zlib. Broken input
 * and output beyond a limit must end in a FormatErr. The limit can be set on a filter or derived
 * from a global setting and the size of the compressed data.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFlateFilter.h"
#include "HLIO/HLGlobalData.h"
#include "HLTestSupport.h"

namespace {

std::vector<uint8_t> Deflate(const std::string& text)
{
    // Holds the worst-case size at first, which gives compress2 enough room. The call then
    // replaces it with the real length, and the vector is cut to that.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 9),
              Z_OK);
    out.resize(size);
    return out;
}

// Reads the filter over the bytes in blocks, as the stream copy does.
std::string Inflate(HLFlateDecode& filter, const std::vector<uint8_t>& bytes)
{
    HLObjectPtr<HLBuffer> input(new HLBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())), true);
    filter.SetStream(input.Get());
    std::string out;
    char block[1000];
    for (;;) {
        uint32_t got = 0;
        filter.Read(block, sizeof block, &got);
        out.append(block, got);
        // A short read marks the end. Text of exactly 2000 bytes takes two full reads and a third
        // that delivers nothing.
        if (got < sizeof block)
            break;
    }
    return out;
}

}  // namespace

TEST(HLFlateFilter, InflatesWhatZlibCompressed)
{
    std::string text;
    // Numbers of one to four or five digits plus a blank make at least 40000 bytes, so the result
    // spans many blocks of 1000.
    for (int i = 0; i < 20000; ++i)
        text += std::to_string(i * 7919 % 10007) + " ";
    HLObjectPtr<HLFlateDecode> filter(new HLFlateDecode(), true);
    EXPECT_EQ(Inflate(*filter, Deflate(text)), text);
    // The count refers to inflated bytes, not to the compressed bytes consumed.
    EXPECT_EQ(filter->GetDecodedCount(), static_cast<int64_t>(text.size()));
    // A new stream starts a new inflater.
    EXPECT_EQ(Inflate(*filter, Deflate("again")), "again");
    // The filter through the generic byte interface.
    std::vector<uint8_t> packed = Deflate("bytes");
    HLArray<uint8_t> in;
    for (uint8_t b : packed)
        in.Add(b);
    HLArray<uint8_t> out = filter->FilterArray(in, false);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetConstData()), static_cast<size_t>(out.GetCount())), "bytes");
}

TEST(HLFlateFilter, BrokenDataRaiseFormatErr)
{
    std::vector<uint8_t> packed = Deflate(std::string(5000, 'x') + "tail");
    // Half of a valid stream: it starts properly but breaks off before its end, which must raise
    // instead of passing as a short result.
    std::vector<uint8_t> cut(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
    std::vector<uint8_t> garbage = {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0x00, 0x12};
    std::vector<uint8_t> header = {0x12, 0x34};
    // The empty vector is a case of its own: no input at all is an error too, not an empty result.
    // A new filter per case keeps one failure from affecting the next.
    for (const auto& bytes : {cut, garbage, header, std::vector<uint8_t>()}) {
        HLFlateDecode filter;
        EXPECT_EQ(Raised([&] { Inflate(filter, bytes); }).GetCode(), FormatErr);
    }
}

TEST(HLFlateFilter, OutputIsBoundedByTheLimit)
{
    // 3 MiB of blanks from a few kilobytes.
    std::string text(3 << 20, ' ');
    std::vector<uint8_t> packed = Deflate(text);
    HLFlateDecode filter;
    filter.SetOutputLimit(100000);
    HLObjectPtr<HLBuffer> input(new HLBuffer(packed.data(), static_cast<uint32_t>(packed.size())), true);
    filter.SetStream(input.Get());
    std::vector<char> block(64 * 1024);
    int64_t total = 0;
    // The first read fits with 65536 bytes, but a second full block would reach 131072 and pass
    // the limit. A read that raises adds nothing to the total, which is why the total is only
    // bounded while the decoded count is exact.
    HLError e = Raised([&] {
        for (;;) {
            uint32_t got = 0;
            filter.Read(block.data(), static_cast<uint32_t>(block.size()), &got);
            total += got;
            if (got < block.size())
                break;
        }
    });
    EXPECT_EQ(e.GetCode(), FormatErr);
    EXPECT_STREQ(e.GetDetail(), "FlateDecode: output limit exceeded");
    EXPECT_LE(total, 100000);
    EXPECT_EQ(filter.GetDecodedCount(), 100000);

    // Read in small pieces, served from the block inflated ahead, which is sized by what the
    // limit still allows, the same bytes come, up to the limit.
    HLFlateDecode small;
    small.SetOutputLimit(100000);
    // The first filter has consumed part of the input, so it is rewound before the second one
    // starts.
    input->Seek(0, kHLSeekStart);
    small.SetStream(input.Get());
    int64_t smallTotal = 0;
    const HLError smallError = Raised([&] {
        // Starts at 1 only to enter the loop. A hundred reads of 1000 bytes deliver exactly
        // 100000, and the next one raises.
        for (uint32_t got = 1; got > 0;) {
            small.Read(block.data(), 1000, &got);
            smallTotal += got;
        }
    });
    EXPECT_STREQ(smallError.GetDetail(), "FlateDecode: output limit exceeded");
    EXPECT_EQ(smallTotal, 100000);

    // The default: the smaller of the byte limit and 2000 x the compressed bytes, at least 1 MiB.
    HLFlateDecode fresh;
    EXPECT_EQ(fresh.GetOutputLimit(), HLFlateDecode::kMinimumLimitBytes);
    // The setting is removed right after the filter is built, yet the limit still holds below. It
    // is therefore taken at construction and not at the first read.
    HLSetGlobalDouble("DecodeLimitBytes", 2 << 20);
    HLFlateDecode lowered;
    HLRemoveGlobal("DecodeLimitBytes");
    // The lowered limit of 2097152 bytes is less than the 3145728 bytes of text.
    EXPECT_EQ(Raised([&] { Inflate(lowered, packed); }).GetCode(), FormatErr);
    EXPECT_EQ(lowered.GetDecodedCount(), 2 << 20);
    HLFlateDecode byDefault;
    // Deflate shrinks data by a factor of at most about 1032, so even these blanks stay under the
    // default factor of 2000.
    EXPECT_EQ(Inflate(byDefault, packed).size(), text.size());
    EXPECT_EQ(byDefault.GetOutputLimit(),
              std::max<int64_t>(HLFlateDecode::kMinimumLimitBytes, 2000 * static_cast<int64_t>(packed.size())));
}

TEST(HLFlateFilter, EncoderOutputIsCompleteAfterFlush)
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += static_cast<char>(i * 31 % 251);
    HLObjectPtr<HLBuffer> output(new HLBuffer(), true);
    output->SetMode(3);
    HLObjectPtr<FlateEncode> encoder(new FlateEncode(), true);
    encoder->SetStream(output.Get());
    // Each write takes a full 1000 bytes, so the length of the text must be a multiple of 1000.
    for (size_t i = 0; i < text.size(); i += 1000)
        encoder->Write(text.data() + i, 1000, nullptr);
    encoder->Flush();
    // A repeated flush must leave the finished stream readable.
    encoder->Flush();
    // The comma expression rewinds the buffer before handing it over, since writing left its
    // position at the end.
    const HLArray<uint8_t> packed = HLStreamReadAllBytes((output->Seek(0, 0), output.Get()), 0);
    std::string restored(text.size(), '\0');
    uLongf size = static_cast<uLongf>(restored.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(restored.data()), &size, &packed[0], packed.GetCount()), Z_OK);
    EXPECT_EQ(size, text.size());
    EXPECT_EQ(restored, text);
    EXPECT_TRUE(encoder->DynamicCast("FlateEncode"));

    // No data still make a valid empty stream.
    HLObjectPtr<HLBuffer> empty(new HLBuffer(), true);
    empty->SetMode(3);
    // Attaching a new stream lets the same encoder start over after its flush.
    encoder->SetStream(empty.Get());
    encoder->Flush();
    const HLArray<uint8_t> header = HLStreamReadAllBytes((empty->Seek(0, 0), empty.Get()), 0);
    // Passes in the room available, one byte, and comes back as the restored length, 0.
    uLongf none = 1;
    uint8_t byte = 0;
    EXPECT_EQ(uncompress(&byte, &none, &header[0], header.GetCount()), Z_OK);
    EXPECT_EQ(none, 0u);
}
