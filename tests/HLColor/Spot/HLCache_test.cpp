#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HLColor/Spot/HLCache.h"
#include "HLColor/Spot/HLSpotTestSupport.h"
#include "HLCore/HLTemplates.h"
#include "HLSystem/HLSystem.h"

namespace {

// Records the hooks' calls; values below 0 may not be removed.
class HLRecordingCache : public HLCache<int>
{
public:
    HLRecordingCache()
    {
        AddKeyName("A");
        AddKeyName("B");
        AddKeyName("C");
    }
    void OnInsert(int& value) override { log += "+" + std::to_string(value); }
    void OnRemove(int& value) override { log += "-" + std::to_string(value); }
    bool CanRemove(int& value) override { return value >= 0; }
    void Key(const char* a, const char* b = nullptr, const char* c = nullptr)
    {
        ClearKey();
        if (a)
            SetKey("A", a);
        if (b)
            SetKey("B", b);
        if (c)
            SetKey("C", c);
    }
    std::string Keys() const
    {
        std::string text;
        for (int32_t i = 0; i < GetCount(); ++i) {
            text += "[";
            for (int32_t k = 0; k < GetEntryAt(i).key.GetCount(); ++k)
                text += std::string(k ? "," : "") + GetEntryAt(i).key.GetAt(k).GetCString();
            text += "]";
        }
        return text;
    }
    std::string log;
};

// The clock moves on by at least one tick.
void SpotWaitTick()
{
    const uint32_t start = HLClock();
    while (HLElapsedTicks(start) < 2)
        HLSleep(1);
}

class HLCountedObject : public HLObject
{
};

}  // namespace

TEST(HLCache, KeysSortPartByPartShorterFirst)
{
    HLRecordingCache cache;
    const std::vector<std::vector<const char*>> keys = {
        {"b", nullptr, nullptr}, {"a", "z", nullptr}, {"a", nullptr, nullptr}, {"a", "", "x"},
        {"\xe4", nullptr, nullptr}, {"B", nullptr, nullptr}, {"a", "z", "y"}};
    int value = 0;
    for (const auto& key : keys) {
        cache.Key(key[0], key[1], key[2]);
        EXPECT_FALSE(cache.IsFound());
        cache.Set(++value);
    }
    // Byte-wise and unsigned: capitals first, a byte above 127 last; an unset middle part is empty.
    EXPECT_EQ(cache.Keys(), "[B][a][a,,x][a,z][a,z,y][b][\xe4]");
    cache.Key("a", "z");
    ASSERT_TRUE(cache.IsFound());
    EXPECT_EQ(cache.Get(), 2);
    cache.Key(nullptr, nullptr, "x");
    EXPECT_EQ(cache.GetKey().GetCount(), 3);
    EXPECT_FALSE(cache.IsFound());
    // An unknown part name changes nothing; a known name once added stays single.
    cache.Key("a");
    cache.SetKey("D", "q");
    cache.AddKeyName("A");
    EXPECT_EQ(cache.GetKeyNameCount(), 3);
    EXPECT_EQ(cache.Get(), 3);
}

TEST(HLCache, SearchReportsPositions)
{
    HLRecordingCache cache;
    cache.Key("m");
    EXPECT_NE(cache.Search(), 0);
    EXPECT_EQ(cache.GetCurrent(), -1);
    EXPECT_EQ(cache.GetInsertAt(), 0);
    for (const char* k : {"c", "g", "m", "s"}) {
        cache.Key(k);
        cache.Set(1);
    }
    cache.Key("h");
    EXPECT_GT(cache.Search(), 0);
    EXPECT_EQ(cache.GetInsertAt(), 2);
    cache.Key("z");
    EXPECT_LT(cache.Search(), 0);
    EXPECT_EQ(cache.GetInsertAt(), 4);
    cache.Key("s");
    EXPECT_EQ(cache.Search(), 0);
    EXPECT_EQ(cache.GetCurrent(), 3);
    cache.SetKey("A", "t");
    EXPECT_EQ(cache.GetCurrent(), -2);
}

TEST(HLCache, SetReplacesRemoveAndMissingKeys)
{
    HLRecordingCache cache;
    cache.Key("k");
    ExpectSpotError(NotFound, 271, [&] { cache.Get(); });
    ExpectSpotError(NotFound, 317, [&] { cache.Remove(); });
    cache.Set(5);
    const uint32_t stored = cache.GetEntryAt(0).lastUsed;
    SpotWaitTick();
    cache.Set(5);  // the same value: no hooks, the use time stays
    EXPECT_EQ(cache.GetEntryAt(0).lastUsed, stored);
    cache.Set(6);
    EXPECT_EQ(cache.log, "+5-5+6");
    EXPECT_NE(cache.GetEntryAt(0).lastUsed, stored);
    SpotWaitTick();
    const uint32_t before = cache.GetEntryAt(0).lastUsed;
    cache.Get();
    EXPECT_NE(cache.GetEntryAt(0).lastUsed, before);
    cache.Remove();
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_EQ(cache.log, "+5-5+6-6");
    cache.Set(7);
    cache.Key("j");
    cache.Set(8);
    cache.RemoveAll();
    EXPECT_EQ(cache.log, "+5-5+6-6+7+8-8-7");
    EXPECT_EQ(cache.GetKeyNameCount(), 0);
    EXPECT_EQ(cache.GetKey().GetCount(), 0);
}

TEST(HLCache, PurgeByAgeCountAndRequest)
{
    HLRecordingCache cache;
    for (const char* k : {"a", "b", "c", "d"}) {
        cache.Key(k);
        cache.Set(k[0] == 'b' ? -1 : k[0]);
        SpotWaitTick();
    }
    // A postponed request does nothing until it is carried out.
    cache.Purge(0, HLRecordingCache::kPurgeLater);
    EXPECT_TRUE(cache.IsPurgePending());
    EXPECT_EQ(cache.GetCount(), 4);
    // The oldest removable entries go first until the count is reached; "b" may not go.
    cache.log.clear();
    cache.Purge(HLRecordingCache::kAnyAge, 2);
    EXPECT_EQ(cache.Keys(), "[b][d]");
    EXPECT_EQ(cache.log, "-97-99");
    // Without a request the pending form does nothing.
    HLRecordingCache idle;
    idle.Key("x");
    idle.Set(1);
    SpotWaitTick();
    idle.Purge(0, HLRecordingCache::kPurgePending);
    EXPECT_EQ(idle.GetCount(), 1);
    // The request carried out: every removable entry older than this tick goes.
    cache.Key("e");
    cache.Set(101);
    cache.Purge(0, HLRecordingCache::kPurgePending);
    EXPECT_FALSE(cache.IsPurgePending());
    EXPECT_EQ(cache.GetCurrent(), -2);
    const std::string kept = cache.Keys();
    EXPECT_TRUE(kept == "[b][e]" || kept == "[b]") << kept;
    EXPECT_NE(cache.log.find("-100"), std::string::npos);
    // By age: entries unused for longer than the age go, the fresh one stays.
    HLRecordingCache aged;
    aged.Key("old");
    aged.Set(1);
    for (int32_t i = 0; i < 10; ++i)
        SpotWaitTick();
    aged.Key("new");
    aged.Set(2);
    aged.Purge(10, 100);
    EXPECT_EQ(aged.Keys(), "[new]");
}

TEST(HLCache, ObjectCacheHoldsOneReferencePerEntry)
{
    HLObjectPtr<HLCountedObject> a(new HLCountedObject(), true);
    HLObjectPtr<HLCountedObject> b(new HLCountedObject(), true);
    {
        HLObjectPtrCache<HLCountedObject*> cache;
        cache.AddKeyName("K");
        cache.SetKey("K", "1");
        cache.Set(a.GetPtr());
        EXPECT_EQ(a->GetRefCount(), 2);
        cache.Set(a.GetPtr());
        EXPECT_EQ(a->GetRefCount(), 2);
        cache.Set(b.GetPtr());
        EXPECT_EQ(a->GetRefCount(), 1);
        EXPECT_EQ(b->GetRefCount(), 2);
        cache.SetKey("K", "2");
        cache.Set(a.GetPtr());
        cache.SetKey("K", "3");
        cache.Set(nullptr);
        EXPECT_EQ(cache.Get(), nullptr);
        cache.Remove();
        EXPECT_EQ(a->GetRefCount(), 2);
    }
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(b->GetRefCount(), 1);
}
