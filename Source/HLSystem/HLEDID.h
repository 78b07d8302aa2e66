// A monitor's EDID (VESA E-EDID version 1) as the engine keeps it: the base block and one
// extension block, 256 bytes, and the helpers that check and read it.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"

constexpr int32_t kHLEDIDBaseSize = 128;
constexpr int32_t kHLEDIDSize = 256;
// Taking the block by reference to its array makes every helper's reads stay inside it.
using HLEDIDBlock = uint8_t[kHLEDIDSize];

constexpr uint8_t kHLEDIDTagSerialNumber = 0xFF;
constexpr uint8_t kHLEDIDTagText = 0xFE;
constexpr uint8_t kHLEDIDTagMonitorName = 0xFC;

void HLEDIDClear(HLEDIDBlock& block);
void HLEDIDCopy(HLEDIDBlock& destination, const HLEDIDBlock& source);
// Fills the block from EDID bytes of an outside source: count must be a whole number of
// 128-byte blocks, and every block that fits into the 256 bytes must have a zero checksum; a
// block of more than 256 bytes keeps its first two blocks. Anything else raises FormatErr
// with the reason and leaves the block unchanged. Bytes not supplied stay 0.
void HLEDIDSetFromBytes(HLEDIDBlock& block, const uint8_t* bytes, int32_t count);
// The 128-byte block at the offset sums to 0 modulo 256.
bool HLEDIDHasValidChecksum(const HLEDIDBlock& block, int32_t offset = 0);
// The hexadecimal dump of the 256 bytes, for the debug log.
void HLEDIDToText(HLString& text, const HLEDIDBlock& block);

bool HLEDIDHasValidHeader(const HLEDIDBlock& block);
uint16_t HLEDIDGetVendorWord(const HLEDIDBlock& block);
uint16_t HLEDIDGetProductCode(const HLEDIDBlock& block);
// The bytes 9, 8, 11 and 10, from the most significant byte down.
uint32_t HLEDIDGetVendorProduct(const HLEDIDBlock& block);
int32_t HLEDIDIsDigital(const HLEDIDBlock& block);
// Two monitors are the same when their base blocks are.
bool HLEDIDEqual(const HLEDIDBlock& a, const HLEDIDBlock& b);

// Offset of the text of the display descriptor with the tag, searched from start (a start
// before the first position, -1 for example, searches from the beginning; a previous result
// continues behind that descriptor), or -1.
int32_t HLEDIDFindDescriptor(uint8_t tag, const HLEDIDBlock& block, int32_t start);
// The descriptor's text, Mac OS Roman mapped to Latin-1; a missing monitor name falls back on
// the second unspecified-text descriptor and then on the bytes at offset 108.
void HLEDIDGetDescriptorText(HLString& text, uint8_t tag, const HLEDIDBlock& block);
void HLEDIDGetMonitorName(HLString& text, const HLEDIDBlock& block);
// The serial-number descriptor's text, else the decimal serial-number field.
void HLEDIDGetSerialNumber(HLString& text, const HLEDIDBlock& block);
