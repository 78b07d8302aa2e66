// A free-standing key/value pair with typed access to its value, a match test and a one-line
// text form in which key and value are always quoted.
#pragma once
#include <cstdint>

#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"

class HLData : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLData/HLData";

    // Match flags; 4 and 8 test the same as 1 and 2.
    static constexpr int32_t kMatchKey = 1;
    static constexpr int32_t kMatchValue = 2;
    static constexpr int32_t kMatchKeyToo = 4;
    static constexpr int32_t kMatchValueToo = 8;
    static constexpr int32_t kMatchKeyPattern = 16;
    static constexpr int32_t kMatchValuePattern = 32;

    HLData() = default;
    HLData(const HLString& key, const HLString& value);
    // Null texts give empty strings.
    HLData(const char* key, const char* value);
    // Takes key and value only: a new object with its own count and no name.
    HLData(const HLData& other);
    // Takes key and value; the object name stays.
    HLData& operator=(const HLData& other);

    virtual void Set(const char* key, const char* value);
    virtual void Set(const HLString& key, const HLString& value);
    // The C library's reading: no decimal comma, 0 for a text without a leading number.
    virtual double GetDouble() const;
    // "%f" without trailing zeros.
    virtual void SetDouble(double value);
    virtual int32_t GetLong() const;
    virtual void SetLong(int32_t value);
    // True at the first flag whose test succeeds.
    virtual bool Match(const HLString& pattern, int32_t flags) const;
    // "key" = "value", both quoted.
    virtual HLString ToText() const;
    // Reads key, "=" and value from the position as blank-separated tokens; a missing "="
    // raises FormatErr and changes nothing. Values with blanks must be quoted.
    virtual void FromText(const HLString& text, int32_t& position);

    const HLString& GetKey() const { return key_; }
    HLString& GetKey() { return key_; }
    const HLString& GetValue() const { return value_; }
    HLString& GetValue() { return value_; }

private:
    HLString key_;
    HLString value_;
};

// Pairs compare by their keys only.
bool operator==(const HLData& a, const HLData& b);
bool operator!=(const HLData& a, const HLData& b);
bool operator<(const HLData& a, const HLData& b);
bool operator>(const HLData& a, const HLData& b);
