#include "HLColor/ICC/HLICCSpecialProfiles.h"

#include <gtest/gtest.h>

#include "HLColor/HLColorTrafo.h"
#include "HLMath/HLTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/ICC/HLICCTestSupport.h"

namespace {

HLMatrix SpecialTestMatrix()
{
    HLMatrix m(3, 3);
    m.SetValues(3, 3, 0.9, 0.1, 0.0, 0.05, 0.9, 0.05, 0.0, 0.1, 0.8);
    return m;
}

// The engine's reading of a profile's table, in natural units.
HLVector SpecialTestEvaluate(HLICCProfile& profile, const char (&signature)[5], const HLVector& color)
{
    HLObjectPtr<HLTrafo> chain(profile.CreateLutTrafo(HLICCSig(signature)), true);
    return chain->DoTrafo(color);
}

// LittleCMS's reading of the written profile's 'A2B0', in its double formats (XYZ with Y = 1 for
// the white, Lab as it is). The profile stands between two PCS profiles: LittleCMS reads an
// abstract profile's table forwards only when another profile comes first. A copy is written,
// since writing sets the header's version.
HLVector SpecialTestLcms(const HLICCProfile& profile, int32_t flags, const HLVector& color)
{
    const bool xyzIn = profile.GetColorSpace() == HLICCSig("XYZ ");
    const bool xyzOut = profile.GetPCS() == HLICCSig("XYZ ");
    HLICCProfile copy(profile);
    HLLcmsProfile lcms(HLWriteProfileBytes(copy, flags));
    EXPECT_TRUE(lcms);
    cmsHPROFILE chain[3] = {xyzIn ? cmsCreateXYZProfile() : cmsCreateLab4Profile(nullptr), lcms.Get(),
                            xyzOut ? cmsCreateXYZProfile() : cmsCreateLab4Profile(nullptr)};
    cmsHTRANSFORM t = cmsCreateMultiprofileTransform(chain, 3, xyzIn ? TYPE_XYZ_DBL : TYPE_Lab_DBL,
                                                     xyzOut ? TYPE_XYZ_DBL : TYPE_Lab_DBL, INTENT_PERCEPTUAL,
                                                     cmsFLAGS_NOOPTIMIZE);
    EXPECT_NE(t, nullptr);
    const double scaleIn = xyzIn ? 0.01 : 1, scaleOut = xyzOut ? 100 : 1;
    double in[3] = {color.At(0) * scaleIn, color.At(1) * scaleIn, color.At(2) * scaleIn};
    double out[3] = {0, 0, 0};
    if (t) {
        cmsDoTransform(t, in, out, 1);
        cmsDeleteTransform(t);
    }
    cmsCloseProfile(chain[0]);
    cmsCloseProfile(chain[2]);
    return HLVector(3, xyzOut ? HLColorTypes::kXYZ : HLColorTypes::kLab, out[0] * scaleOut, out[1] * scaleOut,
                    out[2] * scaleOut);
}

HLICCLutTag* SpecialTestTag(HLICCProfile& profile, const char (&signature)[5])
{
    return dynamic_cast<HLICCLutTag*>(profile.FindTag(HLICCSig(signature), false));
}

// XYZ to XYZ with offsets and a coupling of Y to Z: linear, so a grid holds it exactly.
class SpecialTestXYZShift : public HLTestTypedTrafo
{
public:
    SpecialTestXYZShift() : HLTestTypedTrafo(HLColorTypes::kXYZ, HLColorTypes::kXYZ) {}
    HLVector DoTrafo(const HLVector& in) override
    {
        return XYZ(0.8 * in.At(0) + 10, 0.9 * in.At(1) + 0.05 * in.At(2), 0.7 * in.At(2) + 4);
    }
};

// A Lab edit: darker and less chromatic, with a hue turn that couples a* and b*. L* is only
// scaled: the version-2 encoding of L* in a Lab-to-Lab 'mft2' (0..100 over 0..0xFF00 on both
// sides, the engine's 0..1 over the whole grid) then cancels.
class SpecialTestLabEdit : public HLTestTypedTrafo
{
public:
    SpecialTestLabEdit() : HLTestTypedTrafo(HLColorTypes::kLab, HLColorTypes::kLab) {}
    HLVector DoTrafo(const HLVector& in) override
    {
        return HLVector(3, HLColorTypes::kLab, 0.9 * in.At(0), 0.8 * in.At(1) - 0.1 * in.At(2),
                        0.1 * in.At(1) + 0.8 * in.At(2));
    }
};

}  // namespace

TEST(HLICCSpecialProfiles, NewProfilesAreEmptyOverXYZ)
{
    HLICCProfileSpace space;
    HLICCProfileAbst abst;
    const std::pair<HLICCProfile*, uint32_t> cases[] = {{&space, HLICCSig("spac")}, {&abst, HLICCSig("abst")}};
    for (const auto& [profile, deviceClass] : cases) {
        EXPECT_EQ(profile->GetDeviceClass(), deviceClass);
        EXPECT_EQ(profile->GetColorSpace(), HLICCSig("XYZ "));
        EXPECT_EQ(profile->GetPCS(), HLICCSig("XYZ "));
        EXPECT_EQ(profile->GetTagCount(), 0);
        EXPECT_STREQ(profile->GetClassName(), "HLICCProfile");
        EXPECT_NE(profile->DynamicCast("HLICCProfile"), nullptr);
        EXPECT_NE(profile->DynamicCast("HLICCProfileBasic"), nullptr);
        EXPECT_EQ(profile->DynamicCast("HLICCProfileSpace"), nullptr);
        EXPECT_EQ(profile->DynamicCast("HLICCProfileAbst"), nullptr);
        // The rest of the header keeps the defaults of a new profile.
        HLICCProfile plain;
        EXPECT_EQ(profile->GetHeader()->version, plain.GetHeader()->version);
        EXPECT_EQ(profile->GetHeader()->illuminant[1], plain.GetHeader()->illuminant[1]);
        // LittleCMS reads the written header the same way.
        HLLcmsProfile lcms(HLWriteProfileBytes(*profile, kHLICCWriteVersion2));
        ASSERT_TRUE(lcms);
        EXPECT_EQ(static_cast<uint32_t>(cmsGetDeviceClass(lcms.Get())), deviceClass);
        EXPECT_EQ(cmsGetColorSpace(lcms.Get()), cmsSigXYZData);
        EXPECT_EQ(cmsGetPCS(lcms.Get()), cmsSigXYZData);
    }
}

TEST(HLICCSpecialProfiles, AbstractMatrixProfileAppliesTheMatrixInEngineAndLittleCMS)
{
    HLICCProfileAbst profile;
    profile.SetDescription("matrix");
    profile.GetHeader()->colorSpace = HLICCSig("Lab ");
    // An older table is replaced, and the header is set back to XYZ.
    HLObjectPtr<HLICCLutTag> old(new HLICCLutTag(), true);
    old->Allocate(3, 3, 2, 2, 3);
    profile.AddTag(old.Get(), false);
    profile.SetMatrix(SpecialTestMatrix());
    EXPECT_EQ(profile.GetColorSpace(), HLICCSig("XYZ "));
    EXPECT_EQ(profile.GetPCS(), HLICCSig("XYZ "));
    EXPECT_EQ(profile.GetTagCount(), 2);
    HLICCLutTag* tag = SpecialTestTag(profile, "A2B0");
    ASSERT_NE(tag, nullptr);
    EXPECT_NE(tag, old.Get());
    EXPECT_EQ(tag->GetType(), HLICCSig("mft2"));
    EXPECT_EQ(tag->GetGridPoints(), 2);
    EXPECT_EQ(tag->GetInputEntries(), 2);
    EXPECT_EQ(tag->GetOutputEntries(), 2);

    const HLVector color = XYZ(50, 40, 30);
    ExpectColor(SpecialTestEvaluate(profile, "A2B0", color), HLColorTypes::kXYZ,
                {49, 40, 28}, 0.002);
    ExpectColor(SpecialTestLcms(profile, kHLICCWriteVersion2, color), HLColorTypes::kXYZ, {49, 40, 28}, 0.002);
    HLLcmsProfile lcms(HLWriteProfileBytes(profile, kHLICCWriteVersion2));
    EXPECT_NEAR(cmsGetProfileVersion(lcms.Get()), 2.4, 1e-9);
}

TEST(HLICCSpecialProfiles, ColourSpaceMatrixProfileHoldsTheInverseBackwards)
{
    HLICCProfileSpace profile;
    profile.SetDescription("space");
    profile.SetMatrix(SpecialTestMatrix());
    HLICCLutTag* a2b = SpecialTestTag(profile, "A2B0");
    HLICCLutTag* b2a = SpecialTestTag(profile, "B2A0");
    ASSERT_NE(a2b, nullptr);
    ASSERT_NE(b2a, nullptr);
    const HLVector color = XYZ(50, 40, 30);
    HLVector forward = SpecialTestEvaluate(profile, "A2B0", color);
    ExpectColor(SpecialTestEvaluate(profile, "B2A0", forward), HLColorTypes::kXYZ,
                {50, 40, 30}, 0.003);
    EXPECT_TRUE((b2a->GetMatrix() * a2b->GetMatrix()).IsIdentity(1e-4));

    // A singular matrix: the new 'A2B0' stays, the old 'B2A0' is kept.
    HLMatrix singular(3, 3);
    singular.SetValues(3, 3, 1.0, 2.0, 3.0, 2.0, 4.0, 6.0, 0.0, 0.0, 1.0);
    HLObjectPtr<HLICCTag> oldB2A(b2a);
    EXPECT_EQ(Raised([&] { profile.SetMatrix(singular); }).GetCode(), SingularMatrixErr);
    EXPECT_EQ(SpecialTestTag(profile, "B2A0"), oldB2A.Get());
    HLICCLutTag* newA2B = SpecialTestTag(profile, "A2B0");
    ASSERT_NE(newA2B, nullptr);
    EXPECT_NEAR(newA2B->GetMatrix().Get(1, 1), 4.0, 1e-4);

    // A matrix of the wrong size changes nothing.
    HLMatrix wide(3, 4);
    wide.Fill(0.5);
    EXPECT_EQ(Raised([&] { profile.SetMatrix(wide); }).GetCode(), DimMismatch);
    EXPECT_EQ(SpecialTestTag(profile, "A2B0"), newA2B);
}

TEST(HLICCSpecialProfiles, AbstractTransformProfileSamplesTheTransform)
{
    HLICCProfileAbst profile;
    profile.SetDescription("edit");
    profile.SetTrafo(nullptr, 17, nullptr);
    EXPECT_EQ(profile.GetTagCount(), 1);
    EXPECT_EQ(profile.GetColorSpace(), HLICCSig("XYZ "));

    HLObjectPtr<SpecialTestLabEdit> edit(new SpecialTestLabEdit(), true);
    profile.SetTrafo(edit.Get(), 17, nullptr);
    EXPECT_EQ(profile.GetColorSpace(), HLICCSig("Lab "));
    EXPECT_EQ(profile.GetPCS(), HLICCSig("Lab "));
    HLICCLutTag* tag = SpecialTestTag(profile, "A2B0");
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->GetGridPoints(), 17);
    EXPECT_EQ(tag->GetInputEntries(), 256);
    EXPECT_EQ(tag->GetOutputEntries(), 256);
    for (const HLVector& lab : {HLVector(3, HLColorTypes::kLab, 50, 20, -30), HLVector(3, HLColorTypes::kLab, 90, -60, 70),
                                HLVector(3, HLColorTypes::kLab, 12.5, 0, 0)}) {
        HLVector want = edit->DoTrafo(lab);
        const std::vector<double> values = {want.At(0), want.At(1), want.At(2)};
        ExpectColor(SpecialTestEvaluate(profile, "A2B0", lab), HLColorTypes::kLab, values,
                    0.01);
        for (int32_t flags : {kHLICCWriteVersion2, kHLICCWriteVersion4})
            ExpectColor(SpecialTestLcms(profile, flags, lab), HLColorTypes::kLab, values, 0.02);
    }
}

TEST(HLICCSpecialProfiles, XYZSourcesAreSampledOnTheGammaAxes)
{
    // XYZ to Lab bends most near black: the gamma in the input tables puts more grid nodes there.
    HLObjectPtr<HLDefaultColorTrafo> toLab(new HLDefaultColorTrafo(HLColorTypes::kXYZ, HLColorTypes::kLab), true);
    HLICCProfileAbst profile;
    profile.SetDescription("to Lab");
    profile.SetTrafo(toLab.Get(), 33, nullptr);
    EXPECT_EQ(profile.GetPCS(), HLICCSig("Lab "));
    HLICCLutTag* tag = SpecialTestTag(profile, "A2B0");
    ASSERT_NE(tag, nullptr);
    HLVector ramp;
    tag->GetInputEntry(ramp, 128, HLColorTypes::kXYZ, HLColorTypes::kLab);
    EXPECT_GT(ramp.At(1), 0.85);
    for (const HLVector& xyz : {XYZ(1, 1, 1), XYZ(20, 15, 5), XYZ(80, 90, 70)}) {
        HLVector lab = HLColorConvert(HLColorTypes::kLab, xyz);
        HLVector engine = SpecialTestEvaluate(profile, "A2B0", xyz);
        // Near black the 256-entry gamma tables limit the accuracy, elsewhere the grid.
        ExpectColor(engine, HLColorTypes::kLab, {lab.At(0), lab.At(1), lab.At(2)}, xyz.At(1) < 5 ? 0.5 : 0.15);
        // The tables hold a* and b* over -128 .. 127.996, the engine over -128 .. 128.
        for (int32_t flags : {kHLICCWriteVersion2, kHLICCWriteVersion4})
            ExpectColor(SpecialTestLcms(profile, flags, xyz), HLColorTypes::kLab, {engine.At(0), engine.At(1), engine.At(2)},
                        0.02);
    }
}

TEST(HLICCSpecialProfiles, AbstractXYZProfileHoldsALinearTransformExactly)
{
    HLICCProfileAbst profile;
    profile.SetDescription("shift");
    HLObjectPtr<SpecialTestXYZShift> shift(new SpecialTestXYZShift(), true);
    profile.SetTrafo(shift.Get(), 9, nullptr);
    HLICCLutTag* tag = SpecialTestTag(profile, "A2B0");
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->GetGridPoints(), 9);
    // No gamma for an XYZ destination: the input tables stay ramps.
    HLVector ramp;
    tag->GetInputEntry(ramp, 128, HLColorTypes::kXYZ, HLColorTypes::kXYZ);
    EXPECT_NEAR(ramp.At(0), 128 / 255.0, 1e-4);
    for (const HLVector& xyz : {XYZ(30, 60, 20), XYZ(90, 95, 80), XYZ(2, 1, 3)}) {
        HLVector want = shift->DoTrafo(xyz);
        const std::vector<double> values = {want.At(0), want.At(1), want.At(2)};
        ExpectColor(SpecialTestEvaluate(profile, "A2B0", xyz), HLColorTypes::kXYZ, values, 0.005);
        ExpectColor(SpecialTestLcms(profile, kHLICCWriteVersion2, xyz), HLColorTypes::kXYZ, values, 0.005);
    }
}

TEST(HLICCSpecialProfiles, MatrixProfileGivesItsMatrixThroughEveryProfileTransform)
{
    HLMatrix identity(3, 3);
    identity.SetIdentity();
    for (const HLMatrix& matrix : {identity, SpecialTestMatrix()}) {
        HLICCProfileAbst profile;
        profile.SetDescription("matrix");
        profile.SetMatrix(matrix);
        for (const HLVector& xyz : {XYZ(96.42, 100, 82.49), XYZ(50, 40, 30), XYZ(5, 4, 3)}) {
            HLVector want = XYZ(0, 0, 0);
            for (int32_t r = 0; r < 3; ++r)
                want[r] = matrix.Get(r, 0) * xyz.At(0) + matrix.Get(r, 1) * xyz.At(1) + matrix.Get(r, 2) * xyz.At(2);
            const std::vector<double> values = {want.At(0), want.At(1), want.At(2)};
            ExpectColor(SpecialTestLcms(profile, kHLICCWriteVersion2, xyz), HLColorTypes::kXYZ, values, 0.005);
            ExpectColor(SpecialTestEvaluate(profile, "A2B0", xyz), HLColorTypes::kXYZ, values, 0.002);
            for (int32_t intent : {0, 1}) {
                HLObjectPtr<HLTrafo> exact(profile.CreateDeviceToPCSTrafo(intent, kHLLinkNoTable, nullptr), true);
                ExpectColor(exact->DoTrafo(xyz), HLColorTypes::kXYZ, values, 0.002);
            }
            // A sampled table takes and gives 'Lab '. The tag's two grid points hold the matrix
            // on XYZ only, so the table keeps the grid asked for.
            const HLVector wantLab = HLColorConvert(HLColorTypes::kLab, want);
            for (int32_t grid : {0, 17}) {
                int32_t used = -1;
                HLObjectPtr<HLTrafo> table(profile.CreateDeviceToPCSTrafo(0, grid, &used), true);
                EXPECT_EQ(used, grid);
                EXPECT_EQ(table->GetSrcType(), HLColorTypes::kLab);
                ExpectColor(table->DoTrafo(HLColorConvert(HLColorTypes::kLab, xyz)), HLColorTypes::kLab,
                            {wantLab.At(0), wantLab.At(1), wantLab.At(2)}, 0.1);
            }
        }
    }
}
