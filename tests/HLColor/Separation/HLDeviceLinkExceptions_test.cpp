/*
 * Checks how automatic exceptions for a device link are worked out, from the smallest helpers to a
 * full run on fixture profiles. Setup takes the two profiles and builds a plain and a test link,
 * and Analyse then writes a text report and fills two flag masks, accepted and rejected. Compare
 * and FormatReport are also driven directly with small hand-made matrices, so their figures can be
 * checked by hand. The blend grid and the flag resolution are free functions and need no profiles.
 */
#include "HLColor/Separation/HLDeviceLinkExceptions.h"

#include <gtest/gtest.h>

#include <string>

#include "HLColor/HLColorExceptions.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLError.h"

using namespace HLColorTypes;
using namespace HLExceptionFlags;
using A = HLDeviceLinkAutoExceptions;

TEST(HLDeviceLinkExceptions, SetupNeedsBothProfiles)
{
    HLDeviceLinkAutoExceptions analysis;
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    try {
        analysis.Setup(printer.Get(), nullptr, 1, 1, -1);
        // FAIL records the failure and returns without throwing, so the handler below cannot
        // swallow it.
        FAIL() << "no error";
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), ArgErr);
        // The number pins down which check raised the error, since ArgErr alone could come from
        // another one. It has to change together with the code that throws.
        EXPECT_EQ(e.GetLine(), 2900);
    }
}

TEST(HLDeviceLinkExceptions, MethodsFollowTheChannelRule)
{
    HLObjectPtr<HLICCProfile> cmyk = HLMakePrinterFixture();
    HLObjectPtr<HLICCProfile> rgb = HLMakeMatrixFixture(HLICCSig("mntr"));
    // The table holds plain pointers, so cmyk and rgb must stay in scope while the loop runs.
    struct Case {
        HLICCProfile* src;
        HLICCProfile* dst;
        int32_t method, expected;
    };
    // Requested method 4 resolves by channels: 1 for CMYK to CMYK, 6 for RGB to CMYK, 0 for CMYK
    // to RGB. Requests for 6 and 0 between CMYK profiles come back unchanged.
    const Case cases[] = {{cmyk.Get(), cmyk.Get(), 4, 1}, {rgb.Get(), cmyk.Get(), 4, 6}, {cmyk.Get(), rgb.Get(), 4, 0},
                          {cmyk.Get(), cmyk.Get(), 6, 6}, {cmyk.Get(), cmyk.Get(), 0, 0}};
    for (const Case& c : cases) {
        HLDeviceLinkAutoExceptions analysis;
        analysis.Setup(c.src, c.dst, 1, c.method, -1);
        EXPECT_EQ(analysis.GetPlainLink()->GetMethod(), c.expected);
        EXPECT_NE(analysis.GetPlainLink()->GetChain(), nullptr);
        EXPECT_EQ(analysis.GetTestLink()->GetMethod(), c.expected);
    }
}

TEST(HLDeviceLinkExceptions, RGBToCMYKSkipsTheBlackCandidates)
{
    HLObjectPtr<HLICCProfile> cmyk = HLMakePrinterFixture();
    HLObjectPtr<HLICCProfile> rgb = HLMakeMatrixFixture(HLICCSig("mntr"));
    HLDeviceLinkAutoExceptions analysis;
    analysis.Setup(rgb.Get(), cmyk.Get(), 1, 1, -1);
    HLString report;
    // Starting with all bits set makes an output that Analyse fails to write show up in the mask
    // checks below.
    int32_t accepted = -1;
    int32_t rejected = -1;
    analysis.Analyse(report, accepted, rejected);
    const std::string text = report.GetCString();
    for (const char* name : {"PureBlack", "LinearizeGray", "BlackOverprint", "Duplex", "Triplex"}) {
        SCOPED_TRACE(name);
        // The verdict must follow the name directly, which proves that no measured values were
        // printed for the candidate.
        const size_t at = text.find(std::string(name) + ":\n=> not ok (skipped)\n");
        EXPECT_NE(at, std::string::npos);
    }
    EXPECT_TRUE(rejected & kPureBlack);
    // Duplex makes no sense for a three-channel source, so the normalisation never tries it.
    EXPECT_FALSE(rejected & kDuplex);
    EXPECT_FALSE(accepted & kDuplex);
    EXPECT_TRUE(accepted & kPureC);
    EXPECT_FALSE(accepted & kPureBlack);
    EXPECT_EQ(accepted & rejected, 0);
}

TEST(HLDeviceLinkExceptions, CompareAndReport)
{
    HLMatrix devA(4, 2, kCMYK);
    HLMatrix devB(4, 2, kCMYK);
    // Each column pair differs in one channel only, by 5 in the first and by 3 in the second, so
    // the expected device delta is the larger, 5.
    devA.SetCol(0, HLVector(4, kCMYK, 10.0, 20.0, 30.0, 40.0));
    devB.SetCol(0, HLVector(4, kCMYK, 10.0, 25.0, 30.0, 40.0));
    devA.SetCol(1, HLVector(4, kCMYK, 0.0, 0.0, 0.0, 0.0));
    devB.SetCol(1, HLVector(4, kCMYK, 0.0, 0.0, 0.0, 3.0));
    HLMatrix labA(3, 2, kLab);
    HLMatrix labB(3, 2, kLab);
    labA.SetCol(0, HLVector(3, kLab, 50.0, 0.0, 0.0));
    labB.SetCol(0, HLVector(3, kLab, 51.2, 0.5, 0.0));
    labA.SetCol(1, HLVector(3, kLab, 90.0, 0.0, 0.0));
    labB.SetCol(1, HLVector(3, kLab, 90.0, 0.0, 0.0));
    HLVector tol = A::DefaultTolerances();
    HLVector values;
    A::Compare(values, devA, labA, devB, labB, tol);
    EXPECT_DOUBLE_EQ(values.At(A::kDeltaDevice), 5.0);
    // From the first column: sqrt(1.2² + 0.5²) = sqrt(1.69) = 1.3. The second Lab pair is
    // identical.
    EXPECT_NEAR(values.At(A::kDeltaE), 1.3, 1e-9);
    // The maximum is the largest ratio over the enabled entries.
    auto largestRatio = [&](int32_t first) {
        double r = 0;
        // A disabled entry has tolerance -1, so a non-negative value gives a ratio of zero or less
        // and cannot raise r.
        for (int32_t i = first; i < A::kMaximum; ++i)
            r = std::max(r, values.At(i) / tol.At(i));
        return 100 * r;
    };
    EXPECT_NEAR(values.At(A::kMaximum), largestRatio(0), 1e-9);
    // The device delta alone gives 100 * 5 / 20 = 25, and Delta-E only 13. Another entry may be
    // higher, hence a lower bound.
    EXPECT_GE(values.At(A::kMaximum), 25.0);
    HLString report;
    A::FormatReport(report, tol, values);
    const std::string text = report.GetCString();
    EXPECT_NE(text.find("Delta-E = 1.3 (10.0)\n"), std::string::npos);
    EXPECT_NE(text.find("Delta-DCS (%) = 5.0 (20.0)\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 6), "=> ok\n");
    // A disabled entry is neither reported nor counted.
    tol[A::kDeltaDevice] = -1;
    A::Compare(values, devA, labA, devB, labB, tol);
    A::FormatReport(report, tol, values);
    EXPECT_EQ(std::string(report.GetCString()).find("Delta-DCS"), std::string::npos);
    // Starting at 1 leaves out index 0, which the test takes to be the disabled kDeltaDevice.
    EXPECT_NEAR(values.At(A::kMaximum), largestRatio(1), 1e-9);
    // Over tolerance.
    tol = A::DefaultTolerances();
    // 1.3 against 1.0 is 130 percent, which turns the verdict.
    tol[A::kDeltaE] = 1.0;
    A::Compare(values, devA, labA, devB, labB, tol);
    A::FormatReport(report, tol, values);
    EXPECT_NE(std::string(report.GetCString()).find("=> not ok\n"), std::string::npos);
    // An empty value vector stands for a candidate that was not measured. The exact match also
    // shows that FormatReport replaces the old text instead of appending.
    A::FormatReport(report, tol, HLVector());
    EXPECT_STREQ(report.GetCString(), "=> not ok (skipped)\n");
}

TEST(HLDeviceLinkExceptions, BlendGridOrderAndCounts)
{
    const HLVector start(4, kCMYK, 0.0, 0.0, 0.0, 10.0);
    HLMatrix grid;
    HLMakeBlendGrid(grid, start, HLVector(4, kCMYK, 100.0, 0, 0, 0), 2, HLVector(4, kCMYK, 0, 100.0, 0, 0), 3,
                    HLVector(4, kCMYK, 0, 0, 100.0, 0), 0);
    // A count of 0 leaves the third ramp out rather than emptying the grid, so the width is 2 * 3.
    // This is an ASSERT because the loops below read all six columns.
    ASSERT_EQ(grid.GetWidth(), 6);
    EXPECT_EQ(grid.GetHeight(), 4);
    EXPECT_EQ(grid.GetColorType(), kCMYK);
    for (int32_t f = 0; f < 2; ++f) {
        for (int32_t i = 0; i < 3; ++i) {
            // The second ramp runs fastest. Column 4 has f = 1 and i = 1, giving 100, 50, 0, 10,
            // with the last channel kept from start.
            const HLVector c = grid.GetCol(f * 3 + i);
            EXPECT_DOUBLE_EQ(c.At(0), 100.0 * f);
            EXPECT_DOUBLE_EQ(c.At(1), 50.0 * i);
            EXPECT_DOUBLE_EQ(c.At(2), 0.0);
            EXPECT_DOUBLE_EQ(c.At(3), 10.0);
        }
    }
}

TEST(HLDeviceLinkExceptions, ResolveFlags)
{
    // "AutoOff" opens the groups and removes the rejected members.
    EXPECT_EQ(HLResolveAutoExceptionFlags(kAutoOff | kPurePrimaries, 0, kPureC), 0x20600020);
    // Without "AutoOff" the flags stay; "AutoOn" adds the accepted ones.
    EXPECT_EQ(HLResolveAutoExceptionFlags(kPurePrimaries, kPureBlack, kPurePrimaries), kPurePrimaries);
    EXPECT_EQ(HLResolveAutoExceptionFlags(kAutoOn, kPureBlack | kMaxCMY, 0), kAutoOn | kPureBlack | kMaxCMY);
    // With both switches on, rejection wins: kPureBlack is in both masks and is missing from the
    // result. The group flag itself stays set although its member kPureCY is removed.
    EXPECT_EQ(HLResolveAutoExceptionFlags(kAutoOn | kAutoOff | kPureSecondaries, kPureBlack, kPureCY | kPureBlack),
              kAutoOn | kAutoOff | kPureSecondaries | kPureMY | kPureCM);
}
