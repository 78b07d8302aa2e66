// The engine's calendar date and time of day with an optional zone: file dates, backup and
// generated names, report and profile dates.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"

class HLDateTime
{
public:
    static constexpr const char* kSource = "Source/HLCore/HLDateTime";

    HLDateTime() = default;
    HLDateTime(int32_t year, int32_t month, int32_t day, int32_t hour = 0, int32_t minute = 0,
               int32_t second = 0);

    // The current local date and time, without zone.
    static HLDateTime Now();

    void Set(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
    void SetTime(int32_t hour, int32_t minute, int32_t second);
    // Stores the designator and the zone hours; the zone minutes are kept. The second argument
    // is not used.
    void SetZone(char designator, int32_t unused, int32_t hours);

    int32_t GetYear() const { return year_; }
    int32_t GetMonth() const { return month_; }
    int32_t GetDay() const { return day_; }
    int32_t GetHour() const { return hour_; }
    int32_t GetMinute() const { return minute_; }
    int32_t GetSecond() const { return second_; }
    int32_t& Year() { return year_; }
    int32_t& Month() { return month_; }
    int32_t& Day() { return day_; }
    int32_t& Hour() { return hour_; }
    int32_t& Minute() { return minute_; }
    int32_t& Second() { return second_; }
    char& ZoneDesignator() { return zoneDesignator_; }
    int32_t& ZoneHours() { return zoneHours_; }
    int32_t& ZoneMinutes() { return zoneMinutes_; }
    char GetZoneDesignator() const { return zoneDesignator_; }
    int32_t GetZoneHours() const { return zoneHours_; }
    int32_t GetZoneMinutes() const { return zoneMinutes_; }

    // Ranges of month, day, hour, minute and second; neither the year nor the day in the month.
    bool IsValid() const;
    bool IsSameDate(const HLDateTime& other) const;
    // -1, 0 or 1 over year, month, day, hour, minute, second; the zone is ignored.
    int32_t Compare(const HLDateTime& other) const;
    bool operator==(const HLDateTime& other) const;
    bool operator!=(const HLDateTime& other) const { return !(*this == other); }

    // A day index in which every month has 31 days and every year 372: it orders dates and
    // converts back exactly, but differences are not day counts.
    int32_t GetDayNumber() const;
    void SetDayNumber(int32_t n);
    int32_t GetSecondOfDay() const;

    // Seconds since 1970 of the value read as local standard time.
    int64_t ToTime() const;
    // The local standard date and time of a time value; the zone fields are kept.
    void FromTime(int64_t seconds);
    // This value minus the other, in seconds.
    int64_t SecondsBetween(const HLDateTime& other) const;

    // Text forms.
    HLString FormatDate() const;
    HLString FormatDateTime() const;
    HLString FormatISO(const char* dateSeparator, const char* timeSeparator) const;
    HLString FormatFileName(bool withSeconds) const;
    HLString FormatFileName(const char* separator, bool withSeconds) const;
    HLString ToShortCode() const;
    HLString Format(const char* format) const;

    // Readers of the text forms; each sets the date and time fields only and raises FormatErr
    // for a text it cannot read. No ranges are checked.
    void ParseDate(const HLString& text);
    void ParseDateTime(const HLString& text);
    void ParseISO(const HLString& text);
    void ParseCompact(const HLString& text);

private:
    int32_t year_ = 0;
    int32_t month_ = 0;
    int32_t day_ = 0;
    int32_t hour_ = 0;
    int32_t minute_ = 0;
    int32_t second_ = 0;
    int32_t zoneHours_ = 0;
    int32_t zoneMinutes_ = 0;
    char zoneDesignator_ = 0;
};

// Seconds since 1970 of a local standard date and time.
int64_t HLMakeTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
// Whole days since 1970 of a time value.
int64_t HLTimeToDays(int64_t seconds);
// The UTC date and time of a time value (seconds since 1970), without zone.
HLDateTime HLUTCDateTime(int64_t seconds);
