#include "HLIO/HLEncodingFilters.h"

#include <gtest/gtest.h>

#include "HLTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLGlobalData.h"

namespace {

HLArray<uint8_t> EncodingFiltersTestBytes(const void* data, int32_t n)
{
    HLArray<uint8_t> a;
    for (int32_t i = 0; i < n; ++i)
        a.Add(static_cast<const uint8_t*>(data)[i]);
    return a;
}

HLArray<uint8_t> EncodingFiltersTestBytes(const char* text)
{
    return EncodingFiltersTestBytes(text, static_cast<int32_t>(std::strlen(text)));
}

HLArray<uint8_t> EncodingFiltersTestBytes(std::initializer_list<uint8_t> list)
{
    std::vector<uint8_t> v(list);
    return EncodingFiltersTestBytes(v.data(), static_cast<int32_t>(v.size()));
}

HLString EncodingFiltersTestText(const HLArray<uint8_t>& a)
{
    return a.IsEmpty() ? HLString() : HLString(reinterpret_cast<const char*>(&a.GetAt(0)), a.GetCount());
}

HLString Hex(const HLArray<uint8_t>& a)
{
    return EncodingFiltersTestText(a).ToHex();
}

template <typename Filter>
HLArray<uint8_t> EncodingFiltersTestCode(const HLArray<uint8_t>& input, bool encode)
{
    HLObjectPtr<Filter> filter(new Filter, true);
    return filter->FilterArray(input, encode);
}

// A decoder over a memory copy of the text.
template <typename Filter>
HLObjectPtr<Filter> DecoderOver(const char* text, int32_t n = -1)
{
    HLObjectPtr<Filter> filter(new Filter, true);
    uint32_t length = static_cast<uint32_t>(n < 0 ? std::strlen(text) : n);
    filter->SetStream(new HLBuffer(text, length), true);
    return filter;
}

uint32_t ReadSome(HLStream& stream, uint8_t* out, uint32_t count)
{
    uint32_t got = 0;
    stream.Read(out, count, &got);
    return got;
}

void ExpectDecodeError(const HLArray<uint8_t>& input, const char* message)
{
    try {
        EncodingFiltersTestCode<ASCII85Decode>(input, false);
        ADD_FAILURE() << "no error for " << EncodingFiltersTestText(input).GetCString();
    } catch (const HLError& error) {
        EXPECT_EQ(error.GetCode(), DecodeErr);
        EXPECT_STREQ(error.GetDetail(), message);
        EXPECT_EQ(error.GetLine(), 0);
    }
}

}  // namespace

TEST(ASCII85Decode, DecodesGroupsShortGroupsAndZeroGroups)
{
    struct Case
    {
        const char* text;
        const char* hex;
    } cases[] = {
        {"z~>", "00000000"},
        {"!!~>", "00"},
        {"ab c~>", "C989"},
        {"9jqo^BlbD-Ble@~>", "4D616E2069732064697374"},  // "Man is dist"
        {"s8W-!~>", "FFFFFFFF"},
        {"\tz\r\nz ~>", "0000000000000000"},
        {"~>", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(EncodingFiltersTestCode<ASCII85Decode>(EncodingFiltersTestBytes(c.text), false)), c.hex) << c.text;
}

TEST(ASCII85Decode, MalformedTextRaisesDecodeErrWithItsMessage)
{
    ExpectDecodeError(EncodingFiltersTestBytes("a~>"), "ASCII85Decode: Final partial group contains only 1 char");
    ExpectDecodeError(EncodingFiltersTestBytes("!z~>"), "ASCII85Decode: z in the middle of a group");
    ExpectDecodeError(EncodingFiltersTestBytes("!!~x"), "ASCII85Decode: ~ not followed by >");
    ExpectDecodeError(EncodingFiltersTestBytes("!!v~>"), "ASCII85Decode: Invalid character 118");
    // Above 2^32 - 1: would otherwise wrap into wrong bytes.
    ExpectDecodeError(EncodingFiltersTestBytes("s8W-\"~>"), "ASCII85Decode: Group value out of range");
    ExpectDecodeError(EncodingFiltersTestBytes("uuuuu~>"), "ASCII85Decode: Group value out of range");
}

TEST(ASCII85Decode, TextWithoutEndMarkerDeliversItsBytesThenRaisesEOF)
{
    HLObjectPtr<ASCII85Decode> decoder = DecoderOver<ASCII85Decode>("9jqo^Bla");
    uint8_t out[8] = {};
    // EncodingFiltersTestBytes of the last group still arrive one by one after the inner stream ended.
    EXPECT_EQ(ReadSome(*decoder, out, 4), 4u);
    EXPECT_EQ(ReadSome(*decoder, out + 4, 1), 1u);
    EXPECT_EQ(ReadSome(*decoder, out + 5, 1), 1u);
    EXPECT_EQ(std::memcmp(out, "Man is", 6), 0);
    ExpectError([&] { ReadSome(*decoder, out, 1); }, EOFReached, 358, "Filter");

    // After the end marker reads deliver nothing, also when more text follows.
    HLObjectPtr<ASCII85Decode> ended = DecoderOver<ASCII85Decode>("z~>zzz");
    EXPECT_EQ(ReadSome(*ended, out, 8), 4u);
    EXPECT_EQ(ReadSome(*ended, out, 8), 0u);

    HLObjectPtr<ASCII85Decode> bare(new ASCII85Decode, true);
    ExpectError([&] { ReadSome(*bare, out, 1); }, PtrInvalid, 349, "Filter");
}

TEST(ASCII85Encode, EncodesGroupsZeroGroupsAndShortGroups)
{
    struct Case
    {
        HLArray<uint8_t> input;
        const char* text;
    } cases[] = {
        {EncodingFiltersTestBytes({0, 0, 0, 0}), "z~>"},
        {EncodingFiltersTestBytes({0}), "!!~>"},
        {EncodingFiltersTestBytes({0xC9, 0xA5}), "ae\\~>"},
        {EncodingFiltersTestBytes("Man is dist"), "9jqo^BlbD-Ble@~>"},
        {HLArray<uint8_t>(), "~>"},
    };
    for (const Case& c : cases) {
        HLArray<uint8_t> encoded = EncodingFiltersTestCode<ASCII85Encode>(c.input, true);
        EXPECT_EQ(EncodingFiltersTestText(encoded), c.text);
        EXPECT_EQ(Hex(EncodingFiltersTestCode<ASCII85Decode>(encoded, false)), Hex(c.input)) << c.text;
    }
}

TEST(ASCII85Encode, BreaksLinesAtEightyColumnsAndRoundTrips)
{
    HLArray<uint8_t> input;
    for (int32_t i = 0; i < 1000; ++i)
        input.Add(static_cast<uint8_t>(i * 37 + 1));
    HLArray<uint8_t> encoded = EncodingFiltersTestCode<ASCII85Encode>(input, true);
    HLString text = EncodingFiltersTestText(encoded);
    EXPECT_EQ(text.FindChar('\n'), 80);
    EXPECT_EQ(text.FindChar('\n', 81), 161);
    EXPECT_EQ(EncodingFiltersTestCode<ASCII85Decode>(encoded, false).GetCount(), 1000);
    EXPECT_EQ(Hex(EncodingFiltersTestCode<ASCII85Decode>(encoded, false)), Hex(input));

    HLObjectPtr<ASCII85Encode> bare(new ASCII85Encode, true);
    ExpectError([&] { bare->Write("a", 1, nullptr); }, PtrInvalid, 400, "Filter");
}

TEST(ASCIIHexEncode, WritesLowercasePairsInLinesOfEighty)
{
    EXPECT_EQ(EncodingFiltersTestText(EncodingFiltersTestCode<ASCIIHexEncode>(EncodingFiltersTestBytes({0, 255}), true)), "00ff>");
    HLArray<uint8_t> input;
    for (int32_t i = 0; i < 41; ++i)
        input.Add(0xAB);
    HLString text = EncodingFiltersTestText(EncodingFiltersTestCode<ASCIIHexEncode>(input, true));
    EXPECT_EQ(text.GetLength(), 80 + 1 + 2 + 1);
    EXPECT_EQ(text.FindChar('\n'), 80);
    EXPECT_EQ(text.Right(4), "\nab>");

    HLObjectPtr<ASCIIHexEncode> bare(new ASCIIHexEncode, true);
    ExpectError([&] { bare->Write("a", 1, nullptr); }, PtrInvalid, 499, "Filter");
}

TEST(ASCIIHexDecode, DecodesPairsSkippingWhiteSpace)
{
    struct Case
    {
        const char* text;
        int32_t length;
        const char* hex;
    } cases[] = {
        {"4a 4B>", 6, "4A4B"},
        {"4>", 2, "40"},
        {"\t0\n1\f\r 2\0003>", 12, "0123"},
        {">12", 3, ""},
    };
    for (const Case& c : cases) {
        HLObjectPtr<ASCIIHexDecode> decoder = DecoderOver<ASCIIHexDecode>(c.text, c.length);
        uint8_t out[8] = {};
        uint32_t got = ReadSome(*decoder, out, 8);
        EXPECT_EQ(Hex(EncodingFiltersTestBytes(out, static_cast<int32_t>(got))), c.hex);
        EXPECT_EQ(ReadSome(*decoder, out, 8), 0u);
    }
}

TEST(ASCIIHexDecode, InvalidTextAndMissingEndRaiseEOF)
{
    uint8_t out[8] = {};
    HLObjectPtr<ASCIIHexDecode> invalid = DecoderOver<ASCIIHexDecode>("41x");
    ExpectError([&] { ReadSome(*invalid, out, 8); }, EOFReached, 615, "Filter");
    ExpectError([&] { ReadSome(*invalid, out, 8); }, EOFReached, 606);
    HLObjectPtr<ASCIIHexDecode> badLow = DecoderOver<ASCIIHexDecode>("4g");
    ExpectError([&] { ReadSome(*badLow, out, 8); }, EOFReached, 621);
    HLObjectPtr<ASCIIHexDecode> odd = DecoderOver<ASCIIHexDecode>("414");
    ExpectError([&] { ReadSome(*odd, out, 8); }, EOFReached, 621);
    HLObjectPtr<ASCIIHexDecode> unended = DecoderOver<ASCIIHexDecode>("4142");
    EXPECT_EQ(ReadSome(*unended, out, 8), 2u);
    ExpectError([&] { ReadSome(*unended, out, 8); }, EOFReached, 606);
    HLObjectPtr<ASCIIHexDecode> bare(new ASCIIHexDecode, true);
    ExpectError([&] { ReadSome(*bare, out, 1); }, PtrInvalid, 597);
}

TEST(RunLengthEncode, WritesLiteralAndRepeatRuns)
{
    EXPECT_EQ(Hex(EncodingFiltersTestCode<RunLengthEncode>(EncodingFiltersTestBytes({1, 2, 2, 2, 3}), true)), "0001FE020003");
    HLArray<uint8_t> same;
    for (int32_t i = 0; i < 200; ++i)
        same.Add(7);
    EXPECT_EQ(Hex(EncodingFiltersTestCode<RunLengthEncode>(same, true)), "8107B907");
    HLArray<uint8_t> distinct;
    for (int32_t i = 0; i < 130; ++i)
        distinct.Add(static_cast<uint8_t>(i));
    HLString hex = Hex(EncodingFiltersTestCode<RunLengthEncode>(distinct, true));
    EXPECT_EQ(hex.GetLength(), 2 * (1 + 128 + 1 + 2));
    EXPECT_EQ(hex.Left(2), "7F");
    EXPECT_EQ(hex.Right(6), "018081");
    EXPECT_EQ(Hex(EncodingFiltersTestCode<RunLengthEncode>(EncodingFiltersTestBytes({5, 5}), true)), "010505");

    HLObjectPtr<RunLengthEncode> bare(new RunLengthEncode, true);
    ExpectError([&] { bare->Write("a", 1, nullptr); }, PtrInvalid, 653, "Filter");
}

TEST(RunLengthDecode, DecodesRunsAndStopsAtTheEndOfData)
{
    HLArray<uint8_t> decoded = EncodingFiltersTestCode<RunLengthDecode>(EncodingFiltersTestBytes({0x02, 0x41, 0x42, 0x43, 0xFE, 0x44, 0x80}), false);
    EXPECT_EQ(EncodingFiltersTestText(decoded), "ABCDDD");

    // EncodingFiltersTestBytes behind the end-of-data byte are never decoded.
    const uint8_t stream[] = {0x00, 0x41, 0x80, 0x00, 0x42};
    HLObjectPtr<RunLengthDecode> decoder =
        DecoderOver<RunLengthDecode>(reinterpret_cast<const char*>(stream), 5);
    uint8_t out[8] = {};
    EXPECT_EQ(ReadSome(*decoder, out, 8), 1u);
    EXPECT_EQ(ReadSome(*decoder, out, 8), 0u);
    EXPECT_EQ(ReadSome(*decoder, out, 8), 0u);
    EXPECT_EQ(out[0], 0x41);
}

TEST(RunLengthDecode, ServesSmallReadsAndRejectsCutRuns)
{
    const uint8_t stream[] = {0xFD, 0x5A, 0x01, 0x61, 0x62};
    HLObjectPtr<RunLengthDecode> decoder =
        DecoderOver<RunLengthDecode>(reinterpret_cast<const char*>(stream), 5);
    HLString text;
    uint8_t c = 0;
    while (ReadSome(*decoder, &c, 1) == 1)
        text += static_cast<char>(c);
    EXPECT_EQ(text, "ZZZZab");

    ExpectError([] { EncodingFiltersTestCode<RunLengthDecode>(EncodingFiltersTestBytes({0x03, 0x41}), false); }, GeneralErr, 795, "Filter");
    ExpectError([] { EncodingFiltersTestCode<RunLengthDecode>(EncodingFiltersTestBytes({0xFE}), false); }, GeneralErr, 803);
    HLObjectPtr<RunLengthDecode> bare(new RunLengthDecode, true);
    ExpectError([&] { ReadSome(*bare, &c, 1); }, ArgErr, 780);
}

TEST(RunLengthDecode, ANewInnerStreamStartsAfresh)
{
    const uint8_t first[] = {0x81, 0x41};  // 128 times A
    HLObjectPtr<RunLengthDecode> decoder =
        DecoderOver<RunLengthDecode>(reinterpret_cast<const char*>(first), 2);
    uint8_t out[4] = {};
    EXPECT_EQ(ReadSome(*decoder, out, 1), 1u);
    const uint8_t second[] = {0x00, 0x42, 0x80};
    decoder->SetStream(new HLBuffer(second, 3), true);
    EXPECT_EQ(ReadSome(*decoder, out, 4), 1u);
    EXPECT_EQ(out[0], 0x42);
}

TEST(EncodingFilters, RoundTripArbitraryBytes)
{
    HLArray<uint8_t> input;
    for (int32_t i = 0; i < 3000; ++i)
        input.Add(static_cast<uint8_t>((i / 7) % 3 == 0 ? 9 : (i * 131) >> 3));
    EXPECT_EQ(Hex(EncodingFiltersTestCode<RunLengthDecode>(EncodingFiltersTestCode<RunLengthEncode>(input, true), false)), Hex(input));
    EXPECT_EQ(Hex(EncodingFiltersTestCode<ASCIIHexDecode>(EncodingFiltersTestCode<ASCIIHexEncode>(input, true), false)), Hex(input));
    EXPECT_EQ(Hex(EncodingFiltersTestCode<ASCII85Decode>(EncodingFiltersTestCode<ASCII85Encode>(input, true), false)), Hex(input));
}

TEST(HLEncodingFilters, RunLengthOutputIsBounded)
{
    // 1200 runs of 128 zero bytes: 2400 encoded bytes, 153,600 decoded.
    std::string runs;
    for (int i = 0; i < 1200; ++i)
        runs += std::string("\x81\x00", 2);
    runs += '\x80';
    auto decodeAll = [&runs] {
        HLObjectPtr<HLBuffer> input(new HLBuffer(runs.data(), static_cast<uint32_t>(runs.size())), true);
        HLObjectPtr<RunLengthDecode> filter(new RunLengthDecode(), true);
        filter->SetStream(input.Get());
        return HLStreamReadAllBytes(filter.Get(), 0).GetCount();
    };
    EXPECT_EQ(decodeAll(), 153600);
    HLSetGlobalDouble("DecodeLimitBytes", 65536);
    HLError e = Raised([&] { decodeAll(); });
    HLRemoveGlobal("DecodeLimitBytes");
    EXPECT_EQ(e.GetCode(), FormatErr);
    EXPECT_STREQ(e.GetDetail(), "RunLengthDecode: output limit exceeded");
}
