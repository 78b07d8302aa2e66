/*
 * Checks reference counting, casting by class name and the HLObjectPtr holder. An object starts
 * with one reference, owned by its creator, and deletes itself when the last is released. A holder
 * either adopts that reference or adds its own, and gives one back when it is reset or destroyed.
 * Small test classes count destructions or report a false count to make these steps visible.
 */
#include "HLCore/HLObject.h"

#include <gtest/gtest.h>

#include "HLCore/HLTemplates.h"
#include "HLTestSupport.h"

namespace {

// Shared by the tests, so a test that reads it resets it first. A TestCircle counts too, through
// its base destructor.
int gDestroyed = 0;

class TestShape : public HLObject
{
public:
    HL_DECLARE_CLASS(TestShape, HLObject)
    ~TestShape() override { ++gDestroyed; }
};

class TestCircle : public TestShape
{
public:
    HL_DECLARE_CLASS(TestCircle, TestShape)
};

// An object that claims to be released already, as an over-released object would.
class TestBroken : public HLObject
{
public:
    // Only the reported count is false; the count kept in HLObject stays right, which lets the
    // test free the object at the end.
    int32_t GetRefCount() const override { return 0; }
};

}  // namespace

TEST(HLObject, CountsAndDeletesOnce)
{
    gDestroyed = 0;
    auto* o = new TestShape;
    EXPECT_EQ(o->GetRefCount(), 1);
    EXPECT_EQ(o->AddRef(), 2);
    EXPECT_EQ(o->Release(), 1);
    EXPECT_EQ(gDestroyed, 0);
    // The last release deletes the object, so o must not be used after this.
    EXPECT_EQ(o->Release(), 0);
    EXPECT_EQ(gDestroyed, 1);
}

TEST(HLObject, CopyTakesNameButNotCount)
{
    TestShape a;
    a.SetName("first");
    a.AddRef();
    TestShape b(a);
    EXPECT_EQ(b.GetRefCount(), 1);
    EXPECT_EQ(b.GetName(), "first");
    TestShape c;
    c.AddRef();
    c.AddRef();
    c = a;
    // Assignment copies the name but keeps the target's own count, as references to c are not
    // references to a.
    EXPECT_EQ(c.GetRefCount(), 3);
    EXPECT_EQ(c.GetName(), "first");
}

TEST(HLObject, CastsByExactClassName)
{
    TestCircle circle;
    // The name may be that of the class itself or of one of its bases; letter case matters, and a
    // null name gives null.
    EXPECT_EQ(circle.DynamicCast("TestCircle"), &circle);
    EXPECT_EQ(circle.DynamicCast("TestShape"), &circle);
    EXPECT_EQ(circle.DynamicCast("HLObject"), &circle);
    EXPECT_EQ(circle.DynamicCast("HLCastBase"), &circle);
    EXPECT_EQ(circle.DynamicCast("hlobject"), nullptr);
    EXPECT_EQ(circle.DynamicCast("HLDataBase"), nullptr);
    EXPECT_EQ(circle.DynamicCast(nullptr), nullptr);
    EXPECT_STREQ(circle.GetClassName(), "TestCircle");
    HLCastBase base;
    EXPECT_STREQ(base.GetClassName(), "HLCastBase");
    EXPECT_EQ(base.DynamicCast("HLObject"), nullptr);
    EXPECT_TRUE(HLClassNameEquals("HLObject", "HLObject"));
    EXPECT_FALSE(HLClassNameEquals("HLObject", "HLObjec"));
}

TEST(HLObjectPtr, AdoptConventionAndCopies)
{
    gDestroyed = 0;
    {
        // With true the holder takes over the creator's reference, so the count stays at 1.
        HLObjectPtr<TestShape> holder(new TestShape, true);
        EXPECT_EQ(holder->GetRefCount(), 1);
        // Setting the pointer already held must not drop the sole reference and delete the object.
        holder.Set(holder.GetPtr());
        EXPECT_EQ(holder->GetRefCount(), 1);
        HLObjectPtr<TestShape> copy(holder);
        EXPECT_EQ(holder->GetRefCount(), 2);
        copy = HLObjectPtr<TestShape>();
        EXPECT_EQ(holder->GetRefCount(), 1);

        auto* owned = new TestShape;
        HLObjectPtr<TestShape> shared(owned);
        // Without the flag the holder adds a reference, so the creator still has to release its
        // own below.
        EXPECT_EQ(owned->GetRefCount(), 2);
        owned->Release();
    }
    EXPECT_EQ(gDestroyed, 2);
}

TEST(HLObjectPtr, CheckedAccessAndReleaseErrors)
{
    HLObjectPtr<TestShape> empty;
    EXPECT_EQ(empty.GetPtr(), nullptr);
    EXPECT_FALSE(empty.IsValid());
    try {
        empty.Get();
        FAIL();
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), PtrInvalid);
        EXPECT_STREQ(e.GetFile(), "Templates");
        EXPECT_EQ(e.GetLine(), 304);
    }
    // Releasing an empty holder does nothing and raises no error.
    empty.Release();

    auto* broken = new TestBroken;
    {
        HLObjectPtr<TestBroken> holder(broken);
        try {
            holder.Release();
            FAIL();
        } catch (const HLError& e) {
            EXPECT_EQ(e.GetCode(), PtrInvalid);
            EXPECT_EQ(e.GetLine(), 270);
        }
        // The destructor meets the same object: it reports instead of throwing.
    }
    // The holder took one reference and never gave it back; drop both directly.
    static_cast<HLObject*>(broken)->HLObject::Release();
    // This second release drops the creator's reference and deletes the object.
    static_cast<HLObject*>(broken)->HLObject::Release();
}
