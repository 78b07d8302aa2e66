/*
 * Casts engine objects by class name and keeps a reference count and a name in each shared one. A
 * new object starts with one reference, and the Release that brings the count to 0 deletes it.
 */
#include "HLCore/HLObject.h"

#include <cstring>

#include "HLCore/HLByteOrder.h"

bool HLClassNameEquals(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

HLCastBase* HLCastBase::DynamicCast(const char* className)
{
    return HLClassNameEquals(className, "HLCastBase") ? this : nullptr;
}

const char* HLCastBase::GetClassName() const
{
    return "HLCastBase";
}

// The copy takes the name but starts with a single reference of its own, since the holders of the
// source do not hold the copy.
HLObject::HLObject(const HLObject& other) : HLCastBase(other), refCount_(1), name_(other.name_)
{
}

HLObject& HLObject::operator=(const HLObject& other)
{
    // The count stays as it is: it tells who holds this object, not what the object contains.
    name_ = other.name_;
    return *this;
}

HLObject::~HLObject()
{
    refCount_ = 0;
}

int32_t HLObject::GetRefCount() const
{
    return __atomic_load_n(&refCount_, __ATOMIC_SEQ_CST);
}

int32_t HLObject::AddRef()
{
    return HLAtomicIncrement(&refCount_);
}

int32_t HLObject::Release()
{
    int32_t count = HLAtomicDecrement(&refCount_);
    if (count == 0)
        delete this;
    return count;
}

const HLString& HLObject::SetName(const HLString& name)
{
    name_ = name;
    return name_;
}

HLString HLObject::GetName() const
{
    return name_;
}
