/*
 * Pins which class flags a colour gets, such as primary, gray or border, for device and CIE colour
 * types. Single colours are checked against a table, and the functions that count classes or
 * classify whole matrices are then checked against the single-colour function column by column.
 * That makes the table the base on which the other tests rest.
 */
#include "HLColor/HLPatchClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"

namespace {

HLVector PatchClassesTestColor(HLColorType type, std::initializer_list<double> values)
{
    // The dimension comes from the number of values and not from the type, so the caller has to
    // supply as many values as the type has channels.
    HLVector v(static_cast<int32_t>(values.size()), type);
    int32_t i = 0;
    for (double x : values)
        v[i++] = x;
    return v;
}

// The names of the set bits, for readable failures.
std::string Names(int32_t flags)
{
    std::string s;
    // Stops at kPatchBlack. A flag above that bit would not be named, and since the table test
    // compares names, a difference there would go unnoticed.
    for (int32_t bit = 1; bit <= kPatchBlack; bit <<= 1)
        if (flags & bit)
            s += std::string(s.empty() ? "" : " ") + HLGetPatchClassName(bit);
    return s;
}

}  // namespace

TEST(HLPatchClasses, DeviceColours)
{
    using namespace HLColorTypes;
    // The ink cases separate classes that lie close together: 40 C with 60 Y is a secondary, 40 C
    // with 60 K a duplex, and two chromatic inks with K a triplex. Solid K alone is gray and a
    // primary, but any K rules out kPatchCMYonly. For Lab the tolerance decides: a* and b* of 0.2
    // are gray within 0.5. LCh with chroma 0 is gray whatever its hue, and a colour without
    // channels has no class.
    struct Case {
        HLVector color;
        double tolerance;
        int32_t flags;
    } cases[] = {
        {PatchClassesTestColor(kCMYK, {0, 0, 0, 100}), 1e-8,
         kPatchPrimary | kPatchFullPrimary | kPatchBlack | kPatchVertice | kPatchBorder | kPatchEdge |
             kPatchChromaEdge | kPatchCMYKonly | kPatchGray},
        {PatchClassesTestColor(kCMYK, {100, 100, 100, 100}), 1e-8, kPatchVertice | kPatchBorder | kPatchEdge | kPatchCMYKonly},
        {PatchClassesTestColor(kCMYK, {0, 0, 0, 0}), 1e-8,
         kPatchWhite | kPatchVertice | kPatchBorder | kPatchEdge | kPatchCMYonly | kPatchCMYKonly | kPatchGray},
        {PatchClassesTestColor(kCMYK, {100, 0, 0, 0}), 1e-8,
         kPatchPrimary | kPatchCMYPrimary | kPatchFullPrimary | kPatchVertice | kPatchBorder | kPatchEdge |
             kPatchChromaEdge | kPatchCMYonly | kPatchCMYKonly},
        {PatchClassesTestColor(kCMYK, {40, 0, 60, 0}), 1e-8, kPatchSecondary | kPatchBorder | kPatchCMYonly | kPatchCMYKonly},
        {PatchClassesTestColor(kCMYK, {40, 0, 0, 60}), 1e-8, kPatchDuplex | kPatchBorder | kPatchCMYKonly},
        {PatchClassesTestColor(kCMYK, {40, 20, 0, 60}), 1e-8, kPatchTriplex | kPatchBorder | kPatchCMYKonly},
        {PatchClassesTestColor(kCMY, {100, 100, 100}), 1e-8,
         kPatchBlack | kPatchGray | kPatchVertice | kPatchBorder | kPatchEdge | kPatchCMYonly},
        {PatchClassesTestColor(kRGB, {0, 0, 0}), 1e-8,
         kPatchBlack | kPatchVertice | kPatchBorder | kPatchEdge | kPatchGray | kPatchCMYonly | kPatchCMYKonly},
        {PatchClassesTestColor(kRGB, {255, 0, 0}), 1e-8,
         kPatchPrimary | kPatchCMYPrimary | kPatchFullPrimary | kPatchChromaEdge | kPatchVertice | kPatchBorder |
             kPatchEdge | kPatchCMYonly | kPatchCMYKonly},
        {PatchClassesTestColor(kGray, {37}), 1e-8, kPatchGray | kPatchPrimary | kPatchCMYPrimary | kPatchEdge},
        {PatchClassesTestColor(kLab, {100, 0, 0}), 0.5, kPatchBorder | kPatchGray | kPatchWhite | kPatchVertice},
        {PatchClassesTestColor(kLab, {50, 0.2, 0.2}), 0.5, kPatchGray},
        {PatchClassesTestColor(kLab, {0, 0, 0}), 1e-8, kPatchBorder | kPatchGray | kPatchBlack | kPatchVertice},
        {PatchClassesTestColor(kLCh, {50, 0, 200}), 1e-8, kPatchGray | kPatchBorder},
        {PatchClassesTestColor(kLab, {50, 10, 0}), 1e-8, 0},
        {HLVector(0, kCMYK), 1e-8, 0},
    };
    // Comparing the names rather than the numbers makes a failure list the classes that differ.
    for (const Case& c : cases)
        EXPECT_EQ(Names(HLGetPatchClasses(c.color, c.tolerance)), Names(c.flags)) << c.color.ToString().GetCString();
}

TEST(HLPatchClasses, NamesAndCounting)
{
    EXPECT_STREQ(HLGetPatchClassName(kPatchVertice), "Vertice");
    EXPECT_STREQ(HLGetPatchClassName(kPatchCMYKonly), "CMYKonly");
    EXPECT_STREQ(HLGetPatchClassName(kPatchBlack), "Black");
    // A name belongs to exactly one bit, so a combination and 0 both give the fallback text.
    EXPECT_STREQ(HLGetPatchClassName(kPatchVertice | kPatchGray), "Unknown");
    EXPECT_STREQ(HLGetPatchClassName(0), "Unknown");

    HLMatrix lab(3, 4, HLColorTypes::kLab);
    // Columns 0, 2 and 3 are gray, the last because -1e-9 lies within the tolerance of 1e-8. Only
    // column 2 is white or black, as L* 20 is neither.
    const double values[4][3] = {{50, 0, 0}, {50, 10, 0}, {100, 0, 0}, {20, 0, -1e-9}};
    for (int32_t c = 0; c < 4; ++c)
        for (int32_t r = 0; r < 3; ++r)
            lab.GetRef(r, c) = values[c][r];
    EXPECT_EQ(HLCountPatchClasses(lab, kPatchGray, 1e-8), 3);
    // A mask of several bits counts a column that has any of them, and counts it once.
    EXPECT_EQ(HLCountPatchClasses(lab, kPatchWhite | kPatchBlack, 1e-8), 1);
    EXPECT_EQ(HLCountPatchClasses(HLMatrix(), kPatchGray, 1e-8), 0);

    // Device columns count as the classes of each column taken alone.
    const double cmyk[5][4] = {{100, 0, 0, 0}, {0, 100, 100, 0}, {0, 0, 0, 100}, {30, 30, 30, 0}, {100, 100, 100, 100}};
    HLMatrix device(4, 5, HLColorTypes::kCMYK);
    for (int32_t c = 0; c < 5; ++c)
        for (int32_t r = 0; r < 4; ++r)
            device.GetRef(r, c) = cmyk[c][r];
    for (int32_t mask : {kPatchPrimary, kPatchSecondary, kPatchVertice, kPatchGray, kPatchBorder}) {
        int32_t alone = 0;
        // The expected count is built from the single-colour function, adding at most 1 for each
        // column.
        for (int32_t c = 0; c < 5; ++c)
            alone += (HLGetPatchClasses(device.GetCol(c), 1e-8) & mask) ? 1 : 0;
        EXPECT_EQ(HLCountPatchClasses(device, mask, 1e-8), alone) << HLGetPatchClassName(mask);
    }
    // The primaries are column 0 (solid C) and column 2 (solid K).
    EXPECT_EQ(HLCountPatchClasses(device, kPatchPrimary, 1e-8), 2);
}

// The classes of every column of a matrix at once (as the training passes take them, on the
// workers by blocks of columns) are those of each column alone: device grids of several blocks,
// a device type taller than the columns gathered on the stack, and CIE colours.
TEST(HLPatchClasses, ColumnClassesOfAWholeMatrixAreThoseOfEachColumnAlone)
{
    // The cycles of different length mix the classes over the width. Every 15th column has a* and
    // b* both 0: column 0 is black, and column 120 has L* 100 and is white.
    HLMatrix lab(3, 700, HLColorTypes::kLab);
    for (int32_t c = 0; c < 700; ++c) {
        lab.GetRef(0, c) = (c % 11) * 10.0;
        lab.GetRef(1, c) = c % 3 == 0 ? 0.0 : (c % 7) - 3.0;
        lab.GetRef(2, c) = c % 5 == 0 ? 0.0 : (c % 13) - 6.0;
    }
    // Eighteen rows: each column has one channel at 100, except that every fourth has all of them
    // at 100.
    HLMatrix tall(18, 300, HLColorTypes::kNone);
    for (int32_t c = 0; c < 300; ++c)
        for (int32_t r = 0; r < 18; ++r)
            tall.GetRef(r, c) = (r == c % 18 || c % 4 == 0) ? 100.0 : 0.0;
    // The two grids have 7^4 = 2401 and 9^3 = 729 columns; the other two matrices have 700 and
    // 300.
    for (const HLMatrix& data : {HLGenerateGridChart(HLColorTypes::kCMYK, 7), HLGenerateGridChart(HLColorTypes::kCMY, 9),
                                 lab, tall}) {
        const std::vector<int32_t> classes = HLGetColumnPatchClasses(data, 1e-6);
        ASSERT_EQ(static_cast<int32_t>(classes.size()), data.GetWidth());
        // Mismatches are summed up, so a wrong block gives one failure with a count instead of one
        // for each column.
        int32_t wrong = 0;
        for (int32_t c = 0; c < data.GetWidth(); ++c)
            wrong += classes[static_cast<size_t>(c)] != HLGetPatchClasses(data.GetCol(c), 1e-6);
        EXPECT_EQ(wrong, 0) << data.GetWidth() << " columns of " << data.GetHeight() << " channels";
    }
    // A matrix without columns gives an empty result.
    EXPECT_TRUE(HLGetColumnPatchClasses(HLMatrix(), 1e-6).empty());
}
