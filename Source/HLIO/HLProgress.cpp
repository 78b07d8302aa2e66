#include "HLIO/HLProgress.h"

#include <cstdio>
#include <cstring>

#include "HLCore/HLError.h"
#include "HLIO/HLStream.h"
#include "HLCore/HLClamp.h"
#include "HLSystem/HLSystem.h"
#include "HLSystem/Platform/HLPlatform.h"

namespace {

constexpr const char* kHLProgressSource = "Source/HLTools/HLProgress";

// x truncated toward zero; values beyond the 32-bit range saturate instead of overflowing.
int32_t TruncateToInt32(double x)
{
    if (!(x > -2147483648.0))
        return x != x ? 0 : INT32_MIN;
    if (x >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(x);
}

}  // namespace

void HLProgress::SetStatus(int32_t)
{
}

// ---- HLProgressEx -----------------------------------------------------------------------------

void HLProgressEx::SetProgress(double fraction)
{
    fraction_ = fraction;
}

double HLProgressEx::GetProgress() const
{
    return fraction_;
}

void HLProgressEx::SetProgressTimed(double target, int32_t milliseconds)
{
    if (!(fraction_ < target))
        return;
    if (milliseconds < 50) {
        SetProgress(target);
        return;
    }
    uint32_t t0 = HLClock();
    double from = fraction_;
    do {
        HLSleep(50);
        double d = HLClamp(static_cast<double>(HLElapsedTicks(t0, 0)) / milliseconds, 0.0, 1.0);
        SetProgress(from * (1 - d) + target * d);
    } while (HLElapsedTicks(t0, 0) < static_cast<uint32_t>(milliseconds));
    SetProgress(target);
}

// ---- HLCallBackProgress -----------------------------------------------------------------------

HLCallBackProgress::HLCallBackProgress(HLProgressCallBack callBack, int32_t user)
    : callBack_(callBack), user_(user)
{
}

void HLCallBackProgress::SetProgress(double fraction)
{
    fraction_ = fraction;
    if (!callBack_)
        return;
    int32_t answer = callBack_(TruncateToInt32(fraction * 1000), 1000, user_);
    if (answer != 0)
        HLRaise(answer, nullptr, kHLProgressSource, 224);
}

// ---- HLSubProgress ----------------------------------------------------------------------------

HLSubProgress::HLSubProgress(HLProgress* parent, double start, double end)
    : parent_(parent), start_(start), end_(end)
{
    steps_.SetGrowthStep(10000);
}

void HLSubProgress::SetProgress(double fraction)
{
    fraction_ = fraction;
    if (parent_)
        parent_->SetProgress(GetProgress());
}

void HLSubProgress::SetStatus(int32_t status)
{
    if (parent_)
        parent_->SetStatus(status);
}

double HLSubProgress::GetProgress() const
{
    return start_ + (end_ - start_) * fraction_;
}

void HLSubProgress::SetRange(double start, double end)
{
    start_ = start;
    end_ = end;
}

void HLSubProgress::GetRange(double* start, double* end) const
{
    if (start)
        *start = start_;
    if (end)
        *end = end_;
}

void HLSubProgress::NextRange(double end)
{
    start_ = HLClamp(fraction_, start_, end_);
    end_ = end;
    SetProgress(0);
}

void HLSubProgress::ClearSteps()
{
    steps_.RemoveAll();
}

void HLSubProgress::AddStep(double weight)
{
    // The first weight comes with the leading 0. Phases are few, so the list is rebuilt.
    int32_t n = steps_.GetCount();
    int32_t index = n == 0 ? 1 : n;
    HLArray<double> steps(index + 1);
    double* out = steps.GetData();
    const double* in = steps_.GetConstData();
    for (int32_t i = 0; i < n; ++i)
        out[i] = in[i];
    out[0] = n == 0 ? 0 : out[0];
    out[index] = weight;
    steps.SetGrowthStep(10000);
    steps_ = steps;
}

void HLSubProgress::FinishSteps()
{
    int32_t n = steps_.GetCount();
    if (n <= 1)
        return;
    for (int32_t i = 1; i < n; ++i)
        steps_[i] += steps_[i - 1];
    double total = steps_[n - 1];
    for (int32_t i = 0; i < n; ++i)
        steps_[i] /= total;
}

void HLSubProgress::SelectStep(int32_t index)
{
    step_ = index;
    double start = steps_.ElementAt(index);
    double end = steps_.ElementAt(index + 1);
    SetRange(start, end);
}

void HLSubProgress::NextStep()
{
    ++step_;
    if (step_ >= steps_.GetCount() - 1)
        SetRange(1, 1);
    else
        SetRange(steps_.ElementAt(step_), steps_.ElementAt(step_ + 1));
}

int32_t HLSubProgress::GetStepCount() const
{
    return steps_.GetCount() - 1;
}

// ---- HLConsoleProgress ------------------------------------------------------------------------

bool HLConsoleProgress::IsValidFormat(const char* format)
{
    if (!format)
        return false;
    int32_t conversions = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p && std::strchr("-+ #0", *p))
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        if (*p == 'l')
            ++p;
        if (!*p || !std::strchr("fFeEgGaA", *p))
            return false;
        ++conversions;
    }
    return conversions == 1;
}

HLConsoleProgress::HLConsoleProgress(const HLString& format)
    : format_(IsValidFormat(format.GetCString()) ? format : HLString(kDefaultFormat))
{
}

void HLConsoleProgress::SetProgress(double fraction)
{
    fraction_ = fraction;
    HLString text;
    text.Format(format_.GetCString(), fraction * 100);
    std::fwrite(text.GetCString(), 1, static_cast<size_t>(text.GetLength()), stdout);
    std::fflush(stdout);
}

// ---- HLStreamProgress -------------------------------------------------------------------------

HLStreamProgress::HLStreamProgress(HLStream* stream) : stream_(stream)
{
}

void HLStreamProgress::SetProgress(double fraction)
{
    int32_t p = TruncateToInt32(fraction * 100);
    int32_t last = lastPercent_;
    uint32_t e = HLElapsedTicks(lastTime_, 0);
    bool write = p < last || static_cast<int64_t>(p) >= static_cast<int64_t>(last) + 10 ||
                 (p >= 100 && p != last) || (p > last && e > 1000) || e > 5000;
    if (!write)
        return;
    if (stream_) {
        char text[32];
        int n = HLPlatform::Format(text, sizeof text, "%d%%.", p);
        stream_->Write(text, static_cast<uint32_t>(n), nullptr);
    }
    lastPercent_ = p;
    lastTime_ = HLClock();
}

// ---- HLFilterProgress -------------------------------------------------------------------------

HLFilterProgress::HLFilterProgress(HLProgress* target) : target_(target)
{
}

void HLFilterProgress::SetProgress(double fraction)
{
    if (!target_)
        return;
    if (holdProgress_) {
        if (reportMinusOne_)
            target_->SetProgress(-1);
    } else {
        target_->SetProgress(fraction);
    }
}

void HLFilterProgress::SetStatus(int32_t status)
{
    if (!target_)
        return;
    if (!holdStatus_)
        target_->SetStatus(status);
    else if (reportMinusOne_)
        target_->SetProgress(-1);
}

// ---- HLReportProgress -------------------------------------------------------------------------

int32_t HLReportProgress(int64_t position, int64_t total, HLProgress* progress)
{
    if (!progress || total <= 0)
        return 0;
    try {
        progress->SetProgress(static_cast<double>(position) / static_cast<double>(total));
    } catch (const HLError& error) {
        return error.GetCode();
    } catch (...) {
        return 1;
    }
    return 0;
}
