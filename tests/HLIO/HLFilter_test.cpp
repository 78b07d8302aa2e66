/*
 * Stacks the stream filters over in-memory buffers and small hand-written streams, and checks the
 * bytes, positions, reference counts and errors that come out. A filter works on the stream given
 * to SetStream, so the tests attach one first, except where the error for a missing stream is the
 * point. Errors are caught as values, which lets a test compare their code and also the line and
 * file name they carry. Those line numbers are literals here and must agree with what the filters
 * report.
 */
#include "HLIO/HLFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLProgress.h"

namespace {

// Runs the statement and answers the HLError it raised (code 0 when none).
template <typename F>
HLError FilterTestCaught(F f)
{
    try {
        f();
    } catch (const HLError& e) {
        // Returned by value, so the error outlives the handler. An exception of another type is
        // not caught here and goes on to the test framework.
        return e;
    }
    return HLError();
}

// The pointer adopts the reference that came with new, so the buffer starts at a count of 1. The
// reference count checks below build on that.
HLObjectPtr<HLBuffer> FilterTestBytes(const std::string& text)
{
    return HLObjectPtr<HLBuffer>(new HLBuffer(text.data(), static_cast<uint32_t>(text.size())), true);
}

// FilterTestBytes 0, 1, 2, ... of the given length, each its position modulo 251.
HLObjectPtr<HLBuffer> Counting(uint32_t n)
{
    // The period of 251 does not divide a block of 1024 bytes: offset 0 holds 0 while offset 1024
    // holds 20. Data served from the wrong block therefore shows up as wrong values.
    std::vector<uint8_t> bytes(n);
    for (uint32_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(i % 251);
    return HLObjectPtr<HLBuffer>(new HLBuffer(bytes.data(), n), true);
}

// A stream that can only be read forward; it counts the reads it serves.
class ForwardOnly : public HLStreamImplemented
{
public:
    explicit ForwardOnly(const std::string& text) : text_(text) {}
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override
    {
        ++reads;
        // The position never passes the end of the text, so the subtraction cannot wrap. At the
        // end n is 0, and the call still counts as a read.
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, text_.size() - position_));
        std::memcpy(buffer, text_.data() + position_, n);
        position_ += n;
        if (countRead)
            *countRead = n;
    }
    int32_t reads = 0;

private:
    std::string text_;
    size_t position_ = 0;
};

// An encoder that writes each byte twice and "~>" at its flush.
class Doubling : public HLFilter
{
public:
    void Write(const void* buffer, uint32_t count, uint32_t*) override
    {
        // Writes straight to the attached stream without a null check, so a stream must be set
        // before Write or Flush. The count of bytes written is not reported.
        const uint8_t* in = static_cast<const uint8_t*>(buffer);
        for (uint32_t i = 0; i < count; ++i) {
            stream_->Write(in + i, 1, nullptr);
            stream_->Write(in + i, 1, nullptr);
        }
    }
    void Flush() override
    {
        ++flushes;
        stream_->Write("~>", 2, nullptr);
    }
    int32_t flushes = 0;
};

// Keeps the reported fractions in order of arrival, so a test can check both their number and
// their values.
class Recorder : public HLProgress
{
public:
    void SetProgress(double fraction) override { fractions.push_back(fraction); }
    std::vector<double> fractions;
};

TEST(Filter, BaseRaisesUndefProcAndHoldsItsStreamByReference)
{
    HLFilter filter;
    uint8_t byte;
    const struct
    {
        // The line the caught error must report. It also labels a failed check, which tells the
        // four cases apart.
        int32_t line;
        HLError error;
    } cases[] = {
        {49, FilterTestCaught([&] { filter.Read(&byte, 1, nullptr); })},
        {54, FilterTestCaught([&] { filter.Write(&byte, 1, nullptr); })},
        {59, FilterTestCaught([&] { filter.Seek(0, 0); })},
        {64, FilterTestCaught([&] { filter.Tell(); })},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.GetCode(), UndefProc) << c.line;
        EXPECT_EQ(c.error.GetLine(), c.line);
        EXPECT_STREQ(c.error.GetFile(), "Filter");
    }
    EXPECT_FALSE(filter.CanSeek());
    EXPECT_EQ(filter.GetName(), "HLStream");
    EXPECT_STREQ(filter.GetClassName(), "HLFilter");

    HLObjectPtr<HLBuffer> buffer = FilterTestBytes("abc");
    // Attaching adds the filter's own reference, taking the count from 1 to 2.
    filter.SetStream(buffer.GetPtr());
    EXPECT_EQ(buffer->GetRefCount(), 2);
    filter.SetStream(buffer.GetPtr());  // the same stream again stays alive
    EXPECT_EQ(buffer->GetRefCount(), 2);
    EXPECT_EQ(filter.GetStream(), buffer.GetPtr());
    filter.ReleaseStream();
    EXPECT_EQ(buffer->GetRefCount(), 1);
    EXPECT_EQ(filter.GetStream(), nullptr);

    // Raises the count to 2 by hand. SetStream with true takes over that reference, so the count
    // stays at 2 instead of reaching 3.
    buffer->AddRef();
    filter.SetStream(buffer.GetPtr(), true);  // adopts the caller's reference
    EXPECT_EQ(buffer->GetRefCount(), 2);
}

TEST(Filter, ClassNamesAndCasts)
{
    HLNoFilter none;
    HLProgressFilter progress(nullptr);
    HLBufferFilter buffered(16);
    HLEchoStream echo;
    HLSeekableStream seekable;
    EXPECT_STREQ(none.GetClassName(), "HLNoFilter");
    EXPECT_STREQ(progress.GetClassName(), "HLProgressFilter");
    // The casts show that a progress filter also counts as an HLNoFilter and as an HLStream.
    EXPECT_NE(progress.DynamicCast("HLNoFilter"), nullptr);
    EXPECT_NE(progress.DynamicCast("HLStream"), nullptr);
    // These three answer with the class name of their base and do not cast to HLNoFilter, so the
    // class name cannot tell them apart.
    for (HLFilter* f : std::vector<HLFilter*>{&buffered, &echo, &seekable}) {
        EXPECT_STREQ(f->GetClassName(), "HLFilter");
        EXPECT_NE(f->DynamicCast("HLFilter"), nullptr);
        EXPECT_EQ(f->DynamicCast("HLNoFilter"), nullptr);
        EXPECT_FALSE(f->CanSeek());
    }
}

TEST(Filter, FlushReachesAnInnerFilterOnly)
{
    HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
    HLObjectPtr<Doubling> inner(new Doubling(), true);
    inner->SetStream(out.GetPtr());
    HLNoFilter outer;
    outer.SetStream(inner.GetPtr());
    // The outer filter has no data of its own to flush. The call must reach the inner filter,
    // whose flush writes the mark into the buffer.
    outer.Flush();
    EXPECT_EQ(inner->flushes, 1);
    EXPECT_EQ(out->GetString(), "~>");
    inner->SetStream(nullptr);
    // The qualified call bypasses the override in Doubling, which would write to the stream just
    // detached. The base version must accept having no stream.
    EXPECT_NO_THROW(inner->HLFilter::Flush());
    HLNoFilter overBuffer;
    overBuffer.SetStream(out.GetPtr());
    // The stream below is a plain buffer and not a filter, so nothing is passed down and the
    // buffer keeps its earlier text.
    EXPECT_NO_THROW(overBuffer.Flush());
    EXPECT_EQ(out->GetString(), "~>");
}

TEST(Filter, FilterArrayRunsEncodersAndDecoders)
{
    Doubling encoder;
    HLArray<uint8_t> input;
    for (uint8_t c : std::string("ab"))
        input.Add(c);
    // With true the filter encodes: the input is written through it and then flushed. The two
    // bytes of "ab" become "aabb", and the flush adds "~>", six bytes in all.
    HLArray<uint8_t> encoded = encoder.FilterArray(input, true);
    std::string text(reinterpret_cast<const char*>(encoded.GetConstData()), encoded.GetCount());
    EXPECT_EQ(text, "aabb~>");
    EXPECT_EQ(encoder.GetStream(), nullptr);
    // Empty input is still flushed, so the two bytes of the end mark come out.
    EXPECT_EQ(encoder.FilterArray(HLArray<uint8_t>(), true).GetCount(), 2);

    HLNoFilter decoder;
    // With false the filter decodes, which means the array is read through it. The pass-through
    // filter returns the same six bytes, and empty input gives an empty array.
    HLArray<uint8_t> decoded = decoder.FilterArray(encoded, false);
    EXPECT_EQ(decoded.GetCount(), 6);
    EXPECT_EQ(decoder.FilterArray(HLArray<uint8_t>(), false).GetCount(), 0);

    // A failing filter lets go of the inner stream and passes the error on.
    HLFilter base;
    EXPECT_EQ(FilterTestCaught([&] { base.FilterArray(input, false); }).GetCode(), UndefProc);
    EXPECT_EQ(base.GetStream(), nullptr);
}

TEST(Filter, NoFilterPassesThroughOrRaisesWithoutStream)
{
    HLNoFilter filter;
    uint8_t buffer[8];
    // In the order of the calls below: Read, Write, Seek, Tell. Both arrays are walked with one
    // index, so they must stay in step.
    const int32_t lines[] = {110, 117, 124, 131};
    const HLError errors[] = {
        FilterTestCaught([&] { filter.Read(buffer, 1, nullptr); }),
        FilterTestCaught([&] { filter.Write(buffer, 1, nullptr); }),
        FilterTestCaught([&] { filter.Seek(0, 0); }),
        FilterTestCaught([&] { filter.Tell(); }),
    };
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(errors[i].GetCode(), PtrInvalid);
        EXPECT_EQ(errors[i].GetLine(), lines[i]);
    }
    HLObjectPtr<HLBuffer> bytes = FilterTestBytes("hello");
    filter.SetStream(bytes.GetPtr());
    filter.Seek(1, kHLSeekStart);
    uint32_t n = 0;
    // Asks for 8 bytes with only 4 left after the seek to 1. The short count is reported without
    // an error, and Tell then gives the position 5 of the stream below.
    filter.Read(buffer, 8, &n);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), n), "ello");
    EXPECT_EQ(filter.Tell(), 5);
}

TEST(Filter, BufferFilterServesSeeksAndReadsFromWholeBlocks)
{
    HLObjectPtr<HLBuffer> source = Counting(3000);
    HLBufferFilter filter(1024);
    filter.SetStream(source.GetPtr());
    // With blocks of 1024 the target 2500 lies in the block starting at 2048, which holds the last
    // 952 bytes. The filter's own position is 2500 although the source has already moved to its
    // end.
    filter.Seek(2500, kHLSeekStart);
    EXPECT_EQ(filter.Tell(), 2500);
    EXPECT_EQ(source->Tell(), 3000);  // the block from 2048 was read whole
    std::vector<uint8_t> buffer(1000);
    uint32_t n = 0;
    filter.Read(buffer.data(), 1000, &n);
    EXPECT_EQ(n, 500u);
    EXPECT_EQ(buffer[0], 2500 % 251);
    EXPECT_EQ(buffer[499], 2999 % 251);
    EXPECT_EQ(filter.Tell(), 3000);

    // Reading across blocks delivers every byte in order.
    filter.Seek(1000, kHLSeekStart);
    // Covers offsets 1000 to 1999: 24 bytes from the first block and 976 from the second.
    filter.Read(buffer.data(), 1000, &n);
    ASSERT_EQ(n, 1000u);
    for (uint32_t i = 0; i < n; ++i)
        ASSERT_EQ(buffer[i], (1000 + i) % 251) << i;

    // Back from the end, and relative.
    filter.Seek(10, kHLSeekFromEnd);
    // An offset from the end is given as a positive distance and counted backwards: 3000 - 10 =
    // 2990.
    EXPECT_EQ(filter.Tell(), 2990);
    // Relative to the filter's position, not the source's, which block reads move ahead: 2990 -
    // 990 = 2000.
    filter.Seek(-990, kHLSeekRelative);
    EXPECT_EQ(filter.Tell(), 2000);
    filter.Read(buffer.data(), 1, &n);
    EXPECT_EQ(buffer[0], 2000 % 251);
}

TEST(Filter, BufferFilterSeekBeforeAnyReadServesTheRightBytes)
{
    // The first block is not loaded yet: a seek inside it must still read from the target.
    HLObjectPtr<HLBuffer> source = Counting(300);
    // The block is larger than the 300 bytes of the source, so the target 100 falls into the very
    // first block.
    HLBufferFilter filter(1024);
    filter.SetStream(source.GetPtr());
    filter.Seek(100, kHLSeekStart);
    uint8_t buffer[10];
    uint32_t n = 0;
    filter.Read(buffer, 10, &n);
    ASSERT_EQ(n, 10u);
    EXPECT_EQ(buffer[0], 100);
    EXPECT_EQ(filter.Tell(), 110);

    // A new stream starts from an empty block.
    HLObjectPtr<HLBuffer> other = FilterTestBytes("xyz");
    filter.SetStream(other.GetPtr());
    filter.Read(buffer, 10, &n);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), n), "xyz");

    // A block size of 0 is refused by the constructor, before a stream is involved.
    EXPECT_EQ(FilterTestCaught([] { HLBufferFilter bad(0); }).GetCode(), ArgErr);
    HLBufferFilter empty(8);
    EXPECT_EQ(FilterTestCaught([&] { empty.Read(buffer, 1, nullptr); }).GetCode(), PtrInvalid);
}

TEST(Filter, EchoStreamCopiesWhatItReads)
{
    HLObjectPtr<HLBuffer> source = FilterTestBytes("echo me");
    HLObjectPtr<HLBuffer> copy(new HLBuffer(), true);
    HLEchoStream echo;
    echo.SetStream(source.GetPtr());
    echo.SetEchoStream(copy.GetPtr());
    // Setting the same echo stream again must not add a second reference, hence the count of 2
    // below.
    echo.SetEchoStream(copy.GetPtr());
    EXPECT_EQ(copy->GetRefCount(), 2);
    char buffer[16];
    uint32_t n = 0;
    echo.Read(buffer, 4, &n);
    // Asks for 16 bytes and gets the last 3. Only the bytes really read may be echoed, or the copy
    // would hold more than "echo me".
    echo.Read(buffer, 16, &n);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(copy->GetString(), "echo me");
    // Echoing concerns reads only; writing still ends in the base class error.
    EXPECT_EQ(FilterTestCaught([&] { echo.Write(buffer, 1, nullptr); }).GetCode(), UndefProc);
    echo.SetEchoStream(nullptr);
    EXPECT_EQ(copy->GetRefCount(), 1);
}

TEST(Filter, SeekableStreamStepsBackOneByteOverForwardOnlyStreams)
{
    HLObjectPtr<ForwardOnly> source(new ForwardOnly("ABC"), true);
    HLSeekableStream seekable;
    char buffer[4];
    uint32_t n = 0;
    seekable.Read(buffer, 2, &n);  // nothing attached: nothing delivered
    EXPECT_EQ(n, 0u);
    seekable.SetStream(source.GetPtr());
    // Nothing has been read yet, so there is no byte to step back over.
    EXPECT_EQ(FilterTestCaught([&] { seekable.Seek(-1, kHLSeekRelative); }).GetLine(), 935);
    seekable.Read(buffer, 2, &n);
    EXPECT_EQ(std::string(buffer, n), "AB");
    // After "AB" the step back moves from 2 to 1. Just one byte is kept, so a second step in a row
    // raises.
    seekable.Seek(-1, kHLSeekRelative);
    EXPECT_EQ(seekable.Tell(), 1);
    HLError twice = FilterTestCaught([&] { seekable.Seek(-1, kHLSeekRelative); });
    EXPECT_EQ(twice.GetCode(), ArgErr);
    EXPECT_EQ(twice.GetLine(), 935);
    // The first byte, "B", is the one stepped back over, and "C" comes from the source, which
    // cannot go back itself. Both arrive in a single read.
    seekable.Read(buffer, 2, &n);
    EXPECT_EQ(std::string(buffer, n), "BC");
    EXPECT_EQ(seekable.Tell(), 3);
    // Only a relative step is supported. Another origin is refused with an error line of its own,
    // even for offset 0.
    HLError other = FilterTestCaught([&] { seekable.Seek(0, kHLSeekStart); });
    EXPECT_EQ(other.GetCode(), ArgErr);
    EXPECT_EQ(other.GetLine(), 933);
}

TEST(Filter, ProgressFilterReportsEveryThousandBytes)
{
    Recorder recorder;
    HLObjectPtr<HLBuffer> source = Counting(10000);
    HLProgressFilter filter(&recorder);
    filter.SetStream(source.GetPtr());
    // The total is known once the stream is attached, before the first read.
    EXPECT_EQ(filter.GetTotal(), 10000);
    uint8_t buffer[100];
    for (int32_t i = 0; i < 100; ++i)
        filter.Read(buffer, 100, nullptr);
    // 100 reads of 100 bytes give 10 reports, one per 1000 bytes, from 0.1 up to 1.0.
    ASSERT_EQ(recorder.fractions.size(), 10u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(recorder.fractions[i], 0.1 * static_cast<double>(i + 1));
    EXPECT_DOUBLE_EQ(filter.GetFraction(), 1.0);

    // Switching off stops the reports but not the data: the read still moves the position to 100.
    filter.SetEnabled(false);
    filter.Seek(0, kHLSeekStart);
    filter.Read(buffer, 100, nullptr);
    EXPECT_EQ(recorder.fractions.size(), 10u);
    EXPECT_EQ(filter.Tell(), 100);

    HLProgressFilter unattached(&recorder);
    // Unlike the plain filters above, this one raises when given a null stream.
    EXPECT_EQ(FilterTestCaught([&] { unattached.SetStream(nullptr); }).GetLine(), 826);
    EXPECT_EQ(FilterTestCaught([&] { unattached.Read(buffer, 1, nullptr); }).GetLine(), 839);
}

// Declared with C linkage for use as a host callback. What it returns must come back as the code
// of the raised error.
extern "C" int32_t AbortingCallBack(int32_t, int32_t, int32_t)
{
    return 18273645;
}

TEST(Filter, ProgressFilterPassesTheHostAbortOutOfItsRead)
{
    HLCallBackProgress host(AbortingCallBack, 0);
    HLObjectPtr<HLBuffer> source = Counting(5000);
    HLProgressFilter filter(&host);
    filter.SetStream(source.GetPtr());
    uint8_t buffer[2000];
    // Reading 2000 bytes passes the 1000-byte reporting step, so the callback runs inside this
    // Read and its abort leaves through it.
    EXPECT_EQ(FilterTestCaught([&] { filter.Read(buffer, 2000, nullptr); }).GetCode(), 18273645);
}

}  // namespace
