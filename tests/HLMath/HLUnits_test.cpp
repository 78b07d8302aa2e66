/*
 * Checks unit conversion by numeric code, the errors it raises, and the lookups between codes,
 * names and symbols, against expected values.
 */
#include <gtest/gtest.h>

#include "HLMath/HLMathTools.h"
#include "HLTestSupport.h"

TEST(HLUnits, Conversions)
{
    // Flag 1 rounds the result, halves away from zero: -2.5 becomes -3. Converting 103 to itself
    // leaves 2.5 alone even with the flag. Between 401 and 402 an offset joins the factor: 100 *
    // 1.8 + 32 = 212.
    struct Case
    {
        double x;
        int32_t from, to;
        uint32_t flags;
        double expected;
    } cases[] = {
        {72, 109, 108, 0, 1},          {1, 108, 103, 0, 25.4},     {1, 105, 104, 0, 1.609347218694},
        {100, 401, 402, 0, 212},       {212, 402, 401, 0, 100},    {0, 401, 403, 0, 273.15},
        {-40, 402, 401, 0, -40},       {2.5, 103, 103, 1, 2.5},    {-2500, 501, 503, 0, -2.5},
        {-2500, 501, 503, 1, -3},      {1, 306, 304, 0, 43560},    {1, 602, 601, 0, 57.29577951308232},
        {273.15, 403, 402, 0, 32},     {1, 203, 204, 0, 128},      {1, 506, 505, 0, 12.5},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ConvertUnit(c.x, c.from, c.to, c.flags), c.expected, 1e-9) << c.from << "->" << c.to;
}

TEST(HLUnits, UnknownAndMixedUnitsRaise)
{
    // The line number tells the causes apart: a source of 100 or 150 gives 3289, a target of 111
    // gives 3332, and the pair 101 and 201 gives 3247.
    struct Case
    {
        int32_t from, to, line;
    } cases[] = {{101, 201, 3247}, {100, 101, 3289}, {101, 111, 3332}, {150, 101, 3289}};
    for (const auto& c : cases) {
        try {
            ConvertUnit(1, c.from, c.to, 0);
            ADD_FAILURE() << c.from << "->" << c.to;
        } catch (const HLError& e) {
            EXPECT_EQ(e.GetCode(), ArgErr);
            EXPECT_STREQ(e.GetFile(), "MathTools");
            EXPECT_EQ(e.GetLine(), c.line);
        }
    }
}

TEST(HLUnits, NamesAndSymbols)
{
    EXPECT_EQ(UnitFromName("Inch"), 108);
    // Names are case-sensitive, and 0 means no such unit.
    EXPECT_EQ(UnitFromName("inch"), 0);
    EXPECT_EQ(UnitFromName("Length"), 0);
    EXPECT_EQ(UnitFromName("Radian"), 602);
    EXPECT_EQ(UnitFromName("Acre"), 306);
    EXPECT_EQ(UnitSymbol(110), "");
    EXPECT_EQ(UnitSymbol(100), "");
    EXPECT_EQ(UnitSymbol(204), "fl oz");
    EXPECT_EQ(UnitName(700), "");
    EXPECT_EQ(UnitName(501), "Gramm");
}
