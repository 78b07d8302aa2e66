// The engine-wide file-type table: engine type id, Mac type, Mac creator and extension of every
// kind of file the engine knows. Lookups take the first matching row; a failed lookup yields the
// last row, the unknown type.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"

// A four-character code as a 32-bit value, its first character in the most significant byte.
constexpr uint32_t HLFourCharCode(const char (&code)[5])
{
    return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

constexpr uint32_t kHLWildcardCode = HLFourCharCode("****");

struct HLFileType
{
    int32_t typeId;
    uint32_t macType;
    uint32_t creator;
    const char* extension;
};

constexpr int32_t kHLFileTypeCount = 53;
// Index of the unknown row.
constexpr int32_t kHLFileTypeUnknownRow = kHLFileTypeCount - 1;

// The table itself; rows are addressed by the indices the lookups return.
const HLFileType& HLFileTypeRow(int32_t index);

int32_t HLFileTypeRowById(int32_t typeId);
int32_t HLFileTypeRowByMacType(uint32_t macType);
// Extensions compare ignoring ASCII case; the empty text matches the raw-data row.
int32_t HLFileTypeRowByExtension(const HLString& extension);

int32_t HLFileTypeIdFromMacType(uint32_t macType);
uint32_t HLFileTypeMacTypeFromId(int32_t typeId);
int32_t HLFileTypeIdFromExtension(const HLString& extension);
HLString HLFileTypeExtension(int32_t typeId);
