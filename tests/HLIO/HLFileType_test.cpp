/*
 * Checks the table of file types and the lookups by extension, id and Mac type. Each lookup takes
 * the first row that matches and ends at the unknown row, 52, when there is none, so the order of
 * the rows decides the result.
 */
#include "HLIO/HLFileType.h"

#include <gtest/gtest.h>

TEST(HLFileType, TableHoldsFiftyThreeRowsEndingInTheUnknownRow)
{
    const HLFileType& unknown = HLFileTypeRow(kHLFileTypeUnknownRow);
    EXPECT_EQ(unknown.typeId, 0);
    EXPECT_EQ(unknown.macType, kHLWildcardCode);
    EXPECT_EQ(unknown.creator, kHLWildcardCode);
    EXPECT_EQ(HLFileTypeRow(0).macType, HLFourCharCode("TEXT"));
    EXPECT_EQ(HLFileTypeRow(51).extension, HLString("ttx"));
    // The first character goes into the highest byte: 'P' is 0x50, and the closing space is 0x20.
    EXPECT_EQ(HLFourCharCode("PDF "), 0x50444620u);
}

TEST(HLFileType, LookupsTakeTheFirstMatchingRow)
{
    struct Case
    {
        const char* extension;
        int32_t row;
        int32_t typeId;
    };
    // Case is ignored and the dot must be left out, so ".txt" is unknown. The empty extension is a
    // row of its own, 30, not the unknown one.
    const Case cases[] = {
        {"txt", 0, 1},   {"TI3", 6, 1},  {"icm", 8, 2},    {"JPG", 14, 6},   {"jpeg", 15, 6},
        {"pnm", 22, 20}, {"", 30, 13},   {"DyLib", 38, 19}, {"ttx", 51, 33}, {"foo", 52, 0},
        {".txt", 52, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HLFileTypeRowByExtension(c.extension), c.row) << c.extension;
        EXPECT_EQ(HLFileTypeIdFromExtension(c.extension), c.typeId) << c.extension;
    }
    EXPECT_EQ(HLFileTypeRowById(20), 17);  // jpf, not the later pnm row
    EXPECT_EQ(HLFileTypeRowById(17), 35);  // ppm
    EXPECT_EQ(HLFileTypeRowById(0), kHLFileTypeUnknownRow);
    EXPECT_EQ(HLFileTypeRowByMacType(HLFourCharCode("JFIF")), 16);
    EXPECT_EQ(HLFileTypeIdFromMacType(HLFourCharCode("JFIF")), 6);
    EXPECT_EQ(HLFileTypeIdFromMacType(HLFourCharCode("tEXT")), 0);  // codes compare exactly
    EXPECT_EQ(HLFileTypeIdFromMacType(kHLWildcardCode), 0);
    EXPECT_EQ(HLFileTypeMacTypeFromId(12), HLFourCharCode("PDF "));
    EXPECT_EQ(HLFileTypeMacTypeFromId(99), kHLWildcardCode);
    EXPECT_EQ(HLFileTypeExtension(6), "jpg");
    EXPECT_EQ(HLFileTypeExtension(13), "");
    EXPECT_EQ(HLFileTypeExtension(99), "");
}
