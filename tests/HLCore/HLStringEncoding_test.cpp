#include "HLCore/HLString.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>
#include <vector>

#include "HLCore/HLError.h"

namespace {

HLString Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return HLString(s.data(), static_cast<int32_t>(s.size()));
}

std::string Std(const HLString& s)
{
    return std::string(s.GetCString(), static_cast<size_t>(s.GetLength()));
}

void StringEncodingTestExpectRaises(int32_t code, int32_t line, auto&& call)
{
    try {
        call();
        ADD_FAILURE() << "no error raised";
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), code);
        EXPECT_EQ(e.GetLine(), line);
        EXPECT_STREQ(e.GetFile(), "String");
    }
}

// The C library's converter serves as an independent reference for the wide forms.
std::string Iconv(const char* to, const char* from, const std::string& input, bool* ok)
{
    *ok = false;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out(input.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char* o = out.data();
    size_t outLeft = out.size();
    size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    *ok = r != static_cast<size_t>(-1) && inLeft == 0;
    out.resize(out.size() - outLeft);
    return out;
}

std::string Latin1Bytes()
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    return all;
}

}  // namespace

TEST(HLStringEncoding, CountsUTF8Faults)
{
    struct Case
    {
        HLString text;
        int32_t faults;
    } cases[] = {
        {HLString("plain ASCII"), 0},
        {HLString(), 0},
        {Bytes({0xE9}), 1},                    // Latin-1 e acute
        {Bytes({0xC3, 0xA9}), 0},              // its UTF-8 form
        {Bytes({0x41, 0x80, 0x42}), 1},        // lone continuation byte
        {Bytes({0xE2, 0x82}), 1},              // cut inside a three-byte sequence
        {Bytes({0xE2, 0x82, 0xAC}), 0},        // the whole Euro sign
        {Bytes({0xF0, 0x9F, 0x98, 0x80}), 0},  // beyond the 16-bit range
        {Bytes({0xC3, 0x41, 0x42}), 1},        // lead byte followed by ASCII
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text.CountUTF8Errors(), c.faults) << Std(c.text);
}

TEST(HLStringEncoding, Latin1AndUTF8AreInverse)
{
    std::string all = Latin1Bytes();
    HLString latin1(all.data(), static_cast<int32_t>(all.size()));
    HLString utf8 = latin1.ToUTF8();
    EXPECT_EQ(utf8.GetLength(), 127 + 2 * 128);
    EXPECT_EQ(utf8.CountUTF8Errors(), 0);
    bool ok;
    EXPECT_EQ(Std(utf8), Iconv("UTF-8", "ISO-8859-1", all, &ok));
    EXPECT_EQ(Std(utf8.FromUTF8()), all);

    HLString ascii("no change");
    EXPECT_TRUE(ascii.ToUTF8().SharesBlockWith(ascii));
}

TEST(HLStringEncoding, FromUTF8ReplacesWhatLatin1Lacks)
{
    EXPECT_EQ(Bytes({0xE2, 0x82, 0xAC}).FromUTF8(), "?");            // Euro sign
    EXPECT_EQ(Bytes({0xCE, 0x94}).FromUTF8(), "d");                  // Greek capital delta
    EXPECT_EQ(Bytes({'a', 0xF0, 0x9F, 0x98, 0x80, 'b'}).FromUTF8(), "a?b");
    EXPECT_EQ(Bytes({0xC3, 0xA9, 'x'}).FromUTF8(), Bytes({0xE9, 'x'}));
    // A broken sequence ends at the first byte that is no continuation byte.
    EXPECT_EQ(Bytes({0xC3, 'x'}).FromUTF8(), Bytes({0x03, 'x'}));
}

TEST(HLStringEncoding, MacRomanMatchesThePublishedMappingAndRoundTrips)
{
    std::string upper;
    for (int b = 128; b < 256; ++b)
        upper.push_back(static_cast<char>(b));
    HLString mac(upper.data(), 128);
    HLString latin1 = mac.FromMacRoman();

    // One-to-one on the upper half, and the inverse restores every byte.
    std::vector<bool> seen(256, false);
    for (int i = 0; i < 128; ++i) {
        auto v = static_cast<uint8_t>(latin1.GetAt(i));
        ASSERT_GE(v, 128);
        EXPECT_FALSE(seen[v]) << "byte " << v << " twice";
        seen[v] = true;
    }
    EXPECT_EQ(Std(latin1.ToMacRoman()), upper);
    EXPECT_EQ(Std(mac.MacRomanToUTF8().UTF8ToMacRoman()), upper);

    // Every Mac character that exists in Latin-1 maps onto it.
    bool ok = false;
    for (int b = 128; b < 256; ++b) {
        std::string utf32 = Iconv("UTF-32LE", "MACINTOSH", std::string(1, static_cast<char>(b)), &ok);
        if (!ok)
            GTEST_SKIP() << "no Mac OS Roman converter in the C library";
        uint32_t cp;
        std::memcpy(&cp, utf32.data(), 4);
        if (cp <= 0xFF) {
            EXPECT_EQ(static_cast<uint8_t>(latin1.GetAt(b - 128)), cp) << "Mac byte " << b;
        }
    }
    EXPECT_EQ(Bytes({0xCD}).FromMacRoman(), Bytes({0xD5}));  // O with tilde
    EXPECT_EQ(Bytes({0xD5}).FromMacRoman(), Bytes({0x90}));  // right single quote: no Latin-1 form
    EXPECT_EQ(HLString("plain").FromMacRoman(), "plain");
}

TEST(HLStringEncoding, ToASCIIDropsAccents)
{
    EXPECT_EQ(Bytes({0xC6, 'r', 0xF8}).ToASCII(), "Aro");
    EXPECT_EQ(Bytes({0xE9, 0xA9, 0x85, 0xDF}).ToASCII(), "ec?s");
    std::string all = Latin1Bytes();
    HLString ascii = HLString(all.data(), 255).ToASCII();
    ASSERT_EQ(ascii.GetLength(), 255);
    for (int i = 0; i < 255; ++i)
        EXPECT_LT(static_cast<uint8_t>(ascii.GetAt(i)), 128);
}

TEST(HLStringEncoding, QuotesAndUnquotes)
{
    struct Case
    {
        const char* plain;
        const char* quoted;
    } cases[] = {
        {"", "\"\""},
        {"abc", "\"abc\""},
        {"a\"b", "\"a\\\"b\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"\\\"", "\"\\\\\\\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HLString(c.plain).Quote(), c.quoted);
        EXPECT_EQ(HLString(c.quoted).Unquote(), c.plain);
    }
    EXPECT_EQ(HLString("no quotes").Unquote(), "no quotes");
    EXPECT_EQ(HLString("\"").Unquote(), "\"");
    EXPECT_EQ(HLString("\"open").Unquote(), "\"open");
    // A backslash before any other byte, or at the end, stays.
    EXPECT_EQ(HLString("\"a\\nb\\\"").Unquote(), "a\\nb\\");
}

TEST(HLStringEncoding, PercentAndMailLinkEscapes)
{
    HLString text = Bytes({'a', '%', '&', 0xE9, ' ', 'z'});
    EXPECT_EQ(text.PercentEncode(), "a%25%26%E9 z");
    EXPECT_EQ(HLString("a\tb\r\nc").PercentEncodeReplacing("_"), "a_b__c");
    EXPECT_EQ(HLString("clean").PercentEncodeReplacing("_"), "clean");
    EXPECT_EQ(HLString("Hi you,\r\nline2\rx=1&y?$+/:;@").URLEncode(),
              "Hi%20you%2c%0aline2%0ax%3d1%26y%3f%24%2b%2f%3a%3b%40");
    EXPECT_EQ(HLString("100%").URLEncode(), "100%25");
}

TEST(HLStringEncoding, HexadecimalForms)
{
    EXPECT_EQ(Bytes({0x00, 0x0A, 0xFF, 0x7B}).ToHex(), "000AFF7B");
    HLString s("old");
    const uint8_t raw[] = {0xDE, 0xAD, 0x01};
    EXPECT_EQ(s.SetHex(raw, 3), "DEAD01");
    EXPECT_TRUE(s.SetHex(raw, 0).IsEmpty());
    EXPECT_EQ(HLString("0a1B").FromHex(), Bytes({0x0A, 0x1B}));
    EXPECT_EQ(HLString("000AFF7B").FromHex(), Bytes({0x00, 0x0A, 0xFF, 0x7B}));
    EXPECT_TRUE(HLString().FromHex().IsEmpty());

    StringEncodingTestExpectRaises(FormatErr, 1322, [] { HLString("abc").FromHex(); });
    StringEncodingTestExpectRaises(FormatErr, 1312, [] { HLString("zz").FromHex(); });
    StringEncodingTestExpectRaises(FormatErr, 1322, [] { HLString("1z").FromHex(); });
}

TEST(HLStringEncoding, HexDumpLayout)
{
    EXPECT_TRUE(HLHexDump("x", 0).IsEmpty());
    std::string expected = "0x00: 616263  " + std::string(3 * 9, ' ') + " abc" + std::string(13, ' ');
    EXPECT_EQ(Std(HLHexDump("abc", 3)), expected);

    std::vector<uint8_t> data(20);
    for (int i = 0; i < 20; ++i)
        data[i] = static_cast<uint8_t>(i == 0 ? 0x80 : 'A' + i);
    HLString dump = HLHexDump(data.data(), 20);
    std::string line1 = "0x00: 80424344 45464748 494A4B4C 4D4E4F50 .BCDEFGHIJKLMNOP";
    std::string line2 = "0x10: 51525354" + std::string(3 * 9, ' ') + " QRST" + std::string(12, ' ');
    EXPECT_EQ(Std(dump), line1 + "\n" + line2);

    // Longer data gets wider offsets and, beyond 1024 bytes, 32 bytes per line.
    std::vector<uint8_t> big(2000, 'z');
    HLString bigDump = HLHexDump(big.data(), 2000);
    EXPECT_EQ(Std(bigDump).substr(0, 7), "0x0000:");
    EXPECT_EQ(bigDump.Find("\n0x0020:"), 7 + 32 * 2 + 8 + 1 + 32);
    EXPECT_EQ(Std(HLHexDump(std::vector<uint8_t>(70000).data(), 70000)).substr(0, 11), "0x00000000:");
}

TEST(HLStringEncoding, SetFromEncodedFollowsByteOrderMarks)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        int32_t unitSize;
        int32_t order;
        const char* expected;
    } cases[] = {
        {{0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00}, 0, 0, "AB"},                 // UTF-16LE mark
        {{0xFE, 0xFF, 0x00, 0x41, 0x00, 0x42}, 0, 1, "AB"},                 // UTF-16BE mark
        {{0x00, 0x41, 0x00, 0x42}, 2, 0, "AB"},                             // big-endian, no mark
        {{0x41, 0x00, 0x00, 0x00, 0x43, 0x00}, 2, 1, "A"},                  // a 0 unit ends the text
        {{0xFF, 0xFE, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00}, 0, 0, "A"},      // UTF-32LE mark
        {{0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0x41}, 0, 1, "A"},      // UTF-32BE mark
        {{0xEF, 0xBB, 0xBF, 0x41}, 0, 1, "A"},                              // UTF-8 mark
        {{0xEF, 0xBB, 0xBF, 0x41}, 1, 1, "\xEF\xBB\xBF" "A"},               // 8-bit as it stands
        {{0xE9, 0x00, 0xAC, 0x20}, 2, 1, "\xC3\xA9\xE2\x82\xAC"},           // e acute, Euro sign
        {{0x3D, 0xD8, 0x00, 0xDE}, 2, 1, "\xF0\x9F\x98\x80"},               // surrogate pair
        {{0x00, 0xF6, 0x01, 0x00}, 4, 1, "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        HLString s("old");
        s.SetFromEncoded(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.unitSize, c.order);
        EXPECT_EQ(s, c.expected) << "case " << (&c - cases);
    }
    HLString s("old");
    EXPECT_TRUE(s.SetFromEncoded(nullptr, 4, 2, 1).IsEmpty());
    StringEncodingTestExpectRaises(ArgErr, 1050, [] { HLString().SetFromEncoded("ABC", 3, 0, 1); });
    StringEncodingTestExpectRaises(ArgErr, 1050, [] { HLString().SetFromEncoded("ABCD", 4, 3, 1); });
}

TEST(HLStringEncoding, UTF16AgreesWithTheCLibraryBeyondTheBasicPlane)
{
    // a, e acute, Euro sign, a CJK character, a grinning face, a musical symbol.
    std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD\xF0\x9F\x98\x80\xF0\x9D\x84\x9E";
    HLString text(utf8.data(), static_cast<int32_t>(utf8.size()));
    bool ok;
    std::string reference = Iconv("UTF-16LE", "UTF-8", utf8, &ok);
    ASSERT_TRUE(ok);

    HLArray<uint16_t> units = text.ToUTF16();
    ASSERT_EQ(units.GetCount(), static_cast<int32_t>(reference.size() / 2) + 1);
    EXPECT_EQ(std::memcmp(units.GetConstData(), reference.data(), reference.size()), 0);
    EXPECT_EQ(units.GetAt(units.GetCount() - 1), 0);

    HLArray<uint16_t> big = text.ToUTF16Array(0, true);
    std::string referenceBE = Iconv("UTF-16BE", "UTF-8", utf8, &ok);
    EXPECT_EQ(big.GetAt(0), 0xFFFE);  // the mark, big-endian, seen from this little-endian host
    EXPECT_EQ(std::memcmp(big.GetConstData() + 1, referenceBE.data(), referenceBE.size()), 0);

    // Back from the 16-bit forms: one four-byte sequence per pair.
    EXPECT_EQ(HLString().SetFromUTF16(units), text);
    EXPECT_EQ(HLString().SetFromUTF16(big, 0), text);
    EXPECT_EQ(HLString(reinterpret_cast<const char16_t*>(units.GetConstData())), text);
    EXPECT_EQ(HLString(u"ab\u00E9", 2), "ab");
}

TEST(HLStringEncoding, ToUTF32MarksTerminatesAndLogs)
{
    HLArray<uint32_t> units = HLString("A").ToUTF32(1, true);
    ASSERT_EQ(units.GetCount(), 3);
    EXPECT_EQ(units.GetAt(0), 0xFEFFu);
    EXPECT_EQ(units.GetAt(1), 0x41u);
    EXPECT_EQ(units.GetAt(2), 0u);

    HLArray<uint32_t> big = HLString("A").ToUTF32(0, false);
    ASSERT_EQ(big.GetCount(), 2);
    EXPECT_EQ(big.GetAt(0), 0x41000000u);
    EXPECT_EQ(HLString().ToUTF32(1, true).GetCount(), 0);

    HLString log("stale");
    HLArray<uint32_t> face = Bytes({0xF0, 0x9F, 0x98, 0x80}).ToUTF32(1, false, &log);
    EXPECT_EQ(face.GetAt(0), 0x1F600u);
    EXPECT_TRUE(log.IsEmpty());
    EXPECT_EQ(HLString().SetFromUTF32(face, 1), Bytes({0xF0, 0x9F, 0x98, 0x80}));

    // Faults are logged and decoding goes on with the partial value.
    HLArray<uint32_t> broken = Bytes({0x80, 'x', 0xC3, 'y'}).ToUTF32(1, false, &log);
    EXPECT_EQ(log, "Bad UTF8 start character at 0\nUnexpected UTF8 start character at 1\n"
                   "Unexpected UTF8 start character at 3\n");
    ASSERT_EQ(broken.GetCount(), 5);
    EXPECT_EQ(broken.GetAt(0), 0u);
    EXPECT_EQ(broken.GetAt(1), static_cast<uint32_t>('x'));
    EXPECT_EQ(broken.GetAt(2), 3u);
    EXPECT_EQ(broken.GetAt(3), static_cast<uint32_t>('y'));
}

TEST(HLStringEncoding, LatinOneAsBigEndianSixteenBit)
{
    HLString text = Bytes({'A', 0xE9});
    HLArray<uint8_t> bytes = HLStringToUTF16BE(text);
    ASSERT_EQ(bytes.GetCount(), 4);
    EXPECT_EQ(bytes.GetAt(0), 0);
    EXPECT_EQ(bytes.GetAt(1), 'A');
    EXPECT_EQ(bytes.GetAt(3), 0xE9);
    EXPECT_EQ(HLUTF16BEToString(bytes.GetConstData(), 4), text);
    const uint8_t withHigh[] = {0x20, 'x', 0x01, 'y', 0x00};
    EXPECT_EQ(HLUTF16BEToString(withHigh, 5), "xy");
}
