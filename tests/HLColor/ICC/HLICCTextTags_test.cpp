/*
 * Checks the ICC tags that hold text by comparing their blocks byte by byte with the layouts, then
 * by letting LittleCMS read whole profiles. Tests either build a block with SetText or AddEntry
 * and inspect it, or assemble one by hand, give it to SetData and read the text back. SetData
 * takes damaged blocks without complaint in these tests; the error comes when the text is asked
 * for or the bytes are swapped. The sequence identifier tag differs, since it keeps the entries
 * that fit and raises nothing for the rest. Texts go in and out as UTF-8, whatever encoding the
 * block uses.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLColor/ICC/HLICCTextTags.h"
#include "HLIO/HLXStream.h"
#include "HLTestSupport.h"

namespace {

void TextAppend32(HLBytes& bytes, uint32_t v)
{
    // The shift is signed because the loop ends when it falls from 0 to -8; an unsigned one would
    // wrap and go on.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(v >> shift));
}

void TextAppend16(HLBytes& bytes, uint16_t v)
{
    bytes.push_back(static_cast<uint8_t>(v >> 8));
    bytes.push_back(static_cast<uint8_t>(v));
}

// A v2 'desc' block with the given 8-bit text (count bytes) and Unicode units.
HLBytes TextDescBlock(const std::string& ascii, uint32_t count, const HLBytes& unicode, uint32_t units)
{
    // Count and units are written as given, not derived from the texts, so a test can make them
    // disagree with the bytes that follow.
    HLBytes block;
    TextAppend32(block, count);
    block.insert(block.end(), ascii.begin(), ascii.end());
    TextAppend32(block, 0);
    TextAppend32(block, units);
    block.insert(block.end(), unicode.begin(), unicode.end());
    // The zero tail is the fixed Macintosh part: 2 bytes of script code, 1 count byte and 67 bytes
    // of text.
    block.resize(block.size() + 70, 0);
    return block;
}

}  // namespace

TEST(HLICCDescriptionTag, BuildsTheVersion2Layout)
{
    struct Case
    {
        const char* text;
        uint32_t count, units, script, length;
    };
    // The count includes the terminating zero, and the units include the byte order mark and the
    // terminator: 4 and 5 for "abc". The block then takes 4 + 4 + 4 + 4 + 10 + 70 = 96 bytes. An
    // empty text has no Unicode part, giving 4 + 1 + 4 + 4 + 0 + 70 = 83.
    for (const Case& c : {Case{"abc", 4, 5, 4, 96}, Case{"", 1, 0, 1, 83}}) {
        HLObjectPtr<HLICCDescriptionTag> tag(new HLICCDescriptionTag(), true);
        tag->SetText(c.text);
        HLBytes block = HLTagFileBlock(*tag);
        ASSERT_EQ(block.size(), c.length) << c.text;
        // n is the text length without its zero, and the later fields move with it. The unit count
        // lies behind the 4-byte count, n + 1 text bytes and the 4-byte language code, so at n +
        // 9. The script count follows 4 bytes of units, the units themselves and 2 bytes of script
        // code, so at n + 2 * units + 15, which is 28 for "abc".
        uint32_t n = c.count - 1;
        EXPECT_EQ(HLBigEndian32At(block, 0), c.count);
        EXPECT_EQ(HLBigEndian32At(block, n + 9), c.units);
        EXPECT_EQ(block[n + 2 * c.units + 15], c.script);
        EXPECT_EQ(tag->GetText(), c.text);
        EXPECT_EQ(tag->GetSize(), c.length + 8);
    }
    HLObjectPtr<HLICCDescriptionTag> tag(new HLICCDescriptionTag(), true);
    tag->SetText("abc");
    HLBytes block = HLTagFileBlock(*tag);
    EXPECT_EQ(HLBytes(block.begin() + 16, block.begin() + 26), (HLBytes{0xFE, 0xFF, 0, 'a', 0, 'b', 0, 'c', 0, 0}));
    EXPECT_EQ(HLTagDump(*tag), "abc\n");
    EXPECT_EQ(tag->GetSummary(), "abc");
}

TEST(HLICCDescriptionTag, DecodesUnicodeOrFallsBackToTheEightBitText)
{
    HLObjectPtr<HLICCDescriptionTag> tag(new HLICCDescriptionTag(), true);
    // The explicit length keeps the zero inside the string; built from the literal alone it would
    // end at "ab" and no longer match the count of 3.
    HLBytes plain = TextDescBlock(std::string("ab\0", 3), 3, {}, 0);
    tag->SetData(plain.data(), static_cast<uint32_t>(plain.size()), kHLICCFileOrder);
    EXPECT_EQ(tag->GetText(), "ab");
    // The count covers exactly the four letters, so the reader has to stop at the count and cannot
    // rely on a terminator.
    HLBytes unterminated = TextDescBlock("abcd", 4, {}, 0);
    tag->SetData(unterminated.data(), static_cast<uint32_t>(unterminated.size()), kHLICCFileOrder);
    EXPECT_EQ(tag->GetText(), "abcd");
    // A little-endian mark is honoured.
    HLBytes little = TextDescBlock(std::string("x\0", 2), 2, {0xFF, 0xFE, 0xE9, 0x00, 0x00, 0x00}, 3);
    tag->SetData(little.data(), static_cast<uint32_t>(little.size()), kHLICCFileOrder);
    // The units are the mark, U+00E9 and a terminator. Getting the accented letter and not "x"
    // also shows that the Unicode part wins when it is usable.
    EXPECT_EQ(tag->GetText(), "\xC3\xA9");
    // A Unicode count beyond the block falls back to the 8-bit text.
    HLBytes beyond = TextDescBlock(std::string("x\0", 2), 2, {}, 0x7FFFFFFF);
    tag->SetData(beyond.data(), static_cast<uint32_t>(beyond.size()), kHLICCFileOrder);
    EXPECT_EQ(tag->GetText(), "x");
}

TEST(HLICCDescriptionTag, CountsBeyondTheBlockRaise)
{
    HLObjectPtr<HLICCDescriptionTag> tag(new HLICCDescriptionTag(), true);
    // In 32 bits this count plus its own 4 bytes wraps to 3, so a bounds check made on such a sum
    // would let it through.
    HLBytes huge = TextDescBlock("ab", 0xFFFFFFFFu, {}, 0);
    tag->SetData(huge.data(), static_cast<uint32_t>(huge.size()), kHLICCFileOrder);
    EXPECT_EQ(Raised([&] { tag->GetText(); }).GetCode(), InvalidICCTag);
    tag->SetData("abcd", 4, kHLICCFileOrder);
    EXPECT_EQ(Raised([&] { tag->GetText(); }).GetCode(), InvalidICCTag);
    // Swapping has to walk the same counts to find the fields, so it must raise on them as well.
    EXPECT_EQ(Raised([&] { tag->SwapByteOrder(); }).GetCode(), InvalidICCTag);
}

TEST(HLICCMLUCTag, BuildsOneRecord)
{
    HLObjectPtr<HLICCMLUCTag> tag(new HLICCMLUCTag(), true);
    tag->SetText("abc", 0);
    HLBytes block = HLTagFileBlock(*tag);
    // 8 bytes for record count and record size, 12 for the one record, and 2 * 4 for "abc" with
    // its terminator.
    ASSERT_EQ(block.size(), 28u);
    EXPECT_EQ(HLBigEndian32At(block, 0), 1u);
    EXPECT_EQ(HLBigEndian32At(block, 4), 12u);
    // These bytes spell "enUS", the locale written when SetText is given 0.
    EXPECT_EQ(HLBytes(block.begin() + 8, block.begin() + 12), (HLBytes{0x65, 0x6E, 0x55, 0x53}));
    EXPECT_EQ(HLBigEndian32At(block, 12), 8u);
    // Text offsets count from the start of the element, whose 8-byte head is not in the block: 28
    // here is byte 20 of the block.
    EXPECT_EQ(HLBigEndian32At(block, 16), 28u);
    EXPECT_EQ(HLBytes(block.begin() + 20, block.end()), (HLBytes{0, 'a', 0, 'b', 0, 'c', 0, 0}));
    EXPECT_EQ(tag->GetText(), "abc");
    tag->SetText("x", HLICCSig("deDE"));
    block = HLTagFileBlock(*tag);
    EXPECT_EQ(HLBytes(block.begin() + 8, block.begin() + 12), (HLBytes{'d', 'e', 'D', 'E'}));
}

TEST(HLICCMLUCTag, ReadsTheFirstRecordAndChecksItsPlace)
{
    // Two records fill bytes 8 to 31, so the texts lie at 32 and 36, recorded as 40 and 44. Each
    // is 4 bytes long and has no terminator. The German record comes first and is the one GetText
    // must return.
    HLBytes block;
    TextAppend32(block, 2);
    TextAppend32(block, 12);
    TextAppend16(block, 0x6465);
    TextAppend16(block, 0x4445);
    TextAppend32(block, 4);
    TextAppend32(block, 40);
    TextAppend16(block, 0x656E);
    TextAppend16(block, 0x5553);
    TextAppend32(block, 4);
    TextAppend32(block, 44);
    block.insert(block.end(), {0, 'D', 0, 'E', 0, 'E', 0, 'N'});
    HLObjectPtr<HLICCMLUCTag> tag(new HLICCMLUCTag(), true);
    tag->SetData(block.data(), static_cast<uint32_t>(block.size()), kHLICCFileOrder);
    EXPECT_EQ(tag->GetText(), "DE");
    EXPECT_EQ(HLTagFileBlock(*tag), block);

    struct Bad
    {
        uint32_t offset, length;
    };
    // The first place lies inside the element's head, the second ends at 52 where the element ends
    // at 48, and the third wraps to 0x10 when offset and length are added in 32 bits.
    for (Bad bad : {Bad{4, 4}, Bad{44, 8}, Bad{0xFFFFFFF0u, 0x20}}) {
        HLBytes broken = block;
        for (int i = 0; i < 4; ++i) {
            // The first record starts at byte 8 with 4 bytes of language and country, so its
            // length is at 12 and its offset at 16.
            broken[12 + i] = static_cast<uint8_t>(bad.length >> (24 - 8 * i));
            broken[16 + i] = static_cast<uint8_t>(bad.offset >> (24 - 8 * i));
        }
        tag->SetData(broken.data(), static_cast<uint32_t>(broken.size()), kHLICCFileOrder);
        EXPECT_EQ(Raised([&] { tag->GetText(); }).GetCode(), InvalidICCTag) << bad.offset;
    }
    HLBytes many = block;
    many[0] = 0x10;  // records beyond the block
    tag->SetData(many.data(), static_cast<uint32_t>(many.size()), kHLICCFileOrder);
    EXPECT_EQ(Raised([&] { tag->GetText(); }).GetCode(), InvalidICCTag);
    HLBytes none = block;
    // Clears the low byte of the record count of 2. Without a first record the tag raises; it does
    // not answer with an empty text.
    none[3] = 0;
    tag->SetData(none.data(), static_cast<uint32_t>(none.size()), kHLICCFileOrder);
    EXPECT_EQ(Raised([&] { tag->GetText(); }).GetCode(), InvalidICCTag);
}

TEST(HLICCTextTag, TextAndSummaries)
{
    HLObjectPtr<HLICCTextTag> tag(new HLICCTextTag(), true);
    tag->SetText("Copyright");
    EXPECT_EQ(HLTagFileBlock(*tag), (HLBytes{'C', 'o', 'p', 'y', 'r', 'i', 'g', 'h', 't', 0}));
    EXPECT_EQ(tag->GetText(), "Copyright");
    EXPECT_EQ(tag->GetSummary(), "Copyright");
    EXPECT_EQ(HLTagDump(*tag), "Copyright");

    std::string line(300, 'x');
    tag->SetText(line.c_str());
    // A summary is cut after 255 characters, and " ..." marks that something was left out.
    EXPECT_EQ(tag->GetSummary(), (std::string(255, 'x') + " ...").c_str());
    tag->SetText("first\r\nsecond");
    EXPECT_EQ(tag->GetSummary(), "first ...");
    tag->SetText("one\rtwo");
    EXPECT_EQ(tag->GetSummary(), "one ...");
    // At exactly 255 characters nothing is cut, so no mark may appear.
    std::string exact(255, 'y');
    tag->SetText(exact.c_str());
    EXPECT_EQ(tag->GetSummary(), exact.c_str());
}

TEST(HLCSEDTag, ReadsBehindItsFirstWordAndIsNeverBuilt)
{
    HLObjectPtr<HLCSEDTag> tag(new HLCSEDTag(), true);
    EXPECT_EQ(tag->GetType(), HLICCSig("text"));
    HLBytes block = {1, 2, 3, 4, 'A', 0x8E, '\n', 'B', 0};
    tag->SetData(block.data(), static_cast<uint32_t>(block.size()), kHLICCFileOrder);
    // The first four bytes are skipped, and 0x8E is read as Mac OS Roman e acute, which is C3 A9
    // in UTF-8.
    EXPECT_EQ(tag->GetText(), "A\xC3\xA9\nB");
    EXPECT_EQ(tag->GetSummary(), "A\xC3\xA9");
    // With nothing behind the first word the text is empty, which is no error.
    tag->SetData(block.data(), 4, kHLICCFileOrder);
    EXPECT_EQ(tag->GetText(), "");
    EXPECT_EQ(Raised([&] { tag->SetText("x"); }).GetCode(), UndefProc);
}

TEST(HLICCSequenceIdentifierTag, LaysOutEntriesAndParsesThemBack)
{
    HLObjectPtr<HLICCSequenceIdentifierTag> tag(new HLICCSequenceIdentifierTag(), true);
    // 8 bytes of head and the 4-byte entry count.
    EXPECT_EQ(tag->GetSize(), 12u);
    tag->AddEntry("abcd");    // 'mluc' data 20 + 2 * 5 = 30 bytes
    tag->AddEntry("abc");     // 28 bytes
    HLICCMLUCTag* first = tag->GetDescription(0);
    // Descriptions of 28 and 30 bytes as in the layout rule.
    HLObjectPtr<HLICCSequenceIdentifierTag> rule(new HLICCSequenceIdentifierTag(), true);
    rule->AddEntry("abc");
    rule->AddEntry("abcd");
    HLBytes block = HLTagFileBlock(*rule);
    // The count and two 8-byte positions take 20 bytes, so the first entry is at element offset
    // 28. An entry is a 16-byte ID, an 8-byte 'mluc' head and the description data: 16 + 8 + 28 =
    // 52 and 16 + 8 + 30 = 54. That makes 126 bytes, padded to 128.
    ASSERT_EQ(block.size(), 128u);
    EXPECT_EQ(HLBigEndian32At(block, 0), 2u);
    EXPECT_EQ(HLBigEndian32At(block, 4), 28u);
    EXPECT_EQ(HLBigEndian32At(block, 8), 52u);
    EXPECT_EQ(HLBigEndian32At(block, 12), 80u);
    EXPECT_EQ(HLBigEndian32At(block, 16), 54u);
    // Taking off 8 turns the element offset into a block offset; 16 more skips the ID.
    EXPECT_EQ(HLBigEndian32At(block, 28 - 8 + 16), HLICCSig("mluc"));
    EXPECT_EQ(HLBigEndian32At(block, 28 - 8 + 24), 1u);  // the description's record count

    // A copy of the block parses into the same entries.
    HLObjectPtr<HLICCSequenceIdentifierTag> back(new HLICCSequenceIdentifierTag(), true);
    back->SetData(block.data(), static_cast<uint32_t>(block.size()), kHLICCFileOrder);
    ASSERT_EQ(back->GetCount(), 2);
    EXPECT_EQ(back->GetDescription(0)->GetText(), "abc");
    EXPECT_EQ(back->GetDescription(1)->GetText(), "abcd");
    EXPECT_EQ(first->GetText(), "abcd");
    EXPECT_EQ(Raised([&] { back->GetDescription(2); }).GetCode(), IndexError);
    std::string dump = HLTagDump(*back);
    // Searching backwards from position 0 can match there and nowhere else, so this tests the
    // start of the dump. The entries were added without an ID, which shows as zeros.
    EXPECT_EQ(dump.rfind("Number of profiles identifiers: 2\nid: 00000000000000000000000000000000\ndescription: abc\n", 0), 0u);
    back->Clear();
    EXPECT_EQ(back->GetCount(), 0);
    EXPECT_EQ(back->GetSize(), 12u);
}

TEST(HLICCSequenceIdentifierTag, HostileBlocksParseWhatFitsAndFullTagsRefuse)
{
    HLObjectPtr<HLICCSequenceIdentifierTag> source(new HLICCSequenceIdentifierTag(), true);
    for (int i = 0; i < 10; ++i)
        source->AddEntry(HLString().Format("entry %d", i));
    EXPECT_EQ(Raised([&] { source->AddEntry("eleventh"); }).GetCode(), IndexError);
    EXPECT_EQ(source->GetCount(), 10);
    HLBytes block = HLTagFileBlock(*source);

    // A count of 12 over ten entries: the ten that lie in the block, the block kept.
    HLBytes more = block;
    // An eleventh position would be read at byte 4 + 8 * 10 = 84, where the zero ID of the first
    // entry already lies, so it describes no usable entry.
    more[3] = 12;
    HLObjectPtr<HLICCSequenceIdentifierTag> tag(new HLICCSequenceIdentifierTag(), true);
    tag->SetData(more.data(), static_cast<uint32_t>(more.size()), kHLICCFileOrder);
    EXPECT_EQ(tag->GetCount(), 10);
    EXPECT_EQ(HLTagFileBlock(*tag), more);

    // The third entry's element runs past the block: two entries remain.
    HLBytes cut = block;
    // Behind the count, two positions and the third one's offset comes byte 24, the high byte of
    // the third entry's size.
    cut[4 + 8 * 2 + 4] = 0x7F;
    tag->SetData(cut.data(), static_cast<uint32_t>(cut.size()), kHLICCFileOrder);
    EXPECT_EQ(tag->GetCount(), 2);
    EXPECT_EQ(tag->GetDescription(1)->GetText(), "entry 1");
    EXPECT_EQ(HLTagFileBlock(*tag), cut);
}

TEST(HLICCTextTags, ProfilesCarryTheirTextsToLittleCMS)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    auto* desc = new HLICCDescriptionTag(HLICCSig("desc"));
    desc->SetText("Caf\xC3\xA9 proof");
    profile->AddTag(desc, true);
    auto* cprt = new HLICCTextTag(HLICCSig("cprt"));
    cprt->SetText("No copyright");
    profile->AddTag(cprt, true);
    auto* psid = new HLICCSequenceIdentifierTag(HLICCSig("psid"));
    psid->AddEntry("first");
    psid->AddEntry("second");
    profile->AddTag(psid, true);

    // LittleCMS copies the memory when it opens a profile for reading, so the temporary byte
    // vector may end with this statement.
    HLLcmsProfile v2(HLWriteProfileBytes(*profile, kHLICCWriteVersion2));
    ASSERT_TRUE(v2);
    // LittleCMS takes the 8-bit part of a version-2 description: Mac OS Roman, where 0x8E is e acute.
    EXPECT_EQ(v2.Text(cmsSigProfileDescriptionTag), "Caf\x8E proof");
    EXPECT_EQ(v2.Text(cmsSigCopyrightTag), "No copyright");

    // The same tag objects are written again as version 4, where the accented letter has to arrive
    // through Unicode.
    HLLcmsProfile v4(HLWriteProfileBytes(*profile, kHLICCWriteVersion4));
    ASSERT_TRUE(v4);
    EXPECT_NEAR(cmsGetProfileVersion(v4.Get()), 4.2, 1e-9);
    const cmsMLU* mlu = static_cast<const cmsMLU*>(cmsReadTag(v4.Get(), cmsSigProfileDescriptionTag));
    wchar_t wide[64] = L"";
    // The size is given in bytes, not characters, as cmsMLUgetWide expects.
    cmsMLUgetWide(mlu, cmsNoLanguage, cmsNoCountry, wide, sizeof wide);
    EXPECT_EQ(std::wstring(wide), L"Caf\u00e9 proof");
    EXPECT_EQ(v4.Text(cmsSigCopyrightTag), "No copyright");
    // The sequence belongs to the open profile, so v4 must outlive its use.
    const cmsSEQ* sequence = static_cast<const cmsSEQ*>(cmsReadTag(v4.Get(), cmsSigProfileSequenceIdTag));
    ASSERT_NE(sequence, nullptr);
    ASSERT_EQ(sequence->n, 2u);
    char text[64] = "";
    cmsMLUgetASCII(sequence->seq[1].Description, cmsNoLanguage, cmsNoCountry, text, sizeof text);
    EXPECT_STREQ(text, "second");
}
