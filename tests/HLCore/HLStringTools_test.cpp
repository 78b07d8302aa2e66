/*
 * Exercises the text helpers around HLString: token reading, splitting and joining, key lookup,
 * numbered placeholders, shortening, option parsing and array sorting. The helpers in the unnamed
 * namespace turn string arrays and token sequences into plain vectors, so one comparison covers
 * both content and order. Error checks compare code, file label and line together, which makes
 * those three values part of the tested behaviour. Larger rule sets sit in case tables whose loops
 * print the failing input.
 */
#include "HLCore/HLStringTools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HLCore/HLError.h"

namespace {

// Reads a whole text by calling GetToken with the same position variable, which the call advances
// by reference. The max argument bounds the loop should the position ever stop moving.
std::vector<std::string> Tokens(const HLString& text, bool keepQuoted, const char* separators, int max = 10)
{
    std::vector<std::string> out;
    int32_t p = 0;
    for (int i = 0; i < max; ++i) {
        HLString token = text.GetToken(p, keepQuoted, separators);
        out.emplace_back(token.GetCString(), static_cast<size_t>(token.GetLength()));
        // An empty token alone does not end the loop, because "a,,b" yields one in the middle. The
        // token is stored before this check, so expected lists close with the empty token read at
        // the end.
        if (token.IsEmpty() && p >= text.GetLength())
            break;
    }
    return out;
}

std::vector<std::string> Elements(const HLArray<HLString>& array)
{
    std::vector<std::string> out;
    for (const HLString& s : array)
        out.emplace_back(s.GetCString());
    return out;
}

HLArray<HLString> Array(std::initializer_list<const char*> items)
{
    HLArray<HLString> out;
    for (const char* item : items)
        out.Add(HLString(item));
    return out;
}

// Runs the call and checks the HLError it raises. File and line are the values carried by the
// error object, so changing the numbers an error reports means changing the expectations here too.
void StringToolsTestExpectRaises(int32_t code, const char* file, int32_t line, auto&& call)
{
    try {
        call();
        // Reached only when the call returns normally; the failure is recorded without throwing,
        // so the handler below is not entered.
        ADD_FAILURE() << "no error raised";
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), code);
        EXPECT_STREQ(e.GetFile(), file);
        EXPECT_EQ(e.GetLine(), line);
    }
}

using V = std::vector<std::string>;

}  // namespace

TEST(HLStringTokens, ReadsTokensByTheSeparatorRules)
{
    // Null and empty separators both mean white space, whose runs are skipped. With explicit
    // separators such as "," each one ends a token, so "a,,b" has an empty token in the middle.
    // With keepQuoted a token that starts with a quote runs to the matching one and keeps its
    // quotes and backslashes; an escaped quote does not close it, an escaped backslash before the
    // quote does.
    struct Case
    {
        const char* text;
        bool keepQuoted;
        const char* separators;
        V tokens;  // up to the empty token at the end of the text
    } cases[] = {
        {"  a\tb\n", false, nullptr, {"a", "b", ""}},
        {"  a\tb\n", false, "", {"a", "b", ""}},
        {"a,,b", false, ",", {"a", "", "b", ""}},
        {" a, b", false, ",", {" a", " b", ""}},       // blanks are no separators here
        {"a ,b", false, " ,", {"a", "", "b", ""}},     // "," is not skipped, the blank is
        {"one \"two three\" four", true, nullptr, {"one", "\"two three\"", "four", ""}},
        {"one \"two three\" four", false, nullptr, {"one", "\"two", "three\"", "four", ""}},
        {"\"a \\\" b\" c", true, nullptr, {"\"a \\\" b\"", "c", ""}},
        {"\"a\\\\\" b", true, nullptr, {"\"a\\\\\"", "b", ""}},
        {"\"open end", true, nullptr, {"\"open end", ""}},
        {"x\"y z\"", true, nullptr, {"x\"y", "z\"", ""}},  // a quote inside a word is plain
        {"", false, nullptr, {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(c.text, c.keepQuoted, c.separators), c.tokens) << c.text;
}

TEST(HLStringTokens, PositionAdvancesPastTheEndingSeparator)
{
    HLString text("ab;cd");
    int32_t p = 0;
    // The separator is at index 2, so the position ends at 3, one past it. "cd" has no separator
    // behind it and leaves the position at 5, the text length.
    EXPECT_EQ(text.GetToken(p, false, ";"), "ab");
    EXPECT_EQ(p, 3);
    // This overload writes into the caller's string, and the old content must be replaced rather
    // than extended.
    HLString token("reused");
    EXPECT_EQ(text.GetToken(token, p, false, ";"), "cd");
    EXPECT_EQ(p, 5);
    EXPECT_TRUE(text.GetToken(token, p, false, ";").IsEmpty());

    // A negative position raises an error instead of being moved to the start.
    int32_t negative = -1;
    StringToolsTestExpectRaises(IndexError, "String", 1851, [&] { text.GetToken(negative); });
}

TEST(HLStringTokens, CountsPicksAndFindsTokens)
{
    HLString text("alpha beta  gamma");
    EXPECT_EQ(text.CountTokens(), 3);
    EXPECT_EQ(text.GetTokenAt(0), "alpha");
    EXPECT_EQ(text.GetTokenAt(2), "gamma");
    // An index past the last token gives an empty string, not an error.
    EXPECT_TRUE(text.GetTokenAt(3).IsEmpty());
    EXPECT_TRUE(text.GetTokenAt(100).IsEmpty());
    EXPECT_EQ(text.FindToken("beta"), 1);
    EXPECT_EQ(text.FindToken("delta"), -1);
    EXPECT_EQ(text.FindToken(""), -1);

    HLString fields("a,,b");
    // Counting stops at the first empty token, so "a,,b" counts as 1. GetTokenAt steps over empty
    // fields and still reaches "b" at index 2.
    EXPECT_EQ(fields.CountTokens(false, ","), 1);
    EXPECT_EQ(fields.GetTokenAt(2, false, ","), "b");
    EXPECT_EQ(fields.FindToken("b", false, ","), -1);  // the empty field ends the list
}

TEST(HLStringTokens, SplitTokenizeAndSplitAt)
{
    // The old entry shows that the output array is cleared before it is filled.
    HLArray<HLString> out = Array({"stale"});
    HLString("a,,b").Split(out, ",");
    EXPECT_EQ(Elements(out), V({"a"}));
    HLTokenize(out, "a,,b", false, ",");
    EXPECT_EQ(Elements(out), V({"a"}));

    // Split drops the enclosing quotes and turns the escaped quote into a plain one, whereas
    // HLTokenize with true leaves the quotes in place.
    HLString("x \"a b\\\"c\" y").Split(out);
    EXPECT_EQ(Elements(out), V({"x", "a b\"c", "y"}));
    HLTokenize(out, "x \"a b\" y", true);
    EXPECT_EQ(Elements(out), V({"x", "\"a b\"", "y"}));

    // SplitAt keeps empty fields, unlike Split, but adds none after a closing separator: ",a,"
    // gives an empty piece and "a", and "," gives a single empty piece.
    struct Case
    {
        const char* text;
        V pieces;
    } cases[] = {
        {"a,,b", {"a", "", "b"}},
        {",a,", {"", "a"}},
        {"a", {"a"}},
        {",", {""}},
        {"", {}},
    };
    for (const auto& c : cases) {
        HLString(c.text).SplitAt(out, ',');
        EXPECT_EQ(Elements(out), c.pieces) << c.text;
    }
}

TEST(HLStringTokens, JoinQuotesWhatWouldBreakTheSplit)
{
    // With a blank as separator, "two words" needs quotes to stay one item. The third item has a
    // quote inside but no blank, so it is written as it is.
    HLArray<HLString> items = Array({"plain", "two words", "quote\"d"});
    HLString joined;
    EXPECT_EQ(joined.Join(items, " "), "plain \"two words\" quote\"d");
    HLArray<HLString> back;
    HLString("plain \"two words\" last").Split(back);
    EXPECT_EQ(Elements(back), V({"plain", "two words", "last"}));
    EXPECT_EQ(HLString().Join(Array({"a", "b"}), ", "), "a, b");
    // Joining an empty array replaces the old content "x" with an empty string.
    EXPECT_TRUE(HLString("x").Join(HLArray<HLString>(), ",").IsEmpty());
}

TEST(HLStringTools, KeyValueInFreeText)
{
    // A value ends at the next blank even inside quotes, so name yields a quote and "x". Blanks
    // between the equals sign and the value are skipped, as for size.
    HLString text("mode=fast  size= 12 name=\"x y\"");
    EXPECT_EQ(HLGetKeyValue(text, "mode"), "fast");
    EXPECT_EQ(HLGetKeyValue(text, "size"), "12");
    EXPECT_EQ(HLGetKeyValue(text, "name"), "\"x");
    // Keys are case-sensitive, so "Mode" is not found and the fallback comes back.
    EXPECT_EQ(HLGetKeyValue(text, "Mode", false, "none"), "none");
    StringToolsTestExpectRaises(NotFound, "StringTools", 596, [&] { HLGetKeyValue(text, "missing", true); });
    try {
        HLGetKeyValue(text, "missing", true);
    } catch (const HLError& e) {
        // The error detail carries the key that was looked up.
        EXPECT_STREQ(e.GetDetail(), "missing");
    }
}

TEST(HLStringTools, NumberedPlaceholders)
{
    EXPECT_EQ(HLFormatArgs("%1-%2", "x", "y"), "x-y");
    EXPECT_EQ(HLFormatArgs("%2 before %1", HLString("a"), 7), "7 before a");
    // Each argument type has its own text form; HLHexArg writes a prefix and eight digits, padded
    // with zeros.
    EXPECT_EQ(HLFormatArgs("%1|%2|%3|%4", -5L, 5UL, 0.25, HLHexArg{0xBEEF}), "-5|5|0.25|0x0000BEEF");
    // A later placeholder inside an earlier argument is replaced as well.
    EXPECT_EQ(HLFormatArgs("%1", "[%2]", "z"), "[z]");
    EXPECT_EQ(HLFormatArgs("%1%2%3%4%5%6%7", 1, 2, 3, 4, 5, 6, 7), "1234567");
    // An argument without a matching placeholder is ignored.
    EXPECT_EQ(HLFormatArgs("no placeholders", 1), "no placeholders");
}

TEST(HLStringTools, AbbreviatesTexts)
{
    // The maximum counts bytes and includes the three dots. A maximum of 8 leaves 5 bytes: flag 0
    // keeps the start, 1 the end, and 2 splits them evenly as 2 and 2, giving 7 bytes. In the
    // first multi-byte case 3 bytes are left, the third would be half a character, and so just
    // "ab" remains.
    struct Case
    {
        const char* text;
        int32_t maximum;
        int32_t flags;
        const char* expected;
    } cases[] = {
        {"abcdefghij", 8, 0, "abcde..."},
        {"abcdefghij", 8, 1, "...fghij"},
        {"abcdefghij", 8, 2, "ab...ij"},
        {"abcdefghij", 10, 0, "abcdefghij"},
        {"abcdefghij", 0, 0, ""},
        {"abcdefghij", 2, 0, ".."},
        {"abcdefghij", 3, 2, "..."},
        // Multi-byte characters are never cut: "é" is C3 A9.
        {"ab\xC3\xA9" "cdefgh", 6, 0, "ab..."},
        {"abcdefgh\xC3\xA9" "z", 5, 1, "...z"},
        {"a\xC3\xA9" "bcdefgh\xC3\xA9" "z", 7, 2, "a...z"},
        {"abcdefgh\xC3\xA9" "z", 6, 1, "...\xC3\xA9" "z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HLAbbreviate(c.text, c.maximum, c.flags), c.expected) << c.text << " " << c.maximum;
}

TEST(HLStringTools, AbbreviatesPathsAtFolderNames)
{
    // Folders are dropped from the middle while the file name stays. "home/.../file.icc" has 17
    // bytes, so it fits a maximum of 17, and at 16 the bare file name is left. A name that is
    // itself too long is shortened in its middle, and a maximum of 2 cuts without dots.
    struct Case
    {
        const char* path;
        int32_t maximum;
        const char* expected;
    } cases[] = {
        {"/short/path", 20, "/short/path"},
        {"home/user/profiles/print/file.icc", 25, "home/user/.../file.icc"},
        {"home/user/profiles/print/file.icc", 17, "home/.../file.icc"},
        {"home/user/profiles/print/file.icc", 16, "file.icc"},
        {"/home/user/profiles/file.icc", 12, "file.icc"},
        {"noslashesatallinthisname", 10, "nos...ame"},
        {"a/verylongfilename.txt", 10, "ver...txt"},
        {"abcdef", 2, "ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HLAbbreviatePath(c.path, c.maximum), c.expected) << c.path << " " << c.maximum;
}

TEST(HLStringTools, JoinsStringsAndRanges)
{
    HLArray<HLString> items = Array({"a", "b", "c", "d"});
    EXPECT_EQ(HLJoinStrings(items, ", "), "a, b, c, d");
    EXPECT_EQ(items.JoinStrings("/"), "a/b/c/d");
    EXPECT_EQ(HLJoinStringRange(items, "+", 1, 2), "b+c");
    // Leaving out the last argument extends the range to the end of the array.
    EXPECT_EQ(HLJoinStringRange(items, "+", 2), "c+d");
    EXPECT_TRUE(HLJoinStrings(HLArray<HLString>(), ",").IsEmpty());
    StringToolsTestExpectRaises(IndexError, "Array", 358, [&] { HLJoinStringRange(items, "+", 3, 2); });
}

TEST(HLStringTools, ParsesOptions)
{
    // A single dash works for a longer name such as "-out" but not for the one-letter "-a=b". When
    // nothing follows the equals sign, the sign stays part of the name.
    struct Case
    {
        const char* argument;
        bool accepted;
        const char* name;
        const char* value;
    } cases[] = {
        {"--out=x.icc", true, "out", "x.icc"},
        {"-out=x.icc", true, "out", "x.icc"},
        {"--verbose", true, "verbose", ""},
        {"--out=", true, "out=", ""},
        {"-a=b", false, "", ""},
        {"out=x.icc", false, "", ""},
    };
    // Name and value are checked for rejected arguments as well; both must be empty then.
    for (const auto& c : cases) {
        HLString name, value;
        EXPECT_EQ(HLParseOption(c.argument, name, value), c.accepted) << c.argument;
        EXPECT_EQ(name, c.name) << c.argument;
        EXPECT_EQ(value, c.value) << c.argument;
    }

    // The option may be given with or without its dashes. A match without a value must clear the
    // old text, and here "--quality=" does match, in contrast to HLParseOption.
    HLString value("stale");
    EXPECT_TRUE(HLMatchLongOption("--quality=high", "--quality", value));
    EXPECT_EQ(value, "high");
    EXPECT_TRUE(HLMatchLongOption("--quality", "quality", value));
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_TRUE(HLMatchLongOption("--quality=", "quality", value));
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_FALSE(HLMatchLongOption("--Quality=high", "quality", value));
}

TEST(HLStringTools, TakesOptionsOutOfTheArguments)
{
    // Taking an option removes both the option and the value behind it from the array.
    HLArray<HLString> args = Array({"prog", "-out", "x.icc"});
    EXPECT_EQ(HLGetOption(args, "-out"), "x.icc");
    EXPECT_EQ(Elements(args), V({"prog"}));

    args = Array({"prog", "in.txt", "--intent=2", "-v", "1"});
    EXPECT_EQ(HLGetOption(args, "--intent", true), "2");
    EXPECT_EQ(Elements(args), V({"prog", "in.txt", "-v", "1"}));
    // The "1" after the flag is read as its value and removed along with it.
    EXPECT_TRUE(HLGetFlagOption(args, "-v"));
    EXPECT_EQ(Elements(args), V({"prog", "in.txt"}));
    // For an absent flag the last argument is returned as the default.
    EXPECT_TRUE(HLGetFlagOption(args, "-v", true));
    EXPECT_FALSE(HLGetFlagOption(args, "-v", false));
    EXPECT_EQ(HLGetOption(args, "-missing", false, "dflt"), "dflt");
    // The program name is never taken as an option.
    args = Array({"-out", "x"});
    EXPECT_EQ(HLGetOption(args, "-out", false, "none"), "none");

    // An option in last place has no value behind it, so the array access for the value raises. A
    // missing option raises NotFound only because true is passed.
    args = Array({"prog", "-out"});
    StringToolsTestExpectRaises(IndexError, "Array", 348, [&] { HLGetOption(args, "-out"); });
    StringToolsTestExpectRaises(NotFound, "StringTools", 564, [&] { HLGetOption(args, "-in", true); });
}

TEST(HLStringTools, SortsStringArrays)
{
    // Byte-wise order puts bytes of 128 and above after ASCII; ignoring case compares signed
    // bytes, so they come first there.
    HLArray<HLString> names = Array({"beta", "Alpha", "\xE9t\xE9", "alpha", "Gamma", "b"});
    // The sorter works on the array behind the pointer, so names itself changes order and has to
    // outlive the sorter.
    HLSortStringsClass exact(&names);
    // An upper bound of -1 stands for the last entry.
    exact.QuickSort(0, -1);
    EXPECT_EQ(Elements(names), V({"Alpha", "Gamma", "alpha", "b", "beta", "\xE9t\xE9"}));

    HLSortStringsClass noCase(&names, true);
    noCase.ShellSort(0, -1);
    // Alpha and alpha compare equal here, so their relative order is left open; the checks cover
    // the front entry and those from index 3 on.
    V sorted = Elements(names);
    EXPECT_EQ(sorted.front(), "\xE9t\xE9");
    EXPECT_EQ(V(sorted.begin() + 3, sorted.end()), V({"b", "beta", "Gamma"}));
    EXPECT_TRUE(noCase.IsSorted());
    EXPECT_EQ(noCase.Compare(1, 2), 0);  // Alpha and alpha are equal ignoring case

    // A copy of the array taken before sorting keeps its order.
    HLArray<HLString> original = Array({"c", "a", "b"});
    HLArray<HLString> sortedCopy = original;
    HLSortStringsClass(&sortedCopy).QuickSort(0, -1);
    EXPECT_EQ(Elements(sortedCopy), V({"a", "b", "c"}));
    EXPECT_EQ(Elements(original), V({"c", "a", "b"}));

    // The array has six entries, which makes 6 the first index past the end.
    StringToolsTestExpectRaises(IndexError, "Array", 348, [&] { exact.Compare(0, 6); });
    StringToolsTestExpectRaises(IndexError, "Array", 348, [&] { exact.Swap(-1, 0); });
}
