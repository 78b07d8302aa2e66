// A small map from names to values in insertion order: two parallel arrays, scanned linearly.
// Meant for a few hundred entries at most (formula variables, named values of exchange files).
#pragma once
#include <cstdint>

#include "HLCore/HLError.h"
#include "HLCore/HLString.h"
#include "HLCore/HLArray.h"

template <typename T>
class HLDictionary
{
public:
    static constexpr const char* kSource = "Source/HLData/HLDictionary";

    HLDictionary() = default;
    ~HLDictionary()
    {
        keys_.RemoveAll();
        values_.RemoveAll();
    }

    int32_t GetCount() const { return keys_.GetCount(); }

    // Index of the key, -1 when missing.
    int32_t IndexOfKey(const HLString& key) const
    {
        const HLString* keys = keys_.GetConstData();
        for (int32_t i = 0, n = keys_.GetCount(); i < n; ++i)
            if (keys[i] == key)
                return i;
        return -1;
    }

    bool Contains(const HLString& key) const { return IndexOfKey(key) >= 0; }

    // As IndexOfKey, but a missing key is an error.
    int32_t IndexOf(const HLString& key) const
    {
        int32_t i = IndexOfKey(key);
        if (i < 0)
            HLRaise(IndexError, nullptr, kSource, 129);
        return i;
    }

    // Read access leaves shared value blocks shared; values are written through GetOrAdd.
    const T& Get(const HLString& key) const { return values_.GetAt(IndexOf(key)); }

    T& GetOrAdd(const HLString& key)
    {
        int32_t i = IndexOfKey(key);
        if (i < 0) {
            i = values_.GetCount();
            values_.SetCount(i + 1);
            values_.ElementAt(i) = T();
            keys_.SetCount(i + 1);
            keys_.ElementAt(i) = key;
        }
        return values_.ElementAt(i);
    }

    void Clear()
    {
        keys_.RemoveAll();
        values_.RemoveAll();
    }

    // The keys and values in entry order, for callers that list the dictionary.
    const HLArray<HLString>& GetKeys() const { return keys_; }
    const HLArray<T>& GetValues() const { return values_; }

private:
    HLArray<T> values_;
    HLArray<HLString> keys_;
};
