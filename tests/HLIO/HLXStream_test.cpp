/*
 * Runs HLXStream over small in-memory buffers and checks word and line reading, the position
 * stack, skipping and wrapped output. A test attaches a buffer at construction or later through
 * SetStream, then reads through NextWord and NextLine, which turn the filled character arrays into
 * strings. Expected failures go through XStreamTestCaught, so that the code, line value and file
 * name carried by the error can be compared. Those line values are literal expectations here and
 * have to stay in step with what the stream reports.
 */
#include "HLIO/HLXStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"

namespace {

// Returns a copy of the HLError the callable throws. When nothing is thrown the result is a
// default-constructed error, so a missing failure shows up only through the comparison of its code
// or line.
template <typename F>
HLError XStreamTestCaught(F f)
{
    try {
        f();
    } catch (const HLError& e) {
        return e;
    }
    return HLError();
}

HLObjectPtr<HLBuffer> XStreamTestBytes(const std::string& text)
{
    // The length comes from the string's size, so zero bytes inside the text reach the buffer too.
    // The pointer ends up with the sole reference, which the reference count test relies on.
    return HLObjectPtr<HLBuffer>(new HLBuffer(text.data(), static_cast<uint32_t>(text.size())), true);
}

struct Word
{
    std::string text;
    char terminator;
};

// The size is passed on as the capacity of a 100-byte array, so callers must keep it at 100 or
// less.
Word NextWord(HLXStream& x, bool quoted = false, uint32_t size = 100)
{
    char buffer[100];
    // The question mark is a marker: if it is still there afterwards, ReadWord did not set the
    // terminator.
    char terminator = '?';
    x.ReadWord(buffer, size, &terminator, quoted);
    return {buffer, terminator};
}

std::string NextLine(HLXStream& x, uint32_t size = 100)
{
    char buffer[100];
    x.ReadLine(buffer, size);
    return buffer;
}

TEST(XStream, WordsAreSeparatedByBlanksTabsAndLineEnds)
{
    HLObjectPtr<HLBuffer> bytes = XStreamTestBytes("  alpha\tbeta\n");
    HLXStream x(bytes.GetPtr());
    Word a = NextWord(x);
    EXPECT_EQ(a.text, "alpha");
    EXPECT_EQ(a.terminator, '\t');
    Word b = NextWord(x);
    EXPECT_EQ(b.text, "beta");
    EXPECT_EQ(b.terminator, '\n');
    Word end = NextWord(x);
    EXPECT_EQ(end.text, "");
    EXPECT_EQ(end.terminator, 0);  // nothing was read

    HLObjectPtr<HLBuffer> tail = XStreamTestBytes("last");
    x.SetStream(tail.GetPtr());
    Word last = NextWord(x);
    EXPECT_EQ(last.text, "last");
    // No separator follows the word at the end of the data, so the terminator is the last byte
    // read, the t of "last".
    EXPECT_EQ(last.terminator, 't');
    // Without quoted mode a quote is an ordinary character.
    HLObjectPtr<HLBuffer> quote = XStreamTestBytes("\"a b\"");
    x.SetStream(quote.GetPtr());
    // The word stops at the blank inside the quotes, leaving the opening quote and the a.
    EXPECT_EQ(NextWord(x).text, "\"a");
}

TEST(XStream, QuotedWordsKeepTheirQuotesAndBlanks)
{
    HLObjectPtr<HLBuffer> bytes = XStreamTestBytes("\"two words\" x");
    HLXStream x(bytes.GetPtr());
    Word phrase = NextWord(x, true);
    EXPECT_EQ(phrase.text, "\"two words\"");
    EXPECT_EQ(phrase.terminator, '?');  // left unchanged
    Word next = NextWord(x, true);
    EXPECT_EQ(next.text, "x");
}

TEST(XStream, BackslashInAQuotedWordEscapesOnlyTheNextByte)
{
    // The CGATS value "a\"b" followed by more values: the escape must not swallow the rest.
    HLObjectPtr<HLBuffer> bytes = XStreamTestBytes("\"a\\\"b\" \"c\\\\\" d\n\"e f\"");
    HLXStream x(bytes.GetPtr());
    // The stream holds a backslash before the inner quote. The backslash is dropped, the quote is
    // kept, and the word runs on to the closing quote.
    EXPECT_EQ(NextWord(x, true).text, "\"a\"b\"");
    // The second backslash is the escaped byte here, so the quote after it closes the word.
    // Treating it as another escape would run the word on into d.
    EXPECT_EQ(NextWord(x, true).text, "\"c\\\"");
    EXPECT_EQ(NextWord(x, true).text, "d");
    EXPECT_EQ(NextWord(x, true).text, "\"e f\"");
    EXPECT_EQ(NextWord(x, true).text, "");
}

TEST(XStream, WordMustFitItsBuffer)
{
    HLObjectPtr<HLBuffer> fits = XStreamTestBytes("abcd efghi");
    HLXStream x(fits.GetPtr());
    // The size includes the terminating zero: abcd needs exactly 5 bytes, while efghi needs 6 and
    // raises.
    EXPECT_EQ(NextWord(x, false, 5).text, "abcd");
    HLError error = XStreamTestCaught([&] { NextWord(x, false, 5); });
    EXPECT_EQ(error.GetCode(), BufferTooSmall);
    EXPECT_EQ(error.GetLine(), 218);
    EXPECT_STREQ(error.GetFile(), "XStream");
    // Size 0 has no room even for the terminating zero and gives the same error.
    EXPECT_EQ(XStreamTestCaught([&] { NextWord(x, false, 0); }).GetLine(), 218);

    // A null buffer consumes the word all the same.
    HLObjectPtr<HLBuffer> skip = XStreamTestBytes("skipped kept");
    x.SetStream(skip.GetPtr());
    x.ReadWord(nullptr, 100);
    EXPECT_EQ(NextWord(x).text, "kept");
}

TEST(XStream, EachLineEndConventionEndsOneLine)
{
    HLObjectPtr<HLBuffer> bytes = XStreamTestBytes("a\r\nb\n\rc\nd\re");
    HLXStream x(bytes.GetPtr());
    // CR LF and LF CR count as one line end each, as do a lone LF and a lone CR. The sixth read is
    // at the end of the data and gives an empty line, not an error.
    for (const char* line : {"a", "b", "c", "d", "e", ""})
        EXPECT_EQ(NextLine(x), line);

    HLObjectPtr<HLBuffer> empty = XStreamTestBytes("\n\n\r\r");
    x.SetStream(empty.GetPtr());
    EXPECT_EQ(NextLine(x), "");  // LF
    EXPECT_EQ(NextLine(x), "");  // LF CR
    EXPECT_EQ(NextLine(x), "");  // CR
    // The four bytes split into LF, LF CR and CR, so three reads consume them all.
    EXPECT_EQ(x.Tell(), 4);
}

TEST(XStream, LineAtTheEndLeavesThePositionThere)
{
    HLObjectPtr<HLBuffer> bytes = XStreamTestBytes("x\n");
    HLXStream x(bytes.GetPtr());
    EXPECT_EQ(NextLine(x), "x");
    EXPECT_EQ(x.Tell(), 2);
    EXPECT_EQ(NextLine(x), "");
    EXPECT_EQ(x.Tell(), 2);

    // The explicit length 5 keeps the embedded zero, at which a plain C string would stop. The
    // zero byte then ends a line just as a line feed does.
    HLObjectPtr<HLBuffer> zero = XStreamTestBytes(std::string("ab\0cd", 5));
    x.SetStream(zero.GetPtr());
    EXPECT_EQ(NextLine(x), "ab");
    EXPECT_EQ(NextLine(x), "cd");
}

TEST(XStream, LongLineRaisesAndStaysInsideTheBuffer)
{
    HLObjectPtr<HLBuffer> bytes = XStreamTestBytes("abcdef\nnext");
    HLXStream x(bytes.GetPtr());
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // The array has 8 bytes but the call is told 4, so the fill character at index 4 reveals a
    // write past the stated size. The three characters that fit are kept and terminated although
    // the call raises.
    HLError error = XStreamTestCaught([&] { x.ReadLine(buffer, 4); });
    EXPECT_EQ(error.GetCode(), BufferTooSmall);
    EXPECT_EQ(error.GetLine(), 273);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], '#');  // nothing written beyond the given size

    // Exactly size - 1 characters fit; a null buffer skips at most size characters.
    HLObjectPtr<HLBuffer> fits = XStreamTestBytes("abc\ndefghij\nk");
    x.SetStream(fits.GetPtr());
    EXPECT_EQ(NextLine(x, 4), "abc");
    // Skipping three characters takes d, e and f and stops inside the line.
    x.ReadLine(nullptr, 3);
    EXPECT_EQ(NextLine(x), "ghij");
}

TEST(XStream, ReadLineErrorOnlyPropagatesOnTheFirstCharacter)
{
    HLXStream unattached;
    char buffer[8];
    // With no stream attached the read of the first character raises, unlike a read at the end of
    // an attached buffer, which gives an empty line. ReadChar reports the same state as -1.
    HLError error = XStreamTestCaught([&] { unattached.ReadLine(buffer, 8); });
    EXPECT_EQ(error.GetCode(), EOFReached);
    EXPECT_EQ(error.GetLine(), 119);
    EXPECT_EQ(unattached.ReadChar(), -1);
    EXPECT_EQ(XStreamTestCaught([&] { unattached.Seek(0, 0); }).GetLine(), 150);
    EXPECT_EQ(XStreamTestCaught([&] { unattached.Tell(); }).GetLine(), 157);
    // Writing without a stream is dropped silently, whereas Seek and Tell raise.
    EXPECT_NO_THROW(unattached.WriteText("dropped"));
}

TEST(XStream, PositionStackHoldsTenPositions)
{
    HLObjectPtr<HLBuffer> bytes = XStreamTestBytes("0123456789abcdef");
    HLXStream x(bytes.GetPtr());
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(x.PushPosition(), i);
        // Reading one character between pushes makes the saved positions 0 to 9, so each pop can
        // be recognised by the next character.
        x.ReadChar();
    }
    HLError full = XStreamTestCaught([&] { x.PushPosition(); });
    EXPECT_EQ(full.GetCode(), BufferError);
    EXPECT_EQ(full.GetLine(), 41);
    // The refused eleventh push leaves the stack as it was: the first pop goes back to position 9
    // and the nine after it end at position 0.
    x.PopPosition();
    EXPECT_EQ(x.ReadChar(), '9');
    for (int32_t i = 0; i < 9; ++i)
        x.PopPosition();
    EXPECT_EQ(x.ReadChar(), '0');
    HLError empty = XStreamTestCaught([&] { x.PopPosition(); });
    EXPECT_EQ(empty.GetCode(), BufferError);
    EXPECT_EQ(empty.GetLine(), 50);

    x.PushPosition();
    x.SetStream(bytes.GetPtr());  // a new stream forgets the saved positions
    EXPECT_EQ(x.GetDepth(), 0);
}

TEST(XStream, ReadCharAndSkipTo)
{
    HLObjectPtr<HLBuffer> bytes = XStreamTestBytes("one two BEGIN three");
    HLXStream x(bytes.GetPtr());
    // SkipTo consumes the word it looks for, so the next word is the one after it.
    x.SkipTo("BEGIN");
    EXPECT_EQ(NextWord(x).text, "three");
    EXPECT_EQ(x.ReadChar(), -1);
    HLError missing = XStreamTestCaught([&] { x.SkipTo("BEGIN"); });
    EXPECT_EQ(missing.GetCode(), NotFound);
    EXPECT_EQ(missing.GetLine(), 76);
    EXPECT_EQ(XStreamTestCaught([&] { x.SkipTo(nullptr); }).GetLine(), 63);

    HLObjectPtr<HLBuffer> longWord = XStreamTestBytes(std::string(120, 'w') + " BEGIN");
    x.SetStream(longWord.GetPtr());
    // The overlong word ends the search with NotFound, although the target follows it, and no
    // BufferTooSmall gets out.
    EXPECT_EQ(XStreamTestCaught([&] { x.SkipTo("BEGIN"); }).GetCode(), NotFound);

    // The literal is split because a directly after the hex escape would be taken as another hex
    // digit. Byte 0xFF must come back as 255, distinct from the -1 at the end.
    HLObjectPtr<HLBuffer> chars = XStreamTestBytes("\xff" "a");
    x.SetStream(chars.GetPtr());
    EXPECT_EQ(x.ReadChar(), 255);
    EXPECT_EQ(x.ReadChar(), 'a');
}

TEST(XStream, WrappingWritesALineFeedBeforeTextThatWouldNotFit)
{
    HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
    HLXStream x(out.GetPtr());
    x.SetWrapWidth(10);
    x.WriteText("12345678");
    EXPECT_EQ(x.GetColumn(), 8);
    // Column 8 plus 3 characters exceeds the width of 10, so the line feed goes in first and the
    // column restarts at 3.
    x.WriteText("abc");
    EXPECT_EQ(x.GetColumn(), 3);
    x.Printf("%d\n%s", 42, "xy");
    EXPECT_EQ(x.GetColumn(), 2);
    x.WriteString(HLString("0123456789"));  // no wrapping check
    EXPECT_EQ(out->GetString(), "12345678\nabc42\nxy0123456789");
    EXPECT_EQ(x.GetColumn(), 12);

    x.SetWrapWidth(0);
    x.Printf("%.2f", 2.5);
    EXPECT_EQ(out->GetString(), "12345678\nabc42\nxy01234567892.50");
}

TEST(XStream, PrintfKeepsAtMost4094Characters)
{
    HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
    HLXStream x(out.GetPtr());
    std::string big(5000, 'z');
    x.Printf("%s", big.c_str());
    // The rest of the 5000 characters is dropped without an error.
    EXPECT_EQ(out->GetSize(), 4094u);
}

TEST(XStream, KeepsTheFilterIdentityAndHoldsItsStream)
{
    HLObjectPtr<HLBuffer> bytes = XStreamTestBytes("a");
    {
        HLXStream x(bytes.GetPtr());
        EXPECT_EQ(bytes->GetRefCount(), 2);
        EXPECT_STREQ(x.GetClassName(), "HLFilter");
        EXPECT_NE(x.DynamicCast("HLStream"), nullptr);
        // The class name chain does not know HLXStream, so a cast by that name gives null even on
        // such an object.
        EXPECT_EQ(x.DynamicCast("HLXStream"), nullptr);
        EXPECT_FALSE(x.CanSeek());
    }
    EXPECT_EQ(bytes->GetRefCount(), 1);
}

}  // namespace
