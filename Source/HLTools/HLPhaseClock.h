// The wall and processor time of the named phases of a long job, for finding where its time goes
// (bench/PrinterProfile_bench reads them). Only when the variable HL_PHASE_TIMES names a file:
// each phase then appends a line "name<TAB>wall seconds<TAB>processor seconds" to it as it ends;
// otherwise a clock costs one look-up of the variable.
#pragma once
#include <chrono>
#include <ctime>

class HLPhaseClock
{
public:
    // The name must outlive the clock (a literal as a rule).
    explicit HLPhaseClock(const char* name);
    ~HLPhaseClock();
    HLPhaseClock(const HLPhaseClock&) = delete;
    HLPhaseClock& operator=(const HLPhaseClock&) = delete;

    // Ends the running phase and starts the next one.
    void Next(const char* name);
    // Ends the running phase; the clock stands until Next.
    void Stop();

private:
    const char* name_ = nullptr;
    std::chrono::steady_clock::time_point wall_;
    std::clock_t cpu_ = 0;
};
