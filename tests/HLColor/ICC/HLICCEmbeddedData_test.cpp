#include <gtest/gtest.h>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCEmbeddedData.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLData/HLDataBase.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/MeasCo/HLCxFReader.h"
#include "HLIO/HLGlobalData.h"
#include "HLTools/HLModuleMgr.h"
#include "HLTestSupport.h"
#include "../MeasCo/HLCxFTestSupport.h"

#include <zlib.h>

#include <string>
#include <vector>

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

namespace {

std::vector<uint8_t> CxFDeflate(const std::string& text)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 9);
    out.resize(size);
    return out;
}

// A CMYK printer profile carrying the document in its 'CxF ' tag, compressed with a few bytes
// in front of the zlib header as the tag type 'ZXML' has them, or as plain text.
HLObjectPtr<HLICCProfile> CxFProfile(const std::string& document, bool compressed)
{
    HLObjectPtr<HLICCProfile> profile = EmbeddedProfile(kCMYK);
    HLObjectPtr<HLICCTag> tag(new HLICCTag(HLICCSig("CxF ")), true);
    std::vector<uint8_t> bytes;
    if (compressed) {
        bytes = {0, 0, 0, 1};
        std::vector<uint8_t> packed = CxFDeflate(document);
        bytes.insert(bytes.end(), packed.begin(), packed.end());
        tag->SetType(HLICCSig("ZXML"));
    } else {
        bytes.assign(document.begin(), document.end());
        tag->SetType(HLICCSig("XML "));
    }
    tag->SetData(bytes.data(), static_cast<uint32_t>(bytes.size()), kHLICCHostOrder);
    tag->AddRef();
    profile->AddTag(tag.Get(), true);
    return profile;
}

}  // namespace

TEST(HLICCEmbeddedData, CxFDocumentsInProfiles)
{
    const std::string document = HLCxFTest::TwoConditionChart();
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        HLObjectPtr<HLICCProfile> profile = CxFProfile(document, compressed);
        EXPECT_EQ(std::string(HLGetEmbeddedCxFText(profile.Get()).GetCString()), document);
        // Only with the fallback flag; the keywords of the document come along.
        EXPECT_EQ(HLGetProfileMeasurementData(profile.Get(), 2, nullptr).GetWidth(), 0);
        HLDataBase keywords;
        HLMatrix lab = HLGetProfileMeasurementData(profile.Get(), 6, &keywords);
        ASSERT_EQ(lab.GetColorType(), kLab);
        EXPECT_EQ(lab.Get(0, 1), 80);
        EXPECT_EQ(keywords.GetString("ORIGINATOR"), "Tester");
        HLMatrix cmyk = HLGetProfileMeasurementData(profile.Get(), 4, nullptr);
        ASSERT_EQ(cmyk.GetColorType(), kCMYK);
        EXPECT_EQ(cmyk.Get(1, 2), 40);
    }
    EXPECT_TRUE(HLGetEmbeddedCxFText(EmbeddedProfile(kCMYK).Get()).IsEmpty());

    // Without the inflater the text cannot be had; the measurement data then are empty.
    HLObjectPtr<HLICCProfile> packed = CxFProfile(document, true);
    HLGetModuleMgr()->UnregisterModule("FlateDecode");
    HLError e = Raised([&] { HLGetEmbeddedCxFText(packed.Get()); });
    HLMatrix none = HLGetProfileMeasurementData(packed.Get(), 6, nullptr);
    HLRegisterInternalModules(*HLGetModuleMgr());
    EXPECT_EQ(e.GetCode(), CreateObjectErr);
    EXPECT_STREQ(e.GetDetail(), "FlateDecode");
    EXPECT_EQ(none.GetWidth(), 0);

    // A document that inflates past the limit stops there.
    std::string huge = document;
    huge.insert(huge.find("</cc:CxF>"), std::string(3 << 20, ' '));
    HLSetGlobalDouble("DecodeLimitBytes", 1 << 20);
    HLObjectPtr<HLICCProfile> bomb = CxFProfile(huge, true);
    HLError limit = Raised([&] { HLGetEmbeddedCxFText(bomb.Get()); });
    HLRemoveGlobal("DecodeLimitBytes");
    EXPECT_EQ(limit.GetCode(), FormatErr);
    EXPECT_STREQ(limit.GetDetail(), "FlateDecode: output limit exceeded");
}

TEST(HLICCEmbeddedData, CxFReaderAndChartsLoadProfileFiles)
{
    const std::string path = testing::TempDir() + "hlcxfprofile.icc";
    CxFProfile(HLCxFTest::TwoConditionChart(), true)->WriteToFile(HLFileSpec(path.c_str()), 0, true, true);
    HLCxFReader reader;
    reader.LoadFromFile(HLFileSpec(path.c_str()), true);
    EXPECT_EQ(reader.GetErrorCode(), 0);
    EXPECT_EQ(reader.GetObjectCount(), 3);

    HLColorChart chart;
    chart.ReadFile(HLFileSpec(path.c_str()));
    EXPECT_EQ(chart.GetData(kLab).Get(0, 1), 80);
    EXPECT_EQ(chart.GetData(kCMYK).Get(1, 2), 40);
    EXPECT_EQ(chart.GetKeyword("SAMPLE_ID/2"), "P3");
    EXPECT_EQ(chart.GetCxFColorSpecCount(), 3);

    // A profile without the document: status 2, no error even when errors are asked for.
    const std::string plain = testing::TempDir() + "hlcxfplain.icc";
    EmbeddedProfile(kCMYK)->WriteToFile(HLFileSpec(plain.c_str()), 0, true, true);
    HLCxFReader empty;
    empty.LoadFromFile(HLFileSpec(plain.c_str()), true);
    EXPECT_EQ(empty.GetErrorCode(), 2);
    EXPECT_FALSE(empty.HasObjects());
    // A document that is no CxF3 is the same to the profile path.
    const std::string other = testing::TempDir() + "hlcxfother.icc";
    CxFProfile("<?xml version=\"1.0\"?><cxf/>", false)->WriteToFile(HLFileSpec(other.c_str()), 0, true, true);
    empty.LoadFromFile(HLFileSpec(other.c_str()), true);
    EXPECT_EQ(empty.GetErrorCode(), 2);
}
