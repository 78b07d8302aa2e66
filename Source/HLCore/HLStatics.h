// Process-wide objects of the engine: built at load in one fixed order, destroyed in reverse at
// unload. Objects that must work before that are constant-initialised inside HLNoDestroy, so the
// C++ run time never destroys them behind the engine's back; the engine's shut-down does.
#pragma once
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
