/*
 * Feeds fractions to the progress reporters and checks what arrives at the far end: a C call back,
 * a parent or target HLProgress, a stream or standard output. Reports to the host pass through
 * RecordingCallBack into gCalls, while a Recorder stands in as parent or target elsewhere. gAnswer
 * travels the other way: zero lets the work go on, and the nonzero answers used here come back as
 * an HLError. Both globals are shared by the tests, so the fixture resets them before each one,
 * and a test clears gCalls again before a step whose reports it counts.
 */
#include "HLIO/HLProgress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLSystem/HLSystem.h"

namespace {

struct Call
{
    int32_t done;
    int32_t total;
    int32_t user;
};

std::vector<Call> gCalls;
// What the call back returns to its caller; a nonzero value asks for an abort.
int32_t gAnswer = 0;

extern "C" int32_t RecordingCallBack(int32_t done, int32_t total, int32_t user)
{
    // Stored before the answer goes back, so a report that ends in an abort is still counted.
    gCalls.push_back({done, total, user});
    return gAnswer;
}

// Remembers every report it receives.
class Recorder : public HLProgress
{
public:
    void SetProgress(double fraction) override { fractions.push_back(fraction); }
    void SetStatus(int32_t status) override { statuses.push_back(status); }
    std::vector<double> fractions;
    std::vector<int32_t> statuses;
};

// The globals outlive a single test: a gAnswer left over from an abort test would make the next
// test's first report throw.
class Progress : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gCalls.clear();
        gAnswer = 0;
    }
};

TEST_F(Progress, CallBackGetsPermilleTruncatedTowardZero)
{
    HLCallBackProgress progress(RecordingCallBack, 77);
    const struct
    {
        double fraction;
        int32_t done;
    } cases[] = {{0.9999, 999}, {1, 1000}, {-0.5, -500}, {0, 0}, {1.5, 1500}, {1e12, INT32_MAX}};
    for (const auto& c : cases) {
        gCalls.clear();
        progress.SetProgress(c.fraction);
        ASSERT_EQ(gCalls.size(), 1u) << c.fraction;
        EXPECT_EQ(gCalls[0].done, c.done) << c.fraction;
        EXPECT_EQ(gCalls[0].total, 1000);
        EXPECT_EQ(gCalls[0].user, 77);
        // GetProgress keeps the fraction exactly as given, without the truncation or the cap
        // applied to the reported number.
        EXPECT_EQ(progress.GetProgress(), c.fraction);
    }
}

TEST_F(Progress, CallBackAnswerIsRaisedWithItsCodeAndEveryReportReachesIt)
{
    HLCallBackProgress progress(RecordingCallBack, 0);
    progress.SetProgress(0.1);
    // The same fraction twice must reach the host twice, since each call is also its chance to
    // abort.
    progress.SetProgress(0.1);
    EXPECT_EQ(gCalls.size(), 2u);
    gAnswer = 18273645;
    try {
        progress.SetProgress(0.2);
        // Reached only if nothing was thrown; FAIL records the failure and leaves the test.
        FAIL() << "no abort";
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), 18273645);
        // The error carries a fixed line number and the short name "Progress" as its file, and
        // both are part of what is checked.
        EXPECT_EQ(e.GetLine(), 224);
        EXPECT_STREQ(e.GetFile(), "Progress");
        EXPECT_FALSE(e.HasDetail());
    }
    // Still usable after the abort.
    gAnswer = 0;
    EXPECT_NO_THROW(progress.SetProgress(0.3));
    // Without a call back nothing is reported, but the fraction is still remembered.
    HLCallBackProgress silent(nullptr, 0);
    EXPECT_NO_THROW(silent.SetProgress(0.5));
    EXPECT_EQ(silent.GetProgress(), 0.5);
}

TEST_F(Progress, SubProgressMapsIntoTheParentRangeAndNests)
{
    Recorder top;
    HLSubProgress sub(&top, 0.2, 0.6);
    sub.SetProgress(0.5);
    ASSERT_EQ(top.fractions.size(), 1u);
    // The range 0.2 to 0.6 is 0.4 wide, so half of it lands at 0.2 + 0.5 * 0.4 = 0.4. GetProgress
    // answers this mapped value and not the 0.5 passed in.
    EXPECT_DOUBLE_EQ(top.fractions[0], 0.4);
    EXPECT_DOUBLE_EQ(sub.GetProgress(), 0.4);

    Recorder root;
    HLSubProgress outer(&root, 0, 0.5);
    HLSubProgress inner(&outer, 0.5, 1.0);
    inner.SetProgress(0.5);
    ASSERT_EQ(root.fractions.size(), 1u);
    // Each level maps once: 0.5 in the inner range is 0.75 of the outer one, and 0.75 of 0 to 0.5
    // is 0.375 at the root.
    EXPECT_DOUBLE_EQ(root.fractions[0], 0.375);

    // A status has no range to map into and reaches the parent unchanged.
    sub.SetStatus(4);
    EXPECT_EQ(top.statuses, std::vector<int32_t>{4});
    HLSubProgress orphan(nullptr, 0, 1);
    EXPECT_NO_THROW(orphan.SetProgress(0.5));
    EXPECT_NO_THROW(orphan.SetStatus(1));
}

TEST_F(Progress, AbortOfTheHostPassesThroughNestedRanges)
{
    HLCallBackProgress host(RecordingCallBack, 5);
    HLSubProgress phase(&host, 0.5, 1.0);
    phase.SetProgress(0.5);
    ASSERT_EQ(gCalls.size(), 1u);
    // Halfway through 0.5 to 1.0 is 0.75, hence 750 permille at the host.
    EXPECT_EQ(gCalls[0].done, 750);
    gAnswer = 18273645;
    try {
        // The error starts in the host's call back and must leave through the sub-progress with
        // its code intact.
        phase.SetProgress(0.6);
        FAIL() << "no abort";
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), 18273645);
    }
}

TEST_F(Progress, NextRangeStartsAtTheClampedFraction)
{
    Recorder top;
    HLSubProgress sub(&top, 0, 0.5);
    sub.SetProgress(0.3);
    sub.NextRange(0.8);
    double start = -1, end = -1;
    sub.GetRange(&start, &end);
    // The new range starts at the fraction last passed in, 0.3, which already lies within 0 to
    // 0.5, and not at its mapped value of 0.15. The parent's last report is 0.3 too.
    EXPECT_DOUBLE_EQ(start, 0.3);
    EXPECT_DOUBLE_EQ(end, 0.8);
    EXPECT_DOUBLE_EQ(top.fractions.back(), 0.3);

    // A fraction beyond the range is clamped into it.
    HLSubProgress late(&top, 0.1, 0.2);
    late.SetProgress(0.9);
    late.NextRange(1);
    late.GetRange(&start, &end);
    // 0.9 lies above the range 0.1 to 0.2, so the next range starts at the old end, 0.2.
    EXPECT_DOUBLE_EQ(start, 0.2);
    late.SetRange(0.4, 0.7);
    // Either bound can be left out by passing null.
    late.GetRange(&start, nullptr);
    EXPECT_DOUBLE_EQ(start, 0.4);
}

TEST_F(Progress, WeightedStepsBecomeCumulativeRanges)
{
    HLSubProgress sub(nullptr, 0, 1);
    // -1 means that no steps are defined, which differs from a count of zero.
    EXPECT_EQ(sub.GetStepCount(), -1);
    sub.AddStep(1);
    sub.AddStep(1);
    sub.AddStep(2);
    EXPECT_EQ(sub.GetStepCount(), 3);
    // Turns the weights into bounds by dividing running sums by the total: 1, 1 and 2 add up to 4,
    // giving ends at 0.25, 0.5 and 1.
    sub.FinishSteps();
    const double bounds[][2] = {{0, 0.25}, {0.25, 0.5}, {0.5, 1}};
    for (int32_t i = 0; i < 3; ++i) {
        sub.SelectStep(i);
        double start, end;
        sub.GetRange(&start, &end);
        EXPECT_DOUBLE_EQ(start, bounds[i][0]) << i;
        EXPECT_DOUBLE_EQ(end, bounds[i][1]) << i;
    }
    // Stepping past the last step is no error: the range collapses to 1..1. SelectStep with an
    // index past the end raises IndexError instead.
    sub.NextStep();
    double start, end;
    sub.GetRange(&start, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 1);

    sub.SelectStep(0);
    sub.NextStep();
    sub.GetRange(&start, &end);
    EXPECT_DOUBLE_EQ(start, 0.25);
    EXPECT_DOUBLE_EQ(end, 0.5);

    try {
        sub.SelectStep(3);
        FAIL() << "no error";
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), IndexError);
        EXPECT_EQ(e.GetLine(), 348);
    }
    sub.ClearSteps();
    EXPECT_EQ(sub.GetStepCount(), -1);
    // A single weight stays as it is.
    sub.AddStep(5);
    sub.FinishSteps();
    sub.SelectStep(0);
    sub.GetRange(&start, &end);
    // With one step the weight has no effect on the range: 5 still ends at 1.
    EXPECT_DOUBLE_EQ(end, 1);
}

TEST_F(Progress, TimedProgressNeverMovesBackwardsAndEndsAtTheTarget)
{
    HLCallBackProgress quick(RecordingCallBack, 0);
    quick.SetProgressTimed(0.5, 10);
    // Ten ticks are short enough that only the target itself is reported.
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].done, 500);

    gCalls.clear();
    quick.SetProgress(0.7);
    // Drops the report of 0.7, so that an empty list proves the timed call itself sent nothing
    // when its target lay behind.
    gCalls.clear();
    quick.SetProgressTimed(0.5, 10);
    EXPECT_TRUE(gCalls.empty());

    gCalls.clear();
    HLCallBackProgress slow(RecordingCallBack, 0);
    uint32_t t0 = HLClock();
    slow.SetProgressTimed(1, 160);
    // The call blocks for about the time asked; the bound is 150 and not 160 to leave room for the
    // clock.
    EXPECT_GE(HLElapsedTicks(t0, 0), 150u);
    ASSERT_GE(gCalls.size(), 3u);
    for (size_t i = 1; i < gCalls.size(); ++i)
        EXPECT_GE(gCalls[i].done, gCalls[i - 1].done);
    EXPECT_EQ(gCalls.back().done, 1000);

    // An abort ends the animation at once.
    gCalls.clear();
    gAnswer = 56;
    HLCallBackProgress aborted(RecordingCallBack, 0);
    EXPECT_THROW(aborted.SetProgressTimed(1, 5000), HLError);
    EXPECT_EQ(gCalls.size(), 1u);
}

TEST_F(Progress, StreamProgressHoldsBackSmallSteps)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    HLStreamProgress progress(buffer.GetPtr());
    progress.SetProgress(0.10);
    progress.SetProgress(0.12);
    progress.SetProgress(0.25);
    progress.SetProgress(0.24);  // backwards always writes
    progress.SetProgress(1.0);
    progress.SetProgress(1.0);
    // 12% is held back as too close to the 10% written before, while 25% is far enough. The second
    // 100% adds nothing new and is not written again.
    EXPECT_EQ(buffer->GetString(), "10%.25%.24%.100%.");

    HLStreamProgress nowhere(nullptr);
    EXPECT_NO_THROW(nowhere.SetProgress(0.5));
}

TEST_F(Progress, FilterProgressHoldsWhatItIsToldTo)
{
    Recorder target;
    HLFilterProgress filter(&target);
    filter.SetProgress(0.3);
    filter.SetStatus(2);
    filter.SetHoldProgress(true);
    filter.SetHoldStatus(true);
    filter.SetProgress(0.4);
    filter.SetStatus(3);
    filter.SetReportMinusOne(true);
    filter.SetProgress(0.5);
    filter.SetStatus(4);
    // Neither 0.4 nor 0.5 gets through while progress is held; the target sees -1 in their place.
    // Held statuses 3 and 4 vanish without a substitute.
    EXPECT_EQ(target.fractions, (std::vector<double>{0.3, -1, -1}));
    EXPECT_EQ(target.statuses, std::vector<int32_t>{2});
    EXPECT_EQ(filter.GetTarget(), &target);
    HLFilterProgress empty(nullptr);
    EXPECT_NO_THROW(empty.SetProgress(1));
    EXPECT_NO_THROW(empty.SetStatus(1));
}

// Raises something other than an engine error.
class Throwing : public HLProgress
{
public:
    void SetProgress(double) override { throw 5; }
};

TEST_F(Progress, ReportProgressTurnsFailuresIntoCodes)
{
    Recorder recorder;
    // A total of zero is answered with success before any division, and no report is made.
    EXPECT_EQ(HLReportProgress(5, 0, &recorder), 0);
    EXPECT_TRUE(recorder.fractions.empty());
    EXPECT_EQ(HLReportProgress(5, 10, nullptr), 0);
    EXPECT_EQ(HLReportProgress(5, 10, &recorder), 0);
    EXPECT_EQ(recorder.fractions, std::vector<double>{0.5});

    HLCallBackProgress host(RecordingCallBack, 0);
    gAnswer = 18273645;
    EXPECT_EQ(HLReportProgress(1, 2, &host), 18273645);
    Throwing throwing;
    // An exception that is not an HLError becomes the code 1; the thrown 5 is not passed on.
    EXPECT_EQ(HLReportProgress(1, 2, &throwing), 1);
}

TEST_F(Progress, ConsoleProgressRefusesFormatsThatDoNotTakeOneDouble)
{
    // The format goes to a printf-style call with a single double, so exactly one matching
    // conversion is allowed. "%*f" would also take an int, "%Lf" a long double and "%n" a pointer,
    // while "%%" takes nothing and does not count.
    const struct
    {
        const char* format;
        bool valid;
    } cases[] = {
        {"%.0f%%\n", true},   {"%5.1f percent\n", true}, {"%g", true},      {"%lf", true},
        {"%d%%", false},      {"%s", false},             {"%f %f", false},  {"no number", false},
        {"%*f", false},       {"%Lf", false},            {"%n%f", false},   {"%", false},
        {"100%% %e", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HLConsoleProgress::IsValidFormat(c.format), c.valid) << c.format;
        HLConsoleProgress progress(c.format);
        // A refused format is replaced by the default, so the reporter still prints.
        EXPECT_STREQ(progress.GetFormat().GetCString(), c.valid ? c.format : "%.0f%%\n") << c.format;
    }
    EXPECT_FALSE(HLConsoleProgress::IsValidFormat(nullptr));

    testing::internal::CaptureStdout();
    HLConsoleProgress bad("%s");
    bad.SetProgress(0.5);
    HLConsoleProgress good("[%.1f]");
    good.SetProgress(0.25);
    // The fraction is printed as a percentage: 0.5 becomes 50 in the default format and 0.25
    // becomes 25.0.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "50%\n[25.0]");
    EXPECT_EQ(good.GetProgress(), 0.25);
}

}  // namespace
