/*
 * Checks how profiling options and whole embedded profiles travel inside the tags of an ICC
 * profile, and how the end profiles of a device link are found from them. The first tests write an
 * option set, look at the raw tag through LittleCMS as an independent reader, and read the set
 * back from memory or from a file. The device-link tests give a CMYK-to-Lab link a 'psid' tag,
 * option paths or embedded profiles and then ask for one of its ends. That lookup answers from the
 * shared profile list, so folders are registered through the fixture's Manager before the question
 * is put.
 */
#include "HLColor/ICC/HLICCProfileInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "HLColor/ICC/HLICCProfileListSupport.h"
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
    // EXPECT_TRUE records a failure but does not leave the function, so the handle is tested again
    // before it is used. An absent tag also ends here, with an empty string.
    if (!lcms || !cmsIsTag(lcms.Get(), signature))
        return std::string();
    // Called with a null buffer, LittleCMS only reports the size of the tag; the second call fills
    // a string of exactly that size.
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
    // A text element has 8 bytes in front of its characters (type signature and reserved word) and
    // one zero behind them, 9 in all. The fatal assertion is needed because the substr and back
    // calls below rely on that length.
    ASSERT_GT(raw.size(), 9u);
    EXPECT_EQ(raw.substr(0, 4), "text");
    EXPECT_EQ(raw.back(), '\0');
    // In the clear: the database's own text form, one zero behind it.
    EXPECT_EQ(raw.substr(8, raw.size() - 9), ProfileInfoOptions().ToText().GetCString());

    HLObjectPtr<HLBuffer> buffer(new HLBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())), true);
    HLICCProfile read;
    read.Read(buffer.Get(), 2);
    // Starts at the opposite of the expected answer, so a reader that never sets the flag is
    // noticed.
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
    // An empty plain set goes in first, so that the second write meets an existing tag with the
    // same signature and has to replace it, not add another.
    HLWriteProfileInfoTag(&profile, HLDataBase(), false);
    HLWriteProfileInfoTag(&profile, ProfileInfoOptions(), true);
    int32_t infoTags = 0;
    // Each comparison yields 0 or 1, so the sum is the number of tags with this signature.
    for (int32_t i = 0; i < profile.GetTagCount(); ++i)
        infoTags += profile.GetTagAt(i)->GetSignature() == kHLICCInfoTag;
    EXPECT_EQ(infoTags, 1);
    const std::string raw = ProfileInfoRawTag(HLWriteProfileBytes(profile));
    // The plain form would show this key name in the raw block; the scrambled one must not.
    EXPECT_EQ(raw.find("InkTotal"), std::string::npos);

    // Here the flag starts as false, because true is the expected answer.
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
    // A profile without the tag counts as one without options: the result has no entries, no error
    // is raised, and the flag is reset to false. The flag argument may also be left out, as in the
    // second call.
    EXPECT_EQ(HLReadProfileInfoTag(&profile, &scrambled).GetCount(), 0);
    EXPECT_FALSE(scrambled);
    EXPECT_EQ(HLReadProfileInfoTag(&profile).GetCount(), 0);
    // The first line is a proper entry, but "Alone" has no equals sign. One such line fails the
    // whole read; the entry before it is not returned as a partial result.
    profile.AddTextTag(kHLICCInfoTag, "InkTotal = 300\nAlone");
    EXPECT_EQ(Raised([&] { HLReadProfileInfoTag(&profile); }).GetCode(), FormatErr);
}

TEST(HLProfileInfoTag, OptionOfAProfileFile)
{
    HLScratchFolder scratch;
    HLICCProfile profile;
    // Scrambled on purpose: the file-level query has to recognise and undo this form by itself,
    // since its caller passes only a file, a key and a fallback.
    HLWriteProfileInfoTag(&profile, ProfileInfoOptions(), true);
    const HLFileSpec spec(scratch.Path("info.icc").c_str());
    profile.WriteToFile(spec, kHLICCWriteVersion4, true, true);
    EXPECT_TRUE(HLLcmsProfile(scratch.Path("info.icc")));
    EXPECT_EQ(HLGetProfileInfoOption(spec, "InkTotal", "0"), "300");
    EXPECT_EQ(HLGetProfileInfoOption(spec, "Missing", "fallback"), "fallback");
    // The fallback covers a missing key only. A file that cannot be opened raises an error and
    // does not yield the fallback text.
    EXPECT_EQ(Raised([&] { HLGetProfileInfoOption(HLFileSpec(scratch.Path("none.icc").c_str()), "InkTotal", ""); })
                  .GetCode(),
              FileNotOpen);
}

// ---- device-link end profiles ----

namespace {

namespace fs = std::filesystem;

// A CMYK-to-Lab device link whose 'psid' names the two profiles (when given).
HLObjectPtr<HLICCProfile> EndProfileLink(HLICCProfile* source, HLICCProfile* destination)
{
    // HLTestProfile already defaults to CMYK with a Lab connection space, so changing the class is
    // enough to get a CMYK-to-Lab link.
    HLTestProfile link;
    link.deviceClass = HLICCSig("link");
    link.description = "Link";
    HLObjectPtr<HLICCProfile> profile = HLBuildTestProfile(link);
    // Without any profile the link gets no 'psid' tag, which leaves the option set or an embedded
    // profile as the source of the answer. With a tag, the order counts: the source end is added
    // first, the destination second.
    if (source || destination) {
        HLObjectPtr<HLICCSequenceIdentifierTag> psid(new HLICCSequenceIdentifierTag(), true);
        psid->AddProfile(source);
        psid->AddProfile(destination);
        profile->AddTag(psid.Get(), false);
    }
    return profile;
}

// Only description and colour space vary; the class stays 'prtr' and the connection space Lab,
// even for the Lab and RGB profiles built here.
HLObjectPtr<HLICCProfile> DescribedProfile(const char* description, uint32_t colorSpace)
{
    HLTestProfile spec;
    spec.description = description;
    spec.colorSpace = colorSpace;
    return HLBuildTestProfile(spec);
}

}  // namespace

TEST_F(HLProfileListTest, EndProfilesOfAPsidTagMustBeListedInTheLinksSpaces)
{
    HLObjectPtr<HLICCProfile> source = DescribedProfile("Press Source", HLICCSig("CMYK"));
    HLObjectPtr<HLICCProfile> wrongSpace = DescribedProfile("Wrong Space", HLICCSig("RGB "));
    // This one is never written to disk, so the list cannot contain it.
    HLObjectPtr<HLICCProfile> unlisted = DescribedProfile("Nowhere", HLICCSig("Lab "));
    const std::string sourcePath = HLWriteTestProfile(Path("folder/Press Source.icc"), source.Get());
    HLWriteTestProfile(Path("folder/Wrong Space.icc"), wrongSpace.Get());
    Manager({"folder"});

    // Source end: the tag's first entry is listed and has the link's CMYK space, so the answer is
    // its path. Destination end: the second entry is not listed, so the answer is just its
    // description and found turns false.
    HLObjectPtr<HLICCProfile> link = EndProfileLink(source.Get(), unlisted.Get());
    bool found = false;
    EXPECT_EQ(HLGetDeviceLinkEndProfile(link.Get(), false, false, &found), sourcePath.c_str());
    EXPECT_TRUE(found);
    EXPECT_EQ(HLGetDeviceLinkEndProfile(link.Get(), true, false, &found), "Nowhere");
    EXPECT_FALSE(found);

    // The link's source space is CMYK; a listed RGB profile of that name is refused.
    HLObjectPtr<HLICCProfile> refused = EndProfileLink(wrongSpace.Get(), unlisted.Get());
    // Unlike an unlisted profile, one that is listed in the wrong colour space yields no text at
    // all, not even its description.
    EXPECT_EQ(HLGetDeviceLinkEndProfile(refused.Get(), false, false, &found), "");
    EXPECT_FALSE(found);
}

TEST_F(HLProfileListTest, EndProfilesOfTheOptionsAreLookedUpByFileName)
{
    HLObjectPtr<HLICCProfile> destination = DescribedProfile("Dest", HLICCSig("Lab "));
    const std::string destinationPath = HLWriteTestProfile(Path("folder/dest.icc"), destination.Get());
    Manager({"folder"});
    HLObjectPtr<HLICCProfile> link = EndProfileLink(nullptr, nullptr);
    HLDataBase options;
    // The two paths point to folders that are not listed. Only the file name can match, and its
    // case is ignored: DEST.ICC finds dest.icc, and the answer is the listed path in its own
    // spelling. The source name matches nothing, so its stored path comes back unchanged with
    // found false.
    options.SetString("SrcProfile", "/gone/source.icc");
    options.SetString("DstProfile", "C:/other/DEST.ICC");
    HLWriteProfileInfoTag(link.Get(), options, true);
    bool found = true;
    EXPECT_EQ(HLGetDeviceLinkEndProfile(link.Get(), false, false, &found), "/gone/source.icc");
    EXPECT_FALSE(found);
    EXPECT_EQ(HLGetDeviceLinkEndProfile(link.Get(), true, false, &found), destinationPath.c_str());
    EXPECT_TRUE(found);
}

TEST_F(HLProfileListTest, EmbeddedEndProfilesAreInstalledWhenTheOptionNamesThem)
{
    HLProfileListMgr* manager = Manager({"folder"});
    // Asking for the count carries out the pending scan and clears the rescan mark. Without this
    // the check for an unset mark further down would prove nothing.
    EXPECT_EQ(manager->GetCount(), 0);
    // The surrounding blanks and the tab are meant to be dropped from the file name, but to stay
    // in the description inside the installed profile.
    HLObjectPtr<HLICCProfile> embedded = DescribedProfile("  Embedded Src\t", HLICCSig("CMYK"));
    HLObjectPtr<HLICCProfile> link = EndProfileLink(nullptr, nullptr);
    HLEmbedProfileInDataTag(link.Get(), kHLICCSourceProfileTag, embedded.Get());
    HLDataBase options;
    options.SetString("SrcProfile", "/elsewhere/unrelated.icc");
    HLWriteProfileInfoTag(link.Get(), options, false);

    bool found = true;
    // The third argument permits installing the embedded profile, but the option names
    // "unrelated.icc" and the embedded one is called "Embedded Src". They do not match, so the
    // stored path is returned and nothing is written.
    EXPECT_EQ(HLGetDeviceLinkEndProfile(link.Get(), false, true, &found), "/elsewhere/unrelated.icc");
    EXPECT_FALSE(found);
    EXPECT_FALSE(manager->GetNeedsRescan());
    // fs::is_empty throws for a missing folder, so this line needs the colour folder to exist as
    // well as to be empty.
    EXPECT_TRUE(fs::is_empty(ColorFolder()));

    options.SetString("SrcProfile", "/elsewhere/Embedded Src.icc");
    // Writing again replaces the earlier option tag. The file name now equals the trimmed
    // description plus ".icc", which is what allows the installation.
    HLWriteProfileInfoTag(link.Get(), options, false);
    const std::string installed = ColorFolder() + "/Embedded Src.icc";
    EXPECT_EQ(HLGetDeviceLinkEndProfile(link.Get(), false, true, &found), installed.c_str());
    EXPECT_TRUE(found);
    // Installing only marks the list as outdated. The name lookup below does the scan, and the new
    // file gets index 0 because nothing else is listed.
    EXPECT_TRUE(manager->GetNeedsRescan());
    HLLcmsProfile lcms(installed);
    ASSERT_TRUE(lcms);
    EXPECT_EQ(lcms.Text(cmsSigProfileDescriptionTag), "  Embedded Src\t");
    EXPECT_EQ(cmsGetColorSpace(lcms.Get()), cmsSigCmykData);
    EXPECT_EQ(manager->IndexOfFileName("Embedded Src.icc"), 0);
    // Asked again, the same file serves: no second copy.
    EXPECT_EQ(HLGetDeviceLinkEndProfile(link.Get(), false, true, &found), installed.c_str());
    EXPECT_FALSE(fs::exists(ColorFolder() + "/Embedded Src-2.icc"));
}

TEST_F(HLProfileListTest, EmbeddedProfileFileNamesAreMadeSafe)
{
    Manager();
    // What a description becomes as a file name. "../up/:name" plus a control character loses its
    // dots, slashes, colon and control character and leaves "upname", so it cannot point out of
    // the colour folder. Three dots leave nothing, and a fixed name steps in, as it does for an
    // empty description.
    const struct
    {
        const char* description;
        const char* fileName;
    } cases[] = {
        {"../up/:name\x01", "upname.icc"},
        {"...", "EmbeddedProfile.icc"},
        {"", "EmbeddedProfile.icc"},
    };
    // The order of the cases matters: the empty description finds EmbeddedProfile.icc already
    // taken by the "..." case and therefore ends up with "-2".
    for (const auto& c : cases) {
        HLObjectPtr<HLICCProfile> embedded = DescribedProfile(c.description, HLICCSig("Lab "));
        HLObjectPtr<HLICCProfile> link = EndProfileLink(nullptr, nullptr);
        HLEmbedProfileInDataTag(link.Get(), kHLICCDestinationProfileTag, embedded.Get());
        bool found = false;
        const HLString path = HLGetDeviceLinkEndProfile(link.Get(), true, true, &found);
        EXPECT_TRUE(found) << c.description;
        EXPECT_EQ(HLFileSpec(path).GetFolder(), (ColorFolder() + "/").c_str());
        if (std::string(c.description).empty()) {
            // A second profile of the same name with other content gets the next free name.
            EXPECT_EQ(HLFileSpec(path).GetFileName(), "EmbeddedProfile-2.icc");
        } else {
            EXPECT_EQ(HLFileSpec(path).GetFileName(), c.fileName);
        }
        EXPECT_TRUE(HLLcmsProfile(std::string(path.GetCString())));
    }
    // 300 letters plus an extension would exceed the 255 bytes that common file systems allow for
    // a name. The stem is cut to 200, which gives 204 with ".icc".
    const std::string longName(300, 'n');
    HLObjectPtr<HLICCProfile> embedded = DescribedProfile(longName.c_str(), HLICCSig("Lab "));
    HLObjectPtr<HLICCProfile> link = EndProfileLink(nullptr, nullptr);
    HLEmbedProfileInDataTag(link.Get(), kHLICCDestinationProfileTag, embedded.Get());
    EXPECT_EQ(HLFileSpec(HLGetDeviceLinkEndProfile(link.Get(), true, true)).GetFileName(),
              (std::string(200, 'n') + ".icc").c_str());
}

TEST(HLProfileInfoTag, EmbeddedProfilesReadBackWithOrWithoutTheFlagWord)
{
    HLTestProfile inner;
    inner.description = "Inner";
    HLObjectPtr<HLICCProfile> embedded = HLBuildTestProfile(inner);
    HLObjectPtr<HLICCProfile> outer = HLBuildTestProfile(HLTestProfile());
    HLEmbedProfileInDataTag(outer.Get(), kHLICCSourceProfileTag, embedded.Get());
    // These bytes are the yardstick for the whole test: the raw tag and the profile read back must
    // both reproduce them exactly.
    const HLBytes innerBytes = HLWriteProfileBytes(*embedded);

    // In the file: a 'data' element, its flag word, then the profile.
    HLLcmsProfile lcms(HLWriteProfileBytes(*outer));
    ASSERT_TRUE(lcms);
    const cmsTagSignature signature = static_cast<cmsTagSignature>(kHLICCSourceProfileTag);
    const cmsUInt32Number n = cmsReadRawTag(lcms.Get(), signature, nullptr, 0);
    // 12 bytes come before the profile: the type signature, a reserved word and the flag word, 4
    // each. In an ICC data element a flag of 1 means binary data, not text.
    ASSERT_EQ(n, 12 + innerBytes.size());
    HLBytes raw(n);
    cmsReadRawTag(lcms.Get(), signature, raw.data(), n);
    EXPECT_EQ(HLBigEndian32At(raw, 0), HLICCSig("data"));
    EXPECT_EQ(HLBigEndian32At(raw, 8), 1u);
    EXPECT_EQ(HLBytes(raw.begin() + 12, raw.end()), innerBytes);

    HLObjectPtr<HLICCProfile> back(HLReadProfileFromTag(outer.Get(), kHLICCSourceProfileTag), true);
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(HLWriteProfileBytes(*back), innerBytes);
    EXPECT_EQ(back->GetDescription(), "Inner");

    // The bare profile bytes as the tag's whole data serve as well.
    HLObjectPtr<HLDataTag> bare(new HLDataTag(kHLICCDestinationProfileTag), true);
    bare->SetData(innerBytes.data(), static_cast<uint32_t>(innerBytes.size()), kHLICCFileOrder);
    outer->AddTag(bare.Get(), false);
    HLObjectPtr<HLICCProfile> fromBare(HLReadProfileFromTag(outer.Get(), kHLICCDestinationProfileTag), true);
    EXPECT_EQ(fromBare->GetDescription(), "Inner");

    // A tag that is not there gives null, while one that is there but unreadable raises an error,
    // as the loop at the end shows.
    EXPECT_EQ(HLReadProfileFromTag(outer.Get(), HLICCSig("none")), nullptr);
    // Embedding a null profile removes the tag.
    HLEmbedProfileInDataTag(outer.Get(), kHLICCSourceProfileTag, nullptr);
    EXPECT_EQ(outer->FindTag(kHLICCSourceProfileTag, false), nullptr);

    // Too short, or no profile inside: a format error, no crash.
    for (size_t size : {size_t(0), size_t(40), size_t(200)}) {
        // Size 0 has no content and 40 is shorter than the 128-byte ICC header. 200 is long
        // enough, but being filled with one letter it lacks the "acsp" mark at byte 36.
        HLObjectPtr<HLDataTag> junk(new HLDataTag(kHLICCSourceProfileTag), true);
        const HLBytes bytes(size, 0x41);
        junk->SetData(bytes.data(), static_cast<uint32_t>(bytes.size()), kHLICCFileOrder);
        outer->AddTag(junk.Get(), false);
        EXPECT_EQ(Raised([&] { HLReadProfileFromTag(outer.Get(), kHLICCSourceProfileTag); }).GetCode(), FormatErr)
            << size;
    }
}

TEST_F(HLProfileListTest, AnEmbeddedEndProfileThatDoesNotParseWritesNothing)
{
    Manager();
    HLObjectPtr<HLICCProfile> link = EndProfileLink(nullptr, nullptr);
    // The block has the "acsp" mark at byte 36, so it looks like a profile at first. Bytes 128 to
    // 131 hold the tag count; 255 entries of 12 bytes would need 132 + 3060 = 3192 bytes, far more
    // than the 300 present.
    HLBytes junk(300, 0);
    std::memcpy(junk.data() + 36, "acsp", 4);
    junk[131] = 0xFF;  // a tag count of 255 with no table behind it
    HLObjectPtr<HLDataTag> tag(new HLDataTag(kHLICCSourceProfileTag), true);
    tag->SetData(junk.data(), static_cast<uint32_t>(junk.size()), kHLICCFileOrder);
    link->AddTag(tag.Get(), false);
    EXPECT_EQ(Manager()->GetCount(), 0);
    EXPECT_EQ(Raised([&] { HLGetDeviceLinkEndProfile(link.Get(), false, true); }).GetCode(), FormatErr);
    // The embedded data has to be parsed before a file is created; otherwise the failed call would
    // leave a broken profile in the colour folder.
    EXPECT_TRUE(fs::is_empty(ColorFolder()));
}
