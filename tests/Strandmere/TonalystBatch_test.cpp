// The batch driver as a user runs it: its exit codes, the checks made before the engine starts,
// the options a user adds, the engine's message on failure, and the main job's profile.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"

namespace {

struct TonalystBatchResult
{
    int code = -1;
    std::string out;
    std::string errors;
};

// The program's exit code with its standard output and standard error; started in the given
// folder, else in the test's own.
TonalystBatchResult TonalystBatchRun(const HLScratchFolder& scratch, const std::string& arguments,
                                     const std::string& startFolder = std::string())
{
    const std::string outLog = scratch.Path("stdout.txt");
    const std::string errLog = scratch.Path("stderr.txt");
    const std::string command = (startFolder.empty() ? std::string() : "cd '" + startFolder + "' && ") + "'" +
                                TestBinFolder() + "/tonalyst-batch' " + arguments + " >'" + outLog + "' 2>'" +
                                errLog + "'";
    const int status = std::system(command.c_str());
    TonalystBatchResult result;
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = HLScratchFolder::Read(outLog);
    result.errors = HLScratchFolder::Read(errLog);
    return result;
}

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

std::string Fixture()
{
    return TestDataFolder() + "/PSO_Uncoated_ECI2002.txt";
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

// Two profiles are the same file when their headers agree outside the size, date and profile ID
// and every tag's bytes agree, less the date of the measurement text and the profiling time of the
// 'Info' text.
void ExpectSameProfile(const std::string& first, const std::string& second)
{
    const std::string a = HLScratchFolder::Read(first), b = HLScratchFolder::Read(second);
    ASSERT_GE(a.size(), 128u);
    ASSERT_GE(b.size(), 128u);
    EXPECT_EQ(a.substr(4, 20), b.substr(4, 20));    // before the date
    EXPECT_EQ(a.substr(36, 48), b.substr(36, 48));  // between the date and the profile ID
    EXPECT_EQ(a.substr(100, 28), b.substr(100, 28));
    cmsHPROFILE pa = cmsOpenProfileFromFile(first.c_str(), "r");
    cmsHPROFILE pb = cmsOpenProfileFromFile(second.c_str(), "r");
    ASSERT_NE(pa, nullptr);
    ASSERT_NE(pb, nullptr);
    ASSERT_EQ(cmsGetTagCount(pa), cmsGetTagCount(pb));
    const cmsTagSignature measurements = static_cast<cmsTagSignature>(0x74617267);  // 'targ'
    const std::regex times("\nProfilingTime = [^\r\n]*|\nCREATED \"[^\"\n]*\"");
    for (cmsInt32Number i = 0; i < cmsGetTagCount(pa); ++i) {
        const cmsTagSignature tag = cmsGetTagSignature(pa, static_cast<cmsUInt32Number>(i));
        ASSERT_EQ(tag, cmsGetTagSignature(pb, static_cast<cmsUInt32Number>(i)));
        std::string ta = RawTag(pa, tag), tb = RawTag(pb, tag);
        if (tag == kInfoTag || tag == measurements) {
            EXPECT_TRUE(std::regex_search(ta, times)) << std::hex << tag;
            ta = std::regex_replace(ta, times, "");
            tb = std::regex_replace(tb, times, "");
        }
        EXPECT_TRUE(ta == tb) << "tag " << std::hex << tag << " differs";
    }
    cmsCloseProfile(pa);
    cmsCloseProfile(pb);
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
        {"in.txt out.icc --intent x", 2},
        {"in.txt out.icc --intent", 2},
        {"in.txt out.icc --unknown", 2},
        {"in.txt out.icc --set", 2},
        {"in.txt out.icc --set InkTotal", 2},
        {"in.txt out.icc --set =240", 2},
        {"in.txt out.icc --options", 2},
        {"in.txt out.icc --options a --options b", 2},
    };
    for (const Case& c : cases) {
        const TonalystBatchResult run = TonalystBatchRun(scratch, c.arguments);
        EXPECT_EQ(run.code, c.code) << c.arguments;
        EXPECT_EQ(run.errors.rfind("usage: tonalyst-batch INPUT OUTPUT", 0), 0u) << c.arguments << ": " << run.errors;
        EXPECT_EQ(run.out, "") << c.arguments;
    }

    for (const char* arguments : {"--help", "in.txt out.icc --set InkTotal=240 --help"}) {
        const TonalystBatchResult help = TonalystBatchRun(scratch, arguments);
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
    const Case cases[] = {
        {Quoted(scratch.Path("missing.txt")) + " " + Quoted(output),
         "cannot read '" + scratch.Path("missing.txt") + "': " + noFile},
        {Quoted(scratch.Path("missing.icc")) + " " + Quoted(output),
         "cannot read '" + scratch.Path("missing.icc") + "': " + noFile},
        {Quoted(folder) + " " + Quoted(output), "cannot read '" + folder + "': " + isFolder},
        {Quoted(Fixture()) + " " + Quoted(scratch.Path("none/out.icc")),
         "cannot write into '" + scratch.Path("none") + "': " + noFile},
        {Quoted(Fixture()) + " " + Quoted(file + "/out.icc"), "cannot write into '" + file + "': " + notFolder},
        {Quoted(Fixture()) + " " + Quoted(output) + " --options " + Quoted(scratch.Path("missing.ini")),
         "cannot read '" + scratch.Path("missing.ini") + "': " + noFile},
        {Quoted(Fixture()) + " " + Quoted(output) + " --options " + Quoted(folder),
         "cannot read '" + folder + "': " + isFolder},
    };
    for (const Case& c : cases) {
        const TonalystBatchResult run = TonalystBatchRun(scratch, c.arguments);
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
    // "Heavy" names no black generation and no profile type: the engine answers 3 for both.
    const Case cases[] = {
        {"--set Nonsense=1", "option 'Nonsense' = '1' refused (code 3)"},
        {"--set BlackGeneration=Heavy", "option 'BlackGeneration' = 'Heavy' refused (code 3)"},
        {"--set ProfileType=Heavy", "option 'ProfileType' = 'Heavy' refused (code 3)"},
        {"--set 'InkTotal=240' --set 'Nonsense=a=b'", "option 'Nonsense' = 'a=b' refused (code 3)"},
        // Nothing in the file is trimmed: the key is "InkTotal ", which the engine does not know.
        {"--options " + Quoted(blanks), "option 'InkTotal ' = ' 240' refused (code 3)"},
        {"--set Nonsense=1 --options " + Quoted(good), "option 'Nonsense' = '1' refused (code 3)"},
    };
    for (const bool existing : {false, true}) {
        const std::string before = "an older profile";
        if (existing)
            scratch.Write("out.icc", before);
        for (const Case& c : cases) {
            const TonalystBatchResult run = TonalystBatchRun(scratch, Quoted(Fixture()) + " " + Quoted(output) + " " + c.options);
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
    TonalystBatchResult run = TonalystBatchRun(scratch, Quoted(chart) + " " + Quoted(output));
    EXPECT_EQ(run.code, 1);
    // The engine's text carries the source line it was raised at; the user reads it without.
    EXPECT_EQ(run.errors, "tonalyst-batch: " + chart + ": the profile was not written: code 19 (BEGIN_DATA missing)\n");
    EXPECT_FALSE(HLScratchFolder::Exists(output));

    const std::string empty = scratch.Write("empty.icc", "");
    run = TonalystBatchRun(scratch, Quoted(empty) + " " + Quoted(output));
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
    const TonalystBatchResult run = TonalystBatchRun(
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
    EXPECT_EQ(std::string(copyright).rfind("Copyright (c) Velmora\nApplication: Velmora Tonalyst, version number: 2.0", 0),
              0u)
        << copyright;
    EXPECT_TRUE(InfoRecords(InfoText(profile), "InkTotal = Auto"));
    cmsCloseProfile(profile);
}

// Both tables hold the total within rounding; the colorimetric table's nodes continued past the
// gamut surface are brought back within it too.
constexpr double kColorimetricOvershoot = 0.5;

// Small tables for the checks that compare profiles with each other or look only at the file's
// path: the workers and the options reach every table the same way at any grid size, and the
// model fit before them is unchanged.
const char* const kSmallGrids = " --set GridA2B0=9 --set GridA2B1=9 --set GridA2B2=9 --set GridB2A0=9"
                                " --set GridB2A1=9 --set GridB2A2=9 --set GridGamut=9";

TEST(TonalystBatch, InkTotalLimitsBothSeparationTables)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the end-to-end profile is computed by the printer road tests under the sanitizers";
#endif
    HLScratchFolder scratch;
    for (const int limit : {300, 240}) {
        const std::string total = std::to_string(limit);
        const std::string output = scratch.Path("limit" + total + ".icc");
        const TonalystBatchResult run =
            TonalystBatchRun(scratch, Quoted(Fixture()) + " " + Quoted(output) + " --set InkTotal=" + total);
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
    TonalystBatchResult run =
        TonalystBatchRun(scratch, Quoted(Fixture()) + " " + Quoted(fromFile) + " --options " + Quoted(options) + kSmallGrids);
    ASSERT_EQ(run.code, 0) << run.errors;
    run = TonalystBatchRun(scratch, Quoted(Fixture()) + " " + Quoted(fromSet) +
                                        " --set BlackGeneration=GCR --set InkTotal=320" + kSmallGrids);
    ASSERT_EQ(run.code, 0) << run.errors;
    EXPECT_NE(run.errors.find("\nink total 320.0 %"), std::string::npos) << run.errors;
    ExpectSameProfile(fromFile, fromSet);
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
    const TonalystBatchResult run = TonalystBatchRun(scratch, Quoted(input) + " " + Quoted(output) + kSmallGrids);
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
            const TonalystBatchResult run = TonalystBatchRun(
                scratch, Quoted(Fixture()) + " " + Quoted(path) + (std::string(version) == "v4" ? " --v4" : "") + kSmallGrids);
            ASSERT_EQ(run.code, 0) << folder << ": " << run.errors;
            if (first.empty()) {
                first = path;
                continue;
            }
            SCOPED_TRACE(folder);
            ExpectSameProfile(first, path);
        }
    }
}
