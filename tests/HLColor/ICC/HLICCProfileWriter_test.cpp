/*
 * Exercises writing of ICC profiles to memory and to disk: tag order, element layout, version
 * conversion, the profile ID, and what remains on disk when a write fails. A helper builds a small
 * text profile for version 2 or 4, a test writes it, and the resulting bytes are then checked at
 * fixed header and tag table positions. OpenSSL and Little CMS serve as second opinions, so the
 * writer is not judged by its own reader alone. Writing with a version flag also converts the
 * profile object, so the order of writes within a test matters.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLColor/ICC/HLICCTextTags.h"
#include "HLIO/HLScratchFolder.h"
#include "HLIO/HLWriteFailures.h"
#include "HLTestSupport.h"

namespace {

// Both variants carry the same two texts and differ in the tag classes that hold them, so a test
// can start from one version and check conversion to the other. The tags are created with new and
// handed over through AddTag; nothing here deletes them.
HLObjectPtr<HLICCProfile> WriterTextProfile(bool version4)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    // The version is set for version 4 alone. The other branch relies on a new profile starting at
    // kVersion2, which the failed sort test confirms.
    if (version4) {
        profile->GetHeader()->version = HLICCProfileBasic::kVersion4;
        auto* desc = new HLICCMLUCTag(HLICCSig("desc"));
        desc->SetText("Output profile");
        profile->AddTag(desc, true);
        auto* cprt = new HLICCMLUCTag(HLICCSig("cprt"));
        cprt->SetText("Public domain");
        profile->AddTag(cprt, true);
    } else {
        auto* desc = new HLICCDescriptionTag(HLICCSig("desc"));
        desc->SetText("Output profile");
        profile->AddTag(desc, true);
        auto* cprt = new HLICCTextTag(HLICCSig("cprt"));
        cprt->SetText("Public domain");
        profile->AddTag(cprt, true);
    }
    // The white point is the D50 illuminant and is the same in both versions, so conversion
    // concerns the two text tags.
    auto* white = new HLICCXYZTag(HLICCSig("wtpt"));
    white->SetXYZ(HLVector(3, HLICCSig("XYZ "), 0.9642, 1.0, 0.8249));
    profile->AddTag(white, true);
    return profile;
}

// The ICC profile ID by OpenSSL: MD5 with flags, intent and ID zeroed.
HLBytes WriterIndependentID(HLBytes bytes)
{
    // The argument is a copy, so the caller's bytes keep their values. Clearing 84 to 99 as well
    // means a file that already stores its ID gives the same digest as one with zeros there, and
    // the result can be compared directly with the stored bytes.
    std::fill(bytes.begin() + 44, bytes.begin() + 48, 0);
    std::fill(bytes.begin() + 64, bytes.begin() + 68, 0);
    std::fill(bytes.begin() + 84, bytes.begin() + 100, 0);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_md5(), nullptr);
    return HLBytes(digest, digest + n);
}

HLBytes WriterReadFile(const std::string& path)
{
    std::string text = HLScratchFolder::Read(path);
    return HLBytes(text.begin(), text.end());
}

// Lists every entry, so a leftover temporary file would show up beside the expected name. An
// unreadable or missing folder gives an empty list instead of an exception, and the comparison in
// the test then fails.
std::vector<std::string> WriterFolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting makes the result comparable with a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// The expected order is neither insertion order nor alphabetical: cprt moves ahead of wtpt, and in
// the second profile targ goes before Info although it was added after it.
TEST(HLICCProfileWriter, SortsTagsIntoTheFixedOrder)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    for (const char* name : {"A2B0", "desc", "wtpt", "B2A0", "cprt"})
        profile->AddTag(new HLICCTag(HLString(name).ToSignature()), true);
    profile->SortTags();
    EXPECT_EQ(HLTagSignatures(*profile), (std::vector<uint32_t>{HLICCSig("desc"), HLICCSig("cprt"), HLICCSig("wtpt"),
                                                           HLICCSig("A2B0"), HLICCSig("B2A0")}));
    HLObjectPtr<HLICCProfile> other(new HLICCProfile(), true);
    for (const char* name : {"Info", "targ", "desc"})
        other->AddTag(new HLICCTag(HLString(name).ToSignature()), true);
    other->SortTags();
    EXPECT_EQ(HLTagSignatures(*other), (std::vector<uint32_t>{HLICCSig("desc"), HLICCSig("targ"), HLICCSig("Info")}));
}

// Asking for sorting while refusing new offsets is an error, raised before any work is done. The
// version 4 flag is passed too, so the checks also show that no text tag was converted and the
// header version was not raised.
TEST(HLICCProfileWriter, SortWithoutOffsetsChangesAndWritesNothing)
{
    HLObjectPtr<HLICCProfile> profile = WriterTextProfile(false);
    profile->AddTag(new HLICCTag(HLICCSig("A2B0")), true);
    profile->AddTag(new HLICCTag(HLICCSig("bkpt")), true);
    std::vector<uint32_t> before = HLTagSignatures(*profile);
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    HLError error = Raised([&] { profile->Write(buffer.Get(), kHLICCWriteVersion4, true, false); });
    EXPECT_EQ(error.GetCode(), UndefProc);
    EXPECT_FALSE(error.HasDetail());
    EXPECT_EQ(buffer->GetSize(), 0u);
    EXPECT_EQ(HLTagSignatures(*profile), before);
    EXPECT_EQ(profile->GetHeader()->version, HLICCProfileBasic::kVersion2);
    EXPECT_EQ(profile->FindTag(HLICCSig("desc"), false)->GetType(), HLICCSig("desc"));
}

TEST(HLICCProfileWriter, LaysOutMemoryTagsContiguously)
{
    HLObjectPtr<HLICCProfile> profile = WriterTextProfile(false);
    // Five bytes of data are not a multiple of four, so this last element makes the test depend on
    // padding at the end of the profile.
    auto* odd = new HLICCTag(HLICCSig("Info"));
    odd->SetData("12345", 5, kHLICCFileOrder);
    profile->AddTag(odd, true);
    // Made in memory: laid out although neither sorting nor offsets were asked for.
    HLBytes bytes = HLWriteProfileBytes(*profile, 0, false, false);
    uint32_t count = HLBigEndian32At(bytes, 128);
    ASSERT_EQ(count, 4u);
    // The table starts after the 128-byte header and the 4-byte count, with 12 bytes per tag for
    // signature, offset and size. Four tags put the first element at 132 + 48 = 180.
    uint32_t expected = 132 + 12 * count;
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(HLBigEndian32At(bytes, 132 + 12 * i + 4), expected);
        uint32_t size = HLBigEndian32At(bytes, 132 + 12 * i + 8);
        // Rounds up to the next multiple of four: a size of 5 advances by 8, a size of 8 by 8.
        // Each element must start exactly where the previous padded one ends, without gaps.
        expected += (size + 3) & ~3u;
    }
    EXPECT_EQ(bytes.size(), expected);
    EXPECT_EQ(HLBigEndian32At(bytes, 0), expected);
    EXPECT_EQ(HLBigEndian32At(bytes, 132), HLICCSig("desc"));  // not sorted: list order
    EXPECT_EQ(HLBigEndian32At(bytes, 132 + 36), HLICCSig("Info"));
    // A second write gives the same bytes.
    EXPECT_EQ(HLWriteProfileBytes(*profile, 0, false, false), bytes);
    HLLcmsProfile lcms(bytes);
    ASSERT_TRUE(lcms);
    EXPECT_EQ(lcms.Text(cmsSigProfileDescriptionTag), "Output profile");
    const cmsCIEXYZ* white = static_cast<const cmsCIEXYZ*>(cmsReadTag(lcms.Get(), cmsSigMediaWhitePointTag));
    ASSERT_NE(white, nullptr);
    // The values are stored as fixed-point numbers with 16 fractional bits, so they come back
    // rounded and need a tolerance.
    EXPECT_NEAR(white->X, 0.9642, 1e-4);
    EXPECT_NEAR(white->Z, 0.8249, 1e-4);
}

// Two tags may point at one element. Both curves are given offset 156, directly after the two
// table entries, and the writer must accept that as a valid layout and store the 16 bytes once,
// for a total of 172.
TEST(HLICCProfileWriter, SharedOffsetsOfAContiguousLayoutStay)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    for (const char* name : {"rTRC", "gTRC"}) {
        auto* curve = new HLICCCurveTag(HLString(name).ToSignature());
        curve->SetCurve(HLVector(1, 0, 2.2), 0, 1);
        curve->SetOffset(132 + 24);
        profile->AddTag(curve, true);
    }
    HLBytes shared = HLWriteProfileBytes(*profile, 0, false, false);
    ASSERT_EQ(shared.size(), 132u + 24 + 16);
    // The offset fields sit 4 bytes into each entry: 136 for the first tag and 148 for the second.
    EXPECT_EQ(HLBigEndian32At(shared, 136), 156u);
    EXPECT_EQ(HLBigEndian32At(shared, 148), 156u);
    EXPECT_EQ(HLBigEndian32At(shared, 0), 172u);
    HLLcmsProfile lcms(shared);
    ASSERT_TRUE(lcms);
    const cmsToneCurve* green = static_cast<const cmsToneCurve*>(cmsReadTag(lcms.Get(), cmsSigGreenTRCTag));
    ASSERT_NE(green, nullptr);
    // Reading the green curve through the shared offset proves that the second table entry leads
    // to a usable element. The estimate is approximate because the gamma is stored with 8
    // fractional bits.
    EXPECT_NEAR(cmsEstimateGamma(green, 0.01), 2.2, 0.01);

    // With assignment each tag gets its element.
    HLBytes separate = HLWriteProfileBytes(*profile, 0, false, true);
    EXPECT_EQ(separate.size(), 132u + 24 + 32);
    // The second element follows the first: 156 + 16 = 172, and the profile grows to 188 bytes.
    EXPECT_EQ(HLBigEndian32At(separate, 148), 172u);

    // Offsets that do not describe the layout are assigned even without the flag.
    profile->GetTagAt(0)->SetOffset(600);
    profile->GetTagAt(1)->SetOffset(600);
    // Both offsets agree with each other, yet 600 is not where the table ends, so sharing is not
    // kept and each curve again gets its own 16 bytes.
    HLBytes mended = HLWriteProfileBytes(*profile, 0, false, false);
    EXPECT_EQ(mended.size(), 132u + 24 + 32);
    EXPECT_EQ(HLBigEndian32At(mended, 136), 156u);
    EXPECT_TRUE(HLLcmsProfile(mended));
}

TEST(HLICCProfileWriter, Version4FileGetsTextTypesAndTheProfileID)
{
    HLScratchFolder scratch;
    HLObjectPtr<HLICCProfile> profile = WriterTextProfile(false);
    uint8_t held[16];
    // A recognisable pattern makes it clear whether the file receives a computed ID or the one
    // held by the object, and whether the write overwrites the held one.
    std::memset(held, 0xAB, 16);
    profile->SetProfileID(held);
    std::string path = scratch.Path("v4.icc");
    profile->WriteToFile(HLFileSpec(path.c_str()), kHLICCWriteVersion4, true, true);
    HLBytes bytes = WriterReadFile(path);
    ASSERT_GT(bytes.size(), 132u);
    EXPECT_EQ(HLBigEndian32At(bytes, 8), 0x04200000u);
    EXPECT_EQ(profile->FindTag(HLICCSig("desc"), true)->GetType(), HLICCSig("mluc"));
    EXPECT_EQ(profile->FindTag(HLICCSig("cprt"), true)->GetType(), HLICCSig("mluc"));
    EXPECT_EQ(HLBytes(bytes.begin() + 84, bytes.begin() + 100), WriterIndependentID(bytes));
    uint8_t stored[16];
    profile->GetProfileID(stored);
    EXPECT_EQ(0, std::memcmp(stored, held, 16));  // the object keeps the ID it had

    uint8_t id[16], digest[16];
    // Returns two digests from one call: the ID, with the header fields zeroed, and a plain MD5
    // over the file exactly as stored, including its ID.
    HLComputeFileProfileID(HLFileSpec(path.c_str()), id, digest);
    EXPECT_EQ(HLBytes(id, id + 16), HLBytes(bytes.begin() + 84, bytes.begin() + 100));
    unsigned char plain[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), plain, &n, EVP_md5(), nullptr);
    EXPECT_EQ(HLBytes(digest, digest + 16), HLBytes(plain, plain + n));

    HLLcmsProfile lcms(path);
    ASSERT_TRUE(lcms);
    EXPECT_NEAR(cmsGetProfileVersion(lcms.Get()), 4.2, 1e-9);
    EXPECT_EQ(lcms.Text(cmsSigProfileDescriptionTag), "Output profile");
    EXPECT_EQ(lcms.Text(cmsSigCopyrightTag), "Public domain");
    cmsUInt8Number lcmsID[16];
    cmsGetHeaderProfileID(lcms.Get(), lcmsID);
    EXPECT_EQ(HLBytes(lcmsID, lcmsID + 16), WriterIndependentID(bytes));

    // Writing the ID again into the file leaves it as it was.
    HLWriteProfileIDToFile(HLFileSpec(path.c_str()));
    // The stored ID is excluded from its own digest, so computing it from the finished file yields
    // the same 16 bytes.
    EXPECT_EQ(WriterReadFile(path), bytes);
}

// A zero ID is expected in two cases: a version 4 profile written to memory, and a version 2 file.
// The object holds a non-zero ID throughout, so zeros cannot come from it.
TEST(HLICCProfileWriter, Version2AndMemoryWritesHaveZeroIDs)
{
    HLScratchFolder scratch;
    HLObjectPtr<HLICCProfile> profile = WriterTextProfile(true);
    uint8_t held[16];
    std::memset(held, 0x5A, 16);
    profile->SetProfileID(held);
    // A flag of 0 keeps the version the object has, so this stays version 4. It must run before
    // the version 2 write, which converts the object.
    HLBytes memory = HLWriteProfileBytes(*profile, 0, true, true);
    EXPECT_EQ(HLBigEndian32At(memory, 8), HLICCProfileBasic::kVersion4);
    EXPECT_EQ(HLBytes(memory.begin() + 84, memory.begin() + 100), HLBytes(16, 0));

    std::string path = scratch.Path("v2.icc");
    profile->WriteToFile(HLFileSpec(path.c_str()), kHLICCWriteVersion2, true, true);
    HLBytes bytes = WriterReadFile(path);
    EXPECT_EQ(HLBigEndian32At(bytes, 8), 0x02400000u);
    EXPECT_EQ(HLBytes(bytes.begin() + 84, bytes.begin() + 100), HLBytes(16, 0));
    EXPECT_EQ(profile->FindTag(HLICCSig("desc"), true)->GetType(), HLICCSig("desc"));
    EXPECT_EQ(profile->FindTag(HLICCSig("cprt"), true)->GetType(), HLICCSig("text"));
    HLLcmsProfile lcms(bytes);
    ASSERT_TRUE(lcms);
    EXPECT_NEAR(cmsGetProfileVersion(lcms.Get()), 2.4, 1e-9);
    EXPECT_EQ(lcms.Text(cmsSigProfileDescriptionTag), "Output profile");
    EXPECT_EQ(lcms.Text(cmsSigCopyrightTag), "Public domain");
}

// The input is no profile at all; the ID is computed from bytes alone. In this pattern every byte
// in the zeroed ranges is non-zero, for example 44 * 7 + 1 = 309, stored as 53, so forgetting to
// clear a range would change the digest.
TEST(HLICCProfileWriter, ProfileIDOfAnyStream)
{
    HLBytes bytes(3000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())), true);
    uint8_t id[16];
    HLComputeProfileID(buffer.Get(), id, nullptr);
    EXPECT_EQ(HLBytes(id, id + 16), WriterIndependentID(bytes));
}

TEST(HLICCProfileWriter, FilesInTheColourFolderAndBesideIt)
{
    HLScratchFolder scratch;
    std::string colorFolder = scratch.Path("home/data/icc");
    std::filesystem::create_directories(colorFolder);
    HLObjectPtr<HLICCProfile> profile = WriterTextProfile(false);

    std::string inside = colorFolder + "/mine.icc";
    profile->WriteToFile(HLFileSpec(inside.c_str()), kHLICCWriteVersion4, true, true);
    // Must follow the version 4 write: flag 0 takes the version the object now has, and the tags
    // are already converted.
    HLBytes expected = HLWriteProfileBytes(*profile, 0, true, true);
    HLBytes written = WriterReadFile(inside);
    ASSERT_EQ(written.size(), expected.size());
    // The memory version has a zero ID, so the file's ID is copied in before the full comparison.
    // The next check verifies that ID separately, as copying it would otherwise hide a wrong one.
    std::copy(written.begin() + 84, written.begin() + 100, expected.begin() + 84);
    EXPECT_EQ(HLBytes(written.begin() + 84, written.begin() + 100), WriterIndependentID(written));
    EXPECT_EQ(WriterReadFile(inside), expected);
    EXPECT_EQ(WriterFolderEntries(colorFolder), (std::vector<std::string>{"mine.icc"}));

    // Written over, the file is replaced whole.
    profile->WriteToFile(HLFileSpec(inside.c_str()), kHLICCWriteVersion4, true, true);
    EXPECT_EQ(WriterReadFile(inside), expected);
    EXPECT_EQ(WriterFolderEntries(colorFolder), (std::vector<std::string>{"mine.icc"}));

    // Elsewhere, and in a sibling folder whose name differs in case only, nothing is installed.
    std::string other = scratch.Path("documents/other.icc");
    std::filesystem::create_directories(scratch.Path("documents"));
    profile->WriteToFile(HLFileSpec(other.c_str()), 0, true, true);
    std::string sibling = scratch.Path("home/data/ICC");
    std::filesystem::create_directories(sibling);
    // This write converts the object back to version 2. If it reached the first folder, mine.icc
    // there would no longer match the version 4 bytes in expected. The two folders are distinct
    // only on a case-sensitive file system.
    profile->WriteToFile(HLFileSpec((sibling + "/mine.icc").c_str()), kHLICCWriteVersion2, true, true);
    EXPECT_EQ(WriterFolderEntries(colorFolder), (std::vector<std::string>{"mine.icc"}));
    EXPECT_EQ(WriterReadFile(inside), expected);
    EXPECT_EQ(WriterFolderEntries(scratch.Path("documents")), (std::vector<std::string>{"other.icc"}));
}

TEST(HLICCProfileWriter, AFailedWriteLeavesTheOldFile)
{
    HLScratchFolder scratch;
    std::string folder = scratch.Path("locked");
    std::filesystem::create_directories(folder);
    std::string path = scratch.Write("locked/old.icc", "old contents");
    // Removes write permission from the folder but not from the file. Creating or renaming an
    // entry in it then fails, while overwriting the old file directly would still be possible.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    HLObjectPtr<HLICCProfile> profile = WriterTextProfile(false);
    bool raised = false;
    try {
        profile->WriteToFile(HLFileSpec(path.c_str()), 0, true, true);
    } catch (const HLError&) {
        raised = true;
    }
    // Restored before the checks, so that the scratch folder can be removed afterwards.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    // Root is not bound by folder permissions, so the write may succeed there. The error is
    // required of other users alone, and the old contents are compared only if the write failed;
    // no extra entry may remain either way.
    if (::geteuid() != 0)
        EXPECT_TRUE(raised);
    if (raised)
        EXPECT_EQ(HLScratchFolder::Read(path), "old contents");
    EXPECT_EQ(WriterFolderEntries(folder), (std::vector<std::string>{"old.icc"}));
}

// The profile ID is the one thing written into a profile in place: a write that fails names the
// file and the reason and leaves every byte as it was; one that succeeds stores the MD5 an
// independent digest gives.
TEST(HLICCProfileWriter, StoringTheIDInPlaceFailsWithTheReasonOrStoresIt)
{
    HLScratchFolder scratch;
    HLObjectPtr<HLICCProfile> profile = WriterTextProfile(true);
    const std::string written = scratch.Path("written.icc");
    profile->WriteToFile(HLFileSpec(written.c_str()), 0, true, true);
    HLBytes bytes = WriterReadFile(written);
    ASSERT_GE(bytes.size(), 128u);
    // The ID from the normal save is kept before it is zeroed, so the in-place result can be
    // compared with both the writer's value and the OpenSSL one.
    const HLBytes id(bytes.begin() + 84, bytes.begin() + 100);
    std::fill(bytes.begin() + 84, bytes.begin() + 100, uint8_t(0));
    const std::string zeroID(bytes.begin(), bytes.end());
    const auto store = [](const std::string& path) { HLWriteProfileIDToFile(HLFileSpec(path.c_str())); };
    // Below the ID's offset, so that not one byte of it can be written.
    const rlim_t limit = 64;
    for (const HLWriteFailure how : {HLWriteFailure::DeviceFull, HLWriteFailure::FileSizeLimit}) {
        SCOPED_TRACE(how == HLWriteFailure::DeviceFull ? "to /dev/full" : "under a file-size limit");
        HLExpectFailedSave(scratch, how, "zero-id.icc", zeroID, store, limit);
    }
    // A fresh file with a zero ID is used for the successful case, so a matching ID can only come
    // from this call.
    const std::string path = scratch.Write("zero-id.icc", zeroID);
    store(path);
    const HLBytes stored = WriterReadFile(path);
    EXPECT_EQ(HLBytes(stored.begin() + 84, stored.begin() + 100), WriterIndependentID(bytes));
    EXPECT_EQ(HLBytes(stored.begin() + 84, stored.begin() + 100), id);
    // Storing the ID replaces 16 existing bytes, so the file must not grow or shrink.
    EXPECT_EQ(stored.size(), bytes.size());
}
