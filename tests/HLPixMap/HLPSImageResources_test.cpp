/*
 * Checks the list of Photoshop image resource blocks: its typed accessors for resolution, channel
 * names and channel settings, and its byte form when written and read. The setters are compared
 * with exact big-endian bytes, then the getters must return the same values from those blocks.
 * Serialised and ReadInto carry a whole list to bytes and back, which lets the tests append, alter
 * or cut bytes in between. Blocks are addressed by index, in the order in which they were added or
 * read. Damaged sections must raise an error, while short or lying contents within a block are
 * read as far as they go.
 */
#include <gtest/gtest.h>

#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLPixMap/HLPhotoShopImageResource.h"
#include "HLTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes BlockData(const HLPhotoShopImageResource& resources, int32_t index)
{
    // A block that has been added but not filled has null data; it is returned as an empty vector,
    // the same as a block of size 0.
    const uint8_t* p = resources.GetBlockData(index);
    return p ? Bytes(p, p + resources.GetBlockSize(index)) : Bytes();
}

Bytes Serialised(const HLPhotoShopImageResource& resources)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer, true);
    resources.Write(buffer.GetPtr());
    uint32_t size = 0;
    const uint8_t* p = buffer->GetData(&size);
    // The copy is needed because the buffer object is released when this function returns.
    return Bytes(p, p + size);
}

void ReadInto(HLPhotoShopImageResource& resources, const Bytes& bytes)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(bytes.data(), uint32_t(bytes.size())), true);
    resources.Read(buffer.GetPtr());
}

}  // namespace

TEST(HLPSResourceBlocks, ResolutionInfo)
{
    HLPhotoShopImageResource resources;
    // Null outputs are accepted, so a caller can ask merely whether a resolution is present.
    EXPECT_FALSE(resources.GetResolution(nullptr, nullptr));
    resources.SetResolution(300, 300);
    ASSERT_EQ(resources.GetBlockCount(), 1);
    EXPECT_EQ(resources.GetBlockId(0), 1005);
    EXPECT_EQ(resources.GetBlockName(0), HLString("ResolutionInfo"));
    // Each resolution is a 16.16 fixed-point number followed by two 16-bit fields of 1. 300 is
    // 0x012C0000; 72.5, set below, is 0x00488000, as the half is 0x8000.
    EXPECT_EQ(BlockData(resources, 0),
              (Bytes{0x01, 0x2C, 0, 0, 0, 1, 0, 1, 0x01, 0x2C, 0, 0, 0, 1, 0, 1}));
    resources.SetResolution(72.5, 150);
    // Setting again overwrites the existing block; a second 1005 is not appended.
    ASSERT_EQ(resources.GetBlockCount(), 1);
    Bytes data = BlockData(resources, 0);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 4), (Bytes{0x00, 0x48, 0x80, 0x00}));
    double x = 0;
    double y = 0;
    EXPECT_TRUE(resources.GetResolution(&x, &y));
    EXPECT_EQ(x, 72.5);
    EXPECT_EQ(y, 150.0);

    // A short block does not count, and gets the full 16 bytes when set.
    HLPhotoShopImageResource shortBlock;
    shortBlock.SetBlockData(shortBlock.AddBlock(1005, "ResolutionInfo"), 15, Bytes(15, 7).data());
    EXPECT_FALSE(shortBlock.GetResolution(&x, &y));
    shortBlock.SetResolution(1, 2);
    EXPECT_EQ(shortBlock.GetBlockSize(0), 16);
    EXPECT_TRUE(shortBlock.GetResolution(&x, &y));
    EXPECT_EQ(y, 2.0);
}

TEST(HLPSResourceBlocks, SerialisedFormKeepsUnknownBlocksInPlace)
{
    HLPhotoShopImageResource resources;
    resources.SetResolution(300, 300);
    int32_t thumb = resources.AddBlock(1036, HLString());
    resources.SetBlockData(thumb, 3, Bytes{0xAA, 0xBB, 0xCC}.data());
    resources.SetBlockData(resources.AddBlock(2000, "ab"), 2, Bytes{1, 2}.data());
    Bytes bytes = Serialised(resources);
    // Block 1005: "8BIM", id, length byte 14, the name and a pad byte, size 16.
    Bytes first{'8', 'B', 'I', 'M', 0x03, 0xED, 14};
    // The first block takes 42 bytes: signature 4, id 2, length byte 1, name 14, pad 1, size 4 and
    // data 16. The length byte and the name together make 15, which is odd, hence the pad at
    // offset 21 and the size at 22 to 25.
    ASSERT_GE(bytes.size(), 7u + 14 + 1 + 4 + 16);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 7), first);
    EXPECT_EQ(bytes[21], 0);
    EXPECT_EQ(Bytes(bytes.begin() + 22, bytes.begin() + 26), (Bytes{0, 0, 0, 16}));
    // Block 1036: empty name written 00 00, odd data followed by a pad byte.
    const Bytes second{'8', 'B', 'I', 'M', 0x04, 0x0C, 0, 0, 0, 0, 0, 3, 0xAA, 0xBB, 0xCC, 0};
    const size_t at = 7 + 14 + 1 + 4 + 16;
    EXPECT_EQ(Bytes(bytes.begin() + at, bytes.begin() + at + second.size()), second);
    // Name "ab": length byte and two bytes, odd, then a pad byte.
    const Bytes third{'8', 'B', 'I', 'M', 0x07, 0xD0, 2, 'a', 'b', 0, 0, 0, 0, 2, 1, 2};
    EXPECT_EQ(Bytes(bytes.begin() + at + second.size(), bytes.end()), third);

    HLPhotoShopImageResource back;
    Bytes withTrailer = bytes;
    withTrailer.insert(withTrailer.end(), {'X', 'Y', 'Z', 'W', 1, 2, 3});
    ReadInto(back, withTrailer);  // stops at the first position without "8BIM"
    ASSERT_EQ(back.GetBlockCount(), 3);
    EXPECT_EQ(back.GetBlockId(1), 1036);
    EXPECT_EQ(BlockData(back, 1), (Bytes{0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(back.GetBlockName(2), HLString("ab"));
    // The round trip must be exact to the byte: 1036 and 2000 have no accessor in use here, yet
    // keep their place, name and data.
    EXPECT_EQ(Serialised(back), bytes);
    EXPECT_EQ(back.FindBlock(1036), 1);
    EXPECT_EQ(back.FindBlock(1039), -1);
    // Removal moves the later blocks down by one, so an index obtained earlier no longer fits.
    back.RemoveBlock(0);
    EXPECT_EQ(back.GetBlockId(0), 1036);
    EXPECT_EQ(back.GetBlockData(back.AddBlock(1, "")), nullptr);
    ExpectError([&] { back.GetBlockId(5); }, IndexError, 320);
    ExpectError([&] { back.RemoveBlock(-1); }, IndexError, 326);
    ExpectError([&] { back.SetBlockData(9, 1, "x"); }, IndexError, 324);
}

TEST(HLPSResourceBlocks, DamagedSectionsRaiseFormatErr)
{
    HLPhotoShopImageResource resources;
    resources.SetResolution(300, 300);
    const Bytes good = Serialised(resources);
    // A size beyond the section, before anything is allocated.
    Bytes lying = good;
    // Offsets 22 to 25 hold the big-endian data size, which becomes 0x7F0000FF with these two
    // bytes changed.
    lying[25] = 0xFF;
    lying[22] = 0x7F;
    HLPhotoShopImageResource a;
    ExpectError([&] { ReadInto(a, lying); }, FormatErr, 310);
    Bytes huge = good;
    // The size is now 0xFF000010. Its top bit is set, so it would be negative as a signed number
    // and could slip past a plain "too large" comparison.
    huge[22] = 0xFF;
    ExpectError([&] { ReadInto(a, huge); }, FormatErr, 310);
    // Every cut inside a block raises FormatErr; none leaves a block behind.
    for (size_t cut = 5; cut < good.size(); ++cut) {
        HLPhotoShopImageResource b;
        HLError error = Raised([&] { ReadInto(b, Bytes(good.begin(), good.begin() + cut)); });
        EXPECT_EQ(error.GetCode(), FormatErr) << cut;
        EXPECT_EQ(b.GetBlockCount(), 0) << cut;
    }
}

TEST(HLPSResourceBlocks, ChannelSettingsBlocks)
{
    HLPSChannelSettings orange;
    orange.color.space = 7;
    orange.color.values[0] = 6500;
    orange.color.values[1] = 0x0BB8;
    orange.color.values[2] = 0xFF38;
    orange.opacity = 50;
    orange.kind = 2;

    HLPhotoShopImageResource fresh;
    fresh.SetChannelSettings({orange});
    ASSERT_EQ(fresh.GetBlockCount(), 1);
    EXPECT_EQ(fresh.GetBlockId(0), 1077);
    EXPECT_EQ(fresh.GetBlockName(0), HLString("Alpha Channel Settings"));
    // A 1077 block is a four-byte version followed by 13-byte records: colour space 2, four colour
    // values 8, opacity 2, kind 1. 6500 appears as 0x1964, and the fourth value stays 0.
    EXPECT_EQ(BlockData(fresh, 0), (Bytes{0, 0, 0, 1, 0, 7, 0x19, 0x64, 0x0B, 0xB8, 0xFF, 0x38, 0, 0, 0, 50, 2}));

    HLPhotoShopImageResource old;
    // An existing 1007 block is refilled in its own form instead of gaining a 1077 beside it. That
    // form has no version and pads each record to 14 bytes, so two records take 28 and byte 13 is
    // the first pad.
    old.AddBlock(1007, "Alpha Channel Settings");
    old.SetChannelSettings({orange, orange});
    ASSERT_EQ(old.GetBlockCount(), 1);
    EXPECT_EQ(old.GetBlockSize(0), 28);
    EXPECT_EQ(BlockData(old, 0)[13], 0);

    for (HLPhotoShopImageResource* r : {&fresh, &old}) {
        std::vector<HLPSChannelSettings> back = r->GetChannelSettings();
        ASSERT_FALSE(back.empty());
        EXPECT_EQ(back[0].color.space, 7);
        EXPECT_EQ(back[0].color.values[2], 0xFF38);
        EXPECT_EQ(back[0].opacity, 50);
        EXPECT_EQ(back[0].kind, 2);
    }
    // A 1077 of three bytes has no version and no record; a cut record is dropped.
    HLPhotoShopImageResource cut;
    cut.SetBlockData(cut.AddBlock(1077, ""), 3, "abc");
    EXPECT_TRUE(cut.GetChannelSettings().empty());
    // The 29 bytes are the version, one full record and 12 of the 13 bytes of a second. The filler
    // also makes the version 0x01010101, and the full record is still read.
    cut.SetBlockData(0, 4 + 13 + 12, Bytes(29, 1).data());
    EXPECT_EQ(cut.GetChannelSettings().size(), 1u);
}

TEST(HLPSResourceBlocks, ChannelNamesInBothForms)
{
    HLPhotoShopImageResource resources;
    HLArray<HLString> names;
    names.Add("Gold");
    names.Add("\xC3\x84");  // "Ä" in UTF-8
    resources.SetChannelNames(names);
    ASSERT_EQ(resources.GetBlockCount(), 2);
    EXPECT_EQ(resources.GetBlockId(0), 1006);
    EXPECT_EQ(resources.GetBlockName(0), HLString("Alpha Channel Names"));
    // The length byte counts UTF-8 bytes, not characters, so the one-letter second name has length
    // 2.
    EXPECT_EQ(BlockData(resources, 0), (Bytes{4, 'G', 'o', 'l', 'd', 2, 0xC3, 0x84}));
    EXPECT_EQ(resources.GetBlockId(1), 1045);
    EXPECT_EQ(resources.GetBlockName(1), HLString("Alpha Channel Unicode Names"));
    // Each Unicode entry starts with a four-byte count of UTF-16 units that includes the closing
    // zero: 5 for "Gold" and 2 for the single unit 0x00C4.
    EXPECT_EQ(BlockData(resources, 1), (Bytes{0, 0, 0, 5, 0, 'G', 0, 'o', 0, 'l', 0, 'd', 0, 0,  //
                                              0, 0, 0, 2, 0x00, 0xC4, 0, 0}));
    HLArray<HLString> back = resources.GetChannelNames();
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back[0], HLString("Gold"));
    EXPECT_EQ(back[1], HLString("\xC3\x84"));

    // The Unicode name wins; a lying count takes the entry only up to the end of the block.
    HLPhotoShopImageResource lying;
    // The second name claims 9 bytes where 2 remain, so it ends as "xy". The Unicode block yields
    // just "Zq", which replaces "abc" at index 0; index 1 has no Unicode entry and keeps its 8-bit
    // name.
    lying.SetBlockData(lying.AddBlock(1006, ""), 7, Bytes{3, 'a', 'b', 'c', 9, 'x', 'y'}.data());
    lying.SetBlockData(lying.AddBlock(1045, ""), 8, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 'Z', 0, 'q'}.data());
    HLArray<HLString> lied = lying.GetChannelNames();
    ASSERT_EQ(lied.GetCount(), 2);
    EXPECT_EQ(lied[0], HLString("Zq"));
    EXPECT_EQ(lied[1], HLString("xy"));
    // A Unicode name beyond the 8-bit names.
    HLPhotoShopImageResource extra;
    // Unicode names replace 8-bit names by index. With no 1006 block the list is empty, so even
    // entry 0 has nothing to replace and raises IndexError.
    extra.SetBlockData(extra.AddBlock(1045, ""), 6, Bytes{0, 0, 0, 2, 0, 'A'}.data());
    ExpectError([&] { extra.GetChannelNames(); }, IndexError, 340);
}
