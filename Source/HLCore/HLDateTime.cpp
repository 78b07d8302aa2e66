#include "HLCore/HLDateTime.h"

#include "HLCore/HLError.h"
#include "HLCore/HLScan.h"
#include "HLSystem/Platform/HLPlatformSystem.h"

namespace {

constexpr const char* kSystemSource = "Source/HLSystem/HLSystem";

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int32_t& year, int32_t& month, int32_t& day)
{
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int32_t>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int32_t>(yearOfEra + era * 400 + (month <= 2));
}

int64_t LocalStandardTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                          int32_t second)
{
    int64_t now = 0;
    HLPlatform::CurrentTime(now);
    HLPlatform::CalendarTime calendar;
    if (!HLPlatform::LocalCalendar(now, calendar))
        return now;
    calendar.year = year;
    calendar.month = month;
    calendar.day = day;
    calendar.hour = hour;
    calendar.minute = minute;
    calendar.second = second;
    calendar.daylight = false;
    int64_t seconds = -1;
    HLPlatform::MakeLocalTime(calendar, seconds);
    return seconds;
}

}  // namespace

HLDateTime::HLDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
    : year_(year), month_(month), day_(day), hour_(hour), minute_(minute), second_(second)
{
}

HLDateTime HLDateTime::Now()
{
    int64_t now = 0;
    HLPlatform::CalendarTime calendar;
    if (!HLPlatform::CurrentTime(now) || !HLPlatform::LocalCalendar(now, calendar))
        HLRaise(UndefProc, nullptr, kSystemSource, 3003);
    return HLDateTime(calendar.year, calendar.month, calendar.day, calendar.hour, calendar.minute,
                      calendar.second);
}

void HLDateTime::Set(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    year_ = year;
    month_ = month;
    day_ = day;
    SetTime(hour, minute, second);
}

void HLDateTime::SetTime(int32_t hour, int32_t minute, int32_t second)
{
    hour_ = hour;
    minute_ = minute;
    second_ = second;
}

void HLDateTime::SetZone(char designator, int32_t, int32_t hours)
{
    zoneDesignator_ = designator;
    zoneHours_ = hours;
}

bool HLDateTime::IsValid() const
{
    return month_ >= 1 && month_ <= 12 && day_ >= 1 && day_ <= 31 && hour_ >= 0 && hour_ <= 23 &&
           minute_ >= 0 && minute_ <= 59 && second_ >= 0 && second_ <= 59;
}

bool HLDateTime::IsSameDate(const HLDateTime& other) const
{
    return year_ == other.year_ && month_ == other.month_ && day_ == other.day_;
}

int32_t HLDateTime::Compare(const HLDateTime& other) const
{
    const int32_t mine[6] = {year_, month_, day_, hour_, minute_, second_};
    const int32_t theirs[6] = {other.year_, other.month_, other.day_, other.hour_, other.minute_, other.second_};
    for (int i = 0; i < 6; ++i) {
        if (mine[i] != theirs[i])
            return mine[i] < theirs[i] ? -1 : 1;
    }
    return 0;
}

bool HLDateTime::operator==(const HLDateTime& other) const
{
    return Compare(other) == 0 && zoneHours_ == other.zoneHours_ && zoneMinutes_ == other.zoneMinutes_ &&
           zoneDesignator_ == other.zoneDesignator_;
}

int32_t HLDateTime::GetDayNumber() const
{
    return day_ + 372 * year_ + 31 * month_ - 32;
}

void HLDateTime::SetDayNumber(int32_t n)
{
    day_ = n % 31 + 1;
    month_ = (n / 31) % 12 + 1;
    year_ = n / 372;
}

int32_t HLDateTime::GetSecondOfDay() const
{
    return second_ + 60 * minute_ + 3600 * hour_;
}

int64_t HLDateTime::ToTime() const
{
    return LocalStandardTime(year_, month_, day_, hour_, minute_, second_);
}

void HLDateTime::FromTime(int64_t seconds)
{
    HLPlatform::CalendarTime calendar;
    if (!HLPlatform::LocalCalendar(seconds, calendar))
        HLRaise(FormatErr, nullptr, kSource, 418);
    int32_t year = calendar.year, month = calendar.month, day = calendar.day;
    int32_t hour = calendar.hour;
    // Daylight saving time is taken off to give standard time; the first hour of a day then
    // belongs to the day before.
    if (calendar.daylight && --hour < 0) {
        hour += 24;
        CivilFromDays(DaysFromCivil(year, month, day) - 1, year, month, day);
    }
    Set(year, month, day, hour, calendar.minute, calendar.second);
}

int64_t HLDateTime::SecondsBetween(const HLDateTime& other) const
{
    return ToTime() - other.ToTime();
}

HLString HLDateTime::FormatDate() const
{
    HLString text;
    text.Format("%04d-%02d-%02d", year_, month_, day_);
    return text;
}

HLString HLDateTime::FormatDateTime() const
{
    HLString text;
    text.Format("%d-%d-%d %02d:%02d:%02d", year_, month_, day_, hour_, minute_, second_);
    return text;
}

HLString HLDateTime::FormatISO(const char* dateSeparator, const char* timeSeparator) const
{
    const char* ds = dateSeparator ? dateSeparator : "";
    const char* ts = timeSeparator ? timeSeparator : "";
    HLString text, part;
    text.Format("%04d%s%02d%s%02d", year_, ds, month_, ds, day_);
    text += part.Format("T%02d%s%02d%s%02d", hour_, ts, minute_, ts, second_);
    if (zoneDesignator_ != 0) {
        text += zoneDesignator_;
        if (zoneDesignator_ != 'Z')
            text += part.Format("%02d%s%02d", zoneHours_, ts, zoneMinutes_);
    }
    return text;
}

HLString HLDateTime::FormatFileName(bool withSeconds) const
{
    return FormatFileName(" ", withSeconds);
}

HLString HLDateTime::FormatFileName(const char* separator, bool withSeconds) const
{
    HLString text, part;
    text.Format("%d%02d%02d%s%02d-%02d", year_, month_, day_, separator ? separator : "", hour_, minute_);
    if (withSeconds)
        text += part.Format("-%02d", second_);
    return text;
}

HLString HLDateTime::ToShortCode() const
{
    const char code[6] = {static_cast<char>((year_ + 113) % 256), static_cast<char>(month_ + 65),
                          static_cast<char>(day_ + 65),         static_cast<char>(hour_ + 65),
                          static_cast<char>(minute_ + 65),      static_cast<char>(second_ + 65)};
    return HLString(code, 6);
}

HLString HLDateTime::Format(const char* format) const
{
    HLPlatform::CalendarTime calendar;
    calendar.year = year_;
    calendar.month = month_;
    calendar.day = day_;
    calendar.hour = hour_;
    calendar.minute = minute_;
    calendar.second = second_;
    char buffer[1000];
    size_t n = HLPlatform::FormatCalendar(buffer, sizeof buffer, format, calendar);
    return HLString(buffer, static_cast<int32_t>(n));
}

void HLDateTime::ParseDate(const HLString& text)
{
    int32_t v[3] = {};
    if (HLScanText(text.ReplaceChar('-', ' ').GetCString(), "%d%d%d", v) < 3)
        HLRaise(FormatErr, nullptr, kSource, 230);
    Set(v[0], v[1], v[2], 0, 0, 0);
}

void HLDateTime::ParseDateTime(const HLString& text)
{
    HLString copy = text.ReplaceChar('-', ' ').ReplaceChar(':', ' ');
    // Every scan stores what it finds, so the longest reading of up to six numbers wins.
    int32_t v[6] = {};
    if (HLScanText(copy.GetCString(), "%d%d%d%d%d%d", v) < 6 && HLScanText(copy.GetCString(), "%d%d%d%d%d", v) < 5 &&
        HLScanText(copy.GetCString(), "%d%d%d", v) < 3)
        HLRaise(FormatErr, nullptr, kSource, 277);
    Set(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void HLDateTime::ParseISO(const HLString& text)
{
    int32_t v[6] = {};
    if (HLScanText(text.GetCString(), "%d-%d-%dT%d:%d:%d", v) < 6)
        HLRaise(FormatErr, nullptr, kSource, 290);
    Set(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void HLDateTime::ParseCompact(const HLString& text)
{
    if (text.GetLength() != 6)
        HLRaise(FormatErr, nullptr, kSource, 296);
    const char* c = text.GetCString();
    auto code = [c](int i) { return static_cast<int32_t>(static_cast<unsigned char>(c[i])) - 65; };
    Set(static_cast<signed char>(c[0]) + 1935, code(1), code(2), code(3), code(4), code(5));
}

int64_t HLMakeTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    return LocalStandardTime(year, month, day, hour, minute, second);
}

int64_t HLTimeToDays(int64_t seconds)
{
    return seconds / 86400;
}

HLDateTime HLUTCDateTime(int64_t seconds)
{
    // Floor division, so that times before 1970 fall on the day they belong to.
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int32_t year = 0, month = 0, day = 0;
    CivilFromDays(days, year, month, day);
    return HLDateTime(year, month, day, static_cast<int32_t>(rest / 3600), static_cast<int32_t>(rest / 60 % 60),
                      static_cast<int32_t>(rest % 60));
}
