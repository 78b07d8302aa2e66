// The ordered channel (ink) names of a device colour with its colour type, and the one comparison
// rule for ink names: trailing blanks and line ends, ASCII case and blank against underscore do
// not count.
#pragma once
#include <cstdint>

#include "HLColor/HLColors.h"
#include "HLCore/HLString.h"
#include "HLCore/HLArray.h"
#include "HLData/HLDataBase.h"

// With wildcard, a pair the plain rule rejects is tried once more as a pattern: b, lowered and with
// underscores as blanks, may hold "*" for any run of characters.
bool HLEqualChannelNames(const HLString& a, const HLString& b, bool wildcard = false);
bool HLSameChannelName(const HLString& a, const HLString& b);
bool HLIsRGBChannelName(const HLString& name);
bool HLIsCMYKChannelName(const HLString& name);

class HLChannelNames
{
public:
    HLChannelNames() = default;
    explicit HLChannelNames(const HLString& n1);
    HLChannelNames(const HLString& n1, const HLString& n2);
    HLChannelNames(const HLString& n1, const HLString& n2, const HLString& n3);
    HLChannelNames(const HLString& n1, const HLString& n2, const HLString& n3, const HLString& n4);
    HLChannelNames(const HLString& n1, const HLString& n2, const HLString& n3, const HLString& n4,
                   const HLString& n5);
    HLChannelNames(const HLString& n1, const HLString& n2, const HLString& n3, const HLString& n4,
                   const HLString& n5, const HLString& n6);
    HLChannelNames(const HLString& n1, const HLString& n2, const HLString& n3, const HLString& n4,
                   const HLString& n5, const HLString& n6, const HLString& n7);
    HLChannelNames(const HLString& n1, const HLString& n2, const HLString& n3, const HLString& n4,
                   const HLString& n5, const HLString& n6, const HLString& n7, const HLString& n8);
    explicit HLChannelNames(const HLArray<HLString>& names) : names_(names) {}
    HLChannelNames(const HLChannelNames& other) = default;
    HLChannelNames& operator=(const HLChannelNames& other) = default;
    ~HLChannelNames() = default;

    int32_t GetCount() const { return names_.GetCount(); }
    HLString GetName(int32_t index) const;
    void SetName(int32_t index, const HLString& name);
    void SetCount(int32_t n);
    void Append(const HLString& name);
    void Insert(int32_t index, const HLString& name);
    void Remove(int32_t index);
    void RemoveAll() { names_.RemoveAll(); }
    int32_t Find(const HLString& name, bool fromEnd = false) const;
    bool Contains(const HLString& name) const { return Find(name, false) >= 0; }
    bool ContainsAll(const HLChannelNames& other) const;
    bool operator==(const HLChannelNames& other) const;
    bool operator!=(const HLChannelNames& other) const { return !(*this == other); }
    bool IsCMYKBased(bool fourAllowed) const;
    bool IsRGBBased(bool threeAllowed) const;
    void SetCMYK();
    // Both flags have the same effect: names already present are appended again.
    void AddNames(const HLChannelNames& other, bool flagA = false, bool flagB = false);
    void RemoveNames(const HLChannelNames& other);
    void KeepNames(const HLChannelNames& other);
    HLChannelNames Intersect(const HLChannelNames& other) const;
    HLArray<HLString> GetNames() const { return names_; }
    void SetNames(const HLArray<HLString>& names);
    void Save(HLDataBase& db) const;
    void ReadInkNames(const HLDataBase& db);
    void SetColorType(HLColorType type) { colorType_ = type; }
    HLColorType GetColorType() const;

private:
    HLColorType colorType_ = 0;
    HLArray<HLString> names_;
};

HLChannelNames HLGetCMYKChannelNames();
HLChannelNames HLGetRGBChannelNames();
