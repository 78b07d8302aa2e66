#include <gtest/gtest.h>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCEmbeddedData.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLData/HLDataBase.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

HLString EmbeddedCGATS(const char* fields, const char* rows, const char* keyword = "")
{
    return HLString("CGATS.17\n") + keyword + "BEGIN_DATA_FORMAT\n" + fields + "\nEND_DATA_FORMAT\nBEGIN_DATA\n" + rows +
           "END_DATA\n";
}

HLObjectPtr<HLICCProfile> EmbeddedProfile(HLColorType space)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->GetHeader()->deviceClass = HLICCSig("prtr");
    profile->GetHeader()->colorSpace = space;
    profile->GetHeader()->pcs = kLab;
    return profile;
}

}  // namespace

TEST(HLICCEmbeddedData, TagChoiceAndSides)
{
    HLObjectPtr<HLICCProfile> profile = EmbeddedProfile(kCMYK);
    EXPECT_EQ(HLGetProfileMeasurementData(profile.Get(), 3, nullptr).GetWidth(), 0);

    profile->AddTextTag(HLICCSig("DevD"), EmbeddedCGATS("CMYK_C CMYK_M CMYK_Y CMYK_K", "1 2 3 4\n"));
    profile->AddTextTag(HLICCSig("CIED"), EmbeddedCGATS("XYZ_X XYZ_Y XYZ_Z", "10 20 30\n"));
    EXPECT_EQ(HLGetProfileMeasurementData(profile.Get(), 1, nullptr).Get(3, 0), 4);
    HLMatrix cied = HLGetProfileMeasurementData(profile.Get(), 3, nullptr);
    EXPECT_EQ(cied.GetColorType(), kXYZ);
    EXPECT_EQ(cied.Get(1, 0), 20);

    // A target replaces both private texts; 'trg2' comes first only when asked.
    HLDataBase keywords;
    profile->AddTextTag(HLICCSig("targ"),
                        EmbeddedCGATS("CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B", "5 6 7 8 50 1 2\n", "ORIGINATOR \"t\"\n"));
    profile->AddTextTag(HLICCSig("trg2"), EmbeddedCGATS("CMYK_C CMYK_M CMYK_Y CMYK_K", "9 9 9 9\n"));
    EXPECT_EQ(HLGetProfileMeasurementData(profile.Get(), 0, &keywords).Get(0, 0), 5);
    EXPECT_EQ(keywords.GetString("ORIGINATOR"), "t");
    EXPECT_EQ(HLGetProfileMeasurementData(profile.Get(), 1, nullptr).Get(0, 0), 9);
    HLMatrix lab = HLGetProfileMeasurementData(profile.Get(), 2, nullptr);
    EXPECT_EQ(lab.GetColorType(), kLab);
    EXPECT_EQ(lab.Get(0, 0), 50);
    // 'trg2' holds device columns only: the measured side falls back to them.
    HLMatrix fallback = HLGetProfileMeasurementData(profile.Get(), 3, nullptr);
    EXPECT_EQ(fallback.GetColorType(), kCMYK);
    EXPECT_EQ(fallback.Get(0, 0), 9);
}

TEST(HLICCEmbeddedData, SpectralPercentAndCompatibleTypes)
{
    HLString fields, percent, fraction;
    for (int nm = 380; nm <= 730; nm += 10) {
        fields += HLString().Format("SPECTRAL_NM_%d ", nm);
        percent += "60 ";
        fraction += "0.6 ";
    }
    for (const HLString& row : {percent, fraction}) {
        HLObjectPtr<HLICCProfile> profile = EmbeddedProfile(HLMakeColorTypeCode('4', 'C', 'L', 'R'));
        profile->AddTextTag(HLICCSig("targ"), EmbeddedCGATS(("CMYK_C CMYK_M CMYK_Y CMYK_K " + fields).GetCString(),
                                                            ("0 0 0 0 " + row + "\n").GetCString()));
        HLMatrix spectrum = HLGetProfileMeasurementData(profile.Get(), 3, nullptr);
        EXPECT_EQ(spectrum.GetColorType(), kRefl);
        EXPECT_NEAR(spectrum.Get(18, 0), 0.6, 1e-12);
        // A 4CLR profile takes the CMYK columns as compatible.
        EXPECT_EQ(HLGetProfileMeasurementData(profile.Get(), 1, nullptr).GetColorType(), kCMYK);
    }
    EXPECT_EQ(Raised([] { HLGetProfileMeasurementData(nullptr, 1, nullptr); }).GetCode(), ArgErr);
}
