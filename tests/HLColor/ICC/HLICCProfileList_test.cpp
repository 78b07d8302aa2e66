/*
 * Checks the shared list of installed ICC profiles, from the folder scan through ordering,
 * lookups, cached details, installing and filtered selection to its text report, and also the
 * plain file lists that selections fill. A typical test writes small profiles into the scratch
 * tree, registers folders through Manager, and lets the first count or name lookup run the pending
 * scan; descriptions and other details are read from the files later, on request. Files written
 * after a scan stay unseen until the list is marked for a rescan or refreshed by force. Indices
 * follow the current sort mode and shift when entries come or go. The list is one instance per
 * process, which the fixture deletes before and after each of its tests.
 */
#include "HLColor/ICC/HLICCProfileList.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "HLColor/ICC/HLICCProfileListSupport.h"
#include "HLTestSupport.h"

namespace fs = std::filesystem;

namespace {

HLBytes ReadBytes(const std::string& path)
{
    // Read as text and copied byte for byte, so that file contents can be compared with, or
    // patched as, HLBytes.
    const std::string text = HLScratchFolder::Read(path);
    return HLBytes(text.begin(), text.end());
}

// The ICC profile ID of a file's bytes by OpenSSL.
HLBytes IndependentProfileID(HLBytes bytes)
{
    // ICC defines the ID as an MD5 taken with three header fields set to zero: flags (44 to 47),
    // rendering intent (64 to 67) and the ID itself (84 to 99). The bytes are passed by value, so
    // the caller's copy keeps them.
    std::fill(bytes.begin() + 44, bytes.begin() + 48, 0);
    std::fill(bytes.begin() + 64, bytes.begin() + 68, 0);
    std::fill(bytes.begin() + 84, bytes.begin() + 100, 0);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_md5(), nullptr);
    return HLBytes(digest, digest + n);
}

// Collects the paths in list order. GetCount comes first and runs a pending scan, so the indices
// used in the loop belong to the current list.
std::vector<std::string> ListedPaths(HLProfileListMgr* manager)
{
    std::vector<std::string> paths;
    for (int32_t i = 0; i < manager->GetCount(); ++i)
        paths.push_back(manager->GetFileSpec(i).GetPath().GetCString());
    return paths;
}

std::string DumpText(HLProfileListMgr* manager)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    manager->Dump(buffer.Get());
    return buffer->GetString().GetCString();
}

void Touch(const std::string& path, int seconds)
{
    // Shifts the stored time instead of using the current one, so the change is visible even if
    // the file was written a moment ago and the file system keeps coarse times.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
}

}  // namespace

// ---- scan ----

TEST_F(HLProfileListTest, ScanKeepsTheSmallerPathOfANameWithinAFolderAndBothAcrossFolders)
{
    // The folders are registered before any profile is written. This works because the scan waits
    // for the first query, by which time the files exist.
    HLProfileListMgr* manager = Manager({"one", "two"});
    HLTestProfile printer;
    printer.description = "Printer";
    // "one/A/a.icc" is smaller than "one/a.icc" byte by byte ('A' < 'a'), though found later.
    HLWriteTestProfile(Path("one/a.icc"), printer);
    const std::string deeper = HLWriteTestProfile(Path("one/A/a.icc"), printer);
    // The same name under another registered folder is kept: duplicates are dropped only within
    // one folder's tree.
    const std::string other = HLWriteTestProfile(Path("two/a.icc"), printer);
    // Three levels down is too deep.
    HLWriteTestProfile(Path("one/x/y/z/deep.icc"), printer);
    // Two levels below "one" is still reached, in contrast to the file one level deeper.
    HLWriteTestProfile(Path("one/x/y/shallow.icc"), printer);
    // Mode 2 sorts by path, which fixes the order of the expected vector.
    manager->SetSortMode(2);
    const std::vector<std::string> paths = ListedPaths(manager);
    EXPECT_EQ(paths, (std::vector<std::string>{deeper, Path("one/x/y/shallow.icc"), other}));
}

TEST_F(HLProfileListTest, ScanListsValidHeadersOnlyAndTheColourFolderWithoutSubFolders)
{
    HLTestProfile printer;
    printer.description = "Printer";
    HLWriteTestProfile(ColorFolder() + "/system.icc", printer);
    HLWriteTestProfile(ColorFolder() + "/sub/hidden.icc", printer);
    // Each of these fails for a different reason: 200 bytes without a profile signature, a file
    // shorter than a header, and an extension that does not belong to a profile.
    scratch_.Write("home/data/icc/x.icm", std::string(200, 'x'));
    scratch_.Write("home/data/icc/short.icc", "acsp");
    scratch_.Write("home/data/icc/notes.txt", "not a profile");
    // A valid header whose tag table points beyond the file is listed; its details fail.
    HLBytes damaged = ReadBytes(HLWriteTestProfile(ColorFolder() + "/damaged.icc", printer));
    // Guarantees that the patched byte and the ID range read further down lie inside the buffer.
    ASSERT_GT(damaged.size(), 140u);
    // The tag table starts at 128 with a 4-byte count. The first entry has its signature at 132
    // and its offset at 136, so 0x7F in the top byte moves that tag about two billion bytes past
    // the start.
    damaged[136] = 0x7F;
    std::ofstream(ColorFolder() + "/damaged.icc", std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));

    HLProfileListMgr* manager = Manager();
    ASSERT_EQ(manager->GetCount(), 2);
    EXPECT_EQ(FileName(manager, 0), "damaged.icc");
    EXPECT_EQ(FileName(manager, 1), "system.icc");
    EXPECT_EQ(manager->GetDescription(1), "Printer");
    // A failed read of the details gives an empty description and raises nothing; the entry stays
    // in the list.
    EXPECT_EQ(manager->GetDescription(0), "");
    uint8_t id[16];
    // Since the details failed, the ID is whatever the file's header holds at bytes 84 to 99, not
    // a computed one.
    manager->GetProfileID(0, id);
    EXPECT_EQ(HLBytes(id, id + 16), HLBytes(damaged.begin() + 84, damaged.begin() + 100));
    EXPECT_NE(DumpText(manager).find("damaged.icc prtr-CMYK-Lab, read: no, READ FAILED\n"), std::string::npos);
}

TEST_F(HLProfileListTest, RescanKeepsDetailsOfUnchangedFilesAndReportsChanges)
{
    HLProfileListMgr* manager = Manager({"folder"});
    HLTestProfile a;
    a.description = "First A";
    const std::string pathA = HLWriteTestProfile(Path("folder/a.icc"), a);
    HLTestProfile b;
    b.description = "First B";
    const std::string pathB = HLWriteTestProfile(Path("folder/b.icc"), b);
    ASSERT_EQ(manager->GetCount(), 2);
    EXPECT_TRUE(manager->GetChanged());
    // Cleared by hand so that the checks below see only what later scans report.
    manager->SetChanged(false);
    EXPECT_EQ(manager->GetDescription(0), "First A");
    EXPECT_EQ(manager->GetDescription(1), "First B");

    // New contents under the old modification times: the kept details still answer.
    const auto timeA = fs::last_write_time(pathA);
    // Both times are saved before the rewrite and put back after it, since writing the files would
    // otherwise give them new times and force a reload.
    const auto timeB = fs::last_write_time(pathB);
    a.description = "Second A";
    b.description = "Second B";
    HLWriteTestProfile(pathA, a);
    HLWriteTestProfile(pathB, b);
    fs::last_write_time(pathA, timeA);
    fs::last_write_time(pathB, timeB);
    // The argument true forces a scan even without a rescan mark. The result tells whether the set
    // of files changed, and here it did not.
    EXPECT_FALSE(manager->Refresh(true));
    EXPECT_FALSE(manager->GetChanged());
    EXPECT_EQ(manager->GetDescription(0), "First A");
    EXPECT_EQ(manager->GetDescription(1), "First B");

    // A new modification time reloads that entry only.
    Touch(pathB, 10);
    // The result is still false although one entry was reloaded: new contents in a known file do
    // not count as a change of the list.
    EXPECT_FALSE(manager->Refresh(true));
    EXPECT_EQ(manager->GetDescription(0), "First A");
    EXPECT_EQ(manager->GetDescription(1), "Second B");

    HLWriteTestProfile(Path("folder/c.icc"), a);
    // With false, and no rescan mark set, no scan takes place, so c.icc goes unnoticed until the
    // mark is set below.
    EXPECT_FALSE(manager->Refresh(false));
    manager->SetNeedsRescan(true);
    EXPECT_TRUE(manager->Refresh(false));
    EXPECT_TRUE(manager->GetChanged());
    EXPECT_EQ(manager->GetCount(), 3);
}

TEST_F(HLProfileListTest, FailedColourFolderQueryLeavesTheListMarkedForARescan)
{
    HLProfileListMgr* manager = Manager({"folder"});
    HLTestProfile printer;
    HLWriteTestProfile(Path("folder/listed.icc"), printer);
    // A data folder that is a file: the colour folder can be neither found nor made.
    scratch_.Write("blocked", "file");
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied into a string, because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", Path("blocked").c_str(), 1);
    // The error is caught by Raised, so the variable is restored afterwards and the remaining
    // steps see a usable colour folder again.
    const HLError error = Raised([&] { manager->Refresh(true); });
    EXPECT_EQ(error.GetCode(), SystemError);
    EXPECT_NE(std::string(error.GetDetail()).find("GetColorDirectory"), std::string::npos);
    // The mark must survive the failure. Were it cleared before the scan succeeded, the list would
    // stay incomplete and no later query would try again.
    EXPECT_TRUE(manager->GetNeedsRescan());
    ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
    // This query repeats the scan, now with success, and so clears the mark.
    EXPECT_EQ(manager->GetCount(), 1);
    EXPECT_FALSE(manager->GetNeedsRescan());
}

// ---- order and lookup ----

TEST_F(HLProfileListTest, SortModesOrderByFileNameByPathOrNotAtAll)
{
    HLTestProfile printer;
    HLWriteTestProfile(Path("c/C0.icc"), printer);
    HLWriteTestProfile(Path("A/B.icc"), printer);
    HLWriteTestProfile(Path("b/a.icc"), printer);
    HLProfileListMgr* manager = Manager({"c", "A", "b"});
    // Mode 0 keeps the order in which the folders were registered: c, A, b. Mode 1 compares file
    // names without case, giving a, B, C0; a byte comparison would put B (66) before a (97). Mode
    // 2 compares whole paths, so the folder letters A, b, c decide.
    const struct
    {
        int32_t mode;
        std::vector<std::string> paths;
    } cases[] = {
        {0, {Path("c/C0.icc"), Path("A/B.icc"), Path("b/a.icc")}},
        {1, {Path("b/a.icc"), Path("A/B.icc"), Path("c/C0.icc")}},
        {2, {Path("A/B.icc"), Path("b/a.icc"), Path("c/C0.icc")}},
    };
    for (const auto& c : cases) {
        manager->SetSortMode(c.mode);
        // Forces a scan for each mode, so the order seen is built under that mode and is not left
        // over from the previous pass.
        manager->Refresh(true);
        EXPECT_EQ(ListedPaths(manager), c.paths) << "mode " << c.mode;
    }
}

TEST_F(HLProfileListTest, LookupsIgnoreCaseAndBadIndicesRaise)
{
    HLTestProfile printer;
    const std::string upper = HLWriteTestProfile(Path("folder/A.ICC"), printer);
    HLProfileListMgr* manager = Manager({"folder"});
    // A spec without a file name answers at once, without the pending scan.
    EXPECT_EQ(manager->IndexOfFileSpec(HLFileSpec(Path("folder/").c_str())), -1);
    EXPECT_TRUE(manager->GetNeedsRescan());
    // The first lookup by name does run the pending scan, and "a.icc" matches the file stored as
    // "A.ICC".
    EXPECT_EQ(manager->IndexOfFileName("a.icc"), 0);
    EXPECT_EQ(manager->IndexOfFileName(""), -1);
    // Case is ignored in the folder part too, not just in the file name.
    EXPECT_EQ(manager->IndexOfFileSpec(HLFileSpec(Path("FOLDER/a.icc").c_str())), 0);
    // Resolving goes by file name: a path in an unlisted folder turns into the listed one. If no
    // name matches, the spec comes back unchanged and no error is raised.
    EXPECT_EQ(manager->ResolveFileSpec(HLFileSpec("/elsewhere/a.icc")).GetPath(), upper.c_str());
    EXPECT_EQ(manager->ResolveFileSpec(HLFileSpec("/elsewhere/b.icc")).GetPath(), "/elsewhere/b.icc");
    EXPECT_EQ(manager->GetFileSpecByName(HLFileSpec("a.icc")).GetPath(), upper.c_str());
    // Unlike resolving, this lookup insists on a match. Its message carries only the file name,
    // not the folder that was asked for.
    const HLError missing = Raised([&] { manager->GetFileSpecByName(HLFileSpec("/x/none.icc")); });
    EXPECT_EQ(missing.GetCode(), NotFound);
    EXPECT_STREQ(missing.GetDetail(), "ICC profile not found: none.icc");
    // With one entry only index 0 is valid, so -1 and 1 are the nearest wrong values on either
    // side.
    for (int32_t bad : {-1, 1}) {
        HLICCHeader header;
        uint8_t id[16];
        EXPECT_EQ(Raised([&] { manager->GetFileSpec(bad); }).GetCode(), IndexError);
        EXPECT_EQ(Raised([&] { manager->GetHeader(bad, &header); }).GetCode(), IndexError);
        EXPECT_EQ(Raised([&] { manager->GetDescription(bad); }).GetCode(), IndexError);
        EXPECT_EQ(Raised([&] { manager->GetProfileID(bad, id); }).GetCode(), IndexError);
        EXPECT_EQ(Raised([&] { manager->RemoveEntry(bad); }).GetCode(), IndexError);
    }
}

// ---- details ----

TEST_F(HLProfileListTest, DetailsAreReadOnceFromTheFile)
{
    HLTestProfile fogra;
    fogra.description = "Coated";
    // The characterization name is the word after "ICCHDAT", here FOGRA39. The second file
    // mentions FOGRA39 as well, but after a different keyword, and so has no name.
    fogra.targ = "ICCHDAT FOGRA39 coated paper";
    const std::string path = HLWriteTestProfile(Path("folder/fogra.icc"), fogra);
    HLTestProfile other;
    other.description = "Other";
    other.targ = "CGATS.17 FOGRA39";
    HLWriteTestProfile(Path("folder/other.icc"), other);
    HLTestProfile plain;
    HLWriteTestProfile(Path("folder/plain.icc"), plain);
    HLProfileListMgr* manager = Manager({"folder"});
    ASSERT_EQ(manager->GetCount(), 3);
    // This request loads the details. It has to come before the file is removed below, as the
    // later answers can then only come from memory.
    EXPECT_EQ(manager->GetDescription(0), "Coated");
    HLLcmsProfile lcms(path);
    EXPECT_EQ(lcms.Text(cmsSigProfileDescriptionTag), "Coated");
    fs::remove(path);
    EXPECT_EQ(manager->GetDescription(0), "Coated");
    EXPECT_EQ(manager->GetCharacterizationName(0), "FOGRA39");
    EXPECT_EQ(manager->GetCharacterizationName(1), "");
    // A profile with none of these tags gives an empty text or null, not an error.
    EXPECT_EQ(manager->GetDescription(2), "");
    EXPECT_EQ(manager->GetSequenceIDTag(2), nullptr);
    EXPECT_EQ(manager->GetOptions(2), nullptr);
    const std::string dump = DumpText(manager);
    EXPECT_NE(dump.find("fogra.icc prtr-CMYK-Lab, read: yes, desc: Coated, ICCCharacterizationName:FOGRA39\n"),
              std::string::npos);
    // All 3 entries count as read because each index was asked for some detail above; listing
    // alone would leave them unread.
    EXPECT_NE(dump.find("read profiles: 3\n"), std::string::npos);
}

TEST_F(HLProfileListTest, UndecodableDescriptionAndInfoOptions)
{
    HLObjectPtr<HLICCProfile> broken = HLBuildTestProfile(HLTestProfile());
    HLObjectPtr<HLICCDescriptionTag> desc(new HLICCDescriptionTag(), true);
    const uint8_t block[8] = {0, 0, 1, 0, 'a', 'b', 'c', 0};  // counts 256 bytes it has not
    desc->SetData(block, sizeof block, kHLICCFileOrder);
    // The damaged description is added beside a valid option set, to show that one undecodable tag
    // does not spoil the others.
    broken->AddTag(desc.Get(), false);
    HLDataBase options;
    options.SetString("ProfileType", "Printer");
    options.SetString("RefProfile", "/x/ref.icc");
    HLWriteProfileInfoTag(broken.Get(), options, false);
    HLWriteTestProfile(Path("folder/broken.icc"), broken.Get());
    HLProfileListMgr* manager = Manager({"folder"});
    ASSERT_EQ(manager->GetCount(), 1);
    // A description that is present but undecodable gets this fixed text, which sets it apart from
    // a missing one, reported as empty.
    EXPECT_EQ(manager->GetDescription(0), "INVALID DESCRIPTION");
    EXPECT_EQ(manager->GetInfoText(0), options.ToText());
    HLDataBase* parsed = manager->GetOptions(0);
    ASSERT_NE(parsed, nullptr);
    // The same pointer comes back the second time: the text is parsed once and the result is kept
    // with the entry.
    EXPECT_EQ(parsed, manager->GetOptions(0));
    EXPECT_EQ(parsed->GetString("RefProfile"), "/x/ref.icc");
    // The index form works on the shared instance, so it needs the scan done above. Here -1 means
    // "not listed" and gives false, whereas the manager's own index methods raise an error.
    EXPECT_TRUE(HLIsReprofiledPrinterProfile(0));
    EXPECT_TRUE(HLIsReprofiledPrinterProfile(HLFileSpec(Path("folder/broken.icc").c_str())));
    EXPECT_FALSE(HLIsReprofiledPrinterProfile(-1));
    // References are compared by file name alone: the option says /x/ref.icc, yet /y/ref.icc
    // matches, while other.icc does not.
    EXPECT_TRUE(HLIsPrinterProfileFromReference(HLFileSpec("/y/ref.icc"), HLFileSpec(Path("folder/broken.icc").c_str())));
    EXPECT_FALSE(HLIsPrinterProfileFromReference(HLFileSpec("/y/other.icc"), HLFileSpec(Path("folder/broken.icc").c_str())));
    EXPECT_NE(DumpText(manager).find(", has Info\n"), std::string::npos);
}

TEST_F(HLProfileListTest, ProfileIDOfAVersion2FileIsTheMD5OfItsBytes)
{
    HLTestProfile printer;
    printer.description = "Version 2";
    const std::string path = HLWriteTestProfile(Path("folder/v2.icc"), printer);
    const HLBytes bytes = ReadBytes(path);
    // Makes sure the file itself stores no ID. Otherwise the list could pass by copying the header
    // bytes without computing anything.
    ASSERT_EQ(HLBytes(bytes.begin() + 84, bytes.begin() + 100), HLBytes(16, 0));
    HLProfileListMgr* manager = Manager({"folder"});
    ASSERT_EQ(manager->GetCount(), 1);
    uint8_t id[16];
    manager->GetProfileID(0, id);
    EXPECT_EQ(HLBytes(id, id + 16), IndependentProfileID(bytes));
}

TEST_F(HLProfileListTest, AddUpdateAndRemoveEntries)
{
    HLTestProfile printer;
    printer.description = "Old";
    const std::string listed = HLWriteTestProfile(Path("folder/listed.icc"), printer);
    printer.description = "Added";
    const std::string added = HLWriteTestProfile(Path("outside/added.icc"), printer);
    // Has a profile's extension but no valid header, so adding it raises a format error. The text
    // file below is skipped silently because of its extension.
    scratch_.Write("outside/bad.icc", std::string(300, 'z'));
    HLProfileListMgr* manager = Manager({"folder"});
    ASSERT_EQ(manager->GetCount(), 1);
    EXPECT_EQ(manager->GetDescription(0), "Old");
    EXPECT_EQ(Raised([&] { manager->AddProfile(HLFileSpec(Path("outside/bad.icc").c_str())); }).GetCode(), FormatErr);
    manager->AddProfile(HLFileSpec(scratch_.Write("outside/notes.txt", "x").c_str()));
    EXPECT_EQ(manager->GetCount(), 1);
    // Added twice, listed once. The file lies outside the registered folder, so it is in the list
    // only through this call.
    manager->AddProfile(HLFileSpec(added.c_str()));
    manager->AddProfile(HLFileSpec(added.c_str()));
    ASSERT_EQ(manager->GetCount(), 2);
    EXPECT_EQ(manager->GetDescription(1), "Added");

    printer.description = "New";
    // The description was already read as "Old", so rewriting the file is not enough; UpdateEntry
    // has to discard the kept details for that path.
    HLWriteTestProfile(listed, printer);
    manager->UpdateEntry(HLFileSpec(listed.c_str()));
    EXPECT_EQ(manager->GetDescription(0), "New");
    // Removing an entry moves the later ones down, so added.icc changes from index 1 to 0. Indices
    // held by a caller are stale after this.
    manager->RemoveEntry(0);
    ASSERT_EQ(manager->GetCount(), 1);
    EXPECT_EQ(FileName(manager, 0), "added.icc");
}

TEST_F(HLProfileListTest, InstallNeverOverwritesAListedFile)
{
    HLTestProfile printer;
    printer.description = "Listed";
    const std::string listed = HLWriteTestProfile(Path("folder/p.icc"), printer);
    const std::string same = Path("source/p.icc");
    fs::create_directories(Path("source"));
    // A byte-for-byte copy under the same name, to separate "already installed" from "same name,
    // other content".
    fs::copy_file(listed, same);
    printer.description = "Another";
    const std::string different = HLWriteTestProfile(Path("other/p.icc"), printer);
    const std::string fresh = HLWriteTestProfile(Path("other/fresh.icc"), printer);
    HLProfileListMgr* manager = Manager({"folder"});
    ASSERT_EQ(manager->GetCount(), 1);
    manager->GetDescription(0);

    // The second argument selects the target: 0 is the first registered folder, and -1, used
    // below, the colour folder. Name and content match the listed file, so its path is returned,
    // nothing is copied and no rescan is needed.
    EXPECT_EQ(manager->InstallProfile(HLFileSpec(same.c_str()), 0).GetPath(), listed.c_str());
    EXPECT_FALSE(manager->GetNeedsRescan());

    // The name is taken by other content, so the copy becomes p-2.icc. Content is compared only
    // with the file of the same name: when this profile is installed once more at the end it
    // becomes p-3.icc, although p-2.icc already holds the same bytes.
    const HLFileSpec copy = manager->InstallProfile(HLFileSpec(different.c_str()), 0);
    EXPECT_EQ(copy.GetPath(), Path("folder/p-2.icc").c_str());
    EXPECT_TRUE(manager->GetNeedsRescan());
    EXPECT_EQ(ReadBytes(Path("folder/p-2.icc")), ReadBytes(different));
    EXPECT_EQ(HLLcmsProfile(listed).Text(cmsSigProfileDescriptionTag), "Listed");
    // The count runs the scan that the installation asked for, which brings the copy into the
    // list.
    ASSERT_EQ(manager->GetCount(), 2);

    const HLFileSpec system = manager->InstallProfile(HLFileSpec(fresh.c_str()), -1);
    EXPECT_EQ(system.GetPath(), (ColorFolder() + "/fresh.icc").c_str());
    EXPECT_EQ(HLLcmsProfile(ColorFolder() + "/fresh.icc").Text(cmsSigProfileDescriptionTag), "Another");
    // A second different copy takes the next free name.
    EXPECT_EQ(manager->InstallProfile(HLFileSpec(different.c_str()), 0).GetPath(), Path("folder/p-3.icc").c_str());
}

TEST_F(HLProfileListTest, MakeProfileFileSpecPlacesBareNamesInTheColourFolder)
{
    bool exists = true;
    // A name without folder and extension receives both: the colour folder and ".icc".
    HLFileSpec spec = HLMakeProfileFileSpec("Made", HLNoFolder, &exists);
    EXPECT_EQ(spec.GetPath(), (ColorFolder() + "/Made.icc").c_str());
    EXPECT_FALSE(exists);
    // The folder has to exist, since a path into a missing folder is refused, as the last check
    // shows.
    fs::create_directories(Path("own"));
    // A path with a folder stays there; the profile type brings its own extension.
    spec = HLMakeProfileFileSpec(Path("own/x.icm").c_str(), HLNoFolder, &exists);
    EXPECT_EQ(spec.GetPath(), Path("own/x.icc").c_str());
    // Only a path is worked out; no file is created.
    EXPECT_FALSE(fs::exists(Path("own/x.icc")));
    // An explicit folder choice overrides the folder in the given path, and just the file name is
    // kept.
    spec = HLMakeProfileFileSpec(Path("own/y.icc").c_str(), HLICCFolder);
    EXPECT_EQ(spec.GetPath(), (ColorFolder() + "/y.icc").c_str());
    EXPECT_EQ(Raised([&] { HLMakeProfileFileSpec(Path("missing/z.icc").c_str(), HLNoFolder); }).GetCode(),
              FileAccessErr);
}

// ---- selection and search ----

TEST_F(HLProfileListTest, SelectionByClassColourSpaceAndDemoNames)
{
    HLTestProfile printer;
    HLWriteTestProfile(Path("folder/Demo Printer.icc"), printer);
    // Differs from the first name only in case. The demo filter is case-sensitive: it drops "Demo
    // Printer.icc" and keeps this one.
    HLWriteTestProfile(Path("folder/demo printer.icc"), printer);
    HLWriteTestProfile(Path("folder/Printer.icc"), printer);
    HLTestProfile lab;
    lab.deviceClass = HLICCSig("abst");
    lab.colorSpace = HLICCSig("Lab ");
    HLWriteTestProfile(Path("folder/lab.icc"), lab);
    HLTestProfile xyz = lab;
    xyz.colorSpace = HLICCSig("XYZ ");
    xyz.pcs = HLICCSig("XYZ ");
    HLWriteTestProfile(Path("folder/xyz.icc"), xyz);
    HLProfileListMgr* manager = Manager({"folder"});
    manager->SetSortMode(1);

    HLFileInfoList printers;
    // A zero in a filter position means no restriction, so class and demo flag alone decide here.
    manager->GetProfiles(&printers, HLICCSig("prtr"), 0, 0, 0, 0, 0, HLProfileListMgr::kSkipDemo, -1, nullptr);
    std::set<std::string> names;
    for (int32_t i = 0; i < printers.GetCount(); ++i)
        names.insert(printers.GetAt(i).GetFileName().GetCString());
    EXPECT_EQ(names, (std::set<std::string>{"demo printer.icc", "Printer.icc"}));

    HLFileInfoList cie;
    // 'CIE ' stands for both device-independent spaces, so it selects the Lab and the XYZ profile
    // together.
    manager->GetProfiles(&cie, 0, HLICCSig("CIE "), 0, 0, 0, 0, 0, -1, nullptr);
    ASSERT_EQ(cie.GetCount(), 2);
    EXPECT_EQ(cie.GetAt(0).GetFileName(), "lab.icc");
    EXPECT_EQ(cie.GetAt(1).GetFileName(), "xyz.icc");

    // Default flags with duplicates allowed: the same file twice.
    manager->SetDefaultFilter(0, HLICCSig("Lab "), 0, 0, 0, 0, HLProfileListMgr::kAllowDuplicates, -1, nullptr, false);
    // The arguments are all neutral, so the default filter applies. Of the five files only lab.icc
    // passes, and two calls give 2 entries. Without the duplicate flag there would be 1.
    HLFileInfoList twice;
    manager->GetProfiles(&twice, 0, 0, 0, 0, 0, 0, 0, -1, nullptr);
    manager->GetProfiles(&twice, 0, 0, 0, 0, 0, 0, 0, -1, nullptr);
    EXPECT_EQ(twice.GetCount(), 2);
    // Calling without a list to fill must simply return.
    manager->GetProfiles(nullptr, 0, 0, 0, 0, 0, 0, 0, -1, nullptr);
}

TEST_F(HLProfileListTest, FindProfileByNameDescriptionAndID)
{
    HLTestProfile mine;
    mine.description = "Something else";
    HLWriteTestProfile(Path("folder/my_profile.icc"), mine);
    HLTestProfile coated;
    coated.description = "Coated Press";
    coated.colorSpace = HLICCSig("RGB ");
    const std::string coatedPath = HLWriteTestProfile(Path("folder/zz.icc"), coated);
    HLProfileListMgr* manager = Manager({"folder"});
    // Sorted by file name, my_profile.icc is index 0 and zz.icc index 1; the results below are
    // these indices.
    manager->SetSortMode(1);
    ASSERT_EQ(manager->GetCount(), 2);

    // Matches my_profile.icc: case is ignored and a space is equal to an underscore.
    EXPECT_EQ(manager->FindProfile("My Profile.ICC", nullptr, 0, 0, 0), 0);
    // No file has this name, so the description is tried, with the extension left off the search
    // text.
    EXPECT_EQ(manager->FindProfile("Coated Press.icc", nullptr, 0, 0, 0), 1);
    // The description fits, but the profile is RGB and the search asks for CMYK. Filters exclude a
    // candidate however well its name matches.
    EXPECT_EQ(manager->FindProfile("Coated Press", nullptr, 0, HLICCSig("CMYK"), 0), -1);
    // The only profile of a colour space is no match for an unrelated name.
    EXPECT_EQ(manager->FindProfile("Unrelated", nullptr, 0, HLICCSig("RGB "), 0), -1);
    // An ID of sixteen zeros counts as none given, so the search falls back to the name.
    const uint8_t zero[16] = {};
    EXPECT_EQ(manager->FindProfile("Coated Press", zero, 0, 0, 0), 1);
    const HLBytes id = IndependentProfileID(ReadBytes(coatedPath));
    EXPECT_EQ(manager->FindProfile("", id.data(), 0, 0, 0), 1);
    // A real ID is binding: if no profile has it, the matching description does not help.
    uint8_t wrong[16] = {1};
    EXPECT_EQ(manager->FindProfile("Coated Press", wrong, 0, 0, 0), -1);

    HLObjectPtr<HLICCProfile> object(new HLICCProfile(), true);
    object->ReadFromFile(HLFileSpec(coatedPath.c_str()), 2);
    // The file is version 2 and stores no ID, so the computed one is set on the object by hand
    // before the list is searched for it.
    object->SetProfileID(id.data());
    EXPECT_EQ(manager->FindProfileForTrafo(object.Get()), 1);
}

TEST_F(HLProfileListTest, LinksFromAReferenceProfileByProfilerVersion)
{
    // Starting from the matching row (1.9.116, type 14, ref.icc), the others change one column.
    // 1.10.0 is refused: by number it is newer than 1.9.116, though as text it would sort before
    // it. Type 13 is refused as well, and a reference without a file name accepts any reference
    // profile.
    const struct
    {
        const char* version;
        int32_t dlType;
        const char* reference;
        bool expected;
    } cases[] = {
        {"1.10.0", 14, "ref.icc", false},
        {"1.9.116", 14, "ref.icc", true},
        {"1.9.116", 14, "other.icc", false},
        {"1.9.116", 13, "ref.icc", false},
        {"1.9.116", 14, "/folder/", true},
    };
    HLProfileListMgr* manager = Manager({"folder"});
    for (size_t k = 0; k < std::size(cases); ++k) {
        HLTestProfile link;
        link.deviceClass = HLICCSig("link");
        HLObjectPtr<HLICCProfile> profile = HLBuildTestProfile(link);
        HLDataBase options;
        options.SetString("ProfilerVersion", cases[k].version);
        options.SetInt("DLType", cases[k].dlType);
        options.SetString("RefProfile", "/x/ref.icc");
        HLWriteProfileInfoTag(profile.Get(), options, false);
        const std::string path = Path("folder/link" + std::to_string(k) + ".icc");
        HLWriteTestProfile(path, profile.Get());
        // The previous pass has already scanned the folder, so without this mark the link just
        // written would not be found.
        manager->SetNeedsRescan(true);
        EXPECT_EQ(HLIsLinkFromReferenceProfile(HLFileSpec(path.c_str()), HLFileSpec(cases[k].reference)),
                  cases[k].expected)
            << k;
        // The selection callback applies the same rule through another entry point, and the two
        // must agree for each row.
        WantProfileIsReprofilerDL callback(cases[k].reference);
        EXPECT_EQ(callback.WantProfile(manager, manager->IndexOfFileSpec(HLFileSpec(path.c_str()))), cases[k].expected);
    }
    EXPECT_FALSE(HLIsLinkFromReferenceProfile(-1, HLFileSpec("ref.icc")));
}

TEST_F(HLProfileListTest, CallbacksRunInsideTheSelectionAndTakeTheLockAgain)
{
    HLTestProfile link;
    link.deviceClass = HLICCSig("link");
    link.creator = HLICCSig("Hrln");
    HLObjectPtr<HLICCProfile> profile = HLBuildTestProfile(link);
    HLDataBase options;
    // One end is stored with a foreign folder and the other as a bare name. Both are to be found,
    // since the callback goes by file name.
    options.SetString("SrcProfile", "/any/where/src.icc");
    options.SetString("DstProfile", "dst.icc");
    options.SetInt("DLType", 13);
    HLWriteProfileInfoTag(profile.Get(), options, false);
    HLWriteTestProfile(Path("folder/link.icc"), profile.Get());
    HLTestProfile printer;
    for (const char* name : {"src.icc", "dst.icc", "unrelated.icc"})
        HLWriteTestProfile(Path(std::string("folder/") + name), printer);
    HLProfileListMgr* manager = Manager({"folder"});
    manager->SetSortMode(1);

    HLObjectPtr<WantProfileCallback> callback(new WantProfileIsDLSrcOrDst(), true);
    HLFileInfoList ends;
    // The callback decides for every listed profile whether some link names it as an end. The link
    // itself and unrelated.icc are left out, and sorting by name puts dst.icc before src.icc.
    manager->GetProfiles(&ends, 0, 0, 0, 0, 0, 0, 0, -1, callback.Get());
    ASSERT_EQ(ends.GetCount(), 2);
    EXPECT_EQ(ends.GetAt(0).GetFileName(), "dst.icc");
    EXPECT_EQ(ends.GetAt(1).GetFileName(), "src.icc");

    const int32_t linkIndex = manager->IndexOfFileName("link.icc");
    const int32_t printerIndex = manager->IndexOfFileName("src.icc");
    // The two filters are opposites for links only. The link has type 13 and passes just the
    // first; a printer profile passes both, because neither filter restricts other classes.
    EXPECT_TRUE(HLWantProfileDLType13Or16(manager, linkIndex));
    EXPECT_FALSE(HLWantProfileNotDLType13Or16(manager, linkIndex));
    EXPECT_TRUE(HLWantProfileDLType13Or16(manager, printerIndex));
    EXPECT_TRUE(HLWantProfileNotDLType13Or16(manager, printerIndex));
    // Without a manager the answer is false, and no access is tried.
    EXPECT_FALSE(HLWantProfileDLType13Or16(nullptr, 0));
    EXPECT_FALSE(HLWantProfileIsReprofiledPrinter(manager, printerIndex));
}

TEST_F(HLProfileListTest, SameProfileAndSourceProfileLinkFlags)
{
    HLTestProfile source;
    source.description = "Source";
    // The letters in front of the names fix the sort order. The source comes first and so has
    // index 0, which the selection below passes as its reference profile.
    HLWriteTestProfile(Path("folder/a-source.icc"), source);
    HLObjectPtr<HLICCProfile> sourceProfile = HLBuildTestProfile(source);
    HLTestProfile other;
    other.description = "Other";
    HLObjectPtr<HLICCProfile> otherProfile = HLBuildTestProfile(other);
    HLTestProfile link;
    link.deviceClass = HLICCSig("link");
    const struct
    {
        const char* name;
        HLICCProfile* first;
        HLICCProfile* second;
    } links[] = {{"b-same.icc", sourceProfile.Get(), sourceProfile.Get()},
                 {"c-mixed.icc", sourceProfile.Get(), otherProfile.Get()},
                 {"d-other.icc", otherProfile.Get(), sourceProfile.Get()}};
    for (const auto& l : links) {
        HLObjectPtr<HLICCProfile> profile = HLBuildTestProfile(link);
        HLObjectPtr<HLICCSequenceIdentifierTag> psid(new HLICCSequenceIdentifierTag(), true);
        // The order in the tag is what tells the links apart: the first entry is the source, the
        // second the destination.
        psid->AddProfile(l.first);
        psid->AddProfile(l.second);
        profile->AddTag(psid.Get(), false);
        HLWriteTestProfile(Path(std::string("folder/") + l.name), profile.Get(), kHLICCWriteVersion4);
    }
    HLProfileListMgr* manager = Manager({"folder"});
    manager->SetSortMode(1);
    ASSERT_EQ(manager->GetCount(), 4);
    // Varies only the flags; class 'link' and reference index 0 stay the same for each selection.
    auto select = [&](uint32_t flags) {
        HLFileInfoList list;
        manager->GetProfiles(&list, HLICCSig("link"), 0, 0, 0, 0, 0, flags, 0, nullptr);
        std::vector<std::string> names;
        for (int32_t i = 0; i < list.GetCount(); ++i)
            names.push_back(list.GetAt(i).GetFileName().GetCString());
        return names;
    };
    EXPECT_EQ(select(HLProfileListMgr::kSameProfileLinksOnly), (std::vector<std::string>{"b-same.icc"}));
    EXPECT_EQ(select(HLProfileListMgr::kNoSameProfileLinks), (std::vector<std::string>{"c-mixed.icc", "d-other.icc"}));
    // Only the first entry counts as the source. b-same and c-mixed begin with the reference
    // profile; d-other has it in second place and is therefore "not from reference".
    EXPECT_EQ(select(HLProfileListMgr::kFromReferenceOnly), (std::vector<std::string>{"b-same.icc", "c-mixed.icc"}));
    EXPECT_EQ(select(HLProfileListMgr::kNotFromReference), (std::vector<std::string>{"d-other.icc"}));
    const std::string dump = DumpText(manager);
    EXPECT_NE(dump.find("b-same.icc link-CMYK-Lab, read: yes, desc: , has psid\n"), std::string::npos) << dump;
}

// ---- file lists and report ----

TEST_F(HLProfileListTest, ReportOfAManagerWithoutFolders)
{
    HLTestProfile link;
    link.deviceClass = HLICCSig("link");
    // Written to the colour folder, which is scanned without being registered. That is why one
    // profile is listed although the report says there are no profile folders.
    HLWriteTestProfile(ColorFolder() + "/link.icc", link);
    HLProfileListMgr* manager = Manager();
    const std::string dump = DumpText(manager);
    const std::string expected = "No profile folders\nProfile folders:\nNumber of profiles: 1\nread profiles: 0\n"
                                 "read failures: 0\n0: " + ColorFolder() + "/link.icc link-CMYK-Lab, read: no\n"
                                 "Time used for dump: ";
    // Compared as a prefix because the time that follows varies; only its unit is checked after
    // that.
    EXPECT_EQ(dump.substr(0, expected.size()), expected);
    EXPECT_EQ(dump.substr(dump.size() - 3), "ms\n");
    manager->AddFolder(HLFileSpec("/nowhere"));
    // The two lines take 17 and 12 characters, and the thirtieth is the N of the next line. This
    // shows that the "No profile folders" line is gone and that a folder which does not exist is
    // still reported.
    EXPECT_EQ(DumpText(manager).substr(0, 30), "Profile folders:\n0: /nowhere\nN");
}

TEST(HLFileInfoList, SeparatorsAndTheirTitles)
{
    const std::string hyphens(23, '-');
    HLFileInfoList list;
    // A separator needs an entry in front of it; on an empty list the call does nothing.
    list.AddSeparator("");
    EXPECT_EQ(list.GetCount(), 0);
    list.AddOrReplace(HLFileSpec("/p/a.icc"), false);
    list.AddSeparator("");
    // Two separators never stand side by side, so the count stays at 2.
    list.AddSeparator("");
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(list.IsSeparator(1));
    EXPECT_FALSE(list.IsSeparator(0));
    // An index past the end gives false here and raises no error.
    EXPECT_FALSE(list.IsSeparator(2));
    EXPECT_EQ(list.GetAt(1).GetPath(), (hyphens + "/" + hyphens).c_str());
    const std::string sixteen = "ABCDEFGHIJKLMNOP";
    // The last entry is already a separator, so it takes over the new title. The name is 23
    // characters wide: 3 in front, 16 for the title, then the bracket and 3 hyphens.
    list.AddSeparator(sixteen.c_str());
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(1).GetFileName(), ("--[" + sixteen + "]---").c_str());
    EXPECT_EQ(list.GetAt(1).GetFileName().GetLength(), 23);
    // A file in between makes the next separator a new entry. Its title of 17 characters leaves
    // room for 2 closing hyphens: 3 + 17 + 1 + 2 = 23.
    list.AddOrReplace(HLFileSpec("/p/b.icc"), false);
    list.AddSeparator((sixteen + "Q").c_str());
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetAt(3).GetFileName(), ("--[" + sixteen + "Q]--").c_str());
    list.AddSeparator("T");
    EXPECT_EQ(list.GetAt(3).GetFileName(), ("--[T]" + std::string(18, '-')).c_str());
}

TEST(HLFileInfoList, LookupsDataBasesAndInsertion)
{
    HLFileInfoList list;
    // Without duplicates, one entry per file name remains, the one with the smallest path: /a
    // replaces /b, and /c is then turned away.
    list.AddOrReplace(HLFileSpec("/b/x.icc"), false);
    list.AddOrReplace(HLFileSpec("/a/x.icc"), false);
    list.AddOrReplace(HLFileSpec("/c/x.icc"), false);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0).GetPath(), "/a/x.icc");
    // Names are compared with case here, so X.icc is a new entry. The next call repeats x.icc but
    // allows duplicates, which makes three.
    list.AddOrReplace(HLFileSpec("/c/X.icc"), false);
    list.AddOrReplace(HLFileSpec("/c/x.icc"), true);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.IndexOfFileName("X.icc"), 1);
    // Without case both /c entries fit and the first one wins. With case neither does.
    EXPECT_EQ(list.IndexOfPath("/C/X.ICC", false), 1);
    EXPECT_EQ(list.IndexOfPath("/C/X.ICC", true), -1);

    HLDataBase db;
    // A leftover key shows that ToDataBase empties the target first; otherwise the count would be
    // 4.
    db.SetString("stale", "1");
    list.ToDataBase(&db, true);
    ASSERT_EQ(db.GetCount(), 3);
    EXPECT_EQ(db.GetKeyAt(0), "0");
    EXPECT_EQ(db.GetKeyAt(1), "1");
    EXPECT_EQ(db.GetKeyAt(2), "2");
    EXPECT_EQ(db.GetString("1"), "/c/X.icc");
    HLFileInfoList back;
    back.FromDataBase(&db);
    EXPECT_TRUE(back.SameFiles(list));
    // With false only the file names are stored. The folders are lost, so the list read back no
    // longer equals the original.
    list.ToDataBase(&db, false);
    EXPECT_EQ(db.GetString("2"), "x.icc");
    back.FromDataBase(&db);
    EXPECT_TRUE(back.DifferentFiles(list));
    list.ToDataBase(nullptr, true);

    // Already present, so nothing is inserted. In the next call position 3 equals the count and is
    // allowed as an append.
    list.InsertIfAbsent(0, HLFileSpec("/a/x.icc"));
    EXPECT_EQ(list.GetCount(), 3);
    list.InsertIfAbsent(3, HLFileSpec("/d/y.icc"));
    EXPECT_EQ(list.GetAt(3).GetPath(), "/d/y.icc");
    // With 4 entries an insertion may go up to position 4 and a replacement only up to 3, so 5 and
    // 4 are the first values refused.
    EXPECT_EQ(Raised([&] { list.InsertIfAbsent(5, HLFileSpec("/e/z.icc")); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { list.SetFileAt(4, HLFileSpec("/e/z.icc")); }).GetCode(), IndexError);
    list.SetFileAt(3, HLFileSpec("/e/A.icc"));
    // Sorts by file name: A.icc comes to the front although its path /e/A.icc is greater than
    // /a/x.icc.
    list.SortFiles(true, true, false);
    EXPECT_EQ(list.GetAt(0).GetPath(), "/e/A.icc");
}

TEST_F(HLProfileListTest, ConcurrentFirstCallsShareOneInstance)
{
    // Each thread writes to its own slot and the slots are read only after the joins, so the
    // vector needs no lock.
    std::vector<HLProfileListMgr*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = HLProfileListMgr::GetInstance(); });
    for (std::thread& thread : threads)
        thread.join();
    for (HLProfileListMgr* manager : seen)
        EXPECT_EQ(manager, seen[0]);
    HLProfileListMgr::DeleteInstance();
    HLProfileListMgr* next = HLProfileListMgr::GetInstance();
    // The new instance may be given the address of the old one, so the pointers are not compared.
    // The pending rescan shows that it starts afresh.
    EXPECT_NE(next, nullptr);
    EXPECT_TRUE(next->GetNeedsRescan());
}
