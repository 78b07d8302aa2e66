#include "HLSystem/HLSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "HLCore/HLError.h"
#include "HLIO/HLFileServices.h"
#include "HLSystem/Platform/HLPlatformSystem.h"
#include "HLTestSupport.h"

namespace {

class ScratchFolder
{
public:
    ScratchFolder()
    {
        char pattern[] = "/tmp/hlsystem_test_XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~ScratchFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(HLSystem, ReportsHostAndSystem)
{
    EXPECT_EQ(HLGetHostByteOrder(), 1);
    EXPECT_EQ(HLGetPlatformCode(), 0x20000);
    utsname name{};
    ASSERT_EQ(uname(&name), 0);
    EXPECT_EQ(std::string(HLGetWindowsVersionText().GetCString()), std::string("Linux ") + name.release);
    unsigned major = 0, minor = 0;
    ASSERT_EQ(std::sscanf(name.release, "%u.%u", &major, &minor), 2);
    EXPECT_EQ(HLGetSystemVersionCode(), (major << 24) | (minor << 16));
}

TEST(HLSystem, ParsesVersionForms)
{
    struct Case
    {
        const char* text;
        uint32_t v[4];
    } cases[] = {{"1.2.3, build 45", {1, 2, 3, 45}}, {"1.2.3, BUILD 45", {1, 2, 3, 45}}, {"1.2.3 (45)", {1, 2, 3, 45}},
                 {"1.2.3-45", {1, 2, 3, 45}},        {"1.2.3.45", {1, 2, 3, 45}},        {"1.9.117", {1, 9, 117, 0}},
                 {"1.2.3a 45 beta", {1, 2, 3, 45}},  {"Version 1.2.3 45", {1, 2, 3, 45}}};
    for (const Case& c : cases) {
        HLVersion v(9, 9, 9, 9);
        EXPECT_TRUE(v.Parse(c.text)) << c.text;
        EXPECT_EQ(v.GetMajor(), c.v[0]) << c.text;
        EXPECT_EQ(v.GetMinor(), c.v[1]) << c.text;
        EXPECT_EQ(v.GetRevision(), c.v[2]) << c.text;
        EXPECT_EQ(v.GetBuild(), c.v[3]) << c.text;
    }
    for (const char* text : {"2.1", "", "abc", "1..2"}) {
        HLVersion v(7, 6, 5, 4);
        EXPECT_FALSE(v.Parse(text)) << text;
        EXPECT_EQ(v.GetMajor(), 7u);
        EXPECT_EQ(v.GetBuild(), 4u);
    }
    // A long leading word is scanned over, never copied into a fixed buffer.
    std::string longWord(100000, 'x');
    HLVersion v;
    EXPECT_TRUE(v.Parse((longWord + " 3.4.5 6").c_str()));
    EXPECT_EQ(v.GetMajor(), 3u);
    EXPECT_EQ(v.GetBuild(), 6u);
}

TEST(HLSystem, OrdersVersionsFieldByField)
{
    HLVersion a("1.9.117.0"), b("1.10.0.0");
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(a <= b);
    EXPECT_FALSE(a > b);
    EXPECT_FALSE(a >= b);
    EXPECT_TRUE(b >= b && b <= b && !(b < b));
    EXPECT_TRUE(HLVersion(1, 2, 3, 0x80000000u) > HLVersion(1, 2, 3, 1));
    EXPECT_TRUE(HLVersion(2, 0, 0, 0) > HLVersion(1, 99, 99, 99));
    EXPECT_EQ(HLVersion("nonsense").GetMajor(), 0u);
}

TEST(HLSystem, ElapsedTicksTolerateWrap)
{
    struct Case
    {
        uint32_t start, now, expected;
    } cases[] = {{1000, 1500, 500}, {1000, 800, 0}, {1000, 300, 300}, {7, 7, 0}, {0xFFFFFF00u, 0x10, 0x10}};
    for (const Case& c : cases)
        EXPECT_EQ(HLElapsedTicks(c.start, c.now), c.expected) << c.start << " " << c.now;
}

TEST(HLSystem, ClockIsWallClockAcrossSleep)
{
    EXPECT_EQ(HLSleep(0), 0);
    EXPECT_EQ(HLSleep(-5), 0);
    int64_t cpuBefore = HLGetThreadTime();
    uint32_t start = HLClock();
    EXPECT_EQ(HLSleep(100), 100);
    uint32_t elapsed = HLElapsedTicks(start);
    EXPECT_GE(elapsed, 99u);
    EXPECT_LT(elapsed, 400u);
    // Sleeping costs no processor time: this is not a processor clock.
    EXPECT_LT(HLGetThreadTime() - cpuBefore, 50);

    // Busy work does count as thread time.
    int64_t cpuStart = HLGetThreadTime();
    volatile uint64_t sink = 0;
    while (HLGetThreadTime() - cpuStart < 20 && HLElapsedTicks(start) < 10000)
        sink = sink + 1;
    EXPECT_GE(HLGetThreadTime() - cpuStart, 20);
    HLString text = HLDurationText(HLClock(), "step");
    EXPECT_EQ(std::strncmp(text.GetCString(), "'step' duration: ", 17), 0) << text.GetCString();
    EXPECT_EQ(text[text.GetLength() - 1], 's');
}

TEST(HLSystem, ReadsNumbersAndLinesFromText)
{
    HLArray<int32_t> ints(3);
    HLStringToIntArray(ints, " 1\t-2\n3 x  4\r\n");
    ASSERT_EQ(ints.GetCount(), 5);
    const int32_t expected[] = {1, -2, 3, 0, 4};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(ints[i], expected[i]);

    HLArray<double> doubles(HLString("1,5 2.25\t-3e2"));
    ASSERT_EQ(doubles.GetCount(), 3);
    EXPECT_DOUBLE_EQ(doubles[0], 1.5);
    EXPECT_DOUBLE_EQ(doubles[1], 2.25);
    EXPECT_DOUBLE_EQ(doubles[2], -300.0);

    HLArray<HLString> lines(HLString("a b\n\nc\r\n"));
    ASSERT_EQ(lines.GetCount(), 2);
    EXPECT_STREQ(lines[0].GetCString(), "a b");
    EXPECT_STREQ(lines[1].GetCString(), "c\r");
    EXPECT_EQ(HLArray<int32_t>(HLString("")).GetCount(), 0);
}

TEST(HLSystem, ReadsTheRegistryStandIn)
{
    ScratchFolder folder;
    HLScopedEnv config("XDG_CONFIG_HOME", folder.Path());
    EXPECT_STREQ(HLGetRegistryString("SOFTWARE\\" HL_VENDOR_NAME "\\Tonalyst", "InstallPath").GetCString(), "");

    ASSERT_EQ(mkdir((folder.Path() + "/" HL_VENDOR_NAME).c_str(), 0755), 0);
    std::string longValue(1025, 'v');
    WriteFile(HLPlatform::RegistryFilePath(),
              "\xEF\xBB\xBF# installed applications\n"
              "SOFTWARE = \n"
              "{\n"
              "\t" HL_VENDOR_NAME " =\n"
              "\t{\n"
              "#{ a block comment\n"
              "\tInstallPath = /nowhere\n"
              "#}\n"
              "\t\tTonalyst = \n"
              "\t\t{\n"
              "\t\t\tInstallPath = /opt/tonalyst dir\n"
              "\t\t\t\"Quoted Name\" = \"a \\\"b\\\" c\"\n"
              "\t\t\t<\"Bracket\" = \"x\">\n"
              "\t\t\tLong = " + longValue + "\n"
              "\t\t\tLimit = " + std::string(1024, 'w') + "\n"
              "\t\t}\n"
              "\t}\n"
              "}\n");
    EXPECT_EQ(HLPlatform::RegistryFilePath(), folder.Path() + "/" HL_VENDOR_NAME "/registry.txt");
    struct Case
    {
        const char* key;
        const char* value;
        std::string expected;
    } cases[] = {{"SOFTWARE\\" HL_VENDOR_NAME "\\Tonalyst", "InstallPath", "/opt/tonalyst dir"},
                 {"software/" HL_VENDOR_NAME "/TONALYST", "installpath", "/opt/tonalyst dir"},
                 {"SOFTWARE\\" HL_VENDOR_NAME "\\Tonalyst", "Quoted Name", "a \"b\" c"},
                 {"SOFTWARE\\" HL_VENDOR_NAME "\\Tonalyst", "Bracket", "x"},
                 {"SOFTWARE\\" HL_VENDOR_NAME "\\Tonalyst", "Limit", std::string(1024, 'w')},
                 {"SOFTWARE\\" HL_VENDOR_NAME "\\Tonalyst", "Long", ""},
                 {"SOFTWARE\\" HL_VENDOR_NAME, "InstallPath", ""},  // commented out
                 {"SOFTWARE\\Other", "InstallPath", ""},
                 {"SOFTWARE\\" HL_VENDOR_NAME "\\Tonalyst", "Missing", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(std::string(HLGetRegistryString(c.key, c.value).GetCString()), c.expected) << c.key << " " << c.value;

    WriteFile(HLPlatform::RegistryFilePath(), "SOFTWARE=broken\n");
    EXPECT_STREQ(HLGetRegistryString("SOFTWARE", "x").GetCString(), "");
}

TEST(HLSystem, ReportsProcessFacts)
{
    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    EXPECT_EQ(HLGetCPUCount(), CPU_COUNT(&set));

    EXPECT_EQ(HLGetProcessId(), static_cast<int32_t>(getpid()));
    int32_t otherThread = 0;
    std::thread([&otherThread] { otherThread = HLGetThreadId(); }).join();
    EXPECT_EQ(HLGetThreadId(), static_cast<int32_t>(getpid()));  // the main thread
    EXPECT_NE(otherThread, HLGetThreadId());

    HLString exe = HLGetExecutablePath();
    ASSERT_EQ(exe[0], '/');
    EXPECT_NE(std::string(exe.GetCString()).find("HLSystem_tests"), std::string::npos);
    EXPECT_NE(std::string(HLGetCommandLine().GetCString()).find("HLSystem_tests"), std::string::npos);

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(HLGetCurrentDirectoryPath().GetCString(), cwd);
    if (!isatty(0)) {
        EXPECT_EQ(HLGetConsoleKey(), -1);
    }
}

TEST(HLSystem, QuotesCommandLineArguments)
{
    EXPECT_EQ(HLPlatform::JoinCommandLine({"/bin/prog", "plain", "with blank", "", "say \"hi\"", "end\\"}),
              "/bin/prog plain \"with blank\" \"\" \"say \\\"hi\\\"\" end\\");
    EXPECT_EQ(HLPlatform::JoinCommandLine({"a b\\"}), "\"a b\\\\\"");
}

TEST(HLSystem, CurrentDirectoryFailureRaisesSystemError)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ScratchFolder folder;
    std::string gone = folder.Path() + "/gone";
    ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    try {
        HLGetCurrentDirectoryPath();
        ADD_FAILURE() << "no error raised";
    } catch (const HLError& error) {
        EXPECT_EQ(error.GetCode(), SystemError);
        EXPECT_STREQ(error.GetDetail(), "System error: 3 GetCurrentDirectory");
    }
    ASSERT_EQ(chdir(cwd), 0);
}

TEST(HLSystem, MeasuresMemoryUse)
{
    uint64_t untouched = 12345;
    HLGetMemoryUsage(nullptr, &untouched);
    EXPECT_EQ(untouched, 12345u);

    uint32_t before = 0;
    uint64_t privateBefore = 0;
    HLGetMemoryUsage(&before, &privateBefore);
    EXPECT_GT(before, 0u);
    EXPECT_GT(privateBefore, 0u);
    std::vector<char> block(64 << 20);
    for (size_t i = 0; i < block.size(); i += 4096)
        block[i] = 1;
    uint32_t after = 0;
    HLGetMemoryUsage(&after, nullptr);
    EXPECT_GE(after, before + 50 * 1024) << before << " -> " << after;
}

TEST(HLSystem, TellsWhetherProcessesRun)
{
    EXPECT_TRUE(HLIsProcessRunning(HLGetProcessId()));
    EXPECT_FALSE(HLIsProcessRunning(0));
    EXPECT_FALSE(HLIsProcessRunning(-1));
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c;
        (void)!read(pipeEnds[0], &c, 1);
        _exit(0);
    }
    EXPECT_TRUE(HLIsProcessRunning(child));
    ASSERT_EQ(write(pipeEnds[1], "x", 1), 1);
    // Ended but not yet reaped: no longer running.
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(HLIsProcessRunning(child));
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(HLIsProcessRunning(child));
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

TEST(HLSystem, KeyStateNeedsBothKeys)
{
    using HLPlatform::ModifierKey;
    HLPlatform::SetKeyDown(ModifierKey::LeftControl, true);
    HLPlatform::SetKeyDown(ModifierKey::LeftShift, true);
    EXPECT_TRUE(HLIsKeyDown(9, 3));
    EXPECT_FALSE(HLIsKeyDown(10));
    EXPECT_FALSE(HLIsKeyDown(9, 4));
    HLPlatform::SetKeyDown(ModifierKey::LeftShift, false);
    EXPECT_FALSE(HLIsKeyDown(9, 3));
    EXPECT_TRUE(HLIsKeyDown(9));
    HLPlatform::SetKeyDown(ModifierKey::LeftControl, false);
    HLPlatform::SetKeyDown(ModifierKey::RightControl, true);
    EXPECT_TRUE(HLIsKeyDown(9, 10));
    HLPlatform::SetKeyDown(ModifierKey::RightAlt, true);
    EXPECT_TRUE(HLIsKeyDown(6));
    EXPECT_FALSE(HLIsKeyDown(5));
    HLPlatform::SetKeyDown(ModifierKey::RightControl, false);
    HLPlatform::SetKeyDown(ModifierKey::RightAlt, false);
    EXPECT_FALSE(HLIsKeyDown(9));
}

TEST(HLSystem, ChecksPathLengths)
{
    std::string name255(255, 'n'), name256(256, 'n');
    EXPECT_TRUE(HLCheckPathLengthOfPath(("/a/" + name255).c_str(), 2));
    EXPECT_FALSE(HLCheckPathLengthOfPath(("/a/" + name256).c_str(), 6));
    EXPECT_TRUE(HLCheckPathLengthOfPath(("/a/" + name256).c_str(), 0));
    std::string path259 = "/" + std::string(200, 'd') + "/" + std::string(57, 'f');
    ASSERT_EQ(path259.size(), 259u);
    EXPECT_TRUE(HLCheckPathLengthOfPath(path259.c_str(), 6));
    EXPECT_FALSE(HLCheckPathLengthOfPath((path259 + "x").c_str(), 6));
    EXPECT_TRUE(HLCheckPathLengthOfPath((path259 + "x").c_str(), 2));
    // Limits count characters, not bytes: 200 two-byte letters are 200 characters.
    std::string accented;
    for (int i = 0; i < 200; ++i)
        accented += "\xC3\xA9";
    EXPECT_TRUE(HLCheckPathLengthOfPath(("/" + accented).c_str(), 6));
}

TEST(HLSystem, InstallsProfilesIntoTheColourFolder)
{
    ScratchFolder folder;
    HLScopedEnv data("XDG_DATA_HOME", folder.Path() + "/data");
    std::string source = folder.Path() + "/test.icc";
    WriteFile(source, "profile one");
    HLInstallColorProfilePath(source.c_str());
    std::string installed = folder.Path() + "/data/icc/test.icc";
    EXPECT_EQ(ReadFile(installed), "profile one");
    // Installing the installed file itself must not truncate it.
    HLInstallColorProfilePath(installed.c_str());
    EXPECT_EQ(ReadFile(installed), "profile one");
    WriteFile(source, "profile two");
    HLInstallColorProfilePath(source.c_str());
    EXPECT_EQ(ReadFile(installed), "profile two");
    HLUninstallColorProfilePath(installed.c_str());
    EXPECT_EQ(ReadFile(installed), "profile two");
}

TEST(HLSystem, ReadsFileModificationTimes)
{
    ScratchFolder folder;
    std::string file = folder.Path() + "/f.txt";
    WriteFile(file, "x");
    setenv("TZ", "UTC", 1);
    tzset();
    timespec times[2] = {{1700000000, 0}, {1700000000, 0}};  // 2023-11-14 22:13:20 UTC
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    HLDateTime modified = HLGetFileModificationTimeOfPath(file.c_str());
    EXPECT_EQ(modified.Compare(HLDateTime(2023, 11, 14, 22, 13, 20)), 0);
    unsetenv("TZ");
    tzset();
    try {
        HLGetFileModificationTimeOfPath((folder.Path() + "/missing").c_str());
        ADD_FAILURE() << "no error raised";
    } catch (const HLError& error) {
        EXPECT_EQ(error.GetCode(), NotFound);
        EXPECT_EQ(error.GetLine(), 3176);
    }
}

TEST(HLSystem, HoldsDescriptorsAndThreadSlots)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    {
        HLHandleHolder holder(ends[0]);
        EXPECT_EQ(holder.Get(), ends[0]);
    }
    EXPECT_EQ(fcntl(ends[0], F_GETFD), -1);
    HLHandleHolder second(ends[1]);
    second.Close();
    second.Close();
    EXPECT_EQ(fcntl(ends[1], F_GETFD), -1);

    uint32_t slot = 0;
    ASSERT_TRUE(HLPlatform::CreateThreadSlot(slot));
    int mine = 1, theirs = 2;
    EXPECT_TRUE(HLTlsSetValue(slot, &mine));
    std::thread([&] {
        EXPECT_EQ(HLTlsGetValue(slot), nullptr);
        HLTlsSetValue(slot, &theirs);
        EXPECT_EQ(HLTlsGetValue(slot), &theirs);
    }).join();
    EXPECT_EQ(HLTlsGetValue(slot), &mine);
}
