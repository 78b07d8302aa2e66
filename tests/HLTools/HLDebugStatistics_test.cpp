/*
 * Exercises the numbered statistics table of the debug code: values with their maximum, texts,
 * changed flags, timed runs and the separate stack of named timers. The table is shared by the
 * whole process, so the fixture resets it around each test. Setter and timer objects do their work
 * when they go out of scope, which is why many tests open an inner block and check the table after
 * it. Timed checks sleep for a known time and accept a range, with a lower bound slightly below
 * the sleep and a wide upper one.
 */
#include <gtest/gtest.h>

#include "HLTestSupport.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "HLCore/HLError.h"
#include "HLTools/HLThreads.h"
#include "HLSystem/Platform/HLPlatform.h"
#include "HLTools/HLDebug.h"

namespace {


void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Resetting on both sides keeps counts left by earlier code out of a test and leaves nothing
// behind for a later one.
class HLDebugStatistics : public ::testing::Test
{
protected:
    void SetUp() override { HLDebugStatReset(); }
    void TearDown() override { HLDebugStatReset(); }
};

}  // namespace

TEST_F(HLDebugStatistics, NamesAndNumbersOutsideTheTable)
{
    EXPECT_EQ(HLDebugStatGetName(0), "PDF processing state");
    EXPECT_EQ(HLDebugStatGetName(19), "Current image nr.");
    EXPECT_EQ(HLDebugStatGetName(42), "WaitSemaphore");
    EXPECT_EQ(HLDebugStatGetName(45), "PDFCombineImages");
    // 46 is the first number past the last named entry, 45. The writing calls come before the
    // reading ones, so the zeros and empty texts show that a write outside the table is ignored.
    for (int32_t outside : {46, -1, 1000, INT32_MIN}) {
        EXPECT_EQ(HLDebugStatGetName(outside), "");
        HLDebugStatSetValue(outside, 5);
        HLDebugStatAdd(outside, 5);
        HLDebugStatSetText(outside, "x");
        HLDebugStatStartTimer(outside);
        HLDebugStatStopTimer(outside);
        EXPECT_EQ(HLDebugStatGetValue(outside), 0);
        EXPECT_EQ(HLDebugStatGetMax(outside), 0);
        EXPECT_EQ(HLDebugStatGetText(outside), "");
        EXPECT_FALSE(HLDebugStatIsChanged(outside));
    }
}

TEST_F(HLDebugStatistics, ValuesKeepTheirMaximum)
{
    EXPECT_FALSE(HLDebugStatIsChanged(3));
    HLDebugStatSetValue(3, 10);
    HLDebugStatSetValue(3, 4);
    EXPECT_EQ(HLDebugStatGetValue(3), 4);
    EXPECT_EQ(HLDebugStatGetMax(3), 10);
    // A value may fall below zero: 4 - 10 gives -6, and the maximum stays at 10.
    HLDebugStatSubtract(3, 10);
    EXPECT_EQ(HLDebugStatGetValue(3), -6);
    EXPECT_EQ(HLDebugStatGetMax(3), 10);
    // -6 + 20 gives 14, which passes the old maximum of 10 and replaces it.
    HLDebugStatAdd(3, 20);
    EXPECT_EQ(HLDebugStatGetValue(3), 14);
    EXPECT_EQ(HLDebugStatGetMax(3), 14);
    EXPECT_TRUE(HLDebugStatIsChanged(3));
    HLDebugStatSetText(3, "state");
    EXPECT_EQ(HLDebugStatGetText(3), "state");

    HLDebugStatReset();
    EXPECT_EQ(HLDebugStatGetValue(3), 0);
    EXPECT_EQ(HLDebugStatGetMax(3), 0);
    EXPECT_EQ(HLDebugStatGetText(3), "");
    EXPECT_FALSE(HLDebugStatIsChanged(3));
}

TEST_F(HLDebugStatistics, SetterRestoresOnce)
{
    HLDebugStatSetValue(5, 7);
    HLDebugStatSetText(5, "before");
    {
        // The setter remembers 7 and "before" and puts them back when the block ends.
        HLDebugStatSetter setter(5, 99, "inside");
        EXPECT_EQ(HLDebugStatGetValue(5), 99);
        EXPECT_EQ(HLDebugStatGetText(5), "inside");
    }
    EXPECT_EQ(HLDebugStatGetValue(5), 7);
    EXPECT_EQ(HLDebugStatGetText(5), "before");
    // Restoring does not roll back the maximum, so the temporary 99 still shows here.
    EXPECT_GE(HLDebugStatGetMax(5), 99);

    HLDebugStatSetter setter(5, 1);
    setter.Restore();
    HLDebugStatSetValue(5, 50);
    // The setter had saved 7. If this second call restored again, the 50 written in between would
    // be lost.
    setter.Restore();
    EXPECT_EQ(HLDebugStatGetValue(5), 50) << "a restored setter must not restore again";
}

TEST_F(HLDebugStatistics, TimersAccumulateRuns)
{
    {
        HLDebugStatTimer timer(42);
        Sleep(50);
    }
    // When a run ends the start time goes back to 0, while the value counts finished runs and the
    // time adds up their milliseconds.
    EXPECT_EQ(HLDebugStatGetStart(42), 0);
    EXPECT_EQ(HLDebugStatGetValue(42), 1);
    EXPECT_GE(HLDebugStatGetTime(42), 45);
    EXPECT_LT(HLDebugStatGetTime(42), 1000);

    // A timer that never ran measures nothing when it ends.
    { HLDebugStatTimer idle(42, false); }
    EXPECT_EQ(HLDebugStatGetValue(42), 1);
    EXPECT_LT(HLDebugStatGetTime(42), 1000);
}

TEST_F(HLDebugStatistics, SemaphoreWaitsAreTimed)
{
    HLHandle semaphore = HLCreateSemaphore(0);
    // The semaphore starts at 0, so this wait has nothing to take and lasts its 30 ms. The next
    // one, with no time to wait, still counts as a run.
    HLWaitSemaphore(semaphore, 30);
    HLWaitSemaphore(semaphore, 0);
    EXPECT_EQ(HLDebugStatGetValue(42), 2);
    EXPECT_GE(HLDebugStatGetTime(42), 25);
    HLCloseSemaphore(semaphore);
}

TEST_F(HLDebugStatistics, CountersStayConsistentAcrossThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 20000; ++i)
                HLDebugStatAdd(20, 1);
        });
    for (auto& t : threads)
        t.join();
    // 4 threads times 20000 additions. A lost update would leave the sum below 80000, and since
    // the value only grows, the maximum must equal it.
    EXPECT_EQ(HLDebugStatGetValue(20), 80000);
    EXPECT_EQ(HLDebugStatGetMax(20), 80000);
}

TEST_F(HLDebugStatistics, TimerStackWritesOneLinePerTimer)
{
    CaptureDebugOutput capture;
    HLDebugSetChannelOn(kHLDebugChannelPixMap, false);
    { HLDebugTimerStack silent("PSD READ", kHLDebugChannelPixMap); }
    EXPECT_TRUE(capture.lines.empty());

    HLDebugSetChannelOn(kHLDebugChannelPixMap, true);
    {
        HLDebugTimerStack timers("PIXMAP CONVERT", kHLDebugChannelPixMap);
        Sleep(20);
    }
    ASSERT_EQ(capture.lines.size(), 1u);
    const std::string& line = capture.lines[0];
    const std::string head = "PIXMAP CONVERT: ", tail = " ms\n";
    // The head has 16 characters and the tail 4, so a longer line holds at least one character
    // between them. That keeps the substr calls in range and gives stoi something to parse.
    ASSERT_GT(line.size(), head.size() + tail.size()) << line;
    ASSERT_EQ(line.substr(0, head.size()), head) << line;
    ASSERT_EQ(line.substr(line.size() - tail.size()), tail) << line;
    std::string digits = line.substr(head.size(), line.size() - head.size() - tail.size());
    ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << line;
    int ms = std::stoi(digits);
    EXPECT_GE(ms, 18);
    EXPECT_LT(ms, 1000);

    capture.lines.clear();
    {
        HLDebugTimerStack timers;
        EXPECT_EQ(timers.GetDepth(), 0);
        timers.Push("A", kHLDebugChannelPixMap);
        timers.Push("B", kHLDebugChannelPixMap);
        timers.Pop();
        // Pop takes the timer pushed last, so B ended first and this ends A, written under the
        // name given here.
        timers.Pop("renamed");
        HLError e;
        try {
            // Popping an empty stack raises IndexError, and the stack stays usable: C is pushed
            // afterwards and left for the destructor.
            timers.Pop();
        } catch (const HLError& raised) {
            e = raised;
        }
        EXPECT_EQ(e.GetCode(), IndexError);
        timers.Push("C", kHLDebugChannelPixMap);
    }
    HLDebugSetChannelOn(kHLDebugChannelPixMap, false);
    ASSERT_EQ(capture.lines.size(), 3u);
    EXPECT_EQ(capture.lines[0].rfind("B: ", 0), 0u);
    EXPECT_EQ(capture.lines[1].rfind("renamed: ", 0), 0u);
    EXPECT_EQ(capture.lines[2].rfind("C: ", 0), 0u) << "the destructor pops what is left";
}
