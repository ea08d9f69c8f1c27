/*
 * Checks the clock readings, the clamping of dates, weekday and second calculations, and the
 * setting of the system time. Calendar tests compare with fixed values and then step day by day
 * from 2099 to the end of 2106. Tests that set the time install a setter that only records what it
 * gets, so the machine's clock stays as it is. Their fixture clears the record and the last error
 * before each test and removes the setter afterwards.
 */
#include "infra/base/CTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "infra/base/LastError.h"

using namespace General::Infra;

namespace {

// Global because the setter is a plain function and has no object in which to keep the times.
std::vector<SystemTime> g_setTimes;

bool recordingSetter(const SystemTime& time) {
    g_setTimes.push_back(time);
    // Reporting success lets setCurrentTime go on as if the clock had been changed.
    return true;
}

struct ChangeListener {
    std::vector<int> fields;
    void onChange(int year, int month, int day, int dayOfWeek, int hour, int minute, int second, int ms) {
        fields = {year, month, day, dayOfWeek, hour, minute, second, ms};
    }
};

// Builds a time and normalises it, which also fills in the weekday that the tests compare.
CTime normalized(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    CTime t(year, month, day, hour, minute, second);
    t.normalize();
    return t;
}

class CTimeSetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_setTimes.clear();
        setLastError(0);
    }
    // The setter outlives the fixture, so it is taken out here; otherwise later tests would keep
    // recording.
    void TearDown() override { CTime::setClockSetter(nullptr); }
};

}  // namespace

TEST(CTimeTest, MonotonicTimeNeverGoesBack) {
    uint64_t last = CTime::getCurrentMilliSecond();
    uint64_t lastMicro = CTime::getCurrentMicroSecond();
    for (int i = 0; i < 1000; ++i) {
        const uint64_t now = CTime::getCurrentMilliSecond();
        const uint64_t micro = CTime::getCurrentMicroSecond();
        // Equal readings are allowed, since two calls can fall within the same millisecond.
        ASSERT_GE(now, last);
        ASSERT_GE(micro, lastMicro);
        last = now;
        lastMicro = micro;
    }
}

TEST(CTimeTest, RecordsStartWithTheEighthFieldMinusOne) {
    const CTime empty;
    EXPECT_EQ(empty.year, 0);
    EXPECT_EQ(empty.isdst, -1);
    EXPECT_EQ(CTime(2026, 1, 2, 3, 4, 5).isdst, -1);
    const CTime now = CTime::getCurrentTime();
    EXPECT_EQ(now.isdst, -1);
    EXPECT_GE(now.year, 2024);
}

TEST(CTimeTest, NormaliseClampsDateAndTime) {
    struct Case {
        CTime in;
        int year, month, day, hour, minute, second;
    };
    // Values out of range are cut to the nearest limit and not carried into the next field: 31
    // April becomes 30 April, not 1 May. An hour of 25 turns the whole time into 23:59:59, while a
    // minute of 60 only becomes 59 and leaves the hour alone.
    const Case cases[] = {
        {CTime(2021, 2, 29, 1, 2, 3), 2021, 2, 28, 1, 2, 3},
        {CTime(2024, 2, 29, 1, 2, 3), 2024, 2, 29, 1, 2, 3},
        {CTime(2026, 4, 31, 0, 0, 0), 2026, 4, 30, 0, 0, 0},
        {CTime(2026, 13, 0, 0, 0, 0), 2026, 12, 1, 0, 0, 0},
        {CTime(1969, 0, 5, 0, 0, 0), 1970, 1, 5, 0, 0, 0},
        {CTime(2200, 6, 5, 0, 0, 0), 2106, 6, 5, 0, 0, 0},
        {CTime(2026, 6, 5, 25, 10, 10), 2026, 6, 5, 23, 59, 59},
        {CTime(2026, 6, 5, -1, 60, -3), 2026, 6, 5, 0, 59, 0},
    };
    for (const auto& c : cases) {
        CTime t = c.in;
        t.normalize();
        EXPECT_EQ(t.year, c.year);
        EXPECT_EQ(t.month, c.month);
        EXPECT_EQ(t.day, c.day) << c.in.year << "-" << c.in.month << "-" << c.in.day;
        EXPECT_EQ(t.hour, c.hour);
        EXPECT_EQ(t.minute, c.minute);
        EXPECT_EQ(t.second, c.second);
    }
}

TEST(CTimeTest, DayOfWeek) {
    // Sunday is 0, so Thursday, 1 January 1970, is 4.
    EXPECT_EQ(normalized(1970, 1, 1).dayOfWeek, 4);
    EXPECT_EQ(normalized(2026, 12, 14).dayOfWeek, 1);
    EXPECT_EQ(normalized(2024, 2, 29).dayOfWeek, 4);
    // The day after 29 February 2024 moves from 4 to 5, so the leap day takes its own weekday.
    EXPECT_EQ(normalized(2024, 3, 1).dayOfWeek, 5);
    EXPECT_EQ(normalized(2000, 1, 1).dayOfWeek, 6);
}

TEST(CTimeTest, SecondsSince1970AndOrder) {
    EXPECT_EQ(CTime(1970, 1, 1, 0, 0, 0).toSeconds(), 0);
    // One full day is 86400 seconds, plus the one second in the time.
    EXPECT_EQ(CTime(1970, 1, 2, 0, 0, 1).toSeconds(), 86401);
    EXPECT_EQ(CTime(2000, 1, 1, 0, 0, 0).toSeconds(), 946684800);
    EXPECT_EQ(CTime(2024, 2, 29, 12, 0, 0).toSeconds(), 1709208000);
    EXPECT_EQ(CTime(2026, 12, 14, 14, 3, 7).toSeconds(), 1797256987);
    EXPECT_TRUE(CTime(2026, 1, 1, 0, 0, 0) < CTime(2026, 1, 1, 0, 0, 1));
    CTime a(2026, 1, 1, 0, 0, 0);
    CTime b = a;
    b.dayOfWeek = 5;
    b.isdst = 7;
    // The order ignores the weekday and the last field: neither time is less than the other, so
    // they count as equal.
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
}

// The days around 2100, which is no leap year, and on to the last day the clamp keeps.
TEST(CTimeTest, DatesFrom2099To2106) {
    struct Case {
        int year, month, day;
        int dayOfWeek;
        int64_t seconds;
    };
    // In 2100 the seconds for 28 February and 1 March differ by 86400, so there is no day between
    // them. The count passes 4294967296, the limit of 32 unsigned bits, during 7 February 2106, so
    // the last case needs the wider type.
    const Case cases[] = {
        {2099, 12, 31, 4, 4102358400}, {2100, 1, 1, 5, 4102444800},   {2100, 2, 28, 0, 4107456000},
        {2100, 3, 1, 1, 4107542400},   {2100, 12, 31, 5, 4133894400}, {2101, 1, 1, 6, 4133980800},
        {2103, 7, 4, 3, 4212950400},   {2104, 2, 29, 5, 4233686400},  {2104, 3, 1, 6, 4233772800},
        {2105, 9, 30, 3, 4283712000},  {2106, 2, 7, 0, 4294944000},   {2106, 12, 31, 5, 4323196800},
    };
    for (const Case& c : cases) {
        // Adds the date to a failure message, which would otherwise show only the numbers.
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        EXPECT_EQ(normalized(c.year, c.month, c.day).dayOfWeek, c.dayOfWeek);
        EXPECT_EQ(CTime(c.year, c.month, c.day, 0, 0, 0).toSeconds(), c.seconds);
    }
    // Every day in between is one day and one weekday after the one before it.
    const int daysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Starts on the day before the loop's first date, so that the first step is also one day.
    CTime previous = normalized(2099, 12, 31);
    for (int year = 2100; year <= 2106; ++year) {
        for (int month = 1; month <= 12; ++month) {
            // February gets 29 days in 2104 but 28 in 2100. If 2100 were taken for a leap year,
            // its 29th would be clamped to the 28th and the difference below would be 0.
            const int last = daysInMonth[month - 1] + (month == 2 && CTime::isLeapYear(year) ? 1 : 0);
            for (int day = 1; day <= last; ++day) {
                const CTime today = normalized(year, month, day);
                ASSERT_EQ(today.toSeconds() - previous.toSeconds(), 86400)
                    << year << "-" << month << "-" << day;
                // The remainder takes Saturday, 6, back to Sunday, 0.
                ASSERT_EQ(today.dayOfWeek, (previous.dayOfWeek + 1) % 7)
                    << year << "-" << month << "-" << day;
                previous = today;
            }
        }
    }
}

TEST(CTimeTest, LeapYears) {
    EXPECT_TRUE(CTime::isLeapYear(2024));
    // A century year is a leap year only when 400 divides it, which holds for 2000 but not for
    // 1900.
    EXPECT_TRUE(CTime::isLeapYear(2000));
    EXPECT_FALSE(CTime::isLeapYear(1900));
    EXPECT_FALSE(CTime::isLeapYear(2026));
}

TEST_F(CTimeSetTest, DefaultRefusesAndSetsTheErrorCode) {
    // No setter is installed here, so the call fails and leaves its reason in the last error.
    EXPECT_FALSE(CTime::setCurrentTime(CTime(2026, 1, 1, 0, 0, 0), 0));
    EXPECT_EQ(getLastError(), kErrorSetTimeFailed);
}

TEST_F(CTimeSetTest, TimesOutsideTheLimitsAreClamped) {
    CTime::setClockSetter(&recordingSetter);
    EXPECT_TRUE(CTime::setCurrentTime(CTime(1990, 5, 5, 5, 5, 5), 0));
    EXPECT_TRUE(CTime::setCurrentTime(CTime(2050, 5, 5, 5, 5, 5), 0));
    ASSERT_EQ(g_setTimes.size(), 2u);
    // The recorded fields are turned back into a CTime so that the whole moment can be compared at
    // once.
    EXPECT_EQ(CTime(g_setTimes[0].year, g_setTimes[0].month, g_setTimes[0].day, g_setTimes[0].hour,
                    g_setTimes[0].minute, g_setTimes[0].second)
                  .toSeconds(),
              CTime(2000, 1, 1, 0, 0, 0).toSeconds());
    // The upper limit lies in January 2038, so the year 2050 is pulled back to it.
    EXPECT_EQ(g_setTimes[1].year, 2038);
    EXPECT_EQ(g_setTimes[1].month, 1);
    EXPECT_EQ(g_setTimes[1].hour, 0);
    // A CTime is given without milliseconds, so the setter gets zero.
    EXPECT_EQ(g_setTimes[0].millisecond, 0);
    // Clamping still counts as success and leaves no error code.
    EXPECT_EQ(getLastError(), 0);
}

TEST_F(CTimeSetTest, WithinToleranceNothingIsSet) {
    CTime::setClockSetter(&recordingSetter);
    CTime target = CTime::getCurrentTime();
    // Three seconds away from now, staying inside the minute.
    target.second += target.second <= 56 ? 3 : -3;
    // Being close enough counts as success, although the setter is not called.
    EXPECT_TRUE(CTime::setCurrentTime(target, 5));
    EXPECT_TRUE(g_setTimes.empty());
    EXPECT_TRUE(CTime::setCurrentTime(CTime(2030, 1, 1, 0, 0, 0), 5));
    EXPECT_EQ(g_setTimes.size(), 1u);
}

TEST_F(CTimeSetTest, CallbacksGetTheTimeSetWithMilliseconds) {
    CTime::setClockSetter(&recordingSetter);
    ChangeListener listener;
    const CTime::TimeChangeProc callback(&listener, &ChangeListener::onChange);
    ASSERT_TRUE(CTime::addTimeChangeCallback(callback));
    // A callback with the same object and method is refused the second time, so one change is not
    // reported twice.
    EXPECT_FALSE(CTime::addTimeChangeCallback(callback));
    SystemTime wanted;
    wanted.year = 2030;
    wanted.month = 6;
    wanted.day = 7;
    // 7 June 2030 is a Friday, so the weekday agrees with the date.
    wanted.dayOfWeek = 5;
    wanted.hour = 8;
    wanted.minute = 9;
    wanted.second = 10;
    wanted.millisecond = 321;
    EXPECT_TRUE(CTime::setCurrentTime(wanted, 0));
    // This form of the call passes the milliseconds on to the listener, unlike a CTime, which has
    // none.
    EXPECT_EQ(listener.fields, (std::vector<int>{2030, 6, 7, 5, 8, 9, 10, 321}));
    // The callback points to the local listener, so it has to be removed before the listener goes
    // out of scope.
    EXPECT_TRUE(CTime::removeTimeChangeCallback(callback));
    EXPECT_FALSE(CTime::removeTimeChangeCallback(callback));
}
