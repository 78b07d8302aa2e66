/*
 * Checks a profile in memory and as written bytes: its default header, its ordered tag list, the
 * reference counts of shared tags, and the file spec that can carry a profile. Ownership runs
 * through a bool argument: true hands over the caller's reference, false makes the receiver take
 * one of its own. LittleCMS serves as a second reader of the written header. The tests share no
 * objects, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLColor/ICC/HLICCTextTags.h"
#include "HLTestSupport.h"

namespace {

// The tag comes back with one reference, which the caller passes on with AddTag(tag, true). Both
// strings are four-character codes; a test that does not depend on the type leaves the default.
HLICCTag* ProfileNewTag(const char* signature, const char* type = "bina")
{
    HLICCTag* tag = new HLICCTag(HLString(signature).ToSignature());
    tag->SetType(HLString(type).ToSignature());
    return tag;
}

}  // namespace

TEST(HLICCProfile, NewProfileHeaderBytes)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    // A copy is swapped, since HLSwapICCHeader works in place and the profile must keep its native
    // byte order for the write below.
    HLICCHeader header = *profile->GetHeader();
    HLSwapICCHeader(&header);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&header);
    HLBytes headerBytes(raw, raw + 128);
    HLBytes bytes = HLWriteProfileBytes(*profile, 0, false, false);
    const HLBytes begin = {0x00, 0x00, 0x00, 0x00, 0x4D, 0x53, 0x46, 0x54, 0x02, 0x40, 0x00, 0x00,
                           0x6D, 0x6E, 0x74, 0x72, 0x52, 0x47, 0x42, 0x20, 0x58, 0x59, 0x5A, 0x20};
    EXPECT_EQ(HLBytes(headerBytes.begin(), headerBytes.begin() + 24), begin);
    // The comparison starts at byte 4 because the size field is still 0 in memory; the writer
    // fills in 132, the 128 header bytes plus the 4-byte tag count.
    EXPECT_EQ(HLBytes(headerBytes.begin() + 4, headerBytes.begin() + 128), HLBytes(bytes.begin() + 4, bytes.begin() + 128));
    // No tags: 132 bytes, size 132, count 0.
    ASSERT_EQ(bytes.size(), 132u);
    EXPECT_EQ(HLBigEndian32At(bytes, 0), 132u);
    EXPECT_EQ(HLBigEndian32At(bytes, 128), 0u);
    EXPECT_EQ(HLBigEndian32At(bytes, 36), HLICCSig("acsp"));
    EXPECT_EQ(HLBigEndian32At(bytes, 40), HLICCSig("MSFT"));
    // The illuminant is D50 in s15Fixed16 numbers: 0xF6D6 is 63190, and 63190 / 65536 = 0.9642;
    // 0x10000 is 1.0; 0xD32D is 54061, which gives 0.8249.
    EXPECT_EQ(HLBigEndian32At(bytes, 68), 0x0000F6D6u);
    EXPECT_EQ(HLBigEndian32At(bytes, 72), 0x00010000u);
    EXPECT_EQ(HLBigEndian32At(bytes, 76), 0x0000D32Du);
    EXPECT_EQ(HLBigEndian32At(bytes, 80), HLICCSig("Hrln"));
    HLDateTime now = HLDateTime::Now();
    EXPECT_EQ(HLBigEndian16At(bytes, 24), now.GetYear());
    EXPECT_EQ(profile->GetDate().GetYear(), now.GetYear());

    HLLcmsProfile lcms(bytes);
    ASSERT_TRUE(lcms);
    EXPECT_EQ(cmsGetDeviceClass(lcms.Get()), cmsSigDisplayClass);
    EXPECT_EQ(cmsGetColorSpace(lcms.Get()), cmsSigRgbData);
    EXPECT_EQ(cmsGetPCS(lcms.Get()), cmsSigXYZData);
    EXPECT_NEAR(cmsGetProfileVersion(lcms.Get()), 2.4, 1e-9);
}

TEST(HLICCProfile, ClassNames)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    EXPECT_STREQ(profile->GetClassName(), "HLICCProfile");
    EXPECT_NE(profile->DynamicCast("HLICCProfileBasic"), nullptr);
    EXPECT_NE(profile->DynamicCast("HLObject"), nullptr);
    HLObjectPtr<HLICCProfileBasic> basic(new HLICCProfileBasic(), true);
    EXPECT_STREQ(basic->GetClassName(), "HLICCProfileBasic");
    EXPECT_EQ(basic->DynamicCast("HLICCProfile"), nullptr);
}

TEST(HLICCProfile, RenderingIntentMapping)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    // SetRenderingIntent maps a wider set of codes to the ICC intents 0 to 3, stores the result in
    // the header and returns it. Codes 0 to 3 stay as they are, while 12 becomes 3, 17 becomes 1
    // and 20 becomes 0. The arrays are read in step, so a new code needs its result at the same
    // index.
    const int32_t codes[] = {0, 1, 2, 3, 4, 11, 12, 17, 18, 19, 20, 26, 27, 28, 30};
    const uint32_t icc[] = {0, 1, 2, 3, 0, 3, 3, 1, 3, 1, 0, 3, 1, 0, 0};
    for (size_t i = 0; i < std::size(codes); ++i) {
        EXPECT_EQ(profile->SetRenderingIntent(codes[i]), icc[i]) << codes[i];
        EXPECT_EQ(profile->GetHeader()->intent, icc[i]);
    }
}

TEST(HLICCProfile, AddTagReplacesAndMovesToTheEnd)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    HLICCTag* desc = ProfileNewTag("desc");
    profile->AddTag(desc, true);
    profile->AddTag(ProfileNewTag("cprt"), true);
    // The same object again: one entry, at the end, one reference held by the profile.
    desc->AddRef();
    // Of the two references counted afterwards, one is the test's own from AddRef and one the
    // profile's, whose older entry gave its reference back.
    profile->AddTag(desc, false);
    EXPECT_EQ(HLTagSignatures(*profile), (std::vector<uint32_t>{HLICCSig("cprt"), HLICCSig("desc")}));
    EXPECT_EQ(desc->GetRefCount(), 2);
    desc->Release();
    EXPECT_EQ(desc->GetRefCount(), 1);

    // Another object with the same signature replaces the old entry, so the count stays 2. The
    // profile held the last reference to desc, so that pointer must not be used from here on.
    HLICCTag* second = ProfileNewTag("desc");
    profile->AddTag(second, true);
    EXPECT_EQ(profile->GetTagCount(), 2);
    EXPECT_EQ(profile->FindTag(HLICCSig("desc"), false), second);
    profile->AddTag(nullptr, false);
    EXPECT_EQ(profile->GetTagCount(), 2);
    EXPECT_EQ(Raised([&] { profile->GetTagAt(2); }).GetCode(), IndexError);
}

TEST(HLICCProfile, FindTagValidOnly)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    // Type 'curv' does not fit a white point. FindTag with true passes over such a tag, but it
    // stays in the list and is still found with false or by index.
    profile->AddTag(ProfileNewTag("wtpt", "curv"), true);
    profile->AddTag(ProfileNewTag("Info", "text"), true);
    EXPECT_EQ(profile->FindTag(HLICCSig("wtpt"), true), nullptr);
    EXPECT_NE(profile->FindTag(HLICCSig("wtpt"), false), nullptr);
    EXPECT_EQ(profile->GetTagAt(0)->GetSignature(), HLICCSig("wtpt"));
    EXPECT_NE(profile->FindTag(HLICCSig("Info"), true), nullptr);
    EXPECT_EQ(profile->FindTag(HLICCSig("A2B0"), false), nullptr);
}

TEST(HLICCProfile, RemoveTagsKeepsOrRemovesTheListed)
{
    const char* names[] = {"A2B0", "cprt", "desc", "wtpt", "Info"};
    for (bool remove : {false, true}) {
        HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
        for (const char* name : names)
            profile->AddTag(ProfileNewTag(name), true);
        HLArray<uint32_t> list;
        // The list names the tags in another order than the profile holds them. What is kept comes
        // out as A2B0, desc: the profile's order counts, not the list's.
        list.Add(HLICCSig("desc"));
        list.Add(HLICCSig("A2B0"));
        profile->RemoveTags(list, remove);
        if (remove)
            EXPECT_EQ(HLTagSignatures(*profile),
                      (std::vector<uint32_t>{HLICCSig("cprt"), HLICCSig("wtpt"), HLICCSig("Info")}));
        else
            EXPECT_EQ(HLTagSignatures(*profile), (std::vector<uint32_t>{HLICCSig("A2B0"), HLICCSig("desc")}));
    }
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->AddTag(ProfileNewTag("desc"), true);
    profile->RemoveTag(HLICCSig("A2B0"));
    profile->RemoveTag(HLICCSig("desc"));
    EXPECT_EQ(profile->GetTagCount(), 0);
}

TEST(HLICCProfile, CopiesShareTagsAndAssignmentReleases)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    HLICCTag* tag = ProfileNewTag("desc");
    profile->AddTag(tag, true);
    profile->SetOrigin("somewhere");
    {
        HLObjectPtr<HLICCProfile> copy(new HLICCProfile(*profile), true);
        EXPECT_EQ(copy->FindTag(HLICCSig("desc"), false), tag);
        EXPECT_EQ(tag->GetRefCount(), 2);
        EXPECT_EQ(copy->GetOrigin(), "somewhere");
        HLObjectPtr<HLICCProfile> other(new HLICCProfile(), true);
        other->AddTag(ProfileNewTag("cprt"), true);
        *copy = *other;
        EXPECT_EQ(tag->GetRefCount(), 1);
        EXPECT_EQ(copy->GetTagCount(), 1);
        *copy = *copy;
        // Self-assignment must not drop the tags before taking them over again, or the entry would
        // be lost.
        EXPECT_EQ(copy->GetTagCount(), 1);
    }
    // The copy gave this tag up when it was assigned to, so its destruction must not lower the
    // count again.
    EXPECT_EQ(tag->GetRefCount(), 1);
}

TEST(HLICCProfile, ProfileIDAndDateAreStoredAsGiven)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    uint8_t id[16], back[16];
    for (int i = 0; i < 16; ++i)
        id[i] = static_cast<uint8_t>(i + 1);
    profile->SetProfileID(id);
    profile->GetProfileID(back);
    EXPECT_EQ(0, std::memcmp(id, back, 16));
    profile->SetDate(HLDateTime(2024, 2, 29, 23, 59, 58));
    EXPECT_EQ(profile->GetDate(), HLDateTime(2024, 2, 29, 23, 59, 58));
}

TEST(HLICCProfile, NameIsTheDescription)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    EXPECT_EQ(profile->GetName(), "");
    // GetName must also read a 'desc' tag of the multi-localised type. The bytes C3 A9 are é in
    // UTF-8 and have to come back unchanged.
    auto* mluc = new HLICCMLUCTag(HLICCSig("desc"));
    mluc->SetText("Press \xC3\xA9t\xC3\xA9");
    profile->AddTag(mluc, true);
    EXPECT_EQ(profile->GetName(), "Press \xC3\xA9t\xC3\xA9");
}

TEST(HLProfileFileSpec, CachedProfileAndComparison)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    HLProfileFileSpec empty;
    EXPECT_FALSE(empty.IsSet());
    HLProfileFileSpec cached(profile.Get(), false);
    EXPECT_TRUE(cached.IsSet());
    EXPECT_EQ(profile->GetRefCount(), 2);
    HLICCProfile* got = cached.GetProfile();
    EXPECT_EQ(got, profile.Get());
    // GetProfile hands out a reference that the caller gives back; GetCachedProfile lends its
    // pointer without one.
    got->Release();
    EXPECT_EQ(cached.GetCachedProfile(), profile.Get());

    HLProfileFileSpec same(profile.Get(), false);
    EXPECT_TRUE(cached == same);
    // Setting a path keeps the cached profile, but the path then decides the comparison: a spec
    // with the same path and no profile is equal, while one that holds the profile without a path
    // differs from a spec with a path only.
    same.AssignFileSpec(HLFileSpec("/tmp/a.icc"));
    EXPECT_EQ(same.GetPath(), "/tmp/a.icc");
    EXPECT_EQ(same.GetCachedProfile(), profile.Get());
    HLProfileFileSpec byPath(HLFileSpec("/tmp/a.icc"));
    EXPECT_TRUE(byPath.IsSet());
    EXPECT_TRUE(byPath == same);
    EXPECT_FALSE(byPath == cached);
    EXPECT_EQ(same.Copy().GetPath(), "/tmp/a.icc");
}
