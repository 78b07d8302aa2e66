#include "HLColor/ICC/HLICCSpecialProfiles.h"

#include <gtest/gtest.h>

#include "HLMath/HLTrafo.h"
#include "HLTestSupport.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLMath/HLMatrix.h"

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

namespace {

// XYZ to XYZ: a linear change of the white's share, which a grid holds exactly.
class SpecialProfileXYZShift : public HLTrafo
{
public:
    int32_t GetSrcDim() const override { return 3; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLColorType GetSrcType() const override { return HLColorTypes::kXYZ; }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kXYZ; }
    HLVector DoTrafo(const HLVector& in) override
    {
        return HLVector(3, HLColorTypes::kXYZ, 0.8 * in.At(0) + 10, 0.9 * in.At(1) + 0.05 * in.At(2), 0.7 * in.At(2) + 4);
    }
};

// XYZ (Y = 100) through the profile alone in LittleCMS.
HLVector SpecialProfileLcmsXYZ(HLICCProfileBasic& profile, const HLVector& xyz)
{
    HLLcmsProfile abst(HLWriteProfileBytes(profile, kHLICCWriteVersion2));
    cmsHPROFILE ends[3] = {cmsCreateXYZProfile(), abst.Get(), cmsCreateXYZProfile()};
    cmsHTRANSFORM transform =
        cmsCreateMultiprofileTransform(ends, 3, TYPE_XYZ_DBL, TYPE_XYZ_DBL, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
    HLVector out(3, HLColorTypes::kXYZ);
    if (transform) {
        cmsCIEXYZ in = {xyz.At(0) / 100, xyz.At(1) / 100, xyz.At(2) / 100}, result;
        cmsDoTransform(transform, &in, &result, 1);
        out = HLVector(3, HLColorTypes::kXYZ, 100 * result.X, 100 * result.Y, 100 * result.Z);
        cmsDeleteTransform(transform);
    } else {
        ADD_FAILURE() << "LittleCMS refused the profile";
    }
    cmsCloseProfile(ends[0]);
    cmsCloseProfile(ends[2]);
    return out;
}

void SpecialProfileExpectXYZ(const HLVector& got, double x, double y, double z, double tolerance)
{
    EXPECT_NEAR(got.At(0), x, tolerance);
    EXPECT_NEAR(got.At(1), y, tolerance);
    EXPECT_NEAR(got.At(2), z, tolerance);
}

}  // namespace

TEST(HLICCSpecialProfiles, AbstractMatrixProfileAgreesWithLittleCMS)
{
    HLICCProfileAbst abst;
    abst.SetDescription("abstract matrix");
    HLMatrix first(3, 3);
    first.SetIdentity();
    abst.SetMatrix(first);
    HLMatrix m(3, 3);
    m.SetValues(3, 3, 0.9, 0.1, 0.0, 0.05, 0.9, 0.05, 0.0, 0.1, 0.8);
    abst.SetMatrix(m);
    // The second matrix replaced the first table.
    EXPECT_EQ(HLTagSignatures(abst), (std::vector<uint32_t>{HLICCSig("desc"), HLICCSig("A2B0")}));
    const HLVector xyz(3, HLColorTypes::kXYZ, 50.0, 40.0, 30.0);
    HLObjectPtr<HLTrafo> chain(abst.CreateLutTrafo(HLICCSig("A2B0")), true);
    SpecialProfileExpectXYZ(chain->DoTrafo(xyz), 49, 40, 28, 0.002);
    SpecialProfileExpectXYZ(SpecialProfileLcmsXYZ(abst, xyz), 49, 40, 28, 0.002);
}

TEST(HLICCSpecialProfiles, ColourSpaceMatrixProfileHoldsTheInverse)
{
    HLICCProfileSpace space;
    HLMatrix m(3, 3);
    m.SetValues(3, 3, 0.9, 0.1, 0.0, 0.05, 0.9, 0.05, 0.0, 0.1, 0.8);
    space.SetMatrix(m);
    HLObjectPtr<HLTrafo> forward(space.CreateLutTrafo(HLICCSig("A2B0")), true);
    HLObjectPtr<HLTrafo> back(space.CreateLutTrafo(HLICCSig("B2A0")), true);
    SpecialProfileExpectXYZ(back->DoTrafo(forward->DoTrafo(HLVector(3, HLColorTypes::kXYZ, 50.0, 40.0, 30.0))), 50, 40, 30, 0.01);

    // A singular matrix: the new 'A2B0' stands, the old 'B2A0' stays.
    HLICCTag* oldB2A = space.FindTag(HLICCSig("B2A0"), true);
    HLICCTag* oldA2B = space.FindTag(HLICCSig("A2B0"), true);
    HLMatrix singular(3, 3);
    singular.SetValues(3, 3, 1.0, 2.0, 3.0, 2.0, 4.0, 6.0, 0.0, 0.0, 1.0);
    EXPECT_EQ(Raised([&] { space.SetMatrix(singular); }).GetCode(), SingularMatrixErr);
    EXPECT_EQ(space.FindTag(HLICCSig("B2A0"), true), oldB2A);
    EXPECT_NE(space.FindTag(HLICCSig("A2B0"), true), oldA2B);
    EXPECT_EQ(Raised([&] { space.SetMatrix(HLMatrix(3, 4)); }).GetCode(), DimMismatch);
}

TEST(HLICCSpecialProfiles, AbstractProfileSampledFromATransform)
{
    HLICCProfileAbst abst;
    abst.SetDescription("abstract transform");
    abst.SetTrafo(nullptr, 17, nullptr);
    EXPECT_EQ(abst.GetTagCount(), 1);
    HLObjectPtr<SpecialProfileXYZShift> shift(new SpecialProfileXYZShift(), true);
    abst.SetTrafo(shift.Get(), 9, nullptr);
    HLICCLutTag* tag = static_cast<HLICCLutTag*>(abst.FindTag(HLICCSig("A2B0"), true)->DynamicCast("HLICCLutTag"));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->GetGridPoints(), 9);
    EXPECT_EQ(tag->GetInputEntries(), 256);
    const HLVector xyz(3, HLColorTypes::kXYZ, 30.0, 60.0, 20.0);
    const HLVector want = shift->DoTrafo(xyz);
    HLObjectPtr<HLTrafo> chain(abst.CreateLutTrafo(HLICCSig("A2B0")), true);
    SpecialProfileExpectXYZ(chain->DoTrafo(xyz), want.At(0), want.At(1), want.At(2), 0.005);
    SpecialProfileExpectXYZ(SpecialProfileLcmsXYZ(abst, xyz), want.At(0), want.At(1), want.At(2), 0.005);
}
