#include "HLColor/ICC/HLICCProfileInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"
#include "HLColor/ICC/HLICCTestSupport.h"

namespace {

HLDataBase ProfileInfoOptions()
{
    HLDataBase options;
    options.SetString("ProfileType", "Printer");
    options.SetString("InkTotal", "300");
    options.SetString("Copyright", "a = b {c}");
    options.SetString("Grids/A2B0", "17");
    return options;
}

// The raw block of the 'Info' tag as LittleCMS finds it in the written bytes.
std::string ProfileInfoRawTag(const HLBytes& bytes)
{
    HLLcmsProfile lcms(bytes);
    EXPECT_TRUE(lcms);
    const cmsTagSignature signature = static_cast<cmsTagSignature>(kHLICCInfoTag);
    if (!lcms || !cmsIsTag(lcms.Get(), signature))
        return std::string();
    const cmsUInt32Number n = cmsReadRawTag(lcms.Get(), signature, nullptr, 0);
    std::string raw(n, '\0');
    cmsReadRawTag(lcms.Get(), signature, raw.data(), n);
    return raw;
}

}  // namespace

TEST(HLProfileInfoTag, PlainTextIsAReadableTextTagThatReadsBack)
{
    HLICCProfile profile;
    profile.SetDescription("Info test");
    HLWriteProfileInfoTag(&profile, ProfileInfoOptions(), false);
    const HLBytes bytes = HLWriteProfileBytes(profile);
    const std::string raw = ProfileInfoRawTag(bytes);
    ASSERT_GT(raw.size(), 9u);
    EXPECT_EQ(raw.substr(0, 4), "text");
    EXPECT_EQ(raw.back(), '\0');
    // In the clear: the database's own text form, one zero behind it.
    EXPECT_EQ(raw.substr(8, raw.size() - 9), ProfileInfoOptions().ToText().GetCString());

    HLObjectPtr<HLBuffer> buffer(new HLBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())), true);
    HLICCProfile read;
    read.Read(buffer.Get(), 2);
    bool scrambled = true;
    const HLDataBase options = HLReadProfileInfoTag(&read, &scrambled);
    EXPECT_FALSE(scrambled);
    const HLDataBase expected = ProfileInfoOptions();
    EXPECT_TRUE(options.Equals(&expected, true));
    EXPECT_EQ(options.GetString("Grids/A2B0"), "17");
}

TEST(HLProfileInfoTag, ScrambledReadsEqualToPlainAndReplacesTheOldTag)
{
    HLICCProfile profile;
    HLWriteProfileInfoTag(&profile, HLDataBase(), false);
    HLWriteProfileInfoTag(&profile, ProfileInfoOptions(), true);
    int32_t infoTags = 0;
    for (int32_t i = 0; i < profile.GetTagCount(); ++i)
        infoTags += profile.GetTagAt(i)->GetSignature() == kHLICCInfoTag;
    EXPECT_EQ(infoTags, 1);
    const std::string raw = ProfileInfoRawTag(HLWriteProfileBytes(profile));
    EXPECT_EQ(raw.find("InkTotal"), std::string::npos);

    bool scrambled = false;
    const HLDataBase options = HLReadProfileInfoTag(&profile, &scrambled);
    EXPECT_TRUE(scrambled);
    const HLDataBase expected = ProfileInfoOptions();
    EXPECT_TRUE(options.Equals(&expected, true));
}

TEST(HLProfileInfoTag, MissingTagIsAnEmptySetAndBadTextIsAFormatError)
{
    HLICCProfile profile;
    bool scrambled = true;
    EXPECT_EQ(HLReadProfileInfoTag(&profile, &scrambled).GetCount(), 0);
    EXPECT_FALSE(scrambled);
    EXPECT_EQ(HLReadProfileInfoTag(&profile).GetCount(), 0);
    profile.AddTextTag(kHLICCInfoTag, "InkTotal = 300\nAlone");
    EXPECT_EQ(Raised([&] { HLReadProfileInfoTag(&profile); }).GetCode(), FormatErr);
}

TEST(HLProfileInfoTag, OptionOfAProfileFile)
{
    HLScratchFolder scratch;
    HLICCProfile profile;
    HLWriteProfileInfoTag(&profile, ProfileInfoOptions(), true);
    const HLFileSpec spec(scratch.Path("info.icc").c_str());
    profile.WriteToFile(spec, kHLICCWriteVersion4, true, true);
    EXPECT_TRUE(HLLcmsProfile(scratch.Path("info.icc")));
    EXPECT_EQ(HLGetProfileInfoOption(spec, "InkTotal", "0"), "300");
    EXPECT_EQ(HLGetProfileInfoOption(spec, "Missing", "fallback"), "fallback");
    EXPECT_EQ(Raised([&] { HLGetProfileInfoOption(HLFileSpec(scratch.Path("none.icc").c_str()), "InkTotal", ""); })
                  .GetCode(),
              FileNotOpen);
}
