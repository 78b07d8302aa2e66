// The holder of one counted reference to an engine object.
#pragma once
#include "HLCore/HLDebugHooks.h"
#include "HLCore/HLError.h"
#include "HLCore/HLObject.h"

// Keeps one counted reference for as long as it holds an object and gives it back when the holder
// is reset, reassigned or destroyed. Set and the copying members take a reference, Release drops
// it, and a move hands it over without touching the count. GetPtr and IsValid accept an empty
// holder, while Get and the two operators raise PtrInvalid on one.
template <typename T>
class HLObjectPtr
{
public:
    static constexpr const char* kSource = "Source/HLCore/HLTemplates";

    constexpr HLObjectPtr() = default;
    // Takes a reference to the object; with adopt, takes over the caller's reference instead.
    explicit HLObjectPtr(T* object, bool adopt = false) { Set(object, adopt); }
    HLObjectPtr(const HLObjectPtr& other) { Set(other.object_, false); }
    HLObjectPtr(HLObjectPtr&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    HLObjectPtr& operator=(const HLObjectPtr& other)
    {
        Set(other.object_, false);
        return *this;
    }
    HLObjectPtr& operator=(HLObjectPtr&& other)
    {
        if (this != &other) {
            T* object = other.object_;
            other.object_ = nullptr;
            // The new pointer is already taken out of other, because dropping the old object may
            // destroy other along with it.
            Release();
            object_ = object;
        }
        return *this;
    }
    // A destructor must not throw: an over-released object is reported, not released again.
    ~HLObjectPtr()
    {
        if (object_ && object_->GetRefCount() < 1) {
            HLCoreDebugWrite(kHLDebugChannelError, "HLObjectPtr: held object already released");
            object_ = nullptr;
            return;
        }
        Release();
    }

    void Set(T* object, bool adopt = false)
    {
        // Referencing the new object before dropping the old one lets the held object be set
        // again: its count goes from 1 to 2 and back, never to 0.
        if (object)
            object->AddRef();
        Release();
        object_ = object;
        if (adopt && object)
            object->Release();
    }

    void Release()
    {
        if (!object_)
            return;
        if (object_->GetRefCount() <= 0)
            HLRaise(PtrInvalid, nullptr, kSource, 270);
        T* object = object_;
        // The holder is emptied first, so code run by the object's destruction finds nothing here
        // to release a second time.
        object_ = nullptr;
        object->Release();
    }

    T* GetPtr() const { return object_; }
    bool IsValid() const { return object_ != nullptr; }
    T* Get() const
    {
        if (!object_)
            HLRaise(PtrInvalid, nullptr, kSource, 304);
        return object_;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

private:
    T* object_ = nullptr;
};
