// The spin lock on a lock word, which the core's own process-wide state needs as much as the
// system layer's threads do.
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
        // The yield flag asks for a sleep of 0 ms, which returns at once: waiters always spin.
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
