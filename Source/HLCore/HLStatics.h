// Process-wide objects of the engine: built at load in one fixed order, destroyed in reverse at
// unload. Objects that must work before that are constant-initialised inside HLNoDestroy, so the
// C++ run time never destroys them behind the engine's back; the engine's shut-down does.
#pragma once
#include <cstdint>
#include <new>
#include <utility>

template <typename T>
union HLNoDestroy
{
    template <typename... Args>
    constexpr explicit HLNoDestroy(Args&&... args) : value(std::forward<Args>(args)...) {}
    ~HLNoDestroy() {}
    T* operator->() { return &value; }
    T& operator*() { return value; }
    T value;
};

// Registers the destruction of an object created on first use; registered destructions run at
// unload in reverse order, before the load-time objects are destroyed.
void HLRegisterDestruction(void (*destroy)(void*), void* object);

// True between the end of the engine's load-time construction and the start of its shut-down.
bool HLEngineStaticsAlive();

// One row of the load-time table, known by its number: rows are built in the order of their
// numbers at load and destroyed in the reverse order at unload.
struct HLStaticsRow
{
    int32_t number;
    void (*build)();
    void (*destroy)();
};

// What one area hands to the table: its rows, and a function (or null) that connects the area's
// services to the areas below it; every area is connected at load before the first row is built.
struct HLStaticsArea
{
    const HLStaticsRow* rows;
    int32_t rowCount;
    void (*connect)();
};

// The areas that hand rows to the table. The core only keeps the table: the top of the engine,
// which alone knows every area, defines this list.
const HLStaticsArea* const* HLEngineStaticsAreas(int32_t& count);

// The core's own rows.
extern const HLStaticsArea kHLCoreStatics;
