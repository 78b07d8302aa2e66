#include "HLIO/HLConcatStream.h"

#include <gtest/gtest.h>

#include "HLTestSupport.h"

#include <cstring>

#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"

namespace {

HLBuffer* NewBuffer(const char* text)
{
    return new HLBuffer(text, static_cast<uint32_t>(std::strlen(text)));
}

// Delivers at most one byte per read, like a pipe that has little at hand.
class TrickleStream : public HLStreamImplemented
{
public:
    explicit TrickleStream(const char* text) : text_(text) {}
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override
    {
        uint32_t n = (count > 0 && text_[position_]) ? 1 : 0;
        if (n)
            static_cast<char*>(buffer)[0] = text_[position_++];
        *countRead = n;
    }

private:
    const char* text_;
    int32_t position_ = 0;
};

}  // namespace

TEST(HLConcatStream, ReadsThePartsInOrderAndEndsAfterTheLast)
{
    HLArray<HLStream*> parts;
    parts.Add(NewBuffer("abc"));
    parts.Add(nullptr);
    parts.Add(NewBuffer("defgh"));
    HLObjectPtr<HLConcatStream> stream(new HLConcatStream(parts, true), true);
    EXPECT_EQ(stream->GetStreamCount(), 2);
    EXPECT_STREQ(stream->GetClassName(), "HLStream");
    EXPECT_EQ(stream->GetName(), "HLStream");

    char out[16] = {};
    uint32_t got = 0;
    stream->Read(out, 8, &got);
    EXPECT_EQ(got, 8u);
    EXPECT_EQ(std::memcmp(out, "abcdefgh", 8), 0);
    stream->Read(out, 8, &got);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(stream->Tell(), 8);
}

TEST(HLConcatStream, ReadsThatFitInOnePartKeepItCurrent)
{
    HLArray<HLStream*> parts;
    parts.Add(NewBuffer("abcd"));
    parts.Add(NewBuffer("ef"));
    HLObjectPtr<HLConcatStream> stream(new HLConcatStream(parts, true), true);
    char out[8] = {};
    uint32_t got = 0;
    stream->Read(out, 2, &got);
    stream->Read(out + 2, 2, &got);
    stream->Read(out + 4, 3, &got);
    EXPECT_EQ(got, 2u);
    EXPECT_STREQ(out, "abcdef");
    stream->Read(out, 0, &got);
    EXPECT_EQ(got, 0u);
}

TEST(HLConcatStream, AShortReadEndsAPart)
{
    HLArray<HLStream*> parts;
    parts.Add(new TrickleStream("xyz"));
    parts.Add(NewBuffer("12"));
    HLObjectPtr<HLConcatStream> stream(new HLConcatStream(parts, true), true);
    char out[8] = {};
    uint32_t got = 0;
    stream->Read(out, 4, &got);
    EXPECT_EQ(got, 3u);
    EXPECT_STREQ(out, "x12");
}

TEST(HLConcatStream, HoldsAReferenceUnlessAdopting)
{
    HLObjectPtr<HLBuffer> part(NewBuffer("a"), true);
    HLArray<HLStream*> parts;
    parts.Add(part.GetPtr());
    {
        HLObjectPtr<HLConcatStream> stream(new HLConcatStream(parts, false), true);
        EXPECT_EQ(part->GetRefCount(), 2);
    }
    EXPECT_EQ(part->GetRefCount(), 1);
}

TEST(HLConcatStream, OnlySeeksThatDoNotMoveAreAccepted)
{
    HLArray<HLStream*> parts;
    parts.Add(NewBuffer("abcdef"));
    HLObjectPtr<HLConcatStream> stream(new HLConcatStream(parts, true), true);
    char out[4];
    uint32_t got = 0;
    stream->Read(out, 3, &got);
    EXPECT_TRUE(stream->CanSeek());
    stream->Seek(3, kHLSeekStart);
    stream->Seek(0, kHLSeekRelative);
    EXPECT_EQ(stream->Tell(), 3);
    ExpectError([&] { stream->Seek(2, kHLSeekStart); }, UndefProc, 53, "ConcatStream");
    ExpectError([&] { stream->Seek(1, kHLSeekRelative); }, UndefProc, 53);
    ExpectError([&] { stream->Seek(0, kHLSeekFromEnd); }, UndefProc, 53);
    ExpectError([&] { stream->Write("x", 1, nullptr); }, UndefProc, 201);
}
