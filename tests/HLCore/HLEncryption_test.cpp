/*
 * Checks the hashes, the key generator and the scrambling built on it. Each HLEncryption object
 * carries a seed that moves on with every key byte, so undoing a scramble needs the same starting
 * seed and the same mode. Text scrambling keeps the length, and HLScrambleString adds four check
 * characters that let HLUnscrambleString refuse changed text. Fixed outputs are pinned as well as
 * round trips, since a changed constant would still pass a round trip.
 */
#include "HLCore/HLEncryption.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "HLCore/HLError.h"

namespace {

// Holds each byte value once, beginning with 0, so the length has to be passed explicitly.
HLString AllBytesText()
{
    std::vector<char> bytes;
    for (int c = 0; c < 256; ++c)
        bytes.push_back(static_cast<char>(c));
    return HLString(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Compares by length and memcmp, because a C string comparison would stop at the zero byte.
bool SameBytes(const HLString& a, const HLString& b)
{
    return a.GetLength() == b.GetLength() &&
           std::memcmp(a.GetCString(), b.GetCString(), static_cast<size_t>(a.GetLength())) == 0;
}

}  // namespace

TEST(HLEncryption, HashesFollowTheirRecurrences)
{
    // 'a' is 97 and 'b' is 98: 97 * 37 + 98 = 3687.
    EXPECT_EQ(HLStringHash("ab"), 3687u);
    EXPECT_EQ(HLStringHash37("ab"), 3687u);
    EXPECT_EQ(HLStringHash(""), 0u);
    EXPECT_EQ(HLBytesHash(nullptr, 4), 0u);
    EXPECT_EQ(HLBytesHash("ab", 2), 3687u);
    // Long texts overflow 32 bits; the top bit is always cleared.
    HLString longText("The quick brown fox jumps over the lazy dog, again and again.");
    // Unsigned arithmetic wraps at 32 bits by definition. Clearing the top bit once at the end
    // equals clearing it at each step, since the lower 31 bits never depend on it.
    uint32_t expected = 0;
    for (int32_t i = 0; i < longText.GetLength(); ++i)
        expected = expected * 37u + static_cast<uint8_t>(longText[i]);
    EXPECT_EQ(HLStringHash(longText), expected & 0x7FFFFFFFu);
    EXPECT_EQ(HLSdbmHash("ab", 2), 97u * 65599u + 98u);
    EXPECT_EQ(HLSdbmHash(nullptr, 2), 0u);
}

TEST(HLEncryption, KeystreamIsTheMinimalStandardGenerator)
{
    HLEncryption scrambler;
    scrambler.Seed(1);
    uint8_t byte = 0;
    scrambler.ScrambleBytes(&byte, 1);
    // One key byte advances the seed by one step, and from seed 1 that step gives the multiplier
    // itself.
    EXPECT_EQ(scrambler.GetSeed(), 48271);
    // With the byte above this makes 10000 steps, for which the generator has a well-known check
    // value.
    std::vector<uint8_t> bytes(9999);
    scrambler.ScrambleBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(scrambler.GetSeed(), 399268537);
    scrambler.Seed(-5);
    // A negative seed loses its sign.
    EXPECT_EQ(scrambler.GetSeed(), 5);
}

TEST(HLEncryption, BytesAndTextRoundTripInBothModes)
{
    for (int32_t mode : {1, 2}) {
        HLString plain = AllBytesText();
        std::vector<uint8_t> bytes(plain.GetCString(), plain.GetCString() + 256);
        HLEncryption a, b;
        a.SetMode(mode);
        b.SetMode(mode);
        // Both objects get the same seed because each one advances its own copy while it works.
        a.Seed(987654);
        b.Seed(987654);
        a.ScrambleBytes(bytes.data(), 256);
        EXPECT_NE(std::memcmp(bytes.data(), plain.GetCString(), 256), 0);
        b.UnscrambleBytes(bytes.data(), 256);
        EXPECT_EQ(std::memcmp(bytes.data(), plain.GetCString(), 256), 0);

        HLString text = plain;
        a.Seed(4711);
        b.Seed(4711);
        a.ScrambleText(text);
        EXPECT_EQ(text.GetLength(), 256);
        EXPECT_TRUE(SameBytes(plain, AllBytesText()));  // the shared original is untouched
        // Scrambling keeps a character in its class: control characters stay as they are, 32 to
        // 127 stay in that range, and bytes from 128 up stay there. Line breaks and zero bytes
        // therefore survive unchanged.
        for (int32_t i = 0; i < 256; ++i) {
            auto c = static_cast<uint8_t>(text[i]);
            if (i < 32)
                EXPECT_EQ(c, i);
            else if (i < 128)
                EXPECT_TRUE(c >= 32 && c <= 127) << i;
            else
                EXPECT_GE(c, 128) << i;
        }
        b.UnscrambleText(text);
        EXPECT_TRUE(SameBytes(text, plain)) << "mode " << mode;
    }
}

TEST(HLEncryption, ModesDrawDifferentKeyBytes)
{
    HLString one("Printer profile options"), two = one;
    HLEncryption a, b;
    b.SetMode(2);
    a.ScrambleText(one);
    b.ScrambleText(two);
    EXPECT_NE(one, two);
    // The mode changes how a key byte is made from the seed, not how far the seed moves.
    EXPECT_EQ(a.GetSeed(), b.GetSeed());
}

TEST(HLEncryption, FixedValuesAreStable)
{
    // Stored data can only be read back with the same constants: pin their effect.
    HLString text("GridA2B0=17");
    // No seed or mode is set, so the defaults of a new object are pinned along with the constants.
    HLEncryption scrambler;
    scrambler.ScrambleText(text);
    EXPECT_STREQ(text.GetCString(), "Q,PRt=EkEB+");
    HLString checked("Rendering=1");
    HLScrambleString(checked);
    EXPECT_STREQ(checked.GetCString(), "gzFAC!6*0}yvpjD");
}

TEST(HLEncryption, BadModeFailsOnlyWhenAKeyByteIsDrawn)
{
    HLEncryption scrambler;
    // Setting an unknown mode raises nothing. Empty text, a null pointer and a zero length draw no
    // key byte, so they pass as well; the first real character raises the error.
    scrambler.SetMode(3);
    EXPECT_EQ(scrambler.GetMode(), 3);
    HLString empty;
    scrambler.ScrambleText(empty);
    scrambler.ScrambleBytes(nullptr, 5);
    uint8_t bytes[2] = {1, 2};
    scrambler.ScrambleBytes(bytes, 0);
    try {
        HLString text("x");
        scrambler.ScrambleText(text);
        FAIL() << "no error";
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), UndefProc);
        EXPECT_EQ(e.GetLine(), 47);
    }
    EXPECT_THROW(scrambler.UnscrambleBytes(bytes, 2), HLError);
}

TEST(HLEncryption, CheckedStringsRoundTripAndDetectChanges)
{
    HLString original("ProfileType = Printer\r\n\tOOGColor = \"255 0 255\"\xC3\xA9");
    HLString text = original;
    HLScrambleString(text);
    // The four extra characters are the check, and the loop below requires them to be printable
    // ASCII.
    ASSERT_EQ(text.GetLength(), original.GetLength() + 4);
    for (int32_t i = text.GetLength() - 4; i < text.GetLength(); ++i)
        EXPECT_TRUE(text[i] >= 32 && text[i] < 127);
    HLString scrambled = text;
    EXPECT_TRUE(HLUnscrambleString(text));
    EXPECT_EQ(text, original);

    // The first three positions lie in the text itself, the last one in the four check characters.
    for (int32_t position : {0, 5, scrambled.GetLength() - 6, scrambled.GetLength() - 1}) {
        HLString changed(scrambled.GetCString(), scrambled.GetLength());
        // Picks a replacement that is sure to differ from the character already there.
        changed.GetCharRef(position) = changed[position] == 'A' ? 'B' : 'A';
        changed.SetLength(scrambled.GetLength());
        HLString before = changed;
        EXPECT_FALSE(HLUnscrambleString(changed)) << position;
        // A refused string is left as it was, still scrambled.
        EXPECT_EQ(changed, before);
    }

    HLString emptyBlock(""), empty = emptyBlock;  // an empty text that shares its block
    HLScrambleString(empty);
    EXPECT_TRUE(emptyBlock.IsEmpty());
    EXPECT_EQ(empty.GetLength(), 4);
    EXPECT_TRUE(HLUnscrambleString(empty));
    EXPECT_TRUE(empty.IsEmpty());

    // Three characters cannot even hold the check, so the text is refused and kept.
    HLString shortText("abc");
    EXPECT_FALSE(HLUnscrambleString(shortText));
    EXPECT_EQ(shortText, "abc");
}

TEST(HLEncryption, SeededHelpersRoundTrip)
{
    char bytes[] = "device link data";
    // The returned seed is the hash of the bytes before scrambling. It cannot be recomputed from
    // the scrambled bytes, so the caller must keep it. The length 16 leaves out the terminator,
    // which keeps the array a valid C string.
    uint32_t seed = HLScrambleBytesWithHash(bytes, 16);
    EXPECT_EQ(seed, HLBytesHash("device link data", 16));
    EXPECT_STRNE(bytes, "device link data");
    HLUnscrambleBytesWithSeed(bytes, 16, seed);
    EXPECT_STREQ(bytes, "device link data");

    HLString text("InkTotal=Auto");
    HLString scrambled = HLScrambleTextWithKey(text, 0xFFFFFFF0u);
    EXPECT_EQ(scrambled.GetLength(), text.GetLength());
    EXPECT_NE(scrambled, text);
    EXPECT_EQ(HLUnscrambleTextWithKey(scrambled, 0xFFFFFFF0u), text);
    // A wrong key is not reported; it just yields other text, as no check is stored here.
    EXPECT_NE(HLUnscrambleTextWithKey(scrambled, 1u), text);
}
