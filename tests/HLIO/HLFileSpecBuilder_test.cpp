/*
 * Checks how file names are produced: cleaning of characters, reserved temporary names, counting
 * up to an unused name, and templates with placeholders. Parts that change from run to run are
 * either rebuilt from the same date, process id and counter or pinned through HLSetTempNameIds.
 * The counter for temporary names is shared by the process, so tests read it instead of assuming a
 * value: after a call it is the number just used, and before a call the next name takes it plus
 * one.
 */
#include "HLIO/HLFileSpecBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "HLCore/HLDateTime.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLScratchFolder.h"
#include "HLSystem/HLSystem.h"
#include "HLTestSupport.h"

namespace {

// Gives today's date in the form that $[DATE] expands to, with zero padding, such as 2026-03-04.
std::string Today()
{
    HLDateTime now = HLDateTime::Now();
    HLString text;
    text.Format("%04d-%02d-%02d", now.GetYear(), now.GetMonth(), now.GetDay());
    return text.GetCString();
}

// Restores the real clock and process id in temporary names.
struct FixedIds
{
    FixedIds(int64_t clock, int64_t pid) { HLSetTempNameIds(clock, pid); }
    // As a destructor this also runs when a test returns early, so fixed ids cannot leak into
    // later tests.
    ~FixedIds() { HLSetTempNameIds(-1, -1); }
};

}  // namespace

TEST(HLFileSpecBuilder, SafeNames)
{
    // Blanks and line ends around the name are dropped, while characters inside it are replaced
    // one for one; in the next case ?" therefore becomes two underscores.
    EXPECT_EQ(HLMakeFileNameSafe(" a/b:c \r\n"), HLString("a_b_c"));
    EXPECT_EQ(HLMakeFileNameSafe("<x*y?\"z\\w|v>"), HLString("_x_y__z_w_v>"));
    EXPECT_EQ(HLMakeFileNameSafe("a\tb"), HLString("a_b"));
}

TEST(HLFileSpecBuilder, TemporaryNamesAreReservedInTheTemporaryFolder)
{
    HLScratchFolder scratch;
    const std::string tmp = scratch.Path("tmp");
    HLFileSpec spec = HLFileSpec::MakeTempFileSpec("scan", 0, true, true);
    const int32_t n = HLGetTempNameCounter();
    HLString expected;
    expected.Format("_HLTMPF_scan_%d_", n);
    const std::string name = spec.GetFileName().GetCString();
    // Only the start and the end of the name are compared, because the part between the counter
    // and the process id comes from the clock.
    EXPECT_EQ(name.rfind(expected.GetCString(), 0), 0u) << name;
    HLString pidSuffix;
    pidSuffix.Format("_%d.tmp", HLGetProcessId());
    EXPECT_EQ(name.substr(name.size() - pidSuffix.GetLength()), pidSuffix.GetCString());
    EXPECT_EQ(std::string(spec.GetFolder().GetCString()), tmp + "/");
    // The name is reserved by creating the file, private to the user.
    struct stat status{};
    ASSERT_EQ(::stat(spec.GetPath().GetCString(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_size, 0);

    // The temporary-file stream opens the reserved file.
    {
        // The inner block ends the stream's life before the check that follows, which expects the
        // file to be gone with it.
        HLTempFile writer(spec, 2);
        writer.Write("abc", 3, nullptr);
    }
    EXPECT_FALSE(HLScratchFolder::Exists(spec.GetPath().GetCString()));

    // Without the unique flag nothing is created; the counter still moves.
    HLFileSpec plain = HLFileSpec::MakeTempFileSpec(" a/b:c ", 0, false, false);
    EXPECT_EQ(plain.GetFileName(), HLString("_HLTMPF_a_b_c.tmp"));
    EXPECT_FALSE(HLScratchFolder::Exists(plain.GetPath().GetCString()));
    // The second argument picks the extension: 0 gave .tmp above, 2 gives .icc.
    HLFileSpec withPid = HLFileSpec::MakeTempFileSpec("p", 2, false, true);
    HLString pidName;
    pidName.Format("_HLTMPF_p_%d.icc", HLGetProcessId());
    EXPECT_EQ(withPid.GetFileName(), pidName);
    EXPECT_EQ(withPid.GetFileType(), 2);
}

TEST(HLFileSpecBuilder, TakenTemporaryNamesAreSkippedUpToAHundred)
{
    HLScratchFolder scratch;
    // With clock and process id fixed, the next name is known in advance and can be occupied
    // before the call.
    FixedIds ids(15023, 4711);
    const int32_t next = HLGetTempNameCounter() + 1;
    HLString base;
    base.Format("%s/_HLTMPF_scan_%d_15023_4711", scratch.Path("tmp").c_str(), next);
    // Write takes a path relative to the scratch folder, so the root and the slash after it are
    // cut off.
    scratch.Write(std::string(base.GetCString()).substr(scratch.Path().size() + 1) + ".tmp", "taken");
    // The plain name and _1 to _98 make 99 taken names, which leaves the hundredth attempt, _99,
    // as the last one that can succeed.
    for (int32_t r = 1; r < 99; ++r) {
        HLString taken;
        taken.Format("%s_%d.tmp", base.GetCString(), r);
        scratch.Write(std::string(taken.GetCString()).substr(scratch.Path().size() + 1), "taken");
    }
    // Attempt 99 is still free.
    HLFileSpec spec = HLFileSpec::MakeTempFileSpec("scan", 0, true, true);
    EXPECT_EQ(spec.GetPath(), base + "_99.tmp");

    // The counter moves once per call and not per attempt, so one number holds for all the
    // suffixes tried.
    const int32_t again = HLGetTempNameCounter() + 1;
    HLString second;
    second.Format("%s/_HLTMPF_scan_%d_15023_4711", scratch.Path("tmp").c_str(), again);
    // Now all 100 names are taken, the plain one and _1 to _99, so the call must give up.
    for (int32_t r = 0; r < 100; ++r) {
        HLString taken = second;
        if (r > 0)
            taken += HLString().Format("_%d", r);
        taken += ".tmp";
        scratch.Write(std::string(taken.GetCString()).substr(scratch.Path().size() + 1), "taken");
    }
    ExpectError([] { HLFileSpec::MakeTempFileSpec("scan", 0, true, true); }, GeneralErr, 960, "FileSpec");
    // Reserved files are never overwritten.
    EXPECT_EQ(HLScratchFolder::Read(std::string(second.GetCString()) + ".tmp"), "taken");
}

TEST(HLFileSpecBuilder, MakeUniqueCountsUp)
{
    HLScratchFolder scratch;
    HLFileSpec missing(HLString(scratch.Path("none.txt").c_str()));
    // Nothing has this name yet, so the path must stay as it is.
    missing.MakeUnique();
    EXPECT_EQ(missing.GetPath(), HLString(scratch.Path("none.txt").c_str()));

    scratch.Write("notes", "");
    // With the first number taken too, the count goes on to 002. A name without an extension gets
    // a dot after the number.
    scratch.Write("notes_001.", "");
    HLFileSpec notes(HLString(scratch.Path("notes").c_str()));
    notes.MakeUnique();
    EXPECT_EQ(notes.GetPath(), HLString(scratch.Path("notes_002.").c_str()));

    // For .foo the number follows the whole name and the extension is repeated, while .icc further
    // down gets the number in front of its extension.
    scratch.Write("data.foo", "");
    HLFileSpec data(HLString(scratch.Path("data.foo").c_str()));
    data.MakeUnique();
    EXPECT_EQ(data.GetPath(), HLString(scratch.Path("data.foo_001.foo").c_str()));

    scratch.Write("p.icc", "");
    HLFileSpec profile(HLString(scratch.Path("p.icc").c_str()));
    profile.MakeUnique();
    EXPECT_EQ(profile.GetPath(), HLString(scratch.Path("p_001.icc").c_str()));
}

TEST(HLFileSpecBuilder, TemplatesAndFixedPaths)
{
    // The file type found here, 1, is what later adds .txt to templates and paths that lack an
    // extension.
    HLFileSpecBuilder builder("x.txt");
    ASSERT_EQ(builder.GetFileType(), 1);
    builder.SetTemplate("C:/Out/$[DATE]_Report");
    EXPECT_EQ(std::string(builder.GetPath().GetCString()), "C:/Out/" + Today() + "_Report.txt");
    EXPECT_EQ(std::string(builder.GetTargetPath().GetCString()), "C:/Out/" + Today() + "_Report.txt");

    // The template is still set, but a fixed path takes precedence over it.
    builder.SetFixedPath("C:/Out/x");
    EXPECT_EQ(builder.GetPath(), HLString("C:/Out/x.txt"));
    // Placeholders in a fixed path: expanded when resolving, not in the target path.
    builder.SetFixedPath("C:/Out/$[DATE].TXT");
    // The path already ends in .TXT, so no second extension is added and the capitals stay.
    EXPECT_EQ(std::string(builder.ResolvePath().GetCString()), "C:/Out/" + Today() + ".TXT");
    EXPECT_EQ(builder.GetTargetPath(), HLString("C:/Out/$[DATE].TXT"));

    // Replacements come first, so a value may bring a placeholder.
    builder.SetFixedPath("");
    builder.SetTemplate("/r/NAME-$[DATETIME_ISO]");
    builder.SetReplacement("NAME", "job_$[DATE]");
    const std::string path = builder.GetPath().GetCString();
    EXPECT_EQ(path.rfind("/r/job_" + Today() + "-", 0), 0u) << path;
    EXPECT_EQ(path.size(), std::string("/r/job_YYYY-MM-DD-YYYYMMDDThhmmss.txt").size()) << path;
    // After the T come six digits of time and the four characters of .txt, so it is the eleventh
    // character from the end.
    EXPECT_EQ(path[path.size() - 11], 'T');

    HLDataBase replacements;
    replacements.SetString("NAME", "other");
    // The new set takes the place of the earlier replacement: NAME now gives "other", not "job_"
    // with a date.
    builder.SetReplacements(&replacements);
    builder.SetTemplate("/r/NAME $[DATETIME]");
    const std::string dated = builder.GetPath().GetCString();
    // Only the year is compared; the length check below covers the shape of the rest.
    EXPECT_EQ(dated.rfind("/r/other " + Today().substr(0, 4), 0), 0u) << dated;
    EXPECT_EQ(dated.size(), std::string("/r/other YYYYMMDD hh-mm.txt").size()) << dated;
}
