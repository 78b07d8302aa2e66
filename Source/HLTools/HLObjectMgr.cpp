/*
 * Keeps a list of reference-counted objects in which Add either replaces the entry of the same
 * name and group or appends a new one. Find, IndexOf, Remove and CountMatching share one filter
 * test, while Add and Get compare names exactly. The constructor and destructor maintain the
 * process-wide pointer that the two free functions at the end create and delete through.
 */
#include "HLTools/HLObjectMgr.h"

#include <cinttypes>

#include "HLCore/HLError.h"

namespace HLObjectMgrLocal {

HLObjectMgr* gProcessObjectMgr = nullptr;

}  // namespace HLObjectMgrLocal

HLObjectMgr::HLObjectMgr()
{
    if (!HLObjectMgrLocal::gProcessObjectMgr)
        HLObjectMgrLocal::gProcessObjectMgr = this;
}

HLObjectMgr::~HLObjectMgr()
{
    if (HLObjectMgrLocal::gProcessObjectMgr == this)
        HLObjectMgrLocal::gProcessObjectMgr = nullptr;
}

bool HLObjectMgr::Matches(const HLObjectMgrEntry& entry, const HLString& name, const HLString& group,
                          const HLObject* object)
{
    // An empty group means any group here, so these filters cannot pick out just the entries
    // stored with an empty group.
    return (name.IsEmpty() || entry.name == name) && (group.IsEmpty() || entry.group == group) &&
           (!object || entry.object == object);
}

void HLObjectMgr::Add(const HLString& name, const HLString& group, HLObject* object, bool adopt)
{
    if (!object)
        return;
    HLString key = name;
    if (key.IsEmpty())
        key.Format("%" PRIuPTR "_%s", reinterpret_cast<uintptr_t>(object), object->GetClassName());
    // IndexOf would not do for this search: its empty group accepts any group, whereas here an
    // empty group equals only an empty one.
    int32_t index = entries_.GetCount() - 1;
    while (index >= 0 && !(entries_[index].name == key && entries_[index].group == group))
        --index;
    // Taken before the old reference is released: adding again an object whose single reference is
    // the entry's goes 1, 2, 1 and never reaches 0.
    if (!adopt)
        object->AddRef();
    if (index < 0) {
        HLObjectMgrEntry entry;
        entry.object = object;
        entry.name = key;
        entry.group = group;
        entries_.Add(entry);
        return;
    }
    HLObjectMgrEntry& entry = entries_[index];
    HLObject* old = entry.object;
    entry.object = object;
    entry.name = key;
    entry.group = group;
    if (old)
        old->Release();
}

HLObject* HLObjectMgr::Get(const HLString& name, const char* className) const
{
    for (int32_t i = entries_.GetCount() - 1; i >= 0; --i) {
        const HLObjectMgrEntry& entry = entries_[i];
        // Add never stores an empty name, so an empty name finds nothing here.
        if (!(entry.name == name) || !entry.object)
            continue;
        if (!className || !*className || entry.object->DynamicCast(className))
            return entry.object;
    }
    return nullptr;
}

HLObject* HLObjectMgr::Find(const HLString& name, const HLString& group, const HLObject* object) const
{
    const int32_t index = IndexOf(name, group, object);
    return index < 0 ? nullptr : entries_[index].object;
}

void HLObjectMgr::RemoveObject(HLObject* object)
{
    Remove(HLString(), HLString(), object);
}

void HLObjectMgr::Remove(const HLString& name, const HLString& group, const HLObject* object)
{
    // Running backwards keeps the indices still to visit valid, since RemoveAt shifts only later
    // entries.
    for (int32_t i = entries_.GetCount() - 1; i >= 0; --i) {
        if (!Matches(entries_[i], name, group, object))
            continue;
        // Copied out because the entry is gone by the time its reference is released.
        HLObject* old = entries_[i].object;
        entries_.RemoveAt(i);
        if (old)
            old->Release();
    }
}

int32_t HLObjectMgr::IndexOf(const HLString& name, const HLString& group, const HLObject* object) const
{
    for (int32_t i = entries_.GetCount() - 1; i >= 0; --i) {
        if (Matches(entries_[i], name, group, object))
            return i;
    }
    return -1;
}

HLObject* HLObjectMgr::GetAt(int32_t index, HLString& name, HLString& group) const
{
    // Looked up first, so an index error leaves name and group untouched.
    const HLObjectMgrEntry& entry = entries_[index];
    name = entry.name;
    group = entry.group;
    return entry.object;
}

int32_t HLObjectMgr::GetCount() const
{
    return entries_.GetCount();
}

int32_t HLObjectMgr::CountMatching(const HLString& name, const HLString& group, const HLObject* object) const
{
    int32_t count = 0;
    for (int32_t i = 0; i < entries_.GetCount(); ++i) {
        if (Matches(entries_[i], name, group, object))
            ++count;
    }
    return count;
}

HLObjectMgr* HLGetObjectMgr()
{
    // The constructor stores the pointer itself, so the result of new is not needed.
    if (!HLObjectMgrLocal::gProcessObjectMgr)
        new HLObjectMgr();
    return HLObjectMgrLocal::gProcessObjectMgr;
}

void HLDeleteObjectMgr()
{
    // The destructor clears the pointer, so a later HLGetObjectMgr creates a fresh registry.
    delete HLObjectMgrLocal::gProcessObjectMgr;
}
