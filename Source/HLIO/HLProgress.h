// Progress reporting of long operations. The host sees the progress through a callback that can
// stop the calculation by answering a non-zero code; inside the engine, operations hand parts of
// their range to their phases. Progress objects are plain objects, usually on the caller's stack,
// passed as pointers that may be null and are never owned by the receiver.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLCore/HLArray.h"

class HLStream;

// The host's callback: (done, total, user value); 0 continues, anything else stops.
extern "C" typedef int32_t (*HLProgressCallBack)(int32_t done, int32_t total, int32_t user);

class HLProgress
{
public:
    virtual ~HLProgress() = default;
    virtual void SetProgress(double fraction) = 0;
    virtual void SetStatus(int32_t status);
};

// A progress that remembers the last fraction set.
class HLProgressEx : public HLProgress
{
public:
    void SetProgress(double fraction) override;
    // Moves the progress forward to target over the given time, reporting every 50 ms; never
    // moves backwards.
    virtual void SetProgressTimed(double target, int32_t milliseconds);
    virtual double GetProgress() const;

protected:
    double fraction_ = 0;
};

// Reports every fraction to the host as permille; a non-zero answer is raised as HLError with
// that code, which is how the host's abort reaches the exported function's result.
class HLCallBackProgress : public HLProgressEx
{
public:
    HLCallBackProgress(HLProgressCallBack callBack, int32_t user);
    void SetProgress(double fraction) override;

private:
    HLProgressCallBack callBack_;
    int32_t user_;
};

// Maps its fraction into the range start .. end of a parent.
class HLSubProgress : public HLProgressEx
{
public:
    HLSubProgress(HLProgress* parent, double start, double end);

    void SetProgress(double fraction) override;
    void SetStatus(int32_t status) override;
    double GetProgress() const override;

    virtual void SetRange(double start, double end);
    virtual void GetRange(double* start, double* end) const;
    // The next phase begins where this one got to and ends at end.
    virtual void NextRange(double end);
    virtual void ClearSteps();
    virtual void AddStep(double weight);
    // Turns the weights into cumulative range bounds 0 .. 1.
    virtual void FinishSteps();
    virtual void SelectStep(int32_t index);
    virtual void NextStep();
    virtual int32_t GetStepCount() const;

private:
    HLProgress* parent_;
    double start_;
    double end_;
    HLArray<double> steps_;
    int32_t step_ = 0;
};

// Prints each report to the standard output with a format taking one double, the percentage.
class HLConsoleProgress : public HLProgressEx
{
public:
    // A format that is not exactly one floating conversion (besides "%%") is replaced by the
    // default, so a wrong format cannot read arguments that were never passed.
    explicit HLConsoleProgress(const HLString& format);
    void SetProgress(double fraction) override;
    const HLString& GetFormat() const { return format_; }

    static constexpr const char* kDefaultFormat = "%.0f%%\n";
    static bool IsValidFormat(const char* format);

private:
    HLString format_;
};

// Writes "<percent>%." to a stream, at most every 10 points, or 1 point after a second, or a
// repeat after five seconds.
class HLStreamProgress : public HLProgress
{
public:
    explicit HLStreamProgress(HLStream* stream);
    void SetProgress(double fraction) override;

private:
    HLStream* stream_;
    uint32_t lastTime_ = 0;
    int32_t lastPercent_ = 0;
};

// Passes reports on to a target, optionally holding back progress or status.
class HLFilterProgress : public HLProgress
{
public:
    explicit HLFilterProgress(HLProgress* target);
    void SetProgress(double fraction) override;
    void SetStatus(int32_t status) override;

    void SetHoldProgress(bool hold) { holdProgress_ = hold; }
    void SetHoldStatus(bool hold) { holdStatus_ = hold; }
    void SetReportMinusOne(bool report) { reportMinusOne_ = report; }
    HLProgress* GetTarget() const { return target_; }

private:
    HLProgress* target_;
    bool holdProgress_ = false;
    bool holdStatus_ = false;
    bool reportMinusOne_ = false;
};

// Reports position / total for code that must not raise: returns the code of a raised HLError,
// 1 for any other exception, 0 otherwise (also when there is nothing to report).
int32_t HLReportProgress(int64_t position, int64_t total, HLProgress* progress);
