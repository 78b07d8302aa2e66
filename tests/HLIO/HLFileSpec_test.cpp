/*
 * Checks how HLFileSpec brings a path into one form, splits and rebuilds it, and takes a file
 * type, Mac type and creator from the extension. Several tests run a table through a fresh spec
 * per row and stream the input into the expectation, so a failure names its row; others carry one
 * spec through a chain of changes, where a step starts from the result of the one before. The
 * special folder tests share a fixture with a scratch folder and clear the static overrides after
 * each test. Errors are checked by code and by the line number they carry.
 */
#include "HLIO/HLFileSpec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "HLCore/HLError.h"
#include "HLIO/HLScratchFolder.h"

namespace {

// Copies GetLength() bytes instead of stopping at the first null, so a wrong length or a null
// inside the text makes a comparison fail.
std::string FileSpecTestText(const HLString& s)
{
    return std::string(s.GetCString(), static_cast<size_t>(s.GetLength()));
}

constexpr uint32_t kTEXT = HLFourCharCode("TEXT");

// A four-character code from a text; null gives 0.
uint32_t FileSpecTestCode(const char* text)
{
    if (!text)
        return 0;
    // Reads four characters without looking for the end of the text, so a code in the tables must
    // have at least four, padded with spaces if need be. The fifth element ends the array like
    // that of a literal such as "TEXT".
    char code[5] = {text[0], text[1], text[2], text[3], 0};
    return HLFourCharCode(code);
}

}  // namespace

TEST(HLFileSpec, StoresPathsInEngineFormAndDerivesTheType)
{
    struct Case
    {
        // Also printed with every failed expectation, to tell the rows apart.
        const char* input;
        const char* path;
        const char* macType;  // null: 0
        const char* creator;  // null: 0
        // 0 covers two cases: an extension the type table does not know, which still sets the Mac
        // type to "****", and a name without any extension, which leaves both codes at 0.
        int32_t fileType;
    };
    // Backslashes become slashes and a pair inside the path becomes one slash, but a leading pair
    // stays, as a share name needs it. Longer runs are shortened, not squeezed to one: three
    // slashes become two, four leading ones become three. The case of the extension is kept in the
    // path yet ignored for the type, so "test.ICC" has type 2. "dump." has an empty extension,
    // which is a known one of type 13.
    const Case cases[] = {
        {"C:\\Data\\\\test.ICC", "C:/Data/test.ICC", "prof", "sync", 2},
        {"\\\\server\\share\\a.txt", "//server/share/a.txt", "TEXT", "ttxt", 1},
        {"x.foo", "x.foo", "****", nullptr, 0},
        {"dump.", "dump.", "BINA", "****", 13},
        {"a///b.cie", "a//b.cie", "TEXT", "ttxt", 1},  // the first TEXT row's creator
        {"////x/y.jpg", "///x/y.jpg", "JPEG", "8BIM", 6},
        // A "." in a folder name is no extension: the new file spec keeps having no type.
        {"C:/a.b/file", "C:/a.b/file", nullptr, nullptr, 0},
        {"", "", nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        HLFileSpec spec(c.input);
        EXPECT_EQ(FileSpecTestText(spec.GetPath()), c.path) << c.input;
        EXPECT_EQ(spec.GetMacType(), FileSpecTestCode(c.macType)) << c.input;
        EXPECT_EQ(spec.GetCreator(), FileSpecTestCode(c.creator)) << c.input;
        EXPECT_EQ(spec.GetFileType(), c.fileType) << c.input;
    }
}

TEST(HLFileSpec, ANameWithoutDotKeepsThePreviousType)
{
    HLFileSpec spec("notes.txt");
    // The dot of "v1.2" belongs to a folder, so README has no extension and the codes taken from
    // notes.txt stay.
    spec.SetPath("/data/v1.2/README");
    EXPECT_EQ(spec.GetMacType(), kTEXT);
    EXPECT_EQ(spec.GetCreator(), HLFourCharCode("ttxt"));
    // A name with an extension replaces the kept type again.
    spec.SetPath("scan.TIF");
    EXPECT_EQ(spec.GetFileType(), 7);
}

TEST(HLFileSpec, SplitsFolderNameBaseAndExtension)
{
    struct Case
    {
        const char* path;
        const char* folder;
        const char* name;
        // The name up to its last dot, unless the extension is unknown to the type table or the
        // dot starts the name.
        const char* base;
        const char* extension;
        bool hasName;
    };
    // Only the last dot splits, so "archive.tar.gz" gives "archive.tar" and "gz". "data.foo"
    // reports the extension "foo" and still keeps it in the base, because no type has it. The dot
    // of ".profile" starts the name and leaves the extension empty. A path ending in a slash is
    // all folder.
    const Case cases[] = {
        {"C:/a/chart.TXT", "C:/a/", "chart.TXT", "chart", "TXT", true},
        {"data.foo", "", "data.foo", "data.foo", "foo", true},
        {"/home/u/.profile", "/home/u/", ".profile", ".profile", "", true},
        {"a/b/", "a/b/", "", "", "", false},
        {"x/archive.tar.gz", "x/", "archive.tar.gz", "archive.tar", "gz", true},
        {"notes.", "", "notes.", "notes", "", true},
    };
    for (const Case& c : cases) {
        HLFileSpec spec(c.path);
        EXPECT_EQ(FileSpecTestText(spec.GetFolder()), c.folder) << c.path;
        EXPECT_EQ(FileSpecTestText(spec.GetFileName()), c.name) << c.path;
        EXPECT_EQ(FileSpecTestText(spec.GetBaseName()), c.base) << c.path;
        EXPECT_EQ(FileSpecTestText(spec.GetExtension()), c.extension) << c.path;
        EXPECT_EQ(spec.HasFileName(), c.hasName) << c.path;
    }
}

// One spec goes through all the steps, so the order of the calls is part of the expected values.
TEST(HLFileSpec, RenamesPartsOfThePath)
{
    HLFileSpec spec("C:/a/notes");
    spec.SetBaseName("report");
    // The new base is followed by a dot even though "notes" had no extension; setting an empty
    // extension, further down, takes the dot away as well.
    EXPECT_EQ(FileSpecTestText(spec.GetPath()), "C:/a/report.");
    spec.SetPath("C:/a/notes.txt");
    spec.SetBaseName("report");
    EXPECT_EQ(FileSpecTestText(spec.GetPath()), "C:/a/report.txt");
    spec.SetExtension("csv");
    EXPECT_EQ(FileSpecTestText(spec.GetPath()), "C:/a/report.csv");
    // Setting the extension derives the type anew, as setting a path does.
    EXPECT_EQ(spec.GetFileType(), 23);
    spec.SetExtension("");
    EXPECT_EQ(FileSpecTestText(spec.GetPath()), "C:/a/report");
    spec.SetFileName("x.icc");
    EXPECT_EQ(FileSpecTestText(spec.GetPath()), "C:/a/x.icc");
    // A missing slash is added after the folder and an existing one is not doubled. An empty
    // folder leaves the bare name, with no slash in front that would make it absolute.
    spec.SetFolder("/tmp/out");
    EXPECT_EQ(FileSpecTestText(spec.GetPath()), "/tmp/out/x.icc");
    spec.SetFolder("/srv/");
    EXPECT_EQ(FileSpecTestText(spec.GetPath()), "/srv/x.icc");
    spec.SetFolder("");
    EXPECT_EQ(FileSpecTestText(spec.GetPath()), "x.icc");
}

TEST(HLFileSpec, SetFileTypeRenamesToTheTypesExtension)
{
    HLFileSpec spec("/scans/scan.tif");
    // The type decides the extension here, the reverse of SetPath: 6 stands for several
    // extensions, and the first row with that id gives "jpg".
    spec.SetFileType(6);
    EXPECT_EQ(FileSpecTestText(spec.GetPath()), "/scans/scan.jpg");
    EXPECT_EQ(spec.GetMacType(), HLFourCharCode("JPEG"));
    EXPECT_EQ(spec.GetCreator(), HLFourCharCode("8BIM"));

    HLFileSpec raw("/scans/scan.tif");
    // Type 13 has an empty extension, so ".tif" goes together with its dot. The type stays 13
    // although the new name has no extension to derive it from.
    raw.SetFileType(13);
    EXPECT_EQ(FileSpecTestText(raw.GetPath()), "/scans/scan");
    EXPECT_EQ(raw.GetFileType(), 13);

    HLFileSpec unknown("data.foo");
    // No row has the id 99, so the codes become wildcards and the extension to set is empty. The
    // base of "data.foo" is the whole name, which leaves the path as it was.
    unknown.SetFileType(99);
    EXPECT_EQ(unknown.GetMacType(), kHLWildcardCode);
    EXPECT_EQ(FileSpecTestText(unknown.GetPath()), "data.foo");  // unknown extension: base keeps it
}

TEST(HLFileSpec, CreatorFollowsTheMacType)
{
    HLFileSpec spec("x.cie");
    EXPECT_EQ(spec.GetCreator(), HLFourCharCode("ttxt"));
    // What "MACS" does depends on the creator before it: "Hrvq" stays in place, while "8BIM" goes
    // back to "ttxt", the creator the extension gave. Changing the order of these calls changes
    // the results.
    spec.SetCreator(HLFourCharCode("Hrvq"));
    spec.SetCreator(HLFourCharCode("MACS"));
    EXPECT_EQ(spec.GetCreator(), HLFourCharCode("Hrvq"));
    spec.SetCreator(HLFourCharCode("8BIM"));
    EXPECT_EQ(spec.GetCreator(), HLFourCharCode("8BIM"));
    spec.SetCreator(HLFourCharCode("MACS"));
    EXPECT_EQ(spec.GetCreator(), HLFourCharCode("ttxt"));
    spec.SetMacType(HLFourCharCode("zzzz"));
    spec.SetCreator(0);
    EXPECT_EQ(spec.GetCreator(), 0u);
}

TEST(HLFileSpec, EnsuresAProfileExtension)
{
    struct Case
    {
        const char* name;
        // An empty text asks for "icc".
        const char* extension;
        const char* result;
    };
    // A wrong extension is replaced, not added to: "prof.txt" becomes "prof.icm". The match
    // ignores case and leaves the name as written, so "out.ICC" stays. "ab" is shorter than the
    // extension itself and must still get it. "myicc" already ends in the three letters and is
    // left alone, though it has no dot.
    const Case cases[] = {
        {"out.icc", "", "out.icc"},    {"out.ICC", "", "out.ICC"},  {"out.icm", "", "out.icc"},
        {"out", "", "out.icc"},        {"ab", "", "ab.icc"},        {"prof.icm", "icm", "prof.icm"},
        {"prof.txt", "icm", "prof.icm"}, {"myicc", "", "myicc"},
    };
    for (const Case& c : cases) {
        HLFileSpec spec(HLString("/p/") + c.name);
        spec.EnsureProfileExtension(c.extension);
        EXPECT_EQ(FileSpecTestText(spec.GetFileName()), c.result) << c.name;
    }
}

TEST(HLFileSpec, RelativePathsDropTheBase)
{
    // The results agree with dropping as many leading parts as the base has, whether or not they
    // match. "C:/Data" has two, so "c:/data/sub/x.txt" keeps "sub/x.txt" and "D:/other/x.txt"
    // keeps "x.txt". An empty base drops nothing.
    EXPECT_EQ(FileSpecTestText(HLFileSpec("c:/data/sub/x.txt").GetRelativePath("C:/Data")), "sub/x.txt");
    EXPECT_EQ(FileSpecTestText(HLFileSpec("D:/other/x.txt").GetRelativePath("C:/Data")), "x.txt");
    EXPECT_EQ(FileSpecTestText(HLFileSpec("/a/b/c").GetRelativePath("/a/")), "b/c");
    EXPECT_EQ(FileSpecTestText(HLFileSpec("/x/y/z").GetRelativePath("/q/")), "y/z");  // parts "", "q"
    EXPECT_EQ(FileSpecTestText(HLFileSpec("a/b").GetRelativePath("")), "a/b");
}

TEST(HLFileSpec, SystemPathIsTheEnginePathHere)
{
    // 300 characters in one piece, to show that a long path comes back neither cut nor prefixed.
    std::string longPath = "/" + std::string(299, 'p');
    HLFileSpec spec(longPath.c_str());
    EXPECT_EQ(FileSpecTestText(spec.GetSystemPath()), longPath);
    // The two converters swap separators on this platform too, although GetSystemPath leaves the
    // slashes alone.
    EXPECT_EQ(FileSpecTestText(HLToSystemSeparators("a/b/c")), "a\\b\\c");
    EXPECT_EQ(FileSpecTestText(HLToEngineSeparators("a\\b\\c")), "a/b/c");
}

TEST(HLFileSpec, ComparesPathsCaseSensitively)
{
    HLFileSpec a("/x/Profile.icc");
    HLFileSpec b("/x/profile.icc");
    EXPECT_TRUE(a != b);
    b.SetPath("/x/Profile.icc");
    // Only the path counts for equality: b now has another Mac type than a and still compares
    // equal.
    b.SetMacType(HLFourCharCode("zzzz"));
    EXPECT_TRUE(a == b);
    // A copy takes the codes along with the path.
    HLFileSpec c(a);
    EXPECT_EQ(c.GetCreator(), a.GetCreator());
}

TEST(HLFileSpec, JoinsFolderAndPathUnlessThePathIsAbsolute)
{
    struct Case
    {
        const char* text;
        bool absolute;
    };
    // A leading slash, backslash or colon makes a path absolute. A drive does so only with a
    // separator after it: "C:/x" is absolute, "C:x" is not.
    const Case cases[] = {{"", false},     {"/x", true},   {"\\x", true}, {":x", true},
                          {"C:/x", true},  {"C:\\x", true}, {"C:x", false}, {"rel/x", false}};
    for (const Case& c : cases)
        EXPECT_EQ(HLIsAbsolutePath(c.text), c.absolute) << c.text;

    HLFileSpec spec;
    spec.SetPathIn("/base/", "x.txt");
    EXPECT_EQ(FileSpecTestText(spec.GetPath()), "/base/x.txt");
    // An absolute path wins and the folder is ignored.
    spec.SetPathIn("/base", "/abs/y.txt");
    EXPECT_EQ(FileSpecTestText(spec.GetPath()), "/abs/y.txt");
    spec.SetPathIn("", "z.txt");
    EXPECT_EQ(FileSpecTestText(spec.GetPath()), "z.txt");
}

// Special folders under a scratch home.
class HLSpecialFolderTest : public ::testing::Test
{
protected:
    // The overrides and the application subfolder are static in HLFileSpec. Left set, they would
    // redirect the folders of whichever test runs next in the process.
    void TearDown() override
    {
        for (int32_t kind = 0; kind < kHLFolderKindCount; ++kind)
            HLFileSpec::SetFolderOverride(kind, HLString());
        HLFileSpec::SetApplicationSubfolder(HLString());
    }

    static bool IsFolder(const std::string& path) { return std::filesystem::is_directory(path); }

    // New for each test, because GoogleTest builds one fixture object per test; TearDown still
    // runs while it exists.
    HLScratchFolder scratch;
};

TEST_F(HLSpecialFolderTest, KindsResolveToTheirFolders)
{
    // The link names the running test program, so kinds 12 and 15 are expected beside it, whatever
    // the current folder is.
    std::string exeFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    struct Case
    {
        int32_t kind;
        std::string folder;
    };
    // Several kinds share a folder, such as 4, 8 and 18. Kinds 19 and 21 have none here and give
    // an empty path without raising, unlike the kinds 11 and 22 tested below.
    const Case cases[] = {
        {1, scratch.Path("home/data/icc/")},
        {3, scratch.Path("home/data/icc/")},
        {4, scratch.Path("home/config/")},
        {5, scratch.Path("home/documents/")},
        {6, scratch.Path("tmp/")},
        {8, scratch.Path("home/config/")},
        {9, scratch.Path("home/data/")},
        {12, exeFolder + "/Resources/"},
        {15, exeFolder + "/"},
        {16, scratch.Path("programs/")},
        {18, scratch.Path("home/config/")},
        {19, ""},
        {21, ""},
    };
    for (const Case& c : cases) {
        // With an empty name the path is the folder alone, including its closing slash.
        HLFileSpec spec("", c.kind);
        EXPECT_EQ(FileSpecTestText(spec.GetPath()), c.folder) << c.kind;
    }
    EXPECT_TRUE(IsFolder(scratch.Path("home/data/icc")));  // made on demand

    HLFileSpec prefs("HLGlobalData.txt", HLPreferencesFolder);
    EXPECT_EQ(FileSpecTestText(prefs.GetPath()), scratch.Path("home/config/HLGlobalData.txt"));
    // The type comes from the name's extension, as for a plain path.
    EXPECT_EQ(prefs.GetFileType(), 1);
}

TEST_F(HLSpecialFolderTest, FallsBackWhenVariablesAreUnsetOrRelative)
{
    scratch.UnsetEnv("XDG_CONFIG_HOME");
    // A relative value counts as if it were unset, so the data folder falls back to .local/share
    // under the home.
    scratch.SetEnv("XDG_DATA_HOME", "relative/data");
    scratch.UnsetEnv("XDG_DOCUMENTS_DIR");
    scratch.UnsetEnv("TMPDIR");
    EXPECT_EQ(FileSpecTestText(HLFileSpec("a", 4).GetPath()), scratch.Path("home/.config/a"));
    EXPECT_EQ(FileSpecTestText(HLFileSpec("a", 9).GetPath()), scratch.Path("home/.local/share/a"));
    // Documents fall back to the home folder itself, not to a folder within it.
    EXPECT_EQ(FileSpecTestText(HLFileSpec("a", 5).GetPath()), scratch.Path("home/a"));
    EXPECT_EQ(FileSpecTestText(HLFileSpec("a", 6).GetPath()), "/tmp/a");
}

TEST_F(HLSpecialFolderTest, ApplicationSubfolderAndOverridesAreCreated)
{
    HLFileSpec::SetApplicationSubfolder("App");
    HLFileSpec prefs("HLGlobalData.txt", HLPreferencesFolder);
    EXPECT_EQ(FileSpecTestText(prefs.GetPath()), scratch.Path("home/config/App/HLGlobalData.txt"));
    EXPECT_TRUE(IsFolder(scratch.Path("home/config/App")));
    // The subfolder applies to HLPreferencesFolder and leaves the global preferences where they
    // were.
    EXPECT_EQ(FileSpecTestText(HLFileSpec("b", HLGlobalPreferencesFolder).GetPath()), scratch.Path("home/config/b"));

    // A relative override is taken from the preferences folder and stands in place of the
    // subfolder: the result is "config/Sub", not "config/App/Sub".
    HLFileSpec::SetFolderOverride(HLPreferencesFolder, "Sub");
    EXPECT_EQ(FileSpecTestText(HLFileSpec("", HLPreferencesFolder).GetPath()), scratch.Path("home/config/Sub/"));
    EXPECT_TRUE(IsFolder(scratch.Path("home/config/Sub")));
    // Reading the override gives the text as it was set, not the resolved folder.
    EXPECT_EQ(FileSpecTestText(HLFileSpec::GetFolderOverride(HLPreferencesFolder)), "Sub");
    // Steps out of and within the folder are taken before the folder is named and created.
    HLFileSpec::SetFolderOverride(HLPreferencesFolder, "Sub/../Other/./Deep/..");
    // "Sub" is cancelled by the step out, "." is dropped and "Deep" is cancelled by the last "..",
    // which leaves "Other". "Deep" must not appear on disk on the way.
    EXPECT_EQ(FileSpecTestText(HLFileSpec("f.txt", HLPreferencesFolder).GetPath()),
              scratch.Path("home/config/Other/f.txt"));
    EXPECT_TRUE(IsFolder(scratch.Path("home/config/Other")));
    EXPECT_FALSE(IsFolder(scratch.Path("home/config/Other/Deep")));
    // An override may climb out of the folder it starts from: "config/../up" is "up" beside it.
    HLFileSpec::SetFolderOverride(HLPreferencesFolder, "../up");
    EXPECT_EQ(FileSpecTestText(HLFileSpec("", HLPreferencesFolder).GetPath()), scratch.Path("home/up/"));

    // Without an override the custom folder adds nothing. An absolute override, as set next, is
    // used as it is.
    EXPECT_EQ(FileSpecTestText(HLFileSpec("n.txt", HLCustomFolder).GetPath()), "n.txt");
    HLFileSpec::SetFolderOverride(HLCustomFolder, scratch.Path("Work").c_str());
    EXPECT_EQ(FileSpecTestText(HLFileSpec("", HLCustomFolder).GetPath()), scratch.Path("Work/"));
    EXPECT_TRUE(IsFolder(scratch.Path("Work")));

    // "App" is still set at this point, but this kind takes the vendor's folder instead.
    HLFileSpec internal("", HLInternalPreferencesFolder);
    EXPECT_EQ(FileSpecTestText(internal.GetPath()), scratch.Path(std::string("home/config/") + HL_VENDOR_NAME + "/"));
    EXPECT_TRUE(IsFolder(scratch.Path(std::string("home/config/") + HL_VENDOR_NAME)));
}

TEST_F(HLSpecialFolderTest, RejectsKindsWithoutAFolderAndLeavesTheSpecUnchanged)
{
    // 22 and -1 lie outside the kinds, while 11 is a number in their range without a folder and
    // reports a line of its own.
    for (int32_t kind : {22, 11, -1}) {
        HLFileSpec spec("/keep/me.txt");
        try {
            spec.SetSpecialFolder(kind);
            // Without this a call that does not raise would pass unnoticed, since the checks sit
            // in the handler.
            ADD_FAILURE() << kind;
        } catch (const HLError& e) {
            EXPECT_EQ(e.GetCode(), ArgErr);
            EXPECT_STREQ(e.GetFile(), "FileSpec");
            EXPECT_EQ(e.GetLine(), kind == 11 ? 740 : 767) << kind;
        }
        // The kind is refused before the path is touched, so a caller who catches the error still
        // has its old spec.
        EXPECT_EQ(FileSpecTestText(spec.GetPath()), "/keep/me.txt");
    }
    try {
        HLFileSpec::SetFolderOverride(22, "x");
        ADD_FAILURE();
    } catch (const HLError& e) {
        // Setting an override checks its index itself and raises another code than
        // SetSpecialFolder does.
        EXPECT_EQ(e.GetCode(), IndexError);
        EXPECT_EQ(e.GetLine(), 348);
    }
    EXPECT_THROW(HLFileSpec::GetFolderOverride(-1), HLError);
}

TEST_F(HLSpecialFolderTest, AFolderThatCannotBeCreatedRaises)
{
    // A plain file holds the name that "blocker/sub" needs as a folder, so creating the folder
    // must fail.
    scratch.Write("blocker", "file in the way");
    HLFileSpec::SetFolderOverride(HLCustomFolder, scratch.Path("blocker/sub").c_str());
    try {
        // Setting the override did not raise; the folder is created only when a spec is made for
        // it.
        HLFileSpec spec("x", HLCustomFolder);
        ADD_FAILURE();
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), SystemError);
    }
}

TEST(HLFolderKindName, NamesTheKinds)
{
    EXPECT_EQ(FileSpecTestText(HLFolderKindName(1)), "ICCFolder");
    EXPECT_EQ(FileSpecTestText(HLFolderKindName(9)), "ApplicationDataFolder");
    EXPECT_EQ(FileSpecTestText(HLFolderKindName(17)), "InternalPreferencesFolder");
    EXPECT_EQ(FileSpecTestText(HLFolderKindName(21)), "WinTempFolder");
    // A number without a name gives an empty text and no error, be it a gap in the range such as
    // 10 or a value outside it.
    EXPECT_EQ(FileSpecTestText(HLFolderKindName(0)), "");
    EXPECT_EQ(FileSpecTestText(HLFolderKindName(10)), "");
    EXPECT_EQ(FileSpecTestText(HLFolderKindName(22)), "");
    EXPECT_EQ(FileSpecTestText(HLFolderKindName(-3)), "");
}
