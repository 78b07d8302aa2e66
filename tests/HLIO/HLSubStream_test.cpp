/*
 * Checks that an HLSubStream shows a fixed stretch of another stream as a stream of its own.
 * Positions count from the window's start, and several windows can share one inner stream because
 * each keeps its own position.
 */
#include <gtest/gtest.h>

#include <string>

#include "HLIO/HLBuffer.h"
#include "HLIO/HLSubStream.h"
#include "HLTestSupport.h"

namespace {

// Shrinks the text to what was really read, so an empty result means that nothing was left.
std::string ReadSome(HLStream& stream, uint32_t count)
{
    std::string out(count, '\0');
    uint32_t got = 0;
    stream.Read(out.data(), count, &got);
    out.resize(got);
    return out;
}

}  // namespace

TEST(HLSubStream, ReadsOnlyInsideItsWindow)
{
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";
    HLObjectPtr<HLBuffer> inner(new HLBuffer(text.data(), static_cast<uint32_t>(text.size())), true);
    HLObjectPtr<HLSubStream> window(new HLSubStream(inner.Get(), 5, 10, false), true);
    // The window covers offsets 5 to 14 of the text, so a request for 100 yields ten characters.
    EXPECT_EQ(ReadSome(*window, 100), "56789abcde");
    EXPECT_EQ(ReadSome(*window, 100), "");
    EXPECT_EQ(window->Tell(), 10);
    // Origin 1 counts back from the window's end, and the sign makes no difference: 3 and -3 both
    // lead to position 7, where "cde" starts.
    window->Seek(3, 1);
    EXPECT_EQ(ReadSome(*window, 100), "cde");
    window->Seek(-3, 1);
    EXPECT_EQ(ReadSome(*window, 100), "cde");
    // An unknown origin leaves the position alone.
    window->Seek(2, 0);
    window->Seek(4, 7);
    EXPECT_EQ(window->Tell(), 2);
    // Origin 2 is relative to the current position: 2 + 3 = 5, the "a".
    window->Seek(3, 2);
    EXPECT_EQ(ReadSome(*window, 2), "ab");
    // Outside the window nothing is read, without an error.
    window->Seek(-1, 0);
    EXPECT_EQ(ReadSome(*window, 5), "");
    window->Seek(INT64_MAX, 2);
    EXPECT_EQ(ReadSome(*window, 5), "");
    EXPECT_TRUE(window->CanSeek());
    EXPECT_STREQ(window->GetClassName(), "HLStream");
    EXPECT_EQ(Raised([&] { window->Write("x", 1, nullptr); }).GetCode(), UndefProc);
}

TEST(HLSubStream, TwoWindowsOnOneStreamKeepTheirOwnPositions)
{
    const std::string text = "AAAAABBBBB";
    HLBuffer* inner = new HLBuffer(text.data(), static_cast<uint32_t>(text.size()));
    HLObjectPtr<HLSubStream> first(new HLSubStream(inner, 0, 5, false), true);
    // The second window takes over the creator's reference; the first holds its own.
    HLObjectPtr<HLSubStream> second(new HLSubStream(inner, 5, 5, true), true);
    std::string a, b;
    // Alternating single bytes forces each window to find its own place in the inner stream before
    // reading; otherwise one would continue where the other stopped.
    for (int i = 0; i < 5; ++i) {
        a += ReadSome(*first, 1);
        b += ReadSome(*second, 1);
    }
    EXPECT_EQ(a, "AAAAA");
    EXPECT_EQ(b, "BBBBB");
    // A window reaching past the inner stream ends with it.
    HLObjectPtr<HLSubStream> longer(new HLSubStream(inner, 8, 100, false), true);
    // The inner stream has 10 bytes, so from offset 8 only two remain of the 100 allowed.
    EXPECT_EQ(ReadSome(*longer, 100), "BB");
}
