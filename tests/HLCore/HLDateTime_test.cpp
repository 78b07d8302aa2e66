/*
 * Exercises HLDateTime through its text forms, its packed forms (short code and day number), its
 * comparisons and its conversions to and from Unix time. Most conversions are checked by going out
 * and back, or against timegm and gmtime_r. Tests that depend on local time hold a ScopedTimeZone
 * while they run, because the zone is process-wide state. Zone fields matter to formatting and
 * equality, but not to Compare.
 */
#include "HLCore/HLDateTime.h"

#include <gtest/gtest.h>

#include "HLTestSupport.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

#include "HLCore/HLError.h"

namespace {

// Runs a test body under a fixed time zone and restores the previous one.
class ScopedTimeZone
{
public:
    // Sets TZ for the whole process, so the old value is saved before it is overwritten. Objects
    // of this type must be destroyed in reverse order of creation for the original zone to come
    // back.
    explicit ScopedTimeZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        // Keeps an unset TZ apart from an empty one, so that the destructor knows whether to
        // restore or remove the variable.
        hadOld_ = old != nullptr;
        // The text is copied because the pointer from getenv may no longer be valid after setenv.
        if (old)
            old_ = old;
        setenv("TZ", zone, 1);
        // Makes the C library take up the changed TZ; localtime_r, for one, need not look at it
        // again by itself.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

// A rule written out in full needs no zone database on the machine. The sign is reversed in this
// notation: CET-1 is one hour ahead of UTC, and daylight time runs from the last Sunday in March
// to the last Sunday in October.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

// Builds expected Unix times from calendar fields. timegm ignores TZ, so the result is the same
// inside a ScopedTimeZone.
int64_t Utc(int year, int month, int day, int hour, int minute, int second)
{
    tm record{};
    record.tm_year = year - 1900;
    record.tm_mon = month - 1;
    record.tm_mday = day;
    record.tm_hour = hour;
    record.tm_min = minute;
    record.tm_sec = second;
    return static_cast<int64_t>(timegm(&record));
}


}  // namespace

TEST(HLDateTime, FormatsISO)
{
    HLDateTime d(2026, 12, 15, 8, 30, 5);
    EXPECT_STREQ(d.FormatISO("-", ":").GetCString(), "2026-12-15T08:30:05");
    EXPECT_STREQ(d.FormatISO("", "").GetCString(), "20261215T083005");
    d.ZoneDesignator() = 'Z';
    d.ZoneHours() = 3;  // ignored for UTC
    EXPECT_STREQ(d.FormatISO("-", ":").GetCString(), "2026-12-15T08:30:05Z");
    // The minutes come before the hours here: 99 is replaced by the 0 set on the next line, while
    // 1 comes out as 01.
    d.SetZone('+', 99, 1);
    d.ZoneMinutes() = 0;
    EXPECT_STREQ(d.FormatISO("-", ":").GetCString(), "2026-12-15T08:30:05+01:00");
    d.SetZone('-', 0, 5);
    d.ZoneMinutes() = 30;
    EXPECT_STREQ(d.FormatISO("", "").GetCString(), "20261215T083005-0530");
}

TEST(HLDateTime, FormatsTextForms)
{
    HLDateTime d(2026, 1, 5, 8, 3, 7);
    EXPECT_STREQ(d.FormatDate().GetCString(), "2026-01-05");
    // Month and day are not padded in this form, unlike in FormatDate, but the time fields are.
    EXPECT_STREQ(d.FormatDateTime().GetCString(), "2026-1-5 08:03:07");
    EXPECT_STREQ(d.FormatFileName(true).GetCString(), "20260105 08-03-07");
    EXPECT_STREQ(d.FormatFileName(false).GetCString(), "20260105 08-03");
    EXPECT_STREQ(d.FormatFileName("_", true).GetCString(), "20260105_08-03-07");
    EXPECT_STREQ(HLDateTime(2026, 12, 1).Format("%m").GetCString(), "12");
    EXPECT_STREQ(d.Format("%Y/%d %H:%M:%S").GetCString(), "2026/05 08:03:07");
    // One letter per field from year to second, with A for zero and the year counted from 2000: A
    // is 2000, B and B are month 1 and day 1, AAA is midnight.
    EXPECT_STREQ(HLDateTime(2000, 1, 1).ToShortCode().GetCString(), "ABBAAA");

    // Names come out in the "C" locale whatever the host program has set.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_STREQ(HLDateTime(2026, 12, 1).Format("%b").GetCString(), "Dec");
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, "C");
}

TEST(HLDateTime, ShortCodeReadsBack)
{
    const HLDateTime dates[] = {{2000, 1, 1, 0, 0, 0}, {1807, 2, 3, 4, 5, 6}, {2062, 12, 31, 23, 59, 59},
                                {2026, 12, 15, 8, 30, 5}};
    for (const HLDateTime& d : dates) {
        HLDateTime back;
        back.ParseCompact(d.ToShortCode());
        EXPECT_TRUE(back == d) << d.FormatDateTime().GetCString();
    }
    HLDateTime zero;
    zero.ParseCompact("AAAAAA");
    // All zero letters give month 0 and day 0: the parser does not check that the result is a real
    // date.
    EXPECT_TRUE(zero == HLDateTime(2000, 0, 0, 0, 0, 0));
    ExpectError([] { HLDateTime().ParseCompact("AAAAA"); }, FormatErr, 296);
}

TEST(HLDateTime, DayNumberConvertsBackForEveryDate)
{
    // Starting below zero also requires the first day number to be at least 0.
    int32_t previous = -1;
    for (int32_t year = 1900; year <= 2100; ++year)
        for (int32_t month = 1; month <= 12; ++month)
            for (int32_t day = 1; day <= 31; ++day) {
                // Every month runs to day 31, so 31 February takes part too. Its number must lie
                // between those of 30 February and 1 March, which a plain count of calendar days
                // could not give.
                HLDateTime d(year, month, day, 7, 8, 9);
                int32_t n = d.GetDayNumber();
                ASSERT_GT(n, previous);  // orders dates
                previous = n;
                // The time is preset to that of d because SetDayNumber must change the date alone;
                // the equality check below covers both.
                HLDateTime back(0, 0, 0, 7, 8, 9);
                back.SetDayNumber(n);
                ASSERT_TRUE(back == d) << year << "-" << month << "-" << day;
            }
    // 1 * 3600 + 2 * 60 + 3 = 3723.
    EXPECT_EQ(HLDateTime(2026, 1, 1, 1, 2, 3).GetSecondOfDay(), 3723);
}

TEST(HLDateTime, ComparesAndValidates)
{
    // b is one second earlier although its minute and second are larger, so the hour has to decide
    // first.
    HLDateTime a(2026, 5, 1, 10, 0, 0), b(2026, 5, 1, 9, 59, 59);
    EXPECT_EQ(a.Compare(b), 1);
    EXPECT_EQ(b.Compare(a), -1);
    EXPECT_EQ(a.Compare(a), 0);
    EXPECT_TRUE(a.IsSameDate(b));
    HLDateTime zoned = a;
    zoned.ZoneDesignator() = 'Z';
    // Compare looks at date and time and skips the zone, whereas the inequality operator takes the
    // zone designator into account.
    EXPECT_EQ(zoned.Compare(a), 0);
    EXPECT_TRUE(zoned != a);

    // Validity is a range check per field: 31 February passes because the day is not held against
    // the month's length, and a negative year passes too.
    struct Case
    {
        HLDateTime d;
        bool valid;
    } cases[] = {{{2026, 2, 31, 0, 0, 0}, true},  {{-5, 12, 1, 23, 59, 59}, true}, {{2026, 0, 1, 0, 0, 0}, false},
                 {{2026, 13, 1, 0, 0, 0}, false}, {{2026, 1, 32, 0, 0, 0}, false},  {{2026, 1, 1, 24, 0, 0}, false},
                 {{2026, 1, 1, 0, 60, 0}, false}, {{2026, 1, 1, 0, 0, -1}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.d.IsValid(), c.valid) << c.d.FormatDateTime().GetCString();
}

TEST(HLDateTime, ParsesTextForms)
{
    HLDateTime d;
    d.ZoneDesignator() = '+';
    d.ZoneHours() = 2;
    d.ParseDate("2026-12-15");
    EXPECT_TRUE(HLDateTime(2026, 12, 15).IsSameDate(d));
    // Parsing a date leaves the zone fields as they were.
    EXPECT_EQ(d.GetZoneHours(), 2);

    struct Case
    {
        const char* text;
        HLDateTime expected;
    } cases[] = {{"2026-12-15", {2026, 12, 15, 0, 0, 0}},
                 {"2026-12-15 08:30", {2026, 12, 15, 8, 30, 0}},
                 {"2026-12-15 8", {2026, 12, 15, 8, 0, 0}},
                 {"2026-12-15 08:30:05", {2026, 12, 15, 8, 30, 5}},
                 {"2026-13-40", {2026, 13, 40, 0, 0, 0}}};
    for (const Case& c : cases) {
        // Starting from ones shows that fields absent from the text are set to zero: "2026-12-15
        // 08:30" must turn the second from 1 into 0. The last case shows that month 13 and day 40
        // are stored without a range check.
        HLDateTime parsed(1, 1, 1, 1, 1, 1);
        parsed.ParseDateTime(c.text);
        EXPECT_EQ(parsed.Compare(c.expected), 0) << c.text;
    }
    ExpectError([] { HLDateTime().ParseDateTime("2026-12"); }, FormatErr, 277);
    ExpectError([] { HLDateTime().ParseDate("2026-12"); }, FormatErr, 230);

    HLDateTime iso;
    iso.ZoneDesignator() = '-';
    iso.ParseISO("2026-12-15T08:30:05Z");
    EXPECT_EQ(iso.Compare(HLDateTime(2026, 12, 15, 8, 30, 5)), 0);
    // The trailing Z is accepted but not stored, so the designator set beforehand survives.
    EXPECT_EQ(iso.GetZoneDesignator(), '-');
    ExpectError([] { HLDateTime().ParseISO("2026-12-15 08:30:05"); }, FormatErr, 290);
}

TEST(HLDateTime, ConvertsToAndFromTimeAsStandardTime)
{
    ScopedTimeZone zone(kBerlin);
    // Winter: local time is standard time.
    HLDateTime winter;
    winter.FromTime(Utc(2026, 1, 15, 12, 0, 0));
    EXPECT_EQ(winter.Compare(HLDateTime(2026, 1, 15, 13, 0, 0)), 0);
    // Summer: the daylight hour is taken off, carrying into the day before.
    HLDateTime summer;
    summer.FromTime(Utc(2026, 6, 30, 22, 30, 0));  // 00:30 daylight time on 1 July
    EXPECT_EQ(summer.Compare(HLDateTime(2026, 6, 30, 23, 30, 0)), 0);
    summer.FromTime(Utc(2026, 7, 1, 12, 0, 0));
    EXPECT_EQ(summer.Compare(HLDateTime(2026, 7, 1, 13, 0, 0)), 0);

    // ToTime reads the fields as standard time even in July: 13:00 less one hour is 12:00 UTC.
    // Reading them as daylight time would give 11:00.
    EXPECT_EQ(summer.ToTime(), Utc(2026, 7, 1, 12, 0, 0));
    EXPECT_EQ(winter.ToTime(), Utc(2026, 1, 15, 12, 0, 0));
    EXPECT_EQ(HLMakeTime(2026, 7, 1, 13, 0, 0), Utc(2026, 7, 1, 12, 0, 0));
    // The argument is subtracted from the object, here across midnight.
    EXPECT_EQ(HLDateTime(2026, 1, 2, 0, 0, 0).SecondsBetween(HLDateTime(2026, 1, 1, 23, 59, 0)), 60);
    // Whole days since 1970: 3 * 86400 + 5 * 3600 = 277200 seconds, and the five hours are
    // dropped.
    EXPECT_EQ(HLTimeToDays(Utc(1970, 1, 4, 5, 0, 0)), 3);
}

TEST(HLDateTime, NowIsCurrentLocalTime)
{
    ScopedTimeZone zone("UTC");
    // The clock is read before and after, so the test holds even if a second ticks over in
    // between.
    time_t before = std::time(nullptr);
    HLDateTime now = HLDateTime::Now();
    time_t after = std::time(nullptr);
    EXPECT_TRUE(now.IsValid());
    EXPECT_EQ(now.GetZoneDesignator(), 0);
    EXPECT_GE(now.ToTime(), static_cast<int64_t>(before));
    EXPECT_LE(now.ToTime(), static_cast<int64_t>(after));
}

// The C library's UTC calendar is the oracle, across leap days, century years and times before 1970.
TEST(HLDateTime, UTCDateTimeAgreesWithTheCLibrary)
{
    // Includes both sides of the epoch, 29 February and 1 March 2000, and the second before and
    // the start of 1 March 2100, a year without a leap day.
    const int64_t samples[] = {0, -1, -86400, 951782400, 951868800, 4107542399, 4107542400, 1709622489,
                               -2208988800, 253402300799};
    for (const int64_t seconds : samples) {
        const time_t value = static_cast<time_t>(seconds);
        tm expected{};
        ASSERT_NE(gmtime_r(&value, &expected), nullptr);
        const HLDateTime date = HLUTCDateTime(seconds);
        EXPECT_EQ(date.GetYear(), expected.tm_year + 1900) << seconds;
        EXPECT_EQ(date.GetMonth(), expected.tm_mon + 1) << seconds;
        EXPECT_EQ(date.GetDay(), expected.tm_mday) << seconds;
        EXPECT_EQ(date.GetHour(), expected.tm_hour) << seconds;
        EXPECT_EQ(date.GetMinute(), expected.tm_min) << seconds;
        EXPECT_EQ(date.GetSecond(), expected.tm_sec) << seconds;
    }
    // The step is 88 days, 14 hours, 12 minutes and 1 second, so successive samples differ in date
    // and time of day while the loop goes from 1957 to 2096.
    for (int64_t seconds = -400000000; seconds < 4000000000; seconds += 7654321) {
        const time_t value = static_cast<time_t>(seconds);
        tm expected{};
        gmtime_r(&value, &expected);
        const HLDateTime date = HLUTCDateTime(seconds);
        ASSERT_EQ(date, HLDateTime(expected.tm_year + 1900, expected.tm_mon + 1, expected.tm_mday, expected.tm_hour,
                                   expected.tm_min, expected.tm_sec))
            << seconds;
    }
}
