/*
 * These tests pin down how an object registry identifies entries, filters lookups and counts
 * references. Entries are keyed by name and group together, and reference counts read through the
 * tests' own pointers show who holds what after each call. The last test works on the process-wide
 * registry, so it deletes that registry again before it ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "HLCore/HLObject.h"
#include "HLCore/HLTemplates.h"
#include "HLTestSupport.h"
#include "HLTools/HLObjectMgr.h"

namespace HLObjectMgrTest {

// A subclass with its own class name, so lookups by class can tell its instances from plain
// HLObject ones.
class Special : public HLObject
{
public:
    HL_DECLARE_CLASS(Special, HLObject)
};

// The returned pointer takes over the creation reference, so the count starts at 1 and each
// further one belongs to a registry entry.
HLObjectPtr<HLObject> Plain()
{
    return HLObjectPtr<HLObject>(new HLObject(), true);
}

}  // namespace HLObjectMgrTest

TEST(HLObjectMgr, AddReplacesByNameAndGroup)
{
    HLObjectMgr registry;
    HLObjectPtr<HLObject> a = HLObjectMgrTest::Plain();
    registry.Add("a", "", a.GetPtr(), false);
    registry.Add("a", "", a.GetPtr(), false);
    EXPECT_EQ(registry.GetCount(), 1);
    EXPECT_EQ(a->GetRefCount(), 2) << "the second reference replaced the first";

    HLObjectPtr<HLObject> b = HLObjectMgrTest::Plain();
    registry.Add("a", "g", b.GetPtr(), false);
    // A null object adds no entry, so the count stays at 2.
    registry.Add("x", "", nullptr, false);
    EXPECT_EQ(registry.GetCount(), 2);
    EXPECT_EQ(registry.Get("a", nullptr), b.GetPtr()) << "the later of two groups";
    EXPECT_EQ(registry.Find("a", "", nullptr), b.GetPtr()) << "an empty group filters nothing";
    EXPECT_EQ(registry.Find("", "", a.GetPtr()), a.GetPtr());
    EXPECT_EQ(registry.IndexOf("a", "g", nullptr), 1);
    EXPECT_EQ(registry.IndexOf("b", "", nullptr), -1);
    EXPECT_EQ(registry.CountMatching("a", "", nullptr), 2);
    EXPECT_EQ(registry.CountMatching("", "", nullptr), 2);

    // Replacing an entry's object releases the old one; the entry keeps its place.
    registry.Add("a", "", b.GetPtr(), false);
    EXPECT_EQ(a->GetRefCount(), 1);
    // One reference is the test's own pointer, the other two are the entries in groups "" and "g".
    EXPECT_EQ(b->GetRefCount(), 3);
    HLString name, group;
    EXPECT_EQ(registry.GetAt(0, name, group), b.GetPtr());
    EXPECT_EQ(name, "a");
    EXPECT_EQ(group, "");
    EXPECT_EQ(Raised([&] { registry.GetAt(2, name, group); }).GetCode(), IndexError);

    // Removes both entries that hold the object, taking its count from 3 to 1.
    registry.RemoveObject(b.GetPtr());
    EXPECT_EQ(registry.GetCount(), 0);
    EXPECT_EQ(b->GetRefCount(), 1);
}

TEST(HLObjectMgr, EmptyNamesCastsAndRemoval)
{
    HLObjectMgr registry;
    HLObjectMgrTest::Special* special = new HLObjectMgrTest::Special();
    registry.Add("", "", special, true);  // the registry holds the only reference
    HLString name, group;
    registry.GetAt(0, name, group);
    EXPECT_EQ(std::string(name.GetCString()), std::to_string(reinterpret_cast<uintptr_t>(special)) + "_Special");
    special->AddRef();
    // The generated name is the same again, so this replaces the entry: the reference just added
    // is handed over, the old one released, and the count goes 2 to 1.
    registry.Add("", "", special, true);
    EXPECT_EQ(registry.GetCount(), 1);
    EXPECT_EQ(special->GetRefCount(), 1);

    HLObjectPtr<HLObject> plain = HLObjectMgrTest::Plain();
    registry.Add("same", "", special, false);
    registry.Add("same", "later", plain.GetPtr(), false);
    EXPECT_EQ(registry.Get("same", "Special"), special) << "the later entry does not cast";
    EXPECT_EQ(registry.Get("same", "HLObject"), plain.GetPtr());
    EXPECT_EQ(registry.Get("same", "Nothing"), nullptr);
    EXPECT_EQ(registry.Get("", nullptr), nullptr) << "no entry has an empty name";

    // The empty group matches both "same" entries, leaving only the one with the generated name.
    registry.Remove("same", "", nullptr);
    EXPECT_EQ(registry.GetCount(), 1);
    EXPECT_EQ(plain->GetRefCount(), 1);
    // Null matches every object here, which empties the registry and drops the last reference to
    // special.
    registry.RemoveObject(nullptr);
    EXPECT_EQ(registry.GetCount(), 0);
}

TEST(HLObjectMgr, ProcessWideRegistryKeepsItsReferencesWhenDeleted)
{
    HLObjectMgr* registry = HLGetObjectMgr();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(HLGetObjectMgr(), registry);
    {
        HLObjectMgr other;
        EXPECT_EQ(HLGetObjectMgr(), registry);
    }
    HLObjectPtr<HLObject> kept = HLObjectMgrTest::Plain();
    registry->Add("kept", "", kept.GetPtr(), false);
    HLDeleteObjectMgr();
    EXPECT_EQ(kept->GetRefCount(), 2);
    kept->Release();  // the reference the deleted registry left behind
    HLObjectMgr* renewed = HLGetObjectMgr();
    EXPECT_EQ(renewed->GetCount(), 0);
    HLDeleteObjectMgr();
}
