// Running the built batch driver as a user does: its exit code and what it printed.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <lcms2.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"

// Small tables for driver runs whose point is not the tables' accuracy: every colour table on a
// 9-point grid, the driver's model fit before them unchanged.
inline const char* const kHLBatchSmallTables = " --set GridA2B0=9 --set GridA2B1=9 --set GridA2B2=9 --set GridB2A0=9"
                                               " --set GridB2A1=9 --set GridB2A2=9";

struct HLBatchRun
{
    int code = -1;
    std::string out;
    std::string errors;
};

// The driver's exit code with its standard output and standard error, both kept in the scratch
// folder; the arguments are passed to the shell as they stand. Started in the given folder, else
// in the test's own.
inline HLBatchRun HLRunTonalystBatch(const HLScratchFolder& scratch, const std::string& arguments,
                                     const std::string& startFolder = std::string())
{
    const std::string outLog = scratch.Path("batch-stdout.txt");
    const std::string errLog = scratch.Path("batch-stderr.txt");
    const std::string command = (startFolder.empty() ? std::string() : "cd '" + startFolder + "' && ") + "'" +
                                TestBinFolder() + "/tonalyst-batch' " + arguments + " >'" + outLog + "' 2>'" +
                                errLog + "'";
    const int status = std::system(command.c_str());
    HLBatchRun run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = HLScratchFolder::Read(outLog);
    run.errors = HLScratchFolder::Read(errLog);
    return run;
}

// A path of exactly length bytes ending in the name, its folder made of nested folders of at most
// 200 bytes under the scratch folder's top folder, wherever the scratch folder lies.
inline std::string HLBatchPathOfLength(const HLScratchFolder& scratch, const std::string& top, size_t length,
                                       const std::string& name)
{
    std::string folder = scratch.Path(top);
    const size_t wanted = length - 1 - name.size();
    EXPECT_LT(folder.size() + 2, wanted) << "the scratch folder's path is too long for " << length << " bytes";
    while (folder.size() + 2 <= wanted) {
        // "/" and at least one byte after a folder of up to 200 bytes, so that none is left over.
        size_t part = std::min<size_t>(200, wanted - folder.size() - 1);
        if (wanted - folder.size() - 1 - part == 1)
            --part;
        folder += "/" + std::string(part, 'd');
    }
    std::filesystem::create_directories(folder);
    return folder + "/" + name;
}

// Whether LittleCMS reads the file as a CMYK printer profile with the tags ICC.1 requires of an
// output profile.
inline bool IsCMYKPrinterProfile(const std::string& path)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!profile)
        return false;
    bool printer = cmsGetDeviceClass(profile) == cmsSigOutputClass && cmsGetColorSpace(profile) == cmsSigCmykData;
    for (const cmsTagSignature tag :
         {cmsSigProfileDescriptionTag, cmsSigCopyrightTag, cmsSigMediaWhitePointTag, cmsSigAToB0Tag, cmsSigAToB1Tag,
          cmsSigAToB2Tag, cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag, cmsSigGamutTag})
        printer = printer && cmsIsTag(profile, tag);
    cmsCloseProfile(profile);
    return printer;
}

// The driver started directly, with stderr read as it comes: when `when` finds what it waits for
// in the text so far, the signal is sent. The status is waitpid's. A launcher (a program that
// sets a limit or another user and runs the rest of its arguments) comes before the driver, the
// built one unless another is named.
struct TonalystBatchSpawned
{
    int status = -1;
    bool signalled = false;
    std::string errors;
};

inline TonalystBatchSpawned TonalystBatchSpawn(const std::vector<std::string>& arguments,
                                               const std::vector<std::string>& extraEnvironment,
                                               const std::function<bool(const std::string&)>& when, int signal,
                                               const std::vector<std::string>& launcher = {},
                                               const std::string& driver = std::string())
{
    TonalystBatchSpawned run;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "pipe";
        return run;
    }
    std::vector<std::string> words(launcher);
    words.push_back(driver.empty() ? TestBinFolder() + "/tonalyst-batch" : driver);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // The given variables replace those of the test's own environment.
    std::vector<std::string> environment(extraEnvironment);
    for (char** entry = environ; *entry; ++entry) {
        const std::string inherited(*entry);
        const std::string name = inherited.substr(0, inherited.find('=') + 1);
        if (std::none_of(extraEnvironment.begin(), extraEnvironment.end(),
                         [&](const std::string& given) { return given.rfind(name, 0) == 0; }))
            environment.push_back(inherited);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The driver starts with the stop signals and the file-size limit's at their defaults and
    // unblocked, however the tests were started (a shell's background job ignores SIGINT, nohup
    // SIGHUP).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (const int stop : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ})
        sigaddset(&defaults, stop);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, words[0].c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        ADD_FAILURE() << "posix_spawn: " << std::strerror(spawned);
        return run;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        run.errors.append(buffer, static_cast<size_t>(got));
        if (!run.signalled && when && when(run.errors)) {
            ::kill(child, signal);
            run.signalled = true;
        }
    }
    ::close(pipeEnds[0]);
    while (::waitpid(child, &run.status, 0) < 0 && errno == EINTR) {
    }
    return run;
}

inline std::string HLShellQuoted(const std::string& path)
{
    return "'" + path + "'";
}

// The bytes of one tag as the profile holds them; empty without the tag.
inline std::string HLRawProfileTag(cmsHPROFILE profile, cmsTagSignature tag)
{
    const cmsUInt32Number size = cmsReadRawTag(profile, tag, nullptr, 0);
    std::string raw(size, '\0');
    if (size > 0)
        cmsReadRawTag(profile, tag, raw.data(), size);
    return raw;
}

// Two profiles are the same file when their headers agree outside the size, date and profile ID
// and every tag's bytes agree, less the date of the measurement text and the profiling time of the
// 'Info' text, and less what the caller knows to differ: lines that match alsoIgnored, tags
// skipped.
inline void HLExpectSameBatchProfile(const std::string& first, const std::string& second,
                                     const std::string& alsoIgnored = std::string(),
                                     const std::set<cmsTagSignature>& skipped = {})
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
    const cmsTagSignature info = static_cast<cmsTagSignature>(0x496e666f);          // 'Info'
    const std::regex times("\nProfilingTime = [^\r\n]*|\nCREATED \"[^\"\n]*\"" +
                           (alsoIgnored.empty() ? std::string() : "|" + alsoIgnored));
    for (cmsInt32Number i = 0; i < cmsGetTagCount(pa); ++i) {
        const cmsTagSignature tag = cmsGetTagSignature(pa, static_cast<cmsUInt32Number>(i));
        ASSERT_EQ(tag, cmsGetTagSignature(pb, static_cast<cmsUInt32Number>(i)));
        if (skipped.count(tag))
            continue;
        std::string ta = HLRawProfileTag(pa, tag), tb = HLRawProfileTag(pb, tag);
        if (tag == info || tag == measurements) {
            EXPECT_TRUE(std::regex_search(ta, times)) << std::hex << tag;
            ta = std::regex_replace(ta, times, "");
            tb = std::regex_replace(tb, times, "");
        }
        EXPECT_TRUE(ta == tb) << "tag " << std::hex << tag << " differs";
    }
    cmsCloseProfile(pa);
    cmsCloseProfile(pb);
}

// The CMYK values and Lab colours of a chart's patches, read by LittleCMS's CGATS reader.
struct HLChartPatches
{
    std::vector<std::vector<double>> cmyk;
    std::vector<cmsCIELab> lab;
};

inline HLChartPatches HLReadChartPatches(const std::string& path)
{
    HLChartPatches p;
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path.c_str());
    EXPECT_NE(it8, nullptr) << path;
    if (!it8)
        return p;
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    const char* cmykFields[] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
    const char* labFields[] = {"LAB_L", "LAB_A", "LAB_B"};
    int cmykColumns[4], labColumns[3];
    for (int i = 0; i < 4; ++i)
        cmykColumns[i] = cmsIT8FindDataFormat(it8, cmykFields[i]);
    for (int i = 0; i < 3; ++i)
        labColumns[i] = cmsIT8FindDataFormat(it8, labFields[i]);
    for (int row = 0; row < rows; ++row) {
        std::vector<double> device(4);
        for (int i = 0; i < 4; ++i)
            device[i] = cmsIT8GetDataRowColDbl(it8, row, cmykColumns[i]);
        p.cmyk.push_back(device);
        p.lab.push_back({cmsIT8GetDataRowColDbl(it8, row, labColumns[0]), cmsIT8GetDataRowColDbl(it8, row, labColumns[1]),
                         cmsIT8GetDataRowColDbl(it8, row, labColumns[2])});
    }
    cmsIT8Free(it8);
    return p;
}
