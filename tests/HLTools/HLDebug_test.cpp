/*
 * Drives the debug log from channel switches and prefixes through streams and files to log set-up,
 * stored settings and writes from several threads. The fixture puts the log back to its starting
 * state and sends the debugger output through Capture into its lines, so a test writes to a
 * channel and compares what arrived. An entry of lines is one write, which may hold several text
 * lines. Tests that write files do so in a scratch folder and read the file back.
 */
#include "HLTools/HLDebug.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLScratchFolder.h"
#include "HLIO/HLWriteFailures.h"
#include "HLIO/HLStream.h"
#include "HLTools/HLThreads.h"
#include "HLSystem/Platform/HLPlatform.h"
#include "HLTools/HLDebugStreams.h"
#include "HLIO/HLGlobalData.h"

namespace {

// Points to the lines of the running test and is null between tests. The sink is a plain function
// without an object, so it finds its target through this pointer.
std::vector<std::string>* gCaptured = nullptr;
int32_t gCaptureLock = 0;

// Threads of a test can arrive here together, so the lock guards both the pointer check and the
// push. Text that arrives while no test is capturing is dropped.
void Capture(const char* text)
{
    HLSpinLock lock(&gCaptureLock);
    if (gCaptured)
        gCaptured->push_back(text);
}

// The line of 43 dashes that the log writes before its header and looks for when it shortens a
// file.
const std::string kSeparator(43, '-');

// Every test starts from the state the engine has at load: a fresh table, no prefixes, the
// debugger output captured.
class HLDebug : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before the pointer is set, so whatever the reset may write does not show up in the
        // lines of the test.
        Reset();
        gCaptured = &lines;
        HLPlatform::SetDebugSink(&Capture);
    }
    void TearDown() override
    {
        Reset();
        // The sink goes before the pointer is cleared, and both go before the fixture is
        // destroyed, because lines is a member of it.
        HLPlatform::SetDebugSink(nullptr);
        gCaptured = nullptr;
    }
    static void Reset()
    {
        HLDebugUseSemaphore(false);
        HLDebugShutdown();
        // The prefixes and the output file are put back one by one. The empty file name makes the
        // debugger the default output again.
        HLDebugSetOutputPrefix(HLString());
        HLDebugSetChannelNumbers(false);
        HLDebugSetThreadIDs(false);
        HLDebugSetOutputWithDate(false);
        HLDebugSetOutputFile(HLString());
    }
    std::vector<std::string> lines;
};

// True when the line is "[#003][T<tid>][<Y-M-D hh:mm:ss>] " followed by the rest, with the
// month and day unpadded and the time fields in two digits.
bool HasPrefixes(const std::string& line, const std::string& rest)
{
    std::string head = "[#003][T" + std::to_string(HLGetCurrentThreadID()) + "][";
    if (line.compare(0, head.size(), head) != 0)
        return false;
    // The head already ends with the opening bracket of the date, so the search starts after it
    // and finds the bracket that closes the date.
    size_t close = line.find("] ", head.size());
    if (close == std::string::npos || line.substr(close + 2) != rest)
        return false;
    std::string date = line.substr(head.size(), close - head.size());
    int y, mo, d, h, mi, se;
    if (std::sscanf(date.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &se) != 6)
        return false;
    char formatted[64];
    // sscanf also accepts padded numbers, so the fields are written out again and compared. A
    // month given as 03 would be read as 3, printed as 3 and so fail the comparison.
    std::snprintf(formatted, sizeof formatted, "%d-%d-%d %02d:%02d:%02d", y, mo, d, h, mi, se);
    return date == formatted && y > 2000 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31;
}

int gHookCalls = 0;

// The stack trace hook is a plain function pointer, so the count is kept in a global that the test
// sets to 0 first.
void CountHookCall()
{
    ++gHookCalls;
}

}  // namespace

TEST_F(HLDebug, DefaultChannels)
{
    // The numbers run from 0 to 24, so 25 is the first one outside. Channel 18 is inside the range
    // but has an empty name, just like a number outside it.
    EXPECT_EQ(HLDebugGetChannelCount(), 25);
    EXPECT_EQ(HLDebugGetChannelName(0), "General");
    EXPECT_EQ(HLDebugGetChannelName(18), "");
    EXPECT_EQ(HLDebugGetChannelName(24), "Thread");
    EXPECT_EQ(HLDebugGetChannelName(25), "");
    // The loop runs past both ends, from -2 to 26, so it also shows that numbers outside the table
    // count as off.
    for (int32_t channel = -2; channel < 27; ++channel)
        EXPECT_EQ(HLDebugIsChannelOn(channel), channel == 0 || channel == 1 || channel == 3) << channel;

    HLDebugWrite(0, "x");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "x\n");
    HLDebugWrite(5, "nothing");
    // Channel 2 cannot be switched on and channel 1 cannot be silenced, whatever the caller sets.
    HLDebugSetChannelOn(2, true);
    HLDebugWrite(2, "never");
    EXPECT_FALSE(HLDebugIsChannelOn(2));
    HLDebugSetChannelOn(1, false);
    HLDebugWrite(1, "always");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "always\n");
    // Writes to numbers outside the table are dropped, so the count stays at 2.
    HLDebugWrite(-1, "x");
    HLDebugWrite(25, "x");
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(HLDebug, PrefixesComeOncePerWriteInTheirOrder)
{
    HLDebugSetChannelNumbers(true);
    HLDebugSetThreadIDs(true);
    HLDebugSetOutputWithDate(true);
    HLDebugSetLineCounter(3, 0);
    HLDebugWrite(3, "abc");
    // This text has two lines but is one write: it gets a single set of prefixes and raises the
    // line counter by one, to 2. As it already ends with a line feed, no second one is added.
    HLDebugWrite(3, "def\nghi\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(HasPrefixes(lines[0], "000000: abc\n")) << lines[0];
    EXPECT_TRUE(HasPrefixes(lines[1], "000001: def\nghi\n")) << lines[1];
    EXPECT_EQ(HLDebugGetLineCounter(3), 2);

    lines.clear();
    HLDebugSetChannelNumbers(false);
    HLDebugSetThreadIDs(false);
    HLDebugSetOutputWithDate(false);
    HLDebugSetLineCounter(-1, -1);
    HLDebugSetOutputPrefix("pre> ");
    HLDebugWrite(0, "");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "pre> \n") << "an empty text writes the prefixes and a line feed";
}

TEST_F(HLDebug, PrintfCutsAt4094Characters)
{
    std::string big(5000, 'a');
    // The formatted text is cut to 4094 characters before the line feed is added, so the write
    // holds 4095 characters.
    HLDebugPrintf(0, "%s", big.c_str());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(4094, 'a') + "\n");
    HLDebugPrintf(0, "%d-%.2f", 7, 1.5);
    EXPECT_EQ(lines[1], "7-1.50\n");
    const unsigned char bytes[] = {0x01, 0xAB, 0xFF};
    // Bytes come out as two upper-case digits without spaces, so 0x01 keeps its leading zero.
    HLDebugWriteHex(0, bytes, 3);
    EXPECT_EQ(lines[2], "01ABFF\n");
    HLDataBase db;
    db.SetString("Key", "Value");
    HLDebugWriteDataBase(0, &db, "Title");
    ASSERT_EQ(lines.size(), 4u);
    // The title gets a line of its own in front of the text form of the database, and both go out
    // as one write.
    EXPECT_EQ(lines[3], "Title\n" + std::string(db.ToText().GetCString()));
}

TEST_F(HLDebug, DebuggerStreamCollectsPartialLines)
{
    HLStream* debugger = HLDebugGetDebuggerStream();
    ASSERT_NE(debugger, nullptr);
    EXPECT_STREQ(debugger->GetClassName(), "HLStream");
    // Without a line feed the text is held back. The next write completes the line, and "abc"
    // arrives as one entry.
    debugger->Write("ab", 2, nullptr);
    EXPECT_TRUE(lines.empty());
    uint32_t written = 0;
    debugger->Write("c\n", 2, &written);
    // The count covers the 2 bytes of this call, not the 4 characters of the joined line.
    EXPECT_EQ(written, 2u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "abc\n");

    // This stream turns what is written to it into writes on channel 0, and the channel adds the
    // line feed that the text lacks.
    auto* toChannel = new HLDebugOutputStream(0, true);
    toChannel->Write("via stream", 10, nullptr);
    toChannel->Release();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "via stream\n");
}

TEST_F(HLDebug, ChannelStreamsAndFiles)
{
    HLScratchFolder scratch;
    std::string logPath = scratch.Path("shared.txt");
    HLDebugSetChannelOn(4, true);
    HLDebugSetChannelOn(5, true);
    // Two channels given the same path share one stream, so their lines follow one another in the
    // file in the order of the writes.
    HLDebugSetChannelFile(4, logPath.c_str());
    HLDebugSetChannelFile(5, logPath.c_str());
    ASSERT_NE(HLDebugGetChannelStream(4), nullptr);
    EXPECT_EQ(HLDebugGetChannelStream(4), HLDebugGetChannelStream(5)) << "one file, one stream";
    EXPECT_EQ(HLDebugGetChannelFile(5), logPath.c_str());
    HLDebugWrite(4, "four");
    HLDebugWrite(5, "five");
    EXPECT_EQ(HLScratchFolder::Read(logPath), "four\nfive\n");
    // A channel with a file of its own writes there and not to the debugger as well.
    EXPECT_TRUE(lines.empty());

    // A log file as default output; "DEFAULT" still means the debugger output.
    std::string defaultPath = scratch.Path("default.txt");
    HLDebugSetOutputFile(defaultPath.c_str());
    EXPECT_EQ(HLDebugGetOutputFile(), defaultPath.c_str());
    HLDebugSetChannelFile(6, defaultPath.c_str());
    EXPECT_EQ(HLDebugGetChannelStream(6), HLDebugGetDefaultStream()) << "the open default file is shared";
    HLDebugSetChannelFile(5, "DEFAULT");
    EXPECT_EQ(HLDebugGetChannelStream(5), HLDebugGetDebuggerStream());
    // Channel 0 has no stream of its own and follows the default output, which is now the file.
    // Channel 5 was tied to the debugger by name and does not follow.
    HLDebugWrite(0, "to default");
    HLDebugWrite(5, "to debugger");
    EXPECT_EQ(HLScratchFolder::Read(defaultPath), "to default\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "to debugger\n");

    // Without flushing the file stays open between writes; switching flushing on closes it.
    HLDebugSetChannelFlush(4, false);
    EXPECT_FALSE(HLDebugGetChannelFlush(4));
    HLDebugWrite(4, "kept open");
    // The channel hands out a plain stream, so the file object is asked for by class name. The
    // check for null has to come before IsOpen.
    auto* file = static_cast<HLFile*>(HLDebugGetChannelStream(4)->DynamicCast("HLFile"));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->IsOpen());
    HLDebugSetChannelFlush(4, true);
    EXPECT_FALSE(file->IsOpen());

    // An empty name takes the stream away from the channel, so file must not be used from here on.
    // The next write goes to the default file, behind the line already there.
    HLDebugSetChannelFile(4, HLString());
    EXPECT_EQ(HLDebugGetChannelStream(4), nullptr);
    HLDebugWrite(4, "falls back");
    EXPECT_EQ(HLScratchFolder::Read(defaultPath), "to default\nfalls back\n");
}

TEST_F(HLDebug, FlushWalksATee)
{
    HLScratchFolder scratch;
    // The two pointers are kept just to look at the files. The test does not release them, and
    // they reach the channel through the tee.
    auto* first = new HLFlushFileStream(HLFileSpec(scratch.Path("a.txt").c_str()), 0);
    auto* second = new HLFlushFileStream(HLFileSpec(scratch.Path("b.txt").c_str()), 0);
    auto* tee = new HLDupStream(first, true, second, true);
    HLDebugSetChannelStream(7, tee, true);
    HLDebugSetChannelOn(7, true);
    // With flushing off both files are still open after the write, so their closing below can be
    // put down to HLDebugFlushStream, which has to reach both branches of the tee.
    HLDebugSetChannelFlush(7, false);
    HLDebugWrite(7, "both");
    EXPECT_TRUE(first->IsOpen());
    EXPECT_TRUE(second->IsOpen());
    HLDebugFlushStream(tee);
    EXPECT_FALSE(first->IsOpen());
    EXPECT_FALSE(second->IsOpen());
    EXPECT_EQ(HLScratchFolder::Read(scratch.Path("a.txt")), "both\n");
    EXPECT_EQ(HLScratchFolder::Read(scratch.Path("b.txt")), "both\n");
    // Takes the tee off the channel while the scratch folder still exists. The fixture's own reset
    // comes later, after the folder is gone.
    HLDebugSetChannelStream(7, nullptr, false);
}

TEST_F(HLDebug, InitLogCapsTheFile)
{
    HLScratchFolder scratch;
    std::string log = scratch.Path("ToolLog.txt");
    // 5000 bytes; separators at 1000 and 4600, so the cut at 4500 keeps from 4600.
    std::string text(5000, 'x');
    text.replace(1000, 43, kSeparator);
    text.replace(4600, 43, kSeparator);
    // Puts the second separator at the start of a line. The first one lies before the cut and must
    // not be chosen.
    text[4599] = '\n';
    scratch.Write("ToolLog.txt", text);
    // A file over the maximum keeps about half of it: 5000 - 1000 / 2 gives the cut at 4500, and
    // the next separator after it is at 4600.
    HLDebugInitLog("Tool", scratch.Path().c_str(), 1000, "1.2.3", false);
    std::string kept = HLScratchFolder::Read(log);
    // 5000 - 4600 leaves 400 bytes. The note about the cut and the new header follow directly
    // behind them.
    ASSERT_GE(kept.size(), 400u);
    EXPECT_EQ(kept.substr(0, 400), text.substr(4600));
    std::string rest = kept.substr(400);
    EXPECT_EQ(rest.rfind("LOG CONTINUED: maxSize = 1000, length = 5000\n", 0), 0u) << rest;
    EXPECT_NE(rest.find(kSeparator + "\nTool, build 1.2.3, "), std::string::npos) << rest;
    EXPECT_NE(rest.find("\nSystem: Linux"), std::string::npos);
    EXPECT_NE(rest.find("\nPlatform: 20000\n"), std::string::npos);
    EXPECT_NE(rest.find("\nSystem-Version: "), std::string::npos);
    EXPECT_EQ(HLGetGlobalString("DebugFile", HLString(), false), log.c_str());
    EXPECT_EQ(HLDebugGetOutputFile(), log.c_str());
    EXPECT_TRUE(lines.empty()) << "the log file replaced the debugger output";

    // Without a separator after the cut the text is kept from the cut itself.
    std::string plain(3000, 'y');
    scratch.Write("ToolLog.txt", plain);
    // With the last argument true a log that is already set up is left alone, so the 3000 bytes
    // written behind its back survive although they exceed the maximum.
    HLDebugInitLog("Tool", scratch.Path().c_str(), 1000, "1", true);
    EXPECT_EQ(HLScratchFolder::Read(log), plain) << "once: a second set-up does nothing";
    HLDebugInitLog("Tool", scratch.Path().c_str(), 1000, "1", false);
    kept = HLScratchFolder::Read(log);
    // The cut is at 3000 - 500 = 2500, which leaves 500 bytes. The note that follows is 45
    // characters long, line feed included.
    EXPECT_EQ(kept.substr(0, 500), plain.substr(2500));
    EXPECT_EQ(kept.substr(500, 45), "LOG CONTINUED: maxSize = 1000, length = 3000\n");

    // Size 0 keeps whatever is there.
    scratch.Write("ToolLog.txt", plain);
    HLDebugInitLog("Tool", scratch.Path().c_str(), 0, "1", false);
    // The first 3000 bytes are compared because the set-up still adds a new header behind the old
    // text.
    EXPECT_EQ(HLScratchFolder::Read(log).substr(0, 3000), plain);

    // An empty folder puts the log into the debugging folder; an empty name switches it off.
    HLDebugInitLog("Other", HLString(), 1000, "1", false);
    HLFileSpec debugging("OtherLog.txt", HLDebuggingFolder);
    EXPECT_TRUE(HLScratchFolder::Exists(debugging.GetPath().GetCString()));
    // Earlier set-ups may have left entries in lines, so the check below looks at the last entry
    // instead of a fixed index.
    HLDebugInitLog(HLString(), HLString(), 0, HLString(), false);
    HLDebugWrite(0, "back to debugger");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "back to debugger\n");
}

// A log that cannot be cut for lack of room stays whole, with nothing beside it; setting up the
// log never raises, so the failure is left as the last error, with the file and the reason.
TEST_F(HLDebug, ALogThatCannotBeCutStaysWhole)
{
    // The reason named by errorNumber must end the detail of the last error.
    struct Case
    {
        const char* name;
        HLWriteFailure how;
        int errorNumber;
    } cases[] = {
        {"under a file-size limit", HLWriteFailure::FileSizeLimit, EFBIG},
        {"onto a full disk", HLWriteFailure::DiskFullBeside, ENOSPC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HLScratchFolder scratch;
        const std::string text(5000, 'x');
        const std::string log = scratch.Write("ToolLog.txt", text);
        // The names in the folder are noted first, so a half-written file left beside the log
        // would show as a difference.
        const std::set<std::string> before = HLFolderNames(scratch.Path());
        // Clears the last error, so what is read after the call was left by this set-up and not by
        // an earlier case.
        HLSetLastError(HLError());
        {
            // The text has no separator, so 500 bytes would be kept, which does not fit under a
            // limit of 100. The block ends the limit before the checks and the next case, which
            // writes its own 5000 bytes.
            HLScopedFileSizeLimit limit(c.how == HLWriteFailure::FileSizeLimit ? 100 : RLIM_INFINITY);
            ASSERT_TRUE(limit.IsActive());
            if (c.how == HLWriteFailure::DiskFullBeside)
                HLPlatform::SetReplacementHook(&HLFillTheDiskBeside);
            HLDebugInitLog("Tool", scratch.Path().c_str(), 1000, "1", false);
            // The hook is in place for just the one call, so the other case and later tests run
            // without it.
            HLPlatform::SetReplacementHook(nullptr);
        }
        // Comparing inside EXPECT_TRUE keeps 5000 characters out of a failure message.
        EXPECT_TRUE(HLScratchFolder::Read(log) == text);
        EXPECT_EQ(HLFolderNames(scratch.Path()), before);
        HLError last;
        HLGetLastError(last);
        const std::string detail = last.GetDetail();
        EXPECT_NE(detail.find(log), std::string::npos) << detail;
        EXPECT_TRUE(HLEndsWithReason(detail, c.errorNumber)) << detail;
    }
}

TEST_F(HLDebug, SettingsRoundTrip)
{
    HLScratchFolder scratch;
    HLDataBase db;
    db.SetBool("SetDebugOutputWithDate", true);
    db.SetString("SetDebugOutputPrefix", "P:");
    db.SetBool("SetDebugChannel3", false);
    db.SetBool("SetDebugChannel8", true);
    // The keys of this inner database are channel numbers written as text. 30 lies outside the 25
    // channels.
    HLDataBase* files = db.GetSubDataBase("SetDebugChannelOutputFile", true);
    files->SetString("0", scratch.Path("zero.txt").c_str());
    files->SetString("8", scratch.Path("eight.txt").c_str());
    files->SetString("30", scratch.Path("thirty.txt").c_str());
    HLInitDebugSettings(&db);
    ASSERT_FALSE(lines.empty());
    // The entry begins without the date and without "P:", so the report is written before the
    // prefixes it announces take effect.
    EXPECT_EQ(lines[0].rfind("HLInitDebugSettings:\n", 0), 0u);
    EXPECT_TRUE(HLDebugGetOutputWithDate());
    EXPECT_EQ(HLDebugGetOutputPrefix(), "P:");
    EXPECT_FALSE(HLDebugIsChannelOn(3));
    EXPECT_TRUE(HLDebugIsChannelOn(8));
    EXPECT_EQ(HLDebugGetChannelStream(0), nullptr) << "channel 0 keeps its stream";
    EXPECT_EQ(HLDebugGetChannelFile(8), scratch.Path("eight.txt").c_str());

    HLDataBase saved;
    HLDebugSaveSettings(&saved);
    EXPECT_TRUE(saved.GetBool("SetDebugOutputWithDate", false));
    EXPECT_EQ(saved.GetString("SetDebugOutputPrefix"), "P:");
    // The fallback given to GetBool is the opposite of the expected value here and in the lines
    // below, so a key that was not saved fails the check instead of passing by accident.
    EXPECT_TRUE(saved.GetBool("SetDebugChannel1", false));
    EXPECT_FALSE(saved.GetBool("SetDebugChannel2", true));
    EXPECT_FALSE(saved.GetBool("SetDebugChannel3", true));
    EXPECT_TRUE(saved.GetBool("SetDebugChannel8", false));
    EXPECT_TRUE(saved.Contains("SetDebugChannel24"));
    HLDataBase* savedFiles = saved.FindSubDataBase("SetDebugChannelOutputFile");
    ASSERT_NE(savedFiles, nullptr);
    // Three files were asked for and one is saved: channel 0 did not take its file, and there is
    // no channel 30.
    ASSERT_EQ(savedFiles->GetCount(), 1);
    EXPECT_EQ(savedFiles->GetKeyAt(0), "8");
}

TEST_F(HLDebug, AddedChannelsCanBeWritten)
{
    // An added channel takes the next free number, which is 25 after the 0 to 24 of the fresh
    // table.
    EXPECT_EQ(HLDebugAddChannel("X", true), 25);
    EXPECT_EQ(HLDebugGetChannelName(25), "X");
    HLDebugWrite(25, "added");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "added\n");
    // The number -1 stands for the whole table, added channels included. Channel 1 stays on even
    // then.
    HLDebugSetChannelOn(-1, false);
    EXPECT_FALSE(HLDebugIsChannelOn(25));
    EXPECT_FALSE(HLDebugIsChannelOn(0));
    EXPECT_TRUE(HLDebugIsChannelOn(1));
}

TEST_F(HLDebug, ErrorsCallTheStackTraceHook)
{
    auto previous = HLDebugSetStackTraceHook(&CountHookCall);
    gHookCalls = 0;
    // Constructing the error is enough to call the hook; it is not thrown. The last argument is
    // the extra word: 0 and 4 leave the two low bits clear and call the hook, 1 and 2 do not.
    HLError(FormatErr, nullptr, "Source/HLTools/HLDebug", 1, 0);
    EXPECT_EQ(gHookCalls, 1);
    HLError(FormatErr, nullptr, "Source/HLTools/HLDebug", 1, 1);
    HLError(FormatErr, nullptr, "Source/HLTools/HLDebug", 1, 2);
    EXPECT_EQ(gHookCalls, 1) << "bits 0 and 1 of the extra word suppress the trace";
    HLError(FormatErr, nullptr, "Source/HLTools/HLDebug", 1, 4);
    EXPECT_EQ(gHookCalls, 2);
    // The trace also depends on channel 3. With it off, the same call that counted before leaves
    // the count at 2.
    HLDebugSetChannelOn(3, false);
    HLError(FormatErr, nullptr, "Source/HLTools/HLDebug", 1, 0);
    EXPECT_EQ(gHookCalls, 2);
    HLDebugSetStackTraceHook(previous);
    EXPECT_TRUE(lines.empty());
}

TEST_F(HLDebug, WritesOfThreadsNeverInterleave)
{
    HLScratchFolder scratch;
    // Set before the semaphore is switched on, so code that looks up the runtime folder finds the
    // scratch folder.
    scratch.SetEnv("XDG_RUNTIME_DIR", scratch.Path());
    HLDebugSetChannelNumbers(true);
    for (bool semaphore : {false, true}) {
        lines.clear();
        HLDebugUseSemaphore(semaphore);
        std::vector<std::thread> threads;
        // The lambda below copies t, because the loop changes it while the threads are already
        // running.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 200; ++i)
                    HLDebugPrintf(1, "thread %d line %d", t, i);
            });
        for (auto& thread : threads)
            thread.join();
        // 4 threads times 200 writes, one entry for each. A torn or merged write would change the
        // count or fail the comparison below.
        ASSERT_EQ(lines.size(), 800u) << semaphore;
        for (const std::string& l : lines) {
            int t = -1, i = -1;
            ASSERT_EQ(std::sscanf(l.c_str(), "[#001]thread %d line %d", &t, &i), 2) << l;
            // sscanf ignores text after the last number, so the line is built again from the two
            // numbers and compared as a whole.
            ASSERT_EQ(l, "[#001]thread " + std::to_string(t) + " line " + std::to_string(i) + "\n");
        }
    }
}

TEST_F(HLDebug, ALogStreamThatWritesToTheLogDoesNotWaitForItself)
{
    HLScratchFolder scratch;
    scratch.SetEnv("XDG_RUNTIME_DIR", scratch.Path());
    HLDebugUseSemaphore(true);
    HLDebugSetChannelOn(9, true);
    // Writing to channel 9 now leads to a write on channel 0 from inside the first one. With the
    // semaphore in use the inner write must not wait for what its own thread already holds, or the
    // test would hang.
    HLDebugSetChannelStream(9, new HLDebugOutputStream(0, true), true);
    HLDebugWrite(9, "relayed");
    HLDebugSetChannelStream(9, nullptr, false);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "relayed\n");
    // The text and its line feed reach the stream as two writes. Channel 0 ends "relayed" with a
    // line feed of its own, and the lone line feed becomes a second entry.
    EXPECT_EQ(lines[1], "\n") << "the relayed line feed is a write of its own";
}

TEST_F(HLDebug, DisableDebugReportGoesStraightToTheDebugger)
{
    HLDebugCheckDisableReport();
    EXPECT_TRUE(lines.empty());
    HLSetGlobalBool("DisableDebugReport", true);
    // Channel 0 is off here, and the report still arrives because it does not pass through the
    // channels.
    HLDebugSetChannelOn(-1, false);
    HLDebugCheckDisableReport();
    // The global is removed before the checks, since a failing ASSERT leaves the test at once and
    // would leave the switch set for later tests.
    HLRemoveGlobal("DisableDebugReport");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "DisableDebugReport...\n");
}

TEST_F(HLDebug, HexFileToDataBase)
{
    HLScratchFolder scratch;
    // The length is given because the first byte is zero, which would otherwise end the string
    // before it began.
    scratch.Write("blob.bin", std::string("\x00\x7f\xc0", 3));
    HLDataBase db;
    HLDebugHexFileToDataBase(HLFileSpec(scratch.Path("blob.bin").c_str()), &db);
    EXPECT_EQ(db.GetString("HexFile:blob.bin"), "007FC0");
    // Neither a missing file nor a folder raises or adds an entry, so the count stays at 1. The
    // key of the good file holds its name without the folder.
    HLDebugHexFileToDataBase(HLFileSpec(scratch.Path("missing.bin").c_str()), &db);
    HLDebugHexFileToDataBase(HLFileSpec(scratch.Path().c_str()), &db);
    EXPECT_EQ(db.GetCount(), 1);
    ASSERT_NE(HLDebugGetDataBase(), nullptr);
    EXPECT_NE(HLDebugGetDataBase(), HLDebugGetResultsDataBase());
}
