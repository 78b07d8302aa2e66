// The batch driver's files as the system holds them: output names of any bytes the file system
// takes, a file-size limit, and a user who may not write where the output goes.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLScratchFolder.h"
#include "HLIO/HLWriteFailures.h"
#include "HLTestSupport.h"
#include "Strandmere/TonalystBatchSupport.h"

namespace {

std::string FilesTestChart()
{
    return TestDataFolder() + "/batch/base.txt";
}

// The driver's arguments for a job that makes its profile with small tables.
std::vector<std::string> FilesTestJob(const std::string& input, const std::string& output)
{
    std::vector<std::string> arguments{input, output};
    std::istringstream words(std::string(kHLBatchSmallTables) + " --set GridGamut=9");
    for (std::string word; words >> word;)
        arguments.push_back(word);
    return arguments;
}

// A CMYK printer profile the engine made, as a reference at a path of any bytes.
std::string FilesTestReference(const HLScratchFolder& scratch, const std::string& path)
{
    const std::string plain = scratch.Path("reference-written.icc");
    HLMakePrinterFixture()->WriteToFile(HLFileSpec(plain.c_str()), kHLICCWriteVersion2, true, true);
    std::filesystem::rename(plain, path);
    return path;
}

// The text as the UTF-16 (big-endian) of an ICC text record.
std::string FilesTestUTF16(const std::u16string& text)
{
    std::string bytes;
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit >> 8);
        bytes += static_cast<char>(unit & 0xFF);
    }
    return bytes;
}

// The last line the driver wrote to stderr.
std::string FilesTestLastLine(const std::string& errors)
{
    const size_t start = errors.rfind("tonalyst-batch: ");
    return start == std::string::npos ? errors : errors.substr(start);
}

}  // namespace

// An output name the file system takes is the name the profile gets, byte for byte: a Latin-1
// byte (which the engine would read as a character of two bytes), a name of 250 bytes (whose
// temporary beside it would pass the 255 a name may have), a backslash (a folder separator to the
// engine) in a folder named in Latin-1, a reference read from such a folder, and a path of the
// 4,095 bytes the system takes at most (whose private folder's paths would pass them). The
// profile describes itself by the name as text.
TEST(TonalystBatchFiles, AnOutputIsWrittenUnderTheNameGiven)
{
    HLScratchFolder scratch;
    const std::string latinFolder = scratch.Path("d\xe9");
    std::filesystem::create_directory(scratch.Path("job"));
    std::filesystem::create_directory(latinFolder);
    const std::string reference = FilesTestReference(scratch, latinFolder + "/r\xe9" "f.icc");
    const std::string longName = std::string(246, 'n') + ".icc";
    const std::string longPath = HLBatchPathOfLength(scratch, "deep", 4095, "press.icc");
    ASSERT_EQ(longPath.size(), 4095u);
    const struct
    {
        const char* what;
        std::string input;
        std::string folder;
        std::string name;
        std::u16string description;
    } cases[] = {
        {"a Latin-1 name", FilesTestChart(), scratch.Path("job"), "pr\xfc" "f.icc", u"pr\u00fc" "f.icc"},
        {"a name of 250 bytes", FilesTestChart(), scratch.Path("job"), longName, std::u16string(longName.begin(), longName.end())},
        {"a backslash, in a folder named in Latin-1, from a reference there", reference, latinFolder, "a\\b.icc", u"a\\b.icc"},
        {"a path of 4,095 bytes", FilesTestChart(), std::filesystem::path(longPath).parent_path(), "press.icc", u"press.icc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::set<std::string> before = HLFolderNames(c.folder);
        const std::string output = c.folder + "/" + c.name;
        const TonalystBatchSpawned run = TonalystBatchSpawn(FilesTestJob(c.input, output), {}, nullptr, 0);
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status << ": " << run.errors;
        std::set<std::string> expected = before;
        expected.insert(c.name);
        EXPECT_EQ(HLFolderNames(c.folder), expected);
        EXPECT_TRUE(IsCMYKPrinterProfile(output));
        // The description's Unicode record.
        cmsHPROFILE profile = cmsOpenProfileFromFile(output.c_str(), "r");
        if (profile) {
            EXPECT_NE(HLRawProfileTag(profile, cmsSigProfileDescriptionTag).find(FilesTestUTF16(c.description)),
                      std::string::npos);
            cmsCloseProfile(profile);
        }
    }
}

// A file-size limit (a shell's ulimit -f) stops the write as a full disk does, of the profile or
// of the copy of a reference the engine reads from the private folder: exit 1, one line naming
// the output and the system's reason, the older output byte for byte as it was and nothing
// beside it, where the limit's signal used to end the driver without a word and leave its
// private folder. A path of 4,070 bytes is named whole, the reason after it.
TEST(TonalystBatchFiles, AFileSizeLimitFailsTheWriteAndKeepsTheOldOutput)
{
    HLScratchFolder scratch;
    std::filesystem::create_directory(scratch.Path("job"));
    const std::string older(5000, 'o');
    const std::string output = scratch.Write("job/press.icc", older);
    // A name the engine would read as another's: the driver copies the reference for it.
    const std::string reference = FilesTestReference(scratch, scratch.Path("r\xe9" "f.icc"));
    const int limitKiB = 16;
    ASSERT_GT(std::filesystem::file_size(reference), limitKiB * 1024u);
    const std::vector<std::string> limited{"bash", "-c", "ulimit -f " + std::to_string(limitKiB) + " && exec \"$0\" \"$@\""};
    const std::string tooLarge = std::strerror(EFBIG);
    const std::string longOutput = HLBatchPathOfLength(scratch, "deep", 4070, "press.icc");
    scratch.Write(longOutput.substr(scratch.Path().size() + 1), older);
    const struct
    {
        const char* what;
        std::string input;
        std::string output;
        std::string begins;  // the line the driver ends with begins so
        std::string ends;    // and ends so
    } cases[] = {
        {"the profile", FilesTestChart(), output,
         "tonalyst-batch: " + FilesTestChart() + ": the profile was not written: code ", " " + output + ": " + tooLarge + ")\n"},
        {"the copy of a reference", reference, output, "tonalyst-batch: cannot write '" + output + "': " + tooLarge + "\n",
         "\n"},
        {"the profile at a path of 4,070 bytes", FilesTestChart(), longOutput,
         "tonalyst-batch: " + FilesTestChart() + ": the profile was not written: code ",
         " " + longOutput + ": " + tooLarge + ")\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = std::filesystem::path(c.output).parent_path();
        const std::set<std::string> before = HLFolderNames(folder);
        const TonalystBatchSpawned run = TonalystBatchSpawn(FilesTestJob(c.input, c.output), {}, nullptr, 0, limited);
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status << ": " << run.errors;
        const std::string line = FilesTestLastLine(run.errors);
        EXPECT_EQ(line.rfind(c.begins, 0), 0u) << run.errors;
        EXPECT_TRUE(line.size() >= c.ends.size() && line.compare(line.size() - c.ends.size(), c.ends.size(), c.ends) == 0)
            << run.errors;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << run.errors;
        EXPECT_EQ(HLScratchFolder::Read(c.output), older);
        EXPECT_EQ(HLFolderNames(folder), before);
    }
}

// A user who may not write where the output goes is told so in one line, and the older output
// stays byte for byte as it was with nothing beside it: a folder without write permission is
// refused before the engine starts; in a shared folder that keeps each user's files (the sticky
// bit, as /tmp), another user's older output cannot be replaced, which shows when the finished
// profile is put in place. The driver runs as nobody when the test runs as root, else as the
// test's own user.
TEST(TonalystBatchFiles, AUserWhoMayNotWriteThereIsRefusedAndTheOldOutputStays)
{
    HLScratchFolder scratch;
    const bool root = ::geteuid() == 0;
    std::vector<std::string> asUser;
    if (root) {
        if (::access("/usr/bin/setpriv", X_OK) != 0 || !::getpwnam("nobody"))
            GTEST_SKIP() << "the test runs as root, and without setpriv or the user nobody it cannot run the driver as an unprivileged user";
        asUser = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        for (std::filesystem::path folder = scratch.Path(); folder != folder.root_path(); folder = folder.parent_path())
            if (folder != scratch.Path() && (std::filesystem::status(folder).permissions() & std::filesystem::perms::others_exec) ==
                                                 std::filesystem::perms::none)
                GTEST_SKIP() << "the scratch folder lies in " << folder << ", which other users cannot enter";
        std::filesystem::permissions(scratch.Path(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec |
                                                         std::filesystem::perms::group_read | std::filesystem::perms::group_exec,
                                     std::filesystem::perm_options::add);
    }
    // The driver, its engine and the chart where the other user reaches them, wherever the clone lies.
    std::filesystem::create_directory(scratch.Path("bin"));
    for (const char* file : {"tonalyst-batch", "libvmProfiler.so"})
        std::filesystem::copy_file(TestBinFolder() + "/" + file, scratch.Path(std::string("bin/") + file));
    const std::string driver = scratch.Path("bin/tonalyst-batch");
    const std::string chart = scratch.Write("chart.txt", HLScratchFolder::Read(FilesTestChart()));
    const std::string older = "an older profile";

    // No write permission on the folder.
    const std::string closed = scratch.Path("closed");
    std::filesystem::create_directory(closed);
    const std::string closedOutput = scratch.Write("closed/press.icc", older);
    std::filesystem::permissions(closed, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                             std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                             std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    const TonalystBatchSpawned refused = TonalystBatchSpawn(FilesTestJob(chart, closedOutput), {}, nullptr, 0, asUser, driver);
    EXPECT_TRUE(WIFEXITED(refused.status) && WEXITSTATUS(refused.status) == 1) << refused.status << ": " << refused.errors;
    EXPECT_EQ(refused.errors, "tonalyst-batch: cannot write into '" + closed + "': " + std::strerror(EACCES) + "\n");
    EXPECT_EQ(HLScratchFolder::Read(closedOutput), older);
    EXPECT_EQ(HLFolderNames(closed), std::set<std::string>{"press.icc"});
    // The scratch folder's owner may remove it again.
    std::filesystem::permissions(closed, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);

    // Another user's output in a sticky folder that everyone may write.
    if (!root)
        GTEST_SKIP() << "another user's older output needs the test to run as root, which can make a file of its own for nobody";
    const std::string shared = scratch.Path("shared");
    std::filesystem::create_directory(shared);
    const std::string sharedOutput = scratch.Write("shared/press.icc", older);
    std::filesystem::permissions(shared, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    const TonalystBatchSpawned stopped = TonalystBatchSpawn(FilesTestJob(chart, sharedOutput), {}, nullptr, 0, asUser, driver);
    EXPECT_TRUE(WIFEXITED(stopped.status) && WEXITSTATUS(stopped.status) == 1) << stopped.status << ": " << stopped.errors;
    EXPECT_EQ(FilesTestLastLine(stopped.errors), "tonalyst-batch: cannot write '" + sharedOutput + "': " + std::strerror(EPERM) + "\n");
    EXPECT_EQ(HLScratchFolder::Read(sharedOutput), older);
    EXPECT_EQ(HLFolderNames(shared), std::set<std::string>{"press.icc"});
}
