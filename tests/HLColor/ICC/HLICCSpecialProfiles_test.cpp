#include "HLColor/ICC/HLICCSpecialProfiles.h"

#include <gtest/gtest.h>

#include "HLTestSupport.h"
#include "HLColor/ICC/HLICCTestSupport.h"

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
