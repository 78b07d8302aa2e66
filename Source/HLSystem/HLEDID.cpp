/*
 * Checks, stores and decodes EDID data, the identification a monitor reports about itself, in a
 * block of fixed size. HLEDIDSetFromBytes admits bytes only after their checksums hold; the
 * getters then read fixed positions or search for tagged descriptors, without checking the sums
 * again. The name and serial number both go through HLEDIDGetDescriptorText, which relies on
 * HLEDIDFindDescriptor for the place of the text.
 */
#include "HLSystem/HLEDID.h"

#include <cstring>

#include "HLCore/HLError.h"

namespace {

constexpr const char* kHLEDIDSource = "Source/HLSystem/HLEDID";
constexpr int32_t kDescriptorSize = 18;
constexpr int32_t kDescriptorTextSize = 13;
// A descriptor of 18 bytes starting here ends at byte 256; its 5 leading bytes and 13 text bytes
// make up the 18.
constexpr int32_t kLastDescriptorStart = 238;
constexpr int32_t kNameFallbackOffset = 108;

}  // namespace

void HLEDIDClear(HLEDIDBlock& block)
{
    std::memset(block, 0, kHLEDIDSize);
}

void HLEDIDCopy(HLEDIDBlock& destination, const HLEDIDBlock& source)
{
    std::memmove(destination, source, kHLEDIDSize);
}

bool HLEDIDHasValidChecksum(const HLEDIDBlock& block, int32_t offset)
{
    if (offset < 0 || offset > kHLEDIDSize - kHLEDIDBaseSize)
        return false;
    // The sum wraps at 256, so bytes adding up to 0x300 pass and 0x301 fails.
    uint8_t sum = 0;
    for (int32_t i = 0; i < kHLEDIDBaseSize; ++i)
        sum = static_cast<uint8_t>(sum + block[offset + i]);
    return sum == 0;
}

void HLEDIDSetFromBytes(HLEDIDBlock& block, const uint8_t* bytes, int32_t count)
{
    HLString detail;
    if (!bytes || count < kHLEDIDBaseSize || count % kHLEDIDBaseSize != 0) {
        detail.Format("EDID of %d bytes is not a whole number of 128-byte blocks", count);
        HLRaise(FormatErr, detail.GetCString(), kHLEDIDSource, 110);
    }
    // The bytes are checked in a local copy, so the caller's block is unchanged when an error is
    // raised. A shorter input leaves the rest zero, and bytes beyond the block's size are dropped.
    HLEDIDBlock checked = {};
    std::memcpy(checked, bytes, count < kHLEDIDSize ? count : kHLEDIDSize);
    for (int32_t offset = 0; offset < kHLEDIDSize && offset < count; offset += kHLEDIDBaseSize) {
        if (!HLEDIDHasValidChecksum(checked, offset)) {
            detail.Format("EDID block %d has a wrong checksum", offset / kHLEDIDBaseSize);
            HLRaise(FormatErr, detail.GetCString(), kHLEDIDSource, 120);
        }
    }
    HLEDIDCopy(block, checked);
}

void HLEDIDToText(HLString& text, const HLEDIDBlock& block)
{
    text = HLHexDump(block, kHLEDIDSize);
}

bool HLEDIDHasValidHeader(const HLEDIDBlock& block)
{
    if (block[0] != 0x00 || block[7] != 0x00)
        return false;
    for (int32_t i = 1; i <= 6; ++i) {
        if (block[i] != 0xFF)
            return false;
    }
    return true;
}

uint16_t HLEDIDGetVendorWord(const HLEDIDBlock& block)
{
    return static_cast<uint16_t>(block[9] << 8 | block[8]);
}

uint16_t HLEDIDGetProductCode(const HLEDIDBlock& block)
{
    return static_cast<uint16_t>(block[11] << 8 | block[10]);
}

uint32_t HLEDIDGetVendorProduct(const HLEDIDBlock& block)
{
    // Equals the vendor word in the upper half and the product code in the lower. Widening before
    // the shift keeps a byte of 0x80 or more from overflowing a signed int.
    return static_cast<uint32_t>(block[9]) << 24 | static_cast<uint32_t>(block[8]) << 16 |
           static_cast<uint32_t>(block[11]) << 8 | block[10];
}

int32_t HLEDIDIsDigital(const HLEDIDBlock& block)
{
    return block[20] >> 7;
}

// Only the base block counts: two blocks that differ just in their extension are equal.
bool HLEDIDEqual(const HLEDIDBlock& a, const HLEDIDBlock& b)
{
    return std::memcmp(a, b, kHLEDIDBaseSize) == 0;
}

// Returns the offset of the text, 5 past the match, or -1: a descriptor at 72 gives 77. A start
// before the first searched byte, such as -1, means from the beginning, and an earlier result
// passed as start continues behind that match.
int32_t HLEDIDFindDescriptor(uint8_t tag, const HLEDIDBlock& block, int32_t start)
{
    int32_t p = HLEDIDHasValidHeader(block) ? 8 : 0;
    if (start >= p)
        p = start;
    if (p + kDescriptorSize > kHLEDIDSize)
        return -1;
    const uint8_t pattern[5] = {0x00, 0x00, 0x00, tag, 0x00};
    // One byte on after a failed match: a descriptor may begin inside a run of zeros, as the
    // name behind a dummy descriptor's zero padding does.
    for (; p <= kLastDescriptorStart; ++p) {
        if (std::memcmp(block + p, pattern, sizeof pattern) == 0)
            return p + 5;
    }
    return -1;
}

void HLEDIDGetDescriptorText(HLString& text, uint8_t tag, const HLEDIDBlock& block)
{
    text = HLString();
    int32_t offset = HLEDIDFindDescriptor(tag, block, -1);
    // A missing name is taken from the second text descriptor: the inner call finds the first, the
    // outer searches on from there. With no text descriptor the inner -1 restarts the search,
    // which fails again.
    if (offset < 0 && tag == kHLEDIDTagMonitorName)
        offset = HLEDIDFindDescriptor(kHLEDIDTagText, block, HLEDIDFindDescriptor(kHLEDIDTagText, block, -1));
    if (offset < 0) {
        if (tag != kHLEDIDTagMonitorName)
            return;
        offset = kNameFallbackOffset;
    }
    int32_t n = 0;
    // The text ends at a line feed, after 13 bytes or at the block's end, whichever comes first.
    while (n < kDescriptorTextSize && offset + n < kHLEDIDSize && block[offset + n] != 0x0A)
        ++n;
    text = HLString(reinterpret_cast<const char*>(block + offset), n).FromMacRoman();
}

void HLEDIDGetMonitorName(HLString& text, const HLEDIDBlock& block)
{
    HLEDIDGetDescriptorText(text, kHLEDIDTagMonitorName, block);
}

void HLEDIDGetSerialNumber(HLString& text, const HLEDIDBlock& block)
{
    HLEDIDGetDescriptorText(text, kHLEDIDTagSerialNumber, block);
    // A missing serial descriptor leaves the text empty, which selects the binary number below.
    if (!text.IsEmpty())
        return;
    // The lowest byte comes first: 01 02 00 00 gives "513".
    const uint32_t serial = static_cast<uint32_t>(block[12]) | static_cast<uint32_t>(block[13]) << 8 |
                            static_cast<uint32_t>(block[14]) << 16 | static_cast<uint32_t>(block[15]) << 24;
    text.Format("%lu", static_cast<unsigned long>(serial));
    text = text.FromMacRoman();
}
