/*
 * Checks how the black points of ICC profiles are found: from the device black, from a fit over a
 * PCS round trip, from a stored tag, and against Little CMS. Two builders make printer fixtures
 * whose perceptual black or perceptual PCS-to-device table is known, so the expected answer
 * follows from the input. The algorithm is chosen by the global "UseOldBPC", which all tests of
 * the process share, so the test class removes it after each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLMath/HLLink.h"
#include "HLTestSupport.h"
#include "HLIO/HLGlobalData.h"

namespace {

// Gives the printer a Lab black for intent 0 that the caller knows; the black of intent 1 is left
// as it was, which the destination test relies on.
HLObjectPtr<HLICCProfile> BlackPointFixture(double l, double a, double b)
{
    HLPrinterFixtureOptions options;
    options.moveBlack = true;
    options.perceptualBlack = HLVector(3, HLColorTypes::kLab, l, a, b);
    return HLMakePrinterFixture(options);
}

// Takes over the caller's reference: the tests pass a bare new, and Release() gives it up once the
// fixture is built. A caller that still needs the trafo afterwards must hold a reference of its
// own.
HLObjectPtr<HLICCProfile> BlackPointWithPerceptualB2A(HLTrafo* trafo)
{
    HLPrinterFixtureOptions options;
    // Nodes 3.125 apart in L*, so the clip corner is not smoothed into the fitted band.
    options.b2aGrid = 33;
    options.perceptualB2A = trafo;
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture(options);
    trafo->Release();
    return profile;
}

class HLICCBlackPointTest : public ::testing::Test
{
protected:
    // Runs even when a failed ASSERT leaves the test early, so the flag cannot switch the
    // algorithm for the tests that follow.
    void TearDown() override { HLRemoveGlobal("UseOldBPC"); }
};

}  // namespace

TEST_F(HLICCBlackPointTest, SourceBlackPointIsWhatThePerceptualBlackPrints)
{
    HLObjectPtr<HLICCProfile> printer = BlackPointFixture(8, 2, -3);
    HLVector black, device;
    printer->DetectBlackPoint(black, 0, &device, false);
    ExpectColor(black, HLColorTypes::kLab, {8, 2, -3}, 0.3);
    EXPECT_EQ(device.GetColorType(), HLColorTypes::kCMYK);
    // With true as the last argument the answer is made neutral: {8, 2, -3} becomes {8, 0, 0}. The
    // device pointer may be null when the ink values are not wanted.
    printer->DetectBlackPoint(black, 0, nullptr, true);
    ExpectColor(black, HLColorTypes::kLab, {8, 0, 0}, 0.3);
    // A black that prints light is limited to L* 50.
    BlackPointFixture(60, 0, 0)->DetectBlackPoint(black, 0, nullptr, false);
    EXPECT_DOUBLE_EQ(black.At(0), 50);
    // The earlier algorithm answers a neutral black.
    HLSetGlobalBool("UseOldBPC", true);
    // The last argument is false here, so the missing a* and b* come from the algorithm and not
    // from the neutral flag.
    printer->DetectBlackPoint(black, 0, nullptr, false);
    ExpectColor(black, HLColorTypes::kLab, {8, 0, 0}, 0.3);
}

TEST_F(HLICCBlackPointTest, DestinationBlackPointFromTheRoundTrip)
{
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    // A straight relative round trip answers the source black point (neutral for CMYK).
    HLVector initial, black;
    printer->DetectBlackPoint(initial, 1, nullptr, true);
    printer->DetectDestinationBlackPoint(black, 1, nullptr, false);
    // The tolerance is tight because the initial black is handed through, not fitted.
    ExpectColor(black, HLColorTypes::kLab, {initial.At(0), 0, 0}, 1e-9);
    HLObjectPtr<HLICCProfile> moved = BlackPointFixture(8, 2, -3);
    moved->DetectBlackPoint(initial, 1, nullptr, true);
    moved->DetectDestinationBlackPoint(black, 1, nullptr, false);
    ExpectColor(black, HLColorTypes::kLab, {initial.At(0), 0, 0}, 1e-9);

    // Clipped below L* 20: the fit over the dark band finds 20.
    HLObjectPtr<HLICCProfile> clipping = BlackPointWithPerceptualB2A(new HLFixtureLightnessFloorTrafo(20));
    HLVector device;
    clipping->DetectDestinationBlackPoint(black, 0, &device, false);
    // The table has nodes at L* 18.75 and 21.875, so the floor of 20 falls between two of them and
    // the fitted value is only near it.
    EXPECT_NEAR(black.At(0), 20, 0.5);
    EXPECT_EQ(device.GetColorType(), HLColorTypes::kCMYK);
    // The earlier algorithm finds the same floor in its 101 steps but keeps its initial black
    // (Lab 0 for intent 0) for a fit above twice that black, at least 2.
    HLSetGlobalBool("UseOldBPC", true);
    clipping->DetectDestinationBlackPoint(black, 0, nullptr, false);
    ExpectColor(black, HLColorTypes::kLab, {0, 0, 0});
    // The constant round trip below must run with the current algorithm, so the flag goes now and
    // not just in TearDown.
    HLRemoveGlobal("UseOldBPC");

    // A round trip that does not rise from black to white has no black point.
    HLObjectPtr<HLICCProfile> constant = BlackPointWithPerceptualB2A(
        new HLFixtureConstantTrafo(HLColorTypes::kLab, HLVector(3, HLColorTypes::kLab, 50.0, 0.0, 0.0)));
    constant->DetectDestinationBlackPoint(black, 0, nullptr, false);
    ExpectColor(black, HLColorTypes::kLab, {0, 0, 0});
}

TEST_F(HLICCBlackPointTest, ProfilesWithoutACIEConnectionAnswerXYZBlack)
{
    HLObjectPtr<HLICCProfile> link(new HLICCProfile(), true);
    link->GetHeader()->deviceClass = HLICCSig("link");
    link->GetHeader()->colorSpace = HLColorTypes::kRGB;
    link->GetHeader()->pcs = HLColorTypes::kCMYK;
    HLVector black;
    link->DetectBlackPoint(black, 0, nullptr, false);
    ExpectColor(black, HLColorTypes::kXYZ, {0, 0, 0});
    ExpectColor(link->CalcRoundTripBlack(0, 3), HLColorTypes::kXYZ, {0, 0, 0});
    double ink = -1;
    ExpectColor(link->GetDeviceBlack(1, &ink), HLColorTypes::kXYZ, {0, 0, 0});
    // The sentinel survives: without a CIE connection the ink output is not written.
    EXPECT_EQ(ink, -1);
}

TEST_F(HLICCBlackPointTest, BlackValuesOfPrinterAndDisplay)
{
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    ExpectColor(printer->GetBlackPoint(false), HLColorTypes::kXYZ, {0, 0, 0});
    HLVector roundTrip = printer->CalcRoundTripBlack(0, 3);
    // The fixture has no 'bkpt' tag, so false gave zero XYZ above, while true computes the black
    // from the round trip.
    HLVector computed = printer->GetBlackPoint(true);
    ASSERT_EQ(computed.GetDim(), roundTrip.GetDim());
    for (int32_t i = 0; i < computed.GetDim(); ++i)
        EXPECT_DOUBLE_EQ(computed.At(i), roundTrip.At(i));
    EXPECT_EQ(roundTrip.GetColorType(), HLColorTypes::kLab);
    // A stored tag wins over the computed black. XYZ runs to 100 here, so one step of ICC's
    // s15Fixed16 numbers is 100/65536, about 0.0015, which the tolerance of 2e-3 covers.
    printer->SetXYZTag(HLICCSig("bkpt"), HLVector(3, HLColorTypes::kXYZ, 1.0, 1.1, 0.9));
    ExpectColor(printer->GetBlackPoint(true), HLColorTypes::kXYZ, {1.0, 1.1, 0.9}, 2e-3);

    double ink = 0;
    HLVector black = printer->GetDeviceBlack(1, &ink);
    EXPECT_EQ(black.GetColorType(), HLColorTypes::kCMYK);
    double sum = 0;
    for (int32_t i = 0; i < 4; ++i)
        sum += black.At(i);
    EXPECT_GE(ink, sum);
    EXPECT_LE(ink, 400);

    HLObjectPtr<HLICCProfile> display = HLMakeMatrixFixture(HLICCSig("mntr"));
    ExpectColor(display->GetDeviceBlack(1, &ink), HLColorTypes::kRGB, {0, 0, 0}, 1e-9);
    // For a display the ink value is not the sum of the black: {0, 0, 0} sums to 0, yet 300 is
    // written.
    EXPECT_DOUBLE_EQ(ink, 300);
    HLVector displayBlack;
    display->DetectBlackPoint(displayBlack, 1, nullptr, false);
    ExpectColor(displayBlack, HLColorTypes::kLab, {0, 0, 0}, 1e-6);
}

TEST_F(HLICCBlackPointTest, BlackPointsAgreeWithLittleCMS)
{
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    HLLcmsProfile lcms(HLWriteProfileBytes(*printer, kHLICCWriteVersion2));
    // The handle is passed to Little CMS below, so the test must end here if the written bytes
    // cannot be opened.
    ASSERT_TRUE(lcms);
    cmsCIEXYZ xyz;
    ASSERT_TRUE(cmsDetectBlackPoint(&xyz, lcms.Get(), INTENT_RELATIVE_COLORIMETRIC, 0));
    cmsCIELab lab;
    // A null white point means D50 to Little CMS, the white of the PCS.
    cmsXYZ2Lab(nullptr, &lab, &xyz);
    HLVector black;
    printer->DetectBlackPoint(black, 1, nullptr, true);
    EXPECT_NEAR(black.At(0), lab.L, 0.1);
    ASSERT_TRUE(cmsDetectDestinationBlackPoint(&xyz, lcms.Get(), INTENT_RELATIVE_COLORIMETRIC, 0));
    cmsXYZ2Lab(nullptr, &lab, &xyz);
    printer->DetectDestinationBlackPoint(black, 1, nullptr, true);
    EXPECT_NEAR(black.At(0), lab.L, 0.1);
}
