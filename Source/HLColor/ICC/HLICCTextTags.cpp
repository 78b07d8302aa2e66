/*
 * Reads and builds the data blocks of tags that carry text or list the profiles of a sequence.
 * Where a block holds numbers, GetText brings it into host order and checks counts and positions
 * against the block length before it cuts the text out, while SetText fills a zeroed buffer with
 * host-order numbers and passes it to SetData with that flag. The SwapByteOrder overrides convert
 * number words only; UTF-16 text stays big-endian under both flags. The sequence identifier tag
 * keeps its entries as objects beside the block: ParseEntries makes them from the block, BuildData
 * makes the block from them.
 */
#include "HLColor/ICC/HLICCTextTags.h"

#include <algorithm>
#include <cstring>

#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLByteOrder.h"
#include "HLCore/HLError.h"
#include "HLCore/HLMemoryCache.h"
#include "HLIO/HLStream.h"
#include "HLIO/HLXStream.h"

namespace HLICCTextTagsLocal {

constexpr const char* kSource = "Source/HLColor/HLICCTag";

// Returns the word in host order. It goes through memcpy because positions taken from a file need
// not be aligned to 4 bytes.
uint32_t Word32(const uint8_t* p, bool fileOrder)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return fileOrder ? HLSwap32(v) : v;
}

void Swap32At(uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    v = HLSwap32(v);
    std::memcpy(p, &v, 4);
}

void Swap16At(uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    v = HLSwap16(v);
    std::memcpy(p, &v, 2);
}

// Both store the number in host order, so a block built with them has to go to SetData as
// kHLICCHostOrder.
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void Put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// CR LF, lone CR and lone LF each become one "\n".
HLString NormalizedLineEnds(const HLString& text)
{
    HLString out;
    const char* s = text.GetCString();
    int32_t n = text.GetLength();
    for (int32_t i = 0; i < n; ++i) {
        // A CR takes a directly following LF with it, so the pair counts once: "a\r\n\rb" becomes
        // "a\n\nb".
        if (s[i] == '\r') {
            out += '\n';
            if (i + 1 < n && s[i + 1] == '\n')
                ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The text up to its first line end; with more after it, or a single line longer than limit,
// " ..." marks the cut when asked.
HLString FirstLine(const HLString& text, int32_t limit, bool markLineCut, bool longerThanLimit)
{
    HLString normal = NormalizedLineEnds(text);
    int32_t end = normal.FindChar('\n');
    if (end >= 0)
        return markLineCut ? normal.Left(end) + " ..." : normal.Left(end);
    // The markLineCut flag has no say here: a cut at the limit always gets the " ...". A caller
    // that has already shortened the text passes longerThanLimit, since the length alone would no
    // longer show it.
    if (longerThanLimit || normal.GetLength() > limit)
        return normal.Left(limit) + " ...";
    return normal;
}

}  // namespace HLICCTextTagsLocal

// ---- 'desc' ----

HLICCDescriptionTag::HLICCDescriptionTag(uint32_t signature) : HLICCTag(signature)
{
    type_ = HLICCSig("desc");
}

// Converts the count of the Roman text at 0 and the two words behind that text, the Unicode
// language code and unit count. Both checks come before the first swap, so a block that raises
// keeps its bytes and its flag.
void HLICCDescriptionTag::SwapByteOrder()
{
    if (data_) {
        if (dataLength_ < 4)
            HLRaise(InvalidICCTag, nullptr, kSource, 310);
        // The count is read before it is swapped, while the flag still matches the bytes. It is
        // held in 64 bits so that a count near 0xFFFFFFFF plus 4 cannot wrap and pass the check.
        uint64_t count = BlockWord32(0);
        if (dataLength_ < count + 4)
            HLRaise(InvalidICCTag, nullptr, kSource, 312);
        SwapWords32(0, 1);
        if (dataLength_ >= count + 12)
            SwapWords32(static_cast<uint32_t>(count + 4), 2);
    }
    FlipByteOrder();
}

// Prefers the Unicode text and falls back to the Mac Roman one when the Unicode part is absent,
// empty or cut short; only a bad Roman count raises.
HLString HLICCDescriptionTag::GetText()
{
    if (!data_)
        return HLString();
    if (dataLength_ <= 4)
        HLRaise(InvalidICCTag, nullptr, kSource, 330);
    ToHostOrder();
    uint64_t count = BlockWord32(0);
    if (dataLength_ < count + 4)
        HLRaise(InvalidICCTag, nullptr, kSource, 334);
    if (dataLength_ >= count + 12) {
        uint64_t units = BlockWord32(static_cast<uint32_t>(count + 8));
        if (units != 0 && dataLength_ >= count + 12 + 2 * units) {
            HLString text;
            text.SetFromEncoded(data_ + count + 12, static_cast<int32_t>(2 * units), 2, kHLBigEndian);
            return text;
        }
    }
    const char* bytes = reinterpret_cast<const char*>(data_ + 4);
    // The count includes the closing zero, so the text ends at the first zero: a count of 6 over
    // "Hello" and its zero gives 5 characters. Without a zero the whole count is taken, which the
    // check above keeps inside the block.
    const void* zero = std::memchr(bytes, 0, count);
    int32_t n = zero ? static_cast<int32_t>(static_cast<const char*>(zero) - bytes) : static_cast<int32_t>(count);
    return HLString(bytes, n).MacRomanToUTF8();
}

void HLICCDescriptionTag::SetText(const HLString& text)
{
    using namespace HLICCTextTagsLocal;
    HLString roman = text.UTF8ToMacRoman();
    uint32_t n = static_cast<uint32_t>(roman.GetLength());
    HLArray<uint16_t> units = text.IsEmpty() ? HLArray<uint16_t>() : text.ToUTF16Array(kHLBigEndian, true);
    uint32_t m = static_cast<uint32_t>(units.GetCount());
    // The 83 bytes are the count (4), the closing zero (1), Unicode language and count (8), script
    // code and length (3) and the fixed script field (67). With n = 5 and m = 6 the block has 100
    // bytes: Unicode count at 14, units at 18, script length at 32 and script text from 33 to the
    // end.
    uint32_t length = n + 2 * m + 83;
    HLScopedBuffer block(HLAlloc(length));
    uint8_t* p = block.GetBytes();
    std::memset(p, 0, length);
    Put32(p, n + 1);
    std::memcpy(p + 4, roman.GetCString(), n);
    Put32(p + n + 9, m);
    if (m > 0)
        std::memcpy(p + n + 13, units.GetConstData(), 2 * m);
    // The script field holds 67 bytes whatever the text length, so a longer text is cut there; the
    // Roman and Unicode parts above keep all of it.
    uint32_t script = std::min<uint32_t>(n + 1, 67);
    p[n + 2 * m + 15] = static_cast<uint8_t>(script);
    std::memcpy(p + n + 2 * m + 16, roman.GetCString(), std::min(n, script));
    SetData(p, length, kHLICCHostOrder);
}

void HLICCDescriptionTag::Dump(HLXStream* stream)
{
    stream->Printf("%s\n", GetText().GetCString());
}

// ---- 'mluc' ----

HLICCMLUCTag::HLICCMLUCTag(uint32_t signature) : HLICCTag(signature)
{
    type_ = HLICCSig("mluc");
}

// Also serves the descriptions inside a 'psid' block, so it works on a bare pointer; fileOrder
// says how to read the record count before it is swapped. The length is checked before any change,
// hence false means an untouched block: 2 records need 8 + 2 * 12 = 32 bytes. The strings behind
// the records are left alone.
bool HLICCMLUCTag::SwapBlock(uint8_t* block, uint64_t length, bool fileOrder)
{
    using namespace HLICCTextTagsLocal;
    if (!block || length < 8)
        return false;
    uint64_t records = Word32(block, fileOrder);
    if (length < 12 * records + 8)
        return false;
    Swap32At(block);
    Swap32At(block + 4);
    for (uint64_t i = 0; i < records; ++i) {
        uint8_t* record = block + 8 + 12 * i;
        Swap16At(record);
        Swap16At(record + 2);
        Swap32At(record + 4);
        Swap32At(record + 8);
    }
    return true;
}

void HLICCMLUCTag::SwapByteOrder()
{
    if (data_ && !SwapBlock(data_, dataLength_, byteOrder_ == kHLICCFileOrder))
        HLRaise(InvalidICCTag, nullptr, kSource, 420);
    FlipByteOrder();
}

// Returns the string of the first record only, without looking at its language. The 20 bytes asked
// for are the 8-byte head and that one record.
HLString HLICCMLUCTag::GetText()
{
    if (!data_)
        return HLString();
    if (dataLength_ < 20)
        HLRaise(InvalidICCTag, nullptr, kSource, 440);
    ToHostOrder();
    if (BlockWord32(0) == 0)
        HLRaise(InvalidICCTag, nullptr, kSource, 443);
    uint64_t length = BlockWord32(12);
    uint64_t offset = BlockWord32(16);
    // Offsets count from the element's start, whose first 8 bytes are not in the block.
    if (offset < 8 || offset + length > static_cast<uint64_t>(dataLength_) + 8)
        HLRaise(InvalidICCTag, nullptr, kSource, 447);
    HLString text;
    text.SetFromEncoded(data_ + offset - 8, static_cast<int32_t>(length), 2, kHLBigEndian);
    return text;
}

void HLICCMLUCTag::SetText(const HLString& text, uint32_t language)
{
    using namespace HLICCTextTagsLocal;
    if (language == 0)
        language = kDefaultLanguage;
    HLArray<uint16_t> units = text.ToUTF16Array(kHLBigEndian, false);
    uint32_t k = static_cast<uint32_t>(units.GetCount());
    // An empty text still gets one zero unit, so the string is never of length 0: k = 0 gives a
    // block of 22 bytes and a record length of 2, k = 3 gives 26 and 6.
    uint32_t length = 20 + 2 * std::max<uint32_t>(k, 1);
    HLScopedBuffer block(HLAlloc(length));
    uint8_t* p = block.GetBytes();
    std::memset(p, 0, length);
    Put32(p, 1);
    Put32(p + 4, 12);
    // The code splits into two 16-bit numbers, language then country: "enUS" is 0x656E5553 and
    // gives 0x656E and 0x5553. They are stored as host-order numbers because SwapBlock swaps them
    // as such.
    Put16(p + 8, static_cast<uint16_t>(language >> 16));
    Put16(p + 10, static_cast<uint16_t>(language & 0xFFFF));
    Put32(p + 12, length - 20);
    // The string starts at byte 20 of the block, and the 8-byte type header in front of the block
    // makes that 28.
    Put32(p + 16, 28);
    if (k > 0)
        std::memcpy(p + 20, units.GetConstData(), 2 * k);
    SetData(p, length, kHLICCHostOrder);
}

// Accepts "en", "en_US" and "en-US" with exactly this use of case: the first gives 0x656E0000, the
// other two 0x656E5553. Anything else gives 0, which SetText takes as the default language. The
// length is tested first, so the characters indexed below exist.
uint32_t HLICCMLUCTag::LanguageCode(const HLString& name)
{
    const char* text = name.GetCString();
    const size_t length = std::strlen(text);
    const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    if ((length != 2 && length != 5) || !lower(text[0]) || !lower(text[1]))
        return 0;
    uint32_t code = (static_cast<uint32_t>(text[0]) << 24) | (static_cast<uint32_t>(text[1]) << 16);
    if (length == 5) {
        if ((text[2] != '_' && text[2] != '-') || !upper(text[3]) || !upper(text[4]))
            return 0;
        code |= (static_cast<uint32_t>(text[3]) << 8) | static_cast<uint32_t>(text[4]);
    }
    return code;
}

void HLICCMLUCTag::Dump(HLXStream* stream)
{
    stream->WriteString(GetText());
}

// ---- 'text' ----

HLICCTextTag::HLICCTextTag(uint32_t signature) : HLICCTag(signature)
{
    type_ = HLICCSig("text");
}

HLString HLICCTextTag::GetText()
{
    // The test for length 0 also keeps dataLength_ - 1 from wrapping; a block of one byte gives an
    // empty text.
    if (!data_ || dataLength_ == 0)
        return HLString();
    return HLString(reinterpret_cast<const char*>(data_), static_cast<int32_t>(dataLength_ - 1));
}

void HLICCTextTag::SetText(const HLString& text)
{
    uint32_t n = static_cast<uint32_t>(text.GetLength());
    HLScopedBuffer block(HLAlloc(n + 1));
    std::memcpy(block.Get(), text.GetCString(), n);
    block.GetBytes()[n] = 0;
    SetData(block.Get(), n + 1, kHLICCFileOrder);
}

void HLICCTextTag::Dump(HLXStream* stream)
{
    stream->WriteString(GetText());
}

// Looks at the first 255 bytes only, so a long text is not copied whole for one line.
HLString HLICCTextTag::GetSummary()
{
    if (!data_ || dataLength_ == 0)
        return HLString();
    uint32_t n = std::min<uint32_t>(dataLength_, 255);
    const char* bytes = reinterpret_cast<const char*>(data_);
    const void* zero = std::memchr(bytes, 0, n);
    int32_t visible = zero ? static_cast<int32_t>(static_cast<const char*>(zero) - bytes) : static_cast<int32_t>(n);
    // The string passed on never exceeds the limit, so the cut has to be found here. 255
    // characters with a zero at index 255 are complete and get no mark; with another character
    // there, " ..." follows. The length test comes first and makes data_[255] readable.
    bool more = !zero && dataLength_ > 255 && data_[255] != 0;
    return HLICCTextTagsLocal::FirstLine(HLString(bytes, visible), 255, true, more);
}

// ---- 'csed' ----

HLCSEDTag::HLCSEDTag(uint32_t signature) : HLICCTag(signature)
{
    type_ = HLICCSig("text");
}

// The text is Mac Roman, starts after the first 4 bytes and ends at a zero or at the end of the
// block. A block of 4 bytes or fewer gives an empty text, and the subtraction below cannot wrap.
HLString HLCSEDTag::GetText()
{
    if (!data_ || dataLength_ <= 4)
        return HLString();
    const char* bytes = reinterpret_cast<const char*>(data_ + 4);
    uint32_t limit = dataLength_ - 4;
    const void* zero = std::memchr(bytes, 0, limit);
    int32_t n = zero ? static_cast<int32_t>(static_cast<const char*>(zero) - bytes) : static_cast<int32_t>(limit);
    return HLString(bytes, n).MacRomanToUTF8();
}

void HLCSEDTag::SetText(const HLString& text)
{
    (void)text;
    HLRaise(UndefProc, nullptr, kSource, 560);
}

void HLCSEDTag::Dump(HLXStream* stream)
{
    stream->WriteString(GetText());
}

HLString HLCSEDTag::GetSummary()
{
    // GetText has returned the whole text here, so FirstLine can measure it by itself. The limit
    // applies to the text after its conversion to UTF-8.
    return HLICCTextTagsLocal::FirstLine(GetText(), 255, false, false);
}

// ---- 'pseq' ----

HLICCSequenceDescTag::HLICCSequenceDescTag(uint32_t signature) : HLICCTag(signature)
{
    type_ = HLICCSig("pseq");
    // Four zero bytes are a count of 0, so a new tag already has a well-formed, empty list.
    const uint8_t empty[4] = {0, 0, 0, 0};
    SetData(empty, 4, kHLICCFileOrder);
}

void HLICCSequenceDescTag::SwapByteOrder()
{
    // Only the leading count is converted; the bytes behind it stay as they are.
    if (data_ && dataLength_ >= 4)
        SwapWords32(0, 1);
    FlipByteOrder();
}

// ---- 'psid' ----

HLICCSequenceIdentifierTag::HLICCSequenceIdentifierTag(uint32_t signature) : HLICCTag(signature)
{
    type_ = HLICCSig("psid");
    const uint8_t empty[4] = {0, 0, 0, 0};
    // The base version is named so that ParseEntries does not run: a count of 0 has no entries to
    // parse.
    HLICCTag::SetData(empty, 4, kHLICCFileOrder);
}

void HLICCSequenceIdentifierTag::SetData(const void* bytes, uint32_t length, int32_t byteOrder)
{
    // ParseEntries needs the new block in place. It also turns the block into host order, so
    // byteOrder_ may differ afterwards from the order passed in.
    HLICCTag::SetData(bytes, length, byteOrder);
    ParseEntries();
}

void HLICCSequenceIdentifierTag::Read(HLStream* stream)
{
    HLICCTag::Read(stream);
    ParseEntries();
}

void HLICCSequenceIdentifierTag::SwapByteOrder()
{
    using namespace HLICCTextTagsLocal;
    if (data_ && dataLength_ >= 4) {
        bool fileOrder = byteOrder_ == kHLICCFileOrder;
        uint64_t count = BlockWord32(0);
        // Only positions that lie wholly in the block are used: a count of 5 in a block of 20
        // bytes leaves (20 - 4) / 8 = 2.
        uint64_t fitting = std::min<uint64_t>(count, (dataLength_ - 4) / 8);
        // Positions are read before their words are swapped; elements outside stay as they are.
        for (uint64_t i = 0; i < fitting; ++i) {
            uint64_t offset = Word32(data_ + 4 + 8 * i, fileOrder);
            uint64_t size = Word32(data_ + 8 + 8 * i, fileOrder);
            // An element is a 16-byte ID, a type word, a zero word and the description block, 24
            // bytes before the description. The lower bounds keep offset - 8 and size - 24 from
            // wrapping. The ID is a byte string and is not swapped.
            if (offset >= 8 && size >= 24 && offset - 8 + size <= dataLength_) {
                uint8_t* element = data_ + offset - 8;
                Swap32At(element + 16);
                HLICCMLUCTag::SwapBlock(element + 24, size - 24, fileOrder);
            }
        }
        SwapWords32(0, static_cast<uint32_t>(1 + 2 * fitting));
    }
    FlipByteOrder();
}

void HLICCSequenceIdentifierTag::ParseEntries()
{
    // The old entries go first, so a block that is missing or too short leaves an empty list and
    // not a stale one.
    for (Entry& entry : entries_)
        entry.description.Set(nullptr);
    count_ = 0;
    if (!ToHostOrder() || dataLength_ < 4)
        return;
    uint64_t count = BlockWord32(0);
    uint64_t fitting = std::min<uint64_t>(count, (dataLength_ - 4) / 8);
    fitting = std::min<uint64_t>(fitting, kMaxEntries);
    for (uint64_t i = 0; i < fitting; ++i) {
        uint64_t offset = BlockWord32(static_cast<uint32_t>(4 + 8 * i));
        uint64_t size = BlockWord32(static_cast<uint32_t>(8 + 8 * i));
        // Parsing ends at the first bad position, so entries_ holds the entries before it without
        // gaps. SwapByteOrder, in contrast, passes over such an element and goes on.
        if (offset < 8 || size < 24 || offset - 8 + size > dataLength_)
            break;
        const uint8_t* element = data_ + offset - 8;
        Entry& entry = entries_[count_];
        entry.description.Set(new HLICCMLUCTag(HLICCSig("psid")), true);
        std::memcpy(entry.id, element, 16);
        entry.description->SetData(element + 24, static_cast<uint32_t>(size - 24), byteOrder_);
        ++count_;
    }
}

// Works in two passes, one to add up the size and one to write. One entry with a description of n
// = 26 bytes gives 4 + 32 + 28 = 64 bytes, where 32 is the 8-byte position plus the 24 bytes
// before the description. Its offset is 20 and its recorded size 50, without the padding.
void HLICCSequenceIdentifierTag::BuildData()
{
    using namespace HLICCTextTagsLocal;
    uint64_t length = 4;
    for (int32_t i = 0; i < count_; ++i) {
        if (!entries_[i].description.IsValid())
            HLRaise(PtrInvalid, nullptr, kSource, 720);
        uint32_t n = 0;
        entries_[i].description->GetData(&n, kHLICCHostOrder);
        length += 32 + ((static_cast<uint64_t>(n) + 3) & ~uint64_t(3));
    }
    // The limit leaves room for the 8-byte type header, so the offsets and the tag size still fit
    // 32 bits.
    if (length > 0xFFFFFFF0u)
        HLRaise(MemFullErr, nullptr, kSource, 726);
    HLScopedBuffer block(HLAlloc(static_cast<size_t>(length)));
    uint8_t* p = block.GetBytes();
    std::memset(p, 0, static_cast<size_t>(length));
    Put32(p, static_cast<uint32_t>(count_));
    uint32_t offset = 12 + 8 * static_cast<uint32_t>(count_);
    for (int32_t i = 0; i < count_; ++i) {
        uint32_t n = 0;
        const uint8_t* description = entries_[i].description->GetData(&n, kHLICCHostOrder);
        Put32(p + 4 + 8 * i, offset);
        Put32(p + 8 + 8 * i, 24 + n);
        uint8_t* element = p + offset - 8;
        std::memcpy(element, entries_[i].id, 16);
        Put32(element + 16, HLICCSig("mluc"));
        if (n > 0)
            std::memcpy(element + 24, description, n);
        offset += 24 + ((n + 3) & ~3u);
    }
    // The override would parse the new block and replace the description objects it was just built
    // from, so the base version is called.
    HLICCTag::SetData(p, static_cast<uint32_t>(length), kHLICCHostOrder);
}

// Prepares the slot behind the last entry but does not count it. The caller raises count_ once the
// slot is filled, so an error in between leaves the list as it was.
HLICCSequenceIdentifierTag::Entry& HLICCSequenceIdentifierTag::NextEntry()
{
    if (count_ >= kMaxEntries)
        HLRaise(IndexError, nullptr, kSource, 760);
    Entry& entry = entries_[count_];
    std::memset(entry.id, 0, 16);
    entry.description.Set(new HLICCMLUCTag(HLICCSig("psid")), true);
    return entry;
}

void HLICCSequenceIdentifierTag::AddProfile(HLICCProfileBasic* profile)
{
    if (!profile)
        return;
    Entry& entry = NextEntry();
    profile->GetProfileID(entry.id);
    HLICCTag* desc = profile->FindTag(HLICCSig("desc"), true);
    // A description of type 'mluc' is copied whole, with all its languages; otherwise the
    // profile's name becomes a text in the default language. GetData may convert the profile's own
    // tag to the order asked for, and SetData must be told that same order.
    if (desc && desc->GetType() == HLICCSig("mluc")) {
        uint32_t n = 0;
        const uint8_t* data = desc->GetData(&n, byteOrder_);
        entry.description->SetData(data, n, byteOrder_);
    } else {
        entry.description->SetText(profile->GetName(), 0);
    }
    ++count_;
    BuildData();
}

void HLICCSequenceIdentifierTag::AddEntry(const HLString& text)
{
    // The ID stays at the 16 zero bytes set by NextEntry, as there is no profile to take one from.
    Entry& entry = NextEntry();
    entry.description->SetText(text, 0);
    ++count_;
    BuildData();
}

void HLICCSequenceIdentifierTag::Clear()
{
    for (Entry& entry : entries_)
        entry.description.Set(nullptr);
    count_ = 0;
    // The rebuilt block is just the 4-byte count of 0.
    BuildData();
}

const HLICCSequenceIdentifierTag::Entry& HLICCSequenceIdentifierTag::EntryAt(int32_t index) const
{
    if (index < 0 || index >= count_)
        HLRaise(IndexError, nullptr, kSource, 800);
    return entries_[index];
}

void HLICCSequenceIdentifierTag::GetProfileID(int32_t index, uint8_t id[16]) const
{
    std::memcpy(id, EntryAt(index).id, 16);
}

HLICCMLUCTag* HLICCSequenceIdentifierTag::GetDescription(int32_t index) const
{
    // This is the entry's own object: a change made to it reaches the block only when BuildData
    // runs next.
    return EntryAt(index).description.GetPtr();
}

void HLICCSequenceIdentifierTag::Dump(HLXStream* stream)
{
    // Shows the parsed entries, which can be fewer than the count word in the block says.
    stream->Printf("Number of profiles identifiers: %d\n", static_cast<int>(count_));
    for (int32_t i = 0; i < count_; ++i) {
        stream->WriteString("id: ");
        for (uint8_t byte : entries_[i].id)
            stream->Printf("%02x", static_cast<unsigned>(byte));
        stream->WriteString("\n");
        if (entries_[i].description.IsValid()) {
            stream->WriteString("description: ");
            entries_[i].description->Dump(stream);
        }
        stream->WriteString("\n");
    }
}
