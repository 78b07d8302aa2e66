/*
 * Checks the transforms a profile builds between its device values and its PCS, from a matrix,
 * from tables or from embedded measurements. A fixture profile is asked for a transform by intent
 * and grid size, a few colours are sent through it, and the answers are held against a reference:
 * the exact chain, LittleCMS, or the measured Lab of a printed chart. The Create calls hand over a
 * reference, which the tests wrap in an HLObjectPtr at once. The profile's tags and header are
 * read when a transform is made, so the tests change them before the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLMarkOOGTrafo.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLMathTools.h"
#include "HLTestSupport.h"
#include "HLColor/HLFastInkTrafo.h"
#include "HLColor/ICC/HLICCEmbeddedData.h"
#include "HLIO/HLProgress.h"
#include "HLMath/HLColumnTools.h"

#include <fstream>
#include <sstream>

namespace {

// The white point is set to the numbers of D65, which differ from D50 in X and Z. With a D50
// white, an absolute transform that left out the media white would go unnoticed.
HLObjectPtr<HLICCProfile> ProfileTrafosRGB()
{
    HLObjectPtr<HLICCProfile> profile = HLMakeMatrixFixture(HLICCSig("mntr"));
    profile->SetXYZTag(HLICCSig("wtpt"), HLVector(3, HLColorTypes::kXYZ, 95.05, 100.0, 108.9));
    return profile;
}

// Takes over the reference of a transform fresh from a Create call and releases it on return, so a
// pointer that is still in use elsewhere must not be passed.
HLVector ProfileTrafosApply(HLTrafo* trafo, const HLVector& in)
{
    HLObjectPtr<HLTrafo> t(trafo, true);
    return t->DoTrafo(in);
}

// Compares the components but not the colour type, so callers check the type themselves where it
// matters.
void ProfileTrafosExpectSame(const HLVector& a, const HLVector& b, double tolerance)
{
    ASSERT_EQ(a.GetDim(), b.GetDim());
    for (int32_t i = 0; i < a.GetDim(); ++i)
        EXPECT_NEAR(a.At(i), b.At(i), tolerance) << i;
}

const HLVector kProfileTrafosRGBColors[] = {
    HLVector(3, HLColorTypes::kRGB, 255.0, 255.0, 255.0),
    HLVector(3, HLColorTypes::kRGB, 200.0, 30.0, 90.0),
    HLVector(3, HLColorTypes::kRGB, 10.0, 120.0, 250.0),
};

}  // namespace

TEST(HLICCProfileTrafos, MatrixProfileGivesOneChainAndScalesForAbsolute)
{
    HLObjectPtr<HLICCProfile> rgb = ProfileTrafosRGB();
    // The media white of a display is D50: the matrix profile's absolute intent scales nothing,
    // so look at a printer-like class for the media-white scaling.
    rgb->GetHeader()->deviceClass = HLICCSig("scnr");
    const HLVector d50 = HLMakeD50White();
    // Read after the class change: for a mntr profile this call answers D50, and the factors below
    // would be 1.
    const HLVector media = rgb->GetWhitePoint(true);
    for (const HLVector& c : kProfileTrafosRGBColors) {
        HLVector r0 = ProfileTrafosApply(rgb->CreateDeviceToPCSTrafo(0, kHLLinkNoTable, nullptr), c);
        EXPECT_EQ(r0.GetColorType(), HLColorTypes::kXYZ);
        for (int32_t intent : {1, 2})
            ProfileTrafosExpectSame(ProfileTrafosApply(rgb->CreateDeviceToPCSTrafo(intent, kHLLinkNoTable, nullptr), c),
                                    r0, 1e-9);
        HLVector absolute = ProfileTrafosApply(rgb->CreateDeviceToPCSTrafo(3, kHLLinkNoTable, nullptr), c);
        // The scaling is media white over D50 in XYZ: X by 95.05 / 96.42 = 0.986, Y by 1, Z by
        // 108.9 / 82.49 = 1.320.
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_NEAR(absolute.At(i), r0.At(i) * media.At(i) / d50.At(i), 1e-6) << i;
        // 19 acts as 3; 20 takes the header's intent.
        ProfileTrafosExpectSame(ProfileTrafosApply(rgb->CreateDeviceToPCSTrafo(19, kHLLinkNoTable, nullptr), c),
                                absolute, 1e-9);
        // The field has to be set before the transform is made. It goes back to 0 afterwards, so
        // the next colour starts from the same header.
        rgb->GetHeader()->intent = 3;
        ProfileTrafosExpectSame(ProfileTrafosApply(rgb->CreateDeviceToPCSTrafo(20, kHLLinkNoTable, nullptr), c),
                                absolute, 1e-9);
        rgb->GetHeader()->intent = 0;
        // And back: the absolute PCS-to-device transform undoes the scaling.
        ProfileTrafosExpectSame(ProfileTrafosApply(rgb->CreatePCSToDeviceTrafo(3, kHLLinkNoTable, nullptr), absolute),
                                c, 1e-6);
    }
}

TEST(HLICCProfileTrafos, AbsolutePerceptualMapsD50OntoTheMediaWhite)
{
    HLPrinterFixtureOptions options;
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture(options);
    const HLVector media = printer->GetWhitePoint(true);
    const HLVector paper(4, HLColorTypes::kCMYK, 0.0, 0.0, 0.0, 0.0);
    for (int32_t intent : {11, 12}) {
        // Blank paper, which intent 1 reports as L* 100, must come out as the medium's own white
        // here. The answer is in Lab, so it is converted before it is held against the XYZ white
        // point.
        HLVector white = ProfileTrafosApply(printer->CreateDeviceToPCSTrafo(intent, kHLLinkNoTable, nullptr), paper);
        EXPECT_EQ(white.GetColorType(), HLColorTypes::kLab);
        ExpectColor(HLColorConvert(HLColorTypes::kXYZ, white), HLColorTypes::kXYZ,
                    {media.At(0), media.At(1), media.At(2)}, 0.05);
    }
    // Intent 1 keeps the paper at D50.
    HLVector relative = ProfileTrafosApply(printer->CreateDeviceToPCSTrafo(1, kHLLinkNoTable, nullptr), paper);
    ExpectColor(relative, HLColorTypes::kLab, {100, 0, 0}, 0.05);
}

TEST(HLICCProfileTrafos, GridChoiceFollowsTheTagsOwnGrid)
{
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    // Starts at -1, so that the 0 below has to come from the call.
    int32_t used = -1;
    // kHLLinkNoTable asks for the calculation itself without a sampled table, hence no
    // HLLinkGenericTrafo and a grid of 0.
    HLObjectPtr<HLTrafo> exact(printer->CreateDeviceToPCSTrafo(1, kHLLinkNoTable, &used), true);
    EXPECT_EQ(used, 0);
    EXPECT_EQ(exact->DynamicCast("HLLinkGenericTrafo"), nullptr);
    struct Case
    {
        int32_t requested;
        int32_t used;
    };
    // The sampled table gets no finer than the profile's own, which has 9 points per ink here: 33
    // is cut to 9, 5 stays 5, and the standard setting also ends at 9.
    for (const Case& c : {Case{33, 9}, Case{5, 5}, Case{kHLLinkStandard, 9}}) {
        HLObjectPtr<HLTrafo> table(printer->CreateDeviceToPCSTrafo(1, c.requested, &used), true);
        EXPECT_EQ(used, c.used) << c.requested;
        auto* link = static_cast<HLLinkGenericTrafo*>(table->DynamicCast("HLLinkGenericTrafo"));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->GetGridSize(0), c.used);
        EXPECT_EQ(link->GetGridPoints(), c.used);
        EXPECT_EQ(table->GetDstType(0), HLColorTypes::kLab);
        // A 9-point table at its own nodes is the exact chain, up to the link's 16-bit codes: the
        // colour passes input tables, grid and output tables, each rounding to a code (L* 0.0015,
        // a*/b* 0.0039), and the nodes sit at whole codes.
        if (c.used == 9) {
            double worstL = 0, worstAB = 0;
            // Takes 938 of the 9^4 = 6561 nodes. Seven shares no factor with nine, so the steps do
            // not keep hitting the same level of one ink.
            for (int32_t node = 0; node < 9 * 9 * 9 * 9; node += 7) {
                // Grid coordinates run from 0 to 1 and are stretched to ink percentages, so
                // neighbouring nodes lie 12.5 apart.
                HLVector x = GridIndexToVector(node, 4, 9);
                HLVector cmyk(4, HLColorTypes::kCMYK, 100 * x.At(0), 100 * x.At(1), 100 * x.At(2), 100 * x.At(3));
                HLVector want = exact->DoTrafo(cmyk), got = table->DoTrafo(cmyk);
                worstL = std::max(worstL, std::fabs(got.At(0) - want.At(0)));
                worstAB = std::max({worstAB, std::fabs(got.At(1) - want.At(1)), std::fabs(got.At(2) - want.At(2))});
            }
            EXPECT_LT(worstL, 0.04);
            EXPECT_LT(worstAB, 0.08);
        }
    }
}

TEST(HLICCProfileTrafos, SampledTablesTakeAndGiveLabAtTheCIESide)
{
    // A display profile's PCS is XYZ: its sampled tables convert on 'Lab ' either way.
    HLObjectPtr<HLICCProfile> rgb = ProfileTrafosRGB();
    // This chain ends in the profile's XYZ and serves as the reference. The two tables below get
    // the 17 points they ask for, as a matrix profile has no grid of its own to limit them.
    HLObjectPtr<HLTrafo> exactIn(rgb->CreateDeviceToPCSTrafo(1, kHLLinkNoTable, nullptr), true);
    HLObjectPtr<HLTrafo> toPCS(rgb->CreateDeviceToPCSTrafo(1, 17, nullptr), true);
    HLObjectPtr<HLTrafo> toDevice(rgb->CreatePCSToDeviceTrafo(1, 17, nullptr), true);
    for (HLTrafo* table : {toPCS.Get(), toDevice.Get()}) {
        auto* link = static_cast<HLLinkGenericTrafo*>(table->DynamicCast("HLLinkGenericTrafo"));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->GetGridPoints(), 17);
        // Filled at once: the chain it was sampled from is let go.
        EXPECT_EQ(link->GetTableList(), nullptr);
        EXPECT_TRUE(link->IsComplete());
    }
    EXPECT_EQ(toPCS->GetSrcType(), HLColorTypes::kRGB);
    EXPECT_EQ(toPCS->GetDstType(0), HLColorTypes::kLab);
    EXPECT_EQ(toDevice->GetSrcType(), HLColorTypes::kLab);
    EXPECT_EQ(toDevice->GetDstType(0), HLColorTypes::kRGB);
    for (const HLVector& c : kProfileTrafosRGBColors) {
        // The exact answer is XYZ, so it is converted before the comparison. The tolerance of 0.3
        // leaves room for interpolation: 17 points over 0 to 255 are about 16 device steps apart.
        const HLVector lab = HLColorConvert(HLColorTypes::kLab, exactIn->DoTrafo(c));
        const HLVector sampled = toPCS->DoTrafo(c);
        EXPECT_EQ(sampled.GetColorType(), HLColorTypes::kLab);
        ProfileTrafosExpectSame(sampled, lab, 0.3);
    }
    // Back into the device away from the dark end, where the inverse tone curve's steep start
    // magnifies the 17-point grid's interpolation error.
    for (const HLVector& c : {HLVector(3, HLColorTypes::kRGB, 255.0, 255.0, 255.0),
                              HLVector(3, HLColorTypes::kRGB, 200.0, 60.0, 90.0),
                              HLVector(3, HLColorTypes::kRGB, 128.0, 128.0, 128.0)})
        ProfileTrafosExpectSame(toDevice->DoTrafo(HLColorConvert(HLColorTypes::kLab, exactIn->DoTrafo(c))), c, 1.0);
}

TEST(HLICCProfileTrafos, SampledTableDoesNotAllocatePerColour)
{
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    HLObjectPtr<HLTrafo> toPCS(printer->CreateDeviceToPCSTrafo(1, 9, nullptr), true);
    HLObjectPtr<HLTrafo> toDevice(printer->CreatePCSToDeviceTrafo(1, 9, nullptr), true);
    // These first calls run before counting starts, so whatever the vectors and transforms set up
    // once is in place by then. The loop assigns into the same vectors again.
    HLVector cmyk(4, HLColorTypes::kCMYK, 10.0, 20.0, 30.0, 40.0), lab = toPCS->DoTrafo(cmyk), back = toDevice->DoTrafo(lab);
    double sum = 0;
    gAllocations = 0;
    // While the switch is on, nothing but the conversions and plain arithmetic should run; a test
    // macro inside the loop could allocate and spoil the count.
    gCountAllocations = true;
    for (int32_t i = 0; i < 200; ++i) {
        // Black runs from 0 to 99 twice, so neighbouring rounds differ in colour and an answer
        // cannot simply be the previous one repeated.
        cmyk[3] = i % 100;
        lab = toPCS->DoTrafo(cmyk);
        back = toDevice->DoTrafo(lab);
        sum += back.At(3);
    }
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    // Using the sum makes the results needed, so the loop cannot be dropped as having no effect.
    EXPECT_GT(sum, 0);
}

TEST(HLICCProfileTrafos, OutOfGamutBitMarksOnlyTheWayIntoTheDevice)
{
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    // Bit 0x40 is combined with the intent number, here relative colorimetric. Into the device it
    // wraps the transform in an HLMarkOOGTrafo; from the device, where the input is a device
    // colour already, it changes nothing.
    HLObjectPtr<HLTrafo> marked(printer->CreatePCSToDeviceTrafo(0x40 | 1, kHLLinkNoTable, nullptr), true);
    EXPECT_NE(dynamic_cast<HLMarkOOGTrafo*>(marked.Get()), nullptr);
    HLObjectPtr<HLTrafo> plain(printer->CreateDeviceToPCSTrafo(0x40 | 1, kHLLinkNoTable, nullptr), true);
    EXPECT_EQ(dynamic_cast<HLMarkOOGTrafo*>(plain.Get()), nullptr);
    HLObjectPtr<HLTrafo> reference(printer->CreateDeviceToPCSTrafo(1, kHLLinkNoTable, nullptr), true);
    const HLVector cmyk(4, HLColorTypes::kCMYK, 10.0, 20.0, 30.0, 40.0);
    ProfileTrafosExpectSame(plain->DoTrafo(cmyk), reference->DoTrafo(cmyk), 1e-12);
    // In gamut the marking transform gives the device value, far outside the mark colour.
    HLObjectPtr<HLTrafo> toDevice(printer->CreatePCSToDeviceTrafo(1, kHLLinkNoTable, nullptr), true);
    // This colour comes from a device value, so it can be printed by construction.
    const HLVector inGamut = reference->DoTrafo(cmyk);
    ProfileTrafosExpectSame(marked->DoTrafo(inGamut), toDevice->DoTrafo(inGamut), 1e-9);
    // The mark is RGB magenta expressed in the device's colour space. Lab 50, 0, -120 is a blue
    // far more saturated than the inks reach, so it must give this mark and not the nearest
    // printable colour.
    HLVector magenta = HLColorConvert(HLColorTypes::kCMYK, HLVector(3, HLColorTypes::kRGB, 255.0, 0.0, 255.0));
    ProfileTrafosExpectSame(marked->DoTrafo(HLVector(3, HLColorTypes::kLab, 50.0, 0.0, -120.0)), magenta, 1e-9);
    // A profile without tables for an intent has no transform.
    HLObjectPtr<HLICCProfile> empty(new HLICCProfile(), true);
    // The header names both colour spaces, so what the profile lacks is the table, and the error
    // is about the tag.
    empty->GetHeader()->colorSpace = HLColorTypes::kCMYK;
    empty->GetHeader()->pcs = HLColorTypes::kLab;
    EXPECT_EQ(Raised([&] { empty->CreateDeviceToPCSTrafo(0, kHLLinkNoTable, nullptr); }).GetCode(), MissingICCTag);
}

// A profile without the table a direction needs says which tag is missing.
TEST(HLICCProfileTrafos, AMissingTableIsNamed)
{
    HLObjectPtr<HLICCProfile> empty(new HLICCProfile(), true);
    empty->GetHeader()->colorSpace = HLColorTypes::kCMYK;
    empty->GetHeader()->pcs = HLColorTypes::kLab;
    // The two directions have their own wording and the text is compared in full, so a changed
    // message in the library has to be changed here too.
    EXPECT_STREQ(Raised([&] { empty->GetA2B0Trafo(0); }).GetDetail(),
                 "the profile has no tag A2B0, the table from its device values to colours");
    EXPECT_STREQ(Raised([&] { empty->GetB2A0Trafo(0); }).GetDetail(),
                 "the profile has no tag B2A0, the table from colours to its device values");
}

TEST(HLICCProfileTrafos, LittleCMSEvaluatesTheFixtureAsTheEngineDoes)
{
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    // Version 2 puts L* 100 at 0xFF00 in 16 bits, the version 4 encoding at 0xFFFF. A table read
    // with the wrong one would be off by about 0.4 at white, far above the bounds below.
    for (int32_t flags : {kHLICCWriteVersion2, kHLICCWriteVersion4}) {
        HLLcmsProfile lcms(HLWriteProfileBytes(*printer, flags));
        ASSERT_TRUE(lcms);
        EXPECT_EQ(cmsGetDeviceClass(lcms.Get()), cmsSigOutputClass);
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        // cmsFLAGS_NOOPTIMIZE keeps LittleCMS from replacing the profile's table by a resampled
        // one, whose own error would cover differences this small. TYPE_CMYK_DBL takes inks in
        // percent, the scale the engine uses too.
        cmsHTRANSFORM forward = cmsCreateTransform(lcms.Get(), TYPE_CMYK_DBL, lab, TYPE_Lab_DBL,
                                                   INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
        ASSERT_NE(forward, nullptr);
        // Built from the profile in memory and not from the written bytes, so the comparison
        // covers the writer as well as the evaluation.
        HLObjectPtr<HLTrafo> engine(printer->CreateDeviceToPCSTrafo(1, kHLLinkNoTable, nullptr), true);
        double worstL = 0, worstAB = 0;
        // Visits 1313 of the 6561 nodes. On a node nothing is interpolated, so different
        // interpolation methods in four dimensions cannot account for a deviation.
        for (int32_t node = 0; node < 9 * 9 * 9 * 9; node += 5) {
            HLVector x = GridIndexToVector(node, 4, 9);
            double cmyk[4] = {100 * x.At(0), 100 * x.At(1), 100 * x.At(2), 100 * x.At(3)};
            cmsCIELab out;
            cmsDoTransform(forward, cmyk, &out, 1);
            HLVector want = engine->DoTrafo(HLVector(4, HLColorTypes::kCMYK, cmyk[0], cmyk[1], cmyk[2], cmyk[3]));
            worstL = std::max(worstL, std::fabs(out.L - want.At(0)));
            worstAB = std::max({worstAB, std::fabs(out.a - want.At(1)), std::fabs(out.b - want.At(2))});
        }
        // Within two steps of the 16-bit L* encoding (LittleCMS differs by 0.0019 at the centre node).
        EXPECT_LT(worstL, 0.002) << flags;
        EXPECT_LT(worstAB, 0.005) << flags;
        cmsDeleteTransform(forward);
        cmsCloseProfile(lab);
    }
}

TEST(HLICCProfileTrafos, BlackCompensationMapsTheDetectedBlackToZero)
{
    HLPrinterFixtureOptions options;
    options.moveBlack = true;
    // Gives the perceptual table a black at L* 8, which leaves the compensation something to
    // remove.
    options.perceptualBlack = HLVector(3, HLColorTypes::kLab, 8.0, 0.0, 0.0);
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture(options);
    HLVector black, device;
    // Besides the black itself the call gives the device values that print it; they are the input
    // of the two transforms that follow.
    printer->DetectBlackPoint(black, 0, &device, true);
    HLVector perceptual = ProfileTrafosApply(printer->CreateDeviceToPCSTrafo(0, kHLLinkNoTable, nullptr), device);
    EXPECT_NEAR(perceptual.At(0), 8, 0.3);
    // Intent 9 is intent 0 with black compensation: the device values that were at L* 8 must land
    // at 0 while the paper stays at 100. Subtracting 8 throughout would pass this check and fail
    // the one for the paper.
    HLVector compensated = ProfileTrafosApply(printer->CreateDeviceToPCSTrafo(9, kHLLinkNoTable, nullptr), device);
    EXPECT_EQ(compensated.GetColorType(), HLColorTypes::kLab);
    EXPECT_NEAR(compensated.At(0), 0, 0.5);
    // The paper keeps its white.
    HLVector paper = ProfileTrafosApply(printer->CreateDeviceToPCSTrafo(9, kHLLinkNoTable, nullptr),
                                        HLVector(4, HLColorTypes::kCMYK, 0.0, 0.0, 0.0, 0.0));
    EXPECT_NEAR(paper.At(0), 100, 0.05);
    // Into the device, the relative compensation takes the PCS black to the device's black.
    HLVector toDevice = ProfileTrafosApply(printer->CreatePCSToDeviceTrafo(10, kHLLinkNoTable, nullptr),
                                           HLVector(3, HLColorTypes::kLab, 0.0, 0.0, 0.0));
    EXPECT_EQ(toDevice.GetColorType(), HLColorTypes::kCMYK);
}

TEST(HLICCProfileTrafos, PerceptualTableStandsInForMissingIntentTables)
{
    HLPrinterFixtureOptions options;
    options.moveBlack = true;
    options.perceptualBlack = HLVector(3, HLColorTypes::kLab, 8.0, 0.0, 0.0);
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture(options);
    const HLVector black(4, HLColorTypes::kCMYK, 100.0, 100.0, 100.0, 100.0);
    // Taken before the tags are removed, because afterwards intent 1 is answered from A2B0.
    const HLVector relative = ProfileTrafosApply(printer->CreateDeviceToPCSTrafo(1, kHLLinkNoTable, nullptr), black);
    printer->RemoveTag(HLICCSig("A2B1"));
    printer->RemoveTag(HLICCSig("A2B2"));
    const HLVector perceptual = ProfileTrafosApply(printer->CreateDeviceToPCSTrafo(0, kHLLinkNoTable, nullptr), black);
    // The two tables must disagree on full ink, or the comparison below could not tell which of
    // them was used.
    EXPECT_GT(std::fabs(perceptual.At(0) - relative.At(0)), 1);
    for (int32_t intent : {1, 2})
        ProfileTrafosExpectSame(ProfileTrafosApply(printer->CreateDeviceToPCSTrafo(intent, kHLLinkNoTable, nullptr), black),
                                perceptual, 1e-12);
    // The signature lookup follows the same rule: it names the tag that is used and not the one
    // that was asked for.
    EXPECT_EQ(printer->GetA2BSignature(1), HLICCSig("A2B0"));
}

namespace {

// Binary mode keeps the line ends as they are in the file. If the file cannot be opened, the text
// is empty and no error is raised here; the sample count asserted in the first sampled test
// notices it.
HLString SampledFixtureText()
{
    std::ifstream in(TestDataFolder() + "/PSO_Uncoated_ECI2002.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return HLString(text.str().c_str());
}

// The printer fixture carrying the measured chart as its characterisation target.
HLObjectPtr<HLICCProfile> SampledFixture()
{
    HLPrinterFixtureOptions options;
    // Five points per ink make 5^4 = 625 nodes in an A2B table, against 6561 with the fixture's
    // default of 9.
    options.a2bGrid = 5;
    options.b2aGrid = 5;
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture(options);
    // targ is the ICC tag for characterisation data, and the measurement functions find the chart
    // through it.
    profile->AddTextTag(HLICCSig("targ"), SampledFixtureText());
    return profile;
}

// Mean and largest CIE76 difference of the transform's Lab to the measured Lab over the samples.
void SampledDifferences(HLTrafo* trafo, const HLMatrix& device, const HLMatrix& lab, double& mean, double& largest)
{
    // Reset here, so a caller can pass the same two variables again for another transform.
    mean = largest = 0;
    for (int32_t i = 0; i < device.GetWidth(); ++i) {
        // A column is one sample, and column i of both matrices must be the same patch. The
        // transform may answer in XYZ, so its result is brought to Lab before the difference is
        // taken.
        const HLVector out = HLColorConvert(HLColorTypes::kLab, trafo->DoTrafo(device.GetCol(i)));
        const HLVector want = lab.GetCol(i);
        double sum = 0;
        for (int32_t k = 0; k < 3; ++k)
            sum += (out.At(k) - want.At(k)) * (out.At(k) - want.At(k));
        mean += std::sqrt(sum);
        largest = std::max(largest, std::sqrt(sum));
    }
    // The matrices need at least one column, or this divides by zero.
    mean /= device.GetWidth();
}

// The same answers as the exact transform of the intent at a few device colours.
void SampledExpectExact(HLICCProfile& profile, HLTrafo* trafo, int32_t intent)
{
    // Made from the profile as it is at this moment, so the call belongs after the tag changes
    // under test and needs the intent the tested transform was made with.
    HLObjectPtr<HLTrafo> exact(profile.CreateDeviceToPCSTrafo(intent, kHLLinkNoTable, nullptr), true);
    // The class name, together with equality without a tolerance below, tells the exact transform
    // from a fit that merely comes close.
    EXPECT_STREQ(trafo->GetClassName(), exact->GetClassName());
    for (const HLVector& c : {HLVector(4, HLColorTypes::kCMYK, 0.0, 0.0, 0.0, 0.0),
                              HLVector(4, HLColorTypes::kCMYK, 30.0, 60.0, 10.0, 5.0),
                              HLVector(4, HLColorTypes::kCMYK, 100.0, 100.0, 100.0, 100.0)}) {
        const HLVector a = trafo->DoTrafo(c), b = exact->DoTrafo(c);
        ASSERT_EQ(a.GetDim(), b.GetDim());
        for (int32_t k = 0; k < a.GetDim(); ++k)
            EXPECT_EQ(a.At(k), b.At(k));
    }
}

// Stops the work at its first report with the code a host would answer, then lets reports pass.
class SampledAbortingProgress : public HLProgressEx
{
public:
    void SetProgress(double fraction) override
    {
        // Counted before the throw, so the report that stops the work is included.
        ++calls;
        if (calls == 1)
            throw HLError(1234);
        HLProgressEx::SetProgress(fraction);
    }
    int32_t calls = 0;
};

}  // namespace

TEST(HLICCProfileTrafos, SampledTransformReproducesEmbeddedMeasurements)
{
    HLObjectPtr<HLICCProfile> profile = SampledFixture();
    // Device values and Lab come from two calls with different selectors, and both give the
    // samples in the same order, as the pairing by column requires.
    const HLMatrix device = HLGetProfileMeasurementData(profile.Get(), kHLMeasurementCxFFallback, nullptr);
    const HLMatrix lab = HLGetProfileMeasurementData(profile.Get(), 6, nullptr);
    // The ECI2002 chart has 1485 patches. A target that was not found fails here and not later as
    // a strange average.
    ASSERT_EQ(device.GetWidth(), 1485);
    ASSERT_EQ(lab.GetColorType(), HLColorTypes::kLab);

    HLProgressEx progress;
    // The measured Lab includes the paper's own colour, so the absolute intent is the one to
    // compare with. The second argument chooses how the samples are modelled; the next test uses
    // 1.
    HLObjectPtr<HLTrafo> absolute(profile->CreateSampledDeviceToPCSTrafo(3, 0, &progress), true);
    EXPECT_EQ(progress.GetProgress(), 1.0);
    double mean = 0, largest = 0;
    SampledDifferences(absolute.Get(), device, lab, mean, largest);
    // Recorded in the test report, so a slow drift can be seen before a bound is broken.
    RecordProperty("MeanDeltaE76", std::to_string(mean));
    RecordProperty("LargestDeltaE76", std::to_string(largest));
    EXPECT_LT(mean, 1.0);
    EXPECT_LT(largest, 1.0);
    // The fixture's own tables are far from the measured press: the fit is not the exact transform.
    HLObjectPtr<HLTrafo> exact(profile->CreateDeviceToPCSTrafo(3, kHLLinkNoTable, nullptr), true);
    SampledDifferences(exact.Get(), device, lab, mean, largest);
    EXPECT_GT(mean, 3.0);

    // Relative colorimetry takes the paper to the D50 white; the header intent is resolved.
    const HLVector paper(4, HLColorTypes::kCMYK, 0.0, 0.0, 0.0, 0.0);
    // With the header at 1, intent 20 must resolve to the same transform as the direct 1 in the
    // loop.
    profile->GetHeader()->intent = 1;
    for (int32_t intent : {1, 20}) {
        HLObjectPtr<HLTrafo> relative(profile->CreateSampledDeviceToPCSTrafo(intent, 0, nullptr), true);
        const HLVector white = HLColorConvert(HLColorTypes::kLab, relative->DoTrafo(paper));
        // Under the absolute intent the paper keeps its measured colour; here it has to become the
        // reference white, L* 100 without a tint.
        EXPECT_NEAR(white.At(0), 100.0, 0.05) << intent;
        EXPECT_NEAR(white.At(1), 0.0, 0.05) << intent;
        EXPECT_NEAR(white.At(2), 0.0, 0.05) << intent;
    }
}

TEST(HLICCProfileTrafos, SampledTransformManyInkModel)
{
    HLObjectPtr<HLICCProfile> profile = SampledFixture();
    const HLMatrix device = HLGetProfileMeasurementData(profile.Get(), kHLMeasurementCxFFallback, nullptr);
    const HLMatrix lab = HLGetProfileMeasurementData(profile.Get(), 6, nullptr);
    HLProgressEx progress;
    HLObjectPtr<HLTrafo> model(profile->CreateSampledDeviceToPCSTrafo(3, 1, &progress), true);
    // The class name shows that the ink model was built, and not the exact transform that stands
    // in when the data cannot be used.
    EXPECT_STREQ(model->GetClassName(), "HLFastInkTrafo");
    EXPECT_EQ(progress.GetProgress(), 1.0);
    double mean = 0, largest = 0;
    SampledDifferences(model.Get(), device, lab, mean, largest);
    RecordProperty("MeanDeltaE76", std::to_string(mean));
    EXPECT_LT(mean, 1.5);

    // A cancelled fit is raised with the host's code, and no exact transform is built in its place.
    SampledAbortingProgress abort;
    // An error from the progress object passes through unchanged, unlike unreadable measurements,
    // which the next test shows being answered with the exact transform. The pointer in the lambda
    // would release a transform if one did come back.
    EXPECT_EQ(Raised([&] { HLObjectPtr<HLTrafo>(profile->CreateSampledDeviceToPCSTrafo(3, 1, &abort), true); }).GetCode(),
              1234);
    // A second report would mean that work went on after the abort.
    EXPECT_EQ(abort.calls, 1);
}

TEST(HLICCProfileTrafos, SampledTransformFallsBackToTheExactOne)
{
    HLObjectPtr<HLICCProfile> profile = SampledFixture();
    profile->RemoveTag(HLICCSig("targ"));
    // No data.
    for (int32_t intent : {0, 1, 3}) {
        HLProgressEx progress;
        HLObjectPtr<HLTrafo> t(profile->CreateSampledDeviceToPCSTrafo(intent, 0, &progress), true);
        SampledExpectExact(*profile, t.Get(), intent);
        // Progress has to reach 1 on this path too, so a host's display does not stay unfinished
        // although a transform was returned.
        EXPECT_EQ(progress.GetProgress(), 1.0);
    }
    // Unequal sample counts.
    profile->AddTextTag(HLICCSig("DevD"), "CGATS.17\nBEGIN_DATA_FORMAT\nCMYK_C CMYK_M CMYK_Y CMYK_K\nEND_DATA_FORMAT\n"
                                          "BEGIN_DATA\n0 0 0 0\n100 0 0 0\nEND_DATA\n");
    // Three Lab samples stand against the two device samples in DevD. They cannot be paired, so
    // neither set is used.
    profile->AddTextTag(HLICCSig("CIED"), "CGATS.17\nBEGIN_DATA_FORMAT\nLAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
                                          "BEGIN_DATA\n95 0 -2\n55 -37 -50\n20 0 0\nEND_DATA\n");
    HLObjectPtr<HLTrafo> unequal(profile->CreateSampledDeviceToPCSTrafo(1, 1, nullptr), true);
    SampledExpectExact(*profile, unequal.Get(), 1);
    // A target that does not read.
    profile->AddTextTag(HLICCSig("targ"), "CGATS.17\nBEGIN_DATA_FORMAT\nCMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\n"
                                          "END_DATA_FORMAT\nBEGIN_DATA\n0 0 0 0 95 x 0\nEND_DATA\n");
    // The x in the LAB_A column makes the direct read raise. Building a transform from the same
    // profile must not: the read error is kept inside and the exact transform comes back.
    EXPECT_THROW(HLGetProfileMeasurementData(profile.Get(), 6, nullptr), HLError);
    HLObjectPtr<HLTrafo> broken(profile->CreateSampledDeviceToPCSTrafo(0, 0, nullptr), true);
    SampledExpectExact(*profile, broken.Get(), 0);
    // Without any transform in the profile the exact transform's error is the answer.
    HLObjectPtr<HLICCProfile> empty(new HLICCProfile(), true);
    empty->GetHeader()->deviceClass = HLICCSig("prtr");
    empty->GetHeader()->colorSpace = HLColorTypes::kCMYK;
    empty->GetHeader()->pcs = HLColorTypes::kLab;
    // Here the fallback has no table to work with, so its own error reaches the caller and is not
    // held back like the read error above.
    EXPECT_THROW(HLObjectPtr<HLTrafo>(empty->CreateSampledDeviceToPCSTrafo(3, 0, nullptr), true), HLError);
}
