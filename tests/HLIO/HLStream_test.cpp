/*
 * Checks the stream helpers by writing into an HLBuffer, comparing its raw bytes, and reading them
 * back after a Seek to the start. ReadOnlySource takes the place of the buffer where the size of
 * each request matters or where a stream must be unable to seek. Most readers take a flag that
 * decides whether missing data raises FormatErr or is filled up with zeros, and the tests cover
 * both. ExpectError pins the error code together with the line number the error carries. Reads
 * move the position, so a second attempt on the same data needs a fresh buffer.
 */
#include "HLIO/HLStream.h"

#include <gtest/gtest.h>

#include "HLTestSupport.h"

#include <clocale>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"

namespace {


// A source that can only be read, remembering how much each read asked for.
class ReadOnlySource : public HLStreamImplemented
{
public:
    explicit ReadOnlySource(std::string bytes) : bytes_(std::move(bytes)) {}
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override
    {
        // Notes the size requested, not the size delivered, so tests can see how a helper splits
        // its work.
        asked.push_back(count);
        // Delivers at most what is left; at the end this is 0 bytes and no error, which is how
        // callers recognize the end.
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, bytes_.size() - position_));
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        if (countRead)
            *countRead = n;
    }
    std::vector<uint32_t> asked;

private:
    std::string bytes_;
    size_t position_ = 0;
};

// Returns the whole buffer regardless of its position; the explicit size keeps zero bytes inside
// the data.
std::string Contents(HLBuffer& buffer)
{
    uint32_t size = 0;
    const uint8_t* data = buffer.GetData(&size);
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The caller owns the new buffer's reference and has to hand it to an HLObjectPtr or release it.
HLBuffer* BufferOver(const std::string& bytes)
{
    return new HLBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

}  // namespace

TEST(HLStream, CopiesInBufferSizedPasses)
{
    std::string data(2500, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    ReadOnlySource source(data);
    HLBuffer destination;
    HLCopyStream(&source, &destination, 2500, 1024);
    // Two full passes make 2048 bytes, so the last one asks only for the 452 still wanted.
    EXPECT_EQ(source.asked, (std::vector<uint32_t>{1024, 1024, 452}));
    EXPECT_EQ(Contents(destination), data);

    ReadOnlySource all(data);
    HLBuffer everything;
    HLCopyStream(&all, &everything, 0, 1024);
    // A count of 0 copies to the end. The size is unknown, so each pass asks for the full 1024;
    // the third gets only 452, and that short read ends the copy without a fourth.
    EXPECT_EQ(all.asked, (std::vector<uint32_t>{1024, 1024, 1024}));
    EXPECT_EQ(Contents(everything), data);

    ReadOnlySource shortSource(std::string(100, 'x'));
    HLBuffer partial;
    // An exact count that cannot be met raises an error, but the 100 bytes that did arrive have
    // already been written.
    ExpectError([&] { HLCopyStream(&shortSource, &partial, 200, 1024); }, IOErr, 65);
    EXPECT_EQ(Contents(partial), std::string(100, 'x'));

    // A pass size of zero and a missing source are both refused as bad arguments.
    ExpectError([&] { HLCopyStream(&shortSource, &partial, 0, 0); }, ArgErr, 58);
    ExpectError([&] { HLCopyStream(nullptr, &partial, 0, 1024); }, ArgErr, 58);
}

TEST(HLStream, PartialImplementationsRaiseUndefProc)
{
    // Only Read is overridden here, so the other operations come from HLStreamImplemented, which
    // raises UndefProc for them. The tee below is the opposite case: it can write but not read.
    ReadOnlySource source("abc");
    EXPECT_FALSE(source.CanSeek());
    EXPECT_STREQ(source.GetClassName(), "HLStream");
    ExpectError([&] { source.Write("x", 1, nullptr); }, UndefProc, 201);
    ExpectError([&] { source.Seek(0, 0); }, UndefProc, 206);
    ExpectError([&] { source.Tell(); }, UndefProc, 211);
    HLDupStream tee;
    char c;
    ExpectError([&] { tee.Read(&c, 1, nullptr); }, UndefProc, 196);
}

TEST(HLStream, ReadsAndWritesIntegersInBothOrders)
{
    HLBuffer out;
    HLStreamWriteLong(&out, 0x01020304u, kHLBigEndian);
    HLStreamWriteLong(&out, 0x01020304u, kHLLittleEndian);
    HLStreamWriteShort(&out, 0xA1B2, kHLBigEndian);
    HLStreamWriteLongLong(&out, 0x0102030405060708ull, kHLBigEndian);
    HLStreamWriteLongLong(&out, 0x0102030405060708ull, kHLLittleEndian);
    HLStreamWriteByte(&out, 0xEE);
    // The length is given because the text form is compared byte for byte: 4 + 4 + 2 + 8 + 8 + 1 =
    // 27.
    EXPECT_EQ(Contents(out), std::string("\x01\x02\x03\x04\x04\x03\x02\x01\xA1\xB2"
                                         "\x01\x02\x03\x04\x05\x06\x07\x08\x08\x07\x06\x05\x04\x03\x02\x01\xEE",
                                         27));
    out.Seek(0, kHLSeekStart);
    EXPECT_EQ(HLStreamReadLong(&out, true, kHLBigEndian), 0x01020304u);
    EXPECT_EQ(HLStreamReadLong(&out, true, kHLLittleEndian), 0x01020304u);
    EXPECT_EQ(HLStreamReadShort(&out, true, kHLBigEndian), 0xA1B2);
    EXPECT_EQ(HLStreamReadLongLong(&out, true, kHLBigEndian), 0x0102030405060708ull);
    EXPECT_EQ(HLStreamReadLongLong(&out, true, kHLLittleEndian), 0x0102030405060708ull);
    EXPECT_EQ(HLStreamReadByte(&out, true), 0xEE);
    // All 27 bytes are used up: a required read raises, an optional one answers 0.
    ExpectError([&] { HLStreamReadByte(&out, true); }, FormatErr, 536);
    EXPECT_EQ(HLStreamReadByte(&out, false), 0);
}

TEST(HLStream, ShortReadsRaiseOnlyWhenRequired)
{
    struct Case
    {
        // The line number the error must carry; it differs per reader and so shows which one
        // raised.
        int32_t line;
        std::function<void(HLStream*, bool)> read;
    } cases[] = {{548, [](HLStream* s, bool r) { HLStreamReadShort(s, r, 0); }},
                 {477, [](HLStream* s, bool r) { HLStreamReadLong(s, r, 0); }},
                 {462, [](HLStream* s, bool r) { HLStreamReadLongLong(s, r, 0); }},
                 {562, [](HLStream* s, bool r) { char b[9]; HLStreamReadBytes(s, 9, b, r); }}};
    for (const Case& c : cases) {
        // One byte is too few for each of these readers, which want 2, 4, 8 and 9.
        HLBuffer one("\x01", 1);
        ExpectError([&] { c.read(&one, true); }, FormatErr, c.line);
        // The failed read may have used up the byte, so the optional read starts on a new buffer.
        HLBuffer again("\x01", 1);
        c.read(&again, false);
    }
    // The bytes that arrived, over zeros.
    HLBuffer two("\x01\x02", 2);
    // Missing bytes count as zero in their place in the stream: 01 02 00 00 is 0x01020000 in
    // big-endian order and 0x0201 in little-endian order.
    EXPECT_EQ(HLStreamReadLong(&two, false, kHLBigEndian), 0x01020000u);
    HLBuffer twoLittle("\x01\x02", 2);
    EXPECT_EQ(HLStreamReadLong(&twoLittle, false, kHLLittleEndian), 0x0201u);
    HLBuffer three("abc", 3);
    char bytes[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    HLStreamReadBytes(&three, 6, bytes, false);
    // The part not delivered is cleared to zero, so none of the caller's old x's survive.
    EXPECT_EQ(std::string(bytes, 6), std::string("abc\0\0\0", 6));
    EXPECT_EQ(HLStreamReadLong(nullptr, false, 0), 0u);
}

TEST(HLStream, PascalStringsCapAtOneLengthByte)
{
    HLBuffer out;
    std::string text300(300, 'p');
    // Marks the last character that fits: one length byte counts to 255, so index 254 is kept and
    // the rest of the 300 is cut.
    text300[254] = 'L';
    HLStreamWritePString(&out, text300.c_str());
    // One length byte plus 255 characters.
    ASSERT_EQ(out.GetSize(), 256u);
    EXPECT_EQ(out.GetByte(0), 255);
    HLStreamWritePString(&out, "hi");
    HLStreamWritePString(&out, "");
    out.Seek(0, kHLSeekStart);
    HLString first = HLStreamReadPString(&out, true);
    EXPECT_EQ(first.GetLength(), 255);
    EXPECT_EQ(first[254], 'L');
    EXPECT_STREQ(HLStreamReadPString(&out, true).GetCString(), "hi");
    EXPECT_STREQ(HLStreamReadPString(&out, true).GetCString(), "");
    ExpectError([&] { HLStreamReadPString(&out, true); }, FormatErr, 516);
    EXPECT_STREQ(HLStreamReadPString(&out, false).GetCString(), "");

    // The literal is split because a, b and c are hex digits and would otherwise join the \x05
    // escape. The length byte promises 5 characters and 3 follow, which raises a different line
    // than a missing length byte does.
    HLBuffer cut("\x05" "abc", 4);
    ExpectError([&] { HLStreamReadPString(&cut, true); }, FormatErr, 521);
    HLBuffer cutAgain("\x05" "abc", 4);
    EXPECT_STREQ(HLStreamReadPString(&cutAgain, false).GetCString(), "abc");
}

TEST(HLStream, ReadsUnicodeStrings)
{
    // The data is a unit count followed by 16-bit units. The count is big-endian in every case,
    // and the order applies to the units alone. Zero units at the end are dropped, while the one
    // ahead of B turns into a space. The result is UTF-8: 00E9 becomes C3 A9 and 20AC becomes E2
    // 82 AC.
    struct Case
    {
        std::string bytes;
        int32_t order;
        const char* expected;
    } cases[] = {
        {std::string("\0\0\0\3\0A\0\0\0\0", 10), kHLBigEndian, "A"},
        {std::string("\0\0\0\3A\0\0\0\0\0", 10), kHLLittleEndian, "A"},
        {std::string("\0\0\0\2\0\0\0B", 8), kHLBigEndian, " B"},
        {std::string("\0\0\0\0", 4), kHLBigEndian, ""},
        {std::string("\0\0\0\2\0\xE9\x20\xAC", 8), kHLBigEndian, "\xC3\xA9\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        HLBuffer in(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        EXPECT_STREQ(HLStreamReadUnicodeString(&in, c.order, true).GetCString(), c.expected);
        // Dropped zero units are still consumed, so the stream stands right behind the string.
        EXPECT_EQ(in.GetAvailable(), 0);
    }
}

TEST(HLStream, UnicodeCountFromDataIsNotTrusted)
{
    // A count of 4 billion units over 4 bytes of data.
    const std::string bytes("\xFF\xFF\xFF\xFF\0H\0i", 8);
    HLBuffer seekable(bytes.data(), 8);
    ExpectError([&] { HLStreamReadUnicodeString(&seekable, kHLBigEndian, true); }, FormatErr, 548);
    HLBuffer seekableAgain(bytes.data(), 8);
    // Without the requirement the string ends where the data does, whatever the count says.
    EXPECT_STREQ(HLStreamReadUnicodeString(&seekableAgain, kHLBigEndian, false).GetCString(), "Hi");

    ReadOnlySource stream(bytes);
    ExpectError([&] { HLStreamReadUnicodeString(&stream, kHLBigEndian, true); }, FormatErr, 548);
    ReadOnlySource streamAgain(bytes + "!");
    // The unit cut short reads as its byte over a zero byte.
    EXPECT_STREQ(HLStreamReadUnicodeString(&streamAgain, kHLBigEndian, false).GetCString(), "Hi\xE2\x84\x80");
    uint64_t asked = 0;
    for (uint32_t n : streamAgain.asked)
        asked += n;
    // The total of all requests has to stay near the size of the data, not the size the count
    // claims.
    EXPECT_LT(asked, 100000u);  // incremental reads, no 8 GB request
}

TEST(HLStream, WritesUnicodeStringsThatReadBack)
{
    const char* texts[] = {"", "A", "Gr\xC3\xBC\xC3\x9F" "e", "\xE2\x82\xAC 5"};
    for (const char* text : texts) {
        for (int32_t order : {kHLBigEndian, kHLLittleEndian}) {
            for (bool terminator : {false, true}) {
                HLBuffer buffer;
                HLStreamWriteUnicodeString(&buffer, text, terminator, order);
                buffer.Seek(0, kHLSeekStart);
                // Read as big-endian even when the units were written little-endian, since the
                // count ignores the order.
                uint32_t n = HLStreamReadLong(&buffer, true, kHLBigEndian);
                // The count includes the terminator when one is written, so the size is 4 bytes
                // plus 2 per unit either way.
                EXPECT_EQ(buffer.GetSize(), 4 + 2 * n);
                buffer.Seek(0, kHLSeekStart);
                EXPECT_STREQ(HLStreamReadUnicodeString(&buffer, order, true).GetCString(), text);
            }
        }
    }
    HLBuffer buffer;
    HLStreamWriteUnicodeString(&buffer, "AB", true, kHLBigEndian);
    EXPECT_EQ(Contents(buffer), std::string("\0\0\0\3\0A\0B\0\0", 10));
    HLBuffer bare;
    HLStreamWriteUnicodeString(&bare, "AB", false, kHLLittleEndian);
    EXPECT_EQ(Contents(bare), std::string("\0\0\0\2A\0B\0", 8));
    HLBuffer empty;
    HLStreamWriteUnicodeString(&empty, "", true, kHLBigEndian);
    // Empty text is a count of zero alone, even when a terminator is asked for.
    EXPECT_EQ(Contents(empty), std::string("\0\0\0\0", 4));
}

TEST(HLStream, WritesFormattedTextInTheCLocale)
{
    // A German locale writes a decimal comma, which must not leak into the output. Where it is not
    // installed, setlocale changes nothing and the test runs in the locale already set.
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    HLBuffer out;
    out << 3.14159 << "|" << -5 << "|" << 7L << "|" << -8LL << "|" << 9u << "|" << 10UL << "|" << 11ULL << "|"
        << HLString("s");
    HLStreamPrintf(&out, "|%.2f|%s", 1.5, "t");
    // The << operator pads a double to seven characters with two decimals, while HLStreamPrintf
    // follows the format it is given.
    EXPECT_EQ(Contents(out), "   3.14|-5|7|-8|9|10|11|s|1.50|t");
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, "C");
    (void)german;

    HLBuffer longOut;
    std::string longText(5000, 'q');
    HLStreamPrintf(&longOut, "%s", longText.c_str());
    // Formatted output is cut at 4094 characters without an error.
    EXPECT_EQ(longOut.GetSize(), 4094u);
    // A null stream or a null text is ignored, which the unchanged size below confirms.
    HLStreamPrintf(nullptr, "%d", 1);
    HLStreamWriteString(nullptr, "x");
    HLStreamWriteCString(&longOut, nullptr);
    EXPECT_EQ(longOut.GetSize(), 4094u);
}

TEST(HLStream, TeeWritesToBothStreams)
{
    HLBuffer* first = new HLBuffer;
    HLBuffer* second = new HLBuffer;
    {
        HLDupStream tee(first, false, second, false);
        // With false the tee takes a reference of its own beside the creator's.
        EXPECT_EQ(first->GetRefCount(), 2);
        EXPECT_EQ(tee.DynamicCast("HLDupStream"), &tee);
        EXPECT_STREQ(tee.GetClassName(), "HLDupStream");
        uint32_t written = 0;
        tee.Write("abc", 3, &written);
        // The count is that of the data passed in, not the sum over both streams.
        EXPECT_EQ(written, 3u);
        EXPECT_EQ(Contents(*first), "abc");
        EXPECT_EQ(Contents(*second), "abc");
        // Replacing a side releases the tee's reference to the old stream; from then on writes go
        // to the other side only.
        tee.SetFirst(nullptr);
        EXPECT_EQ(first->GetRefCount(), 1);
        tee.Write("d", 1, nullptr);
        EXPECT_EQ(Contents(*first), "abc");
        EXPECT_EQ(Contents(*second), "abcd");
    }
    EXPECT_EQ(second->GetRefCount(), 1);
    first->Release();
    second->Release();

    // Adopted streams pass over to the tee and die with it.
    HLBuffer* adopted = new HLBuffer;
    adopted->AddRef();  // keep it observable
    {
        HLDupStream tee(nullptr, false, nullptr, false);
        tee.SetSecond(adopted, true);
        // The creator's reference and the extra one make 2. The tee adds none because true hands
        // it the creator's, which it gives back when it ends, leaving 1.
        EXPECT_EQ(adopted->GetRefCount(), 2);
        tee.Write("z", 1, nullptr);
        EXPECT_EQ(tee.GetSecond(), adopted);
        EXPECT_EQ(tee.GetFirst(), nullptr);
    }
    EXPECT_EQ(adopted->GetRefCount(), 1);
    EXPECT_EQ(Contents(*adopted), "z");
    adopted->Release();
}

TEST(HLStream, ReadsWholeStreams)
{
    std::string data(3000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>('a' + i % 26);
    HLObjectPtr<HLBuffer> buffer(BufferOver(data), true);
    buffer->Seek(10, kHLSeekStart);
    HLString rest = HLStreamReadAllString(buffer.Get());
    // Reading starts at the current position and not at the beginning, so the first 10 bytes are
    // absent.
    EXPECT_EQ(std::string(rest.GetCString(), static_cast<size_t>(rest.GetLength())), data.substr(10));

    buffer->Seek(0, kHLSeekStart);
    HLArray<uint8_t> five = HLStreamReadAllBytes(buffer.Get(), 5);
    ASSERT_EQ(five.GetCount(), 5);
    EXPECT_EQ(five[4], 'e');
    // A count of 0 takes all that is left: 3000 - 5 = 2995.
    HLArray<uint8_t> remaining = HLStreamReadAllBytes(buffer.Get(), 0);
    EXPECT_EQ(remaining.GetCount(), 2995);
    buffer->Seek(2990, kHLSeekStart);
    // Only 10 bytes remain after 2990, and an exact count of 20 fails with the same code and line
    // as a short HLCopyStream.
    ExpectError([&] { HLStreamReadAllBytes(buffer.Get(), 20); }, IOErr, 65);
    EXPECT_EQ(HLStreamReadAllBytes(nullptr, 5).GetCount(), 0);
    EXPECT_TRUE(HLStreamReadAllString(nullptr).IsEmpty());

    HLBuffer copy;
    HLStreamWriteArray(&copy, five);
    // The elements are written bare, with no count in front.
    EXPECT_EQ(Contents(copy), "abcde");
}
