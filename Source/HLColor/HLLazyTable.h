// A process-wide table of the colour code: built on its first use under a spin lock of its own
// and destroyed with the engine's other registered objects at unload, so that the vectors and
// matrices it holds go back to their pools while those still exist.
#pragma once
#include <cstdint>

#include "HLCore/HLStatics.h"
#include "HLTools/HLThreads.h"

template <typename T>
class HLLazyTable
{
public:
    constexpr HLLazyTable() = default;
    HLLazyTable(const HLLazyTable&) = delete;
    HLLazyTable& operator=(const HLLazyTable&) = delete;

    // The table, built by build() when it does not exist yet. A builder may use other lazy
    // tables: each is built under its own lock.
    template <typename Build>
    const T& Get(Build build)
    {
        T* table = __atomic_load_n(&table_, __ATOMIC_ACQUIRE);
        if (table)
            return *table;
        HLSpinLock lock(&lock_);
        table = table_;
        if (!table) {
            table = new T(build());
            try {
                HLRegisterDestruction(&Destroy, this);
            } catch (...) {
                delete table;
                throw;
            }
            __atomic_store_n(&table_, table, __ATOMIC_RELEASE);
        }
        return *table;
    }

private:
    static void Destroy(void* self)
    {
        auto* owner = static_cast<HLLazyTable*>(self);
        delete owner->table_;
        owner->table_ = nullptr;
    }

    int32_t lock_ = 0;
    T* table_ = nullptr;
};
