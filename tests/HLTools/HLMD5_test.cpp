/*
 * Compares MD5 digests with the published test values, feeding the same text whole and in pieces.
 * Digest runs the fixed order of MD5Init, one or more MD5Update calls and MD5Final, and also
 * checks that the last step wipes the context.
 */
#include "HLTools/HLMD5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// 16 bytes give 32 digits and a closing zero. Each step writes two digits and a zero, which the
// following step overwrites; the last zero ends the text.
std::string MD5TestHex(const uint8_t d[16])
{
    char text[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", d[i]);
    return text;
}

// Feeds the text in pieces of the given size (0: all at once).
std::string Digest(const std::string& text, size_t piece)
{
    MD5Context context;
    MD5Init(&context);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    if (piece == 0) {
        MD5Update(&context, bytes, static_cast<uint32_t>(text.size()));
    } else {
        for (size_t at = 0; at < text.size(); at += piece) {
            // The last piece may be shorter: 80 characters in pieces of 63 are fed as 63 and then
            // 17.
            size_t n = std::min(piece, text.size() - at);
            MD5Update(&context, bytes + at, static_cast<uint32_t>(n));
        }
    }
    uint8_t digest[16];
    MD5Final(digest, &context);
    // Looks at the context byte by byte, because MD5Final must leave none of the hashed text or
    // state in it.
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&context);
    for (size_t i = 0; i < sizeof context; ++i)
        EXPECT_EQ(raw[i], 0) << "context not cleared";
    return MD5TestHex(digest);
}

}  // namespace

TEST(HLMD5, MatchesTheRfc1321TestSuite)
{
    std::string eighty;
    for (int i = 0; i < 8; ++i)
        eighty += "1234567890";
    struct Case
    {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {eighty, "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Digest(c.text, 0), c.digest) << c.text;
        // MD5 works on blocks of 64 bytes. Pieces of 63 leave a block one byte short, so the next
        // piece has to be split; 1 fills it byte by byte and 64 hits the boundary exactly.
        EXPECT_EQ(Digest(c.text, 63), c.digest) << c.text;
        EXPECT_EQ(Digest(c.text, 1), c.digest) << c.text;
        EXPECT_EQ(Digest(c.text, 64), c.digest) << c.text;
    }
}
