/*
 * Implements a pair of texts whose value can also be read and written as a number. The typed
 * setters format into the stored text and the typed getters parse it again at each call, so no
 * number is kept beside it. ToText and FromText are the two halves of the one-line form, and the
 * comparison operators look at the key alone.
 */
#include "HLData/HLData.h"

#include <climits>

#include "HLCore/HLError.h"
#include "HLSystem/Platform/HLPlatform.h"

HLData::HLData(const HLString& key, const HLString& value) : key_(key), value_(value)
{
}

HLData::HLData(const char* key, const char* value) : key_(key ? key : ""), value_(value ? value : "")
{
}

HLData::HLData(const HLData& other) : HLObject(), key_(other.key_), value_(other.value_)
{
}

HLData& HLData::operator=(const HLData& other)
{
    if (this != &other) {
        key_ = other.key_;
        value_ = other.value_;
    }
    return *this;
}

void HLData::Set(const char* key, const char* value)
{
    key_ = key ? key : "";
    value_ = value ? value : "";
}

void HLData::Set(const HLString& key, const HLString& value)
{
    key_ = key;
    value_ = value;
}

double HLData::GetDouble() const
{
    return HLPlatform::StrToD(value_.GetCString(), nullptr);
}

void HLData::SetDouble(double value)
{
    // "%f" keeps six decimals, so 0.1234567 is stored as 0.123457 and reads back as that.
    value_ = HLString().Format("%f", value).TrimZeros();
}

int32_t HLData::GetLong() const
{
    // Read into 64 bits and then clamped: "3000000000" gives 2147483647 instead of wrapping to a
    // negative number.
    long long n = HLPlatform::StrToLL(value_.GetCString(), nullptr, 10);
    if (n > INT32_MAX)
        return INT32_MAX;
    if (n < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(n);
}

void HLData::SetLong(int32_t value)
{
    value_ = HLString().Format("%d", value);
}

bool HLData::Match(const HLString& pattern, int32_t flags) const
{
    if ((flags & (kMatchKey | kMatchKeyToo)) && pattern == key_)
        return true;
    if ((flags & (kMatchValue | kMatchValueToo)) && pattern == value_)
        return true;
    if ((flags & kMatchKeyPattern) && HLStrMatch(pattern.GetCString(), key_.GetCString()))
        return true;
    // Reached only when the earlier tests failed or were not asked for; flags of 0 end here with
    // false.
    return (flags & kMatchValuePattern) && HLStrMatch(pattern.GetCString(), value_.GetCString());
}

HLString HLData::ToText() const
{
    return key_.Quote() + " = " + value_.Quote();
}

void HLData::FromText(const HLString& text, int32_t& position)
{
    // Reading advances a local position, and the caller's position moves only once the whole pair
    // is read, so a caller that catches the error can try again from the same place.
    int32_t p = position;
    HLString key = text.GetToken(p, true);
    if (text.GetToken(p, false) != "=")
        HLRaise(FormatErr, nullptr, kSource, 138);
    HLString value = text.GetToken(p, true);
    key_ = key.Unquote();
    value_ = value.Unquote();
    position = p;
}

bool operator==(const HLData& a, const HLData& b)
{
    return a.GetKey() == b.GetKey();
}

bool operator!=(const HLData& a, const HLData& b)
{
    return a.GetKey() != b.GetKey();
}

bool operator<(const HLData& a, const HLData& b)
{
    return a.GetKey() < b.GetKey();
}

bool operator>(const HLData& a, const HLData& b)
{
    return a.GetKey() > b.GetKey();
}
