/*
 * Feeds LZW data to LZWDecode through an HLBuffer and compares the decoded bytes, or the error
 * raised, with what is expected. Longer inputs are made by LZWEncode, which must use the same
 * early change as the decoder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HLIO/HLBuffer.h"
#include "HLIO/HLGlobalData.h"
#include "HLIO/HLLZWFilter.h"
#include "HLIO/HLLZWTestSupport.h"
#include "HLTestSupport.h"

namespace {

// Reads until a call delivers zero bytes, which marks the end; a short block alone does not end
// the loop.
std::string Decode(LZWDecode& filter, const std::vector<uint8_t>& bytes)
{
    HLObjectPtr<HLBuffer> input(new HLBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())), true);
    filter.SetStream(input.Get());
    std::string out;
    char block[777];
    for (;;) {
        uint32_t got = 0;
        filter.Read(block, sizeof block, &got);
        out.append(block, got);
        if (got == 0)
            break;
    }
    return out;
}

}  // namespace

TEST(HLLZWFilter, DecodesTheStandardsExampleAndLongData)
{
    // ISO 32000-1, 7.4.4.2.
    HLObjectPtr<LZWDecode> filter(new LZWDecode(), true);
    // The 9-bit codes are 256, 45, 258, 258, 65, 259, 66, 257. The first 258 arrives before its
    // entry is complete, so the decoder must build "--" from the previous string.
    EXPECT_EQ(Decode(*filter, {0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01}), "-----A---B");
    EXPECT_TRUE(filter->DynamicCast("LZWDecode"));

    // Long varied data run through all code widths and table resets, with both early changes.
    std::string text;
    for (int i = 0; i < 60000; ++i)
        text += static_cast<char>('a' + (i * 7919 % 26) % (1 + i % 13));
    for (int early : {1, 0}) {
        LZWDecode decoder;
        decoder.SetEarlyChange(early);
        EXPECT_EQ(Decode(decoder, LZWEncode(text, early)), text) << early;
    }
}

TEST(HLLZWFilter, BadCodesAndTheOutputLimit)
{
    // Code 300 right after the clear code is not in the table.
    LZWDecode bad;
    // The bits split into 100000000 (256) and 100101100 (300), while the first free entry after a
    // clear is 258.
    HLError e = Raised([&] { Decode(bad, {0x80, 0x4B, 0x00}); });
    EXPECT_EQ(e.GetCode(), FormatErr);
    EXPECT_STREQ(e.GetDetail(), "LZWDecode: invalid code");

    const std::string zeros(1 << 20, '\0');
    const std::vector<uint8_t> packed = LZWEncode(zeros, 1);
    LZWDecode whole;
    EXPECT_EQ(Decode(whole, packed), zeros);
    // The limit is taken at construction: it must be set before limited is created, and still
    // holds once the global is removed.
    HLSetGlobalDouble("DecodeLimitBytes", 65536);
    LZWDecode limited;
    HLRemoveGlobal("DecodeLimitBytes");
    HLObjectPtr<HLBuffer> input(new HLBuffer(packed.data(), static_cast<uint32_t>(packed.size())), true);
    limited.SetStream(input.Get());
    std::vector<char> block(4096);
    int64_t delivered = 0;
    // Counts by hand because Decode would lose its output when the error is raised. Sixteen full
    // blocks make 65536, so the error comes only on the read after them.
    HLError limit = Raised([&] {
        for (;;) {
            uint32_t got = 0;
            limited.Read(block.data(), 4096, &got);
            delivered += got;
            if (got == 0)
                break;
        }
    });
    EXPECT_EQ(limit.GetCode(), FormatErr);
    EXPECT_STREQ(limit.GetDetail(), "LZWDecode: output limit exceeded");
    EXPECT_EQ(delivered, 65536);
}
