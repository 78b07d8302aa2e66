/*
 * Checks the numbered colour difference methods: the component vector they produce, the distance
 * reduced from it, their names and their error cases. Expected values come from published test
 * pairs, from Little CMS or from arithmetic written out in the test. A method has a working colour
 * type, and Difference and Distance convert their inputs to it before computing. Differences are
 * first colour minus second, so signs and, for CMC, even the size depend on the argument order.
 * One test uses the global allocation counters.
 */
#include "HLColor/HLColorDifference.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>

#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMath/HLAllocationCount.h"
#include "HLCore/HLRandom.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLTestSupport.h"

namespace {

namespace T = HLColorTypes;

HLVector Lab(double l, double a, double b)
{
    return HLVector(3, T::kLab, l, a, b);
}

HLVector Lcs(double l, double c, double s)
{
    return HLVector(3, T::kLcs, l, c, s);
}

// Returns the component vector, whose length depends on the method: one entry for a lightness
// difference, three for a Lab split.
HLVector Diff(int32_t method, const HLVector& a, const HLVector& b)
{
    HLVector out;
    return HLColorDifference(method).Difference(out, a, b);
}

// A failed ASSERT leaves this helper at once, so the loop does not index past a vector that is too
// short. The calling test carries on.
void ExpectValues(const HLVector& v, std::initializer_list<double> values, double tolerance)
{
    ASSERT_EQ(v.GetDim(), static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (double x : values) {
        EXPECT_NEAR(v.Get(i), x, tolerance) << "index " << i;
        ++i;
    }
}

// Two Lab colours and their published CIEDE2000 distance.
struct SharmaPair
{
    double lab1[3];
    double lab2[3];
    double de00;
};

// Sharma, Wu and Dalal (2005), the CIEDE2000 test data.
const SharmaPair kSharma[] = {
    {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
    {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
    {{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
    {{50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -1.1848, -84.8006}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -0.9009, -85.5211}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
    {{50.0000, -1.0000, 2.0000}, {50.0000, 0.0000, 0.0000}, 2.3669},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0010}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0012}, 7.2195},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0010, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
    {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
    {{50.0000, 2.5000, 0.0000}, {61.0000, -5.0000, 29.0000}, 22.8977},
    {{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
    {{50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2972, 0.0000}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 1.8634, 0.5757}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2592, 0.3350}, 1.0000},
    {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
    {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
    {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
    {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
    {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
    {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
    {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
    {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
    {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
};

cmsCIELab ToCms(const HLVector& v)
{
    return cmsCIELab{v.Get(0), v.Get(1), v.Get(2)};
}

}  // namespace

TEST(HLColorDifference, CIEDE2000MatchesThePublishedTestDataInBothOrders)
{
    // The published distances have four decimals, so rounding alone can account for 0.00005; the
    // tolerance is a hair wider.
    const HLColorDifference de00(kDeltaE2000);
    for (const SharmaPair& p : kSharma) {
        const HLVector a = Lab(p.lab1[0], p.lab1[1], p.lab1[2]);
        const HLVector b = Lab(p.lab2[0], p.lab2[1], p.lab2[2]);
        EXPECT_NEAR(de00.Distance(a, b), p.de00, 5.01e-5) << p.de00;
        // The formula is symmetric, so both orders must agree to rounding noise and not merely to
        // the table's precision.
        EXPECT_NEAR(de00.Distance(b, a), de00.Distance(a, b), 1e-12);
    }
    // The vector's signs are first minus second.
    const HLVector v = Diff(kDeltaE2000, Lab(60, 0, 0), Lab(50, 0, 0));
    EXPECT_GT(v.Get(0), 0);
    // Both colours are grey, which must give a chroma term of exactly zero.
    EXPECT_EQ(v.Get(1), 0);
}

TEST(HLColorDifference, LabMethodsAgreeWithLittleCMSOnRandomPairs)
{
    // A fixed seed repeats the same 500 pairs on each run, so a failure can be reproduced.
    HLRandom random(4711);
    for (int i = 0; i < 500; ++i) {
        const HLVector a = Lab(random.UniformRange(5, 95), random.UniformRange(-90, 90), random.UniformRange(-90, 90));
        const HLVector b = Lab(random.UniformRange(5, 95), random.UniformRange(-90, 90), random.UniformRange(-90, 90));
        const cmsCIELab ca = ToCms(a);
        const cmsCIELab cb = ToCms(b);
        EXPECT_NEAR(HLColorDifference(kDeltaE76).Distance(a, b), cmsDeltaE(&ca, &cb), 1e-9);
        // The three ones are the weights for lightness, chroma and hue, which leave the formula
        // unscaled.
        EXPECT_NEAR(HLColorDifference(kDeltaE2000).Distance(a, b), cmsCIE2000DeltaE(&ca, &cb, 1, 1, 1), 1e-9);
        // The reference is the first colour in both.
        EXPECT_NEAR(HLColorDifference(kDeltaCMC11).Distance(a, b), cmsCMCdeltaE(&ca, &cb, 1, 1), 1e-9);
        // The last two arguments are the lightness and chroma weights, here 2:1 against 1:1 above.
        EXPECT_NEAR(HLColorDifference(kDeltaCMC21).Distance(a, b), cmsCMCdeltaE(&ca, &cb, 2, 1), 1e-9);
    }
}

TEST(HLColorDifference, CIE94UsesTheGeometricMeanChromaAndCMCTheFirstColour)
{
    // Equal chromas 50: only hue, sqrt(200) / (1 + 0.015 * 50).
    ExpectValues(Diff(kDeltaE94, Lab(50, 30, 40), Lab(50, 40, 30)), {0, 0, std::sqrt(200.0) / 1.75}, 1e-12);
    // Chromas 40 and 30: reference chroma sqrt(1200), hue difference sqrt(2400).
    const double c = std::sqrt(1200.0);
    // The chroma plane distance squared is 40 * 40 + 30 * 30 = 2500. Taking off the squared chroma
    // difference of 100 leaves 2400 for hue. The lightness term of 10 is not weighted.
    ExpectValues(Diff(kDeltaE94, Lab(60, 0, 40), Lab(50, 30, 0)),
                 {10, 10 / (1 + 0.045 * c), std::sqrt(2400.0) / (1 + 0.015 * c)}, 1e-12);

    const HLVector a = Lab(60, 0, 40);
    const HLVector b = Lab(50, 30, 0);
    // Their weights treat both colours alike, so swapping them must not change the distance.
    for (int32_t m : {kDeltaE94, kDeltaE2000}) {
        const HLColorDifference d(m);
        EXPECT_NEAR(d.Distance(a, b), d.Distance(b, a), 1e-12) << m;
    }
    // CMC takes its weights from the first colour, so a swap has to show up clearly.
    for (int32_t m : {kDeltaCMC11, kDeltaCMC21})
        EXPECT_GT(std::fabs(HLColorDifference(m).Distance(a, b) - HLColorDifference(m).Distance(b, a)), 0.1) << m;
    // Below L 16 the lightness weight is the constant 0.511.
    EXPECT_NEAR(Diff(kDeltaCMC11, Lab(10, 0, 0), Lab(9, 0, 0)).Get(0), 1 / 0.511, 1e-12);
}

TEST(HLColorDifference, LabSplitsAndComponentMethods)
{
    // Hue of the first colour 53.13 degrees, of the second 90: the hue term is negative.
    ExpectValues(Diff(kDeltaLCh, Lab(50, 3, 4), Lab(40, 0, 5)), {10, 0, -std::sqrt(10.0)}, 1e-12);
    // The chromas are 5 and 2, and a method without a hue term returns two components.
    ExpectValues(Diff(kDeltaLC, Lab(50, 3, 4), Lab(40, 0, 2)), {10, 3}, 1e-12);
    // The hues are swapped against the first case, 90 degrees now coming first, so the hue term
    // turns positive.
    ExpectValues(Diff(kDeltaLh, Lab(50, 0, 5), Lab(40, 3, 4)), {10, std::sqrt(10.0)}, 1e-12);
    ExpectValues(Diff(kDeltaL, Lab(50, 3, 4), Lab(40, 0, 2)), {10}, 1e-12);
    ExpectValues(Diff(kDeltaC, Lab(50, 3, 4), Lab(40, 0, 2)), {3}, 1e-12);
    // The plane distance between (3, 4) and (0, 5) is sqrt(9 + 1). As both chromas are 5, all of
    // it is hue.
    ExpectValues(Diff(kDeltaH, Lab(50, 3, 4), Lab(40, 0, 5)), {-std::sqrt(10.0)}, 1e-12);
    ExpectValues(Diff(kDeltaab, Lab(50, 3, 4), Lab(40, 1, 7)), {2, -3}, 1e-12);
    ExpectValues(Diff(kDeltaE76, Lab(50, 3, 4), Lab(40, 1, 7)), {10, 2, -3}, 1e-12);
    ExpectValues(Diff(kDeltaXYZ, XYZ(10, 20, 30), XYZ(1, 2, 3)), {9, 18, 27}, 1e-12);
    // The weights show in the numbers: 2 on a* becomes 3, a factor of 1.5, and -4 on b* becomes
    // -10, a factor of 2.5.
    ExpectValues(Diff(kDeltaLabWeighted, Lab(50, 2, -4), Lab(50, 0, 0)), {0, 3, -10}, 1e-12);
    // ||(1, 0, -2)|| + 1 - (-2).
    ExpectValues(Diff(kDeltaSort, XYZ(10, 20, 30), XYZ(9, 20, 32)), {std::sqrt(5.0) + 3}, 1e-12);
}

TEST(HLColorDifference, XYZBasedMethodsRestOnCIELightness)
{
    const HLVector white = HLMakeD50White();
    const HLVector half = white * 0.5;
    // From the CIE formula: 116 * cbrt(0.5) - 16. It applies to all three components, because half
    // scales X, Y and Z alike.
    const double l50 = 76.06926101415557;  // L* of Y = 50
    // Every component value of the white is 100, of half the white L*(50).
    ExpectValues(Diff(kDeltaISO20654, white, half), {100 - l50, 100 - l50, 100 - l50}, 1e-9);
    // Kuehni's change of X is linear, so the modified white stays the white and half of it grey.
    ExpectValues(Diff(kDeltaE94Kuehni, white, half), {100 - l50, 0, 0}, 1e-9);

    // DIN99 and DIN99d both map L 100 to 100 and keep greys grey.
    ExpectValues(HLLabToDIN99(Lab(100, 0, 0)), {105.51 * std::log(2.58), 0, 0}, 1e-12);
    // The rounded constants of the DIN99 formula give about 100.001, hence the wider tolerance.
    EXPECT_NEAR(HLLabToDIN99(Lab(100, 0, 0)).Get(0), 100, 0.01);
    ExpectValues(HLXYZToDIN99d(white, white), {100, 0, 0}, 1e-9);
    // A negative L* comes back as it is; the logarithm would have made about -1.68 of it.
    EXPECT_EQ(HLLabToDIN99(Lab(-1, 0, 0)).Get(0), -1);
    // DIN99 compresses chroma logarithmically: 20 units of b* become ln(1 + 0.045 G) / 0.045.
    const HLVector d = HLLabToDIN99(Lab(50, 0, 20));
    // DIN99 turns the a*b* plane by 16 degrees and scales the second axis by 0.7. For b* = 20 that
    // gives e = 5.51 and f = 13.46, so G is 14.54 and the compressed chroma about 11.19.
    const double e = 20 * std::sin(16 * M_PI / 180);
    const double f = 0.7 * 20 * std::cos(16 * M_PI / 180);
    EXPECT_NEAR(std::hypot(d.Get(1), d.Get(2)), std::log(1 + 0.045 * std::hypot(e, f)) / 0.045, 1e-12);
    // With a tolerance of zero, equal colours must give exactly zero.
    EXPECT_NEAR(HLColorDifference(kDeltaEDIN99).Distance(Lab(50, 0, 20), Lab(50, 0, 20)), 0, 0);
    EXPECT_GT(HLColorDifference(kDeltaEDIN99d).Distance(white, half), 0);
}

TEST(HLColorDifference, LcsSplitDividesTheChromaPlaneDistance)
{
    const HLColorDifference lcsh(kDeltaLcsh);
    // Against an achromatic colour the whole chroma plane distance is chroma.
    ExpectValues(Diff(kDeltaLcsh, Lcs(50, 0, 0), Lcs(40, 30, 40)), {10, -50, 0}, 1e-12);
    // With the achromatic colour second, the chroma term is positive.
    ExpectValues(Diff(kDeltaTest, Lcs(50, 30, 40), Lcs(40, 0, 0)), {10, 50, 0}, 1e-12);
    // Chromas 5 and 10 at right angles: the terms keep the plane distance.
    const HLVector v = Diff(kDeltaLcsh, Lcs(50, 5, 0), Lcs(50, 0, 10));
    // The split into chroma and hue may divide the distance differently from the Lab methods, but
    // the squares must still add up to 25 + 100.
    EXPECT_NEAR(std::hypot(v.Get(1), v.Get(2)), std::sqrt(125.0), 1e-12);
    EXPECT_LT(v.Get(1), 0);
    // At right angles the hue term must outweigh the chroma term.
    EXPECT_GT(std::fabs(v.Get(2)), std::fabs(v.Get(1)));

    // The Lcs-based methods are symmetric; 21 and 22 are the same.
    const HLVector a = Lcs(62, 35, -12);
    const HLVector b = Lcs(48, 20, 25);
    // Plain numbers are used because the codes themselves are part of what is checked.
    for (int32_t m : {19, 20, 21, 22, 23, 24, 30}) {
        const HLColorDifference d(m);
        EXPECT_NEAR(d.Distance(a, b), d.Distance(b, a), 1e-12) << m;
        EXPECT_GT(d.Distance(a, b), 0) << m;
    }
    EXPECT_EQ(Diff(21, a, b), Diff(22, a, b));
    // Codes 21 and 23 must differ, which shows that the equality above is not just a property of
    // this pair.
    EXPECT_NE(Diff(21, a, b), Diff(23, a, b));
    // Equal chromas (c and s are weighted differently): the lightness term is the plain difference.
    const HLVector oog = Diff(kDeltaOOGv1, Lcs(40, 30, 0), Lcs(50, -30, 0));
    // Both colours have chroma 30 in opposite directions, so the chroma term vanishes and
    // lightness stays 40 - 50.
    EXPECT_NEAR(oog.Get(0), -10, 1e-12);
    EXPECT_NEAR(oog.Get(1), 0, 1e-12);
}

TEST(HLColorDifference, DensityMethodComparesReflectanceFactors)
{
    const HLVector d1(4, T::kDENS, 1.0, 0.5, 0.3, 1.2);
    const HLVector d2(4, T::kDENS, 1.1, 0.5, 0.3, 1.2);
    const HLColorDifference density(kDeltaDensity);
    // A density D stands for a reflectance of 10 to the power -D. Densities 1.0 and 1.1 become 0.1
    // and about 0.0794, so the distance is about 0.0206. The other three channels are equal and
    // add nothing.
    EXPECT_NEAR(density.Distance(d1, d2), std::pow(10, -1.0) - std::pow(10, -1.1), 1e-15);
    EXPECT_NEAR(density.Distance(d2, d1), std::pow(10, -1.0) - std::pow(10, -1.1), 1e-15);
    // For densities the vector is reduced to its largest absolute component, here 0.3. Other
    // methods, such as DeltaE76 below, take the Euclidean length, so (3, -4) gives 5.
    EXPECT_DOUBLE_EQ(density.Reduce(HLVector(3, 0, 0.1, -0.3, 0.2)), 0.3);
    EXPECT_DOUBLE_EQ(HLColorDifference(kDeltaE76).Reduce(HLVector(2, 0, 3, -4)), 5.0);
}

TEST(HLColorDifference, NamesParseAndPrint)
{
    struct Case
    {
        const char* text;
        int32_t method;
    };
    // Names are matched with their case, so auto and de00 fail. Text that starts with a number is
    // read as a code: leading blanks and a plus sign are allowed and trailing letters are ignored.
    // The numbers 0, 34 and -3 are refused, although the name Auto does give 0.
    const Case cases[] = {
        {"dE00", 8}, {"dE2000", 8}, {"DeltaE-2000", 8}, {"Delta", 0}, {"Auto", 0}, {"auto", -1},
        {"7", 7}, {"7abc", 7}, {" +12", 12}, {"0", -1}, {"34", -1}, {"-3", -1}, {"CIECAM02", 5},
        {"Perceptual", 21}, {"Delta-Perceptual", 21}, {"Delta-CMC 2:1", 28}, {"dISO20654", 33},
        {"Metamerism (D65/A)", 31}, {"", -1}, {"99999999999999999999", -1}, {"de00", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HLColorDifferenceMethodFromName(c.text), c.method) << c.text;
    EXPECT_EQ(HLColorDifferenceMethodFromName(nullptr), -1);
    for (int32_t m = 0; m < kDeltaMethodCount; ++m) {
        EXPECT_EQ(HLColorDifferenceMethodFromName(HLColorDifferenceMethodName(m)), m);
        // Codes 0 and 1 share the short name Delta, which reads back as 0, so the round trip of
        // short names starts at 2.
        if (m >= 2)
            EXPECT_EQ(HLColorDifferenceMethodFromName(HLColorDifferenceMethodShortName(m)), m);
    }
    // Code -1 has a name of its own; other codes outside the range are reported as Unknown.
    EXPECT_STREQ(HLColorDifferenceMethodName(-1), "Undefined");
    EXPECT_STREQ(HLColorDifferenceMethodName(34), "Unknown");
    EXPECT_STREQ(HLColorDifferenceMethodName(-7), "Unknown");
    EXPECT_STREQ(HLColorDifferenceMethodShortName(0), "Delta");
    EXPECT_STREQ(HLColorDifferenceMethodShortName(1), "Delta");
    EXPECT_STREQ(HLColorDifferenceMethodShortName(-1), "Delta");
    EXPECT_STREQ(HLColorDifferenceMethodShortName(8), "dE00");
}

TEST(HLColorDifference, WorkingTypesAndUnknownCodes)
{
    // Codes 0, 1 and -1 have no working type of their own and hand back the type passed in. The
    // methods further down answer with their own type whatever the argument is.
    EXPECT_EQ(HLColorDifference(0).GetColorType(T::kLab), T::kLab);
    EXPECT_EQ(HLColorDifference(1).GetColorType(T::kLab), T::kLab);
    EXPECT_EQ(HLColorDifference(-1).GetColorType(T::kCMYK), T::kCMYK);
    EXPECT_EQ(HLColorDifference(26).GetColorType(T::kLab), T::kDens);
    EXPECT_EQ(HLColorDifference(31).GetColorType(T::kLab), T::kRefl);
    EXPECT_EQ(HLColorDifference(19).GetColorType(0), T::kLcs);
    EXPECT_EQ(HLColorDifference(5).GetColorType(0), T::kJCh);

    HLColorDifference d(kDeltaE76);
    // SetMethod takes an unknown code without complaint. The error comes when a distance is asked
    // for.
    d.SetMethod(34);
    EXPECT_EQ(d.GetMethod(), 34);
    const HLError e = Raised([&] { d.Distance(Lab(1, 2, 3), Lab(1, 2, 3)); });
    EXPECT_EQ(e.GetCode(), ArgErr);
    // The line number carried by the error is pinned as well as its code.
    EXPECT_EQ(e.GetLine(), 220);
    EXPECT_EQ(Raised([&] { HLColorDifference(-1).Distance(Lab(1, 2, 3), Lab(1, 2, 3)); }).GetCode(), ArgErr);

    // Raw differences need equal dimensions.
    ExpectValues(Diff(kDeltaRaw, HLVector(2, 0, 5, 6), HLVector(2, 0, 1, 1)), {4, 5}, 0);
    // Two channels against three raise a mismatch; the shorter vector is not padded.
    EXPECT_EQ(Raised([&] { Diff(kDeltaRaw, HLVector(2), HLVector(3)); }).GetCode(), DimMismatch);
    // Auto on CIE colours is the Lab difference.
    ExpectValues(Diff(kDeltaAuto, Lab(50, 1, 2), Lab(40, 0, 0)), {10, 1, 2}, 0);
    // Device colours are compared channel by channel, so the RGB differences appear unchanged.
    ExpectValues(Diff(kDeltaAuto, HLVector(3, T::kRGB, 10, 20, 30), HLVector(3, T::kRGB, 1, 2, 3)), {9, 18, 27}, 0);
}

TEST(HLColorDifference, DataSetsColumnByColumn)
{
    HLMatrix a(3, 2, T::kLab);
    a.SetCol(0, Lab(50, 0, 0));
    a.SetCol(1, Lab(60, 3, 4));
    HLMatrix b(3, 2, T::kLab);
    b.SetCol(0, Lab(40, 0, 0));
    b.SetCol(1, Lab(60, 0, 0));
    const HLColorDifference d(kDeltaL);
    HLMatrix out;
    d.DifferenceMatrix(out, a, b);
    // The result has one row per component and one column per colour pair; kDeltaL gives a single
    // row.
    ASSERT_EQ(out.GetHeight(), 1);
    ASSERT_EQ(out.GetWidth(), 2);
    EXPECT_DOUBLE_EQ(out.Get(0, 0), 10);
    EXPECT_DOUBLE_EQ(out.Get(0, 1), 0);
    HLVector distances;
    // The first pair differs by 10 in L*, the second by (3, 4) in the chroma plane, which makes 5.
    HLColorDifference(kDeltaE76).Distances(distances, a, b);
    ExpectValues(distances, {10, 5}, 1e-12);

    // A missing column of either set raises IndexError; no column at all gives no distance.
    HLMatrix one(3, 1, T::kLab);
    one.SetCol(0, Lab(1, 1, 1));
    // The first set has two columns and the second one, so the second pair is incomplete.
    EXPECT_EQ(Raised([&] { d.DifferenceMatrix(out, a, one); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { d.Distances(distances, a, one); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { d.DifferenceMatrix(out, HLMatrix(), b); }).GetCode(), IndexError);
    // Where DifferenceMatrix raises for an empty first set, Distances returns normally and leaves
    // a vector of dimension 0.
    d.Distances(distances, HLMatrix(), b);
    EXPECT_EQ(distances.GetDim(), 0);
}

TEST(HLColorDifference, DistanceOnWorkingTypeColoursMakesNoHeapRequest)
{
    // The colours are already in the working types of the methods, so no conversion takes part,
    // and they are built before counting begins.
    const HLVector lab1 = Lab(50, 20, -30);
    const HLVector lab2 = Lab(52, 18, -25);
    const HLVector lcs1 = Lcs(50, 20, -30);
    const HLVector lcs2 = Lcs(52, 18, -25);
    double sum = 0;
    gAllocations = 0;
    gCountAllocations = true;
    for (int i = 0; i < 10; ++i) {
        // The difference object is made anew in each pass, so its construction is covered by the
        // count too.
        sum += HLColorDifference(kDeltaE76).Distance(lab1, lab2);
        sum += HLColorDifference(kDeltaE2000).Distance(lab1, lab2);
        sum += HLColorDifference(kDeltaLcs).Distance(lcs1, lcs2);
        sum += HLColorDifference(kDeltaPerceptual).Distance(lcs1, lcs2);
    }
    // Counting stops before the expectations, whose own allocations would otherwise be included.
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_GT(sum, 0);
}

TEST(HLColorDifference, IdenticalColoursGiveZeroForEveryMethod)
{
    const HLVector lab = Lab(50, 20, -30);
    // The metamerism method works on spectra, so it gets 36 samples rising evenly from 0.2 to 0.8
    // in place of the Lab colour.
    HLVector spectrum(36, T::kRefl);
    for (int32_t i = 0; i < 36; ++i)
        spectrum[i] = 0.2 + 0.6 * i / 35.0;
    for (int32_t m = 0; m < kDeltaMethodCount; ++m) {
        const HLColorDifference d(m);
        const HLVector colour = m == kDeltaMetamerism ? spectrum : lab;
        HLVector v;
        d.Difference(v, colour, colour);
        // An empty vector would let the loop below pass without checking anything.
        ASSERT_GT(v.GetDim(), 0) << m;
        for (int32_t i = 0; i < v.GetDim(); ++i)
            EXPECT_EQ(v.Get(i), 0.0) << "method " << m << " index " << i;
        // The comparison is exact: equal inputs must cancel completely, with no rounding residue
        // from conversion or weighting.
        EXPECT_EQ(d.Distance(colour, colour), 0.0) << m;
    }
}

TEST(HLColorDifference, ColoursAreConvertedToTheWorkingType)
{
    const HLVector lab1 = Lab(50, 20, -30);
    const HLVector lab2 = Lab(55, 10, -20);
    // The same two colours in XYZ; any method must give the same distance for either form.
    const HLVector xyz1 = HLColorConvert(T::kXYZ, lab1);
    const HLVector xyz2 = HLColorConvert(T::kXYZ, lab2);
    // Codes 0 and 1 are left out because they have no fixed working type. Metamerism is skipped
    // because XYZ values do not determine a spectrum.
    for (int32_t m = 2; m < kDeltaMethodCount; ++m) {
        if (m == kDeltaMetamerism)
            continue;
        const HLColorDifference d(m);
        const HLColorType type = d.GetColorType(0);
        // The inputs are converted by hand first, which gives the value the automatic conversion
        // has to reproduce.
        const double direct = d.Distance(HLColorConvert(type, xyz1), HLColorConvert(type, xyz2));
        EXPECT_NEAR(d.Distance(xyz1, xyz2), direct, 1e-9) << m;
        // Mixed input types are converted one by one. The tolerance is wider because lab1 takes a
        // different conversion path from xyz1.
        EXPECT_NEAR(d.Distance(lab1, xyz2), direct, 1e-6) << m;
        EXPECT_GT(direct, 0) << m;
    }
    // Auto measures CIE colours in Lab, device colours by channel in the type of the one with
    // more channels (the first on a tie).
    ExpectValues(Diff(kDeltaAuto, xyz1, xyz2), {-5, 10, -10}, 1e-9);
    // Both vectors describe the same colour, so the difference is close to zero. Four components
    // in either order show that CMYK, with more channels, sets the type.
    ExpectValues(Diff(kDeltaAuto, HLVector(4, T::kCMYK, 0, 20, 40, 55.556), HLVector(3, T::kCMY, 50, 60, 70)),
                 {0, 0, 0, 0}, 1e-3);
    ExpectValues(Diff(kDeltaAuto, HLVector(3, T::kCMY, 50, 60, 70), HLVector(4, T::kCMYK, 0, 20, 40, 55.556)),
                 {0, 0, 0, 0}, 1e-3);
    // On the 0 to 255 scale 127.5 is half, which equals 50 % ink, while 255 and 0 match no ink and
    // full ink.
    ExpectValues(Diff(kDeltaAuto, HLVector(3, T::kRGB, 255, 127.5, 0), HLVector(3, T::kCMY, 0, 50, 100)), {0, 0, 0},
                 1e-9);
}

TEST(HLColorDifference, MetamerismIgnoresNonSelectiveDifferences)
{
    // Flat spectra differ alike under every illuminant; a sloped pair does not.
    const HLColorDifference d(kDeltaMetamerism);
    // 36 samples per spectrum. The greys are flat at 0.5 and 0.3; the slopes mirror each other,
    // running from 0.2 up to 0.8 and from 0.8 down to 0.2.
    HLVector grey1(36, T::kRefl);
    HLVector grey2(36, T::kRefl);
    HLVector slope1(36, T::kRefl);
    HLVector slope2(36, T::kRefl);
    for (int32_t i = 0; i < 36; ++i) {
        grey1[i] = 0.5;
        grey2[i] = 0.3;
        slope1[i] = 0.2 + 0.6 * i / 35.0;
        slope2[i] = 0.8 - 0.6 * i / 35.0;
    }
    EXPECT_NEAR(d.Distance(grey1, grey2), 0, 1e-6);
    // The greys do differ by more than 10 in Lab, so the zero above comes from ignoring the shared
    // part of the difference, not from equal colours.
    EXPECT_GT(HLColorDifference(kDeltaE76).Distance(grey1, grey2), 10);
    EXPECT_GT(d.Distance(slope1, slope2), 1);
    // Swapping the two spectra must not change the index.
    EXPECT_NEAR(d.Distance(slope1, slope2), d.Distance(slope2, slope1), 1e-9);
}
