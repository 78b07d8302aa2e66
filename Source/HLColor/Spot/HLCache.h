// The engine's general cache: a table of values sorted by a key of several named string parts,
// with the clock tick of each entry's last use and a purge by age and count. The key is set part
// by part before a lookup; the result of the last search is kept until the key changes.
// HLObjectPtrCache holds one reference on every stored object. Nothing here locks: the holder
// serialises.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLError.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"
#include "HLSystem/HLSystem.h"

template <typename T>
class HLCache
{
public:
    static constexpr const char* kSource = "Source/HLColor/Spot/HLCache";
    static constexpr int32_t kGrowthStep = 10000;
    // Results of the last search.
    static constexpr int32_t kNotSearched = -2;
    static constexpr int32_t kNotFound = -1;
    // Counts of Purge that postpone the purge, and that run a postponed one.
    static constexpr int32_t kPurgeLater = -1;
    static constexpr int32_t kPurgePending = -2;
    // Purge's age that removes nothing by age.
    static constexpr uint32_t kAnyAge = 0xFFFFFFFFu;

    struct Entry
    {
        HLArray<HLString> key;
        T value{};
        uint32_t lastUsed = 0;
    };

    HLCache()
    {
        entries_.SetGrowthStep(kGrowthStep);
        keyNames_.SetGrowthStep(kGrowthStep);
        key_.SetGrowthStep(kGrowthStep);
    }
    HLCache(const HLCache&) = delete;
    HLCache& operator=(const HLCache&) = delete;
    // Frees the table without OnRemove: a holding subclass releases its values itself.
    virtual ~HLCache() = default;

    // Hooks around every value that enters or leaves the table.
    virtual void OnInsert(T& value) { static_cast<void>(value); }
    virtual void OnRemove(T& value) { static_cast<void>(value); }
    virtual bool CanRemove(T& value)
    {
        static_cast<void>(value);
        return true;
    }

    // A key part; a name already there is not added again.
    void AddKeyName(const HLString& name)
    {
        if (IndexOfKeyName(name) < 0)
            keyNames_.Add(name);
    }
    // The value of a named key part; parts before it that are not set hold empty strings, and
    // an unknown name changes nothing.
    void SetKey(const HLString& name, const HLString& value)
    {
        const int32_t index = IndexOfKeyName(name);
        if (index < 0)
            return;
        if (key_.GetCount() <= index)
            key_.SetCount(index + 1);
        key_.ElementAt(index) = value;
        current_ = kNotSearched;
    }
    void ClearKey()
    {
        key_.RemoveAll();
        current_ = kNotSearched;
    }

    // Binary search for the key; returns the last comparison (0 when found).
    int32_t Search()
    {
        int32_t lo = 0;
        int32_t hi = entries_.GetCount() - 1;
        int32_t mid = 0;
        int32_t c = 1;
        while (lo <= hi) {
            mid = (lo + hi) / 2;
            c = CompareKeys(entries_.GetAt(mid).key, key_);
            if (c == 0) {
                current_ = insertAt_ = mid;
                return 0;
            }
            if (c < 0)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        current_ = kNotFound;
        insertAt_ = c < 0 ? mid + 1 : mid;
        return c;
    }
    bool IsFound()
    {
        SearchIfNeeded();
        return current_ >= 0;
    }
    // The stored value, its use time set; NotFound without an entry for the key.
    T& Get()
    {
        SearchIfNeeded();
        if (current_ < 0)
            HLRaise(NotFound, nullptr, kSource, 271);
        Entry& entry = entries_.ElementAt(current_);
        entry.lastUsed = HLClock();
        return entry.value;
    }
    // Stores the value under the key; the value already stored there is left alone, its use time
    // included.
    void Set(const T& value)
    {
        SearchIfNeeded();
        if (current_ >= 0) {
            Entry& entry = entries_.ElementAt(current_);
            if (entry.value == value)
                return;
            OnRemove(entry.value);
            entry.value = value;
            entry.lastUsed = HLClock();
            OnInsert(entry.value);
            return;
        }
        Entry entry;
        entry.key = key_;
        entry.key.MakeUnique();
        entry.value = value;
        entry.lastUsed = HLClock();
        entries_.InsertAt(insertAt_, entry);
        current_ = insertAt_;
        OnInsert(entries_.ElementAt(current_).value);
    }
    // NotFound without an entry for the key.
    void Remove()
    {
        SearchIfNeeded();
        if (current_ < 0)
            HLRaise(NotFound, nullptr, kSource, 317);
        RemoveEntry(current_);
    }
    void RemoveAll()
    {
        for (int32_t i = 0; i < entries_.GetCount(); ++i)
            OnRemove(entries_.ElementAt(i).value);
        entries_.RemoveAll();
        keyNames_.RemoveAll();
        key_.RemoveAll();
        current_ = kNotSearched;
    }

    // Removes the removable entries unused for more than maxAge ticks, then the oldest ones
    // until at most maxCount remain (entries used in this tick stay). kPurgeLater only records
    // the request, which a later kPurgePending carries out with a count of 0.
    void Purge(uint32_t maxAge, int32_t maxCount)
    {
        if (maxCount == kPurgeLater) {
            purgePending_ = 1;
            return;
        }
        const uint32_t now = HLClock();
        if (maxCount == kPurgePending) {
            if (!purgePending_)
                return;
            purgePending_ = 0;
            maxCount = 0;
        } else if (maxAge != kAnyAge) {
            for (int32_t i = entries_.GetCount() - 1; i >= 0; --i) {
                Entry& entry = entries_.ElementAt(i);
                if (HLElapsedTicks(entry.lastUsed, now) > maxAge && CanRemove(entry.value))
                    RemoveEntry(i);
            }
        }
        while (entries_.GetCount() > maxCount) {
            int32_t oldest = -1;
            uint32_t oldestAge = 0;
            for (int32_t i = 0; i < entries_.GetCount(); ++i) {
                Entry& entry = entries_.ElementAt(i);
                const uint32_t age = HLElapsedTicks(entry.lastUsed, now);
                if (age > oldestAge && CanRemove(entry.value)) {
                    oldest = i;
                    oldestAge = age;
                }
            }
            if (oldest < 0)
                break;
            RemoveEntry(oldest);
        }
        current_ = kNotSearched;
    }

    int32_t GetCount() const { return entries_.GetCount(); }
    const Entry& GetEntryAt(int32_t index) const { return entries_.GetAt(index); }
    const HLArray<HLString>& GetKey() const { return key_; }
    int32_t GetKeyNameCount() const { return keyNames_.GetCount(); }
    int32_t GetCurrent() const { return current_; }
    int32_t GetInsertAt() const { return insertAt_; }
    bool IsPurgePending() const { return purgePending_ != 0; }

    // Element by element with HLString::Compare; with equal common parts the shorter key first.
    static int32_t CompareKeys(const HLArray<HLString>& a, const HLArray<HLString>& b)
    {
        const int32_t n = a.GetCount() < b.GetCount() ? a.GetCount() : b.GetCount();
        for (int32_t i = 0; i < n; ++i) {
            const int32_t c = a.GetAt(i).Compare(b.GetAt(i));
            if (c != 0)
                return c < 0 ? -1 : 1;
        }
        if (a.GetCount() == b.GetCount())
            return 0;
        return a.GetCount() < b.GetCount() ? -1 : 1;
    }

private:
    int32_t IndexOfKeyName(const HLString& name) const
    {
        for (int32_t i = 0; i < keyNames_.GetCount(); ++i)
            if (keyNames_.GetAt(i) == name)
                return i;
        return -1;
    }
    void SearchIfNeeded()
    {
        if (current_ == kNotSearched)
            Search();
    }
    void RemoveEntry(int32_t index)
    {
        OnRemove(entries_.ElementAt(index).value);
        entries_.RemoveAt(index);
        current_ = kNotSearched;
    }

    HLArray<Entry> entries_;
    HLArray<HLString> keyNames_;
    HLArray<HLString> key_;
    int32_t current_ = kNotSearched;
    int32_t insertAt_ = 0;
    int32_t purgePending_ = 0;
};

// Holds one reference on every stored object; a null pointer holds none.
template <typename T>
class HLObjectPtrCache : public HLCache<T>
{
public:
    HLObjectPtrCache() = default;
    ~HLObjectPtrCache() override { this->RemoveAll(); }

    void OnInsert(T& value) override
    {
        if (value)
            value->AddRef();
    }
    void OnRemove(T& value) override
    {
        if (value)
            value->Release();
        value = nullptr;
    }
};
