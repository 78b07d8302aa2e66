// The batch driver as a user runs it: its exit codes, the checks made before the engine starts,
// the options a user adds, the engine's message on failure, and the main job's profile.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"
#include "Strandmere/TonalystBatchSupport.h"

namespace {

std::string Fixture()
{
    return TestDataFolder() + "/PSO_Uncoated_ECI2002.txt";
}

// The names in a folder: what a job left there.
std::set<std::string> FolderNames(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A CMYK printer profile the engine made, as a reference.
std::string WritePrinterReference(const std::string& path)
{
    HLMakePrinterFixture()->WriteToFile(HLFileSpec(path.c_str()), kHLICCWriteVersion2, true, true);
    return path;
}

// Small tables for the checks that compare profiles with each other or look only at the file's
// path: the workers and the options reach every table the same way at any grid size, and the
// model fit before them is unchanged. The gamut table is small as well.
const std::string kSmallGrids = std::string(kHLBatchSmallTables) + " --set GridGamut=9";

// The driver's arguments for the main job with small tables, which it computes fastest.
std::vector<std::string> SmallJobArguments(const std::string& output)
{
    std::vector<std::string> arguments{Fixture(), output};
    std::istringstream words(kSmallGrids);
    for (std::string word; words >> word;)
        arguments.push_back(word);
    return arguments;
}

// The environment that preloads the tests' library into the driver, with its settings. The
// library comes before the sanitizer's run-time, which then must not insist on being first.
std::vector<std::string> PreloadedShim(std::vector<std::string> settings)
{
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    settings.push_back("LD_PRELOAD=" + TestBinFolder() + "/libTonalystBatchSignalShim.so");
    settings.push_back(std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":verify_asan_link_order=0");
    return settings;
}

// The largest ink sum, in percent, of the table's grid nodes as LittleCMS evaluates them: each
// node's stored output passed through the stages after the grid (the output curves). -1 when the
// tag is missing or has no grid.
double LargestNodeInkSum(cmsHPROFILE profile, cmsTagSignature tag)
{
    const cmsPipeline* table = static_cast<const cmsPipeline*>(cmsReadTag(profile, tag));
    if (!table)
        return -1;
    cmsStage* grid = cmsPipelineGetPtrToFirstStage(table);
    while (grid && cmsStageType(grid) != cmsSigCLutElemType)
        grid = cmsStageNext(grid);
    if (!grid)
        return -1;
    const cmsUInt32Number outputs = cmsStageOutputChannels(grid);
    cmsPipeline* after = cmsPipelineAlloc(nullptr, outputs, cmsPipelineOutputChannels(table));
    for (cmsStage* stage = cmsStageNext(grid); stage; stage = cmsStageNext(stage))
        cmsPipelineInsertStage(after, cmsAT_END, cmsStageDup(stage));
    struct Cargo
    {
        cmsPipeline* after;
        cmsUInt32Number outputs;
        double largest;
        int nodes;
    } cargo{after, outputs, -1, 0};
    auto inspect = [](const cmsUInt16Number*, cmsUInt16Number out[], void* data) -> cmsInt32Number {
        Cargo& c = *static_cast<Cargo*>(data);
        float node[cmsMAXCHANNELS], inks[cmsMAXCHANNELS];
        for (cmsUInt32Number i = 0; i < c.outputs; ++i)
            node[i] = out[i] / 65535.0f;
        cmsPipelineEvalFloat(node, inks, c.after);
        double sum = 0;
        for (cmsUInt32Number i = 0; i < cmsPipelineOutputChannels(c.after); ++i)
            sum += 100.0 * inks[i];
        c.largest = std::max(c.largest, sum);
        ++c.nodes;
        return TRUE;
    };
    cmsStageSampleCLut16bit(grid, inspect, &cargo, SAMPLER_INSPECT);
    cmsPipelineFree(after);
    return cargo.nodes > 0 ? cargo.largest : -1;
}

std::string RawTag(cmsHPROFILE profile, cmsTagSignature tag)
{
    const cmsUInt32Number size = cmsReadRawTag(profile, tag, nullptr, 0);
    std::string raw(size, '\0');
    if (size > 0)
        cmsReadRawTag(profile, tag, raw.data(), size);
    return raw;
}

constexpr cmsTagSignature kInfoTag = static_cast<cmsTagSignature>(0x496e666f);  // 'Info'

// The profile's 'Info' text: the options it was made with, one "key = value" a line.
std::string InfoText(cmsHPROFILE profile)
{
    const std::string raw = RawTag(profile, kInfoTag);
    return raw.size() > 8 ? raw.substr(8) : std::string();
}

// Whether the 'Info' text holds the line, whose lines end in "\r\n".
bool InfoRecords(const std::string& info, const std::string& line)
{
    return ("\n" + info).find("\n" + line + "\r\n") != std::string::npos;
}

// The ink sums of both tables that carry the ink limit, and the options the profile records.
struct InkLimitReadBack
{
    double b2a0 = -1;
    double b2a1 = -1;
    std::string info;
};

InkLimitReadBack ReadInkLimit(const std::string& path)
{
    InkLimitReadBack read;
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    EXPECT_NE(profile, nullptr) << path;
    if (!profile)
        return read;
    read.b2a0 = LargestNodeInkSum(profile, cmsSigBToA0Tag);
    read.b2a1 = LargestNodeInkSum(profile, cmsSigBToA1Tag);
    read.info = InfoText(profile);
    cmsCloseProfile(profile);
    return read;
}

}  // namespace

TEST(TonalystBatch, UsageAndHelpGiveTheirExitCodes)
{
    HLScratchFolder scratch;
    struct Case
    {
        const char* arguments;
        int code;
    };
    const Case cases[] = {
        {"", 2},
        {"in.txt", 2},
        {"in.txt out.icc extra", 2},
        {"in.txt out.icc --intent", 2},
        {"in.txt out.icc --unknown", 2},
        {"in.txt out.icc --set", 2},
        {"in.txt out.icc --set InkTotal", 2},
        {"in.txt out.icc --set =240", 2},
        {"in.txt out.icc --options", 2},
    };
    for (const Case& c : cases) {
        const HLBatchRun run = HLRunTonalystBatch(scratch, c.arguments);
        EXPECT_EQ(run.code, c.code) << c.arguments;
        EXPECT_EQ(run.errors.rfind("usage: tonalyst-batch INPUT OUTPUT", 0), 0u) << c.arguments << ": " << run.errors;
        EXPECT_EQ(run.out, "") << c.arguments;
    }

    for (const char* arguments : {"--help", "in.txt out.icc --set InkTotal=240 --help"}) {
        const HLBatchRun help = HLRunTonalystBatch(scratch, arguments);
        EXPECT_EQ(help.code, 0) << arguments;
        EXPECT_EQ(help.errors, "") << arguments;
        EXPECT_EQ(help.out.rfind("usage: tonalyst-batch INPUT OUTPUT [--v4] [--intent N] [--optimize] [--options FILE]", 0),
                  0u)
            << help.out;
        EXPECT_NE(help.out.find("[--set KEY=VALUE]..."), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("--set InkTotal=240"), std::string::npos) << help.out;
    }
}

TEST(TonalystBatch, WhatCannotBeUsedStopsTheJobBeforeTheEngineStarts)
{
    HLScratchFolder scratch;
    const std::string output = scratch.Path("out.icc");
    const std::string file = scratch.Write("plain.txt", "not a folder");
    const std::string folder = scratch.Path();
    struct Case
    {
        std::string arguments;
        std::string line;
    };
    const std::string noFile = std::strerror(ENOENT), isFolder = std::strerror(EISDIR), notFolder = std::strerror(ENOTDIR);
    const std::string longOutput = HLBatchPathOfLength(scratch, "deep", 4096, "out.icc");
    const Case cases[] = {
        {HLShellQuoted(scratch.Path("missing.txt")) + " " + HLShellQuoted(output),
         "cannot read '" + scratch.Path("missing.txt") + "': " + noFile},
        {HLShellQuoted(scratch.Path("missing.icc")) + " " + HLShellQuoted(output),
         "cannot read '" + scratch.Path("missing.icc") + "': " + noFile},
        {HLShellQuoted(folder) + " " + HLShellQuoted(output), "cannot read '" + folder + "': " + isFolder},
        {HLShellQuoted(Fixture()) + " " + HLShellQuoted(scratch.Path("none/out.icc")),
         "cannot write into '" + scratch.Path("none") + "': " + noFile},
        {HLShellQuoted(Fixture()) + " " + HLShellQuoted(file + "/out.icc"), "cannot write into '" + file + "': " + notFolder},
        // Longer than the system takes a path: the profile could never be put there.
        {HLShellQuoted(Fixture()) + " " + HLShellQuoted(longOutput), "cannot write '" + longOutput + "': " + std::strerror(ENAMETOOLONG)},
        {HLShellQuoted(Fixture()) + " " + HLShellQuoted(output) + " --options " + HLShellQuoted(scratch.Path("missing.ini")),
         "cannot read '" + scratch.Path("missing.ini") + "': " + noFile},
        {HLShellQuoted(Fixture()) + " " + HLShellQuoted(output) + " --options " + HLShellQuoted(folder),
         "cannot read '" + folder + "': " + isFolder},
    };
    for (const Case& c : cases) {
        const HLBatchRun run = HLRunTonalystBatch(scratch, c.arguments);
        EXPECT_EQ(run.code, 1) << c.arguments;
        // One line and no progress: the engine never started.
        EXPECT_EQ(run.errors, "tonalyst-batch: " + c.line + "\n") << c.arguments;
        EXPECT_FALSE(HLScratchFolder::Exists(output)) << c.arguments;
    }
}

TEST(TonalystBatch, AnOptionTheEngineRefusesEndsTheJobAndWritesNothing)
{
    HLScratchFolder scratch;
    const std::string output = scratch.Path("out.icc");
    const std::string blanks = scratch.Write("blanks.ini", "InkTotal = 240\n");
    const std::string good = scratch.Write("good.ini", "InkTotal=300\n");
    struct Case
    {
        std::string options;
        std::string line;
    };
    // "Heavy" names no black generation and no profile type: the driver refuses the first, the
    // engine answers 3 for the second.
    const Case cases[] = {
        {"--set Nonsense=1", "option 'Nonsense' = '1' refused (code 3)"},
        {"--set BlackGeneration=Heavy",
         "option 'BlackGeneration' = 'Heavy' refused: it takes Auto, UCR, GCR, GCR2, GCRMax, UCRSmooth, GCRSmooth, "
         "GCR2Smooth, GCRMaxSmooth, MinK, MaxK, MuchK or LinK (in any letter case), an exponent of the black curve "
         "other than 0 (negative for the smooth curve), the role of a profile to take it from (Profile for "
         "DstProfile, RefProfile, SrcProfile, DstProfile, AbstProfile, Src2DstProfile, Dst2DstProfile, "
         "DLMergeProfile, RefGamutProfile) or the path of a profile from CMY or RGB to CMYK"},
        {"--set ProfileType=Heavy", "option 'ProfileType' = 'Heavy' refused (code 3)"},
        {"--set 'InkTotal=240' --set 'Nonsense=a=b'", "option 'Nonsense' = 'a=b' refused (code 3)"},
        // Nothing in the file is trimmed: the key is "InkTotal ", which the engine does not know.
        {"--options " + HLShellQuoted(blanks), "option 'InkTotal ' = ' 240' refused (code 3)"},
        {"--set Nonsense=1 --options " + HLShellQuoted(good), "option 'Nonsense' = '1' refused (code 3)"},
    };
    for (const bool existing : {false, true}) {
        const std::string before = "an older profile";
        if (existing)
            scratch.Write("out.icc", before);
        for (const Case& c : cases) {
            const HLBatchRun run = HLRunTonalystBatch(scratch, HLShellQuoted(Fixture()) + " " + HLShellQuoted(output) + " " + c.options);
            EXPECT_EQ(run.code, 2) << c.options;
            EXPECT_EQ(run.errors, "tonalyst-batch: " + c.line + "\n") << c.options;
            EXPECT_EQ(run.out, "") << c.options;
            if (existing)
                EXPECT_EQ(HLScratchFolder::Read(output), before) << c.options;
            else
                EXPECT_FALSE(HLScratchFolder::Exists(output)) << c.options;
        }
    }
}

TEST(TonalystBatch, AnEngineFailureNamesTheInputAndTheEnginesText)
{
    HLScratchFolder scratch;
    const std::string output = scratch.Path("out.icc");
    const std::string chart =
        scratch.Write("g.txt", "CGATS.17\nNUMBER_OF_FIELDS 2\nBEGIN_DATA_FORMAT\nCMYK_C LAB_L\nEND_DATA_FORMAT\n");
    HLBatchRun run = HLRunTonalystBatch(scratch, HLShellQuoted(chart) + " " + HLShellQuoted(output));
    EXPECT_EQ(run.code, 1);
    // The engine's text carries the source line it was raised at; the user reads it without.
    EXPECT_EQ(run.errors, "tonalyst-batch: " + chart + ": the profile was not written: code 19 (BEGIN_DATA missing)\n");
    EXPECT_FALSE(HLScratchFolder::Exists(output));

    const std::string empty = scratch.Write("empty.icc", "");
    run = HLRunTonalystBatch(scratch, HLShellQuoted(empty) + " " + HLShellQuoted(output));
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(std::regex_search(run.errors, std::regex("tonalyst-batch: " + empty + ": the profile was not written: code [0-9]+")))
        << run.errors;
    EXPECT_EQ(run.errors.find("Error="), std::string::npos) << run.errors;
    EXPECT_FALSE(HLScratchFolder::Exists(output));
}

TEST(TonalystBatch, MainJobWritesTheProfile)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the end-to-end profile is computed by the printer road tests under the sanitizers";
#endif
    // Every path relative, as a user in the folder of the data types them: the input, the
    // options file and the output name files of the folder the program was started in.
    HLScratchFolder scratch;
    std::filesystem::create_directory(scratch.Path("charts"));
    std::filesystem::copy_file(Fixture(), scratch.Path("charts/PSO_Uncoated_ECI2002.txt"));
    scratch.Write("job.ini", "InkTotal=Auto\n");
    const std::string output = scratch.Path("PSO_Uncoated_ECI2002.icc");
    const HLBatchRun run = HLRunTonalystBatch(
        scratch, "charts/PSO_Uncoated_ECI2002.txt PSO_Uncoated_ECI2002.icc --options job.ini", scratch.Path());
    ASSERT_EQ(run.code, 0) << run.errors;
    EXPECT_NE(run.errors.find("100%"), std::string::npos);
    // The automatic ink total never goes below the engine's minimum of 300 %.
    std::smatch choices;
    ASSERT_TRUE(std::regex_search(run.errors, choices,
                                  std::regex("\nink total ([0-9]+\\.[0-9]) %, black point C/M/Y/K "
                                             "[0-9]+\\.[0-9]/[0-9]+\\.[0-9]/[0-9]+\\.[0-9]/[0-9]+\\.[0-9]\n$")))
        << run.errors;
    EXPECT_GE(std::stod(choices[1].str()), 300.0) << run.errors;
    cmsHPROFILE profile = cmsOpenProfileFromFile(output.c_str(), "r");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(cmsGetEncodedICCversion(profile), 0x02400000u);
    EXPECT_EQ(cmsGetDeviceClass(profile), cmsSigOutputClass);
    char copyright[400] = "";
    cmsGetProfileInfoASCII(profile, cmsInfoCopyright, cmsNoLanguage, cmsNoCountry, copyright, sizeof copyright);
    // The version and build are the project's, which the program's style file names as well.
    const std::string made = std::string("Copyright (c) Velmora\nApplication: Velmora Tonalyst, version number: ") +
                             HL_TEST_PROJECT_VERSION + " - build " + HL_TEST_BUILD_NUMBER + ", Library version: ";
    EXPECT_EQ(std::string(copyright).rfind(made, 0), 0u) << copyright;
    EXPECT_TRUE(std::regex_search(copyright, std::regex("version number: [0-9]+\\.[0-9]+\\.[0-9]+ - build [^ ,]+, "))) << copyright;
    EXPECT_TRUE(InfoRecords(InfoText(profile), "InkTotal = Auto"));
    cmsCloseProfile(profile);
}

// Both tables hold the total within rounding; the colorimetric table's nodes continued past the
// gamut surface are brought back within it too.
constexpr double kColorimetricOvershoot = 0.5;

TEST(TonalystBatch, InkTotalLimitsBothSeparationTables)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the end-to-end profile is computed by the printer road tests under the sanitizers";
#endif
    HLScratchFolder scratch;
    for (const int limit : {300, 240}) {
        const std::string total = std::to_string(limit);
        const std::string output = scratch.Path("limit" + total + ".icc");
        const HLBatchRun run =
            HLRunTonalystBatch(scratch, HLShellQuoted(Fixture()) + " " + HLShellQuoted(output) + " --set InkTotal=" + total);
        ASSERT_EQ(run.code, 0) << run.errors;
        EXPECT_NE(run.errors.find("\nink total " + total + ".0 %, black point C/M/Y/K "), std::string::npos)
            << run.errors;
        const InkLimitReadBack read = ReadInkLimit(output);
        EXPECT_GT(read.b2a0, limit - 20.0) << total;
        EXPECT_LE(read.b2a0, limit + 0.5) << total;
        EXPECT_GT(read.b2a1, limit - 20.0) << total;
        EXPECT_LE(read.b2a1, limit + kColorimetricOvershoot) << total;
        EXPECT_TRUE(InfoRecords(read.info, "InkTotal = " + total)) << read.info;
    }
}

TEST(TonalystBatch, OptionsFileAndSetGiveTheSameProfile)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the end-to-end profile is computed by the printer road tests under the sanitizers";
#endif
    HLScratchFolder scratch;
    // Lines without a key before an "=" are skipped; a line ends at "\n" or "\r\n".
    const std::string options = scratch.Write(
        "press.ini", "press settings\r\n\r\nBlackGeneration=GCR\r\n=400\nInkTotal=Auto\nInkTotal=320");
    // The profile's description and measurement text carry its file name.
    std::filesystem::create_directory(scratch.Path("file"));
    std::filesystem::create_directory(scratch.Path("set"));
    const std::string fromFile = scratch.Path("file/press.icc"), fromSet = scratch.Path("set/press.icc");
    HLBatchRun run =
        HLRunTonalystBatch(scratch, HLShellQuoted(Fixture()) + " " + HLShellQuoted(fromFile) + " --options " + HLShellQuoted(options) + kSmallGrids);
    ASSERT_EQ(run.code, 0) << run.errors;
    run = HLRunTonalystBatch(scratch, HLShellQuoted(Fixture()) + " " + HLShellQuoted(fromSet) +
                                        " --set BlackGeneration=GCR --set InkTotal=320" + kSmallGrids);
    ASSERT_EQ(run.code, 0) << run.errors;
    EXPECT_NE(run.errors.find("\nink total 320.0 %"), std::string::npos) << run.errors;
    HLExpectSameBatchProfile(fromFile, fromSet);
    const InkLimitReadBack read = ReadInkLimit(fromSet);
    EXPECT_LE(read.b2a0, 320.5);
    EXPECT_LE(read.b2a1, 320 + kColorimetricOvershoot);
    EXPECT_TRUE(InfoRecords(read.info, "BlackGeneration = GCR")) << read.info;
    EXPECT_TRUE(InfoRecords(read.info, "InkTotal = 320")) << read.info;
}

TEST(TonalystBatch, ReferenceProfileAtANonAsciiPathWritesTheProfile)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the end-to-end profile is computed by the printer road tests under the sanitizers";
#endif
    // The path reaches the engine as UTF-8 and must not be read as Latin-1 once more.
    HLScratchFolder scratch;
    const std::string folder = scratch.Path("\u03a9");
    std::filesystem::create_directories(folder);
    const std::string input = folder + "/pr\u00e9ss.icc";
    HLMakePrinterFixture()->WriteToFile(HLFileSpec(input.c_str()), kHLICCWriteVersion2, true, true);
    ASSERT_TRUE(HLScratchFolder::Exists(input));
    const std::string output = scratch.Path("remade.icc");
    const HLBatchRun run = HLRunTonalystBatch(scratch, HLShellQuoted(input) + " " + HLShellQuoted(output) + kSmallGrids);
    ASSERT_EQ(run.code, 0) << run.errors;
    cmsHPROFILE profile = cmsOpenProfileFromFile(output.c_str(), "r");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(profile), cmsSigOutputClass);
    EXPECT_EQ(cmsGetColorSpace(profile), cmsSigCmykData);
    cmsCloseProfile(profile);
}

// The tables are computed by several workers; how many must not change a byte of the profile.
TEST(TonalystBatch, WorkerCountsGiveTheSameProfile)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the end-to-end profile is computed by the printer road tests under the sanitizers";
#endif
    HLScratchFolder scratch;
    for (const char* version : {"v2", "v4"}) {
        std::string first;
        for (const char* threads : {"1", "2", "8"}) {
            const std::string folder = std::string(version) + "-" + threads;
            std::filesystem::create_directory(scratch.Path(folder));
            // The description and measurement text carry the file name: it is the same in every folder.
            const std::string path = scratch.Path(folder + "/press.icc");
            const HLScopedEnv workers("HL_THREADS", threads);
            const HLBatchRun run = HLRunTonalystBatch(
                scratch, HLShellQuoted(Fixture()) + " " + HLShellQuoted(path) + (std::string(version) == "v4" ? " --v4" : "") + kSmallGrids);
            ASSERT_EQ(run.code, 0) << folder << ": " << run.errors;
            if (first.empty()) {
                first = path;
                continue;
            }
            SCOPED_TRACE(folder);
            HLExpectSameBatchProfile(first, path);
        }
    }
}

// The job never replaces a file it reads, whatever path or link names it; the refusal comes
// before anything is read or written.
TEST(TonalystBatch, AnOutputThatIsAFileTheJobReadsIsRefused)
{
    HLScratchFolder scratch;
    std::filesystem::create_directory(scratch.Path("job"));
    const std::string chart = scratch.Path("job/X.txt");
    std::filesystem::copy_file(Fixture(), chart);
    const std::string reference = WritePrinterReference(scratch.Path("job/ref.icc"));
    const std::string options = scratch.Write("job/job.icc", "InkTotal=300\n");
    std::filesystem::create_symlink("X.txt", scratch.Path("job/link.icc"));
    std::filesystem::create_hard_link(chart, scratch.Path("job/hard.icm"));
    std::filesystem::create_symlink("ref.icc", scratch.Path("job/refLink.icc"));
    const std::string chartBytes = HLScratchFolder::Read(chart), referenceBytes = HLScratchFolder::Read(reference);
    const std::set<std::string> before = FolderNames(scratch.Path("job"));
    struct Case
    {
        std::string arguments;
        std::string line;
    };
    const Case cases[] = {
        {"X.txt X.txt", "cannot write 'X.txt': it is the input file 'X.txt'"},
        {"X.txt ./X.txt", "cannot write './X.txt': it is the input file 'X.txt'"},
        {"./X.txt " + HLShellQuoted(chart), "cannot write '" + chart + "': it is the input file './X.txt'"},
        {"X.txt link.icc", "cannot write 'link.icc': it is the input file 'X.txt'"},
        {"link.icc X.txt", "cannot write 'X.txt': it is the input file 'link.icc'"},
        {"X.txt hard.icm", "cannot write 'hard.icm': it is the input file 'X.txt'"},
        {"ref.icc ref.icc", "cannot write 'ref.icc': it is the input file 'ref.icc'"},
        {"ref.icc ./refLink.icc", "cannot write './refLink.icc': it is the input file 'ref.icc'"},
        {"X.txt job.icc --options job.icc", "cannot write 'job.icc': it is the options file 'job.icc'"},
    };
    for (const Case& c : cases) {
        const HLBatchRun run = HLRunTonalystBatch(scratch, c.arguments, scratch.Path("job"));
        EXPECT_EQ(run.code, 1) << c.arguments;
        EXPECT_EQ(run.errors, "tonalyst-batch: " + c.line + "\n") << c.arguments;
        EXPECT_EQ(HLScratchFolder::Read(chart), chartBytes) << c.arguments;
        EXPECT_EQ(HLScratchFolder::Read(reference), referenceBytes) << c.arguments;
        EXPECT_EQ(HLScratchFolder::Read(options), "InkTotal=300\n") << c.arguments;
        EXPECT_EQ(FolderNames(scratch.Path("job")), before) << c.arguments;
        EXPECT_TRUE(std::filesystem::is_symlink(scratch.Path("job/link.icc"))) << c.arguments;
    }
}

// The driver writes an ICC profile or nothing: the output's name ends in ".icc" or ".icm", in
// any letter case, and a folder of that name is refused before the engine starts.
TEST(TonalystBatch, TheOutputIsAProfileNamedAsOne)
{
    HLScratchFolder scratch;
    std::filesystem::create_directory(scratch.Path("job"));
    for (const char* name : {"out.txt", "out.ti3", "out.icc.txt", "out.icc/", "out"}) {
        const HLBatchRun run = HLRunTonalystBatch(scratch, HLShellQuoted(Fixture()) + " " + name + kSmallGrids, scratch.Path("job"));
        EXPECT_EQ(run.code, 2) << name;
        EXPECT_EQ(run.errors.rfind(std::string("tonalyst-batch: the output '") + name + "' must be named *.icc or *.icm\n"
                                   "usage: tonalyst-batch INPUT OUTPUT", 0),
                  0u)
            << run.errors;
        EXPECT_TRUE(FolderNames(scratch.Path("job")).empty()) << name;
    }

    std::filesystem::create_directory(scratch.Path("job/folder.icc"));
    const HLBatchRun folder = HLRunTonalystBatch(scratch, HLShellQuoted(Fixture()) + " folder.icc", scratch.Path("job"));
    EXPECT_EQ(folder.code, 1);
    EXPECT_EQ(folder.errors, std::string("tonalyst-batch: cannot write 'folder.icc': ") + std::strerror(EISDIR) + "\n");
    EXPECT_EQ(FolderNames(scratch.Path("job")), std::set<std::string>{"folder.icc"});
    EXPECT_TRUE(FolderNames(scratch.Path("job/folder.icc")).empty());

#if !defined(__SANITIZE_ADDRESS__)
    for (const char* name : {"out.ICC", "out.icm", "Out.Icm"}) {
        const HLBatchRun run = HLRunTonalystBatch(scratch, HLShellQuoted(Fixture()) + " " + name + kSmallGrids, scratch.Path("job"));
        EXPECT_EQ(run.code, 0) << name << ": " << run.errors;
        EXPECT_TRUE(IsCMYKPrinterProfile(scratch.Path("job/") + name)) << name;
        // The profile is described by the name it has, not by the place it was written first.
        cmsHPROFILE profile = cmsOpenProfileFromFile((scratch.Path("job/") + name).c_str(), "r");
        ASSERT_NE(profile, nullptr) << name;
        char description[200] = "";
        cmsGetProfileInfoASCII(profile, cmsInfoDescription, cmsNoLanguage, cmsNoCountry, description, sizeof description);
        EXPECT_STREQ(description, name);
        cmsCloseProfile(profile);
    }
    // An older output keeps its permissions; nothing else is left in the folder.
    const std::string older = scratch.Write("job/old.icc", "an older profile");
    std::filesystem::permissions(older, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                            std::filesystem::perms::group_read);
    const HLBatchRun run = HLRunTonalystBatch(scratch, HLShellQuoted(Fixture()) + " old.icc" + kSmallGrids, scratch.Path("job"));
    EXPECT_EQ(run.code, 0) << run.errors;
    EXPECT_TRUE(IsCMYKPrinterProfile(older));
    EXPECT_EQ(std::filesystem::status(older).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read);
    EXPECT_EQ(FolderNames(scratch.Path("job")),
              (std::set<std::string>{"folder.icc", "out.ICC", "out.icm", "Out.Icm", "old.icc"}));
#endif
}

// A profile is known by its signature, whatever it is called; anything else is measurement text.
TEST(TonalystBatch, AProfileIsKnownByItsContent)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the end-to-end profile is computed by the printer road tests under the sanitizers";
#endif
    HLScratchFolder scratch;
    const std::string reference = WritePrinterReference(scratch.Path("ref.icc"));
    std::filesystem::copy_file(Fixture(), scratch.Path("chart"));
    for (const char* name : {"X.ICC", "X.ICM", "X", "chart"}) {
        if (std::string(name) != "chart")
            std::filesystem::copy_file(reference, scratch.Path(name));
        const std::string output = scratch.Path(std::string(name) + "-out.icc");
        const HLBatchRun run = HLRunTonalystBatch(scratch, HLShellQuoted(scratch.Path(name)) + " " + HLShellQuoted(output) + kSmallGrids);
        EXPECT_EQ(run.code, 0) << name << ": " << run.errors;
        EXPECT_TRUE(IsCMYKPrinterProfile(output)) << name;
        cmsHPROFILE profile = cmsOpenProfileFromFile(output.c_str(), "r");
        ASSERT_NE(profile, nullptr) << name;
        // A reference leaves its path in the options; a chart leaves its measurements.
        const std::string info = InfoText(profile);
        EXPECT_EQ(InfoRecords(info, "RefProfile = " + scratch.Path(name)), std::string(name) != "chart") << info;
        EXPECT_EQ(cmsIsTag(profile, static_cast<cmsTagSignature>(0x74617267)), std::string(name) == "chart");  // 'targ'
        cmsCloseProfile(profile);
    }
}

namespace {

// Profiles of the kinds that are no CMYK printer reference, made by LittleCMS.
void WriteLcmsProfile(cmsHPROFILE profile, const std::string& path)
{
    ASSERT_NE(profile, nullptr) << path;
    ASSERT_TRUE(cmsSaveProfileToFile(profile, path.c_str())) << path;
    cmsCloseProfile(profile);
}

cmsHPROFILE LcmsPlaceholder(cmsProfileClassSignature deviceClass, cmsColorSpaceSignature space)
{
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, deviceClass);
    cmsSetColorSpace(profile, space);
    cmsSetPCS(profile, cmsSigLabData);
    return profile;
}

cmsHPROFILE LcmsLabLink()
{
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM transform = cmsCreateTransform(lab, TYPE_Lab_DBL, lab, TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0);
    cmsHPROFILE link = cmsTransform2DeviceLink(transform, 4.3, 0);
    cmsDeleteTransform(transform);
    cmsCloseProfile(lab);
    return link;
}

cmsHPROFILE LcmsNamedColours()
{
    cmsHPROFILE profile = LcmsPlaceholder(cmsSigNamedColorClass, cmsSigCmykData);
    cmsNAMEDCOLORLIST* list = cmsAllocNamedColorList(nullptr, 1, 4, "", "");
    cmsUInt16Number pcs[3] = {30000, 32768, 32768}, device[cmsMAXCHANNELS] = {0, 65535, 0, 0};
    cmsAppendNamedColor(list, "Red", pcs, device);
    cmsWriteTag(profile, cmsSigNamedColor2Tag, list);
    cmsFreeNamedColorList(list);
    return profile;
}

}  // namespace

// A reference that is no CMYK printer profile is refused, the message naming its class and colour
// space; those of CMYK are refused by the engine, which says why.
TEST(TonalystBatch, ReferencesThatAreNoCMYKPrinterProfilesAreRefused)
{
    HLScratchFolder scratch;
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    struct Case
    {
        const char* name;
        std::function<cmsHPROFILE()> make;
        std::string line;
    };
    const std::string before = "cannot use '";
    const std::string engine = ": the profile was not written: code 36 (the reference is ";
    const Case cases[] = {
        {"srgb.icc", [] { return cmsCreate_sRGBProfile(); }, "it is a display profile of colour space RGB, not a CMYK printer profile"},
        {"gray.icc", [&] { return cmsCreateGrayProfile(cmsD50_xyY(), gamma); },
         "it is a display profile of colour space Gray, not a CMYK printer profile"},
        {"lab.icc", [] { return cmsCreateLab4Profile(nullptr); },
         "it is an abstract profile of colour space Lab, not a CMYK printer profile"},
        {"labspace.icc", [] { return LcmsPlaceholder(cmsSigColorSpaceClass, cmsSigLabData); },
         "it is a colour-space profile of colour space Lab, not a CMYK printer profile"},
        {"abstract.icc", [] { return cmsCreateBCHSWabstractProfile(9, 0, 1.2, 0, 0, 5000, 5000); },
         "it is an abstract profile of colour space Lab, not a CMYK printer profile"},
        {"lablink.icc", LcmsLabLink, "it is a device link of colour space Lab, not a CMYK printer profile"},
        {"rgbprinter.icc", [] { return LcmsPlaceholder(cmsSigOutputClass, cmsSigRgbData); },
         "it is a printer profile of colour space RGB, not a CMYK printer profile"},
        {"named.icc", LcmsNamedColours, "a named-colour profile, which has no colour tables)"},
        {"inklimit.icc", [] { return cmsCreateInkLimitingDeviceLink(cmsSigCmykData, 300); },
         "a device link, which turns device values into other device values: a device link is no reference)"},
    };
    for (const Case& c : cases) {
        const std::string input = scratch.Path(c.name);
        WriteLcmsProfile(c.make(), input);
        const std::string output = scratch.Path("out.icc");
        const HLBatchRun run = HLRunTonalystBatch(scratch, HLShellQuoted(input) + " " + HLShellQuoted(output) + kSmallGrids);
        EXPECT_EQ(run.code, 1) << c.name;
        const bool refusedByEngine = c.line.back() == ')';
        if (refusedByEngine)
            EXPECT_EQ(run.errors.substr(run.errors.rfind("tonalyst-batch: ")), "tonalyst-batch: " + input + engine + c.line + "\n");
        else
            EXPECT_EQ(run.errors, "tonalyst-batch: " + before + input + "': " + c.line + "\n");
        EXPECT_FALSE(HLScratchFolder::Exists(output)) << c.name;
    }
    cmsFreeToneCurve(gamma);
}

// A damaged profile is refused with a sentence that says what is wrong with it.
TEST(TonalystBatch, ADamagedProfileIsRefusedInWords)
{
    HLScratchFolder scratch;
    const std::string whole = HLScratchFolder::Read(WritePrinterReference(scratch.Path("whole.icc")));
    ASSERT_GT(whole.size(), 1000u);
    const std::string half = scratch.Write("trunc_half.icc", whole.substr(0, whole.size() / 2));
    const std::string empty = scratch.Write("empty.icc", "");
    std::mt19937 random(146);
    std::string noise(3000, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random());
    const std::string bytes = scratch.Write("random.icc", noise);
    struct Case
    {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {half, "is cut short at byte " + std::to_string(whole.size() / 2) + " of the " + std::to_string(whole.size()) +
                   " its header gives: its tag '"},
        {empty, "is empty, not an ICC profile)\n"},
        {bytes, "is not an ICC profile: it has no signature 'acsp' at byte 36)\n"},
    };
    const std::string output = scratch.Path("out.icc");
    for (const Case& c : cases) {
        const HLBatchRun run = HLRunTonalystBatch(scratch, HLShellQuoted(c.path) + " " + HLShellQuoted(output));
        EXPECT_EQ(run.code, 1) << c.path;
        const std::string expected =
            "tonalyst-batch: " + c.path + ": the profile was not written: code 19 (" + c.path + " " + c.reason;
        EXPECT_EQ(run.errors.rfind(expected, 0), 0u) << run.errors;
        EXPECT_FALSE(HLScratchFolder::Exists(output)) << c.path;
    }
}

// SIGTERM, SIGINT and the hang-up of the terminal, SIGHUP, stop the job at any moment: while the
// engine computes, while it writes the file and while it puts it in place. Nothing the job wrote
// is left, the older output stays as it was, and the program ends by the signal.
TEST(TonalystBatch, AStopSignalLeavesNothingAndKeepsTheOldOutput)
{
    HLScratchFolder scratch;
    std::filesystem::create_directory(scratch.Path("job"));
    const std::string output = scratch.Write("job/press.icc", "an older profile");
    const std::set<std::string> before = FolderNames(scratch.Path("job"));
    ASSERT_TRUE(std::filesystem::exists(TestBinFolder() + "/libTonalystBatchSignalShim.so"));
    auto percentAtLeast = [](int wanted) {
        return [wanted](const std::string& text) {
            static const std::regex percent("([0-9]+)%");
            for (auto it = std::sregex_iterator(text.begin(), text.end(), percent); it != std::sregex_iterator(); ++it)
                if (std::stoi((*it)[1].str()) >= wanted)
                    return true;
            return false;
        };
    };
    struct Moment
    {
        const char* name;
        std::function<bool(const std::string&)> when;  // sent by the test once stderr shows it
        const char* raisedAt;                          // raised in the driver at that call
        bool smallGrids;
        bool hangUp;  // also for SIGHUP, which takes the others' road: mid-way shows nothing more
    };
    const Moment moments[] = {
        {"as the engine starts", percentAtLeast(0), nullptr, false, true},
        {"mid-way", percentAtLeast(40), nullptr, false, false},
        {"while the file is written", nullptr, "fsync", true, true},
        {"while the file is put in place", nullptr, "rename", true, true},
    };
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        for (const Moment& moment : moments) {
            if (signal == SIGHUP && !moment.hangUp)
                continue;
            SCOPED_TRACE(std::string(moment.name) + ", signal " + std::to_string(signal));
            const std::vector<std::string> arguments =
                moment.smallGrids ? SmallJobArguments(output) : std::vector<std::string>{Fixture(), output};
            std::vector<std::string> environment;
            if (moment.raisedAt)
                environment = PreloadedShim({std::string("TONALYST_TEST_SIGNAL_AT=") + moment.raisedAt,
                                             "TONALYST_TEST_SIGNAL=" + std::to_string(signal)});
            const TonalystBatchSpawned run = TonalystBatchSpawn(arguments, environment, moment.when, signal);
            EXPECT_TRUE(moment.raisedAt || run.signalled) << run.errors;
            EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal) << run.status << ": " << run.errors;
            EXPECT_NE(run.errors.find("tonalyst-batch: stopped by signal " + std::to_string(signal) + " ("), std::string::npos)
                << run.errors;
            EXPECT_EQ(HLScratchFolder::Read(output), "an older profile");
            EXPECT_EQ(FolderNames(scratch.Path("job")), before);
        }
    }
}

// A full disk while the profile is flushed: the engine's words reach the user, naming the output,
// and the older output stays as it was with nothing beside it.
TEST(TonalystBatch, AFullDiskIsReportedInWordsAndKeepsTheOldOutput)
{
    HLScratchFolder scratch;
    std::filesystem::create_directory(scratch.Path("job"));
    const std::string output = scratch.Write("job/press.icc", "an older profile");
    const std::set<std::string> before = FolderNames(scratch.Path("job"));
    const TonalystBatchSpawned run =
        TonalystBatchSpawn(SmallJobArguments(output), PreloadedShim({"TONALYST_TEST_DISK_FULL=1"}), nullptr, 0);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status;
    const std::string line = run.errors.substr(run.errors.rfind("tonalyst-batch: "));
    EXPECT_EQ(line, "tonalyst-batch: " + Fixture() + ": the profile was not written: code 68 (System error: 112 MoveFileEx \"" +
                        output + "\": " + std::strerror(ENOSPC) + ")\n");
    EXPECT_EQ(HLScratchFolder::Read(output), "an older profile");
    EXPECT_EQ(FolderNames(scratch.Path("job")), before);
}

namespace {

std::string BatchData(const std::string& name)
{
    return TestDataFolder() + "/batch/" + name;
}

// The driver started by bash from a script that calls it "$BATCH", for what a plain command line
// cannot give: pipes, process substitution, a FIFO, a file-size limit. The script's exit code is
// the run's.
HLBatchRun RunBatchScript(const HLScratchFolder& scratch, const std::string& script)
{
    const std::string path = scratch.Write("batch-script.sh", "BATCH='" + TestBinFolder() + "/tonalyst-batch'\n" + script + "\n");
    const std::string errors = scratch.Path("batch-script-stderr.txt");
    const int status = std::system(("bash '" + path + "' >/dev/null 2>'" + errors + "'").c_str());
    HLBatchRun run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = HLScratchFolder::Read(errors);
    return run;
}

// The mean and largest CIEDE2000 difference between a chart's measured Lab values and what the
// profile's absolute colorimetric table gives for its device values, both through LittleCMS (its
// CGATS reader and its transform).
struct MeasuredDifference
{
    double mean = -1;
    double largest = -1;
    int patches = 0;
};

MeasuredDifference DifferenceToMeasurements(const std::string& profilePath, const std::string& chartPath)
{
    MeasuredDifference difference;
    cmsHANDLE chart = cmsIT8LoadFromFile(nullptr, chartPath.c_str());
    cmsHPROFILE profile = cmsOpenProfileFromFile(profilePath.c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab =
        profile ? cmsCreateTransform(profile, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC, 0) : nullptr;
    EXPECT_TRUE(chart && toLab) << profilePath << ", " << chartPath;
    if (chart && toLab) {
        double sum = 0;
        difference.largest = 0;
        for (int row = 0; row < cmsIT8GetPropertyDbl(chart, "NUMBER_OF_SETS"); ++row) {
            const double cmyk[4] = {cmsIT8GetDataRowColDbl(chart, row, cmsIT8FindDataFormat(chart, "CMYK_C")),
                                    cmsIT8GetDataRowColDbl(chart, row, cmsIT8FindDataFormat(chart, "CMYK_M")),
                                    cmsIT8GetDataRowColDbl(chart, row, cmsIT8FindDataFormat(chart, "CMYK_Y")),
                                    cmsIT8GetDataRowColDbl(chart, row, cmsIT8FindDataFormat(chart, "CMYK_K"))};
            const cmsCIELab measured{cmsIT8GetDataRowColDbl(chart, row, cmsIT8FindDataFormat(chart, "LAB_L")),
                                     cmsIT8GetDataRowColDbl(chart, row, cmsIT8FindDataFormat(chart, "LAB_A")),
                                     cmsIT8GetDataRowColDbl(chart, row, cmsIT8FindDataFormat(chart, "LAB_B"))};
            cmsCIELab made;
            cmsDoTransform(toLab, cmyk, &made, 1);
            const double e = cmsCIE2000DeltaE(&measured, &made, 1, 1, 1);
            sum += e;
            difference.largest = std::max(difference.largest, e);
            ++difference.patches;
        }
        difference.mean = difference.patches > 0 ? sum / difference.patches : -1;
    }
    if (toLab)
        cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    if (profile)
        cmsCloseProfile(profile);
    if (chart)
        cmsIT8Free(chart);
    return difference;
}

// The names a folder holds besides the given ones: what a refused job left there.
std::set<std::string> NamesBesides(const std::string& folder, const std::set<std::string>& given)
{
    std::set<std::string> names = FolderNames(folder);
    for (const std::string& name : given)
        names.erase(name);
    return names;
}

// A device link from RGB to CMYK written by LittleCMS: CMY = 1 - RGB with its grey component
// all in black, the kind of profile a black generation can be taken from.
std::string WriteRGBToCMYKLink(const std::string& path)
{
    cmsHPROFILE link = HLLcmsLinkPlaceholder(2.4, cmsSigRgbData, cmsSigCmykData);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 3, 4);
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 9, 3, 4, nullptr);
    const auto sample = [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
        const cmsUInt16Number black = static_cast<cmsUInt16Number>(65535 - std::max({in[0], in[1], in[2]}));
        for (int i = 0; i < 3; ++i)
            out[i] = static_cast<cmsUInt16Number>(65535 - in[i] - black);
        out[3] = black;
        return 1;
    };
    const bool made = table && cmsStageSampleCLut16bit(table, sample, nullptr, 0) &&
                      cmsPipelineInsertStage(pipeline, cmsAT_END, table) && cmsWriteTag(link, cmsSigAToB0Tag, pipeline) &&
                      cmsSaveProfileToFile(link, path.c_str());
    cmsPipelineFree(pipeline);
    cmsCloseProfile(link);
    EXPECT_TRUE(made) << path;
    return path;
}

}  // namespace

// Every value of an option the README describes that the option does not take ends the job
// before it starts, whether it comes from --set or from an options file: exit 2, one line that
// says what the option takes, and nothing written.
TEST(TonalystBatch, AnOptionValueTheOptionDoesNotTakeIsRefused)
{
    HLScratchFolder scratch;
    const std::string output = scratch.Path("job/out.icc");
    std::filesystem::create_directory(scratch.Path("job"));
    struct Case
    {
        const char* key;
        std::string value;
        std::string takes;  // a regular expression of what the line says the option takes
    };
    const char* const total =
        "Auto or a total ink of at least 100 \\(one solid ink\\) and at most 400 \\(percent\\), optionally followed by Lock";
    const char* const maxima =
        "Auto or four ink maxima for C M Y K of 0 to 100 \\(percent, with a decimal point\\) that add up to at least 100 "
        "\\(the least total ink\\), optionally followed by one mode: Auto, Lock, BalanceCMY, AutoCMY, EqualCMY, Profile, "
        "AdobeBPC or AutoProfile";
    const char* const generations = "Auto, UCR, GCR, GCR2, GCRMax, UCRSmooth, GCRSmooth, GCR2Smooth, GCRMaxSmooth, MinK, "
                                    "MaxK, MuchK or LinK \\(in any letter case\\), an exponent of the black curve other than 0";
    const char* const intent = "a rendering intent of 0 to 3 \\(0 perceptual, 1 relative colorimetric, 2 saturation, 3 absolute colorimetric\\)";
    const char* const grid = "0 \\(the size of the profile size\\) or a grid of 2 to 255 points";
    // Files that name no black generation; the line then says what is wrong with the file.
    const auto literal = [](const std::string& text) { return std::regex_replace(text, std::regex("[.^$|()\\[\\]{}*+?\\\\]"), "\\$&"); };
    const std::string missing = scratch.Path("missing.icc");
    const std::string printer = WritePrinterReference(scratch.Path("printer.icc"));
    const std::string text = scratch.Write("chart.icc", HLScratchFolder::Read(BatchData("base.txt")));
    const std::string link = WriteRGBToCMYKLink(scratch.Path("link.txt"));
    const std::string fileTakes = "a black generation is taken from a profile that turns at most three channels \\(CMY, RGB\\) into CMYK";
    const Case cases[] = {
        {"InkTotal", "24O", total},
        {"InkTotal", "abc", total},
        {"InkTotal", "-5", total},
        {"InkTotal", "0", total},
        {"InkTotal", "", total},
        {"InkTotal", "1000", total},
        {"InkTotal", "400.5", total},
        {"InkTotal", "nan", total},
        {"InkTotal", "240 240", total},
        {"InkTotal", "240,5,5", total},
        {"InkTotal", "240.5,5", total},
        // Below one solid ink: the profile would print 100 % whatever total the job named.
        {"InkTotal", "0.1", total},
        {"InkTotal", "1", total},
        {"InkTotal", "50", total},
        {"InkTotal", "99", total},
        {"InkTotal", "99,9 Lock", total},
        {"InkMax", "100 100 100", maxima},
        {"InkMax", "100 100 100 100 100", maxima},
        {"InkMax", "100 100 Heavy 100", maxima},
        {"InkMax", "Heavy", maxima},
        {"InkMax", "0 0 0 0", maxima},
        {"InkMax", "0 0 0 0 Lock", maxima},
        // A black point lighter than one solid ink: a profile that prints next to no ink.
        {"InkMax", "0 0 0 0.001", maxima},
        {"InkMax", "5 5 5 5 Lock", maxima},
        {"InkMax", "30 30 30 9.9", maxima},
        // Below 100 as written, the second though its doubles add up to 100.0.
        {"InkMax", "33.3 33.3 33.3 0", maxima},
        {"InkMax", "99.999999999999999999 0 0 0", maxima},
        {"InkMax", "24.9 25 25 25 Profile", maxima},
        {"InkMax", "100 100 100 101", maxima},
        {"InkMax", "", maxima},
        // The engine looks for the mode words in their own spelling, one of them, after the numbers.
        {"InkMax", "100 100 100 95 lock", maxima},
        {"InkMax", "100 100 100 95 GCR", maxima},
        {"InkMax", "100 100 100 95 Lock AutoCMY", maxima},
        {"InkMax", "Lock 100 100 100 95", maxima},
        // The engine reads these four numbers with a decimal point only: "80,5" would be 80 and end the list.
        {"InkMax", "80,5 80 80 80", maxima},
        {"BlackGeneration", "GCR3", generations},
        {"BlackGeneration", "", generations},
        {"BlackGeneration", "0", generations},
        {"BlackGeneration", "-0.0", generations},
        {"BlackGeneration", "2.5x", generations},
        {"BlackGeneration", "MyProfile", generations},
        {"BlackGeneration", missing, "cannot read '" + literal(missing) + "': No such file or directory"},
        {"BlackGeneration", scratch.Path("."), "cannot read '[^']*': Is a directory"},
        {"BlackGeneration", printer, "the profile '" + literal(printer) + "' turns CMYK into Lab: " + fileTakes},
        {"BlackGeneration", text, "'" + literal(text) + "' is not an ICC profile"},
        {"BlackGeneration", link, "'" + literal(link) + "' is not named as a profile \\(\\*.icc, \\*.icm or no extension\\)"},
        {"BlackStart", "101", "a number of 0 to 100 \\(percent\\)"},
        {"BlackStart", "12,5,5", "a number of 0 to 100 \\(percent\\)"},
        {"BlackWidth", "-1", "a number of 0 to 100 \\(percent\\)"},
        {"Rendering", "7", intent},
        {"Rendering", "1.5", intent},
        {"Rendering", "1,0", intent},
        {"GridB2A0", "256", grid},
        {"GridA2B0", "1", grid},
        {"GridA2B0", "17,0", grid},
        {"GridGamut", "x", grid},
        {"ProfileFormat", "3", "0 or 2 \\(ICC version 2.4\\) or 4 \\(ICC version 4.2\\)"},
        {"MeasurementCorrection", "32", "0 to 31, the corrections of one pass as bits"},
        {"MeasurementCorrection", "", "0 to 31, the corrections of one pass as bits"},
    };
    for (const Case& c : cases) {
        for (const bool fromFile : {false, true}) {
            SCOPED_TRACE(std::string(c.key) + "=" + c.value + (fromFile ? " in an options file" : " by --set"));
            const std::string setting = std::string(c.key) + "=" + c.value;
            const std::string options = scratch.Write("options.ini", setting + "\n");
            const HLBatchRun run = HLRunTonalystBatch(
                scratch, HLShellQuoted(BatchData("base.txt")) + " " + HLShellQuoted(output) +
                             (fromFile ? " --options " + HLShellQuoted(options) : " --set " + HLShellQuoted(setting)));
            EXPECT_EQ(run.code, 2);
            const std::string line =
                "tonalyst-batch: option '" + setting.substr(0, setting.find('=')) + "' = '" + c.value + "' refused: ";
            EXPECT_EQ(run.errors.rfind(line, 0), 0u) << run.errors;
            EXPECT_TRUE(std::regex_search(run.errors, std::regex(std::string("^[^\n]*") + c.takes + "[^\n]*\n$"))) << run.errors;
            EXPECT_EQ(FolderNames(scratch.Path("job")), std::set<std::string>{});
        }
    }

    // The arguments of their own: the intent, and one options file a job.
    const std::string base = HLShellQuoted(BatchData("base.txt")) + " " + HLShellQuoted(output);
    struct Argument
    {
        std::string arguments;
        std::string line;
    };
    const std::string intentTakes =
        "it takes a rendering intent of 0 to 3 (0 perceptual, 1 relative colorimetric, 2 saturation, 3 absolute colorimetric)";
    const Argument arguments[] = {
        {" --intent 7", "option '--intent' = '7' refused: " + intentTakes},
        {" --intent 100", "option '--intent' = '100' refused: " + intentTakes},
        {" --intent x", "option '--intent' = 'x' refused: " + intentTakes},
        {" --intent -1", "option '--intent' = '-1' refused: " + intentTakes},
        {" --options a.ini --options b.ini", "--options given twice ('a.ini' and 'b.ini'): a job reads one options file"},
    };
    for (const Argument& a : arguments) {
        const HLBatchRun run = HLRunTonalystBatch(scratch, base + a.arguments);
        EXPECT_EQ(run.code, 2) << a.arguments;
        EXPECT_EQ(run.errors, "tonalyst-batch: " + a.line + "\n") << a.arguments;
        EXPECT_EQ(FolderNames(scratch.Path("job")), std::set<std::string>{});
    }
}

// The values the options take pass the driver's checks and reach the engine, which takes them:
// a key it does not know, set last, is then the one refused, before anything is computed.
TEST(TonalystBatch, TheValuesAnOptionTakesReachTheEngine)
{
    HLScratchFolder scratch;
    const std::string output = scratch.Path("out.icc");
    // A device link from RGB to CMYK, by its path and named as a profile or without an extension.
    const std::string link = WriteRGBToCMYKLink(scratch.Path("link.icc"));
    const std::string bare = WriteRGBToCMYKLink(scratch.Path("link"));
    const std::string taken[] = {
        "InkTotal=240", "InkTotal=400", "InkTotal=100", "InkTotal=100 Lock", "InkTotal=240 Lock", "InkTotal=Auto",
        // The engine reads these numbers with a decimal comma as well, as a German system writes them.
        "InkTotal=240,5", "InkTotal=240,5 Lock", "BlackStart=12,5", "BlackWidth=99,5",
        "InkMax=Auto", "InkMax=100 100 100 95", "InkMax=100 100 100 95 Lock", "InkMax=0 0 0 100", "InkMax=80.5 80 80 80",
        "InkMax=25 25 25 25 Lock", "InkMax=30 30 30 10",
        // 100 as written, though their doubles add up to 99.99999999999999.
        "InkMax=33.4 33.3 33.3 0", "InkMax=33.4 33.3 33.3 0 Lock",
        "InkMax=100 100 100 95 Auto", "InkMax=100 100 100 95 BalanceCMY", "InkMax=100 100 100 95 AutoCMY",
        "InkMax=100 100 100 95 EqualCMY", "InkMax=100 100 100 95 Profile", "InkMax=100 100 100 95 AdobeBPC",
        "InkMax=100 100 100 95 AutoProfile",
        "BlackGeneration=Auto", "BlackGeneration=UCR", "BlackGeneration=GCR", "BlackGeneration=GCR2",
        "BlackGeneration=GCRMax", "BlackGeneration=UCRSmooth", "BlackGeneration=GCRSmooth",
        "BlackGeneration=GCR2Smooth", "BlackGeneration=GCRMaxSmooth", "BlackGeneration=MinK",
        "BlackGeneration=MaxK", "BlackGeneration=MuchK", "BlackGeneration=LinK",
        // Names in any letter case, exponents of the curve (negative: the smooth one), roles, files.
        "BlackGeneration=gcr2", "BlackGeneration=gcr", "BlackGeneration=auto", "BlackGeneration=LINK",
        "BlackGeneration=2", "BlackGeneration=0.5", "BlackGeneration=-2.5", "BlackGeneration=-2,5",
        "BlackGeneration=RefProfile", "BlackGeneration=Profile", "BlackGeneration=DstProfile",
        "BlackGeneration=" + link, "BlackGeneration=" + bare,
        "BlackStart=0", "BlackStart=12.5", "BlackWidth=100",
        "Rendering=0", "Rendering=3", "GridA2B0=0", "GridA2B0=2", "GridB2A0=255", "GridGamut=33",
        "ProfileFormat=0", "ProfileFormat=2", "ProfileFormat=4", "MeasurementCorrection=0",
        "MeasurementCorrection=7", "MeasurementCorrection=1 16", "MeasurementCorrection=31",
    };
    for (const std::string& setting : taken) {
        const HLBatchRun run = HLRunTonalystBatch(scratch, HLShellQuoted(BatchData("base.txt")) + " " + HLShellQuoted(output) +
                                                               " --set " + HLShellQuoted(setting) + " --set Nonsense=1");
        EXPECT_EQ(run.code, 2) << setting;
        EXPECT_EQ(run.errors, "tonalyst-batch: option 'Nonsense' = '1' refused (code 3)\n") << setting;
    }
    for (const char* intent : {"0", "1", "2", "3"}) {
        const HLBatchRun run = HLRunTonalystBatch(scratch, HLShellQuoted(BatchData("base.txt")) + " " + HLShellQuoted(output) +
                                                               " --intent " + intent + " --set Nonsense=1");
        EXPECT_EQ(run.errors, "tonalyst-batch: option 'Nonsense' = '1' refused (code 3)\n") << intent;
    }
}

// The forms of a value that the engine reads alike make one profile: a name in another letter
// case, an exponent for its name, a decimal comma for the point. A device link given as the black
// generation puts the grey of every neutral into black, as LittleCMS reads the profile back.
TEST(TonalystBatch, TheFormsOfAValueMakeTheProfileOfTheirMeaning)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the end-to-end profile is computed by the printer road tests under the sanitizers";
#endif
    HLScratchFolder scratch;
    std::filesystem::create_directory(scratch.Path("written"));
    std::filesystem::create_directory(scratch.Path("meant"));
    const std::string written = scratch.Path("written/press.icc"), meant = scratch.Path("meant/press.icc");
    const auto make = [&](const std::string& output, const std::string& setting) {
        const HLBatchRun run = HLRunTonalystBatch(scratch, HLShellQuoted(BatchData("base.txt")) + " " + HLShellQuoted(output) +
                                                               " --set " + HLShellQuoted(setting) + kSmallGrids);
        EXPECT_EQ(run.code, 0) << setting << ": " << run.errors;
    };
    // The table of a profile, to tell a value that reached it from one that was lost on the way.
    const auto table = [](const std::string& path) {
        cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
        const std::string bytes = profile ? RawTag(profile, cmsSigBToA0Tag) : std::string();
        if (profile)
            cmsCloseProfile(profile);
        return bytes;
    };
    make(scratch.Path("default.icc"), "InkTotal=Auto");
    const std::string byDefault = table(scratch.Path("default.icc"));
    struct Pair
    {
        const char* written;
        const char* meant;
        bool isDefault;
    };
    const Pair pairs[] = {
        {"BlackGeneration=gcr2", "BlackGeneration=GCR2", false},
        {"BlackGeneration=auto", "BlackGeneration=Auto", true},
        {"BlackGeneration=2", "BlackGeneration=GCR", false},
        {"BlackGeneration=-2,5", "BlackGeneration=-2.5", false},
        {"InkTotal=240,5", "InkTotal=240.5", false},
        {"BlackStart=12,5", "BlackStart=12.5", false},
    };
    // The GCR profile a pair makes is kept for the neutrals below.
    const std::string byGCR = scratch.Path("gcr.icc");
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(std::string(pair.written) + " as " + pair.meant);
        make(written, pair.written);
        make(meant, pair.meant);
        // The options as written stay in the profile's 'Info' text.
        HLExpectSameBatchProfile(written, meant, "\nBlackGeneration = [^\r\n]*|\nInkTotal = [^\r\n]*|\nBlackStart = [^\r\n]*");
        EXPECT_EQ(table(meant) == byDefault, pair.isDefault);
        if (std::string(pair.meant) == "BlackGeneration=GCR")
            std::filesystem::copy_file(meant, byGCR);
    }

    const std::string link = WriteRGBToCMYKLink(scratch.Path("grey-in-black.icc"));
    const std::string generation = "BlackGeneration=" + link;
    make(written, generation);
    ASSERT_TRUE(HLScratchFolder::Exists(byGCR));
    struct Neutrals
    {
        std::string generation;
        std::string profilePath;
    };
    for (const Neutrals& n : {Neutrals{generation, written}, Neutrals{"BlackGeneration=GCR", byGCR}}) {
        SCOPED_TRACE(n.generation);
        cmsHPROFILE profile = cmsOpenProfileFromFile(n.profilePath.c_str(), "r");
        ASSERT_NE(profile, nullptr);
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        cmsHTRANSFORM toDevice =
            cmsCreateTransform(lab, TYPE_Lab_DBL, profile, TYPE_CMYK_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        ASSERT_NE(toDevice, nullptr);
        for (const double lightness : {80.0, 50.0, 20.0}) {
            const cmsCIELab grey = {lightness, 0, 0};
            double ink[4] = {};
            cmsDoTransform(toDevice, &grey, ink, 1);
            // The link's black takes the whole grey component; GCR keeps most of it in the colours.
            EXPECT_EQ(ink[3] > 2 * std::max({ink[0], ink[1], ink[2]}), n.generation != "BlackGeneration=GCR")
                << "L* " << lightness << ": " << ink[0] << "/" << ink[1] << "/" << ink[2] << "/" << ink[3];
        }
        cmsDeleteTransform(toDevice);
        cmsCloseProfile(lab);
        cmsCloseProfile(profile);
    }
}

// An options file is read whatever line ends and encoding an editor saved it with: CR, LF or
// CRLF lines, a UTF-8 byte-order mark, UTF-16 in either byte order. The press's ink limit then
// holds in both tables that carry it, as LittleCMS reads them.
TEST(TonalystBatch, AnOptionsFileIsReadAsAnEditorSavedIt)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the end-to-end profile is computed by the printer road tests under the sanitizers";
#endif
    HLScratchFolder scratch;
    std::string bigEndian = HLScratchFolder::Read(BatchData("opt_utf16.txt"));
    for (size_t i = 0; i + 1 < bigEndian.size(); i += 2)
        std::swap(bigEndian[i], bigEndian[i + 1]);
    struct Case
    {
        std::string options;
        bool gcr;  // whether the file also asks for BlackGeneration=GCR
    };
    const Case cases[] = {
        {BatchData("opt_utf16.txt"), true},
        {scratch.Write("utf16be.ini", bigEndian), true},
        {BatchData("opt_cr.txt"), true},
        {BatchData("opt_bom.txt"), false},
        {scratch.Write("lf.ini", "InkTotal=240\nBlackGeneration=GCR\n"), true},
        {scratch.Write("crlf.ini", "InkTotal=240\r\nBlackGeneration=GCR\r\n"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string output = scratch.Path("out.icc");
        const HLBatchRun run = HLRunTonalystBatch(scratch, HLShellQuoted(BatchData("base.txt")) + " " + HLShellQuoted(output) +
                                                               " --options " + HLShellQuoted(c.options) + kSmallGrids);
        ASSERT_EQ(run.code, 0) << run.errors;
        EXPECT_NE(run.errors.find("ink total 240.0 %"), std::string::npos) << run.errors;
        const InkLimitReadBack read = ReadInkLimit(output);
        EXPECT_GT(read.b2a0, 200);
        EXPECT_LE(read.b2a0, 240.5);
        EXPECT_GT(read.b2a1, 200);
        EXPECT_LE(read.b2a1, 240.5);
        EXPECT_TRUE(InfoRecords(read.info, "InkTotal = 240")) << read.info;
        EXPECT_EQ(InfoRecords(read.info, "BlackGeneration = GCR"), c.gcr) << read.info;
    }
}

// The input is read once, so that a pipe, a process substitution or a FIFO give the profile the
// file gives; a UTF-16 chart gives the profile of its UTF-8 text. A CMYK reference profile is known
// by its signature through a pipe and under a measurement file's name, and gives the profile its
// own name gives.
TEST(TonalystBatch, AnInputIsReadOnceWhateverItComesThrough)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the end-to-end profile is computed by the printer road tests under the sanitizers";
#endif
    HLScratchFolder scratch;
    const std::string base = BatchData("base.txt");
    const std::string grids = kSmallGrids;
    // Each profile under the same name in a folder of its own: the description names the file.
    auto outputIn = [&](const std::string& folder) {
        std::filesystem::create_directories(scratch.Path(folder));
        return scratch.Path(folder + "/press.icc");
    };
    const std::string fromFile = outputIn("file");
    HLBatchRun run = HLRunTonalystBatch(scratch, HLShellQuoted(base) + " " + HLShellQuoted(fromFile) + grids);
    ASSERT_EQ(run.code, 0) << run.errors;
    // The outside reference: LittleCMS's reading of the chart against its reading of the profile.
    const MeasuredDifference difference = DifferenceToMeasurements(fromFile, base);
    EXPECT_EQ(difference.patches, 1617);
    EXPECT_LE(difference.mean, 0.5);
    EXPECT_LE(difference.largest, 3);

    ASSERT_EQ(::mkfifo(scratch.Path("chart.fifo").c_str(), 0600), 0);
    struct Case
    {
        const char* name;
        std::string script;  // with OUT for the output
    };
    const std::string quotedBase = HLShellQuoted(base);
    const Case cases[] = {
        {"pipe", "cat " + quotedBase + " | \"$BATCH\" /dev/stdin \"$OUT\"" + grids},
        {"process substitution", "gzip -c " + quotedBase + " >" + HLShellQuoted(scratch.Path("base.txt.gz")) +
                                     " && \"$BATCH\" <(zcat " + HLShellQuoted(scratch.Path("base.txt.gz")) + ") \"$OUT\"" + grids},
        {"FIFO", "cat " + quotedBase + " >" + HLShellQuoted(scratch.Path("chart.fifo")) + " & \"$BATCH\" " +
                     HLShellQuoted(scratch.Path("chart.fifo")) + " \"$OUT\"" + grids + "; code=$?; wait; exit $code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = outputIn(c.name);
        run = RunBatchScript(scratch, "OUT=" + HLShellQuoted(output) + "\n" + c.script);
        ASSERT_EQ(run.code, 0) << run.errors;
        HLExpectSameBatchProfile(fromFile, output);
    }

    // The UTF-16 chart's header names another originator: its measurement text differs.
    const std::string fromUTF16 = outputIn("utf16");
    run = HLRunTonalystBatch(scratch, HLShellQuoted(BatchData("e_utf16le.txt")) + " " + HLShellQuoted(fromUTF16) + grids);
    ASSERT_EQ(run.code, 0) << run.errors;
    HLExpectSameBatchProfile(fromFile, fromUTF16, std::string(), {static_cast<cmsTagSignature>(0x74617267)});  // 'targ'

    // A reference records the path it was read from.
    const std::string reference = WritePrinterReference(scratch.Path("reference.icc"));
    const std::string fromReference = outputIn("reference");
    run = HLRunTonalystBatch(scratch, HLShellQuoted(reference) + " " + HLShellQuoted(fromReference) + grids);
    ASSERT_EQ(run.code, 0) << run.errors;
    EXPECT_TRUE(IsCMYKPrinterProfile(fromReference));
    const std::string referencePath = "RefProfile = [^\r\n]*";
    for (const char* name : {"reference.txt", "reference.ti3"}) {
        SCOPED_TRACE(name);
        std::filesystem::copy_file(reference, scratch.Path(name));
        const std::string output = outputIn(std::string("as ") + name);
        run = HLRunTonalystBatch(scratch, HLShellQuoted(scratch.Path(name)) + " " + HLShellQuoted(output) + grids);
        ASSERT_EQ(run.code, 0) << run.errors;
        HLExpectSameBatchProfile(fromReference, output, referencePath);
    }
    const std::string throughPipe = outputIn("reference pipe");
    run = RunBatchScript(scratch, "cat " + HLShellQuoted(reference) + " | \"$BATCH\" /dev/stdin " + HLShellQuoted(throughPipe) + grids);
    ASSERT_EQ(run.code, 0) << run.errors;
    HLExpectSameBatchProfile(fromReference, throughPipe, referencePath);
    EXPECT_EQ(NamesBesides(scratch.Path("reference pipe"), {"press.icc"}), std::set<std::string>{});
}

// What is no text, or more than any measurement or options file holds, is refused as the driver
// reads it: one line that says what is wrong, exit 1, nothing written.
TEST(TonalystBatch, WhatIsNoTextOrWithoutEndIsRefusedAsItIsRead)
{
    HLScratchFolder scratch;
    std::filesystem::create_directory(scratch.Path("job"));
    const std::string output = scratch.Path("job/out.icc");
    const std::string base = BatchData("base.txt");
    // The line of the NUL byte, counted here from the file itself.
    const std::string nul = HLScratchFolder::Read(BatchData("e_nul.txt"));
    const size_t at = nul.find('\0');
    ASSERT_NE(at, std::string::npos);
    const std::string nulLine = std::to_string(std::count(nul.begin(), nul.begin() + static_cast<long>(at), '\n') + 1);
    const std::string sparse = scratch.Path("sparse.txt");
    { std::ofstream(sparse, std::ios::binary); }
    std::filesystem::resize_file(sparse, std::uintmax_t(2) << 30);
    const std::string utf16 = HLScratchFolder::Read(BatchData("e_utf16le.txt"));
    const std::string cut = scratch.Write("cut16.txt", utf16 + "C");
    const std::string lone = scratch.Write("lone16.txt", utf16.substr(0, 100) + std::string("\x00\xD8", 2) + utf16.substr(100));
    // UTF-16 without its byte-order mark is not known for it: its NUL bytes are.
    const std::string unmarked = scratch.Write("unmarked16.ini", HLScratchFolder::Read(BatchData("opt_utf16.txt")).substr(2));
    const std::string noText = ", which no text file holds";
    struct Case
    {
        std::string script;  // the driver's arguments, or a script that runs it
        std::string line;
    };
    const std::string quotedOutput = HLShellQuoted(output);
    const Case cases[] = {
        {"/dev/zero " + quotedOutput, "cannot read '/dev/zero': it holds a NUL byte at line 1" + noText},
        {HLShellQuoted(base) + " " + quotedOutput + " --options /dev/zero",
         "cannot read '/dev/zero': it holds a NUL byte at line 1" + noText},
        {HLShellQuoted(sparse) + " " + quotedOutput, "cannot read '" + sparse + "': it holds a NUL byte at line 1" + noText},
        {HLShellQuoted(BatchData("e_nul.txt")) + " " + quotedOutput,
         "cannot read '" + BatchData("e_nul.txt") + "': it holds a NUL byte at line " + nulLine + noText},
        {HLShellQuoted(cut) + " " + quotedOutput,
         "cannot read '" + cut + "': it is UTF-16 text with a broken character at byte " + std::to_string(utf16.size())},
        {HLShellQuoted(lone) + " " + quotedOutput, "cannot read '" + lone + "': it is UTF-16 text with a broken character at byte 100"},
        {HLShellQuoted(base) + " " + quotedOutput + " --options " + HLShellQuoted(unmarked),
         "cannot read '" + unmarked + "': it holds a NUL byte at line 1" + noText},
        {"yes '1 0 0 0 0 95 0 -2' | \"$BATCH\" /dev/stdin " + quotedOutput,
         "cannot read '/dev/stdin': it holds more than 256 MiB, more than any measurement file"},
        {"yes InkTotal=240 | \"$BATCH\" " + HLShellQuoted(base) + " " + quotedOutput + " --options /dev/stdin",
         "cannot read '/dev/stdin': it holds more than 1 MiB, more than any options file"},
    };
    for (const Case& c : cases) {
        const bool script = c.script.find("$BATCH") != std::string::npos;
        const HLBatchRun run = script ? RunBatchScript(scratch, c.script) : HLRunTonalystBatch(scratch, c.script);
        EXPECT_EQ(run.code, 1) << c.script;
        EXPECT_EQ(run.errors, "tonalyst-batch: " + c.line + "\n") << c.script;
        EXPECT_EQ(FolderNames(scratch.Path("job")), std::set<std::string>{}) << c.script;
    }
}

// The engine's messages name the files the user gave: a write that fails names the output, not
// the temporary file the engine wrote it through, and a damaged reference that came through a
// pipe names the input, not its copy; nothing is left beside the output.
TEST(TonalystBatch, TheMessagesNameTheFilesTheUserGave)
{
    HLScratchFolder scratch;
    std::filesystem::create_directory(scratch.Path("small"));
    const std::string output = scratch.Path("small/out.icc");
    // A file-size limit far below a profile's size, its signal ignored: the write fails as on a
    // full disk, with EFBIG.
    const HLBatchRun run = RunBatchScript(scratch, "trap '' XFSZ\nulimit -f 16\n\"$BATCH\" " + HLShellQuoted(BatchData("base.txt")) +
                                                       " " + HLShellQuoted(output) + kSmallGrids);
    EXPECT_EQ(run.code, 1);
    const std::string line = run.errors.substr(run.errors.rfind("tonalyst-batch: "));
    EXPECT_TRUE(std::regex_search(line, std::regex("^tonalyst-batch: [^\n]*: the profile was not written: code [0-9]+ \\(")))
        << line;
    EXPECT_NE(line.find(" " + output + ": " + std::strerror(EFBIG) + ")\n"), std::string::npos) << line;
    EXPECT_EQ(line.find(".tmp"), std::string::npos) << line;
    EXPECT_EQ(FolderNames(scratch.Path("small")), std::set<std::string>{});

    const std::string whole = HLScratchFolder::Read(WritePrinterReference(scratch.Path("whole.icc")));
    const std::string half = scratch.Write("half.icc", whole.substr(0, whole.size() / 2));
    const HLBatchRun piped = RunBatchScript(scratch, "cat " + HLShellQuoted(half) + " | \"$BATCH\" /dev/stdin " + HLShellQuoted(output));
    EXPECT_EQ(piped.code, 1);
    EXPECT_EQ(piped.errors.rfind("tonalyst-batch: /dev/stdin: the profile was not written: code 19 (/dev/stdin is cut short at byte " +
                                     std::to_string(whole.size() / 2) + " of the " + std::to_string(whole.size()) +
                                     " its header gives: ",
                                 0),
              0u)
        << piped.errors;
    EXPECT_EQ(FolderNames(scratch.Path("small")), std::set<std::string>{});
}

namespace {

// What stderr says the job resolved to: the ink total and the black point's four values, -1 and
// none when it says nothing.
struct ReportedChoices
{
    double inkTotal = -1;
    std::vector<double> blackPoint;
};

ReportedChoices ReadReportedChoices(const std::string& errors)
{
    ReportedChoices r;
    std::smatch m;
    if (std::regex_search(errors, m, std::regex("\nink total (-?[0-9.]+) %")))
        r.inkTotal = std::stod(m[1]);
    if (std::regex_search(errors, m, std::regex("black point C/M/Y/K (-?[0-9.]+)/(-?[0-9.]+)/(-?[0-9.]+)/(-?[0-9.]+)\n")))
        for (int i = 1; i <= 4; ++i)
            r.blackPoint.push_back(std::stod(m[i]));
    return r;
}

// The largest ink sum any of the three B2A tables prints, as LittleCMS evaluates their nodes.
double LargestB2AInkSum(const std::string& path)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    EXPECT_NE(profile, nullptr) << path;
    if (!profile)
        return -1;
    double largest = -1;
    for (const cmsTagSignature tag : {cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag})
        largest = std::max(largest, LargestNodeInkSum(profile, tag));
    cmsCloseProfile(profile);
    return largest;
}

// The media black point tag as LittleCMS reads it; -1 in X without the tag.
cmsCIEXYZ MediaBlack(const std::string& path)
{
    cmsCIEXYZ black{-1, -1, -1};
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!profile)
        return black;
    if (const auto* tag = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, cmsSigMediaBlackPointTag)))
        black = *tag;
    cmsCloseProfile(profile);
    return black;
}

std::string GhostscriptProfile(const char* name)
{
    return std::string("/usr/share/color/icc/ghostscript/") + name;
}

}  // namespace

// The ink total stderr gives is the one the profile's tables hold, whatever option, black
// generation or reference made it: a total at the least the driver takes, locked totals above
// the automatic black point's, which every B2A table then reaches, a locked black point
// of one solid's ink whose two-ink solids go above it, device links given as the black
// generation (which gave no total before), and Ghostscript's CMYK profiles as references, whose
// written media black is their own 0 0 0, not below black. No black point has negative ink.
TEST(TonalystBatch, TheTotalOnStderrIsTheOneTheProfilesTablesHold)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the end-to-end profile is computed by the printer road tests under the sanitizers";
#endif
    HLScratchFolder scratch;
    const std::string chart = HLShellQuoted(BatchData("base.txt"));
    const std::string greyLink = HLShellQuoted(BatchData("cmy2cmyk_gcr.icc"));
    const std::string rgbLink = HLShellQuoted(WriteRGBToCMYKLink(scratch.Path("rgb-link.icc")));
    struct Case
    {
        std::string input;
        std::string options;
        double total;  // the total stderr gives; 0: the automatic one
        std::string reference;  // a reference whose media black the profile keeps
        bool everyTable = false;  // every B2A table reaches the total, not only the largest
    };
    const Case cases[] = {
        {chart, "", 0, ""},
        {chart, " --set InkTotal=100", 100, ""},
        // Locked above what the automatic black point would use: the black point takes the total.
        {chart, " --set 'InkTotal=400 Lock'", 400, "", true},
        {chart, " --set 'InkTotal=340 Lock'", 340, "", true},
        {chart, " --set 'InkMax=25 25 25 25 Lock'", 200, ""},
        {chart, " --set BlackGeneration=" + greyLink + " --set InkTotal=150", 150, ""},
        {chart, " --set BlackGeneration=" + rgbLink, 200, ""},
        {HLShellQuoted(GhostscriptProfile("ps_cmyk.icc")), "", 400, GhostscriptProfile("ps_cmyk.icc")},
        {HLShellQuoted(GhostscriptProfile("gray_to_k.icc")), "", 400, GhostscriptProfile("gray_to_k.icc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + c.options);
        const std::string output = scratch.Path("out.icc");
        std::filesystem::remove(output);
        const HLBatchRun run = HLRunTonalystBatch(scratch, c.input + " " + HLShellQuoted(output) + c.options + kSmallGrids);
        ASSERT_EQ(run.code, 0) << run.errors;
        ASSERT_TRUE(IsCMYKPrinterProfile(output));
        const ReportedChoices reported = ReadReportedChoices(run.errors);
        if (c.total > 0)
            EXPECT_NEAR(reported.inkTotal, c.total, 0.05) << run.errors;
        else
            EXPECT_GE(reported.inkTotal, 300) << run.errors;
        EXPECT_NEAR(LargestB2AInkSum(output), reported.inkTotal, 0.01 * reported.inkTotal);
        if (c.everyTable) {
            cmsHPROFILE profile = cmsOpenProfileFromFile(output.c_str(), "r");
            ASSERT_NE(profile, nullptr);
            for (const cmsTagSignature tag : {cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag})
                EXPECT_NEAR(LargestNodeInkSum(profile, tag), reported.inkTotal, 0.01 * reported.inkTotal) << tag;
            cmsCloseProfile(profile);
        }
        ASSERT_EQ(reported.blackPoint.size(), 4u) << run.errors;
        for (const double ink : reported.blackPoint)
            EXPECT_GE(ink, 0) << run.errors;
        const cmsCIEXYZ black = MediaBlack(output);
        EXPECT_GE(black.X, 0);
        EXPECT_GE(black.Y, 0);
        EXPECT_GE(black.Z, 0);
        if (!c.reference.empty()) {
            const cmsCIEXYZ own = MediaBlack(c.reference);
            EXPECT_NEAR(black.X, own.X, 1e-3);
            EXPECT_NEAR(black.Y, own.Y, 1e-3);
            EXPECT_NEAR(black.Z, own.Z, 1e-3);
        }
    }
}

// A device link from CMY to CMYK that puts all grey into black (K = min(C, M, Y)) is the
// separation as it stands within the job's automatic total: the chart's blue, red and green
// print as their two-ink solids at 200 %, the most the link gives and the profile's total (they
// came back as C51 M48 when the tables were held at the link's black point's 100 %), the
// patches the link can print are separated as the chart printed them and come back within 1
// CIEDE2000, and stderr gives that total with the link's black point. LittleCMS reads the chart
// and the profile, absolute colorimetric.
TEST(TonalystBatch, ALinkAsTheBlackGenerationPrintsItsSeparationWithinTheJobsTotal)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the end-to-end profile is computed by the printer road tests under the sanitizers";
#endif
    HLScratchFolder scratch;
    const std::string output = scratch.Path("link-gcr.icc");
    // The driver's own table sizes: the separation's accuracy is the point.
    const HLBatchRun run = HLRunTonalystBatch(scratch, HLShellQuoted(BatchData("base.txt")) + " " + HLShellQuoted(output) +
                                                           " --set BlackGeneration=" + HLShellQuoted(BatchData("cmy2cmyk_gcr.icc")));
    ASSERT_EQ(run.code, 0) << run.errors;
    ASSERT_TRUE(IsCMYKPrinterProfile(output));
    const ReportedChoices reported = ReadReportedChoices(run.errors);
    EXPECT_NEAR(reported.inkTotal, 200, 0.05) << run.errors;
    EXPECT_NEAR(LargestB2AInkSum(output), reported.inkTotal, 0.01 * reported.inkTotal);
    ASSERT_EQ(reported.blackPoint.size(), 4u) << run.errors;
    EXPECT_EQ(reported.blackPoint, (std::vector<double>{0, 0, 0, 100})) << run.errors;

    const HLChartPatches chart = HLReadChartPatches(BatchData("base.txt"));
    ASSERT_EQ(chart.lab.size(), 1617u);
    cmsHPROFILE profile = cmsOpenProfileFromFile(output.c_str(), "r");
    ASSERT_NE(profile, nullptr);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toDevice = cmsCreateTransform(lab, TYPE_Lab_DBL, profile, TYPE_CMYK_DBL, INTENT_ABSOLUTE_COLORIMETRIC, 0);
    cmsHTRANSFORM toLab = cmsCreateTransform(profile, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC, 0);
    ASSERT_TRUE(toDevice && toLab);
    std::vector<double> differences, inkDeviations;
    int solids = 0;
    for (size_t i = 0; i < chart.lab.size(); ++i) {
        const std::vector<double>& cmyk = chart.cmyk[i];
        double ink[4];
        cmsDoTransform(toDevice, &chart.lab[i], ink, 1);
        // The two-ink solids of C, M and Y without black.
        int full = 0, none = 0;
        for (int k = 0; k < 3; ++k) {
            full += cmyk[k] == 100;
            none += cmyk[k] == 0;
        }
        if (full == 2 && none == 1 && cmyk[3] == 0) {
            ++solids;
            for (int k = 0; k < 4; ++k) {
                if (cmyk[k] == 100)
                    EXPECT_GE(ink[k], 93) << "solid " << i + 1 << " channel " << k;
                else
                    EXPECT_LE(ink[k], 3) << "solid " << i + 1 << " channel " << k;
            }
        }
        // The link gives every CMYK with one of C, M, Y at 0 and none above 100 less black.
        if (std::min({cmyk[0], cmyk[1], cmyk[2]}) > 0 || std::max({cmyk[0], cmyk[1], cmyk[2]}) + cmyk[3] > 100)
            continue;
        cmsCIELab back;
        cmsDoTransform(toLab, ink, &back, 1);
        differences.push_back(cmsCIE2000DeltaE(&chart.lab[i], &back, 1, 1, 1));
        double deviation = 0;
        for (int k = 0; k < 4; ++k)
            deviation = std::max(deviation, std::fabs(ink[k] - cmyk[k]));
        inkDeviations.push_back(deviation);
    }
    cmsDeleteTransform(toDevice);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(profile);
    EXPECT_EQ(solids, 3);
    ASSERT_GT(differences.size(), 400u);
    EXPECT_LE(HLMean(differences), 1.0);
    EXPECT_LE(HLMean(inkDeviations), 2.0);
}

// A Gray->CMYK device link that linkicc writes (version 4, its gray a lightness) is the
// separation of the greys: the perceptual and saturation tables print Lab 50 and 20 on the
// link's own line of inks, the colorimetric one prints them too (they came back white through
// B2A0 and B2A2, the link read with its gray turned over), and stderr gives the link's darkest
// colour as the black point and its sum as the total the tables hold. Colours keep their colour
// on top of the link's greys in every table (each had come back as its grey). LittleCMS reads the
// link and the profile.
TEST(TonalystBatch, AGrayLinkAsTheBlackGenerationPrintsItsGreysInEveryTable)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the end-to-end profile is computed by the printer road tests under the sanitizers";
#endif
    HLScratchFolder scratch;
    const std::string link = BatchData("gray2cmyk_gs.icc");
    const std::string output = scratch.Path("link-gray.icc");
    const HLBatchRun run = HLRunTonalystBatch(scratch, HLShellQuoted(BatchData("base.txt")) + " " + HLShellQuoted(output) +
                                                           " --set BlackGeneration=" + HLShellQuoted(link) + kSmallGrids);
    ASSERT_EQ(run.code, 0) << run.errors;
    ASSERT_TRUE(IsCMYKPrinterProfile(output));

    // The link's inks along its gray, from black (0) to white (1).
    cmsHPROFILE grayLink = cmsOpenProfileFromFile(link.c_str(), "r");
    ASSERT_NE(grayLink, nullptr);
    cmsHTRANSFORM separate = cmsCreateTransform(grayLink, TYPE_GRAY_DBL, nullptr, TYPE_CMYK_DBL, INTENT_PERCEPTUAL, 0);
    ASSERT_NE(separate, nullptr);
    std::vector<std::vector<double>> line(1001, std::vector<double>(4));
    for (size_t i = 0; i < line.size(); ++i) {
        const double gray = i / 1000.0;
        cmsDoTransform(separate, &gray, line[i].data(), 1);
    }
    cmsDeleteTransform(separate);
    cmsCloseProfile(grayLink);
    const std::vector<double>& darkest = line.front();

    const ReportedChoices reported = ReadReportedChoices(run.errors);
    EXPECT_NEAR(reported.inkTotal, darkest[0] + darkest[1] + darkest[2] + darkest[3], 0.06) << run.errors;
    EXPECT_NEAR(LargestB2AInkSum(output), reported.inkTotal, 0.01 * reported.inkTotal);
    ASSERT_EQ(reported.blackPoint.size(), 4u) << run.errors;
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(reported.blackPoint[k], darkest[k], 0.06) << run.errors;

    cmsHPROFILE profile = cmsOpenProfileFromFile(output.c_str(), "r");
    ASSERT_NE(profile, nullptr);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    for (const int intent : {INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC, INTENT_SATURATION}) {
        cmsHTRANSFORM toDevice = cmsCreateTransform(lab, TYPE_Lab_DBL, profile, TYPE_CMYK_DBL, intent, 0);
        ASSERT_NE(toDevice, nullptr);
        for (const double lightness : {50.0, 20.0}) {
            SCOPED_TRACE("intent " + std::to_string(intent) + " L* " + std::to_string(lightness));
            const cmsCIELab grey{lightness, 0, 0};
            double ink[4];
            cmsDoTransform(toDevice, &grey, ink, 1);
            EXPECT_GE(ink[0] + ink[1] + ink[2] + ink[3], 100);
            // The colorimetric table reaches the neutral colour with black of its own choice.
            if (intent == INTENT_RELATIVE_COLORIMETRIC)
                continue;
            // The link's inks for one of its greys, its black as it stands and at least its CMY,
            // one of them as it stands (the chromatic part the printer's neutral needs on top).
            double offLine = 100;
            for (const std::vector<double>& inks : line) {
                double below = std::fabs(ink[3] - inks[3]), least = 100;
                for (int k = 0; k < 3; ++k) {
                    below = std::max(below, inks[k] - ink[k]);
                    least = std::min(least, std::fabs(ink[k] - inks[k]));
                }
                offLine = std::min(offLine, std::max(below, least));
            }
            EXPECT_LE(offLine, 1.0) << ink[0] << " " << ink[1] << " " << ink[2] << " " << ink[3];
        }
        // A colour keeps its colour on top of the link's grey: printed back (the colorimetric
        // A2B table), a red of moderate chroma is the red asked for, not its grey.
        cmsHTRANSFORM toLab = cmsCreateTransform(profile, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL,
                                                 INTENT_RELATIVE_COLORIMETRIC, 0);
        ASSERT_NE(toLab, nullptr);
        for (const cmsCIELab asked : {cmsCIELab{50, 40, 0}, cmsCIELab{60, -30, 30}}) {
            SCOPED_TRACE("intent " + std::to_string(intent) + " Lab " + std::to_string(asked.L) + " " +
                         std::to_string(asked.a) + " " + std::to_string(asked.b));
            double ink[4];
            cmsCIELab printed;
            cmsDoTransform(toDevice, &asked, ink, 1);
            cmsDoTransform(toLab, ink, &printed, 1);
            // The colorimetric table prints it; the others may map it, but keep its chroma.
            if (intent == INTENT_RELATIVE_COLORIMETRIC)
                EXPECT_LT(cmsCIE2000DeltaE(&asked, &printed, 1, 1, 1), 3.0)
                    << printed.L << " " << printed.a << " " << printed.b;
            EXPECT_GT(std::hypot(printed.a, printed.b), 0.75 * std::hypot(asked.a, asked.b))
                << printed.L << " " << printed.a << " " << printed.b;
        }
        cmsDeleteTransform(toLab);
        cmsDeleteTransform(toDevice);
    }
    cmsCloseProfile(lab);
    cmsCloseProfile(profile);
}
