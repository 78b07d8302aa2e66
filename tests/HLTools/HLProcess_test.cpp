/*
 * Runs real child processes and checks what HLRunProcess hands back: the exit code as its result,
 * output in an HLBuffer, the process id through the last argument, and raised errors for failed
 * starts and time-outs. Other cases cover link opening, the single-instance lock, the clipboard,
 * application lookup and option copying. The lock case forks a second process and keeps step with
 * it over a pipe.
 */
#include "HLTools/HLProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "HLData/HLDataBase.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLScratchFolder.h"
#include "HLSystem/HLSystem.h"
#include "HLTestSupport.h"
#include "HLIO/HLProgress.h"

namespace {

std::string ProcessTestText(HLBuffer& buffer)
{
    // Takes the length from the buffer, so the text needs no terminating zero.
    uint32_t size = 0;
    const uint8_t* data = buffer.GetData(&size);
    return std::string(reinterpret_cast<const char*>(data), size);
}

class CancellingProgress : public HLProgress
{
public:
    void SetProgress(double) override
    {
        // Counts before it raises, so calls stands at 3 once the third call has raised Cancel.
        if (++calls > 2)
            HLRaise(Cancel, nullptr, "Source/Test/HLHost", 1);
    }
    int calls = 0;
};

}  // namespace

TEST(HLProcess, CapturesOutputAndErrorAndReturnsTheExitCode)
{
    HLBuffer buffer;
    // Both streams land in the one buffer, and a non-zero exit code is a result, not an error.
    const int32_t code = HLRunProcess("/bin/sh -c \"echo out; echo err >&2; exit 3\"", HLFileSpec(), &buffer, -1, 0,
                                      nullptr, nullptr);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(ProcessTestText(buffer), "out\nerr\n");

    // More than one read piece, through the timed pump.
    HLBuffer longer;
    EXPECT_EQ(HLRunProcess("/bin/sh -c \"seq 1 200\"", HLFileSpec(), &longer, 10, 0, nullptr, nullptr), 0);
    std::string expected;
    for (int i = 1; i <= 200; ++i)
        expected += std::to_string(i) + "\n";
    EXPECT_EQ(ProcessTestText(longer), expected);
}

TEST(HLProcess, WorkingFolderAndProgramOnThePath)
{
    HLScratchFolder scratch;
    HLBuffer buffer;
    // "pwd" names no folder, so it has to be found on the path; its output shows where the child
    // was started.
    EXPECT_EQ(HLRunProcess("pwd", HLFileSpec(HLString(scratch.Path().c_str())), &buffer, -1, 1, nullptr, nullptr), 0);
    EXPECT_EQ(ProcessTestText(buffer), scratch.Path() + "\n");
    ExpectError([] { HLRunProcess("/nonexistent/program", HLFileSpec(), nullptr, -1, 0, nullptr, nullptr); },
                SystemError, 0);
}

TEST(HLProcess, TimeOutZeroReturnsAtOnceWithTheProcessId)
{
    int32_t pid = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HLRunProcess("/bin/sleep 1", HLFileSpec(), nullptr, 0, 0, nullptr, &pid), 0);
    // The limit is half the child's one-second sleep, so a call that waited for the child would
    // fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(HLIsProcessRunning(pid));
}

TEST(HLProcess, SilentChildIsKilledAfterTheTimeOut)
{
    HLBuffer buffer;
    auto start = std::chrono::steady_clock::now();
    ExpectError([&] { HLRunProcess("/bin/sleep 30", HLFileSpec(), &buffer, 1, 0, nullptr, nullptr); }, Timeout, 1910,
                "System");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    CancellingProgress progress;
    // The Cancel raised by the progress object reaches the caller as the same Timeout error 1910.
    ExpectError([&] { HLRunProcess("/bin/sleep 30", HLFileSpec(), &buffer, 20, 0, &progress, nullptr); }, Timeout,
                1910);
    EXPECT_EQ(progress.calls, 3);

    // Without capture, the wait times out and leaves the child running.
    int32_t pid = 0;
    // pid is filled in although the call raises, so the child can still be looked up afterwards.
    ExpectError([&] { HLRunProcess("/bin/sleep 3", HLFileSpec(), nullptr, 1, 0, nullptr, &pid); }, Timeout, 1921);
    EXPECT_TRUE(HLIsProcessRunning(pid));
}

TEST(HLProcess, RedirectionNeedsInheritance)
{
    HLBuffer buffer;
    // Option 4 cannot be combined with a capture buffer; the same call without one runs normally.
    ExpectError([&] { HLRunProcess("/bin/true", HLFileSpec(), &buffer, -1, 4, nullptr, nullptr); }, UndefProc, 1868);
    EXPECT_EQ(HLRunProcess("/bin/true", HLFileSpec(), nullptr, -1, 4, nullptr, nullptr), 0);
}

TEST(HLProcess, OnlyWebMailAndFileLinksAreOpened)
{
    for (const char* url : {"javascript:alert(1)", "ftp://host/x", "/etc/passwd", "-h"})
        ExpectError([&] { HLOpenURL(url); }, ArgErr, 2380);
    ExpectError([&] { HLShellOpen("smb://share"); }, ArgErr, 2380);
    // Empty text is accepted and returns without an error.
    HLShellOpen("");
}

TEST(HLProcess, SingleInstanceAcrossProcesses)
{
    HLScratchFolder scratch;
    // Set before the fork, so both processes look for the lock in the same folder.
    scratch.SetEnv("XDG_RUNTIME_DIR", scratch.Path());
    // Built before the fork too: the child must ask for the name with the parent's process id, not
    // its own.
    const std::string name = "HLTest/Instance" + std::to_string(::getpid());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        // The child is the first to ask, so it gets 'F' and then holds the name while it sleeps.
        // It leaves through _exit, which skips the exit handlers inherited from the test program.
        bool running = HLIsAlreadyRunning(name.c_str());
        char answer = running ? 'T' : 'F';
        if (::write(ready[1], &answer, 1) != 1)
            ::_exit(2);
        ::sleep(30);
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 0;
    // Blocks until the child has taken the name. With the parent's write end closed, a child that
    // dies early makes read return 0 instead of hanging.
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(answer, 'F');
    EXPECT_TRUE(HLIsAlreadyRunning(name.c_str()));
    ::kill(child, SIGKILL);
    // Reaping the child makes sure that it has ended before the name is asked for again.
    int status = 0;
    ::waitpid(child, &status, 0);
    // The holder has gone: the name is free again, and this process now keeps it.
    EXPECT_FALSE(HLIsAlreadyRunning(name.c_str()));
    EXPECT_TRUE(HLIsAlreadyRunning(name.c_str()));
    // The "/" of the name becomes "_" in the file name, so the lock lies directly in the runtime
    // folder.
    EXPECT_TRUE(HLScratchFolder::Exists(scratch.Path("HLTest_Instance" + std::to_string(::getpid()) +
                                                     "-239400AD-B834-40e4-A43C-D4BA27FD55A5.lock")));
}

TEST(HLProcess, ClipboardOfTheProcess)
{
    EXPECT_EQ(HLClipboardFormat(0), 1u);
    EXPECT_EQ(HLClipboardFormat(3), HLClipboardFormat(3));
    EXPECT_GE(HLClipboardFormat(3), 0xC000u);
    EXPECT_NE(HLClipboardFormat(3), HLClipboardFormat(4));
    EXPECT_TRUE(HLSetClipboardText("hello", 3));
    EXPECT_TRUE(HLHasClipboardText(3));
    // Text is kept per format: what was set under 3 is absent under 0, and reading it there
    // raises.
    EXPECT_FALSE(HLHasClipboardText(0));
    EXPECT_EQ(HLGetClipboardText(3), HLString("hello"));
    ExpectError([] { HLGetClipboardText(0); }, SystemError, 0);
}

TEST(HLProcess, InstalledApplicationsAndOptions)
{
    HLScratchFolder scratch;
    scratch.Write("programs/Tool/Tool", "#!/bin/sh\n");
    scratch.Write("home/config/" HL_VENDOR_NAME "/registry.txt",
                  "Software =\n{\n\tHarlune =\n\t{\n\t\tTool =\n\t\t{\n\t\t\tInstallPath = " +
                      scratch.Path("programs/Tool") + "\n\t\t}\n\t}\n}\n");
    // Stops here if the registry text was not picked up, since the next lookup depends on
    // InstallPath.
    ASSERT_FALSE(HLGetRegistryString("Software\\Harlune\\Tool", "InstallPath").IsEmpty());
    EXPECT_EQ(std::string(HLFindInstalledApplication("Tool", "").GetPath().GetCString()),
              scratch.Path("programs/Tool/Tool"));
    EXPECT_EQ(HLFindInstalledApplication("sh", "Nobody").GetFileName(), HLString("sh"));
    EXPECT_TRUE(HLFindInstalledApplication("hl-no-such-tool", "").GetPath().IsEmpty());
    EXPECT_TRUE(HLLoadDataResource("any").IsEmpty());
    EXPECT_FALSE(HLDisableDesktopComposition(true));

    HLDataBase options;
    HLDataBase source;
    options.SetString("old", "1");
    source.SetString("a", "2");
    // Copying replaces the whole content: "old" is gone and only "a" is left.
    HLCopyOptionsFrom(&options, &source);
    EXPECT_EQ(options.GetCount(), 1);
    EXPECT_EQ(options.GetString("a"), HLString("2"));
    HLDataBase target;
    target.SetString("x", "y");
    HLCopyOptionsTo(&options, &target);
    EXPECT_EQ(target.GetString("a"), HLString("2"));
    EXPECT_FALSE(target.Contains("x"));
    HLClearOptions(&options);
    EXPECT_EQ(options.GetCount(), 0);
}
