// A registry of counted engine objects kept under a name and a group text, found again by name,
// by name and class, or by object. Entries keep the order in which they were added; every
// search runs from the last entry to the first, so it finds the match nearest the end.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"

struct HLObjectMgrEntry
{
    // Holds one reference.
    HLObject* object = nullptr;
    HLString name;
    HLString group;
};

// No lock: used from one thread at a time. Objects handed out are borrowed. The filters of Find,
// Remove, IndexOf and CountMatching match everything when empty (texts) or null (object).
class HLObjectMgr
{
public:
    static constexpr const char* kSource = "Source/HLTools/HLObjectMgr";

    // The first registry constructed becomes the process-wide one.
    HLObjectMgr();
    HLObjectMgr(const HLObjectMgr&) = delete;
    HLObjectMgr& operator=(const HLObjectMgr&) = delete;

    // Stores the object under the name and group, taking a reference unless adopt hands the
    // caller's over. An entry of exactly that name and group gets the new object (its old one is
    // released) and keeps its place. An empty name becomes "<decimal address>_<class name>";
    // a null object is ignored.
    virtual void Add(const HLString& name, const HLString& group, HLObject* object, bool adopt);
    // The last object of exactly that name that answers the class-name cast (any object when the
    // class name is null or empty); null when none does.
    virtual HLObject* Get(const HLString& name, const char* className) const;
    virtual HLObject* Find(const HLString& name, const HLString& group, const HLObject* object) const;
    // Removes every entry of the object under any name and group; null empties the registry.
    virtual void RemoveObject(HLObject* object);
    // Releases and removes every matching entry.
    virtual void Remove(const HLString& name, const HLString& group, const HLObject* object);
    // The index of the last matching entry, or -1.
    virtual int32_t IndexOf(const HLString& name, const HLString& group, const HLObject* object) const;
    // IndexError outside the entries.
    virtual HLObject* GetAt(int32_t index, HLString& name, HLString& group) const;
    virtual int32_t GetCount() const;
    virtual int32_t CountMatching(const HLString& name, const HLString& group, const HLObject* object) const;
    // Clears the process-wide pointer when it points here; the entries' references are left as
    // they are (Remove and RemoveObject release them).
    virtual ~HLObjectMgr();

private:
    static bool Matches(const HLObjectMgrEntry& entry, const HLString& name, const HLString& group,
                        const HLObject* object);

    HLArray<HLObjectMgrEntry> entries_;
};

// The process-wide registry, created on first use.
HLObjectMgr* HLGetObjectMgr();
// Deletes the process-wide registry, when there is one.
void HLDeleteObjectMgr();
