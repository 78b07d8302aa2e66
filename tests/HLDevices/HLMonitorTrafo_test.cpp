#include <gtest/gtest.h>

#include "HLColor/HLColors.h"
#include "HLDevices/HLMonitorTrafo.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kRGB;
using HLColorTypes::kXYZ;

void ExpectMonitorXYZ(const HLVector& xyz, const HLVector& expected, double tolerance)
{
    ASSERT_EQ(xyz.GetColorType(), kXYZ);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(xyz.At(i), expected.At(i), tolerance) << i;
}

}  // namespace

TEST(HLMonitorTrafo, InitialStateIsTheDefaultDisplay)
{
    HLObjectPtr<HLMonitorTrafo> model(new HLMonitorTrafo(), true);
    EXPECT_STREQ(model->GetClassName(), "HLCIETrafo");
    ASSERT_NE(model->GetMatrixTrafo(), nullptr);
    ASSERT_NE(model->GetToneCurves(), nullptr);
    ASSERT_NE(model->GetCalibrationCurves(), nullptr);
    EXPECT_EQ(model->GetCorrection(), nullptr);
    EXPECT_EQ(model->GetInverseCorrection(), nullptr);
    EXPECT_TRUE(model->GetCalibrationCurves()->IsIdentity(0));
    EXPECT_EQ(model->GetToneCurves()->GetCurve(2).GetValues().At(0), 2.0);

    const HLVector d50 = HLMakeD50White();
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 255, 255, 255)), d50, 1e-9);
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 0, 0, 0)), HLVector(3, kXYZ, 0, 0, 0), 1e-9);
    // Gamma 2.0: half the device value is a quarter of the light.
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 127.5, 127.5, 127.5)), d50 * 0.25, 1e-9);
    // The primaries have the chromaticities of the engine's default RGB conversion.
    HLObjectPtr<HLRGBXYZMatrixTrafo> plain(new HLRGBXYZMatrixTrafo(0, 0), true);
    HLVector own[3], given[3];
    model->GetMatrixTrafo()->GetPrimaries(own[0], own[1], own[2]);
    plain->GetPrimaries(given[0], given[1], given[2]);
    for (int32_t p = 0; p < 3; ++p)
        for (int32_t i = 0; i < 2; ++i)
            EXPECT_NEAR(own[p].At(i) / own[p].Sum(), given[p].At(i) / given[p].Sum(), 1e-9) << p << i;
}

TEST(HLMonitorTrafo, PartsApplyInOrderAndInvert)
{
    HLObjectPtr<HLMonitorTrafo> model(new HLMonitorTrafo(), true);
    model->SetCalibrationGammas(HLVector(3, 0, 0.5, 1, 1));
    // Calibration sqrt, then the tone curve squares: the red channel becomes linear.
    HLVector red = model->DoTrafo(HLVector(3, kRGB, 127.5, 0, 0));
    HLVector r, g, b;
    model->GetMatrixTrafo()->GetPrimaries(r, g, b);
    ExpectMonitorXYZ(red, r * 0.5, 1e-9);

    // A correction that halves every value sits between calibration and tone curves.
    model->SetCorrection(new HLFactorTrafo(HLVector(3, 0, 0.5, 0.5, 0.5)), new HLFactorTrafo(HLVector(3, 0, 2, 2, 2)),
                         true);
    ASSERT_NE(model->GetCorrection(), nullptr);
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 255, 0, 0)), r * 0.25, 1e-9);
    for (const HLVector& c : {HLVector(3, kRGB, 200, 30, 90), HLVector(3, kRGB, 12, 250, 128)}) {
        HLVector back = model->ConvertTo(kRGB, model->DoTrafo(c));
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_NEAR(back.At(i), c.At(i), 1e-9) << i;
    }
    // Half a pair is no correction.
    model->SetCorrection(new HLFactorTrafo(HLVector(3, 0, 0.5, 0.5, 0.5)), nullptr, true);
    EXPECT_EQ(model->GetCorrection(), nullptr);

    model->SetToneGamma(1.0);
    model->SetToneCurves(nullptr);
    model->SetCalibrationCurves(nullptr);
    EXPECT_EQ(model->GetToneCurves(), nullptr);
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 127.5, 0, 0)), r * 0.5, 1e-9);
    model->Reset();
    ASSERT_NE(model->GetToneCurves(), nullptr);
    EXPECT_TRUE(model->GetCalibrationCurves()->IsIdentity(0));
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 255, 0, 0)), r, 1e-9);
}

TEST(HLMonitorTrafo, ColoursAndCurvesAreSetOnTheModel)
{
    HLObjectPtr<HLMonitorTrafo> model(new HLMonitorTrafo(), true);
    const HLVector red(3, kXYZ, 40, 21, 2), green(3, kXYZ, 35, 70, 12), blue(3, kXYZ, 18, 8, 95);
    model->SetPrimaries(red, green, blue);
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 255, 255, 255)), red + green + blue, 1e-9);
    const HLVector white(3, kXYZ, 95.047, 100, 108.883);
    model->SetWhite(white);
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 255, 255, 255)), white, 1e-9);
    model->SetBlack(HLVector(3, kXYZ, 0.3, 0.3, 0.4));
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 0, 0, 0)), HLVector(3, kXYZ, 0.3, 0.3, 0.4), 1e-9);
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 255, 255, 255)), white, 1e-9);

    HLCurveLinearization curve;
    curve.SetGamma(0);  // CIE lightness decoding
    model->SetToneCurveAll(curve);
    HLColorLinearization copy(kRGB);
    copy.GetCurve(1).SetGamma(3);
    model->SetToneCurves(&copy);
    copy.GetCurve(1).SetGamma(1);  // the model keeps its own copy
    EXPECT_EQ(model->GetToneCurves()->GetCurve(1).GetValues().At(0), 3);
    EXPECT_TRUE(model->GetToneCurves()->GetCurve(0).IsIdentity(0));
}
