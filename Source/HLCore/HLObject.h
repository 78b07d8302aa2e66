// The root of the engine's class tree: a class-name cast for every engine object, and the
// intrusive reference count and optional name of every shared engine object.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"

// True when the two texts are equal byte for byte (both null counts as equal).
bool HLClassNameEquals(const char* a, const char* b);

class HLCastBase
{
public:
    virtual HLCastBase* DynamicCast(const char* className);
    virtual const char* GetClassName() const;
    virtual ~HLCastBase() = default;
};

// Declares DynamicCast and GetClassName of a class D derived from B: D answers for its own name
// and passes every other name up to B.
#define HL_DECLARE_CLASS(D, B)                                                                    \
    HLCastBase* DynamicCast(const char* className) override                                       \
    {                                                                                             \
        return HLClassNameEquals(className, #D) ? static_cast<HLCastBase*>(this)                  \
                                                : B::DynamicCast(className);                      \
    }                                                                                             \
    const char* GetClassName() const override { return #D; }

class HLObject : public HLCastBase
{
public:
    HLObject() = default;
    HLObject(const HLObject& other);
    HLObject& operator=(const HLObject& other);

    HL_DECLARE_CLASS(HLObject, HLCastBase)
    ~HLObject() override;

    virtual int32_t GetRefCount() const;
    virtual int32_t AddRef();
    virtual int32_t Release();
    virtual const HLString& SetName(const HLString& name);
    virtual HLString GetName() const;

private:
    int32_t refCount_ = 1;
    HLString name_;
};
