/*
 * Checks how a plain ICC tag element is read, written and interpreted. A test sets a tag's fields,
 * passes it through a memory buffer and compares raw bytes, so the layout itself is pinned: type,
 * reserved word, data and padding. An element read needs the size set beforehand, because the
 * stream does not carry it. The other tests cover byte order, the types a signature accepts,
 * signature text and the channel info that goes with a table's direction.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "HLColor/ICC/HLICCTag.h"
#include "HLColor/ICC/HLICCTextTags.h"
#include "HLIO/HLBuffer.h"
#include "HLMath/HLTrafo.h"
#include "HLTestSupport.h"
#include "HLColor/ICC/HLICCTestSupport.h"

namespace {

// The bytes are copied out, so the result stays usable after the buffer is gone.
HLBytes TagStreamBytes(HLBuffer& buffer)
{
    uint32_t size = 0;
    const uint8_t* data = buffer.GetData(&size);
    return HLBytes(data, data + size);
}

// An element of the given type followed by some bytes, read by a tag of the given size.
HLObjectPtr<HLICCTag> TagReadElement(const HLBytes& element, uint32_t size)
{
    HLObjectPtr<HLICCTag> tag(new HLICCTag(HLICCSig("Info")), true);
    // The size has to be set before Read, which takes the element's length from it and not from
    // the buffer: the same 13 bytes give 5, 0 or 0 data bytes for sizes 13, 8 and 3.
    tag->SetSize(size);
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(element.data(), static_cast<uint32_t>(element.size())), true);
    tag->Read(buffer.Get());
    return tag;
}

}  // namespace

TEST(HLICCTag, NewTagHasBinaryTypeAndNoData)
{
    HLObjectPtr<HLICCTag> tag(new HLICCTag(HLICCSig("Info")), true);
    EXPECT_EQ(tag->GetType(), HLICCSig("bina"));
    EXPECT_EQ(tag->GetOffset(), 0u);
    EXPECT_EQ(tag->GetSize(), 8u);
    EXPECT_EQ(tag->GetPaddedSize(), 8u);
    // Starts at 7 so that the 0 below proves GetData writes the length even when it returns null.
    uint32_t length = 7;
    EXPECT_EQ(tag->GetData(&length, kHLICCFileOrder), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_NE(tag->DynamicCast("HLICCTag"), nullptr);
    EXPECT_NE(tag->DynamicCast("HLObject"), nullptr);
}

TEST(HLICCTag, ReadsTypeSkipsReservedAndKeepsData)
{
    HLBytes element = {'t', 'e', 's', 't', 9, 9, 9, 9, 1, 2, 3, 4, 5};
    HLObjectPtr<HLICCTag> tag = TagReadElement(element, 13);
    EXPECT_EQ(tag->GetType(), HLICCSig("test"));
    uint32_t length = 0;
    const uint8_t* data = tag->GetData(&length, kHLICCFileOrder);
    ASSERT_EQ(length, 5u);
    EXPECT_EQ(0, std::memcmp(data, element.data() + 8, 5));
    // The data starts behind the 8-byte head, so size 13 leaves 5 bytes; padding to a multiple of
    // 4 gives 16, hence 3 pad bytes.
    EXPECT_EQ(tag->GetPadCount(), 3u);
    EXPECT_EQ(tag->GetPaddedSize(), 16u);

    // Size 8: type and reserved word only; below 4 the type is not read.
    HLObjectPtr<HLICCTag> empty = TagReadElement(element, 8);
    EXPECT_EQ(empty->GetType(), HLICCSig("test"));
    EXPECT_EQ(empty->GetDataLength(), 0u);
    HLObjectPtr<HLICCTag> tiny = TagReadElement(element, 3);
    EXPECT_EQ(tiny->GetType(), HLICCSig("bina"));
    EXPECT_EQ(tiny->GetDataLength(), 0u);
}

TEST(HLICCTag, ShortReadRaisesFormatErrAndKeepsNoBlock)
{
    HLObjectPtr<HLICCTag> tag(new HLICCTag(HLICCSig("Info")), true);
    // An old block is put in first, so the null below shows that a failed read also drops what the
    // tag held before.
    tag->SetData("abcd", 4, kHLICCFileOrder);
    HLBytes element = {'t', 'e', 's', 't', 0, 0, 0, 0, 1, 2, 3};
    // Must follow SetData, which sets the size itself. 100 promises 92 data bytes, while the
    // stream holds 3 behind the head.
    tag->SetSize(100);
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(element.data(), static_cast<uint32_t>(element.size())), true);
    EXPECT_EQ(Raised([&] { tag->Read(buffer.Get()); }).GetCode(), FormatErr);
    uint32_t length = 1;
    EXPECT_EQ(tag->GetData(&length, kHLICCFileOrder), nullptr);
    EXPECT_EQ(length, 0u);

    // A size far beyond the stream is refused before a block is allocated for it.
    tag->SetSize(0xFFFFFFF0u);
    // The failed read has moved the position; without the rewind this read could fail merely for
    // starting too late.
    buffer->Seek(0, kHLSeekStart);
    EXPECT_EQ(Raised([&] { tag->Read(buffer.Get()); }).GetCode(), FormatErr);
}

TEST(HLICCTag, WritesElementWithPaddingAndTableEntry)
{
    HLObjectPtr<HLICCTag> tag(new HLICCTag(HLICCSig("Info")), true);
    tag->SetType(HLICCSig("abcd"));
    tag->SetData("xyz", 3, kHLICCFileOrder);
    tag->SetOffset(0x1234);
    EXPECT_EQ(tag->GetSize(), 11u);
    HLObjectPtr<HLBuffer> element(new HLBuffer(), true);
    tag->Write(element.Get());
    EXPECT_EQ(TagStreamBytes(*element), (HLBytes{'a', 'b', 'c', 'd', 0, 0, 0, 0, 'x', 'y', 'z', 0}));
    HLObjectPtr<HLBuffer> entry(new HLBuffer(), true);
    tag->WriteTableEntry(entry.Get());
    // The table entry states the unpadded 11 bytes, although the element above takes 12 in the
    // stream. Offset and size are stored high byte first.
    EXPECT_EQ(TagStreamBytes(*entry), (HLBytes{'I', 'n', 'f', 'o', 0, 0, 0x12, 0x34, 0, 0, 0, 11}));
}

TEST(HLICCTag, ByteOrderRoundTripRestoresTheBlock)
{
    // 'pseq' swaps its count word: a second swap gives the bytes back.
    HLObjectPtr<HLICCSequenceDescTag> tag(new HLICCSequenceDescTag(), true);
    const uint8_t count[4] = {0, 0, 0, 2};
    tag->SetData(count, 4, kHLICCFileOrder);
    uint32_t length = 0;
    uint8_t* host = tag->GetData(&length, kHLICCHostOrder);
    uint32_t value;
    // Copying into an integer avoids any alignment demand on the block, and the value is 2 on a
    // host of either byte order.
    std::memcpy(&value, host, 4);
    EXPECT_EQ(value, 2u);
    uint8_t* file = tag->GetData(&length, kHLICCFileOrder);
    EXPECT_EQ(0, std::memcmp(file, count, 4));
    EXPECT_EQ(tag->GetByteOrder(), kHLICCFileOrder);
}

TEST(HLICCTag, ValidTypesPerSignature)
{
    struct Case
    {
        const char* type;
        const char* signature;
        bool valid;
    };
    const Case cases[] = {
        {"curv", "wtpt", false}, {"XYZ ", "wtpt", true},  {"mAB ", "gamt", false},
        {"mBA ", "gamt", true},  {"mAB ", "B2A0", true},  {"mft2", "A2B1", true},
        {"XYZ ", "A2B0", false}, {"para", "kTRC", true},  {"csed", "desc", true},
        {"text", "desc", false}, {"text", "cprt", true},  {"desc", "cprt", false},
        {"CGAT", "targ", true},  {"sf32", "chad", true},  {"sig ", "tech", true},
        {"bina", "Info", true},  {"xxxx", "psid", true},  {"data", "ps2i", true},
    };
    for (const Case& c : cases) {
        // The blanks in names such as 'XYZ ' and 'sig ' belong to the four signature bytes and
        // must stay.
        uint32_t type = HLString(c.type).ToSignature();
        uint32_t signature = HLString(c.signature).ToSignature();
        EXPECT_EQ(HLIsValidICCTagType(type, signature), c.valid) << c.type << " in " << c.signature;
    }
    EXPECT_FALSE(HLIsValidICCTagType(0, HLICCSig("Info")));
    EXPECT_FALSE(HLIsValidICCTagType(HLICCSig("text"), 0));

    HLObjectPtr<HLICCTag> tag(new HLICCTag(HLICCSig("wtpt")), true);
    // SetType accepts a type that does not suit the signature; the mismatch shows when IsValidType
    // is asked.
    tag->SetType(HLICCSig("curv"));
    EXPECT_FALSE(tag->IsValidType());
}

TEST(HLICCTag, SignatureTextReplacesControlCharacters)
{
    EXPECT_EQ(HLICCSignatureText(HLICCSig("desc")), "desc");
    // The bytes are 0x41, 0x00, 0x01 and 0x42: each control byte becomes one '?', so the text
    // keeps four characters.
    EXPECT_EQ(HLICCSignatureText(0x41000142u), "A??B");
}

TEST(HLICCTag, ChannelInfoFollowsTheTableDirection)
{
    HLObjectPtr<HLTrafo> trafo(new HLTrafo(), true);
    // Different values at 4 and 5 show which one a tag picks. 'A2B0' to 'A2B2' take the one at 4,
    // and the other signatures listed take the one at 5, 'A2B3' and 'D2B0' included. The
    // other-side call gives the opposite value: 40 and 50 for 'A2B1', 50 and 40 for 'gamt'.
    trafo->SetChannelInfo(4, 40);
    trafo->SetChannelInfo(5, 50);
    struct Case
    {
        const char* signature;
        int32_t info;
        int32_t otherInfo;
    };
    const Case cases[] = {
        {"A2B0", 40, 50}, {"A2B1", 40, 50}, {"A2B2", 40, 50}, {"B2A0", 50, 40}, {"B2A1", 50, 40},
        {"B2A2", 50, 40}, {"gamt", 50, 40}, {"pre0", 50, 40}, {"A2B3", 50, 40}, {"D2B0", 50, 40},
    };
    for (const Case& c : cases) {
        HLObjectPtr<HLICCTag> tag(new HLICCTag(HLString(c.signature).ToSignature()), true);
        EXPECT_EQ(tag->SelectChannelInfo(trafo.Get()), c.info) << c.signature;
        EXPECT_EQ(tag->SelectOtherChannelInfo(trafo.Get()), c.otherInfo) << c.signature;
        EXPECT_EQ(tag->SelectChannelInfo(nullptr), 0) << c.signature;
        EXPECT_EQ(tag->SelectOtherChannelInfo(nullptr), 0) << c.signature;
    }
    // A transform that never set its infos answers -1 on both sides, not 0.
    HLObjectPtr<HLTrafo> plain(new HLTrafo(), true);
    HLObjectPtr<HLICCTag> a2b(new HLICCTag(HLICCSig("A2B0")), true);
    EXPECT_EQ(a2b->SelectChannelInfo(plain.Get()), -1);
}
