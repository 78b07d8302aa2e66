/*
 * Keeps at most one phase running: name_ is non-null exactly while one runs, so Next can call Stop
 * first in any state and the destructor ends whatever is left. The start times have meaning only
 * during that span.
 */
#include "HLTools/HLPhaseClock.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace HLPhaseClockLocal {

std::mutex fileMutex;

const char* FileName()
{
    const char* name = std::getenv("HL_PHASE_TIMES");
    // A variable set to an empty text counts as unset.
    return name && *name ? name : nullptr;
}

}  // namespace HLPhaseClockLocal

HLPhaseClock::HLPhaseClock(const char* name)
{
    Next(name);
}

HLPhaseClock::~HLPhaseClock()
{
    Stop();
}

void HLPhaseClock::Next(const char* name)
{
    Stop();
    if (!HLPhaseClockLocal::FileName())
        return;
    name_ = name;
    wall_ = std::chrono::steady_clock::now();
    cpu_ = std::clock();
}

void HLPhaseClock::Stop()
{
    if (!name_)
        return;
    // Both clocks are read before the lock and the file access, so waiting for another thread's
    // line is not charged to the phase.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count();
    const double cpu = static_cast<double>(std::clock() - cpu_) / CLOCKS_PER_SEC;
    const char* name = name_;
    name_ = nullptr;
    const char* file = HLPhaseClockLocal::FileName();
    if (!file)
        return;
    std::lock_guard<std::mutex> guard(HLPhaseClockLocal::fileMutex);
    if (std::FILE* out = std::fopen(file, "a")) {
        std::fprintf(out, "%s\t%.6f\t%.6f\n", name, wall, cpu);
        std::fclose(out);
    }
}
