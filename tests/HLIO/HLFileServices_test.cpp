/*
 * Runs the free file functions on real files inside a scratch folder. A typical test prepares
 * files through the scratch folder, calls a function on a spec, then looks at the disk through
 * std::filesystem or the scratch folder's reader, so the result is judged independently. Raised
 * hands back the HLError of a failing call, whose code, detail text or line is then compared.
 * System error numbers in the details follow Windows numbering although the tests use POSIX calls.
 * The display tests also touch state outside the fixture, which they reset at both ends.
 */
#include "HLIO/HLFileServices.h"

#include <gtest/gtest.h>

#include "HLTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <ctime>
#include <sys/stat.h>
#include <utime.h>
#include <unistd.h>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLDevices/HLMonitorMgr.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLScratchFolder.h"
#include "HLSystem/Platform/HLPlatformDisplays.h"

namespace fs = std::filesystem;

namespace {

// Copies by the stored length and not up to the first zero byte, so a stray zero inside the string
// makes a comparison fail instead of going unnoticed.
std::string FileServicesTestText(const HLString& s)
{
    return std::string(s.GetCString(), static_cast<size_t>(s.GetLength()));
}

HLFileSpec Spec(const std::string& path)
{
    return HLFileSpec(path.c_str());
}

}  // namespace

// GoogleTest builds a new fixture object for each test, so the scratch folder member is
// constructed anew each time. The tests count on it to hold a "home" folder from the start and to
// make the user's configuration, data and document folders resolve beneath it.
class HLFileServicesTest : public ::testing::Test
{
protected:
    HLScratchFolder scratch;
};

TEST_F(HLFileServicesTest, ExistenceQueries)
{
    std::string file = scratch.Write("a.txt", "abc");
    EXPECT_TRUE(HLFileExists(Spec(file)));
    EXPECT_FALSE(HLFileExists(Spec(scratch.Path("missing.txt"))));
    EXPECT_FALSE(HLFileExists(Spec(scratch.Path("home/"))));
    EXPECT_FALSE(HLFileExists(Spec(scratch.Path("home"))));  // a folder is no file
    // A spec without a path is answered with false, not with an error.
    EXPECT_FALSE(HLFileExists(HLFileSpec()));

    EXPECT_TRUE(HLDirExists(Spec(scratch.Path("home"))));
    EXPECT_TRUE(HLDirExists(Spec(scratch.Path("home/"))));
    EXPECT_FALSE(HLDirExists(Spec(file)));
    EXPECT_FALSE(HLDirExists(Spec(scratch.Path("nothing"))));

    EXPECT_TRUE(HLDirIsWritable(Spec(scratch.Path("home"))));
    // Both a missing folder and a plain file give false here, so callers cannot tell the two apart
    // from the result alone.
    EXPECT_FALSE(HLDirIsWritable(Spec(scratch.Path("nothing"))));
    EXPECT_FALSE(HLDirIsWritable(Spec(file)));
}

TEST_F(HLFileServicesTest, CanWriteFileLeavesNoFileBehind)
{
    std::string missing = scratch.Path("new.txt");
    EXPECT_TRUE(HLCanWriteFile(Spec(missing)));
    EXPECT_FALSE(HLScratchFolder::Exists(missing));

    std::string file = scratch.Write("keep.txt", "contents");
    EXPECT_TRUE(HLCanWriteFile(Spec(file)));
    EXPECT_EQ(HLScratchFolder::Read(file), "contents");  // never truncated
    // The parent folders are missing, and the probe must not create them to get a yes. An existing
    // folder is refused as well, since it cannot be written as a file.
    EXPECT_FALSE(HLCanWriteFile(Spec(scratch.Path("no/such/folder/x.txt"))));
    EXPECT_FALSE(HLCanWriteFile(Spec(scratch.Path("home"))));
}

TEST_F(HLFileServicesTest, CreateDirectoriesMakesEveryMissingParent)
{
    // Only "a" exists beforehand, so the next call has to make "b" before it can make "c".
    fs::create_directories(scratch.Path("a"));
    HLCreateDirectories(Spec(scratch.Path("a/b/c")));
    EXPECT_TRUE(fs::is_directory(scratch.Path("a/b/c")));
    HLCreateDirectories(Spec(scratch.Path("a/b/c")));  // already there: nothing to do
    // The trailing slash must not count as one more, nameless folder to create.
    HLCreateDirectories(Spec(scratch.Path("a/x/y/")));
    EXPECT_TRUE(fs::is_directory(scratch.Path("a/x/y")));
    HLCreateDirectory(Spec(scratch.Path("a/b")));  // an existing folder counts as made
}

TEST_F(HLFileServicesTest, CreateDirectoriesReportsWhatStopsIt)
{
    // A file in the way is no folder, and creating over it is no success.
    std::string file = scratch.Write("blocker", "x");
    // The path runs through a file. Creation stops at that file with 183 (already exists), and the
    // detail names the file itself, not the deeper folder that was asked for.
    HLError e = Raised([&] { HLCreateDirectories(Spec(file + "/sub/deeper")); });
    EXPECT_EQ(e.GetCode(), SystemError);
    EXPECT_EQ(std::string(e.GetDetail()), "System error: 183 CreateDirectory \"" + file + "\"");
    EXPECT_EQ(Raised([&] { HLCreateDirectory(Spec(file)); }).GetCode(), SystemError);

    // The next three failures share the code DirCreationError, so the line number is what tells
    // them apart: 3130 for a network share, 3128 for a drive and 3126 for an empty path.
    e = Raised([] { HLCreateDirectories(HLFileSpec("//nosuchserver-hl/share")); });
    EXPECT_EQ(e.GetCode(), DirCreationError);
    EXPECT_EQ(e.GetLine(), 3130);
    EXPECT_STREQ(e.GetFile(), "System");
    e = Raised([] { HLCreateDirectories(HLFileSpec("Q:/nosuchdrive-hl/x")); });
    EXPECT_EQ(e.GetCode(), DirCreationError);
    EXPECT_EQ(e.GetLine(), 3128);
    e = Raised([] { HLCreateDirectories(HLFileSpec("")); });
    EXPECT_EQ(e.GetCode(), DirCreationError);
    EXPECT_EQ(e.GetLine(), 3126);
}

TEST_F(HLFileServicesTest, RemovesOnlyEmptyFolders)
{
    fs::create_directories(scratch.Path("full/x"));
    // "full" still holds "x", hence 145 (directory not empty). Its contents must stay, which the
    // removal of "full/x" afterwards confirms: it would raise an error if the folder were gone.
    HLError e = Raised([&] { HLRemoveDirectory(Spec(scratch.Path("full"))); });
    EXPECT_EQ(std::string(e.GetDetail()), "System error: 145 RemoveDirectory \"" + scratch.Path("full") + "\"");
    HLRemoveDirectory(Spec(scratch.Path("full/x")));
    EXPECT_FALSE(HLScratchFolder::Exists(scratch.Path("full/x")));
}

TEST_F(HLFileServicesTest, ReadOnlyFilesAreLockedAndStillDeletable)
{
    std::string file = scratch.Write("ro.txt", "x");
    EXPECT_FALSE(HLIsFileLocked(Spec(file)));
    ::chmod(file.c_str(), 0444);
    // Mode 0444 leaves no write permission for anyone, and this is what the lock query reports.
    EXPECT_TRUE(HLIsFileLocked(Spec(file)));
    HLSetFileVisible(Spec(file), false);
    // The file is still read-only at this point, so deletion must cope with that without a
    // separate unlock by the caller.
    HLDeleteFile(Spec(file));
    EXPECT_FALSE(HLScratchFolder::Exists(file));

    std::string missing = scratch.Path("gone.txt");
    // Deletion asks for the lock state first, so a missing file is reported under the name
    // IsFileLocked and not under that of the deletion.
    HLError e = Raised([&] { HLDeleteFile(Spec(missing)); });
    EXPECT_EQ(e.GetCode(), SystemError);
    EXPECT_EQ(std::string(e.GetDetail()), "System error: 2 IsFileLocked \"" + missing + "\"");
    e = Raised([&] { HLUnlockFile(Spec(missing)); });
    EXPECT_EQ(std::string(e.GetDetail()), "System error: 2 UnLockFile \"" + missing + "\"");
    e = Raised([&] { HLSetFileVisible(Spec(missing), true); });
    EXPECT_EQ(std::string(e.GetDetail()), "System error: 2 SetFileVisible \"" + missing + "\"");

    std::string locked = scratch.Write("locked.txt", "x");
    ::chmod(locked.c_str(), 0444);
    HLUnlockFile(Spec(locked));
    EXPECT_FALSE(HLIsFileLocked(Spec(locked)));
}

TEST_F(HLFileServicesTest, CopyReplacesTheTarget)
{
    // The explicit length keeps all 8 bytes (3 + 1 + 4). Without it the string would end at the
    // zero byte, and the test could not show that binary data is copied whole.
    std::string source = scratch.Write("src.bin", std::string("new\0data", 8));
    // The old target is longer than the source, so a copy that overwrote without truncating would
    // leave a tail of old text behind.
    std::string target = scratch.Write("dst.bin", "old contents that are longer");
    HLCopyFile(Spec(source), Spec(target));
    EXPECT_EQ(HLScratchFolder::Read(target), std::string("new\0data", 8));
    EXPECT_EQ(HLScratchFolder::Read(source), std::string("new\0data", 8));

    // Copying a file onto itself would empty it: refused, the contents stay.
    HLError e = Raised([&] { HLCopyFile(Spec(source), Spec(source)); });
    EXPECT_EQ(e.GetCode(), SystemError);
    EXPECT_EQ(HLScratchFolder::Read(source), std::string("new\0data", 8));

    std::string missing = scratch.Path("none");
    e = Raised([&] { HLCopyFile(Spec(missing), Spec(target)); });
    EXPECT_EQ(std::string(e.GetDetail()), "System error: 2 CopyFile \"" + missing + "\" \"" + target + "\"");
}

TEST_F(HLFileServicesTest, MoveRefusesAnExistingTargetAndSafeMoveCopiesOverIt)
{
    std::string source = scratch.Write("m1.txt", "one");
    std::string target = scratch.Write("m2.txt", "two");
    // A plain move refuses a taken target with 183 (already exists) and leaves its contents alone.
    // The source must survive too, because the next move uses it again.
    HLError e = Raised([&] { HLMoveFile(Spec(source), Spec(target)); });
    EXPECT_EQ(e.GetCode(), SystemError);
    EXPECT_EQ(e.GetExtra(), 1u);
    EXPECT_EQ(std::string(e.GetDetail()), "System error: 183 MoveFile " + source + " -> " + target);
    EXPECT_EQ(HLScratchFolder::Read(target), "two");

    HLMoveFileSafe(Spec(source), Spec(target));
    EXPECT_EQ(HLScratchFolder::Read(target), "one");
    EXPECT_FALSE(HLScratchFolder::Exists(source));
}

TEST_F(HLFileServicesTest, SafeMoveThatMovesReportsSuccess)
{
    std::string source = scratch.Write("s.txt", "payload");
    std::string target = scratch.Path("t.txt");
    HLMoveFileSafe(Spec(source), Spec(target));
    EXPECT_EQ(HLScratchFolder::Read(target), "payload");
    EXPECT_FALSE(HLScratchFolder::Exists(source));
    // Copying and then deleting the source would destroy the only copy here, which is why equal
    // paths need a case of their own.
    HLMoveFileSafe(Spec(target), Spec(target));  // the same file spec: nothing happens
    EXPECT_EQ(HLScratchFolder::Read(target), "payload");

    // Here the target is in another folder and the name is free, so the plain move goes through.
    HLMoveFile(Spec(target), Spec(scratch.Path("home/t.txt")));
    EXPECT_EQ(HLScratchFolder::Read(scratch.Path("home/t.txt")), "payload");
}

TEST_F(HLFileServicesTest, MovesFilesAcrossFileSystems)
{
    struct stat a, b;
    // A rename cannot cross file systems, so such a move has to copy the data and delete the
    // source. The test only means something when both places report different device numbers;
    // otherwise it is skipped.
    if (::stat("/dev/shm", &a) != 0 || ::stat(scratch.Path().c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at hand";
    // The process id keeps test runs that share /dev/shm from using the same file.
    std::string source = "/dev/shm/hlmove-" + std::to_string(::getpid());
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is moved.
    std::ofstream(source) << "across";
    std::string target = scratch.Path("arrived.txt");
    HLMoveFile(Spec(source), Spec(target));
    EXPECT_EQ(HLScratchFolder::Read(target), "across");
    EXPECT_FALSE(HLScratchFolder::Exists(source));
}

TEST_F(HLFileServicesTest, ChangesTheCurrentFolder)
{
    // The current folder belongs to the whole process, so it is remembered here and put back
    // below. Otherwise later tests would run from inside this scratch folder.
    std::string old = fs::current_path().string();
    HLSetCurrentDirectory(Spec(scratch.Path("home")));
    EXPECT_EQ(fs::current_path().string(), scratch.Path("home"));
    fs::current_path(old);

    std::string missing = scratch.Path("nowhere");
    HLError e = Raised([&] { HLSetCurrentDirectory(Spec(missing)); });
    EXPECT_EQ(e.GetCode(), 3);
    EXPECT_EQ(e.GetLine(), 2070);
    EXPECT_EQ(std::string(e.GetDetail()), "couldn't change directory to " + missing);
}

TEST_F(HLFileServicesTest, MovesIntoTheUsersTrash)
{
    // The space in the name matters: the trashed file keeps it, while the Path entry in its info
    // file must carry it as %20.
    std::string file = scratch.Write("docs/my file.txt", "bye");
    HLMoveToTrash(Spec(file));
    EXPECT_FALSE(HLScratchFolder::Exists(file));
    std::string trash = scratch.Path("home/data/Trash");
    EXPECT_EQ(HLScratchFolder::Read(trash + "/files/my file.txt"), "bye");
    std::string info = HLScratchFolder::Read(trash + "/info/my file.txt.trashinfo");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The deletion date after the prefix varies and is left unchecked.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + scratch.Path("docs/my%20file.txt") + "\nDeletionDate=", 0), 0u)
        << info;

    // A second file of the same name must not replace the first one in the trash. It becomes "my
    // file.txt.2", and its info file takes the same number.
    scratch.Write("docs/my file.txt", "again");
    HLMoveToTrash(Spec(file));
    EXPECT_EQ(HLScratchFolder::Read(trash + "/files/my file.txt.2"), "again");
    EXPECT_TRUE(HLScratchFolder::Exists(trash + "/info/my file.txt.2.trashinfo"));

    // The file went into the trash a moment ago, so this call has nothing left to move.
    HLError e = Raised([&] { HLMoveToTrash(Spec(file)); });
    EXPECT_EQ(e.GetCode(), FileAccessErr);
    EXPECT_STREQ(e.GetDetail(), "Couldn't move file into trash");
    EXPECT_EQ(e.GetLine(), 0);
}

TEST_F(HLFileServicesTest, SystemFoldersAndVersions)
{
    EXPECT_EQ(FileServicesTestText(HLGetSystemFolder(26)), scratch.Path("home/config"));
    EXPECT_EQ(FileServicesTestText(HLGetSystemFolder(5)), scratch.Path("home/documents"));
    EXPECT_EQ(FileServicesTestText(HLGetSystemFolder(46)), scratch.Path("home/data"));
    EXPECT_EQ(FileServicesTestText(HLGetSystemFolder(38)), scratch.Path("programs"));
    EXPECT_EQ(FileServicesTestText(HLGetSystemFolder(999)), "");

    int32_t v[4] = {7, 7, 7, 7};
    std::string file = scratch.Write("app.so", "x");
    // A file holding a single letter carries no version data, so the call raises an error instead
    // of returning numbers.
    HLError e = Raised([&] { HLGetFileVersion(Spec(file), v[0], v[1], v[2], v[3]); });
    EXPECT_EQ(e.GetCode(), GeneralErr);
    EXPECT_EQ(e.GetLine(), 2273);
}

TEST_F(HLFileServicesTest, InstallsProfilesIntoTheColourFolder)
{
    std::string profile = scratch.Write("in/Printer.icc", "profile bytes");
    HLInstallColorProfile(Spec(profile));
    std::string installed = scratch.Path("home/data/icc/Printer.icc");
    EXPECT_EQ(HLScratchFolder::Read(installed), "profile bytes");

    // Same name with new contents: installing again has to update the installed copy.
    scratch.Write("in/Printer.icc", "newer");
    HLInstallColorProfile(Spec(profile));
    EXPECT_EQ(HLScratchFolder::Read(installed), "newer");
    // Source and target are one file here. HLCopyFile refuses to copy a file onto itself, so
    // installation has to recognise this case before copying.
    HLInstallColorProfile(Spec(installed));  // already there: left as it is
    EXPECT_EQ(HLScratchFolder::Read(installed), "newer");
    // One entry after three installations shows that repeats do not pile up as extra files.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.Path("home/data/icc")), fs::directory_iterator()), 1);

    std::string missing = scratch.Path("in/none.icc");
    HLError e = Raised([&] { HLInstallColorProfile(Spec(missing)); });
    EXPECT_EQ(e.GetCode(), SystemError);
    EXPECT_EQ(std::string(e.GetDetail()), "System error: 2 InstallColorProfile \"" + missing + "\"");
}

TEST_F(HLFileServicesTest, FolderQueriesExplainAFalseAnswer)
{
    std::string file = scratch.Write("plain.txt", "x");
    std::string missing = scratch.Path("nothing");
    struct Case
    {
        bool (*query)(const HLFileSpec&, HLStream*);
        std::string path;
        std::string text;
    };
    // The same missing path gives error 2 when its attributes are read and 3 when it is opened as
    // a folder for writing. A plain file fails without a system error number, and a true answer
    // writes no text.
    const Case cases[] = {
        {HLDirExists, file, "DirExists: No directory: \"" + file + "\""},
        {HLDirExists, missing, "DirExists: Can't get file attributes for \"" + missing + "\", System error: 2"},
        {HLDirIsWritable, missing, "DirIsWritable: Can't open dir for writing: \"" + missing + "\", System error: 3"},
        {HLDirExists, scratch.Path("home"), ""},
    };
    for (const Case& c : cases) {
        // Each case gets a new buffer, so text from one query cannot show up in the next
        // comparison.
        HLObjectPtr<HLBuffer> errors(new HLBuffer, true);
        c.query(Spec(c.path), errors.GetPtr());
        EXPECT_EQ(FileServicesTestText(errors->GetString()), c.text);
    }
}

TEST_F(HLFileServicesTest, SystemUtilitiesOnFileSpecs)
{
    HLFileSpec exe = HLGetExecutableFileSpec();
    // On Linux /proc/self/exe links to the running program, which gives a second source for the
    // expected path.
    EXPECT_EQ(FileServicesTestText(exe.GetPath()), fs::read_symlink("/proc/self/exe").string());
    EXPECT_TRUE(HLFileExists(exe));

    std::string old = fs::current_path().string();
    // The folder is changed through the standard library, so this checks the getter without
    // relying on HLSetCurrentDirectory.
    fs::current_path(scratch.Path("home"));
    EXPECT_EQ(FileServicesTestText(HLGetCurrentDirectory().GetPath()), scratch.Path("home"));
    fs::current_path(old);

    // One path component of 256 characters is refused with 2 as the second argument and accepted
    // with 4, so the limit depends on that argument.
    std::string name256(256, 'n');
    EXPECT_FALSE(HLCheckPathLength(Spec("/a/" + name256), 2));
    EXPECT_TRUE(HLCheckPathLength(Spec("/a/" + name256), 4));

    std::string file = scratch.Write("dated.txt", "x");
    struct tm local = {};
    // In struct tm years count from 1900 and months from 0, so 121 and 2 stand for March 2021, the
    // 3 in the HLDateTime below.
    local.tm_year = 2021 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 4;
    local.tm_hour = 5;
    local.tm_min = 6;
    local.tm_sec = 7;
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    struct utimbuf times = {std::mktime(&local), std::mktime(&local)};
    ASSERT_EQ(::utime(file.c_str(), &times), 0);
    // mktime read the fields as local time, so the modification time must come back in local time
    // too.
    EXPECT_EQ(HLGetFileModificationTime(Spec(file)), HLDateTime(2021, 3, 4, 5, 6, 7));
    HLError e = Raised([&] { HLGetFileModificationTime(Spec(scratch.Path("none"))); });
    EXPECT_EQ(e.GetCode(), NotFound);
}

TEST_F(HLFileServicesTest, DisplayProfilesAreAssociatedThroughTheInstalledCopy)
{
    // Simulated displays and the monitor manager outlive a test. Both are cleared before the
    // displays are added and again at the end, so that no test sees another one's displays.
    HLPlatform::RemoveAllSimulatedDisplays();
    HLDeleteMonitorMgr();
    HLPlatform::AddSimulatedDisplay("\\\\.\\DISPLAY1", true, false);
    // Quotes and a space in this name, and backslashes in the other, check that such characters do
    // not upset the lookup of a display's profile.
    HLPlatform::AddSimulatedDisplay("Display \"two\"", true, false);
    HLFileSpec spec("stale/path.icc");
    // The spec comes in with an old path, so an empty result shows that it was not simply passed
    // through. With false as the last argument a missing profile gives an empty path; with true it
    // raises NoSystemProfile.
    EXPECT_TRUE(HLGetMonitorProfileSpec(spec, 0, false).GetPath().IsEmpty());
    EXPECT_EQ(Raised([&] { HLGetMonitorProfileSpec(spec, 1, true); }).GetCode(), NoSystemProfile);
    // Two displays make 0 and 1 the valid indexes, and these values lie just outside either end.
    // The profile x.icc does not exist either, so getting IndexError shows that the index is
    // checked before the profile is installed.
    for (int32_t index : {-1, 2}) {
        EXPECT_EQ(Raised([&] { HLGetMonitorProfileSpec(spec, index, false); }).GetCode(), IndexError) << index;
        EXPECT_EQ(Raised([&] { HLSetMonitorProfile(Spec(scratch.Path("x.icc")), index); }).GetCode(), IndexError);
    }

    std::string first = scratch.Write("in/Display One.icc", "first");
    std::string second = scratch.Write("in/Second.icc", "second");
    // Display 1 is set before display 0, so a store that went by the order of calls would fail the
    // lookups below.
    HLSetMonitorProfile(Spec(first), 1);
    HLSetMonitorProfile(Spec(second), 0);
    std::string installed = scratch.Path("home/data/icc/Display One.icc");
    EXPECT_EQ(HLScratchFolder::Read(installed), "first");
    EXPECT_EQ(FileServicesTestText(HLGetMonitorProfileSpec(spec, 1, true).GetPath()), installed);
    EXPECT_EQ(FileServicesTestText(HLGetMonitorProfileSpec(spec, 0, true).GetPath()),
              scratch.Path("home/data/icc/Second.icc"));
    // A new association replaces the old one and keeps the other display's.
    HLSetMonitorProfile(Spec(second), 1);
    EXPECT_EQ(FileServicesTestText(HLGetMonitorProfileSpec(spec, 1, true).GetPath()),
              scratch.Path("home/data/icc/Second.icc"));
    std::string file = HLScratchFolder::Read(scratch.Path("home/config/" HL_VENDOR_NAME "/displays.txt"));
    // Three associations were made for two displays. Two line ends show one line per display, with
    // the line of display 1 replaced and not added to.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 2) << file;

    // A profile that cannot be installed is not associated.
    EXPECT_EQ(Raised([&] { HLSetMonitorProfile(Spec(scratch.Path("in/none.icc")), 0); }).GetCode(), SystemError);
    // Display 0 keeps the profile it had before the failed call.
    EXPECT_EQ(FileServicesTestText(HLGetMonitorProfileSpec(spec, 0, true).GetPath()),
              scratch.Path("home/data/icc/Second.icc"));
    HLPlatform::RemoveAllSimulatedDisplays();
    HLDeleteMonitorMgr();
}

TEST_F(HLFileServicesTest, DisplayProfileAssociationCreatesAMissingConfigurationFolder)
{
    // A fresh account: the configuration folder and the vendor's folder in it do not exist yet.
    HLPlatform::RemoveAllSimulatedDisplays();
    HLDeleteMonitorMgr();
    HLPlatform::AddSimulatedDisplay("\\\\.\\DISPLAY1", true, false);
    // Not even the parent "fresh" exists, so three nested folders have to be made before the
    // association can be stored.
    const std::string config = scratch.Path("fresh/config");
    scratch.SetEnv("XDG_CONFIG_HOME", config);
    std::string profile = scratch.Write("in/Display.icc", "display");
    EXPECT_NO_THROW(HLSetMonitorProfile(Spec(profile), 0));
    HLFileSpec spec;
    EXPECT_EQ(FileServicesTestText(HLGetMonitorProfileSpec(spec, 0, true).GetPath()),
              scratch.Path("home/data/icc/Display.icc"));
    EXPECT_NE(HLScratchFolder::Read(config + "/" HL_VENDOR_NAME "/displays.txt").find("Display.icc"), std::string::npos);
    for (const std::string& folder : {scratch.Path("fresh"), config, config + "/" HL_VENDOR_NAME}) {
        struct stat info = {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
        // The mask drops the file type bits and leaves the permissions. 0700 on all three levels
        // means that only the owner may enter, including the folders made along the way.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    // A file where a folder must go is reported, not written through.
    scratch.Write("blocked", "a file");
    scratch.SetEnv("XDG_CONFIG_HOME", scratch.Path("blocked/config"));
    EXPECT_EQ(Raised([&] { HLSetMonitorProfile(Spec(profile), 0); }).GetCode(), SystemError);
    HLPlatform::RemoveAllSimulatedDisplays();
    HLDeleteMonitorMgr();
}
