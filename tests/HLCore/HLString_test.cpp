/*
 * Exercises HLString, whose copies share one character block until one of them is written. Many
 * tests therefore look at block sharing and capacity as well as the text, since a missing private
 * copy would show up as a change in another string. Block sizes also depend on the global
 * gHLStringCharCache, so tests either clear it or accept any sufficient capacity. The remaining
 * tests fix the edge cases of comparing, searching, cutting, number conversion and editing.
 */
#include "HLCore/HLString.h"
#include "HLTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLMemoryCache.h"

namespace {

// Returns the line carried by the error, or -1 when nothing was raised, which matches no expected
// line. The function pointer accepts only lambdas without captures, so the string is handed in as
// a parameter. It is taken by value and leaves the caller's string untouched.
int32_t RaisedLine(int32_t code, void (*f)(HLString&), HLString s)
{
    try {
        f(s);
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), code);
        EXPECT_STREQ(e.GetFile(), "String");
        return e.GetLine();
    }
    return -1;
}

}  // namespace

TEST(HLString, DefaultIsEmptyWithoutBlock)
{
    HLString s;
    EXPECT_STREQ(s.GetCString(), "");
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_TRUE(s.IsEmpty());
    // GetCString still returns a valid empty text although there is no block. Comparing with
    // nullptr asks whether the string is empty.
    EXPECT_EQ(s.GetBuffer(), nullptr);
    EXPECT_TRUE(s == nullptr);
    EXPECT_TRUE(s == "");
    EXPECT_TRUE(HLString("") == nullptr);
    EXPECT_FALSE(HLString("a") == nullptr);
}

TEST(HLString, CopiesShareUntilWritten)
{
    HLString a("abc");
    HLString b(a);
    EXPECT_TRUE(a.SharesBlockWith(b));
    EXPECT_EQ(a.GetShareCount(), 2);
    // Appending to a shared string first gives b a block of its own, which brings the share count
    // of a back to 1.
    b += "def";
    EXPECT_EQ(a, "abc");
    EXPECT_EQ(b, "abcdef");
    EXPECT_FALSE(a.SharesBlockWith(b));
    EXPECT_EQ(a.GetShareCount(), 1);

    // A unique string with room left appends in its own block. The room a new string gets depends
    // on which blocks the memory cache holds free at that moment, so both cases are checked.
    HLString c("x");
    // Pointer and room are noted before the append, because the append can change both.
    const char* block = c.GetCString();
    const bool room = c.GetCapacity() > c.GetLength();
    c += 'y';
    if (room)
        EXPECT_EQ(c.GetCString(), block);
    else
        EXPECT_NE(c.GetCString(), block);
    EXPECT_EQ(c, "xy");

    HLString d = a;
    // The returned reference can be written, so the block shared with a must be separated before
    // it is handed out.
    d.GetCharRef(0) = 'Z';
    EXPECT_EQ(a, "abc");
    EXPECT_EQ(d, "Zbc");
}

TEST(HLString, AppendingToABlocklessStringFollowsTheCapacitySequence)
{
    // A cached free block could be larger than requested and would hide the growth steps. The
    // cache is emptied again after each append, since growing may release the previous block into
    // it.
    gHLStringCharCache->Clear();
    HLString s;
    std::vector<int32_t> seen;
    for (int i = 0; i < 60; ++i) {
        s += 'a';
        // Records a capacity only when it differs from the last one. The 60 characters outgrow 51
        // and end in a block of 75.
        if (seen.empty() || seen.back() != s.GetCapacity())
            seen.push_back(s.GetCapacity());
        gHLStringCharCache->Clear();
    }
    std::vector<int32_t> expected = {1, 9, 12, 17, 24, 35, 51, 75};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(s.GetLength(), 60);
}

TEST(HLString, AppendingItselfAndItsOwnCharacters)
{
    HLString s("abc");
    // The source is the string's own block, so its characters must stay readable while the block
    // grows.
    s += s;
    EXPECT_EQ(s, "abcabc");
    // Offset 4 in "abcabc" points at "bc", again inside the block being extended.
    s += s.GetCString() + 4;
    EXPECT_EQ(s, "abcabcbc");
    s.Append(s);
    EXPECT_EQ(s, "abcabcbcabcabcbc");
    HLString t = HLString("x") + HLString("y");
    EXPECT_EQ('<' + t + '>', "<xy>");
}

TEST(HLString, GetAtIsBoundedByCapacity)
{
    HLString s(HLString::Reserve{10});
    // Reading is limited by capacity, not length: index 2 lies behind "ab" but inside the block
    // and reads the terminating zero.
    s.SetBytes("ab", 2);
    ASSERT_GE(s.GetCapacity(), 10);
    EXPECT_EQ(s.GetAt(1), 'b');
    EXPECT_EQ(s.GetAt(2), 0);
    // Each accessor reports its own line, so the number tells which check raised the error.
    EXPECT_EQ(RaisedLine(IndexError, [](HLString& t) { t.GetAt(t.GetCapacity()); }, s), 2045);
    EXPECT_EQ(RaisedLine(IndexError, [](HLString& t) { (void)t[-1]; }, s), 2062);
    EXPECT_EQ(RaisedLine(IndexError, [](HLString& t) { t.GetCharRef(t.GetCapacity()); }, s), 2036);
    EXPECT_EQ(RaisedLine(ArgErr, [](HLString& t) { t.Compare(static_cast<const char*>(nullptr)); }, s), 1824);
    EXPECT_EQ(RaisedLine(ArgErr, [](HLString& t) { t.CompareNoCase(static_cast<const char*>(nullptr)); }, s), 1831);
}

// The private copy made for a write holds only the text: room the shared block had beyond it
// is not there to be written.
TEST(HLString, CharRefOfASharedStringStaysInsideItsOwnCopy)
{
    // Index 39 fits the reserved block, but that block is shared with copy. GetCharRef makes the
    // private copy first and checks the index against that one, so the call raises.
    HLString s(HLString::Reserve{40});
    s.SetBytes("ab", 2);
    HLString copy(s);
    ExpectError([&] { s.GetCharRef(39) = 'x'; }, IndexError, 2036, "String");
    ASSERT_GT(s.GetCapacity(), 1);
    s.GetCharRef(1) = 'x';
    EXPECT_EQ(s, "ax");
    EXPECT_EQ(copy, "ab");
}

TEST(HLString, ConstructorsAndPascalTexts)
{
    // The first byte is the length, so 3 characters are taken and the 'd' is left out.
    const unsigned char pascal[] = {3, 'a', 'b', 'c', 'd'};
    EXPECT_EQ(HLString(pascal), "abc");
    EXPECT_EQ(HLString("abcdef", 2), "ab");
    EXPECT_TRUE(HLString("abc", -1).IsEmpty());
    HLString c('q');
    EXPECT_EQ(c, "q");
    EXPECT_GE(c.GetCapacity(), 1);
    HLString r(HLString::Reserve{5});
    EXPECT_EQ(r.GetLength(), 0);
    EXPECT_GE(r.GetCapacity(), 5);
    unsigned char out[8];
    // The limit of 3 counts characters without the length byte, so four bytes of the buffer are
    // written.
    HLString("hello").CopyToPascal(out, 3);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), 3), "hel");
}

TEST(HLString, Comparisons)
{
    // Compare treats bytes as unsigned, so C8 (200) is above "A" (65). CompareNoCase treats them
    // as signed, where C8 is -56 and comes first.
    HLString high("\xC8"), low("A");
    EXPECT_EQ(high.Compare(low), 1);
    EXPECT_LT(high.CompareNoCase(low), 0);
    EXPECT_EQ(HLString("abc").CompareNoCase("ABC"), 0);
    EXPECT_EQ(HLString("abc").Compare("abd"), -1);
    EXPECT_EQ(HLString("ab").Compare(HLString("abc")), -1);
    EXPECT_TRUE(HLString("a") < HLString("b"));
    EXPECT_TRUE(HLString("b") >= HLString("b"));
    EXPECT_TRUE(HLString("abc") != "abd");
    EXPECT_TRUE("abc" == HLString("abc"));
}

TEST(HLString, WildcardMatch)
{
    // A star also matches nothing and a question mark needs exactly one character. The pattern has
    // to cover the whole text, and case counts.
    struct Case
    {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {{"*.txt", "a.txt", true}, {"*.txt", ".txt", true}, {"*.txt", "a.TXT", false},
                 {"a?c", "abc", true}, {"a?c", "ac", false}, {"*", "", true}, {"a*b*c", "axxbyyc", true},
                 {"a*b*c", "axxbyy", false}, {"", "", true}, {"", "a", false}, {"**", "x", true}};
    for (const auto& c : cases)
        EXPECT_EQ(HLStrMatch(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
    EXPECT_FALSE(HLStrMatch(nullptr, "a"));
    EXPECT_TRUE(HLString("file.icc").Match("*.icc"));
}

TEST(HLString, Searching)
{
    HLString s("Hello hello");
    EXPECT_EQ(s.Find("hello"), 6);
    EXPECT_EQ(s.Find("HELLO", 0, true), 0);
    // Starting at 7 skips the match that begins at 6.
    EXPECT_EQ(s.Find("hello", 7), -1);
    EXPECT_EQ(s.Find("x", -1), -1);
    EXPECT_EQ(s.ReverseFind("l"), 9);
    EXPECT_EQ(s.ReverseFind("HELLO", true), 6);
    EXPECT_EQ(s.FindChar('l', 4), 8);
    EXPECT_EQ(s.ReverseFindChar('H'), 0);
    // The earliest position in the text decides, not the order of the set: "e" at 1 comes before
    // "o" at 4.
    EXPECT_EQ(s.FindOneOf("oe"), 1);
    EXPECT_EQ(s.FindOneOf(""), -1);
}

TEST(HLString, SubStrings)
{
    HLString s("abcdef");
    // A count of -1 means up to the end, while other negative counts give an empty string. A
    // negative start is moved to 0 without shortening the count, so Mid(-5, 2) is "ab".
    EXPECT_EQ(s.Mid(2, -1), "cdef");
    EXPECT_EQ(s.Mid(10, 2), "");
    EXPECT_EQ(s.Mid(-5, 2), "ab");
    EXPECT_EQ(s.Mid(4, 10), "ef");
    EXPECT_EQ(s.Mid(1, -2), "");
    EXPECT_EQ(s.Left(-3), "");
    EXPECT_EQ(s.Left(-1), "abcdef");
    EXPECT_EQ(s.Left(3), "abc");
    EXPECT_EQ(s.Right(2), "ef");
    EXPECT_EQ(s.Right(10), "abcdef");
    // Asking for more than the length returns the string itself with its shared block; asking for
    // exactly the length makes a copy.
    EXPECT_TRUE(s.Right(10).SharesBlockWith(s));
    EXPECT_FALSE(s.Right(6).SharesBlockWith(s));
    HLString t("ab");
    // Growing keeps the old text in front. The content of the added bytes is not checked.
    t.SetLength(40);
    EXPECT_EQ(t.GetLength(), 40);
    EXPECT_GE(t.GetCapacity(), 40);
    EXPECT_EQ(std::string(t.GetCString(), 2), "ab");
    t.SetLength(1);
    EXPECT_EQ(t, "a");
}

TEST(HLString, NumberConversions)
{
    // A comma is accepted as decimal separator, and parsing stops at the first character that does
    // not fit.
    EXPECT_DOUBLE_EQ(HLString("1,5").ToDouble(), 1.5);
    EXPECT_DOUBLE_EQ(HLString(" -2.25e1x").ToDouble(), -22.5);
    EXPECT_EQ(HLString("  -42abc").ToLong(), -42);
    // Values out of range end at the limit of the type instead of wrapping.
    EXPECT_EQ(HLString("99999999999").ToLong(), INT32_MAX);
    EXPECT_EQ(HLString("abc").ToLong(), 0);
    EXPECT_EQ(HLString("4000000000").ToULong(), 4000000000u);
    EXPECT_EQ(HLString("-9223372036854775807").ToInt64(), -9223372036854775807LL);
    EXPECT_EQ(HLString("18446744073709551615").ToUInt64(), 18446744073709551615ULL);
    EXPECT_EQ(HLString("").ToInt64(), 0);
    // An empty text counts as an integer, a lone minus sign does not.
    EXPECT_TRUE(HLString("").IsInteger());
    EXPECT_TRUE(HLString("-12").IsInteger());
    EXPECT_FALSE(HLString("1.2").IsInteger());
    EXPECT_FALSE(HLString("-").IsInteger());
    struct BoolCase
    {
        const char* text;
        bool value;
    } bools[] = {{"YES", true}, {"0", false}, {"2", true}, {"true", true}, {"no", false}, {"", false}};
    for (const auto& c : bools)
        EXPECT_EQ(HLString(c.text).ToBool(), c.value) << c.text;
    // Three characters are padded with a blank to four bytes: 4C 61 62 20.
    EXPECT_EQ(HLString("Lab").ToSignature(), 0x4C616220u);
    EXPECT_EQ(HLString("").ToSignature(), 0u);
    HLString s;
    EXPECT_EQ(s.SetSignature(0x4C616220u), "Lab ");
    // The bytes 00 and 1F are not printable and become question marks.
    EXPECT_EQ(s.SetSignature(0x41001F42u), "A??B");
    EXPECT_EQ(s.SetLong(-7), "-7");
    EXPECT_EQ(s.SetULong(4000000000u), "4000000000");
    EXPECT_EQ(s.SetDouble(0.5), "0.500000");
    EXPECT_EQ(s.SetDouble(0.5, "%.2f"), "0.50");
    EXPECT_EQ(s.SetInt64(-9000000000LL), "-9000000000");
    EXPECT_EQ(s.SetUInt64(18446744073709551615ULL), "18446744073709551615");
    EXPECT_EQ(s.SetBool(true), "1");
    HLString n("n=");
    n << 5;
    n += ' ';
    n << 2.5 << 7u;
    // The double is written with six decimals and the 7 follows directly, hence "2.5000007".
    EXPECT_EQ(n, "n=5 2.5000007");
}

TEST(HLString, NumbersUseTheCLocaleWhateverTheHostSets)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The text is copied because a later setlocale call may overwrite the storage behind the
    // pointer.
    std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE"))
        GTEST_SKIP() << "no German locale installed";
    HLString s;
    EXPECT_EQ(s.SetDouble(1.25), "1.250000");
    EXPECT_DOUBLE_EQ(HLString("2.5").ToDouble(), 2.5);
    EXPECT_DOUBLE_EQ(HLString("2,5").ToDouble(), 2.5);
    // The locale belongs to the whole process, so it has to be restored for the tests that follow.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(HLString, FormattingIsCut)
{
    HLString s;
    std::string big(5000, 'x');
    s.Format("%s", big.c_str());
    // Longer output is cut at 4094 characters without raising an error.
    EXPECT_EQ(s.GetLength(), 4094);
    EXPECT_EQ(s.Format("%d-%s", 3, "a"), "3-a");
}

TEST(HLString, EditCopies)
{
    HLString s("Hello World");
    EXPECT_EQ(s.ToLower(), "hello world");
    EXPECT_EQ(s.ToUpper(), "HELLO WORLD");
    EXPECT_EQ(s.Reverse(), "dlroW olleH");
    // The edit methods return new strings and leave the original as it was.
    EXPECT_EQ(s, "Hello World");
    EXPECT_EQ(HLString("  x y \t").Trim(), "x y");
    EXPECT_EQ(HLString("xxaxx").Trim("x", true, false), "axx");
    // With true the listed characters are removed, with false they are the ones kept.
    EXPECT_EQ(HLString("a1b2").FilterChars("0123456789", true), "ab");
    EXPECT_EQ(HLString("a1b2").FilterChars("0123456789", false), "12");
    EXPECT_EQ(HLString("a.b.c").ReplaceChar('.', '/'), "a/b/c");

    // Zeros are removed only behind a decimal point, so "100" stays, and ".000" still leaves a
    // "0".
    struct Zeros
    {
        const char* in;
        const char* out;
    } zeros[] = {{"1.500", "1.5"}, {"2.000", "2"}, {".000", "0"}, {"100", "100"}, {"-0.10", "-0.1"}};
    for (const auto& z : zeros)
        EXPECT_EQ(HLString(z.in).TrimZeros(), z.out) << z.in;

    // Inserted text is not searched again, otherwise replacing "a" by "aa" would never end.
    EXPECT_EQ(HLString("aaa").Replace("a", "aa"), "aaaaaa");
    EXPECT_EQ(HLString("aXbxc").Replace("x", "-", true), "a-b-c");
    EXPECT_EQ(HLString("abc").Replace("", "z"), "abc");
    EXPECT_EQ(HLString("a.b.c").ReplaceLast(".", "+"), "a.b+c");
    EXPECT_EQ(HLString("prefix.icc").RemovePrefix("PREFIX", true), ".icc");
    EXPECT_EQ(HLString("abc").RemovePrefix("abc"), "");
    EXPECT_EQ(HLString("name.icc").RemoveSuffix(".icc"), "name");
    // A suffix that makes up the whole string is kept, whereas RemovePrefix may leave an empty
    // string.
    EXPECT_EQ(HLString(".icc").RemoveSuffix(".icc"), ".icc");
    // A carriage return followed by a line feed counts as one line end.
    EXPECT_EQ(HLString("a\r\nb\rc\nd").ConvertLineEnds("|"), "a|b|c|d");
    EXPECT_EQ(HLString("x").GetLineEnd(), "\r\n");
    EXPECT_EQ(HLString("a\nb").GetLineEnd(), "\n");
    EXPECT_EQ(HLString("a\r\nb").GetLineEnd(), "\r\n");
    EXPECT_EQ(HLString("a\rb").GetLineEnd(), "\r");
}

TEST(HLString, BufferWritesForgetTheLength)
{
    HLString s("abcdef");
    HLString shared(s);
    int32_t length = 0;
    char* b = s.GetBuffer(&length);
    EXPECT_EQ(length, 6);
    // Writing through the buffer shortens the text, so the next GetLength must find the new zero
    // at index 3 instead of returning 6.
    b[3] = 0;
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(shared, "abcdef");
}
