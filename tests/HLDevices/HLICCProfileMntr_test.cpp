// Display profiles from a display model, each written and read back by LittleCMS.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "HLColor/HLColors.h"
#include "HLColor/HLStandardRGBTrafo.h"
#include "HLColor/HLWhiteXYZTrafo.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLDevices/HLGamma.h"
#include "HLDevices/HLICCProfileMntr.h"
#include "HLDevices/HLMonitorMgr.h"
#include "HLDevices/HLMonitorTrafo.h"
#include "HLMath/HLMathTools.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLSystem/Platform/HLPlatformDisplays.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kRGB;
using HLColorTypes::kXYZ;

// A display with its own primaries, a D65 white of 120 cd/m^2, a black (when asked) and one
// gamma per channel.
HLObjectPtr<HLMonitorTrafo> MntrTestModel(bool withBlack)
{
    // The primaries add up to about (114.1, 120, 130.5), close to the white set below. The
    // differing gammas of 2.2, 2.0 and 1.8 make swapped channels visible.
    HLObjectPtr<HLMonitorTrafo> model(new HLMonitorTrafo(), true);
    model->SetPrimaries(HLVector(3, kXYZ, 49.5, 25.5, 2.3), HLVector(3, kXYZ, 42.6, 85.8, 14.2),
                        HLVector(3, kXYZ, 22.0, 8.7, 114.0));
    // The absolute white is (114.0564, 120, 130.6596); the luminance checks compare against these
    // numbers.
    model->SetWhite(HLVector(3, kXYZ, 95.047 * 1.2, 120, 108.883 * 1.2));
    if (withBlack)
        model->SetBlack(HLVector(3, kXYZ, 0.5, 0.5, 0.6));
    HLColorLinearization tone(kRGB);
    tone.GetCurve(0).SetGamma(2.2);
    tone.GetCurve(1).SetGamma(2.0);
    tone.GetCurve(2).SetGamma(1.8);
    model->SetToneCurves(&tone);
    return model;
}

// The model's colour adapted to D50 by Bradford, on the ICC scale.
HLVector MntrExpectedD50(HLMonitorTrafo& model, const HLVector& rgb)
{
    // The source white is the model's own colour for RGB 255, so that input lands on the D50 white
    // whatever the display's luminance. The factor 0.01 takes Y from 100 to 1.
    HLObjectPtr<HLWhiteXYZTrafo> adapt(
        new HLWhiteXYZTrafo(model.DoTrafo(HLVector(3, kRGB, 255, 255, 255)), HLMakeD50White(), 2), true);
    return adapt->DoTrafo(model.DoTrafo(rgb)) * 0.01;
}

// LittleCMS transforms between the written profile and XYZ, evaluated without optimisation.
class MntrLcmsTransform : public HLLcmsTransform
{
public:
    // toXYZ picks the direction. The RGB side uses doubles in 0..1, so callers divide the 0..255
    // samples by 255 on the way in and multiply by 255 on the way out.
    MntrLcmsTransform(const HLLcmsProfile& profile, int intent, bool toXYZ)
        : HLLcmsTransform(profile, TYPE_RGB_DBL, false, intent, toXYZ)
    {
    }
    HLVector Apply(const HLVector& in) const { return HLLcmsTransform::Apply(in, 0); }
};

// Uses EXPECT so that one bad channel does not hide the others. The text in what names the table
// under test in the failure message.
void ExpectMntrNear(const HLVector& a, const HLVector& b, double tolerance, const char* what)
{
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(a.At(i), b.At(i), tolerance) << what << " channel " << i;
}

// Pure red puts two channels at 0, and the other colours mix the channels unevenly. Tests of the
// backward tables that need to stay off zero list their own colours instead.
const HLVector kMntrSamples[] = {HLVector(3, kRGB, 255, 255, 255), HLVector(3, kRGB, 255, 0, 0),
                                 HLVector(3, kRGB, 30, 200, 90),    HLVector(3, kRGB, 128, 128, 128),
                                 HLVector(3, kRGB, 240, 60, 180),   HLVector(3, kRGB, 70, 110, 250)};

}  // namespace

TEST(HLICCProfileMntr, MatrixTagsDescribeTheAdaptedDisplay)
{
    HLObjectPtr<HLMonitorTrafo> model = MntrTestModel(false);
    HLObjectPtr<HLICCProfileMntr> profile(new HLICCProfileMntr(), true);
    EXPECT_EQ(profile->GetDeviceClass(), HLICCSig("mntr"));
    EXPECT_EQ(profile->GetColorSpace(), HLICCSig("RGB "));
    EXPECT_EQ(profile->GetPCS(), HLICCSig("XYZ "));
    // The class name reported is that of the base class, not HLICCProfileMntr.
    EXPECT_STREQ(profile->GetClassName(), "HLICCProfile");
    // Method 2 is the Bradford adaptation, and true stores D50 as the media white in place of the
    // display's own.
    profile->SetMatrixTags(*model, 2, true);
    profile->SetTRCs(*model->GetToneCurves());

    HLLcmsProfile lcms(HLWriteProfileBytes(*profile, kHLICCWriteVersion2));
    ASSERT_TRUE(lcms);
    // cmsReadTag returns memory that the profile handle owns, so it is not freed here and must not
    // be used after lcms is gone.
    const cmsCIEXYZ* white = static_cast<const cmsCIEXYZ*>(cmsReadTag(lcms.Get(), cmsSigMediaWhitePointTag));
    ASSERT_NE(white, nullptr);
    EXPECT_NEAR(white->X, 0.9642, 1e-4);
    EXPECT_NEAR(white->Y, 1.0, 1e-4);
    EXPECT_NEAR(white->Z, 0.8249, 1e-4);
    const cmsCIEXYZ* lumi = static_cast<const cmsCIEXYZ*>(cmsReadTag(lcms.Get(), cmsSigLuminanceTag));
    ASSERT_NE(lumi, nullptr);
    // Unlike the media white, the luminance tag keeps the display's absolute, unadapted white in
    // cd/m^2.
    EXPECT_NEAR(lumi->X, 114.0564, 1e-3);
    EXPECT_NEAR(lumi->Y, 120, 1e-3);
    EXPECT_NEAR(lumi->Z, 130.6596, 1e-3);
    // Bradford from D65 to D50 as published.
    const double* chad = static_cast<const double*>(cmsReadTag(lcms.Get(), cmsSigChromaticAdaptationTag));
    ASSERT_NE(chad, nullptr);
    // The nine values are a 3 x 3 matrix in row order, the layout in which LittleCMS hands out the
    // 'chad' tag.
    const double bradford[9] = {1.0478, 0.0229, -0.0501, 0.0295, 0.9905, -0.0171, -0.0092, 0.0150, 0.7521};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(chad[i], bradford[i], 1e-3) << i;

    // No LUT tags have been set, so LittleCMS has to build this transform from the colorant and
    // TRC tags.
    MntrLcmsTransform forward(lcms, INTENT_RELATIVE_COLORIMETRIC, true);
    ASSERT_TRUE(forward);
    for (const HLVector& rgb : kMntrSamples)
        ExpectMntrNear(forward.Apply(rgb * (1.0 / 255)), MntrExpectedD50(*model, rgb), 1e-3, "matrix/TRC");

    // Without the D50 flag the display white, Y 1; method 0 gives the identity 'chad'.
    profile->SetMatrixTags(*model, 0, false);
    // The second SetMatrixTags call has replaced the tags of the first in the same profile. The
    // white now reads 95.047 * 1.2 / 120 = 0.95047: the luminance is divided out, but nothing is
    // adapted.
    HLLcmsProfile plain(HLWriteProfileBytes(*profile, kHLICCWriteVersion2));
    white = static_cast<const cmsCIEXYZ*>(cmsReadTag(plain.Get(), cmsSigMediaWhitePointTag));
    EXPECT_NEAR(white->X, 0.95047, 1e-4);
    EXPECT_NEAR(white->Z, 1.08883, 1e-4);
    chad = static_cast<const double*>(cmsReadTag(plain.Get(), cmsSigChromaticAdaptationTag));
    ASSERT_NE(chad, nullptr);
    // In a 3 x 3 matrix stored by rows, indices 0, 4 and 8 are the diagonal.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(chad[i], i % 4 == 0 ? 1 : 0, 1e-6) << i;
}

TEST(HLICCProfileMntr, Version4LuminanceKeepsOnlyY)
{
    HLObjectPtr<HLMonitorTrafo> model = MntrTestModel(false);
    HLObjectPtr<HLICCProfileMntr> profile(new HLICCProfileMntr(), true);
    // The header version is set before the tags are made, and the write flag below names the same
    // version.
    profile->GetHeader()->version = HLICCProfileBasic::kVersion4;
    profile->SetMatrixTags(*model, 2, true);
    profile->SetTRCs(*model->GetToneCurves());
    HLLcmsProfile lcms(HLWriteProfileBytes(*profile, kHLICCWriteVersion4));
    ASSERT_TRUE(lcms);
    const cmsCIEXYZ* lumi = static_cast<const cmsCIEXYZ*>(cmsReadTag(lcms.Get(), cmsSigLuminanceTag));
    ASSERT_NE(lumi, nullptr);
    // The same model gives X 114.0564 and Z 130.6596 in a version 2 profile; here both must be
    // exactly 0, with no tolerance.
    EXPECT_EQ(lumi->X, 0);
    EXPECT_NEAR(lumi->Y, 120, 1e-3);
    EXPECT_EQ(lumi->Z, 0);
}

TEST(HLICCProfileMntr, TRCsFromGammas)
{
    HLObjectPtr<HLICCProfileMntr> profile(new HLICCProfileMntr(), true);
    profile->SetTRCsFromGammas(HLVector(3, 0, 2.2, 2.2, 2.2));
    for (uint32_t signature : {HLICCSig("rTRC"), HLICCSig("gTRC"), HLICCSig("bTRC")}) {
        // The cast yields null both for an absent tag and for a tag of another type, so the ASSERT
        // covers the two cases.
        HLICCCurveTag* tag = dynamic_cast<HLICCCurveTag*>(profile->FindTag(signature, true));
        ASSERT_NE(tag, nullptr) << signature;
        HLVector curve;
        tag->GetCurve(curve, 0, 1);
        // A plain gamma is stored as a curve with one entry, the exponent itself, in steps of
        // 1/256: 2.2 becomes 563 / 256 = 2.1992, within the tolerance.
        ASSERT_EQ(curve.GetDim(), 1) << signature;
        EXPECT_NEAR(curve.At(0), 2.2, 1 / 256.0) << signature;
    }
    // Values that are not positive choose a fixed curve instead of an exponent. Here 0 gives red
    // the lightness table and -5 gives blue the sRGB curve, while green stays a plain power.
    profile->SetTRCsFromGammas(HLVector(3, 0, 0, 2.2, -5));
    HLLcmsProfile lcms(HLWriteProfileBytes(*profile, kHLICCWriteVersion2));
    ASSERT_TRUE(lcms);
    const cmsToneCurve* red = static_cast<const cmsToneCurve*>(cmsReadTag(lcms.Get(), cmsSigRedTRCTag));
    const cmsToneCurve* green = static_cast<const cmsToneCurve*>(cmsReadTag(lcms.Get(), cmsSigGreenTRCTag));
    const cmsToneCurve* blue = static_cast<const cmsToneCurve*>(cmsReadTag(lcms.Get(), cmsSigBlueTRCTag));
    ASSERT_TRUE(red && green && blue);
    EXPECT_EQ(cmsGetToneCurveEstimatedTableEntries(red), 256u);
    // An input of 0.5 is lightness 50, and ((50 + 16) / 116) cubed is 0.18419.
    EXPECT_NEAR(cmsEvalToneCurveFloat(red, 0.5f), 0.18419, 1e-4);  // CIE lightness decoding
    // cmsEstimateGamma returns a negative number when the curve strays too far from a pure power,
    // so this checks the shape as well as the exponent.
    EXPECT_NEAR(cmsEstimateGamma(green, 0.01), 2.2, 1e-2);
    EXPECT_NEAR(cmsEvalToneCurveFloat(blue, 0.5f), 1.055 * std::pow(0.5, 1 / 2.4) - 0.055, 1e-4);  // sRGB encoding
}

TEST(HLICCProfileMntr, LutTagsFollowTheModel)
{
    // With a black the colorimetric pair carries the black offset through matrix and tables.
    HLObjectPtr<HLMonitorTrafo> model = MntrTestModel(true);
    HLObjectPtr<HLICCProfileMntr> profile(new HLICCProfileMntr(), true);
    profile->SetMatrixTags(*model, 2, true);
    profile->SetTRCs(*model->GetToneCurves());
    // 9 is the number of grid points per channel, and 2 is again the Bradford method.
    profile->SetLutTags(*model, 9, 2);
    const std::vector<uint32_t> expected = {HLICCSig("A2B1"), HLICCSig("B2A1"), HLICCSig("A2B0"), HLICCSig("B2A0")};
    std::vector<uint32_t> luts;
    // The profile also holds matrix, white and TRC tags, so the list is filtered before the
    // comparison. What remains must match in order and in number, which also rules out duplicates.
    for (uint32_t signature : HLTagSignatures(*profile))
        if (std::find(expected.begin(), expected.end(), signature) != expected.end())
            luts.push_back(signature);
    EXPECT_EQ(luts, expected);
    EXPECT_EQ(profile->GetGridPoints(HLICCSig("B2A0")), 9);

    HLLcmsProfile lcms(HLWriteProfileBytes(*profile, kHLICCWriteVersion2));
    ASSERT_TRUE(lcms);
    // LittleCMS prefers a LUT tag to the matrix and curves when both are present, so these two
    // transforms run through A2B1 and B2A1 although the profile has matrix tags.
    MntrLcmsTransform forward(lcms, INTENT_RELATIVE_COLORIMETRIC, true);
    MntrLcmsTransform backward(lcms, INTENT_RELATIVE_COLORIMETRIC, false);
    ASSERT_TRUE(forward && backward);
    for (const HLVector& rgb : kMntrSamples)
        ExpectMntrNear(forward.Apply(rgb * (1.0 / 255)), MntrExpectedD50(*model, rgb), 1e-3, "A2B1");
    // Away from the channels' zero, where the inverse tone curves are steepest.
    for (const HLVector& rgb : {HLVector(3, kRGB, 30, 200, 90), HLVector(3, kRGB, 128, 128, 128),
                                HLVector(3, kRGB, 240, 60, 180), HLVector(3, kRGB, 255, 255, 255)})
        ExpectMntrNear(backward.Apply(MntrExpectedD50(*model, rgb)) * 255, rgb, 0.3, "B2A1");
}

TEST(HLICCProfileMntr, PerceptualPairInvertsADisplayWithoutBlack)
{
    HLObjectPtr<HLMonitorTrafo> model = MntrTestModel(false);
    HLObjectPtr<HLICCProfileMntr> profile(new HLICCProfileMntr(), true);
    // No matrix or TRC tags are set, so the transforms below have nothing but the tables to work
    // with.
    profile->SetLutTags(*model, 9, 2);
    HLLcmsProfile lcms(HLWriteProfileBytes(*profile, kHLICCWriteVersion2));
    ASSERT_TRUE(lcms);
    // The perceptual intent selects the A2B0 and B2A0 pair.
    MntrLcmsTransform forward(lcms, INTENT_PERCEPTUAL, true), backward(lcms, INTENT_PERCEPTUAL, false);
    ASSERT_TRUE(forward && backward);
    for (const HLVector& rgb : {HLVector(3, kRGB, 30, 200, 90), HLVector(3, kRGB, 128, 128, 128),
                                HLVector(3, kRGB, 240, 60, 180), HLVector(3, kRGB, 70, 110, 250)}) {
        // The backward table is fed the forward table's own result, so the second check measures
        // the pair as a round trip, including the rounding of the forward side.
        const HLVector xyz = forward.Apply(rgb * (1.0 / 255));
        ExpectMntrNear(xyz, MntrExpectedD50(*model, rgb), 1e-3, "A2B0");
        ExpectMntrNear(backward.Apply(xyz) * 255, rgb, 0.3, "B2A0");
    }
}

TEST(HLICCProfileMntr, LutTagsWithoutToneCurvesUseGamma2)
{
    HLObjectPtr<HLMonitorTrafo> model = MntrTestModel(false);
    // Null takes the tone curves away from the model.
    model->SetToneCurves(nullptr);
    HLObjectPtr<HLICCProfileMntr> profile(new HLICCProfileMntr(), true);
    profile->SetLutTags(*model, 5, 2);
    for (uint32_t signature : {HLICCSig("A2B1"), HLICCSig("A2B0")}) {
        HLICCLutTag* tag = dynamic_cast<HLICCLutTag*>(profile->FindTag(signature, true));
        ASSERT_NE(tag, nullptr) << signature;
        EXPECT_EQ(tag->GetInputEntries(), 256);
        HLVector entry;
        // Input entry 128 of 256 stands for 128 / 255, whose square is 0.25197. The tolerance is
        // one step of a 16-bit entry.
        tag->GetInputEntry(entry, 128, kRGB, kXYZ);
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(entry.At(c), (128 / 255.0) * (128 / 255.0), 1 / 65535.0) << signature << c;
    }
    HLICCLutTag* b2a1 = dynamic_cast<HLICCLutTag*>(profile->FindTag(HLICCSig("B2A1"), true));
    ASSERT_NE(b2a1, nullptr);
    // The backward input tables take XYZ and have 4096 entries against 256 on the forward side.
    EXPECT_EQ(b2a1->GetInputEntries(), 4096);
    HLVector entry;
    // Entry 2048 of 4096 must read 2048 / 4095 = 0.50012, so the table is a straight ramp: the
    // gamma of 2 applies to the forward tables only.
    b2a1->GetInputEntry(entry, 2048, kXYZ, kRGB);
    EXPECT_NEAR(entry.At(1), 2048 / 4095.0, 1 / 65535.0);  // default tables without tone curves
}

TEST(HLICCProfileMntr, Version4PerceptualTablesMoveTheBlack)
{
    HLObjectPtr<HLMonitorTrafo> model = MntrTestModel(false);
    HLObjectPtr<HLICCProfileMntr> v2(new HLICCProfileMntr(), true);
    HLObjectPtr<HLICCProfileMntr> v4(new HLICCProfileMntr(), true);
    // The version has to be in the header before SetLutTags runs, because the tables are computed
    // for the version found there. This is the only difference between the two profiles.
    v4->GetHeader()->version = HLICCProfileBasic::kVersion4;
    v2->SetLutTags(*model, 5, 2);
    v4->SetLutTags(*model, 5, 2);
    // Reads the first entry of the output tables, the value that a grid result of 0 turns into. A
    // shift of the black shows up here without evaluating the whole table.
    auto outputZero = [](HLICCProfileMntr& profile) {
        HLICCLutTag* tag = dynamic_cast<HLICCLutTag*>(profile.FindTag(HLICCSig("A2B0"), true));
        HLVector v;
        tag->GetOutputEntry(v, 0, kRGB, kXYZ);
        return v;
    };
    // Version 2 must leave this entry at exactly 0, while version 4 lifts it.
    EXPECT_EQ(outputZero(*v2).At(1), 0);
    EXPECT_GT(outputZero(*v4).At(1), 0);
    HLLcmsProfile lcms(HLWriteProfileBytes(*v4, kHLICCWriteVersion4));
    ASSERT_TRUE(lcms);
    // The table itself (LittleCMS's transforms add their own black-point compensation for
    // version 4): the device black is the black of the version-4 perceptual reference medium,
    // in the 16-bit XYZ encoding of 'mft2' (1.0 is 1 + 32767/32768).
    const cmsPipeline* a2b0 = static_cast<const cmsPipeline*>(cmsReadTag(lcms.Get(), cmsSigAToB0Tag));
    ASSERT_NE(a2b0, nullptr);
    const cmsFloat32Number zero[3] = {0, 0, 0};
    cmsFloat32Number black[3] = {};
    // Evaluating the pipeline directly goes round the rendering-intent handling of a transform, so
    // the numbers are those stored in the tag.
    cmsPipelineEvalFloat(zero, black, a2b0);
    // The pipeline's 1.0 is the largest 16-bit code, which stands for XYZ 1.99997. An expected Y
    // of 0.0034731 therefore comes out of the pipeline as about 0.0017366.
    const double scale = 1 + 32767.0 / 32768;
    EXPECT_NEAR(black[0] * scale, 0.00336, 1e-4);
    EXPECT_NEAR(black[1] * scale, 0.0034731, 1e-4);
    EXPECT_NEAR(black[2] * scale, 0.00287, 1e-4);
    MntrLcmsTransform forward(lcms, INTENT_PERCEPTUAL, true), backward(lcms, INTENT_PERCEPTUAL, false);
    ASSERT_TRUE(forward && backward);
    // The grey is already on the 0..1 scale, so no factor of 255 appears here; the tolerance of
    // 3e-3 is about 0.77 of an RGB unit.
    const HLVector grey = HLVector(3, 0, 0.5, 0.5, 0.5);
    ExpectMntrNear(backward.Apply(forward.Apply(grey)), grey, 3e-3, "perceptual round trip");
}

TEST(HLICCProfileMntr, SingleLutTagsAndTheirErrors)
{
    HLObjectPtr<HLMonitorTrafo> model(new HLMonitorTrafo(), true);
    // Tone gamma 1 makes the model linear, which the exact comparison at the end of the test
    // depends on.
    model->SetToneGamma(1.0);
    HLObjectPtr<HLICCProfileMntr> profile(new HLICCProfileMntr(), true);
    ExpectError([&] { profile->SetB2A0(*model, 2); }, MissingICCTag, 640);
    // A null transform is skipped without an error and without adding a tag.
    profile->SetLutTag(nullptr, HLICCSig("A2B0"), 256, 256, 5);
    EXPECT_EQ(profile->GetTagCount(), 0);
    // Three rows and four columns give a transform with four inputs, which cannot serve as a table
    // for three RGB channels.
    HLMatrix fourInputs(3, 4);
    HLObjectPtr<HLMatrixTrafo> four(new HLMatrixTrafo(fourInputs), true);
    ExpectError([&] { profile->SetLutTag(four.Get(), HLICCSig("A2B0"), 256, 256, 5); }, DimMismatch, 560);
    // Null is skipped here too, whereas a real transform without tone curves, as below, raises an
    // error.
    profile->SetLutTagsFromTransform(nullptr);
    // A display model has no tone curves of its own to put into the tables.
    ExpectError([&] { profile->SetLutTagsFromTransform(model.Get()); }, InvalidTrafo, 600);
    // The factory function has to return a tag, so unlike the two setters it raises an error for
    // null.
    ExpectError([&] { HLObjectPtr<HLICCLutTag>(HLMakeRGBMatrixLutTag(nullptr, HLICCSig("A2B0")), true); },
                PtrInvalid, 610);
    // The refused calls must not leave a half-made tag behind.
    EXPECT_EQ(profile->GetTagCount(), 0);

    // A linear display sampled on a small grid is exact.
    profile->SetLutTag(model.Get(), HLICCSig("A2B0"), 256, 256, 5);
    HLLcmsProfile lcms(HLWriteProfileBytes(*profile, kHLICCWriteVersion2));
    ASSERT_TRUE(lcms);
    MntrLcmsTransform forward(lcms, INTENT_PERCEPTUAL, true);
    ASSERT_TRUE(forward);
    // Interpolation between grid points reproduces a linear function, so five points per channel
    // are enough. The expected colour is the model's own, divided by 100 and not adapted to D50,
    // because SetLutTag samples the transform as it is given.
    for (const HLVector& rgb : kMntrSamples)
        ExpectMntrNear(forward.Apply(rgb * (1.0 / 255)), model->DoTrafo(rgb) * 0.01, 1e-3, "A2B0");
}

TEST(HLICCProfileMntr, MatrixLutTagsOfAStandardSpaceRoundTripTheGreyRamp)
{
    HLObjectPtr<HLStandardRGBTrafo> srgb(new HLStandardRGBTrafo(0, 0, 3), true);
    HLObjectPtr<HLICCLutTag> a2b1(HLMakeRGBMatrixLutTag(srgb.Get(), HLICCSig("A2B1")), true);
    HLObjectPtr<HLICCLutTag> b2a1(HLMakeRGBMatrixLutTag(srgb.Get(), HLICCSig("B2A1")), true);
    EXPECT_EQ(a2b1->GetType(), HLICCSig("mft2"));
    EXPECT_EQ(a2b1->GetInputEntries(), 256);
    EXPECT_EQ(a2b1->GetOutputEntries(), 256);
    // Two grid points per channel are just the corners of the cube. That is enough for the linear
    // matrix step, while the bend of the tone curve sits in the one-dimensional tables.
    EXPECT_EQ(a2b1->GetGridPoints(), 2);
    // The backward direction looks up linear XYZ, where the inverse curve is steep near black, so
    // its input tables are finer than the 256 entries of the forward side.
    EXPECT_EQ(b2a1->GetInputEntries(), 1024);
    EXPECT_EQ(b2a1->GetOutputEntries(), 256);
    EXPECT_EQ(b2a1->GetGridPoints(), 2);

    HLObjectPtr<HLICCProfileMntr> profile(new HLICCProfileMntr(), true);
    // The header starts with a colour space and a PCS that do not fit the tables, to show that
    // SetLutTagsFromTransform overwrites both.
    profile->GetHeader()->colorSpace = HLICCSig("GRAY");
    profile->GetHeader()->pcs = HLICCSig("Lab ");
    profile->SetLutTagsFromTransform(srgb.Get());
    EXPECT_EQ(profile->GetColorSpace(), HLICCSig("RGB "));
    EXPECT_EQ(profile->GetPCS(), HLICCSig("XYZ "));
    // One transform fills the tables of all three intents, with the A2B tags ahead of the B2A
    // tags.
    EXPECT_EQ(HLTagSignatures(*profile),
              (std::vector<uint32_t>{HLICCSig("A2B0"), HLICCSig("A2B1"), HLICCSig("A2B2"), HLICCSig("B2A0"),
                                     HLICCSig("B2A1"), HLICCSig("B2A2")}));

    HLLcmsProfile lcms(HLWriteProfileBytes(*profile, kHLICCWriteVersion2));
    ASSERT_TRUE(lcms);
    MntrLcmsTransform forward(lcms, INTENT_RELATIVE_COLORIMETRIC, true);
    MntrLcmsTransform backward(lcms, INTENT_RELATIVE_COLORIMETRIC, false);
    ASSERT_TRUE(forward);
    ASSERT_TRUE(backward);
    // Device white must arrive at D50 without an adaptation step in this test, so the transform's
    // XYZ is already relative to D50.
    ExpectMntrNear(forward.Apply(HLVector(3, 0, 1.0, 1.0, 1.0)), HLMakeD50White() * 0.01, 2e-3, "white");
    for (const HLVector& rgb : kMntrSamples) {
        const HLVector xyz = srgb->DoTrafo(rgb) * 0.01;
        ExpectMntrNear(forward.Apply(rgb * (1.0 / 255)), xyz, 3e-3, "A2B1");
        // The backward table alone, fed the exact colour.
        ExpectMntrNear(backward.Apply(xyz), rgb * (1.0 / 255), 2.0 / 255, "B2A1");
    }
    // Steps of 5 give 52 greys and hit both ends, since 255 = 51 * 5.
    for (int32_t v = 0; v < 256; v += 5) {
        const HLVector grey(3, 0, v / 255.0, v / 255.0, v / 255.0);
        ExpectMntrNear(backward.Apply(forward.Apply(grey)), grey, 2.0 / 255, "grey round trip");
    }
}

namespace {

// The worst difference in RGB units (0..255) over a 9 x 9 x 9 grid of RGB values, corners
// included, between each value and what the LittleCMS pipeline of the backward tag gives for
// its colour: the pipeline of the forward tag's result, or else the model's own, adapted to D50.
double MntrWorstRoundTrip(HLMonitorTrafo& model, const HLLcmsProfile& lcms, cmsTagSignature forwardTag,
                          cmsTagSignature backwardTag)
{
    // A forwardTag of 0 means that there is no forward table to use, and the model's colour is
    // computed instead.
    const cmsPipeline* forward =
        forwardTag ? static_cast<const cmsPipeline*>(cmsReadTag(lcms.Get(), forwardTag)) : nullptr;
    const cmsPipeline* backward = static_cast<const cmsPipeline*>(cmsReadTag(lcms.Get(), backwardTag));
    // An unreadable tag returns infinity, so the caller's EXPECT_LT fails instead of passing on an
    // untouched worst value of 0.
    if ((forwardTag && !forward) || !backward)
        return HUGE_VAL;
    // 'mft2' XYZ: 1.0 is 1 + 32767/32768 of the pipeline's range.
    const double scale = 1 + 32767.0 / 32768;
    double worst = 0;
    for (int32_t node = 0; node < 9 * 9 * 9; ++node) {
        // Turns the node number 0..728 into three grid coordinates in 0..1, in steps of 1/8. This
        // is the range of the pipeline; the model wants 0..255 and gets the value times 255.
        const HLVector rgb = GridIndexToVector(node, 3, 9);
        const cmsFloat32Number in[3] = {float(rgb.At(0)), float(rgb.At(1)), float(rgb.At(2))};
        cmsFloat32Number pcs[3] = {}, out[3] = {};
        if (forward) {
            cmsPipelineEvalFloat(in, pcs, forward);
        } else {
            // Dividing by scale brings the colour into the pipeline's range, where XYZ 1.0 is
            // about 0.50001. Without it the backward table would read every colour as nearly twice
            // too bright.
            const HLVector xyz = MntrExpectedD50(model, rgb * 255);
            for (int32_t c = 0; c < 3; ++c)
                pcs[c] = static_cast<cmsFloat32Number>(xyz.At(c) / scale);
        }
        // The two pipelines are joined by hand, so no intent or black-point step of LittleCMS
        // comes between them.
        cmsPipelineEvalFloat(pcs, out, backward);
        // The largest error of any channel at any node counts, and the factor 255 turns it into
        // RGB units.
        for (int32_t c = 0; c < 3; ++c)
            worst = std::max(worst, std::fabs(double(out[c]) - in[c]) * 255);
    }
    return worst;
}

}  // namespace

TEST(HLICCProfileMntr, BackwardTablesInvertTheForwardOnesForADisplayWithBlackAndCalibration)
{
    // A black above 0 and calibration curves of gamma 1.2: the B2A tables must take the black
    // off before they invert the tone curves, and undo the calibration last. Each pair is read
    // by LittleCMS as its two pipelines, one fed into the other. The tone curves are linear:
    // behind steeper ones the 16-bit XYZ of a LUT tag cannot tell a channel at 0 from one a few
    // units above.
    HLObjectPtr<HLMonitorTrafo> model = MntrTestModel(false);
    model->SetBlack(HLVector(3, kXYZ, 0.5, 0.5, 0.5));
    model->SetCalibrationGammas(HLVector(3, 0, 1.2, 1.2, 1.2));
    // Replaces the 2.2, 2.0 and 1.8 curves that MntrTestModel has set.
    model->SetToneGamma(1.0);
    // Both versions run, since version 4 also moves the black of the perceptual pair and its B2A0
    // has to undo that as well.
    for (const bool version4 : {false, true}) {
        HLObjectPtr<HLICCProfileMntr> profile(new HLICCProfileMntr(), true);
        if (version4)
            profile->GetHeader()->version = HLICCProfileBasic::kVersion4;
        // 17 grid points put a node at each sixteenth, so the 9 x 9 x 9 test values, at eighths,
        // fall on nodes of the forward grid.
        profile->SetLutTags(*model, 17, 2);
        HLLcmsProfile lcms(HLWriteProfileBytes(*profile, version4 ? kHLICCWriteVersion4 : kHLICCWriteVersion2));
        ASSERT_TRUE(lcms) << version4;
        EXPECT_LT(MntrWorstRoundTrip(*model, lcms, cmsSigAToB1Tag, cmsSigBToA1Tag), 1.0) << "B2A1 " << version4;
        EXPECT_LT(MntrWorstRoundTrip(*model, lcms, cmsSigAToB0Tag, cmsSigBToA0Tag), 1.0) << "B2A0 " << version4;
    }

    // A model without tone curves is linear: the backward tables take only the black off. Its
    // forward tables stand in gamma 2.0 curves, so the backward ones are fed the model's colours.
    model->SetToneCurves(nullptr);
    HLObjectPtr<HLICCProfileMntr> profile(new HLICCProfileMntr(), true);
    profile->SetLutTags(*model, 17, 2);
    HLLcmsProfile lcms(HLWriteProfileBytes(*profile, kHLICCWriteVersion2));
    ASSERT_TRUE(lcms);
    // The zero signature makes the helper compute the colour from the model, which leaves the
    // backward table as the only table under test.
    EXPECT_LT(MntrWorstRoundTrip(*model, lcms, cmsTagSignature(0), cmsSigBToA1Tag), 1.0) << "B2A1, no tone curves";
    EXPECT_LT(MntrWorstRoundTrip(*model, lcms, cmsTagSignature(0), cmsSigBToA0Tag), 1.0) << "B2A0, no tone curves";
}

TEST(HLICCProfileMntr, ForwardTablesOfACalibratedDisplayFollowItIntoTheDarks)
{
    // Calibration curves in front of gamma tone curves: the grid must not be left to
    // interpolate the calibration's bend, which a 9-point grid spreads over the whole of the
    // darks.
    HLObjectPtr<HLMonitorTrafo> model = MntrTestModel(false);
    // Two exponents above 1 and one below bend the channels in opposite directions, so one shared
    // correction could not satisfy all three.
    model->SetCalibrationGammas(HLVector(3, 0, 1.2, 1.3, 0.8));
    HLObjectPtr<HLICCProfileMntr> profile(new HLICCProfileMntr(), true);
    profile->SetLutTags(*model, 9, 2);
    HLLcmsProfile lcms(HLWriteProfileBytes(*profile, kHLICCWriteVersion2));
    ASSERT_TRUE(lcms);
    const double scale = 1 + 32767.0 / 32768;
    for (cmsTagSignature signature : {cmsSigAToB1Tag, cmsSigAToB0Tag}) {
        const cmsPipeline* forward = static_cast<const cmsPipeline*>(cmsReadTag(lcms.Get(), signature));
        ASSERT_NE(forward, nullptr);
        // Nine grid points lie 31.875 RGB units apart. Values such as 10, 16 and 20 therefore fall
        // inside the first cell, where interpolating a bent curve would go wrong most; 128 and the
        // last colour cover the brighter range.
        for (const HLVector& rgb : {HLVector(3, kRGB, 32, 32, 32), HLVector(3, kRGB, 20, 60, 10),
                                    HLVector(3, kRGB, 64, 16, 40), HLVector(3, kRGB, 128, 128, 128),
                                    HLVector(3, kRGB, 240, 60, 180)}) {
            const cmsFloat32Number in[3] = {float(rgb.At(0) / 255), float(rgb.At(1) / 255), float(rgb.At(2) / 255)};
            cmsFloat32Number out[3] = {};
            cmsPipelineEvalFloat(in, out, forward);
            // The tolerance grows with the colour: at 0.01 it is 0.0002 + 0.00005. The fixed part
            // is a little over one and a half steps of the 16-bit encoding, 1/32768 each, and
            // keeps the darkest values from being held to less than the tag can store.
            const HLVector want = MntrExpectedD50(*model, rgb);
            // 2 % of the colour, and no finer than the 16-bit encoding.
            for (int32_t c = 0; c < 3; ++c)
                EXPECT_NEAR(out[c] * scale, want.At(c), 0.02 * want.At(c) + 5e-5)
                    << (signature == cmsSigAToB0Tag ? "A2B0" : "A2B1") << " at " << rgb.At(0) << " " << rgb.At(1)
                    << " " << rgb.At(2) << " channel " << c;
        }
    }
}

namespace {

// The display list and the monitor manager outlive a single test, so both are cleared before and
// after. Otherwise display numbers, and the names the manager holds for them, would depend on
// which tests ran earlier.
class HLICCProfileMntrVCGT : public ::testing::Test
{
protected:
    HLICCProfileMntrVCGT()
    {
        HLPlatform::RemoveAllSimulatedDisplays();
        HLDeleteMonitorMgr();
    }
    ~HLICCProfileMntrVCGT() override
    {
        HLPlatform::RemoveAllSimulatedDisplays();
        HLDeleteMonitorMgr();
    }

    using MntrGammaPtr = std::unique_ptr<HLGamma, HLGammaDisposer>;

    // Gives each channel its own slope and offset, so a swapped channel or a shifted index cannot
    // go unnoticed. Entry 255 is 65535, 43691 and 21847 for channels 0, 1 and 2; the largest just
    // fits 16 bits.
    static uint16_t RampValue(uint32_t c, uint32_t i) { return static_cast<uint16_t>((i * 257 * (3 - c)) / 3 + c); }
};

}  // namespace

TEST_F(HLICCProfileMntrVCGT, RampRoundTrips)
{
    HLObjectPtr<HLICCProfileMntr> profile(new HLICCProfileMntr(), true);
    MntrGammaPtr ramp(HLGamma::Create()), copy(HLGamma::Create());
    // Asking for a ramp that the profile does not have is an error, not an identity ramp.
    ExpectError([&] { profile->GetVCGT(copy.get()); }, MissingICCTag, 420);
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t i = 0; i < 256; ++i)
            ramp->SetEntry(c, i, RampValue(c, i));
    profile->SetVCGT(ramp.get());
    // The first comparison stays in memory, so a failure here points to the tag and a failure
    // further down to writing or reading.
    profile->GetVCGT(copy.get());
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t i = 0; i < 256; ++i)
            ASSERT_EQ(copy->GetEntry(c, i), RampValue(c, i)) << c << " " << i;

    // Written and read back, by the engine and by LittleCMS.
    const HLBytes bytes = HLWriteProfileBytes(*profile, kHLICCWriteVersion2);
    HLObjectPtr<HLBuffer> in(new HLBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), true);
    HLObjectPtr<HLICCProfileMntr> back(new HLICCProfileMntr(), true);
    back->Read(in.Get(), 2);
    MntrGammaPtr read(HLGamma::Create());
    back->GetVCGT(read.get());
    EXPECT_EQ(read->GetEntry(1, 200), RampValue(1, 200));
    HLLcmsProfile lcms(bytes);
    ASSERT_TRUE(lcms);
    // LittleCMS returns 'vcgt' as an array of three tone curve pointers, one per channel, and the
    // profile handle keeps ownership of them.
    cmsToneCurve** curves = static_cast<cmsToneCurve**>(cmsReadTag(lcms.Get(), cmsSigVcgtTag));
    ASSERT_NE(curves, nullptr);
    // i * 257 puts the 16-bit input on an entry of the 256-entry table, so interpolation hardly
    // matters and a tolerance of 2 is enough.
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t i : {0u, 51u, 128u, 255u})
            EXPECT_NEAR(cmsEvalToneCurve16(curves[c], static_cast<cmsUInt16Number>(i * 257)), RampValue(c, i), 2)
                << c << " " << i;
}

TEST_F(HLICCProfileMntrVCGT, FromASimulatedDisplay)
{
    const int32_t display = HLPlatform::AddSimulatedDisplay("Display 1", true, false);
    uint16_t ramp[HLPlatform::kGammaRampEntries];
    // The platform layer takes the ramp as one array, channel after channel, so entry i of channel
    // c stands at 256 * c + i.
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t i = 0; i < 256; ++i)
            ramp[256 * c + i] = RampValue(c, i);
    ASSERT_EQ(HLPlatform::WriteGammaRamp(display, ramp), 0);
    HLObjectPtr<HLICCProfileMntr> profile(new HLICCProfileMntr(), true);
    // The ramp goes from the display into the tag in one call; it is read back into a separate
    // object to compare it.
    profile->SetVCGTFromDisplay(display);
    MntrGammaPtr read(HLGamma::Create());
    profile->GetVCGT(read.get());
    for (uint32_t c = 0; c < 3; ++c)
        EXPECT_EQ(read->GetEntry(c, 77), RampValue(c, 77)) << c;

    // A display without ramp, and no display at all: no 'vcgt' (one without ramp data would be
    // a bare type header), and LittleCMS reads every tag of the profile without a complaint.
    const int32_t plain = HLPlatform::AddSimulatedDisplay("Simulated Monitor 1", false, false);
    HLDeleteMonitorMgr();  // the monitor list is built once; the next one holds the new display
    // The first index is a known display without a ramp, the second lies beyond the end of the
    // list. Both must be passed over without an error.
    for (int32_t index : {plain, plain + 5}) {
        HLObjectPtr<HLICCProfileMntr> empty(new HLICCProfileMntr(), true);
        // The three curves are the only tags set here, so a count of 3 further down confirms that
        // nothing else was added.
        empty->SetTRCsFromGammas(HLVector(3, 0, 2.2, 2.2, 2.2));
        empty->SetVCGTFromDisplay(index);
        EXPECT_EQ(empty->FindTag(HLICCSig("vcgt"), false), nullptr) << index;
        const HLBytes bytes = HLWriteProfileBytes(*empty, kHLICCWriteVersion2);
        HLObjectPtr<HLBuffer> in(new HLBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), true);
        HLObjectPtr<HLICCProfileMntr> back(new HLICCProfileMntr(), true);
        back->Read(in.Get(), 2);
        MntrGammaPtr none(HLGamma::Create());
        ExpectError([&] { back->GetVCGT(none.get()); }, MissingICCTag, 420);

        // The counter is handed to the context as its user data. The error handler is a plain C
        // callback, so its lambda cannot capture the variable and fetches it from the context
        // instead.
        int errors = 0;
        cmsContext context = cmsCreateContext(nullptr, &errors);
        cmsSetLogErrorHandlerTHR(context, [](cmsContext c, cmsUInt32Number, const char*) {
            ++*static_cast<int*>(cmsGetContextUserData(c));
        });
        // Opening the profile in this context sends its errors to the counting handler and not to
        // the default one.
        cmsHPROFILE lcms =
            cmsOpenProfileFromMemTHR(context, bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
        ASSERT_NE(lcms, nullptr) << index;
        EXPECT_FALSE(cmsIsTag(lcms, cmsSigVcgtTag)) << index;
        const cmsInt32Number tags = cmsGetTagCount(lcms);
        EXPECT_EQ(tags, 3) << index;
        // LittleCMS parses a tag when it is first read, so each tag is read once to bring out an
        // error in its data.
        for (cmsInt32Number t = 0; t < tags; ++t)
            EXPECT_NE(cmsReadTag(lcms, cmsGetTagSignature(lcms, static_cast<cmsUInt32Number>(t))), nullptr) << t;
        // The profile was allocated in the context, so it is closed first.
        cmsCloseProfile(lcms);
        cmsDeleteContext(context);
        // Checked after closing, so that errors logged during cleanup count too.
        EXPECT_EQ(errors, 0) << index;
    }
}

TEST(HLICCProfileMntr, AdaptPrimariesToD50)
{
    // sRGB's primaries under D65 sum to its white; adapted they sum to D50 and the black follows
    // the same adaptation.
    HLVector red(3, kXYZ, 41.24, 21.26, 1.93), green(3, kXYZ, 35.76, 71.52, 11.92), blue(3, kXYZ, 18.05, 7.22, 95.05);
    // The sum is (95.05, 100, 108.9). It is taken before the call below, which overwrites the
    // primaries in place.
    const HLVector white = red + green + blue;
    HLVector black(3, kXYZ, 0.95, 1, 1.09);
    HLAdaptPrimariesToD50(white, red, green, blue, black, 2);
    // The adaptation is linear, so adapting the parts and adding them equals adapting their sum.
    // That makes the result D50 up to rounding, and 1e-9 is a fair limit.
    ExpectMntrNear(red + green + blue, HLMakeD50White(), 1e-9, "sum");
    // Bradford-adapted sRGB red as published (D50 matrix of sRGB, first column).
    ExpectMntrNear(red, HLVector(3, kXYZ, 43.61, 22.25, 1.39), 0.05, "red");
    // Built from the same white and method, this transform gives an independent value for the
    // black, starting from its original numbers because the variable has already been overwritten.
    HLObjectPtr<HLWhiteXYZTrafo> bradford(new HLWhiteXYZTrafo(white, HLMakeD50White(), 2), true);
    ExpectMntrNear(black, bradford->DoTrafo(HLVector(3, kXYZ, 0.95, 1, 1.09)), 1e-9, "black");
}

