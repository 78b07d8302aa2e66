// Locks of the engine's process-wide state.
#pragma once
#include <cstdint>
#include "HLCore/HLByteOrder.h"

// Scope guard on a 32-bit lock word: not re-entrant, spins without yielding the processor.
// Meant for very short critical sections; there is no owner, fairness or time-out.
class HLSpinLock
{
public:
    explicit HLSpinLock(int32_t* lockWord, bool yield = false) : word_(lockWord), yield_(yield)
    {
        if (!word_)
            return;
        while (HLAtomicIncrement(word_) != 1)
            HLAtomicDecrement(word_);
    }
    ~HLSpinLock()
    {
        if (word_)
            HLAtomicDecrement(word_);
    }
    HLSpinLock(const HLSpinLock&) = delete;
    HLSpinLock& operator=(const HLSpinLock&) = delete;

private:
    int32_t* word_;
    bool yield_;
};
